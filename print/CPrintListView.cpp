/*
 * Prints a print list on a printer, or on a PDF file when there is no default printer. print()
 * rewinds the list past entries that cannot print and prepares the printer. When a progress
 * display is open, it runs the whole job once on a layout-only device that draws nothing, to count
 * the pages, and then runs it again on the printer. Each pass in RunJob goes page by page:
 * OnPrepareDC applies the list's pending page number and page setup, StartPage begins the painter
 * or a new sheet, and OnPrint draws the header and footer before Print places list items on the
 * page. An item that goes on across pages is carried in m_state.m_bContinue, and OnBeginPrinting
 * resets m_state at the start of each pass. Cell notes and, for exhibits, CRX tables print on
 * pages of their own.
 */
#include "CPrintListView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinterInfo>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

#include "CExhibitView.h"
#include "CFormula.h"
#include "CInfoView.h"
#include "CObjectView.h"
#include "CPrintList.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CTailFactorAnalysis.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "PrintContext.h"
#include "PrintListIds.h"
#include "SpreadsheetControl.h"
#include "ViewPrinting.h"
#include "ViewSettings.h"
#include "WholeFileReader.h"

using namespace qs::print;

namespace {

// Every measurement and draw uses word wrap, so text heights are those of the text wrapped to the
// rect's width.
constexpr int kTextFlags = Qt::TextWordWrap;

// Picks out the ids that get the array-presentation handling in Print, including a second pass
// when both presentations are wanted.
bool IsInputArray(QSID id) {
    const int kind = GetIDDOType(id), type = GetIDDataType(id);
    return (type == 0 || type == 8) && (kind == 1 || kind == 2);
}

// Picks out the ids that Print may follow with CRX pages when the list's m_bPrintCRX option is
// set.
bool IsExhibit(QSID id) {
    const int kind = GetIDDOType(id);
    return GetIDDataType(id) == 1 && (kind == 3 || kind == 4);
}

// The drawn height of text in rect's width with the given alignment.
int TextHeight(QPainter* dc, const QRect& rect, int alignment, const QString& text) {
    if (text.isEmpty()) return 0;
    // The measuring rect is 2^20 pixels tall, so the result is never clipped and only the width
    // limits the wrapping.
    return dc->boundingRect(QRect(rect.left(), rect.top(), rect.width(), 1 << 20), alignment | kTextFlags, text).height();
}

QString Fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

// An engine that draws nothing and does all a painter asks (so the painter
// emulates nothing on its behalf).
class NoDrawingEngine final : public QPaintEngine {
public:
    NoDrawingEngine() : QPaintEngine(AllFeatures) {}
    // begin always succeeds, so painter.begin on the layout device never fails the counting pass.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    Type type() const override { return User; }
};

// The printer as the job's layout sees it (its page, as the page settings
// turn it, and its resolution), with nothing drawn: the job laid out on it
// takes exactly the pages it takes on the printer.
class LayoutOnlyDevice final : public QPaintDevice {
public:
    // Holds only a reference, so the printer must outlive the device; in print() the device is a
    // local of the counting pass.
    explicit LayoutOnlyDevice(const QPrinter& printer) : m_printer(printer) {}
    ~LayoutOnlyDevice() override = default;
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    // Reader derives from QPaintDevice only to reach the protected metric() through a member
    // pointer, which dispatches to the printer's own override. Page size and resolution therefore
    // follow any orientation change the job makes.
    int metric(PaintDeviceMetric metric) const override {
        // Every measure is the printer's own.
        struct Reader : QPaintDevice {
            static int Metric(const QPaintDevice& device, PaintDeviceMetric metric) {
                return (device.*&Reader::metric)(metric);
            }
        };
        return Reader::Metric(m_printer, metric);
    }

private:
    const QPrinter& m_printer;
    // Mutable because paintEngine() is const yet must hand out a non-const pointer.
    mutable NoDrawingEngine m_engine;
};

}  // namespace

namespace qs::print {

// Uses the system default printer when one exists. Otherwise it asks for a PDF file to print to,
// named after the title's base name or "Print" (a title of "Budget.prj" suggests "Budget.pdf").
// The result is ChoosePdfFile's answer.
bool PrepareDefaultPrinter(const PrintContext& context, QPrinter& printer, CProjectDoc* doc, const QString& title) {
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (!defaultPrinter.isNull()) {
        printer.setPrinterName(defaultPrinter.printerName());
        return true;
    }
    QString folder;
    // A project file's own folder. A database project's name is no file: its
    // folder would be whatever folder the program was started in, so the
    // last folder used (or the working folder) stands instead.
    const bool databaseProject = doc != nullptr && doc->GetProject() != nullptr && doc->GetProject()->Mode() == RM_DATABASE;
    if (doc != nullptr && !databaseProject && !doc->GetPathName().isEmpty())
        folder = QFileInfo(doc->GetPathName()).absolutePath();
    if (folder.isEmpty()) folder = context.lastFileFolder;
    // WorkingFile is asked about a dummy name only to learn its folder.
    if (folder.isEmpty()) folder = QFileInfo(context.WorkingFile(QStringLiteral("x"))).absolutePath();
    const QString name = (title.isEmpty() ? QStringLiteral("Print") : QFileInfo(title).completeBaseName()) +
                         QStringLiteral(".pdf");
    return qs::views::ChoosePdfFile(printer, folder, name);
}

}  // namespace qs::print

// The list is held by pointer and must outlive the view; the document and context are taken from
// it once, here.
CPrintListView::CPrintListView(CPrintList& list)
    : m_pList(&list), m_pDocument(list.document()), m_context(list.context()) {
    const TraceScope trace(m_context, "CPrintListView(CPrintList * printList)");
}

CPrintListView::~CPrintListView() { const TraceScope trace(m_context, "~CPrintListView()"); }

QString CPrintListView::Expand(const QString& text, CPrintInfo* info) const {
    return m_context.ExpandPrintFields(text, info, m_pDocument, nullptr);
}

bool CPrintListView::print() {
    const TraceScope trace(m_context, "CPrintListView::print()");
    // With no list there is nothing to print, and that counts as success.
    if (m_pList == nullptr) return true;
    m_bFailed = false;
    auto& viewSettings = qs::views::Settings();
    // The global printingList flag is put back on every return path below, including the PDF
    // failure.
    const bool wasPrintingList = viewSettings.printingList;
    viewSettings.printingList = true;
    const bool summary = m_pList->m_bPrintFileSummary != 0 && m_context.CanWriteProjectInfo() && m_pDocument != nullptr;
    // any is moveFirst's result. If it is true yet the skip loop has already reached the end, no
    // entry of the list can print in this project.
    bool any = Rewind();
    if (any && m_pList->isAtEnd() && !summary) {
        if (m_context.IsInteractive())
            ::AfxMessageBox(QStringLiteral("Nothing was printed: no object of this print list can be printed in this "
                                           "project."),
                            MB_OK | MB_ICONINFORMATION);
        any = false;
    }
    // The summary alone is enough to start a job. If OnPreparePrinting declines, nothing prints
    // and the call still returns true.
    if ((any || summary) && OnPreparePrinting()) {
        // A PDF file the user agreed to replace goes only when the job has
        // printed to its end, whole.
        qs::views::PdfReplacement pdf(m_printer);
        if (!pdf.Ready()) {
            JobFailed(pdf.ErrorMessage());
            viewSettings.printingList = wasPrintingList;
            return false;
        }
        // Cleared before both passes; StartPage sets it only when the real printer, not the
        // counting device, refuses a page.
        m_bPrinterRefused = false;
        QString summaryText;
        bool haveSummary = false;
        if (summary) {
            // The project summary comes ahead of the list's objects. The
            // working folder may be a team's, where a colleague's print
            // writes the same file: it is read whole, as one of them wrote it.
            const QString path = m_context.WorkingFile(QStringLiteral("PrjInfo.txt"));
            std::string text;
            if (m_context.WriteProjectInfo(m_pDocument, path) &&
                qs::storage::ReadWholeFile(QFile::encodeName(path).toStdString(), text)) {
                // When writing or reading the project info fails, haveSummary stays false and no
                // summary pages print.
                summaryText = QString::fromStdString(text);
                haveSummary = true;
            }
        }
        std::unique_ptr<PrintProgress> progress =
            m_context.OpenProgress(m_pDocument != nullptr ? m_pDocument->GetTitle() : QString());
        m_pProgress = progress.get();
        m_nTotal = 0;
        // Starts true, so that with no progress display the counting pass is skipped and the real
        // pass runs at once with a total of 0.
        bool printed = true;
        if (progress) {
            // How many pages the job takes is known only once it is laid
            // out (tables go in parts the page and their rows and columns
            // size, graphs share pages, page settings change between
            // objects): it is laid out whole first, drawing nothing. A job
            // cancelled or stopped there prints nothing.
            const QPageLayout layout = m_printer.pageLayout();
            LayoutOnlyDevice device(m_printer);
            // While this is set, StartPage paints on the layout device instead of the printer, and
            // PageDone reports pages counted rather than printed.
            m_pCountDevice = &device;
            printed = RunJob(haveSummary ? &summaryText : nullptr);
            m_pCountDevice = nullptr;
            // The page settings turned the page: the job starts as it was.
            m_printer.setPageLayout(layout);
            if (printed) {
                // The counted pages become the total that the real pass reports against. The list
                // is rewound because the counting pass left it at its end.
                m_nTotal = m_nPages;
                Rewind();
            }
        }
        if (printed) printed = RunJob(haveSummary ? &summaryText : nullptr);
        progress.reset();
        m_pProgress = nullptr;
        // A job a view stopped (a table too big for the page) is no print:
        // its file goes rather than stand for the list.
        if (!printed) m_nPages = 0;
        if (m_bPrinterRefused)
            JobFailed(qs::views::PrinterRefusedMessage(pdf, m_printer));
        else if (m_nPages > 0 && !pdf.Commit())
            JobFailed(pdf.ErrorMessage());
        // Only a job with pages is reported as printed, under the PDF path when there is one and
        // otherwise under the printer's name.
        if (m_nPages > 0)
            m_context.JobPrinted(m_nPages, pdf.Target().isEmpty() ? m_printer.printerName() : pdf.Target());
    }
    viewSettings.printingList = wasPrintingList;
    // True unless JobFailed ran during this call, since m_bFailed was cleared on entry.
    return !m_bFailed;
}

// Zeroing m_nPages keeps print() from committing the PDF or reporting the job. The message box
// appears only in interactive use, while the reason always goes to the context.
void CPrintListView::JobFailed(const QString& why) {
    m_bFailed = true;
    m_nPages = 0;
    if (m_context.IsInteractive()) ::AfxMessageBox(why, MB_OK | MB_ICONSTOP);
    m_context.lastJobFailure = why;
    m_context.JobFailed(why);
}

// The pending page setup starts as the project's own, so the first page is laid out with it;
// OnPrepareDC applies it and then clears it.
bool CPrintListView::Rewind() {
    CProject* project = m_pList->project();
    m_pList->setPendingPageSetup(project != nullptr ? &project->GetPageSetup() : nullptr);
    m_pList->setPendingPageNumber(0);
    const bool any = m_pList->moveFirst();
    // Objects nothing can print (a graph the project does not keep, a view
    // that cannot open) are passed over before a printer is asked for.
    while (!m_pList->isAtEnd()) {
        CPrintListItem* item = m_pList->currentItem();
        if (item == nullptr || item->Prints()) break;
        m_pList->moveNext();
    }
    return any;
}

// One whole pass over the list on whichever device StartPage picks. It fails when aborted, or when
// the loop stopped before the list's end because of the page limit, a refused page or a view
// stopping the job.
bool CPrintListView::RunJob(const QString* summary) {
    OnBeginPrinting();
    m_nPages = 0;
    m_nLastListPage = 0;
    m_nStalledPages = 0;
    m_bJobStarted = false;
    CPrintInfo info;
    info.m_pPrinter = &m_printer;
    info.m_lpUserData = &m_state;
    info.m_bDirect = m_pList->isDirect() ? TRUE : FALSE;
    info.SetMinPage(1);
    info.SetMaxPage(kMaxPages);
    QPainter painter;
    m_pPainter = &painter;
    // Summary pages count toward m_nPages, and so toward kMaxPages, but not toward the list's page
    // numbers.
    if (summary != nullptr) PrintSummaryPages(painter, *summary);
    // The summary is a printout of its own: the list's pages count from 1.
    UINT page = 1;
    // One page per turn. OnPrepareDC may replace the number from a pending page break, and the
    // next page follows whatever number this one ended with: a break to 10 gives pages 10, 11 and
    // so on.
    while (m_nPages < int(kMaxPages) && info.m_bContinuePrinting) {
        info.m_nCurPage = page;
        if (!OnPrepareDC(&info)) break;
        if (!StartPage(painter)) break;
        OnPrint(&painter, &info);
        m_nLastListPage = info.m_nCurPage;
        page = info.m_nCurPage + 1;
        if (!PageDone(&info)) break;  // cancelled: what was printed goes
    }
    // Notes pages print only after a complete pass, and an abort while printing them fails the job
    // too.
    bool failed = info.m_bAborted || !m_pList->isAtEnd();
    if (!failed) {
        OnEndPrinting(&painter, &info);
        failed = info.m_bAborted;
    }
    // Graph progress belongs to this pass and is dropped, so the next pass starts afresh.
    m_context.graphs.forgetProgress(m_state);
    // Ending the painter finishes the printer job, or the layout-only run.
    if (painter.isActive()) painter.end();
    m_pPainter = nullptr;
    return !failed;
}

// Reports the page just finished and turns a cancel from the progress display into an abort. In
// the real pass, a known total gives an exact percentage: page 3 of 12 is 25.
bool CPrintListView::PageDone(CPrintInfo* info) {
    if (info->m_bAborted) return false;
    if (m_pProgress == nullptr) return true;
    bool goOn = true;
    if (m_pCountDevice != nullptr) goOn = m_pProgress->PagesCounted(m_nPages, PercentDone());
    // A page beyond the count (a header whose time changed its height
    // between the passes) leaves the total untold rather than wrong.
    else if (m_nTotal > 0 && m_nTotal >= m_nPages) goOn = m_pProgress->PagePrinted(m_nPages, m_nTotal, std::min(100, 100 * m_nPages / m_nTotal));
    else goOn = m_pProgress->PagePrinted(m_nPages, 0, PercentDone());
    if (!goOn) info->m_bAborted = TRUE;
    return goOn;
}

bool CPrintListView::OnPreparePrinting() {
    const TraceScope trace(m_context, "CPrintListView::OnPreparePrinting(CPrintInfo* pInfo)");
    // Full-page mode is set again after PreparePrinter, so it holds for whichever printer was
    // chosen; all margins then come from CalculateMargins.
    m_printer.setFullPage(true);
    m_printer.setDocName(m_pDocument != nullptr ? m_pDocument->GetTitle() : QString());
    const QString title = m_pDocument != nullptr ? m_pDocument->GetTitle() : QString();
    const bool ready = m_context.PreparePrinter(m_printer, m_pDocument, title);
    if (ready) m_printer.setFullPage(true);
    return ready;
}

void CPrintListView::OnBeginPrinting() {
    const TraceScope trace(m_context, "CPrintListView::OnBeginPrinting(CDC *,  CPrintInfo* pInfo)");
    // Resetting the page state per pass keeps the counting pass from leaving anything behind for
    // the real one.
    m_state = CPrintPageState();
}

// Returns false and ends the loop at the list's end. The skip runs only between items (m_bContinue
// 0), never in the middle of an item that goes on across pages.
bool CPrintListView::OnPrepareDC(CPrintInfo* info) {
    const TraceScope trace(m_context, "OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) ");
    // Items that print nothing (no view, nothing prints them) are passed
    // over here, so a page is never started for them alone.
    while (!m_pList->isAtEnd() && m_state.m_bContinue == 0) {
        CPrintListItem* item = m_pList->currentItem();
        if (item == nullptr || item->Prints()) break;
        m_pList->moveNext();
    }
    if (m_pList->isAtEnd()) {
        info->m_bContinuePrinting = FALSE;
        return false;
    }
    // kPageNumberInSequence only clears the break, and any other value replaces the page number.
    // Either way the pending value is used once.
    if (const int pending = m_pList->pendingPageNumber(); pending != 0) {
        if (pending != kPageNumberInSequence) info->m_nCurPage = UINT(pending);
        m_pList->setPendingPageNumber(0);
    }
    if (const CPageSetup* setup = m_pList->pendingPageSetup()) {
        ChangePrintSettings(*setup);
        m_pList->setPendingPageSetup(nullptr);
    }
    return true;
}

// The first call begins the painter and later calls start a new sheet, which the layout device
// does not need. A refusal is blamed on the printer only when the printer itself is in use.
bool CPrintListView::StartPage(QPainter& painter) {
    if (!m_bJobStarted) {
        if (!painter.begin(m_pCountDevice != nullptr ? m_pCountDevice : static_cast<QPaintDevice*>(&m_printer))) {
            m_bPrinterRefused = m_pCountDevice == nullptr;
            return false;
        }
        m_bJobStarted = true;
    } else if (m_pCountDevice == nullptr && !m_printer.newPage()) {
        m_bPrinterRefused = true;
        return false;
    }
    // A page-setup change may have turned the page.
    const QRect full = m_printer.pageLayout().fullRectPixels(m_printer.resolution());
    // Viewport and window both span the full sheet in device pixels, so drawing coordinates are
    // printer pixels from the sheet's corner.
    painter.setViewport(QRect(QPoint(0, 0), full.size()));
    painter.setWindow(QRect(QPoint(0, 0), full.size()));
    ++m_nPages;
    return true;
}

// The share of the list's objects already printed (markers such as page breaks are not counted),
// plus the covered fraction of a table in progress. With 4 objects, 1 done and a table half done,
// the result is 100 * 1.5 / 4 = 37.
int CPrintListView::PercentDone() const {
    const std::vector<QSID>& ids = m_pList->compiledIds();
    if (m_pList->isAtEnd()) return 100;
    int objects = 0, done = 0;
    for (int i = 0; i < int(ids.size()); ++i) {
        if (IsMarkerEntry(ids[std::size_t(i)])) continue;
        ++objects;
        if (i < m_pList->position()) ++done;
    }
    if (objects == 0) return 100;
    // A table goes on in parts, down its rows and then across (or across
    // first): the share of its cells that its printed parts covered.
    double share = 0;
    const CPrintListItem* item = m_pList->printingItem();
    const CObjectView* table = item != nullptr ? item->tableView() : nullptr;
    const qs::ss::SpreadsheetControl* ctrl = table != nullptr ? table->GetCtrl() : nullptr;
    if (ctrl != nullptr && m_state.m_bContinue != 0) {
        // Title rows and columns repeat on every part, so they are left out of both the totals and
        // the progress; m_nFirstRow and m_nFirstCol are where the next part starts.
        const double rows = ctrl->MaxRow() - m_state.m_nTitleRows, cols = ctrl->MaxCol() - m_state.m_nTitleCols;
        const double rowsDone = m_state.m_nFirstRow - m_state.m_nTitleRows - 1;
        const double colsDone = m_state.m_nFirstCol - m_state.m_nTitleCols - 1;
        if (rows > 0 && cols > 0) {
            // In print order 0, the whole column bands done count, plus the current band's share
            // of rows. With 100 rows, 20 columns, 10-column bands and the second band half done:
            // (10 + 10 * 50 / 100) / 20 = 0.75.
            share = ctrl->PrintOrder() == 0 ? (colsDone + m_state.m_nColsInPart * rowsDone / rows) / cols
                                            : (rowsDone + m_state.m_nRowsInPart * colsDone / cols) / rows;
            share = std::clamp(share, 0.0, 1.0);
        }
    }
    return std::clamp(int(100 * (done + share) / objects), 0, 100);
}

// Runs between pages, so a setup takes effect from the next page on. A positive m_nOrientation
// means portrait and any other value landscape.
void CPrintListView::ChangePrintSettings(const CPageSetup& setup) {
    const TraceScope trace(m_context, "CPrintListView::ChangePrintSettings(CDC* pDC, CPrintInfo* pInfo)");
    m_state.AssignPageSetup(setup);
    m_state.m_nCalendarOption = setup.m_bCalendarFormat != 0 ? 1 : 0;
    const QPageLayout::Orientation wanted = setup.m_nOrientation > 0 ? QPageLayout::Portrait : QPageLayout::Landscape;
    if (m_printer.pageLayout().orientation() != wanted) m_printer.setPageOrientation(wanted);
    // Margins come first, because GetTitleOffset measures the titles in the width the new margins
    // leave.
    CalculateMargins();
    m_state.m_nLineSpacing = GetSpacing();
    m_state.m_nTitleSpace = GetTitleOffset();
    // Room above a table for its "(Part n)" mark: one line of the title font.
    m_state.m_nHeaderSpace = QFontMetrics(qs::views::FontFromRecord(m_state.m_TitleFont), &m_printer).height();
}

// Converts at 2540 stored units to an inch, so 2540 at 600 dpi gives 600 pixels. The 64-bit
// product keeps large margins from overflowing.
void CPrintListView::CalculateMargins() {
    const TraceScope trace(m_context, "CPrintListView::CalculateMargins(CDC* pDC)");
    const qint64 dpi = m_printer.resolution();
    // The job prints on the whole sheet: nothing is unprintable to subtract.
    m_nMarginLeft = int(qint64(m_state.m_nMarginLeft) * dpi / 2540);
    m_nMarginTop = int(qint64(m_state.m_nMarginTop) * dpi / 2540);
    m_nMarginRight = int(qint64(m_state.m_nMarginRight) * dpi / 2540);
    m_nMarginBottom = int(qint64(m_state.m_nMarginBottom) * dpi / 2540);
}

void CPrintListView::AdjustMargins(QRect& rect) const {
    rect.adjust(m_nMarginLeft, m_nMarginTop, -m_nMarginRight, -m_nMarginBottom);
}

int CPrintListView::GetSpacing() const {
    return QFontMetrics(qs::views::FontFromRecord(m_state.m_HeaderFont), &m_printer).height();
}

int CPrintListView::GetTitleOffset() const {
    const QFontMetrics metrics(qs::views::FontFromRecord(m_state.m_TitleFont), &m_printer);
    // At least 1 pixel wide, so margins wider than the page still give a valid measuring rect.
    const int width = std::max(1, m_printer.pageLayout().fullRectPixels(m_printer.resolution()).width() -
                                      m_nMarginLeft - m_nMarginRight);
    int tallest = 0;
    for (int i = 0; i < 3; ++i) {
        // Each title is measured with a trailing newline, and that newline counts in the height
        // reserved.
        const QString text = QString::fromStdString(m_state.TitleLine(i)) + QLatin1Char('\n');
        tallest = std::max(tallest, metrics.boundingRect(QRect(0, 0, width, 1 << 20), kTextFlags, text).height());
    }
    return tallest;
}

// The three strings share one band (left, centred and right, all top-aligned), as tall as the
// tallest wrapped string. Fields are expanded for the current page before measuring, and the
// drawing area's top then moves below the band.
void CPrintListView::PrintHeader(QPainter* dc, CPrintInfo* info) {
    const TraceScope trace(m_context, "CPrintListView::PrintHeader(CDC* pDC, CPrintInfo* pInfo)");
    QRect& rect = info->m_rectDraw;
    dc->save();
    dc->setFont(qs::views::FontFromRecord(m_state.m_HeaderFont));
    dc->setPen(Qt::black);
    const int aligns[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    QString texts[3];
    int height = 0;
    for (int i = 0; i < 3; ++i) {
        texts[i] = Expand(QString::fromStdString(m_state.m_HeaderStrings[std::size_t(i)]), info);
        height = std::max(height, TextHeight(dc, rect, aligns[i], texts[i]));
    }
    const QRect band(rect.left(), rect.top(), rect.width(), height);
    for (int i = 0; i < 3; ++i) dc->drawText(band, aligns[i] | Qt::AlignTop | kTextFlags, texts[i]);
    dc->restore();
    rect.setTop(rect.top() + height);
}

// The same band, placed against the drawing area's bottom, which is then raised by its height.
void CPrintListView::PrintFooter(QPainter* dc, CPrintInfo* info) {
    const TraceScope trace(m_context, "CPrintListView::PrintFooter(CDC* pDC, CPrintInfo* pInfo)");
    QRect& rect = info->m_rectDraw;
    dc->save();
    dc->setFont(qs::views::FontFromRecord(m_state.m_FooterFont));
    dc->setPen(Qt::black);
    const int aligns[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    QString texts[3];
    int height = 0;
    for (int i = 0; i < 3; ++i) {
        texts[i] = Expand(QString::fromStdString(m_state.m_FooterStrings[std::size_t(i)]), info);
        height = std::max(height, TextHeight(dc, rect, aligns[i], texts[i]));
    }
    const QRect band(rect.left(), rect.bottom() + 1 - height, rect.width(), height);
    for (int i = 0; i < 3; ++i) dc->drawText(band, aligns[i] | Qt::AlignTop | kTextFlags, texts[i]);
    dc->restore();
    rect.setBottom(rect.bottom() - height);
}

// The page area is the full sheet less margins, header and footer. It is kept in
// m_state.m_rectPage, which Print shows a view to check whether it fits a page, and the object
// count restarts at 1.
void CPrintListView::PreparePageArea(QPainter* dc, CPrintInfo* info) {
    info->m_rectDraw = QRect(QPoint(0, 0), m_printer.pageLayout().fullRectPixels(m_printer.resolution()).size());
    AdjustMargins(info->m_rectDraw);
    PrintHeader(dc, info);
    PrintFooter(dc, info);
    m_state.m_rectPage = info->m_rectDraw;
    m_state.m_nObjectsOnPage = 1;
}

void CPrintListView::OnPrint(QPainter* dc, CPrintInfo* info) {
    const TraceScope trace(m_context, "OnPrint(CDC* pDC, CPrintInfo* pInfo)");
    PreparePageArea(dc, info);
    // A graph page starts its slots afresh.
    m_context.graphs.newPage(m_state);
    Print(dc, info);
}

// Places list items on the current page one after another. It returns when an item goes on to the
// next page, a page break or setup is pending, a table no longer fits, or each part must start a
// page.
void CPrintListView::Print(QPainter* dc, CPrintInfo* info) {
    for (;;) {
        CPrintListItem* item = m_pList->currentItem();
        if (item == nullptr) return;
        if (!item->isGraph()) {
            m_state.m_pGraphProgress.reset();
            m_context.graphs.forgetProgress(m_state);
        }
        const QSID id = item->id();
        // The array presentation of input arrays: incremental, cumulative, or
        // both (incremental first, then cumulative on the second pass).
        const int presentation = m_state.m_nArrayPresentation;
        m_state.m_nCumulativeOption = presentation == 2 ? m_state.m_bSecondPass : (presentation == 0 ? 0 : 1);
        bool finished = !item->Prints();  // nothing prints for it: it ends at once
        if (!finished) {
            if (m_state.m_bContinue == 0) {
                // The view checks that its first part fits a page at all: it
                // is shown the whole page area, not what the objects above
                // it left (whether it fits there is decided below).
                const QRect remaining = info->m_rectDraw;
                info->m_rectDraw = m_state.m_rectPage;
                if (item->isGraph()) m_context.graphs.syncObjectsOnPage(m_state, m_state.m_nObjectsOnPage);
                item->BeginPrint(dc, info);
                info->m_rectDraw = remaining;
                if (!info->m_bContinuePrinting) return;  // the view stopped the job
                if (m_state.m_bContinue == 0) {
                    // It declines to start here; on a fresh page it never would.
                    if (m_state.m_nObjectsOnPage > 1) {
                        m_state.m_bContinue = 1;
                        return;
                    }
                    finished = true;
                }
                // A table after others on this page that no longer fits
                // starts on the next page.
                if (!finished && m_state.m_nObjectsOnPage > 1 && item->tableView() != nullptr) {
                    // The least room a table needs after others: part mark, footnotes, titles and
                    // one part. Returning keeps m_bContinue as BeginPrint left it, so the next
                    // page goes straight to PrintPage.
                    const int needed = m_state.m_nHeaderSpace + m_state.m_nFootnoteSpace + m_state.m_nTitleSpace +
                                       m_state.m_nPartHeight;
                    if (needed > info->m_rectDraw.height()) return;
                }
            }
            if (!finished) {
                const int top = info->m_rectDraw.top();
                if (item->isGraph()) m_context.graphs.syncObjectsOnPage(m_state, m_state.m_nObjectsOnPage);
                item->PrintPage(dc, info);
                if (!info->m_bContinuePrinting) return;
                if (m_state.m_bContinue != 0) {
                    // A page on which the item alone moved the drawing area not at all is a stall.
                    // After two stalls in a row the item is ended rather than repeated forever.
                    const bool stalled = m_state.m_nObjectsOnPage == 1 && info->m_rectDraw.top() == top;
                    m_nStalledPages = stalled ? m_nStalledPages + 1 : 0;
                    if (m_nStalledPages < 2) return;  // continues on the next page
                    m_state.m_bContinue = 0;
                }
                m_nStalledPages = 0;
                item->EndPrint(dc, info);
                // An exhibit's CRX pages follow it at once, each starting a new page.
                if (IsExhibit(id) && m_pList->m_bPrintCRX != 0)
                    if (auto* exhibit = dynamic_cast<CExhibitView*>(item->view()))
                        if (exhibit->GetTailAnalysis() != nullptr) printCRX(exhibit, dc, info);
            }
        }
        m_state.m_bContinue = 0;
        // An input array shown both ways stays current for its cumulative pass, which counts as
        // one more object on the page.
        if (!finished && IsInputArray(id) && m_state.m_nArrayPresentation == 2 && m_state.m_bSecondPass == 0) {
            m_state.m_bSecondPass = 1;
            ++m_state.m_nObjectsOnPage;
        } else {
            m_state.m_bSecondPass = 0;
            if (!m_pList->moveNext()) {
                m_state.m_pGraphProgress.reset();
                m_context.graphs.forgetProgress(m_state);
                return;
            }
            ++m_state.m_nObjectsOnPage;
        }
        // The next object on this page, or on the next one.
        if (m_pList->pendingPageSetup() != nullptr || m_pList->pendingPageNumber() != 0) return;
        // While a tables-per-page count allows, the next object joins this page. Otherwise the
        // page ends only if each part is to start a page; if not, the loop goes on and BeginPrint
        // decides whether the next object fits.
        if (m_state.m_nTablesPerPage != 0 && m_state.m_nTablesPerPage >= m_state.m_nObjectsOnPage &&
            m_state.m_bContinue == 0)
            continue;
        if (m_state.m_bNewPageEachPart != 0 || m_state.m_bContinue != 0) return;
    }
}

// Cell notes gathered in the page state print after the list, numbered on from its last page, and
// only if the job drew a page.
void CPrintListView::OnEndPrinting(QPainter* dc, CPrintInfo* info) {
    const TraceScope trace(m_context, "CPrintListView::OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) ");
    if (m_pList->m_bPrintCellNotes != 0 && !m_state.m_strNotes.trimmed().isEmpty() && m_bJobStarted)
        PrintTextPages(dc, info, m_state.m_strNotes, m_nLastListPage + 1);
}

// Fills pages line by line. A line that does not fit ends the page, which reports progress and
// honours cancel and kMaxPages, and is printed at the top of a new page. Empty lines print as a
// space so that they keep their height.
void CPrintListView::PrintTextPages(QPainter* dc, CPrintInfo* info, const QString& text, UINT firstPage) {
    if (!StartPage(*dc)) return;
    info->m_nCurPage = firstPage;
    PreparePageArea(dc, info);
    dc->save();
    dc->setFont(qs::views::FontFromRecord(m_state.m_DataFont));
    dc->setPen(Qt::black);
    QString body = text;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = body.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString shown = line.isEmpty() ? QStringLiteral(" ") : line;
        if (PrintLine(dc, info->m_rectDraw, Qt::AlignLeft, shown)) continue;
        dc->restore();
        if (!PageDone(info) || m_nPages >= int(kMaxPages) || !StartPage(*dc)) return;
        info->m_nCurPage = info->m_nCurPage + 1;
        PreparePageArea(dc, info);
        dc->save();
        dc->setFont(qs::views::FontFromRecord(m_state.m_DataFont));
        dc->setPen(Qt::black);
        // A line taller than a whole page is cut rather than lost.
        if (!PrintLine(dc, info->m_rectDraw, Qt::AlignLeft, shown)) {
            dc->drawText(info->m_rectDraw, Qt::AlignLeft | Qt::AlignTop | kTextFlags, shown);
            // After the forced draw the area counts as full, so the next line starts another page.
            info->m_rectDraw.setTop(info->m_rectDraw.bottom());
        }
    }
    dc->restore();
    PageDone(info);
}

// The text is laid out by QTextDocument at the printer's resolution, on pages the size of the
// sheet less fixed margins. Each page-sized slice is then drawn in turn, and pages past
// kMaxPrintPages are left out.
void CPrintListView::PrintSummaryPages(QPainter& painter, QString text) {
    // The summary is a printout of its own, as its window prints it: the
    // fixed-pitch font, fixed margins, no header or footer (so no page
    // numbers the list's would start again from), its first pages only.
    // The report's closing line ends would make a page of nothing.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    if (text.isEmpty()) return;
    const QSize page = m_printer.pageLayout().fullRectPixels(m_printer.resolution()).size();
    // Twips are 1440 to an inch: 720 twips at 600 dpi give 300 pixels.
    const int margin = int(qint64(CInfoView::kPrintMarginTwips) * m_printer.resolution() / 1440);
    const QRect area = QRect(QPoint(0, 0), page).adjusted(margin, margin, -margin, -margin);
    if (area.width() <= 0 || area.height() <= 0) return;
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&m_printer);
    doc.setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    doc.setDocumentMargin(0);
    doc.setPlainText(text);
    doc.setPageSize(area.size());
    const int pages = std::min(doc.pageCount(), int(CInfoView::kMaxPrintPages));
    for (int p = 0; p < pages; ++p) {
        if (!StartPage(painter)) return;
        const QRectF slice(0, qreal(p) * area.height(), area.width(), area.height());
        painter.save();
        // Shifts the painter so that the slice's top lands at the top margin.
        painter.translate(area.left(), area.top() - slice.top());
        doc.drawContents(&painter, slice);
        painter.restore();
    }
}

// Draws only when the wrapped text fits between rect's top and its inclusive bottom, hence the +1;
// it then moves the top past the text. Otherwise it draws nothing and returns false.
bool CPrintListView::PrintLine(QPainter* dc, QRect& rect, int alignment, const QString& text) {
    const int height = TextHeight(dc, rect, alignment, text);
    if (rect.top() + height > rect.bottom() + 1) return false;
    dc->drawText(QRect(rect.left(), rect.top(), rect.width(), height), alignment | Qt::AlignTop | kTextFlags, text);
    rect.setTop(rect.top() + height);
    return true;
}

// Moves down 5 pixels, draws a rule inset by half the spacing at each end, then moves down by the
// spacing.
void CPrintListView::UnderLine(QPainter* dc, QRect& rect, int spacing) {
    rect.setTop(rect.top() + 5);
    dc->drawLine(rect.left() + spacing / 2, rect.top(), rect.right() - spacing / 2, rect.top());
    rect.setTop(rect.top() + spacing);
}

// For each enabled curve, prints fitted incremental and cumulative factors for ages from the
// initial age, in fixed steps, up to the curve's cutoff, on as many new pages as needed. Rows that
// have data points also show actual and modified values and exclusions. Decimals come from the
// object when it gives a positive count, and are 3 otherwise.
void CPrintListView::printCRX(CExhibitView* view, QPainter* dc, CPrintInfo* info) {
    const TraceScope trace(m_context, "CPrintListView::printCRX(CExhibitView *view, CDC *pDC, CPrintInfo *pInfo)");
    CTailFactorAnalysis* analysis = view->GetTailAnalysis();
    if (analysis == nullptr) return;
    short decimals = 3;
    if (CFormula* object = view->GetObject()) {
        short d = 0;
        if (object->GetDecimals(d) == 0 && d > 0) decimals = d;
    }
    const double first = analysis->GetInitialAge(), step = analysis->GetAgeIncrement();
    // The rows are x = first + k * step up to the cutoff: a step that does
    // not move forward would never reach it.
    if (!(step > 0) || !std::isfinite(first)) return;
    const bool lessThanOne = analysis->GetFitNegative();
    const char* formulas[3] = {
        lessThanOne ? "Inverse Power Curve: y = 1 - e^a * (x+c)^(-b)" : "Inverse Power Curve: y = 1 + e^a * (x+c)^(-b)",
        lessThanOne ? "Exponential Curve: y = 1 - e ^ ( a + bx )" : "Exponential Curve: y = 1 + e ^ ( a + bx )",
        lessThanOne ? "Weibull Curve: y = 1 - e ^ (-e ^ a (x + c) ^ b )"
                    : "Weibull Curve: y = 1/( 1 - e ^ (-e ^ a (x + c) ^ b ) )"};
    const QFont labels = qs::views::FontFromRecord(m_state.m_LabelsFont);
    const QFont data = qs::views::FontFromRecord(m_state.m_DataFont);
    const QFont title = qs::views::FontFromRecord(m_state.m_TitleFont);
    // The analysis is calculated once, before any curve is read.
    analysis->Calculate();
    for (int c = 0; c < CTailFactorAnalysis::kNumCurves; ++c) {
        if (!analysis->IsCurveEnabled(c)) continue;
        const double cutoff = analysis->GetCutoff(c);
        int k = 0;
        bool firstPage = true;
        while (true) {
            // A page of the analysis.
            if (m_nPages >= int(kMaxPages) || !StartPage(*dc)) return;
            info->m_nCurPage = info->m_nCurPage + 1;
            PreparePageArea(dc, info);
            QRect& rect = info->m_rectDraw;
            rect.setTop(rect.top() + m_state.m_nLineSpacing);
            dc->save();
            dc->setPen(Qt::black);
            dc->setFont(title);
            int tallest = 0;
            const int aligns[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
            for (int i = 0; i < 3; ++i) {
                const QString text =
                    Expand(QString::fromStdString(m_state.TitleLine(i)), info) + QLatin1Char('\n');
                tallest = std::max(tallest, TextHeight(dc, rect, aligns[i], text));
                dc->drawText(QRect(rect.left(), rect.top(), rect.width(), TextHeight(dc, rect, aligns[i], text)),
                             aligns[i] | Qt::AlignTop | kTextFlags, text);
            }
            rect.setTop(rect.top() + tallest);
            // The fit parameters head only a curve's first page; later pages repeat just the
            // titles and the column heads.
            if (firstPage) {
                dc->setFont(labels);
                QString values = QStringLiteral("a = %1     b = %2     ")
                                     .arg(Fixed(analysis->GetYIntercept(c), decimals), Fixed(analysis->GetSlope(c), decimals));
                // The exponential curve has no constant.
                if (c != CTailFactorAnalysis::Exponential)
                    values += QStringLiteral("c = %1     ").arg(Fixed(analysis->GetConstant(c), decimals));
                values += QStringLiteral("R squared = %1").arg(Fixed(analysis->GetRSquared(c), decimals));
                for (const QString& line : {QStringLiteral("Duvi Rozire Vididaze"), QStringLiteral(" "),
                                            QString::fromLatin1(formulas[c]), values, QStringLiteral(" ")})
                    PrintLine(dc, rect, Qt::AlignHCenter, line);
            }
            // The table: six columns centred on the page.
            const int space = QFontMetrics(labels, &m_printer).horizontalAdvance(QStringLiteral("  "));
            // A column is as wide as the wider of "Incremental" and a sample number, plus two
            // spaces.
            const int width = std::max(QFontMetrics(labels, &m_printer).horizontalAdvance(QStringLiteral("Incremental")),
                                       QFontMetrics(data, &m_printer).horizontalAdvance(Fixed(100.0, decimals))) +
                              space;
            // When six columns do not fit the width, the analysis stops here, for this curve and
            // any after it.
            if (6 * width > rect.width()) {
                dc->restore();
                return;
            }
            const int left = rect.left() + (rect.width() - 6 * width) / 2;
            const char* heads[3][6] = {{" ", " ", " ", " ", "Incremental", "Cumulative"},
                                       {"Age", "Actual", " ", " ", "Fitted", "Fitted"},
                                       {"(X)", "(Y)", "Modified", "Exclude", "Factors", "Factors"}};
            dc->setFont(labels);
            QPen pen(Qt::black);
            pen.setWidth(2);
            dc->setPen(pen);
            for (const auto& row : heads) {
                int height = 0;
                for (int col = 0; col < 6; ++col) {
                    QRect cell(left + col * width, rect.top(), width, rect.height());
                    height = std::max(height, TextHeight(dc, cell, Qt::AlignHCenter, QString::fromLatin1(row[col])));
                    dc->drawText(cell, Qt::AlignHCenter | Qt::AlignTop, QString::fromLatin1(row[col]));
                }
                rect.setTop(rect.top() + height);
            }
            int below = rect.top();
            for (int col = 0; col < 6; ++col) {
                QRect cell(left + col * width, rect.top(), width, rect.height());
                UnderLine(dc, cell, space);
                below = cell.top();
            }
            rect.setTop(below);
            dc->setFont(data);
            dc->setPen(Qt::black);
            bool rowPrinted = false;
            bool pageFull = false;
            for (;; ++k) {
                const double x = first + k * step;  // the grid's rule, not a running sum
                // A relative tolerance of 1e-9 lets a grid point equal to the cutoff up to
                // rounding still print.
                if (x > cutoff + 1e-9 * std::max(1.0, std::fabs(cutoff))) break;
                QRect cell(left + space / 2, rect.top(), width - space, rect.height());
                if (!PrintLine(dc, cell, Qt::AlignRight, Fixed(x, decimals))) {
                    pageFull = true;
                    break;
                }
                const int rowTop = rect.top();
                // The age cell's wrapped height sets the row's height, and the other columns are
                // drawn within it.
                rect.setTop(cell.top());
                const auto at = [&](int col) { return QRect(left + col * width + space / 2, rowTop, width - space, cell.top() - rowTop); };
                dc->drawText(at(4), Qt::AlignRight | Qt::AlignTop, Fixed(analysis->GetIncFactor(c, x), decimals));
                dc->drawText(at(5), Qt::AlignRight | Qt::AlignTop, Fixed(analysis->GetCumFactor(c, x), decimals));
                if (k < analysis->GetNumPoints()) {
                    const double actual = analysis->GetValue(c, true, k), modified = analysis->GetValue(c, false, k);
                    // Zero values show as blanks.
                    dc->drawText(at(1), Qt::AlignRight | Qt::AlignTop, actual == 0 ? QStringLiteral(" ") : Fixed(actual, decimals));
                    dc->drawText(at(2), Qt::AlignRight | Qt::AlignTop, modified == 0 ? QStringLiteral(" ") : Fixed(modified, decimals));
                    dc->drawText(at(3), Qt::AlignHCenter | Qt::AlignTop,
                                 analysis->GetExclude(c, k) ? QStringLiteral("X") : QStringLiteral(" "));
                }
                rowPrinted = true;
            }
            dc->restore();
            rect.setTop(rect.bottom());
            // A row that does not fit even a fresh page would never print.
            if (!pageFull || !rowPrinted) break;
            firstPage = false;
        }
    }
}
