/*
 * Appends stamped lines to the script log, creating the log's folder first when it is missing, and
 * names the default log file in the user's data folder.
 */
#include "automation/ImportAutomationLog.h"

#include <filesystem>

#include "QsEnvironment.h"
#include "LogText.h"

namespace qs::app {

bool AppendScriptLogLine(const std::string& path, const QString& text, QString* why) {
    // An empty path means there is no log: nothing is written, *why is left untouched and the
    // result is false.
    if (path.empty()) return false;
    std::error_code ignored;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    std::string sentence;
    if (qs::AppendToLogFile(path, qs::StampedLogLine(text.toStdString()), &sentence))
        return true;
    if (why) *why = QString::fromStdString(sentence);
    return false;
}

std::string DefaultScriptLogPath() { return qs::env::UserDataDirectory() + "/automation.log"; }

}  // namespace qs::app
