#include "QsLockedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileReplacement.h"
#include "QsFileLinks.h"
#include "WholeFileReader.h"

namespace qs::files {

using qs::env::FollowLinks;

namespace {

std::string LockFileNameFor(const std::string& path) {
    auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Within the folder's longest name: two long names alike in their first
    // 240 bytes then share a lock, which only makes their writers take turns.
    return folder + "." + qs::storage::FitName(folder.empty() ? "." : folder, name, 6) + ".lock";
}

}  // namespace

std::string ParentOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

namespace {

// Who may write the file may take its lock: the lock has the file's group
// and, besides the file's own bits, leave to read wherever the file may be
// written (a lock opened only for reading still locks).
mode_t LockModeFor(const struct stat& file) {
    const mode_t bits = file.st_mode & 0666;
    return bits | ((bits & 0222) << 1);
}

// Gives a lock its owner's file's group and mode where this user may (its
// owner, or root, who also hands it to the file's owner): a lock made before
// the file was shared, or by a writer whose umask let nobody else in, then
// lets in again everyone who may write the file. Best effort: a lock this
// user cannot change is used as it is.
void AgreeWithFile(int fd, const struct stat* file) {
    struct stat lock {};
    if (file == nullptr || ::fstat(fd, &lock) != 0) return;
    const bool root = ::geteuid() == 0;
    if (!root && lock.st_uid != ::geteuid()) return;
    const uid_t owner = root ? file->st_uid : static_cast<uid_t>(-1);
    if ((root && lock.st_uid != file->st_uid) || lock.st_gid != file->st_gid)
        if (::fchown(fd, owner, file->st_gid) != 0) {}
    if ((lock.st_mode & 07777) != LockModeFor(*file)) ::fchmod(fd, LockModeFor(*file));
}

// Makes the lock, already with its group and mode (a new file's: the
// umask's), so that nobody who may write the file ever meets it shut: made
// unnamed in the folder, given its rights, then linked under its name. -1 with EEXIST when another writer
// made it first. Where the file system has no unnamed files it is made
// under its name and given its rights at once.
int CreateLock(const std::string& folder, const std::string& name, const struct stat* file) {
    const mode_t mode = file ? LockModeFor(*file) : 0666;
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0) {
        AgreeWithFile(fd, file);
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
        const int err = errno;
        ::close(fd);
        if (err == EEXIST) {
            errno = EEXIST;
            return -1;
        }
        // No /proc to link through: made under its name below.
    }
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) AgreeWithFile(fd, file);
    return fd;
}

}  // namespace

SiblingLock::SiblingLock(const std::string& path) {
    // One lock for the file whatever link it is reached through.
    int linkError = 0;
    const std::string target = FollowLinks(path, &linkError);
    if (target.empty()) {
        errno = linkError;
        return;
    }
    struct stat fileStat {};
    const struct stat* file = ::stat(target.c_str(), &fileStat) == 0 && S_ISREG(fileStat.st_mode) ? &fileStat : nullptr;
    const std::string name = LockFileNameFor(target);
    int fd = -1;
    // Another writer may make the lock between a look and a make: a few tries.
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        // Never through a link or into a pipe: the lock is a plain file here.
        const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        fd = ::open(name.c_str(), O_RDWR | flags);
        if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(name.c_str(), O_RDONLY | flags);
        if (fd >= 0) {
            AgreeWithFile(fd, file);
            break;
        }
        if (errno != ENOENT) return;
        fd = CreateLock(ParentOf(target), name, file);
        if (fd < 0 && errno != EEXIST) return;
    }
    if (fd < 0) return;
    struct stat lock {};
    if (::fstat(fd, &lock) != 0 || !S_ISREG(lock.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return;
    }
    m_fd = fd;
}

SiblingLock::~SiblingLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing the descriptor drops the lock
}

bool ReadWhole(const std::string& path, std::string& out, bool* exists) {
    if (exists) *exists = false;
    int err = 0;
    if (qs::storage::ReadWholeFile(path, out, nullptr, &err)) {
        if (exists) *exists = true;
        return true;
    }
    errno = err;
    return err == ENOENT || err == ENOTDIR;
}

bool ReplaceAtomically(const std::string& path, const std::string& bytes) {
    int err = 0;
    if (qs::storage::ReplaceFile(path, bytes, nullptr, &err)) return true;
    errno = err;
    return false;
}

}  // namespace qs::files
