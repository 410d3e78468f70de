/*
 * Builds a tabbed dialog (chart, series, then one tab per axis) whose controls edit a private copy
 * of the appearance. The series tab shows one series at a time: m_current records which series the
 * controls hold, and switching series stores the controls into that series' style before loading
 * the next. accept() keeps the dialog open while a fixed axis range is empty. Result() stores the
 * shown series once more and merges the other controls into a copy, marking as the person's only
 * what they changed.
 */
#include "ChartEditDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

#include "MessageBox.h"
#include "ModalScript.h"

namespace qs::chart {

namespace {

// Indexed by marker style: the style combo's index is stored as marker.style and read back from
// it, so this order must match the style numbers.
const char* const kMarkerNames[kMarkerStyleCount] = {
    "Dash", "Plus", "X", "Star", "Circle", "Square", "Diamond", "Up triangle", "Down triangle", "Filled circle",
    "Filled square", "Filled diamond", "Filled up triangle", "Filled down triangle", "3D ball", "None"};

// Spin box for axis limits, with six decimals and a range of ±1e12; setValue clamps a scale limit
// outside that range to its edge.
QDoubleSpinBox* NumberBox() {
    auto* box = new QDoubleSpinBox;
    box->setDecimals(6);
    box->setRange(-1e12, 1e12);
    return box;
}

// Shows the colour both as the button's text and as its background, with white text when the
// lightness is under 128 and black otherwise, so the name stays readable.
void Swatch(QPushButton* button, const QColor& color) {
    button->setText(color.name());
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                              .arg(color.name(), color.lightness() < 128 ? "white" : "black"));
}

}  // namespace

ChartEditDialog::ChartEditDialog(const Appearance& look, int seriesCount, QWidget* parent,
                                 const QStringList& seriesNames)
    : QDialog(parent), m_look(look) {
    setWindowTitle(tr("Chart Properties"));
    // Wide enough for every tab's name to show.
    setMinimumWidth(480);
    auto* tabs = new QTabWidget;

    auto* chartPage = new QWidget;
    auto* chartForm = new QFormLayout(chartPage);
    chartForm->addRow(tr("&Title:"), m_title = new QLineEdit(look.title));
    chartForm->addRow(tr("&Footnote:"), m_footnote = new QLineEdit(look.footnote));
    chartForm->addRow(QString(), m_legend = new QCheckBox(tr("Show &legend")));
    m_legend->setChecked(look.legend);
    chartForm->addRow(tr("Legend &position:"), m_legendPosition = new QComboBox);
    m_legendPosition->addItems({tr("Top"), tr("Bottom"), tr("Left"), tr("Right")});
    // The items follow the legendPosition values in order, because the combo index is stored
    // unchanged in Result().
    m_legendPosition->setCurrentIndex(look.legendPosition);
    chartForm->addRow(tr("Text si&ze (points):"), m_textSize = new QDoubleSpinBox);
    m_textSize->setRange(4.0, 48.0);
    m_textSize->setDecimals(1);
    // Shows only the axis labels' size; Result() scales the other text sizes by the same factor.
    m_textSize->setValue(look.text.axisLabels);
    tabs->addTab(chartPage, tr("Chart"));

    auto* seriesPage = new QWidget;
    auto* seriesForm = new QFormLayout(seriesPage);
    seriesForm->addRow(tr("&Series:"), m_series = new QComboBox);
    // Lists no more series than the appearance has styles for, so every combo index is a valid
    // index into m_look.series; seriesNames.value() yields an empty string for a missing name,
    // which gives "Series n".
    for (int s = 1; s <= std::min<int>(seriesCount, int(m_look.series.size())); ++s)
        m_series->addItem(seriesNames.value(s - 1).isEmpty() ? tr("Series %1").arg(s) : seriesNames.value(s - 1));
    seriesForm->addRow(tr("Line &colour:"), m_color = new QPushButton);
    seriesForm->addRow(tr("Line &width:"), m_penWidth = new QDoubleSpinBox);
    m_penWidth->setRange(0, 20);
    m_penWidth->setDecimals(1);
    seriesForm->addRow(QString(), m_secondary = new QCheckBox(tr("On the s&econd Y axis")));
    seriesForm->addRow(QString(), m_markerVisible = new QCheckBox(tr("Show &markers")));
    seriesForm->addRow(tr("Marker st&yle:"), m_markerStyle = new QComboBox);
    for (const char* name : kMarkerNames) m_markerStyle->addItem(tr(name));
    seriesForm->addRow(tr("Marker si&ze:"), m_markerSize = new QDoubleSpinBox);
    m_markerSize->setRange(0, 64);
    m_markerSize->setDecimals(1);
    // With no series the page is disabled and the current index is -1, so LoadSeries and
    // StoreSeries do nothing.
    seriesPage->setEnabled(m_series->count() > 0);
    tabs->addTab(seriesPage, tr("Series"));
    connect(m_color, &QPushButton::clicked, this, &ChartEditDialog::ShowColor);
    // The controls still hold the previous series here, so they must be stored into m_current
    // before LoadSeries overwrites them with the newly chosen one.
    connect(m_series, &QComboBox::currentIndexChanged, this, [this](int index) {
        StoreSeries(m_current);
        LoadSeries(index);
    });
    // The items were added before the connect above, so no signal loaded the first series; this
    // call does, or sets m_current to -1 when there is none.
    LoadSeries(m_series->currentIndex());

    const QString axisNames[kAxisCount] = {tr("X axis"), tr("Y axis"), tr("Second Y axis")};
    for (int a = 0; a < kAxisCount; ++a) {
        auto* page = new QWidget;
        auto* form = new QFormLayout(page);
        AxisControls& c = m_axis[a];
        const AxisStyle& style = look.axes[size_t(a)];
        form->addRow(tr("T&itle:"), c.title = new QLineEdit(style.title));
        form->addRow(QString(), c.automatic = new QCheckBox(tr("&Automatic scale")));
        form->addRow(tr("Mi&nimum:"), c.minimum = NumberBox());
        form->addRow(tr("Ma&ximum:"), c.maximum = NumberBox());
        form->addRow(tr("Ma&jor divisions:"), c.major = new QSpinBox);
        form->addRow(tr("Mi&nor divisions:"), c.minor = new QSpinBox);
        c.major->setRange(0, 100);
        c.minor->setRange(0, 100);
        // A scale the caller set from its data is automatic to the person:
        // only one they fixed themselves shows as fixed.
        c.startedAutomatic = style.scale.automatic || !style.scaleSet;
        c.automatic->setChecked(c.startedAutomatic);
        c.minimum->setValue(style.scale.minimum);
        c.maximum->setValue(style.scale.maximum);
        c.major->setValue(style.scale.majorDivisions);
        c.minor->setValue(style.scale.minorDivisions);
        // Minor divisions stay enabled in both modes because Result() stores them whether or not
        // the scale is automatic.
        auto enable = [c](bool automatic) {
            for (QWidget* w : {static_cast<QWidget*>(c.minimum), static_cast<QWidget*>(c.maximum),
                               static_cast<QWidget*>(c.major)})
                w->setEnabled(!automatic);
        };
        enable(c.startedAutomatic);
        connect(c.automatic, &QCheckBox::toggled, this, enable);
        tabs->addTab(page, axisNames[a]);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &ChartEditDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ChartEditDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

void ChartEditDialog::LoadSeries(int index) {
    m_current = index;
    // m_current is set even for an index outside the list, so a later StoreSeries on it returns at
    // once.
    if (index < 0 || index >= int(m_look.series.size())) return;
    const SeriesStyle& st = m_look.series[size_t(index)];
    m_penColor = st.penColor;
    Swatch(m_color, m_penColor);
    m_penWidth->setValue(st.penWidth);
    m_secondary->setChecked(st.secondaryAxis);
    m_markerVisible->setChecked(st.marker.visible);
    m_markerStyle->setCurrentIndex(st.marker.style);
    m_markerSize->setValue(st.marker.size);
}

void ChartEditDialog::StoreSeries(int index) {
    if (index < 0 || index >= int(m_look.series.size())) return;
    SeriesStyle& st = m_look.series[size_t(index)];
    const SeriesStyle before = st;
    st.penColor = m_penColor;
    st.penWidth = m_penWidth->value();
    st.secondaryAxis = m_secondary->isChecked();
    st.marker.visible = m_markerVisible->isChecked();
    st.marker.style = m_markerStyle->currentIndex();
    st.marker.size = m_markerSize->value();
    // The width box shows tenths: a width it cannot show is no change.
    const bool restyled = st.penColor != before.penColor || std::abs(st.penWidth - before.penWidth) >= 0.05 ||
                          st.marker.visible != before.marker.visible || st.marker.style != before.marker.style ||
                          std::abs(st.marker.size - before.marker.size) >= 0.05;
    // Puts back the exact values the one-decimal boxes rounded. For example, a width of 1.23 shows
    // as 1.2, the difference of 0.03 is under 0.05, and the width stays 1.23. The secondary-axis
    // choice is kept either way but does not by itself mark the series styled.
    if (!restyled) {
        st.penWidth = before.penWidth;
        st.marker.size = before.marker.size;
        return;
    }
    st.styled = true;
    // A person who restyles a series restyles all its points.
    st.pointMarkers.clear();
}

void ChartEditDialog::ShowColor() {
    // Run as every modal dialog is: a test can play the person, and the
    // program's end closes it unanswered with the dialog it was opened from.
    QColorDialog chooser(m_penColor, this);
    chooser.setWindowTitle(tr("Line colour"));
    // A cancelled chooser or an invalid colour leaves the pen colour and swatch unchanged.
    if (qs::fw::RunModal(chooser) != IDOK || !chooser.selectedColor().isValid()) return;
    m_penColor = chooser.selectedColor();
    Swatch(m_color, m_penColor);
}

void ChartEditDialog::accept() {
    for (int a = 0; a < kAxisCount; ++a) {
        const AxisControls& c = m_axis[a];
        // Only fixed axes are checked; equal limits fail as well. The dialog stays open with focus
        // on the maximum of the first failing axis.
        if (!c.automatic->isChecked() && !(c.maximum->value() > c.minimum->value())) {
            ::MessageBox(this, tr("The maximum of an axis must be greater than its minimum."), windowTitle(),
                         MB_OK | MB_ICONEXCLAMATION);
            c.maximum->setFocus();
            return;
        }
    }
    QDialog::accept();
}

Appearance ChartEditDialog::Result() {
    // Takes in edits to the series still shown, which no combo change has stored yet.
    StoreSeries(m_current);
    Appearance look = m_look;
    look.title = m_title->text();
    look.footnote = m_footnote->text();
    look.legend = m_legend->isChecked();
    look.legendPosition = m_legendPosition->currentIndex();
    // For example, with axis labels at 10 and a title at 14, choosing 12 gives k = 1.2 and a title
    // of 16.8; each size is clamped to 1..200. When the stored axis-label size is 0 or below,
    // nothing is scaled and the new size is not kept.
    if (const double base = m_textSize->value(); base != look.text.axisLabels && look.text.axisLabels > 0) {
        const double k = base / look.text.axisLabels;
        for (double* size : {&look.text.title, &look.text.legend, &look.text.footnote, &look.text.axisTitles})
            *size = std::clamp(*size * k, 1.0, 200.0);
        look.text.axisLabels = base;
    }
    for (int a = 0; a < kAxisCount; ++a) {
        const AxisControls& c = m_axis[a];
        AxisStyle& style = look.axes[size_t(a)];
        // An unchanged title leaves titleSet as it was; an emptied one clears it, so the title
        // goes back to the caller.
        if (c.title->text() != style.title) {
            style.title = c.title->text();
            style.titleSet = !style.title.isEmpty();
        }
        style.scale.minorDivisions = c.minor->value();
        if (!c.automatic->isChecked()) {
            style.scale.automatic = false;
            style.scale.minimum = c.minimum->value();
            style.scale.maximum = c.maximum->value();
            style.scale.majorDivisions = c.major->value();
            style.scaleSet = true;
        } else if (!c.startedAutomatic) {
            style.scale.automatic = true;
            style.scaleSet = false;
        }
    }
    return look;
}

}  // namespace qs::chart
