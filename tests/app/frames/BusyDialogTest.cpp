#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <memory>
#include <thread>

#include "frames/CBusyDialog.h"
#include "CFrameWnd.h"
#include "KernelGlobals.h"
#include "TestEnvironment.h"

namespace {

class BusyDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_owner = std::make_unique<CFrameWnd>();
        m_owner->show();
    }
    std::unique_ptr<CFrameWnd> m_owner;
};

TEST_F(BusyDialogTest, PercentLineWrapsAboveTheUpperBound) {
    CBusyDialog dialog;
    ASSERT_TRUE(dialog.Create(nullptr, false));
    const struct {
        int pos;
        const char* text;
    } cases[] = {{0, "0%"}, {37, "37%"}, {100, "100%"}, {150, "50%"}, {200, "0%"}, {99, "99%"}};
    for (const auto& c : cases) {
        dialog.SetPos(c.pos);
        EXPECT_EQ(dialog.PercentText(), c.text) << c.pos;
    }
    dialog.SetPosLower();
    EXPECT_EQ(dialog.PercentText(), "0%");
    dialog.SetPosUpper();
    EXPECT_EQ(dialog.PercentText(), "100%");
}

TEST_F(BusyDialogTest, CancelAndEnterNeverCloseItAndCancelIsReportedOnce) {
    CBusyDialog dialog(61465);
    dialog.m_strCancelCaption = "Stop";
    ASSERT_TRUE(dialog.Create(m_owner.get(), true));
    EXPECT_EQ(dialog.windowTitle(), "Export");
    EXPECT_TRUE(dialog.IsCancelShown());
    auto* cancel = qobject_cast<QPushButton*>(dialog.GetDlgItem(IDCANCEL));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), "Stop");

    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.CheckCancel());

    cancel->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.CheckCancel());
    EXPECT_FALSE(dialog.CheckCancel());

    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.CheckCancel());
}

// A long job started from a modal dialog (a print list printing from the
// greyed Print dialog): the busy window comes on top as the modal window,
// so its Cancel and Escape reach it; the dialog is modal again after it.
TEST_F(BusyDialogTest, OverAModalDialogItIsTheModalWindowOnTop) {
    QDialog print;
    print.setModal(true);
    print.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &print);
    print.setEnabled(false);
    {
        CBusyDialog busy;
        ASSERT_TRUE(busy.Create(m_owner.get(), true));
        EXPECT_EQ(QApplication::activeModalWidget(), &busy);
        EXPECT_TRUE(busy.isEnabled());
        QTest::keyClick(&busy, Qt::Key_Escape);
        EXPECT_TRUE(busy.isVisible());
        EXPECT_TRUE(busy.CheckCancel());
    }
    EXPECT_EQ(QApplication::activeModalWidget(), &print);
    print.hide();
    // With no modal dialog up it is an ordinary window.
    CBusyDialog plain;
    ASSERT_TRUE(plain.Create(m_owner.get(), true));
    EXPECT_EQ(plain.windowModality(), Qt::NonModal);
}

// The owner gets its keyboard focus back where it was: disabled, it lost
// it, and on being enabled it gave it to its first control (in the main
// window the navigator came forward instead of the window worked in).
TEST_F(BusyDialogTest, TheOwnerGetsItsFocusBackWhereItWas) {
    auto* area = new QWidget;
    auto* first = new QLineEdit(area);
    auto* second = new QLineEdit(area);
    auto* layout = new QVBoxLayout(area);
    layout->addWidget(first);
    layout->addWidget(second);
    m_owner->setCentralWidget(area);
    QApplication::setActiveWindow(m_owner.get());
    second->setFocus();
    ASSERT_EQ(m_owner->focusWidget(), second);
    {
        CBusyDialog busy;
        ASSERT_TRUE(busy.Create(m_owner.get(), true));
        EXPECT_FALSE(m_owner->isEnabled());
    }
    EXPECT_TRUE(m_owner->isEnabled());
    EXPECT_EQ(m_owner->focusWidget(), second);
}

TEST_F(BusyDialogTest, DefaultCaptionAndHiddenCancel) {
    CBusyDialog dialog;
    ASSERT_TRUE(dialog.Create(m_owner.get(), false));
    EXPECT_EQ(dialog.windowTitle(), "Status");
    EXPECT_FALSE(dialog.IsCancelShown());
    dialog.SetMessage("Flood filling");
    EXPECT_EQ(dialog.Message(), "Flood filling");
}

// A message longer than the one the window was made for (the Excel export
// names the file and a long table on two lines, the table wrapping to a
// third) shows whole: the window grows for it rather than cutting lines.
TEST_F(BusyDialogTest, TheWindowGrowsForALongerMessage) {
    CBusyDialog dialog;
    ASSERT_TRUE(dialog.Create(m_owner.get(), true));
    dialog.SetMessage("Exporting big.qs5");
    QApplication::processEvents();
    const QSize before = dialog.size();
    dialog.SetMessage("Exporting big.qs5\ntable 300 of 300: Incurred Loss and ALAE Development of the Ceded Layer");
    QApplication::processEvents();
    auto* message = qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_BUSY_MESSAGE));
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->text(), dialog.Message());
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    EXPECT_GE(dialog.height(), before.height());
    EXPECT_GE(dialog.width(), before.width());
    // A shorter message again keeps the size: the window does not jump at every step.
    const QSize grown = dialog.size();
    dialog.SetMessage("Exporting big.qs5\ntable 1 of 300: Paid Loss");
    QApplication::processEvents();
    EXPECT_EQ(dialog.size(), grown);
}

TEST_F(BusyDialogTest, NestedDialogsKeepTheOwnerDisabledUntilTheLastGoes) {
    auto first = std::make_unique<CBusyDialog>();
    ASSERT_TRUE(first->Create(m_owner.get(), false));
    EXPECT_FALSE(m_owner->isEnabled());
    EXPECT_EQ(CBusyDialog::Current(), first.get());

    auto second = std::make_unique<CBusyDialog>();
    ASSERT_TRUE(second->Create(m_owner.get(), true));
    EXPECT_EQ(CBusyDialog::Current(), second.get());
    EXPECT_EQ(CBusyDialog::Count(), 2);
    EXPECT_FALSE(first->isVisible());  // one busy window at a time
    EXPECT_TRUE(second->isVisible());

    // The older one ends first: the work under the newer one still holds the owner.
    first.reset();
    EXPECT_FALSE(m_owner->isEnabled());
    EXPECT_EQ(CBusyDialog::Current(), second.get());
    second.reset();
    EXPECT_TRUE(m_owner->isEnabled());
    EXPECT_EQ(CBusyDialog::Current(), nullptr);
}

TEST_F(BusyDialogTest, TheOlderDialogReturnsWhenTheNewerGoes) {
    CBusyDialog first;
    ASSERT_TRUE(first.Create(m_owner.get(), false));
    {
        CBusyDialog second;
        ASSERT_TRUE(second.Create(m_owner.get(), false));
        EXPECT_FALSE(first.isVisible());
    }
    EXPECT_EQ(CBusyDialog::Current(), &first);
    EXPECT_TRUE(first.isVisible());
    EXPECT_FALSE(m_owner->isEnabled());
    first.DestroyWindow();
    EXPECT_TRUE(m_owner->isEnabled());
    EXPECT_EQ(CBusyDialog::Count(), 0);
}

TEST_F(BusyDialogTest, AnOwnerDisabledBeforehandStaysDisabled) {
    m_owner->setEnabled(false);
    {
        CBusyDialog dialog;
        ASSERT_TRUE(dialog.Create(m_owner.get(), false));
    }
    EXPECT_FALSE(m_owner->isEnabled());
}

// The figure turns on the interface thread alone, from the event loop or the
// kernel's pulse: a thread of the dialog's own would draw where Qt does not
// allow it (a picture's resolution comes from the screens), and would still
// be drawing when an exit comes from under the dialog (Qt's X layer calls
// exit(1) when the display goes) and tears the screens down.
TEST_F(BusyDialogTest, TheFigureTurnsOnTheInterfaceThreadAlone) {
    const int threads = qs::test::ThreadCount();
    CBusyDialog dialog;
    ASSERT_TRUE(dialog.Create(m_owner.get(), false));
    EXPECT_TRUE(dialog.IsSpinnerRunning());
    CSpinnerWnd* spinner = dialog.Spinner();
    const double held = spinner->Angle();
    // Block this thread as a long synchronous call would: nothing turns the
    // figure meanwhile, and no other thread runs for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * CBusyDialog::kTurnIntervalMs));
    EXPECT_EQ(qs::test::ThreadCount(), threads);
    EXPECT_EQ(spinner->Angle(), held);
    // The call's next pulse turns it, once.
    KernelPulse();
    KernelPulse();
    EXPECT_DOUBLE_EQ(spinner->Angle(), held + CBusyDialog::kTurnStep);
    // Between steps the event loop turns it.
    const double pulsed = spinner->Angle();
    QTest::qWait(3 * CBusyDialog::kTurnIntervalMs);
    EXPECT_GT(spinner->Angle(), pulsed);

    dialog.DestroyWindow();
    EXPECT_FALSE(dialog.IsSpinnerRunning());
    const double stopped = spinner->Angle();
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * CBusyDialog::kTurnIntervalMs));
    KernelPulse();
    QTest::qWait(2 * CBusyDialog::kTurnIntervalMs);
    EXPECT_EQ(spinner->Angle(), stopped);
}

// What a window shows: the screen's copy of it as last painted, not a fresh
// rendering of the widget.
QImage Shown(QWidget& window) { return window.screen()->grabWindow(window.winId()).toImage(); }

// This thread is held as in a long kernel call: it dispatches no events and
// only passes the kernel's pulse between units of work. True once the figure
// has put a new picture on the window.
bool HeldUntilTheFigureShowsAgain(CSpinnerWnd* spinner) {
    const int shown = spinner->FramesShown();
    for (int i = 0; i < 5000 && spinner->FramesShown() == shown; ++i) {
        KernelPulse();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return spinner->FramesShown() > shown;
}

TEST_F(BusyDialogTest, TheFigureTurnsOnScreenWhileTheInterfaceThreadIsHeld) {
    CBusyDialog dialog;
    ASSERT_TRUE(dialog.Create(m_owner.get(), false));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CSpinnerWnd* spinner = dialog.Spinner();

    ASSERT_TRUE(HeldUntilTheFigureShowsAgain(spinner));
    const QImage first = Shown(dialog);
    ASSERT_TRUE(HeldUntilTheFigureShowsAgain(spinner));
    const QImage second = Shown(dialog);
    ASSERT_EQ(first.size(), second.size());
    // The figure's place changed, and nothing else did.
    const qreal ratio = second.devicePixelRatio();
    const QRect figure(spinner->mapTo(&dialog, QPoint(0, 0)) * ratio, spinner->size() * ratio);
    EXPECT_NE(first.copy(figure), second.copy(figure));
    const auto withoutFigure = [&](QImage image) {
        image.setDevicePixelRatio(1);
        QPainter(&image).fillRect(figure, Qt::black);
        return image;
    };
    EXPECT_EQ(withoutFigure(first), withoutFigure(second));

    // Once the dialog is gone the pulse has nothing left to show.
    dialog.DestroyWindow();
    const int shown = spinner->FramesShown();
    KernelPulse();
    EXPECT_EQ(spinner->FramesShown(), shown);
}

// A long call often begins right after its busy dialog is made (or after a
// newer one went and the older came back), this thread running no event in
// between: Qt paints a window only once the display has shown it, so the
// window must be on the screen by then, or every picture the pulse paints
// is dropped and the window stands empty for the whole call.
TEST_F(BusyDialogTest, TheFigureShowsWhenTheCallBeginsRightAfterCreate) {
    CBusyDialog dialog;
    ASSERT_TRUE(dialog.Create(m_owner.get(), false));
    EXPECT_TRUE(HeldUntilTheFigureShowsAgain(dialog.Spinner()));
}

TEST_F(BusyDialogTest, TheOlderFigureShowsWhenTheCallGoesOnRightAfterTheNewerWent) {
    CBusyDialog older;
    ASSERT_TRUE(older.Create(m_owner.get(), false));
    {
        CBusyDialog newer;
        ASSERT_TRUE(newer.Create(m_owner.get(), false));
    }
    EXPECT_TRUE(HeldUntilTheFigureShowsAgain(older.Spinner()));
}

TEST_F(BusyDialogTest, PumpMessagesRunsPostedWorkButDropsSystemKeys) {
    CBusyDialog dialog;
    ASSERT_TRUE(dialog.Create(nullptr, false));
    bool ran = false;
    QMetaObject::invokeMethod(qApp, [&] { ran = true; }, Qt::QueuedConnection);
    int altKeys = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) ++*n;
            return false;
        }
    } counter(&altKeys);
    dialog.installEventFilter(&counter);
    QCoreApplication::postEvent(&dialog, new QKeyEvent(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier));
    dialog.PumpMessages();
    EXPECT_TRUE(ran);
    EXPECT_EQ(altKeys, 0);
}

}  // namespace
