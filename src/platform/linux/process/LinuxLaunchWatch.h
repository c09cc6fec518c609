#pragma once

#include "platform/PlatformHooks.h"
#include "platform/linux/process/LinuxSignals.h"

#include <chrono>
#include <functional>
#include <map>

namespace veltrane
{

/** Tells a link launch that started no browser from one that did.

    The framework opens an address by forking `/bin/sh -c "xdg-open ADDRESS ||
    /etc/alternatives/x-www-browser ADDRESS || firefox ADDRESS || ..."` and reports
    only whether the fork worked, which the hyperlink widget ignores anyway. Right
    after a link's click that shell is the newest child of the process, so the
    watch notes its pid then; the reaper it listens to (LinuxSignals) hands it the
    shell's exit status, which is that of the last browser the chain tried.

    A launch failed when there was no new child (the fork failed) or when the shell
    ended with anything but status 0 within the start-up period. A shell still
    running at the end of that period has a browser running, which may take as
    long as it likes and end however it ends: that is never reported. */
class LinuxLaunchWatch final : public LaunchWatch, private LinuxSignals::ChildListener
{
public:
    using Clock = std::chrono::steady_clock;

    /** The reaper must outlive the watch. */
    explicit LinuxLaunchWatch (LinuxSignals& reaper,
                               Clock::duration startupPeriod = std::chrono::seconds (10));
    ~LinuxLaunchWatch() override;

    void watchNewestLaunch (std::function<void()> onFailure) override;

    /** Launches whose outcome is still open. */
    int getNumWatched() const noexcept;

private:
    struct Launch
    {
        Clock::time_point started;
        std::function<void()> onFailure; // empty once the launch has nothing more to report
    };

    void childEnded (int pid, int waitStatus) override;

    LinuxSignals& reaper;
    const Clock::duration startupPeriod;
    // Every child seen and not yet reaped, so that the next launch can tell its own.
    std::map<int, Launch> children;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxLaunchWatch)
};

} // namespace veltrane
