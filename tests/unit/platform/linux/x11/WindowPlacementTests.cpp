// Where the window manager is told to put the window, seen from the X server
// with no window manager running: what one would read when it starts managing.
// GoogleTest goes first: Xlib's macros (Bool, None ...) would break its headers.
#include <gtest/gtest.h>

// The framework's X connection, declared behind the switch this header sets.
#include "platform/linux/x11/LinuxX11.h"

#include "ApplicationFixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <set>

namespace
{
/** A connection of our own that sees every window made, shown and destroyed on the screen. */
class RootWatch final
{
public:
    RootWatch()
        : display (XOpenDisplay (nullptr))
    {
        if (display != nullptr)
        {
            XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
            XSync (display, False);
        }
    }

    ~RootWatch()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    void collect()
    {
        XSync (display, False);

        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);

            if (event.type == MapNotify)
                mapped.insert (event.xmap.window);
            else if (event.type == DestroyNotify)
                destroyed.insert (event.xdestroywindow.window);
        }
    }

    Display* display;
    std::set<::Window> mapped, destroyed;

    JUCE_DECLARE_NON_COPYABLE (RootWatch)
};

class WindowPlacementTest : public veltrane::test::ApplicationTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE (rootWatch.display, nullptr);
        ASSERT_NO_FATAL_FAILURE (ApplicationTest::SetUp());
        handle = veltrane::x11::nativeWindowOf (*window);
        ASSERT_TRUE (veltrane::test::dispatchUntil ([this] { return window->isShowing(); }, 10000));
    }

    /** WM_NORMAL_HINTS as the X server holds them. */
    XSizeHints readHints() const
    {
        XSizeHints hints{};
        long supplied = 0;

        if (XGetWMNormalHints (rootWatch.display, handle, &hints, &supplied) == 0)
            hints.flags = 0;

        return hints;
    }

    /** The content's place on the screen, in device pixels. */
    juce::Rectangle<int> serverBounds() const
    {
        ::Window root, child;
        int x = 0, y = 0, rootX = 0, rootY = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry (rootWatch.display, handle, &root, &x, &y, &width, &height, &border, &depth);
        XTranslateCoordinates (rootWatch.display, handle, root, 0, 0, &rootX, &rootY, &child);
        return {rootX, rootY, (int) width, (int) height};
    }

    /** What the framework does to the hints on each ConfigureNotify, then time for the watch. */
    void frameworkRewritesTheLimits()
    {
        auto* windowSystem = juce::XWindowSystem::getInstance();
        windowSystem->updateConstraints (handle);
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XSync (windowSystem->getDisplay(), False);
        }
        veltrane::test::dispatchUntil ([] { return false; }, 500);
    }

    RootWatch rootWatch;
    ::Window handle = 0;
};
} // namespace

// A native window the framework replaces after a window manager saw it mapped
// leaves that window manager's placement behind in the next one.
TEST_F (WindowPlacementTest, TheProgramShowsOneNativeWindowAndKeepsIt)
{
    veltrane::test::dispatchUntil ([] { return false; }, 500);
    rootWatch.collect();

    EXPECT_EQ (rootWatch.mapped, std::set<::Window>{handle}) << "more than one native window was shown";
    EXPECT_EQ (rootWatch.destroyed.count (handle), 0u);
    EXPECT_EQ (window->getWindowHandle(), (void*) (juce::pointer_sized_uint) handle);
}

TEST_F (WindowPlacementTest, TheHintsKeepThePlaceAskedForUntilAWindowManagerTakesTheWindow)
{
    const auto asked = serverBounds();
    ASSERT_EQ (asked.getWidth(), 800);
    ASSERT_EQ (asked.getHeight(), 620);

    constexpr long placement = USPosition | USSize;

    for (const bool managed : {false, true})
    {
        SCOPED_TRACE (managed ? "after a window manager took the window" : "before any window manager");

        if (managed)
        {
            // As a window manager marks each window it has taken.
            const auto wmState = XInternAtom (rootWatch.display, "WM_STATE", False);
            const long state[2] = {NormalState, 0};
            XChangeProperty (rootWatch.display, handle, wmState, wmState, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (state), 2);
            XSync (rootWatch.display, False);
        }

        frameworkRewritesTheLimits();
        const auto hints = readHints();

        EXPECT_EQ (hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
        EXPECT_EQ (hints.min_width, 800);
        EXPECT_EQ (hints.max_height, 650);

        if (managed)
        {
            // From here on the window manager decides; an old place would only mislead it.
            EXPECT_EQ (hints.flags & placement, 0);
        }
        else
        {
            EXPECT_EQ (hints.flags & placement, placement);
            EXPECT_EQ (juce::Rectangle<int> (hints.x, hints.y, hints.width, hints.height), asked);
        }
    }
}

// The framework sends the window's bounds again as it makes the image for its
// first paint; done later, once a window manager has framed the window, that
// can move it by its frame. So the first frame is drawn as the window is shown,
// before the event loop has run at all.
TEST_F (WindowPlacementTest, TheFirstFrameIsOnTheScreenBeforeTheEventLoopRuns)
{
    {
        auto* windowSystem = juce::XWindowSystem::getInstance();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (windowSystem->getDisplay(), False);
    }

    auto* shown = XGetImage (rootWatch.display, handle, 0, 0, 800, 620, AllPlanes, ZPixmap);
    ASSERT_NE (shown, nullptr);
    const auto drawn = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);

    int samples = 0, same = 0;

    for (int y = 5; y < 620; y += 31)
        for (int x = 5; x < 800; x += 37, ++samples)
            if ((XGetPixel (shown, x, y) & 0xffffff) == (drawn.getPixelAt (x, y).getARGB() & 0xffffff))
                ++same;

    XDestroyImage (shown);

    // All but where the focus, taken after the first frame, is drawn.
    EXPECT_GE (same, samples * 95 / 100) << same << " of " << samples << " places show the panel";
}
