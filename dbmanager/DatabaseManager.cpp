#include "DatabaseManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QElapsedTimer>
#include <QThread>
#include <QUuid>

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "AnswerWatch.h"
#include "CProject.h"
#include "DatabaseVantor.h"
#include "DriverMessages.h"
#include "FactorLibraryStore.h"
#include "KernelGlobals.h"

static void InitSchemaResources() { Q_INIT_RESOURCE(dbschema); }

namespace qs::db {

namespace {

// What another program or user holding the database looks like: SQLite's
// "database is locked" (SQLITE_BUSY, SQLITE_LOCKED and their extended
// codes) once the wait is over, PostgreSQL's lock timeout. PostgreSQL's
// codes are SQLSTATEs, many of them digits alone (42501, no privilege):
// they are not SQLite's numbers.
bool IsBusyError(const QSqlError& error, Engine engine) {
    const QString code = error.nativeErrorCode();
    if (engine == Engine::PostgreSQL) return code == QLatin1String("55P03");
    bool number = false;
    const int value = code.toInt(&number);
    if (number && ((value & 0xff) == 5 || (value & 0xff) == 6)) return true;
    return error.databaseText().contains(QLatin1String("database is locked"));
}

struct Migration {
    int version;
    QString text;
};

// The migrations kept with the program, in version order ("NNN_name.sql").
const std::vector<Migration>& Migrations() {
    static const std::vector<Migration> list = [] {
        InitSchemaResources();
        std::vector<Migration> out;
        const QDir dir(":/qs/dbmanager/schema");
        for (const QString& name : dir.entryList({"*.sql"}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) continue;
            out.push_back({name.section('_', 0, 0).toInt(), QString::fromUtf8(f.readAll())});
        }
        return out;
    }();
    return list;
}

// The statements of a migration: comments dropped, split at a ";" that ends a line.
QStringList Statements(const QString& text) {
    QStringList out;
    QString current;
    for (const QString& raw : text.split('\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith("--")) continue;
        current += raw + '\n';
        if (line.endsWith(';')) {
            current = current.trimmed();
            current.chop(1);
            out << current;
            current.clear();
        }
    }
    return out;
}

// Table -> columns, read from the migrations' CREATE TABLE statements, so
// names a caller hands in can be checked against the schema itself.
const std::map<QString, std::set<QString>>& SchemaNames() {
    static const std::map<QString, std::set<QString>> names = [] {
        std::map<QString, std::set<QString>> out;
        static const QRegularExpression create(R"(^CREATE TABLE (\w+) \()");
        static const QRegularExpression drop(R"(^DROP TABLE (\w+)$)");
        static const QRegularExpression column(R"(^\s+([A-Z_0-9]+) [A-Z])");
        for (const Migration& m : Migrations())
            for (const QString& statement : Statements(m.text)) {
                // A later version may make a table anew: its old columns go.
                if (const auto dropped = drop.match(statement); dropped.hasMatch()) {
                    out.erase(dropped.captured(1));
                    continue;
                }
                const auto head = create.match(statement);
                if (!head.hasMatch()) continue;
                auto& columns = out[head.captured(1)];
                for (const QString& line : statement.split('\n')) {
                    const auto c = column.match(line);
                    if (c.hasMatch() && c.captured(1) != "PRIMARY" && c.captured(1) != "UNIQUE")
                        columns.insert(c.captured(1));
                }
            }
        return out;
    }();
    return names;
}

// A statement of a migration that runs only where a column is there (or is
// not): "IF COLUMN T.C EXISTS THEN <statement>" or "... MISSING THEN ...".
// A database made by an earlier program may lack what a later edit of an
// applied script put in; such fix-ups must leave a current database alone.
struct GuardedStatement {
    QString table, column;
    bool whenPresent = true;
    QString statement;
};

bool ParseGuard(const QString& text, GuardedStatement& out) {
    static const QRegularExpression guard(R"(^IF COLUMN (\w+)\.(\w+) (EXISTS|MISSING) THEN\s+(\S.*)$)",
                                          QRegularExpression::DotMatchesEverythingOption);
    const auto m = guard.match(text);
    if (!m.hasMatch()) return false;
    out = {m.captured(1), m.captured(2), m.captured(3) == "EXISTS", m.captured(4)};
    return true;
}

// The server as its users know it: where it is and which database (not
// the role, which Describe shows as "(login)" when it is the account's).
QString ServerName(const ConnectionSettings& s) {
    return QString("%1:%2 (database %3)").arg(s.host).arg(s.port).arg(s.database);
}

QString OsAccountName();

QString LoginName(const ConnectionSettings& s) { return s.user.isEmpty() ? OsAccountName() : s.user; }

// PostgreSQL's classes of SQLSTATE in a user's words.
QString SqlStateWords(const QString& code) {
    static const std::map<QString, const char*> classes = {
        {"01", "a warning of the server's"},
        {"02", "no data where some was needed"},
        {"08", "the connection failed"},
        {"0A", "a feature the server does not have"},
        {"21", "more rows than the one it expected"},
        {"22", "a value the database does not take"},
        {"23", "it would break a rule of the database's tables (a key or a value they require)"},
        {"25", "the transaction was in a state that does not allow it"},
        {"28", "the login was not accepted"},
        {"3D", "the database is not there"},
        {"3F", "the schema is not there"},
        {"40", "the server took the transaction back (two users' changes met)"},
        {"42", "it does not fit the database (a table or column missing, or a statement the server cannot read)"},
        {"53", "the server lacks the resources (disk, memory or connections)"},
        {"54", "it goes beyond a limit of the server"},
        {"55", "something it needs was not in the state it needs"},
        {"57", "an administrator or the server stopped it"},
        {"58", "a system error on the server (its files or disk)"},
        {"XX", "an internal error of the server"},
    };
    const auto it = classes.find(code.left(2));
    return it != classes.end() ? QString::fromLatin1(it->second)
                               : QString("a refusal of class %1").arg(code.left(2));
}

// SQLite's primary result codes in a user's words.
QString SqliteWords(int primary) {
    switch (primary) {
    case 1: return QStringLiteral("it does not fit the database (a table or column missing)");
    case 4: return QStringLiteral("it was stopped");
    case 7: return QStringLiteral("the program ran out of memory");
    case 9: return QStringLiteral("it was interrupted");
    case 10: return QStringLiteral("the database file could not be read or written (a disk error)");
    case 11: return QStringLiteral("the database file is damaged");
    case 13: return QStringLiteral("the disk is full");
    case 14: return QStringLiteral("the database file cannot be opened");
    case 17: return QStringLiteral("the database's tables changed while it ran");
    case 18: return QStringLiteral("a value is too big");
    case 19: return QStringLiteral("it would break a rule of the database's tables (a key or a value they require)");
    case 20: return QStringLiteral("a value of the wrong kind");
    case 26: return QStringLiteral("the file is not a database");
    default: return QStringLiteral("an error of the database file");
    }
}

// A code that means the server ended the connection (the session was ended
// by an administrator, the server is shutting down).
bool ConnectionEnded(const QString& code) {
    return code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") ||
           code == QLatin1String("57P02");
}

// A statement the engine refused, in the program's words: which kind, and
// the text (a right the account lacks, or the class of the refusal).
Failure StatementRefusal(Engine engine, const QSqlError& error, QString& text) {
    const QString code = error.nativeErrorCode();
    if (engine == Engine::PostgreSQL && code.size() == 5) {
        if (code == QLatin1String("42501")) {
            text = QStringLiteral("The database server refused this step: the account lacks a right it needs on "
                                  "the data (insufficient privilege, SQLSTATE 42501). Ask your administrator to "
                                  "grant it.");
            return Failure::Rights;
        }
        text = QString("The database server refused a statement of this step: %1 (SQLSTATE %2).")
                   .arg(SqlStateWords(code), code);
        return Failure::Statement;
    }
    bool number = false;
    const int value = code.toInt(&number);
    if (engine == Engine::SQLite && number) {
        const int primary = value & 0xff;
        // SQLITE_PERM, SQLITE_READONLY, SQLITE_AUTH.
        if (primary == 3 || primary == 8 || primary == 23) {
            text = QString("The database file refused this step: this account may not change it (it is read-only "
                           "or access is denied; SQLite code %1). Ask your administrator.")
                       .arg(value);
            return Failure::Rights;
        }
        text = QString("The database file refused a statement of this step: %1 (SQLite code %2).")
                   .arg(SqliteWords(primary))
                   .arg(value);
        return Failure::Statement;
    }
    text = QStringLiteral("A database statement of this step could not be run.");
    return Failure::Statement;
}

Failure FailureOf(ConnectRefusal refusal) {
    switch (refusal) {
    case ConnectRefusal::Login: return Failure::LoginRefused;
    case ConnectRefusal::NoDatabase: return Failure::NoDatabase;
    case ConnectRefusal::TooManyConnections: return Failure::TooManyConnections;
    case ConnectRefusal::Other: return Failure::ConnectionRefused;
    // A session that ended as it began: the connection was lost, nothing refused.
    case ConnectRefusal::Ended:
    case ConnectRefusal::LostAtOnce: return Failure::Lost;
    case ConnectRefusal::None:
    case ConnectRefusal::NotNow:
    case ConnectRefusal::Unreachable: break;
    }
    return Failure::Unreachable;
}

// Why the server did not take the connection, as a clause ("the server
// cannot be reached (...)").
QString RefusalReason(const ConnectCheck& check, const ConnectionSettings& s) {
    switch (check.refusal) {
    case ConnectRefusal::Login:
        return QString("the server refused the login of \"%1\": the account may not log in (it may have been "
                       "locked or removed), or its password was not accepted")
            .arg(LoginName(s));
    case ConnectRefusal::NoDatabase:
        return QString("the server has no database \"%1\" (it may have been dropped or renamed)").arg(s.database);
    case ConnectRefusal::TooManyConnections:
        return QStringLiteral("the server has too many connections (its limit, or this account's, is reached)");
    case ConnectRefusal::NotNow:
        return QStringLiteral("the server is not taking connections now (it is starting, stopping or recovering)");
    case ConnectRefusal::Other:
        return QString("the server refused the connection: %1 (SQLSTATE %2)")
            .arg(SqlStateWords(check.sqlState), check.sqlState);
    case ConnectRefusal::Ended:
        return QStringLiteral(
            "the server ended the new session as it began (an administrator ended it, or the "
            "server is stopping)");
    case ConnectRefusal::LostAtOnce: return QStringLiteral("the new connection was lost as soon as it was made");
    case ConnectRefusal::None:
    case ConnectRefusal::Unreachable: break;
    }
    return QStringLiteral("the server cannot be reached (it may be down, or the network to it)");
}

// What to do about it. again: the connection was lost and the program
// connects again by itself.
QString RefusalAdvice(ConnectRefusal refusal, bool again) {
    const QString itself = again ? QStringLiteral(" (the program connects again by itself)") : QString();
    switch (refusal) {
    case ConnectRefusal::Login:
        return again ? QStringLiteral("Ask your administrator; once the account may log in again, try again") + itself + '.'
                     : QStringLiteral("Ask your administrator to let the account log in, or to check its password.");
    case ConnectRefusal::NoDatabase:
    case ConnectRefusal::Other: return QStringLiteral("Ask your administrator.");
    case ConnectRefusal::TooManyConnections:
        return QStringLiteral("Try again in a moment") + itself + QStringLiteral("; if it lasts, ask your administrator.");
    case ConnectRefusal::NotNow:
    case ConnectRefusal::Ended:
    case ConnectRefusal::LostAtOnce: return QStringLiteral("Try again in a moment") + itself + '.';
    case ConnectRefusal::None:
    case ConnectRefusal::Unreachable: break;
    }
    return QStringLiteral("Try again once the server is back") + itself + '.';
}

// A first connection the server did not take.
QString NotConnectedText(const ConnectCheck& check, const ConnectionSettings& s) {
    return QString("Cannot connect to the database server %1: %2. %3")
        .arg(ServerName(s), RefusalReason(check, s), RefusalAdvice(check.refusal, false));
}

// What a user reads when the server went away and does not take the
// connection again: what happened, why, whether this step stored anything
// (writing: it would have), and what to do. Never the driver's words
// ("Connection refused / Is the server running ...").
QString NotReconnectedText(const ConnectCheck& check, const ConnectionSettings& s, bool writing) {
    return QString("The connection to the database server %1 was lost and could not be made again: %2.%3 %4")
        .arg(ServerName(s), RefusalReason(check, s),
             writing ? QStringLiteral(" Nothing of this step was stored.") : QString(),
             RefusalAdvice(check.refusal, true));
}

// The connection went during a statement; the next one connects again.
QString LostText(const QString& server, bool writing) {
    return QString("The connection to the database server %1 was lost%2. Try again once the server is back (the "
                   "program connects again by itself).")
        .arg(server, writing ? QStringLiteral(": nothing of this step was stored") : QString());
}

// Why a connection the watch dropped went, as a clause: what the server
// was found to do, never a guess. notAsked: why the server could not be
// asked (Drop::NotAsked, Lifeless, LifeUnseen, FullWaitedOut, Stopped);
// fullSeconds: how long a full server is waited for behind a relay; tcp:
// the connection's kind.
QString DropReason(AnswerWatch::Drop drop, int seconds, int fullSeconds, const QString& notAsked, bool tcp) {
    switch (drop) {
    case AnswerWatch::Drop::SessionGone:
        return QString("it did not answer within %1 s, and the server, asked on a second connection, no longer had "
                       "its session")
            .arg(seconds);
    case AnswerWatch::Drop::SessionIdle:
        return QString("it did not answer within %1 s, and the server, asked on a second connection, was not working "
                       "on its request (the request or its answer was lost on the way)")
            .arg(seconds);
    case AnswerWatch::Drop::NotAsked:
    case AnswerWatch::Drop::Lifeless:
    case AnswerWatch::Drop::LifeUnseen:
    case AnswerWatch::Drop::FullWaitedOut:
    case AnswerWatch::Drop::Stopped: {
        const QString unasked = QString("it did not answer within %1 s, and the server could not be asked about it "
                                        "on a second connection: ")
                                    .arg(seconds) +
                                notAsked;
        if (drop == AnswerWatch::Drop::Lifeless)
            return unasked + (tcp ? QStringLiteral("; the connection then fell silent too (the server's machine no "
                                                   "longer acknowledged it)")
                                  : QStringLiteral("; the server's process of the session was then found stopped"));
        // Why a full server's statement was not waited for.
        if (drop == AnswerWatch::Drop::LifeUnseen)
            return unasked + QStringLiteral("; the connection could not show meanwhile that it lived (") +
                   (tcp ? QStringLiteral("its keepalive probes are off, or too seldom for the wait, in the "
                                         "connection's options")
                        : QStringLiteral("the server's process of the session could not be seen on this machine")) +
                   QStringLiteral(")");
        // Only a relay's system may have answered for it meanwhile: the
        // flow beyond the relay may be lost, the server refusing every new
        // connection as full.
        if (drop == AnswerWatch::Drop::FullWaitedOut)
            return unasked + QString("; it was then waited for %1 s in all, the longest a full server is waited for "
                                     "when only a relay or proxy on the way may be what shows that the connection "
                                     "lives")
                                 .arg(fullSeconds);
        if (drop == AnswerWatch::Drop::Stopped) return unasked + QStringLiteral("; the wait for it was stopped");
        return unasked;
    }
    case AnswerWatch::Drop::None:
    case AnswerWatch::Drop::Unanswered: break;
    }
    return QString("it did not answer within %1 s; the server did not answer a second connection either").arg(seconds);
}

// The server answered nothing for the settings' wait: the connection was
// dropped; the next call connects again. why: DropReason's clause; advice:
// what to do, when the server said why it could not be asked.
QString UnansweredText(const QString& server, const QString& why, bool writing, const QString& advice) {
    return QString("The connection to the database server %1 was dropped: %2%3. %4")
        .arg(server, why, writing ? QStringLiteral("; nothing of this step was stored") : QString(),
             advice.isEmpty() ? QStringLiteral("Try again once the server answers (the program connects again by "
                                               "itself).")
                              : advice);
}

// A connection lost (or dropped: why, DropReason's clause) while changes
// were being stored: the server may have stored them just before, or not.
// notFoundOut: why connecting again did not tell.
QString OutcomeUnknownText(const QString& server, const QString& why, const QString& notFoundOut) {
    const QString went =
        !why.isEmpty() ? QString("was dropped while the changes of this step were being stored (%1)").arg(why)
                       : QStringLiteral("was lost while the changes of this step were being stored");
    return QString("The connection to the database server %1 %2%3: they may or may not have been stored. Once the "
                   "server is back, see whether they are there before doing this step again.")
        .arg(server, went,
             notFoundOut.isEmpty() ? QString()
                                   : QStringLiteral(", and could not be made again to find out (%1)").arg(notFoundOut));
}

QString NotStoredText(const QString& server) {
    return QString("The connection to the database server %1 was lost while the changes of this step were being "
                   "stored; connected again, the program found that they were not: nothing of this step was "
                   "stored. It can be done again.")
        .arg(server);
}

// The libpq connection under Qt's driver. The driver hands it as a pointer
// its meta-type names after the struct the typedef stands for ("pg_conn*",
// as the compiler spells it) or after the typedef.
PGconn* ConnectionOf(const QSqlDatabase& db) {
    const QVariant handle = db.driver() != nullptr ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || handle.data() == nullptr) return nullptr;
    const char* type = handle.typeName();
    if (qstrcmp(type, "pg_conn*") != 0 && qstrcmp(type, "PGconn*") != 0) return nullptr;
    return *static_cast<PGconn* const*>(handle.data());
}

// Whether a PostgreSQL connection is gone. Qt's driver asks libpq, which
// takes a connection for bad only once it read its end: a request that
// could not be sent (the server's end of a unix socket closed as it went)
// fails with libpq's own words while the connection still looks open, and
// so would every statement after it. Reading what the socket holds (never
// waiting) finds the end.
bool ConnectionGone(const QSqlDatabase& db) {
    if (!db.isOpen()) return true;
    PGconn* connection = ConnectionOf(db);
    if (connection == nullptr) return false;
    return PQconsumeInput(connection) == 0 || PQstatus(connection) != CONNECTION_OK;
}

// How long the end of a lost session is waited for.
constexpr int kLostSessionMs = 5000;

QString OsAccountName() {
    if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_name != nullptr)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(geteuid());
}

}  // namespace

void LoginRecord::ToKernel(QSSecAttribs& a) const {
    a.user = loginName.toStdString();
    a.group = groupName.toStdString();
    a.userId = userId;
    a.groupId = groupId;
    a.activeGroup = activeGroup;
    a.loginValues[0] = loginValues[0];
    a.loginValues[1] = loginValues[1];
    a.accessLevels.assign(64, 1);
    for (const auto& [kind, level] : accessLevels)
        if (kind >= 0 && kind < 64) a.accessLevels[kind] = level;
}

DatabaseManager::DatabaseManager(const ConnectionSettings& settings)
    : m_settings(settings), m_connectionName("qsdb-" + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

DatabaseManager::~DatabaseManager() {
    m_vantors.clear();
    m_factorLibraries.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) Awaited([&] {
            if (m_depth > 0) db.rollback();
            db.close();
            return true;
        });
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase DatabaseManager::Database() const { return QSqlDatabase::database(m_connectionName, false); }

std::shared_ptr<DatabaseManager> DatabaseManager::Open(const ConnectionSettings& settings, bool createSchema,
                                                       QString* error) {
    return Open(settings, createSchema, error, false);
}

std::shared_ptr<DatabaseManager> DatabaseManager::Open(const ConnectionSettings& settings, bool createSchema,
                                                       QString* error, bool again) {
    std::shared_ptr<DatabaseManager> m(new DatabaseManager(settings));
    // Only a command that makes the schema makes a file (and its folder):
    // a program opening a file that is not there is told so.
    if (settings.engine == Engine::SQLite && !createSchema && !settings.file.isEmpty() &&
        !QFileInfo::exists(settings.file)) {
        if (error) *error = QString("The database file %1 does not exist.").arg(settings.file);
        return nullptr;
    }
    if (!m->OpenConnection(error, again)) return nullptr;
    const int version = m->SchemaVersion();
    if (version < 0) {
        if (error) *error = m->m_lastError;
        return nullptr;
    }
    if (version > LatestSchemaVersion()) {
        if (error)
            *error = QString("The database %1 has schema version %2, newer than this program's %3.")
                         .arg(settings.Describe())
                         .arg(version)
                         .arg(LatestSchemaVersion());
        return nullptr;
    }
    if (version < LatestSchemaVersion()) {
        if (!createSchema) {
            if (error)
                *error = version == 0 ? QString("The database %1 holds no Quillstone schema. Create it with "
                                                "\"qs-dbadmin schema create\".")
                                            .arg(settings.Describe())
                                      : QString("The database %1 has schema version %2; this program needs %3. "
                                                "Upgrade it with \"qs-dbadmin schema upgrade\".")
                                            .arg(settings.Describe())
                                            .arg(version)
                                            .arg(LatestSchemaVersion());
            return nullptr;
        }
        if (!m->Migrate()) {
            if (error) *error = m->m_lastError;
            return nullptr;
        }
    }
    return m;
}

std::shared_ptr<DatabaseManager> DatabaseManager::OpenBare(const ConnectionSettings& settings, QString* error) {
    std::shared_ptr<DatabaseManager> m(new DatabaseManager(settings));
    if (settings.engine == Engine::SQLite && !QFileInfo::exists(settings.file)) {
        if (error) *error = QString("The database file %1 does not exist.").arg(settings.file);
        return nullptr;
    }
    return m->OpenConnection(error, false) ? m : nullptr;
}

std::shared_ptr<DatabaseManager> DatabaseManager::OpenSecond(QString* error) const {
    // This login reached the server before: a server that does not take it
    // now is told as a connection not made again.
    std::shared_ptr<DatabaseManager> second = Open(m_settings, false, error, true);
    // A second connection writes for the same documents: it is retired with this one.
    if (second) second->m_retirement = m_retirement;
    return second;
}

namespace {

// How long a connection is waited for, in seconds: the options' own
// connect_timeout, or 10 seconds, no longer than a silent server is waited
// for once connected, and not under libpq's least of 2.
int ConnectSeconds(const ConnectionSettings& s) {
    static const QRegularExpression given(QStringLiteral(R"(connect_timeout\s*=\s*'?(\d+))"));
    if (const QRegularExpressionMatch m = given.match(s.options); m.hasMatch())
        return std::max(2, m.captured(1).toInt());
    return s.answerWaitSeconds > 0 ? std::clamp(s.answerWaitSeconds, 2, 10) : 10;
}

// Whether libpq options (Qt's "key=value;key=value") give key.
bool HasOption(const QString& options, const QString& key) {
    return QRegularExpression(QStringLiteral(R"((^|[;\s])%1\s*=)").arg(QRegularExpression::escape(key)))
        .match(options)
        .hasMatch();
}

// The options of a PostgreSQL connection: the settings' own, and a limit
// on the wait for a server that cannot be reached (a network cut), so that
// it is given up after a while instead of holding the window for the
// system's TCP timeout. A connection whose silence is bounded has its
// system probe the server's once it has been quiet half the wait, and every
// quarter of it while unanswered (a second at least), so that a statement
// the server works on while it cannot be asked about it (its connections
// used up) shows that the connection lives, within the wait and a login's
// (AnswerWatch reads them back). The system ends the connection only once
// the probes went unanswered longer than that (a connection left idle, whose
// server went away, is then found gone at the next call). Options the
// settings give themselves are kept.
QString ConnectOptions(const ConnectionSettings& s) {
    QStringList options;
    if (!s.options.isEmpty()) options << s.options;
    const auto add = [&](const QString& key, int value) {
        if (!HasOption(s.options, key)) options << QStringLiteral("%1=%2").arg(key).arg(value);
    };
    add(QStringLiteral("connect_timeout"), ConnectSeconds(s));
    if (const int wait = s.answerWaitSeconds; wait > 0) {
        // The system takes no longer idle time or interval, nor more
        // probes (Linux's MAX_TCP_KEEPIDLE, MAX_TCP_KEEPINTVL,
        // MAX_TCP_KEEPCNT): libpq fails the connection on more.
        constexpr int kLongestProbeSeconds = 32767, kMostProbes = 127;
        const int idle = std::min((wait + 1) / 2, kLongestProbeSeconds);
        const int interval = std::clamp(wait / 4, 1, kLongestProbeSeconds);
        add(QStringLiteral("keepalives"), 1);
        add(QStringLiteral("keepalives_idle"), idle);
        add(QStringLiteral("keepalives_interval"), interval);
        const std::int64_t probes = (std::int64_t{wait} + ConnectSeconds(s) - idle) / interval + 2;
        add(QStringLiteral("keepalives_count"), static_cast<int>(std::min<std::int64_t>(probes, kMostProbes)));
    }
    return options.join(u';');
}

// The connection string Qt's driver makes of the settings (its options
// separated by ";" become blanks), so that a check connects as it does.
QString ConnectionString(const ConnectionSettings& s) {
    QString text = QStringLiteral("host=") + ConninfoValue(s.host) + QStringLiteral(" dbname=") +
                   ConninfoValue(s.database) + QStringLiteral(" user=") + ConninfoValue(LoginName(s)) +
                   QStringLiteral(" port=") + ConninfoValue(QString::number(s.port));
    QString options = ConnectOptions(s);
    options.replace(u';', u' ');
    return text + u' ' + options;
}

// Qt's driver's options once a check found the server that takes the
// login: the settings' own, then that server's entry of the host list and
// the address it was reached at (libpq takes the last of an option given
// twice), so that the driver neither goes through the list again (a host
// that hangs would be waited for once more) nor reaches another server.
QString OptionsFor(const ConnectionSettings& s, const ConnectCheck& taken) {
    QString options = ConnectOptions(s);
    if (taken.host.isEmpty()) return options;
    options += QStringLiteral(";host=") + ConninfoValue(taken.host);
    if (!taken.port.isEmpty()) options += QStringLiteral(";port=") + ConninfoValue(taken.port);
    if (!taken.hostAddress.isEmpty()) options += QStringLiteral(";hostaddr=") + ConninfoValue(taken.hostAddress);
    return options;
}

}  // namespace

bool DatabaseManager::OpenConnection(QString* error, bool again) {
    const bool sqlite = m_settings.engine == Engine::SQLite;
    QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", m_connectionName);
    if (!db.isValid()) {
        m_lastError = QString("The %1 driver of Qt SQL is not installed.").arg(sqlite ? "SQLite" : "PostgreSQL");
        if (error) *error = m_lastError;
        return false;
    }
    if (sqlite) {
        if (m_settings.file.isEmpty()) {
            m_lastError = "No database file is named.";
            if (error) *error = m_lastError;
            return false;
        }
        QDir().mkpath(QFileInfo(m_settings.file).absolutePath());
        db.setDatabaseName(m_settings.file);
        // Writers on a shared file wait for each other rather than fail at once.
        db.setConnectOptions(QString("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyWaitMs));
    } else {
        db.setHostName(m_settings.host);
        db.setPort(m_settings.port);
        db.setDatabaseName(m_settings.database);
        db.setUserName(LoginName(m_settings));
        db.setConnectOptions(ConnectOptions(m_settings));
    }
    if (!OpenDatabase(db)) {
        if (sqlite) {
            bool number = false;
            const int code = db.lastError().nativeErrorCode().toInt(&number);
            m_failure = Failure::Unreachable;
            m_lastError = number ? QString("The database file %1 cannot be opened: %2 (SQLite code %3).")
                                       .arg(m_settings.file, SqliteWords(code & 0xff))
                                       .arg(code)
                                 : QString("The database file %1 cannot be opened.").arg(m_settings.file);
        } else {
            m_failure = FailureOf(m_refusal.refusal);
            m_lastError = again ? NotReconnectedText(m_refusal, m_settings, false)
                                : NotConnectedText(m_refusal, m_settings);
        }
        if (error) *error = m_lastError;
        return false;
    }
    return true;
}

bool DatabaseManager::OpenDatabase(QSqlDatabase& db) {
    if (m_settings.engine == Engine::PostgreSQL) {
        // The login is tried once, through libpq, which reads the code of a
        // refusal (Qt's driver keeps only the server's words, and asking
        // again would cost the account a second failed attempt); Qt's
        // driver connects once the server took it.
        m_refusal = TryConnection(ConnectionString(m_settings), ConnectSeconds(m_settings) * 1000);
        if (m_refusal.refusal != ConnectRefusal::None) {
            TraceDriverText(QString("Cannot open the database %1: %2").arg(m_settings.Describe(), m_refusal.driverText));
            return false;
        }
        db.setConnectOptions(OptionsFor(m_settings, m_refusal));
    }
    bool opened = false;
    {
        const DriverOpening driverSpeaks;
        opened = db.open();
    }
    // Qt's driver opens a connection whose session died as it began (its
    // first statements failing, it only warns): not open once libpq found
    // it gone.
    if (opened && db.isOpen()) return StartSession() || SessionLostAtOnce();
    TraceDriverText(QString("Cannot open the database %1: %2").arg(m_settings.Describe(), db.lastError().text()));
    // Taken a moment ago and not now: the session ended, the server went or
    // its connections ran out meanwhile. Never asked again with the same
    // password, nor told as a login refused.
    m_refusal.refusal = ConnectRefusal::LostAtOnce;
    return false;
}

bool DatabaseManager::SessionLostAtOnce() {
    TraceDriverText(QString("The session with %1 ended as it began.").arg(m_settings.Describe()));
    Database().close();
    m_refusal = ConnectCheck{};
    m_refusal.refusal = ConnectRefusal::LostAtOnce;
    return false;
}

bool DatabaseManager::StartSession() {
    QSqlQuery q(Database());
    if (m_settings.engine == Engine::SQLite) {
        q.exec("PRAGMA foreign_keys = ON");
        if (m_busyWait != kBusyWaitMs) q.exec(QString("PRAGMA busy_timeout = %1").arg(m_busyWait));
        return true;
    }
    // The server's notices go to the trace, not to standard error, where
    // libpq prints them unless told otherwise; its silence is bounded, and
    // a second connection asking after it goes where this one went.
    PGconn* connection = ConnectionOf(Database());
    if (connection != nullptr) PQsetNoticeProcessor(connection, &TraceDriverNotice, nullptr);
    // The waits are seconds the watch counts in full (kLongestWaitSeconds).
    m_watch = std::make_unique<AnswerWatch>(connection, m_settings.answerWaitSeconds * 1000,
                                            ConnectSeconds(m_settings) * 1000,
                                            m_settings.fullServerWaitSeconds * 1000,
                                            ConnectionString(m_settings).toStdString());
    m_watch->SetServerName(qs::db::ServerName(m_settings).toStdString());
    const auto run = [&](const QString& sql) { return Awaited([&] { return q.exec(sql); }); };
    // Keep our own names apart from any other schema the role can see.
    run("SET client_min_messages TO WARNING");
    // A table another program holds is waited for as long as an SQLite
    // file is, then told as busy (not waited for without end).
    run(QString("SET lock_timeout = %1").arg(m_busyWait));
    // Which session on the server this is, so that one the connection left
    // behind when it went can be ended before its outcome is looked at; and
    // where the server took the connection and from where, which tells the
    // watch whether the system at the other end of the socket is the
    // server's own.
    m_backendPid = 0;
    m_backendStart.clear();
    if (run("SELECT pg_backend_pid(), CAST(EXTRACT(EPOCH FROM backend_start) AS VARCHAR), "
            "host(inet_server_addr()), inet_server_port(), host(inet_client_addr()), inet_client_port() "
            "FROM pg_stat_activity WHERE pid = pg_backend_pid()") &&
        q.next()) {
        m_backendPid = q.value(0).toInt();
        m_backendStart = q.value(1).toString();
        m_watch->SetSessionStart(m_backendStart.toStdString());
        m_watch->SetServerAddress(q.value(2).toString().toStdString(), q.value(3).isNull() ? -1 : q.value(3).toInt(),
                                  q.value(4).toString().toStdString(), q.value(5).isNull() ? -1 : q.value(5).toInt());
    }
    // A session ended as it began fails these first statements, and the
    // connection is no longer open.
    return !ConnectionGone(Database());
}

void DatabaseManager::SetBusyWait(int milliseconds) {
    // Kept, so that a connection made again waits as long.
    m_busyWait = milliseconds;
    if (!EnsureConnected()) return;
    QSqlQuery q(Database());
    Awaited([&] {
        return q.exec(m_settings.engine == Engine::SQLite ? QString("PRAGMA busy_timeout = %1").arg(milliseconds)
                                                          : QString("SET lock_timeout = %1").arg(milliseconds));
    });
}

bool DatabaseManager::Lost() const {
    switch (m_failure) {
    case Failure::Lost:
    case Failure::OutcomeUnknown:
    case Failure::Unreachable:
    case Failure::LoginRefused:
    case Failure::NoDatabase:
    case Failure::TooManyConnections:
    case Failure::ConnectionRefused: return true;
    default: return false;
    }
}

QString DatabaseManager::ServerName() const { return qs::db::ServerName(m_settings); }

bool DatabaseManager::NoteLost(const QString& text, Failure kind) {
    m_failure = kind;
    m_lastError = text;
    if (m_depth > 0) m_rollbackOnly = true;
    return false;
}

AnswerWatch::Drop DatabaseManager::WatchDrop() const {
    return m_watch ? m_watch->Dropped() : AnswerWatch::Drop::None;
}

bool DatabaseManager::DroppedUnanswered() const { return WatchDrop() != AnswerWatch::Drop::None; }

bool DatabaseManager::Send(const std::function<bool()>& statement) const { return Awaited(statement); }

QString DatabaseManager::DropClause() const {
    const AnswerWatch::Drop drop = WatchDrop();
    if (drop == AnswerWatch::Drop::None) return {};
    const bool unasked = drop == AnswerWatch::Drop::NotAsked || drop == AnswerWatch::Drop::Lifeless ||
                         drop == AnswerWatch::Drop::LifeUnseen || drop == AnswerWatch::Drop::FullWaitedOut ||
                         drop == AnswerWatch::Drop::Stopped;
    // How long a full server was waited for in all, as the watch counts it:
    // never less than the silence that had it asked (a FullServerWait
    // shorter than AnswerWait ends at the refusal).
    const int fullSeconds = std::max(m_settings.answerWaitSeconds, m_settings.fullServerWaitSeconds);
    return DropReason(drop, m_settings.answerWaitSeconds, fullSeconds,
                      unasked ? RefusalReason(m_watch->NotAskedFor(), m_settings) : QString(), m_watch->OverTcp());
}

QString DatabaseManager::DropAdvice() const {
    // A server that said why it could not be asked answered: what to do is
    // what its refusal calls for. One that fell silent is to be waited for.
    if (WatchDrop() != AnswerWatch::Drop::NotAsked && WatchDrop() != AnswerWatch::Drop::LifeUnseen) return {};
    return RefusalAdvice(m_watch->NotAskedFor().refusal, true);
}

void DatabaseManager::NoteOutcomeUnknown(const QString& notFoundOut) {
    m_failure = Failure::OutcomeUnknown;
    m_lastError = OutcomeUnknownText(qs::db::ServerName(m_settings), DropClause(), notFoundOut);
}

bool DatabaseManager::EnsureConnected() {
    // An SQLite file has no connection to lose. libpq notices a lost server
    // only when a statement fails; the connection is then no longer open.
    if (m_settings.engine == Engine::SQLite || Database().isOpen()) return true;
    // The server ended the transaction in hand with the connection: what ran
    // of it is gone, and a new connection must not run the rest as if the
    // start were there. It fails until the caller rolls back.
    if (m_depth > 0) return NoteLost(LostText(qs::db::ServerName(m_settings), true));
    return Reconnect();
}

bool DatabaseManager::Reconnect() {
    QSqlDatabase db = Database();
    db.close();
    // Once per statement that finds the connection lost: a server still
    // down (or refusing the login) is told at once, by the server's reason,
    // and the next statement tries again.
    const bool writing = m_depth > 0 || m_writing;
    if (!OpenDatabase(db))
        return NoteLost(NotReconnectedText(m_refusal, m_settings, writing), FailureOf(m_refusal.refusal));
    // The same settings reach the same role; the record of a login is
    // kept only for that role (an administrator may have mapped another).
    if (m_loggedIn) {
        QSqlQuery q(db);
        // A session that ended as it began cannot say whose it is: it was
        // lost, not refused.
        if (!Awaited([&] { return q.exec("SELECT session_user"); }) || !q.next()) {
            SessionLostAtOnce();
            return NoteLost(NotReconnectedText(m_refusal, m_settings, writing), Failure::Lost);
        }
        if (q.value(0).toString() != m_login.loginName) {
            TraceDriverText(QString("Connected again as \"%1\", not \"%2\".").arg(q.value(0).toString(), m_login.loginName));
            db.close();
            ConnectCheck other;
            other.refusal = ConnectRefusal::Login;
            return NoteLost(NotReconnectedText(other, m_settings, writing), Failure::LoginRefused);
        }
    }
    m_failure = Failure::None;
    return true;
}

bool DatabaseManager::Fail(const QString& what, const QSqlError& error) {
    // The driver's words mean nothing to a user: they go to the trace, and
    // the message tells the kind (a database another program or user holds,
    // a server that went away, a right the account lacks, a statement the
    // server refused, with its code).
    TraceDriverText(error.text().trimmed().isEmpty() ? what : what + ": " + error.text().trimmed());
    const bool writing = m_depth > 0 || m_writing;
    const bool server = m_settings.engine == Engine::PostgreSQL;
    if (IsBusyError(error, m_settings.engine)) {
        m_failure = Failure::Busy;
        m_lastError = QString::fromUtf8(kBusyText);
    } else if (server && (ConnectionEnded(error.nativeErrorCode()) || ConnectionGone(Database()))) {
        // A session the server ended says so before it goes: the next
        // statement outside a transaction connects again.
        if (Database().isOpen()) Database().close();
        NoteLost(DroppedUnanswered()
                     ? UnansweredText(qs::db::ServerName(m_settings), DropClause(), writing, DropAdvice())
                     : LostText(qs::db::ServerName(m_settings), writing));
    } else {
        m_failure = StatementRefusal(m_settings.engine, error, m_lastError);
    }
    if (m_depth > 0) m_rollbackOnly = true;
    return false;
}

void DatabaseManager::Retire(std::function<void(const QString&)> log) {
    m_retirement->retired = true;
    m_retirement->log = std::move(log);
}

namespace {

// What a statement does and to which table ("UPDATE GRAPH_STYLE_TBL"), for
// a log line; empty for a statement that only reads.
QString WriteOf(const QString& sql) {
    static const QRegularExpression head(R"(^\s*(\w+)(?:(?:\s+(?:INTO|FROM))?\s+(\w+))?)",
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(sql);
    const QString verb = m.captured(1).toUpper();
    if (verb == QLatin1String("SELECT")) return {};
    if (verb.isEmpty()) return QStringLiteral("a statement");
    return m.captured(2).isEmpty() ? verb : verb + QLatin1Char(' ') + m.captured(2).toUpper();
}

}  // namespace

bool DatabaseManager::RefusedRetired(const QString& what) {
    if (!m_retirement->retired || what.isEmpty()) return false;
    m_lastError = QStringLiteral("The database manager of this run was unloaded (UnloadDatabaseMangager): nothing "
                                 "more is written through it. Load it again (LoadDatabaseMangager) and reload the "
                                 "data to save.");
    // The program's own refusal: no failure of the database.
    m_failure = Failure::None;
    if (m_depth > 0) m_rollbackOnly = true;
    if (m_retirement->log)
        m_retirement->log(QStringLiteral("Not written to the database (%1): its database manager was unloaded.")
                              .arg(what));
    return true;
}

bool DatabaseManager::Exec(QSqlQuery& query, const QString& sql, const QVariantList& args) {
    const QString write = WriteOf(sql);
    m_writing = !write.isEmpty();
    if (RefusedRetired(write) || !EnsureConnected()) {
        query = QSqlQuery(Database());
        return false;
    }
    // A read outside a transaction that finds the connection gone (the
    // session ended while idle, the server restarted since the last call)
    // changed nothing: it is asked once more over a new connection, so the
    // first call after the server is back works. A write is not: it may
    // have reached the server.
    const bool mayRetry = write.isEmpty() && m_depth == 0;
    for (int attempt = 0;; ++attempt) {
        // The connection's watch of this attempt (a new one after Reconnect).
        query = QSqlQuery(Database());
        bool ok = Awaited([&] { return query.prepare(sql); });
        bool sent = false;
        if (ok) {
            for (const QVariant& a : args) query.addBindValue(a);
            ok = Awaited([&] { return query.exec(); });
            sent = true;
            if (!ok) Fail("A database statement failed", query.lastError());
        } else {
            Fail("Cannot prepare a statement", query.lastError());
        }
        if (ok) return true;
        // A write of its own (no transaction around it) that the server may
        // have run before the connection went: its outcome is not known.
        if (sent && m_failure == Failure::Lost && m_writing && m_depth == 0) NoteOutcomeUnknown();
        // A server that did not answer would not answer a new connection
        // either, but keep it waiting once more.
        if (m_failure != Failure::Lost || !mayRetry || attempt > 0 || DroppedUnanswered() || !Reconnect()) return false;
    }
}

bool DatabaseManager::ExecStatement(const QString& sql) {
    m_writing = !WriteOf(sql).isEmpty();
    if (RefusedRetired(WriteOf(sql)) || !EnsureConnected()) return false;
    QSqlQuery query(Database());
    if (!Awaited([&] { return query.exec(sql); })) {
        Fail("A database statement failed", query.lastError());
        if (m_failure == Failure::Lost && m_writing && m_depth == 0) NoteOutcomeUnknown();
        return false;
    }
    return true;
}

// ---- schema

int DatabaseManager::LatestSchemaVersion() { return Migrations().empty() ? 0 : Migrations().back().version; }

bool DatabaseManager::IsSchemaTable(const QString& table) { return SchemaNames().count(table) != 0; }

bool DatabaseManager::IsSchemaColumn(const QString& table, const QString& column) {
    const auto it = SchemaNames().find(table);
    return it != SchemaNames().end() && it->second.count(column) != 0;
}

long DatabaseManager::TableExists(const QString& table) {
    QSqlQuery q;
    const bool ok = m_settings.engine == Engine::SQLite
                        ? Exec(q, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND UPPER(name) = ?",
                               {table.toUpper()})
                        : Exec(q,
                               "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = current_schema() "
                               "AND UPPER(table_name) = ?",
                               {table.toUpper()});
    if (!ok || !q.next()) return kFail;
    return q.value(0).toInt() > 0 ? 1 : 0;
}

QString DatabaseManager::ClassColumnName(const QString& className) {
    // Letters of any script make a quoted column on both engines; the name
    // must fit the 63 bytes PostgreSQL keeps of one.
    const QString trimmed = className.trimmed();
    if (trimmed.isEmpty() || !trimmed.front().isLetter() || trimmed.toUtf8().size() > 63) return {};
    for (const QChar c : trimmed)
        if (!c.isLetter() && !c.isDigit() && c != u'_' && c != u' ') return {};
    QString column = trimmed;
    column.replace(' ', '_');
    return column;
}

QString DatabaseManager::QuoteName(const QString& name) const {
    return Database().driver()->escapeIdentifier(name, QSqlDriver::FieldName);
}

QStringList DatabaseManager::TableColumns(const QString& table) const {
    QStringList out;
    QSqlDatabase db = Database();
    // The engine keeps the table under its own letter case (PostgreSQL folds
    // unquoted names to lower case).
    QString found;
    for (const QString& t : Awaited([&] { return db.tables(); }))
        if (t.compare(table, Qt::CaseInsensitive) == 0) found = t;
    if (found.isEmpty()) return out;
    const QSqlRecord record = Awaited([&] { return db.record(found); });
    for (int i = 0; i < record.count(); ++i) out << record.fieldName(i).toUpper();
    return out;
}

long DatabaseManager::ClassNames(QStringList& names) {
    names.clear();
    QSqlQuery q;
    if (!Exec(q, "SELECT CLASS_NAME FROM CATEGORIES_TBL WHERE IS_SYSTEM <> 1 ORDER BY CATEGORY_ID")) return kFail;
    while (q.next()) names << q.value(0).toString();
    return kOk;
}

long DatabaseManager::ColumnExists(const QString& table, const QString& column) {
    QSqlQuery q;
    // Asked of the engine's own catalogue, names bound; both engines ignore
    // the letter case of unquoted names (PostgreSQL keeps them in lower case).
    const bool ok =
        m_settings.engine == Engine::SQLite
            ? Exec(q, "SELECT COUNT(*) FROM pragma_table_info(?) WHERE UPPER(name) = ?", {table, column.toUpper()})
            : Exec(q,
                   "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = current_schema() "
                   "AND UPPER(table_name) = ? AND UPPER(column_name) = ?",
                   {table.toUpper(), column.toUpper()});
    if (!ok || !q.next()) return kFail;
    return q.value(0).toInt() > 0 ? 1 : 0;
}

bool DatabaseManager::VersionColumns(QString& key, QString& value) {
    // The first databases named the columns of SYSTEM_INFO_TBL INFO_KEY and
    // INFO_VALUE until schema 4 renamed them; their version is read (and
    // written, while the migrations before 4 run) under those names.
    const long old = ColumnExists("SYSTEM_INFO_TBL", "INFO_KEY");
    if (old < 0) return false;
    key = old == 1 ? QStringLiteral("INFO_KEY") : QStringLiteral("NAME");
    value = old == 1 ? QStringLiteral("INFO_VALUE") : QStringLiteral("VALUE");
    return true;
}

int DatabaseManager::SchemaVersion() {
    const QStringList tables = Awaited([&] { return Database().tables(); });
    bool present = false;
    for (const QString& t : tables)
        if (t.compare("SYSTEM_INFO_TBL", Qt::CaseInsensitive) == 0) present = true;
    // A connection that went lists no tables: it is told as lost, not as a
    // database without a schema.
    if (m_settings.engine == Engine::PostgreSQL && ConnectionGone(Database())) {
        NoteLost(LostText(qs::db::ServerName(m_settings), false));
        return -1;
    }
    if (!present) return 0;
    QString key, value;
    if (!VersionColumns(key, value)) return -1;
    QSqlQuery q;
    // The names are one of the two pairs above, never a caller's text.
    if (!Exec(q, QString("SELECT %1 FROM SYSTEM_INFO_TBL WHERE %2 = ?").arg(value, key), {QString("DATABASE VERSION")}))
        return -1;
    return q.next() ? q.value(0).toString().toInt() : 0;
}

bool DatabaseManager::RunMigrationStatement(const QString& statement) {
    GuardedStatement guarded;
    if (!ParseGuard(statement, guarded)) return ExecStatement(statement);
    const long present = ColumnExists(guarded.table, guarded.column);
    if (present < 0) return false;
    if ((present == 1) != guarded.whenPresent) return true;
    return ExecStatement(guarded.statement);
}

bool DatabaseManager::AddMissingCategoryColumns() {
    // Schema 2 made the export table anew, without the column of each
    // category defined before it (DatabaseAdmin::AddCategory adds one with
    // each category since).
    const long table = TableExists("EXPORT_DATA_TBL");
    if (table < 0) return false;
    if (table == 0) return true;
    QSqlQuery q;
    if (!Exec(q, "SELECT CLASS_NAME FROM CATEGORIES_TBL WHERE IS_SYSTEM <> 1 ORDER BY CATEGORY_ID")) return false;
    QStringList names;
    while (q.next()) names << q.value(0).toString();
    QStringList columns = TableColumns("EXPORT_DATA_TBL");
    for (const QString& name : names) {
        // A name that cannot be a column stays without one: the export names it.
        const QString column = ClassColumnName(name);
        if (column.isEmpty() || columns.contains(column.toUpper())) continue;
        if (!ExecStatement(QString("ALTER TABLE EXPORT_DATA_TBL ADD %1 VARCHAR(255)").arg(QuoteName(column))))
            return false;
        columns << column.toUpper();
    }
    return true;
}

bool DatabaseManager::Migrate() {
    const int from = SchemaVersion();
    if (from < 0) return false;
    for (const Migration& m : Migrations()) {
        if (m.version <= from) continue;
        if (BeginTransaction() < 0) return false;
        bool ok = true;
        for (const QString& statement : Statements(m.text))
            if (!RunMigrationStatement(statement)) {
                ok = false;
                break;
            }
        // The steps of a version that SQL alone cannot take.
        if (ok && m.version == 4) ok = AddMissingCategoryColumns();
        if (!ok) m_lastError = QString("Schema version %1 could not be applied: %2").arg(m.version).arg(m_lastError);
        QString key, value;
        if (ok) ok = VersionColumns(key, value);
        if (ok) {
            QSqlQuery v;
            ok = Exec(v, QString("DELETE FROM SYSTEM_INFO_TBL WHERE %1 = ?").arg(key), {QString("DATABASE VERSION")}) &&
                 Exec(v, QString("INSERT INTO SYSTEM_INFO_TBL (%1, %2) VALUES (?, ?)").arg(key, value),
                      {QString("DATABASE VERSION"), QString::number(m.version)});
        }
        if (!ok) {
            const QString why = m_lastError;
            RollbackTransaction();
            m_lastError = why;
            return false;
        }
        if (CommitTransaction() < 0) return false;
    }
    return true;
}

// ---- transactions

long DatabaseManager::BeginTransaction() {
    if (RefusedRetired(QStringLiteral("a transaction"))) return kFail;
    m_writing = true;
    if (m_depth == 0 && !EnsureConnected()) return kFail;
    if (m_depth++ > 0) return kOk;
    m_rollbackOnly = false;
    QSqlQuery q(Database());
    // SQLite: take the write lock at once, so two writers queue up instead of
    // both reading and then failing to upgrade their locks.
    bool ok = Awaited(
        [&] { return m_settings.engine == Engine::SQLite ? q.exec("BEGIN IMMEDIATE") : Database().transaction(); });
    // Nothing ran yet: a connection found gone here is made again, once
    // (not one dropped because the server did not answer).
    if (!ok && m_settings.engine == Engine::PostgreSQL && ConnectionGone(Database()) && !DroppedUnanswered()) {
        m_depth = 0;
        if (!Reconnect()) return kFail;
        m_depth = 1;
        ok = Awaited([&] { return Database().transaction(); });
    }
    if (!ok) {
        m_depth = 0;
        Fail("Cannot begin a transaction", m_settings.engine == Engine::SQLite ? q.lastError() : Database().lastError());
        return kFail;
    }
    return kOk;
}

long DatabaseManager::CommitTransaction() { return CommitTransaction({}); }

long DatabaseManager::CommitTransaction(const std::function<long()>& stored) {
    if (m_depth == 0) return kFail;
    if (--m_depth > 0) return kOk;
    if (m_rollbackOnly) {
        ++m_depth;
        RollbackTransaction();
        return kFail;
    }
    // The session the commit runs in, should the connection go during it.
    const int pid = m_backendPid;
    const QString start = m_backendStart;
    m_writing = true;
    QSqlQuery q(Database());
    const bool ok = Awaited([&] { return m_settings.engine == Engine::SQLite ? q.exec("COMMIT") : Database().commit(); });
    if (!ok) {
        Fail("Cannot commit a transaction", m_settings.engine == Engine::SQLite ? q.lastError() : Database().lastError());
        if (m_failure == Failure::Lost) {
            // The server may have stored the transaction just before the
            // connection went, or not: found out where the caller can tell
            // its own rows, told as unknown otherwise.
            NoteOutcomeUnknown();
            return stored ? FindOutCommit(stored, pid, start) : kFail;
        }
        QSqlQuery r(Database());
        Awaited([&] { return m_settings.engine == Engine::SQLite ? r.exec("ROLLBACK") : Database().rollback(); });
        return kFail;
    }
    return kOk;
}

long DatabaseManager::OwnRowStored(const char* table, const char* idColumn, const OwnId& id) {
    if (!id.own) return -1;
    QSqlQuery q;
    if (!Exec(q, QString("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, idColumn), {id.value})) return -1;
    return q.next() ? 1 : 0;
}

bool DatabaseManager::NoteOwnVersion(const char* table, const char* idColumn, std::int32_t id, OwnVersion& version) {
    version = OwnVersion{};
    QSqlQuery q;
    if (!Exec(q, QString("SELECT ROW_VERSION FROM %1 WHERE %2 = ?").arg(table, idColumn), {id})) return false;
    if (!q.next())
        return Fail(QString("The record %1 of %2 went while it was being changed").arg(id).arg(table), QSqlError());
    version = OwnVersion{id, q.value(0).toInt(), true};
    return true;
}

long DatabaseManager::OwnVersionStored(const char* table, const char* idColumn, const OwnVersion& version,
                                       const char* columns, const std::function<bool(const QSqlQuery&)>& written) {
    if (!version.known) return -1;
    QSqlQuery q;
    if (!Exec(q, QString("SELECT ROW_VERSION, %3 FROM %1 WHERE %2 = ?").arg(table, idColumn, columns), {version.id}) ||
        !q.next())
        return -1;
    const int now = q.value(0).toInt();
    if (now == version.value) return written(q) ? 1 : 0;
    return now == version.value - 1 ? 0 : -1;
}

long DatabaseManager::FindOutCommit(const std::function<long()>& stored, int pid, const QString& start) {
    const QString server = qs::db::ServerName(m_settings);
    if (!EnsureConnected()) {
        NoteOutcomeUnknown(RefusalReason(m_refusal, m_settings));
        return kFail;
    }
    // A cut network leaves the old session running on the server for a
    // while, its COMMIT perhaps still on the way: once it is gone, what it
    // committed is stored and what it had not never will be.
    if (!EndLostSession(pid, start)) {
        NoteOutcomeUnknown(QStringLiteral("the server still ran the session that was storing them"));
        return kFail;
    }
    const long found = stored();
    if (found == 1) {
        m_failure = Failure::None;
        m_lastError.clear();
        return kOk;
    }
    if (found == 0) {
        NoteLost(NotStoredText(server));
        return kFail;
    }
    NoteOutcomeUnknown();
    return kFail;
}

bool DatabaseManager::EndLostSession(int pid, const QString& start) {
    if (pid <= 0) return false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QSqlQuery q;
        // The login's own sessions are its own to end.
        if (!Exec(q,
                  "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid = ? AND "
                  "CAST(EXTRACT(EPOCH FROM backend_start) AS VARCHAR) = ?",
                  {pid, start}))
            return false;
        if (!q.next()) return true;
        if (clock.elapsed() > kLostSessionMs) return false;
        QThread::msleep(20);
    }
}

long DatabaseManager::RollbackTransaction() {
    if (m_depth == 0) return kFail;
    if (--m_depth > 0) {
        m_rollbackOnly = true;
        return kOk;
    }
    m_rollbackOnly = false;
    // A lost connection took its transaction with it: the server kept none of it.
    if (m_settings.engine == Engine::PostgreSQL && ConnectionGone(Database())) return kOk;
    QSqlQuery q(Database());
    const bool ok =
        Awaited([&] { return m_settings.engine == Engine::SQLite ? q.exec("ROLLBACK") : Database().rollback(); });
    return ok ? kOk : kFail;
}

bool DatabaseManager::NextId(const QString& table, std::int32_t& id) { return NextIds(table, 1, id); }

bool DatabaseManager::DrawOwnId(const QString& table, OwnId& id) {
    id = OwnId{};
    const bool own = m_depth == 0;
    if (!NextId(table, id.value)) return false;
    id.own = own;
    return true;
}

bool DatabaseManager::NextIds(const QString& table, int count, std::int32_t& first) {
    if (count < 1) return false;
    std::int32_t& id = first;
    if (BeginTransaction() < 0) return false;
    QSqlQuery q;
    // The update comes first: it locks the row until the transaction ends.
    bool ok = Exec(q, "UPDATE PRIMARY_KEY_STORAGE_TBL SET NEXT_ID = NEXT_ID + ? WHERE TABLE_NAME = ?", {count, table}) &&
              Exec(q, "SELECT NEXT_ID - ? FROM PRIMARY_KEY_STORAGE_TBL WHERE TABLE_NAME = ?", {count, table});
    if (ok && !q.next()) ok = Fail("No key storage for " + table, QSqlError());
    if (ok) id = static_cast<std::int32_t>(q.value(0).toLongLong());
    if (!ok) {
        const QString why = m_lastError;
        RollbackTransaction();
        m_lastError = why;
        return false;
    }
    if (CommitTransaction() >= 0) return true;
    // Keys drawn or not, the caller's step stored nothing: a lost draw only
    // leaves a gap in the keys.
    if (m_failure == Failure::OutcomeUnknown) NoteLost(LostText(qs::db::ServerName(m_settings), true));
    return false;
}

// ---- login

QString DatabaseManager::AccountName() {
    if (m_settings.engine == Engine::SQLite) return OsAccountName();
    QSqlQuery q;
    if (!Exec(q, "SELECT session_user") || !q.next()) return {};
    return q.value(0).toString();
}

bool DatabaseManager::Login(QString* error) {
    m_loggedIn = false;
    m_login = LoginRecord{};
    const QString account = AccountName();
    QSqlQuery q;
    if (account.isEmpty() ||
        !Exec(q, "SELECT USER_ID, FULL_NAME, ACTIVE_GROUP_ID, LOGIN_VALUE_1, LOGIN_VALUE_2 FROM USER_TBL "
                 "WHERE LOGIN_NAME = ?",
              {account})) {
        if (error) *error = m_lastError;
        return false;
    }
    if (!q.next()) {
        m_lastError = QString("The account \"%1\" is not a user of the database %2.").arg(account, m_settings.Describe());
        if (error) *error = m_lastError;
        return false;
    }
    LoginRecord r;
    r.loginName = account;
    r.userId = q.value(0).toInt();
    r.fullName = q.value(1).toString();
    const QVariant group = q.value(2);
    r.loginValues = {static_cast<std::uint16_t>(q.value(3).toInt()), static_cast<std::uint16_t>(q.value(4).toInt())};
    if (!group.isNull()) {
        QSqlQuery g;
        // The active group counts only while the user belongs to it.
        if (!Exec(g, "SELECT g.GROUP_ID, g.GROUP_NAME FROM GROUP_TBL g JOIN USER_GROUP_TBL m ON m.GROUP_ID = g.GROUP_ID "
                     "WHERE m.USER_ID = ? AND g.GROUP_ID = ?",
                  {r.userId, group.toInt()})) {
            if (error) *error = m_lastError;
            return false;
        }
        if (g.next()) {
            r.groupId = g.value(0).toInt();
            r.groupName = g.value(1).toString();
            r.activeGroup = 1;
        }
    }
    QSqlQuery a;
    if (!Exec(a, "SELECT COMPONENT_KIND, ACCESS_LEVEL FROM ACCESS_LEVEL_TBL WHERE USER_ID = ?", {r.userId})) {
        if (error) *error = m_lastError;
        return false;
    }
    while (a.next()) r.accessLevels[a.value(0).toInt()] = a.value(1).toInt();
    m_login = r;
    m_loggedIn = true;
    return true;
}

bool DatabaseManager::VerifyLogin(std::int32_t userId, std::int32_t groupId, std::uint16_t activeGroup,
                                  const std::array<std::uint16_t, 2>& loginValues, QString* error) {
    if (!m_loggedIn && !Login(error)) return false;
    const LoginRecord& r = m_login;
    if (r.userId == userId && r.groupId == groupId && r.activeGroup == activeGroup && r.loginValues == loginValues)
        return true;
    m_lastError = QString("The login values do not belong to the account \"%1\".").arg(r.loginName);
    if (error) *error = m_lastError;
    return false;
}

// ---- look-ups

long DatabaseManager::PermissionWord(int kind, long objectId, long userId, std::uint16_t& word) {
    word = 0;
    QSqlQuery q;
    if (!Exec(q,
              "SELECT p.PERMISSION FROM PERMISSION_TBL p "
              "JOIN USER_TBL u ON u.ACTIVE_GROUP_ID = p.GROUP_ID "
              "JOIN USER_GROUP_TBL m ON m.USER_ID = u.USER_ID AND m.GROUP_ID = p.GROUP_ID "
              "WHERE u.USER_ID = ? AND p.COMPONENT_KIND = ? AND (p.OBJECT_ID = ? OR p.OBJECT_ID = 0)",
              {static_cast<int>(userId), kind, static_cast<int>(objectId)}))
        return kFail;
    while (q.next()) word |= static_cast<std::uint16_t>(q.value(0).toInt());
    return kOk;
}

bool DatabaseManager::MayUpdateProfileData(QString* why) {
    const QString refused = QStringLiteral(
        "You have not been granted the update right on profile data: ask your administrator to grant your group "
        "\"update\" on \"profiles\".");
    const auto level = m_login.accessLevels.find(kKindProfileData);
    const int l = level == m_login.accessLevels.end() ? 1 : level->second;
    if (l == 0) return true;
    if (l < 0) {
        if (why) *why = refused;
        return false;
    }
    std::uint16_t word = 0;
    if (PermissionWord(kKindProfileData, 0, m_login.userId, word) != kOk) {
        // Busy and lost are told as what they are: the rights are not in question.
        if (why)
            *why = Busy() || Lost() ? m_lastError
                                    : QStringLiteral("The rights on profile data could not be read: ") + m_lastError;
        return false;
    }
    if (word & kPermissionUpdate) return true;
    if (why) *why = refused;
    return false;
}

long DatabaseManager::GroupQueryId(long groupId, QString& queryId) {
    queryId.clear();
    QSqlQuery q;
    if (!Exec(q, "SELECT QUERY_ID FROM GROUP_TBL WHERE GROUP_ID = ?", {static_cast<int>(groupId)})) return kFail;
    if (!q.next()) {
        m_lastError = QString("There is no group %1.").arg(groupId);
        return kFail;
    }
    queryId = q.value(0).toString();
    return kOk;
}

long DatabaseManager::GroupQueryText(const QString& queryId, QString& text) {
    text.clear();
    if (queryId.isEmpty()) return kOk;
    QSqlQuery q;
    if (!Exec(q, "SELECT GROUP_QUERY FROM GROUP_TBL WHERE QUERY_ID = ?", {queryId})) return kFail;
    if (q.next()) text = q.value(0).toString();
    return kOk;
}

long DatabaseManager::GroupQuery(long groupId, QString& text) {
    QString id;
    if (const long hr = GroupQueryId(groupId, id); hr < 0) return hr;
    return GroupQueryText(id, text);
}

long DatabaseManager::FindRecord(const QString& table, const QString& keyColumn, long id) {
    if (!IsSchemaColumn(table, keyColumn)) {
        m_lastError = QString("%1.%2 is not a column of the database.").arg(table, keyColumn);
        return kInvalidArg;
    }
    QSqlQuery q;
    // The names were checked against the schema above; the value is bound.
    if (!Exec(q, QString("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, keyColumn), {static_cast<int>(id)})) return kFail;
    return q.next() ? kOk : kNotFound;
}

long DatabaseManager::CurrentUserId(long& id) {
    if (!m_loggedIn && !Login(nullptr)) return kFail;
    id = m_login.userId;
    return kOk;
}

long DatabaseManager::QueryStrings(const QString& sql, const QVariantList& args, std::vector<QString>& rows) {
    rows.clear();
    QSqlQuery q;
    if (!Exec(q, sql, args)) return kFail;
    while (q.next()) rows.push_back(q.value(0).toString());
    return kOk;
}

// ---- the session's template

long DatabaseManager::SessionTemplateObjects(std::vector<std::vector<std::uint8_t>>& definitions) {
    definitions.clear();
    if (m_sessionTemplate <= 0) return kNotFound;
    QSqlQuery q;
    // Rows of the first schema-2 programs have no definition: their objects
    // live in the template alone.
    if (!Exec(q, "SELECT DEFINITION FROM UDO_TBL WHERE TEMPLATE_ID = ? AND DEFINITION IS NOT NULL ORDER BY QS_ID",
              {static_cast<int>(m_sessionTemplate)}))
        return kFail;
    while (q.next()) {
        const QByteArray bytes = q.value(0).toByteArray();
        definitions.emplace_back(bytes.begin(), bytes.end());
    }
    return kOk;
}

// ---- binding

CKDVVantor* DatabaseManager::VantorFor(CProject& project) {
    auto& slot = m_vantors[&project];
    if (!slot) slot = std::make_unique<DatabaseVantor>(*this, project);
    return slot.get();
}

void DatabaseManager::ReleaseProject(CProject* project) { m_vantors.erase(project); }

CKDVDevFactLibrary* DatabaseManager::GetDevFactLibrary() {
    if (!m_factorLibraries) m_factorLibraries = std::make_unique<FactorLibraryStore>(*this);
    return m_factorLibraries.get();
}

void InstallProjectBinder() {
    CProject::SetDatabaseBinder([](CProject& project, IKDVDatabaseManager* manager) -> CKDVVantor* {
        auto* m = dynamic_cast<DatabaseManager*>(manager);
        return m ? m->VantorFor(project) : nullptr;
    });
}

}  // namespace qs::db
