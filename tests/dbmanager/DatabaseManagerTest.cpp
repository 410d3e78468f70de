// The database manager on both engines: schema, login, rights, look-ups,
// transactions and ids.
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QFileInfo>
#include <QSqlQuery>

#include <set>

#include "DatabaseTestFixture.h"
#include "KernelGlobals.h"
#include "TestEnvironment.h"

using namespace qs::db;
using qs::test::DatabaseTest;

namespace {

// The fixture adds nothing of its own; each test body branches on IsServer() where the PostgreSQL
// and SQLite runs differ.
class DatabaseManagerTest : public DatabaseTest {};

TEST_P(DatabaseManagerTest, SchemaIsCreatedOnceAndCarriesItsVersion) {
    // The fixture's administrator connection was opened on a fresh schema, so its version must
    // already be the latest.
    EXPECT_EQ(AdminDb().SchemaVersion(), DatabaseManager::LatestSchemaVersion());
    QSqlQuery q;
    // The stored version is read straight from the table, matching upper(NAME) so the row's letter
    // case does not matter; VALUE holds text, hence QString::number on the expected side.
    ASSERT_TRUE(AdminDb().Exec(q, "select VALUE from SYSTEM_INFO_TBL where upper(NAME) = 'DATABASE VERSION'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QString::number(DatabaseManager::LatestSchemaVersion()));
    // Every table the schema names exists on this engine.
    for (const char* t : {"TEMPLATE_TBL", "PROFILE_DATA_TBL", "UDO_TBL", "GRAPH_TBL", "GRAPH_STYLE_TBL", "PRINT_LIST_TBL",
                          "SUMMARY_EXPORT_LIST_TBL", "EXPORT_DATA_TBL", "DFL_TBL", "FACTOR_SET_TBL", "SCRIPT_TBL",
                          "USER_TBL", "GROUP_TBL", "CATEGORIES_TBL", "SYSTEM_INFO_TBL", "PRIMARY_KEY_STORAGE_TBL"}) {
        // Each name must be on the manager's schema list and also exist on this engine: COUNT(*)
        // fails on a table that is not there.
        EXPECT_TRUE(DatabaseManager::IsSchemaTable(t)) << t;
        EXPECT_TRUE(AdminDb().Exec(q, QString("SELECT COUNT(*) FROM %1").arg(t))) << t;
    }
    // Columns are checked by table and column together; SCRIPT_TBL is the table the later look-up
    // and transaction tests write to.
    EXPECT_TRUE(DatabaseManager::IsSchemaColumn("SCRIPT_TBL", "SCRIPT_NAME"));
    EXPECT_TRUE(DatabaseManager::IsSchemaColumn("SCRIPT_TBL", "SCRIPT"));
    // Opening again applies nothing twice.
    QString error;
    // The second argument allows the schema to be created or upgraded; on a database already at
    // the latest version this reopen must succeed and leave the version unchanged.
    auto again = DatabaseManager::Open(m_adminSettings, true, &error);
    ASSERT_TRUE(again) << error.toStdString();
    EXPECT_EQ(again->SchemaVersion(), DatabaseManager::LatestSchemaVersion());
}

TEST_P(DatabaseManagerTest, ProgramRefusesADatabaseWithoutSchema) {
    // A copy of the administrator's settings: on the server it still names the same database, now
    // without its info table, while SQLite points it at a new file below.
    ConnectionSettings empty = m_adminSettings;
    if (IsServer()) {
        QSqlQuery q(AdminDb().Database());
        // The raw QSqlDatabase is used so that the drop runs as plain SQL on the fixture's own
        // database.
        ASSERT_TRUE(q.exec("DROP TABLE SYSTEM_INFO_TBL"));
    } else {
        // A file that is not there is named as missing, and nothing is made
        // in its place, not even its folder.
        ConnectionSettings missing = empty;
        // A path inside a folder that the test never creates, so both the file and its folder are
        // absent.
        missing.file = QFileInfo(empty.file).absolutePath() + "/nowhere/x.qsdb";
        QString error;
        EXPECT_FALSE(DatabaseManager::Open(missing, false, &error));
        EXPECT_TRUE(error.contains("does not exist")) << error.toStdString();
        // Opening without leave to create must not make the missing folder either, so the check
        // looks at the folder, not only at the file.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(missing.file).absolutePath()));
        // Appending ".empty" names a file beside the fixture's; opening it WriteOnly creates it
        // with zero bytes, which SQLite reads as a database with no tables.
        empty.file += ".empty";
        QFile made(empty.file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    QString error;
    // Both branches reach this point with a database that exists but has no schema; Open without
    // leave to create must refuse and name the command that builds one.
    EXPECT_FALSE(DatabaseManager::Open(empty, false, &error));
    EXPECT_TRUE(error.contains("qs-dbadmin schema create")) << error.toStdString();
}

TEST_P(DatabaseManagerTest, LoginComesFromTheDatabase) {
    // The analyst is added with the group "Auto" and a two-part group query; the login record then
    // shows the group's name and an active group of 1.
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East;/Auto/West");
    // The two values set here come back, in order, as loginValues[0] and loginValues[1].
    ASSERT_TRUE(Admin().SetLoginValues(login, 7, 9));
    ASSERT_TRUE(Admin().SetAccessLevel(login, kKindTemplates, 0));
    ASSERT_TRUE(Admin().SetAccessLevel(login, kKindUserTables, -1));
    auto db = Connect(login);
    ASSERT_TRUE(db);
    const LoginRecord& r = db->Login();
    EXPECT_EQ(r.loginName, login);
    EXPECT_GT(r.userId, 0);
    EXPECT_GT(r.groupId, 0);
    EXPECT_EQ(r.groupName, "Auto");
    EXPECT_EQ(r.activeGroup, 1);
    EXPECT_EQ(r.loginValues[0], 7);
    EXPECT_EQ(r.loginValues[1], 9);
    QSSecAttribs attribs;
    // ToKernel copies the record into the kernel's attributes; the two levels set above come
    // through as 0 and -1, and a kind with no level falls to 1.
    r.ToKernel(attribs);
    EXPECT_EQ(attribs.userId, r.userId);
    EXPECT_EQ(attribs.AccessLevel(kKindTemplates), 0);
    EXPECT_EQ(attribs.AccessLevel(kKindUserTables), -1);
    EXPECT_EQ(attribs.AccessLevel(kKindProfileData), 1);  // no row: ask the rights
}

TEST_P(DatabaseManagerTest, AnAccountWithoutUserIsRefused) {
    // Login() only forms an account name; no USER_TBL row is added for it.
    const QString login = Login("stranger");
    if (IsServer()) {
        // The role exists on the server, but the database does not know it.
        ASSERT_TRUE(Admin().AddUser(login, "x"));
        ASSERT_TRUE(Admin().RemoveUser(login));
    }
    QString error;
    // Connecting succeeds, since the account can reach the database; the refusal comes from
    // Login(), which looks the account up among the users.
    auto db = DatabaseManager::Open(SettingsOf(login), false, &error);
    ASSERT_TRUE(db) << error.toStdString();
    EXPECT_FALSE(db->Login(&error));
    EXPECT_TRUE(error.contains("is not a user")) << error.toStdString();
}

TEST_P(DatabaseManagerTest, ActiveGroupCountsOnlyForMembers) {
    const QString login = AddAnalyst("bob", "Auto", "");
    // Once the analyst is taken out of its only group, the login record reports no active group
    // and a group id of 0.
    ASSERT_TRUE(Admin().RemoveMember(login, "Auto"));
    auto db = Connect(login);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->Login().activeGroup, 0);
    EXPECT_EQ(db->Login().groupId, 0);
}

TEST_P(DatabaseManagerTest, LoginValuesFromOutsideMustBeTheAccountsOwn) {
    const QString login = AddAnalyst("cy", "Auto", "");
    ASSERT_TRUE(Admin().SetLoginValues(login, 3, 4));
    auto db = Connect(login);
    ASSERT_TRUE(db);
    const LoginRecord r = db->Login();
    QString error;
    // The first call passes the record's own values; each later call changes one value (the user
    // id, the group id, or the second login value from 4 to 5) and must fail.
    EXPECT_TRUE(db->VerifyLogin(r.userId, r.groupId, 1, {3, 4}, &error)) << error.toStdString();
    EXPECT_FALSE(db->VerifyLogin(r.userId + 1, r.groupId, 1, {3, 4}, &error));
    EXPECT_FALSE(db->VerifyLogin(r.userId, r.groupId + 1, 1, {3, 4}, &error));
    EXPECT_FALSE(db->VerifyLogin(r.userId, r.groupId, 1, {3, 5}, &error));
}

TEST_P(DatabaseManagerTest, PermissionWordCombinesKindAndObjectRows) {
    const QString login = Login("dee");
    ASSERT_TRUE(Admin().AddUser(login, "Dee"));
    ASSERT_TRUE(Admin().AddGroup("Property"));
    ASSERT_TRUE(Admin().AddMember(login, "Property"));
    ASSERT_TRUE(Admin().SetActiveGroup(login, "Property"));
    // A grant without an object id is a row for the whole kind: Read on every template.
    ASSERT_TRUE(Admin().Grant("Property", kKindTemplates, kPermissionRead));
    // A grant with object id 12 adds Update for that one template only.
    ASSERT_TRUE(Admin().Grant("Property", kKindTemplates, kPermissionUpdate, 12));
    auto db = Connect(login);
    ASSERT_TRUE(db);
    const long user = db->Login().userId;
    // The word is an out parameter that every call must write, since 0 is expected after a nonzero
    // result.
    std::uint16_t word = 0;
    // Object 12 matches both the kind row and its own row, so the word is Read | Update; object 13
    // gets only Read, and another kind gets 0.
    ASSERT_EQ(db->PermissionWord(kKindTemplates, 12, user, word), kOk);
    EXPECT_EQ(word, kPermissionRead | kPermissionUpdate);
    ASSERT_EQ(db->PermissionWord(kKindTemplates, 13, user, word), kOk);
    EXPECT_EQ(word, kPermissionRead);
    ASSERT_EQ(db->PermissionWord(kKindUserTables, 12, user, word), kOk);
    EXPECT_EQ(word, 0);
    // Rights belong to the active group: none without one.
    ASSERT_TRUE(Admin().SetActiveGroup(login, ""));
    // The connection was opened while "Property" was active; clearing the active group afterwards
    // still gives 0, so the word is worked out from the database's current active group and not
    // from the record read at login.
    ASSERT_EQ(db->PermissionWord(kKindTemplates, 12, user, word), kOk);
    EXPECT_EQ(word, 0);
}

TEST_P(DatabaseManagerTest, GroupQueryLookUps) {
    ASSERT_TRUE(Admin().AddGroup("With"));
    ASSERT_TRUE(Admin().AddGroup("Without"));
    // Texts travel as bound values, quotes and all.
    const QString text = "/O'Brien \"Re\"/East;--;DROP TABLE USER_TBL";
    ASSERT_TRUE(Admin().SetGroupQuery("With", text));
    QSqlQuery q;
    // ORDER BY GROUP_ID relies on the group added first getting the smaller id, so the first row
    // is "With" and the second "Without".
    ASSERT_TRUE(AdminDb().Exec(q, "SELECT GROUP_ID FROM GROUP_TBL ORDER BY GROUP_ID"));
    ASSERT_TRUE(q.next());
    const long with = q.value(0).toInt();
    ASSERT_TRUE(q.next());
    const long without = q.value(0).toInt();
    QString id, got;
    // A group with a query is looked up in two steps: group id to query id, then query id to text,
    // which must match character for character.
    ASSERT_EQ(AdminDb().GroupQueryId(with, id), kOk);
    EXPECT_FALSE(id.isEmpty());
    ASSERT_EQ(AdminDb().GroupQueryText(id, got), kOk);
    EXPECT_EQ(got, text);
    // A group with no query gives kOk and an empty text rather than an error; an unknown group id
    // gives a negative result.
    ASSERT_EQ(AdminDb().GroupQuery(without, got), kOk);
    EXPECT_TRUE(got.isEmpty());
    EXPECT_LT(AdminDb().GroupQueryId(9999, id), 0);
    EXPECT_TRUE(DatabaseManager::IsSchemaTable("USER_TBL"));
}

TEST_P(DatabaseManagerTest, RecordLookUpChecksNamesAgainstTheSchema) {
    QSqlQuery q;
    // The row is added with bound values so that FindRecord has something to find.
    ASSERT_TRUE(AdminDb().Exec(q, "INSERT INTO SCRIPT_TBL (SCRIPT_ID, SCRIPT_NAME, SCRIPT) VALUES (?, ?, ?)",
                               {5, QString("load"), QString("x")}));
    // FindRecord gives kOk for a matching row and kNotFound for none; a table or column name that
    // is not on the schema's list gives kInvalidArg before anything runs.
    EXPECT_EQ(AdminDb().FindRecord("SCRIPT_TBL", "SCRIPT_ID", 5), kOk);
    EXPECT_EQ(AdminDb().FindRecord("SCRIPT_TBL", "SCRIPT_ID", 6), kNotFound);
    EXPECT_EQ(AdminDb().FindRecord("SCRIPT_TBL; DROP TABLE USER_TBL", "SCRIPT_ID", 5), kInvalidArg);
    EXPECT_EQ(AdminDb().FindRecord("SCRIPT_TBL", "SCRIPT_ID = 5 OR 1", 5), kInvalidArg);
    // A catalog table of the engine is refused too, because only the schema's own tables are
    // accepted.
    EXPECT_EQ(AdminDb().FindRecord("pg_roles", "oid", 5), kInvalidArg);
    // USER_TBL still answers after the refused names.
    EXPECT_TRUE(AdminDb().Exec(q, "SELECT COUNT(*) FROM USER_TBL"));
}

TEST_P(DatabaseManagerTest, AFailedStepLeavesTheDatabaseAsItWas) {
    ASSERT_EQ(AdminDb().BeginTransaction(), kOk);
    std::int32_t id = 0;
    // The id is drawn inside the transaction, so its counter update belongs to the same change.
    ASSERT_TRUE(AdminDb().NextId("SCRIPT_TBL", id));
    QSqlQuery q;
    ASSERT_TRUE(AdminDb().Exec(q, "INSERT INTO SCRIPT_TBL (SCRIPT_ID, SCRIPT_NAME, SCRIPT) VALUES (?, ?, ?)",
                               {id, QString("first"), QString("a")}));
    // The same name again breaks the unique name: the whole change goes.
    EXPECT_FALSE(AdminDb().Exec(q, "INSERT INTO SCRIPT_TBL (SCRIPT_ID, SCRIPT_NAME, SCRIPT) VALUES (?, ?, ?)",
                                {id + 100, QString("first"), QString("b")}));
    // Both the insert that succeeded and the id's counter update are rolled back.
    EXPECT_LT(AdminDb().CommitTransaction(), 0);  // a failed step makes the commit roll back
    ASSERT_TRUE(AdminDb().Exec(q, "SELECT COUNT(*) FROM SCRIPT_TBL"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    ASSERT_TRUE(AdminDb().Exec(q, "SELECT NEXT_ID FROM PRIMARY_KEY_STORAGE_TBL WHERE TABLE_NAME = ?", {QString("SCRIPT_TBL")}));
    ASSERT_TRUE(q.next());
    // The stored counter is back at 1, the value it held before the transaction, so the id drawn
    // is given back as well.
    EXPECT_EQ(q.value(0).toInt(), 1);
}

TEST_P(DatabaseManagerTest, TwoConnectionsNeverDrawTheSameId) {
    QString error;
    // A second, separate manager on the same database.
    auto other = DatabaseManager::Open(m_adminSettings, false, &error);
    ASSERT_TRUE(other) << error.toStdString();
    std::set<std::int32_t> ids;
    for (int i = 0; i < 20; ++i) {
        std::int32_t a = 0, b = 0;
        ASSERT_TRUE(AdminDb().NextId("TEMPLATE_TBL", a));
        // The two connections draw in turn from one table's counter.
        ASSERT_TRUE(other->NextId("TEMPLATE_TBL", b));
        ids.insert(a);
        ids.insert(b);
    }
    // Forty distinct values from forty draws: the counter is kept in the database, not cached in
    // each connection.
    EXPECT_EQ(ids.size(), 40u);
}

TEST_P(DatabaseManagerTest, UsersOnlyReadTheAdministrationTables) {
    if (!IsServer()) GTEST_SKIP() << "an SQLite file is guarded by file permissions alone";
    // The analyst's own connection, not the administrator's.
    const QString login = AddAnalyst("eve", "Auto", "/A/");
    auto db = Connect(login);
    ASSERT_TRUE(db);
    QSqlQuery q;
    // An analyst may read the rights table but may change neither it nor USER_TBL, while ordinary
    // tables such as SCRIPT_TBL take its writes.
    EXPECT_TRUE(db->Exec(q, "SELECT COUNT(*) FROM PERMISSION_TBL"));
    EXPECT_FALSE(db->Exec(q, "UPDATE PERMISSION_TBL SET PERMISSION = 7"));
    EXPECT_FALSE(db->Exec(q, "UPDATE USER_TBL SET ACTIVE_GROUP_ID = NULL"));
    EXPECT_TRUE(db->Exec(q, "INSERT INTO SCRIPT_TBL (SCRIPT_ID, SCRIPT_NAME, SCRIPT) VALUES (?, ?, ?)",
                         {1, QString("s"), QString("t")}));
}

// Builds the schema an earlier program made, from its script (tests/data/
// dbmanager), through a connection of its own: version 1 as that program
// wrote it, two categories, and a user so that logins can be tried.
void MakeEarlierDatabase(const ConnectionSettings& s, const QString& script, bool oldInfoNames, const QString& login) {
    // A named connection of its own, so the default connection and the manager's are not touched.
    const QString name = "qs-earlier-schema";
    {
        // The block ends before removeDatabase so that no QSqlDatabase still refers to the
        // connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(s.engine == Engine::SQLite ? "QSQLITE" : "QPSQL", name);
        if (s.engine == Engine::SQLite) {
            db.setDatabaseName(s.file);
        } else {
            db.setHostName(s.host);
            db.setPort(s.port);
            db.setDatabaseName(s.database);
            db.setUserName(s.user);
        }
        // An ASSERT here leaves only this helper; the caller checks HasFatalFailure afterwards.
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QFile f(QString::fromStdString(qs::test::DataDir()) + "/dbmanager/" + script);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        QStringList statements;
        QString current;
        // Comment and blank lines are skipped; lines gather until one ends in ';', which closes a
        // statement and is chopped off. Text after the last ';' is never added.
        for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
            if (line.trimmed().startsWith("--") || line.trimmed().isEmpty()) continue;
            current += line + '\n';
            if (line.trimmed().endsWith(';')) {
                statements << current.trimmed().chopped(1);
                current.clear();
            }
        }
        // oldInfoNames picks the info table's column names as the script created them:
        // INFO_KEY/INFO_VALUE for the first script, NAME/VALUE for the second.
        statements << (oldInfoNames ? "INSERT INTO SYSTEM_INFO_TBL (INFO_KEY, INFO_VALUE) VALUES ('DATABASE VERSION', '1')"
                                    : "INSERT INTO SYSTEM_INFO_TBL (NAME, VALUE) VALUES ('DATABASE VERSION', '1')")
                   << "INSERT INTO CATEGORIES_TBL (CATEGORY_ID, CATEGORY_NAME) VALUES (1, 'Line')"
                   << "INSERT INTO CATEGORIES_TBL (CATEGORY_ID, CATEGORY_NAME) VALUES (2, 'State Group')"
                   << "UPDATE PRIMARY_KEY_STORAGE_TBL SET NEXT_ID = 3 WHERE TABLE_NAME = 'CATEGORIES_TBL'"
                   << QString("INSERT INTO USER_TBL (USER_ID, LOGIN_NAME, FULL_NAME) VALUES (1, '%1', 'Ann')").arg(login);
        QSqlQuery q(db);
        // One statement per exec call, so each statement of the script runs on its own.
        for (const QString& statement : statements) ASSERT_TRUE(q.exec(statement)) << statement.toStdString() << ": " << q.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

TEST_P(DatabaseManagerTest, ADatabaseOfAnEarlierProgramIsBroughtToTheCurrentSchema) {
    struct Case {
        const char* script;
        bool oldInfoNames;
    };
    // The first script uses the older info column names; the second uses the current ones.
    for (const Case c : {Case{"001_initial_first.sql", true}, Case{"001_initial_second.sql", false}}) {
        SCOPED_TRACE(c.script);
        // A fresh, empty database for each case.
        const ConnectionSettings settings = MakeEmptyDatabase();
        // The account the program logs in as (SQLite: the operating-system account).
        const QString login = IsServer() ? settings.user : AdminDb().AccountName();
        MakeEarlierDatabase(settings, c.script, c.oldInfoNames, login);
        // Stops the test if the helper's ASSERT failed.
        if (HasFatalFailure()) return;

        // The program reads its version and asks for the upgrade.
        QString error;
        // Without leave to upgrade, a version 1 database is refused, and the message names its
        // version and the upgrade command.
        EXPECT_FALSE(DatabaseManager::Open(settings, false, &error));
        EXPECT_TRUE(error.contains("schema version 1") && error.contains("qs-dbadmin schema upgrade")) << error.toStdString();

        auto db = DatabaseManager::Open(settings, true, &error);
        ASSERT_TRUE(db) << error.toStdString();
        EXPECT_EQ(db->SchemaVersion(), DatabaseManager::LatestSchemaVersion());
        // A result of 0 means the column is gone: the upgrade renamed CATEGORY_NAME, which is read
        // as CLASS_NAME below, and the info table no longer has INFO_KEY.
        EXPECT_EQ(db->ColumnExists("CATEGORIES_TBL", "CATEGORY_NAME"), 0);
        EXPECT_EQ(db->ColumnExists("SYSTEM_INFO_TBL", "INFO_KEY"), 0);
        // The category names are read under their current column, and a
        // category of the system's own is left out.
        QStringList names;
        ASSERT_EQ(db->ClassNames(names), kOk) << db->LastError().toStdString();
        EXPECT_EQ(names, (QStringList{"Line", "State Group"}));
        QSqlQuery q;
        // The statement below repeats the filter that leaves system categories out; with "Line"
        // marked as a system category, only "State Group" remains.
        ASSERT_TRUE(db->Exec(q, "UPDATE CATEGORIES_TBL SET IS_SYSTEM = 1 WHERE CLASS_NAME = ?", {QString("Line")}));
        std::vector<QString> rows;
        ASSERT_EQ(db->QueryStrings("select CLASS_NAME from CATEGORIES_TBL where IS_SYSTEM <> 1 order by upper(CLASS_NAME)",
                                   {}, rows),
                  kOk);
        EXPECT_EQ(rows, std::vector<QString>{"State Group"});
        // The export table has the column of each category again, and a new
        // category gets its own.
        DatabaseAdmin admin(*db);
        // The export table's column name is the category name in capitals with spaces made
        // underscores: "State Group" becomes STATE_GROUP and "Region" becomes REGION.
        ASSERT_TRUE(admin.AddCategory("Region")) << admin.LastError().toStdString();
        const QStringList columns = db->TableColumns("EXPORT_DATA_TBL");
        EXPECT_TRUE(columns.contains("STATE_GROUP") && columns.contains("REGION")) << columns.join(' ').toStdString();
        // What the first programs lacked is there, and the account logs in.
        EXPECT_EQ(db->TableExists("GRAPH_CREATE_LOCK_TBL"), 1);
        // The upgrade also adds a counter row for PRINT_JOB.
        ASSERT_TRUE(db->Exec(q, "SELECT NEXT_ID FROM PRIMARY_KEY_STORAGE_TBL WHERE TABLE_NAME = 'PRINT_JOB'"));
        EXPECT_TRUE(q.next());
        // The upgraded manager is closed before reopening without leave to upgrade; the reopen
        // must succeed now that the version is the latest, and Login finds the USER_TBL row the
        // helper wrote.
        db.reset();
        auto again = DatabaseManager::Open(settings, false, &error);
        ASSERT_TRUE(again) << error.toStdString();
        EXPECT_TRUE(again->Login(&error)) << error.toStdString();
    }
}

TEST_P(DatabaseManagerTest, ACurrentDatabasePassesThroughTheFixUpsUnchanged) {
    // A category is added first, so that the export table has a category column for the fix-ups to
    // meet.
    ASSERT_TRUE(Admin().AddCategory("Line"));
    const QStringList categories = AdminDb().TableColumns("CATEGORIES_TBL");
    const QStringList exportColumns = AdminDb().TableColumns("EXPORT_DATA_TBL");
    // As a database the previous program made: every later migration runs again.
    QSqlQuery q;
    // Setting the stored version back to 3 makes Open with leave to upgrade run every later
    // migration again on a schema that already has their changes.
    ASSERT_TRUE(AdminDb().Exec(q, "UPDATE SYSTEM_INFO_TBL SET VALUE = '3' WHERE NAME = 'DATABASE VERSION'"));
    QString error;
    auto db = DatabaseManager::Open(m_adminSettings, true, &error);
    ASSERT_TRUE(db) << error.toStdString();
    EXPECT_EQ(db->SchemaVersion(), DatabaseManager::LatestSchemaVersion());
    // The column lists must match those read before, so running the migrations again adds, renames
    // and drops nothing.
    EXPECT_EQ(db->TableColumns("CATEGORIES_TBL"), categories);
    EXPECT_EQ(db->TableColumns("EXPORT_DATA_TBL"), exportColumns);
    QStringList names;
    ASSERT_EQ(db->ClassNames(names), kOk);
    EXPECT_EQ(names, QStringList{"Line"});
}

// The tests run once for each engine.
QS_INSTANTIATE_ENGINES(DatabaseManagerTest);

}  // namespace
