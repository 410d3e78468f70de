#pragma once
// Whether a PostgreSQL server takes a login, and why not by the error code
// it sent with its refusal (SQLSTATE), never by its words. Qt's driver
// keeps no code for a connection it could not open (only the server's
// text), and asking again with the same password would cost the account a
// second failed attempt (a lockout rule counts each): a login is tried
// once, here, through libpq, which reads the code; Qt's driver connects
// only after the server took it, and to the server that took it.
//
// The attempt goes through a host list as libpq's own connect does: a host
// that cannot be reached, is not taking connections yet (57P03) or does not
// fit target_session_attrs (a standby where a primary is asked for) passes
// the login to the next host, and each host is waited for as long as
// connect_timeout says (one that hangs does not use up the wait of the
// rest). A host name of several addresses is tried at each in turn, each
// with that wait of its own, as libpq goes through them. It stops only where libpq would give a refused password again: a
// refusal after the password was given ends the attempt, although libpq
// would try the same server once more without SSL (or with it).
#include <QString>

#include <atomic>

typedef struct pg_conn PGconn;

namespace qs::db {

enum class ConnectRefusal {
    None,                // connected: the server takes the login now
    Unreachable,         // no server answered: down, the network, a wrong host or port
    NotNow,              // 57P03: the server is starting, stopping or recovering
    Login,               // class 28 (28000, 28P01), or a password wanted and none known
    NoDatabase,          // 3D000: no such database
    TooManyConnections,  // 53300: the server's limit, or the role's or the database's
    Ended,               // 57P01, 57P02: the server ended the session as it began (an administrator, a shutdown)
    LostAtOnce,          // taken, and gone before its session could be used (the reason unknown)
    Other,               // another code of the server's (in sqlState)
};

struct ConnectCheck {
    ConnectRefusal refusal = ConnectRefusal::Unreachable;
    QString sqlState;    // the server's code, when it sent one
    QString driverText;  // libpq's own words, for the trace only
    // The server that took the login: its entry of the host list (host or
    // socket folder, port) and the address it was reached at (empty for a
    // socket), so that the connection made for use goes to that server.
    QString host, port, hostAddress;
};

// A value for libpq's "key=value ..." connection string, quoted as libpq
// reads it (and as Qt's driver writes its options): in single quotes, a
// quote or backslash escaped by a backslash.
QString ConninfoValue(const QString& value);

// Connects with conninfo (libpq's "key=value ..." string) and closes again
// at once; each host of its list is given up after hostTimeoutMs.
ConnectCheck TryConnection(const QString& conninfo, int hostTimeoutMs);
// The same attempt, keeping the connection the server took (the caller's to
// PQfinish); null when it did not, why in check. Once stop is set the
// attempt ends within a tenth of a second, as one not answered.
PGconn* ConnectOnce(const QString& conninfo, int hostTimeoutMs, ConnectCheck& check,
                    const std::atomic<bool>* stop = nullptr);

}  // namespace qs::db
