#pragma once
// Reading a file others may write: every reader of the program that opens a
// file another user or program may be replacing at that moment (a project
// opened read-only, the profiles and the registry, an import of a file the
// program writes) reads it here, so that it gets a whole version of it,
// never half of one save and half of another.
//
//   qs::storage::WholeFileReader in;
//   if (!in.Open(path)) tell(in.Message());   // or in.OsError() == ENOENT: none
//   ... in.ReadAt(at, buffer, n) for at + n <= in.Size() ...
//
//   std::string bytes, message;
//   if (!qs::storage::ReadWholeFile(path, bytes, &message)) tell(message);
//
// A file replaced by rename is whole at every moment: an open descriptor
// keeps the version it opened. One written in its place (FileReplacement.h,
// "In place") is not: Open waits a bounded moment for such a write to end
// and then holds the file shared until Close() or the destructor, so hold a
// reader only while reading. A write past the moment is told ("Could not
// read <file>: it is being saved by another user or program; try again in a
// moment."). Where no OFD locks are kept, a version whose content changed
// while it was read is no version, and Read() reads the file again.
//
// Open also acts on a stopped save (FileReplacement.h, "A save stopped
// inside"): one who may write the file finishes it and reads the file; one
// who may not reads a copy of its new content in memory (FromJournal()),
// checked against the save's digest as copied; one who may not reach it
// (EACCES), or a file that may be damaged (EIO), is refused. The name is
// followed through symbolic links as the writers follow it, and only a
// regular file is opened.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace qs::storage {

class WholeFileReader {
public:
    WholeFileReader() = default;
    ~WholeFileReader();
    WholeFileReader(const WholeFileReader&) = delete;
    WholeFileReader& operator=(const WholeFileReader&) = delete;

    // Opens the file's whole version and holds it for reading. False with
    // OsError() (ENOENT or ENOTDIR for a file that is not there, EWOULDBLOCK
    // for one still being written after the wait) and Message() set.
    bool Open(const std::string& path);
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    // A descriptor of the whole version, open for reading, and its size:
    // read it through ReadAt, from 0 up to Size(), never to its end (a
    // version kept elsewhere may have more after it).
    int Descriptor() const { return m_fd; }
    long long Size() const { return m_size; }
    // The version's status as it was opened (the journal's when
    // FromJournal()): after a Read that succeeded, that of the bytes read.
    const struct stat& Status() const { return m_status; }
    // Whether what is read is a stopped save's new content, which this user
    // may not finish, rather than the file itself.
    bool FromJournal() const { return m_fromJournal; }
    // Reads the whole version (Open first). Where a save in place changed it
    // while it was read (no OFD locks to hold it by), the file is read again
    // within the moment, and Descriptor(), Size() and Status() are then the
    // later version's. False with OsError()/Message().
    bool Read(std::string& bytes);
    // The same into the room `room` gives for Size() bytes (null: ENOMEM),
    // asked again for each version read.
    bool ReadAll(const std::function<void*(size_t size)>& room);
    // Reads exactly size bytes of the version at the offset, within
    // [0, Size()). A version that ends before them was cut under the
    // reader: false with EIO, never fewer bytes told a success; where no
    // OFD locks hold it, one that changed while read: EWOULDBLOCK. Nothing
    // a reader holds is emptied or removed while it is open.
    bool ReadAt(long long at, void* data, size_t size);

    int OsError() const { return m_error; }
    // "Could not read <file>: <cause>." The file as the caller named it.
    std::string Message() const;

private:
    bool Fail(int err);
    bool OpenBy(const std::string& path, std::chrono::steady_clock::time_point deadline);
    // Where nothing holds the version: whether it changed since it opened.
    bool ChangedUnheld() const;

    std::string m_path;
    std::string m_target;  // the file the name led to, when opened
    int m_fd = -1;
    int m_held = -1;  // the file itself, holding the lock, when m_fd is another
    long long m_size = 0;
    bool m_fromJournal = false;
    // No OFD locks hold the file: a read is whole only if its time and size
    // did not move meanwhile (a change of its names, rights or attributes
    // alone, as a rename or a save's mark makes, leaves its bytes as they were).
    bool m_unheld = false;
    struct stat m_status {};
    int m_error = 0;
    std::string m_cause;  // words of its own, where the errno value has none
};

// Reads the whole version of path into bytes (WholeFileReader). False with
// *message (when given) its sentence and *osError its errno value; a file
// that is not there is a failure with ENOENT or ENOTDIR.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* message = nullptr,
                   int* osError = nullptr);

// Whether a save in place of path is under way this moment: what Open would
// wait for, asked without waiting, so that a program can say it waits.
bool IsBeingSaved(const std::string& path);

}  // namespace qs::storage
