/*
 * Checks a panel's child widgets against a table written out by hand. expectedWidgets() builds the
 * table in child order from small per-kind helpers, which take the translation as a function, so
 * one table serves both the plain and the translated panel. expectAllWidgets() pairs table and
 * children by index, and expectWidget() compares the common properties before those of the
 * particular class. The remaining tests cover geometry, the build label's font and clicks on it,
 * and the order of destruction.
 */
#include "PanelFixture.h"

#include <vector>

using veltrane::test::PanelTest;
using veltrane::test::TranslatedPanelTest;

namespace
{
using namespace veltrane;

enum class Kind
{
    generateButton,
    hyperlink,
    label
};

struct ExpectedColour
{
    int id;
    juce::uint32 argb;
};

// The helpers below fill this by position, so reordering or inserting a field shifts their values.
// `member` labels failures and is not compared with anything.
struct ExpectedWidget
{
    juce::String member;
    Kind kind;
    juce::String name, text, address, tooltip;
    std::vector<ExpectedColour> colours;
    juce::Rectangle<int> bounds;
};

using Translate = juce::String (*) (const juce::String&);

juce::String asWritten (const juce::String& text)
{
    return text;
}

// The grid comes from the golden fixture, as the layout gives it.
using veltrane::test::infoLinkBounds;

// The name stays btn1 to btn30 in any language; just the caption goes through the translation. The
// empty address is not compared for a button, but the empty tooltip is.
ExpectedWidget generateButton (int n, Translate tr)
{
    return {
        "btn" + juce::String (n),
        Kind::generateButton,
        "btn" + juce::String (n),
        tr ("Generate"),
        {},
        {},
        {{0x1000100, 0xff0090ff}, {0x1000101, 0xff00648f}, {0x1000102, 0xffffffff}, {0x1000103, 0xff000000}},
        test::generateButtonBounds (n)};
}

// The translated label serves as both name and text, so the name follows the language here, unlike
// a Generate button's.
ExpectedWidget releaseLink (int n, Translate tr)
{
    const auto label = tr (test::releaseLabelOf (n));
    return {"link" + juce::String (n),  Kind::hyperlink, label, label, {}, {}, {{0x1001f00, 0xff0f0f0f}},
            test::releaseLinkBounds (n)};
}

// Name and text are expected to be empty, and the empty colour list means that no listed colour
// may be set. The address is compared untranslated, while the tooltip is the same address passed
// through the translation.
ExpectedWidget captionLink (const char* member, const juce::String& address, juce::Rectangle<int> bounds,
                            Translate tr)
{
    return {member, Kind::hyperlink, {}, {}, address, tr (address), {}, bounds};
}

ExpectedWidget textLink (const char* member, const char* text, const juce::String& address,
                         juce::uint32 colour, juce::Rectangle<int> bounds, Translate tr)
{
    return {member,       Kind::hyperlink,       tr (text), tr (text), address,
            tr (address), {{0x1001f00, colour}}, bounds};
}

/** The 68 widgets in child order. */
std::vector<ExpectedWidget> expectedWidgets (Translate tr)
{
    // The order of these calls is the order of the children, and comparison goes by index: buttons
    // at 0 to 29, the first links at 30 to 34, releases 2 to 30 at 35 to 63, the label at 64 and
    // the text links at 65 to 67.
    std::vector<ExpectedWidget> widgets;

    for (int n = 1; n <= 30; ++n)
        widgets.push_back (generateButton (n, tr));

    widgets.push_back (captionLink ("productLink", productPageAddress, infoLinkBounds ("productLink"), tr));
    widgets.push_back (releaseLink (1, tr));
    widgets.push_back (captionLink ("windowsLink", windowsPageAddress, infoLinkBounds ("windowsLink"), tr));
    widgets.push_back (
        captionLink ("macintoshLink", macintoshPageAddress, infoLinkBounds ("macintoshLink"), tr));
    widgets.push_back (captionLink ("linuxLink", linuxPageAddress, infoLinkBounds ("linuxLink"), tr));

    for (int n = 2; n <= 30; ++n)
        widgets.push_back (releaseLink (n, tr));

    // The label's own constructor makes its editor's outline transparent; nothing else sets it.
    widgets.push_back ({"buildLabel",
                        Kind::label,
                        "Copyright",
                        tr ("Build version 2.0\n"),
                        {},
                        {},
                        {{0x1000201, 0xff000000}, {0x1000200, 0x00000000}, {0x1000205, 0x00000000}},
                        {8, 595, 96, 16}});
    widgets.push_back (textLink ("termsLink", "Terms of Use", legalPageAddress, 0xffffffff,
                                 infoLinkBounds ("termsLink"), tr));
    widgets.push_back (textLink ("trademarksLink", "Trademarks", legalPageAddress, 0xffffffff,
                                 infoLinkBounds ("trademarksLink"), tr));
    widgets.push_back (textLink ("creditLink", "Developed by Brannoch", authorPageAddress, 0xffd3d3d3,
                                 infoLinkBounds ("creditLink"), tr));
    return widgets;
}

// Every colour id of the three widget kinds and of the label's editor.
constexpr int allColourIds[] = {0x1000100, 0x1000101, 0x1000102, 0x1000103, 0x1001f00, 0x1000280,
                                0x1000281, 0x1000282, 0x1000283, 0x1000284, 0x1000285, 0x1000200,
                                0x1000201, 0x1000202, 0x1000203, 0x1000205, 0x1000206, 0x1000207};

// The fatal assertions in here end this one comparison; the caller's loop still goes on to the
// next widget.
void expectWidget (juce::Component& child, const ExpectedWidget& expected)
{
    SCOPED_TRACE (expected.member.toStdString());

    EXPECT_EQ (child.getName(), expected.name);
    EXPECT_EQ (child.getBounds(), expected.bounds);
    EXPECT_TRUE (child.isVisible());
    EXPECT_TRUE (child.isEnabled());

    // Checks the ids both ways: an expected colour must be set with its exact value, and an id
    // missing from the expectation must not be set on the widget itself.
    for (auto id : allColourIds)
    {
        const auto match = std::find_if (expected.colours.begin(), expected.colours.end(),
                                         [id] (const ExpectedColour& c) { return c.id == id; });
        const bool shouldBeSet = match != expected.colours.end();

        EXPECT_EQ (child.isColourSpecified (id), shouldBeSet) << "colour id 0x" << std::hex << id;

        // shouldBeSet keeps the end iterator from being dereferenced. The second condition avoids
        // comparing a look-and-feel fallback, which findColour() returns for an unset id, when the
        // check above has already failed.
        if (shouldBeSet && child.isColourSpecified (id))
        {
            EXPECT_EQ (child.findColour (id).getARGB(), match->argb) << "colour id 0x" << std::hex << id;
        }
    }

    switch (expected.kind)
    {
    case Kind::generateButton:
    {
        auto* button = dynamic_cast<juce::TextButton*> (&child);
        ASSERT_NE (button, nullptr) << "not a TextButton";
        EXPECT_EQ (button->getButtonText(), expected.text);
        EXPECT_EQ (button->getTooltip(), expected.tooltip);
        EXPECT_FALSE (button->getToggleState());
        EXPECT_FALSE (button->getClickingTogglesState());
        break;
    }
    case Kind::hyperlink:
    {
        auto* link = dynamic_cast<juce::HyperlinkButton*> (&child);
        ASSERT_NE (link, nullptr) << "not a HyperlinkButton";
        EXPECT_EQ (link->getButtonText(), expected.text);
        // Passing true keeps the query parameters in the string, so they are compared too.
        EXPECT_EQ (link->getURL().toString (true), expected.address);
        EXPECT_EQ (link->getTooltip(), expected.tooltip);
        EXPECT_EQ (link->getJustificationType(), juce::Justification (juce::Justification::centred));
        break;
    }
    case Kind::label:
    {
        auto* label = dynamic_cast<juce::Label*> (&child);
        ASSERT_NE (label, nullptr) << "not a Label";
        EXPECT_EQ (label->getText(), expected.text);
        EXPECT_EQ (label->getTooltip(), expected.tooltip);
        break;
    }
    }
}

void expectAllWidgets (veltrane::GUI& panel, const std::vector<ExpectedWidget>& expected)
{
    // Must be fatal: with fewer children than expected, the loop would dereference the null that
    // getChildComponent() returns past the end.
    ASSERT_EQ (panel.getNumChildComponents(), (int) expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
        expectWidget (*panel.getChildComponent ((int) i), expected[i]);
}

std::vector<juce::Rectangle<int>> childBounds (const juce::Component& c)
{
    std::vector<juce::Rectangle<int>> bounds;

    for (auto* child : c.getChildren())
        bounds.push_back (child->getBounds());

    return bounds;
}

std::vector<juce::Rectangle<int>> expectedBounds()
{
    std::vector<juce::Rectangle<int>> bounds;

    for (const auto& w : expectedWidgets (asWritten))
        bounds.push_back (w.bounds);

    return bounds;
}
} // namespace

TEST_F (PanelTest, HoldsTheSixtyEightWidgetsInChildOrderWithTheirSettings)
{
    expectAllWidgets (*panel, expectedWidgets (asWritten));
}

TEST_F (PanelTest, AsksForTheArtworkSize)
{
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 800, 619));
}

TEST_F (PanelTest, BuildLabelHasItsFontJustificationAndNoEditing)
{
    const auto font = buildLabel->getFont();
    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    EXPECT_EQ (font.getStyleFlags(), (int) juce::Font::plain);
    EXPECT_EQ (font.getTypefaceStyle(), "Regular");
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());

    EXPECT_EQ (buildLabel->getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    EXPECT_FALSE (buildLabel->isEditableOnSingleClick());
    EXPECT_FALSE (buildLabel->isEditableOnDoubleClick());
    EXPECT_FALSE (buildLabel->doesLossOfFocusDiscardChanges());
    EXPECT_FALSE (buildLabel->getWantsKeyboardFocus());
    EXPECT_FALSE (buildLabel->isBeingEdited());
}

TEST_F (PanelTest, WidgetsDoNotOverlapAndLieInsideTheArtwork)
{
    panel->setVisible (true); // hit-testing skips hidden components
    const auto bounds = childBounds (*panel);
    juce::Rectangle<int> covered = bounds.front();

    for (size_t i = 0; i < bounds.size(); ++i)
    {
        covered = covered.getUnion (bounds[i]);

        // Starting at i + 1 visits each pair once, 68 * 67 / 2 = 2278 pairs, and never sets a
        // widget against itself.
        for (size_t j = i + 1; j < bounds.size(); ++j)
            EXPECT_FALSE (bounds[i].intersects (bounds[j])) << "children " << i << " and " << j;

        // Each widget is the one a click on its centre reaches.
        EXPECT_EQ (panel->getComponentAt (bounds[i].getCentre()), panel->getChildComponent ((int) i))
            << "child " << i;
    }

    // x 2 ... 793 and y 8 ... 610, inclusive.
    EXPECT_EQ (covered, juce::Rectangle<int>::leftTopRightBottom (2, 8, 794, 611));
    EXPECT_TRUE (juce::Rectangle<int> (800, 619).contains (covered));
}

TEST_F (PanelTest, ResizingMovesNoWidget)
{
    const auto expected = expectedBounds();

    // The starting size comes last, so returning to it is a real change from 810 x 650; set first,
    // it would change nothing and prove nothing.
    for (auto size : {juce::Point<int> (800, 620), juce::Point<int> (810, 650), juce::Point<int> (800, 619)})
    {
        SCOPED_TRACE (size.toString().toStdString());
        panel->setSize (size.x, size.y);
        EXPECT_EQ (childBounds (*panel), expected);
    }
}

TEST_F (PanelTest, ClickingTheBuildLabelNeverOpensAnEditor)
{
    // Gives the panel a native window, so the label is on show when the clicks arrive.
    panel->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    panel->setVisible (true);

    veltrane::test::clickWithMouse (*buildLabel, 1);
    EXPECT_FALSE (buildLabel->isBeingEdited()) << "single click";

    veltrane::test::clickWithMouse (*buildLabel, 2);
    EXPECT_FALSE (buildLabel->isBeingEdited()) << "double click";

    // The same clicks do open an editor once the label is made editable, so they reach it.
    buildLabel->setEditable (true, false, false);
    veltrane::test::clickWithMouse (*buildLabel, 1);
    EXPECT_TRUE (buildLabel->isBeingEdited()) << "control: single click on an editable label";

    // The editor from the single click has to go first, or the last check would pass on that
    // leftover. With the single click then switched off, just a double click can open a new one.
    buildLabel->hideEditor (true);
    buildLabel->setEditable (false, true, false);
    veltrane::test::clickWithMouse (*buildLabel, 2);
    EXPECT_TRUE (buildLabel->isBeingEdited()) << "control: double click on an editable label";
}

TEST_F (PanelTest, DestructionDeletesTheWidgetsInChildOrderBeforeThePanel)
{
    // Notes the address of each component as its destructor reports it. The addresses are compared
    // and never followed once the objects have gone.
    struct Recorder final : juce::ComponentListener
    {
        void componentBeingDeleted (juce::Component& c) override
        {
            deleted.push_back (&c);

            // JUCE makes this call before the base destructor lets go of any remaining children,
            // so a count of 0 shows that the panel's own destruction had already removed them.
            if (&c == panel)
                childrenLeftAtPanelDeletion = c.getNumChildComponents();
        }

        const juce::Component* panel = nullptr;
        std::vector<const juce::Component*> deleted;
        // Starts at -1 so that a callback that never came for the panel is not mistaken for zero
        // children.
        int childrenLeftAtPanelDeletion = -1;
    };

    Recorder recorder;
    recorder.panel = panel.get();
    std::vector<const juce::Component*> expectedOrder;

    // Listeners go on while all are alive, and the order is copied now, because the child list
    // empties during destruction. The recorder outlives the panel, which is reset before the test
    // ends.
    for (auto* child : panel->getChildren())
    {
        child->addComponentListener (&recorder);
        expectedOrder.push_back (child);
    }

    panel->addComponentListener (&recorder);
    expectedOrder.push_back (panel.get());

    panel.reset();

    EXPECT_EQ (recorder.deleted, expectedOrder);
    EXPECT_EQ (recorder.childrenLeftAtPanelDeletion, 0);
}

TEST_F (TranslatedPanelTest, TextsAndTooltipsAreTranslatedButNoAddress)
{
    // Fatal, because without the table in force the texts below would fail one after another and
    // hide the cause.
    ASSERT_EQ (juce::translate ("Build version 2.0\n"), veltrane::test::translated ("Build version 2.0\n"))
        << "the test table is not in force";

    expectAllWidgets (*panel, expectedWidgets (veltrane::test::translated));
}
