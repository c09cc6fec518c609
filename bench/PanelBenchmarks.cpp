// Wall-clock micro-benchmarks of the panel: building it, repainting all of it
// into a software image, and one Generate click.

#include "EmbeddedTypeface.h"
#include "GUI.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace
{

juce::Image::PixelFormat formatFor (const benchmark::State& state)
{
    return state.range (2) == 0 ? juce::Image::ARGB : juce::Image::RGB;
}

juce::Button* findButton (juce::Component& panel, const juce::String& name)
{
    for (auto* child : panel.getChildren())
        if (child->getName() == name)
            return dynamic_cast<juce::Button*> (child);

    return nullptr;
}

// The artwork stays in the framework's image cache between panels, as it does
// for a second panel in a running app.
void BM_PanelConstructionCachedArtwork (benchmark::State& state)
{
    const auto keepsArtworkCached = std::make_unique<veltrane::GUI>();

    for (auto _ : state)
    {
        auto panel = std::make_unique<veltrane::GUI>();
        benchmark::DoNotOptimize (panel.get());
        state.PauseTiming();
        panel.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_PanelConstructionCachedArtwork)->Unit (benchmark::kMicrosecond);

// What the app pays once at start-up: the artwork is decoded as well.
void BM_PanelConstructionDecodingArtwork (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto panel = std::make_unique<veltrane::GUI>();
        benchmark::DoNotOptimize (panel.get());
        state.PauseTiming();
        panel.reset();
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_PanelConstructionDecodingArtwork)->Unit (benchmark::kMicrosecond);

// The decode alone, for comparison with the construction above.
void BM_ArtworkDecode (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto image = juce::ImageFileFormat::loadFrom (veltrane::GUI::embeddedArtworkData(),
                                                      veltrane::GUI::embeddedArtworkSize());
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_ArtworkDecode)->Unit (benchmark::kMicrosecond);

// Arguments: width, height, 0 for ARGB or 1 for RGB.
void BM_FullRepaint (benchmark::State& state)
{
    veltrane::GUI panel;
    const auto width = (int) state.range (0), height = (int) state.range (1);
    panel.setSize (width, height);
    juce::Image image (formatFor (state), width, height, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
    }

    state.counters["pixels/s"] =
        benchmark::Counter ((double) width * height, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel (formatFor (state) == juce::Image::ARGB ? "ARGB" : "RGB");
}
BENCHMARK (BM_FullRepaint)
    ->Args ({800, 620, 0})
    ->Args ({810, 650, 0})
    ->Args ({800, 620, 1})
    ->Args ({810, 650, 1})
    ->Unit (benchmark::kMicrosecond);

// The floor a repaint is compared with: one fill and one opaque 800 x 619 copy.
void BM_ReferenceCopyAndFill (benchmark::State& state)
{
    const auto width = (int) state.range (0), height = (int) state.range (1);
    juce::Image source (juce::Image::RGB, veltrane::GUI::artworkWidth, veltrane::GUI::artworkHeight, true,
                        juce::SoftwareImageType());
    source.clear (source.getBounds(), juce::Colour (0xff3070c0));
    juce::Image image (formatFor (state), width, height, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (veltrane::GUI::fillColour));
        g.drawImageAt (source, 0, 0);
    }

    state.SetLabel (formatFor (state) == juce::Image::ARGB ? "ARGB" : "RGB");
}
BENCHMARK (BM_ReferenceCopyAndFill)
    ->Args ({810, 650, 0})
    ->Args ({810, 650, 1})
    ->Unit (benchmark::kMicrosecond);

// A Generate click that arms its row's link for the first time: the panel is
// rebuilt, untimed, after all 30 rows are armed.
void BM_ButtonClickedFirstTime (benchmark::State& state)
{
    std::unique_ptr<veltrane::GUI> panel;
    std::vector<juce::Button*> buttons;
    size_t next = 0;

    const auto rebuild = [&]
    {
        panel.reset();
        panel = std::make_unique<veltrane::GUI>();
        buttons.clear();

        for (int n = 1; n <= 30; ++n)
            buttons.push_back (findButton (*panel, "btn" + juce::String (n)));

        next = 0;
    };

    rebuild();

    for (auto _ : state)
    {
        if (next == buttons.size())
        {
            state.PauseTiming();
            rebuild();
            state.ResumeTiming();
        }

        panel->buttonClicked (buttons[next++]);
    }
}
BENCHMARK (BM_ButtonClickedFirstTime)->Unit (benchmark::kMicrosecond);

// The same click again on an armed row (entry 16, Macintosh 2020).
void BM_ButtonClickedAgain (benchmark::State& state)
{
    veltrane::GUI panel;
    auto* button = findButton (panel, "btn16");
    panel.buttonClicked (button);

    for (auto _ : state)
        panel.buttonClicked (button);
}
BENCHMARK (BM_ButtonClickedAgain)->Unit (benchmark::kMicrosecond);

} // namespace

int main (int argc, char** argv)
{
    // The widgets need the framework's GUI layer; it may open the display.
    const juce::ScopedJuceInitialiser_GUI framework;
    // As the app does before its first widget.
    veltrane::EmbeddedTypeface::installAsDefault();

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
