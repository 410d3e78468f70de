#pragma once
// Binds the graph subsystem into the program: the graph frame's data bar,
// the working directory, the navigator's display settings the data source
// dialog lists tables by, and printing graph items of print lists.
#include "KernelTypes.h"

class CProjectDoc;

namespace qs::app {

void BindGraphs();

// Renames a user-defined graph of the project (the New Graph dialog in
// rename mode); true on OK.
bool RenameGraphByDialog(CProjectDoc& doc, QSID id);

}  // namespace qs::app
