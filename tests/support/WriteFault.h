#pragma once
// The failing disk of the tests: every file replacement of a test process
// meets the one QS_TEST_WRITE_FAULT names, read at each replacement's start
// ("write:ENOSPC", "write:ENOSPC:4096", "sync:ENOSPC", "close:ENOSPC",
// "foldersync:EIO"; see FileReplacement.h). The programs read no such
// variable: a test that runs one (zerofill, qstone) as a child gives it this
// library with LD_PRELOAD=<bin>/libqstestwritefault.so as well.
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
