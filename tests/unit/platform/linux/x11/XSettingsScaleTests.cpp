// The XSETTINGS factor unit's rules: which settings it takes, and the display
// list it makes of the framework's.
#include <gtest/gtest.h>

#include "platform/linux/x11/LinuxXSettingsScale.h"

#include <climits>

namespace
{
using veltrane::LinuxXSettingsScale;
using Display = juce::Displays::Display;

// Shared by the cases that must turn on the value alone. The Xft/DPI case pairs another name with
// 2, a value accepted under this one, so its refusal can only come from the name.
const juce::String factorName = "Gdk/WindowScalingFactor";

TEST (XSettingsScale, TakesOnlyAWholeFactorWithinReason)
{
    struct Case
    {
        const char* what;
        juce::String name;
        // An empty value stands for a setting that yields no integer; an empty factor means the
        // setting is refused.
        std::optional<int> value, factor;
    };

    // The limit is tested from both sides, maximumFactor itself and one above, so the cases follow
    // if the constant changes. The case of 1000 holds only while the limit stays below that.
    const Case cases[] = {
        {"1", factorName, 1, 1},
        {"2", factorName, 2, 2},
        {"3", factorName, 3, 3},
        {"the largest taken", factorName, LinuxXSettingsScale::maximumFactor,
         LinuxXSettingsScale::maximumFactor},
        {"one more", factorName, LinuxXSettingsScale::maximumFactor + 1, std::nullopt},
        {"huge", factorName, 1000, std::nullopt},
        {"the largest 32-bit value", factorName, INT_MAX, std::nullopt},
        {"0", factorName, 0, std::nullopt},
        {"negative", factorName, -2, std::nullopt},
        {"an unsigned value read as negative", factorName, INT_MIN, std::nullopt},
        {"not an integer (a string, a colour, no setting)", factorName, std::nullopt, std::nullopt},
        {"another setting", "Xft/DPI", 2, std::nullopt},
    };

    for (const auto& c : cases)
        EXPECT_EQ (LinuxXSettingsScale::factorOf (c.name, c.value), c.factor) << c.what;
}

// The user area starts equal to the total area, and dpi is 96 in found and expected displays
// alike, so the comparisons also require the dpi to come through unchanged.
Display display (bool isMain, juce::Rectangle<int> total, juce::Point<int> topLeftPhysical, double scale)
{
    Display d{};
    d.isMain = isMain;
    d.totalArea = d.userArea = total;
    d.topLeftPhysical = topLeftPhysical;
    d.scale = scale;
    d.dpi = 96.0;
    return d;
}

void expectDisplays (const juce::Array<Display>& actual, const std::vector<Display>& expected,
                     const char* what)
{
    // A wrong count returns from this helper before the loop can index past the end of the actual
    // list; the caller's remaining cases still run.
    ASSERT_EQ (actual.size(), (int) expected.size()) << what;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& a = actual.getReference ((int) i);
        const auto& e = expected[i];
        EXPECT_EQ (a.isMain, e.isMain) << what << ", display " << i;
        EXPECT_EQ (a.totalArea, e.totalArea) << what << ", display " << i;
        EXPECT_EQ (a.userArea, e.userArea) << what << ", display " << i;
        EXPECT_EQ (a.topLeftPhysical, e.topLeftPhysical) << what << ", display " << i;
        EXPECT_DOUBLE_EQ (a.scale, e.scale) << what << ", display " << i;
        EXPECT_DOUBLE_EQ (a.dpi, e.dpi) << what << ", display " << i;
    }
}

TEST (XSettingsScale, GivesTheFrameworksDisplaysTheFactorAsItWouldHave)
{
    struct Case
    {
        const char* what;
        std::vector<Display> found;
        // The factor is applied only where every found scale equals this one. With master 2 and
        // scale 2, factor 2 gives scale 4 and width 1920 becomes 960; with master 1 and scale 2
        // nothing changes. One differing display leaves the whole list as it was.
        double masterScale;
        int factor;
        // Logical areas shrink but topLeftPhysical stays in device pixels: the second screen's x
        // goes from 1920 to 960 while its physical x remains 1920. Sizes round to nearest, so at
        // 3x 1280 gives 427 and 1024 gives 341.
        std::vector<Display> expected;
    };

    const Case cases[] = {
        {"one screen at 2x",
         {display (true, {0, 0, 3840, 2400}, {}, 1.0)},
         1.0,
         2,
         {display (true, {0, 0, 1920, 1200}, {}, 2.0)}},
        {"one screen at 3x, its size no multiple of the factor",
         {display (true, {0, 0, 1280, 1024}, {}, 1.0)},
         1.0,
         3,
         {display (true, {0, 0, 427, 341}, {}, 3.0)}},
        // A lone display's logical place is its device place over the scale.
        {"one screen away from the origin",
         {display (true, {200, 100, 1600, 1200}, {}, 1.0)},
         1.0,
         2,
         {display (true, {100, 50, 800, 600}, {}, 2.0)}},
        {"two screens side by side",
         {display (true, {0, 0, 1920, 1080}, {0, 0}, 1.0),
          display (false, {1920, 0, 1280, 1024}, {1920, 0}, 1.0)},
         1.0,
         2,
         {display (true, {0, 0, 960, 540}, {0, 0}, 2.0),
          display (false, {960, 0, 640, 512}, {1920, 0}, 2.0)}},
        {"a master scale already applied",
         {display (true, {0, 0, 1920, 1200}, {}, 2.0)},
         2.0,
         2,
         {display (true, {0, 0, 960, 600}, {}, 4.0)}},
        {"the framework read the factor itself",
         {display (true, {0, 0, 1920, 1200}, {}, 2.0)},
         1.0,
         2,
         {display (true, {0, 0, 1920, 1200}, {}, 2.0)}},
        {"a display with a scale of its own",
         {display (true, {0, 0, 1920, 1080}, {0, 0}, 1.0),
          display (false, {1920, 0, 640, 512}, {1920, 0}, 2.0)},
         1.0,
         2,
         {display (true, {0, 0, 1920, 1080}, {0, 0}, 1.0),
          display (false, {1920, 0, 640, 512}, {1920, 0}, 2.0)}},
        {"factor 1",
         {display (true, {0, 0, 1280, 1024}, {}, 1.0)},
         1.0,
         1,
         {display (true, {0, 0, 1280, 1024}, {}, 1.0)}},
        {"no display", {}, 1.0, 2, {}},
    };

    for (const auto& c : cases)
    {
        // withFactor takes the framework's array type, so each case's vector is copied over in
        // order; the results are compared by index.
        juce::Array<Display> found;

        for (const auto& d : c.found)
            found.add (d);

        expectDisplays (LinuxXSettingsScale::withFactor (found, c.masterScale, c.factor), c.expected, c.what);
    }
}

TEST (XSettingsScale, KeepsAUserAreaInsideItsDisplay)
{
    auto d = display (true, {0, 0, 1920, 1080}, {}, 1.0);
    // A strip of 40 pixels is reserved at the top, and 40 + 1040 reaches the display's bottom edge
    // at 1080.
    d.userArea = {0, 40, 1920, 1040};
    auto other = display (false, {1920, 0, 1280, 1024}, {1920, 0}, 1.0);
    other.userArea = {1920, 0, 1280, 1000};

    const auto made = LinuxXSettingsScale::withFactor ({d, other}, 1.0, 2);

    // The offset is scaled with the size: 40 becomes 20 and 1040 becomes 520, which together end
    // at 540, the scaled display's height.
    EXPECT_EQ (made[0].userArea, juce::Rectangle<int> (0, 20, 960, 520));
    // Here the strip is at the bottom, so 1000 becomes 500 within a scaled height of 512, and x
    // follows the display to 960.
    EXPECT_EQ (made[1].userArea, juce::Rectangle<int> (960, 0, 640, 500));
}

} // namespace
