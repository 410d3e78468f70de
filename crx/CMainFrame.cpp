/*
 * The MDI frame maps the menu and toolbar commands to handlers that change the application's
 * working or saved analysis and then recalculate or close. Apply and Cancel post TF_REFRESH to the
 * caller's window, with 1 for Apply and 2 for Cancel, and then hide the frame. A one-second timer
 * checks whether the caller is still alive and ends the program once it is not. Copy and Paste
 * work on the grid frame's spreadsheet, and Paste reads the pasted cells back into the working
 * analysis.
 */
#include "CMainFrame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "CInstanceHeartbeat.h"
#include "CrxDialogs.h"
#include "CCrxApp.h"
#include "CCurveGridWnd.h"
#include "CGraphFrame.h"
#include "CGridFrame.h"
#include "CCmdUI.h"
#include "CStatusBar.h"
#include "CToolBar.h"
#include "CrxAbout.h"
#include "CrxMessages.h"
#include "MessageBox.h"
#include "RemoteWindow.h"
#include "SpreadsheetControl.h"

UINT TfRefreshMessage() {
    // Each message is registered on first use only, and the number is kept for later calls.
    static const UINT message = RegisterWindowMessage("TF_REFRESH");
    return message;
}
UINT TfGetPrecisionMessage() {
    static const UINT message = RegisterWindowMessage("TF_GET_PRECISION");
    return message;
}

CMainFrame::CMainFrame(CCrxApp& app) : m_app(app) {
    MapCommand(ID_CRX_APPLY, [this] { OnApply(); });
    MapCommand(ID_CRX_CANCEL, [this] { OnCancel(); });
    MapCommand(ID_CRX_RESET, [this] { OnReset(); });
    MapCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    MapCommand(ID_EDIT_PASTE, [this] { OnEditPaste(); });
    MapUpdateCommand(ID_EDIT_PASTE, [this](CCmdUI* ui) { ui->Enable(CanPaste()); });
    MapCommand(ID_APP_EXIT, [this] { SendMessage(WM_CLOSE); });
    MapCommand(ID_APP_ABOUT, [this] { CrxShowAbout(this); });
    // File New is mapped to do nothing.
    MapCommand(ID_FILE_NEW, [] {});
    MapCommand(ID_VIEW_GRAPH, [this] { m_app.OpenGraphFrame(); });
    MapCommand(ID_VIEW_GRID, [this] { m_app.OpenGridFrame(); });
}

CMainFrame::~CMainFrame() {
    // The timer is killed only while a window handle exists.
    if (GetSafeHwnd()) KillTimer(kWatchTimer);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
    m_toolBar = new CToolBar;
    // A toolbar or status bar that fails to build makes OnCreate return -1, so the frame is not
    // created.
    if (!m_toolBar->CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
        !m_toolBar->LoadToolBar(IDR_MAINFRAME))
        return -1;
    m_statusBar = new CStatusBar;
    static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    if (!m_statusBar->Create(this) || !m_statusBar->SetIndicators(indicators, 4)) return -1;
    setWindowTitle(qs::fw::LoadResourceString(IDR_MAINFRAME));
    m_presence = std::make_unique<CInstanceHeartbeat>();
    m_presence->Start(this, kPresenceSlot);
    return 0;
}

void CMainFrame::Recalculate() {
    CTailFactorAnalysis w = m_app.GetWorking();
    // The analysis is copied out, calculated and stored back before the windows refresh, so they
    // show the new results.
    w.Calculate();
    m_app.SetWorking(w);
    m_app.RefreshWindows();
}

void CMainFrame::StartWatch() {
    // Killing the timer first restarts the period when StartWatch is called again.
    KillTimer(kWatchTimer);
    SetTimer(kWatchTimer, kWatchPeriodMs);
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kWatchTimer) return CMDIFrameWnd::OnTimer(nIDEvent);
    if (m_app.IsCallerAlive()) return;
    // The caller is gone: nobody will read an Apply, so the program ends
    // without asking.
    KillTimer(kWatchTimer);
    hide();
    // The quit is queued, so it runs after the current event has been handled.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The window system's close (its close box, Alt+F4) is Cancel, with its
    // question: work not applied is never dropped without a word, and the
    // caller hears the program went. File > Exit sends WM_CLOSE itself.
    if (!m_closing) {
        event->ignore();
        OnCancel();
        return;
    }
    CMDIFrameWnd::closeEvent(event);
}

void CMainFrame::OnClose() {
    if (m_closing) return;
    OnApply();
}

void CMainFrame::OnMDIDestroy(CMDIChildWnd*) {}

void CMainFrame::OnApply() {
    CApplyDlg dialog(this);
    if (dialog.DoModal() != IDOK) return;
    CTailFactorAnalysis w = m_app.GetWorking();
    // Each curve is enabled or disabled as the dialog's check boxes say, before the analysis is
    // saved.
    for (int c = 0; c < kCurveCount; ++c) w.EnableCurve(c, dialog.m_curves[c]);
    m_app.SetSaved(w);
    if (!m_app.CallerWindow().IsNull()) qs::automation::PostWindowMessage(m_app.CallerWindow(), TfRefreshMessage(), 1, 0);
    CloseWithoutApply();
}

void CMainFrame::OnCancel() {
    // Without a caller window, Cancel does nothing at all.
    if (m_app.CallerWindow().IsNull()) return;
    // Only changes not applied are worth a question.
    const bool changed = CCrxApp::StreamOf(m_app.GetWorking()) != CCrxApp::StreamOf(m_app.GetSaved());
    if (changed &&
        AfxMessageBox(QStringLiteral("Are you sure you want to exit Duvi Rozire Vididaze without saving your changes?"),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    qs::automation::PostWindowMessage(m_app.CallerWindow(), TfRefreshMessage(), 2, 0);
    CloseWithoutApply();
}

void CMainFrame::CloseWithoutApply() {
    hide();
    // Nobody holds the program (started by hand, or the caller is gone): it ends.
    if (m_app.CallerWindow().IsNull() || !m_app.IsCallerAlive())
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

CTailFactorAnalysis CMainFrame::ResetCurve(int c) const {
    const CTailFactorAnalysis s = m_app.GetSaved();
    CTailFactorAnalysis w = m_app.GetWorking();
    w.SetConstant(c, s.GetConstant(c));
    w.SetCutoff(c, s.GetCutoff(c));
    // Only curve c goes back to its saved state: its constant, cutoff and every saved point's
    // actual, modified and exclude values. The other curves keep their working values.
    for (int i = 0; i < s.GetNumPoints(); ++i) {
        w.SetValue(c, true, i, s.GetValue(c, true, i));
        w.SetValue(c, false, i, s.GetValue(c, false, i));
        w.SetExclude(c, i, s.GetExclude(c, i));
    }
    return w;
}

void CMainFrame::OnReset() {
    // Reset needs the grid frame, because the curve reset is the one the grid's tab shows.
    if (!m_app.m_pGridFrame) return;
    const int curve = m_app.CurveShown();
    if (curve < 0 || curve >= kCurveCount) return;
    m_app.SetWorking(ResetCurve(curve));
    m_app.Recalculate();
}

void CMainFrame::OnEditCopy() {
    if (!m_app.m_pGridFrame || !m_app.m_pGridFrame->Grid()) return;
    m_app.m_pGridFrame->Grid()->Control()->EditCopy();
}

bool CMainFrame::CanPaste() const {
    if (!m_app.m_pGridFrame || !m_app.m_pGridFrame->Grid()) return false;
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    // Any result other than 0 from GetSelection means there is nothing to paste into.
    if (m_app.m_pGridFrame->Grid()->Control()->GetSelection(0, r1, c1, r2, c2) != 0) return false;
    return c1 == 3 || c2 == 4;
}

void CMainFrame::OnEditPaste() {
    if (!CanPaste()) return;
    CCurveGridWnd* grid = m_app.m_pGridFrame->Grid();
    // The control pastes first, then ReadPasted reads what landed in the cells, and the
    // recalculation refreshes the grid.
    grid->Control()->EditPaste();
    const int curve = m_app.CurveShown();
    if (curve < 0 || curve >= kCurveCount) return;
    m_app.SetWorking(grid->ReadPasted(m_app.GetWorking(), curve));
    m_app.Recalculate();
}

void CMainFrame::TileVertically() {
    QMdiArea* area = GetMDIClient();
    const auto windows = area->subWindowList();
    if (windows.isEmpty()) return;
    // Side by side, each the full height, in the order they were opened.
    const int width = area->viewport()->width() / int(windows.size());
    int x = 0;
    for (QMdiSubWindow* w : windows) {
        // showNormal comes first so that a maximized window takes the new geometry.
        w->showNormal();
        w->setGeometry(x, 0, width, area->viewport()->height());
        x += width;
    }
}

void CMainFrame::BringForward() {
    // A hidden or minimized frame is shown maximized before it is raised.
    if (!isVisible() || isMinimized()) showMaximized();
    raise();
    activateWindow();
    SetFocus();
}
