/*
 * Holds the process-wide state of the fault box library. Instance creates the one application
 * object, whose InitInstance checks the edition and loads the message switches from system.ini
 * into the shared options. A client registers a CDebugMessagePipe and gets the pipe's address back
 * as an opaque handle. ErrorMessage, AlertMessage and TraceMessage build each message, may show it
 * in a box, and send it to that pipe's screen or file output as the switches say. ChangeToInit
 * marks the options as pending; the next message applies them to the newest pipe. Unregistering
 * the last pipe closes its outputs and shuts the server down.
 */
#include "CFaultboxDll.h"

#include <QWidget>

#include <memory>
#include <mutex>
#include <vector>

#include "CDebugMessagePipe.h"
#include "DebugOutput.h"
#include "FaultboxSystemInfo.h"
#include "MessageBox.h"
#include "MessageFormat.h"
#include "QsProfile.h"
#include "SharedMessageOptions.h"

using faultbox::DebugOutput;
using faultbox::DebugTrace;

namespace {

// Values are read into a buffer of this size, as the options always were.
constexpr int kOptionBuffer = 200;

// The message file name for the whole process. LoadOptions and SetMessageFileName write it, and
// pipes read it when they open their file output.
std::string& ProcessFileName() {
    static std::string name;
    return name;
}

// Owns the application object. started records whether InitInstance succeeded, so ExitInstance
// runs only for an object that was initialized.
struct ApplicationHolder {
    std::unique_ptr<CFaultboxDll> app;
    bool started = false;
    // Runs at unload (or process exit): the application object's exit, then
    // its destructor. Pipes still registered are not shut down.
    ~ApplicationHolder() {
        if (app && started) app->ExitInstance();
    }
};

// A function-local static: it is built on the first call, from Instance, and destroyed at exit.
ApplicationHolder& Holder() {
    static ApplicationHolder holder;
    return holder;
}

// A value read into a buffer of `size` chars, as the options always were.
std::string ReadProfileString(const char* section, const char* key, const char* defaultValue, std::uint32_t size,
                              const std::string& file) {
    // The buffer is then cut to the count the call returns, so the value that comes back never
    // holds more than size characters.
    std::string buffer(size, '\0');
    std::uint32_t n = GetPrivateProfileString(section, key, defaultValue, buffer.data(), size, file.c_str());
    buffer.resize(n);
    return buffer;
}

int ShowBox(QWidget* owner, const std::string& text, const std::string& caption, UINT type) {
    return MessageBox(owner, QString::fromStdString(text), QString::fromStdString(caption), type);
}

}  // namespace

namespace faultbox {

// Example: an options directory of /opt/q gives /opt/q/system.ini. An empty one gives a bare
// system.ini, relative to the current directory.
std::string SystemIniPath() {
    const std::string& dir = OptionsDirectory();
    return dir.empty() ? std::string("system.ini") : dir + "/system.ini";
}

bool UpdateBootDriversLine(bool add) {
    // The whole value is read: a long drivers line must come back intact.
    std::string line = qs::profile::ReadString(SystemIniPath(), "boot", "drivers");
    // When EditDriversLine returns false, the profile is not written and the call still reports
    // success.
    if (!EditDriversLine(line, kOwnFileName, add)) return true;
    return qs::profile::WriteString(SystemIniPath(), "boot", "drivers", line);
}

}  // namespace faultbox

CFaultboxDll::CFaultboxDll() { DebugTrace("CFaultboxDll::CFaultboxDll()\n"); }

// Dropping the list does not delete or release any pipe still registered.
CFaultboxDll::~CFaultboxDll() {
    DebugTrace("CFaultboxDll::~CFaultboxDll()\n");
    // The list goes; the pipes in it are left alone, as the server they may
    // still hold must not be shut down from here. They stay reachable to the
    // end of the process (a client that never unregistered is no leak of ours).
    static std::vector<CDebugMessagePipe*>* const left = new std::vector<CDebugMessagePipe*>;
    left->insert(left->end(), m_pipes.begin(), m_pipes.end());
    m_pipes.clear();
}

CFaultboxDll* CFaultboxDll::Instance() {
    static std::once_flag once;
    // call_once runs InitInstance at most once, even when several threads call at the same time. A
    // failed start is never retried, and from then on every call returns nullptr.
    std::call_once(once, [] {
        ApplicationHolder& h = Holder();
        h.app = std::make_unique<CFaultboxDll>();
        h.started = h.app->InitInstance();
    });
    ApplicationHolder& h = Holder();
    return h.started ? h.app.get() : nullptr;
}

bool CFaultboxDll::InitInstance() {
    // A failed edition check shows a hand-icon box with no owner, and the library stays unstarted.
    if (!faultbox::DetectEdition()) {
        ShowBox(nullptr, "Failed to perform system intialization in Errordll module!", std::string(), MB_ICONHAND);
        return false;
    }
    DebugTrace("BOOL CFaultboxDll::InitInstance(): Beginning\n");
    LoadOptions();
    // Options loaded at start count as already applied.
    m_optionsPending = 0;
    DebugTrace("BOOL CFaultboxDll::InitInstance(): Finished Successfully\n");
    return true;
}

void CFaultboxDll::LoadOptions() {
    using faultbox::SystemIniPath;
    faultbox::SharedMessageOptions& o = faultbox::SharedOptions();
    const char* section = o.SectionName;
    // An empty value counts as on: only a leading '0' turns a switch off.
    auto flag = [&](const char* key) {
        std::string v = ReadProfileString(section, key, "0", kOptionBuffer, SystemIniPath());
        return (v.empty() || v[0] != '0') ? 1 : 0;
    };
    o.CErrorsDebugWin = flag("CErrorsDebugWin");
    o.CErrorsMsgBox = flag("CErrorsMsgBox");
    o.AlertMsgBox = flag("AlertMsgBox");
    o.AlertDebugWin = flag("AlertDebugWin");
    o.TraceMsgs = flag("TraceMsgs");
    std::string priority = ReadProfileString(section, "ShowPriority", "0", kOptionBuffer, SystemIniPath());
    // Only the first character of the priority is kept. An empty value gives '\0'.
    o.ShowPriority = priority.empty() ? '\0' : priority[0];
    o.ErrorFile = flag("ErrorFile");
    o.AlertFile = flag("AlertFile");
    o.TraceFile = flag("TraceFile");
    std::string name = ReadProfileString(section, "FileName", o.DefaultFileName, kOptionBuffer, SystemIniPath());
    // An empty FileName falls back to the shared default name.
    ProcessFileName() = name.empty() ? std::string(o.DefaultFileName) : name;
}

int CFaultboxDll::ExitInstance() {
    DebugTrace("int CFaultboxDll::ExitInstance()\n");
    return 0;
}

const std::string& CFaultboxDll::MessageFileName() { return ProcessFileName(); }
void CFaultboxDll::SetMessageFileName(const std::string& name) { ProcessFileName() = name; }

// A handle is a pipe's address cast to void**. It is matched against the registered pipes and
// never dereferenced, so a stale or foreign handle yields nullptr.
CDebugMessagePipe* CFaultboxDll::FindPipe(void** hdbg) const {
    for (CDebugMessagePipe* pipe : m_pipes)
        if (reinterpret_cast<void**>(pipe) == hdbg) return pipe;
    return nullptr;
}

void** CFaultboxDll::RegisterErrorDll() {
    DebugTrace("LPHANDLE CFaultboxDll::RegisterErrorDll()");
    // A failed allocation returns nullptr instead of throwing. The new pipe goes to the front of
    // the list, so the front is always the newest; it connects on its first message.
    CDebugMessagePipe* pipe = new (std::nothrow) CDebugMessagePipe;
    if (!pipe) {
        DebugOutput(": ERROR; Create Failed\n");
        return nullptr;
    }
    m_pipes.push_front(pipe);
    ++m_count;
    DebugTrace(": Success! Pipe Created\n");
    return reinterpret_cast<void**>(pipe);
}

void CFaultboxDll::UnRegisterErrorDll(void** hdbg) {
    DebugTrace("void CFaultboxDll::UnRegisterErrorDll(LPHANDLE hdbg)");
    CDebugMessagePipe* pipe = FindPipe(hdbg);
    if (!pipe) {
        DebugOutput(": ERROR;Pipe not found for UnRegister call\n");
        return;
    }
    m_pipes.remove(pipe);
    // m_count equal to 1 marks the last registered pipe: it closes both outputs and shuts the
    // server down before releasing. Any other pipe only releases, which leaves the server to the
    // rest. On a pipe that never connected, these calls do nothing.
    if (m_count == 1) {
        pipe->CloseScreen();
        pipe->CloseFile();
        pipe->ShutDown();
    }
    pipe->ReleaseDriver();
    delete pipe;
    --m_count;
    DebugTrace(": Pipe Deleted Successfully\n");
}

void CFaultboxDll::CloseErrorDll() { DebugTrace("void CFaultboxDll::CloseErrorDll()\n"); }

void CFaultboxDll::OutScreenMessage(void** hdbg, const std::string& text) {
    DebugTrace("void CFaultboxDll::OutScreenMessage(LPHANDLE hdbg, LPCSTR lpcstr)");
    // An unknown handle is reported on standard error and the text is dropped.
    if (CDebugMessagePipe* pipe = FindPipe(hdbg)) pipe->AddMessage(text);
    else DebugOutput("ERROR: Could not find specified pipe ID for OutMessage\n");
}

void CFaultboxDll::OutFileMessage(void** hdbg, const std::string& text) {
    DebugTrace("void CFaultboxDll::OutFileMessage(LPHANDLE hdbg, LPCSTR lpcstr)\n");
    if (CDebugMessagePipe* pipe = FindPipe(hdbg)) pipe->AddFileMessage(text);
    else DebugOutput("ERROR: Could not find specified pipe ID for OutMessage\n");
}

void CFaultboxDll::ChangeToInit() {
    DebugTrace("void CFaultboxDll::ChangeToInit()\n");
    // Only marks the options as pending; the profile is not read again here.
    m_optionsPending = 1;
}

void CFaultboxDll::ApplyPendingOptions() {
    if (m_optionsPending != 1) return;
    // Only the newest pipe gets ApplyOptions. The flag is cleared even when no pipe is registered,
    // so those options are never applied to a pipe that registers later.
    if (!m_pipes.empty()) m_pipes.front()->ApplyOptions();
    m_optionsPending = 0;
}

void CFaultboxDll::ErrorMessage(void** hdbg, const char* message, const char* file, int line, const char* date,
                                const char* time, QWidget* owner) {
    ApplyPendingOptions();
    const faultbox::SharedMessageOptions& o = faultbox::SharedOptions();
    // Each switch is tested for exactly 0 or exactly 1. The text for the debug window and the file
    // is built once and used by both.
    if (o.CErrorsMsgBox == 0 && o.CErrorsDebugWin == 0 && o.ErrorFile == 0) return;
    if (o.CErrorsMsgBox == 1)
        ShowBox(owner, faultbox::ErrorBoxText(message, file, line, date, time), "ERROR MESSAGE BOX", MB_TASKMODAL);
    const std::string out = faultbox::RightMost(faultbox::ErrorLine(message, file, line, date, time));
    if (o.CErrorsDebugWin == 1) OutScreenMessage(hdbg, out);
    if (o.ErrorFile == 1) OutFileMessage(hdbg, out);
}

void CFaultboxDll::AlertMessage(void** hdbg, char priority, const char* message, const char* file, int line,
                                const char* date, const char* time, QWidget* owner) {
    ApplyPendingOptions();
    const faultbox::SharedMessageOptions& o = faultbox::SharedOptions();
    // The trace note goes out before the alert switches and the priority are checked, so it is
    // sent even for an alert that is then dropped.
    if (o.TraceMsgs == 1) OutScreenMessage(hdbg, "TRACE_MSG: Entered [faultbox.dll] AlertMessage()\n");
    if (o.AlertMsgBox == 0 && o.AlertDebugWin == 0 && o.AlertFile == 0) return;
    // Alerts whose priority AlertPriorityShown rejects against ShowPriority produce no box or
    // line.
    if (!faultbox::AlertPriorityShown(priority, o.ShowPriority)) return;
    if (o.AlertMsgBox == 1)
        ShowBox(owner, faultbox::AlertBoxText(priority, message, file, line, date, time), "ALERT MESSAGE BOX",
                MB_TASKMODAL);
    const std::string out = faultbox::RightMost(faultbox::AlertLine(priority, message, file, line, date, time));
    if (o.AlertDebugWin == 1) OutScreenMessage(hdbg, out);
    if (o.AlertFile == 1) OutFileMessage(hdbg, out);
}

void CFaultboxDll::TraceMessage(void** hdbg, const char* message, const char* file, int line, const char* date,
                                const char* time) {
    ApplyPendingOptions();
    const faultbox::SharedMessageOptions& o = faultbox::SharedOptions();
    // A trace has no box; it only reaches the debug window and the file.
    if (o.TraceMsgs == 0 && o.TraceFile == 0) return;
    const std::string out = faultbox::RightMost(faultbox::TraceLine(message, file, line, date, time));
    if (o.TraceMsgs == 1) OutScreenMessage(hdbg, out);
    if (o.TraceFile == 1) OutFileMessage(hdbg, out);
}
