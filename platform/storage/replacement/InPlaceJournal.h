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
#include <sys/acl.h>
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
// as a temporary's is): the whole new content, the old content, then a
// trailer: the target's name, the sizes, its inode, the write's nonce and a
// crc32 of all of it. For the write's duration its writer keeps a second
// name of the file beside it, a hard link "file" in a folder of his own
// named as the journal with ".file" after it (so he may remove it where a
// sticky folder keeps him from removing a colleague's file's name; sticky
// there too, and the file's owner and group let remove it), made once the
// journal has its name and removed after it; and a mark on the file (kMark:
// the nonce, the sizes and crc32 of the old and new content, the writer, the
// journal's whole path), put on once both are there and taken off once the
// write is whole. A link folder speaks for its journal only where its writer
// made it, and a mark only for a journal of its writer's with no other name.
//
// A journal is a save's of the file only where the file carries its mark
// or its link is the file: both can be made only by someone who may write
// the file (the link under the kernel's protected hard links). Whatever
// anyone else leaves beside the file (a member who may only read it, or
// only make files in its folder) is no save's: the file is read as it is,
// and the journal left as it is (removed where it is this user's own), said
// to the recovery report. Where the file can carry no mark (no user
// attributes), one beside the name, of its name and inode, counts where its
// owner may write the file. The oldest kind (its save left no sign on the
// file) is never applied. A copy (cp -a, rsync, a move to another disk) is
// another inode, and a deleted file's inode number is not given out while
// the link names it; a file moved away still is the link's inode, and its
// journal stays while it has a name besides the link.
//
// The mark tells a reader through another name, or of the file moved away,
// where the journal is; a marked file whose journal is nowhere (a copy, a
// journal removed by hand) is read only where the checksums say it is the
// old or the new content whole, and told as may be torn otherwise. A
// journal is applied only while the file is, sector by sector, what its
// write leaves when stopped (each 512 bytes new, old, or new up to a point
// and old after), and not the old file whole; anything else was written
// since (a copy put back by hand), and the journal is retired. A mark of
// the version before (its nonce and a folder) finds its journal beside the
// file or in that folder by the nonce and the file's inode; with none of
// its write anywhere it is a leftover, and one of its write's of another
// inode makes the file a torn copy. Device numbers decide nothing (an
// overlay reports different ones for the file and its journal).
constexpr const char* kMark = "user.qs.inplace";
constexpr const char* kLinkSuffix = ".file";
struct Mark {
    bool supported = true;  // the file system keeps user attributes
    bool readable = true;   // this user could read it (it may read the file)
    bool present = false;
    bool older = false;     // the version before's: nonce and folder alone
    uint64_t nonce = 0;
    long long oldSize = -1, newSize = -1;
    uint32_t oldSum = 0, newSum = 0;
    long long writer = -1;  // who made the journal (its owner): -1, not said
    std::string journal;  // the journal's whole path, as its writer named it
    std::string folder;   // the version before's: its journal's folder
};
// The mark on the file at name (the caller holds it open).
Mark ReadMark(const std::string& name);
// Puts the mark on the target: 1, 0 where its file system keeps no user
// attributes, -1 (errno set) when it cannot.
int PutMark(int target, const Mark& mark);
// Takes the write's mark off the target, if it still carries it.
void TakeOffMark(int target, uint64_t nonce);
uint64_t NewNonce();

// Whether name is prefix followed by "<pid>-<n>", digits only: a journal's
// or a temporary's name.
bool IsNumberedName(const std::string& name, const std::string& prefix);
std::string JournalPrefix(const std::string& target);
// Appends the old content and the trailer to a temporary holding `size`
// bytes of new content; *newSum and *oldSum: the new and the old content's
// crc32. errno set on false.
struct JournalSeal {
    long long size = 0;
    std::string old;
    ino_t inode = 0;
    uint64_t nonce = 0;
    std::string name;
};
bool SealJournal(int fd, const JournalSeal& seal, uint32_t* newSum, uint32_t* oldSum);
// Gives the sealed temporary a journal's name beside target, one no other
// journal has; the name in *journal. Then makes the link of the target
// (open on `target`) beside it: *link is then the journal's name (empty
// where no link could be made). errno set on false.
bool NameJournal(const std::string& temporary, const std::string& targetName, int target, std::string& journal,
                 std::string& link);
// Removes a journal's link and its folder, where this user may.
void RemoveLink(const std::string& journal);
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
    // Set when Find found no journal to use and the file may be torn, in
    // words. blocked: this user may not open or reach its journal (its
    // writer or the file's owner can finish it): readers and writers are
    // refused. damaged: its journal is nowhere (a copy, a move to another
    // disk, a journal removed): readers are refused, a writer is not.
    std::string blocked;
    std::string damaged;
    // Set when a write of the file is under way (its writer holds its
    // journal), or the file moved during the look (its time, size or mark):
    // a reader holding the file meets that only where the file system keeps
    // no OFD locks to hold it by, and looks again a moment later.
    bool live = false;
    FoundJournal() = default;
    FoundJournal(FoundJournal&& o) noexcept;
    FoundJournal& operator=(FoundJournal&& o) noexcept;
    FoundJournal(const FoundJournal&) = delete;
    FoundJournal& operator=(const FoundJournal&) = delete;
    ~FoundJournal();
};

// With the target's Content lock held on the file at `name` (its fstat
// `file`): the journal of a save of this very file that its stopped writer
// left, whole and needed (the file is torn by it), looked for beside the
// name and where the mark says. On the way it retires, where this user may,
// the folder's leftovers of gone files' saves and this file's journals that
// can serve no one, and takes off a mark that is a leftover, each said to
// the recovery report. False with found.blocked or found.damaged set for a
// file that may be torn and cannot be finished by this user, found.live for
// a save under way or a file that moved during the look.
bool Find(const std::string& name, const struct stat& file, FoundJournal& found);
// With the Content lock held exclusively through `target` (open for
// writing): writes the journal's content over the file, cuts it there and
// syncs it, takes the write's mark off, then retires the journal (removed,
// or emptied where the folder keeps this user from removing it) and its
// link. errno set on false, which a journal that could not be retired is
// too.
bool ApplyJournal(const std::string& name, int target, FoundJournal& journal);
// The cause a reader and a writer give for a stopped save of the file whose
// journal they may not open: who stopped it and who may finish it (the
// journal is its writer's and lets in whoever may write the file, its owner
// among them). writer: -1 when not known; owner: -1 leaves out who may
// finish it.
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
// The temporaries (journals, once named so) this process's writers hold.
// Where flock is played by POSIX record locks (an NFS client) a lock is its
// process's: another look of the process would be granted over it, and its
// close would take it away. So the process's own are told from the name's
// status (lstat), without opening them.
// CreateHeldHere makes the file (O_RDWR | O_CREAT | O_EXCL, mode 0600) and
// counts it as held here before any look of the process can see it.
int CreateHeldHere(const std::string& path);
void LetGoHere(dev_t dev, ino_t ino);
bool IsHeldHere(const std::string& path);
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

// The rights (4 read, 2 write, 1 execute) an ACL entry gives.
unsigned RightsOf(acl_entry_t entry);

}  // namespace qs::storage::inplace
