// The statistics-database import wizard and the import run, against the
// generated sample products and the map files in bin/ (the engine is bound
// through the same loader the program uses).
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>
#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CArchive.h"
#include "CDataObject.h"
#include "CProject.h"
#include "CScalar.h"
#include "CWinApp.h"
#include "CompoundFile.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "TestEnvironment.h"
#include "dialogs/CLXPropSheet.h"
#include "files/StatisticsImportRun.h"
#include "startup/LexigroveLoader.h"

namespace {

// Company indices as the run and the wizard use them. In these tests kAlder's files carry 300123,
// kBirchwood's 300042 and kCobalt's 300777. Rows 1 and 3 after the number sort (00042 and 00777)
// come back as kBirchwood and kCobalt.
enum { kComposite = 0, kAlder = 1, kBirchwood = 2, kCobalt = 3 };
// Line-of-business indices. Rows 0 and 2 of the wizard's line list come back as kAuto and kHome.
// Per-pair file names start with the line's code, A_ for kAuto and HO for kHome in the tests
// below.
enum { kAuto = 0, kComp = 1, kHome = 2 };

// Each test gets its own temporary folder, profile file and loaded engine. m_host routes the
// engine's instance functions and the run's log lines into the fixture, so tests can match m_log.
class StatisticsImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The run finds its data through QS_STAT_DIR. AnEngineThatCannotStartAbortsTheRun points
        // it at an empty folder to make the engine fail.
        qs::test::SetEnv("QS_STAT_DIR", qs::test::BinDir() + "/statistics");
        m_dir = qs::test::MakeTempDir("import");
        // The profile lives in the test folder, so settings the wizard stores, such as
        // LexigrovePath, can be read back through m_app.
        m_app.m_pszProfileName = QString::fromStdString(m_dir + "/qstone5.ini");
        m_app.WriteProfileString("Settings", "System Directory", QString::fromStdString(qs::test::BinDir()));
        m_app.WriteProfileString("Settings", "Files Path", QString::fromStdString(m_dir));
        // An assertion failure in SetUp stops the test, so no test body runs with an unbound host.
        ASSERT_TRUE(m_loader.Load(qs::test::BinDir()));
        m_host.get = m_loader.GetInstance();
        m_host.release = m_loader.ReleaseInstance();
        // Each line the run reports is appended whole to m_log; tests match exact lines and count
        // repeats.
        m_host.write = [this](const QString& line) { m_log << line; };
    }
    // Reads a written project back through its compound file.
    std::unique_ptr<CProject> Reopen(const QString& path) {
        CompoundFile file;
        if (file.Open(path.toStdString(), CompoundFile::Mode::ReadOnly) != CompoundFile::OpenResult::Ok) return nullptr;
        std::vector<std::uint8_t> bytes;
        // Any failure yields null: the file is not a compound file, it lacks the stream, or the
        // load status is not LS_OK. So ASSERT_TRUE(Reopen(path)) checks that the target loads as a
        // complete project.
        if (!file.ReadStream("QS1", bytes)) return nullptr;
        auto p = std::make_unique<CProject>();
        CArchive ar(bytes, CArchive::load);
        p->Archive(ar, 1);
        return p->GetLoadStatus() == CProject::LS_OK ? std::move(p) : nullptr;
    }
    static double Cell(CProject& p, int index, int layer, int row, int col) {
        // The object id is 101000000 plus index, with the layer set into it; the same layer is
        // passed to the lookup.
        QSID id = 101000000 + index;
        SetIDLayer(id, static_cast<unsigned short>(layer));
        CDataObject* o = p.FindDataObject(id, static_cast<unsigned short>(layer));
        double v = 0;
        std::uint8_t flags = 0;
        // -1 marks a missing object and NaN a cell whose flag bit 0 is clear, so either fails an
        // EXPECT_DOUBLE_EQ against a real value.
        if (!o) return -1;
        o->GetAt(row, col, v, flags);
        return (flags & 1) ? v : std::nan("");
    }
    // Builds run inputs that write into the test folder. each=true makes one file per company/line
    // pair; false makes one summed file named Summed.qs5. priorRow is off in every test.
    qs::app::StatisticsImportChoices Choices(std::vector<long> companies, std::vector<long> lobs, bool each) {
        qs::app::StatisticsImportChoices c;
        c.companies = std::move(companies);
        c.lobs = std::move(lobs);
        c.folder = QString::fromStdString(m_dir);
        c.oneFilePerPair = each;
        c.summaryFileName = "Summed.qs5";
        c.priorRow = false;
        return c;
    }

    CWinApp m_app{"Quillstone"};
    std::string m_dir;
    qs::app::LexigroveLoader m_loader;
    qs::app::StatisticsImportHost m_host;
    QStringList m_log;
};

// Replaces the selection with the given top-level rows; the indices refer to the list's current
// sort order.
void Select(QTreeWidget* list, std::initializer_list<int> rows) {
    list->clearSelection();
    for (int r : rows) list->topLevelItem(r)->setSelected(true);
}

TEST_F(StatisticsImportTest, WizardRunsThroughItsFourPages) {
    qs::fw::MessageBoxScript boxes;
    qs::fw::ModalScript script;
    QStringList companies, lobs, summary;
    bool nextWithoutCompany = true, removeEnabledAfterRemoveAll = true;
    // The script acts on the sheet while DoModal is running. The lambda ends by pressing Finish,
    // after which DoModal is expected to return ID_WIZFINISH.
    script.Then<CLXPropSheet>([&](CLXPropSheet& sheet) {
        CCompPropPage& p1 = sheet.m_compPage;
        ASSERT_EQ(p1.Available()->topLevelItemCount(), 4);
        for (int i = 0; i < 4; ++i)
            companies << p1.Available()->topLevelItem(i)->text(0) + " " + p1.Available()->topLevelItem(i)->text(1);
        // Next is pressed before any company is chosen; the captured false shows the page refuses
        // to advance.
        nextWithoutCompany = sheet.PressButton(PSBTN_NEXT);
        // Sorting by name twice gives one order.
        p1.SortAvailable(1);
        const QString first = p1.Available()->topLevelItem(0)->text(1);
        p1.SortAvailable(1);
        EXPECT_EQ(p1.Available()->topLevelItem(0)->text(1), first);
        EXPECT_EQ(first, "Alder Mutual Insurance Company");
        p1.SortAvailable(0);
        EXPECT_EQ(p1.Available()->topLevelItem(0)->text(0), "00000");
        Select(p1.Available(), {1, 3});  // 00042 and 00777 after the number sort
        p1.OnAdd();
        // Remove All empties the chosen list again, so the second Next is refused as well.
        p1.OnRemoveAll();
        removeEnabledAfterRemoveAll = sheet.PressButton(PSBTN_NEXT);
        // Re-sorting by number restores the order in which rows 1 and 3 are 00042 and 00777.
        p1.SortAvailable(0);
        Select(p1.Available(), {1, 3});
        p1.OnAdd();
        ASSERT_TRUE(sheet.PressButton(PSBTN_NEXT));

        CLOBPropPage& p2 = sheet.m_lobPage;
        for (int i = 0; i < p2.Available()->topLevelItemCount(); ++i) lobs << p2.Available()->topLevelItem(i)->text(0);
        Select(p2.Available(), {0, 2});
        p2.OnAdd();
        ASSERT_TRUE(sheet.PressButton(PSBTN_NEXT));

        CNumFilesPropPage& p3 = sheet.m_filesPage;
        EXPECT_EQ(QDir::cleanPath(p3.m_folder->text()), QDir::cleanPath(QString::fromStdString(m_dir)));
        // The summary name is checked only when the summed file is made.
        p3.m_name->setText("Totals.txt");
        // With the summed option off, the .txt name passes and no box appears. Back returns to
        // this page to try the summed case.
        ASSERT_TRUE(sheet.PressButton(PSBTN_NEXT));
        ASSERT_TRUE(sheet.PressButton(PSBTN_BACK));
        p3.m_summed->setChecked(true);
        sheet.PressButton(PSBTN_NEXT);  // refused: stays
        EXPECT_EQ(sheet.GetActiveIndex(), 2);
        // An upper-case QS5 extension is accepted. The missing folder is then refused with the
        // second box.
        p3.m_name->setText("Totals.QS5");
        p3.m_folder->setText(QString::fromStdString(m_dir + "/nowhere"));
        sheet.PressButton(PSBTN_NEXT);
        EXPECT_EQ(sheet.GetActiveIndex(), 2);
        p3.m_folder->setText(QString::fromStdString(m_dir));
        // With one file per pair, 2 companies times 2 lines gives the summary's count of 4.
        p3.m_each->setChecked(true);
        ASSERT_TRUE(sheet.PressButton(PSBTN_NEXT));
        ASSERT_EQ(sheet.GetActiveIndex(), 3);
        summary << sheet.m_summaryPage.m_text->toPlainText();
        ASSERT_TRUE(sheet.PressButton(PSBTN_FINISH));
    });
    {
        // The sheet is scoped so that its chosen lists and m_fileMode are read after DoModal
        // returns; m_fileMode is 1 because m_each was checked.
        CLXPropSheet sheet(nullptr, m_loader.GetInstance(), m_loader.ReleaseInstance());
        EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
        EXPECT_EQ(std::set<long>(sheet.m_companies.begin(), sheet.m_companies.end()), (std::set<long>{kBirchwood, kCobalt}));
        EXPECT_EQ(std::set<long>(sheet.m_lobs.begin(), sheet.m_lobs.end()), (std::set<long>{kAuto, kHome}));
        EXPECT_EQ(sheet.m_fileMode, 1);
    }
    EXPECT_FALSE(nextWithoutCompany);
    EXPECT_FALSE(removeEnabledAfterRemoveAll);
    EXPECT_EQ(companies.value(1), "00123 Alder Mutual Insurance Company");
    EXPECT_EQ(lobs.value(0), "(PPA) Private Passenger Auto Liability");
    EXPECT_EQ(summary.value(0),
              "4 Quillstone file(s) will be created, one file for each company / line of business combination.");
    // Exactly two boxes appear: the extension error once summed was checked, and the missing path.
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "The file name you typed does not contain an QS5 extension.");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error (cannot proceed)");
    EXPECT_EQ(boxes.Boxes()[1].text, "The path does not exist.");
    // Finishing stores the chosen folder in the profile under LexigrovePath.
    EXPECT_EQ(m_app.GetProfileString("Settings", "LexigrovePath", ""), QString::fromStdString(m_dir));
}

TEST_F(StatisticsImportTest, OneProjectPerPairEachReopened) {
    // Two companies times two lines gives 4 files. They are ordered company by company, then line
    // by line: written[1] is kAlder's home file and written[3] is kCobalt's home file.
    const auto written = qs::app::RunStatisticsImport(Choices({kAlder, kCobalt}, {kAuto, kHome}, true), m_host);
    const QString folder = QString::fromStdString(m_dir) + "/";
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[0], folder + "A_300123.qs5");  // one-letter code: an underscore
    EXPECT_EQ(written[1], folder + "HO300123.qs5");
    EXPECT_EQ(written[3], folder + "HO300777.qs5");
    auto alderAuto = Reopen(written[0]);
    ASSERT_TRUE(alderAuto);
    EXPECT_DOUBLE_EQ(Cell(*alderAuto, 1, GROSS, 0, 0), 2000.0);
    EXPECT_DOUBLE_EQ(Cell(*alderAuto, 41, GROSS, 9, 0), 4000.0 * 12);
    EXPECT_EQ(alderAuto->GetStructure().firstYear, 1994);
    // The statement's thousands: the project's scaling factor is 1000.
    auto* scaling = dynamic_cast<CScalar*>(alderAuto->FindObject(alderAuto->GetScalingFactorID(), 0));
    ASSERT_NE(scaling, nullptr);
    double scale = 0;
    scaling->GetValue(scale);
    EXPECT_EQ(scale, 1000.0);
    // written[3] is the last pair, kCobalt with kHome.
    auto cobaltHome = Reopen(written[3]);
    ASSERT_TRUE(cobaltHome);
    EXPECT_DOUBLE_EQ(Cell(*cobaltHome, 1, GROSS, 4, 0), 600.0 * 6);
    EXPECT_TRUE(m_log.contains("Import from the statistics database completed successfully.  No errors were detected."));
    // One "File saved successfully." line is logged per written file.
    EXPECT_EQ(m_log.count("File saved successfully."), 4);
}

TEST_F(StatisticsImportTest, SummedProjectIsMadeForTheFirstPairThatIsImported) {
    // The first company cannot be identified: the summed project is made for
    // the next pair, and the sum holds two companies.
    const auto written = qs::app::RunStatisticsImport(Choices({99, kAlder, kBirchwood}, {kAuto}, false), m_host);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(m_log.contains(
        "ERROR:  Error retrieving company information.  Company cannot be identified and will be skipped."));
    // One addition is logged per identified company. The summed cell is kAlder's 2000 plus
    // kBirchwood's 4000.
    EXPECT_EQ(m_log.count("Data successfully added to file."), 2);
    auto summed = Reopen(written[0]);
    ASSERT_TRUE(summed);
    EXPECT_DOUBLE_EQ(Cell(*summed, 1, GROSS, 0, 0), 2000.0 + 4000.0);
    // Skipping a company turns the final message into one with warnings rather than a clean
    // completion.
    EXPECT_TRUE(m_log.contains("Import from the statistics database finished with warnings."));
}

TEST_F(StatisticsImportTest, ExistingTargetsFollowTheUsersAnswer) {
    const QString folder = QString::fromStdString(m_dir) + "/";
    // Placeholder files occupy the kAlder and kBirchwood auto targets; kCobalt's target does not
    // exist yet.
    qs::test::WriteFile((folder + "A_300123.qs5").toStdString(), "old");
    qs::test::WriteFile((folder + "A_300042.qs5").toStdString(), "old");
    QStringList asked;
    // Answer 3 is Skip All. It is asked once, at the first conflict, and the second existing
    // target is skipped without asking. Two skips are logged, and only kCobalt's file is written.
    m_host.askConflict = [&](const QString& message) {
        asked << message;
        return 3;  // Skip All
    };
    const auto written = qs::app::RunStatisticsImport(Choices({kAlder, kBirchwood, kCobalt}, {kAuto}, true), m_host);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], folder + "A_300123.qs5 already exists.  Please select an option below.");
    EXPECT_EQ(m_log.count("WARNING: Skipping file due to user request"), 2);
    ASSERT_EQ(written.size(), 1u);
    // A skipped target keeps its old contents.
    EXPECT_EQ(qs::test::ReadFile((folder + "A_300042.qs5").toStdString()), "old");

    // Cancel import ends the run before anything is written.
    m_log.clear();
    // Answer 4 cancels. A_300123.qs5 still exists from the first part, so the run asks, stops, and
    // logs the cancel message last.
    m_host.askConflict = [](const QString&) { return 4; };
    EXPECT_TRUE(qs::app::RunStatisticsImport(Choices({kAlder}, {kAuto}, true), m_host).empty());
    EXPECT_EQ(m_log.last(), "Import operation cancelled by the user.");
}

// An import that replaces projects and dies at any moment (a kill, a power
// cut) leaves every target a project that loads: the old one or the new one.
// Each save gave the target's name to a file with an empty project stream
// until the project was written; kills across the run found such a file.
TEST_F(StatisticsImportTest, AKilledImportLeavesEveryReplacedProjectLoading) {
    // Four companies times three lines gives 12 targets. The first run creates them all and
    // measures how long a run takes.
    const auto choices = Choices({kComposite, kAlder, kBirchwood, kCobalt}, {kAuto, kComp, kHome}, true);
    QElapsedTimer clock;
    clock.start();
    const auto targets = qs::app::RunStatisticsImport(choices, m_host);
    const qint64 runNs = clock.nsecsElapsed();
    ASSERT_EQ(targets.size(), 12u);
    // Later runs replace every target without asking and log nothing.
    m_host.askConflict = [](const QString&) { return 1; };  // Replace All
    m_host.write = [](const QString&) {};

    // A replacement is a new file under the old name: the children got that
    // far when names moved to other files.
    const auto fileIds = [&targets] {
        std::set<ino_t> ids;
        for (const QString& target : targets) {
            struct stat st {};
            if (::stat(target.toLocal8Bit().constData(), &st) == 0) ids.insert(st.st_ino);
        }
        return ids;
    };
    const std::set<ino_t> before = fileIds();

    constexpr int kKills = 30;
    int killedInTheRun = 0;
    // The moments are spread over a run as long as the first one took; a run
    // that ended before its kill shows the runs are shorter (the first was
    // slowed by a busy moment of the machine), and the moments after it are
    // spread over that much.
    qint64 runUs = runNs / 1000;
    for (int k = 0; k < kKills; ++k) {
        // The pipe makes the parent wait until the child is running, so each delay is measured
        // from the child's start.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            const char go = 'g';
            // If this write fails, the child exits without writing, the parent's read sees end of
            // file, and the assertion on read fails.
            if (::write(ready[1], &go, 1) != 1) ::_exit(2);
            // _exit ends the child without running atexit handlers or static destructors over the
            // state it copied from the parent.
            qs::app::RunStatisticsImport(choices, m_host);
            ::_exit(0);
        }
        ::close(ready[1]);
        char go = 0;
        ASSERT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        // Moments spread over the length of a whole run.
        const qint64 delayUs = runUs * k / kKills;
        if (delayUs > 0) ::usleep(static_cast<useconds_t>(delayUs));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that was not killed by the signal had finished before the kill. runUs then
        // shrinks to that delay, so later moments fall inside the shorter runs.
        if (WIFSIGNALED(status)) ++killedInTheRun;
        else runUs = std::min(runUs, delayUs);
        // After every kill, each of the 12 targets must still load.
        for (const QString& target : targets)
            EXPECT_TRUE(Reopen(target)) << target.toStdString() << " after " << delayUs << " us";
    }
    // More than 15 of the 30 kills must land while a run was still going.
    EXPECT_GT(killedInTheRun, kKills / 2);
    EXPECT_NE(fileIds(), before);
}

TEST_F(StatisticsImportTest, ATargetOpenAsAProjectIsNeverOverwritten) {
    // Reports only the kAlder auto target as open. The run then writes nothing, logs the error,
    // and never creates the file.
    m_host.isOpen = [](const QString& path) { return path.endsWith("A_300123.qs5"); };
    const auto written = qs::app::RunStatisticsImport(Choices({kAlder}, {kAuto}, true), m_host);
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(m_log.contains("ERROR: File is already open."));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(m_dir) + "/A_300123.qs5"));
}

TEST_F(StatisticsImportTest, AnEngineThatCannotStartAbortsTheRun) {
    // With no data in QS_STAT_DIR the engine cannot start. The abort message is the only log line,
    // and nothing is written.
    qs::test::SetEnv("QS_STAT_DIR", qs::test::MakeTempDir("none"));
    EXPECT_TRUE(qs::app::RunStatisticsImport(Choices({kAlder}, {kAuto}, true), m_host).empty());
    ASSERT_EQ(m_log.size(), 1);
    EXPECT_EQ(m_log[0], "ERROR:  Could not obtain the statistics database interface pointer.  Import aborted");
}

}  // namespace
