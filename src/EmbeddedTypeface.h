#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veltrane
{

/** The panel's typeface, compiled into the program: the glyph outlines of
    GNU FreeFont's FreeSans for Latin-1 and common punctuation, made at
    build time by tools/TypefaceTool.cpp.

    A character outside that set is taken from the system's default sans-serif
    typeface the first time it is drawn (which makes the framework scan the
    installed fonts then, once) and kept. */
class EmbeddedTypeface final : public juce::CustomTypeface
{
public:
    EmbeddedTypeface();

    /** Makes the embedded typeface the default look-and-feel's sans-serif, so
        that every widget's default font uses it. Call before any widget
        exists; calling again changes nothing. */
    static void installAsDefault();

    /** The typeface that installAsDefault() installs; one per process. */
    static juce::Typeface::Ptr getInstance();

    /** The framework's table for the glyph, cut down to the edges its lines
        hold. The renderer keeps every glyph's table while the program runs,
        and the framework sizes each line for at least 16 edges where a glyph
        line has two to six: about three quarters of it never used. */
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform&,
                                           float fontHeight) override;

protected:
    bool loadGlyphIfPossible (juce::juce_wchar) override;

private:
    explicit EmbeddedTypeface (juce::MemoryInputStream&& serialised);

    juce::Typeface::Ptr systemTypeface;
    bool systemTypefaceLooked = false;
    bool lookingUp = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedTypeface)
};

} // namespace veltrane
