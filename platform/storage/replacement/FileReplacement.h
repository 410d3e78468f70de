#pragma once
// Replacing a file whole: every writer of the program that replaces a file
// (a project, an export, a list, a setting, a PDF, a workbook) does it here,
// so that a full disk, a name that is not a plain file, a broken chain of
// links or a file the user may not write is met the same way everywhere, and
// the file replaced stays the file it was: its owner, group, mode, extended
// attributes and ACL.
//
//   qs::storage::FileReplacement out(path);
//   if (!out.Begin() || !out.Write(bytes.data(), bytes.size()) || !out.Commit())
//       tell(out.ErrorMessage());      // the old file is as it was
//
// The name. Symbolic links on its last component are followed as the system
// follows them (a relative link against its own folder): the file a link
// points to is replaced and the link stays; a dangling link makes the file it
// names. A loop, or a chain longer than the system's 40 links, is refused
// (ELOOP) and the links stay. A target that exists and is not a regular file
// (a pipe, a device, a socket, a folder) is refused without ever being opened,
// so nothing blocks on it and nothing is renamed over it. A target held
// deny-write by another opener (CFile's sharing) is refused.
//
// Who may write it. Before anything is made, the caller is asked whether it
// may write the file itself, as the system answers for this process
// (effective ids, supplementary groups, ACL, a read-only disk; root keeps
// root's rights): a right to write the folder is not a right to replace a
// file in it. A file the caller may not write is refused ("the file is
// read-only" when its write bits are off for the caller as its owner or for
// everyone, "you have no permission to write it" otherwise) and nothing
// changes.
//
// The temporary. ".<name>.tmp-<pid>-<n>" beside the resolved target (the
// rename stays within one file system), the name clipped on a character
// boundary so the whole fits the folder's longest name. It is created for
// its owner alone (0600) and given the file's mode (a new file: what the
// umask, or the folder's default ACL, gives) only once it is filled, so
// nobody the old file kept out can open it while it is written. The writer
// holds an exclusive lock (flock) on it for its whole life; Begin first
// removes the temporaries beside the target that nobody holds (a writer
// killed before its rename), whatever process id their names carry, and a
// name already taken only makes the writer pick another.
//
// The commit. Every write, flush, sync and close is checked; a writer that
// fills the temporary by name (a library given TemporaryPath()) and cannot
// tell a short write itself sets a whole-check, which the commit runs before
// the rename. Only a whole file takes the target's place. The temporary is
// given the old file's owner, group, extended attributes (its ACL among
// them) and mode, renamed over the target, and the folder synced. Where the
// rename cannot keep the file what it was (another user's file the caller
// may write, a group the caller is not in, an attribute it may not set, a
// sticky folder), the file is written in place instead: its room is
// reserved first, so a full disk fails before a byte of it changes, its old
// bytes are kept aside and written back on any failure, and it is cut to
// the new size and synced. A write in place holds the file against the
// program's readers (WholeFileReader.h) and its other writers in place for
// its duration: a second one waits a moment (a few seconds) for the first
// and then writes after it, or is refused ("it is being saved by another
// user or program; try again in a moment"); after the wait it writes the
// file then at the name, should another writer have renamed a new one
// there meanwhile. A file the caller may write but not read cannot
// be kept aside and is refused. Any failure removes the temporary and leaves
// the target byte for byte as it was; the destructor aborts a replacement
// that was not committed. A file with several names (hard links) is replaced
// under the name written: its other names keep the old content.
//
// Failures. Cause() says what the replacement met in words of its own (a
// refusal: not a regular file, a folder, held by another, read-only, no
// permission) or that the system failed, OsError() being then its errno
// value; ErrorMessage() is one sentence naming the file as the caller gave
// it and the cause in plain words, the same words for every writer.
//
// Tests. A test process may make every replacement of the process meet a
// failing disk (SetFaultSource; tests/support reads it from
// QS_TEST_WRITE_FAULT): "write:ENOSPC" (no write succeeds),
// "write:ENOSPC:4096" (the disk fills once 4096 bytes are written),
// "sync:ENOSPC", "close:ENOSPC", "foldersync:EIO" (ENOSPC, EDQUOT, EIO,
// EFBIG or EINVAL). A temporary filled by name meets a write fault at the commit, cut
// to the bytes the disk would have taken, so its whole-check is what must
// catch it, as on a real full disk. The source may also send every write
// of an existing file in place and hold a write in place at a step (see
// FileReplacementFault). The program itself sets no source.
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace qs::storage {

// Where a write in place stands, for a test that holds it there.
enum class InPlaceStep { None, HalfWritten, Written };

// A failing disk a test asks for, and the test's hooks on the in-place road.
struct FileReplacementFault {
    enum Kind { None, Write, Sync, Close, FolderSync } kind = None;
    int error = 0;
    long long limit = -1;  // bytes a write fault lets through; -1: none
    // Every existing file written in its place, as another user's would be.
    bool alwaysInPlace = false;
    // Called when a write in place reaches the step; it returns when the
    // test lets the writer go on (or never: the test ends the writer there).
    InPlaceStep holdAt = InPlaceStep::None;
    void (*hold)(InPlaceStep step) = nullptr;
};

// Test-only: the failing disk every replacement of the process meets, asked
// at each Begin. Null (the program's own state): none.
using FaultSource = FileReplacementFault (*)();
void SetFaultSource(FaultSource source);

// What a replacement met. System: the system refused something, OsError()
// says what; the others are the replacement's own findings.
enum class WriteCause {
    None,
    System,
    NotRegularFile,        // a pipe, a device or a socket
    Folder,
    HeldByAnother,         // deny-write, by another opener
    ReadOnlyFile,          // its write bits are off (for its owner, or for all)
    NoPermission,          // the caller may not write it
    NoPermissionInFolder,  // the folder takes no file from the caller
    Incomplete,            // the whole-check found the new file cut or damaged
    UnreadableInPlace,     // written in place, but the caller may not read it to keep it aside
    BeingWritten,          // another writer of the program writes it in place, past the wait
};

class FileReplacement {
public:
    // Decides whether the temporary is a whole file; false with a reason in
    // plain words when it is cut short or damaged. The descriptor is the
    // temporary's, open for reading and writing.
    using WholeCheck = std::function<bool(int fd, std::string& why)>;

    explicit FileReplacement(std::string path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // For a caller that holds the target locked itself (an open project
    // keeps its file locked): the check for another's deny-write lock, which
    // would meet the caller's own lock, is left out.
    void SetTargetLockedByCaller() { m_callerHoldsLock = true; }
    void SetWholeCheck(WholeCheck check) { m_wholeCheck = std::move(check); }
    // For a copy of another file (a backup of a project): the file written
    // is let no one that file's permissions (`allowed`, of 0777) keep out,
    // whether it is new or replaced.
    void LimitPermissions(mode_t allowed) { m_allowed = allowed & 0777; }

    // Begin's refusals, and whether the folder takes a file, without making
    // anything (a Save As asks before it locks a file). False with
    // Cause()/ErrorMessage() set.
    bool Check();
    // Resolves the name, refuses what may not be replaced and creates the
    // temporary. False with Cause()/ErrorMessage() set.
    bool Begin();

    // The temporary, open for reading and writing, and its name, for
    // writers that fill it themselves; the file the commit replaces; the
    // name as the caller gave it.
    int Descriptor() const { return m_fd; }
    const std::string& TemporaryPath() const { return m_tempPath; }
    const std::string& Target() const { return m_target; }
    const std::string& Path() const { return m_path; }

    // Writes every byte or fails (short writes are continued, interrupted
    // ones retried). A failed write fails the commit too.
    bool Write(const void* data, std::size_t size);
    bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
    // A stdio stream whose writes go through Write (and whose seeks move in
    // the temporary), for libraries that write to a FILE*; the replacement
    // owns it and closes it at the commit.
    std::FILE* Stream();

    // Replaces the target with the whole temporary. False with the target
    // untouched and the temporary removed.
    bool Commit();
    // The same, handing the committed file's descriptor (open for reading
    // and writing) to the caller, who closes it: -1 on failure. Renamed, it
    // is the temporary's and still holds its exclusive lock, taken before
    // the rename so no other opener slips in between (the project keeps it
    // as its lock). Written in place, it is a new descriptor of the target,
    // without a lock: a caller that held the target locked still does.
    int CommitKeepingOpen();
    // Removes the temporary; the target is untouched.
    void Abort();

    bool Committed() const { return m_committed; }
    WriteCause Cause() const { return m_cause; }
    // The system's errno value for WriteCause::System; for the
    // replacement's own causes the nearest one (EINVAL, EISDIR,
    // EWOULDBLOCK, EACCES, EIO), for callers that can carry no more.
    int OsError() const { return m_error; }
    std::string ErrorMessage() const;

private:
    bool Resolve();
    bool Refuse(WriteCause cause);
    bool Fail(int err, std::string why = {});
    bool FailWith(WriteCause cause, int err, std::string why = {});
    bool MayWrite();
    // Closes and removes the temporary, leaving the stream (if any) open.
    void Discard();
    bool Finish(bool keepOpen);
    bool CheckWhole();
    bool KeepIdentity();
    bool WriteInPlace(int* keptOpen);
    int OpenHeldInPlace();
    int CopyIntoTarget(int target, long long from, long long to);
    void Hold(InPlaceStep step);

    std::string m_path;
    std::string m_target;
    std::string m_tempPath;
    int m_fd = -1;
    std::FILE* m_stream = nullptr;
    bool m_callerHoldsLock = false;
    bool m_committed = false;
    bool m_failed = false;
    bool m_exists = false;
    struct stat m_old {};
    mode_t m_allowed = 0777;
    long long m_written = 0;
    FileReplacementFault m_fault;
    WholeCheck m_wholeCheck;
    WriteCause m_cause = WriteCause::None;
    int m_error = 0;
    std::string m_why;
};

// The cause of a failed write in plain words, for an errno value ("there is
// no space left on the disk"): one table for every writer. EINVAL there is
// "it is not a regular file", as writers that carry only an errno value use
// it; the replacement words its own causes itself.
std::string WriteFailureCause(int osError);
// The words of a replacement's own cause.
std::string WriteFailureCause(WriteCause cause);
// The cause of a failed read in plain words, for an errno value ("you have
// no permission to read it"; EWOULDBLOCK: the file is being saved).
std::string ReadFailureCause(int osError);
// "Could not write <path>: <cause>." The sentence every writer shows; the
// second form for a cause the table has no words for.
std::string WriteFailureMessage(const std::string& path, int osError);
std::string WriteFailureMessage(const std::string& path, const std::string& cause);

// Replaces path with the bytes in one call. False with *message (when given)
// the sentence to show and *osError the errno value (OsError()).
bool ReplaceFile(const std::string& path, const void* data, std::size_t size, std::string* message = nullptr,
                 int* osError = nullptr);
inline bool ReplaceFile(const std::string& path, const std::string& bytes, std::string* message = nullptr,
                        int* osError = nullptr)
{
    return ReplaceFile(path, bytes.data(), bytes.size(), message, osError);
}

// Up to n bytes of the open file from offset `at` (fewer at its end), for a
// whole-check that reads what a library wrote.
std::string ReadAt(int fd, long long at, std::size_t n);

// name, cut so that it and `reserve` bytes more fit the longest name folder
// takes, and never inside a UTF-8 character: a half character would turn
// into another name on its way through text (Qt's printer takes its file
// name as a QString), and the file would be made where nothing looks for it.
// For a name made from another (a temporary's, a lock's).
std::string FitName(const std::string& folder, std::string name, long reserve);

// Removes the temporaries beside `target` that no writer holds (a writer
// killed before its rename left them). Begin does this; a reader that opens
// the file (a project) may do it too. A temporary another user keeps to
// himself cannot be tested and stays.
void RemoveStaleTemporaries(const std::string& target);

}  // namespace qs::storage
