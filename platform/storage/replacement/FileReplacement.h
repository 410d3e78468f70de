#pragma once
// Replacing a file whole: every writer of the program that replaces a file
// (a project, an export, a list, a setting, a PDF, a workbook) does it here,
// so that a full disk, a name that is not a plain file or a broken chain of
// links is met the same way everywhere.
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
// deny-write by another opener (CFile's sharing) is refused with EWOULDBLOCK.
//
// The temporary. ".<name>.tmp-<pid>-<n>" beside the resolved target (the
// rename stays within one file system), created exclusively with the old
// file's permissions (a new file's are the umask's). Begin first removes the
// temporaries that processes now gone left beside the target (a writer killed
// before its rename); young ones are left, as they may belong to a writer on
// another machine sharing the folder.
//
// The commit. Every write, flush, sync and close is checked; a writer that
// fills the temporary by name (a library given TemporaryPath()) and cannot
// tell a short write itself sets a whole-check, which the commit runs before
// the rename. Only a whole file is renamed over the target; any failure
// removes the temporary and leaves the target byte for byte as it was. The
// destructor aborts a replacement that was not committed.
//
// Failures. OsError() is an errno value (EINVAL: not a regular file; EISDIR:
// a folder; ELOOP; ENOSPC; EROFS; EACCES; EWOULDBLOCK: held by another
// opener); ErrorMessage() is one sentence naming the file as the caller gave
// it and the cause in plain words, the same words for every writer.
//
// Tests. QS_TEST_WRITE_FAULT makes every replacement of the process meet a
// failing disk: "write:ENOSPC" (no write succeeds), "write:ENOSPC:4096" (the
// disk fills once 4096 bytes are written), "sync:ENOSPC", "close:ENOSPC"
// (ENOSPC, EDQUOT, EIO or EFBIG). A temporary filled by name meets a write
// fault at the commit, cut to the bytes the disk would have taken, so its
// whole-check is what must catch it, as on a real full disk.
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace qs::storage {

// The failing disk QS_TEST_WRITE_FAULT asks for.
struct FileReplacementFault {
    enum Kind { None, Write, Sync, Close } kind = None;
    int error = 0;
    long long limit = -1;  // bytes a write fault lets through; -1: none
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

    // Resolves the name, refuses what may not be replaced and creates the
    // temporary. False with OsError()/ErrorMessage() set.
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
    // and writing) to the caller, who closes it: -1 on failure. The project
    // keeps it as its lock, taken on the temporary before the rename so no
    // other opener slips in between.
    int CommitKeepingOpen();
    // Removes the temporary; the target is untouched.
    void Abort();

    bool Committed() const { return m_committed; }
    int OsError() const { return m_error; }
    std::string ErrorMessage() const;

private:
    bool Fail(int err, std::string why = {});
    // Closes and removes the temporary, leaving the stream (if any) open.
    void Discard();
    bool Finish(bool keepOpen);
    bool CheckWhole();

    std::string m_path;
    std::string m_target;
    std::string m_tempPath;
    int m_fd = -1;
    std::FILE* m_stream = nullptr;
    bool m_callerHoldsLock = false;
    bool m_committed = false;
    bool m_failed = false;
    long long m_written = 0;
    FileReplacementFault m_fault;
    WholeCheck m_wholeCheck;
    int m_error = 0;
    std::string m_why;
};

// The cause of a failed write in plain words, for an errno value ("there is
// no space left on the disk"): one table for every writer.
std::string WriteFailureCause(int osError);
// "Could not write <path>: <cause>." The sentence every writer shows; the
// second form for a cause the table has no words for.
std::string WriteFailureMessage(const std::string& path, int osError);
std::string WriteFailureMessage(const std::string& path, const std::string& cause);

// Replaces path with the bytes in one call. False with *message (when given)
// the sentence to show and *osError the errno value.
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

// Removes the temporaries beside `target` that processes now gone left at
// least a minute ago. Begin does this; a reader that opens the file (a
// project) may do it too.
void RemoveStaleTemporaries(const std::string& target);

}  // namespace qs::storage
