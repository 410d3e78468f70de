#include "WriterCases.h"

#include "FileReplacement.h"
#include "TestEnvironment.h"
#include "WholeFileReader.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

extern char** environ;

namespace qs::test {

namespace {

// A call that takes longer than this is taken to wait on something.
constexpr int kLimitSeconds = 5;
// A writer started as a child (a program of its own) gets this long.
constexpr int kChildSeconds = 180;
constexpr long kPage = 4096;

constexpr uid_t kOwner = kTeamOwner;
constexpr uid_t kColleague = kTeamColleague;
constexpr gid_t kTeam = kTeamGroup;
// Someone outside the team, named in the ACL of the attribute cases.
constexpr uid_t kOutsider = 65534;
// Replacements made while a colleague watches the private file: the moment
// a temporary might let him in is short (one replacement in eight met it).
constexpr int kWatchedWrites = 40;

const std::vector<WriterCase> kCases = {
    {"FullDisk", false, "no space left on the disk"},
    {"FullDiskPartWay", false, "no space left on the disk"},
    {"FullTmpfs", false, "no space left on the disk"},
    {"FullTmpfsPartWay", false, "no space left on the disk"},
    {"Fifo", false, "not a regular file"},
    {"LinkToFifo", false, "not a regular file"},
    {"LinkToCharacterDevice", false, "not a regular file"},
    {"LinkLoop", false, "too many levels of symbolic links"},
    {"ChainOf45Links", false, "too many levels of symbolic links"},
    {"ReadOnlyFolder", false, "read-only|permission"},
    {"LinkToFile", true, ""},
    {"DanglingLink", true, ""},
    {"NameOf255Bytes", true, ""},
    {"LongNonLatinName", true, ""},
    {"PrivateFileWatched", true, ""},
    {"ReadOnlyFile", false, "the file is read-only"},
    {"ColleaguesFile0644", false, "you have no permission to write it"},
    {"ColleaguesFile0664", true, ""},
    {"StickyTeamFolder", true, ""},
    {"StickyTeamFolderFullDisk", false, "no space left on the disk"},
    {"AttributesAndAcl", true, ""},
    {"AttributesAndAclWrittenByRoot", true, ""},
    {"LiveTemporaryInAnotherPidNamespace", true, ""},
    {"Pid1WithLeftovers", true, ""},
    {"ColleagueStoppedBeforeWriting", true, ""},
    {"ColleagueStoppedHalfWay", true, ""},
    {"ColleagueStoppedWhenWritten", true, ""},
    {"ColleaguesDiskFailsHalfWay", false, "the file may be damaged; its new content is kept in"},
};

// A colleague's write in place of the owner's file stopped inside it: at a
// step a test hook holds it at, where it is killed, or by a disk that fails
// half way through it and for the writing back too.
const char* StoppedAt(const WriterCase& c)
{
    const std::string name = c.name;
    return name == "ColleagueStoppedBeforeWriting" ? "held"
           : name == "ColleagueStoppedHalfWay"     ? "half"
           : name == "ColleagueStoppedWhenWritten" ? "written"
           : name == "ColleaguesDiskFailsHalfWay"  ? "disk"
                                                   : nullptr;
}

bool IsCase(const WriterCase& c, const char* name)
{
    return std::string(c.name) == name;
}

std::string LinkText(const std::string& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

// Sets QS_TEST_WRITE_FAULT for the call and clears it after.
struct FaultScope {
    explicit FaultScope(const std::string& fault)
    {
        if (!fault.empty())
            SetEnv("QS_TEST_WRITE_FAULT", fault);
    }
    ~FaultScope() { UnsetEnv("QS_TEST_WRITE_FAULT"); }
};

std::string DefaultOld()
{
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "The old file, which a failed write must leave as it is. Line " + std::to_string(i) + "\n";
    return text;
}

// What a file is besides its bytes, which a replacement must keep.
struct Identity {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    std::map<std::string, std::string> attributes;  // ACL included
    bool operator==(const Identity& o) const
    {
        return uid == o.uid && gid == o.gid && mode == o.mode && attributes == o.attributes;
    }
};

std::ostream& operator<<(std::ostream& os, const Identity& id)
{
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(id.mode));
    os << id.uid << ":" << id.gid << " " << mode;
    for (const auto& [name, value] : id.attributes)
        os << " " << name << "(" << value.size() << " bytes)";
    return os;
}

Identity IdentityOf(const std::string& path)
{
    Identity id;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return id;
    id.uid = st.st_uid;
    id.gid = st.st_gid;
    id.mode = st.st_mode & 07777;
    char names[4096];
    const ssize_t n = ::llistxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < n; at += ssize_t(std::strlen(names + at)) + 1) {
        char value[4096];
        const ssize_t v = ::lgetxattr(path.c_str(), names + at, value, sizeof value);
        id.attributes[names + at] = v < 0 ? std::string("?") : std::string(value, size_t(v));
    }
    return id;
}

// An access ACL as the system keeps it (system.posix_acl_access): version
// 2, then entries of tag, rights and id, little-endian, ordered by tag.
std::string AccessAcl(unsigned owner, unsigned outsider, unsigned group, unsigned other)
{
    std::string acl;
    const auto put = [&](unsigned value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl += char((value >> (8 * i)) & 0xff);
    };
    put(2, 4);
    const auto entry = [&](unsigned tag, unsigned rights, unsigned id) {
        put(tag, 2);
        put(rights, 2);
        put(id, 4);
    };
    entry(0x01, owner, 0xffffffff);
    entry(0x02, outsider, kOutsider);
    entry(0x04, group, 0xffffffff);
    entry(0x10, group, 0xffffffff);
    entry(0x20, other, 0xffffffff);
    return acl;
}

// Gives path a user attribute and an ACL entry for the outsider; false
// where the file system keeps neither.
bool GiveAttributes(const std::string& path, mode_t mode)
{
    const std::string note = "closed with the quarter";
    const std::string acl = AccessAcl((mode >> 6) & 7, 4, (mode >> 3) & 7, mode & 7);
    return ::setxattr(path.c_str(), "user.qs.origin", note.data(), note.size(), 0) == 0 &&
           ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
}

// Who writes in a case, and where.
struct Writer {
    bool child = false;          // a program of its own (another user, another namespace)
    bool asUser = false;         // gives up root for uid, gid and the team
    uid_t uid = 0;
    gid_t gid = 0;
    bool pidNamespace = false;   // pid 1 of a pid namespace of its own
};

Writer AsUser(uid_t uid)
{
    Writer w;
    w.child = w.asUser = true;
    w.uid = uid;
    w.gid = static_cast<gid_t>(uid);
    return w;
}

// Whether a user of the team can reach what a test program reads once it
// has become him (its build folder, its data): a clone only root may enter
// cannot run these cases.
bool TeamCanReachTheBuild()
{
    const std::string bin = BinDir(), data = DataDir();
    return AsTeamMember(kOwner, [&] {
        return ::access(bin.c_str(), R_OK | X_OK) == 0 && ::access(data.c_str(), R_OK | X_OK) == 0 ? 0 : 1;
    }) == 0;
}

// This test, started again in a child that only writes: as the writer says,
// `repeat` times, meeting the failing disk `fault` names (QS_TEST_WRITE_FAULT).
class ChildWriter {
public:
    ChildWriter() : m_dir(MakeTempDir("child")) {}

    bool Start(const Writer& w, const std::string& target, int repeat, const std::string& fault = {})
    {
        const std::string tmp = m_dir + "/tmp";
        m_answer = m_dir + "/answer";
        m_output = m_dir + "/output";
        ::mkdir(tmp.c_str(), 0700);
        if (w.asUser) {
            EXPECT_EQ(::chown(m_dir.c_str(), w.uid, w.gid), 0);
            EXPECT_EQ(::chown(tmp.c_str(), w.uid, w.gid), 0);
        }
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
        char exe[4096];
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0)
            return Failed("the test program cannot be found to start it again");
        exe[n] = 0;

        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string var = *e;
            if (var.rfind("TMPDIR=", 0) != 0 && var.rfind("QS_WRITER_CASE_", 0) != 0 && var.rfind("QS_TEST_RUN_AS=", 0) != 0 &&
                var.rfind("QS_TEST_WRITE_FAULT=", 0) != 0)
                env.push_back(var);
        }
        env.push_back("TMPDIR=" + tmp);
        env.push_back("QS_WRITER_CASE_TARGET=" + target);
        env.push_back("QS_WRITER_CASE_ANSWER=" + m_answer);
        env.push_back("QS_WRITER_CASE_REPEAT=" + std::to_string(repeat));
        if (!fault.empty())
            env.push_back("QS_TEST_WRITE_FAULT=" + fault);
        if (w.asUser)
            env.push_back("QS_TEST_RUN_AS=" + std::to_string(w.uid) + ":" + std::to_string(w.gid) + ":" +
                          std::to_string(w.gid) + "," + std::to_string(kTeam));
        std::vector<char*> envp, argv = {exe, const_cast<char*>(filter.c_str()), nullptr};
        for (auto& var : env)
            envp.push_back(var.data());
        envp.push_back(nullptr);

        // The child only opens its output and starts the program: this process
        // may have threads.
        m_pid = w.pidNamespace ? pid_t(::syscall(SYS_clone, CLONE_NEWPID | SIGCHLD, nullptr, nullptr, nullptr, nullptr))
                               : ::fork();
        if (m_pid < 0)
            return Failed(std::string("the writer could not be started: ") + std::strerror(errno));
        if (m_pid == 0) {
            const int out = ::open(m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            ::execve(exe, argv.data(), envp.data());
            ::_exit(127);
        }
        return true;
    }

    // A file in a folder of the writer's own (once started), for a hook of
    // its to make.
    std::string Beside(const std::string& name) const { return m_dir + "/" + name; }

    // Waits (a while) for the writer to make a file, as a held one does.
    bool WaitFor(const std::string& path)
    {
        for (int waited = 0; waited < kChildSeconds * 20; ++waited) {
            if (::access(path.c_str(), F_OK) == 0)
                return true;
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                ADD_FAILURE() << "the writer ended before it was held:\n" << ReadFile(m_output);
                return false;
            }
            ::usleep(50000);
        }
        ADD_FAILURE() << "the writer was not held within " << kChildSeconds << " s";
        return false;
    }

    void Kill()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

    // The last write's answer (or the first failed one's).
    WriterAnswer Finish()
    {
        if (m_pid < 0)
            return m_failure.ok || !m_failure.message.empty() ? m_failure : WriterAnswer{false, "the writer was not started"};
        int status = 0;
        for (int waited = 0; ::waitpid(m_pid, &status, WNOHANG) == 0; ++waited) {
            if (waited == kChildSeconds * 20) {
                Kill();
                ADD_FAILURE() << "the writer did not end within " << kChildSeconds << " s:\n" << ReadFile(m_output);
                return {false, "the writer did not end"};
            }
            ::usleep(50000);
        }
        m_pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer's program failed:\n" << ReadFile(m_output);
        const std::string answer = ReadFile(m_answer);
        if (answer.empty())
            return {false, "the writer gave no answer:\n" + ReadFile(m_output)};
        return {answer[0] == '1', answer.substr(std::min<size_t>(2, answer.size()))};
    }

    ~ChildWriter() { Kill(); }

private:
    bool Failed(const std::string& why)
    {
        m_failure = {false, why};
        return false;
    }

    pid_t m_pid = -1;
    std::string m_dir, m_answer, m_output;
    WriterAnswer m_failure;
};

WriterAnswer WriteInChild(const Writer& w, const std::string& target, int repeat)
{
    ChildWriter child;
    child.Start(w, target, repeat);
    return child.Finish();
}

// The child's part: the case is laid out, this process only writes.
bool WritesForAParent(const WriterRow& row)
{
    const char* target = std::getenv("QS_WRITER_CASE_TARGET");
    if (target == nullptr)
        return false;
    const char* times = std::getenv("QS_WRITER_CASE_REPEAT");
    const int repeat = std::max(1, times ? std::atoi(times) : 1);
    WriterAnswer answer;
    for (int i = 0; i < repeat && (i == 0 || answer.ok); ++i)
        answer = row.write(target);
    WriteFile(std::getenv("QS_WRITER_CASE_ANSWER"), std::string(answer.ok ? "1\n" : "0\n") + answer.message);
    return true;
}

// A colleague who opens every name made in a folder the moment it appears,
// as a plain inotify watcher run by another user can. Stop() gives the names
// he could open.
class Watcher {
public:
    bool Start(const std::string& folder, uid_t as)
    {
        int ready[2], result[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(m_stop, O_CLOEXEC) != 0 || ::pipe2(result, O_CLOEXEC) != 0)
            return false;
        const gid_t groups[] = {static_cast<gid_t>(as), kTeam};
        const char* path = folder.c_str();
        m_pid = ::fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            // System calls only: the parent may have threads.
            ::close(ready[0]);
            ::close(m_stop[1]);
            ::close(result[0]);
            char ok = 0;
            if (::syscall(SYS_setgroups, 2, groups) == 0 && ::syscall(SYS_setresgid, as, as, as) == 0 &&
                ::syscall(SYS_setresuid, as, as, as) == 0) {
                const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
                const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (watch >= 0 && dir >= 0 && ::inotify_add_watch(watch, path, IN_CREATE | IN_MOVED_TO) >= 0) {
                    ok = 1;
                    ::write(ready[1], &ok, 1);
                    pollfd fds[2] = {{watch, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
                    alignas(inotify_event) char events[8192];
                    for (;;) {
                        ::poll(fds, 2, -1);
                        const ssize_t got = ::read(watch, events, sizeof events);
                        for (ssize_t at = 0; got > 0 && at < got;) {
                            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                            if (e->len > 0) {
                                const int fd = ::openat(dir, e->name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
                                if (fd >= 0) {
                                    ::close(fd);
                                    ::write(result[1], e->name, std::strlen(e->name));
                                    ::write(result[1], "\n", 1);
                                }
                            }
                            at += ssize_t(sizeof(inotify_event)) + e->len;
                        }
                        if (got <= 0 && (fds[1].revents & (POLLIN | POLLHUP)))
                            ::_exit(0);
                    }
                }
            }
            ::write(ready[1], &ok, 1);
            ::_exit(1);
        }
        ::close(ready[1]);
        ::close(m_stop[0]);
        ::close(result[1]);
        m_result = result[0];
        char ok = 0;
        const bool started = ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
        return started;
    }

    std::vector<std::string> Stop()
    {
        ::close(m_stop[1]);
        // Read to the end before the watcher is waited for: one with more
        // names than the pipe holds waits for them to be read.
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(m_result, buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(n));
        ::close(m_result);
        int status = 0;
        WaitForChild(m_pid, status, "the watcher");
        std::vector<std::string> names;
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            names.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return names;
    }

private:
    pid_t m_pid = -1;
    int m_stop[2] = {-1, -1};
    int m_result = -1;
};

// What a case made, to be found as it was after the call.
struct Scene {
    std::string folder;                      // where the named file is
    std::string given;                       // the name handed to the writer
    std::string written;                     // the file a success replaces or makes
    std::vector<std::string> folders;        // folders whose entries are checked
    std::map<std::string, std::string> files;  // regular file -> bytes
    std::map<std::string, Identity> identities;  // regular file -> owner, group, mode, attributes
    std::map<std::string, std::string> links;  // link -> its text
    std::map<std::string, mode_t> nodes;       // pipe or device -> type
    std::vector<std::string> pipes;
    std::set<std::string> names;             // every entry made, by full path
    std::string fault;
    bool madeReadOnly = false;

    ~Scene()
    {
        if (madeReadOnly)
            ::chmod(folder.c_str(), 0755);
    }

    void Folder(const std::string& dir)
    {
        folders.push_back(dir);
        for (const auto& name : FolderEntries(dir))
            names.insert(dir + "/" + name);
    }
    void Old(const WriterRow& row, const std::string& path)
    {
        if (row.makeOld)
            row.makeOld(path);
        else
            WriteFile(path, DefaultOld());
        files[path] = ReadFile(path);
        identities[path] = IdentityOf(path);
    }
    // An old file of the team's: owned by `owner` and the team, with mode.
    void TeamOld(const WriterRow& row, const std::string& path, uid_t owner, mode_t mode)
    {
        Old(row, path);
        ASSERT_EQ(::chown(path.c_str(), owner, kTeam), 0);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        identities[path] = IdentityOf(path);
    }
    void Link(const std::string& text, const std::string& at)
    {
        ASSERT_EQ(::symlink(text.c_str(), at.c_str()), 0) << at;
        links[at] = text;
    }
};

bool Skip(const WriterRow& row, const WriterCase& c)
{
    return row.skip.count(c.name) != 0;
}

// A name of `bytes` bytes (or of `letters` Cyrillic letters after an "R")
// that ends as the row's does.
std::string LongName(const std::string& fileName, size_t bytes, int letters)
{
    const size_t dot = fileName.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : fileName.substr(dot);
    if (letters > 0) {
        std::string name = "R";
        for (int i = 0; i < letters; ++i)
            name += "\xd0\x94";  // U+0414
        return name + ext;
    }
    return std::string(bytes - ext.size(), 'n') + ext;
}

bool NamesAny(const std::string& message, const std::string& causes)
{
    for (size_t at = 0; at != std::string::npos;) {
        const size_t bar = causes.find('|', at);
        if (message.find(causes.substr(at, bar - at)) != std::string::npos)
            return true;
        at = bar == std::string::npos ? bar : bar + 1;
    }
    return false;
}

// The journals a write in place leaves beside the file while it is not done.
std::vector<std::string> JournalsIn(const std::string& folder)
{
    std::vector<std::string> journals;
    for (const auto& name : FolderEntries(folder))
        if (name.find(".journal-") != std::string::npos)
            journals.push_back(name);
    return journals;
}

// A colleague's write of the owner's file, stopped inside its write in
// place; then the colleague's own next sweep, which must leave the journal
// of the stopped write; then the owner's read through the readers' API,
// which must give the old file or the whole new one (new once the journal
// was made) and put the file itself whole again, the owner's still, with
// nothing left beside it.
void CheckStoppedColleague(const WriterCase& c, const WriterRow& row, Scene& s, const Writer& writer, size_t newSize,
                           const std::function<bool(const std::string&)>& isWhole)
{
    const std::string step = StoppedAt(c);
    const std::string old = s.files.at(s.given);
    ChildWriter child;
    if (step == "disk") {
        ASSERT_TRUE(child.Start(writer, s.given, 1, "inplace:EIO:" + std::to_string(newSize / 2)));
        const WriterAnswer answer = child.Finish();
        const std::string expected = row.causes.count(c.name) ? row.causes.at(c.name) : std::string(c.cause);
        EXPECT_FALSE(answer.ok) << "a failed write answered as a success";
        EXPECT_NE(answer.message.find(s.given), std::string::npos)
            << "the message does not name " << s.given << ": " << answer.message;
        EXPECT_TRUE(NamesAny(answer.message, expected)) << "the message does not say \"" << expected << "\": " << answer.message;
    } else {
        const std::string marker = child.Beside("held");
        ASSERT_TRUE(child.Start(writer, s.given, 1, "hold:" + step + ":" + marker));
        ASSERT_TRUE(child.WaitFor(marker));
        child.Kill();
    }
    const std::vector<std::string> journals = JournalsIn(s.folder);
    if (step != "held")
        EXPECT_FALSE(journals.empty()) << "the stopped write left no journal";
    // His next run sweeps beside every file it writes (a killed writer may
    // have had others under way: a log).
    std::vector<std::string> swept = {s.written};
    for (const auto& name : FolderEntries(s.folder))
        if (const size_t tmp = name.find(".tmp-"); name[0] == '.' && tmp != std::string::npos)
            swept.push_back(s.folder + "/" + name.substr(1, tmp - 1));
    EXPECT_EQ(AsTeamMember(kColleague, [&] {
                  for (const auto& target : swept)
                      qs::storage::RemoveStaleTemporaries(target);
                  return 0;
              }),
              0);
    EXPECT_EQ(JournalsIn(s.folder), journals) << "the writer's own sweep took the journal of its stopped write";

    const std::string into = MakeTempDir("read");
    ASSERT_EQ(::chmod(into.c_str(), 0777), 0);
    const std::string bytesPath = into + "/bytes";
    EXPECT_EQ(AsTeamMember(kOwner, [&] {
                  std::string bytes;
                  if (!qs::storage::ReadWholeFile(s.given, bytes))
                      return 1;
                  const int fd = ::open(bytesPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                  const bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
                  if (fd >= 0)
                      ::close(fd);
                  return written ? 0 : 2;
              }),
              0)
        << "the owner could not read " << s.given;
    const std::string read = ReadFile(bytesPath);
    if (step == "held")
        EXPECT_TRUE(read == old) << "stopped before a byte changed, the file is not the old one";
    else
        EXPECT_TRUE(isWhole(read)) << "the owner did not read the whole new file";
    EXPECT_TRUE(ReadFile(s.written) == read) << s.written << " was not put whole again";
    EXPECT_EQ(IdentityOf(s.written), s.identities.at(s.written)) << s.written << " is not the file it was";
    for (const auto& name : FolderEntries(s.folder))
        EXPECT_TRUE(s.names.count(s.folder + "/" + name) != 0 || (row.mayLeave && row.mayLeave(name)))
            << "left beside the target: " << s.folder << "/" << name;
}

}  // namespace

bool TmpfsMount::Make(const std::string& at, long bytes)
{
    dir = at;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    mounted = ::mount("qs-writer-cases", at.c_str(), "tmpfs", MS_NOSUID, options.c_str()) == 0;
    return mounted;
}

bool TmpfsMount::MakeReadOnly()
{
    return ::mount("qs-writer-cases", dir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID, nullptr) == 0;
}

TmpfsMount::~TmpfsMount()
{
    if (mounted)
        ::umount2(dir.c_str(), MNT_DETACH);
}

bool FillDisk(const std::string& dir, long freeBytes)
{
    const std::string filler = dir + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::string chunk(65536, 'f');
    long size = 0;
    for (;;) {
        const ssize_t w = ::write(fd, chunk.data(), chunk.size());
        if (w <= 0)
            break;
        size += w;
    }
    const long pages = freeBytes / kPage;
    const bool ok = ::ftruncate(fd, std::max(0L, (size / kPage - pages) * kPage)) == 0;
    ::close(fd);
    struct statvfs vfs {};
    return ok && ::statvfs(dir.c_str(), &vfs) == 0 && (pages > 0 || vfs.f_bavail == 0);
}

int AsTeamMember(unsigned uid, const std::function<int()>& body)
{
    // body runs on in the child: no other thread may hold a lock it needs.
    if (!MayForkWithoutExec("AsTeamMember"))
        return 101;
    const pid_t pid = ::fork();
    if (pid < 0)
        return 100;
    if (pid == 0) {
        const gid_t groups[] = {static_cast<gid_t>(uid), kTeam};
        if (::syscall(SYS_setgroups, 2, groups) != 0 || ::syscall(SYS_setresgid, uid, uid, uid) != 0 ||
            ::syscall(SYS_setresuid, uid, uid, uid) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    if (!WaitForChild(pid, status, "the team member " + std::to_string(uid)))
        return 101;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

const std::vector<WriterCase>& WriterCases()
{
    return kCases;
}

std::string WriterCaseName(const ::testing::TestParamInfo<WriterCase>& info)
{
    return info.param.name;
}

void RunWriterCase(const WriterCase& c, const WriterRow& row)
{
    if (Skip(row, c))
        GTEST_SKIP() << c.name << " does not apply to this writer";
    ASSERT_TRUE(row.write) << "the row has no writer";
    if (WritesForAParent(row))
        return;

    // Who writes: here as this process, or in a program of its own.
    Writer writer;
    const bool team = IsCase(c, "PrivateFileWatched") || IsCase(c, "ReadOnlyFile") || IsCase(c, "ColleaguesFile0644") ||
                      IsCase(c, "ColleaguesFile0664") || IsCase(c, "StickyTeamFolder") ||
                      IsCase(c, "StickyTeamFolderFullDisk") || IsCase(c, "AttributesAndAcl") ||
                      IsCase(c, "AttributesAndAclWrittenByRoot") || StoppedAt(c) != nullptr;
    if (team || IsCase(c, "LiveTemporaryInAnotherPidNamespace") || IsCase(c, "Pid1WithLeftovers")) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root may change user or make a pid namespace";
        if (team && !TeamCanReachTheBuild())
            GTEST_SKIP() << "other users cannot reach the build folder " << BinDir();
    }
    if (IsCase(c, "PrivateFileWatched") || IsCase(c, "ReadOnlyFile") || IsCase(c, "AttributesAndAcl"))
        writer = AsUser(kOwner);
    else if (team && !IsCase(c, "AttributesAndAclWrittenByRoot"))
        writer = AsUser(kColleague);
    else if (IsCase(c, "LiveTemporaryInAnotherPidNamespace") || IsCase(c, "Pid1WithLeftovers"))
        writer.child = writer.pidNamespace = true;

    std::string fileName = row.fileName;
    if (IsCase(c, "NameOf255Bytes"))
        fileName = LongName(row.fileName, 255, 0);
    else if (IsCase(c, "LongNonLatinName"))
        fileName = LongName(row.fileName, 0, 120);

    // What the writer writes to a plain new file of that name: the whole
    // new file.
    std::string reference;
    {
        const std::string folder = MakeTempDir("reference");
        const std::string path = folder + "/" + fileName;
        if (row.prepare)
            row.prepare(folder, fileName);
        if (row.makeOld)
            row.makeOld(path);
        const WriterAnswer answer = row.write(path);
        ASSERT_TRUE(answer.ok) << "the writer fails on a plain name: " << answer.message;
        reference = ReadFile(path);
    }
    const auto isWhole = [&](const std::string& bytes) {
        return row.isWhole ? row.isWhole(bytes) : bytes == reference;
    };

    Scene s;
    TmpfsMount mount;
    s.folder = MakeTempDir(c.name);
    s.given = s.folder + "/" + fileName;
    const std::string sub = s.folder + "/sub";
    if (team) {
        // The team's folder: theirs to make files in, the group's given to
        // every file made there.
        ASSERT_EQ(::chmod(ProcessRoot().c_str(), 0711), 0);
        if (IsCase(c, "StickyTeamFolderFullDisk")) {
            if (!mount.Make(s.folder, long(reference.size()) + (8 << 20)))
                GTEST_SKIP() << "no tmpfs may be mounted here";
        }
        ASSERT_EQ(::chown(s.folder.c_str(), 0, kTeam), 0);
        const bool sticky = IsCase(c, "StickyTeamFolder") || IsCase(c, "StickyTeamFolderFullDisk");
        ASSERT_EQ(::chmod(s.folder.c_str(), sticky ? 03775 : 02775), 0);
    }
    // What the writer needs beside the file goes in first (on a tmpfs, once
    // it is mounted), before the disk is filled or made read-only; in the
    // team's folder it is the writer's own.
    const auto prepare = [&] {
        if (!row.prepare)
            return;
        const std::vector<std::string> before = FolderEntries(s.folder);
        row.prepare(s.folder, fileName);
        if (writer.asUser)
            for (const auto& name : FolderEntries(s.folder))
                if (std::find(before.begin(), before.end(), name) == before.end())
                    EXPECT_EQ(::lchown((s.folder + "/" + name).c_str(), writer.uid, kTeam), 0) << name;
    };
    const bool mounts = IsCase(c, "FullTmpfs") || IsCase(c, "FullTmpfsPartWay") || IsCase(c, "ReadOnlyFolder");
    if (!mounts)
        prepare();
    if (IsCase(c, "FullDisk")) {
        s.Old(row, s.given);
        s.fault = "write:ENOSPC";
    } else if (IsCase(c, "FullDiskPartWay")) {
        if (reference.size() < 2)
            GTEST_SKIP() << "the new file is too small to be cut";
        s.Old(row, s.given);
        s.fault = "write:ENOSPC:" + std::to_string(reference.size() / 2);
    } else if (IsCase(c, "FullTmpfs") || IsCase(c, "FullTmpfsPartWay")) {
        const bool partWay = IsCase(c, "FullTmpfsPartWay");
        if (partWay && reference.size() <= size_t(3 * kPage))
            GTEST_SKIP() << "the new file fits in the smallest room a tmpfs leaves";
        if (!mount.Make(s.folder, long(reference.size()) + (8 << 20)))
            GTEST_SKIP() << "no tmpfs may be mounted here";
        prepare();
        s.Old(row, s.given);
        ASSERT_TRUE(FillDisk(s.folder, partWay ? long(reference.size()) / 2 : 0)) << "the tmpfs cannot be filled";
    } else if (IsCase(c, "Fifo")) {
        ASSERT_EQ(::mkfifo(s.given.c_str(), 0600), 0);
        s.pipes.push_back(s.given);
    } else if (IsCase(c, "LinkToFifo")) {
        ASSERT_EQ(::mkfifo((s.folder + "/pipe").c_str(), 0600), 0);
        s.pipes.push_back(s.folder + "/pipe");
        s.Link("pipe", s.given);
    } else if (IsCase(c, "LinkToCharacterDevice")) {
        // A node like /dev/null, made for the test.
        if (::mknod((s.folder + "/device").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            GTEST_SKIP() << "no device node may be made here";
        s.Link("device", s.given);
    } else if (IsCase(c, "LinkLoop")) {
        s.Link("loop-other", s.given);
        s.Link(row.fileName, s.folder + "/loop-other");
    } else if (IsCase(c, "ChainOf45Links")) {
        // Every name ends as the writer's own does (its extension).
        const std::string end = "end-" + row.fileName;
        s.Old(row, s.folder + "/" + end);
        s.Link("chain-1", s.given);
        for (int i = 1; i < 45; ++i)
            s.Link(i == 44 ? end : "chain-" + std::to_string(i + 1), s.folder + "/chain-" + std::to_string(i));
    } else if (IsCase(c, "ReadOnlyFolder")) {
        if (mount.Make(s.folder, long(reference.size()) + (8 << 20))) {
            prepare();
            s.Old(row, s.given);
            ASSERT_TRUE(mount.MakeReadOnly()) << "the tmpfs cannot be made read-only";
        } else if (::geteuid() != 0) {
            prepare();
            s.Old(row, s.given);
            ASSERT_EQ(::chmod(s.folder.c_str(), 0555), 0);
            s.madeReadOnly = true;
        } else {
            GTEST_SKIP() << "no read-only folder can be made here";
        }
    } else if (IsCase(c, "LinkToFile")) {
        ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
        s.Old(row, sub + "/" + row.fileName);
        s.Link("sub/" + row.fileName, s.given);
        s.written = sub + "/" + row.fileName;
    } else if (IsCase(c, "DanglingLink")) {
        ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
        s.Link("sub/" + row.fileName, s.given);
        s.written = sub + "/" + row.fileName;
    } else if (IsCase(c, "NameOf255Bytes") || IsCase(c, "LongNonLatinName") || IsCase(c, "Pid1WithLeftovers") ||
               IsCase(c, "LiveTemporaryInAnotherPidNamespace")) {
        s.Old(row, s.given);
    } else if (IsCase(c, "PrivateFileWatched")) {
        s.TeamOld(row, s.given, kOwner, 0600);
    } else if (IsCase(c, "ReadOnlyFile")) {
        s.TeamOld(row, s.given, kOwner, 0444);
    } else if (IsCase(c, "ColleaguesFile0644")) {
        s.TeamOld(row, s.given, kOwner, 0644);
    } else if (IsCase(c, "ColleaguesFile0664") || IsCase(c, "StickyTeamFolder") || StoppedAt(c) != nullptr) {
        s.TeamOld(row, s.given, kOwner, 0664);
    } else if (IsCase(c, "StickyTeamFolderFullDisk")) {
        s.TeamOld(row, s.given, kOwner, 0664);
        ASSERT_TRUE(FillDisk(s.folder, 0)) << "the tmpfs cannot be filled";
    } else if (IsCase(c, "AttributesAndAcl") || IsCase(c, "AttributesAndAclWrittenByRoot")) {
        const mode_t mode = IsCase(c, "AttributesAndAcl") ? 0664 : 0640;
        s.TeamOld(row, s.given, kOwner, mode);
        if (!GiveAttributes(s.given, mode))
            GTEST_SKIP() << "the file system keeps no user attributes or ACL here";
        s.identities[s.given] = IdentityOf(s.given);
    }
    if (s.written.empty())
        s.written = s.given;
    if (IsCase(c, "LinkToCharacterDevice"))
        s.nodes[s.folder + "/device"] = S_IFCHR;
    for (const auto& pipe : s.pipes)
        s.nodes[pipe] = S_IFIFO;
    s.Folder(s.folder);
    struct stat st {};
    if (::stat(sub.c_str(), &st) == 0)
        s.Folder(sub);

    if (StoppedAt(c) != nullptr) {
        CheckStoppedColleague(c, row, s, writer, reference.size(), isWhole);
        return;
    }

    // A program started as pid 1 of a container found the temporaries an
    // earlier start left: every start is pid 1, and each is alive.
    if (IsCase(c, "Pid1WithLeftovers"))
        for (int i = 0; i < 100; ++i)
            WriteFile(s.folder + "/." + fileName + ".tmp-1-" + std::to_string(i), "left by an earlier start");
    // A writer whose process the other cannot see (another pid namespace,
    // another machine), in the midst of its write a while already.
    std::unique_ptr<qs::storage::FileReplacement> live;
    if (IsCase(c, "LiveTemporaryInAnotherPidNamespace")) {
        live = std::make_unique<qs::storage::FileReplacement>(s.given);
        ASSERT_TRUE(live->Begin()) << live->ErrorMessage();
        ASSERT_TRUE(live->Write("a live writer's new file"));
        const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, live->TemporaryPath().c_str(), hourAgo, AT_SYMLINK_NOFOLLOW), 0);
    }

    WriterAnswer answer;
    bool inTime = true;
    std::vector<std::string> watched;
    if (writer.child) {
        Watcher watcher;
        const bool watch = IsCase(c, "PrivateFileWatched");
        if (watch)
            ASSERT_TRUE(watcher.Start(s.folder, kColleague)) << "the colleague cannot watch " << s.folder;
        answer = WriteInChild(writer, s.given, watch ? kWatchedWrites : 1);
        if (watch)
            watched = watcher.Stop();
    } else {
        FaultScope fault(s.fault);
        // A write into a pipe whose reader has gone fails (EPIPE) rather
        // than ending the test program.
        const auto oldPipeSignal = std::signal(SIGPIPE, SIG_IGN);
        inTime = ReturnsBesidePipes(s.pipes, [&] { answer = row.write(s.given); }, kLimitSeconds);
        std::signal(SIGPIPE, oldPipeSignal);
    }
    EXPECT_TRUE(inTime) << "the writer waited on " << s.given;

    // A temporary of another file (the writer's log) that the colleague may
    // read is let read by him by design: he may read what it replaces.
    const auto readsWhatItReplaces = [&](const std::string& name) {
        const size_t tmp = name.find(".tmp-");
        if (name.empty() || name[0] != '.' || tmp == std::string::npos)
            return false;
        const std::string replaced = s.folder + "/" + name.substr(1, tmp - 1);
        return replaced != s.given &&
               AsTeamMember(kColleague, [&] { return ::access(replaced.c_str(), R_OK) == 0 ? 0 : 1; }) == 0;
    };
    for (const auto& name : watched)
        EXPECT_TRUE((row.mayLeave && row.mayLeave(name)) || readsWhatItReplaces(name))
            << "another user opened " << name << " beside the private file while it was replaced";
    if (live) {
        struct stat held {}, named {};
        EXPECT_TRUE(::fstat(live->Descriptor(), &held) == 0 && ::lstat(live->TemporaryPath().c_str(), &named) == 0 &&
                    held.st_ino == named.st_ino)
            << "a live writer's temporary was taken away";
        live->Abort();
    }

    const std::string expected = row.causes.count(c.name) ? row.causes.at(c.name) : std::string(c.cause);
    if (c.succeeds) {
        EXPECT_TRUE(answer.ok) << answer.message;
        EXPECT_TRUE(isWhole(ReadFile(s.written))) << s.written << " is not the whole new file";
        s.names.insert(s.written);
        s.files.erase(s.written);
    } else {
        EXPECT_FALSE(answer.ok) << "a failed write answered as a success";
        EXPECT_NE(answer.message.find(s.given), std::string::npos)
            << "the message does not name " << s.given << ": " << answer.message;
        EXPECT_TRUE(NamesAny(answer.message, expected))
            << "the message does not say \"" << expected << "\": " << answer.message;
    }
    for (const auto& [path, bytes] : s.files)
        EXPECT_TRUE(ReadFile(path) == bytes) << path << " is not byte for byte the old file";
    for (const auto& [path, identity] : s.identities)
        EXPECT_EQ(IdentityOf(path), identity) << path << " is not the file it was";
    for (const auto& [path, text] : s.links) {
        EXPECT_TRUE(::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << path << " is no longer a link";
        EXPECT_EQ(LinkText(path), text) << path;
    }
    for (const auto& [path, type] : s.nodes)
        EXPECT_TRUE(::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type) << path << " was replaced";
    for (const auto& dir : s.folders) {
        for (const auto& name : FolderEntries(dir)) {
            const bool made = s.names.count(dir + "/" + name) != 0;
            EXPECT_TRUE(made || (row.mayLeave && row.mayLeave(name))) << "left beside the target: " << dir << "/" << name;
        }
    }
}

}  // namespace qs::test
