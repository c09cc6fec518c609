#include "LinuxX11.h"

#include "LinuxDisplayLoss.h"

#include "platform/linux/process/LinuxSocketFiles.h"

#include <csignal>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace veltrane
{

namespace
{
XIOErrorHandler previousHandler = nullptr;
struct sigaction previousPipeAction
{
};

// Caught rather than ignored: a program started from here gets the default back.
void ignorePipeSignal (int) {}

// The display the program was started on, for a loss before the framework has a connection.
char startDisplayName[256] = {};

// Set while the framework opens its connection, with its own handler in place.
std::atomic<bool> frameworkConnecting{false};

[[noreturn]] void reportLossOfAndExit (const char* name)
{
    // Only async-signal-safe calls from here on: the connection is gone, the
    // event loop may be inside Xlib, and the program's destructors would talk
    // to the server again.
    const char* parts[] = {"veltrane: lost the connection to display \"", name != nullptr ? name : "",
                           "\"\n"};

    for (const char* part : parts)
    {
        const auto length = std::strlen (part);

        if (length > 0 && ::write (STDERR_FILENO, part, length) < 0)
            break;
    }

    // The window images' segments go by themselves (LinuxSharedImages); the
    // accessibility socket's file would stay.
    LinuxSocketFiles::removeListening();
    ::_exit (1);
}

int reportLossAndExit (Display* display)
{
    const char* name = display != nullptr ? DisplayString (display) : nullptr;
    reportLossOfAndExit (name != nullptr ? name : startDisplayName);
}

// The framework's handler returns, and Xlib then ends the process with exit(1).
void reportLossWhileFrameworkConnects()
{
    if (frameworkConnecting)
        reportLossOfAndExit (startDisplayName);
}

void rememberDisplayName()
{
    if (const auto* name = std::getenv ("DISPLAY"); name != nullptr && startDisplayName[0] == 0)
        std::strncpy (startDisplayName, name, sizeof (startDisplayName) - 1);
}

void catchPipeSignal (struct sigaction* previous)
{
    struct sigaction action
    {
    };
    action.sa_handler = ignorePipeSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);
    sigaction (SIGPIPE, &action, previous);
}
} // namespace

void LinuxDisplayLoss::watchFromStart()
{
    rememberDisplayName();
    XSetIOErrorHandler (reportLossAndExit);

    // A connection cut from the server's side (xkill, a window manager's kill)
    // makes the next write raise SIGPIPE, which would end the process before
    // Xlib sees the error; with it caught, the write fails and Xlib reports.
    catchPipeSignal (nullptr);
}

LinuxDisplayLoss::LinuxDisplayLoss()
{
    static const bool exitWatched = std::atexit (reportLossWhileFrameworkConnects) == 0;
    juce::ignoreUnused (exitWatched);
    rememberDisplayName();

    frameworkConnecting = true;
    auto* windowSystem = juce::XWindowSystem::getInstance();
    frameworkConnecting = false;

    // A framework without a connection would crash on its first question about monitors.
    if (!windowSystem->isX11Available() || windowSystem->getDisplay() == nullptr)
        reportLossOfAndExit (startDisplayName);

    previousHandler = XSetIOErrorHandler (reportLossAndExit);
    catchPipeSignal (&previousPipeAction);
}

LinuxDisplayLoss::~LinuxDisplayLoss()
{
    sigaction (SIGPIPE, &previousPipeAction, nullptr);
    XSetIOErrorHandler (previousHandler);
    previousHandler = nullptr;
}

} // namespace veltrane
