#include "LinuxSignals.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace veltrane
{

namespace
{
constexpr std::array<int, 4> handledSignals{SIGCHLD, SIGTERM, SIGHUP, SIGINT};
constexpr std::array<int, 3> quitSignals{SIGTERM, SIGHUP, SIGINT};

std::atomic<int> signalWriteFd{-1};
std::array<struct sigaction, handledSignals.size()> previousActions{};

// The read end of the pipe that catchFromStart made, until an object takes it.
int waitingReadFd = -1;

extern "C" void forwardSignal (int signalNumber)
{
    const auto savedErrno = errno;
    const auto byte = (unsigned char) signalNumber;
    const auto fd = signalWriteFd.load();

    // A full pipe already holds a wake-up, so a failed write loses nothing;
    // fortified builds insist that the result be taken.
    if (fd >= 0)
    {
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }

    errno = savedErrno;
}

void route (int signalNumber, struct sigaction* previous)
{
    struct sigaction action
    {
    };
    action.sa_handler = forwardSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART | (signalNumber == SIGCHLD ? SA_NOCLDSTOP : 0);
    ::sigaction (signalNumber, &action, previous);
}
} // namespace

void LinuxSignals::catchFromStart()
{
    if (signalWriteFd >= 0)
        return;

    int fds[2];

    if (::pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    waitingReadFd = fds[0];
    signalWriteFd = fds[1];

    for (auto s : quitSignals)
        route (s, nullptr);
}

LinuxSignals::LinuxSignals (std::function<void()> onQuit)
    : onQuitRequest (std::move (onQuit))
{
    if (waitingReadFd >= 0)
    {
        // What came since the start waits in it and is read once the loop runs.
        readFd = std::exchange (waitingReadFd, -1);
    }
    else
    {
        int fds[2];

        if (::pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;

        readFd = fds[0];
        signalWriteFd = fds[1];
    }

    juce::LinuxEventLoop::registerFdCallback (readFd, [this] (int) { drainPipe(); });

    // Again for SIGINT: the framework's message manager puts its own in place
    // while the application starts.
    for (size_t i = 0; i < handledSignals.size(); ++i)
        route (handledSignals[i], &previousActions[i]);

    // A child may have ended before the handler was in place.
    reapChildren();
}

LinuxSignals::~LinuxSignals()
{
    if (readFd < 0)
        return;

    for (size_t i = 0; i < handledSignals.size(); ++i)
        ::sigaction (handledSignals[i], &previousActions[i], nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (readFd);

    ::close (signalWriteFd.exchange (-1));
    ::close (readFd);
}

void LinuxSignals::drainPipe()
{
    bool quitRequested = false;
    unsigned char buffer[64];

    for (;;)
    {
        const auto bytesRead = ::read (readFd, buffer, sizeof (buffer));

        if (bytesRead <= 0)
            break;

        for (ssize_t i = 0; i < bytesRead; ++i)
            if (buffer[i] != SIGCHLD)
                quitRequested = true;
    }

    // A full pipe drops the notes of later signals, a SIGCHLD's among them, so
    // every wake-up reaps.
    reapChildren();

    if (quitRequested && onQuitRequest != nullptr)
        onQuitRequest();
}

void LinuxSignals::reapChildren()
{
    // The program starts no child of its own that anything else waits for; the
    // child listeners (the launch watches) learn how each one ended.
    int status = 0;

    for (pid_t pid; (pid = ::waitpid (-1, &status, WNOHANG)) > 0;)
    {
        ++numReaped;
        childListeners.call ([pid, status] (ChildListener& l) { l.childEnded ((int) pid, status); });
    }
}

} // namespace veltrane
