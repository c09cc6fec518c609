#include "LinuxGLibLoop.h"

#include "LinuxAtspiLibraries.h"

#include <poll.h>

static_assert (sizeof (GPollFD) == sizeof (pollfd), "GLib polls its records as pollfd");

namespace veltrane
{

LinuxGLibLoop::LinuxGLibLoop()
    : context (atkLibrary().g_main_context_defaultFn())
{
    // Owning the context keeps any other code from iterating it at the same time.
    owned = atkLibrary().g_main_context_acquireFn (context) != FALSE;

    if (owned)
        prepareAndWatch();
}

LinuxGLibLoop::~LinuxGLibLoop()
{
    stopTimer();
    cancelPendingUpdate();

    for (const auto& [fd, events] : watched)
        juce::LinuxEventLoop::unregisterFdCallback (fd);

    watched.clear();

    if (owned)
    {
        // A prepared cycle is closed before the context is released.
        if (prepared)
            atkLibrary().g_main_context_checkFn (context, maxPriority, nullptr, 0);

        atkLibrary().g_main_context_releaseFn (context);
    }
}

void LinuxGLibLoop::iterate()
{
    if (!owned || iterating)
        return;

    // A source's callback may call back into code that asks for another cycle.
    const juce::ScopedValueSetter<bool> guard (iterating, true);

    if (prepared)
    {
        // Which descriptors are ready now; the framework's loop only says that one is.
        if (!records.empty())
            ::poll (reinterpret_cast<pollfd*> (records.data()), (nfds_t) records.size(), 0);

        prepared = false;

        if (atkLibrary().g_main_context_checkFn (context, maxPriority, records.data(), (gint) records.size()))
            atkLibrary().g_main_context_dispatchFn (context);
    }

    prepareAndWatch();
}

void LinuxGLibLoop::prepareAndWatch()
{
    atkLibrary().g_main_context_prepareFn (context, &maxPriority);
    prepared = true;

    gint timeout = -1;
    auto count = (gint) records.size();

    for (;;)
    {
        records.resize ((size_t) juce::jmax (count, 1));
        const auto needed =
            atkLibrary().g_main_context_queryFn (context, maxPriority, &timeout, records.data(), count);

        if (needed <= count)
        {
            records.resize ((size_t) needed);
            break;
        }

        count = needed;
    }

    watchDescriptors();

    stopTimer();

    if (timeout == 0)
        triggerAsyncUpdate();
    else if (timeout > 0)
        startTimer (timeout);
}

void LinuxGLibLoop::watchDescriptors()
{
    std::map<int, short> wanted;

    // A descriptor can appear more than once (a read and a write watch); the
    // framework's loop takes each only once.
    for (auto& record : records)
    {
        record.revents = 0;
        wanted[record.fd] =
            (short) (wanted[record.fd] | (short) (record.events & (G_IO_IN | G_IO_OUT | G_IO_PRI)));
    }

    for (auto it = watched.begin(); it != watched.end();)
    {
        const auto found = wanted.find (it->first);

        if (found != wanted.end() && found->second == it->second)
        {
            ++it;
            continue;
        }

        juce::LinuxEventLoop::unregisterFdCallback (it->first);
        it = watched.erase (it);
    }

    for (const auto& [fd, events] : wanted)
    {
        if (watched.count (fd) != 0)
            continue;

        juce::LinuxEventLoop::registerFdCallback (
            fd, [this] (int) { iterate(); }, events);
        watched.emplace (fd, events);
    }
}

void LinuxGLibLoop::timerCallback()
{
    iterate();
}

void LinuxGLibLoop::handleAsyncUpdate()
{
    iterate();
}

} // namespace veltrane
