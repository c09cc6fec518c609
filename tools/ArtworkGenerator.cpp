// Draws the panel's background artwork and writes it as an
// 800 x 619 RGB PNG:
//
//   veltrane_artwork_generator OUTPUT.png [--fonts DIR] [--report]
//
// or draws the application icon, the logo's mark over a download arrow, at
// each size the desktop's icon theme uses, as DIR/veltrane-SIZE.png, and all
// of them together as the Windows icon DIR/veltrane.ico:
//
//   veltrane_artwork_generator --icons DIR [--fonts DIR]
//
// Every band, cell, line and shade is a flat fill at the rows and columns of
// the geometry tables; the captions and the marks are paths fitted to their
// stated boxes. The outlines come from the DejaVu font files read directly
// (not through the font matcher), so the same fonts give the same picture:
// DejaVu Sans ExtraLight (fonts-dejavu-extra) for the product caption and
// DejaVu Sans Bold (fonts-dejavu-core) for the platform captions and the logo.

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
using juce::Colour;
using juce::Path;
using juce::Rectangle;

constexpr int width = 800;
constexpr int height = 619;

// The boxes are inclusive pixel ranges, as the layout tables write them.
struct Box
{
    int x0, x1, y0, y1;

    Rectangle<float> area() const
    {
        return {(float) x0, (float) y0, (float) (x1 - x0 + 1), (float) (y1 - y0 + 1)};
    }
};

// A path fitted to a box stays this far inside its edges, so that its
// anti-aliased rim never touches a pixel outside the box.
constexpr float inset = 0.02f;

bool report = false;

Colour rgb (juce::uint32 value)
{
    return Colour (0xff000000 | value);
}

class Painter
{
public:
    explicit Painter (juce::Graphics& gr)
        : g (gr)
    {
    }

    // Fills the inclusive ranges x0..x1, y0..y1.
    void fill (int x0, int x1, int y0, int y1, Colour c)
    {
        g.setColour (c);
        g.fillRect (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }

    void row (int y, int x0, int x1, Colour c) { fill (x0, x1, y, y, c); }
    void column (int x, int y0, int y1, Colour c) { fill (x, x, y0, y1, c); }

    void path (const Path& p, Colour c)
    {
        g.setColour (c);
        g.fillPath (p);
    }

    juce::Graphics& g;
};

//==============================================================================
juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;
    if (!file.loadFileAsData (data) || data.getSize() == 0)
    {
        std::fprintf (stderr, "veltrane_artwork_generator: cannot read the font %s\n",
                      file.getFullPathName().toRawUTF8());
        return nullptr;
    }
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

// The outline of a line of text, origin at the start of its baseline, in
// units where the font's height is 1000 (large, so no hinting or rounding
// plays a part). `tracking` is added between letters, in the same units;
// lower-case letters are scaled by `lowerCaseScale` in height.
Path textOutline (const juce::Typeface::Ptr& typeface, const juce::String& text, float x = 0.0f,
                  float tracking = 0.0f, float lowerCaseScale = 1.0f)
{
    juce::Font font (typeface);
    font.setHeight (1000.0f);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, x, 0.0f);

    Path p;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        auto& glyph = glyphs.getGlyph (i);
        glyph.moveBy ((float) i * tracking, 0.0f);
        Path outline;
        glyph.createPath (outline);
        if (juce::CharacterFunctions::isLowerCase (glyph.getCharacter()))
            outline.applyTransform (juce::AffineTransform::scale (1.0f, lowerCaseScale, 0.0f, 0.0f));
        p.addPath (outline);
    }
    return p;
}

float advanceOf (const juce::Typeface::Ptr& typeface, const juce::String& text)
{
    juce::Font font (typeface);
    font.setHeight (1000.0f);
    return font.getStringWidthFloat (text);
}

// The bounds of what a path fills, from its flattened outline (a path's own
// bounds include the control points of its curves).
Rectangle<float> inkBounds (const Path& p)
{
    juce::PathFlatteningIterator it (p, {}, 0.001f);
    bool first = true;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto add = [&] (float x, float y)
    {
        if (first)
        {
            x0 = x1 = x;
            y0 = y1 = y;
            first = false;
        }
        x0 = juce::jmin (x0, x);
        x1 = juce::jmax (x1, x);
        y0 = juce::jmin (y0, y);
        y1 = juce::jmax (y1, y);
    };
    while (it.next())
    {
        add (it.x1, it.y1);
        add (it.x2, it.y2);
    }
    return Rectangle<float>::leftTopRightBottom (x0, y0, x1, y1);
}

// The map that puts a path's ink exactly into the box (minus the inset).
juce::AffineTransform fitTo (const Path& p, const Box& box)
{
    const auto ink = inkBounds (p);
    const auto target = box.area().reduced (inset);
    return juce::AffineTransform::translation (-ink.getX(), -ink.getY())
        .scaled (target.getWidth() / ink.getWidth(), target.getHeight() / ink.getHeight())
        .translated (target.getX(), target.getY());
}

Path fitted (Path p, const Box& box)
{
    p.applyTransform (fitTo (p, box));
    return p;
}

//==============================================================================
// The header band, y 0..138.
void drawHeader (Painter& pa)
{
    const auto blue = rgb (0x0071c5);
    const auto edge = rgb (0x006ec1);

    pa.row (0, 0, width - 1, edge);
    pa.fill (0, width - 1, 1, 44, blue);
    pa.row (45, 0, width - 1, edge);

    const juce::uint32 shadow[] = {0x005493, 0x005b9e, 0x0060a8, 0x0065b0,
                                   0x0069b7, 0x006dbd, 0x006fc1, 0x0070c3};
    for (int i = 0; i < 8; ++i)
        pa.row (46 + i, 0, width - 1, rgb (shadow[i]));

    pa.fill (0, width - 1, 54, 138, blue);
    pa.fill (0, width - 1, 139, 140, rgb (0xffffff));
}

// The vendor's mark: an open elliptical ring round the word "doved", in the
// box x 378..419, y 10..38. The icon draws the same mark elsewhere through
// `placement`, a uniform scale and shift; the ring is stroked after it, so
// its curve stays smooth at every size. Small icons leave the word out and
// stroke the ring wider, as neither would show at a few pixels.
const Box logoBox{378, 419, 10, 38};
constexpr juce::uint32 logoColour = 0xffe4e4;

void drawLogo (Painter& pa, const juce::Typeface::Ptr& bold, const juce::AffineTransform& placement = {},
               bool withWord = true, float stroke = 2.6f)
{
    const auto colour = rgb (logoColour);
    const auto outer = logoBox.area().reduced (inset);
    const float scale = std::sqrt (std::abs (placement.getDeterminant()));

    // The ring: an ellipse stroked 2.6 px wide, open at its upper right.
    const auto ringArea = outer.reduced (stroke / 2.0f);
    Path arc;
    arc.addCentredArc (ringArea.getCentreX(), ringArea.getCentreY(), ringArea.getWidth() / 2.0f,
                       ringArea.getHeight() / 2.0f, 0.0f, 1.05f,
                       1.05f + juce::MathConstants<float>::twoPi - 0.75f, true);
    Path ring;
    juce::PathStrokeType (stroke * scale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (ring, arc, placement);
    pa.path (ring, colour);

    // The word, inside the ring.
    if (withWord)
    {
        auto word = fitted (textOutline (bold, "doved"), {384, 413, 19, 28});
        word.applyTransform (placement);
        pa.path (word, colour);
    }

    // A dot over the ring's gap, like a spark.
    Path dot;
    dot.addEllipse (outer.getRight() - 6.2f, outer.getY() + 0.3f, 4.2f, 4.2f);
    dot.applyTransform (placement);
    pa.path (dot, colour);
}

// "Zoziv® Ezoruvovoz Ivudaverida Vivevureri" across x 82..720: capitals from
// y 84 to the baseline at y 106, the raised "®" at x 153..162, y 79..87.
// The first word ends just before the mark, so it is set a little tighter
// and narrower than the rest, which runs from one space after the mark to
// x 720.
void drawProductCaption (Painter& pa, const juce::Typeface::Ptr& light)
{
    const auto white = rgb (0xffffff);

    // The cap height and the x-height in outline units, from flat-topped letters.
    const float capHeight = -inkBounds (textOutline (light, "E")).getY();
    const float xHeight = -inkBounds (textOutline (light, "x")).getY();
    const float sy = 23.0f / capHeight; // capitals y 84..106: 23 rows
    const float baseline = 107.0f;      // the bottom edge of row 106
    // Lower case 16 rows high (y 91..106); the face's own would be 17 or 18.
    const float lowerCaseScale = (16.0f / sy) / xHeight;

    // Places a path's ink between x `left` and `right` (pixel edges), its
    // baseline on row 106.
    auto place = [&] (Path p, float left, float right)
    {
        const auto ink = inkBounds (p);
        const float sx = (right - left - 2.0f * inset) / ink.getWidth();
        p.applyTransform (juce::AffineTransform::translation (-ink.getX(), 0.0f)
                              .scaled (sx, sy)
                              .translated (left + inset, baseline));
        pa.path (p, white);
        if (report)
        {
            const auto b = inkBounds (p);
            std::printf ("  caption part: x %.2f..%.2f y %.2f..%.2f, width/height ratio %.3f\n", b.getX(),
                         b.getRight(), b.getY(), b.getBottom(), sx / sy);
        }
    };

    // "Zoziv", tracked in by 3 % of the cap height, in x 82..151.
    place (textOutline (light, "Zoziv", 0.0f, -0.03f * capHeight, lowerCaseScale), 82.0f, 152.0f);

    // The mark, raised.
    pa.path (
        fitted (textOutline (light, juce::String (juce::CharPointer_UTF8 ("\xc2\xae"))), {153, 162, 79, 87}),
        white);

    // The rest, from a space after the mark to x 720.
    const float space = advanceOf (light, " ") * sy;
    place (textOutline (light, "Ezoruvovoz Ivudaverida Vivevureri", 0.0f, 0.0f, lowerCaseScale),
           163.0f + space, 721.0f);
}

//==============================================================================
// The platform glyphs, each drawn in a unit square and fitted to its box.

Path windowsFlag()
{
    // Four panes of a flag waving to the right, 2 x 2 with a gap between.
    Path p;
    const float gap = 0.14f;
    const float half = (1.0f - gap) / 2.0f;
    auto pane = [&p] (float x0, float y0, float x1, float y1, float wave)
    {
        p.startNewSubPath (x0, y0 + wave);
        p.quadraticTo ((x0 + x1) / 2.0f, y0 - wave, x1, y0 + wave);
        p.lineTo (x1, y1 + wave);
        p.quadraticTo ((x0 + x1) / 2.0f, y1 - wave, x0, y1 + wave);
        p.closeSubPath();
    };
    const float wave = 0.05f;
    pane (0.0f, 0.0f, half, half, wave);
    pane (half + gap, 0.0f, 1.0f, half, wave);
    pane (0.0f, half + gap, half, 1.0f, wave);
    pane (half + gap, half + gap, 1.0f, 1.0f, wave);
    return p;
}

// The apple is drawn in two parts: the white body and leaf, then the bite,
// cut out by painting it in the cell's own colour (see drawGlyph).
Path appleBody()
{
    Path p;
    // The body, a heart-like outline, symmetric about x 0.5.
    p.startNewSubPath (0.5f, 0.30f);
    p.cubicTo (0.62f, 0.22f, 0.98f, 0.20f, 1.0f, 0.55f);
    p.cubicTo (1.0f, 0.82f, 0.80f, 1.0f, 0.68f, 1.0f);
    p.cubicTo (0.58f, 1.0f, 0.56f, 0.96f, 0.5f, 0.96f);
    p.cubicTo (0.44f, 0.96f, 0.42f, 1.0f, 0.32f, 1.0f);
    p.cubicTo (0.20f, 1.0f, 0.0f, 0.82f, 0.0f, 0.55f);
    p.cubicTo (0.02f, 0.20f, 0.38f, 0.22f, 0.5f, 0.30f);
    p.closeSubPath();
    // The leaf, above the body.
    p.startNewSubPath (0.50f, 0.24f);
    p.cubicTo (0.48f, 0.10f, 0.60f, 0.0f, 0.74f, 0.0f);
    p.cubicTo (0.76f, 0.14f, 0.64f, 0.24f, 0.50f, 0.24f);
    p.closeSubPath();
    return p;
}

Path appleBite()
{
    Path p;
    p.addEllipse (0.84f, 0.36f, 0.34f, 0.34f);
    return p;
}

Path penguinBody()
{
    Path p;
    p.addEllipse (0.25f, 0.0f, 0.50f, 0.42f);  // head
    p.addEllipse (0.14f, 0.26f, 0.72f, 0.68f); // body
    p.addEllipse (0.0f, 0.40f, 0.30f, 0.40f);  // left flipper
    p.addEllipse (0.70f, 0.40f, 0.30f, 0.40f); // right flipper
    p.addEllipse (0.12f, 0.86f, 0.34f, 0.14f); // left foot
    p.addEllipse (0.54f, 0.86f, 0.34f, 0.14f); // right foot
    p.setUsingNonZeroWinding (true);
    return p;
}

Path penguinMarks()
{
    Path p;
    p.addEllipse (0.38f, 0.12f, 0.08f, 0.10f); // eyes
    p.addEllipse (0.54f, 0.12f, 0.08f, 0.10f);
    Path beak;
    beak.addTriangle (0.42f, 0.26f, 0.58f, 0.26f, 0.5f, 0.33f);
    p.addPath (beak);
    // The belly's outline.
    Path belly;
    belly.addEllipse (0.28f, 0.44f, 0.44f, 0.42f);
    Path outline;
    juce::PathStrokeType (0.05f).createStrokedPath (outline, belly);
    p.addPath (outline);
    return p;
}

// Draws a two-part glyph: the white shape fitted to the box, then the marks
// (the apple's bite, the penguin's eyes and belly) in the cell's colour under
// the same transform.
void drawGlyph (Painter& pa, Path shape, Path marks, const Box& box, Colour cellColour)
{
    // Fit the shape's ink to the box; the marks follow the same map.
    const auto t = fitTo (shape, box);
    shape.applyTransform (t);
    pa.path (shape, rgb (0xffffff));
    if (!marks.isEmpty())
    {
        marks.applyTransform (t);
        // Keep the marks inside the box as well.
        pa.g.saveState();
        pa.g.reduceClipRegion (box.x0, box.y0, box.x1 - box.x0 + 1, box.y1 - box.y0 + 1);
        pa.path (marks, cellColour);
        pa.g.restoreState();
    }
}

//==============================================================================
struct CaptionCell
{
    int x0, x1;
    juce::uint32 fill, edge;
    const char* word;
    Box wordBox, glyphBox;
};

const CaptionCell captionCells[] = {
    {0, 265, 0x7b7b7b, 0x808080, "WINDOWS", {78, 193, 150, 164}, {200, 219, 148, 165}},
    {266, 533, 0x484747, 0x4e4d4d, "MACINTOSH", {347, 476, 149, 163}, {487, 501, 147, 164}},
    {534, 799, 0x848484, 0x8a8a8a, "LINUX", {611, 675, 150, 164}, {686, 703, 148, 167}},
};

void drawCaptionRow (Painter& pa, const juce::Typeface::Ptr& face)
{
    for (const auto& cell : captionCells)
    {
        pa.row (141, cell.x0, cell.x1, rgb (cell.edge));
        pa.fill (cell.x0, cell.x1, 142, 187, rgb (cell.fill));
        pa.row (188, cell.x0, cell.x1, rgb (cell.edge));

        const auto word = textOutline (face, cell.word);
        if (report)
        {
            const auto b = inkBounds (word);
            const auto a = cell.wordBox.area();
            std::printf ("%s: sx %.4f sy %.4f (ratio %.3f)\n", cell.word, a.getWidth() / b.getWidth(),
                         a.getHeight() / b.getHeight(),
                         (a.getWidth() / b.getWidth()) / (a.getHeight() / b.getHeight()));
        }
        pa.path (fitted (word, cell.wordBox), rgb (0xffffff));
    }

    drawGlyph (pa, windowsFlag(), {}, captionCells[0].glyphBox, rgb (captionCells[0].fill));
    drawGlyph (pa, appleBody(), appleBite(), captionCells[1].glyphBox, rgb (captionCells[1].fill));
    drawGlyph (pa, penguinBody(), penguinMarks(), captionCells[2].glyphBox, rgb (captionCells[2].fill));
}

//==============================================================================
// The grid, y 189..585, and its bottom edge at y 586.

struct GridColumn
{
    int x;             // first column of the run
    int x1;            // last column of the run
    juce::uint32 fill; // y 190..585 (and y 189 unless it is a wide cell)
    enum Kind
    {
        narrow,
        line,
        wideGrey,
        wideMac
    } kind;
};

const GridColumn gridColumns[] = {
    {0, 77, 0xffffff, GridColumn::narrow},      {78, 78, 0xc9c6c3, GridColumn::line},
    {79, 265, 0xdedede, GridColumn::wideGrey},  {266, 266, 0xc9c6c3, GridColumn::line},
    {267, 342, 0xffffff, GridColumn::narrow},   {343, 343, 0xfdfdfd, GridColumn::narrow},
    {344, 344, 0xeaeaea, GridColumn::narrow},   {345, 345, 0x86817c, GridColumn::line},
    {346, 532, 0xababab, GridColumn::wideMac},  {533, 533, 0xc1bebb, GridColumn::line},
    {534, 609, 0xffffff, GridColumn::narrow},   {610, 610, 0xc9c6c3, GridColumn::line},
    {611, 797, 0xdedede, GridColumn::wideGrey}, {798, 798, 0xc9c6c3, GridColumn::line},
    {799, 799, 0xffffff, GridColumn::narrow},
};

// The top line of each wide cell, at y 189, in its dividing line's colour.
juce::uint32 topEdgeOf (const GridColumn& c)
{
    return c.kind == GridColumn::wideMac ? 0x86817c : 0xc9c6c3;
}

juce::uint32 separatorOf (const GridColumn& c)
{
    switch (c.kind)
    {
    case GridColumn::wideGrey:
        return 0xbebebe;
    case GridColumn::wideMac:
        return 0x969696;
    case GridColumn::narrow:
    case GridColumn::line:
        break;
    }
    return 0xd7d7d7;
}

juce::uint32 bottomEdgeOf (const GridColumn& c)
{
    switch (c.kind)
    {
    case GridColumn::wideGrey:
        return 0x8a8885;
    case GridColumn::wideMac:
        return 0x464340;
    case GridColumn::narrow:
    case GridColumn::line:
        break;
    }
    return 0xa4a4a4;
}

// Darkens a colour by the factor that takes white to `shade`.
Colour shaded (juce::uint32 colour, juce::uint32 shade)
{
    const int f = (int) (shade & 0xff);
    auto scale = [f] (juce::uint32 v) { return (juce::uint8) ((v * (juce::uint32) f + 127) / 255); };
    return Colour (scale ((colour >> 16) & 0xff), scale ((colour >> 8) & 0xff), scale (colour & 0xff));
}

void drawGrid (Painter& pa)
{
    const juce::uint32 bottomShade[] = {0xfdfdfd, 0xfafafa, 0xf4f4f4, 0xededed, 0xe4e4e4, 0xd9d9d9, 0xcccccc};

    // The columns, with their top edges.
    for (const auto& c : gridColumns)
    {
        const bool wide = c.kind == GridColumn::wideGrey || c.kind == GridColumn::wideMac;
        pa.fill (c.x, c.x1, 189, 585, rgb (c.fill));
        if (wide)
            pa.row (189, c.x, c.x1, rgb (topEdgeOf (c)));
    }

    // The separators under rows 1..9, x 1..799, over the cells; the vertical
    // lines run through them.
    for (int n = 1; n <= 9; ++n)
    {
        const int y = 226 + 40 * (n - 1);
        for (const auto& c : gridColumns)
            if (c.kind != GridColumn::line)
                pa.row (y, juce::jmax (1, c.x), c.x1, rgb (separatorOf (c)));
    }

    // The bottom shade, y 579..585, in the narrow cells and on the lines.
    for (const auto& c : gridColumns)
        if (c.kind == GridColumn::narrow || c.kind == GridColumn::line)
            for (int i = 0; i < 7; ++i)
                pa.row (579 + i, c.x, c.x1, shaded (c.fill, bottomShade[i]));

    // The grid's bottom edge.
    for (const auto& c : gridColumns)
        pa.row (586, c.x, c.x1, rgb (bottomEdgeOf (c)));
}

void drawFooter (Painter& pa)
{
    pa.fill (0, width - 1, 587, 618, rgb (0x01243d));
}

//==============================================================================
// The application icon, designed on a 256 grid and drawn straight at each
// size (no pixel scaling): a rounded square in the header's blue with the
// footer's navy as its lower band, the logo's mark above and a download arrow
// on the band. The corners are transparent.
constexpr int iconSizes[] = {16, 32, 48, 64, 128, 256};

juce::Image drawIcon (int size, const juce::Typeface::Ptr& bold)
{
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    Painter pa (g);
    g.addTransform (juce::AffineTransform::scale ((float) size / 256.0f));

    const Rectangle<float> tile{8.0f, 8.0f, 240.0f, 240.0f};
    const float corner = 44.0f;
    Path square;
    square.addRoundedRectangle (tile, corner);
    pa.path (square, rgb (0x0071c5));

    // The band: the tile's lower part, cut off by the same rounded outline.
    g.saveState();
    g.reduceClipRegion (square);
    g.setColour (rgb (0x01243d));
    g.fillRect (tile.withTop (172.0f));
    g.restoreState();

    // The mark, centred above the band; below 48 px without its word and with
    // a ring at least 1.6 px wide.
    const auto markArea = logoBox.area();
    const float markScale = 176.0f / markArea.getWidth();
    const bool small = size < 48;
    const float pixelsPerUnit = markScale * (float) size / 256.0f;
    drawLogo (pa, bold,
              juce::AffineTransform::translation (-markArea.getCentreX(), -markArea.getCentreY())
                  .scaled (markScale)
                  .translated (128.0f, 88.0f),
              !small, small ? juce::jmax (2.6f, 1.6f / pixelsPerUnit) : 2.6f);

    // The arrow, pointing down onto the band's lower edge.
    Path arrow;
    arrow.addRectangle (114.0f, 156.0f, 28.0f, 40.0f);
    arrow.addTriangle (84.0f, 190.0f, 172.0f, 190.0f, 128.0f, 232.0f);
    arrow.setUsingNonZeroWinding (true);
    pa.path (arrow, rgb (0xffffff));

    return image;
}

//==============================================================================
bool writePng (const juce::Image& image, const juce::File& target)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    if (!format.writeImageToStream (image, png))
    {
        std::fprintf (stderr, "veltrane_artwork_generator: cannot encode the picture\n");
        return false;
    }

    target.getParentDirectory().createDirectory();
    if (!target.replaceWithData (png.getData(), png.getDataSize()))
    {
        std::fprintf (stderr, "veltrane_artwork_generator: cannot write %s\n",
                      target.getFullPathName().toRawUTF8());
        return false;
    }

    if (report)
        std::printf ("wrote %s, %d bytes\n", target.getFullPathName().toRawUTF8(), (int) png.getDataSize());
    return true;
}

// An .ico holding the icons as PNG images, which Windows reads at every size
// since Vista: a directory of entries, then each PNG file as it was written.
bool writeIco (const juce::File& dir)
{
    juce::MemoryOutputStream ico;
    ico.writeShort (0); // reserved
    ico.writeShort (1); // an icon, not a cursor
    ico.writeShort ((short) std::size (iconSizes));

    std::vector<juce::MemoryBlock> pngs;
    for (const int size : iconSizes)
        if (!dir.getChildFile ("veltrane-" + juce::String (size) + ".png")
                 .loadFileAsData (pngs.emplace_back()))
            return false;

    auto offset = 6 + 16 * (int) std::size (iconSizes);
    for (size_t i = 0; i < std::size (iconSizes); ++i)
    {
        const auto size = iconSizes[i];
        const auto bytes = (int) pngs[i].getSize();
        ico.writeByte ((char) (size >= 256 ? 0 : size)); // 0 stands for 256
        ico.writeByte ((char) (size >= 256 ? 0 : size));
        ico.writeByte (0); // no palette
        ico.writeByte (0);
        ico.writeShort (1);  // planes
        ico.writeShort (32); // bits per pixel
        ico.writeInt (bytes);
        ico.writeInt (offset);
        offset += bytes;
    }
    for (const auto& png : pngs)
        ico.write (png.getData(), png.getSize());

    const auto target = dir.getChildFile ("veltrane.ico");
    if (!target.replaceWithData (ico.getData(), ico.getDataSize()))
    {
        std::fprintf (stderr, "veltrane_artwork_generator: cannot write %s\n",
                      target.getFullPathName().toRawUTF8());
        return false;
    }
    if (report)
        std::printf ("wrote %s, %d bytes\n", target.getFullPathName().toRawUTF8(), (int) ico.getDataSize());
    return true;
}

int run (const juce::StringArray& args)
{
    juce::String output, iconDir;
    juce::File fontDir (VELTRANE_FONT_DIR);
    bool valid = true;

    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--fonts" && i + 1 < args.size())
            fontDir = juce::File (args[++i]);
        else if (args[i] == "--report")
            report = true;
        else if (args[i] == "--icons" && i + 1 < args.size() && iconDir.isEmpty())
            iconDir = args[++i];
        else if (output.isEmpty() && !args[i].startsWith ("--"))
            output = args[i];
        else
            valid = false;
    }

    // Either the artwork or the icons, never both in one run.
    if (!valid || output.isEmpty() == iconDir.isEmpty())
    {
        std::fprintf (stderr, "usage: veltrane_artwork_generator OUTPUT.png [--fonts DIR] [--report]\n"
                              "       veltrane_artwork_generator --icons DIR [--fonts DIR] [--report]\n");
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();

    if (iconDir.isNotEmpty())
    {
        const auto bold = loadTypeface (fontDir.getChildFile ("DejaVuSans-Bold.ttf"));
        if (bold == nullptr)
            return 1;

        for (const int size : iconSizes)
            if (!writePng (drawIcon (size, bold), cwd.getChildFile (iconDir).getChildFile (
                                                      "veltrane-" + juce::String (size) + ".png")))
                return 1;
        return writeIco (cwd.getChildFile (iconDir)) ? 0 : 1;
    }

    const auto light = loadTypeface (fontDir.getChildFile ("DejaVuSans-ExtraLight.ttf"));
    const auto bold = loadTypeface (fontDir.getChildFile ("DejaVuSans-Bold.ttf"));
    if (light == nullptr || bold == nullptr)
        return 1;

    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        Painter pa (g);
        drawHeader (pa);
        drawLogo (pa, bold);
        drawProductCaption (pa, light);
        drawCaptionRow (pa, bold);
        drawGrid (pa);
        drawFooter (pa);
    }

    // An opaque picture: written as 8-bit RGB without alpha.
    return writePng (image.convertedToFormat (juce::Image::RGB), cwd.getChildFile (output)) ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    // Fonts and images need the framework's shut-down objects, not a display.
    juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String (juce::CharPointer_UTF8 (argv[i])));

    return run (args);
}
