// The statistics-database import command: the wizard, then the import run
// with the program's own dialogs and documents.
#include "files/FileServices.h"

#include <QDir>

#include "CDocTemplate.h"
#include "dialogs/CLXPropSheet.h"
#include "files/StatisticsImportRun.h"
#include "frames/CMainFrame.h"
#include "frames/StatusWindow.h"
#include "startup/LexigroveLoader.h"

namespace qs::app {

// Runs in two phases. The wizard gathers the choices inside its own scope, then a status window
// opens and the run gets callbacks bound to this program. It returns early, doing nothing, when
// the engine library is not loaded, the wizard ends without Finish, or the status window cannot
// open.
void FileServices::OnStatisticsDbImport() {
    const LexigroveLoader& lexigrove = m_host.Lexigrove();
    CMainFrame* main = m_host.MainFrame();
    if (!lexigrove.IsLoaded()) return;
    StatisticsImportChoices choices;
    {
        CLXPropSheet sheet(main, lexigrove.GetInstance(), lexigrove.ReleaseInstance(), main);
        if (sheet.DoModal() != ID_WIZFINISH) return;
        choices.companies = sheet.m_companies;
        choices.lobs = sheet.m_lobs;
        choices.folder = QDir::fromNativeSeparators(sheet.m_folder);
        choices.oneFilePerPair = sheet.m_fileMode == 1;
        choices.summaryFileName = sheet.m_summaryFileName;
        choices.priorRow = sheet.m_priorRow != 0;
    }  // the sheet hands the engine back; the run starts a session of its own
    if (!StatusWindowOpen(QStringLiteral("Statistics Database Import Status"))) return;
    StatisticsImportHost host;
    host.get = lexigrove.GetInstance();
    host.release = lexigrove.ReleaseInstance();
    host.startError = lexigrove.StartError();
    // The run asks whether a target is already open by looking it up among the project template's
    // open documents by path.
    host.isOpen = [this](const QString& path) { return FindOpenDocument(path, m_host.ProjectTemplate()) != nullptr; };
    host.askConflict = [main](const QString& message) {
        CStatsImportConflictDlg dlg(main);
        dlg.SetMessage(message);
        // The conflict dialog's DoModal result goes back to the run as a plain int for the run to
        // act on.
        return static_cast<int>(dlg.DoModal());
    };
    host.openProject = [this](const QString& path) { OpenDocumentFile(path); };
    host.write = [](const QString& line) { StatusWindowWrite(line); };
    // The main frame serves as the run's status sink; it may be null if there is no main frame.
    host.status = main;
    RunStatisticsImport(choices, host);
}

}  // namespace qs::app
