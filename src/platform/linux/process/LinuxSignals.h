#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace veltrane
{

/** Routes process signals to the message thread through one pipe that the event
    loop watches: SIGCHLD reaps finished children (the framework never waits for
    the browsers it launches), SIGTERM, SIGHUP and SIGINT become a quit request.

    The handlers only write the signal number to the pipe, so a signal may land on
    any thread. No signal is blocked or ignored, so launched programs start with an
    empty mask and default dispositions. */
class LinuxSignals final
{
public:
    explicit LinuxSignals (std::function<void()> onQuitRequest);
    ~LinuxSignals();

    /** Children reaped so far. */
    int getNumReaped() const noexcept { return numReaped; }

private:
    void drainPipe();
    void reapChildren();

    std::function<void()> onQuitRequest;
    int readFd = -1;
    int numReaped = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxSignals)
};

} // namespace veltrane
