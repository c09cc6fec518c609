// The seam for Windows: the window shown active, repaints that do not wait for
// vblanks, the size limits held, the Menu key, and launches judged by
// ShellExecute's own answer.
#include "platform/PlatformHooks.h"

#include "BrowserLink.h"
#include "platform/windows/WindowsFirstShow.h"
#include "platform/windows/WindowsMenuKey.h"
#include "platform/windows/WindowsRepaintFallback.h"
#include "platform/windows/WindowsSizeLimits.h"

namespace veltrane
{

namespace
{
/** A launch failed when ShellExecute started nothing for it: no association,
    or a missing program. A browser that starts and then fails is not seen. */
class WindowsLaunchWatch final : public LaunchWatch
{
public:
    void watchNewestLaunch (std::function<void()> onFailure) override
    {
        if (BrowserLink::newestLaunchFailed() && onFailure != nullptr)
            onFailure();
    }
};

class WindowsPlatformHooks final : public PlatformHooks
{
public:
    void show (juce::ResizableWindow& window, const juce::String&) override
    {
        repaintFallback = std::make_unique<WindowsRepaintFallback> (window);
        sizeLimits = std::make_unique<WindowsSizeLimits> (window);
        WindowsFirstShow::show (window);
    }

    void windowClosing() override
    {
        sizeLimits.reset();
        repaintFallback.reset();
    }

    std::unique_ptr<LaunchWatch> createLaunchWatch() override
    {
        return std::make_unique<WindowsLaunchWatch>();
    }

private:
    std::unique_ptr<WindowsRepaintFallback> repaintFallback;
    std::unique_ptr<WindowsSizeLimits> sizeLimits;
};
} // namespace

std::unique_ptr<PlatformHooks> PlatformHooks::create (std::function<void()>)
{
    // A close request from Windows comes to the window itself (WM_CLOSE).
    return std::make_unique<WindowsPlatformHooks>();
}

void PlatformHooks::beforeAnything() {}

juce::String PlatformHooks::describeMissingDisplay()
{
    return {};
}

bool PlatformHooks::isMenuKeyDown()
{
    return WindowsMenuKey::isDown();
}

void PlatformHooks::keepAbove (juce::Component&, juce::Component&) {}

} // namespace veltrane
