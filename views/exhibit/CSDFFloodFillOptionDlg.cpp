/*
 * Builds and runs the Flood Fill Option dialog: four radio sources (Statistics, Historical
 * Selection, Factor Library Set, None), each with its own fields, plus a button that opens the
 * tail factor sheet. The constructor creates every widget under a control id, and all later code
 * reaches the widgets only through those ids. OnInitDialog copies the rule's data into member
 * fields, DoDataExchange moves those fields to and from the widgets, and OnOK rebuilds a whole
 * rule from them into m_pOption. The tail factor lives in m_tail between the sheet and OnOK.
 * m_bLoading mutes the combo handlers while the code itself changes an index.
 */
#include "CSDFFloodFillOptionDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cerrno>

#include "CAddFactorSetsDlg.h"
#include "CFSLib.h"
#include "CFile.h"
#include "CKDVFFTailOptionSht.h"
#include "ExhibitDialogWidgets.h"
#include "ExhibitServices.h"
#include "MessageBox.h"
#include "ViewSettings.h"

namespace {

// Combo index to stored averaging type code, in the order of the Type combo's items; OnInitDialog
// searches it backwards and OnOK indexes it forwards.
constexpr int kTypeCodes[] = {1, 2, 4};

// A width of 0 leaves the edit unbounded so it can stretch in its grid column; any positive width
// caps it.
QLineEdit* IdEdit(QWidget* parent, int id, int width = 60) {
    auto* edit = new QLineEdit(parent);
    CWnd::SetControlId(edit, id);
    if (width > 0) edit->setMaximumWidth(width);
    return edit;
}

QCheckBox* IdCheck(QWidget* parent, int id, const QString& text = QString()) {
    auto* box = new QCheckBox(text, parent);
    CWnd::SetControlId(box, id);
    return box;
}

}  // namespace

// The caller's rule is copied, so nothing reaches it directly; with a null option m_pOption stays
// null until OnOK builds one.
CSDFFloodFillOptionDlg::CSDFFloodFillOptionDlg(qs::views::ExhibitServices& services,
                                               const CKDVSDFFloodFillOption* option, CProject* project, CWnd* pParent)
    : CDialog(kTemplateId, pParent), m_services(services), m_pProject(project) {
    if (option != nullptr) m_pOption = std::make_unique<CKDVSDFFloodFillOption>(*option);
    auto* layout = new QVBoxLayout(this);

    // Statistics.
    auto* stats = new QRadioButton(QStringLiteral("&Statistics"), this);
    SetControlId(stats, IDC_STATISTICS);
    layout->addWidget(stats);
    auto* statsGrid = new QGridLayout;
    statsGrid->setContentsMargins(24, 0, 0, 0);
    // Seven headings for the seven widgets placed in row 1, columns 0 to 6.
    const char* headings[] = {"Type", "Incl.\nZeros", "Excl.\nHi/Low", "Excl.\nFirst", "Excl.\nLast", "Use\nLast", "Weights"};
    for (int c = 0; c < 7; ++c) statsGrid->addWidget(new QLabel(QString::fromLatin1(headings[c]), this), 0, c);
    auto* type = new QComboBox(this);
    SetControlId(type, IDC_TYPE);
    // This item order must match kTypeCodes.
    for (const char* t : {"Average", "Linear Trend", "Exponential Curve"}) type->addItem(QString::fromLatin1(t));
    auto* weights = new QComboBox(this);
    SetControlId(weights, IDC_WEIGHTS);
    // The weights index is stored as the rule's weighting value as it stands, so the items follow
    // the values 0 to 3.
    for (const char* w : {"NONE", "VOLUME", "TIME", "USER"}) weights->addItem(QString::fromLatin1(w));
    statsGrid->addWidget(type, 1, 0);
    statsGrid->addWidget(IdCheck(this, IDC_INCLUDE_ZEROS), 1, 1);
    statsGrid->addWidget(IdCheck(this, IDC_EXCLUDE_HILO), 1, 2);
    statsGrid->addWidget(IdEdit(this, IDC_EXCLUDE_FIRST), 1, 3);
    statsGrid->addWidget(IdEdit(this, IDC_EXCLUDE_LAST), 1, 4);
    statsGrid->addWidget(IdEdit(this, IDC_USE_LAST), 1, 5);
    statsGrid->addWidget(weights, 1, 6);
    layout->addLayout(statsGrid);
    auto* minRow = new QHBoxLayout;
    minRow->setContentsMargins(24, 0, 0, 0);
    auto* setMin = IdCheck(this, IDC_SET_MIN, QStringLiteral("Set Min SDF to"));
    minRow->addWidget(setMin);
    minRow->addWidget(IdEdit(this, IDC_MIN_VALUE));
    minRow->addStretch();
    auto* tail = new QPushButton(QStringLiteral("Set &Tail Factor..."), this);
    SetControlId(tail, IDC_TAIL);
    minRow->addWidget(tail);
    layout->addLayout(minRow);

    // Historical selection.
    auto* historical = new QRadioButton(QStringLiteral("&Historical Selection"), this);
    SetControlId(historical, IDC_HISTORICAL);
    auto* histRow = new QHBoxLayout;
    histRow->addWidget(historical);
    histRow->addWidget(IdEdit(this, IDC_SELECTION_NUMBER));
    histRow->addWidget(new QLabel(QStringLiteral("Select 1 for latest, 2 for second latest, etc."), this));
    histRow->addStretch();
    layout->addLayout(histRow);
    auto* fillRow = new QHBoxLayout;
    fillRow->setContentsMargins(24, 0, 0, 0);
    fillRow->addWidget(IdCheck(this, IDC_FILL_LAST, QStringLiteral("Fill last cell(s) by spreading tail")));
    layout->addLayout(fillRow);

    // Factor library set.
    auto* set = new QRadioButton(QStringLiteral("&Factor Library Set"), this);
    SetControlId(set, IDC_FACTOR_SET);
    layout->addWidget(set);
    auto* setGrid = new QGridLayout;
    setGrid->setContentsMargins(24, 0, 0, 0);
    // The 256-character limit matches the DDV_MaxChars checks in DoDataExchange.
    auto* library = IdEdit(this, IDC_LIBRARY, 0);
    library->setMaxLength(256);
    auto* setName = IdEdit(this, IDC_FACTOR_SET_NAME, 0);
    setName->setMaxLength(256);
    setGrid->addWidget(qs::views::BuddyLabel(QStringLiteral("Library Name:"), library, this), 0, 0);
    setGrid->addWidget(library, 0, 1);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    SetControlId(browse, IDC_BROWSE);
    setGrid->addWidget(browse, 0, 2);
    setGrid->addWidget(qs::views::BuddyLabel(QStringLiteral("Factor Set Name:"), setName, this), 1, 0);
    setGrid->addWidget(setName, 1, 1);
    layout->addLayout(setGrid);

    auto* none = new QRadioButton(QStringLiteral("&None"), this);
    SetControlId(none, IDC_NONE);
    layout->addWidget(none);
    layout->addLayout(qs::views::OkCancelRow(this));

    // All four sources share one handler, which refills blank fields and re-applies the enable
    // rules.
    for (QRadioButton* b : {stats, historical, set, none}) connect(b, &QRadioButton::clicked, this, [this] { OnSourceClicked(); });
    connect(type, &QComboBox::currentIndexChanged, this, [this] { OnTypeChanged(); });
    connect(weights, &QComboBox::currentIndexChanged, this, [this] { OnWeightsChanged(); });
    connect(setMin, &QCheckBox::clicked, this, [this] { OnSetMinClicked(); });
    connect(tail, &QPushButton::clicked, this, [this] { OnSetTailFactor(); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

CSDFFloodFillOptionDlg::~CSDFFloodFillOptionDlg() = default;

QRadioButton* CSDFFloodFillOptionDlg::Radio(int id) const { return qobject_cast<QRadioButton*>(GetDlgItem(id)); }
QComboBox* CSDFFloodFillOptionDlg::Combo(int id) const { return qobject_cast<QComboBox*>(GetDlgItem(id)); }
QLineEdit* CSDFFloodFillOptionDlg::Edit(int id) const { return qobject_cast<QLineEdit*>(GetDlgItem(id)); }
QCheckBox* CSDFFloodFillOptionDlg::Check(int id) const { return qobject_cast<QCheckBox*>(GetDlgItem(id)); }
QPushButton* CSDFFloodFillOptionDlg::Button(int id) const { return qobject_cast<QPushButton*>(GetDlgItem(id)); }

// Only leading spaces are stripped: "  Paid" gives "Flood Fill Options - Paid", and an empty name
// leaves the caption ending in "- ".
INT_PTR CSDFFloodFillOptionDlg::DoModal(const QString& name) {
    qsizetype lead = 0;
    while (lead < name.size() && name[lead] == QLatin1Char(' ')) ++lead;
    m_strTitle = QStringLiteral("Flood Fill Options - ") + name.mid(lead);
    return CDialog::DoModal();
}

void CSDFFloodFillOptionDlg::DoDataExchange(CDataExchange* pDX) {
    // m_nSource is the index in this list and is also read as the rule type, so the order must
    // follow the type values used in the switch statements. When saving with no radio checked,
    // m_nSource keeps its earlier value.
    const int sources[] = {IDC_STATISTICS, IDC_HISTORICAL, IDC_FACTOR_SET, IDC_NONE};
    if (pDX->m_bSaveAndValidate) {
        for (int i = 0; i < 4; ++i)
            if (Radio(sources[i])->isChecked()) m_nSource = i;
    } else {
        for (int i = 0; i < 4; ++i) Radio(sources[i])->setChecked(m_nSource == i);
    }
    DDX_Check(pDX, IDC_INCLUDE_ZEROS, m_bIncludeZeros);
    DDX_Check(pDX, IDC_EXCLUDE_HILO, m_bExcludeHiLo);
    DDX_Check(pDX, IDC_SET_MIN, m_bSetMin);
    DDX_Check(pDX, IDC_FILL_LAST, m_bFillLast);
    const struct {
        int id;
        int* value;
        int low, high;
    } ints[] = {{IDC_EXCLUDE_FIRST, &m_nExcludeFirst, 0, 1000},
                {IDC_EXCLUDE_LAST, &m_nExcludeLast, 0, 1000},
                {IDC_USE_LAST, &m_nUseLast, 0, 1000},
                {IDC_SELECTION_NUMBER, &m_nSelection, 1, 1000}};
    for (const auto& f : ints) {
        DDX_Text(pDX, f.id, *f.value);
        DDV_MinMaxInt(pDX, *f.value, f.low, f.high);
        // Stops at the first failing field, so later fields are not exchanged on that pass.
        if (pDX->m_failed) return;
    }
    DDX_Text(pDX, IDC_MIN_VALUE, m_dMinValue);
    if (pDX->m_failed) return;
    // Checked only when saving; 0 and 1000 themselves are accepted.
    if (pDX->m_bSaveAndValidate && (m_dMinValue < 0.0 || m_dMinValue > 1000.0)) {
        AfxMessageBox(QStringLiteral("Please enter a number between 0 and 1000."), MB_ICONEXCLAMATION);
        pDX->Fail(IDC_MIN_VALUE);
        return;
    }
    DDX_Text(pDX, IDC_LIBRARY, m_strLibrary);
    DDV_MaxChars(pDX, m_strLibrary, 256);
    DDX_Text(pDX, IDC_FACTOR_SET_NAME, m_strFactorSet);
    DDV_MaxChars(pDX, m_strFactorSet, 256);
}

BOOL CSDFFloodFillOptionDlg::OnInitDialog() {
    // Held true while the loading code sets combo indexes, so OnTypeChanged and OnWeightsChanged
    // ignore those changes.
    m_bLoading = true;
    Combo(IDC_WEIGHTS)->setCurrentIndex(0);
    Combo(IDC_TYPE)->setCurrentIndex(0);
    if (m_pOption != nullptr) {
        m_nSource = m_pOption->GetType();
        switch (m_nSource) {
        case CKDVSDFFloodFillOption::STATISTICS: {
            const CFFStat& s = m_pOption->GetStatData();
            // A stored code that is not in kTypeCodes leaves index -1, so the combo shows nothing;
            // OnOK then stores 0.
            int typeIndex = -1;
            for (int i = 0; i < 3; ++i)
                if (kTypeCodes[i] == s.m_avgType) typeIndex = i;
            Combo(IDC_TYPE)->setCurrentIndex(typeIndex);
            // A weighting outside 0..3 likewise shows no selection, and OnOK's std::max turns it
            // into 0.
            Combo(IDC_WEIGHTS)->setCurrentIndex(s.m_weighting >= 0 && s.m_weighting <= 3 ? s.m_weighting : -1);
            m_bIncludeZeros = s.m_includeZeros;
            m_bExcludeHiLo = s.m_excludeHighLow;
            m_nExcludeFirst = s.m_excludeFirst;
            m_nExcludeLast = s.m_excludeLast;
            m_nUseLast = s.m_useLast;
            m_bSetMin = s.m_setMin;
            m_dMinValue = s.m_minValue;
            // Kept for the tail sheet and written back in OnOK; for any other source m_tail stays
            // at its default.
            m_tail = s.GetTailFactor();
            break;
        }
        case CKDVSDFFloodFillOption::HISTORICAL:
            m_nSelection = m_pOption->GetHistData().m_number;
            m_bFillLast = m_pOption->GetHistData().m_fillLast;
            break;
        case CKDVSDFFloodFillOption::FACTOR_SET:
            m_strLibrary = QString::fromStdString(m_pOption->GetDFLData().GetLibraryName());
            m_strFactorSet = QString::fromStdString(m_pOption->GetDFLData().GetFactorSetName());
            // Kept: a rule confirmed without a new Browse keeps its description.
            m_strLibraryDesc = QString::fromStdString(m_pOption->GetDFLData().GetLibraryDesc());
            break;
        default: break;
        }
    }
    CDialog::OnInitDialog();
    m_bLoading = false;
    // Enabling follows the checked radios and the Set Min box, so it runs only once loading is
    // over.
    ApplyEnableRules();
    setWindowTitle(m_strTitle);
    return TRUE;
}

// DoDataExchange exchanges and range-checks every numeric edit whatever the source, so blanks in
// fields of an unchosen source get defaults here. For example, with Historical checked, a blank
// Exclude First becomes "0", and a blank minimum becomes "1" with Set Min unchecked.
bool CSDFFloodFillOptionDlg::FillBlankFields(bool checkLibrary) {
    auto blank = [this](int id) { return Edit(id)->text().trimmed().isEmpty(); };
    const bool stats = Radio(IDC_STATISTICS)->isChecked();
    if (!stats) {
        for (int id : {IDC_EXCLUDE_FIRST, IDC_EXCLUDE_LAST, IDC_USE_LAST})
            if (blank(id)) Edit(id)->setText(QStringLiteral("0"));
        if (blank(IDC_MIN_VALUE)) {
            Edit(IDC_MIN_VALUE)->setText(QStringLiteral("1"));
            Check(IDC_SET_MIN)->setChecked(false);
        }
    } else if (!Check(IDC_SET_MIN)->isChecked() && blank(IDC_MIN_VALUE)) {
        Edit(IDC_MIN_VALUE)->setText(QStringLiteral("1"));
    }
    if (!Radio(IDC_HISTORICAL)->isChecked() && blank(IDC_SELECTION_NUMBER))
        Edit(IDC_SELECTION_NUMBER)->setText(QStringLiteral("1"));
    // Only OnOK asks for this check; OnSourceClicked passes false and ignores the result.
    if (checkLibrary && Radio(IDC_FACTOR_SET)->isChecked()) {
        if (blank(IDC_LIBRARY)) {
            AfxMessageBox(QStringLiteral("Must enter a Factor Library name."), MB_OK);
            Edit(IDC_LIBRARY)->setFocus();
            return false;
        }
        if (blank(IDC_FACTOR_SET_NAME)) {
            AfxMessageBox(QStringLiteral("Must enter a Factor Set name."), MB_OK);
            Edit(IDC_FACTOR_SET_NAME)->setFocus();
            return false;
        }
    }
    return true;
}

// With None checked all three flags are false, so every source field is disabled.
void CSDFFloodFillOptionDlg::ApplyEnableRules() {
    const bool stats = Radio(IDC_STATISTICS)->isChecked();
    const bool hist = Radio(IDC_HISTORICAL)->isChecked();
    const bool set = Radio(IDC_FACTOR_SET)->isChecked();
    for (int id : {IDC_TYPE, IDC_WEIGHTS, IDC_INCLUDE_ZEROS, IDC_EXCLUDE_HILO, IDC_EXCLUDE_FIRST, IDC_EXCLUDE_LAST,
                   IDC_USE_LAST, IDC_SET_MIN, IDC_TAIL})
        GetDlgItem(id)->setEnabled(stats);
    // The minimum needs both Statistics and a checked Set Min.
    Edit(IDC_MIN_VALUE)->setEnabled(stats && Check(IDC_SET_MIN)->isChecked());
    for (int id : {IDC_SELECTION_NUMBER, IDC_FILL_LAST}) GetDlgItem(id)->setEnabled(hist);
    for (int id : {IDC_LIBRARY, IDC_FACTOR_SET_NAME, IDC_BROWSE}) GetDlgItem(id)->setEnabled(set);
}

void CSDFFloodFillOptionDlg::OnSourceClicked() {
    FillBlankFields(false);
    ApplyEnableRules();
}

void CSDFFloodFillOptionDlg::OnTypeChanged() {
    if (m_bLoading) return;
    const int type = Combo(IDC_TYPE)->currentIndex();
    // Linear Trend (1) and Exponential Curve (2) take no weights, so the weights combo goes back
    // to NONE; the flag keeps OnWeightsChanged out of that reset.
    if (type == 1 || type == 2) {
        m_bLoading = true;
        Combo(IDC_WEIGHTS)->setCurrentIndex(0);
        m_bLoading = false;
    }
}

void CSDFFloodFillOptionDlg::OnWeightsChanged() {
    if (m_bLoading) return;
    const int type = Combo(IDC_TYPE)->currentIndex();
    // Refuses any weighting but NONE while type 1 or 2 is chosen, then puts NONE back and returns
    // focus to the combo.
    if (Combo(IDC_WEIGHTS)->currentIndex() > 0 && (type == 1 || type == 2)) {
        AfxMessageBox(QString::fromLatin1(kWeightsRefused), MB_OK);
        m_bLoading = true;
        Combo(IDC_WEIGHTS)->setCurrentIndex(0);
        m_bLoading = false;
        Combo(IDC_WEIGHTS)->setFocus();
    }
}

void CSDFFloodFillOptionDlg::OnSetMinClicked() {
    // Unchecking Set Min with a blank minimum puts "1" back, the same default that FillBlankFields
    // uses.
    if (!Check(IDC_SET_MIN)->isChecked() && Edit(IDC_MIN_VALUE)->text().trimmed().isEmpty())
        Edit(IDC_MIN_VALUE)->setText(QStringLiteral("1"));
    ApplyEnableRules();
}

void CSDFFloodFillOptionDlg::OnSetTailFactor() {
    // The sheet edits its own copy; a cancel leaves m_tail untouched, and m_tail reaches the rule
    // only through OnOK.
    CKDVFFTailOptionSht sheet(m_tail, QStringLiteral("Flood Fill Option"), nullptr, 0);
    sheet.SetProject(m_pProject);
    // The project and mode feed the sheet's cutoff check on its curve page.
    sheet.SetApplicationMode(m_services.ApplicationMode());
    if (sheet.DoModal() != IDCANCEL) sheet.WriteResults(m_tail);
}

void CSDFFloodFillOptionDlg::OnBrowse() {
    // The active project is preferred; the dialog's own project is used only when there is none.
    CProject* project = m_services.ActiveProject();
    if (project == nullptr) project = m_pProject;
    CAddFactorSetsDlg dialog(m_services, project, 1, this, false, true);
    if (dialog.DoModal() != IDOK) return;
    const QStringList& names = dialog.GetChosenNames();
    // Only the last chosen name is used; a cancel, no choice or an empty last name leaves the
    // fields as they were.
    if (names.isEmpty() || names.last().isEmpty()) return;
    Edit(IDC_LIBRARY)->setText(dialog.GetLibraryName());
    Edit(IDC_FACTOR_SET_NAME)->setText(names.last());
    // Kept so that OnOK stores this description rather than looking one up.
    m_strLibraryDesc = dialog.GetLibraryDescription();
}

void CSDFFloodFillOptionDlg::OnOK() {
    // Blank fields are filled before UpdateData so that the exchange sees numbers in every numeric
    // field.
    if (!FillBlankFields(true)) return;
    if (!UpdateData(TRUE)) return;
    // Starts from the chosen type; only that source's data is filled in below, and the other
    // sources keep the values a new rule gets.
    CKDVSDFFloodFillOption built(m_nSource);
    switch (m_nSource) {
    case CKDVSDFFloodFillOption::STATISTICS: {
        CFFStat& s = built.GetStatData();
        const int type = Combo(IDC_TYPE)->currentIndex();
        // An unselected type (-1) is stored as 0.
        s.m_avgType = type >= 0 && type < 3 ? kTypeCodes[type] : 0;
        s.m_weighting = std::max(0, Combo(IDC_WEIGHTS)->currentIndex());
        s.m_includeZeros = m_bIncludeZeros != 0;
        s.m_excludeHighLow = m_bExcludeHiLo != 0;
        s.m_excludeFirst = m_nExcludeFirst;
        s.m_excludeLast = m_nExcludeLast;
        s.m_useLast = m_nUseLast;
        s.m_setMin = m_bSetMin != 0;
        s.m_minValue = m_dMinValue;
        s.m_tail = m_tail;
        break;
    }
    case CKDVSDFFloodFillOption::HISTORICAL: built.GetHistData() = CFFHistorical(m_nSelection, m_bFillLast); break;
    case CKDVSDFFloodFillOption::FACTOR_SET: {
        // A typed library and set must exist: a rule that names nothing would
        // only fail when the fill runs.
        if (qs::views::Settings().fileMode == 1 || m_services.Store() == nullptr) {
            CFSLib library;
            int error = 0;
            if (library.LoadFile(m_strLibrary.toStdString(), &error) != 0) {
                // A missing library needs no more words; anything else says what is wrong.
                QString text = QStringLiteral("The Factor Library %1 could not be opened.").arg(m_strLibrary);
                // A missing file (ENOENT) or an error code of 0 gets only the first sentence.
                if (error != 0 && error != ENOENT) text += u'\n' + QString::fromStdString(FileErrorSentence(error));
                AfxMessageBox(text, MB_OK);
                Edit(IDC_LIBRARY)->setFocus();
                return;
            }
            CFactorSet* set = nullptr;
            library.GetFactorSet(m_strFactorSet.toStdString(), set);
            if (set == nullptr) {
                AfxMessageBox(QStringLiteral("The Factor Library %1 holds no Factor Set %2.").arg(m_strLibrary, m_strFactorSet),
                              MB_OK);
                Edit(IDC_FACTOR_SET_NAME)->setFocus();
                return;
            }
            // A description already kept from OnInitDialog or Browse wins; the library's own
            // description only fills an empty one.
            if (m_strLibraryDesc.isEmpty()) m_strLibraryDesc = QString::fromStdString(library.GetDescription());
        } else {
            CFSLib library;
            if (!m_services.Store()->GetDFLfromDB(library, m_strLibrary.toStdString())) {
                AfxMessageBox(QStringLiteral("The library %1 is not found").arg(m_strLibrary), MB_OK);
                Edit(IDC_LIBRARY)->setFocus();
                return;
            }
        }
        built.GetDFLData() = CFFDFL(m_strLibrary.toUtf8().constData(), m_strLibraryDesc.toUtf8().constData(),
                                    m_strFactorSet.toUtf8().constData());
        break;
    }
    default: break;
    }
    // A dialog opened without a rule and closed with None leaves GetOption null; an existing rule
    // is replaced as a whole, even by None.
    if (m_pOption == nullptr) {
        if (m_nSource != CKDVSDFFloodFillOption::NONE) m_pOption = std::make_unique<CKDVSDFFloodFillOption>(built);
    } else {
        *m_pOption = built;
    }
    EndDialog(IDOK);
}
