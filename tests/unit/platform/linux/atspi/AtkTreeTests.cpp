// The ATK objects that the AT-SPI bridge serves, called as the bridge calls
// them, without a bus: what a client would read, and what it gets when it
// asks for what is not there.

#include "PanelFixture.h"

#include "platform/linux/atspi/LinuxAtkTree.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace
{
using veltrane::LinuxAtkTree;

struct GFreeString
{
    void operator() (gchar* s) const { g_free (s); }
};
using OwnedString = std::unique_ptr<gchar, GFreeString>;

juce::String nameOf (AtkObject* object)
{
    return juce::CharPointer_UTF8 (atk_object_get_name (object));
}

bool hasState (AtkObject* object, AtkStateType state)
{
    auto* states = atk_object_ref_state_set (object);
    const bool found = atk_state_set_contains_state (states, state);
    g_object_unref (states);
    return found;
}

juce::String textOf (AtkObject* object, int start = 0, int end = -1)
{
    OwnedString text (atk_text_get_text (ATK_TEXT (object), start, end));
    return juce::CharPointer_UTF8 (text.get());
}

/** A container that the framework's accessibility tree looks through, as it does a viewport's. */
struct SeeThroughContainer final : juce::Component
{
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return createIgnoredAccessibilityHandler (*this);
    }
};

/** A window of its own: a button, a label, a link inside a container that the
    accessibility tree looks through, a container hidden from it with what it
    holds, and a nameless empty component. */
class AtkTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setSize (300, 200);

        button.setButtonText ("Press me now");
        button.setTitle ("The button");
        button.setDescription ("Presses it");
        button.onClick = [this] { ++clicks; };
        button.setBounds (10, 10, 100, 30);
        window.addAndMakeVisible (button);

        label.setText ("Some text\n", juce::dontSendNotification);
        label.setBounds (10, 50, 100, 20);
        window.addAndMakeVisible (label);

        ignored.setBounds (0, 80, 300, 40);
        link.setBounds (10, 5, 100, 20);
        ignored.addAndMakeVisible (link);
        window.addAndMakeVisible (ignored);

        hidden.setAccessible (false);
        hidden.setBounds (200, 10, 90, 60);
        hiddenButton.setBounds (0, 0, 50, 20);
        hidden.addAndMakeVisible (hiddenButton);
        window.addAndMakeVisible (hidden);

        nameless.setBounds (280, 180, 20, 20);
        window.addAndMakeVisible (nameless);

        window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);

        tree = std::make_unique<LinuxAtkTree>();
    }

    void TearDown() override
    {
        tree.reset();
        window.removeFromDesktop();
    }

    AtkObject* windowObject() { return tree->objectFor (&window); }

    AtkObject* child (int index)
    {
        auto* object = atk_object_ref_accessible_child (windowObject(), index);
        if (object != nullptr)
            g_object_unref (object); // the tree keeps its own reference
        return object;
    }

    veltrane::test::ScopedStandaloneProcess standalone;
    juce::TopLevelWindow window{"Test window", false};
    SeeThroughContainer ignored;
    juce::Component hidden, nameless;
    juce::TextButton button, hiddenButton;
    juce::Label label;
    juce::HyperlinkButton link{"A link", juce::URL()};
    int clicks = 0;
    std::unique_ptr<LinuxAtkTree> tree;
};
} // namespace

TEST_F (AtkTreeTest, TheTreeRunsFromTheApplicationThroughTheWindowToItsWidgetsInChildOrder)
{
    auto* root = tree->getRoot();
    EXPECT_EQ (atk_object_get_role (root), ATK_ROLE_APPLICATION);
    EXPECT_EQ (atk_get_root(), root);
    ASSERT_EQ (atk_object_get_n_accessible_children (root), 1);

    auto* frame = atk_object_ref_accessible_child (root, 0);
    EXPECT_EQ (frame, windowObject());
    g_object_unref (frame);
    EXPECT_EQ (atk_object_get_role (frame), ATK_ROLE_FRAME);
    EXPECT_EQ (nameOf (frame), "Test window");
    EXPECT_EQ (atk_object_get_parent (frame), root);

    // The link comes up from the container that is looked through; the hidden container, what it
    // holds and the nameless empty component are left out.
    struct Expected
    {
        juce::Component* component;
        AtkRole role;
        const char* name;
        const char* description;
    };
    const Expected expected[] = {
        {&button, ATK_ROLE_PUSH_BUTTON, "The button", "Presses it"},
        {&label, ATK_ROLE_LABEL, "Some text\n", ""},
        {&link, ATK_ROLE_LINK, "A link", ""},
    };

    ASSERT_EQ (atk_object_get_n_accessible_children (frame), 3);

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        auto* object = child (i);
        ASSERT_NE (object, nullptr);
        EXPECT_EQ (object, tree->objectFor (expected[i].component));
        EXPECT_EQ (atk_object_get_role (object), expected[i].role);
        EXPECT_EQ (nameOf (object), expected[i].name);
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (atk_object_get_description (object))),
                   expected[i].description);
        EXPECT_EQ (atk_object_get_parent (object), frame);
        EXPECT_EQ (atk_object_get_index_in_parent (object), i);
    }

    EXPECT_EQ (tree->objectFor (&nameless), nullptr);
    EXPECT_EQ (tree->objectFor (&ignored), nullptr);
    EXPECT_EQ (tree->objectFor (&hidden), nullptr);
    EXPECT_EQ (tree->objectFor (&hiddenButton), nullptr);
}

TEST_F (AtkTreeTest, ChildIndicesOutOfRangeGiveNothing)
{
    for (const int index : {-1, 3, 4, INT_MAX, INT_MIN})
    {
        SCOPED_TRACE (index);
        EXPECT_EQ (atk_object_ref_accessible_child (windowObject(), index), nullptr);
        EXPECT_EQ (atk_object_ref_accessible_child (tree->getRoot(), index < 0 ? index : index - 2), nullptr);
    }

    // A widget with no children of its own.
    EXPECT_EQ (atk_object_get_n_accessible_children (child (0)), 0);
    EXPECT_EQ (atk_object_ref_accessible_child (child (0), 0), nullptr);
}

TEST_F (AtkTreeTest, StatesFollowTheWidget)
{
    auto* object = child (0);
    EXPECT_TRUE (hasState (object, ATK_STATE_ENABLED));
    EXPECT_TRUE (hasState (object, ATK_STATE_SENSITIVE));
    EXPECT_TRUE (hasState (object, ATK_STATE_VISIBLE));
    EXPECT_TRUE (hasState (object, ATK_STATE_SHOWING));
    EXPECT_TRUE (hasState (object, ATK_STATE_FOCUSABLE));

    // A label that takes no keyboard focus is not focusable, whatever the framework's handler says.
    EXPECT_FALSE (hasState (child (1), ATK_STATE_FOCUSABLE));

    button.setEnabled (false);
    EXPECT_FALSE (hasState (object, ATK_STATE_ENABLED));
    EXPECT_FALSE (hasState (object, ATK_STATE_SENSITIVE));

    button.setVisible (false);
    EXPECT_FALSE (hasState (object, ATK_STATE_VISIBLE));
    EXPECT_FALSE (hasState (object, ATK_STATE_SHOWING));
    EXPECT_FALSE (hasState (object, ATK_STATE_DEFUNCT));
}

TEST_F (AtkTreeTest, TheActionRunsAfterTheCallReturnsAndUnknownActionsDoNothing)
{
    auto* action = ATK_ACTION (child (0));
    ASSERT_EQ (atk_action_get_n_actions (action), 1);
    EXPECT_STREQ (atk_action_get_name (action, 0), "click");
    EXPECT_EQ (atk_action_get_name (action, 1), nullptr);
    EXPECT_EQ (atk_action_get_name (action, -1), nullptr);

    for (const int index : {1, -1, 100, INT_MIN})
        EXPECT_FALSE (atk_action_do_action (action, index)) << index;

    EXPECT_TRUE (atk_action_do_action (action, 0));
    EXPECT_EQ (clicks, 0); // the caller is answered before anything happens
    veltrane::test::runPendingMessages();
    EXPECT_EQ (clicks, 1);

    // A toggle's actions change its state directly; they too wait until the call is over.
    juce::ToggleButton toggle ("Switch");
    toggle.setBounds (150, 10, 100, 30);
    window.addAndMakeVisible (toggle);
    auto* toggleAction = ATK_ACTION (tree->objectFor (&toggle));
    ASSERT_EQ (atk_action_get_n_actions (toggleAction), 2);
    EXPECT_STREQ (atk_action_get_name (toggleAction, 1), "toggle");
    EXPECT_TRUE (atk_action_do_action (toggleAction, 1));
    EXPECT_FALSE (toggle.getToggleState());
    veltrane::test::runPendingMessages();
    EXPECT_TRUE (toggle.getToggleState());
    window.removeChildComponent (&toggle);

    // A label has nothing to press, and offers no actions at all.
    EXPECT_FALSE (ATK_IS_ACTION (child (1)));
    EXPECT_TRUE (ATK_IS_TEXT (child (1)));
}

TEST_F (AtkTreeTest, TheShownTextIsReadInRangesAndUnits)
{
    auto* object = child (0);
    auto* text = ATK_TEXT (object);
    EXPECT_EQ (atk_text_get_character_count (text), 12);
    EXPECT_EQ (atk_text_get_character_at_offset (text, 0), (gunichar) 'P');
    EXPECT_EQ (atk_text_get_character_at_offset (text, 12), 0u);
    EXPECT_EQ (atk_text_get_character_at_offset (text, -1), 0u);

    // (start, end, text): -1 ends at the end; a range past the end shrinks to what is there, and ATK
    // itself refuses a negative start or a backward range.
    const std::tuple<int, int, const char*> ranges[] = {
        {0, -1, "Press me now"},
        {0, 5, "Press"},
        {6, 8, "me"},
        {9, 99, "now"},
        {50, 99, ""},
        {8, 3, ""},
        {-5, 5, ""},
    };

    for (const auto& [start, end, expected] : ranges)
        EXPECT_EQ (textOf (object, start, end), expected) << start << ".." << end;

    // (offset, granularity, start, end): words run to the start of the next one.
    const std::tuple<int, AtkTextGranularity, int, int> spans[] = {
        {0, ATK_TEXT_GRANULARITY_CHAR, 0, 1},       {11, ATK_TEXT_GRANULARITY_CHAR, 11, 12},
        {2, ATK_TEXT_GRANULARITY_WORD, 0, 6},       {7, ATK_TEXT_GRANULARITY_WORD, 6, 9},
        {10, ATK_TEXT_GRANULARITY_WORD, 9, 12},     {4, ATK_TEXT_GRANULARITY_LINE, 0, 12},
        {4, ATK_TEXT_GRANULARITY_PARAGRAPH, 0, 12}, {1000, ATK_TEXT_GRANULARITY_WORD, 0, 0},
        {-3, ATK_TEXT_GRANULARITY_LINE, -1, -1},
    };

    for (const auto& [offset, granularity, start, end] : spans)
    {
        gint gotStart = -7, gotEnd = -7;
        OwnedString got (atk_text_get_string_at_offset (text, offset, granularity, &gotStart, &gotEnd));
        EXPECT_EQ (std::make_pair (gotStart, gotEnd), std::make_pair (start, end))
            << offset << " " << granularity;
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (got.get())),
                   juce::String ("Press me now").substring (start, end));
    }
}

TEST_F (AtkTreeTest, ALabelReadsAsItIsDrawnOnOneLine)
{
    EXPECT_EQ (textOf (child (1)), "Some text");
    EXPECT_EQ (atk_text_get_character_count (ATK_TEXT (child (1))), 9);
}

TEST_F (AtkTreeTest, OnlyLinksHaveAHyperlinkWhoseAddressFollowsTheirs)
{
    EXPECT_FALSE (ATK_IS_HYPERLINK_IMPL (child (0)));
    EXPECT_FALSE (ATK_IS_HYPERLINK_IMPL (child (1)));
    ASSERT_TRUE (ATK_IS_HYPERLINK_IMPL (child (2)));

    auto uriOf = [this]
    {
        auto* hyperlink = atk_hyperlink_impl_get_hyperlink (ATK_HYPERLINK_IMPL (child (2)));
        EXPECT_NE (hyperlink, nullptr);
        EXPECT_EQ (atk_hyperlink_get_n_anchors (hyperlink), 1);
        EXPECT_EQ (atk_hyperlink_get_object (hyperlink, 0), child (2));
        EXPECT_EQ (atk_hyperlink_get_object (hyperlink, 1), nullptr);
        EXPECT_EQ (atk_hyperlink_get_uri (hyperlink, 1), nullptr);
        EXPECT_TRUE (atk_hyperlink_is_valid (hyperlink));
        OwnedString uri (atk_hyperlink_get_uri (hyperlink, 0));
        g_object_unref (hyperlink);
        return uri == nullptr ? juce::String ("(none)") : juce::String (juce::CharPointer_UTF8 (uri.get()));
    };

    // A link that opens nothing has no address; armed, it has the one it opens.
    EXPECT_EQ (uriOf(), "(none)");
    link.setURL (juce::URL ("https://downloads.example.org/ipp/w_ipp_2021.2.dmg"));
    link.setButtonText ("DOWNLOAD");
    EXPECT_EQ (uriOf(), "https://downloads.example.org/ipp/w_ipp_2021.2.dmg");

    // Once its widget is gone the hyperlink answers as invalid, with no address.
    auto* hyperlink = atk_hyperlink_impl_get_hyperlink (ATK_HYPERLINK_IMPL (child (2)));
    tree.reset();
    EXPECT_FALSE (atk_hyperlink_is_valid (hyperlink));
    EXPECT_EQ (atk_hyperlink_get_uri (hyperlink, 0), nullptr);
    g_object_unref (hyperlink);
}

TEST_F (AtkTreeTest, AnObjectWhoseWidgetIsGoneAnswersAsDefunct)
{
    auto extraButton = std::make_unique<juce::TextButton> ("Gone soon");
    auto extraLabel = std::make_unique<juce::Label> ("label", "Gone too");
    extraButton->setBounds (150, 10, 100, 30);
    extraLabel->setBounds (150, 50, 100, 20);
    window.addAndMakeVisible (*extraButton);
    window.addAndMakeVisible (*extraLabel);

    auto* object = static_cast<AtkObject*> (g_object_ref (tree->objectFor (extraButton.get())));
    auto* labelObject = static_cast<AtkObject*> (g_object_ref (tree->objectFor (extraLabel.get())));
    ASSERT_EQ (atk_object_get_n_accessible_children (windowObject()), 5);

    extraButton.reset();
    extraLabel.reset();

    for (auto* defunct : {object, labelObject})
    {
        EXPECT_EQ (nameOf (defunct), "");
        EXPECT_EQ (atk_object_get_role (defunct), ATK_ROLE_INVALID);
        EXPECT_TRUE (hasState (defunct, ATK_STATE_DEFUNCT));
        EXPECT_EQ (atk_object_get_n_accessible_children (defunct), 0);
        EXPECT_EQ (atk_object_ref_accessible_child (defunct, 0), nullptr);
        EXPECT_EQ (atk_object_get_parent (defunct), nullptr);
        EXPECT_EQ (atk_object_get_index_in_parent (defunct), -1);

        gint x = 0, y = 0, w = 0, h = 0;
        atk_component_get_extents (ATK_COMPONENT (defunct), &x, &y, &w, &h, ATK_XY_SCREEN);
        EXPECT_EQ (std::make_tuple (x, y, w, h), std::make_tuple (-1, -1, -1, -1));
        EXPECT_FALSE (atk_component_grab_focus (ATK_COMPONENT (defunct)));
        EXPECT_EQ (textOf (defunct), "");
        EXPECT_EQ (atk_text_get_character_count (ATK_TEXT (defunct)), 0);
        EXPECT_EQ (atk_action_get_n_actions (ATK_ACTION (defunct)), 0);
        EXPECT_FALSE (atk_action_do_action (ATK_ACTION (defunct), 0));
    }

    veltrane::test::runPendingMessages();

    // What is left in the window is still there; a widget made where a gone one was gets an object of its
    // own.
    EXPECT_EQ (atk_object_get_n_accessible_children (windowObject()), 3);
    auto replacement = std::make_unique<juce::TextButton> ("New");
    window.addAndMakeVisible (*replacement);
    EXPECT_NE (tree->objectFor (replacement.get()), nullptr);
    EXPECT_FALSE (hasState (tree->objectFor (replacement.get()), ATK_STATE_DEFUNCT));
    replacement.reset();

    g_object_unref (object);
    g_object_unref (labelObject);
}

TEST_F (AtkTreeTest, ExtentsAreWhereTheWidgetIsOnTheScreen)
{
    const auto expected =
        juce::Desktop::getInstance().getDisplays().logicalToPhysical (link.getScreenBounds());
    gint x = 0, y = 0, w = 0, h = 0;
    atk_component_get_extents (ATK_COMPONENT (child (2)), &x, &y, &w, &h, ATK_XY_SCREEN);
    EXPECT_EQ (juce::Rectangle<int> (x, y, w, h), expected);

    atk_component_get_extents (ATK_COMPONENT (child (2)), &x, &y, &w, &h, ATK_XY_WINDOW);
    EXPECT_EQ (juce::Rectangle<int> (x, y, w, h), juce::Rectangle<int> (10, 85, 100, 20));

    // Hit-testing finds the widget under a point, and nothing outside every widget.
    auto* hit = atk_component_ref_accessible_at_point (ATK_COMPONENT (windowObject()), 15, 90, ATK_XY_WINDOW);
    EXPECT_EQ (hit, child (2));
    if (hit != nullptr)
        g_object_unref (hit);
    EXPECT_EQ (
        atk_component_ref_accessible_at_point (ATK_COMPONENT (windowObject()), -4000, 9000, ATK_XY_SCREEN),
        nullptr);
}

namespace
{
/** Where the widget's paint puts ink, in device pixels from its top left. */
juce::Rectangle<int> inkOf (juce::Component& component, float scale)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    juce::Rectangle<int> ink;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0x40)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                    : ink.getUnion (juce::Rectangle<int> (x, y, 1, 1));

    return ink;
}

juce::Rectangle<int> rangeExtents (AtkObject* object, int start, int end)
{
    AtkTextRectangle r{-9, -9, -9, -9};
    atk_text_get_range_extents (ATK_TEXT (object), start, end, ATK_XY_WINDOW, &r);
    return {r.x, r.y, r.width, r.height};
}

juce::Rectangle<int> characterExtents (AtkObject* object, int offset, AtkCoordType coords = ATK_XY_WINDOW)
{
    gint x = -9, y = -9, w = -9, h = -9;
    atk_text_get_character_extents (ATK_TEXT (object), offset, &x, &y, &w, &h, coords);
    return {x, y, w, h};
}

juce::Rectangle<int> windowExtents (AtkObject* object)
{
    gint x = -9, y = -9, w = -9, h = -9;
    atk_component_get_extents (ATK_COMPONENT (object), &x, &y, &w, &h, ATK_XY_WINDOW);
    return {x, y, w, h};
}
} // namespace

// Also run on a desktop scaled to 200 %, where the test says which factor it expects.
TEST_F (AtkTreeTest, TextExtentsAreWhereTheTextIsDrawn)
{
    const auto scale = (float) window.getPeer()->getPlatformScaleFactor();
    const auto* expected = std::getenv ("VELTRANE_TEST_DESKTOP_SCALE");
    EXPECT_EQ (scale, expected != nullptr ? std::atof (expected) : 1.0);

    // Text only as wide as it is, so that where it lands shows; every widget paints its text alone.
    link.setButtonText ("DOWNLOAD");
    button.setButtonText ("Go");
    label.setColour (juce::Label::textColourId, juce::Colours::black);
    link.setColour (juce::HyperlinkButton::textColourId, juce::Colours::black);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);

    struct Widget
    {
        juce::Component* component;
        int length;
    };

    for (const auto& [component, length] : {Widget{&link, 8}, Widget{&button, 2}, Widget{&label, 9}})
    {
        SCOPED_TRACE (component->getTitle() + component->getName());
        auto* object = tree->objectFor (component);
        const auto widget = windowExtents (object);
        const auto all = rangeExtents (object, 0, length);

        // Inside the widget, each character's box inside the whole text's, left to right.
        EXPECT_TRUE (widget.contains (all)) << widget.toString() << " / " << all.toString();
        EXPECT_EQ (rangeExtents (object, 0, 1), characterExtents (object, 0));
        auto previous = juce::Rectangle<int>();

        for (int i = 0; i < length; ++i)
        {
            const auto box = characterExtents (object, i);
            EXPECT_FALSE (box.isEmpty()) << i;
            EXPECT_TRUE (all.contains (box)) << i << " " << box.toString();
            EXPECT_GE (box.getX(), previous.getRight() - 1) << i;
            previous = box;
        }

        // On the screen, where the window's contents are.
        gint wx = 0, wy = 0;
        atk_component_get_extents (ATK_COMPONENT (windowObject()), &wx, &wy, nullptr, nullptr, ATK_XY_SCREEN);
        EXPECT_EQ (characterExtents (object, 0, ATK_XY_SCREEN).getPosition(),
                   characterExtents (object, 0).getPosition() + juce::Point<int> (wx, wy));

        // Nothing outside the text.
        EXPECT_TRUE (characterExtents (object, length).isEmpty());
        EXPECT_TRUE (characterExtents (object, -1).isEmpty());
        EXPECT_TRUE (rangeExtents (object, length - 1, length + 5) == characterExtents (object, length - 1));

        // Where the paint puts ink: across to a pixel or two, and the ink inside the box's height.
        const auto local = all - widget.getPosition();
        const auto ink = inkOf (*component, scale);
        EXPECT_NEAR (local.getX(), ink.getX(), 2.0f * scale) << ink.toString() << " / " << local.toString();
        EXPECT_NEAR (local.getRight(), ink.getRight(), 3.0f * scale)
            << ink.toString() << " / " << local.toString();
        EXPECT_LE (local.getY(), ink.getY() + scale) << ink.toString() << " / " << local.toString();
        EXPECT_GE (local.getBottom(), ink.getBottom() - 2.0f * scale)
            << ink.toString() << " / " << local.toString();
    }
}

namespace
{
std::vector<juce::String> heard;

gboolean recordInsert (GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count >= 4)
        heard.push_back ("insert " + juce::String (juce::CharPointer_UTF8 (g_value_get_string (&values[3]))));
    return TRUE;
}

gboolean recordProperty (GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count >= 2)
        if (auto* change = static_cast<AtkPropertyValues*> (g_value_get_pointer (&values[1])))
            heard.push_back (juce::String ("property ") + change->property_name);
    return TRUE;
}

gboolean recordState (GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count >= 3)
        heard.push_back (juce::String ("state ") + g_value_get_string (&values[1]) +
                         (g_value_get_boolean (&values[2]) ? " on" : " off"));
    return TRUE;
}
} // namespace

TEST_F (AtkTreeTest, WhatAClickChangedElsewhereIsToldByTheClickedWidgetAndShownByTheLink)
{
    tree->populate();
    veltrane::test::runPendingMessages();
    const guint listener = atk_add_global_event_listener (recordProperty, "Gtk:AtkObject:property-change");
    heard.clear();

    // As Generate, which has no description of its own, arms its row's link, which has a name.
    button.setDescription ({});
    link.setTitle ("A link");
    button.onClick = [this] { link.setButtonText ("DOWNLOAD"); };
    button.triggerClick();
    veltrane::test::runPendingMessages();
    veltrane::test::runPendingMessages();

    EXPECT_EQ (juce::String (atk_object_get_description (child (0))), "A link: DOWNLOAD");
    EXPECT_NE (std::find (heard.begin(), heard.end(), "property accessible-description"), heard.end());

    // The link itself: its name stays, its text, which its name does not say, is its description.
    EXPECT_EQ (nameOf (child (2)), "A link");
    EXPECT_EQ (juce::String (atk_object_get_description (child (2))), "DOWNLOAD");

    // A click that changes nothing tells nothing new; a description of the widget's own wins.
    heard.clear();
    button.triggerClick();
    veltrane::test::runPendingMessages();
    veltrane::test::runPendingMessages();
    EXPECT_TRUE (heard.empty()) << heard.size();
    EXPECT_EQ (juce::String (atk_object_get_description (child (0))), "A link: DOWNLOAD");
    button.setDescription ("Presses it");
    EXPECT_EQ (juce::String (atk_object_get_description (child (0))), "Presses it");
    link.setDescription ("Opens the page");
    EXPECT_EQ (juce::String (atk_object_get_description (child (2))), "Opens the page");

    atk_remove_global_event_listener (listener);
}

TEST_F (AtkTreeTest, ChangesReachListenersAddedTheWayTheBridgeAddsThem)
{
    // Through the utility class, as atk-bridge adds its listeners: no toolkit, no events.
    const guint listeners[] = {
        atk_add_global_event_listener (recordInsert, "Gtk:AtkText:text-insert"),
        atk_add_global_event_listener (recordProperty, "Gtk:AtkObject:property-change"),
        atk_add_global_event_listener (recordState, "Gtk:AtkObject:state-change"),
    };

    for (auto id : listeners)
        EXPECT_NE (id, 0u);

    EXPECT_EQ (atk_add_global_event_listener (recordInsert, "Gtk:NoSuchType:text-insert"), 0u);
    EXPECT_EQ (atk_add_global_event_listener (recordInsert, "Gtk:AtkText:no-such-signal"), 0u);
    EXPECT_EQ (atk_add_global_event_listener (recordInsert, "window:create"), 0u);

    // As the bridge starts: every widget's object made, so that every click is heard;
    // the window's activation, when it has the desktop's focus, is told first.
    tree->populate();
    veltrane::test::runPendingMessages();
    heard.clear();
    tree->sendChanges();
    EXPECT_TRUE (heard.empty());

    // A click's changes, sent once the click is over.
    button.onClick = [this]
    {
        button.setButtonText ("DOWNLOAD");
        button.setTitle ("Renamed");
    };
    button.triggerClick();
    veltrane::test::runPendingMessages();
    veltrane::test::runPendingMessages();
    EXPECT_EQ (heard, (std::vector<juce::String>{"property accessible-name", "insert DOWNLOAD"}));

    // Sent once only.
    heard.clear();
    tree->sendChanges();
    EXPECT_TRUE (heard.empty());

    for (auto id : listeners)
        atk_remove_global_event_listener (id);

    button.setButtonText ("Again");
    tree->sendChanges();
    EXPECT_TRUE (heard.empty());
}
