#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>

#include <sys/stat.h>

#include "CArchive.h"
#include "CException.h"
#include "CompoundFile.h"
#include "files/ProjectStreamFile.h"
#include "QsRegistry.h"
#include "shell/ShellDocumentIcon.h"
#include "shell/ShellRegistration.h"
#include "TestEnvironment.h"

namespace {

std::vector<uint8_t> StreamOf(const std::string& path) {
    CompoundFile file;
    EXPECT_EQ(file.Open(path, CompoundFile::Mode::ReadOnly), CompoundFile::OpenResult::Ok);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(file.ReadStream("QS1", bytes));
    return bytes;
}

TEST(ProjectStreamFile, WritesTheStreamOnCloseAndHoldsTheStorageUntilReleased) {
    const std::string path = qs::test::MakeTempDir() + "/p.qs5";
    auto stream = CreateProjectStreamFile(path);
    ASSERT_TRUE(stream);
    EXPECT_FALSE(std::filesystem::exists(path));  // nothing at the name before the project is complete
    {
        CArchive ar(stream.get(), CArchive::store);
        ar << int32_t(42) << std::string("Reserve");
        ar.Close();
    }
    stream->Close();
    const auto bytes = StreamOf(path);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 42);

    // Still held: another writer is refused until the release.
    CompoundFile other;
    EXPECT_EQ(other.Open(path, CompoundFile::Mode::ReadWrite), CompoundFile::OpenResult::LockedByOther);
    ReleaseStorage();
    EXPECT_FALSE(IsProjectStorageHeld());
    EXPECT_EQ(other.Open(path, CompoundFile::Mode::ReadWrite), CompoundFile::OpenResult::Ok);
}

// A save over a project is a replacement: at every moment before the
// stream closes (a crash could come at any of them) the name holds the old
// project, and then the whole new one. It held a compound file with an empty
// "QS1" from the create until the close.
TEST(ProjectStreamFile, ReplacingAFileLeavesTheOldOneUntilTheNewOneIsWhole) {
    const std::string path = qs::test::MakeTempDir() + "/p.qs5";
    const std::vector<uint8_t> old = {7, 7, 7, 7};
    {
        CompoundFile file;
        ASSERT_EQ(file.Create(path), CompoundFile::OpenResult::Ok);
        ASSERT_TRUE(file.WriteStream("QS1", old));
        ASSERT_TRUE(file.Commit());
    }
    auto stream = CreateProjectStreamFile(path);
    ASSERT_TRUE(stream);
    EXPECT_EQ(StreamOf(path), old) << "after the create";
    {
        CArchive ar(stream.get(), CArchive::store, 4);
        ar << int32_t(42) << std::string("Reserve");
        EXPECT_EQ(StreamOf(path), old) << "while the archive writes";
        ar.Close();
    }
    EXPECT_EQ(StreamOf(path), old) << "after the archive closed";
    stream->Close();
    const auto bytes = StreamOf(path);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 42);
    ReleaseStorage();
    // No stray file beside it.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"p.qs5"});
}

TEST(ProjectStreamFile, ReleaseWritesAnUnclosedStreamAndANewCreateReleasesTheOld) {
    const std::string dir = qs::test::MakeTempDir();
    auto first = CreateProjectStreamFile(dir + "/a.qs5");
    ASSERT_TRUE(first);
    const uint8_t data[] = {1, 2, 3};
    first->Write(data, 3);
    auto second = CreateProjectStreamFile(dir + "/b.qs5");  // releases a.qs5, writing what it holds
    ASSERT_TRUE(second);
    EXPECT_EQ(StreamOf(dir + "/a.qs5"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_THROW(first->Flush(), CFileException);  // its storage is gone
    second->Write(data, 2);
    ReleaseStorage();
    EXPECT_EQ(StreamOf(dir + "/b.qs5"), (std::vector<uint8_t>{1, 2}));
    ReleaseStorage();  // nothing held: harmless
    EXPECT_THROW(second->Close(), CFileException);  // released before its close: not silently lost
}

TEST(ProjectStreamFile, FailsWithoutHoldingAnythingWhenTheFileCannotBeMade) {
    EXPECT_FALSE(CreateProjectStreamFile(qs::test::MakeTempDir() + "/missing/dir/p.qs5"));
    EXPECT_FALSE(IsProjectStorageHeld());
}

TEST(ShellDocumentIcon, CommandLineLosesQuotesBlanksAndTheDdeSwitch) {
    EXPECT_EQ(qs::app::ShellIconCommand("\"/opt/qs/qstone\""), "/opt/qs/qstone");
    EXPECT_EQ(qs::app::ShellIconCommand("  /opt/qs/qstone  "), "/opt/qs/qstone");
    EXPECT_EQ(qs::app::ShellIconCommand("\"/opt/qs/qstone\" /dde"), "/opt/qs/qstone");
    EXPECT_EQ(qs::app::ShellIconCommand("\"/opt/q s/qstone\" /dde /x"), "/opt/q s/qstone");
}

TEST(ShellDocumentIcon, WritesOnlyWhenBothKeysExist) {
    // No ProgID key: nothing is written.
    EXPECT_FALSE(qs::app::RegisterShellDocument("Quillstone.Document", "0", "\"/opt/qs/qstone\" /dde"));
    std::string value;
    EXPECT_FALSE(qs::registry::ReadString(HKEY_CLASSES_ROOT, "Quillstone.Document\\DefaultIcon", "", &value));
    EXPECT_FALSE(QFile::exists(qs::app::MimePackagePath("Quillstone.Document")));

    // ProgID without DefaultIcon: still nothing.
    ASSERT_TRUE(qs::registry::WriteString(HKEY_CLASSES_ROOT, "Quillstone.Document", "", "Quillstone File"));
    EXPECT_FALSE(qs::app::RegisterShellDocument("Quillstone.Document", "0", "/opt/qs/qstone"));
    EXPECT_FALSE(qs::registry::ReadString(HKEY_CLASSES_ROOT, "Quillstone.Document\\DefaultIcon", "", &value));

    ASSERT_TRUE(qs::registry::WriteString(HKEY_CLASSES_ROOT, "Quillstone.Document\\DefaultIcon", "", "old"));
    ASSERT_TRUE(qs::registry::WriteString(HKEY_CLASSES_ROOT, ".qs5", "", "Quillstone.Document"));
    ASSERT_TRUE(qs::registry::WriteString(HKEY_CLASSES_ROOT, ".dfl", "", "DFL.Document"));
    EXPECT_TRUE(qs::app::RegisterShellDocument("Quillstone.Document", "0", "\"/opt/qs/qstone\" /dde"));
    ASSERT_TRUE(qs::registry::ReadString(HKEY_CLASSES_ROOT, "Quillstone.Document\\DefaultIcon", "", &value));
    EXPECT_EQ(value, "/opt/qs/qstone ,0");

    QFile package(qs::app::MimePackagePath("Quillstone.Document"));
    ASSERT_TRUE(package.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(package.readAll());
    EXPECT_TRUE(xml.contains("type=\"application/x-quillstone-document\""));
    EXPECT_TRUE(xml.contains("<glob pattern=\"*.qs5\"/>"));
    EXPECT_FALSE(xml.contains("*.dfl"));
    EXPECT_TRUE(xml.contains("<comment>Quillstone File</comment>"));
}

// The desktop entries are written at every start when they changed: a pipe
// named where one belongs neither holds the start nor is replaced, and the
// other entry is still written.
TEST(ShellRegistration, APipeWhereTheDesktopEntryBelongsDoesNotHoldTheStart) {
    const std::string data = qs::test::MakeTempDir("xdg");
    const char* before = std::getenv("XDG_DATA_HOME");
    const std::string saved = before ? before : "";
    qs::test::SetEnv("XDG_DATA_HOME", data);
    std::filesystem::create_directories(data + "/applications");
    bool registered = true;
    EXPECT_TRUE(qs::test::ReturnsBesideAPipe(qs::app::DesktopEntryPath(), [&] {
        registered = qs::app::RegisterShellDocument(std::string("Quillstone.Document"), std::string("0"));
    }, 5));
    EXPECT_FALSE(registered);
    struct stat st {};
    ASSERT_EQ(::lstat(qs::app::DesktopEntryPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_NE(qs::test::ReadFile(qs::app::MimePackagePath()).find("*.qs5"), std::string::npos);
    EXPECT_EQ(qs::test::FolderEntries(data + "/applications"), std::vector<std::string>{"quillstone-qstone.desktop"});
    if (before) qs::test::SetEnv("XDG_DATA_HOME", saved); else qs::test::UnsetEnv("XDG_DATA_HOME");
}

}  // namespace
