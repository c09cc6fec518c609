/*
 * Lays a widget's text out again without painting it, to find the box of each character. The
 * displayed string is taken from the component first, then arranged as glyphs by a branch chosen
 * on the widget's type, and the glyphs are matched back to the string by index. Nothing is cached,
 * so each call reflects the current size, font and text.
 */
#include "LinuxTextExtents.h"

namespace veltrane
{

namespace
{
juce::GlyphArrangement layOut (juce::Component& component, const juce::String& text)
{
    juce::GlyphArrangement glyphs;

    if (auto* link = dynamic_cast<juce::HyperlinkButton*> (&component))
    {
        // Graphics::drawText, as HyperlinkButton::paintButton calls it.
        const auto area = link->getLocalBounds().reduced (1, 0).toFloat();
        const auto font =
            juce::Font (14.0f, juce::Font::underlined).withHeight ((float) link->getHeight() * 0.7f);
        glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), true);
        // The line was laid out from the origin (0, 0), so this shift is what brings it into the
        // link's area.
        glyphs.justifyGlyphs (
            0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
            link->getJustificationType().getOnlyHorizontalFlags() | juce::Justification::verticallyCentred);
    }
    else if (auto* button = dynamic_cast<juce::TextButton*> (&component))
    {
        // LookAndFeel_V2::drawButtonText, which the later looks keep.
        const auto font = button->getLookAndFeel().getTextButtonFont (*button, button->getHeight());
        const int yIndent = juce::jmin (4, button->proportionOfHeight (0.3f));
        const int cornerSize = juce::jmin (button->getHeight(), button->getWidth()) / 2;
        const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
        const int leftIndent =
            juce::jmin (fontHeight, 2 + cornerSize / (button->isConnectedOnLeft() ? 4 : 2));
        const int rightIndent =
            juce::jmin (fontHeight, 2 + cornerSize / (button->isConnectedOnRight() ? 4 : 2));
        // For a 100 by 24 button with a 14.4 font and no connected edges, fontHeight is 9 and
        // cornerSize 12, so each indent is min(9, 2 + 6) = 8 and 84 remain; an edge connected on
        // the left would lower leftIndent to 5.
        const int textWidth = button->getWidth() - leftIndent - rightIndent;

        if (textWidth > 0)
            glyphs.addFittedText (font, text, (float) leftIndent, (float) yIndent, (float) textWidth,
                                  (float) (button->getHeight() - yIndent * 2), juce::Justification::centred,
                                  2);
    }
    else if (auto* label = dynamic_cast<juce::Label*> (&component))
    {
        auto& lf = label->getLookAndFeel();
        const auto area = lf.getLabelBorderSize (*label).subtractedFrom (label->getLocalBounds()).toFloat();
        glyphs.addFittedText (lf.getLabelFont (*label), text, area.getX(), area.getY(), area.getWidth(),
                              area.getHeight(), label->getJustificationType(), 1,
                              label->getMinimumHorizontalScale());
    }

    return glyphs;
}
} // namespace

juce::String LinuxTextExtents::drawnText (juce::Component& component)
{
    if (auto* button = dynamic_cast<juce::Button*> (&component))
        return button->getButtonText();

    if (auto* label = dynamic_cast<juce::Label*> (&component))
        return label->getText().replaceCharacters ("\r\n", "  ").trim();

    return {};
}

std::vector<juce::Rectangle<float>> LinuxTextExtents::characterBounds (juce::Component& component)
{
    const auto text = drawnText (component);
    auto glyphs = layOut (component, text);
    // Sized by the text rather than the glyphs, so a button that layOut has no branch for still
    // gets one empty box per character.
    std::vector<juce::Rectangle<float>> bounds ((size_t) text.length());

    // One glyph per character, in order, up to where an ellipsis cuts the line.
    for (int i = 0; i < juce::jmin (glyphs.getNumGlyphs(), text.length()); ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);

        // From the first mismatch on, an index no longer pairs a glyph with its character, so the
        // remaining boxes stay empty.
        if (glyph.getCharacter() != text[i])
            break;

        bounds[(size_t) i] = glyph.getBounds();
    }

    return bounds;
}

} // namespace veltrane
