#include "platform/linux/x11/LinuxSizeHints.h"

#include <gtest/gtest.h>

#include <ostream>

using veltrane::LinuxSizeHints;
using Limits = LinuxSizeHints::Limits;

namespace veltrane
{
void PrintTo (const LinuxSizeHints::Limits& l, std::ostream* os)
{
    *os << "min " << l.minWidth << "x" << l.minHeight << ", max " << l.maxWidth << "x" << l.maxHeight;
}
} // namespace veltrane

namespace
{
const Limits content{800, 620, 810, 650};

/** The framework's own hint for a stored limit, as it writes WM_NORMAL_HINTS. */
int frameworkHint (int stored, double scale, int frame)
{
    return juce::jmax (1, (int) (scale * stored) - frame);
}

/** The device size the framework gives a window of this logical size. */
juce::Point<int> frameworkDeviceSize (int width, int height, double scale)
{
    return (juce::Rectangle<int> (0, 0, width, height).toFloat() * (float) scale)
        .toNearestInt()
        .getBottomRight();
}

// The integer factors from XSETTINGS and fractional ones from gsettings or dconf.
// Halves round to even, as the framework's roundToInt does with the window's bounds.
const struct
{
    double scale;
    Limits device;
} scaledLimits[] = {
    {1.0, {800, 620, 810, 650}},      {1.25, {1000, 775, 1012, 812}},  {1.5, {1200, 930, 1215, 975}},
    {1.75, {1400, 1085, 1418, 1138}}, {2.0, {1600, 1240, 1620, 1300}}, {3.0, {2400, 1860, 2430, 1950}},
};
} // namespace

TEST (SizeHintsArithmetic, EachLimitRoundsToTheNearestDevicePixel)
{
    for (const auto& c : scaledLimits)
    {
        SCOPED_TRACE (c.scale);
        EXPECT_EQ (LinuxSizeHints::toDevicePixels (content, c.scale), c.device);
    }
}

TEST (SizeHintsArithmetic, HintsAndTheFrameworksBoundsAgreeOnWhatFits)
{
    // A whole logical size fits the logical limits exactly when the device size
    // the framework makes of it fits the device limits in the hints.
    for (const auto& c : scaledLimits)
    {
        const auto device = LinuxSizeHints::toDevicePixels (content, c.scale);

        for (int width = content.minWidth - 4; width <= content.maxWidth + 4; ++width)
        {
            for (int height :
                 {content.minHeight - 2, content.minHeight - 1, content.minHeight, content.minHeight + 1,
                  content.maxHeight - 1, content.maxHeight, content.maxHeight + 1, content.maxHeight + 2})
            {
                SCOPED_TRACE (std::to_string (c.scale) + ": " + std::to_string (width) + "x" +
                              std::to_string (height));
                const auto size = frameworkDeviceSize (width, height, c.scale);
                const bool logicalFits = width >= content.minWidth && width <= content.maxWidth &&
                                         height >= content.minHeight && height <= content.maxHeight;
                const bool deviceFits = size.x >= device.minWidth && size.x <= device.maxWidth &&
                                        size.y >= device.minHeight && size.y <= device.maxHeight;
                EXPECT_EQ (logicalFits, deviceFits);
            }
        }
    }
}

TEST (SizeHintsArithmetic, FrameworkHintsComeAsNearAsWholeNumbersAllowNeverTighter)
{
    // Frames as the framework holds them: logical, the device frame divided by
    // the scale and truncated (openbox's 1, 1, 20, 5 and others).
    const juce::BorderSize<int> frames[] = {{}, {20, 1, 5, 1}, {10, 0, 2, 0}, {6, 0, 1, 0}, {27, 4, 4, 4}};

    for (const auto& c : scaledLimits)
    {
        for (const auto& frame : frames)
        {
            SCOPED_TRACE (std::to_string (c.scale) + ", frame " + std::to_string (frame.getTop()) + " " +
                          std::to_string (frame.getLeft()) + " " + std::to_string (frame.getBottom()) + " " +
                          std::to_string (frame.getRight()));
            const auto stored = LinuxSizeHints::forFrameworkHints (content, c.scale, frame);
            const auto w = frame.getLeftAndRight(), h = frame.getTopAndBottom();
            const Limits written{
                frameworkHint (stored.minWidth, c.scale, w), frameworkHint (stored.minHeight, c.scale, h),
                frameworkHint (stored.maxWidth, c.scale, w), frameworkHint (stored.maxHeight, c.scale, h)};

            // Never tighter than the true limits, and one stored step further
            // would be: nearer is not possible.
            EXPECT_LE (written.minWidth, c.device.minWidth);
            EXPECT_LE (written.minHeight, c.device.minHeight);
            EXPECT_GE (written.maxWidth, c.device.maxWidth);
            EXPECT_GE (written.maxHeight, c.device.maxHeight);
            EXPECT_GT (frameworkHint (stored.minWidth + 1, c.scale, w), c.device.minWidth);
            EXPECT_GT (frameworkHint (stored.minHeight + 1, c.scale, h), c.device.minHeight);
            EXPECT_LT (frameworkHint (stored.maxWidth - 1, c.scale, w), c.device.maxWidth);
            EXPECT_LT (frameworkHint (stored.maxHeight - 1, c.scale, h), c.device.maxHeight);

            // At 100 % the frame is simply added back, which is exact.
            if (c.scale == 1.0)
            {
                EXPECT_EQ (written, c.device);
            }
        }
    }
}
