/*
 * Holds a list of column statistics (averages, linear trends and exponential curves) decoded from
 * small byte records, and computes each of them for every column of a development factor triangle.
 * SetDefinitions must come first: it fixes which statistics exist, sorts them and sizes the result
 * grid. The CDataObject overload of Compute turns data objects into TriangleRefs and calls the raw
 * Compute, which fills one Cell per statistic and column through qs::calc. The getters then read
 * names, row titles and values from m_defs and m_cells, returning 1 for an index out of range and
 * 0 otherwise.
 */
#include "CStatistics.h"

#include <algorithm>

#include "CDataObject.h"

using qs::calc::ColumnStat;
using qs::calc::StatOptions;
using qs::calc::StatType;
using qs::calc::StatWeights;

namespace {

// Row titles of a trend statistic, indexed by row; the exponential titles differ only in that the
// slope is a percentage.
const char* const kStatsLinearTitles[4] = {"Slope", "Y Intercept", "R squared", "Projected"};
const char* const kStatsExpTitles[4] = {"Slope %", "Y Intercept", "R squared", "Projected"};

// Gives the unit word for a period length; monthly periods are "Mo" in every form, and any other
// length falls back to Interval(s).
std::string StatsUnitWord(int months, bool plural, bool abbreviate) {
    switch (months) {
        case 1: return "Mo";
        case 3: return abbreviate ? (plural ? "Qrtrs" : "Qrtr") : (plural ? "Quarters" : "Quarter");
        case 6: return abbreviate ? (plural ? "Half Yrs" : "Half Yr") : (plural ? "Half Years" : "Half Year");
        case 12: return abbreviate ? (plural ? "Yrs" : "Yr") : (plural ? "Years" : "Year");
        default: return plural ? "Intervals" : "Interval";
    }
}

}  // namespace

// Accepts 8- or 9-byte records only. An unknown type reads as an average (1) and weights above 3
// read as none (0), so no byte value yields an unknown enum. An 8-byte record has no graph byte,
// so includeInGraph stays false.
bool CStatistics::Definition::Decode(const unsigned char* b, size_t count, Definition& d) {
    if (!b || (count != 9 && count != 8)) return false;
    d = Definition{};
    d.order = b[0];
    d.type = (b[1] == 1 || b[1] == 2 || b[1] == 4) ? b[1] : 1;
    d.includeZeros = b[2] != 0;
    d.excludeHighLow = b[3] != 0;
    d.excludeFirst = b[4];
    d.excludeLast = b[5];
    d.useLast = b[6];
    d.weights = b[7] <= 3 ? b[7] : 0;
    d.includeInGraph = count == 9 && b[8] != 0;
    return true;
}

// Always gives the 9-byte form, so an 8-byte record that is decoded and encoded again gains a
// graph byte of 0.
CStatistics::Record CStatistics::Definition::Encode() const {
    return {order,        type,        static_cast<unsigned char>(includeZeros), static_cast<unsigned char>(excludeHighLow),
            excludeFirst, excludeLast, useLast,                                  weights,
            static_cast<unsigned char>(includeInGraph)};
}

// Casts the type and weights bytes straight to the enums; for definitions from Decode these are
// already limited to 1, 2 or 4 and to 0 through 3.
StatOptions CStatistics::Definition::ToOptions() const {
    StatOptions o;
    o.type = static_cast<StatType>(type);
    o.includeZeros = includeZeros;
    o.excludeHighLow = excludeHighLow;
    o.excludeFirst = excludeFirst;
    o.excludeLast = excludeLast;
    o.useLast = useLast;
    o.weights = static_cast<StatWeights>(weights);
    return o;
}

// Joins the words with single spaces. For example, useLast 5, 12-month periods, volume weights, an
// average and excluding high/low, abbreviated, gives "5 Yr Vol Wtd Avg Exc Hi/Lo". The useLast
// count takes the singular unit and the exclusions take the plural.
std::string CStatistics::Definition::Name(int periodMonths, bool abbreviate) const {
    std::vector<std::string> words;
    if (useLast > 0) words.push_back(std::to_string(useLast) + " " + StatsUnitWord(periodMonths, false, abbreviate));
    if (weights == 1) words.push_back(abbreviate ? "Vol Wtd" : "Volume Weighted");
    if (weights == 2) words.push_back(abbreviate ? "Time Wtd" : "Time Weighted");
    if (weights == 3) words.push_back(abbreviate ? "User Wtd" : "User Weighted");
    if (type == 2) words.push_back("Linear Trend:");
    else if (type == 4) words.push_back(abbreviate ? "Exp Curve:" : "Exponential Curve:");
    else words.push_back(abbreviate ? "Avg" : "Average");
    if (includeZeros) words.push_back(abbreviate ? "Inc Zeros" : "Including Zeros");
    if (excludeHighLow) words.push_back(abbreviate ? "Exc Hi/Lo" : "Excluding High/Low");
    if (excludeFirst > 0)
        words.push_back((abbreviate ? "Exc First " : "Excluding First ") + std::to_string(excludeFirst) + " " +
                        StatsUnitWord(periodMonths, true, abbreviate));
    if (excludeLast > 0)
        words.push_back((abbreviate ? "Exc Last " : "Excluding Last ") + std::to_string(excludeLast) + " " +
                        StatsUnitWord(periodMonths, true, abbreviate));
    std::string name;
    for (const std::string& w : words) name += (name.empty() ? "" : " ") + w;
    return name;
}

// Records that do not decode, or whose order is 0, are dropped. stable_sort keeps records of equal
// order as given. The grid is sized with the current m_cols, which the next Compute may change.
void CStatistics::SetDefinitions(const std::vector<Record>& records, int excludePrior, int abbreviate) {
    m_defs.clear();
    for (const Record& r : records) {
        Definition d;
        if (Definition::Decode(r.data(), r.size(), d) && d.order > 0) m_defs.push_back(d);
    }
    std::stable_sort(m_defs.begin(), m_defs.end(),
                     [](const Definition& a, const Definition& b) { return a.order < b.order; });
    m_excludePrior = excludePrior;
    m_abbreviate = abbreviate;
    m_cells.assign(m_defs.size(), std::vector<Cell>(static_cast<size_t>(m_cols)));
}

void CStatistics::Compute(const qs::calc::TriangleRef& f, const qs::calc::TriangleRef* cum,
                          const unsigned char* outliers, const qs::calc::TriangleRef* userWeights,
                          bool hasPriorRow, const std::vector<unsigned char>* columns) {
    const int cols = f.cols > 0 ? f.cols : 0;
    // A columns mask recomputes only its marked columns, and only when the column count and the
    // number of statistics match the grid already held; otherwise every cell is cleared and
    // recomputed.
    const bool partial = columns && cols == m_cols && static_cast<int>(columns->size()) == cols &&
                         m_cells.size() == m_defs.size();
    m_cols = cols;
    const int n = f.rows > 0 ? f.rows : 0;
    if (!partial) m_cells.assign(m_defs.size(), std::vector<Cell>(static_cast<size_t>(m_cols)));
    std::vector<double> factor(n), volume(n), weight(n);
    std::vector<unsigned char> usable(n);
    // When hasPriorRow, row 0 is the prior row, and it is left out of every statistic only when
    // SetDefinitions was given a nonzero excludePrior.
    const bool dropPrior = hasPriorRow && m_excludePrior != 0;
    // Only a user-weighted statistic reads the weights, only a volume-weighted
    // one the amounts: the others leave them alone.
    const bool anyUser = std::any_of(m_defs.begin(), m_defs.end(), [](const Definition& d) { return d.weights == 3; });
    const bool anyVolume = std::any_of(m_defs.begin(), m_defs.end(), [](const Definition& d) { return d.weights == 1; });
    const qs::calc::TriangleRef* uw = anyUser ? userWeights : nullptr;
    std::vector<StatOptions> options;
    for (const Definition& d : m_defs) options.push_back(d.ToOptions());
    // The usable rows of a column depend only on whether zeros count and
    // whether the weights are volumes: statistics agreeing on both share them
    // (key: includeZeros + 2 * volume-weighted).
    std::vector<int> rowsOf[4];
    // countOf[key] is the number of usable rows that ColumnStatRows wrote into rowsOf[key] for the
    // current column.
    int countOf[4] = {0, 0, 0, 0};
    std::vector<int> keyOf;
    for (const StatOptions& o : options) {
        // For example, includeZeros with volume weights gives key 3, and neither of them gives key
        // 0; only the keys in use get a rows buffer.
        const int key = (o.includeZeros ? 1 : 0) + (o.weights == StatWeights::Volume ? 2 : 0);
        keyOf.push_back(key);
        rowsOf[key].resize(static_cast<size_t>(n));
    }
    // One scratch buffer serves every column and statistic, rather than being set up per call.
    qs::calc::ColumnStatScratch scratch;
    for (int k = 0; k < m_cols; ++k) {
        if (partial && !(*columns)[k]) continue;
        // Rows past the column's newest factor cannot take part: a trend is
        // projected one row past it, and nothing below it is read.
        int projectRow = n;
        while (projectRow > 0 && !f.Has(projectRow - 1, k)) --projectRow;
        // For example, with n = 5 and factors only in rows 0 to 2 of column k, projectRow is 3 and
        // rows 3 and 4 are neither copied nor read; a column with no factors gives 0 rows.
        for (int i = 0; i < projectRow; ++i) {
            const bool has = f.Has(i, k);
            factor[i] = has ? f.At(i, k) : 0.0;
            // A row is usable when it has a factor, is not marked in outliers (indexed with f.cols
            // as the row stride) and is not the dropped prior row; a blank row still gets 0 in
            // factor.
            usable[i] = has && !(outliers && (outliers[static_cast<size_t>(i) * f.cols + k] & qs::calc::kCellHasValue)) &&
                        !(dropPrior && i == 0);
        }
        // Volumes are read only when a volume-weighted statistic needs them; a cell that is
        // missing or outside cum counts as 0.
        if (cum && anyVolume)
            for (int i = 0; i < projectRow; ++i)
                volume[i] = (i < cum->rows && k < cum->cols && cum->Has(i, k)) ? cum->At(i, k) : 0.0;
        // A factor with no user weight, or any factor when uw is null, weighs 1.
        if (anyUser)
            for (int i = 0; i < projectRow; ++i)
                weight[i] = (uw && i < uw->rows && k < uw->cols && uw->Has(i, k)) ? uw->At(i, k) : 1.0;
        // Reset for each column: the first statistic with a given key works out its usable rows,
        // and the statistics after it with the same key reuse them.
        bool known[4] = {false, false, false, false};
        for (size_t s = 0; s < m_defs.size(); ++s) {
            const int key = keyOf[s];
            if (!known[key]) {
                countOf[key] = qs::calc::ColumnStatRows(options[s], projectRow, factor.data(), usable.data(),
                                                        cum ? volume.data() : nullptr, rowsOf[key].data());
                known[key] = true;
            }
            const ColumnStat st = qs::calc::ColumnStatOfRows(options[s], rowsOf[key].data(), countOf[key], factor.data(),
                                                             cum ? volume.data() : nullptr, weight.data(), projectRow,
                                                             scratch);
            Cell& cell = m_cells[s][k];
            // Clearing first means an invalid result leaves valid false and all four values at 0.
            cell = Cell{};
            cell.valid = st.valid;
            if (!st.valid) continue;
            // An average fills only row 0. A trend fills four rows in the order of the title
            // tables, with the slope given as a percentage for an exponential curve.
            if (m_defs[s].type == 1) {
                cell.row[0] = st.value;
            } else {
                cell.row[0] = m_defs[s].type == 4 ? st.slopePercent : st.slope;
                cell.row[1] = st.intercept;
                cell.row[2] = st.rSquared;
                cell.row[3] = st.projected;
            }
        }
    }
}

// Always returns 0; the count is the number of definitions kept by SetDefinitions.
unsigned short CStatistics::GetNumStats(unsigned short& count) const {
    count = static_cast<unsigned short>(m_defs.size());
    return 0;
}

// Always returns 0; cols is the column count set by the last Compute.
unsigned short CStatistics::GetMaxCols(unsigned short& cols) const {
    cols = static_cast<unsigned short>(m_cols);
    return 0;
}

unsigned short CStatistics::GetStatName(const unsigned short& stat, std::string& name, int abbreviate) const {
    if (stat >= m_defs.size()) return 1;
    name = m_defs[stat].Name(m_periodMonths, abbreviate != 0);
    return 0;
}

unsigned short CStatistics::GetNumRows(const unsigned short& stat, unsigned short& rows) const {
    if (stat >= m_defs.size()) return 1;
    // An average has one row and a trend or curve has four; GetRowTitle and GetAt check their row
    // against this.
    rows = m_defs[stat].type == 1 ? 1 : 4;
    return 0;
}

unsigned short CStatistics::GetRowTitle(const unsigned short& stat, const unsigned short& row,
                                        std::string& title) const {
    unsigned short rows = 0;
    if (GetNumRows(stat, rows) != 0 || row >= rows) return 1;
    const unsigned char type = m_defs[stat].type;
    // The single row of an average has an empty title.
    title = type == 1 ? "" : (type == 4 ? kStatsExpTitles[row] : kStatsLinearTitles[row]);
    return 0;
}

bool CStatistics::IsStatLTrend(const unsigned short& stat) const {
    return stat < m_defs.size() && m_defs[stat].type == 2;
}

bool CStatistics::IsStatExpCurve(const unsigned short& stat) const {
    return stat < m_defs.size() && m_defs[stat].type == 4;
}

bool CStatistics::IsStatInGraph(const unsigned short& stat) const {
    return stat < m_defs.size() && m_defs[stat].includeInGraph;
}

unsigned short CStatistics::GetAt(const unsigned short& stat, const unsigned short& row, const unsigned short& col,
                                  double& value, char& flag) const {
    unsigned short rows = 0;
    // SetDefinitions and Compute both leave m_cols cells per statistic, so these bounds keep the
    // lookup inside the grid.
    if (GetNumRows(stat, rows) != 0 || row >= rows || col >= m_cols) return 1;
    const Cell& c = m_cells[stat][col];
    // An invalid cell reads as 0 with flag 4, not as an error, and the return value stays 0.
    value = c.valid ? c.row[row] : 0.0;
    flag = c.valid ? 0 : 4;
    return 0;
}

// Turns each data object into a TriangleRef that uses its own column count as the row stride, then
// calls the raw Compute.
void CStatistics::Compute(const CDataObject& factors, const CDataObject* cumulative, const CDataObject* outliers,
                          bool hasPriorRow, const std::vector<unsigned char>* columns,
                          const CDataObject* userWeights) {
    std::uint16_t rows = 0, cols = 0;
    factors.GetMaxRowsCols(rows, cols);
    // Tables that keep no cells (all blank) are read as blank without making them.
    std::vector<std::uint8_t> blank;
    // A factor table without cell storage is read as all blank: its values are null and its flags
    // come from this local vector of CF_BLANK.
    if (!factors.HasCellStorage()) blank.assign(factors.CellCount(), CDataObject::CF_BLANK);
    const qs::calc::TriangleRef f = factors.HasCellStorage()
                                        ? qs::calc::TriangleRef{factors.Values().data(), factors.Flags().data(), rows, cols, cols}
                                        : qs::calc::TriangleRef{nullptr, blank.data(), rows, cols, cols};
    if (cumulative && !cumulative->HasCellStorage()) cumulative = nullptr;  // no volume: as a blank one
    // Outliers or weights without storage count as absent, so nothing is marked and every weight
    // is 1.
    if (outliers && !outliers->HasCellStorage()) outliers = nullptr;
    if (userWeights && !userWeights->HasCellStorage()) userWeights = nullptr;
    qs::calc::TriangleRef cum;
    if (cumulative) {
        std::uint16_t cr = 0, cc = 0;
        cumulative->GetMaxRowsCols(cr, cc);
        cum = {cumulative->Values().data(), cumulative->Flags().data(), cr, cc, cc};
    }
    // A data object's cells past a row's length stay blank, so its flag bytes
    // serve as the outlier marks when the shapes agree.
    const unsigned char* marks = nullptr;
    std::vector<unsigned char> copied;
    if (outliers) {
        std::uint16_t orows = 0, ocols = 0;
        outliers->GetMaxRowsCols(orows, ocols);
        // When the shapes agree, the outlier object's flag bytes are used in place.
        if (orows == rows && ocols == cols) {
            marks = outliers->Flags().data();
        } else {
            // Otherwise the overlapping part is copied with only its CF_VALUE bit, and cells
            // outside the outlier table stay 0, so they are unmarked.
            copied.assign(static_cast<size_t>(rows) * cols, 0);
            for (int r = 0; r < std::min<int>(rows, orows); ++r)
                for (int c = 0; c < std::min<int>(cols, ocols); ++c)
                    copied[static_cast<size_t>(r) * cols + c] = outliers->RawFlags(r, c) & CDataObject::CF_VALUE;
            marks = copied.data();
        }
    }
    // The user's weights are read where they stand: a factor without one weighs 1.
    qs::calc::TriangleRef weights;
    if (userWeights) {
        std::uint16_t wr = 0, wc = 0;
        userWeights->GetMaxRowsCols(wr, wc);
        weights = {userWeights->Values().data(), userWeights->Flags().data(), wr, wc, wc};
    }
    // The raw pointers stay valid through this call because blank, copied and the data objects all
    // outlive it.
    Compute(f, cumulative ? &cum : nullptr, marks, userWeights ? &weights : nullptr, hasPriorRow, columns);
}
