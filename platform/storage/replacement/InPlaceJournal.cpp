#include "InPlaceJournal.h"

#include "FileReplacement.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <acl/libacl.h>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qs::storage {

namespace {
std::atomic<RecoveryReport> gRecoveryReport{nullptr};
}  // namespace

void SetRecoveryReport(RecoveryReport report)
{
    gRecoveryReport = report;
}

}  // namespace qs::storage

namespace qs::storage::inplace {

namespace {

std::atomic<unsigned long> gJournalCounter{0};

// Room a journal's name keeps after the target's: ".", ".journal-", a
// process id and a counter of up to 20 digits each, and the dash between.
constexpr long kJournalSuffixRoom = 1 + 9 + 20 + 1 + 20;

// The trailer's fixed part, after the target's name: magic, the new
// content's size, the old content's, the target's inode, its number of
// names, the write's nonce, flags, the name's length, the checksum, an end
// mark; numbers little-endian. A journal of the version before (end mark
// "QSJEND01") holds the new content alone and a shorter trailer: it is
// still finished, matched as it was, by the name and the inode.
constexpr char kJournalMagic[8] = {'Q', 'S', 'J', 'O', 'U', 'R', 'N', '2'};
constexpr char kJournalEnd[8] = {'Q', 'S', 'J', 'E', 'N', 'D', '0', '2'};
constexpr char kFirstMagic[8] = {'Q', 'S', 'J', 'O', 'U', 'R', 'N', '1'};
constexpr char kFirstEnd[8] = {'Q', 'S', 'J', 'E', 'N', 'D', '0', '1'};
constexpr size_t kFixedTrailer = 80;
constexpr size_t kFirstFixedTrailer = 48;
constexpr uint64_t kLongestName = 4096;
constexpr uint64_t kMarkedFlag = 1;

void PutNumber(char* at, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

uint64_t GetNumber(const char* at)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= uint64_t(static_cast<unsigned char>(at[i])) << (8 * i);
    return value;
}

// A checksum that tells a journal cut, emptied or damaged from a whole one,
// eight bytes at a time (a journal of a large project is checked in a few
// milliseconds).
class Checksum {
public:
    void Add(const void* data, size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        while (size > 0 && m_pending > 0) {
            AddByte(*p++);
            --size;
        }
        for (; size >= 8; p += 8, size -= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            Mix(word);
        }
        while (size-- > 0)
            AddByte(*p++);
    }
    uint64_t Value() const
    {
        uint64_t h = m_hash ^ (m_tail * 0x9e3779b97f4a7c15ULL) ^ m_pending;
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9ULL;
        return h ^ (h >> 32);
    }

private:
    void Mix(uint64_t word)
    {
        m_hash ^= word * 0x9e3779b97f4a7c15ULL;
        m_hash = ((m_hash << 31) | (m_hash >> 33)) * 0xc2b2ae3d27d4eb4fULL;
    }
    void AddByte(unsigned char byte)
    {
        m_tail |= uint64_t(byte) << (8 * m_pending);
        if (++m_pending == 8) {
            Mix(m_tail);
            m_tail = 0;
            m_pending = 0;
        }
    }

    uint64_t m_hash = 0x51ed270b27a4b1c3ULL;
    uint64_t m_tail = 0;
    unsigned m_pending = 0;
};

// Adds bytes [0, size) of the file to the checksum; false (errno set) when
// they cannot all be read.
bool AddFileBytes(Checksum& sum, int fd, long long size)
{
    std::vector<char> buffer(size_t(1) << 20);
    for (long long at = 0; at < size;) {
        const size_t n = static_cast<size_t>(std::min<long long>(size - at, static_cast<long long>(buffer.size())));
        if (!GetAt(fd, buffer.data(), n, at))
            return false;
        sum.Add(buffer.data(), n);
        at += static_cast<long long>(n);
    }
    return true;
}

struct Trailer {
    bool first = false;   // the version before's: no old content, no mark
    long long size = 0;   // of the new content
    long long oldSize = 0;
    uint64_t inode = 0;
    uint64_t links = 1;
    uint64_t nonce = 0;
    bool marked = false;
    std::string name;
    uint64_t checksum = 0;
};

// The fixed part's numbers for a trailer.
std::string FixedTrailer(const Trailer& t, uint64_t checksum)
{
    if (t.first) {
        std::string fixed(kFirstFixedTrailer, '\0');
        std::memcpy(fixed.data(), kFirstMagic, 8);
        PutNumber(fixed.data() + 8, static_cast<uint64_t>(t.size));
        PutNumber(fixed.data() + 16, t.inode);
        PutNumber(fixed.data() + 24, t.name.size());
        PutNumber(fixed.data() + 32, checksum);
        std::memcpy(fixed.data() + 40, kFirstEnd, 8);
        return fixed;
    }
    std::string fixed(kFixedTrailer, '\0');
    std::memcpy(fixed.data(), kJournalMagic, 8);
    PutNumber(fixed.data() + 8, static_cast<uint64_t>(t.size));
    PutNumber(fixed.data() + 16, static_cast<uint64_t>(t.oldSize));
    PutNumber(fixed.data() + 24, t.inode);
    PutNumber(fixed.data() + 32, t.links);
    PutNumber(fixed.data() + 40, t.nonce);
    PutNumber(fixed.data() + 48, t.marked ? kMarkedFlag : 0);
    PutNumber(fixed.data() + 56, t.name.size());
    PutNumber(fixed.data() + 64, checksum);
    std::memcpy(fixed.data() + 72, kJournalEnd, 8);
    return fixed;
}

// The checksum a whole journal with this trailer holds: over the new and
// old content, the name and the trailer's numbers.
bool SumOf(int fd, const Trailer& t, uint64_t& value)
{
    Checksum sum;
    if (!AddFileBytes(sum, fd, t.size + t.oldSize))
        return false;
    sum.Add(t.name.data(), t.name.size());
    const std::string fixed = FixedTrailer(t, 0);
    sum.Add(fixed.data(), fixed.size() - 16);
    value = sum.Value();
    return true;
}

// The trailer of a journal, if it has a whole one (its checksum is not
// checked here: that reads the whole content).
bool ReadTrailer(int fd, Trailer& t)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kFirstFixedTrailer))
        return false;
    char end[8];
    if (!GetAt(fd, end, sizeof end, st.st_size - 8))
        return false;
    t.first = std::memcmp(end, kFirstEnd, 8) == 0;
    const size_t fixedSize = t.first ? kFirstFixedTrailer : kFixedTrailer;
    if ((!t.first && std::memcmp(end, kJournalEnd, 8) != 0) || st.st_size < static_cast<off_t>(fixedSize))
        return false;
    char fixed[kFixedTrailer];
    if (!GetAt(fd, fixed, fixedSize, st.st_size - static_cast<off_t>(fixedSize)) ||
        std::memcmp(fixed, t.first ? kFirstMagic : kJournalMagic, 8) != 0)
        return false;
    uint64_t nameLength = 0;
    if (t.first) {
        t.size = static_cast<long long>(GetNumber(fixed + 8));
        t.inode = GetNumber(fixed + 16);
        nameLength = GetNumber(fixed + 24);
        t.checksum = GetNumber(fixed + 32);
    } else {
        t.size = static_cast<long long>(GetNumber(fixed + 8));
        t.oldSize = static_cast<long long>(GetNumber(fixed + 16));
        t.inode = GetNumber(fixed + 24);
        t.links = GetNumber(fixed + 32);
        t.nonce = GetNumber(fixed + 40);
        t.marked = (GetNumber(fixed + 48) & kMarkedFlag) != 0;
        nameLength = GetNumber(fixed + 56);
        t.checksum = GetNumber(fixed + 64);
    }
    const uint64_t content = uint64_t(t.size) + uint64_t(t.oldSize);
    if (t.size < 0 || t.oldSize < 0 || nameLength == 0 || nameLength > kLongestName ||
        content + nameLength + fixedSize != uint64_t(st.st_size))
        return false;
    t.name.assign(nameLength, '\0');
    return GetAt(fd, t.name.data(), nameLength, static_cast<long long>(content));
}

bool IsWhole(int fd, const Trailer& t)
{
    uint64_t value = 0;
    return SumOf(fd, t, value) && value == t.checksum;
}

// A journal's name in full, opened (for writing where this user may), its
// writer's liveness tested: -1 when it cannot be opened (*refused set when
// it is there but this user may not open it), is no regular file, or a live
// writer holds it.
int OpenUnheldJournal(const std::string& path, bool& writable, bool* refused = nullptr, bool* held = nullptr)
{
    if (held)
        *held = false;
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.c_str(), O_RDWR | flags);
    writable = fd >= 0;
    if (fd < 0)
        fd = ::open(path.c_str(), O_RDONLY | flags);
    if (fd < 0) {
        if (refused)
            *refused = errno == EACCES || errno == EPERM;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || IsHeldByWriter(fd)) {
        if (held)
            *held = S_ISREG(st.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether someone other than this descriptor looks at the journal or reads
// from it (FindJournal's hold, which a reader given the journal's content
// keeps while it reads). Taken where the descriptor may write, so that
// nobody starts to look until it is retired; only asked otherwise, which is
// enough for a removal: a reader that opens it after keeps what it opened.
bool LookedAtByAnother(int fd, bool writable)
{
    return (writable ? TryLock(fd, F_WRLCK, kReaderByte) : LookAtLock(fd, F_WRLCK, kReaderByte)) == LockResult::Held;
}

enum class Retired { Removed, Emptied, Held, Failed };

// Removes a journal that can serve no one, or, where the folder keeps this
// user from removing it (a sticky folder, another user's journal), empties
// it: either way no reader or writer will take it for a write to finish. One
// that another reads from is left as it is, for a later look.
Retired Retire(const std::string& path, int fd, bool writable)
{
    if (LookedAtByAnother(fd, writable))
        return Retired::Held;
    if (IsStillNamed(fd, path) && ::unlink(path.c_str()) == 0)
        return Retired::Removed;
    if (writable && ::ftruncate(fd, 0) == 0 && ::fsync(fd) == 0)
        return Retired::Emptied;
    return Retired::Failed;
}

// Whether a journal's name names an emptied journal (a finished or useless
// one whose folder kept its retirer from removing it); nothing opened.
bool IsEmptied(const std::string& path, struct stat& st)
{
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// The journals' names beside target, nothing opened; with `anyFile`, every
// journal in target's folder (a mark names the folder of a journal made
// through another name).
std::vector<std::string> JournalsBeside(const std::string& target, bool anyFile = false)
{
    std::vector<std::string> names;
    const std::string folder = anyFile ? target : FolderOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    // The prefix asks the file system for its longest name: only a folder
    // with a journal in it pays for that.
    std::string prefix;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view entryName(entry->d_name);
        // The journal's own ending is the last ".journal-" of its name: the
        // file's name may hold the words too.
        const size_t journal = entryName.rfind(".journal-");
        if (journal == std::string_view::npos)
            continue;
        if (anyFile) {
            if (journal > 0 && entryName[0] == '.' && IsJournalName(std::string(entryName.substr(journal)), ".journal-"))
                names.push_back(folder + "/" + entry->d_name);
            continue;
        }
        if (prefix.empty())
            prefix = JournalPrefix(target);
        if (IsJournalName(entry->d_name, prefix))
            names.push_back(folder + "/" + entry->d_name);
    }
    ::closedir(dir);
    return names;
}

// What the file is to a journal of its write: torn by it (the journal is
// needed), the old file whole (stopped before a byte changed, or put back
// since), the new file whole, or written since by someone else.
enum class Verdict { Torn, Old, New, ChangedSince, Unreadable };

// Each sector of the file must be what the write leaves when it is stopped
// there (by a kill, a crash, a failing disk or a power cut, which keeps
// some sectors and not others): the new bytes up to a point, the old ones
// after it. A copy of another version fails that in the first sector where
// it differs from both.
Verdict JudgeFile(int file, long long fileSize, int journal, const Trailer& t)
{
    if (t.first)
        return Verdict::Torn;  // the version before kept no old content to judge by
    if (fileSize < std::min(t.size, t.oldSize) || fileSize > std::max(t.size, t.oldSize))
        return Verdict::ChangedSince;
    constexpr long long kSector = 512;
    constexpr long long kSpan = 1 << 20;
    std::vector<char> now(kSpan), fresh(kSpan), old(kSpan);
    bool allOld = fileSize == t.oldSize, allNew = fileSize == t.size;
    for (long long at = 0; at < fileSize; at += kSpan) {
        const long long n = std::min(kSpan, fileSize - at);
        const long long newN = std::clamp(t.size - at, 0LL, n), oldN = std::clamp(t.oldSize - at, 0LL, n);
        if (!GetAt(file, now.data(), size_t(n), at) || !GetAt(journal, fresh.data(), size_t(newN), at) ||
            !GetAt(journal, old.data(), size_t(oldN), t.size + at))
            return Verdict::Unreadable;
        for (long long sector = 0; sector < n; sector += kSector) {
            const long long end = std::min(n, sector + kSector);
            long long i = sector;
            while (i < end && i < newN && now[size_t(i)] == fresh[size_t(i)])
                ++i;
            if (i < end)
                allNew = false;
            for (long long k = sector; allOld && k < end; ++k)
                allOld = k < oldN && now[size_t(k)] == old[size_t(k)];
            for (; i < end; ++i)
                if (i >= oldN || now[size_t(i)] != old[size_t(i)])
                    return Verdict::ChangedSince;
        }
    }
    return allOld ? Verdict::Old : allNew ? Verdict::New : Verdict::Torn;
}

}  // namespace

bool GetAt(int fd, char* data, size_t size, long long at)
{
    for (size_t done = 0; done < size;) {
        const ssize_t r = ::pread(fd, data + done, size - done, static_cast<off_t>(at + static_cast<long long>(done)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            if (r == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(r);
    }
    return true;
}

bool PutAt(int fd, const char* data, size_t size, long long at)
{
    for (size_t done = 0; done < size;) {
        const ssize_t w = ::pwrite(fd, data + done, size - done, static_cast<off_t>(at + static_cast<long long>(done)));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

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

LockResult LookAtLock(int fd, short type, off_t at)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return LockResult::Unsupported;
    return lock.l_type == F_UNLCK ? LockResult::Taken : LockResult::Held;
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

LockResult TakeTurn(int fd, Clock::time_point deadline, Clock::time_point longest)
{
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const LockResult result = TryLock(fd, F_WRLCK, kTurnByte);
        if (result != LockResult::Held)
            return result;
        // Whoever has the turn and waits for reads is waited for as long,
        // and then for its write, a moment more.
        const auto now = Clock::now();
        if (now < longest && LookAtLock(fd, F_WRLCK, kWaitingByte) == LockResult::Held)
            deadline = std::max(deadline, std::min(now + kWait, longest));
        if (now >= deadline)
            return result;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(16));
    }
}

bool IsHeldByWriter(int fd)
{
    // Held shared while it is looked at: its writer holds it exclusively for
    // its whole life.
    const LockResult live = TryLock(fd, F_RDLCK, kLiveByte);
    if (live != LockResult::Unsupported)
        return live == LockResult::Held;
    // A file system without OFD locks: its writers hold their temporaries
    // by flock instead. Taken only to ask, and let go at once.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        return false;
    }
    // Where flock is played by POSIX record locks (an NFS client), an
    // exclusive one needs a descriptor open for writing: one open for
    // reading asks instead whether another process holds such a lock.
    return errno != EBADF || IsLockedByAnotherProcess(fd);
}

bool IsLockedByAnotherProcess(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return ::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

bool HasJournal(const std::string& target)
{
    for (const std::string& path : JournalsBeside(target)) {
        struct stat st {};
        if (!IsEmptied(path, st))
            return true;
    }
    return false;
}

bool HoldShared(int fd, Clock::time_point deadline)
{
    // Behind a writer that waits already: a stream of readers, each holding
    // Content a moment, would otherwise keep it waiting for ever. Looked at,
    // not taken: a writer that comes just after waits for this reader, which
    // is short.
    for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(16))) {
        struct flock turn {};
        turn.l_type = F_RDLCK;
        turn.l_whence = SEEK_SET;
        turn.l_start = kTurnByte;
        turn.l_len = 1;
        if (::fcntl(fd, F_OFD_GETLK, &turn) != 0 || turn.l_type == F_UNLCK)
            break;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
    }
    return LockBy(fd, F_RDLCK, kContentByte, deadline) != LockResult::Held;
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


namespace {

// A user's name for a message ("user 4243" where the machine has none).
std::string UserWords(uid_t uid)
{
    struct passwd pw {}, *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name && *found->pw_name)
        return found->pw_name;
    return "user " + std::to_string(uid);
}

}  // namespace

std::string StoppedSaveWords(uid_t writer, uid_t owner)
{
    std::string words = "a save of it by " + (writer == uid_t(-1) ? std::string("another user") : UserWords(writer)) +
                        " was stopped half way, and you have no permission to finish it";
    if (writer == uid_t(-1) || writer == owner)
        return words + "; " + UserWords(owner) + " can, by opening it";
    return words + "; " + UserWords(writer) + " or " + UserWords(owner) + " can, by opening it";
}

std::string JournalPrefix(const std::string& target)
{
    return "." + FitName(FolderOf(target), BaseOf(target), kJournalSuffixRoom) + ".journal-";
}

bool IsJournalName(const std::string& name, const std::string& prefix)
{
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string rest = name.substr(prefix.size());
    const size_t dash = rest.find('-');
    return dash != 0 && dash != std::string::npos && rest.find_first_not_of("0123456789") == dash &&
           dash + 1 < rest.size() && rest.find_first_not_of("0123456789", dash + 1) == std::string::npos;
}

bool SealJournal(int fd, const JournalSeal& seal)
{
    Trailer t;
    t.size = seal.size;
    t.oldSize = static_cast<long long>(seal.old.size());
    t.inode = seal.inode;
    t.links = seal.links;
    t.nonce = seal.nonce;
    t.marked = seal.marked;
    t.name = seal.name;
    if (!PutAt(fd, seal.old.data(), seal.old.size(), seal.size))
        return false;
    uint64_t checksum = 0;
    if (!SumOf(fd, t, checksum))
        return false;
    const std::string trailer = t.name + FixedTrailer(t, checksum);
    const long long at = t.size + t.oldSize;
    return PutAt(fd, trailer.data(), trailer.size(), at) && ::ftruncate(fd, static_cast<off_t>(at + static_cast<long long>(trailer.size()))) == 0;
}

uint64_t NewNonce()
{
    uint64_t nonce = 0;
    while (nonce == 0)
        if (::getrandom(&nonce, sizeof nonce, 0) != static_cast<ssize_t>(sizeof nonce))
            nonce = (uint64_t(::getpid()) << 32) ^ uint64_t(Clock::now().time_since_epoch().count()) ^ gJournalCounter++;
    return nonce;
}

Mark ReadMark(const std::string& name)
{
    Mark mark;
    char value[4200];
    const ssize_t n = ::getxattr(name.c_str(), kMark, value, sizeof value - 1);
    if (n < 0) {
        mark.supported = errno != ENOTSUP;
        mark.readable = errno == ENODATA || errno == ENOTSUP;
        return mark;
    }
    value[n] = 0;
    // "<16 hex digits> <folder>"
    char* end = nullptr;
    mark.present = true;
    mark.nonce = std::strtoull(value, &end, 16);
    if (end == value + 16 && *end == ' ')
        mark.folder = end + 1;
    return mark;
}

int PutMark(int target, uint64_t nonce, const std::string& folder)
{
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(nonce));
    const std::string value = std::string(hex) + " " + folder;
    if (::fsetxattr(target, kMark, value.data(), value.size(), 0) == 0)
        return 1;
    return errno == ENOTSUP ? 0 : -1;
}

void TakeOffMark(int target, uint64_t nonce)
{
    char value[4200];
    const ssize_t n = ::fgetxattr(target, kMark, value, sizeof value - 1);
    if (n < 16)
        return;
    value[n] = 0;
    if (std::strtoull(value, nullptr, 16) == nonce)
        ::fremovexattr(target, kMark);
}

bool NameJournal(const std::string& temporary, const std::string& target, std::string& journal)
{
    const std::string prefix = FolderOf(target) + "/" + JournalPrefix(target) + std::to_string(::getpid()) + "-";
    for (;;) {
        journal = prefix + std::to_string(gJournalCounter++);
        // Never over another's journal: a name taken makes another.
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, journal.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system that cannot rename without replacing: a new link
        // can no more be made over a name.
        if (::link(temporary.c_str(), journal.c_str()) == 0) {
            ::unlink(temporary.c_str());
            return true;
        }
        if (errno == EEXIST)
            continue;
        if (errno != EPERM && errno != ENOTSUP)
            return false;
        // Nor links: the name is looked at first.
        struct stat st {};
        if (::lstat(journal.c_str(), &st) == 0)
            continue;
        return ::rename(temporary.c_str(), journal.c_str()) == 0;
    }
}

namespace {

unsigned RightsOf(acl_entry_t entry)
{
    acl_permset_t set = nullptr;
    if (::acl_get_permset(entry, &set) != 0)
        return 0;
    return (::acl_get_perm(set, ACL_READ) == 1 ? 4u : 0u) | (::acl_get_perm(set, ACL_WRITE) == 1 ? 2u : 0u) |
           (::acl_get_perm(set, ACL_EXECUTE) == 1 ? 1u : 0u);
}

bool AddEntry(acl_t& acl, acl_tag_t tag, unsigned id, unsigned rights)
{
    acl_entry_t entry = nullptr;
    acl_permset_t set = nullptr;
    if (::acl_create_entry(&acl, &entry) != 0 || ::acl_set_tag_type(entry, tag) != 0 || ::acl_get_permset(entry, &set) != 0 ||
        ::acl_clear_perms(set) != 0)
        return false;
    if ((rights & 4) && ::acl_add_perm(set, ACL_READ) != 0)
        return false;
    if ((rights & 2) && ::acl_add_perm(set, ACL_WRITE) != 0)
        return false;
    if (tag == ACL_USER || tag == ACL_GROUP) {
        const id_t qualifier = id;
        if (::acl_set_qualifier(entry, &qualifier) != 0)
            return false;
    }
    return ::acl_set_permset(entry, set) == 0;
}

}  // namespace

void GiveJournalRights(int journal, int target, const struct stat& t, mode_t allowed)
{
    struct stat j {};
    if (::fstat(journal, &j) != 0)
        return;
    // Its writer's alone until the rights are set: a default ACL of the
    // folder may have let in more.
    ::fchmod(journal, 0600);
    // The target's group class is the journal's only where the journal has
    // the target's group: another group's members may not read it.
    const bool sameGroup = j.st_gid == t.st_gid || ::fchown(journal, static_cast<uid_t>(-1), t.st_gid) == 0;
    const unsigned mayUser = (allowed >> 6) & 6, mayGroup = (allowed >> 3) & 6, mayOther = allowed & 6;

    // The target's ACL, or where it has none (or its file system keeps
    // none), the one its mode stands for.
    acl_t from = ::acl_get_fd(target);
    if (!from)
        from = ::acl_from_mode(t.st_mode);
    if (!from)
        return;
    unsigned mask = 7, owner = 0, groupObj = 0, other = 0;
    struct Named {
        acl_tag_t tag;
        unsigned id;
        unsigned rights;
    };
    std::vector<Named> found, named;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(from, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (::acl_get_tag_type(entry, &tag) != 0)
            continue;
        const unsigned rights = RightsOf(entry);
        if (tag == ACL_MASK)
            mask = rights;
        else if (tag == ACL_USER_OBJ)
            owner = rights;
        else if (tag == ACL_GROUP_OBJ)
            groupObj = rights;
        else if (tag == ACL_OTHER)
            other = rights;
        else if (tag == ACL_USER || tag == ACL_GROUP) {
            void* qualifier = ::acl_get_qualifier(entry);
            if (!qualifier)
                continue;
            const unsigned id = tag == ACL_USER ? unsigned(*static_cast<uid_t*>(qualifier)) : unsigned(*static_cast<gid_t*>(qualifier));
            ::acl_free(qualifier);
            found.push_back({tag, id, rights});
        }
    }
    ::acl_free(from);

    // Reading and writing only, as the target lets each one in effect.
    const auto name = [&](acl_tag_t tag, unsigned id, unsigned rights) {
        if (rights == 0)
            return;
        for (Named& e : named)
            if (e.tag == tag && e.id == id) {
                e.rights |= rights;
                return;
            }
        named.push_back({tag, id, rights});
    };
    for (const Named& e : found)
        if (e.tag == ACL_GROUP || e.id != j.st_uid)
            name(e.tag, e.id, e.rights & mask & mayGroup);
    // The target's owner, when the journal is another's.
    if (t.st_uid != j.st_uid)
        name(ACL_USER, unsigned(t.st_uid), owner & mayUser);
    // The target's group, by name where the journal cannot have it.
    const unsigned groupRights = groupObj & mask & mayGroup;
    if (!sameGroup)
        name(ACL_GROUP, unsigned(t.st_gid), groupRights);
    const unsigned group = sameGroup ? groupRights : 0;
    const unsigned others = other & mayOther;

    acl_t acl = ::acl_init(static_cast<int>(4 + named.size()));
    bool built = acl && AddEntry(acl, ACL_USER_OBJ, 0, 6) && AddEntry(acl, ACL_GROUP_OBJ, 0, group) &&
                 AddEntry(acl, ACL_OTHER, 0, others);
    for (const Named& e : named)
        built = built && AddEntry(acl, e.tag, e.id, e.rights);
    // The mask the system makes the mode's group bits: the union of the
    // group class.
    if (built && !named.empty())
        built = ::acl_calc_mask(&acl) == 0;
    // A file system that keeps no ACL keeps the mode's rights alone: the
    // named ones are then left out, and a reader or writer they would have
    // let in is told that the save was stopped and by whom.
    if (!built || ::acl_set_fd(journal, acl) != 0)
        ::fchmod(journal, 0600 | (group << 3) | others);
    if (acl)
        ::acl_free(acl);
}

FoundJournal::FoundJournal(FoundJournal&& o) noexcept
    : path(std::move(o.path)), fd(o.fd), writable(o.writable), size(o.size), nonce(o.nonce), marked(o.marked),
      blocked(std::move(o.blocked)), live(o.live)
{
    o.fd = -1;
}

FoundJournal& FoundJournal::operator=(FoundJournal&& o) noexcept
{
    if (this != &o) {
        if (fd >= 0)
            ::close(fd);
        path = std::move(o.path);
        fd = o.fd;
        writable = o.writable;
        size = o.size;
        nonce = o.nonce;
        marked = o.marked;
        blocked = std::move(o.blocked);
        live = o.live;
        o.fd = -1;
    }
    return *this;
}

FoundJournal::~FoundJournal()
{
    if (fd >= 0)
        ::close(fd);
}

namespace {

// Whether the journal's folder holds, under any name, the file of inode
// `inode` still carrying the mark of the journal's write: the journal's file
// renamed away, whose journal it still is.
bool CarriesNonceBeside(const std::string& journal, uint64_t inode, uint64_t nonce)
{
    const std::string folder = FolderOf(journal);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool carries = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (uint64_t(entry->d_ino) != inode)
            continue;
        const std::string name = folder + "/" + entry->d_name;
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_ino) != inode)
            continue;
        const Mark mark = ReadMark(name);
        if (mark.present && mark.nonce == nonce) {
            carries = true;
            break;
        }
    }
    ::closedir(dir);
    return carries;
}

}  // namespace

bool FindJournal(const std::string& name, const struct stat& file, FoundJournal& found)
{
    found = FoundJournal();
    const std::string base = BaseOf(name);
    const Mark mark = ReadMark(name);
    // Nothing is decided for a file whose mark this user cannot see.
    if (!mark.readable)
        return false;
    // Beside the name first; then, for a write made through another name of
    // the file, in the folder its mark names.
    std::vector<std::string> candidates = JournalsBeside(name);
    const size_t besideCount = candidates.size();
    bool markFolderSeen = false;
    if (mark.present && !mark.folder.empty()) {
        struct stat folder {};
        markFolderSeen = ::stat(mark.folder.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) &&
                         ::access(mark.folder.c_str(), R_OK | X_OK) == 0;
        for (std::string& path : JournalsBeside(mark.folder, true))
            candidates.push_back(std::move(path));
    }
    std::vector<ino_t> seen;
    uid_t refusedBy = uid_t(-1);
    bool refused = false, unsure = false, live = false;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::string& path = candidates[i];
        const bool beside = i < besideCount;
        // An emptied one is passed by unopened: nobody waits for it, and its
        // own writer removes it.
        struct stat emptied {};
        if (IsEmptied(path, emptied))
            continue;
        bool writable = false, closed = false, held = false;
        const int fd = OpenUnheldJournal(path, writable, &closed, &held);
        if (fd < 0) {
            // A write of this file under way: its mark says so, or a
            // journal of its name is held (whether or not the mark is there
            // yet, or still: a reader that looked between its putting and
            // the journal's naming may have taken it for a leftover).
            live = live || (held && (mark.present || beside));
            // One this user may not open is a stopped save of this file where
            // the file says so (its mark), or where it can say nothing (no
            // user attributes) and the journal has its name.
            struct stat st {};
            if (closed && (mark.present || (!mark.supported && beside)) && ::stat(path.c_str(), &st) == 0) {
                refused = true;
                refusedBy = st.st_uid;
            }
            // A live writer's, or one gone meanwhile: the mark is left be.
            unsure = unsure || !closed;
            continue;
        }
        // Held while it is looked at, and by a reader given its content
        // while it reads: no retirer empties it under them.
        TryLock(fd, F_RDLCK, kReaderByte);
        struct stat st {};
        Trailer t;
        const bool sealed = ReadTrailer(fd, t);
        // Emptied between the look at its name and the hold.
        if (::fstat(fd, &st) != 0 || st.st_size == 0 || std::find(seen.begin(), seen.end(), st.st_ino) != seen.end() ||
            (!beside && (!sealed || !t.marked || !mark.present || t.nonce != mark.nonce))) {
            ::close(fd);
            continue;
        }
        seen.push_back(st.st_ino);
        // Another file's, whose name begins as this one's does.
        if (sealed && beside && t.name != base) {
            ::close(fd);
            continue;
        }
        // Whose write it is: the file carries its nonce, or where neither
        // could carry one, the file has its inode.
        const bool ours = sealed && (t.marked ? mark.present && mark.nonce == t.nonce : !mark.present && t.inode == uint64_t(file.st_ino));
        if (sealed && !ours && t.inode != uint64_t(file.st_ino) &&
            (t.links > 1 || (t.marked && CarriesNonceBeside(path, t.inode, t.nonce)))) {
            // Of a file with other names, or renamed away (still carrying
            // its write's mark beside it), since replaced under this name:
            // its file may be torn under another name still, which finishes
            // it.
            ::close(fd);
            continue;
        }
        const bool whole = ours && IsWhole(fd, t);
        std::string why = sealed && !ours ? " before the file was replaced by another." : " before it was whole.";
        if (whole) {
            const int named = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            struct stat now {};
            const Verdict verdict = named >= 0 && ::fstat(named, &now) == 0 && SameFile(now, file)
                                        ? JudgeFile(named, now.st_size, fd, t)
                                        : Verdict::Unreadable;
            if (named >= 0)
                ::close(named);
            if (verdict == Verdict::Unreadable) {
                unsure = true;
                ::close(fd);
                continue;
            }
            // Writes in place take turns, and each finishes the one before
            // it: two such journals mean an older one was never retired. The
            // newer is the file's latest write.
            struct stat kept {};
            if (verdict == Verdict::Torn &&
                (found.fd < 0 || (::fstat(found.fd, &kept) == 0 && kept.st_mtim.tv_sec <= st.st_mtim.tv_sec))) {
                if (found.fd >= 0)
                    Retire(found.path, found.fd, found.writable);
                FoundJournal newer;
                newer.path = path;
                newer.fd = fd;
                newer.writable = writable;
                newer.size = t.size;
                newer.nonce = t.nonce;
                newer.marked = t.marked;
                found = std::move(newer);
                continue;
            }
            // Not needed: the file is whole. Only one who may write it takes
            // the mark off and the journal away.
            if (!writable) {
                ::close(fd);
                continue;
            }
            why = verdict == Verdict::Old    ? " before a byte of it changed, or the old file was put back since."
                  : verdict == Verdict::New  ? " when it was whole."
                  : verdict == Verdict::Torn ? ", older than another stopped write of it."
                                             : ", and the file was written by someone else since.";
            if (t.marked) {
                const int target = ::open(name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                if (target >= 0) {
                    TakeOffMark(target, t.nonce);
                    ::fsync(target);
                    ::close(target);
                }
            }
        }
        // Of no use to anyone: cut, damaged, for a file since replaced, or not
        // needed.
        const Retired retired = Retire(path, fd, writable);
        if (retired == Retired::Removed || retired == Retired::Emptied)
            Report(std::string(retired == Retired::Removed ? "Removed " : "Emptied ") + path + ", left by a write of " +
                   name + " that was stopped" + why);
        ::close(fd);
    }
    found.live = live;
    if (found.fd >= 0)
        return true;
    // A mark whose journal is not where it says (its folder is there, the
    // journal gone) is a leftover; one whose folder this user cannot look
    // into is a stopped save all the same.
    if (refused || (mark.present && !markFolderSeen))
        found.blocked = StoppedSaveWords(refused ? refusedBy : uid_t(-1), file.st_uid);
    else if (mark.present && !unsure) {
        const int target = ::open(name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (target >= 0) {
            TakeOffMark(target, mark.nonce);
            ::close(target);
        }
    }
    return false;
}

bool ApplyJournal(const std::string& name, int target, FoundJournal& journal)
{
    std::vector<char> buffer(size_t(1) << 20);
    for (long long at = 0; at < journal.size;) {
        const size_t n = static_cast<size_t>(std::min<long long>(journal.size - at, static_cast<long long>(buffer.size())));
        if (!GetAt(journal.fd, buffer.data(), n, at) || !PutAt(target, buffer.data(), n, at))
            return false;
        at += static_cast<long long>(n);
    }
    if (::ftruncate(target, static_cast<off_t>(journal.size)) != 0 || ::fsync(target) != 0)
        return false;
    // The mark goes first and for good: a mark left without its journal is
    // a leftover, a journal left without its mark a write that ended.
    if (journal.marked) {
        TakeOffMark(target, journal.nonce);
        if (::fsync(target) != 0)
            return false;
    }
    // A journal left whole after its write was finished would finish it
    // again over whatever the file holds next: that is a failure.
    const Retired retired = Retire(journal.path, journal.fd, journal.writable);
    const int err = retired == Retired::Held ? EWOULDBLOCK : errno;
    Report("Finished the write of " + name + " that was stopped inside it, from " + journal.path +
           (retired == Retired::Removed   ? "."
            : retired == Retired::Emptied ? ", which was emptied."
                                          : ", which could not be removed."));
    errno = err;
    return retired == Retired::Removed || retired == Retired::Emptied;
}

void RecoverBeforeWriting(const std::string& target)
{
    // Most files have no journal beside them and no mark, and a journal its
    // writer still holds is of a write in progress: nothing is waited for
    // then. An emptied one costs a look at its name: its own writer removes
    // it, and nobody else waits for it or opens it.
    bool stopped = ReadMark(target).present;
    const uid_t self = ::geteuid();
    for (const std::string& path : JournalsBeside(target)) {
        struct stat st {};
        if (IsEmptied(path, st)) {
            if (st.st_uid == self)
                ::unlink(path.c_str());
            continue;
        }
        if (stopped)
            continue;
        bool writable = false;
        const int fd = OpenUnheldJournal(path, writable);
        if (fd >= 0) {
            ::close(fd);
            stopped = true;
        }
    }
    if (!stopped)
        return;
    const int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    // A writer that holds the file past the wait is alive: its journal is
    // no stopped writer's.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && HoldExclusive(fd, Clock::now() + kWait) && IsStillNamed(fd, target)) {
        FoundJournal journal;
        if (FindJournal(target, st, journal) && journal.writable)
            ApplyJournal(target, fd, journal);
    }
    ::close(fd);
}

void Report(const std::string& line)
{
    if (const RecoveryReport report = gRecoveryReport)
        report(line);
}

}  // namespace qs::storage::inplace
