#include "EmbeddedTypeface.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{

namespace
{
// The serialised typeface, turned into `resource_veltrane_typeface` by the build.
#include "VeltraneTypeface.inc"

// Holds the one instance until the framework shuts down, together with the
// look-and-feel and the typeface cache that refer to it.
class InstalledTypeface final : private juce::DeletedAtShutdown
{
public:
    InstalledTypeface() = default;
    ~InstalledTypeface() override { clearSingletonInstance(); }

    juce::Typeface::Ptr typeface = new EmbeddedTypeface();

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (InstalledTypeface)
    JUCE_DECLARE_NON_COPYABLE (InstalledTypeface)
};

JUCE_IMPLEMENT_SINGLETON (InstalledTypeface)
} // namespace

EmbeddedTypeface::EmbeddedTypeface()
    : EmbeddedTypeface (
          juce::MemoryInputStream (resource_veltrane_typeface, sizeof (resource_veltrane_typeface), false))
{
}

EmbeddedTypeface::EmbeddedTypeface (juce::MemoryInputStream&& serialised)
    : juce::CustomTypeface (serialised)
{
}

void EmbeddedTypeface::installAsDefault()
{
    // Setting the same typeface again leaves the typeface cache as it is.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (getInstance());
}

juce::Typeface::Ptr EmbeddedTypeface::getInstance()
{
    return InstalledTypeface::getInstance()->typeface;
}

juce::EdgeTable* EmbeddedTypeface::getEdgeTableForGlyph (int glyphNumber,
                                                         const juce::AffineTransform& transform,
                                                         float fontHeight)
{
    auto* table = CustomTypeface::getEdgeTableForGlyph (glyphNumber, transform, fontHeight);

    // Drawing copies the table before clipping it, so the kept one only needs its own edges.
    if (table != nullptr)
        table->optimiseTable();

    return table;
}

bool EmbeddedTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    // The framework's own fallback for a custom typeface is the default
    // sans-serif, which is this typeface again, so a character outside the
    // embedded set would be drawn as nothing. Take it from the system's
    // default sans-serif instead. That typeface falls back to this one for
    // characters it lacks too, hence the guard.
    if (lookingUp)
        return false;

    const juce::ScopedValueSetter<bool> guard (lookingUp, true);

    if (!systemTypefaceLooked)
    {
        systemTypefaceLooked = true;
        systemTypeface = juce::Font::getDefaultTypefaceForFont (
            juce::Font (juce::Font::getDefaultSansSerifFontName(), getStyle(), 10.0f));
    }

    if (systemTypeface == nullptr)
        return false;

    juce::Array<int> glyphNumbers;
    juce::Array<float> offsets;
    systemTypeface->getGlyphPositions (juce::String::charToString (character), glyphNumbers, offsets);

    if (glyphNumbers.size() != 1 || offsets.size() != 2 || glyphNumbers.getFirst() <= 0)
        return false;

    // Both typefaces scale their outlines to a height of 1, so they fit as they are.
    juce::Path outline;
    systemTypeface->getOutlineForGlyph (glyphNumbers.getFirst(), outline);
    addGlyph (character, outline, offsets[1]);
    return true;
}

} // namespace veltrane
