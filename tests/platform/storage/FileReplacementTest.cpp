// Replacing a file whole: the table of cases every writer meets, run against
// the three ways a writer fills the temporary (Write, the stdio stream, by
// name under a whole-check), and what the table does not reach: the sync and
// close of a full disk, a failed folder sync and the system's own errors, a
// writer that goes on after a failed write, which temporaries a sweep takes,
// the temporary's mode while it is filled, another opener's deny-write lock,
// the descriptor the project keeps, permissions, a colleague's file written
// in place on a disk with room for it only beside it, the tests' failing disk
// out of a program's reach, and the chain the system's link limit allows;
// the readers of a file others may write: their refusals, and a write in
// place held against them and against a second writer; a write in place
// stopped inside it and finished by whoever comes next, journals of no use,
// the words of a file a failing disk may have damaged, a sticky team
// folder, a private copy over a colleague's open file, a link swapped in;
// writers by rename that never refuse each other, and the lock kept through
// the rename closed in programs started meanwhile; a stopped save's journal
// applied only to its own write (a save through another name, a new file on
// the deleted one's inode, a copy put back by hand, an overlay), and
// serving everyone the file lets in where its writer is outside the
// file's group; a save in place that
// waits for a read under way, a journal read from that nobody empties under
// its reader, emptied journals that cost nothing, and a file system that
// keeps no OFD locks (readers beside saves in place, a version changed under
// its reader) or plays flock as an NFS client does (a killed writer's
// temporary swept); a journal that is the very file's wherever the file goes
// (a copy, a move, a journal removed, a leftover mark), with OFD locks and
// without.
#include <gtest/gtest.h>

#include "FileReplacement.h"
#include "QsFileLinks.h"
#include "FileReplacementTesting.h"
#include "WholeFileReader.h"

#include "TestEnvironment.h"
#include "LockModels.h"
#include "SavesInPlace.h"
#include "WriteFault.h"
#include "WriterCases.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <openssl/sha.h>
#include <zlib.h>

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

// A temporary nobody holds is a leftover, whatever process id its name
// carries (pid 1, which every container starts as; this very process); one
// a writer holds is alive, however long it has lain.
TEST_F(FileReplacementTest, OnlyTemporariesNobodyHoldsAreSwept)
{
    FileReplacement live(path);
    ASSERT_TRUE(live.Begin());
    const timeval hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimes(live.TemporaryPath().c_str(), hourAgo), 0);
    const std::string liveName = live.TemporaryPath().substr(dir.size() + 1);
    for (const std::string& name : std::vector<std::string>{".list.txt.tmp-1-7",
                                                            ".list.txt.tmp-" + std::to_string(::getpid()) + "-999999",
                                                            ".other.txt.tmp-12345-3", ".list.txt.tmp-12-x"})
        WriteFile(dir + "/" + name, "left");

    ASSERT_TRUE(qs::storage::ReplaceFile(path, "new"));
    EXPECT_EQ(ReadFile(path), "new");
    std::vector<std::string> left = {liveName, ".list.txt.tmp-12-x", ".other.txt.tmp-12345-3", "list.txt"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(FolderEntries(dir), left);
    ASSERT_TRUE(live.Write("live"));
    EXPECT_TRUE(live.Commit()) << live.ErrorMessage();
    EXPECT_EQ(ReadFile(path), "live");
}

// The new bytes reach nobody the old file kept out until they are all
// there: the temporary is made for its owner alone, let read by those who
// may read the old file (so their sweep can tell a stopped writer's), and
// takes the file's mode at the commit (a new file the umask's, or its
// folder's default ACL's).
TEST_F(FileReplacementTest, TheTemporaryLetsInNoOneTheOldFileKeptOut)
{
    struct stat st {};
    for (const mode_t mode : {0664, 0640, 0600}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        FileReplacement out(path);
        ASSERT_TRUE(out.Begin());
        ASSERT_EQ(::fstat(out.Descriptor(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600 | (mode & 0044));
        ASSERT_TRUE(out.Write("new") && out.Commit());
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
    FileReplacement fresh(dir + "/none.txt");
    ASSERT_TRUE(fresh.Begin());
    ASSERT_EQ(::fstat(fresh.Descriptor(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    fresh.Abort();

    const mode_t umask = ::umask(027);
    EXPECT_TRUE(qs::storage::ReplaceFile(dir + "/fresh.txt", "new"));
    const std::string shared = dir + "/shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0775), 0);
    // user::rwx group::rwx mask::rwx other::r-x, as a team folder may have.
    const char acl[] = {2, 0, 0, 0, 1, 0, 7, 0, -1, -1, -1, -1, 4, 0, 7, 0, -1, -1, -1, -1,
                        16, 0, 7, 0, -1, -1, -1, -1, 32, 0, 5, 0, -1, -1, -1, -1};
    const bool defaultAcl = ::setxattr(shared.c_str(), "system.posix_acl_default", acl, sizeof acl, 0) == 0;
    if (defaultAcl) {
        EXPECT_TRUE(qs::storage::ReplaceFile(shared + "/fresh.txt", "new"));
    }
    ::umask(umask);
    ASSERT_EQ(::stat((dir + "/fresh.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (defaultAcl) {
        ASSERT_EQ(::stat((shared + "/fresh.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0664u) << "the folder's default ACL, not the umask";
    }
}

// A folder sync that fails is told (the rename may not be on the disk), and
// an EINVAL the system gives is no pipe: the replacement's own refusals
// carry words of their own.
TEST_F(FileReplacementTest, TheSystemsFailuresAreToldAsTheyAre)
{
    std::string message;
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "foldersync:EIO");
    EXPECT_FALSE(qs::storage::ReplaceFile(path, "new", &message));
    EXPECT_EQ(message, "Could not write " + path + ": the disk reported an input/output error.");
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "sync:EINVAL");
    EXPECT_FALSE(qs::storage::ReplaceFile(path, "newer", &message));
    EXPECT_EQ(message, "Could not write " + path + ": invalid argument.");
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"list.txt"});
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

// A colleague's file in the team's sticky folder, which he may write: a
// rename would make it his (and the sticky folder refuses it), so it is
// written in its place and stays its owner's. Its room is taken before a
// byte of it changes: a disk with room for the new file beside it but not
// within it keeps every old byte.
TEST(FileReplacementInPlace, AColleaguesFileStaysHisAndKeepsItsBytesOnAFullDisk)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may change user";
    const std::string dir = qs::test::MakeTempDir("team");
    ASSERT_EQ(::chmod(qs::test::ProcessRoot().c_str(), 0711), 0);
    qs::test::TmpfsMount disk;
    if (!disk.Make(dir, 1 << 20))
        GTEST_SKIP() << "no tmpfs may be mounted here";
    ASSERT_EQ(::chown(dir.c_str(), 0, qs::test::kTeamGroup), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 03775), 0);
    const std::string path = dir + "/quarter.csv";
    WriteFile(path, "the old figures\n");
    ASSERT_EQ(::chown(path.c_str(), qs::test::kTeamOwner, qs::test::kTeamGroup), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    const std::string bytes(5 * 4096, 'n');
    ASSERT_TRUE(qs::test::FillDisk(dir, 5 * 4096));
    const auto write = [&] {
        return qs::test::AsTeamMember(qs::test::kTeamColleague, [&] {
            std::string message;
            if (qs::storage::ReplaceFile(path, bytes, &message))
                return 0;
            return message == "Could not write " + path + ": there is no space left on the disk." ? 1 : 2;
        });
    };
    EXPECT_EQ(write(), 1);
    EXPECT_EQ(ReadFile(path), "the old figures\n");
    EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"filler", "quarter.csv"}));

    ASSERT_EQ(::truncate((dir + "/filler").c_str(), 0), 0);
    EXPECT_EQ(write(), 0);
    EXPECT_TRUE(ReadFile(path) == bytes);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, qs::test::kTeamOwner);
    EXPECT_EQ(st.st_gid, qs::test::kTeamGroup);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"filler", "quarter.csv"}));
}

// A process of its own running body (a writer another program would be);
// Wait() gives its exit code. Killed if the test ends first.
class Child {
public:
    explicit Child(const std::function<int()>& body)
    {
        m_pid = ::fork();
        if (m_pid == 0)
            ::_exit(body());
    }
    ~Child()
    {
        if (Running()) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
    }
    bool Running()
    {
        if (m_pid <= 0 || m_status >= 0)
            return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
            return true;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        return false;
    }
    pid_t Pid() const { return m_pid; }
    int Wait()
    {
        int status = 0;
        if (m_status < 0 && m_pid > 0 && qs::test::WaitForChild(m_pid, status, "the child"))
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        return m_status;
    }

private:
    pid_t m_pid = -1;
    int m_status = -1;
};

// A version of a file, each byte its tag: a mix of two shows at once.
std::string Version(char tag)
{
    return std::string(size_t(2) << 20, tag);
}

bool WaitForFile(const std::string& path)
{
    for (int i = 0; i < 10000 && ::access(path.c_str(), F_OK) != 0; ++i)
        ::usleep(2000);
    return ::access(path.c_str(), F_OK) == 0;
}

// A file written in its place (another user's, which a rename would make
// the writer's) is held for the write: the program's readers and a second
// writer in place wait a moment for it and then go on, or, held past the
// moment, say so; neither ever meets half of one version and half of
// another. (The first writer is held half way by the tests' hook.)
class InPlaceHold : public FileReplacementTest {
protected:
    void SetUp() override
    {
        FileReplacementTest::SetUp();
        WriteFile(path, Version('o'));
        marker = dir + "-held";
        qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace,hold:half:" + marker);
        first = std::make_unique<Child>([this] { return qs::storage::ReplaceFile(path, Version('a')) ? 0 : 1; });
        qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace");
        ASSERT_TRUE(WaitForFile(marker)) << "the first writer never reached half way";
    }

    std::string marker;
    std::unique_ptr<Child> first;
};

TEST_F(InPlaceHold, ASecondWriterWritesAfterTheFirst)
{
    Child second([this] { return qs::storage::ReplaceFile(path, Version('b')) ? 0 : 1; });
    ::usleep(300000);
    EXPECT_TRUE(second.Running()) << "the second writer did not wait for the first";
    ::unlink(marker.c_str());
    EXPECT_EQ(first->Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_TRUE(ReadFile(path) == Version('b'));
}

// A writer by rename lets a write in place under way end before its
// rename, so the name keeps the write that ended last; had it renamed at
// once, the write in place would have gone on into a file no longer named,
// its writer told it was written.
TEST_F(InPlaceHold, AWriterByRenameLetsTheWriteInPlaceEndFirst)
{
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    Child renamer([this] { return qs::storage::ReplaceFile(path, Version('r')) ? 0 : 1; });
    ::usleep(300000);
    EXPECT_TRUE(renamer.Running()) << "the rename did not wait for the write in place";
    EXPECT_TRUE(ReadFile(path) != Version('r'));
    ::unlink(marker.c_str());
    EXPECT_EQ(first->Wait(), 0);
    EXPECT_EQ(renamer.Wait(), 0);
    EXPECT_TRUE(ReadFile(path) == Version('r'));
}

TEST_F(InPlaceHold, ReadersAndWritersHeldPastTheMomentAreTold)
{
    std::string message;
    const auto refused = [&] { return "Could not write " + path + ": it is being saved by another user or program; try again in a moment."; };
    const auto toldBusy = [&](char version) {
        std::string told;
        return !qs::storage::ReplaceFile(path, Version(version), &told) && told == refused() ? 0 : 1;
    };
    Child second([&] { return toldBusy('b'); });
    // A writer by rename is refused as one in place is: going ahead, it
    // would leave the held write to go on into a file no longer named.
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    Child renamer([&] { return toldBusy('r'); });
    std::string bytes;
    EXPECT_FALSE(qs::storage::ReadWholeFile(path, bytes, &message));
    EXPECT_EQ(message, "Could not read " + path + ": it is being saved by another user or program; try again in a moment.");
    EXPECT_EQ(second.Wait(), 0) << "the second writer was not told";
    EXPECT_EQ(renamer.Wait(), 0) << "the writer by rename was not told";
    ::unlink(marker.c_str());
    EXPECT_EQ(first->Wait(), 0);
    ASSERT_TRUE(qs::storage::ReadWholeFile(path, bytes, &message)) << message;
    EXPECT_TRUE(bytes == Version('a'));
}

// The readers' refusals name the file and the cause as the writers' do,
// and a pipe or a folder is refused without being opened (nothing waits).
TEST_F(FileReplacementTest, AReaderRefusesWhatIsNoFileInWords)
{
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("loop", (dir + "/loop").c_str()), 0);
    struct Case {
        std::string name;
        int error;
        std::string cause;
    };
    for (const Case& c : {Case{"none", ENOENT, "it does not exist"}, Case{"pipe", EINVAL, "it is not a regular file"},
                          Case{"loop", ELOOP, "too many levels of symbolic links"}}) {
        SCOPED_TRACE(c.name);
        std::string bytes = "stale", message;
        int error = 0;
        const bool read = qs::test::ReturnsBesidePipes({dir + "/pipe"}, [&] {
            EXPECT_FALSE(qs::storage::ReadWholeFile(dir + "/" + c.name, bytes, &message, &error));
        });
        EXPECT_TRUE(read) << "the reader waited";
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(message, "Could not read " + dir + "/" + c.name + ": " + c.cause + ".");
        EXPECT_EQ(bytes, "");
    }
    std::string bytes, message;
    EXPECT_FALSE(qs::storage::ReadWholeFile(dir, bytes, &message));
    EXPECT_EQ(message, "Could not read " + dir + ": it is a folder.");
    ASSERT_TRUE(qs::storage::ReadWholeFile(path, bytes, &message)) << message;
    EXPECT_EQ(bytes, "old");
}

// A version cut under its reader (by a program that writes the file without
// the program's care) is no version: a read of it fails, with the file's
// name and the cause, and never gives fewer bytes as if it ended there.
TEST_F(FileReplacementTest, AVersionCutUnderItsReaderIsAFailedRead)
{
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "Read" : "ReadAt");
        WriteFile(path, Version('o'));
        qs::storage::WholeFileReader in;
        ASSERT_TRUE(in.Open(path));
        ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
        std::string bytes(size_t(in.Size()), '\0');
        EXPECT_FALSE(whole ? in.Read(bytes) : in.ReadAt(0, bytes.data(), bytes.size()));
        EXPECT_EQ(in.OsError(), EIO);
        EXPECT_EQ(in.Message(), "Could not read " + path + ": the disk reported an input/output error.");
    }
}

// A reader in a loop beside a writer in place in a loop reads only whole
// versions. Each write is made to dwell half way a moment, as on a busy
// disk.
TEST_F(FileReplacementTest, AReaderBesideWritesInPlaceReadsOnlyWholeVersions)
{
    WriteFile(path, Version('o'));
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace,pause:half:5");
    Child writer([this] {
        for (int i = 0; i < 40; ++i)
            if (!qs::storage::ReplaceFile(path, Version(i % 2 ? 'a' : 'b')))
                return 1;
        return 0;
    });
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    int reads = 0, mixed = 0;
    while (writer.Running()) {
        std::string bytes;
        if (!qs::storage::ReadWholeFile(path, bytes))
            continue;
        ++reads;
        if (bytes != Version('o') && bytes != Version('a') && bytes != Version('b'))
            ++mixed;
    }
    EXPECT_EQ(writer.Wait(), 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
}

// Readers beside a colleague's saves in place, where the file system keeps
// OFD locks and where it keeps none (the tests' lock library): every read
// gets one whole version; none is torn, and none fails but one that the
// saves kept from a whole version past the wait, told that the file is
// being saved (a heavily loaded machine can starve a reader so; with OFD
// locks the saves wait for it instead).
class ReadsBesideSavesInPlace : public ::testing::TestWithParam<const char*> {};

TEST_P(ReadsBesideSavesInPlace, AreAllWholeAndNoneFails)
{
    if (qs::test::RunUnderLocks(GetParam()))
        return;
    const bool held = *GetParam() == '\0';
    const std::string path = qs::test::MakeTempDir("beside") + "/list.txt";
    const std::vector<std::string> versions = {std::string(300000, 'o'), std::string(200000, 'a'), std::string(250000, 'b')};
    int failed = 0, told = 0;
    std::string lastMessage;
    const auto reads = qs::test::ReadInALoopBesideSavesInPlace(path, versions, [&] {
        std::string bytes, message;
        int error = 0;
        if (!qs::storage::ReadWholeFile(path, bytes, &message, &error)) {
            if (error == EWOULDBLOCK && !held) {
                ++told;
                return true;
            }
            ++failed;
            lastMessage = message;
            return false;
        }
        return std::find(versions.begin(), versions.end(), bytes) != versions.end();
    }, 200);
    EXPECT_TRUE(reads.savedAll);
    EXPECT_GT(reads.reads, 0);
    EXPECT_EQ(reads.notWhole, 0) << failed << " failed (the last: " << lastMessage << ") and " << told
                                 << " told being saved of " << reads.reads << " reads";
}

INSTANTIATE_TEST_SUITE_P(Locks, ReadsBesideSavesInPlace, ::testing::Values("", "no-ofd"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? "WithoutOfdLocks" : "WithOfdLocks");
                         });

// Where no OFD lock holds a file for its reader, a save that changes it
// under a reader already open (cut shorter, or rewritten at its size) makes
// the version no version: a read of part of it is told that the file is
// being saved, never a disk's input/output error, and a read of the whole
// reads the file again. A save by rename leaves the reader its version,
// whole.
struct ChangeUnderAReader {
    const char* name;
    const char* road;  // the tests' failing disk: how the save goes
    size_t size;       // of the new content (the old: 2 MB)
    bool changesTheVersion;
};

class AVersionUnheld : public ::testing::TestWithParam<ChangeUnderAReader> {};

TEST_P(AVersionUnheld, ChangedUnderItsReaderIsReadAgainOrToldBeingSaved)
{
    if (qs::test::RunUnderLocks("no-ofd"))
        return;
    const ChangeUnderAReader& c = GetParam();
    const std::string path = qs::test::MakeTempDir("unheld") + "/list.txt";
    WriteFile(path, Version('o'));
    qs::storage::WholeFileReader part, whole;
    ASSERT_TRUE(part.Open(path) && whole.Open(path));
    const std::string saved(c.size, 'n');
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", c.road);
    std::string message;
    const bool written = qs::storage::ReplaceFile(path, saved, &message);
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    ASSERT_TRUE(written) << message;

    std::string bytes(size_t(part.Size()), '\0');
    const bool read = part.ReadAt(0, bytes.data(), bytes.size());
    if (c.changesTheVersion) {
        EXPECT_FALSE(read);
        EXPECT_EQ(part.OsError(), EWOULDBLOCK);
        EXPECT_EQ(part.Message(), "Could not read " + path + ": it is being saved by another user or program; try again in a moment.");
    } else {
        EXPECT_TRUE(read) << part.Message();
        EXPECT_TRUE(bytes == Version('o'));
    }
    ASSERT_TRUE(whole.Read(bytes)) << whole.Message();
    EXPECT_TRUE(bytes == (c.changesTheVersion ? saved : Version('o'))) << bytes.size() << " bytes";
}

const ChangeUnderAReader kChangesUnderAReader[] = {
    {"CutShorterInPlace", "road:inplace", size_t(1) << 20, true},
    {"RewrittenAtItsSizeInPlace", "road:inplace", size_t(2) << 20, true},
    {"ReplacedByRename", "", size_t(1) << 20, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, AVersionUnheld, ::testing::ValuesIn(kChangesUnderAReader),
                         [](const ::testing::TestParamInfo<ChangeUnderAReader>& info) { return std::string(info.param.name); });

// A disk that keeps times to the second (as many a file server does): an
// ext4 image with small inodes, mounted for the test. Not mounted where the
// machine cannot make one.
struct DiskOfSeconds {
    std::string image, dir;
    bool mounted = false;
    DiskOfSeconds()
    {
        const std::string root = qs::test::MakeTempDir("seconds");
        image = root + "/disk.img";
        dir = root + "/disk";
        mounted = ::mkdir(dir.c_str(), 0755) == 0 &&
                  std::system(("truncate -s 64M '" + image + "' && mkfs.ext4 -q -F -I 128 '" + image +
                               "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + dir + "' 2>/dev/null")
                                  .c_str()) == 0;
    }
    ~DiskOfSeconds()
    {
        if (mounted)
            std::system(("umount '" + dir + "'").c_str());
    }
};

// There a save in place right after the last one waits for the disk's clock
// to move past that save's time, most of a second; the window stands still
// meanwhile, so the wait is told, as a wait for the clock.
std::vector<std::pair<qs::storage::WaitStage, qs::storage::WaitFor>> gWaitsTold;

void NoteWait(const std::string&, qs::storage::WaitStage stage, qs::storage::WaitFor what)
{
    gWaitsTold.emplace_back(stage, what);
}

// The file the save below is held at, once its journal is made.
std::string gSavedOnASecond;

// Holds the save, its journal made, until a second has just begun, and
// gives the file that second as its time (as a save of a moment ago would
// have): the save then waits for the clock most of a second, however long
// it took to come here. The kernel's file clock may run a tick behind the
// system's: a few tens of milliseconds into the second, not at its start.
void AtTheStartOfASecond(qs::storage::HoldStep)
{
    const auto into = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                   .count() %
               1000;
    };
    while (into() < 30 || into() > 80)
        ::usleep(1000);
    ::utimensat(AT_FDCWD, gSavedOnASecond.c_str(), nullptr, 0);
}

qs::storage::FileReplacementFault InPlaceHeldForASecond()
{
    qs::storage::FileReplacementFault fault;
    fault.alwaysInPlace = true;
    fault.holdAt = qs::storage::HoldStep::JournalMade;
    fault.hold = AtTheStartOfASecond;
    return fault;
}

TEST(AVersionUnheldOnADiskOfSeconds, ASaveThatWaitsForTheClockSaysSo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may mount a disk";
    if (qs::test::RunUnderLocks("no-ofd"))
        return;
    DiskOfSeconds disk;
    if (!disk.mounted)
        GTEST_SKIP() << "no disk that keeps times to the second could be made";
    const std::string path = disk.dir + "/list.txt";
    WriteFile(path, Version('o'));
    gSavedOnASecond = path;
    gWaitsTold.clear();
    qs::storage::SetWaitReport(NoteWait);
    qs::storage::SetFaultSource(InPlaceHeldForASecond);
    std::string message;
    const bool written = qs::storage::ReplaceFile(path, Version('n'), &message);
    qs::test::ReadWriteFaultsFromEnvironment();
    qs::storage::SetWaitReport(nullptr);
    ASSERT_TRUE(written) << message;
    using qs::storage::WaitFor;
    using qs::storage::WaitStage;
    ASSERT_GE(gWaitsTold.size(), 2u);
    EXPECT_TRUE(gWaitsTold.front() == std::make_pair(WaitStage::Begins, WaitFor::Clock));
    EXPECT_TRUE(gWaitsTold.back() == std::make_pair(WaitStage::Ends, WaitFor::Clock));
}

// There, where no OFD lock holds a file for its reader, a save in place
// that keeps the size and comes within the second of the version a reader
// is part way through changes it all the same: the reader is told that it
// is being saved, never given half of each.
TEST(AVersionUnheldOnADiskOfSeconds, ChangedAtItsSizeWithinTheSecondIsToldBeingSaved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may mount a disk";
    if (qs::test::RunUnderLocks("no-ofd"))
        return;
    DiskOfSeconds disk;
    if (!disk.mounted)
        GTEST_SKIP() << "no disk that keeps times to the second could be made";
    const std::string path = disk.dir + "/list.txt";
    for (int round = 0; round < 3; ++round) {
        WriteFile(path, Version('o'));
        qs::storage::WholeFileReader in;
        ASSERT_TRUE(in.Open(path));
        std::string bytes(size_t(in.Size()), '\0');
        const size_t half = bytes.size() / 2;
        ASSERT_TRUE(in.ReadAt(0, bytes.data(), half));
        qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace");
        std::string message;
        const bool written = qs::storage::ReplaceFile(path, Version('n'), &message);
        qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
        ASSERT_TRUE(written) << message;
        const bool read = in.ReadAt(half, bytes.data() + half, bytes.size() - half);
        EXPECT_FALSE(read && bytes != Version('o')) << "half of each read as whole";
        if (!read) {
            EXPECT_EQ(in.OsError(), EWOULDBLOCK) << in.Message();
        }
    }
}

// What the recovery report was told, in this process.
std::vector<std::string>& Reported()
{
    static std::vector<std::string> lines;
    return lines;
}

void Collect(const std::string& line)
{
    Reported().push_back(line);
}

// The journals in dir (not the folders of their files' links).
std::vector<std::string> Journals(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& name : FolderEntries(dir))
        if (name.find(".journal-") != std::string::npos && name.substr(name.size() - 5) != ".file")
            names.push_back(name);
    return names;
}

// A writer in place killed half way through its write: the file is half
// each (the test makes sure), and the whole new content in a journal.
class StoppedInPlace : public FileReplacementTest {
protected:
    void SetUp() override
    {
        FileReplacementTest::SetUp();
        Reported().clear();
        qs::storage::SetRecoveryReport(Collect);
        WriteFile(path, Version('o'));
        const std::string marker = dir + "-held";
        qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace,hold:half:" + marker);
        {
            Child writer([this] { return qs::storage::ReplaceFile(path, Version('a')) ? 0 : 1; });
            ASSERT_TRUE(WaitForFile(marker)) << "the writer never reached half way";
        }
        ::unlink(marker.c_str());
        qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
        const std::string torn = ReadFile(path);
        ASSERT_TRUE(torn != Version('o') && torn != Version('a'));
        ASSERT_EQ(Journals(dir).size(), 1u);
    }
    void TearDown() override
    {
        qs::storage::SetRecoveryReport(nullptr);
        FileReplacementTest::TearDown();
    }
    // Whether the report told of the stopped write finished from the journal.
    bool ToldFinished(const std::string& journal)
    {
        const std::string line = "Finished the write of " + path + " that was stopped inside it, from " + dir + "/" + journal + ".";
        return std::find(Reported().begin(), Reported().end(), line) != Reported().end();
    }
};

// The torn file deleted, and its name never used again: nobody's open or
// save of another file of the folder removes or changes its journal (a look
// at one file is no business of another's).
TEST_F(StoppedInPlace, OfADeletedFileIsLeftByOtherFilesOpensAndSaves)
{
    const std::string journal = Journals(dir).front();
    struct stat before {}, after {};
    ASSERT_EQ(::stat((dir + "/" + journal).c_str(), &before), 0);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    const std::string other = dir + "/other.txt";
    WriteFile(other, Version('o'));
    std::string bytes;
    EXPECT_TRUE(qs::storage::ReadWholeFile(other, bytes));
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace");
    EXPECT_TRUE(qs::storage::ReplaceFile(other, "next"));
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{journal, "other.txt"}));
    ASSERT_EQ(::stat((dir + "/" + journal).c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
}

// The writer's own sweep of temporaries leaves the journal; whoever comes
// next (a reader, a writer by rename, a writer in place) finishes the write
// from it before anything else, says so, and removes it.
TEST_F(StoppedInPlace, IsFinishedByTheNextReader)
{
    const std::string journal = Journals(dir).front();
    qs::storage::RemoveStaleTemporaries(path);
    EXPECT_EQ(Journals(dir), std::vector<std::string>{journal});
    std::string bytes, message;
    ASSERT_TRUE(qs::storage::ReadWholeFile(path, bytes, &message)) << message;
    EXPECT_TRUE(bytes == Version('a'));
    EXPECT_TRUE(ReadFile(path) == Version('a'));
    EXPECT_TRUE(ToldFinished(journal));
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"list.txt"});
}

TEST_F(StoppedInPlace, IsFinishedByTheNextWriterBeforeItWrites)
{
    for (const char* road : {"", "road:inplace"}) {
        SCOPED_TRACE(road);
        if (*road)
            SetUp();
        const std::string journal = Journals(dir).front();
        qs::test::SetEnv("QS_TEST_WRITE_FAULT", road);
        ASSERT_TRUE(qs::storage::ReplaceFile(path, "newest"));
        EXPECT_EQ(ReadFile(path), "newest");
        EXPECT_TRUE(ToldFinished(journal));
        EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"list.txt"});
    }
}

bool BecomeOutsider();

// Whether a read of the file is refused as one that may be damaged.
bool ToldDamaged(const std::string& path)
{
    std::string bytes, message;
    return !qs::storage::ReadWholeFile(path, bytes, &message) &&
           message.find(": it may be damaged: a save of it was stopped half way") != std::string::npos;
}

// A stopped save whose journal was removed by hand leaves a file that may be
// damaged. A save in place over it that fails half way (the disk full for a
// moment, the old bytes written back) changes nothing of that: the file is
// still told may be damaged, until a save over it goes through.
TEST_F(StoppedInPlace, AFailedSaveOverAFileThatMayBeDamagedLeavesItSo)
{
    ASSERT_EQ(::unlink((dir + "/" + Journals(dir).front()).c_str()), 0);
    const std::string torn = ReadFile(path);
    ASSERT_TRUE(ToldDamaged(path));
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace,inplace:ENOSPC:1048576:moment");
    std::string message;
    bool unchanged = false;
    EXPECT_FALSE(qs::storage::ReplaceFile(path, Version('b'), &message, nullptr, &unchanged));
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    EXPECT_TRUE(unchanged) << message;
    EXPECT_TRUE(ReadFile(path) == torn);
    EXPECT_TRUE(ToldDamaged(path)) << "a failed save made the file whole";
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace");
    EXPECT_TRUE(qs::storage::ReplaceFile(path, Version('b')));
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    std::string bytes;
    ASSERT_TRUE(qs::storage::ReadWholeFile(path, bytes, &message)) << message;
    EXPECT_TRUE(bytes == Version('b'));
}

// The reads a test makes fail next, as a soft-mounted share fails a moment.
int gReadFailures = 0;

int FailReads()
{
    return gReadFailures > 0 && gReadFailures-- > 0 ? EIO : 0;
}

// A read error during the look at a file that may be damaged is told as
// one, to a reader who may only read it and to one who may write it, however
// many of the look's reads fail; the file stays what it was (still told may
// be damaged once the disk reads again), never read as whole.
TEST_F(StoppedInPlace, AReadErrorDuringALookIsToldAndChangesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may change user";
    ASSERT_EQ(::chmod(qs::test::ProcessRoot().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(::unlink((dir + "/" + Journals(dir).front()).c_str()), 0);
    ASSERT_TRUE(ToldDamaged(path));
    qs::storage::SetReadFault(FailReads);
    const std::string told = qs::storage::ReadFailureMessage(path, qs::storage::ReadFailureCause(EIO));
    const auto reads = [&] {
        std::string bytes, message;
        if (qs::storage::ReadWholeFile(path, bytes, &message))
            return 2;
        return message == told ? 0 : 1;
    };
    for (int failures : {1, 2, 3}) {
        SCOPED_TRACE(failures);
        gReadFailures = failures;
        EXPECT_EQ(qs::test::AsUser(65534, 65534, reads), 0) << "a reader who may only read the file";
        gReadFailures = failures;
        EXPECT_EQ(reads(), 0) << "a reader who may write the file";
        gReadFailures = 0;
        EXPECT_TRUE(ToldDamaged(path)) << "a read error took the file for whole";
    }
    qs::storage::SetReadFault(nullptr);
}

// An outsider who may only read the file opens it and is given a stopped save's
// new content from its journal, then holds it open until Read(): 0 when he
// then reads version 'a', 1 when the read fails, 2 for other bytes, 3 or 4
// when he could not become himself or was not given the journal.
class JournalReader {
public:
    explicit JournalReader(const std::string& path)
        : m_signals([] {
              const std::string signals = qs::test::MakeTempDir("signals");
              ::chmod(signals.c_str(), 0777);  // the reader, another user, signals there
              return signals;
          }()),
          m_child([this, path] {
              if (!BecomeOutsider())
                  return 3;
              qs::storage::WholeFileReader in;
              if (!in.Open(path) || !in.FromJournal())
                  return 4;
              WriteFile(m_signals + "/open", "");
              while (::access((m_signals + "/go").c_str(), F_OK) != 0)
                  ::usleep(2000);
              std::string bytes;
              if (!in.Read(bytes))
                  return 1;
              return bytes == Version('a') ? 0 : 2;
          })
    {
    }
    bool Opened() const { return WaitForFile(m_signals + "/open"); }
    int Read()
    {
        WriteFile(m_signals + "/go", "");
        return m_child.Wait();
    }

private:
    std::string m_signals;
    Child m_child;
};

// A reader given a stopped save's new content from its journal is given
// the bytes the digests were checked over: the journal's writer, who may
// no longer write the file, changing the journal after the reader's open
// never has his change read as the file.
TEST_F(StoppedInPlace, AReaderFromTheJournalIsGivenTheBytesChecked)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may change user";
    ASSERT_EQ(::chmod(qs::test::ProcessRoot().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const std::string journal = dir + "/" + Journals(dir).front();
    JournalReader reader(path);
    ASSERT_TRUE(reader.Opened());
    const int fd = ::open(journal.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "mine", 4, 0), 4);
    ::close(fd);
    const int answer = reader.Read();
    EXPECT_TRUE(answer == 0 || answer == 1) << "the reader's answer: " << answer;
}

std::string LittleEndian(uint64_t value)
{
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[size_t(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

uLong Crc(const std::string& bytes)
{
    return ::crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
}

// A mark of the version before (crc32 sums, which anyone can match) binds no
// journal: the torn file it marks is told as may be damaged, to a reader who
// may write it too, and never finished from the journal it names; once the
// file is whole by its sums it is read as it is, and a save goes through.
TEST_F(StoppedInPlace, AMarkOfTheVersionBeforeBindsNoJournal)
{
    const std::string journal = dir + "/" + Journals(dir).front();
    const std::string old = Version('o'), fresh = Version('a');
    char mark[512];
    std::snprintf(mark, sizeof mark, "3 %016llx %zx %08lx %zx %08lx %u %s", 0x5eedULL, old.size(), Crc(old), fresh.size(),
                  Crc(fresh), unsigned(::geteuid()), journal.c_str());
    ASSERT_EQ(::setxattr(path.c_str(), "user.qs.inplace", mark, std::strlen(mark), 0), 0);
    const std::string torn = ReadFile(path);
    std::string bytes, message;
    EXPECT_FALSE(qs::storage::ReadWholeFile(path, bytes, &message));
    EXPECT_NE(message.find(": it may be damaged: a save of it was stopped half way"), std::string::npos) << message;
    EXPECT_TRUE(ReadFile(path) == torn) << "a journal no mark of this version binds was applied";
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, old.data(), old.size()), ssize_t(old.size()));
    ::close(fd);
    ASSERT_TRUE(qs::storage::ReadWholeFile(path, bytes, &message)) << message;
    EXPECT_TRUE(bytes == old);
    EXPECT_TRUE(qs::storage::ReplaceFile(path, "next"));
    EXPECT_EQ(ReadFile(path), "next");
}

// Changes the four bytes at `at` so that the crc32 of bytes is `want`
// again: anyone can match a crc32 (over GF(2), a change's effect on it is
// linear in the change's bits).
void MatchCrc(std::string& bytes, size_t at, uLong want)
{
    const std::string zero(bytes.size(), '\0');
    const uLong base = Crc(zero);
    uint32_t basis[32] = {}, combo[32] = {};
    for (int bit = 0; bit < 32; ++bit) {
        std::string e = zero;
        e[at + size_t(bit / 8)] = static_cast<char>(1 << (bit % 8));
        uint32_t v = uint32_t(Crc(e) ^ base), c = 1u << bit;
        for (int top = 31; top >= 0 && v; --top) {
            if (!((v >> top) & 1))
                continue;
            if (!basis[top]) {
                basis[top] = v, combo[top] = c;
                break;
            }
            v ^= basis[top], c ^= combo[top];
        }
    }
    uint32_t target = uint32_t(Crc(bytes) ^ want), flips = 0;
    for (int top = 31; top >= 0; --top)
        if ((target >> top) & 1)
            target ^= basis[top], flips ^= combo[top];
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = static_cast<char>(bytes[at + size_t(i)] ^ ((flips >> (8 * i)) & 0xff));
}

// A journal whose new content someone changed since its save wrote it (its
// size and its crc32 kept) is bound by no mark: the torn file is told as
// may be damaged, to a reader who may write it as to one who may not, and
// nobody is given that content or has it written into the file.
TEST_F(StoppedInPlace, AJournalWhoseContentWasChangedIsNeverApplied)
{
    const std::string journal = dir + "/" + Journals(dir).front();
    std::string bytes = ReadFile(journal);
    std::string fresh = bytes.substr(0, Version('a').size());
    ASSERT_TRUE(fresh == Version('a'));
    fresh.replace(7, 5, "EDIT!");
    MatchCrc(fresh, 16, Crc(Version('a')));
    ASSERT_EQ(Crc(fresh), Crc(Version('a')));
    bytes.replace(0, fresh.size(), fresh);
    WriteFile(journal, bytes);
    const std::string torn = ReadFile(path);
    ASSERT_EQ(::chmod(qs::test::ProcessRoot().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(journal.c_str(), 0644), 0);
    const auto told = [&] {
        std::string read, message;
        return !qs::storage::ReadWholeFile(path, read, &message) &&
                       message.find(": it may be damaged: a save of it was stopped half way") != std::string::npos
                   ? 0
                   : 1;
    };
    EXPECT_EQ(qs::test::AsUser(65534, 65534, told), 0);
    EXPECT_EQ(told(), 0);
    EXPECT_TRUE(ReadFile(path) == torn) << "a journal changed since its save was applied";
}

// Where the file system keeps no OFD locks, whoever finishes a stopped save
// holds the file by the flock the writers in place take turns by: a
// colleague's save meanwhile waits for it, and is never told done and then
// written over with the stopped save's content.
bool gFinishersFlockTried = false;
int gFinishersLook = 0;
std::string gFinishedPath;

void DuringTheFinishersLook()
{
    // The reader's own look first, then the finisher's, under its hold.
    if (++gFinishersLook < 2) {
        qs::storage::SetLookHook(DuringTheFinishersLook);
        return;
    }
    Child other([] {
        const int fd = ::open(gFinishedPath.c_str(), O_RDONLY);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 0 : 1;
    });
    gFinishersFlockTried = other.Wait() == 0;
}

TEST_F(StoppedInPlace, IsFinishedUnderTheWritersFlockWhereNoOfdLocksAreKept)
{
    if (qs::test::RunUnderLocks("no-ofd"))
        return;
    gFinishedPath = path;
    gFinishersLook = 0;
    gFinishersFlockTried = false;
    qs::storage::SetLookHook(DuringTheFinishersLook);
    std::string bytes, message;
    EXPECT_TRUE(qs::storage::ReadWholeFile(path, bytes, &message)) << message;
    qs::storage::SetLookHook(nullptr);
    EXPECT_EQ(gFinishersLook, 2) << "the stopped save was not finished";
    EXPECT_TRUE(gFinishersFlockTried) << "the finisher did not hold the file's flock";
    EXPECT_TRUE(bytes == Version('a'));
    // And a colleague's save after it stands.
    Child colleague([&] { return qs::storage::ReplaceFile(path, Version('c')) ? 0 : 1; });
    EXPECT_EQ(colleague.Wait(), 0);
    EXPECT_TRUE(ReadFile(path) == Version('c'));
}

// Where no OFD locks are kept, someone who may only read the journal holds
// its flock (any open file may be flocked): that is no writer at work, as
// the finisher, who holds the writers' flock of the file, can tell; the
// owner's open still finishes the save, and everyone reads its new content.
TEST_F(StoppedInPlace, IsFinishedWhateverFlockAReaderHoldsOnItsJournalWhereNoOfdLocksAreKept)
{
    if (qs::test::RunUnderLocks("no-ofd"))
        return;
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may change user";
    ASSERT_EQ(::chmod(qs::test::ProcessRoot().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const std::string journal = dir + "/" + Journals(dir).front();
    const std::string signals = qs::test::MakeTempDir("signals");
    ASSERT_EQ(::chmod(signals.c_str(), 0777), 0);
    Child reader([&] {
        const gid_t groups[] = {65534};
        if (::syscall(SYS_setgroups, 1, groups) != 0 || ::syscall(SYS_setresgid, 65534, 65534, 65534) != 0 ||
            ::syscall(SYS_setresuid, 65534, 65534, 65534) != 0)
            return 1;
        const int fd = ::open(journal.c_str(), O_RDONLY);
        if (fd < 0 || ::flock(fd, LOCK_SH) != 0)
            return 2;
        WriteFile(signals + "/held", "");
        for (;;)
            ::pause();
    });
    ASSERT_TRUE(WaitForFile(signals + "/held"));
    std::string bytes, message;
    EXPECT_TRUE(qs::storage::ReadWholeFile(path, bytes, &message)) << message;
    EXPECT_TRUE(bytes == Version('a'));
    EXPECT_TRUE(ReadFile(path) == Version('a')) << "the owner's open did not finish the save";
}

// Where no OFD locks are kept, a member who may only read the file holds
// flocks on a stopped save's journal, shared, or exclusive on the journal
// and on the file itself (both open for reading only): no save is under way,
// so nobody is told the file is being saved, the member himself or another
// who may only read it.
TEST_F(StoppedInPlace, AReadersFlocksAreNoSaveUnderWayWhereNoOfdLocksAreKept)
{
    if (qs::test::RunUnderLocks("no-ofd"))
        return;
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may change user";
    ASSERT_EQ(::chmod(qs::test::ProcessRoot().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const std::string journal = dir + "/" + Journals(dir).front();
    const std::string signals = qs::test::MakeTempDir("signals");
    ASSERT_EQ(::chmod(signals.c_str(), 0777), 0);
    const auto reads = [&] {
        std::string bytes, message;
        if (!qs::storage::ReadWholeFile(path, bytes, &message)) {
            std::fprintf(stderr, "%s\n", message.c_str());
            return 1;
        }
        return bytes == Version('a') ? 0 : 2;
    };
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive on the journal and the file" : "shared on the journal");
        const std::string held = signals + (exclusive ? "/exclusive" : "/shared");
        Child holder([&] {
            if (!BecomeOutsider())
                return 1;
            const int fd = ::open(journal.c_str(), O_RDONLY);
            const int file = ::open(path.c_str(), O_RDONLY);
            if (fd < 0 || file < 0 || ::flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0 ||
                (exclusive && ::flock(file, LOCK_EX) != 0))
                return 2;
            WriteFile(held, "");
            for (;;)
                ::pause();
        });
        ASSERT_TRUE(WaitForFile(held));
        EXPECT_EQ(qs::test::AsUser(4251, 4251, reads), 0) << "another who may only read the file";
        EXPECT_EQ(qs::test::AsUser(65534, 65534, reads), 0) << "the member himself";
    }
}

// The torn file renamed away (a backup kept by renaming, say) and a new file
// made under its name: the new file's opens leave the journal, which is the
// renamed file's still, and that file is finished through its new name.
TEST_F(StoppedInPlace, StaysForItsFileRenamedAwayWhenANewFileTakesTheName)
{
    const std::string renamed = dir + "/list.old";
    ASSERT_EQ(::rename(path.c_str(), renamed.c_str()), 0);
    WriteFile(path, "a new list");
    std::string bytes, message;
    ASSERT_TRUE(qs::storage::ReadWholeFile(path, bytes, &message)) << message;
    EXPECT_EQ(bytes, "a new list");
    ASSERT_TRUE(qs::storage::ReadWholeFile(renamed, bytes, &message)) << message;
    EXPECT_TRUE(bytes == Version('a')) << "read " << bytes.substr(0, 4) << "..." << bytes.substr(bytes.size() - 4);
    EXPECT_TRUE(ReadFile(renamed) == Version('a'));
}

// The folder of a stopped save renamed (a project folder given its year)
// or moved to another disk with all it holds: the journal is still beside
// the file, so the next open finishes the save from it, and nobody is told
// the file may be damaged.
TEST_F(StoppedInPlace, IsFinishedAfterItsFolderIsRenamedOrMovedWhole)
{
    for (const char* how : {"renamed", "moved to another disk"}) {
        SCOPED_TRACE(how);
        if (std::string(how) != "renamed")
            SetUp();
        if (HasFatalFailure())
            return;
        const std::string journal = Journals(dir).front();
        std::string moved = dir + "-renamed";
        struct Unmount {
            std::string at;
            ~Unmount()
            {
                if (!at.empty())
                    ::umount2(at.c_str(), MNT_DETACH);
            }
        } unmount;
        if (std::string(how) != "renamed") {
            if (::geteuid() != 0)
                GTEST_SKIP() << "only root may mount a disk";
            const std::string disk = qs::test::MakeTempDir("disk");
            ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64m"), 0);
            unmount.at = disk;
            moved = disk + "/moved";
            ASSERT_EQ(std::system(("mv '" + dir + "' '" + moved + "'").c_str()), 0);
        } else {
            ASSERT_EQ(::rename(dir.c_str(), moved.c_str()), 0);
        }
        ASSERT_EQ(Journals(moved), std::vector<std::string>{journal});
        std::string bytes, message;
        EXPECT_TRUE(qs::storage::ReadWholeFile(moved + "/list.txt", bytes, &message)) << message;
        EXPECT_TRUE(bytes == Version('a'));
        EXPECT_TRUE(ReadFile(moved + "/list.txt") == Version('a')) << "the save was not finished";
        if (std::string(how) == "renamed")
            ::rename(moved.c_str(), dir.c_str());
    }
}

// The folder of a stopped save moved whole, its journal with it, onto a
// disk that keeps no user attributes (ramfs, as an NFSv3 share): the file
// there is a new inode without a mark. The torn file is never read as
// whole, and its writer's next open finishes it from the journal beside it.
TEST_F(StoppedInPlace, MovedWholeOntoADiskWithoutUserAttributesIsNeverReadTorn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may mount a disk";
    const std::string disk = qs::test::MakeTempDir("ramfs");
    if (::mount("ramfs", disk.c_str(), "ramfs", 0, "mode=0755") != 0)
        GTEST_SKIP() << "this test may not mount a ramfs";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};
    const std::string torn = ReadFile(path);
    const std::string moved = disk + "/moved";
    ASSERT_EQ(std::system(("mv '" + dir + "' '" + moved + "' 2>/dev/null").c_str()), 0);
    ASSERT_EQ(Journals(moved).size(), 1u);
    ASSERT_TRUE(ReadFile(moved + "/list.txt") == torn);
    std::string bytes, message;
    const bool read = qs::storage::ReadWholeFile(moved + "/list.txt", bytes, &message);
    EXPECT_FALSE(read && bytes == torn) << "the torn file was read as whole";
    EXPECT_TRUE(read && bytes == Version('a')) << message;
    EXPECT_TRUE(ReadFile(moved + "/list.txt") == Version('a')) << "its writer's open did not finish the save";
}

// A journal that can serve no one (one cut short, and one of a file since
// replaced under the name by a rename) goes only with its own writer's next
// save of the file (an open of an unmarked file lists no folder): the one
// cut short; the other, of another inode (a file that may have been renamed
// away, whose mark still binds it), stays.
TEST_F(StoppedInPlace, AJournalOfNoUseGoesOnlyWithItsWritersNextOpenOrSave)
{
    const std::string journal = Journals(dir).front();
    const std::string cut = ".list.txt.journal-77-1";
    WriteFile(dir + "/" + cut, ReadFile(dir + "/" + journal).substr(0, 4096));
    const std::string other = dir + "/other";
    WriteFile(other, "replaced by another program");
    ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
    ASSERT_EQ(::chmod(qs::test::ProcessRoot().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    EXPECT_EQ(qs::test::AsUser(65534, 65534, [&] {
                  std::string bytes;
                  return qs::storage::ReadWholeFile(path, bytes) && qs::storage::ReplaceFile(path, "theirs") ? 0 : 1;
              }),
              0);
    EXPECT_EQ(FolderEntries(dir).size(), 3u) << "another's open or save removed a journal";
    // An open of a file that carries no mark lists no folder.
    std::string bytes, message;
    ASSERT_TRUE(qs::storage::ReadWholeFile(path, bytes, &message)) << message;
    EXPECT_EQ(bytes, "theirs");
    EXPECT_EQ(FolderEntries(dir).size(), 3u);
    ASSERT_TRUE(qs::storage::ReplaceFile(path, "saved"));
    EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{journal, "list.txt"}));
    EXPECT_EQ(Reported(), std::vector<std::string>{"Removed " + dir + "/" + cut + ", left by a save of " + path + " that binds nothing."});
}

// A stopped save is found through the file's other name in another folder
// whatever the file is called, ".journal-" inside its name included: the
// reader through that name gets the whole new content, never the torn file,
// and the journal is not lost for the name it was made beside.
TEST_F(FileReplacementTest, AStoppedSaveIsFoundThroughAnotherNameWhateverTheFileIsCalled)
{
    ASSERT_EQ(::mkdir((dir + "/here").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir + "/there").c_str(), 0755), 0);
    const std::string named = dir + "/here/claims.journal-2026.csv", link = dir + "/there/claims.csv";
    WriteFile(named, Version('o'));
    ASSERT_EQ(::link(named.c_str(), link.c_str()), 0);
    const std::string marker = dir + "-held";
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace,hold:half:" + marker);
    {
        Child writer([&] { return qs::storage::ReplaceFile(named, Version('a')) ? 0 : 1; });
        ASSERT_TRUE(WaitForFile(marker)) << "the writer never reached half way";
    }
    ::unlink(marker.c_str());
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    const std::string torn = ReadFile(named);
    ASSERT_TRUE(torn != Version('o') && torn != Version('a'));
    for (const std::string& name : {link, named}) {
        std::string bytes, message;
        ASSERT_TRUE(qs::storage::ReadWholeFile(name, bytes, &message)) << message;
        EXPECT_TRUE(bytes == Version('a')) << name << " read " << bytes.substr(0, 8) << "...";
    }
    EXPECT_TRUE(ReadFile(named) == Version('a'));
}

// A disk that fails half way through a write in place, and then for the
// writing back of the old bytes too: the file may be half each, and the
// writer says so, never "as it was"; the journal keeps the whole new
// content, from which the next open finishes the write.
TEST_F(FileReplacementTest, AFailureWhoseWritingBackFailsTooIsToldAndKeepsTheNewContent)
{
    WriteFile(path, Version('o'));
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace,inplace:EIO:1048576");
    FileReplacement out(path);
    ASSERT_TRUE(out.Begin());
    ASSERT_TRUE(out.Write(Version('a')));
    EXPECT_FALSE(out.Commit());
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    EXPECT_FALSE(out.TargetUnchanged());
    ASSERT_EQ(Journals(dir).size(), 1u);
    const std::string journal = dir + "/" + Journals(dir).front();
    EXPECT_EQ(out.KeptJournal(), journal);
    EXPECT_EQ(out.ErrorMessage(), "Could not write " + path +
                                      ": the disk reported an input/output error; the file may be damaged; its new "
                                      "content is kept in " + journal + ".");
    std::string bytes;
    ASSERT_TRUE(qs::storage::ReadWholeFile(path, bytes));
    EXPECT_TRUE(bytes == Version('a'));
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"list.txt"});
}

// A name made a link while the file was written is refused in words of its
// own (not "too many levels of symbolic links"), on either road, and the
// link and the file it points to stay as they are.
TEST_F(FileReplacementTest, ANameMadeALinkWhileWrittenIsToldSo)
{
    for (const char* road : {"", "road:inplace"}) {
        SCOPED_TRACE(road);
        WriteFile(path, "old");
        WriteFile(dir + "/elsewhere", "another file");
        qs::test::SetEnv("QS_TEST_WRITE_FAULT", road);
        FileReplacement out(path);
        ASSERT_TRUE(out.Begin());
        ASSERT_TRUE(out.Write("new"));
        ASSERT_EQ(::symlink("elsewhere", (dir + "/swap").c_str()), 0);
        ASSERT_EQ(::rename((dir + "/swap").c_str(), path.c_str()), 0);
        EXPECT_FALSE(out.Commit());
        EXPECT_EQ(out.ErrorMessage(),
                  "Could not write " + path + ": its name was made a link to another file while it was written.");
        EXPECT_EQ(ReadFile(dir + "/elsewhere"), "another file");
        ASSERT_EQ(::unlink(path.c_str()), 0);
    }
}

// The descriptor that keeps a renamed temporary's lock until the rename is
// done is closed in any program started meanwhile (by another thread): it
// would keep the file locked for that program's life. Held just after the
// rename by the tests' hook, the writer's descriptors of the file are all
// closed on exec.
TEST_F(FileReplacementTest, TheLockKeptThroughTheRenameIsClosedInAProgramStartedMeanwhile)
{
    const std::string marker = dir + "-held";
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "hold:renamed:" + marker);
    Child writer([this] { return qs::storage::ReplaceFile(path, "new") ? 0 : 1; });
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    ASSERT_TRUE(WaitForFile(marker));
    struct stat file {};
    ASSERT_EQ(::stat(path.c_str(), &file), 0);
    int open = 0;
    const std::string fds = "/proc/" + std::to_string(writer.Pid()) + "/fd";
    for (const auto& fd : FolderEntries(fds)) {
        struct stat st {};
        if (::stat((fds + "/" + fd).c_str(), &st) != 0 || st.st_ino != file.st_ino || st.st_dev != file.st_dev)
            continue;
        ++open;
        const std::string info = ReadFile("/proc/" + std::to_string(writer.Pid()) + "/fdinfo/" + fd);
        const size_t flags = info.find("flags:");
        ASSERT_NE(flags, std::string::npos);
        EXPECT_NE(std::strtoul(info.c_str() + flags + 6, nullptr, 8) & O_CLOEXEC, 0u) << "descriptor " << fd;
    }
    EXPECT_GT(open, 0) << "the writer holds no descriptor of the file at the hold";
    ::unlink(marker.c_str());
    EXPECT_EQ(writer.Wait(), 0);
}

// Programs that replace one file by rename at once never refuse each other
// (the temporary's lock, on the file once renamed, is no deny-write lock):
// the last whole file renamed is the file.
TEST_F(FileReplacementTest, WritersByRenameOfOneFileNeverRefuseEachOther)
{
    const auto writer = [this](char tag) {
        return [this, tag] {
            int refused = 0;
            for (int i = 0; i < 400; ++i)
                if (!qs::storage::ReplaceFile(path, std::string(4096, tag)))
                    ++refused;
            return std::min(refused, 100);
        };
    };
    Child first(writer('a')), second(writer('b'));
    EXPECT_EQ(first.Wait(), 0) << "writes refused";
    EXPECT_EQ(second.Wait(), 0) << "writes refused";
    const std::string now = ReadFile(path);
    EXPECT_TRUE(now == std::string(4096, 'a') || now == std::string(4096, 'b'));
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"list.txt"});
}

// A reader never refuses a save: a save in place waits for a read under way
// for as long as it goes on (here longer than the moment a writer waits for
// another writer), telling the wait, and so does a second save behind it;
// both go through once the read ends. Only a read stuck past the read bound
// (shortened here) refuses it, in words of a read.
int gWaitsBegun = 0, gWaitsEnded = 0;
// The file a writer makes once its own wait report has told a wait for
// reads longer than the moment a save waits for another before it says the
// file is being saved (5 s); empty: none.
std::string gPastTheMoment;
std::chrono::steady_clock::time_point gWaitBegan;

void CountWaits(const std::string&, qs::storage::WaitStage stage, qs::storage::WaitFor)
{
    const auto now = std::chrono::steady_clock::now();
    if (stage == qs::storage::WaitStage::Begins) {
        ++gWaitsBegun;
        gWaitBegan = now;
    } else if (stage == qs::storage::WaitStage::Ends) {
        ++gWaitsEnded;
    } else if (!gPastTheMoment.empty() && now - gWaitBegan > std::chrono::seconds(6)) {
        WriteFile(gPastTheMoment, "");
        gPastTheMoment.clear();
    }
}

TEST_F(FileReplacementTest, ASaveInPlaceWaitsForAReadUnderWay)
{
    WriteFile(path, Version('o'));
    // The reader is a process of its own: the writers, forked here, would
    // otherwise share its open file and its hold.
    const std::string go = dir + "-go", open = dir + "-open", past = dir + "-past";
    Child reader([&] {
        qs::storage::WholeFileReader in;
        if (!in.Open(path))
            return 2;
        WriteFile(open, "");
        while (::access(go.c_str(), F_OK) != 0)
            ::usleep(2000);
        std::string bytes;
        return in.Read(bytes) && bytes == Version('o') ? 0 : 1;
    });
    ASSERT_TRUE(WaitForFile(open));
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace");
    gPastTheMoment = past;
    const auto save = [&](char version) {
        return [&, version] {
            qs::storage::SetWaitReport(CountWaits);
            std::string message;
            if (!qs::storage::ReplaceFile(path, Version(version), &message)) {
                if (message != "Could not write " + path + ": it is being saved by another user or program; try again in a moment.")
                    return 3;
                // Told so only once the read is over: the other's write then
                // outlasted the moment (a busy machine's disk).
                return ::access(go.c_str(), F_OK) == 0 ? 5 : 2;
            }
            return gWaitsBegun <= 1 && gWaitsEnded == gWaitsBegun ? 0 : 4;
        };
    };
    Child first(save('a'));
    Child second(save('b'));
    gPastTheMoment.clear();
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    // The save that has the turn says, by its own wait report, when it has
    // waited for the read past the moment a save once waited before it
    // refused; the other waits behind it as long.
    while (::access(past.c_str(), F_OK) != 0 && first.Running() && second.Running())
        ::usleep(10000);
    EXPECT_TRUE(first.Running()) << "a save did not wait for the read";
    EXPECT_TRUE(second.Running()) << "a save did not wait for the read";
    EXPECT_TRUE(ReadFile(path) == Version('o'));
    WriteFile(go, "");
    EXPECT_EQ(reader.Wait(), 0);
    const int a = first.Wait(), b = second.Wait();
    EXPECT_TRUE((a == 0 && (b == 0 || b == 5)) || (b == 0 && a == 5)) << "the saves' answers: " << a << ", " << b;
    const std::string now = ReadFile(path);
    EXPECT_TRUE(now == Version('a') || now == Version('b'));
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"list.txt"});
}

TEST_F(FileReplacementTest, OnlyAReadStuckPastTheBoundRefusesASaveInPlace)
{
    WriteFile(path, Version('o'));
    qs::storage::WholeFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace,readbound:300");
    std::string message;
    int error = 0;
    EXPECT_FALSE(qs::storage::ReplaceFile(path, Version('a'), &message, &error));
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    EXPECT_EQ(message, "Could not write " + path + ": it is being read by another user or program; try again in a moment.");
    // A writer that carries only the errno value words it the same.
    EXPECT_EQ(qs::storage::WriteFailureMessage(path, error), message);
    EXPECT_TRUE(ReadFile(path) == Version('o'));
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"list.txt"});
}

// Makes this process (a child) a member of the team, as AsTeamMember does.
bool Become(unsigned uid)
{
    const gid_t groups[] = {static_cast<gid_t>(uid), qs::test::kTeamGroup};
    return ::syscall(SYS_setgroups, 2, groups) == 0 && ::syscall(SYS_setresgid, uid, uid, uid) == 0 &&
           ::syscall(SYS_setresuid, uid, uid, uid) == 0;
}

// The team's folder of the cases below: its members' to make files in,
// the group's given to every file made there; sticky or not.
std::string TeamFolder(mode_t mode)
{
    const std::string dir = qs::test::MakeTempDir("team");
    EXPECT_EQ(::chmod(qs::test::ProcessRoot().c_str(), 0711), 0);
    EXPECT_EQ(::chown(dir.c_str(), 0, qs::test::kTeamGroup), 0);
    EXPECT_EQ(::chmod(dir.c_str(), mode), 0);
    return dir;
}

// A team folder on a disk that keeps no user attributes (ramfs, as an
// NFSv3 share is), the team's as TeamFolder makes it, unmounted when it
// goes. Its dir is empty, and whyNot says why, where this run may not
// mount one: the test is skipped then.
struct RamfsTeamFolder {
    explicit RamfsTeamFolder(mode_t mode)
    {
        if (::geteuid() != 0) {
            whyNot = "only root may mount a disk";
            return;
        }
        const std::string folder = TeamFolder(mode);
        char options[32];
        std::snprintf(options, sizeof options, "mode=%o", static_cast<unsigned>(mode));
        if (::mount("ramfs", folder.c_str(), "ramfs", 0, options) != 0) {
            whyNot = "this test may not mount a ramfs";
            return;
        }
        dir = folder;
        EXPECT_EQ(::chown(dir.c_str(), 0, qs::test::kTeamGroup), 0);
        EXPECT_EQ(::chmod(dir.c_str(), mode), 0);
    }
    ~RamfsTeamFolder()
    {
        if (!dir.empty())
            ::umount2(dir.c_str(), MNT_DETACH);
    }
    RamfsTeamFolder(const RamfsTeamFolder&) = delete;
    RamfsTeamFolder& operator=(const RamfsTeamFolder&) = delete;
    std::string dir, whyNot;
};

void OwnersFile(const std::string& path, const std::string& bytes, uid_t owner, mode_t mode)
{
    WriteFile(path, bytes);
    EXPECT_EQ(::chown(path.c_str(), owner, qs::test::kTeamGroup), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
}

// A save of version 'a' to path by whom become() makes this process, held
// half way through its write in place and killed there: the saver himself,
// not a child of his. inPlace: the save is made to write in place even
// where it could rename.
void StopSaveHalfWay(const std::string& path, const std::function<bool()>& become, bool inPlace = true)
{
    const std::string hold = qs::test::MakeTempDir("hold");
    ASSERT_EQ(::chmod(hold.c_str(), 0777), 0);
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", std::string(inPlace ? "road:inplace," : "") + "hold:half:" + hold + "/held");
    Child saver([&] { return become() && qs::storage::ReplaceFile(path, Version('a')) ? 0 : 1; });
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    ASSERT_TRUE(WaitForFile(hold + "/held"));
}

// The owner's file at path (version 'o', the team's to write), torn by a
// colleague's save of version 'a' stopped half way: the torn bytes.
void TearByAColleague(const std::string& path, std::string& torn)
{
    OwnersFile(path, Version('o'), qs::test::kTeamOwner, 0664);
    ASSERT_NO_FATAL_FAILURE(StopSaveHalfWay(path, [&] { return Become(qs::test::kTeamColleague); }));
    torn = ReadFile(path);
    ASSERT_TRUE(torn != Version('o') && torn != Version('a'));
}

// A colleague's write of the owner's file in the team's sticky folder,
// killed half way. Someone outside the team, who may read the file but not
// write it, reads the whole new content from the journal and changes
// nothing; the owner, who may write it, finishes the write and takes the
// mark off, leaving the colleague's journal, which the sticky folder keeps
// him from removing, as it is (it binds nothing then); the colleague's next
// write removes it.
TEST(FileReplacementInPlace, InAStickyFolderTheOwnerFinishesAColleaguesStoppedWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may change user";
    const std::string dir = TeamFolder(03775);
    const std::string path = dir + "/quarter.csv";
    OwnersFile(path, Version('o'), qs::test::kTeamOwner, 0664);
    ASSERT_NO_FATAL_FAILURE(StopSaveHalfWay(path, [&] { return Become(qs::test::kTeamColleague); }, false));
    const auto reads = [&](unsigned uid, unsigned gid) {
        return qs::test::AsUser(uid, gid, [&] {
            std::string bytes;
            return qs::storage::ReadWholeFile(path, bytes) && bytes == Version('a') ? 0 : 1;
        });
    };
    const std::string torn = ReadFile(path);
    ASSERT_TRUE(torn != Version('o') && torn != Version('a'));
    ASSERT_EQ(Journals(dir).size(), 1u);
    const std::string journal = dir + "/" + Journals(dir).front();
    const std::string kept = ReadFile(journal);

    EXPECT_EQ(reads(65534, 65534), 0) << "the outsider did not read the whole new content";
    EXPECT_TRUE(ReadFile(path) == torn);
    EXPECT_EQ(Journals(dir).size(), 1u);

    EXPECT_EQ(qs::test::AsTeamMember(qs::test::kTeamOwner, [&] {
                  std::string bytes;
                  return qs::storage::ReadWholeFile(path, bytes) && bytes == Version('a') ? 0 : 1;
              }),
              0);
    EXPECT_TRUE(ReadFile(path) == Version('a'));
    EXPECT_TRUE(ReadFile(journal) == kept) << "the finished journal was changed";
    char mark[512];
    EXPECT_LT(::getxattr(path.c_str(), "user.qs.inplace", mark, sizeof mark), 0) << "the finished save's mark stayed";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, qs::test::kTeamOwner);
    std::string bytes;
    EXPECT_TRUE(qs::storage::ReadWholeFile(path, bytes) && bytes == Version('a')) << "the journal left was applied again";

    EXPECT_EQ(qs::test::AsTeamMember(qs::test::kTeamColleague, [&] { return qs::storage::ReplaceFile(path, "next") ? 0 : 1; }), 0);
    EXPECT_EQ(ReadFile(path), "next");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"quarter.csv"});
}

// Where a stopped save's file lives: a folder of the tests' own; a small
// fresh ext4 file system, which gives a new file the inode number of one
// just deleted; an overlay (a container's view of a shared folder) whose
// lower layer is a tmpfs and whose upper layer is another, where the file
// and its journal report different devices.
enum class Ground { Folder, FreshExt4, Overlay };
// What happens to the torn file before it is next read.
enum class Since { Nothing, SavedThroughAnotherName, DeletedAndMadeAgain, CopiedBackByHand };

struct StoppedSaveCase {
    const char* name;
    Ground ground;
    Since since;
    char copied;  // the version a copy or a new file holds
    char reads;   // the version every reader then reads, whole, for good
};

void PrintTo(const StoppedSaveCase& c, std::ostream* os)
{
    *os << c.name;
}

// A journal is applied only to the very write it was made for, and its
// killed write's new content is never lost while the file is torn.
const StoppedSaveCase kStoppedSaveCases[] = {
    {"IsFinishedWhereNothingHappenedSince", Ground::Folder, Since::Nothing, 0, 'a'},
    {"NeverUndoesASaveThroughAnotherName", Ground::Folder, Since::SavedThroughAnotherName, 'b', 'b'},
    {"NeverUndoesACopyPutBackByHand", Ground::Folder, Since::CopiedBackByHand, 'c', 'c'},
    {"NeverUndoesTheOldFilePutBackByHand", Ground::Folder, Since::CopiedBackByHand, 'o', 'o'},
    {"NeverGoesOverANewFileOnTheDeletedOnesInode", Ground::FreshExt4, Since::DeletedAndMadeAgain, 'n', 'n'},
    {"IsFinishedOnAnOverlayOverAnotherFileSystem", Ground::Overlay, Since::Nothing, 0, 'a'},
};

class AStoppedSave : public ::testing::TestWithParam<StoppedSaveCase> {
protected:
    void TearDown() override
    {
        qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
        if (!mounted.empty())
            ::umount2(mounted.c_str(), MNT_DETACH);
    }
    // The folder the file is made in, on the case's ground; empty (skip)
    // where this test may not make it.
    std::string Prepare(Ground ground)
    {
        const std::string dir = qs::test::MakeTempDir("stopped");
        if (ground == Ground::Folder)
            return dir;
        if (::geteuid() != 0)
            return {};
        if (ground == Ground::FreshExt4) {
            const std::string image = dir + "/disk.img", at = dir + "/disk";
            ::mkdir(at.c_str(), 0755);
            const std::string make = "truncate -s 32M '" + image + "' && mkfs.ext4 -q -F '" + image +
                                     "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + at + "' 2>/dev/null";
            if (std::system(make.c_str()) != 0)
                return {};
            mounted = at;
            return at;
        }
        for (const char* part : {"/lower", "/upper", "/view"})
            ::mkdir((dir + part).c_str(), 0755);
        if (!lower.Make(dir + "/lower", 16 << 20) || !upper.Make(dir + "/upper", 16 << 20))
            return {};
        ::mkdir((dir + "/lower/shared").c_str(), 0755);
        ::mkdir((dir + "/upper/layer").c_str(), 0755);
        ::mkdir((dir + "/upper/work").c_str(), 0755);
        WriteFile(dir + "/lower/shared/quarter.csv", Version('o'));
        const std::string options = "lowerdir=" + dir + "/lower/shared,upperdir=" + dir + "/upper/layer,workdir=" + dir + "/upper/work";
        if (::mount("overlay", (dir + "/view").c_str(), "overlay", 0, options.c_str()) != 0)
            return {};
        mounted = dir + "/view";
        return mounted;
    }

    std::string mounted;
    qs::test::TmpfsMount lower, upper;
};

TEST_P(AStoppedSave, IsAppliedOnlyToItsOwnWrite)
{
    const StoppedSaveCase& c = GetParam();
    const std::string dir = Prepare(c.ground);
    if (dir.empty())
        GTEST_SKIP() << "this test may not mount the file system the case needs";
    const std::string path = dir + "/quarter.csv";
    if (c.ground != Ground::Overlay)
        WriteFile(path, Version('o'));
    // Its other name, in another folder: a journal is made beside the name
    // written through.
    const std::string link = dir + "/elsewhere/quarter-link.csv";
    ASSERT_EQ(::mkdir((dir + "/elsewhere").c_str(), 0755), 0);
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    const std::string marker = qs::test::MakeTempDir("held") + "/held";
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace,hold:half:" + marker);
    {
        Child writer([&] { return qs::storage::ReplaceFile(path, Version('a')) ? 0 : 1; });
        ASSERT_TRUE(WaitForFile(marker)) << "the writer never reached half way";
    }
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    const std::string torn = ReadFile(path);
    ASSERT_TRUE(torn != Version('o') && torn != Version('a'));
    ASSERT_EQ(Journals(dir).size(), 1u);

    struct stat before {}, after {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    switch (c.since) {
    case Since::Nothing: break;
    case Since::SavedThroughAnotherName:
        qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace");
        ASSERT_TRUE(qs::storage::ReplaceFile(link, Version(c.copied)));
        qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
        break;
    case Since::DeletedAndMadeAgain:
        ASSERT_EQ(::unlink(link.c_str()), 0);
        ASSERT_EQ(::unlink(path.c_str()), 0);
        WriteFile(path, Version(c.copied));
        // A fresh ext4 gives the deleted file's inode number to the next
        // file: that file carries no mark, so nothing is written over it.
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        break;
    case Since::CopiedBackByHand:
        // As cp does onto a file that is there: the same inode, cut and
        // written again, its attributes kept.
        WriteFile(path, Version(c.copied));
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        ASSERT_EQ(after.st_ino, before.st_ino);
        break;
    }

    for (const std::string& name : {path, link}) {
        if (c.since == Since::DeletedAndMadeAgain && name == link)
            continue;
        std::string bytes, message;
        ASSERT_TRUE(qs::storage::ReadWholeFile(name, bytes, &message)) << message;
        EXPECT_TRUE(bytes == Version(c.reads)) << name << " read " << bytes.substr(0, 8) << "...";
    }
    EXPECT_TRUE(ReadFile(path) == Version(c.reads));
    // The deleted file's journal binds nothing, and stays for its writer.
    if (c.since != Since::DeletedAndMadeAgain) {
        EXPECT_TRUE(Journals(dir).empty()) << "the journal outlived its write";
    }
    // A journal applied later would undo what the file holds now.
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace");
    ASSERT_TRUE(qs::storage::ReplaceFile(path, "the next save"));
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    EXPECT_EQ(ReadFile(path), "the next save");
    char mark[256];
    EXPECT_LT(::getxattr(path.c_str(), "user.qs.inplace", mark, sizeof mark), 0) << "the write's mark outlived it";
}

INSTANTIATE_TEST_SUITE_P(Cases, AStoppedSave, ::testing::ValuesIn(kStoppedSaveCases),
                         [](const ::testing::TestParamInfo<StoppedSaveCase>& info) { return std::string(info.param.name); });

// A journal is found through the mark, wherever the file goes: a copy (cp
// -a, which keeps the mark) is finished to the save's new content while the
// journal is there, leaving it to the original, and is never read torn as
// whole once it is gone; a file moved away, on its disk or to another, keeps
// its journal while a new file takes its name; a mark that no journal
// answers for neither lets a torn file pass nor locks an untouched one; a
// write that ended is read as it is, and its journal goes with its writer's
// next save. The owner's first open after a save killed before a byte
// changed reads the file. Each case runs with OFD locks and again without
// (WithoutOfdLocks below).
enum class After {
    Nothing,
    CopyBeside,           // cp -a beside it
    CopyElsewhere,        // cp -a into another folder
    RemoveJournal,        // the journal removed by hand
    MoveAway,             // moved to another folder, a new file made under its name, opened and saved twice
    MoveToAnotherDisk,    // moved to another file system, a new file made under its name
    MarkOffJournalLeft,   // the writer got as far as taking its mark off, not as far as its journal
    OlderMarkFolderGone,  // a leftover mark of the version before naming a folder since renamed
    OlderMarkBesideSave,  // such a mark naming its own folder, where another file's save is under way
    FolderRenamed,        // its folder renamed (a quarter closed)
};

struct JournalCase {
    const char* name;
    const char* killedAt;  // the step where the save of the file is killed; null: none
    After after;
    bool otherFirst;       // the copy or moved file is opened first
    char file;             // what the file's name then reads ('n': a new file); 0: refused as damaged
    char other;            // what the copy or moved file reads; 0: refused as damaged; '-': none
    const char* traced;    // words the recovery report holds; null: nothing asked
};

void PrintTo(const JournalCase& c, std::ostream* os)
{
    *os << c.name;
}

const JournalCase kJournalCases[] = {
    {"ACopyOpenedFirstLeavesTheOriginalsJournal", "half", After::CopyBeside, true, 'a', 'a',
     ", which stays for the file it was written for."},
    {"ACopyOpenedAfterItsOriginalIsNotReadTornAsWhole", "half", After::CopyBeside, false, 'a', 0, nullptr},
    {"ACopyInAnotherFolderLeavesTheOriginalsJournal", "half", After::CopyElsewhere, true, 'a', 'a', nullptr},
    {"AFileWhoseJournalWasRemovedIsNotReadTornAsWhole", "half", After::RemoveJournal, false, 0, '-', nullptr},
    {"AFileMovedAwayKeepsItsJournal", "half", After::MoveAway, false, 'n', 'a', nullptr},
    {"AFileMovedToAnotherDiskIsFinishedFromItsJournal", "half", After::MoveToAnotherDisk, false, 'n', 'a', nullptr},
    {"AWriteThatEndedIsReadAsItIs", "written", After::MarkOffJournalLeft, false, 'a', '-', nullptr},
    {"TheOwnersFirstOpenAfterAKillBeforeAByteChangedReadsIt", "journal", After::Nothing, false, 'o', '-', nullptr},
    {"ALeftoverMarkWhoseFolderIsGoneLocksNoOne", nullptr, After::OlderMarkFolderGone, false, 'o', '-', nullptr},
    {"AnUntouchedFileIsNotRefusedForAnotherFilesSave", nullptr, After::OlderMarkBesideSave, false, 'o', '-', nullptr},
    {"AFileInAFolderRenamedFindsItsJournal", "half", After::FolderRenamed, false, 'a', '-', nullptr},
};

class AJournalIsTheVeryFiles : public ::testing::TestWithParam<JournalCase> {
protected:
    void SetUp() override
    {
        dir = qs::test::MakeTempDir("very");
        path = dir + "/list.txt";
        WriteFile(path, Version('o'));
        Reported().clear();
        qs::storage::SetRecoveryReport(Collect);
    }
    void TearDown() override
    {
        qs::storage::SetRecoveryReport(nullptr);
        qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    }
    // A colleague's save of `name` in its place, held at the step; killed
    // there, or (live) left held until the test ends.
    std::unique_ptr<Child> SaveHeld(const std::string& name, const char* step)
    {
        const std::string marker = qs::test::MakeTempDir("held") + "/held";
        qs::test::SetEnv("QS_TEST_WRITE_FAULT", std::string("road:inplace,hold:") + step + ":" + marker);
        auto saver = std::make_unique<Child>([name] { return qs::storage::ReplaceFile(name, Version('a')) ? 0 : 1; });
        qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
        EXPECT_TRUE(WaitForFile(marker)) << "the save never reached " << step;
        return saver;
    }
    // One open and read, as a project is opened: the version's tag, 0 told
    // that the file may be damaged, '?' anything else.
    static char Reads(const std::string& name, std::string& message)
    {
        qs::storage::WholeFileReader in;
        std::string bytes;
        if (in.Open(name) && in.Read(bytes)) {
            for (const char tag : {'o', 'a', 'n'})
                if (bytes == Version(tag))
                    return tag;
            message = "read " + bytes.substr(0, 4) + "..." + bytes.substr(bytes.size() - 4);
            return '?';
        }
        message = in.Message();
        return message.find(": it may be damaged: a save of it was stopped half way") != std::string::npos ? 0 : '?';
    }

    std::string dir, path;
    qs::test::TmpfsMount disk;
};

TEST_P(AJournalIsTheVeryFiles, Case)
{
    const JournalCase& c = GetParam();
    if (c.killedAt) {
        SaveHeld(path, c.killedAt);
        ASSERT_EQ(Journals(dir).size(), 1u);
    }
    std::string other;
    std::unique_ptr<Child> live;
    const auto copy = [&](const std::string& to) {
        ASSERT_EQ(std::system(("cp -a '" + path + "' '" + to + "'").c_str()), 0);
        char mark[256];
        ASSERT_GT(::getxattr(to.c_str(), "user.qs.inplace", mark, sizeof mark), 0) << "the copy lost the mark";
    };
    switch (c.after) {
    case After::Nothing: break;
    case After::CopyBeside:
        other = dir + "/list copy.txt";
        copy(other);
        break;
    case After::CopyElsewhere:
        ASSERT_EQ(::mkdir((dir + "/backup").c_str(), 0755), 0);
        other = dir + "/backup/list.txt";
        copy(other);
        break;
    case After::RemoveJournal: ASSERT_EQ(::unlink((dir + "/" + Journals(dir).front()).c_str()), 0); break;
    case After::MoveAway:
    case After::MoveToAnotherDisk: {
        std::string to = dir + "/closed";
        ASSERT_EQ(::mkdir(to.c_str(), 0755), 0);
        if (c.after == After::MoveToAnotherDisk && (::geteuid() != 0 || !disk.Make(to, 16 << 20)))
            GTEST_SKIP() << "this test may not mount another file system";
        other = to + "/list.txt";
        ASSERT_EQ(std::system(("mv '" + path + "' '" + other + "'").c_str()), 0);
        WriteFile(path, Version('n'));
        if (c.after == After::MoveAway) {
            std::string message;
            EXPECT_EQ(Reads(path, message), 'n') << message;
            ASSERT_TRUE(qs::storage::ReplaceFile(path, Version('n')));
            qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace");
            ASSERT_TRUE(qs::storage::ReplaceFile(path, Version('n')));
            qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
        }
        break;
    }
    case After::MarkOffJournalLeft: ASSERT_EQ(::removexattr(path.c_str(), "user.qs.inplace"), 0); break;
    case After::FolderRenamed:
        ASSERT_EQ(::rename(dir.c_str(), (dir + "-closed").c_str()), 0);
        dir += "-closed";
        path = dir + "/list.txt";
        break;
    case After::OlderMarkFolderGone:
    case After::OlderMarkBesideSave: {
        const std::string folder = c.after == After::OlderMarkFolderGone ? dir + "-renamed-since" : dir;
        const std::string mark = "00c0ffee00c0ffee " + folder;
        ASSERT_EQ(::setxattr(path.c_str(), "user.qs.inplace", mark.data(), mark.size(), 0), 0);
        if (c.after == After::OlderMarkBesideSave) {
            WriteFile(dir + "/budget.csv", Version('o'));
            live = SaveHeld(dir + "/budget.csv", "half");
        }
        break;
    }
    }
    std::string message;
    if (c.other != '-' && c.otherFirst) {
        EXPECT_EQ(Reads(other, message), c.other) << other << ": " << message;
    }
    EXPECT_EQ(Reads(path, message), c.file) << message;
    if (c.other != '-' && !c.otherFirst) {
        EXPECT_EQ(Reads(other, message), c.other) << other << ": " << message;
    }
    // Nothing was lost meanwhile: the original read the other way round too.
    if (c.other != '-' && c.otherFirst) {
        EXPECT_EQ(Reads(path, message), c.file) << message;
    }
    if (c.traced) {
        bool told = false;
        for (const std::string& line : Reported())
            told = told || line.find(c.traced) != std::string::npos;
        EXPECT_TRUE(told) << "the report: " << ::testing::PrintToString(Reported());
    }
    // A save of the file goes through, whatever it may be torn by, and leaves
    // no mark behind.
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace");
    EXPECT_TRUE(qs::storage::ReplaceFile(path, "the next save"));
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    EXPECT_EQ(ReadFile(path), "the next save");
    char mark[256];
    EXPECT_LT(::getxattr(path.c_str(), "user.qs.inplace", mark, sizeof mark), 0) << "a mark outlived its save";
    // Moved to another disk, the file is finished there, its journal left
    // (another disk's file is not the journal's own); every other is gone.
    if (c.after != After::MoveToAnotherDisk) {
        for (const std::string& name : Journals(dir)) {
            EXPECT_NE(name.rfind(".list.txt.journal-", 0), 0u) << name << " outlived its save";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AJournalIsTheVeryFiles, ::testing::ValuesIn(kJournalCases),
                         [](const ::testing::TestParamInfo<JournalCase>& info) { return std::string(info.param.name); });

// The same cases where the file system keeps no OFD locks (the library that
// takes them away, preloaded into this test run again).
TEST(AJournalIsTheVeryFilesWithoutOfdLocks, Cases)
{
    if (std::getenv("QS_TEST_NO_OFD_LOCKS") != nullptr)
        GTEST_SKIP() << "run by the test with OFD locks";
    const std::string log = qs::test::MakeTempDir("noofd") + "/log";
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string command = "ASAN_OPTIONS='" + std::string(asan ? asan : "") +
                                ":verify_asan_link_order=0' QS_TEST_NO_OFD_LOCKS=1 LD_PRELOAD='" + qs::test::BinDir() +
                                "/libqstestnoofdlocks.so' timeout -s KILL 300 /proc/" + std::to_string(::getpid()) +
                                "/exe --gtest_filter='Cases/AJournalIsTheVeryFiles.*' >'" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(log);
}

// Someone outside the file's group whom its owner let write it by an ACL
// entry, in a folder that gives every new file its maker's group: his
// save is killed half way, and his journal, which cannot have the file's
// group, names it. The group's members read the whole new content, save
// in their turn, and the owner's next open undoes nothing.
constexpr unsigned kAclColleague = 4250;

bool BecomeAlone(unsigned uid)
{
    const gid_t groups[] = {static_cast<gid_t>(uid)};
    return ::syscall(SYS_setgroups, 1, groups) == 0 && ::syscall(SYS_setresgid, uid, uid, uid) == 0 &&
           ::syscall(SYS_setresuid, uid, uid, uid) == 0;
}

class AclColleaguesStoppedSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root may change user";
        dir = TeamFolder(0777);
        path = dir + "/quarter.csv";
        OwnersFile(path, Version('o'), qs::test::kTeamOwner, 0660);
        acl_t acl = ::acl_from_text(("u::rw-,u:" + std::to_string(kAclColleague) + ":rw-,g::rw-,m::rw-,o::---").c_str());
        const bool given = acl && ::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl) == 0;
        if (acl)
            ::acl_free(acl);
        if (!given)
            GTEST_SKIP() << "the file system keeps no ACL";
        ASSERT_NO_FATAL_FAILURE(StopSaveHalfWay(path, [&] { return BecomeAlone(kAclColleague); }));
        torn = ReadFile(path);
        ASSERT_TRUE(torn != Version('o') && torn != Version('a'));
        ASSERT_EQ(Journals(dir).size(), 1u);
        journal = dir + "/" + Journals(dir).front();
    }
    // A member's (or the owner's) read: 0 with the version's bytes, 1 told
    // `told`, 2 otherwise.
    int Reads(unsigned uid, char version, const std::string& told = {})
    {
        return qs::test::AsTeamMember(uid, [&] {
            std::string bytes, message;
            if (qs::storage::ReadWholeFile(path, bytes, &message))
                return bytes == Version(version) ? 0 : 2;
            return message == told ? 1 : 2;
        });
    }
    int Saves(unsigned uid, char version, const std::string& told = {})
    {
        return qs::test::AsTeamMember(uid, [&] {
            std::string message;
            if (qs::storage::ReplaceFile(path, Version(version), &message))
                return 0;
            return message == told ? 1 : 2;
        });
    }

    std::string dir, path, torn, journal;
};

TEST_F(AclColleaguesStoppedSave, ServesTheFilesGroupAndIsNeverUndone)
{
    EXPECT_EQ(Reads(qs::test::kTeamColleague, 'a'), 0) << "a member of the file's group did not read the whole new content";
    EXPECT_TRUE(ReadFile(path) == Version('a'));
    EXPECT_EQ(Saves(qs::test::kTeamColleague, 'm'), 0);
    EXPECT_EQ(Reads(qs::test::kTeamOwner, 'm'), 0) << "the owner's open undid the member's save";
    EXPECT_TRUE(ReadFile(path) == Version('m'));
}

// A member who may only read the file does to what lies beside it, and in
// every folder below, whatever he may: writes into each file, replaces it
// with his own, removes it, makes a file of his own of its name.
void MemberDoesWhatHeMay(unsigned member, const std::string& dir)
{
    qs::test::AsTeamMember(member, [&] {
        const std::function<void(const std::string&)> walk = [&](const std::string& folder) {
            for (const std::string& name : FolderEntries(folder)) {
                const std::string entry = folder + "/" + name;
                struct stat st {};
                if (::lstat(entry.c_str(), &st) != 0)
                    continue;
                if (S_ISDIR(st.st_mode)) {
                    walk(entry);
                    continue;
                }
                const int fd = ::open(entry.c_str(), O_WRONLY | O_NOFOLLOW);
                if (fd >= 0) {
                    ::pwrite(fd, "his", 3, 0);
                    ::close(fd);
                }
                const std::string his = folder + "/.his";
                WriteFile(his, "his");
                if (::rename(his.c_str(), entry.c_str()) != 0)
                    ::unlink(his.c_str());
                ::unlink(entry.c_str());
                WriteFile(entry, "his");
            }
        };
        walk(dir);
        return 0;
    });
}

// The owner's folder, which she lets a colleague outside her group write
// (an ACL entry), as her file: his save of it is killed half way. A member
// of the team who may only read the file does whatever he may beside it;
// then everyone reads the whole new content, someone in the colleague's own
// group too (the journal cannot have the file's group: its own group has
// what the others have), nobody is told the file may be damaged, and the
// owner's open finishes the save.
TEST(FileReplacementInPlace, AMemberWhoMayOnlyReadTheFileCannotTakeItsStoppedSaveAway)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may change user";
    const std::string dir = qs::test::MakeTempDir("proj");
    ASSERT_EQ(::chmod(qs::test::ProcessRoot().c_str(), 0711), 0);
    ASSERT_EQ(::chown(dir.c_str(), qs::test::kTeamOwner, qs::test::kTeamGroup), 0);
    const std::string path = dir + "/plan.csv";
    OwnersFile(path, Version('o'), qs::test::kTeamOwner, 0644);
    const std::string colleague = std::to_string(kAclColleague);
    for (const auto& [name, text] : {std::pair{dir, "u::rwx,u:" + colleague + ":rwx,g::r-x,m::rwx,o::r-x"},
                                     std::pair{path, "u::rw-,u:" + colleague + ":rw-,g::r--,m::rw-,o::r--"}}) {
        acl_t acl = ::acl_from_text(text.c_str());
        const bool given = acl && ::acl_set_file(name.c_str(), ACL_TYPE_ACCESS, acl) == 0;
        if (acl)
            ::acl_free(acl);
        if (!given)
            GTEST_SKIP() << "the file system keeps no ACL";
    }
    ASSERT_NO_FATAL_FAILURE(StopSaveHalfWay(path, [&] { return BecomeAlone(kAclColleague); }));
    const std::string torn = ReadFile(path);
    ASSERT_TRUE(torn != Version('o') && torn != Version('a'));
    ASSERT_EQ(Journals(dir).size(), 1u);
    MemberDoesWhatHeMay(4244, dir);
    EXPECT_TRUE(ReadFile(path) == torn);
    const auto reads = [&](unsigned uid, unsigned gid) {
        return qs::test::AsUser(uid, gid, [&] {
            std::string bytes, message;
            if (qs::storage::ReadWholeFile(path, bytes, &message))
                return bytes == Version('a') ? 0 : 1;
            std::fprintf(stderr, "%u: %s\n", uid, message.c_str());
            return 2;
        });
    };
    EXPECT_EQ(reads(kAclColleague + 1, kAclColleague), 0) << "one in the colleague's group did not read the new content";
    EXPECT_EQ(reads(65534, 65534), 0) << "an outsider did not read the new content";
    EXPECT_EQ(qs::test::AsTeamMember(4244, [&] {
                  std::string bytes;
                  return qs::storage::ReadWholeFile(path, bytes) && bytes == Version('a') ? 0 : 1;
              }),
              0);
    EXPECT_TRUE(ReadFile(path) == torn) << "a reader who may not write the file changed it";
    EXPECT_EQ(qs::test::AsTeamMember(qs::test::kTeamOwner, [&] {
                  std::string bytes;
                  return qs::storage::ReadWholeFile(path, bytes) && bytes == Version('a') ? 0 : 1;
              }),
              0) << "the owner's open did not finish the stopped save";
    EXPECT_TRUE(ReadFile(path) == Version('a'));
    EXPECT_TRUE(Journals(dir).empty());
}

// The owner's file that everyone may read but her own group (an ACL that
// shuts the group out, as one keeps a file from a team while others see
// it), which a colleague outside the group may write: his save killed half
// way leaves a journal that keeps out whom the file keeps out, a member of
// the group among them.
TEST(FileReplacementInPlace, AStoppedSavesJournalKeepsOutWhomTheFileKeepsOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may change user";
    const std::string dir = TeamFolder(01777);
    const std::string path = dir + "/salaries.csv";
    OwnersFile(path, Version('o'), qs::test::kTeamOwner, 0664);
    acl_t acl = ::acl_from_text(("u::rw-,u:" + std::to_string(kAclColleague) + ":rw-,g::---,m::rw-,o::r--").c_str());
    const bool given = acl && ::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    if (acl)
        ::acl_free(acl);
    if (!given)
        GTEST_SKIP() << "the file system keeps no ACL";
    constexpr unsigned kMember = 4244;
    ASSERT_NE(qs::test::AsTeamMember(kMember, [&] { return ::open(path.c_str(), O_RDONLY) >= 0 ? 0 : 1; }), 0)
        << "the file let the group's member in";
    ASSERT_NO_FATAL_FAILURE(StopSaveHalfWay(path, [&] { return BecomeAlone(kAclColleague); }));
    ASSERT_EQ(Journals(dir).size(), 1u);
    const std::string journal = dir + "/" + Journals(dir).front();
    EXPECT_EQ(qs::test::AsTeamMember(kMember, [&] {
                  const int fd = ::open(journal.c_str(), O_RDONLY);
                  char byte = 0;
                  return fd >= 0 && ::read(fd, &byte, 1) == 1 && byte == 'a' ? 1 : 0;
              }),
              0)
        << "a member the file keeps out read the save's new content from its journal";
    EXPECT_EQ(qs::test::AsUser(65534, 65534, [&] {
                  std::string bytes;
                  return qs::storage::ReadWholeFile(path, bytes) && bytes == Version('a') ? 0 : 1;
              }),
              0)
        << "an outsider, whom the file lets read, did not read the new content";
}

// A stopped save's journal keeps out a group the file's ACL keeps out while
// it lets the others read: the writer's own group, named with no rights,
// where the writer (outside the file's group) leaves a journal of his
// group; or the file's own group, where the writer is of it.
struct KeptOutGroupCase {
    const char* name;
    bool writerInTheFilesGroup;
    const char* groupEntries;  // of the file's ACL; %u: the writer
    unsigned reader, readersGroup;
    unsigned readersSecondGroup = 0;  // 0: none
};

void PrintTo(const KeptOutGroupCase& c, std::ostream* os)
{
    *os << c.name;
}

class AStoppedSavesJournal : public ::testing::TestWithParam<KeptOutGroupCase> {};

TEST_P(AStoppedSavesJournal, KeepsOutAGroupTheFileKeepsOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may change user";
    const KeptOutGroupCase& c = GetParam();
    const std::string dir = TeamFolder(01777);
    const std::string path = dir + "/salaries.csv";
    OwnersFile(path, Version('o'), qs::test::kTeamOwner, 0664);
    char groups[128];
    std::snprintf(groups, sizeof groups, c.groupEntries, kAclColleague);
    acl_t acl = ::acl_from_text(("u::rw-,u:" + std::to_string(kAclColleague) + ":rw-," + groups + ",m::rw-,o::r--").c_str());
    const bool given = acl && ::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    if (acl)
        ::acl_free(acl);
    if (!given)
        GTEST_SKIP() << "the file system keeps no ACL";
    const auto reader = [&](const std::function<int()>& body) {
        if (c.readersSecondGroup == 0)
            return qs::test::AsUser(c.reader, c.readersGroup, body);
        Child member([&] {
            const gid_t groups[] = {c.readersGroup, c.readersSecondGroup};
            if (::syscall(SYS_setgroups, 2, groups) != 0 || ::syscall(SYS_setresgid, c.readersGroup, c.readersGroup, c.readersGroup) != 0 ||
                ::syscall(SYS_setresuid, c.reader, c.reader, c.reader) != 0)
                return 3;
            return body();
        });
        return member.Wait();
    };
    ASSERT_NE(reader([&] { return ::open(path.c_str(), O_RDONLY) >= 0 ? 0 : 1; }), 0) << "the file let the group in";
    ASSERT_NO_FATAL_FAILURE(StopSaveHalfWay(path, [&] { return c.writerInTheFilesGroup ? Become(kAclColleague) : BecomeAlone(kAclColleague); }));
    ASSERT_EQ(Journals(dir).size(), 1u);
    const std::string journal = dir + "/" + Journals(dir).front();
    EXPECT_EQ(reader([&] {
                  const int fd = ::open(journal.c_str(), O_RDONLY);
                  char byte = 0;
                  return fd >= 0 && ::read(fd, &byte, 1) == 1 && byte == 'a' ? 1 : 0;
              }),
              0)
        << "a user the file keeps out read the save's new content from its journal";
}

const KeptOutGroupCase kKeptOutGroupCases[] = {
    {"TheWritersOwnGroup", false, "g::r--,g:%u:---", 4251, kAclColleague},
    {"TheFilesGroupTheWriterIsOf", true, "g::---", 4244, qs::test::kTeamGroup},
    {"TheFilesGroupToAMemberOfTheWritersToo", false, "g::---", 4244, qs::test::kTeamGroup, kAclColleague},
};

INSTANTIATE_TEST_SUITE_P(Cases, AStoppedSavesJournal, ::testing::ValuesIn(kKeptOutGroupCases),
                         [](const ::testing::TestParamInfo<KeptOutGroupCase>& info) { return std::string(info.param.name); });

// Where the journal cannot let the group in (a file system that keeps no
// ACL, modelled by taking the journal's away), a member is told who may
// finish the save, reading and saving alike, and nothing goes past it; the
// colleague's next open finishes it.
TEST_F(AclColleaguesStoppedSave, AMemberWhoMayNotOpenTheJournalIsToldWhoMayFinishIt)
{
    ASSERT_EQ(::removexattr(journal.c_str(), "system.posix_acl_access"), 0);
    ASSERT_EQ(::chmod(journal.c_str(), 0600), 0);
    const std::string cause = "a save of it by user 4250 was stopped half way, and you have no permission to finish it; "
                              "user 4250 or user 4242 can, by opening it.";
    EXPECT_EQ(Reads(qs::test::kTeamColleague, 'a', "Could not read " + path + ": " + cause), 1);
    EXPECT_EQ(Saves(qs::test::kTeamColleague, 'm', "Could not write " + path + ": " + cause), 1);
    EXPECT_TRUE(ReadFile(path) == torn);
    EXPECT_EQ(qs::test::AsUser(kAclColleague, kAclColleague, [&] {
                  std::string bytes;
                  return qs::storage::ReadWholeFile(path, bytes) && bytes == Version('a') ? 0 : 1;
              }),
              0);
    EXPECT_EQ(Reads(qs::test::kTeamOwner, 'a'), 0);
    EXPECT_TRUE(ReadFile(path) == Version('a'));
}

// Makes this process (a child) a user outside the team.
bool BecomeOutsider()
{
    const gid_t groups[] = {65534};
    return ::syscall(SYS_setgroups, 1, groups) == 0 && ::syscall(SYS_setresgid, 65534, 65534, 65534) == 0 &&
           ::syscall(SYS_setresuid, 65534, 65534, 65534) == 0;
}

// A colleague's write of the owner's file in the team's sticky folder,
// killed half way; its journal in *journal. The file is then torn.
void KillColleaguesWriteHalfWay(const std::string& path, std::string* journal)
{
    const std::string dir = path.substr(0, path.rfind('/'));
    ASSERT_NO_FATAL_FAILURE(StopSaveHalfWay(path, [&] { return Become(qs::test::kTeamColleague); }, false));
    ASSERT_EQ(Journals(dir).size(), 1u);
    *journal = dir + "/" + Journals(dir).front();
}

// Someone outside the team reads the whole new content of a colleague's
// killed write from its journal. Meanwhile the owner saves by rename and
// opens the file again: the journal, now of a file since replaced, binds
// nothing, and nothing the owner does changes it, under the reader or after.
TEST(FileReplacementInPlace, AJournalIsLeftAsItIsUnderItsReaderAndAfter)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may change user";
    const std::string dir = TeamFolder(03775);
    const std::string path = dir + "/quarter.csv";
    OwnersFile(path, Version('o'), qs::test::kTeamOwner, 0664);
    std::string journal;
    KillColleaguesWriteHalfWay(path, &journal);
    if (HasFatalFailure())
        return;
    JournalReader reader(path);
    ASSERT_TRUE(reader.Opened());
    EXPECT_EQ(qs::test::AsTeamMember(qs::test::kTeamOwner, [&] {
                  std::string bytes;
                  return qs::storage::ReplaceFile(path, Version('b')) && qs::storage::ReadWholeFile(path, bytes) &&
                                 bytes == Version('b')
                             ? 0
                             : 1;
              }),
              0);
    struct stat st {};
    ASSERT_EQ(::stat(journal.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 0) << "the journal was emptied under its reader";
    EXPECT_EQ(reader.Read(), 0) << "2: the read was cut and told a success; 1: it failed";

    EXPECT_EQ(qs::test::AsTeamMember(qs::test::kTeamOwner, [&] {
                  qs::storage::SetRecoveryReport(Collect);
                  std::string bytes;
                  return qs::storage::ReadWholeFile(path, bytes) && bytes == Version('b') && Reported().empty() ? 0 : 1;
              }),
              0);
    struct stat now {};
    ASSERT_EQ(::stat(journal.c_str(), &now), 0);
    EXPECT_EQ(now.st_size, st.st_size);
}

// An emptied journal is quiet: a thousand of them beside a file (a
// colleague's, in the sticky folder, which others may not remove) are not
// emptied, synced or told again by the owner's opens and saves, on either
// road; their own writer's next save removes them.
TEST(FileReplacementInPlace, EmptiedJournalsAreLeftAloneUntilTheirWriterSaves)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may change user";
    const std::string dir = TeamFolder(03775);
    const std::string path = dir + "/quarter.csv";
    OwnersFile(path, "the figures", qs::test::kTeamOwner, 0664);
    std::vector<std::string> emptied;
    for (int i = 0; i < 1000; ++i) {
        emptied.push_back(dir + "/.quarter.csv.journal-" + std::to_string(9000 + i) + "-0");
        OwnersFile(emptied.back(), "", qs::test::kTeamColleague, 0664);
    }
    // A tick of the clock, so that a change of one would show in its times.
    ::usleep(20000);
    std::vector<struct stat> before(emptied.size());
    for (size_t i = 0; i < emptied.size(); ++i)
        ASSERT_EQ(::stat(emptied[i].c_str(), &before[i]), 0);
    const auto asOwner = [&](const char* road) {
        qs::test::SetEnv("QS_TEST_WRITE_FAULT", road);
        const int told = qs::test::AsTeamMember(qs::test::kTeamOwner, [&] {
            qs::storage::SetRecoveryReport(Collect);
            std::string bytes;
            if (!qs::storage::ReadWholeFile(path, bytes) || !qs::storage::ReplaceFile(path, std::string("saved ") + road) ||
                !qs::storage::ReadWholeFile(path, bytes))
                return 99;
            return static_cast<int>(std::min<size_t>(Reported().size(), 90));
        });
        qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
        return told;
    };
    EXPECT_EQ(asOwner(""), 0) << "lines told of emptied journals";
    EXPECT_EQ(asOwner("road:inplace"), 0) << "lines told of emptied journals";
    EXPECT_EQ(ReadFile(path), "saved road:inplace");
    int touched = 0;
    for (size_t i = 0; i < emptied.size(); ++i) {
        struct stat now {};
        if (::stat(emptied[i].c_str(), &now) != 0 || now.st_ctim.tv_sec != before[i].st_ctim.tv_sec ||
            now.st_ctim.tv_nsec != before[i].st_ctim.tv_nsec || now.st_size != 0)
            ++touched;
    }
    EXPECT_EQ(touched, 0) << "emptied journals emptied again";

    EXPECT_EQ(qs::test::AsTeamMember(qs::test::kTeamColleague, [&] { return qs::storage::ReplaceFile(path, "next") ? 0 : 1; }), 0);
    EXPECT_EQ(ReadFile(path), "next");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"quarter.csv"});
}

// An access ACL of the file's mode bits with one more reader named (the
// system's form: version 2, then tag, rights and id, little-endian).
std::string AclWithReader(mode_t mode, unsigned reader)
{
    std::string acl;
    const auto put = [&](unsigned value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl += char((value >> (8 * i)) & 0xff);
    };
    const auto entry = [&](unsigned tag, unsigned rights, unsigned id) {
        put(tag, 2);
        put(rights, 2);
        put(id, 4);
    };
    put(2, 4);
    entry(0x01, (mode >> 6) & 7, 0xffffffff);
    entry(0x02, 4, reader);
    entry(0x04, (mode >> 3) & 7, 0xffffffff);
    entry(0x10, (mode >> 3) & 7, 0xffffffff);
    entry(0x20, mode & 7, 0xffffffff);
    return acl;
}

// A colleague's save of the owner's file killed while it still held its
// temporary: whoever may remove the temporary does so, and its own writer's
// next save at the latest, whether the folder is sticky or not and whether
// the file has an ACL (which leaves the temporary for its owner alone).
TEST(FileReplacementInPlace, AKilledColleaguesTemporaryGoesAtHisNextSaveAtTheLatest)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may change user";
    for (const bool sticky : {false, true})
        for (const bool acl : {false, true}) {
            SCOPED_TRACE(std::string(sticky ? "sticky" : "not sticky") + (acl ? ", an ACL" : ""));
            const std::string dir = TeamFolder(sticky ? 03775 : 02775);
            const std::string path = dir + "/quarter.csv";
            OwnersFile(path, "the figures", qs::test::kTeamOwner, 0664);
            const std::string entries = AclWithReader(0664, 65534);
            if (acl && ::setxattr(path.c_str(), "system.posix_acl_access", entries.data(), entries.size(), 0) != 0)
                GTEST_SKIP() << "no ACL here";
            const std::string hold = qs::test::MakeTempDir("hold");
            ASSERT_EQ(::chmod(hold.c_str(), 0777), 0);
            qs::test::SetEnv("QS_TEST_WRITE_FAULT", "hold:held:" + hold + "/held");
            {
                Child colleague([&] { return Become(qs::test::kTeamColleague) && qs::storage::ReplaceFile(path, "killed") ? 0 : 1; });
                qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
                ASSERT_TRUE(WaitForFile(hold + "/held"));
            }
            ASSERT_EQ(FolderEntries(dir).size(), 2u) << "no temporary left";
            EXPECT_EQ(qs::test::AsTeamMember(qs::test::kTeamOwner, [&] { return qs::storage::ReplaceFile(path, "the owner's") ? 0 : 1; }), 0);
            EXPECT_EQ(ReadFile(path), "the owner's");
            EXPECT_EQ(qs::test::AsTeamMember(qs::test::kTeamColleague, [&] { return qs::storage::ReplaceFile(path, "the colleague's") ? 0 : 1; }), 0);
            EXPECT_EQ(ReadFile(path), "the colleague's");
            EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"quarter.csv"});
        }
}

// Where flock is played by POSIX record locks over the whole file (an NFS
// client: an exclusive one needs a descriptor open for writing, and a lock
// is its process's), with OFD locks and without: a colleague's save killed
// while it held its temporary leaves it, and the next save removes it, his
// own (who may write the temporary) or another member's (who may only read
// it); a temporary a live writer holds stays, however long it has lain, and
// its writer's save goes through.
struct SweepUnderNfsLocks {
    const char* name;
    const char* locks;
    unsigned sweeper;
};

class NfsLikeLocks : public ::testing::TestWithParam<SweepUnderNfsLocks> {};

TEST_P(NfsLikeLocks, AKilledWritersTemporaryGoesAtTheNextSaveAndALiveOneStays)
{
    const SweepUnderNfsLocks& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may change user";
    if (qs::test::RunUnderLocks(c.locks))
        return;
    const std::string dir = TeamFolder(02775);
    const std::string path = dir + "/quarter.csv";
    OwnersFile(path, "the figures", qs::test::kTeamOwner, 0664);
    const std::string hold = qs::test::MakeTempDir("hold");
    ASSERT_EQ(::chmod(hold.c_str(), 0777), 0);
    Child live([&] {
        if (!Become(qs::test::kTeamColleague))
            return 1;
        FileReplacement out(path);
        if (!out.Begin())
            return 2;
        WriteFile(hold + "/begun", out.TemporaryPath().substr(dir.size() + 1));
        while (::access((hold + "/go").c_str(), F_OK) != 0)
            ::usleep(2000);
        return out.Write("live") && out.Commit() ? 0 : 3;
    });
    ASSERT_TRUE(WaitForFile(hold + "/begun")) << "the live writer ended: " << live.Wait();
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "hold:held:" + hold + "/held");
    {
        Child killed([&] { return Become(qs::test::kTeamColleague) && qs::storage::ReplaceFile(path, "killed") ? 0 : 1; });
        qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
        ASSERT_TRUE(WaitForFile(hold + "/held"));
    }
    const std::string liveName = ReadFile(hold + "/begun");
    const std::vector<std::string> before = FolderEntries(dir);
    ASSERT_EQ(before.size(), 3u) << "no temporary left";
    const timeval hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    for (const std::string& name : before) {
        if (name != "quarter.csv") {
            ASSERT_EQ(::utimes((dir + "/" + name).c_str(), hourAgo), 0);
        }
    }

    EXPECT_EQ(qs::test::AsTeamMember(c.sweeper, [&] { return qs::storage::ReplaceFile(path, "the next") ? 0 : 1; }), 0);
    EXPECT_EQ(ReadFile(path), "the next");
    std::vector<std::string> left = {"quarter.csv", liveName};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(FolderEntries(dir), left) << "the killed writer's temporary stayed, or the live one went";
    WriteFile(hold + "/go", "");
    EXPECT_EQ(live.Wait(), 0);
    EXPECT_EQ(ReadFile(path), "live");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"quarter.csv"});
}

const SweepUnderNfsLocks kSweepsUnderNfsLocks[] = {
    {"HisOwnNextSave", "nfs", qs::test::kTeamColleague},
    {"AnotherMembersSave", "nfs", qs::test::kTeamOwner},
    {"HisOwnNextSaveWithoutOfdLocks", "nfs-no-ofd", qs::test::kTeamColleague},
    {"AnotherMembersSaveWithoutOfdLocks", "nfs-no-ofd", qs::test::kTeamOwner},
};

INSTANTIATE_TEST_SUITE_P(Cases, NfsLikeLocks, ::testing::ValuesIn(kSweepsUnderNfsLocks),
                         [](const ::testing::TestParamInfo<SweepUnderNfsLocks>& info) { return std::string(info.param.name); });

// Where flock is played by POSIX record locks and no OFD lock is kept, a
// lock is its process's: a second save of the file in the process whose
// writer holds a temporary beside it (another window, a worker thread)
// leaves that temporary be, and both saves go through.
TEST(NfsLikeLocksInOneProcess, ASecondSaveLeavesTheFirstOnesTemporary)
{
    if (qs::test::RunUnderLocks("nfs-no-ofd"))
        return;
    const std::string dir = qs::test::MakeTempDir("oneprocess");
    const std::string path = dir + "/quarter.csv";
    WriteFile(path, "the figures");
    FileReplacement first(path);
    ASSERT_TRUE(first.Begin());
    ASSERT_TRUE(first.Write("first", 5));
    std::string message;
    EXPECT_TRUE(qs::storage::ReplaceFile(path, "second", &message)) << message;
    EXPECT_EQ(::access(first.TemporaryPath().c_str(), F_OK), 0) << "the live writer's temporary was swept";
    EXPECT_TRUE(first.Commit());
    EXPECT_EQ(ReadFile(path), "first");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"quarter.csv"});
}

// The same where the save goes in the file's place: a read on another thread
// of the process (a profile is read on any thread) meets the live journal of
// the save, which it neither finishes itself nor opens (a close would take
// the save's locks away): it waits for it, and a save held past the wait is
// told as being saved. Another program's save in place meanwhile is kept
// out until that save ends (waits, or is told the file is being saved), so
// the file is one whole version, the one saved last.
TEST(NfsLikeLocksInOneProcess, AReadBesideTheProcesssOwnSaveInPlaceLeavesItBe)
{
    if (qs::test::RunUnderLocks("nfs-no-ofd"))
        return;
    const std::string dir = qs::test::MakeTempDir("oneprocessinplace");
    const std::string path = dir + "/list.txt";
    WriteFile(path, Version('o'));
    const std::string half = qs::test::MakeTempDir("half") + "/half";
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace,hold:half:" + half);
    std::string message;
    bool saved = false;
    std::thread save([&] { saved = qs::storage::ReplaceFile(path, Version('n'), &message); });
    ASSERT_TRUE(WaitForFile(half));
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    std::string bytes, why;
    int err = 0;
    const bool read = qs::storage::ReadWholeFile(path, bytes, &why, &err);
    EXPECT_FALSE(read) << "read while half saved: " << bytes.size() << " bytes";
    EXPECT_EQ(err, EWOULDBLOCK) << why;
    Child other([&] {
        qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace");
        return qs::storage::ReplaceFile(path, Version('c')) ? 0 : 1;
    });
    const int otherSaved = other.Wait();
    ::unlink(half.c_str());
    save.join();
    EXPECT_TRUE(saved) << message;
    const std::string now = ReadFile(path);
    EXPECT_TRUE(now == Version('n') || (otherSaved == 0 && now == Version('c')))
        << "the file is no whole version saved last: " << now.front() << "..." << now.back()
        << (otherSaved == 0 ? ", the other program's save told done" : "");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"list.txt"});
}

// A copy that may let in no one its original keeps out (LimitPermissions: a
// backup of a private project) is never left more open than that: over a
// colleague's backup that everyone may read, which only he may narrow, it
// is refused in plain words and his file stays as it was; written in place
// by the file's owner, the file is narrowed.
TEST(FileReplacementInPlace, ACopyIsNeverLeftMoreOpenThanItsOriginal)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may change user";
    const std::string dir = TeamFolder(02775);
    const std::string backup = dir + "/quarter.bak";
    OwnersFile(backup, "the colleague's backup", qs::test::kTeamColleague, 0666);
    const auto copy = [&](unsigned uid) {
        return qs::test::AsTeamMember(uid, [&] {
            FileReplacement out(backup);
            out.LimitPermissions(0600);
            if (out.Begin() && out.Write("the owner's private project") && out.Commit())
                return 0;
            return out.ErrorMessage() == "Could not write " + backup +
                                             ": it is another user's file, which more users may read than may read "
                                             "what it would hold."
                       ? 1
                       : 2;
        });
    };
    EXPECT_EQ(copy(qs::test::kTeamOwner), 1);
    EXPECT_EQ(ReadFile(backup), "the colleague's backup");
    struct stat st {};
    ASSERT_EQ(::stat(backup.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"quarter.bak"});

    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace");
    EXPECT_EQ(copy(qs::test::kTeamColleague), 0);
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    EXPECT_EQ(ReadFile(backup), "the owner's private project");
    ASSERT_EQ(::stat(backup.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, qs::test::kTeamColleague);
}

// The failing disk of the tests is theirs alone: a program meets it only
// when a test hands it the test library, never through a variable a user
// may have in his environment.
TEST(FileReplacementFaults, AreOutOfTheProgramsReach)
{
    const auto install = [](bool preload) {
        const std::string root = qs::test::MakeTempDir("install");
        std::string command = "env";
        for (const char* var : {"QS_WINDOWS_DIR", "QS_MACHINE_DIR", "QS_USER_DIR", "QS_DATA_DIR"})
            command += std::string(" ") + var + "='" + root + "/" + var + "'";
        if (preload)
            command += " LD_PRELOAD='" + qs::test::WriteFaultLibrary() + "'";
        // A program that hangs is ended, and told as such rather than taken
        // for one whose write failed.
        command += " QS_TEST_WRITE_FAULT=write:ENOSPC timeout -s KILL 120 '" + qs::test::BinDir() +
                   "/qs-install' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL)
            ADD_FAILURE() << "qs-install did not end within 120 s";
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(install(false), 0) << "a stray variable made the program's writes fail";
    EXPECT_NE(install(true), 0) << "the test library did not reach the program";
}

// A file system that keeps flock but no OFD locks (an NFS mount without its
// lock service, a FUSE mount), played by a library that makes the OFD lock
// commands fail with ENOLCK: the test runs itself again under it. Writers
// by rename of one file at once never sweep each other's live temporary
// away; writers in place still take turns, the second waiting for the first
// (or told the file is being saved), never writing over it meanwhile.
// Where no OFD locks are kept, a save by rename that began before a save in
// place of the same file, and commits while that one is half way: the name
// keeps the save that ended last, so neither told done is lost.
TEST(ASaveByRenameWithoutOfdLocks, NeverLosesASaveInPlaceUnderWay)
{
    if (qs::test::RunUnderLocks("no-ofd"))
        return;
    const std::string dir = qs::test::MakeTempDir("renameoverinplace");
    const std::string path = dir + "/list.txt";
    WriteFile(path, Version('o'));
    FileReplacement byRename(path);
    ASSERT_TRUE(byRename.Begin());
    ASSERT_TRUE(byRename.Write(Version('r').data(), Version('r').size()));
    const std::string half = qs::test::MakeTempDir("half") + "/half";
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace,hold:half:" + half);
    Child inPlace([&] { return qs::storage::ReplaceFile(path, Version('p')) ? 0 : 1; });
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    ASSERT_TRUE(WaitForFile(half));
    std::thread let([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::unlink(half.c_str());
    });
    const bool renamed = byRename.Commit();
    const bool renamedWhileHeld = ::access(half.c_str(), F_OK) == 0;
    let.join();
    const bool wroteInPlace = inPlace.Wait() == 0;
    const std::string now = ReadFile(path);
    if (renamed && wroteInPlace && renamedWhileHeld) {
        EXPECT_TRUE(now == Version('p')) << "the save in place ended last, told done, and the name has the rename's file";
    } else {
        EXPECT_TRUE(now == Version('r') || now == Version('p'));
    }
}

TEST(FileReplacementWithoutOfdLocks, TemporariesStayAliveAndWritersInPlaceTakeTurns)
{
    if (std::getenv("QS_TEST_NO_OFD_LOCKS") == nullptr) {
        const std::string log = qs::test::MakeTempDir("noofd") + "/log";
        // A sanitizer build's runtime would refuse to come after the library.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string command = "ASAN_OPTIONS='" + std::string(asan ? asan : "") +
                                    ":verify_asan_link_order=0' QS_TEST_NO_OFD_LOCKS=1 LD_PRELOAD='" + qs::test::BinDir() +
                                    "/libqstestnoofdlocks.so' timeout -s KILL 300 /proc/" + std::to_string(::getpid()) +
                                    "/exe --gtest_filter=FileReplacementWithoutOfdLocks.* >'" + log + "' 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(log);
        return;
    }
    const std::string dir = qs::test::MakeTempDir("noofd");
    const std::string path = dir + "/list.txt";
    WriteFile(path, "old");
    {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_len = 1;
        errno = 0;
        EXPECT_NE(::fcntl(fd, F_OFD_SETLK, &lock), 0);
        ASSERT_EQ(errno, ENOLCK) << "the OFD locks still work";
        ::close(fd);
    }
    const auto writer = [&](char tag) {
        return [&path, tag] {
            int refused = 0;
            for (int i = 0; i < 200; ++i)
                if (!qs::storage::ReplaceFile(path, std::string(4096, tag)))
                    ++refused;
            return std::min(refused, 100);
        };
    };
    {
        Child first(writer('a')), second(writer('b'));
        EXPECT_EQ(first.Wait(), 0) << "saves refused";
        EXPECT_EQ(second.Wait(), 0) << "saves refused";
    }
    const std::string now = ReadFile(path);
    EXPECT_TRUE(now == std::string(4096, 'a') || now == std::string(4096, 'b'));
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"list.txt"});

    WriteFile(path, Version('o'));
    const std::string marker = dir + "-held";
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace,hold:half:" + marker);
    Child first([&] { return qs::storage::ReplaceFile(path, Version('a')) ? 0 : 1; });
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace");
    ASSERT_TRUE(WaitForFile(marker)) << "the first writer never reached half way";
    Child second([&] {
        std::string message;
        if (qs::storage::ReplaceFile(path, Version('b'), &message))
            return 0;
        return message == "Could not write " + path + ": it is being saved by another user or program; try again in a moment." ? 1 : 2;
    });
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    ::usleep(500000);
    EXPECT_TRUE(second.Running()) << "the second writer did not wait for the first (" << second.Wait() << ")";
    // Nor is a reader let read the file half written meanwhile: it waits,
    // or is told the file is being saved.
    Child reader([&] {
        std::string bytes, message;
        if (!qs::storage::ReadWholeFile(path, bytes, &message))
            return message == "Could not read " + path + ": it is being saved by another user or program; try again in a moment." ? 0 : 3;
        return bytes == Version('o') || bytes == Version('a') || bytes == Version('b') ? 0 : 4;
    });
    ::usleep(200000);
    ::unlink(marker.c_str());
    EXPECT_EQ(reader.Wait(), 0) << "a torn file was read as whole, or the reader was told the wrong thing";
    EXPECT_EQ(first.Wait(), 0);
    const int secondEnded = second.Wait();
    EXPECT_TRUE(secondEnded == 0 || secondEnded == 1) << secondEnded;
    const std::string last = ReadFile(path);
    EXPECT_TRUE(last == (secondEnded == 0 ? Version('b') : Version('a')));
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"list.txt"});
}

std::string Sha256(const std::string& bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    ::SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string Hex(const std::string& bytes)
{
    std::string text;
    for (const unsigned char c : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        text += two;
    }
    return text;
}

// A journal of the current kind made by hand: new content, the old content,
// the trailer naming the file and its inode (no birth time), with the right
// digests.
std::string HandMadeJournal(const std::string& fresh, const std::string& old, const std::string& name, uint64_t inode)
{
    return fresh + old + name + "QSJOURN4" + LittleEndian(fresh.size()) + LittleEndian(old.size()) + LittleEndian(inode) +
           LittleEndian(0) + LittleEndian(0) + LittleEndian(0x5eed) + LittleEndian(name.size()) + Sha256(fresh) + Sha256(old) +
           "QSJEND04";
}

// In the team's sticky folder a member who may only read the owner's file
// leaves a journal of his own beside it, or where a stale mark on the file
// points: his bytes as its new content, the file with its first byte
// changed as its old one, so that the file looks torn by it. It is made by
// hand, or by the program's own writer for a copy of his (stopped half way,
// then carried over). Nobody is given his bytes, nobody's open writes them
// into the file, and the owner's save goes through.
enum class Planted { ByHand, ByTheWriterForHisCopy };
enum class Stale { None, VersionBefore, ThisVersion };

struct PlantedCase {
    const char* name;
    const char* file;
    const char* bytes;  // the owner's
    const char* his;    // the member's, of the same size and first byte
    Planted how;
    Stale mark;         // the file carries a mark whose journal is gone: his is put where it points
    mode_t mode;        // the planted journal's: 0600 lets no one else open it
};

void PrintTo(const PlantedCase& c, std::ostream* os)
{
    *os << c.name;
}

const PlantedCase kPlantedCases[] = {
    {"BesideAFile", "plan.csv", "year,paid\n2025,100\n", "year,paid\n2025,999\n", Planted::ByHand, Stale::None, 0666},
    {"BesideATeamProfile", "qstone5.ini", "[Database]\nServer=10.0.0.5\n", "[Database]\nServer=10.6.6.6\n", Planted::ByHand,
     Stale::None, 0666},
    {"AtTheJournalAStaleMarkOfTheVersionBeforeNames", "plan.csv", "year,paid\n2025,100\n", "year,paid\n2025,999\n",
     Planted::ByHand, Stale::VersionBefore, 0666},
    {"AtTheJournalAStaleMarkNames", "plan.csv", "year,paid\n2025,100\n", "year,paid\n2025,999\n", Planted::ByHand,
     Stale::ThisVersion, 0644},
    {"UnopenableAtTheJournalAStaleMarkNames", "plan.csv", "year,paid\n2025,100\n", "year,paid\n2025,999\n", Planted::ByHand,
     Stale::ThisVersion, 0600},
    {"MadeByTheWriterForHisCopyBesideAFile", "plan.csv", "year,paid\n2025,100\n", "year,paid\n2025,999\n",
     Planted::ByTheWriterForHisCopy, Stale::None, 0644},
    {"MadeByTheWriterForHisCopyWhereAStaleMarkPoints", "plan.csv", "year,paid\n2025,100\n", "year,paid\n2025,999\n",
     Planted::ByTheWriterForHisCopy, Stale::ThisVersion, 0644},
};

class APlantedJournal : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(APlantedJournal, IsServedToNoOneAndChangesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may change user";
    const PlantedCase& c = GetParam();
    const std::string dir = TeamFolder(03775);
    const std::string path = dir + "/" + c.file, at = dir + "/." + c.file + ".journal-1-1";
    OwnersFile(path, c.bytes, qs::test::kTeamOwner, 0644);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    std::string old = c.bytes;
    old[0] = static_cast<char>(old[0] ^ 0x20);
    const std::string bytes = c.bytes, his = c.his;
    // A stale mark: its sums say the file is whole (the old content).
    char mark[1024];
    if (c.mark == Stale::VersionBefore)
        std::snprintf(mark, sizeof mark, "2 %016llx %zx %08lx %zx %08lx %s", 0x5eedULL, bytes.size(), Crc(bytes), bytes.size(),
                      Crc(bytes) ^ 1, at.c_str());
    else
        std::snprintf(mark, sizeof mark, "4 %016llx %zx %s %zx %s %u %s", 0x5eedULL, bytes.size(), Hex(Sha256(bytes)).c_str(),
                      his.size(), Hex(Sha256(his)).c_str(), qs::test::kTeamOwner, at.c_str());
    if (c.mark != Stale::None) {
        ASSERT_EQ(::setxattr(path.c_str(), "user.qs.inplace", mark, std::strlen(mark), 0), 0);
    }
    constexpr unsigned kReadOnlyMember = 4244;
    const std::string own = qs::test::PublicTempDir("his");
    ASSERT_EQ(::chown(own.c_str(), kReadOnlyMember, kReadOnlyMember), 0);
    ASSERT_EQ(qs::test::AsTeamMember(kReadOnlyMember, [&] {
                  if (c.how == Planted::ByTheWriterForHisCopy) {
                      // His copy of the file, under its name, saved in place by
                      // the program and killed half way: its journal names the
                      // file; carried over where he wants it.
                      const std::string copy = own + "/" + c.file;
                      WriteFile(copy, old);
                      const pid_t saver = ::fork();
                      if (saver == 0) {
                          qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace,hold:half:" + own + "/held");
                          ::_exit(qs::storage::ReplaceFile(copy, his) ? 0 : 1);
                      }
                      while (::access((own + "/held").c_str(), F_OK) != 0)
                          ::usleep(2000);
                      ::kill(saver, SIGKILL);
                      ::waitpid(saver, nullptr, 0);
                      for (const std::string& name : FolderEntries(own))
                          if (name.find(".journal-") != std::string::npos)
                              return std::system(("mv '" + own + "/" + name + "' '" + at + "'").c_str()) == 0 &&
                                             ::chmod(at.c_str(), c.mode) == 0
                                         ? 0
                                         : 1;
                      return 2;
                  }
                  const std::string planted = HandMadeJournal(his, old, c.file, st.st_ino);
                  const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                  const bool made = fd >= 0 && ::write(fd, planted.data(), planted.size()) == ssize_t(planted.size()) &&
                                    ::fchmod(fd, c.mode) == 0;
                  if (fd >= 0)
                      ::close(fd);
                  return made ? 0 : 1;
              }),
              0);
    const auto readsTheOwners = [&] {
        std::string read, message;
        const bool done = qs::storage::ReadWholeFile(path, read, &message);
        if (!done)
            std::fprintf(stderr, "%s\n", message.c_str());
        return done && read == bytes ? 0 : 1;
    };
    EXPECT_EQ(qs::test::AsUser(65534, 65534, readsTheOwners), 0) << "a reader outside the team was not given the owner's bytes";
    EXPECT_EQ(qs::test::AsTeamMember(qs::test::kTeamOwner, readsTheOwners), 0) << "the owner was not given her bytes";
    EXPECT_EQ(ReadFile(path), bytes) << "an open wrote the member's bytes into the owner's file";
    EXPECT_EQ(qs::test::AsUser(65534, 65534, readsTheOwners), 0);
    EXPECT_EQ(qs::test::AsTeamMember(qs::test::kTeamOwner, [&] { return qs::storage::ReplaceFile(path, "next") ? 0 : 1; }), 0)
        << "the owner could not save her file";
    EXPECT_EQ(ReadFile(path), "next");
}

INSTANTIATE_TEST_SUITE_P(Cases, APlantedJournal, ::testing::ValuesIn(kPlantedCases),
                         [](const ::testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

// A disk that keeps no user attributes (ramfs, as an NFSv3 share is), in
// a team folder that is not sticky. There nothing a writer leaves beside a
// file is his alone: a journal counts only for its own writer. A member who
// may only read the owner's file writes a journal of his bytes naming it
// into another file of hers that he may write, and gives it a journal's
// name beside it: others may write it, so it is nobody's save, and the file
// is read as it is; nobody is given his bytes, and no open writes them into
// the file. A colleague's save killed half way is finished by his own next
// open alone; meanwhile everyone else is refused the torn file, told whose
// save it was and which file to remove to take the file as it is.
TEST(ADiskWithoutUserAttributes, LetsAJournalCountOnlyForItsOwnWriter)
{
    const RamfsTeamFolder team(02775);
    if (team.dir.empty())
        GTEST_SKIP() << team.whyNot;
    const std::string& dir = team.dir;
    const std::string path = dir + "/plan.csv", notes = dir + "/notes.txt", planted = dir + "/.plan.csv.journal-1-1";
    OwnersFile(path, Version('o'), qs::test::kTeamOwner, 0644);
    OwnersFile(notes, "hers", qs::test::kTeamOwner, 0664);
    ASSERT_LT(::setxattr(path.c_str(), "user.qs.inplace", "x", 1, 0), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    std::string old = Version('o');
    old[0] = static_cast<char>(old[0] ^ 0x20);
    const std::string his = HandMadeJournal(Version('n'), old, "plan.csv", st.st_ino);
    constexpr unsigned kReadOnlyMember = 4244;
    ASSERT_EQ(qs::test::AsTeamMember(kReadOnlyMember, [&] {
                  const int fd = ::open(notes.c_str(), O_WRONLY | O_TRUNC);
                  const bool made = fd >= 0 && ::write(fd, his.data(), his.size()) == ssize_t(his.size());
                  if (fd >= 0)
                      ::close(fd);
                  return made && ::rename(notes.c_str(), planted.c_str()) == 0 ? 0 : 1;
              }),
              0);
    // 0: the version's bytes; 1: refused, naming whose save and the file to
    // remove; 2: anything else (the member's bytes among them).
    const auto reads = [&](const std::function<bool()>& become, char version, const std::string& who,
                           const std::string& journal) {
        Child reader([&] {
            if (!become())
                return 3;
            std::string bytes, message;
            if (qs::storage::ReadWholeFile(path, bytes, &message))
                return bytes == Version(version) ? 0 : 2;
            std::fprintf(stderr, "%s\n", message.c_str());
            return message == "Could not read " + path + ": a save of it by " + who + " was stopped half way, and only " + who +
                                      " can finish it, by opening it; removing " + journal + " takes the file as it is."
                       ? 1
                       : 2;
        });
        return reader.Wait();
    };
    const auto owner = [] { return Become(qs::test::kTeamOwner); };
    const auto outsider = [] { return BecomeOutsider(); };
    const auto colleague = [] { return Become(qs::test::kTeamColleague); };
    EXPECT_EQ(reads(outsider, 'o', "", ""), 0);
    EXPECT_EQ(reads(owner, 'o', "", ""), 0);
    EXPECT_TRUE(ReadFile(path) == Version('o')) << "an open wrote the member's bytes into the file";
    ASSERT_EQ(::unlink(planted.c_str()), 0);
    EXPECT_EQ(reads(owner, 'o', "", ""), 0);

    // A colleague who may write the file: his save killed half way.
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    ASSERT_NO_FATAL_FAILURE(StopSaveHalfWay(path, [&] { return Become(qs::test::kTeamColleague); }));
    const std::string torn = ReadFile(path);
    ASSERT_TRUE(torn != Version('o') && torn != Version('a'));
    ASSERT_EQ(Journals(dir).size(), 1u);
    const std::string journal = dir + "/" + Journals(dir).front();
    EXPECT_EQ(reads(outsider, 'a', "user 4243", journal), 1);
    EXPECT_EQ(reads(owner, 'a', "user 4243", journal), 1);
    EXPECT_TRUE(ReadFile(path) == torn) << "another's journal was applied";
    EXPECT_EQ(reads(colleague, 'a', "", ""), 0) << "the colleague's own open did not finish his save";
    EXPECT_TRUE(ReadFile(path) == Version('a'));
    EXPECT_EQ(reads(outsider, 'a', "", ""), 0);
    EXPECT_TRUE(Journals(dir).empty());
}

// On a disk without user attributes, a member who may only read the owner's
// file leaves a journal of his own naming it, whose old content is the file
// as it is, and keeps it open as a writer keeps his journal: no save of the
// file is under way, so everyone reads the file as it is.
TEST(ADiskWithoutUserAttributes, AReadersOwnJournalHeldOpenIsNoSaveUnderWay)
{
    const RamfsTeamFolder team(03775);
    if (team.dir.empty())
        GTEST_SKIP() << team.whyNot;
    const std::string& dir = team.dir;
    const std::string path = dir + "/plan.csv", planted = dir + "/.plan.csv.journal-1-1";
    OwnersFile(path, Version('o'), qs::test::kTeamOwner, 0644);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const std::string signals = qs::test::MakeTempDir("signals");
    ASSERT_EQ(::chmod(signals.c_str(), 0777), 0);
    Child member([&] {
        if (!Become(4244))
            return 1;
        const std::string his = HandMadeJournal(Version('n'), Version('o'), "plan.csv", st.st_ino);
        const int fd = ::open(planted.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
        struct flock live {};
        live.l_type = F_WRLCK;
        live.l_whence = SEEK_SET;
        live.l_start = 0x7fffffff00000002LL;
        live.l_len = 1;
        if (fd < 0 || ::write(fd, his.data(), his.size()) != ssize_t(his.size()) || ::fcntl(fd, F_OFD_SETLK, &live) != 0)
            return 2;
        WriteFile(signals + "/held", "");
        for (;;)
            ::pause();
    });
    ASSERT_TRUE(WaitForFile(signals + "/held"));
    const auto reads = [&] {
        std::string bytes, message;
        if (qs::storage::ReadWholeFile(path, bytes, &message))
            return bytes == Version('o') ? 0 : 2;
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    };
    EXPECT_EQ(qs::test::AsTeamMember(qs::test::kTeamOwner, reads), 0) << "the owner could not read her whole file";
    EXPECT_EQ(qs::test::AsUser(65534, 65534, reads), 0) << "an outsider could not read the whole file";
}

// On a disk without user attributes, in the team's sticky folder, where the
// system lets anyone link any file he may see (fs.protected_hardlinks=0): a
// member who may only read the owner's file links a colleague's journal of
// his stopped save into a folder of his own, or beside the file under
// another journal's name. That changes no byte of the journal, so the
// colleague's own next open or save, whichever comes first, finishes his
// save, and the other goes through.
struct LinkedJournalCase {
    const char* name;
    const char* link;  // in the team's folder
    bool savesFirst;
};

void PrintTo(const LinkedJournalCase& c, std::ostream* os)
{
    *os << c.name;
}

class AStoppedSaveOnADiskWithoutUserAttributes : public ::testing::TestWithParam<LinkedJournalCase> {};

TEST_P(AStoppedSaveOnADiskWithoutUserAttributes, IsFinishedByItsWriterWhateverLinksAReaderMadeToItsJournal)
{
    const LinkedJournalCase& c = GetParam();
    const RamfsTeamFolder team(03775);
    if (team.dir.empty())
        GTEST_SKIP() << team.whyNot;
    const std::string& dir = team.dir;
    struct Sysctl {
        std::string before;
        ~Sysctl()
        {
            if (!before.empty())
                WriteFile("/proc/sys/fs/protected_hardlinks", before);
        }
    } sysctl{ReadFile("/proc/sys/fs/protected_hardlinks")};
    WriteFile("/proc/sys/fs/protected_hardlinks", "0");
    if (ReadFile("/proc/sys/fs/protected_hardlinks").substr(0, 1) != "0")
        GTEST_SKIP() << "this test may not let anyone link any file";
    const std::string path = dir + "/plan.csv";
    std::string torn;
    ASSERT_NO_FATAL_FAILURE(TearByAColleague(path, torn));
    ASSERT_EQ(Journals(dir).size(), 1u);
    const std::string journal = dir + "/" + Journals(dir).front();
    constexpr unsigned kReadOnlyMember = 4244;
    ASSERT_EQ(qs::test::AsTeamMember(kReadOnlyMember, [&] {
                  const std::string link = dir + "/" + c.link;
                  return ::mkdir((dir + "/his").c_str(), 0700) == 0 && ::link(journal.c_str(), link.c_str()) == 0 ? 0 : 1;
              }),
              0);
    const auto colleague = [&](const std::function<bool(std::string&)>& body) {
        Child c([&] {
            std::string message;
            if (!Become(qs::test::kTeamColleague))
                return 3;
            if (body(message))
                return 0;
            std::fprintf(stderr, "%s\n", message.c_str());
            return 1;
        });
        return c.Wait();
    };
    const auto opens = [&] {
        EXPECT_EQ(colleague([&](std::string& message) {
                      std::string bytes;
                      return qs::storage::ReadWholeFile(path, bytes, &message) && (bytes == Version('a') || bytes == Version('c'));
                  }),
                  0)
            << "the colleague's own open did not give him his save";
    };
    if (!c.savesFirst) {
        opens();
        EXPECT_TRUE(ReadFile(path) == Version('a')) << "the colleague's own open did not finish his save";
    }
    EXPECT_EQ(colleague([&](std::string& message) { return qs::storage::ReplaceFile(path, Version('c'), &message); }), 0)
        << "the colleague could not save again";
    EXPECT_TRUE(ReadFile(path) == Version('c'));
    if (c.savesFirst)
        opens();
}

const LinkedJournalCase kLinkedJournalCases[] = {
    {"InAFolderOfHis", "his/kept", false},
    {"BesideTheFileBeforeAnOpen", ".plan.csv.journal-1-1", false},
    {"BesideTheFileBeforeASave", ".plan.csv.journal-1-1", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, AStoppedSaveOnADiskWithoutUserAttributes, ::testing::ValuesIn(kLinkedJournalCases),
                         [](const ::testing::TestParamInfo<LinkedJournalCase>& info) { return std::string(info.param.name); });

// On a disk without user attributes (ramfs, as an NFSv3 share), in the
// team's sticky folder: what a save of a file leaves beside it counts only
// for that very file, whole and sealed, and only where its writer may write
// the file or wrote it since (a right taken away after the stop leaves the
// torn file refused). Each case reads the file as the owner, an outsider and the
// colleague whose save it was (or the owner, whose save it was): the
// version's tag, 1 refused naming whose save it was, 2 anything else.
enum class Beside {
    OwnersSaveByRenameAfterAColleaguesStop,  // a new, whole file of the name
    AReadersEmptyFileNamedLikeAJournal,      // a member who may only read the file
    TornFileRenamedInItsFolder,              // by its owner, after a colleague's stop
    WritersRightTakenAway,                   // by the owner, after a colleague's stop, then given back
};

struct BesideCase {
    const char* name;
    Beside what;
    int owner, outsider, writer;  // what each reads first; 1: refused naming the save's writer
};

void PrintTo(const BesideCase& c, std::ostream* os)
{
    *os << c.name;
}

class OnADiskWithoutUserAttributes : public ::testing::TestWithParam<BesideCase> {};

TEST_P(OnADiskWithoutUserAttributes, WhatIsLeftBesideAFileCountsOnlyForThatFile)
{
    const BesideCase& c = GetParam();
    const RamfsTeamFolder team(03775);
    if (team.dir.empty())
        GTEST_SKIP() << team.whyNot;
    const std::string& dir = team.dir;
    std::string path = dir + "/plan.csv";
    const bool ownersSave = c.what == Beside::AReadersEmptyFileNamedLikeAJournal;
    OwnersFile(path, Version('o'), qs::test::kTeamOwner, ownersSave ? 0644 : 0664);
    const unsigned writer = ownersSave ? qs::test::kTeamOwner : qs::test::kTeamColleague;
    ASSERT_NO_FATAL_FAILURE(StopSaveHalfWay(path, [&] { return Become(writer); }));
    ASSERT_EQ(Journals(dir).size(), 1u);
    const std::string journal = dir + "/" + Journals(dir).front();
    const auto as = [&](const std::function<bool()>& become, const std::function<int()>& body) {
        Child child([&] { return become() ? body() : 3; });
        return child.Wait();
    };
    const auto owner = [] { return Become(qs::test::kTeamOwner); };
    const auto outsider = [] { return BecomeOutsider(); };
    const auto colleague = [&] { return Become(writer); };
    const auto reads = [&] {
        std::string bytes, message;
        if (qs::storage::ReadWholeFile(path, bytes, &message)) {
            for (const char tag : {'o', 'a', 'n', 'c'})
                if (bytes == Version(tag))
                    return int(tag);
            return 2;
        }
        std::fprintf(stderr, "%s\n", message.c_str());
        const std::string who = "user " + std::to_string(writer);
        return message.find(": a save of it by " + who + " was stopped half way, and only " + who + " can finish it") !=
                       std::string::npos
                   ? 1
                   : 2;
    };
    switch (c.what) {
    case Beside::OwnersSaveByRenameAfterAColleaguesStop:
        ASSERT_EQ(as(owner, [&] { return qs::storage::ReplaceFile(path, Version('n')) ? 0 : 1; }), 0);
        break;
    case Beside::AReadersEmptyFileNamedLikeAJournal:
        ASSERT_EQ(qs::test::AsTeamMember(4244, [&] {
                      const int fd = ::open((dir + "/.plan.csv.journal-9-9").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                      return fd >= 0 && ::close(fd) == 0 ? 0 : 1;
                  }),
                  0);
        break;
    case Beside::TornFileRenamedInItsFolder: {
        const std::string renamed = dir + "/plan-2026.csv";
        ASSERT_EQ(as(owner, [&] { return ::rename(path.c_str(), renamed.c_str()) == 0 ? 0 : 1; }), 0);
        path = renamed;
        break;
    }
    case Beside::WritersRightTakenAway: ASSERT_EQ(::chmod(path.c_str(), 0644), 0); break;
    }
    EXPECT_EQ(as(owner, reads), c.owner) << "the owner's read";
    EXPECT_EQ(as(outsider, reads), c.outsider) << "an outsider's read";
    EXPECT_EQ(as(colleague, reads), c.writer) << "the save's writer's read";
    if (c.what == Beside::WritersRightTakenAway) {
        ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    }
    EXPECT_EQ(as(colleague, [&] { return qs::storage::ReplaceFile(path, Version('c')) ? 0 : 1; }), 0)
        << "the save's writer could not save again";
    EXPECT_EQ(as(outsider, reads), 'c');
    EXPECT_EQ(as(owner, reads), 'c');
    const std::vector<std::string> left = Journals(dir);
    EXPECT_TRUE(std::find(left.begin(), left.end(), journal.substr(dir.size() + 1)) == left.end())
        << "the save's journal outlived its writer's open and save";
}

const BesideCase kBesideCases[] = {
    {"AnOwnersSaveByRenameAfterAColleaguesStopIsReadByAll", Beside::OwnersSaveByRenameAfterAColleaguesStop, 'n', 'n', 'n'},
    {"AReadersEmptyFileNamedLikeAJournalRefusesNoOne", Beside::AReadersEmptyFileNamedLikeAJournal, 'a', 'a', 'a'},
    {"ATornFileRenamedInItsFolderFindsItsJournal", Beside::TornFileRenamedInItsFolder, 1, 1, 'a'},
    {"ATornFileWhoseWriterMayNoLongerWriteItIsNeverReadWhole", Beside::WritersRightTakenAway, 1, 1, 'a'},
};

INSTANTIATE_TEST_SUITE_P(Cases, OnADiskWithoutUserAttributes, ::testing::ValuesIn(kBesideCases),
                         [](const ::testing::TestParamInfo<BesideCase>& info) { return std::string(info.param.name); });

// Where no OFD locks are kept, on a disk without user attributes: a save in
// place under way (held half way) is waited for by a reader who may only
// read the file, and told being saved once held past the moment, never
// refused as a save stopped half way. Beside a record lock for reading that
// someone who may only read the file holds where the writer's would go, the
// save still goes through, and nobody is given the file half written.
TEST(ASaveInPlaceUnderWayOnADiskWithoutUserAttributes, IsWaitedForWhereNoOfdLocksAreKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may mount a disk";
    if (qs::test::RunUnderLocks("no-ofd"))
        return;
    for (const bool readLock : {false, true}) {
        SCOPED_TRACE(readLock ? "beside a reader's read lock" : "alone");
        const RamfsTeamFolder team(02775);
        if (team.dir.empty())
            GTEST_SKIP() << team.whyNot;
        const std::string path = team.dir + "/plan.csv";
        OwnersFile(path, Version('o'), qs::test::kTeamOwner, 0664);
        const std::string signals = qs::test::MakeTempDir("signals");
        ASSERT_EQ(::chmod(signals.c_str(), 0777), 0);
        std::unique_ptr<Child> holder;
        if (readLock) {
            holder = std::make_unique<Child>([&] {
                const int fd = BecomeOutsider() ? ::open(path.c_str(), O_RDONLY) : -1;
                struct flock lock {};
                lock.l_type = F_RDLCK;
                lock.l_whence = SEEK_SET;
                lock.l_start = 0x7fffffff00000002LL;
                lock.l_len = 1;
                if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0)
                    return 1;
                WriteFile(signals + "/held", "");
                for (;;)
                    ::pause();
            });
            ASSERT_TRUE(WaitForFile(signals + "/held"));
        }
        qs::test::SaveHeldHalfWay save(path, Version('a'));
        ASSERT_TRUE(save.Held());
        // 0: a version whole; 1: told being saved; 2: other bytes; 3: refused otherwise.
        const int read = qs::test::AsUser(65534, 65534, [&] {
            std::string bytes, message;
            if (qs::storage::ReadWholeFile(path, bytes, &message))
                return bytes == Version('o') || bytes == Version('a') ? 0 : 2;
            std::fprintf(stderr, "%s\n", message.c_str());
            return message.find("being saved") != std::string::npos ? 1 : 3;
        });
        EXPECT_NE(read, 2) << "a reader was given the file half written";
        if (!readLock) {
            EXPECT_TRUE(read == 0 || read == 1) << "a reader who may only read the file was not let wait for the save";
        }
        EXPECT_TRUE(save.Saved());
        EXPECT_TRUE(ReadFile(path) == Version('a'));
    }
}

// A save of version 'a' to path in place, on a thread of this process, held
// half way (its hold's mark at `held`); a reader of this process opened
// before it closes, and meanwhile() runs, before the save is let go on.
void SaveWhileAReaderHereCloses(const std::string& path, const std::string& held, bool& saved,
                                const std::function<void()>& meanwhile)
{
    qs::storage::WholeFileReader earlier;
    ASSERT_TRUE(earlier.Open(path));
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace,hold:half:" + held);
    std::thread save([&] { saved = qs::storage::ReplaceFile(path, Version('a')); });
    const bool reached = WaitForFile(held);
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    earlier.Close();
    if (reached)
        meanwhile();
    ::unlink(held.c_str());
    save.join();
    ASSERT_TRUE(reached);
}

// Where no OFD locks are kept, the record lock that tells others a save in
// place is under way is the process's, and would go with any descriptor of
// the file the process closes: a reader of the program opened before the
// save and closed half way through it keeps the live save told to others,
// on a disk without user attributes, as under way.
TEST(ASaveInPlaceUnderWayOnADiskWithoutUserAttributes, StaysUnderWayWhenAReaderOfTheProcessCloses)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may mount a disk";
    if (qs::test::RunUnderLocks("no-ofd"))
        return;
    const RamfsTeamFolder team(02775);
    if (team.dir.empty())
        GTEST_SKIP() << team.whyNot;
    const std::string path = team.dir + "/plan.csv";
    OwnersFile(path, Version('o'), qs::test::kTeamOwner, 0664);
    const std::string held = qs::test::MakeTempDir("held") + "/half-way";
    // The other reader's process, made while this one runs a single thread.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    Child reader([&] {
        char c;
        if (::read(go[0], &c, 1) != 1)
            return 4;
        // 0: a version whole; 1: told being saved; 2: other bytes; 3: refused otherwise.
        return qs::test::AsUser(65534, 65534, [&] {
            std::string bytes, message;
            if (qs::storage::ReadWholeFile(path, bytes, &message))
                return bytes == Version('o') || bytes == Version('a') ? 0 : 2;
            std::fprintf(stderr, "%s\n", message.c_str());
            return message.find("being saved") != std::string::npos ? 1 : 3;
        });
    });
    bool saved = false;
    int read = -1;
    ASSERT_NO_FATAL_FAILURE(SaveWhileAReaderHereCloses(path, held, saved, [&] {
        ASSERT_EQ(::write(go[1], "r", 1), 1);
        read = reader.Wait();
    }));
    EXPECT_TRUE(read == 0 || read == 1) << "the live save was told to a reader as stopped (" << read << ")";
    EXPECT_TRUE(saved);
}

// The same where flock too is played by record locks: the reader's close
// keeps every lock the saving process holds on the file, and a second save
// in place, from another process, never writes while the first is half way.
TEST(ASaveInPlaceHalfWay, KeepsASecondOutWhenAReaderOfTheProcessCloses)
{
    if (qs::test::RunUnderLocks("nfs-no-ofd"))
        return;
    const std::string path = qs::test::MakeTempDir("closed") + "/plan.csv";
    WriteFile(path, Version('o'));
    const std::string held = qs::test::MakeTempDir("held") + "/half-way";
    // The second save's process, made while this one runs a single thread.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace");
    Child second([&] {
        char c;
        return ::read(go[0], &c, 1) == 1 && qs::storage::ReplaceFile(path, Version('b')) ? 0 : 1;
    });
    bool saved = false;
    int secondEnd = -1;
    ASSERT_NO_FATAL_FAILURE(SaveWhileAReaderHereCloses(path, held, saved, [&] {
        ASSERT_EQ(::write(go[1], "s", 1), 1);
        secondEnd = second.Wait();
    }));
    EXPECT_NE(secondEnd, 0) << "the second save wrote while the first was half way";
    EXPECT_TRUE(saved);
    const std::string now = ReadFile(path);
    EXPECT_TRUE(now == Version('a') || now == Version('b'))
        << "left as: " << now.substr(0, 1) << " ... " << now.substr(now.size() - 1, 1);
}

// Where flock is played by record locks and no OFD locks are kept, a save
// in place's own look opens the file again, and closing that let go every
// record lock the process held on it, its flock among them: a second save
// in place, on a disk without user attributes, never writes while the first
// is half way: held there, it is told the file is being saved.
TEST(ASaveInPlaceHalfWay, KeepsASecondOutWhereFlockIsPlayedByRecordLocks)
{
    if (qs::test::RunUnderLocks("nfs-no-ofd"))
        return;
    const RamfsTeamFolder team(02775);
    if (team.dir.empty())
        GTEST_SKIP() << team.whyNot;
    const std::string path = team.dir + "/plan.csv";
    WriteFile(path, Version('o'));
    qs::test::SaveHeldHalfWay save(path, Version('a'));
    ASSERT_TRUE(save.Held());
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace");
    std::string message;
    const bool second = qs::storage::ReplaceFile(path, Version('b'), &message);
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    EXPECT_FALSE(second) << "the second save wrote while the first was half way";
    EXPECT_NE(message.find("being saved"), std::string::npos) << message;
    save.Release();
    EXPECT_TRUE(save.Saved());
}

// Where flock is played by record locks and no OFD locks are kept, a save in
// place that finishes a stopped save first holds the file all through its
// own look and the finish (a descriptor of the file closed would let its
// flock go). The writer is paused at each read, the parent watching its
// locks from another process; should they ever be let go, a second save in
// place comes in there and is held half way, and the first goes on. Either
// way the file is then one save's whole, never two saves' bytes read as
// whole.
int gAskParent = -1, gParentSays = -1;

int AskBeforeEachRead()
{
    static bool answered = false;
    char c = 'r';
    if (answered || ::write(gAskParent, &c, 1) != 1 || ::read(gParentSays, &c, 1) != 1)
        return 0;
    answered = c == 'f';
    return 0;
}

TEST(ASaveInPlaceFinishingAStoppedOne, KeepsASecondOutWhereFlockIsPlayedByRecordLocks)
{
    if (qs::test::RunUnderLocks("nfs-no-ofd"))
        return;
    const std::string path = qs::test::MakeTempDir("twosaves") + "/plan.csv";
    WriteFile(path, Version('o'));
    ASSERT_NO_FATAL_FAILURE(StopSaveHalfWay(path, [] { return true; }));
    int ask[2], says[2];
    ASSERT_EQ(::pipe(ask), 0);
    ASSERT_EQ(::pipe(says), 0);
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace");
    Child first([&] {
        gAskParent = ask[1], gParentSays = says[0];
        qs::storage::SetReadFault(AskBeforeEachRead);
        std::string message;
        const bool saved = qs::storage::ReplaceFile(path, Version('b'), &message);
        std::fprintf(stderr, "the first save: %s\n", saved ? "saved" : message.c_str());
        return saved ? 0 : 1;
    });
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    ::close(ask[1]);
    ::close(says[0]);
    const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    // Its reads before it holds the file (its temporary's) are let go.
    bool seenHeld = false, unheld = false;
    char c;
    while (!unheld && ::read(ask[0], &c, 1) == 1) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(probe, F_GETLK, &lock), 0);
        seenHeld = seenHeld || lock.l_type != F_UNLCK;
        unheld = seenHeld && lock.l_type == F_UNLCK;
        if (!unheld) {
            ASSERT_EQ(::write(says[1], "g", 1), 1);
        }
    }
    // A first save that held the file all through ended alone: nothing to meet.
    if (unheld) {
        qs::test::SaveHeldHalfWay second(path, Version('c'));
        const bool held = second.Held();
        ASSERT_EQ(::write(says[1], "f", 1), 1);
        const int firstEnd = first.Wait();
        if (held) {
            EXPECT_TRUE(second.Saved());
        } else {
            second.Release();
        }
        EXPECT_TRUE(firstEnd == 0 || held) << "the first save failed alone";
    } else {
        EXPECT_EQ(first.Wait(), 0);
    }
    ::close(probe);
    ::close(ask[0]);
    ::close(says[1]);
    qs::storage::WholeFileReader reader;
    std::string bytes;
    if (reader.Open(path) && reader.Read(bytes)) {
        EXPECT_TRUE(bytes == Version('b') || bytes == Version('c'))
            << "read as whole: " << bytes.substr(0, 1) << " ... " << bytes.substr(bytes.size() / 2, 1) << " ... "
            << bytes.substr(bytes.size() - 1, 1);
    }
}

// On a disk without user attributes, in the team's sticky folder, a member
// who may only read the owner's file leaves a journal naming it whose new
// and old content tear to the file as it is (its last byte the new one's,
// its first the old one's). Then the owner saves the same bytes again, a
// new file written after the journal: nobody's save was stopped, and
// everyone still reads the owner's bytes.
TEST(APlantedJournalOnADiskWithoutUserAttributes, RefusesNobodyOnceTheFileIsSavedUnchanged)
{
    const RamfsTeamFolder team(03775);
    if (team.dir.empty())
        GTEST_SKIP() << team.whyNot;
    const std::string path = team.dir + "/plan.csv", bytes = "year,paid\n2025,100\n";
    OwnersFile(path, bytes, qs::test::kTeamOwner, 0644);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    std::string fresh = bytes, old = bytes;
    fresh.back() = '*';
    old.front() = 'Y';
    ASSERT_EQ(qs::test::AsTeamMember(4244, [&] {
                  const std::string planted = HandMadeJournal(fresh, old, "plan.csv", st.st_ino);
                  const int fd = ::open((team.dir + "/.plan.csv.journal-1-1").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                  const bool made = fd >= 0 && ::write(fd, planted.data(), planted.size()) == ssize_t(planted.size());
                  if (fd >= 0)
                      ::close(fd);
                  return made ? 0 : 1;
              }),
              0);
    ASSERT_EQ(qs::test::AsTeamMember(qs::test::kTeamOwner, [&] { return qs::storage::ReplaceFile(path, bytes) ? 0 : 1; }),
              0);
    const auto reads = [&] {
        std::string read, message;
        if (qs::storage::ReadWholeFile(path, read, &message))
            return read == bytes ? 0 : 2;
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    };
    EXPECT_EQ(qs::test::AsUser(65534, 65534, reads), 0) << "an outsider was not given the owner's bytes";
    EXPECT_EQ(qs::test::AsTeamMember(qs::test::kTeamOwner, reads), 0) << "the owner was not given her bytes";
    EXPECT_EQ(qs::test::AsTeamMember(qs::test::kTeamOwner, [&] { return qs::storage::ReplaceFile(path, "next") ? 0 : 1; }), 0)
        << "the owner could not save her file";
    EXPECT_EQ(ReadFile(path), "next");
}

// On a disk without user attributes, a colleague's save of the owner's file
// is killed half way. The owner moves the torn file aside and makes a new
// file of the name; the colleague saves that one; the owner then puts her
// torn file back. The journal was never the new file's: it is still there
// for the colleague's next open, which finishes his save.
TEST(ADiskWithoutUserAttributes, AStoppedSaveOfAFileMovedAsideOutlivesASaveOfTheNewFileOfItsName)
{
    const RamfsTeamFolder team(03775);
    if (team.dir.empty())
        GTEST_SKIP() << team.whyNot;
    const std::string& dir = team.dir;
    const std::string path = dir + "/plan.csv", aside = dir + "/plan.keep";
    OwnersFile(path, Version('o'), qs::test::kTeamOwner, 0664);
    ASSERT_NO_FATAL_FAILURE(StopSaveHalfWay(path, [&] { return Become(qs::test::kTeamColleague); }));
    const std::string torn = ReadFile(path);
    ASSERT_TRUE(torn != Version('o') && torn != Version('a'));
    ASSERT_EQ(Journals(dir).size(), 1u);
    const auto colleague = [&](const std::function<bool(std::string&)>& body) {
        Child c([&] {
            std::string message;
            if (!Become(qs::test::kTeamColleague))
                return 3;
            if (body(message))
                return 0;
            std::fprintf(stderr, "%s\n", message.c_str());
            return 1;
        });
        return c.Wait();
    };
    ASSERT_EQ(qs::test::AsTeamMember(qs::test::kTeamOwner, [&] { return ::rename(path.c_str(), aside.c_str()) == 0 ? 0 : 1; }), 0);
    OwnersFile(path, Version('n'), qs::test::kTeamOwner, 0664);
    EXPECT_EQ(colleague([&](std::string& message) { return qs::storage::ReplaceFile(path, Version('c'), &message); }), 0);
    EXPECT_TRUE(ReadFile(path) == Version('c'));
    EXPECT_EQ(Journals(dir).size(), 1u) << "the save of the new file removed the journal of the file moved aside";
    ASSERT_EQ(qs::test::AsTeamMember(qs::test::kTeamOwner, [&] { return ::rename(aside.c_str(), path.c_str()) == 0 ? 0 : 1; }), 0);
    EXPECT_EQ(colleague([&](std::string& message) {
                  std::string bytes;
                  return qs::storage::ReadWholeFile(path, bytes, &message) && bytes == Version('a');
              }),
              0)
        << "the colleague's open did not give him his save";
    EXPECT_TRUE(ReadFile(path) == Version('a')) << "the colleague's stopped save was never finished";
}

// On a disk that keeps times to the second and no OFD locks, a save in place
// that a reader opened the file before: read in pieces (the first half
// before the save, the rest after) or whole while the save is half way, it
// is never half of each told whole, whether the save took the file's flock
// itself or its caller holds the file and commits keeping it open (an open
// project's save).
struct SecondsCase {
    const char* name;
    bool callerHoldsTheFile;
    bool inPieces;
};

void PrintTo(const SecondsCase& c, std::ostream* os)
{
    *os << c.name;
}

const SecondsCase kSecondsCases[] = {
    {"APlainSaveReadInPieces", false, true},
    {"APlainSaveReadWhole", false, false},
    {"AnOpenProjectsSaveReadInPieces", true, true},
    {"AnOpenProjectsSaveReadWhole", true, false},
};

struct ReadAtHalfWay {
    qs::storage::WholeFileReader* reader = nullptr;
    std::string bytes;
    bool read = false;
    int error = 0;
};
ReadAtHalfWay gAtHalfWay;

qs::storage::FileReplacementFault InPlaceReadHalfWay()
{
    qs::storage::FileReplacementFault fault;
    fault.alwaysInPlace = true;
    fault.holdAt = qs::storage::HoldStep::HalfWritten;
    fault.hold = [](qs::storage::HoldStep) {
        ReadAtHalfWay& at = gAtHalfWay;
        at.bytes.assign(size_t(at.reader->Size()), '\0');
        at.read = at.reader->ReadAt(0, at.bytes.data(), at.bytes.size());
        at.error = at.reader->OsError();
    };
    return fault;
}

class ASaveOnADiskOfSeconds : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(ASaveOnADiskOfSeconds, IsNeverReadHalfOfEachAsWhole)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may mount a disk";
    if (qs::test::RunUnderLocks("no-ofd"))
        return;
    const SecondsCase& c = GetParam();
    DiskOfSeconds disk;
    if (!disk.mounted)
        GTEST_SKIP() << "no disk that keeps times to the second could be made";
    const std::string path = disk.dir + "/project.qsp";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        WriteFile(path, Version('o'));
        qs::storage::WholeFileReader in;
        ASSERT_TRUE(in.Open(path));
        std::string bytes(size_t(in.Size()), '\0');
        const size_t half = bytes.size() / 2;
        if (c.inPieces) {
            ASSERT_TRUE(in.ReadAt(0, bytes.data(), half));
            qs::storage::SetFaultSource([] {
                qs::storage::FileReplacementFault fault;
                fault.alwaysInPlace = true;
                return fault;
            });
        } else {
            gAtHalfWay = ReadAtHalfWay();
            gAtHalfWay.reader = &in;
            qs::storage::SetFaultSource(InPlaceReadHalfWay);
        }
        int project = -1;
        if (c.callerHoldsTheFile) {
            project = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_EQ(::flock(project, LOCK_EX), 0);
        }
        FileReplacement out(path);
        if (c.callerHoldsTheFile)
            out.SetTargetLockedByCaller();
        bool saved = out.Begin() && out.Write(Version('n'));
        if (saved && c.callerHoldsTheFile) {
            const int kept = out.CommitKeepingOpen();
            saved = kept >= 0;
            if (kept >= 0)
                ::close(kept);
        } else if (saved) {
            saved = out.Commit();
        }
        qs::test::ReadWriteFaultsFromEnvironment();
        if (project >= 0)
            ::close(project);
        ASSERT_TRUE(saved) << out.ErrorMessage();
        bool read = false;
        int error = 0;
        if (c.inPieces) {
            read = in.ReadAt(long(half), bytes.data() + half, bytes.size() - half);
            error = in.OsError();
        } else {
            read = gAtHalfWay.read;
            error = gAtHalfWay.error;
            bytes = gAtHalfWay.bytes;
        }
        EXPECT_FALSE(read && bytes != Version('o') && bytes != Version('n')) << "half of each read as whole";
        if (!read) {
            EXPECT_EQ(error, EWOULDBLOCK);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ASaveOnADiskOfSeconds, ::testing::ValuesIn(kSecondsCases),
                         [](const ::testing::TestParamInfo<SecondsCase>& info) { return std::string(info.param.name); });

// Without OFD locks, a reader's look for a stopped save that spans the end
// of a colleague's save and the whole of his next one (held there by the
// tests' hook) meets the first save's mark and a file the second wrote:
// the file moved under the look, which is made again; the reader is given
// the whole file or told that it is being saved, never that it may be
// damaged.
struct SpanningLook {
    qs::test::SaveHeldHalfWay* first = nullptr;
    std::string path;
    bool saved = false;
};
SpanningLook gSpanningLook;

void EndTheSaveAndSaveAgain()
{
    SpanningLook& look = gSpanningLook;
    look.first->Release();
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "road:inplace");
    look.saved = look.first->Saved() && qs::storage::ReplaceFile(look.path, Version('b'));
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
}

TEST(AReadersLookSpanningTwoSaves, IsToldTheWholeFileOrBeingSavedNeverDamaged)
{
    if (qs::test::RunUnderLocks("no-ofd"))
        return;
    const std::string path = qs::test::MakeTempDir("span") + "/profile.ini";
    WriteFile(path, Version('o'));
    qs::test::SaveHeldHalfWay first(path, Version('a'));
    ASSERT_TRUE(first.Held());
    gSpanningLook.first = &first;
    gSpanningLook.path = path;
    qs::storage::SetLookHook(EndTheSaveAndSaveAgain);
    std::string bytes, message;
    const bool read = qs::storage::ReadWholeFile(path, bytes, &message);
    qs::storage::SetLookHook(nullptr);
    EXPECT_TRUE(gSpanningLook.saved) << "the colleague's saves did not go through";
    if (read) {
        EXPECT_TRUE(bytes == Version('b')) << "read " << bytes.substr(0, 4) << "..." << bytes.substr(bytes.size() - 4);
    } else {
        EXPECT_EQ(message, "Could not read " + path + ": it is being saved by another user or program; try again in a moment.");
    }
}

// The owner's file has a second name in a folder only the team may enter; a
// member's save through that name is killed half way, its journal there.
// Someone outside the team, who may read the file, cannot reach the journal:
// he is told that the save was stopped and who can finish it, never that the
// file may be damaged; the owner's open finishes it, and he then reads the
// new version.
TEST(FileReplacementInPlace, AStoppedSaveWhoseJournalIsOutOfAReadersReachIsToldWhoCanFinishIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may change user";
    const std::string top = TeamFolder(0755);
    const std::string shared = top + "/d", priv = top + "/priv";
    for (const auto& [folder, mode] : {std::pair{shared, 02775}, std::pair{priv, 02770}}) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(folder.c_str(), 0, qs::test::kTeamGroup), 0);
        ASSERT_EQ(::chmod(folder.c_str(), mode_t(mode)), 0);
    }
    const std::string path = shared + "/t.dat", other = priv + "/u.dat";
    OwnersFile(path, Version('o'), qs::test::kTeamOwner, 0664);
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(StopSaveHalfWay(other, [&] { return Become(qs::test::kTeamColleague); }));
    ASSERT_EQ(Journals(priv).size(), 1u);
    const std::string told = "Could not read " + path +
                             ": a save of it by another user was stopped half way, and you have no permission to finish "
                             "it; user 4242 can, by opening it.";
    const auto outsiderReads = [&](char version) {
        return qs::test::AsUser(65534, 65534, [&] {
            std::string bytes, message;
            if (qs::storage::ReadWholeFile(path, bytes, &message))
                return bytes == Version(version) ? 0 : 2;
            return version == 0 && message == told ? 0 : 1;
        });
    };
    EXPECT_EQ(outsiderReads(0), 0) << "not told who can finish the save";
    EXPECT_EQ(qs::test::AsTeamMember(qs::test::kTeamOwner, [&] {
                  std::string bytes;
                  return qs::storage::ReadWholeFile(path, bytes) && bytes == Version('a') ? 0 : 1;
              }),
              0);
    EXPECT_EQ(outsiderReads('a'), 0);
    EXPECT_TRUE(Journals(priv).empty());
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


// Where no OFD locks are kept, a save may change the file during a reader's
// look (the reader holds nothing against it). A file cut during the look is
// one that moved: looked at again, never told as a disk error.
std::string gCutDuringLook;
int CutOnce()
{
    if (!gCutDuringLook.empty()) {
        ::truncate(gCutDuringLook.c_str(), 4096);
        gCutDuringLook.clear();
    }
    return 0;
}

TEST_F(StoppedInPlace, AFileCutDuringTheLookIsNotToldADiskError)
{
    if (qs::test::RunUnderLocks("no-ofd"))
        return;
    ASSERT_EQ(::unlink((dir + "/" + Journals(dir).front()).c_str()), 0);
    ASSERT_TRUE(ToldDamaged(path));
    const std::string told = qs::storage::ReadFailureMessage(path, qs::storage::ReadFailureCause(EIO));
    gCutDuringLook = path;
    qs::storage::SetReadFault(CutOnce);
    std::string bytes, message;
    qs::storage::ReadWholeFile(path, bytes, &message);
    qs::storage::SetReadFault(nullptr);
    EXPECT_NE(message, told) << "a file a save changed during the look was told a disk error";
}


// On a disk without user attributes, a colleague's save killed half way; a
// moment's read error during another user's look is told as a read error
// or the refusal, never the torn bytes read as whole.
TEST(RamfsStoppedSave, AReadErrorDuringALookAtAColleaguesJournalNeverReadsTornAsWhole)
{
    const RamfsTeamFolder team(02775);
    if (team.dir.empty())
        GTEST_SKIP() << team.whyNot;
    const std::string& dir = team.dir;
    const std::string path = dir + "/plan.csv";
    std::string torn;
    ASSERT_NO_FATAL_FAILURE(TearByAColleague(path, torn));
    qs::storage::SetReadFault(FailReads);
    for (int failures : {1, 2, 3, 4}) {
        for (int who = 0; who < 2; ++who) {
            SCOPED_TRACE(std::to_string(failures) + (who ? " owner" : " outsider"));
            Child reader([&] {
                if (!(who ? Become(qs::test::kTeamOwner) : BecomeOutsider()))
                    return 3;
                gReadFailures = failures;
                std::string bytes, message;
                if (qs::storage::ReadWholeFile(path, bytes, &message))
                    return bytes == torn ? 2 : 0;
                return 0;
            });
            EXPECT_EQ(reader.Wait(), 0) << "the torn file was read as whole";
            EXPECT_TRUE(ReadFile(path) == torn);
        }
    }
    qs::storage::SetReadFault(nullptr);
}

// A stopped save whose journal is beside the file, on a disk that keeps
// marks; a moment's read error during the look is told as a read error (or
// the new content read), never as "may be damaged", which advises putting
// back a copy from before the save.
TEST_F(StoppedInPlace, AReadErrorDuringALookWithItsJournalIsNotToldDamaged)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may change user";
    ASSERT_EQ(::chmod(qs::test::ProcessRoot().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const std::string torn = ReadFile(path);
    qs::storage::SetReadFault(FailReads);
    for (int failures : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(failures);
        const auto reads = [&] {
            gReadFailures = failures;
            std::string bytes, message;
            if (qs::storage::ReadWholeFile(path, bytes, &message))
                return bytes == Version('a') ? 0 : 2;
            return message.find("may be damaged") != std::string::npos ? 1 : 0;
        };
        EXPECT_EQ(qs::test::AsUser(65534, 65534, reads), 0) << "a reader who may only read the file";
        EXPECT_TRUE(ReadFile(path) == torn);
    }
    qs::storage::SetReadFault(nullptr);
}

// On a disk without user attributes, the save's own writer opens the file he
// left torn while the disk errs for a moment: his journal stays (or is
// applied); it is never removed with the file left torn, which everyone
// would then read as whole.
TEST(RamfsStoppedSave, AReadErrorAtTheWritersOwnOpenNeverRemovesHisJournal)
{
    const RamfsTeamFolder team(02775);
    if (team.dir.empty())
        GTEST_SKIP() << team.whyNot;
    const std::string& dir = team.dir;
    const std::string path = dir + "/plan.csv";
    std::string torn;
    ASSERT_NO_FATAL_FAILURE(TearByAColleague(path, torn));
    ASSERT_EQ(Journals(dir).size(), 1u);
    qs::storage::SetReadFault(FailReads);
    Child reader([&] {
        if (!Become(qs::test::kTeamColleague))
            return 3;
        gReadFailures = 2;
        std::string bytes, message;
        qs::storage::ReadWholeFile(path, bytes, &message);
        return 0;
    });
    EXPECT_EQ(reader.Wait(), 0);
    qs::storage::SetReadFault(nullptr);
    const bool stillTorn = ReadFile(path) == torn;
    EXPECT_FALSE(stillTorn && Journals(dir).empty()) << "the torn file lost its journal: read as whole by all from now on";
    Child outsider([&] {
        if (!BecomeOutsider())
            return 3;
        std::string bytes, message;
        return qs::storage::ReadWholeFile(path, bytes, &message) && bytes == torn ? 2 : 0;
    });
    EXPECT_EQ(outsider.Wait(), 0) << "an outsider was given the torn bytes as whole";
}


// A file that may be damaged (a stopped save's journal removed by hand); a
// save in place over it is killed once its own journal is made, before a
// byte changes. The file is still the torn bytes: it is still told may be
// damaged, never read as whole.
TEST_F(StoppedInPlace, ASaveOverADamagedFileKilledBeforeAByteChangesLeavesItDamaged)
{
    const std::string torn = ReadFile(path);
    ASSERT_EQ(::unlink((dir + "/" + Journals(dir).front()).c_str()), 0);
    ASSERT_TRUE(ToldDamaged(path));
    for (const char* step : {"held", "journal"}) {
        SCOPED_TRACE(step);
        const std::string marker = dir + "-held2-" + step;
        qs::test::SetEnv("QS_TEST_WRITE_FAULT", std::string("road:inplace,hold:") + step + ":" + marker);
        {
            Child writer([this] { return qs::storage::ReplaceFile(path, Version('b')) ? 0 : 1; });
            ASSERT_TRUE(WaitForFile(marker));
        }
        qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
        ASSERT_TRUE(ReadFile(path) == torn);
        std::string bytes, message;
        const bool read = qs::storage::ReadWholeFile(path, bytes, &message);
        EXPECT_FALSE(read && bytes == torn) << "the torn file was read as whole";
        EXPECT_TRUE(ToldDamaged(path)) << "the damaged file lost its state";
    }
    // A build that knows no "damaged" in a mark reads its journal's path as
    // one that names no journal: the file is still not whole by the mark.
    char value[1024] = {};
    const ssize_t n = ::getxattr(path.c_str(), "user.qs.inplace", value, sizeof value - 1);
    ASSERT_GT(n, 0);
    std::string mark(value, size_t(n));
    const size_t word = mark.find(" damaged /");
    ASSERT_NE(word, std::string::npos) << mark;
    for (const std::string& journal : Journals(dir))
        ASSERT_EQ(::unlink((dir + "/" + journal).c_str()), 0);
    mark.replace(word, 10, " /nowhere/");
    ASSERT_EQ(::setxattr(path.c_str(), "user.qs.inplace", mark.data(), mark.size(), 0), 0);
    EXPECT_TRUE(ToldDamaged(path)) << "a build that knows no damaged mark takes the torn file for whole";
}

}  // namespace
