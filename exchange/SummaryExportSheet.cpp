/*
 * Builds the Manage Summary Export property sheet and its parts. One page assembles an ordered
 * list of tables to export and stores it as a named summary export list. An optional second page
 * lists, counts and deletes the rows of the export data table. Two modal choosers pick a stored
 * list to open or delete, and give a name and description before saving. ShowManageSummaryExport
 * makes the sheet and both pages on its stack, hands them the document, and adds the data page
 * only in modes 1 to 3 when its table can be opened. The sheet's Save checks the update right,
 * then has the table page save, and a stored list ends the sheet with kSummarySheetSaved.
 */
#include "SummaryExportSheet.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "CKDVVantor.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "DatabaseManager.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "ObjectNameValidation.h"
#include "DocumentServices.h"
#include "SummaryExportBatch.h"
#include "SummaryExportRun.h"
#include "WaitCursor.h"

using qs::db::DatabaseManager;

namespace {

const QString kPermissionText = QStringLiteral(
    "You have not been granted permission to perform this task on this component.\nSee component's Access "
    "Properties for more information.");

// The refusal with the right it needs, as the administrator grants it.
QString PermissionText(int kind) {
    // Summary export lists get their own wording; any other kind is named by its number inside the
    // same text, so the user sees which right the administrator must grant.
    const QString right = kind == qs::db::kKindSummaryExportLists
                              ? QStringLiteral("\"update\" on summary export lists (qs-dbadmin grant GROUP exports "
                                               "read,update)")
                              : QStringLiteral("\"update\" on component kind %1 (qs-dbadmin grant GROUP %1 "
                                               "read,update)")
                                    .arg(kind);
    return kPermissionText + QStringLiteral("\n\nThe right needed: ") + right + QStringLiteral(".");
}

// Gives null both for no project and for a manager that is not a DatabaseManager; each caller
// checks for null before using it.
DatabaseManager* ManagerOf(CProject* project) {
    return project ? dynamic_cast<DatabaseManager*>(project->GetDBManager()) : nullptr;
}

// The program's mode as the document was handed it (none: 0).
int ModeOf(const CProjectDoc* doc) { return doc != nullptr ? doc->Services().program.ApplicationMode() : 0; }

// True only for modes 1, 2 and 3; with no document the mode is 0, so the result is false.
bool ModeOneToThree(const CProjectDoc* doc) {
    const int mode = ModeOf(doc);
    return mode == 1 || mode == 2 || mode == 3;
}

// Layer 0 reads "All". A layer whose name the project cannot give is shown as its number, so an
// unnamed layer 3 reads "3".
QString LayerName(CProject* project, unsigned short layer) {
    if (layer == 0) return QStringLiteral("All");
    std::string name;
    if (project && project->GetNameLayer(name, layer) == 0) return QString::fromStdString(name);
    return QString::number(layer);
}

// The stored lists into a chooser's list (name, creator, group; item data
// the id). Lists that cannot be read are said so, not shown as none.
void FillLists(CProject* project, QTreeWidget* list, std::map<long, QString>& descriptions) {
    // Both outputs are cleared first, so a stale row or description never survives a refill.
    list->clear();
    descriptions.clear();
    CKDVVantor* vantor = project ? project->GetCKDVVantor() : nullptr;
    CKDVSummExportList* store = vantor ? vantor->GetSummExportList() : nullptr;
    std::vector<CKDVSummExportListEntry> entries;
    // With no project, vantor or store the list simply stays empty and no message is shown.
    if (store == nullptr) return;
    if (!store->ListSummExportLists(entries)) {
        const QString why = QString::fromStdString(store->GetLastError());
        AfxMessageBox(QStringLiteral("The Summary Export Lists could not be read.") +
                          (why.isEmpty() ? QString() : QStringLiteral("\n\n") + why),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    for (const auto& e : entries) {
        auto* item = new QTreeWidgetItem(list, {QString::fromStdString(e.name), QString::fromStdString(e.creator),
                                                QString::fromStdString(e.group)});
        // The list id is kept in column 0's UserRole, and the description map is keyed by the same
        // id, so a chooser finds the text of the selected row.
        item->setData(0, Qt::UserRole, static_cast<qlonglong>(e.id));
        descriptions[e.id] = QString::fromStdString(e.description);
    }
}

// The box layout that holds a widget, searched through nested layouts.
QBoxLayout* LayoutHolding(QLayout* layout, QWidget* widget) {
    if (layout == nullptr) return nullptr;
    // The search is depth first, and the first box layout that holds the widget directly wins; a
    // layout that is not a box is only searched through.
    if (auto* box = qobject_cast<QBoxLayout*>(layout); box != nullptr && box->indexOf(widget) >= 0) return box;
    for (int i = 0; i < layout->count(); ++i)
        if (QBoxLayout* found = LayoutHolding(layout->itemAt(i)->layout(), widget)) return found;
    return nullptr;
}

QTreeWidget* NewList(QWidget* parent, const QStringList& headers) {
    auto* list = new QTreeWidget(parent);
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    // The last column takes any spare width; with a single header that column is the names column,
    // so it gets no fixed width.
    list->header()->setStretchLastSection(true);
    // Names come first and are the longest: they get most of the width.
    if (headers.size() > 1) list->setColumnWidth(0, 240);
    return list;
}

}  // namespace

// ================================================================ sheet

CSummaryDlgsPropSheet::CSummaryDlgsPropSheet(const QString& caption, CWnd* parent, UINT firstPage)
    : CPropertySheet(caption, parent, firstPage) {
    // No Apply button is shown; storing goes through the Save button that OnInitDialog adds.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
}

// Called by the table page after each successful save or open, so the sheet holds the name and id
// of the last list stored or opened.
void CSummaryDlgsPropSheet::SetCurrentList(const QString& name, long id) {
    m_strListName = name;
    m_lListId = id;
}

BOOL CSummaryDlgsPropSheet::OnInitDialog() {
    const BOOL result = CPropertySheet::OnInitDialog();
    QPushButton* ok = Button(PSBTN_OK);
    QPushButton* cancel = Button(PSBTN_CANCEL);
    // In mode 15 Cancel is relabelled OK and no Save button is created here, so ShowSaveButton and
    // EnableSave change nothing. OK itself is hidden in every mode.
    if (ModeOf(m_pDoc) == 15) {
        if (cancel) cancel->setText(QStringLiteral("OK"));
    } else if (ok != nullptr) {
        // The sheet's own Save stands where OK stood.
        m_pSave = new QPushButton(QStringLiteral("Save"), ok->parentWidget());
        m_pSave->setFont(font());
        // Beside Cancel, where OK stood.
        if (QBoxLayout* box = LayoutHolding(ok->parentWidget()->layout(), ok)) box->insertWidget(box->indexOf(ok), m_pSave);
        QObject::connect(m_pSave, &QPushButton::clicked, this, [this] { OnSave(); });
        // Save starts disabled; the table page turns it on through EnableSave once the Selected
        // list holds a row.
        m_pSave->setEnabled(false);
    }
    if (ok) ok->hide();
    return result;
}

void CSummaryDlgsPropSheet::ShowSaveButton(bool on) {
    if (m_pSave) m_pSave->setVisible(on);
}

void CSummaryDlgsPropSheet::EnableSave(bool on) {
    if (m_pSave) m_pSave->setEnabled(on);
}

bool CSummaryDlgsPropSheet::CheckListPermission(int kind) {
    CProject* project = m_pDoc ? m_pDoc->GetProject() : nullptr;
    // Without a database manager there are no rights to read, so the action goes ahead without a
    // check.
    if (project == nullptr || project->GetDBManager() == nullptr) return true;  // file projects
    BOOL allowed = FALSE;
    // Rights that could not be read are told as that, not as a refusal.
    if (!m_pDoc->CheckPermission(kind, qs::db::kPermissionUpdate, allowed)) {
        AfxMessageBox(m_pDoc->PermissionCheckFailure(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // A failed permission read was already told above and returns false; a plain refusal is told
    // with the right the kind needs.
    if (allowed) return true;
    AfxMessageBox(PermissionText(kind), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void CSummaryDlgsPropSheet::OnSave() {
    // The permission check runs before any dialog opens. Only the first table page found saves,
    // and the loop stops there whether or not the save succeeded; a failed or cancelled save
    // leaves the sheet open.
    if (!CheckListPermission()) return;
    for (int i = 0; i < GetPageCount(); ++i)
        if (auto* page = dynamic_cast<CSummExpListTblPage*>(GetPage(i))) {
            if (page->Save()) EndDialog(kSummarySheetSaved);
            return;
        }
}

// ================================================================ table page

CSummExpListTblPage::CSummExpListTblPage() : CPropertyPage(362, QStringLiteral("Summary Export Lists")) {}

// Null when the page sits in any other sheet; callers then skip the permission checks and the Save
// button updates.
CSummaryDlgsPropSheet* CSummExpListTblPage::Sheet() const { return dynamic_cast<CSummaryDlgsPropSheet*>(GetSheet()); }

void CSummExpListTblPage::SetDocument(CProject* project, CProjectDoc* doc, unsigned short layer) {
    m_pProject = project;
    m_pDoc = doc;
    // Layer 0 is kept as 1, so the layer combo starts on the first layer rather than on All.
    m_nLayer = layer == 0 ? 1 : layer;
    m_list.SetProject(project);
}

void CSummExpListTblPage::BuildWidgets() {
    // The widgets are built only once; any later call returns at once, so no control is made
    // twice.
    if (m_bBuilt) return;
    m_bBuilt = true;
    auto* grid = new QGridLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Layer:"), this));
    m_pLayers = new QComboBox(this);
    top->addWidget(m_pLayers);
    const char* names[4] = {"&Input", "&Exhibits", "&Methods", "Ultima&tes"};
    for (int i = 0; i < 4; ++i) {
        m_pCategory[i] = new QRadioButton(QString::fromUtf8(names[i]), this);
        top->addWidget(m_pCategory[i]);
        // A button refills the tree only when it turns on. The button turning off in the same
        // switch is ignored, so one switch fills the tree once.
        QObject::connect(m_pCategory[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (!on) return;
            m_nCategory = i;
            FillTree();
        });
    }
    top->addStretch();
    grid->addLayout(top, 0, 0, 1, 3);
    m_pTree = new QTreeWidget(this);
    m_pTree->setHeaderHidden(true);
    grid->addWidget(m_pTree, 1, 0, 2, 1);
    m_pAvailable = NewList(this, {QStringLiteral("Table Name")});
    m_pAvailable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(m_pAvailable, 1, 1, 2, 1);
    auto* buttons = new QVBoxLayout;
    m_pSelect = new QPushButton(QStringLiteral("&Select Table"), this);
    m_pDeselect = new QPushButton(QStringLiteral("&Deselect"), this);
    m_pDeselectAll = new QPushButton(QStringLiteral("Deselect A&ll"), this);
    m_pUp = new QPushButton(QStringLiteral("&Up "), this);
    m_pDown = new QPushButton(QStringLiteral("Do&wn"), this);
    m_pOpen = new QPushButton(QStringLiteral("&Open..."), this);
    m_pSaveAs = new QPushButton(QStringLiteral("Save &As..."), this);
    for (QPushButton* b : {m_pSelect, m_pDeselect, m_pDeselectAll, m_pUp, m_pDown, m_pOpen, m_pSaveAs}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    grid->addLayout(buttons, 1, 2, 2, 1);
    m_pSelected = NewList(this, {QStringLiteral("Selected"), QStringLiteral("Layer")});
    m_pSelected->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(m_pSelected, 3, 0, 1, 3);
    m_pDataOnly = new QCheckBox(QStringLiteral("Show &Only Tables with Data"), this);
    grid->addWidget(m_pDataOnly, 4, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    // The Available list gets twice the spare width of the node tree.
    grid->setColumnStretch(1, 2);

    // Any change of node, layer or data-only filter rebuilds the Available list from scratch.
    QObject::connect(m_pTree, &QTreeWidget::currentItemChanged, this, [this] { FillAvailable(); });
    QObject::connect(m_pLayers, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { FillAvailable(); });
    QObject::connect(m_pDataOnly, &QCheckBox::toggled, this, [this] { FillAvailable(); });
    QObject::connect(m_pSelect, &QPushButton::clicked, this, [this] { SelectTables(); });
    QObject::connect(m_pAvailable, &QTreeWidget::itemDoubleClicked, this, [this] { SelectTables(); });
    // In the scripted modes 1 to 3 the Deselect button does nothing; the
    // other ways of removing tables still work.
    QObject::connect(m_pDeselect, &QPushButton::clicked, this, [this] {
        if (!ModeOneToThree(m_pDoc)) DeselectTables();
    });
    QObject::connect(m_pSelected, &QTreeWidget::itemDoubleClicked, this, [this] { DeselectTables(); });
    QObject::connect(m_pDeselectAll, &QPushButton::clicked, this, [this] { DeselectAll(); });
    QObject::connect(m_pUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    QObject::connect(m_pDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    QObject::connect(m_pOpen, &QPushButton::clicked, this, [this] { OnOpen(); });
    // The page's save button goes through the sheet's OnSave, so the permission check applies. It
    // calls Save directly only when the page is not in such a sheet.
    QObject::connect(m_pSaveAs, &QPushButton::clicked, this, [this] {
        if (CSummaryDlgsPropSheet* sheet = Sheet())
            sheet->OnSave();
        else
            Save();
    });
}

BOOL CSummExpListTblPage::OnInitDialog() {
    BuildWidgets();
    m_pSaveAs->setText(QStringLiteral("Save..."));
    // Signals are held back while the combo is filled and its index set, so FillAvailable does not
    // run before FillTree has chosen a node.
    m_pLayers->blockSignals(true);
    m_pLayers->addItem(QStringLiteral("All"));
    unsigned short layers = 0;
    if (m_pProject) m_pProject->GetLayerCount(layers);
    for (unsigned short l = 1; l <= layers; ++l) m_pLayers->addItem(LayerName(m_pProject, l));
    // Combo index l is layer l, and index 0 is All. With 3 layers and m_nLayer 2 the combo shows
    // layer 2; an m_nLayer of 5 falls back to All.
    m_pLayers->setCurrentIndex(m_nLayer <= layers ? m_nLayer : 0);
    m_pLayers->blockSignals(false);
    // The category follows the document's current object.
    const QSID current = m_pDoc ? m_pDoc->GetPendingObjectID() : 0;
    const int kind = GetIDDOType(current), type = GetIDDataType(current);
    int category = 0;
    // The category comes from the pending object's id. Kinds 1 and 2 with type 1 or 7, and kinds 3
    // and 4 with type 1, choose category 1; kinds 3 and 4 with type 2 choose category 2. Anything
    // else, no document included, stays at 0.
    if ((kind == 1 || kind == 2) && (type == 1 || type == 7)) category = 1;
    if ((kind == 3 || kind == 4) && type == 1) category = 1;
    if ((kind == 3 || kind == 4) && type == 2) category = 2;
    m_nCategory = category;
    m_pCategory[category]->setChecked(true);
    FillTree();
    // A loaded list (positive id) shows its tables in stored order, and a row without a stored
    // name is shown blank. For the title, a loaded list comes first, then mode 14, then whether
    // the data page was added.
    if (m_list.GetSEL_ID() > 0) {
        for (std::size_t i = 0; i < m_list.m_arrTableIds.size(); ++i)
            AddSelectedRow(m_list.m_arrTableIds[i], i < static_cast<std::size_t>(m_list.m_arrTableNames.size())
                                                         ? m_list.m_arrTableNames[static_cast<qsizetype>(i)]
                                                         : QString());
        GetSheet()->SetTitle(QStringLiteral("View/Edit Summary Export List: %1").arg(m_list.m_strName));
    } else if (ModeOf(m_pDoc) == 14) {
        GetSheet()->SetTitle(QStringLiteral("Create New Summary Export List"));
    } else if (GetSheet() && GetSheet()->GetPageCount() > 1) {
        GetSheet()->SetTitle(QStringLiteral("Summary Export Lists/Data Table"));
    } else if (GetSheet()) {
        GetSheet()->SetTitle(QStringLiteral("Create/Edit Summary Export List"));
    }
    UpdateSaveButton();
    return TRUE;
}

BOOL CSummExpListTblPage::OnSetActive() {
    // The data page hides Save when it becomes active, and this page shows it again.
    if (CSummaryDlgsPropSheet* sheet = Sheet()) sheet->ShowSaveButton(true);
    return CPropertyPage::OnSetActive();
}

void CSummExpListTblPage::FillTree() {
    if (!m_pTree) return;
    // Exhibits stand under their own category here: in this project model
    // the node 9070 is the payment pattern.
    static const QSID roots[4] = {qsk::kCatInput, qsk::kCatExhibit, qsk::kCatMethod, qsk::kCatUltimate};
    static const char* rootNames[4] = {"Input Data", "Development Factors", "Methods", "Ultimates"};
    m_pTree->clear();
    // The lambda takes itself as a parameter so it can recurse into every level of subgroups. A
    // node whose subgroups cannot be read gets no children, and its siblings still fill.
    const auto fill = [this](const auto& self, QTreeWidgetItem* parent, QSID node) -> void {
        QSStringArray names;
        QSIDArray ids;
        if (!m_pProject || m_pProject->GetNodeSubGroups(node, names, ids) != 0) return;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto* item = new QTreeWidgetItem(parent, {QString::fromStdString(names[i])});
            item->setData(0, Qt::UserRole, ids[i]);
            self(self, item, ids[i]);
        }
    };
    auto* root = new QTreeWidgetItem(m_pTree, {QString::fromUtf8(rootNames[m_nCategory])});
    root->setData(0, Qt::UserRole, roots[m_nCategory]);
    fill(fill, root, roots[m_nCategory]);
    // Category 1 also gets the interpolated and the selected development factor nodes under its
    // root, each filled the same way.
    if (m_nCategory == 1)
        for (QSID extra : {qsk::kNodeInterpolated, qsk::kCatSDF}) {
            QSStringArray names;
            QSIDArray ids;
            auto* item = new QTreeWidgetItem(root, {extra == qsk::kCatSDF ? QStringLiteral("Selected Development Factors")
                                                                          : QStringLiteral("Interpolated Development Factors")});
            item->setData(0, Qt::UserRole, extra);
            fill(fill, item, extra);
        }
    m_pTree->expandAll();
    // The document's current object's node, else the root.
    QTreeWidgetItem* pick = root;
    const QSID current = m_pDoc ? m_pDoc->GetPendingObjectID() : 0;
    // The tree is searched for the subgroup of the pending object's layer-neutral id. The last
    // item that matches wins; with no match, or no pending object, the root stays current.
    if (current != 0 && m_pProject) {
        const QSID node = m_pProject->GetSubgroupFromID(GetLayerNeutralID(current));
        for (QTreeWidgetItemIterator it(m_pTree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == node) pick = *it;
    }
    m_pTree->setCurrentItem(pick);
    FillAvailable();
}

void CSummExpListTblPage::FillAvailable() {
    if (!m_pAvailable || !m_pTree) return;
    m_pAvailable->clear();
    QTreeWidgetItem* node = m_pTree->currentItem();
    if (node == nullptr || m_pProject == nullptr) return;
    // The combo index is the layer number, so "All" asks for layer 0. With an empty combo, the
    // index -1 is also turned into 0.
    const unsigned short layer = static_cast<unsigned short>(std::max(0, m_pLayers->currentIndex()));
    QSStringArray names;
    QSIDArray ids;
    std::vector<int> hasData;
    // When the project cannot list the node's objects, no table rows are added, but category 0
    // still gets its All Arrays row.
    if (m_pProject->GetNodeDisplayObjects(node->data(0, Qt::UserRole).toInt(), layer, m_pDataOnly->isChecked() ? 1 : 0,
                                          1, 1, 0, names, ids, hasData) == 0)
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto* item = new QTreeWidgetItem(m_pAvailable, {QString::fromStdString(names[i])});
            item->setData(0, Qt::UserRole, ids[i]);
        }
    if (m_nCategory == 0) {
        auto* all = new QTreeWidgetItem(m_pAvailable, {QStringLiteral("  0 - All Arrays")});
        all->setData(0, Qt::UserRole, qsk::kAllArrays);
    }
    const QSID current = m_pDoc ? GetLayerNeutralID(m_pDoc->GetPendingObjectID()) : 0;
    // The row whose layer-neutral id equals the pending object's becomes current, so the same
    // table is picked whatever layer is shown. An id of 0 picks nothing.
    for (int i = 0; i < m_pAvailable->topLevelItemCount(); ++i)
        if (GetLayerNeutralID(m_pAvailable->topLevelItem(i)->data(0, Qt::UserRole).toInt()) == current && current != 0)
            m_pAvailable->setCurrentItem(m_pAvailable->topLevelItem(i));
}

void CSummExpListTblPage::AddSelectedRow(QSID id, const QString& name, int at) {
    // The Layer column is read from the id's own layer, not from the combo. An at below 0 or past
    // the end appends the row; an at equal to the count also ends up last.
    auto* item = new QTreeWidgetItem(QStringList{name, LayerName(m_pProject, GetIDLayer(id))});
    item->setData(0, Qt::UserRole, id);
    if (at < 0 || at > m_pSelected->topLevelItemCount())
        m_pSelected->addTopLevelItem(item);
    else
        m_pSelected->insertTopLevelItem(at, item);
}

void CSummExpListTblPage::UpdateSaveButton() {
    // Save is enabled only while the Selected list holds at least one row.
    if (CSummaryDlgsPropSheet* sheet = Sheet()) sheet->EnableSave(m_pSelected && m_pSelected->topLevelItemCount() > 0);
}

void CSummExpListTblPage::SelectTables() {
    // Adding needs the update right only when the page is in the managing sheet; without such a
    // sheet nothing is checked.
    if (CSummaryDlgsPropSheet* sheet = Sheet(); sheet && !sheet->CheckListPermission()) return;
    const unsigned short layer = static_cast<unsigned short>(std::max(0, m_pLayers->currentIndex()));
    m_pSelected->clearSelection();
    QTreeWidgetItem* last = nullptr;
    for (QTreeWidgetItem* chosen : m_pAvailable->selectedItems()) {
        QSID id = chosen->data(0, Qt::UserRole).toInt();
        // The id is stamped with the layer chosen in the combo. The Layer column and the duplicate
        // test both read that stamped id.
        SetIDLayer(id, layer);
        // Lists keep long names: the export finds user tables again by them.
        std::string longName;
        QString name = chosen->text(0).trimmed();
        // The All Arrays row keeps its shown text. Other tables take the project's long name when
        // it can be found, else the trimmed shown text.
        if (id != qsk::kAllArrays && m_pProject && m_pProject->GetLongNameFromID(GetLayerNeutralID(id), longName) == 0)
            name = QString::fromStdString(longName);
        bool present = false;
        for (int i = 0; i < m_pSelected->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = m_pSelected->topLevelItem(i);
            // A row counts as present only when both its id and its name match. Each duplicate is
            // told and skipped, and the remaining tables are still added.
            if (row->data(0, Qt::UserRole).toInt() == id && row->text(0) == name) present = true;
        }
        if (present) {
            AfxMessageBox(QStringLiteral("Table [%1] is already in the list.\n\nThis table will be not be added!").arg(name),
                          MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        AddSelectedRow(id, name);
        // After the loop the newly added rows are the only selected ones, and the view scrolls to
        // the last of them.
        last = m_pSelected->topLevelItem(m_pSelected->topLevelItemCount() - 1);
        last->setSelected(true);
    }
    if (last) m_pSelected->scrollToItem(last);
    UpdateSaveButton();
}

void CSummExpListTblPage::DeselectTables() {
    // Outside modes 1 to 3 removing needs the update right; in those modes it is never checked.
    if (!ModeOneToThree(m_pDoc))
        if (CSummaryDlgsPropSheet* sheet = Sheet(); sheet && !sheet->CheckListPermission()) return;
    // Deleting the item also takes it out of the widget.
    for (QTreeWidgetItem* row : m_pSelected->selectedItems()) delete row;
    UpdateSaveButton();
}

void CSummExpListTblPage::DeselectAll() {
    if (!ModeOneToThree(m_pDoc))
        if (CSummaryDlgsPropSheet* sheet = Sheet(); sheet && !sheet->CheckListPermission()) return;
    m_pSelected->clear();
    UpdateSaveButton();
}

// The selected rows are moved as one block: only the row just past the block's end in the step's
// direction is moved to the other side. For example, with rows 2 and 3 selected and step -1, row 1
// is taken out and put back at index 3, so the selected rows now sit at 1 and 2 and are selected
// again there.
void CSummExpListTblPage::MoveSelected(int step) {
    std::vector<int> rows;
    for (int i = 0; i < m_pSelected->topLevelItemCount(); ++i)
        if (m_pSelected->topLevelItem(i)->isSelected()) rows.push_back(i);
    if (rows.empty()) return;
    // The block moves one place as a whole; at the top or bottom it stays.
    if ((step < 0 && rows.front() == 0) || (step > 0 && rows.back() == m_pSelected->topLevelItemCount() - 1)) return;
    const int other = step < 0 ? rows.front() - 1 : rows.back() + 1;
    QTreeWidgetItem* moved = m_pSelected->takeTopLevelItem(other);
    m_pSelected->insertTopLevelItem(step < 0 ? rows.back() : rows.front(), moved);
    for (int r : rows) m_pSelected->topLevelItem(r + step)->setSelected(true);
}

void CSummExpListTblPage::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Escape is swallowed here; Delete removes only while the Selected list has focus, and Enter
    // in Available adds the chosen tables.
    if (key == Qt::Key_Escape) return;  // the sheet closes by its buttons only
    if (key == Qt::Key_Delete && m_pSelected->hasFocus()) {
        DeselectTables();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_pAvailable->hasFocus()) {
            SelectTables();
            return;
        }
        // Enter clicks the focused push button. It never reaches the base class, whichever widget
        // has focus.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) button->click();
        return;  // elsewhere Enter is swallowed
    }
    CPropertyPage::keyPressEvent(event);
}

BOOL CSummExpListTblPage::Save() {
    // The dialog is told the edited list's id and name, so it can tell a rename or an overwrite of
    // that list from a clash with another list.
    CSaveSummExpListDlg dialog(m_pProject, this);
    dialog.m_lEditedId = m_list.GetSEL_ID();
    dialog.m_strEditedName = m_list.GetSELName();
    if (dialog.DoModal() != IDOK) return FALSE;
    m_list.m_strName = dialog.m_list.m_strName;
    m_list.m_strDescription = dialog.m_list.m_strDescription;
    // The stored tables are rebuilt from the Selected rows in their shown order, ids and names
    // kept side by side.
    m_list.m_arrTableIds.clear();
    m_list.m_arrTableNames.clear();
    for (int i = 0; i < m_pSelected->topLevelItemCount(); ++i) {
        m_list.m_arrTableIds.push_back(m_pSelected->topLevelItem(i)->data(0, Qt::UserRole).toInt());
        m_list.m_arrTableNames << m_pSelected->topLevelItem(i)->text(0);
    }
    CWaitCursor wait;
    int stored = 0;
    // A replace updates the id the dialog chose. A new list takes the current user as creator, and
    // that is 0 without a database manager.
    if (dialog.m_bReplace) {
        m_list.m_lSEL_ID = dialog.m_list.m_lSEL_ID;
        stored = m_list.UpdateSummExportList();
        // A replace marks the project modified only when the name differs from the one the dialog
        // started with; creating a list always marks it.
        if (stored && m_list.m_strName != dialog.m_strEditedName && m_pProject) m_pProject->SetModifiedFlag();
    } else {
        long user = 0;
        if (DatabaseManager* db = ManagerOf(m_pProject)) db->CurrentUserId(user);
        m_list.m_lCreatorID = user;
        stored = m_list.CreateSummExportList();
        if (stored && m_pProject) m_pProject->SetModifiedFlag();
    }
    if (!stored) {
        const QString why = m_list.LastError();
        AfxMessageBox(QStringLiteral("The Summary Export List [%1] could not be stored.").arg(m_list.m_strName) +
                          (why.isEmpty() ? QString() : QStringLiteral("\n\n") + why),
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The sheet learns the stored name and id only after a successful store.
    if (CSummaryDlgsPropSheet* sheet = Sheet()) sheet->SetCurrentList(m_list.m_strName, m_list.m_lSEL_ID);
    return TRUE;
}

void CSummExpListTblPage::OnOpen() {
    // The opened list's tables go after the first selected row (at the top when none is selected).
    int at = 0;
    const auto chosen = m_pSelected->selectedItems();
    if (!chosen.isEmpty()) at = m_pSelected->indexOfTopLevelItem(chosen.front()) + 1;
    bool allowed = true;
    // Without a sheet no right is checked and opening is always allowed.
    if (CSummaryDlgsPropSheet* sheet = Sheet()) allowed = sheet->CheckListPermission(0);
    // The scripted modes 1 to 3 open any list.
    CSelectSummExpListDlg dialog(m_pProject, allowed || ModeOneToThree(m_pDoc), this);
    if (dialog.DoModal() != IDOK) return;
    // The working list is reset before the chosen id and name are loaded. The Selected rows
    // already shown are kept, so the loaded tables are added to them.
    m_list.Reset();
    m_list.m_lSEL_ID = dialog.m_list.m_lSEL_ID;
    m_list.m_strName = dialog.m_list.m_strName;
    CWaitCursor wait;
    if (!m_list.LoadSummExportList()) {
        AfxMessageBox(m_list.LoadFailureText(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // With rows A, B, C and B selected, at is 2, and the loaded tables X and Y give A, B, X, Y, C.
    for (std::size_t i = 0; i < m_list.m_arrTableIds.size(); ++i)
        AddSelectedRow(m_list.m_arrTableIds[i],
                       i < static_cast<std::size_t>(m_list.m_arrTableNames.size()) ? m_list.m_arrTableNames[static_cast<qsizetype>(i)]
                                                                                 : QString(),
                       at + static_cast<int>(i));
    if (GetSheet()) GetSheet()->SetTitle(QStringLiteral("View/Edit Summary Export List: %1").arg(m_list.m_strName));
    if (CSummaryDlgsPropSheet* sheet = Sheet()) sheet->SetCurrentList(m_list.m_strName, m_list.m_lSEL_ID);
    UpdateSaveButton();
}

// ================================================================ data page

CSummExpListDBasePage::CSummExpListDBasePage() : CPropertyPage(371, QStringLiteral("Manage Export Data Table")) {
    // The widgets are built in the constructor, so InitDatabase can fill the table name field
    // before the page is added or shown.
    auto* grid = new QGridLayout(this);
    m_pList = NewList(this, {QStringLiteral("Export Name"), QStringLiteral("Group Name"), QStringLiteral("Time Stamp")});
    grid->addWidget(m_pList, 0, 0, 6, 1);
    m_pDelete = new QPushButton(QStringLiteral("&Delete"), this);
    m_pRefresh = new QPushButton(QStringLiteral("&Refresh\n   List"), this);
    m_pColumns = new QPushButton(QStringLiteral("&List Columns"), this);
    auto* sort = new QGroupBox(QStringLiteral("Sort by"), this);
    auto* sortLayout = new QVBoxLayout(sort);
    m_pByName = new QRadioButton(QStringLiteral("Export Name"), sort);
    m_pByTime = new QRadioButton(QStringLiteral("Time Stamp"), sort);
    sortLayout->addWidget(m_pByName);
    sortLayout->addWidget(m_pByTime);
    m_pByName->setChecked(true);
    grid->addWidget(m_pDelete, 0, 1);
    grid->addWidget(m_pRefresh, 1, 1);
    grid->addWidget(m_pColumns, 2, 1);
    grid->addWidget(sort, 3, 1);
    m_pCount = new QLabel(this);
    grid->addWidget(m_pCount, 4, 1);
    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(new QLabel(QStringLiteral("Export table:"), this));
    m_pTable = new QLineEdit(this);
    m_pTable->setReadOnly(true);
    tableRow->addWidget(m_pTable);
    grid->addLayout(tableRow, 6, 0, 1, 2);
    // With autoDefault off, Enter does not press these buttons unless one has focus.
    for (QPushButton* b : {m_pDelete, m_pRefresh, m_pColumns}) b->setAutoDefault(false);
    QObject::connect(m_pDelete, &QPushButton::clicked, this, [this] { OnDelete(); });
    QObject::connect(m_pRefresh, &QPushButton::clicked, this, [this] { Refresh(); });
    QObject::connect(m_pColumns, &QPushButton::clicked, this, [this] { OnListColumns(); });
    // Moving the current row updates the record count shown.
    QObject::connect(m_pList, &QTreeWidget::currentItemChanged, this, [this] { ShowCount(); });
}

// Returns FALSE, and the data page is then left out of the sheet, when there is no database
// manager, the table name cannot be read, or the table is missing or not usable.
BOOL CSummExpListDBasePage::InitDatabase(CProjectDoc& doc) {
    m_pManager = ManagerOf(doc.GetProject());
    if (m_pManager == nullptr) return FALSE;
    qs::summary::SummaryExportRun run = qs::summary::SummaryExportRun::ForCurrentUser();
    // The document's own export run replaces the current user's defaults when the tools service
    // has one.
    if (auto* own = doc.Services().tools.SummaryExportRun()) run = *own;
    switch (qs::summary::ReadSummaryTableName(run, m_strTable)) {
    case 1: AfxMessageBoxIfVisible(QStringLiteral("No entry found for system directory in qstoneee.ini!")); return FALSE;
    case 2: AfxMessageBoxIfVisible(QStringLiteral("File network.ini not found in system directory!")); return FALSE;
    case 3:
        AfxMessageBoxIfVisible(QStringLiteral("No entry found for Summary Export table in dbdata.ini/network.ini !"));
        return FALSE;
    default: break;
    }
    // The name is cut to at most 129 characters before it is looked up.
    m_strTable = m_strTable.left(129);
    const long found = m_pManager->TableExists(m_strTable);
    // A count of 0 means no such table. Any other value but 1, or a table that fails the usability
    // test, shows the manager's last error.
    if (found != 1 || !qs::summary::IsUsableExportTable(*m_pManager, m_strTable)) {
        AfxMessageBox(found == 0 ? QStringLiteral("Unable to initialize Summary Export table!\n\nNo table with name [%1] "
                                                  "found in the database.")
                                       .arg(m_strTable)
                                 : QStringLiteral("Unable to initialize Summary Export table!\n\n%1")
                                       .arg(m_pManager->LastError()),
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_pTable->setText(m_strTable);
    return TRUE;
}

BOOL CSummExpListDBasePage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    Refresh();
    return TRUE;
}

BOOL CSummExpListDBasePage::OnSetActive() {
    if (auto* sheet = dynamic_cast<CSummaryDlgsPropSheet*>(GetSheet())) sheet->ShowSaveButton(false);
    return CPropertyPage::OnSetActive();
}

bool CSummExpListDBasePage::Refresh() {
    m_pList->clear();
    m_entries.clear();
    if (m_pManager == nullptr) return false;
    CWaitCursor wait;
    const auto& login = m_pManager->Login();
    // Entries are filtered by group only when the login has an active group; otherwise -1 is
    // passed. The sort choice takes effect on the next Refresh.
    const int group = login.activeGroup ? login.groupId : -1;
    if (!qs::summary::ReadExportDataEntries(*m_pManager, m_strTable, group, m_pByTime->isChecked(), m_entries)) {
        // Entries that cannot be read are said so (with the database's
        // reason), never shown as an empty table.
        AfxMessageBox(QStringLiteral("Error while populating the summary export data entries.\n Please verify that the "
                                     "export data table is accessible!\n\n%1")
                          .arg(m_pManager->LastError()),
                      MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const auto& e = m_entries[i];
        auto* item = new QTreeWidgetItem(m_pList, {e.exportName, e.groupName, e.timeStamp});
        // Each row keeps its index into m_entries, which ShowCount and OnDelete use to find its
        // entry.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
    }
    if (m_pList->topLevelItemCount() > 0) m_pList->setCurrentItem(m_pList->topLevelItem(0));
    FitColumns();
    ShowCount();
    return true;
}

void CSummExpListDBasePage::FitColumns() {
    // The group and the whole time stamp show; the export name takes what
    // is left of the list's width.
    m_pList->resizeColumnToContents(1);
    m_pList->resizeColumnToContents(2);
    // A 400-pixel viewport with the group at 80 and the time stamp at 150 leaves 170 for the name.
    // The name column is always kept between 120 and 240.
    const int rest = m_pList->viewport()->width() - m_pList->columnWidth(1) - m_pList->columnWidth(2);
    m_pList->setColumnWidth(0, std::max(120, std::min(240, rest)));
}

void CSummExpListDBasePage::showEvent(QShowEvent* event) {
    CPropertyPage::showEvent(event);
    // Columns are refitted each time the page is shown, against the viewport's width at that
    // moment.
    FitColumns();
}

void CSummExpListDBasePage::ShowCount() {
    QTreeWidgetItem* item = m_pList->currentItem();
    if (item == nullptr) {
        m_pCount->clear();
        return;
    }
    const int n = m_entries[static_cast<std::size_t>(item->data(0, Qt::UserRole).toInt())].records;
    // One entry reads "1  record"; any other count, 0 included, uses the plural.
    m_pCount->setText(n == 1 ? QStringLiteral("1  record") : QStringLiteral("%1  records").arg(n));
}

void CSummExpListDBasePage::OnDelete() {
    QTreeWidgetItem* item = m_pList->currentItem();
    if (item == nullptr || m_pManager == nullptr) return;
    const auto entry = m_entries[static_cast<std::size_t>(item->data(0, Qt::UserRole).toInt())];
    std::uint16_t word = 0;
    const auto& login = m_pManager->Login();
    // Deleting needs the delete bit in the logged-in user's permission word for the summary export
    // list kind at object 0. A failed read of the word counts as no permission.
    const bool mayDelete = m_pManager->PermissionWord(kSummaryExportListKind, 0, login.userId, word) >= 0 &&
                           (word & qs::db::kPermissionDelete) != 0;
    if (!mayDelete) {
        AfxMessageBox(QStringLiteral("You do not have sufficient permissions to delete the\n[%1] export data!")
                          .arg(entry.exportName),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (AfxMessageBox(QStringLiteral("Confirm deletion of [%1] export data?").arg(entry.exportName),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    CWaitCursor wait;
    if (qs::summary::DeleteExportData(*m_pManager, m_strTable, entry) < 0) {
        AfxMessageBox(QStringLiteral("Description:\t%1\n     Action:\t%2 (DB Error)")
                          .arg(m_pManager->LastError(), QStringLiteral("Deleting Summary data")),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The list is read again after a delete, so the row and its count disappear.
    Refresh();
}

void CSummExpListDBasePage::OnListColumns() {
    if (m_pManager == nullptr) return;
    const QStringList columns = qs::summary::ExportTableColumns(*m_pManager, m_strTable);
    // An empty column list is treated as a failure. When the manager gives no reason, a general
    // text is shown instead.
    if (columns.isEmpty()) {
        AfxMessageBox(QStringLiteral("Description:\t%1\n     Action:\tListing columns (DB Error)")
                          .arg(m_pManager->LastError().isEmpty() ? QStringLiteral("Unknown database error!")
                                                                 : m_pManager->LastError()),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    AfxMessageBox(QStringLiteral("Table Columns:\n\n") + columns.join(QLatin1Char('\n')), MB_OK | MB_ICONINFORMATION);
}

// ================================================================ choosers

CSelectSummExpListDlg::CSelectSummExpListDlg(CProject* project, bool allowOpen, CWnd* parent)
    : CDialog(364, parent), m_pProject(project), m_bAllowOpen(allowOpen) {
    m_list.SetProject(project);
    setWindowTitle(QStringLiteral("Select a Summary Export List..."));
    auto* layout = new QVBoxLayout(this);
    m_pLists = NewList(this, {QStringLiteral("Summary Export List Name"), QStringLiteral("Creator"), QStringLiteral("Group")});
    layout->addWidget(m_pLists);
    m_pDescription = new QLineEdit(this);
    m_pDescription->setReadOnly(true);
    layout->addWidget(m_pDescription);
    auto* buttons = new QHBoxLayout;
    m_pOpen = new QPushButton(QStringLiteral("&Open"), this);
    m_pDelete = new QPushButton(QStringLiteral("&Delete"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pOpen->setDefault(true);
    m_pDelete->setAutoDefault(false);
    buttons->addStretch();
    for (QPushButton* b : {m_pOpen, m_pDelete, cancel}) buttons->addWidget(b);
    layout->addLayout(buttons);
    resize(460, 320);
    // The Open button and a double click both go through OnOK, which needs a selected row.
    QObject::connect(m_pOpen, &QPushButton::clicked, this, [this] { OnOK(); });
    QObject::connect(m_pDelete, &QPushButton::clicked, this, [this] { OnDelete(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    QObject::connect(m_pLists, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    QObject::connect(m_pLists, &QTreeWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

BOOL CSelectSummExpListDlg::OnInitDialog() {
    Fill();
    return TRUE;
}

void CSelectSummExpListDlg::Fill() {
    FillLists(m_pProject, m_pLists, m_descriptions);
    // The buttons and the description are updated right after each fill, so they match the rows
    // read.
    SelectionChanged();
}

void CSelectSummExpListDlg::SelectionChanged() {
    const auto chosen = m_pLists->selectedItems();
    // Open and Delete are enabled only while a list is selected. A selected id with no description
    // shows an error text in the field.
    m_pOpen->setEnabled(!chosen.isEmpty());
    m_pDelete->setEnabled(!chosen.isEmpty());
    if (chosen.isEmpty()) {
        m_pDescription->clear();
        return;
    }
    const auto it = m_descriptions.find(chosen.front()->data(0, Qt::UserRole).toLongLong());
    m_pDescription->setText(it == m_descriptions.end() ? QStringLiteral("Error: description not found!") : it->second);
}

void CSelectSummExpListDlg::OnOK() {
    const auto chosen = m_pLists->selectedItems();
    if (chosen.isEmpty()) return;
    // m_bAllowOpen gates only opening; the refusal names the right needed.
    if (!m_bAllowOpen) {
        AfxMessageBox(PermissionText(0), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Only the id, name and description are handed back; the caller loads the tables.
    m_list.m_lSEL_ID = static_cast<long>(chosen.front()->data(0, Qt::UserRole).toLongLong());
    m_list.m_strName = chosen.front()->text(0);
    m_list.m_strDescription = m_pDescription->text();
    EndDialog(IDOK);
}

void CSelectSummExpListDlg::OnDelete() {
    const auto chosen = m_pLists->selectedItems();
    if (chosen.isEmpty()) return;
    const QString name = chosen.front()->text(0);
    if (AfxMessageBox(QStringLiteral("%1\n\nDelete this Summary Export List? ").arg(name), MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    CSummExportList list;
    list.SetProject(m_pProject);
    list.m_lSEL_ID = static_cast<long>(chosen.front()->data(0, Qt::UserRole).toLongLong());
    list.m_strName = name;
    CWaitCursor wait;
    if (!list.DeleteSummExportList()) {
        // Refused because scripts use it: the user was told. A failure is told here.
        if (!list.LastError().isEmpty())
            AfxMessageBox(QStringLiteral("The Summary Export List [%1] could not be deleted.\n\n%2")
                              .arg(list.m_strName, list.LastError()),
                          MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The row is dropped only after the store deleted the list, and the buttons and description
    // are then refreshed.
    delete chosen.front();
    SelectionChanged();
}

CSaveSummExpListDlg::CSaveSummExpListDlg(CProject* project, CWnd* parent) : CDialog(365, parent), m_pProject(project) {
    m_list.SetProject(project);
    setWindowTitle(QStringLiteral("Save Summary Export List As..."));
    auto* layout = new QGridLayout(this);
    m_pName = new QLineEdit(this);
    m_pDescription = new QLineEdit(this);
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    nameLabel->setBuddy(m_pName);
    auto* descriptionLabel = new QLabel(QStringLiteral("&Description:"), this);
    descriptionLabel->setBuddy(m_pDescription);
    layout->addWidget(nameLabel, 0, 0);
    layout->addWidget(m_pName, 0, 1);
    layout->addWidget(descriptionLabel, 1, 0);
    layout->addWidget(m_pDescription, 1, 1);
    m_pLists = NewList(this, {QStringLiteral("Summary Export List Name"), QStringLiteral("Creator"), QStringLiteral("Group")});
    layout->addWidget(m_pLists, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    m_pSave = new QPushButton(QStringLiteral("&Save"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pSave->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_pSave);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 3, 0, 1, 2);
    static_cast<QLabel*>(layout->itemAtPosition(0, 0)->widget())->setBuddy(m_pName);
    static_cast<QLabel*>(layout->itemAtPosition(1, 0)->widget())->setBuddy(m_pDescription);
    resize(460, 340);
    QObject::connect(m_pSave, &QPushButton::clicked, this, [this] { OnOK(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // Save is enabled only while the name holds some non-blank text.
    QObject::connect(m_pName, &QLineEdit::textChanged, this,
                     [this](const QString& t) { m_pSave->setEnabled(!t.trimmed().isEmpty()); });
    // Picking a stored list copies its name and description into the fields, so saving then
    // targets that list.
    QObject::connect(m_pLists, &QTreeWidget::itemSelectionChanged, this, [this] {
        const auto chosen = m_pLists->selectedItems();
        if (chosen.isEmpty()) return;
        m_pName->setText(chosen.front()->text(0));
        const auto it = m_descriptions.find(chosen.front()->data(0, Qt::UserRole).toLongLong());
        m_pDescription->setText(it == m_descriptions.end() ? QStringLiteral("Error: description not found!") : it->second);
    });
}

BOOL CSaveSummExpListDlg::OnInitDialog() {
    FillLists(m_pProject, m_pLists, m_descriptions);
    m_pName->setText(m_strEditedName);
    // setText fires textChanged only when the text changes, so the Save state is set here as well;
    // an empty edited name leaves Save disabled.
    m_pSave->setEnabled(!m_strEditedName.trimmed().isEmpty());
    m_pName->setFocus();
    return TRUE;
}

void CSaveSummExpListDlg::OnOK() {
    QString name = m_pName->text();
    if (!ValidateObjectName(name)) return;
    m_list.m_strName = name;
    m_bReplace = false;
    DatabaseManager* db = ManagerOf(m_pProject);
    // A zero return that comes with an error means the lists could not be read, not that the name
    // is free. On a match, m_lSEL_ID holds the existing list's id.
    const bool exists = m_list.FindSummExportListByName() != 0;
    if (!exists && !m_list.LastError().isEmpty()) {
        // Whether the name is taken is not known: nothing is stored on a guess.
        AfxMessageBox(QStringLiteral("The Summary Export Lists could not be read.\n\n%1").arg(m_list.LastError()),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A taken name means replacing that list. This needs the update right on it, and a
    // confirmation unless it is the very list being edited.
    if (exists) {
        const long existing = m_list.m_lSEL_ID;
        std::uint16_t word = 0;
        const long user = db ? db->Login().userId : 0;
        if (db == nullptr || db->PermissionWord(kSummaryExportListKind, existing, user, word) < 0) {
            const QString why = db != nullptr ? db->LastError() : QString();
            AfxMessageBox(QStringLiteral("Error while validating object permissions! ") +
                              (why.isEmpty() ? QString() : QStringLiteral("\n\n") + why),
                          MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if ((word & qs::db::kPermissionUpdate) == 0) {
            AfxMessageBox(PermissionText(kSummaryExportListKind), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if (existing != m_lEditedId &&
            AfxMessageBox(QStringLiteral("A Summary Export List already exists by this name!  \n\n  Replace this Summary "
                                         "Export List?  "),
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        m_bReplace = true;
        m_list.m_lSEL_ID = existing;
    } else if (m_lEditedId <= 0) {
        // A new name with no list being edited (id 0 or less) creates a list, which needs an
        // active group.
        if (db == nullptr || db->Login().activeGroup == 0) {
            AfxMessageBox(QStringLiteral("You must log in to a group in which you are a member to perform this task."),
                          MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    } else {
        // A new name while a list is being edited renames that list when the user agrees;
        // otherwise a new list is created without the group check.
        if (AfxMessageBox(QStringLiteral("Rename this Summary Export List?  "), MB_YESNO | MB_ICONQUESTION) == IDYES) {
            m_bReplace = true;
            m_list.m_lSEL_ID = m_lEditedId;
        }
    }
    // The caller reads the name, the description, the id and m_bReplace once the dialog ends with
    // IDOK.
    m_list.m_strName = name;
    m_list.m_strDescription = m_pDescription->text();
    EndDialog(IDOK);
}

// ================================================================ the command

void ShowManageSummaryExport(CProjectDoc& doc) {
    CSummaryDlgsPropSheet sheet(QStringLiteral("Manage Summary Export"));
    // Over the main window, so the messages it shows keep it in front.
    if (QWidget* main = qs::fw::MainWindow()) sheet.setParent(main, sheet.windowFlags() | Qt::Dialog);
    sheet.SetDocument(&doc);
    CSummExpListTblPage table;
    // A pending layer of 0 is passed as 1.
    table.SetDocument(doc.GetProject(), &doc, doc.GetPendingLayer() == 0 ? 1 : doc.GetPendingLayer());
    sheet.AddPage(&table);
    CSummExpListDBasePage data;
    // The mode is tested first, so InitDatabase, and any message it shows, runs only in modes 1 to
    // 3.
    if (ModeOneToThree(&doc) && data.InitDatabase(doc)) sheet.AddPage(&data);
    // The pages live on this stack frame for as long as the modal sheet runs.
    sheet.DoModal();
}
