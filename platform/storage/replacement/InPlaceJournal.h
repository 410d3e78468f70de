#pragma once
// What the replacement's writers and the whole-file readers share to keep a
// file written in its place as safe as one renamed: the locks they meet on.
// Internal to the replacement's library; FileReplacement.h and
// WholeFileReader.h are its contract.
#include <chrono>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace qs::storage::inplace {

using Clock = std::chrono::steady_clock;

// How long a reader waits for an in-place write, and a second in-place
// writer for the first, before it says the file is being saved. A write in
// place takes well under a second; this covers a busy disk.
constexpr std::chrono::milliseconds kWait{5000};

// Open file description (OFD) locks on single bytes far past any file's
// end: they never meet the whole-file flock an open project holds to deny
// writing, nor each other, and they go with the descriptor, not the
// process, so two descriptors of one process exclude each other too.
// Content: shared by a reader while it reads, exclusive for an in-place
// write (and a recovery). Turn: taken before Content is waited for, shared
// by readers and exclusive by writers, so a writer waiting for readers to
// finish is not kept out by new ones. Live: held by a writer on its
// temporary (and the journal it becomes) for its whole life.
constexpr off_t kContentByte = 0x7fffffff00000000LL;
constexpr off_t kTurnByte = kContentByte + 1;
constexpr off_t kLiveByte = kContentByte + 2;

enum class LockResult {
    Taken,
    Held,         // another descriptor holds a conflicting lock
    Unsupported,  // the file system keeps no such locks: nothing to meet on
};
// One try, without waiting. type: F_RDLCK (the descriptor open for reading)
// or F_WRLCK (open for writing).
LockResult TryLock(int fd, short type, off_t at);
// Tries until the deadline.
LockResult LockBy(int fd, short type, off_t at, Clock::time_point deadline);
void Unlock(int fd, off_t at);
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

}  // namespace qs::storage::inplace
