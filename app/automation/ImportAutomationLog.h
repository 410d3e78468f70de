#pragma once
// The script log: the file an unattended run reports to. Each report is a
// line feed, the local time ("%X  ": the time and two blanks) and the text;
// the file is opened for appending and closed again every time, so a run
// that dies leaves every line written so far.
#include <QString>

#include <string>

namespace qs::app {

// False when the file cannot be opened or written (the folder is created
// when missing), with *why the file and the cause: a pipe, a device or a
// folder named as the log is refused without waiting on it.
bool AppendScriptLogLine(const std::string& path, const QString& text, QString* why = nullptr);

// Where an automation server logs when nothing named a log file:
// "automation.log" in the user's data folder.
std::string DefaultScriptLogPath();

}  // namespace qs::app
