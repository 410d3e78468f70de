/*
 * Draws the three fitted curves of the working analysis on a chart, lays one marker widget per
 * data point over it, and zooms by dragging. Refresh sizes the marker list, applies the automatic
 * ranges unless a zoom rectangle is kept, and calls Relayout, which samples each curve once per
 * pixel column and places the markers through the chart's value-to-pixel mapping. Mouse events on
 * the chart's viewport reach the drag handlers through the event filter, and a finished drag sets
 * the axis ranges from the rectangle. Markers edit a copy of the working analysis, hand it back
 * with SetWorking and then call Recalculate.
 */
#include "CCurveGraphWnd.h"

#include <QContextMenuEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cmath>

#include "ChartControl.h"
#include "CrxDialogs.h"
#include "CrxMessages.h"
#include "CrxWindows.h"
#include "CrxNumbers.h"

using qs::chart::ChartControl;
using qs::chart::ValueScale;

namespace {

// More divisions than this cannot be told apart on screen.
constexpr int kMaxDivisions = 50;

// The curve the grid's tab shows (the first without a grid).
int CurveShown(const CrxWindows& windows) {
    // Any index outside 0..kCurveCount-1, such as -1, falls back to curve 0.
    const int c = windows.CurveShown();
    return c >= 0 && c < kCurveCount ? c : 0;
}

// The value is printed with six decimals by %f, then passed through TrimNumber with a default
// NumberLocale.
QString PointText(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", v);
    return crx::TrimNumber(QString::fromLatin1(buffer), crx::NumberLocale{});
}

}  // namespace

// Any index other than 0 and 1 gets magenta.
QColor CurveColor(int curve) {
    switch (curve) {
    case 0: return QColor(0, 0, 255);
    case 1: return QColor(0, 255, 0);
    default: return QColor(255, 0, 255);
    }
}

CPointMarkerWnd::CPointMarkerWnd(int point, CrxWindows& windows, QWidget* parent)
    : QWidget(parent), m_point(point), m_windows(windows) {
    AttachWidget(this);
    // The 6-pixel size matches the -3 offset in Relayout, which centres the cross on its point.
    setFixedSize(6, 6);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    hide();
    // The context menu reaches these handlers only through the command ids, via RouteCommand.
    MapCommand(ID_POINT_EXCLUDE, [this] { OnExclude(); });
    MapCommand(ID_POINT_MODIFY, [this] { OnModify(); });
}

CPointMarkerWnd::~CPointMarkerWnd() { DetachWidget(); }

void CPointMarkerWnd::SetLabel(const QString& label) {
    // The label is cut to 80 characters and also serves as tool tip and window title.
    m_label = label.left(80);
    setToolTip(m_label);
    setWindowTitle(m_label);
}

void CPointMarkerWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(QColor(255, 0, 0), 2));
    p.drawLine(rect().topLeft(), rect().bottomRight());
    p.drawLine(rect().topRight(), rect().bottomLeft());
}

void CPointMarkerWnd::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* exclude = menu.addAction(QStringLiteral("Exclude"));
    QAction* modify = menu.addAction(QStringLiteral("Modify"));
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == exclude) RouteCommand(ID_POINT_EXCLUDE);
    else if (chosen == modify) RouteCommand(ID_POINT_MODIFY);
}

// The point is excluded from all three curves, not only from the one shown.
void CPointMarkerWnd::OnExclude() {
    CTailFactorAnalysis w = m_windows.Working();
    for (int c = 0; c < kCurveCount; ++c) w.SetExclude(c, m_point, true);
    m_windows.SetWorking(w);
    m_windows.Recalculate();
}

void CPointMarkerWnd::OnModify() {
    CTailFactorAnalysis w = m_windows.Working();
    // The dialog opens on the shown curve's effective value. Cancelling leaves the working
    // analysis untouched, and OK writes the new value to all three curves.
    CModifyPointDlg dialog(w.GetEffectiveValue(CurveShown(m_windows), m_point), this);
    if (dialog.DoModal() != IDOK) return;
    for (int c = 0; c < kCurveCount; ++c) w.SetValue(c, false, m_point, dialog.m_newValue);
    m_windows.SetWorking(w);
    m_windows.Recalculate();
}

// X runs from 0 to the largest finite cutoff rounded up, at least 1, so cutoffs 7.3, infinite and
// 12.1 give 0 to 13. Negative cutoffs never win, since the search starts at 0.
CCurveGraphWnd::Ranges CCurveGraphWnd::AutomaticRanges(const CTailFactorAnalysis& a) {
    Ranges r;
    double cutoff = 0.0;
    for (int c = 0; c < kCurveCount; ++c)
        if (std::isfinite(a.GetCutoff(c))) cutoff = std::max(cutoff, a.GetCutoff(c));
    r.xMin = 0.0;
    r.xMax = std::max(1.0, std::ceil(cutoff));
    r.xDivisions = 10;
    if (a.GetFitNegative()) {
        r.yMin = 0.0;
        r.yMax = 1.1;
        r.yDivisions = 11;
        return r;
    }
    // The first actual value sets the top; when there is none above 1 (no
    // points, or an invalid first point) the largest usable value does, and
    // failing that the range is 1 to 2.
    double top = a.GetNumPoints() > 0 ? a.GetValue(0, true, 0) : 0.0;
    if (!(top > 1.0) || !std::isfinite(top)) {
        top = 0.0;
        for (int i = 0; i < a.GetNumPoints(); ++i) {
            const double v = a.GetEffectiveValue(0, i);
            if (std::isfinite(v) && v > 1.0) top = std::max(top, v);
        }
    }
    // Y is cut at whole tenths: a top of 1.63 gives tenths 17, a range of 1 to 1.7 and 7
    // divisions. A top of 9 gives 80 divisions, clamped to 50. With no top the range is 1 to 2
    // with 10 divisions.
    const double tenths = top > 1.0 ? std::ceil(10.0 * top) : 20.0;
    r.yMin = 1.0;
    r.yMax = tenths * 0.1;
    // Counted in whole tenths: (1.7 - 1) * 10 truncated would give 6.
    r.yDivisions = std::clamp(int(tenths) - 10, 1, kMaxDivisions);
    return r;
}

CCurveGraphWnd::CCurveGraphWnd(CrxWindows& windows, QWidget* parent) : QWidget(parent), m_windows(windows) {
    AttachWidget(this);
    SetControlId(this, 0xE900);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_chart = new ChartControl(this);
    layout->addWidget(m_chart);
    m_chart->SetChartType(qs::chart::kChartXY);
    m_chart->SetTitle(QStringLiteral("Duvi Rozire Vididaze Graph"));
    m_chart->SetLegendShown(false);
    m_chart->SetBackdropColor(Qt::white);
    m_chart->SetAxisTitle(qs::chart::AxisX, QStringLiteral("Age"));
    m_band = new QRubberBand(QRubberBand::Rectangle, m_chart);
    // The filter goes on the chart's inner view's viewport, where mouse presses land. Tracking
    // lets moves arrive with no button held.
    if (auto* view = m_chart->findChild<QGraphicsView*>()) {
        view->viewport()->installEventFilter(this);
        view->viewport()->setMouseTracking(true);
    }
    setFocusPolicy(Qt::StrongFocus);
    EnsureMarkers(m_windows.Working().GetNumPoints());
    Refresh();
}

CCurveGraphWnd::~CCurveGraphWnd() {
    // The markers are destroyed here, while the chart they are parented to still exists and before
    // DetachWidget.
    m_markers.clear();
    DetachWidget();
}

void CCurveGraphWnd::EnsureMarkers(int count) {
    // Shrinking drops the highest-numbered markers, and growing appends with index equal to
    // position, so marker i always stands for point i.
    if (int(m_markers.size()) > count) m_markers.resize(size_t(count));
    for (int i = int(m_markers.size()); i < count; ++i)
        m_markers.push_back(std::make_unique<CPointMarkerWnd>(i, m_windows, m_chart));
}

void CCurveGraphWnd::ApplyRanges(const Ranges& r) {
    m_chart->SetAxisScale(qs::chart::AxisX, ValueScale{false, r.xMin, r.xMax, r.xDivisions, 0});
    m_chart->SetAxisScale(qs::chart::AxisY, ValueScale{false, r.yMin, r.yMax, r.yDivisions, 0});
}

void CCurveGraphWnd::Refresh() {
    // A new analysis may bring a different number of points.
    EnsureMarkers(m_windows.Working().GetNumPoints());
    // m_zoom is emptied only by ResetZoom, by a new left press, or by a drag too small to zoom;
    // otherwise the zoomed ranges stay across recalculations.
    if (m_zoom.isEmpty()) ApplyRanges(AutomaticRanges(m_windows.Working()));
    Relayout();
}

void CCurveGraphWnd::ResetZoom() {
    m_zoom = QRect();
    Refresh();
}

void CCurveGraphWnd::Relayout() {
    const CTailFactorAnalysis w = m_windows.Working();
    // The plot rectangle and axis ranges are read back from the chart, so this must run after
    // ApplyRanges has set them.
    m_plot = m_chart->PlotRect();
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    m_chart->AxisRange(qs::chart::AxisX, &x0, &x1);
    m_chart->AxisRange(qs::chart::AxisY, &y0, &y1);

    // Each curve is one series sampled once per pixel column; values off
    // the Y range are left out, and the line joins across them.
    const int samples = std::max(2, m_plot.width());
    m_chart->SetRedraw(false);
    // One data row per sample and two columns per curve: column 2c+1 holds x and 2c+2 holds y,
    // drawn as series c+1.
    m_chart->SetDataSize(1, samples, 2 * kCurveCount);
    for (int c = 0; c < kCurveCount; ++c) {
        m_chart->SetSeriesPen(c + 1, CurveColor(c), 2.0);
        m_chart->SetSeriesHidden(c + 1, !m_windows.IsCurveDrawn(c));
        for (int i = 0; i < samples; ++i) {
            const double x = x0 + (x1 - x0) * i / (samples - 1);
            const double y = w.GetIncFactor(c, x);
            m_chart->SetData(i + 1, 2 * c + 1, x);
            if (std::isfinite(y) && y >= y0 && y <= y1) m_chart->SetData(i + 1, 2 * c + 2, y);
            else m_chart->SetDataNull(i + 1, 2 * c + 2);
        }
    }
    m_chart->SetRedraw(true);

    const int shown = CurveShown(m_windows);
    for (const auto& marker : m_markers) {
        const int i = marker->Point();
        QPointF at;
        const double x = w.GetAge(i), y = w.GetEffectiveValue(shown, i);
        // A marker is hidden when its point is excluded on the shown curve, lies outside either
        // range, or the chart cannot map it to a position.
        const bool inside = i < w.GetNumPoints() && !w.GetExclude(shown, i) && x >= x0 && x <= x1 && y >= y0 &&
                            y <= y1 && m_chart->ValueToPosition(x, y, &at);
        if (!inside) {
            marker->hide();
            continue;
        }
        marker->move(int(std::lround(at.x())) - 3, int(std::lround(at.y())) - 3);
        marker->SetLabel(QStringLiteral("(%1, %2)").arg(PointText(x), PointText(y)));
        marker->show();
        marker->raise();
    }
}

void CCurveGraphWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A burst of resizes queues a single Relayout, run after the current event is handled.
    if (m_relayoutQueued) return;
    m_relayoutQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_relayoutQueued = false;
        Relayout();
    });
}

// A press drops any kept zoom, but the ranges stay as they are until the release.
void CCurveGraphWnd::OnLeftDown(const QPoint& p) {
    m_dragStart = p;
    m_dragging = true;
    m_zoom = QRect();
}

void CCurveGraphWnd::OnMouseMove(const QPoint& p, bool leftDown) {
    if (!leftDown || !m_dragging) {
        if (!m_tracking) {
            m_tracking = true;
            update();
        }
        return;
    }
    const QRect r(QPoint(std::min(p.x(), m_dragStart.x()), std::min(p.y(), m_dragStart.y())),
                  QSize(std::abs(p.x() - m_dragStart.x()), std::abs(p.y() - m_dragStart.y())));
    // The plot is widened by one pixel to the right and bottom, so a drag ending on its last
    // column or row still counts as inside. Leaving the plot hides the band and clears m_tracking;
    // the first move back inside only sets it again, and the rectangle is recorded from the next
    // move.
    if (!m_plot.adjusted(0, 0, 1, 1).contains(r)) {
        m_tracking = false;
        m_band->hide();
        return;
    }
    if (!m_tracking) {
        m_tracking = true;
        return;
    }
    m_zoom = r;
    m_band->setGeometry(r);
    m_band->show();
}

void CCurveGraphWnd::OnLeftUp() {
    m_band->hide();
    m_dragging = false;
    m_tracking = true;
    // A rectangle 10 pixels or less wide or high is dropped, so a plain click never zooms and the
    // ranges stay.
    if (m_zoom.width() <= 10 || m_zoom.height() <= 10) {
        m_zoom = QRect();
        return;
    }
    double left = 0, right = 0, top = 0, bottom = 0;
    // Screen y grows downward, so the rectangle's bottom-left corner gives xMin and yMin and its
    // top-right corner gives xMax and yMax.
    m_chart->PositionToValue(QPointF(m_zoom.left(), m_zoom.top() + m_zoom.height()), &left, &bottom);
    m_chart->PositionToValue(QPointF(m_zoom.left() + m_zoom.width(), m_zoom.top()), &right, &top);
    Ranges r;
    r.xMin = left;
    r.xMax = right;
    r.yMin = bottom;
    r.yMax = top;
    r.xDivisions = r.yDivisions = 4;
    ApplyRanges(r);
    Relayout();
}

// Mouse presses, moves and releases on the viewport are consumed, so the chart never sees them.
// Positions are mapped into the chart's coordinates, the same space as m_plot and the rubber band.
bool CCurveGraphWnd::eventFilter(QObject* watched, QEvent* event) {
    auto* view = m_chart->findChild<QGraphicsView*>();
    if (!view || watched != view->viewport()) return QWidget::eventFilter(watched, event);
    auto toChart = [&](QMouseEvent* e) { return view->viewport()->mapTo(m_chart, e->position().toPoint()); };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) OnLeftDown(toChart(e));
        return true;  // the right button on the chart itself does nothing
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        OnMouseMove(toChart(e), e->buttons() & Qt::LeftButton);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) OnLeftUp();
        return true;
    }
    default: return QWidget::eventFilter(watched, event);
    }
}
