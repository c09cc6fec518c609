#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace veltrane
{

/** The desktop's scaling factor from XSETTINGS where the framework leaves it out.

    The framework reads Gdk/WindowScalingFactor only while it lists the monitors
    through RandR, which it does only when the root window carries a window
    manager's _NET_WORKAREA (XWindowSystem::findDisplays). A bare X server, the
    X window managers of sway and weston, and KWin on Wayland publish none, so
    there the framework's displays have the master scale alone and the window
    opens at 800 x 620 device pixels on a desktop that asked for twice that.

    This gives those displays the factor the framework would have read, in the
    framework's own display list, so that everything it derives from a display's
    scale (the window's native size, its size hints, the drawing, the mouse and
    the accessible extents) agrees, as under a window manager with a work area.
    It follows the setting when it changes, and takes the framework's own list
    back whenever the framework finds its displays again.

    Any client may write the settings property, so only a whole factor between
    1 and maximumFactor is taken; anything else counts as no factor. */
class LinuxXSettingsScale final : private juce::AsyncUpdater
{
public:
    /** Beyond what any desktop offers; the window stays far inside X's 32767. */
    static constexpr int maximumFactor = 8;

    /** Applies the factor to the framework's displays now, and follows it. */
    LinuxXSettingsScale();
    /** Leaves the framework its own displays. */
    ~LinuxXSettingsScale() override;

    /** The factor a setting announces, if it is one to take; integerValue is
        empty for a setting of another type or none. */
    static std::optional<int> factorOf (const juce::String& name, std::optional<int> integerValue) noexcept;

    /** The displays as the framework would have listed them had it read the
        factor: each that it gave the master scale alone gets masterScale *
        factor, its logical areas those of the same device pixels. */
    static juce::Array<juce::Displays::Display> withFactor (juce::Array<juce::Displays::Display> found,
                                                            double masterScale, int factor);

private:
    // The framework's settings listener, behind the switch for its X declarations.
    struct SettingsListener;

    void settingChanged();
    void handleAsyncUpdate() override;
    void apply (std::optional<int> factor);
    static std::optional<int> announcedFactor();

    std::unique_ptr<SettingsListener> listener;

    // The framework's own list, as last found, and the one made of it.
    juce::Array<juce::Displays::Display> found, applied;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxXSettingsScale)
};

} // namespace veltrane
