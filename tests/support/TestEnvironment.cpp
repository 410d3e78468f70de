/*
 * Points every outside path, such as home, config, runtime, temp and the program's own data
 * folders, at a fresh per-process folder that is removed at normal exit, and gives tests helpers
 * for child processes. IsolateProcess must run first, since MakeTempDir and ProcessRoot build on
 * the root it stores in g_root. Fork helpers check that only one thread runs, run a body in a
 * child that may change user, and collect exit codes through one deadline-bound wait loop.
 * ReturnsBesidePipes guards calls that could block on a FIFO, and a replacement resolver maps host
 * names.
 */
#include "TestEnvironment.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <random>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "QsEnvironment.h"
#include "WriteFault.h"

namespace fs = std::filesystem;

namespace qs::test {

namespace {

// Empty until IsolateProcess succeeds; it doubles as the "already isolated" flag there and as the
// guard that keeps RootRemover from deleting anything.
std::string g_root;

// Static object whose destructor runs at normal process exit. Children made by fork end through
// _exit, which skips static destructors, so a child never removes the root its parent still uses.
struct RootRemover {
    ~RootRemover() {
        // Keep the folder when asked to, for looking at what a failing test left.
        if (!g_root.empty() && std::getenv("QS_KEEP_TEST_DIRS") == nullptr) {
            std::error_code ec;
            // The error_code overload keeps a removal failure from throwing during static
            // destruction.
            fs::remove_all(g_root, ec);
        }
    }
} g_remover;

}  // namespace

ChildDeadline ChildWaitDeadline(int seconds) { return std::chrono::steady_clock::now() + std::chrono::seconds(seconds); }

// Makes one non-blocking check, for a loop that does other work between calls. waitpid returns 0
// while the child runs, and an EINTR is treated the same, so both fall through to the deadline
// check.
bool ChildRuns(int pid, int& status, const std::string& what, ChildDeadline end) {
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) return false;
    if (ended < 0 && errno != EINTR) {
        ADD_FAILURE() << what << ": cannot be waited for (" << std::strerror(errno) << ")";
        return false;
    }
    if (std::chrono::steady_clock::now() < end) return true;
    // Past the deadline the child is killed and then reaped with a blocking wait, retried across
    // EINTR, so it leaves no zombie and status holds the kill's result.
    ADD_FAILURE() << what << " (process " << pid << ") did not end within the test's wait for its children ("
                  << kChildWaitSeconds << " s at most); it was killed";
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return false;
}

// Polls every 10 ms until the child ends, waiting cannot be done, or the deadline passes. An
// interrupted waitpid just polls again.
bool WaitForChild(int pid, int& status, const std::string& what, ChildDeadline end) {
    using namespace std::chrono;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) return true;
        if (ended < 0 && errno != EINTR) {
            ADD_FAILURE() << what << ": cannot be waited for (" << std::strerror(errno) << ")";
            return false;
        }
        if (steady_clock::now() >= end) break;
        std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << what << " (process " << pid << ") did not end within the test's wait for its children; it was "
                  << "killed";
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return false;
}

bool WaitForChild(int pid, int& status, const std::string& what, int seconds) {
    return WaitForChild(pid, status, what, ChildWaitDeadline(seconds));
}

// Each thread of the process has one entry in /proc/self/task; entries starting with a dot are
// skipped. If the folder cannot be opened the count falls back to 1, so a fork is then allowed.
int ThreadCount() {
    int threads = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++threads;
        ::closedir(d);
    }
    return threads > 0 ? threads : 1;
}

bool MayForkWithoutExec(const std::string& who) {
    const int threads = ThreadCount();
    if (threads == 1) return true;
    ADD_FAILURE() << who << " forks and runs on in the child, but this process runs " << threads
                  << " threads: a lock one of the others holds would stay held in the child for ever";
    return false;
}

namespace {

// The child's part of AsUser: the ids, the umask, then body.
[[noreturn]] void BecomeAndRun(unsigned uid, unsigned gid, const std::function<int()>& body) {
    // setgroups and setgid must come before setuid, because once the user id is dropped the
    // process may no longer change its groups. Any failure ends the child with 100.
    const gid_t group = gid;
    if (::setgroups(1, &group) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(100);
    ::umask(022);
    ::_exit(body());
}

// A child killed by a signal, or one that was never reaped, reports 101, the same code used for a
// child that could not be made.
int ResultOf(int pid, const std::string& what, ChildDeadline end = ChildWaitDeadline()) {
    int status = 0;
    if (!WaitForChild(pid, status, what, end)) return 101;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

}  // namespace

int AsUnprivileged(const std::function<int()>& body) {
    // Without root, permissions already apply, so body runs in this process and no fork is needed.
    if (::geteuid() != 0) return body();
    if (!MayForkWithoutExec("AsUnprivileged")) return 101;
    const pid_t child = ::fork();
    if (child < 0) return 101;
    if (child == 0) {
        // The group is dropped before the user for the same reason as in BecomeAndRun: without
        // root, setgid would fail.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        ::_exit(body());
    }
    return ResultOf(child, "the child without rights");
}

bool CanChangeUser() { return ::geteuid() == 0; }

int AsUser(unsigned uid, unsigned gid, const std::function<int()>& body) {
    if (!MayForkWithoutExec("AsUser")) return 101;
    const pid_t child = ::fork();
    if (child < 0) return 101;
    if (child == 0) BecomeAndRun(uid, gid, body);
    return ResultOf(child, "the child as user " + std::to_string(uid));
}

std::vector<int> AsUsersAtOnce(const std::vector<unsigned>& uids, unsigned gid,
                               const std::function<int(unsigned uid)>& body) {
    std::vector<int> results(uids.size(), 101);
    if (!MayForkWithoutExec("AsUsersAtOnce")) return results;
    // The children wait at the gate until the last is made: its write end
    // closing lets them all go at once.
    int gate[2];
    // Each child blocks in read until every write end is closed and read returns 0. Children close
    // their inherited write end first, so only the parent's copy holds them back.
    if (::pipe2(gate, O_CLOEXEC) != 0) return results;
    std::vector<pid_t> children;
    for (const unsigned uid : uids) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(gate[1]);
            char byte;
            while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {}
            ::close(gate[0]);
            // The lambda captures uid by reference, which stays valid because BecomeAndRun never
            // returns.
            BecomeAndRun(uid, gid, [&] { return body(uid); });
        }
        children.push_back(child);
        // A failed fork is still pushed, keeping children aligned with uids, and stops the loop.
        // Later uids keep 101, and the children already made are released when the gate closes.
        if (child < 0) break;
    }
    ::close(gate[0]);
    ::close(gate[1]);
    // One deadline for the whole group: with three hung children the total wait stays near
    // kChildWaitSeconds instead of three times that.
    const ChildDeadline end = ChildWaitDeadline();
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i] > 0) results[i] = ResultOf(children[i], "the child as user " + std::to_string(uids[i]), end);
    return results;
}

std::string PublicTempDir(const std::string& hint) {
    std::string pattern = "/tmp/qs-" + hint + "-XXXXXX";
    // mkdtemp creates the folder with mode 0700. The chmod to 0755 lets other users enter and read
    // it.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a public test folder");
    ::chmod(pattern.c_str(), 0755);
    return pattern;
}

bool ReturnsBesidePipes(const std::vector<std::string>& pipes, const std::function<void()>& call, int seconds) {
    std::atomic<bool> done{false}, released{false};
    // The watchdog stays idle until the time is up or call returns. After that it keeps opening
    // each pipe until done is set, which frees a call blocked on either end.
    std::thread watchdog([&] {
        using namespace std::chrono_literals;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
        std::vector<int> drains(pipes.size(), -1);
        while (!done) {
            // Set before the first release attempt, so any call that outlived the seconds counts
            // as failed even if it then returns normally.
            released = true;
            for (size_t i = 0; i < pipes.size(); ++i) {
                // A reader waiting for a writer: one comes and goes.
                const int fd = ::open(pipes[i].c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
                // A writer waiting for a reader: one comes and takes what it writes.
                if (drains[i] < 0) drains[i] = ::open(pipes[i].c_str(), O_RDONLY | O_NONBLOCK);
                char bytes[4096];
                while (drains[i] >= 0 && ::read(drains[i], bytes, sizeof bytes) > 0) {}
            }
            std::this_thread::sleep_for(20ms);
        }
        for (const int fd : drains)
            if (fd >= 0) ::close(fd);
    });
    call();
    done = true;
    watchdog.join();
    return !released;
}

bool ReturnsBesideAPipe(const std::string& fifo, const std::function<void()>& read, int seconds) {
    if (::mkfifo(fifo.c_str(), 0600) != 0) return false;
    return ReturnsBesidePipes({fifo}, read, seconds);
}

std::vector<std::string> FolderEntries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The final argument 1 overwrites any existing value.
void SetEnv(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }
void UnsetEnv(const std::string& name) { ::unsetenv(name.c_str()); }

// A test program started as a child to run as another user
// (QS_TEST_RUN_AS="<uid>:<gid>:<group>,<group>...") gives up root for good
// before it makes anything, so all it makes and does is that user's.
static void RunAsAskedUser() {
    const char* as = std::getenv("QS_TEST_RUN_AS");
    if (as == nullptr || *as == 0) return;
    std::istringstream in(as);
    std::string uid, gid, list;
    std::getline(in, uid, ':');
    std::getline(in, gid, ':');
    std::getline(in, list);
    std::vector<gid_t> groups;
    std::istringstream each(list);
    for (std::string g; std::getline(each, g, ',');)
        if (!g.empty()) groups.push_back(static_cast<gid_t>(std::stoul(g)));
    const auto u = static_cast<uid_t>(std::stoul(uid));
    const auto g = static_cast<gid_t>(std::stoul(gid));
    // Groups go first while still root. setresgid and setresuid set the real, effective and saved
    // ids, so root cannot be regained later. A malformed id makes stoul throw before anything
    // changes.
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(g, g, g) != 0 || ::setresuid(u, u, u) != 0)
        throw std::runtime_error("cannot become user " + uid);
    // Cleared so that programs this one starts do not try the switch again as a user that lacks
    // the right.
    UnsetEnv("QS_TEST_RUN_AS");
}

void IsolateProcess() {
    // A second call changes nothing.
    if (!g_root.empty()) return;
    // Runs before any folder is made, so everything below is owned by the target user.
    RunAsAskedUser();
    ReadWriteFaultsFromEnvironment();
    // Reads TMPDIR before it is replaced below, so the root lands in the system's temp folder, not
    // inside itself.
    std::string base = fs::temp_directory_path().string() + "/qstest-XXXXXX";
    if (::mkdtemp(base.data()) == nullptr) throw std::runtime_error("cannot create test folder");
    g_root = base;
    auto sub = [](const char* name) {
        std::string p = g_root + "/" + name;
        fs::create_directories(p);
        return p;
    };
    SetEnv("HOME", sub("home"));
    SetEnv("XDG_CONFIG_HOME", sub("home/.config"));
    SetEnv("XDG_DATA_HOME", sub("home/.local/share"));
    std::string runtime = sub("runtime");
    // Replaces the mode with owner read, write and execute only (0700).
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    SetEnv("XDG_RUNTIME_DIR", runtime);
    SetEnv("QS_WINDOWS_DIR", sub("windows"));
    SetEnv("QS_MACHINE_DIR", sub("machine"));
    SetEnv("QS_USER_DIR", sub("user"));
    SetEnv("QS_DATA_DIR", sub("data"));
    SetEnv("TMPDIR", sub("tmp"));
    // Process ids are reused, and a killed program can leave shared memory
    // behind under its namespace: a random part keeps every run apart.
    std::random_device entropy;
    // Two 8-digit hex values plus the terminating NUL fill 17 bytes. For example, pid 4242 gives
    // "qst4242x" followed by 16 hex digits.
    char tag[17];
    std::snprintf(tag, sizeof tag, "%08x%08x", entropy(), entropy());
    SetEnv("QS_IPC_NAMESPACE", "qst" + std::to_string(::getpid()) + "x" + tag);
    // A platform the caller already set is kept. Otherwise the Qt platform is set to "offscreen".
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) SetEnv("QT_QPA_PLATFORM", "offscreen");
    fs::current_path(sub("work"));
}

const std::string& ProcessRoot() { return g_root; }

std::string MakeTempDir(const std::string& hint) {
    static std::atomic<int> counter{0};
    // The counter is shared by all threads and counts from 1, so hint "t" gives ".../t-1",
    // ".../t-2" and so on. create_directories throws if the folder cannot be made.
    std::string p = g_root + "/" + hint + "-" + std::to_string(++counter);
    fs::create_directories(p);
    return p;
}

std::string DataDir() {
    std::string v = qs::env::Get("QS_TEST_DATA_DIR");
    // An empty or unset QS_TEST_DATA_DIR falls back to the path fixed at build time.
    return v.empty() ? std::string(QS_TEST_DATA_DIR_DEFAULT) : v;
}

std::string BinDir() {
    std::string v = qs::env::Get("QS_BUILD_BIN_DIR");
    // Unset means the folder of the running test executable.
    return v.empty() ? qs::env::ExecutableDirectory() : v;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // Truncates any existing file, so the file holds exactly bytes afterwards.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qs::test
