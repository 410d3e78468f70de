/*
 * Shows a modal list of development exhibits, grouped under their exhibit nodes, with the
 * flood-fill rule the project holds for each exhibit on the chosen layer, and keeps every change
 * in a map from exhibit id to a rule object until OK stores the map in the project. The base class
 * handles the list, selection, right-click menu, layer box and map. Each of the two subclasses
 * supplies the columns, the project calls that read and store the map, which exhibits are listed,
 * and how a rule is described, compared, copied, assigned and edited. OnInitDialog must run before
 * anything else: it reads the rules, then the nodes, then fills the list. Every later edit, clear
 * or layer change refills the whole list from the map. RunFloodFillSettings picks the subclass,
 * runs it and marks the project modified.
 */
#include "CFloodFillSettingsDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "CExhibit.h"
#include "CFloodFillOptionsDlg.h"
#include "CProject.h"
#include "CSDFFloodFillOptionDlg.h"
#include "ExhibitDialogWidgets.h"
#include "ExhibitServices.h"
#include "KernelIds.h"
#include "MessageBox.h"

namespace {

// Each row keeps its QSID under this role. Group rows hold a node id and member rows hold an
// exhibit id stamped with the current layer. IsGroupRow tells them apart by looking the id up in
// kNodes.
constexpr int kIdRole = Qt::UserRole;
// These names pair with kNodes by index and are used when the project's subgroup list has no entry
// for that node. ReadNodes reads kGroupNames[n] for every n below size(kNodes), so this array
// needs at least that many names.
constexpr const char* kGroupNames[] = {"Paid Exhibits", "Incurred Exhibits", "Claims Exhibits",
                                       "Salvage and Subrogation Exhibits", "Premium Exhibits", "User Defined Exhibits"};

// The list: right-clicks on a selected row open the row menu.
class SettingsList : public QTreeWidget {
public:
    // The callback receives the clicked item and the screen position, so the owner decides what
    // the menu holds.
    SettingsList(QWidget* parent, std::function<void(QTreeWidgetItem*, const QPoint&)> menu)
        : QTreeWidget(parent), m_menu(std::move(menu)) {}

protected:
    // A right-click on an empty spot or on an unselected row opens nothing.
    void contextMenuEvent(QContextMenuEvent* e) override {
        QTreeWidgetItem* item = itemAt(e->pos());
        if (item != nullptr && item->isSelected()) m_menu(item, e->globalPos());
    }

private:
    std::function<void(QTreeWidgetItem*, const QPoint&)> m_menu;
};

}  // namespace

// Only the widgets are built here; the layers, columns, rules and rows are filled in by
// OnInitDialog.
CFloodFillSettingsBase::CFloodFillSettingsBase(qs::views::ExhibitServices& services, CProject* project,
                                               CWnd* pParent)
    : CDialog(kTemplateId, pParent), m_services(services), m_pProject(project) {
    setWindowTitle(QStringLiteral("Flood Fill Settings For Selected Development Factors"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_layers = new QComboBox(this);
    SetControlId(m_layers, IDC_LAYER);
    top->addWidget(qs::views::BuddyLabel(QStringLiteral("Layer:"), m_layers, this));
    top->addWidget(m_layers);
    top->addStretch();
    layout->addLayout(top);
    // Group rows are dropped from the selection first, so the menu only ever acts on member rows.
    // With no member row left selected, no menu appears. Edit opens on the clicked row, Clear acts
    // on the whole selection, and Cancel does nothing.
    m_list = new SettingsList(this, [this](QTreeWidgetItem* item, const QPoint& at) {
        ClearGroupSelection();
        if (SelectedMembers().empty()) return;
        QMenu menu(this);
        QAction* edit = menu.addAction(QStringLiteral("&Edit..."));
        QAction* clear = menu.addAction(QStringLiteral("C&lear..."));
        menu.addAction(QStringLiteral("&Cancel"));
        QAction* chosen = menu.exec(at);
        if (chosen == edit) OnEdit(item);
        else if (chosen == clear) OnClear();
    });
    SetControlId(m_list, IDC_LIST);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setMinimumSize(640, 320);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    auto* edit = new QPushButton(QStringLiteral("&Edit"), this);
    SetControlId(edit, IDC_EDIT);
    auto* clear = new QPushButton(QStringLiteral("&Clear"), this);
    SetControlId(clear, IDC_CLEAR);
    buttons->addWidget(edit);
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(AddButton(IDOK, QStringLiteral("OK")));
    buttons->addWidget(AddButton(IDCANCEL, QStringLiteral("Cancel")));
    layout->addLayout(buttons);
    connect(edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(clear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnDoubleClick(); });
    // A Ctrl+click on a group row flips the selection of its members. Group rows are then
    // deselected on every click, so they never count as chosen.
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (IsGroupRow(item) && (QApplication::keyboardModifiers() & Qt::ControlModifier)) ToggleGroup(item);
        ClearGroupSelection();
    });
    connect(m_layers, &QComboBox::activated, this, [this] { OnLayerChanged(); });
}

// The map holds raw pointers that it owns, so they must be freed with the dialog.
CFloodFillSettingsBase::~CFloodFillSettingsBase() { FreeMap(); }

// Each rule is deleted before RemoveAll, because removing the entries does not free what they
// point to.
void CFloodFillSettingsBase::FreeMap() {
    for (auto& [id, rule] : m_map) delete rule;
    m_map.RemoveAll();
}

bool CFloodFillSettingsBase::IsGroupRow(const QTreeWidgetItem* item) {
    if (item == nullptr) return false;
    const QSID id = QSID(item->data(0, kIdRole).toLongLong());
    return std::find(std::begin(kNodes), std::end(kNodes), id) != std::end(kNodes);
}

// A navigator layer outside 1..5 falls back to layer 1; for example, 7 opens on layer 1.
BOOL CFloodFillSettingsBase::OnInitDialog() {
    CDialog::OnInitDialog();
    const unsigned short navigator = m_services.NavigatorLayer();
    m_nLayer = navigator >= 1 && navigator <= 5 ? navigator : 1;
    m_layers->clear();
    unsigned short count = 0;
    if (m_pProject != nullptr) m_pProject->GetLayerCount(count);
    // The layer box is filled only when the project has two or more layers. Names that cannot be
    // read are skipped, so each item keeps its layer number as item data rather than relying on
    // its index.
    if (count >= 2)
        for (unsigned short l = 1; l <= count; ++l) {
            std::string name;
            if (m_pProject->GetNameLayer(name, l) != qsk::kOk) continue;
            m_layers->addItem(QString::fromStdString(name), int(l));
            if (l == m_nLayer) m_layers->setCurrentIndex(m_layers->count() - 1);
        }
    m_list->setColumnCount(int(Columns().size()));
    m_list->setHeaderLabels(Columns());
    const int w = m_list->minimumWidth();
    const std::vector<int> sevenths = ColumnSevenths();
    // Each column gets its share of sevenths of the minimum width. For example, shares {3,2,2}
    // with a width of 640 give 274, 182 and 182, because integer division truncates 1920/7 and
    // 1280/7.
    for (std::size_t c = 0; c < sevenths.size(); ++c) m_list->setColumnWidth(int(c), sevenths[c] * w / 7);
    // The map is emptied before reading, so a second call does not leak the rules read earlier.
    FreeMap();
    if (m_pProject != nullptr) ReadRules(m_map);
    ReadNodes();
    FillList();
    return TRUE;
}

// Builds one Node per kNodes entry. Its name comes from the project's subgroup with the same id,
// or the built-in name when there is none. Members are the node's objects on m_nLayer that pass
// Lists. A node whose object list cannot be read is left out entirely.
void CFloodFillSettingsBase::ReadNodes() {
    m_nodes.clear();
    if (m_pProject == nullptr) return;
    QSStringArray groupNames;
    QSIDArray groupIds;
    m_pProject->GetNodeSubGroups(QSID(qsk::kCatExhibit), groupNames, groupIds);
    for (std::size_t n = 0; n < std::size(kNodes); ++n) {
        Node node{kNodes[n], QString::fromLatin1(kGroupNames[n]), {}};
        for (std::size_t g = 0; g < groupIds.size(); ++g)
            if (groupIds[g] == kNodes[n]) node.name = QString::fromStdString(groupNames[g]);
        QSStringArray names;
        QSIDArray ids;
        if (m_pProject->GetNodeObjects(kNodes[n], names, ids, m_nLayer, 0, 1, 1, 0) != qsk::kOk) continue;
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (Lists(ids[i])) node.members.push_back({ids[i], QString::fromStdString(names[i])});
        // Sorting compares the UTF-8 bytes case-sensitively, so "Zeta" sorts before "alpha". The
        // stable sort keeps the project's order for equal names.
        std::stable_sort(node.members.begin(), node.members.end(), [](const Member& a, const Member& b) {
            return std::strcmp(a.name.toUtf8().constData(), b.name.toUtf8().constData()) < 0;
        });
        m_nodes.push_back(std::move(node));
    }
}

// Every row is top-level: a bold group row is followed by its members, indented three spaces.
// ToggleGroup and EditRows depend on this flat order. Nodes without members get no group row.
void CFloodFillSettingsBase::FillList() {
    m_list->clear();
    for (const Node& node : m_nodes) {
        if (node.members.empty()) continue;
        auto* group = new QTreeWidgetItem(m_list);
        group->setText(0, node.name);
        group->setData(0, kIdRole, qlonglong(node.id));
        QFont bold = group->font(0);
        bold.setBold(true);
        group->setFont(0, bold);
        for (const Member& m : node.members) {
            QSID id = m.id;
            // The map is keyed by the layer-stamped id, so after a layer change the same exhibit
            // shows that layer's rule.
            SetIDLayer(id, m_nLayer);
            auto* row = new QTreeWidgetItem(m_list);
            row->setText(0, QStringLiteral("   ") + m.name);
            row->setData(0, kIdRole, qlonglong(id));
            const CObject* rule = RuleOf(id);
            const bool active = rule != nullptr && IsActive(rule);
            // The check mark only reports whether an active rule exists. The checkable flag is
            // removed so the user cannot toggle it, and inactive rows show only their name.
            row->setCheckState(0, active ? Qt::Checked : Qt::Unchecked);
            row->setFlags(row->flags() & ~Qt::ItemIsUserCheckable);
            if (active) {
                const QStringList texts = Texts(rule);
                for (int c = 0; c < texts.size(); ++c) row->setText(c + 1, texts[c]);
            }
        }
    }
}

// Returns nullptr when the id has no entry; the map keeps ownership of the rule.
const CObject* CFloodFillSettingsBase::RuleOf(QSID id) const {
    CObject* rule = nullptr;
    return m_map.Lookup(LONG(id), rule) ? rule : nullptr;
}

// Group rows are skipped, so only a member row with this id is returned, and nullptr when none
// exists.
QTreeWidgetItem* CFloodFillSettingsBase::RowOf(QSID id) const {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (QSID(m_list->topLevelItem(i)->data(0, kIdRole).toLongLong()) == id && !IsGroupRow(m_list->topLevelItem(i)))
            return m_list->topLevelItem(i);
    return nullptr;
}

void CFloodFillSettingsBase::ClearGroupSelection() {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (IsGroupRow(m_list->topLevelItem(i))) m_list->topLevelItem(i)->setSelected(false);
}

// The rows come back in list order, not click order.
std::vector<QTreeWidgetItem*> CFloodFillSettingsBase::SelectedMembers() const {
    std::vector<QTreeWidgetItem*> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->isSelected() && !IsGroupRow(item)) rows.push_back(item);
    }
    return rows;
}

// A group's members are the rows after it up to the next group row. The first member decides the
// new state: if it is selected, all members are deselected; otherwise all are selected.
void CFloodFillSettingsBase::ToggleGroup(QTreeWidgetItem* group) {
    const int start = m_list->indexOfTopLevelItem(group);
    std::vector<QTreeWidgetItem*> members;
    for (int i = start + 1; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (IsGroupRow(item)) break;
        members.push_back(item);
    }
    if (members.empty()) return;
    const bool select = !members.front()->isSelected();
    for (QTreeWidgetItem* m : members) m->setSelected(select);
}

// An id with no entry gets a copy that the map owns. An existing, different rule is overwritten in
// place, so its pointer stays the same. An identical rule is left alone, so m_bModified is set
// only on a real change.
void CFloodFillSettingsBase::StoreFor(const std::vector<QSID>& ids, const CObject& rule) {
    for (QSID id : ids) {
        CObject* held = nullptr;
        if (!m_map.Lookup(LONG(id), held)) {
            m_map.SetAt(LONG(id), CopyRule(&rule));
            m_bModified = 1;
        } else if (!SameRule(held, &rule)) {
            AssignRule(held, &rule);
            m_bModified = 1;
        }
    }
}

void CFloodFillSettingsBase::EditRows(const std::vector<QTreeWidgetItem*>& rows, QTreeWidgetItem* open) {
    // The row to keep in view after the list is refilled: the last one of
    // the page, or the last row when the list ends before it.
    const int count = m_list->topLevelItemCount();
    // Worked example: top row 10, viewport height 200 and row height 20 give 10 rows per page and
    // keep = 19. If the list has only 15 rows, keep becomes 14.
    const QModelIndex topIndex = m_list->indexAt(QPoint(1, 1));
    const int top = topIndex.isValid() ? topIndex.row() : 0;
    // The floor of 1 avoids dividing by zero when the list has no rows. An empty list gives keep =
    // -1, and the scroll below is then skipped.
    const int rowHeight = std::max(1, m_list->sizeHintForRow(0));
    const int perPage = std::max(1, m_list->viewport()->height() / rowHeight);
    const int keep = std::min(top + perPage - 1, count - 1);
    // A single row's title includes the three-space indent from FillList.
    const QString title = rows.size() == 1 ? rows.front()->text(0) : QStringLiteral("Multiple Entries");
    const QSID openId = QSID(open->data(0, kIdRole).toLongLong());
    // The editor starts from the open row's rule, or from none. The result is applied to every
    // selected row. Cancel returns nullptr and stores nothing, but the list is still refilled.
    std::unique_ptr<CObject> edited = EditRule(RuleOf(openId), title);
    if (edited != nullptr) {
        std::vector<QSID> ids;
        for (QTreeWidgetItem* row : rows) ids.push_back(QSID(row->data(0, kIdRole).toLongLong()));
        StoreFor(ids, *edited);
    }
    FillList();
    if (keep >= 0 && keep < m_list->topLevelItemCount()) m_list->scrollToItem(m_list->topLevelItem(keep));
}

void CFloodFillSettingsBase::OnEdit(QTreeWidgetItem* clicked) {
    ClearGroupSelection();
    const std::vector<QTreeWidgetItem*> rows = SelectedMembers();
    if (rows.empty()) {
        NothingToEdit();
        return;
    }
    // Only the context menu passes a clicked row; the buttons pass none, so the first selected
    // member is opened.
    QTreeWidgetItem* open = clicked != nullptr && !IsGroupRow(clicked) ? clicked : rows.front();
    EditRows(rows, open);
}

void CFloodFillSettingsBase::OnDoubleClick() {
    QTreeWidgetItem* first = nullptr;
    // A double-click edits the first selected row in list order, and does nothing when that row is
    // a group row.
    for (int i = 0; i < m_list->topLevelItemCount() && first == nullptr; ++i)
        if (m_list->topLevelItem(i)->isSelected()) first = m_list->topLevelItem(i);
    if (first == nullptr || IsGroupRow(first)) return;
    EditRows({first}, first);
}

void CFloodFillSettingsBase::OnClear() {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        NothingToClear();
        return;
    }
    // Group rows and rows without a rule have no entry and are skipped, so m_bModified is set only
    // when a rule is actually removed.
    for (QTreeWidgetItem* item : selected) {
        const LONG id = LONG(item->data(0, kIdRole).toLongLong());
        CObject* rule = nullptr;
        if (!m_map.Lookup(id, rule)) continue;
        m_map.RemoveKey(id);
        delete rule;
        // A cleared rule changes the project as much as a stored one.
        m_bModified = 1;
    }
    FillList();
}

// The nodes read at opening are reused. Only the layer stamped on each id changes, which selects
// that layer's rules from the map.
void CFloodFillSettingsBase::OnLayerChanged() {
    const int index = m_layers->currentIndex();
    if (index < 0) return;
    // The rows show the map's own rules, so every edit is in the map already.
    m_nLayer = static_cast<unsigned short>(m_layers->itemData(index).toInt());
    FillList();
}

// If storing fails the dialog stays open with the map unchanged, so the user can retry or cancel.
// Without a project it closes without storing.
void CFloodFillSettingsBase::OnOK() {
    if (!UpdateData(TRUE)) return;
    if (m_pProject != nullptr && StoreRules(m_map) != qsk::kOk) {
        AfxMessageBox(QStringLiteral("The flood fill settings could not be stored."), MB_OK | MB_ICONSTOP);
        return;
    }
    EndDialog(IDOK);
}

// ---- selected factors ------------------------------------------------------------------------------------------------

CFloodFillSettingsDlg::CFloodFillSettingsDlg(qs::views::ExhibitServices& services, CProject* project, CWnd* pParent)
    : CFloodFillSettingsBase(services, project, pParent) {}

// The first column holds the exhibit name; the other columns receive, in order, the strings
// returned by Texts.
QStringList CFloodFillSettingsDlg::Columns() const {
    return {QStringLiteral("Development Exhibit"), QStringLiteral("Selected Development Factors"),
            QStringLiteral("Selected Tail Factors")};
}

QSSTATUS CFloodFillSettingsDlg::ReadRules(CMapLongToOb& map) const { return m_pProject->GetRegularSDFFloodFillOption(map); }
QSSTATUS CFloodFillSettingsDlg::StoreRules(const CMapLongToOb& map) {
    return m_pProject->SetRegularSDFFloodFillOption(map);
}

// Only exhibits that have selected development factors are listed.
bool CFloodFillSettingsDlg::Lists(QSID id) const {
    const auto* ex = dynamic_cast<const CExhibit*>(m_pProject->FindObject(id, GetIDLayer(id)));
    return ex != nullptr && ex->HasSDF();
}

// A rule of type NONE still sits in the map but shows unchecked and without text.
bool CFloodFillSettingsDlg::IsActive(const CObject* rule) const {
    const auto* r = dynamic_cast<const CKDVSDFFloodFillOption*>(rule);
    return r != nullptr && r->GetType() != CKDVSDFFloodFillOption::NONE;
}

// Builds the description from pieces, each ending in a space: the use-last count with the singular
// unit, weighting, average type, zeros, high/low, then the excluded first and last counts with the
// plural unit. Months 1 always uses " Mo ", and any month count other than 1, 3, 6 or 12 falls
// back to Interval. For example, weighting 2, average 1 and zeros included, abbreviated, gives
// "Time Wtd Avg Inc Zeros ".
QString CFloodFillSettingsDlg::StatisticText(const CFFStat& stat, int months, bool abbreviated) {
    auto word = [abbreviated](const char* full, const char* shortForm) {
        return QString::fromLatin1(abbreviated ? shortForm : full);
    };
    QString unit, units;
    switch (months) {
    case 1: unit = units = QStringLiteral(" Mo "); break;
    case 3: unit = word(" Quarter ", " Qrtr "); units = word(" Quarters ", " Qrtrs "); break;
    case 6: unit = word(" Half Year ", " Half Yr "); units = word(" Half Years ", " Half Yrs "); break;
    case 12: unit = word(" Year ", " Yr "); units = word(" Years ", " Yrs "); break;
    default: unit = QStringLiteral(" Interval "); units = QStringLiteral(" Intervals "); break;
    }
    QString text;
    if (stat.m_useLast > 0) text += QString::asprintf("%ld ", long(stat.m_useLast)) + unit;
    switch (stat.m_weighting) {
    case 1: text += word("Volume Weighted ", "Vol Wtd "); break;
    case 2: text += word("Time Weighted ", "Time Wtd "); break;
    case 3: text += word("User Weighted ", "User Wtd "); break;
    default: break;
    }
    switch (stat.m_avgType) {
    case 1: text += word("Average ", "Avg "); break;
    case 2: text += QStringLiteral("Linear Trend: "); break;
    case 4: text += QStringLiteral("Exp Curve "); break;
    default: break;
    }
    if (stat.m_includeZeros) text += word("Including Zeros ", "Inc Zeros ");
    if (stat.m_excludeHighLow) text += word("Excluding High/Low ", "Exc Hi/Lo ");
    if (stat.m_excludeFirst > 0)
        text += word("Excluding First ", "Exc First ") + QString::asprintf("%ld ", long(stat.m_excludeFirst)) + units;
    if (stat.m_excludeLast > 0)
        text += word("Excluding Last ", "Exc Last ") + QString::asprintf("%ld ", long(stat.m_excludeLast)) + units;
    return text;
}

// Only STATISTICS rules fill the tail column. Historical and factor-set rules leave it empty, and
// unknown types show nothing.
QStringList CFloodFillSettingsDlg::Texts(const CObject* rule) const {
    const auto* r = dynamic_cast<const CKDVSDFFloodFillOption*>(rule);
    if (r == nullptr) return {};
    switch (r->GetType()) {
    case CKDVSDFFloodFillOption::STATISTICS: {
        PRDLENGTH length = PRD_YEAR;
        // The period length starts at PRD_YEAR and is passed on as StatisticText's month count.
        m_pProject->GetLengthExpPrd(length);
        const bool abbreviated = m_pProject->GetExhibitSettings().abbreviate != 0;
        QString tail;
        const CFFTailOption& t = r->GetStatData().GetTailFactor();
        switch (t.m_type) {
        case 0: tail = QStringLiteral("Inverse Power Curve"); break;
        case 1: tail = QStringLiteral("Exponential Curve"); break;
        case 2: tail = QStringLiteral("Weibull Curve"); break;
        case 3: tail = QStringLiteral("Selection based on R2"); break;
        // %lf prints six decimals, so 1.05 shows as "Specified Value = 1.050000".
        case 4: tail = QString::asprintf("Specified Value = %lf", t.m_specified); break;
        default: break;
        }
        return {StatisticText(r->GetStatData(), int(length), abbreviated), tail};
    }
    case CKDVSDFFloodFillOption::HISTORICAL:
        return {QString::asprintf("Historical Selection %d", r->GetHistData().m_number), QString()};
    case CKDVSDFFloodFillOption::FACTOR_SET:
        return {QString::fromStdString(r->GetDFLData().GetLibraryName()) + QStringLiteral(" - ") +
                    QString::fromStdString(r->GetDFLData().GetFactorSetName()),
                QString()};
    default: return {};
    }
}

// The returned rule is a copy, so it outlives the dialog. It is nullptr when the user cancels or
// the dialog produced no option.
std::unique_ptr<CObject> CFloodFillSettingsDlg::EditRule(const CObject* rule, const QString& title) {
    CSDFFloodFillOptionDlg dialog(m_services, dynamic_cast<const CKDVSDFFloodFillOption*>(rule), m_pProject, this);
    if (dialog.DoModal(title) != IDOK || dialog.GetOption() == nullptr) return nullptr;
    return std::make_unique<CKDVSDFFloodFillOption>(*dialog.GetOption());
}

// This returns false when either side is not this rule type, so StoreFor then assigns over the
// held rule.
bool CFloodFillSettingsDlg::SameRule(const CObject* a, const CObject* b) const {
    const auto* x = dynamic_cast<const CKDVSDFFloodFillOption*>(a);
    const auto* y = dynamic_cast<const CKDVSDFFloodFillOption*>(b);
    return x != nullptr && y != nullptr && *x == *y;
}

// The caller owns the new object; StoreFor hands it straight to the map.
CObject* CFloodFillSettingsDlg::CopyRule(const CObject* rule) const {
    return new CKDVSDFFloodFillOption(*dynamic_cast<const CKDVSDFFloodFillOption*>(rule));
}

void CFloodFillSettingsDlg::AssignRule(CObject* to, const CObject* from) const {
    *dynamic_cast<CKDVSDFFloodFillOption*>(to) = *dynamic_cast<const CKDVSDFFloodFillOption*>(from);
}

// The selected-factor dialog says why nothing happens too, as its twin does.
void CFloodFillSettingsDlg::NothingToEdit() { AfxMessageBox(QStringLiteral("No item selected for editing."), MB_OK); }
void CFloodFillSettingsDlg::NothingToClear() { AfxMessageBox(QStringLiteral("No item selected for this action."), MB_OK); }

// ---- interpolated factors --------------------------------------------------------------------------------------------

CInterpFloodFillSettingsDlg::CInterpFloodFillSettingsDlg(qs::views::ExhibitServices& services, CProject* project,
                                                         CWnd* pParent)
    : CFloodFillSettingsBase(services, project, pParent) {
    // This replaces the title set by the base constructor, which runs first.
    setWindowTitle(QStringLiteral("Flood Fill Settings For Interpolated Development Factors"));
}

// A single column follows the name, because Texts returns one string for these rules.
QStringList CInterpFloodFillSettingsDlg::Columns() const {
    return {QStringLiteral("Development Exhibit"), QStringLiteral("Interpolated Development Factors")};
}

QSSTATUS CInterpFloodFillSettingsDlg::ReadRules(CMapLongToOb& map) const {
    return m_pProject->GetInterpolateSDFFloodFillOption(map);
}
QSSTATUS CInterpFloodFillSettingsDlg::StoreRules(const CMapLongToOb& map) {
    return m_pProject->SetInterpolateSDFFloodFillOption(map);
}

bool CInterpFloodFillSettingsDlg::Lists(QSID id) const {
    const auto* ex = dynamic_cast<const CExhibit*>(m_pProject->FindObject(id, GetIDLayer(id)));
    return ex != nullptr && ex->HasInterpolateSDF();
}

bool CInterpFloodFillSettingsDlg::IsActive(const CObject* rule) const {
    const auto* r = dynamic_cast<const CInterpolateSDFFloodFillOption*>(rule);
    return r != nullptr && r->GetType() != CInterpolateSDFFloodFillOption::NONE;
}

QStringList CInterpFloodFillSettingsDlg::Texts(const CObject* rule) const {
    const auto* r = dynamic_cast<const CInterpolateSDFFloodFillOption*>(rule);
    if (r == nullptr) return {};
    auto pair = [](const CInterpolateSDFFloodFillSelection& s) {
        return QStringLiteral("( ") + QString::fromStdString(CInterpolationUtil::GetCurveLabel(s.GetCurveType(), 1)) +
               QStringLiteral(", ") + QString::fromStdString(CInterpolationUtil::GetInputLabel(s.GetInputType(), 1)) +
               QStringLiteral(" )");
    };
    // Both defaults share one column, each shown as a (curve, input) pair.
    return {QStringLiteral("Default1 = ") + pair(r->GetDefault1()) + QStringLiteral(" Default2 = ") +
            pair(r->GetDefault2())};
}

// The dialog starts from the existing rule only when there is one of this type; otherwise it opens
// with its own defaults.
std::unique_ptr<CObject> CInterpFloodFillSettingsDlg::EditRule(const CObject* rule, const QString& title) {
    CFloodFillOptionsDlg dialog(this);
    if (const auto* r = dynamic_cast<const CInterpolateSDFFloodFillOption*>(rule)) dialog.SetOption(*r);
    if (dialog.DoModal(title) != IDOK) return nullptr;
    return std::make_unique<CInterpolateSDFFloodFillOption>(dialog.GetOption());
}

bool CInterpFloodFillSettingsDlg::SameRule(const CObject* a, const CObject* b) const {
    const auto* x = dynamic_cast<const CInterpolateSDFFloodFillOption*>(a);
    const auto* y = dynamic_cast<const CInterpolateSDFFloodFillOption*>(b);
    return x != nullptr && y != nullptr && *x == *y;
}

CObject* CInterpFloodFillSettingsDlg::CopyRule(const CObject* rule) const {
    return new CInterpolateSDFFloodFillOption(*dynamic_cast<const CInterpolateSDFFloodFillOption*>(rule));
}

void CInterpFloodFillSettingsDlg::AssignRule(CObject* to, const CObject* from) const {
    *dynamic_cast<CInterpolateSDFFloodFillOption*>(to) = *dynamic_cast<const CInterpolateSDFFloodFillOption*>(from);
}

void CInterpFloodFillSettingsDlg::NothingToEdit() {
    AfxMessageBox(QStringLiteral("No item selected for editing."), MB_OK);
}
void CInterpFloodFillSettingsDlg::NothingToClear() {
    AfxMessageBox(QStringLiteral("No item selected for this action."), MB_OK);
}

namespace qs::views {

// Returns true only when the user pressed OK and the rules were stored. The project is flagged
// modified only if a rule was added, changed or cleared, so OK with no changes still returns true
// without flagging it.
bool RunFloodFillSettings(ExhibitServices& services, CProject* project, bool interpolated, CWnd* parent) {
    if (project == nullptr) return false;
    std::unique_ptr<CFloodFillSettingsBase> dialog;
    if (interpolated) dialog = std::make_unique<CInterpFloodFillSettingsDlg>(services, project, parent);
    else dialog = std::make_unique<CFloodFillSettingsDlg>(services, project, parent);
    if (dialog->DoModal() != IDOK) return false;
    if (dialog->IsModified()) project->SetModifiedFlag(true);
    return true;
}

}  // namespace qs::views
