/*
 * Tests the status window: how it normalises line ends, how open, write, clear and reopen change
 * its text and visibility, that its close box only hides it, and how a failure to open or clear is
 * reported. A failure goes to a message box when the program is interactive and to the log file
 * under automation. The fixture builds and shows a main frame before each test. Afterwards it
 * forgets the status window and unregisters the frame before destroying it, so no test inherits a
 * status window from another.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <cstdio>
#include <memory>

#include "CInfoView.h"
#include "CMDIChildWnd.h"
#include "frames/CMainFrame.h"
#include "CQuillstoneApp.h"
#include "startup/CSplashWindow.h"
#include "MessageBox.h"
#include "frames/StatusWindow.h"
#include "TestEnvironment.h"

namespace {

class StatusWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The splash is turned off before the frame loads, and the frame is registered as the main
        // window before it is shown.
        CSplashWindow::Enable(false);
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->LoadFrame());
        qs::fw::SetMainWindow(m_frame.get());
        m_frame->show();
    }
    void TearDown() override {
        qs::app::ForgetStatusWindow();
        qs::fw::SetMainWindow(nullptr);
        m_frame.reset();
    }
    QString Text() { return qs::app::StatusWindowView()->GetText(); }
    std::unique_ptr<CMainFrame> m_frame;
};

// Each bare '\n' becomes "\r\n" and one "\r\n" is always appended. So "one\r\ntwo\n" keeps its
// existing pair, turns the trailing '\n' into a pair, then gains another. Empty input gives just
// "\r\n".
TEST_F(StatusWindowTest, LineEndsAreNormalised) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"one", "one\r\n"},
        {"one\ntwo", "one\r\ntwo\r\n"},
        {"one\r\ntwo\n", "one\r\ntwo\r\n\r\n"},
        {"", "\r\n"},
        {"a\rb", "a\rb\r\n"},  // a lone carriage return is left alone
    };
    for (const auto& c : cases) EXPECT_EQ(qs::app::NormaliseStatusLines(c.in), c.out) << c.in;
}

TEST_F(StatusWindowTest, OpenWriteClearAndReopen) {
    ASSERT_TRUE(qs::app::CreateStatusWindow(m_frame.get()));
    EXPECT_FALSE(qs::app::IsStatusWindowVisible());

    StatusWindowWrite("before any open");  // appends, shows nothing
    EXPECT_FALSE(qs::app::IsStatusWindowVisible());
    EXPECT_EQ(Text(), "before any open\r\n");

    // The date is taken before the open, in the system's short format, because the header the open
    // writes is the title, " DATE:\t", that date and "\r\n".
    const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    ASSERT_TRUE(StatusWindowOpen("Project Comparison"));
    EXPECT_TRUE(qs::app::IsStatusWindowVisible());
    EXPECT_EQ(qs::app::StatusWindowFrame()->GetSubWindow()->windowTitle(), "Project Comparison");
    EXPECT_EQ(Text(), "Project Comparison DATE:\t" + date + "\r\n");

    StatusWindowWrite("Table 1\nTable 2");
    StatusWindowWrite("Done");
    EXPECT_EQ(Text(), "Project Comparison DATE:\t" + date + "\r\nTable 1\r\nTable 2\r\nDone\r\n");
    // The five blocks are the header, "Table 1", "Table 2", "Done" and the empty block after the
    // final "\r\n".
    EXPECT_EQ(qs::app::StatusWindowView()->Editor()->document()->blockCount(), 5);  // each line its own

    ASSERT_TRUE(StatusWindowOpen("Summary"));  // a second open starts over
    EXPECT_EQ(Text(), "Summary DATE:\t" + date + "\r\n");

    EXPECT_TRUE(StatusWindowClear());
    EXPECT_EQ(Text(), "");
    EXPECT_FALSE(qs::app::IsStatusWindowVisible());
}

TEST_F(StatusWindowTest, TheCloseBoxOnlyHidesIt) {
    CMDIChildWnd* frame = qs::app::CreateStatusWindow(m_frame.get());
    ASSERT_TRUE(StatusWindowOpen("Import"));
    StatusWindowWrite("Company 12");
    // After WM_CLOSE the frame still has a window handle, so the same frame can be shown again
    // with its text intact.
    frame->SendMessage(WM_CLOSE);
    EXPECT_FALSE(qs::app::IsStatusWindowVisible());
    EXPECT_NE(frame->GetSafeHwnd(), nullptr);
    EXPECT_TRUE(Text().endsWith("Company 12\r\n"));  // the log survives the close
}

TEST_F(StatusWindowTest, WithoutAWindowOpenAndClearReportTheFailure) {
    // Both scripted boxes are answered OK. Write raises none, while Open and Clear raise one each,
    // which gives the count of 2.
    qs::fw::MessageBoxScript boxes{IDOK, IDOK};
    StatusWindowWrite("nowhere to go");  // no report
    EXPECT_FALSE(StatusWindowOpen("Report"));
    EXPECT_FALSE(StatusWindowClear());
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Cannot create or activate status window.\nOperation aborted.");
}

TEST_F(StatusWindowTest, UnderAutomationTheFailureGoesToTheLogFile) {
    CQuillstoneApp app;
    // With the program not interactive and the frame hidden, no box appears. The message lands in
    // the log after a newline with a two-space indent, and the error flag is set. The flag is
    // reset at the end so later tests start clear.
    app.m_bInteractive = FALSE;
    app.m_strLogFilePath = qs::test::MakeTempDir() + "/run.log";
    gbLogFileContainsError = false;
    m_frame->hide();  // nobody to see a box
    qs::fw::MessageBoxScript boxes;
    EXPECT_FALSE(StatusWindowOpen("Batch"));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(gbLogFileContainsError);
    const std::string log = qs::test::ReadFile(app.m_strLogFilePath);
    EXPECT_EQ(log.front(), '\n');
    EXPECT_NE(log.find("  Cannot create or activate status window.\nOperation aborted."), std::string::npos);
    gbLogFileContainsError = false;
}

// A line longer than the window is wrapped at its edge, never cut there:
// no part of it lies beyond the window's right side, and all of it is kept.
TEST_F(StatusWindowTest, LongLinesWrapAtTheWindowsEdge) {
    ASSERT_TRUE(qs::app::CreateStatusWindow(m_frame.get()));
    ASSERT_TRUE(StatusWindowOpen("Import Status"));
    QMdiSubWindow* sub = qs::app::StatusWindowFrame()->GetSubWindow();
    ASSERT_NE(sub, nullptr);
    // At 320 pixels wide the long line cannot fit, so it must wrap rather than scroll.
    sub->resize(320, 240);
    const QString line = QStringLiteral(
        " Error: Import failed!\tThe file is not of this format, or it is damaged or cut short. Nothing was changed.");
    StatusWindowWrite(line);
    QPlainTextEdit* edit = qs::app::StatusWindowView()->Editor();
    // Processing events lets the editor lay out the new text before the scroll bar and the line
    // layout are read.
    QApplication::processEvents();
    EXPECT_TRUE(Text().contains(line + "\r\n"));
    EXPECT_EQ(edit->horizontalScrollBar()->maximum(), 0) << "nothing lies beyond the right edge";
    // Block 0 is the header written by the open, and block 1 is the written line.
    const QTextBlock block = edit->document()->findBlockByNumber(1);
    ASSERT_TRUE(block.isValid());
    ASSERT_NE(block.layout(), nullptr);
    EXPECT_GT(block.layout()->lineCount(), 1) << "the line wraps";
}

}  // namespace
