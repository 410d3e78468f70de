#pragma once
// The bar above the grid: a tab per curve, each holding the curve's formula
// panel (fitted a, b, c, R squared and cutoff, with the buttons that set the
// constant and the cutoff and run Reset, Apply and Cancel).
#include <QWidget>

#include <vector>

#include "CWnd.h"

class QLabel;
class QPushButton;
class QTabWidget;
class CrxWindows;

class CFormulaPanel : public QWidget, public CWnd {
public:
    CFormulaPanel(int curve, CrxWindows& windows, QWidget* parent = nullptr);
    ~CFormulaPanel() override;
    int Curve() const { return m_curve; }

    void Fill();
    // The buttons' work (public so tests can press them without a person).
    void OnConstant();
    void OnCutoff();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_curve;
    CrxWindows& m_windows;
    QLabel* m_formula;
};

class CCurveGridBar : public QWidget, public CWnd {
public:
    explicit CCurveGridBar(CrxWindows& windows, QWidget* parent = nullptr);
    ~CCurveGridBar() override;

    QTabWidget* Tabs() const { return m_tabs; }
    CFormulaPanel* Panel(int curve) const { return m_panels.at(size_t(curve)); }
    // The curve of the tab shown.
    int CurveShown() const;
    // Every panel shows the working analysis again.
    void Refresh();

private:
    QTabWidget* m_tabs;
    std::vector<CFormulaPanel*> m_panels;
};

// The formula of a curve as rich text, in the form the fit-values-below-1
// switch selects.
QString CurveFormulaText(int curve, bool fitNegative);
