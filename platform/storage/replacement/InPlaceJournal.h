#pragma once
// What the replacement's writers and the whole-file readers share to keep a
// file written in its place as safe as one renamed: the locks they meet on,
// the journal a write in place leaves until it is done, and the recovery
// that puts a file whole again after a writer that was stopped. Internal to
// the replacement's library; FileReplacement.h and WholeFileReader.h are
// its contract.
#include <chrono>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace qs::storage::inplace {

using Clock = std::chrono::steady_clock;

// How long a reader waits for an in-place write, and a second in-place
// writer for the first, before it says the file is being saved. A write in
// place takes well under a second; this covers a busy disk.
constexpr std::chrono::milliseconds kWait{5000};
// How long a write in place waits for reads under way to end before it says
// the file is being read: a read is bounded (a large file on a slow share
// takes some seconds), so only one stuck far past that is refused for. A
// test may shorten it (FileReplacementTesting.h).
constexpr std::chrono::milliseconds kReadBound{60000};

// Open file description (OFD) locks on single bytes far past any file's
// end: they never meet the whole-file flock an open project holds to deny
// writing, nor each other, and they go with the descriptor, not the
// process, so two descriptors of one process exclude each other too.
// Content: shared by a reader while it reads, exclusive for an in-place
// write (and a recovery). Turn: taken before Content is waited for, shared
// by readers and exclusive by writers, so a writer waiting for readers to
// finish is not kept out by new ones. Live: held by a writer on its
// temporary (and the journal it becomes) for its whole life. Reader: on a
// journal, held shared by whoever looks at it or reads from it, so that
// nobody empties or removes it under them. Waiting: held by a writer in
// place that has its turn and waits for reads under way to end, so that a
// writer behind it waits as long, and is not told the file is being saved
// when it is only being read.
constexpr off_t kContentByte = 0x7fffffff00000000LL;
constexpr off_t kTurnByte = kContentByte + 1;
constexpr off_t kLiveByte = kContentByte + 2;
constexpr off_t kReaderByte = kContentByte + 3;
constexpr off_t kWaitingByte = kContentByte + 4;

enum class LockResult {
    Taken,
    Held,         // another descriptor holds a conflicting lock
    Unsupported,  // the file system keeps no such locks: nothing to meet on
};
// Writes all of data at the offset, going on after a short write; false
// (errno set) when it cannot.
bool PutAt(int fd, const char* data, size_t size, long long at);
// Reads exactly size bytes at the offset, going on after a short read;
// false (errno set) when it cannot. Every read of a file, a version or a
// journal goes through here: an end before the bytes asked for is a file
// cut under the reader, EIO, never a shorter success.
bool GetAt(int fd, char* data, size_t size, long long at);
// One try, without waiting. type: F_RDLCK (the descriptor open for reading)
// or F_WRLCK (open for writing).
LockResult TryLock(int fd, short type, off_t at);
// Whether another descriptor holds a lock at the byte that a lock of this
// type would meet (asked, not taken: the descriptor may be open for reading
// only). Unsupported where the file system keeps no such locks.
LockResult LookAtLock(int fd, short type, off_t at);
// Tries until the deadline.
LockResult LockBy(int fd, short type, off_t at, Clock::time_point deadline);
void Unlock(int fd, off_t at);
// The writers' turn (exclusive, the descriptor open for writing), tried
// until the deadline, and past it for as long as the writer that has the
// turn only waits for reads to end (it holds Waiting), up to `longest`.
LockResult TakeTurn(int fd, Clock::time_point deadline, Clock::time_point longest);
// Holds a file against in-place writers (shared), or against readers and
// other in-place writers (exclusive, the descriptor open for writing). False
// when another still holds it at the deadline.
bool HoldShared(int fd, Clock::time_point deadline);
bool HoldExclusive(int fd, Clock::time_point deadline);
void Release(int fd);

bool SameFile(const struct stat& a, const struct stat& b);
std::string FolderOf(const std::string& path);
std::string BaseOf(const std::string& path);
// Whether the descriptor is still the file at name (nothing renamed over it
// since it was opened).
bool IsStillNamed(int fd, const std::string& name);

// A journal: ".<name>.journal-<pid>-<n>" beside the target (the name clipped
// as a temporary's is), holding the whole new content, then the old content
// it replaces, followed by a trailer: the target's name, then the sizes, the
// target's inode and number of names, the write's nonce, whether the target
// was marked, and a checksum of all of it.
//
// What identifies a journal's write. Before a byte of the target changes,
// its writer puts a mark on the target itself (the user attribute kMark:
// the write's nonce, a random 64-bit number the journal's trailer carries
// too, and the journal's folder), synced; it takes the mark off once the
// write is whole and synced, before the journal goes. A journal is the
// target's only while the target carries its nonce: a file saved by rename
// since, a new file that took the inode number of a deleted one, or a file
// the program wrote whole since carries none (a rename's copy of the
// attributes leaves the mark out), through whichever name it is reached; the
// mark also tells a reader or writer through another name where the journal
// is. A mark survives what changes the content outside the program (cp over
// the file keeps its attributes), so the content decides too: the journal
// is applied only while the file is, sector by sector, what this write
// leaves when stopped (each 512 bytes the new ones, the old ones, or new up
// to a point and old after it), and not the old file whole. Anything else
// (a copy put back by hand, another program's write) was written since, and
// the journal is retired without touching the file. A file system that keeps
// no user attributes keeps no mark: there the journal is matched by the
// name, the inode number and this content test alone. Device numbers decide
// nothing (an overlay reports the lower layer's for the file, the upper
// one's for the journal).
constexpr const char* kMark = "user.qs.inplace";
struct Mark {
    bool supported = true;  // the file system keeps user attributes
    bool readable = true;   // this user could read it (it may read the file)
    bool present = false;
    uint64_t nonce = 0;
    std::string folder;  // where the journal was made, as its writer named it
};
// The mark on the file at name (the caller holds it open).
Mark ReadMark(const std::string& name);
// Puts the mark on the target: 1, 0 where its file system keeps no user
// attributes, -1 (errno set) when it cannot.
int PutMark(int target, uint64_t nonce, const std::string& folder);
// Takes the write's mark off the target, if it still carries it.
void TakeOffMark(int target, uint64_t nonce);
uint64_t NewNonce();

std::string JournalPrefix(const std::string& target);
bool IsJournalName(const std::string& name, const std::string& prefix);
// Appends the old content and the trailer to a temporary holding `size`
// bytes of new content. errno set on false.
struct JournalSeal {
    long long size = 0;
    std::string old;
    ino_t inode = 0;
    nlink_t links = 1;
    uint64_t nonce = 0;
    bool marked = false;
    std::string name;
};
bool SealJournal(int fd, const JournalSeal& seal);
// Gives the sealed temporary a journal's name beside target, one no other
// journal has; the name in *journal. errno set on false.
bool NameJournal(const std::string& temporary, const std::string& target, std::string& journal);
// Gives a journal the rights the target gives, entry by entry (the system's
// ACL library): whom the target lets read or write it may read or write the
// journal (so whoever may finish the write may also retire the journal),
// the target's owner too, no one more, and never more than `allowed` (of
// 0777). Where the journal cannot have the target's group (its writer is
// not in it), that group is a named entry with the group's rights.
void GiveJournalRights(int journal, int target, const struct stat& targetStat, mode_t allowed);

// A journal found beside a target, open for reading (and for writing when
// `writable`), its writer gone. Closes itself.
struct FoundJournal {
    std::string path;
    int fd = -1;
    bool writable = false;
    long long size = 0;  // the new content's
    uint64_t nonce = 0;
    bool marked = false;
    // Set when FindJournal found no journal to use, but one of a save of the
    // file stopped half way is there that this user may not open: the cause
    // in words, saying who may finish it.
    std::string blocked;
    // Set when a write of the file is under way: its writer holds its
    // journal. A reader holding the file meets that only where the file
    // system keeps no OFD locks to hold it by, and must not read it then.
    bool live = false;
    FoundJournal() = default;
    FoundJournal(FoundJournal&& o) noexcept;
    FoundJournal& operator=(FoundJournal&& o) noexcept;
    FoundJournal(const FoundJournal&) = delete;
    FoundJournal& operator=(const FoundJournal&) = delete;
    ~FoundJournal();
};

// With the target's Content lock held (shared or exclusive) on the file at
// `name`, whose fstat is `file`: the journal its stopped writer left, if
// any, whole, of this very write and needed (the file is torn by it). On
// the way, journals nobody holds that can serve no one (a trailer that does
// not check, an emptied one, one of a write that ended or of a file written
// since) are retired where this user may, each said to the recovery report;
// a journal of a file with other names, or of one renamed away in the
// journal's folder (it still carries the write's mark), since replaced under
// this one, stays for those names. found.live is set when a write of the
// file is under way (its writer holds the journal). False with found.blocked set for a stopped save
// this user may not read the journal of.
bool FindJournal(const std::string& name, const struct stat& file, FoundJournal& found);
// With the Content lock held exclusively through `target` (open for
// writing): writes the journal's content over the file, cuts it there and
// syncs it, takes the write's mark off, then retires the journal (removed,
// or emptied where the folder keeps this user from removing it). errno set
// on false, which a journal that could not be retired is too.
bool ApplyJournal(const std::string& name, int target, FoundJournal& journal);
// The cause a reader and a writer give for a stopped save of the file whose
// journal they may not open: who stopped it and who may finish it (the
// journal is its writer's and lets in whoever may write the file, its owner
// among them). writer: -1 when the journal could not even be looked at.
std::string StoppedSaveWords(uid_t writer, uid_t owner);
// Whether a journal nobody has emptied is beside target (a write in place
// under way, or one stopped); nothing opened.
bool HasJournal(const std::string& target);
// Whether a writer holds the temporary or journal open on fd (by its OFD
// lock, or by flock where the file system keeps no OFD locks). Unknown
// (neither lock kept) counts as held: what may be a live writer's is left.
// Where flock is played by POSIX record locks (an NFS client) and fd is
// open for reading only, asked as IsLockedByAnotherProcess asks.
bool IsHeldByWriter(int fd);
// Whether another process holds a POSIX record lock anywhere in the file
// (which is what a flock is where an NFS client plays it); unknown counts
// as locked. Locks of this process are not seen.
bool IsLockedByAnotherProcess(int fd);
// For a writer about to replace target, which it may write: finishes the
// write a stopped writer left in a journal, if there is one, so the file is
// whole before it is replaced or kept aside; and removes the journals this
// user's own writes left emptied (which a sticky folder kept others from
// removing).
void RecoverBeforeWriting(const std::string& target);

// To the program's trace (SetRecoveryReport), if it has one.
void Report(const std::string& line);

}  // namespace qs::storage::inplace
