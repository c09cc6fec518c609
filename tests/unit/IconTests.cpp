// The application icons in resources/icons: what they look like, and that the
// artwork generator draws exactly the committed files.

#include "GeneratorRun.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using veltrane::test::runGenerator;

namespace
{
// Splits the comma-separated VELTRANE_ICON_SIZES and keeps its order, which the .ico check relies
// on for matching entries to sizes. A token that is not a number would become size 0.
std::vector<int> iconSizes()
{
    std::vector<int> sizes;
    for (const auto& s : juce::StringArray::fromTokens (VELTRANE_ICON_SIZES, ",", {}))
        sizes.push_back (s.getIntValue());
    return sizes;
}

juce::String fileNameFor (int size)
{
    return "veltrane-" + juce::String (size) + ".png";
}

juce::File committedIcon (int size)
{
    return juce::File (VELTRANE_COMMITTED_ICON_DIR).getChildFile (fileNameFor (size));
}

// A file that cannot be opened or decoded gives an invalid image and no test failure of its own,
// so callers check isValid() or the bounds before comparing pixels.
juce::Image decodePng (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (!in.openedOk())
        return {};
    return juce::PNGImageFormat().decodeImage (in);
}

/** A fresh directory, removed with its contents at the end of the scope. */
class ScopedTemporaryDirectory final
{
public:
    ScopedTemporaryDirectory() { directory.createDirectory(); }
    ~ScopedTemporaryDirectory() { directory.deleteRecursively(); }

    // createTempFile only picks an unused name; the constructor's body runs after this initialiser
    // and makes the directory. Whether that worked is left to the test, which asks isDirectory().
    const juce::File directory = juce::File::createTempFile ("veltrane-icons");

private:
    JUCE_DECLARE_NON_COPYABLE (ScopedTemporaryDirectory)
};

// Pads to eight digits so that a low alpha still shows: 0x000071c5 gives #000071c5, not #71c5.
std::string hex (juce::uint32 argb)
{
    return ("#" + juce::String::toHexString ((juce::int64) argb).paddedLeft ('0', 8)).toStdString();
}

// Walks over the area of a only, so the caller first makes sure that both images have the same
// bounds.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int different = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++different;
    return different;
}

/** Checks a Windows .ico: one entry per icon size, in order, each a PNG with
    the pixels of the committed icon of that size, inside the file. */
void expectIcoOfTheIconSet (const juce::File& file)
{
    SCOPED_TRACE (file.getFullPathName().toStdString());
    juce::MemoryBlock ico;
    ASSERT_TRUE (file.loadFileAsData (ico));
    const auto* bytes = static_cast<const juce::uint8*> (ico.getData());
    // Numbers in an .ico are little-endian, whatever the byte order of the machine running the
    // test.
    const auto u16 = [&] (size_t at) { return (int) juce::ByteOrder::littleEndianShort (bytes + at); };
    const auto u32 = [&] (size_t at) { return (size_t) juce::ByteOrder::littleEndianInt (bytes + at); };

    const auto sizes = iconSizes();
    // The header takes 6 bytes and each directory entry 16, so three sizes would need at least 54.
    // Checked first, because the reads below index straight into the block.
    ASSERT_GE (ico.getSize(), 6 + 16 * sizes.size());
    EXPECT_EQ (u16 (0), 0);
    EXPECT_EQ (u16 (2), 1); // an icon, not a cursor
    ASSERT_EQ (u16 (4), (int) sizes.size());

    for (size_t i = 0; i < sizes.size(); ++i)
    {
        SCOPED_TRACE (sizes[i]);
        const auto entry = 6 + 16 * i;
        // Width and height have one byte each, which ends at 255, so the format writes 256 as 0.
        EXPECT_EQ (bytes[entry] == 0 ? 256 : bytes[entry], sizes[i]);
        EXPECT_EQ (bytes[entry + 1] == 0 ? 256 : bytes[entry + 1], sizes[i]);
        EXPECT_EQ (u16 (entry + 4), 1);
        EXPECT_EQ (u16 (entry + 6), 32);
        const auto length = u32 (entry + 8), offset = u32 (entry + 12);
        // Keeps the stream below within the loaded bytes; as it is told not to copy them, ico has
        // to outlive it.
        ASSERT_LE (offset + length, ico.getSize());

        juce::MemoryInputStream in (bytes + offset, length, false);
        const auto image = juce::PNGImageFormat().decodeImage (in);
        const auto kept = decodePng (committedIcon (sizes[i]));
        ASSERT_TRUE (image.isValid());
        ASSERT_EQ (image.getBounds(), kept.getBounds());
        EXPECT_EQ (differingPixels (image, kept), 0);
    }
}
} // namespace

//==============================================================================
TEST (Icons, EachSizeIsASquareWithTransparentCornersAndTheTileInside)
{
    // With an empty list the loop would check nothing and the test would pass.
    ASSERT_FALSE (iconSizes().empty());

    for (const int size : iconSizes())
    {
        SCOPED_TRACE (size);
        const auto image = decodePng (committedIcon (size));
        ASSERT_TRUE (image.isValid()) << committedIcon (size).getFullPathName();
        EXPECT_EQ (image.getWidth(), size);
        EXPECT_EQ (image.getHeight(), size);
        ASSERT_TRUE (image.hasAlphaChannel());

        // Outside the rounded tile nothing is drawn.
        for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "corner " << x << ", " << y;

        // The header's blue beside the mark, the footer's navy beside the arrow.
        const auto at = [&] (float u, float v)
        { return image.getPixelAt ((int) (u * (float) size), (int) (v * (float) size)).getARGB(); };
        // Fractions of the size let one set of points serve each icon: at 48 px, (0.1, 0.5) is cut
        // down to pixel (4, 24).
        EXPECT_EQ (at (0.1f, 0.5f), 0xff0071c5u) << hex (at (0.1f, 0.5f));
        EXPECT_EQ (at (0.1f, 0.85f), 0xff01243du) << hex (at (0.1f, 0.85f));
        // The arrow's head, white, in the middle of the band.
        EXPECT_EQ (at (0.5f, 0.8f), 0xffffffffu) << hex (at (0.5f, 0.8f));
    }
}

TEST (Icons, TheMarkShowsItsWordFromMediumSizesOn)
{
    // The logo's colour is drawn over a blue area inside the ring at 48 px and
    // more (the word), and not at the small sizes, which leave the word out.
    for (const int size : iconSizes())
    {
        SCOPED_TRACE (size);
        const auto image = decodePng (committedIcon (size));
        ASSERT_TRUE (image.isValid());

        int markPixels = 0;
        // Scans a band above the middle; at 48 px it is rows 13 to 19 and columns 14 to 32. The
        // tile's blue has no red at all, so a red above 0xa0 marks a pixel of a lighter colour.
        for (int y = (int) (0.28f * (float) size); y < (int) (0.42f * (float) size); ++y)
            for (int x = (int) (0.3f * (float) size); x < (int) (0.7f * (float) size); ++x)
                if (image.getPixelAt (x, y).getRed() > 0xa0)
                    ++markPixels;

        if (size >= 48)
            EXPECT_GT (markPixels, 0);
        else
            EXPECT_EQ (markPixels, 0);
    }
}

//==============================================================================
TEST (IconRegeneration, TheGeneratorRedrawsTheCommittedIcons)
{
    VELTRANE_SKIP_UNLESS_GENERATOR_FONTS_MATCH();

    // Holds the generator's output and is removed even when an ASSERT below leaves the test early.
    const ScopedTemporaryDirectory temporary;
    const auto& dir = temporary.directory;
    ASSERT_TRUE (dir.isDirectory());

    const auto run = runGenerator ({"--icons", dir.getFullPathName()});
    ASSERT_EQ (run.exitCode, 0u) << run.output;

    // Exactly the sizes the install rules know, here and in the source tree.
    juce::StringArray expectedNames, written, committed;
    for (const int size : iconSizes())
        expectedNames.add (fileNameFor (size));
    expectedNames.add ("veltrane.ico");
    for (const auto& f : dir.findChildFiles (juce::File::findFiles, false))
        written.add (f.getFileName());
    for (const auto& f :
         juce::File (VELTRANE_COMMITTED_ICON_DIR).findChildFiles (juce::File::findFiles, false))
        committed.add (f.getFileName());
    // Directory listings come in no fixed order, so all three lists are sorted before comparing. A
    // missing file fails the test as well as a surplus one, which means a new file in the
    // committed directory must also be expected here.
    expectedNames.sort (false);
    written.sort (false);
    committed.sort (false);
    EXPECT_EQ (written, expectedNames);
    EXPECT_EQ (committed, expectedNames);

    for (const int size : iconSizes())
    {
        SCOPED_TRACE (size);
        const auto fresh = decodePng (dir.getChildFile (fileNameFor (size)));
        const auto kept = decodePng (committedIcon (size));
        ASSERT_TRUE (fresh.isValid());
        ASSERT_TRUE (kept.isValid());
        ASSERT_EQ (fresh.getBounds(), kept.getBounds());

        int different = 0;
        // Each differing pixel is counted, but only the first five are reported; the increment
        // sits after && so that it runs only for a difference.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (fresh.getPixelAt (x, y) != kept.getPixelAt (x, y) && ++different <= 5)
                    ADD_FAILURE() << "(" << x << ", " << y << "): regenerated "
                                  << hex (fresh.getPixelAt (x, y).getARGB()) << ", committed "
                                  << hex (kept.getPixelAt (x, y).getARGB());
        EXPECT_EQ (different, 0) << "run `cmake --build BUILD --target regenerate-icons` after changing the "
                                    "generator";
    }

    // The entries are compared by pixel with the committed PNG files, so a different compression
    // of the same picture still passes.
    expectIcoOfTheIconSet (dir.getChildFile ("veltrane.ico"));
}

TEST (Icons, TheWindowsIconHoldsEverySizeOfTheIconSet)
{
    expectIcoOfTheIconSet (juce::File (VELTRANE_COMMITTED_ICON_DIR).getChildFile ("veltrane.ico"));
}

TEST (IconRegeneration, TheGeneratorRefusesMixedOrIncompleteRequests)
{
    // In order: no request, --icons without its directory, a picture mixed with --icons, --icons
    // given twice, and two pictures.
    const juce::StringArray refused[] = {
        {},
        {"--icons"},
        {"picture.png", "--icons", "dir"},
        {"--icons", "one", "--icons", "two"},
        {"picture.png", "other.png"},
    };

    for (const auto& arguments : refused)
    {
        SCOPED_TRACE (arguments.joinIntoString (" ").toStdString());
        const auto run = runGenerator (arguments);
        EXPECT_EQ (run.exitCode, 2u);
        EXPECT_TRUE (run.output.contains ("usage:")) << run.output;
    }
}
