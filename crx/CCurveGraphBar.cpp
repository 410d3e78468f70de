/*
 * Builds the bar above the graph and keeps it in step with the shared working analysis through
 * CrxWindows. The constructor lays out a grid: row 0 holds one coloured check box per curve plus
 * Reset Zoom, and rows 1 and 2 hold each curve's R squared and tail factor under its box, with the
 * fit box beside them. Clicks go straight to CrxWindows. Fill reads the working copy again and
 * rewrites the value labels, so it has to be called after each recalculation to show new results.
 */
#include "CCurveGraphBar.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "CCurveGraphWnd.h"
#include "CrxMessages.h"
#include "CrxWindows.h"
#include "CrxNumbers.h"

CColorCheckButton::CColorCheckButton(const QString& caption, const QColor& color, QWidget* parent)
    : QCheckBox(caption, parent) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color.darker(120));
    palette.setColor(QPalette::ButtonText, color.darker(120));
    setPalette(palette);
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

CCurveGraphBar::CCurveGraphBar(CrxWindows& windows, QWidget* parent) : QWidget(parent), m_windows(windows) {
    AttachWidget(this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    const char* names[kCurveCount] = {"Inverse Power", "Exponential", "Weibull"};
    for (int c = 0; c < kCurveCount; ++c) {
        auto* box = new CColorCheckButton(QString::fromLatin1(names[c]), CurveColor(c));
        box->setChecked(true);
        SetControlId(box, 1001 + c);
        grid->addWidget(box, 0, c + 1);
        // Each box starts checked, and a click only asks CrxWindows to toggle the curve; the box's
        // new state is not passed on.
        QObject::connect(box, &QCheckBox::clicked, this, [this, c] { m_windows.ToggleCurve(c); });
        for (int row = 1; row <= 2; ++row) {
            auto* value = new QLabel;
            value->setMinimumWidth(80);
            // R squared labels take ids 1021+c and tail factor labels 1024+c (curve 2 gets 1023
            // and 1026); Fill finds them by these same ids.
            SetControlId(value, (row == 1 ? 1021 : 1024) + c);
            grid->addWidget(value, row, c + 1);
        }
    }
    grid->addWidget(new QLabel(QStringLiteral("R Squared:")), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Tail Factor:")), 2, 0);
    auto* reset = new QPushButton(QStringLiteral("Reset Zoom"));
    SetControlId(reset, 1028);
    grid->addWidget(reset, 0, kCurveCount + 1);
    QObject::connect(reset, &QPushButton::clicked, this, [this] { m_windows.ResetZoom(); });
    auto* fit = new QCheckBox(QStringLiteral("Fit values less than 1"));
    SetControlId(fit, 1029);
    // The fit box starts from the working analysis's setting, not a fixed default.
    fit->setChecked(m_windows.Working().GetFitNegative());
    grid->addWidget(fit, 1, kCurveCount + 1);
    QObject::connect(fit, &QCheckBox::clicked, this, [this](bool on) { OnFitNegative(on); });
    grid->setColumnStretch(kCurveCount + 2, 1);
    Fill();
}

CCurveGraphBar::~CCurveGraphBar() { DetachWidget(); }

void CCurveGraphBar::Fill() {
    const int p = m_windows.Precision();
    const CTailFactorAnalysis w = m_windows.Working();
    for (int c = 0; c < kCurveCount; ++c) {
        SetDlgItemText(1021 + c, crx::FormatNumber(w.GetRSquared(c), p));
        SetDlgItemText(1024 + c, crx::FormatNumber(w.GetTail(c), p));
    }
}

// Every point's exclusion on every curve is rewritten from IsValueValid under the new setting, so
// exclusions made by hand are replaced. The copy is handed back with SetWorking before Recalculate
// because Working returns a copy.
void CCurveGraphBar::OnFitNegative(bool on) {
    CTailFactorAnalysis w = m_windows.Working();
    w.SetFitNegative(on);
    for (int c = 0; c < kCurveCount; ++c)
        for (int i = 0; i < w.GetNumPoints(); ++i) w.SetExclude(c, i, !w.IsValueValid(w.GetEffectiveValue(c, i)));
    m_windows.SetWorking(w);
    m_windows.Recalculate();
}
