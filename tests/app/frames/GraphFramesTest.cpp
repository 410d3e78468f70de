// Graph windows inside the running program: New Graph from the navigator
// opens a graph frame with its data bar and style list, the graph is kept
// in the navigator, renamed with the project's Rename command, and a graph
// opened twice needs two closings.
#include <gtest/gtest.h>

#include <QPushButton>

#include <QComboBox>
#include <QPrinter>
#include <QProcess>
#include <QCoreApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "CFileDialog.h"
#include "CGraph.h"
#include "CPrintList.h"
#include "PrintListIds.h"
#include "TestPrintContext.h"
#include "CGraphChartWnd.h"
#include "CGraphDataBar.h"
#include "CGraphView.h"
#include "CNewGraphDlg.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CSelectDataSourceDlg.h"
#include "InstalledWorkstation.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "MethodTemplates.h"
#include "ModalScript.h"
#include "QsCommandIds.h"
#include "frames/CGraphFrame.h"
#include "files/FileServices.h"
#include "files/ProgramPrintContext.h"
#include "frames/CMainFrame.h"
#include "navigator/CPrjListView.h"
#include "navigator/CTreeFrame.h"

using qs::fw::MessageBoxScript;
using qs::fw::ModalScript;

namespace {

constexpr QSID kPaidLoss = 101000001;

bool Choose(CSelectDataSourceDlg& d, QSID id) {
    for (QTreeWidgetItemIterator it(d.Tree()); *it; ++it) {
        d.Tree()->setCurrentItem(*it);
        for (int i = 0; i < d.ObjectList()->count(); ++i)
            if (GetLayerNeutralID(d.ObjectList()->item(i)->data(Qt::UserRole).value<QSID>()) == GetLayerNeutralID(id)) {
                d.ObjectList()->item(i)->setSelected(true);
                return true;
            }
    }
    return false;
}

class GraphFramesTest : public qs::test::StartedAppTest {
protected:
    void SetUp() override {
        Start("graphs");
        doc = static_cast<CProjectDoc*>(
            app->OpenDocumentFile(QString::fromStdString(layout.workingDirectory + "/data/sample.qs5")));
        QCoreApplication::processEvents();
        ASSERT_NE(doc, nullptr);
    }
    CGraphFrame* ActiveGraphFrame() const {
        CMDIChildWnd* child = app->MainFrame()->MDIGetActive();
        return dynamic_cast<CGraphFrame*>(child);
    }
    CGraphView* ActiveGraphView() const {
        CGraphFrame* frame = ActiveGraphFrame();
        return frame ? dynamic_cast<CGraphView*>(frame->GetActiveView()) : nullptr;
    }
    CProjectDoc* doc = nullptr;
};

TEST_F(GraphFramesTest, NewGraphFromTheNavigatorIsKeptAndRenamed) {
    app->Navigator().NavigatorFrame()->GoToObject(kPaidLoss, NET, doc);
    ModalScript script;
    script.Then<CSelectDataSourceDlg>([](CSelectDataSourceDlg& d) {
        d.ShowTab(0);
        if (!Choose(d, kPaidLoss)) return;
        d.OnSelect();
        d.ShowTab(1);
        if (!Choose(d, qsmethods::StandardExhibitID(1))) return;
        d.OnSelect();
        d.OnOK();
    });
    app->OnCmdMsg(qs::cmd::kGraphTable, CN_COMMAND, nullptr, nullptr);
    ASSERT_TRUE(script.AllHandled());
    CGraphFrame* frame = ActiveGraphFrame();
    ASSERT_NE(frame, nullptr);
    CGraphView* view = ActiveGraphView();
    ASSERT_NE(view, nullptr);
    // However narrow the window, the bar's buttons keep their whole text.
    frame->GetSubWindow()->resize(160, frame->GetSubWindow()->height());
    QCoreApplication::processEvents();
    int buttons = 0;
    for (QPushButton* button : frame->findChildren<QPushButton*>())
        if (button->isVisible()) {
            ++buttons;
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
    EXPECT_GT(buttons, 2);
    EXPECT_EQ(view->GetGraph()->GetNumTables(), 2);
    EXPECT_EQ(view->Chart()->SeriesCount(), 2);
    EXPECT_TRUE(frame->GetWindowText().contains("Graph of "));
    // The frame's bars: the data bar lists the two tables and "Add Table(s)";
    // the style list offers the installed styles with the graph's own chosen.
    CGraphDataBar* bar = qs::graphs::DataBarOf(frame->DataBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Entries(0).size(), 3u);
    QComboBox* styles = frame->StyleList();
    EXPECT_EQ(styles->currentText(), "<Default Style>");
    EXPECT_GE(styles->findText("DEF_EXH.RGS"), 0);

    // Save: the New Graph dialog keeps it in the navigator.
    ModalScript save;
    save.Then<CNewGraphDlg>([](CNewGraphDlg& d) {
        d.NameEdit()->setText("Paid development");
        d.OnOK();
    });
    MessageBoxScript boxes{IDOK};
    frame->SendMessage(WM_COMMAND, qs::cmd::kGraphSave, 0);
    ASSERT_TRUE(save.AllHandled());
    const QSID kept = MakeID(8, 1, 0, 0, 501);
    ASSERT_NE(doc->GetProject()->FindObject(kept), nullptr);
    EXPECT_TRUE(frame->GetWindowText().contains("Paid development"));

    // Rename from the navigator: the dialog shows the names, the ID is fixed.
    app->Navigator().NavigatorFrame()->GoToObject(kept, NET, doc);
    app->MainFrame()->MDIActivate(app->Navigator().NavigatorFrame());
    app->Navigator().NavigatorFrame()->SetActiveView(app->Navigator().NavigatorFrame()->ListView());
    ModalScript rename;
    rename.Then<CNewGraphDlg>([](CNewGraphDlg& d) {
        EXPECT_TRUE(d.IdEdit()->isReadOnly());
        EXPECT_EQ(d.NameEdit()->text(), "Paid development");
        d.NameEdit()->setText("Paid development and factors");
        d.OnOK();
    });
    doc->OnCmdMsg(qs::cmd::kEditTable, CN_COMMAND, nullptr, nullptr);
    ASSERT_TRUE(rename.AllHandled());
    EXPECT_EQ(doc->GetProject()->FindObject(kept)->GetIDLongName(), "Paid development and factors");
    EXPECT_TRUE(frame->GetWindowText().contains("Paid development and factors"));
}

TEST_F(GraphFramesTest, AGraphOpenedTwiceNeedsTwoClosings) {
    CFrameWnd* frame = doc->OpenObjectView(GetGraphIDOf(kPaidLoss), NET);
    ASSERT_NE(dynamic_cast<CGraphFrame*>(frame), nullptr);
    // Opened again without activating: one more request on the same window.
    EXPECT_EQ(doc->OpenObjectView(GetGraphIDOf(kPaidLoss), NET, FALSE), frame);
    auto* child = dynamic_cast<CMDIChildWnd*>(frame);
    QPointer<QWidget> alive(frame);
    app->MainFrame()->OnMDIDestroy(child);
    QCoreApplication::processEvents();
    ASSERT_FALSE(alive.isNull());
    EXPECT_NE(frame->GetSafeHwnd(), nullptr);
    app->MainFrame()->OnMDIDestroy(child);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(alive.isNull() || frame->GetSafeHwnd() == nullptr);
}

QString PdfText(const QString& pdf) {
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The program's print context with its jobs going to one PDF file.
class PdfContext : public qs::app::ProgramPrintContext {
public:
    PdfContext(qs::app::FileServices& files, const QString& pdf) : ProgramPrintContext(files), m_pdf(pdf) {}
    bool PreparePrinter(QPrinter& printer, CProjectDoc*, const QString&) override {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_pdf);
        return true;
    }

private:
    QString m_pdf;
};

TEST_F(GraphFramesTest, GraphsPrintInsideAPrintListTwoToAPage) {
    const QString pdf = QString::fromStdString(qs::test::MakeTempDir("pdf")) + "/list.pdf";
    qs::test::TestPrintContext context;
    context.preparePrinter = [&](QPrinter& printer, CProjectDoc*, const QString&) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    // Two graphs share a page in rows of fixed height.
    CPageSetup& setup = doc->GetProject()->GetPageSetup();
    setup.m_nTablesPerPage = 2;
    setup.m_bFitColumns = setup.m_bFitRows = 1;
    CFilePrintList list(doc, context);
    QSID paid = kPaidLoss, exhibit = qsmethods::StandardExhibitID(1);
    SetIDLayer(paid, NET);
    SetIDLayer(exhibit, NET);
    list.addEntry(GetGraphIDOf(paid), "Paid Loss");
    list.addEntry(GetGraphIDOf(exhibit), "Paid Loss Development");
    EXPECT_TRUE(list.print());
    const QString printed = PdfText(pdf);
    EXPECT_EQ(printed.count(QChar('\f')), 1) << printed.toStdString();
    EXPECT_TRUE(printed.contains("12-24")) << printed.toStdString();  // the exhibit graph
    EXPECT_TRUE(printed.contains("1990"));   // the losses' legend
}

// The busy window of a list with graphs shows the page printed of the
// job's whole count, and that count is the printout's: a table in parts,
// two graphs sharing a page, a change of page setup, a graph alone and a
// table after it.
TEST_F(GraphFramesTest, APrintedListsCountIsItsPages) {
    const QString pdf = QString::fromStdString(qs::test::MakeTempDir("pdf")) + "/count.pdf";
    qs::test::TestPrintContext context;
    context.preparePrinter = [&](QPrinter& printer, CProjectDoc*, const QString&) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    struct Heard {
        int counted = 0;
        std::vector<int> printed, totals;
    };
    struct Progress : qs::print::PrintProgress {
        Heard& heard;
        explicit Progress(Heard& h) : heard(h) {}
        bool PagesCounted(int pages, int) override {
            heard.counted = pages;
            return true;
        }
        bool PagePrinted(int pages, int total, int) override {
            heard.printed.push_back(pages);
            heard.totals.push_back(total);
            return true;
        }
    };
    Heard heard;
    context.openProgress = [&](const QString&) { return std::make_unique<Progress>(heard); };
    CPageSetup& setup = doc->GetProject()->GetPageSetup();
    CPageSetup across = setup;
    across.m_nKeyValue = 1;
    across.m_nOrientation = 0;
    setup.m_nTablesPerPage = 2;
    setup.m_bFitColumns = setup.m_bFitRows = 1;
    setup.m_bWholeSize = 0;
    setup.m_bManualScale = 1;
    setup.m_nScalePercent = 400;
    CFilePrintList list(doc, context);
    QSID paid = kPaidLoss, exhibit = qsmethods::StandardExhibitID(1);
    SetIDLayer(paid, NET);
    SetIDLayer(exhibit, NET);
    list.addPageSetup(across);
    list.addEntry(paid, "Paid Loss");
    list.addEntry(GetGraphIDOf(paid), "Paid Loss");
    list.addEntry(GetGraphIDOf(exhibit), "Paid Loss Development");
    list.addEntry(qs::print::PageSetupEntryId(1), "");
    list.addEntry(GetGraphIDOf(paid), "Paid Loss");
    list.addEntry(exhibit, "Paid Loss Development");
    EXPECT_TRUE(list.print());
    const int pages = int(PdfText(pdf).count(QChar('\f')));
    ASSERT_GE(pages, 4);
    EXPECT_EQ(heard.counted, pages);
    ASSERT_FALSE(heard.printed.empty());
    EXPECT_EQ(heard.printed.back(), pages);
    EXPECT_EQ(heard.totals, std::vector<int>(heard.printed.size(), pages));
}

// On paper as on screen a graph's legend names every series whole: the
// triangle's ten years, and the one long name of the Ultimate Loss
// Estimates' graph, with the page's default settings (its graph was cut
// after "Paid Loss Dev...", the triangle's legend after 1987).
TEST_F(GraphFramesTest, PrintedLegendsNameEverySeriesWhole) {
    const QString pdf = QString::fromStdString(qs::test::MakeTempDir("pdf")) + "/legends.pdf";
    app->Files().SetPrintContext(std::make_unique<PdfContext>(app->Files(), pdf));
    std::unique_ptr<CPrintList> list = CPrintList::createNewPrintList(doc, app->Files().PrintingContext());
    QSID paid = kPaidLoss, estimates = 301003003;
    SetIDLayer(paid, NET);
    SetIDLayer(estimates, NET);
    list->addEntry(GetGraphIDOf(paid), "Paid Loss");
    list->addEntry(GetGraphIDOf(estimates), "Ultimate Loss Estimates");
    EXPECT_TRUE(list->print());
    const QString printed = PdfText(pdf);
    EXPECT_TRUE(printed.contains("Ultimate Loss Estimates (Net)")) << printed.toStdString();
    // The long name takes two lines.
    EXPECT_TRUE(printed.contains("Ultimate Loss Estimates - Paid Loss")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Development Method")) << printed.toStdString();
    for (int year = 1981; year <= 1990; ++year)
        EXPECT_GE(printed.count(QString::number(year)), 2) << year;  // the legend, and the estimates' axis
}

// A graph printed from its window carries the header and footer a print
// list gives it, prints once as shown on one page, and leaves the graph as
// it was.
TEST_F(GraphFramesTest, AGraphPrintedAloneHasTheListsHeaderAndFooter) {
    const QString pdf = QString::fromStdString(qs::test::MakeTempDir("pdf")) + "/alone.pdf";
    app->Files().SetPrintContext(std::make_unique<PdfContext>(app->Files(), pdf));
    CPageSetup& setup = doc->GetProject()->GetPageSetup();
    setup.m_HeaderStrings[0] = "Header of the review";
    setup.m_FooterStrings[2] = "Page &[Page]";
    auto* frame = dynamic_cast<CGraphFrame*>(doc->OpenObjectView(GetGraphIDOf(kPaidLoss), NET));
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CGraphView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    view->GetGraph()->SetDirty(false);
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
    const QString printed = PdfText(pdf);
    EXPECT_TRUE(printed.contains("Header of the review")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Page 1"));
    EXPECT_TRUE(printed.contains("Paid Loss (Net)"));
    EXPECT_EQ(printed.count(QChar('\f')), 1);  // one page
    EXPECT_FALSE(view->GetGraph()->IsDirty());
    EXPECT_EQ(view->Chart()->SeriesCount(), 10);
}

// The bar's Cancel closes without saving: at once when nothing would be
// lost, after one question when the graph or its style changed (No keeps
// the window and the changes, Yes asks nothing more). Closing asks to save,
// and a save that did not happen keeps the window.
TEST_F(GraphFramesTest, CancelAsksBeforeItLosesChangesAndCloseAsksToSaveThem) {
    const auto open = [&] {
        auto* frame = dynamic_cast<CGraphFrame*>(doc->OpenObjectView(GetGraphIDOf(kPaidLoss), NET));
        return std::pair(frame, frame != nullptr ? dynamic_cast<CGraphView*>(frame->GetActiveView()) : nullptr);
    };
    const auto cancel = [](CGraphFrame* frame) {
        frame->SendMessage(WM_COMMAND, qs::cmd::kGraphCancel, 0);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    {
        auto [frame, view] = open();
        ASSERT_NE(view, nullptr);
        QPointer<QWidget> alive(frame);
        MessageBoxScript boxes;
        cancel(frame);
        EXPECT_EQ(boxes.Count(), 0u) << "nothing to lose";
        EXPECT_TRUE(alive.isNull() || frame->GetSafeHwnd() == nullptr);
    }
    auto [frame, view] = open();
    ASSERT_NE(view, nullptr);
    view->GetGraph()->SetAdjustYAxis(1);  // an unsaved change
    // Closing asks; Cancel keeps the window.
    {
        MessageBoxScript boxes{IDCANCEL};
        frame->SendMessage(WM_CLOSE);
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, "Would you like to save changes to this graph?");
        EXPECT_NE(frame->GetSafeHwnd(), nullptr);
    }
    emit view->Chart()->AppearanceChanged();  // restyled in the designer
    {
        MessageBoxScript boxes{IDNO};
        cancel(frame);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, "Close the graph without saving your changes?");
        EXPECT_NE(frame->GetSafeHwnd(), nullptr);
        EXPECT_TRUE(view->StyleChanged());
    }
    // Closing: Yes to saving the style, and then no file chosen, keeps the
    // window (and the style) rather than losing it.
    {
        MessageBoxScript boxes{IDYES};
        ModalScript dialogs;
        dialogs.Then<CFileDialog>([](CFileDialog& d) { static_cast<QDialog&>(d).reject(); });
        frame->SendMessage(WM_CLOSE);
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes.Texts(), QStringList{"Would you like to save your changes to the graph style?"});
        EXPECT_NE(frame->GetSafeHwnd(), nullptr);
    }
    QPointer<QWidget> alive(frame);
    MessageBoxScript boxes{IDYES};
    cancel(frame);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(alive.isNull() || frame->GetSafeHwnd() == nullptr);
}

TEST_F(GraphFramesTest, TheInstalledStyleTableAndStylesHaveContent) {
    const QString work = QString::fromStdString(layout.workingDirectory);
    EXPECT_GT(QFileInfo(work + "/graphs.rgb").size(), 0);
    EXPECT_GT(QFileInfo(work + "/styles/DEF_ARR.RGS").size(), 0);
}

}  // namespace
