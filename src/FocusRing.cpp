#include "FocusRing.h"

namespace veltrane
{

FocusRing::FocusRing (juce::Component& w)
    : window (w)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setAccessible (false);

    // The window's own add would warn that content belongs in the content component.
    window.Component::addChildComponent (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    follow (juce::Component::getCurrentlyFocusedComponent());
}

FocusRing::~FocusRing()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    window.removeChildComponent (this);
}

void FocusRing::paint (juce::Graphics& g)
{
    // Dark outside and light inside: one of the two stands out on any background.
    const auto area = getLocalBounds();
    g.setColour (juce::Colour (outerColour));
    g.drawRect (area, 2);
    g.setColour (juce::Colour (innerColour));
    g.drawRect (area.reduced (2), 1);
}

void FocusRing::globalFocusChanged (juce::Component* focused)
{
    follow (focused);

    // The widgets that lost and took the focus are redrawn with the ring now,
    // together, rather than on the window's next frame: the focus that a window
    // manager gives a window it has just shown would otherwise come a frame late.
    if (auto* peer = window.getPeer())
        peer->performAnyPendingRepaintsNow();
}

void FocusRing::follow (juce::Component* focused)
{
    const auto inWindow = focused != nullptr && focused != &window && window.isParentOf (focused);

    if (inWindow)
        hadFocus = true;
    else if (!hadFocus && window.isShowing())
        // Shown and not focused yet: the window manager gives the focus once it
        // has framed the window, and the window hands it to its first control.
        // Ringed from the first frame, that control needs no second one then.
        focused = firstControl();
    else
        focused = nullptr;

    if (focused == nullptr || !focused->isShowing())
    {
        setVisible (false);
        return;
    }

    setBounds (window.getLocalArea (focused, focused->getLocalBounds()).expanded (margin));
    toFront (false);
    setVisible (true);
}

juce::Component* FocusRing::firstControl()
{
    // The one that ComponentPeer::handleFocusGain focuses in a window that wants no focus itself.
    if (auto traverser = window.createKeyboardFocusTraverser())
        return traverser->getDefaultComponent (&window);

    return nullptr;
}

} // namespace veltrane
