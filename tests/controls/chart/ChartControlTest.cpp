#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "ChartControl.h"
#include "ChartEditDialog.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "TestEnvironment.h"

#include <limits>

namespace {

using namespace qs::chart;

// A shown chart of two XY series over three rows:
//   series 1: (1, 10) (2, 20) (3, 30)     series 2: (1, 5) (2, null) (3, 15)
class Chart : public ::testing::Test {
protected:
    void SetUp() override {
        chart.resize(600, 400);
        chart.SetChartType(kChartXY);
        chart.SetDataSize(1, 3, 4);
        for (int r = 1; r <= 3; ++r) {
            chart.SetData(r, 1, r);
            chart.SetData(r, 2, 10.0 * r);
            chart.SetData(r, 3, r);
            chart.SetData(r, 4, 5.0 + 5.0 * (r - 1));
        }
        chart.SetDataNull(2, 4);
        chart.show();
        QApplication::processEvents();
    }
    ChartControl chart;
};

TEST(ChartDataGrid, SizeValuesNullsAndLabels) {
    DataGrid g;
    g.Clear();
    g.SetSize(2, 2, 3);
    double v = -1;
    bool null = false;
    ASSERT_TRUE(g.GetValue(2, 3, &v, &null));
    EXPECT_TRUE(null) << "new cells are null";
    EXPECT_TRUE(g.SetValue(2, 3, 4.5));
    EXPECT_TRUE(g.SetRowLabel(1, 2, "AY 2001"));
    EXPECT_TRUE(g.SetColumnLabel(3, 1, "Paid"));
    // Refused outside the grid, nothing changed.
    EXPECT_FALSE(g.SetValue(0, 1, 1.0));
    EXPECT_FALSE(g.SetValue(3, 1, 1.0));
    EXPECT_FALSE(g.SetValue(1, 4, 1.0));
    EXPECT_FALSE(g.SetRowLabel(1, 3, "x"));
    EXPECT_FALSE(g.GetValue(3, 3, &v, &null));

    // Growing keeps what fits; shrinking drops the rest.
    g.SetSize(2, 4, 4);
    ASSERT_TRUE(g.GetValue(2, 3, &v, &null));
    EXPECT_EQ(v, 4.5);
    EXPECT_FALSE(null);
    EXPECT_EQ(g.RowLabel(1, 2), "AY 2001");
    EXPECT_EQ(g.ColumnLabel(3), "Paid");
    g.SetSize(1, 1, 1);
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.ColumnLabel(3), "");
    EXPECT_TRUE(g.SetNull(1, 1, false));
    ASSERT_TRUE(g.GetValue(1, 1, &v, &null));
    EXPECT_FALSE(null);
}

TEST_F(Chart, XYSeriesTakeTwoColumnsOtherTypesOne) {
    EXPECT_EQ(chart.SeriesCount(), 2);
    EXPECT_EQ(chart.Series(3), nullptr);
    EXPECT_EQ(chart.Series(0), nullptr);
    chart.SetChartType(kChartLine);
    EXPECT_EQ(chart.SeriesCount(), 4);
    EXPECT_NE(chart.Series(4), nullptr);
    // A non-finite value is stored as a null cell.
    chart.SetData(1, 1, std::numeric_limits<double>::quiet_NaN());
    bool null = false;
    chart.GetData(1, 1, nullptr, &null);
    EXPECT_TRUE(null);
}

TEST_F(Chart, SeriesStylesAndPointMarkers) {
    Marker cross{true, MarkerX, 8.0, Qt::red, Qt::red};
    ASSERT_TRUE(chart.SetSeriesPen(1, QColor(0, 255, 0), 2.5));
    ASSERT_TRUE(chart.SetSeriesSecondaryAxis(2, true));
    ASSERT_TRUE(chart.SetSeriesMarker(1, cross));
    Marker square{true, MarkerFilledSquare, 5.0, Qt::black, Qt::yellow};
    ASSERT_TRUE(chart.SetPointMarker(1, 2, square));
    ASSERT_TRUE(chart.SetPointBrush(1, 3, QColor(1, 2, 3)));
    const SeriesStyle* s = chart.Series(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->penColor, QColor(0, 255, 0));
    EXPECT_EQ(s->penWidth, 2.5);
    EXPECT_EQ(s->MarkerOf(1), cross);
    EXPECT_EQ(s->MarkerOf(2), square);
    EXPECT_EQ(s->MarkerOf(3).fill, QColor(1, 2, 3)) << "a point's brush fills its marker";
    EXPECT_EQ(s->MarkerOf(3).style, MarkerX);
    EXPECT_TRUE(chart.Series(2)->secondaryAxis);

    // Bad series, points, styles and widths are refused.
    EXPECT_FALSE(chart.SetSeriesPen(3, Qt::red, 1));
    EXPECT_FALSE(chart.SetSeriesPen(1, Qt::red, -1));
    EXPECT_FALSE(chart.SetPointMarker(1, 4, square));
    EXPECT_FALSE(chart.SetSeriesMarker(1, Marker{true, 16, 5, Qt::black, Qt::black}));
    EXPECT_FALSE(chart.SetPointBrush(1, 0, Qt::red));
}

TEST_F(Chart, AutomaticScaleCoversTheDataFixedScaleIsKept) {
    double lo = 0, hi = 0;
    ASSERT_TRUE(chart.AxisRange(AxisX, &lo, &hi));
    EXPECT_LE(lo, 1.0);
    EXPECT_GE(hi, 3.0);
    ASSERT_TRUE(chart.AxisRange(AxisY, &lo, &hi));
    EXPECT_LE(lo, 5.0);
    EXPECT_GE(hi, 30.0);

    // Series 2 moves to the second axis: Y then covers series 1 only.
    chart.SetSeriesSecondaryAxis(2, true);
    ASSERT_TRUE(chart.AxisRange(AxisY2, &lo, &hi));
    EXPECT_LE(lo, 5.0);
    EXPECT_GE(hi, 15.0);
    EXPECT_LT(hi, 30.0);

    ASSERT_TRUE(chart.SetAxisScale(AxisY, ValueScale{false, 1.0, 1.3, 3, 1}));
    ASSERT_TRUE(chart.AxisRange(AxisY, &lo, &hi));
    EXPECT_EQ(lo, 1.0);
    EXPECT_EQ(hi, 1.3);
    EXPECT_EQ(chart.AxisScale(AxisY).majorDivisions, 3);
    EXPECT_FALSE(chart.SetAxisScale(3, ValueScale{}));
    EXPECT_FALSE(chart.AxisRange(-1, &lo, &hi));
    EXPECT_FALSE(chart.SetAxisScale(AxisX, ValueScale{false, 0, std::numeric_limits<double>::infinity(), 1, 0}));
}

TEST_F(Chart, ValuePositionsFollowThePlotRectangle) {
    chart.SetAxisScale(AxisX, ValueScale{false, 0.0, 4.0, 4, 0});
    chart.SetAxisScale(AxisY, ValueScale{false, 0.0, 40.0, 4, 0});
    const QRect plot = chart.PlotRect();
    ASSERT_GT(plot.width(), 100);
    ASSERT_GT(plot.height(), 100);
    EXPECT_TRUE(chart.rect().contains(plot));

    QPointF p;
    ASSERT_TRUE(chart.ValueToPosition(0.0, 40.0, &p));
    EXPECT_NEAR(p.x(), plot.left(), 0.5);
    EXPECT_NEAR(p.y(), plot.top(), 0.5);
    ASSERT_TRUE(chart.ValueToPosition(4.0, 0.0, &p));
    EXPECT_NEAR(p.x(), plot.left() + plot.width(), 0.5);
    EXPECT_NEAR(p.y(), plot.bottom() + 1, 0.5);

    // Data point (2, 20) of series 1 sits in the middle; the null point of
    // series 2 and any point of a hidden series have no position.
    ASSERT_TRUE(chart.PointPosition(1, 2, &p));
    EXPECT_NEAR(p.x(), plot.left() + plot.width() / 2.0, 0.5);
    EXPECT_NEAR(p.y(), plot.bottom() + 1 - plot.height() / 2.0, 0.5);
    EXPECT_FALSE(chart.PointPosition(2, 2, &p));
    chart.SetSeriesHidden(1, true);
    EXPECT_FALSE(chart.PointPosition(1, 2, &p));

    double x = 0, y = 0;
    ASSERT_TRUE(chart.PositionToValue(QPointF(plot.left() + plot.width() / 4.0, plot.bottom() + 1), &x, &y));
    EXPECT_NEAR(x, 1.0, 1e-9);
    EXPECT_NEAR(y, 0.0, 1e-9);
}

TEST_F(Chart, AppearanceRoundTripsThroughFileAndMemory) {
    chart.SetTitle("Paid losses");
    chart.SetFootnote("Source: sample");
    chart.SetLegendShown(false);
    chart.SetAxisTitle(AxisX, "Age");
    chart.SetAxisScale(AxisY, ValueScale{false, 1.0, 2.0, 10, 2});
    chart.SetSeriesMarker(2, Marker{true, MarkerFilledDiamond, 7.0, Qt::blue, Qt::green});
    chart.SetPointBrush(1, 2, Qt::cyan);
    const Appearance saved = chart.GetAppearance();

    QTemporaryDir dir;
    const QString path = dir.filePath("style.rgs");
    QString error;
    ASSERT_TRUE(chart.SaveToFile(path, &error)) << error.toStdString();
    QByteArray memory;
    ASSERT_TRUE(chart.SaveToMemory(&memory));

    ChartControl other;
    ASSERT_TRUE(other.LoadFromFile(path, &error)) << error.toStdString();
    EXPECT_EQ(other.GetAppearance(), saved);
    ChartControl third;
    ASSERT_TRUE(third.RestoreFromMemory(memory));
    EXPECT_EQ(third.GetAppearance(), saved);

    // Every truncation and a flipped byte are refused, the chart unchanged.
    const QByteArray bytes = saved.ToBytes();
    for (int n = 0; n < bytes.size(); n += 7) EXPECT_FALSE(third.RestoreFromMemory(bytes.left(n))) << n;
    for (int i = 0; i < bytes.size(); i += 5) {
        QByteArray bad = bytes;
        bad[i] = char(bad[i] ^ 0x20);
        EXPECT_FALSE(third.RestoreFromMemory(bad)) << i;
    }
    EXPECT_EQ(third.GetAppearance(), saved);
    QFile foreign(dir.filePath("foreign.rgs"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not a chart");
    foreign.close();
    EXPECT_FALSE(third.LoadFromFile(foreign.fileName(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(third.LoadFromFile(dir.filePath("missing.rgs")));
    EXPECT_EQ(third.GetAppearance(), saved);
    EXPECT_FALSE(chart.SaveToFile(dir.filePath("no/such/folder/x.rgs")));
}

// A style (a file, or one a project keeps) with a huge axis division count
// made the chart ask for millions of ticks and froze it, and 2,147,483,647
// overflowed one more than the count. The divisions are bounded as when a
// caller sets them; a scale no chart can draw is refused.
TEST_F(Chart, AStyleCanNeverAskForMoreDivisionsThanTheChartShows) {
    for (const int huge : {1000000, std::numeric_limits<int>::max()})
        for (const int axis : {AxisX, AxisY})
            for (const bool major : {true, false}) {
                Appearance look = chart.GetAppearance();
                ValueScale& s = look.axes[std::size_t(axis)].scale;
                s.automatic = false;
                (major ? s.majorDivisions : s.minorDivisions) = huge;
                Appearance read;
                ASSERT_TRUE(Appearance::FromBytes(look.ToBytes(), &read)) << huge << " " << axis << " " << major;
                const ValueScale& r = read.axes[std::size_t(axis)].scale;
                EXPECT_EQ(major ? r.majorDivisions : r.minorDivisions, kMaxAxisDivisions);
                QElapsedTimer clock;
                clock.start();
                ASSERT_TRUE(chart.RestoreFromMemory(look.ToBytes()));
                double lo = 0, hi = 0;
                ASSERT_TRUE(chart.AxisRange(axis, &lo, &hi));
                EXPECT_LT(clock.elapsed(), 5000);
            }
    // A caller's huge count is bounded the same way.
    ASSERT_TRUE(chart.SetAxisScale(AxisY, ValueScale{false, 0.0, 10.0, 5000000, 5000000}));
    EXPECT_EQ(chart.AxisScale(AxisY).majorDivisions, kMaxAxisDivisions);
    EXPECT_EQ(chart.AxisScale(AxisY).minorDivisions, kMaxAxisDivisions);

    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const ValueScale bad[] = {{false, 2.0, 1.0, 5, 0}, {false, nan, 1.0, 5, 0}, {false, 0.0, inf, 5, 0},
                              {false, -inf, 0.0, 5, 0}, {false, 0.0, 1.0, -1, 0}, {false, 0.0, 1.0, 5, -1}};
    for (const ValueScale& scale : bad) {
        Appearance look = chart.GetAppearance();
        look.axes[AxisY].scale = scale;
        Appearance read;
        EXPECT_FALSE(Appearance::FromBytes(look.ToBytes(), &read)) << scale.minimum << " " << scale.maximum;
    }
}

// A pipe or a folder named like a style file is refused at once: the graph
// that opens a style by name never waits for a writer.
TEST_F(Chart, AStyleThatIsNoFileIsRefusedWithoutWaiting) {
    const QString dir = QString::fromStdString(qs::test::MakeTempDir("rgs"));
    const Appearance before = chart.GetAppearance();
    bool loaded = true;
    QString error;
    EXPECT_TRUE(qs::test::ReturnsBesideAPipe((dir + "/pipe.rgs").toStdString(),
                                             [&] { loaded = chart.LoadFromFile(dir + "/pipe.rgs", &error); }));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(error, "it is not a regular file");
    ASSERT_TRUE(QDir(dir).mkdir("folder.rgs"));
    EXPECT_FALSE(chart.LoadFromFile(dir + "/folder.rgs", &error));
    EXPECT_EQ(error, "it is a folder");
    EXPECT_EQ(chart.GetAppearance(), before);
}

TEST_F(Chart, MemoryBlockHasALimit) {
    chart.SetDataSize(1, 2000, 2);
    for (int p = 1; p <= 2000; ++p) chart.SetPointMarker(1, p, Marker{true, p % 15, 5.0, Qt::red, Qt::blue});
    QByteArray memory("kept");
    EXPECT_FALSE(chart.SaveToMemory(&memory));
    EXPECT_EQ(memory, "kept");
    EXPECT_TRUE(chart.SaveToMemory(&memory, 1 << 20));
    EXPECT_GT(memory.size(), ChartControl::kMemoryLimit);
    EXPECT_FALSE(chart.RestoreFromMemory(memory)) << "more than a memory block holds";
}

TEST_F(Chart, DrawsIntoAPainter) {
    chart.SetSeriesPen(1, QColor(255, 0, 0), 3);
    chart.SetSeriesMarker(2, Marker{true, MarkerFilledSquare, 10, QColor(0, 0, 255), QColor(0, 0, 255)});
    QImage image(800, 500, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        chart.Render(&painter, QRectF(0, 0, 800, 500));
    }
    int red = 0, blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            red += qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
            blue += qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
        }
    EXPECT_GT(red, 50) << "the red line is drawn";
    EXPECT_GT(blue, 50) << "the blue markers are drawn";
    // The widget keeps its own layout after printing.
    EXPECT_LT(chart.PlotRect().width(), 600);
}

TEST(ChartMarkers, EveryStyleButNullDrawsSomething) {
    for (int style = 0; style < kMarkerStyleCount; ++style) {
        const QImage image = MarkerImage(Marker{true, style, 12.0, Qt::black, Qt::black});
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; ++y)
            for (int x = 0; x < image.width() && !ink; ++x) ink = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_EQ(ink, style != MarkerNull) << style;
    }
}

// What the person changes in the editor is marked as theirs (a caller
// filling the chart keeps it), also in the bytes of a style; what they only
// looked at is not; "Automatic scale" ticked and an emptied axis title give
// the axis back.
TEST_F(Chart, EditorAppliesChangesMarksThemThePersonsAndSaysSo) {
    QSignalSpy changed(&chart, &ChartControl::AppearanceChanged);
    // A scale the caller fixed from its data shows as automatic.
    chart.SetAxisScale(AxisY, ValueScale{false, 0, 40, 4, 1});
    {
        qs::fw::ModalScript script;
        script.Then<ChartEditDialog>([](ChartEditDialog& d) {
            EXPECT_TRUE(d.AutomaticCheck(AxisY)->isChecked());
            d.TitleEdit()->setText("Edited");
            d.SeriesChoice()->setCurrentIndex(1);
            d.PenWidth()->setValue(3);
            d.SeriesChoice()->setCurrentIndex(0);
            d.AxisTitleEdit(AxisX)->setText("Ages");
            d.AutomaticCheck(AxisY2)->setChecked(false);
            d.Minimum(AxisY2)->setValue(0);
            d.Maximum(AxisY2)->setValue(50);
            d.accept();
        });
        EXPECT_EQ(chart.ShowEditor(), IDOK);
    }
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(chart.Title(), "Edited");
    Appearance look;
    ASSERT_TRUE(Appearance::FromBytes(chart.GetAppearance().ToBytes(), &look));
    EXPECT_FALSE(look.series[0].styled) << "looked at, not changed";
    EXPECT_TRUE(look.series[1].styled);
    EXPECT_EQ(look.series[1].penWidth, 3.0);
    EXPECT_TRUE(look.axes[AxisX].titleSet);
    EXPECT_FALSE(look.axes[AxisY].scaleSet);
    EXPECT_EQ(look.axes[AxisY].scale, (ValueScale{false, 0, 40, 4, 1})) << "untouched";
    EXPECT_TRUE(look.axes[AxisY2].scaleSet);
    EXPECT_EQ(look.axes[AxisY2].scale.maximum, 50.0);
    {
        qs::fw::ModalScript script;
        script.Then<ChartEditDialog>([](ChartEditDialog& d) {
            EXPECT_FALSE(d.AutomaticCheck(AxisY2)->isChecked());
            d.AutomaticCheck(AxisY2)->setChecked(true);
            d.AxisTitleEdit(AxisX)->clear();
            d.accept();
        });
        EXPECT_EQ(chart.ShowEditor(), IDOK);
    }
    EXPECT_FALSE(chart.GetAppearance().axes[AxisY2].scaleSet);
    EXPECT_TRUE(chart.AxisScale(AxisY2).automatic);
    EXPECT_FALSE(chart.GetAppearance().axes[AxisX].titleSet);
    EXPECT_TRUE(chart.Series(2)->styled);

    // A fixed axis whose maximum is not above its minimum is refused in the
    // dialog; cancelling changes nothing.
    {
        qs::fw::MessageBoxScript boxes;
        qs::fw::ModalScript script;
        script.Then<ChartEditDialog>([](ChartEditDialog& d) {
            d.TitleEdit()->setText("Not kept");
            d.AutomaticCheck(AxisY)->setChecked(false);
            d.Minimum(AxisY)->setValue(5);
            d.Maximum(AxisY)->setValue(5);
            d.accept();
            EXPECT_TRUE(d.isVisible());
            d.reject();
        });
        EXPECT_EQ(chart.ShowEditor(), IDCANCEL);
        EXPECT_EQ(boxes.Count(), 1u);
    }
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(chart.Title(), "Edited");
}

}  // namespace

// The legend is laid out with the plot: whole names beside it (a long one
// wrapped), in columns when they are many, the names with no room at all
// counted in a last entry; it never leaves the chart nor covers the plot.
TEST(ChartLegend, NamesStandWholeBesideThePlot) {
    ChartControl chart;
    chart.resize(838, 555);  // a graph window's chart
    chart.SetChartType(kChartLine);
    chart.SetLegendPosition(LegendRight);
    chart.SetTitle("Ultimate Loss Estimates (Net)");
    chart.SetDataSize(1, 10, 1);
    for (int r = 1; r <= 10; ++r) chart.SetData(r, 1, 15000.0 + 1000.0 * (r % 4));
    chart.SetColumnLabel(1, "Ultimate Loss Estimates - Paid Loss Development Method");
    chart.show();
    QApplication::processEvents();
    const auto check = [&chart](const char* what, int whole, int leftOut) {
        SCOPED_TRACE(what);
        const QRect legend = chart.LegendRect(), plot = chart.PlotRect();
        EXPECT_TRUE(chart.rect().contains(legend)) << legend.x() << "," << legend.y() << " " << legend.width() << "x"
                                                    << legend.height();
        EXPECT_FALSE(legend.intersects(plot));
        EXPECT_LE(legend.width(), chart.width() * 0.4 + 1);
        EXPECT_EQ(chart.LegendEntriesWhole(), whole);
        EXPECT_EQ(chart.LegendEntriesLeftOut(), leftOut);
    };
    check("one long name", 1, 0);
    // The first and the last point stand inside the plot, half a row in.
    QPointF first, last;
    ASSERT_TRUE(chart.PointPosition(1, 1, &first));
    ASSERT_TRUE(chart.PointPosition(1, 10, &last));
    const QRect plot = chart.PlotRect();
    EXPECT_GT(first.x(), plot.left() + 5);
    EXPECT_LT(last.x(), plot.left() + plot.width() - 5);
    // So they do in an XY chart whose X axis names its rows.
    chart.SetChartType(kChartXY);
    chart.SetDataSize(1, 10, 2);
    for (int r = 1; r <= 10; ++r) {
        chart.SetData(r, 1, r);
        chart.SetData(r, 2, 15000.0 + 1000.0 * (r % 4));
        chart.SetRowLabel(r, QString::number(1980 + r));
    }
    chart.SetColumnLabel(2, "Ultimate Loss Estimates - Paid Loss Development Method");
    chart.SetXAxisRowLabels(true);
    ASSERT_TRUE(chart.PointPosition(1, 1, &first));
    ASSERT_TRUE(chart.PointPosition(1, 10, &last));
    EXPECT_GT(first.x(), chart.PlotRect().left() + 5);
    EXPECT_LT(last.x(), chart.PlotRect().left() + chart.PlotRect().width() - 5);
    check("an XY chart", 1, 0);
    chart.SetChartType(kChartLine);
    chart.SetXAxisRowLabels(false);

    // Ten series on a strip of a chart: two columns rather than a cut list.
    chart.resize(640, 200);
    chart.SetDataSize(1, 10, 10);
    for (int s = 1; s <= 10; ++s) {
        chart.SetColumnLabel(s, QString::number(1980 + s));
        for (int r = 1; r <= 10; ++r) chart.SetData(r, s, 100.0 * s + r);
    }
    QApplication::processEvents();
    check("ten on a strip", 10, 0);

    // Hundreds: as many as there is room for, the others counted.
    chart.resize(838, 555);
    chart.SetDataSize(1, 10, 480);
    for (int s = 1; s <= 480; ++s) chart.SetColumnLabel(s, QStringLiteral("Series %1").arg(s));
    QApplication::processEvents();
    const int whole = chart.LegendEntriesWhole(), leftOut = chart.LegendEntriesLeftOut();
    EXPECT_GT(whole, 20);
    EXPECT_EQ(whole + leftOut, 480);
    check("hundreds", whole, leftOut);
}
