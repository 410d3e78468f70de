#pragma once
// The application's failure report for the shell's windows: a message box
// while the main window is visible and, while automation drives the program,
// a line in the automation log file (local time "%X  " and the text) with the
// kernel's error flag set.
#include <QString>

#include "core/AppState.h"  // IsInteractive

namespace qs::app {

void ReportShellFailure(const QString& text);

}  // namespace qs::app
