// ATK's key-event listeners see every key the window receives before the
// window does, with what a toolkit tells them; a key they consume goes no
// further, and the others reach the window in the order the server sent them.
// Keys go through the X server to the framework's own connection.

// GoogleTest goes first: Xlib's macros (Bool, None ...) would break its headers.
#include <gtest/gtest.h>

// The framework declares its X connection only behind this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ApplicationFixture.h"
#include "platform/linux/atspi/LinuxAtkKeys.h"
#include "platform/linux/x11/LinuxEventQueueWatch.h"

#include <X11/keysym.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
/** A window that keeps the key presses the framework hands it. */
struct KeyWindow final : juce::Component
{
    bool keyPressed (const juce::KeyPress& key) override
    {
        pressed.push_back (key);
        return true;
    }

    std::vector<juce::KeyPress> pressed;
};

struct Seen
{
    AtkKeyEventType type;
    guint state, keyval;
    std::string text;
    guint16 keycode;
    guint32 timestamp;
};

struct Recorder
{
    bool consume = false;
    std::vector<Seen> seen;
    std::function<void()> onHeard;

    static gint listen (AtkKeyEventStruct* event, gpointer data)
    {
        auto& self = *static_cast<Recorder*> (data);
        self.seen.push_back ({(AtkKeyEventType) event->type, event->state, event->keyval,
                              std::string (event->string, (size_t) event->length), event->keycode,
                              event->timestamp});

        if (self.onHeard)
            self.onHeard();

        return self.consume ? TRUE : FALSE;
    }
};

class AtkKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setSize (200, 100);
        window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);
        // As in the program: a key that the framework's own round trips leave in the client
        // library's queue is not left waiting there.
        watch = std::make_unique<veltrane::LinuxEventQueueWatch> (window);
        keys = std::make_unique<veltrane::LinuxAtkKeys>();
    }

    void TearDown() override
    {
        if (listenerId != 0)
            atk_remove_key_event_listener (listenerId);

        keys.reset();
        watch.reset();
        window.removeFromDesktop();
    }

    void listen() { listenerId = atk_add_key_event_listener (&Recorder::listen, &recorder); }

    /** Has the server send a press and a release of the key to the window. */
    void type (KeySym keysym, unsigned int state)
    {
        send (keysym, 2 /* KeyPress */, state);
        send (keysym, KeyRelease, state);

        // Not XSync: waiting for its reply would leave the keys in the client library's
        // queue, where the framework does not look until the connection is readable again.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XFlush (juce::XWindowSystem::getInstance()->getDisplay());
    }

    /** Has the server send one key event to the window; the caller flushes. */
    void send (KeySym keysym, int eventType, unsigned int state)
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        keycode = XKeysymToKeycode (display, keysym);

        XEvent event{};
        auto& key = event.xkey;
        key.type = eventType;
        key.display = display;
        key.window = (::Window) (juce::pointer_sized_uint) window.getWindowHandle();
        key.root = DefaultRootWindow (display);
        key.time = ++timestamp;
        key.x = key.y = 10;
        key.state = state;
        key.keycode = keycode;
        key.same_screen = True;
        XSendEvent (display, key.window, False, NoEventMask, &event);
    }

    /** Waits until the listener has heard both, then gives the framework time to handle what came back. */
    void settle (size_t heard)
    {
        veltrane::test::dispatchUntil ([&] { return recorder.seen.size() >= heard; }, 5000);
        veltrane::test::dispatchUntil ([] { return false; }, 300);
    }

    veltrane::test::ScopedStandaloneProcess standalone;
    KeyWindow window;
    std::unique_ptr<veltrane::LinuxEventQueueWatch> watch;
    std::unique_ptr<veltrane::LinuxAtkKeys> keys;
    Recorder recorder;
    guint listenerId = 0;
    unsigned int keycode = 0;
    guint32 timestamp = 1000;
};
} // namespace

TEST_F (AtkKeysTest, ListenersHearPressAndReleaseFirstWithWhatAToolkitTellsThem)
{
    listen();

    struct Case
    {
        KeySym keysym;
        unsigned int state;
        const char* text;
    };

    for (const auto& c : {Case{XK_a, 0, "a"}, Case{XK_Tab, 0, "Tab"}, Case{XK_KP_Enter, Mod2Mask, "KP_Enter"},
                          Case{XK_a, ShiftMask, "A"}})
    {
        SCOPED_TRACE (c.text);
        recorder.seen.clear();
        type (c.keysym, c.state);
        settle (2);

        ASSERT_EQ (recorder.seen.size(), 2u);
        EXPECT_EQ (recorder.seen[0].type, ATK_KEY_EVENT_PRESS);
        EXPECT_EQ (recorder.seen[1].type, ATK_KEY_EVENT_RELEASE);

        for (const auto& seen : recorder.seen)
        {
            EXPECT_EQ (seen.text, c.text);
            EXPECT_EQ (seen.state, c.state);
            EXPECT_EQ (seen.keycode, keycode);
            EXPECT_EQ (seen.keyval, c.state == ShiftMask ? (guint) XK_A : (guint) c.keysym);
        }

        EXPECT_EQ (recorder.seen[0].timestamp + 1, recorder.seen[1].timestamp);
        EXPECT_EQ (recorder.seen[1].timestamp, timestamp);
    }
}

TEST_F (AtkKeysTest, AConsumedKeyNeverReachesTheWindowAndAnUnconsumedOneDoes)
{
    listen();

    for (const bool consume : {true, false, true})
    {
        SCOPED_TRACE (consume ? "consumed" : "passed on");
        recorder.consume = consume;
        recorder.seen.clear();
        window.pressed.clear();

        type (XK_b, 0);
        settle (2);

        ASSERT_EQ (recorder.seen.size(), 2u);

        EXPECT_EQ (window.pressed.size(), consume ? 0u : 1u) << "an unconsumed key comes back once";

        if (!window.pressed.empty())
        {
            EXPECT_EQ (window.pressed[0].getTextCharacter(), 'b');
        }
    }
}

TEST_F (AtkKeysTest, WithoutListenersKeysGoStraightToTheWindow)
{
    type (XK_c, 0);
    veltrane::test::dispatchUntil ([&] { return !window.pressed.empty(); }, 5000);

    ASSERT_EQ (window.pressed.size(), 1u);
    EXPECT_EQ (window.pressed[0].getTextCharacter(), 'c');

    // Once removed, a listener hears nothing.
    listen();
    atk_remove_key_event_listener (std::exchange (listenerId, 0u));
    type (XK_d, 0);
    veltrane::test::dispatchUntil ([&] { return window.pressed.size() >= 2; }, 5000);
    EXPECT_TRUE (recorder.seen.empty());
    EXPECT_EQ (window.pressed.size(), 2u);
}

TEST_F (AtkKeysTest, KeysReachTheWindowInTheOrderTheServerSentThem)
{
    // While a listener decides on Shift, the Tab typed after it arrives, and the framework's
    // next round trip (it makes one at every frame) reads it in. The Tab must still come after
    // the Shift: the framework reads a Shift+Tab's modifier from the Shift it has seen, and
    // without it drops the key (ISO_Left_Tab) altogether, as it did under Orca.
    listen();
    bool tabSent = false;
    recorder.onHeard = [&]
    {
        if (std::exchange (tabSent, true))
            return;

        juce::MessageManager::callAsync (
            [this]
            {
                send (XK_Tab, 2 /* KeyPress */, ShiftMask);
                send (XK_Tab, KeyRelease, ShiftMask);
                send (XK_Shift_L, KeyRelease, ShiftMask);
                juce::XWindowSystemUtilities::ScopedXLock lock;
                XSync (juce::XWindowSystem::getInstance()->getDisplay(), False);
            });
    };

    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE (round);
        recorder.seen.clear();
        window.pressed.clear();
        tabSent = false;

        send (XK_Shift_L, 2 /* KeyPress */, 0);
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XFlush (juce::XWindowSystem::getInstance()->getDisplay());
        }
        settle (4);

        ASSERT_EQ (recorder.seen.size(), 4u);
        ASSERT_EQ (window.pressed.size(), 1u) << "the Tab after the Shift reaches the window";
        EXPECT_EQ (window.pressed[0],
                   juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    }
}
