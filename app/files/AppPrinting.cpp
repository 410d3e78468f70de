// The application's print commands (Print, Print Active Table, Batch
// print, the project's Print and print management), the named-list print
// of the automation server, the print-field expansion, and the printing
// host: what the printing subsystem asks of the running program.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPrinter>
#include <QStatusBar>


#include "CBatchJob.h"
#include "CDocTemplate.h"
#include "CEditPageSetup.h"
#include "CGraphView.h"
#include "GraphHost.h"
#include "CObjectView.h"
#include "CPrintList.h"
#include "CPrintListDlg.h"
#include "CProjectDoc.h"
#include "core/AppState.h"
#include "files/FileServices.h"
#include "MessageBox.h"
#include "WaitCursor.h"
#include "frames/CBusyDialog.h"
#include "ModalScript.h"
#include "ObjectViewLink.h"
#include "PrintFields.h"
#include "PrintContext.h"
#include "files/ProgramPrintContext.h"
#include "ViewSettings.h"
#include "frames/CMainFrame.h"
#include "shell/ConsoleTrace.h"
#include "navigator/CPrjTreeView.h"
#include "projectservices/ProjectServices.h"
#include "startup/WorkstationSettings.h"

namespace {

// A print job's busy window: the wait cursor from the start, and, once the
// job has run for a moment, a window with Cancel that counts the job's pages
// while it is laid out, then the page printed of the whole count.
class PrintBusyWindow : public qs::print::PrintProgress {
public:
    PrintBusyWindow(QString title, CWnd* owner) : m_title(std::move(title)), m_owner(owner) { m_clock.start(); }
    ~PrintBusyWindow() override {
        if (m_dialog) m_dialog->DestroyWindow();
    }
    bool PagesCounted(int pages, int percent) override {
        return Show(QStringLiteral("Counting the pages to print (%1 so far)...").arg(pages), percent);
    }
    bool PagePrinted(int pages, int total, int percent) override {
        // A job that was not counted has no total to show.
        return Show(total > 0 ? QStringLiteral("Printing page %1 of %2...").arg(pages).arg(total)
                              : QStringLiteral("Printing page %1...").arg(pages),
                    percent);
    }

private:
    bool Show(const QString& message, int percent) {
        constexpr qint64 kShowAfterMs = 400;
        if (!m_dialog && m_clock.elapsed() >= kShowAfterMs) {
            m_dialog = std::make_unique<CBusyDialog>();
            if (!m_dialog->Create(m_owner, true)) m_dialog.reset();
            else m_dialog->setWindowTitle(QStringLiteral("Printing %1").arg(m_title));
        }
        if (!m_dialog) return true;
        m_dialog->SetMessage(message);
        m_dialog->SetPos(percent);
        m_dialog->PumpMessages();
        return !m_dialog->CheckCancel();
    }

    QString m_title;
    CWnd* m_owner;
    QElapsedTimer m_clock;
    CWaitCursor m_wait;
    std::unique_ptr<CBusyDialog> m_dialog;
};

}  // namespace

namespace qs::app {

ProgramPrintContext::ProgramPrintContext(FileServices& files) : m_files(files), m_host(files.m_host) {}

bool ProgramPrintContext::IsInteractive() const { return m_host.State().m_bInteractive == 1; }

int ProgramPrintContext::ApplicationMode() const { return m_host.State().m_nApplicationMode; }

QString ProgramPrintContext::ExpandPrintFields(const QString& text, CPrintInfo* info, CProjectDoc* doc, CFormula* object) {
    return m_files.ExpandPrintFields(text, info, doc, object);
}

bool ProgramPrintContext::PreparePrinter(QPrinter& printer, CProjectDoc* doc, const QString& title) {
    return m_files.PreparePrinter(printer, doc, title);
}

std::unique_ptr<qs::print::PrintProgress> ProgramPrintContext::OpenProgress(const QString& title) {
    return std::make_unique<PrintBusyWindow>(title, m_host.MainFrame());
}

void ProgramPrintContext::JobPrinted(int pages, const QString& where) {
    ::SetStatusMessage(QStringLiteral("Printed %1 page(s) to %2").arg(pages).arg(where));
}

void ProgramPrintContext::PrinterSetup() { m_files.OnFilePrintSetup(); }

void ProgramPrintContext::EnableMainWindow(bool enable) {
    CWnd* main = m_files.MainWindow();
    QWidget* w = main != nullptr ? main->GetWidget() : nullptr;
    if (w == nullptr) return;
    // Disabled, the main window loses its keyboard focus; it gets it back
    // where it was, so the window the user works in stays the active one
    // (not the navigator, the first control to take it).
    if (!enable) m_mainFocus = w->focusWidget();
    w->setEnabled(enable);
    if (enable && m_mainFocus != nullptr && w->focusWidget() == nullptr) m_mainFocus->setFocus(Qt::OtherFocusReason);
    if (enable) m_mainFocus = nullptr;
}

void ProgramPrintContext::DefaultPageSetup(CProjectDoc* doc) {
    if (doc != nullptr) doc->OnPageSetup();
}

CProjectDoc* ProgramPrintContext::OpenProjectForBatch(const QString& path, bool& opened) {
    for (CDocument* open : m_host.ProjectTemplate()->Documents())
        if (open->GetPathName().compare(path, Qt::CaseInsensitive) == 0) return dynamic_cast<CProjectDoc*>(open);
    std::unique_ptr<CProjectDoc> doc = OpenProjectWithoutWindow(path);
    if (!doc) return nullptr;
    doc->m_bAutoDelete = FALSE;
    opened = true;
    m_batchDocuments.push_back(std::move(doc));
    return m_batchDocuments.back().get();
}

void ProgramPrintContext::CloseBatchProject(CProjectDoc* doc) {
    auto& docs = m_batchDocuments;
    for (auto it = docs.begin(); it != docs.end(); ++it)
        if (it->get() == doc) {
            doc->CloseObjectViews(TRUE);
            docs.erase(it);
            break;
        }
    // The main window learns that a document went (its menus and title):
    // its status sink ends the busy state once the run has returned.
    if (m_host.MainFrame() != nullptr) {
        QPointer<CMainFrame> main = m_host.MainFrame();
        QMetaObject::invokeMethod(
            main.data(),
            [main] {
                if (qs::fw::StatusSink* status = main.data()) status->EndBusy();
            },
            Qt::QueuedConnection);
    }
}

bool ProgramPrintContext::ChooseProjectFiles(QStringList& paths) {
    // The program's one project-file chooser: explorer, files that exist,
    // several of them, no read-only box.
    constexpr DWORD kChooseExistingFiles = 0x81204;
    QString title = QStringLiteral("Select Files to print");  // title id 0: the chooser takes it from here
    return m_files.ChooseProjectFiles(title, 0, kChooseExistingFiles, true, m_host.ProjectTemplate(), &paths,
                                      QStringLiteral("Select")) &&
           !paths.isEmpty();
}

bool ProgramPrintContext::WriteProjectInfo(CProjectDoc* doc, const QString& path) {
    return doc != nullptr && qs::app::WriteProjectInfo(*doc, path, INFO_SUMMARY);
}

// The console trace, while the machine's configuration turns it on.
std::shared_ptr<void> ProgramPrintContext::BeginTrace(const char* text) const {
    if (!qs::trace::IsConsoleTraceEnabled()) return nullptr;
    return std::make_shared<CTraceScope>("%s", text);
}

void ProgramPrintContext::TraceLine(const std::shared_ptr<void>& scope, const QString& line) const {
    ConsoleTrace(*static_cast<CTraceScope*>(scope.get()), "%s", qPrintable(line));
}

void FileServices::SetPrintContext(std::unique_ptr<qs::print::PrintContext> context) {
    m_pPrintContext = std::move(context);
}

qs::print::PrintContext& FileServices::PrintingContext() {
    if (!m_pPrintContext) m_pPrintContext = std::make_unique<ProgramPrintContext>(*this);
    m_pPrintContext->workingDirectory = QString::fromStdString(Settings().workingDirectory);
    m_pPrintContext->fileStorage = qs::views::Settings().fileMode == 1;
    return *m_pPrintContext;
}


void FileServices::BindPrinting() {
    // A graph printed from its window is a direct print job of its own.
    qs::graphs::Host().printAlone = [](CGraphView& view) {
        if (FileServices* files = Running()) qs::print::PrintGraphView(view, files->PrintingContext());
    };
    // The table views' titles and footnotes go through the same routine.
    qs::views::Settings().expandPrintFields = [](const QString& text, CPrintInfo* info, CObjectView* view) {
        auto* doc = view != nullptr ? dynamic_cast<CProjectDoc*>(view->GetDocument()) : nullptr;
        FileServices* a = Running();
        CFormula* object = view != nullptr ? view->GetObject() : nullptr;
        return a ? a->ExpandPrintFields(text, info, doc, object)
                 : qs::print::ExpandPrintFields(text, info, doc, object, true);
    };
}

bool FileServices::EditPageSetup(CPageSetup& setup, const QStringList& fieldNames, const QString& title) {
    CEditPageSetup edited(setup, &fieldNames);
    edited.SetContext(&PrintingContext());
    if (!edited.Edit(qs::fw::MainWindow(), title)) return false;
    setup = edited;
    return true;
}

void FileServices::OnFilePrint() {
    CProjectDoc* doc = m_host.Navigator().NavigatorProject();
    if (doc == nullptr) return;
    std::unique_ptr<CPrintList> list = CPrintList::createDefaultPrintList(doc, PrintingContext());
    list->edit();
}

void FileServices::OnFilePrintDirect() {
    // The window in front prints, whichever open project it shows (the
    // navigator may have another project selected; its id was printed from
    // that project); with the navigator in front, its selection.
    CProjectDoc* doc = nullptr;
    if (CMainFrame* main = m_host.MainFrame())
        if (CView* view = main->GetActiveView(); dynamic_cast<qs::project::ObjectViewLink*>(view) != nullptr)
            doc = dynamic_cast<CProjectDoc*>(view->GetDocument());
    if (doc == nullptr) doc = m_host.Navigator().NavigatorProject();
    if (doc == nullptr) return;
    std::unique_ptr<CPrintList> list = CPrintList::createDirectPrintList(doc, PrintingContext());
    // No current object: nothing to print.
    if (list->entryCount() == 0) return;
    list->print();
}

void FileServices::OnManagePrinting(CProjectDoc* doc) {
    if (doc == nullptr) doc = m_host.Navigator().NavigatorProject();
    if (doc == nullptr) return;
    std::unique_ptr<CPrintList> list = CPrintList::createDirectPrintList(doc, PrintingContext());
    CPrintListDlg dialog(list.get(), qs::fw::MainWindow());
    dialog.DoModal();
}

void FileServices::ManagePrintLists(CProjectDoc* doc) {
    if (doc == nullptr) return;
    std::unique_ptr<CPrintList> list = CPrintList::createNewPrintList(doc, PrintingContext());
    // The list is composed on a template of default values: nothing to print.
    list->setMayPrint(FALSE);
    CPrintListDlg dialog(list.get(), qs::fw::MainWindow());
    dialog.DoModal();
}

void FileServices::OnBatchPrint() {
    CProjectDoc* doc = m_host.Navigator().NavigatorProject();
    if (doc == nullptr) return;
    CBatchJob job(doc, PrintingContext());
    job.EditJob();
}

int FileServices::PrintNamedList(const QString& name, CProjectDoc* doc, QString* why) {
    if (why != nullptr) why->clear();
    if (doc == nullptr) return 0;
    qs::print::PrintContext& context = PrintingContext();
    std::unique_ptr<CPrintList> list = CPrintList::createNewPrintList(doc, context);
    // A list that does not exist, or does not print to its end, is a failure.
    if (!list->loadByName(name)) return 0;
    context.lastJobFailure.clear();
    const bool printed = list->print() != FALSE;
    if (why != nullptr) *why = context.lastJobFailure;
    return printed ? 1 : 0;
}

bool FileServices::PreparePrinter(QPrinter& printer, CProjectDoc* doc, const QString& jobTitle) const {
    if (m_pPrinter && m_pPrinter->isValid() && m_pPrinter->outputFormat() == QPrinter::NativeFormat &&
        !m_pPrinter->printerName().isEmpty()) {
        printer.setPrinterName(m_pPrinter->printerName());
        printer.setPageSize(m_pPrinter->pageLayout().pageSize());
        return true;
    }
    // A script's print job with no printer goes to the PDF file the script's
    // run named; nobody is there to choose a file.
    if (!m_host.State().m_bInteractive && QPrinterInfo::defaultPrinter().isNull()) {
        const QString pdf = m_host.ScriptPdfFile();
        if (!pdf.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        }
        // A person printing from the window a script showed chooses the
        // file as in interactive use; an unseen run cannot ask anyone.
        const QWidget* main = qs::fw::MainWindow();
        if (main == nullptr || !main->isVisible()) return false;
    }
    const qs::print::PrintContext bare;
    return qs::print::PrepareDefaultPrinter(m_pPrintContext ? *m_pPrintContext : bare, printer, doc, jobTitle);
}

QString FileServices::ExpandPrintFields(const QString& text, CPrintInfo* info, CProjectDoc* doc,
                                          CFormula* object) const {
    return qs::print::ExpandPrintFields(text, info, doc, object, m_host.State().m_bInteractive == 1);
}

void FileServices::OnFilePrintSetup() {
    // With no printer the dialog would offer an empty list whose button
    // does nothing: say where printouts go instead.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        AfxMessageBox(QStringLiteral("No printer is installed on this computer.\n\nPrintouts go to a PDF file: you "
                                     "name the file when you print."),
                      MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The choice is kept for the rest of the run, as the framework's own
    // printer settings are.
    if (!m_pPrinter) m_pPrinter = std::make_unique<QPrinter>();
    QPrintDialog dialog(m_pPrinter.get(), qs::fw::MainWindow());
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    qs::fw::RunModal(dialog);
}

}  // namespace qs::app
