#pragma once
// What the replacement's writers and readers share to keep a file written
// in its place as safe as one renamed: their locks, the journal of a write in
// place, the finish of a stopped one. FileReplacement.h is the contract.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace qs::storage::inplace {

using Clock = std::chrono::steady_clock;

// How long a reader waits for a write in place, and a second writer for the
// first, before it says the file is being saved (a write takes well under a
// second: this covers a busy disk).
constexpr std::chrono::milliseconds kWait{5000};
// How long a write in place waits for reads under way to end before it says
// the file is being read: a read is bounded (a large file on a slow share
// takes some seconds), so only one stuck far past that is refused for.
constexpr std::chrono::milliseconds kReadBound{60000};

// Open file description (OFD) locks on single bytes far past any file's
// end: they never meet the whole-file flock an open project holds to deny
// writing, nor each other, and they go with the descriptor, not the
// process, so two descriptors of one process exclude each other too.
// Content: shared by a reader while it reads, exclusive for an in-place
// write (and a recovery). Turn: taken before Content is waited for, shared
// by readers and exclusive by writers, so a writer waiting for readers to
// finish is not kept out by new ones. Live: held by a writer on its
// temporary (and the journal it becomes) for its whole life. Waiting: held by a writer in
// place that has its turn and waits for reads under way to end, so that a
// writer behind it waits as long, and is not told the file is being saved
// when it is only being read.
constexpr off_t kContentByte = 0x7fffffff00000000LL;
constexpr off_t kTurnByte = kContentByte + 1;
constexpr off_t kLiveByte = kContentByte + 2;
constexpr off_t kWaitingByte = kContentByte + 4;

enum class LockResult {
    Taken,
    Held,         // another descriptor holds a conflicting lock
    Unsupported,  // the file system keeps no such locks: nothing to meet on
};
// Write or read exactly size bytes at the offset, going on after a short
// one; false (errno set) when they cannot. Every read of a file, a version or
// a journal goes through GetAt: an end before the bytes asked for is a file
// cut under the reader, EIO, never a shorter success.
bool PutAt(int fd, const char* data, size_t size, long long at);
bool GetAt(int fd, char* data, size_t size, long long at);
// Reads bytes [at, at + size) a mebibyte at a time, handing each piece to
// use() with its offset from `at`; false (errno set) where either failed.
bool ReadChunks(int fd, long long at, long long size,
                const std::function<bool(const char* data, size_t n, long long offset)>& use);
// One try, without waiting. type: F_RDLCK (the descriptor open for reading)
// or F_WRLCK (open for writing).
LockResult TryLock(int fd, short type, off_t at);
// Whether another descriptor holds a lock at the byte that a lock of this
// type would meet (asked, not taken), or Unsupported.
LockResult LookAtLock(int fd, short type, off_t at);
// Tries until the deadline.
LockResult LockBy(int fd, short type, off_t at, Clock::time_point deadline);
void Unlock(int fd, off_t at);
// Where no OFD locks are kept, a writer in place also holds a record lock
// for writing on the file (at kLiveByte): only a descriptor open for writing
// takes one, so it, not a flock any reader may take, tells a save under way.
// It is the process's, and goes with any descriptor of the file it closes.
// One try: another program's record lock for reading leaves the save untold.
void HoldAsWriter(int fd, bool hold);
// The writers' turn (exclusive, the descriptor open for writing), tried
// until the deadline, and past it for as long as the writer that has the
// turn only waits for reads to end (it holds Waiting), up to `longest`.
LockResult TakeTurn(int fd, Clock::time_point deadline, Clock::time_point longest);
// The file's flock, exclusive, tried until the deadline: Held past it,
// Unsupported where the file system keeps no locks at all.
LockResult FlockBy(int fd, Clock::time_point deadline);
// Holds a file against in-place writers (shared). False when another still
// holds it at the deadline.
bool HoldShared(int fd, Clock::time_point deadline);
void Release(int fd);

bool SameFile(const struct stat& a, const struct stat& b);
std::string FolderOf(const std::string& path);
std::string BaseOf(const std::string& path);
// Whether the descriptor is still the file at name (nothing renamed over it
// since it was opened).
bool IsStillNamed(int fd, const std::string& name);

// A journal: ".<name>.journal-<pid>-<n>" beside the target (the name clipped
// as a temporary's is): the whole new content, the old content, then a
// trailer: the target's name and inode, the sizes, the write's nonce and the
// SHA-256 digests of the new and the old content. Whom the file lets read
// may read it; only its writer may write it.
//
// The one thing that makes a journal a save's of a file is the file's mark
// (kMark, a user attribute, which the system lets only those who may write
// the file set): the write's nonce, the sizes and digests of the old and the
// new content, the writer and the journal's whole path. It goes on once the
// journal has its name and comes off once the file is whole again. A
// journal is applied, or its content given to a reader, only where the mark
// names it, its writer is the mark's, nobody else may write it and its
// content is what the mark's digests say; once applied, the file must be
// the new digest's. Nothing beside the file counts by itself: a journal no
// mark binds is left as it is, and goes only at its own writer's next save
// or open of the file. A look only reads: only one who may write the file, holding
// it as a writer does, applies a journal, takes a mark off and removes the
// journal (where the folder lets him: otherwise, its mark gone, it binds
// nothing). A file moved on its disk keeps its mark and so finds its
// journal; a copy that carries the mark is finished to the mark's new
// content, and leaves the original's journal be. A mark whose journal is
// nowhere (a copy, a journal removed by hand) is whole only where the file
// is the old or the new digest's, and may be damaged otherwise. The marks
// of the versions before (crc32, which anyone can match) bind no journal:
// they only tell whether the file is whole.
//
// A journal is applied only while the file is, sector by sector, what its
// write leaves when stopped (each 512 bytes new, old, or new up to a point
// and old after), and not the old or the new file whole; anything else was
// written since (a copy put back by hand), and the mark only comes off.
//
// Where the file system keeps no user attributes, there is no mark, and
// nothing a writer leaves beside a file is his alone: a journal in the
// file's folder counts only where it is whole and sealed, nobody but its
// writer may write it, it was written for this very file (the inode its
// trailer names, so a file renamed in its folder finds it; or its name,
// where the file is a new inode torn by it and no file of the folder has
// the journal's inode: a folder moved whole to another disk), and its
// writer may write the file (or, written for this very inode, the file was
// written after the journal had its name and is torn by it: his right taken
// away since). Its writer's next open or save finishes it.
// Anyone else reads the file as it is where it is that journal's old or new
// content whole, and is refused otherwise, told whose save it was (and,
// outside a sticky folder, which journal to remove to take the file as it
// is). A writer's journal of a file no longer in the folder goes at his
// next open or save of a file of its name. A torn file reached through a
// name in another folder, or moved to another folder, finds no journal
// there: nothing on such a disk tells it.
constexpr const char* kMark = "user.qs.inplace";
using Digest = std::array<unsigned char, 32>;
struct Mark {
    bool supported = true;  // the file system keeps user attributes
    bool readable = true;   // this user could read it (it may read the file)
    bool present = false;
    int version = 0;        // 4: this version's; 2 or 3: crc32 only
    uint64_t nonce = 0;
    long long oldSize = -1, newSize = -1;
    Digest oldDigest{}, newDigest{};
    uint32_t oldCrc = 0, newCrc = 0;  // the versions before's
    long long writer = -1;  // who made the journal
    std::string journal;    // the journal's whole path
    bool oldDamaged = false;  // the old content may be damaged: only the new one is whole
};
// The mark on the file at name (the caller holds it open).
Mark ReadMark(const std::string& name);
// Puts the mark on the target: 1, 0 where its file system keeps no user
// attributes, -1 (errno set) when it cannot.
int PutMark(int target, const Mark& mark);
// Takes the write's mark off the target, if it still carries it.
void TakeOffMark(int target, uint64_t nonce);
// The target's mark as it is, byte for byte (empty: none), and put back so.
std::string MarkValue(int target);
void PutMarkValue(int target, const std::string& value);
uint64_t NewNonce();

// Whether name is prefix followed by "<pid>-<n>", digits only: a journal's
// or a temporary's name.
bool IsNumberedName(const std::string& name, const std::string& prefix);
std::string JournalPrefix(const std::string& target);
// Appends the old content and the trailer to a temporary holding `size`
// bytes of new content, and gives the mark the sizes and digests (errno set).
struct JournalSeal {
    long long size = 0;
    std::string old;
    int target = -1;  // the file, whose inode and birth time the trailer keeps
    uint64_t nonce = 0;
    std::string name;
};
bool SealJournal(int fd, const JournalSeal& seal, Mark& mark);
// Gives the sealed temporary a journal's name beside target, one no other
// file has; the name in *journal. errno set on false.
bool NameJournal(const std::string& temporary, const std::string& targetName, std::string& journal);
// Gives a journal the read rights the target gives (its ACL, its write
// rights dropped), never more than `allowed` (of 0777); its writer alone
// writes it. Where it cannot have the target's group, that group is named in
// its ACL, and its own group gets what the target gives that group's members.
void GiveJournalRights(int journal, int target, const struct stat& targetStat, mode_t allowed);

// What a look at a file found of a stopped save: one answer (FileReplacement.h,
// "A save stopped inside"). Closes the journal it holds.
struct Stopped {
    enum Kind {
        Nothing,    // no stopped save: the file is whole as it is
        Torn,       // torn by a save: `journal` holds its new content, to apply or to read
        Whole,      // whole, with a mark to take off or a journal no longer needed
        Blocked,    // perhaps torn by a save this user may not finish: `words` say who can
        Damaged,    // perhaps torn, and what would finish it is nowhere: `words`
        UnderWay,   // a save of it is under way (or the file moved during the look)
        ReadError,  // a read of the file failed during the look: `error`
    };
    Kind kind = Nothing;
    std::string journal;  // the journal's path
    int fd = -1;          // the journal, open for reading, bound to the file
    long long size = 0;   // its new content's
    uint64_t nonce = 0;   // the mark's, to take off
    Digest newDigest{};   // what the file must be once applied
    bool marked = false;  // a mark is on the file, to take off
    bool retire = false;  // the journal may be the file's own, to remove (beside it or on its disk)
    bool own = false;     // this user's own journal, where no mark is kept
    bool here = false;    // UnderWay: the save is this process's own
    bool listed = false;  // journals may be beside the file (it is marked, or no marks are kept)
    std::string words;
    int error = 0;
    // Answers with kind, unless an answer that outranks it was given.
    void Answer(Kind k);
    Stopped() = default;
    Stopped(Stopped&& o) noexcept;
    Stopped& operator=(Stopped&& o) noexcept;
    ~Stopped();
};

// With the Content lock held on the file at `name` (its fstat `file`): what
// its mark (where none is kept, the journals in its folder) says of a stopped
// save. Only reads. `holder`: the descriptor of one who holds the file as a
// writer does (-1: none), which the look reads through, keeping his locks.
Stopped Find(const std::string& name, const struct stat& file, int holder = -1);
// Where Find answered Torn or Whole, for one holding the file as a writer
// (`target`, open for writing): applies the journal, checks the file is then
// the new digest's, takes the mark off and removes the journal where it is
// the file's own, saying so to the recovery report. errno set on false.
bool Complete(const std::string& name, int target, Stopped& found);
// The one way one who may write the file finishes a stopped save: opens it
// for writing, holds it (HoldToFinish) up to the deadline, checks it still
// has the name, looks and completes. True where the file is then whole with
// nothing left to finish; false (nothing changed) otherwise.
bool FinishStoppedSave(const std::string& target, Clock::time_point deadline, bool callerHoldsFlock);
// Whether a stopped save may be left beside target: it carries a mark, or
// where no marks are kept, a journal is in its folder. Cheap: nothing held.
bool MayHaveStoppedSave(const std::string& target);
// Polls done() until it holds or the deadline passes, pausing 1 ms doubling
// up to `longest`; done()'s last answer. Every wait of the library is one.
bool PollUntil(Clock::time_point deadline, const std::function<bool()>& done,
               std::chrono::milliseconds longest = std::chrono::milliseconds(16));
// Holds the file as a writer in place does: the writers' turn and the
// content, or where the file system keeps no OFD locks, a flock (unless the
// caller holds one already). False when another holds it past the deadline.
bool HoldToFinish(int fd, Clock::time_point deadline, bool callerHoldsFlock);
// The words for a stopped save one may not finish: who stopped it (-1: not
// known), and who may finish it (owner -1: left out).
std::string StoppedSaveWords(uid_t writer, uid_t owner);
// The first size bytes of the journal (a stopped save's new content) copied
// into this process's memory, checked against the digest while copied, so a
// reader is given the very bytes checked: the copy's descriptor, or -1
// (errno ESTALE: the bytes are not the digest's; another: a failed read).
int CopyChecked(int journal, long long size, const Digest& digest);
// Whether a journal is beside target (a write in place under way, or one
// stopped); nothing opened.
bool HasJournal(const std::string& target);
// Whether a writer holds the temporary or journal open on fd (by its OFD
// lock, or by flock where the file system keeps no OFD locks). Unknown
// (neither lock kept) counts as held: what may be a live writer's is left.
// Where flock is played by POSIX record locks (an NFS client) and fd is
// open for reading only, asked as IsLockedByAnotherProcess asks.
bool IsHeldByWriter(int fd);
// The temporaries (and journals) this process's writers hold, told by name
// without opening them: a close of the process could take a lock of its
// away. CreateHeldHere makes one (O_EXCL, 0600) and counts it at once.
int CreateHeldHere(const std::string& path);
void LetGoHere(dev_t dev, ino_t ino);
bool IsHeldHere(const std::string& path);
// A file this process writes in its place, for as long as the object lives:
// the process's readers do not open it meanwhile (IsWrittenHere), as their
// close would take a write's POSIX record lock away.
struct WrittenHere {
    explicit WrittenHere(const std::string& target);
    ~WrittenHere();
    WrittenHere(const WrittenHere&) = delete;
    WrittenHere& operator=(const WrittenHere&) = delete;
    std::string target;
};
bool IsWrittenHere(const std::string& target);
// Closes a reader's descriptor of the file at target; while this process
// writes it in place, the descriptor lets go its own locks and is closed
// when that write ends, as its close would take the write's away.
void CloseUnlessWrittenHere(const std::string& target, int fd);
// Whether another process holds a POSIX record lock anywhere in the file (a
// flock, where an NFS client plays it); unknown counts as locked.
bool IsLockedByAnotherProcess(int fd);
// Removes this user's own journals of the file at target that no writer
// holds and its mark does not bind: a save of his stopped before the mark
// went on, or finished by another who could not remove it.
void RetireOwnJournals(const std::string& target);

// To the program's trace (SetRecoveryReport), if it has one.
void Report(const std::string& line);

// The rights (4 read, 2 write, 1 execute) an ACL entry gives.
unsigned RightsOf(acl_entry_t entry);

}  // namespace qs::storage::inplace
