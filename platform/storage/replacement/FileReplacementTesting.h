#pragma once
// Test-only hooks of the replacement (FileReplacement.h), for tests and
// benches alone: the program sets none of it. tests/support/WriteFault.h
// reads a fault from QS_TEST_WRITE_FAULT. A temporary filled by name meets a
// write fault at the commit, cut to the bytes the disk would have taken, so
// its whole-check must catch it, as on a real full disk.
#include "FileReplacement.h"

namespace qs::storage {

// Where a write stands, for a test that holds it there. By rename: the
// temporary renamed over the target, its lock not yet let go. In place: the
// file held and its old bytes kept aside; its journal made; half the new
// bytes written; all written and synced, the journal not yet removed.
enum class HoldStep { None, Renamed, Held, JournalMade, HalfWritten, Written };

// A failing disk a test asks for, and the test's hooks on the two roads.
struct FileReplacementFault {
    // "write:ENOSPC" (no write succeeds), "write:ENOSPC:4096" (the disk
    // fills once 4096 bytes are written), "sync:ENOSPC", "close:ENOSPC",
    // "foldersync:EIO" (ENOSPC, EDQUOT, EIO, EFBIG or EINVAL). InPlace: the
    // disk fails once `limit` bytes are written in place, and so does every
    // write after (the writing back among them).
    enum Kind { None, Write, Sync, Close, FolderSync, InPlace } kind = None;
    int error = 0;
    long long limit = -1;  // bytes a write fault lets through; -1: none
    // InPlace: the disk fails for a moment only (full, then freed): the
    // writing back of the old bytes goes through.
    bool momentary = false;
    // Every existing file written in its place, as another user's would be.
    bool alwaysInPlace = false;
    // Called when a write reaches the step; it returns when the test lets
    // the writer go on (or never: the test ends the writer there).
    HoldStep holdAt = HoldStep::None;
    void (*hold)(HoldStep step) = nullptr;
    // How long a write in place waits for reads under way before it is
    // refused for them, in milliseconds; -1: the program's minute.
    long long readBoundMs = -1;
};

// The failing disk every replacement of the process meets, asked at each
// Begin. Null (the program's own state): none.
using FaultSource = FileReplacementFault (*)();
void SetFaultSource(FaultSource source);

// Called once, by the next look of the process for a stopped save of a file
// (a reader's open, a writer's), just after it has read the file's mark: a
// test makes a colleague's saves happen there. Null: none.
using LookHook = void (*)();
void SetLookHook(LookHook hook);

// Asked before each read the library makes of a file, a version or a
// journal: an errno value has that read fail (a disk, or a soft-mounted
// share, that errs for a moment), 0 lets it go. Null: none.
using ReadFault = int (*)();
void SetReadFault(ReadFault fault);

}  // namespace qs::storage
