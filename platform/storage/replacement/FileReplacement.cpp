#include "FileReplacement.h"

#include "FileReplacementTesting.h"
#include "InPlaceJournal.h"
#include "QsFileLinks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <acl/libacl.h>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/acl.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace qs::storage {

namespace {

using inplace::FolderOf;
using inplace::SameFile;

std::atomic<unsigned long> gTemporaryCounter{0};
std::atomic<FaultSource> gFaultSource{nullptr};
std::atomic<WaitReport> gWaitReport{nullptr};

// ".<name>.tmp-": the start of every temporary beside `target`, its name
// clipped to leave room for ".", ".tmp-", a process id and a counter of up
// to 20 digits each, and the dash between.
std::string TemporaryPrefix(const std::string& target)
{
    return "." + FitName(FolderOf(target), inplace::BaseOf(target), 1 + 5 + 20 + 1 + 20) + ".tmp-";
}

// Syncs the folder, so the rename itself is on the disk. A folder the caller
// may not open for reading (a drop box) or whose file system cannot sync a
// folder is left as it is: that is no failed write.
int SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err == EINVAL || err == EROFS || err == ENOTSUP || err == EBADF ? 0 : err;
}

mode_t CurrentUmask()
{
    // Read, not set: umask() can only be read by changing it, which races
    // with every other thread that makes a file.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "Umask:") == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The mode open(path, 0666) would give a new file in folder: the umask's,
// or where the folder has a default ACL (used in place of the umask), its
// owner's, its mask's (or without one its group's) and its others' rights.
mode_t NewFileMode(const std::string& folder)
{
    if (acl_t acl = ::acl_get_file(folder.c_str(), ACL_TYPE_DEFAULT)) {
        unsigned user = 0, group = 0, mask = 8, other = 0;
        const bool has = ::acl_entries(acl) > 0;
        acl_entry_t entry = nullptr;
        for (int which = ACL_FIRST_ENTRY; has && ::acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
            acl_tag_t tag = ACL_UNDEFINED_TAG;
            ::acl_get_tag_type(entry, &tag);
            const unsigned rights = inplace::RightsOf(entry);
            if (tag == ACL_USER_OBJ)
                user = rights;
            else if (tag == ACL_GROUP_OBJ)
                group = rights;
            else if (tag == ACL_MASK)
                mask = rights;
            else if (tag == ACL_OTHER)
                other = rights;
        }
        ::acl_free(acl);
        if (has)
            return 0666 & ((user << 6) | ((mask == 8 ? group : mask) << 3) | other);
    }
    return 0666 & ~CurrentUmask();
}

// Asks get(buffer, size), a listxattr or a getxattr, with room enough in
// buffer for the answer: its length, or -1 (errno set).
ssize_t WithRoom(std::vector<char>& buffer, const std::function<ssize_t(char*, size_t)>& get)
{
    for (;;) {
        const ssize_t n = get(buffer.data(), buffer.size());
        if (n >= 0 || errno != ERANGE)
            return n;
        const ssize_t need = get(nullptr, 0);
        if (need < 0)
            return -1;
        buffer.resize(size_t(need) + 1);
    }
}

// The names of the extended attributes of a path (follow: false, the link
// itself) or of a descriptor; empty where the file system keeps none.
bool AttributeNames(const std::string* path, int fd, std::vector<std::string>& names)
{
    names.clear();
    std::vector<char> list(1024);
    const ssize_t n = WithRoom(list, [&](char* to, size_t room) {
        return path ? ::llistxattr(path->c_str(), to, room) : ::flistxattr(fd, to, room);
    });
    for (size_t at = 0; n > 0 && at < size_t(n); at += std::strlen(list.data() + at) + 1)
        names.emplace_back(list.data() + at);
    return n >= 0 || errno == ENOTSUP;
}

// Gives the temporary at `to` the extended attributes of the file at
// `from` (its ACL among them, as system.posix_acl_access), and takes away
// those it has that the file has not (an ACL it took from the folder).
bool CopyAttributes(const std::string& from, int to)
{
    std::vector<std::string> names, present;
    if (!AttributeNames(&from, -1, names) || !AttributeNames(nullptr, to, present))
        return false;
    for (const auto& name : names) {
        // A write in place's mark is that file's, never a new file's.
        if (name == inplace::kMark)
            continue;
        std::vector<char> value(256);
        const ssize_t n = WithRoom(
            value, [&](char* to, size_t room) { return ::lgetxattr(from.c_str(), name.c_str(), to, room); });
        if (n < 0)
            return false;
        // One the temporary has already (a security label the system gives
        // every file there) need not, and often may not, be set again.
        std::vector<char> own(size_t(n) + 1);
        if (::fgetxattr(to, name.c_str(), own.data(), own.size()) == n && std::equal(own.begin(), own.begin() + n, value.begin()))
            continue;
        if (::fsetxattr(to, name.c_str(), value.data(), size_t(n), 0) != 0)
            return false;
    }
    for (const auto& name : present) {
        const bool wanted = name != inplace::kMark && std::find(names.begin(), names.end(), name) != names.end();
        if (!wanted && ::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA)
            return false;
    }
    return true;
}

// The journal's path a write in place's mark names: whole, so a reader
// through a name in another folder, or of the file moved away, finds it.
std::string WholePath(const std::string& journal)
{
    char* real = ::realpath(FolderOf(journal).c_str(), nullptr);
    if (!real)
        return journal;
    const std::string whole = std::string(real) + "/" + inplace::BaseOf(journal);
    std::free(real);
    return whole;
}

// The system's own words for an errno value, as a cause ("invalid argument").
std::string SystemWords(int osError)
{
    std::string text = std::strerror(osError);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// Waits until done() or the bound, and tells a wait that lasts (the wait
// report): the window stands still meanwhile.
void WaitTelling(const std::string& path, WaitFor what, inplace::Clock::time_point bound,
                 std::chrono::milliseconds longest, const std::function<bool()>& done)
{
    const WaitReport report = gWaitReport;
    bool told = false;
    auto tell = inplace::Clock::now() + std::chrono::milliseconds(200);
    inplace::PollUntil(bound, [&] {
        if (done())
            return true;
        if (report && inplace::Clock::now() >= tell) {
            report(path, told ? WaitStage::GoesOn : WaitStage::Begins, what);
            told = true;
            tell = inplace::Clock::now() + std::chrono::milliseconds(200);
        }
        return false;
    }, longest);
    if (told)
        report(path, WaitStage::Ends, what);
}

// Waits (a moment at most) until a file written now, as `probe` is touched,
// gets a modification time other than `old`.
void LetTheClockPass(int probe, const struct timespec& old, const std::string& path)
{
    struct stat now {};
    const auto bound = inplace::Clock::now() + std::chrono::milliseconds(2500);
    WaitTelling(path, WaitFor::Clock, bound, std::chrono::milliseconds(64), [&] {
        return ::futimens(probe, nullptr) != 0 || ::fstat(probe, &now) != 0 || now.st_mtim.tv_sec != old.tv_sec ||
               now.st_mtim.tv_nsec != old.tv_nsec;
    });
}

// Holds a temporary nobody holds (IsHeldByWriter looked) by flock while its
// sweep removes it. Where flock is played by POSIX record locks (an NFS
// client), the look's lock on the live byte keeps the sweep's flock out: it
// is let go and the flock taken again. There one who may only read the
// temporary takes no exclusive flock at all: it is a leftover only once it
// has lain unchanged longer than a writer takes to lock the one it made.
bool HoldToSweep(int fd, const struct stat& temporary)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno == EWOULDBLOCK) {
        inplace::Unlock(fd, inplace::kLiveByte);
        return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    }
    if (errno != EBADF)
        return false;
    const auto changed = std::chrono::system_clock::from_time_t(temporary.st_mtim.tv_sec);
    return std::chrono::system_clock::now() - changed > inplace::kWait;
}

}  // namespace

std::string FitName(const std::string& folder, std::string name, long reserve)
{
    long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = NAME_MAX;
    size_t room = static_cast<size_t>(std::max(0L, longest - reserve));
    if (name.size() > room) {
        while (room > 0 && (static_cast<unsigned char>(name[room]) & 0xC0) == 0x80)
            --room;
        name.resize(room);
    }
    return name;
}

void SetFaultSource(FaultSource source)
{
    gFaultSource = source;
}

void SetWaitReport(WaitReport report)
{
    gWaitReport = report;
}

FileReplacement::FileReplacement(std::string path)
    : m_path(std::move(path)), m_fault(std::make_unique<FileReplacementFault>())
{
}

FileReplacement::~FileReplacement()
{
    Abort();
}

bool FileReplacement::Resolve()
{
    Abort();
    m_failed = false;
    m_committed = false;
    m_written = 0;
    m_writtenInPlace = 0;
    m_diskGone = false;
    m_keptJournal.clear();
    m_error = 0;
    m_cause = WriteCause::None;
    m_why.clear();
    const FaultSource source = gFaultSource;
    *m_fault = source ? source() : FileReplacementFault{};

    if (m_path.empty())
        return Fail(ENOENT);
    int err = 0;
    m_target = qs::env::FollowLinks(m_path, &err);
    if (m_target.empty())
        return Fail(err ? err : ENOENT);

    // Only looked at, never opened: opening a pipe waits for its other end,
    // and opening a device may act on it.
    m_exists = ::lstat(m_target.c_str(), &m_old) == 0;
    if (!m_exists)
        return errno == ENOENT || Fail(errno);
    if (S_ISDIR(m_old.st_mode))
        return Refuse(WriteCause::Folder);
    if (!S_ISREG(m_old.st_mode))
        return Refuse(WriteCause::NotRegularFile);
    if (!MayWrite())
        return false;

    // Another opener that holds the file deny-write keeps it from being
    // replaced. A regular file opened without blocking cannot wait.
    const int held = m_callerHoldsLock ? -1 : ::open(m_target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (held < 0)
        return true;
    bool shared = ::flock(held, LOCK_SH | LOCK_NB) == 0;
    // Where the file system keeps no OFD locks, a writer in place holds the
    // file by flock for its write (HoldForWrite): it is waited for a moment,
    // as a writer in place is, and told as one.
    bool beingWritten = false;
    if (!shared && inplace::TryLock(held, F_RDLCK, inplace::kTurnByte) == inplace::LockResult::Unsupported) {
        shared = inplace::PollUntil(inplace::Clock::now() + inplace::kWait,
                                    [&] { return ::flock(held, LOCK_SH | LOCK_NB) == 0; });
        beingWritten = !shared && inplace::HasJournal(m_target);
    }
    ::close(held);
    return shared || Refuse(beingWritten ? WriteCause::BeingWritten : WriteCause::HeldByAnother);
}

// Whether the caller may write the file itself, as the system answers for
// this process: a right to write its folder, all a rename needs, is not one.
bool FileReplacement::MayWrite()
{
    if (::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) == 0)
        return true;
    if (errno != EACCES && errno != EPERM)
        return Fail(errno);
    const bool owner = ::geteuid() == m_old.st_uid;
    const bool readOnly = (m_old.st_mode & 0222) == 0 || (owner && (m_old.st_mode & S_IWUSR) == 0);
    return Refuse(readOnly ? WriteCause::ReadOnlyFile : WriteCause::NoPermission);
}

bool FileReplacement::Check()
{
    if (!Resolve())
        return false;
    // The temporary is made in the folder.
    if (::faccessat(AT_FDCWD, FolderOf(m_target).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return errno == EACCES || errno == EPERM ? FailWith(WriteCause::NoPermissionInFolder, EACCES) : Fail(errno);
    return true;
}

bool FileReplacement::Begin()
{
    if (!Resolve())
        return false;

    RemoveStaleTemporaries(m_target);
    // A stopped write in place is finished before this one starts, and then
    // this user's journals of the file that nothing binds go (most files
    // carry no mark and have no journal beside them: nothing is held then).
    if (m_exists && (!inplace::MayHaveStoppedSave(m_target) ||
                     inplace::FinishStoppedSave(m_target, inplace::Clock::now() + inplace::kWait, m_callerHoldsLock)))
        inplace::RetireOwnJournals(m_target);

    const std::string folder = FolderOf(m_target);
    const std::string prefix = folder + "/" + TemporaryPrefix(m_target) + std::to_string(::getpid()) + "-";
    // A name taken (by the same process id in another pid namespace, or by
    // another user's temporary) makes another be picked.
    for (;;) {
        std::string temp = prefix + std::to_string(gTemporaryCounter++);
        // Its owner's alone until filled: a descriptor opened now would read
        // all written later. Known to this process's own looks from the start.
        const int fd = inplace::CreateHeldHere(temp);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            if (errno == EACCES || errno == EPERM)
                return FailWith(WriteCause::NoPermissionInFolder, EACCES);
            return Fail(errno);
        }
        // The lock tells every sweep the temporary is alive (a sweep that
        // opened it first holds it and removes it: another name is taken).
        // An OFD lock far past the end: a flock would meet another writer's
        // deny-write check once this is the file. Without OFD locks, a
        // shared flock, which none meets; one refused is a sweep's.
        struct stat made {}, named {};
        const inplace::LockResult live = inplace::TryLock(fd, F_WRLCK, inplace::kLiveByte);
        bool locked = live != inplace::LockResult::Held;
        if (live == inplace::LockResult::Unsupported && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            locked = false;
        if (locked && ::fstat(fd, &made) == 0 && ::lstat(temp.c_str(), &named) == 0 && SameFile(made, named)) {
            m_fd = fd;
            m_heldHere = {made.st_dev, made.st_ino};
            m_tempPath = std::move(temp);
            ShareWithReaders();
            return true;
        }
        if (::fstat(fd, &made) == 0)
            inplace::LetGoHere(made.st_dev, made.st_ino);
        ::close(fd);
    }
}

bool FileReplacement::Write(const void* data, std::size_t size)
{
    if (m_failed)
        return false;
    if (m_fd < 0)
        return Fail(EBADF);
    auto* p = static_cast<const char*>(data);
    std::size_t wanted = size;
    if (m_fault->kind == FileReplacementFault::Write) {
        const long long room = m_fault->limit < 0 ? 0 : std::max(0LL, m_fault->limit - m_written);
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
        return Fail(m_fault->error);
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
    return Finish(true) ? std::exchange(m_fd, -1) : -1;
}

bool FileReplacement::Finish(bool keepOpen)
{
    if (std::FILE* stream = std::exchange(m_stream, nullptr); stream && std::fclose(stream) != 0 && !m_failed)
        Fail(errno ? errno : EIO);
    if (m_failed)
        return false;
    if (m_fd < 0)
        return Fail(EBADF);
    if (!CheckWhole())
        return false;
    if (m_fault->kind == FileReplacementFault::Sync)
        return Fail(m_fault->error);
    if (::fsync(m_fd) != 0)
        return Fail(errno);
    // The name may have become something else while the file was written.
    struct stat now {};
    if (::lstat(m_target.c_str(), &now) == 0 && !S_ISREG(now.st_mode))
        return Refuse(S_ISLNK(now.st_mode)  ? WriteCause::LinkSwapped
                      : S_ISDIR(now.st_mode) ? WriteCause::Folder
                                             : WriteCause::NotRegularFile);

    // The new content goes into the file itself, which keeps what a rename
    // would lose; the descriptor kept open is then the file's own.
    const auto writeInPlace = [this, keepOpen] {
        int kept = -1;
        if (!WriteInPlace(keepOpen ? &kept : nullptr))
            return false;
        m_fd = kept;
        m_committed = true;
        return true;
    };
    if ((m_exists && m_fault->alwaysInPlace) || !KeepIdentity())
        return writeInPlace();
    // The lock stays on a second descriptor (closed in a program started
    // meanwhile) until the rename, so no sweep takes the temporary between.
    int lock = -1;
    if (!keepOpen) {
        lock = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        if (lock < 0)
            return Fail(errno);
        const int fd = m_fd;
        m_fd = lock;
        const bool closed = ::close(fd) == 0;
        if (m_fault->kind == FileReplacementFault::Close)
            return Fail(m_fault->error);
        if (!closed && errno != EINTR)
            return Fail(errno);
    } else {
        // Held deny-write from before it has the name, so no other opener
        // slips in (a sweep's flock of a moment is waited for).
        int locked;
        while ((locked = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {}
        if (locked != 0)
            return Fail(errno);
    }
    const int turn = HoldTurnForRename();
    if (turn == kTurnHeldByAnother)
        return Refuse(WriteCause::BeingWritten);
    const int renamed = ::rename(m_tempPath.c_str(), m_target.c_str()) == 0 ? 0 : errno;
    if (turn >= 0)
        ::close(turn);
    if (renamed != 0) {
        // A sticky folder lets none but a file's owner rename over it, even
        // a colleague who may write the file itself.
        if (!m_exists || (renamed != EPERM && renamed != EACCES))
            return Fail(renamed);
        if (keepOpen)
            ::flock(m_fd, LOCK_UN);
        return writeInPlace();
    }
    m_tempPath.clear();
    // The file now: no temporary of this process's any more.
    inplace::LetGoHere(m_heldHere.first, m_heldHere.second);
    m_heldHere = {};
    Hold(HoldStep::Renamed);
    if (!keepOpen) {
        ::close(lock);
        m_fd = -1;
    } else {
        inplace::Unlock(m_fd, inplace::kLiveByte);
    }
    const int synced = m_fault->kind == FileReplacementFault::FolderSync ? m_fault->error : SyncFolder(FolderOf(m_target));
    if (synced != 0)
        return Fail(synced);
    m_committed = true;
    return true;
}

// The writers' turn, taken for the rename: a write in place under way ends
// first, and one waiting writes after it into the new file (renamed first,
// that write would go into a file nobody sees). Readers are not waited for.
// -1: nothing held (a new file, or one this writer may not open);
// kTurnHeldByAnother: refused, as a writer in place would be.
int FileReplacement::HoldTurnForRename()
{
    if (!m_exists)
        return -1;
    const auto deadline = inplace::Clock::now() + inplace::kWait;
    const auto longest = deadline + ReadBound();
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(m_target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return -1;
        }
        inplace::LockResult turn = inplace::TakeTurn(fd, deadline, longest);
        // Where no OFD locks are kept, writers in place take turns by the
        // file's flock (a caller holding the file has its turn); where no
        // lock is kept at all there is nothing to meet on.
        if (turn == inplace::LockResult::Unsupported && !m_callerHoldsLock)
            turn = inplace::FlockBy(fd, deadline) == inplace::LockResult::Held ? inplace::LockResult::Held
                                                                              : inplace::LockResult::Taken;
        if (turn != inplace::LockResult::Taken) {
            ::close(fd);
            return turn == inplace::LockResult::Held ? kTurnHeldByAnother : -1;
        }
        if (inplace::IsStillNamed(fd, m_target))
            return fd;
        ::close(fd);
    }
    return -1;
}

// A temporary its killed writer leaves can be seen to be nobody's only by
// those who may open it: it is let read by those who may read the old file,
// as far as its mode can say so (not where an ACL decides who reads).
void FileReplacement::ShareWithReaders()
{
    if (!m_exists || ::acl_extended_file_nofollow(m_target.c_str()) == 1 || ::acl_extended_fd(m_fd) == 1)
        return;
    struct stat made {};
    if (::fstat(m_fd, &made) != 0)
        return;
    mode_t read = m_old.st_mode & 0044 & m_allowed;
    if (made.st_gid != m_old.st_gid && ::fchown(m_fd, static_cast<uid_t>(-1), m_old.st_gid) != 0)
        read &= ~mode_t(0040);
    if (read != 0)
        ::fchmod(m_fd, 0600 | read);
}

// Gives the filled temporary what the old file had, never letting in more
// than it did meanwhile: owner and group, then the attributes and ACL, then
// the mode. False where the caller may not: the file is written in place.
bool FileReplacement::KeepIdentity()
{
    if (!m_exists)
        return ::fchmod(m_fd, NewFileMode(FolderOf(m_target)) & m_allowed) == 0 || Fail(errno);
    struct stat made {};
    if (::fstat(m_fd, &made) != 0)
        return Fail(errno);
    if ((made.st_uid != m_old.st_uid || made.st_gid != m_old.st_gid) && ::fchown(m_fd, m_old.st_uid, m_old.st_gid) != 0)
        return false;
    if (!CopyAttributes(m_target, m_fd))
        return false;
    // A set-group-id bit the caller may not give is dropped without a word.
    const mode_t mode = (m_old.st_mode & 07000) | (m_old.st_mode & m_allowed);
    return ::fchmod(m_fd, mode) == 0 && ::fstat(m_fd, &made) == 0 && (made.st_mode & 07777) == mode;
}

// Writes the whole temporary over the target's own bytes, as
// FileReplacement.h tells ("In place"). keptOpen: where the written file's
// descriptor goes (else closed).
bool FileReplacement::WriteInPlace(int* keptOpen)
{
    if (m_failed)
        return false;
    // Known to the process's readers for its whole length, before the hold.
    const inplace::WrittenHere here(m_target);
    const int fd = OpenHeldInPlace();
    if (fd < 0)
        return false;
    // Closing the descriptor drops the hold.
    const auto fail = [&](int err, WriteCause cause = WriteCause::System, std::string why = {}) {
        ::close(fd);
        return FailWith(cause, err, std::move(why));
    };
    // A stopped save is finished first, so what is kept aside is whole; a
    // file that may be damaged is written over (a failure puts its mark
    // back); one torn by a save nobody here may finish is refused.
    struct stat held {};
    if (::fstat(fd, &held) != 0)
        return fail(errno);
    inplace::Stopped stopped = inplace::Find(m_target, held, fd);
    switch (stopped.kind) {
    case inplace::Stopped::ReadError: return fail(stopped.error);
    case inplace::Stopped::Blocked: return fail(EACCES, WriteCause::InterruptedWrite, stopped.words);
    case inplace::Stopped::Torn:
    case inplace::Stopped::Whole:
        if (!inplace::Complete(m_target, fd, stopped))
            return fail(errno);
        break;
    default: break;
    }
    struct stat old {}, made {};
    if (::fstat(fd, &old) != 0 || ::fstat(m_fd, &made) != 0)
        return fail(errno);
    if (!NarrowInPlace(fd, old)) {
        ::close(fd);
        return false;
    }
    // The write's mark, on the file from its journal's making until it is
    // whole again. A failure puts back the mark a stopped save left on a file
    // that may be damaged (nothing could finish it), as the file stays so.
    inplace::Mark mark;
    mark.nonce = inplace::NewNonce();
    int marked = 0;
    const std::string before = inplace::MarkValue(fd);
    const auto undo = [&](int err) {
        if (marked > 0 && !before.empty())
            inplace::PutMarkValue(fd, before);
        else if (marked > 0)
            inplace::TakeOffMark(fd, mark.nonce);
        if (m_narrowed)
            ::fchmod(fd, old.st_mode & 07777);
        return fail(err);
    };
    const long long size = made.st_size;
    if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        return undo(errno);
    errno = 0;
    const std::string kept = ReadAt(fd, 0, static_cast<size_t>(old.st_size));
    if (static_cast<long long>(kept.size()) != old.st_size)
        return undo(errno ? errno : EIO);
    Hold(HoldStep::Held);
    // The journal has its name before the mark goes on: a mark is without
    // its journal only where the file was copied or moved, or the journal
    // removed, and its digests then tell whether the file is whole.
    mark.oldSize = old.st_size;
    mark.newSize = size;
    // Over a file that may be damaged, only the new content is whole: a save
    // stopped before a byte changes leaves it told so still.
    mark.oldDamaged = stopped.kind == inplace::Stopped::Damaged;
    if (!MakeJournal(fd, old, size, kept, mark))
        return undo(errno);
    marked = inplace::PutMark(fd, mark);
    if (marked < 0 || (marked > 0 && ::fsync(fd) != 0))
        return undo(errno);
    Hold(HoldStep::JournalMade);
    // Where no OFD lock holds the file for its readers (whoever holds its
    // flock: this writer, or its caller, an open project), a reader tells a
    // version changed under it by its time and size: a save that keeps the
    // size must move the time however coarse the disk's clock. The clock,
    // as the journal just written reads it, is let pass the file's time as
    // it is now (the room taken may have moved it) before a byte changes.
    if (m_readersUnheld) {
        struct stat now {};
        LetTheClockPass(m_fd, ::fstat(fd, &now) == 0 ? now.st_mtim : old.st_mtim, m_path);
    }

    int err = CopyIntoTarget(fd, 0, size / 2);
    if (err == 0) {
        Hold(HoldStep::HalfWritten);
        err = CopyIntoTarget(fd, size / 2, size);
    }
    if (err == 0)
        err = SettleTarget(fd, size);
    if (err != 0) {
        if (!WriteTarget(fd, kept.data(), kept.size(), 0) || SettleTarget(fd, old.st_size) != 0) {
            // The file may now be half of each: the journal, whole, stays
            // for the next reader or writer to finish the write from.
            m_keptJournal = m_tempPath;
            m_tempPath.clear();
            // A stopped save's now, for this process's readers too.
            inplace::LetGoHere(m_heldHere.first, m_heldHere.second);
            m_heldHere = {};
            return fail(err);
        }
        return undo(err);
    }
    Hold(HoldStep::Written);
    // The journal has done its work: the mark goes first, then the journal.
    if (marked > 0) {
        inplace::TakeOffMark(fd, mark.nonce);
        ::fsync(fd);
    }
    Discard();
    if (keptOpen) {
        inplace::Release(fd);
        if (m_readersUnheld)
            inplace::HoldAsWriter(fd, false);
        if (m_heldByFlock)
            ::flock(fd, LOCK_UN);
        *keptOpen = fd;
    } else {
        ::close(fd);
    }
    return true;
}

// A copy let in by fewer than the target (LimitPermissions) takes away the
// target's extra rights first, which only its owner may: others are refused.
bool FileReplacement::NarrowInPlace(int target, const struct stat& old)
{
    m_narrowed = (old.st_mode & 0777 & ~m_allowed) != 0;
    if (m_narrowed && ::fchmod(target, old.st_mode & (07000 | m_allowed)) != 0)
        return Refuse(WriteCause::LooserThanAllowed);
    return true;
}

// The filled temporary becomes the journal, sealed, given the target's read
// rights and named, and the folder synced, all before a byte of the target
// changes; the mark is given the sizes, the digests and the journal's path.
bool FileReplacement::MakeJournal(int target, const struct stat& old, long long size, const std::string& kept,
                                  inplace::Mark& mark)
{
    const inplace::JournalSeal seal{
        .size = size, .old = kept, .target = target, .nonce = mark.nonce, .name = inplace::BaseOf(m_target)};
    if (!inplace::SealJournal(m_fd, seal, mark) || ::fsync(m_fd) != 0)
        return Fail(errno);
    inplace::GiveJournalRights(m_fd, target, old, m_allowed);
    std::string journal;
    if (!inplace::NameJournal(m_tempPath, m_target, journal))
        return Fail(errno);
    m_tempPath = journal;
    mark.journal = WholePath(journal);
    const int synced = SyncFolder(FolderOf(m_target));
    return synced == 0 || Fail(synced);
}

// Copies the temporary's bytes [from, to) to the same place in the target;
// 0 or the errno value of the failure.
int FileReplacement::CopyIntoTarget(int target, long long from, long long to)
{
    const bool copied = inplace::ReadChunks(m_fd, from, to - from, [&](const char* data, size_t n, long long offset) {
        return WriteTarget(target, data, n, from + offset);
    });
    return copied ? 0 : errno;
}

// A write into the target, on a disk a test may make fail part way: every
// write fails from then on, the writing back too, as on a failing disk.
bool FileReplacement::WriteTarget(int target, const char* data, size_t size, long long at)
{
    if (m_fault->kind == FileReplacementFault::InPlace && !(m_diskGone && m_fault->momentary)) {
        const long long room = m_diskGone ? 0 : std::max(0LL, m_fault->limit - m_writtenInPlace);
        if (static_cast<long long>(size) > room) {
            inplace::PutAt(target, data, static_cast<size_t>(room), at);
            m_diskGone = true;
            errno = m_fault->error;
            return false;
        }
        m_writtenInPlace += static_cast<long long>(size);
    }
    return inplace::PutAt(target, data, size, at);
}

// Cuts the target to size and syncs it: 0 or the errno value of the failure.
int FileReplacement::SettleTarget(int target, long long size)
{
    if (m_diskGone && !m_fault->momentary)
        return m_fault->error;
    return ::ftruncate(target, static_cast<off_t>(size)) != 0 || ::fsync(target) != 0 ? errno : 0;
}

void FileReplacement::Hold(HoldStep step)
{
    if (m_fault->hold && m_fault->holdAt == step)
        m_fault->hold(step);
}

// The target, open for reading and writing and held against the program's
// other in-place writers and its readers; -1 with the cause set when it
// cannot be had. A name another writer renamed a new file to is opened again.
int FileReplacement::OpenHeldInPlace()
{
    const auto deadline = inplace::Clock::now() + inplace::kWait;
    const auto longest = deadline + ReadBound();
    for (int attempt = 0;; ++attempt) {
        const int fd = ::open(m_target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ELOOP)
                return Refuse(WriteCause::LinkSwapped), -1;
            if (errno != EACCES && errno != EPERM)
                return Fail(errno), -1;
            if (!MayWrite())
                return -1;
            return FailWith(WriteCause::UnreadableInPlace, EACCES), -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)) {
            const int err = errno;
            ::close(fd);
            return Fail(err), -1;
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            return Refuse(WriteCause::NotRegularFile), -1;
        }
        if (!HoldForWrite(fd, deadline, longest)) {
            ::close(fd);
            return -1;
        }
        if (inplace::IsStillNamed(fd, m_target))
            return fd;
        ::close(fd);
        if (attempt == 8)
            return Refuse(WriteCause::BeingWritten), -1;
    }
}

// The turn of the file's writers first: a write in place under way ends in
// a moment, and a writer that has the turn but only waits for reads is
// waited for as long as it waits. Then the file's content, once the reads
// under way have ended: a reader never refuses a save, and a read is
// bounded, so it is waited for (and the wait told, WaitReport) up to the
// read bound, which only a read stuck far past it reaches. Where the file
// system keeps no OFD locks, the turn is a flock of the file (or the
// caller's own lock on it), and readers are not met. False with the cause
// set, closing nothing.
bool FileReplacement::HoldForWrite(int fd, inplace::Clock::time_point deadline, inplace::Clock::time_point longest)
{
    m_heldByFlock = false;
    const inplace::LockResult turn = inplace::TakeTurn(fd, deadline, longest);
    m_readersUnheld = turn == inplace::LockResult::Unsupported;
    if (turn == inplace::LockResult::Held)
        return Refuse(WriteCause::BeingWritten);
    // Where no OFD locks are kept, a record lock tells readers the save is
    // under way (the look reads through this descriptor, so keeps it).
    if (m_readersUnheld) {
        if (!HoldByFlock(fd, deadline))
            return false;
        inplace::HoldAsWriter(fd, true);
        return true;
    }
    if (inplace::TryLock(fd, F_WRLCK, inplace::kContentByte) == inplace::LockResult::Taken)
        return true;
    // Writers behind this one wait as long as it waits.
    inplace::TryLock(fd, F_WRLCK, inplace::kWaitingByte);
    inplace::LockResult content = inplace::LockResult::Held;
    WaitTelling(m_path, WaitFor::Reads, inplace::Clock::now() + ReadBound(), std::chrono::milliseconds(16), [&] {
        return (content = inplace::TryLock(fd, F_WRLCK, inplace::kContentByte)) != inplace::LockResult::Held;
    });
    inplace::Unlock(fd, inplace::kWaitingByte);
    if (content == inplace::LockResult::Held) {
        inplace::Unlock(fd, inplace::kTurnByte);
        return Refuse(WriteCause::BeingRead);
    }
    return true;
}

// The turn where the file system keeps flock but no OFD locks: a flock of
// the file, which another writer meets at its deny-write check (and waits
// for there). A caller that holds the file locked itself has its turn. A
// file system that keeps no lock at all cannot keep two writers in place
// apart: refused, in words.
bool FileReplacement::HoldByFlock(int fd, inplace::Clock::time_point deadline)
{
    if (m_callerHoldsLock)
        return true;
    const inplace::LockResult held = inplace::FlockBy(fd, deadline);
    m_heldByFlock = held == inplace::LockResult::Taken;
    return m_heldByFlock || Refuse(held == inplace::LockResult::Held ? WriteCause::BeingWritten : WriteCause::NoLocks);
}

std::chrono::milliseconds FileReplacement::ReadBound() const
{
    return m_fault->readBoundMs >= 0 ? std::chrono::milliseconds(m_fault->readBoundMs) : inplace::kReadBound;
}

bool FileReplacement::CheckWhole()
{
    // A temporary filled by name met no write of ours, so a full disk is
    // played here: it keeps the bytes the disk would have taken.
    bool cut = false;
    struct stat st {};
    if (m_fault->kind == FileReplacementFault::Write && m_written == 0 && ::fstat(m_fd, &st) == 0) {
        const long long room = std::max(0LL, m_fault->limit);
        if (st.st_size > room)
            cut = ::ftruncate(m_fd, static_cast<off_t>(room)) == 0;
    }
    std::string why;
    if (!m_wholeCheck || m_wholeCheck(m_fd, why))
        return true;
    // A writer that could not tell a short write most often met a full disk.
    if (cut)
        return Fail(m_fault->error);
    struct statvfs vfs {};
    if (::statvfs(FolderOf(m_target).c_str(), &vfs) == 0 && vfs.f_bavail == 0)
        return Fail(ENOSPC);
    return FailWith(WriteCause::Incomplete, EIO, why);
}

void FileReplacement::Abort()
{
    // Its buffered bytes are dropped, not written.
    if (std::FILE* stream = std::exchange(m_stream, nullptr)) {
        ::__fpurge(stream);
        std::fclose(stream);
    }
    Discard();
}

void FileReplacement::Discard()
{
    // Removed while still locked, and only while the name is still ours.
    if (!m_tempPath.empty() && (m_fd < 0 || inplace::IsStillNamed(m_fd, m_tempPath)))
        ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
    if (m_heldHere.second != 0)
        inplace::LetGoHere(m_heldHere.first, m_heldHere.second);
    m_heldHere = {};
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool FileReplacement::Refuse(WriteCause cause)
{
    int err = EACCES;  // the other refusals are of a right the caller lacks
    switch (cause) {
    case WriteCause::NotRegularFile: err = EINVAL; break;
    case WriteCause::Folder: err = EISDIR; break;
    case WriteCause::HeldByAnother:
    case WriteCause::BeingWritten: err = EWOULDBLOCK; break;
    case WriteCause::BeingRead: err = EBUSY; break;
    case WriteCause::NoLocks: err = ENOLCK; break;
    case WriteCause::LinkSwapped: err = ELOOP; break;
    default: break;
    }
    return FailWith(cause, err);
}

bool FileReplacement::Fail(int err)
{
    return FailWith(WriteCause::System, err);
}

bool FileReplacement::FailWith(WriteCause cause, int err, std::string why)
{
    const bool first = !m_failed;
    if (first) {
        m_cause = cause;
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
    std::string cause = m_why;
    if (cause.empty())
        cause = m_cause != WriteCause::System ? WriteFailureCause(m_cause)
                // An EINVAL the system gave (a sync a file system refuses) is no pipe.
                : m_error == EINVAL ? SystemWords(EINVAL)
                                    : WriteFailureCause(m_error);
    if (!m_keptJournal.empty())
        cause += "; the file may be damaged; its new content is kept in " + m_keptJournal;
    return WriteFailureMessage(m_path, cause);
}

std::string WriteFailureCause(WriteCause cause)
{
    switch (cause) {
    case WriteCause::NotRegularFile: return "it is not a regular file";
    case WriteCause::Folder: return "it is a folder";
    case WriteCause::HeldByAnother: return "another program holds it open and does not let it be written";
    case WriteCause::ReadOnlyFile: return "the file is read-only";
    case WriteCause::NoPermission: return "you have no permission to write it";
    case WriteCause::NoPermissionInFolder: return "you have no permission to write in its folder";
    case WriteCause::Incomplete: return "the new file came out incomplete";
    case WriteCause::UnreadableInPlace:
        return "it can only be written in its place, which needs the permission to read it, and you have none";
    case WriteCause::BeingWritten: return BeingSavedWords() + "; try again in a moment";
    case WriteCause::BeingRead: return "it is being read by another user or program; try again in a moment";
    case WriteCause::NoLocks:
        return "it can only be written in its place, and its disk keeps no locks to keep other saves out meanwhile";
    case WriteCause::LinkSwapped: return "its name was made a link to another file while it was written";
    case WriteCause::InterruptedWrite: return inplace::StoppedSaveWords(uid_t(-1), uid_t(-1));
    case WriteCause::LooserThanAllowed:
        return "it is another user's file, which more users may read than may read what it would hold";
    case WriteCause::None:
    case WriteCause::System: break;
    }
    return {};
}

std::string BeingSavedWords()
{
    return "it is being saved by another user or program";
}

std::string WriteFailureCause(int osError)
{
    switch (osError) {
    case ENOSPC:
    case EDQUOT: return "there is no space left on the disk";
    case EROFS: return "the folder is read-only";
    // The errno values that stand for the replacement's own findings, for
    // writers that carry no more, in the findings' words.
    case EACCES:
    case EPERM: return WriteFailureCause(WriteCause::NoPermission);
    case EINVAL: return WriteFailureCause(WriteCause::NotRegularFile);
    case EISDIR: return WriteFailureCause(WriteCause::Folder);
    case EWOULDBLOCK: return WriteFailureCause(WriteCause::HeldByAnother);
    case EBUSY: return WriteFailureCause(WriteCause::BeingRead);
    case ENOLCK: return WriteFailureCause(WriteCause::NoLocks);
    case ELOOP: return "too many levels of symbolic links";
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
    return SystemWords(osError);
}

std::string ReadFailureCause(int osError)
{
    switch (osError) {
    case ENOENT: return "it does not exist";
    case EACCES:
    case EPERM: return "you have no permission to read it";
    case EWOULDBLOCK: return WriteFailureCause(WriteCause::BeingWritten);
    default: break;
    }
    return WriteFailureCause(osError);
}

std::string WriteFailureMessage(const std::string& path, int osError)
{
    return WriteFailureMessage(path, WriteFailureCause(osError));
}

std::string WriteFailureMessage(const std::string& path, const std::string& cause)
{
    return "Could not write " + path + ": " + cause + ".";
}

std::string ReadFailureMessage(const std::string& path, const std::string& cause)
{
    return "Could not read " + path + ": " + cause + ".";
}

bool ReplaceFile(const std::string& path, const void* data, std::size_t size, std::string* message, int* osError,
                 bool* targetUnchanged)
{
    FileReplacement out(path);
    const bool ok = out.Begin() && out.Write(data, size) && out.Commit();
    if (message)
        *message = ok ? std::string() : out.ErrorMessage();
    if (osError)
        *osError = ok ? 0 : out.OsError();
    if (targetUnchanged)
        *targetUnchanged = ok || out.TargetUnchanged();
    return ok;
}

std::string ReadAt(int fd, long long at, std::size_t n)
{
    // Up to the file's end as it is now; a file cut under the read meanwhile
    // gives nothing, which no whole-check takes for its format's bytes.
    struct stat st {};
    if (at < 0 || ::fstat(fd, &st) != 0 || at >= st.st_size)
        return {};
    std::string bytes(static_cast<size_t>(std::min<long long>(static_cast<long long>(n), st.st_size - at)), '\0');
    if (!inplace::GetAt(fd, bytes.data(), bytes.size(), at))
        return {};
    return bytes;
}

void RemoveStaleTemporaries(const std::string& target)
{
    const std::string folder = FolderOf(target);
    const std::string prefix = TemporaryPrefix(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    // In a sticky folder only a temporary's owner (or the folder's) may
    // remove it: others pass by another's without opening it.
    struct stat place {};
    const uid_t self = ::geteuid();
    const bool othersKept = ::stat(folder.c_str(), &place) == 0 && (place.st_mode & S_ISVTX) != 0 && self != 0 &&
                            place.st_uid != self;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!inplace::IsNumberedName(name, prefix))
            continue;
        const std::string full = folder + "/" + name;
        // This process's own writer's (passed by unopened: a close of
        // the process would take its lock away).
        if (inplace::IsHeldHere(full))
            continue;
        struct stat held {}, named {};
        if (othersKept && (::lstat(full.c_str(), &named) != 0 || named.st_uid != self))
            continue;
        // A live writer holds its temporary locked wherever it runs (a
        // process id says nothing across pid namespaces or machines), by an
        // OFD lock or a flock; one on a file system that keeps neither cannot
        // be told from a dead one, and its temporary stays. Opened for
        // writing where this user may: where flock is played by POSIX record
        // locks, only such a descriptor takes an exclusive one.
        int fd = ::open(full.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && !inplace::IsHeldByWriter(fd) && HoldToSweep(fd, held) &&
            ::lstat(full.c_str(), &named) == 0 && SameFile(held, named))
            ::unlink(full.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace qs::storage
