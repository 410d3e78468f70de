/*
 * Builds the grid's tabbed bar: one formula panel per curve showing its fitted parameters, with
 * buttons that set the constant and the cutoff and that pass Reset, Apply and Cancel to
 * CrxWindows. Each panel reads the working analysis only in Fill, and CCurveGridBar::Refresh
 * schedules Fill for every panel through crx::Later instead of calling it at once. Switching tabs
 * reports the chosen curve through CurveChosen, and CurveShown reads the current tab back, so tab
 * index and curve index must stay equal.
 */
#include "CCurveGridBar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "CrxDialogs.h"
#include "CrxMessages.h"
#include "CrxWindows.h"
#include "CrxNumbers.h"
#include "MessageBox.h"

namespace {

// Every panel uses this same set of ids for its own controls.
enum : int {
    IDC_A = 1008, IDC_B = 1009, IDC_C = 1010, IDC_RSQUARED = 1006, IDC_CUTOFF = 1014, IDC_FORMULA = 1030,
    IDC_SET_C = 1019, IDC_SET_CUTOFF = 1017, IDC_RESET = 1027, IDC_APPLY = 1028, IDC_CANCEL = 1029,
    IDC_TABS = 1002,
};

}  // namespace

// The text is rich text for a QLabel. fitNegative flips the sign in the first two forms, for
// example curve 1 becomes y = 1 − e^(a + b x). For Weibull it switches to a different expression
// altogether.
QString CurveFormulaText(int curve, bool fitNegative) {
    const QString sign = fitNegative ? QStringLiteral("&minus;") : QStringLiteral("+");
    switch (curve) {
    case 0: return QStringLiteral("y = 1 %1 e<sup>a</sup> (x + c)<sup>&minus;b</sup>").arg(sign);
    case 1: return QStringLiteral("y = 1 %1 e<sup>(a + b x)</sup>").arg(sign);
    default:
        return fitNegative ? QStringLiteral("y = 1 &minus; exp(&minus;e<sup>a</sup> (x + c)<sup>b</sup>)")
                           : QStringLiteral("y = 1 / (1 &minus; exp(&minus;e<sup>a</sup> (x + c)<sup>b</sup>))");
    }
}

CFormulaPanel::CFormulaPanel(int curve, CrxWindows& windows, QWidget* parent)
    : QWidget(parent), m_curve(curve), m_windows(windows) {
    AttachWidget(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("FORMULA:")), 0, 0);
    m_formula = new QLabel;
    m_formula->setTextFormat(Qt::RichText);
    SetControlId(m_formula, IDC_FORMULA);
    grid->addWidget(m_formula, 0, 1, 1, 3);
    auto value = [this](int id) {
        auto* label = new QLabel;
        label->setMinimumWidth(90);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        SetControlId(label, id);
        return label;
    };
    // autoDefault is off so that a focused button does not become the panel's default button.
    auto button = [this](int id, const QString& text) {
        auto* b = new QPushButton(text);
        BindCommandButton(b, id);
        b->setAutoDefault(false);
        return b;
    };
    grid->addWidget(new QLabel(QStringLiteral("a               = ")), 1, 0);
    grid->addWidget(value(IDC_A), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("b               =")), 2, 0);
    grid->addWidget(value(IDC_B), 2, 1);
    QPushButton* setC = button(IDC_SET_C, QStringLiteral("c        ="));
    grid->addWidget(setC, 3, 0);
    QLabel* c = value(IDC_C);
    grid->addWidget(c, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("R squared =")), 1, 2);
    grid->addWidget(value(IDC_RSQUARED), 1, 3);
    grid->addWidget(button(IDC_SET_CUTOFF, QStringLiteral("Cutoff =")), 2, 2);
    grid->addWidget(value(IDC_CUTOFF), 2, 3);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(button(IDC_RESET, QStringLiteral("Reset")));
    buttons->addWidget(button(IDC_APPLY, QStringLiteral("Apply")));
    buttons->addWidget(button(IDC_CANCEL, QStringLiteral("Cancel")));
    buttons->addStretch();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->addLayout(grid, 1);
    row->addLayout(buttons);
    // The exponential curve has no constant.
    if (curve == 1) {
        setC->hide();
        c->hide();
    }
    MapCommand(IDC_SET_C, [this] { OnConstant(); });
    MapCommand(IDC_SET_CUTOFF, [this] { OnCutoff(); });
    MapCommand(IDC_RESET, [this] { m_windows.Reset(); });
    MapCommand(IDC_APPLY, [this] { m_windows.Apply(); });
    MapCommand(IDC_CANCEL, [this] { m_windows.Cancel(); });
}

CFormulaPanel::~CFormulaPanel() { DetachWidget(); }

// Escape acts like the Cancel button, and any other key goes on to QWidget.
void CFormulaPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        m_windows.Cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CFormulaPanel::Fill() {
    const int p = m_windows.Precision();
    const CTailFactorAnalysis w = m_windows.Working();
    // Each value is formatted to the working precision and then trimmed.
    auto show = [this, p](int id, double v) { SetDlgItemText(id, crx::TrimNumber(crx::FormatNumber(v, p))); };
    show(IDC_A, w.GetYIntercept(m_curve));
    show(IDC_B, w.GetSlope(m_curve));
    show(IDC_C, w.GetConstant(m_curve));
    show(IDC_RSQUARED, w.GetRSquared(m_curve));
    show(IDC_CUTOFF, w.GetCutoff(m_curve));
    m_formula->setText(CurveFormulaText(m_curve, w.GetFitNegative()));
}

void CFormulaPanel::OnConstant() {
    CTailFactorAnalysis w = m_windows.Working();
    // The dialog is prefilled with the label's already rounded text and the initial age. OK sets
    // the constant on the copy, which is handed back before recalculating.
    CValueDlg dialog(CValueDlg::Constant, GetDlgItemText(IDC_C), w.GetInitialAge(), this);
    if (dialog.DoModal() != IDOK) return;
    w.SetConstant(m_curve, dialog.m_value);
    m_windows.SetWorking(w);
    m_windows.Recalculate();
}

void CFormulaPanel::OnCutoff() {
    CTailFactorAnalysis w = m_windows.Working();
    CValueDlg dialog(CValueDlg::Cutoff, GetDlgItemText(IDC_CUTOFF), w.GetInitialAge(), this);
    if (dialog.DoModal() != IDOK) return;
    // SetCutoff can refuse a value; then only the message shows, and the working analysis is left
    // as it was.
    if (!w.SetCutoff(m_curve, dialog.m_value)) {
        MessageBox(QString::fromUtf8(crx::kMsgCutoffRefused), QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    m_windows.SetWorking(w);
    m_windows.Recalculate();
}

CCurveGridBar::CCurveGridBar(CrxWindows& windows, QWidget* parent) : QWidget(parent) {
    AttachWidget(this);
    m_tabs = new QTabWidget;
    SetControlId(m_tabs, IDC_TABS);
    const char* names[kCurveCount] = {"Inverse Power", "Exponential", "Weibull"};
    // Tabs are added in curve order, so the index passed to CurveChosen is the curve index.
    for (int i = 0; i < kCurveCount; ++i) {
        auto* panel = new CFormulaPanel(i, windows);
        m_panels.push_back(panel);
        m_tabs->addTab(panel, QString::fromLatin1(names[i]));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    // The lambda holds windows by reference, so that object has to outlive this bar.
    QObject::connect(m_tabs, &QTabWidget::currentChanged, this, [&windows](int index) { windows.CurveChosen(index); });
}

int CCurveGridBar::CurveShown() const { return m_tabs->currentIndex(); }

void CCurveGridBar::Refresh() {
    for (CFormulaPanel* panel : m_panels) crx::Later(panel, [](CFormulaPanel* p) { p->Fill(); });
}

CCurveGridBar::~CCurveGridBar() { DetachWidget(); }
