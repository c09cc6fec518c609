// The committed artwork: the PNG's header, the geometry of
// its bands, cells, lines and shades, its captions against the links that lie
// over them, and its regeneration by tools/ArtworkGenerator.cpp.

#include "GeneratorRun.h"
#include "GUI.h"
#include "Golden.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using veltrane::GUI;

namespace
{
const juce::uint8* artworkBytes()
{
    return static_cast<const juce::uint8*> (GUI::embeddedArtworkData());
}

juce::Image decodePng (const void* data, size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    return juce::PNGImageFormat().decodeImage (in);
}

// Decoded once, straight through the PNG decoder (not the image cache).
const juce::Image& artwork()
{
    static const juce::Image image = decodePng (GUI::embeddedArtworkData(), GUI::embeddedArtworkSize());
    return image;
}

juce::uint32 rgbAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB() & 0xffffffu;
}

std::string hex (juce::uint32 rgb)
{
    return ("#" + juce::String::toHexString ((int) rgb).paddedLeft ('0', 6)).toStdString();
}

juce::uint32 readBigEndian (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

// Inclusive pixel ranges, as the layout tables write them.
struct Box
{
    int x0, x1, y0, y1;

    bool contains (int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    bool contains (const Box& b) const { return b.x0 >= x0 && b.x1 <= x1 && b.y0 >= y0 && b.y1 <= y1; }
};

Box boxOf (juce::Rectangle<int> r)
{
    return {r.getX(), r.getRight() - 1, r.getY(), r.getBottom() - 1};
}

// The places of the drawn marks, from the geometry tables.
const Box logoBox{378, 419, 10, 38};
const Box productCaptionBox{82, 720, 79, 113}; // capitals, lower case, descenders and the raised mark
const Box registeredMarkBox{153, 162, 79, 87};

struct Caption
{
    const char* name;
    Box word, glyph;
    juce::uint32 fill;
    Box cell; // the caption cell's fill, y 142..187
    juce::Rectangle<int> link;
    int linkChildIndex; // the link's place in the panel's child list
};

const Caption platformCaptions[] = {
    {"WINDOWS",
     {78, 193, 150, 164},
     {200, 219, 148, 165},
     0x7b7b7b,
     {0, 265, 142, 187},
     {73, 144, 150, 24},
     32},
    {"MACINTOSH",
     {347, 476, 149, 163},
     {487, 501, 147, 164},
     0x484747,
     {266, 533, 142, 187},
     {344, 144, 160, 24},
     33},
    {"LINUX",
     {611, 675, 150, 164},
     {686, 703, 148, 167},
     0x848484,
     {534, 799, 142, 187},
     {584, 144, 150, 24},
     34},
};

const juce::Rectangle<int> productLinkBounds = veltrane::test::infoLinkBounds ("productLink");
constexpr int productLinkChildIndex = 30;

//==============================================================================
// The flat areas of the artwork: every pixel of each must have its colour,
// except those inside the listed boxes of drawn marks.
struct Region
{
    const char* what;
    Box area;
    juce::uint32 colour;
    std::vector<Box> except;
};

std::vector<Region> flatRegions()
{
    std::vector<Region> r;
    auto add = [&r] (const char* what, Box b, juce::uint32 colour, std::vector<Box> except = {}) {
        r.push_back ({what, b, colour, std::move (except)});
    };

    // Bands of the header.
    add ("header top edge", {0, 799, 0, 0}, 0x006ec1);
    add ("logo strip", {0, 799, 1, 44}, 0x0071c5, {logoBox});
    add ("header divider", {0, 799, 45, 45}, 0x006ec1);
    const juce::uint32 shadow[] = {0x005493, 0x005b9e, 0x0060a8, 0x0065b0,
                                   0x0069b7, 0x006dbd, 0x006fc1, 0x0070c3};
    for (int i = 0; i < 8; ++i)
        add ("divider shadow", {0, 799, 46 + i, 46 + i}, shadow[i]);
    add ("caption area", {0, 799, 54, 138}, 0x0071c5, {productCaptionBox});
    add ("rule", {0, 799, 139, 140}, 0xffffff);

    // The caption row.
    add ("Windows caption edge, top", {0, 265, 141, 141}, 0x808080);
    add ("Windows caption edge, bottom", {0, 265, 188, 188}, 0x808080);
    add ("Macintosh caption edge, top", {266, 533, 141, 141}, 0x4e4d4d);
    add ("Macintosh caption edge, bottom", {266, 533, 188, 188}, 0x4e4d4d);
    add ("Linux caption edge, top", {534, 799, 141, 141}, 0x8a8a8a);
    add ("Linux caption edge, bottom", {534, 799, 188, 188}, 0x8a8a8a);
    for (const auto& c : platformCaptions)
        add (c.name, c.cell, c.fill, {c.word, c.glyph});

    // The grid's columns. Cells are checked inside each row (the separators
    // and the bottom shade are checked apart); lines everywhere but on the
    // separators' rows, where the layout leaves the crossing open.
    struct Column
    {
        const char* what;
        int x0, x1;
        juce::uint32 colour;
        bool narrow, wide, line;
    };
    const Column columns[] = {
        {"Windows narrow cell", 0, 77, 0xffffff, true, false, false},
        {"Windows dividing line", 78, 78, 0xc9c6c3, false, false, true},
        {"Windows wide cell", 79, 265, 0xdedede, false, true, false},
        {"Windows right-hand line", 266, 266, 0xc9c6c3, false, false, true},
        {"Macintosh narrow cell", 267, 342, 0xffffff, true, false, false},
        {"Macintosh narrow shade x 343", 343, 343, 0xfdfdfd, true, false, false},
        {"Macintosh narrow shade x 344", 344, 344, 0xeaeaea, true, false, false},
        {"Macintosh dividing line", 345, 345, 0x86817c, false, false, true},
        {"Macintosh wide cell", 346, 532, 0xababab, false, true, false},
        {"Macintosh right-hand line", 533, 533, 0xc1bebb, false, false, true},
        {"Linux narrow cell", 534, 609, 0xffffff, true, false, false},
        {"Linux dividing line", 610, 610, 0xc9c6c3, false, false, true},
        {"Linux wide cell", 611, 797, 0xdedede, false, true, false},
        {"Linux right-hand line", 798, 798, 0xc9c6c3, false, false, true},
        {"column x 799", 799, 799, 0xffffff, true, false, false},
    };

    for (const auto& col : columns)
    {
        for (int n = 1; n <= 10; ++n)
        {
            // Row n: y 187 + 40 (n - 1) .. 225 + 40 (n - 1); row 1 from y 189,
            // whose first row is the wide cells' top edge.
            int top = n == 1 ? 189 : 187 + 40 * (n - 1);
            const int bottom = n == 10 ? 578 : 225 + 40 * (n - 1); // row 10 ends in the shade
            if (n == 1 && col.wide)
                top = 190;
            add (col.what, {col.x0, col.x1, top, bottom}, col.colour);
        }

        if (col.wide)
        {
            add ("wide cell top edge", {col.x0, col.x1, 189, 189},
                 col.colour == 0xababab ? 0x86817c : 0xc9c6c3);
            add ("wide cell, no bottom shade", {col.x0, col.x1, 579, 585}, col.colour);
        }

        // The separators under rows 1..9, x 1..799.
        if (!col.line)
            for (int n = 1; n <= 9; ++n)
            {
                const int y = 226 + 40 * (n - 1);
                const juce::uint32 colour =
                    col.narrow ? 0xd7d7d7 : (col.colour == 0xababab ? 0x969696 : 0xbebebe);
                add ("separator", {juce::jmax (1, col.x0), col.x1, y, y}, colour);
            }

        // The grid's bottom edge.
        if (!col.line)
            add ("grid bottom edge", {col.x0, col.x1, 586, 586},
                 col.narrow ? 0xa4a4a4 : (col.colour == 0xababab ? 0x464340 : 0x8a8885));
    }

    // The separators start at x 1: x 0 stays white.
    for (int n = 1; n <= 9; ++n)
        add ("x 0 beside a separator", {0, 0, 226 + 40 * (n - 1), 226 + 40 * (n - 1)}, 0xffffff);

    // The bottom shade of the white narrow cells.
    const juce::uint32 shade[] = {0xfdfdfd, 0xfafafa, 0xf4f4f4, 0xededed, 0xe4e4e4, 0xd9d9d9, 0xcccccc};
    for (const auto& cell : {Box{0, 77, 0, 0}, Box{267, 342, 0, 0}, Box{534, 609, 0, 0}})
        for (int i = 0; i < 7; ++i)
            add ("narrow cell bottom shade", {cell.x0, cell.x1, 579 + i, 579 + i}, shade[i]);

    add ("footer band", {0, 799, 587, 618}, 0x01243d);
    return r;
}

// Whether a pixel is the fill blended with `ink` at one coverage, as an
// anti-aliased mark of that colour over that fill is.
bool isBlendOf (juce::uint32 pixel, juce::uint32 fill, juce::uint32 ink)
{
    float coverage = -1.0f;
    for (int shift : {16, 8, 0})
    {
        const int p = (int) ((pixel >> shift) & 0xff), f = (int) ((fill >> shift) & 0xff),
                  i = (int) ((ink >> shift) & 0xff);
        if (std::abs (i - f) < 24)
        {
            if (std::abs (p - f) > 2 && std::abs (p - i) > 2)
                return false;
            continue;
        }
        const float a = (float) (p - f) / (float) (i - f);
        if (a < -0.02f || a > 1.02f)
            return false;
        if (coverage >= 0.0f && std::abs (a - coverage) > 0.04f)
            return false;
        coverage = a;
    }
    return true;
}

// The pixels of `area` that differ from `fill`, and their bounds.
struct Ink
{
    int count = 0, full = 0;
    Box bounds{1 << 20, -1, 1 << 20, -1};
    int notABlend = 0;
};

Ink inkIn (const juce::Image& image, const Box& area, juce::uint32 fill, juce::uint32 ink)
{
    Ink result;
    for (int y = area.y0; y <= area.y1; ++y)
        for (int x = area.x0; x <= area.x1; ++x)
        {
            const auto p = rgbAt (image, x, y);
            if (p == fill)
                continue;
            ++result.count;
            if (p == ink)
                ++result.full;
            if (!isBlendOf (p, fill, ink))
                ++result.notABlend;
            result.bounds.x0 = juce::jmin (result.bounds.x0, x);
            result.bounds.x1 = juce::jmax (result.bounds.x1, x);
            result.bounds.y0 = juce::jmin (result.bounds.y0, y);
            result.bounds.y1 = juce::jmax (result.bounds.y1, y);
        }
    return result;
}

::testing::AssertionResult sameEdges (const Box& actual, const Box& expected, int slack)
{
    if (std::abs (actual.x0 - expected.x0) <= slack && std::abs (actual.x1 - expected.x1) <= slack &&
        std::abs (actual.y0 - expected.y0) <= slack && std::abs (actual.y1 - expected.y1) <= slack)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "ink at x " << actual.x0 << ".." << actual.x1 << ", y " << actual.y0 << ".." << actual.y1
           << "; expected x " << expected.x0 << ".." << expected.x1 << ", y " << expected.y0 << ".."
           << expected.y1;
}
} // namespace

//==============================================================================
TEST (ArtworkFile, IsOneRgbPngOf800By619WithoutInterlacing)
{
    const auto* p = artworkBytes();
    const auto size = GUI::embeddedArtworkSize();
    ASSERT_GT (size, 33u + 12u);

    const juce::uint8 signature[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    EXPECT_EQ (0, std::memcmp (p, signature, 8));

    // IHDR comes first: length 13, then width, height, depth, colour type,
    // compression, filter and interlace.
    EXPECT_EQ (13u, readBigEndian (p + 8));
    EXPECT_EQ (0, std::memcmp (p + 12, "IHDR", 4));
    EXPECT_EQ (800u, readBigEndian (p + 16));
    EXPECT_EQ (619u, readBigEndian (p + 20));
    EXPECT_EQ (8, p[24]) << "bit depth";
    EXPECT_EQ (2, p[25]) << "colour type: RGB truecolour, no alpha";
    EXPECT_EQ (0, p[26]) << "compression method";
    EXPECT_EQ (0, p[27]) << "filter method";
    EXPECT_EQ (0, p[28]) << "interlace method";

    // The chunks fill the data exactly, with pixel data and IEND last.
    size_t offset = 8;
    int idatChunks = 0;
    juce::String last;
    while (offset + 12 <= size)
    {
        const auto length = readBigEndian (p + offset);
        last = juce::String ((const char*) p + offset + 4, 4);
        if (last == "IDAT")
            ++idatChunks;
        offset += 12 + length;
    }
    EXPECT_EQ (size, offset);
    EXPECT_GE (idatChunks, 1);
    EXPECT_EQ (std::string ("IEND"), last.toStdString());

    // Small, as flat fills should be (the reference is 21,994 bytes).
    EXPECT_LT (size, 40000u);
}

TEST (ArtworkFile, DecodesToAnOpaqueRgbImageOf800By619)
{
    const auto& image = artwork();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (800, image.getWidth());
    EXPECT_EQ (619, image.getHeight());
    EXPECT_EQ (juce::Image::RGB, image.getFormat());
    EXPECT_FALSE (image.hasAlphaChannel());
}

TEST (ArtworkFile, IsTheFileTheBuildEmbeds)
{
    juce::MemoryBlock file;
    ASSERT_TRUE (juce::File (VELTRANE_TEST_ARTWORK_FILE).loadFileAsData (file));
    ASSERT_EQ (file.getSize(), GUI::embeddedArtworkSize());
    EXPECT_EQ (0, std::memcmp (file.getData(), GUI::embeddedArtworkData(), file.getSize()));
}

//==============================================================================
TEST (ArtworkGeometry, EveryFlatAreaHasItsColour)
{
    const auto& image = artwork();
    ASSERT_TRUE (image.isValid());

    for (const auto& region : flatRegions())
    {
        int wrong = 0;
        for (int y = region.area.y0; y <= region.area.y1; ++y)
            for (int x = region.area.x0; x <= region.area.x1; ++x)
            {
                bool excepted = false;
                for (const auto& b : region.except)
                    excepted = excepted || b.contains (x, y);
                if (excepted)
                    continue;

                const auto actual = rgbAt (image, x, y);
                if (actual != region.colour && ++wrong <= 3)
                    ADD_FAILURE() << region.what << " at (" << x << ", " << y << "): " << hex (actual)
                                  << ", expected " << hex (region.colour);
            }
        EXPECT_EQ (0, wrong) << region.what;
    }
}

TEST (ArtworkGeometry, PointSamplesFromTheTables)
{
    // One pixel of each band, cell and line, written out as the layout tables
    // give them, independently of the region list above. Where a flat region
    // holds the point, the region's colour must agree (the region is checked
    // whole against the picture); elsewhere the picture itself.
    struct Sample
    {
        int x, y;
        juce::uint32 rgb;
    };
    const Sample samples[] = {
        {400, 0, 0x006ec1},   {10, 20, 0x0071c5},   {790, 44, 0x0071c5},  {0, 45, 0x006ec1},
        {500, 46, 0x005493},  {500, 53, 0x0070c3},  {30, 60, 0x0071c5},   {760, 138, 0x0071c5},
        {0, 139, 0xffffff},   {799, 140, 0xffffff}, {10, 141, 0x808080},  {10, 160, 0x7b7b7b},
        {265, 188, 0x808080}, {266, 141, 0x4e4d4d}, {300, 180, 0x484747}, {533, 188, 0x4e4d4d},
        {534, 141, 0x8a8a8a}, {780, 170, 0x848484}, {799, 188, 0x8a8a8a}, {40, 189, 0xffffff},
        {40, 200, 0xffffff},  {78, 200, 0xc9c6c3},  {79, 189, 0xc9c6c3},  {150, 189, 0xc9c6c3},
        {150, 200, 0xdedede}, {266, 300, 0xc9c6c3}, {300, 300, 0xffffff}, {343, 300, 0xfdfdfd},
        {344, 300, 0xeaeaea}, {345, 300, 0x86817c}, {400, 189, 0x86817c}, {400, 300, 0xababab},
        {533, 300, 0xc1bebb}, {570, 300, 0xffffff}, {610, 300, 0xc9c6c3}, {700, 189, 0xc9c6c3},
        {700, 300, 0xdedede}, {798, 300, 0xc9c6c3}, {799, 300, 0xffffff}, {1, 226, 0xd7d7d7},
        {150, 266, 0xbebebe}, {400, 306, 0x969696}, {560, 346, 0xd7d7d7}, {700, 546, 0xbebebe},
        {799, 386, 0xd7d7d7}, {20, 579, 0xfdfdfd},  {300, 585, 0xcccccc}, {560, 582, 0xededed},
        {150, 585, 0xdedede}, {400, 585, 0xababab}, {700, 579, 0xdedede}, {20, 586, 0xa4a4a4},
        {150, 586, 0x8a8885}, {400, 586, 0x464340}, {700, 586, 0x8a8885}, {0, 587, 0x01243d},
        {799, 618, 0x01243d},
    };
    const auto regions = flatRegions();
    int inRegions = 0;

    for (const auto& s : samples)
    {
        const Region* holder = nullptr;
        for (const auto& region : regions)
        {
            bool excepted = false;
            for (const auto& b : region.except)
                excepted = excepted || b.contains (s.x, s.y);
            if (region.area.contains (s.x, s.y) && !excepted)
                holder = &region;
        }

        if (holder != nullptr)
            ++inRegions;

        const auto actual = holder != nullptr ? holder->colour : rgbAt (artwork(), s.x, s.y);
        EXPECT_EQ (hex (s.rgb), hex (actual))
            << "at (" << s.x << ", " << s.y << ")" << (holder != nullptr ? " in " : "")
            << (holder != nullptr ? holder->what : "");
    }

    EXPECT_GT (inRegions, 0);
}

TEST (ArtworkGeometry, RowsAreOnAFortyPixelPitch)
{
    // Down each wide cell the only lines are the top edge (y 189) and the
    // nine separators; the rows between are 39 pixels high, row 1 (with its
    // top edge) 37.
    for (int x : {150, 400, 700})
    {
        std::vector<int> lineRows;
        const auto cell = rgbAt (artwork(), x, 200);
        for (int y = 189; y <= 585; ++y)
            if (rgbAt (artwork(), x, y) != cell)
                lineRows.push_back (y);
        const std::vector<int> expected{189, 226, 266, 306, 346, 386, 426, 466, 506, 546};
        EXPECT_EQ (expected, lineRows) << "x " << x;
    }
}

TEST (ArtworkGeometry, BottomShadeDarkensTheNarrowCellsAndTheLinesOnly)
{
    const auto& image = artwork();
    auto brightness = [&image] (int x, int y)
    {
        const auto c = image.getPixelAt (x, y);
        return (int) c.getRed() + (int) c.getGreen() + (int) c.getBlue();
    };

    // On every narrow-cell and line column the rows y 579..585 darken step by
    // step from the colour above them; the wide cells do not change.
    for (int x = 0; x <= 799; ++x)
    {
        const bool wide = (x >= 79 && x <= 265) || (x >= 346 && x <= 532) || (x >= 611 && x <= 797);
        int previous = brightness (x, 578);
        for (int y = 579; y <= 585; ++y)
        {
            const int b = brightness (x, y);
            if (wide)
                EXPECT_EQ (previous, b) << "x " << x << ", y " << y;
            else
                EXPECT_LT (b, previous) << "x " << x << ", y " << y;
            previous = b;
        }
    }
}

//==============================================================================
TEST (ArtworkCaptions, TheLogoIsANearWhiteMarkInItsBox)
{
    const auto ink = inkIn (artwork(), {0, 799, 1, 44}, 0x0071c5, 0xffe4e4);
    ASSERT_GT (ink.count, 100);
    EXPECT_GT (ink.full, 50) << "fully covered pixels of the logo's colour";
    EXPECT_EQ (0, ink.notABlend) << "pixels that are not the logo's colour over the header blue";
    EXPECT_TRUE (logoBox.contains (ink.bounds));
    EXPECT_TRUE (sameEdges (ink.bounds, logoBox, 1));
}

TEST (ArtworkCaptions, TheProductCaptionIsWhiteInItsBoxAndUnderTheProductLink)
{
    const auto ink = inkIn (artwork(), {0, 799, 54, 138}, 0x0071c5, 0xffffff);
    ASSERT_GT (ink.count, 1000);
    EXPECT_GT (ink.full, 300);
    EXPECT_EQ (0, ink.notABlend) << "pixels that are not white over the header blue";

    EXPECT_TRUE (productCaptionBox.contains (ink.bounds));
    EXPECT_TRUE (boxOf (productLinkBounds).contains (ink.bounds));

    // The text runs from x 82 to x 720 and reaches up to the raised mark.
    EXPECT_EQ (82, ink.bounds.x0);
    EXPECT_EQ (720, ink.bounds.x1);
    EXPECT_EQ (79, ink.bounds.y0);
}

TEST (ArtworkCaptions, TheProductCaptionsCapitalsStandFromRow84ToTheBaselineAtRow106)
{
    // The "Z" at the start: a flat top and a flat foot, and nothing else in x 82..92.
    const auto z = inkIn (artwork(), {82, 92, 54, 138}, 0x0071c5, 0xffffff);
    EXPECT_EQ (84, z.bounds.y0);
    EXPECT_EQ (106, z.bounds.y1);
    for (int x = 84; x <= 90; ++x)
    {
        EXPECT_EQ (0xffffffu, rgbAt (artwork(), x, 84)) << "top of Z at x " << x;
        EXPECT_EQ (0xffffffu, rgbAt (artwork(), x, 106)) << "foot of Z at x " << x;
    }

    // The lower case stands about 16 rows high above the same baseline: the
    // "z" of the first word, between "o" and "i".
    const auto lower = inkIn (artwork(), {115, 122, 54, 138}, 0x0071c5, 0xffffff);
    EXPECT_NEAR (91, lower.bounds.y0, 1);
    EXPECT_EQ (106, lower.bounds.y1);
}

TEST (ArtworkCaptions, TheRegisteredMarkIsRaisedAfterTheFirstWord)
{
    const auto mark = inkIn (artwork(), {153, 162, 54, 90}, 0x0071c5, 0xffffff);
    EXPECT_TRUE (sameEdges (mark.bounds, registeredMarkBox, 0));

    // Nothing else of the caption lies above row 83.
    const auto above = inkIn (artwork(), {0, 799, 54, 82}, 0x0071c5, 0xffffff);
    EXPECT_TRUE (registeredMarkBox.contains (above.bounds));
}

TEST (ArtworkCaptions, EachPlatformCaptionAndGlyphIsWhiteInItsBoxAndUnderItsLink)
{
    for (const auto& c : platformCaptions)
    {
        SCOPED_TRACE (c.name);

        const auto word = inkIn (artwork(), c.word, c.fill, 0xffffff);
        ASSERT_GT (word.count, 100);
        EXPECT_GT (word.full, 80);
        EXPECT_EQ (0, word.notABlend);
        EXPECT_TRUE (sameEdges (word.bounds, c.word, 0)) << "word";

        const auto glyph = inkIn (artwork(), c.glyph, c.fill, 0xffffff);
        ASSERT_GT (glyph.count, 40);
        EXPECT_GT (glyph.full, 20);
        EXPECT_EQ (0, glyph.notABlend);
        EXPECT_TRUE (sameEdges (glyph.bounds, c.glyph, 0)) << "glyph";

        // The whole cell's ink is the word and the glyph, and both lie under the link.
        const auto all = inkIn (artwork(), c.cell, c.fill, 0xffffff);
        EXPECT_EQ (word.count + glyph.count, all.count);
        EXPECT_TRUE (boxOf (c.link).contains (word.bounds));
        EXPECT_TRUE (boxOf (c.link).contains (glyph.bounds));

        // Cap height 15: the word's rows.
        EXPECT_EQ (15, word.bounds.y1 - word.bounds.y0 + 1);
        // In the upper half of the caption row, the glyph a few pixels right of the word.
        EXPECT_LT (word.bounds.y1, 165);
        EXPECT_GE (glyph.bounds.x0 - word.bounds.x1, 3);
        EXPECT_LE (glyph.bounds.x0 - word.bounds.x1, 12);
    }
}

TEST (ArtworkCaptions, EachCaptionStartsAtItsColumnsWideCell)
{
    // x 79, 346 and 611, within a pixel.
    const int wideCellLeft[] = {79, 346, 611};
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& c = platformCaptions[i];
        const auto word = inkIn (artwork(), c.cell, c.fill, 0xffffff);
        EXPECT_NEAR (wideCellLeft[i], word.bounds.x0, 1) << c.name;
    }
}

TEST (ArtworkCaptions, TheLinksOverTheCaptionsAreThoseOfThePanel)
{
    // The link bounds above are the panel's: check them on a real panel.
    GUI panel;
    ASSERT_EQ (68, panel.getNumChildComponents());

    auto check = [&panel] (int index, juce::Rectangle<int> bounds)
    {
        auto* link = dynamic_cast<juce::HyperlinkButton*> (panel.getChildComponent (index));
        ASSERT_NE (nullptr, link) << "child " << index;
        EXPECT_EQ (bounds, link->getBounds()) << "child " << index;
        EXPECT_TRUE (link->getButtonText().isEmpty()) << "child " << index;
    };
    check (productLinkChildIndex, productLinkBounds);
    for (const auto& c : platformCaptions)
        check (c.linkChildIndex, c.link);
}

//==============================================================================
// Runs tools/ArtworkGenerator.cpp into a temporary file and compares its
// picture with the committed one in the source tree.
TEST (ArtworkRegeneration, TheGeneratorRedrawsTheCommittedPicture)
{
    VELTRANE_SKIP_UNLESS_GENERATOR_FONTS_MATCH();

    juce::TemporaryFile output (".png");
    const auto run = veltrane::test::runGenerator ({output.getFile().getFullPathName()});
    ASSERT_EQ (0u, run.exitCode) << run.output;

    juce::MemoryBlock fresh, committed;
    ASSERT_TRUE (output.getFile().loadFileAsData (fresh));
    ASSERT_TRUE (juce::File (VELTRANE_COMMITTED_ARTWORK).loadFileAsData (committed));

    const auto a = decodePng (fresh.getData(), fresh.getSize());
    const auto b = decodePng (committed.getData(), committed.getSize());
    ASSERT_TRUE (a.isValid());
    ASSERT_TRUE (b.isValid());
    ASSERT_EQ (b.getBounds(), a.getBounds());
    EXPECT_EQ (b.getFormat(), a.getFormat());

    int different = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (rgbAt (a, x, y) != rgbAt (b, x, y) && ++different <= 5)
                ADD_FAILURE() << "(" << x << ", " << y << "): regenerated " << hex (rgbAt (a, x, y))
                              << ", committed " << hex (rgbAt (b, x, y));
    EXPECT_EQ (0, different)
        << "run `cmake --build BUILD --target regenerate-artwork` after changing the generator";

    // The same encoder gives the same bytes too; a different zlib may not.
    if (fresh != committed)
        std::printf ("note: the regenerated PNG has the same pixels but other bytes (%d vs %d)\n",
                     (int) fresh.getSize(), (int) committed.getSize());
}
