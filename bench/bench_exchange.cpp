// Whole-project exchange at the size users wait on: the 120 x 120 monthly
// benchmark project (bench_kernel_project: the template's triangles and
// nineteen more, three layers entered) written to each outside format and
// read back into a new project. A Lotus sheet holds at most 8192 rows, so
// the Lotus pair runs on the same project with only Net entered (thirty
// tables of 121 rows); the full project is refused by the sheet's limit.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "AsciiRecordLayout.h"
#include "BatchContexts.h"
#include "BenchProject120.h"
#include "CDataObject.h"
#include "CFile.h"
#include "CProject.h"
#include "ValueArrays.h"

namespace {


const CProject& Full() {
    static const std::unique_ptr<CProject> p = Generated120({NET, CEDED, DIRECT});
    return *p;
}

const CProject& NetOnly() {
    static const std::unique_ptr<CProject> p = Generated120({NET});
    return *p;
}

std::string TempPath(const char* ext) {
    return "/tmp/qs-bench-exchange-" + std::to_string(::getpid()) + ext;
}

// Record widths wide enough for the generated values (a "Data" field of 24).
void Widths(CByteArray& header, CByteArray& data) {
    qs::exchange::AsciiRecordLayout layout = qs::exchange::AsciiRecordLayout::Defaults();
    layout.header[1] = 3;   // Num. Rows/Columns: 120
    layout.header[7] = 3;
    layout.header[9] = 4;   // First Eval./Dev. Period
    layout.header[11] = 3;  // Num. Columns
    layout.header[13] = 2;  // Eval. Periods per Yr.
    layout.data[1] = 3;
    layout.data[5] = 2;
    layout.data[7] = 4;
    layout.data[9] = 24;
    layout.HeaderWidths(header);
    layout.DataWidths(data);
}

void Report(benchmark::State& state, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    long size = 0;
    if (f) {
        std::fseek(f, 0, SEEK_END);
        size = std::ftell(f);
        std::fclose(f);
    }
    state.counters["MB"] = double(size) / 1e6;
}

void BM_ExportLotusNet120(benchmark::State& state) {
    const std::string path = TempPath(".wk1");
    for (auto _ : state)
        if (NetOnly().ExportWK1(path, 1, 0) != 0) {
            state.SkipWithError("export failed");
            break;
        }
    Report(state, path);
    std::remove(path.c_str());
}
BENCHMARK(BM_ExportLotusNet120)->Unit(benchmark::kMillisecond);

void BM_ImportLotusNet120(benchmark::State& state) {
    const std::string path = TempPath(".wk1");
    if (NetOnly().ExportWK1(path, 1, 0) != 0) {
        state.SkipWithError("export failed");
        return;
    }
    for (auto _ : state) {
        CProject p;
        if (p.ImportWK1(path, 1, 0, 0) != 0) {
            state.SkipWithError("import failed");
            break;
        }
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_ImportLotusNet120)->Unit(benchmark::kMillisecond);

void BM_ExportEnhancedAscii120(benchmark::State& state) {
    const std::string path = TempPath(".dat");
    for (auto _ : state) {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        if (Full().ExportExtAscii(file, 1) != 0) {
            state.SkipWithError("export failed");
            break;
        }
        file.Close();
    }
    Report(state, path);
    std::remove(path.c_str());
}
BENCHMARK(BM_ExportEnhancedAscii120)->Unit(benchmark::kMillisecond);

void BM_ImportEnhancedAscii120(benchmark::State& state) {
    const std::string path = TempPath(".dat");
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        if (Full().ExportExtAscii(file, 1) != 0) {
            state.SkipWithError("export failed");
            return;
        }
        file.Close();
    }
    for (auto _ : state) {
        CFile file(path, CFile::modeRead);
        CProject p;
        if (p.ImportExtAscii(file, 0, 0, 0) != 0) {
            state.SkipWithError("import failed");
            break;
        }
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_ImportEnhancedAscii120)->Unit(benchmark::kMillisecond);

void BM_ExportAsciiNet120(benchmark::State& state) {
    const std::string path = TempPath(".asc");
    CByteArray header, data;
    Widths(header, data);
    for (auto _ : state)
        if (Full().ExportAscii(path, NET, 1, header, data) != 0) {
            state.SkipWithError("export failed");
            break;
        }
    Report(state, path);
    std::remove(path.c_str());
}
BENCHMARK(BM_ExportAsciiNet120)->Unit(benchmark::kMillisecond);

void BM_ImportAsciiNet120(benchmark::State& state) {
    const std::string path = TempPath(".asc");
    CByteArray header, data;
    Widths(header, data);
    if (Full().ExportAscii(path, NET, 1, header, data) != 0) {
        state.SkipWithError("export failed");
        return;
    }
    // ASCII records name tables by index only: the generated (user) tables
    // must exist, so each pass reads into an empty project of the same shape.
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CProject> p = Generated120({});
        state.ResumeTiming();
        if (p->ImportAscii(path, NET, 1, header, data, 0, 0) != 0) {
            state.SkipWithError("import failed");
            break;
        }
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_ImportAsciiNet120)->Unit(benchmark::kMillisecond);

// The full project in a Lotus sheet: refused at once by the sheet's limit.
void BM_ExportLotusFull120Refused(benchmark::State& state) {
    const std::string path = TempPath(".wk1");
    for (auto _ : state)
        if (Full().ExportWK1(path, 1, 0) != 23) {
            state.SkipWithError("the sheet's limit was not reported");
            break;
        }
    std::remove(path.c_str());
}
BENCHMARK(BM_ExportLotusFull120Refused)->Unit(benchmark::kMillisecond);

// A file of another kind chosen by mistake (100 MB of an archive's bytes):
// each import refuses it from its first records. Reading it whole first
// cost 3.6-8 s of CPU and up to 443 MB before the refusal.
const std::string& Foreign100MB() {
    static const std::string path = [] {
        const std::string p = TempPath(".foreign");
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::mt19937_64 random(7);
        std::string chunk(1 << 20, '\0');
        for (int mb = 0; f && mb < 100; ++mb) {
            for (char& c : chunk) c = char(random() & 0xFF);
            for (std::size_t at = 5000; at < chunk.size(); at += 4096) chunk[at] = '\n';
            std::fwrite(chunk.data(), 1, chunk.size(), f);
        }
        if (f) std::fclose(f);
        return p;
    }();
    static const bool removedAtExit = std::atexit([] { std::remove(Foreign100MB().c_str()); }) == 0;
    (void)removedAtExit;
    return path;
}

void BM_RefuseForeign100MB(benchmark::State& state) {
    const std::string& path = Foreign100MB();
    CByteArray header, data;
    Widths(header, data);
    for (auto _ : state) {
        CProject p;
        QSSTATUS st = 0;
        switch (state.range(0)) {
        case 0: st = p.ImportWK1(path, 1, 0, 0); break;
        case 1: st = p.ImportAscii(path, NET, 1, header, data, 0, 0); break;
        default: {
            qs::exchange::DatScan scan;
            st = qs::exchange::ScanEnhancedAsciiFile(QString::fromStdString(path), scan, nullptr) &&
                         scan.projects.empty() && !scan.refused.isEmpty()
                     ? 20
                     : 0;
        }
        }
        if (st != 20) {
            state.SkipWithError("the file was not refused as of another kind");
            break;
        }
    }
    state.SetLabel(state.range(0) == 0 ? "Lotus" : state.range(0) == 1 ? "ASCII" : "enhanced ASCII scan");
}
BENCHMARK(BM_RefuseForeign100MB)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
