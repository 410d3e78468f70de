/*
 * Fills the selected development factor row of an exhibit, which is row 0 of its SDF object with
 * the tail in the last column. The values come from a statistic over the exhibit's factor triangle
 * with an optional fitted tail, from an earlier selection in its history, or from a factor set's
 * row. Each source fills an SdfCells buffer, and WriteSdf alone writes that buffer into the
 * exhibit and notifies dependents once. The project half stores the fill rules by id, serializes
 * them, resolves ids to exhibits and runs the fills over many exhibits, reporting columns left
 * blank or filled by a fallback.
 */
#include "FloodFill.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CDataObject.h"
#include "CExhibit.h"
#include "CFactorSet.h"
#include "CStatistics.h"
#include "CTailFactorAnalysis.h"
#include "KernelGlobals.h"

namespace qsff {
namespace {

// Per-column buffer between the sources and WriteSdf. Every vector has the SDF's column count, and
// the last index is the tail. has marks a value to write; atMin marks a value raised to the
// statistic's minimum.
struct SdfCells {
    std::vector<double> v;
    std::vector<bool> has;
    std::vector<bool> atMin;
    // The fill's own note of a cell (empty: none); a note of the fill that
    // no longer applies is taken away, a note the user wrote stays.
    std::vector<std::string> note;
};

// Writes row 0 column by column and collects the columns whose value or flags changed. A cell
// without a finite value is blanked. The CF_FFMIN bit is left out of the comparison, so a change
// in that flag alone triggers no recalculation. Fails when the SDF is missing or its width differs
// from the buffer's.
QSSTATUS WriteSdf(CExhibit& ex, const SdfCells& cells) {
    CDataObject* sdf = nullptr;
    if (ex.GetSDFObject(sdf) != 0 || !sdf) return qsk::kFail;
    std::uint16_t rows = 0, cols = 0;
    sdf->GetMaxRowsCols(rows, cols);
    if (rows < 1 || cols != cells.v.size()) return qsk::kFail;
    // The whole row is written first and its dependents (the exhibit, the
    // methods reading its selections) recalculate once, not once per cell.
    std::vector<std::uint32_t> changed;
    for (int k = 0; k < cols; ++k) {
        std::string held;
        sdf->GetNoteInCell(0, k, held);
        // A buffer without notes counts as having no note for any column.
        const std::string& note = cells.note.empty() ? std::string() : cells.note[k];
        // rfind at position 0 below tests only whether the held note starts with
        // kFallbackNotePrefix.
        if (!note.empty()) {
            if (held != note) sdf->SetNoteInCell(0, k, note);
        }
        else if (held.rfind(kFallbackNotePrefix, 0) == 0)
            sdf->RemoveNoteInCell(0, k);
        // The value and flags from before the write, kept for the change test below.
        const double before = sdf->RawValue(0, k);
        const std::uint8_t beforeFlags = sdf->RawFlags(0, k);
        if (cells.has[k] && std::isfinite(cells.v[k])) {
            sdf->SetAt(0, k, cells.v[k], 0);
            if (cells.atMin[k])
                sdf->SetCellHasFFMin(0, k);
            else
                sdf->SetCellHasNoFFMin(0, k);
        } else {
            sdf->SetCellBlank(0, k, 0);
            sdf->SetCellHasNoFFMin(0, k);
        }
        if ((sdf->RawFlags(0, k) & ~CDataObject::CF_FFMIN) != (beforeFlags & ~CDataObject::CF_FFMIN) ||
            sdf->RawValue(0, k) != before)
            changed.push_back(static_cast<std::uint32_t>(k));  // row 0
    }
    if (!changed.empty()) sdf->CellsChanged(changed);
    return qsk::kOk;
}

// Width of the SDF row, or 0 when there is no SDF or it has no row; FillExhibitSDF treats 0 as
// failure.
int SdfColumns(CExhibit& ex) {
    CDataObject* sdf = nullptr;
    if (ex.GetSDFObject(sdf) != 0 || !sdf) return 0;
    std::uint16_t rows = 0, cols = 0;
    sdf->GetMaxRowsCols(rows, cols);
    return rows >= 1 ? cols : 0;
}

// Every column starts with no value, no minimum flag and no note.
SdfCells EmptyCells(int cols) {
    return SdfCells{std::vector<double>(cols, 0.0), std::vector<bool>(cols, false), std::vector<bool>(cols, false),
                    std::vector<std::string>(cols)};
}

// Copies row 0 of a source into the buffer. Only cells flagged CF_VALUE with a finite value count;
// the rest keep their defaults, and columns past the buffer's width are never read.
void ReadRow(const CDataObject& row, SdfCells& out) {
    for (std::size_t k = 0; k < out.v.size(); ++k) {
        double v = 0;
        std::uint8_t f = 0;
        if (row.GetAt(0, static_cast<int>(k), v, f) == 0 && (f & CDataObject::CF_VALUE) && std::isfinite(v)) {
            out.v[k] = v;
            out.has[k] = true;
        }
    }
}

// Fits the tail curves through the body factors and writes the tail into
// cells. When no curve can be fitted the tail cell keeps what cells holds
// (the caller put the exhibit's current tail there) and kTailNotFitted says so.
QSSTATUS FillTail(const CFFTailOption& tail, const ExhibitContext& ctx, SdfCells& cells) {
    const int cols = static_cast<int>(cells.v.size());
    const int last = cols - 1;
    switch (tail.m_type) {
    case CFFTailOption::NONE:
        cells.has[last] = false;
        return qsk::kOk;
    case CFFTailOption::SPECIFIED:
        if (!std::isfinite(tail.m_specified) || tail.m_specified <= 0) return qsk::kFail;
        cells.v[last] = tail.m_specified;
        cells.has[last] = true;
        cells.atMin[last] = false;
        return qsk::kOk;
    default:
        break;
    }
    // Only the curve types, from INVERSE_POWER to BEST_R2, continue; any other type fails.
    if (tail.m_type < CFFTailOption::INVERSE_POWER || tail.m_type > CFFTailOption::BEST_R2) return qsk::kFail;
    // Ages are in years: a first age of 12 months and a period of 12 months give first 1.0 and
    // step 1.0.
    const double first = ctx.firstDevAgeMonths / 12.0;
    const double step = ctx.devPeriodMonths / 12.0;
    CTailFactorAnalysis ta(first, step);
    const int n = last;  // body factors
    // Fitting needs at least two body factors, which means three columns counting the tail.
    if (n < 2) return kTailNotFitted;
    ta.SetNumPoints(n);
    const CFFCRXSetting& s = tail.GetTailSettings();
    for (int c = 0; c < 3; ++c) {
        // Each of the three curves gets the same points, with a blank body cell entered as 0. The
        // first m_excludeFirst and the last m_excludeLast points are excluded; with n 9 and
        // excludeLast 2, points 7 and 8 are excluded.
        for (int i = 0; i < n; ++i) {
            ta.SetValue(c, true, i, cells.has[i] ? cells.v[i] : 0.0);
            ta.SetExclude(c, i, i < s.m_excludeFirst || i >= n - s.m_excludeLast);
        }
        // Curve 1 is the only one not given the constant s.m_c.
        if (c != 1) ta.SetConstant(c, s.m_c);
        const double lastAge = ta.GetAge(n - 1);
        // A variable cutoff counts development steps past the last body age: 5 steps of 1.0 past
        // age 9 gives 14. Otherwise m_cutoff is the age itself. A cutoff the analysis rejects
        // leaves the tail unfitted.
        const double cutoff = s.m_cutoffIsVariable ? lastAge + s.m_cutoff * step : s.m_cutoff;
        if (!ta.SetCutoff(c, cutoff)) return kTailNotFitted;
    }
    ta.Calculate();
    int curve = tail.m_type;
    // Best fit takes the fitted curve with the highest finite R squared. On a tie the earlier
    // curve stays, and with no fitted curve, curve stays -1.
    if (curve == CFFTailOption::BEST_R2) {
        curve = -1;
        double best = -1;
        for (int c = 0; c < 3; ++c)
            if (ta.IsCurveFitted(c) && std::isfinite(ta.GetRSquared(c)) && ta.GetRSquared(c) > best) {
                best = ta.GetRSquared(c);
                curve = c;
            }
    }
    if (curve < 0 || !ta.IsCurveFitted(curve) || !std::isfinite(ta.GetTail(curve))) return kTailNotFitted;
    cells.v[last] = ta.GetTail(curve);
    cells.has[last] = true;
    cells.atMin[last] = false;
    // With m_fillMissing, a body column still without a value takes the chosen curve's incremental
    // factor at that column's age, if it is finite.
    if (tail.m_fillMissing)
        for (int i = 0; i < n; ++i)
            if (!cells.has[i]) {
                const double f = ta.GetIncFactor(curve, ta.GetAge(i));
                if (std::isfinite(f)) {
                    cells.v[i] = f;
                    cells.has[i] = true;
                }
            }
    return qsk::kOk;
}

}  // namespace

// Computes one statistic over the exhibit's factor triangle and returns its values for the body
// columns, that is all but the tail, so values and has get cols - 1 entries. Outliers and user
// weights are used when the exhibit supplies them. Returns kNoStatistic when no column gets a
// value.
QSSTATUS StatisticRow(CExhibit& ex, const CFFStat& stat, bool hasPriorRow, std::vector<double>& values,
                      std::vector<bool>& has, std::vector<bool>* fellBack) {
    values.clear();
    has.clear();
    CDataObject* factors = nullptr;
    if (ex.GetFactorTriangle(factors) != 0 || !factors) return qsk::kFail;
    std::uint16_t rows = 0, cols = 0;
    factors->GetMaxRowsCols(rows, cols);
    if (cols < 1) return qsk::kFail;
    CDataObject* outliers = nullptr;
    if (ex.GetOutliersObject(outliers) != 0) outliers = nullptr;
    CDataObject* weights = nullptr;
    if (ex.GetUserWeightsObject(weights) != 0) weights = nullptr;

    // The statistic's eight-byte record is copied into a CStatistics record and set as its only
    // definition.
    unsigned char rec8[8];
    stat.ToRecord(rec8);
    CStatistics::Record rec{};
    for (int i = 0; i < 8; ++i) rec[i] = rec8[i];
    CStatistics st;
    st.SetDefinitions({rec}, 1, 0);
    st.Compute(*factors, ex.GetSource(), outliers, hasPriorRow, nullptr, weights);

    unsigned short count = 0, nrows = 0;
    st.GetNumStats(count);
    if (count < 1) return qsk::kFail;
    st.GetNumRows(0, nrows);
    unsigned short row = 0;
    // Trend statistics fill from their projected factors.
    for (unsigned short r = 0; r < nrows; ++r) {
        std::string title;
        st.GetRowTitle(0, r, title);
        // The last row whose title contains Projected is read; when there is none, row 0 is read.
        if (title.find("Projected") != std::string::npos) row = r;
    }
    values.assign(cols - 1, 0.0);
    has.assign(cols - 1, false);
    if (fellBack) fellBack->assign(cols - 1, false);
    bool any = false;
    for (unsigned short k = 0; k + 1 < cols; ++k) {
        double v = 0;
        char flag = 0;
        // A value counts only with a zero flag and a finite value.
        if (st.GetAt(0, row, k, v, flag) == 0 && flag == 0 && std::isfinite(v)) {
            values[k] = v;
            has[k] = true;
            any = true;
        }
    }
    // A statistic can lack factors in a column: excluding the high and low
    // factor needs three, a trend or curve two points. There the fill takes
    // the average of the factors there are (same weights and exclusions of
    // the first, last and oldest factors), and says so in the cell's note,
    // rather than leaving a selection blank.
    const bool needsMore = stat.m_excludeHighLow || stat.m_avgType != 1;
    // The retry runs only when fellBack is asked for and some column is missing. It passes nullptr
    // itself, so the recursion goes one level deep.
    if (fellBack && needsMore && std::find(has.begin(), has.end(), false) != has.end()) {
        CFFStat all = stat;
        all.m_excludeHighLow = false;
        all.m_avgType = 1;
        // Leaving a trend for a straight average also sets the weighting to 0; dropping only the
        // high/low exclusion keeps the original weighting.
        if (stat.m_avgType != 1) all.m_weighting = 0;
        std::vector<double> v2;
        std::vector<bool> h2;
        if (StatisticRow(ex, all, hasPriorRow, v2, h2, nullptr) == qsk::kOk)
            for (std::size_t k = 0; k < has.size() && k < h2.size(); ++k)
                if (!has[k] && h2[k]) {
                    values[k] = v2[k];
                    has[k] = true;
                    (*fellBack)[k] = true;
                    any = true;
                }
    }
    return any ? qsk::kOk : kNoStatistic;
}

// Fills one exhibit's selection from rule into a fresh buffer and writes it with WriteSdf; a NONE
// rule changes nothing. If the write fails, its status is returned. Otherwise the source's status
// is returned, which can be kTailNotFitted even though the body was written. report, when given,
// receives the fallback columns and, after a successful write, the body columns left without a
// value.
QSSTATUS FillExhibitSDF(CExhibit& ex, const CKDVSDFFloodFillOption& rule, const CFactorSet* set, QSID idWithLayer,
                        const ExhibitContext& ctx, FillReport* report) {
    if (rule.GetType() == CKDVSDFFloodFillOption::NONE) return qsk::kOk;
    const int cols = SdfColumns(ex);
    if (cols < 1) return qsk::kFail;
    SdfCells cells = EmptyCells(cols);
    QSSTATUS result = qsk::kOk;

    switch (rule.GetType()) {
    case CKDVSDFFloodFillOption::STATISTICS: {
        const CFFStat& st = rule.GetStatData();
        // A minimum that is set but not finite fails before anything is computed.
        if (st.m_setMin && !std::isfinite(st.m_minValue)) return qsk::kFail;
        std::vector<double> values;
        std::vector<bool> has;
        std::vector<bool> fellBack;
        const QSSTATUS s = StatisticRow(ex, st, ctx.hasPriorRow, values, has, &fellBack);
        if (s != qsk::kOk) return s;
        for (int k = 0; k + 1 < cols; ++k) {
            if (!has[k]) continue;
            cells.has[k] = true;
            cells.v[k] = values[k];
            if (fellBack[k]) {
                cells.note[k] = std::string(kFallbackNotePrefix) +
                                (st.m_excludeHighLow ? ": too few factors to exclude the high and low one."
                                                     : ": too few factors to fit the trend.");
                if (report) report->fellBack.push_back(k);
            }
            // A value below the minimum is raised to it and flagged, so WriteSdf marks the cell;
            // with a minimum of 1.0, 0.98 becomes 1.0.
            if (st.m_setMin && values[k] < st.m_minValue) {
                cells.v[k] = st.m_minValue;
                cells.atMin[k] = true;
            }
        }
        // A curve that cannot be fitted must not take away a tail the user
        // typed: the current tail stands unless a curve replaces it.
        if (CDataObject* sdf = nullptr; ex.GetSDFObject(sdf) == 0 && sdf) {
            double tail = 0;
            std::uint8_t f = 0;
            if (sdf->GetAt(0, cols - 1, tail, f) == 0 && (f & CDataObject::CF_VALUE) && std::isfinite(tail)) {
                cells.v[cols - 1] = tail;
                cells.has[cols - 1] = true;
            }
        }
        result = FillTail(st.GetTailFactor(), ctx, cells);
        // kTailNotFitted is kept in result, and the body is still written.
        if (result != qsk::kOk && result != kTailNotFitted) return result;
        break;
    }
    case CKDVSDFFloodFillOption::HISTORICAL: {
        std::vector<CDataObject*> history;
        ex.GetSelHist(history);
        const int n = rule.GetHistData().m_number;
        // m_number is 1-based into the history, so 1 takes history[0]. A number beyond the
        // history, or a null entry, gives kNoSource.
        if (n < 1 || n > static_cast<int>(history.size()) || !history[n - 1]) return kNoSource;
        ReadRow(*history[n - 1], cells);
        int lastValue = -1;
        for (int k = 0; k < cols; ++k)
            if (cells.has[k]) lastValue = k;
        // With m_fillLast, the last value is spread evenly over its own column and every column
        // after it, so their product equals that value. With cols 10 and 1.331 at column 7, m is 3
        // and columns 7, 8 and 9 get 1.1. A value of 0 or below is left as it is.
        if (rule.GetHistData().m_fillLast && lastValue >= 0 && lastValue < cols - 1) {
            const double t = cells.v[lastValue];
            const int m = cols - lastValue;
            if (t > 0) {
                const double each = std::pow(t, 1.0 / m);
                for (int k = lastValue; k < cols; ++k) {
                    cells.v[k] = each;
                    cells.has[k] = true;
                }
            }
        }
        break;
    }
    case CKDVSDFFloodFillOption::FACTOR_SET: {
        if (!set) return kNoSource;
        CDataObject* row = nullptr;
        // The row is looked up under idWithLayer and fitted to the exhibit's width before it is
        // read.
        if (const_cast<CFactorSet*>(set)->GetDF(idWithLayer, "", row) != 0 || !row) return kNoSource;
        ReadRow(CFactorSet::FitRow(*row, static_cast<std::uint16_t>(cols)), cells);
        break;
    }
    default:
        return qsk::kFail;
    }
    const QSSTATUS w = WriteSdf(ex, cells);
    // Blank columns are reported only after a successful write, and the tail column is never
    // reported.
    if (report && w == qsk::kOk)
        for (int k = 0; k + 1 < cols; ++k)
            if (!cells.has[k]) report->blank.push_back(k);
    return w != qsk::kOk ? w : result;
}

}  // namespace qsff

// ---- the project's rules and fills ----------------------------------------------

#include "CArchive.h"
#include "CFSLib.h"
#include "CProject.h"
#include "KernelIds.h"
#include "ObjectMaps.h"

namespace qsff {

// Layout: the count of selection rules, then for each rule its id as a 32-bit integer followed by
// the rule's own serialization, then the same for interpolation rules. LoadRules reads them back
// in that order.
std::vector<std::uint8_t> SaveRules(const std::map<QSID, CKDVSDFFloodFillOption>& sdf,
                                    const std::map<QSID, CInterpolateSDFFloodFillOption>& interp) {
    std::vector<std::uint8_t> bytes;
    CArchive ar(bytes, CArchive::store);
    ar << static_cast<std::uint32_t>(sdf.size());
    for (const auto& [id, rule] : sdf) {
        ar << static_cast<std::int32_t>(id);
        const_cast<CKDVSDFFloodFillOption&>(rule).Serialize(ar);
    }
    ar << static_cast<std::uint32_t>(interp.size());
    for (const auto& [id, rule] : interp) {
        ar << static_cast<std::int32_t>(id);
        const_cast<CInterpolateSDFFloodFillOption&>(rule).Serialize(ar);
    }
    ar.Close();
    return bytes;
}

// Clears both maps and reads the SaveRules layout. A count larger than the remaining bytes divided
// by 8 is refused before its loop runs. True requires every byte to be consumed, and a thrown
// CException empties both maps and returns false.
bool LoadRules(const std::vector<std::uint8_t>& bytes, std::map<QSID, CKDVSDFFloodFillOption>& sdf,
               std::map<QSID, CInterpolateSDFFloodFillOption>& interp) {
    sdf.clear();
    interp.clear();
    try {
        // CArchive works on a copy, so the caller's bytes stay as they are.
        std::vector<std::uint8_t> copy = bytes;
        CArchive ar(copy, CArchive::load);
        std::uint32_t n = 0;
        ar >> n;
        if (n > ar.GetBytesRemaining() / 8) return false;
        for (std::uint32_t i = 0; i < n; ++i) {
            std::int32_t id = 0;
            ar >> id;
            // A repeated id deserializes over the earlier entry for that id.
            sdf[id].Serialize(ar);
        }
        ar >> n;
        if (n > ar.GetBytesRemaining() / 8) return false;
        for (std::uint32_t i = 0; i < n; ++i) {
            std::int32_t id = 0;
            ar >> id;
            interp[id].Serialize(ar);
        }
        return ar.GetBytesRemaining() == 0;
    } catch (const CException&) {
        sdf.clear();
        interp.clear();
        return false;
    }
}

}  // namespace qsff

namespace {
// Puts a copy of each rule, made with new, into map under its id.
template <class Rule>
QSSTATUS FFGetRules(const std::map<QSID, Rule>& rules, CMapLongToOb& map) {
    for (const auto& [id, rule] : rules) map.SetAt(id, new Rule(rule));
    return qsk::kOk;
}
// Rebuilds rules from map, keeping only entries of type Rule, and reports whether the result
// differs from before. The callers mark the project modified only on a real change.
template <class Rule>
bool FFSetRules(std::map<QSID, Rule>& rules, const CMapLongToOb& map) {
    std::map<QSID, Rule> next;
    for (const auto& [id, obj] : map)
        if (const auto* rule = dynamic_cast<const Rule*>(obj)) next.emplace(id, *rule);
    const bool changed = next != rules;
    rules = std::move(next);
    return changed;
}
}  // namespace

QSSTATUS CProject::GetRegularSDFFloodFillOption(CMapLongToOb& map) const { return FFGetRules(m_sdfFloodFill, map); }
QSSTATUS CProject::GetInterpolateSDFFloodFillOption(CMapLongToOb& map) const {
    return FFGetRules(m_interpFloodFill, map);
}
QSSTATUS CProject::SetRegularSDFFloodFillOption(const CMapLongToOb& map) {
    if (FFSetRules(m_sdfFloodFill, map)) SetModifiedFlag(true);
    return qsk::kOk;
}
QSSTATUS CProject::SetInterpolateSDFFloodFillOption(const CMapLongToOb& map) {
    if (FFSetRules(m_interpFloodFill, map)) SetModifiedFlag(true);
    return qsk::kOk;
}

// True only for an id that holds a rule other than NONE.
bool CProject::IsSDFSetWithFloodFill(QSID idWithLayer) const {
    auto it = m_sdfFloodFill.find(idWithLayer);
    return it != m_sdfFloodFill.end() && it->second.GetType() != CKDVSDFFloodFillOption::NONE;
}

// Resolves an id with a layer to an exhibit. It returns the exhibit with that id directly; when
// the id names a table, it returns the first exhibit, in ForEachObject order on the same layer,
// whose source id with that layer equals id. Returns null for a layer outside 1..kLayerCount or
// when nothing matches.
CExhibit* CProject::FloodFillTarget(QSID id) const {
    const unsigned short layer = GetIDLayer(id);
    if (layer < 1 || layer > kLayerCount) return nullptr;
    if (auto* ex = dynamic_cast<CExhibit*>(FindObject(id, layer))) return ex;
    // A table: the first exhibit made from it.
    CExhibit* found = nullptr;
    ForEachObject([&](QSID, unsigned short l, CFormula* obj) {
        auto* ex = dynamic_cast<CExhibit*>(obj);
        if (found || !ex || l != layer) return;
        QSID src = ex->GetSourceID();
        SetIDLayer(src, layer);
        if (src == id) found = ex;
    });
    return found;
}

// Returns the given ids unchanged, or else every exhibit on a layer of 1 or more, each id carrying
// its layer.
std::vector<QSID> CProject::FloodFillTargets(const QSIDArray* ids) const {
    if (ids) return *ids;
    std::vector<QSID> all;
    ForEachObject([&](QSID baseId, unsigned short layer, CFormula* obj) {
        if (!dynamic_cast<CExhibit*>(obj) || layer < 1) return;
        QSID id = baseId;
        SetIDLayer(id, layer);
        all.push_back(id);
    });
    return all;
}

// Runs every stored selection rule in map order. Interpolated fills go to
// FloodFillInterpolatedSDF, and any other type except SDF_SELECTED fails. Progress is reported
// before each rule, and a cancellation stops the loop. Each exhibit's status goes to outcome,
// whose status is returned, or kNoRule when no rule other than NONE existed and nothing failed.
QSSTATUS CProject::FloodFillSDF(IFloodFillProgress* progress, ENUM_SDF_TYPE type) {
    if (type == SDF_INTERPOLATED) return FloodFillInterpolatedSDF(progress, 0);
    if (type != SDF_SELECTED) return qsk::kFail;
    std::uint16_t numDev = 0, firstAge = 0;
    PRDLENGTH devLen = PRD_YEAR;
    GetInfoDevPrd(numDev, devLen, firstAge);
    const qsff::ExhibitContext ctx{devLen, firstAge, GetIncludesPrior()};
    std::map<std::string, std::unique_ptr<CFSLib>> libraries;  // one load per library and run
    const int total = static_cast<int>(m_sdfFloodFill.size());
    int done = 0, ruled = 0;
    qsff::FillOutcome outcome(progress);
    for (const auto& [id, rule] : m_sdfFloodFill) {
        KernelPulse();
        CExhibit* ex = FloodFillTarget(id);
        if (progress) {
            if (progress->IsFloodFillCancelled()) {
                outcome.Cancel();
                break;
            }
            progress->OnFloodFillStep(done, total, ex ? ex->GetIDLongName() : std::string());
        }
        ++done;
        if (rule.GetType() == CKDVSDFFloodFillOption::NONE) continue;
        ++ruled;
        if (!ex) {
            // The rule outlived its exhibit.
            outcome.Fail(std::string(), qsk::kUnknownId);
            continue;
        }
        const CFactorSet* set = nullptr;
        if (rule.GetType() == CKDVSDFFloodFillOption::FACTOR_SET) {
            // Each library is loaded at most once per name per run. A library that fails to load
            // is cleared and kept in the cache for later rules that name it.
            auto& lib = libraries[rule.GetDFLData().GetLibraryName()];
            if (!lib) {
                lib = std::make_unique<CFSLib>();
                if (lib->LoadFile(rule.GetDFLData().GetLibraryName()) != qsk::kOk) lib->Clear();
            }
            CFactorSet* found = nullptr;
            lib->GetFactorSet(rule.GetDFLData().GetFactorSetName(), found);
            // A set that cannot be sized to the project's development periods is treated as not
            // found, and FillExhibitSDF then reports kNoSource.
            if (found && !found->CanAdjustSize(numDev, devLen, firstAge, 0, 0, 1)) found = nullptr;
            set = found;
        }
        qsff::FillReport report;
        QSSTATUS st = qsff::FillExhibitSDF(*ex, rule, set, id, ctx, &report);
        // A fill that leaves a selection blank says so.
        if (st == qsk::kOk && !report.blank.empty()) st = qsff::kLeftBlank;
        outcome.Fail(ex->GetIDLongName(), st);
    }
    if (progress) progress->OnFloodFillStep(done, total, std::string());
    // The project is marked modified once any rule was visited, even when every rule was NONE.
    if (done) SetModifiedFlag(true);
    if (ruled == 0 && outcome.Status() == qsk::kOk) return qsff::kNoRule;
    return outcome.Status();
}

namespace {
// Joins column labels for a message. A column with no label is named by its 1-based number, so
// index 4 is named 5.
std::string NameAges(const QSStringArray& labels, const std::vector<int>& cols) {
    std::string text;
    for (int k : cols) {
        if (!text.empty()) text += ", ";
        text += k < static_cast<int>(labels.size()) ? labels[static_cast<std::size_t>(k)] : std::to_string(k + 1);
    }
    return text;
}
}  // namespace

// Fills each target exhibit's selection from one statistic record while keeping the exhibit's
// tail: an existing tail is passed as a specified tail, and no tail as none. Exhibits that cannot
// be filled are skipped. Returns kFail when none was filled, kLeftBlank when any column was left
// blank, and adds one note per affected exhibit to notes.
QSSTATUS CProject::FillProjFromStat(const std::vector<std::uint8_t>& stat, const QSIDArray* ids,
                                    std::vector<std::string>* notes) {
    if (stat.size() < 8) return qsk::kFail;
    std::uint16_t numDev = 0, firstAge = 0;
    PRDLENGTH devLen = PRD_YEAR;
    GetInfoDevPrd(numDev, devLen, firstAge);
    const qsff::ExhibitContext ctx{devLen, firstAge, GetIncludesPrior()};
    CKDVSDFFloodFillOption rule(CKDVSDFFloodFillOption::STATISTICS);
    rule.GetStatData() = CFFStat::FromRecord(stat.data(), stat.size());
    int filled = 0;
    bool leftBlank = false;
    QSStringArray labels;
    for (QSID id : FloodFillTargets(ids)) {
        KernelPulse();
        CExhibit* ex = FloodFillTarget(id);
        CDataObject* sdf = nullptr;
        if (!ex || ex->GetSDFObject(sdf) != 0 || !sdf) continue;
        // The statistic has no tail: the one the user selected stays.
        std::uint16_t rows = 0, cols = 0;
        sdf->GetMaxRowsCols(rows, cols);
        double tail = 0;
        std::uint8_t flags = 0;
        const bool hasTail = cols > 0 && sdf->GetAt(0, cols - 1, tail, flags) == 0 && (flags & CDataObject::CF_VALUE);
        CKDVSDFFloodFillOption r = rule;
        r.GetStatData().GetTailFactor().m_type = hasTail ? CFFTailOption::SPECIFIED : CFFTailOption::NONE;
        r.GetStatData().GetTailFactor().m_specified = hasTail ? tail : 1.0;
        qsff::FillReport report;
        if (qsff::FillExhibitSDF(*ex, r, nullptr, id, ctx, &report) != qsk::kOk) continue;
        ++filled;
        if (report.blank.empty() && report.fellBack.empty()) continue;
        // Labels are fetched once, and only when the first note is needed.
        if (labels.empty()) {
            std::string caption;
            m_display.Labels(m_periods, LBL_EXHIBIT, labels, caption);
        }
        std::string layer;
        GetNameLayer(layer, GetIDLayer(id));
        const std::string name = ex->GetIDLongName() + (layer.empty() ? std::string() : " (" + layer + ")");
        if (!report.blank.empty()) {
            leftBlank = true;
            if (notes)
                notes->push_back(name + ": " + NameAges(labels, report.blank) +
                                 " left blank: the statistic has no factor there.");
        }
        if (!report.fellBack.empty() && notes)
            notes->push_back(name + ": " + NameAges(labels, report.fellBack) +
                             " hold the average of the factors there are: too few for the statistic (see the cell notes).");
    }
    if (filled) SetModifiedFlag(true);
    if (!filled) return qsk::kFail;
    return leftBlank ? qsff::kLeftBlank : qsk::kOk;
}

// Fills every target from one factor set, refused when the set cannot be sized to the project.
// Returns kNoSource when no exhibit was filled.
QSSTATUS CProject::FillProjFromFS(const CFactorSet& set, const QSIDArray* ids) {
    std::uint16_t numDev = 0, firstAge = 0;
    PRDLENGTH devLen = PRD_YEAR;
    GetInfoDevPrd(numDev, devLen, firstAge);
    if (!set.CanAdjustSize(numDev, devLen, firstAge, 0, 0, 1)) return qsk::kFail;
    const qsff::ExhibitContext ctx{devLen, firstAge, GetIncludesPrior()};
    const CKDVSDFFloodFillOption rule(CKDVSDFFloodFillOption::FACTOR_SET);
    int filled = 0;
    for (QSID id : FloodFillTargets(ids)) {
        KernelPulse();
        CExhibit* ex = FloodFillTarget(id);
        if (!ex) continue;
        // Rows are kept under the exhibit's own id.
        QSID key = ex->GetIDNum();
        SetIDLayer(key, GetIDLayer(id));
        if (qsff::FillExhibitSDF(*ex, rule, &set, key, ctx) == qsk::kOk) ++filled;
    }
    if (filled) SetModifiedFlag(true);
    return filled ? qsk::kOk : qsff::kNoSource;
}

QSSTATUS CProject::FillFSFromProj(CFactorSet& set, const QSIDArray* ids) {
    std::uint16_t numDev = 0, firstAge = 0;
    PRDLENGTH devLen = PRD_YEAR;
    GetInfoDevPrd(numDev, devLen, firstAge);
    if (!set.CanAdjustSize(numDev, devLen, firstAge, 0, 0, 1)) return qsk::kFail;
    // Works on a copy, so set changes only when at least one row was copied; with none copied, set
    // stays as given and kNoSource is returned.
    CFactorSet next = set;
    int copied = 0;
    for (QSID id : FloodFillTargets(ids)) {
        KernelPulse();
        CExhibit* ex = FloodFillTarget(id);
        CDataObject* sdf = nullptr;
        if (!ex || ex->GetSDFObject(sdf) != 0 || !sdf) continue;
        QSID key = ex->GetIDNum();
        SetIDLayer(key, GetIDLayer(id));
        if (next.SetDF(key, ex->GetIDLongName(), *sdf) == qsk::kOk) ++copied;
    }
    if (!copied) return qsff::kNoSource;
    set = next;
    return qsk::kOk;
}
