#pragma once
// A compound (structured storage) file: a root storage holding named streams
// and nested storages, as documents keep them ("QS1", "GraphData",
// "DefGraphStyles" in the root).
//
// Transactions. The whole file is read when it is opened; every change is
// made in memory and reaches the disk only through Commit(), which writes a
// complete new file beside the target, flushes it to the disk and renames it
// over the target. The original therefore stays byte-identical until the
// rename, whatever happens before it (an error, a crash, a kill). Revert(),
// Close() and the destructor drop uncommitted changes. (A file the rename
// cannot keep as it was, a colleague's, is written in place instead, as
// qs::storage::FileReplacement says: as safely, through a journal that the
// next open finishes a stopped save from.)
//
// Sharing. A file opened read-write (or created over an existing file) is
// held with an exclusive advisory lock (flock) on the file for as long as it
// stays open, and the lock moves to the new file on each commit. Another
// opener, in this or another process, then gets OpenResult::LockedByOther
// from a read-write open and can fall back to a read-only open, which takes
// no lock and is never refused for sharing. Locks vanish with the process, so
// a crash never leaves a file stuck. Either open reads a whole version of
// the file (qs::storage::WholeFileReader): it waits a moment for a save in
// place by another to end, and finishes (or reads from its journal) a save
// that was stopped inside it. A save still under way after that moment gives
// OpenResult::BeingSaved from either open: a read-only open would wait for
// it in vain just the same, so it is no cause to fall back to one.
//
// Paths name elements of nested storages with "/" (e.g. "Sub/Stream"); a name
// is 1 to 31 characters without "/", "\", ":", "!" or control characters.
// Names compare without regard to ASCII case, as the format does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qs::storage {
enum class WriteCause;  // FileReplacement.h
}

class CompoundFile {
public:
    enum class Mode { ReadOnly, ReadWrite };
    enum class OpenResult {
        Ok,
        NotFound,       // no such file
        NotCompound,    // the file lacks the compound-file signature
        Damaged,        // the signature is there but the structure cannot be read
        LockedByOther,  // another opener holds the file read-write
        BeingSaved,     // another user or program is saving it in its place
        AccessDenied,   // permissions (a read-write open of a read-only file)
        IoError,        // any other system error
    };
    static const char* ResultText(OpenResult result);

    // True when the file starts with the compound-file signature.
    static bool IsCompoundFile(const std::string& path);
    static bool HasCompoundSignature(const void* data, size_t size);

    CompoundFile();
    ~CompoundFile();
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;

    OpenResult Open(const std::string& path, Mode mode);
    // Starts a new, empty compound file for path, opened read-write. Nothing is
    // written (an existing file stays as it is) until Commit(). An existing
    // file held by another opener gives LockedByOther.
    OpenResult Create(const std::string& path);
    // Drops uncommitted changes and releases the lock.
    void Close();

    bool IsOpen() const;
    bool IsReadOnly() const;
    // True when there are changes that Commit() would write.
    bool IsModified() const;
    const std::string& GetPath() const;

    std::vector<std::string> ListStreams(const std::string& storage = {}) const;
    std::vector<std::string> ListStorages(const std::string& storage = {}) const;
    bool HasStream(const std::string& path) const;
    bool HasStorage(const std::string& path) const;

    // A stream's bytes where the open file holds them, shared rather than
    // copied: a large stream stays inside the image of the file read at
    // opening. The bytes stay valid and unchanged for as long as the view
    // lives, whatever happens to the file or the stream meanwhile (writing a
    // stream replaces its bytes, it never changes them; closing the file
    // leaves a view's bytes alive).
    class StreamView {
    public:
        const uint8_t* data() const { return m_data; }
        size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }

    private:
        friend class CompoundFile;
        std::shared_ptr<const void> m_owner;
        const uint8_t* m_data = nullptr;
        size_t m_size = 0;
    };

    // False when the stream does not exist (or nothing is open).
    bool ReadStream(const std::string& path, std::vector<uint8_t>& bytes) const;
    // The same without copying the bytes; view is emptied on false.
    bool ViewStream(const std::string& path, StreamView& view) const;
    // Creates or replaces the stream, creating storages along the path. False
    // when read-only, when the name is invalid, or when a storage has that name.
    bool WriteStream(const std::string& path, std::vector<uint8_t> bytes);
    bool RemoveStream(const std::string& path);
    bool CreateStorage(const std::string& path);
    // Removes a storage with everything in it.
    bool RemoveStorage(const std::string& path);

    // Writes the content to the file (see the top of this header). False, with
    // GetLastError() telling why, when read-only or when writing failed; the
    // changes stay pending and the file on disk is unchanged, unless
    // FileUnchanged() says otherwise.
    bool Commit();
    // After a failed Commit: false when the file, written in its place, may
    // be damaged (the disk failed and the old bytes could not be written
    // back); GetWriteFailure() then names the journal that keeps the whole
    // new content, from which the next open finishes the save.
    bool FileUnchanged() const;
    // Returns to the content of the last commit (or of the open).
    void Revert();

    const std::string& GetLastError() const;
    // When Open could not read the file whole (qs::storage::WholeFileReader
    // refused it: a save under way past the wait, a save stopped half way
    // that this user may not finish, a file such a save may have torn, one
    // he may not read): the readers' one sentence naming the file and the
    // cause, which no result code carries (a torn file's is IoError, a
    // stopped save's AccessDenied); empty otherwise. The file would be
    // refused the same way by either open.
    const std::string& GetReadFailure() const;
    // When Create or Commit failed because the file cannot be written there
    // (a full disk, a read-only folder, a name that is no regular file, a
    // loop of links, a file another opener holds): one sentence naming the
    // file and the cause, for the user; empty otherwise.
    const std::string& GetWriteFailure() const;
    // Its cause, as the file replacement tells it (WriteCause::None when
    // there is no write failure).
    qs::storage::WriteCause GetWriteCause() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
