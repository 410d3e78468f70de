// The library loaded by a second process with dlopen, as client programs
// load it: start-up from the options file, every export found by name, and
// switches changed in one process reaching another that is already running.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <sys/wait.h>
#include <thread>

#include "CDebugOptionsDlg.h"
#include "CaptureStderr.h"
#include "FaultboxApi.h"
#include "ModalScript.h"
#include "QsEnvironment.h"
#include "TestEnvironment.h"

namespace {

// `exitCode` stays -1 if `popen` fails or the client does not exit normally.
struct ClientRun {
    int exitCode = -1;
    std::string out;  // the client's own results
    std::string err;  // the library's debugger output
};

// Runs the client program with `arguments`; `environment` is prepended to
// the command ("NAME=value ...").
ClientRun RunClient(const std::string& arguments, const std::string& environment = std::string()) {
    // The client's standard error goes to a file that is read after it exits, while standard
    // output is read through the pipe.
    const std::string errPath = qs::test::MakeTempDir("client") + "/err.txt";
    // The shell treats the leading NAME=value words as the command's environment. An empty
    // `environment` leaves only a harmless leading space.
    const std::string command =
        environment + " " + qs::test::BinDir() + "/faultbox_client " + arguments + " 2>" + errPath;
    ClientRun r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), buf.size(), p)) r.out += buf.data();
    // The error file is read only after `pclose` has waited for the client to finish.
    const int status = ::pclose(p);
    // A client killed by a signal reports -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = qs::test::ReadFile(errPath);
    return r;
}

std::string Ini() { return qs::env::WindowsDirectory() + "/system.ini"; }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(FaultboxProcess, EveryExportWorksFromAProcessThatLoadsTheLibrary) {
    // A key present with an empty value counts as on.
    qs::test::WriteFile(Ini(), "[PCraftr Error Display Driver]\nTraceMsgs=\nTraceFile=0\nCErrorsDebugWin=1\n"
                               "ShowPriority=0\n");
    // The same commands run twice, first without and then with QS_FAULTBOX_TRACE, so only the
    // library's own lines should differ between the runs.
    const std::string run = "exports register trace hello error oops alert 1 filtered driver drv boot 1 unregister close";
    // Without tracing the library's own comings and goings stay off standard
    // error; the messages the switches ask for still come.
    ClientRun quiet = RunClient(run);
    // Checks both runs.
    EXPECT_EQ(quiet.exitCode, 0) << quiet.out << quiet.err;
    for (const char* own : {"CFaultboxDll::CFaultboxDll()", "InitInstance()", "Pipe Created", "CreateDispatch",
                            "ExitInstance()", "CloseErrorDll()"})
        EXPECT_FALSE(Contains(quiet.err, own)) << own << "\n" << quiet.err;
    // The trace still arrives without tracing, because the empty TraceMsgs value counts as on.
    EXPECT_TRUE(Contains(quiet.err, "TRACE_MSG: hello")) << quiet.err;
    ClientRun r = RunClient(run, "QS_FAULTBOX_TRACE=1");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "exports ok\nhandle ok\nboot=1\n");
    const char* expectedInOrder[] = {
        "CFaultboxDll::CFaultboxDll()\n",
        "BOOL CFaultboxDll::InitInstance(): Beginning\n",
        "BOOL CFaultboxDll::InitInstance(): Finished Successfully\n",
        ": Success! Pipe Created\n",
        "init_drv CreateDispatch Failed\n",
        "TRACE_MSG: hello  FILE: client.cpp  LINE: 42  LAST COMPILED: Jan  1 2026 12:00:00\n",
        "*****ERRORMSG: oops FILE: client.cpp LINE: 42 LAST COMPILED: Jan  1 2026 12:00:00\n",
        "TRACE_MSG: Entered [faultbox.dll] AlertMessage()\n",
        "PCrftFaultbox: drv\tlParam1 = 00000001, lParam2 = 00000002\n\r",
        ": Pipe Deleted Successfully\n",
        "void CFaultboxDll::CloseErrorDll()\n",
        "int CFaultboxDll::ExitInstance()\n",
        "CFaultboxDll::~CFaultboxDll()\n",
    };
    // Each search starts just after the previous match, so every line must begin later than the
    // one before it; otherwise the ASSERT reports it.
    std::size_t at = 0;
    for (const char* line : expectedInOrder) {
        std::size_t found = r.err.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << r.err;
        at = found + 1;
    }
    // "alert 1" is stopped because ShowPriority is 0.
    EXPECT_FALSE(Contains(r.err, "**ALERT:"));  // priority '0' shows no alert
    // The file had no drivers line, so adding the entry gives an empty value followed by "
    // faultbox.dll".
    EXPECT_TRUE(Contains(qs::test::ReadFile(Ini()), "drivers= faultbox.dll"));
}

TEST(FaultboxProcess, MissingOptionsFileTurnsEverythingOff) {
    std::filesystem::remove(Ini());
    // With no options file every switch is off, so none of these messages may appear.
    ClientRun r = RunClient("register trace silent error silent alert 1 silent driver silent");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(Contains(r.err, "silent")) << r.err;
}

TEST(FaultboxProcess, FailedStartUpLeavesTheLibraryInert) {
    const std::string missing = qs::test::MakeTempDir("gone") + "/no-such-windows";
    // A Windows directory that does not exist makes start-up fail. The client then gets a null
    // handle, "boot 1" returns 0, and the trace is dropped.
    ClientRun r = RunClient("register trace lost boot 1", "QS_WINDOWS_DIR=" + missing);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "handle null\nboot=0\n");
    EXPECT_TRUE(Contains(r.err, "Given Windows System directory does not exist!")) << r.err;
    EXPECT_TRUE(Contains(r.err, "Failed to get system information in Errordll module!")) << r.err;
    EXPECT_TRUE(Contains(r.err, "Failed to perform system intialization in Errordll module!")) << r.err;
    // Start-up fails before InitInstance begins.
    EXPECT_FALSE(Contains(r.err, "InitInstance(): Beginning")) << r.err;
    EXPECT_FALSE(Contains(r.err, "lost")) << r.err;
}

TEST(FaultboxProcess, TerminalServerUsersShareTheMachineOptions) {
    // The user's own Windows directory exists and holds a system.ini of its
    // own; the options still come from the machine's.
    const std::string system = qs::test::MakeTempDir("system");
    const std::string root = qs::test::MakeTempDir("rootdrive");
    std::filesystem::create_directories(root + "/Windows");
    // Qstone5.ini in the Windows directory names the system directory used by terminal-server
    // sessions.
    qs::test::WriteFile(qs::env::WindowsDirectory() + "/Qstone5.ini", "[Settings]\nSystem Directory=" + system + "\n");
    // The user's own file turns tracing off, while the machine's file on the next line turns it
    // on. The trace appearing shows which file was read.
    qs::test::WriteFile(root + "/Windows/system.ini", "[PCraftr Error Display Driver]\nTraceMsgs=0\n");
    qs::test::WriteFile(Ini(), "[PCraftr Error Display Driver]\nTraceMsgs=1\n");
    ClientRun r = RunClient("register trace shared", "QS_TERMSERV_QS=YES ROOTDRIVE=" + root);
    EXPECT_EQ(r.out, "handle ok\n") << r.err;
    EXPECT_TRUE(Contains(r.err, "TRACE_MSG: shared  FILE: client.cpp")) << r.err;
}

TEST(FaultboxProcess, OptionsProgramFindsTheAppletByName) {
    const std::string out = [] {
        std::string text;
        FILE* p = ::popen((qs::test::BinDir() + "/faultboxcpl --list 2>/dev/null").c_str(), "r");
        std::array<char, 256> buf{};
        while (p && std::fgets(buf.data(), buf.size(), p)) text += buf.data();
        if (p) ::pclose(p);
        return text;
    }();
    // The applet's name and its description, separated by a tab.
    EXPECT_EQ(out, "PCRFT Err Hndlr\tPCraftr Error Handler Configuration\n");
}

TEST(FaultboxProcess, SwitchesChangedByTheAppletReachARunningProcess) {
    std::filesystem::remove(Ini());
    {
        CaptureStderr quiet;
        // Starts the library in this process before the applet is opened.
        ASSERT_NE(RegisterErrorDll(), nullptr);  // this process has the library started
    }
    const std::string dir = qs::test::MakeTempDir("handshake");
    const std::string ready = dir + "/ready", go = dir + "/go";
    // The client starts with every switch off (no options file), says so,
    // and traces only after this process has changed the switches.
    auto client = std::async(std::launch::async, [&] {
        // The client creates `ready` and then waits for `go`, so the switches change between its
        // two traces.
        return RunClient("register trace before touch " + ready + " wait " + go + " trace after");
    });
    // Polls every 20 ms for up to 30 seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(std::filesystem::exists(ready));

    qs::fw::ModalScript script;
    script.Then<CDebugOptionsDlg>([](CDebugOptionsDlg& dlg) {
        // The checkbox is found by its object name, which is its control id written as a number.
        dlg.findChild<QCheckBox*>(QString::number(CDebugOptionsDlg::IDC_TRACE_DEBUGWIN))->setChecked(true);
        dlg.accept();
    });
    {
        CaptureStderr quiet;
        // The double-click message opens the options dialog, which the script fills in and
        // accepts; CPlApplet returns 0.
        EXPECT_EQ(CPlApplet(nullptr, CPL_DBLCLK, 0, 0), 0);
    }
    EXPECT_TRUE(script.AllHandled());
    // Releases the client, which then traces "after" under the switches the dialog saved.
    qs::test::WriteFile(go, "go");

    // Waits for the client to exit.
    ClientRun r = client.get();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(Contains(r.err, "TRACE_MSG: before")) << r.err;
    EXPECT_TRUE(Contains(r.err, "TRACE_MSG: after  FILE: client.cpp")) << r.err;
}

}  // namespace
