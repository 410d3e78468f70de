// Errors, alerts and traces through the exported functions of this process:
// which outputs each switch and priority lets through, and exactly what
// arrives. No server runs, so the pipe hands every line to the debugger
// output (standard error), prefixed by the library's own debugger line for
// the window or the file path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "CaptureStderr.h"
#include "CFaultboxDll.h"
#include "FaultboxApi.h"
#include "MessageBox.h"
#include "QsEnvironment.h"
#include "SharedMessageOptions.h"
#include "TestEnvironment.h"

namespace {

// The library's own debugger line that comes before each line sent to the window; expected output
// is built by putting it in front of the message line.
constexpr const char* kScreen = "void CFaultboxDll::OutScreenMessage(LPHANDLE hdbg, LPCSTR lpcstr)\n";
// The same kind of prefix line, printed before each line sent to the file path.
constexpr const char* kFile = "void CFaultboxDll::OutFileMessage(LPHANDLE hdbg, LPCSTR lpcstr)\n";
// Printed instead of the message when the handle is not a registered pipe.
// UnknownHandleLosesTheLineButNotTheBox expects it once after the window prefix and once after the
// file prefix.
constexpr const char* kNoPipe = "ERROR: Could not find specified pipe ID for OutMessage\n";
// The day is padded with a space to two characters, as in the `__DATE__` layout, so every expected
// line reads "Jan  1 2026" with two spaces.
constexpr const char* kDate = "Jan  1 2026";
constexpr const char* kTime = "12:00:00";

// Set once by SetUpTestSuite and passed by every test here that sends a message, so those tests
// depend on suite set-up having run first.
void** g_handle = nullptr;

// Every test here reads the library's own lines as well as the messages:
// tracing is on for the whole program.
[[maybe_unused]] const bool kTracing = [] { return ::setenv("QS_FAULTBOX_TRACE", "1", 1) == 0; }();

class FaultboxMessages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Starting the library must not move the host's working directory.
        const auto before = std::filesystem::current_path();
        // These tests read the library's own lines too: tracing is on.
        qs::test::SetEnv("QS_FAULTBOX_TRACE", "1");
        // Keeps the start-up lines out of the test log. Its text is shown only when an assertion
        // below fails.
        CaptureStderr quiet;
        g_handle = RegisterErrorDll();
        ASSERT_NE(g_handle, nullptr) << quiet.Text();
        EXPECT_EQ(std::filesystem::current_path(), before);
        // The pipe's one connection attempt happens on its first line.
        auto& o = faultbox::SharedOptions();
        // Trace output is switched on so the warm-up line travels the pipe and makes the pipe's
        // only connection attempt here. With no server that attempt fails and prints the
        // CreateDispatch line now, so the line does not turn up in any test's exact expected
        // output.
        o.TraceMsgs = 1;
        TraceMessage(g_handle, "warm-up", "t.cpp", 1, kDate, kTime);
        const std::string text = quiet.Text();
        EXPECT_NE(text.find("init_drv CreateDispatch Failed\n"), std::string::npos) << text;
    }

    // Re-initialises the shared options before each test, so switches set by an earlier test or by
    // the warm-up (`TraceMsgs = 1`) do not carry over. DriverMessagesFollowTheTraceSwitch relies
    // on this to start with tracing off.
    void SetUp() override { faultbox::InitialiseSharedMessageOptions(faultbox::SharedOptions()); }
};

// Chooses which exported function a table row calls.
enum class Kind { Error, Alert, Trace };

struct FilterCase {
    const char* name;
    // CErrorsMsgBox, CErrorsDebugWin, AlertMsgBox, AlertDebugWin, TraceMsgs, ErrorFile, AlertFile, TraceFile
    int switches[8];
    // An alert filter. In the table, '0' passes no alert at all, '2' passes priority '2' but stops
    // '3', and '3' passes '1', '3' and the unworded '0'.
    char showPriority;
    Kind kind;
    // Read only when `kind` is `Kind::Alert`.
    char priority;
    std::string output;   // exactly what reaches the debugger output
    std::string boxText;  // empty: no box
    // Compared only when `boxText` is not empty.
    const char* caption;
    // Lets gtest print a failing case by its name.
    friend std::ostream& operator<<(std::ostream& os, const FilterCase& c) { return os << c.name; }
};

const std::string kErr = "*****ERRORMSG: m FILE: f.cpp LINE: 7 LAST COMPILED: Jan  1 2026 12:00:00\n";
// Unlike the error line, the trace line has two spaces before "FILE:" and before "LINE:".
const std::string kTrace = "TRACE_MSG: m  FILE: f.cpp  LINE: 7  LAST COMPILED: Jan  1 2026 12:00:00\n";
// AlertMessage prints this when `TraceMsgs` is on, before the priority filter is applied. That is
// why it appears even for alerts that are filtered out.
const std::string kEntered = "TRACE_MSG: Entered [faultbox.dll] AlertMessage()\n";
// The word follows "**ALERT:" directly and carries its own trailing " - ". An empty word gives the
// line that a priority with no name produces.
std::string AlertOut(const char* word) {
    return std::string("**ALERT:") + word + "m FILE: f.cpp LINE: 7 LAST COMPILED: Jan  1 2026 12:00:00\n";
}
// The box text that follows the "ERRORMSG: " or "ALERT: " heading. A worded alert puts its word,
// for example "CRITICAL ", between the heading and this tail.
const std::string kBoxTail = "Debug Mode Message\n\nm\n\nFILE: f.cpp\nLINE: 7\nLAST COMPILED: Jan  1 2026 12:00:00\n";

class Filters : public FaultboxMessages, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(Filters, SendExactlyWhatTheSwitchesAllow) {
    const FilterCase& c = GetParam();
    auto& o = faultbox::SharedOptions();
    o.CErrorsMsgBox = c.switches[0];
    o.CErrorsDebugWin = c.switches[1];
    o.AlertMsgBox = c.switches[2];
    o.AlertDebugWin = c.switches[3];
    o.TraceMsgs = c.switches[4];
    o.ErrorFile = c.switches[5];
    o.AlertFile = c.switches[6];
    o.TraceFile = c.switches[7];
    o.ShowPriority = c.showPriority;

    // Collects the boxes the call asks for, so they can be counted and inspected afterwards.
    qs::fw::MessageBoxScript boxes;
    // Starts capturing only after the switches are set, so the exact comparison below sees nothing
    // but the call's own output.
    CaptureStderr out;
    switch (c.kind) {
    case Kind::Error: ErrorMessage(g_handle, "m", "f.cpp", 7, kDate, kTime, nullptr); break;
    case Kind::Alert: AlertMessage(g_handle, c.priority, "m", "f.cpp", 7, kDate, kTime, nullptr); break;
    case Kind::Trace: TraceMessage(g_handle, "m", "f.cpp", 7, kDate, kTime); break;
    }
    EXPECT_EQ(out.Text(), c.output);
    if (c.boxText.empty()) {
        EXPECT_EQ(boxes.Count(), 0u);
    } else {
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text.toStdString(), c.boxText);
        EXPECT_EQ(boxes.Last().caption.toStdString(), c.caption);
        EXPECT_EQ(boxes.Last().type, 8192u);  // task-modal, no icon, OK only
    }
}

// Short names used to build the table's expected output.
const std::string S = kScreen;
const std::string F = kFile;

// The test names come from each case's `name`, so names must stay unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, Filters,
    ::testing::Values(
        FilterCase{"AllOffError", {0, 0, 0, 0, 0, 0, 0, 0}, '3', Kind::Error, '1', "", "", ""},
        FilterCase{"AllOffAlert", {0, 0, 0, 0, 0, 0, 0, 0}, '3', Kind::Alert, '1', "", "", ""},
        FilterCase{"AllOffTrace", {0, 0, 0, 0, 0, 0, 0, 0}, '3', Kind::Trace, '1', "", "", ""},
        FilterCase{"ErrorBoxOnly", {1, 0, 0, 0, 0, 0, 0, 0}, '0', Kind::Error, '1', "", "ERRORMSG: " + kBoxTail,
                   "ERROR MESSAGE BOX"},
        FilterCase{"ErrorWindowAndFile", {0, 1, 0, 0, 0, 1, 0, 0}, '0', Kind::Error, '1', S + kErr + F + kErr, "", ""},
        FilterCase{"ErrorFileOnly", {0, 0, 0, 0, 0, 1, 0, 0}, '0', Kind::Error, '1', F + kErr, "", ""},
        FilterCase{"ErrorIgnoresAlertAndTraceSwitches", {0, 0, 1, 1, 1, 0, 1, 1}, '3', Kind::Error, '1', "", "", ""},
        FilterCase{"AlertEnteredLineEvenWhenFiltered", {0, 0, 0, 0, 1, 0, 0, 0}, '3', Kind::Alert, '1',
                   S + kEntered, "", ""},
        FilterCase{"AlertEnteredLineBeforePriorityFilter", {0, 0, 0, 1, 1, 0, 0, 0}, '0', Kind::Alert, '1',
                   S + kEntered, "", ""},
        FilterCase{"PriorityZeroShowsNoAlert", {0, 0, 1, 1, 0, 0, 1, 0}, '0', Kind::Alert, '1', "", "", ""},
        FilterCase{"PriorityTwoPassesWarning", {0, 0, 0, 1, 0, 0, 0, 0}, '2', Kind::Alert, '2',
                   S + AlertOut("WARNING - "), "", ""},
        FilterCase{"PriorityTwoStopsInformational", {0, 0, 0, 1, 0, 0, 0, 0}, '2', Kind::Alert, '3', "", "", ""},
        FilterCase{"PriorityThreePassesCritical", {0, 0, 0, 0, 0, 0, 1, 0}, '3', Kind::Alert, '1',
                   F + AlertOut("CRITICAL - "), "", ""},
        FilterCase{"PriorityThreePassesInformational", {0, 0, 0, 1, 0, 0, 1, 0}, '3', Kind::Alert, '3',
                   S + AlertOut("INFORMATIONAL - ") + F + AlertOut("INFORMATIONAL - "), "", ""},
        FilterCase{"OddPriorityPassesWithoutWord", {0, 0, 1, 1, 0, 0, 0, 0}, '3', Kind::Alert, '0', S + AlertOut(""),
                   "ALERT: " + kBoxTail, "ALERT MESSAGE BOX"},
        FilterCase{"AlertBoxWithWord", {0, 0, 1, 0, 0, 0, 0, 0}, '1', Kind::Alert, '1', "",
                   "ALERT: CRITICAL " + kBoxTail, "ALERT MESSAGE BOX"},
        FilterCase{"TraceWindow", {0, 0, 0, 0, 1, 0, 0, 0}, '0', Kind::Trace, '1', S + kTrace, "", ""},
        FilterCase{"TraceFileOnly", {0, 0, 0, 0, 0, 0, 0, 1}, '0', Kind::Trace, '1', F + kTrace, "", ""},
        FilterCase{"TraceIgnoresOtherSwitches", {1, 1, 1, 1, 0, 1, 1, 0}, '3', Kind::Trace, '1', "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The full line is 15 + 300 + 57 = 372 characters. The window and the file each get only the last
// 250: the prefix and the first 107 'a's are dropped, leaving 43 'a's, 150 'z's and the
// 57-character tail.
TEST_F(FaultboxMessages, LongErrorReachesWindowAndFileAsItsLast250Characters) {
    auto& o = faultbox::SharedOptions();
    o.CErrorsMsgBox = o.CErrorsDebugWin = o.ErrorFile = 1;
    const std::string message = std::string(150, 'a') + std::string(150, 'z');
    const std::string line = "*****ERRORMSG: " + message + " FILE: f.cpp LINE: 7 LAST COMPILED: Jan  1 2026 12:00:00\n";
    const std::string cut = line.substr(line.size() - 250);
    qs::fw::MessageBoxScript boxes;
    CaptureStderr out;
    ErrorMessage(g_handle, message.c_str(), "f.cpp", 7, kDate, kTime, nullptr);
    EXPECT_EQ(out.Text(), S + cut + F + cut);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.toStdString().find(message), std::string::npos);  // the box shows it whole
}

TEST_F(FaultboxMessages, UnknownHandleLosesTheLineButNotTheBox) {
    auto& o = faultbox::SharedOptions();
    o.CErrorsMsgBox = o.CErrorsDebugWin = o.ErrorFile = 1;
    // The address of a local is not a handle the library registered.
    int notAPipe = 0;
    qs::fw::MessageBoxScript boxes;
    CaptureStderr out;
    ErrorMessage(reinterpret_cast<void**>(&notAPipe), "m", "f.cpp", 7, kDate, kTime, nullptr);
    EXPECT_EQ(out.Text(), S + kNoPipe + F + kNoPipe);
    EXPECT_EQ(boxes.Count(), 1u);
}

// With tracing on, each call announces itself. The second unregister finds nothing and says so,
// while FilterDllMsg and ProcessDllIdle write nothing.
TEST_F(FaultboxMessages, PipesRegisterAndUnregister) {
    CaptureStderr out;
    void** second = RegisterErrorDll();
    ASSERT_NE(second, nullptr);
    UnRegisterErrorDll(second);
    UnRegisterErrorDll(second);  // gone now
    CloseErrorDll();
    FilterDllMsg(nullptr);
    ProcessDllIdle();
    EXPECT_EQ(out.Text(),
              "LPHANDLE CFaultboxDll::RegisterErrorDll()\n"
              "CDebugMessagePipe::CDebugMessagePipe()\n"
              ": Success! Pipe Created\n"
              "void CFaultboxDll::UnRegisterErrorDll(LPHANDLE hdbg)\n"
              "CDebugMessagePipe::~CDebugMessagePipe()\n"
              ": Pipe Deleted Successfully\n"
              "void CFaultboxDll::UnRegisterErrorDll(LPHANDLE hdbg)\n"
              ": ERROR;Pipe not found for UnRegister call\n"
              "void CFaultboxDll::CloseErrorDll()\n");
    // FilterDllMsg returns 1 here, even after CloseErrorDll.
    EXPECT_EQ(FilterDllMsg(nullptr), 1);
}

TEST_F(FaultboxMessages, DriverMessagesFollowTheTraceSwitch) {
    auto& o = faultbox::SharedOptions();
    {
        CaptureStderr out;
        // Tracing is still off after SetUp, so the driver message is dropped.
        DebugDriverMessage("quiet", 1, 2);
        EXPECT_EQ(out.Text(), "");
    }
    o.TraceMsgs = 1;
    CaptureStderr out;
    DebugDriverMessage("loud", 1, 2);
    // Both numbers are shown as eight hex digits, and the line ends in "\n\r", not "\r\n".
    EXPECT_EQ(out.Text(), "PCrftFaultbox: loud\tlParam1 = 00000001, lParam2 = 00000002\n\r");
}

// The drivers line of section "boot" in the options file.
class BootDrivers : public FaultboxMessages {
protected:
    // The options file is kept under the Windows directory reported by qs::env.
    std::string Ini() const { return qs::env::WindowsDirectory() + "/system.ini"; }
};

TEST_F(BootDrivers, LongLinesAndLookAlikesSurviveAndNothingIsWrittenWithoutAChange) {
    // The 273-character line contains "xfaultbox.dll", which must not count as the library's own
    // entry.
    const std::string longLine = std::string(190, 'a') + ".drv xfaultbox.dll " + std::string(60, 'b') + ".drv";
    qs::test::WriteFile(Ini(), "[boot]\ndrivers=" + longLine + "\n");
    // Adding appends " faultbox.dll" to the end of the line. Adding a second time finds it and
    // leaves one copy, and removing restores the line exactly.
    EXPECT_EQ(UpdateBootDrivers(1), 1);
    EXPECT_EQ(qs::test::ReadFile(Ini()), "[boot]\ndrivers=" + longLine + " faultbox.dll\n");
    EXPECT_EQ(UpdateBootDrivers(1), 1);  // one entry, not two
    EXPECT_EQ(qs::test::ReadFile(Ini()), "[boot]\ndrivers=" + longLine + " faultbox.dll\n");
    EXPECT_EQ(UpdateBootDrivers(0), 1);
    EXPECT_EQ(qs::test::ReadFile(Ini()), "[boot]\ndrivers=" + longLine + "\n");

    // Without the entry, removing leaves the file as it was, down to its
    // spelling, and does not make a missing file.
    qs::test::WriteFile(Ini(), "; kept\n[BOOT]\nDrivers = mmsystem.dll\n");
    EXPECT_EQ(UpdateBootDrivers(0), 1);
    EXPECT_EQ(qs::test::ReadFile(Ini()), "; kept\n[BOOT]\nDrivers = mmsystem.dll\n");
    std::filesystem::remove(Ini());
    EXPECT_EQ(UpdateBootDrivers(0), 1);
    EXPECT_FALSE(std::filesystem::exists(Ini()));
}

}  // namespace
