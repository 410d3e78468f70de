// The print commands of the running program over the installed sample
// project: Print Active Table prints the window in front through a print
// list, File > Print opens the default list's dialog, the project's Page
// Setup runs the page setup dialog, and a named list prints only when it
// exists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>

#include "CInfoView.h"
#include "CMDIChildWnd.h"
#include "CObjectView.h"
#include "CPageSetupDlg.h"
#include "CPrintList.h"
#include "CPrintListDlg.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "FakeDatabase.h"
#include "InstalledWorkstation.h"
#include "MessageBox.h"
#include "MethodTemplates.h"
#include "ModalScript.h"
#include "SpreadsheetControl.h"
#include "files/ProgramPrintContext.h"
#include "QsCommandIds.h"
#include "files/FileServices.h"
#include "frames/CMainFrame.h"
#include "frames/StatusWindow.h"
#include "ViewSettings.h"

namespace {

constexpr QSID kPaidLoss = 101000001;

QString PdfText(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class AppPrintingTest;

// The program's print context, its jobs going to PDF files of the test.
class PdfPrintContext : public qs::app::ProgramPrintContext {
public:
    PdfPrintContext(qs::app::FileServices& files, AppPrintingTest& test) : ProgramPrintContext(files), m_test(test) {}
    bool PreparePrinter(QPrinter& printer, CProjectDoc*, const QString&) override;
    // Called after each printed page when set (the program's busy window
    // is not made then).
    std::function<void()> pagePrinted;
    std::unique_ptr<qs::print::PrintProgress> OpenProgress(const QString& title) override {
        if (!pagePrinted) return ProgramPrintContext::OpenProgress(title);
        struct Watch : qs::print::PrintProgress {
            std::function<void()> call;
            bool PagesCounted(int, int) override { return true; }
            bool PagePrinted(int, int, int) override {
                call();
                return true;
            }
        };
        auto watch = std::make_unique<Watch>();
        watch->call = pagePrinted;
        return watch;
    }

private:
    AppPrintingTest& m_test;
};

class AppPrintingTest : public qs::test::StartedAppTest {
protected:
    friend class PdfPrintContext;
    void SetUp() override {
        Start("print");
        // Every job goes to a PDF file of the test.
        app->Files().SetPrintContext(std::make_unique<PdfPrintContext>(app->Files(), *this));
        doc = static_cast<CProjectDoc*>(
            app->OpenDocumentFile(QString::fromStdString(layout.workingDirectory + "/data/sample.qs5")));
        QApplication::processEvents();
        ASSERT_NE(doc, nullptr);
    }
    CProjectDoc* doc = nullptr;
    std::vector<QString> pdfs;
    qs::fw::MessageBoxScript boxes;
};

bool PdfPrintContext::PreparePrinter(QPrinter& printer, CProjectDoc*, const QString&) {
    m_test.pdfs.push_back(QString::fromStdString(m_test.root) + QStringLiteral("/job%1.pdf").arg(m_test.pdfs.size() + 1));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_test.pdfs.back());
    return true;
}

TEST_F(AppPrintingTest, PrintActiveTablePrintsTheWindowInFront) {
    ASSERT_NE(doc->OpenObjectView(kPaidLoss, 1), nullptr);
    QApplication::processEvents();
    app->RouteCommand(qs::cmd::kPrintActiveTable);
    ASSERT_EQ(pdfs.size(), 1u);
    const QString text = PdfText(pdfs.front());
    EXPECT_TRUE(text.contains(QStringLiteral("Paid Loss"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("&[")));  // every field expanded
    EXPECT_EQ(text.count(QLatin1Char('\f')), 1);        // that table alone, on one page
    EXPECT_EQ(boxes.Count(), 0u);
    // The window stays open after printing.
    EXPECT_NE(app->MainFrame()->MDIGetActive(), nullptr);
}

// Print Active Table prints the window in front when it shows another
// project than the one the navigator has selected (it printed the
// navigator's project's table of the same id).
TEST_F(AppPrintingTest, PrintActiveTablePrintsTheProjectOfTheWindowInFront) {
    const QString data = QString::fromStdString(layout.workingDirectory + "/data/");
    auto* other = static_cast<CProjectDoc*>(app->OpenDocumentFile(data + QStringLiteral("sampleinterim.qs5")));
    ASSERT_NE(other, nullptr);
    QApplication::processEvents();
    ASSERT_NE(doc->OpenObjectView(kPaidLoss, 1), nullptr);
    QApplication::processEvents();
    ASSERT_EQ(app->Navigator().NavigatorProject(), other) << "the navigator shows the other project";
    app->RouteCommand(qs::cmd::kPrintActiveTable);
    ASSERT_EQ(pdfs.size(), 1u);
    const QString text = PdfText(pdfs.front());
    EXPECT_TRUE(text.contains(QStringLiteral("sample.qs5"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("sampleinterim"))) << qPrintable(text);
}

// Print Active Table on a method prints the method alone: not the
// triangle and the exhibit the method is computed from.
TEST_F(AppPrintingTest, PrintActiveTableOnAMethodPrintsTheMethodAlone) {
    QSID method = qsmethods::StandardMethodID(qsmethods::kPaidDevelopment);
    ASSERT_NE(doc->OpenObjectView(method, 1), nullptr);
    QApplication::processEvents();
    app->RouteCommand(qs::cmd::kPrintActiveTable);
    ASSERT_EQ(pdfs.size(), 1u);
    const QString text = PdfText(pdfs.front());
    EXPECT_TRUE(text.contains(QStringLiteral("Paid Loss Development Method"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("$213,122")));  // the method's total ultimate
    // Neither the exhibit's title nor the triangle's first value.
    EXPECT_EQ(text.count(QStringLiteral("Paid Loss Development")), 1) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("$5,012"))) << qPrintable(text);
    EXPECT_EQ(boxes.Count(), 0u);
}

// Printing a list leaves the project's windows as they were: a table the
// list prints from its open window stays shown and in front, a table it
// opens to print goes again, the keyboard stays where it was, and the main
// window keeps its title.
TEST_F(AppPrintingTest, PrintingAListLeavesTheWindowsAsTheyWere) {
    QSID net = kPaidLoss, gross = kPaidLoss;
    SetIDLayer(net, 1);
    SetIDLayer(gross, 2);
    ASSERT_NE(doc->OpenObjectView(net, 1), nullptr);  // as the navigator opens it, the layer in the id
    QApplication::processEvents();
    CMDIChildWnd* open = app->MainFrame()->MDIGetActive();
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(open->GetSubWindow()->isVisible());
    app->MainFrame()->OnUpdateFrameTitle(TRUE);  // offscreen no activation event brings the caption there
    ASSERT_TRUE(app->MainFrame()->windowTitle().contains(QStringLiteral("Paid Loss")));
    const QString title = app->MainFrame()->windowTitle();
    const std::size_t windows = app->MainFrame()->GetChildFrames().size();
    // The keyboard is in the open window, and the list prints as from the
    // Print dialog, with the main window disabled meanwhile.
    QApplication::setActiveWindow(app->MainFrame());
    open->GetActiveView()->setFocus();
    QWidget* focus = app->MainFrame()->focusWidget();
    ASSERT_NE(focus, nullptr);
    ASSERT_TRUE(open->isAncestorOf(focus));
    qs::print::PrintContext& context = app->Files().PrintingContext();
    CFilePrintList list(doc, context);
    list.addEntry(net, "  1 - Paid Loss");
    list.addEntry(gross, "  1 - Paid Loss");
    context.EnableMainWindow(false);
    list.print();
    context.EnableMainWindow(true);
    QApplication::processEvents();
    EXPECT_EQ(app->MainFrame()->focusWidget(), focus);
    // Printed with the main window enabled (Print Active Table, a batch),
    // the hidden window the Gross table opens in does not take it either,
    // not even while it prints (a busy window coming up then would give the
    // keyboard back to that window, closed after). The main window is not
    // the active one yet, as when the PDF chooser has just closed.
    QWidget chooser;
    chooser.show();
    QApplication::setActiveWindow(&chooser);
    ASSERT_FALSE(app->MainFrame()->isActiveWindow());
    auto& watch = static_cast<PdfPrintContext&>(context);
    std::vector<QWidget*> focusWhilePrinting;
    watch.pagePrinted = [&] { focusWhilePrinting.push_back(app->MainFrame()->focusWidget()); };
    list.print();
    watch.pagePrinted = nullptr;
    QApplication::processEvents();
    EXPECT_EQ(app->MainFrame()->focusWidget(), focus);
    EXPECT_EQ(focusWhilePrinting, std::vector<QWidget*>(focusWhilePrinting.size(), focus));
    EXPECT_FALSE(focusWhilePrinting.empty());
    ASSERT_EQ(pdfs.size(), 2u);
    EXPECT_EQ(PdfText(pdfs.front()).count(QStringLiteral("Paid Loss")), 2);
    EXPECT_TRUE(open->GetSubWindow()->isVisible());
    EXPECT_EQ(app->MainFrame()->MDIGetActive(), open);
    EXPECT_EQ(app->MainFrame()->GetChildFrames().size(), windows);
    EXPECT_EQ(app->MainFrame()->windowTitle(), title);
    EXPECT_EQ(boxes.Count(), 0u);
}

// Printing leaves each printed window's cell cursor, and the cells
// selected around it, where the user put them: Print Active Table on the
// window in front, and a list that prints every open window.
TEST_F(AppPrintingTest, PrintingLeavesTheCellCursorWhereTheUserPutIt) {
    struct Window {
        const char* what;
        QSID id;
        qs::ss::Range selected;
        int row, col;
        CObjectView* view = nullptr;
    };
    Window windows[] = {
        {"triangle", kPaidLoss, {3, 2, 5, 4}, 4, 3},
        {"exhibit", 301001001, {4, 3, 4, 3}, 4, 3},
        {"method", qsmethods::StandardMethodID(qsmethods::kPaidDevelopment), {2, 2, 6, 2}, 6, 2},
    };
    CFilePrintList list(doc, app->Files().PrintingContext());
    for (Window& w : windows) {
        QSID id = w.id;
        SetIDLayer(id, 1);
        CFrameWnd* frame = doc->OpenObjectView(id, 1);
        ASSERT_NE(frame, nullptr) << w.what;
        QApplication::processEvents();
        w.view = dynamic_cast<CObjectView*>(frame->GetActiveView());
        ASSERT_NE(w.view, nullptr) << w.what;
        qs::ss::SpreadsheetControl* grid = w.view->GetCtrl();
        ASSERT_EQ(grid->SetSelection(w.selected.row1, w.selected.col1, w.selected.row2, w.selected.col2), qs::ss::SS_OK);
        ASSERT_EQ(grid->SetActiveCell(w.row, w.col), qs::ss::SS_OK) << w.what;
        list.addEntry(id, w.what);
    }
    const auto unmoved = [&](const char* when) {
        for (const Window& w : windows) {
            SCOPED_TRACE(std::string(when) + ", " + w.what);
            int row = 0, col = 0;
            w.view->GetCtrl()->GetActiveCell(row, col);
            EXPECT_EQ(row, w.row);
            EXPECT_EQ(col, w.col);
            EXPECT_EQ(w.view->GetCtrl()->Selection(), QList<qs::ss::Range>{w.selected});
        }
    };
    app->RouteCommand(qs::cmd::kPrintActiveTable);
    ASSERT_EQ(pdfs.size(), 1u);
    unmoved("Print Active Table");
    list.print();
    ASSERT_EQ(pdfs.size(), 2u);
    ASSERT_TRUE(list.isAtEnd());
    unmoved("a list");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(AppPrintingTest, FilePrintOpensTheDefaultListInThePrintListDialog) {
    QString title;
    qs::fw::ModalScript script;
    script.Then<CPrintListDlg>([&](CPrintListDlg& dialog) {
        title = dialog.windowTitle();
        dialog.OnCancel();
    });
    app->RouteCommand(qs::cmd::kPrint);
    EXPECT_EQ(title, QStringLiteral("Print"));
    EXPECT_TRUE(script.AllHandled());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(AppPrintingTest, ThePageSetupCommandEditsTheProjectsDefaultPageSetup) {
    qs::fw::ModalScript script;
    script.Then<CPageSetupDlg>([](CPageSetupDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Default Page Setup"));
        dialog.Tabs()->m_pLayout->m_pMargins[0]->setText(QStringLiteral("1.75"));
        dialog.m_pSave->click();
    });
    doc->RouteCommand(qs::cmd::kPageSetup);
    EXPECT_TRUE(script.AllHandled());
    EXPECT_EQ(doc->GetProject()->GetPageSetup().m_dTopMargin, 1.75);
}

// A scripted run (not interactive) with no printer: a person at the window
// the script showed is asked for the PDF file; an unseen run prints nothing
// and asks nobody.
TEST_F(AppPrintingTest, WithoutAPrinterAPersonAtAScriptedRunChoosesThePdfFile) {
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is installed";
    app->m_bInteractive = FALSE;
    QWidget main;
    main.show();
    qs::fw::SetMainWindow(&main);
    const QString chosen = QString::fromStdString(root) + QStringLiteral("/chosen.pdf");
    // A database project's name is no file: its folder is not proposed.
    qs::test::FakeDatabase database;
    doc->GetProject()->BindDatabase(&database, nullptr);
    QString proposedFolder;
    {
        qs::fw::ModalScript script;
        script.Then([&](QDialog& d) {
            auto& files = dynamic_cast<QFileDialog&>(d);
            proposedFolder = files.directory().absolutePath();
            files.selectFile(chosen);
            static_cast<QDialog&>(files).accept();
        });
        QPrinter printer;
        EXPECT_TRUE(qs::app::FileServices::Running()->PreparePrinter(printer, doc, QStringLiteral("Quarter")));
        EXPECT_TRUE(script.AllHandled());
        EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
        EXPECT_EQ(printer.outputFileName(), chosen);
        EXPECT_NE(proposedFolder, QFileInfo(doc->GetPathName()).absolutePath());
    }
    doc->GetProject()->BindDatabase(nullptr, nullptr);
    main.hide();
    {
        qs::fw::ModalScript script;
        QPrinter printer;
        EXPECT_FALSE(qs::app::FileServices::Running()->PreparePrinter(printer, doc, QStringLiteral("Quarter")));
        EXPECT_TRUE(script.Dialogs().empty());
    }
    qs::fw::SetMainWindow(nullptr);
    app->m_bInteractive = TRUE;
}

// Print Setup on a machine without a printer says so and where printouts
// go, rather than showing a printer list with nothing in it.
TEST_F(AppPrintingTest, PrintSetupWithoutAPrinterSaysPrintoutsGoToPdf) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "a printer is installed";
    for (UINT command : {qs::cmd::kPrintSetup, qs::cmd::kMainPrintSetup}) {
        qs::fw::ModalScript script;
        const std::size_t before = boxes.Count();
        app->RouteCommand(command);
        EXPECT_TRUE(script.Dialogs().empty()) << command;
        ASSERT_EQ(boxes.Count(), before + 1) << command;
        EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("No printer"))) << qPrintable(boxes.Last().text);
        EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("PDF"))) << qPrintable(boxes.Last().text);
    }
}

// The File Summary opens at the start of the report, and the File menu of
// its window prints it.
TEST_F(AppPrintingTest, TheFileSummaryOpensAtItsStartAndItsFileMenuPrintsIt) {
    doc->RouteCommand(qs::cmd::kFileSummary);
    QApplication::processEvents();
    CInfoView* view = qs::app::StatusWindowView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(qs::app::IsStatusWindowVisible());
    QPlainTextEdit* edit = view->Editor();
    ASSERT_TRUE(edit->toPlainText().contains(QStringLiteral("File summary")));
    const QPoint top(2, 2);
    ASSERT_LT(edit->viewport()->height() / edit->fontMetrics().lineSpacing(), edit->document()->blockCount())
        << "the report is longer than the window";
    EXPECT_EQ(edit->cursorForPosition(top).blockNumber(), 0);  // the title line, then the report
    EXPECT_EQ(edit->textCursor().blockNumber(), 1);

    QAction* print = nullptr;
    for (QMenu* menu : app->MainFrame()->menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        if (QString(menu->title()).remove(QLatin1Char('&')) == QLatin1String("File"))
            for (QAction* action : menu->actions())
                if (action->data().toUInt() == qs::cmd::kPrint) print = action;
    ASSERT_NE(print, nullptr) << "Print in the report window's File menu";
    const QString pdf = QString::fromStdString(root) + QStringLiteral("/summary.pdf");
    qs::views::Settings().preparePrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    print->trigger();
    qs::views::Settings().preparePrinter = nullptr;
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("File summary"))) << qPrintable(PdfText(pdf));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(AppPrintingTest, ANamedListPrintsOnlyWhenItExists) {
    EXPECT_EQ(app->Files().PrintNamedList(QString::fromStdString(root + "/missing.lst"), doc), 0);
    EXPECT_TRUE(pdfs.empty());
    CFilePrintList list(nullptr, app->Files().PrintingContext());
    QSID paid = kPaidLoss;
    SetIDLayer(paid, 1);
    list.addEntry(paid, "  1 - Paid Loss");
    const QString path = QString::fromStdString(root + "/paid.lst");
    ASSERT_TRUE(list.writeFile(path));
    EXPECT_EQ(app->Files().PrintNamedList(path, doc), 1);
    EXPECT_EQ(pdfs.size(), 1u);

    // A list whose PDF file cannot be made (a pipe has the job's name) is no
    // print, and the caller hears why (a script heard only "missing or could
    // not be printed").
    const QString pipe = QString::fromStdString(root) + QStringLiteral("/job2.pdf");
    int printed = -1;
    QString why;
    EXPECT_TRUE(qs::test::ReturnsBesideAPipe(pipe.toStdString(), [&] { printed = app->Files().PrintNamedList(path, doc, &why); }));
    EXPECT_EQ(printed, 0);
    EXPECT_EQ(why, QStringLiteral("Could not write ") + pipe + QStringLiteral(": it is not a regular file."));
}

// A script's print-list management composes a list: the dialog edits a new
// list of the project, not the direct list of print management, which
// takes no table (Select Table did nothing, without a word), and offers no
// Print (the project is a template of default values).
TEST_F(AppPrintingTest, AScriptsPrintListManagementComposesAList) {
    int entries = -1;
    qs::fw::ModalScript script;
    script.Then<CPrintListDlg>([&](CPrintListDlg& dialog) {
        EXPECT_FALSE(dialog.m_pPrint->isEnabled());
        CPrintListTablesPage* tables = dialog.Tabs() ? dialog.Tabs()->m_pTables : nullptr;
        ASSERT_NE(tables, nullptr);
        ASSERT_GT(tables->m_pTables->topLevelItemCount(), 0);
        tables->m_pTables->topLevelItem(0)->setSelected(true);
        tables->OnSelectTable(false);
        entries = tables->m_pEntries->topLevelItemCount();
        qs::fw::MessageBoxScript answers({IDNO});  // leave without saving
        dialog.OnCancel();
    });
    app->Files().ManagePrintLists(doc);
    EXPECT_TRUE(script.AllHandled());
    EXPECT_EQ(entries, 1);
}

}  // namespace
