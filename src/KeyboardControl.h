#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{

/** The keyboard as people who cannot use a mouse expect it in a window:
    Space and Return press the focused button or link (the framework's
    buttons take Return only), and the first Tab after the window opens
    already moves along the controls. */
class KeyboardControl final : private juce::KeyListener
{
public:
    explicit KeyboardControl (juce::Component& window);
    ~KeyboardControl() override;

private:
    bool keyPressed (const juce::KeyPress&, juce::Component* originator) override;

    juce::Component& window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardControl)
};

} // namespace veltrane
