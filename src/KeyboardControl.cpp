#include "KeyboardControl.h"

namespace veltrane
{

KeyboardControl::KeyboardControl (juce::Component& w)
    : window (w)
{
    // A window that wants the focus itself keeps it when it is activated, and
    // Tab from there goes nowhere: the framework only moves the focus among
    // siblings. Wanting none, the window hands it to its first control, which
    // is focused, not pressed.
    window.setWantsKeyboardFocus (false);
    window.addKeyListener (this);

    // Windows activates a window as it is shown, and the framework then gives
    // the focus to the window itself, which from now on does not want it.
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (window.isShowing() && (focused == nullptr || focused == &window))
        window.grabKeyboardFocus();
}

KeyboardControl::~KeyboardControl()
{
    window.removeKeyListener (this);
}

bool KeyboardControl::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Return reaches here only when the focused widget did not take it.
    if (key != juce::KeyPress (juce::KeyPress::spaceKey) && key != juce::KeyPress (juce::KeyPress::returnKey))
        return false;

    auto* button = dynamic_cast<juce::Button*> (juce::Component::getCurrentlyFocusedComponent());

    if (button == nullptr || !button->isEnabled() || !window.isParentOf (button))
        return false;

    button->triggerClick();
    return true;
}

} // namespace veltrane
