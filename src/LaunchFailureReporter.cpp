/*
 * Listens to the panel's links and turns a failed launch into a window showing that link's
 * address. A click hands the launch watch a callback carrying the address; if the watch calls it,
 * reportFailure opens a window or raises the one already open. The reporter owns the windows, and
 * a close request comes back through the message queue before the window is deleted.
 */
#include "LaunchFailureReporter.h"

#include "LaunchFailureWindow.h"
#include "LinkAddress.h"

#include "platform/PlatformHooks.h"

#include <algorithm>

namespace veltrane
{

LaunchFailureReporter::LaunchFailureReporter (juce::Component& panelToWatch)
    : panel (panelToWatch)
{
    // The links are collected once, so the panel must already hold them; links added later go
    // unwatched.
    for (auto* link : LinkAddress::linksOf (panel))
    {
        link->addListener (this);
        links.emplace_back (link);
    }
}

LaunchFailureReporter::~LaunchFailureReporter()
{
    // A link deleted before the reporter has turned its pointer null and is skipped.
    for (auto& link : links)
        if (link != nullptr)
            link->removeListener (this);

    windows.clear();
}

void LaunchFailureReporter::watchLaunchesWith (std::unique_ptr<LaunchWatch> watch)
{
    launchWatch = std::move (watch);
}

void LaunchFailureReporter::buttonClicked (juce::Button* button)
{
    // The link's own click handler has just launched its address, if it has one;
    // this runs straight after, before the event loop can reap anything.
    auto* link = dynamic_cast<juce::HyperlinkButton*> (button);

    if (link == nullptr)
        return;

    const auto address = LinkAddress::launchAddressOf (*link);

    // A click without an address launched nothing, so the newest launch would be an earlier
    // click's.
    if (address.isEmpty() || launchWatch == nullptr)
        return;

    // The answer may come after the reporter is gone, hence the weak reference and the copied
    // address.
    launchWatch->watchNewestLaunch (
        [reporter = juce::WeakReference<LaunchFailureReporter> (this), address]
        {
            if (reporter != nullptr)
                reporter->reportFailure (address);
        });
}

void LaunchFailureReporter::reportFailure (const juce::String& address)
{
    for (auto& window : windows)
    {
        if (window->getAddress() == address)
        {
            window->toFront (true);
            return;
        }
    }

    auto onClose =
        [reporter = juce::WeakReference<LaunchFailureReporter> (this)] (LaunchFailureWindow& closing)
    {
        // Deleted on a later message: the request comes from the window's own button.
        juce::MessageManager::callAsync (
            [reporter, window = juce::Component::SafePointer<LaunchFailureWindow> (&closing)]
            {
                // Two quick close requests post two messages; the second finds the window already
                // null.
                if (reporter != nullptr && window != nullptr)
                    reporter->closeWindow (window.getComponent());
            });
    };

    // The top-level component is the panel itself when it has no parent, so the dereference holds.
    windows.push_back (
        std::make_unique<LaunchFailureWindow> (address, *panel.getTopLevelComponent(), onClose));
}

void LaunchFailureReporter::closeWindow (LaunchFailureWindow* window)
{
    windows.erase (std::remove_if (windows.begin(), windows.end(),
                                   [window] (const auto& owned) { return owned.get() == window; }),
                   windows.end());
}

juce::Array<LaunchFailureWindow*> LaunchFailureReporter::getWindows() const
{
    juce::Array<LaunchFailureWindow*> open;

    for (auto& window : windows)
        open.add (window.get());

    return open;
}

} // namespace veltrane
