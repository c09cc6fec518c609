// The panel's text: the embedded typeface, its coverage, the system font it
// falls back to for other characters, and every text inside its widget's box
// in the embedded typeface and in a wider one.
#include "EmbeddedTypeface.h"
#include "GUI.h"
#include "SingleLineLabel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <memory>
#include <tuple>
#include <vector>

using veltrane::EmbeddedTypeface;
using veltrane::GUI;

namespace
{

juce::Image transparentImage (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

/** Pixels of `image` with any ink (alpha above a trace). */
int inkPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int ink = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ink += image.getPixelAt (x, y).getAlpha() > 8 ? 1 : 0;

    return ink;
}

int inkOf (const juce::Image& image)
{
    return inkPixels (image, image.getBounds());
}

/** Draws one character at 40 pixels in the font, black on transparent. */
juce::Image drawCharacter (const juce::Font& font, juce::juce_wchar c)
{
    auto image = transparentImage (80, 80);
    juce::Graphics g (image);
    g.setColour (juce::Colours::black);
    g.setFont (font.withHeight (40.0f));
    g.drawSingleLineText (juce::String::charToString (c), 20, 55);
    return image;
}

/** Every character a panel widget shows, armed links included. */
juce::String everyPanelCharacter()
{
    GUI panel;

    for (auto* child : panel.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            panel.buttonClicked (button);

    juce::String all ("DOWNLOAD");

    for (auto* child : panel.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child))
            all << button->getButtonText();
        else if (auto* label = dynamic_cast<juce::Label*> (child))
            all << veltrane::SingleLineLabel::asOneLine (label->getText());
    }

    return all;
}

/** Every run an edge table fills: (y, x, width, level), level 255 for full. */
struct TableRuns
{
    using Run = std::tuple<int, int, int, int>;
    std::vector<Run> runs;
    int y = 0;

    void setEdgeTableYPos (int newY) { y = newY; }
    void handleEdgeTablePixel (int x, int level) { runs.emplace_back (y, x, 1, level); }
    void handleEdgeTablePixelFull (int x) { runs.emplace_back (y, x, 1, 255); }
    void handleEdgeTableLine (int x, int width, int level) { runs.emplace_back (y, x, width, level); }
    void handleEdgeTableLineFull (int x, int width) { runs.emplace_back (y, x, width, 255); }

    static std::vector<Run> of (const juce::EdgeTable& table)
    {
        TableRuns collected;
        table.iterate (collected);
        return collected.runs;
    }
};

/** The edge table `make` returns and the heap bytes it holds. */
std::pair<std::unique_ptr<juce::EdgeTable>, size_t> measured (const std::function<juce::EdgeTable*()>& make)
{
    const auto before = mallinfo2().uordblks;
    std::unique_ptr<juce::EdgeTable> table (make());
    return {std::move (table), mallinfo2().uordblks - before};
}

} // namespace

TEST (EmbeddedTypeface, KeepsEachGlyphTableToItsOwnEdgesAndItsPixels)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator stands in for the C library's heap";
#endif
    auto typeface = EmbeddedTypeface::getInstance();
    auto* custom = dynamic_cast<juce::CustomTypeface*> (typeface.get());
    ASSERT_NE (custom, nullptr);

    // The renderer asks at the font's height, as for the panel's texts and a larger one.
    size_t ours = 0, framework = 0;
    const auto text = everyPanelCharacter().removeCharacters (" ");

    for (const auto height : {12.0f, 15.0f, 40.0f})
    {
        const auto transform = juce::AffineTransform::scale (height, height);

        for (auto t = text.getCharPointer(); !t.isEmpty();)
        {
            const auto glyph = (int) t.getAndAdvance();
            const auto kept =
                measured ([&] { return typeface->getEdgeTableForGlyph (glyph, transform, height); });
            const auto plain = measured (
                [&] { return custom->CustomTypeface::getEdgeTableForGlyph (glyph, transform, height); });

            ASSERT_NE (kept.first, nullptr) << "U+" << juce::String::toHexString (glyph);
            ASSERT_NE (plain.first, nullptr);
            EXPECT_EQ (plain.first->getMaximumBounds(), kept.first->getMaximumBounds());
            EXPECT_EQ (TableRuns::of (*plain.first), TableRuns::of (*kept.first))
                << "U+" << juce::String::toHexString (glyph) << " at " << height;

            ours += kept.second;
            framework += plain.second;
        }
    }

    // Glyph lines hold two to six edges; the framework makes room for sixteen or more.
    EXPECT_LT (ours * 2, framework) << ours << " bytes kept against the framework's " << framework;
}

namespace
{
/** The framework's own reading of the embedded typeface: the same bytes,
    compressed as CustomTypeface's reader expects them. */
std::unique_ptr<juce::CustomTypeface> frameworksReading()
{
    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream gzip (compressed);
        gzip.write (EmbeddedTypeface::embeddedData(), EmbeddedTypeface::embeddedSize());
    }
    juce::MemoryInputStream in (compressed.getData(), compressed.getDataSize(), false);
    return std::make_unique<juce::CustomTypeface> (in);
}

juce::String distinctCharacters (const juce::String& text)
{
    juce::String distinct;

    for (auto t = text.getCharPointer(); !t.isEmpty();)
        if (const auto c = t.getAndAdvance(); !distinct.containsChar (c))
            distinct << juce::String::charToString (c);

    return distinct;
}
} // namespace

TEST (EmbeddedTypeface, ReadsEachGlyphWhenFirstAskedAsTheFrameworksReaderWould)
{
    const auto reference = frameworksReading();
    EmbeddedTypeface ours (EmbeddedTypeface::embeddedData(), EmbeddedTypeface::embeddedSize());

    EXPECT_EQ (reference->getName(), ours.getName());
    EXPECT_EQ (reference->getStyle(), ours.getStyle());
    EXPECT_EQ (reference->getAscent(), ours.getAscent());
    EXPECT_EQ (0, ours.getNumGlyphsRead());

    // Only what is asked for.
    EXPECT_EQ (reference->getStringWidth ("Generate"), ours.getStringWidth ("Generate"));
    EXPECT_EQ (6, ours.getNumGlyphsRead());

    // Every embedded glyph's outline and advance, and the kerning between
    // letters that have it, against the framework's reading.
    juce::String embedded;

    for (juce::juce_wchar c = 0x21; c <= 0xff; ++c)
        if (c < 0x7f || c > 0xa0)
            embedded << juce::String::charToString (c);

    for (const juce::juce_wchar c :
         {0x2013, 0x2014, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2026, 0x20ac, 0x2122})
        embedded << juce::String::charToString (c);

    for (auto t = embedded.getCharPointer(); !t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        juce::Path expected, actual;
        ASSERT_TRUE (reference->getOutlineForGlyph ((int) c, expected));
        ASSERT_TRUE (ours.getOutlineForGlyph ((int) c, actual))
            << "U+" << juce::String::toHexString ((int) c);
        EXPECT_TRUE (expected == actual) << "U+" << juce::String::toHexString ((int) c);
    }
}

TEST (EmbeddedTypeface, KerningPairsComeWithTheirFirstGlyph)
{
    // FreeSans as the framework reads it has no kerning: a typeface of three
    // glyphs with pairs of their own, written as the tool writes it.
    juce::CustomTypeface source;
    source.setCharacteristics ("Kerned", "Regular", 0.8f, ' ');
    juce::Path square;
    square.addRectangle (0.1f, 0.2f, 0.5f, 0.6f);

    for (const auto c : {'A', 'V', 'o'})
        source.addGlyph ((juce::juce_wchar) c, square, 0.7f);

    source.addKerningPair ('A', 'V', -0.125f);
    source.addKerningPair ('A', 'o', -0.0625f);
    source.addKerningPair ('V', 'A', -0.25f);
    source.addKerningPair ('o', 'V', 0.03125f);

    juce::MemoryOutputStream compressed;
    ASSERT_TRUE (source.writeToStream (compressed));
    juce::MemoryInputStream in (compressed.getData(), compressed.getDataSize(), false);
    juce::GZIPDecompressorInputStream gunzip (in);
    juce::MemoryOutputStream plain;
    plain.writeFromInputStream (gunzip, -1);

    EmbeddedTypeface ours (plain.getData(), plain.getDataSize());

    // Read in an order of its own: the later glyphs' pairs are still theirs.
    for (const auto* text : {"oV", "VA", "AV", "Ao", "VV", "oA", "AVoAV"})
        EXPECT_FLOAT_EQ (source.getStringWidth (text), ours.getStringWidth (text)) << text;

    EXPECT_FLOAT_EQ (0.7f * 2 - 0.125f, ours.getStringWidth ("AV"));
    EXPECT_EQ (3, ours.getNumGlyphsRead());
}

TEST (EmbeddedTypeface, KeepsOnlyTheGlyphsThePanelDraws)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator stands in for the C library's heap";
#endif
    const auto panelText = distinctCharacters (everyPanelCharacter().removeCharacters (" "));

    auto before = mallinfo2().uordblks;
    const auto reference = frameworksReading();
    const auto referenceHeld = mallinfo2().uordblks - before;

    before = mallinfo2().uordblks;
    auto ours = std::make_unique<EmbeddedTypeface> (EmbeddedTypeface::embeddedData(),
                                                    EmbeddedTypeface::embeddedSize());
    ours->getStringWidth (panelText);
    const auto oursHeld = mallinfo2().uordblks - before;

    EXPECT_EQ (panelText.length(), ours->getNumGlyphsRead());
    EXPECT_LT (oursHeld * 2, referenceHeld) << oursHeld << " bytes held for " << panelText.length()
                                            << " glyphs, the framework's reader " << referenceHeld;
}

TEST (EmbeddedTypeface, DamagedDataGivesNoGlyphsAndNoFault)
{
    const auto* bytes = static_cast<const char*> (EmbeddedTypeface::embeddedData());
    const auto size = EmbeddedTypeface::embeddedSize();

    // Cut short anywhere, or a marker of an outline changed: nothing read past the end.
    for (const size_t length :
         {size_t (0), size_t (1), size_t (9), size_t (20), size / 3, size / 2, size - 5, size - 1})
    {
        EmbeddedTypeface cut (bytes, length);
        juce::Path outline;
        cut.getOutlineForGlyph ('G', outline);
        EXPECT_EQ (0, cut.getNumGlyphsRead()) << length << " of " << size << " bytes";
    }

    juce::MemoryBlock damaged (bytes, size);
    const auto firstOutline = juce::String (bytes).getNumBytesAsUTF8() + 1 + 2 + 4 + 2 + 4 + 2 + 4;
    static_cast<char*> (damaged.getData())[firstOutline] = 'x';
    EmbeddedTypeface marked (damaged.getData(), damaged.getSize());
    juce::Path outline;
    marked.getOutlineForGlyph ('G', outline);
    EXPECT_EQ (0, marked.getNumGlyphsRead());
}

TEST (EmbeddedTypeface, HoldsLatin1AndEveryPanelCharacterOfItsOwn)
{
    // No system font at all: whatever the typeface draws is its own.
    setenv ("JUCE_FONT_PATH", "/nonexistent-font-dir-of-the-test", 1);
    EmbeddedTypeface::installAsDefault();

    juce::String wanted = everyPanelCharacter();

    for (juce::juce_wchar c = 0x21; c <= 0xff; ++c)
        if (c < 0x7f || c > 0xa0)
            wanted << juce::String::charToString (c);

    // Punctuation translations reach for: en dash, curly quotes, ellipsis, euro.
    for (const juce::juce_wchar c : {0x2013, 0x201c, 0x201d, 0x2026, 0x20ac})
        wanted << juce::String::charToString (c);

    auto typeface = EmbeddedTypeface::getInstance();
    EXPECT_EQ (juce::String ("FreeSans"), typeface->getName());

    int missing = 0;

    for (auto t = wanted.getCharPointer(); !t.isEmpty();)
    {
        const auto c = t.getAndAdvance();

        if (c == ' ')
            continue;

        juce::Path outline;
        const bool found = typeface->getOutlineForGlyph ((int) c, outline);

        if ((!found || outline.isEmpty()) && ++missing <= 5)
            ADD_FAILURE() << "no outline for U+" << juce::String::toHexString ((int) c).toStdString();
    }

    EXPECT_EQ (0, missing);

    // And the default font the widgets use draws with it.
    EXPECT_GT (inkOf (drawCharacter (juce::Font(), 'G')), 100);
    EXPECT_EQ (typeface.get(), juce::Font().getTypefacePtr().get());
}

TEST (EmbeddedTypeface, ACharacterOutsideItsSetIsDrawnFromTheSystemsSansSerif)
{
    EmbeddedTypeface::installAsDefault();
    const auto system = juce::Font::getDefaultTypefaceForFont (juce::Font (14.0f));
    ASSERT_NE (nullptr, system);
    ASSERT_NE (system.get(), EmbeddedTypeface::getInstance().get());

    // Latin Extended-A, Cyrillic, Greek and an arrow: none is embedded, the
    // system's sans-serif has them.
    for (const juce::juce_wchar c : {0x141, 0x416, 0x3a9, 0x2192})
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c).toStdString());
        const auto ours = drawCharacter (juce::Font(), c);
        const auto theirs = drawCharacter (juce::Font (system), c);
        const auto notdef =
            drawCharacter (juce::Font (system), 0xe0ff); // a private-use point: the missing box

        EXPECT_GT (inkOf (ours), 60) << "the character is drawn, not left blank";
        // The same outline at the same size; only the baseline may differ.
        EXPECT_NEAR (inkOf (theirs), inkOf (ours), inkOf (theirs) / 10);
        EXPECT_NE (inkOf (notdef), inkOf (ours));

        // Measured as it is drawn, so text around it is laid out for it.
        EXPECT_GT (juce::Font().withHeight (40.0f).getStringWidthFloat (juce::String::charToString (c)),
                   10.0f);
    }
}

namespace
{
struct TypefaceCase
{
    const char* name;
    std::function<juce::Typeface::Ptr()> make;
};

[[maybe_unused]] void PrintTo (const TypefaceCase& c, std::ostream* os)
{
    *os << c.name;
}

juce::Typeface::Ptr typefaceFromFile (const char* path)
{
    juce::MemoryBlock data;

    if (!juce::File (path).loadFileAsData (data))
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

// What each text widget draws, unclipped, on a margin around its box.
struct Overflow
{
    int inside = 0, outside = 0;
    juce::Rectangle<int> inkRows;
};

Overflow paintUnclipped (juce::Component& widget)
{
    constexpr int margin = 24;
    auto image = transparentImage (widget.getWidth() + 2 * margin, widget.getHeight() + 2 * margin);
    {
        juce::Graphics g (image);
        g.setOrigin ({margin, margin});
        widget.paint (g);
    }

    const juce::Rectangle<int> box (margin, margin, widget.getWidth(), widget.getHeight());
    Overflow result;
    result.inside = inkPixels (image, box);
    result.outside = inkOf (image) - result.inside;

    int top = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        if (inkPixels (image, {0, y, image.getWidth(), 1}) > 0)
        {
            top = top < 0 ? y : top;
            bottom = y;
        }
    result.inkRows = {0, top - margin, 1, bottom - top + 1};
    return result;
}
} // namespace

class TextInItsBox : public ::testing::TestWithParam<TypefaceCase>
{
};

TEST_P (TextInItsBox, EveryPanelTextStaysInsideItsWidgetsBoxOnOneLine)
{
    auto typeface = GetParam().make();
    ASSERT_NE (nullptr, typeface);
    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    lookAndFeel.setDefaultSansSerifTypeface (typeface);

    GUI panel;
    // Armed links too: "DOWNLOAD" is the widest link text.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE (pass == 0 ? "as built" : "armed");
        int widgetsWithText = 0;

        for (auto* child : panel.getChildren())
        {
            auto* button = dynamic_cast<juce::Button*> (child);
            auto* label = dynamic_cast<juce::Label*> (child);

            if ((button == nullptr || button->getButtonText().isEmpty()) && label == nullptr)
                continue;

            ++widgetsWithText;
            SCOPED_TRACE (child->getName().toStdString() + " " +
                          (button != nullptr ? button->getButtonText() : label->getText()).toStdString());
            const auto drawn = paintUnclipped (*child);
            EXPECT_GT (drawn.inside, 30);
            EXPECT_EQ (0, drawn.outside) << "pixels outside the widget's box";

            if (label != nullptr)
            {
                // One line of the label's 12-pixel font, none cut by the box.
                EXPECT_LE (drawn.inkRows.getHeight(), 13);
                EXPECT_GT (drawn.inkRows.getY(), 0);
                EXPECT_LT (drawn.inkRows.getBottom(), label->getHeight());
            }
        }

        EXPECT_EQ (64, widgetsWithText); // 30 buttons, 30 release links, 3 text links, the label

        for (auto* child : panel.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                panel.buttonClicked (button);
    }

    lookAndFeel.setDefaultSansSerifTypeface (nullptr);
}

INSTANTIATE_TEST_SUITE_P (
    Typefaces, TextInItsBox,
    ::testing::Values (
        TypefaceCase{"Embedded", [] { return EmbeddedTypeface::getInstance(); }},
        // DejaVu Sans runs about a fifth wider than Helvetica's widths.
        TypefaceCase{"DejaVuSans",
                     [] { return typefaceFromFile ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); }},
        TypefaceCase{"DejaVuSansBold", []
                     { return typefaceFromFile ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"); }}),
    [] (const ::testing::TestParamInfo<TypefaceCase>& param) { return std::string (param.param.name); });

TEST (SingleLineLabel, DrawsItsTextAsOneTrimmedLine)
{
    struct Case
    {
        const char* text;
        const char* drawn;
    };

    for (const auto& c : std::vector<Case>{{"Build version 2.0\n", "Build version 2.0"},
                                           {"Build version 2.0", "Build version 2.0"},
                                           {"Build\nversion\r\n2.0\n\n", "Build version  2.0"},
                                           {"\n", ""}})
        EXPECT_EQ (juce::String (c.drawn), veltrane::SingleLineLabel::asOneLine (c.text)) << c.text;
}
