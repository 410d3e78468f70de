/*
 * Keeps one count of hourglass requests and one of waiting questions in file globals; the override
 * cursor is pushed at the first level only and popped at the last, and only when a GUI application
 * runs.
 */
#include "WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
int g_waitCursorDepth = 0;
}

namespace qs::fw {

void DoWaitCursor(int nCode) {
    // Without a QGuiApplication the count still moves, so nesting stays balanced, but no cursor is
    // touched.
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (nCode > 0) {
        if (++g_waitCursorDepth == 1 && gui) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else if (nCode < 0) {
        if (g_waitCursorDepth == 0) return;  // unbalanced off: ignored rather than popping someone else's cursor
        if (--g_waitCursorDepth == 0 && gui) QGuiApplication::restoreOverrideCursor();
    } else if (g_waitCursorDepth > 0 && gui) {
        QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
    }
}

int WaitCursorDepth() { return g_waitCursorDepth; }

namespace {
int g_askingDepth = 0;
}

bool IsWaitCursorShowing() { return g_waitCursorDepth > 0 && g_askingDepth == 0; }

NormalCursorWhileAsking::NormalCursorWhileAsking() {
    ++g_askingDepth;
    // An arrow goes up only over a showing hourglass, and m_pushed lets the destructor pop just
    // that one.
    if (g_waitCursorDepth > 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        m_pushed = true;
    }
}

NormalCursorWhileAsking::~NormalCursorWhileAsking() {
    --g_askingDepth;
    if (m_pushed) QGuiApplication::restoreOverrideCursor();
}

}  // namespace qs::fw
