#pragma once

#include <juce_core/juce_core.h>

namespace veltrane
{

/** Says so on standard error when the X connection breaks, from the program's
    start to its end (the server ends, a forwarded link drops, a client kill),
    then ends the process with status 1.

    The framework's own handler for a broken connection only stops the event
    loop and returns, after which the client library ends the process with
    status 1 and nothing said, and a connection the server cuts ends it on
    SIGPIPE before that. The framework puts its handler in place while it opens
    its connection, over whatever was there, and a framework without a
    connection crashes on the first question about monitors. Xlib holds one such
    handler per process, so this covers every connection the program has open. */
class LinuxDisplayLoss final
{
public:
    /** From the start of main, for the connections made before the framework's. */
    static void watchFromStart();

    /** Has the framework open its connection, and replaces the framework's
        handler; without a connection, says so and ends the process. Made before
        anything asks the framework about monitors. The destructor puts the
        framework's handler back. */
    LinuxDisplayLoss();
    ~LinuxDisplayLoss();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxDisplayLoss)
};

} // namespace veltrane
