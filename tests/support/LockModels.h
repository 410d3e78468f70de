#pragma once
// A test run again under another file system's locks: the test program
// starts itself for this one test with the tests' lock library preloaded
// (NoOfdLocks.cpp) and QS_TEST_LOCKS naming the model, and reports what that
// run reports.
//
//   TEST(Readers, WaitForASaveWithoutOfdLocks)
//   {
//       if (qs::test::RunUnderLocks("no-ofd"))
//           return;   // this run only started the other and read its answer
//       ... the test, with the model's locks ...
//   }
//
// Models: "no-ofd" (flock, no OFD locks), "nfs" (flock played by POSIX
// record locks, as an NFS client plays it), "nfs-no-ofd" (both).
#include <string>

namespace qs::test {

// In a run without the model: runs the current test under it, adds a
// failure when that run fails (with its output), and returns true. In the
// run under the model: false, and the test goes on.
bool RunUnderLocks(const std::string& model);

// The model this process runs under (empty: the machine's own locks).
std::string LockModel();

}  // namespace qs::test
