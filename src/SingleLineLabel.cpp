/*
 * Paints a label as the framework does, but from a one-line copy of its text made by asOneLine.
 */
#include "SingleLineLabel.h"

namespace veltrane
{

juce::String SingleLineLabel::asOneLine (const juce::String& text)
{
    // Each break character becomes its own space, so "A\r\nB\n" gives "A", two spaces and "B".
    return text.replaceCharacters ("\r\n", "  ").trim();
}

void SingleLineLabel::paint (juce::Graphics& g)
{
    // LookAndFeel_V2::drawLabel, with the one line and one line only.
    auto& lf = getLookAndFeel();
    const auto alpha = isEnabled() ? 1.0f : 0.5f;
    g.fillAll (findColour (backgroundColourId));

    // While editing, the editor shows the text, so drawing it here would double it.
    if (!isBeingEdited())
    {
        const auto labelFont = lf.getLabelFont (*this);
        g.setColour (findColour (textColourId).withMultipliedAlpha (alpha));
        g.setFont (labelFont);
        g.drawFittedText (asOneLine (getText()),
                          lf.getLabelBorderSize (*this).subtractedFrom (getLocalBounds()),
                          getJustificationType(), 1, getMinimumHorizontalScale());
    }

    g.setColour (findColour (outlineColourId).withMultipliedAlpha (isBeingEdited() ? 1.0f : alpha));
    g.drawRect (getLocalBounds());
}

} // namespace veltrane
