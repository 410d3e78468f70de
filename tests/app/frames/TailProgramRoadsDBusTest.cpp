// The program with the tail-factor program open from an exhibit: crx started
// through activation on the test's private bus, with the scripted person who
// changes the analysis there (an Exclude cell clicked) and applies it. Every
// road that would close the exhibit or its project refuses while the person
// has work there, and Apply afterwards still brings that work into the
// exhibit. A refit of the exhibit's window (Exhibit Options OK, the
// analysis deleted) keeps one window, which the tail program answers; a
// deleted analysis closes the tail program with the question and stays
// deleted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include <functional>
#include <string>

#include "AutomationClient.h"
#include "CDocTemplate.h"
#include "CExhibit.h"
#include "CExhibitPropertySheet.h"
#include "CExhibitView.h"
#include "CMDIChildWnd.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CTailFactorAnalysis.h"
#include "InstalledWorkstation.h"
#include "MessageBox.h"
#include "MethodTemplates.h"
#include "ModalScript.h"
#include "QsCommandIds.h"
#include "SpreadsheetControl.h"
#include "TailFactorLink.h"
#include "TestEnvironment.h"
#include "automation/CQuillstoneAutomationDoc.h"
#include "automation/ScriptingHost.h"
#include "frames/CMainFrame.h"

using qs::fw::MessageBoxScript;
using qs::fw::ModalScript;

namespace {

const QString kCloseTheTailProgram =
    QStringLiteral("Please close the Duvi Rozire Vididaze application prior to performing this command.");

class TailProgramTest : public qs::test::StartedAppTest {
public:
    // What a road takes.
    CQuillstoneApp& App() const { return *app; }
    CProjectDoc& Doc() const { return *doc; }
    CMainFrame* Main() const { return app->MainFrame(); }

protected:
    void SetUp() override {
        qs::test::SetEnv("QS_CRX_SCRIPTED_USER", "1");
        ASSERT_TRUE(qs::automation::UpdateActivationEnvironment(
            {"QS_CRX_SCRIPTED_USER", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}));
        Start("tailroads");
        const QString path = QString::fromStdString(root) + "/sample.qs5";
        ASSERT_TRUE(QFile::copy(QString::fromStdString(layout.workingDirectory + "/data/sample.qs5"), path));
        MessageBoxScript boxes;
        doc = static_cast<CProjectDoc*>(app->OpenDocumentFile(path));
        ASSERT_NE(doc, nullptr) << boxes.Texts().join('|').toStdString();
        QApplication::processEvents();
        ASSERT_NE(doc->OpenObjectView(qsmethods::StandardExhibitID(1), NET), nullptr);
        ASSERT_EQ(ExhibitWindows(), 1);
    }
    void TearDown() override {
        // crx ends once the connection goes, whoever holds it.
        TailFactorLink& link = TailFactorLink::Shared();
        if (link.IsOpen()) link.Release(link.Owner());
        EXPECT_TRUE(WaitGone());
        StartedAppTest::TearDown();
    }

    bool ProjectOpen() const {
        const auto& docs = app->m_pProjectTemplate->Documents();
        return std::find(docs.begin(), docs.end(), doc) != docs.end();
    }
    // The windows of the paid exhibit (Net) left standing.
    std::vector<CExhibitView*> ExhibitViews() const {
        std::vector<CExhibitView*> views;
        if (!ProjectOpen()) return views;
        for (CView* v : doc->Views())
            if (auto* e = dynamic_cast<CExhibitView*>(v); e && e->GetParentFrame() && e->GetParentFrame()->GetSafeHwnd())
                views.push_back(e);
        return views;
    }
    int ExhibitWindows() const { return int(ExhibitViews().size()); }

public:
    CExhibitView* ExhibitView() const {
        const auto views = ExhibitViews();
        return views.empty() ? nullptr : views.back();
    }

protected:
    static void Settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }
    static QVariant Act(const QVariantList& args) {
        qs::automation::AutomationClient crx;
        EXPECT_TRUE(crx.AttachRunning(TailFactorLink::kProgId));
        const qs::automation::CallResult r = crx.Call("Act", args, 60000);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return r.value;
    }
    static bool CrxRunning() { return qs::automation::IsServerRunning(TailFactorLink::kProgId); }
    static bool WaitGone() {
        for (int i = 0; i < 200 && CrxRunning(); ++i) QTest::qWait(25);
        return !CrxRunning();
    }
    // Until the view holding the connection has had crx's answer.
    static bool WaitAnswered() {
        for (int i = 0; i < 400 && TailFactorLink::Shared().IsOpen(); ++i) QTest::qWait(25);
        return !TailFactorLink::Shared().IsOpen();
    }

    // Tail Factor Analysis > New on the exhibit's Selected row; in crx the
    // person clicks the Exclude cell of the first age (work not applied).
    void OpenInTheTailProgram() {
        CExhibitView* view = ExhibitView();
        ASSERT_NE(view, nullptr);
        const int row = view->GetFirstSelectedRow();
        ASSERT_GT(row, 0);
        view->GetCtrl()->SetSelection(row, 1, row, 4);
        view->GetCtrl()->SetActiveCell(row, 1);
        MessageBoxScript boxes;
        view->OnTailFactorNew();
        ASSERT_EQ(boxes.Count(), 0u) << boxes.Texts().join('|').toStdString();
        ASSERT_TRUE(TailFactorLink::Shared().IsOpenFor(view));
        Act({"exclude", 0, 0});
    }
    // Apply in crx with the first curve shown: the exhibit (in whichever of
    // its windows the answer lands) holds the person's exclusion.
    void ApplyAndExpectTheWorkInTheExhibit() {
        MessageBoxScript boxes;
        Act({"apply", 0b001});
        ASSERT_TRUE(WaitAnswered());
        Settle();
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join('|').toStdString();
        EXPECT_EQ(ExhibitWindows(), 1);
        CExhibitView* view = ExhibitView();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->GetTailAnalysis(), nullptr) << "Apply brought nothing into the exhibit";
        EXPECT_TRUE(view->GetTailAnalysis()->GetExclude(0, 0));
        EXPECT_TRUE(WaitGone());
    }

    CProjectDoc* doc = nullptr;
};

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
    {"FileClose", ProjectCommand(qs::cmd::kFileClose), nullptr},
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

// A script's close is refused in the script's log, before the project's
// unsaved changes are dropped (the close marks them dropped first).
TEST_F(TailProgramTest, AScriptsCloseIsRefusedInItsLogAndTheProjectKeepsItsChanges) {
    OpenInTheTailProgram();
    const std::string log = root + "/script.log";
    qs::app::ScriptingHost host;
    host.mainWindow = [this]() -> CWnd* { return Main(); };
    host.projectTemplate = [this]() -> CDocTemplate* { return app->m_pProjectTemplate; };
    host.interactive = [] { return true; };
    host.logFilePath = [log] { return log; };
    CQuillstoneAutomationDoc script(&host);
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

}  // namespace
