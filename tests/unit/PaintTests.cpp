// Painting the panel: the light grey fill, the artwork drawn
// unscaled at the top-left corner, the strips beyond it, clipped repaints,
// the shared decoded image, an artwork that cannot be decoded, and every
// pixel painted whatever lay beneath.

#include "GUI.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

using veltrane::GUI;

namespace
{
constexpr juce::uint32 fill = 0xffe3e3e3;
// Right and bottom edges are exclusive: contains() accepts (799, 618) but rejects x = 800 and y =
// 619, which the tests count as beyond the artwork.
const juce::Rectangle<int> artworkArea{0, 0, 800, 619};

// Decodes the bytes afresh instead of asking the image cache, so the expected pixels do not depend
// on what a panel does with a shared image. The stream reads the embedded bytes in place, without
// a copy. A failed decode gives an invalid image.
juce::Image decodedArtwork()
{
    juce::MemoryInputStream in (GUI::embeddedArtworkData(), GUI::embeddedArtworkSize(), false);
    return juce::PNGImageFormat().decodeImage (in);
}

// The software image type keeps drawing in JUCE's own renderer, with pixels in plain memory, so
// exact comparisons do not hang on the platform's native graphics.
juce::Image softwareImage (int w, int h, juce::Colour background = juce::Colour (0x00000000))
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    if (!background.isTransparent())
        image.clear (image.getBounds(), background);
    return image;
}

// Resizes the panel as a side effect, then paints it with its children onto a transparent image.
// Pixels that nothing paints stay 0x00000000 and so cannot pass for the fill.
juce::Image renderPanel (GUI& panel, int w, int h)
{
    panel.setSize (w, h);
    auto image = softwareImage (w, h);
    juce::Graphics g (image);
    panel.paintEntireComponent (g, true);
    return image;
}

juce::uint32 argbAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

// Widening an unsigned value to 64 bits adds no sign bits, so 0xffe3e3e3 keeps eight digits; the
// padding turns a transparent pixel's single 0 into 0x00000000.
std::string hex (juce::uint32 argb)
{
    return ("0x" + juce::String::toHexString ((juce::int64) argb).paddedLeft ('0', 8)).toStdString();
}

// The areas that the panel's widgets paint over. The four caption links draw
// nothing (they have no text), so the artwork must show through them.
std::vector<juce::Rectangle<int>> paintingWidgetBounds (GUI& panel)
{
    std::vector<juce::Rectangle<int>> result;
    for (auto* child : panel.getChildren())
    {
        // The cast is null for the buttons and the label, which therefore count as painting; a
        // link is left out just when its text is empty.
        auto* link = dynamic_cast<juce::HyperlinkButton*> (child);
        if (link != nullptr && link->getButtonText().isEmpty())
            continue;
        result.push_back (child->getBounds());
    }
    return result;
}

bool covered (const std::vector<juce::Rectangle<int>>& areas, int x, int y)
{
    for (const auto& r : areas)
        if (r.contains (x, y))
            return true;
    return false;
}

// A software renderer that counts the images it is asked to draw.
class CountingRenderer final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawImage (const juce::Image& image, const juce::AffineTransform& transform) override
    {
        ++imagesDrawn;
        // These are the bounds of the source image, not of the place it lands; drawing from a
        // cut-out section would show up as smaller bounds.
        lastImageBounds = image.getBounds();
        juce::LowLevelGraphicsSoftwareRenderer::drawImage (image, transform);
    }

    int imagesDrawn = 0;
    juce::Rectangle<int> lastImageBounds;
};

// Calls the panel's paint alone on a target prefilled with `sentinel`,
// through a context clipped to `clip`.
struct ClippedPaint
{
    juce::Image image;
    int imagesDrawn;
    juce::Rectangle<int> lastImageBounds;
};

// Calls paint() directly, so no child widget draws and none adds to the count. The panel must
// already have its size, since the target takes its dimensions from it. Pixels outside the clip
// should keep the sentinel, which shows any painting that escapes.
ClippedPaint paintClipped (GUI& panel, juce::Rectangle<int> clip, juce::Colour sentinel)
{
    auto image = softwareImage (panel.getWidth(), panel.getHeight(), sentinel);
    CountingRenderer renderer (image);
    {
        juce::Graphics g (renderer);
        g.reduceClipRegion (clip);
        panel.paint (g);
    }
    return {image, renderer.imagesDrawn, renderer.lastImageBounds};
}

void expectArtworkUncoveredAndFillBeyond (int w, int h)
{
    SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));

    const auto artwork = decodedArtwork();
    ASSERT_TRUE (artwork.isValid());

    GUI panel;
    const auto image = renderPanel (panel, w, h);
    const auto widgets = paintingWidgetBounds (panel);

    int compared = 0, wrongArtwork = 0, wrongFill = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto actual = argbAt (image, x, y);
            if (!artworkArea.contains (x, y))
            {
                // The count goes up on a mismatch alone, and the first three are reported by
                // position; at 810 x 650 a missing fill would otherwise print 31,300 messages.
                if (actual != fill && ++wrongFill <= 3)
                    ADD_FAILURE() << "beyond the artwork at (" << x << ", " << y << "): " << hex (actual);
                continue;
            }
            // Pixels beyond the artwork were judged before this test, so a widget reaching out
            // there would count as wrong fill instead of being skipped.
            if (covered (widgets, x, y))
                continue;
            ++compared;
            const auto expected = argbAt (artwork, x, y);
            if (actual != expected && ++wrongArtwork <= 3)
                ADD_FAILURE() << "artwork at (" << x << ", " << y << "): " << hex (actual) << ", expected "
                              << hex (expected);
        }

    EXPECT_EQ (0, wrongArtwork);
    EXPECT_EQ (0, wrongFill);
    // Guards against a hollow pass: of 800 * 619 = 495,200 artwork pixels, more than 247,600 must
    // have been compared and not skipped as covered.
    EXPECT_GT (compared, 800 * 619 / 2);
}
} // namespace

//==============================================================================
TEST (Painting, AtTheOpeningAndLargestSizesTheArtworkShowsUnchangedAndTheStripsBeyondAreFill)
{
    // The opening size leaves row 619 beyond the artwork; the largest adds both strips.
    for (auto [w, h] : {std::pair{800, 620}, std::pair{810, 650}})
        expectArtworkUncoveredAndFillBeyond (w, h);
}

TEST (Painting, TheWidgetsPaintOverTheArtwork)
{
    const auto artwork = decodedArtwork();
    GUI panel;
    const auto image = renderPanel (panel, 800, 620);

    // The first Generate button (2, 192, 76, 32) and its release link (88, 196, 168, 24).
    for (auto bounds : {juce::Rectangle<int> (2, 192, 76, 32), juce::Rectangle<int> (88, 196, 168, 24)})
    {
        // Counts pixels that differ from the bare artwork. The limit of 20 is low against 76 * 32
        // = 2432 and 168 * 24 = 4032 pixels, because a link's text touches few of them.
        int changed = 0;
        for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
            for (int x = bounds.getX(); x < bounds.getRight(); ++x)
                changed += argbAt (image, x, y) != argbAt (artwork, x, y) ? 1 : 0;
        EXPECT_GT (changed, 20) << bounds.toString();
    }
}

TEST (Painting, ARepaintConfinedToAStripBeyondTheArtworkFillsItAndDrawsNoImage)
{
    GUI panel;
    panel.setSize (810, 650);
    const auto sentinel = juce::Colour (0xffff00ff);

    for (auto strip : {juce::Rectangle<int> (0, 619, 810, 31), juce::Rectangle<int> (800, 0, 10, 650),
                       juce::Rectangle<int> (300, 630, 40, 10)})
    {
        SCOPED_TRACE (strip.toString().toStdString());
        const auto result = paintClipped (panel, strip, sentinel);
        EXPECT_EQ (0, result.imagesDrawn);

        int wrong = 0;
        for (int y = 0; y < 650; ++y)
            for (int x = 0; x < 810; ++x)
            {
                const auto expected = strip.contains (x, y) ? fill : sentinel.getARGB();
                if (argbAt (result.image, x, y) != expected)
                    ++wrong;
            }
        EXPECT_EQ (0, wrong);
    }
}

TEST (Painting, ARepaintOverlappingTheArtworkDrawsItOnlyThere)
{
    const auto artwork = decodedArtwork();
    GUI panel;
    panel.setSize (800, 620);
    const auto sentinel = juce::Colour (0xffff00ff);

    // A button's area, and a band across the artwork's bottom edge.
    for (auto area : {juce::Rectangle<int> (2, 192, 76, 32), juce::Rectangle<int> (0, 600, 800, 20)})
    {
        SCOPED_TRACE (area.toString().toStdString());
        const auto result = paintClipped (panel, area, sentinel);
        EXPECT_EQ (1, result.imagesDrawn);
        EXPECT_EQ (artwork.getBounds(), result.lastImageBounds) << "the whole artwork is the source";

        int wrong = 0;
        for (int y = 0; y < 620; ++y)
            for (int x = 0; x < 800; ++x)
            {
                // Three outcomes are possible: sentinel outside the area, artwork inside it, and
                // fill inside it but beyond the artwork. In the band of rows 600 to 619 the
                // artwork ends at row 618, so row 619 must be fill.
                juce::uint32 expected = sentinel.getARGB();
                if (area.contains (x, y))
                    expected = artworkArea.contains (x, y) ? argbAt (artwork, x, y) : fill;
                if (argbAt (result.image, x, y) != expected)
                    ++wrong;
            }
        EXPECT_EQ (0, wrong);
    }
}

TEST (Painting, ASecondPanelSharesTheFirstPanelsDecodedImage)
{
    auto first = std::make_unique<GUI>();

    // The cache's image for the embedded bytes: held by the cache, the first
    // panel and this handle.
    const auto cached =
        juce::ImageCache::getFromMemory (GUI::embeddedArtworkData(), (int) GUI::embeddedArtworkSize());
    ASSERT_TRUE (cached.isValid());
    // The exact count holds only if no other panel or handle is alive at this point; one left over
    // from elsewhere would raise it.
    const int withOnePanel = cached.getReferenceCount();
    EXPECT_EQ (3, withOnePanel);

    // A second panel takes one more reference to the same pixels: it was given
    // the cached image, not a decode of its own.
    auto second = std::make_unique<GUI>();
    EXPECT_EQ (withOnePanel + 1, cached.getReferenceCount());

    // What both panels draw is that image.
    for (auto* panel : {first.get(), second.get()})
    {
        const auto result = paintClipped (*panel, artworkArea, juce::Colour (0xffff00ff));
        EXPECT_EQ (1, result.imagesDrawn);
        int wrong = 0;
        for (int y = 0; y < 619; ++y)
            for (int x = 0; x < 800; ++x)
                wrong += argbAt (result.image, x, y) != argbAt (cached, x, y) ? 1 : 0;
        EXPECT_EQ (0, wrong);
    }

    // Counts run 3, 4, 3, 2: each panel gives back its one reference when destroyed, leaving the
    // cache and this test's handle.
    second.reset();
    EXPECT_EQ (withOnePanel, cached.getReferenceCount());
    first.reset();
    EXPECT_EQ (withOnePanel - 1, cached.getReferenceCount());
}

TEST (Painting, AnArtworkOfOtherDimensionsIsStretchedTo800By619)
{
    // A 40 x 20 picture: left half red, right half blue.
    juce::Image small (juce::Image::RGB, 40, 20, false, juce::SoftwareImageType());
    small.clear ({0, 0, 20, 20}, juce::Colour (0xffff0000));
    small.clear ({20, 0, 20, 20}, juce::Colour (0xff0000ff));
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (small, png));

    GUI panel (png.getData(), png.getDataSize());
    const auto image = renderPanel (panel, 810, 650);

    // Away from the middle and from widgets: red left, blue right, fill beyond.
    EXPECT_EQ (hex (0xffff0000), hex (argbAt (image, 30, 130)));
    // Stretching scales x by 800 / 40 = 20, so the colour change at column 20 lands on x = 400.
    // Interpolation may mix red and blue near that line, so the samples at 380 and 420 stay 20
    // pixels clear of it.
    EXPECT_EQ (hex (0xffff0000), hex (argbAt (image, 380, 615)));
    EXPECT_EQ (hex (0xff0000ff), hex (argbAt (image, 420, 130)));
    EXPECT_EQ (hex (0xff0000ff), hex (argbAt (image, 790, 615)));
    EXPECT_EQ (hex (0xff0000ff), hex (argbAt (image, 799, 618)));
    EXPECT_EQ (hex (fill), hex (argbAt (image, 805, 300)));
    EXPECT_EQ (hex (fill), hex (argbAt (image, 100, 619)));
}

namespace
{
void expectFillAndWidgetsOnly (const void* data, size_t size)
{
    GUI panel (data, size);
    EXPECT_EQ (68, panel.getNumChildComponents());

    const auto image = renderPanel (panel, 810, 650);
    const auto widgets = paintingWidgetBounds (panel);

    int wrong = 0;
    for (int y = 0; y < 650; ++y)
        for (int x = 0; x < 810; ++x)
            if (!covered (widgets, x, y) && argbAt (image, x, y) != fill)
                ++wrong;
    EXPECT_EQ (0, wrong) << "everything but the widgets shows the fill colour";

    // The widgets still paint: the first Generate button and link.
    int buttonPixels = 0, linkPixels = 0;
    for (int y = 192; y < 224; ++y)
        for (int x = 2; x < 78; ++x)
            buttonPixels += argbAt (image, x, y) != fill ? 1 : 0;
    for (int y = 196; y < 220; ++y)
        for (int x = 88; x < 256; ++x)
            linkPixels += argbAt (image, x, y) != fill ? 1 : 0;
    // A button fills most of its area, so over 1216 of its 2432 pixels must differ; a link draws
    // text alone and needs just 21.
    EXPECT_GT (buttonPixels, 76 * 32 / 2);
    EXPECT_GT (linkPixels, 20);

    // A clipped repaint over the artwork's place draws no image either.
    EXPECT_EQ (0, paintClipped (panel, artworkArea, juce::Colour (0xffff00ff)).imagesDrawn);
}
} // namespace

TEST (Painting, ArtworkThatCannotBeDecodedOrIsEmptyLeavesTheFillAndTheWidgets)
{
    static const char notAPicture[] = "these bytes are no picture at all, in no format the framework knows";
    // C++ has no arrays of length zero, so one byte supplies a non-null pointer, and the size of 0
    // passed below makes the input empty.
    static const juce::uint8 nothing[1] = {0};
    const std::tuple<const char*, const void*, size_t> inputs[] = {
        {"undecodable bytes", notAPicture, sizeof (notAPicture)},
        {"no bytes at all", nothing, 0},
    };

    for (const auto& [what, data, size] : inputs)
    {
        SCOPED_TRACE (what);
        expectFillAndWidgetsOnly (data, size);
    }
}

namespace
{
juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream png;
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. The
    // returned block holds its own copy and outlives the stream.
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, png));
    return png.getMemoryBlock();
}

juce::Image renderScaledOver (GUI& panel, float scale, juce::Colour beneath)
{
    auto image = softwareImage (juce::roundToInt (810 * scale), juce::roundToInt (650 * scale), beneath);
    juce::Graphics g (image);
    // The panel keeps its logical size of 810 x 650; scaling the context alone enlarges it, as on
    // a high-density display.
    g.addTransform (juce::AffineTransform::scale (scale));
    panel.paintEntireComponent (g, true);
    return image;
}
} // namespace

TEST (Painting, EveryPixelIsPaintedWhateverLayBeneathAtEveryScale)
{
    // The fill beneath the artwork may be left out only where the artwork hides
    // it: painted over two different colours, the panel must give the same pixels.
    juce::Image translucent (juce::Image::ARGB, 800, 619, true, juce::SoftwareImageType());
    // An alpha of 0x80 lets about half of whatever lies beneath through, so a fill left out here
    // would show.
    translucent.clear (translucent.getBounds(), juce::Colour (0x80204080));
    juce::Image small (juce::Image::RGB, 40, 20, false, juce::SoftwareImageType());
    small.clear (small.getBounds(), juce::Colour (0xff336699));

    const std::pair<const char*, juce::MemoryBlock> artworks[] = {
        {"the embedded artwork", juce::MemoryBlock (GUI::embeddedArtworkData(), GUI::embeddedArtworkSize())},
        {"a translucent artwork", pngOf (translucent)},
        {"a smaller artwork, stretched", pngOf (small)},
    };

    for (const auto& [what, data] : artworks)
    {
        GUI panel (data.getData(), data.getSize());
        panel.setSize (810, 650);

        // A scale of 1.5 puts the artwork's bottom edge at 619 * 1.5 = 928.5, in the middle of a
        // pixel row. The artwork covers that row in part, so the fill must be painted beneath it
        // or the old colour would show.
        for (auto scale : {1.0f, 1.5f, 2.0f})
        {
            const auto overMagenta = renderScaledOver (panel, scale, juce::Colour (0xffff00ff));
            const auto overGreen = renderScaledOver (panel, scale, juce::Colour (0xff00ff00));

            int differing = 0;
            for (int y = 0; y < overMagenta.getHeight(); ++y)
                for (int x = 0; x < overMagenta.getWidth(); ++x)
                    differing += argbAt (overMagenta, x, y) != argbAt (overGreen, x, y) ? 1 : 0;
            EXPECT_EQ (0, differing) << what << " at " << scale << " x";
        }
    }
}
