#include "InPlaceJournal.h"

#include "FileReplacementTesting.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <acl/libacl.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>
#include <zlib.h>

namespace qs::storage {

namespace {
std::atomic<RecoveryReport> gRecoveryReport{nullptr};
std::atomic<LookHook> gLookHook{nullptr};
}  // namespace

void SetRecoveryReport(RecoveryReport report)
{
    gRecoveryReport = report;
}

void SetLookHook(LookHook hook)
{
    gLookHook = hook;
}

}  // namespace qs::storage

namespace qs::storage::inplace {

namespace {

std::atomic<unsigned long> gJournalCounter{0};

// Room a journal's name keeps after the target's: ".", ".journal-", a
// process id and a counter of up to 20 digits each, and the dash between.
constexpr long kJournalSuffixRoom = 1 + 9 + 20 + 1 + 20;

// The trailer's fixed part, after the target's name: magic, the new and the
// old content's sizes, the target's inode, the version before's number of
// its names, the write's nonce, flags (none now), the name's length, the
// checksum, an end mark; little-endian. The version before's kind
// ("QSJEND02", its own checksum) is still finished where the file carries
// its mark; the oldest ("QSJEND01") is only told apart.
constexpr char kJournalMagic[8] = {'Q', 'S', 'J', 'O', 'U', 'R', 'N', '3'};
constexpr char kJournalEnd[8] = {'Q', 'S', 'J', 'E', 'N', 'D', '0', '3'};
constexpr char kSecondMagic[8] = {'Q', 'S', 'J', 'O', 'U', 'R', 'N', '2'};
constexpr char kSecondEnd[8] = {'Q', 'S', 'J', 'E', 'N', 'D', '0', '2'};
constexpr char kFirstEnd[8] = {'Q', 'S', 'J', 'E', 'N', 'D', '0', '1'};
constexpr size_t kFixedTrailer = 80;
constexpr uint64_t kLongestName = 4096;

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

// The checksum of the version before's kind of journal, which only checks it.
struct OlderSum {
    uint64_t hash = 0x51ed270b27a4b1c3ULL, tail = 0;
    unsigned pending = 0;
    void Add(const char* p, size_t size)
    {
        for (; size > 0; --size, ++p) {
            tail |= uint64_t(static_cast<unsigned char>(*p)) << (8 * pending);
            if (++pending == 8) {
                hash ^= tail * 0x9e3779b97f4a7c15ULL;
                hash = ((hash << 31) | (hash >> 33)) * 0xc2b2ae3d27d4eb4fULL;
                tail = 0;
                pending = 0;
            }
        }
    }
    uint64_t Value() const
    {
        uint64_t h = hash ^ (tail * 0x9e3779b97f4a7c15ULL) ^ pending;
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9ULL;
        return h ^ (h >> 32);
    }
};

// A journal's checksum as it is computed: zlib's crc32, or for the version
// before's kind its own.
struct Sum {
    bool older = false;
    uLong crc = ::crc32(0L, Z_NULL, 0);
    OlderSum before;
    void Add(const char* p, size_t size)
    {
        if (older)
            before.Add(p, size);
        else
            crc = ::crc32_z(crc, reinterpret_cast<const Bytef*>(p), size);
    }
    uint64_t Value() const { return older ? before.Value() : uint64_t(crc); }
};

// Adds bytes [at, at + size) of the file to the sum; false (errno set) when
// they cannot all be read.
bool AddFileBytes(Sum& sum, int fd, long long at, long long size)
{
    std::vector<char> buffer(size_t(1) << 20);
    for (const long long end = at + size; at < end;) {
        const size_t n = static_cast<size_t>(std::min<long long>(end - at, static_cast<long long>(buffer.size())));
        if (!GetAt(fd, buffer.data(), n, at))
            return false;
        sum.Add(buffer.data(), n);
        at += static_cast<long long>(n);
    }
    return true;
}

enum class Kind { First, Second, Third };

struct Trailer {
    Kind kind = Kind::Third;
    long long size = 0;   // of the new content
    long long oldSize = 0;
    uint64_t inode = 0;
    uint64_t links = 0;   // the version before's: the target's number of names
    uint64_t nonce = 0;
    uint64_t flags = 0;   // the version before's: 1, its file was marked
    std::string name;
    uint64_t checksum = 0;
};

// The fixed part's numbers for a trailer.
std::string FixedTrailer(const Trailer& t, uint64_t checksum)
{
    const bool second = t.kind == Kind::Second;
    std::string fixed(kFixedTrailer, '\0');
    std::memcpy(fixed.data(), second ? kSecondMagic : kJournalMagic, 8);
    PutNumber(fixed.data() + 8, static_cast<uint64_t>(t.size));
    PutNumber(fixed.data() + 16, static_cast<uint64_t>(t.oldSize));
    PutNumber(fixed.data() + 24, t.inode);
    PutNumber(fixed.data() + 32, t.links);
    PutNumber(fixed.data() + 40, t.nonce);
    PutNumber(fixed.data() + 48, t.flags);
    PutNumber(fixed.data() + 56, t.name.size());
    PutNumber(fixed.data() + 64, checksum);
    std::memcpy(fixed.data() + 72, second ? kSecondEnd : kJournalEnd, 8);
    return fixed;
}

// The checksum a whole journal with this trailer holds: over the new and
// old content, the name and the trailer's numbers; *newSum and *oldSum,
// where asked, the new and the old content's alone (crc32 is summed in
// parts and the parts joined).
bool SumOf(int fd, const Trailer& t, uint64_t& value, uint32_t* newSum = nullptr, uint32_t* oldSum = nullptr)
{
    Sum sum, old;
    sum.older = old.older = t.kind != Kind::Third;
    if (!AddFileBytes(sum, fd, 0, t.size) || !AddFileBytes(sum.older ? sum : old, fd, t.size, t.oldSize))
        return false;
    if (newSum)
        *newSum = static_cast<uint32_t>(sum.crc);
    if (oldSum)
        *oldSum = static_cast<uint32_t>(old.crc);
    if (!sum.older)
        sum.crc = ::crc32_combine(sum.crc, old.crc, static_cast<z_off_t>(t.oldSize));
    sum.Add(t.name.data(), t.name.size());
    const std::string fixed = FixedTrailer(t, 0);
    sum.Add(fixed.data(), fixed.size() - 16);
    value = sum.Value();
    return true;
}

// The trailer of a journal, if it has a whole one (its checksum is not
// checked here: that reads the whole content). The oldest kind's is only
// told by its end mark.
bool ReadTrailer(int fd, Trailer& t)
{
    struct stat st {};
    char end[8], fixed[kFixedTrailer];
    if (::fstat(fd, &st) != 0 || st.st_size < 8 || !GetAt(fd, end, sizeof end, st.st_size - 8))
        return false;
    t.kind = std::memcmp(end, kFirstEnd, 8) == 0    ? Kind::First
             : std::memcmp(end, kSecondEnd, 8) == 0 ? Kind::Second
                                                    : Kind::Third;
    if (t.kind == Kind::First)
        return true;
    if (st.st_size < static_cast<off_t>(kFixedTrailer) ||
        !GetAt(fd, fixed, kFixedTrailer, st.st_size - static_cast<off_t>(kFixedTrailer)) ||
        std::memcmp(fixed, t.kind == Kind::Second ? kSecondMagic : kJournalMagic, 8) != 0 ||
        std::memcmp(fixed + 72, t.kind == Kind::Second ? kSecondEnd : kJournalEnd, 8) != 0)
        return false;
    t.size = static_cast<long long>(GetNumber(fixed + 8));
    t.oldSize = static_cast<long long>(GetNumber(fixed + 16));
    t.inode = GetNumber(fixed + 24);
    t.links = GetNumber(fixed + 32);
    t.nonce = GetNumber(fixed + 40);
    t.flags = GetNumber(fixed + 48);
    const uint64_t nameLength = GetNumber(fixed + 56);
    t.checksum = GetNumber(fixed + 64);
    const uint64_t content = uint64_t(t.size) + uint64_t(t.oldSize);
    if (t.size < 0 || t.oldSize < 0 || nameLength == 0 || nameLength > kLongestName ||
        content + nameLength + kFixedTrailer != uint64_t(st.st_size))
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
    if (IsHeldHere(path)) {
        if (held)
            *held = true;
        errno = EWOULDBLOCK;
        return -1;
    }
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

enum class Retired { Removed, Emptied, Held, Failed };

// The folder of a journal's link (the link is "file" in it).
std::string LinkFolderOf(const std::string& journal)
{
    return journal + kLinkSuffix;
}

// Removes a journal that can serve no one, or, where the folder keeps this
// user from removing it (a sticky folder), empties it; then its link, where
// this user may. One that another looks at or reads from (Find's hold) is
// left for a later look: the hold is taken where this descriptor may write,
// so nobody starts to look meanwhile, and only asked otherwise, enough for
// a removal. One with other names is no journal a writer made (he names it
// once), and emptying it would empty them: it is only removed.
Retired Retire(const std::string& path, int fd, bool writable)
{
    if ((writable ? TryLock(fd, F_WRLCK, kReaderByte) : LookAtLock(fd, F_WRLCK, kReaderByte)) == LockResult::Held)
        return Retired::Held;
    Retired retired = Retired::Failed;
    struct stat st {};
    if (IsStillNamed(fd, path) && ::unlink(path.c_str()) == 0)
        retired = Retired::Removed;
    else if (writable && ::fstat(fd, &st) == 0 && st.st_nlink == 1 && ::ftruncate(fd, 0) == 0 && ::fsync(fd) == 0)
        retired = Retired::Emptied;
    const int err = errno;
    if (retired != Retired::Failed)
        RemoveLink(path);
    errno = err;
    return retired;
}

void ReportRetired(Retired retired, const std::string& path, const std::string& words)
{
    if (retired == Retired::Removed || retired == Retired::Emptied)
        Report(std::string(retired == Retired::Removed ? "Removed " : "Emptied ") + path + words);
}

// Whether a journal's name names an emptied journal (a finished or useless
// one whose folder kept its retirer from removing it); nothing opened.
bool IsEmptied(const std::string& path, struct stat& st)
{
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// What a journal's link says of the file: none made; the file itself;
// another file that still has a name elsewhere (moved away, or the original
// of a copy); or a file whose only name left is the link (deleted, or
// replaced by a rename).
enum class Link { None, Ours, Another, Gone };

Link LinkFor(const std::string& journal, const struct stat& file)
{
    // Only a link folder the journal's writer made speaks for his journal:
    // where none could be made, another may make one of that name.
    struct stat st {}, folder {}, made {};
    if (::lstat(journal.c_str(), &made) != 0 || ::lstat(LinkFolderOf(journal).c_str(), &folder) != 0 ||
        !S_ISDIR(folder.st_mode) || folder.st_uid != made.st_uid || ::lstat((LinkFolderOf(journal) + "/file").c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return Link::None;
    if (SameFile(st, file))
        return Link::Ours;
    return st.st_nlink > 1 ? Link::Another : Link::Gone;
}

// Whether an entry is a journal's link folder; *journal: the journal's name.
bool IsLinkFolderName(std::string_view entry, std::string& journal)
{
    const std::string_view suffix(kLinkSuffix);
    if (entry.size() <= suffix.size() || entry.substr(entry.size() - suffix.size()) != suffix || entry[0] != '.')
        return false;
    entry.remove_suffix(suffix.size());
    const size_t at = entry.rfind(".journal-");
    journal = std::string(entry);
    return at != std::string_view::npos && IsNumberedName(std::string(entry.substr(at)), ".journal-");
}

// Retires, where this user may, what the saves of the folder's files left
// that serves no one: a link whose journal is gone or emptied (the journal
// is named before its link is made and removed before it), and the journal
// and link of a file that is gone (deleted, or replaced by a rename), which
// nobody opens again and whose link keeps the deleted file's space.
void RetireLeftoversOfGoneSaves(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> journals;
    std::string journal;
    while (const dirent* entry = ::readdir(dir))
        if (IsLinkFolderName(entry->d_name, journal))
            journals.push_back(folder + "/" + journal);
    ::closedir(dir);
    for (const std::string& path : journals) {
        struct stat st {};
        bool writable = false;
        if (::lstat(path.c_str(), &st) != 0 ? errno == ENOENT : IsEmptied(path, st)) {
            RemoveLink(path);
            continue;
        }
        const int fd = LinkFor(path, {}) == Link::Gone ? OpenUnheldJournal(path, writable) : -1;
        if (fd < 0)
            continue;
        TryLock(fd, F_RDLCK, kReaderByte);
        Trailer t;
        const std::string file = ReadTrailer(fd, t) && !t.name.empty() ? folder + "/" + t.name : std::string("a file");
        ReportRetired(Retire(path, fd, writable), path,
                      ", left by a write of " + file + " that was stopped before its file was deleted or replaced.");
        ::close(fd);
    }
}

// The journals' names beside target (no link folders), nothing opened.
std::vector<std::string> JournalsBeside(const std::string& target)
{
    std::vector<std::string> names;
    const std::string folder = FolderOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    // The prefix asks the file system for its longest name: only a folder
    // with a journal (the last ".journal-" of a name) pays for that.
    std::string prefix;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(".journal-") == std::string::npos)
            continue;
        if (prefix.empty())
            prefix = JournalPrefix(target);
        if (IsNumberedName(name, prefix))
            names.push_back(folder + "/" + name);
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

namespace {

// A lock of the one byte at `at`.
struct flock ByteLock(short type, off_t at)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    return lock;
}

}  // namespace

LockResult TryLock(int fd, short type, off_t at)
{
    struct flock lock = ByteLock(type, at);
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
    struct flock lock = ByteLock(type, at);
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return LockResult::Unsupported;
    return lock.l_type == F_UNLCK ? LockResult::Taken : LockResult::Held;
}

void Unlock(int fd, off_t at)
{
    struct flock lock = ByteLock(F_UNLCK, at);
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

namespace {

std::mutex gHeldHereMutex;
std::set<std::pair<dev_t, ino_t>> gHeldHere;

}  // namespace

int CreateHeldHere(const std::string& path)
{
    std::lock_guard<std::mutex> guard(gHeldHereMutex);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0)
        gHeldHere.emplace(st.st_dev, st.st_ino);
    return fd;
}

void LetGoHere(dev_t dev, ino_t ino)
{
    std::lock_guard<std::mutex> guard(gHeldHereMutex);
    gHeldHere.erase({dev, ino});
}

bool IsHeldHere(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    std::lock_guard<std::mutex> guard(gHeldHereMutex);
    return gHeldHere.count({st.st_dev, st.st_ino}) != 0;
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
    const std::vector<std::string> names = JournalsBeside(target);
    struct stat st {};
    return std::any_of(names.begin(), names.end(), [&](const std::string& path) { return !IsEmptied(path, st); });
}

bool HoldShared(int fd, Clock::time_point deadline)
{
    // Behind a writer that waits already: a stream of readers, each holding
    // Content a moment, would otherwise keep it waiting for ever. Looked at,
    // not taken: a writer that comes just after waits for this reader, which
    // is short.
    for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(16))) {
        if (LookAtLock(fd, F_RDLCK, kTurnByte) != LockResult::Held)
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
    if (owner == uid_t(-1))
        return words;
    if (writer == uid_t(-1) || writer == owner)
        return words + "; " + UserWords(owner) + " can, by opening it";
    return words + "; " + UserWords(writer) + " or " + UserWords(owner) + " can, by opening it";
}

std::string JournalPrefix(const std::string& target)
{
    return "." + FitName(FolderOf(target), BaseOf(target), kJournalSuffixRoom) + ".journal-";
}

bool IsNumberedName(const std::string& name, const std::string& prefix)
{
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string rest = name.substr(prefix.size());
    const size_t dash = rest.find('-');
    return dash != 0 && dash != std::string::npos && rest.find_first_not_of("0123456789") == dash &&
           dash + 1 < rest.size() && rest.find_first_not_of("0123456789", dash + 1) == std::string::npos;
}

bool SealJournal(int fd, const JournalSeal& seal, uint32_t* newSum, uint32_t* oldSum)
{
    Trailer t;
    t.size = seal.size;
    t.oldSize = static_cast<long long>(seal.old.size());
    t.inode = seal.inode;
    t.nonce = seal.nonce;
    t.name = seal.name;
    if (!PutAt(fd, seal.old.data(), seal.old.size(), seal.size))
        return false;
    uint64_t checksum = 0;
    if (!SumOf(fd, t, checksum, newSum, oldSum))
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

namespace {

constexpr size_t kLongestMark = 8192;

// A mark's value: "3 <nonce> <old size> <old crc32> <new size> <new crc32>
// <writer's uid, decimal> <journal>" (the rest in hex), the same without the
// writer after "2 ", or the version before's "<nonce> <folder>" (16 hex
// digits). False for none of them.
bool ParseMark(const char* value, Mark& mark)
{
    unsigned long long nonce = 0, oldSize = 0, newSize = 0;
    unsigned oldSum = 0, newSum = 0, writer = 0;
    int at = -1;
    if ((std::sscanf(value, "3 %16llx %llx %8x %llx %8x %u %n", &nonce, &oldSize, &oldSum, &newSize, &newSum, &writer, &at) == 6 ||
         std::sscanf(value, "2 %16llx %llx %8x %llx %8x %n", &nonce, &oldSize, &oldSum, &newSize, &newSum, &at) == 5) &&
        at > 0) {
        mark.writer = value[0] == '3' ? static_cast<long long>(writer) : -1;
        mark.nonce = nonce;
        mark.oldSize = static_cast<long long>(oldSize);
        mark.newSize = static_cast<long long>(newSize);
        mark.oldSum = oldSum;
        mark.newSum = newSum;
        mark.journal = value + at;
        return true;
    }
    char* end = nullptr;
    mark.nonce = std::strtoull(value, &end, 16);
    mark.older = true;
    if (end == value + 16 && *end == ' ')
        mark.folder = end + 1;
    return end == value + 16;
}

}  // namespace

Mark ReadMark(const std::string& name)
{
    Mark mark;
    char value[kLongestMark];
    const ssize_t n = ::getxattr(name.c_str(), kMark, value, sizeof value - 1);
    if (n < 0) {
        mark.supported = errno != ENOTSUP;
        mark.readable = errno == ENODATA || errno == ENOTSUP;
        return mark;
    }
    value[n] = 0;
    mark.present = true;
    ParseMark(value, mark);
    return mark;
}

int PutMark(int target, const Mark& mark)
{
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "3 %016llx %llx %08x %llx %08x %u ", static_cast<unsigned long long>(mark.nonce),
                  static_cast<unsigned long long>(mark.oldSize), unsigned(mark.oldSum),
                  static_cast<unsigned long long>(mark.newSize), unsigned(mark.newSum), unsigned(::geteuid()));
    const std::string value = numbers + mark.journal;
    if (::fsetxattr(target, kMark, value.data(), value.size(), 0) == 0)
        return 1;
    return errno == ENOTSUP ? 0 : -1;
}

void TakeOffMark(int target, uint64_t nonce)
{
    char value[kLongestMark];
    const ssize_t n = ::fgetxattr(target, kMark, value, sizeof value - 1);
    if (n < 0)
        return;
    value[n] = 0;
    Mark mark;
    if (!ParseMark(value, mark) || mark.nonce == nonce)
        ::fremovexattr(target, kMark);
}

void RemoveLink(const std::string& journal)
{
    // Never through a symlink another put in the folder's place.
    const int folder = ::open(LinkFolderOf(journal).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    ::unlinkat(folder, "file", 0);
    ::close(folder);
    ::rmdir(LinkFolderOf(journal).c_str());
}

bool NameJournal(const std::string& temporary, const std::string& targetName, int target, std::string& journal,
                 std::string& link)
{
    link.clear();
    const std::string prefix = FolderOf(targetName) + "/" + JournalPrefix(targetName) + std::to_string(::getpid()) + "-";
    for (;;) {
        journal = prefix + std::to_string(gJournalCounter++);
        // Neither over another's journal nor beside a leftover link of that
        // name: a name taken makes another.
        struct stat st {};
        if (::lstat(LinkFolderOf(journal).c_str(), &st) == 0 || errno != ENOENT)
            continue;
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, journal.c_str(), RENAME_NOREPLACE) == 0)
            break;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system that cannot rename without replacing: a new link
        // can no more be made over a name.
        if (::link(temporary.c_str(), journal.c_str()) == 0) {
            ::unlink(temporary.c_str());
            break;
        }
        if (errno == EEXIST)
            continue;
        if (errno != EPERM && errno != ENOTSUP)
            return false;
        // Nor links: the name is looked at first.
        if (::lstat(journal.c_str(), &st) == 0)
            continue;
        if (::rename(temporary.c_str(), journal.c_str()) != 0)
            return false;
        break;
    }
    // The file's second name, made from its descriptor (its name may be
    // another file's by now) in a folder of the writer's own, so he may
    // remove it where a sticky folder keeps him from removing a colleague's
    // file's name; the file's owner and group may too (who finishes the save
    // may not be its writer), named where the folder cannot have them, and
    // everyone may look in. Sticky in a sticky folder: a member who may write
    // neither the file nor the journal could otherwise put a file of his own
    // in the link's place. Refused where the file system keeps no hard links,
    // or where the system lets nobody link a file he may not read and write.
    // All through the folder made: where its folder is not sticky another
    // may put a symlink (to a file of the writer's) in its place meanwhile.
    const std::string folder = LinkFolderOf(journal);
    struct stat parent {}, file {}, made {};
    if (::fstat(target, &file) != 0 || ::mkdir(folder.c_str(), 0700) != 0)
        return true;
    const int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool own = at >= 0 && ::fstat(at, &made) == 0 && made.st_uid == ::geteuid();
    const std::string rights = "u::rwx,g::rwx,o::--x,g:" + std::to_string(file.st_gid) + ":rwx,m::rwx" +
                               (file.st_uid != ::geteuid() ? ",u:" + std::to_string(file.st_uid) + ":rwx" : std::string());
    if (acl_t acl = own ? ::acl_from_text(rights.c_str()) : nullptr) {
        ::acl_set_fd(at, acl);
        ::acl_free(acl);
    }
    const bool sticky = ::stat(FolderOf(journal).c_str(), &parent) == 0 && (parent.st_mode & S_ISVTX) != 0;
    const std::string self = "/proc/self/fd/" + std::to_string(target);
    if (own && ::fchmod(at, sticky ? 01771 : 0771) == 0 &&
        (::linkat(AT_FDCWD, self.c_str(), at, "file", AT_SYMLINK_FOLLOW) == 0 ||
         (errno == ENOENT && ::linkat(AT_FDCWD, targetName.c_str(), at, "file", 0) == 0)) &&
        ::fstatat(at, "file", &made, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(file, made))
        link = journal;
    else
        RemoveLink(journal);
    if (at >= 0)
        ::close(at);
    return true;
}

unsigned RightsOf(acl_entry_t entry)
{
    acl_permset_t set = nullptr;
    if (::acl_get_permset(entry, &set) != 0)
        return 0;
    return (::acl_get_perm(set, ACL_READ) == 1 ? 4u : 0u) | (::acl_get_perm(set, ACL_WRITE) == 1 ? 2u : 0u) |
           (::acl_get_perm(set, ACL_EXECUTE) == 1 ? 1u : 0u);
}

namespace {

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

// What a file's ACL gives (acl, which is freed, or where it has none, the
// one its mode stands for): its owner's, group's, others' and mask's
// rights, and its named entries.
struct AclRights {
    struct Named {
        acl_tag_t tag;
        unsigned id;
        unsigned rights;
    };
    unsigned owner = 0, group = 0, other = 0, mask = 7;
    std::vector<Named> named;
};

AclRights RightsGiven(acl_t acl, mode_t mode)
{
    AclRights given;
    if (!acl)
        acl = ::acl_from_mode(mode);
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; acl && ::acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (::acl_get_tag_type(entry, &tag) != 0)
            continue;
        const unsigned rights = RightsOf(entry);
        void* qualifier = tag == ACL_USER || tag == ACL_GROUP ? ::acl_get_qualifier(entry) : nullptr;
        if (tag == ACL_MASK)
            given.mask = rights;
        else if (tag == ACL_USER_OBJ)
            given.owner = rights;
        else if (tag == ACL_GROUP_OBJ)
            given.group = rights;
        else if (tag == ACL_OTHER)
            given.other = rights;
        else if (qualifier)
            given.named.push_back({tag, tag == ACL_USER ? unsigned(*static_cast<uid_t*>(qualifier)) : unsigned(*static_cast<gid_t*>(qualifier)), rights});
        if (qualifier)
            ::acl_free(qualifier);
    }
    if (acl)
        ::acl_free(acl);
    return given;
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
    const AclRights given = RightsGiven(::acl_get_fd(target), t.st_mode);
    const unsigned mask = given.mask, owner = given.owner, groupObj = given.group, other = given.other;
    std::vector<AclRights::Named> named;

    // Reading and writing only, as the target lets each one in effect.
    const auto name = [&](acl_tag_t tag, unsigned id, unsigned rights) {
        if (rights == 0)
            return;
        for (AclRights::Named& e : named)
            if (e.tag == tag && e.id == id) {
                e.rights |= rights;
                return;
            }
        named.push_back({tag, id, rights});
    };
    for (const AclRights::Named& e : given.named)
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
    for (const AclRights::Named& e : named)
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
{
    *this = std::move(o);
}

FoundJournal& FoundJournal::operator=(FoundJournal&& o) noexcept
{
    if (this != &o) {
        if (fd >= 0)
            ::close(fd);
        path = std::move(o.path), blocked = std::move(o.blocked), damaged = std::move(o.damaged);
        fd = std::exchange(o.fd, -1), writable = o.writable, size = o.size, nonce = o.nonce, live = o.live;
    }
    return *this;
}

FoundJournal::~FoundJournal()
{
    if (fd >= 0)
        ::close(fd);
}

namespace {

// Whether the file at name, still the one held, is whole by its mark's
// sizes and checksums: the old content or the new. Unreadable counts as
// whole: its read fails in its own words.
bool WholeByMark(const std::string& name, const struct stat& file, const Mark& mark)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat now {};
    if (fd < 0 || ::fstat(fd, &now) != 0 || !SameFile(now, file)) {
        if (fd >= 0)
            ::close(fd);
        return true;
    }
    bool whole = now.st_size == mark.oldSize || now.st_size == mark.newSize;
    Sum sum;
    if (whole && AddFileBytes(sum, fd, 0, now.st_size)) {
        const uint32_t crc = static_cast<uint32_t>(sum.crc);
        whole = (now.st_size == mark.oldSize && crc == mark.oldSum) || (now.st_size == mark.newSize && crc == mark.newSum);
    }
    ::close(fd);
    return whole;
}

// Whether a mark's path names a journal (a mark is anyone's to write who
// may write the file: nothing else is looked at, or removed, through it).
bool IsJournalPath(const std::string& path)
{
    const std::string base = BaseOf(path);
    const size_t at = base.rfind(".journal-");
    return path.size() > 1 && path[0] == '/' && at != std::string::npos && at > 0 && base[0] == '.' &&
           IsNumberedName(base.substr(at), ".journal-");
}

// The journals in a folder, by their names alone (no link folders).
std::vector<std::string> JournalsIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string path = folder + "/" + entry->d_name;
        if (IsJournalPath(path))
            names.push_back(path);
    }
    ::closedir(dir);
    return names;
}

void TakeOffMarkAt(const std::string& name, uint64_t nonce)
{
    const int target = ::open(name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (target >= 0) {
        TakeOffMark(target, nonce);
        ::fsync(target);
        ::close(target);
    }
}

// Whether the user owning a journal may write the file, as its mode and ACL
// let him (his groups as the system's user database gives them): what
// counts a journal where the file can carry no mark. A journal with other
// names is no writer's (he names it once), but another's file linked there
// by one who may write only that one.
bool OwnerMayWrite(const struct stat& journal, const std::string& name, const struct stat& file)
{
    const uid_t uid = journal.st_uid;
    if (journal.st_nlink != 1 || uid == 0)
        return journal.st_nlink == 1;
    std::vector<gid_t> groups(1024);
    struct passwd pw {}, *user = nullptr;
    char buffer[4096];
    int count = static_cast<int>(groups.size());
    if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &user) != 0 || !user ||
        ::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0)
        count = 0;
    groups.resize(size_t(count));
    const auto member = [&](gid_t gid) { return std::find(groups.begin(), groups.end(), gid) != groups.end(); };
    const AclRights given = RightsGiven(::acl_get_file(name.c_str(), ACL_TYPE_ACCESS), file.st_mode);
    if (uid == file.st_uid)
        return (given.owner & 2) != 0;
    bool grouped = member(file.st_gid);
    unsigned rights = grouped ? given.group : 0;
    for (const AclRights::Named& e : given.named) {
        if (e.tag == ACL_USER && e.id == uid)
            return (e.rights & given.mask & 2) != 0;
        if (e.tag == ACL_GROUP && member(gid_t(e.id)))
            rights |= e.rights, grouped = true;
    }
    return ((grouped ? rights & given.mask : given.other) & 2) != 0;
}

// Whether the file at name is still as it was looked at (its time, its size
// and its mark, which moves its change time): a file a save changed during
// the look is looked at again before it is told damaged.
bool StoodStill(const std::string& name, const struct stat& file)
{
    struct stat now {};
    return ::stat(name.c_str(), &now) == 0 && SameFile(now, file) && now.st_size == file.st_size &&
           now.st_mtim.tv_sec == file.st_mtim.tv_sec && now.st_mtim.tv_nsec == file.st_mtim.tv_nsec &&
           now.st_ctim.tv_sec == file.st_ctim.tv_sec && now.st_ctim.tv_nsec == file.st_ctim.tv_nsec;
}

}  // namespace

bool Find(const std::string& name, const struct stat& file, FoundJournal& found)
{
    found = FoundJournal();
    const std::string base = BaseOf(name);
    const Mark mark = ReadMark(name);
    if (const LookHook hook = gLookHook.exchange(nullptr))
        hook();
    // Nothing is decided for a file whose mark this user cannot see.
    if (!mark.readable)
        return false;
    RetireLeftoversOfGoneSaves(FolderOf(name));
    // Beside the name, and the one the mark names (made through another
    // name of the file, or beside the file before it moved).
    std::vector<std::string> candidates = JournalsBeside(name);
    const size_t besideCount = candidates.size();
    if (mark.present && IsJournalPath(mark.journal))
        candidates.push_back(mark.journal);
    // The version before's mark names its journal's folder: a journal there
    // of this write (its nonce) and of this very file (its inode) is the
    // file's, moved away since.
    const size_t olderFrom = candidates.size();
    if (mark.present && mark.older && !mark.folder.empty() && mark.folder[0] == '/')
        for (std::string& path : JournalsIn(mark.folder))
            candidates.push_back(std::move(path));
    std::vector<ino_t> seen;
    uid_t refusedBy = uid_t(-1);
    // settled: a journal of the write judged the file whole. elsewhere: the
    // version before's journal of it is another file's (this is a copy).
    bool refused = false, unsure = false, live = false, settled = false, elsewhere = false;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::string& path = candidates[i];
        const bool beside = i < besideCount, named = !beside && i < olderFrom, older = i >= olderFrom;
        // An emptied one is passed by unopened (its own writer removes it);
        // one whose link is another file still named stays for it.
        struct stat st {};
        const Link link = LinkFor(path, file);
        if (IsEmptied(path, st) || link == Link::Another)
            continue;
        bool writable = false, closed = false, held = false;
        const int fd = OpenUnheldJournal(path, writable, &closed, &held);
        if (fd < 0) {
            // Unopened, it is the file's save's by its link, the mark that
            // names it and its writer (one out of reach taken at its word:
            // anyone may put a file where a stale mark points), or (no mark
            // kept) its owner's right to write the file.
            const bool known = ::lstat(path.c_str(), &st) == 0;
            const bool its = link == Link::Ours ||
                             (named && (!known || (mark.writer < 0 ? OwnerMayWrite(st, name, file) : uid_t(mark.writer) == st.st_uid))) ||
                             (beside && !mark.supported && known && OwnerMayWrite(st, name, file));
            live = live || (held && its);
            if (closed && its) {
                refused = true;
                refusedBy = known ? st.st_uid : uid_t(-1);
            }
            // A live writer's, or one gone meanwhile: the mark is left be.
            unsure = unsure || (its && !closed && (known || held));
            continue;
        }
        // Held while it is looked at, and by a reader given its content
        // while it reads: no retirer empties it under them.
        TryLock(fd, F_RDLCK, kReaderByte);
        Trailer t;
        const bool read = ReadTrailer(fd, t), sealed = read && t.kind != Kind::First;
        if (::fstat(fd, &st) != 0 || st.st_size == 0 || std::find(seen.begin(), seen.end(), st.st_ino) != seen.end()) {
            ::close(fd);
            continue;
        }
        seen.push_back(st.st_ino);
        // A save's of the file by its mark or its link; where the file can
        // carry no mark, by its owner's right to write the file (above).
        const bool its =
            link == Link::Ours ||
            (sealed && t.inode == uint64_t(file.st_ino) &&
             (mark.present ? mark.nonce == t.nonce && mark.older == (t.kind == Kind::Second) &&
                               (mark.writer < 0 ? OwnerMayWrite(st, name, file) : st.st_nlink == 1 && uid_t(mark.writer) == st.st_uid)
                           : !mark.supported && beside && link == Link::None && t.name == base && OwnerMayWrite(st, name, file)));
        if (!its) {
            const std::string nothing = ": nothing on " + name + " shows a save of it (the file carries no mark of it, and "
                                        "no second name of the file is beside it).";
            if (older)
                elsewhere = elsewhere || (sealed && t.kind == Kind::Second && t.nonce == mark.nonce);
            else if (link == Link::Gone)
                ReportRetired(Retire(path, fd, writable), path,
                              ", left by a write of " + name + " that was stopped before its file was deleted or replaced.");
            else if (beside && !read)
                ReportRetired(Retire(path, fd, writable), path, ", left by a write of " + name + " that was stopped before it was whole.");
            else if (beside && (t.kind == Kind::First || t.name == base) && st.st_uid == ::geteuid())
                ReportRetired(Retire(path, fd, writable), path, nothing);
            else if (beside && (t.kind == Kind::First || t.name == base))
                Report("Left " + path + " as it is" + nothing);
            ::close(fd);
            continue;
        }
        std::string why = " before it was whole.";
        if (sealed && IsWhole(fd, t)) {
            const int now = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            struct stat named {};
            const Verdict verdict = now >= 0 && ::fstat(now, &named) == 0 && SameFile(named, file)
                                        ? JudgeFile(now, named.st_size, fd, t)
                                        : Verdict::Unreadable;
            if (now >= 0)
                ::close(now);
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
                found = std::move(newer);
                continue;
            }
            // Not needed: the file is whole. Only one who may write it takes
            // the mark off and the journal away.
            settled = settled || verdict != Verdict::Torn;
            if (!writable) {
                ::close(fd);
                continue;
            }
            why = verdict == Verdict::Old    ? " before a byte of it changed, or the old file was put back since."
                  : verdict == Verdict::New  ? " when it was whole."
                  : verdict == Verdict::Torn ? ", older than another stopped write of it."
                                             : ", and the file was written by someone else since.";
            TakeOffMarkAt(name, t.nonce);
        }
        ReportRetired(Retire(path, fd, writable), path, ", left by a write of " + name + " that was stopped" + why);
        ::close(fd);
    }
    found.live = live;
    if (found.fd >= 0)
        return true;
    if (refused)
        found.blocked = StoppedSaveWords(refusedBy, file.st_uid);
    else if (mark.present && !settled && !unsure && !live) {
        // A mark no journal of this file answers for: the version before's
        // is a leftover of a save stopped before a byte changed; this
        // version's tells from its checksums whether the file is whole. A
        // file that moved during the look (a save's end, another save) is
        // looked at again, as one being saved.
        if (!(mark.older ? elsewhere : !WholeByMark(name, file, mark)))
            TakeOffMarkAt(name, mark.nonce);
        else if (StoodStill(name, file))
            found.damaged = "it may be damaged: a save of it was stopped half way, and what would finish that save is not "
                            "with it (the file was copied or moved during the save, or the save's journal was removed); "
                            "put back a copy from before that save, or copy it again from its original once that has been opened";
        else
            found.live = true;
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
    // The mark goes first and for good: a journal left without its mark is
    // of a write that ended.
    TakeOffMark(target, journal.nonce);
    if (::fsync(target) != 0)
        return false;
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
        if (Find(target, st, journal) && journal.writable)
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
