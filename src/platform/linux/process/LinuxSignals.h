#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace veltrane
{

/** Routes process signals to the message thread through one pipe that the event
    loop watches: SIGCHLD reaps finished children (the framework never waits for
    the browsers it launches) and tells its child listeners how each ended,
    SIGTERM, SIGHUP and SIGINT become a quit request.

    The handlers only write the signal number to the pipe, so a signal may land on
    any thread. No signal is blocked or ignored, so launched programs start with an
    empty mask and default dispositions. */
class LinuxSignals final
{
public:
    /** Catches the quit signals from the program's first instruction on. Until an
        object takes the pipe over, each one is only noted there, and the object acts
        on it once the event loop runs; without this a request made while the
        program starts ends it by the signal. These handlers stay after the last
        object has gone, so a request made while the program ends changes nothing. */
    static void catchFromStart();

    explicit LinuxSignals (std::function<void()> onQuitRequest);
    ~LinuxSignals();

    /** Told, on the message thread, of each child reaped, with its wait status. */
    class ChildListener
    {
    public:
        virtual ~ChildListener() = default;
        virtual void childEnded (int pid, int waitStatus) = 0;
    };

    void addChildListener (ChildListener* listener) { childListeners.add (listener); }
    void removeChildListener (ChildListener* listener) { childListeners.remove (listener); }

    /** Children reaped so far. */
    int getNumReaped() const noexcept { return numReaped; }

private:
    void drainPipe();
    void reapChildren();

    std::function<void()> onQuitRequest;
    // A failure report may add or remove listeners while they are told.
    juce::ListenerList<ChildListener> childListeners;
    int readFd = -1;
    int numReaped = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxSignals)
};

} // namespace veltrane
