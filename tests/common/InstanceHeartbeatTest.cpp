#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "CInstanceHeartbeat.h"
#include "QsEnvironment.h"
#include "QsSharedMemory.h"
#include "TestEnvironment.h"

namespace {

// Set in a child that ends through exit(): its threads are counted once every
// exit handler has run, where the program's own finalizers run, after them.
bool g_countThreadsAtTheEnd = false;
[[gnu::destructor]] void CountThreadsAtTheEnd() {
    if (g_countThreadsAtTheEnd) ::_exit(qs::test::ThreadCount() == 1 ? 0 : 3);
}

// Never destroyed, as an owner on the stack or the heap is not when the
// process exits from under it; reachable, so no leak.
CInstanceHeartbeat* g_leftBeating = nullptr;

TEST(InstanceHeartbeat, NamesFollowSlotAndUser) {
    EXPECT_EQ(CInstanceHeartbeat::BlockName(1, "ann"), "QSEE_1_ann");
    EXPECT_EQ(CInstanceHeartbeat::BlockName(2, ""), "QSEE_2_???");
    EXPECT_EQ(CInstanceHeartbeat::MutexName(1, "ann"), "QSEE_1_annMutex");
}

// The record is seen from another process, the tick stays as written at
// start, and the owner id is rewritten within about a second.
TEST(InstanceHeartbeat, RecordIsVisibleElsewhereAndRefreshed) {
    const std::string block = CInstanceHeartbeat::BlockName(1, qs::env::UserName());
    // Another process overwrites the owner below: it is made now, before the
    // heartbeat's thread runs (a lock that thread held at a fork would stay
    // held in the child), and waits at the gate until it is its turn.
    int gate[2];
    ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
    ASSERT_TRUE(qs::test::MayForkWithoutExec("the overwriting process"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(gate[1]);
        char go = 0;
        if (::read(gate[0], &go, 1) != 1) ::_exit(2);
        std::uint32_t p = 0, t = 0;
        bool seen = CInstanceHeartbeat::ReadRecord(block, p, t) && p == static_cast<std::uint32_t>(::getppid());
        qs::ipc::SharedMemory m;
        const bool wrote = m.Open(block, 8);
        if (wrote) *static_cast<std::uint32_t*>(m.Data()) = 12345;
        ::_exit(seen && wrote ? 0 : 1);
    }
    ::close(gate[0]);
    CInstanceHeartbeat hb;
    hb.Start(nullptr, 1);
    ASSERT_TRUE(hb.IsRunning());
    EXPECT_FALSE(hb.ExistedBefore(1));

    std::uint32_t pid = 0, tick = 0;
    ASSERT_TRUE(CInstanceHeartbeat::ReadRecord(block, pid, tick));
    EXPECT_EQ(pid, static_cast<std::uint32_t>(::getpid()));
    const std::uint32_t startTick = tick;

    // The other process overwrites the owner; the heartbeat puts ours back.
    ASSERT_EQ(::write(gate[1], "g", 1), 1);
    ::close(gate[1]);
    int status = 0;
    ASSERT_TRUE(qs::test::WaitForChild(child, status, "the overwriting process"));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // (The heartbeat may already have put it back: it rewrites every second.)
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
    while (std::chrono::steady_clock::now() < until) {
        CInstanceHeartbeat::ReadRecord(block, pid, tick);
        if (pid != 12345u) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(pid, static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(tick, startTick);

    // A second heartbeat for the same slot and user shares the block.
    CInstanceHeartbeat second;
    second.Start(nullptr, 1);
    EXPECT_TRUE(second.ExistedBefore(1));

    hb.Stop();
    second.Stop();
    EXPECT_FALSE(hb.IsRunning());
    // Gone with its last user.
    EXPECT_FALSE(CInstanceHeartbeat::ReadRecord(block, pid, tick));
}

// Qt's X layer ends the process with exit(1) when the display goes, from
// under the windows that own the heartbeat: its thread must be stopped
// before the exit's teardown, not run on into it.
TEST(InstanceHeartbeat, AnExitFromUnderItsOwnerStopsTheThreadFirst) {
    ASSERT_TRUE(qs::test::MayForkWithoutExec("the exiting process"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        g_leftBeating = new CInstanceHeartbeat;
        g_leftBeating->Start(nullptr, 2);
        if (!g_leftBeating->IsRunning() || qs::test::ThreadCount() != 2) ::_exit(2);
        g_countThreadsAtTheEnd = true;
        std::exit(1);
    }
    int status = 0;
    ASSERT_TRUE(qs::test::WaitForChild(child, status, "the exiting process"));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the heartbeat did not start, 3: its thread outlived the exit handlers";
}

TEST(InstanceHeartbeat, StopIsPromptAndRepeatable) {
    CInstanceHeartbeat hb;
    hb.Start(nullptr, 2);
    ASSERT_TRUE(hb.IsRunning());
    // Stop wakes the beating thread rather than waiting out its period, and a
    // second Stop finds nothing left to do.
    hb.Stop();
    EXPECT_FALSE(hb.IsRunning());
    hb.Stop();
    EXPECT_FALSE(hb.IsRunning());
}

}  // namespace
