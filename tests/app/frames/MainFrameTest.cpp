/*
 * Tests the main frame window: its status bar panes and toolbars, the WM_USER progress and status
 * messages with the busy dialog, save-wait display, shell open, menu prompts, and how MDI children
 * close, activate, fit and take the keyboard. SetUp builds a fresh CMainFrame for each test,
 * registers it as the main window and shows it. TearDown clears the status window and the
 * shell-open handler, then unregisters the frame before destroying it, so no global keeps pointing
 * at a dead frame. OpenChild builds an MDI child around a chosen view class and activates it. The
 * fake views answer the frame's interfaces with fixed text or counters.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

#include "frames/CBusyDialog.h"
#include "CInfoView.h"
#include "CMDIChildWnd.h"
#include "QsCommandIds.h"
#include "Resources.h"
#include "frames/CMainFrame.h"
#include "CQuillstoneApp.h"
#include "startup/CSplashWindow.h"
#include "MessageBox.h"
#include "shell/ShellOpenChannel.h"
#include "frames/StatusWindow.h"
#include "frames/SaveWaitDisplay.h"
#include "FileReplacement.h"
#include "WaitCursor.h"

namespace {

// A data view whose spreadsheet's current cell shows a fixed text.
class FakeDataView : public CView, public IDataViewCurrentCell {
public:
    // Static so every FakeDataView shares one text, and a test can change what the current cell
    // shows between idle updates without reaching the view.
    static QString s_cell;
    // Always reports success, so the frame formats whatever is set here, including an empty
    // string.
    bool CurrentCellText(QString* text) const override {
        *text = s_cell;
        return true;
    }
};
QString FakeDataView::s_cell;

class PlainView : public CView {};

// A view that keeps its frame while it has open requests: each close request
// releases one, and the window goes with the last.
class PinnedView : public CView, public IMDIChildCloseRule {
public:
    // Each close attempt is counted and uses up one request. Starting from 3, the first call
    // leaves 2 and the second leaves 1, and both return true (keep). The third leaves 0 and
    // returns false, so the frame goes on the third attempt.
    bool KeepOnMDIDestroy() override {
        ++asked;
        return --openRequests > 0;
    }
    int openRequests = 3;
    int asked = 0;
};

// Fixture whose frame lives in a unique_ptr; children opened through it are parented to that frame
// and are never deleted by the test itself.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The splash is turned off so LoadFrame shows no splash window during tests.
        CSplashWindow::Enable(false);
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->LoadFrame());
        // Registered before show so code that asks for the main window during showing finds this
        // frame.
        qs::fw::SetMainWindow(m_frame.get());
        m_frame->show();
    }
    void TearDown() override {
        // Globals that refer to the frame are cleared before reset destroys it.
        qs::app::ForgetStatusWindow();
        qs::app::SetShellOpenHandler(nullptr);
        qs::fw::SetMainWindow(nullptr);
        m_frame.reset();
    }

    // The view class reaches the child through the create context's runtime class;
    // InitialUpdateFrame then runs the view's first update before the title is set and the child
    // activated.
    template <typename View>
    CMDIChildWnd* OpenChild(const QString& title) {
        auto* child = new CMDIChildWnd;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(View);
        EXPECT_TRUE(child->LoadFrame(0, WS_OVERLAPPEDWINDOW, m_frame.get(), &context));
        child->InitialUpdateFrame(nullptr, TRUE);
        child->GetSubWindow()->setWindowTitle(title);
        child->ActivateFrame();
        // Guarded because a child whose view was not created has an empty view list, and front()
        // on it would be undefined.
        if (!child->GetViews().empty()) child->SetActiveView(child->GetViews().front());
        return child;
    }

    // Reads the text of status pane index from the frame's status bar.
    QString Pane(int index) { return m_frame->StatusBar().GetPaneText(index); }

    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(MainFrameTest, StatusBarHasTheSixPanesAndTheToolbarIsLoaded) {
    CStatusBar& bar = m_frame->StatusBar();
    ASSERT_EQ(bar.GetCount(), 6);
    // Expected pane ids in order; pane 0 is the separator that carries the message text.
    const UINT ids[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL, 33120, 112};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(bar.GetItemID(i), ids[i]) << i;
    // Right after LoadFrame, pane 4 holds a single space; the idle update later empties it.
    EXPECT_EQ(Pane(4), " ");
    EXPECT_GT(m_frame->ToolBar().actions().size(), 0);

    const struct {
        UINT id;
        int index;
    } cases[] = {{ID_SEPARATOR, 0}, {59137, 1}, {59138, 2}, {59139, 3}, {33120, 4}, {112, -1}, {4242, -1}};
    for (const auto& c : cases) EXPECT_EQ(CMainFrame::FindIndicatorIndex(c.id), c.index) << c.id;

    // The enterprise toolbar's Save and Print run the File menu's commands of
    // that edition (Save Data, the database print), not the file edition's.
    const std::vector<qs::fw::ToolButton>* enterprise = qs::fw::FindToolBar(CMainFrame::kEnterpriseToolBar);
    ASSERT_NE(enterprise, nullptr);
    std::vector<UINT> buttons;
    for (const qs::fw::ToolButton& b : *enterprise) buttons.push_back(b.id);
    // The enterprise toolbar must carry these two ids and must not carry the two file-edition ids
    // below.
    for (const UINT id : {qs::cmd::kSaveData, qs::cmd::kPrintDatabase})
        EXPECT_NE(std::find(buttons.begin(), buttons.end(), id), buttons.end()) << id;
    for (const UINT id : {qs::cmd::kFileSave, qs::cmd::kPrint})
        EXPECT_EQ(std::find(buttons.begin(), buttons.end(), id), buttons.end()) << id;
}

TEST_F(MainFrameTest, DatePaneShowsTodayOrTheGroupedCurrentCell) {
    // With no child open, the idle update puts today's date in short locale format into pane 5 and
    // empties pane 4.
    m_frame->OnIdleUpdateCmdUI();
    EXPECT_EQ(Pane(5), QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    EXPECT_EQ(Pane(4), "");  // no data view: the free pane is emptied

    OpenChild<FakeDataView>("Paid Losses");
    // Only the first character of the locale's group separator is used to build the expected text.
    const QString group = QLocale::system().groupSeparator().left(1);
    FakeDataView::s_cell = "1234567.5";
    m_frame->OnIdleUpdateCmdUI();
    // With ',' as the separator, "1234567.5" becomes "1,234,567.5": the integer part is grouped in
    // threes and the fraction is left alone.
    EXPECT_EQ(Pane(5), "1" + group + "234" + group + "567.5");
    FakeDataView::s_cell = "";
    m_frame->OnIdleUpdateCmdUI();
    // An empty cell gives twelve spaces, not the date.
    EXPECT_EQ(Pane(5), QString(12, u' '));
    UINT id = 0, style = 0;
    int width = 0;
    m_frame->StatusBar().GetPaneInfo(5, id, style, width);
    EXPECT_EQ(id, 112u);
    // Pane 5 is as wide as twelve spaces in the status bar's font, so the pane keeps its size
    // whatever it shows.
    EXPECT_EQ(width, QFontMetrics(m_frame->StatusBar().font()).horizontalAdvance(QString(12, u' ')));
}

// A long operation as the program's commands run one: a bar over panes 1-4,
// a range, one step per item with a status line, and the idle flush after.
TEST_F(MainFrameTest, ProgressProtocolOfALongOperation) {
    CStatusBar& bar = m_frame->StatusBar();
    QRect first, last;
    bar.GetItemRect(1, &first);
    bar.GetItemRect(4, &last);
    // The bar is laid over panes 1 to 4 by joining their rectangles; its range 0 to 10 is replaced
    // once the range message arrives.
    auto* progress = new QProgressBar(&bar);
    progress->setGeometry(first.united(last));
    progress->setRange(0, 10);
    SetProgressCtrl(progress);
    EXPECT_FALSE(progress->isVisible());  // hidden until the range arrives

    // WM_USER + 3 with 3 in the first parameter sets the range to 0..3, resets the value to 0 and
    // shows the bar.
    m_frame->SendMessage(WM_USER + 3, 3);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->maximum(), 3);
    EXPECT_EQ(progress->value(), 0);

    const QStringList items = {"Importing A", "Importing B", "Importing C", "Importing D"};
    CBusyDialog* busy = nullptr;
    for (const QString& item : items) {
        // Each step message takes the pending status text into the busy dialog's message and
        // clears it from the frame.
        SetStatusMessage(item);
        m_frame->SendMessage(WM_USER + 2);
        // The first step raises the busy dialog; later steps must reuse that same one.
        busy = busy ? busy : CBusyDialog::Current();
        ASSERT_EQ(CBusyDialog::Current(), busy);  // one busy dialog for the whole loop
        EXPECT_EQ(busy->Message(), item);
        EXPECT_TRUE(m_frame->PendingStatusText().isEmpty());
    }
    // Four steps against a maximum of 3 leave the value at 3, not 4.
    EXPECT_EQ(progress->value(), 3);  // the fourth step finds no steps left
    EXPECT_FALSE(busy->IsCancelShown());
    // The frame stays disabled while its busy dialog is up.
    EXPECT_FALSE(m_frame->isEnabled());

    // While the busy dialog is up, SetStatusMessageIfNotBusy drops the text instead of queueing
    // it.
    SetStatusMessageIfNotBusy("ignored while busy");
    EXPECT_TRUE(m_frame->PendingStatusText().isEmpty());

    // The registration is cleared before the bar it names is deleted.
    ClearProgressCtrl();
    delete progress;
    SetStatusMessage("Import finished");
    // The idle flush (WM_USER) closes the frame's busy dialog, re-enables the frame and writes the
    // pending text into pane 0.
    m_frame->SendMessage(WM_USER);
    EXPECT_EQ(CBusyDialog::Current(), nullptr);
    EXPECT_TRUE(m_frame->isEnabled());
    EXPECT_EQ(Pane(0), "Import finished");

    // With no busy dialog, the conditional setter does queue its text, and the next flush shows
    // it.
    SetStatusMessageIfNotBusy("Ready");
    m_frame->SendMessage(WM_USER);
    EXPECT_EQ(Pane(0), "Ready");
}

// A save waiting for a colleague's read of the file, or for a disk that
// keeps times to the second to give it a time of its own, shows the busy
// cursor and says why in the status bar while it waits; both go when it
// ends.
TEST_F(MainFrameTest, ASaveThatWaitsShowsTheBusyCursorAndSaysWhy) {
    using qs::storage::WaitFor;
    using qs::storage::WaitStage;
    const struct {
        WaitFor what;
        const char* words;
    } cases[] = {
        {WaitFor::Reads, "Saving /team/quarter.qsp: waiting for another user or program to finish reading it..."},
        {WaitFor::Clock, "Saving /team/quarter.qsp: waiting a moment for the disk's clock, so that others reading it "
                         "can tell the new version from the old..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        // The cursor depth is taken relative to its value at the start, since each case must
        // restore it.
        const int depth = qs::fw::WaitCursorDepth();
        // Begins raises the wait cursor by one and writes the reason into pane 0.
        qs::app::ShowSaveWait("/team/quarter.qsp", WaitStage::Begins, c.what);
        EXPECT_EQ(qs::fw::WaitCursorDepth(), depth + 1);
        EXPECT_EQ(Pane(0), c.words);
        // GoesOn keeps the cursor already raised and does not raise it again.
        qs::app::ShowSaveWait("/team/quarter.qsp", WaitStage::GoesOn, c.what);
        EXPECT_EQ(qs::fw::WaitCursorDepth(), depth + 1);
        // Ends lowers the cursor once and puts the idle message back into pane 0.
        qs::app::ShowSaveWait("/team/quarter.qsp", WaitStage::Ends, c.what);
        EXPECT_EQ(qs::fw::WaitCursorDepth(), depth);
        EXPECT_EQ(Pane(0), qs::fw::LoadResourceString(AFX_IDS_IDLEMESSAGE));
    }
}

TEST_F(MainFrameTest, ZeroStepsAndNoControlChangeNothingButTheBusyDialogStillComes) {
    // With no progress control registered, the range message has nothing to act on, yet a step
    // still raises the busy dialog.
    m_frame->SendMessage(WM_USER + 3, 5);  // no control registered
    m_frame->SendMessage(WM_USER + 2);
    EXPECT_NE(CBusyDialog::Current(), nullptr);
    m_frame->SendMessage(WM_USER);

    QProgressBar progress;
    SetProgressCtrl(&progress);
    // A range of 0 leaves nothing to step, so two steps keep the value at 0.
    m_frame->SendMessage(WM_USER + 3, 0);
    m_frame->SendMessage(WM_USER + 2);
    m_frame->SendMessage(WM_USER + 2);
    EXPECT_EQ(progress.value(), 0);
    m_frame->SendMessage(WM_USER);
    // Unregistered before the stack-held bar is destroyed at the end of the test.
    ClearProgressCtrl();
}

// An operation with its own busy dialog and Cancel button: the steps share
// it, the idle flush leaves it to its operation, and a frame-made dialog
// under it goes without re-enabling the frame while the operation works.
TEST_F(MainFrameTest, AnOperationsOwnBusyDialogWithCancel) {
    m_frame->SendMessage(WM_USER + 2);  // the frame's own dialog is up
    ASSERT_NE(CBusyDialog::Current(), nullptr);
    {
        // Created after the frame's own dialog, so it becomes the current one; its Cancel button
        // is looked up and clicked below.
        CBusyDialog export_(61465);
        ASSERT_TRUE(export_.Create(m_frame.get(), true));
        EXPECT_EQ(CBusyDialog::Current(), &export_);
        // The flush closes only the dialog the frame raised; the export's stays current and the
        // frame stays disabled.
        m_frame->SendMessage(WM_USER);  // the frame's own goes; the export's stays
        EXPECT_EQ(CBusyDialog::Current(), &export_);
        EXPECT_EQ(CBusyDialog::Count(), 1);
        EXPECT_FALSE(m_frame->isEnabled());

        int done = 0;
        // The click comes at item 2 and CheckCancel sees it at once, so the loop breaks before
        // counting that item: done is 2 (items 0 and 1) and the last message shown is "Table 2".
        for (int item = 0; item < 10; ++item) {
            SetStatusMessage(QStringLiteral("Table %1").arg(item));
            m_frame->SendMessage(WM_USER + 2);
            EXPECT_EQ(CBusyDialog::Current(), &export_);
            if (item == 2) qobject_cast<QPushButton*>(export_.GetDlgItem(IDCANCEL))->click();
            if (export_.CheckCancel()) break;
            ++done;
        }
        EXPECT_EQ(done, 2);
        EXPECT_EQ(export_.Message(), "Table 2");
    }
    // Leaving the scope destroys the export's dialog, which re-enables the frame and leaves no
    // current dialog.
    EXPECT_TRUE(m_frame->isEnabled());
    EXPECT_EQ(CBusyDialog::Current(), nullptr);
}

// The status line's text travels in the first parameter, from this thread or
// sent from a worker (read before the send returns).
TEST_F(MainFrameTest, StatusLineMessageGoesToTheStatusWindow) {
    ASSERT_TRUE(qs::app::CreateStatusWindow(m_frame.get()));
    const auto log = [] { return qs::app::StatusWindowView()->GetText(); };
    const QByteArray line = QStringLiteral("Exported 3 tables \u2013 ok").toUtf8();
    // WM_USER + 4 carries a pointer to UTF-8 bytes in the first parameter; the status window
    // appends the decoded line followed by "\r\n".
    m_frame->SendMessage(WM_USER + 4, reinterpret_cast<WPARAM>(line.constData()), 0);
    EXPECT_TRUE(log().endsWith("Exported 3 tables \u2013 ok\r\n"));

    std::atomic<bool> sent{false};
    // ::SendMessage from the worker blocks until the frame's thread handles it, so text on the
    // worker's stack stays valid for the whole read.
    std::thread worker([&] {
        const QByteArray text("Imported 2 companies");
        ::SendMessage(m_frame->GetSafeHwnd(), WM_USER + 4, reinterpret_cast<WPARAM>(text.constData()), 0);
        sent = true;
    });
    // QTRY_VERIFY keeps the event loop running so the cross-thread send can be delivered; it fails
    // after 5000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(sent.load(), 5000);
    worker.join();
    EXPECT_TRUE(log().endsWith("Imported 2 companies\r\n"));

    // A pointer in the second parameter is no status line.
    const QString before = log();
    // Only the first parameter is read; a pointer in the second adds nothing to the log.
    m_frame->SendMessage(WM_USER + 4, 0, reinterpret_cast<LPARAM>(line.constData()));
    EXPECT_EQ(log(), before);
}

TEST_F(MainFrameTest, BatchMessagesRunTheApplicationsHandlers) {
    int continued = 0, exited = 0;
    // WM_USER + 5 runs the continue handler and WM_USER + 6 the exit handler, once per message;
    // both are reset afterwards because they are static.
    CMainFrame::SetBatchHandlers([&] { ++continued; }, [&] { ++exited; });
    m_frame->SendMessage(WM_USER + 5);
    m_frame->SendMessage(WM_USER + 6);
    m_frame->SendMessage(WM_USER + 6);
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(exited, 2);
    CMainFrame::SetBatchHandlers(nullptr, nullptr);
}

TEST_F(MainFrameTest, CloseIsRefusedWhileTheTailFactorProgramIsUp) {
    // A shown top-level widget with this title makes the frame refuse to close.
    QWidget tailFactor;
    tailFactor.setWindowTitle("Duvi Rozire Vididaze");
    tailFactor.show();
    // The script answers the one expected box with IDOK and records every box shown.
    qs::fw::MessageBoxScript boxes{IDOK};
    // A refused close returns 1 and leaves the frame's window alive; once the widget is hidden,
    // the close returns 0 without a box and the handle is gone.
    EXPECT_EQ(m_frame->SendMessage(WM_CLOSE), 1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text,
              "Please close the Duvi Rozire Vididaze application prior to performing this command.");
    EXPECT_TRUE(boxes.Last().type & MB_SETFOREGROUND);
    EXPECT_NE(m_frame->GetSafeHwnd(), nullptr);

    tailFactor.hide();
    EXPECT_EQ(m_frame->SendMessage(WM_CLOSE), 0);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(m_frame->GetSafeHwnd(), nullptr);
}

TEST_F(MainFrameTest, MDIClientDecidesWhichChildrenReallyGo) {
    CMDIChildWnd* status = qs::app::CreateStatusWindow(m_frame.get());
    ASSERT_TRUE(status);
    QPointer<QWidget> plain = OpenChild<PlainView>("Plain");
    QPointer<QWidget> pinned = OpenChild<PinnedView>("Pinned");
    // Made with no create context, so this frame never gets a view.
    auto* emptyFrame = new CMDIChildWnd;  // a frame whose view never came
    ASSERT_TRUE(emptyFrame->LoadFrame(0, WS_OVERLAPPEDWINDOW, m_frame.get(), nullptr));
    // QPointer turns null if the frame is deleted, so later checks never touch freed memory.
    QPointer<QWidget> empty = emptyFrame;

    StatusWindowOpen("Report");
    ASSERT_EQ(m_frame->MDIGetActive(), status);
    // MDIDestroy only hides the status window and moves activation to another child; showing it
    // again reuses the same window.
    status->MDIDestroy();
    EXPECT_NE(status->GetSafeHwnd(), nullptr);  // hidden, not destroyed
    EXPECT_FALSE(qs::app::IsStatusWindowVisible());
    EXPECT_NE(m_frame->MDIGetActive(), status);
    EXPECT_TRUE(StatusWindowOpen("Again"));
    EXPECT_TRUE(qs::app::IsStatusWindowVisible());

    // The close box and WM_CLOSE take the same road as MDIDestroy.
    status->GetSubWindow()->close();
    EXPECT_NE(status->GetSafeHwnd(), nullptr);
    EXPECT_FALSE(qs::app::IsStatusWindowVisible());
    EXPECT_TRUE(StatusWindowOpen("Once more"));
    status->SendMessage(WM_CLOSE);
    EXPECT_NE(status->GetSafeHwnd(), nullptr);
    EXPECT_FALSE(qs::app::IsStatusWindowVisible());

    // The view's rule decides for every road a close takes; the window goes
    // once the rule lets it.
    auto* pinnedFrame = dynamic_cast<CMDIChildWnd*>(pinned.data());
    auto* pinnedView = dynamic_cast<PinnedView*>(pinnedFrame->GetActiveView());
    ASSERT_NE(pinnedView, nullptr);
    // First close attempt: the rule is asked and keeps the frame.
    pinnedFrame->MDIDestroy();
    EXPECT_NE(pinnedFrame->GetSafeHwnd(), nullptr);
    // Second attempt through the close box: asked again, still kept and still visible.
    pinnedFrame->GetSubWindow()->close();
    EXPECT_NE(pinnedFrame->GetSafeHwnd(), nullptr);
    EXPECT_TRUE(pinnedFrame->GetSubWindow()->isVisible());
    EXPECT_EQ(pinnedView->asked, 2);
    // Third attempt takes the last request, so the frame goes.
    pinnedFrame->SendMessage(WM_CLOSE);
    // The QPointer is checked first, because a deleted frame must not be dereferenced.
    EXPECT_EQ(pinned ? pinnedFrame->GetSafeHwnd() : nullptr, nullptr);

    dynamic_cast<CMDIChildWnd*>(plain.data())->MDIDestroy();
    EXPECT_EQ(plain ? dynamic_cast<CWnd*>(plain.data())->GetSafeHwnd() : nullptr, nullptr);

    // An MDI child with no active view is not held back by any rule.
    emptyFrame->MDIDestroy();  // closes although it has no active view
    EXPECT_EQ(empty ? emptyFrame->GetSafeHwnd() : nullptr, nullptr);
}

TEST_F(MainFrameTest, CtrlF10MaximizesAndCtrlF5RestoresTheActiveWindow) {
    QPointer<QWidget> plain = OpenChild<PlainView>("Plain");
    ASSERT_TRUE(plain);
    auto* child = dynamic_cast<CMDIChildWnd*>(plain.data());
    ASSERT_NE(child, nullptr);
    m_frame->MDIActivate(child);
    // Triggers the first frame action whose shortcut matches, and reports whether any matched.
    const auto press = [&](const char* keys) {
        for (QAction* action : m_frame->actions())
            if (action->shortcut() == QKeySequence(QString::fromLatin1(keys))) {
                action->trigger();
                return true;
            }
        return false;
    };
    ASSERT_TRUE(press("Ctrl+F10"));
    EXPECT_TRUE(child->GetSubWindow()->isMaximized());
    ASSERT_TRUE(press("Ctrl+F5"));
    EXPECT_FALSE(child->GetSubWindow()->isMaximized());
}

TEST_F(MainFrameTest, AWindowPlacedPartlyOutsideTheClientAreaComesBackInside) {
    QPointer<QWidget> plain = OpenChild<PlainView>("Plain");
    auto* child = dynamic_cast<CMDIChildWnd*>(plain.data());
    ASSERT_NE(child, nullptr);
    QMdiSubWindow* sub = child->GetSubWindow();
    const QSize area = sub->mdiArea()->viewport()->size();
    ASSERT_GT(area.width(), 300);
    // Placed at width - 50 with width 300, the right edge sits at width + 249; KeepInsideArea
    // moves it back without resizing it.
    sub->setGeometry(area.width() - 50, area.height() - 20, 300, 150);
    child->KeepInsideArea();
    EXPECT_LE(sub->geometry().right(), area.width());
    EXPECT_LE(sub->geometry().bottom(), area.height());
    EXPECT_EQ(sub->size(), QSize(300, 150));

    // One larger than the area is brought down to it (its contents need less).
    sub->setGeometry(10, 10, area.width() + 200, area.height() + 100);
    child->KeepInsideArea();
    EXPECT_EQ(sub->geometry(), QRect(QPoint(0, 0), area));
}

TEST_F(MainFrameTest, ShellOpenRunsBeforeTheAnswerAndIsRefusedUnderAutomation) {
    QStringList opened;
    bool succeed = true;
    // Records each path handed over and answers with the current succeed flag.
    qs::app::SetShellOpenHandler([&](const QString& path) {
        opened << path;
        return succeed;
    });
    // A well-formed open command runs the handler before the answer comes back, and the handler's
    // result decides Done or Failed.
    EXPECT_EQ(m_frame->OnShellCommand(qs::app::ShellOpenCommand("/data/Auto 2024.qs5")), qs::app::kShellCommandDone);
    EXPECT_EQ(opened, QStringList{"/data/Auto 2024.qs5"});
    succeed = false;
    EXPECT_EQ(m_frame->OnShellCommand(qs::app::ShellOpenCommand("/data/missing.qs5")), qs::app::kShellCommandFailed);
    // Any other command, or text that is not a command at all, is answered with Failed.
    EXPECT_EQ(m_frame->OnShellCommand("[print(\"/data/a.qs5\")]"), qs::app::kShellCommandFailed);
    EXPECT_EQ(m_frame->OnShellCommand("garbage"), qs::app::kShellCommandFailed);

    CQuillstoneApp app;
    // With the app marked non-interactive, shell opens are refused and dropped files are ignored
    // without reaching the handler.
    app.m_bInteractive = FALSE;
    opened.clear();
    succeed = true;
    EXPECT_EQ(m_frame->OnShellCommand(qs::app::ShellOpenCommand("/data/a.qs5")), qs::app::kShellCommandRefused);
    m_frame->OnDropFiles({"/data/b.qs5"});
    EXPECT_TRUE(opened.isEmpty());
    app.m_bInteractive = TRUE;
    // Once interactive again, each dropped file is passed on in order, whatever its extension.
    m_frame->OnDropFiles({"/data/b.qs5", "/data/c.dfl"});
    EXPECT_EQ(opened, (QStringList{"/data/b.qs5", "/data/c.dfl"}));
}

TEST_F(MainFrameTest, MenuPromptsWidenPaneZeroUntilTheMenuCloses) {
    UINT id = 0, style = 0;
    int width = 0;
    m_frame->StatusBar().GetPaneInfo(0, id, style, width);
    QMenu menu;
    // WM_INITMENUPOPUP before any menu selection finds no browsing in progress and saves nothing.
    m_frame->SendMessage(WM_INITMENUPOPUP);  // not browsing yet: nothing saved
    EXPECT_FALSE(m_frame->IsMenuActive());

    // A menu selection starts browsing; the following popup then widens pane 0 to 16384 with no
    // borders and stretch.
    m_frame->SendMessage(WM_MENUSELECT, 57601, reinterpret_cast<LPARAM>(&menu));
    EXPECT_TRUE(m_frame->IsMenuActive());
    m_frame->SendMessage(WM_INITMENUPOPUP);
    UINT id2 = 0, style2 = 0;
    int width2 = 0;
    m_frame->StatusBar().GetPaneInfo(0, id2, style2, width2);
    EXPECT_EQ(width2, 16384);
    EXPECT_EQ(style2, UINT(SBPS_NOBORDERS | SBPS_STRETCH));

    // A 0xFFFF high word with no menu means the menu closed: pane 0 gets back its saved width and
    // style.
    m_frame->SendMessage(WM_MENUSELECT, WPARAM(0xFFFF) << 16, 0);
    m_frame->StatusBar().GetPaneInfo(0, id2, style2, width2);
    EXPECT_EQ(width2, width);
    EXPECT_EQ(style2, style);
    EXPECT_FALSE(m_frame->IsMenuActive());

    // A second close, with no saved state to restore, leaves IsMenuActive reporting true.
    m_frame->SendMessage(WM_MENUSELECT, WPARAM(0xFFFF) << 16, 0);  // a close with nothing saved
    EXPECT_TRUE(m_frame->IsMenuActive());
}

// The Window menu lists the open windows, numbered, the active one checked;
// choosing one brings it forward.
TEST_F(MainFrameTest, TheWindowMenuListsTheOpenWindows) {
    QPointer<QWidget> first = OpenChild<PlainView>("First table");
    QPointer<QWidget> second = OpenChild<PlainView>("Second table");
    ASSERT_TRUE(first && second);
    m_frame->MDIActivate(dynamic_cast<CMDIChildWnd*>(second.data()));
    QMenu* window = nullptr;
    // Only direct child menus of the menu bar are searched; the title is compared with its '&'
    // accelerators removed.
    for (QMenu* menu : m_frame->menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        if (QString(menu->title()).remove(QLatin1Char('&')) == QLatin1String("Window")) window = menu;
    ASSERT_NE(window, nullptr);
    // Emitting aboutToShow builds the window list as opening the menu would.
    emit window->aboutToShow();
    QStringList listed;
    QAction* firstEntry = nullptr;
    for (QAction* action : window->actions())
        if (action->isCheckable()) {
            listed << action->text() + (action->isChecked() ? QStringLiteral(" *") : QString());
            if (action->text().endsWith(QLatin1String("First table"))) firstEntry = action;
        }
    EXPECT_EQ(listed, (QStringList{"&1 First table", "&2 Second table *"}));
    ASSERT_NE(firstEntry, nullptr);
    firstEntry->trigger();
    EXPECT_EQ(m_frame->MDIGetActive(), dynamic_cast<CMDIChildWnd*>(first.data()));
    // Shown again, the list is not doubled.
    emit window->aboutToShow();
    int entries = 0;
    for (QAction* action : window->actions()) entries += action->isCheckable() ? 1 : 0;
    EXPECT_EQ(entries, 2);
}

// Bringing a window forward (Ctrl+F6, the Window list) takes the keyboard to
// it, so the arrows act in the window the user sees in front.
TEST_F(MainFrameTest, TheKeyboardFollowsTheWindowBroughtForward) {
    m_frame->activateWindow();
    // Skipped on platforms (such as offscreen ones) where no window can become active, since focus
    // cannot be checked there.
    if (!QTest::qWaitForWindowActive(m_frame.get())) GTEST_SKIP() << "the platform activates no window";
    QPointer<QWidget> first = OpenChild<PlainView>("First table");
    QPointer<QWidget> second = OpenChild<PlainView>("Second table");
    ASSERT_TRUE(first && second);
    auto* one = dynamic_cast<CMDIChildWnd*>(first.data());
    auto* two = dynamic_cast<CMDIChildWnd*>(second.data());
    // Views get strong focus so activation can hand them the keyboard.
    for (CMDIChildWnd* child : {one, two}) child->GetActiveView()->setFocusPolicy(Qt::StrongFocus);
    m_frame->MDIActivate(one);
    EXPECT_EQ(QApplication::focusWidget(), one->GetActiveView());
    m_frame->MDIActivate(two);
    EXPECT_EQ(QApplication::focusWidget(), two->GetActiveView());
}

}  // namespace
