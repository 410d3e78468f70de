#include "FactorLibraryServices.h"

#include <QTime>

#include <fstream>

#include "KernelGlobals.h"
#include "LogText.h"
#include "MessageBox.h"

namespace qs::factors {

FactorLibraryServices& NoFactorLibraryServices() {
    static FactorLibraryServices none;
    return none;
}

void FactorLibraryServices::AppendLogLine(const QString& text) const {
    const std::string path = LogFilePath();
    if (path.empty()) return;
    std::ofstream log(path, std::ios::app | std::ios::binary);
    if (!log) return;
    log << '\n' << QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString() << "  "
        << qs::ShortenLogText(text.toStdString());
}

void FactorLibraryServices::ReportFailure(const QString& text) const {
    AfxMessageBoxIfVisible(text);
    if (!qs::fw::IsMainWindowVisible() || FileMode() == 0) {
        AppendLogLine(text);
        gbLogFileContainsError = true;
    }
}

}  // namespace qs::factors
