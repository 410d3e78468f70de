// Speed of drawing a graph of every row of an annual project's paid losses
// (120 or 480 series of up to as many points): the chart, shown at the size
// of a graph window's chart, filled from the kernel graph with the installed
// style table and default style, then drawn into an image of that size.
// Goals on one core: the 120-series graph under 100 ms; each step of the
// 480-series graph (first drawing, Enable Zoom, a zoom band, Reset Zoom)
// well under half a second, so that the window is never held long. With the
// series drawn by one item of the chart's own (no chart series object, with
// its outline of every line, per series) the 480-series steps took 145,
// 124, 58 and 55 ms at a machine load of 14 (540, 398, 439 and 466 ms
// before); on screen the drawing is then kept as a picture until the next
// change.
#include "CDataObject.h"
#include "CGraph.h"
#include "CGraphStyleTable.h"
#include "CProject.h"
#include "ChartControl.h"
#include "GraphDefaults.h"
#include "GraphFill.h"
#include "GraphHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr QSID kPaidLoss = 101000001;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bench_graphs: %s\n", what);
    std::exit(1);
}

void StartApplication() {
    // The application lives as long as the process: the benchmarks keep
    // their charts (shown widgets) to the end, and an application destroyed
    // at exit took the platform's windows from under them.
    static QApplication* app = nullptr;
    static QTemporaryDir work;
    if (app) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_graphs";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    if (!work.isValid() || !qs::graphs::InstallDefaultGraphFiles(work.path())) Fail("no working directory");
    qs::graphs::Host().workingDirectory = work.path();
}

struct Bench {
    explicit Bench(int size) : kSize(size) {
        StartApplication();
        std::uint16_t gen = 5, numExp = std::uint16_t(kSize), firstYear = 1900, interval = 1,
                      numDev = std::uint16_t(kSize), firstAge = 12;
        PRDLENGTH expLen = PRD_YEAR, devLen = PRD_YEAR;
        LAYERNAMES c1 = GROSS, c2 = ASSUMED;
        if (project.Create(gen, numExp, expLen, firstYear, interval, numDev, devLen, firstAge, c1, c2) != qsk::kOk)
            Fail("cannot create the project");
        CDataObject* paid = project.FindDataObject(kPaidLoss, NET);
        if (paid == nullptr) Fail("no paid loss triangle");
        paid->SetRecalcOn(0);
        for (int r = 0; r < kSize; ++r)
            for (int c = 0; c < kSize - r; ++c) {
                const double ultimate = 10000.0 + 37.0 * r + 500.0 * std::sin(r);
                paid->SetAt(r, c, ultimate * (1.0 - std::exp(-0.35 * (c + 1))));
            }
        paid->SetRecalcOn(1);
        graph = project.GetGraphObject(kPaidLoss, nullptr, NET);
        if (graph == nullptr || graph->GetNumDataColumns() != kSize) Fail("no graph of every row");
        styles = std::make_unique<CGraphStyleTable>();
        chart = std::make_unique<qs::chart::ChartControl>();
        chart->resize(900, 600);
        chart->show();
        QCoreApplication::processEvents();
        if (!chart->LoadFromFile(qs::graphs::StylesFolder() + "/DEF_ARR.RGS")) Fail("no default style");
        look = chart->GetAppearance();
    }
    const int kSize;
    CProject project;
    CGraph* graph = nullptr;
    std::unique_ptr<CGraphStyleTable> styles;
    std::unique_ptr<qs::chart::ChartControl> chart;
    qs::chart::Appearance look;
};

Bench& B(int size = 120) {
    static Bench* small = nullptr;
    static Bench* large = nullptr;
    Bench*& b = size == 120 ? small : large;
    if (b == nullptr) b = new Bench(size);
    return *b;
}

void Draw(qs::chart::ChartControl& chart, QImage& image) {
    QPainter painter(&image);
    chart.Render(&painter, QRectF(0, 0, image.width(), image.height()));
    painter.end();
    benchmark::DoNotOptimize(image.bits());
}

// The view's refresh: the style's appearance back, the fill, the drawing.
void BM_DrawGraphOfEveryRow120(benchmark::State& state) {
    Bench& b = B();
    QImage image(900, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        b.chart->SetAppearance(b.look);
        qs::graphs::GraphDrawState draw;
        qs::graphs::FillChart(*b.chart, *b.graph, draw, *b.styles);
        QPainter painter(&image);
        b.chart->Render(&painter, QRectF(0, 0, 900, 600));
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_DrawGraphOfEveryRow120)->Unit(benchmark::kMillisecond);

// The fill alone: the kernel's series into the chart's grid and styles.
void BM_FillGraphOfEveryRow120(benchmark::State& state) {
    Bench& b = B();
    for (auto _ : state) {
        b.chart->SetAppearance(b.look);
        qs::graphs::GraphDrawState draw;
        benchmark::DoNotOptimize(qs::graphs::FillChart(*b.chart, *b.graph, draw, *b.styles));
    }
}
BENCHMARK(BM_FillGraphOfEveryRow120)->Unit(benchmark::kMillisecond);

// The 480-series graph as the graph window draws it: first drawing (the
// style, the fill, the picture), Enable Zoom (an XY chart of the same data),
// a band dragged over a quarter of the rows, and Reset Zoom.
void BM_DrawGraphOfEveryRow480(benchmark::State& state) {
    Bench& b = B(480);
    QImage image(900, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        b.chart->SetAppearance(b.look);
        qs::graphs::GraphDrawState draw;
        qs::graphs::FillChart(*b.chart, *b.graph, draw, *b.styles);
        Draw(*b.chart, image);
    }
}
BENCHMARK(BM_DrawGraphOfEveryRow480)->Unit(benchmark::kMillisecond);

void EnableZoom(Bench& b) {
    b.chart->SetAppearance(b.look);
    b.chart->ClearData();
    b.chart->SetChartType(qs::chart::kChartXY);
    qs::chart::ValueScale y = b.chart->AxisScale(qs::chart::AxisY);
    y.automatic = true;
    b.chart->SetAxisScale(qs::chart::AxisY, y);
    qs::graphs::GraphDrawState draw;
    draw.zoom = true;
    qs::graphs::FillChart(*b.chart, *b.graph, draw, *b.styles);
}

void BM_EnableZoom480(benchmark::State& state) {
    Bench& b = B(480);
    QImage image(900, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        EnableZoom(b);
        Draw(*b.chart, image);
    }
}
BENCHMARK(BM_EnableZoom480)->Unit(benchmark::kMillisecond);

void BM_ZoomBandAndReset480(benchmark::State& state) {
    Bench& b = B(480);
    QImage image(900, 600, QImage::Format_ARGB32_Premultiplied);
    EnableZoom(b);
    Draw(*b.chart, image);
    const bool band = state.range(0) == 0;
    for (auto _ : state) {
        qs::chart::ValueScale x = b.chart->AxisScale(qs::chart::AxisX), y = b.chart->AxisScale(qs::chart::AxisY);
        x.automatic = y.automatic = false;
        if (band) {
            x.minimum = 100;
            x.maximum = 220;
            x.majorDivisions = 120;
            y.minimum = 5000;
            y.maximum = 15000;
            y.majorDivisions = 10;
        } else {
            y.automatic = true;
            x.minimum = 1;
            x.maximum = 480;
            x.majorDivisions = 479;
        }
        b.chart->SetAxisScale(qs::chart::AxisX, x);
        b.chart->SetAxisScale(qs::chart::AxisY, y);
        Draw(*b.chart, image);
    }
}
BENCHMARK(BM_ZoomBandAndReset480)->Arg(0)->Arg(1)->ArgName("reset")->Unit(benchmark::kMillisecond);

}  // namespace
