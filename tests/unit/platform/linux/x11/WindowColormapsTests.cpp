// The colormaps of the framework's native windows, given back as they close.

#include "platform/linux/x11/LinuxWindowColormaps.h"

// Before the X headers, whose macros (None, Bool) would rename its words.
#include <gtest/gtest.h>

#include "platform/linux/x11/LinuxX11.h"

#include "PanelFixture.h"

namespace
{
int trappedError = 0;

int trapError (::Display*, XErrorEvent* event)
{
    trappedError = event->error_code;
    return 0;
}

::Display* display()
{
    return veltrane::x11::frameworkDisplay();
}

Colormap colormapOf (juce::Component& component)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes (display(), (::Window) (juce::pointer_sized_uint) component.getWindowHandle(),
                          &attributes);
    return attributes.colormap;
}

/** Whether the X server still holds the colormap: a query of a freed one fails. */
bool serverHolds (Colormap colormap)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XSync (display(), False);
    trappedError = 0;
    auto* previous = XSetErrorHandler (trapError);
    XColor colour{};
    XQueryColor (display(), colormap, &colour);
    XSync (display(), False);
    XSetErrorHandler (previous);
    return trappedError == 0;
}

/** Opens a native window for a component and closes it again; its colormap. */
Colormap colormapOfAWindowOpenedAndClosed()
{
    juce::Component component;
    component.setBounds (0, 0, 120, 80);
    component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    const auto colormap = colormapOf (component);
    EXPECT_NE (colormap, (Colormap) None);
    EXPECT_TRUE (serverHolds (colormap)) << "control: held while the window is open";
    component.removeFromDesktop();
    return colormap;
}

class WindowColormaps : public ::testing::Test
{
protected:
    // The framework's X error handlers, as in the program.
    veltrane::test::ScopedStandaloneProcess standalone;
};
} // namespace

TEST_F (WindowColormaps, AClosedNativeWindowsColormapGoesWithIt)
{
    // Control: the framework alone keeps it.
    EXPECT_TRUE (serverHolds (colormapOfAWindowOpenedAndClosed()))
        << "control: the framework frees it itself";

    veltrane::LinuxWindowColormaps colormaps;
    EXPECT_FALSE (serverHolds (colormapOfAWindowOpenedAndClosed()));
    EXPECT_EQ (veltrane::LinuxWindowColormaps::getNumHeld(), 0);
}

TEST_F (WindowColormaps, AnOpenWindowKeepsItsColormapAndTheFrameworksFunctionsComeBack)
{
    juce::Component component;
    component.setBounds (0, 0, 120, 80);
    Colormap colormap = None;
    {
        veltrane::LinuxWindowColormaps colormaps;
        component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        colormap = colormapOf (component);
        EXPECT_EQ (veltrane::LinuxWindowColormaps::getNumHeld(), 1);
    }

    // Closed after the object went: the framework's own way, which keeps it.
    component.removeFromDesktop();
    EXPECT_TRUE (serverHolds (colormap));
    EXPECT_TRUE (serverHolds (colormapOfAWindowOpenedAndClosed()));
}
