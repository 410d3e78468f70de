// Only silence is cut: a PostgreSQL server that works on a statement, keeps
// it waiting on a colleague's lock, or takes a request over a slow line is
// waited for past the settings' wait, over TCP and over the server's unix
// socket alike. (A server that answers nothing is cut: ConnectionLossTest.)
// The wait is the settings' shortest, so that each case is over in seconds.
#include <QByteArray>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <fstream>

#include "DatabaseTestFixture.h"
#include "PgRelay.h"
#include "QsProfile.h"
#include "TestEnvironment.h"

using namespace qs::db;
using qs::test::DatabaseTest;

namespace {

constexpr int kWaitSeconds = 1;

struct Route {
    const char* name;
    bool unixSocket;
};
const Route kRoutes[] = {{"tcp", false}, {"unix socket", true}};

class AnswerWaitTest : public DatabaseTest {
protected:
    // The analyst's connection with the short wait: over TCP to port (the
    // server's own when 0), or over the server's unix socket.
    std::shared_ptr<DatabaseManager> ConnectWithShortWait(const QString& login, bool unixSocket, int port = 0) {
        ConnectionSettings s = SettingsOf(login);
        s.answerWaitSeconds = kWaitSeconds;
        if (unixSocket) s.host = QString::fromStdString(qs::test::PgSocketFolder(*Server()));
        if (port != 0) s.port = port;
        QString why;
        std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(s, false, &why);
        EXPECT_TRUE(db) << why.toStdString();
        return db;
    }
};

TEST_P(AnswerWaitTest, AStatementTheServerWorksOnPastTheWaitCompletes) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        std::shared_ptr<DatabaseManager> db = ConnectWithShortWait(login, route.unixSocket);
        ASSERT_TRUE(db);
        QElapsedTimer clock;
        clock.start();
        std::vector<QString> rows;
        EXPECT_EQ(db->QueryStrings("SELECT 'slept' FROM pg_sleep(2.5)", {}, rows), kOk) << db->LastError().toStdString();
        EXPECT_EQ(rows, std::vector<QString>{"slept"});
        EXPECT_GE(clock.elapsed(), 2500);
    }
}

// The wait sets the connection's keepalive probes (half the wait idle, a
// quarter between probes), which the system takes up to a limit of its
// own (32767 s): a long wait, up to the longest the settings keep, still
// connects, and so does one whose probes the options set themselves.
TEST_P(AnswerWaitTest, AnyWaitTheSettingsHoldConnects) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    const struct {
        int wait;
        const char* options;
    } cases[] = {{30, ""}, {86400, ""}, {2000000, ""}, {86400, "keepalives_idle=7200"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.wait) + " s " + c.options);
        ConnectionSettings s = SettingsOf(login);
        s.answerWaitSeconds = c.wait;
        s.options = c.options;
        QString why;
        std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(s, false, &why);
        ASSERT_TRUE(db) << why.toStdString();
        std::vector<QString> rows;
        EXPECT_EQ(db->QueryStrings("SELECT 'here'", {}, rows), kOk) << db->LastError().toStdString();
        EXPECT_EQ(rows, std::vector<QString>{"here"});
    }
}

// The statement waits for a colleague's row past the watch's wait: it ends
// as the program's own lock wait ends it, busy, on a connection that stays.
TEST_P(AnswerWaitTest, ALockWaitPastTheWaitIsToldBusy) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    const QString take = "UPDATE PRIMARY_KEY_STORAGE_TBL SET NEXT_ID = NEXT_ID WHERE TABLE_NAME = 'TEMPLATE_TBL'";
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        std::shared_ptr<DatabaseManager> db = ConnectWithShortWait(login, route.unixSocket);
        ASSERT_TRUE(db);
        // The program's lock wait (10 s) made shorter, still well past the watch's.
        db->SetBusyWait(2500);
        ASSERT_EQ(AdminDb().BeginTransaction(), kOk);
        QSqlQuery held;
        ASSERT_TRUE(AdminDb().Exec(held, take)) << AdminDb().LastError().toStdString();
        QElapsedTimer clock;
        clock.start();
        QSqlQuery q;
        EXPECT_FALSE(db->Exec(q, take));
        EXPECT_GE(clock.elapsed(), 2500);
        EXPECT_TRUE(db->Busy()) << db->LastError().toStdString();
        EXPECT_EQ(db->LastError(), QString::fromUtf8(kBusyText));
        EXPECT_EQ(AdminDb().RollbackTransaction(), kOk);
        EXPECT_TRUE(db->Exec(q, take)) << db->LastError().toStdString();
    }
}

// A template or list body goes hex-encoded, twice its size: over a line
// that takes the program's bytes slowly it is still being sent long past
// the wait. Its bytes being taken is progress: the server is not even
// asked about the session.
TEST_P(AnswerWaitTest, ABodyTakenSlowlyIsSentWithoutAskingTheServer) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    qs::test::PgRelay relay(Server()->port);
    ASSERT_GT(relay.Port(), 0);
    relay.SlowProgram(32 * 1024);
    std::shared_ptr<DatabaseManager> db = ConnectWithShortWait(login, false, relay.Port());
    ASSERT_TRUE(db);
    const int connections = relay.Relayed();
    // 40 KB as 80 KB of hex: about two and a half seconds.
    const QByteArray body(40 * 1024, 'q');
    QElapsedTimer clock;
    clock.start();
    std::vector<QString> rows;
    EXPECT_EQ(db->QueryStrings("SELECT CAST(length(CAST(? AS BYTEA)) AS VARCHAR)", {body}, rows), kOk)
        << db->LastError().toStdString();
    EXPECT_EQ(rows, std::vector<QString>{"40960"});
    EXPECT_GT(clock.elapsed(), 2 * kWaitSeconds * 1000);
    EXPECT_EQ(relay.Relayed(), connections);
}

std::vector<std::string>& ToldSettings() {
    static std::vector<std::string> told;
    return told;
}

// A wait's setting is read as seconds, or as a time with its unit: a word,
// or a number below 0, is not taken for 0 (no limit) nor a number of
// minutes for as many seconds. Anything but a bare number is told once,
// naming the file and the key and what is taken, however often the
// settings are read; a bare number, 0 (no limit) too, is not told.
TEST(AWaitsSetting, IsTheTimeMeantOrItsDefaultAndToldOnceWhereNotPlain) {
    const struct {
        const char* key;
        const char* value;
        int seconds;
        bool told;
    } cases[] = {
        {"FullServerWait", "300", 300, false},      {"FullServerWait", "0", 0, false},
        {"FullServerWait", "abc", 300, true},       {"FullServerWait", "-1", 300, true},
        {"FullServerWait", "five", 300, true},      {"FullServerWait", "5m", 300, true},
        {"FullServerWait", "10 minutes", 600, true}, {"AnswerWait", "30", 30, false},
        {"AnswerWait", "0", 0, false},              {"AnswerWait", "abc", 30, true},
        {"AnswerWait", "-5", 30, true},             {"AnswerWait", "1 min", 60, true},
    };
    const std::string dir = qs::test::MakeTempDir("waits");
    qs::profile::SetReadFailureReport([](const std::string& message) { ToldSettings().push_back(message); });
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        const std::string profile = dir + "/qstoneee" + std::to_string(++n) + ".ini";
        std::ofstream(profile) << "[Enterprise Database]\nEngine=PostgreSQL\n" << c.key << "=" << c.value << "\n";
        ToldSettings().clear();
        for (int read = 0; read < 2; ++read) {
            const ConnectionSettings s = ConnectionSettings::FromProfile(profile);
            const bool answer = std::string(c.key) == "AnswerWait";
            EXPECT_EQ(answer ? s.answerWaitSeconds : s.fullServerWaitSeconds, c.seconds);
            EXPECT_EQ(answer ? s.fullServerWaitSeconds : s.answerWaitSeconds,
                      answer ? ConnectionSettings::kDefaultFullServerWaitSeconds
                             : ConnectionSettings::kDefaultAnswerWaitSeconds);
        }
        EXPECT_EQ(ToldSettings().size(), c.told ? 1u : 0u);
        if (!c.told || ToldSettings().empty()) continue;
        const std::string& told = ToldSettings().front();
        for (const std::string& part : {profile, std::string(c.key) + "=" + c.value, std::to_string(c.seconds) + " seconds"})
            EXPECT_NE(told.find(part), std::string::npos) << told << "\n  lacks: " << part;
    }
    qs::profile::SetReadFailureReport(nullptr);
}

// A wait past the longest the connection's watch counts is held to it.
TEST(AWaitsSetting, IsHeldToTheLongestTheWatchCounts) {
    const std::string profile = qs::test::MakeTempDir("waits") + "/qstoneee.ini";
    std::ofstream(profile) << "[Enterprise Database]\nEngine=PostgreSQL\nAnswerWait=99999999999\nFullServerWait=1000 hours\n";
    qs::profile::SetReadFailureReport([](const std::string&) {});
    const ConnectionSettings s = ConnectionSettings::FromProfile(profile);
    qs::profile::SetReadFailureReport(nullptr);
    EXPECT_EQ(s.answerWaitSeconds, ConnectionSettings::kLongestWaitSeconds);
    EXPECT_EQ(s.fullServerWaitSeconds, ConnectionSettings::kLongestWaitSeconds);
}

// The relay and the socket folder are the server's: an SQLite file has no wait.
INSTANTIATE_TEST_SUITE_P(Engines, AnswerWaitTest, ::testing::Values(Engine::PostgreSQL), qs::test::EngineName);

}  // namespace
