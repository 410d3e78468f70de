/*
 * Builds and removes the per-engine databases of the DatabaseTest fixture. SetUp makes sure a Qt
 * application exists. On PostgreSQL it then takes the shared or private cluster, creates a
 * uniquely named database through a superuser connection to the maintenance database, and opens it
 * as administrator; on SQLite it opens a file in a fresh temporary directory. TearDown closes the
 * admin objects before dropping the extra databases and then the main one. The login and settings
 * helpers derive from m_adminSettings and m_databaseName, so they rely on SetUp having run.
 */
#include "DatabaseTestFixture.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <pwd.h>
#include <unistd.h>

#include <atomic>

#include "PgTestCluster.h"
#include "TestEnvironment.h"

namespace qs::test {

using qs::db::ConnectionSettings;
using qs::db::DatabaseManager;
using qs::db::Engine;

// Any engine other than SQLite is named "postgres", matching PrintTo in the header.
std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::SQLite ? "sqlite" : "postgres";
}

namespace {

// Qt SQL loads its drivers as plugins, which needs an application object.
void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    // argc and argv are static because QCoreApplication keeps references to them; the application
    // object is never deleted, so it lasts for the whole process.
    static int argc = 1;
    static char name[] = "dbtest";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Runs one statement as the cluster's superuser on its maintenance database.
bool ServerStatement(const PgServer& server, const QString& sql, QString& error) {
    const QString name = "qs-test-maintenance";
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
        db.setHostName(QString::fromStdString(server.host));
        db.setPort(server.port);
        // The database being created or dropped can never be the one this connection is on, so it
        // uses "postgres".
        db.setDatabaseName("postgres");
        db.setUserName(QString::fromStdString(server.superuser));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok) error = q.lastError().text();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QString OsAccount() {
    const passwd* pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(geteuid());
}

}  // namespace

void DatabaseTest::SetUp() {
    EnsureApplication();
    // The counter is shared by all tests in the process and the pid separates processes: for
    // example, pid 1234 in its third test gets "qs1234_3".
    static std::atomic<int> counter{0};
    if (IsServer()) {
        std::string why;
        // m_server stays null when no cluster is available, and the assertion below then ends
        // SetUp with the reason.
        m_server = m_privateServer ? PrivatePgServer(why) : TestPgServer(why);
        const PgServer* server = m_server;
        ASSERT_NE(server, nullptr) << why;
        m_databaseName = QString("qs%1_%2").arg(getpid()).arg(++counter);
        QString error;
        ASSERT_TRUE(ServerStatement(*server, "CREATE DATABASE " + m_databaseName + " TEMPLATE template0", error)) << error.toStdString();
        m_adminSettings = ConnectionSettings::Server(QString::fromStdString(server->host), server->port, m_databaseName,
                                                     QString::fromStdString(server->superuser));
    } else {
        m_adminSettings = ConnectionSettings::SQLiteFile(QString::fromStdString(MakeTempDir("db")) + "/enterprise.qsdb");
    }
    QString error;
    m_adminDb = DatabaseManager::Open(m_adminSettings, true, &error);
    ASSERT_TRUE(m_adminDb) << error.toStdString();
    m_admin = std::make_unique<qs::db::DatabaseAdmin>(*m_adminDb);
}

void DatabaseTest::TearDown() {
    // The admin connection is closed first; WITH (FORCE) below also ends any sessions that tests
    // left open.
    m_admin.reset();
    m_adminDb.reset();
    if (IsServer() && !m_databaseName.isEmpty()) {
        if (const PgServer* server = m_server) {
            QString error;
            // Errors are ignored here, and the extra databases go before the main one.
            for (const QString& name : m_extraDatabases)
                ServerStatement(*server, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)", error);
            ServerStatement(*server, "DROP DATABASE IF EXISTS " + m_databaseName + " WITH (FORCE)", error);
        }
    }
}

ConnectionSettings DatabaseTest::MakeEmptyDatabase() {
    if (!IsServer())
        return ConnectionSettings::SQLiteFile(QString::fromStdString(MakeTempDir("db")) + "/other.qsdb");
    const PgServer* server = m_server;
    EXPECT_NE(server, nullptr);
    // Returns the admin settings so the caller still gets usable settings after the failure is
    // recorded.
    if (server == nullptr) return m_adminSettings;
    // Names follow the main database: "qs1234_3_x1", then "qs1234_3_x2".
    const QString name = QString("%1_x%2").arg(m_databaseName).arg(m_extraDatabases.size() + 1);
    QString error;
    EXPECT_TRUE(ServerStatement(*server, "CREATE DATABASE " + name + " TEMPLATE template0", error)) << error.toStdString();
    m_extraDatabases.push_back(name);
    ConnectionSettings s = m_adminSettings;
    s.database = name;
    return s;
}

QString DatabaseTest::Login(const QString& name) const {
    // On SQLite every name maps to the same operating-system account.
    return IsServer() ? m_databaseName + "_" + name : OsAccount();
}

ConnectionSettings DatabaseTest::SettingsOf(const QString& login) const {
    ConnectionSettings s = m_adminSettings;
    // SQLite settings are left unchanged, since the file has no roles.
    if (IsServer()) s.user = login;
    return s;
}

std::shared_ptr<DatabaseManager> DatabaseTest::Connect(const QString& login) {
    QString error;
    auto m = DatabaseManager::Open(SettingsOf(login), false, &error);
    EXPECT_TRUE(m) << error.toStdString();
    // A connection that opens but cannot log in still fails the test and yields null.
    if (m && !m->Login(&error)) {
        ADD_FAILURE() << error.toStdString();
        return nullptr;
    }
    return m;
}

QString DatabaseTest::AddAnalyst(const QString& name, const QString& group, const QString& groupQuery) {
    const QString login = Login(name);
    EXPECT_TRUE(Admin().AddUser(login, name)) << Admin().LastError().toStdString();
    EXPECT_TRUE(Admin().AddGroup(group)) << Admin().LastError().toStdString();
    // An empty groupQuery leaves the group's query unset.
    if (!groupQuery.isEmpty()) EXPECT_TRUE(Admin().SetGroupQuery(group, groupQuery));
    EXPECT_TRUE(Admin().AddMember(login, group)) << Admin().LastError().toStdString();
    EXPECT_TRUE(Admin().SetActiveGroup(login, group)) << Admin().LastError().toStdString();
    for (const int kind : {qs::db::kKindTemplates, qs::db::kKindUserTables, qs::db::kKindProfileData,
                           qs::db::kKindSummaryExportLists})
        EXPECT_TRUE(Admin().Grant(group, kind, 7));
    return login;
}

}  // namespace qs::test
