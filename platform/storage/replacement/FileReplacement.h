#pragma once
// Replacing a file whole: every writer of the program that replaces a file
// (a project, an export, a list, a setting, a PDF, a workbook) does it here,
// so that a full disk, a name that is not a plain file, a broken chain of
// links or a file the user may not write is met the same way everywhere, and
// the file replaced stays the file it was (see "What is kept").
//
//   qs::storage::FileReplacement out(path);
//   if (!out.Begin() || !out.Write(bytes.data(), bytes.size()) || !out.Commit())
//       tell(out.ErrorMessage());      // the old file is as it was, unless
//                                      // the message says it may be damaged
//
// The name. Symbolic links are followed as the system follows them: the file
// a link points to is replaced and the link stays; a dangling link makes the
// file it names; a loop, a chain past 40 links, or a name made a link while
// the file was written is refused. So is a target that is not a regular file
// (a pipe, a device, a socket, a folder), never opened so nothing blocks on
// it, and one held deny-write by another opener (an open project's flock).
//
// Who may write it. Before anything is made, the caller is asked whether it
// may write the file itself (a right to write the folder is not one). A file
// it may not write is refused ("the file is read-only" when its write bits
// are off for the caller as its owner or for everyone, "you have no
// permission to write it" otherwise) and nothing changes.
//
// By rename (the usual road). The new content goes to a temporary beside the
// target, ".<name>.tmp-<pid>-<n>", its owner's alone until it is filled and
// locked by its writer all its life (Begin sweeps those nobody holds). Every
// write, flush, sync and close is checked, and a writer that fills it by name
// sets a whole-check, run before the rename. The whole temporary is given the
// old file's owner, group, attributes and mode (a new file: what the umask,
// or the folder's default ACL, gives), renamed over the target and the folder
// synced: every reader sees the old file or the new one, and writers never
// refuse each other (the last whole file renamed is the file).
//
// In place. Where a rename cannot keep the file what it was (another user's
// file the caller may write, a group the caller is not in, an attribute it
// may not set, a sticky folder), the new content is written over the file's
// own bytes, as safely:
// - It is held against the program's readers (WholeFileReader.h) and its
//   other writers in place. A second writer waits a few seconds for the first
//   and then writes after it, or is refused ("it is being saved by another
//   user or program; try again in a moment"). Reads under way are waited for
//   (a read is bounded; the wait told to SetWaitReport's report); only a read
//   stuck past a minute refuses the save ("it is being read ...").
// - Where the file system keeps no OFD locks (an NFS mount without its lock
//   service, a FUSE mount), writers in place take turns by flock and readers
//   are not held: they tell a version changed under them by its time and
//   size, so such a write moves the time even on a disk of seconds. Where it
//   keeps no lock at all, a write in place is refused in words of its own.
// - Its room is reserved first, so a full disk fails before a byte changes,
//   and its old bytes are kept aside in memory (a file the caller may write
//   but not read is refused). Before a byte changes, the filled temporary
//   becomes its journal and the file carries a mark of the save
//   (InPlaceJournal.h); the mark and the journal go once it is written.
// - A failure writes the old bytes back. Where that fails too (a disk that
//   failed from a point on), the journal stays, TargetUnchanged() is false
//   and the message says so ("...; the file may be damaged; its new content
//   is kept in <journal>."). Any other failure leaves the target as it was.
// - A copy let in by fewer than the file (LimitPermissions) narrows the
//   file's mode first, which only its owner may: by another, it is refused.
//
// A save stopped inside. A writer killed during a write in place leaves the
// file perhaps torn, marked, beside its journal. The next look at it (a
// reader's open, a writer's Begin and commit) gives one answer: one who may
// write the file finishes the save from the journal (said to the recovery
// report, SetRecoveryReport; on a disk that keeps no user attributes, only
// its own writer does: InPlaceJournal.h); one who may not reads its new
// content; one who may not reach the journal is refused, told who may finish
// it ("a save of it by <user> was stopped half way, and you have no
// permission to finish it; <user> or <owner> can, by opening it"); a marked
// file no journal answers for is read only where the mark says it is whole,
// and is otherwise "... it may be damaged ...", never read as whole, until a
// save over it goes through. A look only reads; a read error during it
// decides nothing and is told as one.
//
// What is kept. By rename: owner, group, mode, ACL and the attributes the
// writer may read and set (not trusted.* for one not root), under the name
// written only. In place: everything the file is, its inode and every name.
//
// Failures. Cause() says what the replacement met, or that the system failed
// (OsError() being then its errno value); ErrorMessage() is one sentence
// naming the file as the caller gave it and the cause in plain words, the
// same for every writer. The destructor aborts a replacement not committed.
// Tests reach the replacement through FileReplacementTesting.h.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace qs::storage {

// Where the replacement and its readers say that they finished a stopped
// write, or removed what one left (the program's trace). Null: nowhere.
using RecoveryReport = void (*)(const std::string& line);
void SetRecoveryReport(RecoveryReport report);

// Where a save in place tells that it waits (the program shows why): for
// others' reads to end, or for a disk of seconds to give the new version a
// time its readers tell it by. Begins once the wait has lasted a moment,
// GoesOn five times a second, Ends when it is over. Null: nowhere.
enum class WaitStage { Begins, GoesOn, Ends };
enum class WaitFor { Reads, Clock };
using WaitReport = void (*)(const std::string& path, WaitStage stage, WaitFor what);
void SetWaitReport(WaitReport report);

struct FileReplacementFault;
enum class HoldStep;
namespace inplace {
struct Mark;
}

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
    BeingRead,             // in place: a read of it went on past the read bound
    NoLocks,               // in place, on a file system that keeps no locks
    LinkSwapped,           // its name was made a symbolic link while it was written
    InterruptedWrite,      // a stopped writer's journal the caller may not finish from
    LooserThanAllowed,     // written in place, it would let in more than LimitPermissions allows
};

class FileReplacement {
public:
    // Whether the temporary (fd, open for reading and writing) is a whole
    // file; false with a reason in plain words when it is cut or damaged.
    using WholeCheck = std::function<bool(int fd, std::string& why)>;

    explicit FileReplacement(std::string path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // For a caller that holds the target locked itself (an open project): the
    // check for another's deny-write lock, which it would meet, is left out.
    void SetTargetLockedByCaller() { m_callerHoldsLock = true; }
    void SetWholeCheck(WholeCheck check) { m_wholeCheck = std::move(check); }
    // For a copy of another file (a backup of a project): the file written
    // lets in no one that file's permissions (`allowed`, of 0777) keep out.
    void LimitPermissions(mode_t allowed) { m_allowed = allowed & 0777; }

    // Begin's refusals, and whether the folder takes a file, without making
    // anything (a Save As asks before it locks a file).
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
    // A stdio stream whose writes go through Write and seeks move in the
    // temporary, for libraries that write to a FILE*; closed at the commit.
    std::FILE* Stream();

    // Replaces the target with the whole temporary. False with the target
    // untouched and the temporary removed.
    bool Commit();
    // The same, handing the committed file's descriptor (open for reading
    // and writing) to the caller, who closes it: -1 on failure. Renamed, it
    // holds an exclusive flock taken before the rename (the project keeps it
    // as its deny-write lock); written in place, it holds no lock (a caller
    // that held the target locked still does).
    int CommitKeepingOpen();
    // Removes the temporary; the target is untouched.
    void Abort();

    bool Committed() const { return m_committed; }
    // After a failure: whether the target is byte for byte what it was (not
    // so only where writing the old bytes back failed too: the new content
    // then stays in KeptJournal(), from which the next look finishes it).
    bool TargetUnchanged() const { return m_keptJournal.empty(); }
    const std::string& KeptJournal() const { return m_keptJournal; }
    WriteCause Cause() const { return m_cause; }
    // The system's errno value for WriteCause::System; for the replacement's
    // own causes the nearest one, for callers that can carry no more.
    int OsError() const { return m_error; }
    std::string ErrorMessage() const;

private:
    bool Resolve();
    bool Refuse(WriteCause cause);
    bool Fail(int err);
    bool FailWith(WriteCause cause, int err, std::string why = {});
    bool MayWrite();
    // Closes and removes the temporary, leaving the stream (if any) open.
    void Discard();
    bool Finish(bool keepOpen);
    bool CheckWhole();
    void ShareWithReaders();
    bool KeepIdentity();
    bool WriteInPlace(int* keptOpen);
    int OpenHeldInPlace();
    bool HoldForWrite(int fd, std::chrono::steady_clock::time_point deadline,
                      std::chrono::steady_clock::time_point longest);
    bool HoldByFlock(int fd, std::chrono::steady_clock::time_point deadline);
    std::chrono::milliseconds ReadBound() const;
    static constexpr int kTurnHeldByAnother = -2;
    int HoldTurnForRename();
    bool NarrowInPlace(int target, const struct stat& old);
    bool MakeJournal(int target, const struct stat& old, long long size, const std::string& kept, inplace::Mark& mark);
    int CopyIntoTarget(int target, long long from, long long to);
    bool WriteTarget(int target, const char* data, size_t size, long long at);
    int SettleTarget(int target, long long size);
    void Hold(HoldStep step);

    std::string m_path;
    std::string m_target;
    std::string m_tempPath;
    std::pair<dev_t, ino_t> m_heldHere{};  // the temporary, as the process's own looks know it
    int m_fd = -1;
    std::FILE* m_stream = nullptr;
    bool m_callerHoldsLock = false;
    bool m_committed = false;
    bool m_failed = false;
    bool m_exists = false;
    struct stat m_old {};
    mode_t m_allowed = 0777;
    long long m_written = 0;
    long long m_writtenInPlace = 0;
    bool m_diskGone = false;   // the test's failing disk, in place
    bool m_narrowed = false;   // the target's mode narrowed for LimitPermissions
    bool m_heldByFlock = false;  // in place, on a file system without OFD locks, by this writer's flock
    bool m_readersUnheld = false;  // in place: no OFD lock holds the file for its readers
    std::string m_keptJournal;
    std::unique_ptr<FileReplacementFault> m_fault;  // the test's, or none
    WholeCheck m_wholeCheck;
    WriteCause m_cause = WriteCause::None;
    int m_error = 0;
    std::string m_why;
};

// The cause of a failed write in plain words, for an errno value ("there is
// no space left on the disk"): one table for every writer. EINVAL there is
// "it is not a regular file", as writers that carry only an errno value use it.
std::string WriteFailureCause(int osError);
// The words of a replacement's own cause.
std::string WriteFailureCause(WriteCause cause);
// "it is being saved by another user or program": the words every reader,
// writer and waiting open of a file saved in place uses.
std::string BeingSavedWords();
// The cause of a failed read in plain words, for an errno value ("you have
// no permission to read it"; EWOULDBLOCK: the file is being saved).
std::string ReadFailureCause(int osError);
// "Could not write <path>: <cause>.", the sentence every writer shows.
std::string WriteFailureMessage(const std::string& path, int osError);
std::string WriteFailureMessage(const std::string& path, const std::string& cause);
// "Could not read <path>: <cause>." The sentence every reader shows.
std::string ReadFailureMessage(const std::string& path, const std::string& cause);

// Replaces path with the bytes in one call. False with *message (when given)
// ErrorMessage(), *osError OsError() and *targetUnchanged TargetUnchanged().
bool ReplaceFile(const std::string& path, const void* data, std::size_t size, std::string* message = nullptr,
                 int* osError = nullptr, bool* targetUnchanged = nullptr);
inline bool ReplaceFile(const std::string& path, const std::string& bytes, std::string* message = nullptr,
                        int* osError = nullptr, bool* targetUnchanged = nullptr)
{
    return ReplaceFile(path, bytes.data(), bytes.size(), message, osError, targetUnchanged);
}

// Up to n bytes of the open file from offset `at` (fewer at its end), for a
// whole-check that reads what a library wrote.
std::string ReadAt(int fd, long long at, std::size_t n);

// name, cut so that it and `reserve` bytes more fit the longest name folder
// takes (for a name made from another: a temporary's, a lock's), and never
// inside a UTF-8 character: a half character would turn into another name on
// its way through text (Qt's printer takes a QString), where nothing looks.
std::string FitName(const std::string& folder, std::string name, long reserve);

// Removes the temporaries beside `target` that no writer holds (left by a
// writer killed before its commit); Begin does this, and so may a reader that
// opens the file (a project). One this user may not open or remove stays for
// its own writer's next sweep. Journals are no temporaries: it leaves them.
void RemoveStaleTemporaries(const std::string& target);

}  // namespace qs::storage
