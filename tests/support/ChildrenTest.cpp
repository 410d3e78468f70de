#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "SavesInPlace.h"
#include "TestEnvironment.h"

namespace {

// A child that does not end fails its test in words and is killed and
// reaped, instead of holding the suite until the suite's own time limit.
TEST(Children, AChildThatDoesNotEndFailsTheTestAndIsKilled) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    int status = 0;
    bool ended = true;
    EXPECT_NONFATAL_FAILURE(ended = qs::test::WaitForChild(child, status, "the sleeper", 1), "the sleeper (process");
    EXPECT_FALSE(ended);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), -1) << "the child was left unreaped";
}

// A loop that works while a child runs ends at the deadline, in words, the
// child killed and reaped.
TEST(Children, AChildALoopWaitsOnPastTheDeadlineFailsTheTestAndIsKilled) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    int status = 0, rounds = 0;
    const qs::test::ChildDeadline end = qs::test::ChildWaitDeadline(1);
    EXPECT_NONFATAL_FAILURE(
        while (qs::test::ChildRuns(child, status, "the sleeper", end)) ++rounds, "the sleeper (process");
    EXPECT_GT(rounds, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), -1) << "the child was left unreaped";
}

// A child that runs on after the fork is made only while the caller's thread
// is the process's only one: a lock another thread held would stay held in
// it. Told in words; no child is made.
TEST(Children, NoneIsMadeToRunOnWhileAnotherThreadRuns) {
    std::atomic<bool> stop{false}, ran{false};
    std::thread other([&] {
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::vector<int> results;
    EXPECT_NONFATAL_FAILURE(results = qs::test::AsUsersAtOnce({65534, 65534}, 65534,
                                                              [&](unsigned) {
                                                                  ran = true;
                                                                  return 0;
                                                              }),
                            "threads");
    int single = 0;
    EXPECT_NONFATAL_FAILURE(single = qs::test::AsUser(65534, 65534, [] { return 0; }), "threads");
    stop = true;
    other.join();
    EXPECT_EQ(results, (std::vector<int>{101, 101}));
    EXPECT_EQ(single, 101);
    EXPECT_FALSE(ran);
}

// A colleague's save runs on in its child as well: beside another thread
// none is started, in words, and the reads beside it report nothing saved.
TEST(Children, NoColleagueSavesWhileAnotherThreadRuns) {
    const std::string path = qs::test::MakeTempDir("saves") + "/shared.ini";
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    qs::test::ReadsBesideSaves reads;
    EXPECT_NONFATAL_FAILURE(reads = qs::test::ReadInALoopBesideSavesInPlace(path, {"a", "b"}, [] { return true; }),
                            "threads");
    bool held = true;
    EXPECT_NONFATAL_FAILURE(held = qs::test::SaveHeldHalfWay(path, "c").Held(), "threads");
    stop = true;
    other.join();
    EXPECT_FALSE(reads.savedAll);
    EXPECT_EQ(reads.reads, 0);
    EXPECT_FALSE(held);
}

// Users acting at once each get their own result, in the order asked.
TEST(Children, EachOfTheUsersActingAtOnceAnswersAsItself) {
    if (!qs::test::CanChangeUser()) GTEST_SKIP() << "acting as other users needs root";
    const std::vector<int> results = qs::test::AsUsersAtOnce({4242, 4243, 65534}, 4300, [](unsigned uid) {
        return ::getuid() == uid ? int(uid % 100) : 99;
    });
    EXPECT_EQ(results, (std::vector<int>{42, 43, 34}));
}

}  // namespace
