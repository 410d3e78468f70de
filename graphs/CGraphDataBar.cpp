/*
 * Implements the graph's data bar: four panes (tables, series types, series, data points) of
 * buttons built from the graph's iterators. Each button stands for a kernel adapter, shows that
 * adapter's selection and sets it. SetGraph registers the bar as one of the graph's event
 * receivers and builds the panes. A catalogue event defers the rebuild to the event loop, and
 * OnGraphGone drops the graph and its iterators. Clicks go to the adapter, or for a table to the
 * element chooser; a catalogue request recatalogues the graph and rebuilds.
 */
#include "CGraphDataBar.h"

#include <QCheckBox>
#include <algorithm>
#include <QDockWidget>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "CChooseGraphElementsDlg.h"
#include "CGraph.h"
#include "CGraphIterators.h"

namespace {

// The pane order matches the indices of m_panes and m_paneLayouts and the pane argument of
// Entries.
const char* const kPaneTitles[4] = {" Table(s) ", " Series As ", " Series to Display ", " Data Points "};
// Each entry carries its adapter pointer under this property name.
const char* const kAdapterProperty = "qsGraphAdapter";

}  // namespace

CGraphDataBar::CGraphDataBar(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    // Never squeezed below what the entries need: the scroll area scrolls.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->setContentsMargins(4, 15, 4, 4);
    layout->setSpacing(0);
    // Four panes of fixed width, stacked in title order; the trailing stretch keeps them at the
    // top.
    for (int p = 0; p < 4; ++p) {
        m_panes[p] = new QGroupBox(QString::fromLatin1(kPaneTitles[p]), this);
        m_panes[p]->setFixedWidth(kPaneWidth);
        m_paneLayouts[p] = new QVBoxLayout(m_panes[p]);
        m_paneLayouts[p]->setSpacing(2);
        layout->addWidget(m_panes[p]);
    }
    layout->addStretch(1);
}

CGraphDataBar::~CGraphDataBar() {
    // The bar unregisters so the graph does not call back into a destroyed bar.
    if (m_pGraph != nullptr) m_pGraph->RemoveEventReceiver(this);
}

void CGraphDataBar::SetGraph(CGraph* graph) {
    // The old graph stops calling this bar before the new graph is taken.
    if (m_pGraph != nullptr) m_pGraph->RemoveEventReceiver(this);
    m_pGraph = graph;
    m_bInitialised = false;
    if (m_pGraph != nullptr) {
        m_pGraph->SetEventReceiver(this);
        RebuildPanes();
    } else {
        Clear();
    }
}

void CGraphDataBar::OnGraphGone(CGraph* graph) {
    // Events from a graph other than the current one are ignored.
    if (graph != m_pGraph) return;
    m_pGraph = nullptr;
    m_bInitialised = false;
    Clear();
    // The iterators are released after the entries that use their adapters are cleared.
    m_tables.reset();
    m_types.reset();
    m_series.reset();
    m_labels.reset();
}

std::vector<QAbstractButton*> CGraphDataBar::Entries(int pane) const {
    std::vector<QAbstractButton*> out;
    // A pane outside 0..3 gives an empty list; every button in a pane, Add Table(s) included, is
    // returned.
    if (pane < 0 || pane > 3) return out;
    for (int i = 0; i < m_paneLayouts[pane]->count(); ++i)
        if (auto* b = qobject_cast<QAbstractButton*>(m_paneLayouts[pane]->itemAt(i)->widget())) out.push_back(b);
    return out;
}

void CGraphDataBar::Clear() {
    for (QVBoxLayout* layout : m_paneLayouts) {
        // takeAt(0) until it returns null empties the layout, whatever its length.
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                // An entry may be the one whose click led here: it goes once
                // its handler has returned.
                w->hide();
                w->deleteLater();
            }
            // This frees only the layout item; the widget goes through deleteLater.
            delete item;
        }
    }
}

void CGraphDataBar::OnGraphCatalogued(CGraph*) {
    // The pending flag stays set until a rebuild completes.
    m_bRebuildPending = true;
    ScheduleRebuild();
}

void CGraphDataBar::ScheduleRebuild() {
    // Several catalogue events before the event loop runs lead to one rebuild.
    if (m_bRebuildQueued) return;
    m_bRebuildQueued = true;
    // With this as the context, the timer call is dropped if the bar is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_bRebuildQueued = false;
        RebuildPanes();
    });
}

void CGraphDataBar::RebuildPanes() {
    Clear();
    // When the graph is null or cannot be locked, the panes stay empty and both flags keep their
    // old values.
    if (m_pGraph == nullptr || !m_pGraph->Lock()) return;
    m_tables = std::make_unique<CTableIterator>(m_pGraph);
    m_types = std::make_unique<CSeriesTypeIterator>(m_pGraph);
    m_series = std::make_unique<CSeriesIteratorImpl>(m_pGraph);
    m_labels = std::make_unique<CLabelIterator>(m_pGraph);

    CTableAdapter* table = nullptr;
    while (m_tables->GetNext(table)) {
        auto* button = new QToolButton(m_panes[0]);
        button->setText(QString::fromStdString(table->GetName()));
        button->setArrowType(Qt::DownArrow);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setToolTip(QStringLiteral("Choose the elements of %1 to graph").arg(button->text()));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setEnabled(table->IsAvailable());
        // The table's index is captured rather than its adapter; OpenElementChooser looks it up
        // again with a fresh iterator.
        const int index = table->GetTableIndex();
        connect(button, &QToolButton::clicked, this, [this, index] { OpenElementChooser(index); });
        m_paneLayouts[0]->addWidget(button);
    }
    auto* add = new QPushButton(QStringLiteral("Add Table(s)"), m_panes[0]);
    connect(add, &QPushButton::clicked, this, [this] {
        if (onAddTables) onAddTables();
    });
    m_paneLayouts[0]->addWidget(add);

    CSeriesTypeAdapter* type = nullptr;
    while (m_types->GetNext(type)) AddEntry(1, type, new QRadioButton(m_panes[1]), true);
    // A multi-table graph shows its series as exclusive radio buttons; otherwise they are check
    // boxes that can be combined.
    const bool exclusive = m_pGraph->IsGraphMultiTables();
    CSeriesAdapter* series = nullptr;
    while (m_series->GetNext(series)) {
        QAbstractButton* b = exclusive ? static_cast<QAbstractButton*>(new QRadioButton(m_panes[2]))
                                       : static_cast<QAbstractButton*>(new QCheckBox(m_panes[2]));
        AddEntry(2, series, b, exclusive);
    }
    CLabelAdapter* label = nullptr;
    while (m_labels->GetNext(label)) AddEntry(3, label, new QCheckBox(m_panes[3]), false);
    // The lock covers every iterator walk above.
    m_pGraph->Unlock();
    // At least 100 pixels high, and never less than the entries need (an
    // explicit minimum would let the layout squeeze them).
    for (QGroupBox* pane : m_panes) {
        pane->setMinimumHeight(0);
        pane->setMinimumHeight(std::max(kPaneMinHeight, pane->minimumSizeHint().height()));
    }
    // Both flags change only after a complete rebuild.
    m_bInitialised = true;
    m_bRebuildPending = false;
}

void CGraphDataBar::AddEntry(int pane, CGraphAdapter* adapter, QAbstractButton* button, bool exclusive) {
    button->setText(QString::fromStdString(adapter->GetName()));
    // Radio buttons of a pane are exclusive by hand: the kernel decides.
    button->setAutoExclusive(false);
    button->setCheckable(true);
    button->setChecked(adapter->IsSelected());
    button->setEnabled(adapter->IsAvailable());
    button->setProperty(kAdapterProperty, QVariant::fromValue(static_cast<void*>(adapter)));
    connect(button, &QAbstractButton::clicked, this,
            [this, adapter, button, exclusive] { OnEntryClicked(adapter, button, exclusive); });
    m_paneLayouts[pane]->addWidget(button);
}

void CGraphDataBar::OnEntryClicked(CGraphAdapter* adapter, QAbstractButton* button, bool exclusive) {
    // Clicks on an entry that is no longer available do not reach the adapter.
    if (!adapter->IsAvailable()) return;
    if (exclusive) {
        // Other entries of the pane are deselected first, so the kernel's
        // redraw sees only the chosen one.
        for (int p = 0; p < 4; ++p) {
            const std::vector<QAbstractButton*> entries = Entries(p);
            if (std::find(entries.begin(), entries.end(), button) == entries.end()) continue;
            for (QAbstractButton* other : entries)
                if (other != button) other->setChecked(false);
        }
        // Without auto-exclusion, a click on a checked radio button unchecks it, so it is checked
        // again here.
        button->setChecked(true);
        adapter->Select(true);
    } else {
        // A check box passes its new state to the adapter.
        adapter->Select(button->isChecked());
    }
    setFocus();
}

void CGraphDataBar::OpenElementChooser(int table) {
    if (m_pGraph == nullptr) return;
    CTableIterator tables(m_pGraph);
    CTableAdapter* chosen = nullptr;
    // If several tables share the index, the last one matched wins.
    for (CTableAdapter* a = nullptr; tables.GetNext(a);)
        if (a->GetTableIndex() == table) chosen = a;
    if (chosen == nullptr || !chosen->IsAvailable()) return;
    CChooseGraphElementsDlg dialog(&tables, chosen, this);
    // Only OK recatalogues; Cancel leaves the graph as it was.
    if (dialog.DoModal() == IDOK) OnCatalogRequest();
}

void CGraphDataBar::OnCatalogRequest() {
    if (m_pGraph == nullptr) return;
    CGraph* graph = m_pGraph;
    graph->CatalogData();
    // The graph's receivers redraw (the view among them); this bar rebuilds.
    graph->RecatalogAndRefresh();
    // The bar rebuilds at once rather than waiting for a deferred rebuild.
    RebuildPanes();
}

namespace qs::graphs {

QDockWidget* CreateGraphDataBarDock(const QString& title, QWidget* frame) {
    auto* dock = new QDockWidget(title, frame);
    // With no dock features, the dock cannot be closed, moved or floated.
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    auto* scroll = new QScrollArea(dock);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* bar = new CGraphDataBar(scroll);
    // DataBarOf finds the bar by this object name.
    bar->setObjectName(QStringLiteral("graphDataBar"));
    scroll->setWidget(bar);
    // The extra 30 pixels beyond the pane width make room for the scroll area's frame and vertical
    // scroll bar.
    scroll->setMinimumWidth(CGraphDataBar::kPaneWidth + 30);
    dock->setWidget(scroll);
    return dock;
}

CGraphDataBar* DataBarOf(QWidget* dock) {
    // A null dock, or a dock with no bar, gives null.
    return dock != nullptr ? dock->findChild<CGraphDataBar*>(QStringLiteral("graphDataBar")) : nullptr;
}

}  // namespace qs::graphs
