#pragma once

namespace veltrane::LinuxSocketFiles
{

/** Removes the files of the Unix sockets the process listens on, and the
    folder atk-bridge made for one (at-spi2-XXXXXX, when the user is not root).

    The only one is atk-bridge's own accessibility socket in XDG_RUNTIME_DIR,
    which it removes only in atk_bridge_adaptor_cleanup: an end that skips the
    program's destructors (a lost display) would leave it there. Only
    async-signal-safe calls, for the moment the program ends with _exit. */
void removeListening() noexcept;

} // namespace veltrane::LinuxSocketFiles
