#pragma once

namespace qs::app {

// SIGTERM, SIGINT and SIGHUP end the event loops without asking anything (a
// box still open included), so the shutdown steps still run and the program
// ends with status 0. Needs the QCoreApplication; once per process.
void InstallQuitOnSignals();

}  // namespace qs::app
