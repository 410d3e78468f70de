// Incremental recalculation against the whole one: random edit sequences on
// a generated project (entered layers, calculated layers, the standard
// exhibits, adjusted tables, methods and reports, user tables with formulas
// that work cell by cell and formulas that do not), after which every table
// must hold bit for bit what a whole recalculation of a freshly loaded copy
// gives.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "CExhibit.h"
#include "CMethod.h"
#include "FormulaBinding.h"
#include "KernelIds.h"
#include "ProjectFixture.h"

namespace {

// Splits on whitespace, so the formulas below write every operator and parenthesis as a separate
// space-delimited token, pushed in reading order.
CStringStack Tokens(const std::string& text) {
    CStringStack s;
    std::istringstream in(text);
    std::string t;
    while (in >> t) s.Push(t);
    return s;
}

QSID AddUserTable(CProject& p, const std::string& name, const std::string& formula) {
    CUserTable proto;
    proto.SetIDLongName(name);
    const CStringStack s = Tokens(formula);
    // The same token stack is passed as both arguments.
    proto.SetFormula(s, s);
    QSID id = 0;
    // A failing status is reported with the formula text, so a formula that does not parse can be
    // told apart from the others.
    EXPECT_EQ(p.AddNewFormulaObject(proto, 2, 0, qsk::kNodeUserInput, true, id), 0) << formula;
    return id;
}

// Every cell of every table the project shows, keyed by object, layer and
// part, as exact bit patterns.
using Snapshot = std::map<std::string, std::vector<std::uint64_t>>;

// Each cell adds two entries, its value bits and then its flag, so entry i belongs to cell i / 2.
// Copying the bits makes -0.0 differ from 0.0, which a double comparison would treat as equal.
void AddCells(Snapshot& snap, const std::string& key, const CDataObject& d) {
    std::vector<std::uint64_t>& out = snap[key];
    for (std::size_t i = 0; i < d.Values().size(); ++i) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &d.Values()[i], sizeof bits);
        out.push_back(bits);
        out.push_back(d.Flags()[i]);
    }
}

// Keys join an object's ID and its layer. Exhibit parts add a suffix to the key, so the same
// object on two layers, and each part of an exhibit, form separate entries.
Snapshot Take(const CProject& p) {
    Snapshot snap;
    p.ForEachObject([&](QSID id, unsigned short layer, CFormula* f) {
        const std::string key = std::to_string(id) + "/" + std::to_string(layer);
        if (auto* d = dynamic_cast<CDataObject*>(f)) AddCells(snap, key, *d);
        if (auto* ex = dynamic_cast<CExhibit*>(f)) {
            CDataObject* part = nullptr;
            if (ex->GetFactorTriangle(part) == 0 && part) AddCells(snap, key + " factors", *part);
            if (ex->GetSDFObject(part) == 0 && part) AddCells(snap, key + " sdf", *part);
            if (ex->GetCumSDFObject(part) == 0 && part) AddCells(snap, key + " cum", *part);
            if (ex->GetRatioSDFObject(part) == 0 && part) AddCells(snap, key + " ratio", *part);
            if (auto* ut = dynamic_cast<CUserExhibit*>(ex)) AddCells(snap, key + " table", ut->GetFormulaTable());
            CStatistics* st = nullptr;
            if (ex->GetStatistics(st) == 0 && st) {
                std::vector<std::uint64_t>& out = snap[key + " stats"];
                unsigned short n = 0, cols = 0;
                st->GetNumStats(n);
                st->GetMaxCols(cols);
                for (unsigned short s = 0; s < n; ++s) {
                    unsigned short rows = 0;
                    st->GetNumRows(s, rows);
                    // Every statistic is read over GetMaxCols columns, so both snapshots take the
                    // same grid shape.
                    for (unsigned short r = 0; r < rows; ++r)
                        for (unsigned short c = 0; c < cols; ++c) {
                            double v = 0;
                            char flag = 0;
                            st->GetAt(s, r, c, v, flag);
                            std::uint64_t bits = 0;
                            std::memcpy(&bits, &v, sizeof bits);
                            out.push_back(bits);
                            // The char flag is cast to unsigned first, so a negative char does not
                            // sign-extend into the 64-bit entry.
                            out.push_back(static_cast<std::uint8_t>(flag));
                        }
                }
            }
        }
        // Method columns are numbered from 1 through GetNumDataObjects, and missing columns are
        // skipped.
        if (auto* m = dynamic_cast<CMethod*>(f))
            for (int k = 1; k <= m->GetNumDataObjects(); ++k)
                if (const CDataObject* col = m->GetDataObject(k)) AddCells(snap, key + " col" + std::to_string(k), *col);
    });
    return snap;
}

// The whole recalculation: a copy loaded from the saved project, every
// object recalculated whole, sources before dependents.
std::unique_ptr<CProject> WholeRecalculation(const CProject& p) {
    auto q = std::make_unique<CProject>();
    const std::vector<std::uint8_t> bytes = p.SaveProject();
    // The reference copy comes from saved bytes, so it keeps no cached state of the edited
    // project. A load failure returns null, which the callers assert on.
    if (q->LoadProject(bytes.data(), bytes.size()) != 0) return nullptr;
    std::vector<CFormula*> all;
    q->ForEachObject([&](QSID, unsigned short, CFormula* f) { all.push_back(f); });
    std::unordered_map<const CFormula*, int> state;
    std::vector<CFormula*> order;
    // A depth-first walk: each object is pushed after all its sources, so recalculating in push
    // order reads only finished inputs. The state is set before the sources are visited, so a
    // cycle ends the walk instead of recursing forever.
    std::function<void(CFormula*)> visit = [&](CFormula* f) {
        if (state[f]) return;
        state[f] = 1;
        for (CFormula* s : f->GetSources()) visit(s);
        order.push_back(f);
    };
    for (CFormula* f : all) visit(f);
    // Each object is recalculated exactly once, in dependency order.
    for (CFormula* f : order) f->Recalculate();
    return q;
}

void ExpectSame(const Snapshot& incremental, const Snapshot& whole, const std::string& when) {
    // Comparing sizes first catches a key that exists only in the incremental snapshot, which the
    // loop over the whole snapshot's keys would miss.
    ASSERT_EQ(incremental.size(), whole.size()) << when;
    for (const auto& [key, cells] : whole) {
        auto it = incremental.find(key);
        ASSERT_NE(it, incremental.end()) << when << ": " << key;
        ASSERT_EQ(it->second.size(), cells.size()) << when << ": " << key;
        for (std::size_t i = 0; i < cells.size(); ++i)
            ASSERT_EQ(it->second[i], cells[i]) << when << ": " << key << " cell " << i / 2 << (i % 2 ? " flags" : " value");
    }
}

// The pointer vectors point into the project owned by p, so they go stale whenever p is reset or
// replaced.
struct Generated {
    std::unique_ptr<CProject> p;
    std::vector<CDataObject*> entered;  // triangles the edits write to
    std::vector<CExhibit*> exhibits;
};

// The triangles the edits write to and the exhibits whose marks and selections they change.
void Collect(Generated& g) {
    // The lists are cleared first, so Collect can run again on a rebuilt or reopened project.
    g.entered.clear();
    g.exhibits.clear();
    // The listed indexes are taken on three layers, and any object missing from a layer is
    // skipped.
    for (unsigned short layer : {NET, CEDED, DIRECT})
        for (int index : {1, 3, 11, 16, 19, 494, 497})
            if (CDataObject* d = g.p->FindDataObject(MakeID(1, 1, 0, 0, index), layer)) g.entered.push_back(d);
    g.p->ForEachObject([&](QSID, unsigned short, CFormula* f) {
        if (auto* ex = dynamic_cast<CExhibit*>(f)) g.exhibits.push_back(ex);
    });
}

Generated Generate(std::uint16_t n, PRDLENGTH len, bool prior, std::mt19937& rng) {
    Generated g;
    // Square triangles whose ages begin at 12 months for yearly periods and at 3 months for
    // quarterly ones.
    g.p = MakeTestProject(n, n, len, len, prior, len == PRD_YEAR ? 12 : 3);
    CProject& p = *g.p;
    std::uniform_real_distribution<double> amount(1.0, 1000.0);
    // Indexes 2 and 10 are filled but are not in Collect's list, so random edits never touch them.
    const std::vector<int> arrays = {1, 2, 3, 10, 11, 16, 19, 494, 497};
    for (unsigned short layer : {NET, CEDED, DIRECT})
        for (int index : arrays) {
            CDataObject* d = p.FindDataObject(MakeID(1, 1, 0, 0, index), layer);
            if (!d) continue;
            std::uint16_t rows = 0, cols = 0;
            d->GetMaxRowsCols(rows, cols);
            std::vector<double> values(d->Values().size());
            std::vector<std::uint8_t> flags(values.size(), CDataObject::CF_VALUE);
            for (int r = 0; r < rows; ++r) {
                double run = 0;
                for (int c = 0; c < cols; ++c) {
                    // Cells are addressed row-major across the full width, which also writes cells
                    // outside the staircase.
                    const std::size_t i = static_cast<std::size_t>(r) * cols + c;
                    // Adjustments: a factor or a trend rate in some cells only.
                    if (index >= 494) {
                        // Adjustment tables are blank wherever (r + c) % 3 == 0. For example, r =
                        // 1, c = 2 is blank, while r = 1, c = 1 holds 1.05 in table 494 and 0.02
                        // in table 497.
                        const bool has = (r + c) % 3 != 0;
                        values[i] = !has ? 0.0 : index == 494 ? 1.0 + (r % 4) * 0.05 : 0.02 * (c % 3);
                        flags[i] = has ? CDataObject::CF_VALUE : CDataObject::CF_BLANK;
                    } else {
                        // A running sum, so each row grows with age by 1 to 1000 per column.
                        values[i] = run += amount(rng);
                    }
                }
            }
            d->SetAllCells(values, flags, 1);
        }
    // The paid adjustments of Net apply up to a base diagonal and a cut-off.
    QSStringArray calendar;
    std::string caption;
    p.GetLabels(calendar, LBL_CALENDAR, caption, -1);
    // The base diagonal is the second-to-last calendar label and the cut-off is 60 months for
    // yearly periods or 15 for quarterly ones. At least three labels are needed.
    if (calendar.size() > 2)
        p.FindDataObject(MakeID(1, 1, 0, 0, 494), NET)
            ->SetFootnoteString("Data Adjustment using Diagonal=[" + calendar[calendar.size() - 2] +
                                "] and cut off after [" + std::to_string(len == PRD_YEAR ? 60 : 15) + "] months");
    // The second table reads the first by its ID, so edits must flow through a chain of user
    // tables.
    const QSID plain = AddUserTable(p, "Cellwise", "DO101000001 * 2 + DO101000011 / DO101000019 - 3");
    AddUserTable(p, "Reads cellwise", "Sum ( DO" + std::to_string(plain) + " , DO101000494 ) \xB1% 5");
    AddUserTable(p, "Develops", "Develop ( DO101000001 , 1.1 )");
    AddUserTable(p, "Diagonal of cells", "Diagonal ( Abs ( DO101000011 - DO101000001 ) )");
    // Must follow the tables' creation and precede the fill, since the fill reads results the
    // bound formulas give.
    p.PostInit();  // binds the tables' formulas
    p.FillProjFromStat({1, 1, 0, 0, 0, 0, 0, 1}, nullptr);
    Collect(g);
    return g;
}

// A copy of the project as saved and opened again.
Generated Reopened(const CProject& p) {
    Generated g;
    g.p = std::make_unique<CProject>();
    const std::vector<std::uint8_t> bytes = p.SaveProject();
    // A failed load leaves p null, which the tests assert on. Collect runs only on success.
    if (g.p->LoadProject(bytes.data(), bytes.size()) != 0) g.p.reset();
    else Collect(g);
    return g;
}

// One random edit of an entered cell, an outlier mark, a selection, a view
// switch or a fill of the selections.
void RandomEdit(Generated& g, std::mt19937& rng) {
    // Returns a uniform integer in [0, n - 1].
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // Of 20 outcomes, 13 edit a cell, 3 mark an outlier, 3 change a selection and 1 refills the
    // selections.
    const int kind = pick(20);
    if (kind < 13) {
        CDataObject* d = g.entered[pick(static_cast<int>(g.entered.size()))];
        std::uint16_t rows = 0, cols = 0;
        d->GetMaxRowsCols(rows, cols);
        const int r = pick(rows);
        std::uint16_t len = 0;
        d->GetNumColsInRow(static_cast<std::uint16_t>(r), len);
        // A row with no ages yet has no cell to edit, and the step is skipped.
        if (len == 0) return;
        const int c = pick(len);
        // 0 blanks the cell, 1 marks it not available, 2 writes zero, 3 writes in the incremental
        // view, and 4 to 9 scale the current value by 0.5 to 1.5 and add 0, 1 or 2.
        const int how = pick(10);
        if (how == 0) {
            d->SetCellBlank(r, c);
        } else if (how == 1) {
            d->SetCellNotAvail(r, c);
        } else if (how == 2) {
            d->SetAt(r, c, 0.0);
        } else if (how == 3) {
            // Typed in the incremental view: the rest of the row moves.
            QSSTATUS st = 0;
            // The value is written as an increment, so the cumulative cells later in the row shift
            // with it.
            d->ViewCumulative(0, st);
            d->SetAt(r, c, std::uniform_real_distribution<double>(-50.0, 500.0)(rng));
            d->ViewCumulative(1, st);
        } else {
            double v = 0;
            std::uint8_t f = 0;
            d->GetAt(r, c, v, f);
            d->SetAt(r, c, v * std::uniform_real_distribution<double>(0.5, 1.5)(rng) + pick(3));
        }
    } else if (kind < 16) {
        CExhibit* ex = g.exhibits[pick(static_cast<int>(g.exhibits.size()))];
        CDataObject* marks = nullptr;
        // Exhibits without an outlier table are skipped.
        if (ex->GetOutliersObject(marks) != 0 || !marks) return;
        std::uint16_t rows = 0, cols = 0;
        marks->GetMaxRowsCols(rows, cols);
        if (!rows || !cols) return;
        const int r = pick(rows), c = pick(cols);
        if (pick(2)) marks->SetAt(r, c, 1.0);
        else marks->SetCellBlank(r, c);
    } else if (kind < 19) {
        CExhibit* ex = g.exhibits[pick(static_cast<int>(g.exhibits.size()))];
        CDataObject* sdf = nullptr;
        if (ex->GetSDFObject(sdf) != 0 || !sdf) return;
        std::uint16_t rows = 0, cols = 0;
        sdf->GetMaxRowsCols(rows, cols);
        // Only row 0 of the selection table is changed.
        if (cols) sdf->SetAt(0, pick(cols), std::uniform_real_distribution<double>(0.9, 2.0)(rng));
    } else {
        g.p->FillProjFromStat({1, 1, 0, 0, 0, 0, static_cast<std::uint8_t>(pick(4)), static_cast<std::uint8_t>(pick(3))},
                              nullptr);
    }
}

struct Case {
    std::uint16_t periods;
    PRDLENGTH length;
    bool prior;
    unsigned seed;
};

class IncrementalRecalc : public ::testing::TestWithParam<Case> {};

TEST_P(IncrementalRecalc, RandomEditsMatchWholeRecalculationBitForBit) {
    const Case c = GetParam();
    // The seed comes from the case, so a failure replays the same edits.
    std::mt19937 rng(c.seed);
    Generated g = Generate(c.periods, c.length, c.prior, rng);
    ASSERT_FALSE(g.entered.empty());
    ASSERT_FALSE(g.exhibits.empty());
    {
        auto whole = WholeRecalculation(*g.p);
        ASSERT_TRUE(whole);
        ExpectSame(Take(*g.p), Take(*whole), "after building");
    }
    for (int step = 1; step <= 240; ++step) {
        RandomEdit(g, rng);
        if (step % 40 == 0) {
            auto whole = WholeRecalculation(*g.p);
            ASSERT_TRUE(whole);
            ExpectSame(Take(*g.p), Take(*whole), "after edit " + std::to_string(step));
            // Stops at the first mismatch, so the edits that follow add no noise to the report.
            if (HasFatalFailure()) return;
        }
    }
}

// The same on a project as opened from its file: what it stored stands as
// its results until something it reads changes.
TEST_P(IncrementalRecalc, RandomEditsOfAnOpenedProjectMatchWholeRecalculation) {
    const Case c = GetParam();
    // The seed offset keeps this test's edits apart from the first test's.
    std::mt19937 rng(c.seed + 100);
    Generated built = Generate(c.periods, c.length, c.prior, rng);
    for (int step = 0; step < 20; ++step) RandomEdit(built, rng);
    Generated g = Reopened(*built.p);
    ASSERT_TRUE(g.p);
    ASSERT_FALSE(g.entered.empty());
    ASSERT_FALSE(g.exhibits.empty());
    // Right after opening, with no recalculation, the stored results must equal the built
    // project's.
    ExpectSame(Take(*g.p), Take(*built.p), "as opened");
    for (int step = 1; step <= 120; ++step) {
        RandomEdit(g, rng);
        if (step % 30 == 0) {
            auto whole = WholeRecalculation(*g.p);
            ASSERT_TRUE(whole);
            ExpectSame(Take(*g.p), Take(*whole), "after edit " + std::to_string(step) + " of the opened project");
            if (HasFatalFailure()) return;
        }
    }
}

// What the opening left to be calculated, done in idle steps between
// edits, changes no result: every step leaves the project as a whole
// recalculation gives it, and the steps come to an end.
TEST_P(IncrementalRecalc, IdleStepsOfAnOpenedProjectChangeNoResult) {
    const Case c = GetParam();
    std::mt19937 rng(c.seed + 200);
    Generated built = Generate(c.periods, c.length, c.prior, rng);
    Generated g = Reopened(*built.p);
    ASSERT_TRUE(g.p);
    int steps = 0;
    // Opening leaves deferred work, so the first step must report work done, and that step must
    // change no result.
    ASSERT_TRUE(g.p->CalculateDeferredStep());
    ++steps;
    ExpectSame(Take(*g.p), Take(*built.p), "after one idle step");
    for (int edit = 1; edit <= 40; ++edit) {
        RandomEdit(g, rng);
        // Only steps that report work are counted toward the bound.
        if (g.p->CalculateDeferredStep()) ++steps;
        if (edit % 20 == 0) {
            auto whole = WholeRecalculation(*g.p);
            ASSERT_TRUE(whole);
            ExpectSame(Take(*g.p), Take(*whole), "after edit " + std::to_string(edit) + " and idle steps");
            if (HasFatalFailure()) return;
        }
    }
    while (g.p->CalculateDeferredStep()) ASSERT_LT(++steps, 100000) << "the idle steps never end";
    auto whole = WholeRecalculation(*g.p);
    ASSERT_TRUE(whole);
    ExpectSame(Take(*g.p), Take(*whole), "after every idle step");
}

INSTANTIATE_TEST_SUITE_P(GeneratedProjects, IncrementalRecalc,
                         ::testing::Values(Case{12, PRD_YEAR, false, 1}, Case{10, PRD_YEAR, true, 2},
                                           Case{16, PRD_QUARTER, false, 3}));

// A one-cell edit reaches only what reads the cell: a table nobody reads
// from the edited triangle is not recalculated, and a cell-by-cell table
// changes in that cell alone.
TEST(IncrementalRecalcScope, OneCellEditChangesOnlyTheCellsItReaches) {
    auto p = MakeTestProject(6, 6);
    CDataObject* paid = p->FindDataObject(kPaidLoss, NET);
    // Every paid cell holds 10, so every cell of the doubled table starts at 20.
    std::vector<double> values(paid->Values().size(), 10.0);
    paid->SetAllCells(values, std::vector<std::uint8_t>(values.size(), CDataObject::CF_VALUE), 1);
    const QSID twice = AddUserTable(*p, "Twice", "DO101000001 * 2");
    p->PostInit();
    auto* table = dynamic_cast<CDataObject*>(p->FindObject(twice, NET));
    ASSERT_TRUE(table);
    RecordingWindow w;
    // Opening registers the window to receive the table's change events until CloseObject.
    p->OpenObject(twice, NET, &w);
    paid->SetAt(2, 1, 25.0);
    ASSERT_EQ(w.events.size(), 1u);
    // An event carries its kind and its cell as row * 10000 + col, so row 2, column 1 gives 20001.
    // Exactly one event means only that cell changed.
    EXPECT_EQ(w.events[0], std::make_pair(static_cast<int>(XR_CELL), 2L * 10000 + 1));
    double v = 0;
    std::uint8_t f = 0;
    table->GetAt(2, 1, v, f);
    // 25 * 2 = 50 in the edited cell, while its neighbour keeps 20.
    EXPECT_EQ(v, 50.0);
    table->GetAt(2, 0, v, f);
    EXPECT_EQ(v, 20.0);
    p->CloseObject(table, &w);
}

}  // namespace
