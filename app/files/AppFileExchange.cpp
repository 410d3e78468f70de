// The File > Import and File > Export commands and Convert PC5 Files: each
// makes the batch object of its format, hands it the program's services and
// runs one driver of the import and export subsystem. The summary data of
// the scripting server (GenerateSummaryData) is here too.
#include "files/FileServices.h"

#include <QProgressBar>

#include <exception>

#include "BatchContexts.h"
#include "CQSExpSelectionSheet.h"
#include "CDocTemplate.h"
#include "CProjectDoc.h"
#include "MessageBox.h"
#include "PrintFields.h"
#include "core/AppState.h"
#include "files/StatisticsImportRun.h"
#include "ViewSettings.h"
#include "files/CConvertPC5Dlg.h"
#include "files/ExportBusyWindow.h"
#include "frames/CBusyDialog.h"
#include "frames/CMainFrame.h"
#include "frames/StatusWindow.h"
#include "navigator/CPrjTreeView.h"
#include "startup/WorkstationSettings.h"

namespace {

// The run's busy window: over the main window, Cancel polled between files,
// its progress bar the main frame's while a kernel call runs.
class BusyWindow : public qs::exchange::BatchBusy {
public:
    // The main frame pointer may be null; then RegisterProgress does nothing and neither the
    // destructor nor UnregisterProgress touches a main frame.
    explicit BusyWindow(CMainFrame* main) : m_main(main) {}
    // The main frame's progress control is cleared only if this window lent it its bar, so a run
    // that ends without UnregisterProgress leaves no pointer to the destroyed bar behind.
    ~BusyWindow() override {
        if (m_main && m_registered) m_main->ClearProgressCtrl();
        m_dialog.DestroyWindow();
    }
    // The cancel caption is set before the dialog is created. A false return makes openBusy hand
    // the batch a null busy object.
    bool Create(const QString& caption, bool showCancel) {
        m_dialog.m_strCancelCaption = QStringLiteral("Cancel batch");
        if (!m_dialog.Create(m_main, showCancel)) return false;
        m_dialog.setWindowTitle(caption);
        return true;
    }
    // Pending messages are pumped first, so a Cancel click still waiting in the queue is handled
    // before the dialog's cancel state is read.
    bool CheckCancel() override {
        m_dialog.PumpMessages();
        return m_dialog.CheckCancel();
    }
    void SetPosLower() override { m_dialog.SetPosLower(); }
    void SetPosUpper() override { m_dialog.SetPosUpper(); }
    // The dialog's bar is lent to the main frame for the length of a kernel call, and m_registered
    // records that so only a registered bar is ever cleared.
    void RegisterProgress() override {
        if (m_main == nullptr) return;
        m_main->SetProgressCtrl(m_dialog.ProgressBar());
        m_registered = true;
    }
    // A repeated call, or one made without registration, leaves the main frame untouched.
    void UnregisterProgress() override {
        if (m_main && m_registered) m_main->ClearProgressCtrl();
        m_registered = false;
    }

private:
    CMainFrame* m_main;
    CBusyDialog m_dialog;
    // True only between RegisterProgress and the next UnregisterProgress or destruction.
    bool m_registered = false;
};

}  // namespace

namespace qs::app {

// The program's services as a batch run needs them.
qs::exchange::BatchHost FileServices::MakeBatchHost() {
    // Each command builds a fresh host and uses it only for its own run. The lambdas hold this and
    // the main frame without owning them, while the settings fields below are copied once, when
    // the host is built.
    qs::exchange::BatchHost host;
    CMainFrame* main = m_host.MainFrame();
    host.mainWindow = main;
    host.projectTemplate = m_host.ProjectTemplate();
    host.status = main;
    host.openStatusWindow = [](const QString& title) { return StatusWindowOpen(title); };
    host.writeStatus = [](const QString& text) { StatusWindowWrite(text); };
    // A dialog that cannot be created gives the batch null instead of a busy window.
    host.openBusy = [main](const QString& caption, bool showCancel) -> std::unique_ptr<qs::exchange::BatchBusy> {
        auto busy = std::make_unique<BusyWindow>(main);
        if (!busy->Create(caption, showCancel)) return nullptr;
        return busy;
    };
    // The main window is repainted only while it exists and is visible.
    host.redrawMainWindow = [main] {
        if (main && main->GetWidget() && main->GetWidget()->isVisible()) main->GetWidget()->repaint();
    };
    // Files opened for editing go through OpenDocumentFile, so they get the same kind-by-extension
    // handling, already-open check and navigator placement as File > Open.
    host.openForEditing = [this](const QString& path) { OpenDocumentFile(path); };
    // The active window's project; with the navigator (or the status
    // window) in front, the project selected in the navigator.
    host.activeDocument = [this, main]() -> CProjectDoc* {
        if (main)
            if (auto* doc = dynamic_cast<CProjectDoc*>(main->GetActiveDocument())) return doc;
        CPrjTreeView* navigator = m_host.Navigator().GetNavigator();
        return navigator ? navigator->GetCurrentProject() : nullptr;
    };
    // Title id 0 makes the chooser use this text as its title. The return value is the chooser's
    // own result.
    host.chooseExportSources = [this](QStringList& paths) {
        QString title = QStringLiteral("Export file(s)");
        return ChooseProjectFiles(title, 0, 0x81200, true, m_host.ProjectTemplate(), &paths, QStringLiteral("Export"));
    };
    host.selectProjectItem = [this](CProjectDoc* doc) {
        CPrjTreeView* navigator = m_host.Navigator().GetNavigator();
        // With no navigator there is nothing to select, and the call counts as a success.
        return navigator == nullptr || navigator->SelectProjectItem(doc, false);
    };
    host.saveDocumentAs = [](CProjectDoc* doc) { doc->DoSave(QString(), TRUE); };
    host.conversionOptions = [main] {
        CConvertPC5Dlg dialog;
        (void)main;
        // Only OK counts as a choice; the dialog's options are read by the conversion itself.
        return dialog.DoModal() == IDOK;
    };
    // ChooseProjectFiles checks this flag for 1 when it picks a starting folder for a template
    // that is neither the project nor the library one.
    host.setBatchRunning = [this](bool running) { m_host.State().m_nBatchRunning = running ? 1 : 0; };
    host.fileProjects = qs::views::Settings().fileMode;
    host.filesPath = QString::fromStdString(Settings().filesPath);
    host.lastProjectFolder = m_lastProjectFolder;
    // The files path is used when no folder has been chosen yet or the last folder is unknown, the
    // same test ChooseProjectFiles makes.
    host.useFilesPath = m_bFolderNotChosen || m_lastProjectFolder.isEmpty();
    host.workingDirectory = QString::fromStdString(Settings().workingDirectory);
    return host;
}

void FileServices::OnImportLotus() {
    qs::exchange::BatchHost host = MakeBatchHost();
    CLotusBatchContext batch(host);
    batch.BatchImport();
}

void FileServices::OnImportEnhancedAscii() {
    qs::exchange::BatchHost host = MakeBatchHost();
    CEnhancedAsciiBatchContext batch(host);
    batch.BatchImportEnhancedAscii();
}

void FileServices::OnImportAscii() {
    qs::exchange::BatchHost host = MakeBatchHost();
    CAsciiBatchContext batch(host);
    batch.BatchImport();
}

void FileServices::OnConvertPC5Files() {
    qs::exchange::BatchHost host = MakeBatchHost();
    CConvertPC5BatchContext batch(host);
    batch.BatchImport();
}

void FileServices::OnExportLotus() {
    // Each export first calls NameAutomationDocument before building its host; the import commands
    // do not.
    m_host.NameAutomationDocument();
    qs::exchange::BatchHost host = MakeBatchHost();
    CLotusBatchContext batch(host);
    batch.BatchExport();
}

void FileServices::OnExportEnhancedAscii() {
    m_host.NameAutomationDocument();
    qs::exchange::BatchHost host = MakeBatchHost();
    CEnhancedAsciiBatchContext batch(host);
    batch.BatchExport();
}

void FileServices::OnExportAscii() {
    m_host.NameAutomationDocument();
    qs::exchange::BatchHost host = MakeBatchHost();
    CAsciiBatchContext batch(host);
    batch.BatchExport();
}

void FileServices::OnExportExcel() {
    m_host.NameAutomationDocument();
    // Excel export has its own host type and driver rather than a batch context. It is given
    // navigator access, document opening and closing, and print-field expansion.
    qs::exchange::ExcelExportHost host;
    CMainFrame* main = m_host.MainFrame();
    host.mainWindow = main;
    // Visibility is sampled once, when the command starts.
    host.mainWindowVisible = main != nullptr && main->isVisible();
    host.navigatorSelection = [this](CProjectDoc*& doc, unsigned short& layer, QSID& id) {
        m_host.Navigator().GetNavigatorSelection(doc, layer, id);
    };
    host.openDocuments = [this] {
        std::vector<CProjectDoc*> docs;
        m_host.Navigator().GetProjectDocuments(docs);
        return docs;
    };
    host.chooseProjectFiles = [this](QStringList& paths) {
        QString title = QStringLiteral("Select Files");
        return ChooseProjectFiles(title, 0, 0x81200, true, m_host.ProjectTemplate(), &paths, QStringLiteral("Select"));
    };
    host.openStatusWindow = [](const QString& title) { return StatusWindowOpen(title); };
    host.writeStatus = [](const QString& text) { StatusWindowWrite(text); };
    host.reportError = [this](const QString& text) { m_host.State().ReportStartupError(text, true); };
    host.setStatusMessage = [main](const QString& text) {
        if (main) main->SetStatusMessage(text);
    };
    host.stepProgress = [main] {
        if (main) main->OnStep();
    };
    host.openBusy = [main](const QString& caption) -> std::unique_ptr<qs::exchange::ExportBusy> {
        auto busy = std::make_unique<ExportBusyWindow>();
        if (!busy->Create(main, caption)) return nullptr;
        return busy;
    };
    // Returns null when there is no project template, or when the opened document is not a
    // project.
    host.openInvisible = [this](const QString& path) -> CProjectDoc* {
        CDocTemplate* projects = m_host.ProjectTemplate();
        if (projects == nullptr) return nullptr;
        return dynamic_cast<CProjectDoc*>(projects->OpenDocumentFile(path, FALSE));
    };
    host.closeDocument = [](CProjectDoc* doc) { doc->OnCloseDocument(); };
    // The interactive state is read once and captured by value for every field expansion of the
    // run.
    const bool interactive = m_host.State().m_bInteractive != FALSE;
    host.expandPrintField = [interactive](const QString& field, CProjectDoc* doc) {
        return qs::print::ExpandPrintFields(field, nullptr, doc, nullptr, interactive);
    };
    host.showMessage = [](const QString& text, unsigned type) { AfxMessageBoxIfVisible(text, type); };
    host.fileProjects = qs::views::Settings().fileMode;
    const qs::app::WorkstationSettings& settings = Settings();
    host.viewEntered = settings.viewEntered;
    host.viewCalculated = settings.viewCalculated;
    host.viewSelected = settings.viewSelectedTables;
    host.filesPath = QString::fromStdString(Settings().filesPath);
    host.lastProjectFolder = m_lastProjectFolder;
    host.useFilesPath = m_bFolderNotChosen || m_lastProjectFolder.isEmpty();
    qs::exchange::RunExcelExport(host);
}

// Returns true for an empty list and false when anything is thrown. Otherwise it returns
// runBatch's result.
bool FileServices::GenerateSummaryData(const QString& listName, CProjectDoc* doc, const QString& exportName,
                                         int option) {
    CMainFrame* main = m_host.MainFrame();
    const auto status = [main](const QString& text) {
        if (main) main->SetStatusMessage(text);
    };
    status(QStringLiteral("Generating Summary Data..."));
    bool exported = true;
    try {
        std::vector<QSID> ids;
        QStringList names;
        // A list that could not be read is told as that (the database busy,
        // say), never as missing: the user would make again a list that exists.
        QString why;
        // A missing loader is treated like a list that cannot be read, and it gets the "not in the
        // database" message.
        if (!m_summaryExport.loadList || !m_summaryExport.loadList(listName, ids, names, why))
            throw std::runtime_error(
                (why.isEmpty() ? QStringLiteral("The summary export list [%1] is not in the database.").arg(listName)
                               : why)
                    .toStdString());
        // An empty list is a success. It returns before the "done" message, and without needing a
        // project.
        if (ids.empty()) {
            status(QStringLiteral("No tables to export."));
            return true;
        }
        // The project is checked only after the list has loaded, so a missing list is reported
        // before a missing project.
        if (doc == nullptr || !m_summaryExport.runBatch)
            throw std::runtime_error("No project is open to export summary data from.");
        // An empty export name falls back to the list name: with list "Q1" and export name "", the
        // batch is named "Q1".
        exported = m_summaryExport.runBatch(*doc, ids, names, exportName.isEmpty() ? listName : exportName, option);
    } catch (const std::exception& e) {
        // A run that stopped is never reported as done; the reason names what was missing.
        m_host.State().ReportStartupError(QStringLiteral("Error: Summary data generation abnormal termination!\n") +
                                              QString::fromStdString(e.what()),
                                          true);
        return false;
    }
    // This message is shown even when runBatch returned false.
    status(QStringLiteral("Summary data generation done."));
    return exported;
}

}  // namespace qs::app
