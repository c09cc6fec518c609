// The framework declares its X connection only behind this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "LinuxDisplayLoss.h"

#include <csignal>
#include <unistd.h>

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

int reportLossAndExit (Display* display)
{
    // Only async-signal-safe calls from here on: the connection is gone, the
    // event loop may be inside Xlib, and the program's destructors would talk
    // to the server again.
    const char* name = display != nullptr ? DisplayString (display) : nullptr;
    const char* parts[] = {"veltrane: lost the connection to display \"", name != nullptr ? name : "",
                           "\"\n"};

    for (const char* part : parts)
    {
        const auto length = std::strlen (part);

        if (length > 0 && ::write (STDERR_FILENO, part, length) < 0)
            break;
    }

    ::_exit (1);
}
} // namespace

LinuxDisplayLoss::LinuxDisplayLoss()
{
    // The framework installs its own handler when it opens its connection, over
    // whatever was there: have it do so first.
    juce::XWindowSystem::getInstance();
    previousHandler = XSetIOErrorHandler (reportLossAndExit);

    // A connection cut from the server's side (xkill, a window manager's kill)
    // makes the next write raise SIGPIPE, which would end the process before
    // Xlib sees the error; with it caught, the write fails and Xlib reports.
    struct sigaction action
    {
    };
    action.sa_handler = ignorePipeSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);
    sigaction (SIGPIPE, &action, &previousPipeAction);
}

LinuxDisplayLoss::~LinuxDisplayLoss()
{
    sigaction (SIGPIPE, &previousPipeAction, nullptr);
    XSetIOErrorHandler (previousHandler);
    previousHandler = nullptr;
}

} // namespace veltrane
