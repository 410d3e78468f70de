// The program ends cleanly however it is ended: by a termination signal (a
// logout, a service manager, kill), an interrupt (Ctrl+C in its terminal), a
// hang-up (its terminal closing), its session bus going away, or a script's
// close. Each case starts qstone as its own process, offscreen, on a session
// bus of its own that the case can take away, has one scripting call
// answered (and a project or a database opened where the row says so), then
// ends it that way: the program must exit with status 0, not die of a signal,
// and print no sanitizer report. Work left open at the end (a server
// document, a project, a database connection) is what the way out must
// tear down in order.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>
#include <ostream>
#include <string>

#include "DatabaseTestFixture.h"
#include "InstalledWorkstation.h"
#include "TestEnvironment.h"

namespace {

const QString kService = QStringLiteral("org.quillstone.Quillstone_QSEE");
const QString kPath = QStringLiteral("/org/quillstone/Application");

// A session bus of one case alone: a dbus-daemon the case starts and may
// stop while the program is connected to it.
class CaseBus {
public:
    explicit CaseBus(const std::string& dir) {
        const std::string conf = dir + "/bus.conf";
        qs::test::WriteFile(conf, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:tmpdir=" +
                                      dir +
                                      "</listen>"
                                      "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                      "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                        QStringLiteral("--config-file=") + QString::fromStdString(conf)});
        if (!m_daemon.waitForStarted(10000)) return;
        (void)QTest::qWaitFor([this] { return m_daemon.canReadLine() || m_daemon.state() != QProcess::Running; }, 10000);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (m_address.isEmpty()) return;
        m_name = QStringLiteral("case-bus-%1").arg(m_daemon.processId());
        m_connected = QDBusConnection::connectToBus(m_address, m_name).isConnected();
    }
    ~CaseBus() {
        Stop();
        QDBusConnection::disconnectFromBus(m_name);
    }
    CaseBus(const CaseBus&) = delete;
    CaseBus& operator=(const CaseBus&) = delete;

    bool IsUp() const { return m_connected; }
    const QString& Address() const { return m_address; }
    QDBusConnection Connection() const { return QDBusConnection(m_name); }
    // The bus goes as a session's bus does at logout.
    void Stop() {
        if (m_daemon.state() == QProcess::NotRunning) return;
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(10000)) m_daemon.kill();
        m_daemon.waitForFinished(10000);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QString m_name;
    bool m_connected = false;
};

enum class Way { Terminate, Interrupt, HangUp, BusGone, ScriptClose };
enum class Start { ForAScript, ByAPerson };

struct Ending {
    const char* name;
    Start start;
    Way way;
};
void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

// The program, started offscreen on its own bus and workstation, and ended.
class ProgramUnderTest {
public:
    // Fails the test when the program does not come up on the bus.
    void StartOn(const CaseBus& bus, Start start, const std::string& ipcName) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Names of shared memory may not hold the "/" of a parameterised name.
        env.insert(QStringLiteral("QS_IPC_NAMESPACE"), QString::fromStdString(ipcName));
        env.remove(QStringLiteral("QS_INSTALL_DIR"));
        m_process.setProcessEnvironment(env);
        m_process.start(QString::fromStdString(qs::test::BinDir() + "/qstone"),
                        start == Start::ForAScript ? QStringList{QStringLiteral("/Automation")} : QStringList{});
        ASSERT_TRUE(m_process.waitForStarted(10000));
        QDBusConnection connection = bus.Connection();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return connection.interface()->isServiceRegistered(kService) ||
                       m_process.state() == QProcess::NotRunning;
            },
            120000));
        ASSERT_EQ(m_process.state(), QProcess::Running) << Output();
    }

    QDBusMessage Call(const CaseBus& bus, const QString& method, const QVariantList& args) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, method);
        call.setArguments(args);
        return bus.Connection().call(call, QDBus::Block, 120000);
    }

    void Signal(int signal) { ::kill(pid_t(m_process.processId()), signal); }

    // Waits for the end; a sanitizer's leak check at exit takes seconds.
    bool Running() const { return m_process.state() == QProcess::Running; }
    bool Ended() { return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(180000); }
    bool EndedByASignal() const { return m_process.exitStatus() == QProcess::CrashExit; }
    int ExitCode() const { return m_process.exitCode(); }
    const std::string& Output() {
        m_output += m_process.readAllStandardError().toStdString();
        return m_output;
    }
    ~ProgramUnderTest() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    QProcess m_process;
    std::string m_output;
};

bool HasSanitizerReport(const std::string& output) {
    return output.find("Sanitizer") != std::string::npos || output.find("runtime error:") != std::string::npos;
}

// Ends the program the case's way and checks how it ended.
void EndAndCheck(ProgramUnderTest& program, CaseBus& bus, Start start, Way way) {
    switch (way) {
    case Way::Terminate: program.Signal(SIGTERM); break;
    case Way::Interrupt: program.Signal(SIGINT); break;
    case Way::HangUp: program.Signal(SIGHUP); break;
    case Way::BusGone:
        // A program started for a script ends with its bus. One a person
        // started stays with its person, its windows and its work (the
        // program looks for a lost bus each second): the logout's signal
        // that follows ends it.
        bus.Stop();
        if (start == Start::ByAPerson) {
            QTest::qWait(3000);
            ASSERT_TRUE(program.Running()) << "ended " << program.ExitCode() << " without its bus\n" << program.Output();
            program.Signal(SIGTERM);
        }
        break;
    case Way::ScriptClose:
        // The program ends inside the call: no answer comes.
        program.Call(bus, QStringLiteral("SoftCloseQstoneProcess"), {});
        break;
    }
    ASSERT_TRUE(program.Ended()) << program.Output();
    const std::string& output = program.Output();
    EXPECT_FALSE(program.EndedByASignal()) << "signal " << program.ExitCode() << "\n" << output;
    EXPECT_EQ(program.ExitCode(), 0) << output;
    EXPECT_FALSE(HasSanitizerReport(output)) << output;
}

class ProgramEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(ProgramEnding, EndsWithStatusZero) {
    const Ending& e = GetParam();
    std::string root;
    qs::install::Layout layout;
    qs::test::InstallFreshWorkstation("end", root, layout, 2);
    if (HasFatalFailure()) return;
    CaseBus bus(qs::test::MakeTempDir("bus"));
    ASSERT_TRUE(bus.IsUp());
    ProgramUnderTest program;
    program.StartOn(bus, e.start, "qsend" + std::to_string(::getpid()) + "_" + e.name);
    if (HasFatalFailure()) return;

    const QDBusMessage shown = program.Call(bus, QStringLiteral("ShowServerWindow"), {QVariant(false)});
    ASSERT_EQ(shown.type(), QDBusMessage::ReplyMessage) << shown.errorMessage().toStdString();
    EndAndCheck(program, bus, e.start, e.way);
}

const Ending kEndings[] = {
    {"script_term", Start::ForAScript, Way::Terminate},
    {"script_int", Start::ForAScript, Way::Interrupt},
    {"script_hup", Start::ForAScript, Way::HangUp},
    {"script_bus_gone", Start::ForAScript, Way::BusGone},
    {"script_close", Start::ForAScript, Way::ScriptClose},
    {"person_term", Start::ByAPerson, Way::Terminate},
    {"person_int", Start::ByAPerson, Way::Interrupt},
    {"person_hup", Start::ByAPerson, Way::HangUp},
    {"person_bus_gone", Start::ByAPerson, Way::BusGone},
    {"person_close", Start::ByAPerson, Way::ScriptClose},
};

INSTANTIATE_TEST_SUITE_P(Ways, ProgramEnding, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// The same with the scripting server's database connected and a project of
// it open, on both engines: the project, the server document and the
// connection go inside the program's end, in order.
class ProgramEndingWithDatabase : public qs::test::DatabaseTest {};

TEST_P(ProgramEndingWithDatabase, EndsWithStatusZero) {
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    const Ending endings[] = {
        {"script_term", Start::ForAScript, Way::Terminate},
        {"script_bus_gone", Start::ForAScript, Way::BusGone},
        {"person_term", Start::ByAPerson, Way::Terminate},
        {"person_bus_gone", Start::ByAPerson, Way::BusGone},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        std::string root;
        qs::install::Layout layout;
        qs::test::InstallFreshWorkstation("enddb", root, layout, 2);
        if (HasFatalFailure()) return;
        CaseBus bus(qs::test::MakeTempDir("bus"));
        ASSERT_TRUE(bus.IsUp());
        ProgramUnderTest program;
        program.StartOn(bus, e.start,
                        "qsenddb" + std::to_string(::getpid()) + (IsServer() ? "pg_" : "lite_") + e.name);
        if (HasFatalFailure()) return;
        QVariantList database;
        if (IsServer()) {
            const qs::db::ConnectionSettings s = SettingsOf(login);
            database = {QVariant(2),
                        QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(s.host).arg(s.port).arg(s.database, s.user)};
        } else {
            database = {QVariant(1), m_adminSettings.file};
        }
        database << QString::fromStdString(root + "/script.log") << QString();
        const QDBusMessage loaded = program.Call(bus, QStringLiteral("LoadDatabaseMangager"), database);
        ASSERT_EQ(loaded.type(), QDBusMessage::ReplyMessage) << loaded.errorMessage().toStdString();
        ASSERT_TRUE(loaded.arguments().value(0).toBool()) << program.Output();
        const std::string copy = qs::test::MakeTempDir("prj") + "/gen.qs5";
        qs::test::WriteFile(copy, qs::test::ReadFile(qs::test::DataDir() + "/projects/gen.qs5"));
        const QDBusMessage opened =
            program.Call(bus, QStringLiteral("OpenQuillstoneFileForImport"), {QString::fromStdString(copy)});
        ASSERT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
        ASSERT_GT(opened.arguments().value(0).toInt(), 0) << qs::test::ReadFile(root + "/script.log");
        EndAndCheck(program, bus, e.start, e.way);
    }
}

QS_INSTANTIATE_ENGINES(ProgramEndingWithDatabase);

}  // namespace
