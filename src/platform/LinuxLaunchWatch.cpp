#include "LinuxLaunchWatch.h"

#include <juce_events/juce_events.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace veltrane
{

namespace
{
// All watches of the process, on the message thread only.
std::vector<LinuxLaunchWatch*>& allWatches()
{
    static std::vector<LinuxLaunchWatch*> watches;
    return watches;
}

// The parent pid from /proc/PID/stat; the name field before it may hold any byte.
std::optional<int> parentOf (const char* pid)
{
    char path[64];
    std::snprintf (path, sizeof (path), "/proc/%s/stat", pid);
    const auto fd = ::open (path, O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return std::nullopt;

    char buffer[512];
    const auto length = ::read (fd, buffer, sizeof (buffer) - 1);
    ::close (fd);

    if (length <= 0)
        return std::nullopt;

    buffer[length] = 0;
    const auto* nameEnd = std::strrchr (buffer, ')');
    int parent = 0;
    char state = 0;

    if (nameEnd == nullptr || std::sscanf (nameEnd + 1, " %c %d", &state, &parent) != 2)
        return std::nullopt;

    return parent;
}

// The process's children, running or ended and not yet reaped; nothing when
// /proc cannot be read, since then no launch can be judged.
std::optional<std::vector<int>> currentChildren()
{
    auto* proc = ::opendir ("/proc");

    if (proc == nullptr)
        return std::nullopt;

    const auto self = (int) ::getpid();
    std::vector<int> found;

    while (const auto* entry = ::readdir (proc))
    {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;

        if (parentOf (entry->d_name) == self)
            found.push_back (std::atoi (entry->d_name));
    }

    ::closedir (proc);
    return found;
}
} // namespace

LinuxLaunchWatch::LinuxLaunchWatch (Clock::duration period)
    : startupPeriod (period)
{
    // Children from before the watch are not its launches.
    if (const auto existing = currentChildren())
        for (const auto pid : *existing)
            children[pid] = {};

    allWatches().push_back (this);
}

LinuxLaunchWatch::~LinuxLaunchWatch()
{
    auto& watches = allWatches();
    watches.erase (std::remove (watches.begin(), watches.end(), this), watches.end());
}

void LinuxLaunchWatch::watchNewestLaunch (std::function<void()> onFailure)
{
    const auto now = currentChildren();

    if (!now.has_value())
        return;

    bool foundNew = false;

    for (const auto pid : *now)
    {
        if (children.count (pid) != 0)
            continue;

        // Only the click's own fork can be new: the reaper runs on this thread too,
        // so nothing was collected between the fork and this look.
        children[pid] = {Clock::now(), foundNew ? std::function<void()>() : onFailure};
        foundNew = true;
    }

    if (!foundNew && onFailure != nullptr)
        juce::MessageManager::callAsync (std::move (onFailure));
}

void LinuxLaunchWatch::childEnded (int pid, int waitStatus)
{
    // A copy: a failure report may create or delete watches.
    const auto watches = allWatches();

    for (auto* watch : watches)
        watch->handleChildEnded (pid, waitStatus);
}

void LinuxLaunchWatch::handleChildEnded (int pid, int waitStatus)
{
    const auto found = children.find (pid);

    if (found == children.end())
        return;

    auto launch = std::move (found->second);
    children.erase (found);

    const auto succeeded = WIFEXITED (waitStatus) && WEXITSTATUS (waitStatus) == 0;
    const auto stillStarting = Clock::now() - launch.started <= startupPeriod;

    if (!succeeded && stillStarting && launch.onFailure != nullptr)
        launch.onFailure();
}

int LinuxLaunchWatch::getNumWatched() const noexcept
{
    int open = 0;

    for (const auto& child : children)
        if (child.second.onFailure != nullptr && Clock::now() - child.second.started <= startupPeriod)
            ++open;

    return open;
}

} // namespace veltrane
