// The three small files of printing: a print list (".lst"), the user's
// default page setup ("PageSetup.def") and a batch print job (".pjb"). Each
// is written byte for byte as the hand-written fixture says and read back;
// a damaged file is refused with a message naming it and changes nothing,
// and the kernel's page-setup layout version is back at 0 afterwards.
#include <gtest/gtest.h>

#include <QDir>

#include "CBatchJob.h"
#include "CEditPageSetup.h"
#include "CPrintList.h"
#include "MessageBox.h"
#include "PrintTestSupport.h"
#include "TestEnvironment.h"

using qs::test::AsString;
using qs::test::HexFixture;

namespace {

// The page setup the fixtures hold (key 3, landscape, scaled to 80 %, ...).
CPageSetup FixturePageSetup() {
    // Every value here is stored in the hex fixtures byte for byte. Changing one field makes the
    // written files differ from list3.lst, PageSetup.def and list1.lst unless the fixtures change
    // with it.
    CPageSetup s;
    s.m_nKeyValue = 3;
    s.m_nOrientation = 0;
    s.m_bCalendarFormat = 1;
    s.m_nArrayPresentation = 2;
    s.m_dTopMargin = 1.0;
    s.m_dLeftMargin = 0.5;
    s.m_dBottomMargin = 0.75;
    s.m_dRightMargin = 0.25;
    s.m_bNewPageEachPart = 1;
    s.m_bWholeSize = 0;
    s.m_bManualScale = 1;
    s.m_nScalePercent = 80;
    s.m_nSeriesChoice = -1;
    s.m_HeaderStrings = {"&[Company Name]", "", "&[Page]"};
    s.m_FooterStrings = {"", "Footer", "&[File Name]"};
    s.m_TitleStrings = {"", "&[Table Name]", ""};
    return s;
}

// These are five entries, one page setup and two options, in the order list3.lst.hex holds them.
// Entry order is part of the written bytes.
void FillFixtureList(CPrintList& list) {
    list.addEntry(101000001, "  1 - Paid Loss");
    list.addEntry(96000003, "");
    list.addEntry(98000005, "");
    list.addEntry(99000001, "  0 - All Arrays");
    list.addEntry(1301010005, "Exhibit Graph");
    list.addPageSetup(FixturePageSetup());
    list.m_bPrintCRX = 1;
    list.m_bPrintCellNotes = 1;
}

// Truncations at every length and flips of every byte: each read either
// fails and leaves the target as it was, or takes a whole record; nothing
// crashes and the layout version is 0 afterwards.
// reset puts the target back to its known content before each read.
template <typename ResetFn, typename ReadFn, typename SameFn>
void ExpectDamageChangesNothing(const std::string& good, const std::string& path, ResetFn reset, ReadFn read,
                                SameFn unchanged) {
    // Every proper prefix is tried, from the empty file up to one byte short. Each one must be
    // refused.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        // The target is reset before every read, so a check never sees content left behind by the
        // previous iteration.
        reset();
        qs::test::WriteFile(path, good.substr(0, cut));
        EXPECT_FALSE(read()) << "cut at " << cut;
        EXPECT_TRUE(unchanged()) << "cut at " << cut;
        // CPageSetup::CPageSetupVersion is shared state set while a page setup is read. It is
        // checked after every attempt, failed or not.
        EXPECT_EQ(CPageSetup::CPageSetupVersion, 0) << "cut at " << cut;
    }
    for (std::size_t at = 0; at < good.size(); ++at) {
        std::string bad = good;
        // XOR with a nonzero mask always changes the byte, so each iteration really damages
        // exactly one position.
        bad[at] = char(bad[at] ^ 0xA5);
        reset();
        qs::test::WriteFile(path, bad);
        // A flip inside a name or other free text can still parse. Only a refused read is required
        // to leave the target as it was.
        if (!read()) {
            EXPECT_TRUE(unchanged()) << "flip at " << at;
        }
        EXPECT_EQ(CPageSetup::CPageSetupVersion, 0) << "flip at " << at;
    }
}

class PrintFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own folder. ResetPrintContext points the context there, so default
        // files such as PageSetup.def and default.lst are written inside it.
        m_dir = qs::test::MakeTempDir("printfiles");
        qs::test::ResetPrintContext(m_context, m_dir);
    }
    QString Path(const char* name) const { return QString::fromStdString(m_dir + "/" + name); }
    std::string m_dir;
    qs::test::TestPrintContext m_context;
    // This records the message boxes the code raises, so tests can count and read them.
    qs::fw::MessageBoxScript m_boxes;
};

// The round trip runs both ways. Writing must give the fixture, reading the fixture must give
// equal data, and writing the read list must give the fixture again.
TEST_F(PrintFilesTest, APrintListIsWrittenAsTheFixtureAndReadsBackEqual) {
    CFilePrintList list(nullptr, m_context);
    FillFixtureList(list);
    ASSERT_TRUE(list.writeFile(Path("out.lst")));
    // HexFixture loads the expected bytes from a hand-written hex file, and AsString turns them
    // into a byte string for comparison.
    const std::string fixture = AsString(HexFixture("list3.lst.hex"));
    EXPECT_EQ(qs::test::ReadFile(m_dir + "/out.lst"), fixture);

    qs::test::WriteFile(m_dir + "/in.lst", fixture);
    CFilePrintList read(nullptr, m_context);
    // This reads from a separate copy of the fixture, so the read does not depend on the file this
    // test just wrote.
    ASSERT_TRUE(read.readFile(Path("in.lst")));
    EXPECT_TRUE(read.equalData(list));
    EXPECT_EQ(CPageSetup::CPageSetupVersion, 0);
    ASSERT_TRUE(read.writeFile(Path("again.lst")));
    EXPECT_EQ(qs::test::ReadFile(m_dir + "/again.lst"), fixture);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// A list with no entries, no page setups and no options still writes a fixed 44 bytes.
TEST_F(PrintFilesTest, AnEmptyListIsFortyFourBytes) {
    CFilePrintList list(nullptr, m_context);
    ASSERT_TRUE(list.writeFile(Path("empty.lst")));
    const std::string bytes = qs::test::ReadFile(m_dir + "/empty.lst");
    ASSERT_EQ(bytes.size(), 44u);
    // The header is the 17 characters of "print_id_list 3.0" plus its terminating zero, 18 bytes
    // in all.
    EXPECT_EQ(bytes.substr(0, 18), std::string("print_id_list 3.0\0", 18));
    EXPECT_EQ(bytes.substr(40), std::string(4, '\0'));
}

// The list starts filled like the fixture, so the test can show which parts an old-version read
// replaces and which it keeps.
TEST_F(PrintFilesTest, AVersionOneListLeavesTheOptionsOffAndThePageSetupsAsTheyWere) {
    qs::test::WriteFile(m_dir + "/old.lst", AsString(HexFixture("list1.lst.hex")));
    CFilePrintList list(nullptr, m_context);
    FillFixtureList(list);
    ASSERT_TRUE(list.readFile(Path("old.lst")));
    // The entries are replaced by the one entry the version-one file holds.
    ASSERT_EQ(list.entryCount(), 1);
    EXPECT_EQ(list.entryId(0), 101000001);
    EXPECT_EQ(list.entryName(0), "  1 - Paid Loss");
    // All four option flags are added, so a single compare shows that none is set after an
    // old-version read.
    EXPECT_EQ(list.m_bPrintCRX + list.m_bPrintCellNotes + list.m_bPrintFileSummary + list.m_bPrintAllExhibits, 0);
    ASSERT_EQ(list.pageSetupCount(), 1);
    // The page setups FillFixtureList added are still there, unchanged.
    EXPECT_TRUE(list.pageSetupAt(0) == FixturePageSetup());
}

TEST_F(PrintFilesTest, AnotherHeaderIsRefusedWithTheFileNamed) {
    std::string bytes = AsString(HexFixture("list3.lst.hex"));
    // Only the version digit in the header is changed, so the rest of the file is still well
    // formed.
    bytes[14] = '4';  // "print_id_list 4.0"
    qs::test::WriteFile(m_dir + "/new.lst", bytes);
    CFilePrintList list(nullptr, m_context);
    list.addEntry(101000001, "kept");
    EXPECT_FALSE(list.readFile(Path("new.lst")));
    ASSERT_EQ(m_boxes.Count(), 1u);
    // The message gives the full path of the refused file.
    EXPECT_EQ(m_boxes.Last().text, QStringLiteral("Unable to recognize format of requested file: ") + Path("new.lst"));
    // The entry added before the read is still the only one.
    EXPECT_EQ(list.entryCount(), 1);
    // A missing file says nothing.
    m_boxes.Clear();
    // A file that does not exist is refused without a message box.
    EXPECT_FALSE(list.readFile(Path("missing.lst")));
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(PrintFilesTest, ADamagedListChangesNothingAndSaysSo) {
    const std::string good = AsString(HexFixture("list3.lst.hex"));
    CFilePrintList list(nullptr, m_context);
    list.addEntry(101000011, "  2 - Incurred Loss");
    list.m_bPrintFileSummary = 1;
    CFilePrintList before(nullptr, m_context);
    before.assignData(list);
    // The lambdas turn the list's BOOL results into bool for the template. The reset copies back
    // the state saved in before.
    ExpectDamageChangesNothing(
        good, m_dir + "/bad.lst", [&] { list.assignData(before); }, [&] { return list.readFile(Path("bad.lst")) != FALSE; },
        [&] { return list.equalData(before) != FALSE; });
    // A body cut short is refused with a message that names the file.
    m_boxes.Clear();
    // Forty bytes is less than even an empty list's 44.
    qs::test::WriteFile(m_dir + "/bad.lst", good.substr(0, 40));
    EXPECT_FALSE(list.readFile(Path("bad.lst")));
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_TRUE(m_boxes.Last().text.contains(Path("bad.lst")));
}

TEST_F(PrintFilesTest, IdsAndNamesOfDifferentCountsAreDamage) {
    std::string bytes = AsString(HexFixture("list3.lst.hex"));
    // Four names for five ids: the ids' count says 5, make the names' say 4
    // and drop the last name.
    const std::string lastName = std::string("\x0d", 1) + "Exhibit Graph";
    const std::size_t at = bytes.find(lastName);
    ASSERT_NE(at, std::string::npos);
    bytes.erase(at, lastName.size());
    const std::size_t namesCount = bytes.find(std::string("\x05\x00\x0f", 3));
    ASSERT_NE(namesCount, std::string::npos);
    // With the names' count set to 4 and the ids' count still 5, the two counts disagree.
    bytes[namesCount] = 4;
    qs::test::WriteFile(m_dir + "/odd.lst", bytes);
    CFilePrintList list(nullptr, m_context);
    EXPECT_FALSE(list.readFile(Path("odd.lst")));
    // The fresh list stays empty, so a refused read adds no partial entries.
    EXPECT_EQ(list.entryCount(), 0);
}

TEST_F(PrintFilesTest, TheDefaultPageSetupIsWrittenAsTheFixtureAndReadsBack) {
    CEditPageSetup setup(FixturePageSetup());
    setup.SetContext(&m_context);
    // SaveDefaults writes PageSetup.def into the context's folder, which the next line reads back.
    ASSERT_TRUE(setup.SaveDefaults());
    const std::string fixture = AsString(HexFixture("PageSetup.def.hex"));
    EXPECT_EQ(qs::test::ReadFile(m_dir + "/PageSetup.def"), fixture);
    // Constructing from the context loads that defaults file.
    const CEditPageSetup loaded(m_context);  // reads the defaults file
    EXPECT_TRUE(loaded == FixturePageSetup());
    EXPECT_EQ(CPageSetup::CPageSetupVersion, 0);
}

TEST_F(PrintFilesTest, ADamagedDefaultPageSetupLeavesTheKernelDefaults) {
    const std::string good = AsString(HexFixture("PageSetup.def.hex"));
    // The cast selects the constructor overload that takes a string list pointer.
    CEditPageSetup setup(static_cast<const QStringList*>(nullptr));
    setup.SetContext(&m_context);
    // Each reset assigns a default CPageSetup, so an unchanged target compares equal to a fresh
    // CPageSetup().
    ExpectDamageChangesNothing(
        good, m_dir + "/PageSetup.def", [&] { setup = CPageSetup(); }, [&] { return setup.LoadDefaults() != FALSE; },
        [&] { return setup == CPageSetup(); });
    // A new page setup over a damaged file has the kernel's defaults.
    qs::test::WriteFile(m_dir + "/PageSetup.def", good.substr(0, good.size() - 3));
    EXPECT_TRUE(CEditPageSetup(m_context) == CPageSetup());
    EXPECT_EQ(CPageSetup::CPageSetupVersion, 0);
}

TEST_F(PrintFilesTest, KeysAreTakenWhateverTheirValue) {
    CEditPageSetup setup(static_cast<const QStringList*>(nullptr));
    setup.SetContext(&m_context);
    // The bounds 0 and 65535 and a value in between are all accepted and stored as given.
    // SetKeyValue returns 0 each time.
    for (WORD key : {WORD(0), WORD(4), WORD(65535)}) {
        EXPECT_EQ(setup.SetKeyValue(key), 0);
        EXPECT_EQ(setup.m_nKeyValue, key);
    }
}

TEST_F(PrintFilesTest, ABatchJobIsWrittenAsTheFixtureAndReadsBack) {
    CBatchJob job;
    // Two project files and one print list are enough to exercise both lists in the job file.
    job.m_projectFiles = {QStringLiteral("/data/first.qs5"), QStringLiteral("/data/second.qs5")};
    job.m_printLists = {QStringLiteral("/data/tables.lst")};
    ASSERT_TRUE(job.Write(Path("job.pjb")));
    const std::string fixture = AsString(HexFixture("job.pjb.hex"));
    EXPECT_EQ(qs::test::ReadFile(m_dir + "/job.pjb"), fixture);
    CBatchJob read;
    ASSERT_TRUE(read.Load(Path("job.pjb")));
    EXPECT_TRUE(read.IsEqual(job));
    // Load records the path it read from in m_strPath.
    EXPECT_EQ(read.m_strPath, Path("job.pjb"));
}

TEST_F(PrintFilesTest, ABatchJobOfAnotherVersionOrDamagedIsRefusedAndKeepsItsContent) {
    std::string bytes = AsString(HexFixture("job.pjb.hex"));
    CBatchJob job;
    job.m_projectFiles = {QStringLiteral("kept.qs5")};
    // This copy is what every refused load below must leave the job equal to.
    const CBatchJob before(job);
    bytes[7] = char(0x40);  // the double 2.0
    qs::test::WriteFile(m_dir + "/two.pjb", bytes);
    EXPECT_FALSE(job.Load(Path("two.pjb")));
    ASSERT_EQ(m_boxes.Count(), 1u);
    // This message carries only the file name, where the print list's message in
    // AnotherHeaderIsRefusedWithTheFileNamed carries the full path.
    EXPECT_EQ(m_boxes.Last().text, QStringLiteral("Unable to recognize format of requested file: two.pjb"));
    EXPECT_TRUE(job.IsEqual(before));
    ExpectDamageChangesNothing(
        AsString(HexFixture("job.pjb.hex")), m_dir + "/bad.pjb", [&] { job.Copy(before); }, [&] { return job.Load(Path("bad.pjb")) != FALSE; },
        [&] { return job.IsEqual(before) != FALSE; });
}

TEST_F(PrintFilesTest, SavingANamedJobAlsoMakesItTheDefault) {
    CBatchJob job;
    job.m_pContext = &m_context;
    job.m_printLists = {QStringLiteral("a.lst")};
    job.m_strPath = Path("named.pjb");
    // Save writes under m_strPath and also as the default job. m_strPath stays the named file.
    ASSERT_TRUE(job.Save());
    EXPECT_EQ(job.m_strPath, Path("named.pjb"));
    // A job built from the context loads the default job, so it equals what was saved, with its
    // path set to DefaultPath().
    const CBatchJob fresh(nullptr, m_context);  // loads the default job
    EXPECT_TRUE(fresh.IsEqual(job));
    EXPECT_EQ(fresh.m_strPath, fresh.DefaultPath());
    // JobTitle gives "Batch Print" for the default path and "Create batch" for an empty one. Any
    // other path gives "Batch - " plus the file name.
    EXPECT_EQ(fresh.JobTitle(fresh.m_strPath), QStringLiteral("Batch Print"));
    EXPECT_EQ(fresh.JobTitle(QString()), QStringLiteral("Create batch"));
    EXPECT_EQ(fresh.JobTitle(Path("named.pjb")), QStringLiteral("Batch - named.pjb"));
}

TEST_F(PrintFilesTest, SavingANamedListAlsoReplacesTheDefaultListButTheDefaultListWritesOnce) {
    CFilePrintList list(nullptr, m_context);
    list.addEntry(101000001, "  1 - Paid Loss");
    list.setName(Path("mine.lst"));
    ASSERT_TRUE(list.save());
    // Saving a named list writes the same bytes to default.lst.
    EXPECT_EQ(qs::test::ReadFile(m_dir + "/mine.lst"), qs::test::ReadFile(m_dir + "/default.lst"));
    QFile::remove(Path("mine.lst"));
    // The list is renamed to the default file after the named file was removed. The next save must
    // write only default.lst.
    list.setName(list.defaultFileName());
    list.addEntry(101000011, "  2 - Incurred Loss");
    ASSERT_TRUE(list.save());
    EXPECT_FALSE(QFile::exists(Path("mine.lst")));
    // A list named after the default file is titled plain "Print".
    EXPECT_EQ(list.dialogTitle(), QStringLiteral("Print"));
}

TEST_F(PrintFilesTest, OpeningIntoAnUnnamedListKeepsItUnnamed) {
    CFilePrintList source(nullptr, m_context);
    source.addEntry(101000001, "  1 - Paid Loss");
    ASSERT_TRUE(source.writeFile(Path("src.lst")));
    CFilePrintList unnamed(nullptr, m_context);
    // loadByName on a list without a name reads the file but leaves the list unnamed, titled
    // "Create print list".
    ASSERT_TRUE(unnamed.loadByName(Path("src.lst")));
    EXPECT_TRUE(unnamed.name().isEmpty());
    EXPECT_EQ(unnamed.dialogTitle(), QStringLiteral("Create print list"));
    CFilePrintList named(nullptr, m_context);
    named.setName(Path("other.lst"));
    // A list that already had a name takes the loaded file's path as its name, replacing
    // other.lst.
    ASSERT_TRUE(named.loadByName(Path("src.lst")));
    EXPECT_EQ(named.name(), Path("src.lst"));
    EXPECT_EQ(named.dialogTitle(), QStringLiteral("Print - src.lst"));
}

}  // namespace
