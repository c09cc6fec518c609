// What joining (or not joining) the accessibility bus adds to a start: one
// call of the bridge's start, timed in a fresh process, so that opening the
// libraries is counted as a real start pays it. Prints microseconds.

#include "platform/linux/atspi/LinuxAtspiBridge.h"

#include <chrono>
#include <cstdio>

int main()
{
    const juce::ScopedJuceInitialiser_GUI framework;

    const auto started = std::chrono::steady_clock::now();
    auto bridge = veltrane::LinuxAtspiBridge::startIfWanted();
    const auto took = std::chrono::steady_clock::now() - started;

    std::printf ("%s\t%.1f\n", bridge != nullptr ? "joined" : "not-joined",
                 std::chrono::duration<double, std::micro> (took).count());
    return 0;
}
