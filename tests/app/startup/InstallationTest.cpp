// A workstation's installation on a disk that fills while it runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "TestEnvironment.h"
#include "WriterCases.h"
#include "startup/CNetworkEnvironment.h"
#include "startup/Installation.h"

namespace {

// The sample projects were copied with the library's copy, which leaves
// what it wrote of a file when the disk fills: a cut sample stood where
// the user's Open starts, and was never copied whole again (a sample that
// is there is kept). Each copy is now whole or not made.
TEST(InstallationTest, ASampleTheDiskCannotTakeWholeIsNotLeftCut) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may mount a disk";
    const std::string root = qs::test::MakeTempDir("install");
    const std::string data = root + "/data";
    ASSERT_EQ(::mkdir(data.c_str(), 0755), 0);
    qs::test::TmpfsMount disk;
    if (!disk.Make(data, 8 << 20)) GTEST_SKIP() << "no tmpfs may be mounted here";
    // Room for the settings and about one sample and a half: the samples'
    // copies meet the full disk part way.
    const std::string system = qs::test::BinDir();
    const auto size = [](const std::string& path) { return long(std::filesystem::file_size(path)); };
    const long samples = size(system + "/sample.qs5") + size(system + "/sampleinterim.qs5");
    ASSERT_TRUE(qs::test::FillDisk(data, samples + samples / 4));
    qs::test::SetEnv("QS_WINDOWS_DIR", root + "/windows");
    qs::test::SetEnv("QS_MACHINE_DIR", root + "/machine");
    qs::test::SetEnv("QS_DATA_DIR", data);
    qs::install::Options o;
    o.mode = 1;
    o.systemDirectory = system;
    qs::install::Layout layout;
    std::vector<std::string> warnings;
    qs::install::Install(o, layout, warnings);
    int whole = 0;
    for (const char* name : CNetworkEnvironment::kSampleFiles)
        for (const std::string& folder : {layout.workingDirectory + "/data", layout.filesPath}) {
            const std::string copy = folder + "/" + name;
            if (!std::filesystem::exists(copy)) continue;
            EXPECT_EQ(qs::test::ReadFile(copy), qs::test::ReadFile(system + "/" + name)) << copy << " is cut";
            ++whole;
        }
    EXPECT_LT(whole, 4) << "the disk took every sample: nothing was tried";
}

}  // namespace
