#pragma once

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
