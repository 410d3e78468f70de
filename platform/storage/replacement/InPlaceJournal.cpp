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
#include <map>
#include <mutex>
#include <openssl/evp.h>
#include <pwd.h>
#include <set>
#include <tuple>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>
#include <zlib.h>

namespace qs::storage {

namespace {
std::atomic<RecoveryReport> gRecoveryReport{nullptr};
std::atomic<LookHook> gLookHook{nullptr};
std::atomic<ReadFault> gReadFault{nullptr};
}  // namespace

void SetRecoveryReport(RecoveryReport report)
{
    gRecoveryReport = report;
}

void SetLookHook(LookHook hook)
{
    gLookHook = hook;
}

void SetReadFault(ReadFault fault)
{
    gReadFault = fault;
}

}  // namespace qs::storage

namespace qs::storage::inplace {

namespace {

std::atomic<unsigned long> gJournalCounter{0};

// The trailer's fixed part, after the target's name: magic, the new and the
// old content's sizes, the target's inode and birth time (seconds and
// nanoseconds, 0 where the file system keeps none), the write's nonce, the
// name's length, the new and the old content's digests, an end mark (those
// of the versions before end otherwise); numbers little-endian.
constexpr char kJournalMagic[8] = {'Q', 'S', 'J', 'O', 'U', 'R', 'N', '4'};
constexpr char kJournalEnd[8] = {'Q', 'S', 'J', 'E', 'N', 'D', '0', '4'};
constexpr size_t kFixedTrailer = 8 + 7 * 8 + 2 * 32 + 8;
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

struct Trailer {
    long long size = 0;  // of the new content
    long long oldSize = 0;
    uint64_t inode = 0;
    uint64_t born = 0, bornNs = 0;
    uint64_t nonce = 0;
    Digest newDigest{}, oldDigest{};
    std::string name;
};

// A file's birth time, which with its inode number tells it from a file
// made later on the inode of one deleted; 0 where none is kept.
void BornOf(int fd, uint64_t& born, uint64_t& bornNs)
{
    struct statx st {};
    born = bornNs = 0;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &st) == 0 && (st.stx_mask & STATX_BTIME) != 0)
        born = uint64_t(st.stx_btime.tv_sec), bornNs = st.stx_btime.tv_nsec;
}

// The trailer of a journal, if it has a whole one of this version's: false
// with errno 0 where it has none, with errno set where a read failed.
bool ReadTrailer(int fd, Trailer& t)
{
    struct stat st {};
    char fixed[kFixedTrailer];
    if (::fstat(fd, &st) != 0 ||
        (st.st_size >= static_cast<off_t>(kFixedTrailer) &&
         !GetAt(fd, fixed, kFixedTrailer, st.st_size - static_cast<off_t>(kFixedTrailer))))
        return false;
    errno = 0;
    if (st.st_size < static_cast<off_t>(kFixedTrailer) || std::memcmp(fixed, kJournalMagic, 8) != 0 ||
        std::memcmp(fixed + kFixedTrailer - 8, kJournalEnd, 8) != 0)
        return false;
    t.size = static_cast<long long>(GetNumber(fixed + 8));
    t.oldSize = static_cast<long long>(GetNumber(fixed + 16));
    t.inode = GetNumber(fixed + 24);
    t.born = GetNumber(fixed + 32);
    t.bornNs = GetNumber(fixed + 40);
    t.nonce = GetNumber(fixed + 48);
    const uint64_t nameLength = GetNumber(fixed + 56);
    std::memcpy(t.newDigest.data(), fixed + 64, 32);
    std::memcpy(t.oldDigest.data(), fixed + 96, 32);
    const uint64_t content = uint64_t(t.size) + uint64_t(t.oldSize);
    if (t.size < 0 || t.oldSize < 0 || nameLength == 0 || nameLength > kLongestName ||
        content + nameLength + kFixedTrailer != uint64_t(st.st_size))
        return false;
    t.name.assign(nameLength, '\0');
    if (!GetAt(fd, t.name.data(), nameLength, static_cast<long long>(content)))
        return false;
    errno = 0;
    return true;
}

// The SHA-256 digest of bytes [at, at + size) of the file, copied as read to
// `copy` (from 0) where given; false (errno set) when a read or copy failed.
bool DigestOf(int fd, long long at, long long size, Digest& digest, int copy = -1)
{
    EVP_MD_CTX* context = ::EVP_MD_CTX_new();
    bool done = context && ::EVP_DigestInit_ex(context, ::EVP_sha256(), nullptr) == 1 &&
                ReadChunks(fd, at, size, [&](const char* data, size_t n, long long offset) {
                    return ::EVP_DigestUpdate(context, data, n) == 1 && (copy < 0 || PutAt(copy, data, n, offset));
                });
    const int err = errno;
    done = done && ::EVP_DigestFinal_ex(context, digest.data(), nullptr) == 1;
    ::EVP_MD_CTX_free(context);
    errno = done ? 0 : (err ? err : EIO);
    return done;
}

// The versions before's marks say only the crc32 of the old and new content.
bool CrcOf(int fd, long long size, uint32_t& crc)
{
    uLong sum = ::crc32(0L, Z_NULL, 0);
    const bool read = ReadChunks(fd, 0, size, [&](const char* data, size_t n, long long) {
        sum = ::crc32_z(sum, reinterpret_cast<const Bytef*>(data), n);
        return true;
    });
    crc = static_cast<uint32_t>(sum);
    return read;
}

// Whether the journal's content is what the digests say: the new content,
// then the old. False with errno 0 where it differs, set where a read failed.
bool HoldsContent(int fd, const Trailer& t, const Digest& newDigest, const Digest& oldDigest)
{
    Digest fresh, old;
    return DigestOf(fd, 0, t.size, fresh) && fresh == newDigest && DigestOf(fd, t.size, t.oldSize, old) && old == oldDigest;
}

// Whether the file (open on fd) may be the one the journal was written
// for: its inode, and its birth time where one is kept. `surely`: where
// none is kept, the file must also be the journal's old or new content
// whole (a file made later on the inode of one deleted is neither).
bool WrittenFor(const Trailer& t, int fd, bool surely)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || uint64_t(st.st_ino) != t.inode)
        return false;
    uint64_t born = 0, bornNs = 0;
    BornOf(fd, born, bornNs);
    if (born != 0 && t.born != 0)
        return born == t.born && bornNs == t.bornNs;
    Digest now{};
    return !surely || ((st.st_size == t.size || st.st_size == t.oldSize) && DigestOf(fd, 0, st.st_size, now) &&
                       (now == t.newDigest || now == t.oldDigest));
}

// What the file is to a journal of its write: torn by it (the journal is
// needed), the old or the new file whole, or written since by someone else.
enum class Verdict { Torn, Old, New, ChangedSince, Unreadable };

// Each sector of the file must be what the write leaves when stopped there (a
// kill, a crash or a power cut keeps some sectors and not others): the new
// bytes up to a point, the old ones after it. Another version fails that.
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

// The files this process's writers hold (CreateHeldHere) and write in place
// (WrittenHere).
std::mutex gHeldHereMutex;
std::set<std::pair<dev_t, ino_t>> gHeldHere;
std::multiset<std::string> gWrittenHere;
std::multimap<std::string, int> gKeptOpen;  // readers' descriptors of a file written here

// A user's name for a message ("user 4243" where the machine has none).
std::string UserWords(uid_t uid)
{
    struct passwd pw {}, *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name && *found->pw_name)
        return found->pw_name;
    return "user " + std::to_string(uid);
}

constexpr size_t kLongestMark = 8192;

std::string Hex(const Digest& digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : digest)
        text += digits[byte >> 4], text += digits[byte & 15];
    return text;
}

bool FromHex(const char* text, Digest& digest)
{
    for (size_t i = 0; i < digest.size(); ++i) {
        unsigned byte = 0;
        if (std::sscanf(text + 2 * i, "%2x", &byte) != 1)
            return false;
        digest[i] = static_cast<unsigned char>(byte);
    }
    return true;
}

// A mark's value: "4 <nonce> <old size> <old digest> <new size> <new
// digest> <writer's uid, decimal> [damaged] <journal>" (the rest in hex;
// "damaged": the save was over a file that may be damaged, whose old digest
// is then left zero, so that a build that knows no such word finds the file
// whole only as the new content, and the journal is checked against its own
// old digest); the versions
// before's "3 <nonce> <old size> <old crc32> <new size> <new crc32>
// <writer> <journal>" and "2 ..." without the writer. False for none.
bool ParseMark(const char* value, Mark& mark)
{
    unsigned long long nonce = 0, oldSize = 0, newSize = 0;
    unsigned oldCrc = 0, newCrc = 0, writer = 0;
    char oldHex[65] = {}, newHex[65] = {};
    int at = -1;
    if (std::sscanf(value, "4 %16llx %llx %64[0-9a-f] %llx %64[0-9a-f] %u %n", &nonce, &oldSize, oldHex, &newSize, newHex,
                    &writer, &at) == 6 &&
        at > 0 && FromHex(oldHex, mark.oldDigest) && FromHex(newHex, mark.newDigest))
        mark.version = 4;
    else if (std::sscanf(value, "3 %16llx %llx %8x %llx %8x %u %n", &nonce, &oldSize, &oldCrc, &newSize, &newCrc, &writer, &at) == 6 ||
             std::sscanf(value, "2 %16llx %llx %8x %llx %8x %n", &nonce, &oldSize, &oldCrc, &newSize, &newCrc, &at) == 5)
        mark.version = value[0] - '0';
    else
        return false;
    mark.nonce = nonce;
    mark.oldSize = static_cast<long long>(oldSize);
    mark.newSize = static_cast<long long>(newSize);
    mark.oldCrc = oldCrc;
    mark.newCrc = newCrc;
    mark.writer = mark.version == 2 ? -1 : static_cast<long long>(writer);
    if (mark.version == 4 && std::strncmp(value + at, "damaged ", 8) == 0)
        mark.oldDamaged = true, at += 8;
    mark.journal = value + at;
    return true;
}

// Gives the entry of tag (and id) in acl the rights, made where it has none.
bool Grant(acl_t& acl, acl_tag_t tag, id_t id, unsigned rights)
{
    acl_entry_t entry = nullptr, found = nullptr;
    for (int which = ACL_FIRST_ENTRY; !found && ::acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t has = ACL_UNDEFINED_TAG;
        if (::acl_get_tag_type(entry, &has) != 0 || has != tag)
            continue;
        const bool named = tag == ACL_USER || tag == ACL_GROUP;
        void* qualifier = named ? ::acl_get_qualifier(entry) : nullptr;
        if (!named || (qualifier && *static_cast<id_t*>(qualifier) == id))
            found = entry;
        if (qualifier)
            ::acl_free(qualifier);
    }
    entry = found;
    if (!entry && (::acl_create_entry(&acl, &entry) != 0 || ::acl_set_tag_type(entry, tag) != 0 ||
                   ((tag == ACL_USER || tag == ACL_GROUP) && ::acl_set_qualifier(entry, &id) != 0)))
        return false;
    acl_permset_t set = nullptr;
    return ::acl_get_permset(entry, &set) == 0 && ::acl_clear_perms(set) == 0 &&
           (!(rights & 4) || ::acl_add_perm(set, ACL_READ) == 0) && (!(rights & 2) || ::acl_add_perm(set, ACL_WRITE) == 0) &&
           ::acl_set_permset(entry, set) == 0;
}

}  // namespace

bool GetAt(int fd, char* data, size_t size, long long at)
{
    if (const ReadFault fault = gReadFault.load(); fault && size > 0)
        if (const int err = fault()) {
            errno = err;
            return false;
        }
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

bool ReadChunks(int fd, long long at, long long size, const std::function<bool(const char*, size_t, long long)>& use)
{
    std::vector<char> buffer(size_t(1) << 20);
    for (long long done = 0; done < size;) {
        const size_t n = static_cast<size_t>(std::min<long long>(size - done, static_cast<long long>(buffer.size())));
        if (!GetAt(fd, buffer.data(), n, at + done) || !use(buffer.data(), n, done))
            return false;
        done += static_cast<long long>(n);
    }
    return true;
}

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

bool PollUntil(Clock::time_point deadline, const std::function<bool()>& done, std::chrono::milliseconds longest)
{
    // Polled rather than waited for in the kernel: a lock's wait there ends
    // only with the lock or a signal, and this one must end at the deadline.
    for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, longest)) {
        if (done())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
    }
}

LockResult LockBy(int fd, short type, off_t at, Clock::time_point deadline)
{
    LockResult result = LockResult::Held;
    PollUntil(deadline, [&] { return (result = TryLock(fd, type, at)) != LockResult::Held; });
    return result;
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

void HoldAsWriter(int fd, bool hold)
{
    struct flock lock = ByteLock(hold ? F_WRLCK : F_UNLCK, kLiveByte);
    ::fcntl(fd, F_SETLK, &lock);
}

LockResult TakeTurn(int fd, Clock::time_point deadline, Clock::time_point longest)
{
    LockResult result = LockResult::Held;
    PollUntil(std::max(deadline, longest), [&] {
        if ((result = TryLock(fd, F_WRLCK, kTurnByte)) != LockResult::Held)
            return true;
        // Whoever has the turn and waits for reads is waited for as long,
        // and then for its write, a moment more.
        const auto now = Clock::now();
        if (now < longest && LookAtLock(fd, F_WRLCK, kWaitingByte) == LockResult::Held)
            deadline = std::max(deadline, std::min(now + kWait, longest));
        return now >= deadline;
    });
    return result;
}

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

WrittenHere::WrittenHere(const std::string& name) : target(name)
{
    std::lock_guard<std::mutex> guard(gHeldHereMutex);
    gWrittenHere.insert(target);
}

WrittenHere::~WrittenHere()
{
    std::lock_guard<std::mutex> guard(gHeldHereMutex);
    gWrittenHere.erase(gWrittenHere.find(target));
    if (gWrittenHere.count(target) != 0)
        return;
    const auto [from, to] = gKeptOpen.equal_range(target);
    for (auto it = from; it != to; ++it)
        ::close(it->second);
    gKeptOpen.erase(from, to);
}

void CloseUnlessWrittenHere(const std::string& target, int fd)
{
    std::lock_guard<std::mutex> guard(gHeldHereMutex);
    if (gWrittenHere.count(target) != 0) {
        Release(fd);  // its own locks go now, which the write may wait for
        gKeptOpen.emplace(target, fd);
    } else
        ::close(fd);
}

bool IsWrittenHere(const std::string& target)
{
    std::lock_guard<std::mutex> guard(gHeldHereMutex);
    return gWrittenHere.count(target) != 0;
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
    struct flock lock = ByteLock(F_WRLCK, 0);
    lock.l_len = 0;  // the whole file
    return ::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

bool HoldShared(int fd, Clock::time_point deadline)
{
    // Behind a writer that waits already: a stream of readers, each holding
    // Content a moment, would otherwise keep it waiting for ever. Looked at,
    // not taken: a writer that comes just after waits for this short reader.
    return PollUntil(deadline, [&] { return LookAtLock(fd, F_RDLCK, kTurnByte) != LockResult::Held; }) &&
           LockBy(fd, F_RDLCK, kContentByte, deadline) != LockResult::Held;
}

LockResult FlockBy(int fd, Clock::time_point deadline)
{
    LockResult result = LockResult::Held;
    PollUntil(deadline, [&] {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            result = LockResult::Taken;
        else if (errno != EWOULDBLOCK && errno != EINTR)
            result = LockResult::Unsupported;
        return result != LockResult::Held;
    });
    return result;
}

bool HoldToFinish(int fd, Clock::time_point deadline, bool callerHoldsFlock)
{
    const LockResult turn = LockBy(fd, F_WRLCK, kTurnByte, deadline);
    // The writers in place take turns by flock there.
    if (turn == LockResult::Unsupported)
        return callerHoldsFlock || FlockBy(fd, deadline) == LockResult::Taken;
    if (turn == LockResult::Held)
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
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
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

std::string StoppedSaveWords(uid_t writer, uid_t owner)
{
    std::string words = "a save of it by " + (writer == uid_t(-1) ? std::string("another user") : UserWords(writer)) +
                        " was stopped half way, and you have no permission to finish it";
    if (owner == uid_t(-1))
        return words;
    const std::string writerToo = writer == uid_t(-1) || writer == owner ? "" : UserWords(writer) + " or ";
    return words + "; " + writerToo + UserWords(owner) + " can, by opening it";
}

std::string JournalPrefix(const std::string& target)
{
    // Room for ".", ".journal-", a process id and a counter of up to 20
    // digits each, and the dash between.
    return "." + FitName(FolderOf(target), BaseOf(target), 1 + 9 + 20 + 1 + 20) + ".journal-";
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

uint64_t NewNonce()
{
    uint64_t nonce = 0;
    while (nonce == 0)
        if (::getrandom(&nonce, sizeof nonce, 0) != static_cast<ssize_t>(sizeof nonce))
            nonce = (uint64_t(::getpid()) << 32) ^ uint64_t(Clock::now().time_since_epoch().count()) ^ gJournalCounter++;
    return nonce;
}

unsigned RightsOf(acl_entry_t entry)
{
    acl_permset_t set = nullptr;
    if (::acl_get_permset(entry, &set) != 0)
        return 0;
    return (::acl_get_perm(set, ACL_READ) == 1 ? 4u : 0u) | (::acl_get_perm(set, ACL_WRITE) == 1 ? 2u : 0u) |
           (::acl_get_perm(set, ACL_EXECUTE) == 1 ? 1u : 0u);
}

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
    char old[64], fresh[24];
    std::snprintf(old, sizeof old, "4 %016llx %llx ", static_cast<unsigned long long>(mark.nonce),
                  static_cast<unsigned long long>(mark.oldSize));
    std::snprintf(fresh, sizeof fresh, "%llx ", static_cast<unsigned long long>(mark.newSize));
    const std::string value = old + Hex(mark.oldDamaged ? Digest{} : mark.oldDigest) + " " + fresh + Hex(mark.newDigest) + " " +
                              std::to_string(::geteuid()) + (mark.oldDamaged ? " damaged " : " ") + mark.journal;
    if (::fsetxattr(target, kMark, value.data(), value.size(), 0) == 0)
        return 1;
    return errno == ENOTSUP ? 0 : -1;
}

void TakeOffMark(int target, uint64_t nonce)
{
    const std::string value = MarkValue(target);
    Mark mark;
    if (!value.empty() && (!ParseMark(value.c_str(), mark) || mark.nonce == nonce))
        ::fremovexattr(target, kMark);
}

std::string MarkValue(int target)
{
    char value[kLongestMark];
    const ssize_t n = ::fgetxattr(target, kMark, value, sizeof value);
    return n > 0 ? std::string(value, size_t(n)) : std::string();
}

void PutMarkValue(int target, const std::string& value)
{
    ::fsetxattr(target, kMark, value.data(), value.size(), 0);
}

bool SealJournal(int fd, const JournalSeal& seal, Mark& mark)
{
    Trailer t;
    t.size = seal.size;
    t.oldSize = static_cast<long long>(seal.old.size());
    if (!PutAt(fd, seal.old.data(), seal.old.size(), seal.size) || !DigestOf(fd, 0, t.size, t.newDigest) ||
        !DigestOf(fd, t.size, t.oldSize, t.oldDigest))
        return false;
    struct stat target {};
    if (::fstat(seal.target, &target) != 0)
        return false;
    BornOf(seal.target, t.born, t.bornNs);
    std::string fixed(kFixedTrailer, '\0');
    std::memcpy(fixed.data(), kJournalMagic, 8);
    const uint64_t numbers[] = {uint64_t(t.size), uint64_t(t.oldSize), uint64_t(target.st_ino), t.born,
                                t.bornNs,         seal.nonce,          seal.name.size()};
    for (size_t i = 0; i < std::size(numbers); ++i)
        PutNumber(fixed.data() + 8 + 8 * i, numbers[i]);
    std::memcpy(fixed.data() + 64, t.newDigest.data(), 32);
    std::memcpy(fixed.data() + 96, t.oldDigest.data(), 32);
    std::memcpy(fixed.data() + kFixedTrailer - 8, kJournalEnd, 8);
    const std::string trailer = seal.name + fixed;
    const long long at = t.size + t.oldSize;
    mark.nonce = seal.nonce;
    mark.oldSize = t.oldSize;
    mark.newSize = t.size;
    mark.oldDigest = t.oldDigest;
    mark.newDigest = t.newDigest;
    return PutAt(fd, trailer.data(), trailer.size(), at) &&
           ::ftruncate(fd, static_cast<off_t>(at + static_cast<long long>(trailer.size()))) == 0;
}

bool NameJournal(const std::string& temporary, const std::string& targetName, std::string& journal)
{
    const std::string prefix = FolderOf(targetName) + "/" + JournalPrefix(targetName) + std::to_string(::getpid()) + "-";
    for (;;) {
        journal = prefix + std::to_string(gJournalCounter++);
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
    struct stat j {};
    if (::fstat(journal, &j) != 0)
        return;
    // Its writer's alone until the rights are set: a default ACL of the
    // folder may have let in more.
    ::fchmod(journal, 0600);
    const bool sameGroup = j.st_gid == t.st_gid || ::fchown(journal, static_cast<uid_t>(-1), t.st_gid) == 0;
    // The target's ACL (its mode's where it has none), its entries given
    // their reading alone, as the mask lets it, within what is allowed.
    acl_t acl = ::acl_get_fd(target);
    if (!acl)
        acl = ::acl_from_mode(t.st_mode);
    unsigned mask = 4, owner = 0, group = 0, other = 0;
    std::vector<acl_entry_t> named;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; acl && ::acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        ::acl_get_tag_type(entry, &tag);
        const unsigned read = RightsOf(entry) & 4;
        if (tag == ACL_MASK)
            mask = read;
        else if (tag == ACL_USER_OBJ)
            owner = read & (allowed >> 6);
        else if (tag == ACL_GROUP_OBJ)
            group = read & (allowed >> 3);
        else if (tag == ACL_OTHER)
            other = read & allowed;
        else if (tag == ACL_USER || tag == ACL_GROUP)
            named.push_back(entry);
    }
    group &= mask;
    // The journal's own group, where it is the writer's, has what the target
    // gives its members (its entry's, or the others'), and only where the
    // file lets both read: a member of both groups matches both entries.
    unsigned own = sameGroup ? group : other & group;
    bool built = acl != nullptr;
    for (acl_entry_t e : named) {
        acl_permset_t set = nullptr;
        const unsigned read = RightsOf(e) & 4 & mask & (allowed >> 3);
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        void* qualifier = ::acl_get_tag_type(e, &tag) == 0 && tag == ACL_GROUP ? ::acl_get_qualifier(e) : nullptr;
        if (qualifier && !sameGroup && *static_cast<gid_t*>(qualifier) == j.st_gid)
            own = read;
        if (qualifier)
            ::acl_free(qualifier);
        built = built && ::acl_get_permset(e, &set) == 0 && ::acl_clear_perms(set) == 0 &&
                (!read || ::acl_add_perm(set, ACL_READ) == 0) && ::acl_set_permset(e, set) == 0;
    }
    // The target's group named where the journal cannot have it, and its
    // owner where the journal is another's.
    built = built && Grant(acl, ACL_USER_OBJ, 0, 6) && Grant(acl, ACL_GROUP_OBJ, 0, own) &&
            Grant(acl, ACL_OTHER, 0, other) && (sameGroup || Grant(acl, ACL_GROUP, t.st_gid, group)) &&
            (t.st_uid == j.st_uid || !owner || Grant(acl, ACL_USER, t.st_uid, owner)) && ::acl_calc_mask(&acl) == 0;
    // Without ACLs, the mode alone: the others' rights only where they cannot
    // let the file's group, which the journal lacks, further than the file.
    if (!built || ::acl_set_fd(journal, acl) != 0) {
        const mode_t others = sameGroup || (group & other) == other ? other : 0;
        ::fchmod(journal, 0600 | (own << 3) | others);
    }
    if (acl)
        ::acl_free(acl);
}

Stopped::Stopped(Stopped&& o) noexcept
{
    *this = std::move(o);
}

Stopped& Stopped::operator=(Stopped&& o) noexcept
{
    if (this != &o) {
        if (fd >= 0)
            ::close(fd);
        kind = o.kind, journal = std::move(o.journal), fd = std::exchange(o.fd, -1), size = o.size, nonce = o.nonce;
        newDigest = o.newDigest, marked = o.marked, retire = o.retire, own = o.own, here = o.here, listed = o.listed;
        words = std::move(o.words), error = o.error;
    }
    return *this;
}

Stopped::~Stopped()
{
    if (fd >= 0)
        ::close(fd);
}

void Stopped::Answer(Kind k)
{
    // A read error or a save under way decides nothing; a save nobody here may
    // finish outranks one this user may; a journal outranks a mark without one.
    static constexpr int kRank[] = {0, 3, 1, 4, 2, 5, 6};
    if (kRank[k] > kRank[kind])
        kind = k;
}

namespace {

// Whether a name is a journal's, of whatever file: ".<name>.journal-<pid>-<n>".
bool IsJournalName(const std::string& name)
{
    const size_t at = name.rfind(".journal-");
    return at != std::string::npos && at > 0 && name[0] == '.' && IsNumberedName(name.substr(at), ".journal-");
}

// Every journal's name in the folder of target (of any file: a file renamed
// in its folder since its save keeps its journal under its old name).
std::vector<std::string> JournalsInFolder(const std::string& target)
{
    std::vector<std::string> names;
    const std::string folder = FolderOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir))
        if (IsJournalName(entry->d_name))
            names.push_back(folder + "/" + entry->d_name);
    ::closedir(dir);
    return names;
}

// The journals' names beside target that bear its name, nothing opened.
std::vector<std::string> JournalsBeside(const std::string& target)
{
    std::vector<std::string> names = JournalsInFolder(target);
    if (!names.empty()) {
        const std::string prefix = JournalPrefix(target);
        names.erase(std::remove_if(names.begin(), names.end(), [&](const std::string& path) { return !IsNumberedName(BaseOf(path), prefix); }),
                    names.end());
    }
    return names;
}

// During a look by one who holds the file, his descriptor of it, read
// through: closing another would let go his record locks (and his flock,
// where flock is played by record locks).
thread_local int tHolder = -1;

void CloseSame(int fd)
{
    if (fd != tHolder)
        ::close(fd);
}

// The file at name open for reading, if it is still the one held; else -1.
int OpenSame(const std::string& name, const struct stat& file)
{
    if (tHolder >= 0)
        return tHolder;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat now {};
    if (fd >= 0 && (::fstat(fd, &now) != 0 || !SameFile(now, file))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the file at name is still as it was looked at (its time, its size
// and its mark, which moves its change time).
bool StoodStill(const std::string& name, const struct stat& file)
{
    struct stat now {};
    return ::stat(name.c_str(), &now) == 0 && SameFile(now, file) && now.st_size == file.st_size &&
           now.st_mtim.tv_sec == file.st_mtim.tv_sec && now.st_mtim.tv_nsec == file.st_mtim.tv_nsec &&
           now.st_ctim.tv_sec == file.st_ctim.tv_sec && now.st_ctim.tv_nsec == file.st_ctim.tv_nsec;
}

// A read failed during the look: an error where the file stood still, else a
// file that moved (a save that shrank it makes a short read), looked again.
void ReadFailed(Stopped& found, const std::string& name, const struct stat& file, int err)
{
    if (StoodStill(name, file))
        found.error = err ? err : EIO, found.Answer(Stopped::ReadError);
    else
        found.Answer(Stopped::UnderWay);
}

// Whether the file, still the one held, is the old or new content whole by
// the mark's digests (or crc32); a read error is told (errno), never either.
enum class ByMark { Whole, NotWhole, Unreadable };

ByMark WholeByMark(const std::string& name, const struct stat& file, const Mark& mark)
{
    errno = 0;
    const int fd = OpenSame(name, file);
    struct stat now {};
    if (fd < 0 || ::fstat(fd, &now) != 0) {
        const int err = errno;
        if (fd >= 0)
            CloseSame(fd);
        errno = err;
        // Gone from the name: a file that moved, looked at again.
        return err == 0 || err == ENOENT ? ByMark::NotWhole : ByMark::Unreadable;
    }
    ByMark verdict = ByMark::NotWhole;
    if (now.st_size == mark.oldSize || now.st_size == mark.newSize) {
        Digest digest{};
        uint32_t crc = 0;
        const bool read = mark.version == 4 ? DigestOf(fd, 0, now.st_size, digest) : CrcOf(fd, now.st_size, crc);
        const int err = errno;
        const auto is = [&](bool old) {
            return now.st_size == (old ? mark.oldSize : mark.newSize) &&
                   (mark.version == 4 ? digest == (old ? mark.oldDigest : mark.newDigest) : crc == (old ? mark.oldCrc : mark.newCrc));
        };
        verdict = !read ? ByMark::Unreadable : (is(true) && !mark.oldDamaged) || is(false) ? ByMark::Whole : ByMark::NotWhole;
        errno = err ? err : EIO;
    }
    const int err = errno;
    CloseSame(fd);
    errno = err;
    return verdict;
}

// Answers Blocked, in words, where no answer outranks it.
void Block(Stopped& found, const std::string& words)
{
    found.Answer(Stopped::Blocked);
    if (found.kind == Stopped::Blocked && found.words.empty())
        found.words = words;
}

// Where the file system keeps no user attributes, another's save of the
// file can be neither finished nor read here. The journal's removal takes
// the file as it is, where the folder lets others than its writer remove
// it (not a sticky one). writerMay: he may write the file now; otherwise he
// finishes it once he may again.
std::string OthersSaveWords(uid_t writer, const std::string& journal, bool writerMay)
{
    const std::string who = UserWords(writer);
    std::string words = "a save of it by " + who + " was stopped half way, and only " + who + " can finish it, by opening it";
    if (!writerMay)
        words += " once given back the right to write it";
    struct stat folder {};
    if (::stat(FolderOf(journal).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) == 0)
        words += "; removing " + journal + " takes the file as it is";
    return words;
}

// Whether the user may write the file, by its mode (a disk without user
// attributes keeps no ACL either). His groups are the machine's; a user it
// does not know is taken to be of his journal's group.
bool MayWriteFile(uid_t uid, gid_t journalGroup, const struct stat& file)
{
    if (uid == 0)
        return true;
    if (uid == file.st_uid)
        return (file.st_mode & S_IWUSR) != 0;
    bool member = journalGroup == file.st_gid;
    struct passwd pw {}, *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found) {
        std::vector<gid_t> groups(256);
        int n = static_cast<int>(groups.size());
        member = ::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &n) >= 0 &&
                 std::find(groups.begin(), groups.begin() + n, file.st_gid) != groups.begin() + n;
    }
    return (file.st_mode & (member ? S_IWGRP : S_IWOTH)) != 0;
}

// Whether a file of the folder has the inode (a file renamed in it).
bool InodeInFolder(const std::string& folder, uint64_t inode)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return true;  // not known: as if it were
    bool found = false;
    while (const dirent* entry = ::readdir(dir))
        found = found || uint64_t(entry->d_ino) == inode;
    ::closedir(dir);
    return found;
}

// The journal whose new content is the file's (torn by it: to apply, or to
// read from) or that it no longer needs.
void Take(Stopped& found, const std::string& path, int fd, const Trailer& t, Verdict verdict)
{
    found.journal = path;
    found.fd = fd;
    found.size = t.size;
    found.nonce = t.nonce;
    found.newDigest = t.newDigest;
    found.Answer(verdict == Verdict::Torn ? Stopped::Torn : Stopped::Whole);
}

// Whether a writer in place holds the file where no OFD locks are kept: a
// record lock for writing (HoldAsWriter; or his flock, where record locks
// play it), which a reader cannot take as he may any flock. Asked only.
bool FileHeldByWriter(const std::string& name, const struct stat& file)
{
    const int fd = OpenSame(name, file);
    if (fd < 0)
        return true;  // moved meanwhile: looked at again
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    CloseSame(fd);
    return held;
}

// Whether the journal's writer is saving the file now. Asked only where no
// OFD lock keeps a save out of a look (the looker holds the file's content
// otherwise, which a writer in place holds all through its write: a held
// journal then is anyone's), and never by one who holds the file as a
// writer.
bool UnderWay(int journal, bool holding, const std::string& name, const struct stat& file)
{
    return !holding && LookAtLock(journal, F_RDLCK, kLiveByte) == LockResult::Unsupported && IsHeldByWriter(journal) &&
           FileHeldByWriter(name, file);
}

// Find where the file system keeps no user attributes. A journal of the
// folder counts only where it is whole and sealed, not to be written by
// others than its writer, was written for this very file (its inode and
// birth time: a file renamed in its folder finds it; or its name, where the
// file is a new inode torn by it and no file of the folder has the
// journal's, as a folder moved whole to another disk leaves it), and its
// writer may write the file, or wrote it since and it is torn by it. Its
// writer finishes it; anyone else reads the file only where it is that
// journal's old or new content whole.
void FindWithoutMarks(const std::string& name, const struct stat& file, Stopped& found, bool holding)
{
    const std::string base = BaseOf(name), prefix = JournalPrefix(name);
    const int now = OpenSame(name, file);
    int digested = 0;  // 1: the file's digest is had; -1: it cannot be
    Digest whole{};
    struct stat mine {};  // the user's own journal taken, whose other names are it
    for (const std::string& path : JournalsInFolder(name)) {
        const bool named = IsNumberedName(BaseOf(path), prefix);
        struct stat st {};
        if (IsHeldHere(path)) {
            if (named)
                found.here = true, found.Answer(Stopped::UnderWay);
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // One this user may not check counts where it bears the file's
            // name, holds something and is of one who may write the file.
            if (named && errno != ENOENT && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
                MayWriteFile(st.st_uid, st.st_gid, file))
                Block(found, OthersSaveWords(st.st_uid, path, true));
            continue;
        }
        Trailer t;
        Verdict verdict = Verdict::Unreadable;
        // A journal (or the file) that cannot be read may be this file's:
        // the read error is told, never the file taken for whole.
        const auto unreadable = [&](int err) {
            found.error = err ? err : EIO, found.Answer(Stopped::ReadError);
            ::close(fd);
        };
        bool its = now >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !(found.fd >= 0 && SameFile(st, mine)) &&
                   (st.st_mode & 022) == 0;
        if (its && !ReadTrailer(fd, t)) {
            its = false;
            if (errno != 0) {
                unreadable(errno);
                continue;
            }
        }
        const bool byName = its && !WrittenFor(t, now, false);
        if (byName) {
            its = t.name == base && !InodeInFolder(FolderOf(name), t.inode);
            if (its && (verdict = JudgeFile(now, file.st_size, fd, t)) == Verdict::Unreadable) {
                unreadable(errno);
                continue;
            }
            its = its && verdict == Verdict::Torn;
        }
        if (its && UnderWay(fd, holding, name, file)) {
            found.Answer(Stopped::UnderWay);
            ::close(fd);
            continue;
        }
        // Its writer may write the file; or, written for this very inode, the
        // file was written after the journal had its name and is torn by it
        // (his right taken away after the save was stopped leaves it torn).
        // A journal anyone who reads the file may make counts only so.
        const bool writerMay = MayWriteFile(st.st_uid, st.st_gid, file);
        if (its && !writerMay) {
            const bool since = !byName && std::tie(file.st_mtim.tv_sec, file.st_mtim.tv_nsec) >=
                                              std::tie(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
            if (since && (verdict = JudgeFile(now, file.st_size, fd, t)) == Verdict::Unreadable) {
                unreadable(errno);
                continue;
            }
            its = since && verdict == Verdict::Torn;
        }
        if (its && !HoldsContent(fd, t, t.newDigest, t.oldDigest)) {
            its = false;
            if (errno != 0) {
                unreadable(errno);
                continue;
            }
        }
        if (!its) {
            ::close(fd);
            continue;
        }
        // The user's own: his stopped save, finished (or retired) by him.
        if (st.st_uid == ::geteuid()) {
            if (verdict == Verdict::Unreadable)
                verdict = JudgeFile(now, file.st_size, fd, t);
            if (verdict == Verdict::Unreadable || found.fd >= 0) {
                if (verdict == Verdict::Unreadable)
                    found.error = errno ? errno : EIO, found.Answer(Stopped::ReadError);
                ::close(fd);
                continue;
            }
            mine = st;
            Take(found, path, fd, t, verdict);
            found.retire = found.own = true;
            continue;
        }
        // Another's: the file as it is only where it is that journal's old or
        // new content whole.
        errno = 0;
        if (digested == 0)
            digested = DigestOf(now, 0, file.st_size, whole) ? 1 : -1;
        Digest part{};
        if (!(digested == 1 && ((file.st_size == t.size && DigestOf(fd, 0, t.size, part) && part == whole) ||
                                (file.st_size == t.oldSize && DigestOf(fd, t.size, t.oldSize, part) && part == whole)))) {
            if (errno != 0) {
                unreadable(errno);
                continue;
            }
            Block(found, OthersSaveWords(st.st_uid, path, writerMay));
        }
        ::close(fd);
    }
    if (now >= 0)
        CloseSame(now);
}

}  // namespace

constexpr const char* kDamagedWords =
    "it may be damaged: a save of it was stopped half way, and what would finish that save is not "
    "with it (the file was copied or moved during the save, or the save's journal was removed); "
    "put back a copy from before that save, or copy it again from its original once that has been opened";

Stopped Find(const std::string& name, const struct stat& file, int holder)
{
    const bool holding = holder >= 0;
    struct Holder {
        explicit Holder(int fd) { tHolder = fd; }
        ~Holder() { tHolder = -1; }
    } const holderScope(holder);
    Stopped found;
    const Mark mark = ReadMark(name);
    if (const LookHook hook = gLookHook.exchange(nullptr))
        hook();
    // Nothing is decided for a file whose mark this user cannot see.
    if (!mark.readable)
        return found;
    found.listed = !mark.supported || mark.present;
    if (!mark.supported) {
        FindWithoutMarks(name, file, found, holding);
        return found;
    }
    if (!mark.present || mark.version == 0)
        return found;
    bool outOfReach = false;
    uid_t writer = uid_t(mark.writer);
    // Where the mark says, if it names a journal, or beside the file (its
    // folder renamed since, or reached at another path).
    std::vector<std::string> places;
    if (mark.version == 4 && mark.journal.size() > 1 && mark.journal[0] == '/' && IsJournalName(BaseOf(mark.journal))) {
        places = {mark.journal, FolderOf(name) + "/" + BaseOf(mark.journal)};
        if (places[1] == places[0])
            places.pop_back();
    }
    for (const std::string& path : places) {
        if (IsHeldHere(path)) {
            found.here = true, found.Answer(Stopped::UnderWay);
            return found;
        }
        struct stat st {};
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        Trailer t;
        if (fd < 0) {
            // One this user may not open is the save's only where the mark's
            // writer owns it (anyone may put a file where a stale mark points);
            // one in a folder he may not enter is taken at its word.
            if (errno == EACCES || errno == EPERM) {
                if (::lstat(path.c_str(), &st) == 0)
                    outOfReach = outOfReach || st.st_uid == uid_t(mark.writer);
                else if (errno == EACCES)
                    outOfReach = true, writer = uid_t(-1);
            }
            continue;
        }
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && UnderWay(fd, holding, name, file)) {
            ::close(fd);
            found.Answer(Stopped::UnderWay);
            return found;
        }
        errno = 0;
        if (!S_ISREG(st.st_mode) || st.st_uid != uid_t(mark.writer) || (st.st_mode & 022) != 0 || !ReadTrailer(fd, t) ||
            t.nonce != mark.nonce || t.size != mark.newSize || t.oldSize != mark.oldSize ||
            !HoldsContent(fd, t, mark.newDigest, mark.oldDamaged ? t.oldDigest : mark.oldDigest)) {
            // A journal the mark may bind that cannot be read: a read error,
            // never "may be damaged".
            const int err = errno;
            ::close(fd);
            if (err != 0) {
                found.error = err, found.Answer(Stopped::ReadError);
                return found;
            }
            continue;
        }
        const int now = OpenSame(name, file);
        const Verdict verdict = now >= 0 ? JudgeFile(now, file.st_size, fd, t) : Verdict::Unreadable;
        if (now >= 0)
            CloseSame(now);
        if (verdict == Verdict::Old && mark.oldDamaged) {
            // A save over a file that may be damaged, stopped before a byte
            // changed: the file is still what it was.
            ::close(fd);
            found.Answer(Stopped::Damaged), found.words = kDamagedWords;
            return found;
        }
        if (verdict == Verdict::Unreadable) {
            const int err = errno;
            ::close(fd);
            ReadFailed(found, name, file, err);
            return found;
        }
        // Removed by the finisher only where it is the file's own: beside it,
        // or on its disk (a file moved away), and of this very file.
        struct stat folder {}, journalFolder {};
        found.retire = st.st_dev == file.st_dev || (::stat(FolderOf(name).c_str(), &folder) == 0 &&
                                                     ::stat(FolderOf(path).c_str(), &journalFolder) == 0 &&
                                                     SameFile(folder, journalFolder));
        Take(found, path, fd, t, verdict);
        found.newDigest = mark.newDigest;
        found.marked = true;
        return found;
    }
    // No journal the mark binds: whole by the mark, or perhaps torn.
    const ByMark byMark = WholeByMark(name, file, mark);
    if (byMark == ByMark::Whole)
        found.marked = true, found.nonce = mark.nonce, found.Answer(Stopped::Whole);
    else if (byMark == ByMark::Unreadable)
        ReadFailed(found, name, file, errno);
    else if (!StoodStill(name, file))
        found.Answer(Stopped::UnderWay);
    else if (outOfReach)
        Block(found, StoppedSaveWords(writer, file.st_uid));
    else
        found.Answer(Stopped::Damaged), found.words = kDamagedWords;
    return found;
}

bool Complete(const std::string& name, int target, Stopped& found)
{
    const bool apply = found.kind == Stopped::Torn;
    if (apply) {
        const auto put = [&](const char* data, size_t n, long long at) { return PutAt(target, data, n, at); };
        Digest now{};
        if (!ReadChunks(found.fd, 0, found.size, put) || ::ftruncate(target, static_cast<off_t>(found.size)) != 0 ||
            ::fsync(target) != 0 || !DigestOf(target, 0, found.size, now))
            return false;
        if (now != found.newDigest) {
            errno = EIO;
            return false;
        }
    }
    // The mark goes first: a journal without its mark binds nothing.
    if (found.marked) {
        TakeOffMark(target, found.nonce);
        if (::fsync(target) != 0)
            return false;
    }
    // Removed only where it is this very file's (a copy is another).
    Trailer t;
    const bool its = found.retire && found.fd >= 0 && ReadTrailer(found.fd, t) && (found.own || WrittenFor(t, target, true));
    const bool removed = its && IsStillNamed(found.fd, found.journal) && ::unlink(found.journal.c_str()) == 0;
    if (apply)
        Report("Finished the write of " + name + " that was stopped inside it, from " + found.journal +
               (removed ? "."
                : its  ? ", which was left as it is: it binds nothing now."
                       : ", which stays for the file it was written for."));
    else if (removed)
        Report("Removed " + found.journal + ", left by a write of " + name + " that was stopped while the file was whole.");
    return true;
}

bool MayHaveStoppedSave(const std::string& target)
{
    const Mark mark = ReadMark(target);
    return mark.present || (!mark.supported && !JournalsInFolder(target).empty());
}

bool FinishStoppedSave(const std::string& target, Clock::time_point deadline, bool callerHoldsFlock)
{
    const int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    bool settled = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && HoldToFinish(fd, deadline, callerHoldsFlock) &&
                   IsStillNamed(fd, target);
    if (settled) {
        Stopped found = Find(target, st, fd);
        settled = found.kind == Stopped::Nothing ||
                  ((found.kind == Stopped::Torn || found.kind == Stopped::Whole) && Complete(target, fd, found));
    }
    if (fd >= 0)
        ::close(fd);
    return settled;
}

void RetireOwnJournals(const std::string& target)
{
    const Mark mark = ReadMark(target);
    // Where no marks are kept, a journal of this file's name whose file is
    // gone (no file of the folder has its inode) is retired too; one of a
    // file renamed in the folder stays for it.
    const std::vector<std::string> names = mark.supported ? JournalsBeside(target) : JournalsInFolder(target);
    if (names.empty())
        return;
    const int file = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    for (const std::string& path : names) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || IsHeldHere(path))
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Of this file (one of another inode is a file's renamed away since),
        // and bound by no mark on it; one whose trailer cannot be read now
        // stays: only one read and shown not sealed goes by its name alone.
        Trailer t;
        const bool read = ReadTrailer(fd, t);
        const bool unsealed = !read && errno == 0;
        const bool named = IsNumberedName(BaseOf(path), JournalPrefix(target));
        const bool its = (named && unsealed) || (read && file >= 0 && WrittenFor(t, file, true)) ||
                         (!mark.supported && read && t.name == BaseOf(target) && !InodeInFolder(FolderOf(target), t.inode));
        const bool bound = read && mark.present && mark.version == 4 && t.nonce == mark.nonce;
        if (its && !bound && !IsHeldByWriter(fd) && IsStillNamed(fd, path) && ::unlink(path.c_str()) == 0)
            Report("Removed " + path + ", left by a save of " + target + " that binds nothing.");
        ::close(fd);
    }
    if (file >= 0)
        ::close(file);
}

int CopyChecked(int journal, long long size, const Digest& digest)
{
    const int copy = ::memfd_create("qs-version", MFD_CLOEXEC);
    Digest now{};
    if (copy < 0 || (DigestOf(journal, 0, size, now, copy) && now == digest))
        return copy;
    const int err = errno ? errno : ESTALE;  // read, or not the digest's
    ::close(copy);
    errno = err;
    return -1;
}

bool HasJournal(const std::string& target) { return !JournalsBeside(target).empty(); }

void Report(const std::string& line)
{
    if (const RecoveryReport report = gRecoveryReport)
        report(line);
}

}  // namespace qs::storage::inplace
