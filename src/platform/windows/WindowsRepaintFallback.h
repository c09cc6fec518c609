#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{

/** Repaints that do not wait for a vblank that never comes.

    The Windows peer only collects a component's repaint requests
    (HWNDComponentPeer::repaint) and hands them to Windows from its vblank
    callback (onVBlank, driven by VSyncThread's IDXGIOutput::WaitForVBlank).
    Where that wait delivers nothing, as under Wine, whose WaitForVBlank is a
    stub, every window keeps its first frame: armed links, the focus ring and
    menu highlights never show.

    While vblanks arrive this only checks now and then that they still do; once
    none has come for a while it dispatches every window's pending repaints
    itself, at about the display's rate, until they come again. */
class WindowsRepaintFallback final : private juce::Timer
{
public:
    /** Watches the vblanks of the display that the window is on. */
    explicit WindowsRepaintFallback (juce::Component& window);
    ~WindowsRepaintFallback() override;

    /** How long without a vblank counts as none coming. */
    static constexpr int staleAfterMs = 100;

private:
    void timerCallback() override;

    juce::uint32 lastVBlankMs = 0;
    bool dispatching = true;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowsRepaintFallback)
};

} // namespace veltrane
