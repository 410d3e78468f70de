// The program's side of the window of a wait for a full server, end to end:
// a call behind a relay to a server full for its role waits for it, the
// display the application installs starts the window's program for that
// wait, and what the window's process does decides the call. Here that
// program is a stand-in script (no one clicks offscreen): one that ends with
// the stop status, as a person's Stop Waiting does, has the call fail as a
// stopped wait; one that stays is ended and reaped once the wait ends by
// itself.
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>

#include <cerrno>
#include <string>
#include <vector>

#include "AnswerWatch.h"
#include "DatabaseTestFixture.h"
#include "PgRelay.h"
#include "frames/FullServerWaitWindow.h"

using namespace qs::db;
using qs::test::DatabaseTest;

namespace {

class FullServerWaitTest : public DatabaseTest {};

TEST_P(FullServerWaitTest, TheWindowsStopEndsTheCallAndTheWaitsEndEndsTheWindow) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    qs::test::PgRelay relay(Server()->port);
    ASSERT_GT(relay.Port(), 0);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString started = folder.filePath("started");
    const struct {
        const char* name;
        const char* script;  // the window's program: notes its process id in "started"
        double statementSeconds;
        const char* told;  // empty: the call ends ok
    } cases[] = {
        {"the person stops waiting", "echo $$ > \"$STARTED\"; sleep 0.3; exit 3", 20,
         "the server has too many connections (its limit, or this account's, is reached); the wait for it was "
         "stopped. Try again once the server answers"},
        {"the statement ends within the wait", "echo $$ > \"$STARTED\"; exec sleep 30", 3.5, ""},
    };
    ASSERT_EQ(qs::app::kStopWaitingStatus, 3);
    qputenv("STARTED", QFile::encodeName(started));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(started);
        const QString program = folder.filePath("window");
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QByteArray("#!/bin/sh\n") + c.script + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qs::app::StartFullServerWaitDisplay([] { return true; }, program.toStdString());

        ConnectionSettings settings = SettingsOf(login);
        settings.port = relay.Port();
        settings.answerWaitSeconds = 1;
        settings.fullServerWaitSeconds = 60;
        settings.options = "connect_timeout=2";
        QString why;
        std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
        ASSERT_TRUE(db && db->Login(&why)) << why.toStdString();
        ASSERT_TRUE(AdminDb().ExecStatement("ALTER ROLE \"" + login + "\" CONNECTION LIMIT 1"));
        QElapsedTimer clock;
        clock.start();
        std::vector<QString> rows;
        const long result =
            db->QueryStrings(QString("SELECT 'slept' FROM pg_sleep(%1)").arg(c.statementSeconds), {}, rows);
        const qint64 took = clock.elapsed();
        const std::string text = db->LastError().toStdString();
        // The window's process, started for the wait and reaped: gone, not
        // a zombie (no one else reaps a child of this process).
        QFile pidFile(started);
        ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly)) << "the window's program never started";
        const pid_t window = pidFile.readAll().trimmed().toInt();
        ASSERT_GT(window, 0);
        QElapsedTimer reaped;
        reaped.start();
        while (::kill(window, 0) == 0 && reaped.elapsed() < 5000) QThread::msleep(10);
        const int gone = ::kill(window, 0) == 0 ? 0 : errno;
        EXPECT_EQ(gone, ESRCH);
        if (*c.told == '\0') {
            EXPECT_EQ(result, kOk) << text;
        } else {
            EXPECT_NE(result, kOk);
            // The stop a look or two after the window's end, far short of
            // the statement and the full server's wait.
            EXPECT_LT(took, 8000);
            EXPECT_NE(text.find(c.told), std::string::npos) << text;
        }
        qs::app::StopFullServerWaitDisplay();
        ASSERT_TRUE(AdminDb().ExecStatement("ALTER ROLE \"" + login + "\" CONNECTION LIMIT -1"));
        db.reset();
        // The statement the stop left on the server goes too.
        QSqlQuery q;
        ASSERT_TRUE(AdminDb().Exec(q, "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE usename = ?",
                                   {login}));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, FullServerWaitTest, ::testing::Values(Engine::PostgreSQL), qs::test::EngineName);

}  // namespace
