#pragma once
// What printing needs of the program around it, handed in as one object: the
// application makes a context for each print command and gives it to the
// print list it makes (the list's dialogs, its print job and a batch job
// reach it through the list or the job); tests make their own. This base
// class is a program with nobody around it: print lists in files under the
// working directory, the default printer (or a PDF file the user names),
// fields printed as written, no batch projects, nothing traced.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CFormula;
class CGraphView;
class CPrintInfo;
class CPrintList;
class CPrintPageState;
class CProjectDoc;
class CView;
class QPainter;
class QPrinter;

namespace qs::print {

// Printing a graph item: the graph view's three hooks and the progress it
// keeps over a page of several graphs. Bound to the graph view by default
// (GraphViewPrinting); tests put stand-ins in its place.
struct GraphItemPrinting {
    // True when the view shows a graph these hooks can print.
    std::function<bool(CView* view)> isGraphView;
    std::function<void(CView* view, QPainter* dc, CPrintInfo* info)> beginPrint;
    std::function<void(CView* view, QPainter* dc, CPrintInfo* info)> printPage;
    std::function<void(CView* view, QPainter* dc, CPrintInfo* info)> endPrint;
    // The job's page state: the objects the page holds already, a new page
    // (the slots, saved top and graphs left on it start afresh), and the end
    // of the graphs' run (a table prints, or the job ends).
    std::function<void(CPrintPageState& state, int objectsOnPage)> syncObjectsOnPage = [](CPrintPageState&, int) {};
    std::function<void(CPrintPageState& state)> newPage = [](CPrintPageState&) {};
    std::function<void(CPrintPageState& state)> forgetProgress = [](CPrintPageState&) {};
};

// The graph view's printing (graphs/).
GraphItemPrinting GraphViewPrinting();

// The busy window of a print job. Before anything is printed the job is
// laid out once without drawing, to count its pages: told after each page
// laid out how many there are so far and how far the count is (percent).
// Then told after each printed page how many pages are printed, of how many
// (total: 0 when the job was not counted) and how much of the job is done
// (percent). Both answer false once the user pressed its Cancel (the job
// then stops and leaves no file).
class PrintProgress {
public:
    virtual ~PrintProgress() = default;
    virtual bool PagesCounted(int pages, int percent) = 0;
    virtual bool PagePrinted(int pages, int total, int percent) = 0;
};

class PrintContext {
public:
    virtual ~PrintContext() = default;

    // The "Working Directory" setting: "default.lst", "PageSetup.def" and
    // "Default.pjb" live there. Empty: the process's working folder.
    QString workingDirectory;
    // Set while print lists are kept in files (no enterprise database
    // manager is loaded).
    bool fileStorage = true;
    // The folder the file dialogs start in; the print list and batch
    // dialogs set it to the folder of the file last opened.
    QString lastFileFolder;
    // Graph items of a print list.
    GraphItemPrinting graphs = GraphViewPrinting();
    // Why the last job that failed could not print (as JobFailed hears it),
    // for a caller that tells a script; the caller empties it.
    QString lastJobFailure;

    // workingDirectory joined with a file name.
    QString WorkingFile(const QString& fileName) const;

    // False under automation: nobody is told anything.
    virtual bool IsInteractive() const { return true; }
    // The application's mode value (2, 3 and 9 disable "Show Only Tables
    // with Data" on the Tables page).
    virtual int ApplicationMode() const { return 0; }
    // Expands "&[Field]" codes in header, footer and title texts (the state
    // and the object may be null).
    virtual QString ExpandPrintFields(const QString& text, CPrintInfo* info, CProjectDoc* doc, CFormula* object);
    // Readies the printer of a job over doc's objects: false cancels the job.
    // By default the default printer without a dialog, or, when no printer
    // is installed, a PDF file the user names.
    virtual bool PreparePrinter(QPrinter& printer, CProjectDoc* doc, const QString& jobTitle);
    // The busy window of a job about to print (its title); null: none.
    virtual std::unique_ptr<PrintProgress> OpenProgress(const QString& /*jobTitle*/) { return nullptr; }
    // A job has printed: its pages and where they went (a printer's name or
    // a PDF file).
    virtual void JobPrinted(int /*pages*/, const QString& /*where*/) {}
    // A job could not print where it was to go (its PDF file cannot be made
    // or came out cut, the printer cannot be opened): why, one sentence
    // naming the file or the printer and the cause. A person at the program
    // has been shown it already.
    virtual void JobFailed(const QString& /*why*/) {}
    // The application's printer set-up command.
    virtual void PrinterSetup() {}
    // Disables and enables the main window while a list or a batch prints.
    virtual void EnableMainWindow(bool /*enable*/) {}
    // The project's Default Page Setup command (the Tables page's "Page
    // Setup Default" sends it).
    virtual void DefaultPageSetup(CProjectDoc* /*doc*/) {}
    // The projects a batch job prints: an open document whose path equals
    // path (without regard to case), else the file opened without showing
    // it (opened set to true); null when it cannot be opened.
    virtual CProjectDoc* OpenProjectForBatch(const QString& /*path*/, bool& /*opened*/) { return nullptr; }
    // Closes a document the batch run opened.
    virtual void CloseBatchProject(CProjectDoc* /*doc*/) {}
    // The project file chooser of the batch job's Files page (several
    // files); false on Cancel, or when there is none.
    virtual bool ChooseProjectFiles(QStringList& /*paths*/) { return false; }
    // The print lists of the enterprise database (made when fileStorage is
    // off); null: a file list is made.
    virtual std::unique_ptr<CPrintList> CreateEnterprisePrintList(CProjectDoc* doc);
    // The project summary report of "Print File Summary": whether there is
    // one, and writing it into path (true when written).
    virtual bool CanWriteProjectInfo() const { return false; }
    virtual bool WriteProjectInfo(CProjectDoc* /*doc*/, const QString& /*path*/) { return false; }
    // The console trace: a scope named after a method's signature text
    // writes its entry line when made and its exit line when dropped; a line
    // may be written under an open scope.
    virtual std::shared_ptr<void> BeginTrace(const char* /*text*/) const { return nullptr; }
    virtual void TraceLine(const std::shared_ptr<void>& /*scope*/, const QString& /*line*/) const {}
};

// The default printer, or, with no printer installed, a PDF file the user
// names in a chooser that starts in the project's folder (else the last
// folder, else the working folder); false on Cancel.
bool PrepareDefaultPrinter(const PrintContext& context, QPrinter& printer, CProjectDoc* doc, const QString& jobTitle);

// A graph printed from its own window: the window's graph alone, as shown,
// as one direct print job with the page furniture (margins, header,
// footer) of the project's page settings. True when it printed to its end.
bool PrintGraphView(CGraphView& view, PrintContext& context);

// One traced call (PrintContext::BeginTrace) for the life of the object.
class TraceScope {
public:
    TraceScope(const PrintContext& context, const char* text);
    void Line(const QString& line) const;

private:
    const PrintContext& m_context;
    std::shared_ptr<void> m_scope;
};

}  // namespace qs::print
