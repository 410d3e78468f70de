// The program with the tail-factor program open from an exhibit
// (TailProgramFixture.h). Every road that would close the exhibit or its
// project refuses while the person has work there, and Apply afterwards
// still brings that work into the exhibit. A refit of the exhibit's window
// (Exhibit Options OK, the analysis deleted) keeps one window, which the
// tail program answers; a deleted analysis closes the tail program with the
// question and stays deleted.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "CExhibit.h"
#include "CExhibitPropertySheet.h"
#include "CMDIChildWnd.h"
#include "CProject.h"
#include "ModalScript.h"
#include "QsCommandIds.h"
#include "TailProgramFixture.h"
#include "automation/CImportActionDlg.h"
#include "automation/CQuillstoneAutomationDoc.h"
#include "automation/ImportAutomationDoc.h"
#include "automation/ImportAutomationLog.h"
#include "automation/ScriptingHost.h"

using qs::fw::MessageBoxScript;
using qs::fw::ModalScript;
using qs::test::TailProgramTest;

namespace {

const QString kCloseTheTailProgram =
    QStringLiteral("Please close the Duvi Rozire Vididaze application prior to performing this command.");

// ---- roads that close the project or the exhibit's window

struct Road {
    const char* name;
    std::function<void(TailProgramTest&)> take;
    const char* told;  // the box the user gets; the tail program's own text when null
};

void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

class EachRoad : public TailProgramTest, public ::testing::WithParamInterface<Road> {};

TEST_P(EachRoad, IsRefusedWhileTheTailProgramHasWorkThatApplyStillBringsBack) {
    OpenInTheTailProgram();
    QPointer<CExhibitView> view = ExhibitView();
    doc->SetModifiedFlag(TRUE);
    MessageBoxScript boxes;
    // Any question is answered the way that would close: No to saving.
    boxes.SetResponder([](const qs::fw::MessageBoxRecord& r) {
        return std::find(r.buttons.begin(), r.buttons.end(), IDNO) != r.buttons.end() ? int(IDNO) : r.defaultAnswer;
    });
    ModalScript dialogs;
    GetParam().take(*this);
    Settle();
    const QString told = GetParam().told ? QString::fromLatin1(GetParam().told) : kCloseTheTailProgram;
    EXPECT_EQ(boxes.Texts().join('|').toStdString(), told.toStdString());
    EXPECT_TRUE(dialogs.Dialogs().empty()) << dialogs.Dialogs().front().title.toStdString();
    ASSERT_TRUE(ProjectOpen());
    EXPECT_TRUE(doc->IsModified()) << "the project keeps its unsaved changes";
    ASSERT_NE(app->m_pMainWnd, nullptr);
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(ExhibitWindows(), 1);
    EXPECT_TRUE(CrxRunning());
    EXPECT_TRUE(TailFactorLink::Shared().IsOpenFor(view.data()));
    ApplyAndExpectTheWorkInTheExhibit();
}

// A command of the project or of the program, as its menu item sends it.
std::function<void(TailProgramTest&)> ProjectCommand(UINT id) {
    return [id](TailProgramTest& t) { t.Doc().OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); };
}
std::function<void(TailProgramTest&)> ProgramCommand(UINT id) {
    return [id](TailProgramTest& t) { t.App().OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); };
}

const Road kRoads[] = {
    {"FileClose", ProjectCommand(qs::cmd::kFileClose),
     "Please close the Duvi Rozire Vididaze application prior to performing this command.\n\nIt is open for the "
     "exhibit Paid Loss Development."},
    {"CloseAll", ProgramCommand(qs::cmd::kCloseAll), nullptr},
    {"FileUpdate", ProjectCommand(qs::cmd::kFileUpdate), nullptr},
    {"MoveLayer", ProjectCommand(qs::cmd::kMoveLayer), nullptr},
    {"Exit", ProgramCommand(qs::cmd::kAppExit), nullptr},
    {"MainWindowClose", [](TailProgramTest& t) { t.Main()->SendMessage(WM_CLOSE); }, nullptr},
    {"CloseAllWindows", ProgramCommand(qs::cmd::kCloseAllChildWindows), CExhibitView::kTailOpenOnClose},
    {"ExhibitWindowClose", [](TailProgramTest& t) { t.ExhibitView()->GetParentFrame()->SendMessage(WM_CLOSE); },
     CExhibitView::kTailOpenOnClose},
};

INSTANTIATE_TEST_SUITE_P(Roads, EachRoad, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

// The scripting server of the program under test, writing its log to the
// given file.
struct ScriptOf {
    ScriptOf(TailProgramTest& t, const std::string& log) {
        host.mainWindow = [&t]() -> CWnd* { return t.Main(); };
        host.projectTemplate = [&t]() -> CDocTemplate* { return t.App().m_pProjectTemplate; };
        host.interactive = [] { return true; };
        host.logFilePath = [log] { return log; };
    }
    qs::app::ScriptingHost host;
    CQuillstoneAutomationDoc script{&host};
};

// A script's close is refused in the script's log, before the project's
// unsaved changes are dropped (the close marks them dropped first).
TEST_F(TailProgramTest, AScriptsCloseIsRefusedInItsLogAndTheProjectKeepsItsChanges) {
    OpenInTheTailProgram();
    const std::string log = root + "/script.log";
    ScriptOf program(*this, log);
    CQuillstoneAutomationDoc& script = program.script;
    doc->SetModifiedFlag(TRUE);
    MessageBoxScript boxes;
    EXPECT_FALSE(script.CloseProjectDocument(long(doc->Serial())));
    EXPECT_EQ(boxes.Count(), 0u) << "the script is told, not the person";
    EXPECT_TRUE(QString::fromStdString(qs::test::ReadFile(log))
                    .contains("[CloseProjectDocument] Refused: " + kCloseTheTailProgram));
    ASSERT_TRUE(ProjectOpen());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(CrxRunning());
    ApplyAndExpectTheWorkInTheExhibit();
}

// The import server, as a client calls it, leaves a project it opened alone
// while the tail program works for an exhibit of it: it neither clears it
// nor appends a diagonal to it (either would reshape the exhibit under the
// analysis) nor closes it, and says so in its log naming the exhibit;
// another project it opened closes as usual.
TEST_F(TailProgramTest, TheImportServerLeavesOnlyTheTailProgramsProjectAlone) {
    const QSStructure& s = doc->GetProject()->GetStructure();
    const ImportStructure structure{std::int16_t(s.numExp),    std::int16_t(s.expLength),     std::int16_t(s.firstYear),
                                    std::int16_t(s.firstInterval), std::int16_t(s.numDev),   std::int16_t(s.devLength),
                                    std::int16_t(s.firstDevAge), std::int16_t(s.prior ? 1 : 0), std::int16_t(s.calc1),
                                    std::int16_t(s.calc2)};
    CQuillstoneStandaloneDoc server;
    auto open = [&](const QString& path, int radio, int button, bool append, std::int32_t& outcome) {
        server.QsImport_ResetQsImportAskDlg();
        ModalScript script;
        script.Then<CImportActionDlg>([=](CImportActionDlg& d) {
            if (radio) static_cast<QAbstractButton*>(d.GetDlgItem(radio))->click();
            static_cast<QAbstractButton*>(d.GetDlgItem(button))->click();
        });
        ImportStructureArgument argument;
        argument.values.assign(structure.size(), 0);
        std::optional<ImportDispatchException> raised;
        const std::int32_t handle = server.OpenFile(structure, path, argument, outcome, append, raised);
        EXPECT_FALSE(raised) << raised->description.toStdString();
        return handle;
    };
    auto copy = [this](const char* name) {
        const QString path = QString::fromStdString(root) + "/" + name;
        EXPECT_TRUE(QFile::copy(doc->GetPathName(), path));
        return path;
    };
    const QString heldPath = copy("Held.qs5");
    std::int32_t outcome = 0;
    const int replace = CImportActionDlg::IDC_REPLACE, go = CImportActionDlg::IDC_CONTINUE;
    const std::int32_t held = open(heldPath, replace, go, false, outcome);
    const std::int32_t other = open(copy("Other.qs5"), replace, go, false, outcome);
    ASSERT_GT(held, 0) << qs::test::ReadFile(qs::app::DefaultScriptLogPath());
    ASSERT_GT(other, 0);
    // The person opens the held project's exhibit in the tail program.
    doc = nullptr;
    for (CDocument* open : app->m_pProjectTemplate->Documents())
        if (QFileInfo(open->GetPathName()) == QFileInfo(heldPath)) doc = static_cast<CProjectDoc*>(open);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->OpenObjectView(qsmethods::StandardExhibitID(1), NET), nullptr);
    OpenInTheTailProgram();
    const QString refusal = kCloseTheTailProgram + " It is open for the exhibit ";
    const std::string log = qs::app::DefaultScriptLogPath();
    auto logged = [&log] { return QString::fromStdString(qs::test::ReadFile(log)); };
    std::filesystem::remove(log);
    MessageBoxScript boxes;

    const struct {
        const char* name;
        int radio;
        bool append;
    } intoIt[] = {{"clear", CImportActionDlg::IDC_CLEAR_AND_REPLACE, false}, {"append", 0, true}};
    for (const auto& c : intoIt) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open(heldPath, c.radio, go, c.append, outcome), -1);
        EXPECT_EQ(outcome, 1);
        EXPECT_TRUE(logged().contains("Cannot import into ")) << logged().toStdString();
        EXPECT_TRUE(logged().contains(": " + refusal)) << logged().toStdString();
        std::filesystem::remove(log);
    }
    EXPECT_FALSE(server.CloseProjectDocument(held));
    EXPECT_TRUE(logged().contains("Error while closing ")) << logged().toStdString();
    EXPECT_TRUE(logged().contains(": " + refusal)) << logged().toStdString();
    EXPECT_TRUE(server.CloseProjectDocument(other)) << logged().toStdString();
    Settle();
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join('|').toStdString();
    ASSERT_TRUE(ProjectOpen());
    EXPECT_TRUE(CrxRunning());
    ApplyAndExpectTheWorkInTheExhibit();
    // The tail program gone, the project closes.
    EXPECT_TRUE(server.CloseProjectDocument(held)) << logged().toStdString();
    EXPECT_FALSE(ProjectOpen());
}

// ---- refits

// Exhibit Options OK lays the exhibit's window out again as a new window in
// its place: the old one closes without a word, and the tail program's
// answer reaches the new one.
TEST_F(TailProgramTest, ExhibitOptionsOkLeavesOneWindowWhichTheTailProgramAnswers) {
    OpenInTheTailProgram();
    QPointer<CExhibitView> before = ExhibitView();
    Main()->MDIActivate(dynamic_cast<CMDIChildWnd*>(before->GetParentFrame()));
    MessageBoxScript boxes;
    ModalScript options;
    options.Then<CExhibitPropertySheet>([](CExhibitPropertySheet& sheet) { EXPECT_TRUE(sheet.PressButton(PSBTN_OK)); });
    doc->OnCmdMsg(qs::cmd::kExhibitOptions, CN_COMMAND, nullptr, nullptr);
    Settle();
    EXPECT_TRUE(options.AllHandled());
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(ExhibitWindows(), 1);
    EXPECT_TRUE(before.isNull()) << "the window was laid out again in a new one";
    CExhibitView* after = ExhibitView();
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(TailFactorLink::Shared().IsOpenFor(after));
    // Its close box now holds it, as the first window's did.
    EXPECT_TRUE(after->KeepOnMDIDestroy());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, CExhibitView::kTailOpenOnClose);
    ApplyAndExpectTheWorkInTheExhibit();
}

// Tail Factor Analysis > Delete while crx works on the exhibit's analysis:
// the question says crx closes; No keeps everything, Yes deletes the
// analysis, ends crx and leaves one window; an Apply that was on its way
// brings nothing back.
TEST_F(TailProgramTest, DeleteClosesTheTailProgramWithItsQuestionAndTheAnalysisStaysDeleted) {
    OpenInTheTailProgram();
    ApplyAndExpectTheWorkInTheExhibit();
    CExhibitView* view = ExhibitView();
    ASSERT_NE(view->GetTailAnalysis(), nullptr);
    {
        MessageBoxScript boxes;
        view->OnTailFactorEdit();
        ASSERT_EQ(boxes.Count(), 0u) << boxes.Texts().join('|').toStdString();
    }
    ASSERT_TRUE(TailFactorLink::Shared().IsOpenFor(view));
    Act({"exclude", 0, 1});

    MessageBoxScript boxes{IDNO};
    view->OnTailFactorDelete();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.startsWith("Are you sure you want to delete the")) << boxes.Last().text.toStdString();
    EXPECT_TRUE(boxes.Last().text.endsWith(CExhibitView::kTailOpenOnDelete)) << boxes.Last().text.toStdString();
    EXPECT_NE(view->GetTailAnalysis(), nullptr);
    EXPECT_TRUE(TailFactorLink::Shared().IsOpenFor(view));

    boxes.Answer(IDYES);
    view->OnTailFactorDelete();
    EXPECT_FALSE(TailFactorLink::Shared().IsOpen());
    EXPECT_TRUE(WaitGone());
    Settle();
    EXPECT_EQ(boxes.Count(), 2u) << boxes.Texts().join('|').toStdString();
    ASSERT_EQ(ExhibitWindows(), 1);
    view = ExhibitView();
    EXPECT_EQ(view->GetTailAnalysis(), nullptr);
    CTailFactorAnalysis* kept = nullptr;
    view->GetExhibit()->GetCRXObject(kept);
    EXPECT_EQ(kept, nullptr);

    view->OnTFRefresh(1, 0);
    Settle();
    EXPECT_EQ(boxes.Count(), 2u) << boxes.Texts().join('|').toStdString();
    view->GetExhibit()->GetCRXObject(kept);
    EXPECT_EQ(kept, nullptr) << "the deleted analysis came back";
}

// ---- a project the tail program does not work for

// Another project closes as usual, by File > Close and by a script's close,
// while the tail program goes on working for the first one; the script's
// refusal for the first one names the exhibit.
TEST_F(TailProgramTest, AnotherProjectClosesAsUsual) {
    auto openCopy = [this](const char* name) {
        const QString path = QString::fromStdString(root) + "/" + name;
        EXPECT_TRUE(QFile::copy(QString::fromStdString(layout.workingDirectory + "/data/sample.qs5"), path));
        auto* other = static_cast<CProjectDoc*>(app->OpenDocumentFile(path));
        QApplication::processEvents();
        return other;
    };
    CProjectDoc* byMenu = openCopy("other.qs5");
    CProjectDoc* byScript = openCopy("third.qs5");
    ASSERT_NE(byMenu, nullptr);
    ASSERT_NE(byScript, nullptr);
    OpenInTheTailProgram();
    const std::string log = root + "/script.log";
    ScriptOf program(*this, log);
    CQuillstoneAutomationDoc& script = program.script;
    MessageBoxScript boxes;
    byMenu->OnCmdMsg(qs::cmd::kFileClose, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(script.CloseProjectDocument(long(byScript->Serial()))) << qs::test::ReadFile(log);
    EXPECT_FALSE(script.CloseProjectDocument(long(doc->Serial())));
    Settle();
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join('|').toStdString();
    const auto& docs = app->m_pProjectTemplate->Documents();
    EXPECT_EQ(std::find(docs.begin(), docs.end(), byMenu), docs.end()) << "File > Close left it open";
    EXPECT_EQ(std::find(docs.begin(), docs.end(), byScript), docs.end()) << "the script's close left it open";
    const QString refused = "[CloseProjectDocument] Refused: " + kCloseTheTailProgram + " It is open for the exhibit ";
    EXPECT_TRUE(QString::fromStdString(qs::test::ReadFile(log)).contains(refused)) << qs::test::ReadFile(log);
    ASSERT_TRUE(ProjectOpen());
    EXPECT_TRUE(TailFactorLink::Shared().IsOpenFor(ExhibitView()));
    ApplyAndExpectTheWorkInTheExhibit();
}

// ---- a tail program that died

// Killed, the tail program is noticed as it goes, nobody asking: the exhibit
// is free, the roads it held refuse no more, and New starts it again.
TEST_F(TailProgramTest, AKilledTailProgramIsNoticedAndNewStartsItAgain) {
    OpenInTheTailProgram();
    CExhibitView* view = ExhibitView();
    KillTheTailProgram();
    for (int i = 0; i < 200 && TailFactorLink::Shared().IsOpen(); ++i) QTest::qWait(25);
    EXPECT_FALSE(TailFactorLink::Shared().IsOpen()) << "the connection outlived the program";
    MessageBoxScript boxes;
    EXPECT_FALSE(view->KeepOnMDIDestroy());
    EXPECT_FALSE(doc->TailProgramExhibit().has_value());
    EXPECT_FALSE(App().CheckTailFactorAnalysisOpen());
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join('|').toStdString();
    OpenInTheTailProgram();
    ApplyAndExpectTheWorkInTheExhibit();
}

// New on another exhibit says the analysis is open only while the program
// runs, and Yes brings the program forward; once it is killed, New there
// starts it for that exhibit.
TEST_F(TailProgramTest, AlreadyOpenIsSaidOnlyWhileTheProgramRuns) {
    CExhibitView* paid = ExhibitView();
    ASSERT_NE(doc->OpenObjectView(qsmethods::StandardExhibitID(2), NET), nullptr);
    QApplication::processEvents();
    CExhibitView* other = ExhibitView();
    ASSERT_NE(other, paid);
    // The applied analysis refits the window it lands in: the exhibits stay.
    CExhibit* otherExhibit = other->GetExhibit();
    CExhibit* paidExhibit = paid->GetExhibit();
    OpenInTheTailProgram(paid);
    Act({"minimize"});
    const int row = other->GetFirstSelectedRow();
    ASSERT_GT(row, 0);
    other->GetCtrl()->SetSelection(row, 1, row, 4);
    other->GetCtrl()->SetActiveCell(row, 1);
    {
        MessageBoxScript boxes{IDYES};
        other->OnTailFactorNew();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(boxes.Last().text.contains("already open")) << boxes.Last().text.toStdString();
        EXPECT_TRUE(TailFactorLink::Shared().IsOpenFor(paid));
        EXPECT_EQ(Act({"window"}).toString(), "shown") << "Yes did not bring the program forward";
    }
    KillTheTailProgram();
    MessageBoxScript boxes;
    other->OnTailFactorNew();
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join('|').toStdString();
    EXPECT_TRUE(TailFactorLink::Shared().IsOpenFor(other));
    Act({"exclude", 0, 0});
    Act({"apply", 0b001});
    ASSERT_TRUE(WaitAnswered());
    Settle();
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join('|').toStdString();
    CTailFactorAnalysis* applied = nullptr;
    otherExhibit->GetCRXObject(applied);
    ASSERT_NE(applied, nullptr);
    EXPECT_TRUE(applied->GetExclude(0, 0));
    CTailFactorAnalysis* untouched = nullptr;
    paidExhibit->GetCRXObject(untouched);
    EXPECT_EQ(untouched, nullptr);
}

}  // namespace
