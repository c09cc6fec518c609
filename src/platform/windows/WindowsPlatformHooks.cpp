// The seam for Windows: the window shown active, repaints that do not wait for
// vblanks, the size limits held, the Menu key, menus that no other window's
// move closes, and launches judged by
// ShellExecute's own answer and by how the program it started ends.
#include "platform/PlatformHooks.h"

#include "platform/windows/WindowsFirstShow.h"
#include "platform/windows/WindowsLaunchWatch.h"
#include "platform/windows/WindowsMenuKey.h"
#include "platform/windows/WindowsMenuLooks.h"
#include "platform/windows/WindowsRepaintFallback.h"
#include "platform/windows/WindowsSizeLimits.h"

namespace veltrane
{

namespace
{
class WindowsPlatformHooks final : public PlatformHooks
{
public:
    void beforeFirstWindow() override
    {
        // The default before anything is drawn, so that the typeface goes to it too.
        juce::LookAndFeel::setDefaultLookAndFeel (&looks);
    }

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

    void shuttingDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    std::unique_ptr<LaunchWatch> createLaunchWatch() override
    {
        return std::make_unique<WindowsLaunchWatch>();
    }

private:
    WindowsMenuLooks looks;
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
