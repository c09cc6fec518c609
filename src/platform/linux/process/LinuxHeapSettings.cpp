#include "LinuxHeapSettings.h"

#include <malloc.h>

namespace veltrane
{

void LinuxHeapSettings::apply() noexcept
{
    // Setting it at all turns the threshold's growth off.
    mallopt (M_MMAP_THRESHOLD, mappedBlockThreshold);
    // The artwork's worker would otherwise get an arena of its own, whose pages
    // stay resident once the decode has freed what it held there.
    mallopt (M_ARENA_MAX, 1);
}

} // namespace veltrane
