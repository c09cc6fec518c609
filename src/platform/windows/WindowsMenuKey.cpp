#include "WindowsMenuKey.h"

#include <windows.h>

namespace veltrane
{

bool WindowsMenuKey::isDown()
{
    // The state as of the key message being handled, not as of now: a quick
    // press may be over by the time its message comes.
    return (GetKeyState (VK_APPS) & 0x8000) != 0;
}

} // namespace veltrane
