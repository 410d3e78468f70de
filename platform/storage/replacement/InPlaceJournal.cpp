#include "InPlaceJournal.h"

#include "FileReplacement.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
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

// The trailer's fixed part, after the target's name: magic, the content's
// size, the target's inode, the name's length, the checksum, an end mark;
// numbers little-endian.
constexpr char kJournalMagic[8] = {'Q', 'S', 'J', 'O', 'U', 'R', 'N', '1'};
constexpr char kJournalEnd[8] = {'Q', 'S', 'J', 'E', 'N', 'D', '0', '1'};
constexpr size_t kFixedTrailer = 48;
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
    long long size = 0;  // of the content
    uint64_t inode = 0;
    std::string name;
    uint64_t checksum = 0;
};

// The fixed part's numbers for a trailer, the checksum left out.
std::string FixedTrailer(const Trailer& t, uint64_t checksum)
{
    std::string fixed(kFixedTrailer, '\0');
    std::memcpy(fixed.data(), kJournalMagic, 8);
    PutNumber(fixed.data() + 8, static_cast<uint64_t>(t.size));
    PutNumber(fixed.data() + 16, t.inode);
    PutNumber(fixed.data() + 24, t.name.size());
    PutNumber(fixed.data() + 32, checksum);
    std::memcpy(fixed.data() + 40, kJournalEnd, 8);
    return fixed;
}

// The checksum a whole journal with this trailer holds: over the content,
// the name and the trailer's numbers.
bool SumOf(int fd, const Trailer& t, uint64_t& value)
{
    Checksum sum;
    if (!AddFileBytes(sum, fd, t.size))
        return false;
    sum.Add(t.name.data(), t.name.size());
    const std::string fixed = FixedTrailer(t, 0);
    sum.Add(fixed.data(), 32);
    value = sum.Value();
    return true;
}

// The trailer of a journal, if it has a whole one (its checksum is not
// checked here: that reads the whole content).
bool ReadTrailer(int fd, Trailer& t)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kFixedTrailer))
        return false;
    char fixed[kFixedTrailer];
    if (!GetAt(fd, fixed, sizeof fixed, st.st_size - static_cast<off_t>(kFixedTrailer)) ||
        std::memcmp(fixed, kJournalMagic, 8) != 0 || std::memcmp(fixed + 40, kJournalEnd, 8) != 0)
        return false;
    const uint64_t size = GetNumber(fixed + 8), nameLength = GetNumber(fixed + 24);
    if (nameLength == 0 || nameLength > kLongestName || size + nameLength + kFixedTrailer != uint64_t(st.st_size))
        return false;
    t.size = static_cast<long long>(size);
    t.inode = GetNumber(fixed + 16);
    t.checksum = GetNumber(fixed + 32);
    t.name.assign(nameLength, '\0');
    return GetAt(fd, t.name.data(), nameLength, static_cast<long long>(size));
}

bool IsWhole(int fd, const Trailer& t)
{
    uint64_t value = 0;
    return SumOf(fd, t, value) && value == t.checksum;
}

// A journal's name in full, opened (for writing where this user may), its
// writer's liveness tested: -1 when it cannot be opened, is no regular
// file, or a live writer holds it.
int OpenUnheldJournal(const std::string& path, bool& writable)
{
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.c_str(), O_RDWR | flags);
    writable = fd >= 0;
    if (fd < 0)
        fd = ::open(path.c_str(), O_RDONLY | flags);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || IsHeldByWriter(fd)) {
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

// The journals' names beside target, nothing opened.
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
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strstr(entry->d_name, ".journal-") == nullptr)
            continue;
        if (prefix.empty())
            prefix = JournalPrefix(target);
        if (IsJournalName(entry->d_name, prefix))
            names.push_back(folder + "/" + entry->d_name);
    }
    ::closedir(dir);
    return names;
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
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return true;
    ::flock(fd, LOCK_UN);
    return false;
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

bool SealJournal(int fd, long long size, ino_t targetInode, const std::string& targetName)
{
    Trailer t;
    t.size = size;
    t.inode = targetInode;
    t.name = targetName;
    uint64_t checksum = 0;
    if (!SumOf(fd, t, checksum))
        return false;
    const std::string trailer = t.name + FixedTrailer(t, checksum);
    return PutAt(fd, trailer.data(), trailer.size(), size) && ::ftruncate(fd, static_cast<off_t>(size + static_cast<long long>(trailer.size()))) == 0;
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

void GiveJournalRights(int journal, int target, const struct stat& t, mode_t allowed)
{
    // An access ACL as the system keeps it: a version, then entries of a
    // tag, rights and an id (little-endian), ordered by tag and id.
    enum : uint16_t { UserObj = 0x01, User = 0x02, GroupObj = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20 };
    struct Entry {
        uint16_t tag;
        uint16_t rights;
        uint32_t id;
    };
    struct stat j {};
    if (::fstat(journal, &j) != 0)
        return;
    // The target's group class is the journal's only where the journal has
    // the target's group: another group's members may not read it.
    const bool sameGroup = j.st_gid == t.st_gid || ::fchown(journal, static_cast<uid_t>(-1), t.st_gid) == 0;
    const unsigned mayUser = (allowed >> 6) & 6, mayGroup = (allowed >> 3) & 6, mayOther = allowed & 6;

    std::vector<Entry> from;
    unsigned char acl[8192];
    const ssize_t n = ::fgetxattr(target, "system.posix_acl_access", acl, sizeof acl);
    if (n >= 4 && (n - 4) % 8 == 0) {
        for (ssize_t at = 4; at + 8 <= n; at += 8)
            from.push_back({uint16_t(acl[at] | (acl[at + 1] << 8)), uint16_t((acl[at + 2] | (acl[at + 3] << 8)) & 7),
                            uint32_t(acl[at + 4] | (acl[at + 5] << 8) | (acl[at + 6] << 16) | (uint32_t(acl[at + 7]) << 24))});
    } else {
        from = {{UserObj, uint16_t((t.st_mode >> 6) & 7), 0}, {GroupObj, uint16_t((t.st_mode >> 3) & 7), 0},
                {Other, uint16_t(t.st_mode & 7), 0}};
    }
    unsigned mask = 7, owner = 0, groupObj = 0, other = 0;
    for (const Entry& e : from) {
        if (e.tag == Mask)
            mask = e.rights;
        else if (e.tag == UserObj)
            owner = e.rights;
        else if (e.tag == GroupObj)
            groupObj = e.rights;
        else if (e.tag == Other)
            other = e.rights;
    }
    // Reading and writing only, as the target lets each one in effect.
    std::vector<Entry> named;
    const auto name = [&](uint16_t tag, uint32_t id, unsigned rights) {
        for (Entry& e : named)
            if (e.tag == tag && e.id == id) {
                e.rights = uint16_t(e.rights | rights);
                return;
            }
        named.push_back({tag, uint16_t(rights), id});
    };
    for (const Entry& e : from)
        if ((e.tag == User && e.id != j.st_uid) || e.tag == Group)
            if (const unsigned rights = e.rights & mask & mayGroup)
                name(e.tag, e.id, rights);
    // The target's owner, when the journal is another's.
    if (t.st_uid != j.st_uid)
        if (const unsigned rights = owner & mayUser)
            name(User, uint32_t(t.st_uid), rights);
    const unsigned group = sameGroup ? groupObj & mask & mayGroup : 0;
    const unsigned others = other & mayOther;

    // No ACL the folder's default gave the temporary may let in anyone
    // more; then the mode, then (where anyone is named) the ACL, whose mask
    // the system makes the mode's group bits.
    ::fremovexattr(journal, "system.posix_acl_access");
    ::fchmod(journal, 0600 | (group << 3) | others);
    if (named.empty())
        return;
    unsigned classMask = group;
    for (const Entry& e : named)
        classMask |= e.rights;
    std::vector<Entry> entries = {{UserObj, 6, 0xffffffff}, {GroupObj, uint16_t(group), 0xffffffff},
                                  {Mask, uint16_t(classMask), 0xffffffff}, {Other, uint16_t(others), 0xffffffff}};
    entries.insert(entries.end(), named.begin(), named.end());
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.tag != b.tag ? a.tag < b.tag : a.id < b.id; });
    std::string bytes = {2, 0, 0, 0};
    for (const Entry& e : entries) {
        const unsigned char entry[8] = {uint8_t(e.tag), uint8_t(e.tag >> 8), uint8_t(e.rights), uint8_t(e.rights >> 8),
                                        uint8_t(e.id), uint8_t(e.id >> 8), uint8_t(e.id >> 16), uint8_t(e.id >> 24)};
        bytes.append(reinterpret_cast<const char*>(entry), 8);
    }
    // A file system that keeps no ACL keeps the mode's rights alone.
    ::fsetxattr(journal, "system.posix_acl_access", bytes.data(), bytes.size(), 0);
}

FoundJournal::FoundJournal(FoundJournal&& o) noexcept
    : path(std::move(o.path)), fd(o.fd), writable(o.writable), size(o.size)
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
        o.fd = -1;
    }
    return *this;
}

FoundJournal::~FoundJournal()
{
    if (fd >= 0)
        ::close(fd);
}

bool FindJournal(const std::string& name, const struct stat& file, FoundJournal& found)
{
    found = FoundJournal();
    const std::string base = BaseOf(name);
    for (const std::string& path : JournalsBeside(name)) {
        struct stat st {};
        if (IsEmptied(path, st))
            continue;
        bool writable = false;
        const int fd = OpenUnheldJournal(path, writable);
        if (fd < 0)
            continue;
        // Held while it is looked at, and by a reader given its content
        // while it reads: no retirer empties it under them.
        TryLock(fd, F_RDLCK, kReaderByte);
        Trailer t;
        const bool sealed = ReadTrailer(fd, t);
        // Another file's, whose name begins as this one's does; or emptied
        // between the look at its name and the hold.
        if ((sealed && t.name != base) || (::fstat(fd, &st) == 0 && st.st_size == 0)) {
            ::close(fd);
            continue;
        }
        if (sealed && st.st_dev == file.st_dev && t.inode == uint64_t(file.st_ino) && IsWhole(fd, t)) {
            // Writes in place take turns, and each finishes the one before
            // it: two such journals mean an older one was never retired. The
            // newer is the file's latest write.
            struct stat kept {};
            if (found.fd < 0 || (::fstat(found.fd, &kept) == 0 && kept.st_mtim.tv_sec <= st.st_mtim.tv_sec)) {
                if (found.fd >= 0)
                    Retire(found.path, found.fd, found.writable);
                FoundJournal newer;
                newer.path = path;
                newer.fd = fd;
                newer.writable = writable;
                newer.size = t.size;
                found = std::move(newer);
                continue;
            }
        }
        // Of no use to anyone: cut, damaged, or for a file since replaced.
        const Retired retired = Retire(path, fd, writable);
        if (retired == Retired::Removed || retired == Retired::Emptied)
            Report(std::string(retired == Retired::Removed ? "Removed " : "Emptied ") + path + ", left by a write of " +
                   name + " that was stopped" +
                   (sealed ? " before the file was replaced by another." : " before it was whole."));
        ::close(fd);
    }
    return found.fd >= 0;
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
    // Most files have no journal beside them, and a journal its writer still
    // holds is of a write in progress: nothing is waited for then. An
    // emptied one costs a look at its name: its own writer removes it, and
    // nobody else waits for it or opens it.
    bool stopped = false;
    const uid_t self = ::geteuid();
    for (const std::string& path : JournalsBeside(target)) {
        struct stat st {};
        if (IsEmptied(path, st)) {
            if (st.st_uid == self)
                ::unlink(path.c_str());
            continue;
        }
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
