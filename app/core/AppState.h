#pragma once
// How the program runs: the state the application object keeps and the
// rooms read (whether a person drives it, the automation's mode and log, a
// batch or a server document that changes what a command asks), and the
// start-up failure report that goes by it.
#include <QString>

#include <string>

#include "WindowsTypes.h"

namespace qs::app {

class AppState {
public:
    BOOL m_bInteractive = TRUE;
    int m_nApplicationMode = 0;
    std::string m_strLogFilePath;
    int m_nInstallationType = 0;
    bool m_bStandardResources = true;
    bool m_bShowSplash = true;
    // 1 while a scripting or import-server document exists: New then makes a
    // project at once, asking nothing.
    int m_nAutomationActive = 0;
    // Non-zero while an import or export batch runs: its file chooser starts
    // in "Files Path" whatever it lists.
    int m_nBatchRunning = 0;

    // The start-up failure report: a message box (only while the main window
    // is visible when onlyIfVisible), and under automation a line in the log
    // file with the kernel's error flag set.
    void ReportStartupError(const QString& text, bool onlyIfVisible = false) const;

protected:
    AppState() = default;
    ~AppState() = default;
};

// The running program's state: the application object's while it exists,
// otherwise null.
AppState* RunningState();
// The application object registers its state (and null when it goes).
void SetRunningState(AppState* state);
// The interactive flag (true when no application object exists).
bool IsInteractive();

}  // namespace qs::app
