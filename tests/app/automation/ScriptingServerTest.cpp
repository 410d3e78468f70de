// The scripting server's pieces that need no bus: the texts a script hands
// in (profile and date, table specifications, operation and period words),
// the file names of profile data, the interface's method table, and the
// batch step's Continue and Exit.
#include <gtest/gtest.h>

#include "CDocument.h"
#include "CFrameWnd.h"
#include "QsEnvironment.h"
#include "QsSharedMemory.h"
#include "TestEnvironment.h"

#include <cstring>
#include <QMessageBox>
#include <QMetaMethod>
#include <QTest>
#include <QTimer>

#include "AutomationObject.h"
#include "MessageBox.h"
#include "automation/BatchSteps.h"
#include "CKDVVantor.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "automation/CQuillstoneAutomationDoc.h"
#include "automation/ScriptingAdaptor.h"

namespace {

TEST(ScriptingTexts, ProfileAndDateSplitAtTheLastDash) {
    const struct {
        const char* text;
        bool ok;
        const char* profile;
        const char* date;
    } cases[] = {
        {"/Auto/East - 12/31/2024", true, "/Auto/East", "12/31/2024"},
        // A dash inside the profile stays with it.
        {"/Auto/East-Coast - 12/31/2024", true, "/Auto/East-Coast", "12/31/2024"},
        // Without blanks around the dash nothing of either side is lost.
        {"/Auto/East-12/31/2024", true, "/Auto/East", "12/31/2024"},
        {"/Auto/East 12/31/2024", false, "", ""},
        {" - 12/31/2024", false, "", ""},
        {"/Auto/East - ", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        QString profile = "x", date = "x";
        EXPECT_EQ(qs::app::SplitProfileAndDate(c.text, profile, date), c.ok) << c.text;
        EXPECT_EQ(profile, c.profile) << c.text;
        EXPECT_EQ(date, c.date) << c.text;
    }
}

TEST(ScriptingTexts, TableSpecificationsOperationsAndPeriods) {
    QString table;
    int layer = 0;
    EXPECT_TRUE(qs::app::SplitTableSpec("Paid Loss - gross", table, layer));
    EXPECT_EQ(table, "Paid Loss");
    EXPECT_EQ(layer, 2);
    EXPECT_TRUE(qs::app::SplitTableSpec("Paid - Case - ASSUMED", table, layer));
    EXPECT_EQ(table, "Paid - Case");
    EXPECT_EQ(layer, 5);
    EXPECT_FALSE(qs::app::SplitTableSpec("Paid Loss - TOTAL", table, layer));
    EXPECT_FALSE(qs::app::SplitTableSpec("Paid Loss NET", table, layer));

    EXPECT_EQ(qs::app::ParseTableMathOperation("add"), 0);
    EXPECT_EQ(qs::app::ParseTableMathOperation("Subtract"), 1);
    EXPECT_EQ(qs::app::ParseTableMathOperation("MULTIPLY"), 2);
    EXPECT_EQ(qs::app::ParseTableMathOperation("divide"), 3);
    EXPECT_EQ(qs::app::ParseTableMathOperation("power"), -1);

    EXPECT_EQ(qs::app::ParsePeriodWord("quarters"), 3);
    EXPECT_EQ(qs::app::ParsePeriodWord("Half Years"), 6);
    EXPECT_EQ(qs::app::ParsePeriodWord("YEARS"), 12);
    EXPECT_EQ(qs::app::ParsePeriodWord("Months"), 0);

    EXPECT_EQ(qs::app::ProfileFileName("/Auto/East Coast", "12/31/2024"), "Auto_East_Coast_12_31_2024");
    EXPECT_EQ(qs::app::EvaluationDateText(45657), "12/31/2024");
    EXPECT_EQ(qs::app::EvaluationDateText(-1), "");
}

TEST(ScriptingInterface, FiftyFourMethodsInDispatchOrder) {
    qs::automation::AutomationObject object;
    auto* adaptor = new qs::app::ScriptingAdaptor(&object, nullptr);
    const QMetaObject* meta = adaptor->metaObject();
    QStringList names;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        if (meta->method(i).methodType() == QMetaMethod::Slot) names << QString::fromLatin1(meta->method(i).name());
    ASSERT_EQ(names.size(), 54);
    EXPECT_EQ(names.front(), "LoadTemplate");
    EXPECT_EQ(names[7], "Break");
    EXPECT_EQ(names[25], "LoadDatabaseMangager");
    EXPECT_EQ(names.back(), "AtTheEndOfLastPermutation");
    EXPECT_STREQ(meta->classInfo(meta->indexOfClassInfo("D-Bus Interface")).value(), "org.quillstone.Quillstone_QSEE");
    // Without a server document a call is refused, not answered with a guess.
    EXPECT_EQ(adaptor->LoadTemplate(3), 0);
    EXPECT_FALSE(adaptor->LastException().isEmpty());
}

// The server over a main window of its own and a log in the test's folder.
struct ServerOnAWindow {
    CFrameWnd main;
    std::string log = qs::test::MakeTempDir("qsee") + "/script.log";
    bool interactive = false;
    qs::app::ScriptingHost host;
    std::unique_ptr<CQuillstoneAutomationDoc> server;
    ServerOnAWindow() {
        host.mainWindow = [this]() -> CWnd* { return &main; };
        host.interactive = [this] { return interactive; };
        host.logFilePath = [this] { return log; };
        server = std::make_unique<CQuillstoneAutomationDoc>(&host);
    }
    QString Log() const { return QString::fromStdString(qs::test::ReadFile(log)); }
};

// Results go to a message box only while the window shows, and to the log
// while no person drives the program or nobody can see the box.
TEST(ScriptingReports, BoxWhileVisibleLogLineWhileUnattended) {
    ServerOnAWindow s;
    {
        qs::fw::MessageBoxScript boxes;
        s.server->Report("hidden and unattended");
        EXPECT_EQ(boxes.Count(), 0u);
    }
    EXPECT_TRUE(s.Log().endsWith("  hidden and unattended")) << s.Log().toStdString();
    EXPECT_TRUE(s.Log().startsWith("\n"));
    s.main.show();
    s.interactive = true;
    {
        qs::fw::MessageBoxScript boxes;
        s.server->Report("visible and attended");
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, "visible and attended");
    }
    EXPECT_FALSE(s.Log().contains("visible and attended"));
    // Interactive again (the last project closed) with nobody to see a box:
    // the log still takes the failure.
    s.main.hide();
    {
        qs::fw::MessageBoxScript boxes;
        EXPECT_EQ(s.server->Print("Quarter Triangles"), FALSE);
        EXPECT_EQ(boxes.Count(), 0u);
    }
    EXPECT_TRUE(s.Log().contains("No project is open to print the list [Quarter Triangles] of.")) << s.Log().toStdString();
    // A handle no document has is written whoever drives the program.
    EXPECT_EQ(s.server->SaveData(4711), FALSE);
    EXPECT_TRUE(s.Log().endsWith("  [SaveData] No open document has the handle 4711.")) << s.Log().toStdString();
}

// A box or dialog waiting for a person keeps what lies under it: a call
// that would close windows arrives in the box's own event loop (a script's
// call is answered there) and is refused with a line naming the box.
TEST(ScriptingWindow, NothingIsClosedUnderAnOpenBox) {
    ServerOnAWindow s;
    int closed = 0;
    s.host.closeAllWindows = [&closed] { ++closed; };
    s.main.show();
    QMessageBox box(QMessageBox::Information, "Qstone", "Your data settings have been saved.\nMore.", QMessageBox::Ok);
    BOOL result = TRUE;
    QTimer::singleShot(0, &box, [&] {
        result = s.server->CloseAllWindows();
        box.accept();
    });
    box.exec();
    EXPECT_EQ(result, FALSE);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(s.Log().endsWith("  [CloseAllWindows] Refused: the box or dialog \"Your data settings have been "
                                 "saved.\" is open; it must be answered first."))
        << s.Log().toStdString();
    // Answered, the same call closes.
    EXPECT_EQ(s.server->CloseAllWindows(), TRUE);
    EXPECT_EQ(closed, 1);
}

// A locking configuration holding a non-zero value keeps the window hidden;
// the method says TRUE either way.
TEST(ScriptingWindow, TheLockingConfigurationKeepsTheWindowHidden) {
    ServerOnAWindow s;
    EXPECT_EQ(s.server->ShowServerWindow(TRUE), TRUE);
    EXPECT_TRUE(s.main.isVisible());
    EXPECT_EQ(s.server->ShowServerWindow(FALSE), TRUE);
    EXPECT_FALSE(s.main.isVisible());
    // Shown, the window lays out its navigator again (placed while hidden,
    // it had the size of a hidden client area).
    int fitted = 0;
    s.host.fitNavigator = [&fitted] { ++fitted; };
    EXPECT_EQ(s.server->ShowServerWindow(TRUE), TRUE);
    EXPECT_TRUE(QTest::qWaitFor([&fitted] { return fitted == 1; }, 5000));
    s.host.fitNavigator = nullptr;
    qs::ipc::SharedMemory lock;
    ASSERT_TRUE(lock.Create("_LOCKING_CONFIG_" + qs::env::UserName(), 4));
    const std::uint32_t one = 1;
    std::memcpy(lock.Data(), &one, sizeof one);
    EXPECT_EQ(s.server->ShowServerWindow(TRUE), TRUE);
    EXPECT_FALSE(s.main.isVisible());
}

struct FakeStep {
    qs::app::BatchStepHost host;
    int mode = 1;
    bool window = true;
    QStringList asked;
    int answer = IDYES;
    CDocument* library = nullptr;
    FakeStep() {
        host.batchControlWindow = [] { return HWND(nullptr); };
        host.destroyBatchControlWindow = [this] { window = false; };
        host.applicationMode = [this] { return mode; };
        host.projectDocuments = [] { return std::vector<CProjectDoc*>{}; };
        host.lastFactorLibrary = [this] { return library; };
        host.mainWindowVisible = [] { return false; };
        host.ask = [this](const QString& text, const QString& caption) {
            asked << caption + ":" + text;
            return answer;
        };
    }
};

TEST(BatchSteps, CancelAndExitAskByTheModeAndNoKeepsTheStepWaiting) {
    for (int mode : {12, 13, 1}) {
        FakeStep step;
        step.mode = mode;
        step.answer = IDNO;
        qs::app::OnBatchExit(step.host);
        ASSERT_EQ(step.asked.size(), 1) << mode;
        EXPECT_TRUE(step.window) << mode;
        EXPECT_EQ(step.asked.front(), "Confirmation...:" + qs::app::BatchExitQuestion(mode, false));
        step.answer = IDYES;
        qs::app::OnBatchExit(step.host);
        EXPECT_FALSE(step.window) << mode;
    }
    EXPECT_EQ(qs::app::BatchExitQuestion(12, false), "\nCancel creating graphstyle?     \n");
    // Modes 2 and 3 ask nothing; mode 6 only when the new profile holds changes.
    for (int mode : {2, 3, 6}) {
        FakeStep step;
        step.mode = mode;
        qs::app::OnBatchExit(step.host);
        EXPECT_TRUE(step.asked.isEmpty()) << mode;
        EXPECT_FALSE(step.window) << mode;
    }
    EXPECT_EQ(qs::app::BatchExitQuestion(6, true), "\nCancel creation of the new profile?     \n");
}

// Cancelled batch processing is told to the database manager the script
// writes through; a No, or Continue, tells it nothing.
TEST(BatchSteps, CancelledBatchProcessingSetsTheManagersBatchFlag) {
    IKDVDatabaseManager manager;
    CProjectDoc doc;
    doc.GetProject()->BindDatabase(nullptr, &manager);
    for (const auto end : {0, 1, 2}) {  // Continue, No to the question, Yes to it
        FakeStep step;
        step.host.projectDocuments = [&doc] { return std::vector<CProjectDoc*>{&doc}; };
        step.answer = end == 2 ? IDYES : IDNO;
        if (end == 0) qs::app::OnBatchContinue(step.host);
        else qs::app::OnBatchExit(step.host);
        EXPECT_EQ(manager.GetBatchFlag(), end == 2 ? 1 : 0) << end;
    }
    doc.GetProject()->BindDatabase(nullptr, nullptr);
}

TEST(BatchSteps, ExitWithAnUnchangedFactorLibraryAsksNothing) {
    FakeStep step;
    step.mode = 7;
    CDocument library;
    step.library = &library;
    qs::app::OnBatchExit(step.host);
    EXPECT_TRUE(step.asked.isEmpty());
    EXPECT_FALSE(step.window);
}

TEST(BatchSteps, ContinueEndsTheStepInAnyMode) {
    for (int mode : {1, 6}) {
        FakeStep step;
        step.mode = mode;
        qs::app::OnBatchContinue(step.host);
        EXPECT_FALSE(step.window);
        EXPECT_TRUE(step.asked.isEmpty());
    }
}

}  // namespace
