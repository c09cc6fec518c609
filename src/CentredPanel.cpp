#include "CentredPanel.h"

namespace veltrane
{

CentredPanel::CentredPanel (std::unique_ptr<juce::Component> p, juce::Rectangle<int> minimum,
                            juce::Rectangle<int> maximum, juce::Colour f)
    : panel (std::move (p))
    , minimumSize (minimum)
    , maximumSize (maximum)
    , fill (f)
{
    // The panel paints every pixel of its own, and this the rest, so the
    // window's background never shows and is never painted under them.
    setOpaque (true);
    addAndMakeVisible (*panel);

    // The panel's own size first, as the window fits itself to its content.
    setSize (panel->getWidth(), panel->getHeight());
}

CentredPanel::~CentredPanel() = default;

juce::Rectangle<int> CentredPanel::placeIn (juce::Rectangle<int> area, juce::Rectangle<int> minimum,
                                            juce::Rectangle<int> maximum) noexcept
{
    const auto width = juce::jlimit (minimum.getWidth(), maximum.getWidth(), area.getWidth());
    const auto height = juce::jlimit (minimum.getHeight(), maximum.getHeight(), area.getHeight());

    // Halves rounded down alike for a larger and a smaller panel, so that what
    // is left over, or cut off, differs by a pixel at most between the sides.
    const auto floorHalf = [] (int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); };
    return {area.getX() + floorHalf (area.getWidth() - width),
            area.getY() + floorHalf (area.getHeight() - height), width, height};
}

void CentredPanel::paint (juce::Graphics& g)
{
    // Only around the panel: beneath it the panel paints for itself.
    g.excludeClipRegion (panel->getBounds());
    g.fillAll (fill);
}

void CentredPanel::resized()
{
    panel->setBounds (placeIn (getLocalBounds(), minimumSize, maximumSize));
}

std::unique_ptr<juce::AccessibilityHandler> CentredPanel::createAccessibilityHandler()
{
    return createIgnoredAccessibilityHandler (*this);
}

} // namespace veltrane
