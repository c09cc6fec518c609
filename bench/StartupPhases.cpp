// Splits what the panel adds to start-up into phases, in one fresh process:
//
//   veltrane_startup_phases [--system-fonts | --scan-fonts-first]
//
// Prints one line per phase: wall milliseconds, and resident memory (VmRSS)
// and its high-water mark (VmHWM) in KiB after the phase. By default the
// phases follow the app's order: the artwork decode starts on its worker as
// the process starts, the framework starts (its display connection, desktop
// and look-and-feel, not counted as the panel's), the embedded typeface is
// installed, the panel is built, painted whole for the first time (taking the
// decoded artwork) and painted again. A second decode of the artwork on its
// own comes last.
//
// --system-fonts is the program as it was before its typeface was compiled
// in: the artwork decoded while the panel is built, and the first text drawn
// making the framework scan every font file it can find. --scan-fonts-first
// does the same with the scan as a phase of its own before the panel, to
// separate it from glyph rendering.

#include "ArtworkPreload.h"
#include "EmbeddedTypeface.h"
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

int main (int argc, char** argv)
{
    const juce::String mode (argc > 1 ? argv[1] : "");
    const bool scanFontsFirst = mode == "--scan-fonts-first";
    const bool systemFonts = scanFontsFirst || mode == "--system-fonts";

    if (!systemFonts)
        veltrane::ArtworkPreload::start (veltrane::GUI::embeddedArtworkData(),
                                         veltrane::GUI::embeddedArtworkSize());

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

        if (!systemFonts)
            phase ("typeface-install", [] { veltrane::EmbeddedTypeface::installAsDefault(); });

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
