// A PostgreSQL server that goes away under a running manager: restarted by
// an administrator (pg_ctl -m fast), crashed (-m immediate), or the session
// ended alone (pg_terminate_backend, as an idle timeout does). The statement
// in hand fails in plain words; the next one connects again by itself as the
// same login; a transaction the loss cut short is never carried on over the
// new connection. Each case stops its server, so it runs on a cluster of its
// own process (an SQLite file has no connection to lose).
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AnswerWatch.h"
#include "CaptureStderr.h"
#include "ConnectionCheck.h"
#include "DatabaseTestFixture.h"
#include "DriverMessages.h"
#include "PgRelay.h"
#include "TestResolver.h"
#include "TimedRelease.h"

using namespace qs::db;
using qs::test::DatabaseTest;

namespace {

enum class Loss { FastRestart, ImmediateRestart, SessionEnded };

// The watch's drops while it lives, each with the wait as the watch
// measured it: a call's wait is bounded by that, and by what it did after
// the drop, not by the time the machine took to send its request.
class WatchDrops {
public:
    struct Drop {
        AnswerWatch::Drop why = AnswerWatch::Drop::None;
        std::int64_t waitedMs = 0;
        std::chrono::steady_clock::time_point at;
    };
    WatchDrops() {
        AnswerWatch::SetDropHook([this](AnswerWatch::Drop why, std::int64_t since, std::int64_t dropped) {
            std::lock_guard guard(m_lock);
            m_drops.push_back({why, dropped - since,
                               std::chrono::steady_clock::time_point(std::chrono::milliseconds(dropped))});
        });
    }
    ~WatchDrops() { AnswerWatch::SetDropHook({}); }
    WatchDrops(const WatchDrops&) = delete;
    WatchDrops& operator=(const WatchDrops&) = delete;
    std::vector<Drop> All() {
        std::lock_guard guard(m_lock);
        return m_drops;
    }

private:
    std::mutex m_lock;
    std::vector<Drop> m_drops;
};

std::int64_t MsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

class ConnectionLossTest : public DatabaseTest {
protected:
    ConnectionLossTest() { m_privateServer = true; }

    void StopServer(const char* mode) {
        std::string why;
        ASSERT_TRUE(qs::test::StopPgServer(*Server(), mode, why)) << why;
    }
    void StartServer() {
        std::string why;
        ASSERT_TRUE(qs::test::StartPgServer(*Server(), why)) << why;
    }
    // A connection of the administrator made now (the fixture's own may
    // have been lost with the server).
    std::shared_ptr<DatabaseManager> AdminNow() {
        QString why;
        std::shared_ptr<DatabaseManager> admin = DatabaseManager::Open(m_adminSettings, false, &why);
        if (!admin) {
            // The server's own words of the refusal, which the program tells
            // only by its kind.
            const std::string log = qs::test::PgServerLog(*Server());
            ADD_FAILURE() << why.toStdString() << "\nThe server's log ends:\n"
                          << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
        }
        return admin;
    }
    // Ends every session of login and waits until they are gone.
    void EndSessions(const QString& login) {
        std::shared_ptr<DatabaseManager> admin = AdminNow();
        ASSERT_TRUE(admin);
        QSqlQuery q;
        ASSERT_TRUE(admin->Exec(q, "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE usename = ?",
                                {login}))
            << admin->LastError().toStdString();
    }
    // The loss, with during run while it lasts (the server down, or the
    // session ended).
    void Lose(Loss loss, const QString& login, const std::function<void()>& during) {
        switch (loss) {
        case Loss::FastRestart: StopServer("fast"); break;
        case Loss::ImmediateRestart: StopServer("immediate"); break;
        case Loss::SessionEnded: EndSessions(login); break;
        }
        during();
        if (loss != Loss::SessionEnded) StartServer();
    }
    // What a user reads about a lost connection: plain words, no driver
    // text; a step that would have written says that nothing of it was
    // stored, a read does not speak of storing.
    static void ExpectToldAsLost(const DatabaseManager& db, bool writing = true) {
        const std::string text = db.LastError().toStdString();
        EXPECT_TRUE(db.Lost()) << text;
        EXPECT_FALSE(db.Busy()) << text;
        EXPECT_NE(text.find("The connection to the database server"), std::string::npos) << text;
        EXPECT_EQ(text.find("othing of this step was stored") != std::string::npos, writing) << text;
        EXPECT_EQ(text.find("document"), std::string::npos) << text;
        ExpectNoDriverText(text);
    }
    static void ExpectNoDriverText(const std::string& text) {
        for (const char* driver : {"server closed", "QPSQL", "terminating connection", "FATAL", "Cannot prepare",
                                   "Connection refused", "Is the server running", "not permitted", "does not exist",
                                   "connections for role", "password authentication", "28000", "28P01", "3D000", "53300"})
            EXPECT_EQ(text.find(driver), std::string::npos) << driver << "\n" << text;
    }
    static std::int64_t NextId(DatabaseManager& db, const char* table) {
        QSqlQuery q;
        if (!db.Exec(q, "SELECT NEXT_ID FROM PRIMARY_KEY_STORAGE_TBL WHERE TABLE_NAME = ?", {QString(table)}) || !q.next())
            return -1;
        return q.value(0).toLongLong();
    }
};

struct LossCase {
    const char* name;
    Loss loss;
};
const LossCase kLosses[] = {
    {"fast restart", Loss::FastRestart},
    {"immediate restart", Loss::ImmediateRestart},
    {"session ended", Loss::SessionEnded},
};

TEST_P(ConnectionLossTest, ACallWhileTheServerIsDownIsToldAsLostAndTheNextConnectsAgainAsTheSameLogin) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    for (const char* mode : {"fast", "immediate"}) {
        SCOPED_TRACE(mode);
        std::shared_ptr<DatabaseManager> db = Connect(login);
        ASSERT_TRUE(db);
        db->SetBusyWait(1500);
        QString query;
        ASSERT_EQ(db->GroupQuery(db->Login().groupId, query), kOk);
        StopServer(mode);
        // The first look-up of a save: its rights are not in question.
        QString why;
        EXPECT_FALSE(db->MayUpdateProfileData(&why));
        EXPECT_EQ(why, db->LastError());
        ExpectToldAsLost(*db, false);
        EXPECT_EQ(db->LastFailure(), Failure::Unreachable);
        EXPECT_TRUE(why.contains("the server cannot be reached")) << why.toStdString();
        EXPECT_EQ(why.indexOf("rights"), -1) << why.toStdString();
        StartServer();
        // Back: the next call connects again, as ann, with the wait it had.
        std::uint16_t word = 0;
        EXPECT_EQ(db->PermissionWord(kKindProfileData, 0, db->Login().userId, word), kOk)
            << db->LastError().toStdString();
        EXPECT_FALSE(db->Lost());
        EXPECT_EQ(db->AccountName(), login);
        std::vector<QString> rows;
        ASSERT_EQ(db->QueryStrings("SELECT current_setting('lock_timeout')", {}, rows), kOk);
        EXPECT_EQ(rows, std::vector<QString>{"1500ms"});
        EXPECT_EQ(db->GroupQuery(db->Login().groupId, query), kOk);
        EXPECT_EQ(query, "/Auto/East");
    }
}

// A connection that died while nobody used it (the session ended by an idle
// timeout, the server restarted overnight): the first call afterwards works,
// its read and its transaction asked again over a new connection. Over the
// unix socket the request of that call cannot even be sent (the server's
// end is closed), which libpq reports before it has seen the end itself.
TEST_P(ConnectionLossTest, TheFirstCallAfterAnUnnoticedLossWorksAtOnce) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    for (const bool unixSocket : {false, true}) {
        for (const LossCase& c : kLosses) {
            SCOPED_TRACE(std::string(c.name) + (unixSocket ? ", unix socket" : ", tcp"));
            ConnectionSettings settings = SettingsOf(login);
            if (unixSocket) settings.host = QString::fromStdString(qs::test::PgSocketFolder(*Server()));
            QString why;
            std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
            ASSERT_TRUE(db && db->Login(&why)) << why.toStdString();
            Lose(c.loss, login, [] {});
            EXPECT_TRUE(db->MayUpdateProfileData(&why)) << why.toStdString();
            EXPECT_EQ(db->AccountName(), login);
            Lose(c.loss, login, [] {});
            std::int32_t id = 0;
            EXPECT_TRUE(db->NextId("TEMPLATE_TBL", id)) << db->LastError().toStdString();
            EXPECT_FALSE(db->Lost());
        }
    }
}

// The first statement of a transaction ran; the session ends; the rest must
// not run over a new connection as if the start were there.
TEST_P(ConnectionLossTest, ATransactionCutShortIsNeverCarriedOnOverANewConnection) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    std::shared_ptr<DatabaseManager> db = Connect(login);
    ASSERT_TRUE(db);
    const std::int64_t before = NextId(*db, "TEMPLATE_TBL");
    ASSERT_GT(before, 0);
    ASSERT_EQ(db->BeginTransaction(), kOk);
    QSqlQuery q;
    const QString step = "UPDATE PRIMARY_KEY_STORAGE_TBL SET NEXT_ID = NEXT_ID + ? WHERE TABLE_NAME = 'TEMPLATE_TBL'";
    ASSERT_TRUE(db->Exec(q, step, {100}));
    EndSessions(login);
    EXPECT_FALSE(db->Exec(q, step, {1000}));
    ExpectToldAsLost(*db);
    // Still inside the transaction: nothing connects again behind it.
    EXPECT_FALSE(db->Exec(q, step, {10000}));
    EXPECT_FALSE(db->Database().isOpen());
    EXPECT_LT(db->CommitTransaction(), 0);
    EXPECT_FALSE(db->InTransaction());
    // Outside it, the next statement connects again; nothing of the cut
    // transaction was stored, by either connection.
    EXPECT_EQ(NextId(*db, "TEMPLATE_TBL"), before);
    EXPECT_EQ(NextId(*AdminNow(), "TEMPLATE_TBL"), before);
    // A whole transaction on the new connection stores as usual.
    std::int32_t id = 0;
    EXPECT_TRUE(db->NextId("TEMPLATE_TBL", id)) << db->LastError().toStdString();
    EXPECT_EQ(id, before);
}

// While the server stays down each call tries once and says plainly that it
// could not connect again; a second connection opened then says the same.
// A retired manager connects again for reading and stays retired.
TEST_P(ConnectionLossTest, AServerStillDownIsToldPlainlyAndARetiredManagerStaysRetired) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    std::shared_ptr<DatabaseManager> db = Connect(login);
    ASSERT_TRUE(db);
    QStringList refusals;
    db->Retire([&](const QString& line) { refusals << line; });
    StopServer("fast");
    QSqlQuery q;
    // Each call tries once to connect again and says it could not.
    for (int call = 0; call < 2; ++call) {
        EXPECT_FALSE(db->Exec(q, "SELECT COUNT(*) FROM USER_TBL"));
        ExpectToldAsLost(*db, false);
        EXPECT_TRUE(db->LastError().contains("could not be made again")) << db->LastError().toStdString();
    }
    QString why;
    EXPECT_FALSE(db->OpenSecond(&why));
    EXPECT_TRUE(why.contains("could not be made again: the server cannot be reached")) << why.toStdString();
    ExpectNoDriverText(why.toStdString());
    // A first login while the server is down says so in the same words.
    EXPECT_FALSE(DatabaseManager::Open(SettingsOf(login), false, &why));
    EXPECT_TRUE(why.startsWith("Cannot connect to the database server")) << why.toStdString();
    EXPECT_TRUE(why.contains("the server cannot be reached")) << why.toStdString();
    EXPECT_TRUE(why.contains("Try again once the server is back.")) << why.toStdString();
    ExpectNoDriverText(why.toStdString());
    StartServer();
    EXPECT_TRUE(db->Exec(q, "SELECT COUNT(*) FROM USER_TBL")) << db->LastError().toStdString();
    EXPECT_TRUE(db->Retired());
    EXPECT_FALSE(db->Exec(q, "UPDATE USER_TBL SET FULL_NAME = 'X'"));
    EXPECT_TRUE(db->LastError().contains("unloaded")) << db->LastError().toStdString();
    EXPECT_EQ(refusals.size(), 1);
    std::shared_ptr<DatabaseManager> second = db->OpenSecond(&why);
    ASSERT_TRUE(second) << why.toStdString();
    EXPECT_TRUE(second->Retired());
}

// The server's own words as it ends a session (an immediate restart, an
// administrator ending it) and its warnings go to the trace, never to
// standard error, on every connection the manager makes.
TEST_P(ConnectionLossTest, TheServersNoticesGoToTheTraceNeverToStandardError) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    QStringList trace;
    std::mutex lock;
    RouteDriverMessages([&](const QString& text) {
        std::lock_guard guard(lock);
        trace << text;
    });
    std::string printed;
    {
        CaptureStderr stderrText;
        for (const LossCase& c : kLosses) {
            SCOPED_TRACE(c.name);
            std::shared_ptr<DatabaseManager> db = Connect(login);
            ASSERT_TRUE(db);
            QString why;
            std::shared_ptr<DatabaseManager> second = db->OpenSecond(&why);
            ASSERT_TRUE(second) << why.toStdString();
            ASSERT_TRUE(second->Login(&why)) << why.toStdString();
            Lose(c.loss, login, [] {});
            for (DatabaseManager* manager : {db.get(), second.get()}) {
                QString query;
                EXPECT_EQ(manager->GroupQuery(manager->Login().groupId, query), kOk)
                    << manager->LastError().toStdString();
                EXPECT_TRUE(manager->ExecStatement("DO $$ BEGIN RAISE WARNING 'a warning of the server'; END $$"))
                    << manager->LastError().toStdString();
            }
        }
        printed = stderrText.Text();
    }
    RouteDriverMessages({});
    for (const char* word : {"WARNING", "FATAL", "terminating connection", "a warning of the server"})
        EXPECT_EQ(printed.find(word), std::string::npos) << word << "\n" << printed;
    const QString traced = trace.join('\n');
    EXPECT_TRUE(traced.contains("a warning of the server")) << traced.toStdString();
}

// Sessions an administrator ends as they start (the first moments after
// the login included: the check of the login, Qt's driver opening, the
// session's first statements), while calls run and first logins are made.
// Whatever moment it meets, a call that fails is told as a lost connection,
// never as a login the server refused, and nothing of the server's or the
// driver's words reaches standard error.
TEST_P(ConnectionLossTest, SessionsEndedAsTheyStartAreToldAsLostAndNothingReachesStandardError) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    QStringList trace;
    std::mutex lock;
    RouteDriverMessages([&](const QString& text) {
        std::lock_guard guard(lock);
        trace << text;
    });
    std::shared_ptr<DatabaseManager> db = Connect(login);
    ASSERT_TRUE(db);
    // The administrator ends every session of the login as soon as it is
    // seen, pausing between 0 and 6 ms so that the end meets each moment.
    std::atomic<bool> done{false};
    std::atomic<int> ended{0};
    std::thread administrator([&] {
        const QString name = "qs-test-terminator";
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", name);
            admin.setHostName(m_adminSettings.host);
            admin.setPort(m_adminSettings.port);
            admin.setDatabaseName(m_adminSettings.database);
            admin.setUserName(m_adminSettings.user);
            if (!admin.open()) ADD_FAILURE() << admin.lastError().text().toStdString();
            QSqlQuery q(admin);
            // A session that went before it could be ended is no news.
            q.exec("SET client_min_messages TO ERROR");
            q.prepare(
                "SELECT COUNT(*) FROM (SELECT pg_terminate_backend(pid) AS ended FROM pg_stat_activity "
                "WHERE usename = ?) s WHERE ended");
            q.bindValue(0, login);
            for (int round = 0; !done && admin.isOpen(); ++round) {
                if (q.exec() && q.next()) ended += q.value(0).toInt();
                std::this_thread::sleep_for(std::chrono::milliseconds(round % 7));
            }
            admin.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    // What a lost connection is told: the session's, or a first login's.
    const QString server = db->ServerName();
    const QStringList lost = {"The connection to the database server " + server + " was lost",
                              "Cannot connect to the database server " + server +
                                  ": the server ended the new session as it began",
                              "Cannot connect to the database server " + server +
                                  ": the new connection was lost as soon as it was made"};
    int failed = 0;
    std::string printed;
    {
        CaptureStderr stderrText;
        for (int call = 0; call < 24; ++call) {
            QString told;
            bool ok = false;
            if (call % 2 == 0) {
                QString query;
                ok = db->GroupQuery(db->Login().groupId, query) == kOk;
                told = db->LastError();
                if (!ok) {
                    EXPECT_TRUE(db->Lost()) << told.toStdString();
                    EXPECT_EQ(db->LastFailure(), Failure::Lost) << told.toStdString();
                }
            } else {
                std::shared_ptr<DatabaseManager> first = DatabaseManager::Open(SettingsOf(login), false, &told);
                ok = first && first->Login(&told);
            }
            if (ok) continue;
            ++failed;
            EXPECT_TRUE(std::any_of(lost.begin(), lost.end(), [&](const QString& words) {
                return told.startsWith(words);
            })) << told.toStdString();
            ExpectNoDriverText(told.toStdString());
        }
        done = true;
        administrator.join();
        printed = stderrText.Text();
    }
    RouteDriverMessages({});
    EXPECT_GT(ended.load(), 0);
    EXPECT_GT(failed, 0);
    EXPECT_EQ(printed, "");
}

// A session an administrator ends at a given moment of its start (the
// relay tells the program what the server says then, and closes): as Qt's
// driver asks its first questions, as the program sets the session up and
// asks which one it is, whose it is (a connection made again), or as a
// first login looks for the schema. At a first login and when a lost
// connection is made again alike, it is told as a connection lost, never
// as a login refused, nothing of the server's or the driver's words
// reaches standard error, and the next call connects again.
TEST_P(ConnectionLossTest, ASessionEndedAtAnyMomentOfItsStartIsToldAsLost) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    qs::test::PgRelay relay(Server()->port);
    ASSERT_GT(relay.Port(), 0);
    ConnectionSettings settings = SettingsOf(login);
    settings.port = relay.Port();
    // As the program has them: the driver's words go to the trace.
    RouteDriverMessages([](const QString&) {});
    QString why;
    std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
    ASSERT_TRUE(db && db->Login(&why)) << why.toStdString();
    const QString server = db->ServerName();
    const QStringList lost = {"The connection to the database server " + server + " was lost",
                              "Cannot connect to the database server " + server +
                                  ": the new connection was lost as soon as it was made"};
    const auto toldAsLost = [&](const QString& told) {
        EXPECT_TRUE(std::any_of(lost.begin(), lost.end(), [&](const QString& words) { return told.startsWith(words); }))
            << told.toStdString();
        EXPECT_FALSE(told.contains("refused")) << told.toStdString();
        ExpectNoDriverText(told.toStdString());
    };
    struct Moment {
        const char* name;
        const char* statement;  // the first the session meets its end at
        bool firstLogin, madeAgain;
    };
    const Moment moments[] = {
        {"Qt's driver asks the server's version", "SELECT version()", true, true},
        {"Qt's driver sets the date style", "SET DATESTYLE", true, true},
        {"the program sets the session up", "SET client_min_messages", true, true},
        {"the program asks which session it is", "pg_backend_pid()", true, true},
        {"the program asks whose session it is", "SELECT session_user", false, true},
        {"the first login looks for the schema", "FROM pg_class", true, false},
    };
    std::string printed;
    {
        CaptureStderr stderrText;
        for (const Moment& m : moments) {
            SCOPED_TRACE(m.name);
            if (m.firstLogin) {
                relay.EndSessionAtStatement(m.statement);
                EXPECT_FALSE(DatabaseManager::Open(settings, false, &why));
                EXPECT_TRUE(relay.HasCut());
                toldAsLost(why);
            }
            if (m.madeAgain) {
                EndSessions(login);
                relay.EndSessionAtStatement(m.statement);
                QString query;
                EXPECT_NE(db->GroupQuery(db->Login().groupId, query), kOk);
                EXPECT_TRUE(relay.HasCut());
                EXPECT_EQ(db->LastFailure(), Failure::Lost);
                toldAsLost(db->LastError());
                EXPECT_EQ(db->GroupQuery(db->Login().groupId, query), kOk) << db->LastError().toStdString();
            }
        }
        printed = stderrText.Text();
    }
    RouteDriverMessages({});
    EXPECT_EQ(printed, "");
}

// A first login whose connection goes just as it looks for the program's
// schema (Qt's driver lists the tables from the catalogue): told as a
// connection lost, not as a database without the schema.
TEST_P(ConnectionLossTest, AFirstLoginLostAsItLooksForTheSchemaIsToldAsLost) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    qs::test::PgRelay relay(Server()->port);
    ASSERT_GT(relay.Port(), 0);
    ConnectionSettings settings = SettingsOf(login);
    settings.port = relay.Port();
    relay.CutAtStatement("FROM pg_class");
    QString why;
    EXPECT_FALSE(DatabaseManager::Open(settings, false, &why));
    EXPECT_TRUE(relay.HasCut());
    EXPECT_TRUE(why.startsWith("The connection to the database server ") && why.contains(" was lost"))
        << why.toStdString();
    EXPECT_FALSE(why.contains("schema")) << why.toStdString();
}

// A first host that hangs (it takes the connection and never answers) is
// given up after its own wait, as libpq gives it up, and the login goes on
// to the next host: the hung host is waited for once, its own wait, both
// at the login and when the connection is made again, the connection Qt's
// driver makes going straight to the host that took the login. The waits
// are those the hung host saw: from its taking a connection to the
// program's giving it up (the rest of a login is the server's and the
// machine's).
TEST_P(ConnectionLossTest, AFirstHostThatHangsIsGivenUpAfterItsOwnWait) {
    using namespace std::chrono;
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    qs::test::PgRelay hung(Server()->port);
    ASSERT_GT(hung.Port(), 0);
    hung.Silence(true);
    constexpr int kWait = 2;
    ConnectionSettings settings = SettingsOf(login);
    settings.host = "127.0.0.1,127.0.0.1";
    settings.options = QString("port=%1,%2;connect_timeout=%3").arg(hung.Port()).arg(Server()->port).arg(kWait);
    // Each connection the hung host took since `from`, given up after its
    // own wait (a look of the program's late at most), never before it.
    const auto waitedOnceEach = [&](std::size_t from, steady_clock::time_point asked) {
        const std::vector<qs::test::PgRelay::Span> spans = hung.Spans();
        for (std::size_t i = from; i < spans.size(); ++i) {
            ASSERT_NE(spans[i].ended, steady_clock::time_point::max()) << "the hung host was never given up";
            EXPECT_GE(duration_cast<milliseconds>(spans[i].ended - asked).count(), kWait * 1000 - 100);
            EXPECT_LT(duration_cast<milliseconds>(spans[i].ended - spans[i].taken).count(), kWait * 1000 + 1500);
        }
    };
    const steady_clock::time_point opened = steady_clock::now();
    QString why;
    std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
    ASSERT_TRUE(db) << why.toStdString();
    EXPECT_EQ(hung.Spans().size(), 1u) << "the hung host was tried more than once at the login";
    waitedOnceEach(0, opened);
    ASSERT_TRUE(db->Login(&why)) << why.toStdString();
    EndSessions(login);
    const std::size_t before = hung.Spans().size();
    const steady_clock::time_point again = steady_clock::now();
    QString query;
    EXPECT_EQ(db->GroupQuery(db->Login().groupId, query), kOk) << db->LastError().toStdString();
    EXPECT_LE(hung.Spans().size() - before, 1u) << "the hung host was tried more than once as the connection was made again";
    waitedOnceEach(before, again);
    EXPECT_EQ(query, "/Auto/East");
}

// A name with two addresses whose first takes connections and answers
// nothing (a listener on another loopback address, at the server's port,
// that never accepts): the first is given up after its own wait and the
// login goes on to the second, as libpq goes from address to address, both
// at the login and when the connection is made again.
TEST_P(ConnectionLossTest, ANameWhoseFirstAddressIsSilentReachesTheServerAtItsNext) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    const struct CloseSilent {
        int fd;
        ~CloseSilent() { ::close(fd); }
    } closeSilent{silent};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(Server()->port));
    ASSERT_EQ(::inet_pton(AF_INET, "127.0.0.2", &address.sin_addr), 1);
    if (::bind(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(silent, 16) != 0)
        GTEST_SKIP() << "no second loopback address to listen on here";
    const std::string name = "two-addresses.qs-test.invalid";
    qs::test::ResolveAs(name, {"127.0.0.2", "127.0.0.1"});
    const struct Forget {
        std::string name;
        ~Forget() { qs::test::ResolveAs(name, {}); }
    } forget{name};
    constexpr int kWait = 2;
    ConnectionSettings settings = SettingsOf(login);
    settings.host = QString::fromStdString(name);
    settings.options = QString("connect_timeout=%1").arg(kWait);
    QElapsedTimer clock;
    clock.start();
    QString why;
    std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
    ASSERT_TRUE(db) << why.toStdString();
    EXPECT_GE(clock.elapsed(), kWait * 1000 - 100);
    ASSERT_TRUE(db->Login(&why)) << why.toStdString();
    EndSessions(login);
    QString query;
    EXPECT_EQ(db->GroupQuery(db->Login().groupId, query), kOk) << db->LastError().toStdString();
    EXPECT_EQ(query, "/Auto/East");
}

// A server that answers nothing: the network to it silent (a relay that
// keeps every byte both ways) or the server frozen, whose system still
// takes connections and acknowledges every packet, over TCP or its unix
// socket. A call waits no longer than the settings' wait and the second
// connection's that asks the server after it (a connection made again
// meanwhile, no longer than the wait to connect), fails as lost in words
// saying what was found, and the first call after the silence connects
// again as the same login.
TEST_P(ConnectionLossTest, ACallOnASilentConnectionGivesUpPastItsWaitAndTheNextConnectsAgain) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    qs::test::PgRelay relay(Server()->port);
    ASSERT_GT(relay.Port(), 0);
    const auto freeze = [this](bool frozen) {
        std::string why;
        EXPECT_TRUE(qs::test::FreezePgServer(*Server(), frozen, why)) << why;
    };
    struct Silence {
        const char* name;
        std::function<void(ConnectionSettings&)> route;
        std::function<void(bool)> set;
    };
    const Silence silences[] = {
        {"the network silent", [&](ConnectionSettings& s) { s.port = relay.Port(); },
         [&](bool on) { relay.Silence(on); }},
        {"the server frozen", [](ConnectionSettings&) {}, freeze},
        {"the server frozen, over its unix socket",
         [this](ConnectionSettings& s) { s.host = QString::fromStdString(qs::test::PgSocketFolder(*Server())); },
         freeze},
    };
    constexpr int kWait = 2;
    // The settings' wait, then the second connection's, each seen a look
    // of the watch late at most: the wait as the watch measured it.
    constexpr int kGivesUpMs = 2 * kWait * 1000 + 1000;
    // Once dropped, the call waits for nothing more.
    constexpr int kAfterDropMs = 1000;
    for (const Silence& silence : silences) {
        SCOPED_TRACE(silence.name);
        ConnectionSettings settings = SettingsOf(login);
        silence.route(settings);
        settings.answerWaitSeconds = kWait;
        QString why;
        std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
        ASSERT_TRUE(db) << why.toStdString();
        ASSERT_TRUE(db->Login(&why)) << why.toStdString();
        QString query;
        {
            // The silence ends by itself long after any wait should have:
            // a call that waits for it is seen to, rather than hang the test.
            silence.set(true);
            qs::test::TimedRelease ends(std::chrono::seconds(20), [&] { silence.set(false); });
            WatchDrops drops;
            QElapsedTimer clock;
            clock.start();
            EXPECT_LT(db->GroupQuery(db->Login().groupId, query), 0);
            const std::chrono::steady_clock::time_point returned = std::chrono::steady_clock::now();
            EXPECT_GE(clock.elapsed(), kWait * 1000);
            const std::vector<WatchDrops::Drop> dropped = drops.All();
            ASSERT_EQ(dropped.size(), 1u) << "the watch did not drop the silent connection once";
            EXPECT_EQ(dropped[0].why, AnswerWatch::Drop::Unanswered);
            EXPECT_GE(dropped[0].waitedMs, kWait * 1000);
            EXPECT_LT(dropped[0].waitedMs, kGivesUpMs);
            EXPECT_LT(MsBetween(dropped[0].at, returned), kAfterDropMs);
            ExpectToldAsLost(*db, false);
            EXPECT_TRUE(db->LastError().contains(
                QString("was dropped: it did not answer within %1 s; the server did not answer a second connection "
                        "either. Try again once the server answers")
                    .arg(kWait)))
                << db->LastError().toStdString();
            // A write meanwhile: the connection is tried again once, as long
            // as a connection is waited for, and nothing is stored.
            clock.restart();
            std::int32_t id = 0;
            EXPECT_FALSE(db->NextId("TEMPLATE_TBL", id));
            EXPECT_LT(clock.elapsed(), (kWait + 5) * 1000);
            ExpectToldAsLost(*db, true);
        }
        EXPECT_EQ(db->GroupQuery(db->Login().groupId, query), kOk) << db->LastError().toStdString();
        EXPECT_EQ(query, "/Auto/East");
        EXPECT_EQ(db->AccountName(), login);
        std::int32_t id = 0;
        EXPECT_TRUE(db->NextId("TEMPLATE_TBL", id)) << db->LastError().toStdString();
    }
}

// A firewall dropped the open connection and the session was ended on the
// server meanwhile: the server answers a second connection, without the
// session. The call is given up as soon, and told so.
TEST_P(ConnectionLossTest, ACallWhoseSessionTheServerNoLongerHasIsGivenUpAndToldSo) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    qs::test::PgRelay relay(Server()->port);
    ASSERT_GT(relay.Port(), 0);
    constexpr int kWait = 1;
    ConnectionSettings settings = SettingsOf(login);
    settings.port = relay.Port();
    settings.answerWaitSeconds = kWait;
    QString why;
    std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
    ASSERT_TRUE(db) << why.toStdString();
    ASSERT_TRUE(db->Login(&why)) << why.toStdString();
    relay.Forget();
    EndSessions(login);
    QElapsedTimer clock;
    clock.start();
    std::int32_t id = 0;
    EXPECT_FALSE(db->NextId("TEMPLATE_TBL", id));
    EXPECT_LT(clock.elapsed(), 2 * kWait * 1000 + 1000);
    ExpectToldAsLost(*db, true);
    EXPECT_TRUE(db->LastError().contains(
        QString("was dropped: it did not answer within %1 s, and the server, asked on a second connection, no "
                "longer had its session; nothing of this step was stored.")
            .arg(kWait)))
        << db->LastError().toStdString();
    EXPECT_TRUE(db->NextId("TEMPLATE_TBL", id)) << db->LastError().toStdString();
}

// A firewall or NAT that forgot the program's connection alone, while new
// connections pass: the request (or its answer) is lost on the way, and the
// server, asked on a second connection, has the session waiting for a
// request. Nothing more will come: the call is given up within the
// settings' wait and a login's, told so, and the next connects again.
TEST_P(ConnectionLossTest, ACallWhoseConnectionAloneWasForgottenOnTheWayIsGivenUp) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    qs::test::PgRelay relay(Server()->port);
    ASSERT_GT(relay.Port(), 0);
    constexpr int kWait = 1, kConnect = 2;
    ConnectionSettings settings = SettingsOf(login);
    settings.port = relay.Port();
    settings.answerWaitSeconds = kWait;
    settings.options = QString("connect_timeout=%1").arg(kConnect);
    QString why;
    std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
    ASSERT_TRUE(db) << why.toStdString();
    ASSERT_TRUE(db->Login(&why)) << why.toStdString();
    {
        relay.Forget();
        // Remembered long after the call should have been given up, so that
        // one that waits for it is seen to rather than hang the test.
        qs::test::TimedRelease ends(std::chrono::seconds(30), [&] { relay.Remember(); });
        QElapsedTimer clock;
        clock.start();
        std::int32_t id = 0;
        EXPECT_FALSE(db->NextId("TEMPLATE_TBL", id));
        // The settings' wait and a login's, each seen a look or two late;
        // generous for a loaded machine, well short of the release.
        EXPECT_LT(clock.elapsed(), (kWait + kConnect + 8) * 1000);
        ExpectToldAsLost(*db, true);
        EXPECT_TRUE(db->LastError().contains(
            QString("was dropped: it did not answer within %1 s, and the server, asked on a second connection, was "
                    "not working on its request (the request or its answer was lost on the way); nothing of this "
                    "step was stored.")
                .arg(kWait)))
            << db->LastError().toStdString();
    }
    std::int32_t id = 0;
    EXPECT_TRUE(db->NextId("TEMPLATE_TBL", id)) << db->LastError().toStdString();
}

// A server with no room for another session: the role's CONNECTION LIMIT
// reached by the session in hand, or the server's max_connections used up.
// The watch's question after the silence is refused. The server is up,
// taking logins: a statement of a few waits is waited for while the
// connection shows life (TCP: its system answers the keepalive probes the
// program turns on; a unix socket: the session's process runs), and ends
// ok, the server asked again a wait after each refusal, as a working one
// is (one refusal a wait in the server's log, no more). A connection that
// cannot show life (the options turn the probes off, or have them too
// seldom) is bounded as before, told that the server could not be asked,
// why the statement was not waited for, and what to do about a full
// server; one whose session's process is then stopped is dropped at
// once, told so: asked once in the silence either way.
TEST_P(ConnectionLossTest, AStatementOfAFullServerIsWaitedForWhileItsConnectionShowsLife) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    constexpr int kWait = 1, kConnect = 2;
    // Longer than the wait and a login's: dropped as unanswered before.
    constexpr double kStatementSeconds = 3.5;
    enum class Full { RoleLimit, ServerSlots };
    const struct {
        const char* name;
        Full full;
        bool unixSocket;
        const char* options;
        bool stopSession;  // the session's process stopped once the question was refused
        const char* told;  // empty: the statement ends ok
    } cases[] = {
        {"the role's limit, tcp", Full::RoleLimit, false, "", false, ""},
        {"the role's limit, unix socket", Full::RoleLimit, true, "", false, ""},
        {"the server's slots used up, tcp", Full::ServerSlots, false, "", false, ""},
        {"the role's limit, tcp without keepalive probes", Full::RoleLimit, false, ";keepalives=0", false,
         "and the server could not be asked about it on a second connection: the server has too many connections "
         "(its limit, or this account's, is reached); the connection could not show meanwhile that it lived (its "
         "keepalive probes are off, or too seldom for the wait, in the connection's options). Try again in a moment "
         "(the program connects again by itself); if it lasts, ask your administrator."},
        // An administrator's probes, kept, and far too seldom for the wait.
        {"the role's limit, tcp, keepalive probes of the options' own", Full::RoleLimit, false,
         ";keepalives_idle=7200", false,
         "could not be asked about it on a second connection: the server has too many connections (its limit, or "
         "this account's, is reached); the connection could not show meanwhile that it lived (its keepalive probes "
         "are off, or too seldom for the wait, in the connection's options)."},
        {"the role's limit, unix socket, the session's process stopped", Full::RoleLimit, true, "", true,
         "and the server could not be asked about it on a second connection: the server has too many connections "
         "(its limit, or this account's, is reached); the server's process of the session was then found stopped. "
         "Try again once the server answers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionSettings settings = SettingsOf(login);
        settings.answerWaitSeconds = kWait;
        settings.options = QString("connect_timeout=%1%2").arg(kConnect).arg(c.options);
        if (c.unixSocket) settings.host = QString::fromStdString(qs::test::PgSocketFolder(*Server()));
        QString why;
        // The login is not what is looked at here: a machine loaded enough
        // to take longer than the case's short login wait gets another go.
        std::shared_ptr<DatabaseManager> db;
        // Only a login the server did not finish within that wait (the check,
        // or the driver's connection after it) is tried again: a refusal of
        // any kind fails the case at once.
        for (int attempt = 0; attempt < 3 && !db; ++attempt) {
            db = DatabaseManager::Open(settings, false, &why);
            if (!db && !why.contains("the server cannot be reached") &&
                !why.contains("the new connection was lost as soon as it was made"))
                break;
        }
        ASSERT_TRUE(db) << why.toStdString();
        std::vector<QString> rows;
        ASSERT_EQ(db->QueryStrings("SELECT CAST(pg_backend_pid() AS VARCHAR)", {}, rows), kOk);
        const int session = rows.at(0).toInt();
        // The server full after the login: the session in hand holds the
        // role's only slot, or the administrator's connections hold the rest.
        std::vector<PGconn*> holders;
        // The next case logs in on a server whose slots are free again: a
        // slot is the server's until its process has ended and the server
        // has reaped it, which a hundred sessions ending at once on a loaded
        // machine may take longer than a login's wait.
        const struct Free {
            std::vector<PGconn*>& holders;
            ~Free() {
                std::vector<int> processes;
                for (PGconn* h : holders) {
                    processes.push_back(PQbackendPID(h));
                    PQfinish(h);
                }
                QElapsedTimer clock;
                clock.start();
                for (const int process : processes) {
                    while (::kill(process, 0) == 0 && clock.elapsed() < 60000) QThread::msleep(10);
                    if (::kill(process, 0) == 0) ADD_FAILURE() << "the server's process " << process << " outlived 60 s";
                }
            }
        } free{holders};
        std::string refusal = "too many connections for role \"" + login.toStdString() + '"';
        if (c.full == Full::RoleLimit) {
            ASSERT_TRUE(AdminNow()->ExecStatement("ALTER ROLE \"" + login + "\" CONNECTION LIMIT 1"));
        } else {
            refusal = "sorry, too many clients already";
            // Without SSL: two hundred handshakes would load the machine for
            // nothing this case looks at.
            const QString administrator = QString("host=%1 port=%2 dbname=postgres user=%3 sslmode=disable")
                                              .arg(QString::fromStdString(Server()->host))
                                              .arg(Server()->port)
                                              .arg(QString::fromStdString(Server()->superuser));
            for (ConnectCheck check; holders.size() < 1000;) {
                PGconn* held = ConnectOnce(administrator, 30000, check);
                if (held == nullptr) {
                    ASSERT_EQ(check.refusal, ConnectRefusal::TooManyConnections) << check.driverText.toStdString();
                    break;
                }
                holders.push_back(held);
            }
        }
        const auto refusals = [&] {
            const std::string log = qs::test::PgServerLog(*Server());
            int count = 0;
            for (std::size_t at = log.find(refusal); at != std::string::npos; at = log.find(refusal, at + 1)) ++count;
            return count;
        };
        // The server writes its log a moment later.
        const auto refusedSince = [&](int before, int atLeast) {
            QElapsedTimer logged;
            logged.start();
            while (refusals() - before < atLeast && logged.elapsed() < 5000) QThread::msleep(20);
            return refusals() - before;
        };
        const int before = refusals();
        std::thread stopper;
        if (c.stopSession)
            stopper = std::thread([&] {
                if (refusedSince(before, 1) >= 1) ::kill(session, SIGSTOP);
            });
        WatchDrops drops;
        QElapsedTimer clock;
        clock.start();
        const long result = db->QueryStrings(QString("SELECT 'slept' FROM pg_sleep(%1)").arg(kStatementSeconds), {}, rows);
        const qint64 took = clock.elapsed();
        const std::chrono::steady_clock::time_point returned = std::chrono::steady_clock::now();
        if (stopper.joinable()) stopper.join();
        if (c.stopSession) ::kill(session, SIGCONT);
        if (*c.told == '\0') {
            EXPECT_EQ(result, kOk) << db->LastError().toStdString();
            EXPECT_EQ(rows, std::vector<QString>{"slept"});
        } else {
            EXPECT_NE(result, kOk);
            // The wait and a login's, seen a look or two late, as the watch
            // measured it; nothing waited for once dropped.
            const std::vector<WatchDrops::Drop> dropped = drops.All();
            ASSERT_EQ(dropped.size(), 1u) << "the watch did not drop the connection once: "
                                          << db->LastError().toStdString();
            EXPECT_LT(dropped[0].waitedMs, (kWait + kConnect + 4) * 1000);
            EXPECT_LT(MsBetween(dropped[0].at, returned), 1000);
            ExpectToldAsLost(*db, false);
            EXPECT_TRUE(db->LastError().contains(c.told)) << db->LastError().toStdString();
        }
        if (*c.told == '\0') {
            const int refused = refusedSince(before, 1);
            EXPECT_GE(refused, 1);
            // A wait of silence before the first question, a wait after each
            // refusal before the next: over the statement as long as it
            // took the server (a busy machine's may take longer than asked).
            EXPECT_LE(refused, static_cast<int>(took / (kWait * 1000)));
            EXPECT_TRUE(drops.All().empty()) << "the statement's connection was dropped";
        } else {
            EXPECT_EQ(refusedSince(before, 1), 1);
        }
        if (c.full == Full::RoleLimit) {
            ASSERT_TRUE(AdminNow()->ExecStatement("ALTER ROLE \"" + login + "\" CONNECTION LIMIT -1"));
        }
    }
}

// A full server's statement waited for while its connection shows life,
// and the server then falls silent: the whole server frozen (its machine
// still acknowledges the connection), or the network to it through a relay
// whose own system acknowledges it. The connection's life says nothing of
// the server then: the call is still given up within the wait and a
// login's wait of the silence, as a silence of a server with room is.
TEST_P(ConnectionLossTest, AFullServerThatThenFallsSilentIsStillGivenUpWithinTheWait) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    qs::test::PgRelay relay(Server()->port);
    ASSERT_GT(relay.Port(), 0);
    const auto freeze = [this](bool frozen) {
        std::string why;
        EXPECT_TRUE(qs::test::FreezePgServer(*Server(), frozen, why)) << why;
    };
    struct Silence {
        const char* name;
        bool relayed;
        std::function<void(bool)> set;
    };
    const Silence silences[] = {
        {"the server frozen", false, freeze},
        {"the network silent", true, [&](bool on) { relay.Silence(on); }},
    };
    constexpr int kWait = 1, kConnect = 2;
    const std::string refusal = "too many connections for role \"" + login.toStdString() + '"';
    const auto refusals = [&] {
        const std::string log = qs::test::PgServerLog(*Server());
        int count = 0;
        for (std::size_t at = log.find(refusal); at != std::string::npos; at = log.find(refusal, at + 1)) ++count;
        return count;
    };
    for (const Silence& silence : silences) {
        SCOPED_TRACE(silence.name);
        ConnectionSettings settings = SettingsOf(login);
        if (silence.relayed) settings.port = relay.Port();
        settings.answerWaitSeconds = kWait;
        settings.options = QString("connect_timeout=%1").arg(kConnect);
        QString why;
        std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
        ASSERT_TRUE(db) << why.toStdString();
        ASSERT_TRUE(AdminNow()->ExecStatement("ALTER ROLE \"" + login + "\" CONNECTION LIMIT 1"));
        const int before = refusals();
        // Silent once the server refused the question as full.
        QElapsedTimer clock;
        std::atomic<qint64> silentAt{-1};
        std::thread silencer([&] {
            QElapsedTimer waited;
            waited.start();
            while (refusals() == before && waited.elapsed() < 8000) QThread::msleep(20);
            if (refusals() == before) return;
            silentAt.store(clock.elapsed());
            silence.set(true);
        });
        long result = kOk;
        qint64 took = 0;
        {
            qs::test::TimedRelease ends(std::chrono::seconds(12), [&] { silence.set(false); });
            clock.start();
            std::vector<QString> rows;
            result = db->QueryStrings("SELECT 'slept' FROM pg_sleep(16)", {}, rows);
            took = clock.elapsed();
            silencer.join();
        }
        ASSERT_GE(silentAt.load(), 0) << "the question was never refused";
        EXPECT_NE(result, kOk);
        EXPECT_LT(took - silentAt.load(), (kWait + kConnect + 4) * 1000) << took << " ms, silent at " << silentAt.load();
        ExpectToldAsLost(*db, false);
        ASSERT_TRUE(AdminNow()->ExecStatement("ALTER ROLE \"" + login + "\" CONNECTION LIMIT -1"));
    }
}

// A full server reached through a relay (a proxy, a TCP load balancer)
// whose own system answers the keepalive probes: the probes' answers say
// nothing of the flow beyond it. Its flow then lost there while new
// connections pass (the server refusing each question as full), a call is
// waited for no longer than the settings' FullServerWait in all, told as a
// silence: a read as dropped, a commit as one that may or may not have been
// stored (the server still holds it and may store it yet). A person may stop
// the wait sooner, told the same way. A statement that ends within the wait
// behind the relay, or runs past it on a connection made straight to the
// server (whose own system answers the probes), still ends ok.
TEST_P(ConnectionLossTest, AFullServerBehindARelayIsWaitedForNoLongerThanItsWait) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    qs::test::PgRelay relay(Server()->port);
    ASSERT_GT(relay.Port(), 0);
    constexpr int kWait = 1, kConnect = 2;
    enum class Then { Nothing, FlowLost, PersonStops };
    const struct {
        const char* name;
        bool relayed;
        int fullWait;
        Then then;
        bool commit;  // the call is a commit, held by the server as long as the statement
        double statementSeconds;
        const char* told;  // empty: the call ends ok
    } cases[] = {
        {"relayed, the flow lost during a read", true, 5, Then::FlowLost, false, 20,
         "could not be asked about it on a second connection: the server has too many connections (its limit, or "
         "this account's, is reached); it was then waited for 5 s in all, the longest a full server is waited for "
         "when only a relay or proxy on the way may be what shows that the connection lives. Try again once the "
         "server answers"},
        {"relayed, the flow lost during a commit", true, 5, Then::FlowLost, true, 20,
         "may or may not have been stored"},
        {"relayed, the person stops waiting", true, 60, Then::PersonStops, false, 20,
         "the server has too many connections (its limit, or this account's, is reached); the wait for it was "
         "stopped. Try again once the server answers"},
        {"relayed, a statement ending within the wait", true, 6, Then::Nothing, false, 3.5, ""},
        {"straight to the server, a statement running past the wait", false, 2, Then::Nothing, false, 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.commit) {
            // The commit runs as long as the statement would: a deferred
            // trigger on the table that hands out record ids.
            ASSERT_TRUE(AdminNow()->ExecStatement(
                QString("CREATE OR REPLACE FUNCTION qs_slow_commit() RETURNS trigger LANGUAGE plpgsql AS "
                        "'BEGIN PERFORM pg_sleep(%1); RETURN NULL; END'")
                    .arg(c.statementSeconds)));
            ASSERT_TRUE(AdminNow()->ExecStatement(
                "CREATE CONSTRAINT TRIGGER qs_slow_commit AFTER UPDATE ON PRIMARY_KEY_STORAGE_TBL DEFERRABLE "
                "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION qs_slow_commit()"));
        }
        ConnectionSettings settings = SettingsOf(login);
        if (c.relayed) settings.port = relay.Port();
        settings.answerWaitSeconds = kWait;
        settings.fullServerWaitSeconds = c.fullWait;
        settings.options = QString("connect_timeout=%1").arg(kConnect);
        QString why;
        std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
        ASSERT_TRUE(db && db->Login(&why)) << why.toStdString();
        const std::int64_t before = NextId(*db, "TEMPLATE_TBL");
        ASSERT_GT(before, 0);
        // The server full from now on: the session in hand holds the role's
        // only slot.
        ASSERT_TRUE(AdminNow()->ExecStatement("ALTER ROLE \"" + login + "\" CONNECTION LIMIT 1"));
        QElapsedTimer clock;
        std::atomic<qint64> actedAt{-1};
        // Once the call waits for the full server: the flow lost beyond the
        // relay, or the person's stop.
        std::thread actor([&] {
            if (c.then == Then::Nothing) return;
            QElapsedTimer waited;
            waited.start();
            while (AnswerWatch::FullServerWaits() == 0 && waited.elapsed() < 8000) QThread::msleep(20);
            if (AnswerWatch::FullServerWaits() == 0) return;
            actedAt.store(clock.elapsed());
            if (c.then == Then::FlowLost) relay.Forget();
            else EXPECT_TRUE(AnswerWatch::StopFullServerWaits());
        });
        long result = kOk;
        qint64 took = 0;
        {
            // Well past the wait, and short of the statement: a call waited
            // for as long as the loss lasts is seen to end ok, late.
            qs::test::TimedRelease ends(std::chrono::seconds(15), [&] { relay.Remember(); });
            clock.start();
            if (c.commit) {
                if ((result = db->BeginTransaction()) == kOk) {
                    std::int32_t id = 0;
                    if (!db->NextId("TEMPLATE_TBL", id)) result = kFail;
                    // Stored: the ids moved on (a look-up over a new
                    // connection, which the full server refuses).
                    const long committed =
                        db->CommitTransaction([&] { return NextId(*db, "TEMPLATE_TBL") > before ? 1L : 0L; });
                    if (result == kOk) result = committed;
                }
            } else {
                std::vector<QString> rows;
                result =
                    db->QueryStrings(QString("SELECT 'slept' FROM pg_sleep(%1)").arg(c.statementSeconds), {}, rows);
                if (result == kOk) {
                    EXPECT_EQ(rows, std::vector<QString>{"slept"});
                }
            }
            took = clock.elapsed();
            actor.join();
        }
        const std::string text = db->LastError().toStdString();
        if (*c.told == '\0') {
            EXPECT_EQ(result, kOk) << text;
        } else {
            ASSERT_GE(actedAt.load(), 0) << "the call never waited for the full server";
            EXPECT_NE(result, kOk);
            // The full server's wait (or the stop), seen a look or two
            // late; the commit's look-up refused at once.
            const qint64 due = c.then == Then::FlowLost ? c.fullWait * 1000 : actedAt.load();
            EXPECT_LT(took, due + 4000) << took << " ms, the loss or the stop at " << actedAt.load();
            EXPECT_NE(text.find(c.told), std::string::npos) << text;
            if (c.commit) {
                EXPECT_EQ(db->LastFailure(), Failure::OutcomeUnknown) << text;
                ExpectNoDriverText(text);
            } else {
                ExpectToldAsLost(*db, false);
            }
        }
        // No call waits any more, as soon as the watch looks.
        QElapsedTimer counted;
        counted.start();
        while (AnswerWatch::FullServerWaits() > 0 && counted.elapsed() < 2000) QThread::msleep(10);
        EXPECT_EQ(AnswerWatch::FullServerWaits(), 0);
        ASSERT_TRUE(AdminNow()->ExecStatement("ALTER ROLE \"" + login + "\" CONNECTION LIMIT -1"));
        relay.Remember();
        // The session the relay held goes, and its commit with it (the
        // trigger's table is free to change again).
        db.reset();
        EndSessions(login);
        if (c.commit) {
            ASSERT_TRUE(AdminNow()->ExecStatement("DROP TRIGGER qs_slow_commit ON PRIMARY_KEY_STORAGE_TBL"));
        }
    }
}

namespace {

// A network namespace of its own, its loopback up, with a TCP socket bound
// there to 127.0.0.1:port: the listening socket (-1 with a reason) and the
// namespace (a descriptor for setns). Made on a thread of its own, which
// alone enters it.
int ListenerInNewNetwork(int port, int& network, std::string& why) {
    int listening = -1;
    network = -1;
    std::thread([&] {
        if (::unshare(CLONE_NEWNET) != 0) {
            why = std::string("no network namespace of its own: ") + std::strerror(errno);
            return;
        }
        const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq lo{};
        std::strncpy(lo.ifr_name, "lo", IFNAMSIZ - 1);
        const bool up =
            control >= 0 && ::ioctl(control, SIOCGIFFLAGS, &lo) == 0 &&
            (lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP), ::ioctl(control, SIOCSIFFLAGS, &lo) == 0);
        if (control >= 0) ::close(control);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<std::uint16_t>(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (!up || fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            why = std::string("no listening socket in the namespace: ") + std::strerror(errno);
            if (fd >= 0) ::close(fd);
            return;
        }
        listening = fd;
        network = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    }).join();
    if (network < 0 && listening >= 0) {
        ::close(listening);
        listening = -1;
    }
    return listening;
}

}  // namespace

// A relay that keeps the server's address: the program reaches it at the
// very address and port where the server takes the relay's own connection,
// as through a tunnel from a port on the program's loopback to the same
// port on the server's (the relay here listens in a network namespace of its
// own, where the program's side is). The relay's system answers the probes
// while the flow beyond it is lost: the server's own address and port alone
// do not show that the program reached the server, and the full server's
// wait is bounded as behind any relay.
TEST_P(ConnectionLossTest, ARelayAtTheServersOwnAddressAndPortStillBoundsAFullServersWait) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    int network = -1;
    std::string why;
    const int listening = ListenerInNewNetwork(Server()->port, network, why);
    if (listening < 0) GTEST_SKIP() << why;
    qs::test::PgRelay relay(Server()->port, listening);
    ASSERT_EQ(relay.Port(), Server()->port);
    constexpr int kFullWait = 3;
    std::promise<void> loggedIn, full;
    std::future<void> fullNow = full.get_future();
    long result = kOk;
    qint64 took = 0;
    std::string text;
    // The program's side, in the relay's namespace: 127.0.0.1 and the
    // server's port reach the relay there.
    std::thread program([&] {
        if (::setns(network, CLONE_NEWNET) != 0) {
            ADD_FAILURE() << "setns: " << std::strerror(errno);
            loggedIn.set_value();
            return;
        }
        ConnectionSettings settings = SettingsOf(login);
        settings.answerWaitSeconds = 1;
        settings.fullServerWaitSeconds = kFullWait;
        settings.options = "connect_timeout=2";
        QString whyNot;
        std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &whyNot);
        const bool open = db && db->Login(&whyNot);
        EXPECT_TRUE(open) << whyNot.toStdString();
        loggedIn.set_value();
        if (!open) return;
        fullNow.wait();
        QElapsedTimer clock;
        clock.start();
        std::vector<QString> rows;
        result = db->QueryStrings("SELECT 'slept' FROM pg_sleep(20)", {}, rows);
        took = clock.elapsed();
        text = db->LastError().toStdString();
    });
    loggedIn.get_future().wait();
    EXPECT_GT(relay.Relayed(), 0);
    ASSERT_TRUE(AdminNow()->ExecStatement("ALTER ROLE \"" + login + "\" CONNECTION LIMIT 1"));
    full.set_value();
    {
        // Well past the wait: a call waited for as long as the loss lasts is
        // seen to end ok, late.
        qs::test::TimedRelease ends(std::chrono::seconds(15), [&] { relay.Remember(); });
        QElapsedTimer waited;
        waited.start();
        while (AnswerWatch::FullServerWaits() == 0 && waited.elapsed() < 8000) QThread::msleep(20);
        EXPECT_GT(AnswerWatch::FullServerWaits(), 0) << "the call never waited for the full server";
        relay.Forget();
        program.join();
    }
    ::close(network);
    EXPECT_NE(result, kOk);
    EXPECT_LT(took, kFullWait * 1000 + 4000) << took << " ms";
    EXPECT_NE(text.find("it was then waited for 3 s in all"), std::string::npos) << text;
    ASSERT_TRUE(AdminNow()->ExecStatement("ALTER ROLE \"" + login + "\" CONNECTION LIMIT -1"));
    relay.Remember();
    EndSessions(login);
}

// A FullServerWait shorter than AnswerWait: behind a relay, a full server's
// call is given up as soon as the server refuses the question, a silence of
// AnswerWait after it was sent; the words say how long it was waited for,
// not the shorter setting.
TEST_P(ConnectionLossTest, AFullServersWaitShorterThanTheAnswersIsToldAsLongAsItLasted) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    qs::test::PgRelay relay(Server()->port);
    ASSERT_GT(relay.Port(), 0);
    ConnectionSettings settings = SettingsOf(login);
    settings.port = relay.Port();
    settings.answerWaitSeconds = 3;
    settings.fullServerWaitSeconds = 1;
    settings.options = "connect_timeout=2";
    QString why;
    std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
    ASSERT_TRUE(db && db->Login(&why)) << why.toStdString();
    ASSERT_TRUE(AdminNow()->ExecStatement("ALTER ROLE \"" + login + "\" CONNECTION LIMIT 1"));
    QElapsedTimer clock;
    clock.start();
    std::vector<QString> rows;
    EXPECT_NE(db->QueryStrings("SELECT 'slept' FROM pg_sleep(20)", {}, rows), kOk);
    const qint64 took = clock.elapsed();
    const std::string text = db->LastError().toStdString();
    EXPECT_GE(took, 3000);
    EXPECT_NE(text.find("it did not answer within 3 s"), std::string::npos) << text;
    EXPECT_NE(text.find("it was then waited for 3 s in all"), std::string::npos) << text;
    ASSERT_TRUE(AdminNow()->ExecStatement("ALTER ROLE \"" + login + "\" CONNECTION LIMIT -1"));
    db.reset();
    EndSessions(login);
}

// A person's program shows the wait for a full server while it lasts: the
// watch's hook hears, naming the server, when the first call begins to wait
// for it and when none waits any more (here as its statement ends, well
// within the wait), once each.
TEST_P(ConnectionLossTest, TheHookHearsWhenTheWaitForAFullServerBeginsAndEnds) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    qs::test::PgRelay relay(Server()->port);
    ASSERT_GT(relay.Port(), 0);
    std::mutex lock;
    std::vector<std::pair<bool, std::string>> heard;
    AnswerWatch::SetFullServerWaitHook([&](bool waiting, const std::string& server) {
        std::lock_guard guard(lock);
        heard.emplace_back(waiting, server);
    });
    ConnectionSettings settings = SettingsOf(login);
    settings.port = relay.Port();
    settings.answerWaitSeconds = 1;
    settings.fullServerWaitSeconds = 60;
    settings.options = "connect_timeout=2";
    QString why;
    std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
    ASSERT_TRUE(db && db->Login(&why)) << why.toStdString();
    ASSERT_TRUE(AdminNow()->ExecStatement("ALTER ROLE \"" + login + "\" CONNECTION LIMIT 1"));
    std::vector<QString> rows;
    EXPECT_EQ(db->QueryStrings("SELECT 'slept' FROM pg_sleep(3.5)", {}, rows), kOk) << db->LastError().toStdString();
    QElapsedTimer counted;
    counted.start();
    while (AnswerWatch::FullServerWaits() > 0 && counted.elapsed() < 2000) QThread::msleep(10);
    AnswerWatch::SetFullServerWaitHook({});
    const std::string server = db->ServerName().toStdString();
    EXPECT_EQ(heard, (std::vector<std::pair<bool, std::string>>{{true, server}, {false, server}}));
    ASSERT_TRUE(AdminNow()->ExecStatement("ALTER ROLE \"" + login + "\" CONNECTION LIMIT -1"));
    db.reset();
    EndSessions(login);
}

// Between the program's calls the driver sends requests of its own: a
// query that goes frees its prepared statement on the server. A server
// frozen at that moment holds that request as long as a call's, and so does
// a firewall or NAT that forgot the connection while it was idle (the
// request lost on the way, the session on the server waiting for one): it is
// given up as soon; the next call connects again.
TEST_P(ConnectionLossTest, ARequestOfTheDriversOwnBetweenCallsIsGivenUpAsACallIs) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    qs::test::PgRelay relay(Server()->port);
    ASSERT_GT(relay.Port(), 0);
    const auto freeze = [this](bool frozen) {
        std::string why;
        EXPECT_TRUE(qs::test::FreezePgServer(*Server(), frozen, why)) << why;
    };
    struct Silence {
        const char* name;
        std::function<void(ConnectionSettings&)> route;
        std::function<void(bool)> set;
    };
    const Silence silences[] = {
        {"tcp, the server frozen", [](ConnectionSettings&) {}, freeze},
        {"unix socket, the server frozen",
         [this](ConnectionSettings& s) { s.host = QString::fromStdString(qs::test::PgSocketFolder(*Server())); },
         freeze},
        {"tcp, the connection alone forgotten on the way", [&](ConnectionSettings& s) { s.port = relay.Port(); },
         [&](bool on) { on ? relay.Forget() : relay.Remember(); }},
    };
    constexpr int kWait = 1, kConnect = 2;
    for (const Silence& silence : silences) {
        SCOPED_TRACE(silence.name);
        ConnectionSettings settings = SettingsOf(login);
        settings.answerWaitSeconds = kWait;
        settings.options = QString("connect_timeout=%1").arg(kConnect);
        silence.route(settings);
        QString why;
        std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
        ASSERT_TRUE(db) << why.toStdString();
        {
            QSqlQuery q;
            ASSERT_TRUE(db->Exec(q, "SELECT USER_ID FROM USER_TBL WHERE LOGIN_NAME = ?", {login}));
            silence.set(true);
            // Ended long after the request should have been given up, so
            // that one that waits for it is seen to rather than hang the test.
            qs::test::TimedRelease ends(std::chrono::seconds(30), [&] { silence.set(false); });
            QElapsedTimer clock;
            clock.start();
            q = QSqlQuery();
            // The settings' wait, then a login's, each seen a look or two
            // late; generous for a loaded machine, well short of the release.
            EXPECT_LT(clock.elapsed(), (kWait + kConnect + 8) * 1000);
        }
        std::vector<QString> rows;
        EXPECT_EQ(db->QueryStrings("SELECT session_user", {}, rows), kOk) << db->LastError().toStdString();
        EXPECT_EQ(rows, std::vector<QString>{login});
    }
}

// A manager closed while its watch asks the server about a silence (the
// server slow to answer both connections), right after the watch gave the
// question up, or after it dropped the connection: nothing of the watch is
// left reading or writing after its connection, nor the connection after
// its watch (the sanitizer build tells).
TEST_P(ConnectionLossTest, AManagerClosedWhileItsWatchAsksOrHasGivenUpLeavesNothingBehind) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    qs::test::PgRelay relay(Server()->port);
    ASSERT_GT(relay.Port(), 0);
    ConnectionSettings settings = SettingsOf(login);
    settings.port = relay.Port();
    settings.answerWaitSeconds = 1;
    QString why;
    std::vector<QString> rows;
    // Closed at once, its watch still asking; or once the watch saw the
    // answer and gave the question up.
    for (const int closeAfterMs : {0, 300}) {
        SCOPED_TRACE(closeAfterMs);
        std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
        ASSERT_TRUE(db) << why.toStdString();
        // Each answer comes 0.7 s late: the statement's after about 1.3 s,
        // while the second connection asking after it is still being made.
        relay.DelayAnswers(std::chrono::milliseconds(700));
        EXPECT_EQ(db->QueryStrings("SELECT 'slept' FROM pg_sleep(0.6)", {}, rows), kOk)
            << db->LastError().toStdString();
        relay.DelayAnswers(std::chrono::milliseconds(0));
        QThread::msleep(closeAfterMs);
        db.reset();
    }
    std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
    ASSERT_TRUE(db) << why.toStdString();
    relay.Silence(true);
    EXPECT_NE(db->QueryStrings("SELECT 1", {}, rows), kOk);
    EXPECT_EQ(db->LastFailure(), Failure::Lost);
    db.reset();
    relay.Silence(false);
}

// The server restarted (as a crash) and the sessions ended by an
// administrator while calls run, over TCP and the unix socket: no call is
// taken for a silent one, the connection is made again, and nothing of a
// watch or a connection is left behind (the sanitizer build tells).
TEST_P(ConnectionLossTest, CallsRunningWhileTheServerRestartsAndSessionsEndGoOnOverNewConnections) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    std::vector<std::shared_ptr<DatabaseManager>> managers;
    for (const bool unixSocket : {false, true}) {
        ConnectionSettings settings = SettingsOf(login);
        settings.answerWaitSeconds = 1;
        if (unixSocket) settings.host = QString::fromStdString(qs::test::PgSocketFolder(*Server()));
        QString why;
        managers.push_back(DatabaseManager::Open(settings, false, &why));
        ASSERT_TRUE(managers.back()) << why.toStdString();
    }
    std::atomic<bool> over{false};
    std::string failed;
    std::thread losses([&] {
        const qs::test::PgServer& server = *Server();
        for (int round = 0; round < 2 && failed.empty(); ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            if (!qs::test::StopPgServer(server, "immediate", failed) || !qs::test::StartPgServer(server, failed)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            // A connection of this thread's own (Qt's connections stay in theirs).
            {
                QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", "qs-test-ender");
                admin.setHostName(QString::fromStdString(server.host));
                admin.setPort(server.port);
                admin.setDatabaseName("postgres");
                admin.setUserName(QString::fromStdString(server.superuser));
                QSqlQuery end(admin);
                if (!admin.open() || !end.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '" +
                                               login + "'"))
                    failed = "the sessions could not be ended";
            }
            QSqlDatabase::removeDatabase("qs-test-ender");
        }
        over.store(true);
    });
    int calls = 0;
    while (!over.load()) {
        for (const auto& db : managers) {
            std::vector<QString> rows;
            std::int32_t id = 0;
            // A server going away ends its sessions at once: never a silence.
            if (db->QueryStrings("SELECT 'slept' FROM pg_sleep(0.02)", {}, rows) != kOk || !db->NextId("TEMPLATE_TBL", id)) {
                EXPECT_FALSE(db->LastError().contains("was dropped")) << db->LastError().toStdString();
                // Whatever the moment, told as a connection lost (never as a statement
                // that could not be run).
                EXPECT_TRUE(db->Lost()) << db->ServerName().toStdString() << ": " << db->LastError().toStdString();
            }
            ++calls;
        }
    }
    losses.join();
    ASSERT_TRUE(failed.empty()) << failed;
    EXPECT_GT(calls, 10);
    for (const auto& db : managers) {
        std::vector<QString> rows;
        EXPECT_EQ(db->QueryStrings("SELECT session_user", {}, rows), kOk) << db->LastError().toStdString();
        EXPECT_EQ(rows, std::vector<QString>{login});
    }
}

// A login the server refuses once the session ended (an administrator
// locked the account, changed its password, dropped or renamed the
// database, or the connections ran out): each told by its kind, from the
// server's code, at the next call and at a first login alike; and once the
// login is taken again, the same manager goes on with no new login call.
struct Refusal {
    const char* name;
    Failure kind;
    const char* told;
    std::function<void()> lock, unlock;
};

class LoginRefusalTest : public ConnectionLossTest {
protected:
    // A statement of the server's superuser on its maintenance database
    // (what renames a database cannot be connected to it).
    void Maintenance(const QString& sql) {
        const QString name = "qs-test-refusal";
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
            db.setHostName(QString::fromStdString(Server()->host));
            db.setPort(Server()->port);
            db.setDatabaseName("postgres");
            db.setUserName(QString::fromStdString(Server()->superuser));
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    void AsAdmin(const QString& sql) {
        std::shared_ptr<DatabaseManager> admin = AdminNow();
        ASSERT_TRUE(admin);
        ASSERT_TRUE(admin->ExecStatement(sql)) << admin->LastError().toStdString();
    }
    // The server reads its files again when told to, in its own time: the
    // next step begins once it has (a new session's pg_conf_load_time is
    // the server's own), so that a reload is never still to come while the
    // next one writes the hba file, nor a step meets the files before.
    void Reload() {
        const auto loaded = [&] {
            std::vector<QString> rows;
            std::shared_ptr<DatabaseManager> admin = AdminNow();
            if (!admin || admin->QueryStrings("SELECT CAST(pg_conf_load_time() AS VARCHAR)", {}, rows) != kOk ||
                rows.size() != 1)
                return QString();
            return rows[0];
        };
        const QString before = loaded();
        ASSERT_FALSE(before.isEmpty());
        AsAdmin("SELECT pg_reload_conf()");
        QElapsedTimer clock;
        clock.start();
        while (loaded() == before) {
            ASSERT_LT(clock.elapsed(), 30000) << "the server did not read its files again";
            QThread::msleep(20);
        }
    }
    // The hba file replaced whole (a new file renamed over it, the old
    // one's owner and mode kept): the server never reads half of it.
    void WriteHba(const QByteArray& content) {
        const std::string path = m_hbaFile.toStdString(), made = path + ".qs-new";
        struct stat old {};
        ASSERT_EQ(::stat(path.c_str(), &old), 0);
        QFile file(QString::fromStdString(made));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
        file.close();
        ASSERT_EQ(::chown(made.c_str(), old.st_uid, old.st_gid), 0);
        ASSERT_EQ(::chmod(made.c_str(), old.st_mode & 07777), 0);
        ASSERT_EQ(::rename(made.c_str(), path.c_str()), 0);
    }
    // The cluster asks the login for its password (scram) from now on; the
    // file is given back at the end.
    void AskPasswordOf(const QString& login) {
        std::vector<QString> rows;
        ASSERT_EQ(AdminNow()->QueryStrings("SELECT current_setting('hba_file')", {}, rows), kOk);
        ASSERT_EQ(rows.size(), 1u);
        m_hbaFile = rows[0];
        QFile file(m_hbaFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        m_hba = file.readAll();
        file.close();
        WriteHba(QString("host all \"%1\" 127.0.0.1/32 scram-sha-256\n").arg(login).toUtf8() + m_hba);
        Reload();
    }
    void TearDown() override {
        if (!m_hbaFile.isEmpty()) {
            WriteHba(m_hba);
            Reload();
        }
        ConnectionLossTest::TearDown();
    }
    static void ExpectRefused(const DatabaseManager& db, const Refusal& r, bool writing) {
        const QString text = db.LastError();
        EXPECT_TRUE(db.Lost()) << text.toStdString();
        EXPECT_EQ(db.LastFailure(), r.kind) << text.toStdString();
        EXPECT_TRUE(text.contains("was lost and could not be made again: " + QString(r.told))) << text.toStdString();
        EXPECT_EQ(text.contains("Nothing of this step was stored."), writing) << text.toStdString();
        ExpectNoDriverText(text.toStdString());
    }

    QString m_hbaFile;
    QByteArray m_hba;
};

TEST_P(LoginRefusalTest, ARefusedLoginIsToldByItsKindAndTheSameManagerGoesOnOnceItIsTaken) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    const QString role = '"' + login + '"';
    const Refusal refusals[] = {
        {"locked account", Failure::LoginRefused, "the server refused the login of \"" ,
         [&] { AsAdmin("ALTER ROLE " + role + " NOLOGIN"); },
         [&] { AsAdmin("ALTER ROLE " + role + " LOGIN"); }},
        {"password changed", Failure::LoginRefused, "the server refused the login of \"",
         [&] { AsAdmin("ALTER ROLE " + role + " PASSWORD 'changed'"); },
         [&] { AsAdmin("ALTER ROLE " + role + " PASSWORD 'right'"); }},
        {"database gone", Failure::NoDatabase, "the server has no database \"",
         [&] {
             Maintenance(QString("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE datname = '%1'")
                             .arg(m_databaseName));
             Maintenance(QString("ALTER DATABASE %1 RENAME TO %1_gone").arg(m_databaseName));
         },
         [&] {
             Maintenance(QString("ALTER DATABASE %1_gone RENAME TO %1").arg(m_databaseName));
         }},
        {"connections used up", Failure::TooManyConnections, "the server has too many connections",
         [&] { AsAdmin("ALTER ROLE " + role + " CONNECTION LIMIT 0"); },
         [&] { AsAdmin("ALTER ROLE " + role + " CONNECTION LIMIT -1"); }},
    };
    AsAdmin("ALTER ROLE " + role + " PASSWORD 'right'");
    AskPasswordOf(login);
    ConnectionSettings settings = SettingsOf(login);
    settings.options = "password=right";
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        QString why;
        std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
        ASSERT_TRUE(db) << why.toStdString();
        ASSERT_TRUE(db->Login(&why)) << why.toStdString();
        r.lock();
        // A database renamed had its sessions ended first.
        if (r.kind != Failure::NoDatabase) EndSessions(login);
        QString query;
        EXPECT_LT(db->GroupQuery(db->Login().groupId, query), 0);
        ExpectRefused(*db, r, false);
        std::int32_t id = 0;
        EXPECT_FALSE(db->NextId("TEMPLATE_TBL", id));
        ExpectRefused(*db, r, true);
        // A first login meets the same refusal, told the same way.
        EXPECT_FALSE(DatabaseManager::Open(settings, false, &why));
        EXPECT_TRUE(why.startsWith("Cannot connect to the database server")) << why.toStdString();
        EXPECT_TRUE(why.contains(r.told)) << why.toStdString();
        ExpectNoDriverText(why.toStdString());
        r.unlock();
        EXPECT_EQ(db->GroupQuery(db->Login().groupId, query), kOk) << db->LastError().toStdString();
        EXPECT_EQ(query, "/Auto/East");
        EXPECT_EQ(db->AccountName(), login);
        EXPECT_TRUE(db->NextId("TEMPLATE_TBL", id)) << db->LastError().toStdString();
    }
}

// Each login the server refuses is one failed attempt in its log, whoever
// asks: a first login, a reconnection, a second connection. A rule that
// locks an account after so many failures counts what the person tried.
// A server that offers SSL as well: libpq, told to prefer SSL (its
// default), would send the refused password once more without it.
TEST_P(LoginRefusalTest, ARefusedPasswordIsOneFailedAttemptOfTheAccount) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    const QString role = '"' + login + '"';
    AskPasswordOf(login);
    AsAdmin("ALTER SYSTEM SET log_connections = on");
    Reload();
    // A certificate of the server's own, owned by the server's account
    // (made within a minute, or the test fails rather than waits).
    const auto offerSsl = [&] {
        const std::string data = Server()->dataDir;
        ASSERT_EQ(std::system(("timeout 60 openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
                               "-keyout '" +
                               data + "/server.key' -out '" + data + "/server.crt' >/dev/null 2>&1")
                                  .c_str()),
                  0);
        struct stat owner {};
        ASSERT_EQ(::stat(data.c_str(), &owner), 0);
        for (const char* file : {"/server.key", "/server.crt"}) {
            ASSERT_EQ(::chown((data + file).c_str(), owner.st_uid, owner.st_gid), 0);
            ASSERT_EQ(::chmod((data + file).c_str(), 0600), 0);
        }
        AsAdmin("ALTER SYSTEM SET ssl = on");
        Reload();
    };
    const std::string failure = "password authentication failed for user \"" + login.toStdString() + '"';
    const auto failures = [&] {
        const std::string log = qs::test::PgServerLog(*Server());
        int count = 0;
        for (std::size_t at = log.find(failure); at != std::string::npos; at = log.find(failure, at + 1)) ++count;
        return count;
    };
    for (const bool ssl : {false, true}) {
        SCOPED_TRACE(ssl ? "a server offering SSL" : "a server without SSL");
        if (ssl) offerSsl();
        AsAdmin("ALTER ROLE " + role + " PASSWORD 'right'");
        ConnectionSettings settings = SettingsOf(login);
        settings.options = "password=right";
        QString why;
        std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
        ASSERT_TRUE(db) << why.toStdString();
        ASSERT_TRUE(db->Login(&why)) << why.toStdString();
        std::vector<QString> used;
        ASSERT_EQ(db->QueryStrings("SELECT CAST(ssl AS VARCHAR) FROM pg_stat_ssl WHERE pid = pg_backend_pid()", {}, used),
                  kOk);
        ASSERT_EQ(used, std::vector<QString>{ssl ? "true" : "false"});
        AsAdmin("ALTER ROLE " + role + " PASSWORD 'changed'");
        const struct {
            const char* name;
            std::function<QString()> refused;
        } attempts[] = {
            {"a first login",
             [&] {
                 EXPECT_FALSE(DatabaseManager::Open(settings, false, &why));
                 return why;
             }},
            {"a reconnection",
             [&] {
                 EndSessions(login);
                 QString query;
                 EXPECT_LT(db->GroupQuery(db->Login().groupId, query), 0);
                 return db->LastError();
             }},
            {"a second connection",
             [&] {
                 EXPECT_FALSE(db->OpenSecond(&why));
                 return why;
             }},
        };
        for (const auto& attempt : attempts) {
            SCOPED_TRACE(attempt.name);
            const int before = failures();
            const QString told = attempt.refused();
            EXPECT_EQ(failures() - before, 1);
            EXPECT_TRUE(told.contains("the server refused the login of \"" + login + '"')) << told.toStdString();
        }
    }
    AsAdmin("ALTER SYSTEM RESET ssl");
    AsAdmin("ALTER SYSTEM RESET log_connections");
    Reload();
}

// The password changed after the login: the watch's question after a
// silence is refused. That never ends the bound: a long statement is given
// up within the settings' wait and a login's, and so is a server frozen
// afterwards, in words saying which.
TEST_P(LoginRefusalTest, APasswordChangedAfterTheLoginNeverSwitchesTheBoundOff) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    const QString role = '"' + login + '"';
    AsAdmin("ALTER ROLE " + role + " PASSWORD 'right'");
    AskPasswordOf(login);
    constexpr int kWait = 1, kConnect = 2;
    ConnectionSettings settings = SettingsOf(login);
    settings.answerWaitSeconds = kWait;
    settings.options = QString("password=right;connect_timeout=%1").arg(kConnect);
    const struct {
        const char* name;
        const char* statement;
        bool frozen;
        const char* told;
    } silences[] = {
        {"a long statement", "SELECT 'slept' FROM pg_sleep(12)", false,
         "and the server could not be asked about it on a second connection: the server refused the login of"},
        {"the server frozen", "SELECT 'answered'", true, "the server did not answer a second connection either"},
    };
    for (const auto& silence : silences) {
        SCOPED_TRACE(silence.name);
        AsAdmin("ALTER ROLE " + role + " PASSWORD 'right'");
        QString why;
        std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
        ASSERT_TRUE(db) << why.toStdString();
        // A statement whose question is refused comes first: it must not
        // leave the next silence unbounded.
        AsAdmin("ALTER ROLE " + role + " PASSWORD 'changed'");
        std::vector<QString> rows;
        if (silence.frozen) {
            EXPECT_EQ(db->QueryStrings("SELECT 'slept' FROM pg_sleep(1.6)", {}, rows), kOk);
            std::string failed;
            ASSERT_TRUE(qs::test::FreezePgServer(*Server(), true, failed)) << failed;
        }
        {
            qs::test::TimedRelease ends(std::chrono::seconds(30), [&] {
                std::string ignored;
                if (silence.frozen) qs::test::FreezePgServer(*Server(), false, ignored);
            });
            QElapsedTimer clock;
            clock.start();
            EXPECT_NE(db->QueryStrings(silence.statement, {}, rows), kOk);
            EXPECT_LT(clock.elapsed(), (kWait + kConnect + 6) * 1000);
        }
        ExpectToldAsLost(*db, false);
        EXPECT_TRUE(db->LastError().contains(silence.told)) << db->LastError().toStdString();
    }
}

// A host list with a standby first, the login asking for a server that
// takes writes (target_session_attrs=read-write), the password asked by
// both: the standby takes the password and is passed over, as libpq passes
// it over, for the primary, which takes it too. The session is the
// primary's, at the login and when the connection is made again.
TEST_P(LoginRefusalTest, AStandbyFirstInAHostListPassesTheLoginToThePrimary) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    AsAdmin("ALTER ROLE \"" + login + "\" PASSWORD 'right'");
    AskPasswordOf(login);
    // Made now, the standby has the role, its password and the rule that asks it.
    qs::test::PgServer standby;
    std::string why;
    ASSERT_TRUE(qs::test::StartPgStandby(*Server(), standby, why)) << why;
    const struct StopStandby {
        const qs::test::PgServer& server;
        ~StopStandby() { qs::test::StopPgStandby(server); }
    } stopStandby{standby};
    ConnectionSettings settings = SettingsOf(login);
    settings.host = "127.0.0.1,127.0.0.1";
    settings.options =
        QString("port=%1,%2;target_session_attrs=read-write;password=right").arg(standby.port).arg(Server()->port);
    QString told;
    std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &told);
    ASSERT_TRUE(db) << told.toStdString();
    ASSERT_TRUE(db->Login(&told)) << told.toStdString();
    const auto server = [&] {
        std::vector<QString> rows;
        EXPECT_EQ(db->QueryStrings("SELECT CAST(inet_server_port() AS VARCHAR) || ' ' || "
                                   "CAST(pg_is_in_recovery() AS VARCHAR)",
                                   {}, rows),
                  kOk)
            << db->LastError().toStdString();
        return rows;
    };
    const std::vector<QString> primary{QString("%1 false").arg(Server()->port)};
    EXPECT_EQ(server(), primary);
    EndSessions(login);
    EXPECT_EQ(server(), primary);
    std::int32_t id = 0;
    EXPECT_TRUE(db->NextId("TEMPLATE_TBL", id)) << db->LastError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, ConnectionLossTest, ::testing::Values(Engine::PostgreSQL), qs::test::EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, LoginRefusalTest, ::testing::Values(Engine::PostgreSQL), qs::test::EngineName);

}  // namespace
