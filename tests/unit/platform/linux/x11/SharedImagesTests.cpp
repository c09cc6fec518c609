// The framework's window images on the X server's shared memory: whom they are
// open to, and when they are marked for removal.

#include "platform/linux/x11/LinuxSharedImages.h"

// Before the X headers, whose macros (None, Bool) would rename its words.
#include <gtest/gtest.h>

#include "platform/linux/x11/LinuxX11.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace
{
/** The SysV segments this process has attached; /proc lists each with its id as the inode. */
std::set<int> attachedSegments()
{
    std::set<int> found;
    std::ifstream maps ("/proc/self/maps");

    for (std::string line; std::getline (maps, line);)
    {
        if (line.find (" /SYSV") == std::string::npos)
            continue;

        std::istringstream fields (line);
        std::string address, permissions, offset, device;
        int inode = -1;
        fields >> address >> permissions >> offset >> device >> inode;
        found.insert (inode);
    }

    return found;
}
} // namespace

TEST (SharedImages, AWindowImageIsTheUsersAloneAndMarkedForRemovalWhileTheServerHoldsIt)
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    ASSERT_NE (windowSystem->getDisplay(), nullptr);

    const auto before = attachedSegments();
    const auto image = windowSystem->createImage (false, 64, 48, false);
    ASSERT_TRUE (image.isValid());

    std::set<int> made;
    for (auto id : attachedSegments())
        if (before.count (id) == 0)
            made.insert (id);

    // Xvfb offers MIT-SHM, so the framework takes it: one segment for the image.
    ASSERT_EQ (made.size(), 1u);
    const auto id = *made.begin();

    // The server has processed the attachment once a round trip has come back.
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync (windowSystem->getDisplay(), False);
    }

    struct shmid_ds status
    {
    };
    ASSERT_EQ (shmctl (id, IPC_STAT, &status), 0);
    EXPECT_EQ (status.shm_perm.mode & 0777, (unsigned) veltrane::LinuxSharedImages::permissions)
        << std::oct << status.shm_perm.mode;
    EXPECT_NE (status.shm_perm.mode & SHM_DEST, 0u) << "not marked for removal";
    EXPECT_EQ (status.shm_nattch, 2u) << "this process's and the X server's";
}

TEST (SharedImages, OtherSegmentsKeepTheirOwnLifeAndNoMoreThanTheUsersBits)
{
    // A segment with a key is for other processes to find: it is neither marked
    // at its attachment nor given bits beyond the user's.
    const auto key = (key_t) (0x5e000000 | (getpid() & 0xffff));
    const auto id = shmget (key, 4096, IPC_CREAT | IPC_EXCL | 0666);
    ASSERT_GE (id, 0);

    auto* attached = shmat (id, nullptr, 0);
    ASSERT_NE (attached, (void*) -1);

    struct shmid_ds status
    {
    };
    ASSERT_EQ (shmctl (id, IPC_STAT, &status), 0);
    EXPECT_EQ (status.shm_perm.mode & 0777, 0600u) << std::oct << status.shm_perm.mode;
    EXPECT_EQ (status.shm_perm.mode & SHM_DEST, 0u);

    shmdt (attached);
    EXPECT_EQ (shmctl (id, IPC_RMID, nullptr), 0);
}
