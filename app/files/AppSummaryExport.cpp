// The summary export's ties to the program: the run the exporters share,
// the lists' active project, the batch of the scripting server's summary
// data, Manage Summary Export's sheet, and how they tell a person.
#include "CProject.h"
#include "CProjectDoc.h"
#include "CQuillstoneApp.h"
#include "CSummExportList.h"
#include "MessageBox.h"
#include "ProjectHost.h"
#include "QsEnvironment.h"
#include "SummaryExportSheet.h"
#include "frames/StatusWindow.h"

void CQuillstoneApp::BindSummaryExport() {
    using App = CQuillstoneApp;
    m_summaryRun = qs::summary::SummaryExportRun::ForCurrentUser();
    // The user's profile folder is the one this program reads its settings from.
    const QString profile = m_pszProfileName;
    if (profile.contains(QLatin1Char('/'))) m_summaryRun.userFolder = profile.section(QLatin1Char('/'), 0, -2);
    m_summaryRun.defaultLogPath = QString::fromStdString(
        m_strLogFilePath.empty() ? qs::env::UserDataDirectory() + "/summary_export.log" : m_strLogFilePath);
    m_summaryRun.showMessage = [](const QString& text) {
        if (App::Current() && App::Current()->m_bInteractive) AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    };
    SummExportListMessageSink() = [](const QString& text) { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); };
    CSummExportList::ActiveProjectSource() = []() -> CProject* {
        App* app = App::Current();
        if (app == nullptr) return nullptr;
        if (CProjectDoc* doc = app->NavigatorProject()) return doc->GetProject();
        std::vector<CProjectDoc*> docs;
        app->GetProjectDocuments(docs);
        return docs.empty() ? nullptr : docs.back()->GetProject();
    };
    m_summaryExport.loadList = [](const QString& name, std::vector<QSID>& ids, QStringList& names) {
        CSummExportList list;
        list.m_strName = name;
        list.m_lSEL_ID = -1;
        if (!list.LoadSummExportList()) return false;
        list.GetTables(ids, names);
        return true;
    };
    m_summaryExport.runBatch = [](CProjectDoc& doc, const std::vector<QSID>& ids, const QStringList& names,
                                  const QString& exportName, int option) {
        return doc.RunSummaryExportBatch(ids, names, exportName, option);
    };
    qs::project::ProjectHost& host = qs::project::Host();
    host.summaryExportRun = []() -> qs::summary::SummaryExportRun* {
        return App::Current() ? &App::Current()->m_summaryRun : nullptr;
    };
    host.manageSummaryExport = [](CProjectDoc& doc) { ShowManageSummaryExport(doc); };
    host.stepProgress = [] {
        if (App::Current() && App::Current()->MainFrame()) App::Current()->MainFrame()->OnStep();
    };
    if (!host.writeStatusWindow) host.writeStatusWindow = [](const QString& text) { StatusWindowWrite(text); };
}
