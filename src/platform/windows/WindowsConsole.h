#pragma once

#include <juce_core/juce_core.h>

namespace veltrane
{

/** Where a Windows program built for the GUI subsystem can answer --help and
    --version.

    Such a program gets no console of its own: Windows starts it without one,
    and the shell that started it does not wait for it. Its standard output is
    only what the starter handed it, a pipe or a file when redirected. */
class WindowsConsole final
{
public:
    /** Writes the reply to the standard output the program was given; else to
        the console of the program that started it; else shows it in a message
        box. Returns the exit status: 0, or 1 when a given output took no text. */
    static int show (const juce::String& reply);

    WindowsConsole() = delete;
};

} // namespace veltrane
