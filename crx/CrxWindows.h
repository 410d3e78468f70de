#pragma once
// What the tail program's windows ask of one another, as one narrow
// interface each window is handed when it is made: the application object
// answers, as it holds the working analysis and knows which frames are open.
// Requests for work (a recalculation, a refresh, a button of the grid bar)
// run once the event at hand has been handled; questions are answered at once.
#include <QObject>
#include <QPointer>

#include <utility>

#include "CTailFactorAnalysis.h"

class CMDIChildWnd;

class CrxWindows {
public:
    // The working analysis every window shows and edits (copies in and out).
    virtual CTailFactorAnalysis Working() const = 0;
    virtual void SetWorking(const CTailFactorAnalysis& analysis) = 0;
    // The decimals the caller asks for (0 without a caller).
    virtual int Precision() const = 0;
    // The curve the grid's tab shows; -1 without a grid window.
    virtual int CurveShown() const = 0;
    // Whether the graph draws the curve (true without a graph window).
    virtual bool IsCurveDrawn(int curve) const = 0;

    // The working analysis is recalculated, then the grid and the graph refreshed.
    virtual void Recalculate() = 0;
    // The grid bar's tab chose a curve: the grid shows it, the graph refreshes.
    virtual void CurveChosen(int curve) = 0;
    // The graph draws the curve, or stops drawing it.
    virtual void ToggleCurve(int curve) = 0;
    // The graph's zoom goes.
    virtual void ResetZoom() = 0;
    // The grid bar's Apply, Reset and Cancel.
    virtual void Apply() = 0;
    virtual void Reset() = 0;
    virtual void Cancel() = 0;
    // A child frame is going: it is no longer asked.
    virtual void Forget(const CMDIChildWnd* frame) = 0;

protected:
    ~CrxWindows() = default;
};

namespace crx {

// Runs work for a window once the event at hand has been handled, as a
// posted message did; nothing runs when the window has gone by then.
template <class Window, class Work>
void Later(Window* window, Work work) {
    if (window == nullptr) return;
    QPointer<QObject> alive(static_cast<QObject*>(window));
    QMetaObject::invokeMethod(
        static_cast<QObject*>(window),
        [alive, window, work = std::move(work)] {
            if (alive) work(window);
        },
        Qt::QueuedConnection);
}

}  // namespace crx
