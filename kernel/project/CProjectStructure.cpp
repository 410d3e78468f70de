// Structure operations of CProject: evaluations, exposure and development
// periods, compression, and the copies between current and historical
// ultimates. Each validates first and changes nothing on a failure.
#include <algorithm>
#include <cmath>

#include "CExhibit.h"
#include "CProject.h"
#include "CellKey.h"

namespace {
void ShiftFirstPeriod(QSStructure& s, int months) { ProjectPeriods::ShiftFirstPeriod(s, months); }
}  // namespace

// Snapshots every data object's cells, then reshapes periods and objects. It then rebuilds each
// cell from the old cells that cells(vectorType, row, col) lists. Listed cells flagged CF_VALUE
// are summed. Marks and notes carry over only from a single source. Calculated objects end up
// entirely blank.
void CProject::Restructure(const QSStructure& ns, const CellSourceFn& cells, const std::vector<double>* newDates,
                           const std::vector<int>* newAges) {
    struct OldCells {
        CDataObject* obj;
        std::uint16_t cols;
        std::vector<double> values;
        std::vector<std::uint8_t> flags;
        std::map<std::uint32_t, std::string> notes;
    };
    // The snapshot must precede Reshape and ApplyShapes, which change every object's dimensions.
    std::vector<OldCells> old;
    for (auto& [id, e] : m_store)
        for (auto& inst : e.inst)
            if (auto* d = dynamic_cast<CDataObject*>(inst.get())) {
                std::uint16_t r = 0, c = 0;
                d->GetMaxRowsCols(r, c);
                // Only the old column count is kept; an old cell is found at flat index orow *
                // cols + ocol.
                old.push_back({d, c, d->Values(), d->Flags(), d->GetNotes()});
            }
    // With the same development structure (newAges) the cells' ages and the labels carry over.
    m_periods.Reshape(ns, newDates, newAges);
    ApplyShapes();
    for (OldCells& o : old) {
        CDataObject* d = o.obj;
        std::uint16_t rows = 0, cols = 0;
        d->GetMaxRowsCols(rows, cols);
        // Cells start as 0.0 and CF_BLANK, so invalid locations and cells without a valued source
        // stay blank.
        std::vector<double> values(static_cast<std::size_t>(rows) * cols, 0.0);
        std::vector<std::uint8_t> flags(values.size(), CDataObject::CF_BLANK);
        std::map<std::uint32_t, std::string> notes;
        if (!d->IsCalculated()) {
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c) {
                    if (!d->LocationIsValid(r, c)) continue;
                    const auto src = cells(d->GetVectorType(), r, c);
                    double sum = 0.0;
                    bool any = false;
                    std::uint8_t marks = 0;
                    for (auto [orow, ocol] : src) {
                        const std::size_t oi = static_cast<std::size_t>(orow) * o.cols + ocol;
                        // Sources outside the old grid are ignored: negative indexes, columns past
                        // the old width, or flat indexes past the old data.
                        if (orow < 0 || ocol < 0 || ocol >= o.cols || oi >= o.flags.size()) continue;
                        // For example, sources valued 10 and 5 give 15 with CF_VALUE. If no source
                        // is valued, the cell is 0 and CF_BLANK.
                        if (o.flags[oi] & CDataObject::CF_VALUE) {
                            sum += o.values[oi];
                            any = true;
                        }
                        // When several cells merge, no single one's marks would be right, so marks
                        // copy only from a lone source.
                        if (src.size() == 1) marks = o.flags[oi] & ~(CDataObject::CF_VALUE | CDataObject::CF_BLANK);
                    }
                    const std::size_t ni = static_cast<std::size_t>(r) * cols + c;
                    values[ni] = any ? sum : 0.0;
                    flags[ni] = static_cast<std::uint8_t>(marks | (any ? CDataObject::CF_VALUE : CDataObject::CF_BLANK));
                    if (src.size() == 1) {
                        // Notes are keyed by packed CellKey and move from the old location to the
                        // new one.
                        auto it = o.notes.find(CellKey{src[0].first, src[0].second}.Packed());
                        if (it != o.notes.end()) notes[CellKey{r, c}.Packed()] = it->second;
                    }
                }
        }
        d->ReplaceCells(std::move(values), std::move(flags), std::move(notes));
    }
    CFormula::PropagateLayoutChange(m_store.EnteredInstances(m_periods.Structure().calc1, m_periods.Structure().calc2));
    NotifyAllObjects(XR_LAYOUT);
    m_modified = true;
}

// New row r reads old row rowMap[r] and new column c reads old column colMap[c]. A -1 or an index
// past a map gives a blank cell. Row vectors always read old row 0, and column vectors old column
// 0.
void CProject::RestructureByMaps(const QSStructure& ns, const std::vector<int>& rowMap, const std::vector<int>& colMap) {
    const bool sameDev = ns.devLength == m_periods.Structure().devLength && ns.firstDevAge == m_periods.Structure().firstDevAge;
    // Extended stair ages are passed on only when the development length and the first age are
    // unchanged. Otherwise Reshape gets nullptr.
    const std::vector<int> ages = ProjectPeriods::ExtendAges(m_periods.StairAges(), ns.numDev, ns.devLength);
    Restructure(ns, [&](int vt, int r, int c) -> std::vector<std::pair<int, int>> {
        const int orow = vt == CDataObject::VT_ROW ? 0 : (r < static_cast<int>(rowMap.size()) ? rowMap[r] : -1);
        const int ocol = vt == CDataObject::VT_COLUMN ? 0 : (c < static_cast<int>(colMap.size()) ? colMap[c] : -1);
        if (orow < 0 || ocol < 0) return {};
        return {{orow, ocol}};
    }, nullptr, sameDev ? &ages : nullptr);
}

QSSTATUS CProject::RedimProj(std::uint16_t numExp, PRDLENGTH expLength, std::uint16_t firstYear,
                             std::uint16_t firstInterval, std::uint16_t numDev, PRDLENGTH devLength,
                             std::uint16_t firstDevAge, LAYERNAMES calc1, LAYERNAMES calc2, int prior) {
    // Starts from the current structure. prior changes only when prior is 0 or 1, and evalExtra is
    // reset to 0.
    QSStructure ns = m_periods.Structure();
    if (prior == 0 || prior == 1) ns.prior = prior == 1;
    ns.numExp = numExp;
    ns.expLength = expLength;
    ns.firstYear = firstYear;
    ns.firstInterval = firstInterval;
    ns.numDev = numDev;
    ns.devLength = devLength;
    ns.firstDevAge = firstDevAge;
    ns.calc1 = calc1;
    ns.calc2 = calc2;
    ns.evalExtra = 0;
    const QSSTATUS st = ValidateStructure(ns);
    if (st != qsk::kOk) return st;
    // The growth limit applies only after the first call has created the project.
    if (m_created && !ProjectPeriods::WithinGrowthLimit(m_periods.Structure(), ns)) return qsk::kFail;
    // The first call shapes the periods and builds the template without restructuring any cells.
    if (!m_created) {
        m_periods.Reset(ns);
        m_display.SetDatesFormat(m_periods.DefaultDatesFormat());
        m_display.SetPeriodLabel("Year");
        BuildTemplate();
        m_created = true;
        return qsk::kOk;
    }
    // Existing rows and columns keep their index, and added ones map to -1 and start blank. A
    // shrink drops the trailing ones.
    std::vector<int> rowMap(numExp), colMap(numDev);
    for (int r = 0; r < numExp; ++r) rowMap[r] = r < m_periods.Structure().numExp ? r : -1;
    for (int c = 0; c < numDev; ++c) colMap[c] = c < m_periods.Structure().numDev ? c : -1;
    const bool relationsChange = ns.calc1 != m_periods.Structure().calc1 || ns.calc2 != m_periods.Structure().calc2;
    RestructureByMaps(ns, rowMap, colMap);
    // Layer relations are reapplied only when calc1 or calc2 changed, after the cells are rebuilt.
    if (relationsChange) ApplyLayerRelations();
    m_display.SetDatesFormat(m_periods.DefaultDatesFormat());
    return qsk::kOk;
}

QSSTATUS CProject::AdoptPeriods(const QSStructure& ns, const std::vector<double>& dates,
                                const std::vector<int>& labelAges, const std::vector<int>& stairAges) {
    // Any size mismatch between the vectors and ns, or an invalid ns, fails before anything
    // changes.
    if (ValidateStructure(ns) != qsk::kOk || dates.size() != ns.numExp || labelAges.size() != ns.numDev ||
        stairAges.size() != ns.numDev)
        return qsk::kFail;
    const QSStructure& os = m_periods.Structure();
    const std::vector<double>& oldDates = m_periods.Dates();
    const std::vector<int>& oldAges = m_periods.StairAges();
    std::vector<int> rowMap(ns.numExp, -1), colMap(ns.numDev, -1);
    for (int r = 0; r < ns.numExp; ++r) {
        // The all-prior row has no period of its own: it matches the other's.
        if (ns.prior && r == 0) {
            if (os.prior) rowMap[0] = 0;
            continue;
        }
        // A new row takes the first old non-prior row whose date differs by less than 0.5. For
        // example, 45000.0 matches 45000.3 but not 45001.
        for (int o = os.prior ? 1 : 0; o < os.numExp && o < static_cast<int>(oldDates.size()); ++o)
            if (std::abs(oldDates[o] - dates[r]) < 0.5) {
                rowMap[r] = o;
                break;
            }
    }
    // Columns match by stair age only when devLength is unchanged; otherwise every column starts
    // blank.
    if (ns.devLength == os.devLength)
        for (int c = 0; c < ns.numDev; ++c)
            for (int o = 0; o < static_cast<int>(oldAges.size()); ++o)
                if (oldAges[o] == stairAges[c]) {
                    colMap[c] = o;
                    break;
                }
    const bool relationsChange = ns.calc1 != os.calc1 || ns.calc2 != os.calc2;
    const bool lengthChange = ns.expLength != os.expLength;
    Restructure(ns, [&](int vt, int r, int c) -> std::vector<std::pair<int, int>> {
        const int orow = vt == CDataObject::VT_ROW ? 0 : (r < static_cast<int>(rowMap.size()) ? rowMap[r] : -1);
        const int ocol = vt == CDataObject::VT_COLUMN ? 0 : (c < static_cast<int>(colMap.size()) ? colMap[c] : -1);
        if (orow < 0 || ocol < 0) return {};
        return {{orow, ocol}};
    }, &dates, &stairAges);
    // Reshape got stairAges; the displayed label ages are set separately afterwards.
    m_periods.SetAges(labelAges);
    if (relationsChange) ApplyLayerRelations();
    if (lengthChange) m_display.SetDatesFormat(m_periods.DefaultDatesFormat());
    NotifyAllObjects(XR_LAYOUT);
    return qsk::kOk;
}

int CProject::GetEvaluationCount() const {
    // Integer division counts whole periods in evalExtra. For example, numExp 11 with prior,
    // evalExtra 24 and expLength 12 gives 10 + 2 = 12.
    return (m_periods.Structure().numExp - (m_periods.Structure().prior ? 1 : 0)) + m_periods.Structure().evalExtra / m_periods.Structure().expLength;
}

QSSTATUS CProject::GetStructureAfterNewEvaluation(int growRows, int growColumns, int count, QSStructure& ns) const {
    if (count < 1) return qsk::kFail;
    ns = m_periods.Structure();
    // Each step adds a row, or adds expLength months to evalExtra when growRows is 0; growColumns
    // also adds a column. For example, expLength 12 with count 2 and no row growth gives evalExtra
    // 24.
    for (int i = 0; i < count; ++i) {
        if (growRows) ++ns.numExp;
        else ns.evalExtra = static_cast<std::uint16_t>(ns.evalExtra + ns.expLength);
        if (growColumns) ++ns.numDev;
    }
    // ns is already overwritten when this check fails.
    if (ValidateStructure(ns) != qsk::kOk || ns.evalExtra > 1200 ||
        !ProjectPeriods::WithinGrowthLimit(m_periods.Structure(), ns))
        return qsk::kFail;
    return qsk::kOk;
}

QSSTATUS CProject::AppendNewEvaluation(int& growRows, int& growColumns, int& clearSelected, int& count) {
    QSStructure ns;
    if (GetStructureAfterNewEvaluation(growRows, growColumns, count, ns) != qsk::kOk) return qsk::kFail;
    // Rows and columns keep their index, and the added ones start blank.
    std::vector<int> rowMap(ns.numExp), colMap(ns.numDev);
    for (int r = 0; r < ns.numExp; ++r) rowMap[r] = r < m_periods.Structure().numExp ? r : -1;
    for (int c = 0; c < ns.numDev; ++c) colMap[c] = c < m_periods.Structure().numDev ? c : -1;
    // Dates are saved before the restructure so entered dates of the existing rows can be put back
    // over Reshape's.
    const std::vector<double> keepDates = m_periods.Dates();
    RestructureByMaps(ns, rowMap, colMap);
    // Entered dates of existing periods stay.
    std::vector<double> dates = m_periods.Dates();
    for (std::size_t i = 0; i < keepDates.size() && i < dates.size(); ++i) dates[i] = keepDates[i];
    m_periods.SetDates(std::move(dates));
    if (clearSelected) {
        // Selected factors and method variables start afresh for the new evaluation.
        // The user's own tables (indexes from 501) hold entered data, never
        // selections, so they are kept.
        for (auto& [id, e] : m_store) {
            const int index = GetIDIndex(id);
            // A method variable has DO type 1 or 2 and data type 0. Its index is above 103 and
            // below kFirstUserIndex, and it is outside kNodeAdjustments. Only these and kCatSDF
            // entries are cleared, and only their non-calculated instances.
            const bool methodVar = (GetIDDOType(id) == 1 || GetIDDOType(id) == 2) && GetIDDataType(id) == 0 &&
                                   index > 103 && index < qsk::kFirstUserIndex && e.subgroup != qsk::kNodeAdjustments;
            if (!methodVar && e.subgroup != qsk::kCatSDF) continue;
            for (auto& inst : e.inst)
                if (auto* d = dynamic_cast<CDataObject*>(inst.get()); d && !d->IsCalculated()) d->RemoveAll();
        }
    }
    return qsk::kOk;
}

// A cell holds something if it has CF_VALUE, CF_NOTAVAIL or a note. A failing GetAt counts as
// empty. Calculated objects and vector types other than row and triangle are not checked.
bool CProject::DevelopmentColumnHoldsNothing(int col, const std::vector<std::uint16_t>& rowLengths) const {
    const auto holds = [](const CDataObject& d, int r, int c) {
        double v = 0;
        std::uint8_t f = 0;
        if (d.GetAt(r, c, v, f) != qsk::kOk) return false;
        return (f & (CDataObject::CF_VALUE | CDataObject::CF_NOTAVAIL)) != 0 || d.DoesCellHaveNote(r, c);
    };
    for (const auto& [id, e] : m_store)
        for (const auto& inst : e.inst) {
            if (auto* ex = dynamic_cast<CExhibit*>(inst.get())) {
                CDataObject* sdf = nullptr;
                // An exhibit's SDF object is checked at row 0, column col - 1, and column 0 skips
                // the check.
                if (col > 0 && ex->GetSDFObject(sdf) == qsk::kOk && sdf && holds(*sdf, 0, col - 1)) return false;
                continue;
            }
            const auto* d = dynamic_cast<const CDataObject*>(inst.get());
            if (!d || d->IsCalculated()) continue;
            std::uint16_t rows = 0, cols = 0;
            d->GetMaxRowsCols(rows, cols);
            if (col >= cols) continue;
            switch (d->GetVectorType()) {
            case CDataObject::VT_ROW:
                if (holds(*d, 0, col)) return false;
                break;
            case CDataObject::VT_TRIANGLE:
                // Only cells the new staircase keeps (the all-prior row's).
                for (int r = 0; r < rows && r < static_cast<int>(rowLengths.size()); ++r)
                    if (col < rowLengths[static_cast<std::size_t>(r)] && holds(*d, r, col)) return false;
                break;
            default: break;
            }
        }
    return true;
}

QSSTATUS CProject::RemoveLastEvaluation(int& count) {
    if (count < 1) return qsk::kFail;
    const QSStructure before = m_periods.Structure();
    QSStructure ns = before;
    for (int i = 0; i < count; ++i) {
        // Each step first takes back one whole expLength of evalExtra. Failing that, it drops the
        // newest row while more than one non-prior row remains. Otherwise it fails with nothing
        // changed.
        if (ns.evalExtra >= ns.expLength) ns.evalExtra = static_cast<std::uint16_t>(ns.evalExtra - ns.expLength);
        else if (ns.numExp - (ns.prior ? 1 : 0) > 1) --ns.numExp;
        else return qsk::kFail;
    }
    if (ValidateStructure(ns) != qsk::kOk) return qsk::kFail;
    // A new evaluation appended with its development column is undone with
    // it: the development columns the oldest period no longer reaches, beyond
    // those it did not reach before, go too when they hold nothing. Without
    // this the column stays with a blank selection in front of the tail, and
    // every age-to-ultimate factor (and ultimate) through it is blank.
    const int surplusBefore = std::max(0, before.numDev - m_periods.OldestReach(before));
    // For example, 10 columns with the oldest reach 8 before gives a surplus of 2. A reach of 7
    // afterwards gives drop = 10 - 7 - 2 = 1.
    const int drop = std::max(0, ns.numDev - m_periods.OldestReach(ns) - surplusBefore);
    // A copy lets each candidate's staircase be checked without touching m_periods.
    ProjectPeriods periods = m_periods;
    // Columns go from the right one at a time and at least one is kept. The loop stops at the
    // first column holding something or at an invalid structure.
    for (int dropped = 0; dropped < drop && ns.numDev > 1; ++dropped) {
        periods.SetStructure(ns);
        if (!DevelopmentColumnHoldsNothing(ns.numDev - 1, periods.Staircase())) break;
        QSStructure fewer = ns;
        --fewer.numDev;
        if (ValidateStructure(fewer) != qsk::kOk) break;
        ns = fewer;
    }
    std::vector<int> rowMap(ns.numExp), colMap(ns.numDev);
    for (int r = 0; r < ns.numExp; ++r) rowMap[r] = r;
    for (int c = 0; c < ns.numDev; ++c) colMap[c] = c;
    // ns.numExp never grows here, so the first ns.numExp saved dates exist.
    const std::vector<double> keepDates(m_periods.Dates().begin(), m_periods.Dates().begin() + ns.numExp);
    RestructureByMaps(ns, rowMap, colMap);
    m_periods.SetDates(keepDates);
    return qsk::kOk;
}

QSSTATUS CProject::AppendExposurePeriod(int& count, int kind) {
    if (count < 1 || (kind != 0 && kind != 2)) return qsk::kFail;
    // Kind 0 adds one prior row, only when none exists. Kind 2 adds count older periods.
    if (kind == 0 && (m_periods.Structure().prior || count != 1)) return qsk::kFail;
    QSStructure ns = m_periods.Structure();
    const int prior = m_periods.Structure().prior ? 1 : 0;
    ns.numExp = static_cast<std::uint16_t>(ns.numExp + count);
    if (kind == 0) ns.prior = true;
    // The first period moves back count * expLength months, so the existing periods keep their
    // dates.
    ShiftFirstPeriod(ns, -count * ns.expLength);
    if (ValidateStructure(ns) != qsk::kOk || !ProjectPeriods::WithinGrowthLimit(m_periods.Structure(), ns))
        return qsk::kFail;
    // New rows stand before the oldest period (after the prior row), or are
    // the new prior row itself.
    const int insertAt = kind == 0 ? 0 : prior;
    std::vector<int> rowMap(ns.numExp), colMap(ns.numDev);
    for (int r = 0; r < ns.numExp; ++r)
        rowMap[r] = r < insertAt ? r : (r < insertAt + count ? -1 : r - count);
    for (int c = 0; c < ns.numDev; ++c) colMap[c] = c;
    RestructureByMaps(ns, rowMap, colMap);
    return qsk::kOk;
}

QSSTATUS CProject::RemoveExposurePeriod(int& count, int kind) {
    if (count < 1 || (kind != 1 && kind != 2)) return qsk::kFail;
    // Kind 1 removes the existing prior row, exactly one. Kind 2 removes count oldest periods and
    // must leave at least one.
    if (kind == 1 && (!m_periods.Structure().prior || count != 1)) return qsk::kFail;
    const int prior = m_periods.Structure().prior ? 1 : 0;
    if (kind == 2 && m_periods.Structure().numExp - prior - count < 1) return qsk::kFail;
    QSStructure ns = m_periods.Structure();
    ns.numExp = static_cast<std::uint16_t>(ns.numExp - count);
    if (kind == 1) ns.prior = false;
    ShiftFirstPeriod(ns, count * ns.expLength);
    if (ValidateStructure(ns) != qsk::kOk) return qsk::kFail;
    const int removeAt = kind == 1 ? 0 : prior;
    std::vector<int> rowMap(ns.numExp), colMap(ns.numDev);
    // For example, with a prior row and count 2, rowMap is {0, 3, 4, ...}, so old rows 1 and 2 are
    // dropped.
    for (int r = 0; r < ns.numExp; ++r) rowMap[r] = r < removeAt ? r : r + count;
    for (int c = 0; c < ns.numDev; ++c) colMap[c] = c;
    RestructureByMaps(ns, rowMap, colMap);
    return qsk::kOk;
}

QSSTATUS CProject::AppendDevelopmentPeriod(int& count) {
    if (count < 1) return qsk::kFail;
    QSStructure ns = m_periods.Structure();
    ns.numDev = static_cast<std::uint16_t>(ns.numDev + count);
    if (ValidateStructure(ns) != qsk::kOk || !ProjectPeriods::WithinGrowthLimit(m_periods.Structure(), ns))
        return qsk::kFail;
    std::vector<int> rowMap(ns.numExp), colMap(ns.numDev);
    for (int r = 0; r < ns.numExp; ++r) rowMap[r] = r;
    // New columns are appended on the right and start blank, and dates are restored after the
    // restructure.
    for (int c = 0; c < ns.numDev; ++c) colMap[c] = c < m_periods.Structure().numDev ? c : -1;
    const std::vector<double> keepDates = m_periods.Dates();
    RestructureByMaps(ns, rowMap, colMap);
    m_periods.SetDates(keepDates);
    return qsk::kOk;
}

QSSTATUS CProject::CompressRows(int newLength, int& startRow, int& stopRow, int& ratio) {
    const int e = m_periods.Structure().expLength;
    // Returns 1 for a length that is not 3, 6 or 12, or is not a larger multiple of the current
    // length. A given ratio that disagrees also returns 1. Success returns 0 and sets the outputs.
    if ((newLength != 3 && newLength != 6 && newLength != 12) || newLength <= e || newLength % e) return 1;
    const int r = newLength / e;
    if (ratio != 0 && ratio != r) return 1;
    const int prior = m_periods.Structure().prior ? 1 : 0;
    const int periods = m_periods.Structure().numExp - prior;
    // For example, expLength 3 compressed to 12 gives r 4. Ten periods leave missing 2, and the
    // call returns 3. A prior row with one missing returns 2000.
    const int missing = (r - periods % r) % r;
    if (missing) return (prior && missing == 1) ? 2000 : static_cast<QSSTATUS>(missing + 1);
    QSStructure ns = m_periods.Structure();
    ns.numExp = static_cast<std::uint16_t>(prior + periods / r);
    ns.expLength = static_cast<PRDLENGTH>(newLength);
    // Groups keep the start date of their oldest period.
    std::vector<double> dates;
    if (prior) dates.push_back(m_periods.Dates()[0]);
    for (int g = 0; g < periods / r; ++g) dates.push_back(m_periods.Dates()[prior + g * r]);
    const CHDate firstDate(dates[0]);
    ns.firstYear = static_cast<std::uint16_t>(firstDate.Year());
    // For example, newLength 6 with a July start gives (7 - 1) / 6 + 1 = 2.
    ns.firstInterval = static_cast<std::uint16_t>((firstDate.Month() - 1) / newLength + 1);
    if (ValidateStructure(ns) != qsk::kOk) return 1;
    const std::vector<int> ages = m_periods.StairAges();
    auto colAtAge = [&](int age) {
        // The newest column at or before the age (cumulative values hold between ages).
        int best = -1;
        for (int c = 0; c < static_cast<int>(ages.size()); ++c)
            if (ages[c] <= age) best = c;
        return best;
    };
    // Each new row sums the r old rows of its group. Row vectors and the prior row map one to one.
    Restructure(ns, [&](int vt, int row, int col) -> std::vector<std::pair<int, int>> {
        if (vt == CDataObject::VT_ROW) return {{0, col}};
        if (prior && row == 0) return {{0, vt == CDataObject::VT_COLUMN ? 0 : col}};
        const int g = row - prior;
        std::vector<std::pair<int, int>> src;
        for (int k = 0; k < r; ++k) {
            const int orow = prior + g * r + k;
            if (vt == CDataObject::VT_COLUMN) {
                src.emplace_back(orow, 0);
                continue;
            }
            // Period k of the group starts k periods later: at the group's age
            // a it is a - k * e months old.
            const int oc = colAtAge(ages[col] - k * e);
            if (oc >= 0) src.emplace_back(orow, oc);
        }
        return src;
    }, &dates, &ages);
    m_display.SetDatesFormat(m_periods.DefaultDatesFormat());
    startRow = 0;
    stopRow = ns.numExp - 1;
    ratio = r;
    return 0;
}

QSSTATUS CProject::CompressColumns(int newLength, int leaveFirst, int& count) {
    const int d = m_periods.Structure().devLength;
    // Returns 1 for a bad length, no kept columns or an invalid structure. Returns 2 when fewer
    // columns remain than exposure rows. Success returns 0 with count set to 1.
    if ((newLength != 3 && newLength != 6 && newLength != 12) || newLength <= d || newLength % d) return 1;
    std::vector<int> keep;
    for (int c = 0; c < m_periods.Structure().numDev; ++c)
        if (m_periods.StairAges()[c] % newLength == 0 || (leaveFirst && c == 0)) keep.push_back(c);
    if (keep.empty()) return 1;
    if (static_cast<int>(keep.size()) < m_periods.Structure().numExp) return 2;
    QSStructure ns = m_periods.Structure();
    ns.numDev = static_cast<std::uint16_t>(keep.size());
    ns.devLength = static_cast<PRDLENGTH>(newLength);
    ns.firstDevAge = static_cast<std::uint16_t>(m_periods.StairAges()[keep[0]]);
    if (ValidateStructure(ns) != qsk::kOk) return 1;
    std::vector<int> ages, labels;
    for (int c : keep) {
        ages.push_back(m_periods.StairAges()[c]);
        labels.push_back(m_periods.Ages()[c]);
    }
    std::vector<int> rowMap(ns.numExp);
    for (int r = 0; r < ns.numExp; ++r) rowMap[r] = r;
    const std::vector<double> dates = m_periods.Dates();
    Restructure(ns, [&](int vt, int row, int col) -> std::vector<std::pair<int, int>> {
        if (vt == CDataObject::VT_COLUMN) return {{row, 0}};
        // Each new column reads its kept old column keep[col]; row vectors read row 0.
        return {{vt == CDataObject::VT_ROW ? 0 : row, keep[col]}};
    }, &dates, &ages);
    m_periods.SetAges(labels);
    count = 1;
    return 0;
}

QSSTATUS CProject::CopyCurrentUltimatesToHistoricalUltimates(int /*growRows*/) { return CopyUltimates(true); }

QSSTATUS CProject::CopyHistoricalUltimatesToCurrentUltimates(int /*flag*/) { return CopyUltimates(false); }

// Copies the selected ultimates over the historical ones (or back), table by
// table on every entered layer; the target keeps its own notes.
QSSTATUS CProject::CopyUltimates(bool toHistorical) {
    // Pair k links selected ultimate k with historical ultimate k.
    std::vector<CFormula*> changed;
    for (int k = 0; k < kUltimateCount; ++k) {
        const QSID sel = MakeID(1, 1, 0, 0, kFirstSelectedUltimate + k);
        const QSID hist = MakeID(1, 1, 0, 0, kFirstHistoricalUltimate + k);
        for (unsigned short l = 1; l <= kLayerCount; ++l) {
            if (IsLayerCalculated(l)) continue;
            CDataObject* from = FindDataObject(toHistorical ? sel : hist, l);
            CDataObject* to = FindDataObject(toHistorical ? hist : sel, l);
            // Calculated layers, missing objects and pairs of different sizes are skipped
            // silently, and the result is still kOk.
            if (!from || !to || from->Values().size() != to->Values().size()) continue;
            to->ReplaceCells(from->Values(), from->Flags(), to->GetNotes());
            // Each target is notified on its own, then all are propagated together once every copy
            // is done.
            to->NotifyAll(XR_RELOAD, 0);
            changed.push_back(to);
        }
    }
    CFormula::PropagateChanges(changed);
    m_modified = true;
    return qsk::kOk;
}

bool CProject::HasHistoricalUltimates() const {
    for (int k = 0; k < kUltimateCount; ++k)
        for (unsigned short l = 1; l <= kLayerCount; ++l)
            if (IDHasData(MakeID(1, 1, 0, 0, kFirstHistoricalUltimate + k), l)) return true;
    return false;
}
