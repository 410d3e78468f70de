/*
 * Carries one client's messages to a shared debug message server reached through DebugServerLink.
 * The connection is made lazily: the first AddMessage or AddFileMessage runs InitDriver, which
 * either creates the server and sends StartUp, or attaches to one already running, and then caches
 * the server's method ids by name in m_dispIds. While connected, every message and every open or
 * close goes through Call with a cached id. Without a connection, messages go to DebugOutput on
 * standard error. The screen and file outputs follow the shared option switches, both at connect
 * time and in ApplyOptions.
 */
#include "CDebugMessagePipe.h"

#include "CFaultboxDll.h"
#include "DebugOutput.h"
#include "DebugServerLink.h"
#include "SharedMessageOptions.h"

using faultbox::DebugOutput;
using faultbox::DebugTrace;

namespace {

// True when the trace, alert or error switch for the debug window is nonzero; a single one is
// enough to open the screen.
bool AnyWindowSwitch(const faultbox::SharedMessageOptions& o) {
    return o.TraceMsgs != 0 || o.AlertDebugWin != 0 || o.CErrorsDebugWin != 0;
}

// The file counterpart of AnyWindowSwitch, covering the trace, alert and error file switches.
bool AnyFileSwitch(const faultbox::SharedMessageOptions& o) {
    return o.TraceFile != 0 || o.AlertFile != 0 || o.ErrorFile != 0;
}

}  // namespace

CDebugMessagePipe::CDebugMessagePipe() : m_driver(std::make_unique<faultbox::DebugServerLink>()) {
    // Until GetDispIds runs, every slot holds kUnknownId.
    m_dispIds.fill(faultbox::DebugServerLink::kUnknownId);
    DebugTrace("CDebugMessagePipe::CDebugMessagePipe()\n");
}

CDebugMessagePipe::~CDebugMessagePipe() {
    DebugTrace("CDebugMessagePipe::~CDebugMessagePipe()\n");
    m_driver->Release();
}

// Both flags are cleared first, so a failed attempt leaves the pipe unconnected. Setting
// m_connectionTried afterwards keeps AddMessage from retrying on every later message.
void CDebugMessagePipe::InitDriver() {
    m_connected = 0;
    m_connectionTried = 0;
    // Only a pipe that creates the server sends StartUp. Attaching to a running server skips it.
    if (!faultbox::DebugServerLink::IsRunning(kProgId)) {
        if (m_driver->CreateInstance(kProgId)) {
            m_connected = 1;
            GetDispIds();
            StartUp();
        }
    } else if (m_driver->AttachRunning(kProgId)) {
        // A server another pipe started is joined, not started up again.
        m_connected = 1;
        GetDispIds();
    }
    m_connectionTried = 1;
    // The outputs are opened here but never closed here; closing outputs whose switches are off is
    // left to ApplyOptions.
    if (m_connected) {
        DebugTrace("init_drv CreateDispatch Passed\n");
        const faultbox::SharedMessageOptions& o = faultbox::SharedOptions();
        if (AnyWindowSwitch(o)) OpenScreen();
        if (AnyFileSwitch(o)) OpenFile();
    } else {
        DebugTrace("init_drv CreateDispatch Failed\n");
    }
}

// Call indexes m_dispIds by Method, so each Method that Call is given must have its id filled
// here.
void CDebugMessagePipe::GetDispIds() {
    if (!m_connected) return;
    m_dispIds[kAddMessage] = m_driver->IdOfName("AddMessage");
    m_dispIds[kOpenScreen] = m_driver->IdOfName("OpenScreen");
    m_dispIds[kCloseScreen] = m_driver->IdOfName("CloseScreen");
    m_dispIds[kOpenFile] = m_driver->IdOfName("OpenFile");
    m_dispIds[kCloseFile] = m_driver->IdOfName("CloseFile");
    m_dispIds[kAddFileMessage] = m_driver->IdOfName("AddFileMessage");
    m_dispIds[kStartUp] = m_driver->IdOfName("StartUp");
    m_dispIds[kShutDown] = m_driver->IdOfName("ShutDown");
}

// Nothing here checks m_connected; the public callers test it before they call.
void CDebugMessagePipe::Call(Method method) { m_driver->Invoke(m_dispIds[method], {}); }

void CDebugMessagePipe::Call(Method method, const std::string& argument) {
    m_driver->Invoke(m_dispIds[method], {argument});
}

// Connects on first use. When no connection could be made, the text goes to standard error and
// DebugOutput adds a line end if it lacks one.
void CDebugMessagePipe::AddMessage(const std::string& text) {
    if (!m_connectionTried) InitDriver();
    if (m_connected) Call(kAddMessage, text);
    else DebugOutput(text);
}

void CDebugMessagePipe::AddFileMessage(const std::string& text) {
    if (!m_connectionTried) InitDriver();
    if (m_connected) Call(kAddFileMessage, text);
    else DebugOutput(text);
}

// Reads the shared switches again and, unlike InitDriver, also closes an output whose switches are
// all off. It does nothing on a pipe that is not connected, and it never tries to connect.
void CDebugMessagePipe::ApplyOptions() {
    if (!m_connected) return;
    const faultbox::SharedMessageOptions& o = faultbox::SharedOptions();
    if (AnyWindowSwitch(o)) OpenScreen();
    else CloseScreen();
    if (AnyFileSwitch(o)) OpenFile();
    else CloseFile();
}

void CDebugMessagePipe::OpenScreen() {
    if (m_connected) Call(kOpenScreen);
}

void CDebugMessagePipe::CloseScreen() {
    if (m_connected) Call(kCloseScreen);
}

// The file name is the process-wide one held by CFaultboxDll.
void CDebugMessagePipe::OpenFile() {
    if (m_connected) Call(kOpenFile, CFaultboxDll::MessageFileName());
}

void CDebugMessagePipe::CloseFile() {
    if (m_connected) Call(kCloseFile);
}

void CDebugMessagePipe::ShutDown() {
    if (m_connected) Call(kShutDown);
}

// Only ever called right after this pipe created the server.
void CDebugMessagePipe::StartUp() { Call(kStartUp); }

// Clearing m_connected makes every later open, close or message a no-op or a standard-error
// fallback. m_connectionTried stays set, so no reconnect is attempted.
void CDebugMessagePipe::ReleaseDriver() {
    if (!m_connected) return;
    m_driver->Release();
    m_connected = 0;
}
