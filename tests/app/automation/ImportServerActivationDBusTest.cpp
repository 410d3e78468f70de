// The import server as a shell script meets it when Qstone is not running:
// the first call starts the program (hidden) through the bus, and the whole
// script runs in that process: create a file, put a table, save, close, and
// a damaged file refused.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include "Automation.h"
#include "InstalledWorkstation.h"
#include "TestEnvironment.h"

namespace {

constexpr char kService[] = "org.quillstone.Quillstone_Automation";

// The ten numbers of a project's structure, typed: the first call starts the
// program, and gdbus asks the program for a method's argument types for only
// three seconds. A program slower to come up (a loaded machine) gets the
// untyped numbers as 32-bit integers, and no OpenFile takes those.
QStringList Shape() {
    QStringList shape;
    for (const char* n : {"5", "12", "2015", "1", "5", "12", "12", "0", "2", "5"})
        shape << QStringLiteral("int16 ") + QLatin1String(n);
    return shape;
}

QString Call(const QString& method, const QStringList& args, int* exitCode = nullptr) {
    QProcess client;
    client.start("gdbus", QStringList{"call", "--session", "--timeout", "120", "--dest", kService, "--object-path",
                                      "/org/quillstone/Application", "--method",
                                      QString::fromLatin1(kService) + u'.' + method, "--"} +
                              args);
    EXPECT_TRUE(client.waitForStarted(10000));
    EXPECT_TRUE(client.waitForFinished(150000));
    if (exitCode) *exitCode = client.exitCode();
    return QString::fromUtf8(client.readAllStandardOutput()).trimmed() +
           QString::fromUtf8(client.readAllStandardError()).trimmed();
}

TEST(ImportServerActivation, AScriptStartsTheProgramAndRunsInIt) {
    std::string root;
    qs::install::Layout layout;
    qs::test::InstallFreshWorkstation("act", root, layout);
    // The program the bus starts sees the bus's environment: hand it this
    // test's folders.
    // A short wait for the end of the script (a minute for a person).
    qs::test::SetEnv("QS_AUTOMATION_IDLE_MS", "3000");
    ASSERT_TRUE(qs::automation::UpdateActivationEnvironment(
        {"QS_WINDOWS_DIR", "QS_MACHINE_DIR", "QS_DATA_DIR", "QS_USER_DIR", "QS_INSTALL_DIR", "QS_IPC_NAMESPACE",
         "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "HOME", "QT_QPA_PLATFORM", "QS_AUTOMATION_IDLE_MS"}));
    ASSERT_FALSE(qs::automation::IsServerRunning("Quillstone.Automation"));

    const QString dir = QString::fromStdString(qs::test::MakeTempDir("files"));
    const QString path = dir + "/Auto.qs5";
    const QString structure = "<@ai [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]>";
    const QStringList shape = Shape();
    EXPECT_EQ(Call("OpenFile", shape + QStringList{"'" + path + "'", structure, "false"}),
              "(1, <[0, 0, 0, 0, 0, 0, 0, 0, 0, 0]>, 1)");
    EXPECT_TRUE(qs::automation::IsServerRunning("Quillstone.Automation"));
    EXPECT_EQ(Call("PutData", {"1", "'auto.dat'", "'Net'", "'Paid Loss'", "<[[100.0, 150.0], [110.0]]>", "false"}),
              "(0,)");
    EXPECT_EQ(Call("SaveDocument", {"1", "''"}), "(true,)");
    EXPECT_EQ(Call("CloseProjectDocument", {"1"}), "(true,)");
    EXPECT_TRUE(QFileInfo(path).size() > 0);

    const QString damaged = dir + "/Damaged.qs5";
    qs::test::WriteFile(damaged.toStdString(), "not a project");
    EXPECT_EQ(Call("OpenFile", shape + QStringList{"'" + damaged + "'", structure, "false"}),
              "(-1, <[0, 0, 0, 0, 0, 0, 0, 0, 0, 0]>, 1)");
    EXPECT_EQ(qs::test::ReadFile(damaged.toStdString()), "not a project");
    EXPECT_EQ(Call("PutData", {"1", "'auto.dat'", "'Net'", "'Paid Loss'", "<[[1.0]]>", "false"}), "(-1,)");

    // Every failure left its line in the script log of the user's data folder.
    const std::string log = qs::test::ReadFile(root + "/data/automation.log");
    EXPECT_NE(log.find("  Unable to open file for import: " + damaged.toStdString()), std::string::npos) << log;
    EXPECT_NE(log.find("  Error while inserting data for Paid Loss[Net]: no open document has the handle 1"),
              std::string::npos)
        << log;

    // The script is over: the program does not stay behind, hidden, and
    // the user can start Qstone again.
    EXPECT_TRUE(QTest::qWaitFor([] { return !qs::automation::IsServerRunning("Quillstone.Automation"); }, 30000));
}

// While a client holds a project, the program waits for it however long.
TEST(ImportServerActivation, AProjectTheScriptHoldsKeepsTheProgram) {
    std::string root;
    qs::install::Layout layout;
    qs::test::InstallFreshWorkstation("hold", root, layout);
    qs::test::SetEnv("QS_AUTOMATION_IDLE_MS", "1000");
    ASSERT_TRUE(qs::automation::UpdateActivationEnvironment(
        {"QS_WINDOWS_DIR", "QS_MACHINE_DIR", "QS_DATA_DIR", "QS_USER_DIR", "QS_INSTALL_DIR", "QS_IPC_NAMESPACE",
         "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "HOME", "QT_QPA_PLATFORM", "QS_AUTOMATION_IDLE_MS"}));
    const QString path = QString::fromStdString(qs::test::MakeTempDir("files")) + "/Held.qs5";
    const QStringList shape = Shape();
    const QString opened =
        Call("OpenFile", shape + QStringList{"'" + path + "'", "<@ai [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]>", "false"});
    ASSERT_TRUE(opened.startsWith("(1, ")) << opened.toStdString();
    QTest::qWait(3000);
    EXPECT_TRUE(qs::automation::IsServerRunning("Quillstone.Automation"));
    EXPECT_EQ(Call("SaveDocument", {"1", "''"}), "(true,)");
    EXPECT_EQ(Call("CloseProjectDocument", {"1"}), "(true,)");
    EXPECT_TRUE(QTest::qWaitFor([] { return !qs::automation::IsServerRunning("Quillstone.Automation"); }, 30000));
}

}  // namespace
