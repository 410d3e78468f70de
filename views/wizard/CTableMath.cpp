/*
 * Implements the five-page Table Math wizard. Each page writes its choice into fields of the
 * sheet: page 0 sets m_targets, page 1 sets m_nOperation, page 2 sets m_bValue and m_dValue, and
 * page 3 sets m_operands. Page 2 jumps straight to the summary when a value is chosen, and the
 * summary's Back jumps over page 3 again. Both list pages keep each table's layered id in the item
 * data of column 0, and OnWizardNext reads it back from there. Finish hands the gathered fields to
 * the runner or to the project, then either closes or turns the status into summary lines.
 */
#include "CTableMath.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDoubleValidator>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CProject.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "WaitCursor.h"

// Shared by every sheet and reset in the CTableMathPage5 constructor. It is 1 only after a run
// ended with status 101, so the next Finish closes without running the operation again.
int CTableMathPage5::s_bResultShown = 0;

namespace {
// The layered QSID is stored as a qlonglong under this role in column 0 of each item. OnWizardNext
// turns it back into the id list.
constexpr int kIdRole = Qt::UserRole;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Builds a two-column list (name, layer) with multi-selection. A click on a header sorts by that
// column in ascending order. The control id is set so the id-based calls can find the list.
QTreeWidget* MakeList(QWidget* owner, int id, const QString& first) {
    auto* list = new QTreeWidget(owner);
    CWnd::SetControlId(list, id);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({first, QStringLiteral("Layer")});
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->header()->setSectionsClickable(true);
    QObject::connect(list->header(), &QHeaderView::sectionClicked, list,
                     [list](int column) { list->sortItems(column, Qt::AscendingOrder); });
    return list;
}

// The layer column as wide as its widest name, the table names the rest,
// also when the list is laid out or resized after it was filled (the long
// names such as "Historical Ultimate Loss and ALAE" stay readable).
void LayoutColumns(QTreeWidget* list) {
    // Without turning off last-section stretch, the layer column (the last one) would take the
    // spare width instead of the name column.
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
}

// Returns an empty name when there is no project.
QString LayerName(const CProject* project, unsigned short layer) {
    std::string name;
    if (project != nullptr) project->GetNameLayer(name, layer);
    return Q(name);
}

QTreeWidgetItem* MakeItem(const QString& name, const QString& layer, QSID id) {
    // The name is cut to 255 characters. The id is kept as item data, so sorting or moving the
    // item never loses it.
    auto* item = new QTreeWidgetItem({name.left(255), layer});
    item->setData(0, kIdRole, qlonglong(id));
    return item;
}
}  // namespace

// ====================================================================== the sheet

CTableMathPrpSheet::CTableMathPrpSheet(CWnd* pParent) : CPropertySheet(QStringLiteral("Table Math Wizard"), pParent) {
    // Pages are added in order 0 to 4. The wizard handlers return page template ids to jump
    // between them, so this order is what Next and Back follow.
    SetWizardMode();
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    AddPage(&m_page1);
    AddPage(&m_page2);
    AddPage(&m_page3);
    AddPage(&m_page4);
    AddPage(&m_page5);
    resize(760, 480);
}

// Looks up the name with the layer cleared from the id, drops every character before the first
// letter, and appends the layer's name. Example: raw name "12 Paid" on a layer named "Net" gives
// "\"Paid<Net>\"".
QString CTableMathPrpSheet::DisplayName(QSID layeredId) const {
    QSID id = layeredId;
    SetIDLayer(id, 0);
    std::string raw;
    if (m_pProject != nullptr) m_pProject->GetNameFromID(id, raw);
    QString name = Q(raw);
    int first = 0;
    while (first < name.size() && !name.at(first).isLetter()) ++first;
    // If the name has no letter at all, it is kept whole rather than emptied.
    if (first < name.size()) name = name.mid(first);
    return QStringLiteral("\"%1<%2>\"").arg(name, LayerName(m_pProject, GetIDLayer(layeredId)));
}

// ====================================================================== list pages (0 and 3)

CTableMathPage1::CTableMathPage1(bool firstInstance)
    : CPropertyPage(kTemplateId, QStringLiteral("Table Math")),
      m_bFirstInstance(firstInstance),
      m_left(MakeList(this, IDC_LEFT, QStringLiteral("Table Name"))),
      m_right(MakeList(this, IDC_RIGHT, QStringLiteral("Selected Table"))),
      m_caption(new QLabel(QStringLiteral("Arrays Selected for Adjustment"), this)) {
    SetControlId(m_caption, IDC_RIGHT_CAPTION);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Unselected Arrays"), this));
    left->addWidget(m_left, 1);
    layout->addLayout(left, 1);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    auto* add = new QPushButton(QStringLiteral(" >>&Add"), this);
    auto* del = new QPushButton(QStringLiteral("<<&Del"), this);
    SetControlId(add, IDC_ADD);
    SetControlId(del, IDC_DEL);
    add->setAutoDefault(false);
    del->setAutoDefault(false);
    middle->addWidget(add);
    middle->addWidget(del);
    middle->addStretch();
    layout->addLayout(middle);
    auto* right = new QVBoxLayout;
    m_caption->setWordWrap(true);
    right->addWidget(m_caption);
    right->addWidget(m_right, 1);
    layout->addLayout(right, 1);
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(del, &QPushButton::clicked, this, [this] { OnDel(); });
    connect(m_left, &QTreeWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    connect(m_right, &QTreeWidget::itemDoubleClicked, this, [this] { OnDel(); });
}

// Null when the page is not inside a CTableMathPrpSheet. Callers check this before they touch the
// sheet.
CTableMathPrpSheet* CTableMathPage1::Sheet() const { return dynamic_cast<CTableMathPrpSheet*>(GetSheet()); }

// Walks the node depth-first: subgroups are filled before the node's own objects, then each layer
// from 1 to the layer count. Items are inserted at the top, so entries read later appear first.
void CTableMathPage1::Fill(QSID node) {
    CTableMathPrpSheet* sheet = Sheet();
    CProject* project = sheet ? sheet->m_pProject : nullptr;
    if (project == nullptr) return;
    QSStringArray subNames;
    QSIDArray subIds;
    if (project->GetNodeSubGroups(node, subNames, subIds) == 0)
        for (QSID sub : subIds) Fill(sub);
    unsigned short layers = 0;
    project->GetLayerCount(layers);
    for (unsigned short layer = 1; layer <= layers; ++layer) {
        QSStringArray names;
        QSIDArray ids;
        // A nonzero status skips only this layer. The seventh argument is 0 on the target page and
        // 1 on the operand page.
        if (project->GetNodeObjects(node, names, ids, layer, 0, 1, m_bFirstInstance ? 0 : 1, 0) != 0) continue;
        const QString layerName = LayerName(project, layer);
        for (std::size_t i = 0; i < ids.size() && i < names.size(); ++i) {
            QSID id = ids[i];
            const int type = GetIDDataType(id), kind = GetIDDOType(id);
            // Ids whose data type is 1 or 7 while their DO type is 1 or 2 are never listed.
            if ((type == 1 || type == 7) && (kind == 1 || kind == 2)) continue;
            // The layer is written into the id, so the same table on two layers gives two distinct
            // entries.
            SetIDLayer(id, layer);
            QTreeWidgetItem* item = MakeItem(Q(names[i]), layerName, id);
            m_left->insertTopLevelItem(0, item);
            QSID bare = id;
            SetIDLayer(bare, 0);
            QSID current = m_lCurrentId;
            SetIDLayer(current, 0);
            // Both ids are compared with the layer cleared, because m_lCurrentId may arrive with
            // or without its layer. The layer is matched separately against m_nCurrentLayer.
            if (m_bFirstInstance && bare == current && layer == m_nCurrentLayer) item->setSelected(true);
        }
    }
}

BOOL CTableMathPage1::OnSetActive() {
    CTableMathPrpSheet* sheet = Sheet();
    if (sheet == nullptr) return FALSE;
    // The lists are filled only once. Coming back through Back keeps both lists and the earlier
    // choices.
    if (!m_bFilled) {
        m_bFilled = true;
        CWaitCursor wait;
        m_left->clear();
        if (m_bFirstInstance) {
            m_caption->setText(QStringLiteral("Arrays Selected for Adjustment"));
            Fill(1000);
            Fill(9000);
            // Moves the preselected current table to the right-hand list. When no entry matched,
            // nothing is selected and OnAdd does nothing.
            OnAdd();  // the current table starts chosen
        } else {
            Fill(1000);
            Fill(9000);
            Fill(4000);  // scalars can serve as operands
        }
        LayoutColumns(m_left);
        LayoutColumns(m_right);
    }
    if (m_bFirstInstance) {
        sheet->SetWizardButtons(PSWIZB_NEXT);
    } else {
        sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
        // With two or more targets only one operand table may be used. Any selected right-hand
        // entries are sent back to the left list, and the left list drops to single selection.
        if (sheet->m_targets.size() >= 2) {
            m_left->setSelectionMode(QAbstractItemView::SingleSelection);
            MoveSelected(m_right, m_left);
            m_caption->setText(QStringLiteral("Select one table to adjust many tables."));
        } else {
            m_left->setSelectionMode(QAbstractItemView::ExtendedSelection);
            m_caption->setText(QStringLiteral("Selection of tables used in adjustment."));
        }
    }
    return CPropertyPage::OnSetActive();
}

// Moved items keep their order from the source list and go to the end of the destination,
// unselected. The destination scrolls to the last moved item and takes the focus.
void CTableMathPage1::MoveSelected(QTreeWidget* from, QTreeWidget* to) {
    const QList<QTreeWidgetItem*> chosen = from->selectedItems();
    if (chosen.isEmpty()) return;
    to->clearSelection();
    QTreeWidgetItem* last = nullptr;
    // The index grows only when an item stays, because takeTopLevelItem shifts the later items
    // down.
    for (int i = 0; i < from->topLevelItemCount();) {
        QTreeWidgetItem* item = from->topLevelItem(i);
        if (!chosen.contains(item)) {
            ++i;
            continue;
        }
        from->takeTopLevelItem(i);
        to->addTopLevelItem(item);
        item->setSelected(false);
        last = item;
    }
    if (last != nullptr) to->scrollToItem(last);
    to->setFocus();
}

void CTableMathPage1::OnAdd() {
    CTableMathPrpSheet* sheet = Sheet();
    const QList<QTreeWidgetItem*> chosen = m_left->selectedItems();
    if (chosen.isEmpty()) return;
    // With more than one target, the right list may hold a single operand. It is emptied back into
    // the left list first, and then the chosen items are reselected so MoveSelected moves exactly
    // them.
    if (!m_bFirstInstance && sheet != nullptr && sheet->m_targets.size() > 1) {
        // Many targets take one operand table: a new choice replaces the old.
        while (m_right->topLevelItemCount() > 0) {
            QTreeWidgetItem* item = m_right->takeTopLevelItem(0);
            m_left->addTopLevelItem(item);
            item->setSelected(false);
        }
        for (QTreeWidgetItem* item : chosen) item->setSelected(true);
    }
    MoveSelected(m_left, m_right);
}

void CTableMathPage1::OnDel() { MoveSelected(m_right, m_left); }

// Returning -1 keeps the wizard on this page.
LRESULT CTableMathPage1::OnWizardNext() {
    CTableMathPrpSheet* sheet = Sheet();
    if (sheet == nullptr) return -1;
    if (m_right->topLevelItemCount() == 0) {
        AfxMessageBox(QStringLiteral("At least one Table should be selected!"), MB_OK | MB_ICONEXCLAMATION);
        m_right->setFocus();
        return -1;
    }
    QSIDArray ids;
    // Ids are read in the right list's current order. The target instance writes them to m_targets
    // and the operand instance to m_operands.
    for (int i = 0; i < m_right->topLevelItemCount(); ++i)
        ids.push_back(QSID(m_right->topLevelItem(i)->data(0, kIdRole).toLongLong()));
    (m_bFirstInstance ? sheet->m_targets : sheet->m_operands) = ids;
    return 0;
}

// ====================================================================== operation page (1)

CTableMathPage2::CTableMathPage2()
    : CPropertyPage(kTemplateId, QStringLiteral("Table Math")),
      m_list(MakeList(this, IDC_LIST, QStringLiteral("Selected Table"))),
      m_operations(new QButtonGroup(this)) {
    // The list only shows the targets: it has no selection and a grey background.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    m_list->setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Selection of Input Arrays to be adjusted..."), this));
    layout->addWidget(m_list, 1);
    layout->addWidget(new QLabel(QStringLiteral("What operation would you like to perform on your Selection:"), this));
    auto* row = new QHBoxLayout;
    const struct {
        int id;
        const char* text;
    } ops[] = {{IDC_ADD, "Add (+)"}, {IDC_SUBTRACT, "Subtract (-)"}, {IDC_MULTIPLY, "Multiply (*)"}, {IDC_DIVIDE, "Divide (/)"}};
    for (const auto& op : ops) {
        auto* radio = new QRadioButton(QString::fromLatin1(op.text), this);
        SetControlId(radio, op.id);
        // Button ids follow the insertion order: 0 add, 1 subtract, 2 multiply, 3 divide. These
        // match m_nOperation, QuestionFor and the summary's operator table.
        m_operations->addButton(radio, m_operations->buttons().size());
        row->addWidget(radio);
    }
    row->addStretch();
    layout->addLayout(row);
}

BOOL CTableMathPage2::OnSetActive() {
    auto* sheet = dynamic_cast<CTableMathPrpSheet*>(GetSheet());
    if (sheet == nullptr) return FALSE;
    sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    m_list->clear();
    for (QSID id : sheet->m_targets) {
        std::string name;
        if (sheet->m_pProject) sheet->m_pProject->GetNameFromID(id, name);
        m_list->addTopLevelItem(MakeItem(Q(name), LayerName(sheet->m_pProject, GetIDLayer(id)), id));
    }
    LayoutColumns(m_list);
    // Restores the earlier choice. On the first visit m_nOperation is 0, so Add is checked.
    if (QAbstractButton* b = m_operations->button(sheet->m_nOperation)) b->setChecked(true);
    return CPropertyPage::OnSetActive();
}

LRESULT CTableMathPage2::OnWizardNext() {
    if (auto* sheet = dynamic_cast<CTableMathPrpSheet*>(GetSheet()))
        sheet->m_nOperation = std::max(0, m_operations->checkedId());
    return 0;
}

// ====================================================================== operand page (2)

CTableMathPage3::CTableMathPage3()
    : CPropertyPage(kTemplateId, QStringLiteral("Table Math")), m_kind(new QButtonGroup(this)), m_value(new QLineEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    auto* question = new QLabel(this);
    SetControlId(question, IDC_QUESTION);
    layout->addWidget(question);
    auto* valueRow = new QHBoxLayout;
    auto* value = new QRadioButton(QStringLiteral("&Value"), this);
    SetControlId(value, IDC_VALUE_RADIO);
    m_kind->addButton(value, 0);
    valueRow->addWidget(value);
    SetControlId(m_value, IDC_VALUE);
    m_value->setText(QStringLiteral("0"));
    valueRow->addWidget(m_value);
    valueRow->addStretch();
    layout->addLayout(valueRow);
    auto* tables = new QRadioButton(QStringLiteral("Another &Table(s)"), this);
    SetControlId(tables, IDC_TABLES_RADIO);
    m_kind->addButton(tables, 1);
    layout->addWidget(tables);
    layout->addStretch();
    connect(value, &QRadioButton::clicked, this, [this] { OnValueRadio(); });
    connect(tables, &QRadioButton::clicked, this, [this] { OnTablesRadio(); });
    connect(m_value, &QLineEdit::textEdited, this, [this] { m_valueTyped = true; });
}

// Operation 0 and any value outside 1 to 3 get the add wording.
QString CTableMathPage3::QuestionFor(int operation) {
    switch (operation) {
    case 1: return QStringLiteral("What would you like to subtract from your Selected Tables:");
    case 2: return QStringLiteral("What would you like to multiply your Selected Tables by:");
    case 3: return QStringLiteral("What would you like to divide your Selected Tables by:");
    default: return QStringLiteral("What would you like to add to your Selected Tables:");
    }
}

BOOL CTableMathPage3::OnSetActive() {
    auto* sheet = dynamic_cast<CTableMathPrpSheet*>(GetSheet());
    if (sheet == nullptr) return FALSE;
    sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    SetDlgItemText(IDC_QUESTION, QuestionFor(sheet->m_nOperation));
    // Until the user types, the value follows the operation. Example: going back and changing Add
    // to Divide turns the shown 0 into 1. setText does not emit textEdited, so this line never
    // sets m_valueTyped.
    if (!m_valueTyped) m_value->setText(sheet->m_nOperation >= 2 ? QStringLiteral("1") : QStringLiteral("0"));
    // m_nKind is only ever 0 or 1, both of which are registered button ids.
    m_kind->button(m_nKind)->setChecked(true);
    m_value->setEnabled(m_nKind == 0);
    if (m_nKind == 0) {
        m_value->setFocus();
        m_value->selectAll();
    }
    return CPropertyPage::OnSetActive();
}

void CTableMathPage3::OnValueRadio() {
    m_nKind = 0;
    m_value->setEnabled(true);
    m_value->setFocus();
}

void CTableMathPage3::OnTablesRadio() {
    m_nKind = 1;
    // Clears the typed flag, so the next activation shows the operation's neutral value again.
    m_valueTyped = false;
    m_value->setText(QStringLiteral("0"));
    m_value->setEnabled(false);
}

LRESULT CTableMathPage3::OnWizardNext() {
    auto* sheet = dynamic_cast<CTableMathPrpSheet*>(GetSheet());
    if (sheet == nullptr) return -1;
    m_nKind = std::max(0, m_kind->checkedId());
    // Reads the edit into m_dValue. Text that does not parse sets m_failed, and the page stays.
    // This check also runs when tables were chosen; the edit then holds "0", which parses.
    CDataExchange dx(this, TRUE);
    DDX_Text(&dx, IDC_VALUE, m_dValue);
    if (dx.m_failed) return -1;
    if (m_nKind == 0) {
        sheet->m_bValue = 1;
        sheet->m_dValue = m_dValue;
        // Returning the summary page's template id skips the operand-tables page. Returning 0 goes
        // on to that page.
        return CTableMathPage5::kTemplateId;
    }
    sheet->m_bValue = 0;
    sheet->m_dValue = 0.0;
    return 0;
}

// ====================================================================== summary page (4)

CTableMathPage5::CTableMathPage5() : CPropertyPage(kTemplateId, QStringLiteral("Table Math")), m_edit(new QPlainTextEdit(this)) {
    // Each new sheet starts with no result shown, even though the flag is static.
    s_bResultShown = 0;
    SetControlId(m_edit, IDC_SUMMARY);
    m_edit->setReadOnly(true);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Summary Screen ( Select Finish to execute )"), this));
    layout->addWidget(m_edit, 1);
}

// Status 500 is the only prefix without a trailing ": ". Any status not listed gives an empty
// prefix, so its lines show just the names.
QString CTableMathPage5::ErrorPrefix(std::int32_t status) {
    switch (status) {
    case 100: return QStringLiteral("ERROR: Target is a calculated array: ");
    case 200: return QStringLiteral("ERROR: Target is a scalar: ");
    case 300: return QStringLiteral("ERROR: Target cannot accept input: ");
    case 400: return QStringLiteral("ERROR: Source cannot provide input: ");
    case 500: return QStringLiteral("ERROR: Target cannot be found");
    case 600: return QStringLiteral("ERROR: Source cannot be found: ");
    case 700: return QStringLiteral("ERROR: Incompatible shapes: ");
    case 800: return QStringLiteral("ERROR: Could not perform operation: ");
    default: return QString();
    }
}

void CTableMathPage5::ShowSummary() {
    // The edit shows \r\n line ends as single breaks.
    QString shown = m_strSummary;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_edit->setPlainText(shown);
    // The view is moved to the end so the lines appended after a run are the ones seen.
    m_edit->moveCursor(QTextCursor::End);
    m_edit->verticalScrollBar()->setValue(m_edit->verticalScrollBar()->maximum());
}

BOOL CTableMathPage5::OnSetActive() {
    auto* sheet = dynamic_cast<CTableMathPrpSheet*>(GetSheet());
    if (sheet == nullptr) return FALSE;
    sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    static const char* const kOperators[] = {" + ", " - ", " * ", " / "};
    // The clamp keeps any operation value outside 0 to 3 from indexing past the four operators.
    const QString op = QString::fromLatin1(kOperators[std::clamp(sheet->m_nOperation, 0, 3)]);
    m_strSummary.clear();
    // One line per target. Example: multiplying by 1.5 gives "\"A<L>\" = \"A<L>\" *   1.5000",
    // because %8.4f pads to width 8. With two or more operand tables, each operand goes on its own
    // tab-indented line; a single operand stays on the target's line.
    for (QSID target : sheet->m_targets) {
        const QString name = sheet->DisplayName(target);
        m_strSummary += name + QStringLiteral(" = ") + name;
        if (sheet->m_bValue) {
            m_strSummary += op + QString::asprintf("%8.4f", sheet->m_dValue) + QStringLiteral("\r\n");
        } else {
            for (QSID operand : sheet->m_operands) {
                if (sheet->m_operands.size() >= 2) m_strSummary += QStringLiteral("\r\n\t");
                m_strSummary += op + sheet->DisplayName(operand);
            }
            m_strSummary += QStringLiteral("\r\n");
        }
    }
    ShowSummary();
    return CPropertyPage::OnSetActive();
}

// When a value was chosen, the operand-tables page was skipped, so Back returns to the
// operand-kind page. Returning 0 goes back to the operand-tables page.
LRESULT CTableMathPage5::OnWizardBack() {
    auto* sheet = dynamic_cast<CTableMathPrpSheet*>(GetSheet());
    if (sheet != nullptr && sheet->m_bValue) return CTableMathPage3::kTemplateId;
    return 0;
}

BOOL CTableMathPage5::OnWizardFinish() {
    auto* sheet = dynamic_cast<CTableMathPrpSheet*>(GetSheet());
    // Returning TRUE lets the sheet close.
    if (sheet == nullptr || sheet->m_pProject == nullptr) return TRUE;
    CWaitCursor wait;
    if (s_bResultShown == 1) return TRUE;
    // A value run passes no operand tables, even if some were picked on an earlier visit to page
    // 3.
    if (sheet->m_bValue) sheet->m_operands.clear();
    QSIDArray out;
    std::int32_t status = 0;
    double value = sheet->m_dValue;
    // The caller's runner takes precedence. Without one, the project performs the math and writes
    // the status through its last argument.
    if (sheet->m_pRunner != nullptr)
        status = sheet->m_pRunner->RunTableMath(sheet->m_targets, sheet->m_nOperation, sheet->m_operands, value, out);
    else
        sheet->m_pProject->PerformTableMath(sheet->m_targets, sheet->m_nOperation, sheet->m_operands, value, out, status);
    // Full success closes the wizard at once.
    if (status == 0) {
        sheet->m_bPerformed = true;
        return TRUE;
    }
    // The tables were changed, but some were skipped. The names the kernel reported are listed,
    // both Cancel and Finish become Close, and the flag makes the next Finish close.
    if (status == 101) {
        sheet->m_bPerformed = true;
        m_strSummary += QStringLiteral("NOTE: The following became calculated during the operation and were skipped:\r\n");
        for (QSID id : out) m_strSummary += QStringLiteral("\t") + sheet->DisplayName(id) + QStringLiteral("\r\n");
        // The run is over: only closing is left.
        if (QPushButton* cancel = sheet->Button(PSBTN_CANCEL)) cancel->setText(QStringLiteral("Close"));
        sheet->SetFinishText(QStringLiteral("Close"));
        s_bResultShown = 1;
    } else {
        const QString prefix = ErrorPrefix(status);
        for (QSID id : out) m_strSummary += prefix + sheet->DisplayName(id) + QStringLiteral("\r\n");
        sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_DISABLEDFINISH);
    }
    ShowSummary();
    QApplication::beep();
    // FALSE keeps the sheet open so the added summary lines can be read.
    return FALSE;
}

namespace qs::views {
// The sheet lives on the stack. The project, runner and current table are set before DoModal, and
// m_bPerformed is copied out after it ends. That copy also covers a status 101 run that the user
// then leaves by Close.
int RunTableMath(CProject& project, QSID currentId, unsigned short currentLayer, bool* performed,
                 ITableMathRunner* runner) {
    CTableMathPrpSheet sheet;
    sheet.m_pRunner = runner;
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.m_pProject = &project;
    sheet.m_page1.m_lCurrentId = currentId;
    sheet.m_page1.m_nCurrentLayer = currentLayer;
    const int result = int(sheet.DoModal());
    if (performed != nullptr) *performed = sheet.m_bPerformed;
    return result;
}
}  // namespace qs::views
