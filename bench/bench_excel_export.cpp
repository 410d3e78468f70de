// Exporting every table of the 120 x 120 benchmark project (three layers
// entered, two calculated) to one Excel workbook: all input arrays and all
// exhibits of every layer, and every method and report on every layer, in
// the cumulative presentation; goal under a second.
//
// Two ways in: the exporter alone (what a script calls), and File > Export >
// Excel as a person runs it: the project opened from its file as the
// program opens it, the wizard shown and its table selection loaded from a
// selection file, the program's busy window naming each table and taking
// Cancel between tables, and the status lines written to a window. The two
// write the same workbook; the second shows what the command adds. Each
// reports the process's resident memory after the run ("rss_MB").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "BenchProject120.h"
#include "CBusyDialog.h"
#include "CDocTemplate.h"
#include "CFrameWnd.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CProjectDocTemplate.h"
#include "CQSExpSelectionSheet.h"
#include "CTriangView.h"
#include "CompoundFile.h"
#include "ExcelWorkbookExport.h"
#include "files/ExportBusyWindow.h"
#include "KernelIds.h"
#include "ModalScript.h"
#include "TestDocumentServices.h"
#include "ViewSettings.h"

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

double ResidentMB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(::sysconf(_SC_PAGESIZE)) / 1e6 : 0;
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
    state.counters["rss_MB"] = ResidentMB();
    // QS_BENCH_EXCEL_KEEP names a path to keep the workbook at, to look
    // into it or to compare it with another build's.
    if (const char* keep = std::getenv("QS_BENCH_EXCEL_KEEP"); keep && *keep) {
        QFile::remove(QString::fromLocal8Bit(keep));
        QFile::rename(path, QString::fromLocal8Bit(keep));
    }
    QFile::remove(path);
}
BENCHMARK(BM_ExportEveryTable120)->Unit(benchmark::kMillisecond);

void BM_ExportEveryTable120AsTheCommand(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "bench_excel_export";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application lives as long as the process: one destroyed at exit
    // took the platform's windows from under what the command left open.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    const QString dir = QDir::tempPath() + QStringLiteral("/qs-bench-excel-command-%1").arg(::getpid());
    QDir().mkpath(dir);
    const QString project = dir + QStringLiteral("/BENCH120.qs5");
    const QString selectionFile = dir + QStringLiteral("/every.etl");
    {
        const std::unique_ptr<CProject> p = Generated120({NET, CEDED, DIRECT});
        CompoundFile file;
        if (!p || file.Create(project.toStdString()) != CompoundFile::OpenResult::Ok ||
            !file.WriteStream("QS1", p->SaveProject()) || !file.Commit() ||
            !qs::exchange::WriteExportSelectionFile(selectionFile, EveryTable(*p))) {
            state.SkipWithError("the benchmark project could not be written");
            return;
        }
    }
    qs::views::Settings() = qs::views::ViewSettings{};
    QWidget main;
    main.resize(1024, 768);
    main.show();
    qs::fw::SetMainWindow(&main);
    // The document's roles as a program without a person would give them.
    qs::test::TestDocumentServices services;
    services.settings.workingDirectory = dir;
    CProjectDocTemplate projects(0, RUNTIME_CLASS(CProjectDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CTriangView));
    projects.SetServices(services.Services());
    auto* doc = dynamic_cast<CProjectDoc*>(projects.OpenDocumentFile(project, FALSE));
    if (doc == nullptr) {
        state.SkipWithError("the benchmark project could not be opened");
        return;
    }
    QPlainTextEdit status;
    qs::exchange::ExcelExportHost host;
    host.mainWindow = nullptr;
    host.navigatorSelection = [doc](CProjectDoc*& d, unsigned short& layer, QSID& id) {
        d = doc;
        layer = NET;
        id = 0;
    };
    host.openDocuments = [doc] { return std::vector<CProjectDoc*>{doc}; };
    host.openStatusWindow = [&status](const QString& title) {
        status.setPlainText(title);
        status.show();
        return true;
    };
    host.writeStatus = [&status](const QString& text) { status.appendPlainText(text); };
    host.openBusy = [&main](const QString& caption) -> std::unique_ptr<qs::exchange::ExportBusy> {
        auto busy = std::make_unique<qs::app::ExportBusyWindow>();
        if (!busy->Create(dynamic_cast<CWnd*>(&main), caption)) return nullptr;
        return busy;
    };
    host.filesPath = dir;
    const QString workbook = dir + QStringLiteral("/BENCH120.xlsx");
    bool ran = true;
    for (auto _ : state) {
        QFile::remove(workbook);  // no conflict to ask about
        qs::fw::ModalScript script;
        script.Then([&](QDialog& d) {
            auto& sheet = dynamic_cast<CQSExpSelectionSheet&>(d);
            sheet.m_tablePage.LoadSelectionFile(selectionFile);
            sheet.PressButton(PSBTN_OK);
        });
        qs::exchange::RunExcelExport(host);
        if (!script.AllHandled() || !QFile::exists(workbook)) {
            ran = false;
            break;
        }
    }
    if (!ran) state.SkipWithError(("no workbook: " + status.toPlainText().toStdString()).c_str());
    state.counters["bytes"] = double(QFile(workbook).size());
    state.counters["rss_MB"] = ResidentMB();
    doc->OnCloseDocument();
    qs::fw::SetMainWindow(nullptr);
    QDir(dir).removeRecursively();
}
BENCHMARK(BM_ExportEveryTable120AsTheCommand)->Unit(benchmark::kMillisecond);

}  // namespace
