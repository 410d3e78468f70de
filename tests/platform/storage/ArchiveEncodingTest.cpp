// Byte-exact encodings of values, strings and counts, the file and memory
// carriers, and the archive's refusal of damaged input.
#include <gtest/gtest.h>

#include "ArchiveTestUtil.h"
#include "CArchive.h"
#include "CAtomicFile.h"
#include "CObArray.h"
#include "CStringArray.h"
#include "ValueArrays.h"

#include "LockModels.h"
#include "SavesInPlace.h"
#include "TestEnvironment.h"
#include "TimedRelease.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace archive_test;

TEST(ArchiveEncoding, NumbersAreLittleEndianAtTheirWidths)
{
    Bytes buf;
    {
        CArchive ar(buf, CArchive::store);
        ar << uint8_t(0xAB) << char('x') << uint16_t(0x1234) << int16_t(-2) << int32_t(-1) << uint32_t(0x01020304)
           << 7 << true << false << 1.0f << 1.0;
    }
    Bytes want;
    Append(want, {0xAB, 'x', 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01});
    Append(want, {7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    Append(want, {0x00, 0x00, 0x80, 0x3F});
    Append(want, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
    EXPECT_EQ(buf, want);

    CArchive in(buf, CArchive::load);
    uint8_t b; char c; uint16_t w; int16_t s; int32_t l; uint32_t d; int i; bool t, f; float fl; double db;
    in >> b >> c >> w >> s >> l >> d >> i >> t >> f >> fl >> db;
    EXPECT_EQ(b, 0xAB); EXPECT_EQ(c, 'x'); EXPECT_EQ(w, 0x1234); EXPECT_EQ(s, -2); EXPECT_EQ(l, -1);
    EXPECT_EQ(d, 0x01020304u); EXPECT_EQ(i, 7); EXPECT_TRUE(t); EXPECT_FALSE(f);
    EXPECT_EQ(fl, 1.0f); EXPECT_EQ(db, 1.0);
    EXPECT_EQ(in.GetBytesRemaining(), 0u);
}

TEST(ArchiveEncoding, StringLengthPrefixAtEachBoundary)
{
    struct Case {
        size_t length;
        Bytes prefix;
    };
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'q');
        if (c.length)
            text.back() = 'z';
        Bytes buf;
        {
            CArchive ar(buf, CArchive::store);
            ar << text;
        }
        ASSERT_EQ(buf.size(), c.prefix.size() + c.length);
        EXPECT_EQ(Bytes(buf.begin(), buf.begin() + c.prefix.size()), c.prefix);
        CArchive in(buf, CArchive::load);
        std::string back;
        in >> back;
        EXPECT_EQ(back, text);
    }
}

TEST(ArchiveEncoding, CountsSwitchToTheLongFormAtFFFF)
{
    struct Case {
        size_t count;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, {0x00, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x12345678, {0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Bytes buf;
        {
            CArchive ar(buf, CArchive::store);
            ar.WriteCount(c.count);
        }
        EXPECT_EQ(buf, c.bytes);
        CArchive in(buf, CArchive::load);
        EXPECT_EQ(in.ReadCount(), c.count);
    }
}

TEST(ArchiveEncoding, ReadsWideStringsAsUtf8)
{
    // A string written by a wide-character program: marker FF FEFF, then the
    // length in characters and UTF-16LE code units (here "hé" and a G clef).
    Bytes buf;
    Append(buf, {0xFF, 0xFE, 0xFF, 0x04, 'h', 0, 0xE9, 0, 0x34, 0xD8, 0x1E, 0xDD});
    CArchive in(buf, CArchive::load);
    std::string s;
    in >> s;
    EXPECT_EQ(s, "h\xC3\xA9\xF0\x9D\x84\x9E");
}

TEST(ArchiveEncoding, ContainerRoundTripsWithExactLayouts)
{
    CByteArray bytes;
    bytes.Add(1);
    bytes.Add(255);
    CWordArray words;
    words.Add(0xBEEF);
    CDWordArray dwords;
    dwords.Add(0xDEADBEEF);
    CUIntArray ids;
    ids.Add(101010001);
    ids.Add(7);
    CStringArray names;
    names.Add("Paid");
    names.Add("");

    Bytes buf;
    {
        CArchive ar(buf, CArchive::store);
        bytes.Serialize(ar);
        words.Serialize(ar);
        dwords.Serialize(ar);
        ids.Serialize(ar);
        names.Serialize(ar);
    }
    Bytes want;
    Append(want, {2, 0, 1, 255});
    Append(want, {1, 0, 0xEF, 0xBE});
    Append(want, {1, 0, 0xEF, 0xBE, 0xAD, 0xDE});
    Append(want, {2, 0});
    AppendLE(want, 101010001, 4);
    AppendLE(want, 7, 4);
    Append(want, {2, 0, 4, 'P', 'a', 'i', 'd', 0});
    EXPECT_EQ(buf, want);

    CByteArray bytes2;
    CWordArray words2;
    CDWordArray dwords2;
    CUIntArray ids2;
    CStringArray names2;
    names2.Add("stale");
    CArchive in(buf, CArchive::load);
    bytes2.Serialize(in);
    words2.Serialize(in);
    dwords2.Serialize(in);
    ids2.Serialize(in);
    names2.Serialize(in);
    EXPECT_EQ(std::vector<BYTE>(bytes2.begin(), bytes2.end()), (std::vector<BYTE>{1, 255}));
    EXPECT_EQ(words2[0], 0xBEEF);
    EXPECT_EQ(dwords2[0], 0xDEADBEEFu);
    EXPECT_EQ(std::vector<UINT>(ids2.begin(), ids2.end()), (std::vector<UINT>{101010001, 7}));
    ASSERT_EQ(names2.GetSize(), 2);
    EXPECT_EQ(names2[0], "Paid");
    EXPECT_EQ(names2[1], "");
}

TEST(ArchiveEncoding, LargeByteArrayUsesTheLongCount)
{
    CByteArray big;
    big.SetSize(0x10000);
    big[0xFFFF] = 9;
    Bytes buf;
    {
        CArchive ar(buf, CArchive::store);
        big.Serialize(ar);
    }
    ASSERT_EQ(buf.size(), 6u + 0x10000);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 6), (Bytes{0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}));
    CByteArray back;
    CArchive in(buf, CArchive::load);
    back.Serialize(in);
    EXPECT_EQ(back.GetSize(), 0x10000);
    EXPECT_EQ(back[0xFFFF], 9);
}

TEST(ArchiveEncoding, FileArchiveBuffersAndRoundTrips)
{
    const std::string path = qs::test::MakeTempDir() + "/data.bin";
    std::string big(5000, 'b');
    {
        CFile f(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store, 16);  // tiny buffer: values straddle flushes
        for (int i = 0; i < 10; ++i)
            ar << int32_t(i);
        ar << big;
        ar.Write("tail", 4);
        ar.Close();
    }
    {
        CFile f(path, CFile::modeRead);
        EXPECT_EQ(f.GetLength(), 40u + 3 + 5000 + 4);
        CArchive ar(&f, CArchive::load, 16);
        for (int i = 0; i < 10; ++i) {
            int32_t v;
            ar >> v;
            EXPECT_EQ(v, i);
        }
        std::string s;
        ar >> s;
        EXPECT_EQ(s, big);
        char tail[8] = {};
        EXPECT_EQ(ar.Read(tail, sizeof tail), 4u);  // short read at the end, no throw
        EXPECT_EQ(std::string(tail), "tail");
        EXPECT_EQ(ar.GetBytesRemaining(), 0u);
    }
    {
        // Closing a loading archive leaves the file just after what it consumed.
        CFile f(path, CFile::modeRead);
        CArchive ar(&f, CArchive::load);
        int32_t first;
        ar >> first;
        ar.Close();
        EXPECT_EQ(f.GetPosition(), 4u);
    }
}

TEST(ArchiveEncoding, MissingFileIsAFileException)
{
    try {
        CFile f(qs::test::MakeTempDir() + "/absent.dat", CFile::modeRead);
        FAIL() << "opened a missing file";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    }
}

TEST(ArchiveEncoding, DenyWriteHolderRefusesWritersNotReaders)
{
    // Locks are per open file, so two openers in one process meet the same
    // rules as two programs.
    const std::string path = qs::test::MakeTempDir() + "/legacy.qs1";
    qs::test::WriteFile(path, "project");
    auto holder = std::make_unique<CFile>(path, CFile::modeReadWrite | CFile::shareDenyWrite);

    struct Case {
        unsigned flags;
        bool opens;
    };
    const Case cases[] = {
        {CFile::modeReadWrite | CFile::shareDenyWrite, false},
        {CFile::modeRead | CFile::shareDenyWrite, false},
        {CFile::modeWrite | CFile::shareDenyNone, false},
        {CFile::modeCreate | CFile::modeWrite, false},
        {CFile::modeRead | CFile::shareDenyNone, true},
        {CFile::modeRead, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        CFile other;
        int err = 0;
        EXPECT_EQ(other.Open(path, c.flags, &err), c.opens);
        if (!c.opens) {
            EXPECT_EQ(CFileException::CauseFromErrno(err), CFileException::sharingViolation);
        }
    }
    EXPECT_EQ(qs::test::ReadFile(path), "project");  // the refused create truncated nothing
    CAtomicFile replacement;
    EXPECT_FALSE(replacement.Open(path));

    // Writers without deny-write share with each other, and keep a deny-write opener out.
    holder.reset();
    CFile w1(path, CFile::modeWrite | CFile::shareDenyNone);
    CFile w2(path, CFile::modeReadWrite | CFile::shareDenyNone);
    CFile denier;
    EXPECT_FALSE(denier.Open(path, CFile::modeReadWrite | CFile::shareDenyWrite));
    w1.Close();
    w2.Close();
    EXPECT_TRUE(denier.Open(path, CFile::modeReadWrite | CFile::shareDenyWrite));
}

// A read-only open of a file a colleague is saving in its place (his save
// held half way, the file half new and half old, and longer than the new
// version) waits for the save and reads the new version whole, or, the save
// going on past the wait, is told the file is being saved.
class ReadOnlyOpenBesideASave : public ::testing::Test {
protected:
    void SetUp() override { qs::test::WriteFile(path, std::string(3 << 20, 'o')); }

    const std::string path = qs::test::MakeTempDir() + "/factors.dfl";
    const std::string saved = std::string(2 << 20, 'n');
};

TEST_F(ReadOnlyOpenBesideASave, WaitsForTheSaveAndReadsTheNewVersionWhole)
{
    qs::test::SaveHeldHalfWay save(path, saved);
    ASSERT_TRUE(save.Held());
    const qs::test::TimedRelease release(std::chrono::milliseconds(300), [&] { save.Release(); });
    CFile f;
    ASSERT_TRUE(f.Open(path, CFile::modeRead | CFile::shareDenyNone));
    ASSERT_EQ(f.GetLength(), saved.size());
    std::string read(saved.size() + 100, '\0');
    read.resize(f.Read(read.data(), read.size()));
    EXPECT_TRUE(read == saved) << read.size() << " bytes, " << std::count(read.begin(), read.end(), 'o') << " old";
    f.Close();
    EXPECT_TRUE(save.Saved());
}

TEST_F(ReadOnlyOpenBesideASave, IsToldTheFileIsBeingSavedPastTheWait)
{
    qs::test::SaveHeldHalfWay save(path, saved);
    ASSERT_TRUE(save.Held());
    CFile f;
    int err = 0;
    EXPECT_FALSE(f.Open(path, CFile::modeRead | CFile::shareDenyNone, &err));
    EXPECT_EQ(CFileException::CauseFromErrno(err), CFileException::sharingViolation);
    EXPECT_EQ(FileErrorText(err), "it is being saved by another user or program; try again in a moment");
    EXPECT_FALSE(f.IsOpen());
    EXPECT_TRUE(save.Saved());
}

// Where the file system keeps no OFD locks to hold the file for its reader
// (the tests' lock library), a colleague's save in place may change it under
// a read-only open: the read is told that the file is being saved, never
// that the disk failed; the whole-file reader, beside his saves in a loop,
// reads a whole version every time.
TEST_F(ReadOnlyOpenBesideASave, WithoutOfdLocksASaveUnderTheReadIsToldAsOne)
{
    if (qs::test::RunUnderLocks("no-ofd"))
        return;
    CFile f;
    ASSERT_TRUE(f.Open(path, CFile::modeRead | CFile::shareDenyNone));
    {
        qs::test::SaveHeldHalfWay save(path, saved);
        ASSERT_TRUE(save.Held());
        EXPECT_TRUE(save.Saved());
    }
    std::string read(size_t(f.GetLength()), '\0');
    try {
        f.Read(read.data(), read.size());
        ADD_FAILURE() << "a version cut under its reader was read";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_lOsError, EWOULDBLOCK);
        EXPECT_EQ(FileErrorText(int(e.m_lOsError)), "it is being saved by another user or program; try again in a moment");
    }
    f.Close();

    const std::vector<std::string> versions = {std::string(3 << 20, 'o'), std::string(2 << 20, 'a'), std::string(1 << 20, 'b')};
    // A read the saves kept cutting past the wait may be told the file is
    // being saved (a loaded machine makes that likelier); any other failure,
    // or a read of no one version, is a fault.
    int told = 0, failed = 0, lastError = 0;
    const auto reads = qs::test::ReadInALoopBesideSavesInPlace(path, versions, [&] {
        std::vector<uint8_t> bytes;
        int error = 0;
        if (!ReadRegularFile(path, bytes, 16 << 20, &error)) {
            if (error == EWOULDBLOCK) {
                ++told;
                return true;
            }
            ++failed;
            lastError = error;
            return false;
        }
        return std::find(versions.begin(), versions.end(), std::string(bytes.begin(), bytes.end())) != versions.end();
    }, 60);
    EXPECT_TRUE(reads.savedAll);
    EXPECT_GT(reads.reads, 0);
    EXPECT_EQ(reads.notWhole, 0) << failed << " failed (the last: " << FileErrorText(lastError) << ") and " << told
                                 << " told being saved of " << reads.reads << " reads";
}

// Where no OFD lock holds the file for its reader (no lock service, or flock
// played by record locks as an NFS client plays it), a colleague's saves in
// place cut the reads of a read-only open as often as they come: an archive
// reads the file piece by piece (as the windows that load a factor library
// or a list do), and a save may change it between two pieces. Every read so
// cut is told that the file is being saved, in the readers' sentence; it
// was "cannot read <file>: Resource temporarily unavailable". Reads the
// saves did not cut are whole.
class ReadsThroughAnArchiveBesideSavesInPlace : public ::testing::TestWithParam<const char*> {};

TEST_P(ReadsThroughAnArchiveBesideSavesInPlace, AreWholeOrToldTheFileIsBeingSaved)
{
    if (qs::test::RunUnderLocks(GetParam()))
        return;
    const std::string path = qs::test::MakeTempDir("pieces") + "/factors.dfl";
    const std::vector<std::string> versions = {std::string(1 << 20, 'o'), std::string(3 << 19, 'a'), std::string(1 << 19, 'b')};
    const std::string beingSaved = "Could not read " + path + ": " + FileErrorText(EWOULDBLOCK) + ".";
    int whole = 0, told = 0, other = 0;
    std::string lastOther;
    const auto reads = qs::test::ReadInALoopBesideSavesInPlace(path, versions, [&] {
        CFile f;
        int error = 0;
        if (!f.Open(path, CFile::modeRead | CFile::shareDenyNone, &error)) {
            if (error == EWOULDBLOCK && f.OpenFailure() == beingSaved) {
                ++told;
                return true;
            }
            ++other;
            lastOther = "open: " + f.OpenFailure();
            return false;
        }
        std::string bytes(size_t(f.GetLength()), '\0');
        try {
            CArchive ar(&f, CArchive::load, 4096);
            for (size_t at = 0; at < bytes.size(); at += 1000)
                ar.ReadExact(bytes.data() + at, std::min<size_t>(1000, bytes.size() - at));
        } catch (const CException& e) {
            if (e.what() == beingSaved) {
                ++told;
                return true;
            }
            ++other;
            lastOther = e.what();
            return false;
        }
        ++whole;
        return std::find(versions.begin(), versions.end(), bytes) != versions.end();
    }, 60);
    EXPECT_TRUE(reads.savedAll);
    EXPECT_GT(reads.reads, 0);
    EXPECT_EQ(reads.notWhole, 0) << other << " failed otherwise (the last: " << lastOther << "), " << told
                                 << " told being saved and " << whole << " read whole of " << reads.reads << " reads";
}

INSTANTIATE_TEST_SUITE_P(Locks, ReadsThroughAnArchiveBesideSavesInPlace, ::testing::Values("no-ofd", "nfs-no-ofd"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "no-ofd" ? std::string("WithoutOfdLocks")
                                                                        : std::string("OnNfsWithoutOfdLocks");
                         });

// A colleague's save killed half way leaves the file torn and the whole new
// content in a journal, which holds more after it. A reader who may not
// finish the save (one who may only read the file) reads the new content
// from there, no more and no less, whether it denies writing or not, and
// changes nothing.
TEST_F(ReadOnlyOpenBesideASave, OfASaveStoppedHalfWayReadsTheNewVersionFromItsJournal)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may read as a user who may not write the file";
    const std::string dir = qs::test::PublicTempDir("journal");
    const std::string shared = dir + "/factors.dfl";
    qs::test::WriteFile(shared, qs::test::ReadFile(path));
    ASSERT_EQ(::chmod(shared.c_str(), 0644), 0);
    {
        qs::test::SaveHeldHalfWay save(shared, saved);
        ASSERT_TRUE(save.Held());
    }
    const std::string torn = qs::test::ReadFile(shared);
    ASSERT_TRUE(torn.size() == 3u << 20 && torn.find('o') != std::string::npos && torn.find('n') != std::string::npos);
    const int read = qs::test::AsUnprivileged([&] {
        for (const unsigned share : {CFile::shareDenyNone, CFile::shareDenyWrite}) {
            CFile f;
            if (!f.Open(shared, CFile::modeRead | share))
                return 1;
            std::string got(saved.size() + 4096, '\0');
            got.resize(f.Read(got.data(), got.size()));
            if (got != saved || f.GetLength() != saved.size() || f.SeekToEnd() != saved.size())
                return 2;
        }
        return 0;
    });
    EXPECT_EQ(read, 0);
    EXPECT_TRUE(qs::test::ReadFile(shared) == torn);
    std::filesystem::remove_all(dir);
}

// What a read-only open reads is the version it opened, whatever is written
// after it since (here by a program that appends without any care): its
// length, its end and its reads stop where that version does.
TEST(ArchiveEncoding, AReadOnlyOpenKeepsToTheVersionItOpened)
{
    const std::string path = qs::test::MakeTempDir() + "/list.prl";
    qs::test::WriteFile(path, "version");
    CFile f(path, CFile::modeRead | CFile::shareDenyNone);
    const int appender = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appender, 0);
    ASSERT_EQ(::write(appender, " and more", 9), 9);
    ::close(appender);
    EXPECT_EQ(f.GetLength(), 7u);
    EXPECT_EQ(f.SeekToEnd(), 7u);
    EXPECT_EQ(f.Seek(-3, CFile::end), 4u);
    char buffer[32] = {};
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer), "ion");
    f.SeekToBegin();
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 7u);
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 0u);
}

// A version cut under the reader (by a program that writes the file
// without any care) is no version: reading the bytes its length promised
// fails, never returns fewer as if the file ended there.
TEST(ArchiveEncoding, AReadOnlyOpenCutUnderItsReadFails)
{
    const std::string path = qs::test::MakeTempDir() + "/list.prl";
    qs::test::WriteFile(path, std::string(1 << 20, 'v'));
    CFile f(path, CFile::modeRead | CFile::shareDenyNone);
    ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
    EXPECT_EQ(f.GetLength(), 1u << 20);
    std::vector<char> buffer(1 << 20);
    try {
        const size_t read = f.Read(buffer.data(), buffer.size());
        ADD_FAILURE() << "a cut version read as " << read << " bytes";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_lOsError, EIO);
    }
}

TEST(ArchiveEncoding, MemFileSeeksReadsAndWrites)
{
    CMemFile mem;
    mem.Write("abcdef", 6);
    EXPECT_EQ(mem.GetLength(), 6u);
    mem.Seek(2, CFile::begin);
    mem.Write("XY", 2);
    mem.Seek(-1, CFile::end);
    char c = 0;
    EXPECT_EQ(mem.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'f');
    EXPECT_EQ(mem.Read(&c, 1), 0u);
    mem.Seek(10, CFile::begin);  // past the end: a later write fills the gap with zeros
    mem.Write("!", 1);
    EXPECT_EQ(mem.GetLength(), 11u);
    EXPECT_THROW(mem.Seek(-20, CFile::current), CFileException);

    // An archive over a memory file, as objects crossing processes use it.
    CMemFile stream;
    {
        CArchive ar(&stream, CArchive::store);
        ar << std::string("payload") << uint16_t(5);
    }
    std::vector<uint8_t> bytes = stream.Detach();
    EXPECT_EQ(bytes.size(), 10u);
    EXPECT_EQ(stream.GetLength(), 0u);
    CMemFile reader(bytes);
    CArchive in(&reader, CArchive::load);
    std::string s;
    uint16_t w;
    in >> s >> w;
    EXPECT_EQ(s, "payload");
    EXPECT_EQ(w, 5);
}

// A loading archive reads a caller's bytes in place and hands what it has not
// read over where it lies (what a project stream's loader takes), whether the
// read-ahead already holds part of it or not; a view refuses writes, and an
// archive over a disk file has nothing in place.
TEST(ArchiveEncoding, InPlaceArchiveHandsTheRestOverWithoutCopying)
{
    Bytes bytes;
    {
        CArchive ar(bytes, CArchive::store);
        ar << int32_t(7) << std::string("head");
        for (int i = 0; i < 3000; ++i)
            ar << uint16_t(i);
    }
    for (size_t skipped : {0, 9}) {  // nothing read, or an int and a string (the read-ahead holds the rest's start)
        CArchive in(bytes.data(), bytes.size());
        if (skipped) {
            int32_t v = 0;
            std::string s;
            in >> v >> s;
            EXPECT_EQ(v, 7);
            EXPECT_EQ(s, "head");
        }
        size_t n = 0;
        const uint8_t* rest = in.ReadRestInPlace(n);
        EXPECT_EQ(rest, bytes.data() + skipped);
        EXPECT_EQ(n, bytes.size() - skipped);
        EXPECT_EQ(in.GetBytesRemaining(), 0u);
        uint8_t more = 0;
        EXPECT_EQ(in.Read(&more, 1), 0u);
        EXPECT_EQ(in.ReadRestInPlace(n), bytes.data() + bytes.size());  // nothing left: an empty rest at the end
        EXPECT_EQ(n, 0u);
    }
    CArchive empty(static_cast<const uint8_t*>(nullptr), 0);
    size_t n = 1;
    EXPECT_NE(empty.ReadRestInPlace(n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_THROW(empty.ReadExact(&n, 1), CArchiveException);

    CMemFile view(bytes.data(), bytes.size());
    EXPECT_EQ(view.GetLength(), bytes.size());
    EXPECT_THROW(view.Write("x", 1), CFileException);
    EXPECT_THROW(view.SetLength(0), CFileException);
    EXPECT_EQ(view.Detach(), bytes);  // a copy: the view owns nothing
    EXPECT_EQ(view.GetLength(), 0u);

    const std::string path = qs::test::MakeTempDir() + "/rest.bin";
    qs::test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    CFile f(path, CFile::modeRead);
    CArchive onDisk(&f, CArchive::load);
    EXPECT_EQ(onDisk.ReadRestInPlace(n), nullptr);
    EXPECT_EQ(onDisk.GetBytesRemaining(), bytes.size());  // nothing taken
}

TEST(ArchiveErrors, WrongDirectionIsRefused)
{
    Bytes buf{1, 2, 3, 4};
    CArchive in(buf, CArchive::load);
    try {
        in << int32_t(1);
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
    Bytes out;
    CArchive st(out, CArchive::store);
    int32_t v;
    try {
        st >> v;
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
}

TEST(ArchiveErrors, AbsurdCountsAndLengthsFailBeforeAllocating)
{
    // Each buffer claims far more elements than it holds.
    struct Case {
        const char* what;
        Bytes bytes;
        void (*load)(CArchive&);
    };
    const Case cases[] = {
        {"byte array", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2},
         [](CArchive& ar) { CByteArray a; a.Serialize(ar); }},
        {"dword array", {0x10, 0x00, 1, 2, 3, 4},
         [](CArchive& ar) { CDWordArray a; a.Serialize(ar); }},
        {"string array", {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40, 0},
         [](CArchive& ar) { CStringArray a; a.Serialize(ar); }},
        {"object array", {0xFE, 0xFF, 0, 0},
         [](CArchive& ar) { CObArray a; a.Serialize(ar); }},
        {"string", {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F, 'a'},
         [](CArchive& ar) { std::string s; ar >> s; }},
        {"64-bit count", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0},
         [](CArchive& ar) { CWordArray a; a.Serialize(ar); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes buf = c.bytes;
        CArchive ar(buf, CArchive::load);
        try {
            c.load(ar);
            ADD_FAILURE() << "loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << e.what();
        }
    }
}

TEST(ArchiveEncoding, AtomicFileReplacesOnlyOnCommit)
{
    const std::string dir = qs::test::MakeTempDir();
    const std::string path = dir + "/stats.def";
    qs::test::WriteFile(path, "old");
    auto writeThrough = [&](CAtomicFile& f) {
        ASSERT_TRUE(f.Open(path));
        CArchive ar(&f, CArchive::store);
        ar << std::string("new content");
        ar.Close();
    };
    {
        CAtomicFile abandoned;
        writeThrough(abandoned);
        EXPECT_EQ(qs::test::ReadFile(path), "old");
        EXPECT_EQ(qs::test::ReadFile(abandoned.GetTempPath()).size(), 12u);
    }
    EXPECT_EQ(qs::test::ReadFile(path), "old");
    CAtomicFile f;
    writeThrough(f);
    f.Commit();
    EXPECT_EQ(qs::test::ReadFile(path), std::string("\x0bnew content"));
    // Only the target remains in the folder.
    CAtomicFile probe;
    ASSERT_TRUE(probe.Open(dir + "/x"));
    std::string temp = probe.GetTempPath();
    probe.Abort();
    EXPECT_NE(access(temp.c_str(), F_OK), 0);

    int err = 0;
    CAtomicFile nowhere;
    EXPECT_FALSE(nowhere.Open(dir + "/missing-folder/file.def", CFile::modeCreate, &err));
    EXPECT_EQ(err, ENOENT);
}

// A name that is a symbolic link (to a file in another folder, by an
// absolute or a relative name, or through a chain of links) is written
// through: the file it points to takes the new content and the link stays.
// A link to a file not made yet makes that file.
TEST(ArchiveEncoding, AtomicFileWritesThroughSymbolicLinks)
{
    const std::string dir = qs::test::MakeTempDir();
    ASSERT_EQ(mkdir((dir + "/real").c_str(), 0777), 0);
    const struct {
        const char* what;
        std::string link;     // the name written
        std::string pointsTo; // what the link holds
        std::string file;     // the file that takes the content
        bool fileExists;
    } cases[] = {
        {"absolute", dir + "/abs.def", dir + "/real/abs.def", dir + "/real/abs.def", true},
        {"relative", dir + "/rel.def", "real/rel.def", dir + "/real/rel.def", true},
        {"chain", dir + "/chain.def", "abs.def", dir + "/real/abs.def", true},
        {"dangling", dir + "/new.def", "real/new.def", dir + "/real/new.def", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fileExists && access(c.file.c_str(), F_OK) != 0)
            qs::test::WriteFile(c.file, "old");
        ASSERT_EQ(symlink(c.pointsTo.c_str(), c.link.c_str()), 0);
        CAtomicFile f;
        ASSERT_TRUE(f.Open(c.link));
        EXPECT_EQ(f.GetTempPath().rfind(dir + "/real/", 0), 0u) << f.GetTempPath();
        f.Write("new", 3);
        f.Commit();
        char held[512] = {};
        ASSERT_GT(readlink(c.link.c_str(), held, sizeof held - 1), 0) << "the link is gone";
        EXPECT_EQ(std::string(held), c.pointsTo);
        EXPECT_EQ(qs::test::ReadFile(c.file), "new");
    }
}
