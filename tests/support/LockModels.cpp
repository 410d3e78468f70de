#include "LockModels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestEnvironment.h"

namespace qs::test {

std::string LockModel()
{
    const char* model = std::getenv("QS_TEST_LOCKS");
    return model != nullptr ? model : "";
}

bool RunUnderLocks(const std::string& model)
{
    if (LockModel() == model)
        return false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    const std::string log = MakeTempDir("locks") + "/log";
    // The other run's folders are made inside this one's: a test there that
    // lets other users into a folder of its own (a team's) needs them to
    // pass through this one's, as it opens its own to them.
    ::chmod(ProcessRoot().c_str(), 0711);
    // A sanitizer build's runtime would refuse to come after the library.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string command = "ASAN_OPTIONS='" + std::string(asan ? asan : "") +
                                ":verify_asan_link_order=0' QS_TEST_LOCKS='" + model + "' LD_PRELOAD='" + BinDir() +
                                "/libqstestnoofdlocks.so' timeout -s KILL 300 /proc/" + std::to_string(::getpid()) +
                                "/exe '--gtest_filter=" + name + "' >'" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = ReadFile(log);
    // A filter that names no test would pass without running one.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && output.find("[==========] 1 test from") != std::string::npos)
        << "under the locks \"" << model << "\":\n" << output;
    return true;
}

}  // namespace qs::test
