#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace veltrane::test
{

/** One run of the artwork generator: its exit code and everything it printed. */
struct GeneratorRun
{
    juce::uint32 exitCode = 0;
    juce::String output;
};

inline GeneratorRun runGenerator (const juce::StringArray& arguments)
{
    juce::StringArray command{juce::File (VELTRANE_ARTWORK_GENERATOR).getFullPathName()};
    command.addArray (arguments);

    juce::ChildProcess process;
    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {255, "cannot start " + command[0]};

    GeneratorRun run;
    run.output = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish (60000))
        return {255, "the generator did not finish"};
    run.exitCode = process.getExitCode();
    return run;
}

/** Why the generator's fonts differ from those the committed pictures were drawn
    from, as found at configure time; empty when they are the same files. */
inline juce::String generatorFontProblem()
{
    return VELTRANE_GENERATOR_FONT_PROBLEM;
}

} // namespace veltrane::test

/** Pixel-exact comparisons with the committed pictures hold only for the font
    files they were drawn from; elsewhere the test says which files differ. */
#define VELTRANE_SKIP_UNLESS_GENERATOR_FONTS_MATCH()                                                         \
    if (veltrane::test::generatorFontProblem().isNotEmpty())                                                 \
    GTEST_SKIP() << veltrane::test::generatorFontProblem()
