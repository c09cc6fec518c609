#pragma once

namespace veltrane
{

/** The keyboard's Menu key, which the framework's X11 key handling never turns
    into a key press: of the keysyms in the 0xff00 page it passes on only cursor,
    editing and function keys, so XK_Menu reaches components as a key-state
    change and nothing else. */
class LinuxMenuKey final
{
public:
    /** Whether the Menu key is down now; asked from keyStateChanged. */
    static bool isDown();

    LinuxMenuKey() = delete;
};

} // namespace veltrane
