#include "WholeFileReader.h"

#include "FileReplacement.h"
#include "InPlaceJournal.h"
#include "QsFileLinks.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace qs::storage {

namespace {

// A name that named another file once opened (renamed over) is opened again.
constexpr int kReopenings = 8;

// The file at name, open for reading, if it is a regular file; -1 with errno
// otherwise (EISDIR, EINVAL for a pipe, a device or a socket), unopened.
int OpenRegular(const std::string& name)
{
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // Without blocking, should it have become a pipe since.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    // Opened with no other status flag to keep.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// A moment's pause within a wait; false once the deadline has passed.
bool Pause(inplace::Clock::time_point deadline, std::chrono::milliseconds pause)
{
    const auto now = inplace::Clock::now();
    if (now >= deadline)
        return false;
    std::this_thread::sleep_for(std::min<inplace::Clock::duration>(pause, deadline - now));
    return true;
}

}  // namespace

WholeFileReader::~WholeFileReader()
{
    Close();
}

void WholeFileReader::Close()
{
    // Closing drops the lock it holds.
    for (const int fd : {m_fd, m_held})
        if (fd >= 0)
            inplace::CloseUnlessWrittenHere(m_target, fd);
    m_fd = m_held = -1;
    m_size = 0;
    m_fromJournal = false;
    m_unheld = false;
    m_status = {};
}

bool WholeFileReader::Fail(int err)
{
    Close();
    m_error = err;
    return false;
}

bool WholeFileReader::Open(const std::string& path)
{
    return OpenBy(path, inplace::Clock::now() + inplace::kWait);
}

bool WholeFileReader::OpenBy(const std::string& path, inplace::Clock::time_point deadline)
{
    Close();
    m_path = path;
    m_error = 0;
    m_cause.clear();
    if (path.empty())
        return Fail(ENOENT);
    int err = 0;
    const std::string target = qs::env::FollowLinks(path, &err);
    if (target.empty())
        return Fail(err ? err : ENOENT);
    bool mayFinish = true;
    // A save in place of this process's own is waited for unopened: closing
    // any descriptor of the file may take the process's lock away.
    if (!inplace::PollUntil(deadline, [&] { return !inplace::IsWrittenHere(target); }))
        return Fail(EWOULDBLOCK);
    for (int attempt = 0; attempt < kReopenings; ++attempt) {
        const int fd = OpenRegular(target);
        if (fd < 0)
            return Fail(errno);
        const auto fail = [&](int error) {
            ::close(fd);
            return Fail(error);
        };
        if (!inplace::HoldShared(fd, deadline))
            return fail(EWOULDBLOCK);
        // Held, but perhaps a file that no longer has the name: the one that
        // has it now is read.
        struct stat st {}, named {};
        if (::fstat(fd, &st) != 0)
            return fail(errno);
        if (::lstat(target.c_str(), &named) != 0 || !inplace::SameFile(st, named)) {
            ::close(fd);
            continue;
        }
        inplace::Stopped stopped = inplace::Find(target, st);
        const bool mayWrite = mayFinish && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
        switch (stopped.kind) {
        case inplace::Stopped::ReadError: return fail(stopped.error);
        case inplace::Stopped::Blocked:
        case inplace::Stopped::Damaged:
            // The file may be torn, and is not read as if it were whole.
            m_cause = stopped.words;
            return fail(stopped.kind == inplace::Stopped::Blocked ? EACCES : EIO);
        case inplace::Stopped::UnderWay:
            // A save the hold did not keep out (no OFD locks here), or one
            // that moved the file during the look: waited for, and looked at
            // again. One who may write the file waits as a writer does, and
            // finishes a save that is over (not this process's own: closing
            // the finisher's descriptor could take that save's lock away).
            ::close(fd);
            if (mayWrite && !stopped.here) {
                inplace::FinishStoppedSave(target, deadline, false);
                mayFinish = false;
            } else if (!Pause(deadline, std::chrono::milliseconds(10))) {
                return Fail(EWOULDBLOCK);
            }
            --attempt;
            continue;
        case inplace::Stopped::Torn:
        case inplace::Stopped::Whole:
            // A reader who may write the file finishes the save (or takes
            // its mark off), once, letting go first: its hold would keep the
            // finisher out. A finish not had has the journal or file read.
            if (mayWrite) {
                stopped = inplace::Stopped();
                ::close(fd);
                inplace::FinishStoppedSave(target, deadline, false);
                mayFinish = false;
                continue;
            }
            break;
        case inplace::Stopped::Nothing: break;
        }
        if (stopped.kind != inplace::Stopped::Torn) {
            // As it is now: a save may have begun or ended during the look.
            const struct stat looked = st;
            if (::fstat(fd, &st) != 0)
                return fail(errno);
            const bool unheld =
                inplace::LookAtLock(fd, F_RDLCK, inplace::kContentByte) == inplace::LockResult::Unsupported;
            // Unheld, the version is told by its time and size, which must be
            // those from before the look: a save that began after it moves
            // the time (its writer lets the clock pass it), but one that
            // began during it may have written all it moves the time by.
            if (unheld && (st.st_size != looked.st_size || st.st_mtim.tv_sec != looked.st_mtim.tv_sec ||
                           st.st_mtim.tv_nsec != looked.st_mtim.tv_nsec)) {
                ::close(fd);
                if (!Pause(deadline, std::chrono::milliseconds(1)))
                    return Fail(EWOULDBLOCK);
                --attempt;
                continue;
            }
            m_fd = fd;
            m_target = target;
            m_size = st.st_size;
            m_status = st;
            m_unheld = unheld;
            // Whole: where journals may be beside it (not an unmarked file on
            // a disk that keeps marks), this user's own that nothing binds
            // (a save of his finished by another) serve nobody.
            if (stopped.listed)
                inplace::RetireOwnJournals(target);
            return true;
        }
        // A copy of the new content, checked against the digest as copied:
        // the journal's writer may still write the journal after the look.
        if (::fstat(stopped.fd, &m_status) != 0)
            return fail(errno);
        const int copy = inplace::CopyChecked(stopped.fd, stopped.size, stopped.newDigest);
        if (copy < 0) {
            err = errno;
            ::close(fd);
            // Changed since the look: looked at again.
            if (err == ESTALE)
                continue;
            return Fail(err);
        }
        m_held = fd;
        m_target = target;
        m_fd = copy;
        m_size = stopped.size;
        m_fromJournal = true;
        return true;
    }
    return Fail(EWOULDBLOCK);
}

bool WholeFileReader::Read(std::string& bytes)
{
    bytes.clear();
    const bool read = ReadAll([&bytes](size_t size) -> void* {
        bytes.resize(size);
        return bytes.data();
    });
    if (!read)
        bytes.clear();
    return read;
}

bool WholeFileReader::ReadAll(const std::function<void*(size_t size)>& room)
{
    // A save in place that changed the file while it was read, which no
    // lock kept out: the version it leaves is read, once it is over (Open
    // waits while the save's writer holds its journal).
    const auto deadline = inplace::Clock::now() + inplace::kWait;
    bool read = false, again = false;
    inplace::PollUntil(deadline, [&] {
        if (again && !OpenBy(m_path, deadline))
            return true;
        void* data = m_fd < 0 ? nullptr : room(static_cast<size_t>(m_size));
        if (data == nullptr)
            return Fail(m_fd < 0 ? (m_error ? m_error : EBADF) : ENOMEM), true;
        read = ReadAt(0, data, static_cast<size_t>(m_size));
        again = !read && m_error == EWOULDBLOCK;
        return !again;
    });
    return read;
}

bool WholeFileReader::ChangedUnheld() const
{
    struct stat now {};
    return m_unheld && (::fstat(m_fd, &now) != 0 || now.st_size != m_status.st_size ||
                        now.st_mtim.tv_sec != m_status.st_mtim.tv_sec || now.st_mtim.tv_nsec != m_status.st_mtim.tv_nsec);
}

bool WholeFileReader::ReadAt(long long at, void* data, size_t size)
{
    if (m_fd < 0)
        return Fail(m_error ? m_error : EBADF);
    if (at < 0 || at > m_size || static_cast<long long>(size) > m_size - at)
        return Fail(EINVAL);
    // Cut under the reader (by another program): the version is not whole, a
    // failure. Cut or changed where no lock keeps the program's own saves
    // out: a save is writing it.
    const bool read = inplace::GetAt(m_fd, static_cast<char*>(data), size, at);
    const int err = errno;
    if (ChangedUnheld())
        return Fail(EWOULDBLOCK);
    return read || Fail(err);
}

std::string WholeFileReader::Message() const
{
    return m_error == 0 ? std::string()
                        : ReadFailureMessage(m_path, m_cause.empty() ? ReadFailureCause(m_error) : m_cause);
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* message, int* osError)
{
    WholeFileReader in;
    const bool ok = in.Open(path) && in.Read(bytes);
    if (!ok)
        bytes.clear();
    if (message)
        *message = ok ? std::string() : in.Message();
    if (osError)
        *osError = ok ? 0 : in.OsError();
    return ok;
}

bool IsBeingSaved(const std::string& path)
{
    const std::string target = qs::env::FollowLinks(path);
    const int fd = target.empty() ? -1 : OpenRegular(target);
    if (fd < 0)
        return false;
    const bool held = !inplace::HoldShared(fd, inplace::Clock::now());
    ::close(fd);  // closing drops the hold, if it was taken
    return held;
}

}  // namespace qs::storage
