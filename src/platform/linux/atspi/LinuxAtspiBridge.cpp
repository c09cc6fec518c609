// Why ATK and atk-bridge rather than speaking AT-SPI's D-Bus interfaces
// ourselves: the bridge is the AT-SPI implementation GTK, Firefox and
// LibreOffice use, so registration with the registry, the object cache,
// leasing, event filtering by listener and every interface's marshalling are
// done and kept current by at-spi2-core. Ours is only the tree (ATK objects
// over the framework's accessibility handlers). The price, GLib's main
// context, is folded into the framework's event loop (LinuxGLibLoop): no
// thread of our own, no lock, and every call from a client reaches the
// framework on the message thread. Calls from clients are answered at once
// from the components' current state; actions run after the reply has gone.

#include "LinuxAtspiBridge.h"

#include "LinuxAccessibilityBus.h"
#include "LinuxAtkKeys.h"
#include "LinuxAtspiGuard.h"
#include "LinuxAtspiLibraries.h"
#include "LinuxAtkTree.h"
#include "LinuxGLibLoop.h"

namespace veltrane
{

std::unique_ptr<LinuxAtspiBridge> LinuxAtspiBridge::startIfWanted()
{
    return startFor (LinuxAccessibilityBus::query());
}

std::unique_ptr<LinuxAtspiBridge> LinuxAtspiBridge::startFor (LinuxAccessibilityBus::Answer answer)
{
    if (answer != LinuxAccessibilityBus::Answer::enabled)
        return nullptr;

    // A desktop with a screen reader has them; without them there is no bridge.
    if (LinuxAtspiLibraries::atk() == nullptr)
        return nullptr;

    auto bridge = std::make_unique<LinuxAtspiBridge>();
    return bridge->isConnected() ? std::move (bridge) : nullptr;
}

LinuxAtspiBridge::LinuxAtspiBridge()
    : loop (std::make_unique<LinuxGLibLoop>())
{
    if (!loop->isRunning())
        return;

    // Before the bridge starts: it registers its key listener as it does.
    keys = std::make_unique<LinuxAtkKeys>();
    tree = std::make_unique<LinuxAtkTree>();
    tree->populate();

    // Returns 0 also when no accessibility bus could be reached.
    connected = atkLibrary().atk_bridge_adaptor_initFn (nullptr, nullptr) == 0;

    // Before the first call from a client can arrive: that waits for the loop.
    if (connected)
        guard = std::make_unique<LinuxAtspiGuard> (*tree);

    // Its registration with the registry waits in the context until then.
    loop->iterate();
}

LinuxAtspiBridge::~LinuxAtspiBridge()
{
    guard.reset();

    if (tree != nullptr)
    {
        atkLibrary().atk_bridge_adaptor_cleanupFn();
        tree.reset();
    }

    keys.reset();

    loop.reset();
}

} // namespace veltrane
