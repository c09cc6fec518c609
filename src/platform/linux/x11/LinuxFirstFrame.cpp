#include "LinuxFirstFrame.h"

namespace veltrane
{

void LinuxFirstFrame::show (juce::Component& window)
{
    window.setVisible (true);

    if (auto* peer = window.getPeer())
        peer->performAnyPendingRepaintsNow();
}

} // namespace veltrane
