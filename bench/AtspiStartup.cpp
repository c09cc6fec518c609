// What joining (or not joining) the accessibility bus adds to a start: one
// call of the bridge's start, timed in a fresh process, so that opening the
// libraries is counted as a real start pays it. With accessibility off that
// start also begins watching for the switch, as the program does. Prints
// microseconds.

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

    std::printf ("%s\t%.1f\n",
                 bridge != nullptr ? "joined"
                                   : (watch != nullptr && watch->isWatching() ? "watching" : "not-joined"),
                 std::chrono::duration<double, std::micro> (took).count());
    return 0;
}
