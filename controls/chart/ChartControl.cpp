/*
 * A chart widget that wraps a QChart in a QChartView but uses the QChart only for its background,
 * axes, grid and layout, while the series, title and legend are drawn by two graphics items that
 * call back into the control. Each setter changes the stored appearance (m_look) or the data
 * (m_data) and then calls Touch, which marks the chart dirty and queues one deferred SyncNow.
 * SyncNow runs Build, which applies fonts, axes, legend and title layout, row labels and footnote
 * in that order, and bumps a generation counter that invalidates the cached picture of the series.
 * Queries that report geometry or ranges call SyncNow first so they see pending changes. Render
 * lays the chart out at a target size for printing and then restores the screen layout; the
 * appearance is also saved to and loaded from files or memory as bytes.
 */
#include "ChartControl.h"

#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
#include <QChartView>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QPainter>
#include <QPainterPath>
#include <QPaintDevice>
#include <QStyleOptionGraphicsItem>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

#include "FileReplacement.h"
#include "CFile.h"
#include "ChartEditDialog.h"
#include "ModalScript.h"
#include "MessageBox.h"

namespace qs::chart {

namespace {

// Valid indices run from 0 to kAxisCount - 1; the constructor puts index 0 at the bottom, 1 on the
// left and 2 on the right.
bool ValidAxis(int axis) { return axis >= 0 && axis < kAxisCount; }

// A range the axis can draw: finite, and not a single value.
void Widen(double& lo, double& hi) {
    // Reversed or non-finite bounds are replaced outright rather than swapped, so a scale of 10..5
    // becomes 0..1.
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) {
        lo = 0.0;
        hi = 1.0;
    } else if (lo == hi) {
        // Example: lo = hi = 50 gives pad 5 and the range 45..55; lo = hi = 0 gives -1..1, since
        // ten percent of zero would leave a single value.
        const double pad = lo == 0.0 ? 1.0 : std::abs(lo) * 0.1;
        lo -= pad;
        hi += pad;
    }
}

}  // namespace

// The image's side in device pixels is the marker size times the pixel ratio, rounded up and at
// least 1; the ratio is set on the image so it draws back at m.size logical units. Example: size 7
// at ratio 1.5 gives an 11-pixel image.
QImage MarkerImage(const Marker& m, qreal dpr) {
    const int side = std::max(1, int(std::ceil(m.size * dpr)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = m.size;
    // The box is inset half a unit on each side so that a one-unit outline is not cut at the
    // image's edges.
    const QRectF box(0.5, 0.5, s - 1.0, s - 1.0);
    const QPointF c = box.center();
    QPen pen(m.outline, std::max(1.0, s / 8.0));
    p.setPen(pen);
    // Filled styles are taken as the enum range from MarkerFilledCircle to Marker3dBall, so the
    // order of that range decides which markers get a brush.
    const bool filled = m.style >= MarkerFilledCircle && m.style <= Marker3dBall;
    p.setBrush(filled ? QBrush(m.fill) : Qt::NoBrush);
    auto triangle = [&](bool up) {
        QPolygonF t;
        if (up) t << QPointF(c.x(), box.top()) << box.bottomRight() << box.bottomLeft();
        else t << box.topLeft() << box.topRight() << QPointF(c.x(), box.bottom());
        p.drawPolygon(t);
    };
    auto diamond = [&] {
        p.drawPolygon(QPolygonF{QPointF(c.x(), box.top()), QPointF(box.right(), c.y()), QPointF(c.x(), box.bottom()),
                                QPointF(box.left(), c.y())});
    };
    switch (m.style) {
    case MarkerDash: p.drawLine(QPointF(box.left(), c.y()), QPointF(box.right(), c.y())); break;
    case MarkerPlus:
        p.drawLine(QPointF(box.left(), c.y()), QPointF(box.right(), c.y()));
        p.drawLine(QPointF(c.x(), box.top()), QPointF(c.x(), box.bottom()));
        break;
    case MarkerX:
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
        break;
    case MarkerStar:
        p.drawLine(QPointF(box.left(), c.y()), QPointF(box.right(), c.y()));
        p.drawLine(QPointF(c.x(), box.top()), QPointF(c.x(), box.bottom()));
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
        break;
    case MarkerCircle:
    case MarkerFilledCircle: p.drawEllipse(box); break;
    case MarkerSquare:
    case MarkerFilledSquare: p.drawRect(box); break;
    case MarkerDiamond:
    case MarkerFilledDiamond: diamond(); break;
    case MarkerUpTriangle:
    case MarkerFilledUpTriangle: triangle(true); break;
    case MarkerDownTriangle:
    case MarkerFilledDownTriangle: triangle(false); break;
    case Marker3dBall: {
        // The highlight centre sits s/5 up and left of the middle, with radius s/1.5, fading from
        // white to the fill colour.
        QRadialGradient g(c - QPointF(s / 5, s / 5), s / 1.5);
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, m.fill);
        p.setBrush(g);
        p.drawEllipse(box);
        break;
    }
    default: break;  // MarkerNull: nothing
    }
    return image;
}

// The series over the plot: one item for all of them, drawn by the chart.
class PlotItem : public QGraphicsItem {
public:
    // The owner is not owned by the item; painting forwards to it.
    PlotItem(ChartControl* owner, QGraphicsItem* parent) : QGraphicsItem(parent), m_owner(owner) {}
    // The bounds are the plot area widened by the marker reach, set through SetBounds from
    // UpdatePlotBounds.
    QRectF boundingRect() const override { return m_bounds; }
    void SetBounds(const QRectF& bounds) {
        // prepareGeometryChange must come before the bounds change so the scene updates its index;
        // equal bounds return early to avoid needless invalidation.
        if (bounds == m_bounds) return;
        prepareGeometryChange();
        m_bounds = bounds;
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget) override {
        // On screen the chart view hands its viewport; a picture of the
        // chart (printing, rendering into an image) draws straight.
        m_owner->PaintSeries(painter, widget == nullptr || m_owner->m_bRendering);
    }

private:
    ChartControl* m_owner;
    QRectF m_bounds;
};

// The chart's title and legend.
class FurnitureItem : public QGraphicsItem {
public:
    // Draws the title and legend from the rectangles LayoutFurniture stores; its bounds are the
    // whole chart rectangle.
    FurnitureItem(ChartControl* owner, QGraphicsItem* parent) : QGraphicsItem(parent), m_owner(owner) {}
    QRectF boundingRect() const override { return m_bounds; }
    void SetBounds(const QRectF& bounds) {
        if (bounds == m_bounds) return;
        prepareGeometryChange();
        m_bounds = bounds;
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override { m_owner->PaintFurniture(painter); }

private:
    ChartControl* m_owner;
    QRectF m_bounds;
};

ChartControl::ChartControl(QWidget* parent) : QWidget(parent) {
    m_chart = new QChart;
    // Square corners, so the backdrop fills the chart's rectangle.
    m_chart->setBackgroundRoundness(0);
    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Sides listed in axis index order; the loop adds one value axis per index.
    const Qt::Alignment sides[kAxisCount] = {Qt::AlignBottom, Qt::AlignLeft, Qt::AlignRight};
    for (int a = 0; a < kAxisCount; ++a) {
        m_axes[a] = new QValueAxis;
        m_chart->addAxis(m_axes[a], sides[a]);
    }
    // A category axis on the same bottom edge carries the row labels; it stays hidden until
    // ApplyRowLabels finds every row labelled, and its labels sit on the row values rather than
    // between them.
    m_xLabels = new QCategoryAxis;
    m_xLabels->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_xLabels->setVisible(false);
    m_chart->addAxis(m_xLabels, Qt::AlignBottom);
    // The footnote is a child of the chart, placed at the bottom left by PlaceFootnote.
    m_footnote = new QGraphicsSimpleTextItem(m_chart);
    // The chart's own legend stays hidden; the widget draws its legend in FurnitureItem.
    m_chart->legend()->setVisible(false);
    // Above the grid and the axes' lines, below nothing the chart draws on top.
    auto* plot = new PlotItem(this, m_chart);
    plot->setZValue(5);
    m_plotItem = plot;
    auto* furniture = new FurnitureItem(this, m_chart);
    // Z 12 puts the title and legend above the series item at 5.
    furniture->setZValue(12);
    m_furniture = furniture;
    // A resize of the chart lays out the title and legend again; changes raised while
    // LayoutFurniture is running are skipped by the flag.
    connect(m_chart, &QGraphicsWidget::geometryChanged, this, [this] {
        if (!m_bLayingOut) LayoutFurniture();
    });
    connect(m_chart, &QChart::plotAreaChanged, this, [this] {
        // Any move of the plot area invalidates the cached series picture through the generation
        // counter and resizes the plot item.
        ++m_generation;
        UpdatePlotBounds();
        PlaceFootnote();
        // Row labels are thinned for the width they have: a resize lays them
        // out again (once the width has really changed, so that the labels'
        // own effect on the plot area cannot start a loop).
        if (m_look.xRowLabels && !m_bPlacingLabels && std::abs(m_chart->plotArea().width() - m_labelsWidth) > 20) {
            m_bPlacingLabels = true;
            ApplyRowLabels();
            m_bPlacingLabels = false;
        }
    });
    // Starts with no data and queues the first build.
    m_data.Clear();
    Touch();
}

ChartControl::~ChartControl() = default;

// Coalesces changes: any number of calls in one pass of the event loop queue a single zero-delay
// SyncNow. With redraw off only the dirty flag is set, and SetRedraw(true), showEvent or a query
// builds later; the queued lambda checks m_redraw again because it may have been turned off
// meanwhile.
void ChartControl::Touch() {
    m_dirty = true;
    if (!m_redraw || m_syncQueued) return;
    m_syncQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_syncQueued = false;
        if (m_redraw) SyncNow();
    });
}

void ChartControl::SyncNow() {
    // The flag is cleared before Build so a Touch during the build marks the chart dirty again.
    if (!m_dirty) return;
    m_dirty = false;
    Build();
}

void ChartControl::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Builds pending changes before the first paint, since the queued timer may not have fired
    // yet.
    if (m_redraw) SyncNow();
}

void ChartControl::SetChartType(int type) {
    m_look.chartType = type;
    // Switching to or from XY changes the series count (columns or column pairs), so styles are
    // added for any new series.
    EnsureSeriesStyles();
    Touch();
}
void ChartControl::SetTitle(const QString& text) {
    m_look.title = text;
    Touch();
}
void ChartControl::SetFootnote(const QString& text) {
    m_look.footnote = text;
    Touch();
}
void ChartControl::SetLegendShown(bool on) {
    m_look.legend = on;
    Touch();
}
void ChartControl::SetBackdropColor(const QColor& color) {
    m_look.backdrop = color;
    Touch();
}
void ChartControl::SetTextSizes(const TextSizes& sizes) {
    m_look.text = sizes;
    Touch();
}
void ChartControl::SetLegendPosition(int position) {
    // Positions outside LegendTop..LegendRight are ignored without changing the look.
    if (position < LegendTop || position > LegendRight) return;
    m_look.legendPosition = position;
    Touch();
}
void ChartControl::SetXAxisRowLabels(bool on) {
    m_look.xRowLabels = on;
    Touch();
}
// Off suspends the view's painting and the deferred builds; on builds at once and repaints the
// viewport.
void ChartControl::SetRedraw(bool on) {
    m_redraw = on;
    m_view->setUpdatesEnabled(on);
    if (on) {
        SyncNow();
        m_view->viewport()->update();
    }
}

void ChartControl::ClearData() {
    m_data.Clear();
    Touch();
}
void ChartControl::SetDataSize(int labelLevels, int rows, int columns) {
    m_data.SetSize(labelLevels, rows, columns);
    // Styles grow with the column count but are never removed.
    EnsureSeriesStyles();
    Touch();
}
bool ChartControl::SetData(int row, int column, double value, bool null) {
    // Non-finite values are stored as null, so NaN or infinity never reach the axis ranges or the
    // drawn lines.
    if (!m_data.SetValue(row, column, value, null || !std::isfinite(value))) return false;
    Touch();
    return true;
}
bool ChartControl::SetDataNull(int row, int column, bool null) {
    if (!m_data.SetNull(row, column, null)) return false;
    Touch();
    return true;
}
bool ChartControl::SetRowLabel(int row, const QString& text, int level) {
    if (!m_data.SetRowLabel(row, level, text)) return false;
    Touch();
    return true;
}
bool ChartControl::SetColumnLabel(int column, const QString& text, int level) {
    if (!m_data.SetColumnLabel(column, level, text)) return false;
    Touch();
    return true;
}

int ChartControl::SeriesCount() const {
    // An XY chart takes columns in pairs, X then Y, so five columns give two series and the fifth
    // column is unused.
    return m_look.chartType == kChartXY ? m_data.Columns() / 2 : m_data.Columns();
}

void ChartControl::EnsureSeriesStyles() {
    // Styles beyond the data are kept: a style file may style more series
    // than the data of the moment fills.
    for (int s = int(m_look.series.size()) + 1; s <= SeriesCount(); ++s) {
        SeriesStyle st;
        st.penColor = DefaultSeriesColor(s);
        st.marker.outline = st.marker.fill = st.penColor;
        m_look.series.push_back(st);
    }
}

const SeriesStyle* ChartControl::Series(int series) const {
    // Unlike MutableSeries this never creates styles, so it returns null for a series not yet
    // styled as well as for an out-of-range one.
    if (series < 1 || series > SeriesCount() || series > int(m_look.series.size())) return nullptr;
    return &m_look.series[size_t(series - 1)];
}
SeriesStyle* ChartControl::MutableSeries(int series) {
    if (series < 1 || series > SeriesCount()) return nullptr;
    EnsureSeriesStyles();
    return &m_look.series[size_t(series - 1)];
}

bool ChartControl::SetSeriesSecondaryAxis(int series, bool on) {
    SeriesStyle* st = MutableSeries(series);
    if (!st) return false;
    st->secondaryAxis = on;
    Touch();
    return true;
}
bool ChartControl::SetSeriesHidden(int series, bool hidden) {
    SeriesStyle* st = MutableSeries(series);
    if (!st) return false;
    st->hidden = hidden;
    Touch();
    return true;
}
bool ChartControl::SetSeriesPen(int series, const QColor& color, double width) {
    SeriesStyle* st = MutableSeries(series);
    if (!st || !std::isfinite(width) || width < 0) return false;
    st->penColor = color;
    st->penWidth = width;
    Touch();
    return true;
}
bool ChartControl::SetSeriesMarker(int series, const Marker& marker) {
    SeriesStyle* st = MutableSeries(series);
    // The negated test also rejects a NaN size, which compares false to everything.
    if (!st || marker.style < 0 || marker.style >= kMarkerStyleCount || !(marker.size >= 0)) return false;
    st->marker = marker;
    Touch();
    return true;
}
bool ChartControl::SetPointMarker(int series, int point, const Marker& marker) {
    SeriesStyle* st = MutableSeries(series);
    if (!st || point < 1 || point > m_data.Rows() || marker.style < 0 || marker.style >= kMarkerStyleCount ||
        !(marker.size >= 0))
        return false;
    // Keyed by the 1-based row number.
    st->pointMarkers[point] = marker;
    Touch();
    return true;
}
bool ChartControl::SetPointBrush(int series, int point, const QColor& color) {
    SeriesStyle* st = MutableSeries(series);
    if (!st || point < 1 || point > m_data.Rows()) return false;
    st->pointBrushes[point] = color;
    Touch();
    return true;
}

bool ChartControl::SetAxisScale(int axis, const ValueScale& scale) {
    // Reversed or equal bounds pass this check; they are widened when the axes are applied.
    if (!ValidAxis(axis) || !std::isfinite(scale.minimum) || !std::isfinite(scale.maximum) ||
        scale.majorDivisions < 0 || scale.minorDivisions < 0)
        return false;
    ValueScale& stored = m_look.axes[size_t(axis)].scale;
    stored = scale;
    stored.majorDivisions = std::min(scale.majorDivisions, kMaxAxisDivisions);
    stored.minorDivisions = std::min(scale.minorDivisions, kMaxAxisDivisions);
    Touch();
    return true;
}
ValueScale ChartControl::AxisScale(int axis) const {
    return ValidAxis(axis) ? m_look.axes[size_t(axis)].scale : ValueScale{};
}
// Reports the range actually drawn, which for an automatic scale comes from the data; SyncNow
// first so the range reflects pending changes.
bool ChartControl::AxisRange(int axis, double* minimum, double* maximum) {
    if (!ValidAxis(axis)) return false;
    SyncNow();
    if (minimum) *minimum = m_axes[axis]->min();
    if (maximum) *maximum = m_axes[axis]->max();
    return true;
}
bool ChartControl::SetAxisTitle(int axis, const QString& title) {
    if (!ValidAxis(axis)) return false;
    m_look.axes[size_t(axis)].title = title;
    Touch();
    return true;
}
QString ChartControl::AxisTitle(int axis) const { return ValidAxis(axis) ? m_look.axes[size_t(axis)].title : QString(); }
bool ChartControl::SetAxisLabelsShown(int axis, bool shown) {
    if (!ValidAxis(axis)) return false;
    m_look.axes[size_t(axis)].labelsShown = shown;
    Touch();
    return true;
}

QString ChartControl::SeriesName(int series) const {
    if (m_look.chartType != kChartXY) return m_data.ColumnLabel(series);
    // An XY series is named by its Y column, or else by its X column.
    const QString y = m_data.ColumnLabel(2 * series);
    return y.isEmpty() ? m_data.ColumnLabel(2 * series - 1) : y;
}

QValueAxis* ChartControl::AxisObject(int axis) const { return ValidAxis(axis) ? m_axes[axis] : nullptr; }

// Outside XY charts x is the row number itself. Returns true only when both values exist and
// neither is null; a failed lookup also returns false.
bool ChartControl::DataPoint(int series, int point, double* x, double* y) const {
    bool nx = true, ny = true;
    if (m_look.chartType == kChartXY) {
        if (!m_data.GetValue(point, 2 * series - 1, x, &nx) || !m_data.GetValue(point, 2 * series, y, &ny)) return false;
    } else {
        nx = false;
        *x = point;
        if (!m_data.GetValue(point, series, y, &ny)) return false;
    }
    return !nx && !ny;
}

// Order matters: fonts before the layout that measures them, axes before the row labels that copy
// the X axis' range and title, and the generation bump last so the next paint redraws the series.
void ChartControl::Build() {
    // The title and the legend are the widget's own (LayoutFurniture).
    m_chart->setTitle(QString());
    m_chart->setBackgroundBrush(m_look.backdrop);
    m_footnote->setText(m_look.footnote);
    ApplyTexts();
    EnsureSeriesStyles();
    ApplyAxes();
    LayoutFurniture();
    ApplyRowLabels();
    PlaceFootnote();
    ++m_generation;
    UpdatePlotBounds();
    m_plotItem->update();
    m_furniture->update();
}

namespace {

// The legend's sample of a series: a short stretch of its line.
double SampleWidth(const QFontMetricsF& fm) { return std::max(18.0, fm.height() * 1.6); }

// The font in pixels of the chart's own coordinates (96 to the inch): the
// same size on screen and in a printed chart, whose painter scales the
// chart's coordinates to the page; a point size would be taken at the
// printer's resolution and scaled once more.
QFont ChartPixels(QFont font) {
    // A font given in pixels has no point size and passes unchanged. Example: 9 points becomes 9 ×
    // 96 / 72 = 12 pixels.
    if (font.pointSizeF() > 0) font.setPixelSize(std::max(1, int(std::lround(font.pointSizeF() * 96.0 / 72.0))));
    return font;
}

constexpr double kLegendGap = 4.0;   // between the sample and the name
constexpr double kEntryPad = 8.0;    // after an entry's name
constexpr int kMostLines = 3;        // a name wraps onto at most this many lines

}  // namespace

// Reserves space from the chart's edges in turn (title at the top, footnote at the bottom, then
// the legend on its side), storing the title and legend rectangles in chart coordinates, and
// finally sets the chart's margins so that the QChart plot area is what is left.
void ChartControl::LayoutFurniture() {
    // A call that arrives while a layout is under way returns at once.
    if (m_bLayingOut) return;
    m_bLayingOut = true;
    const QRectF r = m_chart->rect();
    constexpr double pad = 4.0;
    double top = r.top() + pad, bottom = r.bottom() - pad, left = r.left() + pad, right = r.right() - pad;
    m_titleRect = QRectF();
    m_titleFont = ChartPixels(m_chart->titleFont());
    if (!m_look.title.isEmpty() && right > left) {
        const QFontMetricsF fm(m_titleFont);
        // The 1e6 height lets the title wrap onto as many lines as its width needs.
        const QRectF text = fm.boundingRect(QRectF(left, top, right - left, 1e6), Qt::AlignHCenter | Qt::TextWordWrap,
                                            m_look.title);
        m_titleRect = QRectF(left, top, right - left, text.height());
        top += text.height() + pad;
    }
    // Uses the footnote's current bounds, whose text Build sets before this runs.
    if (!m_look.footnote.isEmpty()) bottom -= m_footnote->boundingRect().height() + pad;

    m_legend.clear();
    m_legendLeftOut = 0;
    m_legendRect = QRectF();
    std::vector<int> named;
    if (m_look.legend)
        for (int s = 1; s <= SeriesCount(); ++s)
            if (!m_look.series[size_t(s - 1)].hidden) named.push_back(s);
    const int position = m_look.legendPosition;
    const bool vertical = position == LegendLeft || position == LegendRight;
    // A legend is laid out only when more than 40 units of width and 20 of height remain.
    if (!named.empty() && right - left > 40 && bottom - top > 20) {
        // A side legend may take at most 40% of the width; a top or bottom legend at most a third
        // of the height.
        const double maxWidth = vertical ? 0.4 * (right - left) : right - left;
        const double maxHeight = vertical ? bottom - top : (bottom - top) / 3.0;
        // A legend that does not fit takes smaller type, down to three
        // points less or 6 points, before it leaves entries out.
        const double size = m_look.text.legend;
        // Example: size 10 shrinks to 7; size 8 to 6; size 5 cannot shrink, since 6 is larger than
        // 5.
        const double smallest = std::min(size, std::max(6.0, size - 3.0));
        // Each pass tries half a point smaller; the loop ends at the break once all entries fit or
        // the next size would be below the smallest.
        for (double points = size;; points -= 0.5) {
            QFont font = m_chart->legend()->font();
            font.setPointSizeF(std::max(points, 1.0));
            m_legendFont = ChartPixels(font);
            const QFontMetricsF fm(m_legendFont);
            const double sample = SampleWidth(fm);
            // The text gets whatever width is left beside the sample, but at least four average
            // characters.
            const double textWidth = std::max(fm.averageCharWidth() * 4, maxWidth - sample - kLegendGap - kEntryPad);
            m_legend.clear();
            m_legendLeftOut = 0;
            double x = 0, y = 0, lineExtent = 0;  // column width (vertical) or row height
            double usedWidth = 0, usedHeight = 0;
            size_t placed = 0;
            for (; placed < named.size(); ++placed) {
                LegendEntry e;
                e.series = named[placed];
                const QString name = SeriesName(e.series);
                QRectF text = fm.boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap, name);
                e.text = name;
                // A name taller than three lines is elided to about 2.7 lines' worth of width and
                // marked as not whole, which LegendEntriesWhole counts.
                if (text.height() > kMostLines * fm.lineSpacing() + 1) {
                    e.text = fm.elidedText(name, Qt::ElideRight, textWidth * kMostLines * 0.9);
                    text = fm.boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap, e.text);
                    e.whole = false;
                }
                const double w = sample + kLegendGap + std::ceil(text.width()) + kEntryPad;
                const double h = std::max(text.height(), fm.height()) + 2;
                if (vertical) {
                    // A side legend fills a column down to the height limit, then starts the next
                    // column to the right of the widest entry so far.
                    if (y > 0 && y + h > maxHeight) {  // a new column
                        x += lineExtent;
                        y = 0;
                        lineExtent = 0;
                    }
                    // Placing stops when the next column would overflow the width or a single
                    // entry is taller than the whole legend may be.
                    if (x + w > maxWidth + 0.5 || h > maxHeight) break;
                    e.rect = QRectF(x, y, w, h);
                    y += h;
                    lineExtent = std::max(lineExtent, w);
                } else {
                    // A top or bottom legend fills a row across, then starts a new row below the
                    // tallest entry so far.
                    if (x > 0 && x + w > maxWidth) {  // a new row
                        y += lineExtent;
                        x = 0;
                        lineExtent = 0;
                    }
                    if (y + h > maxHeight + 0.5 || w > maxWidth + 0.5) break;
                    e.rect = QRectF(x, y, w, h);
                    x += w;
                    lineExtent = std::max(lineExtent, h);
                }
                usedWidth = std::max(usedWidth, e.rect.right());
                usedHeight = std::max(usedHeight, e.rect.bottom());
                m_legend.push_back(e);
            }
            if (placed < named.size()) {
                // The last place says how many found none.
                const int leftOut = int(named.size() - placed) + (m_legend.empty() ? 0 : 1);
                LegendEntry more;
                if (!m_legend.empty()) {
                    more.rect = m_legend.back().rect;
                    m_legend.pop_back();
                }
                // Series 0 marks the note; PaintFurniture draws only its text.
                more.series = 0;
                more.text = QStringLiteral("... %1 more").arg(leftOut);
                more.rect.setWidth(std::max(more.rect.width(), fm.horizontalAdvance(more.text) + kEntryPad));
                more.rect.setHeight(std::max(more.rect.height(), fm.height() + 2));
                usedWidth = std::max(usedWidth, more.rect.right());
                usedHeight = std::max(usedHeight, more.rect.bottom());
                m_legend.push_back(more);
                m_legendLeftOut = leftOut;
            }
            // Entries were laid out from (0, 0); once accepted they are moved to the legend's
            // place and that strip is taken from the space left for the plot.
            if (m_legendLeftOut == 0 || points - 0.5 < smallest) {
                QPointF origin;
                switch (position) {
                case LegendRight:
                    // A side legend is centred vertically in the space left between title and
                    // footnote.
                    origin = QPointF(right - usedWidth, top + std::max(0.0, (bottom - top - usedHeight) / 2));
                    right -= usedWidth + pad;
                    break;
                case LegendLeft:
                    origin = QPointF(left, top + std::max(0.0, (bottom - top - usedHeight) / 2));
                    left += usedWidth + pad;
                    break;
                case LegendBottom:
                    origin = QPointF(left + std::max(0.0, (right - left - usedWidth) / 2), bottom - usedHeight);
                    bottom -= usedHeight + pad;
                    break;
                // Top placement, also used for any other value.
                default:
                    origin = QPointF(left + std::max(0.0, (right - left - usedWidth) / 2), top);
                    top += usedHeight + pad;
                    break;
                }
                for (LegendEntry& e : m_legend) e.rect.translate(origin);
                m_legendRect = QRectF(origin, QSizeF(usedWidth, usedHeight));
                break;
            }
        }
    }
    // Margins are rounded up and never negative.
    const auto margin = [](double v) { return std::max(0, int(std::ceil(v))); };
    m_chart->setMargins(QMargins(margin(left - r.left()), margin(top - r.top()), margin(r.right() - right),
                                 margin(r.bottom() - bottom)));
    static_cast<FurnitureItem*>(m_furniture)->SetBounds(r);
    m_furniture->update();
    m_bLayingOut = false;
}

// Only draws the state left by LayoutFurniture; nothing is measured or placed here apart from the
// sample and marker within each entry.
void ChartControl::PaintFurniture(QPainter* painter) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!m_titleRect.isEmpty()) {
        painter->setFont(m_titleFont);
        painter->setPen(m_chart->titleBrush().color());
        painter->drawText(m_titleRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_look.title);
    }
    const QFontMetricsF fm(m_legendFont);
    const double sample = SampleWidth(fm);
    // The device's pixel ratio keeps marker images sharp on high-density screens.
    const qreal dpr = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    painter->setFont(m_legendFont);
    for (const LegendEntry& e : m_legend) {
        painter->setPen(m_chart->legend()->labelColor());
        if (e.series == 0) {
            painter->drawText(e.rect, Qt::AlignLeft | Qt::AlignTop, e.text);
            continue;
        }
        // Entries other than the note hold a shown series' number, so the index is in range.
        const SeriesStyle& st = m_look.series[size_t(e.series - 1)];
        // The sample line and marker are centred on the entry's first line of text.
        const double mid = e.rect.top() + fm.height() / 2.0 + 1;
        if (st.penWidth > 0) {
            painter->setPen(QPen(st.penColor, std::max(1.0, st.penWidth)));
            painter->drawLine(QPointF(e.rect.left() + 1, mid), QPointF(e.rect.left() + sample - 1, mid));
        }
        const Marker m = st.marker;
        if (m.visible && m.style != MarkerNull && m.size > 0) {
            const QImage image = MarkerImage(m, dpr);
            // A legend marker is never taller than a line of text.
            const double side = std::min(m.size, fm.height());
            painter->drawImage(QRectF(e.rect.left() + sample / 2 - side / 2, mid - side / 2, side, side), image);
        } else if (st.penWidth <= 0) {
            painter->fillRect(QRectF(e.rect.left() + sample / 2 - 4, mid - 4, 8, 8), st.penColor);
        }
        painter->setPen(m_chart->legend()->labelColor());
        const QRectF text(e.rect.left() + sample + kLegendGap, e.rect.top() + 1,
                          e.rect.width() - sample - kLegendGap - kEntryPad / 2, e.rect.height());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, e.text);
    }
    painter->restore();
}

// Half the largest marker of any series or point, rounded up, plus 2. Example: a largest marker of
// 9 gives ceil(4.5) + 2 = 7.
double ChartControl::MarkerReach() const {
    double reach = 0;
    for (int s = 1; s <= SeriesCount() && s <= int(m_look.series.size()); ++s) {
        const SeriesStyle& st = m_look.series[size_t(s - 1)];
        reach = std::max(reach, st.marker.size);
        for (const auto& [point, marker] : st.pointMarkers) reach = std::max(reach, marker.size);
    }
    return std::ceil(reach / 2.0) + 2.0;
}

void ChartControl::UpdatePlotBounds() {
    const double reach = MarkerReach();
    // The plot item reaches past the plot area by that much so markers on its edge lie within the
    // item's bounds.
    static_cast<PlotItem*>(m_plotItem)->SetBounds(m_chart->plotArea().adjusted(-reach, -reach, reach, reach));
    m_plotItem->update();
}

// Direct mode draws every series onto the painter; otherwise the series are drawn once into a
// pixmap kept until the generation or the device size changes, and that pixmap is drawn.
void ChartControl::PaintSeries(QPainter* painter, bool direct) {
    const QRectF plot = m_chart->plotArea();
    if (!plot.isValid() || plot.isEmpty()) return;
    if (!direct) {
        // On screen: the picture of the series, drawn again only after a
        // change (a chart of hundreds of series is costly to draw).
        const QRectF bounds = m_plotItem->boundingRect();
        const qreal dpr = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        const QSizeF size = bounds.size() * dpr;
        if (m_drawn != m_generation || m_pictureSize != size || m_plotPicture.isNull()) {
            m_plotPicture = QPixmap(QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))));
            m_plotPicture.setDevicePixelRatio(dpr);
            m_plotPicture.fill(Qt::transparent);
            QPainter picture(&m_plotPicture);
            // Shifts the plot item's coordinates so its bounds' top left lands at the pixmap's
            // origin.
            picture.translate(-bounds.topLeft());
            PaintSeries(&picture, true);
            picture.end();
            m_drawn = m_generation;
            m_pictureSize = size;
        }
        painter->drawPixmap(bounds.topLeft(), m_plotPicture);
        return;
    }
    // The X range comes from the value axis even when the labels axis is shown, since
    // ApplyRowLabels gives both the same range.
    const double x0 = m_axes[AxisX]->min(), x1 = m_axes[AxisX]->max();
    if (!(x1 > x0)) return;
    const qreal dpr = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    std::vector<std::pair<Marker, QImage>> images;
    // Renders each distinct marker once per paint and reuses its image for later points.
    const auto imageOf = [&](const Marker& m) -> const QImage& {
        for (const auto& [marker, image] : images)
            if (marker == m) return image;
        images.emplace_back(m, MarkerImage(m, dpr));
        return images.back().second;
    };
    // Lines stay inside the plot; a marker whose point is in it is drawn
    // whole, on the edge too.
    const QRectF inside = plot.adjusted(-0.5, -0.5, 0.5, 0.5);
    QPolygonF line;
    std::vector<std::pair<QPointF, const Marker*>> marks;
    for (int s = 1; s <= SeriesCount(); ++s) {
        const SeriesStyle& st = m_look.series[size_t(s - 1)];
        if (st.hidden) continue;
        const QValueAxis* yAxis = m_axes[st.secondaryAxis ? AxisY2 : AxisY];
        const double y0 = yAxis->min(), y1 = yAxis->max();
        if (!(y1 > y0)) continue;
        // Scales are computed per series because a series may use the secondary Y axis. Example: a
        // plot 400 wide with X from 0.5 to 10.5 gives sx = 40, so row 3 lands 100 right of the
        // plot's left edge.
        const double sx = plot.width() / (x1 - x0), sy = plot.height() / (y1 - y0);
        line.clear();
        marks.clear();
        const bool plain = st.pointMarkers.empty() && st.pointBrushes.empty();
        const bool marked = st.marker.visible && st.marker.style != MarkerNull && st.marker.size > 0;
        for (int p = 1; p <= m_data.Rows(); ++p) {
            double x = 0, y = 0;
            if (!DataPoint(s, p, &x, &y)) continue;
            // Y grows upward, so values are measured from the plot's bottom.
            const QPointF at(plot.left() + (x - x0) * sx, plot.bottom() - (y - y0) * sy);
            line.append(at);
            // Every valid point joins the line, but only points inside the slightly enlarged plot
            // get a marker, and positions are kept only when some marker may be drawn.
            if ((!plain || marked) && inside.contains(at)) marks.emplace_back(at, nullptr);
        }
        if (st.penWidth > 0 && line.size() > 1) {
            // The clip holds the line inside the plot and is released again so that markers can
            // overhang the edge.
            painter->setClipRect(plot);
            painter->setPen(QPen(st.penColor, st.penWidth));
            painter->drawPolyline(line);
            painter->setClipping(false);
        }
        if (marks.empty()) continue;
        // Without per-point markers or brushes, one image serves every point.
        if (plain) {
            const QImage& image = imageOf(st.marker);
            const double half = st.marker.size / 2.0;
            for (const auto& mark : marks)
                painter->drawImage(QRectF(mark.first.x() - half, mark.first.y() - half, st.marker.size, st.marker.size),
                                   image);
            continue;
        }
        // Points with markers of their own: each looked up by its row.
        int next = 0;
        // The positions are recomputed because marks holds no row numbers; next counts the in-plot
        // points so the loop ends once all of them are seen.
        for (int p = 1; p <= m_data.Rows() && next < int(marks.size()); ++p) {
            double x = 0, y = 0;
            if (!DataPoint(s, p, &x, &y)) continue;
            const QPointF at(plot.left() + (x - x0) * sx, plot.bottom() - (y - y0) * sy);
            if (!inside.contains(at)) continue;
            ++next;
            const Marker m = st.MarkerOf(p);
            if (!m.visible || m.style == MarkerNull || m.size <= 0) continue;
            const double half = m.size / 2.0;
            painter->drawImage(QRectF(at.x() - half, at.y() - half, m.size, m.size), imageOf(m));
        }
    }
    painter->restore();
}

// Maps the legend's corners from chart coordinates through the scene and the view into this
// widget; empty when no legend was laid out.
QRect ChartControl::LegendRect() {
    SyncNow();
    if (m_legendRect.isEmpty()) return QRect();
    const QPoint a = m_view->mapTo(this, m_view->mapFromScene(m_chart->mapToScene(m_legendRect.topLeft())));
    const QPoint b = m_view->mapTo(this, m_view->mapFromScene(m_chart->mapToScene(m_legendRect.bottomRight())));
    return QRect(a, b);
}

int ChartControl::LegendEntriesWhole() {
    SyncNow();
    // Counts real entries whose names were not elided, leaving out the "more" note.
    return int(std::count_if(m_legend.begin(), m_legend.end(), [](const LegendEntry& e) { return e.series > 0 && e.whole; }));
}

int ChartControl::LegendEntriesLeftOut() {
    SyncNow();
    return m_legendLeftOut;
}

// Sizes here are in points; LayoutFurniture converts the title and legend fonts to pixels for its
// own drawing. Titles are bold; the labels axis is a QCategoryAxis, which derives from QValueAxis,
// so it takes the same fonts.
void ChartControl::ApplyTexts() {
    const TextSizes& t = m_look.text;
    const auto sized = [](QFont f, double points, bool bold = false) {
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    };
    m_chart->setTitleFont(sized(m_chart->titleFont(), t.title, true));
    m_chart->legend()->setFont(sized(m_chart->legend()->font(), t.legend));
    m_footnote->setFont(sized(m_footnote->font(), t.footnote));
    for (QValueAxis* axis : {m_axes[AxisX], m_axes[AxisY], m_axes[AxisY2], static_cast<QValueAxis*>(m_xLabels)}) {
        axis->setLabelsFont(sized(axis->labelsFont(), t.axisLabels));
        axis->setTitleFont(sized(axis->titleFont(), t.axisTitles, true));
    }
}

void ChartControl::ApplyRowLabels() {
    // The labels axis stands in for the X axis' numbers: same range, same
    // title, the row labels at their rows, every k-th one where they would crowd.
    QValueAxis* x = m_axes[AxisX];
    // Old categories are removed by label before new ones are added.
    for (const QString& label : m_xLabels->categoriesLabels()) m_xLabels->remove(label);
    bool labelled = m_look.xRowLabels && m_data.Rows() > 0;
    // The labels axis is used only if every row has a non-empty label; a single empty one leaves
    // the X axis showing numbers.
    for (int r = 1; labelled && r <= m_data.Rows(); ++r) labelled = !m_data.RowLabel(r).isEmpty();
    // The X axis is always drawn (ApplyAxes); with row labels the labels
    // axis is drawn in its place.
    m_xLabels->setVisible(labelled);
    if (!labelled) return;
    m_xLabels->setRange(x->min(), x->max());
    m_xLabels->setTitleText(x->titleText());
    m_xLabels->setLabelsVisible(x->labelsVisible());
    m_xLabels->setMinorTickCount(0);
    // The first category's span starts here, at zero or below.
    m_xLabels->setStartValue(std::min(x->min(), 0.0));
    x->setVisible(false);
    int longest = 1;
    for (int r = 1; r <= m_data.Rows(); ++r) longest = std::max(longest, int(m_data.RowLabel(r).size()));
    const QFontMetricsF metrics(m_xLabels->labelsFont());
    // A label's width is taken as the longest label's length in '0' characters plus 12.
    const double labelWidth = metrics.horizontalAdvance(QString(longest, QLatin1Char('0'))) + 12.0;
    // The labels share the plot's width (the legend beside it takes its own).
    const QRectF plot = m_chart->plotArea();
    // Recorded so plotAreaChanged lays the labels out again only after the width changes by more
    // than 20.
    m_labelsWidth = plot.width();
    // Before the first layout the plot may have no width, so 80% of the chart's width is used, and
    // never less than 100.
    const double width = std::max(100.0, plot.width() > 0 ? plot.width() : m_chart->size().width() * 0.8);
    const double visibleRows = std::max(1.0, std::min(double(m_data.Rows()), x->max() - x->min() + 1.0));
    // Example: 50 visible rows, labels 60 wide and a plot 600 wide give ceil(5) = 5, so every
    // fifth row is labelled.
    const int step = std::max(1, int(std::ceil(visibleRows * labelWidth / width)));
    QString previous;
    for (int r = 1; r <= m_data.Rows(); r += step) {
        // Rows outside the drawn range would pile up at its edge.
        if (r < x->min() - 1e-9 || r > x->max() + 1e-9) continue;
        const QString label = m_data.RowLabel(r);
        // A category's label is its key: a repeated label is left out.
        if (label == previous || m_xLabels->categoriesLabels().contains(label)) continue;
        m_xLabels->append(label, r);
        previous = label;
    }
}

void ChartControl::ApplyAxes() {
    bool secondaryUsed = false;
    // Any series on the secondary axis, hidden or not, makes that axis visible.
    for (int s = 1; s <= SeriesCount(); ++s) secondaryUsed |= m_look.series[size_t(s - 1)].secondaryAxis;
    for (int a = 0; a < kAxisCount; ++a) {
        const AxisStyle& style = m_look.axes[size_t(a)];
        QValueAxis* axis = m_axes[a];
        axis->setTitleText(style.title);
        axis->setLabelsVisible(style.labelsShown);
        axis->setVisible(a != AxisY2 || secondaryUsed);
        double lo = style.scale.minimum, hi = style.scale.maximum;
        double step = 0;
        axis->setTickType(QValueAxis::TicksFixed);
        // Applies to an automatic X axis on a row-counted chart with at least one row.
        if (style.scale.automatic && a == AxisX && (m_look.chartType != kChartXY || m_look.xRowLabels) &&
            m_data.Rows() > 0) {
            // Where X counts rows (a line chart, or an XY chart whose X axis
            // names its rows) a point stands in the middle of its row's
            // place, half a row from either end of the axis: the first and
            // last are drawn whole, as every other.
            const int rows = m_data.Rows();
            axis->setRange(0.5, rows + 0.5);
            int every = 1;
            while (rows / every > 10) every = every == 1 ? 2 : every == 2 ? 5 : every * 2;
            axis->setTickType(QValueAxis::TicksDynamic);
            // Anchored at 1 so ticks fall on rows 1, 1 + every and so on.
            axis->setTickAnchor(1.0);
            axis->setTickInterval(every);
            step = every;
        } else if (style.scale.automatic) {
            // Takes the extremes of the shown series' values: X from every shown series, Y only
            // from those on this axis. With no values the infinities reach Widen and become 0..1.
            lo = std::numeric_limits<double>::infinity();
            hi = -lo;
            for (int s = 1; s <= SeriesCount(); ++s) {
                const SeriesStyle& st = m_look.series[size_t(s - 1)];
                if (st.hidden || (a != AxisX && st.secondaryAxis != (a == AxisY2))) continue;
                for (int p = 1; p <= m_data.Rows(); ++p) {
                    double x = 0, y = 0;
                    if (!DataPoint(s, p, &x, &y)) continue;
                    const double v = a == AxisX ? x : y;
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            }
            Widen(lo, hi);
            axis->setRange(lo, hi);
            // Qt rounds the range and tick count to tidy values here, so the drawn range can
            // extend beyond the data.
            axis->applyNiceNumbers();
        } else {
            Widen(lo, hi);
            axis->setRange(lo, hi);
            // A manual scale gets majorDivisions + 1 ticks, and at least 2.
            axis->setTickCount(std::max(2, style.scale.majorDivisions + 1));
        }
        axis->setMinorTickCount(style.scale.minorDivisions);
        // As many decimals as the step between labels needs: 5000, not 5000.0.
        if (step == 0) step = (axis->max() - axis->min()) / std::max(1, axis->tickCount() - 1);
        int decimals = 0;
        while (decimals < 6 && std::isfinite(step) && step > 0 &&
               std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-6)
            ++decimals;
        axis->setLabelFormat(QStringLiteral("%.") + QString::number(decimals) + QStringLiteral("f"));
    }
}

void ChartControl::PlaceFootnote() {
    const QRectF r = m_chart->rect();
    const QRectF b = m_footnote->boundingRect();
    // Bottom left, 8 units in from the edge and 4 up.
    m_footnote->setPos(r.left() + 8, r.bottom() - b.height() - 4);
}

// Sends the chart's pending layout request and activates its layout up to four times, stopping
// once the plot area no longer moves.
QRect ChartControl::PlotRect() {
    SyncNow();
    // New axis labels change the margins they need, which moves the plot
    // again: lay out until it stays.
    for (int pass = 0; pass < 4 && m_chart->layout(); ++pass) {
        const QRectF before = m_chart->plotArea();
        QCoreApplication::sendPostedEvents(m_chart, QEvent::LayoutRequest);
        m_chart->layout()->activate();
        if (m_chart->plotArea() == before) break;
    }
    // Corner to corner, so that left + width is the right edge exactly.
    const QRectF area = m_chart->plotArea();
    const QPoint a = m_view->mapTo(this, m_view->mapFromScene(m_chart->mapToScene(area.topLeft())));
    const QPoint b = m_view->mapTo(this, m_view->mapFromScene(m_chart->mapToScene(area.bottomRight())));
    return QRect(a, QSize(b.x() - a.x(), b.y() - a.y()));
}

// A linear map from the axes' ranges into the widget's plot rectangle; values outside the ranges
// land outside the plot rather than being clamped. Example: a plot at left 50 and 400 wide with X
// from 0 to 10 puts x = 2.5 at 150.
bool ChartControl::ValueToPosition(double x, double y, QPointF* position, int yAxis) {
    if (yAxis != AxisY && yAxis != AxisY2) return false;
    SyncNow();
    const QRect plot = PlotRect();
    const double x0 = m_axes[AxisX]->min(), x1 = m_axes[AxisX]->max();
    const double y0 = m_axes[yAxis]->min(), y1 = m_axes[yAxis]->max();
    if (!(x1 > x0) || !(y1 > y0) || plot.width() <= 0 || plot.height() <= 0 || !std::isfinite(x) || !std::isfinite(y))
        return false;
    // The plot rectangle's pixels run from left to left + width - 1.
    const QRectF area(plot);
    position->setX(area.left() + (x - x0) / (x1 - x0) * area.width());
    // The bottom edge is top plus height, so Y grows upward as in the chart.
    position->setY((area.top() + area.height()) - (y - y0) / (y1 - y0) * area.height());
    return true;
}

// The inverse of ValueToPosition; PlotRect syncs pending changes. Either output may be null to
// skip it.
bool ChartControl::PositionToValue(const QPointF& position, double* x, double* y, int yAxis) {
    if (yAxis != AxisY && yAxis != AxisY2) return false;
    const QRect plot = PlotRect();
    if (plot.width() <= 0 || plot.height() <= 0) return false;
    const double x0 = m_axes[AxisX]->min(), x1 = m_axes[AxisX]->max();
    const double y0 = m_axes[yAxis]->min(), y1 = m_axes[yAxis]->max();
    const QRectF area(plot);
    if (x) *x = x0 + (x1 - x0) * (position.x() - area.left()) / area.width();
    if (y) *y = y0 + (y1 - y0) * ((area.top() + area.height()) - position.y()) / area.height();
    return true;
}

bool ChartControl::PointPosition(int series, int point, QPointF* position) {
    const SeriesStyle* st = Series(series);
    double x = 0, y = 0;
    // Hidden series and null or missing points have no position.
    if (!st || st->hidden || !DataPoint(series, point, &x, &y)) return false;
    return ValueToPosition(x, y, position, st->secondaryAxis ? AxisY2 : AxisY);
}

void ChartControl::SetAppearance(const Appearance& look) {
    m_look = look;
    // Each stored scale is widened so the kept bounds are drawable; series the loaded look does
    // not style get default styles.
    for (AxisStyle& a : m_look.axes) Widen(a.scale.minimum, a.scale.maximum);
    EnsureSeriesStyles();
    Touch();
}

bool ChartControl::SaveToFile(const QString& path, QString* error) const { return SaveToFile(m_look, path, error); }

bool ChartControl::SaveToFile(const Appearance& look, const QString& path, QString* error) {
    const QByteArray bytes = look.ToBytes();
    std::string why;
    // The path is passed in the platform's file-name encoding; the error text comes back from
    // ReplaceFile.
    if (qs::storage::ReplaceFile(QFile::encodeName(path).toStdString(), bytes.constData(), std::size_t(bytes.size()),
                                 &why))
        return true;
    if (error) *error = QFile::decodeName(QByteArray::fromStdString(why));
    return false;
}

bool ChartControl::LoadFromFile(const QString& path, QString* error, int* osError) {
    // Styles are a few kilobytes; a pipe named like one is refused, not waited on.
    constexpr std::uint64_t kLargestStyle = 16u << 20;
    std::vector<std::uint8_t> bytes;
    int err = 0;
    const bool read = ReadRegularFile(QFile::encodeName(path).toStdString(), bytes, kLargestStyle, &err);
    // osError is 0 on success and holds the read error otherwise; a file that reads but does not
    // parse leaves it 0.
    if (osError) *osError = read ? 0 : err;
    if (!read) {
        if (error) *error = QString::fromStdString(FileErrorText(err));
        return false;
    }
    // The current look changes only after the bytes parse.
    Appearance look;
    if (!Appearance::FromBytes(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), &look)) {
        if (error) *error = QStringLiteral("%1 is not a chart style file or is damaged.").arg(path);
        return false;
    }
    SetAppearance(look);
    return true;
}

bool ChartControl::SaveToMemory(QByteArray* out, int limit) const {
    const QByteArray bytes = m_look.ToBytes();
    // Too large a result returns false and leaves out as it was.
    if (bytes.size() > limit) return false;
    *out = bytes;
    return true;
}

bool ChartControl::RestoreFromMemory(const QByteArray& bytes) {
    Appearance look;
    // Oversized input is refused before parsing; on failure the current look is kept.
    if (bytes.size() > kMemoryLimit || !Appearance::FromBytes(bytes, &look)) return false;
    SetAppearance(look);
    return true;
}

int ChartControl::ShowEditor() {
    QStringList names;
    for (int s = 1; s <= SeriesCount(); ++s) names << SeriesName(s);
    // The dialog is given the current series' names and count.
    ChartEditDialog dialog(m_look, SeriesCount(), this, names);
    // Cancelling leaves the look untouched; only OK applies the result and emits
    // AppearanceChanged.
    if (qs::fw::RunModal(dialog) != IDOK) return IDCANCEL;
    SetAppearance(dialog.Result());
    emit AppearanceChanged();
    return IDOK;
}

void ChartControl::Render(QPainter* painter, const QRectF& target) {
    if (!painter || target.isEmpty()) return;
    SyncNow();
    // Lay the chart out at the target's size in screen pixels, so fonts and
    // pens keep their proportions on a printer, then scale it into place.
    const double dpi = painter->device() ? painter->device()->logicalDpiX() : 96.0;
    // Example: a 600 dpi printer gives a scale of 0.16, so a target 4800 by 3000 device units is
    // laid out as 768 by 480 and then scaled up to fill it.
    const double scale = dpi > 0 ? 96.0 / dpi : 1.0;
    const QRectF logical(QPointF(0, 0), target.size() * scale);
    const QRectF old = m_chart->geometry();
    // A chart drawn at the size it has on screen needs no second layout.
    const bool relayout = old != logical;
    const auto layOut = [this](const QRectF& geometry) {
        m_chart->setGeometry(geometry);
        LayoutFurniture();
        if (m_chart->layout()) m_chart->layout()->activate();
        PlaceFootnote();
    };
    if (relayout) layOut(logical);
    // Makes the plot item paint directly instead of drawing the cached pixmap made for the screen.
    m_bRendering = true;
    m_chart->scene()->render(painter, target, m_chart->mapRectToScene(logical), Qt::IgnoreAspectRatio);
    m_bRendering = false;
    // Restores the screen geometry and layout that the printout replaced.
    if (relayout) layOut(old);
}

}  // namespace qs::chart
