// Import and export of whole projects: Lotus worksheets, ASCII records,
// enhanced ASCII files and predecessor exhibit files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

#include "CArchive.h"
#include "CExhibit.h"
#include "CFile.h"
#include "CProject.h"
#include "MethodTemplates.h"
#include "ProjectExchange.h"
#include "ReservingMath.h"
#include "SavesInPlace.h"
#include "TestEnvironment.h"
#include "ValueArrays.h"

namespace {

constexpr QSID kPaid = 101000001;       // Paid Loss
constexpr QSID kIncurred = 101000011;   // Incurred Loss
constexpr QSID kEarned = 101000041;     // Earned Premiums (column vector)
constexpr QSID kPattern = 101000050;    // Payment Pattern (row vector)
constexpr QSID kSelUlt = 101000023;     // Selected Ultimate Loss
constexpr QSID kUser = 201000501;       // a user table

std::unique_ptr<CProject> NewProject(std::uint16_t numExp, std::uint16_t numDev, std::uint16_t firstYear = 1981,
                                     bool prior = false) {
    auto p = std::make_unique<CProject>();
    p->SetIncludesPrior(prior);
    std::uint16_t gen = 5, interval = 1, firstAge = 12;
    PRDLENGTH len = PRD_YEAR;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    if (p->Create(gen, numExp, len, firstYear, interval, numDev, len, firstAge, c1, c2) != 0) return nullptr;
    return p;
}

void Put(CProject& p, QSID id, unsigned short layer, int r, int c, double v) {
    CDataObject* d = p.FindDataObject(id, layer);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->SetAt(r, c, v), 0);
}

bool Get(const CProject& p, QSID id, unsigned short layer, int r, int c, double& v) {
    CDataObject* d = p.FindDataObject(id, layer);
    if (!d) return false;
    std::uint8_t f = 0;
    if (d->GetAt(r, c, v, f) != 0) return false;
    return (f & CDataObject::CF_VALUE) != 0;
}

CDataObject* PaidSdf(const CProject& p, unsigned short layer = NET) {
    auto* ex = dynamic_cast<CExhibit*>(p.FindObject(qsmethods::StandardExhibitID(1), layer));
    CDataObject* sdf = nullptr;
    if (ex) ex->GetSDFObject(sdf);
    return sdf;
}

// RAA paid (Net) and 1.5 x RAA incurred (Direct), a premium column, a
// payment pattern row, a user triangle and selected factors of paid loss.
std::unique_ptr<CProject> RaaProject(bool withUserTable = true) {
    auto p = NewProject(10, 10);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(qsmethods::AddStandardExhibitsAndMethods(*p), 0);
    qs::calc::Triangle t;
    EXPECT_TRUE(qs::calc::ParseLongCsv(qs::test::ReadFile(qs::test::DataDir() + "/triangles/raa.csv"), "values", t));
    for (int r = 0; r < t.rows; ++r)
        for (int c = 0; c < t.cols; ++c)
            if (t.Has(r, c)) {
                Put(*p, kPaid, NET, r, c, t.At(r, c));
                Put(*p, kIncurred, DIRECT, r, c, t.At(r, c) * 1.5);
            }
    for (int r = 0; r < 10; ++r) Put(*p, kEarned, NET, r, 0, 40000.25 + 1000 * r);
    for (int c = 0; c < 10; ++c) Put(*p, kPattern, NET, 0, c, 0.1 * (c + 1));
    if (withUserTable) {
        CDataObject proto;
        proto.SetIDLongName("Large Claims");
        proto.SetIDShortName("LC");
        proto.SetVectorType(CDataObject::VT_TRIANGLE);
        proto.SetCumulable(true);
        QSID id = 501;
        EXPECT_EQ(p->AddNewObject(proto, id, 1), 0);
        EXPECT_EQ(id, kUser);
        Put(*p, kUser, NET, 0, 0, 1.0 / 3.0);
        Put(*p, kUser, NET, 2, 3, -7.5);
    }
    CDataObject* sdf = PaidSdf(*p);
    EXPECT_NE(sdf, nullptr);
    if (sdf) {
        sdf->SetAt(0, 0, 2.999);
        sdf->SetAt(0, 1, 1.6235);
        sdf->SetAt(0, 9, 1.05);
    }
    p->SetCompanyName("Example Re");
    p->SetFileName("/x/RAA.qs5");
    return p;
}

// Every entered input table of a (its entered layers) equals b's.
void ExpectSameData(const CProject& a, const CProject& b, unsigned short onlyLayer = 0) {
    a.ForEachObject([&](QSID base, unsigned short layer, CFormula* f) {
        auto* d = dynamic_cast<CDataObject*>(f);
        const int kind = GetIDDOType(base);
        if (!d || layer == 0 || a.IsLayerCalculated(layer) || GetIDDataType(base) != 0 || (kind != 1 && kind != 2))
            return;
        if (onlyLayer && layer != onlyLayer) return;
        std::uint16_t rows = 0, cols = 0;
        d->GetMaxRowsCols(rows, cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                double va = 0, vb = 0;
                const bool ha = Get(a, base, layer, r, c, va), hb = Get(b, base, layer, r, c, vb);
                ASSERT_EQ(ha, hb) << base << " layer " << layer << " cell " << r << "," << c;
                if (ha) {
                    EXPECT_DOUBLE_EQ(va, vb) << base << " layer " << layer << " cell " << r << "," << c;
                }
            }
    });
}

CByteArray Bytes(const std::vector<int>& v) {
    CByteArray a;
    for (int x : v) a.Add(static_cast<BYTE>(x));
    return a;
}
const std::vector<int> kDefaultHeader = {0, 2, 0, 4, 0, 2, 0, 3, 0, 12, 2, 0, 0, 0, 0, 1, 0, 1};
const std::vector<int> kDefaultData = {0, 2, 0, 4, 0, 2, 0, 3, 0, 12, 0};

QSSTATUS ExportDat(const CProject& p, const std::string& path, int cumulative) {
    CFile f;
    if (!f.Open(path, CFile::modeCreate | CFile::modeWrite)) return 1;
    const QSSTATUS st = p.ExportExtAscii(f, cumulative);
    f.Close();
    return st;
}

QSSTATUS ImportDat(CProject& p, const std::string& path, int add, int clear, std::uint64_t from = 0,
                   std::uint64_t to = 0) {
    CFile f;
    if (!f.Open(path, CFile::modeRead)) return 1;
    f.Seek(static_cast<std::int64_t>(from), CFile::begin);
    return p.ImportExtAscii(f, to, add, clear);
}

// One format as the batch commands drive it: export a project to a file and
// import a file into a project, with the "Cumulative", add and clear options.
struct Format {
    const char* name;
    const char* ext;
    std::function<QSSTATUS(const CProject&, const std::string&, int cumulative)> exportTo;
    std::function<QSSTATUS(CProject&, const std::string&, int cumulative, int add, int clear)> importFrom;
};

std::vector<Format> AllFormats() {
    return {
        {"wk1", ".wk1", [](const CProject& p, const std::string& f, int cum) { return p.ExportWK1(f, cum, 0); },
         [](CProject& p, const std::string& f, int cum, int add, int clear) { return p.ImportWK1(f, cum, add, clear); }},
        {"dat", ".dat", [](const CProject& p, const std::string& f, int cum) { return ExportDat(p, f, cum); },
         [](CProject& p, const std::string& f, int, int add, int clear) { return ImportDat(p, f, add, clear); }},
        {"asc", ".asc",
         [](const CProject& p, const std::string& f, int cum) {
             return p.ExportAscii(f, NET, cum, Bytes(kDefaultHeader), Bytes(kDefaultData));
         },
         [](CProject& p, const std::string& f, int cum, int add, int clear) {
             return p.ImportAscii(f, NET, cum, Bytes(kDefaultHeader), Bytes(kDefaultData), add, clear);
         }},
    };
}

std::vector<std::uint8_t> Snapshot(const CProject& p) { return p.SaveProject(); }

}  // namespace

// ---------------------------------------------------------------- round trips

TEST(ProjectExchange, EveryFormatRoundTripsIntoANewProject) {
    for (const Format& fmt : AllFormats()) {
        SCOPED_TRACE(fmt.name);
        const bool asc = std::string(fmt.ext) == ".asc";
        auto src = RaaProject(!asc);  // ASCII records name no table, so it cannot bring a new one
        const std::string path = qs::test::MakeTempDir() + "/raa" + fmt.ext;
        ASSERT_EQ(fmt.exportTo(*src, path, 1), 0);
        CProject dst;
        ASSERT_EQ(fmt.importFrom(dst, path, 1, 0, 0), 0);
        std::uint16_t gen = 0, numExp = 0, firstYear = 0, interval = 0, numDev = 0, firstAge = 0;
        PRDLENGTH expLen{}, devLen{};
        ASSERT_EQ(dst.GetInfoProject(gen, numExp, expLen, firstYear, interval, numDev, devLen, firstAge), 0);
        EXPECT_EQ(numExp, 10);
        EXPECT_EQ(numDev, 10);
        EXPECT_EQ(firstYear, 1981);
        EXPECT_EQ(firstAge, 12);
        ExpectSameData(*src, dst, asc ? NET : 0);
        if (!asc) {
            double v = 0;
            EXPECT_TRUE(Get(dst, kUser, NET, 2, 3, v));
            std::string name;
            dst.GetLongNameFromID(kUser, name);
            EXPECT_EQ(name, "Large Claims");
            EXPECT_TRUE(Get(dst, kIncurred, DIRECT, 9, 0, v));
            EXPECT_DOUBLE_EQ(v, 2063.0 * 1.5);
            EXPECT_EQ(dst.GetCompanyName(), "Example Re");
        }
        EXPECT_TRUE(dst.IsModified());
    }
}

TEST(ProjectExchange, IncrementalExportHoldsDifferencesAndImportsBack) {
    for (const Format& fmt : AllFormats()) {
        SCOPED_TRACE(fmt.name);
        const bool asc = std::string(fmt.ext) == ".asc";
        auto src = RaaProject(!asc);
        const std::string path = qs::test::MakeTempDir() + "/inc" + fmt.ext;
        ASSERT_EQ(fmt.exportTo(*src, path, 0), 0);
        // Read back as incremental: the same project.
        CProject back;
        ASSERT_EQ(fmt.importFrom(back, path, 0, 0, 0), 0);
        ExpectSameData(*src, back, asc ? NET : 0);
        if (asc || std::string(fmt.ext) == ".dat") continue;  // ASCII and .dat tested below / record their own choice
        // Read as cumulative: the stored cells are the file's differences.
        CProject raw;
        ASSERT_EQ(fmt.importFrom(raw, path, 1, 0, 0), 0);
        double v = 0;
        ASSERT_TRUE(Get(raw, kPaid, NET, 0, 1, v));
        EXPECT_DOUBLE_EQ(v, 8269.0 - 5012.0);
        ASSERT_TRUE(Get(raw, kEarned, NET, 3, 0, v));  // vectors are never differenced
        EXPECT_DOUBLE_EQ(v, 43000.25);
    }
}

TEST(ProjectExchange, EnhancedAsciiRecordsWhetherItIsCumulative) {
    auto src = RaaProject();
    const std::string path = qs::test::MakeTempDir() + "/inc.dat";
    ASSERT_EQ(ExportDat(*src, path, 0), 0);
    EXPECT_NE(qs::test::ReadFile(path).find("|3257|"), std::string::npos);  // 8269 - 5012 in the file
    CProject back;
    ASSERT_EQ(ImportDat(back, path, 0, 0), 0);
    ExpectSameData(*src, back);
    CDataObject* sdf = PaidSdf(back);
    ASSERT_NE(sdf, nullptr);
    double v = 0;
    std::uint8_t f = 0;
    sdf->GetAt(0, 1, v, f);
    EXPECT_DOUBLE_EQ(v, 1.6235);
}

// A worksheet a colleague exports again and again in its place (it is
// another member's file), two projects in turn: an import beside him brings
// in one whole export each time, never cells of both.
TEST(ProjectExchange, AnImportBesideAColleaguesExportsReadsOneWholeFile) {
    const std::string dir = qs::test::MakeTempDir();
    // The paid (Net) and incurred (Direct) triangles, which lie at the
    // worksheet's head and tail: doubled in the second project.
    const auto triangles = [](const CProject& p) {
        std::vector<double> cells;
        for (const auto& [id, layer] : {std::pair{kPaid, NET}, std::pair{kIncurred, DIRECT}})
            for (int r = 0; r < 10; ++r)
                for (int c = 0; c < 10; ++c) {
                    double v = 0;
                    cells.push_back(Get(p, id, layer, r, c, v) ? v : -1);
                }
        return cells;
    };
    auto doubled = RaaProject();
    for (const auto& [id, layer] : {std::pair{kPaid, NET}, std::pair{kIncurred, DIRECT}})
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c) {
                double v = 0;
                if (Get(*doubled, id, layer, r, c, v)) Put(*doubled, id, layer, r, c, 2 * v);
            }
    ASSERT_EQ(RaaProject()->ExportWK1(dir + "/raa.wk1", 1, 0), 0);
    ASSERT_EQ(doubled->ExportWK1(dir + "/doubled.wk1", 1, 0), 0);
    const std::vector<std::string> exports = {qs::test::ReadFile(dir + "/raa.wk1"),
                                              qs::test::ReadFile(dir + "/doubled.wk1")};
    std::vector<std::vector<double>> whole;
    for (const char* name : {"/raa.wk1", "/doubled.wk1"}) {
        CProject p;
        ASSERT_EQ(p.ImportWK1(dir + name, 1, 0, 0), 0);
        whole.push_back(triangles(p));
    }
    ASSERT_NE(whole[0], whole[1]);
    const std::string path = dir + "/team.wk1";
    const auto imported = qs::test::ReadInALoopBesideSavesInPlace(path, exports, [&] {
        CProject p;
        if (p.ImportWK1(path, 1, 0, 0) != 0) return false;
        const auto cells = triangles(p);
        return cells == whole[0] || cells == whole[1];
    });
    EXPECT_TRUE(imported.savedAll);
    EXPECT_GT(imported.reads, 0);
    EXPECT_EQ(imported.notWhole, 0) << "of " << imported.reads << " imports";
}

// ---------------------------------------------------------------- damaged input

TEST(ProjectExchange, DamagedOrTruncatedFilesFailAndChangeNothing) {
    for (const Format& fmt : AllFormats()) {
        SCOPED_TRACE(fmt.name);
        auto src = RaaProject(false);
        const std::string dir = qs::test::MakeTempDir();
        const std::string good = dir + "/good" + fmt.ext;
        ASSERT_EQ(fmt.exportTo(*src, good, 1), 0);
        const std::string bytes = qs::test::ReadFile(good);
        auto target = NewProject(10, 10);
        Put(*target, kPaid, NET, 0, 0, 1.0);
        const std::vector<std::uint8_t> before = Snapshot(*target);
        const bool asc = std::string(fmt.ext) == ".asc";
        // Truncations that cut a record (ASCII records are lines; a cut in the
        // header or inside a number field is what it can notice: one at a
        // record's end reads as a shorter file, so its middle cut lands
        // inside a value).
        const std::size_t middle = asc ? bytes.find("\r\n", bytes.size() / 2) - 3 : bytes.size() / 2 + 1;
        std::vector<std::size_t> cuts = {0, 3, middle, bytes.size() - 3};
        // A cut inside a record's number must not read as a shorter number.
        if (asc) cuts.insert(cuts.end(), {10, bytes.find("\r\n") + 2 + 9});
        for (std::size_t cut : cuts) {
            SCOPED_TRACE(cut);
            const std::string bad = dir + "/cut" + std::to_string(cut) + fmt.ext;
            qs::test::WriteFile(bad, bytes.substr(0, cut));
            EXPECT_NE(fmt.importFrom(*target, bad, 1, 0, 0), 0);
            EXPECT_NE(fmt.importFrom(*target, bad, 1, 1, 1), 0);
            EXPECT_EQ(Snapshot(*target), before);
        }
        EXPECT_NE(fmt.importFrom(*target, dir + "/missing" + fmt.ext, 1, 0, 0), 0);
        EXPECT_EQ(Snapshot(*target), before);
    }
}

// ASCII files from other programs or edited by hand often end without a
// final line end: such a file imports whole. A cut anywhere else either
// fails or reads as the records before it; no value ever changes.
TEST(ProjectExchange, AsciiLastLineWithoutItsLineEndImportsAndNoCutChangesAValue) {
    auto src = RaaProject(false);
    const std::string dir = qs::test::MakeTempDir();
    ASSERT_EQ(src->ExportAscii(dir + "/p.asc", NET, 1, Bytes(kDefaultHeader), Bytes(kDefaultData)), 0);
    const std::string bytes = qs::test::ReadFile(dir + "/p.asc");
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    for (std::size_t dropped : {1u, 2u}) {
        SCOPED_TRACE(dropped);
        const std::string path = dir + "/end" + std::to_string(dropped) + ".asc";
        qs::test::WriteFile(path, bytes.substr(0, bytes.size() - dropped));
        CProject back;
        ASSERT_EQ(back.ImportAscii(path, NET, 1, Bytes(kDefaultHeader), Bytes(kDefaultData), 0, 0), 0);
        ExpectSameData(*src, back, NET);
    }

    qsexchange::ExchangeData whole;
    const qsexchange::Widths header(kDefaultHeader.begin(), kDefaultHeader.end()),
        record(kDefaultData.begin(), kDefaultData.end());
    ASSERT_EQ(qsexchange::ReadAscii(bytes, header, record, NET, whole), qsexchange::kExOk);
    std::size_t refused = 0;
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        qsexchange::ExchangeData part;
        if (qsexchange::ReadAscii(bytes.substr(0, cut), header, record, NET, part) != qsexchange::kExOk) {
            ++refused;
            continue;
        }
        SCOPED_TRACE(cut);
        ASSERT_LE(part.tables.size(), whole.tables.size());
        for (std::size_t t = 0; t < part.tables.size(); ++t) {
            const qsexchange::ExchangeTable &a = part.tables[t], &b = whole.tables[t];
            ASSERT_EQ(a.index, b.index);
            ASSERT_EQ(a.values.size(), b.values.size());
            for (std::size_t i = 0; i < a.values.size(); ++i)
                if (a.present[i]) {
                    ASSERT_TRUE(b.present[i]);
                    ASSERT_EQ(a.values[i], b.values[i]);
                }
        }
    }
    EXPECT_GT(refused, bytes.size() / 2);  // most cuts land inside a record
    // A cut inside the last value is refused, with or without what follows.
    qsexchange::ExchangeData none;
    EXPECT_EQ(qsexchange::ReadAscii(bytes.substr(0, bytes.size() - 3), header, record, NET, none),
              qsexchange::kExFormat);
}

TEST(ProjectExchange, DamagedRecordsAreRefused) {
    auto src = RaaProject(false);
    const std::string dir = qs::test::MakeTempDir();
    ASSERT_EQ(ExportDat(*src, dir + "/p.dat", 1), 0);
    ASSERT_EQ(src->ExportAscii(dir + "/p.asc", NET, 1, Bytes(kDefaultHeader), Bytes(kDefaultData)), 0);
    const std::string dat = qs::test::ReadFile(dir + "/p.dat");
    const std::string asc = qs::test::ReadFile(dir + "/p.asc");
    struct Case {
        const char* what;
        std::string file;
        std::string text;
    };
    std::string datBadNumber = dat, datBadCount = dat, ascBadYear = asc, ascBadNumber = asc, ascDuplicate = asc;
    datBadNumber.replace(datBadNumber.find("|5012|"), 6, "|50x2|");
    datBadCount.replace(datBadCount.find("END     09|") + 11, 1, "9");
    ascBadYear.replace(ascBadYear.find(" 11981 1 12"), 11, " 11881 1 12");   // no such row
    ascBadNumber.replace(ascBadNumber.find("5012"), 4, "5O12");
    std::string ascShort = asc;  // the first data record loses the end of its value
    ascShort.erase(ascShort.find("\r\n", ascShort.find("\r\n") + 2) - 2, 2);
    ascDuplicate += ascDuplicate.substr(ascDuplicate.find("\r\n") + 2, ascDuplicate.find("\r\n", ascDuplicate.find("\r\n") + 2) - ascDuplicate.find("\r\n"));
    const std::vector<Case> cases = {
        {"a number that is none", "a.dat", datBadNumber}, {"a wrong record count", "b.dat", datBadCount},
        {"a row outside the project", "c.asc", ascBadYear}, {"a data field that is no number", "d.asc", ascBadNumber},
        {"one cell twice", "e.asc", ascDuplicate}, {"a record that stops inside its value", "f.asc", ascShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/" + c.file;
        qs::test::WriteFile(path, c.text);
        CProject fresh;
        const QSSTATUS st = c.file.back() == 't' ? ImportDat(fresh, path, 0, 0)
                                                 : fresh.ImportAscii(path, NET, 1, Bytes(kDefaultHeader),
                                                                     Bytes(kDefaultData), 0, 0);
        EXPECT_EQ(st, qsexchange::kExFormat);
        EXPECT_EQ(fresh.GetNumExpPrds(), 0);  // still not created
    }
}

// An ASCII file carries one layer: imported into a new project, the others
// are as typing its values into that layer gives, nothing ceded or assumed
// (the relations new projects get by default calculated Ceded = -Net and
// left Gross empty). Relations set on the project that give that are kept.
TEST(ProjectExchange, AnAsciiImportIntoANewProjectLeavesTheOtherLayersAsTypingWould) {
    auto src = RaaProject(false);
    const std::string asc = qs::test::MakeTempDir() + "/p.asc";
    ASSERT_EQ(src->ExportAscii(asc, NET, 1, Bytes(kDefaultHeader), Bytes(kDefaultData)), 0);
    const struct {
        LAYERNAMES calc1, calc2;  // set on the new project before the import
        unsigned short layer;     // the layer imported into
        LAYERNAMES wantCalc1, wantCalc2;
    } cases[] = {
        {CEDED, ASSUMED, NET, GROSS, DIRECT},  // the new-project defaults
        {GROSS, ASSUMED, NET, GROSS, DIRECT},
        {CEDED, ASSUMED, GROSS, NET, DIRECT},
        {NET, GROSS, DIRECT, NET, GROSS},
        {GROSS, DIRECT, NET, GROSS, DIRECT},   // kept
        {NET, DIRECT, GROSS, NET, DIRECT},     // kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.calc1) + "," + std::to_string(c.calc2) + " into " + std::to_string(c.layer));
        CProject fresh;
        ASSERT_EQ(fresh.SetCalcedLayers(c.calc1, c.calc2), 0);
        ASSERT_EQ(fresh.ImportAscii(asc, c.layer, 1, Bytes(kDefaultHeader), Bytes(kDefaultData), 0, 0), 0);
        LAYERNAMES c1{}, c2{};
        fresh.GetCalcedLayers(c1, c2);
        EXPECT_EQ(c1, c.wantCalc1);
        EXPECT_EQ(c2, c.wantCalc2);
        for (int r = 0; r < 10; ++r)
            for (int col = 0; col < 10 - r; ++col) {
                double want = 0, v = 0;
                ASSERT_TRUE(Get(*src, kPaid, NET, r, col, want));
                for (unsigned short l : {NET, GROSS, DIRECT}) {
                    ASSERT_TRUE(Get(fresh, kPaid, l, r, col, v)) << l;
                    EXPECT_EQ(v, want) << l;
                }
                for (unsigned short l : {CEDED, ASSUMED}) EXPECT_FALSE(Get(fresh, kPaid, l, r, col, v)) << l;
            }
    }
}

// ---------------------------------------------------------------- into an existing project

TEST(ProjectExchange, AddSumsIntoTheProjectAndReplaceRewritesItsLayers) {
    for (const Format& fmt : AllFormats()) {
        SCOPED_TRACE(fmt.name);
        auto src = RaaProject(false);
        const std::string path = qs::test::MakeTempDir() + "/p" + fmt.ext;
        ASSERT_EQ(fmt.exportTo(*src, path, 1), 0);
        auto target = NewProject(10, 10);
        Put(*target, kPaid, NET, 0, 0, 1000.0);
        Put(*target, 101000002, NET, 0, 0, 5.0);  // a table the file does not hold
        ASSERT_EQ(fmt.importFrom(*target, path, 1, 1, 0), 0);
        double v = 0;
        ASSERT_TRUE(Get(*target, kPaid, NET, 0, 0, v));
        EXPECT_DOUBLE_EQ(v, 5012.0 + 1000.0);
        ASSERT_TRUE(Get(*target, kPaid, NET, 2, 0, v));
        EXPECT_DOUBLE_EQ(v, 3410.0);
        ASSERT_TRUE(Get(*target, 101000002, NET, 0, 0, v));
        EXPECT_DOUBLE_EQ(v, 5.0);
        // Replace: the layers the file writes hold the file's data only.
        ASSERT_EQ(fmt.importFrom(*target, path, 1, 0, 0), 0);
        ASSERT_TRUE(Get(*target, kPaid, NET, 0, 0, v));
        EXPECT_DOUBLE_EQ(v, 5012.0);
        EXPECT_FALSE(Get(*target, 101000002, NET, 0, 0, v));
        ExpectSameData(*src, *target, NET);
    }
}

// Sums an import forms must stay finite: adding a file's value to the
// project's can overflow, and the whole import is refused then.
TEST(ProjectExchange, AnImportWhoseSumsOverflowIsRefused) {
    for (const Format& fmt : AllFormats()) {
        if (std::string(fmt.name) == "asc") continue;  // its fields cannot carry 1e308
        SCOPED_TRACE(fmt.name);
        auto src = RaaProject(false);
        Put(*src, kPaid, NET, 0, 0, 1.5e308);
        const std::string path = qs::test::MakeTempDir() + "/big" + fmt.ext;
        ASSERT_EQ(fmt.exportTo(*src, path, 1), 0);
        auto target = NewProject(10, 10);
        Put(*target, kPaid, NET, 0, 0, 1.5e308);
        Put(*target, kPaid, NET, 1, 0, 7.0);
        const std::vector<std::uint8_t> before = Snapshot(*target);
        EXPECT_EQ(fmt.importFrom(*target, path, 1, 1, 0), qsexchange::kExOverflow);
        EXPECT_EQ(Snapshot(*target), before);
        // Replacing instead of adding stores the file's value.
        ASSERT_EQ(fmt.importFrom(*target, path, 1, 0, 0), 0);
        double v = 0;
        ASSERT_TRUE(Get(*target, kPaid, NET, 0, 0, v));
        EXPECT_EQ(v, 1.5e308);
    }
}

TEST(ProjectExchange, ClearFlagBlanksSelectionsOnlyWhenAsked) {
    for (const Format& fmt : AllFormats()) {
        SCOPED_TRACE(fmt.name);
        auto src = RaaProject(false);
        const std::string path = qs::test::MakeTempDir() + "/p" + fmt.ext;
        ASSERT_EQ(fmt.exportTo(*src, path, 1), 0);
        for (int clear : {0, 1}) {
            auto target = NewProject(10, 10);
            ASSERT_EQ(qsmethods::AddStandardExhibitsAndMethods(*target), 0);
            PaidSdf(*target)->SetAt(0, 2, 1.27);
            Put(*target, kSelUlt, NET, 4, 0, 123.0);
            ASSERT_EQ(fmt.importFrom(*target, path, 1, 1, clear), 0);
            double v = 0;
            std::uint8_t f = 0;
            PaidSdf(*target)->GetAt(0, 2, v, f);
            EXPECT_EQ((f & CDataObject::CF_VALUE) != 0, clear == 0);
            EXPECT_EQ(Get(*target, kSelUlt, NET, 4, 0, v), clear == 0);
            EXPECT_TRUE(Get(*target, kPaid, NET, 0, 0, v));  // the file's data arrived either way
        }
    }
}

TEST(ProjectExchange, AnotherStructureOrACalculatedLayerIsRefused) {
    for (const Format& fmt : AllFormats()) {
        SCOPED_TRACE(fmt.name);
        auto src = RaaProject(false);
        const std::string path = qs::test::MakeTempDir() + "/p" + fmt.ext;
        ASSERT_EQ(fmt.exportTo(*src, path, 1), 0);
        for (const auto& [numExp, firstYear] : {std::pair<int, int>{9, 1981}, {10, 1982}}) {
            auto target = NewProject(static_cast<std::uint16_t>(numExp), 10, static_cast<std::uint16_t>(firstYear));
            Put(*target, kPaid, NET, 0, 0, 1.0);
            const auto before = Snapshot(*target);
            EXPECT_EQ(fmt.importFrom(*target, path, 1, 0, 0), qsexchange::kExStructure);
            EXPECT_EQ(fmt.importFrom(*target, path, 1, 1, 1), qsexchange::kExStructure);
            EXPECT_EQ(Snapshot(*target), before);
        }
    }
    // Direct is calculated in a project whose second relation calculates it.
    auto src = RaaProject(false);
    const std::string path = qs::test::MakeTempDir() + "/p.wk1";
    ASSERT_EQ(src->ExportWK1(path, 1, 0), 0);
    auto target = NewProject(10, 10);
    ASSERT_EQ(target->SetCalcedLayers(GROSS, DIRECT), 0);
    const auto before = Snapshot(*target);
    EXPECT_EQ(target->ImportWK1(path, 1, 1, 0), qsexchange::kExTarget);
    EXPECT_EQ(Snapshot(*target), before);
    const std::string asc = qs::test::MakeTempDir() + "/p.asc";
    ASSERT_EQ(src->ExportAscii(asc, NET, 1, Bytes(kDefaultHeader), Bytes(kDefaultData)), 0);
    EXPECT_EQ(target->ImportAscii(asc, GROSS, 1, Bytes(kDefaultHeader), Bytes(kDefaultData), 1, 0),
              qsexchange::kExTarget);
    // A new project built by an ASCII import takes the calculated layers set
    // on it beforehand (the file cannot say them).
    CProject fresh;
    ASSERT_EQ(fresh.SetCalcedLayers(NET, DIRECT), 0);
    EXPECT_EQ(fresh.ImportAscii(asc, NET, 1, Bytes(kDefaultHeader), Bytes(kDefaultData), 0, 0), qsexchange::kExTarget);
    ASSERT_EQ(fresh.ImportAscii(asc, GROSS, 1, Bytes(kDefaultHeader), Bytes(kDefaultData), 0, 0), 0);
    LAYERNAMES c1{}, c2{};
    fresh.GetCalcedLayers(c1, c2);
    EXPECT_EQ(c1, NET);
    EXPECT_EQ(c2, DIRECT);
    double v = 0;
    EXPECT_TRUE(Get(fresh, kPaid, GROSS, 0, 0, v));
}

TEST(ProjectExchange, ExportReplacesItsTargetOnlyWhenComplete) {
    auto src = RaaProject();  // a user table: index 501 does not fit the default two-digit array field
    const std::string dir = qs::test::MakeTempDir();
    const std::string path = dir + "/p.asc";
    qs::test::WriteFile(path, "old");
    AsciiExportReport report;
    EXPECT_EQ(src->ExportAscii(path, NET, 1, Bytes(kDefaultHeader), Bytes(kDefaultData), &report),
              qsexchange::kExOverflow);
    EXPECT_EQ(qs::test::ReadFile(path), "old");
    // The report names the field that is too narrow and what it had to hold.
    EXPECT_FALSE(report.inHeader);
    EXPECT_EQ(report.field, 1);  // "Array ID #"
    EXPECT_EQ(report.value, "501");
    std::vector<int> wide = kDefaultData;
    wide[1] = 3;
    const QSID interpAges = 101000804;  // a system table with an index beyond 500
    Put(*src, interpAges, NET, 0, 2, 30.0);
    EXPECT_EQ(src->ExportAscii(path, NET, 1, Bytes(kDefaultHeader), Bytes(wide), &report), 0);
    EXPECT_EQ(report.field, -1);
    EXPECT_GE(report.shortened, 1) << "1/3 loses digits in a 12-character field";
    EXPECT_NE(qs::test::ReadFile(path), "old");
    // Read back: 501 is the user table, 804 the system one.
    auto back = RaaProject();
    ASSERT_EQ(back->ImportAscii(path, NET, 1, Bytes(kDefaultHeader), Bytes(wide), 0, 0), 0);
    double v = 0;
    EXPECT_TRUE(Get(*back, interpAges, NET, 0, 2, v));
    EXPECT_TRUE(Get(*back, kUser, NET, 0, 0, v));
    EXPECT_NEAR(v, 1.0 / 3.0, 1e-10);  // as many digits as the 12-character field holds
    EXPECT_TRUE(Get(*back, kUser, NET, 2, 3, v));
    EXPECT_DOUBLE_EQ(v, -7.5);
    // An unwritable folder fails without leaving anything.
    EXPECT_EQ(src->ExportWK1(dir + "/no/such/folder/p.wk1", 1, 0), qsexchange::kExIo);
    // A worksheet has 256 columns: 300 development ages do not fit.
    auto broad = NewProject(3, 300);
    ASSERT_NE(broad, nullptr);
    Put(*broad, kPaid, NET, 0, 0, 1.0);
    qs::test::WriteFile(dir + "/b.wk1", "old");
    EXPECT_EQ(broad->ExportWK1(dir + "/b.wk1", 1, 0), qsexchange::kExOverflow);
    EXPECT_EQ(qs::test::ReadFile(dir + "/b.wk1"), "old");
    // 120 periods do not fit the two-character "Num. Rows/Columns" header field.
    auto long120 = NewProject(120, 120);
    ASSERT_NE(long120, nullptr);
    Put(*long120, kPaid, NET, 0, 0, 1.0);
    EXPECT_EQ(long120->ExportAscii(path, NET, 1, Bytes(kDefaultHeader), Bytes(kDefaultData), &report),
              qsexchange::kExOverflow);
    EXPECT_TRUE(report.inHeader);
    EXPECT_EQ(report.field, 1);
    EXPECT_EQ(report.value, "120");
}

// ---------------------------------------------------------------- ASCII layout

TEST(ProjectExchange, AsciiRecordsFollowTheRecordLayout) {
    auto src = RaaProject(false);
    const std::string dir = qs::test::MakeTempDir();
    ASSERT_EQ(src->ExportAscii(dir + "/p.asc", NET, 1, Bytes(kDefaultHeader), Bytes(kDefaultData)), 0);
    const std::string text = qs::test::ReadFile(dir + "/p.asc");
    // Header: rows, first year, periods a year, first period, first age,
    // filler 6 (2 blanks), the prior-row flag; then one record per cell.
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "101981 1  1          12  0");
    EXPECT_NE(text.find("\r\n 11981 1 12        5012\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n411984 1  0    43000.25\r\n"), std::string::npos);  // a premium: no age
    EXPECT_NE(text.find("\r\n50   0 0 36         0.3\r\n"), std::string::npos);  // the pattern: no period

    // Without linefeeds the records are cut by their lengths; other widths,
    // the column count and an all-prior row carried by the header.
    std::vector<int> header = {1, 3, 0, 4, 0, 2, 0, 2, 0, 4, 0, 3, 0, 2, 0, 1, 1, 0};
    std::vector<int> record = {0, 3, 1, 4, 0, 2, 0, 4, 1, 15, 0};
    auto wide = NewProject(6, 8, 1981, true);
    ASSERT_NE(wide, nullptr);
    Put(*wide, kPaid, NET, 0, 7, 123456789.125);  // the all-prior row sees every age
    Put(*wide, kPaid, NET, 5, 0, -0.5);
    ASSERT_EQ(wide->ExportAscii(dir + "/w.asc", NET, 1, Bytes(header), Bytes(record)), 0);
    const std::string fixed = qs::test::ReadFile(dir + "/w.asc");
    EXPECT_EQ(fixed.find('\n'), std::string::npos);
    EXPECT_EQ(fixed.size(), 23u + 2 * 30u);
    CProject back;
    ASSERT_EQ(back.ImportAscii(dir + "/w.asc", NET, 1, Bytes(header), Bytes(record), 0, 0), 0);
    ExpectSameData(*wide, back, NET);
}

// ---------------------------------------------------------------- Lotus records

namespace {
struct Wk1Record {
    std::uint16_t op;
    std::vector<std::uint8_t> body;
};

std::vector<Wk1Record> Wk1Records(const std::string& bytes) {
    std::vector<Wk1Record> out;
    for (std::size_t p = 0; p + 4 <= bytes.size();) {
        std::uint16_t op = 0, len = 0;
        std::memcpy(&op, bytes.data() + p, 2);
        std::memcpy(&len, bytes.data() + p + 2, 2);
        out.push_back({op, std::vector<std::uint8_t>(bytes.begin() + p + 4, bytes.begin() + p + 4 + len)});
        p += 4 + len;
    }
    return out;
}

std::string Wk1Bytes(const std::vector<Wk1Record>& records) {
    std::string s;
    for (const Wk1Record& r : records) {
        const std::uint16_t len = static_cast<std::uint16_t>(r.body.size());
        s.append(reinterpret_cast<const char*>(&r.op), 2);
        s.append(reinterpret_cast<const char*>(&len), 2);
        s.append(r.body.begin(), r.body.end());
    }
    return s;
}
}  // namespace

TEST(ProjectExchange, WorksheetIsMadeOfLotusRecordsAndToleratesASpreadsheetsOwn) {
    auto src = RaaProject(false);
    const std::string dir = qs::test::MakeTempDir();
    ASSERT_EQ(src->ExportWK1(dir + "/p.wk1", 1, 0), 0);
    std::vector<Wk1Record> recs = Wk1Records(qs::test::ReadFile(dir + "/p.wk1"));
    ASSERT_GE(recs.size(), 3u);
    EXPECT_EQ(recs.front().op, 0x0000);
    EXPECT_EQ(recs.front().body, (std::vector<std::uint8_t>{0x06, 0x04}));
    EXPECT_EQ(recs[1].op, 0x0006);
    EXPECT_EQ(recs.back().op, 0x0001);
    EXPECT_TRUE(recs.back().body.empty());
    // The project name sits in B1 as a left-aligned label.
    EXPECT_EQ(recs[3].op, 0x000F);
    EXPECT_EQ(std::string(recs[3].body.begin() + 5, recs[3].body.end()), std::string("'RAA\0", 5));

    // A spreadsheet's save: column widths and blank cells added, and the
    // cell holding 5012 turned into a formula whose cached value is 5013.
    std::vector<Wk1Record> edited;
    for (const Wk1Record& r : recs) {
        edited.push_back(r);
        if (r.op == 0x0006) {
            edited.push_back({0x0008, {0, 0, 12}});               // column width
            edited.push_back({0x000C, {0xFF, 9, 0, 40, 0}});      // blank cell J41
        }
        double v = 0;
        if (r.op == 0x000E && (std::memcpy(&v, r.body.data() + 5, 8), v == 5012.0)) {
            Wk1Record f{0x0010, std::vector<std::uint8_t>(r.body.begin(), r.body.begin() + 5)};
            const double cached = 5013.0;
            const std::uint8_t* c = reinterpret_cast<const std::uint8_t*>(&cached);
            f.body.insert(f.body.end(), c, c + 8);
            f.body.insert(f.body.end(), {2, 0, 0x01, 0x03});  // formula length and bytes (not read)
            edited.back() = f;
        }
    }
    qs::test::WriteFile(dir + "/edited.wk1", Wk1Bytes(edited));
    CProject back;
    ASSERT_EQ(back.ImportWK1(dir + "/edited.wk1", 1, 0, 0), 0);
    double v = 0;
    ASSERT_TRUE(Get(back, kPaid, NET, 0, 0, v));
    EXPECT_DOUBLE_EQ(v, 5013.0);
    ASSERT_TRUE(Get(back, kPaid, NET, 0, 9, v));
    EXPECT_DOUBLE_EQ(v, 18834.0);

    // A record whose length runs past the end, and a sheet without the header keys.
    std::string broken = Wk1Bytes(recs);
    broken[broken.size() - 2] = '\x10';  // the end record claims 16 bytes
    qs::test::WriteFile(dir + "/broken.wk1", broken);
    EXPECT_EQ(back.ImportWK1(dir + "/broken.wk1", 1, 0, 0), qsexchange::kExFormat);
    qs::test::WriteFile(dir + "/empty.wk1", Wk1Bytes({recs.front(), recs.back()}));
    EXPECT_EQ(back.ImportWK1(dir + "/empty.wk1", 1, 0, 0), qsexchange::kExFormat);
}

TEST(ProjectExchange, WorksheetInPredecessorFormCarriesSelectionsOfItsTrianglesOnly) {
    auto src = RaaProject();
    const std::string path = qs::test::MakeTempDir() + "/p.wk1";
    ASSERT_EQ(src->ExportWK1(path, 1, 1), 0);
    auto target = NewProject(10, 10);
    ASSERT_EQ(qsmethods::AddStandardExhibitsAndMethods(*target), 0);
    ASSERT_EQ(target->ImportWK1(path, 1, 0, 0), 0);
    double v = 0;
    EXPECT_TRUE(Get(*target, kPaid, NET, 9, 0, v));
    EXPECT_FALSE(Get(*target, kEarned, NET, 0, 0, v));  // no premiums in the predecessor's form
    EXPECT_FALSE(target->IDExists(kUser));
    std::uint8_t f = 0;
    PaidSdf(*target)->GetAt(0, 9, v, f);
    EXPECT_DOUBLE_EQ(v, 1.05);
}

// What an import refuses it names: the cell, the table, what is missing
// or how the structures differ. It said only that the file was damaged,
// that its structure was invalid or differed, or that a table could not be
// written.
TEST(ProjectExchange, WhatAnImportRefusesItNames) {
    const std::string dir = qs::test::MakeTempDir();
    // An "Array ID #" of three digits, for user tables.
    const CByteArray header = Bytes(kDefaultHeader), data = Bytes({0, 3, 0, 4, 0, 2, 0, 3, 0, 12, 0});
    auto src = RaaProject(false);
    ASSERT_EQ(src->ExportWK1(dir + "/p.wk1", 1, 0), 0);
    ASSERT_EQ(src->ExportAscii(dir + "/p.asc", NET, 1, header, data), 0);
    ASSERT_EQ(RaaProject(true)->ExportAscii(dir + "/user.asc", NET, 1, header, data), 0);
    // Evaluated a year past its newest period, the new diagonal entered.
    auto later = RaaProject(false);
    int growRows = 0, growCols = 0, clear = 0, count = 1;
    ASSERT_EQ(later->AppendNewEvaluation(growRows, growCols, clear, count), 0);
    Put(*later, kPaid, NET, 9, 1, 4000.0);
    ASSERT_EQ(later->ExportAscii(dir + "/later.asc", NET, 1, header, data), 0);

    // A row total beside the first row of paid loss (sheet row 17, columns
    // B to K), and a note typed into one of its cells.
    std::vector<Wk1Record> recs = Wk1Records(qs::test::ReadFile(dir + "/p.wk1"));
    std::vector<Wk1Record> total = recs, note = recs;
    std::vector<std::uint8_t> cell = {0xFF, 11, 0, 16, 0};
    const double sum = 170000.0;
    cell.insert(cell.end(), reinterpret_cast<const std::uint8_t*>(&sum), reinterpret_cast<const std::uint8_t*>(&sum) + 8);
    total.insert(total.end() - 1, Wk1Record{0x000E, cell});
    note.insert(note.end() - 1, Wk1Record{0x000F, {0xFF, 3, 0, 16, 0, '\'', 'n', '/', 'a', 0}});
    qs::test::WriteFile(dir + "/total.wk1", Wk1Bytes(total));
    qs::test::WriteFile(dir + "/note.wk1", Wk1Bytes(note));
    // A column total in the blank row under paid loss (sheet row 27), and a
    // number far below every table: both were left out without a word.
    for (int row : {26, 4000}) {
        std::vector<Wk1Record> edited = recs;
        std::vector<std::uint8_t> at = {0xFF, 1, 0, std::uint8_t(row & 0xFF), std::uint8_t(row >> 8)};
        at.insert(at.end(), reinterpret_cast<const std::uint8_t*>(&sum), reinterpret_cast<const std::uint8_t*>(&sum) + 8);
        edited.insert(edited.end() - 1, Wk1Record{0x000E, at});
        qs::test::WriteFile(dir + "/below" + std::to_string(row + 1) + ".wk1", Wk1Bytes(edited));
    }
    // A file of another kind that begins with zero bytes (300 MiB, sparse)
    // was read whole, and copied, before its refusal.
    qs::test::WriteFile(dir + "/zeros.asc", "");
    ASSERT_EQ(::truncate((dir + "/zeros.asc").c_str(), 300LL << 20), 0);

    const struct {
        const char* file;
        std::uint16_t targetRows;  // 0: a new project
        QSSTATUS status;
        std::string problem;
    } cases[] = {
        {"total.wk1", 0, qsexchange::kExFormat,
         "The sheet's cell L17 lies beside table \"Paid Loss\" (Net), whose last column is K: it is part of no "
         "table. Clear it and import again."},
        {"below27.wk1", 0, qsexchange::kExFormat,
         "The sheet's cell B27 holds a number outside every table and the project's settings: it is part of no "
         "table. Clear it and import again."},
        {"below4001.wk1", 0, qsexchange::kExFormat,
         "The sheet's cell B4001 holds a number outside every table and the project's settings: it is part of no "
         "table. Clear it and import again."},
        {"zeros.asc", 0, qsexchange::kExFormat,
         "The file's first 64 KiB hold no record, only blank lines or zero bytes: it is not an ASCII file of this "
         "layout."},
        {"note.wk1", 0, qsexchange::kExFormat,
         "The sheet's cell D17 in table \"Paid Loss\" (Net) holds text where a number or nothing is expected."},
        {"user.asc", 0, qsexchange::kExTarget,
         "The file's user table 501 (Net) cannot be added: the project has no table 501, and the file gives it no "
         "name (an ASCII file holds none). Import the file into a project that has the table."},
        {"later.asc", 0, qsexchange::kExStructure,
         "The file's table 1 (Net) holds a value past the project's evaluation (the row of 1990, age 24 months): the "
         "project it came from was evaluated at least 12 months further, which this format does not record. Import "
         "it into a project evaluated that far (Append New Evaluation), or move the project in a Lotus or enhanced "
         "ASCII file."},
        {"p.asc", 9, qsexchange::kExStructure,
         "The file's project structure differs from the project's: the file has 10 exposure periods, the project 9."},
        {"p.wk1", 9, qsexchange::kExStructure,
         "The file's project structure differs from the project's: the file has 10 exposure periods, the project 9."},
    };
    // The refusals hold no file whole: the program's peak memory stays put.
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<CProject> target = c.targetRows ? NewProject(c.targetRows, 10) : std::make_unique<CProject>();
        const std::string path = dir + "/" + c.file;
        const QSSTATUS st = std::string(c.file).ends_with(".wk1") ? target->ImportWK1(path, 1, 0, 0)
                                                                  : target->ImportAscii(path, NET, 1, header, data, 0, 0);
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(qsexchange::LastImportProblem(), c.problem);
    }
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "peak memory grew by KiB";
    // An import that succeeds leaves no word of an earlier one behind.
    CProject fine;
    ASSERT_EQ(fine.ImportWK1(dir + "/p.wk1", 1, 0, 0), 0);
    EXPECT_EQ(qsexchange::LastImportProblem(), "");
}

// ---------------------------------------------------------------- enhanced ASCII: several projects

namespace {
// Splits a .dat file into projects the way the batch import does: a line
// whose characters 8 and 9 are '0' starts one; its name is at 10 to 17 and its
// long-name flag at 18.
struct DatProject {
    std::string name;
    char longName;
    std::uint64_t offset;
};
std::vector<DatProject> ScanDat(const std::string& text) {
    std::vector<DatProject> out;
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t e = text.find("\r\n", p);
        if (e == std::string::npos) e = text.size();
        const std::string line = text.substr(p, e - p);
        if (line.size() > 18 && line[8] == '0' && line[9] == '0') {
            std::string name = line.substr(10, 8);
            name = name.substr(0, name.find(' '));
            out.push_back({name, line[18] == '0' ? '0' : '1', p});
        }
        p = e + 2;
    }
    return out;
}
}  // namespace

TEST(ProjectExchange, SeveralProjectsInOneEnhancedAsciiFile) {
    auto raa = RaaProject();
    auto small = NewProject(3, 3, 2001);
    Put(*small, kPaid, NET, 2, 0, 42.0);
    small->SetFileName("/x/Quarterly Long Name.qs5");
    const std::string path = qs::test::MakeTempDir() + "/all.dat";
    const std::string pad(16, '\0');
    {
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
        f.Write(pad.data(), pad.size());  // file header
        ASSERT_EQ(raa->ExportExtAscii(f, 1), 0);
        ASSERT_EQ(small->ExportExtAscii(f, 0), 0);
        f.Write(pad.data(), 8);  // file footer
        f.Close();
    }
    const std::string text = qs::test::ReadFile(path);
    // Each project record begins a line, also after the header padding.
    std::vector<DatProject> found = ScanDat(text);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "RAA");
    EXPECT_EQ(found[0].longName, '0');
    EXPECT_EQ(found[1].name, "Quarterl");
    EXPECT_EQ(found[1].longName, '1');

    CProject first, second;
    ASSERT_EQ(ImportDat(first, path, 0, 0, 0, found[1].offset), 0);  // from the file's start
    ASSERT_EQ(ImportDat(second, path, 0, 0, found[1].offset, text.size()), 0);
    ExpectSameData(*raa, first);
    ExpectSameData(*small, second);
    double v = 0;
    EXPECT_FALSE(Get(second, kPaid, NET, 0, 0, v));
    EXPECT_TRUE(Get(second, kPaid, NET, 2, 0, v));
    // An end offset inside the second project cuts it.
    CProject cut;
    EXPECT_EQ(ImportDat(cut, path, 0, 0, found[1].offset, text.size() - 20), qsexchange::kExFormat);
    EXPECT_EQ(ImportDat(cut, path, 0, 0, 0, text.size() + 1), qsexchange::kExFormat);
}

// ---------------------------------------------------------------- predecessor files

namespace {
QSSTATUS ConvertFile(CProject& p, const std::string& path) {
    CFile f;
    if (!f.Open(path, CFile::modeRead | CFile::shareDenyNone)) return 1;
    char sig[4] = {};
    if (f.Read(sig, 4) != 4 || std::memcmp(sig, "05.3", 4) != 0) return 1;
    return p.ImportPC5(f);
}

struct PC5Settings {
    int layer, assCalc;
    PC5Settings(int l, int a) {
        CProject::GetPC5DirectLayer(layer);
        CProject::GetPC5IsAssCalc(assCalc);
        CProject::SetPC5DirectLayer(l);
        CProject::SetPC5IsAssCalc(a);
    }
    ~PC5Settings() {
        CProject::SetPC5DirectLayer(layer);
        CProject::SetPC5IsAssCalc(assCalc);
    }
};
}  // namespace

TEST(ProjectExchange, PredecessorFilesConvertWithTheLayerSettings) {
    auto src = RaaProject();  // Gross is calculated (Net + Ceded): it repeats Net
    const std::string path = qs::test::MakeTempDir() + "/raa.pc5";
    {
        PC5Settings keep(GROSS, 0);
        ASSERT_EQ(src->ExportPC5(path), 0);
    }
    EXPECT_EQ(qs::test::ReadFile(path).substr(0, 4), "05.3");
    struct Case {
        int layer, assCalc;
        LAYERNAMES calc2;
    };
    for (const Case& c : {Case{GROSS, 0, DIRECT}, Case{DIRECT, 0, GROSS}, Case{DIRECT, 1, ASSUMED}}) {
        SCOPED_TRACE(c.layer * 10 + c.assCalc);
        PC5Settings use(c.layer, c.assCalc);
        CProject p;
        ASSERT_EQ(ConvertFile(p, path), 0);
        LAYERNAMES c1{}, c2{};
        p.GetCalcedLayers(c1, c2);
        EXPECT_EQ(c1, CEDED);
        EXPECT_EQ(c2, c.calc2);
        double v = 0;
        ASSERT_TRUE(Get(p, kPaid, NET, 0, 9, v));
        EXPECT_DOUBLE_EQ(v, 18834.0);
        // The file's direct/assumed triangle is the source's Gross (= Net + Ceded).
        ASSERT_TRUE(Get(p, kPaid, static_cast<unsigned short>(c.layer), 0, 9, v));
        EXPECT_DOUBLE_EQ(v, 18834.0);
        EXPECT_FALSE(p.IDExists(kEarned) && Get(p, kEarned, NET, 0, 0, v));
        CDataObject* sdf = PaidSdf(p);
        ASSERT_NE(sdf, nullptr);
        std::uint8_t f = 0;
        sdf->GetAt(0, 0, v, f);
        EXPECT_DOUBLE_EQ(v, 2.999);
        EXPECT_EQ(p.GetConvertedPC5DirectLayer(), c.layer);
        EXPECT_TRUE(p.IsModified());
    }
}

TEST(ProjectExchange, PredecessorFixtureConvertsAndDamageGivesTheConversionStatus) {
    const std::string fixture = qs::test::DataDir() + "/exchange/raa.pc5";
    PC5Settings use(GROSS, 0);
    CProject p;
    ASSERT_EQ(ConvertFile(p, fixture), 0);
    double v = 0;
    ASSERT_TRUE(Get(p, kPaid, NET, 9, 0, v));
    EXPECT_DOUBLE_EQ(v, 2063.0);
    ASSERT_TRUE(Get(p, kIncurred, GROSS, 0, 0, v));
    EXPECT_DOUBLE_EQ(v, 5012.0 * 1.5);

    // Opened as a document: the archive converts it.
    const std::string bytes = qs::test::ReadFile(fixture);
    {
        std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
        CArchive ar(raw, CArchive::load);
        CProject q;
        q.Serialize(ar);
        EXPECT_EQ(q.GetLoadStatus(), 0);
        ExpectSameData(p, q);
    }
    const std::string dir = qs::test::MakeTempDir();
    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x10;
    for (const std::string& bad : {bytes.substr(0, bytes.size() - 1), bytes.substr(0, 40), flipped}) {
        qs::test::WriteFile(dir + "/bad.pc5", bad);
        auto target = NewProject(10, 10);
        Put(*target, kPaid, NET, 0, 0, 1.0);
        const auto before = Snapshot(*target);
        EXPECT_EQ(ConvertFile(*target, dir + "/bad.pc5"), CProject::LS_CONVERSION);
        EXPECT_EQ(Snapshot(*target), before);
        std::vector<std::uint8_t> raw(bad.begin(), bad.end());
        CArchive ar(raw, CArchive::load);
        CProject q;
        q.Serialize(ar);
        EXPECT_EQ(q.GetLoadStatus(), CProject::LS_CONVERSION);
    }
}

// Writes tests/data/exchange/raa.pc5 (run once with
// --gtest_also_run_disabled_tests --gtest_filter=*WritePredecessorFixture
// and QS_FIXTURE_OUT set to the file to write).
TEST(ProjectExchange, DISABLED_WritePredecessorFixture) {
    const char* out = std::getenv("QS_FIXTURE_OUT");
    ASSERT_NE(out, nullptr);
    auto p = RaaProject(false);
    // Net paid and Direct incurred (1.5 x RAA) become the file's two layers.
    PC5Settings use(DIRECT, 0);
    ASSERT_EQ(p->ExportPC5(out), 0);
}
