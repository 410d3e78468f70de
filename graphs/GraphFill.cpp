/*
 * Fills a chart from a graph's data and sets its axis scales. FillChart resets the extremes kept
 * in GraphDrawState, then writes the row labels, title, footnote and every data series. While
 * doing so it folds the values of visible, non-null points into primary or secondary maxima and
 * minima. It then calls ScaleAxes, which turns those extremes, or the graph's composite limits,
 * into fixed scales unless the designer set one. Series colours and markers come from the style
 * table unless the chart's series style is marked styled. The state object carries printing, zoom
 * and layer settings in, and the filled title and extremes out.
 */
#include "GraphFill.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

#include "CGraph.h"
#include "CGraphIterators.h"
#include "CGraphStyleTable.h"
#include "ChartControl.h"
#include "GraphScale.h"

namespace qs::graphs {

using qs::chart::ChartControl;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A bound that is NaN is taken by the first value folded. Folding 3, then 1, then 5 gives max 5
// and min 1.
void Fold(double value, double& max, double& min) {
    if (std::isnan(max) || value > max) max = value;
    if (std::isnan(min) || value < min) min = value;
}

}  // namespace

// Any chart type other than XY or line gives 0. FillChart then blanks hidden series and colours by
// column.
int SeriesTypeCode(int chartType) {
    if (chartType == qs::chart::kChartXY) return kSeriesXY;
    if (chartType == qs::chart::kChartLine) return kSeriesLine;
    return 0;
}

void GraphDrawState::ResetExtremes() { primaryMax = primaryMin = secondaryMax = secondaryMin = kNone; }

// The graph's own title wins, then its ID name, then its table names. ID name "Loss" with series S
// on layer L gives "Loss for S (L)". Tables A and B give "A, B (L) for S".
QString GraphTitle(const CGraph& graph, const GraphDrawState& state) {
    const QString forSeries = state.seriesTitle ? QStringLiteral(" for ") + Q(graph.GetSeriesName()) : QString();
    // A title the person gave the graph (in the designer) is the graph's
    // over its name: it is what they see, save and print.
    if (const QString own = Q(graph.GetData().GetName()); !own.isEmpty()) return own + forSeries;
    const QString layer = graph.IsLayerDependent() && !state.layerName.isEmpty()
                              ? QStringLiteral(" (") + state.layerName + QLatin1Char(')')
                              : QString();
    if (const QString name = Q(graph.GetIDName(0)); !name.isEmpty()) return name + forSeries + layer;
    // A graph nobody has titled yet is called after what it draws.
    QStringList tables;
    for (int t = 0; t < graph.GetNumTables(); ++t) tables << Q(graph.TableName(t));
    return tables.join(QStringLiteral(", ")) + layer + forSeries;
}

int FillChart(ChartControl& chart, CGraph& graph, GraphDrawState& state, const CGraphStyleTable& styles) {
    state.ResetExtremes();
    if (state.printing) ScaleFontsForPrint(chart, state);
    const bool xy = chart.ChartType() == qs::chart::kChartXY;
    const int rows = graph.GetNumDataRows();
    // An XY chart needs two columns per series, x and y, so 3 data columns fill 6 chart columns.
    const int columns = graph.GetNumDataColumns() * (xy ? 2 : 1);
    chart.SetDataSize(1, rows, columns);

    QSStringArray labels;
    graph.GetRowLabels(labels);
    for (int r = 0; r < rows && r < int(labels.size()); ++r) chart.SetRowLabel(r + 1, Q(labels[size_t(r)]));

    state.filledTitle = GraphTitle(graph, state);
    chart.SetTitle(state.filledTitle);
    chart.SetFootnote(Q(graph.GetData().GetFootnote()));

    // A style whose name starts with DEF_RESPLOT, in any letter case, draws its points with no
    // connecting line.
    const bool residualPlot = QString::fromStdString(graph.GetStyleName()).toUpper().startsWith(QStringLiteral("DEF_RESPLOT"));
    const int type = SeriesTypeCode(chart.ChartType());
    CDataSeriesIter it(&graph);
    CDataSeriesAdapter* series = nullptr;
    // c is the first chart column of the series (1, 3, 5… on XY). k counts from 0 in the same
    // steps, so on XY k/2+1 gives the series number 1, 2, 3…
    int c = 1, k = 0;
    while (it.GetNext(series)) {
        chart.SetColumnLabel(c, Q(series->GetName()));
        const int number = xy ? k / 2 + 1 : c;  // the series in the chart's collection
        const bool hidden = series->IsHidden();
        const qs::chart::SeriesStyle* style = chart.Series(number);
        const bool secondary = style != nullptr && style->secondaryAxis;
        for (int r = 0; r < rows; ++r) {
            double value = 0.0;
            bool null = series->GetNextPoint(value, labels[size_t(r)]);
            // Only line and XY charts keep the values of a hidden series. Other kinds write them
            // as null.
            if (type != kSeriesLine && type != kSeriesXY && hidden) null = true;
            if (xy) {
                // On XY the x value is the row number 1, 2, 3… and the y value is the series
                // value.
                chart.SetData(r + 1, c, r + 1.0, null);
                chart.SetData(r + 1, c + 1, value, null);
            } else {
                chart.SetData(r + 1, c, value, null);
            }
            // Null or hidden points stay out of the extremes, so they never stretch an axis.
            if (!null && !hidden) {
                if (secondary) Fold(value, state.secondaryMax, state.secondaryMin);
                else Fold(value, state.primaryMax, state.primaryMin);
            }
        }
        const int styleIndex = k / 2 + 1;
        chart.SetSeriesHidden(number, hidden);
        QColor color = style != nullptr ? style->penColor : QColor(Qt::blue);
        if (style != nullptr && style->styled) {
            // The person's pen and markers stand.
        } else if (type == kSeriesLine || type == kSeriesXY) {
            // Line charts pick their style table entry by column and XY charts by series, so the
            // third XY series (c = 5) uses entry 3.
            const int styleNumber = type == kSeriesLine ? c : styleIndex;
            styles.SeriesColor(styleNumber, color);
            // A residual plot shows its points alone.
            chart.SetSeriesPen(number, color, residualPlot ? 0.0 : 1.0);
            styles.SeriesMarkers(chart, number, styleNumber);
        } else {
            styles.SeriesColor(c, color);
            chart.SetSeriesPen(number, color, 1.0);
        }
        c += xy ? 2 : 1;
        k += xy ? 2 : 1;
    }
    ScaleAxes(chart, graph, state);
    // Zoom fixes X to run from 1 to the row count, with one major division per row, and never less
    // than 1..2. Six rows give 1..6 with 5 divisions. One row gives 1..2 with 1 division.
    if (state.zoom) {
        qs::chart::ValueScale x = chart.AxisScale(qs::chart::AxisX);
        x.automatic = false;
        x.minimum = 1.0;
        x.maximum = std::max(rows, 2);
        x.majorDivisions = std::max(rows - 1, 1);
        chart.SetAxisScale(qs::chart::AxisX, x);
    }
    // An X title set in the designer stands. Otherwise the graph supplies its own label.
    if (!chart.GetAppearance().axes[qs::chart::AxisX].titleSet) {
        std::string xTitle;
        graph.GetXAxisLabel(xTitle, xy);
        chart.SetAxisTitle(qs::chart::AxisX, Q(xTitle));
    }
    return 1;
}

// With AdjustYAxis set, each axis uses the extremes of the last fill. Otherwise the composite
// limits of the primary series of a line or XY chart fill only the primary pair, and the secondary
// pair keeps kNone.
void ScaleAxes(ChartControl& chart, CGraph& graph, const GraphDrawState& state) {
    double limits[2][2] = {{GraphDrawState::kNone, GraphDrawState::kNone}, {GraphDrawState::kNone, GraphDrawState::kNone}};
    if (graph.GetAdjustYAxis() != 0) {
        limits[0][0] = state.primaryMax;
        limits[0][1] = state.primaryMin;
        limits[1][0] = state.secondaryMax;
        limits[1][1] = state.secondaryMin;
    } else {
        QSStringArray labels;
        graph.GetRowLabels(labels);
        const int type = SeriesTypeCode(chart.ChartType());
        if (type == kSeriesLine || type == kSeriesXY) {
            // Chart series are numbered from 1, while the graph's composite limits take the column
            // from 0.
            for (int s = 1; s <= graph.GetNumDataColumns(); ++s) {
                const qs::chart::SeriesStyle* style = chart.Series(s);
                if (style != nullptr && style->secondaryAxis) continue;
                graph.GetCompositeMaxMin(s - 1, labels, limits[0][0], limits[0][1]);
            }
        }
    }
    for (int a = 0; a < 2; ++a) {
        const int axis = a == 0 ? qs::chart::AxisY : qs::chart::AxisY2;
        // A scale the person fixed in the designer stands.
        if (chart.GetAppearance().axes[size_t(axis)].scaleSet) continue;
        qs::chart::ValueScale scale = chart.AxisScale(axis);
        double max = limits[a][0], min = limits[a][1];
        // A NaN bound leaves the axis automatic rather than guessing a range.
        if (std::isnan(max) || std::isnan(min)) {
            scale.automatic = true;
        } else {
            short divisions = 1;
            // NiceScale adjusts min, max and the division count in place. The result is then fixed
            // with one minor division.
            NiceScale(min, max, divisions);
            scale.automatic = false;
            scale.minimum = min;
            scale.maximum = max;
            scale.majorDivisions = divisions;
            scale.minorDivisions = 1;
        }
        chart.SetAxisScale(axis, scale);
    }
}

// With fewer than 5 graph rows per page, each size drops by 1.5 points per graph beyond the first;
// otherwise it is divided by 1.5. No size goes below 4. For example, 12 pt with 3 graphs per page
// gives 9, and with 6 rows per page gives 8.
void ScaleFontsForPrint(ChartControl& chart, const GraphDrawState& state) {
    qs::chart::TextSizes t = chart.GetTextSizes();
    // Many graph rows on a page call for smaller type, never larger: a
    // growing size there would overflow the small graphs.
    const auto scaled = [&](double s) {
        if (state.graphRowsPerPage < 5) return std::max(4.0, s - (state.graphsPerPage - 1) * 1.5);
        return std::max(4.0, s / 1.5);
    };
    // The same rule scales all five text sizes.
    for (double* s : {&t.title, &t.legend, &t.footnote, &t.axisLabels, &t.axisTitles}) *s = scaled(*s);
    chart.SetTextSizes(t);
}

}  // namespace qs::graphs
