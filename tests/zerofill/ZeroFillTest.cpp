// The file work of the blanks-to-zeros utility: names, the conversion of one
// table, and whole files with their failures.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "CArchive.h"
#include "MessageBox.h"
#include "SavesInPlace.h"
#include "ZeroFill.h"
#include "ZeroFillFixture.h"

using namespace qs::zerofill;
using zftest::B;

namespace {

std::string Read(const std::string& path) { return qs::test::ReadFile(path); }
bool Exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

}  // namespace

TEST(ZeroFillNames, BackupOutputAndLogNames) {
    struct Case {
        const char* path;
        const char* backup;
        const char* output;
        const char* log;
    };
    const Case cases[] = {
        {"/d/Sample.qs4", "/d/Sample.BK4", "/d/Sample.qs5", "/d/Sample.log"},
        {"/d/Sample.QS5", "/d/Sample.BK5", "/d/Sample.QS5", "/d/Sample.log"},
        // Dots in folders or in the name are no extension: every file of a
        // dotted folder gets its own log beside it.
        {"/d/a.b/proj.qs1", "/d/a.b/proj.BK1", "/d/a.b/proj.qs5", "/d/a.b/proj.log"},
        {"/d/q.2024.qs3", "/d/q.2024.BK3", "/d/q.2024.qs5", "/d/q.2024.log"},
        {"/d/a.b/noext", "/d/a.b/noBKt", "/d/a.b/noex5", ""},
        {"/d/.hidden", "/d/.hidBKn", "/d/.hidde5", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BackupPathFor(c.path), c.backup) << c.path;
        EXPECT_EQ(OutputPathFor(c.path), c.output) << c.path;
        EXPECT_EQ(LogPathFor(c.path), c.log) << c.path;
    }
    EXPECT_TRUE(IsProjectFileName("/d/x.qs1"));
    EXPECT_TRUE(IsProjectFileName("/d/x.QS5"));
    EXPECT_FALSE(IsProjectFileName("/d/x.qs6"));
    EXPECT_FALSE(IsProjectFileName("/d/x.txt"));
    EXPECT_FALSE(IsProjectFileName("/d.qs5/x"));
}

// One triangle, both modes: what each blank becomes.
TEST(ZeroFillBlanks, TrianglesKeepTheirIncrementsAndTheNewestDiagonal) {
    struct Case {
        const char* what;
        std::vector<std::vector<double>> before;
        std::vector<std::vector<double>> cumulativeMode;
        std::vector<std::vector<double>> incrementalMode;
    };
    const Case cases[] = {
        {"blanks inside the triangle",
         {{100, 150, B, 200}, {B, 80, 90}, {50, B}, {B}},
         // between values: a zero increment; before the first: 0; after the
         // last: blank (cumulative mode) or a zero increment; empty row: 0
         {{100, 150, 150, 200}, {0, 80, 90}, {50, B}, {0}},
         {{100, 150, 150, 200}, {0, 80, 90}, {50, 50}, {0}}},
        {"the newest evaluation not entered yet",
         {{100, 150, 180, B}, {60, B, B}, {B, B}, {B}},
         {{100, 150, 180, B}, {60, B, B}, {0, B}, {B}},
         {{100, 150, 180, B}, {60, 60, B}, {0, B}, {B}}},
        {"nothing blank", {{1, 2, 3, 4}, {1, 2, 3}, {1, 2}, {1}}, {{1, 2, 3, 4}, {1, 2, 3}, {1, 2}, {1}},
         {{1, 2, 3, 4}, {1, 2, 3}, {1, 2}, {1}}},
    };
    for (const Case& c : cases) {
        for (bool incremental : {false, true}) {
            zftest::Fixture f = zftest::MakeProject(c.before);
            ASSERT_TRUE(f.project) << c.what;
            CDataObject* t = f.project->FindDataObject(f.triangle, NET);
            ZeroFillBlanks(*t, incremental);
            EXPECT_EQ(zftest::Cells(*f.project, f.triangle), incremental ? c.incrementalMode : c.cumulativeMode)
                << c.what << (incremental ? " (incremental)" : " (cumulative)");
            // No increment may have turned negative.
            std::uint16_t rows = 0, cols = 0;
            t->GetMaxRowsCols(rows, cols);
            QSSTATUS st = 0;
            t->ViewCumulative(0, st);
            for (int r = 0; r < rows; ++r)
                for (int k = 0; k < cols; ++k) {
                    double v = 0;
                    std::uint8_t flags = 0;
                    if (t->GetAt(r, k, v, flags) == 0) {
                        EXPECT_GE(v, 0) << c.what << " " << r << "," << k;
                    }
                }
        }
    }
}

TEST(ZeroFillBlanks, VectorsGetZerosAndEmptyTablesStayEmpty) {
    zftest::Fixture f = zftest::MakeProject();
    ASSERT_TRUE(f.project);
    EXPECT_EQ(ZeroFillBlanks(*f.project->FindDataObject(f.column, NET), false), 2);
    EXPECT_EQ(zftest::Cells(*f.project, f.column), (std::vector<std::vector<double>>{{10}, {0}, {30}, {0}}));
    EXPECT_EQ(ZeroFillBlanks(*f.project->FindDataObject(f.triangle, DIRECT), false), 0);
    EXPECT_EQ(zftest::Cells(*f.project, f.triangle, DIRECT)[0][0], B);
}

TEST(ZeroFillStreams, SaveObjectToStreamFailsWhenTheStreamCannotBeMade) {
    const std::string dir = qs::test::MakeTempDir("streams");
    const std::string path = dir + "/s.qs5";
    {
        CompoundFile file;
        ASSERT_EQ(file.Create(path), CompoundFile::OpenResult::Ok);
        const auto write = [](CArchive& ar) { ar << std::int32_t(7); };
        EXPECT_EQ(SaveObjectToStream(file, "Good", write), 1);
        EXPECT_EQ(SaveObjectToStream(file, "Bad:Name", write), 0);  // cannot be created: no success
        EXPECT_EQ(SaveObjectToStream(file, "Throws", [](CArchive&) { throw std::runtime_error("x"); }), 0);
        EXPECT_FALSE(file.HasStream("Throws"));
        ASSERT_TRUE(file.Commit());
    }
    CompoundFile readOnly;
    ASSERT_EQ(readOnly.Open(path, CompoundFile::Mode::ReadOnly), CompoundFile::OpenResult::Ok);
    EXPECT_EQ(SaveObjectToStream(readOnly, "Other", [](CArchive&) {}), 0);
}

class ZeroFillFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = qs::test::MakeTempDir("files");
        f = zftest::MakeProject();
        ASSERT_TRUE(f.project);
    }
    std::string dir;
    zftest::Fixture f;
    qs::fw::MessageBoxScript boxes;
};

TEST_F(ZeroFillFiles, ConvertsAFileKeepingGraphsStylesABackupAndTheLog) {
    const std::string path = dir + "/Sample.qs5";
    zftest::WriteCompound(path, *f.project);
    const std::string before = Read(path);
    const auto graphs = zftest::Stream(path, "GraphData");
    const auto styles = zftest::Stream(path, "DefGraphStyles");
    ASSERT_FALSE(graphs.empty());

    const FileResult r = ProcessProjectFile(QString::fromStdString(path), {});
    EXPECT_TRUE(r.converted);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join("\n").toStdString();
    EXPECT_EQ(Read(dir + "/Sample.BK5"), before);
    auto p = zftest::Load(path);
    ASSERT_TRUE(p);
    EXPECT_EQ(zftest::Cells(*p, f.triangle),
              (std::vector<std::vector<double>>{{100, 150, 150, 200}, {0, 80, 90}, {50, B}, {0}}));
    EXPECT_EQ(zftest::Cells(*p, f.column), (std::vector<std::vector<double>>{{10}, {0}, {30}, {0}}));
    EXPECT_EQ(zftest::Stream(path, "GraphData"), graphs);
    EXPECT_EQ(zftest::Stream(path, "DefGraphStyles"), styles);
    // One line per converted table: its name and its id with the layer.
    QSID netTriangle = f.triangle, netColumn = f.column;
    SetIDLayer(netTriangle, NET);
    SetIDLayer(netColumn, NET);
    const std::string log = Read(dir + "/Sample.log");
    EXPECT_NE(log.find(" " + std::to_string(netTriangle) + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" " + std::to_string(netColumn) + "\n"), std::string::npos) << log;
    EXPECT_EQ(r.objects, 2);  // Net only: the other layers hold no data
}

// A project a colleague goes on saving in its place (his program stalled half
// way) past the moment the utility waits for it: it is told as being saved,
// not as a project that cannot be read, and nothing is written.
TEST_F(ZeroFillFiles, AProjectStillBeingSavedIsToldSo) {
    const std::string path = dir + "/Team.qs5";
    zftest::WriteCompound(path, *f.project);
    qs::test::SaveHeldHalfWay save(path, Read(path) + std::string(4096, '\0'));
    ASSERT_TRUE(save.Held());
    EXPECT_FALSE(ProcessProjectFile(QString::fromStdString(path), {}).converted);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text.toStdString(),
              "File " + path +
                  " could not be opened.  It is most likely already open or in use.  Click on OK button to continue "
                  "with next file\nCould not read " + path +
                  ": it is being saved by another user or program; try again in a moment.");
    EXPECT_FALSE(Exists(dir + "/Team.BK5"));
    EXPECT_TRUE(save.Saved());
}

// A log that cannot be written is told as the log's failure with its cause
// (not as a project that could not be opened), and the project is left as
// it was, without a backup.
TEST_F(ZeroFillFiles, ALogThatCannotBeWrittenIsToldWithItsOwnCause) {
    const std::string path = dir + "/Logged.qs5", log = dir + "/Logged.log";
    zftest::WriteCompound(path, *f.project);
    const std::string before = Read(path);
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a folder");
        ASSERT_EQ(pipe ? ::mkfifo(log.c_str(), 0600) : ::mkdir(log.c_str(), 0700), 0);
        boxes.Clear();
        EXPECT_FALSE(ProcessProjectFile(QString::fromStdString(path), {}).converted);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text.toStdString(),
                  "File " + path + " was not converted: its log " + log +
                      " cannot be written.  Click on OK button to continue with next file\nCould not write " + log +
                      ": " + (pipe ? "it is not a regular file." : "it is a folder."));
        EXPECT_EQ(Read(path), before);
        EXPECT_FALSE(Exists(dir + "/Logged.BK5"));
        ASSERT_EQ(::remove(log.c_str()), 0);
    }
}

// The backup is a copy of the project as it was: it lets in no one the
// project keeps out, whether it is made or replaces an earlier backup.
TEST_F(ZeroFillFiles, TheBackupIsAsPrivateAsTheProject) {
    const std::string path = dir + "/Private.qs5";
    zftest::WriteCompound(path, *f.project);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const auto backupMode = [&] {
        struct stat st {};
        return ::stat((dir + "/Private.BK5").c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    EXPECT_TRUE(ProcessProjectFile(QString::fromStdString(path), {}).converted);
    EXPECT_EQ(backupMode(), 0640u);
    zftest::WriteCompound(path, *f.project);  // blanks to fill again
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_TRUE(ProcessProjectFile(QString::fromStdString(path), {}).converted);
    EXPECT_EQ(backupMode(), 0600u);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join("\n").toStdString();
}

TEST_F(ZeroFillFiles, AnOlderGenerationBecomesAQs5BesideIt) {
    // A plain archive file of the oldest form and a .qs4 compound file.
    const std::string qs1 = dir + "/Old.qs1";
    {
        const auto bytes = f.project->SaveProject();
        std::vector<std::uint8_t> archived;
        CArchive ar(archived, CArchive::store);
        f.project->Archive(ar, 1);
        ar.Close();
        qs::test::WriteFile(qs1, std::string(archived.begin(), archived.end()));
    }
    const std::string before = Read(qs1);
    EXPECT_TRUE(ProcessProjectFile(QString::fromStdString(qs1), {}).converted);
    EXPECT_EQ(Read(qs1), before);
    EXPECT_EQ(Read(dir + "/Old.BK1"), before);
    ASSERT_TRUE(CompoundFile::IsCompoundFile(dir + "/Old.qs5"));
    auto p = zftest::Load(dir + "/Old.qs5");
    ASSERT_TRUE(p);
    EXPECT_EQ(zftest::Cells(*p, f.triangle)[1][0], 0);
}

// A file that holds no project it can convert is told as what it is, and
// left as it was without a backup.
TEST_F(ZeroFillFiles, AFileThatIsNoProjectIsToldAsWhatItIs) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string what;  // the second line of the box; a prefix when it ends in "("
    };
    std::vector<std::uint8_t> qs1;
    std::string whole;
    {
        zftest::WriteCompound(dir + "/whole.qs5", *f.project);
        whole = Read(dir + "/whole.qs5");
        CompoundFile file;
        ASSERT_EQ(file.Open(dir + "/whole.qs5", CompoundFile::Mode::ReadWrite), CompoundFile::OpenResult::Ok);
        file.ReadStream("QS1", qs1);
        std::vector<std::uint8_t> half(qs1.begin(), qs1.begin() + qs1.size() / 2);
        file.WriteStream("QS1", half);
        file.RemoveStream("GraphData");
        ASSERT_TRUE(file.Commit());
    }
    const std::string plain(qs1.begin(), qs1.end());  // a plain project file of the oldest form holds the same
    const std::string cutShort = "The file is cut short: it holds " + std::to_string(qs1.size() / 2) + " of the " +
                                 std::to_string(qs1.size()) + " bytes of its project.";
    // The compound file is whole; only its project part is short.
    const std::string shortPart = "The file holds a damaged project: its project part holds " +
                                  std::to_string(qs1.size() / 2) + " bytes, but its heading gives " +
                                  std::to_string(qs1.size()) + ".";
    const Case cases[] = {
        {"Empty.qs5", "", "The file is empty (0 bytes)."},
        {"Notes.qs5", "not a project at all\r\nbut a note\n", "The file holds text, not a project."},
        {"Cut.qs5", Read(dir + "/whole.qs5"), shortPart},
        {"CutPlain.qs1", plain.substr(0, plain.size() / 2), cutShort},
        {"Torn.qs5", whole.substr(0, whole.size() / 2), "The file is damaged or cut short: its parts cannot be read ("},
        {"Binary.qs5", std::string("\x01\x00\xfe\x7f\x10junk", 10),
         "The file is not a project: it does not begin as a project file does."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        qs::test::WriteFile(path, c.bytes);
        boxes.Clear();
        EXPECT_FALSE(ProcessProjectFile(QString::fromStdString(path), {}).converted);
        ASSERT_EQ(boxes.Count(), 1u);
        const std::string first =
            "File " + path + " could not be serialized from.  Click on OK button to continue with next file\n";
        const std::string text = boxes.Last().text.toStdString();
        if (c.what.back() == '(')
            EXPECT_EQ(text.substr(0, first.size() + c.what.size()), first + c.what);
        else
            EXPECT_EQ(text, first + c.what);
        EXPECT_EQ(Read(path), c.bytes);
        EXPECT_FALSE(Exists(dir + "/" + QFileInfo(c.name).completeBaseName().toStdString() + ".BK5"));
        EXPECT_FALSE(Exists(dir + "/" + QFileInfo(c.name).completeBaseName().toStdString() + ".BK1"));
    }
}

// A second run on a file already converted finds no blank to fill: the file,
// its backup (the original) and its log stay as the first run left them.
TEST_F(ZeroFillFiles, ARunWithNothingToFillLeavesTheFileAndTheBackupOfTheOriginal) {
    const std::string path = dir + "/Twice.qs5";
    zftest::WriteCompound(path, *f.project);
    const std::string original = Read(path);
    ASSERT_TRUE(ProcessProjectFile(QString::fromStdString(path), {}).converted);
    const std::string converted = Read(path), log = Read(dir + "/Twice.log");
    ASSERT_NE(converted, original);
    ASSERT_EQ(Read(dir + "/Twice.BK5"), original);

    const FileResult again = ProcessProjectFile(QString::fromStdString(path), {});
    EXPECT_FALSE(again.converted);
    EXPECT_TRUE(again.unchanged);
    EXPECT_EQ(again.cells, 0);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join("\n").toStdString();
    EXPECT_EQ(Read(path), converted);
    EXPECT_EQ(Read(dir + "/Twice.BK5"), original);
    EXPECT_EQ(Read(dir + "/Twice.log"), log);
}

// Only a file converted in place is left as it was when nothing is blank: a
// file of an older generation still becomes its .qs5, with its backup.
TEST_F(ZeroFillFiles, AnOlderGenerationWithNothingToFillStillBecomesAQs5) {
    zftest::Fixture full = zftest::MakeProject({{1, 2, 3, 4}, {1, 2, 3}, {1, 2}, {1}});
    CDataObject* column = full.project->FindDataObject(full.column, NET);
    for (int r = 0; r < 4; ++r) column->SetAt(r, 0, 5);
    const std::string path = dir + "/Full.qs4";
    zftest::WriteCompound(path, *full.project);
    const std::string original = Read(path);

    const FileResult r = ProcessProjectFile(QString::fromStdString(path), {});
    EXPECT_TRUE(r.converted);
    EXPECT_FALSE(r.unchanged);
    EXPECT_EQ(r.cells, 0);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join("\n").toStdString();
    EXPECT_EQ(Read(path), original);
    EXPECT_EQ(Read(dir + "/Full.BK4"), original);
    ASSERT_TRUE(CompoundFile::IsCompoundFile(dir + "/Full.qs5"));
    auto p = zftest::Load(dir + "/Full.qs5");
    ASSERT_TRUE(p);
    EXPECT_EQ(zftest::Cells(*p, full.triangle), zftest::Cells(*full.project, full.triangle));
}

// A run holds its file from before it reads it until its converted project
// is saved: a second run started meanwhile (or a run on a project the
// program holds open) is refused, saying so, and writes nothing; the first
// run's backup is the original.
TEST_F(ZeroFillFiles, TwoRunsOnOneFileNeverBothProceed) {
    for (const char* name : {"InPlace.qs5", "Older.qs4"}) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/" + name;
        const std::string backup = BackupPathFor(QString::fromStdString(path)).toStdString();
        zftest::WriteCompound(path, *f.project);
        const std::string original = Read(path);
        const std::string inUse = "File " + path +
                                  " could not be opened.  It is most likely already open or in use.  Click on OK button "
                                  "to continue with next file\nCould not convert " + path +
                                  ": another run of this utility is converting it, or another program holds it open; "
                                  "try again when it has finished.";
        boxes.Clear();
        FileResult second;
        std::string seenBySecond;
        ProcessOptions options;
        options.whileHeld = [&] {
            second = ProcessProjectFile(QString::fromStdString(path), {});
            seenBySecond = Read(path);
        };
        EXPECT_TRUE(ProcessProjectFile(QString::fromStdString(path), options).converted);
        EXPECT_FALSE(second.converted);
        EXPECT_FALSE(second.unchanged);
        EXPECT_EQ(seenBySecond, original);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text.toStdString(), inUse);
        EXPECT_EQ(Read(backup), original);

        // A project the program holds open.
        ASSERT_EQ(::remove(backup.c_str()), 0);
        const std::string now = Read(path);
        CompoundFile open;
        ASSERT_EQ(open.Open(path, CompoundFile::Mode::ReadWrite), CompoundFile::OpenResult::Ok);
        boxes.Clear();
        EXPECT_FALSE(ProcessProjectFile(QString::fromStdString(path), {}).converted);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text.toStdString(), inUse);
        EXPECT_EQ(Read(path), now);
        EXPECT_FALSE(Exists(backup));
    }
}

TEST_F(ZeroFillFiles, AFailedGraphStoreLeavesTheFileAsItWas) {
    const std::string path = dir + "/Graphs.qs5";
    zftest::WriteCompound(path, *f.project);
    const std::string before = Read(path);
    ProcessOptions options;
    options.failStream = "GraphData";
    EXPECT_FALSE(ProcessProjectFile(QString::fromStdString(path), options).converted);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.startsWith("Could not store the graphs into the converted file " +
                                             QString::fromStdString(path)));
    EXPECT_EQ(Read(path), before);
    EXPECT_FALSE(Exists(dir + "/Graphs.log"));

    boxes.Clear();
    options.failStream = "DefGraphStyles";
    EXPECT_FALSE(ProcessProjectFile(QString::fromStdString(path), options).converted);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Could not stor the default graph styles into the converted file.  Click on OK "
                                 "button to continue with next file.");
    EXPECT_EQ(Read(path), before);
}

// Sample.qs4 converts to Sample.qs5; a Sample.qs5 already there is not the
// run's and has no backup: it is replaced only on Yes.
TEST_F(ZeroFillFiles, AnOutputThatIsAnotherFileIsReplacedOnlyWhenTheUserSaysSo) {
    const std::string qs4 = dir + "/G.qs4", qs5 = dir + "/G.qs5";
    zftest::WriteCompound(qs4, *f.project);
    qs::test::WriteFile(qs5, "the user's own file");
    boxes.Answer(IDNO);
    EXPECT_FALSE(ProcessProjectFile(QString::fromStdString(qs4), {}).converted);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QString::fromStdString("File " + qs5 + " already exists.  Do you want to replace it "
                                                        "with the converted " + qs4 +
                                                        "?  Click on No to leave it as it is and continue with next file."));
    EXPECT_EQ(Read(qs5), "the user's own file");
    // Nothing was written, so nothing was backed up either.
    EXPECT_FALSE(Exists(dir + "/G.BK4"));

    boxes.Answer(IDYES);
    EXPECT_TRUE(ProcessProjectFile(QString::fromStdString(qs4), {}).converted);
    EXPECT_EQ(boxes.Count(), 2u);
    auto p = zftest::Load(qs5);
    ASSERT_TRUE(p);
    EXPECT_EQ(zftest::Cells(*p, f.triangle)[1][0], 0);

    // A .qs5 converted in place has its backup and asks nothing.
    zftest::WriteCompound(qs5, *f.project);
    EXPECT_TRUE(ProcessProjectFile(QString::fromStdString(qs5), {}).converted);
    EXPECT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(Exists(dir + "/G.BK5"));
}

TEST_F(ZeroFillFiles, AReadOnlyTargetIsReportedAndLeftAsItWas) {
    // Sample.qs4 converts in memory, then the read-only Sample.qs5 beside it
    // refuses the result: nothing is written, no backup either.
    const std::string pub = zftest::PublicTempDir();
    ASSERT_FALSE(pub.empty());
    const std::string qs4 = pub + "/Sample.qs4", qs5 = pub + "/Sample.qs5";
    zftest::WriteCompound(qs4, *f.project);
    zftest::WriteCompound(qs5, *f.project);
    ::chmod(qs4.c_str(), 0666);  // the unprivileged child opens it read-write
    ::chmod(qs5.c_str(), 0444);
    ::chmod(pub.c_str(), 0777);
    const std::string before = Read(qs5);
    const int code = zftest::AsUnprivileged([&] {
        qs::fw::MessageBoxScript inner;
        const bool converted = ProcessProjectFile(QString::fromStdString(qs4), {}).converted;
        if (converted || inner.Count() != 1) {
            std::fprintf(stderr, "%s\n", qPrintable(inner.Texts().join("\n")));
            return 1;
        }
        const QString expected = "File " + QString::fromStdString(qs5) +
                                 " is read only or already open by another process.  Click on OK button to continue "
                                 "with next file\nCould not write " + QString::fromStdString(qs5) + ": the file is read-only.";
        if (inner.Last().text != expected) std::fprintf(stderr, "%s\n", qPrintable(inner.Last().text));
        return inner.Last().text == expected ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Read(qs5), before);
    EXPECT_FALSE(Exists(pub + "/Sample.BK4"));
    std::filesystem::remove_all(pub);
}

// A project the user can read but not write is read, and refused as read
// only where its converted self would be written (it was "could not be
// serialized from", as if it were damaged).
TEST_F(ZeroFillFiles, AProjectThatCanBeReadButNotWrittenIsReportedAsReadOnly) {
    const std::string pub = zftest::PublicTempDir();
    ASSERT_FALSE(pub.empty());
    const std::string path = pub + "/Kept.qs5";
    zftest::WriteCompound(path, *f.project);
    ::chmod(path.c_str(), 0444);
    ::chmod(pub.c_str(), 0777);
    const std::string before = Read(path);
    const int code = zftest::AsUnprivileged([&] {
        qs::fw::MessageBoxScript inner;
        if (ProcessProjectFile(QString::fromStdString(path), {}).converted) return 1;
        if (inner.Count() != 1) return 2;
        const QString expected = "File " + QString::fromStdString(path) +
                                 " is read only or already open by another process.  Click on OK button to continue "
                                 "with next file\nCould not write " + QString::fromStdString(path) + ": the file is read-only.";
        if (inner.Last().text != expected) std::fprintf(stderr, "%s\n", qPrintable(inner.Last().text));
        return inner.Last().text == expected ? 0 : 3;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Read(path), before);
    EXPECT_FALSE(Exists(pub + "/Kept.BK5"));
    std::filesystem::remove_all(pub);
}

TEST_F(ZeroFillFiles, AReadOnlyFolderIsReportedAndLeftAsItWas) {
    const std::string pub = zftest::PublicTempDir();
    ASSERT_FALSE(pub.empty());
    const std::string path = pub + "/Locked.qs5";
    zftest::WriteCompound(path, *f.project);
    ::chmod(path.c_str(), 0644);
    ::chmod(pub.c_str(), 0555);
    const std::string before = Read(path);
    const int code = zftest::AsUnprivileged([&] {
        qs::fw::MessageBoxScript inner;
        if (ProcessProjectFile(QString::fromStdString(path), {}).converted) return 1;
        if (inner.Count() != 1) return 2;
        // Its log is the first file the folder refuses.
        const QString log = QString::fromStdString(pub + "/Locked.log");
        return inner.Last().text == "File " + QString::fromStdString(path) + " was not converted: its log " + log +
                                        " cannot be written.  Click on OK button to continue with next file\n"
                                        "Could not write " + log + ": you have no permission to write in its folder."
                   ? 0
                   : 3;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Read(path), before);
    ::chmod(pub.c_str(), 0755);
    EXPECT_EQ(std::filesystem::directory_iterator(pub)->path().filename(), "Locked.qs5");
    std::filesystem::remove_all(pub);
}
