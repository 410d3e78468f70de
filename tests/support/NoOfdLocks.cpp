// Preloaded into a test process (LD_PRELOAD=<bin>/libqstestnoofdlocks.so),
// a file system whose locks are not those of a local disk; which one, the
// variable QS_TEST_LOCKS says (LockModels.h runs a test under each):
// - unset or "no-ofd": flock but no open file description locks, as an NFS
//   mount without its lock service or a FUSE mount answers: the OFD lock
//   commands of fcntl fail with ENOLCK, every other command goes through;
// - "nfs": flock played by POSIX record locks over the whole file, as an NFS
//   client plays it: LOCK_SH needs a descriptor open for reading and LOCK_EX
//   one open for writing (EBADF otherwise), a lock is the process's (two
//   descriptors of one process never exclude each other) and goes when the
//   process closes any descriptor of the file; OFD locks are kept;
// - "nfs-no-ofd": both.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
// Not <fcntl.h>: it may give fcntl another symbol name (fcntl64), and both
// names are defined here.
#include <linux/fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Values of <sys/file.h>, which cannot come with <linux/fcntl.h>.
constexpr int kLockShared = 1;
constexpr int kLockExclusive = 2;
constexpr int kLockNonBlocking = 4;
constexpr int kUnlock = 8;

struct Model {
    bool ofdLocks = false;
    bool flockByPosixLocks = false;
};

const Model& TheModel()
{
    static const Model model = [] {
        Model m;
        const char* name = std::getenv("QS_TEST_LOCKS");
        if (name != nullptr && std::strcmp(name, "nfs") == 0) {
            m.ofdLocks = true;
            m.flockByPosixLocks = true;
        } else if (name != nullptr && std::strcmp(name, "nfs-no-ofd") == 0) {
            m.flockByPosixLocks = true;
        }
        return m;
    }();
    return model;
}

int FcntlOfTheModel(int fd, int cmd, void* arg)
{
    if (!TheModel().ofdLocks && (cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_OFD_GETLK)) {
        errno = ENOLCK;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fcntl, fd, cmd, arg));
}

}  // namespace

// The argument is taken as a pointer whatever the command, as the C
// library's own fcntl takes it.
extern "C" int fcntl(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return FcntlOfTheModel(fd, cmd, arg);
}

extern "C" int fcntl64(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return FcntlOfTheModel(fd, cmd, arg);
}

extern "C" int flock(int fd, int operation)
{
    if (!TheModel().flockByPosixLocks)
        return static_cast<int>(::syscall(SYS_flock, fd, operation));
    struct flock lock {};
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long it grows
    switch (operation & ~kLockNonBlocking) {
    case kLockShared: lock.l_type = F_RDLCK; break;
    case kLockExclusive: lock.l_type = F_WRLCK; break;
    case kUnlock: lock.l_type = F_UNLCK; break;
    default: errno = EINVAL; return -1;
    }
    const int cmd = (operation & kLockNonBlocking) != 0 ? F_SETLK : F_SETLKW;
    if (::syscall(SYS_fcntl, fd, cmd, &lock) == 0)
        return 0;
    // A lock held by another answers as flock answers it.
    if (errno == EACCES || errno == EAGAIN)
        errno = EWOULDBLOCK;
    return -1;
}
