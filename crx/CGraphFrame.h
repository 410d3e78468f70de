#pragma once
// The graph child frame: the graph bar on top, the graph below, and which
// curves are drawn. It cannot be closed on its own.
#include "CMDIChildWnd.h"

class CCurveGraphBar;
class CCurveGraphWnd;
class CrxWindows;

class CGraphFrame : public CMDIChildWnd {
public:
    explicit CGraphFrame(CrxWindows& windows);
    ~CGraphFrame() override;

    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    void OnDestroy() override;
    // Closed only with the program, never on its own (its close box, Ctrl+F4).
    void OnClose() override {}
    CCurveGraphBar* Bar() const { return m_bar; }
    CCurveGraphWnd* Graph() const { return m_graph; }

    // The graph and its bar show the working analysis again.
    void Refresh();
    bool IsCurveShown(int curve) const { return curve >= 0 && curve < 3 && m_curveShown[curve]; }
    void ToggleCurve(int curve);
    void ResetZoom();

private:
    CrxWindows& m_windows;
    bool m_forgotten = false;  // the windows' owner was told the frame went
    CCurveGraphBar* m_bar = nullptr;
    CCurveGraphWnd* m_graph = nullptr;
    bool m_curveShown[3] = {true, true, true};
};
