#pragma once
// One print job over a print list: the page furniture (margins, header and
// footer with their fields expanded), the changes of page settings and page
// numbers between objects, the flow of objects over pages, the optional
// project summary and cell-notes pages, and the tail-factor-analysis pages
// of exhibits. Each object prints itself through its own view into the page
// area prepared here.
//
// Guards beyond the plain flow: an item whose view prints nothing (no view,
// an id no printer handles, a view that declines on a fresh page or makes no
// progress on one) is ended and the list moves on, so a job never runs on
// with empty pages; at most kMaxPages pages are printed.
//
// With a busy window the job is first laid out on a device that draws
// nothing, through the same code, so the window can show the page of the
// whole count; the pages are then printed.
#include <QPrinter>
#include <QRect>
#include <QString>

#include "CPrintInfo.h"
#include "CPrintPageState.h"

class CExhibitView;
class CPrintList;
class CProjectDoc;
class QPainter;
class QPaintDevice;

namespace qs::print {
class PrintContext;
class PrintProgress;
}

class CPrintListView {
public:
    explicit CPrintListView(CPrintList& list);
    ~CPrintListView();
    CPrintListView(const CPrintListView&) = delete;
    CPrintListView& operator=(const CPrintListView&) = delete;

    // False when the job could not print where it was to go (its PDF file
    // or its printer); the user and the context have been told why.
    bool print();

    // Pages of the job (0 when nothing printed), for the status line and tests.
    int PagesPrinted() const { return m_nPages; }
    // The job's printer (its output file when it printed to PDF).
    const QPrinter& Printer() const { return m_printer; }

    static constexpr unsigned kMaxPages = 65533;

    // PrintLine: measures text in rect with alignment and word wrap; when it
    // does not fit below rect's top, FALSE without drawing; else draws it at
    // the top and moves the top down by its height.
    static bool PrintLine(QPainter* dc, QRect& rect, int alignment, const QString& text);
    // A line under a column, spacing/2 in from each side, 5 below the top;
    // the top moves down by the spacing.
    static void UnderLine(QPainter* dc, QRect& rect, int spacing);

private:
    // Puts the list at its first object that prints, the project's page
    // settings pending; false when the list has no object.
    bool Rewind();
    // The job's pages from the project summary (when given) to the cell
    // notes, onto the printer, or onto m_pCountDevice while counting. False
    // when it did not print to its end (cancelled, or a view stopped it).
    bool RunJob(const QString* summary);
    // A page is done: the busy window hears of it; false (the job aborted)
    // once the user cancelled there.
    bool PageDone(CPrintInfo* info);
    bool OnPreparePrinting();
    void OnBeginPrinting();
    // False when the job ends here.
    bool OnPrepareDC(CPrintInfo* info);
    void OnPrint(QPainter* dc, CPrintInfo* info);
    void OnEndPrinting(QPainter* dc, CPrintInfo* info);
    void Print(QPainter* dc, CPrintInfo* info);
    // Starts the next page (the painter when it is the first).
    bool StartPage(QPainter& painter);
    // The job could not print where it was to go: nothing counts as
    // printed; the user (when there is one) and the context are told why.
    void JobFailed(const QString& why);
    // How much of the job is printed, 0 to 100: the objects done, and of a
    // table under way the parts done.
    int PercentDone() const;

    void ChangePrintSettings(const CPageSetup& setup);
    void CalculateMargins();
    void AdjustMargins(QRect& rect) const;
    void PrintHeader(QPainter* dc, CPrintInfo* info);
    void PrintFooter(QPainter* dc, CPrintInfo* info);
    int GetSpacing() const;
    int GetTitleOffset() const;
    QString Expand(const QString& text, CPrintInfo* info) const;
    // The page as the header, footer and margins leave it, after a new page.
    void PreparePageArea(QPainter* dc, CPrintInfo* info);

    void printCRX(CExhibitView* view, QPainter* dc, CPrintInfo* info);
    // Text pages with the page furniture (the cell notes), numbered from firstPage.
    void PrintTextPages(QPainter* dc, CPrintInfo* info, const QString& text, UINT firstPage);
    // The project summary ahead of the list, as its own window prints it.
    void PrintSummaryPages(QPainter& painter, QString text);

    CPrintList* m_pList;
    CProjectDoc* m_pDocument;
    qs::print::PrintContext& m_context;  // the list's
    QPrinter m_printer{QPrinter::HighResolution};
    CPrintPageState m_state;
    QPainter* m_pPainter = nullptr;
    int m_nPages = 0;
    // The number the list's last page carried (page breaks renumber them).
    UINT m_nLastListPage = 0;
    // Device units.
    int m_nMarginLeft = 0, m_nMarginTop = 0, m_nMarginRight = 0, m_nMarginBottom = 0;
    bool m_bJobStarted = false;
    // The printer or its file refused the job's first or a new page.
    bool m_bPrinterRefused = false;
    bool m_bFailed = false;
    // Set while the job is counted: the pages go there, drawn nowhere.
    QPaintDevice* m_pCountDevice = nullptr;
    // The job's busy window (none: nobody is told, and nothing is counted).
    qs::print::PrintProgress* m_pProgress = nullptr;
    // The pages the count found (0: not counted).
    int m_nTotal = 0;
    // An item that printed nothing on a fresh page in a row.
    int m_nStalledPages = 0;
};
