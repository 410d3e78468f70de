#include "ExportLog.h"

#include <QFile>

#include <ctime>

#include "LogText.h"
void WriteExportLogLine(const QString& text, const QString& path, int n) {
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    QByteArray line;
    if (n < 0) line.append(QByteArray(-n, ' '));
    if (n > 0) line.append(QByteArray(n, '\n'));
    char stamp[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%X  ", &local);
    line.append(stamp);
    line.append(QByteArray::fromStdString(qs::ShortenLogText(text.toStdString())));
    file.write(line);
}
