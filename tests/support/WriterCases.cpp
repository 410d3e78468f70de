#include "WriterCases.h"

#include "TestEnvironment.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qs::test {

namespace {

// A call that takes longer than this is taken to wait on something.
constexpr int kLimitSeconds = 5;
constexpr long kPage = 4096;

const std::vector<WriterCase> kCases = {
    {"FullDisk", false, "no space left on the disk"},
    {"FullDiskPartWay", false, "no space left on the disk"},
    {"FullTmpfs", false, "no space left on the disk"},
    {"FullTmpfsPartWay", false, "no space left on the disk"},
    {"Fifo", false, "not a regular file"},
    {"LinkToFifo", false, "not a regular file"},
    {"LinkToCharacterDevice", false, "not a regular file"},
    {"LinkLoop", false, "too many levels of symbolic links"},
    {"ChainOf45Links", false, "too many levels of symbolic links"},
    {"ReadOnlyFolder", false, "read-only|permission"},
    {"LinkToFile", true, ""},
    {"DanglingLink", true, ""},
};

bool IsCase(const WriterCase& c, const char* name)
{
    return std::string(c.name) == name;
}

std::string LinkText(const std::string& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

// A small tmpfs at dir, unmounted when the case ends.
struct Mount {
    std::string dir;
    bool mounted = false;
    bool Make(const std::string& at, long bytes)
    {
        dir = at;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted = ::mount("qs-writer-cases", at.c_str(), "tmpfs", MS_NOSUID, options.c_str()) == 0;
        return mounted;
    }
    bool MakeReadOnly()
    {
        return ::mount("qs-writer-cases", dir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID, nullptr) == 0;
    }
    ~Mount()
    {
        if (mounted)
            ::umount2(dir.c_str(), MNT_DETACH);
    }
};

// Fills the file system of dir with "filler" until no byte is left, then
// gives back `freeBytes` (rounded down to whole pages).
bool FillDisk(const std::string& dir, long freeBytes)
{
    const std::string filler = dir + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::string chunk(65536, 'f');
    long size = 0;
    for (;;) {
        const ssize_t w = ::write(fd, chunk.data(), chunk.size());
        if (w <= 0)
            break;
        size += w;
    }
    const long pages = freeBytes / kPage;
    const bool ok = ::ftruncate(fd, std::max(0L, (size / kPage - pages) * kPage)) == 0;
    ::close(fd);
    struct statvfs vfs {};
    return ok && ::statvfs(dir.c_str(), &vfs) == 0 && (pages > 0 || vfs.f_bavail == 0);
}

// Sets QS_TEST_WRITE_FAULT for the call and clears it after.
struct FaultScope {
    explicit FaultScope(const std::string& fault)
    {
        if (!fault.empty())
            SetEnv("QS_TEST_WRITE_FAULT", fault);
    }
    ~FaultScope() { UnsetEnv("QS_TEST_WRITE_FAULT"); }
};

std::string DefaultOld()
{
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "The old file, which a failed write must leave as it is. Line " + std::to_string(i) + "\n";
    return text;
}

// What a case made, to be found as it was after the call.
struct Scene {
    std::string folder;                      // where the named file is
    std::string given;                       // the name handed to the writer
    std::string written;                     // the file a success replaces or makes
    std::vector<std::string> folders;        // folders whose entries are checked
    std::map<std::string, std::string> files;  // regular file -> bytes
    std::map<std::string, std::string> links;  // link -> its text
    std::map<std::string, mode_t> nodes;       // pipe or device -> type
    std::vector<std::string> pipes;
    std::set<std::string> names;             // every entry made, by full path
    std::string fault;
    bool madeReadOnly = false;

    ~Scene()
    {
        if (madeReadOnly)
            ::chmod(folder.c_str(), 0755);
    }

    void Folder(const std::string& dir)
    {
        folders.push_back(dir);
        for (const auto& name : FolderEntries(dir))
            names.insert(dir + "/" + name);
    }
    void Old(const WriterRow& row, const std::string& path)
    {
        if (row.makeOld)
            row.makeOld(path);
        else
            WriteFile(path, DefaultOld());
        files[path] = ReadFile(path);
    }
    void Link(const std::string& text, const std::string& at)
    {
        ASSERT_EQ(::symlink(text.c_str(), at.c_str()), 0) << at;
        links[at] = text;
    }
};

bool Skip(const WriterRow& row, const WriterCase& c)
{
    return row.skip.count(c.name) != 0;
}

}  // namespace

const std::vector<WriterCase>& WriterCases()
{
    return kCases;
}

std::string WriterCaseName(const ::testing::TestParamInfo<WriterCase>& info)
{
    return info.param.name;
}

void RunWriterCase(const WriterCase& c, const WriterRow& row)
{
    if (Skip(row, c))
        GTEST_SKIP() << c.name << " does not apply to this writer";
    ASSERT_TRUE(row.write) << "the row has no writer";

    // What the writer writes to a plain new name: the whole new file.
    std::string reference;
    {
        const std::string folder = MakeTempDir("reference");
        const std::string path = folder + "/" + row.fileName;
        if (row.prepare)
            row.prepare(folder);
        if (row.makeOld)
            row.makeOld(path);
        const WriterAnswer answer = row.write(path);
        ASSERT_TRUE(answer.ok) << "the writer fails on a plain name: " << answer.message;
        reference = ReadFile(path);
    }
    const auto isWhole = [&](const std::string& bytes) {
        return row.isWhole ? row.isWhole(bytes) : bytes == reference;
    };

    Scene s;
    Mount mount;
    s.folder = MakeTempDir(c.name);
    s.given = s.folder + "/" + row.fileName;
    const std::string sub = s.folder + "/sub";
    // What the writer needs beside the file goes in first (on a tmpfs, once
    // it is mounted), before the disk is filled or made read-only.
    const auto prepare = [&] {
        if (row.prepare)
            row.prepare(s.folder);
    };
    const bool mounts = IsCase(c, "FullTmpfs") || IsCase(c, "FullTmpfsPartWay") || IsCase(c, "ReadOnlyFolder");
    if (!mounts)
        prepare();
    if (IsCase(c, "FullDisk")) {
        s.Old(row, s.given);
        s.fault = "write:ENOSPC";
    } else if (IsCase(c, "FullDiskPartWay")) {
        if (reference.size() < 2)
            GTEST_SKIP() << "the new file is too small to be cut";
        s.Old(row, s.given);
        s.fault = "write:ENOSPC:" + std::to_string(reference.size() / 2);
    } else if (IsCase(c, "FullTmpfs") || IsCase(c, "FullTmpfsPartWay")) {
        const bool partWay = IsCase(c, "FullTmpfsPartWay");
        if (partWay && reference.size() <= size_t(3 * kPage))
            GTEST_SKIP() << "the new file fits in the smallest room a tmpfs leaves";
        if (!mount.Make(s.folder, long(reference.size()) + (8 << 20)))
            GTEST_SKIP() << "no tmpfs may be mounted here";
        prepare();
        s.Old(row, s.given);
        ASSERT_TRUE(FillDisk(s.folder, partWay ? long(reference.size()) / 2 : 0)) << "the tmpfs cannot be filled";
    } else if (IsCase(c, "Fifo")) {
        ASSERT_EQ(::mkfifo(s.given.c_str(), 0600), 0);
        s.pipes.push_back(s.given);
    } else if (IsCase(c, "LinkToFifo")) {
        ASSERT_EQ(::mkfifo((s.folder + "/pipe").c_str(), 0600), 0);
        s.pipes.push_back(s.folder + "/pipe");
        s.Link("pipe", s.given);
    } else if (IsCase(c, "LinkToCharacterDevice")) {
        // A node like /dev/null, made for the test.
        if (::mknod((s.folder + "/device").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            GTEST_SKIP() << "no device node may be made here";
        s.Link("device", s.given);
    } else if (IsCase(c, "LinkLoop")) {
        s.Link("loop-other", s.given);
        s.Link(row.fileName, s.folder + "/loop-other");
    } else if (IsCase(c, "ChainOf45Links")) {
        // Every name ends as the writer's own does (its extension).
        const std::string end = "end-" + row.fileName;
        s.Old(row, s.folder + "/" + end);
        s.Link("chain-1", s.given);
        for (int i = 1; i < 45; ++i)
            s.Link(i == 44 ? end : "chain-" + std::to_string(i + 1), s.folder + "/chain-" + std::to_string(i));
    } else if (IsCase(c, "ReadOnlyFolder")) {
        if (mount.Make(s.folder, long(reference.size()) + (8 << 20))) {
            prepare();
            s.Old(row, s.given);
            ASSERT_TRUE(mount.MakeReadOnly()) << "the tmpfs cannot be made read-only";
        } else if (::geteuid() != 0) {
            prepare();
            s.Old(row, s.given);
            ASSERT_EQ(::chmod(s.folder.c_str(), 0555), 0);
            s.madeReadOnly = true;
        } else {
            GTEST_SKIP() << "no read-only folder can be made here";
        }
    } else if (IsCase(c, "LinkToFile")) {
        ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
        s.Old(row, sub + "/" + row.fileName);
        s.Link("sub/" + row.fileName, s.given);
        s.written = sub + "/" + row.fileName;
    } else if (IsCase(c, "DanglingLink")) {
        ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
        s.Link("sub/" + row.fileName, s.given);
        s.written = sub + "/" + row.fileName;
    }
    if (IsCase(c, "LinkToCharacterDevice"))
        s.nodes[s.folder + "/device"] = S_IFCHR;
    for (const auto& pipe : s.pipes)
        s.nodes[pipe] = S_IFIFO;
    s.Folder(s.folder);
    struct stat st {};
    if (::stat(sub.c_str(), &st) == 0)
        s.Folder(sub);

    WriterAnswer answer;
    bool inTime;
    {
        FaultScope fault(s.fault);
        // A write into a pipe whose reader has gone fails (EPIPE) rather
        // than ending the test program.
        const auto oldPipeSignal = std::signal(SIGPIPE, SIG_IGN);
        inTime = ReturnsBesidePipes(s.pipes, [&] { answer = row.write(s.given); }, kLimitSeconds);
        std::signal(SIGPIPE, oldPipeSignal);
    }
    EXPECT_TRUE(inTime) << "the writer waited on " << s.given;

    if (c.succeeds) {
        EXPECT_TRUE(answer.ok) << answer.message;
        EXPECT_TRUE(isWhole(ReadFile(s.written))) << s.written << " is not the whole new file";
        s.names.insert(s.written);
        s.files.erase(s.written);
    } else {
        EXPECT_FALSE(answer.ok) << "a failed write answered as a success";
        EXPECT_NE(answer.message.find(s.given), std::string::npos)
            << "the message does not name " << s.given << ": " << answer.message;
        bool named = false;
        std::string causes = c.cause;
        for (size_t at = 0; at != std::string::npos;) {
            const size_t bar = causes.find('|', at);
            named = named || answer.message.find(causes.substr(at, bar - at)) != std::string::npos;
            at = bar == std::string::npos ? bar : bar + 1;
        }
        EXPECT_TRUE(named) << "the message does not say \"" << c.cause << "\": " << answer.message;
    }
    for (const auto& [path, bytes] : s.files)
        EXPECT_TRUE(ReadFile(path) == bytes) << path << " is not byte for byte the old file";
    for (const auto& [path, text] : s.links) {
        EXPECT_TRUE(::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << path << " is no longer a link";
        EXPECT_EQ(LinkText(path), text) << path;
    }
    for (const auto& [path, type] : s.nodes)
        EXPECT_TRUE(::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type) << path << " was replaced";
    for (const auto& dir : s.folders) {
        for (const auto& name : FolderEntries(dir)) {
            const bool made = s.names.count(dir + "/" + name) != 0;
            EXPECT_TRUE(made || (row.mayLeave && row.mayLeave(name))) << "left beside the target: " << dir << "/" << name;
        }
    }
}

}  // namespace qs::test
