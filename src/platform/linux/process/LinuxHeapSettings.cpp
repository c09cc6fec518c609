#include "LinuxHeapSettings.h"

#include <malloc.h>

namespace veltrane
{

void LinuxHeapSettings::apply() noexcept
{
    // Setting it at all turns the threshold's growth off.
    mallopt (M_MMAP_THRESHOLD, mappedBlockThreshold);
}

} // namespace veltrane
