#include "Main.h"

#if JUCE_LINUX
#include "CommandLine.h"
#include "platform/PlatformHooks.h"

#include <cstdio>

JUCE_CREATE_APPLICATION_DEFINE (veltrane::VeltraneApplication)

namespace
{
using PreinitFunction = void (*) (int, char**, char**);

void atFirstInstruction (int, char**, char**)
{
    veltrane::PlatformHooks::atFirstInstruction();
}
} // namespace

// The loader runs these before any library's initialisers, the framework's
// static objects and main: a quit request that came while the program starts
// would otherwise end it by the signal.
__attribute__ ((section (".preinit_array"), used)) static const PreinitFunction firstInstruction =
    atFirstInstruction;

int main (int argc, char* argv[])
{
    veltrane::PlatformHooks::beforeAnything();

    // Answered first: asking for help or the version needs no display.
    if (const auto reply = veltrane::CommandLine::replyFor (argc, argv))
        return veltrane::CommandLine::print (*reply, stdout, stderr);

    // A display lost from here on is said, also while it is checked for.
    veltrane::PlatformHooks::atStartOfMain();

    // Without an X server the framework would crash on its first window.
    const auto problem = veltrane::PlatformHooks::describeMissingDisplay();

    if (problem.isNotEmpty())
    {
        std::fprintf (stderr, "veltrane: %s\n", problem.toRawUTF8());
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
#elif JUCE_WINDOWS
#include "CommandLine.h"
#include "platform/windows/WindowsConsole.h"

#include <string>
#include <vector>

JUCE_CREATE_APPLICATION_DEFINE (veltrane::VeltraneApplication)

int __stdcall WinMain (struct HINSTANCE__*, struct HINSTANCE__*, char*, int)
{
    // Windows hands a GUI program one command line; the framework splits it as the C runtime would.
    std::vector<std::string> arguments{"veltrane"};

    for (const auto& argument : juce::JUCEApplicationBase::getCommandLineParameterArray())
        arguments.emplace_back (argument.toStdString());

    std::vector<const char*> argv;

    for (const auto& argument : arguments)
        argv.push_back (argument.c_str());

    if (const auto reply = veltrane::CommandLine::replyFor ((int) argv.size(), argv.data()))
        return veltrane::WindowsConsole::show (*reply);

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main();
}
#else
START_JUCE_APPLICATION (veltrane::VeltraneApplication)
#endif
