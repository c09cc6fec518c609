#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{

/** A ring round whichever widget of a window has the keyboard focus.

    The framework draws no focus indication for links and only a slight
    change of shade for buttons. The ring lies over the window's content as a
    component of its own, which takes no clicks, no focus and no part in the
    accessibility tree.

    Until the window first has the focus, the ring is round the control that
    will take it then, so that the window's first frame already looks as it
    will once focused. */
class FocusRing final : public juce::Component, private juce::FocusChangeListener
{
public:
    explicit FocusRing (juce::Component& window);
    ~FocusRing() override;

    void paint (juce::Graphics&) override;

    /** How far the ring stands out from the widget, and its two strokes. */
    static constexpr int margin = 3;
    static constexpr juce::uint32 outerColour = 0xff101010;
    static constexpr juce::uint32 innerColour = 0xffffffff;

private:
    void globalFocusChanged (juce::Component*) override;
    void follow (juce::Component*);
    juce::Component* firstControl();

    juce::Component& window;
    bool hadFocus = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusRing)
};

} // namespace veltrane
