#pragma once
// Small file helpers shared by the profile and registry stores: whole-file
// reads, atomic replacement and an advisory lock that serialises
// read-modify-write cycles across threads and processes.
//
// Readers never need the lock: they read a whole version of the file
// (qs::storage::WholeFileReader), the old or the new one, never half of
// each, whether the file was replaced by rename or, being another user's,
// written in its place.
#include <string>

namespace qs::files {

// Exclusive flock on a hidden sibling "<dir>/.<name>.lock" of `path`, held
// for the lifetime of the object. The lock file is created on demand and
// never removed (removing it would let two writers lock different inodes).
// Each object opens its own descriptor, so two threads of one process
// exclude each other too. A process that dies drops its lock with it.
//
// A lock beside a shared file needs no more rights than the file: it is made
// with the file's group and mode (readable wherever the file is writable),
// and opened for reading alone where it may not be written (flock needs no
// more), so every user who may write the file may take it. Its owner, or
// root, brings an older lock's group and mode in line with the file's.
class SiblingLock {
public:
    explicit SiblingLock(const std::string& path);
    ~SiblingLock();
    SiblingLock(const SiblingLock&) = delete;
    SiblingLock& operator=(const SiblingLock&) = delete;

    // False when the lock file could not be opened or locked (errno set).
    bool Locked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Reads the whole file into `out` (qs::storage::ReadWholeFile: a whole
// version, waiting a moment for a write in progress). A missing file is not
// an error: it returns true with `out` empty and `*exists` false.
bool ReadWhole(const std::string& path, std::string& out, bool* exists = nullptr);

// Replaces `path` whole with `bytes` (qs::storage::ReplaceFile: through a
// symbolic link the file it points to; never a pipe, a device or a loop of
// links). The folder must exist. False on failure (errno set, as
// qs::storage::WriteFailureCause words it); `path` is then untouched.
bool ReplaceAtomically(const std::string& path, const std::string& bytes);

// The folder part of a path ("." when it has none).
std::string ParentOf(const std::string& path);

}  // namespace qs::files
