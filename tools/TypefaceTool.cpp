// Turns a font file into the framework's serialised typeface of glyph
// outlines, uncompressed, which the build embeds as the panel's default
// sans-serif:
//
//   veltrane_typeface_tool FONT.ttf OUTPUT.typeface
//
// It takes Latin-1 and the punctuation translated texts reach for most
// (dashes, curly quotes, bullet, ellipsis, euro, trade mark), with the font's
// kerning between them; anything else comes from a system font when drawn.
// Latin Extended-A would add 128 glyphs and about 160 KiB resident, more than
// the program's memory budget leaves. A character the font lacks stops the
// tool: the typeface would otherwise hold the font's empty ".notdef" glyph for
// it and never fall back to a system font.

#include <juce_graphics/juce_graphics.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace
{

struct CharacterRange
{
    juce::juce_wchar first, last;
};

constexpr CharacterRange embeddedRanges[] = {
    {0x20, 0x7e},     // ASCII
    {0xa0, 0xff},     // the rest of Latin-1
    {0x2013, 0x2014}, // en and em dash
    {0x2018, 0x2019}, // single quotes
    {0x201c, 0x201d}, // double quotes
    {0x2022, 0x2022}, // bullet
    {0x2026, 0x2026}, // ellipsis
    {0x20ac, 0x20ac}, // euro
    {0x2122, 0x2122}, // trade mark
};

int fail (const juce::String& message)
{
    std::fprintf (stderr, "veltrane_typeface_tool: %s\n", message.toRawUTF8());
    return 1;
}

// The characters of the ranges that FONT has no glyph for, checked with
// FreeType itself: the framework maps a missing one to glyph 0 silently.
std::vector<juce::juce_wchar> missingCharacters (const juce::MemoryBlock& font, juce::String& error)
{
    std::vector<juce::juce_wchar> missing;
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    if (FT_Init_FreeType (&library) != 0)
    {
        error = "FreeType does not start";
        return missing;
    }

    if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (font.getData()), (FT_Long) font.getSize(),
                            0, &face) != 0)
    {
        error = "FreeType cannot read the font";
    }
    else
    {
        for (const auto& range : embeddedRanges)
            for (auto c = range.first; c <= range.last; ++c)
                if (FT_Get_Char_Index (face, (FT_ULong) c) == 0)
                    missing.push_back (c);

        FT_Done_Face (face);
    }

    FT_Done_FreeType (library);
    return missing;
}

int run (const juce::File& fontFile, const juce::File& outputFile)
{
    juce::MemoryBlock font;

    if (!fontFile.loadFileAsData (font) || font.getSize() == 0)
        return fail ("cannot read " + fontFile.getFullPathName());

    juce::String error;
    const auto missing = missingCharacters (font, error);

    if (error.isNotEmpty())
        return fail (error + ": " + fontFile.getFullPathName());

    if (!missing.empty())
        return fail (fontFile.getFullPathName() + " lacks " + juce::String ((int) missing.size()) +
                     " of the characters to embed, the first U+" +
                     juce::String::toHexString ((int) missing.front()).toUpperCase().paddedLeft ('0', 4));

    auto source = juce::Typeface::createSystemTypefaceFor (font.getData(), font.getSize());

    if (source == nullptr || source->getName().isEmpty())
        return fail ("the framework cannot read " + fontFile.getFullPathName());

    juce::CustomTypeface typeface;
    typeface.setCharacteristics (source->getName(), source->getStyle(), source->getAscent(), L' ');

    for (const auto& range : embeddedRanges)
        typeface.addGlyphsFromOtherTypeface (*source, range.first, (int) (range.last - range.first + 1));

    juce::MemoryOutputStream serialised;

    if (!typeface.writeToStream (serialised))
        return fail ("cannot serialise the typeface");

    // The program reads each glyph where it lies in its data, so the
    // framework's compression comes off.
    juce::MemoryInputStream compressed (serialised.getData(), serialised.getDataSize(), false);
    juce::GZIPDecompressorInputStream decompressed (compressed);
    juce::MemoryOutputStream plain;

    if (plain.writeFromInputStream (decompressed, -1) <= 0 || !decompressed.isExhausted())
        return fail ("cannot decompress the serialised typeface");

    // Written whole or not at all, so that a failed run leaves no half file for the build.
    if (!outputFile.replaceWithData (plain.getData(), plain.getDataSize()))
        return fail ("cannot write " + outputFile.getFullPathName());

    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
        return fail ("usage: veltrane_typeface_tool FONT.ttf OUTPUT.typeface");

    // The framework's font list would scan every installed font first; this
    // tool reads only the file it is given.
    setenv ("JUCE_FONT_PATH", "/nonexistent-veltrane-font-dir", 1);

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const int result = run (cwd.getChildFile (argv[1]), cwd.getChildFile (argv[2]));

    juce::DeletedAtShutdown::deleteAll();
    return result;
}
