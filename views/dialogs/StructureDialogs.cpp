/*
 * Builds the dialogs of the structural commands in code. Each constructor lays out its controls
 * and gives them the ids that the dialog-item calls and data exchange look up. OnInitDialog fills
 * the controls from public members the caller set, and OnOK or DoDataExchange writes the choice
 * back into those members. Both removal dialogs read the project's labels through Labels and
 * refuse in DoModal, before any window shows, when nothing can be removed; OnInitDialog repeats
 * that check. The two compression dialogs offer the lengths that CompressionChoices gives for the
 * member holding the current length.
 */
#include "StructureDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "CProject.h"
#include "MessageBox.h"

namespace {
// Appends a right-aligned row with OK and Cancel, created by AddButton under the IDOK and IDCANCEL
// ids.
void OkCancel(CDialog* dlg, QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(dlg->AddButton(IDOK, QStringLiteral("OK")));
    row->addWidget(dlg->AddButton(IDCANCEL, QStringLiteral("Cancel")));
    layout->addLayout(row);
    dlg->setMinimumWidth(400);  // wide enough for the title bar's text
}

// Returns the project's labels of the given kind as strings. The list is empty when there is no
// project or when GetLabels returns nonzero, and callers read an empty list as nothing to offer.
// The last argument passed is -1, the value held in all.
QStringList Labels(const CProject* project, LABELTYPES kind) {
    QStringList out;
    if (project == nullptr) return out;
    QSStringArray labels;
    std::string caption;
    const short all = -1;
    if (project->GetLabels(labels, kind, caption, all) != 0) return out;
    for (const std::string& l : labels) out << QString::fromStdString(l);
    return out;
}

// An unsigned field 0..max; the framework's range message on failure.
void ExchangeUnsigned(CDataExchange* pDX, int id, unsigned& value, int max) {
    // The member goes through an int, so the framework's int text exchange and int range check
    // apply to it.
    int v = int(value);
    DDX_Text(pDX, id, v);
    DDV_MinMaxInt(pDX, v, 0, max);
    // The member is written only on save and only while pDX->m_failed is unset, so a refused field
    // keeps its old value.
    if (pDX->m_bSaveAndValidate && !pDX->m_failed) value = unsigned(v);
}
}  // namespace

// ---------------------------------------------------------------- append

CAppendEvalPeriodDlg::CAppendEvalPeriodDlg(CWnd* pParent) : CDialog(kTemplateId, pParent) {
    setWindowTitle(QStringLiteral("Append New Evaluation Period"));
    auto* layout = new QVBoxLayout(this);
    auto* dev = new QCheckBox(QStringLiteral("Continue Adding &Development Periods"), this);
    auto* exp = new QCheckBox(QStringLiteral("Continue Adding &Exposure Periods"), this);
    // These ids tie the check boxes to the DDX_Check calls in DoDataExchange and to the
    // CheckDlgButton and GetDlgItem calls in OnInitDialog.
    SetControlId(dev, IDC_DEVELOPMENT);
    SetControlId(exp, IDC_EXPOSURE);
    layout->addWidget(dev);
    layout->addWidget(exp);
    OkCancel(this, layout);
}

BOOL CAppendEvalPeriodDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Development periods always grow with a new evaluation.
    m_bAddDevelopment = 1;
    // The box is checked and disabled, so it shows and keeps the 1 set above whatever the caller
    // left in the member.
    CheckDlgButton(IDC_DEVELOPMENT, 1);
    GetDlgItem(IDC_DEVELOPMENT)->setEnabled(false);
    return TRUE;
}

void CAppendEvalPeriodDlg::DoDataExchange(CDataExchange* pDX) {
    // Each box moves to or from its member in the direction pDX gives.
    DDX_Check(pDX, IDC_DEVELOPMENT, m_bAddDevelopment);
    DDX_Check(pDX, IDC_EXPOSURE, m_bAddExposure);
}

// ---------------------------------------------------------------- remove evaluations

CRemoveEvalPeriodsDlg::CRemoveEvalPeriodsDlg(CProject* project, CWnd* pParent)
    : CDialog(kTemplateId, pParent), m_pProject(project), m_combo(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Remove Last Evaluation Period(s)"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(this);
    SetControlId(text, IDC_TEXT);
    layout->addWidget(text);
    SetControlId(m_combo, IDC_LIST);
    layout->addWidget(m_combo);
    // This warning is fixed when the dialog is built. The exposure dialog sets its warning in
    // OnInitDialog because its wording depends on the prior row.
    auto* warning = new QLabel(QString::fromLatin1(kRemovalLossWarning), this);
    SetControlId(warning, IDC_WARNING);
    layout->addWidget(warning);
    OkCancel(this, layout);
}

namespace {
// The calendar labels and the index of the newest evaluation that must stay
// (the kernel counts the evaluations that can go, plus one); -1 when none can go.
int LowestKept(const CProject* project, QStringList& labels) {
    labels = Labels(project, LBL_CALENDAR);
    const int last = int(labels.size()) - 1;
    // Removable evaluations are the evaluation count minus one; with no project none are
    // removable.
    const int removable = project ? project->GetEvaluationCount() - 1 : 0;
    const int lowest = last - removable;
    // Example: 6 labels (last = 5) and 4 evaluations give removable = 3 and lowest = 2, so labels
    // 5, 4 and 3 can be offered. With 1 evaluation, removable is 0 and the result is -1.
    return (last < 0 || removable < 1 || lowest < 0) ? -1 : lowest;
}
}  // namespace

// Checks before any window shows; IDCANCEL tells the caller nothing was chosen.
INT_PTR CRemoveEvalPeriodsDlg::DoModal() {
    QStringList labels;
    if (LowestKept(m_pProject, labels) < 0) {
        // Said, rather than offering an empty list whose OK returns 0.
        AfxMessageBox(QStringLiteral("You cannot delete any more evaluation periods."), MB_OK | MB_ICONEXCLAMATION);
        return IDCANCEL;
    }
    return CDialog::DoModal();
}

BOOL CRemoveEvalPeriodsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    QStringList labels;
    // The labels are worked out again here because DoModal does not keep them. If nothing is
    // removable by now, the list is left unfilled and the method returns FALSE.
    const int lowest = LowestKept(m_pProject, labels);
    const int last = int(labels.size()) - 1;
    if (lowest < 0) return FALSE;
    SetDlgItemText(IDC_TEXT, QStringLiteral(" Remove diagonals/calendar periods from %1 to:").arg(labels.at(last)));
    m_combo->clear();
    // Lists the newest label first, down to just above lowest. With last = 5 and lowest = 2 the
    // list is labels 5, 4, 3, so entry n removes n + 1 evaluations.
    for (int i = last; i > lowest; --i) m_combo->addItem(labels.at(i));
    // The remembered m_nIndex is clamped into the list: an index past the end picks the last
    // entry, a negative one the first.
    m_combo->setCurrentIndex(std::clamp(m_nIndex, 0, m_combo->count() - 1));
    return TRUE;
}

void CRemoveEvalPeriodsDlg::OnOK() {
    // With nothing selected, OK does nothing and the dialog stays open.
    if (m_combo->currentIndex() < 0) return;
    m_nIndex = m_combo->currentIndex();
    EndDialog(IDOK);
}

// ---------------------------------------------------------------- remove exposure periods

CRemoveExposurePeriodsDlg::CRemoveExposurePeriodsDlg(CProject* project, CWnd* pParent)
    : CDialog(kTemplateId, pParent), m_pProject(project), m_combo(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Remove Oldest Exposure Period(s)"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(this);
    SetControlId(text, IDC_TEXT);
    layout->addWidget(text);
    SetControlId(m_combo, IDC_LIST);
    layout->addWidget(m_combo);
    auto* warning = new QLabel(this);
    SetControlId(warning, IDC_WARNING);
    layout->addWidget(warning);
    OkCancel(this, layout);
}

INT_PTR CRemoveExposurePeriodsDlg::DoModal() {
    // When the project includes a prior row, the first label is left out of the list.
    const int first = m_pProject != nullptr && m_pProject->GetIncludesPrior() ? 1 : 0;
    // At least one period past first must stay. With a prior row and 2 labels, 2 <= 2 refuses;
    // with 3 labels one entry is offered.
    if (Labels(m_pProject, LBL_EXPOSURE).size() <= first + 1) {
        AfxMessageBox(QStringLiteral("You cannot delete the only exposure period."), MB_OK | MB_ICONEXCLAMATION);
        return IDCANCEL;
    }
    return CDialog::DoModal();
}

BOOL CRemoveExposurePeriodsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const QStringList labels = Labels(m_pProject, LBL_EXPOSURE);
    const bool prior = m_pProject != nullptr && m_pProject->GetIncludesPrior();
    const int first = prior ? 1 : 0;
    if (labels.size() <= first + 1) return FALSE;
    // With a prior row the warning says the data is rolled into it rather than lost.
    SetDlgItemText(IDC_WARNING, QString::fromLatin1(prior ? kRemovalPriorWarning : kRemovalLossWarning));
    SetDlgItemText(IDC_TEXT, QStringLiteral("Remove from %1 to:").arg(labels.at(first)));
    m_combo->clear();
    // Lists the oldest label first and stops before the newest, which always stays. With 5 labels
    // and no prior row the list is labels 0 to 3, and entry n removes n + 1 periods.
    for (int i = first; i < labels.size() - 1; ++i) m_combo->addItem(labels.at(i));
    // The remembered index is clamped into range, as in the evaluation dialog.
    m_combo->setCurrentIndex(std::clamp(m_nIndex, 0, m_combo->count() - 1));
    return TRUE;
}

void CRemoveExposurePeriodsDlg::OnOK() {
    if (m_combo->currentIndex() < 0) return;
    m_nIndex = m_combo->currentIndex();
    EndDialog(IDOK);
}

// ---------------------------------------------------------------- compression

QStringList CompressionChoices(int currentMonths) {
    // Months to the coarser lengths offered: 1 gives Years, Half Years and Quarters; 3 gives Years
    // and Half Years; 6 gives Years. Any other value, 12 included, gives an empty list, so the
    // combo has no selection and OnOK ignores OK.
    switch (currentMonths) {
    case 1: return {QStringLiteral("Years"), QStringLiteral("Half Years"), QStringLiteral("Quarters")};
    case 3: return {QStringLiteral("Years"), QStringLiteral("Half Years")};
    case 6: return {QStringLiteral("Years")};
    default: return {};
    }
}

CCompressColumnsDlg::CCompressColumnsDlg(CWnd* pParent) : CDialog(kTemplateId, pParent), m_combo(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Compress Columns"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* current = new QLabel(this);
    SetControlId(current, IDC_CURRENT);
    form->addRow(QStringLiteral("Current Development Period Length:"), current);
    SetControlId(m_combo, IDC_LENGTH);
    form->addRow(QStringLiteral("New Development Period Length:"), m_combo);
    layout->addLayout(form);
    auto* leave = new QCheckBox(QStringLiteral("Leave &First Column"), this);
    SetControlId(leave, IDC_LEAVE_FIRST);
    layout->addWidget(leave);
    OkCancel(this, layout);
}

BOOL CCompressColumnsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // m_strCurrent, m_bLeaveFirst and m_nCurrentLength come from the caller before DoModal; OnOK
    // writes back m_bLeaveFirst and m_strChosen.
    SetDlgItemText(IDC_CURRENT, m_strCurrent);
    CheckDlgButton(IDC_LEAVE_FIRST, m_bLeaveFirst ? 1 : 0);
    m_combo->clear();
    m_combo->addItems(CompressionChoices(m_nCurrentLength));
    // Preselects the first choice, Years. With no choices the index stays -1 and OK is ignored.
    m_combo->setCurrentIndex(m_combo->count() > 0 ? 0 : -1);
    m_combo->setFocus();
    return TRUE;
}

void CCompressColumnsDlg::OnOK() {
    if (m_combo->currentIndex() < 0) return;
    m_bLeaveFirst = IsDlgButtonChecked(IDC_LEAVE_FIRST) ? 1 : 0;
    m_strChosen = m_combo->currentText();
    EndDialog(IDOK);
}

CCompressRowsDlg::CCompressRowsDlg(CWnd* pParent)
    : CDialog(kTemplateId, pParent), m_combo(new QComboBox(this)), m_mode(new QButtonGroup(this)) {
    setWindowTitle(QStringLiteral("Compress Rows"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* current = new QLabel(this);
    SetControlId(current, IDC_CURRENT);
    form->addRow(QStringLiteral("Current Exposures:"), current);
    SetControlId(m_combo, IDC_LENGTH);
    form->addRow(QStringLiteral("New Exposure Period:"), m_combo);
    layout->addLayout(form);
    auto* byDefault = new QRadioButton(QStringLiteral("&Default Compression"), this);
    auto* user = new QRadioButton(QStringLiteral("&User Defined:"), this);
    SetControlId(byDefault, IDC_DEFAULT);
    SetControlId(user, IDC_USER);
    // Group ids 0 and 1 make the two radio buttons exclusive; OnInitDialog checks button 0.
    m_mode->addButton(byDefault, 0);
    m_mode->addButton(user, 1);
    layout->addWidget(byDefault);
    auto* userRow = new QHBoxLayout;
    userRow->addWidget(user);
    userRow->addWidget(new QLabel(QStringLiteral("Compress"), this));
    auto* ratio = new QLineEdit(this);
    SetControlId(ratio, IDC_RATIO);
    userRow->addWidget(ratio);
    userRow->addWidget(new QLabel(QStringLiteral("  rows into 1 row"), this));
    layout->addLayout(userRow);
    auto* rows = new QFormLayout;
    auto* start = new QLineEdit(this);
    auto* stop = new QLineEdit(this);
    SetControlId(start, IDC_START);
    SetControlId(stop, IDC_STOP);
    rows->addRow(QStringLiteral("Starting Row:"), start);
    rows->addRow(QStringLiteral("Stoping Row:"), stop);
    layout->addLayout(rows);
    OkCancel(this, layout);
    // Clicks go to OnDefault and OnUserDefined, which disable and enable the ratio field.
    connect(byDefault, &QRadioButton::clicked, this, [this] { OnDefault(); });
    connect(user, &QRadioButton::clicked, this, [this] { OnUserDefined(); });
}

BOOL CCompressRowsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_CURRENT, m_strCurrent);
    m_combo->clear();
    m_combo->addItems(CompressionChoices(m_nCurrentLength));
    m_combo->setCurrentIndex(m_combo->count() > 0 ? 0 : -1);
    // Each opening starts in default mode with the ratio field disabled.
    m_mode->button(0)->setChecked(true);
    GetDlgItem(IDC_RATIO)->setEnabled(false);
    m_combo->setFocus();
    return TRUE;
}

void CCompressRowsDlg::DoDataExchange(CDataExchange* pDX) {
    // Limits: a ratio of at most 20 rows into one, and start and stop rows from 0 to 32000.
    ExchangeUnsigned(pDX, IDC_RATIO, m_nRatio, 20);
    ExchangeUnsigned(pDX, IDC_START, m_nStartRow, 32000);
    ExchangeUnsigned(pDX, IDC_STOP, m_nStopRow, 32000);
}

void CCompressRowsDlg::OnDefault() {
    // A ratio of 0 marks default compression. The field shows 0 as well, so the exchange on OK
    // reads 0 back.
    m_nRatio = 0;
    SetDlgItemText(IDC_RATIO, QStringLiteral("0"));
    GetDlgItem(IDC_RATIO)->setEnabled(false);
}

// Only enables the field; the typed ratio is read when OK runs the exchange.
void CCompressRowsDlg::OnUserDefined() { GetDlgItem(IDC_RATIO)->setEnabled(true); }

void CCompressRowsDlg::OnOK() {
    if (m_combo->currentIndex() < 0) return;
    // UpdateData(TRUE) runs DoDataExchange. If any range check fails, the dialog stays open and
    // m_strChosen is left unset.
    if (!UpdateData(TRUE)) return;
    m_strChosen = m_combo->currentText();
    EndDialog(IDOK);
}
