#include "DriverMessages.h"

#include <QtGlobal>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// How many DriverOpening this thread holds.
thread_local int t_opening = 0;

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
    if (type != QtFatalMsg && (t_opening > 0 || FromQtSql(context, message))) {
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

namespace {

// stderr while a DriverOpening lives: the opening thread's words go to the
// trace, every other thread's to standard error, written through at once.
ssize_t WriteOpeningStderr(void*, const char* data, size_t size) {
    if (t_opening > 0) {
        TraceDriverText(QString::fromUtf8(data, static_cast<qsizetype>(size)));
        return static_cast<ssize_t>(size);
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDERR_FILENO, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(size);
}

// Made once and never closed: a thread may still be writing through it just
// after stderr was given back.
FILE* OpeningStderr() {
    static FILE* const stream = [] {
        FILE* f = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, &WriteOpeningStderr, nullptr, nullptr});
        if (f != nullptr) setvbuf(f, nullptr, _IONBF, 0);
        return f;
    }();
    return stream;
}

// The openings under way in the process (threads may open at once): the
// first puts the stream in stderr's place, the last gives stderr back.
struct OpeningStderrState {
    std::mutex lock;
    int openings = 0;
    FILE* saved = nullptr;
};

OpeningStderrState& OpeningState() {
    static OpeningStderrState* const state = new OpeningStderrState;
    return *state;
}

}  // namespace

DriverOpening::DriverOpening() {
    ++t_opening;
    {
        std::lock_guard guard(TheRoute().lock);
        if (!TheRoute().installed) return;
    }
    OpeningStderrState& state = OpeningState();
    std::lock_guard guard(state.lock);
    m_counted = true;
    if (state.openings++ == 0 && OpeningStderr() != nullptr) {
        std::fflush(stderr);
        state.saved = stderr;
        stderr = OpeningStderr();
    }
}

DriverOpening::~DriverOpening() {
    if (m_counted) {
        OpeningStderrState& state = OpeningState();
        std::lock_guard guard(state.lock);
        if (--state.openings == 0 && state.saved != nullptr) {
            stderr = state.saved;
            state.saved = nullptr;
        }
    }
    --t_opening;
}

}  // namespace qs::db
