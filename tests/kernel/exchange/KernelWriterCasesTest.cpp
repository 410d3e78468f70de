// The writers of the kernel that replace a whole file, each run against the
// one table of cases (WriterCases.h): the predecessor exhibit file (PC5) and
// the factor library. Each answers as its caller hears it: a status, and the
// sentence naming the file and the cause (for the exports, the one the batch
// reads from LastWriteFailure).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "CDataObject.h"
#include "CFSLib.h"
#include "CFactorSet.h"
#include "CProject.h"
#include "MethodTemplates.h"
#include "ProjectExchange.h"
#include "WriterCases.h"

namespace {

constexpr QSID kPaid = 101000001;
constexpr QSID kExhibitNet = 201010001;  // an exhibit id with layer 1 set

// A project with a triangle and its standard exhibits, large enough for a
// tmpfs to be filled part way under it.
std::unique_ptr<CProject> Project() {
    auto p = std::make_unique<CProject>();
    std::uint16_t gen = 5, n = 40, year = 1981, interval = 1, age = 12;
    PRDLENGTH len = PRD_YEAR;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    EXPECT_EQ(p->Create(gen, n, len, year, interval, n, len, age, c1, c2), 0);
    EXPECT_EQ(qsmethods::AddStandardExhibitsAndMethods(*p), 0);
    // The triangle's 820 cells are told once: a recalculation of every
    // method after each cell, in every case and every writer it starts,
    // took the sanitizer build's cases a minute and more each.
    CDataObject* paid = p->FindDataObject(kPaid, NET);
    std::vector<std::uint32_t> cells;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n - r; ++c) {
            EXPECT_EQ(paid->SetAt(r, c, 1000.0 * (r + 1) + c, 0), 0);
            cells.push_back(CellKey{r, c}.Packed());
        }
    paid->CellsChanged(cells);
    return p;
}

class Pc5Export : public qs::test::WriterCaseTest {
protected:
    qs::test::WriterRow Row() override {
        qs::test::WriterRow row;
        row.fileName = "exhibits.pc5";
        row.write = [project = std::shared_ptr<CProject>(Project())](const std::string& path) {
            const bool ok = project->ExportPC5(path) == 0;
            return qs::test::WriterAnswer{ok, qsexchange::LastWriteFailure()};
        };
        return row;
    }
};
QS_WRITER_CASES(Pc5Export);

class FactorLibrary : public qs::test::WriterCaseTest {
protected:
    qs::test::WriterRow Row() override {
        auto library = std::make_shared<CFSLib>();
        library->SetName("Auto");
        for (int s = 0; s < 60; ++s) {
            CFactorSet set("Set " + std::to_string(s), "", 12, PRD_YEAR, 12);
            CDataObject factors;
            factors.SetShape(1, 12, CDataObject::VT_ROW);
            for (int c = 0; c < 12; ++c) factors.SetAt(0, c, 1.0 + 1.0 / (c + s + 2));
            set.SetDF(kExhibitNet, "Paid Loss", factors);
            library->AddFactorSet(set);
        }
        qs::test::WriterRow row;
        row.fileName = "auto.dfl";
        row.write = [library](const std::string& path) {
            std::string error;
            const bool ok = library->SaveFile(path, &error) == 0;
            return qs::test::WriterAnswer{ok, error};
        };
        return row;
    }
};
QS_WRITER_CASES(FactorLibrary);

}  // namespace
