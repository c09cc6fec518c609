#pragma once

namespace veltrane
{

/** The keyboard's Menu key (VK_APPS), which the Windows peer treats as a
    modifier: HWNDComponentPeer::doKeyDown reports it only as a change of key
    state, never as a key press. */
class WindowsMenuKey final
{
public:
    /** Whether the Menu key is down now; asked from keyStateChanged. */
    static bool isDown();

    WindowsMenuKey() = delete;
};

} // namespace veltrane
