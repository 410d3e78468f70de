#pragma once
// The one message of a command that belongs to the enterprise edition alone
// (its work needs the enterprise database): run in another edition, it says
// so plainly instead of doing nothing.
#include <QString>

namespace qs::project {

// "<name>" is available in the enterprise edition of Quillstone only.
QString EnterpriseOnlyText(const QString& commandName);
// Shows that text in a message box (information icon, OK).
void ShowEnterpriseOnly(const QString& commandName);

}  // namespace qs::project
