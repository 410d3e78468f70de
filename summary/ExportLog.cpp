/*
 * Stamps a line and appends it to the export log at path; an empty path fails at once, and a
 * failed append fills why.
 */
#include "ExportLog.h"

#include <QFile>

#include "LogText.h"

bool WriteExportLogLine(const QString& text, const QString& path, int n, QString* why) {
    if (path.isEmpty()) return false;
    std::string sentence;
    if (qs::AppendToLogFile(QFile::encodeName(path).toStdString(), qs::StampedLogLine(text.toStdString(), n), &sentence))
        return true;
    if (why) *why = QString::fromStdString(sentence);
    return false;
}
