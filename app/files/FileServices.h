#pragma once
// The program's file services: opening by extension, the one project-file
// chooser, New, Open and Close All, the import and export batches, the
// statistics-database import, the summary export and the print commands.
// The application object owns the one file service and hands it what it
// needs of the program (FilesHost); it is the project documents' file
// choosers (the folder they remember included).
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "BatchContexts.h"
#include "DocumentServices.h"
#include "KernelTypes.h"
#include "PrintContext.h"
#include "SummaryExportRun.h"
#include "WindowsTypes.h"
#include "navigator/ProjectNavigator.h"

class CDocTemplate;
class CDocument;
class CFormula;
class CPageSetup;
class CPrintInfo;
class CProjectDoc;
class CWnd;
class QPrinter;

namespace qs::factors {
class FactorLibraryServices;
}

namespace qs::app {

class AppState;
class LexigroveLoader;

// What the file services need of the program (the navigator's part too).
class FilesHost : public NavigatorHost {
public:
    // The factor libraries' template; null until start-up made it.
    virtual CDocTemplate* LibraryTemplate() const = 0;
    // The framework's main window (the choosers' parent); may be null.
    virtual CWnd* MainWindow() const = 0;
    virtual AppState& State() = 0;
    virtual ProjectNavigator& Navigator() = 0;
    // The framework's file-name prompt: false on Cancel.
    virtual bool PromptFileName(QString& name, const QString& title, CDocTemplate* tmpl) = 0;
    virtual const LexigroveLoader& Lexigrove() const = 0;
    // The profile the program's settings go to.
    virtual QString ProfileName() const = 0;
    // Under automation, gives the last project document its path (an export
    // needs a file to go by).
    virtual void NameAutomationDocument() = 0;
    // The PDF file a script's run named for print jobs on a machine without
    // a printer; empty when none was named.
    virtual QString ScriptPdfFile() const = 0;
    // True while the tail-factor program runs; the user has then been told
    // to close it first.
    virtual bool CheckTailFactorAnalysisOpen() = 0;
};

class FileServices : public qs::project::FileChoosers {
public:
    explicit FileServices(FilesHost& host);
    ~FileServices() override;
    FileServices(const FileServices&) = delete;
    FileServices& operator=(const FileServices&) = delete;

    // The running program's file services; null without them.
    static FileServices* Running();

    // ---- project files (AppFileOpen.cpp)
    // New Window and Resize Window of the object frames.
    void Bind();
    // The project documents' choosers and the folder they remember.
    bool ChooseSaveFile(QString& name, unsigned titleId, unsigned flags, CDocTemplate* tmpl) override;
    bool SaveTemplateAs(QString& name, QString& description) override;
    bool FolderNotChosen() const override { return m_bFolderNotChosen; }
    void SavedInto(const QString& folder) override;
    const QString& LastProjectFolder() const { return m_lastProjectFolder; }
    // The choosers start in the "Files Path" folder again, as at start-up.
    void StartChoosersAfresh() {
        m_bFolderNotChosen = true;
        m_lastProjectFolder.clear();
    }
    // A busy window (title, message) over the main window; it closes when
    // the last holder lets go. Null when it cannot be made.
    std::shared_ptr<void> OpenBusyWindow(const QString& title, const QString& message);
    // Opens by extension: ".dfl" a factor library, ".pc5" a predecessor file
    // converted to a new ".qs5", anything else a project; an open file is
    // returned as it is.
    CDocument* OpenDocumentFile(const QString& path);
    CDocument* FindOpenDocument(const QString& path, CDocTemplate* tmpl) const;
    // The one chooser for project files. titleId 0 takes the title from
    // fileName. With the multi-select flag (0x200) the chosen paths go to
    // paths, otherwise to fileName. False on Cancel.
    bool ChooseProjectFiles(QString& fileName, UINT titleId, DWORD extraFlags, bool open, CDocTemplate* tmpl,
                            QStringList* paths, const QString& okCaption = QString());
    void ShowProjectInNavigator(CProjectDoc* doc);
    void OnFileNewChoice();
    CProjectDoc* OnFileNewProject();
    void OnFileNewFactorLibrary();
    void OnFileOpenProjects();
    // Closes every project, asking to save each; refused while the
    // tail-factor program runs, as File > Close is.
    void OnCloseAll();
    // File > Save where the active window belongs to no document (the
    // status window of an export or a report): the navigator's project is
    // the one the user works on and is saved; without one the user hears why.
    void OnFileSaveNavigatorProject();

    // ---- import and export (AppFileExchange.cpp, AppStatisticsImport.cpp)
    // The statistics-database import: the wizard, then the import run.
    void OnStatisticsDbImport();
    // File > Import, File > Export and Convert PC5 Files: one batch of the
    // import and export subsystem each. The exports first give an automation
    // document its path.
    void OnImportLotus();
    void OnImportEnhancedAscii();
    void OnImportAscii();
    void OnExportLotus();
    void OnExportEnhancedAscii();
    void OnExportAscii();
    // File > Export > Excel: the export wizard, then one workbook per project file.
    void OnExportExcel();
    void OnConvertPC5Files();

    // ---- summary export (AppSummaryExport.cpp)
    // The scripting server's summary data: the named summary export list's
    // tables, exported by the project document's summary export batch. The
    // list and the batch are plugged in by the summary export
    // (m_summaryExport); the status text says "done" only when it ran.
    // True when the batch ran and exported (or the list had no tables).
    bool GenerateSummaryData(const QString& listName, CProjectDoc* doc, const QString& exportName = QString(),
                             int option = 0);
    struct SummaryExport {
        // The list's table ids and names; false when the list cannot be
        // loaded, with what to tell in why (the list is not there, or the
        // database's reason it could not be read).
        std::function<bool(const QString& listName, std::vector<QSID>& ids, QStringList& names, QString& why)>
            loadList;
        // The document's summary export batch (CProjectDoc::RunSummaryExportBatch):
        // true when it ran to its end.
        std::function<bool(CProjectDoc& doc, const std::vector<QSID>& ids, const QStringList& names,
                           const QString& exportName, int option)>
            runBatch;
    };
    SummaryExport m_summaryExport;
    // The summary export run the exporters of the program share (the XML
    // summary files, the run's time stamp and counts); scripts close its XML
    // files with FinishXmlFiles at the end of a run.
    qs::summary::SummaryExportRun m_summaryRun;
    void BindSummaryExport();

    // ---- printing (AppPrinting.cpp)
    // File > Print...: the default print list in the Print List dialog.
    void OnFilePrint();
    // Print Active Table: a list of the active object alone, printed.
    void OnFilePrintDirect();
    // The project's print management: the active object's list in the Print
    // List dialog (doc null: the navigator's project).
    void OnManagePrinting(CProjectDoc* doc);
    // A script's print-list management: a new list of the project (the
    // database's, for a database project) in the Print List dialog, where
    // lists are composed, opened and saved. (The direct list of print
    // management above is one that cannot be changed.)
    void ManagePrintLists(CProjectDoc* doc);
    void OnBatchPrint();
    void OnFilePrintSetup();
    // Prints the print list of that name for doc: 1 when it was found and
    // printed to its end, else 0, with *why (when given) the reason the job
    // could not print where it was to go (empty: the list is missing or did
    // not print to its end).
    int PrintNamedList(const QString& name, CProjectDoc* doc, QString* why = nullptr);
    // Header, footer and title fields ("&[Page]" ...); info, doc and object
    // may be null.
    QString ExpandPrintFields(const QString& text, CPrintInfo* info, CProjectDoc* doc, CFormula* object) const;
    // The printer of a print job: the one chosen in Print Setup, else the
    // default printer, else a PDF file the user names. False on Cancel.
    bool PreparePrinter(QPrinter& printer, CProjectDoc* doc, const QString& jobTitle) const;

    // The factor-library documents' link to the program: their settings,
    // log file and database store (FactorLibraryFiles.cpp), which the
    // program hands the libraries' template.
    qs::factors::FactorLibraryServices& FactorLibraries();
    void BindFactorLibraries();
    // The project services' file choosers, open documents and print commands.
    void BindProjectServices();
    // Binds the printing subsystem to the running program.
    void BindPrinting();
    // The project's Default Page Setup: the page setup dialog on setup with
    // the field names under a title; true on OK.
    bool EditPageSetup(CPageSetup& setup, const QStringList& fieldNames, const QString& title);
    // What printing needs of the running program, with the settings the
    // user may have changed since (working directory, file mode) taken in;
    // every print command hands it to the list or job it makes.
    qs::print::PrintContext& PrintingContext();
    // Puts another context in the program's place (a test directs the jobs
    // to its own files with a ProgramPrintContext of its own).
    void SetPrintContext(std::unique_ptr<qs::print::PrintContext> context);
    CDocTemplate* LibraryTemplate() const { return m_host.LibraryTemplate(); }
    // The framework's main window; may be null.
    CWnd* MainWindow() const { return m_host.MainWindow(); }

private:
    friend class ProgramPrintContext;
    // The program's services as an import or export batch needs them.
    qs::exchange::BatchHost MakeBatchHost();


    FilesHost& m_host;
    // The choosers start in the "Files Path" folder until a project folder
    // was chosen, then in the folder of the project last opened or saved.
    bool m_bFolderNotChosen = true;
    QString m_lastProjectFolder;
    std::unique_ptr<QPrinter> m_pPrinter;
    std::unique_ptr<qs::print::PrintContext> m_pPrintContext;
    std::unique_ptr<qs::factors::FactorLibraryServices> m_pFactorLibraries;
};

}  // namespace qs::app
