#pragma once
// The printing host's settings: the file services bind the printing
// subsystem to the running program (FileServices::BindPrinting).

namespace qs::app {

// Takes the settings the user may have changed since (working directory,
// file mode) into the printing host.
void SyncPrintHost();

}  // namespace qs::app
