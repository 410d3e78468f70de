#include "core/AppState.h"

#include <ctime>

#include "KernelGlobals.h"
#include "LogText.h"
#include "MessageBox.h"

namespace qs::app {

namespace {
AppState* g_running = nullptr;
}

AppState* RunningState() { return g_running; }

void SetRunningState(AppState* state) { g_running = state; }

bool IsInteractive() { return g_running == nullptr || g_running->m_bInteractive != 0; }

void AppState::ReportStartupError(const QString& text, bool onlyIfVisible) const {
    if (onlyIfVisible)
        AfxMessageBoxIfVisible(text, MB_OK);
    else
        AfxMessageBox(text, MB_OK);
    if (m_bInteractive) return;
    gbLogFileContainsError = true;
    char stamp[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%X  ", std::localtime(&now));
    qs::AppendToLogFile(m_strLogFilePath, std::string("\n") + stamp + qs::ShortenLogText(text.toStdString()));
}

}  // namespace qs::app
