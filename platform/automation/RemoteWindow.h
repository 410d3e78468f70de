#pragma once
// A window that another process can reach. The owner exports a RemoteWindow
// that forwards "SendMessage" and "PostMessage" calls to its own window,
// and passes Handle() to the other process. That process sends (waits for
// the result, its own event loop running) or posts (does not wait; posts
// from one process arrive in order). Registered message numbers agree
// across processes because RegisterWindowMessage derives them from the name.
//
// A sent message is answered at once, whatever this program is doing: its
// sender waits. Its handler looks (at the window's settings, say) and never
// closes or replaces a window. A posted message is handed to post only when
// the program rests (qs::loop::AtRest: no box, dialog or other nested event
// loop open over code that goes on once it ends), from an event of its own
// rather than from inside the bus call: post may handle it there and then,
// closing or replacing the window, the RemoteWindow included.
#include <QObject>

#include <cstdint>
#include <functional>

#include "AutomationObject.h"

namespace qs::automation {

class RemoteWindow {
public:
    using Send = std::function<std::intptr_t(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)>;
    using Post = std::function<bool(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)>;

    RemoteWindow(Send send, Post post);
    // Exports at path (e.g. "/org/quillstone/windows/<n>"); false when taken or no bus.
    bool Export(const QString& path);
    void Unexport() { m_object.Unexport(); }
    WindowHandle Handle() const;
    // Hands the messages to another window from now on, under the same
    // handle: the other process goes on reaching "the window" it was given
    // when the window it stood for is replaced by a new one.
    void Retarget(Send send, Post post);

private:
    AutomationObject m_object;
    Send m_send;
    Post m_post;
};

// False in *ok when the window is gone or the call failed (the result is then 0).
std::intptr_t SendWindowMessage(const WindowHandle& window, unsigned message, std::uintptr_t wParam = 0,
                                std::intptr_t lParam = 0, bool* ok = nullptr);
bool PostWindowMessage(const WindowHandle& window, unsigned message, std::uintptr_t wParam = 0,
                       std::intptr_t lParam = 0);

}  // namespace qs::automation
