#include "ApplicationFixture.h"
#include "platform/linux/process/LinuxLaunchWatch.h"
#include "platform/linux/process/LinuxSignals.h"

#include <chrono>

using veltrane::LinuxLaunchWatch;
using veltrane::LinuxSignals;

namespace
{
/** The framework's own launch path, with a command of the test's choosing: an
    executable path and parameters go to `/bin/sh -c` as a link's address does. */
void launch (const char* shellCommand)
{
    ASSERT_TRUE (
        juce::Process::openDocument ("/bin/sh", juce::String ("-c ") + juce::String (shellCommand).quoted()));
}

class LaunchWatchTest : public ::testing::Test
{
protected:
    /** Runs the event loop until the reaper has collected `count` more children. */
    void waitForReaped (int count)
    {
        const auto target = reapedBefore + count;
        EXPECT_TRUE (veltrane::test::dispatchUntil ([&] { return signals.getNumReaped() >= target; }, 10000));
        veltrane::test::runPendingMessages();
        reapedBefore = signals.getNumReaped();
    }

    LinuxSignals signals{nullptr};
    int reapedBefore = signals.getNumReaped();
};
} // namespace

TEST_F (LaunchWatchTest, OnlyAShellThatFailsWhileStartingIsAFailure)
{
    LinuxLaunchWatch watch (signals, std::chrono::milliseconds (1500));

    struct Case
    {
        const char* command;
        bool failed;
    };
    const Case cases[] = {
        {"exit 0", false},
        {"exit 3", true},
        {"exit 127", true},
        {"kill -KILL $$", true},
        {"sleep 0.2; exit 0", false},
        {"sleep 0.2; exit 1", true},
        // Running past the start-up period: a browser got going, however it ends.
        {"sleep 2; exit 1", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.command);
        int failures = 0;
        launch (c.command);
        watch.watchNewestLaunch ([&failures] { ++failures; });
        EXPECT_EQ (watch.getNumWatched(), 1);
        waitForReaped (1);
        EXPECT_EQ (failures, c.failed ? 1 : 0);
        EXPECT_EQ (watch.getNumWatched(), 0);
    }
}

TEST_F (LaunchWatchTest, EachLaunchAnswersForItself)
{
    LinuxLaunchWatch watch (signals);

    // Which of the two fails, and which ends first: each outcome goes to its own launch.
    struct Case
    {
        const char* first;
        const char* second;
        const char* failed;
    };
    const Case cases[] = {
        {"sleep 0.3; exit 4", "exit 0", "first"},
        {"exit 4", "sleep 0.3; exit 0", "first"},
        {"sleep 0.3; exit 0", "exit 4", "second"},
        {"exit 0", "sleep 0.3; exit 4", "second"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.first) + " / " + c.second);
        juce::StringArray failed;
        launch (c.first);
        watch.watchNewestLaunch ([&failed] { failed.add ("first"); });
        launch (c.second);
        watch.watchNewestLaunch ([&failed] { failed.add ("second"); });
        waitForReaped (2);
        EXPECT_EQ (failed, juce::StringArray (c.failed));
    }
}

TEST_F (LaunchWatchTest, NoNewChildMeansTheLaunchFailed)
{
    // Started before the watch: not a launch of its own, not mistaken for the next one.
    launch ("sleep 0.3; exit 2");
    LinuxLaunchWatch watch (signals);
    int failures = 0;
    watch.watchNewestLaunch ([&failures] { ++failures; });
    EXPECT_EQ (failures, 0) << "reported from inside the click";
    veltrane::test::runPendingMessages();
    EXPECT_EQ (failures, 1);

    waitForReaped (1);
    EXPECT_EQ (failures, 1);
}

TEST_F (LaunchWatchTest, AWatchGoneBeforeItsChildEndsHearsNothing)
{
    int failures = 0;
    {
        LinuxLaunchWatch watch (signals);
        launch ("sleep 0.2; exit 5");
        watch.watchNewestLaunch ([&failures] { ++failures; });
    }
    waitForReaped (1);
    EXPECT_EQ (failures, 0);
}
