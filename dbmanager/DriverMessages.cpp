#include "DriverMessages.h"

#include <QtGlobal>

#include <mutex>

namespace qs::db {

namespace {

struct Route {
    std::mutex lock;
    std::function<void(const QString&)> trace;
    QtMessageHandler before = nullptr;
    bool installed = false;
};

// Never destroyed: Qt may still warn while static objects go.
Route& TheRoute() {
    static Route* const route = new Route;
    return *route;
}

// Qt's SQL module (Qt 6.4) and its drivers warn in the default category,
// each message starting with the class that speaks; later Qt versions give
// them categories of "qt.sql".
bool FromQtSql(const QMessageLogContext& context, const QString& message) {
    const char* category = context.category != nullptr ? context.category : "default";
    if (qstrncmp(category, "qt.sql", 6) == 0) return true;
    if (qstrcmp(category, "default") != 0) return false;
    static const char* const kSpeakers[] = {"QSqlQuery::", "QSqlDatabase", "QSqlResult", "QSqlDriver",
                                            "QSqlCachedResult", "QPSQL", "QSQLite", "QSQLITE",
                                            // A prepared statement freed after its connection went.
                                            "Unable to free statement"};
    for (const char* speaker : kSpeakers)
        if (message.startsWith(QLatin1String(speaker))) return true;
    return false;
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg && FromQtSql(context, message)) {
        TraceDriverText(message);
        return;
    }
    QtMessageHandler before = nullptr;
    {
        std::lock_guard guard(TheRoute().lock);
        before = TheRoute().before;
    }
    if (before != nullptr) before(type, context, message);
}

}  // namespace

void RouteDriverMessages(std::function<void(const QString&)> trace) {
    Route& route = TheRoute();
    bool install = false;
    {
        std::lock_guard guard(route.lock);
        route.trace = std::move(trace);
        install = !route.installed;
        route.installed = true;
    }
    if (!install) return;
    // Qt hands back its own default handler when none was installed.
    QtMessageHandler before = qInstallMessageHandler(&Handle);
    std::lock_guard guard(route.lock);
    route.before = before;
}

void TraceDriverText(const QString& text) {
    std::function<void(const QString&)> trace;
    {
        std::lock_guard guard(TheRoute().lock);
        trace = TheRoute().trace;
    }
    if (trace && !text.trimmed().isEmpty()) trace(text.trimmed());
}

void TraceDriverNotice(void*, const char* message) { TraceDriverText(QString::fromUtf8(message)); }

}  // namespace qs::db
