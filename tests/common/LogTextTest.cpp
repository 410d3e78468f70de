// Over-long log lines are cut to their beginning and their length; the cut
// never splits a character, and short lines stay whole.
#include <gtest/gtest.h>

#include <string>

#include "LogText.h"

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

}  // namespace
