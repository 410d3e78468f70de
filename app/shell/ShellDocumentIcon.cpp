/*
 * Records a document class's icon in the classes-root registry and mirrors the class as a
 * freedesktop shared-mime-info package. RegisterShellDocument opens the ProgID key and writes
 * "<command> ,<index>" as the DefaultIcon default value, then calls WriteMimePackage.
 * ShellIconCommand supplies the command by trimming quotes and blanks and cutting it before
 * "/dde". The package carries a MIME type derived from the ProgID, the ProgID's description, an
 * icon name and one glob for each extension that names the ProgID.
 */
#include "shell/ShellDocumentIcon.h"

#include "FileReplacement.h"
#include "QsEnvironment.h"
#include "QsRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <vector>

namespace {

// Quotes first, then blanks, until neither is left at either end: a command
// cut before "/dde" ends in a blank after the program's closing quote.
QString TrimQuotesThenBlanks(QString text) {
    // Each pass strips quotes and then blanks; a new pass is needed because removing blanks can
    // expose more quotes. For example, "\"prog\" " becomes "prog\"" and then "prog".
    for (;;) {
        qsizetype b = 0, e = text.size();
        while (b < e && text.at(b) == u'"') ++b;
        while (e > b && text.at(e - 1) == u'"') --e;
        while (b < e && text.at(b) == u' ') ++b;
        while (e > b && text.at(e - 1) == u' ') --e;
        // Returns only when a pass removed nothing.
        if (b == 0 && e == text.size()) return text;
        text = text.mid(b, e - b);
    }
}

// Extensions (".qs5") whose classes-root default value names the ProgID.
QStringList ExtensionsOf(const QString& progId) {
    QStringList extensions;
    for (DWORD i = 0;; ++i) {
        char name[256];
        // The size is reset on every pass because RegEnumKeyEx overwrites it with the length of
        // the name it read.
        DWORD size = sizeof name;
        if (RegEnumKeyEx(HKEY_CLASSES_ROOT, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // Only keys starting with '.' are extensions.
        if (name[0] != '.') continue;
        std::string value;
        if (qs::registry::ReadString(HKEY_CLASSES_ROOT, name, "", &value) &&
            QString::fromStdString(value).compare(progId, Qt::CaseInsensitive) == 0)
            extensions << QString::fromUtf8(name);
    }
    return extensions;
}

QString XmlEscape(QString s) {
    return s.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;")).replace(u'"', QStringLiteral("&quot;"));
}

bool WriteMimePackage(const QString& progId, const QString& iconIndex) {
    const QString path = qs::app::MimePackagePath(progId);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    std::string description;
    // If the read fails, the description stays empty and the comment element is left out.
    qs::registry::ReadString(HKEY_CLASSES_ROOT, progId.toStdString(), "", &description);
    // An index of " 3" gives "quillstone-document-3".
    const QString iconName = QStringLiteral("quillstone-document-%1").arg(iconIndex.trimmed());

    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    xml += QStringLiteral("  <mime-type type=\"%1\">\n").arg(XmlEscape(qs::app::MimeTypeForProgId(progId)));
    if (!description.empty())
        xml += QStringLiteral("    <comment>%1</comment>\n").arg(XmlEscape(QString::fromStdString(description)));
    xml += QStringLiteral("    <icon name=\"%1\"/>\n").arg(XmlEscape(iconName));
    for (const QString& ext : ExtensionsOf(progId))
        xml += QStringLiteral("    <glob pattern=\"*%1\"/>\n").arg(XmlEscape(ext.toLower()));
    xml += QStringLiteral("  </mime-type>\n</mime-info>\n");

    const QByteArray bytes = xml.toUtf8();
    return qs::storage::ReplaceFile(QFile::encodeName(path).toStdString(), bytes.constData(), std::size_t(bytes.size()));
}

QString OwnCommandLine() {
    QStringList parts = QCoreApplication::arguments();
    // With no arguments, the command is the program's path, unquoted.
    if (parts.isEmpty()) return QCoreApplication::applicationFilePath();
    // The first argument is replaced by the quoted path of the running program; the other
    // arguments are joined with single blanks.
    parts[0] = QStringLiteral("\"%1\"").arg(QCoreApplication::applicationFilePath());
    return parts.join(u' ');
}

}  // namespace

namespace qs::app {

QString ShellIconCommand(const QString& commandLine) {
    QString command = TrimQuotesThenBlanks(commandLine);
    // Only the first, case-sensitive "/dde" counts. For example, "\"/opt/q/qstone\" /dde" is cut
    // to "/opt/q/qstone\" ", and the trim then leaves "/opt/q/qstone".
    const qsizetype dde = command.indexOf(QStringLiteral("/dde"));
    if (dde >= 0) command = TrimQuotesThenBlanks(command.left(dde));
    return command;
}

QString MimeTypeForProgId(const QString& progId) {
    // "Quillstone.Document" gives "application/x-quillstone-document".
    QString name = progId.toLower();
    name.replace(u'.', u'-');
    return QStringLiteral("application/x-") + name;
}

QString MimePackagePath(const QString& progId) {
    // This yields "<data home>/mime/packages/x-quillstone-document.xml".
    return QString::fromStdString(qs::env::XdgDataHome()) + QStringLiteral("/mime/packages/") +
           MimeTypeForProgId(progId).mid(QStringLiteral("application/").size()) + QStringLiteral(".xml");
}

bool RegisterShellDocument(const QString& progId, const QString& iconIndex, const QString& commandLine) {
    HKEY progKey = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, progId.toUtf8().constData(), 0, KEY_READ, &progKey) != ERROR_SUCCESS)
        return false;
    HKEY iconKey = nullptr;
    // DefaultIcon must already exist, because it is opened and not created.
    const LONG opened = RegOpenKeyEx(progKey, "DefaultIcon", 0, KEY_WRITE, &iconKey);
    RegCloseKey(progKey);
    if (opened != ERROR_SUCCESS) return false;

    // The value has the form "/opt/q/qstone ,3". The written size counts the terminating null that
    // REG_SZ data carries.
    const QByteArray value = (ShellIconCommand(commandLine) + QStringLiteral(" ,") + iconIndex).toUtf8();
    const LONG written = RegSetValueEx(iconKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.constData()),
                                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(iconKey);
    if (written != ERROR_SUCCESS) return false;

    // Telling the desktop is a courtesy: the registration itself has succeeded.
    WriteMimePackage(progId, iconIndex);
    return true;
}

}  // namespace qs::app

bool RegisterShellDocument(const QString& progId, const QString& iconIndex) {
    return qs::app::RegisterShellDocument(progId, iconIndex, OwnCommandLine());
}
