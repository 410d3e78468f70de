// What an outside import does to a project: data put into a table by name
// (added, replaced or as a new diagonal), the whole project's data cleared,
// and the structure a new diagonal would give, asked before anything changes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ProjectFixture.h"

namespace {

double Cell(CProject& p, unsigned short layer, int row, int col, bool* hasValue = nullptr) {
    CDataObject* d = p.FindDataObject(kPaidLoss, layer);
    const std::uint16_t cols = [&] {
        std::uint16_t r = 0, c = 0;
        d->GetMaxRowsCols(r, c);
        return c;
    }();
    const std::size_t i = static_cast<std::size_t>(row) * cols + col;
    if (hasValue) *hasValue = d->Flags()[i] & CDataObject::CF_VALUE;
    return d->Values()[i];
}

TEST(ProjectImportData, ReplaceAddAndAppendDiagonal) {
    auto p = MakeTestProject();
    ASSERT_TRUE(p);
    const std::vector<std::vector<double>> data{{1, 2, 3}, {10, 20}};
    // Both trailing flags are false, so this is a plain replace of the Net layer's Paid Loss
    // table; a status of 0 means it was accepted.
    ASSERT_EQ(p->SetDataToObject("input.dat", "Net", "Paid Loss", data, 0, false, false), 0);
    // Layer 1 is read back after writing Net: row 0 got three values, so column 2 holds 3.
    EXPECT_EQ(Cell(*p, 1, 0, 2), 3);
    EXPECT_EQ(Cell(*p, 1, 1, 1), 20);
    // Gross is calculated from Net.
    EXPECT_EQ(Cell(*p, 2, 1, 1), 20);

    // Add sums into the old values; a cell that was blank takes the value.
    ASSERT_EQ(p->SetDataToObject("", "net", "PAID LOSS", {{1, 1, 1, 1}}, 0, true, false), 0);
    // The old 3 plus the added 1 gives 4. The layer and table were named in other case above
    // ("net", "PAID LOSS") and still matched.
    EXPECT_EQ(Cell(*p, 1, 0, 2), 4);
    // Column 3 had no value before the add, so it takes the 1 as it stands.
    EXPECT_EQ(Cell(*p, 1, 0, 3), 1);

    // Only the newest diagonal is written (row 0 has 5 ages, row 1 four).
    ASSERT_EQ(p->SetDataToObject("", "Net", "Paid Loss", {{7, 7, 7, 7, 9}, {7, 7, 7, 8}}, 0, false, true), 0);
    // Row 0's 7 at column 2 is not the newest value of its row, so the 4 stays.
    EXPECT_EQ(Cell(*p, 1, 0, 2), 4);
    // The newest value of row 0 is its fifth (index 4), so 9 lands there.
    EXPECT_EQ(Cell(*p, 1, 0, 4), 9);
    // Row 1 offers four values, so its newest, 8, goes to index 3.
    EXPECT_EQ(Cell(*p, 1, 1, 3), 8);
    // Row 1's earlier 20 is left as it was.
    EXPECT_EQ(Cell(*p, 1, 1, 1), 20);
}

TEST(ProjectImportData, RefusalsChangeNothing) {
    auto p = MakeTestProject();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->SetDataToObject("", "Net", "Paid Loss", {{5}}, 0, false, false), 0);
    // With the flag reset, any write a refused call made would show as IsModified below.
    p->SetModifiedFlag(false);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* layer;
        const char* table;
        std::vector<std::vector<double>> data;
        QSSTATUS status;
    };
    // The test project has 5 periods each way, so six rows or six columns are out of range; Gross
    // is a calculated layer and refuses input.
    const Case cases[] = {
        {"Net", "No Such Table", {{1}}, qsk::kUnknownId},
        {"Netto", "Paid Loss", {{1}}, qsk::kBadLayer},
        {"Gross", "Paid Loss", {{1}}, qsk::kReadOnly},
        {"Net", "Paid Loss", std::vector<std::vector<double>>(6, {1}), qsk::kOutOfRange},
        {"Net", "Paid Loss", {{1, 1, 1, 1, 1, 1}}, qsk::kOutOfRange},
        {"Net", "Paid Loss", {{1, nan}}, qsk::kNotFinite},
    };
    for (const Case& c : cases) {
        // The table and layer names are streamed so a failure shows which case broke.
        EXPECT_EQ(p->SetDataToObject("", c.layer, c.table, c.data, 0, false, false), c.status) << c.table << c.layer;
        EXPECT_EQ(Cell(*p, 1, 0, 0), 5);
        EXPECT_FALSE(p->IsModified());
    }
}

TEST(ProjectImportData, ClearProjectDataBlanksEnteredCellsAndKeepsTheStructure) {
    auto p = MakeTestProject();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->SetDataToObject("", "Net", "Paid Loss", {{1, 2}}, 0, false, false), 0);
    ASSERT_EQ(p->SetDataToObject("", "Ceded", "Paid Loss", {{3}}, 0, false, false), 0);
    p->SetModifiedFlag(false);
    // Both entered layers (1 and 3) and the calculated layer 2 must lose their values.
    ASSERT_EQ(p->ClearProjectData(), 0);
    bool has = true;
    Cell(*p, 1, 0, 0, &has);
    EXPECT_FALSE(has);
    Cell(*p, 3, 0, 0, &has);
    EXPECT_FALSE(has);
    // The calculated layer follows.
    Cell(*p, 2, 0, 0, &has);
    EXPECT_FALSE(has);
    // Clearing counts as a change even though the flag was reset just before.
    EXPECT_TRUE(p->IsModified());
    // Only values go: the five exposure periods and the Paid Loss id remain.
    EXPECT_EQ(p->GetNumExpPrds(), 5);
    EXPECT_TRUE(p->IDExists(kPaidLoss));
}

TEST(ProjectImportData, StructureAfterNewEvaluationIsWhatAppendingGives) {
    auto p = MakeTestProject();
    ASSERT_TRUE(p);
    QSStructure predicted;
    // The prediction is taken first, then compared with what a real append produces.
    ASSERT_EQ(p->GetStructureAfterNewEvaluation(1, 1, 1, predicted), 0);
    EXPECT_EQ(p->GetStructure().numExp, 5);  // asking changes nothing
    int rows = 1, cols = 1, clear = 0, count = 1;
    ASSERT_EQ(p->AppendNewEvaluation(rows, cols, clear, count), 0);
    const QSStructure& s = p->GetStructure();
    // One new evaluation takes the structure from 5 exposure periods to 6, and development to 6.
    EXPECT_EQ(predicted.numExp, 6);
    EXPECT_EQ(predicted.numDev, 6);
    EXPECT_EQ(s.numExp, predicted.numExp);
    EXPECT_EQ(s.numDev, predicted.numDev);
    EXPECT_EQ(s.firstYear, predicted.firstYear);

    // A project already at 255 by 255 periods is expected to refuse the prediction.
    auto full = MakeTestProject(255, 255);
    ASSERT_TRUE(full);
    EXPECT_NE(full->GetStructureAfterNewEvaluation(1, 1, 1, predicted), 0);
}

}  // namespace
