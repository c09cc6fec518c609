#include "WindowsRepaintFallback.h"

#include <utility>

namespace veltrane
{

namespace
{
constexpr int dispatchIntervalMs = 16; // about one frame
constexpr int checkIntervalMs = 250;
} // namespace

WindowsRepaintFallback::WindowsRepaintFallback (juce::Component& window)
    : vblank (&window,
              [this]
              {
                  lastVBlankMs = juce::Time::getMillisecondCounter();

                  // The framework paints from here itself: only look in now and then.
                  if (std::exchange (dispatching, false))
                      startTimer (checkIntervalMs);
              })
{
    startTimer (dispatchIntervalMs);
}

WindowsRepaintFallback::~WindowsRepaintFallback()
{
    stopTimer();
}

void WindowsRepaintFallback::timerCallback()
{
    if (!dispatching)
    {
        if (juce::Time::getMillisecondCounter() - lastVBlankMs < (juce::uint32) staleAfterMs)
            return;

        dispatching = true;
        startTimer (dispatchIntervalMs);
    }

    // Every window of the program: the main one, message windows and open menus.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->performAnyPendingRepaintsNow();
}

} // namespace veltrane
