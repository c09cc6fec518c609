/*
 * Gives popup menu windows no style flags, the shadow's included.
 */
#include "WindowsMenuLooks.h"

namespace veltrane
{

int WindowsMenuLooks::getMenuWindowFlags()
{
    return 0;
}

} // namespace veltrane
