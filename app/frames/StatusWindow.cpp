/*
 * Keeps the program's one status window as a guarded pointer to its frame widget, which reads as
 * null once the widget is deleted. Each public call finds the frame and its CInfoView again
 * through that pointer, so a destroyed window makes it do nothing or report a failure. Creation
 * must come before Open, Clear or Write can act, and the frame must be forgotten when it goes.
 */
#include "frames/StatusWindow.h"

#include "CInfoView.h"
#include "CMDIChildWnd.h"
#include "CMDIFrameWnd.h"
#include "shell/ShellReport.h"

#include <QDate>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>

namespace {

// A function-local static, made on first use; QPointer turns null by itself when the frame widget
// is deleted.
QPointer<QWidget>& StatusFrameWidget() {
    static QPointer<QWidget> frame;
    return frame;
}

CMDIChildWnd* Frame() {
    QWidget* widget = StatusFrameWidget().data();
    auto* frame = dynamic_cast<CMDIChildWnd*>(widget);
    // A frame whose window handle is gone counts as no window, even while its widget still exists.
    return frame && frame->GetSafeHwnd() ? frame : nullptr;
}

}  // namespace

namespace qs::app {

CMDIChildWnd* CreateStatusWindow(CMDIFrameWnd* mainFrame, UINT menuId) {
    // Closing it asks the main frame, whose MDI rule hides a document-less
    // information view instead of destroying it.
    auto* frame = new CMDIChildWnd;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CInfoView);
    if (!frame->LoadFrame(menuId, WS_OVERLAPPEDWINDOW, mainFrame, &context)) {
        // Nothing else holds the frame yet, so a failed load deletes it here.
        delete frame;
        return nullptr;
    }
    frame->InitialUpdateFrame(nullptr, FALSE);
    if (frame->GetSubWindow()) frame->GetSubWindow()->hide();
    // Stored before the view lookup below, which finds the view only through this pointer.
    StatusFrameWidget() = frame;
    // Its lines are messages and paths, not columns: they wrap at the
    // window's edge, so none is cut there.
    if (CInfoView* view = StatusWindowView()) view->SetWordWrap(CInfoView::WrapToWindow);
    return frame;
}

void ForgetStatusWindow() { StatusFrameWidget() = nullptr; }

CMDIChildWnd* StatusWindowFrame() { return Frame(); }

CInfoView* StatusWindowView() {
    CMDIChildWnd* frame = Frame();
    if (!frame) return nullptr;
    // The first CInfoView among the frame's views is the log; other views are skipped.
    for (CView* view : frame->GetViews())
        if (auto* info = dynamic_cast<CInfoView*>(view)) return info;
    return nullptr;
}

bool IsStatusWindowVisible() {
    CMDIChildWnd* frame = Frame();
    if (!frame) return false;
    // Inside the MDI area the sub-window is what shows or hides, so its visibility wins over the
    // frame's own.
    return frame->GetSubWindow() ? frame->GetSubWindow()->isVisible() : frame->isVisible();
}

QString NormaliseStatusLines(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Traced: "a\r\nb\n" gives "a", skips "\r", turns each "\n" into "\r\n", then appends one
        // more, so it becomes "a\r\nb\r\n\r\n". A lone "\r" is kept as it is.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') continue;  // the "\n" adds the pair
        if (c == u'\n') out += QStringLiteral("\r\n");
        else out += c;
    }
    return out + QStringLiteral("\r\n");
}

}  // namespace qs::app

bool StatusWindowOpen(const QString& title) {
    CMDIChildWnd* frame = qs::app::StatusWindowFrame();
    CInfoView* view = qs::app::StatusWindowView();
    if (!frame || !view) {
        qs::app::ReportShellFailure(QString::fromUtf8(qs::app::kStatusWindowFailure));
        return false;
    }
    frame->SetWindowText(title);
    if (frame->GetSubWindow()) frame->GetSubWindow()->setWindowTitle(title);
    const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    // SetText replaces whatever the log held, so each open starts a fresh log under its title
    // line.
    view->SetText(title + QStringLiteral(" DATE:\t") + date + QStringLiteral("\r\n"));
    frame->UpdateWindow();
    frame->ActivateFrame(SW_SHOWNORMAL);
    view->Editor()->setFocus();
    return true;
}

bool StatusWindowClear() {
    CMDIChildWnd* frame = qs::app::StatusWindowFrame();
    CInfoView* view = qs::app::StatusWindowView();
    if (!frame || !view) {
        // A failure is reported only when no frame is kept at all; a kept frame without a handle
        // or view fails silently.
        if (!StatusFrameWidget()) qs::app::ReportShellFailure(QString::fromUtf8(qs::app::kStatusWindowFailure));
        return false;
    }
    view->Clear();
    frame->UpdateWindow();
    frame->ActivateFrame(SW_HIDE);
    return true;
}

void StatusWindowWrite(QString text) {
    text = qs::app::NormaliseStatusLines(text);
    CInfoView* view = qs::app::StatusWindowView();
    if (!view) return;
    view->AppendAtEnd(text);
    if (CMDIChildWnd* frame = qs::app::StatusWindowFrame()) frame->UpdateWindow();
}
