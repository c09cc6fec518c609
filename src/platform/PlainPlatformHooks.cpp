// The seam for builds whose framework backend needs no help: the window is
// shown and nothing else is done.
#include "platform/PlatformHooks.h"

namespace veltrane
{

std::unique_ptr<PlatformHooks> PlatformHooks::create (std::function<void()>)
{
    return std::make_unique<PlatformHooks>();
}

void PlatformHooks::beforeAnything() {}

void PlatformHooks::atFirstInstruction() {}

void PlatformHooks::atStartOfMain() {}

juce::String PlatformHooks::describeMissingDisplay()
{
    return {};
}

bool PlatformHooks::isMenuKeyDown()
{
    return false;
}

void PlatformHooks::keepAbove (juce::Component&, juce::Component&) {}

} // namespace veltrane
