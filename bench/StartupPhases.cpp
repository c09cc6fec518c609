// Splits what the panel adds to start-up into phases, in one fresh process:
//
//   veltrane_startup_phases [--scan-fonts-first | --embedded-typeface FILE]
//   veltrane_startup_phases --write-typeface FILE
//
// Prints one line per phase: wall milliseconds, and resident memory (VmRSS)
// and its high-water mark (VmHWM) in KiB after the phase. The phases follow
// the app's order: build the panel (which decodes the artwork), then paint it
// whole for the first time (the first text drawn makes the framework scan
// every font file it can find), then paint it again. The framework's own
// start (its display connection, desktop and look-and-feel) comes first, as
// in the app, so it is not counted as the panel's. A second decode of the
// artwork on its own comes last. --scan-fonts-first does
// the scan as a phase of its own before the panel, to separate it from glyph
// rendering.
//
// An experiment on avoiding the scan: --write-typeface stores the glyph
// outlines of the default typeface's Latin-1 characters in the framework's
// own typeface format; --embedded-typeface loads such a file and makes it
// the look-and-feel's default sans-serif typeface before the panel exists,
// which is what an app with the outlines compiled in would do.

#include "GUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include "ProcStatus.h"

#include <fstream>
#include <memory>
#include <string>

namespace
{

long readStatusKiB (const char* name)
{
    return veltrane::bench::readStatusKiB ("self", name);
}

template <typename Fn>
void phase (const char* name, Fn&& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    std::printf ("phase %s %.3f %ld %ld\n", name, elapsed.count(), readStatusKiB ("VmRSS"),
                 readStatusKiB ("VmHWM"));
}

} // namespace

int writeTypeface (const juce::File& file)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    auto source = juce::Font().getTypefacePtr();
    juce::CustomTypeface typeface;
    typeface.setCharacteristics (source->getName(), source->getStyle(), source->getAscent(), L' ');
    typeface.addGlyphsFromOtherTypeface (*source, 1, 255);

    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && typeface.writeToStream (out) ? 0 : 1;
}

int main (int argc, char** argv)
{
    const juce::String mode (argc > 1 ? argv[1] : "");
    const juce::File typefaceFile (argc > 2 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[2])
                                            : juce::File());

    if (mode == "--write-typeface")
        return writeTypeface (typefaceFile);

    const bool scanFontsFirst = mode == "--scan-fonts-first";
    const bool embeddedTypeface = mode == "--embedded-typeface";

    std::printf ("phase process-start 0 %ld %ld\n", readStatusKiB ("VmRSS"), readStatusKiB ("VmHWM"));

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> framework;
    // The app has all of this in place before its panel exists.
    phase ("framework-init",
           [&]
           {
               framework = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
               (void) juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
               (void) juce::Desktop::getInstance().getDefaultLookAndFeel();
           });

    {
        std::unique_ptr<veltrane::GUI> panel;
        juce::Image image (juce::Image::ARGB, 800, 620, true, juce::SoftwareImageType());

        if (embeddedTypeface)
            phase ("embedded-typeface-load",
                   [&]
                   {
                       juce::FileInputStream in (typefaceFile);
                       juce::Typeface::Ptr typeface = new juce::CustomTypeface (in);
                       juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (typeface);
                   });

        if (scanFontsFirst)
        {
            int families = 0;
            phase ("font-scan", [&] { families = juce::Font::findAllTypefaceNames().size(); });
            std::printf ("families %d\n", families);
        }

        phase ("panel-construction",
               [&]
               {
                   panel = std::make_unique<veltrane::GUI>();
                   panel->setSize (800, 620);
               });

        const auto paintOnce = [&]
        {
            juce::Graphics g (image);
            panel->paintEntireComponent (g, true);
        };

        phase ("first-paint", paintOnce);
        phase ("second-paint", paintOnce);
        phase ("panel-destruction", [&] { panel.reset(); });

        // Last, so that its allocations do not shape the panel's.
        phase ("artwork-decode-only",
               []
               {
                   auto decoded = juce::ImageFileFormat::loadFrom (veltrane::GUI::embeddedArtworkData(),
                                                                   veltrane::GUI::embeddedArtworkSize());
                   (void) decoded;
               });
    }

    phase ("framework-shutdown", [&] { framework.reset(); });
    return 0;
}
