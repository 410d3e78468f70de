/*
 * Runs the export of project tables to Excel workbooks. A property sheet gathers which tables to
 * export (each stamped with a layer), which project files to export them from, and format options.
 * The table page keeps its ordered choice in m_selection and rebuilds the navigator tree, the
 * table grid and the chosen list from the project whenever the category, node, layer or data
 * switch changes; m_filling silences its signal handlers while widgets are refilled. The file page
 * edits m_selected and copies it to m_result when it is left or applied, and the sheet reads
 * m_result. RunExcelExport shows the sheet, settles workbook path conflicts through
 * GetExportFileList and CQSExpConflictDlg, then exports file by file and reports through the
 * host's callbacks.
 */
#include "CQSExpSelectionSheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <set>

#include "CException.h"
#include "CFileDialog.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "ExcelWorkbookExport.h"
#include "FileReplacement.h"
#include "KernelIds.h"
#include "SpreadsheetControl.h"
#include "WaitCursor.h"

using qs::exchange::ExcelExportHost;

namespace {

// Turns a project string into a QString, reading it as UTF-8 as QString::fromStdString does.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Pairs of description and pattern, each ended by '|', as CFileDialog takes them; Open and Save As
// on the table page share it.
const char* const kSelectionFilter = "Export Selection Files (*.etl)|*.etl|";
// Tab captions indexed by m_nCategory; BuildTree uses the same index into kCategories, so both
// lists must stay in the same order, and SelectCategory rejects any index from 5 up.
const char* const kCategoryNames[5] = {"Input Data", "Exhibits", "Methods", "Reports", "Ultimates"};

// Adds a push button to the column and registers its control id so lookups by id find it;
// autoDefault is off so Enter pressed in a list or grid does not click the focused button.
QPushButton* Button(CDialog& d, QBoxLayout* layout, int id, const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), &d);
    b->setAutoDefault(false);
    CWnd::SetControlId(b, id);
    layout->addWidget(b);
    return b;
}

// One file when the whole paths name it, however they are written (a
// document's title may leave the extension out: it is no part of this).
bool SameFile(const CQSExpFileInfo& a, const CQSExpFileInfo& b) {
    // canonicalFilePath resolves links but is empty for a file that does not exist, so two missing
    // files would look alike; it is used only when both exist, and otherwise the cleaned absolute
    // paths are compared, so "dir/../a.qsp" and "a.qsp" in the current folder match.
    const QFileInfo x(a.m_strPath), y(b.m_strPath);
    if (x.exists() && y.exists()) return x.canonicalFilePath() == y.canonicalFilePath();
    return QDir::cleanPath(x.absoluteFilePath()) == QDir::cleanPath(y.absoluteFilePath());
}

// The category of an object the navigator has selected.
int CategoryIndexOf(QSID id) {
    // Maps the navigator's category to a tab index in kCategoryNames order: 5000 gives 1
    // (Exhibits), 9000 gives 4 (Ultimates), and any category not listed falls back to tab 0 (Input
    // Data).
    switch (GetCategoryOfID(id)) {
    case 5000: return 1;
    case 6000: return 2;
    case 7000: return 3;
    case 9000: return 4;
    default: return 0;
    }
}

// The grid's icon of a kind of table: 8 scalar, 9 array, 10 exhibit, 11
// method, 12 report, 13 graph, 6 more for user tables, 0 without data.
int IconOf(QSID id, bool hasData) {
    // A table without data gets icon 0 whatever its kind. Otherwise the kind and data type pick a
    // base icon and user kinds add 6: kind 2 with data type 0 gives 9 + 6 = 15, and kind 6 gives 8
    // + 6 = 14.
    if (!hasData) return 0;
    const int kind = GetIDDOType(id), type = GetIDDataType(id);
    int icon = 0;
    if (IsGraphID(id) || kind == 8) icon = 13;
    else if (kind == 5 || kind == 6) icon = 8;
    else if ((type == 0 || type == 8) && (kind == 1 || kind == 2)) icon = 9;
    else if (type == 1) icon = 10;
    else if (type == 2) icon = 11;
    else if (type == 3) icon = 12;
    if (kind == 2 || kind == 4 || kind == 6) icon += 6;
    return icon;
}

}  // namespace

// ====================================================================== table page

CQSExportTablePage::CQSExportTablePage(ExcelExportHost& host)
    : CPropertyPage(kTemplateId, QStringLiteral("Table Selection")), m_host(host) {
    // Four columns side by side: the layer box over the group tree, the category tabs over the
    // table grid and the data switch, the button column, and the chosen list; the stretch factors
    // 2, 3, 3 share out extra width.
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* layerRow = new QHBoxLayout;
    auto* layerLabel = new QLabel(QStringLiteral("&Layer:"), this);
    m_layer = new QComboBox(this);
    layerLabel->setBuddy(m_layer);
    SetControlId(m_layer, IDC_LAYER);
    layerRow->addWidget(layerLabel);
    layerRow->addWidget(m_layer, 1);
    left->addLayout(layerRow);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(180);
    SetControlId(m_tree, IDC_TREE);
    left->addWidget(m_tree, 1);
    outer->addLayout(left, 2);

    auto* middle = new QVBoxLayout;
    m_tabs = new QTabBar(this);
    for (const char* name : kCategoryNames) m_tabs->addTab(QString::fromLatin1(name));
    // Room for every category: squeezed, the bar cut "Ultimates" to a "U"
    // behind scroll arrows.
    m_tabs->setMinimumWidth(m_tabs->sizeHint().width());
    middle->addWidget(m_tabs);
    m_grid = new qs::ss::SpreadsheetControl(this);
    SetControlId(m_grid, IDC_GRID);
    // The grid is a read-only list of one column with no row headings; FillGrid writes its rows,
    // and row numbers there are 1-based.
    m_grid->SetGridSwitch(qs::ss::SSG_AllowEditing, false);
    m_grid->SetGridSwitch(qs::ss::SSG_ShowRowHeadings, false);
    m_grid->SetColHeadingText(1, QStringLiteral("Tables"));
    m_grid->SetMaxCol(1);
    m_grid->setMinimumSize(260, 220);
    middle->addWidget(m_grid, 1);
    m_dataOnly = new QCheckBox(QStringLiteral("Show &Only Tables with Data"), this);
    // Checked at start, so the first listing holds only tables that have data on the layer.
    m_dataOnly->setChecked(true);
    SetControlId(m_dataOnly, IDC_DATA_ONLY);
    middle->addWidget(m_dataOnly);
    outer->addLayout(middle, 3);

    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    connect(Button(*this, buttons, IDC_SELECT_TABLE, "&Select Table >"), &QPushButton::clicked, this,
            [this] { OnSelectTable(); });
    connect(Button(*this, buttons, IDC_SELECT_ALL, "Select &All >>"), &QPushButton::clicked, this,
            [this] { OnSelectAll(); });
    connect(Button(*this, buttons, IDC_DESELECT, "< Deselec&t"), &QPushButton::clicked, this, [this] { OnDeselect(); });
    connect(Button(*this, buttons, IDC_DESELECT_ALL, "<< Deselect A&ll"), &QPushButton::clicked, this,
            [this] { OnDeselectAll(); });
    buttons->addSpacing(12);
    connect(Button(*this, buttons, IDC_MOVE_UP, "Move &Up"), &QPushButton::clicked, this, [this] { OnMoveUp(); });
    connect(Button(*this, buttons, IDC_MOVE_DOWN, "Move &Down"), &QPushButton::clicked, this, [this] { OnMoveDown(); });
    buttons->addSpacing(12);
    connect(Button(*this, buttons, IDC_OPEN, "&Open..."), &QPushButton::clicked, this, [this] { OnOpen(); });
    connect(Button(*this, buttons, IDC_SAVE_AS, "Sa&ve As..."), &QPushButton::clicked, this, [this] { OnSaveAs(); });
    buttons->addStretch();
    outer->addLayout(buttons);

    auto* right = new QVBoxLayout;
    auto* listLabel = new QLabel(QStringLiteral("Selected Tables:"), this);
    right->addWidget(listLabel);
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Selected"), QStringLiteral("Layer")});
    m_list->setRootIsDecorated(false);
    // Extended selection lets Deselect and the Move buttons act on several chosen tables at once.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->setMinimumWidth(240);
    listLabel->setBuddy(m_list);
    SetControlId(m_list, IDC_SELECTED);
    right->addWidget(m_list, 1);
    outer->addLayout(right, 3);

    // OnInitDialog fills this box item by item, and each addition can fire this signal; the
    // m_filling guard keeps the grid from being rebuilt once per layer name.
    connect(m_layer, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) FillGrid();
    });
    connect(m_dataOnly, &QCheckBox::toggled, this, [this] { FillGrid(); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_filling) SelectCategory(index);
    });
    // Ignored while BuildTree clears and refills the tree; otherwise the chosen group's id becomes
    // m_currentNode and the grid lists that group's tables.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (m_filling || item == nullptr) return;
        m_currentNode = item->data(0, Qt::UserRole).value<QSID>();
        FillGrid();
    });
    // A double click on a chosen table removes every selected row of the list, not only the
    // clicked one.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnDeselect(); });
    connect(m_grid, &qs::ss::SpreadsheetControl::Notified, this, [this](int code, int, int, qs::ss::Notification*) {
        if (code == qs::ss::SSN_DblClick) OnSelectTable();
    });
    // Turns on the grid's double-click notification that the handler above turns into Select
    // Table.
    m_grid->EnableNotify(qs::ss::SSN_DblClick, true);
}

CQSExportTablePage::~CQSExportTablePage() = default;

// Only stores the values; OnInitDialog reads them, so this must be called before the page is first
// shown, as the sheet's constructor does. A null project leaves the page mostly disabled.
void CQSExportTablePage::SetProject(CProject* project, unsigned short layer, QSID selectedId) {
    m_pProject = project;
    m_presetLayer = layer;
    m_presetId = selectedId;
}

// Fills the layer box with "All" (data 0) and then layers 1 to kLayerCount, each under its project
// name or "Layer n" when the name is empty; the item data is the layer number CurrentLayer
// returns.
BOOL CQSExportTablePage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    m_filling = true;
    m_layer->clear();
    m_layer->addItem(QStringLiteral("All"), 0);
    for (unsigned short l = 1; l <= kLayerCount; ++l) {
        std::string name;
        if (m_pProject != nullptr) m_pProject->GetNameLayer(name, l);
        m_layer->addItem(name.empty() ? QStringLiteral("Layer %1").arg(l) : Q(name), l);
    }
    m_layer->setCurrentIndex(0);
    m_filling = false;
    // A preset object opens the tab of its own category; without one the first tab is shown.
    m_nCategory = m_presetId != 0 ? CategoryIndexOf(m_presetId) : 0;
    SelectCategory(m_nCategory);
    if (m_presetId != 0 && m_pProject != nullptr) {
        // Grid rows hold layer-neutral ids, so the preset's layer is cleared before matching.
        // Selecting its group fires the tree's handler, which refills the grid, and the matching
        // row is then selected, made active and scrolled into view.
        QSID plain = m_presetId;
        SetIDLayer(plain, 0);
        SelectNode(m_pProject->GetSubgroupFromID(plain));
        for (const GridRow& row : m_rows)
            if (row.id == plain) {
                m_grid->SetSelection(row.row, 1, row.row, 1);
                m_grid->SetActiveCell(row.row, 1);
                m_grid->ShowCell(row.row, 1);
            }
    }
    RedrawList();
    const bool usable = m_pProject != nullptr;
    // findChildren walks all descendants; without a project every control but the chosen list is
    // disabled, so a list loaded earlier can still be viewed.
    for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(usable || w == m_list);
    return TRUE;
}

BOOL CQSExportTablePage::OnSetActive() { return CPropertyPage::OnSetActive(); }

unsigned short CQSExportTablePage::CurrentLayer() const {
    // Item data 0 means all layers; a missing or negative value also ends as 0.
    return static_cast<unsigned short>(std::max(0, m_layer->currentData().toInt()));
}

void CQSExportTablePage::SelectCategory(int index) {
    // Out-of-range tab indexes are dropped so kCategories and kCategoryNames are never read past
    // their ends.
    if (index < 0 || index >= 5) return;
    m_nCategory = index;
    // setCurrentIndex would fire currentChanged and re-enter this method; the guard stops that.
    m_filling = true;
    m_tabs->setCurrentIndex(index);
    m_filling = false;
    BuildTree();
}

void CQSExportTablePage::BuildTree() {
    // Rebuilds the tree for the current category: a root item carrying the category id, then every
    // subgroup found below it, all expanded.
    CWaitCursor wait;
    m_filling = true;
    m_tree->clear();
    const QSID category = kCategories[m_nCategory];
    auto* root = new QTreeWidgetItem(m_tree, {QString::fromLatin1(kCategoryNames[m_nCategory])});
    root->setData(0, Qt::UserRole, QVariant::fromValue<QSID>(category));
    if (m_pProject != nullptr) AddSubGroups(root, category, 0);
    m_tree->expandAll();
    // The tree as wide as its longest group name ("Salvage and Subrogation
    // Exhibits" was cut short), within reason; each name is its tool tip.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) (*it)->setToolTip(0, (*it)->text(0));
    // The cast reaches sizeHintForColumn through QAbstractItemView's public declaration; the call
    // still dispatches to the tree. Width is the widest name plus both frames plus 24, kept within
    // 180 to 360: a hint of 400 gives 360.
    const int names = static_cast<QAbstractItemView*>(m_tree)->sizeHintForColumn(0) + 2 * m_tree->frameWidth() + 24;
    m_tree->setMinimumWidth(std::clamp(names, 180, 360));
    // Setting the current item while m_filling is set keeps the handler quiet; the node is
    // recorded here and the grid filled once at the end.
    m_tree->setCurrentItem(root);
    m_currentNode = category;
    m_filling = false;
    FillGrid();
}

void CQSExportTablePage::AddSubGroups(QTreeWidgetItem* parent, QSID node, int depth) {
    QSStringArray names;
    QSIDArray ids;
    // The navigator's tree is shallow; the bound keeps a damaged one finite.
    if (depth > 16 || m_pProject->GetNodeSubGroups(node, names, ids) != 0) return;
    // Names and ids are paired by index; entries past the shorter array are ignored.
    for (std::size_t i = 0; i < ids.size() && i < names.size(); ++i) {
        auto* item = new QTreeWidgetItem(parent, {Q(names[i])});
        item->setData(0, Qt::UserRole, QVariant::fromValue<QSID>(ids[i]));
        AddSubGroups(item, ids[i], depth + 1);
    }
}

void CQSExportTablePage::SelectNode(QSID node) {
    // The first item whose stored id matches becomes current, which fires the tree handler and
    // refills the grid; when none matches, the tree and grid stay as they were.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).value<QSID>() == node) {
            m_tree->setCurrentItem(*it);
            return;
        }
}

void CQSExportTablePage::FillGrid() {
    // The rows chosen stay chosen when the same tables are listed again
    // (another layer, the data switch).
    std::vector<QSID> chosen;
    // Ids rather than row numbers are kept, since the rows are renumbered by the new listing.
    for (const GridRow& row : ChosenRows(false)) chosen.push_back(row.id);
    m_rows.clear();
    m_grid->SetRedraw(false);
    // Clears column 1 down to the last row, and at least row 1, before the new listing is written.
    m_grid->ClearRange(1, 1, std::max(1, m_grid->LastRow()), 1, qs::ss::SSC_All);
    int row = 0;
    const auto add = [&](QSID id, const QString& name, bool hasData) {
        ++row;
        m_rows.push_back(GridRow{row, id, name, IconOf(id, hasData)});
        m_grid->SetText(row, 1, name);
        // A table without data on the layer shows dimmed.
        if (!hasData) {
            // SetFont is given no range, so the row is selected first to receive the gray; the
            // selection is replaced once all rows are written.
            m_grid->SetSelection(row, 1, row, 1);
            m_grid->SetFont(QString(), m_grid->Sheet().DefaultFont().size, false, false, false, false, QColor(Qt::gray));
        }
    };
    if (m_pProject != nullptr) {
        // The Input Data and Exhibits tabs begin with a row that stands for all their tables; it
        // always counts as having data.
        if (m_nCategory == 0) add(qsk::kAllArrays, QStringLiteral("  0 - All Arrays"), true);
        if (m_nCategory == 1) add(qsk::kAllExhibits, QStringLiteral("  0 - All Exhibits"), true);
        // "All" lists what any layer lists, in the order the layers give.
        std::vector<QSID> order;
        std::map<QSID, std::pair<QString, bool>> found;
        const unsigned short chosen = CurrentLayer();
        // With "All" chosen (0) the loop runs over layers 1 to kLayerCount; otherwise it runs over
        // the chosen layer only.
        for (unsigned short layer = chosen == 0 ? 1 : chosen; layer <= (chosen == 0 ? kLayerCount : chosen); ++layer) {
            QSStringArray names;
            QSIDArray ids;
            std::vector<int> hasData;
            // The data switch is passed as 1 or 0, and the host's view switches choose which kinds
            // of value are listed. A layer whose query fails adds nothing.
            if (m_pProject->GetNodeDisplayObjects(m_currentNode, layer, m_dataOnly->isChecked() ? 1 : 0,
                                                  m_host.viewEntered, m_host.viewCalculated, m_host.viewSelected,
                                                  names, ids, hasData) != 0)
                continue;
            for (std::size_t i = 0; i < ids.size() && i < names.size(); ++i) {
                // A table with no entry in hasData counts as having data.
                const bool data = i < hasData.size() ? hasData[i] != 0 : true;
                const QSID id = GetLayerNeutralID(ids[i]);
                // Tables are merged by layer-neutral id: the first layer's name is kept, and the
                // data flag is ORed over layers, so a table empty on layer 2 but filled on layer 3
                // shows once, not dimmed.
                auto [it, added] = found.try_emplace(id, Q(names[i]), data);
                if (added) order.push_back(id);
                else it->second.second = it->second.second || data;
            }
        }
        // Rows come out in first-seen order, and the grid's row numbers follow it.
        for (QSID id : order) add(id, found[id].first, found[id].second);
    }
    // At least one row remains so an empty listing still shows a blank grid.
    m_grid->SetMaxRow(std::max(row, 1));
    m_grid->FitColWidths(1, 1);
    // The one column fills the grid at least.
    if (m_grid->GetColWidthChars(1) < 42) m_grid->SetColWidthChars(1, 1, 42);
    m_grid->SetRedraw(true);
    bool first = true;
    // Every row whose id was chosen before is selected again; the first replaces the selection and
    // becomes the active cell, the rest are added. When none matches, row 1 is selected.
    for (const GridRow& r : m_rows)
        if (std::find(chosen.begin(), chosen.end(), r.id) != chosen.end()) {
            if (first) m_grid->SetSelection(r.row, 1, r.row, 1);
            else m_grid->AddSelection(r.row, 1, r.row, 1);
            if (first) m_grid->SetActiveCell(r.row, 1);
            first = false;
        }
    if (first && row > 0) m_grid->SetSelection(1, 1, 1, 1);
}

std::vector<CQSExportTablePage::GridRow> CQSExportTablePage::ChosenRows(bool all) const {
    // With all set, every listed row is returned, the "All Arrays" or "All Exhibits" row included.
    if (all) return m_rows;
    std::set<int> rows;
    // Rows of all selection ranges are clamped to 1 through the listed count and gathered in a
    // set, so overlapping ranges 2-4 and 3-5 give rows 2, 3, 4, 5 once each, returned in grid
    // order.
    for (const qs::ss::Range& r : m_grid->Selection())
        for (int row = std::max(1, r.row1); row <= std::min<int>(r.row2, int(m_rows.size())); ++row) rows.insert(row);
    std::vector<GridRow> out;
    for (const GridRow& g : m_rows)
        if (rows.count(g.row)) out.push_back(g);
    return out;
}

void CQSExportTablePage::AddRows(const std::vector<GridRow>& rows) {
    // Each table is stamped with the current layer, 0 for "All", so one table may be chosen once
    // per layer.
    const unsigned short layer = CurrentLayer();
    std::vector<int> selected = SelectedListRows();
    // New tables go in before the first selected row of the list, or at its end when nothing is
    // selected.
    std::size_t at = selected.empty() ? m_selection.size() : std::size_t(selected.front());
    int last = -1;
    for (const GridRow& row : rows) {
        QSID id = row.id;
        SetIDLayer(id, layer);
        // A table already in the list with the same id (layer included) and name is skipped.
        const bool present = std::any_of(m_selection.begin(), m_selection.end(), [&](const auto& item) {
            return item->m_lID == id && item->m_strName == row.name;
        });
        if (present) continue;
        // at grows after each insert, so the tables keep their grid order: with rows 0-2 listed
        // and row 1 selected, two tables go to 1 and 2 and the old row 1 moves to 3.
        m_selection.insert(m_selection.begin() + std::ptrdiff_t(at), std::make_unique<CQSExportTableInfo>(id, row.name));
        last = int(at++);
    }
    RedrawList();
    // Only the last table inserted is selected and scrolled to; when every table was already
    // present the list selection is just cleared by the redraw.
    if (last >= 0) {
        m_list->scrollToItem(m_list->topLevelItem(last));
        SelectListRows({last});
    }
    m_list->setFocus();
}

void CQSExportTablePage::OnSelectTable() { AddRows(ChosenRows(false)); }
void CQSExportTablePage::OnSelectAll() { AddRows(ChosenRows(true)); }

std::vector<int> CQSExportTablePage::SelectedListRows() const {
    // Returns the selected list rows in ascending order, which the Deselect and Move handlers rely
    // on.
    std::vector<int> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected()) rows.push_back(i);
    return rows;
}

void CQSExportTablePage::SelectListRows(const std::vector<int>& rows) {
    m_list->clearSelection();
    for (int r : rows)
        if (QTreeWidgetItem* item = m_list->topLevelItem(r)) item->setSelected(true);
    // NoUpdate moves the current item to the first row without changing the selection just set.
    if (!rows.empty()) m_list->setCurrentItem(m_list->topLevelItem(rows.front()), 0, QItemSelectionModel::NoUpdate);
}

void CQSExportTablePage::OnDeselect() {
    const std::vector<int> rows = SelectedListRows();
    // Erasing from the highest index down keeps the lower indexes valid: rows 1 and 3 are removed
    // as 3, then 1.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_selection.erase(m_selection.begin() + *it);
    RedrawList();
}

void CQSExportTablePage::OnDeselectAll() {
    m_selection.clear();
    RedrawList();
}

void CQSExportTablePage::OnMoveUp() {
    std::vector<int> rows = SelectedListRows();
    // A block that already touches the top does not move, so selected rows never pass each other.
    if (rows.empty() || rows.front() == 0) return;
    // Swapping in ascending order moves each selected row into the place its predecessor left:
    // rows 2 and 3 become 1 and 2 and keep their order.
    for (int& r : rows) {
        std::swap(m_selection[std::size_t(r)], m_selection[std::size_t(r - 1)]);
        --r;
    }
    RedrawList();
    SelectListRows(rows);
}

void CQSExportTablePage::OnMoveDown() {
    std::vector<int> rows = SelectedListRows();
    // Mirrors OnMoveUp: nothing moves when the last selected row is the list's end, and swaps run
    // from the bottom so rows 1 and 2 become 2 and 3.
    if (rows.empty() || rows.back() + 1 >= int(m_selection.size())) return;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        std::swap(m_selection[std::size_t(*it)], m_selection[std::size_t(*it + 1)]);
        ++*it;
    }
    RedrawList();
    SelectListRows(rows);
}

void CQSExportTablePage::RedrawList() {
    m_list->clear();
    for (const auto& item : m_selection) {
        // The layer is read back from the stored id; 0 shows as "All", as does a layer whose
        // project name is "Current" in any case. Without a project a nonzero layer shows an empty
        // name.
        const unsigned short layer = GetIDLayer(item->m_lID);
        std::string layerName;
        if (layer != 0 && m_pProject != nullptr) m_pProject->GetNameLayer(layerName, layer);
        QString shown = layer == 0 ? QStringLiteral("All") : Q(layerName);
        if (shown.compare(QStringLiteral("Current"), Qt::CaseInsensitive) == 0) shown = QStringLiteral("All");
        new QTreeWidgetItem(m_list, {item->m_strName, shown});
    }
}

QString CQSExportTablePage::StartFolder() const {
    // The host's files path is used when that is forced or no project folder has been remembered.
    return m_host.useFilesPath || m_host.lastProjectFolder.isEmpty() ? m_host.filesPath : m_host.lastProjectFolder;
}

bool CQSExportTablePage::LoadSelectionFile(const QString& path) {
    // An empty file loads nothing and keeps the selection.
    const QFileInfo info(path);
    if (info.isFile() && info.size() == 0) return true;
    // Read aside: a damaged file leaves the user's selection as it was; a
    // file that cannot be read (or a pipe named like one) is refused unread.
    ExportSelection read;
    try {
        // A false return means the file could not be opened; a thrown CException means its content
        // could not be read; either way m_selection is left untouched.
        if (!qs::exchange::ReadExportSelectionFile(path, read)) {
            AfxMessageBox(QStringLiteral("File %1 could not be opened.").arg(path), MB_ICONEXCLAMATION);
            return false;
        }
    } catch (const CException& e) {
        AfxMessageBox(QStringLiteral("The file %1 is damaged and was not opened; the selection is kept.\n\n%2")
                          .arg(path, QString::fromLocal8Bit(e.what())),
                      MB_ICONSTOP);
        return false;
    }
    // The whole selection is replaced only after the file has been read in full.
    m_selection = std::move(read);
    RedrawList();
    return true;
}

bool CQSExportTablePage::SaveSelectionFile(const QString& path) {
    // An empty selection writes no file and returns false without a message.
    if (m_selection.empty()) return false;
    QString error;
    // The writer's own error text is shown as it stands.
    if (!qs::exchange::WriteExportSelectionFile(path, m_selection, &error)) {
        AfxMessageBox(error, MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void CQSExportTablePage::OnOpen() {
    // The file must exist; the result of loading is not used here, since LoadSelectionFile shows
    // its own messages.
    CFileDialog dialog(TRUE, QStringLiteral("etl"), QStringLiteral("*.etl"), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                       QString::fromLatin1(kSelectionFilter), this);
    dialog.m_ofn.lpstrInitialDir = StartFolder();
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty()) return;
    LoadSelectionFile(dialog.GetPathName());
}

void CQSExportTablePage::OnSaveAs() {
    // With nothing chosen there is nothing to save, so no dialog appears.
    if (m_selection.empty()) return;
    CFileDialog dialog(FALSE, QStringLiteral("etl"), QStringLiteral("*.etl"), OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                       QString::fromLatin1(kSelectionFilter), this);
    dialog.m_ofn.lpstrInitialDir = StartFolder();
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty()) return;
    SaveSelectionFile(dialog.GetPathName());
}

// ====================================================================== file page

CQSExpFilePage::CQSExpFilePage(ExcelExportHost& host)
    : CPropertyPage(kTemplateId, QStringLiteral("File Selection")), m_host(host) {
    // Open documents on the left, files to export on the right, buttons between; a double click on
    // an open document selects it.
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* openLabel = new QLabel(QStringLiteral("Files Currently Open:"), this);
    m_open = new QListWidget(this);
    openLabel->setBuddy(m_open);
    SetControlId(m_open, IDC_OPEN_FILES);
    left->addWidget(openLabel);
    left->addWidget(m_open, 1);
    outer->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    connect(Button(*this, buttons, IDC_SELECT, "&Select >"), &QPushButton::clicked, this, [this] { OnSelect(); });
    connect(Button(*this, buttons, IDC_SELECT_ALL, "Select &All >>"), &QPushButton::clicked, this,
            [this] { OnSelectAll(); });
    connect(Button(*this, buttons, IDC_DESELECT, "< &Deselect"), &QPushButton::clicked, this, [this] { OnDeselect(); });
    connect(Button(*this, buttons, IDC_DESELECT_ALL, "<< Deselect A&ll"), &QPushButton::clicked, this,
            [this] { OnDeselectAll(); });
    buttons->addSpacing(12);
    connect(Button(*this, buttons, IDC_MOVE_UP, "Move &Up"), &QPushButton::clicked, this, [this] { OnMoveUp(); });
    connect(Button(*this, buttons, IDC_MOVE_DOWN, "Move Do&wn"), &QPushButton::clicked, this, [this] { OnMoveDown(); });
    buttons->addSpacing(12);
    connect(Button(*this, buttons, IDC_BROWSE, "&Browse..."), &QPushButton::clicked, this, [this] { OnBrowse(); });
    buttons->addStretch();
    outer->addLayout(buttons);
    auto* right = new QVBoxLayout;
    auto* chosenLabel = new QLabel(QStringLiteral("Files Selected to be Exported:"), this);
    m_chosen = new QListWidget(this);
    chosenLabel->setBuddy(m_chosen);
    SetControlId(m_chosen, IDC_SELECTED_FILES);
    right->addWidget(chosenLabel);
    right->addWidget(m_chosen, 1);
    outer->addLayout(right, 1);
    connect(m_open, &QListWidget::itemDoubleClicked, this, [this] { OnSelect(); });
}

BOOL CQSExpFilePage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // Rebuilt from the host on each initialisation; m_openFiles is kept in the same order as the
    // rows of m_open, which OnSelect relies on.
    m_openFiles.clear();
    m_open->clear();
    if (m_host.openDocuments)
        for (CProjectDoc* doc : m_host.openDocuments()) {
            m_openFiles.push_back(CQSExpFileInfo{doc, doc->GetTitle(), doc->GetPathName(), QString()});
            m_open->addItem(doc->GetTitle());
        }
    m_selected.clear();
    // Files preset in m_result, such as the navigator's document set by the sheet, are carried
    // over; when none are, the first open document is chosen.
    for (const CQSExpFileInfo& preset : m_result) AddSelected(preset);
    if (m_selected.empty() && !m_openFiles.empty()) AddSelected(m_openFiles.front());
    if (!m_openFiles.empty()) m_open->setCurrentRow(0);
    RedrawSelected(0);
    return TRUE;
}

BOOL CQSExpFilePage::OnKillActive() {
    // m_result follows m_selected only here and in OnApply; the sheet and RunExcelExport read
    // m_result, not the list being edited.
    m_result = m_selected;
    return CPropertyPage::OnKillActive();
}

BOOL CQSExpFilePage::OnApply() {
    m_result = m_selected;
    return CPropertyPage::OnApply();
}

void CQSExpFilePage::AddSelected(const CQSExpFileInfo& entry) {
    // Duplicates by SameFile are dropped, so a file appears at most once whatever its path
    // spelling.
    for (const CQSExpFileInfo& e : m_selected)
        if (SameFile(e, entry)) return;
    m_selected.push_back(entry);
}

void CQSExpFilePage::RedrawSelected(int current) {
    m_chosen->clear();
    for (const CQSExpFileInfo& e : m_selected) m_chosen->addItem(e.m_strTitle);
    // An index outside the list, such as -1 after Deselect All, leaves no current row.
    if (current >= 0 && current < m_chosen->count()) m_chosen->setCurrentRow(current);
}

void CQSExpFilePage::OnSelect() {
    const int row = m_open->currentRow();
    // Needs a current row of the open list; the last chosen file becomes current even when the one
    // added was already present.
    if (row < 0 || row >= int(m_openFiles.size())) return;
    AddSelected(m_openFiles[std::size_t(row)]);
    RedrawSelected(int(m_selected.size()) - 1);
}

void CQSExpFilePage::OnSelectAll() {
    for (const CQSExpFileInfo& e : m_openFiles) AddSelected(e);
    RedrawSelected(int(m_selected.size()) - 1);
}

void CQSExpFilePage::OnDeselect() {
    const int row = m_chosen->currentRow();
    if (row < 0 || row >= int(m_selected.size())) return;
    m_selected.erase(m_selected.begin() + row);
    // The row that took the removed one's place becomes current, or the new last one: removing row
    // 2 of 3 makes row 1 current, and an emptied list gives -1.
    RedrawSelected(std::min(row, int(m_selected.size()) - 1));
}

void CQSExpFilePage::OnDeselectAll() {
    m_selected.clear();
    RedrawSelected(-1);
}

void CQSExpFilePage::OnMoveUp() {
    const int row = m_chosen->currentRow();
    // Row 0 cannot move up, and a missing current row (-1) is ignored too.
    if (row <= 0 || row >= int(m_selected.size())) return;
    std::swap(m_selected[std::size_t(row)], m_selected[std::size_t(row - 1)]);
    RedrawSelected(row - 1);
}

void CQSExpFilePage::OnMoveDown() {
    const int row = m_chosen->currentRow();
    if (row < 0 || row + 1 >= int(m_selected.size())) return;
    std::swap(m_selected[std::size_t(row)], m_selected[std::size_t(row + 1)]);
    RedrawSelected(row + 1);
}

void CQSExpFilePage::OnBrowse() {
    QStringList paths;
    // Nothing happens when the host has no file chooser or the user cancels it.
    if (!m_host.chooseProjectFiles || !m_host.chooseProjectFiles(paths)) return;
    AddBrowsedFiles(paths);
}

void CQSExpFilePage::AddBrowsedFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        // Titles come from GetFileNameFromPath, which splits on '/' only; a path without one gives
        // an empty title and is skipped.
        CQSExpFileInfo entry{nullptr, CQSExpSelectionSheet::GetFileNameFromPath(path), path, QString()};
        if (entry.m_strTitle.isEmpty()) continue;
        if (std::any_of(m_selected.begin(), m_selected.end(), [&](const auto& e) { return SameFile(e, entry); }))
            continue;
        // A file that is open already is exported from its open document;
        // another folder's file of the same name is not that file.
        auto open = std::find_if(m_openFiles.begin(), m_openFiles.end(),
                                 [&](const CQSExpFileInfo& e) { return SameFile(e, entry); });
        // The open document's entry carries its document pointer, so the export uses it instead of
        // reopening the file.
        AddSelected(open != m_openFiles.end() ? *open : entry);
    }
    RedrawSelected(int(m_selected.size()) - 1);
}

// ====================================================================== options page

CQSExpOptionsPage::CQSExpOptionsPage() : CPropertyPage(kTemplateId, QStringLiteral("Options")) {
    auto* layout = new QVBoxLayout(this);
    auto* calendar = new QCheckBox(QStringLiteral("&Calendar Format"), this);
    SetControlId(calendar, IDC_CALENDAR);
    layout->addWidget(calendar);
    auto* notes = new QCheckBox(QStringLiteral("Include Cell Notes"), this);
    SetControlId(notes, IDC_CELL_NOTES);
    layout->addWidget(notes);
    auto* group = new QGroupBox(QStringLiteral("Array Presentation"), this);
    auto* radios = new QVBoxLayout(group);
    // The button ids 0, 1, 2 follow the order of choices, which DoDataExchange maps to
    // m_nPresentation.
    auto* buttons = new QButtonGroup(this);
    const struct {
        int id;
        const char* text;
    } choices[] = {{IDC_CUMULATIVE, "Cu&mulative"}, {IDC_INCREMENTAL, "I&ncremental"},
                   {IDC_BOTH, "Cumulative and Incremental"}};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(choices[i].text), group);
        SetControlId(radio, choices[i].id);
        buttons->addButton(radio, i);
        radios->addWidget(radio);
    }
    layout->addWidget(group);
    layout->addStretch();
}

BOOL CQSExpOptionsPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // Loads the stored options into the controls.
    UpdateData(FALSE);
    return TRUE;
}

void CQSExpOptionsPage::DoDataExchange(CDataExchange* pDX) {
    DDX_Check(pDX, IDC_CALENDAR, m_bCalendar);
    DDX_Check(pDX, IDC_CELL_NOTES, m_bCellNotes);
    const int ids[3] = {IDC_CUMULATIVE, IDC_INCREMENTAL, IDC_BOTH};
    // When loading, only the radio matching m_nPresentation is checked; a value outside 0 to 2
    // leaves all three unchecked.
    if (!pDX->m_bSaveAndValidate) {
        for (int i = 0; i < 3; ++i) CheckDlgButton(ids[i], m_nPresentation == i ? 1 : 0);
        return;
    }
    // When saving, the checked radio sets m_nPresentation; if none is checked the old value stays.
    for (int i = 0; i < 3; ++i)
        if (IsDlgButtonChecked(ids[i])) m_nPresentation = i;
}

BOOL CQSExpOptionsPage::OnKillActive() {
    // A failed exchange keeps the page active.
    if (!UpdateData(TRUE)) return FALSE;
    return CPropertyPage::OnKillActive();
}

BOOL CQSExpOptionsPage::OnApply() {
    UpdateData(TRUE);
    return CPropertyPage::OnApply();
}

// ====================================================================== conflict dialog

CQSExpConflictDlg::CQSExpConflictDlg(const QStringList& chosen, bool databaseMode, CWnd* pParent)
    : CDialog(kTemplateId, pParent), m_chosen(chosen), m_bDatabase(databaseMode) {
    setWindowTitle(QStringLiteral("Export"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Each row is a caption with a wrapping, selectable value label beside it; Status and To are
    // kept for later updates, and Exporting is filled by id.
    const auto row = [&](int r, const char* caption, int id) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), r, 0, Qt::AlignTop);
        auto* value = new QLabel(this);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        SetControlId(value, id);
        grid->addWidget(value, r, 1);
        return value;
    };
    m_status = row(0, "Status:", IDC_STATUS);
    row(1, "Exporting:", IDC_EXPORTING);
    m_to = row(2, "To:", IDC_TO);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    const struct {
        int id;
        const char* text;
        int code;
    } answers[] = {{IDC_REPLACE, "&Replace", kReplace},
                   {IDC_RENAME, "Re&name", kRename},
                   {IDC_SKIP, databaseMode ? "&Skip Profile" : "&Skip File", kSkip},
                   {IDC_CANCEL_EXPORT, "&Cancel export", kCancelExport}};
    for (const auto& a : answers) {
        auto* button = new QPushButton(QString::fromLatin1(a.text), this);
        button->setAutoDefault(false);
        SetControlId(button, a.id);
        // Rename first asks for a new path and closes only if that path passes CheckTarget; the
        // other buttons close with their code at once.
        if (a.code == kRename) connect(button, &QPushButton::clicked, this, [this] { OnRename(); });
        else connect(button, &QPushButton::clicked, this, [this, code = a.code] { Answer(code); });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    setMinimumWidth(460);
}

INT_PTR CQSExpConflictDlg::DoModal() {
    const INT_PTR result = CDialog::DoModal();
    // Codes come back offset by kAnswerBase; any other result, such as closing the window, counts
    // as cancelling the export.
    if (result >= kAnswerBase + kReplace && result <= kAnswerBase + kCancelExport) return result - kAnswerBase;
    return kCancelExport;
}

bool CQSExpConflictDlg::CheckTarget(const QString& path) {
    QString reason;
    // A path already taken by another file of this run is refused even when no such file exists
    // yet.
    if (m_chosen.contains(path)) {
        reason = QStringLiteral("File is already been selected for Export.");
    } else if (QFileInfo::exists(path)) {
        // Asked as the workbook's writer asks, without opening the file: one
        // another program holds is in use; one the user may not write (made
        // read-only, a colleague's) is told by its own cause, not as in use.
        qs::storage::FileReplacement probe(QFile::encodeName(path).toStdString());
        // A file that exists is probed for replacement; a hold by another program gets the in-use
        // text, any other cause the probe's own message.
        if (!probe.Check())
            reason = probe.Cause() == qs::storage::WriteCause::HeldByAnother
                         ? QStringLiteral("Cannot export to file. The file may be currently in use.")
                         : QString::fromStdString(probe.ErrorMessage());
    }
    // The target is always shown, but the status changes only when there is a reason; the return
    // is true when the path can be used.
    m_to->setText(path);
    if (!reason.isEmpty()) m_status->setText(reason);
    return reason.isEmpty();
}

BOOL CQSExpConflictDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_EXPORTING, m_strExporting);
    m_status->setText(QStringLiteral("File Already Exists."));
    // Replace is enabled only when the current target can be written and is not already taken;
    // otherwise the status shows why.
    const bool free = CheckTarget(m_strTo);
    if (QWidget* replace = GetDlgItem(IDC_REPLACE)) replace->setEnabled(free);
    if (free) m_status->setText(QStringLiteral("File Already Exists."));
    return TRUE;
}

void CQSExpConflictDlg::OnRename() {
    // The save dialog opens on the current target and offers only .xlsx files.
    CFileDialog dialog(FALSE, QStringLiteral("xlsx"), m_strTo, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                       QStringLiteral("Excel Files (%1)|%1|").arg(QStringLiteral("*.xlsx")), this);
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty()) return;
    QString path = dialog.GetPathName();
    // A name ending in ".xls" is turned into ".xlsx": "book.xls" becomes "book.xlsx".
    if (path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive)) path = path.left(path.size() - 4) + QStringLiteral(".xlsx");
    // A refused path leaves the dialog open with the reason shown, so another answer can be
    // chosen.
    if (CheckTarget(path)) {
        m_strTo = path;
        Answer(kRename);
    }
}

// ====================================================================== the sheet

CQSExpSelectionSheet::CQSExpSelectionSheet(ExcelExportHost& host, const QString& caption, CWnd* parent, UINT firstPage)
    : CPropertySheet(caption, parent, firstPage), m_tablePage(host), m_filePage(host), m_host(host) {
    // The Apply button is hidden; the file page is added only when the host's fileProjects is 1,
    // and the options page always comes last.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    AddPage(&m_tablePage);
    if (host.fileProjects == 1) AddPage(&m_filePage);
    AddPage(&m_optionsPage);
    CProjectDoc* doc = nullptr;
    unsigned short layer = 0;
    QSID id = 0;
    // The navigator's current document, layer and object preset the table page, and the document
    // alone presets the file page.
    if (host.navigatorSelection) host.navigatorSelection(doc, layer, id);
    m_tablePage.SetProject(doc != nullptr ? doc->GetProject() : nullptr, layer, id);
    if (doc != nullptr) m_filePage.m_result = {CQSExpFileInfo{doc, doc->GetTitle(), doc->GetPathName(), QString()}};
    resize(1120, 540);
}

BOOL CQSExpSelectionSheet::OnInitDialog() { return CPropertySheet::OnInitDialog(); }

void CQSExpSelectionSheet::OnOK() {
    CPropertyPage* page = nullptr;
    QString missing;
    // The file page is checked first, and only when it is part of the sheet; on a failure the
    // error goes to the host and the sheet stays open on the page that needs a choice.
    if (GetPageIndex(&m_filePage) >= 0 && m_filePage.ChosenFiles().empty()) {
        page = &m_filePage;
        missing = QStringLiteral("No file is selected to export");
    } else if (m_tablePage.m_selection.empty()) {
        page = &m_tablePage;
        missing = QStringLiteral("No table is selected to export");
    }
    if (page == nullptr) {
        CPropertySheet::OnOK();
        return;
    }
    if (m_host.reportError) m_host.reportError(missing);
    SetActivePage(page);
}

int CQSExpSelectionSheet::GetOptionFlags() const {
    // Calendar adds 1, cell notes 2, and the presentation 4, 8 or 16: calendar with both
    // presentations gives 1 + 16 = 17. An out-of-range presentation is clamped into 0 to 2.
    const int presentation[3] = {4, 8, 16};
    return (m_optionsPage.m_bCalendar ? 1 : 0) + (m_optionsPage.m_bCellNotes ? 2 : 0) +
           presentation[std::clamp(m_optionsPage.m_nPresentation, 0, 2)];
}

QString CQSExpSelectionSheet::GetFileNameFromPath(const QString& path) {
    // Only '/' counts as a separator: "C:/data/a.qsp" gives "a.qsp", and a path without '/' gives
    // an empty string.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.mid(slash + 1);
}

std::vector<CQSExpFileInfo> CQSExpSelectionSheet::GetExportFileList(int& cancelled) {
    cancelled = 0;
    if (m_host.openStatusWindow) m_host.openStatusWindow(QStringLiteral("Export Status"));
    std::vector<CQSExpFileInfo> taken;
    QStringList chosen;
    for (const CQSExpFileInfo& entry : m_filePage.m_result) {
        CQSExpFileInfo job = entry;
        // An entry whose workbook path cannot be derived is reported and left out without
        // cancelling the run.
        job.m_strWorkbookPath = qs::exchange::WorkbookPathFor(entry.m_strPath);
        if (job.m_strWorkbookPath.isEmpty()) {
            if (m_host.writeStatus)
                m_host.writeStatus(QStringLiteral("\r\nThe export path %1 could not be determined").arg(entry.m_strPath));
            continue;
        }
        // A workbook path another file of this run chose is a conflict too,
        // whether or not the workbook exists yet: otherwise the second file
        // would overwrite the first one's workbook.
        if (QFileInfo::exists(job.m_strWorkbookPath) || chosen.contains(job.m_strWorkbookPath)) {
            // fileProjects of 0 puts the dialog in database mode; the list passed in holds the
            // paths earlier files took.
            CQSExpConflictDlg dialog(chosen, m_host.fileProjects == 0, m_host.mainWindow);
            dialog.m_strExporting = entry.m_strPath;
            dialog.m_strTo = job.m_strWorkbookPath;
            const INT_PTR answer = dialog.DoModal();
            // Cancel stops the whole run and sets cancelled; Skip drops only this file; Rename
            // takes the dialog's new path; Replace keeps the derived one.
            if (answer == CQSExpConflictDlg::kCancelExport) {
                cancelled = 1;
                break;
            }
            if (answer == CQSExpConflictDlg::kSkip) {
                if (m_host.writeStatus)
                    m_host.writeStatus(QStringLiteral("\r\n%1 skipped: it is not exported to %2.")
                                           .arg(entry.m_strTitle.isEmpty() ? QFileInfo(entry.m_strPath).fileName()
                                                                           : entry.m_strTitle,
                                                job.m_strWorkbookPath));
                continue;
            }
            if (answer == CQSExpConflictDlg::kRename) job.m_strWorkbookPath = dialog.m_strTo;
        }
        chosen << job.m_strWorkbookPath;
        taken.push_back(job);
    }
    // m_result now holds only the files to export, each with its settled workbook path.
    m_filePage.m_result = taken;
    return taken;
}

// ====================================================================== the command

namespace qs::exchange {

void RunExcelExport(ExcelExportHost& host) {
    // Both wrappers do nothing when the host leaves their callback empty.
    const auto status = [&host](const QString& text) {
        if (host.writeStatus) host.writeStatus(text);
    };
    const auto report = [&host](const QString& text) {
        if (host.reportError) host.reportError(text);
    };
    CQSExpSelectionSheet sheet(host, QString::fromLatin1(CQSExpSelectionSheet::kCaption), host.mainWindow);
    // Closing the sheet other than by OK ends the command without a message.
    if (sheet.DoModal() != IDOK) return;
    if (sheet.m_filePage.m_result.empty()) {
        report(QStringLiteral("No file is selected to export"));
        return;
    }
    if (sheet.Selection().empty()) {
        report(QStringLiteral("No table is selected to export"));
        return;
    }
    int cancelled = 0;
    // Conflicts are settled before any export starts, so a cancel leaves no file written.
    const std::vector<CQSExpFileInfo> files = sheet.GetExportFileList(cancelled);
    if (cancelled) {
        status(QStringLiteral("\r\n\r\nExport cancelled."));
        return;
    }
    if (files.empty()) {
        status(QStringLiteral("\r\n\r\nOne or more file(s) could not be exported."));
        return;
    }
    // Options are read once and used for every file.
    const int options = sheet.GetOptionFlags();
    CWaitCursor wait;
    std::unique_ptr<ExportBusy> busy = host.openBusy ? host.openBusy(QStringLiteral("Export to Excel")) : nullptr;
    bool allExported = true;
    bool stopped = false;
    for (std::size_t n = 0; n < files.size() && !stopped; ++n) {
        const CQSExpFileInfo& file = files[n];
        const QString name = file.m_strTitle.isEmpty() ? QFileInfo(file.m_strPath).fileName() : file.m_strTitle;
        CProjectDoc* doc = file.m_pDoc;
        bool openedHere = false;
        // A file with no open document is opened invisibly and closed again after its export; open
        // documents are used as they are.
        if (doc == nullptr && host.openInvisible) {
            doc = host.openInvisible(file.m_strPath);
            openedHere = doc != nullptr;
        }
        // A file that cannot be opened, or has no project, is reported and counts as a failure
        // while the run continues.
        if (doc == nullptr || doc->GetProject() == nullptr) {
            status(QStringLiteral("\r\n%1 could not be opened.").arg(name));
            allExported = false;
            continue;
        }
        const QString exporting = QStringLiteral("\r\nExporting %1...").arg(name);
        if (host.setStatusMessage) host.setStatusMessage(exporting.trimmed());
        status(exporting);
        if (host.stepProgress) host.stepProgress();
        // The busy window names the file and the table and takes Cancel
        // between tables and while the workbook is written; a cancelled
        // file leaves no workbook behind.
        const auto progress = [&](int done, int total, const QString& table) {
            // Without a busy window nothing can be cancelled, so the export always continues.
            if (!busy) return true;
            const QString fileCount = files.size() > 1 ? QStringLiteral(" (file %1 of %2)").arg(n + 1).arg(files.size())
                                                       : QString();
            // Every table done: the workbook is being written, which for a
            // large one takes a while of its own.
            if (done >= total && table.isEmpty())
                busy->Show(QStringLiteral("Exporting %1%2\nwriting the workbook %3")
                               .arg(name, fileCount, QFileInfo(file.m_strWorkbookPath).fileName()),
                           99);
            else
                busy->Show(QStringLiteral("Exporting %1%2\ntable %3 of %4: %5")
                               .arg(name, fileCount)
                               .arg(done + 1)
                               .arg(total)
                               .arg(table),
                           total > 0 ? done * 100 / total : 0);
            // Returning false asks the exporter to stop.
            return !busy->CheckCancel();
        };
        WorkbookExportHooks hooks;
        if (host.expandPrintField)
            hooks.expandField = [&host, doc](const QString& field) { return host.expandPrintField(field, doc); };
        hooks.showMessage = host.showMessage;
        hooks.mainWindowVisible = host.mainWindowVisible;
        const WorkbookExportResult result =
            ExportTablesToWorkbook(*doc->GetProject(), file.m_strWorkbookPath, options, sheet.Selection(),
                                   host.writeStatus, progress, hooks);
        // A cancel ends the loop after this file, with no success or failure message for it; an
        // invisibly opened document is still closed below.
        if (result.cancelled) {
            stopped = true;
        } else if (result.ok) {
            status(QStringLiteral("\r\n%1 exported successfully to %2.").arg(name, result.path));
        } else {
            status(QStringLiteral("\r\n%1 could not be exported.").arg(name));
            allExported = false;
        }
        if (openedHere && host.closeDocument) host.closeDocument(doc);
    }
    // The busy window is closed before the closing status line is written.
    busy.reset();
    if (stopped) status(QStringLiteral("\r\n\r\nExport cancelled."));
    else if (allExported) status(QStringLiteral("\r\n\r\nFile(s) successfully exported."));
    else status(QStringLiteral("\r\n\r\nOne or more file could not be exported."));
}

}  // namespace qs::exchange
