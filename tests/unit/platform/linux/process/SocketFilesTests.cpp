// The files of the process's listening sockets, removed as an end by _exit needs.

#include "platform/linux/process/LinuxSocketFiles.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace
{
/** A Unix socket bound to path ("" for an abstract name), listening or not. */
int boundSocket (const std::string& path, bool listening, const char* abstractName = nullptr)
{
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socklen_t length = sizeof (address);

    if (abstractName != nullptr)
    {
        std::strncpy (address.sun_path + 1, abstractName, sizeof (address.sun_path) - 2);
        length = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + std::strlen (abstractName));
    }
    else
    {
        std::strncpy (address.sun_path, path.c_str(), sizeof (address.sun_path) - 1);
    }

    EXPECT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), length), 0) << path;

    if (listening)
    {
        EXPECT_EQ (::listen (fd, 4), 0);
    }

    return fd;
}

bool exists (const std::string& path)
{
    struct stat status
    {
    };
    return ::lstat (path.c_str(), &status) == 0;
}
} // namespace

TEST (SocketFiles, TheListeningSocketsFilesGoAndAtkBridgesFolderWithThemNothingElse)
{
    const auto root = juce::File::createTempFile ("veltrane-sockets");
    ASSERT_TRUE (root.createDirectory());
    const auto dir = root.getFullPathName().toStdString();

    // As atk-bridge makes it for a user (a folder of its own) and for root.
    ASSERT_EQ (::mkdir ((dir + "/at-spi2-AbC123").c_str(), 0700), 0);
    const auto userSocket = dir + "/at-spi2-AbC123/socket";
    const auto rootSocket = dir + "/at-spi2-socket-" + std::to_string (::getpid());
    // Bound but not listening, another program's file, a folder of the same
    // name pattern without a socket: all stay.
    const auto boundOnly = dir + "/bound-only";
    const auto unrelated = dir + "/at-spi2-other";
    ASSERT_EQ (::mkdir (unrelated.c_str(), 0700), 0);

    const auto abstractName = "veltrane-test-" + std::to_string (::getpid());
    const int fds[] = {boundSocket (userSocket, true), boundSocket (rootSocket, true),
                       boundSocket (boundOnly, false), boundSocket ("", true, abstractName.c_str())};

    veltrane::LinuxSocketFiles::removeListening();

    EXPECT_FALSE (exists (userSocket));
    EXPECT_FALSE (exists (dir + "/at-spi2-AbC123")) << "atk-bridge's folder";
    EXPECT_FALSE (exists (rootSocket));
    EXPECT_TRUE (exists (boundOnly));
    EXPECT_TRUE (exists (unrelated));

    for (auto fd : fds)
        ::close (fd);

    // The framework's file calls pass socket files by.
    ::unlink (boundOnly.c_str());
    EXPECT_TRUE (root.deleteRecursively());
}
