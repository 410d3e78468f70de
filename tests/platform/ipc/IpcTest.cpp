/*
 * Checks the cross-process primitives: shared memory blocks, named and block mutexes, and instance
 * counters. Each test runs its objects in forked children, which talk to the parent through the
 * Child helper's pipes. Report/Receive and AwaitGo/Go set the order of the two sides. Children are
 * killed or waited for to show what is kept or released when a process ends: blocks, locks and
 * counter slots left by a dead process must not outlive it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "QsInstanceCounter.h"
#include "QsNamedMutex.h"
#include "QsSharedMemory.h"
#include "TestEnvironment.h"

namespace {

using namespace std::chrono_literals;
using qs::ipc::InstanceCounter;
using qs::ipc::NamedMutex;
using qs::ipc::SharedMemory;

// A forked child running `body`, with a pipe each way: the child reports
// ints to the parent and can wait for the parent's go-ahead. The child never
// returns into the test framework.
class Child {
public:
    // Both pipes are made before the fork, so each side inherits all four ends, then each side
    // closes the ends it does not use. Because the parent's write end of m_up is closed, a Receive
    // after the child has exited reads end-of-file instead of blocking.
    explicit Child(const std::function<int(Child&)>& body) {
        if (::pipe(m_up) != 0 || ::pipe(m_down) != 0) std::abort();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(m_up[0]);
            ::close(m_down[1]);
            // The child leaves through _exit, so it never runs gtest's teardown or this object's
            // destructor, and the body's return value becomes its exit status.
            _exit(body(*this));
        }
        ::close(m_up[1]);
        ::close(m_down[0]);
    }
    // Only a child not yet reaped is killed and waited for, so a test that fails before Wait
    // leaves no process behind.
    ~Child() {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_up[0]);
        ::close(m_down[1]);
    }
    // In the child.
    void Report(int v) { (void)!::write(m_up[1], &v, sizeof v); }
    void AwaitGo() {
        char c;
        (void)!::read(m_down[0], &c, 1);
    }
    // In the parent.
    int Receive() {
        // -999 marks a short read, as when the child ended before reporting.
        int v = -999;
        if (::read(m_up[0], &v, sizeof v) != sizeof v) return -999;
        return v;
    }
    void Go() { (void)!::write(m_down[1], "g", 1); }
    int Wait() {
        int status = 0;
        qs::test::WaitForChild(m_pid, status, "the child");
        m_reaped = true;
        // A child ended by a signal gives 128 plus the signal's number, as a shell does: SIGKILL
        // gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Ends a child that still holds something, so a test can check what a dead process leaves;
    // Wait marks it reaped, so the destructor does nothing more.
    void Kill() {
        ::kill(m_pid, SIGKILL);
        Wait();
    }

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    // m_up carries the child's reports to the parent and m_down the parent's go-ahead to the
    // child; index 0 is each pipe's read end.
    int m_up[2] = {-1, -1};
    int m_down[2] = {-1, -1};
};

// Each test's block is at least as large as the ints it reads through this.
int* Ints(const SharedMemory& m) { return static_cast<int*>(m.Data()); }

TEST(SharedMemoryTest, IsSharedWithAnotherProcessAndGoesWithItsLastUser) {
    SharedMemory block;
    bool initialised = false;
    // The initialiser runs only for the process that makes the block, on memory already
    // zero-filled, so slot 1 still reads 0.
    ASSERT_TRUE(block.Create("QSEE_1_ann", 8, [&](void* d, std::size_t n) {
        initialised = true;
        EXPECT_EQ(n, 8u);
        static_cast<int*>(d)[0] = 7;
    }));
    EXPECT_TRUE(initialised);
    EXPECT_FALSE(block.Existed());
    EXPECT_EQ(Ints(block)[1], 0);  // zero-filled

    Child child([](Child& self) {
        SharedMemory mine;
        bool ranInit = false;
        if (!mine.Create("QSEE_1_ann", 8, [&](void*, std::size_t) { ranInit = true; })) return 1;
        // Reports 7 only if the child found the block existing and its own initialiser did not
        // run; otherwise it reports -1.
        self.Report(mine.Existed() && !ranInit ? Ints(mine)[0] : -1);
        Ints(mine)[1] = 42;
        SharedMemory tooBig;
        // Opening with 9 bytes, more than the block's 8, is expected to fail, so the child reports
        // 0.
        self.Report(tooBig.Open("QSEE_1_ann", 9) ? 1 : 0);
        return 0;
    });
    EXPECT_EQ(child.Receive(), 7);
    EXPECT_EQ(child.Receive(), 0);
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(Ints(block)[1], 42);

    SharedMemory second;
    ASSERT_TRUE(second.Open("QSEE_1_ann"));
    EXPECT_EQ(second.Size(), 8u);
    EXPECT_EQ(Ints(second)[1], 42);
    second.Close();
    block.Close();
    SharedMemory after;
    // Once both of this process's handles are closed and the child has exited, the name is gone:
    // the block goes with its last user, not with its maker.
    EXPECT_FALSE(after.Open("QSEE_1_ann"));
    EXPECT_EQ(errno, ENOENT);
    ASSERT_TRUE(after.Create("QSEE_1_ann", 8));
    EXPECT_FALSE(after.Existed());
    EXPECT_EQ(Ints(after)[1], 0);
}

TEST(SharedMemoryTest, ABlockLeftByAKilledProcessIsNotReused) {
    Child child([](Child& self) {
        SharedMemory mine;
        if (!mine.Create("Orphan", 4)) return 1;
        Ints(mine)[0] = 5;
        self.Report(1);
        self.AwaitGo();
        return 0;
    });
    ASSERT_EQ(child.Receive(), 1);
    {
        SharedMemory seen;
        ASSERT_TRUE(seen.Open("Orphan"));
        EXPECT_EQ(Ints(seen)[0], 5);
    }
    // The child is killed while it still has the block open, without closing it.
    child.Kill();
    SharedMemory fresh;
    // The killed child's block, holding 5, must not be found; Create then makes a new, zero-filled
    // one.
    EXPECT_FALSE(fresh.Open("Orphan"));
    ASSERT_TRUE(fresh.Create("Orphan", 4));
    EXPECT_FALSE(fresh.Existed());
    EXPECT_EQ(Ints(fresh)[0], 0);
}

// Several processes add to a shared total with a read-yield-write race
// window; only real exclusion gets every increment in.
TEST(IpcMutexTest, ExcludesOtherProcesses) {
    struct Kind {
        const char* name;
        bool named;
    };
    // Each kind runs the same counting: the named kind locks a NamedMutex, the other the lock of
    // the shared block itself.
    for (Kind kind : {Kind{"named mutex", true}, Kind{"block mutex", false}}) {
        SharedMemory total;
        ASSERT_TRUE(total.Create(std::string("Total-") + kind.name, sizeof(int)));
        const int kProcesses = 4, kRounds = 300;
        std::vector<std::unique_ptr<Child>> children;
        for (int p = 0; p < kProcesses; ++p) {
            children.push_back(std::make_unique<Child>([&](Child&) {
                SharedMemory mine;
                if (!mine.Open(std::string("Total-") + kind.name)) return 1;
                NamedMutex mutex("Total-lock");
                for (int i = 0; i < kRounds; ++i) {
                    if (kind.named ? !mutex.Lock() : !mine.Lock()) return 2;
                    int v = Ints(mine)[0];
                    // The yield between read and write widens the window in which, without
                    // exclusion, another process writes the same v + 1 and an increment is lost.
                    sched_yield();
                    Ints(mine)[0] = v + 1;
                    kind.named ? mutex.Unlock() : mine.Unlock();
                }
                return 0;
            }));
        }
        for (auto& c : children) EXPECT_EQ(c->Wait(), 0) << kind.name;
        // 4 processes times 300 rounds: the total is 1200 only if no increment was lost.
        EXPECT_EQ(Ints(total)[0], kProcesses * kRounds) << kind.name;
    }
}

TEST(IpcMutexTest, IsRecursiveForItsThreadAndReleasedWhenTheHolderDies) {
    NamedMutex mutex("QSEE_1_annMutex");
    ASSERT_TRUE(mutex.IsOpen());
    ASSERT_TRUE(mutex.Lock());
    // Locked twice by this thread, the mutex needs two Unlocks; after the first, another thread's
    // TryLock still fails.
    ASSERT_TRUE(mutex.Lock());
    mutex.Unlock();
    std::atomic<bool> otherGotIt{true};
    std::thread([&] { otherGotIt = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt);  // still held once
    mutex.Unlock();

    SharedMemory block;
    ASSERT_TRUE(block.Create("Held", 4));
    Child holder([](Child& self) {
        NamedMutex m("QSEE_1_annMutex");
        SharedMemory b;
        if (!m.Lock() || !b.Open("Held") || !b.Lock()) return 1;
        self.Report(1);
        self.AwaitGo();
        return 0;
    });
    ASSERT_EQ(holder.Receive(), 1);
    EXPECT_FALSE(mutex.TryLock());
    // LockFor gives up after 30 ms while the child still holds the mutex.
    EXPECT_FALSE(mutex.LockFor(30ms));
    EXPECT_FALSE(block.TryLock());
    holder.Kill();
    // Killing the holder releases the mutex without an Unlock; the 5 s only bounds the wait for
    // that release.
    EXPECT_TRUE(mutex.LockFor(5s));
    EXPECT_TRUE(block.Lock());  // robust: handed over from the dead holder
    block.Unlock();
    mutex.Unlock();
}

TEST(InstanceCounterTest, CountsLiveInstancesAndForgetsKilledOnes) {
    InstanceCounter mine("Standard");
    EXPECT_EQ(mine.Count(), 0);
    EXPECT_EQ(mine.Slot(), -1);
    // Increment returns the count including this instance and gives it the lowest free slot, 0.
    EXPECT_EQ(mine.Increment(), 1);  // the only instance
    EXPECT_EQ(mine.Slot(), 0);

    Child other([](Child& self) {
        InstanceCounter c("Standard");
        self.Report(c.Increment());
        self.Report(c.Slot());
        self.AwaitGo();
        return 0;
    });
    EXPECT_EQ(other.Receive(), 2);
    EXPECT_EQ(other.Receive(), 1);
    EXPECT_EQ(mine.Count(), 2);
    EXPECT_EQ(InstanceCounter("Enterprise").Count(), 0);  // counters are separate
    other.Kill();
    EXPECT_EQ(mine.Count(), 1);

    InstanceCounter again("Standard");
    EXPECT_EQ(again.Increment(), 2);
    // Slot 1 was the killed child's and is handed out again.
    EXPECT_EQ(again.Slot(), 1);  // the dead process's slot is free again
    EXPECT_EQ(mine.Decrement(), 1);
    EXPECT_EQ(again.Decrement(), 0);
    // Decrement on a counter that holds no slot returns -1.
    EXPECT_EQ(again.Decrement(), -1);  // holds nothing
}

// Instances starting together must each see a different count, exactly as
// with an atomic increment: one of them, and only one, is first.
TEST(InstanceCounterTest, SimultaneousIncrementsSeeDistinctCounts) {
    const int kProcesses = 6;
    std::vector<std::unique_ptr<Child>> children;
    for (int p = 0; p < kProcesses; ++p) {
        children.push_back(std::make_unique<Child>([](Child& self) {
            // Every child waits for the go-ahead, so all six increment at about the same moment.
            self.AwaitGo();
            InstanceCounter c("Race");
            self.Report(c.Increment());
            // The second wait keeps each child alive until all counts are read, because a child
            // that has exited is no longer counted.
            self.AwaitGo();
            return 0;
        }));
    }
    for (auto& c : children) c->Go();
    std::vector<int> counts;
    for (auto& c : children) counts.push_back(c->Receive());
    std::sort(counts.begin(), counts.end());
    // Sorted, the counts must be 1 to 6, each exactly once.
    for (int i = 0; i < kProcesses; ++i) EXPECT_EQ(counts[i], i + 1);
    for (auto& c : children) {
        c->Go();
        EXPECT_EQ(c->Wait(), 0);
    }
    // With all six children exited, the Race counter is back to 0.
    EXPECT_EQ(InstanceCounter("Race").Count(), 0);
}

}  // namespace
