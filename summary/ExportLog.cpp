#include "ExportLog.h"

#include <QFile>

#include <ctime>

#include "LogText.h"

bool WriteExportLogLine(const QString& text, const QString& path, int n, QString* why) {
    if (path.isEmpty()) return false;
    std::string line;
    if (n < 0) line.append(std::size_t(-n), ' ');
    if (n > 0) line.append(std::size_t(n), '\n');
    char stamp[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%X  ", &local);
    line += stamp;
    line += qs::ShortenLogText(text.toStdString());
    std::string sentence;
    if (qs::AppendToLogFile(QFile::encodeName(path).toStdString(), line, &sentence)) return true;
    if (why) *why = QString::fromStdString(sentence);
    return false;
}
