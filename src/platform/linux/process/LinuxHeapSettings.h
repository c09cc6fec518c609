#pragma once

namespace veltrane
{

/** Keeps memory that the program has freed from staying resident.

    glibc's malloc hands out blocks from 128 KiB up as mappings of their own,
    returned to the system when freed, but raises that threshold to the size of
    each such block freed. The start-up decodes (the artwork's 1.9 MiB work
    buffer on its worker, the window's icons) so lift it to 2 MiB, and the
    decodes and property buffers after it come from the heap: freed in the
    middle of it, they stay resident for the life of the process. Fixing the
    threshold at its default keeps it there. One arena serves every thread:
    the worker's own would keep 64 KiB resident after its decode, for the
    3 KiB still in use there. */
class LinuxHeapSettings final
{
public:
    /** Call first thing in main, before any thread starts. */
    static void apply() noexcept;

    /** Blocks from this size up are mapped on their own. */
    static constexpr int mappedBlockThreshold = 128 * 1024;

    LinuxHeapSettings() = delete;
};

} // namespace veltrane
