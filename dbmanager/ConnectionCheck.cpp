#include "ConnectionCheck.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "DriverMessages.h"

namespace qs::db {

namespace {

// The code libpq puts after the severity and two blanks in its verbose
// form ("FATAL:  28000: role ... is not permitted to log in"), on a line
// of its own for each attempt; the server's words after it are for the
// trace. A refusal of libpq's own (no server answered) carries none.
QString LastSqlState(const QString& message) {
    static const QRegularExpression code(QStringLiteral(R"(:  ([0-9A-Z]{5})(: |\s*$))"));
    QString found;
    for (const QString& line : message.split(u'\n')) {
        const QRegularExpressionMatch m = code.match(line);
        if (m.hasMatch()) found = m.captured(1);
    }
    return found;
}

ConnectRefusal RefusalOf(const QString& sqlState) {
    if (sqlState.startsWith(QLatin1String("28"))) return ConnectRefusal::Login;
    if (sqlState == QLatin1String("3D000")) return ConnectRefusal::NoDatabase;
    if (sqlState == QLatin1String("53300")) return ConnectRefusal::TooManyConnections;
    if (sqlState == QLatin1String("57P03")) return ConnectRefusal::NotNow;
    return ConnectRefusal::Other;
}

struct Finish {
    void operator()(PGconn* c) const { PQfinish(c); }
};

}  // namespace

ConnectCheck TryConnection(const QString& conninfo, int timeoutMs) {
    ConnectCheck out;
    PQfinish(ConnectOnce(conninfo, timeoutMs, out));
    return out;
}

PGconn* ConnectOnce(const QString& conninfo, int timeoutMs, ConnectCheck& out, const std::atomic<bool>* stop) {
    out = ConnectCheck{};
    std::unique_ptr<PGconn, Finish> conn(PQconnectStart(conninfo.toUtf8().constData()));
    if (!conn) return nullptr;
    // Errors made from now on carry the server's code before its words.
    PQsetErrorVerbosity(conn.get(), PQERRORS_VERBOSE);
    // What the server says while it takes the login (a warning as it shuts
    // down) goes to the trace, not to standard error.
    PQsetNoticeProcessor(conn.get(), &TraceDriverNotice, nullptr);
    // A refusal met before the verbosity was set (while starting) is met
    // again, this time with its code.
    if (PQstatus(conn.get()) == CONNECTION_BAD && PQresetStart(conn.get()) == 0) {
        out.driverText = QString::fromUtf8(PQerrorMessage(conn.get())).trimmed();
        return nullptr;
    }
    QElapsedTimer clock;
    clock.start();
    // As libpq asks: wait to write first, then as each poll says.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || (stop != nullptr && stop->load())) {
            out.driverText = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
            return nullptr;
        }
        pollfd fd{PQsocket(conn.get()), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (fd.fd < 0) break;
        const int ready = ::poll(&fd, 1, static_cast<int>(stop != nullptr ? std::min<qint64>(left, 100) : left));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        // libpq drops an attempt the server refused and starts another of
        // its own when it may (SSL preferred and refused over SSL, or the
        // next host): one that had given the password would give it again,
        // a second failed attempt of the account. It ends there, refused.
        const bool gavePassword = PQconnectionUsedPassword(conn.get()) != 0;
        state = PQconnectPoll(conn.get());
        if (gavePassword && PQconnectionUsedPassword(conn.get()) == 0 && state != PGRES_POLLING_OK &&
            state != PGRES_POLLING_FAILED)
            break;
    }
    if (PQstatus(conn.get()) == CONNECTION_OK) {
        out.refusal = ConnectRefusal::None;
        return conn.release();
    }
    out.driverText = QString::fromUtf8(PQerrorMessage(conn.get())).trimmed();
    out.sqlState = LastSqlState(out.driverText);
    if (!out.sqlState.isEmpty()) out.refusal = RefusalOf(out.sqlState);
    else if (PQconnectionNeedsPassword(conn.get())) out.refusal = ConnectRefusal::Login;
    return nullptr;
}

}  // namespace qs::db
