#pragma once
// Why the kernel refused an import or an export, in a user's words, from its
// status (docs/kernel/exchange.md).
#include <QString>

#include "KernelTypes.h"

namespace qs::exchange {

// readFailure: the sentence that names a file the import could not read
// and the cause, said in place of the general words when there is one.
QString ImportFailureText(QSSTATUS status, const QString& readFailure = {});
QString ExportFailureText(QSSTATUS status);

// Tells the user a file could not be opened, read or written, and why.
void ShowFileError(const QString& path, const QString& why);
// Tells the user a file could not be written, in the writer's sentence that
// names the file and the cause.
void ShowWriteFailure(const QString& sentence);

}  // namespace qs::exchange
