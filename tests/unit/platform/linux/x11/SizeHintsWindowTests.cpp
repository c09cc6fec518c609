// The size limits as a window manager reads them from the program's own window.
// GoogleTest first, then the framework with its X declarations, then Xlib.
#include <gtest/gtest.h>

#include "platform/linux/x11/LinuxX11.h"

#include "ApplicationFixture.h"
#include "X11Probes.h"

namespace
{
using veltrane::test::SizeLimits;

class SizeHintsWindowTest : public veltrane::test::ApplicationTest
{
protected:
    /** Lets the event loop run until the hints are as wanted or a generous deadline has passed. */
    SizeLimits limitsOnceSettled (::Window handle, const SizeLimits& wanted)
    {
        auto limits = veltrane::test::readSizeLimits (handle);
        veltrane::test::dispatchUntil (
            [&]
            {
                limits = veltrane::test::readSizeLimits (handle);
                return limits == wanted;
            },
            10000);
        return limits;
    }
};
} // namespace

TEST_F (SizeHintsWindowTest, WindowSystemSeesTheSizeLimits)
{
    const SizeLimits limits{true, 800, 620, 810, 650};
    const auto handle = veltrane::x11::nativeWindowOf (*window);
    ASSERT_NE (handle, 0u);

    EXPECT_EQ (veltrane::test::readSizeLimits (handle), limits);

    // The framework rewrites the hints whenever it moves the window itself.
    window->setBoundsConstrained ({window->getX(), window->getY(), 805, 640});
    EXPECT_EQ (limitsOnceSettled (handle, limits), limits);
}
