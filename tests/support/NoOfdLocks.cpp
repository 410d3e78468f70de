// Preloaded into a test process (LD_PRELOAD=<bin>/libqstestnoofdlocks.so),
// a file system that keeps flock but no open file description locks, as an
// NFS mount without its lock service or a FUSE mount answers: the OFD lock
// commands of fcntl fail with ENOLCK, every other command goes through.
#include <cerrno>
#include <cstdarg>
// Not <fcntl.h>: it may give fcntl another symbol name (fcntl64), and both
// names are defined here.
#include <linux/fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int FcntlWithoutOfdLocks(int fd, int cmd, void* arg)
{
    if (cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_OFD_GETLK) {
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
    return FcntlWithoutOfdLocks(fd, cmd, arg);
}

extern "C" int fcntl64(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return FcntlWithoutOfdLocks(fd, cmd, arg);
}
