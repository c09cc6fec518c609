// GoogleTest goes first: Xlib's macros (Bool, None ...) would break its headers.
#include <gtest/gtest.h>

// The framework declares its X connection only behind this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ApplicationFixture.h"

#include <initializer_list>

namespace
{
/** The running application, with events that have already reached the
    framework's connection but sit in the client library's queue, where reading
    the connection cannot see them. A real click ends up there whenever the
    framework waits for a reply from the server while the click arrives. */
class EventQueueTest : public veltrane::test::ApplicationTest
{
protected:
    void SetUp() override
    {
        display = juce::XWindowSystem::getInstance()->getDisplay();
        ASSERT_NE (display, nullptr);

        ASSERT_NO_FATAL_FAILURE (ApplicationTest::SetUp());
        windowHandle = (::Window) (juce::pointer_sized_uint) window->getWindowHandle();

        dispatchFor (300);
    }

    static void dispatchFor (int milliseconds)
    {
        veltrane::test::dispatchUntil ([] { return false; }, milliseconds);
    }

    /** Has the server deliver the events to the framework's connection, then
        waits for a reply there, which moves them into the client library's queue. */
    void strand (std::initializer_list<XEvent> events)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;

        for (auto event : events)
            XSendEvent (display, windowHandle, False, NoEventMask, &event);

        XSync (display, False);
        stranded = XEventsQueued (display, QueuedAlready);
    }

    XEvent buttonEvent (int type, juce::Point<int> inWindow) const
    {
        XEvent event{};
        auto& button = event.xbutton;
        button.type = type;
        button.display = display;
        button.window = windowHandle;
        button.root = DefaultRootWindow (display);
        button.time = CurrentTime;
        button.x = inWindow.x;
        button.y = inWindow.y;
        button.x_root = window->getScreenX() + inWindow.x;
        button.y_root = window->getScreenY() + inWindow.y;
        button.button = Button1;
        button.state = type == ButtonRelease ? Button1Mask : 0;
        button.same_screen = True;
        return event;
    }

    /** Puts the real pointer where the window's point is; the framework asks the
        server where the pointer is before it lets a click press a button. */
    void movePointerTo (juce::Point<int> inWindow)
    {
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XWarpPointer (display, None, windowHandle, 0, 0, 0, 0, inWindow.x, inWindow.y);
            XSync (display, False);
        }

        dispatchFor (200);
    }

    ::Display* display = nullptr;
    ::Window windowHandle = 0;
    int stranded = 0;
};
} // namespace

TEST_F (EventQueueTest, AClickAlreadyReadFromTheServerIsHandledWithoutFurtherInput)
{
    auto* generate = panel->getChildComponent (veltrane::test::generateButtonIndex (1));
    auto* link = dynamic_cast<juce::HyperlinkButton*> (
        panel->getChildComponent (veltrane::test::releaseLinkIndex (1)));
    ASSERT_NE (generate, nullptr);
    ASSERT_NE (link, nullptr);
    ASSERT_EQ (link->getButtonText(), "2021.2");

    const auto centre = window->getLocalArea (generate, generate->getLocalBounds()).getCentre();
    movePointerTo (centre);

    strand ({buttonEvent (ButtonPress, centre), buttonEvent (ButtonRelease, centre)});
    ASSERT_GE (stranded, 2) << "the click did not end up in the client library's queue";

    EXPECT_TRUE (veltrane::test::dispatchUntil ([link] { return link->getButtonText() == "DOWNLOAD"; }, 5000))
        << "the click was not handled";
}
