#pragma once
// The script log file and the database a script names.
//
// LoadDatabaseMangager(mode, a, b, c) takes:
//   mode 0  the database of the edition profile's "Enterprise Database" section
//   mode 1  the SQLite file a
//   mode 2  the PostgreSQL server a, as "host=... port=... dbname=... user=..."
//           (libpq's key=value words; c adds libpq options such as
//           "sslmode=require")
//   b       the script log file; empty: "qsee_script.log" in the user's data
//           folder (QS_DATA_DIR)
#include <QString>

#include <string>

#include "LogText.h"
#include "WindowsTypes.h"

namespace qs::db {
struct ConnectionSettings;
}

namespace qs::app {

// The log file path a script asked for (empty: the default).
QString ScriptLogPathFor(const QString& requested);
// Creates the log's folder and checks the file can be appended to (made
// when missing); false with *why, the file and the cause, for a name that is
// no regular file or cannot be written.
bool PrepareScriptLog(const QString& path, QString* why = nullptr);
// A report's text as a log line or message box shows it: every line longer
// than kLongestReportLine characters (a script's argument of megabytes) is
// cut to its beginning, followed by how long it was.
inline constexpr int kLongestReportLine = static_cast<int>(qs::kLongestLogLine);
QString ShortenReport(const QString& text);
// Appends lineFeeds line feeds (or -lineFeeds blanks), the local time as
// "%X  " and the text (shortened as above); closes the file again. False
// when it cannot be written, with *why the file and the cause: a pipe, a
// device or a folder named as the log is refused without waiting on it.
bool AppendScriptLog(const std::string& path, const QString& text, int lineFeeds = 1, QString* why = nullptr);
// The connection of mode, a and c; false with the reason for an unknown
// mode or an incomplete server description.
bool ConnectionSettingsFor(long mode, const QString& a, const QString& c, const std::string& profile,
                           qs::db::ConnectionSettings& settings, QString* why);
// The number Break hands the client for the batch control window; while the
// step waits the program also owns the bus name BatchStepBusName(number).
long BatchStepHandle(HWND window);
QString BatchStepBusName(long handle);

// The PDF file a scripted print job writes when no printer is set up
// (empty outside a script's Print).
QString& ScriptPdfFile();

}  // namespace qs::app
