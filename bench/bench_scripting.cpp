// The scripting server as a client sees it: the program started for its
// bus name on a private session bus, then (1) 1,000 calls of a cheap method
// (GetQstoneProcessID) and (2) a whole quarter-end script on the 120 x 120
// benchmark project (BenchProject120.h) in the SQLite database: load the
// template and the profile's data, append an evaluation, flood-fill the
// selected factors, export the summary of every Net triangle, save the
// data as the next quarter's record, close. Between iterations the next
// quarter's record goes again.
//
// Run it as it is: it starts its own bus (dbus-daemon) and the program
// beside it (build/bin/qstone), in a temporary folder of its own.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "Automation.h"
#include "BenchProject120.h"
#include "CProject.h"
#include "CSummExportList.h"
#include "DatabaseAdmin.h"
#include "DatabaseManager.h"
#include "DatabaseVantor.h"
#include "KernelIds.h"
#include "ProjectFixtures.h"
#include "ProjectRecords.h"
#include "QsEnvironment.h"
#include "QsProfile.h"
#include "startup/Installation.h"

using namespace qs::db;

namespace {

// The same string serves as the bus name and as the interface name of every call (see Call), so
// the program must export its methods under an interface of that name.
const QString kService = QStringLiteral("org.quillstone.Quillstone_QSEE");
const QString kPath = QStringLiteral("/org/quillstone/Application");

// One setup shared by both benchmarks for the whole process. The destructor releases the project
// from the database first, then kills the program and the bus, and only then removes the folder
// they worked in.
struct Session {
    std::string root;
    std::unique_ptr<QProcess> bus;
    // Stays 0 until the program reports its process id; the destructor kills only a positive id.
    qint64 serverPid = 0;
    std::shared_ptr<DatabaseManager> db;
    std::unique_ptr<CProject> project;
    long templateId = 0;
    long recordId = 0;
    QByteArray content;
    // Empty when setup got through every step; otherwise each benchmark skips with this text
    // instead of running.
    std::string why;
    ~Session() {
        if (db && project) db->ReleaseProject(project.get());
        if (serverPid > 0) ::kill(pid_t(serverPid), SIGKILL);
        if (bus) {
            bus->kill();
            bus->waitForFinished(5000);
        }
        if (!root.empty()) QDir(QString::fromStdString(root)).removeRecursively();
    }
};

// Blocks for up to 600,000 ms (ten minutes) so a long script step such as the flood fill or the
// export cannot time out. The session bus it uses is the private one because Start sets
// DBUS_SESSION_BUS_ADDRESS before the first call is made.
QDBusMessage Call(const QString& method, const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    call.setArguments(args);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 600000);
}

// An error reply, a reply without arguments, or a first argument of 0 all count as failure; a
// reply of (1, …) passes.
bool Ok(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().front().toInt() != 0;
}

Session* Start() {
    // The static lambda runs once, on the first benchmark that calls Start. A step that fails
    // returns the half-built session with why set, so every later benchmark skips with the same
    // reason.
    static std::unique_ptr<Session> session = [] {
        auto s = std::make_unique<Session>();
        // Kept static because QCoreApplication holds on to argc and argv for its whole life.
        static int argc = 1;
        static char name[] = "bench_scripting";
        static char* argv[] = {name, nullptr};
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        new QCoreApplication(argc, argv);
        // The process id in the folder name keeps two benchmark runs from sharing files.
        s->root = "/tmp/qs-bench-scripting-" + std::to_string(::getpid());
        QDir().mkpath(QString::fromStdString(s->root));
        // Every directory the installation and the program look up points inside root, so both of
        // them write only there.
        for (const char* var : {"QS_WINDOWS_DIR", "QS_MACHINE_DIR", "QS_DATA_DIR", "XDG_DATA_HOME", "HOME"})
            ::setenv(var, (s->root + "/" + var).c_str(), 1);
        ::setenv("QS_IPC_NAMESPACE", ("qsbench" + std::to_string(::getpid())).c_str(), 1);
        // A bus of its own.
        s->bus = std::make_unique<QProcess>();
        // --print-address=1 makes the bus print its address as one line on standard output, which
        // is read below.
        s->bus->start("dbus-daemon", {"--session", "--nofork", "--print-address=1",
                                      QString::fromStdString("--address=unix:tmpdir=" + s->root)});
        if (!s->bus->waitForReadyRead(10000)) {
            s->why = "dbus-daemon did not start";
            return s;
        }
        const QByteArray address = s->bus->readLine().trimmed();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
        // The enterprise workstation and its database.
        qs::install::Options o;
        o.mode = 2;
        o.systemDirectory = qs::env::ExecutableDirectory();
        qs::install::Layout layout;
        std::vector<std::string> warnings;
        if (!qs::install::Install(o, layout, warnings)) {
            s->why = "the installation failed";
            return s;
        }
        QString error;
        s->db = DatabaseManager::Open(ConnectionSettings::FromProfile(layout.profile), false, &error);
        if (!s->db || !s->db->Login(&error)) {
            s->why = error.toStdString();
            return s;
        }
        DatabaseAdmin admin(*s->db);
        admin.SetGroupQuery("Analysts", "/Bench/All");
        s->db->Login(&error);
        InstallProjectBinder();
        s->project = Generated120({NET});
        // The quarter-end's flood fill needs a rule: without one it fills
        // nothing and the script stops there.
        if (!qs::test::AddAverageFillRule(*s->project)) {
            s->why = "no flood fill rule";
            return s;
        }
        // A nonzero result is failure.
        if (s->project->InitProjectWithDBManager(s->db.get()) != 0) {
            s->why = "cannot bind the project";
            return s;
        }
        auto* vantor = dynamic_cast<DatabaseVantor*>(s->project->GetCKDVVantor());
        vantor->Template().SetName("Bench 120");
        if (!vantor->Template().SaveAs(true)) {
            s->why = vantor->Template().GetLastError();
            return s;
        }
        // templateId is what LoadTemplate and LoadQuery receive in the script. recordId and
        // content are kept so each iteration can restore the profile's record as it was.
        s->templateId = vantor->Template().GetID();
        vantor->Data().SetStructID(s->templateId);
        vantor->Data().SetProfile("/Bench/All");
        // As a date value, 45657 is 31 December 2024, so the script's SaveDataTo writes the next
        // quarter, 03/31/2025.
        vantor->Data().SetEvalDate(45657);
        if (!vantor->Data().SaveAs(true)) {
            s->why = vantor->Data().GetLastError();
            return s;
        }
        s->recordId = vantor->Data().GetRecordID();
        // The encoded data saved here is written back into the record after each iteration.
        s->content = EncodeProfileData(*s->project);
        // All arrays of the NET layer, stored under the list name "Bench Export" that
        // GenerateSummaryData asks for.
        QSID all = qsk::kAllArrays;
        SetIDLayer(all, NET);
        CSummExportList list;
        list.SetProject(s->project.get());
        list.m_strName = "Bench Export";
        list.m_arrTableIds = {all};
        list.m_arrTableNames = {"  0 - All Arrays"};
        // 1 means the list was stored.
        if (list.CreateSummExportList() != 1) {
            s->why = "the export list was not stored";
            return s;
        }
        // The program, started by the bus for its name.
        qs::automation::RegisterServer("Quillstone.QSEE",
                                       QString::fromStdString(qs::env::ExecutableDirectory() + "/qstone"));
        // The program is started by the bus, not by this process, so it must get these variables
        // to use the same folders, namespace and offscreen platform.
        qs::automation::UpdateActivationEnvironment({"QS_WINDOWS_DIR", "QS_MACHINE_DIR", "QS_DATA_DIR", "XDG_DATA_HOME",
                                                     "HOME", "QS_IPC_NAMESPACE", "QT_QPA_PLATFORM"});
        // The first call to the name makes the bus start the program.
        const QDBusMessage pid = Call("GetQstoneProcessID", {});
        if (pid.type() != QDBusMessage::ReplyMessage) {
            s->why = "the program did not start: " + pid.errorMessage().toStdString();
            return s;
        }
        // The process id is the reply's second argument; when it is missing, value(1) yields 0 and
        // the destructor kills nothing.
        s->serverPid = pid.arguments().value(1).toLongLong();
        // The log file named here is the one read at a failed step of the quarter-end script.
        if (!Ok(Call("LoadDatabaseMangager",
                     {qint32(0), QString(), QString::fromStdString(s->root + "/bench.log"), QString()}))) {
            s->why = "LoadDatabaseMangager failed";
            return s;
        }
        return s;
    }();
    return session.get();
}

// Each timed iteration is 1,000 blocking round trips, so one millisecond per iteration is one
// microsecond per call.
void BM_CheapCalls1000(benchmark::State& state) {
    Session* s = Start();
    if (!s->why.empty()) {
        state.SkipWithError(s->why.c_str());
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(Call("GetQstoneProcessID", {}));
}
BENCHMARK(BM_CheapCalls1000)->Unit(benchmark::kMillisecond);

void BM_QuarterEnd120(benchmark::State& state) {
    Session* s = Start();
    if (!s->why.empty()) {
        state.SkipWithError(s->why.c_str());
        return;
    }
    for (auto _ : state) {
        // The first reply argument is the document handle. A failed or empty reply gives 0, which
        // stops the chain below before any call uses it.
        const qint32 doc = Call("LoadTemplate", {qint32(s->templateId)}).arguments().value(0).toInt();
        // The && chain stops at the first step that fails, so CloseProjectDocument runs only when
        // every earlier step succeeded.
        const bool ok = doc > 0 && Ok(Call("LoadQuery", {doc, QString("/Bench/All"), qint32(s->templateId)})) &&
                        Ok(Call("AppendNewEvaluation", {doc, true, true, false})) && Ok(Call("FloodFillSDFs", {})) &&
                        Ok(Call("GenerateSummaryData", {QString("Bench Export"), QString("Bench"), false})) &&
                        Ok(Call("SaveDataTo", {doc, QString("/Bench/All - 03/31/2025")})) && Ok(Call("CloseProjectDocument", {doc}));
        if (!ok) {
            // The last 400 bytes of the program's log become the skip reason.
            QFile log(QString::fromStdString(s->root + "/bench.log"));
            log.open(QIODevice::ReadOnly);
            static std::string why;
            why = "a step of the script failed: " + log.readAll().right(400).toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
        // The cleanup is untimed, so each iteration measures only the script.
        state.PauseTiming();
        // The profile's record as it was; the export table empty again.
        QSqlQuery q;
        // Removes every record of the profile except the original, which takes out the one
        // SaveDataTo just created.
        s->db->Exec(q, "DELETE FROM PROFILE_DATA_TBL WHERE PROFILE_NAME = ? AND PROFILE_DATA_ID <> ?",
                    {QString("/Bench/All"), int(s->recordId)});
        s->db->Exec(q, "UPDATE PROFILE_DATA_TBL SET CONTENT = ? WHERE PROFILE_DATA_ID = ?",
                    {s->content, int(s->recordId)});
        // Empties the export table so the next GenerateSummaryData writes into an empty table
        // again.
        s->db->Exec(q, "DELETE FROM EXPORT_DATA_TBL");
        state.ResumeTiming();
    }
}
// A fixed three iterations, each of them a full quarter-end script.
BENCHMARK(BM_QuarterEnd120)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
