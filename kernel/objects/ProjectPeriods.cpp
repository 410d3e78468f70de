#include "ProjectPeriods.h"

#include <algorithm>

#include "CHDate.h"
#include "KernelGlobals.h"

namespace {
bool PeriodsValidLength(int months) { return months == 1 || months == 3 || months == 6 || months == 12; }
}  // namespace

bool ProjectPeriods::ValidCalcedLayers(LAYERNAMES calc1, LAYERNAMES calc2) {
    const bool c1 = calc1 == NET || calc1 == CEDED || calc1 == GROSS;
    const bool c2 = calc2 == DIRECT || calc2 == ASSUMED || calc2 == GROSS;
    return c1 && c2 && !(calc1 == GROSS && calc2 == GROSS);
}

QSSTATUS ProjectPeriods::Validate(const QSStructure& s) {
    if (s.numExp < 1 || s.numExp > 999 || s.numDev < 1 || s.numDev > 999) return qsk::kFail;
    if (!PeriodsValidLength(s.expLength) || !PeriodsValidLength(s.devLength)) return qsk::kFail;
    if (s.firstYear > 9999 || s.firstInterval < 1 || s.firstInterval > 12 / s.expLength) return qsk::kFail;
    if (s.firstDevAge < 1 || s.firstDevAge > 1200) return qsk::kFail;
    if (!ValidCalcedLayers(s.calc1, s.calc2)) return qsk::kBadLayer;
    if (s.prior && s.numExp < 2) return qsk::kFail;
    return qsk::kOk;
}

void ProjectPeriods::ShiftFirstPeriod(QSStructure& s, int months) {
    int total = s.firstYear * 12 + (s.firstInterval - 1) * s.expLength + months;
    if (total < 0) total = 0;
    s.firstYear = static_cast<std::uint16_t>(total / 12);
    s.firstInterval = static_cast<std::uint16_t>((total % 12) / s.expLength + 1);
}

std::vector<int> ProjectPeriods::ExtendAges(const std::vector<int>& ages, int count, int step) {
    std::vector<int> r(ages.begin(), ages.begin() + std::min<std::size_t>(ages.size(), static_cast<std::size_t>(count)));
    while (static_cast<int>(r.size()) < count) r.push_back(r.empty() ? step : r.back() + step);
    return r;
}

namespace {
// The calculations of a project of this shape may make temporaries of its
// largest tables: the allocator keeps room for them.
void KeepTemporariesFor(const QSStructure& s) {
    KeepCalculationTemporaries(std::size_t(s.numExp) * s.numDev);
}
}  // namespace

void ProjectPeriods::SetStructure(const QSStructure& s) {
    m_s = s;
    KeepTemporariesFor(s);
}

void ProjectPeriods::Reset(const QSStructure& s) {
    m_s = s;
    KeepTemporariesFor(s);
    m_dates.assign(m_s.numExp, 0.0);
    CHDate first;
    first.SetDate(m_s.firstYear, (m_s.firstInterval - 1) * m_s.expLength + 1, 1);
    for (int i = 0; i < m_s.numExp; ++i) {
        CHDate d = first;
        const short n = static_cast<short>(i * m_s.expLength);
        d.AddMonths(&n);
        m_dates[i] = d.GetSerial();
    }
    m_ages.assign(m_s.numDev, 0);
    for (int c = 0; c < m_s.numDev; ++c) m_ages[c] = m_s.firstDevAge + c * m_s.devLength;
    m_stairAges = m_ages;
}

void ProjectPeriods::Reshape(const QSStructure& s, const std::vector<double>* newDates,
                             const std::vector<int>* newAges) {
    const std::vector<int> oldLabels = m_ages;
    Reset(s);
    if (newDates && newDates->size() == s.numExp) m_dates = *newDates;
    if (newAges && newAges->size() == s.numDev) {
        m_stairAges = *newAges;
        m_ages = ExtendAges(oldLabels, s.numDev, s.devLength);
    }
}

namespace {
// The least age from each column on: it never falls from one column to the
// next, so the columns whose least age is within a row's months are a prefix.
std::vector<int> LeastAgeFrom(const std::vector<int>& stairAges, int cols) {
    std::vector<int> leastFrom(static_cast<std::size_t>(cols));
    for (int c = cols - 1; c >= 0; --c)
        leastFrom[c] = c + 1 < cols ? std::min(stairAges[c], leastFrom[c + 1]) : stairAges[c];
    return leastFrom;
}

std::uint16_t RowLength(const std::vector<int>& leastFrom, int months) {
    return static_cast<std::uint16_t>(std::upper_bound(leastFrom.begin(), leastFrom.end(), months) - leastFrom.begin());
}
}  // namespace

std::vector<std::uint16_t> ProjectPeriods::Staircase() const {
    // A row sees the ages up to the evaluation: from the start of its period
    // to the end of the newest period, plus any evaluations appended without
    // a new row. The all-prior row sees every age.
    // A row's length is one past its last column whose age is within the
    // row's months, found by a binary search (a row per column pair used to
    // be compared: 230,000 comparisons a call for 480 x 480).
    const int cols = std::max<int>(m_s.numDev, 0);
    const std::vector<int> leastFrom = LeastAgeFrom(m_stairAges, cols);
    std::vector<std::uint16_t> lens(m_s.numExp, 0);
    for (int i = 0; i < m_s.numExp; ++i) {
        const int months = (m_s.numExp - i) * m_s.expLength + m_s.evalExtra;
        lens[i] = m_s.prior && i == 0 ? static_cast<std::uint16_t>(cols) : RowLength(leastFrom, months);
    }
    return lens;
}

std::uint16_t ProjectPeriods::OldestReach(const QSStructure& s) const {
    const int cols = std::min<int>(s.numDev, static_cast<int>(m_stairAges.size()));
    const int periods = s.numExp - (s.prior ? 1 : 0);
    if (cols <= 0 || periods <= 0) return 0;
    return RowLength(LeastAgeFrom(m_stairAges, cols), periods * s.expLength + s.evalExtra);
}

std::string ProjectPeriods::DefaultDatesFormat() const {
    switch (m_s.expLength) {
    case PRD_HALFYEAR: return "yyyy'-'f";
    case PRD_QUARTER: return "yyyy'-'q";
    case PRD_MONTH: return "yyyy'-'m";
    default: return "yyyy";
    }
}

int ProjectPeriods::EvaluationCount() const {
    return (m_s.numExp - (m_s.prior ? 1 : 0)) + m_s.evalExtra / m_s.expLength;
}

QSSTATUS ProjectPeriods::SetDate(int index, double serial) {
    if (index < 0 || index >= static_cast<int>(m_dates.size())) return qsk::kOutOfRange;
    if (index > 0 && serial <= m_dates[index - 1]) return qsk::kFail;
    if (index + 1 < static_cast<int>(m_dates.size()) && serial >= m_dates[index + 1]) return qsk::kFail;
    m_dates[index] = serial;
    return qsk::kOk;
}

QSSTATUS ProjectPeriods::SetAge(int index, int months) {
    if (index < 0 || index >= static_cast<int>(m_ages.size()) || months < 1) return qsk::kOutOfRange;
    if (index > 0 && months <= m_ages[index - 1]) return qsk::kFail;
    if (index + 1 < static_cast<int>(m_ages.size()) && months >= m_ages[index + 1]) return qsk::kFail;
    m_ages[index] = months;
    return qsk::kOk;
}
