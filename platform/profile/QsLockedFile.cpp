#include "QsLockedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileReplacement.h"
#include "QsFileLinks.h"

namespace qs::files {

using qs::env::FollowLinks;

namespace {

std::string LockFileNameFor(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return "." + path + ".lock";
    return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".lock";
}

}  // namespace

int OpenRegularForReading(const std::string& path) {
    // Looked at before it is opened: opening a pipe for reading waits for a
    // writer, and opening a device may act on it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // Without blocking, should it have become a pipe since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

std::string ParentOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

SiblingLock::SiblingLock(const std::string& path) {
    // One lock for the file whatever link it is reached through.
    int linkError = 0;
    const std::string target = FollowLinks(path, &linkError);
    if (target.empty()) {
        errno = linkError;
        return;
    }
    int fd = ::open(LockFileNameFor(target).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return;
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
    out.clear();
    if (exists) *exists = false;
    int fd = OpenRegularForReading(path);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
    if (exists) *exists = true;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            errno = saved;
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool ReplaceAtomically(const std::string& path, const std::string& bytes) {
    int err = 0;
    if (qs::storage::ReplaceFile(path, bytes, nullptr, &err)) return true;
    errno = err;
    return false;
}

}  // namespace qs::files
