// The graph view's printing: begin, page and end of one graph item of a
// print job and the series selection that prints a graph once per series.
// A graph printed alone is a print job of the application's (a direct list
// of this one window).
#include <QPainter>

#include <cmath>
#include <memory>

#include "CGraph.h"
#include "CGraphChartWnd.h"
#include "CGraphView.h"
#include "CPrintInfo.h"
#include "CPrintPageState.h"
#include "GraphHost.h"
#include "GraphPrinting.h"

namespace qs::graphs {

// Hands out the graph print record kept in the page state, making it on first use, so every graph
// item printed with that state shares its remaining count, saved top and slot. The cast holds
// because the record is made here as a GraphPrintProgress.
GraphPrintProgress& PrintProgressOf(CPrintPageState& state) {
    // Only graph items put a record there; the print list drops it.
    if (!state.m_pGraphProgress) state.m_pGraphProgress = std::make_shared<GraphPrintProgress>();
    return *static_cast<GraphPrintProgress*>(state.m_pGraphProgress.get());
}

}  // namespace qs::graphs

namespace {

// Maps a print phase to its page setting: 0 rows, 1 columns, 2 diagonals; any other phase (3 means
// finished) asks for nothing. A positive setting prints that many series in the orientation; a
// negative one prints its absolute value only when the graph was showing that orientation.
int SeriesSetting(const CPrintPageState& state, int phase) {
    switch (phase) {
    case 0: return state.m_nSeriesByRows;
    case 1: return state.m_nSeriesByColumns;
    case 2: return state.m_nSeriesByDiagonals;
    default: return 0;
    }
}

}  // namespace

// Prepares one graph for printing and returns 1, or 0 with no graph or page state. Layout example:
// 4 tables per page and 3 graphs per page give 3 across; the 4 is rounded up to 6 slots, so 2
// rows. With 1 table per page and 2 across, 2 > 1 gives 4 slots in 2 rows.
int CGraphView::BeginPrint(QPainter*, CPrintInfo* info) {
    auto* state = info != nullptr ? info->m_lpUserData : nullptr;
    if (m_pGraph == nullptr || state == nullptr) return 0;
    GraphSeriesProgress& progress = m_print;
    m_nSeriesCount = 0;
    m_draw.printing = true;
    if ((state->m_nTablesPerPage != 0 && state->m_bFitColumns != 0 && state->m_bFitRows != 0) ||
        state->m_nObjectsOnPage == 1)
        state->m_bContinue = 1;
    progress.counters[0] = progress.counters[1] = progress.counters[2] = 0;
    progress.phase = 0;
    progress.drawn = 0;
    progress.savedType = m_pGraph->GetSeriesType();
    const bool anySetting = state->m_nSeriesByRows != 0 || state->m_nSeriesByColumns != 0 || state->m_nSeriesByDiagonals != 0;
    const bool direct = info->m_bDirect != FALSE;
    // Printing once per series needs an orientation asked for, a graph over several tables and a
    // print that is not direct; otherwise the graph's selections are saved so EndPrint can put
    // them back.
    progress.perSeries = anySetting && m_pGraph->IsGraphMultiTables() && !direct;
    if (progress.perSeries) {
        m_draw.seriesTitle = true;
        progress.savedSeries = m_pGraph->GetSeries();
    } else if (!direct) {
        m_pGraph->SaveSelections();
    }
    // EndPrint clears the dirty flag again only if the graph was clean here, so switching series
    // for print does not mark the graph changed.
    m_bDirtyAtPrintStart = m_pGraph->IsDirty();
    m_bCurrentViewOnly = direct;
    m_nGraphsAcross = state->m_nGraphsPerPage > 0 ? state->m_nGraphsPerPage : 1;
    int perPage = state->m_nTablesPerPage;
    if (m_nGraphsAcross > perPage) perPage = m_nGraphsAcross * 2;
    perPage = (perPage + m_nGraphsAcross - 1) / m_nGraphsAcross * m_nGraphsAcross;
    m_draw.graphsPerPage = perPage;
    m_draw.graphRowsPerPage = perPage / m_nGraphsAcross;
    // The window stops redrawing while series are switched for print; EndPrint turns redrawing
    // back on.
    m_pChart->SetRedraw(false);
    return 1;
}

// Refills the chart with the series just chosen, after the appearance kept in memory is put back.
void CGraphView::RefillForPrint() {
    RestoreAppearance();
    qs::graphs::FillChart(*m_pChart, *m_pGraph, m_draw, m_styles);
}

// Steps to the next orientation that will print, and returns false once phase 3 (finished) is
// reached. Example: from rows, columns at -2 while the graph shows rows is skipped, and diagonals
// at 0 are skipped, so the phase becomes 3 and the result is false.
bool CGraphView::AdvancePhase(CPrintPageState& state) {
    GraphSeriesProgress& progress = m_print;
    // The orientation the graph shows is the one it showed when printing began.
    const int shown = progress.savedType;
    while (progress.phase < 3) {
        ++progress.phase;
        if (progress.phase == 1 &&
            (state.m_nSeriesByColumns == 0 || (state.m_nSeriesByColumns < 0 && shown != SERIES_COLUMNS)))
            continue;
        if (progress.phase == 2 &&
            (state.m_nSeriesByDiagonals == 0 || (state.m_nSeriesByDiagonals < 0 && shown != SERIES_DIAGONALS)))
            continue;
        break;
    }
    return progress.phase != 3;
}

// True while the current phase has printed fewer series than its setting's absolute value and
// fewer than the series count; BeginPrint leaves that count at 0, which is read here as 100.
bool CGraphView::PhaseHasMore(CPrintPageState& state) {
    GraphSeriesProgress& progress = m_print;
    if (m_nSeriesCount == 0) m_nSeriesCount = 100;
    if (progress.phase < 0 || progress.phase > 2) return false;
    const int setting = std::abs(SeriesSetting(state, progress.phase));
    return progress.counters[progress.phase] < setting && progress.counters[progress.phase] < m_nSeriesCount;
}

// Chooses what the next graph slot prints and returns false when nothing is left. Per-series
// printing takes the next series index of the current orientation. Triangular data tries each
// remaining orientation in turn. Otherwise the graph prints once.
bool CGraphView::SelectSeriesForPrint(CPrintPageState& state) {
    GraphSeriesProgress& progress = m_print;
    const bool last = state.m_nSeriesChoice == 1;
    if (progress.perSeries) {
        while (progress.phase < 3) {
            const int p = progress.phase;
            const int v = SeriesSetting(state, p);
            // Phase p is asked of the graph as series type p + 1, the same value savedType is
            // compared with.
            const auto type = static_cast<SeriesTypeEnum>(p + 1);
            int index = -1;
            if (v > 0) {
                m_pGraph->SetSeriesType(type, false);
                if (progress.counters[p] < v) index = progress.counters[p]++;
            } else if (v < 0 && progress.savedType == type && progress.counters[p] < -v) {
                m_pGraph->SetSeriesType(type, false);
                index = progress.counters[p]++;
            }
            if (index < 0) {
                if (!AdvancePhase(state)) return false;
                continue;
            }
            if (m_pGraph->SetSeriesForPrinting(index, last, m_nSeriesCount)) {
                RefillForPrint();
                return true;
            }
            // A refused series sets the counter to 101, above the 100 that PhaseHasMore takes for
            // an unset count, so this phase is treated as used up.
            progress.counters[p] = 101;
            return false;
        }
        return false;
    }
    // A page setup that asks for no orientation at all prints the graph once
    // as shown (asking each orientation for none would print nothing).
    const bool anySetting = state.m_nSeriesByRows != 0 || state.m_nSeriesByColumns != 0 || state.m_nSeriesByDiagonals != 0;
    // The first orientation the graph accepts prints. AdvancePhase then moves past it, so the next
    // call starts at the following orientation.
    if (m_pGraph->IsDataTriangular() && !m_bCurrentViewOnly && anySetting) {
        for (int p = progress.phase; p < 3; ++p) {
            // Each orientation is asked of the graph as it was shown, so a
            // "Default View" setting compares with the shown orientation.
            m_pGraph->RestoreSelections();
            if (m_pGraph->SetSeriesForPrinting(static_cast<SeriesTypeEnum>(p + 1), SeriesSetting(state, p), last)) {
                progress.phase = p;
                AdvancePhase(state);
                RefillForPrint();
                return true;
            }
        }
        progress.phase = 3;
        AdvancePhase(state);
        return false;
    }
    // Phase 3 marks the single print as done, so a second call returns false.
    if (progress.phase == 3) return false;
    progress.phase = 3;
    RefillForPrint();
    return true;
}

// Lays graphs on the page in rows of m_nGraphsAcross and sets m_bContinue when another page is
// needed. The slot and saved top carry over between graph items, so the next graph can continue
// the same row.
void CGraphView::PrintPage(QPainter* dc, CPrintInfo* info) {
    auto* state = info != nullptr ? info->m_lpUserData : nullptr;
    if (m_pGraph == nullptr || state == nullptr || dc == nullptr) return;
    GraphPrintProgress& progress = qs::graphs::PrintProgressOf(*state);
    QRect& rect = info->m_rectDraw;
    if (progress.remaining == 0) progress.remaining = state->m_nTablesPerPage;
    if (progress.savedTop >= 0) {
        rect.setTop(progress.savedTop);
        progress.savedTop = -1;
    }
    const QRect page = state->m_rectPage;
    const int rows = std::max(1, m_draw.graphRowsPerPage);
    const int rowHeight = (page.bottom() - page.top()) / rows;
    const bool fixedRows = state->m_bFitColumns != 0 && state->m_bFitRows != 0;
    m_print.drawn = 0;
    // With no room for one more row, nothing is drawn here and the print continues on a new page.
    if (rect.top() + rowHeight > rect.bottom()) {
        progress.remaining = 0;
        state->m_bContinue = 1;
        return;
    }
    int slot = progress.slot;
    progress.slot = 0;
    int lastBottom = rect.top();
    bool pageFull = false;
    for (int i = 0; i < m_draw.graphsPerPage; ++i) {
        if (!SelectSeriesForPrint(*state)) break;
        const int top = rect.top();
        int bottom = fixedRows ? top + rowHeight : rect.bottom();
        const int columnWidth = (rect.right() - rect.left()) / m_nGraphsAcross;
        int left = rect.left() + columnWidth * slot;
        int right = left + columnWidth;
        // A graph keeps the proportions of its window (4:3 for one never
        // shown, whose size is no one's choice): a column narrower than that
        // leaves the graph less tall, a wider one centres it. Stretched to a
        // portrait page a graph would read badly.
        const bool shown = m_pChart->isVisible() && m_pChart->width() > 0 && m_pChart->height() > 0;
        const double aspect = shown ? double(m_pChart->width()) / m_pChart->height() : 4.0 / 3.0;
        // Example: a column 600 wide at 4:3 allows 450 high; with a 300-high row the graph is 400
        // wide, so 100 is cut from each side to centre it.
        bottom = std::min(bottom, top + int(columnWidth / aspect));
        if (const int width = int((bottom - top) * aspect); columnWidth > width) {
            left += (columnWidth - width) / 2;
            right -= (columnWidth - width) / 2;
        }
        m_pChart->Render(dc, QRectF(QPointF(left, top), QPointF(right, bottom)));
        ++m_print.drawn;
        ++slot;
        lastBottom = bottom;
        // A full row with no room below for another ends the page. A full row with room starts a
        // new row below it. A part-filled row keeps filling.
        if (bottom + rowHeight > rect.bottom()) {
            if (slot >= m_nGraphsAcross) {
                pageFull = true;
                break;
            }
        } else if (slot >= m_nGraphsAcross) {
            rect.setTop(bottom);
            slot = 0;
        }
        // The page's count of graphs runs down with each graph drawn, and reaching 0 ends this
        // page.
        if (progress.remaining > 0 && --progress.remaining == 0) break;
    }
    if (pageFull) {
        rect.setTop(lastBottom);
        while (m_print.phase != 3 && !PhaseHasMore(*state)) AdvancePhase(*state);
        state->m_bContinue = m_print.phase != 3 ? 1 : 0;
        progress.remaining = 0;
        return;
    }
    state->m_bContinue = PhaseHasMore(*state) ? 1 : 0;
    // When this graph is done, the row's top is kept for the next item and the top is reported at
    // the last graph's bottom, so the caller sees the space used.
    if (state->m_bContinue == 0 && m_print.drawn > 0) {
        progress.savedTop = rect.top();
        rect.setTop(lastBottom);
    }
    progress.slot = slot;
}

// Undoes BeginPrint: drawing flags off, then either the saved series type and series or the saved
// selections restored, redrawing on and a fresh refresh.
int CGraphView::EndPrint(QPainter*, CPrintInfo* info) {
    if (m_pGraph == nullptr) return 0;
    (void)info;
    m_draw.seriesTitle = false;
    m_draw.printing = false;
    if (m_print.perSeries) {
        m_pGraph->SetSeriesType(static_cast<SeriesTypeEnum>(m_print.savedType), false);
        m_pGraph->SetSeries(m_print.savedSeries);
    } else if (!m_bCurrentViewOnly) {
        m_pGraph->RestoreSelections();
    }
    m_pChart->SetRedraw(true);
    RefreshGraph(TRUE);
    if (!m_bDirtyAtPrintStart) m_pGraph->SetDirty(false);
    return 1;
}

// Nothing prints without a graph or while zoom is on, nor when the host sets no print function.
void CGraphView::OnPrintGraph() {
    if (m_pGraph == nullptr || m_bZoom) return;
    if (auto& print = qs::graphs::Host().printAlone) print(*this);
}
