// Every failure a road to the database can meet, told in the program's own
// words by its kind: the server down at the login and in the middle of a
// session, a login it refuses, a right revoked, a database another program
// holds, a statement it refuses. None of the messages carries the driver's
// words; those go to the trace, and Qt SQL's own warnings as the server goes
// never reach standard error. The server is stopped, so the PostgreSQL
// cases run on a cluster of their own process.
#include <QSqlQuery>

#include <functional>
#include <mutex>

#include "CaptureStderr.h"
#include "DatabaseTestFixture.h"
#include "DriverMessages.h"

using namespace qs::db;
using qs::test::DatabaseTest;

namespace {

// Words of Qt's drivers, libpq, PostgreSQL and SQLite that a message must not carry.
const char* const kDriverWords[] = {"QPSQL", "QSQLITE", "QSql", "ERROR:", "FATAL", "server closed", "Connection refused",
                                    "Is the server running", "permission denied", "duplicate key", "violates",
                                    "UNIQUE constraint", "database is locked", "lock timeout", "canceling statement",
                                    "readonly database", "not permitted", "Unable to", "no connection to the server"};

class FailureWordsTest : public DatabaseTest {
protected:
    FailureWordsTest() { m_privateServer = true; }
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        RouteDriverMessages([this](const QString& text) {
            std::lock_guard guard(m_lock);
            m_trace << text;
        });
        m_login = AddAnalyst("ann", "Auto", "/Auto/East");
    }
    void TearDown() override {
        std::string why;
        if (m_down) {
            EXPECT_TRUE(qs::test::StartPgServer(*Server(), why)) << why;
        }
        RouteDriverMessages({});
        DatabaseTest::TearDown();
    }
    QString Trace() {
        std::lock_guard guard(m_lock);
        return m_trace.join('\n');
    }
    void Stop() {
        std::string why;
        ASSERT_TRUE(qs::test::StopPgServer(*Server(), "fast", why)) << why;
        m_down = true;
    }
    void Start() {
        std::string why;
        ASSERT_TRUE(qs::test::StartPgServer(*Server(), why)) << why;
        m_down = false;
    }
    void AsAdmin(const QString& sql) {
        QString why;
        std::shared_ptr<DatabaseManager> admin = DatabaseManager::Open(m_adminSettings, false, &why);
        ASSERT_TRUE(admin) << why.toStdString();
        ASSERT_TRUE(admin->ExecStatement(sql)) << admin->LastError().toStdString();
    }

    QString m_login;
    bool m_down = false;
    std::mutex m_lock;
    QStringList m_trace;
};

// One road: what it does (told: the message it produced; the manager's kind
// of failure), on which engines, and what the message must say.
struct Road {
    const char* name;
    bool server, file;  // PostgreSQL, SQLite
    Failure kind;
    const char* says;
    std::function<void(DatabaseManager& db, QString& told)> meet;
};

TEST_P(FailureWordsTest, EveryRoadIsToldInTheProgramsWordsAndTheDriversGoToTheTrace) {
    const QString role = '"' + m_login + '"';
    const std::vector<Road> roads = {
        {"the server down at the login", true, false, Failure::Unreachable, "the server cannot be reached",
         [&](DatabaseManager&, QString& told) {
             Stop();
             EXPECT_FALSE(DatabaseManager::Open(SettingsOf(m_login), false, &told));
             Start();
         }},
        {"the server down in the middle of a session (a read)", true, false, Failure::Unreachable,
         "could not be made again: the server cannot be reached",
         [&](DatabaseManager& db, QString& told) {
             Stop();
             QString query;
             EXPECT_LT(db.GroupQuery(db.Login().groupId, query), 0);
             told = db.LastError();
             Start();
         }},
        {"the server down in the middle of a transaction", true, false, Failure::Lost,
         "nothing of this step was stored",
         [&](DatabaseManager& db, QString& told) {
             ASSERT_EQ(db.BeginTransaction(), kOk);
             QSqlQuery q;
             ASSERT_TRUE(db.Exec(q, "UPDATE TEMPLATE_TBL SET DESCRIPTION = DESCRIPTION WHERE TEMPLATE_ID = 0"));
             Stop();
             EXPECT_FALSE(db.Exec(q, "UPDATE TEMPLATE_TBL SET DESCRIPTION = DESCRIPTION WHERE TEMPLATE_ID = 0"));
             told = db.LastError();
             db.RollbackTransaction();
             Start();
         }},
        {"a login the server refuses", true, false, Failure::LoginRefused, "the server refused the login of",
         [&](DatabaseManager& db, QString& told) {
             AsAdmin("ALTER ROLE " + role + " NOLOGIN");
             AsAdmin(QString("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE usename = '%1'")
                           .arg(m_login));
             QString query;
             EXPECT_LT(db.GroupQuery(db.Login().groupId, query), 0);
             told = db.LastError();
             QString first;
             EXPECT_FALSE(DatabaseManager::Open(SettingsOf(m_login), false, &first));
             told += '\n' + first;
             AsAdmin("ALTER ROLE " + role + " LOGIN");
         }},
        {"a right revoked", true, true, Failure::Rights, "Ask your administrator",
         [&](DatabaseManager& db, QString& told) {
             if (IsServer()) AsAdmin("REVOKE UPDATE ON TEMPLATE_TBL FROM " + role);
             else QSqlQuery(db.Database()).exec("PRAGMA query_only = ON");
             QSqlQuery q;
             EXPECT_FALSE(db.Exec(q, "UPDATE TEMPLATE_TBL SET DESCRIPTION = 'x'"));
             told = db.LastError();
             if (IsServer()) AsAdmin("GRANT UPDATE ON TEMPLATE_TBL TO " + role);
             else QSqlQuery(db.Database()).exec("PRAGMA query_only = OFF");
         }},
        {"the database held by another program", true, true, Failure::Busy, "The database is busy",
         [&](DatabaseManager& db, QString& told) {
             // The administrator's connection of now (the fixture's went with the server).
             QString why;
             std::shared_ptr<DatabaseManager> admin = DatabaseManager::Open(m_adminSettings, false, &why);
             ASSERT_TRUE(admin) << why.toStdString();
             QSqlQuery other(admin->Database());
             if (IsServer()) {
                 ASSERT_TRUE(other.exec("BEGIN"));
                 ASSERT_TRUE(other.exec("LOCK TABLE TEMPLATE_TBL IN ACCESS EXCLUSIVE MODE"));
             } else {
                 ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE"));
             }
             db.SetBusyWait(300);
             QSqlQuery q;
             EXPECT_FALSE(db.Exec(q, "UPDATE TEMPLATE_TBL SET DESCRIPTION = DESCRIPTION"));
             told = db.LastError();
             EXPECT_TRUE(other.exec(IsServer() ? "ROLLBACK" : "COMMIT"));
         }},
        {"a statement the server refuses", true, true, Failure::Statement,
         "refused a statement of this step: it would break a rule of the database's tables",
         [&](DatabaseManager& db, QString& told) {
             QSqlQuery q;
             const QString insert = "INSERT INTO SCRIPT_TBL (SCRIPT_ID, SCRIPT_NAME, SCRIPT) VALUES (900001, 'twice', '')";
             ASSERT_TRUE(db.Exec(q, insert)) << db.LastError().toStdString();
             EXPECT_FALSE(db.Exec(q, insert));
             told = db.LastError();
         }},
    };
    for (const Road& road : roads) {
        if (!(IsServer() ? road.server : road.file)) continue;
        SCOPED_TRACE(road.name);
        std::shared_ptr<DatabaseManager> db = Connect(m_login);
        ASSERT_TRUE(db);
        QString told;
        {
            // Qt SQL warns as the server goes; libpq prints the server's notices.
            CaptureStderr stderrText;
            road.meet(*db, told);
            const std::string printed = stderrText.Text();
            for (const char* word : {"QSql", "QPSQL", "WARNING", "FATAL", "server closed"})
                EXPECT_EQ(printed.find(word), std::string::npos) << word << "\n" << printed;
        }
        if (HasFatalFailure()) return;
        // The manager's kind when the manager told it (a first login has none).
        if (!told.startsWith("Cannot connect")) {
            EXPECT_EQ(db->LastFailure(), road.kind) << told.toStdString();
        }
        EXPECT_TRUE(told.contains(QLatin1String(road.says))) << told.toStdString();
        for (const char* word : kDriverWords)
            EXPECT_FALSE(told.contains(QLatin1String(word))) << word << "\n" << told.toStdString();
    }
    // What the drivers said went to the trace.
    const QString trace = Trace();
    EXPECT_TRUE(trace.contains(IsServer() ? "permission denied" : "readonly")) << trace.toStdString();
    if (IsServer()) {
        EXPECT_TRUE(trace.contains("not permitted to log in")) << trace.toStdString();
    }
}

QS_INSTANTIATE_ENGINES(FailureWordsTest);

}  // namespace
