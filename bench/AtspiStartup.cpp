// What joining (or not joining) the accessibility bus adds to a start: one
// call of the bridge's start, timed in a fresh process, so that opening the
// libraries is counted as a real start pays it. With accessibility off the
// program then watches for the switch, from the event loop: that opening is
// timed too. Prints the state, the start's microseconds and the watch's.

#include "platform/linux/atspi/LinuxAccessibilityWatch.h"
#include "platform/linux/atspi/LinuxAtspiBridge.h"

#include <chrono>
#include <cstdio>

int main()
{
    const juce::ScopedJuceInitialiser_GUI framework;

    const auto started = std::chrono::steady_clock::now();
    const auto answer = veltrane::LinuxAccessibilityBus::query();
    auto bridge = veltrane::LinuxAtspiBridge::startFor (answer);
    std::unique_ptr<veltrane::LinuxAccessibilityWatch> watch;

    if (bridge == nullptr && answer == veltrane::LinuxAccessibilityBus::Answer::disabled)
        watch = std::make_unique<veltrane::LinuxAccessibilityWatch> ([] {});

    const auto took = std::chrono::steady_clock::now() - started;

    // What the program then does on the event loop.
    const auto watchStarted = std::chrono::steady_clock::now();

    if (watch != nullptr)
        watch->connect();

    const auto watchTook = std::chrono::steady_clock::now() - watchStarted;
    const auto micros = [] (auto duration)
    { return std::chrono::duration<double, std::micro> (duration).count(); };

    std::printf ("%s\t%.1f\t%.1f\n",
                 bridge != nullptr ? "joined"
                                   : (watch != nullptr && watch->isWatching() ? "watching" : "not-joined"),
                 micros (took), micros (watchTook));
    return 0;
}
