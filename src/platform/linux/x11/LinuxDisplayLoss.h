#pragma once

#include <juce_core/juce_core.h>

namespace veltrane
{

/** Says so on standard error when the X connection breaks while the program
    runs (the server ends, a forwarded link drops, a client kill), then ends the
    process with status 1.

    The framework's own handler for a broken connection only stops the event
    loop and returns, after which the client library ends the process with
    status 1 and nothing said, and a connection the server cuts ends it on
    SIGPIPE before that. Xlib holds one such handler per process, so this
    covers every connection the program has open. Made before the first window,
    it opens the framework's connection and replaces the framework's handler;
    the destructor puts that one back. */
class LinuxDisplayLoss final
{
public:
    LinuxDisplayLoss();
    ~LinuxDisplayLoss();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxDisplayLoss)
};

} // namespace veltrane
