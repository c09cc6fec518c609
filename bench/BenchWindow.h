#pragma once

#include "GUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace veltrane::bench
{

enum class Placement
{
    offDesktop, // paints only into images
    shownCentred
};

/** A window built as the program's main window, with or without the panel. */
inline std::unique_ptr<juce::DocumentWindow> makeWindow (bool withPanel, Placement placement)
{
    const auto onDesktop = placement == Placement::shownCentred;
    auto window = std::make_unique<juce::DocumentWindow> (
        "Veltrane",
        juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (
            juce::ResizableWindow::backgroundColourId),
        juce::DocumentWindow::allButtons, onDesktop);
    window->setUsingNativeTitleBar (true);

    if (withPanel)
        window->setContentOwned (new veltrane::GUI(), true); // the window takes ownership

    window->setResizable (true, true);
    window->setSize (800, 620);

    if (onDesktop)
    {
        window->centreWithSize (800, 620);
        window->setVisible (true);
    }

    return window;
}

} // namespace veltrane::bench
