#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace veltrane::bench
{

/** Reads one "Name:   123 kB" line of a /proc/<pid>/status file ("self" for this
    process); -1 when the field is missing. */
inline long readStatusKiB (const std::string& process, const char* name)
{
    std::ifstream in ("/proc/" + process + "/status");
    std::string line;
    const auto prefix = std::string (name) + ":";

    while (std::getline (in, line))
        if (line.compare (0, prefix.size(), prefix) == 0)
            return std::strtol (line.c_str() + prefix.size(), nullptr, 10);

    return -1;
}

} // namespace veltrane::bench
