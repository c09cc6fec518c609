#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{

/** Shows a top-level window and draws its first frame at once.

    The Linux peer sends the window's bounds to the X server again when it
    makes its image for the first paint (LinuxRepaintManager::
    performAnyPendingRepaintsNow), and takes the window manager's frame off the
    position only once it has read _NET_FRAME_EXTENTS. When that first paint
    comes on a later timer, after the window manager has framed the window but
    before the framework has read the frame, the window moves down and right by
    its frame (seen under fluxbox). Painted right after the map request, before
    the window manager can have taken the window, the request asks for the
    same place as the size hints. */
class LinuxFirstFrame final
{
public:
    static void show (juce::Component& window);

    LinuxFirstFrame() = delete;
};

} // namespace veltrane
