#pragma once

namespace qs::fw {

// SIGTERM, SIGINT and SIGHUP end the program unattended
// (qs::loop::EndUnattended): nobody may be there to answer (a logout, a
// service manager, a closed terminal), so a box or a dialog up ends not
// answered, a popup menu closes with nothing chosen, and the main loop ends
// once their loops have returned to it; the shutdown steps then run and the
// program ends with status 0. Needs the QApplication; once per process.
void InstallQuitOnSignals();

}  // namespace qs::fw
