// Scripts against the running program, as a department's client runs them:
// the program is started by the session bus for the scripting server's name
// and driven through its typed interface, on an SQLite file and on the test
// run's PostgreSQL cluster. Every result and the script log are checked;
// failures (an unknown handle, a missing template, a refused right, a
// damaged file, a missing print list) give the failure result and a log line
// and leave the run's data as it was.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <filesystem>

#include "Automation.h"
#include "CKDVVantor.h"
#include "CEnterprisePrintList.h"
#include "CFSLib.h"
#include "CFactorSet.h"
#include "CPrintList.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CSummExportList.h"
#include "ConnectionSettings.h"
#include "DatabaseTestFixture.h"
#include "DatabaseVantor.h"
#include "FactorLibraryStore.h"
#include "ProjectFixtures.h"
#include "PrintContext.h"
#include "QsEnvironment.h"
#include "WriterCases.h"
#include "QsProfile.h"
#include "TestEnvironment.h"
#include "startup/Installation.h"

using qs::test::DatabaseTest;

namespace {

// Id of the paid triangle. It is stored in the print list and the export list and passed to
// ShowDataWindow, whose log line shows it as 101000001.
constexpr QSID kPaid = 101000001;
constexpr double kEval = 45657;  // 12/31/2024
// The service name doubles as the interface name; kPath is the object the calls go to.
const QString kService = QStringLiteral("org.quillstone.Quillstone_QSEE");
const QString kInterface = kService;
const QString kPath = QStringLiteral("/org/quillstone/Application");

// Wrap values in exact D-Bus types: qint32 as "i", qint16 as "n", bool as "b" and string as "s".
// The interface refuses a call whose argument types differ, so each argument must carry its own
// type; N narrows with a cast.
QVariant I(int v) { return QVariant::fromValue<qint32>(v); }
QVariant N(int v) { return QVariant::fromValue<qint16>(static_cast<qint16>(v)); }
QVariant B(bool v) { return QVariant::fromValue<bool>(v); }
QVariant S(const QString& v) { return QVariant::fromValue<QString>(v); }

// ok is true only for a method reply. out holds every out value in order, result first. Value(i)
// gives an invalid QVariant when out is shorter.
struct Reply {
    bool ok = false;
    QVariantList out;
    QString error;
    QVariant Value(int i = 0) const { return out.value(i); }
};

class QuarterEndScript : public DatabaseTest {
protected:
    // Order matters: the database fixture, then the installed directories, then the analyst, the
    // grant and the stored data. ASSERTs inside the helpers return only from them, hence the
    // HasFatalFailure checks.
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        InstallWorkstation();
        if (HasFatalFailure()) return;
        m_login = AddAnalyst("ann", "Auto", "/Auto/East");
        ASSERT_TRUE(Admin().Grant("Auto", qs::db::DatabaseAdmin::KindFromText("print-lists"), 7));
        StoreRunData();
        if (HasFatalFailure()) return;
        // The bus starts the program with these (not the bus's own environment).
        ASSERT_TRUE(qs::automation::UpdateActivationEnvironment(
            {"QS_WINDOWS_DIR", "QS_MACHINE_DIR", "QS_DATA_DIR", "QS_USER_DIR", "QS_IPC_NAMESPACE", "XDG_DATA_HOME",
             "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "HOME", "TMPDIR", "QT_QPA_PLATFORM", "QS_DBUS_SERVICE_DIR",
             "PGPASSWORD"}));
    }
    // Kills the program only when it is registered and reports a positive pid as its second value.
    // kill with 0 or a negative pid would signal a whole process group.
    void TearDown() override {
        // The program ends at once; nothing it holds is needed afterwards.
        if (QDBusConnection::sessionBus().interface()->isServiceRegistered(kService)) {
            const Reply pid = Call("GetQstoneProcessID", {});
            if (pid.ok && pid.out.size() == 2 && pid.out[1].toInt() > 0) ::kill(pid.out[1].toInt(), SIGKILL);
        }
        DatabaseTest::TearDown();
    }

    // Every program directory is placed under a per-test temp root. The IPC namespace joins the
    // pid and the test name, so runs and tests do not share one.
    void InstallWorkstation() {
        m_root = QString::fromStdString(qs::test::MakeTempDir("qsee"));
        const std::string root = m_root.toStdString();
        qs::test::SetEnv("QS_WINDOWS_DIR", root + "/windows");
        qs::test::SetEnv("QS_MACHINE_DIR", root + "/machine");
        qs::test::SetEnv("QS_DATA_DIR", root + "/data");
        qs::test::SetEnv("XDG_DATA_HOME", root + "/xdg");
        qs::test::SetEnv("QS_DBUS_SERVICE_DIR", root + "/services");
        qs::test::SetEnv("QS_IPC_NAMESPACE", "qsee" + std::to_string(::getpid()) + "_" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        qs::install::Options o;
        o.mode = 2;
        o.systemDirectory = qs::test::BinDir();
        std::vector<std::string> warnings;
        // Fills m_layout, whose filesPath and workingDirectory later tests use to find exported
        // files.
        ASSERT_TRUE(qs::install::Install(o, m_layout, warnings));
        // The summary export's table.
        qs::profile::WriteString(root + "/windows/dbdata.ini", "SUMMARY DATA", "Table Name", "EXPORT_DATA_TBL");
        m_log = m_root + "/logs/quarter.log";
    }

    // The template, the profile's data, a print list and a summary export
    // list, stored as the department stored them.
    void StoreRunData() {
        // Works on a copy so opening and saving never touch the shared gen.qs5.
        const std::string copy = m_root.toStdString() + "/auto.qs5";
        qs::test::WriteFile(copy, qs::test::ReadFile(qs::test::DataDir() + "/projects/gen.qs5"));
        auto doc = std::make_unique<CProjectDoc>();
        doc->m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc->OnOpenDocument(QString::fromStdString(copy)));
        // Bound as the analyst, so stored records carry the analyst's rights and group.
        std::shared_ptr<IKDVDatabaseManager> manager = Connect(m_login);
        ASSERT_TRUE(manager);
        ASSERT_GE(doc->InitWithDatabaseManager(&manager), 0) << doc->DatabaseError().toStdString();
        auto* vantor = dynamic_cast<qs::db::DatabaseVantor*>(doc->GetProject()->GetCKDVVantor());
        ASSERT_NE(vantor, nullptr);
        // A fill needs a rule to fill by.
        ASSERT_TRUE(qs::test::AddAverageFillRule(*doc->GetProject()));
        vantor->Template().SetName("Auto Quarterly");
        ASSERT_TRUE(vantor->Template().SaveAs(true)) << vantor->Template().GetLastError();
        // The saved template's id is what every script passes to LoadTemplate and LoadQuery.
        m_template = vantor->Template().GetID();
        vantor->Data().SetStructID(m_template);
        // One profile record at kEval, so a fresh run's ProfileRecords("/Auto/East") is 1.
        vantor->Data().SetProfile("/Auto/East");
        vantor->Data().SetEvalDate(kEval);
        ASSERT_TRUE(vantor->Data().SaveAs(true)) << vantor->Data().GetLastError();

        qs::print::PrintContext printing;
        printing.fileStorage = false;
        std::unique_ptr<CPrintList> made = CPrintList::createNewPrintList(doc.get(), printing);
        auto* list = dynamic_cast<CEnterprisePrintList*>(made.get());
        ASSERT_NE(list, nullptr);
        // A single entry, the paid triangle, printed by the test that prints "Quarter Triangles".
        list->addEntry(kPaid, "Paid Loss");
        ASSERT_TRUE(list->saveToDatabase(0, "Quarter Triangles", "the paid triangle"));

        CSummExportList exportList;
        exportList.SetProject(doc->GetProject());
        exportList.m_strName = "Quarter Export";
        exportList.m_arrTableIds = {kPaid};
        exportList.m_arrTableNames = {"Paid Loss"};
        ASSERT_EQ(exportList.CreateSummExportList(), 1);
        // Both marks are cleared before the document is released.
        doc->SetModifiedFlag(FALSE);
        doc->GetProject()->SetModifiedFlag(false);
        doc.reset();
    }

    // The database as a script names it.
    QVariantList Database() const {
        // Arguments of LoadDatabaseMangager: mode, connection text, log path, empty text. SQLite
        // passes mode 1 and the file; a server passes mode 2 and a "host=… port=… dbname=… user=…"
        // text built from the analyst's settings.
        if (!IsServer()) return {I(1), S(m_adminSettings.file), S(m_log), S(QString())};
        const qs::db::ConnectionSettings s = SettingsOf(m_login);
        return {I(2),
                S(QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(s.host).arg(s.port).arg(s.database, s.user)),
                S(m_log), S(QString())};
    }

    // Blocks for up to two minutes by default. A timeout or a D-Bus error gives ok false with the
    // error text.
    Reply Call(const QString& method, const QVariantList& args, int timeoutMs = 120000) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
        call.setArguments(args);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, timeoutMs);
        Reply r;
        r.ok = reply.type() == QDBusMessage::ReplyMessage;
        r.out = reply.arguments();
        r.error = reply.errorMessage();
        return r;
    }
    // A call whose (first) result is checked; returns it.
    QVariant Expect(const QString& method, const QVariantList& args, const QVariant& expected) {
        const Reply r = Call(method, args);
        EXPECT_TRUE(r.ok) << method.toStdString() << ": " << r.error.toStdString();
        EXPECT_EQ(r.Value(), expected) << method.toStdString() << "\n" << Log().toStdString();
        return r.Value();
    }
    // Handles are positive; a failed call yields 0, so later calls on it fail rather than hit
    // another document.
    long Handle(const QString& method, const QVariantList& args) {
        const Reply r = Call(method, args);
        EXPECT_TRUE(r.ok) << method.toStdString() << ": " << r.error.toStdString();
        EXPECT_GT(r.Value().toInt(), 0) << method.toStdString() << "\n" << Log().toStdString();
        return r.Value().toInt();
    }

    QString Log() const {
        QFile f(m_log);
        // A missing log reads as empty, so a run that wrote nothing counts zero lines.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The log's lines without their time stamps ("%X  "), empty lines dropped.
    QStringList LogLines() const {
        QStringList lines;
        for (const QString& line : Log().split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype at = line.indexOf(QStringLiteral("  "));
            lines << (at >= 0 && at < 12 && line.at(0).isDigit() ? line.mid(at + 2) : line);
        }
        return lines;
    }
    long LogLineCount() const { return LogLines().size(); }
    // The log only grows, so the lines past a count taken before a call are that call's own.
    QStringList NewLines(qsizetype from) const { return LogLines().mid(from); }

    // Returns -1 when the query gave no row.
    int ProfileRecords(const QString& profile) {
        QSqlQuery q;
        EXPECT_TRUE(AdminDb().Exec(q, "SELECT COUNT(*) FROM PROFILE_DATA_TBL WHERE PROFILE_NAME = ?", {profile}));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // The stored content of a profile's record at one evaluation date (empty for none).
    QByteArray ProfileContent(const QString& profile, double date) {
        QSqlQuery q;
        EXPECT_TRUE(AdminDb().Exec(
            q, "SELECT CONTENT FROM PROFILE_DATA_TBL WHERE PROFILE_NAME = ? AND EVAL_DATE BETWEEN ? AND ?",
            {profile, date - 0.5, date + 0.5}));
        return q.next() ? q.value(0).toByteArray() : QByteArray();
    }
    int ExportRows() {
        QSqlQuery q;
        EXPECT_TRUE(AdminDb().Exec(q, "SELECT COUNT(*) FROM EXPORT_DATA_TBL")) << AdminDb().LastError().toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    }

    QString m_root, m_log, m_login;
    qs::install::Layout m_layout;
    long m_template = 0;
};

TEST_P(QuarterEndScript, RunsTheQuarterEndOfAProfile) {
    // All-zero login values are the account's own, which a later test shows the manager accepts.
    Expect("SetLoginSecurityInfo", {I(0), I(0), I(0), N(0), N(0), N(0)}, B(true));
    Expect("LoadDatabaseMangager", Database(), B(true));
    const long doc = Handle("LoadTemplate", {I(m_template)});
    Expect("LoadQuery", {I(doc), S("/Auto/East"), I(m_template)}, B(true));
    // Snapshot of the stored quarter, compared after the save to show it was not overwritten.
    const QByteArray lastQuarter = ProfileContent("/Auto/East", kEval);
    ASSERT_FALSE(lastQuarter.isEmpty());
    Expect("AppendNewEvaluation", {I(doc), B(true), B(true), B(false)}, B(true));
    // FloodFillSDFs takes no handle; it works on the document the script last loaded.
    Expect("FloodFillSDFs", {}, B(true));
    Expect("Print", {S("Quarter Triangles")}, B(true));
    const QString pdf = QString::fromStdString(m_layout.filesPath) + "/Quarter Triangles.pdf";
    EXPECT_TRUE(QFileInfo(pdf).size() > 1000) << pdf.toStdString();
    Expect("GenerateSummaryData", {S("Quarter Export"), S("Quarter"), B(false)}, B(true));
    EXPECT_GT(ExportRows(), 0);
    // The rolled-forward data is saved as the next quarter's record; the
    // quarter it came from stays as it was.
    const Reply saved = Call("SaveDataTo", {I(doc), S("/Auto/East - 03/31/2025")});
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_EQ(saved.out, (QVariantList{true, false})) << Log().toStdString();
    // Two records: the original at kEval and the new one 90 days later.
    EXPECT_EQ(ProfileRecords("/Auto/East"), 2);
    EXPECT_EQ(ProfileContent("/Auto/East", kEval), lastQuarter);
    const QByteArray nextQuarter = ProfileContent("/Auto/East", kEval + 90);  // 03/31/2025
    EXPECT_FALSE(nextQuarter.isEmpty());
    EXPECT_NE(nextQuarter, lastQuarter);
    Expect("QuillstonePostProcess", {I(doc), I(44)}, B(true));
    const Reply end = Call("AtTheEndOfLastScript", {I(doc)});
    ASSERT_TRUE(end.ok) << end.error.toStdString();
    EXPECT_EQ(end.out, (QVariantList{true, false}));
    Expect("CloseProjectDocument", {I(doc)}, B(true));
    Expect("UnloadDatabaseMangager", {}, B(true));

    // Every line the run wrote, in order: the fill's report, the summary
    // export's head and count, the totals; nothing else.
    QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 6) << Log().toStdString();
    const int rows = ExportRows();
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("%1 records written  |  Time_Stamp = ").arg(rows)))
        << lines[4].toStdString();
    lines.removeAt(4);
    EXPECT_EQ(
        lines,
        (QStringList{"Selected Development Factors Flood Fill Operation Completed!", "Table Name:  EXPORT_DATA_TBL",
                     "Export Name: Quarter", "Export Type: All diagonals",
                     QStringLiteral("Script Command Export Totals:  %1 record(s)  |  1 permutation(s)").arg(rows)}));
}

// Another program holds the database past the wait while a script exports
// (the program's own wait, ten seconds): with the export table held the
// export answers FALSE, says busy in plain words and leaves no row; with the
// export lists' table held (an SQLite file held whole) it says busy, never
// that the list is not in the database. Once the lock ends the same export
// writes all its rows.
TEST_P(QuarterEndScript, ABusyDatabaseStopsTheExportAndTheSameExportLaterWritesAll) {
    Expect("LoadDatabaseMangager", Database(), B(true));
    const long doc = Handle("LoadTemplate", {I(m_template)});
    Expect("LoadQuery", {I(doc), S("/Auto/East"), I(m_template)}, B(true));
    // A PostgreSQL LOCK TABLE holds only inside a transaction, hence the BEGIN below. SQLite's
    // BEGIN EXCLUSIVE holds the whole file, both tables at once.
    const QStringList holds = IsServer() ? QStringList{"LOCK TABLE EXPORT_DATA_TBL IN ACCESS EXCLUSIVE MODE",
                                                       "LOCK TABLE SUMMARY_EXPORT_LIST_TBL IN ACCESS EXCLUSIVE MODE"}
                                         : QStringList{"BEGIN EXCLUSIVE"};
    for (const QString& hold : holds) {
        SCOPED_TRACE(hold.toStdString());
        // Taken before the hold, so only the failed export's lines are examined.
        const qsizetype from = LogLineCount();
        {
            // A connection other than the program's, so its lock makes the program wait.
            QSqlQuery other(AdminDb().Database());
            if (IsServer()) {
                ASSERT_TRUE(other.exec("BEGIN"));
            }
            ASSERT_TRUE(other.exec(hold)) << other.lastError().text().toStdString();
            // The program gives up while the lock is still held and answers FALSE.
            Expect("GenerateSummaryData", {S("Quarter Export"), S("Quarter"), B(false)}, B(false));
            // Releases the hold before the next pass and the final export.
            EXPECT_TRUE(other.exec(IsServer() ? "ROLLBACK" : "COMMIT"));
        }
        const QString told = NewLines(from).join(u'\n');
        EXPECT_TRUE(told.contains(QString::fromUtf8(qs::db::kBusyText))) << told.toStdString();
        // The busy line must be the program's own wording, with no driver text and no claim that
        // the list is missing.
        for (const char* wrong : {"not in the database", "lock timeout", "database is locked", "QPSQL", "mismatch"})
            EXPECT_FALSE(told.contains(QLatin1String(wrong), Qt::CaseInsensitive)) << wrong << "\n" << told.toStdString();
        EXPECT_EQ(ExportRows(), 0);
    }
    // With no lock left the same list and name export in full.
    Expect("GenerateSummaryData", {S("Quarter Export"), S("Quarter"), B(false)}, B(true));
    const int rows = ExportRows();
    EXPECT_GT(rows, 0);
    EXPECT_TRUE(Log().contains(QStringLiteral("%1 records written").arg(rows))) << Log().toStdString();
    Expect("CloseProjectDocument", {I(doc)}, B(true));
    Expect("UnloadDatabaseMangager", {}, B(true));
}

TEST_P(QuarterEndScript, FailuresGiveTheFailureResultAndALogLineAndLoseNothing) {
    Expect("LoadDatabaseMangager", Database(), B(true));
    const long doc = Handle("LoadTemplate", {I(m_template)});
    Expect("LoadQuery", {I(doc), S("/Auto/East"), I(m_template)}, B(true));
    // Record count before the failures; it must be unchanged after them.
    const int records = ProfileRecords("/Auto/East");

    struct Case {
        const char* what;
        QString method;
        QVariantList args;
        QVariant result;
        QString line;  // a log line the failure writes
    };
    // A file of 4096 'x' bytes, which cannot be read as a project.
    const QString bad = m_root + "/damaged.qs5";
    qs::test::WriteFile(bad.toStdString(), std::string(4096, 'x'));
    const std::vector<Case> cases = {
        {"bad handle",
         "SaveData",
         {I(doc + 1000)},
         B(false),
         QStringLiteral("[SaveData] No open document has the handle %1.").arg(doc + 1000)},
        {"bad handle",
         "AppendNewEvaluation",
         {I(doc + 1000), B(true), B(true), B(false)},
         B(false),
         QStringLiteral("[AppendNewEvaluation] No open document has the handle %1.").arg(doc + 1000)},
        {"missing template",
         "LoadTemplate",
         {I(m_template + 77)},
         I(0),
         QStringLiteral("Template %1 could not be loaded.").arg(m_template + 77)},
        {"refused right",
         "SaveDataTo",
         {I(doc), S("/West/North - 12/31/2024")},
         B(false),
         QStringLiteral("Error while Saving Data To")},
        {"damaged file",
         "OpenQuillstoneFileForImport",
         {S(bad)},
         I(0),
         QStringLiteral("Unknown error while performing [Quillstone File Import]")},
        {"missing print list",
         "Print",
         {S("No Such List")},
         B(false),
         QStringLiteral("Printing of No Such List failed: the print list is missing or could not be printed.")},
        {"unknown file type",
         "QSEEBatchFileExport",
         {S("EXCEL"), S("")},
         B(false),
         QStringLiteral("Bypassing File Export for this premutation!  For reason, see error in earlier log entry.")},
        {"no profile in the text",
         "SaveDataTo",
         {I(doc), S("/Auto/East 12/31/2024")},
         B(false),
         QStringLiteral("Error while Saving Data To")},
        {"unknown table",
         "TableMathWithValue",
         {I(doc), S("No Table - NET"), S("ADD"), QVariant(1.0)},
         B(false),
         QStringLiteral("Error while performing Table Math with value")},
        {"unknown operation",
         "TableMathWithValue",
         {I(doc), S("Paid Loss - net"), S("POWER"), QVariant(1.0)},
         B(false),
         QStringLiteral("Error while performing Table Math with value- failed while verifying the type of operation.")},
        // The template sets a rule for the selected factors only: the other
        // fills have nothing to fill by, and say so.
        {"no interpolated rule",
         "FloodFillInterpolatedSDFs",
         {},
         B(false),
         QStringLiteral("Nothing was filled: no exhibit has an interpolated flood fill rule. Set one in the "
                        "Interpolated Development Factors Flood Fill Settings.")},
        {"no ultimates option",
         "FloodFillUltimate",
         {},
         B(false),
         QStringLiteral("Nothing was filled: no summary has a selected estimate to fill its ultimates from. Choose "
                        "one in the Ultimates Flood Fill Options.")},
    };
    // Failures come back as normal replies carrying failure values, not as D-Bus errors, so r.ok
    // must hold. contains on the line list needs one whole line to equal the expected text.
    for (const Case& c : cases) {
        const qsizetype before = LogLineCount();
        const Reply r = Call(c.method, c.args);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error.toStdString();
        EXPECT_EQ(r.Value(), c.result) << c.what;
        EXPECT_TRUE(NewLines(before).contains(c.line)) << c.what << "\n" << Log().toStdString();
    }
    // The refused save stored nothing; the profile's record is as it was.
    EXPECT_EQ(ProfileRecords("/West/North"), 0);
    EXPECT_EQ(ProfileRecords("/Auto/East"), records);
    // The document the script holds is still there and can be saved.
    Expect("SaveData", {I(doc)}, B(true));
    Expect("CloseProjectDocument", {I(doc)}, B(true));
    // A closed document's handle names nothing any more.
    Expect("CloseProjectDocument", {I(doc)}, B(false));
}

// One call of a table: its result and the lines it adds to the log (none
// when empty).
struct Step {
    // lines are compared exactly, so an empty list means the call added nothing to the log.
    QString method;
    QVariantList args;
    QVariant result;
    QStringList lines;
};

// The quarter-end of one profile twice in a row, as a script runs it each
// quarter: each run loads what the one before stored (its latest
// evaluation, a quarter larger than the template) and adds the next.
TEST_P(QuarterEndScript, AQuarterEndRunsAgainTheNextQuarter) {
    Expect("LoadDatabaseMangager", Database(), B(true));
    // Each pass loads the newest stored evaluation, grows it by one and saves it under the next
    // date.
    const char* const next[] = {"/Auto/East - 03/31/2025", "/Auto/East - 06/30/2025"};
    for (const char* quarter : next) {
        const long doc = Handle("LoadTemplate", {I(m_template)});
        Expect("LoadQuery", {I(doc), S("/Auto/East"), I(m_template)}, B(true));
        Expect("AppendNewEvaluation", {I(doc), B(true), B(true), B(false)}, B(true));
        const Reply saved = Call("SaveDataTo", {I(doc), S(quarter)});
        ASSERT_TRUE(saved.ok) << saved.error.toStdString();
        EXPECT_EQ(saved.out, (QVariantList{true, false})) << quarter << "\n" << Log().toStdString();
        Expect("CloseProjectDocument", {I(doc)}, B(true));
    }
    // The original record plus one per pass.
    EXPECT_EQ(ProfileRecords("/Auto/East"), 3);
    // The third quarter loads too, and Save Data writes it back in place.
    const long doc = Handle("LoadTemplate", {I(m_template)});
    Expect("LoadQuery", {I(doc), S("/Auto/East"), I(m_template)}, B(true));
    // Adding 1 to the table gives the save a change to store.
    Expect("TableMathWithValue", {I(doc), S("Paid Loss - net"), S("add"), QVariant(1.0)}, B(true));
    // kEval + 181 is the 06/30/2025 record written by the second pass.
    const QByteArray before = ProfileContent("/Auto/East", kEval + 181);  // 06/30/2025
    ASSERT_FALSE(before.isEmpty());
    Expect("SaveData", {I(doc)}, B(true));
    // The content changes while the count stays 3, so SaveData wrote over the loaded record.
    EXPECT_NE(ProfileContent("/Auto/East", kEval + 181), before);
    EXPECT_EQ(ProfileRecords("/Auto/East"), 3);
    Expect("CloseProjectDocument", {I(doc)}, B(true));
}

// A user whose group may only read profile data: the script's saves are
// refused with the reason in the log and the record stays as it was.
TEST_P(QuarterEndScript, SavesOfAUserWithoutTheUpdateRightAreRefused) {
    // Narrows the group's right on profile data to read only.
    ASSERT_TRUE(Admin().Grant("Auto", qs::db::kKindProfileData, qs::db::kPermissionRead));
    const QByteArray stored = ProfileContent("/Auto/East", kEval);
    Expect("LoadDatabaseMangager", Database(), B(true));
    const long doc = Handle("LoadTemplate", {I(m_template)});
    Expect("LoadQuery", {I(doc), S("/Auto/East"), I(m_template)}, B(true));
    Expect("TableMathWithValue", {I(doc), S("Paid Loss - net"), S("add"), QVariant(1.0)}, B(true));
    qsizetype before = LogLineCount();
    Expect("SaveData", {I(doc)}, B(false));
    EXPECT_TRUE(NewLines(before).join(u'\n').contains("update right on profile data")) << Log().toStdString();
    before = LogLineCount();
    const Reply to = Call("SaveDataTo", {I(doc), S("/Auto/East - 03/31/2025")});
    // Both the result and the by-reference flag are false.
    EXPECT_EQ(to.out, (QVariantList{false, false}));
    EXPECT_TRUE(NewLines(before).join(u'\n').contains("update right on profile data")) << Log().toStdString();
    // Neither save added or changed a record.
    EXPECT_EQ(ProfileRecords("/Auto/East"), 1);
    EXPECT_EQ(ProfileContent("/Auto/East", kEval), stored);
    Expect("CloseProjectDocument", {I(doc)}, B(true));
}

// Calls that did nothing say so in the log; a script's long argument is
// not copied whole into it.
TEST_P(QuarterEndScript, CallsThatDidNothingSaySoAndLongArgumentsAreCut) {
    Expect("LoadDatabaseMangager", Database(), B(true));
    const long doc = Handle("LoadTemplate", {I(m_template)});
    Expect("LoadQuery", {I(doc), S("/Auto/East"), I(m_template)}, B(true));
    // A handle no open document has.
    const long gone = doc + 1000;
    const std::vector<Step> steps = {
        {"AtTheEndOfLastScript",
         {I(gone)},
         B(false),
         {QStringLiteral("[AtTheEndOfLastScript] No open document has the handle %1.").arg(gone)}},
        {"AtTheEndOfLastPermutation",
         {I(gone)},
         B(false),
         {QStringLiteral("[AtTheEndOfLastPermutation] No open document has the handle %1.").arg(gone)}},
        {"AddProjectDocumentToProjectDocument",
         {I(doc), I(doc)},
         B(false),
         {"Script [Add Project Document] Failed",
          QStringLiteral("A project document cannot be added to itself (handle %1).").arg(doc)}},
        {"GenerateSummaryData",
         {S("No Such List"), S("Quarter"), B(false)},
         B(false),
         {"Error: Summary data generation abnormal termination!",
          "The summary export list [No Such List] is not in the database.",
          "Error: Summary data generation for No Such List failed."}},
    };
    // Here the new lines must equal the expected list exactly, in order and with nothing more.
    for (const Step& step : steps) {
        const qsizetype before = LogLineCount();
        const Reply r = Call(step.method, step.args);
        ASSERT_TRUE(r.ok) << step.method.toStdString() << ": " << r.error.toStdString();
        EXPECT_EQ(r.Value(), step.result) << step.method.toStdString();
        EXPECT_EQ(NewLines(before), step.lines) << step.method.toStdString() << "\n" << Log().toStdString();
    }
    // An argument of megabytes reaches the log cut, whichever part of the
    // program writes the line.
    const QString huge(4 * 1024 * 1024, u'x');
    const struct {
        const char* method;
        QVariantList args;
    } large[] = {
        {"LoadQuery", {I(doc), S(huge), I(m_template)}},
        {"GenerateSummaryData", {S(huge), S("Quarter"), B(false)}},
        {"OpenFactorLibrary", {S(huge)}},
        {"QSEEBatchFileExport", {S("QUILLSTONE"), S(huge)}},
    };
    for (const auto& call : large) {
        const qint64 size = QFileInfo(m_log).size();
        const qsizetype before = LogLineCount();
        // OpenFactorLibrary answers with a handle, 0 here; the others answer FALSE.
        Expect(call.method, call.args, call.method == QLatin1String("OpenFactorLibrary") ? QVariant(I(0)) : B(false));
        // However the call fails, the log grows by less than 4096 bytes, and the cut argument ends
        // in "xxx... (" and a total count.
        EXPECT_LT(QFileInfo(m_log).size() - size, 4096) << call.method;
        const QString lines = NewLines(before).join(u'\n');
        EXPECT_TRUE(lines.contains(QStringLiteral("xxx... (")) && lines.contains(QStringLiteral(" characters in all)")))
            << call.method << "\n" << Log().right(600).toStdString();
    }
    Expect("CloseProjectDocument", {I(doc)}, B(true));
}

TEST_P(QuarterEndScript, PeriodsStructureTableMathAndFileExport) {
    Expect("LoadDatabaseMangager", Database(), B(true));
    const long doc = Handle("LoadTemplate", {I(m_template)});
    Expect("LoadQuery", {I(doc), S("/Auto/East"), I(m_template)}, B(true));
    // The path the Q1 export is expected to write and to print in its log.
    const QString file = QString::fromStdString(m_layout.filesPath) + "/Q1_Auto_East_12_31_2024.qs5";
    const std::vector<Step> steps = {
        {"RemoveAllPriorExposurePeriod",
         {I(doc)},
         B(false),
         {"Prior row does not exist. [Remove AllPrior Exposure Period] script cannot be applied."}},
        {"AppendAllPriorExposurePeriod", {I(doc)}, B(true), {}},
        {"AppendAllPriorExposurePeriod",
         {I(doc)},
         B(false),
         {"Prior row already exits. [Append AllPrior Exposure Period] script cannot be applied."}},
        {"RemoveAllPriorExposurePeriod", {I(doc)}, B(true), {}},
        {"CompressRows",
         {I(doc), S("Years")},
         B(false),
         {"Project does not have valid structure for [Compress Rows] script"}},
        {"CompressColumns",
         {I(doc), S("half years")},
         B(false),
         {"Project does not have valid structure for [Compress Columns] script"}},
        {"AppendOldestExposurePeriod", {I(doc)}, B(true), {}},
        {"RemoveOldestExposurePeriod", {I(doc)}, B(true), {}},
        {"AppendNewEvaluation", {I(doc), B(true), B(true), B(false)}, B(true), {}},
        {"RemoveLastEvaluation", {I(doc)}, B(true), {}},
        {"RedimProjectDocument",
         {I(doc), N(10), N(5), N(1981), N(1), N(10), N(12), N(12), N(0)},
         B(false),
         {"Script [Redim Project] Failed", "The structure 10, 5, 1981, 1, 10, 12, 12 is not valid."}},
        // The eighth value says whether the first row holds all prior periods.
        {"RedimProjectDocument", {I(doc), N(10), N(12), N(1981), N(1), N(10), N(12), N(12), N(1)}, B(true), {}},
        {"AppendAllPriorExposurePeriod",
         {I(doc)},
         B(false),
         {"Prior row already exits. [Append AllPrior Exposure Period] script cannot be applied."}},
        {"RedimProjectDocument", {I(doc), N(10), N(12), N(1981), N(1), N(10), N(12), N(12), N(0)}, B(true), {}},
        {"RemoveAllPriorExposurePeriod",
         {I(doc)},
         B(false),
         {"Prior row does not exist. [Remove AllPrior Exposure Period] script cannot be applied."}},
        {"TableMathWithValue", {I(doc), S("Paid Loss - net"), S("multiply"), QVariant(2.0)}, B(true), {}},
        {"TableMathWithTable",
         {I(doc), S("Paid Loss - NET"), S("Add"), S("No Such Table - NET")},
         B(false),
         {"Error while performing TableMathWithTable", "The table \"No Such Table - NET\" is not known."}},
        {"ShowDataWindow", {I(doc), I(kPaid), N(1), B(true)}, B(true), {}},
        {"ShowDataWindow", {I(doc), I(kPaid), N(1), B(false)}, B(false), {}},
        {"ShowDataWindow",
         {I(doc), I(kPaid), N(0), B(true)},
         B(false),
         {"[ShowDataWindow] The object 101000001 has no window on layer 0 (the layers: 1 Net, 2 Gross, 3 Ceded, "
          "4 Direct, 5 Assumed)."}},
        {"CheckChangesInListObjects", {I(doc), I(0)}, B(false), {}},
        {"QuillstonePostProcess", {I(doc), I(7)}, B(true), {}},
        {"QSEEBatchFileExport",
         {S("QUILLSTONE"), S("Q1")},
         B(true),
         {"Directory to which file will be exported:", file,
          "Successfully completed export to [Q1_Auto_East_12_31_2024] Quillstone file."}},
    };
    // A failed result prints the whole log; a mismatch in lines prints only the method name.
    for (const Step& step : steps) {
        const qsizetype before = LogLineCount();
        const Reply r = Call(step.method, step.args);
        ASSERT_TRUE(r.ok) << step.method.toStdString() << ": " << r.error.toStdString();
        EXPECT_EQ(r.Value(), step.result) << step.method.toStdString() << "\n" << Log().toStdString();
        EXPECT_EQ(NewLines(before), step.lines) << step.method.toStdString();
    }
    // The Q1 file was really written, not just logged.
    EXPECT_GT(QFileInfo(file).size(), 1000);
    // Exported again, the file is the document's own now, which it holds:
    // it is written over. Another file held by another program is in use:
    // it is left as it is, and the script hears so.
    Expect("QSEEBatchFileExport", {S("QUILLSTONE"), S("Q1")}, B(true));
    {
        const QString held = QString::fromStdString(m_layout.filesPath) + "/Q2_Auto_East_12_31_2024.qs5";
        ASSERT_TRUE(QFile::copy(file, held));
        // An exclusive non-blocking flock stands for another program holding the file; it is
        // released after the export.
        const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        const QDateTime written = QFileInfo(held).lastModified();
        const qsizetype before = LogLineCount();
        Expect("QSEEBatchFileExport", {S("QUILLSTONE"), S("Q2")}, B(false));
        ::close(holder);
        EXPECT_EQ(NewLines(before), (QStringList{"Directory to which file will be exported:", held,
                                                 "Cannot export to file. The file may be currently in use or open."}));
        // The held file's modification time is unchanged, so nothing was written to it.
        EXPECT_EQ(QFileInfo(held).lastModified(), written);
    }
    // A file the user may not write (made read-only; for root, whom no mode
    // stops, on a read-only disk the name links to) is told by its cause.
    const std::string disk = m_root.toStdString() + "/closed";
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    qs::test::TmpfsMount mount;
    if (::geteuid() != 0 || mount.Make(disk, 1 << 20)) {
        const std::string closed = disk + "/quarter.qs5";
        qs::test::WriteFile(closed, "last quarter's export");
        if (mount.mounted) ASSERT_TRUE(mount.MakeReadOnly());
        else ASSERT_EQ(::chmod(closed.c_str(), 0444), 0);
        const QString named = QString::fromStdString(m_layout.filesPath) + "/Q3_Auto_East_12_31_2024.qs5";
        // The export path is a link to the closed file, so the write is refused at the link's
        // target.
        ASSERT_EQ(::symlink(closed.c_str(), QFile::encodeName(named).constData()), 0);
        const qsizetype before = LogLineCount();
        Expect("QSEEBatchFileExport", {S("QUILLSTONE"), S("Q3")}, B(false));
        const QStringList lines = NewLines(before);
        // Three lines: the directory head, the file name and the cause, which names the file and
        // ends in "read-only.".
        ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[2].startsWith("Could not write " + named + ": ") && lines[2].endsWith("read-only."))
            << lines[2].toStdString();
        // The closed file keeps its old content.
        EXPECT_EQ(qs::test::ReadFile(closed), "last quarter's export");
    }
    // Without the export table's name nothing is exported, and the script hears so.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(m_root.toStdString() + "/windows/dbdata.ini")));
    const qsizetype before = LogLineCount();
    // With dbdata.ini gone, the export is bypassed with two lines and writes no row.
    Expect("GenerateSummaryData", {S("Quarter Export"), S("Quarter"), B(false)}, B(false));
    EXPECT_EQ(
        NewLines(before),
        (QStringList{"Error: File network.ini not found in system directory.  All summary export batch commands "
                     "will be bypassed!",
                     "Bypassing Data Export for this premutation!  For reason, see error in earlier log entry."}));
    EXPECT_EQ(ExportRows(), 0);
    // Ending the permutation still succeeds after the bypassed export.
    const Reply end = Call("AtTheEndOfLastPermutation", {I(doc)});
    EXPECT_EQ(end.out, (QVariantList{true, false}));
    Expect("CloseProjectDocument", {I(doc)}, B(true));
}

TEST_P(QuarterEndScript, TheDatabaseManagerIsLoadedOnlyForTheAccountAndTheDatabaseGiven) {
    // Nothing binds before a manager is loaded.
    Expect("LoadTemplate", {I(m_template)}, I(0));
    // Valid arguments except for mode 7.
    QVariantList unknownMode = Database();
    unknownMode[0] = I(7);
    // A file in a directory that does not exist.
    QVariantList missingFile = {I(1), S(m_root + "/nowhere/x.qsdb"), S(m_log), S(QString())};
    const std::vector<Step> steps = {
        {"LoadDatabaseMangager",
         unknownMode,
         B(false),
         {"Database Manager could not be created",
          "Reason: Unknown database mode 7 (0 profile, 1 SQLite file, 2 PostgreSQL server)."}},
        {"LoadDatabaseMangager", missingFile, B(false), {"Database Manager could not be initialized"}},
        // Login values that are not the account's own are refused.
        {"SetLoginSecurityInfo", {I(4711), I(0), I(4711), N(1), N(0), N(0)}, B(true), {}},
        {"LoadDatabaseMangager", Database(), B(false), {"Login info could not be initialized"}},
        {"SetLoginSecurityInfo", {I(0), I(0), I(0), N(0), N(0), N(0)}, B(true), {}},
        {"LoadDatabaseMangager", Database(), B(true), {}},
    };
    for (const Step& step : steps) {
        const qsizetype before = LogLineCount();
        const Reply r = Call(step.method, step.args);
        ASSERT_TRUE(r.ok) << step.method.toStdString() << ": " << r.error.toStdString();
        EXPECT_EQ(r.Value(), step.result) << step.method.toStdString() << "\n" << Log().toStdString();
        const QStringList added = NewLines(before);
        // The reason a database gives is its own wording; the first line is ours.
        EXPECT_EQ(added.mid(0, step.lines.size()), step.lines) << step.method.toStdString();
    }
    const long doc = Handle("LoadTemplate", {I(m_template)});
    Expect("UnloadDatabaseMangager", {}, B(true));
    // A second unload finds no manager and answers FALSE.
    Expect("UnloadDatabaseMangager", {}, B(false));
    // A document loaded before the unload still closes.
    Expect("CloseProjectDocument", {I(doc)}, B(true));
}

// Two scripts served by one running program are two export runs: each
// writes its rows under a time stamp of its own, logs the export's head
// once and counts only its own permutations.
TEST_P(QuarterEndScript, EachScriptIsAnExportRunOfItsOwn) {
    // Each pass is a complete script: load, export, post-process, close and unload.
    for (int script = 0; script < 2; ++script) {
        Expect("LoadDatabaseMangager", Database(), B(true));
        const long doc = Handle("LoadTemplate", {I(m_template)});
        Expect("LoadQuery", {I(doc), S("/Auto/East"), I(m_template)}, B(true));
        Expect("GenerateSummaryData", {S("Quarter Export"), S("Quarter"), B(false)}, B(true));
        Expect("QuillstonePostProcess", {I(doc), I(44)}, B(true));
        Expect("CloseProjectDocument", {I(doc)}, B(true));
        Expect("UnloadDatabaseMangager", {}, B(true));
    }
    QSqlQuery q;
    // Rows grouped by time stamp: two runs give two groups of equal size.
    ASSERT_TRUE(AdminDb().Exec(q, "SELECT TIME_STAMP, COUNT(*) FROM EXPORT_DATA_TBL GROUP BY TIME_STAMP ORDER BY 1"));
    std::vector<int> counts;
    while (q.next()) counts.push_back(q.value(1).toInt());
    ASSERT_EQ(counts.size(), 2u) << Log().toStdString();
    EXPECT_EQ(counts[0], counts[1]);
    const QStringList lines = LogLines();
    EXPECT_EQ(lines.count("Export Name: Quarter"), 2) << Log().toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("Script Command Export Totals:  %1 record(s)  |  1 permutation(s)").arg(counts[0])),
              2)
        << Log().toStdString();
}

// The README's code block that follows the text marker (its lines without
// their indentation); empty when the README has none.
QString ReadmeBlock(const QString& marker) {
    // The README sits two directories above the test data.
    QFile file(QString::fromStdString(qs::test::DataDir()) + "/../../README.md");
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype at = text.indexOf(marker);
    if (at < 0) return {};
    QStringList block;
    // Scans past the marker's own line and collects non-blank lines indented by four spaces, with
    // the indent cut. Blank lines are skipped, and the first non-blank unindented line after
    // collection starts ends the block.
    for (const QString& line : text.mid(at).split(u'\n').mid(1)) {
        if (line.startsWith(QStringLiteral("    ")) && !line.trimmed().isEmpty()) block << line.mid(4);
        else if (!block.isEmpty() && !line.trimmed().isEmpty()) break;
    }
    // The trailing newline keeps blocks joined in one bash -c text on separate lines.
    return block.join(u'\n') + u'\n';
}

// A project file of the stored quarter's periods grown by `grown`
// evaluations that holds the newest diagonal of the paid triangle alone, as
// the README's quarter-end takes the quarter's figures.
void WriteQuarterFigures(const QString& path, int grown, double first) {
    // The project is grown from a copy of gen.qs5, which is removed once the result is saved.
    const std::string copy = path.toStdString() + ".src.qs5";
    qs::test::WriteFile(copy, qs::test::ReadFile(qs::test::DataDir() + "/projects/gen.qs5"));
    auto doc = std::make_unique<CProjectDoc>();
    doc->m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc->OnOpenDocument(QString::fromStdString(copy)));
    CProject* project = doc->GetProject();
    // Each pass must return 0; grown is 1 for the March file and 2 for the June file.
    for (int i = 0; i < grown; ++i) {
        int rows = 1, columns = 1, clear = 0, count = 1;
        ASSERT_EQ(project->AppendNewEvaluation(rows, columns, clear, count), 0);
    }
    CDataObject* paid = project->FindDataObject(kPaid, NET);
    std::uint16_t rows = 0, cols = 0;
    paid->GetMaxRowsCols(rows, cols);
    // Each row keeps only its last cell, set to first + 100 × row index. With first 20000, row 0
    // gets 20000 and row 10 gets 21000. Every other cell is blanked.
    for (int r = 0; r < rows; ++r) {
        std::uint16_t n = 0;
        paid->GetNumColsInRow(static_cast<std::uint16_t>(r), n);
        for (int c = 0; c < n; ++c)
            if (c == n - 1) paid->SetAt(r, c, first + 100.0 * r);
            else paid->SetCellBlank(r, c);
    }
    ASSERT_TRUE(qs::project::ProjectOperations(*doc).SaveFile(path).Succeeded());
    doc.reset();
    std::filesystem::remove(copy);
}

// The README's quarter-end, run as it is printed (with the reader's own
// template id and Files Path) for two quarters in a row on a database that
// holds the first: each adds its quarter's figures, fills, stores them as the
// next evaluation, and prints and exports them under that evaluation.
TEST_P(QuarterEndScript, TheReadmeQuarterEndRunsAsPrinted) {
    // The README's calls go through gdbus, so without it the test is skipped.
    if (QStandardPaths::findExecutable("gdbus").isEmpty()) GTEST_SKIP() << "the README's scripts call gdbus";
    const QString function = ReadmeBlock("The steps call the scripting server");
    QString script = ReadmeBlock("**A quarter-end** runs every quarter");
    ASSERT_TRUE(function.startsWith("q() {") && script.contains("SaveRollupDataAs")) << script.toStdString();
    const QString id = QString::number(m_template);
    // Puts this run's template id where the printed script has its own.
    script.replace("LoadTemplate 12", "LoadTemplate " + id).replace("/Auto/East 12 ", "/Auto/East " + id + " ");
    script.replace("$HOME/.local/share/quillstone/Projects", QString::fromStdString(m_layout.filesPath));
    // Mode 0: the database the profile names.
    ASSERT_TRUE(SettingsOf(m_login).WriteToProfile(qs::env::WindowsDirectory() + "/qstoneee.ini"));
    const QString home = m_root + "/home";
    ASSERT_TRUE(QDir().mkpath(home));
    // The March figures grow the periods by one evaluation; the June figures grow them by two.
    WriteQuarterFigures(home + "/auto-2025-03.qs5", 1, 20000);
    WriteQuarterFigures(home + "/auto-2025-06.qs5", 2, 30000);
    // Catches a failed ASSERT inside WriteQuarterFigures, which only returned from that helper.
    if (HasFatalFailure()) return;
    // The second run is the same script with the June date and file in place of the March ones.
    const QString next = QString(script)
                             .replace("2025-03-31", "2025-06-30")
                             .replace("03/31/2025", "06/30/2025")
                             .replace("auto-2025-03", "auto-2025-06");
    for (const QString& quarter : {script, next}) {
        QProcess bash;
        // HOME points at the temp home, so the script's files, PDFs and log land there.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        bash.setProcessEnvironment(env);
        bash.setWorkingDirectory(home);
        bash.start("bash", {"-c", function + quarter});
        ASSERT_TRUE(bash.waitForFinished(300000));
        const QString out = QString::fromUtf8(bash.readAllStandardOutput());
        // Every call answers TRUE; the last ends the program without an answer.
        QStringList answers = out.split(u'\n', Qt::SkipEmptyParts);
        // gdbus prints one tuple per answered call, and every one must read "(true,)".
        EXPECT_EQ(answers.size(), 11) << out.toStdString() << bash.readAllStandardError().toStdString();
        answers.removeAll("(true,)");
        EXPECT_TRUE(answers.isEmpty()) << out.toStdString();
        // The script's last call ends the program, so the next run starts it anew through the bus.
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value(); }, 20000));
    }
    // Three evaluations; the newest holds both quarters' figures.
    EXPECT_EQ(ProfileRecords("/Auto/East"), 3);
    QSqlQuery q;
    // Only columns 12 and 24 on NET, ordered by date, row and column.
    ASSERT_TRUE(AdminDb().Exec(q, "SELECT EVAL_DATE, ROW_LABEL, COLUMN_LABEL, DATA FROM EXPORT_DATA_TBL WHERE LAYER = "
                                  "'NET' AND (COLUMN_LABEL = '12' OR COLUMN_LABEL = '24') ORDER BY EVAL_DATE, "
                                  "ROW_LABEL, COLUMN_LABEL"));
    QStringList rows;
    while (q.next())
        if (q.value(1).toInt() >= 1990)
            rows << QStringLiteral("%1 %2/%3 %4")
                        .arg(q.value(0).toDate().toString(Qt::ISODate), q.value(1).toString(), q.value(2).toString())
                        .arg(q.value(3).toDouble());
    // The newest figures come from WriteQuarterFigures: 20900 is 20000 + 100 × 9, 21000 is 20000 +
    // 100 × 10, 31000 is 30000 + 100 × 10 and 31100 is 30000 + 100 × 11.
    EXPECT_EQ(rows.join(", ").toStdString(),
              "2025-03-31 1990/12 2063, 2025-03-31 1990/24 20900, 2025-03-31 1991/12 21000, "
              "2025-06-30 1990/12 2063, 2025-06-30 1990/24 20900, 2025-06-30 1991/12 21000, "
              "2025-06-30 1991/24 31000, 2025-06-30 1992/12 31100");
    for (const char* pdf : {"/Quarter Triangles 2025-03-31.pdf", "/Quarter Triangles 2025-06-30.pdf"})
        EXPECT_GT(QFileInfo(home + pdf).size(), 1000) << pdf;
    QFile log(home + "/quarter.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    // One totals line and one fill line per run.
    EXPECT_EQ(lines.count("Script Command Export Totals:"), 2) << lines.toStdString();
    EXPECT_EQ(lines.count("Flood Fill Operation Completed!"), 2) << lines.toStdString();
}

// A run that exports into the XML summary file puts that file in place once,
// whole, at its end: a second post-process appends nothing. Factor libraries
// are documents of their own handles.
TEST_P(QuarterEndScript, TheXmlSummaryIsFinishedOnceAndLibrariesCloseByHandle) {
    const QString xmlFolder = QString::fromStdString(m_layout.workingDirectory) + "/XML";
    ASSERT_TRUE(QDir().mkpath(xmlFolder));
    Expect("LoadDatabaseMangager", Database(), B(true));
    const long doc = Handle("LoadTemplate", {I(m_template)});
    Expect("LoadQuery", {I(doc), S("/Auto/East"), I(m_template)}, B(true));
    Expect("GenerateSummaryData", {S("Quarter Export"), S("Quarter"), B(false)}, B(true));
    const QString xml = xmlFolder + "/Quarter.xml";
    // The export alone writes no XML file yet.
    EXPECT_FALSE(QFileInfo::exists(xml)) << "before the run's end";
    Expect("QuillstonePostProcess", {I(doc), I(44)}, B(true));
    ASSERT_TRUE(QFileInfo::exists(xml)) << Log().toStdString();
    const QByteArray finished = QByteArray::fromStdString(qs::test::ReadFile(xml.toStdString()));
    // The finished file ends in both closing tags and holds exactly one document end.
    EXPECT_TRUE(finished.trimmed().endsWith("</OBJECT_LIST>\n</QSEE_DATA_EXPORT>")) << finished.right(80).toStdString();
    EXPECT_EQ(finished.count("</QSEE_DATA_EXPORT>"), 1);
    Expect("QuillstonePostProcess", {I(doc), I(44)}, B(true));
    // The second post-process leaves the file byte for byte as it was.
    EXPECT_EQ(QByteArray::fromStdString(qs::test::ReadFile(xml.toStdString())), finished);

    // The server's libraries are the database's: one opens by its name
    // there, a name the database lacks opens nothing (and no file).
    {
        CFSLib stored;
        stored.SetName("Auto factors");
        stored.AddFactorSet(CFactorSet("Paid", "", 5, PRD_YEAR, 12));
        long id = 0;
        // Stored through the admin connection, so the program finds it in the database by its
        // name.
        ASSERT_TRUE(dynamic_cast<qs::db::FactorLibraryStore&>(*AdminDb().GetDevFactLibrary()).SaveLibrary(stored, id));
    }
    const long opened = Handle("OpenFactorLibrary", {S("Auto factors")});
    Expect("CloseDFLDocument", {I(opened)}, B(true));
    // A name the database lacks opens nothing and answers 0.
    Expect("OpenFactorLibrary", {S("No such library")}, I(0));

    const long library = Handle("CreateFactorLibrary", {});
    Expect("CloseDFLDocument", {I(library)}, B(true));
    const qsizetype before = LogLineCount();
    // The handle was closed once already, so the second close fails with a line.
    Expect("CloseDFLDocument", {I(library)}, B(false));
    EXPECT_EQ(NewLines(before),
              QStringList{QStringLiteral("[CloseDFLDocument] No open document has the handle %1.").arg(library)});
    Expect("CloseProjectDocument", {I(doc)}, B(true));
}

// Work that was not done answers failure with its line: a management task
// needs a person (unseen, it makes nothing), and so do a library without a
// name, a break for a document that is not open, a list flag that does not
// exist and a second unload. Ending the process at once leaves nothing
// that refuses the next start.
TEST_P(QuarterEndScript, WorkNotDoneAnswersFailureAndASoftCloseLeavesNothingBehind) {
    Expect("LoadDatabaseMangager", Database(), B(true));
    const struct {
        const char* method;
        QVariantList args;
        const char* line;
    } tasks[] = {
        {"ManagePrintLists", {I(0)}, "Print lists are managed by a person: show the window first (ShowServerWindow)."},
        {"ManageSummExportLists", {I(0)},
         "Summary export lists are managed by a person: show the window first (ShowServerWindow)."},
        {"ManageExportedDataTable", {}, "The export table is managed by a person: show the window first (ShowServerWindow)."},
        {"ManageUDOs", {I(0), I(0)},
         "User-defined tables are managed by a person: show the window first (ShowServerWindow)."},
        {"DeleteUDO", {I(987654)},
         "A user defined table is deleted only when a person confirms it: show the window first (ShowServerWindow)."},
        {"ManageGraphStyles", {I(0)}, "Graph styles are managed by a person: show the window first (ShowServerWindow)."},
        {"OpenFactorLibrary", {S(QString())}, "[OpenFactorLibrary] A factor library is opened by its name; the name is empty."},
        {"Break", {N(0), I(987654)}, "[Break] No open document has the handle 987654."},
    };
    for (const auto& t : tasks) {
        const qsizetype before = LogLineCount();
        // Each task answers 0 and writes exactly one line.
        Expect(t.method, t.args, I(0));
        EXPECT_EQ(NewLines(before), QStringList{QString::fromLatin1(t.line)}) << t.method;
    }
    // A list flag that does not exist, of a document the script holds.
    const long doc = Handle("LoadTemplate", {I(int(m_template))});
    qsizetype before = LogLineCount();
    // Flag 7 is out of range; the line gives this document's list counts.
    Expect("CheckChangesInListObjects", {I(doc), I(7)}, B(false));
    EXPECT_EQ(NewLines(before),
              QStringList{"[CheckChangesInListObjects] 7 names no list: 0 print lists, 1 summary export lists."});
    Expect("CloseProjectDocument", {I(doc)}, B(true));
    Expect("UnloadDatabaseMangager", {}, B(true));
    before = LogLineCount();
    Expect("UnloadDatabaseMangager", {}, B(false));
    EXPECT_EQ(NewLines(before), QStringList{"[UnloadDatabaseMangager] No database manager is loaded."});

    const Reply first = Call("GetQstoneProcessID", {});
    ASSERT_TRUE(first.ok);
    // The program exits before replying, so this call fails; it waits up to 20 seconds.
    const Reply closed = Call("SoftCloseQstoneProcess", {}, 20000);
    EXPECT_FALSE(closed.ok);  // the program ends without answering
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value(); }, 20000));
    // A new call starts a fresh program through the bus, with a new pid.
    const Reply second = Call("GetQstoneProcessID", {});
    ASSERT_TRUE(second.ok) << second.error.toStdString();
    EXPECT_GT(second.out.value(1).toInt(), 0);
    EXPECT_NE(second.out.value(1), first.out.value(1));
}

TEST_P(QuarterEndScript, TheInterfaceDescribesEveryMethodInDispatchOrder) {
    // The standard D-Bus introspection call returns the object's interface XML.
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, "org.freedesktop.DBus.Introspectable", "Introspect");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 60000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QString xml = reply.arguments().value(0).toString();
    const QStringList order = {"LoadTemplate",
                               "ModifyTemplate",
                               "LoadQuery",
                               "CreateFactorLibrary",
                               "OpenFactorLibrary",
                               "ShowServerWindow",
                               "ShowDataWindow",
                               "Break",
                               "FloodFillMethodVariables",
                               "FloodFillSDFs",
                               "FloodFillUltimate",
                               "SaveDataTo",
                               "CloseAllWindows",
                               "AppendNewEvaluation",
                               "RemoveLastEvaluation",
                               "AppendOldestExposurePeriod",
                               "RemoveOldestExposurePeriod",
                               "CompressRows",
                               "CompressColumns",
                               "AppendAllPriorExposurePeriod",
                               "RemoveAllPriorExposurePeriod",
                               "LoadDataObjectsIntoProjectDocument",
                               "AddProjectDocumentToProjectDocument",
                               "StoreDataObjectsIntoProjectDocument",
                               "CloseProjectDocument",
                               "LoadDatabaseMangager",
                               "UnloadDatabaseMangager",
                               "OpenQuillstoneFileForImport",
                               "OpenQuillstoneFileAsTemplate",
                               "CreateQuillstoneTemplate",
                               "Print",
                               "DuplicateTemplateInMemory",
                               "SaveData",
                               "CloseDFLDocument",
                               "TableMathWithValue",
                               "TableMathWithTable",
                               "ManagePrintLists",
                               "ManageUDOs",
                               "DeleteUDO",
                               "RedimProjectDocument",
                               "SaveRollupDataAs",
                               "AtTheEndOfLastScript",
                               "ManageGraphStyles",
                               "GenerateSummaryData",
                               "ManageSummExportLists",
                               "QuillstonePostProcess",
                               "GetQstoneProcessID",
                               "SoftCloseQstoneProcess",
                               "SetLoginSecurityInfo",
                               "ManageExportedDataTable",
                               "CheckChangesInListObjects",
                               "QSEEBatchFileExport",
                               "FloodFillInterpolatedSDFs",
                               "AtTheEndOfLastPermutation"};
    ASSERT_EQ(order.size(), 54);
    qsizetype at = xml.indexOf(QStringLiteral("<interface name=\"%1\">").arg(kInterface));
    ASSERT_GE(at, 0) << xml.toStdString();
    // Each method is searched only after the one before, so a method out of order or missing fails
    // the ASSERT.
    for (const QString& name : order) {
        const qsizetype found = xml.indexOf(QStringLiteral("<method name=\"%1\">").arg(name), at);
        ASSERT_GT(found, at) << name.toStdString();
        at = found;
    }
    // By-reference arguments come back as out arguments beside the result.
    const qsizetype from = xml.indexOf(QStringLiteral("<method name=\"SaveDataTo\">"));
    // Only SaveDataTo's own method element is searched for its arguments.
    const QString saveDataTo = xml.mid(from, xml.indexOf(QStringLiteral("</method>"), from) - from);
    for (const char* arg : {"<arg name=\"doc\" type=\"i\" direction=\"in\"/>",
                            "<arg name=\"profileAndDate\" type=\"s\" direction=\"in\"/>",
                            "<arg name=\"flag\" type=\"b\" direction=\"out\"/>", "<arg type=\"b\" direction=\"out\"/>"})
        EXPECT_TRUE(saveDataTo.contains(QLatin1String(arg))) << arg << "\n" << saveDataTo.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<arg name=\"layer\" type=\"n\" direction=\"in\"/>"))) << xml.toStdString();
    // RedimProjectDocument's last value sets the all-prior row, and says so.
    EXPECT_TRUE(xml.contains(QStringLiteral("<arg name=\"allPriorRow\" type=\"n\" direction=\"in\"/>")))
        << xml.toStdString();
    // A call with arguments of the wrong types is refused, not guessed at.
    const Reply wrong = Call("LoadTemplate", {S("12")});
    EXPECT_FALSE(wrong.ok);
    const Reply pid = Call("GetQstoneProcessID", {});
    ASSERT_TRUE(pid.ok);
    // The first value is the result; the second is the pid.
    EXPECT_EQ(pid.out.value(0), QVariant(true));
    EXPECT_GT(pid.out.value(1).toInt(), 0);
}

// Runs each TEST_P once per database engine the macro supplies, which IsServer tells apart.
QS_INSTANTIATE_ENGINES(QuarterEndScript);

}  // namespace
