// Times deleting a shown main window (the app deletes its panel first,
// hidden, then takes the window off the desktop) in three ways: as it is,
// after hiding it, and after taking it off the desktop:
//
//   veltrane_teardown_cost [ROUNDS]
//
// Needs an X server with a window manager (tests/support/with-xvfb.sh --wm). While a
// window is showing, every child the panel deletes asks the X server whether
// the window is minimised (one round trip per widget); once it is hidden or
// off the desktop it is not showing, so its children go without asking.

#include "BenchWindow.h"
#include "EmbeddedTypeface.h"
#include "GUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace juce
{
// The framework's own step of its event loop; its modal loops are compiled out.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{

void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

std::unique_ptr<juce::DocumentWindow> showWindow (bool withPanel)
{
    auto window = veltrane::bench::makeWindow (withPanel, veltrane::bench::Placement::shownCentred);
    pumpMessages (300);
    return window;
}

enum class Before
{
    nothing,
    hide,
    removeFromDesktop
};

double timeTeardown (bool withPanel, Before before)
{
    auto window = showWindow (withPanel);
    const auto start = std::chrono::steady_clock::now();

    if (before == Before::hide)
        window->setVisible (false);
    else if (before == Before::removeFromDesktop)
        window->removeFromDesktop();

    window.reset();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    pumpMessages (50);
    return elapsed.count();
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    // As the app does before its first widget.
    veltrane::EmbeddedTypeface::installAsDefault();
    const int rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 9;

    struct Case
    {
        const char* name;
        bool withPanel;
        Before before;
        std::vector<double> times;
    };

    Case cases[] = {{"panel-window-as-is", true, Before::nothing, {}},
                    {"panel-window-hidden-first", true, Before::hide, {}},
                    {"panel-window-off-desktop-first", true, Before::removeFromDesktop, {}},
                    {"empty-window-as-is", false, Before::nothing, {}}};

    for (int r = 0; r < rounds; ++r)
        for (auto& c : cases)
            c.times.push_back (timeTeardown (c.withPanel, c.before));

    for (auto& c : cases)
        std::printf ("teardown %s median %.3f ms min %.3f max %.3f n %d\n", c.name, median (c.times),
                     *std::min_element (c.times.begin(), c.times.end()),
                     *std::max_element (c.times.begin(), c.times.end()), (int) c.times.size());

    juce::ImageCache::releaseUnusedImages();
    return 0;
}
