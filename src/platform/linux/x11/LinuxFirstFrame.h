#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{

/** Draws a top-level window's first frame as soon as it has been shown, and
    keeps the exposures of its mapping from drawing it a second time.

    The Linux peer sends the window's bounds to the X server again when it
    makes its image for the first paint (LinuxRepaintManager::
    performAnyPendingRepaintsNow), and takes the window manager's frame off the
    position only once it has read _NET_FRAME_EXTENTS. When that first paint
    comes on a later timer, after the window manager has framed the window but
    before the framework has read the frame, the window moves down and right by
    its frame (seen under fluxbox). Painted right after the map request, before
    the window manager can have taken the window, the request asks for the
    same place as the size hints.

    The X server answers the mapping with Expose events, and the peer repaints
    the whole window for them on its next frame: the same picture once more.
    An Expose that the server sent before it processed the request carrying
    the first frame's image is covered by that image, which then reached a
    window already mapped, and is dropped as it is read; one sent after it
    (a window manager that maps the window only once the image has gone to a
    window not yet shown, or anything that uncovers the window later) is
    not. The event's serial tells the two apart: it is the last of the
    program's requests that the server had processed when it sent the event. */
class LinuxFirstFrame final
{
public:
    /** Paints the window, which must have been made visible, at once. */
    explicit LinuxFirstFrame (juce::Component& window);
    ~LinuxFirstFrame();

    /** True when an Expose of the window with this serial was sent before the
        server had processed the request that drew the first frame's image. */
    static bool isCoveredByFirstFrame (unsigned long exposeSerial, unsigned long imageRequest) noexcept;

private:
    bool covers (unsigned long exposeSerial) const noexcept;

    void* display = nullptr;
    unsigned long windowHandle = 0;
    unsigned long imageRequest = 0;
    bool imageSent = false;

    friend struct LinuxFirstFrameFilter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxFirstFrame)
};

} // namespace veltrane
