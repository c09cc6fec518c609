#pragma once

#include "LinuxAccessibilityBus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace veltrane
{

class LinuxAtkKeys;
class LinuxAtkTree;
class LinuxAtspiGuard;
class LinuxGLibLoop;

/** Puts the application's accessibility tree on the desktop's AT-SPI bus,
    where screen readers such as Orca read it. The framework has no Linux
    accessibility backend of its own. */
class LinuxAtspiBridge final
{
public:
    /** The bridge when the desktop runs an accessibility bus with accessibility
        on; otherwise nullptr, having done nothing else. */
    static std::unique_ptr<LinuxAtspiBridge> startIfWanted();

    /** The same for an answer the caller already has. */
    static std::unique_ptr<LinuxAtspiBridge> startFor (LinuxAccessibilityBus::Answer);

    LinuxAtspiBridge();
    ~LinuxAtspiBridge();

    /** False when the bridge could not join the bus. */
    bool isConnected() const noexcept { return connected; }

private:
    std::unique_ptr<LinuxGLibLoop> loop;
    std::unique_ptr<LinuxAtkKeys> keys;
    std::unique_ptr<LinuxAtkTree> tree;
    std::unique_ptr<LinuxAtspiGuard> guard;
    bool connected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxAtspiBridge)
};

} // namespace veltrane
