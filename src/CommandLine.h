#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <optional>

namespace veltrane
{

/** The two options a user asks for from a terminal, answered before the program
    needs a display: --help and --version, as the first argument. Every other
    argument is ignored and the window opens as usual. */
class CommandLine final
{
public:
    /** The text to print for these arguments (argv[0] is the program), or nothing
        when the program should go on to open its window. */
    static std::optional<juce::String> replyFor (int argc, const char* const* argv);

    static juce::String helpText();
    static juce::String versionText();

    /** Writes the reply to `out` and returns the exit status: 0, or 1 with a
        one-line message on `err` when the text could not be written. */
    static int print (const juce::String& reply, std::FILE* out, std::FILE* err);

    CommandLine() = delete;
};

} // namespace veltrane
