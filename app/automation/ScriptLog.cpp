/*
 * Gathers helpers for scripted runs. They decide where the script log lives and how stamped lines
 * reach it, and turn a database mode and its text arguments into connection settings. They also
 * keep one PDF file name for the whole process and register bus names that stand for batch-step
 * windows until those windows close. All log writes go through the shared log-file routine, which
 * reports a failure's cause as text.
 */
#include "automation/ScriptLog.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "Automation.h"
#include "CWnd.h"
#include "ConnectionSettings.h"
#include "LogText.h"
#include "QsEnvironment.h"

namespace qs::app {

namespace {
bool AppendScriptLogBytes(const std::string& path, const std::string& bytes, QString* why) {
    std::string sentence;
    if (qs::AppendToLogFile(path, bytes, &sentence)) return true;
    if (why) *why = QString::fromStdString(sentence);
    return false;
}
}  // namespace

QString ScriptLogPathFor(const QString& requested) {
    // A blank or whitespace-only name falls back to qsee_script.log in the user's data folder; any
    // other name is trimmed and given forward slashes.
    if (!requested.trimmed().isEmpty()) return QDir::fromNativeSeparators(requested.trimmed());
    return QString::fromStdString(qs::env::UserDataDirectory()) + QStringLiteral("/qsee_script.log");
}

bool PrepareScriptLog(const QString& path, QString* why) {
    // A folder that cannot be made is told by the file's own failure.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Appending no bytes checks that the file can be opened for writing without adding any text to
    // it.
    return AppendScriptLogBytes(path.toStdString(), std::string(), why);
}

QString ShortenReport(const QString& text) {
    // Text up to kLongestReportLine characters is returned unchanged; longer text goes to the
    // shared shortening routine.
    if (text.size() <= kLongestReportLine) return text;
    return QString::fromStdString(qs::ShortenLogText(text.toStdString()));
}

bool AppendScriptLog(const std::string& path, const QString& text, int lineFeeds, QString* why) {
    // An empty path fails without setting *why.
    if (path.empty()) return false;
    return AppendScriptLogBytes(path, qs::StampedLogLine(text.toStdString(), lineFeeds), why);
}

bool ConnectionSettingsFor(long mode, const QString& a, const QString& c, const std::string& profile,
                           qs::db::ConnectionSettings& settings, QString* why) {
    using qs::db::ConnectionSettings;
    // Mode 0 reads a profile, using qstoneee.ini when none is named. Mode 1 takes a SQLite file
    // path from a. Mode 2 reads a PostgreSQL server from a, given as blank-separated key=value
    // words, with c as its options.
    switch (mode) {
    case 0:
        settings = ConnectionSettings::FromProfile(profile.empty() ? std::string("qstoneee.ini") : profile);
        return true;
    case 1:
        if (a.trimmed().isEmpty()) {
            if (why) *why = QStringLiteral("No database file was named.");
            return false;
        }
        settings = ConnectionSettings::SQLiteFile(QDir::fromNativeSeparators(a.trimmed()));
        return true;
    case 2: {
        ConnectionSettings server;
        server.engine = qs::db::Engine::PostgreSQL;
        // Keys are matched in any case and values are kept as written, e.g. "host=db Port=5432
        // dbname=claims" gives host db, port 5432 and database claims. A word without '=' becomes
        // a key with an empty value and fails unless it is one of the known keys.
        for (const QString& word : a.split(u' ', Qt::SkipEmptyParts)) {
            const QString key = word.section(u'=', 0, 0).trimmed().toLower();
            const QString value = word.section(u'=', 1);
            if (key == QLatin1String("host")) server.host = value;
            else if (key == QLatin1String("port")) server.port = value.toInt();
            else if (key == QLatin1String("dbname") || key == QLatin1String("database")) server.database = value;
            else if (key == QLatin1String("user")) server.user = value;
            else {
                if (why) *why = QStringLiteral("Unknown word in the server description: %1").arg(word);
                return false;
            }
        }
        // User is optional here, but a port that does not parse becomes 0 and fails this check.
        if (server.host.isEmpty() || server.database.isEmpty() || server.port <= 0) {
            if (why) *why = QStringLiteral("The server description needs host, port and dbname.");
            return false;
        }
        server.options = c.trimmed();
        settings = server;
        return true;
    }
    default:
        if (why)
            *why =
                QStringLiteral("Unknown database mode %1 (0 profile, 1 SQLite file, 2 PostgreSQL server).").arg(mode);
        return false;
    }
}

namespace {
// One counter serves every batch step in the process, so handles start at 1 and never repeat.
long g_lastStep = 0;
}

// The function-local static makes one string shared by every caller, created on first use.
QString& ScriptPdfFile() {
    static QString file;
    return file;
}

QString BatchStepBusName(long handle) {
    return qs::automation::ServiceNameOf(QStringLiteral("Quillstone.QSEE")) +
           QStringLiteral(".BatchStep%1").arg(handle);
}

long BatchStepHandle(HWND window) {
    // A null window gets handle 0 and no bus name.
    if (window == nullptr) return 0;
    const long handle = ++g_lastStep;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString name = BatchStepBusName(handle);
    // The handle is returned even when the bus is not connected or the name is not registered.
    if (bus.isConnected()) bus.registerService(name);
    // The name goes when the window does: a client waits for the user's
    // Continue by watching it.
    auto* watch = new QTimer;
    watch->setInterval(200);
    // The window is polled every 200 ms. The timer has no parent and stops and deletes itself
    // after releasing the name, once the window is gone.
    QObject::connect(watch, &QTimer::timeout, watch, [watch, window, name] {
        if (::IsWindow(window)) return;
        QDBusConnection::sessionBus().unregisterService(name);
        watch->stop();
        watch->deleteLater();
    });
    watch->start();
    return handle;
}

}  // namespace qs::app
