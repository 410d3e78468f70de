// qs-dbadmin run as a user runs it, on both engines.
#include <QProcess>
#include <QSqlQuery>

#include "DatabaseTestFixture.h"
#include "TestEnvironment.h"

using namespace qs::db;
using qs::test::DatabaseTest;

namespace {

// Runs the qs-dbadmin binary as a separate process against the fixture's database, and checks its
// exit codes and output.
class DbAdminToolTest : public DatabaseTest {
protected:
    // Runs the tool on this test's database; its exit code, output in out.
    int Run(const QStringList& args, QString* out = nullptr) {
        // The connection arguments come before the subcommand: host, port, database and user for
        // PostgreSQL, or the file for SQLite.
        QStringList where;
        if (IsServer())
            where << "--host" << m_adminSettings.host << "--port" << QString::number(m_adminSettings.port)
                  << "--database" << m_adminSettings.database << "--user" << m_adminSettings.user;
        else
            where << "--sqlite" << m_adminSettings.file;
        QProcess p;
        p.start(QString::fromStdString(qs::test::BinDir()) + "/qs-dbadmin", where + args);
        // Waits up to 60 seconds; -1 means it did not finish or could not start, which never
        // matches the exit codes 0, 1 or 2 the tests expect.
        if (!p.waitForFinished(60000)) return -1;
        // Standard output and standard error are joined, so a text check matches either stream;
        // out is set only when the process finished.
        if (out) *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    }
};

TEST_P(DbAdminToolTest, SetsUpAnAnalystTheProgramLogsIn) {
    const QString login = Login("ann");
    QString out;
    // The schema upgrade must exit 0 on the fixture's database, which already exists.
    ASSERT_EQ(Run({"schema", "upgrade"}, &out), 0) << out.toStdString();
    // The full name is given as two words; the user list below shows them joined as "Ann Lee".
    ASSERT_EQ(Run({"user", "add", login, "Ann", "Lee"}, &out), 0) << out.toStdString();
    ASSERT_EQ(Run({"group", "add", "Auto"}, &out), 0) << out.toStdString();
    ASSERT_EQ(Run({"group", "query", "Auto", "/Auto/East;/Auto/West"}, &out), 0) << out.toStdString();
    ASSERT_EQ(Run({"member", "add", login, "Auto"}, &out), 0) << out.toStdString();
    ASSERT_EQ(Run({"active", login, "Auto"}, &out), 0) << out.toStdString();
    // "templates" with "read,update" grants the templates kind to the group; "tables" below sets
    // the level for user tables.
    ASSERT_EQ(Run({"grant", "Auto", "templates", "read,update"}, &out), 0) << out.toStdString();
    ASSERT_EQ(Run({"access", login, "tables", "0"}, &out), 0) << out.toStdString();
    ASSERT_EQ(Run({"user", "list"}, &out), 0);
    EXPECT_TRUE(out.contains("Ann Lee")) << out.toStdString();
    EXPECT_TRUE(out.contains("active group: Auto")) << out.toStdString();

    // The program's own connection sees what the tool wrote.
    auto db = Connect(login);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->Login().groupName, "Auto");
    std::uint16_t word = 0;
    // The kind-wide grant applies to any object id, here 1, so the word is Read | Update.
    ASSERT_EQ(db->PermissionWord(kKindTemplates, 1, db->Login().userId, word), kOk);
    EXPECT_EQ(word, kPermissionRead | kPermissionUpdate);
    QString query;
    ASSERT_EQ(db->GroupQuery(db->Login().groupId, query), kOk);
    EXPECT_EQ(query, "/Auto/East;/Auto/West");
    // The tool's "tables" level is the program's kKindUserTables.
    EXPECT_EQ(db->Login().accessLevels.at(kKindUserTables), 0);
}

TEST_P(DbAdminToolTest, RefusesWhatItCannotDo) {
    QString out;
    // Exit code 1 is a refused request (an unknown user, an unknown kind such as "bogus"); 2 is a
    // command the tool does not know.
    EXPECT_EQ(Run({"member", "add", "nobody", "Nogroup"}, &out), 1);
    EXPECT_TRUE(out.contains("There is no user")) << out.toStdString();
    EXPECT_EQ(Run({"grant", "X", "bogus", "update"}, &out), 1);
    EXPECT_EQ(Run({"frobnicate"}, &out), 2);
    if (IsServer()) {
        // On the server a user name is also a role name; one with a quote and a statement in it is
        // refused before use.
        EXPECT_EQ(Run({"user", "add", "bad\"; DROP ROLE postgres; --"}, &out), 1);
        EXPECT_TRUE(out.contains("not a plain role name")) << out.toStdString();
    }
}

// Adding what is there already is refused in plain words, and nothing
// changes; a category whose export column another has is a duplicate too.
TEST_P(DbAdminToolTest, DuplicatesAreRefusedInPlainWords) {
    const QString login = Login("ann");
    QString out;
    ASSERT_EQ(Run({"user", "add", login, "Ann"}, &out), 0) << out.toStdString();
    ASSERT_EQ(Run({"group", "add", "Auto"}, &out), 0) << out.toStdString();
    // Set up once, so each case below meets a name that is already there.
    ASSERT_EQ(Run({"category", "add", "Sub Region"}, &out), 0) << out.toStdString();
    const struct {
        QStringList args;
        QString told;
    } cases[] = {
        {{"user", "add", login, "Ann", "Again"}, QString("There is already a user \"%1\"").arg(login)},
        {{"group", "add", "Auto"}, "There is already a group \"Auto\""},
        {{"category", "add", "Sub Region"}, "There is already a category \"Sub Region\""},
        {{"category", "add", "sub_region"}, "The category \"Sub Region\" writes the export table's column Sub_Region"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(Run(c.args, &out), 1);
        EXPECT_TRUE(out.contains(c.told)) << out.toStdString();
        // None of the SQL or driver words may appear, so each duplicate is found and reported
        // before any statement fails.
        for (const char* sql : {"UNIQUE", "unique", "duplicate key", "constraint", "INSERT", "ALTER"})
            EXPECT_FALSE(out.contains(sql)) << out.toStdString();
    }
    QSqlQuery q;
    // Two counts in one query: no user with the full name "Ann Again" was added, and only the
    // single category exists.
    ASSERT_TRUE(AdminDb().Exec(q, "SELECT (SELECT COUNT(*) FROM USER_TBL WHERE FULL_NAME = 'Ann Again'), "
                                  "(SELECT COUNT(*) FROM CATEGORIES_TBL)"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_EQ(q.value(1).toInt(), 1);
}

// What a script's LoadTemplate takes is listed; a category may be named
// in any script's letters (it becomes a column of the export table), and a
// name that cannot make a column says what may.
TEST_P(DbAdminToolTest, ListsTemplatesAndTakesCategoriesOfAnyLetters) {
    QSqlQuery q;
    // A template row is written directly, with its content as a bound byte value and a fixed save
    // time, so that the listing can be compared exactly.
    ASSERT_TRUE(AdminDb().Exec(q,
                               "INSERT INTO TEMPLATE_TBL (TEMPLATE_ID, TEMPLATE_NAME, DESCRIPTION, USER_ID, CONTENT, "
                               "ROW_VERSION, SAVED_AT) VALUES (7, 'Auto Quarterly', 'the quarter', 1, ?, 1, "
                               "'2026-12-12T10:00:00Z')",
                               {QByteArray("x")}))
        << AdminDb().LastError().toStdString();
    QString out;
    ASSERT_EQ(Run({"template", "list"}, &out), 0) << out.toStdString();
    // One line per template: id, name, description and save time, separated by tabs.
    EXPECT_EQ(out, "7\tAuto Quarterly\tthe quarter\t2026-12-12T10:00:00Z\n");

    // "Linie Zürich" becomes the column LINIE_ZÜRICH: the space becomes an underscore and
    // QString::toUpper also turns ü into Ü.
    ASSERT_EQ(Run({"category", "add", "Linie Zürich"}, &out), 0) << out.toStdString();
    EXPECT_TRUE(AdminDb().TableColumns("EXPORT_DATA_TBL").contains(QString("Linie_Zürich").toUpper()))
        << AdminDb().TableColumns("EXPORT_DATA_TBL").join(',').toStdString();
    // A semicolon cannot be part of a column name, so this name is refused, and the message says
    // which letters may be used.
    EXPECT_EQ(Run({"category", "add", "Line; DROP"}, &out), 1);
    EXPECT_TRUE(out.contains("letters (of any script)")) << out.toStdString();
}

// A role that may not create roles is told so before the first change,
// not after groups and grants went in and the user could not be added.
TEST_P(DbAdminToolTest, ChecksTheAdministeringRoleBeforeTheFirstChange) {
    if (!IsServer()) GTEST_SKIP() << "SQLite has no roles";
    const QString weak = Login("weak");
    QSqlQuery q(AdminDb().Database());
    // The role can log in but has no CREATEROLE; the name is quoted so that it is kept exactly as
    // given.
    ASSERT_TRUE(q.exec(QString("CREATE ROLE \"%1\" LOGIN").arg(weak)));
    // Rights on these three tables let the tool get as far as its check of the role.
    for (const char* table : {"SYSTEM_INFO_TBL", "GROUP_TBL", "PRIMARY_KEY_STORAGE_TBL"})
        ASSERT_TRUE(q.exec(QString("GRANT ALL ON %1 TO \"%2\"").arg(table, weak)));
    QProcess p;
    // Started directly rather than through Run(), which always passes the fixture's user.
    p.start(QString::fromStdString(qs::test::BinDir()) + "/qs-dbadmin",
            {"--host", m_adminSettings.host, "--port", QString::number(m_adminSettings.port), "--database",
             m_adminSettings.database, "--user", weak, "group", "add", "Auto"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << out.toStdString();
    EXPECT_TRUE(out.contains("may not create roles") && out.contains("CREATEROLE")) << out.toStdString();
    // No group row was written, so the check came before the first change.
    ASSERT_TRUE(AdminDb().Exec(q, "SELECT COUNT(*) FROM GROUP_TBL WHERE GROUP_NAME = 'Auto'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    // DROP OWNED removes the rights granted above, since PostgreSQL will not drop a role that
    // still holds any.
    ASSERT_TRUE(q.exec(QString("DROP OWNED BY \"%1\"").arg(weak)));
    ASSERT_TRUE(q.exec(QString("DROP ROLE \"%1\"").arg(weak)));
}

// A role that may create roles but does not own the tables (and so may
// not read them) is told what it lacks and whom to run as, not that a
// table was denied to it.
TEST_P(DbAdminToolTest, ARoleThatDoesNotOwnTheTablesIsToldWhoDoes) {
    if (!IsServer()) GTEST_SKIP() << "SQLite has no roles";
    const QString other = Login("other");
    QSqlQuery q(AdminDb().Database());
    // This role may create roles but was granted nothing on the tables.
    ASSERT_TRUE(q.exec(QString("CREATE ROLE \"%1\" LOGIN CREATEROLE").arg(other)));
    QProcess p;
    p.start(QString::fromStdString(qs::test::BinDir()) + "/qs-dbadmin",
            {"--host", m_adminSettings.host, "--port", QString::number(m_adminSettings.port), "--database",
             m_adminSettings.database, "--user", other, "group", "add", "Auto"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << out.toStdString();
    // The message names the fixture's user as the one to run as, instead of passing on the
    // server's "permission denied".
    EXPECT_TRUE(out.contains("does not own the database's tables") &&
                out.contains(QString("Run qs-dbadmin as \"%1\"").arg(m_adminSettings.user)))
        << out.toStdString();
    EXPECT_FALSE(out.contains("permission denied")) << out.toStdString();
    // A list it may not read either says so.
    QProcess list;
    // A list, which only reads, is refused with the same words about ownership.
    list.start(QString::fromStdString(qs::test::BinDir()) + "/qs-dbadmin",
               {"--host", m_adminSettings.host, "--port", QString::number(m_adminSettings.port), "--database",
                m_adminSettings.database, "--user", other, "user", "list"});
    ASSERT_TRUE(list.waitForFinished(60000));
    const QString listed = QString::fromUtf8(list.readAllStandardOutput() + list.readAllStandardError());
    EXPECT_EQ(list.exitCode(), 1) << listed.toStdString();
    EXPECT_TRUE(listed.contains("does not own the database's tables")) << listed.toStdString();
    // The role was granted nothing, so it can be dropped without DROP OWNED.
    ASSERT_TRUE(q.exec(QString("DROP ROLE \"%1\"").arg(other)));
}

// Each tool test runs once for each engine; the role tests skip themselves on SQLite.
QS_INSTANTIATE_ENGINES(DbAdminToolTest);

}  // namespace
