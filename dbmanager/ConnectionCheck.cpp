#include "ConnectionCheck.h"

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "DriverMessages.h"

namespace qs::db {

namespace {

// The code libpq puts after the severity and two blanks in its verbose
// form ("FATAL:  28000: role ... is not permitted to log in"), on a line
// of its own for each attempt; the server's words after it are for the
// trace. A refusal of libpq's own (no server answered, a standby where a
// primary was asked for) carries none.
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
    if (sqlState == QLatin1String("57P01") || sqlState == QLatin1String("57P02")) return ConnectRefusal::Ended;
    return ConnectRefusal::Other;
}

struct FinishCheckConnection {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using CheckConnection = std::unique_ptr<PGconn, FinishCheckConnection>;

// A connection string's options as libpq reads them, its host list (host,
// hostaddr and port, by libpq's rules of which goes with which) cut into
// entries, so that an attempt can start again from any entry on.
class HostEntries {
public:
    explicit HostEntries(const QByteArray& conninfo) : m_conninfo(conninfo) {
        char* error = nullptr;
        PQconninfoOption* parsed = PQconninfoParse(conninfo.constData(), &error);
        PQfreemem(error);
        if (parsed == nullptr) return;  // libpq says why when the attempt starts
        QByteArray hosts, addresses, ports;
        for (const PQconninfoOption* o = parsed; o->keyword != nullptr; ++o) {
            if (o->val == nullptr) continue;
            const QByteArray keyword(o->keyword), value(o->val);
            if (keyword == "host") hosts = value;
            else if (keyword == "hostaddr") addresses = value;
            else if (keyword == "port") ports = value;
            else m_options.emplace_back(keyword, value);
        }
        PQconninfoFree(parsed);
        if (!hosts.isEmpty()) m_hosts = hosts.split(',');
        if (!addresses.isEmpty()) m_addresses = addresses.split(',');
        if (!ports.isEmpty()) m_ports = ports.split(',');
        const qsizetype count = !m_addresses.isEmpty() ? m_addresses.size() : std::max<qsizetype>(m_hosts.size(), 1);
        // Lists that do not pair up are libpq's to refuse, whole.
        if ((!m_hosts.isEmpty() && !m_addresses.isEmpty() && m_hosts.size() != m_addresses.size()) ||
            (m_ports.size() > 1 && m_ports.size() != count))
            return;
        m_parsed = true;
        m_count = static_cast<int>(count);
        SplitAddresses();
    }

    int Count() const { return m_count; }

    // An attempt on the entries from first on.
    PGconn* Start(int first) const {
        if (!m_parsed) return PQconnectStart(m_conninfo.constData());
        std::vector<std::pair<QByteArray, QByteArray>> options = m_options;
        if (!m_hosts.isEmpty()) options.emplace_back("host", m_hosts.mid(first).join(','));
        if (!m_addresses.isEmpty()) options.emplace_back("hostaddr", m_addresses.mid(first).join(','));
        if (!m_ports.isEmpty())
            options.emplace_back("port", m_ports.size() == 1 ? m_ports.front() : m_ports.mid(first).join(','));
        std::vector<const char*> keywords, values;
        for (const auto& [keyword, value] : options) {
            keywords.push_back(keyword.constData());
            values.push_back(value.constData());
        }
        keywords.push_back(nullptr);
        values.push_back(nullptr);
        return PQconnectStartParams(keywords.data(), values.data(), 0);
    }

    // The entry, from from on, that conn tries now (libpq goes through the
    // list in order): PQhost names it by its host, or its address where it
    // has no host; the entries of one name apart by their addresses.
    int Current(PGconn* conn, int from) const {
        const QByteArray host(PQhost(conn)), port(PQport(conn)), address(PQhostaddr(conn));
        for (int i = from; i < m_count; ++i) {
            const QByteArray name = m_hosts.value(i).isEmpty() ? m_addresses.value(i) : m_hosts.value(i);
            const QByteArray ownPort = m_ports.size() > 1 ? m_ports.value(i) : QByteArray();
            const QByteArray ownAddress = m_hosts.value(i).isEmpty() ? QByteArray() : m_addresses.value(i);
            if ((name.isEmpty() || name == host) && (ownPort.isEmpty() || ownPort == port) &&
                (ownAddress.isEmpty() || address.isEmpty() || ownAddress == address))
                return i;
        }
        return from;
    }

private:
    // A host named by a name of several addresses (IPv6 and IPv4 of one
    // machine, a pair behind one name) becomes an entry for each, in the
    // order the system gives them, the name kept for the login (its
    // password file, SSL): libpq goes through them in the same order, each
    // with a wait of its own, but a silent address would otherwise use up
    // the wait of the whole name.
    void SplitAddresses() {
        QByteArrayList hosts, addresses, ports;
        bool split = false;
        for (int i = 0; i < m_count; ++i) {
            const QByteArray host = m_hosts.value(i), address = m_addresses.value(i);
            const QByteArray port = m_ports.size() > 1 ? m_ports.value(i) : QByteArray();
            const QByteArrayList found = address.isEmpty() ? AddressesOf(host) : QByteArrayList();
            for (const QByteArray& one : found.size() > 1 ? found : QByteArrayList{address}) {
                hosts << host;
                addresses << one;
                ports << port;
            }
            split = split || found.size() > 1;
        }
        if (!split) return;
        m_hosts = hosts;
        m_addresses = addresses;
        if (m_ports.size() > 1) m_ports = ports;
        m_count = static_cast<int>(hosts.size());
    }

    // The addresses of a host name as libpq looks them up; none for a
    // socket folder, an address written out, or a name that is not found
    // (libpq says why when it tries it).
    static QByteArrayList AddressesOf(const QByteArray& host) {
        if (host.isEmpty() || host.startsWith('/') || host.startsWith('@')) return {};
        in6_addr numeric{};
        if (::inet_pton(AF_INET, host.constData(), &numeric) == 1 || ::inet_pton(AF_INET6, host.constData(), &numeric) == 1)
            return {};
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        if (::getaddrinfo(host.constData(), nullptr, &hints, &list) != 0) return {};
        QByteArrayList out;
        for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
            char text[NI_MAXHOST];
            if (::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) continue;
            if (!out.contains(QByteArray(text))) out << QByteArray(text);
        }
        ::freeaddrinfo(list);
        return out;
    }

    QByteArray m_conninfo;
    bool m_parsed = false;
    int m_count = 1;
    std::vector<std::pair<QByteArray, QByteArray>> m_options;  // all but the host list's
    QByteArrayList m_hosts, m_addresses, m_ports;
};

// Which server libpq tries now: a new one is waited for afresh.
QByteArray Target(PGconn* conn) { return QByteArray(PQhost(conn)) + '\n' + PQport(conn) + '\n' + PQhostaddr(conn); }

enum class AttemptEnd {
    Connected,
    Failed,        // libpq gave up (the list is at its end, or a refusal it does not pass on)
    RefusedAgain,  // refused after the password, and libpq would give it once more
    HostSilent,    // the host in hand did not answer within its wait
    Stopped,       // the caller stopped it
};

// Drives conn to its end; current: the entry it ended on. Once stop is set
// it ends within a tenth of a second, as a host that did not answer.
AttemptEnd Attempt(PGconn* conn, const HostEntries& entries, int& current, int hostTimeoutMs,
                   const std::atomic<bool>* stop) {
    // Errors made from now on carry the server's code before its words.
    PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
    // What the server says while it takes the login (a warning as it shuts
    // down) goes to the trace, not to standard error.
    PQsetNoticeProcessor(conn, &TraceDriverNotice, nullptr);
    // A refusal met before the verbosity was set (while starting) is met
    // again, this time with its code.
    if (PQstatus(conn) == CONNECTION_BAD && PQresetStart(conn) == 0) return AttemptEnd::Failed;
    QElapsedTimer clock;
    clock.start();
    QByteArray target = Target(conn);
    // As libpq asks: wait to write first, then as each poll says.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        const qint64 left = hostTimeoutMs - clock.elapsed();
        if (stop != nullptr && stop->load()) return AttemptEnd::Stopped;
        if (left <= 0) {
            current = entries.Current(conn, current);
            return AttemptEnd::HostSilent;
        }
        pollfd fd{PQsocket(conn), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (fd.fd < 0) break;
        const int ready = ::poll(&fd, 1, static_cast<int>(stop != nullptr ? std::min<qint64>(left, 100) : left));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        // libpq drops an attempt and starts another of its own for a server
        // that did not fit (a standby where a primary is asked for: the next
        // host, the password given again, as it was taken) and for one that
        // refused the login over SSL (the same server once more, without):
        // that one would give a refused password a second time, a second
        // failed attempt of the account. Only that ends here, refused.
        const bool gavePassword = PQconnectionUsedPassword(conn) != 0;
        const std::size_t said = std::strlen(PQerrorMessage(conn));
        state = PQconnectPoll(conn);
        if (gavePassword && PQconnectionUsedPassword(conn) == 0 && state != PGRES_POLLING_OK &&
            state != PGRES_POLLING_FAILED) {
            const char* now = PQerrorMessage(conn);
            const QString dropped = QString::fromUtf8(std::strlen(now) >= said ? now + said : now);
            if (!LastSqlState(dropped).isEmpty()) return AttemptEnd::RefusedAgain;
        }
        if (QByteArray now = Target(conn); now != target) {
            target = std::move(now);
            clock.restart();
        }
    }
    current = entries.Current(conn, current);
    return PQstatus(conn) == CONNECTION_OK ? AttemptEnd::Connected : AttemptEnd::Failed;
}

}  // namespace

QString ConninfoValue(const QString& value) {
    QString out = QStringLiteral("'");
    for (const QChar c : value) {
        if (c == u'\\' || c == u'\'') out += u'\\';
        out += c;
    }
    return out + u'\'';
}

ConnectCheck TryConnection(const QString& conninfo, int hostTimeoutMs) {
    ConnectCheck out;
    PQfinish(ConnectOnce(conninfo, hostTimeoutMs, out));
    return out;
}

PGconn* ConnectOnce(const QString& conninfo, int hostTimeoutMs, ConnectCheck& out, const std::atomic<bool>* stop) {
    out = ConnectCheck{};
    const HostEntries entries(conninfo.toUtf8());
    QStringList said;  // libpq's words of each attempt, for the trace
    for (int first = 0;;) {
        CheckConnection conn(entries.Start(first));
        if (!conn) return nullptr;
        int current = first;
        const AttemptEnd end = Attempt(conn.get(), entries, current, hostTimeoutMs, stop);
        if (end == AttemptEnd::Connected) {
            out.refusal = ConnectRefusal::None;
            out.host = QString::fromUtf8(PQhost(conn.get()));
            out.port = QString::fromUtf8(PQport(conn.get()));
            out.hostAddress = QString::fromUtf8(PQhostaddr(conn.get()));
            return conn.release();
        }
        const QString text = QString::fromUtf8(PQerrorMessage(conn.get())).trimmed();
        if (!text.isEmpty()) said << text;
        if (end == AttemptEnd::HostSilent || end == AttemptEnd::Stopped) {
            const QString host = QString::fromUtf8(PQhost(conn.get()));
            said << (end == AttemptEnd::Stopped
                         ? QString("given up waiting for %1").arg(host)
                         : QString("no answer from %1 within %2 ms").arg(host).arg(hostTimeoutMs));
            // As libpq's own connect does when its connect_timeout is up: the
            // next host, with a wait of its own.
            if (end == AttemptEnd::HostSilent && current + 1 < entries.Count()) {
                first = current + 1;
                continue;
            }
            out.driverText = said.join(u'\n');
            return nullptr;
        }
        out.driverText = said.join(u'\n');
        out.sqlState = LastSqlState(text);
        if (!out.sqlState.isEmpty()) out.refusal = RefusalOf(out.sqlState);
        else if (PQconnectionNeedsPassword(conn.get())) out.refusal = ConnectRefusal::Login;
        return nullptr;
    }
}

}  // namespace qs::db
