#include "FileReplacement.h"

#include "QsFileLinks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <stdio_ext.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qs::storage {

namespace {

std::atomic<unsigned> gTemporaryCounter{0};

// Seconds a temporary of a vanished process must have lain unchanged before
// it counts as left over.
constexpr time_t kStaleTemporaryAge = 60;

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// ".<name>.tmp-": the start of every temporary beside `target`. A long name
// is clipped so the temporary's name stays within the system's 255 bytes.
std::string TemporaryPrefix(const std::string& target)
{
    const size_t slash = target.rfind('/');
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.size() > 200)
        base.resize(200);
    return "." + base + ".tmp-";
}

FileReplacementFault ReadFault()
{
    FileReplacementFault fault;
    const char* text = std::getenv("QS_TEST_WRITE_FAULT");
    if (!text || !*text)
        return fault;
    const std::string spec = text;
    const size_t colon = spec.find(':');
    const std::string kind = spec.substr(0, colon);
    std::string rest = colon == std::string::npos ? std::string() : spec.substr(colon + 1);
    const size_t second = rest.find(':');
    const std::string error = rest.substr(0, second);
    if (second != std::string::npos)
        fault.limit = std::atoll(rest.c_str() + second + 1);
    fault.error = error == "EDQUOT" ? EDQUOT : error == "EIO" ? EIO : error == "EFBIG" ? EFBIG : ENOSPC;
    fault.kind = kind == "write"   ? FileReplacementFault::Write
                 : kind == "sync"  ? FileReplacementFault::Sync
                 : kind == "close" ? FileReplacementFault::Close
                                   : FileReplacementFault::None;
    return fault;
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// True when the folder's file system has no block left for the caller.
bool DiskIsFull(const std::string& folder)
{
    struct statvfs vfs {};
    return ::statvfs(folder.c_str(), &vfs) == 0 && vfs.f_bavail == 0;
}

// An existing name that is not a regular file: the errno value that refuses it.
int RefusalFor(mode_t mode)
{
    return S_ISDIR(mode) ? EISDIR : EINVAL;
}

}  // namespace

FileReplacement::FileReplacement(std::string path) : m_path(std::move(path)) {}

FileReplacement::~FileReplacement()
{
    Abort();
}

bool FileReplacement::Begin()
{
    Abort();
    m_failed = false;
    m_committed = false;
    m_written = 0;
    m_error = 0;
    m_why.clear();
    m_fault = ReadFault();

    if (m_path.empty())
        return Fail(ENOENT);
    int err = 0;
    m_target = qs::env::FollowLinks(m_path, &err);
    if (m_target.empty())
        return Fail(err ? err : ENOENT);

    // Only looked at, never opened: opening a pipe waits for its other end,
    // and opening a device may act on it.
    struct stat old {};
    const bool exists = ::lstat(m_target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return Fail(errno);
    if (exists && !S_ISREG(old.st_mode))
        return Fail(RefusalFor(old.st_mode));

    // Another opener that holds the file deny-write keeps it from being
    // replaced. A regular file opened without blocking cannot wait.
    if (exists && !m_callerHoldsLock) {
        const int held = ::open(m_target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (held >= 0) {
            const bool shared = ::flock(held, LOCK_SH | LOCK_NB) == 0;
            ::close(held);
            if (!shared)
                return Fail(EWOULDBLOCK);
        }
    }

    RemoveStaleTemporaries(m_target);

    const std::string folder = FolderOf(m_target);
    const std::string prefix = folder + "/" + TemporaryPrefix(m_target) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = prefix + std::to_string(gTemporaryCounter++);
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (exists)
                ::fchmod(fd, old.st_mode & 07777);  // keep the old file's permissions
            m_fd = fd;
            m_tempPath = std::move(temp);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return Fail(errno);
}

bool FileReplacement::Write(const void* data, std::size_t size)
{
    if (m_failed)
        return false;
    if (m_fd < 0)
        return Fail(EBADF);
    auto* p = static_cast<const char*>(data);
    std::size_t wanted = size;
    if (m_fault.kind == FileReplacementFault::Write) {
        const long long room = m_fault.limit < 0 ? 0 : std::max(0LL, m_fault.limit - m_written);
        if (static_cast<long long>(wanted) > room)
            wanted = static_cast<std::size_t>(room);
    }
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t w = ::write(m_fd, p + done, wanted - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        if (w == 0)
            return Fail(EIO);
        done += static_cast<std::size_t>(w);
        m_written += w;
    }
    if (wanted < size)
        return Fail(m_fault.error);
    return true;
}

std::FILE* FileReplacement::Stream()
{
    if (m_stream || m_fd < 0)
        return m_stream;
    cookie_io_functions_t io{};
    io.write = [](void* cookie, const char* data, size_t size) -> ssize_t {
        return static_cast<FileReplacement*>(cookie)->Write(data, size) ? static_cast<ssize_t>(size) : -1;
    };
    // Some formats go back to fill in a header once the rest is written.
    io.seek = [](void* cookie, off64_t* position, int whence) -> int {
        const int fd = static_cast<FileReplacement*>(cookie)->m_fd;
        const off64_t at = fd < 0 ? -1 : ::lseek64(fd, *position, whence);
        if (at < 0)
            return -1;
        *position = at;
        return 0;
    };
    m_stream = ::fopencookie(this, "w", io);
    return m_stream;
}

bool FileReplacement::Commit()
{
    return Finish(false);
}

int FileReplacement::CommitKeepingOpen()
{
    if (!Finish(true))
        return -1;
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool FileReplacement::Finish(bool keepOpen)
{
    if (m_stream) {
        std::FILE* stream = m_stream;
        m_stream = nullptr;
        if (std::fclose(stream) != 0 && !m_failed)
            Fail(errno ? errno : EIO);
    }
    if (m_failed)
        return false;
    if (m_fd < 0)
        return Fail(EBADF);
    if (!CheckWhole())
        return false;
    if (m_fault.kind == FileReplacementFault::Sync)
        return Fail(m_fault.error);
    if (::fsync(m_fd) != 0)
        return Fail(errno);
    // The name may have become something else while the file was written.
    struct stat now {};
    if (::lstat(m_target.c_str(), &now) == 0 && !S_ISREG(now.st_mode))
        return Fail(S_ISLNK(now.st_mode) ? ELOOP : RefusalFor(now.st_mode));
    if (!keepOpen) {
        const int fd = m_fd;
        m_fd = -1;
        const bool closed = ::close(fd) == 0;
        if (m_fault.kind == FileReplacementFault::Close)
            return Fail(m_fault.error);
        if (!closed && errno != EINTR)
            return Fail(errno);
    }
    if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        return Fail(errno);
    m_tempPath.clear();
    SyncFolder(FolderOf(m_target));
    m_committed = true;
    return true;
}

bool FileReplacement::CheckWhole()
{
    // A temporary filled by name met no write of ours, so a full disk is
    // played here: it keeps the bytes the disk would have taken.
    bool cut = false;
    struct stat st {};
    if (m_fault.kind == FileReplacementFault::Write && m_written == 0 && ::fstat(m_fd, &st) == 0) {
        const long long room = std::max(0LL, m_fault.limit);
        if (st.st_size > room) {
            cut = ::ftruncate(m_fd, static_cast<off_t>(room)) == 0;
        }
    }
    if (!m_wholeCheck)
        return true;
    std::string why;
    if (m_wholeCheck(m_fd, why))
        return true;
    // A writer that could not tell a short write most often met a full disk.
    if (cut)
        return Fail(m_fault.error);
    if (DiskIsFull(FolderOf(m_target)))
        return Fail(ENOSPC);
    return Fail(EIO, why.empty() ? "the new file came out incomplete" : why);
}

void FileReplacement::Abort()
{
    if (std::FILE* stream = m_stream) {
        // Its buffered bytes are dropped, not written.
        m_stream = nullptr;
        ::__fpurge(stream);
        std::fclose(stream);
    }
    Discard();
}

void FileReplacement::Discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
}

bool FileReplacement::Fail(int err, std::string why)
{
    const bool first = !m_failed;
    if (first) {
        m_error = err;
        m_why = std::move(why);
    }
    m_failed = true;
    // The stream stays: a failed write may be inside its own flush. Its
    // further writes fail, and Abort or the commit closes it.
    Discard();
    return false;
}

std::string FileReplacement::ErrorMessage() const
{
    if (!m_failed)
        return {};
    return WriteFailureMessage(m_path, m_why.empty() ? WriteFailureCause(m_error) : m_why);
}

std::string WriteFailureCause(int osError)
{
    switch (osError) {
    case ENOSPC:
    case EDQUOT: return "there is no space left on the disk";
    case EROFS: return "the folder is read-only";
    case EACCES:
    case EPERM: return "you have no permission to write in its folder";
    case EINVAL: return "it is not a regular file";
    case EISDIR: return "it is a folder";
    case ELOOP: return "too many levels of symbolic links";
    case EWOULDBLOCK: return "another program holds it open and does not let it be written";
    case ENOENT: return "its folder does not exist";
    case ENOTDIR: return "a part of its name is not a folder";
    case ENAMETOOLONG: return "the name is too long";
    case EFBIG: return "the file would be too large for the disk";
    case EIO: return "the disk reported an input/output error";
    case ETXTBSY: return "it is a program that is running";
    case EMFILE:
    case ENFILE: return "too many files are open";
    default: break;
    }
    std::string text = std::strerror(osError);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string WriteFailureMessage(const std::string& path, int osError)
{
    return WriteFailureMessage(path, WriteFailureCause(osError));
}

std::string WriteFailureMessage(const std::string& path, const std::string& cause)
{
    return "Could not write " + path + ": " + cause + ".";
}

bool ReplaceFile(const std::string& path, const void* data, std::size_t size, std::string* message, int* osError)
{
    FileReplacement out(path);
    const bool ok = out.Begin() && out.Write(data, size) && out.Commit();
    if (message)
        *message = ok ? std::string() : out.ErrorMessage();
    if (osError)
        *osError = ok ? 0 : out.OsError();
    return ok;
}

std::string ReadAt(int fd, long long at, std::size_t n)
{
    std::string bytes(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, bytes.data() + got, n - got, static_cast<off_t>(at) + static_cast<off_t>(got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    bytes.resize(got);
    return bytes;
}

void RemoveStaleTemporaries(const std::string& target)
{
    const std::string folder = FolderOf(target);
    const std::string prefix = TemporaryPrefix(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // "<pid>-<n>", digits only.
        const std::string rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash ||
            dash + 1 >= rest.size() || rest.find_first_not_of("0123456789", dash + 1) != std::string::npos)
            continue;
        const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        const std::string full = folder + "/" + name;
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || now - st.st_mtime < kStaleTemporaryAge)
            continue;
        ::unlink(full.c_str());
    }
    ::closedir(dir);
}

}  // namespace qs::storage
