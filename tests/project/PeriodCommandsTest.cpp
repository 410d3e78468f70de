// The period commands of the project document, driven as a user drives
// them: the dialogs played by ModalScript handlers, the questions answered
// by MessageBoxScript. Each command must leave the project in the shape the
// kernel gives it, reattach the open windows on every path and report
// successes and failures each in its own way.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "CCmdUI.h"
#include "CDataObject.h"
#include "CDocTemplate.h"
#include "CFrameWnd.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CTriangView.h"
#include "KernelGlobals.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "TestDocumentServices.h"
#include "ProjectFixtures.h"
#include "RecordingStatus.h"
#include "StructureDialogs.h"
#include "TestEnvironment.h"
#include "ViewSettings.h"

using qs::fw::MessageBoxScript;
using qs::fw::ModalScript;

namespace {

// The paid triangle's ID. Every lookup here pairs it with the NET layer.
constexpr QSID kPaid = 101000001;

// The command IDs the document routes through OnCmdMsg, named here by their effect.
enum : UINT {
    kRemoveLastEvaluation = 32796,
    kAppendNewEvaluation = 32803,
    kAppendOldestExposure = 32804,
    kRemoveOldestExposure = 32805,
    kAppendDevelopment = 32806,
    kCompressColumns = 32807,
    kCompressRows = 32809,
    kRemovePrior = 33053,
    kAppendPrior = 33054,
};

using Shape = qs::test::ProjectShape;

// ASSERT_TRUE needs a void function, so the build is wrapped here. A failed build records a fatal
// failure but returns only from this helper.
void BuildProject(CProject& project, const Shape& s) { ASSERT_TRUE(qs::test::MakeProject(project, s)); }

// The paid triangle as a comparable text: its shape and every valid cell.
std::string PaidCells(const CProject& project) {
    // Writes "rowsxcols:" and then " value/flag" for each valid cell in row order. Comparing two
    // such strings checks shape, values and flags together.
    const CDataObject* paid = project.FindDataObject(kPaid, NET);
    std::uint16_t rows = 0, cols = 0;
    paid->GetMaxRowsCols(rows, cols);
    std::ostringstream out;
    out << rows << 'x' << cols << ':';
    // Values go through default stream formatting with six significant digits, so 1234567.0 prints
    // as 1.23457e+06. Equality is judged at that precision.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Invalid locations are skipped, so the unused corner of the triangle never affects a
            // comparison.
            if (!paid->LocationIsValid(r, c)) continue;
            double v = 0;
            std::uint8_t f = 0;
            paid->GetAt(r, c, v, f);
            // The cast prints the flag byte as a number rather than as a character.
            out << ' ' << v << '/' << int(f);
        }
    return out.str();
}

bool Enabled(CProjectDoc& doc, UINT id) {
    CCmdUI ui;
    ui.m_nID = id;
    // Asks the document for the command's state the way a menu update would, then reads back
    // whether it enabled the item.
    ui.DoUpdate(&doc, TRUE);
    return ui.m_enabled;
}

class PeriodCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Global view settings are reset so nothing left by an earlier test changes how windows
        // open.
        qs::views::Settings() = qs::views::ViewSettings{};
        m_main = std::make_unique<QWidget>();
        m_main->show();  // failure reports are shown only over a visible main window
        qs::fw::SetMainWindow(m_main.get());
        m_template = std::make_unique<CMultiDocTemplate>(0, RUNTIME_CLASS(CProjectDoc), RUNTIME_CLASS(CFrameWnd),
                                                         RUNTIME_CLASS(CTriangView));
        qs::test::TestDocumentServices& host = m_services;
        // Only table views get a template. Any other kind of view cannot open in these tests.
        host.viewTemplate = [this](qs::project::ObjectViewKind kind) -> CDocTemplate* {
            return kind == qs::project::ObjectViewKind::Table ? m_template.get() : nullptr;
        };
        // Posted commands are recorded, not run, so a test can check what would run after the
        // command ends.
        host.postCommand = [this](unsigned command, CProjectDoc*) { m_posted.push_back(command); };
        // Reads the fixture's flag at each call, so one test can set m_tailProgramOpen after Open.
        host.tailFactorProgramOpen = [this] { return m_tailProgramOpen; };
        const std::string dir = qs::test::MakeTempDir("periods");
        m_log = dir + "/project.log";
        m_appLog = dir + "/application.log";
        // The application's log is another file: the project's reports never go there.
        host.logFilePath = [this] { return m_appLog; };
        gbLogFileContainsError = false;
    }

    void TearDown() override {
        // The document is closed while the main window is still set, and before the window is
        // cleared.
        if (m_doc) m_doc->OnCloseDocument();
        m_doc.reset();
        qs::fw::SetMainWindow(nullptr);
        gbLogFileContainsError = false;
    }

    CProjectDoc& Open(const Shape& shape = {}) {
        m_doc = std::make_unique<CProjectDoc>();
        m_services.Hand(*m_doc);
        m_doc->SetStatusSink(&m_status);
        m_doc->m_bAutoDelete = FALSE;  // the test owns it
        BuildProject(*m_doc->GetProject(), shape);
        m_doc->GetProject()->SetLogFileName(m_log);
        // Both modified flags are cleared after the build, so IsModified afterwards reflects only
        // the command under test.
        m_doc->GetProject()->SetModifiedFlag(false);
        m_doc->SetModifiedFlag(FALSE);
        return *m_doc;
    }

    // An open window on the paid triangle: every command must give it back
    // its kernel object.
    CTriangView* OpenPaidWindow() {
        // OpenObjectView goes through the Table template registered in SetUp. If no frame opens,
        // or no CTriangView is in it, null is returned and the caller's ASSERT stops the test.
        CFrameWnd* frame = m_doc->OpenObjectView(kPaid, NET);
        if (frame == nullptr) return nullptr;
        for (CView* view : frame->GetViews())
            if (auto* t = dynamic_cast<CTriangView*>(view)) return t;
        return nullptr;
    }

    void Run(UINT command) { m_doc->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr); }

    // A reference to the live structure, so each read reflects the last command.
    const QSStructure& Structure() const { return m_doc->GetProject()->GetStructure(); }

    std::string LogText() const { return qs::test::ReadFile(m_log); }

    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<CMultiDocTemplate> m_template;
    qs::test::TestDocumentServices m_services;
    std::unique_ptr<CProjectDoc> m_doc;
    std::vector<unsigned> m_posted;
    RecordingStatus m_status;
    bool m_tailProgramOpen = false;
    std::string m_log;
    std::string m_appLog;
};

// ---------------------------------------------------------------- evaluations

TEST_F(PeriodCommandsTest, AppendNewEvaluationGrowsTheGridAndOffersSaveAs) {
    CProjectDoc& doc = Open();
    CTriangView* window = OpenPaidWindow();
    ASSERT_NE(window, nullptr);
    ModalScript dialogs;
    dialogs.Then<CAppendEvalPeriodDlg>([](CAppendEvalPeriodDlg& d) {
        // Development always grows; exposure grows while the project can.
        EXPECT_TRUE(d.IsDlgButtonChecked(CAppendEvalPeriodDlg::IDC_DEVELOPMENT));
        EXPECT_FALSE(d.GetDlgItem(CAppendEvalPeriodDlg::IDC_DEVELOPMENT)->isEnabled());
        EXPECT_TRUE(d.IsDlgButtonChecked(CAppendEvalPeriodDlg::IDC_EXPOSURE));
        d.OnOK();
    });
    // No keeps the selections and method variables, and Yes accepts the Save As offer, which is
    // posted rather than run.
    MessageBoxScript boxes{IDNO, IDYES};
    Run(kAppendNewEvaluation);

    ASSERT_TRUE(dialogs.AllHandled());
    EXPECT_EQ(boxes.Texts(), QStringList({"Clear all selecteds and method variables?",
                                          "New evaluation period appended successfully.\nSave file under different name?"}));
    // Enter keeps the selections: wiping them is never the default.
    EXPECT_EQ(boxes.Boxes().front().defaultAnswer, IDNO);
    // Both counts grow from 5 to 6 because the exposure box was left checked.
    EXPECT_EQ(Structure().numExp, 6);
    EXPECT_EQ(Structure().numDev, 6);
    // Save As is posted, to run once the command has ended.
    EXPECT_EQ(m_posted, std::vector<unsigned>({57604}));
    EXPECT_EQ(m_status.Progress(), QStringList({"begin Appending new evaluation.", "end New evaluation period successfully appended."}));
    // The window must point at the paid object as it exists after the append, not at the object it
    // showed before.
    EXPECT_EQ(window->GetTO(), doc.GetProject()->FindDataObject(kPaid, NET));
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(PeriodCommandsTest, AppendNewEvaluationInADatabaseProjectAsksNoSaveAs) {
    CProjectDoc& doc = Open();
    doc.GetProject()->SetMode(RM_DATABASE);
    ModalScript dialogs;
    dialogs.Then<CAppendEvalPeriodDlg>([](CAppendEvalPeriodDlg& d) {
        // With exposure unchecked only the development side grows.
        d.CheckDlgButton(CAppendEvalPeriodDlg::IDC_EXPOSURE, 0);
        d.OnOK();
    });
    MessageBoxScript boxes{IDYES};
    Run(kAppendNewEvaluation);
    // Only the clear question appears, because a database project is never offered Save As.
    EXPECT_EQ(boxes.Texts(), QStringList({"Clear all selecteds and method variables?"}));
    EXPECT_TRUE(m_posted.empty());
    // Without new exposure rows the evaluation moves along the diagonal.
    EXPECT_EQ(Structure().numExp, 5);
    EXPECT_EQ(Structure().numDev, 6);
    // With no new row, the one yearly step is kept in evalExtra as 12.
    EXPECT_EQ(Structure().evalExtra, 12);
}

TEST_F(PeriodCommandsTest, AppendNewEvaluationRefusedReattachesAndSaysSo) {
    // A project already at the largest development count cannot grow.
    CProjectDoc& doc = Open({.numExp = 2, .numDev = 999});
    CTriangView* window = OpenPaidWindow();
    ASSERT_NE(window, nullptr);
    const std::string before = PaidCells(*doc.GetProject());
    ModalScript dialogs;
    dialogs.Then<CAppendEvalPeriodDlg>([](CAppendEvalPeriodDlg& d) { d.OnOK(); });
    // The single No answers the clear question. The refusal that follows is a notice.
    MessageBoxScript boxes{IDNO};
    Run(kAppendNewEvaluation);
    EXPECT_EQ(boxes.Texts(), QStringList({"Clear all selecteds and method variables?",
                                          "This operation is not available with the structure of your current data file."}));
    // Refused means untouched: every cell and flag is as it was, and nothing is posted.
    EXPECT_EQ(PaidCells(*doc.GetProject()), before);
    EXPECT_TRUE(m_posted.empty());
    EXPECT_EQ(m_status.Progress().last(), "end Append Evaluation period did not succeed.");
    EXPECT_EQ(window->GetTO(), doc.GetProject()->FindDataObject(kPaid, NET));
}

TEST_F(PeriodCommandsTest, RemoveLastEvaluationsUndoAppendedOnes) {
    CProjectDoc& doc = Open();
    for (int i = 0; i < 3; ++i) {
        ModalScript dialogs;
        // Each round answers No to both questions, so nothing is cleared and no Save As runs.
        // Exposure goes from 5 to 8.
        dialogs.Then<CAppendEvalPeriodDlg>([](CAppendEvalPeriodDlg& d) { d.OnOK(); });
        MessageBoxScript boxes{IDNO, IDNO};
        Run(kAppendNewEvaluation);
    }
    ASSERT_EQ(Structure().numExp, 8);
    CTriangView* window = OpenPaidWindow();
    ASSERT_NE(window, nullptr);

    // The first entry removes exactly one evaluation.
    m_status.log.clear();
    ModalScript one;
    one.Then<CRemoveEvalPeriodsDlg>([](CRemoveEvalPeriodsDlg& d) {
        // List entry n removes n+1 periods. Entry 0 takes 8 to 7, and entry 1 below takes 7 to 5.
        d.List()->setCurrentIndex(0);
        d.OnOK();
    });
    MessageBoxScript boxes;
    Run(kRemoveLastEvaluation);
    EXPECT_EQ(Structure().numExp, 7);
    EXPECT_EQ(m_status.Progress(), QStringList({"begin Removing last evaluation period(s).", "end Evaluation period(s) removed."}));

    // The second entry removes two more: back to the project as it was
    // (the grown development columns stay).
    m_status.log.clear();
    ModalScript two;
    two.Then<CRemoveEvalPeriodsDlg>([](CRemoveEvalPeriodsDlg& d) {
        d.List()->setCurrentIndex(1);
        d.OnOK();
    });
    Run(kRemoveLastEvaluation);
    EXPECT_EQ(Structure().numExp, 5);
    EXPECT_EQ(m_status.Progress().first(), "begin Removing last 2 evaluation period(s).");
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join("|").toStdString();
    EXPECT_EQ(window->GetTO(), doc.GetProject()->FindDataObject(kPaid, NET));
    // The entered cells of the remaining periods are kept.
    double v = 0;
    std::uint8_t f = 0;
    // Row 4 is the fifth period, which existed before the appends. Its entered value must survive
    // the removals.
    ASSERT_EQ(doc.GetProject()->FindDataObject(kPaid, NET)->GetAt(4, 0, v, f), 0);
    EXPECT_EQ(v, 5000.0);
}

TEST_F(PeriodCommandsTest, APartlyRefusedRemovalKeepsWhatWentAndSaysHowMuch) {
    CProjectDoc& doc = Open({.numExp = 3});
    CTriangView* window = OpenPaidWindow();
    ASSERT_NE(window, nullptr);
    ModalScript dialogs;
    // More than the project holds: the kernel refuses the third removal.
    dialogs.Then<CRemoveEvalPeriodsDlg>([](CRemoveEvalPeriodsDlg& d) {
        // The index is set and the dialog ended with IDOK directly, without going through the
        // list.
        d.m_nIndex = 2;
        d.EndDialog(IDOK);
    });
    MessageBoxScript boxes;
    Run(kRemoveLastEvaluation);
    // Index 2 asks for three removals. Two succeed, taking 3 to 1, and the kernel refuses the
    // third, hence "2 of the 3".
    EXPECT_EQ(Structure().numExp, 1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Error: Removing evaluation period(s)!\n2 of the 3 evaluation period(s) were removed.");
    // The status bar's end message repeats the box text exactly.
    EXPECT_EQ(m_status.Progress().last(), "end " + boxes.Last().text);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(window->GetTO(), doc.GetProject()->FindDataObject(kPaid, NET));
}

// ---------------------------------------------------------------- exposure periods

TEST_F(PeriodCommandsTest, OldestExposurePeriodAppendedAndRemovedAgain) {
    CProjectDoc& doc = Open();
    const std::string original = PaidCells(*doc.GetProject());
    CTriangView* window = OpenPaidWindow();
    ASSERT_NE(window, nullptr);
    MessageBoxScript boxes;
    Run(kAppendOldestExposure);
    EXPECT_EQ(Structure().numExp, 6);
    // The appended period comes before the old first one, moving the first year from 2001 back to
    // 2000.
    EXPECT_EQ(Structure().firstYear, 2000);
    EXPECT_EQ(boxes.Texts(), QStringList({"One exposure period appended."}));
    EXPECT_EQ(m_status.Progress().last(), "end New exposure period successfully appended.");
    EXPECT_EQ(window->GetTO(), doc.GetProject()->FindDataObject(kPaid, NET));

    ModalScript dialogs;
    dialogs.Then<CRemoveExposurePeriodsDlg>([](CRemoveExposurePeriodsDlg& d) {
        d.List()->setCurrentIndex(0);
        d.OnOK();
    });
    // Clear drops the recorded boxes, so the count below covers only the removal.
    boxes.Clear();
    Run(kRemoveOldestExposure);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(Structure().firstYear, 2001);
    // Appending and then removing the oldest period restores every cell and flag exactly.
    EXPECT_EQ(PaidCells(*doc.GetProject()), original);
    EXPECT_EQ(m_status.Progress().last(), "end Exposure period(s) removed.");
}

TEST_F(PeriodCommandsTest, RemovingOldestExposurePeriodsStopsAtTheFirstRefusal) {
    CProjectDoc& doc = Open({.numExp = 3});
    ModalScript dialogs;
    dialogs.Then<CRemoveExposurePeriodsDlg>([](CRemoveExposurePeriodsDlg& d) {
        // Three removals are asked for on a three-period project. Two go, and the count stops at
        // 1.
        d.m_nIndex = 2;  // all three: the last one cannot go
        d.EndDialog(IDOK);
    });
    MessageBoxScript boxes;
    Run(kRemoveOldestExposure);
    EXPECT_EQ(Structure().numExp, 1);
    EXPECT_EQ(boxes.Texts(),
              QStringList({"Error: Removing oldest exposure period(s)!\n2 of the 3 exposure period(s) were removed."}));
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(PeriodCommandsTest, TheOnlyPeriodBesideThePriorRowStaysButThePriorRowMayGo) {
    Open({.numExp = 2, .prior = true});
    ModalScript dialogs;  // no dialog may open
    // Three OK answers are queued: one for the refusal, one for the loss-of-data warning and one
    // for the success notice.
    MessageBoxScript boxes{IDOK, IDOK, IDOK};
    Run(kRemoveOldestExposure);
    EXPECT_EQ(boxes.Texts(), QStringList({"You cannot delete the only exposure period."}));
    EXPECT_TRUE(dialogs.Dialogs().empty());
    // numExp counts the prior row, so two here means one real period plus the prior row.
    EXPECT_EQ(Structure().numExp, 2);
    EXPECT_TRUE(Structure().prior);
    // Removing the prior row leaves the one real period: it is allowed.
    Run(kRemovePrior);
    EXPECT_EQ(boxes.Texts(), QStringList({"You cannot delete the only exposure period.",
                                          "This action could result in loss of data\n",
                                          "Prior exposure period removed."}));
    // After the prior row goes, the single real period remains.
    EXPECT_EQ(Structure().numExp, 1);
    EXPECT_FALSE(Structure().prior);
}

// ---------------------------------------------------------------- the prior row

TEST_F(PeriodCommandsTest, PriorRowAppendedAndRemovedWithTheirMenuStates) {
    CProjectDoc& doc = Open();
    doc.GetProject()->SetMode(RM_DATABASE);  // reports also go to the project log
    // Append and remove are enabled in opposite states: append only without a prior row, remove
    // only with one.
    EXPECT_TRUE(Enabled(doc, kAppendPrior));
    EXPECT_FALSE(Enabled(doc, kRemovePrior));

    MessageBoxScript boxes;
    Run(kAppendPrior);
    EXPECT_TRUE(Structure().prior);
    EXPECT_EQ(Structure().numExp, 6);
    EXPECT_EQ(boxes.Texts(), QStringList({"One prior exposure appended."}));
    EXPECT_EQ(m_status.Progress().last(), "end Prior exposure period appended.");
    EXPECT_FALSE(Enabled(doc, kAppendPrior));
    EXPECT_TRUE(Enabled(doc, kRemovePrior));

    // Cancelling the warning changes nothing.
    boxes.Clear();
    // The warning's Cancel ends the command before anything is removed.
    boxes.Answer(IDCANCEL);
    Run(kRemovePrior);
    EXPECT_TRUE(Structure().prior);
    EXPECT_EQ(boxes.Texts(), QStringList({"This action could result in loss of data\n"}));

    boxes.Clear();
    boxes.Answer(IDOK);
    Run(kRemovePrior);
    EXPECT_FALSE(Structure().prior);
    // Removing the prior row takes numExp from 6 back to 5.
    EXPECT_EQ(Structure().numExp, 5);
    EXPECT_EQ(boxes.Texts(), QStringList({"This action could result in loss of data\n", "Prior exposure period removed."}));
    EXPECT_EQ(m_status.Progress().last(), "end Prior exposure period removed.");
    // Both successes are logged, and neither marks the log as holding an error.
    const std::string log = LogText();
    EXPECT_NE(log.find("One prior exposure appended."), std::string::npos);
    EXPECT_NE(log.find("Prior exposure period removed."), std::string::npos);
    // The application's log file is never even created.
    EXPECT_FALSE(std::filesystem::exists(m_appLog));
    EXPECT_FALSE(gbLogFileContainsError);
}

TEST_F(PeriodCommandsTest, PriorRowCommandsInTheWrongStateReportWithoutTouchingWindows) {
    CProjectDoc& doc = Open();
    doc.GetProject()->SetMode(RM_DATABASE);
    CTriangView* window = OpenPaidWindow();
    ASSERT_NE(window, nullptr);
    MessageBoxScript boxes;
    Run(kRemovePrior);
    EXPECT_EQ(boxes.Texts(), QStringList({" Prior row does not exit. Requested action can not be applied."}));
    // A refusal is written to the project log and raises the global error flag.
    EXPECT_TRUE(gbLogFileContainsError);
    EXPECT_NE(LogText().find(" Prior row does not exit."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_appLog));

    int count = 1;
    // A direct kernel call that leaves the project with a prior row, as the next command's refusal
    // shows.
    ASSERT_EQ(doc.GetProject()->AppendExposurePeriod(count, 0), 0);
    boxes.Clear();
    m_status.log.clear();
    Run(kAppendPrior);
    EXPECT_EQ(boxes.Texts(), QStringList({"Prior row already exits. Requested action cannot be applied."}));
    // The refusal comes before any progress is reported. The window keeps its object.
    EXPECT_TRUE(m_status.Progress().isEmpty());
    EXPECT_NE(window->GetTO(), nullptr);
}

// ---------------------------------------------------------------- development periods

TEST_F(PeriodCommandsTest, DevelopmentPeriodAppendedOnlyAfterYes) {
    CProjectDoc& doc = Open();
    CTriangView* window = OpenPaidWindow();
    ASSERT_NE(window, nullptr);
    MessageBoxScript boxes{IDNO};
    Run(kAppendDevelopment);
    // No ends the command before any change or progress message.
    EXPECT_EQ(Structure().numDev, 5);
    EXPECT_TRUE(m_status.Progress().isEmpty());

    boxes.Clear();
    boxes.Answer(IDYES);
    Run(kAppendDevelopment);
    EXPECT_EQ(Structure().numDev, 6);
    EXPECT_EQ(boxes.Texts(), QStringList({"Attention!\nThis action cannot be undone!\nContinue anyway?",
                                          "One development period appended."}));
    EXPECT_EQ(m_status.Progress(), QStringList({"begin Appending new development period...",
                                       "end New development period successfully appended."}));
    EXPECT_EQ(window->GetTO(), doc.GetProject()->FindDataObject(kPaid, NET));
}

// ---------------------------------------------------------------- compression

TEST_F(PeriodCommandsTest, CompressColumnsGivesWhatTheKernelGives) {
    const Shape quarterly{.numExp = 5, .numDev = 20, .devLength = PRD_QUARTER, .firstAge = 3};
    CProjectDoc& doc = Open(quarterly);
    EXPECT_TRUE(Enabled(doc, kCompressColumns));
    EXPECT_FALSE(Enabled(doc, kCompressRows));
    // The twin gets the same shape and the kernel call directly. The command must give exactly the
    // same cells.
    CProject twin;
    BuildProject(twin, quarterly);
    int count = 1;
    ASSERT_EQ(twin.CompressColumns(12, 1, count), 0);

    ModalScript dialogs;
    dialogs.Then<CCompressColumnsDlg>([](CCompressColumnsDlg& d) {
        EXPECT_EQ(d.GetDlgItemText(CCompressColumnsDlg::IDC_CURRENT), "Quarters");
        QStringList offered;
        for (int i = 0; i < d.List()->count(); ++i) offered << d.List()->itemText(i);
        // Only periods coarser than the current quarters are offered.
        EXPECT_EQ(offered, QStringList({"Years", "Half Years"}));
        d.List()->setCurrentText("Years");
        d.CheckDlgButton(CCompressColumnsDlg::IDC_LEAVE_FIRST, 1);
        d.OnOK();
    });
    MessageBoxScript boxes{IDYES};
    Run(kCompressColumns);
    ASSERT_TRUE(dialogs.AllHandled());
    EXPECT_EQ(boxes.Texts(), QStringList({"Attention!\nThis action cannot be undone!\nContinue anyway?", "Columns compressed."}));
    EXPECT_EQ(PaidCells(*doc.GetProject()), PaidCells(twin));
    EXPECT_EQ(Structure().devLength, PRD_YEAR);
    EXPECT_EQ(m_status.Progress().last(), "end Columns compressed successfully.");
    // Once the columns are yearly, the command is disabled.
    EXPECT_FALSE(Enabled(doc, kCompressColumns));
}

TEST_F(PeriodCommandsTest, CompressColumnsIntoFewerColumnsThanRowsIsAConflict) {
    // Eight quarterly columns make two yearly ones, fewer than the five exposure rows, so the
    // kernel reports a conflict.
    CProjectDoc& doc = Open({.numExp = 5, .numDev = 8, .devLength = PRD_QUARTER, .firstAge = 3});
    doc.GetProject()->SetMode(RM_DATABASE);
    const std::string before = PaidCells(*doc.GetProject());
    ModalScript dialogs;
    dialogs.Then<CCompressColumnsDlg>([](CCompressColumnsDlg& d) {
        d.List()->setCurrentText("Years");
        d.OnOK();
    });
    MessageBoxScript boxes{IDYES};
    Run(kCompressColumns);
    const QString conflict =
        "Conflict with exposure periods.\nThis operation would result in more exposure periods than development "
        "periods, which is not allowed.";
    EXPECT_EQ(boxes.Last().text, conflict);
    EXPECT_EQ(m_status.Progress().last(), "end " + conflict);
    EXPECT_EQ(PaidCells(*doc.GetProject()), before);
    EXPECT_NE(LogText().find("Conflict with exposure periods."), std::string::npos);
    // The conflict is logged but does not set the error flag.
    EXPECT_FALSE(gbLogFileContainsError);
}

TEST_F(PeriodCommandsTest, CompressRowsGivesWhatTheKernelGives) {
    const Shape quarterly{.numExp = 8, .expLength = PRD_QUARTER, .numDev = 8, .devLength = PRD_QUARTER, .firstAge = 3};
    CProjectDoc& doc = Open(quarterly);
    EXPECT_TRUE(Enabled(doc, kCompressRows));
    CProject twin;
    BuildProject(twin, quarterly);
    int start = 0, stop = 0, ratio = 0;
    // The twin is compressed directly by the kernel with the same yearly target, and the command's
    // result must match it.
    ASSERT_EQ(twin.CompressRows(12, start, stop, ratio), 0);

    ModalScript dialogs;
    dialogs.Then<CCompressRowsDlg>([](CCompressRowsDlg& d) {
        EXPECT_EQ(d.GetDlgItemText(CCompressRowsDlg::IDC_CURRENT), "Quarters");
        d.List()->setCurrentText("Years");
        d.OnOK();
    });
    MessageBoxScript boxes{IDYES};
    Run(kCompressRows);
    EXPECT_EQ(boxes.Last().text, "Rows compressed.");
    EXPECT_EQ(PaidCells(*doc.GetProject()), PaidCells(twin));
    // Eight quarterly rows make two yearly rows, 8 / 4.
    EXPECT_EQ(Structure().numExp, 2);
    EXPECT_EQ(m_status.Progress().last(), "end Rows compressed successfully.");
    EXPECT_FALSE(Enabled(doc, kCompressRows));
}

TEST_F(PeriodCommandsTest, CompressRowsExplainsMissingPeriods) {
    const struct {
        const char* name;
        Shape shape;
        const char* into;
        int ratio;  // 0: the default compression
        QString message;
        bool marksLogError;
    } cases[] = {
        {"one missing beside the prior row",
         {.numExp = 21, .expLength = PRD_MONTH, .numDev = 24, .devLength = PRD_MONTH, .firstAge = 1, .prior = true},
         "Quarters", 0,
         "We are unable to compress the 20 Months ( excluding Prior Row )into Quarters because you are missing 1 period "
         "of data.\nSolution:\nAdd 1 new evaluation period and then compress to Quarters",
         false},
        {"three missing",
         {.numExp = 9, .expLength = PRD_MONTH, .numDev = 12, .devLength = PRD_MONTH, .firstAge = 1},
         "Half Years", 0,
         "You cannot compress data when you do not have enough periods to start with.\nWe are unable to compress the 9 "
         "Months into Half Years because you are missing 3 period(s) of data.\nSolution:\nAdd 3 new evaluation "
         "period(s) and then compress to Half Years",
         false},
        {"a ratio the length does not allow",
         {.numExp = 8, .expLength = PRD_QUARTER, .numDev = 8, .devLength = PRD_QUARTER, .firstAge = 3},
         "Years", 3, "Error: CProject::CompressRows", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CProjectDoc& doc = Open(c.shape);
        doc.GetProject()->SetMode(RM_DATABASE);
        // The flag is reset for each case, since SetUp clears it only once.
        gbLogFileContainsError = false;
        const std::string before = PaidCells(*doc.GetProject());
        ModalScript dialogs;
        dialogs.Then<CCompressRowsDlg>([&](CCompressRowsDlg& d) {
            d.List()->setCurrentText(c.into);
            if (c.ratio != 0) {
                // Switches to a user-defined ratio before one is typed into IDC_RATIO.
                d.OnUserDefined();
                d.SetDlgItemText(CCompressRowsDlg::IDC_RATIO, QString::number(c.ratio));
            }
            d.OnOK();
        });
        MessageBoxScript boxes{IDYES};
        Run(kCompressRows);
        ASSERT_TRUE(dialogs.AllHandled());
        EXPECT_EQ(boxes.Last().text, c.message);
        EXPECT_EQ(m_status.Progress().last(), "end " + c.message);
        EXPECT_EQ(PaidCells(*doc.GetProject()), before);
        EXPECT_EQ(gbLogFileContainsError, c.marksLogError);
        // Each case closes and drops its own document, so the next Open starts fresh and TearDown
        // finds nothing left to close.
        m_doc->OnCloseDocument();
        m_doc.reset();
    }
}

// ---------------------------------------------------------------- the frame

TEST_F(PeriodCommandsTest, NothingRunsWhileTheTailFactorProgramIsOpen) {
    CProjectDoc& doc = Open({.numExp = 8, .expLength = PRD_QUARTER, .numDev = 8, .devLength = PRD_QUARTER, .firstAge = 3});
    const std::string before = PaidCells(*doc.GetProject());
    // Set after Open. The hook reads this flag each time a command runs.
    m_tailProgramOpen = true;
    ModalScript dialogs;
    MessageBoxScript boxes;
    // Any box would be answered Yes and could not block, so the zero count proves no command asked
    // anything.
    boxes.SetResponder([](const qs::fw::MessageBoxRecord&) { return IDYES; });
    for (UINT command : {kRemoveLastEvaluation, kAppendNewEvaluation, kAppendOldestExposure, kRemoveOldestExposure,
                         kAppendDevelopment, kCompressColumns, kCompressRows, kRemovePrior, kAppendPrior})
        Run(command);
    EXPECT_TRUE(dialogs.Dialogs().empty());
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join("|").toStdString();
    EXPECT_TRUE(m_status.Progress().isEmpty());
    EXPECT_EQ(PaidCells(*doc.GetProject()), before);
}

TEST_F(PeriodCommandsTest, CancelledDialogsChangeNothing) {
    // Quarterly rows and columns make both compress commands reach their dialogs.
    CProjectDoc& doc = Open({.numExp = 8, .expLength = PRD_QUARTER, .numDev = 8, .devLength = PRD_QUARTER, .firstAge = 3});
    const std::string before = PaidCells(*doc.GetProject());
    ModalScript dialogs;
    // Each of the five commands meets one handler, in order, that rejects whatever dialog it
    // opens.
    for (int i = 0; i < 5; ++i) dialogs.Then([](QDialog& d) { d.reject(); });
    MessageBoxScript boxes;
    for (UINT command : {kAppendNewEvaluation, kRemoveLastEvaluation, kRemoveOldestExposure, kCompressColumns, kCompressRows})
        Run(command);
    // Five dialogs seen proves each command opened its own before being cancelled.
    EXPECT_EQ(dialogs.Dialogs().size(), 5u);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join("|").toStdString();
    EXPECT_TRUE(m_status.Progress().isEmpty());
    EXPECT_EQ(PaidCells(*doc.GetProject()), before);
    // A cancelled dialog leaves the document unmodified, and no boxes or progress appear.
    EXPECT_FALSE(doc.IsModified());
}

}  // namespace
