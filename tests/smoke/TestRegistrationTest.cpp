// Every test case ctest knows gets what its program was registered with (the
// whole environment, every label, the run's PostgreSQL cluster when it needs
// one), so `ctest -L` and `-LE` select what they say. Read from ctest itself,
// as a run sees the cases.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

namespace {

struct Case {
    QString name;
    QString program;
    bool server = false;  // a case on PostgreSQL (its filter ends in "/postgres")
    bool underBus = false;
    QStringList environment;
    QStringList labels;
    QStringList fixtures;
};

QStringList Strings(const QJsonValue& v) {
    QStringList out;
    if (v.isString()) out << v.toString();
    for (const QJsonValue& e : v.toArray()) out << e.toString();
    return out;
}

// The Google Test cases of this build, as `ctest --show-only=json-v1` lists them.
std::vector<Case> RegisteredCases(std::string& error) {
    QProcess ctest;
    ctest.setWorkingDirectory(QStringLiteral(QS_BUILD_DIR));
    ctest.start(QStringLiteral(QS_CTEST_COMMAND), {"--show-only=json-v1"});
    if (!ctest.waitForFinished(120000) || ctest.exitCode() != 0) {
        error = "ctest did not list the tests: " + ctest.readAllStandardError().toStdString();
        return {};
    }
    const QJsonDocument doc = QJsonDocument::fromJson(ctest.readAllStandardOutput());
    std::vector<Case> cases;
    for (const QJsonValue& t : doc.object().value("tests").toArray()) {
        const QJsonObject test = t.toObject();
        const QStringList command = Strings(test.value("command"));
        qsizetype filter = 0;
        while (filter < command.size() && !command[filter].startsWith("--gtest_filter=")) ++filter;
        if (filter == 0 || filter == command.size()) continue;
        Case c;
        c.name = test.value("name").toString();
        c.program = command[filter - 1].section('/', -1);
        c.server = command[filter].endsWith("/postgres");
        c.underBus = command[0].endsWith("/with-session-bus");
        for (const QJsonValue& p : test.value("properties").toArray()) {
            const QString property = p.toObject().value("name").toString();
            const QStringList value = Strings(p.toObject().value("value"));
            if (property == "ENVIRONMENT") c.environment = value;
            if (property == "LABELS") c.labels = value;
            if (property == "FIXTURES_REQUIRED") c.fixtures = value;
        }
        cases.push_back(c);
    }
    if (cases.empty()) error = "ctest lists no Google Test case";
    return cases;
}

// The names of the first few cases in a list of faults, and how many there are.
std::string Few(const QStringList& names) {
    return QString("%1 cases, among them:\n  %2\n").arg(names.size()).arg(names.mid(0, 8).join("\n  ")).toStdString();
}

class TestRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_cases = RegisteredCases(error);
        ASSERT_FALSE(m_cases.empty()) << error;
    }
    std::vector<Case> m_cases;
};

TEST_F(TestRegistration, EveryCaseGetsTheWholeEnvironment) {
    const QStringList expected = {"QT_QPA_PLATFORM=offscreen", "QS_BUILD_BIN_DIR=" QS_BUILD_DIR "/bin",
                                  "QS_TEST_DATA_DIR=" QS_SOURCE_DIR "/tests/data"};
    QStringList wrong;
    for (const Case& c : m_cases)
        if (c.environment != expected) wrong << c.name + " has {" + c.environment.join(", ") + "}";
    EXPECT_TRUE(wrong.isEmpty()) << Few(wrong);
}

// The cases of one program carry the same labels (the server cases add
// postgres), dbus where they run under a private bus, kernel for the kernel's.
TEST_F(TestRegistration, EveryCaseCarriesItsProgramsLabels) {
    std::map<QString, QStringList> firstOf;
    QStringList differ, noBus, noKernel;
    for (const Case& c : m_cases) {
        QStringList labels = c.labels;
        labels.removeAll("postgres");
        labels.sort();
        const auto [it, first] = firstOf.emplace(c.program, labels);
        if (!first && it->second != labels)
            differ << c.name + " {" + labels.join(", ") + "} beside {" + it->second.join(", ") + "}";
        if (c.underBus != c.labels.contains("dbus")) noBus << c.name;
        if (c.program.startsWith("test_kernel_") && !c.labels.contains("kernel")) noKernel << c.name;
    }
    EXPECT_TRUE(differ.isEmpty()) << Few(differ);
    EXPECT_TRUE(noBus.isEmpty()) << "dbus is the label of exactly the cases under a private bus: " << Few(noBus);
    EXPECT_TRUE(noKernel.isEmpty()) << Few(noKernel);
}

TEST_F(TestRegistration, ServerCasesUseTheRunsCluster) {
    QStringList wrong;
    int server = 0;
    for (const Case& c : m_cases) {
        server += c.server;
        if (c.server != c.labels.contains("postgres") || c.server != (c.fixtures == QStringList{"pgcluster"}))
            wrong << c.name + " labels {" + c.labels.join(", ") + "} fixtures {" + c.fixtures.join(", ") + "}";
    }
    EXPECT_GT(server, 0);
    EXPECT_TRUE(wrong.isEmpty()) << Few(wrong);
}

}  // namespace
