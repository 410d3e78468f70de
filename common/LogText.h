#pragma once
// The lines of the program's log files (the script log, a project's log,
// the summary export's and the factor libraries'). A script may hand in an
// argument of megabytes; a line that quotes it must not carry it whole.
#include <cstddef>
#include <string>

namespace qs {

// The characters (not bytes) one line of a log file may hold.
inline constexpr std::size_t kLongestLogLine = 1024;

// The text (UTF-8) with every line longer than kLongestLogLine characters
// cut to its first 256 characters, followed by "... (N characters in
// all)"; shorter lines stay as they are.
std::string ShortenLogText(const std::string& utf8);

}  // namespace qs
