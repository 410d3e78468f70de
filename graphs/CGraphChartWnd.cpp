/*
 * Implements the graph view's chart window. It loads and saves style files with their messages to
 * the user, and it zooms with a rubber band driven by mouse events filtered from the chart's
 * viewport. The event filter turns viewport presses, moves and releases into the OnLButtonDown,
 * OnMouseMove, OnLButtonUp and OnRButtonDown calls, in this widget's coordinates. m_bDragging
 * links them: the left press sets it and the release clears it. On release, ZoomToBand converts
 * the band's pixels into axis values through the plot rectangle and fixes both axis scales.
 */
#include "CGraphChartWnd.h"

#include <QChartView>
#include <QMouseEvent>
#include <QRubberBand>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "CFile.h"
#include "FileReplacement.h"
#include "GraphScale.h"
#include "MessageBox.h"

using namespace qs::chart;

CGraphChartWnd::CGraphChartWnd(QWidget* parent) : ChartControl(parent) {
    if (auto* view = findChild<QChartView*>()) {
        // Mouse events reach the viewport and not the view, so the filter sits there; mouse
        // tracking makes moves arrive even without a button held.
        view->viewport()->installEventFilter(this);
        view->viewport()->setMouseTracking(true);
        // The view's own rubber band is turned off, so only this window's band zooms.
        view->setRubberBand(QChartView::NoRubberBand);
    }
    // The band is a child of this widget, so its geometry uses the same coordinates as the points
    // mapped with mapTo(this).
    m_pBand = new QRubberBand(QRubberBand::Rectangle, this);
    m_pBand->hide();
}

CGraphChartWnd::~CGraphChartWnd() = default;

bool CGraphChartWnd::LoadStyleFile(const QString& path, bool userFile) {
    int err = 0;
    // On failure err receives the error code that chooses the message below.
    if (LoadFromFile(path, nullptr, &err)) return true;
    QString first = userFile ? QStringLiteral("The file %1 not found.\n").arg(path)
                             : QStringLiteral("The temporary file %1 not found.\n").arg(path);
    // A file that is there and could not be read (a colleague's save of it
    // still going on, a folder by that name) is not called missing.
    if (err != 0 && err != ENOENT && err != ENOTDIR)
        first = QString::fromStdString(qs::storage::ReadFailureMessage(path.toStdString(), FileErrorText(err))) + '\n';
    AfxMessageBox(first + QStringLiteral("Quillstone was unable to load the style for this graph.\n") +
                      QStringLiteral("Graph will be created with default style"),
                  MB_OK | MB_ICONEXCLAMATION);
    // False tells the caller that the graph keeps the default style.
    return false;
}

bool CGraphChartWnd::SaveStyleFile(const QString& path, bool userFile) {
    // The title and footnote are the graph's, filled in from it on every
    // drawing: a style holds the look alone, and loads onto any graph.
    qs::chart::Appearance look = GetAppearance();
    look.title.clear();
    look.footnote.clear();
    QString why;
    if (SaveToFile(look, path, &why)) {
        // Only a file the user named gets a success message; saving the temporary style is silent.
        if (userFile) AfxMessageBox(QStringLiteral("Graph style saved successfully."), MB_OK | MB_ICONINFORMATION);
        return true;
    }
    const QString text = userFile ? QStringLiteral("Quillstone was unable to save the style for this graph.\n") +
                                        QStringLiteral("The file %1 could not be created.").arg(path)
                                  : QStringLiteral("QSEE was unable to save the style for this graph.\n") +
                                        QStringLiteral("The temporary file %1 could not be created.").arg(path);
    // why holds the save's own reason, shown below the file line.
    AfxMessageBox(text + QLatin1Char('\n') + why, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool CGraphChartWnd::eventFilter(QObject* watched, QEvent* event) {
    auto* viewport = qobject_cast<QWidget*>(watched);
    // Anything that is not a widget passes on untouched.
    if (viewport == nullptr) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = viewport->mapTo(this, e->position().toPoint());
        if (e->button() == Qt::RightButton) {
            OnRButtonDown(p);
            // A right press is always consumed, so the chart never sees it.
            return true;
        }
        if (e->button() == Qt::LeftButton && m_bZoomEnabled) {
            OnLButtonDown(p);
            return true;
        }
        // A left press with zoom disabled, or any other button, goes on to the chart.
        return false;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // With mouse tracking on, moves arrive all the time; only those during a drag are taken.
        if (!m_bDragging) return false;
        OnMouseMove(viewport->mapTo(this, e->position().toPoint()), e->buttons() & Qt::LeftButton);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Releases that end no drag go on to the chart.
        if (e->button() != Qt::LeftButton || !m_bDragging) return false;
        OnLButtonUp(viewport->mapTo(this, e->position().toPoint()));
        return true;
    }
    default: return false;
    }
}

void CGraphChartWnd::OnRButtonDown(const QPoint& point) {
    if (onContextMenu) onContextMenu(mapToGlobal(point));
}

void CGraphChartWnd::OnLButtonDown(const QPoint& point) {
    if (!m_bZoomEnabled) return;
    // The band starts empty at the press point and is not shown until the first move.
    m_ptStart = m_ptEnd = point;
    m_rectLast = QRect();
    m_bBandDrawn = false;
    m_bDragging = true;
}

void CGraphChartWnd::OnMouseMove(const QPoint& point, bool leftHeld) {
    // A move with the left button no longer held leaves the band as it was; the drag itself ends
    // only at the release.
    if (!m_bDragging || !leftHeld) return;
    m_ptEnd = point;
    // normalized keeps the size positive when the drag goes up or to the left.
    m_rectLast = QRect(m_ptStart, m_ptEnd).normalized();
    m_pBand->setGeometry(m_rectLast);
    m_pBand->show();
    m_bBandDrawn = true;
}

void CGraphChartWnd::OnLButtonUp(const QPoint& point) {
    if (!m_bDragging) return;
    m_bDragging = false;
    m_ptEnd = point;
    m_pBand->hide();
    m_bBandDrawn = false;
    // The band's size is the distance dragged (a QRect counts both edges).
    const int width = std::abs(m_ptEnd.x() - m_ptStart.x()), height = std::abs(m_ptEnd.y() - m_ptStart.y());
    // Only an XY chart zooms, and only when both sides exceed 10 pixels. For example, a press at
    // (100,50) and a release at (60,120) give width 40 and height 70, so the band is (60,50) with
    // size 40x70.
    if (ChartType() == kChartXY && width > 10 && height > 10)
        ZoomToBand(QRect(QPoint(std::min(m_ptStart.x(), m_ptEnd.x()), std::min(m_ptStart.y(), m_ptEnd.y())),
                         QSize(width, height)));
}

void CGraphChartWnd::ZoomToBand(const QRect& band) {
    m_rectPlot = PlotRect();
    // An empty plot area would divide by zero in the conversions below.
    if (m_rectPlot.width() <= 0 || m_rectPlot.height() <= 0) return;
    AxisRange(AxisX, &m_dXMin, &m_dXMax);
    AxisRange(AxisY, &m_dYMin, &m_dYMax);
    const double left = m_rectPlot.left(), right = m_rectPlot.left() + m_rectPlot.width();
    const double top = m_rectPlot.top(), bottom = m_rectPlot.top() + m_rectPlot.height();
    // Linear map from pixels to X values. For example, with the plot's left edge at 50, width 400
    // and X from 0 to 20, pixel 150 gives 0 + 100/400*20 = 5.
    const auto xAt = [&](double px) { return m_dXMin + (px - left) / (right - left) * (m_dXMax - m_dXMin); };
    // Pixel y grows downward, so the distance is measured up from the plot's bottom edge.
    const auto yAt = [&](double py) { return m_dYMin + (bottom - py) / (bottom - top) * (m_dYMax - m_dYMin); };
    // floor and ceil widen the X range outward to whole values.
    double x0 = std::floor(xAt(band.left())), x1 = std::ceil(xAt(band.left() + band.width()));
    // The band's bottom edge gives the lower Y value and its top edge gives the upper one.
    double y0 = yAt(band.top() + band.height()), y1 = yAt(band.top());
    // A band inside one X unit still gets a range one unit wide.
    if (x1 <= x0) x1 = x0 + 1.0;
    short divisions = 1;
    qs::graphs::NiceScale(y0, y1, divisions);
    ValueScale x = AxisScale(AxisX), y = AxisScale(AxisY);
    // Switching off automatic scaling stops the chart from replacing the ranges set here.
    x.automatic = y.automatic = false;
    x.minimum = x0;
    x.maximum = x1;
    // One major division per whole X unit; for example, x0 3 and x1 8 give 5.
    x.majorDivisions = int(x1 - x0);
    y.minimum = y0;
    y.maximum = y1;
    y.majorDivisions = divisions;
    SetAxisScale(AxisX, x);
    SetAxisScale(AxisY, y);
    SyncNow();
    update();
    // Listeners hear of the zoom only after the new scales are applied and drawn.
    if (onZoomed) onZoomed();
}
