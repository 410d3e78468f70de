// Replacing a file whole: the table of cases every writer meets, run against
// the three ways a writer fills the temporary (Write, the stdio stream, by
// name under a whole-check), and what the table does not reach: the sync and
// close of a full disk, a writer that goes on after a failed write, stale
// temporaries, another opener's deny-write lock, the descriptor the project
// keeps, permissions, and the chain the system's link limit allows.
#include <gtest/gtest.h>

#include "FileReplacement.h"
#include "QsFileLinks.h"

#include "TestEnvironment.h"
#include "WriterCases.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using qs::storage::FileReplacement;
using qs::test::FolderEntries;
using qs::test::ReadFile;
using qs::test::WriteFile;

// Large enough to be cut part way on a tmpfs, which gives room by the page.
std::string NewContent()
{
    std::string text;
    for (int i = 0; text.size() < 40000; ++i)
        text += "row " + std::to_string(i) + ", the whole new file\n";
    return text + "END\n";
}

qs::test::WriterAnswer Answer(FileReplacement& out, bool ok)
{
    return {ok, ok ? std::string() : out.ErrorMessage()};
}

class ThroughWrite : public qs::test::WriterCaseTest {
protected:
    qs::test::WriterRow Row() override
    {
        qs::test::WriterRow row;
        row.write = [](const std::string& path) {
            FileReplacement out(path);
            const std::string bytes = NewContent();
            // In pieces, as a writer streaming rows does.
            bool ok = out.Begin();
            for (size_t at = 0; ok && at < bytes.size(); at += 1000)
                ok = out.Write(bytes.data() + at, std::min<size_t>(1000, bytes.size() - at));
            ok = ok && out.Commit();
            return Answer(out, ok);
        };
        return row;
    }
};
QS_WRITER_CASES(ThroughWrite);

class ThroughStream : public qs::test::WriterCaseTest {
protected:
    qs::test::WriterRow Row() override
    {
        qs::test::WriterRow row;
        row.write = [](const std::string& path) {
            FileReplacement out(path);
            bool ok = out.Begin();
            if (ok) {
                std::FILE* stream = out.Stream();
                // fputs's answer is left unread, as a library's often is:
                // the commit still knows.
                std::fputs(NewContent().c_str(), stream);
                ok = out.Commit();
            }
            return Answer(out, ok);
        };
        return row;
    }
};
QS_WRITER_CASES(ThroughStream);

// A library handed the temporary's name, which says nothing of a short
// write: only the whole-check (the file ends as the format ends) knows.
class ByName : public qs::test::WriterCaseTest {
protected:
    qs::test::WriterRow Row() override
    {
        qs::test::WriterRow row;
        row.write = [](const std::string& path) {
            FileReplacement out(path);
            out.SetWholeCheck([](int fd, std::string& why) {
                char end[4] = {};
                struct stat st {};
                if (::fstat(fd, &st) == 0 && st.st_size >= 4 && ::pread(fd, end, 4, st.st_size - 4) == 4 &&
                    std::string(end, 4) == "END\n")
                    return true;
                why = "the file is cut short";
                return false;
            });
            bool ok = out.Begin();
            if (ok) {
                if (std::FILE* f = std::fopen(out.TemporaryPath().c_str(), "w")) {
                    std::fputs(NewContent().c_str(), f);
                    std::fclose(f);
                }
                ok = out.Commit();
            }
            return Answer(out, ok);
        };
        return row;
    }
};
QS_WRITER_CASES(ByName);

class FileReplacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = qs::test::MakeTempDir("replace");
        path = dir + "/list.txt";
        WriteFile(path, "old");
    }
    void TearDown() override { qs::test::UnsetEnv("QS_TEST_WRITE_FAULT"); }

    std::string dir, path;
};

TEST_F(FileReplacementTest, AFullDiskAtTheSyncOrTheCloseKeepsTheOldFile)
{
    for (const char* fault : {"sync:ENOSPC", "close:ENOSPC", "sync:EDQUOT"}) {
        SCOPED_TRACE(fault);
        qs::test::SetEnv("QS_TEST_WRITE_FAULT", fault);
        FileReplacement out(path);
        ASSERT_TRUE(out.Begin());
        ASSERT_TRUE(out.Write(NewContent()));
        EXPECT_FALSE(out.Commit());
        EXPECT_EQ(out.ErrorMessage(), "Could not write " + path + ": there is no space left on the disk.");
        EXPECT_EQ(ReadFile(path), "old");
        EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"list.txt"});
    }
}

TEST_F(FileReplacementTest, AWriterThatGoesOnAfterAFailedWriteCannotCommit)
{
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "write:ENOSPC:10");
    FileReplacement out(path);
    ASSERT_TRUE(out.Begin());
    EXPECT_FALSE(out.Write(std::string(20, 'x')));
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    EXPECT_FALSE(out.Write(std::string(5, 'y')));
    EXPECT_FALSE(out.Commit());
    EXPECT_EQ(out.OsError(), ENOSPC);
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"list.txt"});
}

TEST_F(FileReplacementTest, AWholeCheckThatFailsOnARoomyDiskGivesItsReason)
{
    FileReplacement out(path);
    out.SetWholeCheck([](int, std::string& why) {
        why = "the document has no end";
        return false;
    });
    ASSERT_TRUE(out.Begin());
    ASSERT_TRUE(out.Write("new"));
    EXPECT_FALSE(out.Commit());
    EXPECT_EQ(out.ErrorMessage(), "Could not write " + path + ": the document has no end.");
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"list.txt"});
}

TEST_F(FileReplacementTest, AnUncommittedReplacementLeavesNothing)
{
    {
        FileReplacement out(path);
        ASSERT_TRUE(out.Begin());
        ASSERT_TRUE(out.Write("new"));
        std::fputs("buffered", out.Stream());
    }
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"list.txt"});
}

TEST_F(FileReplacementTest, TemporariesOfGoneProcessesAreRemovedOnceOld)
{
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = dir + "/.list.txt.tmp-" + std::to_string(gone) + "-3";
    const std::string young = dir + "/.list.txt.tmp-" + std::to_string(gone) + "-4";
    const std::string living = dir + "/.list.txt.tmp-" + std::to_string(::getpid()) + "-999";
    const std::string other = dir + "/.other.txt.tmp-" + std::to_string(gone) + "-3";
    for (const auto& name : {stale, young, living, other})
        WriteFile(name, "left");
    const timeval hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    for (const auto& name : {stale, living, other})
        ASSERT_EQ(::utimes(name.c_str(), hourAgo), 0);

    ASSERT_TRUE(qs::storage::ReplaceFile(path, "new"));
    EXPECT_EQ(ReadFile(path), "new");
    const std::vector<std::string> left = {".list.txt.tmp-" + std::to_string(::getpid()) + "-999",
                                           ".list.txt.tmp-" + std::to_string(gone) + "-4",
                                           ".other.txt.tmp-" + std::to_string(gone) + "-3", "list.txt"};
    EXPECT_EQ(FolderEntries(dir), left);
}

TEST_F(FileReplacementTest, AFileHeldDenyWriteByAnotherOpenerIsNotReplaced)
{
    const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    std::string message;
    EXPECT_FALSE(qs::storage::ReplaceFile(path, "new", &message));
    EXPECT_EQ(message, "Could not write " + path + ": another program holds it open and does not let it be written.");
    EXPECT_EQ(ReadFile(path), "old");

    // The holder itself (an open project) replaces it, and keeps the new
    // file locked as the old one was.
    FileReplacement out(path);
    out.SetTargetLockedByCaller();
    ASSERT_TRUE(out.Begin());
    ASSERT_EQ(::flock(out.Descriptor(), LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(out.Write("new"));
    const int kept = out.CommitKeepingOpen();
    ASSERT_GE(kept, 0) << out.ErrorMessage();
    ::close(held);
    struct stat keptStat {}, fileStat {};
    ASSERT_EQ(::fstat(kept, &keptStat), 0);
    ASSERT_EQ(::stat(path.c_str(), &fileStat), 0);
    EXPECT_EQ(keptStat.st_ino, fileStat.st_ino);
    EXPECT_FALSE(qs::storage::ReplaceFile(path, "another"));
    ::close(kept);
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"list.txt"});
}

TEST_F(FileReplacementTest, TheOldFilesPermissionsAreKept)
{
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(qs::storage::ReplaceFile(path, "new"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FileReplacementTest, AFolderIsRefusedByName)
{
    std::string message;
    EXPECT_FALSE(qs::storage::ReplaceFile(dir, "new", &message));
    EXPECT_EQ(message, "Could not write " + dir + ": it is a folder.");
}

// The system follows 40 links in one name and refuses the 41st: so do we,
// for every caller of FollowLinks (the statistics import among them).
TEST(FollowLinks, FollowsAsFarAsTheSystemAndRefusesFurther)
{
    const std::string dir = qs::test::MakeTempDir("links");
    WriteFile(dir + "/end", "end");
    const auto chain = [&](int links) {
        const std::string first = dir + "/c" + std::to_string(links) + "-0";
        for (int i = 0; i < links; ++i) {
            const std::string next = i + 1 == links ? "end" : "c" + std::to_string(links) + "-" + std::to_string(i + 1);
            EXPECT_EQ(::symlink(next.c_str(), (dir + "/c" + std::to_string(links) + "-" + std::to_string(i)).c_str()), 0);
        }
        return first;
    };
    int err = -1;
    const std::string forty = chain(40);
    EXPECT_EQ(qs::env::FollowLinks(forty, &err), dir + "/end");
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(qs::storage::ReplaceFile(forty, "new"));
    EXPECT_EQ(ReadFile(dir + "/end"), "new");

    const std::string fortyOne = chain(41);
    EXPECT_EQ(qs::env::FollowLinks(fortyOne, &err), "");
    EXPECT_EQ(err, ELOOP);
    // The system agrees.
    EXPECT_LT(::open(fortyOne.c_str(), O_RDONLY), 0);
    EXPECT_EQ(errno, ELOOP);

    ASSERT_EQ(::symlink("b", (dir + "/a").c_str()), 0);
    ASSERT_EQ(::symlink("a", (dir + "/b").c_str()), 0);
    EXPECT_EQ(qs::env::FollowLinks(dir + "/a", &err), "");
    EXPECT_EQ(err, ELOOP);
    // A name that is no link, existing or not, is itself.
    EXPECT_EQ(qs::env::FollowLinks(dir + "/none", &err), dir + "/none");
    EXPECT_EQ(err, 0);
}

}  // namespace
