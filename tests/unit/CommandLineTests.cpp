/*
 * Checks how the program decides whether its arguments ask for a printed reply, how the two
 * replies read, and how a reply is written out. A table of argument lists is turned into argv
 * arrays, and the optional result is compared with the help text, the version text or nothing,
 * which stands for opening the window. Printing is tested on temporary files in place of the
 * standard streams, so that the written text can be read back.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using veltrane::CommandLine;

namespace
{
enum class Reply
{
    window,
    help,
    version
};

struct Case
{
    std::vector<const char*> arguments; // after the program's name
    Reply expected;
};

// Only the exact option, and only as the first argument; anything else opens the window.
const Case cases[] = {
    {{}, Reply::window},
    {{"--help"}, Reply::help},
    {{"--version"}, Reply::version},
    {{"--version", "--help"}, Reply::version},
    {{"--help", "extra"}, Reply::help},
    {{"extra", "--help"}, Reply::window},
    {{"-h"}, Reply::window},
    {{"-v"}, Reply::window},
    {{"--HELP"}, Reply::window},
    {{"--help=all"}, Reply::window},
    {{"--versions"}, Reply::window},
    {{"help"}, Reply::window},
    {{""}, Reply::window},
    {{"-psn_0_12345"}, Reply::window},
};

// Puts a program name in front, because the first option sits at argv[1]; an empty row thus gives
// a count of 1. The array ends without a null entry, so only the count marks its end.
std::optional<juce::String> replyFor (const std::vector<const char*>& arguments)
{
    std::vector<const char*> argv{"veltrane"};
    argv.insert (argv.end(), arguments.begin(), arguments.end());
    return CommandLine::replyFor ((int) argv.size(), argv.data());
}

juce::String readAll (std::FILE* file)
{
    std::rewind (file);
    juce::MemoryOutputStream text;
    char buffer[256];
    // Reading on until fread returns 0 meets the end of the file, after which C allows writing to
    // the same stream again without repositioning; the print test does so with err.
    while (const auto n = std::fread (buffer, 1, sizeof (buffer), file))
        text.write (buffer, n);
    return text.toUTF8();
}
} // namespace

TEST (CommandLine, AnswersOnlyTheExactOptionAsFirstArgument)
{
    for (const auto& c : cases)
    {
        const auto shown =
            juce::StringArray (c.arguments.data(), (int) c.arguments.size()).joinIntoString (" ");
        SCOPED_TRACE (("arguments: [" + shown + "]").toStdString());
        const auto reply = replyFor (c.arguments);

        switch (c.expected)
        {
        case Reply::window:
            EXPECT_FALSE (reply.has_value());
            break;
        case Reply::help:
            ASSERT_TRUE (reply.has_value());
            EXPECT_EQ (*reply, CommandLine::helpText());
            break;
        case Reply::version:
            ASSERT_TRUE (reply.has_value());
            EXPECT_EQ (*reply, CommandLine::versionText());
            break;
        }
    }

    // What a launcher may pass: no arguments at all, or a missing argv[1].
    EXPECT_FALSE (CommandLine::replyFor (0, nullptr).has_value());
    // The count promises an argument but the entry is null, so a count above 1 is not enough to
    // read argv[1] as text.
    const char* truncated[] = {"veltrane", nullptr};
    EXPECT_FALSE (CommandLine::replyFor (2, truncated).has_value());
}

TEST (CommandLine, TextsFitATerminalAndNameTheProjectVersion)
{
    const auto version = CommandLine::versionText();
    EXPECT_TRUE (version.startsWith ("veltrane " VELTRANE_TEST_PROJECT_VERSION "\n")) << version;

    const auto help = CommandLine::helpText();
    EXPECT_TRUE (help.startsWith ("Usage: veltrane [--help | --version]\n")) << help;
    EXPECT_TRUE (help.contains ("\n  --help ") && help.contains ("\n  --version ")) << help;

    for (const auto& text : {help, version})
    {
        EXPECT_TRUE (text.endsWith ("\n"));
        for (const auto& line : juce::StringArray::fromLines (text))
            EXPECT_LE (line.length(), 80) << line;
    }
}

TEST (CommandLine, PrintReportsWhetherTheTextWasWritten)
{
    std::FILE* err = std::tmpfile();
    ASSERT_NE (err, nullptr);

    std::FILE* out = std::tmpfile();
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (CommandLine::print (CommandLine::versionText(), out, err), 0);
    EXPECT_EQ (readAll (out), CommandLine::versionText());
    EXPECT_EQ (readAll (err), "");
    std::fclose (out);

    // A full device only fails once the buffer is flushed.
    std::FILE* full = std::fopen ("/dev/full", "w");
    ASSERT_NE (full, nullptr);
    EXPECT_EQ (CommandLine::print (CommandLine::helpText(), full, err), 1);
    std::fclose (full);
    // Nothing reached err in the first print, so this one message must be the whole file.
    EXPECT_EQ (readAll (err), "veltrane: cannot write to standard output: No space left on device\n");

    std::fclose (err);
}
