// The profile writer run against the one table of cases of every writer
// (WriterCases.h): a write never opens a pipe or a device named as the
// profile (it waited for a writer on a pipe, and renamed its temporary over
// a device), refuses a loop of links, and keeps the old file on a full
// disk. It answers as the profile functions do: 0 with errno, which the
// caller words with the writers' one table of causes.
#include <gtest/gtest.h>

#include <cerrno>

#include "FileReplacement.h"
#include "QsProfile.h"
#include "TestEnvironment.h"
#include "WriterCases.h"

namespace {

class ProfileWrite : public qs::test::WriterCaseTest {
protected:
    qs::test::WriterRow Row() override {
        qs::test::WriterRow row;
        row.fileName = "settings.ini";
        row.makeOld = [](const std::string& path) {
            qs::test::WriteFile(path, "[Settings]\nFiles Path=/data/old\n[Other]\nKept=yes\n");
        };
        // Long enough for a tmpfs to be filled part way under it.
        static const std::string value(20000, 'v');
        row.write = [](const std::string& path) {
            errno = 0;
            const bool ok = WritePrivateProfileString("Settings", "Files Path", value.c_str(), path.c_str()) != 0;
            return qs::test::WriterAnswer{ok, ok ? std::string() : qs::storage::WriteFailureMessage(path, errno)};
        };
        // A whole profile holds the whole value.
        row.isWhole = [](const std::string& bytes) {
            return bytes.find("Files Path=" + value + "\n") != std::string::npos && bytes.find("[Settings]") == 0;
        };
        // The lock beside the file that serialises writers is kept by design.
        row.mayLeave = [](const std::string& name) { return name.size() > 5 && name.rfind(".lock") == name.size() - 5; };
        // An error number is all the profile functions answer (as Windows'
        // do): a file made read-only is told as one the user may not write,
        // and a disk that failed is told as that, not what it left.
        row.causes = {{"ReadOnlyFile", "you have no permission to write it"},
                      {"ColleaguesDiskFailsHalfWay", "the disk reported an input/output error"}};
        // A profile linked to a file that is gone (a share not mounted) is
        // never written through: a profile made in the empty mount point
        // would be read at the next start in place of the user's. ProfileTest
        // holds that refusal.
        row.skip = {"DanglingLink"};
        return row;
    }
};
QS_WRITER_CASES(ProfileWrite);

}  // namespace
