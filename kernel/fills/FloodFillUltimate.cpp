// The ultimates flood fill and its options (CProject calls; what a fill
// writes is in docs/kernel/summary-reports.md).
#include <cmath>

#include "CProject.h"
#include "FloodFill.h"
#include "FormulaBinding.h"
#include "KernelGlobals.h"
#include "KernelIds.h"
#include "SummaryReports.h"

namespace {

// Builds the key that m_ultFloodFill is read and written with: the id is first stripped of any
// layer and then given the one passed in. The same report id therefore keeps one setting per
// layer, whatever layer the caller's id carried.
QSID UffWithLayer(QSID id, unsigned short layer) {
    QSID k = GetLayerNeutralID(id);
    SetIDLayer(k, layer);
    return k;
}

// Label of the first candidate offered. It also names the selection stored when nothing is chosen.
constexpr const char* kUffNoChoice = "(None)";

// The latest value a row of the minimum array holds: the last cell of a
// triangle's row (its latest evaluation), or the cell of a column.
bool UffLatestOf(const CDataObject& d, int row, double& value) {
    std::uint16_t rows = 0, cols = 0;
    d.GetMaxRowsCols(rows, cols);
    // A row beyond the object's rows, an object with no columns, or a row vector has no latest
    // value for the row, so the minimum is not applied to it.
    if (row >= rows || cols == 0 || d.GetVectorType() == CDataObject::VT_ROW) return false;
    std::uint16_t n = cols;
    // A triangle row has its own length, so n becomes that row's count and n - 1 is its last
    // filled column; a row of 3 evaluations reads column 2. Other shapes read their last column.
    if (d.GetVectorType() == CDataObject::VT_TRIANGLE) d.GetNumColsInRow(static_cast<std::uint16_t>(row), n);
    if (n == 0) return false;
    std::uint8_t f = 0;
    if (d.GetAt(row, n - 1, value, f) != qsk::kOk) return false;
    // True only when the cell holds a value, is not marked not available, and is finite; anything
    // else leaves the estimate as it is.
    return (f & CDataObject::CF_VALUE) && !(f & CDataObject::CF_NOTAVAIL) && std::isfinite(value);
}

}  // namespace

// Returns 0 for an unknown kind or a layer past kLayerCount. A layer of 0 is replaced by NET and
// written back to the caller. Candidates start with the "(None)" entry. Each table column adds its
// source id with column 0; each straight or weighted column adds the report id with its role as
// the column. The entries are created with new, and nothing here deletes them.
int CProject::GetUltFloodFillOption(QSID kindId, unsigned short& layer, std::vector<CKDVUltFloodFillData*>& candidates,
                                    CKDVUltFloodFillData& selected, QSID& minimumId, int& check) const {
    const qssummary::UltKind* kind = qssummary::FindUltKind(kindId);
    if (!kind) return 0;
    if (layer == 0) layer = NET;
    if (layer > kLayerCount) return 0;
    candidates.push_back(new CKDVUltFloodFillData(0, 0, layer, kUffNoChoice));
    if (const auto* r = dynamic_cast<const CSummaryReport*>(FindObject(kind->reportId, layer))) {
        for (int k = 0; k < r->GetNumDataObjects(); ++k) {
            const int role = r->GetColRole(k);
            if (role == CSummaryReport::CR_TABLE)
                candidates.push_back(new CKDVUltFloodFillData(r->GetColSource(k), 0, layer, r->GetColName(k)));
            else if (role == CSummaryReport::CR_STRAIGHT || role == CSummaryReport::CR_WEIGHTED)
                candidates.push_back(new CKDVUltFloodFillData(kind->reportId, role, layer, r->GetColName(k)));
        }
    }
    // Without a stored setting the defaults are no choice, the kind's minimum array, and the check
    // off.
    auto it = m_ultFloodFill.find(UffWithLayer(kind->reportId, layer));
    if (it != m_ultFloodFill.end()) {
        selected = it->second.selected;
        minimumId = it->second.minimumId;
        check = it->second.check;
    } else {
        selected = CKDVUltFloodFillData(0, 0, layer, kUffNoChoice);
        minimumId = MakeID(1, 1, 0, 0, kind->minimumArray);
        check = 0;
    }
    return 1;
}

// Stores a setting under the same key GetUltFloodFillOption reads and FloodFillUltimate walks. It
// applies the same layer rules, so both methods agree on which slot a kind and layer use.
int CProject::SetUltFloodFillOption(QSID kindId, unsigned short& layer, CKDVUltFloodFillData selected, QSID minimumId,
                                    int check) {
    const qssummary::UltKind* kind = qssummary::FindUltKind(kindId);
    if (!kind) return 0;
    if (layer == 0) layer = NET;
    if (layer > kLayerCount) return 0;
    QSUltFloodFillSetting s;
    // An empty selection is stored as the "(None)" choice for this layer.
    if (selected.IsEmpty()) selected = CKDVUltFloodFillData(0, 0, layer, kUffNoChoice);
    // Ids are kept without a layer. The layer lives in the key and in m_layer, so one stored id
    // serves whichever layer it is read for.
    selected.m_id = GetLayerNeutralID(selected.m_id);
    selected.m_layer = layer;
    s.selected = selected;
    s.minimumId = GetLayerNeutralID(minimumId);
    // Any nonzero check is stored as 1, so the equality test below does not see two different "on"
    // values as a change.
    s.check = check ? 1 : 0;
    // operator[] creates a default slot for a new key. If s equals that default, the project is
    // not marked modified.
    QSUltFloodFillSetting& slot = m_ultFloodFill[UffWithLayer(kind->reportId, layer)];
    if (!(slot == s)) {
        slot = s;
        SetModifiedFlag(true);
    }
    return 1;
}

// An id carrying layer 0 is looked up under NET, as the option calls do. The ultimate counts as
// set only when a non-empty selection is stored.
bool CProject::IsUltimateSetWithFloodFill(QSID idWithLayer) const {
    const qssummary::UltKind* kind = qssummary::FindUltKind(idWithLayer);
    if (!kind) return false;
    const unsigned short layer = GetIDLayer(idWithLayer) ? GetIDLayer(idWithLayer) : static_cast<unsigned short>(NET);
    auto it = m_ultFloodFill.find(UffWithLayer(kind->reportId, layer));
    return it != m_ultFloodFill.end() && !it->second.selected.IsEmpty();
}

QSSTATUS CProject::FloodFillUltimate(IFloodFillProgress* progress) {
    struct Target {
        const qssummary::UltKind* kind;
        unsigned short layer;
        QSUltFloodFillSetting setting;
    };
    std::vector<Target> targets;
    // Every kind is paired with every layer from 1 to kLayerCount. Targets are collected before
    // any writing, so the step total known up front is exact.
    for (const qssummary::UltKind& k : qssummary::UltKinds())
        for (unsigned short l = 1; l <= kLayerCount; ++l) {
            auto it = m_ultFloodFill.find(UffWithLayer(k.reportId, l));
            // Calculated layers follow their sources; they take no input.
            if (it != m_ultFloodFill.end() && !it->second.selected.IsEmpty() && !IsLayerCalculated(l))
                targets.push_back({&k, l, it->second});
        }
    const int total = static_cast<int>(targets.size());
    int done = 0;
    bool wrote = false;
    qsff::FillOutcome outcome(progress);
    for (const Target& t : targets) {
        KernelPulse();
        auto* report = dynamic_cast<CSummaryReport*>(FindObject(t.kind->reportId, t.layer));
        // Cancellation is checked before each target. Targets already written stay written, and
        // the rest are not touched.
        if (progress) {
            if (progress->IsFloodFillCancelled()) {
                outcome.Cancel();
                break;
            }
            progress->OnFloodFillStep(done, total, report ? report->GetIDLongName() : std::string());
        }
        // Failed targets count as done as well, so progress still reaches the total.
        ++done;
        if (!report) {
            outcome.Fail(std::string(), qsk::kUnknownId);
            continue;
        }
        const int selPos = report->FindRole(CSummaryReport::CR_SELECTED);
        if (selPos < 0) {
            outcome.Fail(report->GetIDLongName(), qsff::kNoTarget);
            continue;
        }
        // The report's data objects sit one place after the role positions FindRole returns; the
        // source column below is reached the same way.
        CDataObject* target = report->GetDataObject(selPos + 1);
        std::uint16_t rows = 0, cols = 0;
        target->GetMaxRowsCols(rows, cols);
        // The chosen estimate as a column of the report's rows.
        std::vector<double> v;
        std::vector<std::uint8_t> f;
        const CKDVUltFloodFillData& c = t.setting.selected;
        // A column of 0 marks a table candidate, whose m_id is the table's source. Straight and
        // weighted candidates carry their role in m_column.
        if (c.m_column == 0) {
            if (!qssummary::ReadTable(*this, c.m_id, t.layer, rows, v, f)) {
                outcome.Fail(report->GetIDLongName(), qsff::kNoSource);
                continue;
            }
        } else {
            const int pos = report->FindRole(c.m_column);
            if (pos < 0 || (c.m_column != CSummaryReport::CR_STRAIGHT && c.m_column != CSummaryReport::CR_WEIGHTED)) {
                outcome.Fail(report->GetIDLongName(), qsff::kNoSource);
                continue;
            }
            const CDataObject* src = report->GetDataObject(pos + 1);
            v.assign(src->Values().begin(), src->Values().end());
            f.assign(src->Flags().begin(), src->Flags().end());
            // The source is cut or padded to the target's rows, and added rows are blank.
            v.resize(rows, 0.0);
            f.resize(rows, CDataObject::CF_BLANK);
            // Flags are reduced to three states: not available (kept with blank), value, or blank.
            // Every other bit the source carried is dropped.
            for (std::uint8_t& x : f)
                x = (x & CDataObject::CF_NOTAVAIL) ? std::uint8_t(CDataObject::CF_BLANK | CDataObject::CF_NOTAVAIL)
                    : (x & CDataObject::CF_VALUE) ? std::uint8_t(CDataObject::CF_VALUE)
                                                  : std::uint8_t(CDataObject::CF_BLANK);
        }
        // The minimum: an ultimate is never below what is already reported.
        const CDataObject* minimum = t.setting.check ? FindDataObject(t.setting.minimumId, t.layer) : nullptr;
        // Only rows holding a value are raised, and a raised cell is marked CF_FFMIN. An estimate
        // of 900 against a latest minimum of 1000 becomes 1000 with the mark; 1100 stays 1100
        // unmarked.
        if (minimum)
            for (int r = 0; r < rows; ++r) {
                double m = 0;
                if ((f[static_cast<std::size_t>(r)] & CDataObject::CF_VALUE) && UffLatestOf(*minimum, r, m) &&
                    v[static_cast<std::size_t>(r)] < m) {
                    v[static_cast<std::size_t>(r)] = m;
                    f[static_cast<std::size_t>(r)] |= CDataObject::CF_FFMIN;
                }
            }
        // A nonzero status counts as this target's failure, and the kind's selected array is then
        // left alone.
        if (const QSSTATUS st = target->SetAllCells(v, f, 1)) {
            outcome.Fail(report->GetIDLongName(), st);
            continue;
        }
        wrote = true;
        // The kind's selected ultimate array takes the same values.
        if (CDataObject* arr = FindDataObject(MakeID(1, 1, 0, 0, t.kind->selectedArray), t.layer);
            arr && !arr->IsReadOnly()) {
            std::uint16_t ar = 0, ac = 0;
            arr->GetMaxRowsCols(ar, ac);
            if (ac == 1) {
                std::vector<double> av(v);
                std::vector<std::uint8_t> af(f);
                av.resize(ar, 0.0);
                af.resize(ar, CDataObject::CF_BLANK);
                arr->SetAllCells(av, af, 1);
            }
        }
    }
    // A closing step with an empty name. It reports done out of total, which falls short of total
    // after a cancel.
    if (progress) progress->OnFloodFillStep(done, total, std::string());
    if (wrote) SetModifiedFlag(true);
    // No kind with a chosen estimate: the fill had nothing to do.
    if (targets.empty()) return qsff::kNoRule;
    // Gives the result gathered from every Cancel and Fail along the way.
    return outcome.Status();
}
