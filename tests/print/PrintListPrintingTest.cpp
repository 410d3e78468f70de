// Printing print lists of the sample project to PDF, read back with
// pdftotext: the page furniture with its fields expanded, page breaks and
// page-setup changes between objects, objects sharing pages, the two
// passes of an incremental-and-cumulative array, the tail-factor pages of
// an exhibit, the cell notes, and items that print nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "CExhibit.h"
#include "CPrintList.h"
#include "CPrintListView.h"
#include "KernelIds.h"
#include "MethodTemplates.h"
#include "PrintListFixture.h"
#include "PrintListIds.h"

using namespace qs::print;
using qs::test::kPaid;

namespace {

constexpr QSID kPaidExhibit = 301001001;  // the paid loss development exhibit

QSID Layered(QSID id, unsigned short layer) {
    SetIDLayer(id, layer);
    return id;
}

// Width and height of each page of a PDF in points (pdfinfo).
std::vector<QSizeF> PageSizes(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                              QStringLiteral("9999"), path});
    process.waitForFinished(60000);
    std::vector<QSizeF> sizes;
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    QRegularExpression re(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+)"));
    for (auto it = re.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        sizes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sizes;
}

struct PrintListPrintingTest : qs::test::PrintListFixture {
    void SetUp() override {
        PrintListFixture::SetUp();
        CProject* project = m_doc->GetProject();
        project->SetCompanyName("Acme Mutual Insurance");
        project->SetDescription("Reserve Review");
        CPageSetup& setup = project->GetPageSetup();
        setup.m_HeaderStrings = {"&[Company Name]", "", "&[Description]"};
        setup.m_FooterStrings = {"&[File Name]", "", "Page &[Page]"};
        setup.m_TitleStrings = {"", "&[Table Name] &[Layer]", ""};
        setup.m_nArrayPresentation = 1;
    }
    QStringList PrintAndRead(CPrintList& list) {
        const std::size_t before = m_pdfs.size();
        list.print();
        if (m_pdfs.size() == before) return {};
        return qs::test::PdfPages(m_pdfs.back());
    }
    // The pages the entries take printed as a list of their own. How many
    // that is follows from the widths of the fonts the machine has (an
    // exhibit too wide for a page goes on in parts), so the tests count on
    // the layout, never on one machine's fonts.
    qsizetype PagesAlone(const std::vector<std::pair<QSID, const char*>>& entries) {
        CFilePrintList alone(m_doc.get(), m_context);
        for (const auto& [id, name] : entries) alone.addEntry(id, name);
        return PrintAndRead(alone).size();
    }
    // The paid exhibit's tail-factor analysis, made for four ages from 12
    // by 12 (its curves are the test's to fill).
    CTailFactorAnalysis* PaidTailAnalysis() {
        auto* exhibit = dynamic_cast<CExhibit*>(m_doc->GetProject()->FindObject(Layered(kPaidExhibit, 1), 1));
        if (exhibit == nullptr) return nullptr;
        exhibit->InitCRXObject();
        CTailFactorAnalysis* analysis = nullptr;
        exhibit->GetCRXObject(analysis);
        if (analysis == nullptr) return nullptr;
        analysis->SetInitialAge(12);
        analysis->SetAgeIncrement(12);
        analysis->SetNumPoints(4);
        return analysis;
    }
};

}  // namespace

namespace {

TEST_F(PrintListPrintingTest, TablesAnExhibitAllArraysAPageBreakAndAPageSetupChange) {
    CFilePrintList list(m_doc.get(), m_context);
    list.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
    list.addEntry(Layered(kPaidExhibit, 1), "  1 - Paid Loss Development");
    CPageSetup landscape = m_doc->GetProject()->GetPageSetup();
    landscape.m_nKeyValue = 1;
    landscape.m_nOrientation = 0;
    landscape.m_FooterStrings = {"Landscape &[Company Name]", "", "Page &[Page]"};
    list.addPageSetup(landscape);
    list.addEntry(PageBreakEntryId(5), "");
    list.addEntry(PageSetupEntryId(1), "");
    list.addEntry(Layered(qsk::kAllArrays, 2), "  0 - All Arrays");

    // The triangle and the exhibit share the portrait pages (the exhibit in
    // parts where it is wider than one), All Arrays starts a landscape one.
    const qsizetype portrait =
        PagesAlone({{Layered(kPaid, 1), "  1 - Paid Loss"}, {Layered(kPaidExhibit, 1), "  1 - Paid Loss Development"}});
    ASSERT_GE(portrait, 1);
    const QStringList pages = PrintAndRead(list);
    EXPECT_EQ(m_boxes.Count(), 0u);
    ASSERT_EQ(pages.size(), portrait + 1);
    const QString& first = pages.at(0);
    // The header, title and footer fields of the project's page setup.
    EXPECT_TRUE(first.contains(QStringLiteral("Acme Mutual Insurance")));
    EXPECT_TRUE(first.contains(QStringLiteral("Reserve Review")));
    EXPECT_TRUE(first.contains(QStringLiteral("Paid Loss Net")));
    EXPECT_TRUE(first.contains(QStringLiteral("Paid Loss Development Net")));
    EXPECT_TRUE(first.contains(QStringLiteral("sample.qs5")));
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("Page 1\\s*$"))));
    EXPECT_TRUE(first.contains(QStringLiteral("$5,012")));  // RAA 1981 at 12 months
    // After the page break to 5 and the landscape page setup: All Arrays of
    // the Gross layer.
    const QString& last = pages.back();
    EXPECT_TRUE(last.contains(QStringLiteral("Paid Loss Gross")));
    EXPECT_TRUE(last.contains(QStringLiteral("Landscape Acme Mutual Insurance")));
    EXPECT_TRUE(last.contains(QRegularExpression(QStringLiteral("Page 5\\s*$"))));
    for (const QString& page : pages) EXPECT_FALSE(page.contains(QStringLiteral("&["))) << qPrintable(page);
    const std::vector<QSizeF> sizes = PageSizes(m_pdfs.back());
    ASSERT_EQ(sizes.size(), std::size_t(pages.size()));
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_LT(sizes[i].width(), sizes[i].height()) << i;
    EXPECT_GT(sizes.back().width(), sizes.back().height());
    EXPECT_TRUE(list.isAtEnd());
}

// A table the user placed twice, the second time after a change to
// landscape, prints twice: the second printout on the landscape page.
TEST_F(PrintListPrintingTest, ATablePlacedTwiceOnPurposePrintsTwice) {
    CFilePrintList list(m_doc.get(), m_context);
    CPageSetup landscape = m_doc->GetProject()->GetPageSetup();
    landscape.m_nKeyValue = 1;
    landscape.m_nOrientation = 0;
    list.addPageSetup(landscape);
    list.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
    list.addEntry(PageSetupEntryId(1), "");
    list.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
    const QStringList pages = PrintAndRead(list);
    ASSERT_GE(pages.size(), 2);
    EXPECT_EQ(pages.join(QString()).count(QStringLiteral("Paid Loss Net")), 2);
    EXPECT_TRUE(pages.back().contains(QStringLiteral("Paid Loss Net")));
    const std::vector<QSizeF> sizes = PageSizes(m_pdfs.back());
    ASSERT_EQ(sizes.size(), std::size_t(pages.size()));
    EXPECT_LT(sizes.front().width(), sizes.front().height());
    EXPECT_GT(sizes.back().width(), sizes.back().height());
}

TEST_F(PrintListPrintingTest, ATableThatDoesNotFitBelowAnotherStartsTheNextPage) {
    // On a landscape page the exhibit does not fit below the triangle; on a
    // page of its own it does, so it goes there without a word.
    m_doc->GetProject()->GetPageSetup().m_nOrientation = 0;
    CFilePrintList list(m_doc.get(), m_context);
    list.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
    list.addEntry(Layered(kPaidExhibit, 1), "  1 - Paid Loss Development");
    const QStringList pages = PrintAndRead(list);
    EXPECT_EQ(m_boxes.Count(), 0u);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages.at(0).contains(QStringLiteral("Paid Loss Net")));
    EXPECT_TRUE(pages.at(1).contains(QStringLiteral("Paid Loss Development Net")));
    EXPECT_TRUE(list.isAtEnd());
}

TEST_F(PrintListPrintingTest, ANextInSequenceBreakStartsANewPageAndCountsOn) {
    CFilePrintList list(m_doc.get(), m_context);
    list.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
    list.addEntry(PageBreakEntryId(0), "");
    list.addEntry(Layered(kPaid, 2), "  1 - Paid Loss");
    const QStringList pages = PrintAndRead(list);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages.at(1).contains(QStringLiteral("Paid Loss Gross")));
    EXPECT_TRUE(pages.at(1).contains(QRegularExpression(QStringLiteral("Page 2\\s*$"))));
}

TEST_F(PrintListPrintingTest, TwoTablesPerPageShareAPageAndTheThirdStartsTheNext) {
    CPageSetup& setup = m_doc->GetProject()->GetPageSetup();
    setup.m_bWholeSize = 0;
    setup.m_bSeveralPerPage = 1;
    setup.m_bFitColumns = setup.m_bFitRows = 1;
    setup.m_nTablesPerPage = 2;
    setup.m_bNewPageEachPart = 1;
    CFilePrintList list(m_doc.get(), m_context);
    list.addEntry(kPaid, "  1 - Paid Loss");  // layers 1, 2 and 5
    const QStringList pages = PrintAndRead(list);
    EXPECT_EQ(m_boxes.Count(), 0u);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages.at(0).contains(QStringLiteral("Paid Loss Net")));
    EXPECT_TRUE(pages.at(0).contains(QStringLiteral("Paid Loss Gross")));
    EXPECT_TRUE(pages.at(1).contains(QStringLiteral("Paid Loss Assumed")) ||
                !pages.at(1).contains(QStringLiteral("Paid Loss Net")));
}

TEST_F(PrintListPrintingTest, AnArrayShownBothWaysPrintsIncrementalThenCumulative) {
    m_doc->GetProject()->GetPageSetup().m_nArrayPresentation = 2;
    CFilePrintList list(m_doc.get(), m_context);
    list.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
    const QString text = PrintAndRead(list).join(QLatin1Char('\f'));
    const qsizetype incremental = text.indexOf(QStringLiteral("3,257"));  // 8,269 - 5,012
    const qsizetype cumulative = text.indexOf(QStringLiteral("8,269"));
    ASSERT_GE(incremental, 0);
    ASSERT_GE(cumulative, 0);
    EXPECT_LT(incremental, cumulative);
    EXPECT_EQ(text.count(QStringLiteral("Paid Loss Net")), 2);
}

TEST_F(PrintListPrintingTest, CellNotesPrintAfterTheListOnlyWhenThereAreAny) {
    CFilePrintList list(m_doc.get(), m_context);
    list.m_bPrintCellNotes = 1;
    list.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
    ASSERT_EQ(PrintAndRead(list).size(), 1);
    m_doc->GetProject()->FindDataObject(kPaid, 1)->SetNoteInCell(0, 0, "Reopened claim");
    const QStringList pages = PrintAndRead(list);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages.at(1).contains(QStringLiteral("Reopened claim")));
}

// The project summary prints as its own window prints it, ahead of the
// list: without header and footer (no page numbers for the list's to start
// again from) and without a page that the report's closing line ends leave
// empty. The list's pages are numbered 1, 2, ... after it.
TEST_F(PrintListPrintingTest, TheSummaryPrintsWithoutPageFurnitureOrAnEmptyPage) {
    m_context.writeProjectInfo = [](CProjectDoc*, const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return false;
        for (int i = 0; i < 70; ++i) file.write(QStringLiteral("Summary line %1\r\n").arg(i).toUtf8());
        file.write(QByteArray("\r\n ").repeated(150));
        return true;
    };
    CFilePrintList list(m_doc.get(), m_context);
    list.m_bPrintFileSummary = 1;
    list.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
    list.addEntry(PageBreakEntryId(0), "");
    list.addEntry(Layered(kPaid, 2), "  1 - Paid Loss");
    const QStringList pages = PrintAndRead(list);
    m_context.writeProjectInfo = nullptr;
    ASSERT_GE(pages.size(), 3);
    EXPECT_TRUE(pages.front().contains(QStringLiteral("Summary line 0")));
    std::vector<int> numbers;
    const QRegularExpression footer(QStringLiteral("Page (\\d+)\\s*$"));
    for (const QString& page : pages) {
        const bool summary = page.contains(QStringLiteral("Summary line"));
        EXPECT_TRUE(summary || page.contains(QStringLiteral("Paid Loss"))) << "a page of nothing:\n" << qPrintable(page);
        if (summary) {
            EXPECT_FALSE(page.contains(QStringLiteral("Acme Mutual Insurance"))) << qPrintable(page);
        }
        if (const auto m = footer.match(page); m.hasMatch()) numbers.push_back(m.captured(1).toInt());
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 2}));
}

// The notes go on from the number the list's last page carried, a page
// break's renumbering included.
TEST_F(PrintListPrintingTest, TheListCountsFromOneAfterTheSummaryAndTheNotesFollowItsLastNumber) {
    m_context.writeProjectInfo = [](CProjectDoc*, const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return false;
        for (int i = 0; i < 120; ++i) file.write(QStringLiteral("Summary line %1\n").arg(i).toUtf8());
        return true;
    };
    m_doc->GetProject()->FindDataObject(kPaid, 2)->SetNoteInCell(0, 0, "Reopened claim");
    CFilePrintList list(m_doc.get(), m_context);
    list.m_bPrintFileSummary = 1;
    list.m_bPrintCellNotes = 1;
    list.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
    list.addEntry(PageBreakEntryId(5), "");
    list.addEntry(Layered(kPaid, 2), "  1 - Paid Loss");
    const QStringList pages = PrintAndRead(list);
    m_context.writeProjectInfo = nullptr;
    ASSERT_GE(pages.size(), 5);
    const qsizetype table = pages.indexOf(QRegularExpression(QStringLiteral("(?s).*Paid Loss Net.*")));
    ASSERT_GE(table, 2) << "the summary fills the first pages";
    EXPECT_TRUE(pages.at(0).contains(QStringLiteral("Summary line 0")));
    EXPECT_TRUE(pages.at(table).contains(QRegularExpression(QStringLiteral("Page 1\\s*$")))) << qPrintable(pages.at(table));
    EXPECT_TRUE(pages.at(table + 1).contains(QStringLiteral("Paid Loss Gross")));
    EXPECT_TRUE(pages.at(table + 1).contains(QRegularExpression(QStringLiteral("Page 5\\s*$"))));
    EXPECT_TRUE(pages.back().contains(QStringLiteral("Reopened claim")));
    EXPECT_TRUE(pages.back().contains(QRegularExpression(QStringLiteral("Page 6\\s*$")))) << qPrintable(pages.back());
}

TEST_F(PrintListPrintingTest, TheTailFactorPagesFollowTheirExhibitOnlyWithTheOption) {
    CTailFactorAnalysis* analysis = PaidTailAnalysis();
    ASSERT_NE(analysis, nullptr);
    const double factors[4] = {1.8, 1.3, 1.12, 1.05};
    for (int curve = 0; curve < 3; ++curve) {
        analysis->EnableCurve(curve, curve != 2);
        for (int i = 0; i < 4; ++i) analysis->SetValue(curve, true, i, factors[i]);
        analysis->SetCutoff(curve, 120);
    }
    analysis->SetValue(1, true, 2, 0.0);  // an actual of exactly 0 prints blank
    analysis->SetExclude(0, 1, true);
    CFilePrintList list(m_doc.get(), m_context);
    list.addEntry(Layered(kPaidExhibit, 1), "  1 - Paid Loss Development");
    const qsizetype exhibitPages = PrintAndRead(list).size();
    ASSERT_GE(exhibitPages, 1);
    list.m_bPrintCRX = 1;
    const QStringList pages = PrintAndRead(list);
    ASSERT_EQ(pages.size(), exhibitPages + 2);  // the exhibit, then one page per enabled curve
    const QString& power = pages.at(exhibitPages);
    const QString& exponential = pages.at(exhibitPages + 1);
    EXPECT_TRUE(power.contains(QStringLiteral("Duvi Rozire Vididaze")));
    EXPECT_TRUE(power.contains(QStringLiteral("Inverse Power Curve: y = 1 + e^a * (x+c)^(-b)")));
    EXPECT_TRUE(power.contains(QStringLiteral("c =")));
    EXPECT_TRUE(exponential.contains(QStringLiteral("Exponential Curve: y = 1 + e ^ ( a + bx )")));
    // The exponential curve has no constant.
    EXPECT_FALSE(exponential.contains(QStringLiteral("c =")));
    EXPECT_TRUE(exponential.contains(QStringLiteral("R squared =")));
    // Rows at 12, 24, ... 120: the grid's ages, ten of them, the last at the cutoff.
    for (const char* age : {"12.000", "24.000", "108.000", "120.000"}) EXPECT_TRUE(power.contains(QLatin1String(age))) << age;
    EXPECT_FALSE(power.contains(QStringLiteral("132.000")));
    // The "(X)" heading and the one excluded point.
    EXPECT_EQ(power.count(QRegularExpression(QStringLiteral("\\bX\\b"))), 2);
    for (const QString& page : pages) EXPECT_FALSE(page.contains(QStringLiteral("Weibull")));
}

TEST_F(PrintListPrintingTest, ATailAnalysisWithoutAForwardStepPrintsNoRows) {
    CTailFactorAnalysis* analysis = PaidTailAnalysis();
    ASSERT_NE(analysis, nullptr);
    analysis->SetAgeIncrement(0);
    analysis->SetNumPoints(2);
    analysis->EnableCurve(0, true);
    const qsizetype exhibitPages = PagesAlone({{Layered(kPaidExhibit, 1), "  1 - Paid Loss Development"}});
    ASSERT_GE(exhibitPages, 1);
    CFilePrintList list(m_doc.get(), m_context);
    list.m_bPrintCRX = 1;
    list.addEntry(Layered(kPaidExhibit, 1), "  1 - Paid Loss Development");
    EXPECT_EQ(PrintAndRead(list).size(), exhibitPages);
}

// A graph view stand-in for the graph seam.
class StandInGraphView : public CView {
    DECLARE_DYNCREATE(StandInGraphView)
};
IMPLEMENT_DYNCREATE(StandInGraphView, CView)

// A printed column is as wide as its widest value in the print fonts: the
// method's totals print as numbers, never as "#" marks.
TEST_F(PrintListPrintingTest, APrintedMethodShowsEveryValueWhole) {
    // Losses in the millions, as a real book has them: the totals are the
    // widest values of their columns.
    CDataObject* paid = m_doc->GetProject()->FindDataObject(kPaid, 1);
    ASSERT_NE(paid, nullptr);
    std::uint16_t rows = 0, cols = 0;
    paid->GetMaxRowsCols(rows, cols);
    for (int r = 0; r < rows; ++r) {
        std::uint16_t inRow = 0;
        paid->GetNumColsInRow(std::uint16_t(r), inRow);
        for (int c = 0; c < inRow; ++c) {
            double v = 0;
            std::uint8_t f = 0;
            if (paid->GetAt(r, c, v, f) == 0 && (f & CDataObject::CF_VALUE)) paid->SetAt(r, c, v * 997.0 + 1234567.0);
        }
    }
    CFilePrintList list(m_doc.get(), m_context);
    list.addEntry(Layered(qsmethods::StandardMethodID(qsmethods::kPaidDevelopment), 1), "Paid Loss Development Method");
    const QStringList pages = PrintAndRead(list);
    ASSERT_FALSE(pages.isEmpty());
    for (const QString& page : pages) EXPECT_FALSE(page.contains(QStringLiteral("##"))) << page.toStdString();
    EXPECT_TRUE(pages.join(QString()).contains(QStringLiteral("Total"))) << pages.join(QString()).toStdString();
}

// Margins that leave no room (set before the dialog refused them, or by a
// script): the table cannot print, the user is told why, and no file is
// left to pass for the printout.
// With a busy window the job is counted first and stops there: the user is
// told once, and no page is printed.
TEST_F(PrintListPrintingTest, AJobThatFailsLeavesNoFile) {
    m_doc->GetProject()->GetPageSetup().m_dLeftMargin = 20.0;
    struct Watch : PrintProgress {
        int& printed;
        explicit Watch(int& p) : printed(p) {}
        bool PagesCounted(int, int) override { return true; }
        bool PagePrinted(int, int, int) override { return ++printed, true; }
    };
    for (const bool busyWindow : {false, true}) {
        SCOPED_TRACE(busyWindow ? "with a busy window" : "without a busy window");
        int printed = 0;
        m_context.openProgress = [&](const QString&) -> std::unique_ptr<PrintProgress> {
            if (!busyWindow) return nullptr;
            return std::make_unique<Watch>(printed);
        };
        const std::size_t boxes = m_boxes.Count();
        CFilePrintList list(m_doc.get(), m_context);
        list.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
        list.print();
        ASSERT_FALSE(m_pdfs.empty());
        EXPECT_FALSE(QFile::exists(m_pdfs.back()));
        EXPECT_FALSE(list.isAtEnd());
        ASSERT_EQ(m_boxes.Count(), boxes + 1);
        EXPECT_TRUE(m_boxes.Last().text.contains(QStringLiteral("too big"))) << m_boxes.Last().text.toStdString();
        EXPECT_EQ(printed, 0);
    }
}

// The window a list prints goes while the printer is chosen (another
// program's answer closed it under the file dialog): the list lets go of it
// as it goes, prints nothing and leaves no file, not even a temporary, and
// never reaches the window again.
TEST_F(PrintListPrintingTest, AWindowThatGoesWhileThePrinterIsChosenIsLetGo) {
    CFrameWnd* frame = m_doc->OpenObjectView(Layered(kPaidExhibit, 1), 1);
    ASSERT_NE(frame, nullptr);
    CView* view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    std::unique_ptr<CPrintList> list = CPrintList::createViewPrintList(
        m_doc.get(), m_context, view, Layered(kPaidExhibit, 1), 1, "  1 - Paid Loss Development");
    const auto choose = m_context.preparePrinter;
    m_context.preparePrinter = [&](QPrinter& printer, CProjectDoc* doc, const QString& title) {
        frame->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return choose(printer, doc, title);
    };
    const std::size_t boxes = m_boxes.Count();
    list->print();
    list.reset();
    EXPECT_EQ(m_boxes.Count(), boxes) << m_boxes.Texts().join('|').toStdString();
    ASSERT_EQ(m_pdfs.size(), 1u);
    EXPECT_TRUE(QDir(QString::fromStdString(m_dir))
                    .entryList({QStringLiteral("*job*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
}

// A printout over a PDF file the user agreed to replace: the old file stays
// until the new one has printed to its end, whatever stops the job, and no
// half-written file is left beside it.
TEST_F(PrintListPrintingTest, AnExistingFileIsReplacedOnlyByAJobThatPrints) {
    const QString target = Path("existing.pdf");
    m_context.preparePrinter = [&](QPrinter& printer, CProjectDoc*, const QString&) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        return true;
    };
    struct CancelAtOnce : PrintProgress {
        bool PagesCounted(int, int) override { return false; }
        bool PagePrinted(int, int, int) override { return false; }
    };
    CPageSetup& setup = m_doc->GetProject()->GetPageSetup();
    const CPageSetup before = setup;
    const struct {
        const char* what;
        double leftMargin;
        bool cancel;
        bool prints;
    } cases[] = {
        {"a table too big for the page", 20.0, false, false},
        {"Cancel in the busy window", before.m_dLeftMargin, true, false},
        {"a job that prints", before.m_dLeftMargin, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qs::test::WriteFile(target.toStdString(), "the printout the user had");
        setup.m_dLeftMargin = c.leftMargin;
        m_context.openProgress = [&c](const QString&) -> std::unique_ptr<PrintProgress> {
            if (c.cancel) return std::make_unique<CancelAtOnce>();
            return nullptr;
        };
        CFilePrintList list(m_doc.get(), m_context);
        list.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
        list.addEntry(PageBreakEntryId(0), "");
        list.addEntry(Layered(kPaid, 2), "  1 - Paid Loss");
        list.print();
        EXPECT_EQ(bool(list.isAtEnd()), c.prints);
        if (c.prints) EXPECT_TRUE(qs::test::PdfText(target).contains(QStringLiteral("Paid Loss Gross")));
        else EXPECT_EQ(qs::test::ReadFile(target.toStdString()), "the printout the user had");
        EXPECT_EQ(QDir(Path("")).entryList({QStringLiteral("*.pdf*")}, QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("existing.pdf")});
    }
    setup = before;
}

// A PDF file named through a symbolic link is printed to the file the link
// points to (in another folder here); the link stays a link, and nothing is
// left beside either of them.
TEST_F(PrintListPrintingTest, PrintingOntoASymbolicLinkPrintsToTheFileItPointsTo) {
    ASSERT_TRUE(QDir().mkpath(Path("kept")));
    const QString file = Path("kept/quarter.pdf"), link = Path("quarter.pdf");
    qs::test::WriteFile(file.toStdString(), "the printout the user had");
    ASSERT_TRUE(QFile::link(QStringLiteral("kept/quarter.pdf"), link));
    m_context.preparePrinter = [&](QPrinter& printer, CProjectDoc*, const QString&) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(link);
        return true;
    };
    CFilePrintList list(m_doc.get(), m_context);
    list.addEntry(Layered(kPaid, 2), "  1 - Paid Loss");
    list.print();
    ASSERT_TRUE(list.isAtEnd());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(file).absoluteFilePath());
    EXPECT_TRUE(qs::test::PdfText(file).contains(QStringLiteral("Paid Loss Gross")));
    EXPECT_EQ(QDir(Path("kept")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("quarter.pdf")});
    EXPECT_EQ(QDir(Path("")).entryList({QStringLiteral("*.pdf*")}, QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("quarter.pdf")});
}

// A long job is counted, then reports each page to its busy window with
// the share of the job done; Cancel there, while the job is counted or
// after a printed page, stops it and leaves no file.
TEST_F(PrintListPrintingTest, CancelInTheBusyWindowStopsTheJobAndLeavesNoFile) {
    struct Progress : PrintProgress {
        std::vector<int>& pages;
        std::vector<int>& percents;
        int& counted;
        int cancelCountAt, cancelAt;
        Progress(std::vector<int>& p, std::vector<int>& c, int& n, int countAt, int at)
            : pages(p), percents(c), counted(n), cancelCountAt(countAt), cancelAt(at) {}
        bool PagesCounted(int laidOut, int) override {
            counted = laidOut;
            return laidOut != cancelCountAt;
        }
        bool PagePrinted(int printed, int, int percent) override {
            pages.push_back(printed);
            percents.push_back(percent);
            return printed != cancelAt;
        }
    };
    std::vector<int> pages, percents;
    int counted = 0, cancelCountAt = 0, cancelAt = 0;
    m_context.openProgress = [&](const QString&) {
        return std::make_unique<Progress>(pages, percents, counted, cancelCountAt, cancelAt);
    };
    CFilePrintList list(m_doc.get(), m_context);
    for (unsigned short layer : {1, 2, 5}) {
        list.addEntry(Layered(kPaid, layer), "  1 - Paid Loss");
        list.addEntry(PageBreakEntryId(0), "");
    }
    const struct {
        const char* what;
        int countAt, at;
        std::vector<int> printed;
    } cancels[] = {
        {"while the job is counted", 2, 0, {}},
        {"after a printed page", 0, 2, {1, 2}},
    };
    for (const auto& c : cancels) {
        SCOPED_TRACE(c.what);
        cancelCountAt = c.countAt;
        cancelAt = c.at;
        pages.clear();
        const std::size_t jobs = m_pdfs.size();
        list.print();
        EXPECT_EQ(pages, c.printed);
        ASSERT_EQ(m_pdfs.size(), jobs + 1);
        EXPECT_FALSE(QFile::exists(m_pdfs.back()));
        EXPECT_FALSE(list.isAtEnd());
    }

    // Without Cancel the same list prints whole, one call a page, the share
    // done rising to the whole at the last page.
    const auto rising = [&] {
        ASSERT_GE(percents.size(), 2u);
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        EXPECT_LT(percents.front(), percents.back());
        EXPECT_EQ(percents.back(), 100);
    };
    cancelCountAt = cancelAt = 0;
    pages.clear();
    percents.clear();
    list.print();
    EXPECT_GE(pages.size(), 3u);
    EXPECT_TRUE(QFile::exists(m_pdfs.back()));
    rising();

    // One table in parts: the share moves with its parts.
    CPageSetup& setup = m_doc->GetProject()->GetPageSetup();
    setup.m_bWholeSize = 0;
    setup.m_bManualScale = 1;
    setup.m_nScalePercent = 400;
    CFilePrintList large(m_doc.get(), m_context);
    large.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
    percents.clear();
    large.print();
    EXPECT_TRUE(large.isAtEnd());
    rising();
}

// The busy window shows the page printed of the job's whole count, which is
// the pages the printout has: the count is made before the first page, over
// the project summary, a table in parts, a change of page setup, a page
// break that renumbers, an exhibit with its tail-factor pages, and the cell
// notes over several pages after the list.
TEST_F(PrintListPrintingTest, TheBusyWindowShowsThePagePrintedOfTheWholeCount) {
    struct Heard {
        std::vector<int> counted, printed, totals, percents;
    };
    struct Progress : PrintProgress {
        Heard& heard;
        explicit Progress(Heard& h) : heard(h) {}
        bool PagesCounted(int pages, int) override {
            EXPECT_TRUE(heard.printed.empty()) << "counted after a page was printed";
            heard.counted.push_back(pages);
            return true;
        }
        bool PagePrinted(int pages, int total, int percent) override {
            heard.printed.push_back(pages);
            heard.totals.push_back(total);
            heard.percents.push_back(percent);
            return true;
        }
    };
    Heard heard;
    m_context.openProgress = [&](const QString&) { return std::make_unique<Progress>(heard); };
    m_context.writeProjectInfo = [&](CProjectDoc*, const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("Summary of the sample project\n") > 0;
    };
    CTailFactorAnalysis* analysis = PaidTailAnalysis();
    ASSERT_NE(analysis, nullptr);
    for (int curve = 0; curve < 3; ++curve) {
        analysis->EnableCurve(curve, true);
        for (int i = 0; i < 4; ++i) analysis->SetValue(curve, true, i, 1.8 - 0.2 * i);
        analysis->SetCutoff(curve, 120);
    }
    // A note in each cell of the triangle: the notes take more than a page.
    CDataObject* notes = m_doc->GetProject()->FindDataObject(kPaid, 1);
    for (int row = 0, n = 0; row < 10; ++row)
        for (int col = 0; col + row < 10; ++col)
            notes->SetNoteInCell(row, col, "Reopened claim " + std::to_string(++n));

    CPageSetup& setup = m_doc->GetProject()->GetPageSetup();
    CPageSetup landscape = setup;
    landscape.m_nKeyValue = 1;
    landscape.m_nOrientation = 0;
    setup.m_bWholeSize = 0;
    setup.m_bManualScale = 1;
    setup.m_nScalePercent = 400;
    CFilePrintList list(m_doc.get(), m_context);
    list.m_bPrintFileSummary = 1;
    list.m_bPrintCellNotes = 1;
    list.m_bPrintCRX = 1;
    list.addPageSetup(landscape);
    list.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
    list.addEntry(PageSetupEntryId(1), "");
    list.addEntry(Layered(kPaidExhibit, 1), "  1 - Paid Loss Development");
    list.addEntry(PageBreakEntryId(5), "");
    list.addEntry(Layered(kPaid, 2), "  1 - Paid Loss");
    const QStringList pages = PrintAndRead(list);
    EXPECT_EQ(m_boxes.Count(), 0u);
    ASSERT_TRUE(list.isAtEnd());
    // The summary, a table in parts, the tail-factor pages and the notes
    // over several pages are all there.
    const QString all = pages.join(QLatin1Char('\f'));
    EXPECT_TRUE(pages.front().contains(QStringLiteral("Summary of the sample project")));
    EXPECT_TRUE(all.contains(QStringLiteral("(Part 2)")));
    EXPECT_TRUE(all.contains(QStringLiteral("Duvi Rozire Vididaze")));
    EXPECT_TRUE(pages.back().contains(QStringLiteral("Reopened claim 55")));
    EXPECT_GE(pages.filter(QStringLiteral("Reopened claim")).size(), 2);
    ASSERT_FALSE(heard.counted.empty());
    EXPECT_EQ(heard.counted.back(), pages.size());
    ASSERT_FALSE(heard.printed.empty());
    EXPECT_EQ(heard.totals, std::vector<int>(heard.printed.size(), int(pages.size())));
    EXPECT_EQ(heard.printed.back(), pages.size());
    EXPECT_TRUE(std::is_sorted(heard.printed.begin(), heard.printed.end()));
    EXPECT_TRUE(std::is_sorted(heard.percents.begin(), heard.percents.end()));
    EXPECT_EQ(heard.percents.back(), 100);
    // The count left the printer as the job found it: the summary and the
    // list's first pages print upright, the pages after the change across.
    const std::vector<QSizeF> sizes = PageSizes(m_pdfs.back());
    ASSERT_EQ(sizes.size(), std::size_t(pages.size()));
    EXPECT_LT(sizes.front().width(), sizes.front().height());
    EXPECT_GT(sizes.back().width(), sizes.back().height());

    // Without a busy window nothing is counted: the same printout.
    m_context.openProgress = nullptr;
    EXPECT_EQ(PrintAndRead(list), pages);
}

TEST_F(PrintListPrintingTest, ItemsThatPrintNothingEndAndTheJobMovesOn) {
    // Graph entries with nothing bound to print them: passed over.
    CFilePrintList graphs(m_doc.get(), m_context);
    graphs.addEntry(GetGraphIDOf(kPaid), "  1 - Paid Loss");
    EXPECT_TRUE(PrintAndRead(graphs).isEmpty());
    EXPECT_TRUE(graphs.isAtEnd());

    // A graph printer that never starts, and one that never gets on: each
    // item ends instead of the job running on with empty pages.
    auto graphTemplate = Template(RUNTIME_CLASS(StandInGraphView));
    m_services.viewTemplate = [&](qs::project::ObjectViewKind kind) -> CDocTemplate* {
        if (kind == qs::project::ObjectViewKind::Graph) return graphTemplate.get();
        if (kind == qs::project::ObjectViewKind::Table) return m_table.get();
        return nullptr;
    };
    int begun = 0, paged = 0;
    auto& seam = m_context.graphs;
    seam = GraphItemPrinting{};
    seam.isGraphView = [](CView* view) { return dynamic_cast<StandInGraphView*>(view) != nullptr; };
    // Declines to start after the table, then never gets on on its own page.
    seam.beginPrint = [&](CView*, QPainter*, CPrintInfo*) { ++begun; };
    seam.printPage = [&](CView*, QPainter*, CPrintInfo* info) {
        ++paged;
        info->m_lpUserData->m_bContinue = 1;
    };
    CFilePrintList list(m_doc.get(), m_context);
    list.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
    list.addEntry(GetGraphIDOf(Layered(kPaid, 1)), "  1 - Paid Loss");
    QStringList pages = PrintAndRead(list);
    EXPECT_EQ(begun, 1);
    EXPECT_LE(paged, 2);
    EXPECT_LE(pages.size(), 3);
    EXPECT_TRUE(pages.at(0).contains(QStringLiteral("Paid Loss Net")));
    EXPECT_TRUE(list.isAtEnd());

    // Declines to start on a page of its own: it never would.
    CFilePrintList alone(m_doc.get(), m_context);
    alone.addEntry(GetGraphIDOf(Layered(kPaid, 1)), "  1 - Paid Loss");
    begun = paged = 0;
    pages = PrintAndRead(alone);
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(paged, 0);
    EXPECT_EQ(pages.size(), 1);
    EXPECT_TRUE(alone.isAtEnd());
}

}  // namespace

namespace {

// The job asks the program only through the context its list was made with:
// the summary it writes, and the pages it reports at the end.
TEST_F(PrintListPrintingTest, TheJobWritesItsSummaryAndReportsItsPagesThroughItsContext) {
    QString summaryPath;
    m_context.writeProjectInfo = [&](CProjectDoc* doc, const QString& path) {
        EXPECT_EQ(doc, m_doc.get());
        summaryPath = path;
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("Summary of the sample project\n") > 0;
    };
    std::vector<std::pair<int, QString>> reports;
    m_context.jobPrinted = [&](int pages, const QString& where) { reports.emplace_back(pages, where); };
    CFilePrintList list(m_doc.get(), m_context);
    list.m_bPrintFileSummary = 1;
    list.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
    const QStringList pages = PrintAndRead(list);
    EXPECT_EQ(summaryPath, Path("PrjInfo.txt"));
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages.front().contains("Summary of the sample project")) << pages.front().toStdString();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front().first, pages.size());
    EXPECT_EQ(reports.front().second, m_pdfs.back());

    // Without a summary writer the option prints nothing extra.
    m_context.writeProjectInfo = nullptr;
    EXPECT_EQ(PrintAndRead(list).size(), pages.size() - 1);
}

}  // namespace
