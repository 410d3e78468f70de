// A PostgreSQL server that goes away under a running manager: restarted by
// an administrator (pg_ctl -m fast), crashed (-m immediate), or the session
// ended alone (pg_terminate_backend, as an idle timeout does). The statement
// in hand fails in plain words; the next one connects again by itself as the
// same login; a transaction the loss cut short is never carried on over the
// new connection. Each case stops its server, so it runs on a cluster of its
// own process (an SQLite file has no connection to lose).
#include <QSqlQuery>

#include <functional>

#include "DatabaseTestFixture.h"

using namespace qs::db;
using qs::test::DatabaseTest;

namespace {

enum class Loss { FastRestart, ImmediateRestart, SessionEnded };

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
        EXPECT_TRUE(admin) << why.toStdString();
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
    // What a user reads about a lost connection: plain words, no driver text.
    static void ExpectToldAsLost(const DatabaseManager& db) {
        const std::string text = db.LastError().toStdString();
        EXPECT_TRUE(db.Lost()) << text;
        EXPECT_FALSE(db.Busy()) << text;
        EXPECT_NE(text.find("The connection to the database server"), std::string::npos) << text;
        EXPECT_NE(text.find("nothing of this step was stored"), std::string::npos) << text;
        for (const char* driver : {"server closed", "QPSQL", "terminating connection", "FATAL", "Cannot prepare"})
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
        ExpectToldAsLost(*db);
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
// its read and its transaction asked again over a new connection.
TEST_P(ConnectionLossTest, TheFirstCallAfterAnUnnoticedLossWorksAtOnce) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    for (const LossCase& c : kLosses) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<DatabaseManager> db = Connect(login);
        ASSERT_TRUE(db);
        Lose(c.loss, login, [] {});
        QString why;
        EXPECT_TRUE(db->MayUpdateProfileData(&why)) << why.toStdString();
        EXPECT_EQ(db->AccountName(), login);
        Lose(c.loss, login, [] {});
        std::int32_t id = 0;
        EXPECT_TRUE(db->NextId("TEMPLATE_TBL", id)) << db->LastError().toStdString();
        EXPECT_FALSE(db->Lost());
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
        ExpectToldAsLost(*db);
        EXPECT_TRUE(db->LastError().contains("could not be made again")) << db->LastError().toStdString();
        EXPECT_EQ(db->LastError().indexOf("Connection refused"), -1) << db->LastError().toStdString();
    }
    QString why;
    EXPECT_FALSE(db->OpenSecond(&why));
    EXPECT_TRUE(why.contains("could not be made again")) << why.toStdString();
    EXPECT_EQ(why.indexOf("Connection refused"), -1) << why.toStdString();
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

INSTANTIATE_TEST_SUITE_P(Engines, ConnectionLossTest, ::testing::Values(Engine::PostgreSQL), qs::test::EngineName);

}  // namespace
