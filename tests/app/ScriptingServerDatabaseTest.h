#pragma once
// The scripting server over a real database manager, once per engine: a
// database with the analyst "ann" (group Auto, query /Auto/East), a program
// whose project template keeps the documents a script opens until the case
// ends, and a server that logs to a file of the case and sees no person.
#include <QFile>

#include <memory>
#include <string>

#include "CDFLView.h"
#include "CDocTemplate.h"
#include "CFrameWnd.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CWinApp.h"
#include "DatabaseTestFixture.h"
#include "DatabaseVantor.h"
#include "KernelGlobals.h"
#include "MessageBox.h"
#include "TestEnvironment.h"
#include "automation/CQuillstoneAutomationDoc.h"

namespace qs::test {

class ScriptingServerDatabaseTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        gSecAttribs = QSSecAttribs{};
        m_log = QString::fromStdString(MakeTempDir("script")) + "/script.log";
        m_host.mainWindow = [this]() -> CWnd* { return &m_main; };
        m_host.interactive = [] { return false; };
        m_host.logFilePath = [this] { return m_logPath; };
        m_host.setLogFilePath = [this](const std::string& path) { m_logPath = path; };
        m_login = AddAnalyst("ann", "Auto", "/Auto/East");
        m_app = std::make_unique<CWinApp>(QStringLiteral("Qstone"));
        m_projects =
            new CMultiDocTemplate(224, RUNTIME_CLASS(CProjectDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CDFLView));
        m_app->AddDocTemplate(m_projects);
        m_host.projectTemplate = [this] { return m_projects; };
        m_host.openProjectDocument = [this](const QString&) -> CProjectDoc* {
            auto* doc = dynamic_cast<CProjectDoc*>(m_projects->CreateNewDocument());
            if (doc != nullptr) doc->m_bAutoDelete = FALSE;
            return doc;
        };
        m_server = std::make_unique<CQuillstoneAutomationDoc>(&m_host);
    }
    // Also after a set-up that stopped part way (no template yet).
    void TearDown() override {
        while (m_projects != nullptr && !m_projects->Documents().empty()) {
            CDocument* doc = m_projects->Documents().back();
            m_projects->RemoveDocument(doc);
            delete doc;
        }
        m_server.reset();
        m_app.reset();
        m_projects = nullptr;
        gSecAttribs = QSSecAttribs{};
        gbLogFileContainsError = false;
        qs::fw::SetMainWindow(nullptr);
        DatabaseTest::TearDown();
    }

    // The database as a script names it, logged in as the analyst.
    bool LoadManager() {
        if (!IsServer()) return m_server->LoadDatabaseMangager(1, m_adminSettings.file, m_log, QString()) != FALSE;
        const qs::db::ConnectionSettings s = SettingsOf(m_login);
        const QString spec =
            QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(s.host).arg(s.port).arg(s.database, s.user);
        return m_server->LoadDatabaseMangager(2, spec, m_log, QString()) != FALSE;
    }
    QString Log() const {
        QFile f(QString::fromStdString(m_logPath));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // maker as a new project of five annual periods over a connection of the
    // analyst; its database side (null when it has none).
    qs::db::DatabaseVantor* NewProject(CProjectDoc& maker) {
        std::uint16_t gen = 5, numExp = 5, firstYear = 2020, interval = 1, numDev = 5, firstAge = 12;
        PRDLENGTH len = PRD_YEAR;
        LAYERNAMES c1 = GROSS, c2 = ASSUMED;
        EXPECT_EQ(maker.GetProject()->Create(gen, numExp, len, firstYear, interval, numDev, len, firstAge, c1, c2), 0);
        std::shared_ptr<IKDVDatabaseManager> manager = Connect(m_login);
        EXPECT_GE(maker.InitWithDatabaseManager(&manager), 0);
        return dynamic_cast<qs::db::DatabaseVantor*>(maker.GetProject()->GetCKDVVantor());
    }
    // Such a project's template stored by the analyst as name; its id (0
    // when it was not stored).
    long StoreTemplate(const std::string& name) {
        CProjectDoc maker;
        qs::db::DatabaseVantor* vantor = NewProject(maker);
        if (vantor == nullptr) return 0;
        vantor->Template().SetName(name);
        EXPECT_TRUE(vantor->Template().SaveAs(true)) << vantor->Template().GetLastError();
        return vantor->Template().GetID();
    }

    std::unique_ptr<CWinApp> m_app;
    CMultiDocTemplate* m_projects = nullptr;
    CFrameWnd m_main;
    qs::app::ScriptingHost m_host;
    std::unique_ptr<CQuillstoneAutomationDoc> m_server;
    QString m_log, m_login;
    std::string m_logPath;
};

}  // namespace qs::test
