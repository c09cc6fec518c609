/*
 * Launches the link's address on a click, recording a failure both in the link and in one flag
 * shared by all links, and lays its text out afresh in each paint that reaches it.
 */
#include "BrowserLink.h"

namespace veltrane
{

namespace
{
// Only touched on the message thread.
bool newestFailed = false;
} // namespace

bool BrowserLink::newestLaunchFailed() noexcept
{
    return newestFailed;
}

void BrowserLink::clicked()
{
    // As HyperlinkButton::clicked, keeping the answer.
    const auto address = getURL();
    // A malformed address is not launched and counts as no failure, so clicking it also clears an
    // earlier one.
    launchFailed = address.isWellFormed() && !address.launchInDefaultBrowser();
    newestFailed = launchFailed;
}

void BrowserLink::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown)
{
    const auto textColour = findColour (textColourId);

    // Being pressed darkens the text only while it is also highlighted; a disabled link ignores
    // both.
    if (isEnabled())
        g.setColour (shouldDrawButtonAsHighlighted ? textColour.darker (shouldDrawButtonAsDown ? 1.3f : 0.4f)
                                                   : textColour);
    else
        g.setColour (textColour.withMultipliedAlpha (0.4f));

    const auto buttonText = getButtonText();
    const auto area = getLocalBounds().reduced (1, 0).toFloat();

    if (buttonText.isEmpty() || !g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    // What Graphics::drawText lays out for a text drawn with ellipses.
    const auto linkFont = juce::Font (14.0f, juce::Font::underlined).withHeight ((float) getHeight() * 0.7f);
    juce::GlyphArrangement arrangement;
    // Laid out from the origin and curtailed to the area's width, then moved into place by
    // justifyGlyphs.
    arrangement.addCurtailedLineOfText (linkFont, buttonText, 0.0f, 0.0f, area.getWidth(), true);
    arrangement.justifyGlyphs (
        0, arrangement.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
        getJustificationType().getOnlyHorizontalFlags() | juce::Justification::verticallyCentred);
    arrangement.draw (g);
}

} // namespace veltrane
