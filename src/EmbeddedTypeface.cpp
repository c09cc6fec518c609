#include "EmbeddedTypeface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <limits>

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

// The framework's serialised characters: UTF-16, a surrogate pair above the BMP.
bool readCharacter (juce::MemoryInputStream& in, juce::juce_wchar& character)
{
    if (in.getNumBytesRemaining() < 2)
        return false;

    auto n = (juce::uint32) (juce::uint16) in.readShort();

    if (n >= 0xd800 && n <= 0xdfff)
    {
        if (in.getNumBytesRemaining() < 2)
            return false;

        const auto low = (juce::uint32) (juce::uint16) in.readShort();

        if (n > 0xdbff || low < 0xdc00 || low > 0xdfff)
            return false;

        n = 0x10000 + (((n - 0xd800) << 10) | (low - 0xdc00));
    }

    character = (juce::juce_wchar) n;
    return true;
}

bool readCount (juce::MemoryInputStream& in, int& count)
{
    if (in.getNumBytesRemaining() < 4)
        return false;

    count = in.readInt();
    return count >= 0 && (juce::int64) count <= in.getNumBytesRemaining();
}

// Steps over one outline as Path::writePathToStream wrote it.
bool skipOutline (juce::MemoryInputStream& in)
{
    while (in.getNumBytesRemaining() > 0)
    {
        int floats = 0;

        switch (in.readByte())
        {
        case 'e':
            return true;
        case 'm':
        case 'l':
            floats = 2;
            break;
        case 'q':
            floats = 4;
            break;
        case 'b':
            floats = 6;
            break;
        case 'c':
        case 'n':
        case 'z':
            break;
        default:
            return false;
        }

        if (in.getNumBytesRemaining() < floats * 4)
            return false;

        in.skipNextBytes (floats * 4);
    }

    return false;
}
} // namespace

EmbeddedTypeface::EmbeddedTypeface()
    : EmbeddedTypeface (resource_veltrane_typeface, sizeof (resource_veltrane_typeface))
{
}

EmbeddedTypeface::EmbeddedTypeface (const void* serialised, size_t size)
    : data (static_cast<const char*> (serialised))
    , dataSize (size)
{
    if (!readIndex())
        index.clear();
}

const void* EmbeddedTypeface::embeddedData() noexcept
{
    return resource_veltrane_typeface;
}

size_t EmbeddedTypeface::embeddedSize() noexcept
{
    return sizeof (resource_veltrane_typeface);
}

bool EmbeddedTypeface::readIndex()
{
    // As CustomTypeface's own reader reads it, glyphs kept as places in the data.
    if (dataSize > std::numeric_limits<juce::uint32>::max())
        return false;

    juce::MemoryInputStream in (data, dataSize, false);
    const auto typefaceName = in.readString();

    if (in.getNumBytesRemaining() < 2 + 4)
        return false;

    const bool bold = in.readBool();
    const bool italic = in.readBool();
    const auto typefaceAscent = in.readFloat();
    juce::juce_wchar defaultChar = 0;

    if (!readCharacter (in, defaultChar))
        return false;

    const auto typefaceStyle = bold ? (italic ? "Bold Italic" : "Bold") : (italic ? "Italic" : "Regular");
    setCharacteristics (typefaceName, typefaceStyle, typefaceAscent, defaultChar);

    int numGlyphs = 0;

    if (!readCount (in, numGlyphs))
        return false;

    index.reserve ((size_t) numGlyphs);

    for (int i = 0; i < numGlyphs; ++i)
    {
        GlyphEntry entry{};

        if (!readCharacter (in, entry.character) || in.getNumBytesRemaining() < 4)
            return false;

        entry.width = in.readFloat();
        entry.outlineOffset = (juce::uint32) in.getPosition();

        if (!skipOutline (in))
            return false;

        index.push_back (entry);
    }

    std::sort (index.begin(), index.end(),
               [] (const GlyphEntry& a, const GlyphEntry& b) { return a.character < b.character; });

    // The pairs come grouped by their first character.
    int numPairs = 0;
    juce::juce_wchar previousFirst = 0;

    if (!readCount (in, numPairs))
        return false;

    for (int i = 0; i < numPairs; ++i)
    {
        const auto offset = (size_t) in.getPosition();
        juce::juce_wchar first = 0, second = 0;

        if (!readCharacter (in, first) || !readCharacter (in, second) || in.getNumBytesRemaining() < 4)
            return false;

        in.readFloat();

        auto* entry = findEntry (first);

        if (entry == nullptr)
            return false;

        if (entry->numKerningPairs == 0)
            entry->kerningOffset = (juce::uint32) offset;
        else if (previousFirst != first)
            return false;

        previousFirst = first;
        ++entry->numKerningPairs;
    }

    return true;
}

EmbeddedTypeface::GlyphEntry* EmbeddedTypeface::findEntry (juce::juce_wchar character)
{
    const auto entry =
        std::lower_bound (index.begin(), index.end(), character,
                          [] (const GlyphEntry& e, juce::juce_wchar c) { return e.character < c; });

    return entry != index.end() && entry->character == character ? &*entry : nullptr;
}

bool EmbeddedTypeface::loadEmbeddedGlyph (juce::juce_wchar character)
{
    const auto* entry = findEntry (character);

    if (entry == nullptr)
        return false;

    juce::MemoryInputStream outlineData (data + entry->outlineOffset, dataSize - entry->outlineOffset, false);
    juce::Path outline;
    outline.loadPathFromStream (outlineData);
    addGlyph (character, outline, entry->width);
    ++glyphsRead;

    juce::MemoryInputStream pairs (data + entry->kerningOffset, dataSize - entry->kerningOffset, false);

    for (int i = 0; i < entry->numKerningPairs; ++i)
    {
        juce::juce_wchar first = 0, second = 0;
        readCharacter (pairs, first);
        readCharacter (pairs, second);
        addKerningPair (character, second, pairs.readFloat());
    }

    return true;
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
    return loadEmbeddedGlyph (character) || loadSystemGlyph (character);
}

bool EmbeddedTypeface::loadSystemGlyph (juce::juce_wchar character)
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
