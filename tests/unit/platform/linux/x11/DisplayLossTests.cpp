#include "platform/linux/x11/LinuxDisplayLoss.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

// A connection the server cuts (xkill, a window manager's kill) fails the next
// write; only if that write cannot end the process does Xlib get to report it.
TEST (DisplayLoss, WritingToACutConnectionFailsInsteadOfEndingTheProcess)
{
    veltrane::LinuxDisplayLoss loss;

    int fds[2];
    ASSERT_EQ (pipe (fds), 0);
    close (fds[0]);

    const char byte = 0;
    errno = 0;
    EXPECT_EQ (write (fds[1], &byte, 1), -1);
    EXPECT_EQ (errno, EPIPE);
    close (fds[1]);
}

TEST (DisplayLoss, ProgramsStartedMeanwhileGetTheDefaultBrokenPipeBehaviour)
{
    veltrane::LinuxDisplayLoss loss;

    const auto child = fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        execl ("/bin/sh", "sh", "-c", "kill -PIPE $$; exit 3", static_cast<char*> (nullptr));
        _exit (127);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGPIPE) << "status " << status;
}
