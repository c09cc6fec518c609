#pragma once

#include "platform/PlatformHooks.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <vector>

namespace veltrane
{

/** Tells a link launch that started no browser from one that did, as the Linux
    build's watch does.

    The framework opens an address with ShellExecute, which answers only
    whether it could start the address's program: no association or a missing
    program is told (BrowserLink keeps that answer), a program that starts and
    fails is not. Where ShellExecute starts the program itself, it is a child
    of this process, new right after the click: the watch notes it then and
    keeps a handle to it. A launch failed when that program ends with anything
    but status 0 within the start-up period. A browser that hands the address
    to one already running and ends with 0 is no failure, nor is one still
    running at the end of the period, however it ends later. A program that
    Windows starts by other means (a packaged browser, a shell extension) is no
    child, and is not judged. */
class WindowsLaunchWatch final : public LaunchWatch, private juce::Timer
{
public:
    using Clock = std::chrono::steady_clock;

    explicit WindowsLaunchWatch (Clock::duration startupPeriod = std::chrono::seconds (10));
    ~WindowsLaunchWatch() override;

    void watchNewestLaunch (std::function<void()> onFailure) override;

private:
    struct Launch
    {
        void* process = nullptr;
        unsigned long id = 0;
        Clock::time_point started;
        std::function<void()> onFailure;
    };

    void timerCallback() override;

    /** The ids of this process's children now, or nothing when they cannot be listed. */
    static std::vector<unsigned long> currentChildren();

    const Clock::duration startupPeriod;
    // When children were last looked for, in Windows' file time.
    unsigned long long lastLook = 0;
    std::vector<Launch> launches;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowsLaunchWatch)
};

} // namespace veltrane
