// Factor libraries: set editing, reshaping and the ".dfl" file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <cmath>
#include <limits>

#include "CArchive.h"
#include "CFSLib.h"
#include "CFactorSet.h"
#include "CFile.h"
#include "KernelIds.h"
#include "KernelStream.h"
#include "SavesInPlace.h"
#include "TestEnvironment.h"

namespace {

constexpr QSID kExhibitNet = 201010001;  // an exhibit id with layer 1 set
// Returns a copy of the id with its layer set by SetIDLayer, so kExhibitNet itself never changes.
QSID WithLayer(QSID id, unsigned short layer) {
    SetIDLayer(id, layer);
    return id;
}

// Builds a one-row VT_ROW object as wide as the list. NaN entries (kBlank) are skipped, so those
// cells stay without a value instead of holding NaN.
CDataObject Row(std::initializer_list<double> values) {
    CDataObject r;
    r.SetShape(1, static_cast<std::uint16_t>(values.size()), CDataObject::VT_ROW);
    int k = 0;
    for (double v : values) {
        if (!std::isnan(v)) r.SetAt(0, k, v);
        ++k;
    }
    return r;
}

// Gives, for each development period of the set, whether the cell has CF_VALUE and its value, with
// 0 for blank cells so comparisons never meet NaN. A row that GetDF cannot return gives an empty
// vector.
std::vector<std::pair<bool, double>> Cells(CFactorSet& set, QSID id) {
    CDataObject* row = nullptr;
    std::vector<std::pair<bool, double>> out;
    if (set.GetDF(id, "", row) != 0 || !row) return out;
    for (int k = 0; k < set.GetNumDevPrds(); ++k) {
        double v = 0;
        std::uint8_t f = 0;
        row->GetAt(0, k, v, f);
        out.emplace_back((f & CDataObject::CF_VALUE) != 0, (f & CDataObject::CF_VALUE) ? v : 0.0);
    }
    return out;
}

const double kBlank = std::numeric_limits<double>::quiet_NaN();

// One annual set with rows for layers 1 and 2 of the exhibit, the first with a blank third factor,
// plus an empty quarterly set under a named library with a two-line description.
CFSLib SampleLibrary() {
    CFSLib lib;
    lib.SetName("Auto");
    lib.SetDescription("Private passenger\nannual");
    // Four annual periods starting at age 12, labelled 12, 24, 36 and Tail as the later test
    // shows.
    CFactorSet a("Industry", "", 4, PRD_YEAR, 12);
    a.SetDF(kExhibitNet, "Paid Loss", Row({1.8, 1.25, kBlank, 1.02}));
    a.SetDF(WithLayer(kExhibitNet, 2), "Paid Loss", Row({1.9, 1.3, 1.1, 1.03}));
    lib.AddFactorSet(a);
    lib.AddFactorSet(CFactorSet("Quarterly", "q", 8, PRD_QUARTER, 3));
    return lib;
}

}  // namespace

TEST(CFactorSetTest, RowsAreKeptPerExhibitAndLayer) {
    CFactorSet set("S", "", 4, PRD_YEAR, 12);
    EXPECT_EQ(set.SetDF(kExhibitNet, "Paid", Row({1.5, 1.2, 1.1, 1.05})), 0);
    EXPECT_EQ(set.SetDF(WithLayer(kExhibitNet, 3), "Paid", Row({2.0})), 0);  // short row: tail kept last
    // An id with layer 0 has no layer and is refused.
    EXPECT_NE(set.SetDF(WithLayer(kExhibitNet, 0), "Paid", Row({1.0})), 0);  // no layer

    QSIDArray ids;
    QSStringArray names;
    // GetDFList lists only the rows of the given layer: layer 1 holds just the "Paid" row.
    set.GetDFList(1, ids, names);
    ASSERT_EQ(ids, QSIDArray{kExhibitNet});
    EXPECT_EQ(names, QSStringArray{"Paid"});
    // Layer 2 has no rows; the only other row is at layer 3.
    set.GetDFList(2, ids, names);
    EXPECT_TRUE(ids.empty());

    using C = std::vector<std::pair<bool, double>>;
    // The one-value row put its value in the last cell, the tail, leaving the three ages before it
    // blank.
    EXPECT_EQ(Cells(set, WithLayer(kExhibitNet, 3)), (C{{false, 0}, {false, 0}, {false, 0}, {true, 2.0}}));
    // The pointer starts non-null so the test can see a failed GetDF set it to nullptr.
    CDataObject* missing = reinterpret_cast<CDataObject*>(1);
    EXPECT_NE(set.GetDF(WithLayer(kExhibitNet, 2), "", missing), 0);
    EXPECT_EQ(missing, nullptr);

    QSStringArray labels;
    set.GetDevPrdLabels(labels);
    // The last period is labelled Tail rather than by its age.
    EXPECT_EQ(labels, (QSStringArray{"12", "24", "36", "Tail"}));

    EXPECT_EQ(set.RemoveDF(kExhibitNet, "Paid"), 0);
    // A second removal finds nothing and fails.
    EXPECT_NE(set.RemoveDF(kExhibitNet, "Paid"), 0);
}

TEST(CFactorSetTest, RedimMovesValuesByAgeAndKeepsTheTailLast) {
    using C = std::vector<std::pair<bool, double>>;
    CFactorSet set("S", "", 4, PRD_YEAR, 12);
    set.SetDF(kExhibitNet, "Paid", Row({1.5, 1.2, 1.1, 1.05}));

    // From age 24, five periods: 24 and 36 keep their factors, the tail moves.
    EXPECT_EQ(set.Redim(false, 5, PRD_YEAR, 24), 0);
    // Old ages 12, 24, 36, Tail become 24, 36, 48, 60, Tail. The factors 1.2 and 1.1 move with
    // their ages, 48 and 60 are blank, and 1.05 stays at the tail.
    EXPECT_EQ(Cells(set, kExhibitNet), (C{{true, 1.2}, {true, 1.1}, {false, 0}, {false, 0}, {true, 1.05}}));

    // One more period is added with the tail still last, so the new cell before it (index 4) is
    // blank.
    EXPECT_EQ(set.AddNewEval(), 0);
    EXPECT_EQ(set.GetNumDevPrds(), 6);
    EXPECT_EQ(Cells(set, kExhibitNet).back(), (std::pair<bool, double>{true, 1.05}));
    EXPECT_FALSE(Cells(set, kExhibitNet)[4].first);

    // Zero periods and a period length cast from 5 are both refused.
    EXPECT_NE(set.Redim(false, 0, PRD_YEAR, 12), 0);
    EXPECT_NE(set.Redim(false, 4, static_cast<PRDLENGTH>(5), 12), 0);
    EXPECT_EQ(set.GetNumDevPrds(), 6);  // refused reshapes change nothing

    // With its first argument true, the reshape blanks every cell but keeps the row itself.
    EXPECT_EQ(set.Redim(true, 3, PRD_QUARTER, 3), 0);
    EXPECT_EQ(Cells(set, kExhibitNet), (C{{false, 0}, {false, 0}, {false, 0}}));
    EXPECT_EQ(set.GetDFCount(), 1u);  // cleared, not removed
}

TEST(CFactorSetTest, CanAdjustSizeAndCompare) {
    CFactorSet set("S", "", 4, PRD_YEAR, 12);
    // The same shape fits. Five periods fit only when the last argument is nonzero, and a changed
    // period length or starting age is refused even then.
    EXPECT_TRUE(set.CanAdjustSize(4, PRD_YEAR, 12, 0, 0, 0));
    EXPECT_FALSE(set.CanAdjustSize(5, PRD_YEAR, 12, 0, 0, 0));
    EXPECT_TRUE(set.CanAdjustSize(5, PRD_YEAR, 12, 0, 0, 1));
    EXPECT_FALSE(set.CanAdjustSize(4, PRD_QUARTER, 12, 0, 0, 1));
    EXPECT_FALSE(set.CanAdjustSize(4, PRD_YEAR, 24, 0, 0, 1));

    set.SetDF(kExhibitNet, "Paid", Row({1.5, 1.2, 1.1, 1.05}));
    CFactorSet copy = set;
    // The copy compares equal until one factor becomes blank.
    EXPECT_TRUE(set.CompareDFList(copy));
    copy.SetDF(kExhibitNet, "Paid", Row({1.5, 1.2, kBlank, 1.05}));
    EXPECT_FALSE(set.CompareDFList(copy));
}

TEST(CFSLibTest, NamesAreUniqueWithoutCase) {
    CFSLib lib = SampleLibrary();
    // Names clash regardless of case, and an empty name is refused.
    EXPECT_EQ(lib.AddFactorSet(CFactorSet("INDUSTRY", "", 3, PRD_YEAR, 12)), qsk::kNameTaken);
    EXPECT_NE(lib.AddFactorSet(CFactorSet("", "", 3, PRD_YEAR, 12)), 0);
    CFactorSet* set = nullptr;
    // Lookup by name also ignores case, yet the set keeps the spelling it was given.
    EXPECT_EQ(lib.GetFactorSet("industry", set), 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetName(), "Industry");

    EXPECT_EQ(lib.SetFSName("Industry", "Quarterly"), qsk::kNameTaken);
    EXPECT_EQ(lib.SetFSName("Industry", "INDUSTRY"), 0);  // a case change alone is a rename
    EXPECT_NE(lib.SetFSName("Nope", "X"), 0);
    QSStringArray names;
    lib.GetFactorSetNames(names);
    EXPECT_EQ(names, (QSStringArray{"INDUSTRY", "Quarterly"}));

    // Removal by name ignores case, and a second removal finds nothing.
    EXPECT_EQ(lib.RemoveFactorSet("quarterly", "Auto"), 0);
    EXPECT_NE(lib.RemoveFactorSet("quarterly", "Auto"), 0);
    EXPECT_EQ(lib.GetCount(), 1u);
}

TEST(CFSLibTest, FileRoundTripKeepsEverything) {
    const std::string path = qs::test::MakeTempDir("dfl") + "/auto.dfl";
    CFSLib lib = SampleLibrary();
    ASSERT_EQ(lib.SaveFile(path), 0);

    CFSLib back;
    ASSERT_EQ(back.LoadFile(path), 0);
    EXPECT_EQ(back.GetName(), "Auto");
    EXPECT_EQ(back.GetDescription(), "Private passenger\nannual");
    // Equal ToBytes output shows every set, row and flag survived the file.
    EXPECT_EQ(back.ToBytes(), lib.ToBytes());
    CFactorSet *a = nullptr, *b = nullptr;
    lib.GetFactorSet("Industry", a);
    back.GetFactorSet("Industry", b);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->CompareDFList(*b));
    // The third factor, blank in SampleLibrary, comes back without a value rather than as 0.
    EXPECT_FALSE(Cells(*b, kExhibitNet)[2].first);  // a blank stays blank

    // Through an archive, as a document serializes it.
    {
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeRead));
        CArchive ar(&f, CArchive::load);
        CFSLib viaArchive;
        // Reading the saved file through an archive gives the same library, so the file and the
        // archive share one format.
        viaArchive.Serialize(ar);
        EXPECT_EQ(viaArchive.ToBytes(), lib.ToBytes());
    }
    std::vector<std::uint8_t> buf;
    {
        CArchive ar(buf, CArchive::store);
        lib.Serialize(ar);
        ar.Close();
    }
    // Storing through an archive writes exactly the bytes ToBytes gives.
    EXPECT_EQ(buf, lib.ToBytes());
}

TEST(CFSLibTest, APipeOrFolderNamedAsALibraryIsRefusedWithoutWaiting) {
    // A flood-fill rule of a project can name any path; a pipe nobody writes
    // to must not hold the program.
    const std::string dir = qs::test::MakeTempDir("dfl");
    const std::string fifo = dir + "/pipe.dfl";
    // A named pipe: opening it for reading waits for a writer unless the loader avoids that wait.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The folder itself is tried too, as a path that is not a file.
    for (const std::string& path : {fifo, dir}) {
        auto load = std::async(std::launch::async, [path] {
            CFSLib lib;
            return lib.LoadFile(path);
        });
        // Ten seconds marks the load as blocked.
        if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Let the blocked open go so the test ends.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            load.wait();
            FAIL() << "opening " << path << " blocked";
        }
        // Both the pipe and the folder must give kCannotOpen.
        EXPECT_EQ(load.get(), CFSLib::kCannotOpen) << path;
    }
}

// A team's library a colleague saves again and again in its place (it is
// another member's file): an open beside him reads one whole save each time,
// never the head of one and the rest of another.
TEST(CFSLibTest, AnOpenBesideAColleaguesSavesReadsOneWholeLibrary) {
    // 400 extra sets make each save large, and the two descriptions differ in length, so the saves
    // differ in size and a mix of them would not match either one.
    const auto libraryOf = [](const std::string& description) {
        CFSLib lib = SampleLibrary();
        lib.SetDescription(description);
        for (int i = 0; i < 400; ++i) lib.AddFactorSet(CFactorSet("Set " + std::to_string(i), description, 4, PRD_YEAR, 12));
        const auto bytes = lib.ToBytes();
        return std::string(bytes.begin(), bytes.end());
    };
    const std::vector<std::string> saves = {libraryOf("first"), libraryOf("the second, longer")};
    const std::string path = qs::test::MakeTempDir("dfl") + "/team.dfl";
    // The check passes only when a load succeeds and matches one save byte for byte; the helper
    // counts reads and failures while it rewrites the file.
    const auto opened = qs::test::ReadInALoopBesideSavesInPlace(path, saves, [&] {
        CFSLib read;
        if (read.LoadFile(path) != 0) return false;
        const auto bytes = read.ToBytes();
        const std::string got(bytes.begin(), bytes.end());
        return got == saves[0] || got == saves[1];
    });
    EXPECT_TRUE(opened.savedAll);
    EXPECT_GT(opened.reads, 0);
    EXPECT_EQ(opened.notWhole, 0) << "of " << opened.reads << " opens";
}

// The set count is bounded by the fewest bytes a set can take; every set
// the writer can make, down to an unnamed library of one-letter empty sets,
// must pass that bound.
TEST(CFSLibTest, TheSmallestSetsTheWriterMakesReadBack) {
    // One seven-period set and a description, measured at 53 bytes, beside 26 one-letter
    // one-period sets and two empty sets.
    CFSLib reported;
    reported.SetDescription("Lib1");
    reported.AddFactorSet(CFactorSet("FS1", "", 7, PRD_YEAR, 12));
    CFSLib tiny;
    for (char c = 'A'; c <= 'Z'; ++c) tiny.AddFactorSet(CFactorSet(std::string(1, c), "", 1, PRD_YEAR, 12));
    CFSLib twoEmpty;
    twoEmpty.AddFactorSet(CFactorSet("FS1", "", 7, PRD_YEAR, 12));
    twoEmpty.AddFactorSet(CFactorSet("FS2", "", 7, PRD_YEAR, 12));
    ASSERT_EQ(reported.ToBytes().size(), 53u);
    for (const CFSLib* lib : {&reported, &tiny, &twoEmpty}) {
        CFSLib back;
        // Each library must read back and save to the same bytes.
        ASSERT_EQ(back.FromBytes(lib->ToBytes()), 0) << lib->GetCount() << " sets";
        EXPECT_EQ(back.ToBytes(), lib->ToBytes());
    }

    // A count one past the sets the bytes hold is still refused.
    KernelWriter body;
    // A hand-made body: empty name and description and a count of 2, followed by a single set.
    body.Str("");
    body.Str("");
    body.U32(2);
    CFactorSet("A", "", 1, PRD_YEAR, 12).Write(body);
    KernelWriter file;
    // Magic, generation 1, the body and a checksum over it, so only the count is wrong.
    file.Raw("QDFL", 4);
    file.U32(1);
    file.Blob(body.Bytes());
    file.U32(KernelChecksum(body.Bytes().data(), body.Bytes().size()));
    EXPECT_EQ(tiny.FromBytes(file.Bytes()), CFSLib::kDamaged);
    // The refused read leaves tiny's 26 sets in place.
    EXPECT_EQ(tiny.GetCount(), 26u);
}

TEST(CFSLibTest, DamagedFilesFailAndLeaveTheLibraryAlone) {
    const std::string dir = qs::test::MakeTempDir("dfl");
    const auto good = SampleLibrary().ToBytes();
    CFSLib lib;
    lib.SetName("Mine");

    EXPECT_EQ(lib.LoadFile(dir + "/none.dfl"), CFSLib::kCannotOpen);

    auto newer = good;
    // The first byte of the generation word after the 4-byte magic; a value of 2 is reported as
    // kNewer.
    newer[4] = 2;
    EXPECT_EQ(lib.FromBytes(newer), CFSLib::kNewer);
    EXPECT_EQ(lib.FromBytes({}), CFSLib::kDamaged);
    // Every truncation and every single flipped byte is refused.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // Every prefix shorter than the whole file is kDamaged.
        ASSERT_EQ(lib.FromBytes(std::vector<std::uint8_t>(good.begin(), good.begin() + n)), CFSLib::kDamaged) << n;
        auto bad = good;
        bad[n] ^= 0x5A;
        // Any nonzero status counts here, since a flip in the generation word can give kNewer
        // instead of kDamaged.
        ASSERT_NE(lib.FromBytes(bad), 0) << n;
    }
    // None of the failed reads changed the library's name.
    EXPECT_EQ(lib.GetName(), "Mine");

    // A consistent checksum does not let a bad value through: a NaN factor.
    // Build the file by hand with one row holding NaN.
    KernelWriter body;
    // A library named "L" holding one set "S" with a single row; after the row's id and name come
    // two cells, each a flag byte and a double, and the first is flagged as a value holding NaN.
    body.Str("L");
    body.Str("");
    body.U32(1);
    body.Str("S");
    body.Str("");
    body.U16(2);
    body.U16(12);
    body.U16(12);
    body.U32(1);
    body.I32(kExhibitNet);
    body.Str("Paid");
    body.U8(1);
    body.F64(std::numeric_limits<double>::quiet_NaN());
    body.U8(0);
    body.F64(0);
    const std::uint32_t h = KernelChecksum(body.Bytes().data(), body.Bytes().size());
    KernelWriter file;
    file.Raw("QDFL", 4);
    file.U32(1);
    file.Blob(body.Bytes());
    file.U32(h);
    // The checksum matches, so the NaN must be caught when the values are read.
    EXPECT_EQ(lib.FromBytes(file.Bytes()), CFSLib::kDamaged);

    // Through an archive the failure is an exception, not a crash.
    std::vector<std::uint8_t> cut(good.begin(), good.end() - 3);
    // The last three bytes are cut off.
    CArchive ar(cut, CArchive::load);
    // The short archive throws CArchiveException, and the library keeps its name.
    EXPECT_THROW(lib.Serialize(ar), CArchiveException);
    EXPECT_EQ(lib.GetName(), "Mine");
}

TEST(CFSLibTest, SavingIntoAMissingFolderFails) {
    const std::string dir = qs::test::MakeTempDir("dfl");
    // SaveFile reports kCannotOpen when the folder does not exist.
    EXPECT_EQ(SampleLibrary().SaveFile(dir + "/missing-folder/x.dfl"), CFSLib::kCannotOpen);
}
