/*
 * Edits a summary report's options: which tables feed it and in what order, and whether it carries
 * straight average, selected ultimate and weighted average columns with their weights.
 * OnInitDialog reads the options from the project, lists every available table by name, then moves
 * the stored selection across in its stored order. m_SelectedIds follows the selected list after
 * every move, while m_SelectedCopy holds the selection the weights were last set for, so OK can
 * ask for new weights when the two differ. OK and AcceptForShowDataWindowTask write the options
 * back through SetSummaryRptOptions.
 */
#include "CSummaryReportOptionsDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "CProject.h"
#include "CUltWeightsDlg.h"
#include "ExhibitDialogWidgets.h"
#include "MessageBox.h"
#include "WaitCursor.h"

namespace {

// Each list row keeps its table id under this role; ListIds and the initial selection read it back
// from here.
constexpr int kIdRole = Qt::UserRole;

// The mark of a table the kernel flags: a small filled square.
QIcon FlagIcon() {
    // The pixmap starts transparent so that only the square shows beside the name.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0, 96, 0));
    p.setBrush(QColor(0, 160, 0));
    p.drawRect(4, 4, 7, 7);
    return QIcon(pixmap);
}

// Builds either table list; extended selection lets several tables move in one Add or Del.
QTreeWidget* MakeList(QWidget* owner, int id) {
    auto* list = new QTreeWidget(owner);
    CWnd::SetControlId(list, id);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Table Name")});
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setIconSize(QSize(16, 16));
    // A table's name is never cut short: the column takes the longest name
    // and the list scrolls sideways when it is narrower.
    list->setTextElideMode(Qt::ElideNone);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    return list;
}

QCheckBox* MakeBox(QWidget* owner, int id, const QString& text) {
    auto* box = new QCheckBox(text, owner);
    CWnd::SetControlId(box, id);
    return box;
}

}  // namespace

// The controls are built in the initializer list so their control ids exist before any data
// exchange binds the checkboxes by id.
CSummaryReportOptionsDlg::CSummaryReportOptionsDlg(CWnd* pParent)
    : CDialog(kTemplateId, pParent),
      m_available(MakeList(this, IDC_AVAILABLE)),
      m_selected(MakeList(this, IDC_SELECTED)),
      m_straightBox(MakeBox(this, IDC_STRAIGHT_AVERAGE, QStringLiteral("Include Straight A&verage Column"))),
      m_selectedUltimateBox(MakeBox(this, IDC_SELECTED_ULTIMATE, QStringLiteral("Include Selected &Ultimate Column"))),
      m_weightedBox(MakeBox(this, IDC_WEIGHTED_AVERAGE, QStringLiteral("Include &Weighted Average Column"))),
      m_selectWeights(new QPushButton(QStringLiteral("&Select Weights..."), this)),
      m_displayWeightsBox(MakeBox(this, IDC_DISPLAY_WEIGHTS, QStringLiteral("Dis&play Weights on Report"))) {
    setWindowTitle(QStringLiteral("Summary Report options"));
    SetControlId(m_selectWeights, IDC_SELECT_WEIGHTS);
    // With auto-default off, Enter does not press this button, so it can still reach the dialog's
    // OK.
    m_selectWeights->setAutoDefault(false);
    auto* add = new QPushButton(QStringLiteral(" >>&Add"), this);
    auto* del = new QPushButton(QStringLiteral("<<&Del"), this);
    SetControlId(add, IDC_ADD);
    SetControlId(del, IDC_DEL);
    add->setAutoDefault(false);
    del->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Available Tables"), this));
    left->addWidget(m_available, 1);
    lists->addLayout(left, 1);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(del);
    middle->addStretch();
    lists->addLayout(middle);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Selected Tables"), this));
    right->addWidget(m_selected, 1);
    lists->addLayout(right, 1);
    layout->addLayout(lists, 1);
    layout->addWidget(m_straightBox);
    layout->addWidget(m_selectedUltimateBox);
    layout->addWidget(m_weightedBox);
    auto* weights = new QHBoxLayout;
    weights->addSpacing(20);
    weights->addWidget(m_selectWeights);
    weights->addWidget(m_displayWeightsBox);
    weights->addStretch();
    layout->addLayout(weights);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AddButton(IDOK, QStringLiteral("OK")));
    buttons->addWidget(AddButton(IDCANCEL, QStringLiteral("Cancel")));
    layout->addLayout(buttons);
    resize(560, 420);

    // A double-click on a row moves the selected rows just as the matching button does.
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(del, &QPushButton::clicked, this, [this] { OnDel(); });
    connect(m_available, &QTreeWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    connect(m_selected, &QTreeWidget::itemDoubleClicked, this, [this] { OnDel(); });
    // The weight button and the display box are usable only while the weighted average column is
    // checked.
    connect(m_weightedBox, &QCheckBox::toggled, this, [this] { EnableWeightControls(); });
    connect(m_selectWeights, &QPushButton::clicked, this, [this] { OnSelectWeights(); });
}

// Only the four checkboxes pass through data exchange; the table lists are carried by
// m_SelectedIds instead.
void CSummaryReportOptionsDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Check(pDX, IDC_STRAIGHT_AVERAGE, m_bStraightAverage);
    DDX_Check(pDX, IDC_SELECTED_ULTIMATE, m_bSelectedUltimate);
    DDX_Check(pDX, IDC_WEIGHTED_AVERAGE, m_bWeightedAverage);
    DDX_Check(pDX, IDC_DISPLAY_WEIGHTS, m_bDisplayWeights);
}

// The options are read before the base setup so that its data exchange shows the loaded checkbox
// states.
BOOL CSummaryReportOptionsDlg::OnInitDialog() {
    CWaitCursor wait;
    bool loaded = false;
    if (m_pProject != nullptr) {
        const QSSTATUS status = m_pProject->GetSummaryRptOptions(
            m_lReportId, m_nLayer, m_SelectedIds, m_AvailableIds, m_bStraightAverage, m_bSelectedUltimate,
            m_bWeightedAverage, m_Weights, m_bDisplayWeights, &m_Flags);
        loaded = status == qsk::kOk;
    }
    CDialog::OnInitDialog();
    // On a failed read both lists stay empty, so OK then refuses with its at-least-one-table
    // message.
    if (!loaded) {
        m_SelectedIds.clear();
        m_AvailableIds.clear();
        m_Flags.clear();
        AfxMessageBox(QStringLiteral("Error: GetSummaryRptOptions\n"));
        EnableWeightControls();
        return TRUE;
    }
    m_SelectedCopy = m_SelectedIds;

    m_available->clear();
    m_selected->clear();
    m_available->setColumnWidth(0, m_available->width() * 2);
    m_selected->setColumnWidth(0, m_available->width() * 2);
    const QIcon flag = FlagIcon();
    for (std::size_t i = 0; i < m_AvailableIds.size(); ++i) {
        const QSID id = m_AvailableIds[i];
        // A method's ultimate is named after its method: the id of an
        // ultimate names no object of its own.
        std::string name;
        // A failed or empty name lookup falls back to the project's header for the id.
        if (m_pProject->GetNameFromID(id, name) != qsk::kOk || name.empty()) m_pProject->CreateHeader(id, name);
        // A name still empty becomes, for id 42, "Table 42".
        if (name.empty()) name = "Table " + std::to_string(id);
        auto* item = new QTreeWidgetItem(m_available, {QString::fromStdString(name)});
        item->setToolTip(0, QString::fromStdString(name));
        item->setData(0, kIdRole, qlonglong(id));
        // Flags run parallel to m_AvailableIds; ids past the end of a shorter flag array get no
        // mark.
        if (i < m_Flags.size() && m_Flags[i]) item->setIcon(0, flag);
    }
    // The stored selection, in its order; a table no longer available is
    // dropped (the copy above still names it, so OK sees the change).
    QSIDArray kept;
    // Walking the stored ids in the outer loop keeps their order; each match is taken out of the
    // available list, so an id stored twice is found only once and its repeat is dropped.
    for (QSID id : m_SelectedIds) {
        for (int i = 0; i < m_available->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = m_available->topLevelItem(i);
            if (QSID(item->data(0, kIdRole).toLongLong()) != id) continue;
            m_selected->addTopLevelItem(m_available->takeTopLevelItem(i));
            kept.push_back(id);
            break;
        }
    }
    // From here on m_SelectedIds matches the selected list exactly.
    m_SelectedIds = kept;
    EnableWeightControls();
    return TRUE;
}

void CSummaryReportOptionsDlg::EnableWeightControls() {
    const bool on = m_weightedBox->isChecked();
    m_selectWeights->setEnabled(on);
    m_displayWeightsBox->setEnabled(on);
}

// Ids come out in the list's display order, which is the order the tables were chosen.
QSIDArray CSummaryReportOptionsDlg::ListIds(const QTreeWidget* list) const {
    QSIDArray ids;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        ids.push_back(QSID(list->topLevelItem(i)->data(0, kIdRole).toLongLong()));
    return ids;
}

void CSummaryReportOptionsDlg::Move(QTreeWidget* from, QTreeWidget* to) {
    qs::views::MoveSelectedRows(from, to);
    // Moved rows are appended, so the selected list's order is the order chosen.
    m_SelectedIds = ListIds(m_selected);
}

void CSummaryReportOptionsDlg::OnAdd() { Move(m_available, m_selected); }

void CSummaryReportOptionsDlg::OnDel() { Move(m_selected, m_available); }

// Weights need at least two tables. This returns true only when the weights dialog is accepted,
// and it then records the current selection so OK will not ask again.
bool CSummaryReportOptionsDlg::OnSelectWeights() {
    if (m_selected->topLevelItemCount() < 2) {
        AfxMessageBox(QStringLiteral("At least two tables must be selected from list!"));
        return false;
    }
    CWeightSettingsDlg dialog(m_pProject, this);
    dialog.SetWeightData(ListIds(m_selected), m_Weights, m_nLayer);
    if (dialog.DoModal() != IDOK) return false;
    m_Weights = dialog.Weights()->GetWeightInfo();
    m_SelectedCopy = m_SelectedIds;
    return true;
}

// Runs the loading without showing the dialog. With no table selected it warns and returns
// IDCANCEL; otherwise it writes the loaded options back, minus any stored table that is no longer
// available, and returns IDOK even when the write fails.
INT_PTR CSummaryReportOptionsDlg::AcceptForShowDataWindowTask() {
    OnInitDialog();
    if (m_SelectedIds.empty()) {
        std::string name;
        if (m_pProject != nullptr) m_pProject->GetNameFromID(m_lReportId, name);
        ::MessageBox(this,
                   QStringLiteral("There are no tables selected to display[%1] table. Atleast one table needs to be "
                                  "selected.")
                       .arg(QString::fromStdString(name)),
                   QStringLiteral("About to perform [Show Data Window] task"), MB_OK);
        return IDCANCEL;
    }
    if (m_pProject == nullptr ||
        m_pProject->SetSummaryRptOptions(m_lReportId, m_nLayer, m_SelectedIds, m_bStraightAverage,
                                         m_bSelectedUltimate, m_bWeightedAverage, m_bDisplayWeights,
                                         m_Weights) != qsk::kOk)
        AfxMessageBox(QStringLiteral("Error: SetSummaryRptOptions\n"));
    return IDOK;
}

void CSummaryReportOptionsDlg::OnOK() {
    // Pulls the checkbox states into the members before they are saved.
    UpdateData(TRUE);
    if (m_SelectedIds.empty()) {
        AfxMessageBox(QStringLiteral("At least one Table must be selected from list!"));
        return;
    }
    // New weights are asked for only when the selection changed and still has two or more tables.
    // For example, a stored {A, B} changed to {A, C} prompts, but a change to {A} does not.
    if (m_SelectedIds != m_SelectedCopy && m_SelectedIds.size() >= 2) {
        AfxMessageBox(QStringLiteral("The table selections have changed. Now you will be asked to update\n"
                                     "the corresponding weights"));
        // Cancelling the weights dialog leaves this dialog open, with nothing saved.
        if (!OnSelectWeights()) return;
    }
    if (m_pProject == nullptr ||
        m_pProject->SetSummaryRptOptions(m_lReportId, m_nLayer, m_SelectedIds, m_bStraightAverage,
                                         m_bSelectedUltimate, m_bWeightedAverage, m_bDisplayWeights,
                                         m_Weights) != qsk::kOk)
        AfxMessageBox(QStringLiteral("Error: SetSummaryRptOptions\n"));
    // The dialog closes with IDOK even after a failed save has been reported.
    EndDialog(IDOK);
}
