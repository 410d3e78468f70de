#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileReplacement.h"
#include "shell/ConsoleTrace.h"
#include "TestEnvironment.h"
#include "WriterCases.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class ConsoleTraceTest : public ::testing::Test {
protected:
    void SetUp() override { dir = qs::test::MakeTempDir("trace"); }
    void TearDown() override { qs::trace::CloseConsoleTrace(); }
    std::string dir;
};

void Inner(int id) {
    CTraceScope scope("Inner(%d)", id);
    ConsoleTrace(scope, "    index=%d, id=%d, layer=%d", 1, id, 3);
}

// Read while the trace is still open: each line is in the file as it is
// written, so a crash loses none.
TEST_F(ConsoleTraceTest, NestedScopesIndentAndOutermostEndsWithBlankLine) {
    EXPECT_EQ(qs::trace::InitConsoleTrace(1, &dir), "");
    {
        CTraceScope outer("CMethodView::~CMethodView()");
        Inner(7);
    }
    { CTraceScope second("Second()"); }
    EXPECT_EQ(Lines(qs::test::ReadFile(dir + "/console.txt")),
              (std::vector<std::string>{"1000 CMethodView::~CMethodView()", "1001     Inner(7)",
                                        "1001         index=1, id=7, layer=3", "1001     Inner(7)",
                                        "1000 CMethodView::~CMethodView()", "", "1002 Second()", "1002 Second()",
                                        ""}));
    // The trace holds its file as an open project holds its own: another
    // start's trace does not put a new file in its place.
    qs::storage::FileReplacement other(dir + "/console.txt");
    EXPECT_FALSE(other.Begin());
    EXPECT_EQ(other.Cause(), qs::storage::WriteCause::HeldByAnother);
    qs::trace::CloseConsoleTrace();
}

// What stands at console.txt is met as every writer meets it: a pipe, a
// device reached through a link, a folder and a loop of links are refused
// without being opened (a start with a pipe there waited for ever for a
// reader); the answer names the file and the cause, nothing is written
// where it stands, and tracing stays on with its lines dropped.
TEST_F(ConsoleTraceTest, WhatCannotTakeTheTraceIsRefusedAsEveryWriterRefusesIt) {
    const std::string file = dir + "/console.txt";
    const struct {
        const char* name;
        std::function<int()> make;
        const char* cause;
    } cases[] = {
        {"a pipe", [&] { return ::mkfifo(file.c_str(), 0600); }, "it is not a regular file"},
        {"a device through a link", [&] { return ::symlink("/dev/zero", file.c_str()); }, "it is not a regular file"},
        {"a folder", [&] { return ::mkdir(file.c_str(), 0700); }, "it is a folder"},
        {"a loop of links", [&] { return ::symlink("console.txt", file.c_str()); }, "too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        ASSERT_EQ(c.make(), 0);
        auto started = std::async(std::launch::async, [this] { return qs::trace::InitConsoleTrace(1, &dir); });
        if (started.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the start waits on what stands at console.txt";
            // A reader lets a start that waits on the pipe go on.
            const int reader = ::open(file.c_str(), O_RDONLY | O_NONBLOCK);
            started.wait();
            ::close(reader);
            qs::trace::CloseConsoleTrace();
            continue;
        }
        EXPECT_EQ(started.get(), "Could not write " + file + ": " + c.cause + ".");
        EXPECT_TRUE(qs::trace::IsConsoleTraceEnabled());
        { CTraceScope dropped("Dropped()"); }
        qs::trace::CloseConsoleTrace();
        struct stat st {};
        EXPECT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode)) << "it stays what it was";
    }
}

// A file made read-only stays as it was: the trace is refused it as every
// writer is. Root may write any file, so there the start is an ordinary
// user's.
TEST_F(ConsoleTraceTest, AReadOnlyFileIsRefusedAndKept) {
    const std::string file = dir + "/console.txt";
    qs::test::WriteFile(file, "earlier run\n");
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const std::string expected = "Could not write " + file + ": the file is read-only.";
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(qs::test::ProcessRoot().c_str(), 0711), 0);
        ASSERT_EQ(::chown(dir.c_str(), qs::test::kTeamOwner, qs::test::kTeamOwner), 0);
        ASSERT_EQ(::chown(file.c_str(), qs::test::kTeamOwner, qs::test::kTeamOwner), 0);
        const int answer = qs::test::AsTeamMember(qs::test::kTeamOwner, [this, &expected] {
            const std::string why = qs::trace::InitConsoleTrace(1, &dir);
            qs::trace::CloseConsoleTrace();
            return why == expected ? 0 : 1;
        });
        EXPECT_EQ(answer, 0) << "the start as its owner was not told " << expected;
    } else {
        EXPECT_EQ(qs::trace::InitConsoleTrace(1, &dir), expected);
        qs::trace::CloseConsoleTrace();
    }
    EXPECT_EQ(qs::test::ReadFile(file), "earlier run\n");
}

TEST_F(ConsoleTraceTest, OffWritesNothingAndReplacesNoFile) {
    qs::test::WriteFile(dir + "/console.txt", "earlier run\n");
    qs::trace::InitConsoleTrace(0, &dir);
    { CTraceScope s("Off()"); }
    EXPECT_FALSE(qs::trace::IsConsoleTraceEnabled());
    EXPECT_EQ(qs::test::ReadFile(dir + "/console.txt"), "earlier run\n");
    // On again: the file is replaced and numbering starts over.
    qs::trace::InitConsoleTrace(1, &dir);
    { CTraceScope s("On()"); }
    qs::trace::CloseConsoleTrace();
    EXPECT_EQ(qs::test::ReadFile(dir + "/console.txt").substr(0, 10), "1000 On()\n");
}

TEST_F(ConsoleTraceTest, PathWithoutDirectoryAndUnopenableFile) {
    EXPECT_EQ(qs::trace::ConsoleTraceFilePath(nullptr), "/console.txt");
    const std::string missing = dir + "/no/such/folder";
    qs::trace::InitConsoleTrace(1, &missing);
    EXPECT_TRUE(qs::trace::IsConsoleTraceEnabled());
    { CTraceScope s("Dropped()"); }  // silently dropped, no crash
}

// Scopes from several threads at once: each number is used by exactly one
// scope and every thread's lines come in entry/exit pairs at its own depth.
TEST_F(ConsoleTraceTest, ThreadsGetDistinctNumbersAndTheirOwnDepth) {
    qs::trace::InitConsoleTrace(1, &dir);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                CTraceScope a("A");
                CTraceScope b("B");
            }
        });
    for (auto& t : threads) t.join();
    qs::trace::CloseConsoleTrace();
    std::multiset<std::string> counts;
    std::set<int> numbers;
    for (const std::string& l : Lines(qs::test::ReadFile(dir + "/console.txt"))) {
        if (l.empty()) continue;
        numbers.insert(std::stoi(l));
        const std::string rest = l.substr(l.find(' ') + 1);
        ASSERT_TRUE(rest == "A" || rest == "    B") << l;
    }
    EXPECT_EQ(numbers.size(), 4u * 200u * 2u);
    EXPECT_EQ(*numbers.begin(), 1000);
    EXPECT_EQ(*numbers.rbegin(), 1000 + 1599);
}

}  // namespace
