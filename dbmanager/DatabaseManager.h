#pragma once
// The enterprise database manager: one connection to an SQLite file or a
// PostgreSQL server, the schema's versioned migrations, the login of the
// connecting account, transactions, record ids, and the look-ups the
// project document asks of it (permissions, group queries, records).
//
// Contract:
// - Every statement binds its values; texts from users or files never become
//   SQL. Table and column names that a caller passes are checked against the
//   schema's own names first.
// - Transactions nest: only the outermost Begin/Commit/Rollback reach the
//   engine; a Rollback anywhere inside makes the outermost Commit roll back.
// - New record ids come from PRIMARY_KEY_STORAGE_TBL inside the caller's
//   transaction, so two connections never draw the same id at once; one
//   drawn in a transaction that goes back is handed out again.
// - The login is the engine's: PostgreSQL's authenticated role
//   (session_user), or on SQLite the operating-system account; USER_TBL maps
//   it to a user id. Nothing here stores or compares a password.
// - Results of the look-ups are HRESULT-like: 0 success, 1 "not found" where
//   said, negative a failure (LastError tells why).
// - A PostgreSQL connection silent for the settings' answerWaitSeconds (no
//   byte of the request taken, none of an answer arriving) has the server
//   asked about its session on a second connection, bounded by a login's
//   wait (AnswerWatch.h): a server that says the session is working, or
//   waiting on a lock, is waited for. One that does not answer that
//   connection either (a network gone silent, a hung host), no longer has
//   the session, has it waiting for a request (the request or its answer
//   lost on the way), or refuses the question (the silence then ends as if
//   unanswered), has the connection dropped: the call in hand fails as
//   lost, in words saying which, and is not asked again (a new connection
//   would only wait for the same silence); the next call connects again.
//   A server that refuses the question as full is waited for while the
//   connection shows life; where that life may be only a relay's on the way
//   (the server took the connection at another address than the one
//   reached), no longer than the settings' fullServerWaitSeconds in all.
//   Every request waits for its answer through Awaited, which marks it.
// - A PostgreSQL connection found gone (the server restarted or crashed,
//   the session ended by an administrator or a timeout) is made again,
//   once, as the same login, by the next statement outside a transaction; a
//   read or the start of a transaction that found it gone is then run again
//   (nothing of it ran). What cannot be, fails as lost (Lost, LastError in
//   plain words): a write, a server still down or refusing the login. A
//   transaction the loss cut short is never carried on over a new
//   connection: it can only roll back. The documents bound to the manager
//   keep their records. A new session that ends as it begins (an
//   administrator ending the login's sessions) is a connection lost as
//   well, never a login refused.
// - A connection that goes while a transaction commits (or while a write of
//   its own runs) leaves its outcome unknown (OutcomeUnknown). A caller
//   that can tell its own rows hands CommitTransaction a look-up: connected
//   again, and the lost session ended on the server, the manager asks it
//   and answers by what is stored. A look-up takes a row for its own only
//   by what no other session can have written: a key drawn before the
//   transaction (OwnId), or the row compared with what was written. An id
//   drawn inside the lost transaction proves nothing: once the server took
//   it back, the same id goes to the next session that asks, and a
//   colleague's record can stand under it, under the same name too.
// - Every failure is told in the program's words, by its kind (LastFailure):
//   a connection the server refused is told by the code it gave (SQLSTATE),
//   a statement it refused by its code's class. The driver's own words go to
//   the trace alone (DriverMessages.h), never into LastError.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "AnswerWatch.h"
#include "CKDVVantor.h"
#include "ConnectionCheck.h"
#include "ConnectionSettings.h"

class CProject;
struct QSSecAttribs;

namespace qs::db {

class DatabaseVantor;
class FactorLibraryStore;

// What the database says about the connecting account.
struct LoginRecord {
    QString loginName;
    QString fullName;
    std::int32_t userId = 0;
    std::int32_t groupId = 0;      // the active group; 0 none
    QString groupName;
    std::uint16_t activeGroup = 0;  // 1 when logged in to a group, 0 not
    std::array<std::uint16_t, 2> loginValues{0, 0};
    std::map<int, int> accessLevels;  // kind -> level; kinds not listed have level 1
    // Fills the kernel's login record (levels for kinds 0..63).
    void ToKernel(QSSecAttribs& attribs) const;
};

// Component kinds and permission bits of the rights tables.
inline constexpr int kKindTemplates = 24;
inline constexpr int kKindUserTables = 25;
inline constexpr int kKindProfileData = 26;
inline constexpr int kKindSummaryExportLists = 21;
inline constexpr std::uint16_t kPermissionRead = 1;
inline constexpr std::uint16_t kPermissionUpdate = 2;
inline constexpr std::uint16_t kPermissionDelete = 4;

inline constexpr long kOk = 0;
inline constexpr long kNotFound = 1;
inline constexpr long kFail = -2147467259L;        // E_FAIL
inline constexpr long kInvalidArg = -2147024809L;  // E_INVALIDARG
inline constexpr long kConflict = -2147217887L;    // the record changed since it was read

// How long a statement waits for a database another connection holds
// before it fails (as busy: LastError then says kBusyText).
inline constexpr int kBusyWaitMs = 10000;
inline constexpr const char* kBusyText =
    "The database is busy: another program or user is holding it. Try again in a moment.";

// A record id drawn and committed on its own (DatabaseManager::DrawOwnId).
struct OwnId {
    std::int32_t value = 0;
    bool own = false;  // drawn outside any transaction of the caller's
};

// A change of an existing record, told apart by the row version it gave
// the record (DatabaseManager::NoteOwnVersion): every change of a record
// raises its ROW_VERSION by one, so the version after this change's is its
// own for as long as nobody changes the record again.
struct OwnVersion {
    std::int32_t id = 0;
    std::int32_t value = 0;
    bool known = false;
};

// What the last failure was.
enum class Failure {
    None,
    Busy,                // another connection held what the statement needed past the wait
    Lost,                // the connection went; nothing of the step in hand was stored
    OutcomeUnknown,      // it went while changes were being stored: they may or may not be
    Unreachable,         // no connection could be made: the server is down or cannot be reached
    LoginRefused,        // the server refused the login (the account may not log in, its password)
    NoDatabase,          // the server has no such database
    TooManyConnections,  // the server's (or the account's) connections are all taken
    ConnectionRefused,   // the server refused the connection for another reason
    Rights,              // the server refused a statement: the account lacks a right
    Statement,           // the server (or the file) refused a statement for another reason
};

class DatabaseManager : public IKDVDatabaseManager, public std::enable_shared_from_this<DatabaseManager> {
public:
    // Opens a connection. createSchema: bring the schema up to date (an
    // SQLite file is created with its schema on first use). Without it a
    // database whose schema is missing or older than this program's is
    // refused with the reason in error. Null on failure.
    static std::shared_ptr<DatabaseManager> Open(const ConnectionSettings& settings, bool createSchema,
                                                 QString* error);
    // A connection whose schema is not looked at, for what reads the
    // engine's own catalogue alone (an administering role's rights, asked
    // before a role that may not read the tables is refused by them). Null
    // on failure.
    static std::shared_ptr<DatabaseManager> OpenBare(const ConnectionSettings& settings, QString* error);
    // A second connection to the same database (Save Data As copies through one).
    std::shared_ptr<DatabaseManager> OpenSecond(QString* error) const;
    ~DatabaseManager() override;
    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    const ConnectionSettings& Settings() const { return m_settings; }
    Engine GetEngine() const { return m_settings.engine; }
    QSqlDatabase Database() const;
    QString LastError() const { return m_lastError; }
    Failure LastFailure() const { return m_failure; }
    // Whether the last failure was the database being held by another
    // connection past the wait (LastError is kBusyText then).
    bool Busy() const { return m_failure == Failure::Busy; }
    // The wait of this connection (kBusyWaitMs unless set).
    void SetBusyWait(int milliseconds);
    // Whether the last failure was the connection to the server being lost,
    // or not made again (whatever the server's reason): LastError says so in
    // plain words then.
    bool Lost() const;
    // Whether the last failure left changes that may or may not be stored.
    bool OutcomeUnknown() const { return m_failure == Failure::OutcomeUnknown; }
    // The server as messages name it: "host:port (database name)".
    QString ServerName() const;

    // ---- schema
    static int LatestSchemaVersion();
    // 0 when the database holds no schema; negative when it cannot be read.
    int SchemaVersion();
    // Applies the migrations above the current version, each in its own
    // transaction; true when the schema is current afterwards. A statement
    // of a migration may be guarded by a column ("IF COLUMN T.C EXISTS THEN
    // ..." / "... MISSING THEN ..."), so that it mends a database of an
    // earlier program and leaves a current one alone.
    bool Migrate();

    // ---- transactions (IKDVDatabaseManager)
    long BeginTransaction() override;
    long CommitTransaction() override;
    // The same, for a transaction whose own rows can be told apart (their
    // keys drawn beforehand, an id drawn in it): when the connection goes
    // during the commit, stored is asked, over a new connection and once
    // the lost session is over on the server, whether they are there (1
    // yes, 0 no, negative when it cannot tell). kOk when they are; else
    // kFail, LastError saying that nothing was stored, or (OutcomeUnknown)
    // that they may or may not have been, and why it could not be found out.
    long CommitTransaction(const std::function<long()>& stored);
    // A stored for a record inserted under an id of its own (DrawOwnId): 1
    // when the row is there, 0 when not, -1 when it cannot be read or the
    // id was not drawn on its own. table and idColumn are the caller's own
    // names, never a user's.
    long OwnRowStored(const char* table, const char* idColumn, const OwnId& id);
    // Inside the transaction of a change of the record id, after its UPDATE
    // raised ROW_VERSION by one: the version it gave the row, read while
    // the transaction holds it. false (LastError set) when it cannot be read.
    bool NoteOwnVersion(const char* table, const char* idColumn, std::int32_t id, OwnVersion& version);
    // A stored for such a change: the record read again, its version
    // first and then columns (a list of the caller's own names), and
    // written(record) saying whether those hold what the change wrote. 1 at
    // the change's version with what it wrote; 0 at the version before, or
    // at the change's with other content (the change went back and another
    // user's took its number); -1 when it cannot be told (changed again
    // since, removed, or not read).
    long OwnVersionStored(const char* table, const char* idColumn, const OwnVersion& version, const char* columns,
                          const std::function<bool(const QSqlQuery& record)>& written);
    long RollbackTransaction() override;
    bool InTransaction() const { return m_depth > 0; }
    // A manager the script unloaded: the documents that still hold it write
    // nothing through it, nor through the second connections opened from it
    // (no transaction begins and no statement but a SELECT runs; the reason
    // in LastError). log, when given, is told each refused write.
    void Retire(std::function<void(const QString&)> log = {});
    bool Retired() const { return m_retirement->retired; }

    // ---- statements
    // Prepares sql, binds args in order and runs it; false (LastError set) on failure.
    bool Exec(QSqlQuery& query, const QString& sql, const QVariantList& args = {});
    // A statement that failed on a query of the caller's own over Database()
    // (one prepared once and run many times): noted as Exec notes its
    // failures, so LastError and Busy tell it in the same words and the
    // transaction in hand can only roll back. Always false.
    bool StatementFailed(const QString& what, const QSqlError& error) { return Fail(what, error); }
    // Sends a statement of the caller's own over Database() (a query
    // prepared once and run many times, DDL): statement prepares or runs it
    // and says whether it went well. Its answer is waited for under the
    // bound on the server's silence, as every statement of the manager's is.
    bool Send(const std::function<bool()>& statement) const;
    // A statement that cannot be prepared (DDL on PostgreSQL) and takes no
    // values; sql must be built from checked names only.
    bool ExecStatement(const QString& sql);
    // The next id of a table (inside the caller's transaction, or in one of its own).
    bool NextId(const QString& table, std::int32_t& id);
    // The id of a new record, drawn and committed in a transaction of its
    // own before the record's transaction begins: whatever becomes of that
    // one, no other session is given the id, so a row found under it is the
    // caller's (OwnRowStored). Asked inside a transaction, the id is drawn
    // in it and is not one of its own.
    bool DrawOwnId(const QString& table, OwnId& id);
    // count consecutive ids at once (a bulk insert); first is the lowest.
    bool NextIds(const QString& table, int count, std::int32_t& first);
    // Whether name is one of the schema's tables, and column one of its columns.
    static bool IsSchemaTable(const QString& table);
    static bool IsSchemaColumn(const QString& table, const QString& column);
    // A table of the database by name, letter case ignored (tables that
    // departments add, such as a summary export table of their own, are not
    // in the schema); asked of the engine's catalogue with the name bound.
    // 1 found, 0 not, negative when the catalogue cannot be read.
    long TableExists(const QString& table);
    // The column of a profile category (class) in the export table: the
    // name with every blank made "_"; empty when the name cannot be one
    // (letters of any script, digits, blanks and "_" only, starting with a
    // letter, at most 63 bytes in UTF-8).
    static QString ClassColumnName(const QString& className);
    // A name quoted for a statement, as this engine quotes names.
    QString QuoteName(const QString& name) const;
    // The columns of a table, upper-cased (empty when it has none or is unknown).
    QStringList TableColumns(const QString& table) const;
    // Whether the table has the column, asked of the engine's catalogue
    // (letter case ignored): 1 yes, 0 no, negative when it cannot be read.
    long ColumnExists(const QString& table, const QString& column);
    // The profile categories (classes) in the order they were defined.
    long ClassNames(QStringList& names);

    // ---- login
    // The account the engine authenticated (PostgreSQL) or the OS account (SQLite).
    QString AccountName();
    // Reads the login record of the account; false when the account has no
    // user in the database (error says so).
    bool Login(QString* error);
    const LoginRecord& Login() const { return m_login; }
    bool IsLoggedIn() const { return m_loggedIn; }
    // Values handed in from outside (a script, a second connection) are
    // accepted only when they are the authenticated account's own.
    bool VerifyLogin(std::int32_t userId, std::int32_t groupId, std::uint16_t activeGroup,
                     const std::array<std::uint16_t, 2>& loginValues, QString* error);

    // ---- look-ups of the project document
    // The permission word of the user's active group for an object (or, for
    // objectId 0, for the whole kind): rows of the object and of object 0 combined.
    long PermissionWord(int kind, long objectId, long userId, std::uint16_t& word);
    // Whether the login may change profile data: its access level for the
    // kind (below 0 refused, 0 unrestricted, above 0 its active group's
    // permission word asked for the update bit). False with the reason in
    // why when not, or when the rights cannot be read.
    bool MayUpdateProfileData(QString* why);
    long GroupQueryId(long groupId, QString& queryId);
    long GroupQueryText(const QString& queryId, QString& text);
    // The group query of a group in one step (empty text: none).
    long GroupQuery(long groupId, QString& text);
    // 0 found, 1 not found, negative on failure or for a name outside the schema.
    long FindRecord(const QString& table, const QString& keyColumn, long id);
    long CurrentUserId(long& id);
    // One string per row of a query; args bound in order.
    long QueryStrings(const QString& sql, const QVariantList& args, std::vector<QString>& rows);

    // ---- the session's template
    // The template this connection last loaded or stored (0: none yet).
    // A factor library opened while no project is open has no template of
    // its own: it offers the user-defined factors of this one.
    void NoteTemplate(long templateId) {
        if (templateId > 0) m_sessionTemplate = templateId;
    }
    long SessionTemplate() const { return m_sessionTemplate; }
    // The stored definitions (ObjectDefinition.h) of the user-defined
    // objects of the session's template, in id order: kOk (none when it has
    // none), kNotFound when the session has no template, negative when they
    // cannot be read.
    long SessionTemplateObjects(std::vector<std::vector<std::uint8_t>>& definitions);

    // ---- the project binding
    // The facade of a project bound to this manager, made on first use and
    // kept until ReleaseProject (or the manager goes).
    CKDVVantor* VantorFor(CProject& project);
    void ReleaseProject(CProject* project);
    CKDVDevFactLibrary* GetDevFactLibrary() override;

private:
    explicit DatabaseManager(const ConnectionSettings& settings);
    // Open; again: this login reached the server before (a second
    // connection), so a failure is told as a connection not made again.
    static std::shared_ptr<DatabaseManager> Open(const ConnectionSettings& settings, bool createSchema,
                                                 QString* error, bool again);
    bool OpenConnection(QString* error, bool again);
    // Opens the connection and starts its session; on PostgreSQL the login
    // is tried once through libpq (ConnectionCheck.h), a refusal kept in
    // m_refusal.
    bool OpenDatabase(QSqlDatabase& db);
    // What each new connection is told first (the engine's options, the
    // wait), and which session on the server it is; false when the session
    // ended meanwhile.
    bool StartSession();
    // A new connection whose session ended as it began: closed, kept in
    // m_refusal as lost at once; always false.
    bool SessionLostAtOnce();
    // Before a statement: true when the connection is there. A PostgreSQL
    // connection found lost is made again here when no transaction is in
    // hand (Reconnect); inside one the statement fails as lost.
    bool EnsureConnected();
    bool Reconnect();
    // Notes a lost connection with text as the reason; always false.
    bool NoteLost(const QString& text, Failure kind = Failure::Lost);
    // Whether (and why) the connection was dropped because it did not answer.
    bool DroppedUnanswered() const;
    AnswerWatch::Drop WatchDrop() const;
    // Why the watch dropped the connection, as a clause (empty: it did not).
    QString DropClause() const;
    // What to do about a connection dropped for a server that refused to be
    // asked about it (its refusal's advice); empty otherwise.
    QString DropAdvice() const;
    // Notes that the changes in hand may or may not have been stored;
    // notFoundOut says why that could not be found out (empty: not tried).
    void NoteOutcomeUnknown(const QString& notFoundOut = {});
    // After a commit the connection lost: the answer by what stored finds.
    long FindOutCommit(const std::function<long()>& stored, int pid, const QString& start);
    // Ends the server's session pid (started at start) and waits until it
    // has gone: its transaction is then either stored or never will be.
    bool EndLostSession(int pid, const QString& start);
    // The key and value columns of SYSTEM_INFO_TBL on this database.
    bool VersionColumns(QString& key, QString& value);
    bool RunMigrationStatement(const QString& statement);
    bool AddMissingCategoryColumns();
    bool Fail(const QString& what, const QSqlError& error);
    // The one place where the program waits for the server's answer to a
    // request: send runs a statement (or the driver's own requests: a
    // transaction's start and end, the catalogue), marked for the bound on
    // the server's silence (AnswerWatch::Call) while it runs.
    template <typename Run>
    auto Awaited(Run&& send) const {
        const AnswerWatch::Call call(m_watch.get());
        return send();
    }
    // True (LastError set, the refusal logged) when this manager was
    // retired and what would write; what names it for the log.
    bool RefusedRetired(const QString& what);

    // Shared by a manager and the second connections opened from it.
    struct Retirement {
        bool retired = false;
        std::function<void(const QString&)> log;
    };

    ConnectionSettings m_settings;
    QString m_connectionName;
    QString m_lastError;
    int m_depth = 0;
    bool m_rollbackOnly = false;
    std::shared_ptr<Retirement> m_retirement = std::make_shared<Retirement>();
    Failure m_failure = Failure::None;
    // Why the last connection could not be made (PostgreSQL).
    ConnectCheck m_refusal;
    // Whether the statement in hand writes (a lost one is told as such).
    bool m_writing = false;
    // The bound on the server's silence (PostgreSQL): made with each
    // connection, kept until the next one (it says why the last one went).
    std::unique_ptr<AnswerWatch> m_watch;
    // The server's session of this connection: its process and start.
    int m_backendPid = 0;
    QString m_backendStart;
    int m_busyWait = kBusyWaitMs;
    LoginRecord m_login;
    bool m_loggedIn = false;
    long m_sessionTemplate = 0;
    std::map<CProject*, std::unique_ptr<DatabaseVantor>> m_vantors;
    std::unique_ptr<FactorLibraryStore> m_factorLibraries;
};

// Makes CProject::InitProjectWithDBManager bind projects to a DatabaseManager.
void InstallProjectBinder();

}  // namespace qs::db
