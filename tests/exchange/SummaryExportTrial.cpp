// A window for trying Manage Summary Export by hand (under Xvfb): the
// program's own menus cannot open a database project until the scripting
// server binds one, so this opens a project bound to a fresh SQLite
// database with its profile data loaded, as a script would, and offers the
// two things a user does: Manage Summary Export, and running an export of
// a stored list (what a script's summary data step runs).
//   qs-summary-trial [folder]      (default /tmp/qs-summary-trial)
#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>

#include <random>

#include "StatusSink.h"
#include "CDataObject.h"
#include "CKDVVantor.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CSummExportList.h"
#include "DatabaseAdmin.h"
#include "DatabaseManager.h"
#include "FaultboxApi.h"
#include "KernelGlobals.h"
#include "MessageBox.h"
#include "MethodTemplates.h"
#include "TestDocumentServices.h"
#include "QsProfile.h"
#include "SummaryExportRun.h"
#include "SummaryExportSheet.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The lists' database steps trace through the message library, as in the program.
    if (hdbg == nullptr) hdbg = RegisterErrorDll();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/qs-summary-trial");
    QDir().mkpath(folder + "/work");
    qs::db::InstallProjectBinder();
    QString error;
    auto db = qs::db::DatabaseManager::Open(qs::db::ConnectionSettings::SQLiteFile(folder + "/enterprise.qsdb"), true,
                                            &error);
    if (!db) {
        qCritical("%s", qPrintable(error));
        return 1;
    }
    qs::db::DatabaseAdmin admin(*db);
    admin.EnsureFirstUser();
    QStringList classes;
    db->ClassNames(classes);
    if (classes.isEmpty()) {
        admin.AddCategory("Line");
        admin.AddCategory("Region");
    }
    if (!db->Login(&error)) {
        qCritical("%s", qPrintable(error));
        return 1;
    }
    qs::profile::WriteString((folder + "/qstoneee.ini").toStdString(), "Settings", "Working Directory",
                             (folder + "/work").toStdString());
    qs::profile::WriteString((folder + "/dbdata.ini").toStdString(), "SUMMARY DATA", "Table Name", "EXPORT_DATA_TBL");
    qs::summary::SummaryExportRun run;
    run.userFolder = run.windowsFolder = folder;
    run.defaultLogPath = folder + "/export.log";
    run.showMessage = [](const QString& text) { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); };
    SummExportListMessageSink() = [](const QString& text) { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); };

    QMainWindow window;
    window.setWindowTitle("Quillstone - Auto/East (database project)");
    auto* status = new QPlainTextEdit(&window);
    status->setReadOnly(true);
    window.setCentralWidget(status);
    window.resize(900, 600);
    qs::fw::SetMainWindow(&window);
    qs::test::TestDocumentServices host;
    host.applicationMode = [] { return 1; };  // profile data loaded
    host.summaryExportRun = [&run] { return &run; };
    host.manageSummaryExport = [](CProjectDoc& d) { ShowManageSummaryExport(d); };
    // The trial's status window: the sink's lines go to the text pane.
    struct PaneStatus : qs::fw::StatusSink {
        QPlainTextEdit* pane = nullptr;
        void SetStatusText(const QString&) override {}
        void SetProgressSteps(unsigned) override {}
        void Step() override {}
        void EndBusy() override {}
        void WriteStatusLine(const QString& text) override { pane->appendPlainText(text); }
    } paneStatus;
    paneStatus.pane = status;

    CProjectDoc doc;
    host.Hand(doc);
    doc.SetStatusSink(&paneStatus);
    CProject* project = doc.GetProject();
    std::uint16_t gen = 5, numExp = 10, firstYear = 2015, interval = 1, numDev = 10, firstAge = 12;
    PRDLENGTH len = PRD_YEAR, devLen = PRD_YEAR;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    project->Create(gen, numExp, len, firstYear, interval, numDev, devLen, firstAge, c1, c2);
    qsmethods::AddStandardExhibitsAndMethods(*project);
    std::shared_ptr<IKDVDatabaseManager> manager = db;
    doc.InitWithDatabaseManager(&manager);
    host.setInteractive(true);
    project->SetLogFileName((folder + "/export.log").toStdString());
    project->GetCKDVVantor()->GetData()->SetProfile("/Auto/East");
    project->GetCKDVVantor()->GetData()->SetEvalDate(45657);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> dist(100.0, 1000.0);
    for (QSID id : {101000001, 101000002, 101000011})
        if (CDataObject* t = project->FindDataObject(id, NET))
            for (int r = 0; r < 10; ++r) {
                double v = 0;
                for (int c = 0; c < 10 - r; ++c) t->SetAt(r, c, v += dist(rng));
            }
    CSummExportList::ActiveProjectSource() = [project] { return project; };

    QMenu* tools = window.menuBar()->addMenu("&Tools");
    tools->addAction("Manage Summary &Export", [&doc] { doc.OnManageSummaryExport(); });
    tools->addAction("&Run Summary Export...", [&doc, &window, &run] {
        bool ok = false;
        const QString name = QInputDialog::getText(&window, "Run Summary Export", "Summary export list:",
                                                   QLineEdit::Normal, QString(), &ok);
        if (!ok || name.isEmpty()) return;
        CSummExportList list;
        list.m_strName = name;
        list.m_lSEL_ID = -1;
        if (!list.LoadSummExportList()) {
            AfxMessageBox(QString("There is no summary export list [%1].").arg(name));
            return;
        }
        run.Reset();
        doc.RunSummaryExportBatch(list.m_arrTableIds, list.m_arrTableNames, name, 0);
    });
    tools->addAction("E&xit", [&window] { window.close(); });
    window.show();
    return app.exec();
}
