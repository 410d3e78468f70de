/*
 * Builds the five-page "Exhibit Options" sheet (statistics, selections, interpolation, factor
 * sets, exhibit statistics lists) and moves a project's exhibit settings into it and back.
 * LoadFromProject copies project values into public members of each page. Each page shows those
 * members when activated and reads its controls back into them in OnKillActive or its own
 * handlers, so the members, not the widgets, carry the data. StoreToProject writes every member
 * back through the project's setters after the sheet closes with OK, and RunExhibitOptions chains
 * the three steps. The two grid pages keep data in rows 2 through DataRows() + 1.
 */
#include "CExhibitPropertySheet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "CAddFactorSetsDlg.h"
#include "CFSLib.h"
#include "CInterpolationOptionsDlg.h"
#include "CProject.h"
#include "ExhibitDefaultsFiles.h"
#include "ExhibitServices.h"
#include "MessageBox.h"
#include "SpreadsheetControl.h"
#include "ViewSettings.h"

using namespace qs::views;

namespace {

// A page outside a sheet was handed nothing: it behaves as a program without services.
ExhibitServices& PageServices(ExhibitServices* handed) { return handed != nullptr ? *handed : NoExhibitServices(); }

// Parallel tables: the name at index i stands for the code kTypeCodes[i], so TypeText and
// TypeIndexOf map between grid text and the record byte, e.g. code 4 <-> "Exponential Curve" <->
// index 2. Codes absent from the table, such as 0 or 3, have no name.
constexpr const char* kTypeNames[] = {"Average", "Linear Trend", "Exponential Curve"};
constexpr int kTypeCodes[] = {1, 2, 4};
// Indexed by the weight value kept in a record; WeightOf searches from index 1, so the first entry
// is never matched and text that fits no later entry reads as 0.
constexpr const char* kWeightNames[] = {"", "VOLUME", "TIME", "USER"};
constexpr const char* kOrderRange = "Index has to be a number between 0 - 255 (0 means deactivate)";

// Picks the wording of the Save-as-Default questions: file wording when the view settings'
// fileMode is 1, template wording otherwise.
bool FileMode() { return qs::views::Settings().fileMode == 1; }

// Returns the display name of a type code, or an empty string for a code not in kTypeCodes; an
// empty Type cell is what OnNew on the Statistics page takes as a cancelled edit.
QString TypeText(int code) {
    for (int i = 0; i < 3; ++i)
        if (kTypeCodes[i] == code) return QString::fromLatin1(kTypeNames[i]);
    return {};
}

// Maps a name to its table index (not its code), or -1 for empty or unknown text, which callers
// turn into a default.
int TypeIndexOf(const QString& text) {
    for (int i = 0; i < 3; ++i)
        if (text == QLatin1String(kTypeNames[i])) return i;
    return -1;
}

int WeightOf(const QString& text) {
    for (int i = 1; i < 4; ++i)
        if (text == QLatin1String(kWeightNames[i])) return i;
    return 0;
}

// What the grids accept when typed: an integer 0 .. 255; text that is no
// number reads as 0.
bool TypedOrderOk(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) return true;
    // A number must be whole and inside the range: "12" passes, while "12.5" and "256" fail.
    return v >= 0 && v <= 255 && v == std::floor(v);
}

// Any result other than IDNO counts as consent, so only an explicit No stops the write.
bool AskSaveDefault(const QString& text) {
    return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDNO;
}

// Registers the button under a control id, which the GetDlgItem lookups of the pages rely on, and
// wires its click to action; with page as the connection context the connection ends when the page
// is destroyed.
QPushButton* IdButton(CDialog* page, int id, const QString& text, std::function<void()> action) {
    auto* button = new QPushButton(text, page);
    CWnd::SetControlId(button, id);
    QObject::connect(button, &QPushButton::clicked, page, std::move(action));
    return button;
}

// Same id registration as IdButton without a signal; pages reach these controls later through
// GetDlgItem.
QCheckBox* IdCheck(QWidget* parent, int id, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    CWnd::SetControlId(box, id);
    return box;
}

QRadioButton* IdRadio(QWidget* parent, int id, const QString& text) {
    auto* button = new QRadioButton(text, parent);
    CWnd::SetControlId(button, id);
    return button;
}

// Enter on the grid pages would close the sheet; there it only ends an edit.
class EnterSwallower : public QObject {
public:
    using QObject::QObject;
    // Consumes Return and Enter key presses that reach the watched page by returning true; every
    // other event passes on unchanged.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
};

// The grid with its buttons at the right, as both grid pages lay it out.
OptionsGrid* MakeGrid(CPropertyPage* page, QHBoxLayout* row, int staticId) {
    // The grid is parented to the page and carries the given control id like any other control of
    // the page.
    auto* grid = new OptionsGrid(page);
    grid->CreateInParent(nullptr);
    CWnd::SetControlId(grid, staticId);
    // Wide enough for every column of the statistics (about 90 characters),
    // so the sheet opens with nothing hidden behind a scroll bar.
    grid->setMinimumSize(std::max(420, grid->fontMetrics().averageCharWidth() * 92), 180);
    row->addWidget(grid, 1);
    return grid;
}

}  // namespace

// ---- Statistics ------------------------------------------------------------------------------------------------------

CExhibitPropertyPage1::CExhibitPropertyPage1() : CPropertyPage(kTemplateId, QStringLiteral("Statistics")) {
    // Lays out the grid with New/Modify/Delete beside it and the two checkboxes below; Modify and
    // Delete are kept as members because UpdateButtons toggles them with the active row.
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_grid = MakeGrid(this, row, IDC_GRID);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(IdButton(this, IDC_NEW, QStringLiteral("&New"), [this] { OnNew(); }));
    m_modify = IdButton(this, IDC_MODIFY, QStringLiteral("&Modify"), [this] { OnModify(); });
    m_delete = IdButton(this, IDC_DELETE, QStringLiteral("&Delete"), [this] { OnDelete(); });
    buttons->addWidget(m_modify);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(IdButton(this, IDC_SAVE_DEFAULT, QStringLiteral("&Save as Default..."), [this] { OnSaveAsDefault(); }));
    row->addLayout(buttons);
    layout->addLayout(row);
    m_excludePrior = IdCheck(this, IDC_EXCLUDE_PRIOR, QStringLiteral("Exclude Prior row from all statistics"));
    // Stays disabled until OnSetActive applies m_bPriorRowEnabled, which LoadFromProject decides.
    m_excludePrior->setEnabled(false);
    m_abbreviate = IdCheck(this, IDC_ABBREVIATE, QStringLiteral("Abbreviate Labels"));
    layout->addWidget(m_excludePrior);
    layout->addWidget(m_abbreviate);
    // The filter object is parented to the page, so Qt deletes it with the page.
    installEventFilter(new EnterSwallower(this));
    m_grid->activeCellMoved = [this] { UpdateButtons(); };
    // Double-clicks outside rows 2..DataRows() + 1 are ignored, the same range every handler
    // treats as data.
    m_grid->doubleClicked = [this](int row, int) {
        if (row >= 2 && row <= m_grid->DataRows() + 1) OnModify();
    };
    // The grid asks this hook about typed text; CheckTypedOrder shows the range message and
    // returns false for text the order rule rejects.
    m_grid->checkTyped = [this](const QString& text) { return CheckTypedOrder(text); };
}

// Columns are set up once, on first activation, and filled from m_defs then; later activations
// keep the grid as the user left it.
void CExhibitPropertyPage1::SetUpGrid() {
    if (m_gridReady) return;
    m_gridReady = true;
    // The second list gives one width per column in header order; the column numbers 1..9 used by
    // WriteRow and RowRecord follow this order.
    m_grid->SetUpColumns({QStringLiteral("Order"), QStringLiteral("Type"), QStringLiteral("Incl.\r\nZeros"),
                          QStringLiteral("Excl.\r\nHi/Low"), QStringLiteral("Excl.\r\nFirst"),
                          QStringLiteral("Excl.\r\nLast"), QStringLiteral("Use\r\nLast"), QStringLiteral("Weights"),
                          QStringLiteral("Incl.\r\nGraph")},
                         {8, 18, 8, 9, 8, 8, 8, 11, 9});
    FillGrid();
}

void CExhibitPropertyPage1::FillGrid() {
    // Sizes the grid to one data row per record before writing; record i goes to row i + 2.
    m_grid->SetDataRows(int(m_defs.size()));
    for (std::size_t i = 0; i < m_defs.size(); ++i) WriteRow(int(i) + 2, m_defs[i]);
}

// Writes a record's nine bytes to columns 1..9: numbers for order and the three counts, "X" or
// blank for the four flags, names for type and weight. A weight of 4 or more is written blank.
void CExhibitPropertyPage1::WriteRow(int row, const CStatistics::Record& r) {
    qs::ss::SpreadsheetControl* ctrl = m_grid->Ctrl();
    ctrl->SetNumber(row, 1, r[0]);
    m_grid->SetCellText(row, 2, TypeText(r[1]));
    m_grid->SetCellText(row, 3, r[2] ? QStringLiteral("X") : QString());
    m_grid->SetCellText(row, 4, r[3] ? QStringLiteral("X") : QString());
    ctrl->SetNumber(row, 5, r[4]);
    ctrl->SetNumber(row, 6, r[5]);
    ctrl->SetNumber(row, 7, r[6]);
    m_grid->SetCellText(row, 8, r[7] < 4 ? QString::fromLatin1(kWeightNames[r[7]]) : QString());
    m_grid->SetCellText(row, 9, r[8] ? QStringLiteral("X") : QString());
}

// Reverses WriteRow for one row. Numeric cells are truncated and clamped to a byte, e.g. 3.9 -> 3,
// 300 -> 255, -2 -> 0; a flag is set only when its cell reads exactly "X"; an unknown or empty
// Type becomes code 1, an unknown Weight 0.
CStatistics::Record CExhibitPropertyPage1::RowRecord(int row) const {
    qs::ss::SpreadsheetControl* ctrl = m_grid->Ctrl();
    auto byte = [&](int col) {
        double v = 0;
        ctrl->GetNumber(row, col, v);
        return static_cast<unsigned char>(std::clamp(std::trunc(v), 0.0, 255.0));
    };
    auto flag = [&](int col) { return static_cast<unsigned char>(m_grid->Text(row, col) == QLatin1String("X")); };
    CStatistics::Record r{};
    r[0] = byte(1);
    const int type = TypeIndexOf(m_grid->Text(row, 2));
    r[1] = static_cast<unsigned char>(type < 0 ? 1 : kTypeCodes[type]);
    r[2] = flag(3);
    r[3] = flag(4);
    r[4] = byte(5);
    r[5] = byte(6);
    r[6] = byte(7);
    r[7] = static_cast<unsigned char>(WeightOf(m_grid->Text(row, 8)));
    r[8] = flag(9);
    return r;
}

// Applies the members loaded by LoadFromProject, or kept from the last OnKillActive, to the
// checkboxes each time the page is shown.
BOOL CExhibitPropertyPage1::OnSetActive() {
    SetUpGrid();
    m_excludePrior->setEnabled(m_bPriorRowEnabled != 0);
    m_excludePrior->setChecked(m_bExcludePrior != 0);
    m_abbreviate->setChecked(m_bAbbreviate != 0);
    UpdateButtons();
    // Focus is given on a later event-loop pass, after the sheet has finished showing the page;
    // with the grid as context the call is dropped if the grid is gone by then.
    QTimer::singleShot(0, m_grid, [grid = m_grid] { grid->Ctrl()->setFocus(); });
    return TRUE;
}

// Sorts the grid rows first and then rebuilds m_defs from top to bottom, so the stored records
// follow the sorted grid order rather than the order of entry.
void CExhibitPropertyPage1::ReadGrid() {
    m_grid->SortByOrder();
    m_defs.clear();
    for (int row = 2; row <= m_grid->DataRows() + 1; ++row) m_defs.push_back(RowRecord(row));
}

BOOL CExhibitPropertyPage1::OnKillActive() {
    // An open cell edit is committed first; otherwise the value being typed would be missing from
    // the records read below.
    if (m_grid->Ctrl()->IsEditing()) m_grid->Ctrl()->EndEdit();
    m_bExcludePrior = m_excludePrior->isChecked() ? 1 : 0;
    m_bAbbreviate = m_abbreviate->isChecked() ? 1 : 0;
    ReadGrid();
    return TRUE;
}

// Modify and Delete are enabled only while the active cell sits on a data row; that row is then
// selected as a whole.
void CExhibitPropertyPage1::UpdateButtons() {
    // If SelectRow moves the active cell it calls back into this method through activeCellMoved;
    // m_moving turns that nested call into a no-op.
    if (m_moving) return;
    const int row = m_grid->ActiveRow();
    const bool data = row >= 2 && row <= m_grid->DataRows() + 1;
    m_modify->setEnabled(data);
    m_delete->setEnabled(data);
    if (data) {
        m_moving = true;
        m_grid->SelectRow(row);
        m_moving = false;
    }
}

// Passes on the verdict of TypedOrderOk and shows kOrderRange when rejecting, so the user sees the
// allowed range.
bool CExhibitPropertyPage1::CheckTypedOrder(const QString& text) {
    if (TypedOrderOk(text)) return true;
    AfxMessageBox(QString::fromLatin1(kOrderRange), MB_OK);
    return false;
}

// Appends a row whose order is one above the largest order present, e.g. orders 1, 3, 2 give 4 and
// an empty grid gives 1, then opens the statistic editor on it.
void CExhibitPropertyPage1::OnNew() {
    double largest = 0;
    for (int row = 2; row <= m_grid->DataRows() + 1; ++row) {
        double v = 0;
        m_grid->Ctrl()->GetNumber(row, 1, v);
        largest = std::max(largest, v);
    }
    const int row = m_grid->DataRows() + 2;
    m_grid->SetDataRows(m_grid->DataRows() + 1);
    m_grid->Ctrl()->SetNumber(row, 1, largest + 1);
    // OnModify works on the active row, so the new row must be selected before it is called.
    m_grid->SelectRow(row);
    OnModify();
    // A cancelled editor leaves the row without a type: it goes again.
    if (m_grid->Text(row, 2).isEmpty()) {
        // Example: with two data rows the new row is 4; after a cancel it is deleted and row 3
        // selected. On an empty grid row 2 goes and row 1 is selected, which is no data row, so
        // UpdateButtons disables Modify and Delete.
        m_grid->Ctrl()->DeleteRows(row, row);
        m_grid->SetDataRows(m_grid->DataRows() - 1);
        m_grid->SelectRow(std::max(1, row - 1));
    }
    UpdateButtons();
}

// Copies the active row into a StatisticDefinition, lets the services edit it, and writes the
// result back only when EditStatistic returns true; a false return leaves the row untouched.
void CExhibitPropertyPage1::OnModify() {
    const int row = m_grid->ActiveRow();
    if (row < 2 || row > m_grid->DataRows() + 1) return;
    StatisticDefinition def;
    double v = 0;
    m_grid->Ctrl()->GetNumber(row, 1, v);
    // Cell numbers are truncated toward zero by the int conversion; unknown type text gives
    // typeIndex -1.
    def.order = int(v);
    def.typeIndex = TypeIndexOf(m_grid->Text(row, 2));
    def.includeZeros = m_grid->Text(row, 3) == QLatin1String("X");
    def.excludeHighLow = m_grid->Text(row, 4) == QLatin1String("X");
    auto number = [&](int col) {
        double x = 0;
        m_grid->Ctrl()->GetNumber(row, col, x);
        return int(x);
    };
    def.excludeFirst = number(5);
    def.excludeLast = number(6);
    def.useLast = number(7);
    def.weights = WeightOf(m_grid->Text(row, 8));
    def.includeInGraph = m_grid->Text(row, 9) == QLatin1String("X");
    if (!PageServices(m_pServices).EditStatistic(def)) return;
    CStatistics::Record r{};
    // Each edited value is clamped to what a record byte and the tables hold: order and counts to
    // 0..255, weights to 0..3. A typeIndex outside 0..2 becomes code 0, which TypeText shows as an
    // empty cell, so on a new row OnNew removes it like a cancel.
    r[0] = static_cast<unsigned char>(std::clamp(def.order, 0, 255));
    r[1] = static_cast<unsigned char>(def.typeIndex >= 0 && def.typeIndex < 3 ? kTypeCodes[def.typeIndex] : 0);
    r[2] = def.includeZeros ? 1 : 0;
    r[3] = def.excludeHighLow ? 1 : 0;
    r[4] = static_cast<unsigned char>(std::clamp(def.excludeFirst, 0, 255));
    r[5] = static_cast<unsigned char>(std::clamp(def.excludeLast, 0, 255));
    r[6] = static_cast<unsigned char>(std::clamp(def.useLast, 0, 255));
    r[7] = static_cast<unsigned char>(std::clamp(def.weights, 0, 3));
    r[8] = def.includeInGraph ? 1 : 0;
    WriteRow(row, r);
}

// Deletes the active data row and keeps a data row selected when one remains: the row that moved
// up into its place, or the previous one when the last row went.
void CExhibitPropertyPage1::OnDelete() {
    const int row = m_grid->ActiveRow();
    const int last = m_grid->DataRows() + 1;
    if (row < 2 || row > last) return;
    m_grid->Ctrl()->DeleteRows(row, row);
    m_grid->SetDataRows(m_grid->DataRows() - 1);
    // Example: with three data rows (last = 4), deleting row 4 selects 3 and deleting row 2
    // selects 2, which now holds the former row 3.
    m_grid->SelectRow(row == last ? row - 1 : row);
    UpdateButtons();
    m_grid->Ctrl()->setFocus();
}

// Asks first; only on consent is the grid read, which also sorts it, and m_defs written as the
// statistics default. The checkboxes are not part of this default.
void CExhibitPropertyPage1::OnSaveAsDefault() {
    const QString text =
        FileMode() ? QStringLiteral("Do you want to change default for statistics?\nThis default will be loaded with all "
                                    "new files. ")
                   : QStringLiteral("Do you want to change default for statistics?\nThis default will be loaded with all "
                                    "new templates created with [Default Template Settings] option.");
    if (!AskSaveDefault(text)) return;
    ReadGrid();
    defaults::WriteStats(PageServices(m_pServices).WorkingDirectory(), m_defs);
}

// ---- Selections ------------------------------------------------------------------------------------------------------

CExhibitPropertyPage3::CExhibitPropertyPage3() : CPropertyPage(kTemplateId, QStringLiteral("Selections")) {
    // The two ultimate checkboxes sit indented under Selections and the count field beside
    // Historical selections; clicking either parent checkbox re-runs ApplyEnableRules so the
    // dependants follow at once.
    auto* layout = new QVBoxLayout(this);
    auto* selected = IdCheck(this, IDC_SELECTED, QStringLiteral("&Selections"));
    layout->addWidget(selected);
    auto* indented = new QVBoxLayout;
    indented->setContentsMargins(24, 0, 0, 0);
    indented->addWidget(IdCheck(this, IDC_AGE, QStringLiteral("&Age-to-ultimate")));
    indented->addWidget(IdCheck(this, IDC_RATIO, QStringLiteral("&Ratio-to-ultimate")));
    layout->addLayout(indented);
    layout->addWidget(IdCheck(this, IDC_BLANK, QStringLiteral("Provide &blank selected line")));
    auto* historical = IdCheck(this, IDC_HISTORICAL, QStringLiteral("&Historical selections"));
    auto* row = new QHBoxLayout;
    row->addWidget(historical);
    m_count = new QLineEdit(this);
    SetControlId(m_count, IDC_COUNT);
    m_count->setMaximumWidth(50);
    row->addWidget(m_count);
    row->addWidget(new QLabel(QStringLiteral("( 1-12 prior periods )"), this));
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(IdButton(this, IDC_SAVE_DEFAULT, QStringLiteral("&Save as Default..."), [this] { OnSaveAsDefault(); }));
    layout->addLayout(bottom);
    connect(selected, &QCheckBox::clicked, this, [this] { ApplyEnableRules(); });
    connect(historical, &QCheckBox::clicked, this, [this] { ApplyEnableRules(); });
}

// Looks a checkbox up by control id; qobject_cast yields null unless the id belongs to a checkbox
// made by IdCheck on this page.
QCheckBox* CExhibitPropertyPage3::Check(int id) const { return qobject_cast<QCheckBox*>(GetDlgItem(id)); }

// Moves the five flags between members and checkboxes in both directions; the count field is
// handled apart below.
void CExhibitPropertyPage3::DoDataExchange(CDataExchange* pDX) {
    DDX_Check(pDX, IDC_SELECTED, m_bShowSelected);
    DDX_Check(pDX, IDC_RATIO, m_bShowRatio);
    DDX_Check(pDX, IDC_AGE, m_bShowAge);
    DDX_Check(pDX, IDC_BLANK, m_bShowBlank);
    DDX_Check(pDX, IDC_HISTORICAL, m_bShowHistorical);
    // Loading: the count is shown only while historical selections are on, so a switched-off
    // option shows an empty field.
    if (!pDX->m_bSaveAndValidate) {
        m_count->setText(m_bShowHistorical ? QString::number(m_nHistoricalCount) : QString());
        return;
    }
    // Saving with historical selections off stores 0 and skips validation, so an empty or
    // unreadable count field cannot hold the user on the page.
    if (!m_bShowHistorical) {
        m_nHistoricalCount = 0;
        return;
    }
    int count = 0;
    // A count that fails to convert stops here, before the range check; m_nHistoricalCount is
    // replaced only when both checks pass, e.g. "5" stores 5 while "13" fails the range check and
    // keeps the old value.
    DDX_Text(pDX, IDC_COUNT, count);
    if (pDX->m_failed) return;
    DDV_MinMaxInt(pDX, count, 1, 12);
    if (!pDX->m_failed) m_nHistoricalCount = count;
}

// Age and ratio may only be on while Selections is on; switching Selections off clears them. The
// count field is enabled only with Historical selections and cleared when that is off.
void CExhibitPropertyPage3::ApplyEnableRules() {
    const bool selected = Check(IDC_SELECTED)->isChecked();
    for (int id : {IDC_AGE, IDC_RATIO}) {
        if (!selected) Check(id)->setChecked(false);
        Check(id)->setEnabled(selected);
    }
    const bool historical = Check(IDC_HISTORICAL)->isChecked();
    if (!historical) m_count->clear();
    m_count->setEnabled(historical);
}

// Re-applies the dependencies each time the page is shown, from the current checkbox states.
BOOL CExhibitPropertyPage3::OnSetActive() {
    ApplyEnableRules();
    return TRUE;
}

// UpdateData(TRUE) runs DoDataExchange in save mode, and its result is the page's answer, so a
// count outside 1..12 keeps the user on this page.
BOOL CExhibitPropertyPage3::OnKillActive() { return UpdateData(TRUE); }

// The question comes before validation; after a Yes, a failed UpdateData writes nothing, and
// otherwise the just-exchanged members are written.
void CExhibitPropertyPage3::OnSaveAsDefault() {
    const QString text =
        FileMode() ? QStringLiteral("Do you want to change default for selections?\nThis change will only affect all new "
                                    "files. It will not affect the current file.")
                   : QStringLiteral("Do you want to change default for selections?\nThis change will only affect all new "
                                    "templates. It will not affect the current template.");
    if (!AskSaveDefault(text)) return;
    if (!UpdateData(TRUE)) return;
    defaults::WriteSelections(PageServices(m_pServices).WorkingDirectory(), {m_bShowSelected, m_bShowRatio, m_bShowAge, m_bShowBlank,
                                                               m_bShowHistorical, m_nHistoricalCount});
}

// ---- Interpolation ---------------------------------------------------------------------------------------------------

CExhibitInterpolationPropertyPage::CExhibitInterpolationPropertyPage()
    : CPropertyPage(kTemplateId, QStringLiteral("Interpolation")) {
    // Same grid-and-buttons layout as Statistics, with Period and Adjustment radio groups and
    // three checkboxes below; each radio pair has its group box as parent, which makes the pair
    // mutually exclusive.
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_grid = MakeGrid(this, row, IDC_GRID);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(IdButton(this, IDC_NEW, QStringLiteral("&New"), [this] { OnNew(); }));
    buttons->addWidget(IdButton(this, IDC_MODIFY, QStringLiteral("&Modify"), [this] { OnModify(); }));
    buttons->addWidget(IdButton(this, IDC_DELETE, QStringLiteral("&Delete"), [this] { OnDelete(); }));
    buttons->addStretch();
    buttons->addWidget(IdButton(this, IDC_SAVE_DEFAULT, QStringLiteral("&Save as Default..."), [this] { OnSaveAsDefault(); }));
    row->addLayout(buttons);
    layout->addLayout(row);
    auto* options = new QHBoxLayout;
    auto* period = new QGroupBox(QStringLiteral("Period"), this);
    auto* periodBox = new QVBoxLayout(period);
    periodBox->addWidget(IdRadio(period, IDC_ACCIDENT, QStringLiteral("A&ccident")));
    periodBox->addWidget(IdRadio(period, IDC_POLICY, QStringLiteral("P&olicy")));
    auto* adjustment = new QGroupBox(QStringLiteral("Adjustment"), this);
    auto* adjustmentBox = new QVBoxLayout(adjustment);
    adjustmentBox->addWidget(IdRadio(adjustment, IDC_FULL_PERIOD, QStringLiteral("&Full period ultimate")));
    adjustmentBox->addWidget(IdRadio(adjustment, IDC_PARTIAL_PERIOD, QStringLiteral("&Partial period ultimate")));
    options->addWidget(period);
    options->addWidget(adjustment);
    auto* checks = new QVBoxLayout;
    checks->addWidget(IdCheck(this, IDC_DISPLAY, QStringLiteral("Display &interpolation on exhibits")));
    checks->addWidget(IdCheck(this, IDC_ABBREVIATE, QStringLiteral("A&bbreviate labels")));
    checks->addWidget(IdCheck(this, IDC_USE_IN_METHODS, QStringLiteral("&Use interpolated factors in methods")));
    options->addLayout(checks);
    layout->addLayout(options);
    installEventFilter(new EnterSwallower(this));
    m_grid->doubleClicked = [this](int row, int) {
        if (row >= 2 && row <= m_grid->DataRows() + 1) OnModify();
    };
    // Applies the same order rule and message as CheckTypedOrder on the Statistics page.
    m_grid->checkTyped = [](const QString& text) {
        if (TypedOrderOk(text)) return true;
        AfxMessageBox(QString::fromLatin1(kOrderRange), MB_OK);
        return false;
    };
}

// Lookups by control id as on the Selections page; each yields null unless the id belongs to a
// control of that kind created here.
QCheckBox* CExhibitInterpolationPropertyPage::Check(int id) const { return qobject_cast<QCheckBox*>(GetDlgItem(id)); }
QRadioButton* CExhibitInterpolationPropertyPage::Radio(int id) const {
    return qobject_cast<QRadioButton*>(GetDlgItem(id));
}

// Sets up the three columns on first use, then rewrites every data row from m_selections, row i +
// 2 for selection i; it serves both the first fill and the redisplay after ReadGrid has sorted.
void CExhibitInterpolationPropertyPage::FillGrid() {
    if (!m_gridReady) {
        m_gridReady = true;
        m_grid->SetUpColumns({QStringLiteral("Order"), QStringLiteral("Curve Fit"), QStringLiteral("Input")}, {16, 32, 32});
    }
    m_grid->SetDataRows(int(m_selections.size()));
    for (std::size_t i = 0; i < m_selections.size(); ++i) {
        const int row = int(i) + 2;
        m_grid->Ctrl()->SetNumber(row, 1, m_selections[i].GetOrder());
        m_grid->SetCellText(row, 2, QString::fromStdString(CInterpolationUtil::GetCurveLabel(m_selections[i].GetCurveType(), 0)));
        m_grid->SetCellText(row, 3, QString::fromStdString(CInterpolationUtil::GetInputLabel(m_selections[i].GetInputType(), 0)));
    }
}

// The grid is filled only on the first activation, so later activations keep unsaved grid edits;
// radios and checkboxes are set from the members each time.
BOOL CExhibitInterpolationPropertyPage::OnSetActive() {
    if (!m_gridReady) FillGrid();
    // Each pair follows one member: any period other than PERIOD_ACCIDENT checks Policy, any
    // adjustment other than ADJ_FULL_PERIOD_ULTIMATE checks Partial.
    Radio(IDC_ACCIDENT)->setChecked(m_period == PERIOD_ACCIDENT);
    Radio(IDC_POLICY)->setChecked(m_period != PERIOD_ACCIDENT);
    Radio(IDC_FULL_PERIOD)->setChecked(m_adjustment == ADJ_FULL_PERIOD_ULTIMATE);
    Radio(IDC_PARTIAL_PERIOD)->setChecked(m_adjustment != ADJ_FULL_PERIOD_ULTIMATE);
    Check(IDC_DISPLAY)->setChecked(m_bDisplay != 0);
    Check(IDC_ABBREVIATE)->setChecked(m_bAbbreviate != 0);
    Check(IDC_USE_IN_METHODS)->setChecked(m_bUseInMethods != 0);
    QTimer::singleShot(0, m_grid, [grid = m_grid] { grid->Ctrl()->setFocus(); });
    return TRUE;
}

// Before the grid exists there is nothing to read and the loaded members stay as they are, radio
// and checkbox values included.
void CExhibitInterpolationPropertyPage::ReadGrid() {
    if (!m_gridReady) return;
    if (m_grid->Ctrl()->IsEditing()) m_grid->Ctrl()->EndEdit();
    m_grid->SortByOrder();
    m_selections.clear();
    for (int row = 2; row <= m_grid->DataRows() + 1; ++row) {
        double order = 0;
        m_grid->Ctrl()->GetNumber(row, 1, order);
        // Each row starts from a default CInterpolateSelection; a label that GetCurveType or
        // GetInputType does not recognise leaves that default in place instead of failing the row.
        CInterpolateSelection s;
        s.SetOrder(int(order));
        ENUM_CURVE_TYPE curve = s.GetCurveType();
        if (CInterpolationUtil::GetCurveType(m_grid->Text(row, 2).toStdString(), &curve)) s.SetCurveType(curve);
        ENUM_INPUT_TYPE input = s.GetInputType();
        if (CInterpolationUtil::GetInputType(m_grid->Text(row, 3).toStdString(), &input)) s.SetInputType(input);
        m_selections.push_back(s);
    }
    // Reading the grid also captures the radios and checkboxes, so every caller of ReadGrid (edit,
    // delete, save default, leaving the page) updates these members too.
    m_period = Radio(IDC_ACCIDENT)->isChecked() ? PERIOD_ACCIDENT : PERIOD_POLICY;
    m_adjustment = Radio(IDC_FULL_PERIOD)->isChecked() ? ADJ_FULL_PERIOD_ULTIMATE : ADJ_PARTIAL_PERIOD_ULTIMATE;
    m_bDisplay = Check(IDC_DISPLAY)->isChecked() ? 1 : 0;
    m_bAbbreviate = Check(IDC_ABBREVIATE)->isChecked() ? 1 : 0;
    m_bUseInMethods = Check(IDC_USE_IN_METHODS)->isChecked() ? 1 : 0;
}

BOOL CExhibitInterpolationPropertyPage::OnKillActive() {
    ReadGrid();
    return TRUE;
}

// Runs the options dialog on a grid row; the row is written on OK and the
// grid read back (sorted).
void CExhibitInterpolationPropertyPage::RunEditor(int row, bool isNew) {
    // The dialog starts from the row's order; an existing row also passes its curve and input
    // labels, while a new row's empty cells are not parsed, so it starts from the defaults.
    CInterpolationOptionsDlg dialog(this);
    double order = 0;
    m_grid->Ctrl()->GetNumber(row, 1, order);
    CInterpolateSelection s;
    s.SetOrder(int(order));
    if (!isNew) {
        ENUM_CURVE_TYPE curve = s.GetCurveType();
        if (CInterpolationUtil::GetCurveType(m_grid->Text(row, 2).toStdString(), &curve)) s.SetCurveType(curve);
        ENUM_INPUT_TYPE input = s.GetInputType();
        if (CInterpolationUtil::GetInputType(m_grid->Text(row, 3).toStdString(), &input)) s.SetInputType(input);
    }
    dialog.m_selection = s;
    // On Cancel the row keeps its cells; only a new row, whose curve cell is still empty, is then
    // removed below.
    if (dialog.DoModal() == IDOK) {
        const CInterpolateSelection& chosen = dialog.m_selection;
        m_grid->Ctrl()->SetNumber(row, 1, chosen.GetOrder());
        m_grid->SetCellText(row, 2, QString::fromStdString(CInterpolationUtil::GetCurveLabel(chosen.GetCurveType(), 0)));
        m_grid->SetCellText(row, 3, QString::fromStdString(CInterpolationUtil::GetInputLabel(chosen.GetInputType(), 0)));
    }
    // An empty curve cell marks a new row the user cancelled; it is removed before the grid is
    // read back.
    if (m_grid->Text(row, 2).isEmpty()) {
        m_grid->Ctrl()->DeleteRows(row, row);
        m_grid->SetDataRows(m_grid->DataRows() - 1);
    }
    // ReadGrid sorts and collects, FillGrid redraws from the sorted m_selections, so after every
    // edit the edited row appears at its sorted place.
    ReadGrid();
    FillGrid();
}

// New rows get the next order above the largest present, as on the Statistics page; FillGrid first
// makes sure the columns exist.
void CExhibitInterpolationPropertyPage::OnNew() {
    if (!m_gridReady) FillGrid();
    double largest = 0;
    for (int row = 2; row <= m_grid->DataRows() + 1; ++row) {
        double v = 0;
        m_grid->Ctrl()->GetNumber(row, 1, v);
        largest = std::max(largest, v);
    }
    const int row = m_grid->DataRows() + 2;
    m_grid->SetDataRows(m_grid->DataRows() + 1);
    m_grid->Ctrl()->SetNumber(row, 1, largest + 1);
    m_grid->SelectRow(row);
    RunEditor(row, true);
}

// A click without a data row active is answered with a message rather than ignored.
void CExhibitInterpolationPropertyPage::OnModify() {
    const int row = m_grid->ActiveRow();
    if (row < 2 || row > m_grid->DataRows() + 1) {
        AfxMessageBox(QStringLiteral("Please select a row to modify."), MB_OK);
        return;
    }
    RunEditor(row, false);
}

// Deletes the active data row, selects its neighbour as on the Statistics page, and reads the grid
// back so m_selections drops the row at once.
void CExhibitInterpolationPropertyPage::OnDelete() {
    const int row = m_grid->ActiveRow();
    const int last = m_grid->DataRows() + 1;
    if (row < 2 || row > last) return;
    m_grid->Ctrl()->DeleteRows(row, row);
    m_grid->SetDataRows(m_grid->DataRows() - 1);
    m_grid->SelectRow(row == last ? row - 1 : row);
    m_grid->Ctrl()->setFocus();
    ReadGrid();
}

// Reads grid, radios and checkboxes into the members, then writes them all as one interpolation
// default.
void CExhibitInterpolationPropertyPage::OnSaveAsDefault() {
    const QString text =
        FileMode() ? QStringLiteral("Do you want to change default for selections?\nThis default will be loaded with all "
                                    "new files. ")
                   : QStringLiteral("Do you want to change default for selections?\nThis default will be loaded with all "
                                    "new templates created with [Default Template Settings] option.");
    if (!AskSaveDefault(text)) return;
    ReadGrid();
    defaults::InterpolationDefaults d;
    d.selections = m_selections;
    d.display = m_bDisplay;
    d.useInMethods = m_bUseInMethods;
    d.abbreviate = m_bAbbreviate;
    d.period = m_period;
    d.adjustment = m_adjustment;
    defaults::WriteInterpolation(PageServices(m_pServices).WorkingDirectory(), d);
}

// ---- Factor Sets -----------------------------------------------------------------------------------------------------

CExhibitPropertyPage2::CExhibitPropertyPage2() : CPropertyPage(kTemplateId, QStringLiteral("Factor Sets")) {
    // One row per factor set, showing its library's description and the set's name; several rows
    // may be selected for Remove.
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    SetControlId(m_list, IDC_LIST);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Library Description"), QStringLiteral("Development Factor Name")});
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_add = IdButton(this, IDC_ADD, QStringLiteral("&Add"), [this] { OnAdd(); });
    buttons->addWidget(m_add);
    buttons->addWidget(IdButton(this, IDC_REMOVE, QStringLiteral("&Remove"), [this] { OnRemove(); }));
    layout->addLayout(buttons);
}

// Splits the list's width between the two columns with 300 pixels as the floor, e.g. a 300-pixel
// viewport gives 145 and 150. Add is enabled only when the project reports it can use factor sets.
BOOL CExhibitPropertyPage2::OnSetActive() {
    const int w = std::max(m_list->viewport()->width(), 300);
    m_list->setColumnWidth(0, w / 2 - 5);
    m_list->setColumnWidth(1, w / 2);
    m_add->setEnabled(m_pProject != nullptr && m_pProject->CanUseFS() != 0);
    FillList();
    return TRUE;
}

// Rebuilds the list from m_sets; a set without a matching description gets an empty first column.
void CExhibitPropertyPage2::FillList() {
    m_list->clear();
    for (std::size_t i = 0; i < m_sets.size(); ++i) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, i < std::size_t(m_libraryDescriptions.size()) ? m_libraryDescriptions[qsizetype(i)] : QString());
        item->setText(1, QString::fromStdString(m_sets[i].GetName()));
    }
}

void CExhibitPropertyPage2::OnAdd() {
    if (m_pProject == nullptr || m_pProject->CanUseFS() == 0) return;
    // The dialog lets the user pick several sets (mode 0), asks no permission and allows
    // accept-all.
    CAddFactorSetsDlg dialog(PageServices(m_pServices), m_pProject, 0, this, false, true);
    if (dialog.DoModal() != IDOK) return;
    // The dialog owns the library and frees it when it goes out of scope at the end of this
    // method, so each set is copied into m_sets rather than kept by pointer.
    CFSLib* library = dialog.GetLibrary();
    if (library != nullptr && !dialog.GetChosenNames().isEmpty()) {
        for (const QString& name : dialog.GetChosenNames()) {
            CFactorSet* set = nullptr;
            // Names come in the dialog's list order; the first name the library cannot resolve
            // ends the loop, and names after it are not added.
            library->GetFactorSet(name.toStdString(), set);
            if (set == nullptr) break;
            // Every set added from one dialog gets the same library name and description, appended
            // in step with m_sets so the three arrays stay index-aligned.
            m_libraryNames << dialog.GetLibraryName();
            m_libraryDescriptions << dialog.GetLibraryDescription();
            m_sets.push_back(*set);
        }
    }
    FillList();
}

void CExhibitPropertyPage2::OnRemove() {
    std::vector<int> rows;
    // indexOfTopLevelItem gives -1 for an item that is not top-level; the bounds check below skips
    // such rows.
    for (QTreeWidgetItem* item : m_list->selectedItems()) rows.push_back(m_list->indexOfTopLevelItem(item));
    // Descending order means erasing one row never shifts the index of a row still to erase, e.g.
    // selected rows 1 and 3 erase 3 first, then 1.
    std::sort(rows.rbegin(), rows.rend());
    // The three arrays stay index-aligned: a set keeps its own library's
    // name and description whatever the edition.
    for (int row : rows) {
        if (row < 0 || row >= int(m_sets.size())) continue;
        m_sets.erase(m_sets.begin() + row);
        // The name and description arrays can be shorter than m_sets, as loaded from the project;
        // each is trimmed only where it has an entry.
        if (row < m_libraryDescriptions.size()) m_libraryDescriptions.removeAt(row);
        if (row < m_libraryNames.size()) m_libraryNames.removeAt(row);
    }
    FillList();
}

// ---- Exhibit Statistics Options --------------------------------------------------------------------------------------

CExhibitPropertyPage4::CExhibitPropertyPage4()
    : CPropertyPage(kTemplateId, QStringLiteral("Exhibit Statistics Options")) {
    // Two sorted lists with move buttons between them; a double-click on a row moves it to the
    // other list like the matching button.
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Exhibits without statistics"), this));
    m_without = SortedReportList(this, {QStringLiteral("Table Name")});
    SetControlId(m_without, IDC_WITHOUT);
    left->addWidget(m_without, 1);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(IdButton(this, IDC_ADD, QStringLiteral(" >>&Add"), [this] { OnAdd(); }));
    middle->addWidget(IdButton(this, IDC_DEL, QStringLiteral("<<&Del"), [this] { OnDel(); }));
    middle->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Exhibits with statistics"), this));
    m_with = SortedReportList(this, {QStringLiteral("Table Name")});
    SetControlId(m_with, IDC_WITH);
    right->addWidget(m_with, 1);
    row->addLayout(left, 1);
    row->addLayout(middle);
    row->addLayout(right, 1);
    layout->addLayout(row, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(IdButton(this, IDC_SAVE_DEFAULT, QStringLiteral("&Save as Default..."), [this] { OnSaveAsDefault(); }));
    layout->addLayout(bottom);
    connect(m_without, &QTreeWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    connect(m_with, &QTreeWidget::itemDoubleClicked, this, [this] { OnDel(); });
}

// The lists are built once: every id in m_second goes to the left list with its project name, the
// ids also in m_withStats are selected, and OnAdd moves them to the right. Later activations keep
// the user's moves.
BOOL CExhibitPropertyPage4::OnSetActive() {
    if (m_filled) return TRUE;
    m_filled = true;
    for (QSID id : m_second) {
        std::string name;
        // Without a project the row shows an empty name but still carries its id.
        if (m_pProject != nullptr) m_pProject->GetNameFromID(id, name);
        auto* item = new QTreeWidgetItem(m_without);
        item->setText(0, QString::fromStdString(name));
        item->setData(0, Qt::UserRole, qlonglong(id));
    }
    m_without->clearSelection();
    // An id in m_withStats that is not in m_second gets no row, so after ReadLists it is no longer
    // in m_withStats either.
    for (QSID id : m_withStats)
        for (int i = 0; i < m_without->topLevelItemCount(); ++i)
            if (m_without->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == id)
                m_without->topLevelItem(i)->setSelected(true);
    OnAdd();
    return TRUE;
}

// Both buttons and both double-click signals go through MoveSelectedRows, in opposite directions.
void CExhibitPropertyPage4::OnAdd() { MoveSelectedRows(m_without, m_with); }
void CExhibitPropertyPage4::OnDel() { MoveSelectedRows(m_with, m_without); }

// After a visit m_withStats holds the right list's ids and m_second the left list's, in the order
// RowIds returns them.
void CExhibitPropertyPage4::ReadLists() {
    m_withStats.clear();
    for (long id : RowIds(m_with)) m_withStats.push_back(QSID(id));
    m_second.clear();
    for (long id : RowIds(m_without)) m_second.push_back(QSID(id));
}

// A page never shown leaves the loaded lists untouched.
BOOL CExhibitPropertyPage4::OnKillActive() {
    if (m_filled) ReadLists();
    return TRUE;
}

// Only the with-statistics ids are saved as default; once the lists are built they are read first,
// so the default reflects the user's moves.
void CExhibitPropertyPage4::OnSaveAsDefault() {
    const QString text =
        FileMode() ? QStringLiteral("Do you want to change default for statistics?\nThis default will be loaded with all "
                                    "new files. ")
                   : QStringLiteral("Do you want to change default for exhibit statistics?\nThis default will be loaded "
                                    "with all new templates created with [Default Template Settings] option.");
    if (!AskSaveDefault(text)) return;
    if (!UpdateData(TRUE)) return;
    if (m_filled) ReadLists();
    defaults::WriteExhibitStats(PageServices(m_pServices).WorkingDirectory(), m_withStats);
}

// ---- the sheet -------------------------------------------------------------------------------------------------------

CExhibitPropertySheet::CExhibitPropertySheet(ExhibitServices& services, CWnd* parent)
    : CPropertySheet(QStringLiteral("Exhibit Options"), parent), m_services(services) {
    // Each page gets a pointer to the sheet's services; a page never given one falls back through
    // PageServices.
    for (ExhibitServices** page : {&m_page1.m_pServices, &m_page3.m_pServices, &m_pageInterpolation.m_pServices,
                                   &m_page2.m_pServices, &m_page4.m_pServices})
        *page = &services;
    // The pages are members of the sheet, so the pointers AddPage takes stay valid for the sheet's
    // lifetime; AddPage order sets the page order.
    AddPage(&m_page1);
    AddPage(&m_page3);
    AddPage(&m_pageInterpolation);
    AddPage(&m_page2);
    AddPage(&m_page4);
}

// Copies each page's data out of the project; a null project leaves all pages at their defaults.
// Pages work on copies, so the project changes only through StoreToProject.
void CExhibitPropertySheet::LoadFromProject(CProject* project) {
    if (project == nullptr) return;
    unsigned short count = 0;
    project->GetStatsCount(count);
    // m_defs is sized to the project's count before GetStatsDefs fills it.
    m_page1.m_defs.assign(count, CStatistics::Record{});
    project->GetStatsDefs(m_page1.m_defs, m_page1.m_bExcludePrior, m_page1.m_bAbbreviate);
    const int mode = m_services.ApplicationMode();
    // A file-mode project under application mode 2 or 3 always offers the Exclude Prior option;
    // otherwise the project's includes-prior flag decides.
    if (project->Mode() == RM_FILE && (mode == 2 || mode == 3)) m_page1.m_bPriorRowEnabled = 1;
    else m_page1.m_bPriorRowEnabled = project->GetIncludesPrior() ? 1 : 0;

    QSStringArray names, descriptions;
    // Names and descriptions arrive as std::string arrays and become the page's QStringLists; the
    // page keeps them in step with m_sets by index.
    project->GetFSList(m_page2.m_sets, names, descriptions);
    m_page2.m_libraryNames.clear();
    m_page2.m_libraryDescriptions.clear();
    for (const std::string& n : names) m_page2.m_libraryNames << QString::fromStdString(n);
    for (const std::string& d : descriptions) m_page2.m_libraryDescriptions << QString::fromStdString(d);
    // The page needs the project for CanUseFS and for the Add dialog.
    m_page2.m_pProject = project;

    project->GetExhibitShowSDF(m_page3.m_bShowSelected);
    project->GetExhibitShowCumSDF(m_page3.m_bShowAge);
    project->GetExhibitShowRatioSDF(m_page3.m_bShowRatio);
    project->GetExhibitShowBlankSDF(m_page3.m_bShowBlank);
    project->GetExhibitShowSelHist(m_page3.m_bShowHistorical);
    unsigned short history = 0;
    project->GetExhibitViewSelHistCount(history);
    m_page3.m_nHistoricalCount = history;

    // Fills the with-statistics list and m_second; page 4 shows the latter's ids on its left list.
    project->GetExhibitStatsLists(m_page4.m_withStats, m_page4.m_second);
    m_page4.m_pProject = project;

    project->GetInterpolationSelections(m_pageInterpolation.m_selections, &m_pageInterpolation.m_period,
                                        &m_pageInterpolation.m_bDisplay, &m_pageInterpolation.m_bAbbreviate,
                                        &m_pageInterpolation.m_bUseInMethods, &m_pageInterpolation.m_adjustment);
    m_pageInterpolation.m_pProject = project;
}

// Calls each setter even after an earlier one failed, then reports all failures in one message,
// one line per call such as "Error: CProject::SetFSList". Returns true when every call returned
// qsk::kOk, and for a null project.
bool CExhibitPropertySheet::StoreToProject(CProject* project) {
    if (project == nullptr) return true;
    QStringList failed;
    auto check = [&](QSSTATUS status, const char* call) {
        if (status != qsk::kOk) failed << QString::fromLatin1(call);
    };
    check(project->SetStatsDefs(m_page1.m_defs, m_page1.m_bExcludePrior, m_page1.m_bAbbreviate), "CProject::SetStatsDefs");
    QSStringArray names, descriptions;
    for (const QString& n : m_page2.m_libraryNames) names.push_back(n.toStdString());
    for (const QString& d : m_page2.m_libraryDescriptions) descriptions.push_back(d.toStdString());
    check(project->SetFSList(m_page2.m_sets, names, descriptions), "CProject::SetFSList");
    check(project->SetExhibitShowSDF(m_page3.m_bShowSelected), "CProject::SetExhibitShowSDF");
    check(project->SetExhibitShowCumSDF(m_page3.m_bShowAge), "CProject::SetExhibitShowCumSDF");
    check(project->SetExhibitShowRatioSDF(m_page3.m_bShowRatio), "CProject::SetExhibitShowRatioSDF");
    check(project->SetExhibitShowBlankSDF(m_page3.m_bShowBlank), "CProject::SetExhibitShowBlankSDF");
    check(project->SetExhibitShowSelHist(m_page3.m_bShowHistorical), "CProject::SetExhibitShowSelHist");
    // The count is an int on the page and narrowed here; DoDataExchange limits it to 1..12 when
    // historical selections are on and stores 0 when they are off.
    check(project->SetExhibitViewSelHistCount(static_cast<unsigned short>(m_page3.m_nHistoricalCount)),
          "CProject::SetExhibitViewSelHistCount");
    // Exhibits offered but not given statistics are the ones without.
    QSIDArray without;
    // Example: m_second {5, 7, 9} and m_withStats {7} give without {5, 9}.
    for (QSID id : m_page4.m_second)
        if (std::find(m_page4.m_withStats.begin(), m_page4.m_withStats.end(), id) == m_page4.m_withStats.end())
            without.push_back(id);
    check(project->SetExhibitStatsLists(m_page4.m_withStats, without), "CProject::SetExhibitStatsLists");
    const CExhibitInterpolationPropertyPage& ip = m_pageInterpolation;
    check(project->SetInterpolationSelections(ip.m_selections, ip.m_period, ip.m_bDisplay, ip.m_bAbbreviate,
                                              ip.m_bUseInMethods, ip.m_adjustment),
          "CProject::SetInterpolationSelections");
    if (failed.isEmpty()) return true;
    QString text;
    for (const QString& call : failed) text += QStringLiteral("Error: ") + call + QLatin1Char('\n');
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    return false;
}

namespace qs::views {

// Returns false without showing anything for a null project, and false on Cancel, which leaves the
// project unchanged. On OK the members are stored and true returned; a store failure has then
// already been shown by StoreToProject.
bool RunExhibitOptions(ExhibitServices& services, CProject* project, CWnd* parent) {
    if (project == nullptr) return false;
    CExhibitPropertySheet sheet(services, parent);
    // PSH_NOAPPLYNOW removes the Apply button, so changes reach the project only through OK.
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.LoadFromProject(project);
    if (sheet.DoModal() != IDOK) return false;
    sheet.StoreToProject(project);
    return true;
}

}  // namespace qs::views
