#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace veltrane
{

/** The panel's typeface, compiled into the program: the glyph outlines of
    GNU FreeFont's FreeSans for Latin-1 and common punctuation, made at
    build time by tools/TypefaceTool.cpp.

    The outlines stay in the program's read-only data, in the framework's
    serialised form without its compression, and each glyph is read from
    there the first time it is asked for: the panel draws about 45 of the 201,
    and the framework's own reader kept all of them on the heap (114 KB).

    A character outside that set is taken from the system's default sans-serif
    typeface the first time it is drawn (which makes the framework scan the
    installed fonts then, once) and kept. */
class EmbeddedTypeface final : public juce::CustomTypeface
{
public:
    EmbeddedTypeface();

    /** A typeface read from the framework's serialised form without its
        compression, as tools/TypefaceTool.cpp writes it; the bytes must
        outlive it. Bytes it cannot read give a typeface with no glyphs of
        its own. */
    EmbeddedTypeface (const void* serialised, size_t size);

    /** The embedded typeface's serialised bytes. */
    static const void* embeddedData() noexcept;
    static size_t embeddedSize() noexcept;

    /** The glyphs read so far, of those embedded. */
    int getNumGlyphsRead() const noexcept { return glyphsRead; }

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
    struct GlyphEntry
    {
        juce::juce_wchar character;
        float width;
        juce::uint32 outlineOffset, kerningOffset;
        int numKerningPairs;
    };

    bool readIndex();
    GlyphEntry* findEntry (juce::juce_wchar);
    bool loadEmbeddedGlyph (juce::juce_wchar);
    bool loadSystemGlyph (juce::juce_wchar);

    const char* data = nullptr;
    size_t dataSize = 0;
    std::vector<GlyphEntry> index; // by character
    int glyphsRead = 0;

    juce::Typeface::Ptr systemTypeface;
    bool systemTypefaceLooked = false;
    bool lookingUp = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedTypeface)
};

} // namespace veltrane
