#pragma once
// Test isolation: every path the program reads or writes outside a project
// is pointed at a fresh temporary folder, so tests never touch the user's
// files and any number of them can run at once.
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

// Runs body where writing to a folder without write permission fails: as
// root (which permissions do not stop) in a child process that has given up
// its rights. Returns body's result (100 when the rights could not be given
// up, 101 when the child did not exit).
int AsUnprivileged(const std::function<int()>& body);

// Whether this process may become another user (root may).
bool CanChangeUser();
// Runs body in a child process as the numeric user uid whose only group is
// gid, with the usual umask 022, as a colleague sharing a folder would.
// Returns body's result (100 when the ids could not be taken, 101 when the
// child did not exit). Needs CanChangeUser().
int AsUser(unsigned uid, unsigned gid, const std::function<int()>& body);
// A fresh folder every user may enter, outside the process root (which only
// this user may enter); the caller removes it.
std::string PublicTempDir(const std::string& hint = "t");

// Sets or clears an environment variable for the rest of the process.
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

}  // namespace qs::test
