// A window's activation reaches the bridge's listeners when the window gains
// and loses the desktop's focus, followed by where the focus is inside it:
// what a screen reader says first when a window opens.

// GoogleTest goes first: Xlib's macros (Bool, None ...) would break its headers.
#include <gtest/gtest.h>

// The framework declares its X connection only behind this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ApplicationFixture.h"
#include "platform/linux/atspi/LinuxAtkTree.h"

#include <string>
#include <vector>

namespace
{
std::vector<std::string> heard;

void onWindowSignal (AtkObject*, gpointer name)
{
    heard.push_back (static_cast<const char*> (name));
}

void onStateChange (AtkObject* object, const gchar* state, gboolean set, gpointer)
{
    heard.push_back (std::string (atk_object_get_name (object)) + " " + state + (set ? " on" : " off"));
}

bool hasState (AtkObject* object, AtkStateType state)
{
    auto* states = atk_object_ref_state_set (object);
    const bool found = atk_state_set_contains_state (states, state);
    g_object_unref (states);
    return found;
}

class AtkWindowEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        heard.clear();
        window.setSize (200, 100);
        button.setButtonText ("First");
        button.setBounds (10, 10, 80, 30);
        window.addAndMakeVisible (button);
        window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);
        veltrane::test::dispatchUntil ([] { return false; }, 100);

        tree = std::make_unique<veltrane::LinuxAtkTree>();
        tree->populate();

        auto* frame = tree->objectFor (&window);
        g_signal_connect (frame, "activate", G_CALLBACK (onWindowSignal), (gpointer) "activate");
        g_signal_connect (frame, "deactivate", G_CALLBACK (onWindowSignal), (gpointer) "deactivate");
        g_signal_connect (frame, "state-change", G_CALLBACK (onStateChange), nullptr);
        g_signal_connect (tree->objectFor (&button), "state-change", G_CALLBACK (onStateChange), nullptr);
    }

    void TearDown() override
    {
        if (other != 0)
        {
            auto* display = juce::XWindowSystem::getInstance()->getDisplay();
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XDestroyWindow (display, other);
            XSync (display, False);
        }

        tree.reset();
        window.removeFromDesktop();
    }

    void focusWindow (bool focus)
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto target = (::Window) (juce::pointer_sized_uint) window.getWindowHandle();

        // Another program's window takes the focus.
        if (!focus)
        {
            other = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 10, 10, 0, 0, 0);
            XMapWindow (display, other);
            XSync (display, False);
            target = other;
        }

        for (int tries = 0; tries < 100; ++tries)
        {
            // A window can take the focus only once it is mapped.
            XSetInputFocus (display, target, RevertToPointerRoot, CurrentTime);
            XSync (display, False);
            ::Window focused = 0;
            int revert = 0;
            XGetInputFocus (display, &focused, &revert);

            if (focused == target)
                break;

            juce::Thread::sleep (10);
        }
    }

    veltrane::test::ScopedStandaloneProcess standalone;
    juce::TopLevelWindow window{"Events window", false};
    juce::TextButton button;
    std::unique_ptr<veltrane::LinuxAtkTree> tree;
    ::Window other = 0;
};
} // namespace

TEST_F (AtkWindowEventsTest, GainingTheDesktopFocusActivatesTheWindowAndTellsTheFocusLosingItDeactivates)
{
    button.grabKeyboardFocus();
    focusWindow (true);

    // The activation, then the focus inside; what was focused before the window had the desktop's
    // focus may be told to have lost it first. The framework may then move the focus on its own
    // (to the window, when the focus was taken before the window had the desktop's): that is told too.
    veltrane::test::dispatchUntil (
        [] { return std::find (heard.begin(), heard.end(), "First focused on") != heard.end(); }, 5000);
    veltrane::test::dispatchUntil ([] { return false; }, 300);
    heard.erase (std::remove (heard.begin(), heard.end(), "Events window focused off"), heard.end());
    ASSERT_GE (heard.size(), 3u);
    EXPECT_EQ (std::vector<std::string> (heard.begin(), heard.begin() + 3),
               (std::vector<std::string>{"Events window active on", "activate", "First focused on"}));
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE (focused, nullptr);
    EXPECT_EQ (heard.back(), std::string (atk_object_get_name (tree->objectFor (focused))) + " focused on")
        << ::testing::PrintToString (heard);
    EXPECT_TRUE (hasState (tree->objectFor (&window), ATK_STATE_ACTIVE));

    heard.clear();
    focusWindow (false);
    veltrane::test::dispatchUntil (
        [] { return std::find (heard.begin(), heard.end(), "deactivate") != heard.end(); }, 5000);

    EXPECT_NE (std::find (heard.begin(), heard.end(), "Events window active off"), heard.end())
        << ::testing::PrintToString (heard);
    EXPECT_NE (std::find (heard.begin(), heard.end(), "deactivate"), heard.end());
    EXPECT_FALSE (hasState (tree->objectFor (&window), ATK_STATE_ACTIVE));
}
