/*
 * A two-page property sheet edits a tail-factor option: the first page chooses no tail, a
 * specified value or a fitted curve, and the second sets the fit's cutoff, excluded periods and
 * c-parameter. The sheet copies the option into both pages when it opens. Each page moves its
 * values between members and controls in DoDataExchange and checks them when it loses focus. The
 * first page adds or removes the second page as the fit choice is turned on or off. WriteResults
 * then has each page write its members back, the second only when it was shown.
 */
#include "CKDVFFTailOptionSht.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

#include "CProject.h"
#include "MessageBox.h"

namespace {

// Long help texts wrap, so the page keeps its width rather than growing to fit one line.
QLabel* Wrapped(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The control id lets Radio() and GetDlgItem find the button again, since the pages keep no
// pointer to it.
QRadioButton* IdRadio(QWidget* parent, int id, const QString& text) {
    auto* button = new QRadioButton(text, parent);
    CWnd::SetControlId(button, id);
    return button;
}

// Width is capped at 70 by default so the numeric fields stay narrow.
QLineEdit* IdEdit(QWidget* parent, int id, int width = 70) {
    auto* edit = new QLineEdit(parent);
    CWnd::SetControlId(edit, id);
    edit->setMaximumWidth(width);
    return edit;
}

}  // namespace

// ---- page 1 ----------------------------------------------------------------------------------------------------------

CKDVFFSDFTailOptionPg::CKDVFFSDFTailOptionPg() : CPropertyPage(kTemplateId, QStringLiteral("Tail Factor Option")) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Wrapped(QStringLiteral("The very last cell in the selected development factor array is referred to "
                                             "as the tail factor.  By selecting NONE, it leaves this cell blank."),
                              this));
    auto* none = IdRadio(this, IDC_NONE, QStringLiteral("NONE"));
    auto* specified = IdRadio(this, IDC_SPECIFIED, QStringLiteral("Specified Value (i.e. 1.00)"));
    auto* fit = IdRadio(this, IDC_FIT, QStringLiteral("Calculate by fitting curve through selected development factors"));
    layout->addWidget(none);
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(specified);
    m_value = IdEdit(this, IDC_VALUE);
    valueRow->addWidget(m_value);
    valueRow->addStretch();
    layout->addLayout(valueRow);
    layout->addWidget(fit);
    auto* fitBox = new QGridLayout;
    fitBox->setContentsMargins(24, 0, 0, 0);
    m_curve = new QComboBox(this);
    SetControlId(m_curve, IDC_CURVE);
    // The item order fixes the combo indexes: OnInitDialog sets the index straight from the
    // option's type value, and WriteResult writes the index back as the type.
    for (const char* item : {"Inverse Power", "Exponential", "Weibull", "Select curve based on R2"})
        m_curve->addItem(QString::fromLatin1(item));
    auto* curveLabel = new QLabel(QStringLiteral("Curve"), this);
    curveLabel->setBuddy(m_curve);
    fitBox->addWidget(curveLabel, 0, 0);
    fitBox->addWidget(m_curve, 0, 1);
    auto* showAll = new QCheckBox(QStringLiteral("Show all curves in the Exhibit"), this);
    SetControlId(showAll, IDC_SHOW_ALL);
    auto* fill = new QCheckBox(QStringLiteral("Fill missing cell(s) with fitted SDFs"), this);
    SetControlId(fill, IDC_FILL_MISSING);
    fitBox->addWidget(showAll, 1, 0, 1, 2);
    fitBox->addWidget(fill, 2, 0, 1, 2);
    layout->addLayout(fitBox);
    layout->addStretch();
    // clicked fires on user clicks but not on setChecked, so OnInitDialog has to call ApplyChoice
    // itself.
    for (QRadioButton* b : {none, specified, fit}) connect(b, &QRadioButton::clicked, this, [this] { ApplyChoice(); });
}

QRadioButton* CKDVFFSDFTailOptionPg::Radio(int id) const { return qobject_cast<QRadioButton*>(GetDlgItem(id)); }

void CKDVFFSDFTailOptionPg::DoDataExchange(CDataExchange* pDX) {
    if (pDX->m_bSaveAndValidate) {
        // Fit wins over specified, and with neither checked the choice falls back to 0, the none
        // case.
        m_nChoice = Radio(IDC_FIT)->isChecked() ? 2 : Radio(IDC_SPECIFIED)->isChecked() ? 1 : 0;
    } else {
        Radio(IDC_NONE)->setChecked(m_nChoice == 0);
        Radio(IDC_SPECIFIED)->setChecked(m_nChoice == 1);
        Radio(IDC_FIT)->setChecked(m_nChoice == 2);
    }
    // The value is exchanged whatever the choice, so an unreadable entry in the disabled field
    // still fails the save.
    DDX_Text(pDX, IDC_VALUE, m_dValue);
    if (pDX->m_failed) return;
    // The range is only checked when saving, 0 to 1000 inclusive; on failure the two check boxes
    // are not read.
    if (pDX->m_bSaveAndValidate && (m_dValue < 0.0 || m_dValue > 1000.0)) {
        AfxMessageBox(QStringLiteral("Please enter a number between 0 and 1000."), MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail(IDC_VALUE);
        return;
    }
    DDX_Check(pDX, IDC_SHOW_ALL, m_bShowAll);
    DDX_Check(pDX, IDC_FILL_MISSING, m_bFillMissing);
}

BOOL CKDVFFSDFTailOptionPg::OnInitDialog() {
    // A type outside these three cases leaves the choice and values as the members already hold
    // them.
    const int type = m_option.m_type;
    if (type >= CFFTailOption::INVERSE_POWER && type <= CFFTailOption::BEST_R2) {
        m_nChoice = 2;
        m_nCurve = type;
        m_bShowAll = m_option.m_showAllCurves ? 1 : 0;
        m_bFillMissing = m_option.m_fillMissing ? 1 : 0;
    } else if (type == CFFTailOption::SPECIFIED) {
        m_nChoice = 1;
        m_dValue = m_option.m_specified;
    } else if (type == CFFTailOption::NONE) {
        m_nChoice = 0;
    }
    // The members are set before the base init, and the combo index and ApplyChoice come after it,
    // because ApplyChoice reads the radios rather than m_nChoice.
    CPropertyPage::OnInitDialog();
    m_curve->setCurrentIndex(m_nCurve);
    ApplyChoice();
    return TRUE;
}

void CKDVFFSDFTailOptionPg::ApplyChoice() {
    m_nChoice = Radio(IDC_FIT)->isChecked() ? 2 : Radio(IDC_SPECIFIED)->isChecked() ? 1 : 0;
    m_value->setEnabled(m_nChoice == 1);
    for (int id : {int(IDC_CURVE), int(IDC_SHOW_ALL), int(IDC_FILL_MISSING)}) GetDlgItem(id)->setEnabled(m_nChoice == 2);
    // Outside a CKDVFFTailOptionSht the page only enables controls and adds or removes no page.
    auto* sheet = dynamic_cast<CKDVFFTailOptionSht*>(GetSheet());
    if (sheet == nullptr) return;
    // The second page sits at index 1 only while fit is chosen; testing the page count keeps
    // repeated clicks from adding or removing it twice.
    if (m_nChoice == 2 && sheet->GetPageCount() == 1) sheet->AddPage(&sheet->m_page2);
    else if (m_nChoice != 2 && sheet->GetPageCount() == 2) sheet->RemovePage(1);
}

BOOL CKDVFFSDFTailOptionPg::OnKillActive() {
    if (!UpdateData(TRUE)) return FALSE;
    // The curve combo takes no part in DoDataExchange, so its index is read here, once validation
    // has passed.
    m_nCurve = m_curve->currentIndex();
    return TRUE;
}

void CKDVFFSDFTailOptionPg::WriteResult(CFFTailOption& out) const {
    switch (m_nChoice) {
    case 0:
    case 1:
        // Both choices write m_dValue, so a none option still carries the last value entered, and
        // the curve flags are cleared.
        out.m_type = m_nChoice == 0 ? CFFTailOption::NONE : CFFTailOption::SPECIFIED;
        out.m_specified = m_dValue;
        out.m_showAllCurves = false;
        out.m_fillMissing = false;
        break;
    default:
        // An index of -1, no combo selection, falls back to inverse power; m_specified keeps
        // whatever out held.
        out.m_type = m_nCurve < 0 ? CFFTailOption::INVERSE_POWER : m_nCurve;
        out.m_showAllCurves = m_bShowAll != 0;
        out.m_fillMissing = m_bFillMissing != 0;
        break;
    }
}

// ---- page 2 ----------------------------------------------------------------------------------------------------------

CKDVFFSDFTailCurveParamPg::CKDVFFSDFTailCurveParamPg()
    : CPropertyPage(kTemplateId, QStringLiteral("Tail Factor Parameters")) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Wrapped(QStringLiteral("This option will automatically default the cutoff to 10 periods beyond the "
                                             "latest development period. You can change the variable cutoff age below "
                                             "or apply a fixed cutoff age (in years)."),
                              this));
    auto* cutoffs = new QGridLayout;
    auto* variable = IdRadio(this, IDC_VARIABLE, QStringLiteral("Variable Cutoff:"));
    auto* fixed = IdRadio(this, IDC_FIXED, QStringLiteral("Fixed Cutoff:"));
    cutoffs->addWidget(variable, 0, 0);
    cutoffs->addWidget(IdEdit(this, IDC_VARIABLE_VALUE), 0, 1);
    cutoffs->addWidget(new QLabel(QStringLiteral("periods beyond latest development period"), this), 0, 2);
    cutoffs->addWidget(fixed, 1, 0);
    cutoffs->addWidget(IdEdit(this, IDC_FIXED_VALUE), 1, 1);
    cutoffs->addWidget(new QLabel(QStringLiteral("years"), this), 1, 2);
    cutoffs->setColumnStretch(2, 1);
    layout->addLayout(cutoffs);
    layout->addWidget(Wrapped(QStringLiteral("This option will automatically exclude any development factors <= 1.00.  You "
                                             "can exclude additional points at either the beginning or end of your fit by "
                                             "entering the number of development periods below:"),
                              this));
    auto* excludes = new QGridLayout;
    excludes->addWidget(new QLabel(QStringLiteral("Exclude First "), this), 0, 0);
    excludes->addWidget(IdEdit(this, IDC_EXCLUDE_FIRST), 0, 1);
    excludes->addWidget(new QLabel(QStringLiteral("development periods"), this), 0, 2);
    excludes->addWidget(new QLabel(QStringLiteral("Exclude Last"), this), 1, 0);
    excludes->addWidget(IdEdit(this, IDC_EXCLUDE_LAST), 1, 1);
    excludes->addWidget(new QLabel(QStringLiteral("development periods"), this), 1, 2);
    excludes->setColumnStretch(2, 1);
    layout->addLayout(excludes);
    layout->addWidget(Wrapped(QStringLiteral("This option will automatically default the c-parameter to zero. You may vary "
                                             "this parameter below to attempt to improve your fit for the earlier periods."),
                              this));
    auto* cRow = new QHBoxLayout;
    cRow->addWidget(new QLabel(QStringLiteral("c  = "), this));
    cRow->addWidget(IdEdit(this, IDC_C));
    cRow->addStretch();
    layout->addLayout(cRow);
    layout->addStretch();
    for (QRadioButton* b : {variable, fixed}) connect(b, &QRadioButton::clicked, this, [this] { ApplyChoice(); });
}

QRadioButton* CKDVFFSDFTailCurveParamPg::Radio(int id) const { return qobject_cast<QRadioButton*>(GetDlgItem(id)); }
QLineEdit* CKDVFFSDFTailCurveParamPg::Edit(int id) const { return qobject_cast<QLineEdit*>(GetDlgItem(id)); }

void CKDVFFSDFTailCurveParamPg::DoDataExchange(CDataExchange* pDX) {
    if (pDX->m_bSaveAndValidate) {
        // -1 means neither cutoff radio is checked; CheckCutoff then passes and WriteResult leaves
        // the cutoff untouched.
        m_nChoice = Radio(IDC_VARIABLE)->isChecked() ? 0 : Radio(IDC_FIXED)->isChecked() ? 1 : -1;
    } else {
        // Exclusive groups cannot show "none chosen" otherwise.
        for (int id : {int(IDC_VARIABLE), int(IDC_FIXED)}) Radio(id)->setAutoExclusive(false);
        Radio(IDC_VARIABLE)->setChecked(m_nChoice == 0);
        Radio(IDC_FIXED)->setChecked(m_nChoice == 1);
        for (int id : {int(IDC_VARIABLE), int(IDC_FIXED)}) Radio(id)->setAutoExclusive(true);
    }
    // Each integer field is read and held to 0..1000 in turn; the first failure returns, leaving
    // the later fields and c unexchanged.
    const struct {
        int id;
        int* value;
    } ints[] = {{IDC_VARIABLE_VALUE, &m_nVariable},
                {IDC_FIXED_VALUE, &m_nFixed},
                {IDC_EXCLUDE_FIRST, &m_nExcludeFirst},
                {IDC_EXCLUDE_LAST, &m_nExcludeLast}};
    for (const auto& f : ints) {
        DDX_Text(pDX, f.id, *f.value);
        if (pDX->m_failed) return;
        DDV_MinMaxInt(pDX, *f.value, 0, 1000);
        if (pDX->m_failed) return;
    }
    // c passes through a double for the exchange; the float member changes only after the value
    // passes the -1000..1000 check.
    double c = m_fC;
    DDX_Text(pDX, IDC_C, c);
    if (pDX->m_failed) return;
    if (pDX->m_bSaveAndValidate) {
        if (c < -1000.0 || c > 1000.0) {
            AfxMessageBox(QStringLiteral("Please enter a number between -1000 and 1000."), MB_OK | MB_ICONEXCLAMATION);
            pDX->Fail(IDC_C);
            return;
        }
        m_fC = float(c);
    }
}

BOOL CKDVFFSDFTailCurveParamPg::OnInitDialog() {
    if (m_setting.m_cutoffIsVariable) {
        m_nChoice = 0;
        // The stored cutoff is rounded to the nearest int, so 10.5 shows as 11; only the field of
        // the stored mode gets it, the other keeps its member's prior value.
        m_nVariable = int(std::lround(m_setting.m_cutoff));
    } else {
        m_nChoice = 1;
        m_nFixed = int(std::lround(m_setting.m_cutoff));
    }
    m_nExcludeFirst = m_setting.m_excludeFirst;
    m_nExcludeLast = m_setting.m_excludeLast;
    m_fC = float(m_setting.m_c);
    CPropertyPage::OnInitDialog();
    ApplyChoice();
    return TRUE;
}

void CKDVFFSDFTailCurveParamPg::ApplyChoice() {
    // Each cutoff field is enabled only while its own radio is checked.
    Edit(IDC_VARIABLE_VALUE)->setEnabled(Radio(IDC_VARIABLE)->isChecked());
    Edit(IDC_FIXED_VALUE)->setEnabled(Radio(IDC_FIXED)->isChecked());
}

bool CKDVFFSDFTailCurveParamPg::CheckCutoff() {
    // The check belongs to the application's mode 1; in any other mode any
    // cutoff is taken.
    if (m_pProject == nullptr || m_nChoice < 0 || m_nApplicationMode != 1) return true;
    std::uint16_t generation = 5, numExp = 0, firstYear = 0, firstInterval = 0, n = 0, a = 0;
    PRDLENGTH e{}, d{};
    // A failing project query or a count of zero development periods lets any cutoff through.
    if (m_pProject->GetInfoProject(generation, numExp, e, firstYear, firstInterval, n, d, a) != 0 || n == 0) return true;
    // The last development age in months; the variable cutoff counts
    // development periods beyond it, the fixed one is an age in years.
    const double lastAgeMonths = double(n - 1) * double(d) + double(a);
    if (m_nChoice == 0) {
        // DDV lets 0 through, but in this mode a variable cutoff needs at least one period; the
        // last age plays no part here.
        if (m_nVariable < 1) {
            AfxMessageBox(QString::fromLatin1(kVariableTooSmall), MB_OK);
            return false;
        }
    } else if (lastAgeMonths / 12.0 > double(m_nFixed)) {
        AfxMessageBox(QString::fromLatin1(kFixedTooSmall), MB_OK);
        return false;
    }
    return true;
}

BOOL CKDVFFSDFTailCurveParamPg::OnKillActive() {
    if (!UpdateData(TRUE)) return FALSE;
    // Leaving the page is refused on a field that fails validation or a cutoff that fails the mode
    // check.
    return CheckCutoff() ? TRUE : FALSE;
}

void CKDVFFSDFTailCurveParamPg::WriteResult(CFFCRXSetting& out) const {
    // With m_nChoice at -1 neither branch runs and out keeps its cutoff and mode; the other three
    // values are written in any case.
    if (m_nChoice == 0) {
        out.m_cutoffIsVariable = true;
        out.m_cutoff = m_nVariable;
    } else if (m_nChoice == 1) {
        out.m_cutoffIsVariable = false;
        out.m_cutoff = m_nFixed;
    }
    out.m_excludeFirst = m_nExcludeFirst;
    out.m_excludeLast = m_nExcludeLast;
    out.m_c = double(m_fC);
}

// ---- the sheet -------------------------------------------------------------------------------------------------------

CKDVFFTailOptionSht::CKDVFFTailOptionSht(const CFFTailOption& option, const QString& caption, CWnd* parent,
                                         UINT firstPage)
    : CPropertySheet(caption, parent, firstPage), m_option(option) {
    // Hides the property sheet's Apply Now button.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    AddPage(&m_page1);
    // Both pages start in the sheet; the first page's ApplyChoice removes the second when fit is
    // not chosen.
    AddPage(&m_page2);
}

BOOL CKDVFFTailOptionSht::OnInitDialog() {
    // The pages read these copies in their own OnInitDialog, so they are filled before the base
    // sheet init.
    m_page1.m_option = m_option;
    m_page2.m_setting = m_option.GetTailSettings();
    return CPropertySheet::OnInitDialog();
}

void CKDVFFTailOptionSht::WriteResults(CFFTailOption& out) const {
    m_page1.WriteResult(out);
    // A page never shown never loaded its members from the option, so writing them would replace
    // the tail settings with the members' initial values; skipping it keeps them.
    if (m_page2.WasShown()) m_page2.WriteResult(out.GetTailSettings());
}
