/*
 * Runs the application from its fixture and checks the main window it opens: title, size, limits,
 * title bar and lifetime. Tests read the fixture's app, window, holder and panel pointers, where
 * the window contains the holder and the holder contains the panel. A test that restarts or
 * initialises the application again must have those pointers looked up anew before using them.
 * Quit requests are checked by running the real event loop under a deadline. Deletions are seen
 * through safe pointers, which turn null, and through a listener that counts them.
 */
#include "ApplicationFixture.h"

#include <gtest/gtest.h>

#include <map>

using veltrane::VeltraneApplication;

namespace
{
/** Stops the event loop and notes it if nothing else has stopped it in time. */
class LoopDeadline final : private juce::Timer
{
public:
    // The timer's callback is delivered by the event loop itself, so the deadline can only fire
    // while that loop is running.
    explicit LoopDeadline (int milliseconds) { startTimer (milliseconds); }
    ~LoopDeadline() override { stopTimer(); }

    bool expired = false;

private:
    void timerCallback() override
    {
        // A juce::Timer repeats until stopped, so it is stopped here to fire once. The flag is
        // what tells this ending apart from a quit the application asked for, since both end the
        // loop the same way.
        expired = true;
        stopTimer();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }
};

/** Runs the event loop; true if it stopped on its own rather than at the deadline. */
bool eventLoopStopsByItself()
{
    // The deadline must exist before the loop starts, because runDispatchLoop blocks until
    // something stops it. An application that never quits then costs ten seconds and a failed
    // check instead of a hung test run.
    LoopDeadline deadline (10000);
    juce::MessageManager::getInstance()->runDispatchLoop();
    return !deadline.expired;
}

struct DeletionCounter final : juce::ComponentListener
{
    // Counts by address. The pointer serves only as a map key, so looking it up is still fine once
    // the component is gone.
    void componentBeingDeleted (juce::Component& c) override { ++counts[&c]; }

    std::map<const juce::Component*, int> counts;
};

// Uses the display's user area, which leaves out desktop panels and docks. On a 1920x1080 area
// starting at 0,0 the centre is 960,540, so an 800x620 window belongs at 560,230.
juce::Rectangle<int> centredOnMainDisplay (int width, int height)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    return {area.getCentreX() - width / 2, area.getCentreY() - height / 2, width, height};
}

class WindowTest : public veltrane::test::ApplicationTest
{
protected:
    // Reads the fixture's current window and panel, so after a restart it checks the new pair. The
    // count of main windows at the end catches an earlier window left on the desktop.
    void expectOpeningState()
    {
        EXPECT_EQ (window->getName(), "Veltrane");
        EXPECT_TRUE (window->isOnDesktop());
        EXPECT_TRUE (window->isVisible());
        EXPECT_EQ (window->getBounds(), centredOnMainDisplay (800, 620));
        EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 800, 620));
        EXPECT_EQ (numMainWindowsOnDesktop(), 1);
    }

    static int numMainWindowsOnDesktop()
    {
        auto& desktop = juce::Desktop::getInstance();
        int count = 0;

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (dynamic_cast<VeltraneApplication::MainWindow*> (desktop.getComponent (i)) != nullptr)
                ++count;

        return count;
    }
};
} // namespace

TEST_F (WindowTest, ApplicationNamesItselfAndAllowsManyInstances)
{
    EXPECT_EQ (juce::JUCEApplication::getInstance(), app.get());
    EXPECT_EQ (app->getApplicationName(), "Veltrane");
    EXPECT_EQ (app->getApplicationVersion(), "1.0.0");
    EXPECT_TRUE (app->moreThanOneInstanceAllowed());
}

TEST_F (WindowTest, OpensCentredAt800By620WithThePanelFillingIt)
{
    expectOpeningState();
    EXPECT_EQ (panel->getParentComponent(), holder);
    EXPECT_EQ (holder->getParentComponent(), window);
}

TEST_F (WindowTest, UsesTheNativeTitleBarWithMinimiseAndCloseButNoMaximise)
{
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_TRUE (window->isResizable());

    const int wanted = juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable |
                       juce::ComponentPeer::windowHasMinimiseButton | juce::ComponentPeer::windowHasCloseButton;
    const int unwanted = juce::ComponentPeer::windowHasMaximiseButton;
    // Masking with both sets ignores unrelated style flags, yet fails if a wanted one is missing
    // or the maximise button is present.
    EXPECT_EQ (window->getDesktopWindowStyleFlags() & (wanted | unwanted), wanted);

    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_EQ (peer->getStyleFlags() & (wanted | unwanted), wanted);

    // The framework's own title-bar buttons and border stay out of the way.
    EXPECT_EQ (window->getCloseButton(), nullptr);
    EXPECT_EQ (window->getMinimiseButton(), nullptr);
    EXPECT_EQ (window->getMaximiseButton(), nullptr);
    EXPECT_EQ (window->getBorderThickness(), juce::BorderSize<int>());

    for (auto* child : window->getChildren())
    {
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr ||
            dynamic_cast<juce::ResizableBorderComponent*> (child) != nullptr)
        {
            EXPECT_FALSE (child->isVisible()) << "a framework resizer is showing";
        }
    }
}

TEST_F (WindowTest, BackgroundIsTheDefaultLookAndFeelColour)
{
    const auto expected = juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (0x1005700);
    EXPECT_EQ (window->getBackgroundColour(), expected);
}

TEST_F (WindowTest, SizeStaysWithinTheLimitsAndThePanelFollows)
{
    auto* constrainer = window->getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    // Without a window manager there is no frame to make up for.
    EXPECT_EQ (constrainer->getMinimumWidth(), 800);
    EXPECT_EQ (constrainer->getMinimumHeight(), 620);
    EXPECT_EQ (constrainer->getMaximumWidth(), 810);
    EXPECT_EQ (constrainer->getMaximumHeight(), 650);

    // The panel grows with the window but its widgets must not move or stretch, so their bounds
    // are noted here and compared after each resize.
    std::vector<juce::Rectangle<int>> widgetBounds;

    for (auto* child : panel->getChildren())
        widgetBounds.push_back (child->getBounds());

    const auto position = window->getPosition();
    // Width and height are limited independently: 790x700 is too narrow and too tall, so it
    // becomes 800x650.
    const struct
    {
        int width, height, expectedWidth, expectedHeight;
    } cases[] = {{100, 100, 800, 620}, {2000, 2000, 810, 650}, {805, 640, 805, 640},
                 {790, 700, 800, 650}, {810, 650, 810, 650},   {800, 620, 800, 620}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + "x" + std::to_string (c.height));
        window->setBoundsConstrained ({position.x, position.y, c.width, c.height});

        EXPECT_EQ (window->getWidth(), c.expectedWidth);
        EXPECT_EQ (window->getHeight(), c.expectedHeight);
        EXPECT_EQ (panel->getBounds(), window->getLocalBounds());

        std::vector<juce::Rectangle<int>> now;

        for (auto* child : panel->getChildren())
            now.push_back (child->getBounds());

        EXPECT_EQ (now, widgetBounds);
    }
}

TEST_F (WindowTest, CommandLineHasNoEffect)
{
    // The old application has to be gone before another starts, as JUCE keeps a single current
    // instance.
    app->shutdown();
    app.reset();
    start ("--geometry 10x10 --help /tmp/some-document.txt veltrane://open");
    expectOpeningState();
}

TEST_F (WindowTest, InitialisingAgainReplacesTheWindow)
{
    // Initialising again deletes these components, leaving the fixture's raw pointers dangling.
    // Safe pointers become null instead and can still be tested.
    juce::Component::SafePointer<juce::Component> oldWindow (window), oldPanel (panel);

    app->initialise ({});

    EXPECT_EQ (oldWindow.getComponent(), nullptr);
    EXPECT_EQ (oldPanel.getComponent(), nullptr);

    // A fatal failure inside a helper only returns from that helper. The wrapper ends this test as
    // well, so the checks below never use stale pointers.
    ASSERT_NO_FATAL_FAILURE (findWindowAndPanel());
    expectOpeningState();
}

TEST_F (WindowTest, AnotherInstanceStartingChangesNothing)
{
    struct Recorder final : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component&, bool, bool) override
        {
            events.add ("moved or resized");
        }
        void componentBroughtToFront (juce::Component&) override { events.add ("brought to front"); }
        void componentVisibilityChanged (juce::Component&) override { events.add ("visibility"); }
        void componentChildrenChanged (juce::Component&) override { events.add ("children"); }
        void componentNameChanged (juce::Component&) override { events.add ("name"); }

        juce::StringArray events;
    };

    const auto bounds = window->getBounds();
    // Delivers what opening the window left queued, so that it isn't recorded as an effect of the
    // calls below.
    veltrane::test::runPendingMessages();

    Recorder recorder;
    window->addComponentListener (&recorder);

    for (const char* commandLine : {"anything", "", "/tmp/a.dmg /tmp/b.exe", "https://example.org/"})
        app->anotherInstanceStarted (commandLine);

    // The recorder covers what happens during the calls themselves. Anything they queued is
    // delivered afterwards and judged by the state checks that follow.
    window->removeComponentListener (&recorder);
    EXPECT_EQ (recorder.events, juce::StringArray());

    veltrane::test::runPendingMessages();

    EXPECT_EQ (app->getMainWindow(), window);
    EXPECT_EQ (window->getContentComponent(), holder);
    EXPECT_EQ (&holder->getPanel(), panel);
    EXPECT_EQ (window->getBounds(), bounds);
    EXPECT_TRUE (window->isVisible());
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
}

namespace
{
/** The two ways a quit request reaches the application from its window. Each
    stops the event loop, so each runs as a test of its own. */
struct QuitRoute
{
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*request) (VeltraneApplication&, VeltraneApplication::MainWindow&);
};

const QuitRoute quitRoutes[] = {
    {"CloseButton",
     [] (VeltraneApplication&, VeltraneApplication::MainWindow& w) { w.closeButtonPressed(); }},
    {"SystemQuitRequest",
     [] (VeltraneApplication& a, VeltraneApplication::MainWindow&) { a.systemRequestedQuit(); }},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// QuitRoute.
void PrintTo (const QuitRoute& route, std::ostream* os)
{
    *os << route.name;
}

// WindowTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class WindowQuitTest : public WindowTest, public ::testing::WithParamInterface<QuitRoute>
{
};
} // namespace

TEST_P (WindowQuitTest, StopsTheEventLoopAndLeavesTheWindowAsItWas)
{
    juce::Component::SafePointer<juce::Component> windowWatch (window), panelWatch (panel);
    const auto bounds = window->getBounds();

    GetParam().request (*app, *window);

    // Fatal on purpose: with no stop message sent, the loop below would run on to its deadline.
    ASSERT_TRUE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
    EXPECT_TRUE (eventLoopStopsByItself());

    // A quit request only ends the loop. The window and panel stay alive until shutdown.
    EXPECT_EQ (windowWatch.getComponent(), window);
    EXPECT_EQ (panelWatch.getComponent(), panel);
    EXPECT_EQ (app->getMainWindow(), window);
    EXPECT_EQ (window->getBounds(), bounds);
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isOnDesktop());
}

INSTANTIATE_TEST_SUITE_P (Routes, WindowQuitTest, ::testing::ValuesIn (quitRoutes),
                          [] (const ::testing::TestParamInfo<QuitRoute>& route)
                          { return std::string (route.param.name); });

TEST_F (WindowTest, ShutdownDeletesWindowAndPanelOnce)
{
    DeletionCounter counter;
    window->addComponentListener (&counter);
    panel->addComponentListener (&counter);

    std::vector<juce::Component::SafePointer<juce::Component>> widgets;

    for (auto* child : panel->getChildren())
        widgets.emplace_back (child);

    // Copies of the addresses, used as map keys after the components are deleted and not
    // dereferenced.
    const juce::Component* const windowAddress = window;
    const juce::Component* const panelAddress = panel;

    app->shutdown();

    EXPECT_EQ (app->getMainWindow(), nullptr);
    // A component that was never reported gets a zero entry from operator[], so the comparison
    // with 1 fails.
    EXPECT_EQ (counter.counts[windowAddress], 1);
    EXPECT_EQ (counter.counts[panelAddress], 1);

    for (const auto& w : widgets)
        EXPECT_EQ (w.getComponent(), nullptr);

    // A second shutdown finds no window and must delete nothing more, which the counts at the end
    // confirm.
    app->shutdown();
    EXPECT_EQ (app->getMainWindow(), nullptr);

    app.reset();
    EXPECT_EQ (juce::JUCEApplicationBase::getInstance(), nullptr);
    EXPECT_EQ (counter.counts.size(), 2u);
    EXPECT_EQ (counter.counts[windowAddress], 1);
    EXPECT_EQ (counter.counts[panelAddress], 1);
}

TEST_F (WindowTest, DestroyingTheApplicationDeletesAWindowLeftOpen)
{
    juce::Component::SafePointer<juce::Component> windowWatch (window), panelWatch (panel);

    // No shutdown comes first, so the application's destruction alone has to delete the window.
    app.reset();

    EXPECT_EQ (windowWatch.getComponent(), nullptr);
    EXPECT_EQ (panelWatch.getComponent(), nullptr);
    EXPECT_EQ (juce::JUCEApplicationBase::getInstance(), nullptr);
}
