#pragma once
// Whether a PostgreSQL server takes a login, and why not by the error code
// it sent with its refusal (SQLSTATE), never by its words. Qt's driver
// keeps no code for a connection it could not open (only the server's
// text), and asking again with the same password would cost the account a
// second failed attempt (a lockout rule counts each): a login is tried
// once, here, through libpq, which reads the code; Qt's driver connects
// only after the server took it.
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
    Other,               // another code of the server's (in sqlState)
};

struct ConnectCheck {
    ConnectRefusal refusal = ConnectRefusal::Unreachable;
    QString sqlState;    // the server's code, when it sent one
    QString driverText;  // libpq's own words, for the trace only
};

// Connects with conninfo (libpq's "key=value ..." string) and closes again
// at once; gives up after timeoutMs.
ConnectCheck TryConnection(const QString& conninfo, int timeoutMs);
// The same attempt, keeping the connection the server took (the caller's to
// PQfinish); null when it did not, why in check. Once stop is set the
// attempt ends within a tenth of a second, as one not answered.
PGconn* ConnectOnce(const QString& conninfo, int timeoutMs, ConnectCheck& check,
                    const std::atomic<bool>* stop = nullptr);

}  // namespace qs::db
