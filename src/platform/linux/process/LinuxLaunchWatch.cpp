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
#include <string>
#include <vector>

namespace veltrane
{

namespace
{
// The parent pid from /proc/PID/stat; the name field before it may hold any byte.
std::optional<int> parentOf (int pid)
{
    char path[64];
    std::snprintf (path, sizeof (path), "/proc/%d/stat", pid);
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

std::vector<int> numericEntries (DIR* directory)
{
    std::vector<int> numbers;

    while (const auto* entry = ::readdir (directory))
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9')
            numbers.push_back (std::atoi (entry->d_name));

    return numbers;
}

// Every process whose parent is this one: a walk through all of /proc.
std::optional<std::vector<int>> childrenByScan()
{
    auto* proc = ::opendir ("/proc");

    if (proc == nullptr)
        return std::nullopt;

    const auto self = (int) ::getpid();
    std::vector<int> found;

    for (const auto pid : numericEntries (proc))
        if (parentOf (pid) == self)
            found.push_back (pid);

    ::closedir (proc);
    return found;
}

// The children the kernel lists per thread: a few small reads, but a list read
// while other children come and go may miss one.
std::optional<std::vector<int>> childrenByTaskLists()
{
    auto* tasks = ::opendir ("/proc/self/task");

    if (tasks == nullptr)
        return std::nullopt;

    bool anyList = false;
    std::vector<int> found;

    for (const auto tid : numericEntries (tasks))
    {
        char path[64];
        std::snprintf (path, sizeof (path), "/proc/self/task/%d/children", tid);
        const auto fd = ::open (path, O_RDONLY | O_CLOEXEC);

        if (fd < 0)
            continue;

        anyList = true;
        std::string text;
        char buffer[256];

        for (ssize_t length; (length = ::read (fd, buffer, sizeof (buffer))) > 0;)
            text.append (buffer, (size_t) length);

        ::close (fd);

        for (const auto& pid : juce::StringArray::fromTokens (juce::String (text), " \n", {}))
            if (pid.isNotEmpty())
                found.push_back (pid.getIntValue());
    }

    ::closedir (tasks);

    if (!anyList)
        return std::nullopt;

    return found;
}

// The process's children, running or ended and not yet reaped; nothing when
// /proc cannot be read, since then no launch can be judged.
std::optional<std::vector<int>> currentChildren (bool thorough)
{
    if (!thorough)
        if (auto listed = childrenByTaskLists())
            return listed;

    return childrenByScan();
}
} // namespace

LinuxLaunchWatch::LinuxLaunchWatch (LinuxSignals& reaperToHear, Clock::duration period)
    : reaper (reaperToHear)
    , startupPeriod (period)
{
    // Children from before the watch are not its launches.
    if (const auto existing = currentChildren (false))
        for (const auto pid : *existing)
            children[pid] = {};

    reaper.addChildListener (this);
}

LinuxLaunchWatch::~LinuxLaunchWatch()
{
    reaper.removeChildListener (this);
}

void LinuxLaunchWatch::watchNewestLaunch (std::function<void()> onFailure)
{
    // Only the click's own fork can be new: the reaper runs on this thread too, so
    // nothing was collected between the fork and this look. A failure is only
    // believed once the slower, complete walk agrees.
    for (const auto thorough : {false, true})
    {
        const auto now = currentChildren (thorough);

        if (!now.has_value())
            return;

        bool foundNew = false;

        for (const auto pid : *now)
        {
            if (children.count (pid) != 0)
                continue;

            children[pid] = {Clock::now(), foundNew ? std::function<void()>() : onFailure};
            foundNew = true;
        }

        if (foundNew)
            return;
    }

    if (onFailure != nullptr)
        juce::MessageManager::callAsync (std::move (onFailure));
}

void LinuxLaunchWatch::childEnded (int pid, int waitStatus)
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
