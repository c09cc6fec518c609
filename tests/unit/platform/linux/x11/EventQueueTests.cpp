// GoogleTest goes first: Xlib's macros (Bool, None ...) would break its headers.
#include <gtest/gtest.h>

// The framework's X connection, declared behind the switch this header sets.
#include "platform/linux/x11/LinuxX11.h"

#include "ApplicationFixture.h"
#include "platform/linux/x11/LinuxEventQueueWatch.h"

#include <initializer_list>
#include <poll.h>

using veltrane::VeltraneApplication;

namespace
{
/** Events that have already reached the framework's connection but sit in the
    client library's queue, where reading the connection cannot see them. A real
    click ends up there whenever the framework waits for a reply from the server
    while the click arrives. */
class StrandedClick
{
public:
    explicit StrandedClick (juce::Component& w)
        : window (w)
        , display (veltrane::x11::frameworkDisplay())
        , windowHandle (veltrane::x11::nativeWindowOf (w))
    {
    }

    /** Nothing is on its way to the framework: every event the server has sent
        is handled and every paint the server was asked for is done. Whatever
        is left would otherwise arrive later and deliver a stranded click by itself. */
    bool quiet()
    {
        // A repaint still waiting for its frame would bring its completion event later.
        if (auto* peer = window.getPeer())
            peer->performAnyPendingRepaintsNow();

        juce::XWindowSystemUtilities::ScopedXLock lock;

        if (readable() || wakeIfStranded())
            return false;

        XSync (display, False);
        return !wakeIfStranded() && !readable() &&
               juce::XWindowSystem::getInstance()->getNumPaintsPendingForWindow (windowHandle) == 0;
    }

    /** Puts the real pointer on the widget and waits until the framework has seen
        it there; the framework asks the server where the pointer is before it
        lets a click press a button. */
    bool movePointerOnto (juce::Component& target)
    {
        centre = window.getLocalArea (&target, target.getLocalBounds()).getCentre();

        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XWarpPointer (display, None, windowHandle, 0, 0, 0, 0, centre.x, centre.y);
            XSync (display, False);
        }

        return veltrane::test::dispatchUntil ([&] { return quiet() && target.isMouseOver(); }, 20000);
    }

    /** Has the server deliver a press and release to the framework's connection,
        then waits for a reply there, which moves them into the client library's
        queue; the number of events waiting there. */
    int strand()
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;

        for (auto type : {ButtonPress, ButtonRelease})
        {
            auto event = buttonEvent (type);
            XSendEvent (display, windowHandle, False, NoEventMask, &event);
        }

        XSync (display, False);
        return XEventsQueued (display, QueuedAlready);
    }

private:
    bool readable() const
    {
        pollfd connection{ConnectionNumber (display), POLLIN, 0};
        return ::poll (&connection, 1, 0) > 0;
    }

    /** Events a round trip of ours has moved into the client library's queue: an
        event of no meaning has the framework read them, as the watch would. */
    bool wakeIfStranded() const
    {
        if (XEventsQueued (display, QueuedAlready) == 0)
            return false;

        XEvent wake{};
        wake.xclient.type = ClientMessage;
        wake.xclient.window = windowHandle;
        wake.xclient.format = 32;
        XSendEvent (display, windowHandle, False, NoEventMask, &wake);
        XFlush (display);
        return true;
    }

    XEvent buttonEvent (int type) const
    {
        XEvent event{};
        auto& button = event.xbutton;
        button.type = type;
        button.display = display;
        button.window = windowHandle;
        button.root = DefaultRootWindow (display);
        button.time = CurrentTime;
        button.x = centre.x;
        button.y = centre.y;
        button.x_root = window.getScreenX() + centre.x;
        button.y_root = window.getScreenY() + centre.y;
        button.button = Button1;
        button.state = type == ButtonRelease ? Button1Mask : 0;
        button.same_screen = True;
        return event;
    }

    juce::Component& window;
    ::Display* const display;
    const ::Window windowHandle;
    juce::Point<int> centre;
};

struct FirstRow
{
    juce::Component* generate = nullptr;
    juce::HyperlinkButton* link = nullptr;

    explicit FirstRow (juce::Component& panel)
        : generate (panel.getChildComponent (veltrane::test::generateButtonIndex (1)))
        , link (dynamic_cast<juce::HyperlinkButton*> (
              panel.getChildComponent (veltrane::test::releaseLinkIndex (1))))
    {
    }

    bool armed() const { return link->getButtonText() == "DOWNLOAD"; }
};

// Leaves a press and release on the first row's unarmed Generate button in the
// client library's queue, once the shown window has nothing else pending.
void strandAClickOnGenerate (juce::Component& window, const FirstRow& row, StrandedClick& click)
{
    ASSERT_NE (row.generate, nullptr);
    ASSERT_NE (row.link, nullptr);
    ASSERT_EQ (row.link->getButtonText(), "2021.2");

    ASSERT_TRUE (veltrane::test::dispatchUntil ([&] { return window.isShowing() && click.quiet(); }, 20000));
    ASSERT_TRUE (click.movePointerOnto (*row.generate));
    ASSERT_GE (click.strand(), 2) << "the click did not end up in the client library's queue";
}
} // namespace

TEST (EventQueue, AStrandedClickWaitsForOtherInputWithoutTheWatchAndIsHandledWithIt)
{
    veltrane::test::ScopedStandaloneProcess standalone;

    // The program's window without the rest of the application, so no watch runs.
    auto window = std::make_unique<VeltraneApplication::MainWindow> ("Veltrane");
    window->addToDesktop();
    window->setVisible (true);
    FirstRow row (dynamic_cast<veltrane::CentredPanel&> (*window->getContentComponent()).getPanel());
    StrandedClick click (*window);
    ASSERT_NO_FATAL_FAILURE (strandAClickOnGenerate (*window, row, click));

    // Control: nothing else arrives, so the click stays where it is.
    EXPECT_FALSE (veltrane::test::dispatchUntil ([&] { return row.armed(); }, 1500))
        << "the click was handled without the watch: this test cannot tell whether the watch works";

    veltrane::LinuxEventQueueWatch watch (*window);
    EXPECT_TRUE (veltrane::test::dispatchUntil ([&] { return row.armed(); }, 5000))
        << "the watch did not bring the click to the framework";

    window->removeFromDesktop();
}

namespace
{
class EventQueueTest : public veltrane::test::ApplicationTest
{
};
} // namespace

TEST_F (EventQueueTest, TheApplicationHandlesAStrandedClickWithoutFurtherInput)
{
    FirstRow row (*panel);
    StrandedClick click (*window);
    ASSERT_NO_FATAL_FAILURE (strandAClickOnGenerate (*window, row, click));

    EXPECT_TRUE (veltrane::test::dispatchUntil ([&] { return row.armed(); }, 5000))
        << "the click was not handled";
}
