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
#include <vector>
#include <zlib.h>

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
// content's size, the old content's, the target's inode, a number the
// version before used (the target's number of names), the write's nonce,
// flags, the name's length, the checksum, an end mark; numbers
// little-endian. Older kinds are still finished: the version before's
// ("QSJEND02", its own checksum, matched by the file's mark of its nonce)
// and the one before it ("QSJEND01", the new content alone and a shorter
// trailer, matched by the name and the inode).
constexpr char kJournalMagic[8] = {'Q', 'S', 'J', 'O', 'U', 'R', 'N', '3'};
constexpr char kJournalEnd[8] = {'Q', 'S', 'J', 'E', 'N', 'D', '0', '3'};
constexpr char kSecondMagic[8] = {'Q', 'S', 'J', 'O', 'U', 'R', 'N', '2'};
constexpr char kSecondEnd[8] = {'Q', 'S', 'J', 'E', 'N', 'D', '0', '2'};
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

// The checksum of the older kinds of journal, which only checks them.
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

// A journal's checksum as it is computed: zlib's crc32, or for the older
// kinds their own.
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
    bool marked = false;  // the version before's: its file was marked
    std::string name;
    uint64_t checksum = 0;
};

// The fixed part's numbers for a trailer.
std::string FixedTrailer(const Trailer& t, uint64_t checksum)
{
    if (t.kind == Kind::First) {
        std::string fixed(kFirstFixedTrailer, '\0');
        std::memcpy(fixed.data(), kFirstMagic, 8);
        PutNumber(fixed.data() + 8, static_cast<uint64_t>(t.size));
        PutNumber(fixed.data() + 16, t.inode);
        PutNumber(fixed.data() + 24, t.name.size());
        PutNumber(fixed.data() + 32, checksum);
        std::memcpy(fixed.data() + 40, kFirstEnd, 8);
        return fixed;
    }
    const bool second = t.kind == Kind::Second;
    std::string fixed(kFixedTrailer, '\0');
    std::memcpy(fixed.data(), second ? kSecondMagic : kJournalMagic, 8);
    PutNumber(fixed.data() + 8, static_cast<uint64_t>(t.size));
    PutNumber(fixed.data() + 16, static_cast<uint64_t>(t.oldSize));
    PutNumber(fixed.data() + 24, t.inode);
    PutNumber(fixed.data() + 32, t.links);
    PutNumber(fixed.data() + 40, t.nonce);
    PutNumber(fixed.data() + 48, t.marked ? kMarkedFlag : 0);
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
// checked here: that reads the whole content).
bool ReadTrailer(int fd, Trailer& t)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kFirstFixedTrailer))
        return false;
    char end[8];
    if (!GetAt(fd, end, sizeof end, st.st_size - 8))
        return false;
    if (std::memcmp(end, kFirstEnd, 8) == 0)
        t.kind = Kind::First;
    else if (std::memcmp(end, kSecondEnd, 8) == 0)
        t.kind = Kind::Second;
    else if (std::memcmp(end, kJournalEnd, 8) == 0)
        t.kind = Kind::Third;
    else
        return false;
    const bool first = t.kind == Kind::First;
    const size_t fixedSize = first ? kFirstFixedTrailer : kFixedTrailer;
    const char* magic = first ? kFirstMagic : t.kind == Kind::Second ? kSecondMagic : kJournalMagic;
    char fixed[kFixedTrailer];
    if (st.st_size < static_cast<off_t>(fixedSize) ||
        !GetAt(fd, fixed, fixedSize, st.st_size - static_cast<off_t>(fixedSize)) || std::memcmp(fixed, magic, 8) != 0)
        return false;
    uint64_t nameLength = 0;
    if (first) {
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

// The folder of a journal's link, and the link in it.
std::string LinkFolderOf(const std::string& journal)
{
    return journal + kLinkSuffix;
}

std::string LinkOf(const std::string& journal)
{
    return LinkFolderOf(journal) + "/file";
}

// Removes a journal that can serve no one, or, where the folder keeps this
// user from removing it (a sticky folder, another user's journal), empties
// it: either way no reader or writer will take it for a write to finish;
// then its link, where this user may (the file's owner always may). One
// that another reads from is left as it is, for a later look.
Retired Retire(const std::string& path, int fd, bool writable)
{
    if (LookedAtByAnother(fd, writable))
        return Retired::Held;
    Retired retired = Retired::Failed;
    if (IsStillNamed(fd, path) && ::unlink(path.c_str()) == 0)
        retired = Retired::Removed;
    else if (writable && ::ftruncate(fd, 0) == 0 && ::fsync(fd) == 0)
        retired = Retired::Emptied;
    const int err = errno;
    if (retired != Retired::Failed)
        RemoveLink(path);
    errno = err;
    return retired;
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
        !S_ISDIR(folder.st_mode) || folder.st_uid != made.st_uid || ::lstat(LinkOf(journal).c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return Link::None;
    if (SameFile(st, file))
        return Link::Ours;
    return st.st_nlink > 1 ? Link::Another : Link::Gone;
}

// A stopped save's journal of another file of the folder, whose file is
// gone (deleted, or replaced by a rename): retired where this user may, as
// the file's own open would, since nobody opens that file again, and its
// link keeps the deleted file's space.
void RetireIfFileGone(const std::string& journal)
{
    const struct stat none {};
    if (LinkFor(journal, none) != Link::Gone)
        return;
    bool writable = false;
    const int fd = OpenUnheldJournal(journal, writable);
    if (fd < 0)
        return;
    TryLock(fd, F_RDLCK, kReaderByte);
    Trailer t;
    const std::string file = ReadTrailer(fd, t) ? FolderOf(journal) + "/" + t.name : std::string("a file");
    const Retired retired = Retire(journal, fd, writable);
    if (retired == Retired::Removed || retired == Retired::Emptied)
        Report(std::string(retired == Retired::Removed ? "Removed " : "Emptied ") + journal + ", left by a write of " +
               file + " that was stopped before its file was deleted or replaced.");
    ::close(fd);
}

// The journals' names beside target, nothing opened. On the way, the links
// left without their journal (a writer stopped after its journal went, or
// one that could not remove a colleague's file's name in a sticky folder)
// are removed where this user may: a writer names its journal before it
// makes the link and removes it before the link, so such a link serves no
// one. So are, with their links, the journals of the folder's other files
// that are gone.
std::vector<std::string> JournalsBeside(const std::string& target)
{
    std::vector<std::string> names;
    const std::string folder = FolderOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    // The prefix asks the file system for its longest name: only a folder
    // with a journal in it pays for that.
    std::string prefix;
    std::vector<std::string> links, othersLinks;
    const std::string_view suffix(kLinkSuffix);
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view entryName(entry->d_name);
        // The journal's own ending is the last ".journal-" of its name: the
        // file's name may hold the words too.
        if (entryName.rfind(".journal-") == std::string_view::npos)
            continue;
        if (prefix.empty())
            prefix = JournalPrefix(target);
        const bool link = entryName.size() > suffix.size() && entryName.substr(entryName.size() - suffix.size()) == suffix;
        if (link)
            entryName.remove_suffix(suffix.size());
        if (IsNumberedName(std::string(entryName), prefix))
            (link ? links : names).push_back(folder + "/" + std::string(entryName));
        else if (link && entryName[0] == '.' &&
                 IsNumberedName(std::string(entryName.substr(entryName.rfind(".journal-"))), ".journal-"))
            othersLinks.push_back(folder + "/" + std::string(entryName));
    }
    ::closedir(dir);
    for (const std::string& journal : links) {
        struct stat st {};
        if (::lstat(journal.c_str(), &st) != 0 ? errno == ENOENT : IsEmptied(journal, st))
            RemoveLink(journal);
    }
    for (const std::string& journal : othersLinks) {
        struct stat st {};
        if (::lstat(journal.c_str(), &st) != 0 ? errno == ENOENT : IsEmptied(journal, st))
            RemoveLink(journal);
        else
            RetireIfFileGone(journal);
    }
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
    if (t.kind == Kind::First)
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

// A mark's value: "2 <nonce> <old size> <old crc32> <new size> <new crc32>
// <journal>" (numbers in hex), or the version before's "<nonce> <folder>"
// (16 hex digits). False for neither.
bool ParseMark(const char* value, Mark& mark)
{
    unsigned long long nonce = 0, oldSize = 0, newSize = 0;
    unsigned oldSum = 0, newSum = 0;
    int at = -1;
    if (std::sscanf(value, "2 %16llx %llx %8x %llx %8x %n", &nonce, &oldSize, &oldSum, &newSize, &newSum, &at) == 5 &&
        at > 0) {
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
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "2 %016llx %llx %08x %llx %08x ", static_cast<unsigned long long>(mark.nonce),
                  static_cast<unsigned long long>(mark.oldSize), unsigned(mark.oldSum),
                  static_cast<unsigned long long>(mark.newSize), unsigned(mark.newSum));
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
    ::unlink(LinkOf(journal).c_str());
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
    // The file's second name, from its descriptor (its name may have been
    // taken by another file meanwhile), in a folder of the writer's own, so
    // that he may remove it where a sticky folder keeps him from removing a
    // colleague's file's name; its group may too (the finisher of a stopped
    // save), and everyone may look at it. Refused where the file system
    // keeps no hard links, or where the system lets nobody link a file he
    // may not read and write (this writer may do both); the journal is then
    // matched by its name and inode.
    const std::string folder = LinkFolderOf(journal), named = LinkOf(journal);
    if (::mkdir(folder.c_str(), 0700) != 0)
        return true;
    // In a sticky folder it is sticky too: a member who may write neither
    // the file nor the journal could otherwise put a file of his own in the
    // link's place, and have the journal taken for a deleted file's.
    struct stat parent {};
    const bool sticky = ::stat(FolderOf(journal).c_str(), &parent) == 0 && (parent.st_mode & S_ISVTX) != 0;
    ::chmod(folder.c_str(), sticky ? 01771 : 0771);
    const std::string self = "/proc/self/fd/" + std::to_string(target);
    struct stat held {}, made {};
    if ((::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
         (errno == ENOENT && ::link(targetName.c_str(), named.c_str()) == 0)) &&
        ::fstat(target, &held) == 0 && ::lstat(named.c_str(), &made) == 0 && SameFile(held, made))
        link = journal;
    else
        RemoveLink(journal);
    return true;
}

namespace {

// The cause given for a file that may be torn by a save whose journal is
// nowhere to be found: no one can finish it from here.
std::string DamagedWords()
{
    return "it may be damaged: a save of it was stopped half way, and what would finish that save is not with it (the "
           "file was copied or moved during the save, or the save's journal was removed); put back a copy from before "
           "that save, or copy it again from its original once that has been opened";
}

}  // namespace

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
    : path(std::move(o.path)), fd(o.fd), writable(o.writable), size(o.size), nonce(o.nonce),
      blocked(std::move(o.blocked)), damaged(std::move(o.damaged)), live(o.live)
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
        blocked = std::move(o.blocked);
        damaged = std::move(o.damaged);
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
    bool whole = now.st_size != mark.oldSize && now.st_size != mark.newSize ? false : true;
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

// The journals in a folder, by their names alone (not their links'
// folders).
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

}  // namespace

bool FindJournal(const std::string& name, const struct stat& file, FoundJournal& found)
{
    found = FoundJournal();
    const std::string base = BaseOf(name);
    const Mark mark = ReadMark(name);
    // Nothing is decided for a file whose mark this user cannot see.
    if (!mark.readable)
        return false;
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
    // settled: a journal of this write judged the file whole.
    // elsewhere: a journal of this write is another file's (the file is a
    // copy of one torn by it, or was moved to another disk).
    bool refused = false, unsure = false, live = false, settled = false, elsewhere = false;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::string& path = candidates[i];
        const bool beside = i < besideCount, older = i >= olderFrom;
        // An emptied one is passed by unopened: nobody waits for it, and its
        // own writer removes it.
        struct stat emptied {};
        if (IsEmptied(path, emptied))
            continue;
        // Whose it is, by its link; where none was made, by the name.
        const Link link = LinkFor(path, file);
        const bool mine = link == Link::Ours || (link == Link::None && beside);
        bool writable = false, closed = false, held = false;
        const int fd = OpenUnheldJournal(path, writable, &closed, &held);
        if (fd < 0) {
            // A write of this file under way.
            live = live || (held && mine);
            // One this user may not open is a stopped save of this file
            // where the file may be torn: it carries a mark, or can carry
            // none.
            struct stat st {};
            if (closed && mine && (mark.present || !mark.supported) && ::stat(path.c_str(), &st) == 0) {
                refused = true;
                refusedBy = st.st_uid;
            }
            // A live writer's, or one gone meanwhile: the mark is left be.
            unsure = unsure || (mine && !closed);
            continue;
        }
        // Held while it is looked at, and by a reader given its content
        // while it reads: no retirer empties it under them.
        TryLock(fd, F_RDLCK, kReaderByte);
        struct stat st {};
        Trailer t;
        const bool sealed = ReadTrailer(fd, t);
        // Emptied between the look at its name and the hold; the same one
        // twice; another file's that still has a name (it finishes it).
        bool ours = mine;
        if (link == Link::None && sealed)
            ours = (beside ? t.name == base : older) && t.inode == uint64_t(file.st_ino) &&
                   (mark.present ? mark.nonce == t.nonce : !t.marked);
        if (older && !ours) {
            elsewhere = elsewhere || (sealed && t.marked && t.nonce == mark.nonce);
            ::close(fd);
            continue;
        }
        if (::fstat(fd, &st) != 0 || st.st_size == 0 || std::find(seen.begin(), seen.end(), st.st_ino) != seen.end() ||
            link == Link::Another || (!ours && !beside && (link != Link::Gone || !sealed)) ||
            (link == Link::None && sealed && t.name != base)) {
            ::close(fd);
            continue;
        }
        seen.push_back(st.st_ino);
        std::string why = !ours && link == Link::Gone ? " before its file was deleted or replaced."
                          : !ours                     ? " before the file was replaced by another."
                                                      : " before it was whole.";
        if (ours && sealed && IsWhole(fd, t)) {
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
        // Of no use to anyone: cut, damaged, of a file gone or replaced, or
        // not needed.
        const Retired retired = Retire(path, fd, writable);
        if (retired == Retired::Removed || retired == Retired::Emptied)
            Report(std::string(retired == Retired::Removed ? "Removed " : "Emptied ") + path + ", left by a write of " +
                   name + " that was stopped" + why);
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
        // version's tells from its checksums whether the file is whole.
        if (mark.older ? elsewhere : !WholeByMark(name, file, mark))
            found.damaged = DamagedWords();
        else
            TakeOffMarkAt(name, mark.nonce);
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
