#pragma once
// A binary file under a POSIX descriptor, with the framework's open flags, and
// the base of the in-memory file (CMemFile). An archive reads and writes
// through this interface.
//
// Sharing is enforced between openers (in any process) with advisory locks
// (flock) held while the file is open:
//   shareDenyWrite, shareExclusive, shareDenyRead  exclusive lock
//   write access with shareDenyNone/shareCompat    shared lock
//   read access with shareDenyNone/shareCompat     no lock
// so a file held deny-write refuses every other opener that wants to write
// or to deny writing (cause sharingViolation), while plain readers still get
// in. A refused modeCreate open never truncates the file. (Unlike the
// original platform, two read-only deny-write openers also refuse each other.)
//
// A read-only open (modeRead without modeCreate) reads the whole version of
// a file another user or program may be saving at that moment: it waits a
// short, bounded moment for a save written in the file's place to end, and
// holds the file against such saves until it is closed
// (qs::storage::WholeFileReader). A save that goes on past the moment fails
// the open with EWOULDBLOCK (sharingViolation), which FileErrorText words as
// the file being saved. GetLength, Seek and Read keep to that version, which
// need not end where the descriptor's file does. Where the file system keeps
// no OFD locks to hold it by, a save may still change it under the reader:
// Read then throws EWOULDBLOCK (sharingViolation), worded as the file being
// saved, never as the disk's input/output error. Close it once it is read:
// a colleague's save waits for it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CException.h"

namespace qs::storage {
class WholeFileReader;
}

// A read-only open's version that could not be read, told in the readers'
// one sentence naming the file and the cause ("Could not read <file>: it is
// being saved by another user or program; try again in a moment."), which
// the errno value alone would word as the system does ("Resource
// temporarily unavailable").
class CFileReadException : public CFileException {
public:
    CFileReadException(int osError, const std::string& fileName, std::string sentence)
        : CFileException(CauseFromErrno(osError), osError, fileName, "cannot read"), m_sentence(std::move(sentence)) {}
    const char* what() const noexcept override { return m_sentence.c_str(); }

private:
    std::string m_sentence;
};

class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile();
    // Opens or throws CFileException.
    CFile(const std::string& path, unsigned flags);
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // False on failure; *osError receives errno when given. A read-only
    // open that failed also leaves the readers' sentence in OpenFailure();
    // the throwing constructor throws it (CFileReadException).
    virtual bool Open(const std::string& path, unsigned flags, int* osError = nullptr);
    // Why the last read-only open failed, in the readers' words, which say
    // more than its errno value (a save of the file stopped half way that
    // this user may not finish, or that may have left it damaged); empty
    // after any other open.
    const std::string& OpenFailure() const { return m_openFailure; }

    // Reads up to n bytes; returns how many were read (0 at the end).
    virtual size_t Read(void* buffer, size_t n);
    // Writes all n bytes or throws CFileException.
    virtual void Write(const void* buffer, size_t n);
    virtual uint64_t Seek(int64_t offset, SeekPosition from);
    virtual uint64_t GetPosition() const;
    virtual uint64_t GetLength() const;
    virtual void SetLength(uint64_t length);
    virtual void Flush();
    // Closes; throws when the close reports an error.
    virtual void Close();
    // Closes and ignores every error.
    virtual void Abort();
    virtual bool IsOpen() const { return m_fd >= 0; }

    void SeekToBegin() { Seek(0, begin); }
    uint64_t SeekToEnd() { return Seek(0, end); }
    const std::string& GetFilePath() const { return m_path; }

protected:
    [[noreturn]] void ThrowOsError(int err, const char* action) const;

    int m_fd = -1;
    std::string m_path;

private:
    bool OpenVersion(const std::string& path, bool denyWrite, int* osError);
    // Drops the descriptor without closing it when it is the version's.
    void Release();

    // A read-only open's version (m_fd is its descriptor), and the file
    // itself when the version is kept elsewhere and the open denies writing.
    std::unique_ptr<qs::storage::WholeFileReader> m_version;
    int m_sharingLock = -1;
    std::string m_openFailure;
};

// Reads a whole file of at most limit bytes: a whole version of it, read
// again should a save in place change it under the read. Only a regular
// file is read: a pipe, a device or a folder named where a file belongs is
// refused at once instead of holding the program until something writes to
// it. False on
// failure, with *osError (when given) an errno value: EINVAL for what is not
// a regular file, EISDIR for a folder, EFBIG for a file past the limit.
bool ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t limit, int* osError = nullptr);

// Words for a failure of ReadRegularFile or a read-only CFile::Open, for a
// message: the readers' one table (qs::storage::ReadFailureCause), with a
// file past the limit "too large".
std::string FileErrorText(int osError);
// The same words as a sentence of their own ("It is a folder."), for a line
// after a box's text.
std::string FileErrorSentence(int osError);
