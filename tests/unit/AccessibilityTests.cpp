/*
 * Checks what a screen reader and the Tab key get from the panel: titles and descriptions,
 * accessibility handlers, and the order of focus. Helper functions and fixture methods build the
 * expected texts and widget lists from the row numbers 1 to 30 and from fixed tables, and the
 * tests compare them with the widgets of the inherited panel. Some tests read the components
 * directly, while those that need handlers or real keyboard focus call putOnDesktop first. A
 * derived fixture keeps a translation table in force around the same panel, to show which texts
 * are looked up and which are not.
 */
#include "PanelFixture.h"

#include <set>

using veltrane::InstallerCatalogue;
using veltrane::test::translated;

namespace
{
// Written out here rather than taken from the panel's code.
const char* const platformNames[] = {"Windows", "Macintosh", "Linux"};

juce::String platformOf (int n)
{
    // Rows are numbered down the columns, ten to a platform, and integer division picks the
    // column: 10 gives 9 / 10 = 0, Windows, while 11 gives 10 / 10 = 1, Macintosh. The argument
    // must lie in 1 to 30, as 31 would index past the last name.
    return platformNames[(n - 1) / 10];
}

juce::String expectedButtonTitle (int n)
{
    // Row 16, for instance, gives "Generate Macintosh 2020 download link".
    return "Generate " + platformOf (n) + " " + veltrane::test::releaseLabelOf (n) + " download link";
}

juce::String expectedLinkTitle (int n)
{
    return platformOf (n) + " " + veltrane::test::releaseLabelOf (n) + " installer";
}

class AccessibilityTest : public veltrane::test::PanelTest
{
protected:
    struct Informational
    {
        juce::Component* widget;
        // Goes into the failure trace, where a wrong or empty title could not tell which widget is
        // meant.
        const char* member;
        juce::String title, description;
    };

    // An empty description is an expectation as well: the last four widgets must have none. The
    // build label's title is its text without the newline at the end.
    std::vector<Informational> informationalWidgets() const
    {
        return {
            {productLink, "productLink", "Doved IPP", "Doved IPP product page"},
            {windowsLink, "windowsLink", "Windows", "Windows home page"},
            {macintoshLink, "macintoshLink", "Macintosh", "Macintosh home page"},
            {linuxLink, "linuxLink", "Linux", "Linux information page"},
            {termsLink, "termsLink", "Terms of Use", {}},
            {trademarksLink, "trademarksLink", "Trademarks", {}},
            {creditLink, "creditLink", "Developed by Brannoch", {}},
            {buildLabel, "buildLabel", "Build version 2.0", {}},
        };
    }

    /** The reading order: header links, then each column from its caption down with every
        Generate button before its own link, then the author credit. */
    std::vector<juce::Component*> expectedFocusOrder() const
    {
        std::vector<juce::Component*> order{termsLink, trademarksLink, productLink};
        juce::HyperlinkButton* const captions[] = {windowsLink, macintoshLink, linuxLink};

        for (int column = 0; column < 3; ++column)
        {
            order.push_back (captions[column]);

            for (int row = 0; row < 10; ++row)
            {
                // Column 1, row 5 gives 10 * 1 + 5 + 1 = 16, so both counters start at 0 while the
                // widgets start at 1.
                order.push_back (&button (10 * column + row + 1));
                order.push_back (&link (10 * column + row + 1));
            }
        }

        order.push_back (creditLink);
        return order;
    }

    // Comparing titles in place of pointers makes a failed comparison print readable names. A null
    // entry becomes "(none)", so it still takes its place in the list and shows up as a
    // difference.
    static std::vector<juce::String> namesOf (const std::vector<juce::Component*>& components)
    {
        std::vector<juce::String> names;
        for (auto* c : components)
            names.push_back (c == nullptr ? juce::String ("(none)") : c->getTitle());
        return names;
    }

    // Gives the panel a native window. The framework returns no accessibility handler for a
    // component without one, and gives keyboard focus only to a component that is showing, so
    // tests of either must call this before anything else.
    void putOnDesktop()
    {
        panel->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        panel->setVisible (true);
    }
};

class TranslatedAccessibilityTest : public AccessibilityTest
{
protected:
    void SetUp() override
    {
        // Some texts have no entry here, such as "Macintosh home page", "Trademarks" and "2021.2",
        // which lets the test see them come through unchanged. The key for the build label ends in
        // the newline that the label's text carries.
        translation = std::make_unique<veltrane::test::ScopedTranslation> (juce::StringArray{
            "Generate PLATFORM RELEASE download link", "PLATFORM RELEASE installer", "Windows", "Macintosh",
            "Linux", "2020.3", "Doved IPP", "Doved IPP product page", "Windows home page",
            "Linux information page", "Terms of Use", "Build version 2.0\n"});
        // Runs after the table is in force, so that a panel set up here finds its translations.
        AccessibilityTest::SetUp();
    }

    void TearDown() override
    {
        // The panel has to go first, while the table it was used with is still there.
        panel.reset();
        translation.reset();
    }

    std::unique_ptr<veltrane::test::ScopedTranslation> translation;
};
} // namespace

//==============================================================================
TEST_F (AccessibilityTest, EveryWidgetHasATitleOfItsOwn)
{
    std::set<juce::String> seen;

    for (int i = 0; i < panel->getNumChildComponents(); ++i)
    {
        const auto title = panel->getChildComponent (i)->getTitle();
        EXPECT_TRUE (title.trim().isNotEmpty()) << "child " << i;
        // The insertion reports false when the title is already in the set, which catches two
        // widgets a listener could not tell apart.
        EXPECT_TRUE (seen.insert (title).second) << "child " << i << " repeats the title \"" << title << "\"";
    }

    // 30 buttons, 30 installer links, 7 informational links and the build label make 68. The count
    // also catches a panel with children missing, which the loop alone would pass.
    EXPECT_EQ (seen.size(), 68u);
}

TEST_F (AccessibilityTest, RowWidgetsNameTheirPlatformAndRelease)
{
    for (int n = 1; n <= 30; ++n)
    {
        SCOPED_TRACE (n);
        EXPECT_EQ (button (n).getTitle(), expectedButtonTitle (n));
        EXPECT_EQ (link (n).getTitle(), expectedLinkTitle (n));
        EXPECT_TRUE (button (n).getDescription().isEmpty());
    }
}

TEST_F (AccessibilityTest, InformationalWidgetsSayWhatTheyAreAndWhereTheyLead)
{
    for (const auto& w : informationalWidgets())
    {
        SCOPED_TRACE (w.member);
        EXPECT_EQ (w.widget->getTitle(), w.title);
        EXPECT_EQ (w.widget->getDescription(), w.description);
    }
}

TEST_F (AccessibilityTest, NamesTextsTooltipsAndAddressesStayAsLaidOut)
{
    struct Expected
    {
        juce::HyperlinkButton* link;
        juce::String name, text, address;
    };
    // The first four links have neither name nor button text, so nothing but their title tells a
    // screen reader what they are.
    const Expected expected[] = {
        {productLink, {}, {}, veltrane::productPageAddress},
        {windowsLink, {}, {}, veltrane::windowsPageAddress},
        {macintoshLink, {}, {}, veltrane::macintoshPageAddress},
        {linuxLink, {}, {}, veltrane::linuxPageAddress},
        {termsLink, "Terms of Use", "Terms of Use", veltrane::legalPageAddress},
        {creditLink, "Developed by Brannoch", "Developed by Brannoch", veltrane::authorPageAddress},
    };

    for (const auto& e : expected)
    {
        // The address is part of the trace because four of the names are empty.
        SCOPED_TRACE (e.name + " " + e.address);
        EXPECT_EQ (e.link->getName(), e.name);
        EXPECT_EQ (e.link->getButtonText(), e.text);
        EXPECT_EQ (e.link->getURL().toString (true), e.address);
        EXPECT_EQ (e.link->getTooltip(), e.address);
    }

    // Samples from all three columns: 1 and 7 are Windows, 16 is Macintosh and 30 is Linux.
    for (int n : {1, 7, 16, 30})
    {
        SCOPED_TRACE (n);
        EXPECT_EQ (button (n).getName(), "btn" + juce::String (n));
        EXPECT_EQ (button (n).getButtonText(), "Generate");
        EXPECT_TRUE (button (n).getTooltip().isEmpty());
        EXPECT_EQ (link (n).getName(), veltrane::test::releaseLabelOf (n));
        EXPECT_EQ (link (n).getButtonText(), veltrane::test::releaseLabelOf (n));
        // Nothing has been pressed yet, and until then an installer link has no address and no
        // tooltip.
        EXPECT_TRUE (link (n).getURL().isEmpty());
        EXPECT_TRUE (link (n).getTooltip().isEmpty());
    }

    EXPECT_EQ (buildLabel->getName(), "Copyright");
    EXPECT_EQ (buildLabel->getText(), "Build version 2.0\n");
}

TEST_F (AccessibilityTest, AnArmedLinkKeepsItsTitle)
{
    // The listener is called directly, so the link has changed by the time the call returns and no
    // messages need to run. Its visible text becomes "DOWNLOAD", which would say nothing about
    // platform or release if the title followed it.
    panel->buttonClicked (&button (16));

    EXPECT_EQ (link (16).getButtonText(), "DOWNLOAD");
    EXPECT_EQ (link (16).getTitle(), "Macintosh 2020 installer");
}

TEST_F (TranslatedAccessibilityTest, TitlesAndDescriptionsPassThroughTranslation)
{
    // Stops here if the table is missing, since the failures below would then say nothing about
    // the panel.
    ASSERT_EQ (juce::translate ("Windows"), translated ("Windows")) << "the test table is not in force";

    // Only the keys in the table change; the pattern's slots take the translated parts.
    EXPECT_EQ (button (1).getTitle(), "[tr] Generate [tr] Windows 2021.2 download link");
    // The first mark belongs to the translated pattern, the second to the platform and the third
    // to the release, each looked up separately. In the button's title above, "2021.2" has no
    // entry and so has no mark.
    EXPECT_EQ (link (13).getTitle(), "[tr] [tr] Macintosh [tr] 2020.3 installer");
    EXPECT_EQ (windowsLink->getTitle(), translated ("Windows"));
    EXPECT_EQ (windowsLink->getDescription(), translated ("Windows home page"));
    EXPECT_EQ (macintoshLink->getDescription(), "Macintosh home page");
    EXPECT_EQ (linuxLink->getDescription(), translated ("Linux information page"));
    EXPECT_EQ (productLink->getTitle(), translated ("Doved IPP"));
    EXPECT_EQ (productLink->getDescription(), translated ("Doved IPP product page"));
    EXPECT_EQ (termsLink->getTitle(), translated ("Terms of Use"));
    EXPECT_EQ (trademarksLink->getTitle(), "Trademarks");
    // The entry was found under the text with its newline, yet the title must come out without it.
    EXPECT_EQ (buildLabel->getTitle(), translated ("Build version 2.0"));

    // Addresses are never translated.
    EXPECT_EQ (windowsLink->getURL().toString (true), veltrane::windowsPageAddress);
}

//==============================================================================
// What a screen reader is given: the framework's accessibility handlers.
TEST_F (AccessibilityTest, HandlersGiveTitlesRolesAndDescriptions)
{
    putOnDesktop();

    for (int n = 1; n <= 30; ++n)
    {
        SCOPED_TRACE (n);
        auto* buttonHandler = button (n).getAccessibilityHandler();
        auto* linkHandler = link (n).getAccessibilityHandler();
        ASSERT_NE (buttonHandler, nullptr);
        ASSERT_NE (linkHandler, nullptr);

        EXPECT_EQ (buttonHandler->getRole(), juce::AccessibilityRole::button);
        EXPECT_EQ (buttonHandler->getTitle(), expectedButtonTitle (n));
        EXPECT_TRUE (buttonHandler->getActions().contains (juce::AccessibilityActionType::press));
        EXPECT_EQ (linkHandler->getRole(), juce::AccessibilityRole::hyperlink);
        EXPECT_EQ (linkHandler->getTitle(), expectedLinkTitle (n));
    }

    for (const auto& w : informationalWidgets())
    {
        SCOPED_TRACE (w.member);
        auto* handler = w.widget->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);

        // The label is handled apart: its text ends in a newline, hence the trim, and the checks
        // below are for links. It would also make the cast below yield null.
        if (w.widget == buildLabel)
        {
            // A label's handler reads out its text, whatever its title.
            EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::label);
            EXPECT_EQ (handler->getTitle().trim(), w.title);
            continue;
        }

        EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::hyperlink);
        EXPECT_EQ (handler->getTitle(), w.title);
        EXPECT_EQ (handler->getDescription(), w.description);
        // The help text is where a screen reader finds the address a link leads to.
        EXPECT_EQ (handler->getHelp(),
                   dynamic_cast<juce::HyperlinkButton*> (w.widget)->getURL().toString (true));
    }
}

TEST_F (AccessibilityTest, PressingThroughTheHandlerArmsTheLinkAndItsHelpGivesTheAddress)
{
    putOnDesktop();

    auto* handler = button (16).getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    // The press action only queues the click, so the link is not armed until the pending messages
    // have run.
    veltrane::test::runPendingMessages();

    auto* linkHandler = link (16).getAccessibilityHandler();
    ASSERT_NE (linkHandler, nullptr);
    EXPECT_EQ (link (16).getButtonText(), "DOWNLOAD");
    EXPECT_EQ (linkHandler->getTitle(), "Macintosh 2020 installer");
    EXPECT_EQ (linkHandler->getHelp(), InstallerCatalogue::installerAddress (16));
    // The neighbouring link was not pressed and must still offer no address.
    EXPECT_TRUE (link (15).getAccessibilityHandler()->getHelp().isEmpty());
}

TEST_F (AccessibilityTest, AScreenReaderMeetsTheWidgetsInReadingOrder)
{
    putOnDesktop();

    auto* panelHandler = panel->getAccessibilityHandler();
    ASSERT_NE (panelHandler, nullptr);

    // The focus order leaves the build label out because it takes no focus, but a screen reader
    // still meets it, so it is added by hand.
    auto expected = namesOf (expectedFocusOrder());
    expected.push_back ("Build version 2.0\n"); // the label, announced by its text, comes last

    std::vector<juce::String> announced;
    for (auto* child : panelHandler->getChildren())
        announced.push_back (child->getTitle());

    EXPECT_EQ (announced, expected);
}

//==============================================================================
TEST_F (AccessibilityTest, TabVisitsEveryButtonAndLinkInReadingOrder)
{
    juce::KeyboardFocusTraverser traverser;
    const auto expected = expectedFocusOrder();
    // Three header links, three columns of one caption and twenty row widgets, and the credit: 3 +
    // 3 * 21 + 1 = 67.
    ASSERT_EQ (expected.size(), 67u);

    EXPECT_EQ (traverser.getDefaultComponent (panel.get()), expected.front());
    EXPECT_EQ (namesOf (traverser.getAllComponents (panel.get())), namesOf (expected));

    // Forwards and backwards from each widget, ending at either end.
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i]->getTitle());
        // The traverser itself does not wrap: it gives null after the last widget and before the
        // first. Wrapping happens only when the real focus is moved, as the last test shows.
        EXPECT_EQ (traverser.getNextComponent (expected[i]),
                   i + 1 < expected.size() ? expected[i + 1] : nullptr);
        EXPECT_EQ (traverser.getPreviousComponent (expected[i]), i > 0 ? expected[i - 1] : nullptr);
    }
}

TEST_F (AccessibilityTest, TheBuildLabelTakesNoFocusAndIsSkipped)
{
    juce::KeyboardFocusTraverser traverser;

    EXPECT_FALSE (buildLabel->getWantsKeyboardFocus());
    for (auto* c : traverser.getAllComponents (panel.get()))
        EXPECT_NE (c, buildLabel);
}

TEST_F (AccessibilityTest, TabMovesTheRealFocusAcrossColumns)
{
    putOnDesktop();

    // From the last link of a column to the next column's caption, then into its first row.
    link (10).grabKeyboardFocus();
    // Without the focus in place at the start, the moves below would prove nothing. The false
    // argument asks about the link itself and leaves out any children.
    ASSERT_TRUE (link (10).hasKeyboardFocus (false));

    // Passing true moves forwards, as Tab does.
    link (10).moveKeyboardFocusToSibling (true);
    EXPECT_TRUE (macintoshLink->hasKeyboardFocus (false));
    macintoshLink->moveKeyboardFocusToSibling (true);
    EXPECT_TRUE (button (11).hasKeyboardFocus (false));

    // Past the credit, focus wraps round to the first header link.
    creditLink->grabKeyboardFocus();
    creditLink->moveKeyboardFocusToSibling (true);
    EXPECT_TRUE (termsLink->hasKeyboardFocus (false));
}
