/*
 * Builds a 120 x 120 monthly CProject, adds nineteen cumulable data objects, and fills every
 * triangle on each requested layer with random values from a fixed seed.
 */
#include "BenchProject120.h"

#include <random>
#include <string>
#include <vector>

#include "CDataObject.h"

std::unique_ptr<CProject> Generated120(std::initializer_list<unsigned short> layers) {
    auto p = std::make_unique<CProject>();
    std::uint16_t gen = 5, n = 120, year = 2000, interval = 1, age = 1;
    PRDLENGTH len = PRD_MONTH;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    // A non-zero result from Create yields nullptr instead of a project.
    if (p->Create(gen, n, len, year, interval, n, len, age, c1, c2) != 0) return nullptr;
    p->SetFileName("BENCH120.qs5");
    for (int i = 0; i < 19; ++i) {
        CDataObject proto;
        proto.SetIDLongName("Generated triangle " + std::to_string(i + 1));
        proto.SetCumulable(true);
        QSID id = 0;
        p->AddNewObject(proto, id, 1);
    }
    // The seed is fixed and the draws run in the same order, so each call fills the same values.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(0.0, 1000.0);
    for (unsigned short layer : layers) {
        p->ForEachObject([&](QSID, unsigned short l, CFormula* o) {
            auto* d = dynamic_cast<CDataObject*>(o);
            // Skips objects that are not data objects, lie on another layer, or are not triangles.
            if (!d || l != layer || d->GetVectorType() != CDataObject::VT_TRIANGLE) return;
            std::vector<double> values(d->Values().size());
            // Every cell is flagged as an entered value.
            std::vector<std::uint8_t> flags(values.size(), CDataObject::CF_VALUE);
            for (double& x : values) x = dist(rng);
            d->SetAllCells(values, flags, 1);
        });
    }
    return p;
}
