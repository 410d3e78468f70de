/*
 * Implements the log line and failure report shared by all factor-library services, plus one
 * default instance for libraries that have no program around them.
 */
#include "FactorLibraryServices.h"

#include <QTime>


#include "KernelGlobals.h"
#include "LogText.h"
#include "MessageBox.h"

namespace qs::factors {

FactorLibraryServices& NoFactorLibraryServices() {
    // A function-local static, built on first use; every caller gets the same object.
    static FactorLibraryServices none;
    return none;
}

void FactorLibraryServices::AppendLogLine(const QString& text) const {
    const std::string path = LogFilePath();
    // The base class gives an empty path, so nothing is written.
    if (path.empty()) return;
    qs::AppendToLogFile(path, '\n' + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString() + "  " +
                                  qs::ShortenLogText(text.toStdString()));
}

void FactorLibraryServices::ReportFailure(const QString& text) const {
    AfxMessageBoxIfVisible(text);
    // The log line and the error flag are added when the main window is hidden or the file-mode
    // flag is 0.
    if (!qs::fw::IsMainWindowVisible() || FileMode() == 0) {
        AppendLogLine(text);
        gbLogFileContainsError = true;
    }
}

}  // namespace qs::factors
