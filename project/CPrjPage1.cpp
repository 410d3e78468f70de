/*
 * Builds the "Structure" page as two boxed forms (exposure periods as rows, development periods as
 * columns) plus an evaluation date field below them, then exchanges and checks the values when the
 * page is left. Every control gets an id when it is built, and OnInitDialog, showEvent and
 * DoDataExchange find the controls by those ids through GetDlgItem. Each length list holds four
 * entries that LengthIndexOf and LengthOfIndex map to months through kPeriodMonths. m_bLocked and
 * m_bShowEvalDate must be set before OnInitDialog runs, because that is where they take effect.
 */
#include "CPrjPage1.h"

#include <algorithm>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Months of each length list index, in MakeLengthList's item order; for example index 3 ("YEARS")
// is 12 months.
constexpr int kPeriodMonths[4] = {1, 3, 6, 12};

// The item order here must match kPeriodMonths, because the list index is what gets stored and
// converted to months.
QComboBox* MakeLengthList(QWidget* parent, int id) {
    auto* box = new QComboBox(parent);
    box->addItems({QStringLiteral("MONTHS"), QStringLiteral("QUARTERS"), QStringLiteral("HALF YEARS"),
                   QStringLiteral("YEARS")});
    CWnd::SetControlId(box, id);
    return box;
}

QLineEdit* MakeEdit(QWidget* parent, int id) {
    auto* edit = new QLineEdit(parent);
    CWnd::SetControlId(edit, id);
    return edit;
}

// The unsigned members go through the framework's integer exchange.
void ExchangeUnsigned(CDataExchange* pDX, int id, unsigned& value) {
    // The value goes through an int for the exchange and is written back only while saving with no
    // failure so far, so a refused entry leaves the member as it was.
    int v = int(value);
    DDX_Text(pDX, id, v);
    if (pDX->m_bSaveAndValidate && !pDX->m_failed) value = unsigned(v);
}

}  // namespace

CPrjPage1::CPrjPage1(int showEvalDate) : CPropertyPage(IDD, QStringLiteral("Structure")), m_bShowEvalDate(showEvalDate) {
    auto* layout = new QVBoxLayout(this);
    auto* rows = new QGroupBox(QStringLiteral("Rows"), this);
    auto* rowForm = new QFormLayout(rows);
    rowForm->addRow(QStringLiteral("Number of exposure periods:"), MakeEdit(rows, IDC_NUM_EXP));
    rowForm->addRow(QStringLiteral("Length of exposure periods:"), MakeLengthList(rows, IDC_EXP_LENGTH));
    rowForm->addRow(QStringLiteral("Year of first exposure period:"), MakeEdit(rows, IDC_FIRST_YEAR));
    rowForm->addRow(QStringLiteral("Interval of first exposure period:"), MakeEdit(rows, IDC_FIRST_INTERVAL));
    auto* prior = new QCheckBox(rows);
    SetControlId(prior, IDC_PRIOR);
    rowForm->addRow(QStringLiteral("First exposure period includes prior:"), prior);
    layout->addWidget(rows);

    auto* cols = new QGroupBox(QStringLiteral("Columns"), this);
    auto* colForm = new QFormLayout(cols);
    colForm->addRow(QStringLiteral("Number of development periods:"), MakeEdit(cols, IDC_NUM_DEV));
    colForm->addRow(QStringLiteral("Length of development periods:"), MakeLengthList(cols, IDC_DEV_LENGTH));
    colForm->addRow(QStringLiteral("Starting period in months:"), MakeEdit(cols, IDC_START_MONTHS));
    layout->addWidget(cols);

    auto* evalForm = new QFormLayout;
    auto* evalLabel = new QLabel(QStringLiteral("Evaluation Date: "), this);
    SetControlId(evalLabel, IDC_EVAL_LABEL);
    evalForm->addRow(evalLabel, MakeEdit(this, IDC_EVAL_DATE));
    layout->addLayout(evalForm);
    layout->addStretch();
    // The fields of the three forms stand in one column: every label takes
    // the widest label's width.
    int widest = 0;
    // The labels are collected across all three forms, so the widest label anywhere sets the
    // minimum width for all of them.
    std::vector<QWidget*> labels;
    for (QFormLayout* form : {rowForm, colForm, evalForm})
        for (int r = 0; r < form->rowCount(); ++r)
            if (QLayoutItem* item = form->itemAt(r, QFormLayout::LabelRole); item && item->widget()) {
                labels.push_back(item->widget());
                widest = std::max(widest, item->widget()->sizeHint().width());
            }
    for (QWidget* label : labels) label->setMinimumWidth(widest);
}

void CPrjPage1::showEvent(QShowEvent* event) {
    CPropertyPage::showEvent(event);
    // The evaluation date stands outside the boxes, whose frames push their
    // fields in: its label takes the difference once the page is laid out.
    QWidget* field = GetDlgItem(IDC_EVAL_DATE);
    QWidget* boxed = GetDlgItem(IDC_NUM_DEV);
    QWidget* label = GetDlgItem(IDC_EVAL_LABEL);
    if (field == nullptr || boxed == nullptr || label == nullptr || layout() == nullptr) return;
    // The layout is activated first so that mapTo reports the final positions. For example, if the
    // boxed field sits at x=150 and the evaluation field at x=140, shift is 10 and the label grows
    // by 10.
    layout()->activate();
    const int shift = boxed->mapTo(this, QPoint(0, 0)).x() - field->mapTo(this, QPoint(0, 0)).x();
    if (shift != 0) {
        // A negative shift narrows the label, but its minimum width is never set below 0.
        label->setMinimumWidth(std::max(0, label->minimumWidth() + shift));
        // A second activation moves the evaluation field to the new label width.
        layout()->activate();
    }
}

int CPrjPage1::LengthIndexOf(int months) {
    // This is a linear search, so for example 6 months gives index 2.
    for (int i = 0; i < 4; ++i)
        if (kPeriodMonths[i] == months) return i;
    return -1;
}

int CPrjPage1::LengthOfIndex(int index) { return index >= 0 && index < 4 ? kPeriodMonths[index] : 0; }

BOOL CPrjPage1::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // Every structure control is disabled while the page is locked; the evaluation date is enabled
    // or disabled separately below.
    for (int id : {IDC_NUM_EXP, IDC_EXP_LENGTH, IDC_FIRST_YEAR, IDC_FIRST_INTERVAL, IDC_PRIOR, IDC_NUM_DEV,
                   IDC_DEV_LENGTH, IDC_START_MONTHS})
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(!m_bLocked);
    QWidget* label = GetDlgItem(IDC_EVAL_LABEL);
    QWidget* edit = GetDlgItem(IDC_EVAL_DATE);
    // The evaluation date and its label are hidden unless m_bShowEvalDate is set.
    label->setVisible(m_bShowEvalDate);
    edit->setVisible(m_bShowEvalDate);
    if (m_bShowEvalDate) {
        // The text is put into the field directly; DoDataExchange does not exchange this field, so
        // m_strEvalDate is never read back from it.
        SetDlgItemText(IDC_EVAL_DATE, m_strEvalDate);
        edit->setEnabled(!m_bLocked);
    }
    return TRUE;
}

// Saving runs DoDataExchange, and its result decides whether the page may be left when a check
// fails.
BOOL CPrjPage1::OnKillActive() { return UpdateData(TRUE); }

void CPrjPage1::DoDataExchange(CDataExchange* pDX) {
    // The first failed check ends the exchange: one message, focus on its control.
    const auto failed = [pDX] { return pDX->m_bSaveAndValidate && pDX->m_failed; };
    ExchangeUnsigned(pDX, IDC_NUM_EXP, m_nNumExp);
    // The bound 1..255 is checked on the value that was just read.
    DDV_MinMaxInt(pDX, int(m_nNumExp), 1, 255);
    if (failed()) return;
    DDX_CBIndex(pDX, IDC_EXP_LENGTH, m_nExpLength);
    ExchangeUnsigned(pDX, IDC_FIRST_YEAR, m_nFirstYear);
    if (failed()) return;
    // The year gets its own message instead of a DDV check, and focus goes to the year field.
    if (pDX->m_bSaveAndValidate && (m_nFirstYear < 1900 || m_nFirstYear > 9999)) {
        AfxMessageBox(QStringLiteral("Please enter year between %1 and %2").arg(1900).arg(9999), MB_ICONEXCLAMATION);
        pDX->Fail(IDC_FIRST_YEAR);
        return;
    }
    ExchangeUnsigned(pDX, IDC_FIRST_INTERVAL, m_nFirstInterval);
    if (failed()) return;
    DDX_Check(pDX, IDC_PRIOR, m_bIncludesPrior);
    ExchangeUnsigned(pDX, IDC_NUM_DEV, m_nNumDev);
    DDV_MinMaxInt(pDX, int(m_nNumDev), 1, 255);
    if (failed()) return;
    DDX_CBIndex(pDX, IDC_DEV_LENGTH, m_nDevLength);
    ExchangeUnsigned(pDX, IDC_START_MONTHS, m_nStartMonths);
    // When loading into the controls the exchange ends here; the checks that compare fields run
    // only while saving.
    if (failed() || !pDX->m_bSaveAndValidate) return;
    // The rules the new project must meet, checked while the sheet is still
    // open, with what would be allowed.
    const int expMonths = LengthOfIndex(m_nExpLength), devMonths = LengthOfIndex(m_nDevLength);
    // A length index outside 0..3 gives 0 months, and then the comparisons are skipped.
    if (expMonths <= 0 || devMonths <= 0) return;
    // For example, exposure in QUARTERS (3) with development in YEARS (12) is refused.
    if (expMonths < devMonths) {
        AfxMessageBox(QStringLiteral("Not enough exposure periods!\nAn exposure period (%1 months) cannot be shorter "
                                     "than a development period (%2 months).")
                          .arg(expMonths)
                          .arg(devMonths),
                      MB_ICONEXCLAMATION);
        pDX->Fail(IDC_EXP_LENGTH);
        return;
    }
    // For example, 7 exposure periods of 12 months give (7-1)*12=72, so 6 development periods of
    // 12 months (72) are refused and 7 (84) pass.
    if ((int(m_nNumExp) - 1) * expMonths >= int(m_nNumDev) * devMonths) {
        // This is the smallest count whose months exceed the start of the last exposure period.
        // For example, 72/3+1 = 25 quarterly periods (75 months) is suggested where 24 (72) fails.
        const int least = (int(m_nNumExp) - 1) * expMonths / devMonths + 1;
        AfxMessageBox(QStringLiteral("Invalid number of development periods!\nThe development periods must reach past "
                                     "the start of the last exposure period: with %1 exposure periods of %2 months, "
                                     "enter at least %3 development periods of %4 months (at most 255).")
                          .arg(m_nNumExp)
                          .arg(expMonths)
                          .arg(least)
                          .arg(devMonths),
                      MB_ICONEXCLAMATION);
        pDX->Fail(IDC_NUM_DEV);
    }
}
