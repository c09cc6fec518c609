// Counts the instructions of single repaints under callgrind:
//
//   valgrind --tool=callgrind --instr-atstart=no veltrane_repaint_cost
//
// Each case is warmed up uninstrumented (glyph and gradient caches fill on
// first use), then exactly one call runs instrumented and its counts are
// dumped as a part of its own, named after the case. Outside valgrind the
// cases just run once; --describe prints the decoded artwork's storage and
// --save DIR writes what each case painted as PNG files.

#include "BenchWindow.h"
#include "EmbeddedTypeface.h"
#include "GUI.h"
#include "RestingLooks.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace
{

constexpr int warmUpRounds = 3;

juce::File saveDirectory;

juce::String formatName (juce::Image::PixelFormat format)
{
    return format == juce::Image::ARGB ? "argb" : "rgb";
}

void measure (const juce::String& name, juce::Image& target, const std::function<void (juce::Image&)>& paint)
{
    for (int i = 0; i < warmUpRounds; ++i)
        paint (target);

    CALLGRIND_START_INSTRUMENTATION;
    paint (target);
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT (name.toRawUTF8());

    std::printf ("case %s %d %d\n", name.toRawUTF8(), target.getWidth(), target.getHeight());

    if (saveDirectory != juce::File())
    {
        auto file = saveDirectory.getChildFile (name + ".png");
        file.deleteFile();

        if (auto stream = file.createOutputStream())
            juce::PNGImageFormat().writeImageToStream (target, *stream);
    }
}

void describeArtwork()
{
    const auto image = juce::ImageCache::getFromMemory (veltrane::GUI::embeddedArtworkData(),
                                                        (int) veltrane::GUI::embeddedArtworkSize());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto bytes = (long long) pixels.lineStride * image.getHeight();

    std::printf ("artwork_png_bytes %d\n", (int) veltrane::GUI::embeddedArtworkSize());
    std::printf ("artwork_format %s\n", image.isARGB() ? "ARGB" : image.isRGB() ? "RGB" : "other");
    std::printf ("artwork_size %d %d\n", image.getWidth(), image.getHeight());
    std::printf ("artwork_pixel_stride %d\n", pixels.pixelStride);
    std::printf ("artwork_line_stride %d\n", pixels.lineStride);
    std::printf ("artwork_bytes %lld\n", bytes);

    // The pictures the widgets at rest are drawn from, after one full repaint.
    {
        veltrane::GUI panel;
        panel.setSize (810, 650);
        juce::Image target (juce::Image::ARGB, 810, 650, true, juce::SoftwareImageType());
        juce::Graphics g (target);
        panel.paintEntireComponent (g, true);
        std::printf ("resting_pictures %d\n", panel.getRestingLooks().getNumPictures());
        std::printf ("resting_picture_bytes %zu\n", panel.getRestingLooks().getPictureBytes());
    }

    // The typeface every widget text ends up in.
    const juce::Font font;
    std::printf ("default_typeface %s %s\n", font.getTypefacePtr()->getName().toRawUTF8(),
                 font.getTypefacePtr()->getStyle().toRawUTF8());
}

// The panel as a window at that desktop scale renders it: not measured, only
// written with --save, so that a change to the painting can be checked to leave
// every pixel as it was at each scale.
void saveScaledPanels()
{
    veltrane::GUI panel;
    panel.setSize (810, 650);

    for (auto scale : {1.0f, 1.5f, 2.0f, 3.0f})
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (810 * scale), juce::roundToInt (650 * scale),
                           true, juce::SoftwareImageType());

        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            panel.paintEntireComponent (g, true);
        }

        auto file =
            saveDirectory.getChildFile ("panel-full-810x650-argb-at-" + juce::String (scale, 1) + "x.png");
        file.deleteFile();

        if (auto stream = file.createOutputStream())
            juce::PNGImageFormat().writeImageToStream (image, *stream);
    }
}

void runCases()
{
    for (auto format : {juce::Image::ARGB, juce::Image::RGB})
    {
        const auto suffix = "-" + formatName (format);

        {
            veltrane::GUI panel;

            for (auto size : {juce::Point<int> (800, 620), juce::Point<int> (810, 650)})
            {
                panel.setSize (size.x, size.y);
                juce::Image image (format, size.x, size.y, true, juce::SoftwareImageType());
                const auto dims = juce::String (size.x) + "x" + juce::String (size.y);

                measure ("panel-full-" + dims + suffix, image,
                         [&panel] (juce::Image& target)
                         {
                             juce::Graphics g (target);
                             panel.paintEntireComponent (g, true);
                         });

                // The same with every widget's picture taken again, as at the first frame.
                measure ("panel-full-taking-pictures-" + dims + suffix, image,
                         [&panel] (juce::Image& target)
                         {
                             for (auto* widget : panel.getChildren())
                                 widget->repaint();

                             juce::Graphics g (target);
                             panel.paintEntireComponent (g, true);
                         });

                measure ("panel-own-paint-" + dims + suffix, image,
                         [&panel] (juce::Image& target)
                         {
                             juce::Graphics g (target);
                             panel.paint (g);
                         });
            }
        }

        {
            juce::Image source (juce::Image::RGB, veltrane::GUI::artworkWidth, veltrane::GUI::artworkHeight,
                                true, juce::SoftwareImageType());
            source.clear (source.getBounds(), juce::Colour (0xff3070c0));
            juce::Image image (format, 810, 650, true, juce::SoftwareImageType());

            measure ("reference-copy-fill-810x650" + suffix, image,
                     [&source] (juce::Image& target)
                     {
                         juce::Graphics g (target);
                         g.fillAll (juce::Colour (veltrane::GUI::fillColour));
                         g.drawImageAt (source, 0, 0);
                     });

            // The same copy from an opaque ARGB image, as a converted artwork would be.
            const auto argbSource = source.convertedToFormat (juce::Image::ARGB);

            measure ("reference-copy-argb-source-fill-810x650" + suffix, image,
                     [&argbSource] (juce::Image& target)
                     {
                         juce::Graphics g (target);
                         g.fillAll (juce::Colour (veltrane::GUI::fillColour));
                         g.drawImageAt (argbSource, 0, 0);
                     });

            measure ("reference-fill-810x650" + suffix, image,
                     [] (juce::Image& target)
                     {
                         juce::Graphics g (target);
                         g.fillAll (juce::Colour (veltrane::GUI::fillColour));
                     });
        }

        // What a window paints per frame, with and without the panel.
        for (auto withPanel : {true, false})
        {
            auto window = veltrane::bench::makeWindow (withPanel, veltrane::bench::Placement::offDesktop);
            juce::Image image (format, 800, 620, true, juce::SoftwareImageType());

            measure (juce::String (withPanel ? "window-veltrane-800x620" : "window-baseline-800x620") +
                         suffix,
                     image,
                     [&window] (juce::Image& target)
                     {
                         juce::Graphics g (target);
                         window->paintEntireComponent (g, true);
                     });
        }
    }
}

} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    // As the app does before its first widget.
    veltrane::EmbeddedTypeface::installAsDefault();
    bool describe = false;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--describe")
            describe = true;
        else if (arg == "--save" && i + 1 < argc)
            saveDirectory = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else
        {
            std::fprintf (stderr, "usage: veltrane_repaint_cost [--describe] [--save DIR]\n");
            return 2;
        }
    }

    if (describe)
    {
        describeArtwork();
        return 0;
    }

    if (saveDirectory != juce::File())
        saveDirectory.createDirectory();

    runCases();

    if (saveDirectory != juce::File())
        saveScaledPanels();

    juce::ImageCache::releaseUnusedImages();
    return 0;
}
