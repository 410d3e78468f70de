// A script's document over a PostgreSQL server that goes away and comes
// back (an administrator's restart, a crash, the session ended alone): the
// save tried while the server is down is told as a lost connection, never
// as rights nor in the driver's words, and keeps the document; with no new
// login the same document then saves, one version further (after an ended
// session at once), and a template loads again. A
// person's File > Save Data in the window meets the same. The server is
// stopped, so the cases run on a cluster of their own process.
#include <QSqlQuery>

#include <utility>

#include "CDataObject.h"
#include "ScriptingServerDatabaseTest.h"

namespace {

enum class Loss { FastRestart, ImmediateRestart, SessionEnded, RoleLocked };

class ScriptingServerReconnectEnginesTest : public qs::test::ScriptingServerDatabaseTest {
protected:
    ScriptingServerReconnectEnginesTest() { m_privateServer = true; }

    void SetUp() override {
        ScriptingServerDatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        m_template = StoreTemplateWithEast();
    }
    void TearDown() override {
        // A case that failed while its server was down leaves it running
        // for the next case of this process.
        std::string why;
        if (m_down) {
            EXPECT_TRUE(qs::test::StartPgServer(*Server(), why)) << why;
        }
        ScriptingServerDatabaseTest::TearDown();
    }

    // The template "Auto" and the data of /Auto/East at 12/31/2024, stored by ann.
    long StoreTemplateWithEast() {
        CProjectDoc maker;
        qs::db::DatabaseVantor* vantor = NewProject(maker);
        if (vantor == nullptr) return 0;
        vantor->Template().SetName("Auto");
        EXPECT_TRUE(vantor->Template().SaveAs(true)) << vantor->Template().GetLastError();
        maker.GetProject()->FindDataObject(101000001, NET)->SetAt(0, 0, 100);
        vantor->Data().SetProfile("/Auto/East");
        vantor->Data().SetEvalDate(45657);
        EXPECT_TRUE(vantor->Data().SaveAs(true)) << vantor->Data().GetLastError();
        return vantor->Template().GetID();
    }
    // A connection of the administrator made now (the fixture's own went
    // with the server).
    std::shared_ptr<qs::db::DatabaseManager> AdminNow() {
        QString why;
        std::shared_ptr<qs::db::DatabaseManager> admin = qs::db::DatabaseManager::Open(m_adminSettings, false, &why);
        EXPECT_TRUE(admin) << why.toStdString();
        return admin;
    }
    // The stored record of /Auto/East: its version and its first cell.
    std::pair<int, double> East() {
        std::shared_ptr<qs::db::DatabaseManager> admin = AdminNow();
        QSqlQuery q;
        if (!admin || !admin->Exec(q, "SELECT ROW_VERSION FROM PROFILE_DATA_TBL WHERE PROFILE_NAME = '/Auto/East'") ||
            !q.next())
            return {-1, 0};
        const int version = q.value(0).toInt();
        // The cell as a fresh load shows it.
        CProjectDoc reader;
        std::shared_ptr<IKDVDatabaseManager> manager = Connect(m_login);
        EXPECT_GE(reader.InitWithDatabaseManager(&manager), 0);
        auto* vantor = dynamic_cast<qs::db::DatabaseVantor*>(reader.GetProject()->GetCKDVVantor());
        if (vantor == nullptr) return {version, 0};
        vantor->Template().SetID(m_template);
        EXPECT_TRUE(vantor->Template().Load()) << vantor->Template().GetLastError();
        vantor->Data().SetStructID(m_template);
        vantor->Data().SetProfile("/Auto/East");
        vantor->Data().SetEvalDate(45657);
        EXPECT_TRUE(vantor->Data().Load()) << vantor->Data().GetLastError();
        double value = 0;
        std::uint8_t flags = 0;
        reader.GetProject()->FindDataObject(101000001, NET)->GetAt(0, 0, value, flags);
        return {version, value};
    }
    void Lose(Loss loss) {
        std::string why;
        switch (loss) {
        case Loss::FastRestart:
        case Loss::ImmediateRestart:
            m_down = true;
            ASSERT_TRUE(qs::test::StopPgServer(*Server(), loss == Loss::FastRestart ? "fast" : "immediate", why))
                << why;
            break;
        case Loss::RoleLocked:
        case Loss::SessionEnded: {
            std::shared_ptr<qs::db::DatabaseManager> admin = AdminNow();
            ASSERT_TRUE(admin);
            // An administrator locks the account and ends its sessions.
            if (loss == Loss::RoleLocked) {
                ASSERT_TRUE(admin->ExecStatement(QString("ALTER ROLE \"%1\" NOLOGIN").arg(m_login)))
                    << admin->LastError().toStdString();
            }
            QSqlQuery q;
            ASSERT_TRUE(admin->Exec(q,
                                    "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE usename = ?",
                                    {m_login}))
                << admin->LastError().toStdString();
            break;
        }
        }
    }
    void ComeBack(Loss loss) {
        std::string why;
        if (loss == Loss::RoleLocked) {
            std::shared_ptr<qs::db::DatabaseManager> admin = AdminNow();
            ASSERT_TRUE(admin);
            ASSERT_TRUE(admin->ExecStatement(QString("ALTER ROLE \"%1\" LOGIN").arg(m_login)))
                << admin->LastError().toStdString();
            return;
        }
        if (loss == Loss::SessionEnded) return;
        ASSERT_TRUE(qs::test::StartPgServer(*Server(), why)) << why;
        m_down = false;
    }
    // The save's words: lost, why it was not made again (a server that
    // cannot be reached, an account it refuses), and the document kept.
    static void ExpectToldAsLost(const QString& told, Loss loss) {
        EXPECT_TRUE(told.contains("Failure while saving data to the database")) << told.toStdString();
        EXPECT_TRUE(told.contains("The connection to the database server")) << told.toStdString();
        EXPECT_TRUE(told.contains(loss == Loss::RoleLocked ? "the server refused the login of"
                                                           : "the server cannot be reached"))
            << told.toStdString();
        EXPECT_TRUE(told.contains("The open document is kept with its changes")) << told.toStdString();
        for (const char* wrong : {"rights", "server closed", "QPSQL", "Cannot prepare", "terminating", "reload the data",
                                  "FATAL", "not permitted", "Connection refused"})
            EXPECT_FALSE(told.contains(QLatin1String(wrong))) << wrong << "\n" << told.toStdString();
    }

    // The scenario of every loss: a typed change, the save while the
    // connection is gone, the same document saved once it is back, with no
    // new login; then a template loads.
    void SaveAcross(Loss loss) {
        ASSERT_GT(m_template, 0);
        ASSERT_TRUE(LoadManager()) << Log().toStdString();
        const long doc = m_server->LoadTemplate(m_template);
        ASSERT_GT(doc, 0) << Log().toStdString();
        ASSERT_TRUE(m_server->LoadQuery(doc, "/Auto/East", m_template)) << Log().toStdString();
        CProjectDoc* d = m_server->FindProjectDoc(doc);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->GetProject()->FindDataObject(101000001, NET)->SetAt(0, 0, 4321), 0);
        const std::size_t documents = m_projects->Documents().size();

        Lose(loss);
        const qsizetype before = Log().size();
        // An ended session is made again at once; a server down or a
        // locked account is told.
        if (loss != Loss::SessionEnded) {
            EXPECT_FALSE(m_server->SaveData(doc));
            ExpectToldAsLost(Log().mid(before), loss);
            ComeBack(loss);
        }

        // The document is the one the user typed in; the record is as it was.
        ASSERT_EQ(m_server->FindProjectDoc(doc), d);
        double typed = 0;
        std::uint8_t flags = 0;
        d->GetProject()->FindDataObject(101000001, NET)->GetAt(0, 0, typed, flags);
        EXPECT_EQ(typed, 4321);
        EXPECT_EQ(East(), std::make_pair(1, 100.0));

        EXPECT_TRUE(m_server->SaveData(doc)) << Log().mid(before).toStdString();
        EXPECT_EQ(East(), std::make_pair(2, 4321.0));
        EXPECT_GT(m_server->LoadTemplate(m_template), 0) << Log().mid(before).toStdString();
        EXPECT_EQ(m_projects->Documents().size(), documents + 1);
    }
    // The same for a person in the window: File > Save Data.
    void WindowSaveAcross(Loss loss) {
        ASSERT_GT(m_template, 0);
        ASSERT_TRUE(LoadManager()) << Log().toStdString();
        const long doc = m_server->LoadTemplate(m_template);
        ASSERT_TRUE(m_server->LoadQuery(doc, "/Auto/East", m_template)) << Log().toStdString();
        CProjectDoc* d = m_server->FindProjectDoc(doc);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->GetProject()->FindDataObject(101000001, NET)->SetAt(0, 0, 777), 0);
        // The boxes a person sees over the program's main window.
        m_main.show();
        qs::fw::SetMainWindow(m_main.GetWidget());
        Lose(loss);
        if (loss != Loss::SessionEnded) {
            {
                qs::fw::MessageBoxScript boxes{IDOK};
                d->OnSaveData();
                ASSERT_EQ(boxes.Count(), 1u);
                ExpectToldAsLost(boxes.Last().text, loss);
            }
            // Save Data As asks the server for the profiles first: with the
            // server down it says so (it returned without a word).
            qs::fw::MessageBoxScript boxes{IDOK};
            EXPECT_FALSE(d->SaveProfileData());
            ASSERT_EQ(boxes.Count(), 1u);
            ExpectToldAsLost(boxes.Last().text, loss);
        }
        ComeBack(loss);
        qs::fw::MessageBoxScript boxes{IDOK};
        d->OnSaveData();
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join("\n").toStdString();
        m_main.hide();
        EXPECT_EQ(East(), std::make_pair(2, 777.0));
    }

    long m_template = 0;
    bool m_down = false;
};

TEST_P(ScriptingServerReconnectEnginesTest, SaveDataAfterAFastRestart) { SaveAcross(Loss::FastRestart); }
TEST_P(ScriptingServerReconnectEnginesTest, SaveDataAfterAnImmediateRestart) { SaveAcross(Loss::ImmediateRestart); }
TEST_P(ScriptingServerReconnectEnginesTest, SaveDataAfterTheSessionWasEnded) { SaveAcross(Loss::SessionEnded); }
TEST_P(ScriptingServerReconnectEnginesTest, WindowSaveDataAfterAFastRestart) { WindowSaveAcross(Loss::FastRestart); }
TEST_P(ScriptingServerReconnectEnginesTest, WindowSaveDataAfterTheSessionWasEnded) {
    WindowSaveAcross(Loss::SessionEnded);
}
// An administrator locks the account: told as a refused login, not as a
// server to wait for; unlocked, the same document saves with no new login.
TEST_P(ScriptingServerReconnectEnginesTest, SaveDataAfterTheAccountWasLocked) { SaveAcross(Loss::RoleLocked); }
TEST_P(ScriptingServerReconnectEnginesTest, WindowSaveDataAfterTheAccountWasLocked) {
    WindowSaveAcross(Loss::RoleLocked);
}

// SQLite is a file: there is no connection to lose.
INSTANTIATE_TEST_SUITE_P(Engines, ScriptingServerReconnectEnginesTest, ::testing::Values(qs::db::Engine::PostgreSQL),
                         qs::test::EngineName);

}  // namespace
