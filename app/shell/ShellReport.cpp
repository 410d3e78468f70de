/*
 * Sends the failure to the running application state as a startup error, otherwise to
 * AfxMessageBoxIfVisible.
 */
#include "shell/ShellReport.h"

#include "MessageBox.h"

namespace qs::app {

void ReportShellFailure(const QString& text) {
    if (const AppState* state = RunningState()) {
        state->ReportStartupError(text, true);
        return;
    }
    AfxMessageBoxIfVisible(text, MB_OK);
}

}  // namespace qs::app
