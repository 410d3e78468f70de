/*
 * Reads CSV text into owned triangles, then turns cumulative amounts into age-to-age factors,
 * column averages or fitted trends, age-to-ultimate products and per-row ultimates. Parsing builds
 * a Triangle, whose Ref() view feeds every later step, so the numeric functions read only raw
 * row-major arrays with a stride. RmLastValueCol is shared by the factor builders and the
 * estimators: a row's factors stop at its last valued cell, and that cell also supplies the row's
 * latest amount. Column statistics run in two steps, ColumnStatRows then ColumnStatOfRows, with
 * FitLine used for the trend and curve statistics.
 */
#include "ReservingMath.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <set>

namespace qs::calc {

// Negative sizes become 0, and every cell is reset to value 0 with the blank flag, so earlier
// contents never survive a resize.
void Triangle::Resize(int r, int c) {
    rows = r < 0 ? 0 : r;
    cols = c < 0 ? 0 : c;
    values.assign(static_cast<size_t>(rows) * cols, 0.0);
    flags.assign(static_cast<size_t>(rows) * cols, kCellBlank);
}

// ---- CSV ------------------------------------------------------------------------

namespace {

// Empty lines, including a bare "\r", are dropped, so the line numbers in the parsers' messages
// count only non-empty lines.
std::vector<std::string> RmSplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// There is no quoting: "a,,b" gives three fields with an empty middle one, and an empty line gives
// one empty field.
std::vector<std::string> RmSplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t end = line.find(',', start);
        std::string f = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (!f.empty() && std::isspace(static_cast<unsigned char>(f.front()))) f.erase(f.begin());
        while (!f.empty() && std::isspace(static_cast<unsigned char>(f.back()))) f.pop_back();
        fields.push_back(std::move(f));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return fields;
}

std::string RmLower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// The whole string must be consumed, so "12x" fails; "1e400" parses to infinity and a "nan" text
// to NaN, and both are rejected by the isfinite test.
bool RmParseNumber(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(v);
}

// "YYYY" -> months index of the year's last month; "YYYY-MM" -> that month.
bool RmParsePeriodMonths(const std::string& s, long& months) {
    // Example: "2020" gives 2020*12+11 = 24251 and "2020-03" gives 24242; "2020x" fails on the
    // character after the year.
    char* end = nullptr;
    long year = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str()) return false;
    if (*end == '\0') {
        months = year * 12 + 11;
        return true;
    }
    if (*end != '-') return false;
    const char* m = end + 1;
    long month = std::strtol(m, &end, 10);
    if (end == m || month < 1 || month > 12) return false;
    // Anything after the month (a day) does not change the month.
    months = year * 12 + (month - 1);
    return true;
}

void RmFail(std::string* error, const std::string& msg) {
    if (error) *error = msg;
}

}  // namespace

// On failure out is left untouched, because it is assigned only after every line has been read.
bool ParseLongCsv(const std::string& text, const std::string& valueColumn, Triangle& out,
                  std::string* error) {
    const std::vector<std::string> lines = RmSplitLines(text);
    if (lines.empty()) {
        RmFail(error, "empty file");
        return false;
    }
    const std::vector<std::string> header = RmSplitFields(lines[0]);
    int originCol = -1, devCol = -1, valCol = -1;
    // The origin and development tests are chained but the value test is separate, so the value
    // column may share a name with either; with repeated headers the rightmost match wins.
    for (int i = 0; i < static_cast<int>(header.size()); ++i) {
        const std::string h = RmLower(header[i]);
        if (h == "origin" || h == "accidentyear") originCol = i;
        else if (h == "development" || h == "developmentyear") devCol = i;
        if (h == RmLower(valueColumn)) valCol = i;
    }
    if (originCol < 0 || devCol < 0 || valCol < 0) {
        RmFail(error, "missing origin, development or value column");
        return false;
    }
    struct Cell {
        long origin;
        long lag;
        double value;
    };
    std::vector<Cell> cells;
    std::set<long> origins;
    for (size_t li = 1; li < lines.size(); ++li) {
        const std::vector<std::string> f = RmSplitFields(lines[li]);
        if (f.size() != header.size()) {
            RmFail(error, "line " + std::to_string(li + 1) + ": wrong field count");
            return false;
        }
        long originMonths = 0, devMonths = 0;
        double v = 0.0;
        if (!RmParsePeriodMonths(f[originCol], originMonths) ||
            !RmParsePeriodMonths(f[devCol], devMonths)) {
            RmFail(error, "line " + std::to_string(li + 1) + ": bad period");
            return false;
        }
        // A missing value skips the line only after both periods have parsed, so an "NA" row with
        // a bad period still fails.
        if (f[valCol].empty() || f[valCol] == "NA") continue;
        if (!RmParseNumber(f[valCol], v)) {
            RmFail(error, "line " + std::to_string(li + 1) + ": bad number");
            return false;
        }
        // An origin is a whole year: its periods start in January.
        const long origin = originMonths / 12;
        // Lag is in months from the origin year's January. Example: origin "2019" with development
        // "2019" gives lag 11, and with "2020" gives 23.
        cells.push_back({origin, devMonths - origin * 12, v});
        origins.insert(origin);
    }
    if (cells.empty()) {
        RmFail(error, "no values");
        return false;
    }
    long minLag = cells[0].lag;
    for (const Cell& c : cells) minLag = std::min(minLag, c.lag);
    long step = 0;
    // Lags are measured from the smallest lag in steps of the gcd of the differences. Example:
    // lags 11, 17 and 23 give step 6 and columns 0, 1, 2. If every lag is equal, step is 0 and
    // falls back to 12, giving one column.
    for (const Cell& c : cells) step = std::gcd(step, c.lag - minLag);
    if (step == 0) step = 12;
    long maxCol = 0;
    for (const Cell& c : cells) maxCol = std::max(maxCol, (c.lag - minLag) / step);
    std::map<long, int> rowOf;
    // Rows follow ascending origin with no gaps, so origins 2018 and 2020 become rows 0 and 1;
    // only firstOrigin keeps the year.
    for (long o : origins) rowOf.emplace(o, static_cast<int>(rowOf.size()));
    out = Triangle{};
    out.Resize(static_cast<int>(origins.size()), static_cast<int>(maxCol + 1));
    out.firstOrigin = static_cast<int>(*origins.begin());
    out.devStepMonths = static_cast<int>(step);
    // A later line for the same origin and age overwrites the earlier value.
    for (const Cell& c : cells) out.Set(rowOf[c.origin], static_cast<int>((c.lag - minLag) / step), c.value);
    return true;
}

// Rows are the non-empty lines, and the column count comes from the first of them. out is reset
// before the loop, so a failure leaves it partly filled.
bool ParseGridCsv(const std::string& text, Triangle& out, std::string* error) {
    const std::vector<std::string> lines = RmSplitLines(text);
    if (lines.empty()) {
        RmFail(error, "empty file");
        return false;
    }
    const int cols = static_cast<int>(RmSplitFields(lines[0]).size());
    out = Triangle{};
    out.Resize(static_cast<int>(lines.size()), cols);
    for (int r = 0; r < out.rows; ++r) {
        const std::vector<std::string> f = RmSplitFields(lines[r]);
        if (static_cast<int>(f.size()) != cols) {
            RmFail(error, "line " + std::to_string(r + 1) + ": wrong field count");
            return false;
        }
        for (int c = 0; c < cols; ++c) {
            if (f[c].empty() || f[c] == "NA") continue;
            double v = 0.0;
            if (!RmParseNumber(f[c], v)) {
                RmFail(error, "line " + std::to_string(r + 1) + ": bad number");
                return false;
            }
            out.Set(r, c, v);
        }
    }
    return true;
}

// ---- Factors ------------------------------------------------------------------------

namespace {

// Index of the last cell with a value in a row of flags, -1 for none. Rows of
// a triangle end in a run of blanks, skipped eight flag bytes at a time.
int RmLastValueCol(const unsigned char* f, int cols) {
    int c = cols;
    while (c >= 8) {
        uint64_t w;
        std::memcpy(&w, f + c - 8, 8);
        // The mask tests the kCellHasValue bit of all eight bytes at once; memcpy avoids an
        // unaligned load. Example: with cols 20 and the last value at 5, the block 12..19 is
        // skipped, the block 4..11 stops the loop, and the byte scan returns 5.
        if (w & 0x0101010101010101ULL) break;
        c -= 8;
    }
    while (c > 0 && !(f[c - 1] & kCellHasValue)) --c;
    return c - 1;
}

}  // namespace

// Output row r starts at r*stride whatever cum.stride is, and a triangle with fewer than two
// columns writes nothing.
void AgeToAgeFactors(const TriangleRef& cum, double* factors, unsigned char* factorFlags, int outStride) {
    const int fc = cum.cols - 1;
    if (fc <= 0) return;
    const size_t stride = static_cast<size_t>(outStride > 0 ? outStride : fc);
    for (int r = 0; r < cum.rows; ++r) {
        const double* v = cum.values + static_cast<size_t>(r) * cum.stride;
        const unsigned char* f = cum.flags + static_cast<size_t>(r) * cum.stride;
        double* out = factors + static_cast<size_t>(r) * stride;
        unsigned char* of = factorFlags + static_cast<size_t>(r) * stride;
        // Past the row's last amount every factor is blank; before it the
        // loop has no branch (a quotient that is not used is dropped, never
        // trapped), so the compiler can vectorise it.
        const int end = std::max(RmLastValueCol(f, cum.cols), 0);
        for (int k = 0; k < end; ++k) {
            const double a = v[k], b = v[k + 1];
            const bool use = ((f[k] & f[k + 1] & kCellHasValue) != 0) & (a != 0.0);
            // Dividing by 1 when the factor is unused keeps a zero or blank denominator from
            // producing an infinity or NaN in the discarded quotient.
            const double q = b / (use ? a : 1.0);
            out[k] = use ? q : 0.0;
            of[k] = use ? kCellHasValue : kCellBlank;
        }
        for (int k = end; k < fc; ++k) {
            out[k] = 0.0;
            of[k] = kCellBlank;
        }
    }
}

Triangle AgeToAgeFactors(const Triangle& cum) {
    Triangle t;
    t.firstOrigin = cum.firstOrigin;
    t.devStepMonths = cum.devStepMonths;
    // With one column or none the result has zero factor columns, and the array overload is not
    // called.
    t.Resize(cum.rows, cum.cols > 0 ? cum.cols - 1 : 0);
    if (t.cols > 0) AgeToAgeFactors(cum.Ref(), t.values.data(), t.flags.data());
    return t;
}

void VolumeWeightedFactors(const TriangleRef& cum, double* ldf, unsigned char* ok,
                           const unsigned char* exclude) {
    const int fc = cum.cols - 1;
    if (fc <= 0) return;
    // Row-wise accumulation walks memory in order; the sums are per column.
    // The loop body has no branch, so the compiler can vectorise it.
    std::vector<double> num(fc, 0.0), den(fc, 0.0);
    std::vector<int> cnt(fc, 0);
    for (int r = 0; r < cum.rows; ++r) {
        const double* v = cum.values + static_cast<size_t>(r) * cum.stride;
        const unsigned char* f = cum.flags + static_cast<size_t>(r) * cum.stride;
        // end is -1 for an empty row, so the loop does not run.
        const int end = RmLastValueCol(f, cum.cols);  // factors need k + 1 <= end
        // exclude rows are fc bytes apart, the factor triangle's own width, not cum.stride.
        const unsigned char* ex = exclude ? exclude + static_cast<size_t>(r) * fc : nullptr;
        for (int k = 0; k < end; ++k) {
            const double a = v[k], b = v[k + 1];
            const bool use = ((f[k] & f[k + 1] & kCellHasValue) != 0) & (a != 0.0) & !(ex && ex[k]);
            num[k] += use ? b : 0.0;
            den[k] += use ? a : 0.0;
            cnt[k] += use;
        }
    }
    for (int k = 0; k < fc; ++k) {
        // den can be 0 with usable rows when amounts cancel, such as 100 and -100. The finiteness
        // test also catches an overflowing sum. Example: 100→150 and 200→260 give 410/300 ≈ 1.367.
        const bool good = cnt[k] > 0 && den[k] != 0.0 && std::isfinite(num[k] / den[k]);
        ldf[k] = good ? num[k] / den[k] : 1.0;
        ok[k] = good ? 1 : 0;
    }
}

void SimpleAverageFactors(const TriangleRef& cum, double* ldf, unsigned char* ok,
                          const unsigned char* exclude) {
    const int fc = cum.cols - 1;
    if (fc <= 0) return;
    std::vector<double> sum(fc, 0.0);
    std::vector<int> cnt(fc, 0);
    for (int r = 0; r < cum.rows; ++r) {
        const double* v = cum.values + static_cast<size_t>(r) * cum.stride;
        const unsigned char* f = cum.flags + static_cast<size_t>(r) * cum.stride;
        const unsigned char* ex = exclude ? exclude + static_cast<size_t>(r) * fc : nullptr;
        for (int k = 0; k < fc; ++k) {
            // Each pair needs both cells valued, so blanks after the row's last amount drop out
            // without a RmLastValueCol scan.
            if ((f[k] & f[k + 1] & kCellHasValue) && v[k] != 0.0 && !(ex && ex[k])) {
                sum[k] += v[k + 1] / v[k];
                ++cnt[k];
            }
        }
    }
    for (int k = 0; k < fc; ++k) {
        const bool good = cnt[k] > 0 && std::isfinite(sum[k]);
        // Example: factors 1.5 and 1.3 average to 1.4; an infinite quotient in the sum marks the
        // column not ok.
        ldf[k] = good ? sum[k] / cnt[k] : 1.0;
        ok[k] = good ? 1 : 0;
    }
}

// ---- Least squares -------------------------------------------------------------------

LineFit FitLine(const double* x, const double* y, const double* w, int n) {
    LineFit fit;
    // Two passes about the weighted means: stable when x are large (years).
    double sw = 0.0, sx = 0.0, sy = 0.0;
    int used = 0;
    for (int i = 0; i < n; ++i) {
        const double wi = w ? w[i] : 1.0;
        // The second pass repeats this exact test, so both passes use the same points; sw is then
        // positive whenever used reaches 2.
        if (!(wi > 0.0) || !std::isfinite(wi) || !std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
        sw += wi;
        sx += wi * x[i];
        sy += wi * y[i];
        ++used;
    }
    fit.n = used;
    if (used < 2) return fit;
    const double mx = sx / sw, my = sy / sw;
    double sxx = 0.0, sxy = 0.0, syy = 0.0;
    for (int i = 0; i < n; ++i) {
        const double wi = w ? w[i] : 1.0;
        if (!(wi > 0.0) || !std::isfinite(wi) || !std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
        const double dx = x[i] - mx, dy = y[i] - my;
        sxx += wi * dx * dx;
        sxy += wi * dx * dy;
        syy += wi * dy * dy;
    }
    if (!(sxx > 0.0) || !std::isfinite(sxx) || !std::isfinite(sxy)) return fit;
    fit.slope = sxy / sxx;
    fit.intercept = my - fit.slope * mx;
    if (syy > 0.0) {
        // For least squares, sxy²/(sxx·syy) equals 1 - SSres/SStot; clamping absorbs rounding just
        // outside [0, 1].
        const double r2 = (sxy * sxy) / (sxx * syy);
        fit.rSquared = std::clamp(r2, 0.0, 1.0);
    } else {
        fit.rSquared = 1.0;
    }
    fit.ok = std::isfinite(fit.slope) && std::isfinite(fit.intercept);
    // A non-finite slope or intercept resets every field, including n, to the empty fit.
    if (!fit.ok) fit = LineFit{};
    return fit;
}

// ---- Column statistics --------------------------------------------------------------

int ColumnStatRows(const StatOptions& opt, int n, const double* factor, const unsigned char* usable,
                   const double* volume, int* rows) {
    // volume is checked only for VOLUME weights; then a zero or non-finite volume removes the row,
    // because it could not weight it.
    const bool byVolume = opt.weights == StatWeights::Volume;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (!usable[i] || !std::isfinite(factor[i])) continue;
        if (factor[i] == 0.0 && !opt.includeZeros) continue;
        if (byVolume && (!volume || !std::isfinite(volume[i]) || volume[i] == 0.0)) continue;
        rows[count++] = i;
    }
    return count;
}

ColumnStat ColumnStatOfRows(const StatOptions& opt, const int* rows, int count, const double* factor,
                            const double* volume, const double* userWeight, int projectRow,
                            ColumnStatScratch& scratch) {
    ColumnStat st;
    // The rows taking part are rows[begin, end) less the two positions an
    // exclusion of high and low drops, oldest first.
    const int dropFirst = std::max(0, opt.excludeFirst);
    const int dropLast = std::max(0, opt.excludeLast);
    if (dropFirst + dropLast >= count) return st;
    int begin = dropFirst;
    const int end = count - dropLast;
    // Example: count 10 with excludeFirst 1 and excludeLast 2 gives positions 1..7; useLast 4 then
    // keeps 4..7.
    if (opt.useLast > 0 && end - begin > opt.useLast) begin = end - opt.useLast;
    // "Excluding high/low" needs three factors, whatever the statistic: with
    // fewer it has no value (rather than quietly becoming the statistic
    // without the exclusion). A curve also needs two points left to fit.
    int skipA = -1, skipB = -1;
    if (opt.excludeHighLow) {
        if (end - begin < 3) return st;
        // One highest and one lowest; among equal values the oldest goes.
        int hi = begin, lo = begin;
        for (int j = begin + 1; j < end; ++j) {
            if (factor[rows[j]] > factor[rows[hi]]) hi = j;
            if (factor[rows[j]] < factor[rows[lo]]) lo = j;
        }
        // hi and lo can only be equal when no factor beats the first, that is, when all are equal;
        // the next position is then dropped as the low.
        if (hi == lo) lo = (hi == begin) ? begin + 1 : begin;
        skipA = hi;
        skipB = lo;
    }
    // m is the number of positions taking part; weights of 0 still count in it.
    const int m = end - begin - (opt.excludeHighLow ? 2 : 0);
    if (m <= 0) return st;

    // The weight of the p-th row taking part (p from 0, oldest first).
    const auto weightOf = [&](int p, int row) {
        switch (opt.weights) {
            case StatWeights::None: break;
            case StatWeights::Volume: return volume[row];
            // p counts only participating positions, so time weights run 1, 2, 3… from the oldest,
            // skipping the dropped high and low.
            case StatWeights::Time: return p + 1.0;
            case StatWeights::User: {
                // A weight of 0 or below leaves the factor out.
                const double uw = userWeight ? userWeight[row] : 1.0;
                return std::isfinite(uw) ? std::max(uw, 0.0) : 1.0;
            }
        }
        return 1.0;
    };

    if (opt.type == StatType::Average) {
        double sw = 0.0, swf = 0.0;
        for (int j = begin, p = 0; j < end; ++j) {
            if (j == skipA || j == skipB) continue;
            const double w = weightOf(p++, rows[j]);
            sw += w;
            swf += w * factor[rows[j]];
        }
        // sw is 0 when every user weight is 0 or below, and the statistic then has no value.
        // Volume weights may be negative and can also cancel to 0.
        if (sw == 0.0 || !std::isfinite(swf / sw)) return st;
        st.valid = true;
        st.used = m;
        st.value = swf / sw;
        return st;
    }

    const bool expCurve = opt.type == StatType::ExponentialCurve;
    std::vector<double>& xs = scratch.xs;
    std::vector<double>& ys = scratch.ys;
    std::vector<double>& ws = scratch.ws;
    xs.clear();
    ys.clear();
    ws.clear();
    for (int j = begin, p = 0; j < end; ++j) {
        if (j == skipA || j == skipB) continue;
        const double w = weightOf(p++, rows[j]);
        const double f = factor[rows[j]];
        if (expCurve && !(f > 0.0)) continue;  // ln y needs y > 0
        // Negative weights (volume of a negative amount) cannot weight a fit.
        if (!(w > 0.0)) continue;
        // x is the real row number plus one, not the position, so rows left out keep their spacing
        // and projectRow sits on the same scale.
        xs.push_back(rows[j] + 1.0);
        ys.push_back(expCurve ? std::log(f) : f);
        ws.push_back(w);
    }
    // With no weighting FitLine gets null weights; ws still filters points, but every weight is
    // then 1.
    const LineFit fit = FitLine(xs.data(), ys.data(), opt.weights == StatWeights::None ? nullptr : ws.data(),
                                static_cast<int>(xs.size()));
    if (!fit.ok) return st;
    const double xp = projectRow + 1.0;
    if (expCurve) {
        st.slope = fit.slope;
        st.intercept = std::exp(fit.intercept);
        // Example: slope 0.05 gives (e^0.05 - 1)·100 ≈ 5.13% per period. A linear trend leaves
        // slopePercent at 0.
        st.slopePercent = (std::exp(fit.slope) - 1.0) * 100.0;
        st.projected = std::exp(fit.intercept + fit.slope * xp);
    } else {
        st.slope = fit.slope;
        st.intercept = fit.intercept;
        st.projected = fit.intercept + fit.slope * xp;
    }
    st.rSquared = fit.rSquared;
    if (!std::isfinite(st.projected) || !std::isfinite(st.intercept) || !std::isfinite(st.slopePercent))
        return ColumnStat{};
    st.valid = true;
    // used is the count of points actually fitted, which can be below m after non-positive factors
    // or weights are dropped.
    st.used = fit.n;
    st.value = st.projected;
    return st;
}

ColumnStat ComputeColumnStat(const StatOptions& opt, int n, const double* factor,
                             const unsigned char* usable, const double* volume,
                             const double* userWeight, int projectRow) {
    // One-step form: it allocates the row list and scratch on every call.
    std::vector<int> rows(static_cast<size_t>(std::max(n, 0)));
    ColumnStatScratch scratch;
    const int count = ColumnStatRows(opt, n, factor, usable, volume, rows.data());
    return ColumnStatOfRows(opt, rows.data(), count, factor, volume, userWeight, projectRow, scratch);
}

// ---- Ultimates --------------------------------------------------------------------------

void AgeToUltimate(const double* ldf, int n, double tail, double* atu) {
    double p = tail;
    // atu[n] is written even when n is 0 or below, so atu needs at least one entry. Example: ldf
    // {1.5, 1.2} with tail 1.05 gives atu {1.89, 1.26, 1.05}.
    atu[n < 0 ? 0 : n] = p;
    for (int k = n - 1; k >= 0; --k) {
        p *= ldf[k];
        atu[k] = p;
    }
}

void RatioToUltimate(const double* atu, int n, double* ratio) {
    // n+1 entries are read. The finiteness test also rejects a tiny atu whose reciprocal
    // overflows. Example: atu 1.25 gives 0.8.
    for (int k = 0; k <= n; ++k) ratio[k] = atu[k] != 0.0 && std::isfinite(1.0 / atu[k]) ? 1.0 / atu[k] : 0.0;
}

void CumulateSelectedFactors(const double* sdf, const unsigned char* sdfHas, int n, double* cum,
                             unsigned char* has) {
    double product = 1.0;
    bool defined = true;
    for (int k = n - 1; k >= 0; --k) {
        const bool cell = sdfHas[k] != 0 && std::isfinite(sdf[k]);
        // The last cell is the tail and always starts the product; a blank one counts as 1.
        if (k == n - 1)
            product = SelectedTailFactor(cell, sdf[k]);
        else if (cell && defined)
            product *= sdf[k];
        else
            defined = false;
        defined = defined && std::isfinite(product);
        cum[k] = defined ? product : 0.0;
        has[k] = defined ? 1 : 0;
    }
}

namespace {

UltimateResult RmEstimate(const TriangleRef& cum, const double* ldf, double tail, const double* apriori) {
    UltimateResult res;
    // n factors and n+1 products: a latest column c ranges over 0..cols-1, so atu[c] is always in
    // range.
    const int n = cum.cols > 0 ? cum.cols - 1 : 0;
    std::vector<double> atu(n + 1);
    AgeToUltimate(ldf, n, tail, atu.data());
    res.latestCol.assign(cum.rows, -1);
    res.latest.assign(cum.rows, 0.0);
    res.ultimate.assign(cum.rows, 0.0);
    res.ibnr.assign(cum.rows, 0.0);
    for (int r = 0; r < cum.rows; ++r) {
        const int c = RmLastValueCol(cum.flags + static_cast<size_t>(r) * cum.stride, cum.cols);
        res.latestCol[r] = c;
        // A row without values keeps zeros and stays out of the totals.
        if (c < 0) continue;
        const double latest = cum.values[static_cast<size_t>(r) * cum.stride + c];
        double ult = 0.0;
        if (apriori) {
            const double a = atu[c];
            // Example: apriori 2000 with atu 1.25 gives ibnr 2000·0.2 = 400. A non-finite apriori
            // gives 0.
            const double ibnr = (a != 0.0 && std::isfinite(apriori[r])) ? apriori[r] * (1.0 - 1.0 / a) : 0.0;
            ult = latest + ibnr;
        } else {
            // Example: latest 1000 at an age whose atu is 1.26 gives ultimate 1260 and ibnr 260.
            ult = latest * atu[c];
        }
        res.latest[r] = latest;
        res.ultimate[r] = ult;
        res.ibnr[r] = ult - latest;
        res.latestTotal += latest;
        res.ultimateTotal += ult;
        res.ibnrTotal += ult - latest;
    }
    return res;
}

}  // namespace

UltimateResult ChainLadder(const TriangleRef& cum, const double* ldf, double tail) {
    return RmEstimate(cum, ldf, tail, nullptr);
}

UltimateResult BornhuetterFerguson(const TriangleRef& cum, const double* ldf, double tail,
                                   const double* apriori) {
    // A null apriori takes the chain-ladder path, so this then returns the chain-ladder result.
    return RmEstimate(cum, ldf, tail, apriori);
}

}  // namespace qs::calc
