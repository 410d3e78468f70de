// The summary export's ties to the program: the run the exporters share,
// the lists' active project, the batch of the scripting server's summary
// data, Manage Summary Export's sheet, and how they tell a person.
#include "CProject.h"
#include "CProjectDoc.h"
#include "core/AppState.h"
#include "files/FileServices.h"
#include "CSummExportList.h"
#include "MessageBox.h"
#include "QsEnvironment.h"
#include "SummaryExportSheet.h"
#include "frames/CMainFrame.h"
#include "frames/StatusWindow.h"

namespace qs::app {

void FileServices::BindSummaryExport() {
    m_summaryRun = qs::summary::SummaryExportRun::ForCurrentUser();
    // The user's profile folder is the one this program reads its settings from.
    const QString profile = m_host.ProfileName();
    if (profile.contains(QLatin1Char('/'))) m_summaryRun.userFolder = profile.section(QLatin1Char('/'), 0, -2);
    m_summaryRun.defaultLogPath = QString::fromStdString(
        m_host.State().m_strLogFilePath.empty() ? qs::env::UserDataDirectory() + "/summary_export.log"
                                                : m_host.State().m_strLogFilePath);
    m_summaryRun.showMessage = [](const QString& text) {
        if (RunningState() && RunningState()->m_bInteractive) AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    };
    SummExportListMessageSink() = [](const QString& text) { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); };
    CSummExportList::ActiveProjectSource() = []() -> CProject* {
        ProjectNavigator* navigator = Running() ? &Running()->m_host.Navigator() : nullptr;
        if (navigator == nullptr) return nullptr;
        if (CProjectDoc* doc = navigator->NavigatorProject()) return doc->GetProject();
        std::vector<CProjectDoc*> docs;
        navigator->GetProjectDocuments(docs);
        return docs.empty() ? nullptr : docs.back()->GetProject();
    };
    m_summaryExport.loadList = [](const QString& name, std::vector<QSID>& ids, QStringList& names, QString& why) {
        CSummExportList list;
        list.m_strName = name;
        list.m_lSEL_ID = -1;
        if (!list.LoadSummExportList()) {
            why = list.LoadFailureText();
            return false;
        }
        list.GetTables(ids, names);
        return true;
    };
    m_summaryExport.runBatch = [](CProjectDoc& doc, const std::vector<QSID>& ids, const QStringList& names,
                                  const QString& exportName, int option) {
        return doc.RunSummaryExportBatch(ids, names, exportName, option);
    };
}

}  // namespace qs::app
