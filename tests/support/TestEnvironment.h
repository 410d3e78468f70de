#pragma once
// Test isolation: every path the program reads or writes outside a project
// is pointed at a fresh temporary folder, so tests never touch the user's
// files and any number of them can run at once.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace qs::test {

// Called once by the test main, before any test runs. Creates the process's
// temporary root, sets QS_WINDOWS_DIR, QS_MACHINE_DIR, QS_USER_DIR,
// QS_DATA_DIR, QS_IPC_NAMESPACE, HOME, XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_RUNTIME_DIR and TMPDIR under it, and makes it the working directory.
// A program started by a test to run as another user (QS_TEST_RUN_AS =
// "<uid>:<gid>:<groups, by commas>", as root) becomes that user first.
void IsolateProcess();

// The root made by IsolateProcess (removed when the process ends normally).
const std::string& ProcessRoot();

// A fresh empty folder under the process root for one test.
std::string MakeTempDir(const std::string& hint = "t");

// Folder with the project's checked-in test fixtures (tests/data).
std::string DataDir();

// Folder with the built programs and libraries.
std::string BinDir();

// Reads and writes whole files; small conveniences for fixtures.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Runs call (on this thread) with the pipes named where files belong: true
// when it returned within the seconds. A call that waits on a pipe is let go
// (a writer comes and goes, again and again; a reader takes what a writer
// writes) so the test fails instead of hanging.
bool ReturnsBesidePipes(const std::vector<std::string>& pipes, const std::function<void()>& call, int seconds = 10);
// The same with a pipe made at fifo (false when it cannot be made).
bool ReturnsBesideAPipe(const std::string& fifo, const std::function<void()>& read, int seconds = 10);

// The names in a folder, sorted ("." and ".." left out; none when it cannot
// be read).
std::vector<std::string> FolderEntries(const std::string& dir);

// How long a test waits for a child it started before it fails, kills the
// child and goes on: far beyond what any child of the suite needs, even in
// the sanitizer build, and well inside the suite's own time limit.
inline constexpr int kChildWaitSeconds = 120;

// Waits for the child pid to end, at most seconds. True with its wait status
// when it ended; otherwise the test fails naming what did not end, and the
// child is killed and reaped.
bool WaitForChild(int pid, int& status, const std::string& what, int seconds = kChildWaitSeconds);
// The same up to a deadline: children waited for as a group share one, so
// the group as a whole stays inside the suite's limit however many hang.
using ChildDeadline = std::chrono::steady_clock::time_point;
ChildDeadline ChildWaitDeadline(int seconds = kChildWaitSeconds);
bool WaitForChild(int pid, int& status, const std::string& what, ChildDeadline end);
// For a loop that works while a child runs: true while the child runs and
// the deadline has not passed; false once it ended (its wait status in
// status) or, past the deadline, once the test failed naming what did not
// end and the child was killed and reaped (status then its kill's).
bool ChildRuns(int pid, int& status, const std::string& what, ChildDeadline end);

// The number of threads this process runs (1 when it cannot be told).
int ThreadCount();
// True when the calling thread is the process's only one, which a fork
// whose child runs more than system calls needs: the child of a fork has
// only the thread that forked, and any lock another thread held at that
// moment (the allocator's, the sanitizer's, a cache's) stays held in it for
// ever. Otherwise the test fails, naming who would fork.
bool MayForkWithoutExec(const std::string& who);

// The children below run body after a fork, without an exec: each is made
// by the calling thread while no other thread runs (otherwise the test fails
// and none is made), and each is waited for at most kChildWaitSeconds (otherwise
// the test fails and the child is killed).

// Runs body where writing to a folder without write permission fails: as
// root (which permissions do not stop) in a child process that has given up
// its rights. Returns body's result (100 when the rights could not be given
// up, 101 when the child did not exit or was not made).
int AsUnprivileged(const std::function<int()>& body);

// Whether this process may become another user (root may).
bool CanChangeUser();
// Runs body in a child process as the numeric user uid whose only group is
// gid, with the usual umask 022, as a colleague sharing a folder would.
// Returns body's result (100 when the ids could not be taken, 101 when the
// child did not exit or was not made). Needs CanChangeUser().
int AsUser(unsigned uid, unsigned gid, const std::function<int()>& body);
// Runs body(uid) as each of the users at once (their only group gid), each
// in a child of its own: all are made before any starts, then they start
// together. The results, in the order of uids, as AsUser's.
std::vector<int> AsUsersAtOnce(const std::vector<unsigned>& uids, unsigned gid,
                               const std::function<int(unsigned uid)>& body);
// A fresh folder every user may enter, outside the process root (which only
// this user may enter); the caller removes it.
std::string PublicTempDir(const std::string& hint = "t");

// Sets or clears an environment variable for the rest of the process.
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

}  // namespace qs::test
