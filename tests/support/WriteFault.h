#pragma once
// The failing disk of the tests: every file replacement of a test process
// meets the one QS_TEST_WRITE_FAULT names, read at each replacement's start
// ("write:ENOSPC", "write:ENOSPC:4096", "sync:ENOSPC", "close:ENOSPC",
// "foldersync:EIO", "inplace:EIO:1048576": a disk that fails while a file
// is written in its place, and for the writing back; see FileReplacement.h;
// "inplace:ENOSPC:1048576:moment": full for a moment only, the writing back
// going through).
// Items joined by commas add the in-place road's hooks: "road:inplace"
// writes every existing file in its place, as another user's would be;
// "hold:<step>:<file>" holds a write at a step ("renamed": the temporary
// renamed over the file, its lock not yet let go; in place, "held": the file
// held, nothing written; "journal": its journal made; "half": half the new
// bytes written; "written": all written and synced, the journal not yet
// removed) by making the file and waiting until it is removed,
// so a test may end the writer there or let it go on; "pause:<step>:<ms>"
// makes it dwell there a moment, as on a busy disk; "readbound:<ms>" makes a
// write in place wait that long for reads under way before it is refused
// for them, in place of a minute. The programs read no
// such variable: a test that runs one (zerofill, qstone) as a child gives it
// this library with LD_PRELOAD=<bin>/libqstestwritefault.so as well.
#include <string>

#include "TestEnvironment.h"

namespace qs::test {

// Makes the process's replacements read QS_TEST_WRITE_FAULT (the test main
// does; the library does it by itself when preloaded).
void ReadWriteFaultsFromEnvironment();

// The library to preload into a program run as a child.
inline std::string WriteFaultLibrary()
{
    return BinDir() + "/libqstestwritefault.so";
}

}  // namespace qs::test
