// The project document's files: save and reopen, every generation, the
// read-only fallback when another process holds the file, and saves that
// fail without touching the file on disk.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QWidget>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "CArchive.h"
#include "CDocTemplate.h"
#include "CDataObject.h"
#include "CException.h"
#include "CFile.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CommandIds.h"
#include "CompoundFile.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "RecordingStatus.h"
#include "SavesInPlace.h"
#include "ProjectFileNames.h"
#include "TestDocumentServices.h"
#include "TestEnvironment.h"
#include "WholeFileReader.h"
#include "WriterCases.h"

namespace {

constexpr QSID kPaidLoss = 101000001;
namespace text = qs::project::text;

bool MakeProject(CProject& p) {
    std::uint16_t gen = 5, numExp = 5, firstYear = 2001, interval = 1, numDev = 5, firstAge = 12;
    PRDLENGTH len = PRD_YEAR, devLen = PRD_YEAR;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    return p.Create(gen, numExp, len, firstYear, interval, numDev, devLen, firstAge, c1, c2) == 0;
}

double Cell(CProjectDoc& doc, int row, int col) {
    double value = 0;
    std::uint8_t flags = 0;
    doc.GetProject()->FindDataObject(kPaidLoss, NET)->GetAt(row, col, value, flags);
    return value;
}

// Opens a document as the framework does: open, then take the path name
// (with the roles given, if any).
std::unique_ptr<CProjectDoc> Open(const std::string& path, qs::test::TestDocumentServices* services = nullptr) {
    auto doc = std::make_unique<CProjectDoc>();
    if (services != nullptr) services->Hand(*doc);
    if (!doc->OnOpenDocument(QString::fromStdString(path))) return nullptr;
    doc->SetPathName(QString::fromStdString(path), FALSE);
    return doc;
}

// A saved project with one changed cell and one graph.
std::string SaveSample(const std::string& dir, const std::string& name = "p.qs5") {
    CProjectDoc doc;
    EXPECT_TRUE(MakeProject(*doc.GetProject()));
    doc.GetProject()->FindDataObject(kPaidLoss, NET)->SetAt(1, 2, 1234.5);
    doc.GetProject()->GraphList()[GetGraphIDOf(kPaidLoss)] = {7, 8, 9};
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(doc.OnSaveDocument(QString::fromStdString(path)));
    return path;
}

// Shows a main window so reports appear as (scripted) message boxes.
class ProjectDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_main.show();
        qs::fw::SetMainWindow(&m_main);
        m_dir = qs::test::MakeTempDir("proj");
    }
    void TearDown() override { qs::fw::SetMainWindow(nullptr); }
    QWidget m_main;
    std::string m_dir;
    qs::test::TestDocumentServices m_services;
};

// A second process that holds a file the way another copy of the program
// would, until the test ends.
class OtherProcessHolding {
public:
    OtherProcessHolding(const std::string& path, bool compound) {
        int fds[2];
        if (pipe(fds) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            char ok = 0;
            if (compound) {
                CompoundFile file;
                ok = file.Open(path, CompoundFile::Mode::ReadWrite) == CompoundFile::OpenResult::Ok;
                (void)!write(fds[1], &ok, 1);
                pause();
            } else {
                CFile file;
                ok = file.Open(path, CFile::modeReadWrite | CFile::shareDenyWrite);
                (void)!write(fds[1], &ok, 1);
                pause();
            }
            _exit(0);
        }
        close(fds[1]);
        char ok = 0;
        m_holding = read(fds[0], &ok, 1) == 1 && ok;
        close(fds[0]);
    }
    ~OtherProcessHolding() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Holding() const { return m_holding; }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};

TEST_F(ProjectDocTest, SavedProjectReopensWithItsCellsAndGraphs) {
    const std::string path = SaveSample(m_dir);
    CompoundFile file;
    ASSERT_EQ(file.Open(path, CompoundFile::Mode::ReadOnly), CompoundFile::OpenResult::Ok);
    EXPECT_TRUE(file.HasStream("QS1"));
    EXPECT_TRUE(file.HasStream("GraphData"));
    EXPECT_TRUE(file.HasStream("DefGraphStyles"));
    file.Close();

    qs::fw::MessageBoxScript boxes;
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->IsReadOnly());
    EXPECT_TRUE(doc->HoldsStorage());
    EXPECT_EQ(Cell(*doc, 1, 2), 1234.5);
    EXPECT_EQ(doc->GetProject()->GraphList().at(GetGraphIDOf(kPaidLoss)), (std::vector<std::uint8_t>{7, 8, 9}));
    EXPECT_EQ(boxes.Count(), 0u);

    // Saving again in place: a project without graphs loses the stream.
    doc->GetProject()->FindDataObject(kPaidLoss, NET)->SetAt(0, 0, 5);
    doc->GetProject()->GraphList().clear();
    ASSERT_TRUE(doc->OnSaveDocument(QString::fromStdString(path)));
    doc.reset();
    doc = Open(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(Cell(*doc, 0, 0), 5);
    EXPECT_EQ(Cell(*doc, 1, 2), 1234.5);
    doc.reset();
    ASSERT_EQ(file.Open(path, CompoundFile::Mode::ReadOnly), CompoundFile::OpenResult::Ok);
    EXPECT_FALSE(file.HasStream("GraphData"));
}

// What the opening leaves to be calculated is done in idle time after it,
// with no change to what the project holds.
TEST_F(ProjectDocTest, AnOpenedProjectIsCalculatedInIdleTime) {
    std::string path;
    {
        CProjectDoc doc;
        ASSERT_TRUE(MakeProject(*doc.GetProject()));
        CDataObject* paid = doc.GetProject()->FindDataObject(kPaidLoss, NET);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5 - r; ++c) paid->SetAt(r, c, 1000.0 * (r + 1) * (1.0 + c / 2.0));
        path = m_dir + "/idle.qs5";
        ASSERT_TRUE(doc.OnSaveDocument(QString::fromStdString(path)));
    }
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->IsCalculatingInIdleTime());
    const std::vector<std::uint8_t> opened = doc->GetProject()->SaveProject();
    QElapsedTimer clock;
    clock.start();
    while (doc->IsCalculatingInIdleTime() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(doc->IsCalculatingInIdleTime());
    EXPECT_FALSE(doc->GetProject()->CalculateDeferredStep()) << "nothing is left for the first edit";
    EXPECT_EQ(doc->GetProject()->SaveProject(), opened);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(ProjectDocTest, EveryGenerationOpens) {
    // Fixtures written by the sample generator: ".qs1" is one archive of the
    // older kernel generation, ".qs2" to ".qs4" compound files holding it,
    // ".qs5" the current generation.
    for (const char* name : {"gen.qs1", "gen.qs2", "gen.qs3", "gen.qs4", "gen.qs5"}) {
        SCOPED_TRACE(name);
        const std::string copy = m_dir + "/" + name;
        qs::test::WriteFile(copy, qs::test::ReadFile(qs::test::DataDir() + "/projects/" + name));
        qs::fw::MessageBoxScript boxes;
        auto doc = Open(copy);
        ASSERT_TRUE(doc);
        EXPECT_EQ(boxes.Count(), 0u);
        EXPECT_FALSE(doc->IsReadOnly());
        EXPECT_EQ(Cell(*doc, 0, 0), 5012.0);  // RAA 1981 at 12 months
        const bool legacy = std::string(name) == "gen.qs1";
        EXPECT_EQ(doc->HoldsLock(), legacy);
        EXPECT_EQ(doc->HoldsStorage(), !legacy);
    }
    // The ".qs5" fixture is of the generation the kernel writes today.
    CompoundFile current;
    ASSERT_EQ(current.Open(qs::test::DataDir() + "/projects/gen.qs5", CompoundFile::Mode::ReadOnly),
              CompoundFile::OpenResult::Ok);
    std::vector<std::uint8_t> qs1;
    ASSERT_TRUE(current.ReadStream("QS1", qs1));
    ASSERT_GE(qs1.size(), 8u);
    const std::uint32_t generation = qs1[4] | qs1[5] << 8 | qs1[6] << 16 | std::uint32_t(qs1[7]) << 24;
    EXPECT_EQ(generation, CProject::kStorageGeneration);
}

TEST_F(ProjectDocTest, FileHeldByAnotherProcessOpensReadOnly) {
    const std::string path = SaveSample(m_dir);
    const std::string before = qs::test::ReadFile(path);
    OtherProcessHolding other(path, true);
    ASSERT_TRUE(other.Holding());

    qs::fw::MessageBoxScript boxes;
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->IsReadOnly());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QString::fromUtf8(text::kInUse));
    EXPECT_EQ(Cell(*doc, 1, 2), 1234.5);

    // Save in place refuses, and the status bar does not go on saying
    // "Saving"; Save As to another name works and clears read-only.
    RecordingStatus status;
    doc->SetStatusSink(&status);
    EXPECT_FALSE(doc->OnSaveDocument(QString::fromStdString(path)));
    EXPECT_EQ(boxes.Last().text, QString::fromUtf8(text::kCannotSaveReadOnly));
    EXPECT_EQ(status.lastText.toStdString(), "Not saved: " + path);
    EXPECT_EQ(qs::test::ReadFile(path), before);
    const std::string other2 = m_dir + "/copy.qs5";
    EXPECT_TRUE(doc->OnSaveDocument(QString::fromStdString(other2)));
    EXPECT_FALSE(doc->IsReadOnly());
    doc.reset();
    auto copy = Open(other2);
    ASSERT_TRUE(copy);
    EXPECT_EQ(Cell(*copy, 1, 2), 1234.5);
}

// A colleague's save of the project under way past the readers' wait is
// told as that, whichever way the project was to open (read-write, or
// read-only as a file the user may not write); it is never opened read-only
// as "in use", nor told as held open by another program (it took two waits
// and said so). The status bar said what the open waited for, and does not
// go on saying "Loading" once the open has failed.
TEST_F(ProjectDocTest, AProjectOpenedWhileASaveOfItIsUnderWayIsToldSo) {
    char pattern[] = "/tmp/qs-saving-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    const std::string path = SaveSample(dir, "team.qs5");
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    qs::test::SaveHeldHalfWay save(path, qs::test::ReadFile(path) + std::string(4096, '\0'));
    ASSERT_TRUE(save.Held());
    const QString name = QString::fromStdString(path);
    const QString told = "\nUnable to open file: " + name +
                         "\nIt is being saved by another user or program; try again in a moment.";
    // Root may write the file; an ordinary user (the child) may only read it.
    for (const bool mayWrite : {true, false}) {
        SCOPED_TRACE(mayWrite ? "read-write open" : "read-only open");
        const auto body = [&] {
            qs::fw::MessageBoxScript boxes;
            RecordingStatus status;
            auto doc = std::make_unique<CProjectDoc>();
            doc->SetStatusSink(&status);
            if (doc->OnOpenDocument(name)) return 1;
            if (boxes.Texts() != QStringList{told}) return 2;
            if (!status.log.contains("text Waiting for " + name + ": it is being saved by another user or program"))
                return 3;
            if (status.Progress() != QStringList{"begin Loading " + name, "end Not opened: " + name}) return 4;
            // On the status bar at once, before the wait and after the open.
            if (status.log.first() != "begin Loading " + name || status.log.at(2) != QStringLiteral("flush") ||
                status.log.last() != QStringLiteral("flush"))
                return 5;
            return 0;
        };
        const int result = mayWrite ? body() : qs::test::AsUnprivileged(body);
        if (result == 100) continue;  // no user to play
        EXPECT_EQ(result, 0);
    }
    EXPECT_TRUE(save.Saved());
    std::filesystem::remove_all(dir);
}

// A colleague's save of a project in its place, killed half way, leaves
// the file half new and half old, and its journal beside it. What the
// whole-file reader refuses to read as whole, the open refuses in the
// reader's own sentence, read-write and read-only alike: a copy taken while
// it was torn, once the journal that would finish it is gone (the user's
// own copy, which she may read and write) said "The file cannot be read or
// written."; the stopped save itself, to a user who may not open its
// journal, "Access denied.". Neither is a matter of the file's permissions,
// and neither open may take the file for whole or finish the save.
TEST_F(ProjectDocTest, AProjectAStoppedSaveLeftTornIsRefusedInTheReadersWords) {
    if (!qs::test::CanChangeUser()) GTEST_SKIP() << "only root may open the project as another user";
    const std::string dir = qs::test::PublicTempDir("torn");
    const std::string path = SaveSample(dir, "team.qs5");
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    const std::string old = qs::test::ReadFile(path);
    {
        qs::test::SaveHeldHalfWay killed(path, std::string(old.size(), 'n'));
        ASSERT_TRUE(killed.Held());
    }
    const std::string torn = qs::test::ReadFile(path);
    ASSERT_TRUE(torn != old && torn.find('n') != std::string::npos);
    std::string journal;
    for (const std::string& name : qs::test::FolderEntries(dir))  // beside its ".file" folder of the file's link
        if (name.rfind(".team.qs5.journal-", 0) == 0 && !QString::fromStdString(name).endsWith(".file"))
            journal = dir + "/" + name;
    ASSERT_FALSE(journal.empty());
    const std::string copy = dir + "/team copy.qs5";
    ASSERT_EQ(std::system(("cp -a '" + path + "' '" + copy + "'").c_str()), 0);
    ASSERT_EQ(chmod(copy.c_str(), 0664), 0);
    // Nobody but its writer (and root) may open the journal.
    ::removexattr(journal.c_str(), "system.posix_acl_access");
    ASSERT_EQ(chmod(journal.c_str(), 0600), 0);

    constexpr unsigned kRoot = 0, kNobody = 65534, kColleague = 4242;
    struct Case {
        const char* what;
        std::string file;
        mode_t mode;
        unsigned uid;       // who opens it
        const char* words;  // the reader's cause
    };
    const char* damaged = ": it may be damaged: a save of it was stopped half way, and what would finish that save is not with it";
    const char* blocked = " was stopped half way, and you have no permission to finish it; ";
    const Case cases[] = {
        {"a torn copy, opened read-write", copy, 0664, kRoot, damaged},
        {"a torn copy, opened read-only", copy, 0664, kNobody, damaged},
        {"a stopped save she may not finish, opened read-write", path, 0666, kColleague, blocked},
        {"a stopped save she may not finish, opened read-only", path, 0644, kColleague, blocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chmod(c.file.c_str(), c.mode), 0);
        // The copy's journal gone (it would finish the copy to the save's
        // new content), the original's there.
        const std::string away = journal + ".away";
        if (c.file == copy) {
            std::rename(journal.c_str(), away.c_str());
            ASSERT_FALSE(std::filesystem::exists(journal));
        } else {
            std::rename(away.c_str(), journal.c_str());
            ASSERT_TRUE(std::filesystem::exists(journal));
        }
        const QString name = QString::fromStdString(c.file);
        const auto body = [&] {
            qs::fw::MessageBoxScript boxes;
            if (CProjectDoc().OnOpenDocument(name)) return 1;
            // What the reader says of it, asked after the open.
            std::string bytes, said;
            if (qs::storage::ReadWholeFile(c.file, bytes, &said) || said.find(c.words) == std::string::npos) return 2;
            return boxes.Texts() == QStringList{"\nUnable to open file: " + name + "\n" + QString::fromStdString(said)}
                       ? 0
                       : 3;
        };
        EXPECT_EQ(c.uid == kRoot ? body() : qs::test::AsUser(c.uid, c.uid, body), 0)
            << "1: opened, 2: the reader read it or said otherwise, 3: the box said otherwise";
    }
    EXPECT_TRUE(qs::test::ReadFile(path) == torn) << "the save was finished";
    EXPECT_TRUE(qs::test::ReadFile(copy) == torn);
    std::filesystem::remove_all(dir);
}

TEST_F(ProjectDocTest, LegacyFileIsLockedAndHeldByAnotherOpensReadOnly) {
    const std::string path = m_dir + "/old.qs1";
    qs::test::WriteFile(path, qs::test::ReadFile(qs::test::DataDir() + "/projects/gen.qs1"));
    {
        auto doc = Open(path);
        ASSERT_TRUE(doc);
        EXPECT_TRUE(doc->HoldsLock());
        CFile probe;  // another writer is refused while the document lives
        EXPECT_FALSE(probe.Open(path, CFile::modeReadWrite | CFile::shareDenyWrite));
    }
    OtherProcessHolding other(path, false);
    ASSERT_TRUE(other.Holding());
    qs::fw::MessageBoxScript boxes;
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->IsReadOnly());
    EXPECT_FALSE(doc->HoldsLock());
    EXPECT_TRUE(boxes.Texts().contains(QString::fromUtf8(text::kInUse)));
}

// A project that cannot be saved where it is opens read-only, and the user
// hears why in the sentence every writer uses (the file and the cause).
TEST_F(ProjectDocTest, AReadOnlyFileOrFolderIsSaidToBeReadOnly) {
    // Permissions do not stop root, so the opening runs in a child that has
    // given up its rights (or here, for an ordinary user).
    char pattern[] = "/tmp/qs-readonly-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string file = SaveSample(dir, "locked.qs5");
    const std::string legacy = dir + "/old.qs1";
    qs::test::WriteFile(legacy, qs::test::ReadFile(qs::test::DataDir() + "/projects/gen.qs1"));
    // The files are the user's own, so a read-only folder is the folder's doing.
    if (::geteuid() == 0) {
        for (const std::string& own : {file, legacy}) {
            ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
        }
    }
    struct Case {
        const char* what;
        std::string path;
        mode_t fileMode, dirMode;
        const char* cause;  // in the writers' words
    };
    const Case cases[] = {
        {"read-only file", file, 0444, 0755, "the file is read-only"},
        {"read-only folder", file, 0644, 0555, "you have no permission to write in its folder"},
        {"read-only older file", legacy, 0444, 0755, "the file is read-only"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(chmod(c.path.c_str(), c.fileMode), 0);
        ASSERT_EQ(chmod(dir.c_str(), c.dirMode), 0);
        const QString told = QString::fromStdString("Could not write " + c.path + ": " + c.cause + ".\n") +
                             QString::fromUtf8(text::kOpenedReadOnly);
        const auto body = [&] {
            qs::fw::MessageBoxScript boxes;
            auto doc = Open(c.path);
            if (!doc || !doc->IsReadOnly()) return 1;
            return boxes.Texts() == QStringList{told} ? 0 : 2;
        };
        EXPECT_EQ(qs::test::AsUnprivileged(body), 0) << c.what << ": not told " << told.toStdString();
    }
    chmod(dir.c_str(), 0755);
    std::filesystem::remove_all(dir);
}

// Save As into a folder that cannot be written names the file and the cause
// (it said only "Access Denied!"), and writes nothing.
TEST_F(ProjectDocTest, SaveAsIntoAReadOnlyFolderNamesTheFileAndTheCause) {
    char pattern[] = "/tmp/qs-readonly-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    const QString path = QString::fromStdString(dir + "/new.qs5");
    // Permissions do not stop root: the save runs in a child that has given
    // up its rights (or here, for an ordinary user).
    const auto body = [&] {
        qs::fw::MessageBoxScript boxes;
        CProjectDoc doc;
        if (!MakeProject(*doc.GetProject()) || doc.OnSaveDocument(path)) return 1;
        if (boxes.Count() != 1) return 2;
        return boxes.Last().text == "Unable to save " + path + "\nCould not write " + path +
                                        ": you have no permission to write in its folder."
                   ? 0
                   : 3;
    };
    EXPECT_EQ(qs::test::AsUnprivileged(body), 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    chmod(dir.c_str(), 0755);
    std::filesystem::remove_all(dir);
}

// Ctrl+S on a project whose file was made read-only opened Save As without
// a word: the user now first hears why, in the words a read-only project's
// save is refused with, and then chooses another name.
TEST_F(ProjectDocTest, SaveOfAFileMadeReadOnlySaysWhyBeforeSaveAs) {
    const std::string folder = qs::test::PublicTempDir("readonly");
    const std::string path = SaveSample(folder, "locked.qs5");
    const std::string before = qs::test::ReadFile(path);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    if (::geteuid() == 0) {  // the user's own file
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    // Permissions do not stop root: the save runs in a child that has given
    // up its rights (or here, for an ordinary user).
    const auto body = [&] {
        qs::fw::MessageBoxScript boxes;
        std::size_t boxesBeforeChooser = 0;
        bool chooserAsked = false;
        m_services.chooseSaveFile = [&](QString&, unsigned, unsigned, CDocTemplate*) {
            chooserAsked = true;
            boxesBeforeChooser = boxes.Count();
            return false;  // the user cancels Save As
        };
        auto doc = Open(path, &m_services);
        if (!doc || !doc->IsReadOnly()) return 1;
        const std::size_t atOpen = boxes.Count();
        doc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr);
        if (boxes.Count() != atOpen + 1 || boxes.Last().text != QString::fromUtf8(text::kCannotSaveReadOnly)) return 2;
        return chooserAsked && boxesBeforeChooser == atOpen + 1 ? 0 : 3;
    };
    EXPECT_EQ(qs::test::AsUnprivileged(body), 0) << "1: not opened read-only, 2: no box saying why, 3: no Save As after it";
    EXPECT_EQ(qs::test::ReadFile(path), before);
    std::filesystem::remove_all(folder);
}

// A project on a read-only disk (a tmpfs remounted read-only) said "This
// file or its folder is read-only", naming no file, and its Save opened Save
// As without a word: it is told in the writers' sentence, and Save says why
// before Save As asks for a name.
TEST_F(ProjectDocTest, AProjectOnAReadOnlyDiskIsToldInTheWritersWords) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may mount a disk";
    const std::string folder = m_dir + "/disk";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    qs::test::TmpfsMount disk;
    if (!disk.Make(folder, 16 << 20)) GTEST_SKIP() << "no tmpfs may be mounted here";
    const std::string path = SaveSample(folder, "quarter.qs5");
    ASSERT_TRUE(disk.MakeReadOnly());
    qs::fw::MessageBoxScript boxes;
    std::size_t boxesBeforeChooser = 0;
    m_services.chooseSaveFile = [&](QString&, unsigned, unsigned, CDocTemplate*) {
        boxesBeforeChooser = boxes.Count();
        return false;
    };
    auto doc = Open(path, &m_services);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->IsReadOnly());
    EXPECT_EQ(boxes.Texts(), QStringList{QString::fromStdString("Could not write " + path +
                                                                ": the folder is read-only.\n") +
                                         QString::fromUtf8(text::kOpenedReadOnly)});
    doc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, QString::fromUtf8(text::kCannotSaveReadOnly));
    EXPECT_EQ(boxesBeforeChooser, 2u) << "Save As asks once the user has heard why";
}

// Save As onto a file another program holds open is told in the words
// every writer uses for it (it said "The file is in use by another user or
// program."), and the file stays as it was.
TEST_F(ProjectDocTest, SaveAsOntoAFileAnotherProgramHoldsIsToldAsEveryWriterTellsIt) {
    const std::string path = SaveSample(m_dir, "held.qs5");
    const std::string before = qs::test::ReadFile(path);
    OtherProcessHolding other(path, true);
    ASSERT_TRUE(other.Holding());
    qs::fw::MessageBoxScript boxes;
    CProjectDoc doc;
    ASSERT_TRUE(MakeProject(*doc.GetProject()));
    const QString name = QString::fromStdString(path);
    EXPECT_FALSE(doc.OnSaveDocument(name));
    doc.SetModifiedFlag(FALSE);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Unable to save " + name + "\nCould not write " + name +
                                     ": another program holds it open and does not let it be written.");
    EXPECT_EQ(qs::test::ReadFile(path), before);
}

// Save As onto the name of another open project, in its folder or another,
// is refused naming both files (it named neither), and the chooser comes back.
TEST_F(ProjectDocTest, SaveAsOntoAnOpenProjectsNameNamesBothFiles) {
    const std::string alpha = SaveSample(m_dir, "Alpha.qs5");
    const std::string elsewhere = qs::test::MakeTempDir("elsewhere");
    CMultiDocTemplate projects(224, RUNTIME_CLASS(CProjectDoc), nullptr, nullptr);
    auto open = Open(alpha, &m_services);
    ASSERT_TRUE(open);
    projects.AddDocument(open.get());
    for (const std::string& typed : {alpha, elsewhere + "/ALPHA.qs5"}) {
        SCOPED_TRACE(typed);
        int asked = 0;
        qs::test::TestDocumentServices services;
        services.chooseSaveFile = [&](QString& name, unsigned, unsigned, CDocTemplate*) {
            if (++asked > 1) return false;  // the user gives up the second time
            name = QString::fromStdString(typed);
            return true;
        };
        qs::fw::MessageBoxScript boxes;
        CProjectDoc doc;
        services.Hand(doc);
        ASSERT_TRUE(MakeProject(*doc.GetProject()));
        projects.AddDocument(&doc);
        EXPECT_FALSE(doc.DoSave(QString(), TRUE));
        EXPECT_EQ(asked, 2);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, QString::fromStdString("Cannot save this file as " + typed + ":\nthe open project " +
                                                            alpha + " has the same name.\n\nClose that project first, "
                                                                    "or choose another name."));
    }
    EXPECT_FALSE(std::filesystem::exists(elsewhere + "/ALPHA.qs5"));
}

// A document whose archive fails part-way through a store.
class FailingStoreDoc : public CProjectDoc {
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << std::uint32_t{42};
            throw CArchiveException(CArchiveException::genericException, "disk full");
        }
        CProjectDoc::Serialize(ar);
    }
};

TEST_F(ProjectDocTest, FailedSaveLeavesTheFileAsItWas) {
    const std::string path = SaveSample(m_dir);
    const std::string before = qs::test::ReadFile(path);

    FailingStoreDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(QString::fromStdString(path)));
    doc.SetPathName(QString::fromStdString(path), FALSE);
    doc.GetProject()->FindDataObject(kPaidLoss, NET)->SetAt(0, 0, 99);
    doc.GetProject()->GraphList().clear();  // the save would also drop "GraphData"
    EXPECT_FALSE(doc.OnSaveDocument(QString::fromStdString(path)));  // in place
    EXPECT_EQ(qs::test::ReadFile(path), before);
    EXPECT_TRUE(doc.IsModified());

    // Save As over another existing file leaves that one alone too.
    const std::string other = SaveSample(m_dir, "other.qs5");
    const std::string otherBefore = qs::test::ReadFile(other);
    EXPECT_FALSE(doc.OnSaveDocument(QString::fromStdString(other)));
    EXPECT_EQ(qs::test::ReadFile(other), otherBefore);
}

// A full disk under Save As: the box names the file and the cause; a file
// that stood under the name is as it was and is said to be, while a new
// name is left with no file and nothing is said of one.
TEST_F(ProjectDocTest, SaveAsOnAFullDiskSaysTheFileIsAsItWasOnlyWhenThereWasOne) {
    const std::string existing = SaveSample(m_dir, "existing.qs5");
    for (const bool stood : {true, false}) {
        const std::string path = stood ? existing : m_dir + "/new.qs5";
        SCOPED_TRACE(path);
        const std::string before = stood ? qs::test::ReadFile(path) : std::string();
        CProjectDoc doc;
        ASSERT_TRUE(MakeProject(*doc.GetProject()));
        qs::fw::MessageBoxScript boxes;
        qs::test::SetEnv("QS_TEST_WRITE_FAULT", "write:ENOSPC");
        EXPECT_FALSE(doc.OnSaveDocument(QString::fromStdString(path)));
        qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
        doc.SetModifiedFlag(FALSE);
        const QString told = QString::fromStdString("Unable to save " + path + "\nCould not write " + path +
                                                    ": there is no space left on the disk.");
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, stood ? told + QStringLiteral(" The file is as it was.") : told);
        if (stood) EXPECT_EQ(qs::test::ReadFile(path), before);
        else EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator{}), 1);
    }
}

TEST_F(ProjectDocTest, ReadOnlyDocumentRefusesToStoreAStream) {
    const std::string path = SaveSample(m_dir);
    OtherProcessHolding other(path, true);
    ASSERT_TRUE(other.Holding());
    qs::fw::MessageBoxScript boxes;
    auto doc = Open(path);
    ASSERT_TRUE(doc && doc->IsReadOnly());
    EXPECT_FALSE(doc->WriteStorageStream("QS1", [&](CArchive& ar) { doc->Serialize(ar); }));
    EXPECT_EQ(boxes.Last().text, QString::fromUtf8(text::kReadOnlyStore));
}

TEST_F(ProjectDocTest, UnreadableGraphStreamOpensReadOnlyAndKeepsTheFile) {
    const std::string path = SaveSample(m_dir);
    {
        CompoundFile file;
        ASSERT_EQ(file.Open(path, CompoundFile::Mode::ReadWrite), CompoundFile::OpenResult::Ok);
        ASSERT_TRUE(file.WriteStream("GraphData", {1, 2, 3, 4, 5}));
        ASSERT_TRUE(file.Commit());
    }
    const std::string before = qs::test::ReadFile(path);
    qs::fw::MessageBoxScript boxes;
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->IsReadOnly());
    EXPECT_EQ(boxes.Texts(), QStringList{QString::fromUtf8(text::kGraphsUnreadable)});
    EXPECT_EQ(Cell(*doc, 1, 2), 1234.5);
    EXPECT_FALSE(doc->OnSaveDocument(QString::fromStdString(path)));
    EXPECT_EQ(qs::test::ReadFile(path), before);
}

TEST_F(ProjectDocTest, DamagedProjectStreamReportsTheLoadStatus) {
    const std::string path = SaveSample(m_dir);
    {
        CompoundFile file;
        ASSERT_EQ(file.Open(path, CompoundFile::Mode::ReadWrite), CompoundFile::OpenResult::Ok);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(file.ReadStream("QS1", bytes));
        bytes.resize(bytes.size() / 2);
        ASSERT_TRUE(file.WriteStream("QS1", bytes));
        ASSERT_TRUE(file.Commit());
    }
    qs::fw::MessageBoxScript boxes;
    CProjectDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(QString::fromStdString(path)));
    EXPECT_EQ(boxes.Last().text,
              QString::fromStdString("\nUnable to open file: " + path + "\nAn error occurred during file load."));
}

TEST_F(ProjectDocTest, SaveUnderAnOlderExtensionAsksToConvertAndWritesNothing) {
    const std::string path = m_dir + "/old.qs3";
    qs::test::WriteFile(path, qs::test::ReadFile(qs::test::DataDir() + "/projects/gen.qs3"));
    const std::string before = qs::test::ReadFile(path);
    auto doc = Open(path, &m_services);
    ASSERT_TRUE(doc);
    unsigned posted = 0;
    m_services.postCommand = [&](unsigned cmd, CProjectDoc*) { posted = cmd; };
    qs::fw::MessageBoxScript boxes({IDOK});
    EXPECT_TRUE(doc->DoSave(doc->GetPathName(), TRUE));
    EXPECT_EQ(posted, 57604u);  // Save As follows
    EXPECT_TRUE(boxes.Last().text.startsWith("This file will be saved to a new file using the QS5 format to retain"));
    EXPECT_EQ(qs::test::ReadFile(path), before);
}

// A text file under a project's name, or a file whose project stream is
// garbage, says why it does not open.
TEST_F(ProjectDocTest, FilesThatAreNoProjectSayWhy) {
    const std::string text = m_dir + "/notes.qs5";
    qs::test::WriteFile(text, "just some text\n");
    qs::fw::MessageBoxScript boxes;
    CProjectDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(QString::fromStdString(text)));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("This is not a Quillstone project file."))) << boxes.Last().text.toStdString();

    const std::string path = SaveSample(m_dir);
    {
        CompoundFile file;
        ASSERT_EQ(file.Open(path, CompoundFile::Mode::ReadWrite), CompoundFile::OpenResult::Ok);
        ASSERT_TRUE(file.WriteStream("QS1", std::vector<uint8_t>(64, 0xEE)));
        ASSERT_TRUE(file.Commit());
    }
    CProjectDoc damaged;
    EXPECT_FALSE(damaged.OnOpenDocument(QString::fromStdString(path)));
    ASSERT_GE(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("Unable to open file: "))) << boxes.Last().text.toStdString();
}

// A file that holds no project (an empty project stream, as a cut copy or
// a crash of another program leaves it; a project stored before it was set
// up; an empty legacy file) is refused with the reason and left as it was:
// it opened as an empty project, and what was saved from it never opened.
TEST_F(ProjectDocTest, AFileThatHoldsNoProjectIsRefusedAndLeftAsItWas) {
    const auto compound = [&](const std::string& name, const std::vector<uint8_t>& qs1) {
        const std::string path = m_dir + "/" + name;
        CompoundFile file;
        EXPECT_EQ(file.Create(path), CompoundFile::OpenResult::Ok);
        EXPECT_TRUE(file.WriteStream("QS1", qs1));
        EXPECT_TRUE(file.WriteStream("DefGraphStyles", CProject().SaveDefGraphStyles()));
        EXPECT_TRUE(file.Commit());
        return path;
    };
    const std::string legacy = m_dir + "/empty.qs1";
    qs::test::WriteFile(legacy, "");
    for (const std::string& path :
         {compound("empty-stream.qs5", {}), compound("never-set-up.qs5", CProject().SaveProject()), legacy}) {
        const std::string before = qs::test::ReadFile(path);
        qs::fw::MessageBoxScript boxes;
        RecordingStatus status;
        {
            CProjectDoc doc;
            m_services.Hand(doc);
            doc.SetStatusSink(&status);
            EXPECT_FALSE(doc.OnOpenDocument(QString::fromStdString(path))) << path;
        }
        // The box said why; a project that never opened is not reported closed.
        EXPECT_EQ(status.Progress().filter(QStringLiteral("losing")) + status.Progress().filter(QStringLiteral("closed")),
                  QStringList())
            << path;
        ASSERT_EQ(boxes.Count(), 1u) << path;
        EXPECT_EQ(boxes.Last().text, QString::fromStdString("\nUnable to open file: " + path + "\nThe file holds no project."));
        EXPECT_EQ(qs::test::ReadFile(path), before) << path;
    }
}

// Save As of a new project: a name without an extension becomes a project
// file without a question; a folder that is not there is reported and the
// file chooser comes back.
TEST_F(ProjectDocTest, SaveAsNamesAProjectFileAndReportsAMissingFolder) {
    struct Case {
        const char* typed;
        const char* written;  // empty: nothing written
    };
    for (const Case& c : {Case{"trial", "trial.qs5"}, Case{"trial.qs5", "trial.qs5"}, Case{"trial.QS5", "trial.QS5"},
                          Case{"sub/trial", ""}}) {
        SCOPED_TRACE(c.typed);
        const std::string dir = qs::test::MakeTempDir("saveas");
        int asked = 0;
        qs::test::TestDocumentServices services;
        services.chooseSaveFile = [&](QString& name, unsigned, unsigned, CDocTemplate*) {
            if (++asked > 1) return false;  // the user gives up the second time
            name = QString::fromStdString(dir + "/" + c.typed);
            return true;
        };
        RecordingStatus status;
        qs::fw::MessageBoxScript boxes;
        CProjectDoc doc;
        services.Hand(doc);
        doc.SetStatusSink(&status);
        ASSERT_TRUE(MakeProject(*doc.GetProject()));
        const BOOL saved = doc.DoSave(QString(), TRUE);
        if (*c.written != 0) {
            EXPECT_TRUE(saved);
            EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(asked, 1);
            const std::string target = dir + "/" + c.written;
            EXPECT_TRUE(std::filesystem::exists(target));
            EXPECT_EQ(doc.GetPathName(), QFileInfo(QString::fromStdString(target)).absoluteFilePath());
            EXPECT_EQ(status.Only("text ").last(), QStringLiteral("text Saved ") + QString::fromStdString(target));
            EXPECT_FALSE(doc.IsModified());
        } else {
            EXPECT_FALSE(saved);
            EXPECT_EQ(asked, 2) << "the chooser comes back";
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("does not exist"))) << boxes.Last().text.toStdString();
            EXPECT_TRUE(std::filesystem::is_empty(dir));
        }
    }
}

TEST(ProjectFileNamesTest, ExtensionsAndOpenKinds) {
    using qs::project::OpenKind;
    EXPECT_TRUE(qs::project::IsStorageExtension(qs::project::ProjectExtension("a.qs5")));
    EXPECT_FALSE(qs::project::IsStorageExtension(qs::project::ProjectExtension("a.QS5 ")));
    EXPECT_FALSE(qs::project::IsStorageExtension(qs::project::ProjectExtension("a.qs1")));
    const struct {
        const char* path;
        OpenKind kind;
    } cases[] = {
        {"/x/lib.dfl", OpenKind::FactorLibrary}, {"/x/LIB.DfL", OpenKind::FactorLibrary},
        {"/x/xyzdfl", OpenKind::Project},        {"/x/old.pc5", OpenKind::Predecessor},
        {"/x/p.qs5", OpenKind::Project},
    };
    for (const auto& c : cases) EXPECT_EQ(qs::project::OpenKindOfPath(c.path), c.kind) << c.path;
}

TEST(ProjectFileNamesTest, SuggestedNamesAndPaths) {
    EXPECT_EQ(qs::project::SuggestedConvertedName("/data/v1.2/old.pc5"), "/data/v1.2/old.qs5");
    EXPECT_EQ(qs::project::SuggestedConvertedName("/data/v1.2/old"), "/data/v1.2/old.qs5");
    EXPECT_EQ(qs::project::TitleToFileName("A/B (2)", false, ".qs5", false, ""), "A_B _2.qs5");
    EXPECT_EQ(qs::project::TitleToFileName("A/B (2)", true, ".qs5", false, ""), "A.qs5");
    EXPECT_EQ(qs::project::TitleToFileName("Proj", true, ".qs5", true, "/files"), "/files/Proj.qs5");
    const QString longPath = "/" + QString(300, 'a') + "/p.qs5";
    EXPECT_EQ(qs::project::NormalizeOpenPath("\"" + longPath + "\""), longPath);
}

TEST(ProjectDocViewTest, ObjectViewDispatch) {
    using K = qs::project::ObjectViewKind;
    const struct {
        QSID id;
        K kind;
    } cases[] = {
        {0, K::Info},
        {-1, K::Update},
        {GetGraphIDOf(kPaidLoss), K::Graph},
        {MakeID(1, 1, 0, 0, 1), K::Table},
        {MakeID(2, 1, 0, 8, 3), K::Table},
        {MakeID(5, 1, 0, 1, 1), K::Scalar},
        {MakeID(5, 1, 0, 6, 1), K::Scalar},  // kind 5 wins over data type 6
        {MakeID(3, 1, 0, 6, 1), K::Table},   // data type 6 whatever the kind
        {101010494, K::Params},
        {MakeID(3, 1, 0, 1, 1), K::Exhibit},
        {MakeID(4, 1, 0, 2, 1), K::Method},
        {MakeID(3, 1, 0, 3, 1), K::Method},
        {MakeID(3, 1, 0, 5, 1), K::None},
        {101010050, K::PPA},  // the payment pattern, any layer
    };
    const QSID pattern = CProject().GetPayPatternID();
    for (const auto& c : cases) EXPECT_EQ(CProjectDoc::ChooseObjectView(c.id, pattern), c.kind) << c.id;
    // Without a special object the pattern is an ordinary vector.
    EXPECT_EQ(CProjectDoc::ChooseObjectView(101010050, 0), K::Table);
}

}  // namespace

// Under automation a project exported under a legacy name takes the legacy
// save: the lock moves from the old file to the new one, and every way out
// leaves the document locked and the files on disk as they were.
class LegacySaveTest : public ProjectDocTest {
protected:
    void SetUp() override {
        ProjectDocTest::SetUp();
        m_services.isInteractive = [] { return false; };
        m_services.postCommand = [this](unsigned cmd, CProjectDoc*) { m_posted.push_back(cmd); };
        m_path = m_dir + "/old.qs1";
        qs::test::WriteFile(m_path, qs::test::ReadFile(qs::test::DataDir() + "/projects/gen.qs1"));
        m_before = qs::test::ReadFile(m_path);
    }
    static bool LockedByUs(const std::string& path) {
        CFile probe;
        return !probe.Open(path, CFile::modeReadWrite | CFile::shareDenyWrite);
    }
    std::string m_path, m_before;
    std::vector<unsigned> m_posted;
};

TEST_F(LegacySaveTest, ExportGoesThroughTheLegacySaveAndKeepsTheLock) {
    auto doc = Open(m_path, &m_services);
    ASSERT_TRUE(doc && doc->HoldsLock());
    const QString path = QString::fromStdString(m_path);
    {  // Cancel the export question, OK the conversion: Save As follows, the lock stays.
        qs::fw::MessageBoxScript boxes({IDCANCEL, IDOK});
        EXPECT_TRUE(doc->DoSave(path, TRUE));
        ASSERT_EQ(boxes.Count(), 2u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Attention!\n\nExport File must be saved in Quillstone 5\nformat using the .qs5 extension!");
        EXPECT_TRUE(boxes.Last().text.startsWith("This file will be saved to a new file using the QS5 format, to retain historical"));
        EXPECT_EQ(m_posted, std::vector<unsigned>{57604u});
    }
    EXPECT_TRUE(doc->HoldsLock());
    EXPECT_TRUE(LockedByUs(m_path));
    EXPECT_EQ(qs::test::ReadFile(m_path), m_before);
    {  // Cancel both: nothing saved, the project's own file neither deleted nor unlocked.
        qs::fw::MessageBoxScript boxes({IDCANCEL, IDCANCEL});
        EXPECT_FALSE(doc->DoSave(path, TRUE));
    }
    EXPECT_EQ(qs::test::ReadFile(m_path), m_before);
    EXPECT_TRUE(doc->HoldsLock());
    EXPECT_TRUE(LockedByUs(m_path));
}

TEST_F(LegacySaveTest, TargetHeldElsewhereOrNoLockIsRefused) {
    const std::string target = m_dir + "/busy.qs1";
    qs::test::WriteFile(target, m_before);
    {
        // The holder starts first: a process forked later would share the document's lock.
        OtherProcessHolding other(target, false);
        ASSERT_TRUE(other.Holding());
        auto doc = Open(m_path, &m_services);
        ASSERT_TRUE(doc);
        qs::fw::MessageBoxScript boxes({IDCANCEL});
        EXPECT_FALSE(doc->DoSave(QString::fromStdString(target), TRUE));
        EXPECT_EQ(boxes.Last().text, QString::fromStdString("The file:\n" + target +
                                                            "\nis already open by either another application or "
                                                            "another user.\nPlease try saving with a different name."));
        EXPECT_TRUE(doc->HoldsLock());  // locked again on the old file
        EXPECT_TRUE(LockedByUs(m_path));
    }

    // A compound project holds no lock: exporting it under a legacy name
    // makes it read-only.
    const std::string compound = SaveSample(m_dir);
    auto other = Open(compound, &m_services);
    ASSERT_TRUE(other);
    qs::fw::MessageBoxScript boxes({IDCANCEL});
    EXPECT_FALSE(other->DoSave(QString::fromStdString(m_dir + "/x.qs1"), TRUE));
    EXPECT_TRUE(boxes.Last().text.startsWith("Cannot save this file with this name.\nQuillstone is missing the pointer"));
    EXPECT_TRUE(other->IsReadOnly());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(m_dir + "/x.qs1")));
}

// The six default graph styles of an opened project are checked against the
// style files of the working directory.
TEST_F(ProjectDocTest, DefaultStylesAreCompletedFromTheStyleFiles) {
    const std::string working = m_dir + "/Working";
    std::filesystem::create_directories(working + "/styles");
    qs::test::WriteFile(working + "/styles/mine.rgs", "style");  // folder and file in other case
    qs::test::WriteFile(m_dir + "/escape.rgs", "outside");
    m_services.settings.workingDirectory = QString::fromStdString(working);

    CProjectDoc saved;
    m_services.Hand(saved);
    ASSERT_TRUE(MakeProject(*saved.GetProject()));
    CGraphDefaultStyles& styles = saved.GetProject()->GetGraphDefaultStyles();
    styles.SetStyle(CGraphDefaultStyles::ARRAYS, "MINE.RGS");
    styles.SetStyle(CGraphDefaultStyles::EXHIBITS, "GONE.RGS");
    styles.SetStyle(CGraphDefaultStyles::METHODS, "../escape.rgs");
    styles.SetStyle(CGraphDefaultStyles::SDFS, "");
    const std::string path = m_dir + "/styles.qs5";
    ASSERT_TRUE(saved.OnSaveDocument(QString::fromStdString(path)));

    auto doc = Open(path, &m_services);
    ASSERT_TRUE(doc);
    std::vector<std::string> names;
    for (int kind = 0; kind < CGraphDefaultStyles::kCount; ++kind)
        names.push_back(doc->GetProject()->GetGraphDefaultStyles().GetStyle(kind));
    // No default is installed: the missing names take the style that is.
    EXPECT_EQ(names, (std::vector<std::string>{"MINE.RGS", "mine.rgs", "mine.rgs", "mine.rgs", "mine.rgs", "mine.rgs"}));
    EXPECT_FALSE(doc->IsModified());
}
