/*
 * Builds the enterprise-only notice with the command name in quotes, and shows it in an
 * information message box with one OK button.
 */
#include "EnterpriseOnlyCommand.h"

#include "MessageBox.h"

namespace qs::project {

QString EnterpriseOnlyText(const QString& commandName) {
    return QStringLiteral("\"%1\" is available in the enterprise edition of Quillstone only.").arg(commandName);
}

void ShowEnterpriseOnly(const QString& commandName) {
    AfxMessageBox(EnterpriseOnlyText(commandName), MB_OK | MB_ICONINFORMATION);
}

}  // namespace qs::project
