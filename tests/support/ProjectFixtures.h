#pragma once
// Kernel projects for tests of what the period commands, the flood fills and
// the document operations do to a project: a period grid with distinct
// figures in every cell of the paid triangle, and a fill rule that works on it.
#include <cstdint>

#include "CDataObject.h"
#include "CProject.h"
#include "FloodFill.h"
#include "KernelIds.h"
#include "MethodTemplates.h"
#include "ObjectMaps.h"

namespace qs::test {

inline constexpr QSID kPaidTriangle = 101000001;

struct ProjectShape {
    std::uint16_t numExp = 5;
    PRDLENGTH expLength = PRD_YEAR;
    std::uint16_t numDev = 5;
    PRDLENGTH devLength = PRD_YEAR;
    std::uint16_t firstAge = 12;
    bool prior = false;
};

// A grid whose first development age is one period.
inline ProjectShape ShapeOf(std::uint16_t numExp = 5, PRDLENGTH expLength = PRD_YEAR, std::uint16_t numDev = 5,
                            PRDLENGTH devLength = PRD_YEAR, bool prior = false) {
    return {numExp, expLength, numDev, devLength, static_cast<std::uint16_t>(devLength), prior};
}

// False when the kernel refused the grid. The figures grow down the rows and
// along the columns, so every development factor is above one and falls
// with age (a tail curve can be fitted through them).
inline bool MakeProject(CProject& project, const ProjectShape& s) {
    std::uint16_t gen = 5, numExp = s.numExp, firstYear = 2001, interval = 1, numDev = s.numDev, firstAge = s.firstAge;
    PRDLENGTH expLength = s.expLength, devLength = s.devLength;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    project.SetIncludesPrior(s.prior);
    if (project.Create(gen, numExp, expLength, firstYear, interval, numDev, devLength, firstAge, c1, c2) != 0)
        return false;
    CDataObject* paid = project.FindDataObject(kPaidTriangle, NET);
    std::uint16_t rows = 0, cols = 0;
    paid->GetMaxRowsCols(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (paid->LocationIsValid(r, c)) paid->SetAt(r, c, 1000.0 * (r + 1) + 10.0 * c);
    return true;
}

// The paid exhibit's selected factors are flood filled with the simple
// average and the best-fitting tail curve, which also fills the ages a new
// evaluation adds. False when the project refused the rule.
inline bool AddAverageFillRule(CProject& project) {
    QSID exhibit = qsmethods::StandardExhibitID(1);
    SetIDLayer(exhibit, NET);
    CKDVSDFFloodFillOption rule(CKDVSDFFloodFillOption::STATISTICS);
    rule.GetStatData().GetTailFactor().m_type = CFFTailOption::BEST_R2;
    rule.GetStatData().GetTailFactor().m_fillMissing = true;
    CMapLongToOb rules;
    rules.SetAt(exhibit, new CKDVSDFFloodFillOption(rule));
    const bool set = project.SetRegularSDFFloodFillOption(rules) == 0;
    for (auto& entry : rules) delete entry.second;
    return set;
}

}  // namespace qs::test
