// Exporting every table of the 120 x 120 benchmark project (three layers
// entered, two calculated) to one Excel workbook: all input arrays and all
// exhibits of every layer, and every method and report on every layer, in
// the cumulative presentation; goal under a second.
#include <benchmark/benchmark.h>

#include <QFile>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "BenchProject120.h"
#include "CProject.h"
#include "ExcelWorkbookExport.h"
#include "KernelIds.h"

namespace {

ExportSelection EveryTable(CProject& p) {
    ExportSelection s;
    s.push_back(std::make_unique<CQSExportTableInfo>(qsk::kAllArrays, "  0 - All Arrays"));
    s.push_back(std::make_unique<CQSExportTableInfo>(qsk::kAllExhibits, "  0 - All Exhibits"));
    for (int category : {int(qsk::kCatMethod), int(qsk::kCatReport)}) {
        QSID id = 0;
        std::string name;
        for (QSSTATUS st = p.GetFirst(category, id, name); st == 0; st = p.GetNext(category, id, name))
            s.push_back(std::make_unique<CQSExportTableInfo>(GetLayerNeutralID(id), QString::fromStdString(name)));
    }
    return s;
}

void BM_ExportEveryTable120(benchmark::State& state) {
    static const std::unique_ptr<CProject> p = Generated120({NET, CEDED, DIRECT});
    if (!p) {
        state.SkipWithError("the benchmark project could not be built");
        return;
    }
    const ExportSelection selection = EveryTable(*p);
    const QString path = QStringLiteral("/tmp/qs-bench-excel-%1.xlsx").arg(::getpid());
    for (auto _ : state) {
        const auto result = qs::exchange::ExportTablesToWorkbook(*p, path, 4, selection);
        if (!result.ok) {
            state.SkipWithError(result.reason.toStdString().c_str());
            break;
        }
    }
    state.counters["bytes"] = double(QFile(path).size());
    // QS_BENCH_EXCEL_KEEP names a path to keep the workbook at, to look
    // into it or to compare it with another build's.
    if (const char* keep = std::getenv("QS_BENCH_EXCEL_KEEP"); keep && *keep) {
        QFile::remove(QString::fromLocal8Bit(keep));
        QFile::rename(path, QString::fromLocal8Bit(keep));
    }
    QFile::remove(path);
}
BENCHMARK(BM_ExportEveryTable120)->Unit(benchmark::kMillisecond);

}  // namespace
