/*
 * Tests what a link offers beyond a plain click: the context menu that opens or copies its
 * address, and the window that names an address when no browser was started. The menu is built and
 * its items are carried out by direct calls, without showing it, and a marker on the clipboard
 * tells a copy from none. The failure tests hand addresses to a reporter, inspect the windows it
 * keeps, and run the pending messages after a close before they count the windows again.
 */
#include "ApplicationFixture.h"
#include "LaunchFailureReporter.h"
#include "LaunchFailureWindow.h"
#include "LinkAddress.h"
#include "LinkContextMenu.h"
#include "PanelFixture.h"

using veltrane::InstallerCatalogue;
using veltrane::LaunchFailureReporter;
using veltrane::LaunchFailureWindow;
using veltrane::LinkContextMenu;

namespace
{
// The parts of a menu item that the tests compare, copied out so that whole lists can be checked
// with ==.
struct MenuItem
{
    int id;
    juce::String text;
    bool enabled;

    bool operator== (const MenuItem& other) const
    {
        return id == other.id && text == other.text && enabled == other.enabled;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MenuItem; failed comparisons then show the items as text.
void PrintTo (const MenuItem& item, std::ostream* os)
{
    *os << "{" << item.id << ", \"" << item.text << "\", " << (item.enabled ? "enabled" : "disabled") << "}";
}

std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;

    // next() has to come before getItem(), also for the first item.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back ({it.getItem().itemID, it.getItem().text, it.getItem().isEnabled});

    return items;
}

// The text function is applied to each label, and null leaves the labels in English. Both items
// share one enabled state, as both need an address.
std::vector<MenuItem> expectedItems (bool enabled, juce::String (*text) (const juce::String&) = nullptr)
{
    const auto shown = [text] (const char* s) { return text != nullptr ? text (s) : juce::String (s); };
    return {{LinkContextMenu::openInBrowserItem, shown ("Open in Browser"), enabled},
            {LinkContextMenu::copyAddressItem, shown ("Copy Address"), enabled}};
}

// Something no link would put there, to see whether a copy happened.
const juce::String marker = "clipboard before the copy";

class LinkMenuTest : public veltrane::test::PanelTest
{
};

class TranslatedLinkMenuTest : public veltrane::test::TranslatedPanelTest
{
};
} // namespace

TEST_F (LinkMenuTest, ItemsAreEnabledExactlyWhenAClickWouldOpenSomething)
{
    // Arms link 12 only, so links 1 and 30 still have no address.
    panel->buttonClicked (&button (12));

    struct Case
    {
        const char* name;
        juce::HyperlinkButton* link;
        juce::String address;
    };
    const Case cases[] = {
        {"unarmed link1", &link (1), {}},
        {"unarmed link30", &link (30), {}},
        {"armed link12", &link (12), InstallerCatalogue::installerAddress (12)},
        {"productLink", productLink, veltrane::productPageAddress},
        {"windowsLink", windowsLink, veltrane::windowsPageAddress},
        {"macintoshLink", macintoshLink, veltrane::macintoshPageAddress},
        {"linuxLink", linuxLink, veltrane::linuxPageAddress},
        {"termsLink", termsLink, veltrane::legalPageAddress},
        {"trademarksLink", trademarksLink, veltrane::legalPageAddress},
        {"creditLink", creditLink, veltrane::authorPageAddress},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // One condition decides all the checks: an empty address means disabled items, no copy and
        // an untouched clipboard.
        EXPECT_EQ (itemsOf (LinkContextMenu::menuFor (*c.link)), expectedItems (c.address.isNotEmpty()));
        EXPECT_EQ (veltrane::LinkAddress::launchAddressOf (*c.link), c.address);

        // Put back on each round, or an earlier copy could pass for a new one: the terms and
        // trademarks links share one address, so a second copy that did nothing would go
        // unnoticed.
        juce::SystemClipboard::copyTextToClipboard (marker);
        EXPECT_EQ (LinkContextMenu::copyAddress (*c.link), c.address.isNotEmpty());
        EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(),
                   c.address.isNotEmpty() ? c.address : marker);
    }
}

TEST_F (LinkMenuTest, ChoosingAnItemCopiesOrOpensAsAClickWould)
{
    panel->buttonClicked (&button (5));
    juce::SystemClipboard::copyTextToClipboard (marker);
    LinkContextMenu::perform (link (5), LinkContextMenu::copyAddressItem);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), InstallerCatalogue::installerAddress (5));

    // An executable path is run as it is, not handed to a browser: harmless to launch.
    link (5).setURL (juce::URL ("/bin/true"));
    int clicks = 0;
    // Both links count into the same variable, which is set to zero before each row.
    link (5).onClick = [&clicks] { ++clicks; };
    link (6).onClick = [&clicks] { ++clicks; };

    // Open goes through the link's own click, which is what launches and what is watched.
    struct Case
    {
        juce::HyperlinkButton* link;
        int itemId;
        int clicks;
    };
    for (const auto& c : {Case{&link (5), LinkContextMenu::openInBrowserItem, 1},
                          Case{&link (6), LinkContextMenu::openInBrowserItem, 0}, // unarmed
                          Case{&link (5), 0, 0}})                                 // menu dismissed
    {
        SCOPED_TRACE (c.link->getName() + " item " + juce::String (c.itemId));
        clicks = 0;
        LinkContextMenu::perform (*c.link, c.itemId);
        // A click may arrive as a posted message, so the queue is run before counting; this also
        // gives an unwanted click the chance to show.
        veltrane::test::runPendingMessages();
        EXPECT_EQ (clicks, c.clicks);
    }
}

TEST_F (TranslatedLinkMenuTest, NewTextsAreTranslated)
{
    // The fixture's translation goes first, so that messageText() gives the untranslated text,
    // which is then listed among the texts of the new translation.
    translation.reset();
    const auto message = LaunchFailureWindow::messageText();
    translation = std::make_unique<veltrane::test::ScopedTranslation> (
        juce::StringArray{"Open in Browser", "Copy Address", "Close", "Browser Not Started", message});

    EXPECT_EQ (itemsOf (LinkContextMenu::menuFor (*termsLink)),
               expectedItems (true, veltrane::test::translated));

    LaunchFailureWindow shown (veltrane::legalPageAddress, *panel, nullptr);
    EXPECT_EQ (shown.getName(), veltrane::test::translated ("Browser Not Started"));
    juce::StringArray texts;

    // Gathers the texts in child order, so the comparison below also fixes the order of the
    // children in the window. Children of other kinds are passed over.
    for (auto* child : shown.getContentComponent()->getChildren())
    {
        if (auto* b = dynamic_cast<juce::Button*> (child))
            texts.add (b->getButtonText());
        else if (auto* label = dynamic_cast<juce::Label*> (child))
            texts.add (label->getText());
        else if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            texts.add (editor->getText());
    }

    // The address stays as it is.
    using veltrane::test::translated;
    const juce::StringArray expected{translated (message), veltrane::legalPageAddress,
                                     translated ("Copy Address"), translated ("Close")};
    EXPECT_EQ (texts.joinIntoString ("|"), expected.joinIntoString ("|"));
}

namespace
{
// Adds a reporter to the running application. The reporter is built on the panel, so it is made
// after the application and destroyed before it.
class FailureWindowTest : public veltrane::test::ApplicationTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base only leaves the base's own SetUp(); the macro ends this one
        // too, before *panel is used.
        ASSERT_NO_FATAL_FAILURE (ApplicationTest::SetUp());
        reporter = std::make_unique<LaunchFailureReporter> (*panel);
    }

    void TearDown() override
    {
        // Does nothing when the test has already dropped the reporter itself.
        reporter.reset();
        ApplicationTest::TearDown();
    }

    // Gives the first button with exactly this text, or null, so callers assert the result before
    // clicking.
    static juce::TextButton* buttonOf (LaunchFailureWindow& window, const juce::String& text)
    {
        for (auto* child : window.getContentComponent()->getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
                return b;

        return nullptr;
    }

    static juce::String shownAddress (LaunchFailureWindow& window)
    {
        for (auto* child : window.getContentComponent()->getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                return editor->getText();

        return {};
    }

    std::unique_ptr<LaunchFailureReporter> reporter;
};
} // namespace

TEST_F (FailureWindowTest, NamesTheAddressCentredOnTheMainWindowAndOffersACopy)
{
    const auto address = InstallerCatalogue::installerAddress (17);
    reporter->reportFailure (address);

    ASSERT_EQ (reporter->getWindows().size(), 1);
    auto& shown = *reporter->getWindows()[0];
    EXPECT_EQ (shown.getName(), "Browser Not Started");
    EXPECT_EQ (shownAddress (shown), address);
    EXPECT_TRUE (shown.isOnDesktop());
    EXPECT_TRUE (shown.isVisible());
    // The main window must stay usable while the message is open.
    EXPECT_FALSE (shown.isCurrentlyModal());
    EXPECT_EQ (shown.getScreenBounds().getCentre(), window->getScreenBounds().getCentre());
    EXPECT_EQ (shown.getContentComponent()->getTitle(), "Browser Not Started");
    EXPECT_EQ (shown.getContentComponent()->getDescription(), LaunchFailureWindow::messageText());

    auto* copy = buttonOf (shown, "Copy Address");
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->getBounds(), LaunchFailureWindow::copyButtonBounds());
    juce::SystemClipboard::copyTextToClipboard (marker);
    veltrane::test::clickWithMouse (*copy);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), address);
}

TEST_F (FailureWindowTest, OneWindowPerAddressEachClosingOnItsOwn)
{
    const auto first = InstallerCatalogue::installerAddress (1);
    const auto second = InstallerCatalogue::installerAddress (30);
    reporter->reportFailure (first);
    reporter->reportFailure (second);
    // The first address again: it must neither add a window nor change the order, so two windows
    // remain.
    reporter->reportFailure (first);

    ASSERT_EQ (reporter->getWindows().size(), 2);
    EXPECT_EQ (reporter->getWindows()[0]->getAddress(), first);
    EXPECT_EQ (reporter->getWindows()[1]->getAddress(), second);

    // Close, Escape and the title bar's close button each close only their own window.
    auto* close = buttonOf (*reporter->getWindows()[0], "Close");
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getBounds(), LaunchFailureWindow::closeButtonBounds());
    veltrane::test::clickWithMouse (*close);
    veltrane::test::runPendingMessages();
    ASSERT_EQ (reporter->getWindows().size(), 1);
    EXPECT_EQ (reporter->getWindows()[0]->getAddress(), second);

    auto* content = reporter->getWindows()[0]->getContentComponent();
    // The key goes straight to the content, which returns true for a key it has used.
    EXPECT_TRUE (content->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    veltrane::test::runPendingMessages();
    EXPECT_EQ (reporter->getWindows().size(), 0);

    // An address whose window was closed can be reported again and gets a new window.
    reporter->reportFailure (second);
    ASSERT_EQ (reporter->getWindows().size(), 1);
    reporter->getWindows()[0]->closeButtonPressed();
    veltrane::test::runPendingMessages();
    EXPECT_EQ (reporter->getWindows().size(), 0);
}

TEST_F (FailureWindowTest, WindowsStillOpenGoWithTheReporter)
{
    reporter->reportFailure (veltrane::productPageAddress);
    auto* close = buttonOf (*reporter->getWindows()[0], "Close");
    ASSERT_NE (close, nullptr);
    // A close already asked for, then the reporter goes first: nothing is left to run on a dead window.
    veltrane::test::clickWithMouse (*close);
    reporter.reset();
    veltrane::test::runPendingMessages();
    // The count covers the whole process; the 1 left is the application's main window.
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 1);
}
