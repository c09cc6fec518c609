// Why in front of the C library rather than after the framework: the framework
// calls shmget and shmat itself, in the middle of making an image, and a mode
// changed after shmget leaves a moment in which another user can attach the
// segment and keep it; one marked after the X server's attachment (a round trip
// later) leaves a moment in which a killed program leaves it behind. Defined in
// the program, these are the ones the framework's code is linked with.

#include "LinuxSharedImages.h"

#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

namespace
{
template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
}

using ShmgetFunction = int (*) (key_t, size_t, int);
using ShmatFunction = void* (*) (int, const void*, int);
} // namespace

extern "C" int shmget (key_t key, size_t size, int flags)
{
    static const auto real = next<ShmgetFunction> ("shmget");

    // The program shares memory with the X server alone, which runs as the
    // user or as root.
    constexpr int otherBits = 0777 & ~veltrane::LinuxSharedImages::permissions;
    return real (key, size, flags & ~otherBits);
}

extern "C" void* shmat (int id, const void* address, int flags)
{
    static const auto real = next<ShmatFunction> ("shmat");
    auto* attached = real (id, address, flags);

    struct shmid_ds status
    {
    };

    // Only a private segment of the program's own, the X server's to attach by its id.
    if (attached != reinterpret_cast<void*> (-1) && ::shmctl (id, IPC_STAT, &status) == 0 &&
        status.shm_perm.__key == IPC_PRIVATE && status.shm_cpid == ::getpid() &&
        (status.shm_perm.mode & SHM_DEST) == 0)
        ::shmctl (id, IPC_RMID, nullptr);

    return attached;
}
