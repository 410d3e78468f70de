// The summary export on both engines: a list's exhibits, methods, scalars
// and triangles exported into the export table and read back, the same
// into the XML summary file, lists stored and refused for deletion while a
// script names them, a table failing halfway, a cancelled batch.
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QXmlStreamReader>

#include <chrono>
#include <cmath>
#include <sys/stat.h>
#include <map>
#include <utility>
#include <vector>

#include "CArchive.h"
#include "CDataObject.h"
#include "CExhibit.h"
#include "CKDVVantor.h"
#include "CMethod.h"
#include "CProject.h"
#include "CScalar.h"
#include "CSummExportList.h"
#include "CSummaryDataExporter.h"
#include "DatabaseTestFixture.h"
#include "DatabaseVantor.h"
#include "KernelIds.h"
#include "MethodTemplates.h"
#include "NameText.h"
#include "NamesInFiles.h"
#include "PgRelay.h"
#include "QsProfile.h"
#include "RecordStores.h"
#include "SummaryExportBatch.h"
#include "SummaryExportData.h"
#include "SummaryValues.h"
#include "TestEnvironment.h"
#include "TimedRelease.h"
#include "XmlDocument.h"

using namespace qs::db;
using namespace qs::summary;
using qs::test::DatabaseTest;

namespace {

constexpr QSID kPaid = 101000001;
constexpr QSID kScaling = 501000001;
constexpr double kEval = 45657;  // 12/31/2024

QSID Layered(QSID id, unsigned short layer) {
    SetIDLayer(id, layer);
    return id;
}

class SummaryExportTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        InstallProjectBinder();
        m_dir = QString::fromStdString(qs::test::MakeTempDir("summary"));
        m_run.userFolder = m_run.windowsFolder = m_dir;
        m_work = m_dir + "/work";
        QDir().mkpath(m_work);
        WriteIni("qstoneee.ini", "Settings", "Working Directory", m_work);
        WriteIni("dbdata.ini", "SUMMARY DATA", "Table Name", "export_data_tbl");  // any letter case
        ASSERT_TRUE(Admin().AddCategory("Line")) << Admin().LastError().toStdString();
        ASSERT_TRUE(Admin().AddCategory("Sub Region")) << Admin().LastError().toStdString();
        m_login = AddAnalyst("ann", "Auto", "/Auto/East");
        m_db = Connect(m_login);
        ASSERT_TRUE(m_db);
        BuildProject();
    }
    void TearDown() override {
        m_project.reset();
        m_db.reset();
        DatabaseTest::TearDown();
    }
    void WriteIni(const char* file, const char* section, const char* key, const QString& value) {
        qs::profile::WriteString((m_dir + "/" + file).toStdString(), section, key, value.toStdString());
    }

    // Five yearly periods, the standard exhibits and methods, paid losses
    // with a blank, a negative to round and a value over the cell limit, the
    // paid exhibit's selected factors, and the scaling factor.
    void BuildProject() {
        m_project = std::make_unique<CProject>();
        std::uint16_t gen = 5, numExp = 5, firstYear = 2020, interval = 1, numDev = 5, firstAge = 12;
        PRDLENGTH len = PRD_YEAR, devLen = PRD_YEAR;
        LAYERNAMES c1 = GROSS, c2 = ASSUMED;
        ASSERT_EQ(m_project->Create(gen, numExp, len, firstYear, interval, numDev, devLen, firstAge, c1, c2), 0);
        ASSERT_EQ(qsmethods::AddStandardExhibitsAndMethods(*m_project), 0);
        ASSERT_GE(m_project->InitProjectWithDBManager(m_db.get()), 0);
        m_project->SetLogFileName((m_dir + "/export.log").toStdString());
        auto& data = dynamic_cast<DatabaseVantor*>(m_project->GetCKDVVantor())->Data();
        data.SetProfile("/Auto/East");
        data.SetEvalDate(kEval);
        CDataObject* paid = m_project->FindDataObject(kPaid, NET);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5 - r; ++c) paid->SetAt(r, c, 1000.0 * (r + 1) + 100.0 * c + 0.25);
        paid->SetAt(4, 0, -1.23456785);  // the latest diagonal of the newest year
        paid->SetCellBlank(3, 1);        // a blank on the latest diagonal
        paid->SetAt(0, 0, 2e17);         // over the cell limit
        auto* exhibit = dynamic_cast<CExhibit*>(m_project->FindObject(qsmethods::StandardExhibitID(1), NET));
        ASSERT_NE(exhibit, nullptr);
        CDataObject* sdf = nullptr;
        ASSERT_EQ(exhibit->GetSDFObject(sdf), 0);
        for (int c = 0; c < 5; ++c) sdf->SetAt(0, c, c < 4 ? 1.5 - 0.1 * c : 1.0);
        auto* scaling = dynamic_cast<CScalar*>(m_project->FindObject(kScaling));
        ASSERT_NE(scaling, nullptr);
        scaling->SetValue(1000);
    }

    struct Row {
        QString name, layer, source, rowLabel, columnLabel, shape, line, region, groupName, exportName;
        double data = 0;
        int groupId = 0;
    };
    std::vector<Row> Rows() {
        std::vector<Row> rows;
        QSqlQuery q;
        EXPECT_TRUE(AdminDb().Exec(q, QString("SELECT NAME, LAYER, SOURCE, ROW_LABEL, COLUMN_LABEL, SHAPE, DATA, GROUP_ID, "
                                              "GROUP_NAME, EXPORT_NAME, %1, %2 FROM EXPORT_DATA_TBL ORDER BY PRIMARY_KEY")
                                          .arg(AdminDb().QuoteName("Line"), AdminDb().QuoteName("Sub_Region"))))
            << AdminDb().LastError().toStdString();
        while (q.next())
            rows.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString(), q.value(5).toString(), q.value(10).toString(),
                            q.value(11).toString(), q.value(8).toString(), q.value(9).toString(),
                            q.value(6).toDouble(), q.value(7).toInt()});
        return rows;
    }
    bool Run(const std::vector<QSID>& ids, const QStringList& names, const QString& exportName = "Quarter",
             int option = 0) {
        m_status.clear();
        BatchReport report;
        report.writeStatus = [this](const QString& t) { m_status << t; };
        return RunSummaryExportBatch(m_project.get(), ids, names, exportName, option, m_run, report);
    }
    QString Log() {
        QFile f(m_dir + "/export.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString m_dir, m_work, m_login;
    SummaryExportRun m_run;
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<CProject> m_project;
    QStringList m_status;
};

// ---------------------------------------------------------------- values

TEST(SummaryValues, RoundHalfAwayFromZeroOnceToItsPlaces) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {1.23456785, 7, "1.2345679"},   {-1.23456785, 7, "-1.2345679"}, {2.5, 7, "2.5000000"},
        {-0.00000004, 7, "0.0000000"},  {-0.00000005, 7, "-0.0000001"}, {1e17, 7, "100000000000000000.0000000"},
        {3.6, 0, "4"},                  {-2.5, 0, "-3"},                {3, 4, "3.0000"},
        {0.25, 4, "0.2500"},            {-0.4, 0, "0"},                 {1.000049999, 4, "1.0000"},
    };
    for (const auto& c : cases) EXPECT_EQ(FixedText(c.value, c.decimals), c.text) << c.value;
}

TEST(SummaryValues, LabelsBeyondTheProjectAndPeriods) {
    const QStringList labels{"12", "24", "36"};
    EXPECT_EQ(ColumnLabel(1, labels, 12), "24");
    EXPECT_EQ(ColumnLabel(3, labels, 12), "48");
    EXPECT_EQ(ColumnLabel(4, labels, 12), "60");
    EXPECT_EQ(ColumnLabel(3, labels, 2), "Next 1 Period");
    EXPECT_EQ(ColumnLabel(3, QStringList{"12", ""}, 12), "Next 2 Period");
    EXPECT_EQ(PeriodLabel("1995", "24"), "1996");
    EXPECT_EQ(PeriodLabel("1995", "12"), "1995");
    EXPECT_EQ(KindText(301001001), "EXHIBIT");
    EXPECT_EQ(KindText(501000001), "SCALAR");
    EXPECT_EQ(LayerText(101030001), "CEDED");
}

// ---------------------------------------------------------------- the export table

TEST_P(SummaryExportTest, ExportsTablesExhibitsMethodsAndScalarsIntoTheExportTable) {
    const QSID exhibitId = Layered(qsmethods::StandardExhibitID(1), NET);
    const QSID methodId = Layered(qsmethods::StandardMethodID(qsmethods::kPaidDevelopment), NET);
    ASSERT_TRUE(Run({Layered(kPaid, NET), exhibitId, methodId, kScaling}, {"Paid Loss", "", "", ""}))
        << Log().toStdString();
    EXPECT_EQ(m_status.back(), "Successfully exported.");
    const auto rows = Rows();
    ASSERT_FALSE(rows.empty());
    // The evaluation date is the database's day (kEval counts from 30 December 1899).
    QSqlQuery dates;
    ASSERT_TRUE(AdminDb().Exec(dates, "SELECT DISTINCT EVAL_DATE FROM EXPORT_DATA_TBL"));
    ASSERT_TRUE(dates.next());
    EXPECT_EQ(dates.value(0).toDate(), QDate(2024, 12, 31));
    EXPECT_FALSE(dates.next());
    std::map<QString, std::vector<Row>> bySource;
    for (const Row& r : rows) {
        EXPECT_EQ(r.line, "Auto");
        EXPECT_EQ(r.region, "East");
        EXPECT_EQ(r.groupName, "Auto");
        EXPECT_GT(r.groupId, 0);
        EXPECT_EQ(r.exportName, "Quarter");
        bySource[r.source].push_back(r);
    }
    // Paid: 15 cells, less the blank and the one over the limit; the negative rounded once.
    const auto& paid = bySource["ARRAY"];
    EXPECT_EQ(paid.size(), 13u);
    bool negative = false;
    for (const Row& r : paid) {
        EXPECT_EQ(r.shape, "TRIANGLE");
        EXPECT_EQ(r.layer, "NET");
        EXPECT_FALSE(r.rowLabel == "2023" && r.columnLabel == "24") << "the blank cell was exported";
        if (r.rowLabel == "2024") {
            EXPECT_EQ(r.columnLabel, "12");
            EXPECT_NEAR(r.data, -1.2345679, 1e-9);
            negative = true;
        }
    }
    EXPECT_TRUE(negative);
    EXPECT_NE(Log().indexOf("The value of the cell exceeds the limit of [100000000000000000.000000]\n\tDetails: row = [1], "
                            "column = [1]"),
              -1);
    // The exhibit's factors, the method's ultimate column and the scalar, valued as the kernel holds them.
    CDataObject* factors = nullptr;
    dynamic_cast<CExhibit*>(m_project->FindObject(exhibitId))->GetFactorTriangle(factors);
    std::size_t expectedFactors = 0;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            double v = 0;
            std::uint8_t f = 0;
            if (factors->LocationIsValid(r, c) && factors->GetAt(r, c, v, f) == 0 && (f & CDataObject::CF_VALUE))
                ++expectedFactors;
        }
    EXPECT_EQ(bySource["EXHIBIT"].size(), expectedFactors);
    const auto& method = bySource["METHOD"];
    ASSERT_FALSE(method.empty());
    CDataObject* ultimate = nullptr;
    ASSERT_EQ(m_project->UltimateMapLookup(dynamic_cast<CMethod*>(m_project->FindObject(methodId))->GetUltID(), ultimate), 0);
    for (const Row& r : method) {
        EXPECT_EQ(r.shape, "COLUMN");
        const int row = r.rowLabel.toInt() - 2020;
        std::uint16_t rows = 0, cols = 0;
        ultimate->GetMaxRowsCols(rows, cols);
        double v = 0;
        std::uint8_t f = 0;
        ultimate->GetAt(row, cols - 1, v, f);
        EXPECT_NEAR(r.data, std::round(v * 1e7) / 1e7, 1e-6) << r.rowLabel.toStdString();
    }
    ASSERT_EQ(bySource["SCALAR"].size(), 1u);
    EXPECT_DOUBLE_EQ(bySource["SCALAR"][0].data, 1000);
    EXPECT_NE(Log().indexOf(QString("%1 records written").arg(rows.size())), -1);
}

TEST_P(SummaryExportTest, LatestDiagonalTakesTheLastCellOfEveryRow) {
    ASSERT_TRUE(Run({Layered(kPaid, NET)}, {"Paid Loss"}, "Latest", 1));
    const auto rows = Rows();
    // Five rows, less the blank of 2023 (on the latest diagonal).
    ASSERT_EQ(rows.size(), 4u);
    for (const Row& r : rows) EXPECT_EQ(r.columnLabel.toInt(), 12 * (2025 - r.rowLabel.toInt()));
}

TEST_P(SummaryExportTest, QuotesInNamesAreStoredAsTheyAre) {
    CDataObject proto;
    proto.SetIDLongName("O'Brien & \"Sons\" paid");
    proto.SetCumulable(true);
    QSID id = 0;
    ASSERT_EQ(m_project->AddNewObject(proto, id, 1), 0);
    m_project->FindDataObject(id, NET)->SetAt(0, 0, 7);
    ASSERT_TRUE(Run({Layered(id, NET)}, {"O'Brien & \"Sons\" paid"}, "It's"));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "O'Brien & \"Sons\" paid");
    EXPECT_EQ(rows[0].exportName, "It's");
}

// An export's rows go in all or none: the first statement that fails ends
// the run, takes back the tables already inserted and answers false.
TEST_P(SummaryExportTest, AStatementFailingEndsTheExportAndKeepsNoneOfItsRows) {
    // A row already holding the key the scaling factor will draw (the paid
    // table's 13 come first) makes the run's last insert fail.
    QSqlQuery q;
    ASSERT_TRUE(AdminDb().Exec(q, "SELECT NEXT_ID FROM PRIMARY_KEY_STORAGE_TBL WHERE TABLE_NAME = 'EXPORT_DATA_TBL'") && q.next());
    const int last = q.value(0).toInt() + 13;
    ASSERT_TRUE(AdminDb().Exec(q,
                               "INSERT INTO EXPORT_DATA_TBL (PRIMARY_KEY, EXPORT_NAME, NAME, LAYER, SOURCE, SHAPE, DATA, "
                               "TIME_STAMP, GROUP_ID) VALUES (?, 'planted', 'x', 'NET', 'ARRAY', 'ROW', 0, "
                               "'2020-01-01 00:00:00', 0)",
                               {last}))
        << AdminDb().LastError().toStdString();
    EXPECT_FALSE(Run({Layered(kPaid, NET), kScaling}, {"Paid Loss", ""}));
    EXPECT_EQ(m_status.back(), "Export not completed successfully. Please see the log file");
    EXPECT_FALSE(m_run.succeeded);
    EXPECT_EQ(Rows().size(), 1u);  // the planted row only: the paid table was taken back
    EXPECT_NE(Log().indexOf("could not be inserted to SummaryDB table."), -1) << Log().toStdString();
    EXPECT_NE(Log().indexOf("Nothing of the export [Quarter] was kept"), -1) << Log().toStdString();
    EXPECT_NE(Log().indexOf("0 records written"), -1) << Log().toStdString();
    // The next run writes every row: the failed run's keys are not drawn again.
    ASSERT_TRUE(Run({Layered(kPaid, NET), kScaling}, {"Paid Loss", ""})) << Log().toStdString();
    EXPECT_EQ(Rows().size(), 1u + 13u + 1u);
}

// Another program holds the export table past the wait (PostgreSQL: locked
// for writing, or for reading as well; SQLite: the file in an exclusive
// transaction): the export answers false, says the database is busy in
// plain words, and leaves no row under its name; once the lock ends the
// same export writes all its rows.
TEST_P(SummaryExportTest, AnExportTableHeldPastTheWaitIsToldBusyAndKeepsNothing) {
    m_db->SetBusyWait(300);
    const std::vector<QSID> ids{Layered(kPaid, NET), Layered(qsmethods::StandardExhibitID(1), NET),
                                Layered(qsmethods::StandardMethodID(qsmethods::kPaidDevelopment), NET), kScaling};
    const QStringList names{"Paid Loss", "", "", ""};
    const std::vector<const char*> holds =
        IsServer() ? std::vector<const char*>{"LOCK TABLE EXPORT_DATA_TBL IN EXCLUSIVE MODE",
                                              "LOCK TABLE EXPORT_DATA_TBL IN ACCESS EXCLUSIVE MODE"}
                   : std::vector<const char*>{"BEGIN EXCLUSIVE"};
    for (const char* hold : holds) {
        SCOPED_TRACE(hold);
        m_run = SummaryExportRun{};  // a fresh run, as a script's first export
        m_run.userFolder = m_run.windowsFolder = m_dir;
        QFile::remove(m_dir + "/export.log");
        {
            QSqlQuery other(AdminDb().Database());
            if (IsServer()) {
                ASSERT_TRUE(other.exec("BEGIN"));
            }
            ASSERT_TRUE(other.exec(hold)) << other.lastError().text().toStdString();
            EXPECT_FALSE(Run(ids, names));
            EXPECT_TRUE(other.exec(IsServer() ? "ROLLBACK" : "COMMIT"));
        }
        const QString log = Log();
        EXPECT_TRUE(log.contains(QString::fromUtf8(qs::db::kBusyText))) << log.toStdString();
        for (const char* wrong : {"lock timeout", "database is locked", "QPSQL", "QSQLITE", "55P03", "mismatch",
                                  "Unable to open"})
            EXPECT_FALSE(log.contains(QLatin1String(wrong), Qt::CaseInsensitive)) << wrong << "\n" << log.toStdString();
        EXPECT_TRUE(Rows().empty());
    }
    ASSERT_TRUE(Run(ids, names)) << Log().toStdString();
    const auto rows = Rows();
    EXPECT_GT(rows.size(), 13u);
    for (const Row& r : rows) EXPECT_EQ(r.exportName, "Quarter");
    EXPECT_NE(Log().indexOf(QString("%1 records written").arg(rows.size())), -1) << Log().toStdString();
}

TEST_P(SummaryExportTest, ACancelledBatchSaysSoAndWritesNothing) {
    WriteIni("qstoneee.ini", "BATCH RUN", "Cancel Flag", "1");
    EXPECT_TRUE(Run({Layered(kPaid, NET), kScaling}, {"Paid Loss", ""}));
    EXPECT_EQ(m_status.back(), "Export Cancelled!");
    EXPECT_TRUE(Rows().empty());
}

// Sets the cancel flag as the second table starts, as a user's Cancel would.
class CancellingExporter : public CSummaryDataExporter {
public:
    CancellingExporter(SummaryExportRun& run, QString profile) : CSummaryDataExporter(run), m_profile(std::move(profile)) {}
    int started = 0;

protected:
    bool ExportObject(CFormula* object, QSID id, int cumulative) override {
        if (++started == 2) qs::profile::WriteString(m_profile.toStdString(), "BATCH RUN", "Cancel Flag", "1");
        return CSummaryDataExporter::ExportObject(object, id, cumulative);
    }

private:
    QString m_profile;
};

TEST_P(SummaryExportTest, ACancelMidRunDropsTheTableInHandInBothModes) {
    const QString before = QDir::currentPath();
    for (const bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "XML" : "rows");
        WriteIni("qstoneee.ini", "BATCH RUN", "Cancel Flag", "0");
        if (xml) QDir().mkpath(m_work + "/XML");
        CancellingExporter exporter(m_run, m_dir + "/qstoneee.ini");
        ASSERT_TRUE(exporter.Prepare(m_project.get(), "Cut", 0));
        EXPECT_EQ(exporter.IsXmlMode(), xml);
        std::vector<QSID> ids{Layered(kPaid, NET), kScaling};
        exporter.SetTables(ids, {"Paid Loss", ""});
        EXPECT_TRUE(exporter.Export());
        EXPECT_TRUE(exporter.WasCancelled());
        EXPECT_EQ(exporter.started, 2);
        if (!xml) {
            // The first table whole, nothing of the cancelled one.
            const auto rows = Rows();
            EXPECT_EQ(rows.size(), 13u);
            for (const Row& r : rows) EXPECT_EQ(r.source, "ARRAY");
            continue;
        }
        ASSERT_TRUE(m_run.FinishXmlFiles());
        QFile file(m_work + "/XML/Cut.xml");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader reader(&file);
        QStringList objects;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"OBJECT")
                objects << reader.attributes().value("Type").toString();
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
        EXPECT_EQ(objects, QStringList{"INPUT_ARRAY"});
    }
    // Looking for the "XML" folder never moved the process's current folder.
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST_P(SummaryExportTest, PrepareRefusesWhatItCannotUse) {
    CSummaryDataExporter empty(m_run);
    EXPECT_FALSE(empty.Prepare(m_project.get(), "", 0));
    EXPECT_TRUE(Log().isEmpty());  // an empty name logs nothing
    WriteIni("dbdata.ini", "SUMMARY DATA", "Table Name", "NO_SUCH_TBL");
    CSummaryDataExporter missing(m_run);
    EXPECT_FALSE(missing.Prepare(m_project.get(), "Q", 0));
    EXPECT_NE(Log().indexOf("Error: Unable to open Summary Export table [NO_SUCH_TBL]!"), -1);
    WriteIni("dbdata.ini", "SUMMARY DATA", "Table Name", "EXPORT_DATA_TBL; DROP TABLE USER_TBL");
    CSummaryDataExporter injected(m_run);
    EXPECT_FALSE(injected.Prepare(m_project.get(), "Q", 0));
    EXPECT_EQ(AdminDb().TableExists("USER_TBL"), 1);
}

// ---------------------------------------------------------------- the XML file

TEST_P(SummaryExportTest, TheXmlFileParsesAndHoldsTheValues) {
    QDir().mkpath(m_work + "/XML");
    const QSID exhibitId = Layered(qsmethods::StandardExhibitID(1), NET);
    ASSERT_TRUE(Run({Layered(kPaid, NET), exhibitId}, {"Paid Loss", ""}, "Year & End")) << Log().toStdString();
    // A second export name starts a file of its own; the run's end closes both.
    ASSERT_TRUE(Run({kScaling}, {""}, "Second"));
    EXPECT_TRUE(m_run.FinishXmlFiles());
    EXPECT_FALSE(m_run.FinishXmlFiles());  // closed once
    EXPECT_TRUE(Rows().empty());          // XML mode writes no rows
    for (const QString& name : {QString("Year & End"), QString("Second")}) {
        QFile file(m_work + "/XML/" + name + ".xml");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        QXmlStreamReader xml(&file);
        std::map<QString, int> values;
        QString object, year, period;
        std::map<QString, QString> paid;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            const auto a = xml.attributes();
            if (xml.name() == u"OBJECT") object = a.value("Type").toString();
            if (xml.name() == u"YEAR") year = a.value("Label").toString();
            if (xml.name() == u"PERIOD") period = a.value("Label").toString();
            if (xml.name() == u"VALUE") {
                ++values[object];
                const QString text = xml.readElementText();
                if (object == "INPUT_ARRAY") paid[year + "/" + period] = text;
                if (object == "EXHIBIT") {
                    EXPECT_EQ(text.section('.', 1).size(), 4) << text.toStdString();
                }
            }
        }
        ASSERT_FALSE(xml.hasError()) << name.toStdString() << ": " << xml.errorString().toStdString();
        // Each export's log line counts the values it wrote, names the file
        // and has the run's time stamp (the process's first run included).
        int total = 0;
        for (const auto& [type, count] : values) total += count;
        const QString line = QString("%1 records written to %2  |  Time_Stamp = ").arg(total).arg(file.fileName());
        const QString log = Log();
        const qsizetype at = log.indexOf(line);
        ASSERT_NE(at, -1) << line.toStdString() << "\n" << log.toStdString();
        EXPECT_FALSE(log.mid(at + line.size()).section('\n', 0, 0).trimmed().isEmpty()) << log.toStdString();
        if (name == "Second") {
            EXPECT_EQ(values["SCALAR"], 1);
            continue;
        }
        EXPECT_EQ(values["INPUT_ARRAY"], 14);  // every valued cell but the blank, the big one included
        EXPECT_EQ(paid["2024/2024"], "-1");
        EXPECT_EQ(paid["2020/2021"], "1100");  // 1100.25 rounded
        EXPECT_EQ(paid.count("2023/2023"), 1u);
        EXPECT_EQ(paid.count("2023/2024"), 0u);  // the blank has no value
        EXPECT_GT(values["EXHIBIT"], 0);
    }
}

// The export name comes from a shared list or a script: whatever it holds,
// the XML file stays in the XML folder, named after it where it can be,
// and refused in words where nothing of it can name a file.
TEST_P(SummaryExportTest, TheXmlFileStaysInTheXmlFolderWhateverTheExportName) {
    QDir().mkpath(m_work + "/XML");
    QStringList files;
    for (const qs::test::NameInFiles& row : qs::test::NamesInFiles()) {
        if (!qs::IsValidUtf8(row.name)) continue;  // a file's bytes, never an export list's name
        SCOPED_TRACE(row.label);
        const QString name = QString::fromStdString(row.name), stem = QString::fromStdString(row.xmlStem);
        const bool ran = Run({kScaling}, {""}, name);
        m_run.FinishXmlFiles();
        if (stem.isEmpty()) {
            EXPECT_FALSE(ran);
            if (!name.isEmpty()) EXPECT_TRUE(Log().contains("holds nothing a file can be named after")) << Log().toStdString();
            continue;
        }
        EXPECT_TRUE(ran) << Log().toStdString();
        EXPECT_TRUE(QFileInfo(m_work + "/XML/" + stem + ".xml").isFile()) << Log().toStdString();
        files << stem + ".xml";
        if (stem != name)
            EXPECT_TRUE(Log().contains("the XML file is [" + m_work + "/XML/" + stem + ".xml]")) << Log().toStdString();
    }
    files.sort();
    QStringList written = QDir(m_work + "/XML").entryList(QDir::Files | QDir::Hidden);
    written.sort();
    EXPECT_EQ(written.join(" | ").toStdString(), files.join(" | ").toStdString());
    EXPECT_EQ(QDir(m_work).entryList(QDir::Files | QDir::Hidden).join(" | ").toStdString(), "");
    EXPECT_EQ(QDir(m_dir).entryList({"*.xml"}, QDir::Files | QDir::Hidden).join(" | ").toStdString(), "");
}

// Two export names made into one file name ("Q1/2024" and "Q1_2024") never
// mix in one XML file: in one run the later name is refused, naming the
// other; a later run replaces the file and says whose it may be.
TEST_P(SummaryExportTest, TwoExportNamesOfOneXmlFileAreRefusedOrSaid) {
    QDir().mkpath(m_work + "/XML");
    const QString file = m_work + "/XML/Q1_2024.xml";
    ASSERT_TRUE(Run({kScaling}, {""}, "Q1_2024")) << Log().toStdString();
    EXPECT_FALSE(Run({kScaling}, {""}, "Q1/2024"));
    EXPECT_TRUE(Log().contains("the export name \"Q1/2024\" names the XML file [" + file +
                               "], which this run writes for the export name \"Q1_2024\"."))
        << Log().toStdString();
    m_run.FinishXmlFiles();
    // The file holds the first name's one export, whole.
    const auto objects = [&file] {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return -1;
        QXmlStreamReader reader(&f);
        int n = 0;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"OBJECT") ++n;
        return reader.hasError() ? -1 : n;
    };
    EXPECT_EQ(objects(), 1);
    EXPECT_TRUE(Run({kScaling}, {""}, "Q1/2024")) << Log().toStdString();
    m_run.FinishXmlFiles();
    EXPECT_TRUE(Log().contains("Warning: the XML file [" + file + "] is already there and this export replaces it; "
                               "it may be the file of the export name \"Q1_2024\"."))
        << Log().toStdString();
    EXPECT_EQ(objects(), 1);
    EXPECT_EQ(QDir(m_work + "/XML").entryList(QDir::Files).join(" | ").toStdString(), "Q1_2024.xml");
}

// A script exporting two lists per profile under two names returns to each
// name profile after profile: each file holds every profile's tables, has
// one head, and reads back whole once the run closes it.
TEST_P(SummaryExportTest, ReturningToAnExportNameAppendsEveryProfile) {
    QDir().mkpath(m_work + "/XML");
    auto& data = dynamic_cast<DatabaseVantor*>(m_project->GetCKDVVantor())->Data();
    for (const char* profile : {"/Auto/East", "/Auto/West"}) {
        data.SetProfile(profile);
        ASSERT_TRUE(Run({Layered(kPaid, NET)}, {"Paid Loss"}, "PAID")) << Log().toStdString();
        EXPECT_EQ(m_status.back(), "Successfully exported.");
        ASSERT_TRUE(Run({kScaling}, {""}, "INCURRED")) << Log().toStdString();
    }
    ASSERT_TRUE(m_run.FinishXmlFiles());
    for (const auto& [name, type] : {std::pair{"PAID", "INPUT_ARRAY"}, std::pair{"INCURRED", "SCALAR"}}) {
        SCOPED_TRACE(name);
        QFile file(m_work + "/XML/" + name + ".xml");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        EXPECT_EQ(text.count("<?xml version"), 1);
        QXmlStreamReader xml(text);
        QStringList profiles, types;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == u"OBJECT") types << xml.attributes().value("Type").toString();
            if (xml.name() == u"PROFILE") profiles << xml.readElementText();
        }
        ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_EQ(profiles, QStringList({"Auto, East", "Auto, West"}));
        EXPECT_EQ(types, QStringList({type, type}));
    }
}

// Each run writes its rows under a time stamp of its own, also when two
// runs fall in one second, in one program or in two (another program's run
// is another SummaryExportRun); the exports of one run share theirs.
TEST_P(SummaryExportTest, EachRunHasItsOwnTimeStamp) {
    const QDateTime start = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    ASSERT_TRUE(Run({kScaling}, {""}, "Quarter")) << Log().toStdString();
    ASSERT_TRUE(Run({kScaling}, {""}, "Quarter"));
    m_run.Reset();
    ASSERT_TRUE(Run({kScaling}, {""}, "Quarter"));
    SummaryExportRun another;
    another.userFolder = another.windowsFolder = m_dir;
    std::vector<QSID> ids{kScaling};
    CSummaryDataExporter exporter(another);
    ASSERT_TRUE(exporter.Prepare(m_project.get(), "Quarter", 0));
    exporter.SetTables(ids, {""});
    ASSERT_TRUE(exporter.Export());
    QSqlQuery q;
    ASSERT_TRUE(AdminDb().Exec(q, "SELECT TIME_STAMP, COUNT(*) FROM EXPORT_DATA_TBL GROUP BY TIME_STAMP ORDER BY 1"));
    std::vector<int> counts;
    const QDateTime end = QDateTime::currentDateTime();
    while (q.next()) {
        counts.push_back(q.value(1).toInt());
        // Local wall-clock time, whatever the zone: a second apart, never hours off.
        const QDateTime stamp =
            QDateTime::fromString(q.value(0).toString().left(19).replace(u'T', u' '), "yyyy-MM-dd HH:mm:ss");
        EXPECT_TRUE(stamp >= start && stamp <= end.addSecs(counts.size())) << q.value(0).toString().toStdString();
    }
    EXPECT_EQ(counts, (std::vector<int>{2, 1, 1}));
}

// Arrays of development factors (as older project files hold them) and of
// tail factors are factors: four decimals, not whole numbers.
TEST_P(SummaryExportTest, FactorsKeepTheirDecimalsInTheXmlFile) {
    QDir().mkpath(m_work + "/XML");
    std::vector<QSID> ids;
    for (const int dataType : {1, 5}) {
        const QSID id = MakeID(2, 1, NET, dataType, 600 + dataType);
        auto* factors = new CDataObject(id);
        factors->SetIDLongName(dataType == 1 ? "Selected Factors" : "Tail Factors");
        factors->SetShape(1, 3, CDataObject::VT_ROW);
        factors->SetAt(0, 0, 1.0523);
        factors->SetAt(0, 1, 1.4);
        CFormula* object = factors;
        ASSERT_EQ(m_project->AddObjectToMap(id, object, 0), 0);
        ids.push_back(id);
    }
    ASSERT_EQ(KindText(ids[0]), "DEVELOPMENT FACTORS");
    ASSERT_EQ(KindText(ids[1]), "CRX");
    ASSERT_TRUE(Run(ids, {"Selected Factors", "Tail Factors"}, "Factors")) << Log().toStdString();
    ASSERT_TRUE(m_run.FinishXmlFiles());
    QFile file(m_work + "/XML/Factors.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList values;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"VALUE") values << xml.readElementText();
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(values, QStringList({"1.0523", "1.4000", "1.0523", "1.4000"}));
}

// The objects of a finished XML file, by their Type (empty when the file
// does not read back whole).
QStringList XmlObjects(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QXmlStreamReader reader(&file);
    QStringList objects;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"OBJECT")
            objects << reader.attributes().value("Type").toString();
    return reader.hasError() ? QStringList{} : objects;
}

// What a run has written of its XML file so far: the one hidden name in the
// folder (the file itself is put in place at the run's end).
QString RunsUnfinishedFile(const QString& folder) {
    QStringList hidden;
    for (const std::string& name : qs::test::FolderEntries(folder.toStdString()))
        if (name[0] == '.') hidden << folder + "/" + QString::fromStdString(name);
    return hidden.size() == 1 ? hidden[0] : QString();
}

// The first export of a run wrote no table: the next one of the same name
// still starts the file with its head, and the file reads back whole. What
// the run wrote, changed behind its back, makes the next export no success.
TEST_P(SummaryExportTest, TheHeadFollowsWhatTheFileHoldsAndABrokenFileIsNoSuccess) {
    QDir().mkpath(m_work + "/XML");
    const QString path = m_work + "/XML/Quarter.xml";
    const QSID nothing = Layered(101000011, NET);  // incurred losses: nothing entered
    EXPECT_FALSE(Run({nothing}, {"Incurred Loss"}, "Quarter"));
    ASSERT_TRUE(Run({Layered(kPaid, NET)}, {"Paid Loss"}, "Quarter")) << Log().toStdString();
    EXPECT_EQ(m_status.last(), "Successfully exported.");
    ASSERT_TRUE(m_run.FinishXmlFiles());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    }
    EXPECT_EQ(XmlObjects(path), QStringList{"INPUT_ARRAY"});
    // Spoilt behind the run's back: the next export of it is no success.
    ASSERT_TRUE(Run({Layered(kPaid, NET)}, {"Paid Loss"}, "Quarter"));
    const QString unfinished = RunsUnfinishedFile(m_work + "/XML");
    ASSERT_FALSE(unfinished.isEmpty());
    {
        QFile file(unfinished);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("<OBJECT Type=\"broken\"");
    }
    EXPECT_FALSE(Run({Layered(kPaid, NET)}, {"Paid Loss"}, "Quarter"));
    EXPECT_EQ(m_status.last(), "Export not completed successfully. Please see the log file");
    EXPECT_NE(Log().indexOf("is not a whole document"), -1) << Log().toStdString();
    EXPECT_FALSE(m_run.FinishXmlFiles());
    EXPECT_EQ(XmlObjects(path), QStringList{"INPUT_ARRAY"});  // as the run before left it
}

// What a run wrote of its file, removed while it runs, is told as gone; the
// file stays as it was before the run.
TEST_P(SummaryExportTest, AVanishedXmlFileIsReported) {
    QDir().mkpath(m_work + "/XML");
    QStringList messages;
    m_run.showMessage = [&messages](const QString& t) { messages << t; };
    CSummaryDataExporter first(m_run);
    ASSERT_TRUE(first.Prepare(m_project.get(), "Gone", 0));
    std::vector<QSID> ids{kScaling};
    first.SetTables(ids, {""});
    ASSERT_TRUE(first.Export());
    const QString unfinished = RunsUnfinishedFile(m_work + "/XML");
    ASSERT_FALSE(unfinished.isEmpty());
    ASSERT_TRUE(QFile::remove(unfinished));
    std::vector<QSID> again{Layered(kPaid, NET)};
    first.SetTables(again, {"Paid Loss"});
    EXPECT_FALSE(first.Export());
    EXPECT_EQ(messages, QStringList{"This is a problem!"});
    EXPECT_NE(Log().indexOf("Gone.xml: what the run had written of it was removed before the run ended. Table "
                            "[Paid Loss] was not written."),
              -1)
        << Log().toStdString();
    EXPECT_FALSE(m_run.FinishXmlFiles());
    EXPECT_FALSE(QFileInfo::exists(m_work + "/XML/Gone.xml"));
}

// A run's XML file is put in place whole at the run's end, or not at all: a
// disk that fills while the run writes it leaves the file as it was before
// the run (the log and the run's end say why, and the run does not write it
// again), nothing is left beside it, and a pipe named as the file is refused
// at once and stays a pipe.
TEST_P(SummaryExportTest, AFullDiskOrAPipeNeverSpoilsTheXmlFile) {
    QDir().mkpath(m_work + "/XML");
    const QString path = m_work + "/XML/Quarter.xml";
    auto bytes = [](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    ASSERT_TRUE(Run({Layered(kPaid, NET)}, {"Paid Loss"})) << Log().toStdString();
    ASSERT_TRUE(m_run.FinishXmlFiles());
    const QByteArray before = bytes(path);
    ASSERT_FALSE(before.isEmpty());
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "write:ENOSPC:100");
    EXPECT_FALSE(Run({kScaling}, {""}));
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    const QString why = "Could not write " + path + ": there is no space left on the disk.";
    EXPECT_NE(Log().indexOf(why), -1) << Log().toStdString();
    EXPECT_FALSE(Run({kScaling}, {""}));
    QStringList failed;
    EXPECT_FALSE(m_run.FinishXmlFiles(&failed));
    EXPECT_EQ(failed, QStringList{why});
    EXPECT_EQ(bytes(path), before);
    EXPECT_EQ(QDir(m_work + "/XML").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Quarter.xml"});

    const QString pipe = m_work + "/XML/Piped.xml";
    QStringList messages;
    m_run.showMessage = [&messages](const QString& t) { messages << t; };
    bool exported = true;
    EXPECT_TRUE(qs::test::ReturnsBesideAPipe(pipe.toStdString(), [&] { exported = Run({kScaling}, {""}, "Piped"); }));
    EXPECT_FALSE(exported);
    EXPECT_EQ(messages, QStringList{"Could not create XML-data file.\nReason: Could not write " + pipe +
                                    ": it is not a regular file."});
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A file named through a symbolic link is written through it: a run that
// adds no table leaves the link and the file it names as they were, and a
// run that adds one puts its file where the link points; the link stays.
TEST_P(SummaryExportTest, AnXmlFileNamedThroughALinkKeepsTheLink) {
    QDir().mkpath(m_work + "/XML");
    const QString shared = QString::fromStdString(qs::test::MakeTempDir("shared")) + "/quarter.xml";
    const QString link = m_work + "/XML/Quarter.xml";
    qs::test::WriteFile(shared.toStdString(), "the last quarter's file");
    ASSERT_EQ(::symlink(QFile::encodeName(shared).constData(), QFile::encodeName(link).constData()), 0);
    const auto isLink = [&link] {
        struct stat st {};
        return ::lstat(QFile::encodeName(link).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    };
    EXPECT_FALSE(Run({Layered(101000011, NET)}, {"Incurred Loss"}, "Quarter"));  // nothing entered
    m_run.FinishXmlFiles();
    EXPECT_TRUE(isLink());
    EXPECT_EQ(qs::test::ReadFile(shared.toStdString()), "the last quarter's file");
    ASSERT_TRUE(Run({Layered(kPaid, NET)}, {"Paid Loss"}, "Quarter")) << Log().toStdString();
    ASSERT_TRUE(m_run.FinishXmlFiles());
    EXPECT_TRUE(isLink());
    EXPECT_EQ(XmlObjects(shared), QStringList{"INPUT_ARRAY"});
}

// An export log named where no file can be appended to (a pipe) is refused
// at once: the export goes on without it, and its run is told why.
TEST_P(SummaryExportTest, AnExportLogThatIsNoFileIsToldToTheRun) {
    const QString pipe = m_dir + "/piped.log";
    m_project->SetLogFileName(pipe.toStdString());
    bool exported = false;
    EXPECT_TRUE(qs::test::ReturnsBesideAPipe(pipe.toStdString(), [&] { exported = Run({kScaling}, {""}); }));
    EXPECT_TRUE(exported);
    EXPECT_EQ(Rows().size(), 1u);
    const QString why = "Could not write " + pipe + ": it is not a regular file.";
    EXPECT_TRUE(m_status.contains("The export log could not be written. " + why)) << m_status.join('|').toStdString();
    EXPECT_EQ(m_run.logFailures, QStringList{why});
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// ---------------------------------------------------------------- lists

TEST_P(SummaryExportTest, AListIsSavedReopenedRefusedWhileAScriptNamesItAndDeleted) {
    QStringList told;
    SummExportListMessageSink() = [&told](const QString& t) { told << t; };
    CSummExportList list;
    list.SetProject(m_project.get());
    EXPECT_EQ(list.m_strVersion, "03.000");
    list.m_strName = "Reserves";
    list.m_strDescription = "quarter end";
    list.m_arrTableIds = {Layered(kPaid, NET), kScaling};
    list.m_arrTableNames = {"Paid Loss", "Scaling"};
    EXPECT_FALSE(m_project->GetCKDVVantor()->ListObjectsChanged(CKDVVantor::kSummaryExportLists));
    ASSERT_EQ(list.CreateSummExportList(), 1);
    const long id = list.GetSEL_ID();
    EXPECT_GT(id, 0);
    // A script learns that the project's export lists changed.
    EXPECT_TRUE(m_project->GetCKDVVantor()->ListObjectsChanged(CKDVVantor::kSummaryExportLists));
    EXPECT_FALSE(m_project->GetCKDVVantor()->ListObjectsChanged(CKDVVantor::kPrintLists));

    CSummExportList byName;
    byName.SetProject(m_project.get());
    byName.m_strName = "Reserves";
    byName.m_lSEL_ID = -1;
    ASSERT_EQ(byName.LoadSummExportList(), 1);
    EXPECT_EQ(byName.GetSEL_ID(), id);
    EXPECT_EQ(byName.m_arrTableIds, list.m_arrTableIds);
    EXPECT_EQ(byName.m_arrTableNames, list.m_arrTableNames);
    EXPECT_EQ(byName.m_strDescription, "quarter end");
    CSummExportList unknown;
    unknown.SetProject(m_project.get());
    unknown.m_lSEL_ID = id + 100;
    unknown.m_strName = "kept";
    EXPECT_EQ(unknown.LoadSummExportList(), 0);
    EXPECT_EQ(unknown.m_strName, "kept");

    // Scripts: one naming a longer name does not hold the list; one naming it in any case does.
    QSqlQuery q;
    ASSERT_TRUE(AdminDb().Exec(q, "INSERT INTO SCRIPT_TBL (SCRIPT_ID, SCRIPT_NAME, SCRIPT) VALUES (1, 'other', ?)",
                               {QString("run SUMM_EXP_LIST:ReservesOld now")}));
    EXPECT_EQ(byName.FindSummExportListByName(), 1);
    ASSERT_TRUE(AdminDb().Exec(q, "INSERT INTO SCRIPT_TBL (SCRIPT_ID, SCRIPT_NAME, SCRIPT) VALUES (2, 'quarter', ?)",
                               {QString("GenerateSummaryData summ_exp_list:reserves\n")}));
    EXPECT_EQ(byName.DeleteSummExportList(), 0);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], "Summary Export List:  [Reserves] is  \ncurrently in use by the following scripts:\n\nquarter\n\nThe "
                       "Summary Export List will not be deleted!");
    ASSERT_TRUE(AdminDb().Exec(q, "DELETE FROM SCRIPT_TBL WHERE SCRIPT_ID = 2"));
    // Scripts that cannot be read hold the list too.
    told.clear();
    QSqlQuery ddl(AdminDb().Database());  // DDL cannot be prepared on every engine
    ASSERT_TRUE(ddl.exec("ALTER TABLE SCRIPT_TBL RENAME TO SCRIPT_TBL_AWAY")) << ddl.lastError().text().toStdString();
    EXPECT_EQ(byName.DeleteSummExportList(), 0);
    ASSERT_TRUE(ddl.exec("ALTER TABLE SCRIPT_TBL_AWAY RENAME TO SCRIPT_TBL")) << ddl.lastError().text().toStdString();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], "Summary Export List:  [Reserves] could not be checked against the stored scripts.\n\nThe Summary "
                       "Export List will not be deleted!");
    EXPECT_EQ(byName.FindSummExportListByName(), 1);
    EXPECT_EQ(byName.DeleteSummExportList(), 1);
    EXPECT_EQ(byName.FindSummExportListByName(), 0);
    SummExportListMessageSink() = nullptr;
}

// A list that cannot be read because another program holds the database
// (PostgreSQL: the list table locked; SQLite: the file in an exclusive
// transaction) is told as busy, never as a list that is not there; once the
// lock ends it loads. A list that is not there is told as that.
TEST_P(SummaryExportTest, AListThatCannotBeReadIsToldBusyNotMissing) {
    CSummExportList stored;
    stored.SetProject(m_project.get());
    stored.m_strName = "Quarter Export";
    stored.m_arrTableIds = {Layered(kPaid, NET)};
    stored.m_arrTableNames = {"Paid Loss"};
    ASSERT_EQ(stored.CreateSummExportList(), 1);
    m_db->SetBusyWait(300);
    CSummExportList list;
    list.SetProject(m_project.get());
    list.m_strName = "Quarter Export";
    {
        QSqlQuery other(AdminDb().Database());
        if (IsServer()) {
            ASSERT_TRUE(other.exec("BEGIN"));
            ASSERT_TRUE(other.exec("LOCK TABLE SUMMARY_EXPORT_LIST_TBL IN ACCESS EXCLUSIVE MODE"))
                << other.lastError().text().toStdString();
        } else {
            ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE")) << other.lastError().text().toStdString();
        }
        list.m_lSEL_ID = -1;
        EXPECT_EQ(list.LoadSummExportList(), 0);
        EXPECT_EQ(list.LoadFailureText(), QStringLiteral("The summary export list [Quarter Export] could not be read: ") +
                                              QString::fromUtf8(qs::db::kBusyText));
        EXPECT_EQ(list.FindSummExportListByName(), 0);
        EXPECT_EQ(list.LastError(), QString::fromUtf8(qs::db::kBusyText));
        EXPECT_TRUE(other.exec(IsServer() ? "ROLLBACK" : "COMMIT"));
    }
    list.m_lSEL_ID = -1;
    ASSERT_EQ(list.LoadSummExportList(), 1) << list.LastError().toStdString();
    EXPECT_EQ(list.m_arrTableIds, stored.m_arrTableIds);
    EXPECT_TRUE(list.LastError().isEmpty());
    CSummExportList missing;
    missing.SetProject(m_project.get());
    missing.m_strName = "No Such List";
    missing.m_lSEL_ID = -1;
    EXPECT_EQ(missing.LoadSummExportList(), 0);
    EXPECT_EQ(missing.LoadFailureText(), "The summary export list [No Such List] is not in the database.");
}

TEST(SummExpListInfo, KeepsTheWholeNumber) {
    std::vector<std::uint8_t> bytes;
    CSummExpListInfo info;
    info.m_strName = "Reserves";
    info.m_nNumber = 70000;
    {
        CArchive ar(bytes, CArchive::store);
        info.Serialize(ar);
    }
    CSummExpListInfo back;
    CArchive ar(bytes, CArchive::load);
    back.Serialize(ar);
    EXPECT_EQ(back.m_strName, "Reserves");
    EXPECT_EQ(back.m_nNumber, 70000);
}

// ---------------------------------------------------------------- the exported data

TEST_P(SummaryExportTest, ExportDataIsListedByGroupAndDeletedByItsGroup) {
    ASSERT_TRUE(Run({kScaling}, {""}, "Quarter"));
    std::vector<ExportDataEntry> entries;
    ASSERT_TRUE(ReadExportDataEntries(*m_db, "EXPORT_DATA_TBL", -1, false, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].groupName, "Auto");
    EXPECT_EQ(entries[0].records, 1);
    ASSERT_TRUE(ReadExportDataEntries(*m_db, "EXPORT_DATA_TBL", entries[0].groupId, true, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].groupName, "N/A");
    ExportDataEntry other = entries[0];
    other.groupId += 1;
    EXPECT_EQ(DeleteExportData(*m_db, "EXPORT_DATA_TBL", other), 0);
    other = entries[0];
    other.exportName = "quarter";
    EXPECT_EQ(DeleteExportData(*m_db, "EXPORT_DATA_TBL", other), 1);
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(ReadExportDataEntries(*m_db, "EXPORT_DATA_TBL x", -1, false, entries));
}

QS_INSTANTIATE_ENGINES(SummaryExportTest);

// The connection goes as the export's rows are committed (a network cut or
// a server crash at that moment), cut by a relay between the program and
// the server. Connected again, the export looks for its own rows (their
// keys drawn beforehand) and answers by what it finds; only when it cannot
// connect again is it told as one that may or may not have been stored. A
// script that runs again what failed never leaves two copies.
class SummaryExportLostCommitTest : public SummaryExportTest {
protected:
    void SetUp() override {
        SummaryExportTest::SetUp();
        if (HasFatalFailure()) return;
        m_relay = std::make_unique<qs::test::PgRelay>(Server()->port);
        ASSERT_GT(m_relay->Port(), 0);
        ConnectThroughRelay(ConnectionSettings::kDefaultAnswerWaitSeconds);
    }
    // The analyst's connection through the relay, waiting waitSeconds for
    // a silent server, and the project on it.
    void ConnectThroughRelay(int waitSeconds) {
        ConnectionSettings s = SettingsOf(m_login);
        s.port = m_relay->Port();
        s.answerWaitSeconds = waitSeconds;
        QString why;
        m_project.reset();
        m_db = DatabaseManager::Open(s, false, &why);
        ASSERT_TRUE(m_db) << why.toStdString();
        ASSERT_TRUE(m_db->Login(&why)) << why.toStdString();
        BuildProject();
    }
    void TearDown() override {
        SummaryExportTest::TearDown();
        m_relay.reset();
    }
    bool RunQuarter() {
        return Run({Layered(kPaid, NET), Layered(qsmethods::StandardExhibitID(1), NET),
                    Layered(qsmethods::StandardMethodID(qsmethods::kPaidDevelopment), NET), kScaling},
                   {"Paid Loss", "", "", ""});
    }
    // Every row once: no key twice, one export name.
    void ExpectRowsOnce(std::size_t count) {
        EXPECT_EQ(Rows().size(), count);
        QSqlQuery q;
        ASSERT_TRUE(AdminDb().Exec(q, "SELECT COUNT(DISTINCT PRIMARY_KEY), COUNT(DISTINCT TIME_STAMP) FROM EXPORT_DATA_TBL"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toULongLong(), count);
        EXPECT_EQ(q.value(1).toInt(), count > 0 ? 1 : 0);
    }
    static constexpr const char* kRows = "INSERT INTO export_data_tbl";
    std::unique_ptr<qs::test::PgRelay> m_relay;
};

TEST_P(SummaryExportLostCommitTest, ACommitWhoseAnswerWasLostIsFoundStoredAndAnsweredTrue) {
    m_relay->CutAtCommit(kRows, qs::test::PgRelay::Cut::CommitAnswered);
    EXPECT_TRUE(RunQuarter()) << Log().toStdString();
    EXPECT_TRUE(m_relay->HasCut());
    EXPECT_EQ(m_status.back(), "Successfully exported.");
    const std::size_t rows = Rows().size();
    EXPECT_GT(rows, 13u);
    ExpectRowsOnce(rows);
    const QString log = Log();
    EXPECT_TRUE(log.contains(QString("connected again, all its %1 rows were found stored").arg(rows))) << log.toStdString();
    EXPECT_TRUE(log.contains(QString("%1 records written").arg(rows))) << log.toStdString();
    EXPECT_FALSE(log.contains("Nothing of the export")) << log.toStdString();
}

TEST_P(SummaryExportLostCommitTest, ACommitThatNeverArrivedIsFoundNotStoredAndTheExportRunsAgainOnce) {
    m_relay->CutAtCommit(kRows, qs::test::PgRelay::Cut::CommitUnsent);
    EXPECT_FALSE(RunQuarter());
    EXPECT_TRUE(m_relay->HasCut());
    EXPECT_EQ(m_status.back(), "Export not completed successfully. Please see the log file");
    ExpectRowsOnce(0);
    const QString log = Log();
    EXPECT_TRUE(log.contains("connected again, the program found that they were not")) << log.toStdString();
    EXPECT_TRUE(log.contains("Nothing of the export [Quarter] was kept.")) << log.toStdString();
    EXPECT_TRUE(log.contains("0 records written")) << log.toStdString();
    // As the log invites: run again, and the rows are there once.
    ASSERT_TRUE(RunQuarter()) << Log().toStdString();
    const std::size_t rows = Rows().size();
    EXPECT_GT(rows, 13u);
    ExpectRowsOnce(rows);
}

TEST_P(SummaryExportLostCommitTest, AnExportThatCannotConnectAgainIsToldAsMayOrMayNot) {
    m_relay->CutAtCommit(kRows, qs::test::PgRelay::Cut::CommitAnswered, true);
    EXPECT_FALSE(RunQuarter());
    EXPECT_TRUE(m_relay->HasCut());
    EXPECT_FALSE(m_run.succeeded);
    const QString log = Log();
    for (const char* told : {"may or may not have been stored", "could not be made again to find out (the server cannot be reached",
                             "The export [Quarter] may or may not have been stored: before running it again, look in the export table",
                             "records may or may not have been written"})
        EXPECT_TRUE(log.contains(QLatin1String(told))) << told << "\n" << log.toStdString();
    for (const char* wrong : {"Nothing of the export", "0 records written", "QPSQL", "server closed", "Connection refused"})
        EXPECT_FALSE(log.contains(QLatin1String(wrong))) << wrong << "\n" << log.toStdString();
    // Stored indeed: the script was told to look before running it again.
    EXPECT_GT(Rows().size(), 13u);
    ExpectRowsOnce(Rows().size());
}

// The network to the server goes silent while an export runs: past the
// settings' wait the export ends as a lost connection, keeps nothing, and
// the same script's next run stores it once.
TEST_P(SummaryExportLostCommitTest, AnExportOnASilentConnectionEndsPastTheWaitAndRunsAgainOnce) {
    constexpr int kWait = 2;
    ConnectThroughRelay(kWait);
    if (HasFatalFailure()) return;
    {
        m_relay->Silence(true);
        qs::test::TimedRelease ends(std::chrono::seconds(20), [&] { m_relay->Silence(false); });
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(RunQuarter());
        EXPECT_LT(clock.elapsed(), (kWait + 5) * 1000);
    }
    const QString log = Log();
    EXPECT_TRUE(log.contains(
        QString("it did not answer within %1 s; the server did not answer a second connection either").arg(kWait)))
        << log.toStdString();
    for (const char* wrong : {"QPSQL", "server closed", "Successfully exported"})
        EXPECT_FALSE(log.contains(QLatin1String(wrong))) << wrong << "\n" << log.toStdString();
    ExpectRowsOnce(0);
    ASSERT_TRUE(RunQuarter()) << Log().toStdString();
    EXPECT_GT(Rows().size(), 13u);
    ExpectRowsOnce(Rows().size());
}

// A server that answers every statement, if slowly: an export that takes
// many times the settings' wait is never cut by it.
TEST_P(SummaryExportLostCommitTest, ALongExportOverASlowButAnsweringServerIsNotCut) {
    constexpr int kWait = 1;
    ConnectThroughRelay(kWait);
    if (HasFatalFailure()) return;
    m_relay->DelayAnswers(std::chrono::milliseconds(100));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(RunQuarter()) << Log().toStdString();
    EXPECT_GT(clock.elapsed(), 2 * kWait * 1000);
    EXPECT_GT(Rows().size(), 13u);
    ExpectRowsOnce(Rows().size());
}

// The relay reaches a server: an SQLite file has no connection to cut.
INSTANTIATE_TEST_SUITE_P(Engines, SummaryExportLostCommitTest, ::testing::Values(Engine::PostgreSQL),
                         qs::test::EngineName);

}  // namespace
