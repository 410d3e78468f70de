/*
 * Builds the Print List dialog. Its Tables page browses the project's group tree by category and
 * edits the list's entries (tables, graphs, page breaks and page setups), and its Options page
 * toggles the list's print options. Both pages change the CPrintList they are given in place, then
 * reload their views and call NotifyChange. The dialog keeps a clone of the list as a snapshot,
 * taken after construction, after Open and after Save As; Done, Open and Cancel compare the list
 * with it through equalData to decide whether to ask about saving. The small Page Break number
 * dialog and the database-or-file storage choice live here too.
 */
#include "CPrintListDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "CEditPageSetup.h"
#include "CPrintList.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "PrintContext.h"
#include "PrintListIds.h"

using namespace qs::print;

namespace {

// Root group id of each category, matched by position to kCategoryRoots and to the six category
// buttons; ChooseCategory indexes both with the clamped category 0 to 5, where 5 is Graphs.
const QSID kCategoryBases[6] = {1000, 5000, 6000, 7000, 9000, 8000};
const char* const kCategoryRoots[6] = {"Input Data", "Exhibits", "Methods", "Reports", "Ultimates", "Graphs"};

// Adds the project's subgroups of node under parent and recurses into each one. The depth test
// stops after nine levels (depth 0 to 8), so a group tree that loops back on itself cannot recurse
// without end. Names and ids are paired by index, and any tail where the two arrays differ in
// length is skipped.
void AddGroups(CProject* project, QTreeWidgetItem* parent, QSID node, int depth) {
    if (project == nullptr || depth > 8) return;
    QSStringArray names;
    QSIDArray ids;
    project->GetNodeSubGroups(node, names, ids);
    for (std::size_t i = 0; i < ids.size() && i < names.size(); ++i) {
        auto* item = new QTreeWidgetItem(parent, {QString::fromStdString(names[i])});
        item->setData(0, Qt::UserRole, ids[i]);
        AddGroups(project, item, ids[i], depth + 1);
    }
}

// Top-level row indices of the selected items, sorted ascending so callers can walk them forward
// or backward; an empty selection gives an empty vector.
std::vector<int> SelectedRows(QTreeWidget* tree) {
    std::vector<int> rows;
    for (QTreeWidgetItem* item : tree->selectedItems()) rows.push_back(tree->indexOfTopLevelItem(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

// ---- Tables ----------------------------------------------------------------------------

CPrintListTablesPage::CPrintListTablesPage(CPrintList& list, QWidget* parent)
    : CTabPageDialog(415, parent), m_list(list) {
    auto* layout = new QGridLayout(this);
    auto* categories = new QHBoxLayout;
    const char* categoryLabels[6] = {"&Input", "&Exhibits", "&Methods", "&Reports", "&Ultimates", "&Graphs"};
    // Parallel to categoryLabels: button i gets control id categoryIds[i] and passes i to
    // ChooseCategory.
    const int categoryIds[6] = {1086, 1087, 1191, 1095, 1096, 1097};
    for (int i = 0; i < 6; ++i) {
        m_pCategories[i] = new QPushButton(QString::fromLatin1(categoryLabels[i]), this);
        m_pCategories[i]->setCheckable(true);
        // Auto-exclusive checkable buttons act as radio buttons, so exactly one category shows as
        // checked.
        m_pCategories[i]->setAutoExclusive(true);
        SetControlId(m_pCategories[i], categoryIds[i]);
        categories->addWidget(m_pCategories[i]);
        connect(m_pCategories[i], &QPushButton::clicked, this, [this, i] { ChooseCategory(i); });
    }
    layout->addLayout(categories, 0, 0, 1, 3);

    m_pGroups = new QTreeWidget(this);
    m_pGroups->setHeaderHidden(true);
    SetControlId(m_pGroups, 1089);
    m_pTables = new QTreeWidget(this);
    m_pTables->setHeaderLabels({QStringLiteral("Table Name"), QStringLiteral("Selected"), QStringLiteral("Layer")});
    m_pTables->setRootIsDecorated(false);
    m_pTables->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pTables->header()->setStretchLastSection(false);
    m_pTables->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_pTables->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_pTables->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_pTables->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("wwwwwww")) * 5);
    SetControlId(m_pTables, 1129);
    m_pEntries = new QTreeWidget(this);
    m_pEntries->setHeaderLabels({QStringLiteral("Print List"), QStringLiteral("Layer")});
    m_pEntries->setRootIsDecorated(false);
    m_pEntries->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pEntries->header()->setStretchLastSection(false);
    m_pEntries->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_pEntries->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_pEntries->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("wwwwwww")) * 5);
    SetControlId(m_pEntries, 1156);

    auto* left = new QVBoxLayout;
    left->addWidget(m_pGroups, 1);
    auto* layerRow = new QHBoxLayout;
    m_pLayer = new QComboBox(this);
    SetControlId(m_pLayer, 102);
    // The item data holds the layer number: 0 for All Layers, then 1 to 5 named by the project.
    // FillTables and OnSelectTable read this number through currentData.
    m_pLayer->addItem(QStringLiteral("All Layers"), 0);
    if (CProject* project = list.project())
        for (unsigned short l = 1; l <= 5; ++l) {
            std::string name;
            project->GetNameLayer(name, l);
            m_pLayer->addItem(QString::fromStdString(name), int(l));
        }
    auto* layerLabel = new QLabel(QStringLiteral("&Layer:"), this);
    layerLabel->setBuddy(m_pLayer);
    layerRow->addWidget(layerLabel);
    layerRow->addWidget(m_pLayer, 1);
    left->addLayout(layerRow);
    m_pDataOnly = new QCheckBox(QStringLiteral("S&how Only Tables with Data"), this);
    SetControlId(m_pDataOnly, 1168);
    left->addWidget(m_pDataOnly);
    layout->addLayout(left, 1, 0);
    layout->addWidget(m_pTables, 1, 1);

    auto* middle = new QVBoxLayout;
    const auto button = [this, middle](const QString& text, int id, auto handler) {
        auto* b = new QPushButton(text, this);
        SetControlId(b, id);
        middle->addWidget(b);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    m_pSelectTable = button(QStringLiteral("&Select\nTable"), 1130, [this] { OnSelectTable(false); });
    m_pSelectGraph = button(QStringLiteral("Select\n&Graph"), 1250, [this] { OnSelectTable(true); });
    button(QStringLiteral("Deselec&t"), 1088, [this] { OnDeselect(); });
    button(QStringLiteral("Deselect\nA&ll"), 1093, [this] { OnDeselectAll(); });
    button(QStringLiteral("Page\n&Break"), 1198, [this] { OnPageBreak(); });
    button(QStringLiteral("Ne&w Page\nSetup"), 1448, [this] { OnNewPageSetup(); });
    button(QStringLiteral("C&hange..."), 1449, [this] { OnChangeEntry(); });
    button(QStringLiteral("Page Setup Default"), 1190, [this] {
        m_list.context().DefaultPageSetup(m_list.document());
    });
    button(QStringLiteral("Up "), 1065, [this] { OnMove(-1); });
    button(QStringLiteral("Down"), 1066, [this] { OnMove(1); });
    middle->addStretch();
    layout->addLayout(middle, 1, 2);
    layout->addWidget(m_pEntries, 1, 3);
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 3);
    layout->setColumnStretch(3, 3);

    // In application modes 2, 3 and 9 the data-only filter is forced off and cannot be turned on.
    if (const int mode = m_list.context().ApplicationMode(); mode == 2 || mode == 3 || mode == 9) {
        m_pDataOnly->setChecked(false);
        m_pDataOnly->setEnabled(false);
    }
    connect(m_pGroups, &QTreeWidget::currentItemChanged, this, [this] { FillTables(); });
    connect(m_pLayer, &QComboBox::currentIndexChanged, this, [this] { FillTables(); });
    connect(m_pDataOnly, &QCheckBox::toggled, this, [this] { FillTables(); });
    // A double-click adds the row as a table, except in the Graphs category (index 5), where only
    // Select Graph applies; Select Table is disabled there as well.
    connect(m_pTables, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_nCategory != 5) OnSelectTable(false);
    });
    connect(m_pEntries, &QTreeWidget::itemDoubleClicked, this, [this] { OnChangeEntry(); });
    // The first category is chosen before Refresh, which loads the entries and the page-setup key
    // counter and then fills the tables once more, now with the Selected column matching the list.
    m_pCategories[0]->setChecked(true);
    ChooseCategory(0);
    Refresh();
}

void CPrintListTablesPage::ChooseCategory(int category) {
    // Clamping keeps the index inside the six-element arrays.
    m_nCategory = std::clamp(category, 0, 5);
    m_pCategories[m_nCategory]->setChecked(true);
    m_pGroups->clear();
    auto* root = new QTreeWidgetItem(m_pGroups, {QString::fromLatin1(kCategoryRoots[m_nCategory])});
    root->setData(0, Qt::UserRole, kCategoryBases[m_nCategory]);
    // The group tree is rebuilt from the category's root id. Setting the root as current fires
    // currentItemChanged, which fills the tables; the explicit FillTables call below covers the
    // case where the signal does not fire.
    AddGroups(m_list.project(), root, kCategoryBases[m_nCategory], 0);
    root->setExpanded(true);
    m_pGroups->setCurrentItem(root);
    m_pSelectTable->setEnabled(m_nCategory != 5);
    FillTables();
}

// Lists every display object of the current group and of all its descendant groups for the chosen
// layer. A row is marked "Yes" when the list already holds that id with the chosen layer set, or
// its graph form. For example, an id added under layer 2 shows "Yes" only while layer 2 is picked,
// not under All Layers (layer 0).
void CPrintListTablesPage::FillTables() {
    m_pTables->clear();
    CProject* project = m_list.project();
    QTreeWidgetItem* group = m_pGroups->currentItem();
    if (project == nullptr || group == nullptr) return;
    const QSID node = group->data(0, Qt::UserRole).toInt();
    const int layer = m_pLayer->currentData().toInt();
    QString layerName = m_pLayer->currentText();
    QSStringArray names;
    QSIDArray ids;
    std::vector<int> hasData;
    // Objects of the group and of its subgroups.
    std::vector<QSID> nodes{node};
    // Breadth-first walk: nodes grows while it is scanned. Only the first 256 nodes have their
    // subgroups queried; nodes found after that still get their objects listed below.
    for (std::size_t n = 0; n < nodes.size() && n < 256; ++n) {
        QSStringArray subNames;
        QSIDArray subIds;
        project->GetNodeSubGroups(nodes[n], subNames, subIds);
        nodes.insert(nodes.end(), subIds.begin(), subIds.end());
    }
    std::set<QSID> present(m_list.ids().begin(), m_list.ids().end());
    const auto addRow = [&](QSID id, const QString& name) {
        QSID stored = id;
        SetIDLayer(stored, std::uint16_t(layer));
        // Entries store ids with their layer and, for graphs, in graph form, so both forms are
        // checked to mark a table that was added as a graph.
        const bool selected = present.count(stored) != 0 || present.count(GetGraphIDOf(stored)) != 0;
        auto* item = new QTreeWidgetItem(m_pTables, {name, selected ? QStringLiteral("Yes") : QString(), layerName});
        item->setData(0, Qt::UserRole, id);
    };
    for (QSID n : nodes) {
        names.clear();
        ids.clear();
        project->GetNodeDisplayObjects(n, std::uint16_t(layer), m_pDataOnly->isChecked() ? 1 : 0, 1, 1, 0, names, ids,
                                       hasData);
        for (std::size_t i = 0; i < ids.size() && i < names.size(); ++i)
            addRow(ids[i], QString::fromStdString(names[i]));
    }
    // Pseudo rows for All Arrays (Input) and All Exhibits (Exhibits); compiling the list resolves
    // these ids into concrete objects.
    if (m_nCategory == 0) addRow(qsk::kAllArrays, QStringLiteral("  0 - All Arrays"));
    if (m_nCategory == 1) addRow(qsk::kAllExhibits, QStringLiteral("  0 - All Exhibits"));
}

// New entries go after the current entry when it is selected, else after the last selected row,
// else at the end. For example, with rows 2 and 5 selected and row 2 current, the insert position
// is 3.
int CPrintListTablesPage::InsertPosition() const {
    const std::vector<int> rows = SelectedRows(m_pEntries);
    if (QTreeWidgetItem* current = m_pEntries->currentItem(); current != nullptr && current->isSelected())
        return m_pEntries->indexOfTopLevelItem(current) + 1;
    return rows.empty() ? m_list.entryCount() : rows.back() + 1;
}

QString CPrintListTablesPage::EntryRow(int index) const {
    return QString::fromStdString(m_list.entryText(index));
}

// Rebuilds the entry view from the list. Marker entries get an empty Layer column. Other entries
// read the layer after the graph flag is removed (0 shows as All Layers), and graphs are tagged "
// (graph)". Rows in selected that lie past the end are ignored, because topLevelItem returns null
// for them.
void CPrintListTablesPage::ReloadEntries(const std::vector<int>& selected) {
    m_pEntries->clear();
    CProject* project = m_list.project();
    for (int i = 0; i < m_list.entryCount(); ++i) {
        const QSID id = m_list.entryId(i);
        QString layer;
        if (!IsMarkerEntry(id)) {
            const unsigned short l = GetIDLayer(DelGraphIDOf(id));
            if (l == 0) {
                layer = QStringLiteral("All Layers");
            } else if (project != nullptr) {
                std::string name;
                project->GetNameLayer(name, l);
                layer = QString::fromStdString(name);
            }
            if (IsGraphEntry(id)) layer += QStringLiteral(" (graph)");
        }
        new QTreeWidgetItem(m_pEntries, {EntryRow(i), layer});
    }
    for (int row : selected)
        if (QTreeWidgetItem* item = m_pEntries->topLevelItem(row)) {
            item->setSelected(true);
            m_pEntries->setCurrentItem(item, 0, QItemSelectionModel::Select);
            m_pEntries->scrollToItem(item);
        }
}

void CPrintListTablesPage::Refresh() {
    ReloadEntries({});
    // Resets the page's key counter from the list, so a newly loaded list never has its keys
    // reused.
    m_nLargestKey = m_list.largestPageSetupKey();
    FillTables();
}

// Inserts the selected table rows in their on-screen order, one after another from the insert
// position. For example, at = 4 with three rows gives entries 4, 5 and 6, and row 6 is left
// selected. With graph set, each id is turned into its graph form unless it already is one, and
// the chosen layer is applied last. With nothing selected the list is left as it is and no change
// is reported.
void CPrintListTablesPage::OnSelectTable(bool graph) {
    if (!m_list.canModify()) return;
    const int layer = m_pLayer->currentData().toInt();
    int at = InsertPosition();
    int last = -1;
    const QList<QTreeWidgetItem*> chosen = m_pTables->selectedItems();
    std::vector<QTreeWidgetItem*> rows(chosen.begin(), chosen.end());
    std::sort(rows.begin(), rows.end(), [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return m_pTables->indexOfTopLevelItem(a) < m_pTables->indexOfTopLevelItem(b);
    });
    for (QTreeWidgetItem* row : rows) {
        QSID id = row->data(0, Qt::UserRole).toInt();
        if (graph && !IsGraphID(id)) id = GetGraphIDOf(id);
        SetIDLayer(id, std::uint16_t(layer));
        m_list.insertEntry(at, id, row->text(0).toStdString());
        last = at++;
    }
    if (last < 0) return;
    ReloadEntries({last});
    FillTables();
    NotifyChange();
}

void CPrintListTablesPage::OnDeselect() {
    if (!m_list.canModify()) return;
    const std::vector<int> rows = SelectedRows(m_pEntries);
    // Removes from the highest row down so the rows still to be removed keep their indices. A
    // page-setup entry also drops the page setup stored under its key.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const QSID id = m_list.entryId(*it);
        if (IsPageSetupEntry(id)) m_list.removePageSetup(m_list.findPageSetup(CPrintListData::pageSetupKeyOf(id)));
        m_list.removeEntry(*it);
    }
    if (rows.empty()) return;
    ReloadEntries({});
    FillTables();
    NotifyChange();
}

void CPrintListTablesPage::OnDeselectAll() {
    if (!m_list.canModify() || m_pEntries->topLevelItemCount() == 0) return;
    m_list.clearEntries();
    // The key counter restarts together with the emptied entry list.
    m_nLargestKey = 0;
    ReloadEntries({});
    FillTables();
    NotifyChange();
}

void CPrintListTablesPage::OnPageBreak() {
    if (!m_list.canModify()) return;
    // The dialog opens at 0, which its text says means the next page number in sequence.
    CPageBreakDlg dialog(0, this);
    if (dialog.DoModal() != IDOK) return;
    const int at = InsertPosition();
    m_list.insertEntry(at, PageBreakEntryId(dialog.m_nPage), std::string());
    ReloadEntries({at});
    NotifyChange();
}

// Seeds the new setup from the nearest page-setup entry above the insert position whose key is
// still stored, falling back to the project's page setup. The new key is one above both the page's
// own counter and the list's largest key; for example, a counter of 2 and a largest key of 3 give
// key 4.
void CPrintListTablesPage::OnNewPageSetup() {
    if (!m_list.canModify()) return;
    const int at = InsertPosition();
    // The page setup in effect at that place.
    CEditPageSetup setup(static_cast<const QStringList*>(nullptr));
    setup.SetContext(&m_list.context());
    bool found = false;
    for (int i = at - 1; i >= 0 && !found; --i) {
        const QSID id = m_list.entryId(i);
        if (!IsPageSetupEntry(id)) continue;
        const int index = m_list.findPageSetup(CPrintListData::pageSetupKeyOf(id));
        if (index >= 0) {
            setup = m_list.pageSetupAt(index);
            found = true;
        }
    }
    if (!found && m_list.project() != nullptr) setup = m_list.project()->GetPageSetup();
    QStringList names;
    if (CProjectDoc* doc = m_list.document()) names = doc->GetPrintFieldNames();
    // The pointer to names stays valid for Edit, because names and setup both live until this
    // function returns.
    setup.SetFieldNames(&names);
    if (!setup.Edit(this, QStringLiteral("Create New Page Setup"))) return;
    m_nLargestKey = std::max(m_nLargestKey, m_list.largestPageSetupKey()) + 1;
    setup.SetKeyValue(WORD(m_nLargestKey));
    m_list.addPageSetup(setup);
    m_list.insertEntry(at, PageSetupEntryId(m_nLargestKey), std::string());
    ReloadEntries({at});
    NotifyChange();
}

// Only page-break and page-setup entries can be changed; any other entry returns without reporting
// a change. A page setup is edited on a copy and written back only when Edit returns true, so
// Cancel leaves the stored setup as it was.
void CPrintListTablesPage::OnChangeEntry() {
    if (!m_list.canModify()) return;
    QTreeWidgetItem* current = m_pEntries->currentItem();
    if (current == nullptr) return;
    const int index = m_pEntries->indexOfTopLevelItem(current);
    const QSID id = m_list.entryId(index);
    if (IsPageBreakEntry(id)) {
        CPageBreakDlg dialog(GetIDIndex(id), this);
        if (dialog.DoModal() != IDOK) return;
        m_list.setEntry(index, PageBreakEntryId(dialog.m_nPage), std::string());
    } else if (IsPageSetupEntry(id)) {
        const int at = m_list.findPageSetup(CPrintListData::pageSetupKeyOf(id));
        if (at < 0) return;
        QStringList names;
        if (CProjectDoc* doc = m_list.document()) names = doc->GetPrintFieldNames();
        CEditPageSetup copy(m_list.pageSetupAt(at), &names);
        copy.SetContext(&m_list.context());
        if (!copy.Edit(this, QStringLiteral("Change Page Setup"))) return;
        m_list.pageSetupAt(at) = copy;
    } else {
        return;
    }
    ReloadEntries({index});
    NotifyChange();
}

void CPrintListTablesPage::OnMove(int direction) {
    if (!m_list.canModify()) return;
    std::vector<int> rows = SelectedRows(m_pEntries);
    if (rows.empty()) return;
    // Moving down starts from the bottom so each row moves into space that has already been
    // cleared. For example, rows 2 and 3 moved down become 4 and then 3. A row that moveEntry
    // refuses to move keeps its index in the new selection.
    if (direction > 0) std::reverse(rows.begin(), rows.end());
    std::vector<int> moved;
    for (int row : rows) moved.push_back(m_list.moveEntry(row, direction) ? row + direction : row);
    ReloadEntries(moved);
    NotifyChange();
}

// ---- Options ---------------------------------------------------------------------------

CPrintListOptionsPage::CPrintListOptionsPage(CPrintList& list, QWidget* parent)
    : CTabPageDialog(416, parent), m_list(list) {
    auto* layout = new QVBoxLayout(this);
    m_pCRX = new QCheckBox(QStringLiteral("Print &Duvi Rozire Vididaze"), this);
    // The caption depends on whether the context stores print lists in files.
    m_pSummary = new QCheckBox(m_list.context().fileStorage ? QStringLiteral("Print File Summar&y") : QStringLiteral("Print Summar&y"), this);
    m_pNotes = new QCheckBox(QStringLiteral("Print Cell &Notes"), this);
    m_pAllExhibits = new QCheckBox(QStringLiteral("Print All E&xhibits from Printing Arrays"), this);
    // Pairs each box with its control id and a member pointer into CPrintListOption. A click
    // writes 1 or 0 into that member of the list itself, and Refresh reads the members back.
    const struct {
        QCheckBox* box;
        int id;
        std::int32_t CPrintListOption::*option;
    } boxes[4] = {{m_pCRX, 1136, &CPrintListOption::m_bPrintCRX},
                  {m_pSummary, 1134, &CPrintListOption::m_bPrintFileSummary},
                  {m_pNotes, 1135, &CPrintListOption::m_bPrintCellNotes},
                  {m_pAllExhibits, 1146, &CPrintListOption::m_bPrintAllExhibits}};
    for (const auto& b : boxes) {
        SetControlId(b.box, b.id);
        layout->addWidget(b.box);
        connect(b.box, &QCheckBox::clicked, this, [this, option = b.option](bool on) {
            m_list.*option = on ? 1 : 0;
            NotifyChange();
        });
    }
    layout->addStretch();
    Refresh();
}

void CPrintListOptionsPage::Refresh() {
    m_pCRX->setChecked(m_list.m_bPrintCRX != 0);
    m_pSummary->setChecked(m_list.m_bPrintFileSummary != 0);
    m_pNotes->setChecked(m_list.m_bPrintCellNotes != 0);
    m_pAllExhibits->setChecked(m_list.m_bPrintAllExhibits != 0);
}

void CPrintListTabCtrl::CreatePages() {
    m_pTables = new CPrintListTablesPage(m_list, this);
    m_pOptions = new CPrintListOptionsPage(m_list, this);
    AddPage(m_pTables, QStringLiteral("Tables"));
    AddPage(m_pOptions, QStringLiteral("Options"));
}

// ---- the dialog --------------------------------------------------------------------------

CPrintListDlg::CPrintListDlg(CPrintList* list, QWidget* parent) : CTabDialog(kTemplateId, parent), m_pList(list) {
    auto* layout = new QVBoxLayout(this);
    m_pTabs = new CPrintListTabCtrl(*list, this);
    SetTabCtrl(m_pTabs);
    layout->addWidget(m_pTabs, 1);
    auto* buttons = new QHBoxLayout;
    m_pPrint = new QPushButton(QStringLiteral("&Print"), this);
    // The Print button carries IDOK.
    SetControlId(m_pPrint, IDOK);
    const auto add = [this, buttons](QPushButton* b, auto handler) {
        buttons->addWidget(b);
        // autoDefault is off, so a button in this row does not become the default just because it
        // has focus, and Enter does not fire it for that reason.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
    };
    const auto made = [this](const QString& text, int id) {
        auto* b = new QPushButton(text, this);
        SetControlId(b, id);
        return b;
    };
    add(m_pPrint, [this] { OnPrint(); });
    add(made(QStringLiteral("&Open..."), IDC_OPEN), [this] { OnOpen(); });
    add(made(QStringLiteral("Save &As..."), IDC_SAVE_AS), [this] { OnSaveAs(); });
    add(made(QStringLiteral("&Done"), IDC_DONE), [this] { OnDone(); });
    add(made(QStringLiteral("Cancel"), IDCANCEL), [this] { OnCancel(); });
    add(made(QStringLiteral("Printer Set&up"), IDC_PRINTER_SETUP), [this] { m_pList->context().PrinterSetup(); });
    layout->addLayout(buttons);
    // The pages are made once the tab control is set, and the snapshot is taken only after that,
    // so it starts out equal to the list the pages show.
    m_pTabs->CreatePages();
    m_pPrint->setEnabled(list->mayPrint() != FALSE);
    TakeSnapshot();
    UpdateControls();
    resize(1180, 560);
}

CPrintListDlg::~CPrintListDlg() = default;

// clone gives null for the direct list; ChangeCheck then treats the list as having nothing to
// save.
void CPrintListDlg::TakeSnapshot() { m_pSnapshot = m_pList->clone(); }

void CPrintListDlg::UpdateControls() { setWindowTitle(m_pList->dialogTitle()); }

// The main window and the dialog are disabled for the whole print job and enabled again afterward;
// the result of print is not used.
void CPrintListDlg::OnPrint() {
    if (!m_pList->mayPrint()) return;
    m_pList->context().EnableMainWindow(false);
    setEnabled(false);
    m_pList->print();
    setEnabled(true);
    m_pList->context().EnableMainWindow(true);
}

void CPrintListDlg::OnDone() {
    // A record not changed since it was opened or stored here has nothing to
    // save: its save would only ask again where to store what is stored.
    if (m_pList->isRecord() && m_pSnapshot && m_pSnapshot->equalData(*m_pList)) {
        EndDialog(IDC_DONE);
        return;
    }
    // Any other list ends the dialog only when save returns TRUE, so a failed or cancelled save
    // leaves the dialog open.
    if (m_pList->save()) EndDialog(IDC_DONE);
}

void CPrintListDlg::OnSaveAs() {
    if (!m_pList->saveAs()) return;
    TakeSnapshot();
    RefreshPages();
    UpdateControls();
}

void CPrintListDlg::OnOpen() {
    // Unsaved changes are dealt with first. The snapshot is taken again after a successful open,
    // so the freshly loaded list counts as unchanged.
    if (!ChangeCheck()) return;
    if (!m_pList->open()) return;
    TakeSnapshot();
    RefreshPages();
    UpdateControls();
}

void CPrintListDlg::OnCancel() {
    if (ChangeCheck()) EndDialog(IDCANCEL);
}

bool CPrintListDlg::ChangeCheck() {
    // The default list (kind 0) is never asked about.
    if (m_pList->listKind() == 0) return true;
    // A list that stores nothing (the direct list) has nothing to save.
    if (!m_pSnapshot || m_pSnapshot->equalData(*m_pList)) return true;
    const int answer = ::MessageBox(this,
                                    QStringLiteral("The content of the current print list has changed.  Would you like "
                                                   "to save your changes before continuing?"),
                                    windowTitle(), MB_YESNOCANCEL | MB_ICONQUESTION);
    // Yes continues only if the save succeeds, No continues and drops the changes, and Cancel
    // stops.
    if (answer == IDYES) return m_pList->save() != FALSE;
    return answer == IDNO;
}

void CPrintListDlg::keyPressEvent(QKeyEvent* event) {
    // Alt together with a character key (codes 33 up to Qt's special-key range, which starts at
    // Key_Escape) beeps; the event is still passed on so mnemonics keep working.
    if ((event->modifiers() & Qt::AltModifier) && event->key() >= 33 && event->key() < Qt::Key_Escape)
        QApplication::beep();
    CTabDialog::keyPressEvent(event);
}

// ---- Page Break ---------------------------------------------------------------------------

CPageBreakDlg::CPageBreakDlg(int page, QWidget* parent) : CDialog(414, nullptr), m_nPage(page) {
    // The parent is set after construction while the current window flags are kept, so the widget
    // stays a dialog window.
    if (parent != nullptr) setParent(parent, windowFlags());
    setWindowTitle(QStringLiteral("Page Break"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Next Page Number"), this);
    m_pNumber = new QLineEdit(QString::number(page), this);
    SetControlId(m_pNumber, 1669);
    label->setBuddy(m_pNumber);
    row->addWidget(label);
    row->addWidget(m_pNumber);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("Enter 0 to use next in sequence"), this));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(AddButton(IDOK, QStringLiteral("OK")), QDialogButtonBox::AcceptRole);
    buttons->addButton(AddButton(IDCANCEL, QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    m_pNumber->selectAll();
}

void CPageBreakDlg::OnOK() {
    bool ok = false;
    const QString text = m_pNumber->text().trimmed();
    const int value = text.toInt(&ok);
    // Accepts only a whole number from 0 to 999 after trimming. Input such as "12a" fails toInt,
    // and the dialog stays open with the text selected again.
    if (text.isEmpty() || !ok || value < 0 || value > 999) {
        m_pNumber->setFocus();
        m_pNumber->selectAll();
        ::MessageBox(this, QStringLiteral("Please enter a number between 0 and 999"), QStringLiteral("Invalid input"),
                     MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_nPage = value;
    CDialog::OnOK();
}

// ---- Storage choice -------------------------------------------------------------------------

CPrintListStorageDlg::CPrintListStorageDlg(const QString& caption, QWidget* parent) : CDialog(411, nullptr) {
    if (parent != nullptr) setParent(parent, windowFlags());
    setWindowTitle(caption);
    auto* layout = new QHBoxLayout(this);
    // The caller tells the choice apart by the result code: IDOK for Database, IDC_FILE for File,
    // IDCANCEL for Cancel.
    layout->addWidget(AddButton(IDOK, QStringLiteral("&Database")));
    auto* file = new QPushButton(QStringLiteral("&File (.lst)"), this);
    SetControlId(file, IDC_FILE);
    connect(file, &QPushButton::clicked, this, [this] { EndDialog(IDC_FILE); });
    layout->addWidget(file);
    layout->addWidget(AddButton(IDCANCEL, QStringLiteral("&Cancel")));
}
