// The signal routing on its own: what launched programs inherit, the handlers
// it replaces and gives back, reaping, and the pipe under a flood of signals.

#include "platform/linux/process/LinuxSignals.h"

#include "ApplicationFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using veltrane::LinuxSignals;
using veltrane::test::dispatchUntil;

namespace
{
constexpr std::array<int, 4> routedSignals{SIGCHLD, SIGTERM, SIGHUP, SIGINT};
constexpr std::array<int, 3> quitSignals{SIGTERM, SIGHUP, SIGINT};

// Signals 32 and 33 belong to the C library's threads implementation: it blocks
// them itself for moments, and programs cannot change them through it.
constexpr juce::uint64 libcInternal = (juce::uint64 (1) << 31) | (juce::uint64 (1) << 32);

constexpr juce::uint64 bitOf (int signalNumber)
{
    return juce::uint64 (1) << (signalNumber - 1);
}

/** Every signal at its default and none blocked, as a desktop launcher starts
    programs; the test runner's own shell may have ignored some. */
void resetToDesktopSignalState()
{
    for (int s = 1; s < SIGRTMIN; ++s)
    {
        if (s == SIGKILL || s == SIGSTOP)
            continue;

        struct sigaction current
        {
        };

        if (::sigaction (s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            ::signal (s, SIG_DFL);
    }

    sigset_t none;
    sigemptyset (&none);
    ::pthread_sigmask (SIG_SETMASK, &none, nullptr);
}

struct SignalState
{
    juce::uint64 blocked = ~juce::uint64 (0), ignored = ~juce::uint64 (0);
};

/** What a program started from here inherits, read by the program itself from
    its own status. juce::ChildProcess forks and execs without a shell, so
    nothing between this process and the child can change the mask. */
SignalState stateOfAChild()
{
    juce::ChildProcess child;

    if (!child.start (juce::StringArray{"/bin/grep", "-E", "^(SigBlk|SigIgn):", "/proc/self/status"}))
    {
        ADD_FAILURE() << "could not start grep";
        return {};
    }

    const auto output = child.readAllProcessOutput();
    SignalState state;

    for (const auto& line : juce::StringArray::fromLines (output))
    {
        const auto value =
            (juce::uint64) line.fromFirstOccurrenceOf (":", false, false).trim().getHexValue64();

        if (line.startsWith ("SigBlk:"))
            state.blocked = value;
        else if (line.startsWith ("SigIgn:"))
            state.ignored = value;
    }

    EXPECT_EQ (juce::StringArray::fromLines (output.trim()).size(), 2) << output;
    return state;
}

struct QuitCounter
{
    std::function<void()> callback()
    {
        return [this] { ++count; };
    }

    int count = 0;
};

/** Starts a child that ends at once and waits until it has ended, leaving it unreaped. */
pid_t childThatHasEnded()
{
    const auto pid = ::fork();

    if (pid == 0)
        ::_exit (0);

    siginfo_t info{};
    EXPECT_EQ (::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOWAIT), 0);
    return pid;
}

bool hasUnreapedChildren()
{
    siginfo_t info{};
    info.si_pid = 0;
    return ::waitid (P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

class LinuxSignalsTest : public ::testing::Test
{
protected:
    void SetUp() override { resetToDesktopSignalState(); }

    veltrane::test::ScopedStandaloneProcess standalone;
};
} // namespace

TEST_F (LinuxSignalsTest, LaunchedProgramsStartWithAnEmptyMaskAndDefaultDispositions)
{
    // Controls: a blocked or ignored signal does reach the child, so the check can fail.
    {
        sigset_t term;
        sigemptyset (&term);
        sigaddset (&term, SIGTERM);
        ::pthread_sigmask (SIG_BLOCK, &term, nullptr);
        EXPECT_NE (stateOfAChild().blocked & bitOf (SIGTERM), 0u)
            << "control: a blocked SIGTERM is inherited";
        ::pthread_sigmask (SIG_UNBLOCK, &term, nullptr);

        ::signal (SIGHUP, SIG_IGN);
        EXPECT_NE (stateOfAChild().ignored & bitOf (SIGHUP), 0u) << "control: an ignored SIGHUP is inherited";
        ::signal (SIGHUP, SIG_DFL);
    }

    QuitCounter quits;
    LinuxSignals signals (quits.callback());

    const auto state = stateOfAChild();
    EXPECT_EQ (state.blocked & ~libcInternal, 0u) << std::hex << state.blocked;
    EXPECT_EQ (state.ignored & ~libcInternal, 0u) << std::hex << state.ignored;
}

TEST_F (LinuxSignalsTest, GivesTheHandlersItReplacedBackWhenDestroyed)
{
    struct Previous
    {
        static void handler (int) {}
        static void infoHandler (int, siginfo_t*, void*) {}
    };

    // A different previous disposition for each signal, flags included.
    std::array<struct sigaction, routedSignals.size()> before{};
    for (size_t i = 0; i < routedSignals.size(); ++i)
    {
        auto& action = before[i];
        sigemptyset (&action.sa_mask);
        sigaddset (&action.sa_mask, SIGUSR1);

        if (i % 2 == 0)
        {
            action.sa_sigaction = Previous::infoHandler;
            action.sa_flags = SA_SIGINFO | SA_RESTART;
        }
        else
        {
            action.sa_handler = i == 1 ? Previous::handler : SIG_IGN;
            action.sa_flags = SA_NODEFER;
        }

        ASSERT_EQ (::sigaction (routedSignals[i], &action, nullptr), 0);
    }

    auto dispositionOf = [] (int s)
    {
        struct sigaction now
        {
        };
        ::sigaction (s, nullptr, &now);
        return now;
    };

    {
        QuitCounter quits;
        LinuxSignals signals (quits.callback());

        for (size_t i = 0; i < routedSignals.size(); ++i)
            EXPECT_NE ((void*) dispositionOf (routedSignals[i]).sa_handler, (void*) before[i].sa_handler)
                << "control: signal " << routedSignals[i] << " is routed while the object lives";
    }

    for (size_t i = 0; i < routedSignals.size(); ++i)
    {
        SCOPED_TRACE ("signal " + std::to_string (routedSignals[i]));
        const auto after = dispositionOf (routedSignals[i]);
        EXPECT_EQ ((void*) after.sa_handler, (void*) before[i].sa_handler);
        EXPECT_EQ (after.sa_flags & (SA_SIGINFO | SA_RESTART | SA_NODEFER),
                   before[i].sa_flags & (SA_SIGINFO | SA_RESTART | SA_NODEFER));
        EXPECT_EQ (sigismember (&after.sa_mask, SIGUSR1), 1);
    }
}

TEST_F (LinuxSignalsTest, ReapsChildrenThatEndTogetherAndOneThatEndedBeforeItsStart)
{
    childThatHasEnded();

    QuitCounter quits;
    LinuxSignals signals (quits.callback());
    EXPECT_EQ (signals.getNumReaped(), 1) << "the child that ended before the handlers were in place";
    EXPECT_FALSE (hasUnreapedChildren());

    // Their SIGCHLDs merge while pending: one signal may stand for many children.
    constexpr int together = 40;
    for (int i = 0; i < together; ++i)
        childThatHasEnded();

    EXPECT_TRUE (dispatchUntil ([&] { return signals.getNumReaped() == 1 + together; }, 10000))
        << "reaped " << signals.getNumReaped();
    EXPECT_FALSE (hasUnreapedChildren());
    EXPECT_EQ (quits.count, 0);
}

TEST_F (LinuxSignalsTest, EachQuitSignalOnAnyThreadBecomesAQuitRequest)
{
    QuitCounter quits;
    LinuxSignals signals (quits.callback());

    for (auto s : quitSignals)
    {
        for (bool otherThread : {false, true})
        {
            SCOPED_TRACE ("signal " + std::to_string (s) + (otherThread ? " on another thread" : ""));
            const auto before = quits.count;

            if (otherThread)
                std::thread ([s] { ::raise (s); }).join();
            else
                ::raise (s);

            EXPECT_TRUE (dispatchUntil ([&] { return quits.count > before; }, 5000));
        }
    }

    EXPECT_EQ (signals.getNumReaped(), 0);
}

TEST_F (LinuxSignalsTest, AFloodOfSignalsNeitherBlocksTheSenderNorLosesAChildThatEnds)
{
    QuitCounter quits;
    LinuxSignals signals (quits.callback());

    // Many more signals than the pipe holds, while the event loop reads nothing.
    std::atomic<bool> sent{false};
    std::thread sender (
        [&sent]
        {
            for (int i = 0; i < 200000; ++i)
                ::raise (SIGTERM);

            sent = true;
        });

    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while (!sent && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (10);

    if (!sent)
    {
        // The sender is stuck inside the handler; nothing can end that thread.
        std::fprintf (stderr, "the signal handler blocked its thread on a full pipe\n");
        std::_Exit (1);
    }

    sender.join();

    // A child that ends while the pipe is full has no room for its own note.
    childThatHasEnded();

    EXPECT_TRUE (dispatchUntil ([&] { return signals.getNumReaped() == 1; }, 10000));
    EXPECT_FALSE (hasUnreapedChildren());
    EXPECT_GE (quits.count, 1);

    // And the pipe still carries what comes afterwards.
    const auto quitsBefore = quits.count;
    ::raise (SIGHUP);
    EXPECT_TRUE (dispatchUntil ([&] { return quits.count > quitsBefore; }, 5000));
}

TEST_F (LinuxSignalsTest, AQuitSignalCaughtFromTheStartIsActedOnOnceTheObjectReadsThePipe)
{
    // As the program starts: caught before any object exists, acted on later.
    LinuxSignals::catchFromStart();
    ::raise (SIGTERM);
    ::raise (SIGHUP);

    QuitCounter quits;
    {
        LinuxSignals signals (quits.callback());
        EXPECT_EQ (quits.count, 0) << "acted on only once the event loop runs";
        EXPECT_TRUE (dispatchUntil ([&] { return quits.count > 0; }, 5000));
    }

    // After the last object: still caught, and nothing left to stop.
    const auto quitsBefore = quits.count;
    ::raise (SIGINT);
    ::raise (SIGTERM);
    dispatchUntil ([] { return false; }, 100);
    EXPECT_EQ (quits.count, quitsBefore);
}
