// Where a user waits on the kernel: building a large standard project, one
// cell edited in it with everything that depends on it brought up to date,
// and saving and loading a large project through the compound file with its
// crash-safe commit (temporary file, flush, rename; or, over a colleague's
// file, a journal and a write in place).
//
// The standard project is what a new project carries (the template's
// triangles, exhibits, methods and reports in five layers, two of them
// calculated) on 480 monthly exposure periods by 480 monthly ages, with the
// paid triangle of tri_480.csv entered in Net and every exhibit's selections
// filled from its all-year volume-weighted average.
#include <benchmark/benchmark.h>

#include "BenchProject120.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "CDataObject.h"
#include "CExhibit.h"
#include "CProject.h"
#include "CompoundFile.h"
#include "FileReplacementTesting.h"
#include "ReservingMath.h"

using namespace qs::calc;

namespace {

constexpr QSID kPaid = 101000001;

const Triangle& Tri480() {
    static const Triangle t = [] {
        std::ifstream f(std::string(QS_BENCH_DATA_DIR) + "/tri_480.csv", std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        Triangle out;
        if (!ParseGridCsv(s.str(), out)) out = Triangle{};
        return out;
    }();
    return t;
}

std::unique_ptr<CProject> CreateStandard(std::uint16_t periods) {
    auto p = std::make_unique<CProject>();
    std::uint16_t gen = 5, n = periods, year = 2000, interval = 1, nd = periods, age = 1;
    PRDLENGTH el = PRD_MONTH, dl = PRD_MONTH;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    if (p->Create(gen, n, el, year, interval, nd, dl, age, c1, c2) != 0) return nullptr;
    return p;
}

// Enters the triangle into Net paid in one bulk call (cells beyond the
// project's staircase are dropped by the table itself).
bool EnterPaid(CProject& p, const Triangle& t) {
    CDataObject* paid = p.FindDataObject(kPaid, NET);
    if (!paid) return false;
    std::uint16_t rows = 0, cols = 0;
    paid->GetMaxRowsCols(rows, cols);
    if (rows != t.rows || cols != t.cols) return false;
    return paid->SetAllCells(t.values, t.flags, 1) == 0;
}

const std::vector<std::uint8_t> kVolumeAllYears = {1, 1, 0, 0, 0, 0, 0, 1};

std::unique_ptr<CProject> BuildStandard480() {
    auto p = CreateStandard(480);
    if (!p || !EnterPaid(*p, Tri480()) || p->FillProjFromStat(kVolumeAllYears, nullptr) != 0) return nullptr;
    return p;
}

// Create, bulk entry, selections filled from a statistic.
void BM_StandardProjectBuild480(benchmark::State& state) {
    if (Tri480().rows != 480) {
        state.SkipWithError("tri_480.csv is missing");
        return;
    }
    for (auto _ : state) {
        auto p = BuildStandard480();
        if (!p) {
            state.SkipWithError("the project could not be built");
            return;
        }
        benchmark::DoNotOptimize(p.get());
        state.PauseTiming();  // freeing it is not part of the wait
        p.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StandardProjectBuild480)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A new project alone (the template's tables, exhibits, methods and reports
// in five layers), as File > New makes it, at 400, 800 and the most periods
// a project takes: the cells grow as the square of the periods, and so may
// the time, no faster.
void BM_StandardProjectCreate(benchmark::State& state) {
    const auto periods = static_cast<std::uint16_t>(state.range(0));
    for (auto _ : state) {
        auto p = CreateStandard(periods);
        if (!p) {
            state.SkipWithError("the project could not be created");
            return;
        }
        benchmark::DoNotOptimize(p.get());
        state.PauseTiming();  // freeing it is not part of the wait
        p.reset();
        state.ResumeTiming();
    }
    state.counters["cells"] = double(periods) * (periods + 1) / 2;
}
BENCHMARK(BM_StandardProjectCreate)
    ->Arg(400)
    ->Arg(800)
    ->Arg(999)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->MinTime(3.0);

// One Net paid cell edited; the calculated layers, the paid exhibits, the
// adjusted tables, methods and reports reading it all follow before the
// call returns.
void BM_StandardProjectCellEdit480(benchmark::State& state) {
    auto p = BuildStandard480();
    if (!p) {
        state.SkipWithError("the project could not be built");
        return;
    }
    CDataObject* paid = p->FindDataObject(kPaid, NET);
    double v = 0;
    std::uint8_t f = 0;
    paid->GetAt(200, 100, v, f);
    int i = 0;
    for (auto _ : state) paid->SetAt(200, 100, v + (++i & 1));
}
BENCHMARK(BM_StandardProjectCellEdit480)->Unit(benchmark::kMillisecond);

// The generated project of bench_kernel_core (BenchProject120.h).

std::string BenchFilePath() {
    return "/tmp/qs-bench-project-" + std::to_string(::getpid()) + ".qsp";
}

// Saving as the application does: the project stream, written into the
// compound file, committed through a temporary file that is flushed and
// renamed over the target.
bool SaveToFile(const CProject& p, const std::string& path, std::size_t& bytes) {
    CompoundFile file;
    if (file.Create(path) != CompoundFile::OpenResult::Ok) return false;
    std::vector<std::uint8_t> stream = p.SaveProject();
    bytes = stream.size();
    return file.WriteStream("QS1", std::move(stream)) && file.Commit();
}

void BM_SaveProjectFile(benchmark::State& state) {
    auto p = Generated120();
    const std::string path = BenchFilePath();
    std::size_t bytes = 0;
    for (auto _ : state)
        if (!SaveToFile(*p, path, bytes)) {
            state.SkipWithError("save failed");
            break;
        }
    std::remove(path.c_str());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_SaveProjectFile)->Unit(benchmark::kMillisecond);

// Opening the saved file and loading the project from its stream, read where
// the file's image holds it (as the project document does).
void BM_LoadProjectFile(benchmark::State& state) {
    auto p = Generated120();
    const std::string path = BenchFilePath();
    std::size_t bytes = 0;
    if (!SaveToFile(*p, path, bytes)) {
        state.SkipWithError("save failed");
        return;
    }
    p.reset();
    for (auto _ : state) {
        CompoundFile file;
        CompoundFile::StreamView stream;
        CProject q;
        if (file.Open(path, CompoundFile::Mode::ReadOnly) != CompoundFile::OpenResult::Ok ||
            !file.ViewStream("QS1", stream) || q.LoadProject(stream.data(), stream.size()) != 0) {
            state.SkipWithError("load failed");
            break;
        }
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadProjectFile)->Unit(benchmark::kMillisecond);

// The 480 x 480 standard project built and saved at path, for the timings
// that start from its file; a failure skips the benchmark.
bool SaveStandard480(benchmark::State& state, const std::string& path, std::size_t& bytes) {
    auto p = BuildStandard480();
    if (p && SaveToFile(*p, path, bytes)) return true;
    state.SkipWithError("the project could not be built and saved");
    return false;
}

qs::storage::FileReplacementFault InPlaceAlways() {
    qs::storage::FileReplacementFault fault;
    fault.alwaysInPlace = true;
    return fault;
}

// Saving the 480 x 480 standard project over its file, as File > Save does
// (the project stream written into the open compound file, committed): by
// rename, as its owner's save goes, and in its place, as a colleague's save
// of the owner's project in a team folder goes, through its journal. A
// benchmark runs as one user: the tests' switch sends the save in place
// (FileReplacementFault::alwaysInPlace), which is the road a colleague's
// file takes. The save in place is to stay within about twice the rename.
void SaveStandard480Over(benchmark::State& state, bool inPlace) {
    auto p = BuildStandard480();
    const std::string path = BenchFilePath();
    std::size_t bytes = 0;
    CompoundFile file;
    if (!p || !SaveToFile(*p, path, bytes) || file.Open(path, CompoundFile::Mode::ReadWrite) != CompoundFile::OpenResult::Ok) {
        state.SkipWithError("the project could not be built and saved");
        return;
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    qs::storage::SetFaultSource(inPlace ? InPlaceAlways : nullptr);
    for (auto _ : state)
        if (!file.WriteStream("QS1", p->SaveProject()) || !file.Commit()) {
            state.SkipWithError(file.GetLastError().c_str());
            break;
        }
    qs::storage::SetFaultSource(nullptr);
    file.Close();
    std::remove(path.c_str());
}

void BM_StandardProjectSave480ByRename(benchmark::State& state) { SaveStandard480Over(state, false); }
void BM_StandardProjectSave480InPlace(benchmark::State& state) { SaveStandard480Over(state, true); }
BENCHMARK(BM_StandardProjectSave480ByRename)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_StandardProjectSave480InPlace)->Unit(benchmark::kMillisecond)->MinTime(5.0);

// Opening the saved 480 x 480 standard project: the compound file opened and
// the project loaded from its stream (what File Open waits for in the kernel).
void BM_StandardProjectOpen480(benchmark::State& state) {
    const std::string path = BenchFilePath();
    std::size_t bytes = 0;
    if (!SaveStandard480(state, path, bytes)) return;
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    for (auto _ : state) {
        CompoundFile file;
        CompoundFile::StreamView stream;
        auto q = std::make_unique<CProject>();
        if (file.Open(path, CompoundFile::Mode::ReadOnly) != CompoundFile::OpenResult::Ok ||
            !file.ViewStream("QS1", stream) || q->LoadProject(stream.data(), stream.size()) != 0) {
            state.SkipWithError("load failed");
            break;
        }
        state.PauseTiming();  // closing it is not part of the wait
        q.reset();
        stream = {};
        state.ResumeTiming();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_StandardProjectOpen480)->Unit(benchmark::kMillisecond);

// The first paid cell edit after opening the 480 x 480 standard project: at
// once (the edit pays for what the opening left to be calculated), and after
// the idle steps the program takes once the project is open (the counters
// give their number and the longest, each of which holds the window). The
// time is the edit's alone.
void OpenThenFirstEdit480(benchmark::State& state, bool idleFirst) {
    const std::string path = BenchFilePath();
    if (std::size_t bytes = 0; !SaveStandard480(state, path, bytes)) return;
    double openMs = 0, longestStepMs = 0, steps = 0, idleMs = 0;
    int i = 0;
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
        CompoundFile file;
        CompoundFile::StreamView stream;
        auto q = std::make_unique<CProject>();
        const auto opening = Clock::now();
        if (file.Open(path, CompoundFile::Mode::ReadOnly) != CompoundFile::OpenResult::Ok ||
            !file.ViewStream("QS1", stream) || q->LoadProject(stream.data(), stream.size()) != 0) {
            state.SkipWithError("load failed");
            break;
        }
        openMs = std::max(openMs, ms(Clock::now() - opening));
        if (idleFirst) {
            steps = 0;
            const auto idle = Clock::now();
            for (;;) {
                const auto step = Clock::now();
                if (!q->CalculateDeferredStep()) break;
                longestStepMs = std::max(longestStepMs, ms(Clock::now() - step));
                ++steps;
            }
            idleMs = std::max(idleMs, ms(Clock::now() - idle));
        }
        CDataObject* paid = q->FindDataObject(kPaid, NET);
        double v = 0;
        std::uint8_t f = 0;
        paid->GetAt(200, 100, v, f);
        const auto edit = Clock::now();
        paid->SetAt(200, 100, v + (++i & 1) + 1);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - edit).count());
        q.reset();
        stream = {};
    }
    state.counters["open_ms"] = openMs;
    if (idleFirst) {
        state.counters["idle_steps"] = steps;
        state.counters["longest_step_ms"] = longestStepMs;
        state.counters["idle_total_ms"] = idleMs;
    }
    std::remove(path.c_str());
}
void BM_StandardProjectOpen480FirstEditAtOnce(benchmark::State& state) { OpenThenFirstEdit480(state, false); }
void BM_StandardProjectOpen480FirstEditAfterIdle(benchmark::State& state) { OpenThenFirstEdit480(state, true); }
BENCHMARK(BM_StandardProjectOpen480FirstEditAtOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StandardProjectOpen480FirstEditAfterIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
