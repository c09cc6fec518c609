/*
 * Matches the first argument against two exact strings and writes out the text chosen, keeping no
 * state between calls. The entry point asks replyFor first; with a reply it exits with the status
 * that print returns, or on Windows shows the text through WindowsConsole, and without one it goes
 * on towards the window.
 */
#include "CommandLine.h"

#include <cerrno>
#include <cstring>

#ifndef VELTRANE_VERSION
#error "VELTRANE_VERSION must be the project's version"
#endif

namespace veltrane
{

std::optional<juce::String> CommandLine::replyFor (int argc, const char* const* argv)
{
    // The count is tested first, so argv[1] is not read when argc is 0.
    if (argc < 2 || argv[1] == nullptr)
        return std::nullopt;

    const auto first = juce::String::fromUTF8 (argv[1]);

    // Whole-string, case-sensitive match: "--Help" or "--help=x" falls through to nullopt.
    if (first == "--help")
        return helpText();

    if (first == "--version")
        return versionText();

    return std::nullopt;
}

juce::String CommandLine::helpText()
{
    // Adjacent literals join into one string, so each platform branch must end the statement
    // itself.
    return "Usage: veltrane [--help | --version]\n"
           "\n"
           "Opens a window of download links to the offline installers of the Doved IPP\n"
           "library, for Windows, Macintosh and Linux. Press Generate in a release's row,\n"
           "then click its DOWNLOAD link: the desktop's default web browser downloads it.\n"
           "\n"
           "Options:\n"
           "  --help     print this help and exit\n"
           "  --version  print the version and exit\n"
           "\n"
#if JUCE_WINDOWS
           "Any other argument is ignored. Links are handed to the default web browser.\n";
#else
           "Any other argument is ignored. The window needs an X display (DISPLAY);\n"
           "links are handed to the browser through xdg-open.\n";
#endif
}

juce::String CommandLine::versionText()
{
    // VELTRANE_VERSION has to be a quoted literal to join its neighbours here.
    return "veltrane " VELTRANE_VERSION "\n"
           "Copyright (C) 2026 Brannoch\n"
           "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

int CommandLine::print (const juce::String& reply, std::FILE* out, std::FILE* err)
{
    // A full disk or a closed pipe must not pass for success (`veltrane --help > /dev/full`).
    errno = 0;
    const auto* text = reply.toRawUTF8();
    const auto written = std::fwrite (text, 1, std::strlen (text), out);
    // fwrite may only fill the stream's buffer, so a full disk can first show at this flush.
    const auto flushed = std::fflush (out) == 0;

    if (written == std::strlen (text) && flushed && std::ferror (out) == 0)
        return 0;

    // errno stays 0 if the stream's error flag was set before this call, hence the fallback text.
    const auto problem = errno != 0 ? std::strerror (errno) : "write error";
    std::fprintf (err, "veltrane: cannot write to standard output: %s\n", problem);
    return 1;
}

} // namespace veltrane
