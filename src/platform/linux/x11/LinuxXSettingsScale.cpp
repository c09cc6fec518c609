// The framework declares its X settings only behind the switch this header sets.
#include "platform/linux/x11/LinuxX11.h"

#include "LinuxXSettingsScale.h"

#include <algorithm>

namespace veltrane
{

namespace
{
using Display = juce::Displays::Display;
using juce::XWindowSystemUtilities::XSetting;
using juce::XWindowSystemUtilities::XSettings;

XSettings* frameworkSettings()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getXSettings() : nullptr;
}

bool sameDisplay (const Display& a, const Display& b) noexcept
{
    return a.isMain == b.isMain && a.totalArea == b.totalArea && a.userArea == b.userArea &&
           a.topLeftPhysical == b.topLeftPhysical && a.scale == b.scale && a.dpi == b.dpi &&
           a.safeAreaInsets == b.safeAreaInsets && a.keyboardInsets == b.keyboardInsets &&
           a.verticalFrequencyHz == b.verticalFrequencyHz;
}

bool sameDisplays (const juce::Array<Display>& a, const juce::Array<Display>& b) noexcept
{
    return a.size() == b.size() && std::equal (a.begin(), a.end(), b.begin(), sameDisplay);
}

// The framework's display list itself: the framework offers no setter, and
// keeps the list in a public member of the Displays it owns.
juce::Array<Display>& frameworkDisplays()
{
    return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays;
}

void setFrameworkDisplays (const juce::Array<Display>& wanted)
{
    auto& displays = frameworkDisplays();

    if (sameDisplays (displays, wanted))
        return;

    displays = wanted;

    // As the framework does when it finds its displays changed (Displays::refresh).
    for (auto i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->handleScreenSizeChange();
}
} // namespace

struct LinuxXSettingsScale::SettingsListener final : public XSettings::Listener
{
    explicit SettingsListener (LinuxXSettingsScale& o)
        : owner (o)
    {
        // Before any window's peer: the framework calls a setting's listeners
        // newest first, so the peers' own, which find the displays again, go first.
        if (auto* settings = frameworkSettings())
            settings->addListener (this);
    }

    ~SettingsListener() override
    {
        // The framework replaces its settings when their owner goes, so ask for
        // them anew; removing a listener they never had does nothing.
        if (auto* settings = frameworkSettings())
            settings->removeListener (this);
    }

    void settingChanged (const XSetting&) override { owner.settingChanged(); }

    LinuxXSettingsScale& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsListener)
};

LinuxXSettingsScale::LinuxXSettingsScale()
    : listener (std::make_unique<SettingsListener> (*this))
{
    apply (announcedFactor());
}

LinuxXSettingsScale::~LinuxXSettingsScale()
{
    listener.reset();

    if (juce::XWindowSystem::getInstanceWithoutCreating() != nullptr &&
        sameDisplays (frameworkDisplays(), applied))
        setFrameworkDisplays (found);
}

std::optional<int> LinuxXSettingsScale::factorOf (const juce::String& name,
                                                  std::optional<int> integerValue) noexcept
{
    if (name != juce::XWindowSystem::getWindowScalingFactorSettingName() || !integerValue)
        return {};

    if (*integerValue < 1 || *integerValue > maximumFactor)
        return {};

    return integerValue;
}

juce::Array<Display> LinuxXSettingsScale::withFactor (juce::Array<Display> displays, double masterScale,
                                                      int factor)
{
    // A display of another scale means the framework took a factor of its own.
    const auto framedByMasterAlone = std::all_of (
        displays.begin(), displays.end(),
        [masterScale] (const Display& d) { return juce::approximatelyEqual (d.scale, masterScale); });

    if (factor == 1 || !framedByMasterAlone)
        return displays;

    const auto scale = masterScale * factor;
    // The framework keeps a lone display's logical areas at their device
    // place divided by the scale; several, each from its device top left.
    const auto single = displays.size() == 1;

    for (auto& d : displays)
    {
        const auto origin = single ? juce::Point<double>() : d.topLeftPhysical.toDouble();
        const auto corner = single ? juce::Point<double>() : d.totalArea.getTopLeft().toDouble();
        const auto toDevice = [&] (juce::Rectangle<int> logical)
        { return (logical.toDouble() - corner) * masterScale + origin; };

        const auto total = toDevice (d.totalArea), user = toDevice (d.userArea);
        d.scale = scale;
        d.totalArea = (total / scale).toNearestInt();
        d.userArea = (user / scale).toNearestInt();
    }

    return displays;
}

void LinuxXSettingsScale::settingChanged()
{
    // A change of the factor or of the resolution has the peers find the
    // displays again; take the framework's list anew and give it the factor.
    apply (announcedFactor());
    // And once more when the framework has told every listener.
    triggerAsyncUpdate();
}

void LinuxXSettingsScale::handleAsyncUpdate()
{
    apply (announcedFactor());
}

std::optional<int> LinuxXSettingsScale::announcedFactor()
{
    // The framework scales a standalone program alone, a plug-in by its host.
    if (!juce::JUCEApplicationBase::isStandaloneApp())
        return {};

    if (auto* settings = frameworkSettings())
    {
        const auto name = juce::XWindowSystem::getWindowScalingFactorSettingName();
        const auto setting = settings->getSetting (name);
        return factorOf (name, setting.type == XSetting::Type::integer
                                   ? std::optional<int> (setting.integerValue)
                                   : std::nullopt);
    }

    return {};
}

void LinuxXSettingsScale::apply (std::optional<int> factor)
{
    const auto& displays = frameworkDisplays();

    // A list other than the one made here is the framework's own, found again.
    if (!sameDisplays (displays, applied))
        found = displays;

    applied =
        factor ? withFactor (found, juce::Desktop::getInstance().getGlobalScaleFactor(), *factor) : found;
    setFrameworkDisplays (applied);
}

} // namespace veltrane
