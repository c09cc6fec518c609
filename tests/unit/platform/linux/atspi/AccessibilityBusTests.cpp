// When the program asks whether to join the accessibility bus, and how long
// the asking may take.

#include "platform/linux/atspi/LinuxAccessibilityBus.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

TEST (AccessibilityBusTest, TheBridgeStartsOnlyWhereTheDesktopAsksForIt)
{
    using Answer = veltrane::LinuxAccessibilityBus::Answer;

    struct Case
    {
        const char *noBridge, *explicitBus, *sessionBus;
        Answer expected;
    };

    const Case cases[] = {
        {nullptr, nullptr, nullptr, Answer::absent},
        {nullptr, "", "", Answer::absent},
        {"1", "unix:path=/nowhere", "unix:path=/nowhere", Answer::disabled},
        {"0", "unix:path=/nowhere", nullptr, Answer::enabled},
        {nullptr, "unix:path=/nowhere", nullptr, Answer::enabled},
        // A session bus that is not there: asked, and found absent, without waiting.
        {nullptr, nullptr, "unix:path=/nonexistent/veltrane-test-bus", Answer::absent},
        {nullptr, nullptr, "not an address", Answer::absent},
    };

    for (const auto& c : cases)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (veltrane::LinuxAccessibilityBus::fromEnvironment (c.noBridge, c.explicitBus, c.sessionBus),
                   c.expected)
            << (c.noBridge ? c.noBridge : "-") << " " << (c.explicitBus ? c.explicitBus : "-") << " "
            << (c.sessionBus ? c.sessionBus : "-");
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 100.0);
    }
}
