// Loading and saving the profile data of the 120 x 120 benchmark project
// (the template's triangles and nineteen generated ones, three layers
// entered: about 11.7 MB) through the enterprise database on each engine,
// beside saving and loading the same project as a file. The goal: the
// database within three times the file.
//
// PostgreSQL runs as a private cluster started here (as the tests do); when
// it cannot start, its cases are skipped with the reason.
//
// A large read (a million rows of eight columns) with the bound on the
// server's silence off and at its default: the bound's cost is the
// difference in the client's CPU time (every thread of the process), to
// stay within about a tenth.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "BenchProject120.h"
#include "CDataObject.h"
#include "CProject.h"
#include "CompoundFile.h"
#include "DatabaseAdmin.h"
#include "DatabaseManager.h"
#include "DatabaseVantor.h"
#include "PgTestCluster.h"

using namespace qs::db;

namespace {

void EnsureApp() {
    static QCoreApplication* app = [] {
        static int argc = 1;
        static char name[] = "bench_dbmanager";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
}


std::string FilePath() { return "/tmp/qs-bench-dbmanager-" + std::to_string(::getpid()); }

// ---- the file

bool SaveToFile(const CProject& p, const std::string& path) {
    CompoundFile file;
    if (file.Create(path) != CompoundFile::OpenResult::Ok) return false;
    return file.WriteStream("QS1", p.SaveProject()) && file.Commit();
}

void BM_SaveProjectToFile120(benchmark::State& state) {
    auto p = Generated120();
    const std::string path = FilePath() + ".qs5";
    for (auto _ : state)
        if (!SaveToFile(*p, path)) {
            state.SkipWithError("save failed");
            break;
        }
    std::remove(path.c_str());
}
BENCHMARK(BM_SaveProjectToFile120)->Unit(benchmark::kMillisecond);

void BM_LoadProjectFromFile120(benchmark::State& state) {
    auto p = Generated120();
    const std::string path = FilePath() + ".qs5";
    if (!SaveToFile(*p, path)) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        CompoundFile file;
        std::vector<std::uint8_t> stream;
        CProject q;
        if (file.Open(path, CompoundFile::Mode::ReadOnly) != CompoundFile::OpenResult::Ok ||
            !file.ReadStream("QS1", stream) || q.LoadProject(stream.data(), stream.size()) != 0) {
            state.SkipWithError("load failed");
            break;
        }
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadProjectFromFile120)->Unit(benchmark::kMillisecond);

// ---- the database

// A database of one analyst on the engine, with the project's template and
// its profile data stored once; null with a reason.
struct Database {
    std::shared_ptr<DatabaseManager> db;
    std::unique_ptr<CProject> project;
    DatabaseVantor* vantor = nullptr;
    ~Database() {
        if (db && project) db->ReleaseProject(project.get());
        project.reset();
        db.reset();
        std::remove((FilePath() + ".qsdb").c_str());  // each run leaves /tmp as it found it
    }
};

// An empty database on the cluster for the benchmark's connection, whose
// settings come back in settings; false with a reason.
bool FreshServerDatabase(ConnectionSettings& settings, std::string& why) {
    const qs::test::PgServer* server = qs::test::TestPgServer(why);
    if (!server) return false;
    const QString name = QString("bench%1").arg(getpid());
    bool made = false;
    {
        QSqlDatabase m = QSqlDatabase::addDatabase("QPSQL", "bench-maintenance");
        m.setHostName(QString::fromStdString(server->host));
        m.setPort(server->port);
        m.setDatabaseName("postgres");
        m.setUserName(QString::fromStdString(server->superuser));
        if (m.open()) {
            QSqlQuery(m).exec("DROP DATABASE IF EXISTS " + name);
            made = QSqlQuery(m).exec("CREATE DATABASE " + name);
        }
    }
    QSqlDatabase::removeDatabase("bench-maintenance");
    if (!made) {
        why = "cannot make the benchmark's database";
        return false;
    }
    settings = ConnectionSettings::Server(QString::fromStdString(server->host), server->port, name,
                                          QString::fromStdString(server->superuser));
    return true;
}

std::unique_ptr<Database> OpenDatabase(Engine engine, std::string& why) {
    EnsureApp();
    InstallProjectBinder();
    ConnectionSettings settings;
    if (engine == Engine::SQLite) {
        settings = ConnectionSettings::SQLiteFile(QString::fromStdString(FilePath() + ".qsdb"));
        std::remove((FilePath() + ".qsdb").c_str());
    } else if (!FreshServerDatabase(settings, why)) {
        return nullptr;
    }
    QString error;
    auto d = std::make_unique<Database>();
    d->db = DatabaseManager::Open(settings, true, &error);
    if (!d->db) {
        why = error.toStdString();
        return nullptr;
    }
    DatabaseAdmin admin(*d->db);
    admin.AddUser(d->db->AccountName(), "bench");
    admin.AddGroup("Bench");
    admin.SetGroupQuery("Bench", "/Bench");
    admin.AddMember(d->db->AccountName(), "Bench");
    admin.SetActiveGroup(d->db->AccountName(), "Bench");
    // Saving profile data takes the update right on it.
    for (const int kind : {kKindTemplates, kKindProfileData}) admin.Grant("Bench", kind, 7);
    if (!d->db->Login(&error)) {
        why = error.toStdString();
        return nullptr;
    }
    d->project = Generated120();
    if (!d->project || d->project->InitProjectWithDBManager(d->db.get()) != 0) {
        why = "cannot bind the project";
        return nullptr;
    }
    d->vantor = dynamic_cast<DatabaseVantor*>(d->project->GetCKDVVantor());
    d->vantor->Template().SetName("Bench");
    d->vantor->Data().SetProfile("/Bench");
    d->vantor->Data().SetEvalDate(45657);
    if (!d->vantor->Template().SaveAs(true) || !d->vantor->Data().SaveAs(true)) {
        why = d->vantor->Data().GetLastError();
        return nullptr;
    }
    return d;
}

void BM_PgReadRows(benchmark::State& state) {
    EnsureApp();
    ConnectionSettings settings;
    std::string why;
    if (!FreshServerDatabase(settings, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    settings.answerWaitSeconds = static_cast<int>(state.range(1));
    QString error;
    std::shared_ptr<DatabaseManager> db = DatabaseManager::OpenBare(settings, &error);
    if (!db) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    const QString sql = QStringLiteral(
        "SELECT g, g * 2, CAST(g AS FLOAT8) / 3, 'row ' || g, md5(CAST(g AS TEXT)), g % 7 = 0, "
        "CAST('2025-12-31' AS DATE) + g % 365, CAST(g AS NUMERIC) / 100 FROM generate_series(1, ?) g");
    std::int64_t values = 0;
    for (auto _ : state) {
        QSqlQuery q;
        if (!db->Exec(q, sql, {static_cast<int>(state.range(0))})) {
            state.SkipWithError(db->LastError().toStdString().c_str());
            break;
        }
        while (q.next())
            for (int c = 0; c < 8; ++c) {
                const QVariant value = q.value(c);
                benchmark::DoNotOptimize(value);
                ++values;
            }
    }
    state.counters["values"] = static_cast<double>(values);
}
BENCHMARK(BM_PgReadRows)->ArgNames({"rows", "answerWait"})->Args({1000000, 0})->Args({1000000, 30})
    ->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SaveProfileData120(benchmark::State& state) {
    std::string why;
    auto d = OpenDatabase(static_cast<Engine>(state.range(0)), why);
    if (!d) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state)
        if (!d->vantor->Data().Save()) {
            state.SkipWithError(d->vantor->Data().GetLastError().c_str());
            break;
        }
}
BENCHMARK(BM_SaveProfileData120)->ArgName("engine")->Arg(int(Engine::SQLite))->Arg(int(Engine::PostgreSQL))
    ->Unit(benchmark::kMillisecond);

void BM_LoadProfileData120(benchmark::State& state) {
    std::string why;
    auto d = OpenDatabase(static_cast<Engine>(state.range(0)), why);
    if (!d) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state)
        if (!d->vantor->Data().Load()) {
            state.SkipWithError(d->vantor->Data().GetLastError().c_str());
            break;
        }
}
BENCHMARK(BM_LoadProfileData120)->ArgName("engine")->Arg(int(Engine::SQLite))->Arg(int(Engine::PostgreSQL))
    ->Unit(benchmark::kMillisecond);

}  // namespace
