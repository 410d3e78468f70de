/*
 * Holds the pointer to the running program's state and reports start-up errors according to
 * whether the program is interactive.
 */
#include "core/AppState.h"


#include "KernelGlobals.h"
#include "LogText.h"
#include "MessageBox.h"

namespace qs::app {

namespace {
AppState* g_running = nullptr;
}

AppState* RunningState() { return g_running; }

void SetRunningState(AppState* state) { g_running = state; }

// With no registered state the program counts as interactive.
bool IsInteractive() { return g_running == nullptr || g_running->m_bInteractive != 0; }

void AppState::ReportStartupError(const QString& text, bool onlyIfVisible) const {
    if (onlyIfVisible)
        AfxMessageBoxIfVisible(text, MB_OK);
    else
        AfxMessageBox(text, MB_OK);
    // A message box always appears; only a non-interactive run also sets the log-error flag and
    // writes a stamped line to the log file.
    if (m_bInteractive) return;
    gbLogFileContainsError = true;
    qs::AppendToLogFile(m_strLogFilePath, qs::StampedLogLine(text.toStdString()));
}

}  // namespace qs::app
