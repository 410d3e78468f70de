/*
 * Administers the enterprise database through a DatabaseManager: users, groups, memberships,
 * rights, access levels, categories and, on PostgreSQL, the server roles and table grants behind
 * users. Each public method resolves names to ids, runs its statements through the manager (inside
 * a manager transaction where several rows change together) and reports failure as false with the
 * reason kept in m_error. Any change that can alter who may write profile data ends by calling
 * SyncProfileDataGrants, which recomputes that right from the rights tables and turns it into
 * GRANT or REVOKE on PROFILE_DATA_TBL. On SQLite the role and grant steps return true at once.
 */
#include "DatabaseAdmin.h"

#include "SharedRecordStores.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include "ConnectionSettings.h"
#include "DatabaseManager.h"

namespace qs::db {

namespace {

// Factor libraries in the rights tables.
constexpr int kKindLibraries = 4;

// Tables users only read; the others they change through the program.
const QStringList kAdministrationTables = {"SYSTEM_INFO_TBL", "GROUP_TBL", "USER_TBL", "USER_GROUP_TBL",
                                           "ACCESS_LEVEL_TBL", "PERMISSION_TBL", "CATEGORIES_TBL"};
// Profile data is written only by roles whose group holds the update right
// on it (SyncProfileDataGrants); the other data tables by every user.
const QStringList kDataTables = {"TEMPLATE_TBL", "UDO_TBL", "GRAPH_TBL", "GRAPH_STYLE_TBL",
                                 "GRAPH_CREATE_LOCK_TBL", "PRINT_LIST_TBL", "SUMMARY_EXPORT_LIST_TBL", "SUMMARY_EXPORT_ITEM_TBL",
                                 "EXPORT_DATA_TBL", "DFL_TBL", "FACTOR_SET_TBL", "SCRIPT_TBL"};

// A role name goes into DDL, where nothing can be bound: only plain names
// are accepted, and they are quoted.
bool PlainRoleName(const QString& name) {
    // One letter or "_" and then up to 62 of letters, digits, "_", "." and "-", so 1 to 63
    // characters: "j.doe" passes, "1abc" and "o'neil" do not.
    static const QRegularExpression plain(R"(^[A-Za-z_][A-Za-z0-9_.\-]{0,62}$)");
    return plain.match(name).hasMatch();
}
// Callers quote only names that PlainRoleName accepted, which hold no double quote.
QString Quoted(const QString& name) { return '"' + name + '"'; }

}  // namespace

// Keeps the reason and returns false, so a caller can end with "return Fail(...)" or "... ||
// Fail(...)".
bool DatabaseAdmin::Fail(const QString& why) {
    m_error = why;
    return false;
}

// The manager words the failure from the QSqlError; its LastError then becomes this object's
// reason.
bool DatabaseAdmin::FailStatement(const QSqlError& error) {
    m_manager.StatementFailed(QStringLiteral("An administration statement failed"), error);
    return Fail(m_manager.LastError());
}

// The table and column names are put into the SQL text, so only the fixed names used in this file
// go here; the name itself is bound. The missing-row message calls the thing "user" for USER_TBL
// and "group" for any other table.
bool DatabaseAdmin::IdOf(const QString& table, const QString& idColumn, const QString& nameColumn, const QString& name,
                         std::int32_t& id) {
    QSqlQuery q;
    if (!m_manager.Exec(q, QString("SELECT %1 FROM %2 WHERE %3 = ?").arg(idColumn, table, nameColumn), {name}))
        return Fail(m_manager.LastError());
    if (!q.next()) return Fail(QString("There is no %1 \"%2\".").arg(table == "USER_TBL" ? "user" : "group", name));
    id = q.value(0).toInt();
    return true;
}

// Three results rather than a bool, so a read failure is not taken as "not there": callers return
// false on -1 with m_error already set by the Fail call.
int DatabaseAdmin::Exists(const QString& table, const QString& nameColumn, const QString& name) {
    QSqlQuery q;
    if (!m_manager.Exec(q, QString("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, nameColumn), {name})) {
        Fail(m_manager.LastError());
        return -1;
    }
    return q.next() ? 1 : 0;
}

// Grants in a fixed order: administration tables read-only, the listed data tables fully, the key
// store read and update (needed to take new ids), profile data read-only. The last step,
// SyncProfileDataGrants, then adds write rights on profile data only where the rights tables allow
// them.
bool DatabaseAdmin::GrantTables(const QString& role) {
    if (m_manager.GetEngine() != Engine::PostgreSQL) return true;
    QSqlQuery q(m_manager.Database());
    // Every statement reuses one query on the manager's connection; a failure's error is read from
    // it right after.
    const auto run = [&](const QString& sql) { return m_manager.Send([&] { return q.exec(sql); }); };
    const QString r = Quoted(role);
    for (const QString& t : kAdministrationTables)
        if (!run(QString("GRANT SELECT ON %1 TO %2").arg(t, r))) return FailStatement(q.lastError());
    for (const QString& t : kDataTables)
        if (!run(QString("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(t, r)))
            return FailStatement(q.lastError());
    if (!run(QString("GRANT SELECT, UPDATE ON PRIMARY_KEY_STORAGE_TBL TO %1").arg(r))) return FailStatement(q.lastError());
    if (!run(QString("GRANT SELECT ON PROFILE_DATA_TBL TO %1").arg(r))) return FailStatement(q.lastError());
    return SyncProfileDataGrants(role);
}

// For each user, may write profile data when the access level for the profile kind is 0; may not
// when it is below 0; otherwise (no level row, or a level above 0) only when the active group has
// a row for the kind on object 0 with the update bit set and the user is a member of that group.
// Example: no level row, active group 3 holds the update bit and the user belongs to 3, so the
// count is 1 and the role is granted.
bool DatabaseAdmin::SyncProfileDataGrants(const QString& login) {
    if (m_manager.GetEngine() != Engine::PostgreSQL) return true;
    QString sql = QString(
        "SELECT u.LOGIN_NAME, (SELECT a.ACCESS_LEVEL FROM ACCESS_LEVEL_TBL a WHERE a.USER_ID = u.USER_ID AND "
        "a.COMPONENT_KIND = %1), (SELECT COUNT(*) FROM PERMISSION_TBL p JOIN USER_GROUP_TBL m ON m.GROUP_ID = "
        "p.GROUP_ID AND m.USER_ID = u.USER_ID WHERE p.GROUP_ID = u.ACTIVE_GROUP_ID AND p.COMPONENT_KIND = %1 AND "
        "p.OBJECT_ID = 0 AND (p.PERMISSION & %2) <> 0) FROM USER_TBL u")
                      .arg(kKindProfileData)
                      .arg(kPermissionUpdate);
    QVariantList args;
    // An empty login syncs every user; otherwise only that login's row is read.
    if (!login.isEmpty()) {
        sql += " WHERE u.LOGIN_NAME = ?";
        args << login;
    }
    QSqlQuery q;
    if (!m_manager.Exec(q, sql, args)) return Fail(m_manager.LastError());
    std::vector<std::pair<QString, bool>> roles;
    while (q.next()) {
        const bool levelSet = !q.value(1).isNull();
        const int level = q.value(1).toInt();
        const bool may = levelSet && level == 0 ? true : (levelSet && level < 0 ? false : q.value(2).toInt() > 0);
        roles.emplace_back(q.value(0).toString(), may);
    }
    // A role not yet in the user table (being added) writes no profile data.
    if (!login.isEmpty() && roles.empty()) roles.emplace_back(login, false);
    QSqlQuery ddl(m_manager.Database());
    for (const auto& [role, may] : roles) {
        // Users whose login cannot be a plain role name have no role to grant to and are passed
        // over.
        if (!PlainRoleName(role)) continue;
        const QString statement = may ? QString("GRANT INSERT, UPDATE, DELETE ON PROFILE_DATA_TBL TO %1")
                                      : QString("REVOKE INSERT, UPDATE, DELETE ON PROFILE_DATA_TBL FROM %1");
        if (!m_manager.Send([&] { return ddl.exec(statement.arg(Quoted(role))); })) return FailStatement(ddl.lastError());
    }
    return true;
}

// The login is checked for emptiness, for a role name on PostgreSQL, and for a duplicate before
// anything is written. Role creation, grants, id and row then run inside one manager transaction,
// and any failure there rolls it back.
bool DatabaseAdmin::AddUser(const QString& login, const QString& fullName, std::int32_t* idOut) {
    if (login.trimmed().isEmpty()) return Fail("A user needs a login name.");
    const bool server = m_manager.GetEngine() == Engine::PostgreSQL;
    if (server && !PlainRoleName(login))
        return Fail(QString("\"%1\" is not a plain role name (letters, digits, _ . -).").arg(login));
    const int known = Exists("USER_TBL", "LOGIN_NAME", login);
    // known is -1 when USER_TBL could not be read; Exists has already set the reason, so only
    // false is returned.
    if (known != 0) return known > 0 ? Fail(QString("There is already a user \"%1\"; nothing was changed.").arg(login)) : false;
    if (m_manager.BeginTransaction() < 0) return Fail(m_manager.LastError());
    auto fail = [this](const QString& why) {
        m_manager.RollbackTransaction();
        return Fail(why);
    };
    QSqlQuery q;
    if (server) {
        if (!m_manager.Exec(q, "SELECT 1 FROM pg_roles WHERE rolname = ?", {login})) return fail(m_manager.LastError());
        // An existing server role with this name is reused; a new one is created with LOGIN and no
        // password.
        if (!q.next() && !m_manager.Send([&] { return q.exec(QString("CREATE ROLE %1 LOGIN").arg(Quoted(login))); }))
            return fail((FailStatement(q.lastError()), m_error));
        // GrantTables ends with a sync for this login; the user row does not exist yet, so that
        // sync revokes profile-data writes.
        if (!GrantTables(login)) return fail(m_error);
    }
    std::int32_t id = 0;
    if (!m_manager.NextId("USER_TBL", id) ||
        !m_manager.Exec(q, "INSERT INTO USER_TBL (USER_ID, LOGIN_NAME, FULL_NAME) VALUES (?, ?, ?)",
                        {id, login, fullName}))
        return fail(m_manager.LastError());
    if (m_manager.CommitTransaction() < 0) return Fail(m_manager.LastError());
    if (idOut) *idOut = id;
    // Run again after the commit, now that the user row exists, so the sync reads the user's
    // actual level and group.
    return !server || SyncProfileDataGrants(login);
}

bool DatabaseAdmin::RemoveUser(const QString& login) {
    std::int32_t id = 0;
    if (!IdOf("USER_TBL", "USER_ID", "LOGIN_NAME", login, id)) return false;
    QSqlQuery q;
    // The role stays: it may be used elsewhere on the server.
    if (m_manager.BeginTransaction() < 0) return Fail(m_manager.LastError());
    // Membership and access-level rows go before the user row, so none is left naming a user who
    // no longer exists; && stops at the first failure.
    const bool ok = m_manager.Exec(q, "DELETE FROM USER_GROUP_TBL WHERE USER_ID = ?", {id}) &&
                    m_manager.Exec(q, "DELETE FROM ACCESS_LEVEL_TBL WHERE USER_ID = ?", {id}) &&
                    m_manager.Exec(q, "DELETE FROM USER_TBL WHERE USER_ID = ?", {id});
    if (!ok) {
        const QString why = m_manager.LastError();
        m_manager.RollbackTransaction();
        return Fail(why);
    }
    // A failed commit returns false through Fail.
    return m_manager.CommitTransaction() >= 0 || Fail(m_manager.LastError());
}

bool DatabaseAdmin::AddGroup(const QString& name, std::int32_t* idOut) {
    // A name of only blanks is refused, but a non-blank name is stored as given, without trimming.
    if (name.trimmed().isEmpty()) return Fail("A group needs a name.");
    const int known = Exists("GROUP_TBL", "GROUP_NAME", name);
    if (known != 0) return known > 0 ? Fail(QString("There is already a group \"%1\"; nothing was changed.").arg(name)) : false;
    std::int32_t id = 0;
    QSqlQuery q;
    if (m_manager.BeginTransaction() < 0) return Fail(m_manager.LastError());
    if (!m_manager.NextId("GROUP_TBL", id) ||
        !m_manager.Exec(q, "INSERT INTO GROUP_TBL (GROUP_ID, GROUP_NAME) VALUES (?, ?)", {id, name})) {
        const QString why = m_manager.LastError();
        m_manager.RollbackTransaction();
        return Fail(why);
    }
    if (m_manager.CommitTransaction() < 0) return Fail(m_manager.LastError());
    if (idOut) *idOut = id;
    return true;
}

bool DatabaseAdmin::RemoveGroup(const QString& name) {
    std::int32_t id = 0;
    if (!IdOf("GROUP_TBL", "GROUP_ID", "GROUP_NAME", name, id)) return false;
    QSqlQuery q;
    if (m_manager.BeginTransaction() < 0) return Fail(m_manager.LastError());
    // Users logged in to the group lose it as active group first, then memberships and rights go,
    // then the group row; afterwards every user is synced, since those who had it active may lose
    // the profile-data right.
    const bool ok = m_manager.Exec(q, "UPDATE USER_TBL SET ACTIVE_GROUP_ID = NULL WHERE ACTIVE_GROUP_ID = ?", {id}) &&
                    m_manager.Exec(q, "DELETE FROM USER_GROUP_TBL WHERE GROUP_ID = ?", {id}) &&
                    m_manager.Exec(q, "DELETE FROM PERMISSION_TBL WHERE GROUP_ID = ?", {id}) &&
                    m_manager.Exec(q, "DELETE FROM GROUP_TBL WHERE GROUP_ID = ?", {id});
    if (!ok) {
        const QString why = m_manager.LastError();
        m_manager.RollbackTransaction();
        return Fail(why);
    }
    if (m_manager.CommitTransaction() < 0) return Fail(m_manager.LastError());
    return SyncProfileDataGrants();
}

bool DatabaseAdmin::SetGroupQuery(const QString& group, const QString& query) {
    std::int32_t id = 0;
    if (!IdOf("GROUP_TBL", "GROUP_ID", "GROUP_NAME", group, id)) return false;
    QSqlQuery q;
    // An empty text stores NULL in both columns; otherwise the query id is "Q" and the group id,
    // e.g. "Q7" for group 7.
    const QVariant queryId = query.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QString("Q%1").arg(id));
    const QVariant text = query.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(query);
    return m_manager.Exec(q, "UPDATE GROUP_TBL SET QUERY_ID = ?, GROUP_QUERY = ? WHERE GROUP_ID = ?", {queryId, text, id}) ||
           Fail(m_manager.LastError());
}

bool DatabaseAdmin::AddMember(const QString& login, const QString& group) {
    std::int32_t user = 0, g = 0;
    if (!IdOf("USER_TBL", "USER_ID", "LOGIN_NAME", login, user) || !IdOf("GROUP_TBL", "GROUP_ID", "GROUP_NAME", group, g))
        return false;
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT 1 FROM USER_GROUP_TBL WHERE USER_ID = ? AND GROUP_ID = ?", {user, g}))
        return Fail(m_manager.LastError());
    // Adding a member who is already in the group changes nothing and succeeds.
    if (q.next()) return true;
    return m_manager.Exec(q, "INSERT INTO USER_GROUP_TBL (USER_ID, GROUP_ID) VALUES (?, ?)", {user, g}) ||
           Fail(m_manager.LastError());
}

bool DatabaseAdmin::RemoveMember(const QString& login, const QString& group) {
    std::int32_t user = 0, g = 0;
    if (!IdOf("USER_TBL", "USER_ID", "LOGIN_NAME", login, user) || !IdOf("GROUP_TBL", "GROUP_ID", "GROUP_NAME", group, g))
        return false;
    QSqlQuery q;
    if (!m_manager.Exec(q, "DELETE FROM USER_GROUP_TBL WHERE USER_ID = ? AND GROUP_ID = ?", {user, g}))
        return Fail(m_manager.LastError());
    // The sync query requires membership in the active group, so leaving it can take away the
    // profile-data right.
    return SyncProfileDataGrants(login);
}

bool DatabaseAdmin::SetActiveGroup(const QString& login, const QString& group) {
    std::int32_t user = 0, g = 0;
    if (!IdOf("USER_TBL", "USER_ID", "LOGIN_NAME", login, user)) return false;
    QSqlQuery q;
    // "-" is taken like an empty name: the user is left with no active group, and the sync then
    // revokes unless the access level is 0.
    if (group.isEmpty() || group == "-")
        return (m_manager.Exec(q, "UPDATE USER_TBL SET ACTIVE_GROUP_ID = NULL WHERE USER_ID = ?", {user}) ||
                Fail(m_manager.LastError())) &&
               SyncProfileDataGrants(login);
    if (!IdOf("GROUP_TBL", "GROUP_ID", "GROUP_NAME", group, g)) return false;
    if (!m_manager.Exec(q, "SELECT 1 FROM USER_GROUP_TBL WHERE USER_ID = ? AND GROUP_ID = ?", {user, g}))
        return Fail(m_manager.LastError());
    // The active group must be one the user belongs to; otherwise nothing is written.
    if (!q.next()) return Fail(QString("\"%1\" is not a member of \"%2\".").arg(login, group));
    if (!m_manager.Exec(q, "UPDATE USER_TBL SET ACTIVE_GROUP_ID = ? WHERE USER_ID = ?", {g, user}))
        return Fail(m_manager.LastError());
    return SyncProfileDataGrants(login);
}

bool DatabaseAdmin::SetLoginValues(const QString& login, std::uint16_t first, std::uint16_t second) {
    std::int32_t user = 0;
    if (!IdOf("USER_TBL", "USER_ID", "LOGIN_NAME", login, user)) return false;
    QSqlQuery q;
    // The two 16-bit values are widened to int for binding, so 65535 stays 65535 rather than
    // turning negative.
    return m_manager.Exec(q, "UPDATE USER_TBL SET LOGIN_VALUE_1 = ?, LOGIN_VALUE_2 = ? WHERE USER_ID = ?",
                          {int(first), int(second), user}) ||
           Fail(m_manager.LastError());
}

bool DatabaseAdmin::Grant(const QString& group, int kind, int permission, int objectId) {
    std::int32_t g = 0;
    if (!IdOf("GROUP_TBL", "GROUP_ID", "GROUP_NAME", group, g)) return false;
    QSqlQuery q;
    if (m_manager.BeginTransaction() < 0) return Fail(m_manager.LastError());
    // Delete then insert makes the call a replace: a group holds at most one permission word per
    // kind and object, and the new word replaces the old rather than adding bits to it.
    const bool ok =
        m_manager.Exec(q, "DELETE FROM PERMISSION_TBL WHERE GROUP_ID = ? AND COMPONENT_KIND = ? AND OBJECT_ID = ?",
                       {g, kind, objectId}) &&
        m_manager.Exec(q, "INSERT INTO PERMISSION_TBL (GROUP_ID, COMPONENT_KIND, OBJECT_ID, PERMISSION) VALUES (?, ?, ?, ?)",
                       {g, kind, objectId, permission});
    if (!ok) {
        const QString why = m_manager.LastError();
        m_manager.RollbackTransaction();
        return Fail(why);
    }
    if (m_manager.CommitTransaction() < 0) return Fail(m_manager.LastError());
    // Only a change on the profile-data kind can change the grants, and it touches every user
    // whose active group this is, so all users are synced.
    return kind != kKindProfileData || SyncProfileDataGrants();
}

bool DatabaseAdmin::Revoke(const QString& group, int kind, int objectId) {
    std::int32_t g = 0;
    if (!IdOf("GROUP_TBL", "GROUP_ID", "GROUP_NAME", group, g)) return false;
    QSqlQuery q;
    // A single statement, so no transaction; removing a right that was never granted still
    // succeeds.
    if (!m_manager.Exec(q, "DELETE FROM PERMISSION_TBL WHERE GROUP_ID = ? AND COMPONENT_KIND = ? AND OBJECT_ID = ?",
                        {g, kind, objectId}))
        return Fail(m_manager.LastError());
    return kind != kKindProfileData || SyncProfileDataGrants();
}

bool DatabaseAdmin::SetAccessLevel(const QString& login, int kind, int level) {
    std::int32_t user = 0;
    if (!IdOf("USER_TBL", "USER_ID", "LOGIN_NAME", login, user)) return false;
    QSqlQuery q;
    if (m_manager.BeginTransaction() < 0) return Fail(m_manager.LastError());
    // Replace as in Grant: one level per user and kind.
    const bool ok =
        m_manager.Exec(q, "DELETE FROM ACCESS_LEVEL_TBL WHERE USER_ID = ? AND COMPONENT_KIND = ?", {user, kind}) &&
        m_manager.Exec(q, "INSERT INTO ACCESS_LEVEL_TBL (USER_ID, COMPONENT_KIND, ACCESS_LEVEL) VALUES (?, ?, ?)",
                       {user, kind, level});
    if (!ok) {
        const QString why = m_manager.LastError();
        m_manager.RollbackTransaction();
        return Fail(why);
    }
    if (m_manager.CommitTransaction() < 0) return Fail(m_manager.LastError());
    // An access level belongs to one user, so only that login is synced.
    return kind != kKindProfileData || SyncProfileDataGrants(login);
}

bool DatabaseAdmin::AddCategory(const QString& name) {
    // Each category is a column of the summary export table too, so its
    // name must make a column name.
    const QString column = DatabaseManager::ClassColumnName(name);
    if (column.isEmpty())
        return Fail(QString("\"%1\" cannot name a category: use letters (of any script), digits, blanks and \"_\", "
                            "starting with a letter, at most 63 bytes in UTF-8 (it names a column of the export table).")
                        .arg(name));
    // Each category writes a column of its own: a name whose column another
    // category has (letter case and blanks aside) would share it.
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT CLASS_NAME FROM CATEGORIES_TBL")) return Fail(m_manager.LastError());
    while (q.next()) {
        const QString existing = q.value(0).toString();
        // An exact match on the trimmed name is reported as an existing category before the column
        // check.
        if (existing == name.trimmed())
            return Fail(QString("There is already a category \"%1\"; nothing was changed.").arg(existing));
        // Two different names may still give the same column; they are compared without regard to
        // case, and the later one is refused.
        if (DatabaseManager::ClassColumnName(existing).compare(column, Qt::CaseInsensitive) == 0)
            return Fail(QString("The category \"%1\" writes the export table's column %2, which \"%3\" would share "
                                "(letter case and blanks aside); nothing was changed. A category needs a name of its "
                                "own.")
                            .arg(existing, DatabaseManager::ClassColumnName(existing), name.trimmed()));
    }
    std::int32_t id = 0;
    if (m_manager.BeginTransaction() < 0) return Fail(m_manager.LastError());
    // Read inside the transaction; a column already present in the export table is not added
    // again, only the category row is inserted.
    const bool hasColumn = m_manager.TableColumns("EXPORT_DATA_TBL").contains(column.toUpper());
    if (!m_manager.NextId("CATEGORIES_TBL", id) ||
        !m_manager.Exec(q, "INSERT INTO CATEGORIES_TBL (CATEGORY_ID, CLASS_NAME) VALUES (?, ?)", {id, name.trimmed()}) ||
        // The name was checked above; a column name cannot be bound.
        (!hasColumn && !m_manager.ExecStatement(QString("ALTER TABLE EXPORT_DATA_TBL ADD %1 VARCHAR(255)")
                                                    .arg(m_manager.QuoteName(column))))) {
        const QString why = m_manager.LastError();
        m_manager.RollbackTransaction();
        return Fail(why);
    }
    return m_manager.CommitTransaction() >= 0 || Fail(m_manager.LastError());
}

// Counts users first and returns true without change when there are any, so running it on every
// start is harmless.
bool DatabaseAdmin::EnsureFirstUser() {
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT COUNT(*) FROM USER_TBL") || !q.next()) return Fail(m_manager.LastError());
    if (q.value(0).toInt() > 0) return true;
    const QString login = m_manager.AccountName();
    if (login.isEmpty()) return Fail("The connecting account has no name.");
    std::int32_t group = 0;
    // When the group lookup fails it tries AddGroup, and only that call's failure stops the run.
    if (!IdOf("GROUP_TBL", "GROUP_ID", "GROUP_NAME", "Analysts", group) && !AddGroup("Analysts")) return false;
    // Clears the "There is no group" text IdOf left behind when the group had to be added.
    m_error.clear();
    if (!AddUser(login, login) || !AddMember(login, "Analysts") || !SetActiveGroup(login, "Analysts")) return false;
    // Read, update and delete on object 0 of templates, user tables, profile data, libraries,
    // print lists and summary exports; each Grant of the profile kind resyncs all users.
    for (const int kind :
         {kKindTemplates, kKindUserTables, kKindProfileData, kKindLibraries, kKindPrintLists, kKindSummaryExportLists})
        if (!Grant("Analysts", kind, kPermissionRead | kPermissionUpdate | kPermissionDelete)) return false;
    return true;
}

// The logins are gathered first and granted after, so the query is read to its end before
// GrantTables runs its own statements.
bool DatabaseAdmin::GrantTablesToAll() {
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT LOGIN_NAME FROM USER_TBL")) return Fail(m_manager.LastError());
    QStringList roles;
    while (q.next()) roles << q.value(0).toString();
    for (const QString& r : roles)
        if (PlainRoleName(r) && !GrantTables(r)) return false;
    return true;
}

QStringList DatabaseAdmin::ListUsers() {
    QStringList out;
    QSqlQuery q;
    // On a failed query the list is empty and m_error is not set; the caller cannot tell a failure
    // from a database with no users.
    if (!m_manager.Exec(q, "SELECT u.USER_ID, u.LOGIN_NAME, u.FULL_NAME, g.GROUP_NAME FROM USER_TBL u "
                           "LEFT JOIN GROUP_TBL g ON g.GROUP_ID = u.ACTIVE_GROUP_ID ORDER BY u.USER_ID"))
        return out;
    while (q.next())
        out << QString("%1\t%2\t%3\tactive group: %4")
                   .arg(q.value(0).toInt())
                   .arg(q.value(1).toString(), q.value(2).toString(),
                        q.value(3).isNull() ? QString("(none)") : q.value(3).toString());
    return out;
}

QStringList DatabaseAdmin::ListGroups() {
    QStringList out;
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT GROUP_ID, GROUP_NAME, GROUP_QUERY FROM GROUP_TBL ORDER BY GROUP_ID")) return out;
    while (q.next())
        out << QString("%1\t%2\tquery: %3").arg(q.value(0).toInt()).arg(q.value(1).toString(), q.value(2).toString());
    return out;
}

// Names are matched after trimming and lower-casing; anything else is read as a number, so "7"
// gives 7, while "-2" or "abc" gives -1.
int DatabaseAdmin::KindFromText(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == "templates" || t == "template") return kKindTemplates;
    if (t == "tables" || t == "user-tables" || t == "graphs") return kKindUserTables;
    if (t == "profiles" || t == "profile-data") return kKindProfileData;
    if (t == "libraries" || t == "factor-libraries") return kKindLibraries;
    if (t == "print-lists" || t == "printlists") return kKindPrintLists;
    if (t == "exports" || t == "summary-exports") return kKindSummaryExportLists;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok && n >= 0 ? n : -1;
}

int DatabaseAdmin::PermissionFromText(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    // A number is taken as a whole word only from 0 to 65535; 70000 gives -1.
    if (ok) return n >= 0 && n <= 0xFFFF ? n : -1;
    int word = 0;
    // Words are lower-cased and trimmed, so "Read, Delete" gives the read bit together with the
    // delete bit. Empty parts are skipped, so an empty text gives 0; one unknown word makes the
    // whole text -1.
    for (const QString& part : text.toLower().split(',', Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (p == "read") word |= kPermissionRead;
        else if (p == "update") word |= kPermissionUpdate;
        else if (p == "delete") word |= kPermissionDelete;
        else if (p == "none") continue;
        else return -1;
    }
    return word;
}

bool DatabaseAdmin::CheckAdministeringRole() {
    if (m_manager.GetEngine() != Engine::PostgreSQL) return true;
    QSqlQuery q;
    // The table name is matched in lower case, as PostgreSQL stores unquoted names; its owner is
    // looked up in the current schema only.
    if (!m_manager.Exec(q, "SELECT current_user, r.rolsuper, r.rolcreaterole, "
                           "(SELECT t.tableowner FROM pg_tables t WHERE t.tablename = 'user_tbl' "
                           "AND t.schemaname = current_schema()) FROM pg_roles r WHERE r.rolname = current_user") ||
        !q.next())
        return Fail(QString("The rights of the connecting role could not be read: %1").arg(m_manager.LastError()));
    const QString role = q.value(0).toString();
    const bool super = q.value(1).toBool();
    const QString owner = q.value(3).toString();
    // A superuser passes both checks; anyone else needs CREATEROLE.
    if (!super && !q.value(2).toBool())
        return Fail(QString("The role \"%1\" may not create roles, so users cannot be added; nothing was changed. "
                            "Give it the right first (as a superuser: ALTER ROLE \"%1\" CREATEROLE;).")
                        .arg(role));
    // An empty owner, when user_tbl is not there yet, passes: a role that will create the schema
    // owns it then.
    if (!super && !owner.isEmpty() && owner != role)
        return Fail(QString("The role \"%1\" does not own the database's tables (\"%2\" does), so it cannot grant "
                            "them to users; nothing was changed. Run qs-dbadmin as \"%2\".")
                        .arg(role, owner));
    return true;
}

// Opens a bare connection of its own and runs the same check through a temporary DatabaseAdmin on
// it, handing the reason out through why when one is given.
bool DatabaseAdmin::CheckAdministeringRole(const ConnectionSettings& settings, QString* why) {
    if (settings.engine != Engine::PostgreSQL) return true;
    QString error;
    auto bare = DatabaseManager::OpenBare(settings, &error);
    if (!bare) {
        if (why) *why = error;
        return false;
    }
    DatabaseAdmin admin(*bare);
    if (admin.CheckAdministeringRole()) return true;
    if (why) *why = admin.LastError();
    return false;
}

QStringList DatabaseAdmin::ListTemplates() {
    QStringList out;
    QSqlQuery q;
    // Failure gives an empty list, as in ListUsers; SAVED_AT is shown as the driver turns it into
    // text.
    if (!m_manager.Exec(q, "SELECT TEMPLATE_ID, TEMPLATE_NAME, DESCRIPTION, SAVED_AT FROM TEMPLATE_TBL ORDER BY TEMPLATE_ID"))
        return out;
    while (q.next())
        out << QString("%1\t%2\t%3\t%4")
                   .arg(q.value(0).toInt())
                   .arg(q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
    return out;
}

}  // namespace qs::db
