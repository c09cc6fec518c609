// The size-hint helper with a real frame: these run under a window manager.
// GoogleTest goes first: Xlib's macros (Bool, None ...) would break its headers.
#include <gtest/gtest.h>

// The framework's X connection, declared behind the switch this header sets.
#include "platform/linux/x11/LinuxX11.h"

#include "ApplicationFixture.h"
#include "X11Probes.h"

namespace
{
struct Hints
{
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;

    bool operator== (const Hints& o) const
    {
        return minWidth == o.minWidth && minHeight == o.minHeight && maxWidth == o.maxWidth &&
               maxHeight == o.maxHeight;
    }
};

void PrintTo (const Hints& h, std::ostream* os)
{
    *os << "min " << h.minWidth << "x" << h.minHeight << ", max " << h.maxWidth << "x" << h.maxHeight;
}

const Hints contentLimits{800, 620, 810, 650};

/** The limits in device pixels at a whole scaling factor. */
Hints inDevicePixels (const Hints& h, int scale)
{
    return {h.minWidth * scale, h.minHeight * scale, h.maxWidth * scale, h.maxHeight * scale};
}

class SizeHintsFrameTest : public veltrane::test::ApplicationTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (ApplicationTest::SetUp());
        handle = veltrane::x11::nativeWindowOf (*window);
        scale = juce::roundToInt (window->getPeer()->getPlatformScaleFactor());
        deviceLimits = inDevicePixels (contentLimits, scale);

        // The window manager frames the window some time after it is shown.
        ASSERT_TRUE (veltrane::test::dispatchUntil (
            [this]
            {
                const auto known = window->getPeer()->getFrameSizeIfPresent();
                return known && known->getTopAndBottom() > 0 && readHints() == deviceLimits;
            },
            10000))
            << "no frame from the window manager";

        frame = *window->getPeer()->getFrameSizeIfPresent();
    }

    /** WM_NORMAL_HINTS as the X server holds them, over a connection of our own. */
    Hints readHints() const
    {
        const auto limits = veltrane::test::readSizeLimits (handle);
        return limits.hasMinAndMax
                   ? Hints{limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight}
                   : Hints{};
    }

    /** The content's size as the X server holds it. */
    juce::Point<int> serverSize() const
    {
        auto* display = veltrane::x11::frameworkDisplay();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        ::Window root;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry (display, handle, &root, &x, &y, &width, &height, &border, &depth);
        return {(int) width, (int) height};
    }

    ::Window handle = 0;
    int scale = 1;
    Hints deviceLimits;
    juce::BorderSize<int> frame;
};
} // namespace

TEST_F (SizeHintsFrameTest, RunsAtTheDesktopsScalingFactor)
{
    const auto wanted =
        juce::SystemStats::getEnvironmentVariable ("WITH_XVFB_XSETTINGS", {}).isEmpty()
            ? 1
            : juce::File (juce::SystemStats::getEnvironmentVariable ("WITH_XVFB_XSETTINGS", {}))
                  .loadFileAsString()
                  .fromLastOccurrenceOf (" ", false, false)
                  .getIntValue();
    EXPECT_EQ (scale, wanted);
    EXPECT_EQ (readHints(), deviceLimits);
}

TEST_F (SizeHintsFrameTest, FrameworksOwnHintsComeNearTheLimitsDespiteTheFrame)
{
    ASSERT_GT (frame.getTopAndBottom(), 0);

    // Have the framework write the hints itself, and read them before the
    // helper's watch gets a chance to put anything back.
    auto* windowSystem = juce::XWindowSystem::getInstance();
    windowSystem->updateConstraints (handle);
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (windowSystem->getDisplay(), False);
    }

    // Exact at 100 %; at other factors whole logical numbers allow no better
    // than a step of the factor, and never tighter than the true limits.
    const auto written = readHints();

    if (scale == 1)
    {
        EXPECT_EQ (written, deviceLimits);
    }

    EXPECT_LE (written.minWidth, deviceLimits.minWidth);
    EXPECT_GT (written.minWidth, deviceLimits.minWidth - scale);
    EXPECT_LE (written.minHeight, deviceLimits.minHeight);
    EXPECT_GT (written.minHeight, deviceLimits.minHeight - scale);
    EXPECT_GE (written.maxWidth, deviceLimits.maxWidth);
    EXPECT_LT (written.maxWidth, deviceLimits.maxWidth + scale);
    EXPECT_GE (written.maxHeight, deviceLimits.maxHeight);
    EXPECT_LT (written.maxHeight, deviceLimits.maxHeight + scale);
}

TEST_F (SizeHintsFrameTest, WindowBoundsAreCheckedAgainstTheContentLimitsNotTheFramedOnes)
{
    const auto position = window->getPosition();
    const struct
    {
        int width, height, expectedWidth, expectedHeight;
    } cases[] = {{100, 100, 800, 620}, {2000, 2000, 810, 650}, {805, 640, 805, 640}, {790, 700, 800, 650}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + "x" + std::to_string (c.height));
        window->setBoundsConstrained ({position.x, position.y, c.width, c.height});
        EXPECT_EQ (window->getWidth(), c.expectedWidth);
        EXPECT_EQ (window->getHeight(), c.expectedHeight);

        // The window manager agrees, and the hints settle on the limits again.
        const juce::Point<int> expected (c.expectedWidth * scale, c.expectedHeight * scale);
        EXPECT_TRUE (veltrane::test::dispatchUntil (
            [&] { return serverSize() == expected && readHints() == deviceLimits; }, 10000))
            << "the server has " << serverSize().x << "x" << serverSize().y;
    }
}
