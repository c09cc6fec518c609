#include "WindowsLaunchWatch.h"

#include "BrowserLink.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <utility>

namespace veltrane
{

namespace
{
ULONGLONG ticks (FILETIME time)
{
    return (ULONGLONG (time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

ULONGLONG creationTimeOf (HANDLE process)
{
    FILETIME created{}, exited{}, kernel{}, user{};

    if (!GetProcessTimes (process, &created, &exited, &kernel, &user))
        return 0;

    return ticks (created);
}

ULONGLONG timeNow()
{
    FILETIME now{};
    GetSystemTimeAsFileTime (&now);
    return ticks (now);
}
} // namespace

WindowsLaunchWatch::WindowsLaunchWatch (Clock::duration period)
    : startupPeriod (period)
    , lastLook (timeNow())
{
}

WindowsLaunchWatch::~WindowsLaunchWatch()
{
    stopTimer();

    for (auto& launch : launches)
        CloseHandle (static_cast<HANDLE> (launch.process));
}

std::vector<unsigned long> WindowsLaunchWatch::currentChildren()
{
    std::vector<unsigned long> children;
    const auto snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPPROCESS, 0);

    if (snapshot == INVALID_HANDLE_VALUE)
        return children;

    const auto self = GetCurrentProcessId();
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof (entry);

    for (auto more = Process32FirstW (snapshot, &entry); more; more = Process32NextW (snapshot, &entry))
        if (entry.th32ParentProcessID == self && entry.th32ProcessID != self)
            children.push_back (entry.th32ProcessID);

    CloseHandle (snapshot);
    return children;
}

void WindowsLaunchWatch::watchNewestLaunch (std::function<void()> onFailure)
{
    // ShellExecute's own refusal: nothing was started.
    if (BrowserLink::newestLaunchFailed())
    {
        if (onFailure != nullptr)
            juce::MessageManager::callAsync (std::move (onFailure));

        return;
    }

    // The program it started has only just been made: it is listed now, even
    // one about to fail. Only children made since the last look are new: ids
    // are used again, and a parent id names this process in a process made
    // before it too, one whose parent had the id before.
    const auto since = std::exchange (lastLook, timeNow());

    for (const auto id : currentChildren())
    {
        if (onFailure == nullptr)
            break;

        // A clock tick may hold both: one watched already is an earlier launch's.
        if (std::any_of (launches.begin(), launches.end(), [id] (const Launch& l) { return l.id == id; }))
            continue;

        const auto process = OpenProcess (SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);

        if (process == nullptr)
            continue;

        if (creationTimeOf (process) < since)
        {
            CloseHandle (process);
            continue;
        }

        launches.push_back ({process, id, Clock::now(), std::move (onFailure)});
        onFailure = nullptr;
    }

    if (!launches.empty() && !isTimerRunning())
        startTimer (100);
}

void WindowsLaunchWatch::timerCallback()
{
    const auto now = Clock::now();
    std::vector<std::function<void()>> failed;

    for (auto it = launches.begin(); it != launches.end();)
    {
        const auto process = static_cast<HANDLE> (it->process);
        const auto ended = WaitForSingleObject (process, 0) == WAIT_OBJECT_0;
        DWORD status = 0;

        if (ended && GetExitCodeProcess (process, &status) && status != 0)
            failed.push_back (std::move (it->onFailure));

        if (ended || now - it->started > startupPeriod)
        {
            CloseHandle (process);
            it = launches.erase (it);
        }
        else
        {
            ++it;
        }
    }

    if (launches.empty())
        stopTimer();

    // Told last: a report may open a window and run the event loop.
    for (auto& onFailure : failed)
        onFailure();
}

} // namespace veltrane
