#pragma once
// The hourglass: nested on/off requests, shown while the count is above zero.

namespace qs::fw {

// 1 turns it on (one level), -1 off (one level), 0 shows it again if it is on
// (after a box that changed the cursor).
void DoWaitCursor(int nCode);
int WaitCursorDepth();
// Whether the hourglass shows now: on, and no question is waiting.
bool IsWaitCursorShowing();

// While a question waits for the user (a message box, a modal dialog), the
// normal cursor shows even inside a command that shows the hourglass; the
// hourglass comes back after the answer.
class NormalCursorWhileAsking {
public:
    NormalCursorWhileAsking();
    ~NormalCursorWhileAsking();
    NormalCursorWhileAsking(const NormalCursorWhileAsking&) = delete;
    NormalCursorWhileAsking& operator=(const NormalCursorWhileAsking&) = delete;

private:
    bool m_pushed = false;
};

}  // namespace qs::fw

class CWaitCursor {
public:
    CWaitCursor() { qs::fw::DoWaitCursor(1); }
    ~CWaitCursor() { qs::fw::DoWaitCursor(-1); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() { qs::fw::DoWaitCursor(0); }
};
