#include "automation/ImportAutomationLog.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "QsEnvironment.h"
#include "LogText.h"

namespace qs::app {

bool AppendScriptLogLine(const std::string& path, const QString& text) {
    if (path.empty()) return false;
    std::error_code ignored;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    FILE* log = std::fopen(path.c_str(), "a");
    if (log == nullptr) return false;
    char stamp[64] = {};
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%X  ", std::localtime(&now));
    const bool written = std::fprintf(log, "\n%s%s", stamp, qs::ShortenLogText(text.toStdString()).c_str()) >= 0;
    return std::fclose(log) == 0 && written;
}

std::string DefaultScriptLogPath() { return qs::env::UserDataDirectory() + "/automation.log"; }

}  // namespace qs::app
