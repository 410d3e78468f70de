#pragma once
// Where the enterprise database is: an SQLite file (the embedded default,
// for a workstation or a small team on a share) or a PostgreSQL server (a
// department). Kept in the edition profile, section "Enterprise Database":
//
//   Engine=SQLite            File=/path/to/enterprise.qsdb
//   Engine=PostgreSQL        Host=db.example  Port=5432  Database=quillstone
//                            User=<role; empty: the login name>  Options=<libpq options>
//                            AnswerWait=<seconds; 0: no limit>
//                            FullServerWait=<seconds; 0: no limit>
//
// A wait may also be written with a unit ("30s", "5 min", "10 minutes",
// "2h"). One that is not a whole number of seconds, 0 or more, nor such a
// time ("abc", "-1", "1.5h") is its default; either is told once, through
// the profile reader's report, saying what is taken.
//
// No password is ever kept here: PostgreSQL authenticates the role by its own
// means (peer, certificates, Kerberos, or a password libpq reads from
// PGPASSWORD or ~/.pgpass).
#include <QString>
#include <limits>

namespace qs::db {

enum class Engine { SQLite, PostgreSQL };

struct ConnectionSettings {
    Engine engine = Engine::SQLite;
    QString file;       // SQLite
    QString host;       // PostgreSQL: a host name, an address or a socket folder
    int port = 5432;
    QString database;
    QString user;
    QString options;    // libpq connection options, e.g. "sslmode=require"
    // PostgreSQL: how long a call waits for a server that answers nothing
    // (a network gone silent, a hung host) before it drops the connection
    // and fails as lost; 0 waits as long as the silence lasts. A server
    // that answers, however slowly, is waited for. It also sets libpq's
    // keepalive probes (keepalives_idle, keepalives_interval,
    // keepalives_count) where the options do not.
    int answerWaitSeconds = kDefaultAnswerWaitSeconds;
    static constexpr int kDefaultAnswerWaitSeconds = 30;
    // PostgreSQL: how long in all a call is waited for on a server that
    // refuses the question after its silence as full, when the only life
    // its connection shows is the keepalive probes' answers and the system
    // answering them may be a relay or proxy rather than the server's (the
    // flow beyond it may be lost); 0 waits as long as they are answered. A
    // connection made straight to the server, or over its unix socket, is
    // waited for as long as the server's own side shows life.
    int fullServerWaitSeconds = kDefaultFullServerWaitSeconds;
    static constexpr int kDefaultFullServerWaitSeconds = 300;
    // The longest wait the connection's watch counts (its milliseconds are
    // an int: 24 days and a bit). Both waits are in seconds from 0 to this:
    // the profile's are held to it as they are read, and a program that
    // sets them itself keeps to it; the watch and the words that tell a
    // drop take them as they are.
    static constexpr int kLongestWaitSeconds = std::numeric_limits<int>::max() / 1000;

    static ConnectionSettings SQLiteFile(const QString& path);
    static ConnectionSettings Server(const QString& host, int port, const QString& database, const QString& user);

    // From the profile file (an ini path or a plain name in the Windows
    // folder); a missing section gives the SQLite default file.
    static ConnectionSettings FromProfile(const std::string& profile);
    bool WriteToProfile(const std::string& profile) const;
    // The default database of a new installation: "enterprise.qsdb" in the
    // user's data folder.
    static QString DefaultFile();
    // For messages: the file, or user@host:port/database.
    QString Describe() const;
};

inline constexpr const char* kProfileSection = "Enterprise Database";

}  // namespace qs::db
