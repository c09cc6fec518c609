/*
 * Goes through the process's descriptor numbers, asks the kernel which are listening sockets, and
 * unlinks the path each Unix one is bound to.
 */
#include "LinuxSocketFiles.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace veltrane::LinuxSocketFiles
{

void removeListening() noexcept
{
    struct rlimit limit
    {
    };
    // A failed call or a soft limit of 65536 or more, RLIM_INFINITY included, gives 65536, which
    // bounds the loop.
    const int highest =
        ::getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? (int) limit.rlim_cur : 65536;

    for (int fd = 0; fd < highest; ++fd)
    {
        int listening = 0;
        socklen_t size = sizeof (listening);

        // Fails on closed numbers and on descriptors that are no sockets, so gaps are skipped.
        if (::getsockopt (fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || listening == 0)
            continue;

        sockaddr_un address{};
        socklen_t length = sizeof (address);

        // Unnamed and abstract sockets have no file.
        if (::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0 ||
            address.sun_family != AF_UNIX || length <= offsetof (sockaddr_un, sun_path) ||
            address.sun_path[0] == 0)
            continue;

        // A path may fill sun_path without a terminating zero; the extra byte supplies it.
        char path[sizeof (address.sun_path) + 1] = {};
        std::memcpy (path, address.sun_path, sizeof (address.sun_path));
        ::unlink (path);

        // atk-bridge's folder for it: ".../at-spi2-XXXXXX/socket".
        if (auto* slash = std::strrchr (path, '/'); slash != nullptr && std::strcmp (slash, "/socket") == 0)
        {
            *slash = 0;
            // For "/run/user/1000/at-spi2-AB12CD/socket" this finds "/at-spi2-AB12CD"; rmdir needs
            // an empty folder, so it comes after the unlink.
            const auto* folder = std::strrchr (path, '/');

            if (folder != nullptr && std::strncmp (folder, "/at-spi2-", 9) == 0)
                ::rmdir (path);
        }
    }
}

} // namespace veltrane::LinuxSocketFiles
