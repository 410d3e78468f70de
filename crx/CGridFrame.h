#pragma once
// The grid child frame: the curve bar on top, the grid below. It cannot be
// closed on its own; it is forgotten by the windows' owner when destroyed.
#include "CMDIChildWnd.h"

class CCurveGridBar;
class CCurveGridWnd;
class CrxWindows;

class CGridFrame : public CMDIChildWnd {
public:
    explicit CGridFrame(CrxWindows& windows);
    ~CGridFrame() override;

    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    void OnDestroy() override;
    // Closed only with the program, never on its own (its close box, Ctrl+F4).
    void OnClose() override {}
    CCurveGridBar* Bar() const { return m_bar; }
    CCurveGridWnd* Grid() const { return m_grid; }

    // The curve the bar's tab shows (0 before the bar exists).
    int CurveShown() const;
    // The bar and the grid show the working analysis again.
    void Refresh();
    // The grid shows the curve the bar's tab chose.
    void ShowChosenCurve();

private:
    CrxWindows& m_windows;
    bool m_forgotten = false;  // the windows' owner was told the frame went
    CCurveGridBar* m_bar = nullptr;
    CCurveGridWnd* m_grid = nullptr;
};
