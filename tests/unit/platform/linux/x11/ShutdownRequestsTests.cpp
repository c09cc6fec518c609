// What closing the application asks of the X server: its window's own
// destruction, not a question per widget of the panel.
// GoogleTest goes first: Xlib's macros (Bool, None ...) would break its headers.
#include <gtest/gtest.h>

// The framework's X connection, declared behind the switch this header sets.
#include "platform/linux/x11/LinuxX11.h"

#include "ApplicationFixture.h"

namespace
{
class ShutdownRequestsTest : public veltrane::test::ApplicationTest
{
};
} // namespace

TEST_F (ShutdownRequestsTest, AreFewerThanThePanelsWidgets)
{
    auto* display = veltrane::x11::frameworkDisplay();
    ASSERT_NE (display, nullptr);

    // With the focus inside the panel, as after the window is shown.
    veltrane::test::runPendingMessages();
    panel->getChildComponent (0)->grabKeyboardFocus();
    const int widgets = panel->getNumChildComponents();

    const auto before = XNextRequest (display);
    app->shutdown();
    const auto sent = XNextRequest (display) - before;

    // A widget taken out of a window that shows asks for the window's state.
    EXPECT_LT (sent, (unsigned long) widgets) << sent << " requests";
    EXPECT_EQ (app->getMainWindow(), nullptr);
}
