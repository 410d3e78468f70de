#include "InPlaceJournal.h"

#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace qs::storage::inplace {

LockResult TryLock(int fd, short type, off_t at)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return LockResult::Taken;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EACCES ? LockResult::Held : LockResult::Unsupported;
    }
}

LockResult LockBy(int fd, short type, off_t at, Clock::time_point deadline)
{
    // Polled rather than waited for in the kernel: a wait there ends only
    // with the lock or a signal, and this one must end at the deadline.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const LockResult result = TryLock(fd, type, at);
        if (result != LockResult::Held || Clock::now() >= deadline)
            return result;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(16));
    }
}

void Unlock(int fd, off_t at)
{
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    ::fcntl(fd, F_OFD_SETLK, &lock);
}

bool HoldShared(int fd, Clock::time_point deadline)
{
    // Behind a writer that waits already: a stream of readers, each holding
    // Content a moment, would otherwise keep it waiting for ever.
    if (LockBy(fd, F_RDLCK, kTurnByte, deadline) == LockResult::Held)
        return false;
    const bool held = LockBy(fd, F_RDLCK, kContentByte, deadline) != LockResult::Held;
    Unlock(fd, kTurnByte);
    return held;
}

bool HoldExclusive(int fd, Clock::time_point deadline)
{
    if (LockBy(fd, F_WRLCK, kTurnByte, deadline) == LockResult::Held)
        return false;
    if (LockBy(fd, F_WRLCK, kContentByte, deadline) == LockResult::Held) {
        Unlock(fd, kTurnByte);
        return false;
    }
    return true;
}

void Release(int fd)
{
    Unlock(fd, kContentByte);
    Unlock(fd, kTurnByte);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsStillNamed(int fd, const std::string& name)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 && SameFile(held, named);
}

}  // namespace qs::storage::inplace
