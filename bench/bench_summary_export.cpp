// The summary export of the 120 x 120 benchmark project (BenchProject120.h)
// into the export table on each engine: every input table, every diagonal.
// "Net" exports the thirty triangles of one entered layer (about 218,000
// rows); "all layers" every layer's (the calculated ones included, about
// 1.1 million rows). The goal: the Net export under 2 s on SQLite.
// Measured on a shared 8-core machine at a load average of 16 to 30: one row
// per statement, 4.5 s (1.7 s CPU) on SQLite and 26.6 s (5.6 s CPU) on
// PostgreSQL; blocks of 64 rows binding what rows share once per block,
// 1.8 to 2.3 s (0.7 to 0.9 s CPU) and 3.7 to 7 s (0.55 to 0.7 s CPU).
//
// "XML summary file" writes a run's XML file of 50 or 200 tables of 50 KB,
// each added to the run's file as the exporter adds it, and closes it;
// "written once" writes that final file in one replacement, with its sync.
// The run's file must cost what its bytes cost: 200 tables at most 6 times
// 50, and within a few times of writing the final file once. Measured on a
// shared 8-core machine: 7.7 and 26.5 ms, against 5.5 and 18.7 ms written
// once; reading the file whole and replacing it whole for every table took
// 235 ms and 8.2 s. (The exporter's read-back of each table's own text,
// which comes before it, adds about 17 ms per MB: 200 tables, 198 ms.)
//
// PostgreSQL runs as a private cluster started here (as the tests do); when
// it cannot start, its cases are skipped with the reason.
//
// "XML profiles" exports a 20 x 20 paid triangle of one profile after
// another into one XML summary file, as a script's run does: the time per
// profile must stay flat from 10 to 300 profiles (each export checks what
// it appends, never the whole growing file again). Measured as above (3.5
// MB for 300 profiles): 1.0, 0.8 and 0.9 ms per profile at 10, 100 and 300
// profiles; reading the whole file back after every profile took 2.4, 18
// and 54 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchProject120.h"
#include "CDataObject.h"
#include "CProject.h"
#include "DatabaseAdmin.h"
#include "DatabaseManager.h"
#include "DatabaseVantor.h"
#include "FileReplacement.h"
#include "KernelIds.h"
#include "PgTestCluster.h"
#include "QsProfile.h"
#include "SummaryExportBatch.h"

using namespace qs::db;

namespace {

void EnsureApp() {
    static QCoreApplication* app = [] {
        static int argc = 1;
        static char name[] = "bench_summary_export";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
}

std::string Base() { return "/tmp/qs-bench-summary-" + std::to_string(::getpid()); }

struct Database {
    std::shared_ptr<DatabaseManager> db;
    std::unique_ptr<CProject> project;
    qs::summary::SummaryExportRun run;
    ~Database() {
        if (db && project) db->ReleaseProject(project.get());
        project.reset();
        db.reset();
        // Each run leaves /tmp as it found it.
        std::remove((Base() + ".qsdb").c_str());
        QDir(QString::fromStdString(Base())).removeRecursively();
    }
};

// A yearly 20 x 20 project whose net paid triangle is entered.
std::unique_ptr<CProject> SmallProject() {
    auto project = std::make_unique<CProject>();
    std::uint16_t gen = 5, periods = 20, firstYear = 2005, interval = 1, ages = 20, firstAge = 12;
    PRDLENGTH length = PRD_YEAR, devLength = PRD_YEAR;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    if (project->Create(gen, periods, length, firstYear, interval, ages, devLength, firstAge, c1, c2) != 0)
        return nullptr;
    CDataObject* paid = project->FindDataObject(101000001, NET);
    if (paid == nullptr) return nullptr;
    for (int r = 0; r < periods; ++r)
        for (int c = 0; c < periods - r; ++c) paid->SetAt(r, c, 1000.0 * (r + 1) + 37.5 * c);
    return project;
}

std::unique_ptr<Database> OpenDatabase(Engine engine, std::string& why,
                                       std::unique_ptr<CProject> (*make)() = [] { return Generated120(); }) {
    EnsureApp();
    InstallProjectBinder();
    ConnectionSettings settings;
    if (engine == Engine::SQLite) {
        settings = ConnectionSettings::SQLiteFile(QString::fromStdString(Base() + ".qsdb"));
        std::remove((Base() + ".qsdb").c_str());
    } else {
        const qs::test::PgServer* server = qs::test::TestPgServer(why);
        if (!server) return nullptr;
        const QString name = QString("benchsum%1").arg(getpid());
        {
            QSqlDatabase m = QSqlDatabase::addDatabase("QPSQL", "bench-maintenance");
            m.setHostName(QString::fromStdString(server->host));
            m.setPort(server->port);
            m.setDatabaseName("postgres");
            m.setUserName(QString::fromStdString(server->superuser));
            if (m.open()) {
                QSqlQuery(m).exec("DROP DATABASE IF EXISTS " + name);
                QSqlQuery(m).exec("CREATE DATABASE " + name);
            }
        }
        QSqlDatabase::removeDatabase("bench-maintenance");
        settings = ConnectionSettings::Server(QString::fromStdString(server->host), server->port, name,
                                              QString::fromStdString(server->superuser));
    }
    QString error;
    auto d = std::make_unique<Database>();
    d->db = DatabaseManager::Open(settings, true, &error);
    if (!d->db) {
        why = error.toStdString();
        return nullptr;
    }
    DatabaseAdmin admin(*d->db);
    admin.AddCategory("Line");
    admin.AddUser(d->db->AccountName(), "bench");
    admin.AddGroup("Bench");
    admin.AddMember(d->db->AccountName(), "Bench");
    admin.SetActiveGroup(d->db->AccountName(), "Bench");
    if (!d->db->Login(&error)) {
        why = error.toStdString();
        return nullptr;
    }
    d->project = make();
    if (!d->project || d->project->InitProjectWithDBManager(d->db.get()) != 0) {
        why = "cannot bind the project";
        return nullptr;
    }
    auto* vantor = dynamic_cast<DatabaseVantor*>(d->project->GetCKDVVantor());
    vantor->Data().SetProfile("/Bench");
    vantor->Data().SetEvalDate(45657);
    const QString folder = QString::fromStdString(Base());
    QDir().mkpath(folder + "/work");
    d->run.userFolder = d->run.windowsFolder = folder;
    d->run.defaultLogPath = folder + "/export.log";
    qs::profile::WriteString((folder + "/qstoneee.ini").toStdString(), "Settings", "Working Directory",
                             (folder + "/work").toStdString());
    qs::profile::WriteString((folder + "/dbdata.ini").toStdString(), "SUMMARY DATA", "Table Name", "EXPORT_DATA_TBL");
    return d;
}

void Export(benchmark::State& state, unsigned short layer) {
    std::string why;
    auto d = OpenDatabase(static_cast<Engine>(state.range(0)), why);
    if (!d) {
        state.SkipWithError(why.c_str());
        return;
    }
    // Every structure table of the layer (0: of every layer).
    QSID all = qsk::kAllArrays;
    SetIDLayer(all, layer);
    long rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QSqlQuery q;
        d->db->Exec(q, "DELETE FROM EXPORT_DATA_TBL");
        d->run.Reset();
        state.ResumeTiming();
        if (!qs::summary::RunSummaryExportBatch(d->project.get(), {all}, {"  0 - All Arrays"}, "Bench", 0, d->run,
                                                {})) {
            state.SkipWithError("the export failed");
            break;
        }
        rows = d->run.rowsWritten;
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_SummaryExportXmlProfiles(benchmark::State& state) {
    std::string why;
    auto d = OpenDatabase(Engine::SQLite, why, SmallProject);
    if (!d) {
        state.SkipWithError(why.c_str());
        return;
    }
    const QString xml = QString::fromStdString(Base()) + "/work/XML";
    QDir().mkpath(xml);
    auto& data = dynamic_cast<DatabaseVantor*>(d->project->GetCKDVVantor())->Data();
    QSID paid = 101000001;
    SetIDLayer(paid, NET);
    const int profiles = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        d->run.Reset();
        QFile::remove(xml + "/Bench.xml");
        state.ResumeTiming();
        for (int p = 0; p < profiles; ++p) {
            data.SetProfile("/Bench/P" + std::to_string(p));
            if (!qs::summary::RunSummaryExportBatch(d->project.get(), {paid}, {"Paid Loss"}, "Bench", 0, d->run, {})) {
                state.SkipWithError("the export failed");
                return;
            }
        }
        d->run.FinishXmlFiles();
    }
    state.counters["profiles"] = profiles;
    state.counters["s per profile"] =
        benchmark::Counter(profiles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["file MB"] = static_cast<double>(QFileInfo(xml + "/Bench.xml").size()) / 1e6;
}
BENCHMARK(BM_SummaryExportXmlProfiles)->ArgName("profiles")->Arg(10)->Arg(100)->Arg(300)
    ->Unit(benchmark::kMillisecond)->Iterations(1);

// The head the exporter writes with a file's first table, and one OBJECT of
// about 50 KB as it writes a table: a 40 x 40 triangle of amounts.
QByteArray XmlHead() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<?xml-stylesheet type=\"text/xsl\" href=\"./Export_to_Zolt.xsl\"?>\n"
           "<QSEE_DATA_EXPORT xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:noNamespaceSchemaLocation=\"./QSEE_Export.xsd\">\r\n<NAME>QSEE Data Export</NAME>\r\n"
           "<EXPORT_DATE>12/31/2024</EXPORT_DATE>\r\n<EVALUATION_DATE>12/31/2024</EVALUATION_DATE>\r\n"
           "<CLASS_LIST>\r\n</CLASS_LIST>\r\n<OBJECT_LIST>\r\n";
}

QByteArray XmlTable() {
    QByteArray t = "<OBJECT Type=\"INPUT_ARRAY\" Name=\"Paid Loss\" Identifier=\"101000001\" Layer=\"NET\" "
                   "Source=\"INPUT ARRAY\" Shape=\"TRIANGLE\" Zoltrix=\"true\">\r\n<PROFILE>Bench</PROFILE>\r\n"
                   "<YEAR_LIST>\r\n";
    for (int y = 0; y < 40; ++y) {
        t += "<YEAR Label=\"" + QByteArray::number(1985 + y) + "\">\r\n";
        for (int c = 0; c < 40 - y; ++c)
            t += "<PERIOD Label=\"" + QByteArray::number(1985 + y) + "/" + QByteArray::number(1985 + y + c) +
                 "\">\r\n<VALUE>" + QByteArray::number(1000 * (y + 1) + 37 * c) + "</VALUE>\r\n</PERIOD>\r\n";
        t += "</YEAR>\r\n";
    }
    return t + "</YEAR_LIST>\r\n</OBJECT>\r\n";
}

void BM_XmlSummaryFile(benchmark::State& state) {
    EnsureApp();
    const QString folder = QString::fromStdString(Base()) + "/xml";
    QDir().mkpath(folder);
    const QString path = folder + "/Bench.xml";
    const QByteArray head = XmlHead(), table = XmlTable();
    const int tables = static_cast<int>(state.range(0));
    for (auto _ : state) {
        qs::summary::SummaryExportRun run;
        QString why;
        qs::summary::SummaryExportRun::XmlFile* file = run.StartXmlFile(path, QStringLiteral("bench"), &why);
        for (int t = 0; file && t < tables; ++t) {
            const QByteArray bytes = t == 0 ? head + table : table;
            if (run.AppendToXmlFile(*file, bytes, &why) != qs::summary::SummaryExportRun::XmlAppend::Written)
                file = nullptr;
        }
        if (!file || !run.FinishXmlFiles()) {
            state.SkipWithError(("the file could not be written: " + why.toStdString()).c_str());
            break;
        }
    }
    state.counters["table KB"] = table.size() / 1e3;
    state.counters["file MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
    QDir(QString::fromStdString(Base())).removeRecursively();
}
BENCHMARK(BM_XmlSummaryFile)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_XmlSummaryFileWrittenOnce(benchmark::State& state) {
    const std::string folder = Base() + "/xml";
    QDir().mkpath(QString::fromStdString(folder));
    const QByteArray table = XmlTable();
    QByteArray whole = XmlHead();
    for (int t = 0; t < state.range(0); ++t) whole += table;
    whole += "</OBJECT_LIST>\n</QSEE_DATA_EXPORT>\n";
    for (auto _ : state)
        if (!qs::storage::ReplaceFile(folder + "/Bench.xml", whole.constData(), std::size_t(whole.size()))) {
            state.SkipWithError("the file could not be written");
            break;
        }
    state.counters["file MB"] = whole.size() / 1e6;
    QDir(QString::fromStdString(Base())).removeRecursively();
}
BENCHMARK(BM_XmlSummaryFileWrittenOnce)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_SummaryExportNet(benchmark::State& state) { Export(state, NET); }
BENCHMARK(BM_SummaryExportNet)->ArgName("engine")->Arg(int(Engine::SQLite))->Arg(int(Engine::PostgreSQL))
    ->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SummaryExportAllLayers(benchmark::State& state) { Export(state, 0); }
BENCHMARK(BM_SummaryExportAllLayers)->ArgName("engine")->Arg(int(Engine::SQLite))->Arg(int(Engine::PostgreSQL))
    ->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
