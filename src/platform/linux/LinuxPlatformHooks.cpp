// The Linux side of the seam: owns the units that close the framework's gaps on
// an X11 desktop and calls them at the moments the application names.
#include "platform/PlatformHooks.h"

#include "platform/linux/atspi/LinuxAccessibilityWatch.h"
#include "platform/linux/atspi/LinuxAtspiBridge.h"
#include "platform/linux/process/LinuxHeapSettings.h"
#include "platform/linux/process/LinuxLaunchWatch.h"
#include "platform/linux/process/LinuxSignals.h"
#include "platform/linux/x11/LinuxDisplayCheck.h"
#include "platform/linux/x11/LinuxDisplayLoss.h"
#include "platform/linux/x11/LinuxEventQueueWatch.h"
#include "platform/linux/x11/LinuxFirstFrame.h"
#include "platform/linux/x11/LinuxFrameCentring.h"
#include "platform/linux/x11/LinuxMenuKey.h"
#include "platform/linux/x11/LinuxRepeatedConfigure.h"
#include "platform/linux/x11/LinuxSizeHints.h"
#include "platform/linux/x11/LinuxTransientWindow.h"
#include "platform/linux/x11/LinuxWindowColormaps.h"
#include "platform/linux/x11/LinuxWindowIdentity.h"
#include "platform/linux/x11/LinuxXSettingsGuard.h"
#include "platform/linux/x11/LinuxXSettingsScale.h"

namespace veltrane
{

namespace
{
class LinuxPlatformHooks final : public PlatformHooks
{
public:
    // The framework's connection is made here, or its absence said.
    explicit LinuxPlatformHooks (std::function<void()> quit)
        : onQuitRequest (std::move (quit))
        , displayLoss (std::make_unique<LinuxDisplayLoss>())
        , windowColormaps (std::make_unique<LinuxWindowColormaps>())
        , repeatedConfigure (std::make_unique<LinuxRepeatedConfigure>())
        , xsettingsGuard (std::make_unique<LinuxXSettingsGuard>())
    {
    }

    void beforeFirstWindow() override
    {
        // First: a quit request from now on, or one held since the program
        // started, is acted on as soon as the event loop runs.
        if (signals == nullptr)
            signals = std::make_unique<LinuxSignals> (onQuitRequest);

        // Before the window reads its display's scale, and before its peer
        // listens to the settings.
        if (xsettingsScale == nullptr)
            xsettingsScale = std::make_unique<LinuxXSettingsScale>();
    }

    void windowBuilt (juce::ResizableWindow& window, const WindowLimits& limits) override
    {
        // Before the window goes on the desktop: setting a constrainer replaces a
        // window's native window (TopLevelWindow::recreateDesktopWindow), and the
        // Linux peer maps each one it brings to the front, shown or not, so a window
        // manager may frame and place a window that is then destroyed.
        sizeHints = std::make_unique<LinuxSizeHints> (window, limits.minWidth, limits.minHeight,
                                                      limits.maxWidth, limits.maxHeight);
    }

    void show (juce::ResizableWindow& window, const juce::String& name) override
    {
        eventQueueWatch = std::make_unique<LinuxEventQueueWatch> (window);
        LinuxWindowIdentity::apply (window, name);
        // Centred by its content until then; by its frame once it has one.
        frameCentring = std::make_unique<LinuxFrameCentring> (window);
        window.setVisible (true);
    }

    void drawFirstFrame (juce::ResizableWindow& window) override
    {
        firstFrame = std::make_unique<LinuxFirstFrame> (window);

        // Its first paint sent the framework's hints, which leave the limits out.
        if (sizeHints != nullptr)
            sizeHints->reapply();
    }

    void ready() override
    {
        const auto answer = LinuxAccessibilityBus::query();
        atspiBridge = LinuxAtspiBridge::startFor (answer);

        // Switched off for now: joined once a screen reader or the desktop turns
        // it on. Once joined the bridge stays, as GTK's does, whatever the
        // switch says later.
        if (atspiBridge == nullptr && answer == LinuxAccessibilityBus::Answer::disabled &&
            !LinuxAccessibilityBus::isRefusedByEnvironment())
            accessibilityWatch = std::make_unique<LinuxAccessibilityWatch> (
                [this]
                {
                    atspiBridge = LinuxAtspiBridge::startFor (LinuxAccessibilityBus::Answer::enabled);
                    accessibilityWatch.reset();
                });
    }

    void windowClosing() override
    {
        accessibilityWatch.reset();
        atspiBridge.reset();
        firstFrame.reset();
        eventQueueWatch.reset();
        frameCentring.reset();

        if (sizeHints != nullptr)
            sizeHints->stopWatching();
    }

    // Taking its constrainer back has the framework put the window on the desktop
    // anew (ResizableWindow::setConstrainer, then TopLevelWindow::recreateDesktopWindow):
    // a window still there is brought to the front and the window manager asked
    // to activate it, on its way out.
    void windowOffDesktop() override { sizeHints.reset(); }

    void shuttingDown() override
    {
        xsettingsScale.reset();
        signals.reset();
    }

    std::unique_ptr<LaunchWatch> createLaunchWatch() override
    {
        // Without the reaper no launch could be judged.
        if (signals == nullptr)
            return nullptr;

        return std::make_unique<LinuxLaunchWatch> (*signals);
    }

private:
    std::function<void()> onQuitRequest;
    // First, so that it goes last: a connection lost while shutting down is said too.
    std::unique_ptr<LinuxDisplayLoss> displayLoss;
    // Before any window and after the last.
    std::unique_ptr<LinuxWindowColormaps> windowColormaps;
    std::unique_ptr<LinuxRepeatedConfigure> repeatedConfigure;
    std::unique_ptr<LinuxXSettingsGuard> xsettingsGuard;
    std::unique_ptr<LinuxSignals> signals;
    std::unique_ptr<LinuxXSettingsScale> xsettingsScale;
    std::unique_ptr<LinuxSizeHints> sizeHints;
    std::unique_ptr<LinuxEventQueueWatch> eventQueueWatch;
    std::unique_ptr<LinuxFirstFrame> firstFrame;
    std::unique_ptr<LinuxFrameCentring> frameCentring;
    std::unique_ptr<LinuxAtspiBridge> atspiBridge;
    std::unique_ptr<LinuxAccessibilityWatch> accessibilityWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxPlatformHooks)
};
} // namespace

std::unique_ptr<PlatformHooks> PlatformHooks::create (std::function<void()> onQuitRequest)
{
    return std::make_unique<LinuxPlatformHooks> (std::move (onQuitRequest));
}

void PlatformHooks::beforeAnything()
{
    LinuxHeapSettings::apply();
}

void PlatformHooks::atFirstInstruction()
{
    LinuxSignals::catchFromStart();
}

void PlatformHooks::atStartOfMain()
{
    LinuxDisplayLoss::watchFromStart();
}

juce::String PlatformHooks::describeMissingDisplay()
{
    return veltrane::describeMissingDisplay();
}

bool PlatformHooks::isMenuKeyDown()
{
    return LinuxMenuKey::isDown();
}

void PlatformHooks::keepAbove (juce::Component& dialog, juce::Component& owner)
{
    LinuxTransientWindow::keepAbove (dialog, owner);
}

} // namespace veltrane
