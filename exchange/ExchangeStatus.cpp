/*
 * Turns a kernel status from an import or an export into a sentence for the user, and shows file
 * failures in exclamation message boxes. Common words the statuses both directions share, with
 * status 1 and status 23 worded by direction, and any other status given as its bare number.
 * ImportFailureText uses the caller's read-failure sentence in place of the general words when
 * there is one, and always adds that nothing was changed; ExportFailureText adds nothing.
 */
#include "ExchangeStatus.h"

#include "MessageBox.h"

namespace qs::exchange {

namespace {
QString Common(QSSTATUS status, bool import) {
    switch (status) {
    case 1: return import ? QStringLiteral("The file cannot be opened or read.")
                          : QStringLiteral("The file cannot be written.");
    case 5: return QStringLiteral("The predecessor file could not be converted.");
    case 20: return QStringLiteral("The file is not of this format, or it is damaged or cut short.");
    case 21: return QStringLiteral("The file's project structure is invalid or differs from the project's.");
    case 22: return QStringLiteral("A table of the file cannot be written into the project.");
    case 23:
        return import ? QStringLiteral("A value or the structure does not fit the record layout, or a value is "
                                       "not a finite number.")
                      : QStringLiteral("The project does not fit the format: a value or the structure does not "
                                       "fit the record layout, or the worksheet would be too large.");
    default: break;
    }
    return QStringLiteral("The kernel reported status %1.").arg(status);
}
}  // namespace

QString ImportFailureText(QSSTATUS status, const QString& readFailure) {
    return (readFailure.isEmpty() ? Common(status, true) : readFailure) + QStringLiteral(" Nothing was changed.");
}
QString ExportFailureText(QSSTATUS status) { return Common(status, false); }

void ShowFileError(const QString& path, const QString& why) {
    // One sentence, the reason after the file ("... could not be accessed:
    // it is not a regular file.").
    QString clause = why.trimmed();
    while (clause.endsWith(u'.')) clause.chop(1);
    // A reason made only of blanks and full stops leaves an empty clause, so the message ends
    // right after the path.
    if (clause.isEmpty()) {
        AfxMessageBox(QStringLiteral("%1 could not be accessed.").arg(path), MB_ICONEXCLAMATION);
        return;
    }
    // "It is not a regular file." becomes "it is not a regular file", which then reads as a clause
    // after the colon.
    clause[0] = clause[0].toLower();
    AfxMessageBox(QStringLiteral("%1 could not be accessed: %2.").arg(path, clause), MB_ICONEXCLAMATION);
}

void ShowWriteFailure(const QString& sentence) { AfxMessageBox(sentence, MB_ICONEXCLAMATION); }

}  // namespace qs::exchange
