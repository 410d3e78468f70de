// Over-long log lines are cut to their beginning and their length; the cut
// never splits a character, and short lines stay whole. A log file is only
// ever appended to when it is a regular file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "LogText.h"
#include "TestEnvironment.h"

namespace {

// n copies of a character of one to four bytes.
std::string Repeat(const std::string& character, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += character;
    return s;
}

TEST(LogText, LongLinesAreCutToTheirBeginningAndLength) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {Repeat("x", 1024), Repeat("x", 1024)},
        {Repeat("x", 1025), Repeat("x", 256) + "... (1025 characters in all)"},
        // Characters, not bytes: 1024 two-byte characters stay whole.
        {Repeat("\xc3\xbc", 1024), Repeat("\xc3\xbc", 1024)},
        {Repeat("\xf0\x9f\x98\x80", 2000), Repeat("\xf0\x9f\x98\x80", 256) + "... (2000 characters in all)"},
        // Each line on its own: the short ones around the long one stay.
        {"Unable to save\n" + Repeat("x", 5000) + "\nThe folder is full.",
         "Unable to save\n" + Repeat("x", 256) + "... (5000 characters in all)\nThe folder is full."},
    };
    for (const auto& c : cases) EXPECT_EQ(qs::ShortenLogText(c.text), c.expected) << c.text.size();
}

// Only a regular file is appended to, whatever link leads to it: a pipe is
// refused at once (nothing waits for a reader) and stays a pipe, a device is
// never written through a link, and each refusal names the file and why.
TEST(LogFile, OnlyARegularFileIsAppendedTo) {
    const std::string dir = qs::test::MakeTempDir("logs");
    const std::string plain = dir + "/plain.log";
    qs::test::WriteFile(plain, "old");
    ASSERT_EQ(::symlink(plain.c_str(), (dir + "/to-plain.log").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", (dir + "/to-device.log").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir + "/fifo.log").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir + "/folder.log").c_str(), 0700), 0);
    const struct {
        const char* name;
        const char* cause;  // null: appended
    } cases[] = {
        {"new.log", nullptr},
        {"to-plain.log", nullptr},
        {"fifo.log", "it is not a regular file"},
        {"to-device.log", "it is not a regular file"},
        {"folder.log", "it is a folder"},
        {"missing/new.log", "its folder does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        bool appended = true;
        std::string why;
        EXPECT_TRUE(qs::test::ReturnsBesidePipes({dir + "/fifo.log"},
                                                 [&] { appended = qs::AppendToLogFile(path, "\nline", &why); }));
        EXPECT_EQ(appended, c.cause == nullptr);
        EXPECT_EQ(why, c.cause ? "Could not write " + path + ": " + c.cause + "." : std::string());
    }
    EXPECT_EQ(qs::test::ReadFile(dir + "/new.log"), "\nline");
    EXPECT_EQ(qs::test::ReadFile(plain), "old\nline");  // through the link, which stays
    struct stat st {};
    ASSERT_EQ(::lstat((dir + "/to-plain.log").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::lstat((dir + "/fifo.log").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A log its owner made read-only is refused as such, not as its folder's fault.
TEST(LogFile, AReadOnlyLogIsToldAsTheFilesOwn) {
    const std::string dir = qs::test::PublicTempDir("logs");
    const std::string path = dir + "/kept.log";
    qs::test::WriteFile(path, "kept");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const int code = qs::test::AsUnprivileged([&] {
        std::string why;
        if (qs::AppendToLogFile(path, "more", &why)) return 1;
        return why == "Could not write " + path + ": you have no permission to write it." ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(qs::test::ReadFile(path), "kept");
    std::filesystem::remove_all(dir);
}

}  // namespace
