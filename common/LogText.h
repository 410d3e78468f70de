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

// One line of a log as the logs write it: lineFeeds line feeds before it
// (or -lineFeeds blanks), the local time as "%X  ", then the text
// shortened as above.
std::string StampedLogLine(const std::string& utf8, int lineFeeds = 1);

// Appends bytes to the log file at path, making it when missing (with the
// umask's rights). Only a regular file is written: a symbolic link is
// followed to the file it names, but a pipe, a device, a socket or a folder
// is refused without being opened for writing, so nothing waits on it and
// nothing is written into a device. False with *why (when given) the
// sentence naming the file and the cause ("Could not write <path>: it is not
// a regular file."); nothing is written then.
bool AppendToLogFile(const std::string& path, const std::string& bytes, std::string* why = nullptr);

}  // namespace qs
