#include "CFile.h"

#include "CException.h"
#include "FileReplacement.h"
#include "WholeFileReader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CFile::CFile() = default;

CFile::CFile(const std::string& path, unsigned flags)
{
    int err = 0;
    if (!Open(path, flags, &err)) {
        if (!m_openFailure.empty())
            throw CFileReadException(err, path, m_openFailure);
        throw CFileException(CFileException::CauseFromErrno(err), err, path, "cannot open");
    }
}

CFile::~CFile()
{
    Abort();
}

bool CFile::Open(const std::string& path, unsigned flags, int* osError)
{
    Abort();
    m_openFailure.clear();
    const unsigned share = flags & 0x70;
    const bool denyWrite = share == shareDenyWrite || share == shareExclusive || share == shareDenyRead;
    if ((flags & 0x3) == modeRead && !(flags & modeCreate))
        return OpenVersion(path, denyWrite, osError);
    int oflags = O_CLOEXEC;
    switch (flags & 0x3) {
    case modeWrite: oflags |= O_WRONLY; break;
    case modeReadWrite: oflags |= O_RDWR; break;
    default: oflags |= O_RDONLY; break;
    }
    // Truncation waits until the sharing check has passed.
    const bool truncate = (flags & modeCreate) && !(flags & modeNoTruncate);
    if (flags & modeCreate)
        oflags |= O_CREAT;
    // Opened without blocking: a pipe or a device named where a file belongs
    // would otherwise hold the program until something writes to it. Only
    // regular files are documents, lists or libraries.
    int fd;
    do {
        fd = ::open(path.c_str(), oflags | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (osError)
            *osError = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        if (osError)
            *osError = err;
        errno = err;
        return false;
    }
    const bool wantsWrite = (flags & 0x3) != modeRead;
    int lockOp = 0;
    if (denyWrite)
        lockOp = LOCK_EX;
    else if (wantsWrite)
        lockOp = LOCK_SH;
    if ((lockOp && ::flock(fd, lockOp | LOCK_NB) != 0) || (truncate && ::ftruncate(fd, 0) != 0)) {
        int err = errno;
        ::close(fd);
        if (osError)
            *osError = err;
        errno = err;
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

// The whole version, as every reader of a file others may write reads it
// (it refuses a pipe, a device or a folder without opening it, as the
// writable opens above do). The deny-write lock goes on the file itself,
// which is another descriptor when the version is kept elsewhere.
bool CFile::OpenVersion(const std::string& path, bool denyWrite, int* osError)
{
    const auto fail = [&](int err) {
        Abort();
        if (osError)
            *osError = err;
        errno = err;
        return false;
    };
    m_version = std::make_unique<qs::storage::WholeFileReader>();
    if (!m_version->Open(path)) {
        std::string why = m_version->Message();
        fail(m_version->OsError());
        m_openFailure = std::move(why);
        return false;
    }
    m_fd = m_version->Descriptor();
    if (denyWrite) {
        int lockOn = m_fd;
        if (m_version->FromJournal()) {
            m_sharingLock = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (m_sharingLock < 0)
                return fail(errno);
            lockOn = m_sharingLock;
        }
        if (::flock(lockOn, LOCK_EX | LOCK_NB) != 0)
            return fail(errno);
    }
    m_path = path;
    return true;
}

void CFile::Release()
{
    if (m_version) {
        m_version.reset();  // closes the version's descriptors
        m_fd = -1;
    }
    if (m_sharingLock >= 0)
        ::close(m_sharingLock);
    m_sharingLock = -1;
}

void CFile::ThrowOsError(int err, const char* action) const
{
    throw CFileException(CFileException::CauseFromErrno(err), err, m_path, action);
}

size_t CFile::Read(void* buffer, size_t n)
{
    if (m_fd < 0)
        ThrowOsError(EBADF, "cannot read");
    if (m_version) {
        // Not past the version's end: what follows it is not the file's. The
        // version's bytes up to there are all read, or the read fails (a
        // version cut under the reader is not one).
        const uint64_t at = GetPosition();
        const uint64_t size = static_cast<uint64_t>(m_version->Size());
        n = at < size ? static_cast<size_t>(std::min<uint64_t>(n, size - at)) : 0;
        // A read a save cut (EWOULDBLOCK, where no OFD lock holds the
        // version) is told as the file being saved, as every reader tells
        // it, not in the system's words for the errno value.
        if (n > 0 && !m_version->ReadAt(static_cast<long long>(at), buffer, n))
            throw CFileReadException(m_version->OsError(), m_path, m_version->Message());
        Seek(static_cast<int64_t>(at + n), begin);
        return n;
    }
    auto* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::read(m_fd, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            ThrowOsError(errno, "cannot read");
        }
        if (r == 0)
            break;
        done += static_cast<size_t>(r);
    }
    return done;
}

void CFile::Write(const void* buffer, size_t n)
{
    if (m_fd < 0)
        ThrowOsError(EBADF, "cannot write");
    auto* p = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(m_fd, p + done, n - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            ThrowOsError(errno, "cannot write");
        }
        done += static_cast<size_t>(w);
    }
}

uint64_t CFile::Seek(int64_t offset, SeekPosition from)
{
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    if (from == end && m_version) {
        whence = SEEK_SET;
        offset += m_version->Size();
    }
    off_t r = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (r < 0)
        ThrowOsError(errno, "cannot seek in");
    return static_cast<uint64_t>(r);
}

uint64_t CFile::GetPosition() const
{
    off_t r = ::lseek(m_fd, 0, SEEK_CUR);
    if (r < 0)
        ThrowOsError(errno, "cannot seek in");
    return static_cast<uint64_t>(r);
}

uint64_t CFile::GetLength() const
{
    if (m_version)
        return static_cast<uint64_t>(m_version->Size());
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        ThrowOsError(errno, "cannot query");
    return static_cast<uint64_t>(st.st_size);
}

void CFile::SetLength(uint64_t length)
{
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
        ThrowOsError(errno, "cannot resize");
}

void CFile::Flush()
{
    if (m_fd >= 0 && ::fsync(m_fd) != 0 && errno != EINVAL)
        ThrowOsError(errno, "cannot flush");
}

void CFile::Close()
{
    Release();
    if (m_fd < 0)
        return;
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        ThrowOsError(errno, "cannot close");
}

void CFile::Abort()
{
    Release();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t limit, int* osError)
{
    const auto fail = [&](int err) {
        if (osError)
            *osError = err;
        return false;
    };
    // The whole version, read again should a save in place change it under
    // the read where no lock holds it (WholeFileReader::ReadAll).
    qs::storage::WholeFileReader in;
    if (!in.Open(path))
        return fail(in.OsError());
    std::vector<uint8_t> read;
    bool tooLarge = false;
    const bool whole = in.ReadAll([&](size_t size) -> void* {
        tooLarge = size > limit;
        if (tooLarge)
            return nullptr;
        read.resize(std::max<size_t>(size, 1));
        return read.data();
    });
    if (!whole)
        return fail(tooLarge ? EFBIG : in.OsError());
    read.resize(static_cast<size_t>(in.Size()));
    bytes = std::move(read);
    return true;
}

std::string FileErrorText(int osError)
{
    // The writers' table words EFBIG as a disk's limit; a reader's limit is its own.
    return osError == EFBIG ? "it is too large" : qs::storage::ReadFailureCause(osError);
}

std::string FileErrorSentence(int osError)
{
    std::string words = FileErrorText(osError);
    if (!words.empty())
        words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
    return words + ".";
}
