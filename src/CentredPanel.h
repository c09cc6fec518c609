#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace veltrane
{

/** Holds a panel inside whatever area a window manager gives the window.

    Within the panel's own limits the panel fills the area. A window manager
    may impose any size past them (a tiling layout, GNOME's maximise): the
    panel then keeps the nearest size it allows and sits centred, with its
    fill colour around it; in an area smaller than its minimum it is clipped
    alike on both sides. Clicks and accessible extents follow the panel, as
    they are the panel's own. To screen readers this holder is no node of its
    own: the panel's widgets stay the window's. */
class CentredPanel final : public juce::Component
{
public:
    CentredPanel (std::unique_ptr<juce::Component> panel, juce::Rectangle<int> minimumSize,
                  juce::Rectangle<int> maximumSize, juce::Colour fill);
    ~CentredPanel() override;

    juce::Component& getPanel() const noexcept { return *panel; }

    /** Where the panel goes in an area of the given size. */
    static juce::Rectangle<int> placeIn (juce::Rectangle<int> area, juce::Rectangle<int> minimumSize,
                                         juce::Rectangle<int> maximumSize) noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    std::unique_ptr<juce::Component> panel;
    const juce::Rectangle<int> minimumSize, maximumSize;
    const juce::Colour fill;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CentredPanel)
};

} // namespace veltrane
