#pragma once
// The tail program's main window: an MDI frame holding the graph and grid
// frames. It recalculates the working analysis and has both windows
// refreshed, runs Apply, Cancel, Reset, Copy and Paste, and watches the
// caller: once the caller's window is gone the program ends. It belongs to
// the application object it is made for.
#include <memory>

#include "CMDIFrameWnd.h"
#include "CTailFactorAnalysis.h"

class CCrxApp;
class CInstanceHeartbeat;

class CStatusBar;
class CToolBar;

class CMainFrame : public CMDIFrameWnd {
public:
    static constexpr UINT_PTR kWatchTimer = 8;
    static constexpr UINT kWatchPeriodMs = 1000;

    explicit CMainFrame(CCrxApp& app);
    ~CMainFrame() override;

    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnClose() override;
    // Child frames stay: they are closed only with the program.
    void OnMDIDestroy(CMDIChildWnd* pChild) override;

    void OnApply();
    void OnCancel();
    void OnReset();
    void OnEditCopy();
    void OnEditPaste();
    bool CanPaste() const;

    void TileVertically();
    void BringForward();

    // The close that follows Apply or Cancel: the window goes away; the
    // program ends at once when nobody holds it, else when its caller lets go.
    void CloseWithoutApply();

    // The working analysis recalculated; the grid and the graph refresh.
    void Recalculate();
    // Starts watching the caller (once it registered its window).
    void StartWatch();

    // The program's presence record (slot 2: the main program holds slot 1),
    // rewritten every second while the frame lives.
    static constexpr int kPresenceSlot = 2;
    const CInstanceHeartbeat* Presence() const { return m_presence.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CTailFactorAnalysis ResetCurve(int curve) const;

    CCrxApp& m_app;
    CToolBar* m_toolBar = nullptr;
    CStatusBar* m_statusBar = nullptr;
    bool m_closing = false;
    std::unique_ptr<CInstanceHeartbeat> m_presence;
};
