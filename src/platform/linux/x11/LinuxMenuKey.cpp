#include "LinuxMenuKey.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/keysym.h>

namespace veltrane
{

bool LinuxMenuKey::isDown()
{
    // The framework's code for a keysym of the 0xff00 page is its low byte with
    // the extended-key flag, as in F1's; it keeps the state of every X key,
    // including those it drops.
    const auto extendedFlag = juce::KeyPress::F1Key & ~(int) (XK_F1 & 0xff);
    return juce::KeyPress::isKeyCurrentlyDown ((int) (XK_Menu & 0xff) | extendedFlag);
}

} // namespace veltrane
