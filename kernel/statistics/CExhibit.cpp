/*
 * Implements an exhibit formula that turns a source triangle into age-to-age factors, optional
 * statistics over those factors, and a selected-factor row with cumulative and ratio rows derived
 * from it. It can also hold an interpolated selection row, a history of earlier selections and a
 * tail factor analysis. The editable members (selections, outlier marks, user weights,
 * interpolated selections) are registered as sources of the exhibit itself. Editing them, or the
 * source, reaches RecalculateChanges, which updates only the factors around changed cells when
 * shapes fit, and otherwise runs a full Recalculate. Loading links the source lazily and marks
 * results stale; EnsureCalculated then computes them on first use. Write and Read store the
 * optional parts behind one flag byte in a fixed order.
 */
#include "CExhibit.h"

#include <algorithm>
#include <cmath>

#include "CArchive.h"
#include "CellKey.h"
#include "ExhibitOwner.h"
#include "KernelIds.h"
#include "KernelStream.h"

namespace {

// Read fails for any other layout value.
constexpr std::uint16_t kExhibitLayoutVersion = 1;

[[maybe_unused]] const bool kExhibitFactoryRegistered = [] {
    // Registration runs during static initialisation and maps kStorageTag to an empty CExhibit.
    CFormula::RegisterFactory(CExhibit::kStorageTag, [] { return std::unique_ptr<CFormula>(new CExhibit()); });
    return true;
}();

std::vector<std::unique_ptr<CDataObject>> CopyHistory(const std::vector<std::unique_ptr<CDataObject>>& from) {
    std::vector<std::unique_ptr<CDataObject>> to;
    // Each history row is copied into a new object, so the copy and the original never share rows.
    for (const auto& d : from) to.push_back(std::make_unique<CDataObject>(*d));
    return to;
}

// The project's exhibit settings reach an exhibit through its owner, when
// the owner keeps any.
const IExhibitOwner* ExhibitOwnerOf(const CFormula& object) {
    return dynamic_cast<const IExhibitOwner*>(object.GetOwner());
}

// Gives a row of factors whose last cell is the tail a new column count.
// The tail stays the last cell (with its note): a development column added
// or removed changes the age-to-age cells, never what the tail is. The
// age-to-age cells keep their columns; a new one starts blank.
void ReshapeKeepingTail(CDataObject& row, std::uint16_t cols) {
    std::uint16_t r = 0, c = 0;
    row.GetMaxRowsCols(r, c);
    // A source that is not a single row, an empty source, or a target of 0 columns is simply
    // reshaped, without carrying cells over.
    if (r != 1 || c == 0 || cols == 0) {
        row.SetShape(1, cols, CDataObject::VT_ROW);
        return;
    }
    // Values, flags and notes are copied before SetShape alters the row.
    const std::vector<double> values = row.Values();
    const std::vector<std::uint8_t> flags = row.Flags();
    const std::map<std::uint32_t, std::string> notes = row.GetNotes();
    row.SetShape(1, cols, CDataObject::VT_ROW);
    std::vector<double> nv(cols, 0.0);
    std::vector<std::uint8_t> nf(cols, CDataObject::CF_BLANK);
    std::map<std::uint32_t, std::string> nn;
    const auto take = [&](int from, int to) {
        nv[static_cast<std::size_t>(to)] = values[static_cast<std::size_t>(from)];
        nf[static_cast<std::size_t>(to)] = flags[static_cast<std::size_t>(from)];
        if (auto it = notes.find(CellKey{0, from}.Packed()); it != notes.end()) nn[CellKey{0, to}.Packed()] = it->second;
    };
    // Growing from 5 to 7 columns copies cells 0..3, moves cell 4 (the tail) to cell 6, and leaves
    // 4 and 5 blank. Shrinking from 7 to 5 copies 0..3 and moves cell 6 to cell 4.
    for (int k = 0; k + 1 < std::min<int>(c, cols); ++k) take(k, k);
    take(c - 1, cols - 1);
    row.ReplaceCells(std::move(nv), std::move(nf), std::move(nn));
}

}  // namespace

CExhibit::CExhibit(QSID id) : CFormula(id) { LinkInternals(); }

// m_source, m_stale, m_statsPrior, m_statsInterval and m_dfRows are not in this list; the copy
// keeps only m_sourceId to relink from.
CExhibit::CExhibit(const CExhibit& o)
    : CFormula(o),
      m_sourceId(o.m_sourceId),
      m_hasStatistics(o.m_hasStatistics),
      m_hasSDF(o.m_hasSDF),
      m_factors(o.m_factors),
      m_outliers(o.m_outliers),
      m_userWeights(o.m_userWeights),
      m_stats(o.m_stats),
      m_sdf(o.m_sdf),
      m_cumSdf(o.m_cumSdf),
      m_ratioSdf(o.m_ratioSdf),
      m_crx(o.m_crx ? std::make_unique<CTailFactorAnalysis>(*o.m_crx) : nullptr),
      m_selHist(CopyHistory(o.m_selHist)),
      m_hasInterpSDF(o.m_hasInterpSDF),
      m_interpSdf(o.m_interpSdf),
      m_interpCumSdf(o.m_interpCumSdf),
      m_interpRatioSdf(o.m_interpRatioSdf) {
    // The copy registers its own members as sources and formats its own output rows.
    LinkInternals();
}

CExhibit& CExhibit::operator=(const CExhibit& o) {
    if (this == &o) return *this;
    CFormula::operator=(o);
    // Any link to the current source is dropped; the other exhibit's source is not linked here.
    SetSource(nullptr);
    m_sourceId = o.m_sourceId;
    m_hasStatistics = o.m_hasStatistics;
    m_hasSDF = o.m_hasSDF;
    m_factors = o.m_factors;
    m_outliers = o.m_outliers;
    m_userWeights = o.m_userWeights;
    m_stats = o.m_stats;
    m_sdf = o.m_sdf;
    m_cumSdf = o.m_cumSdf;
    m_ratioSdf = o.m_ratioSdf;
    m_crx = o.m_crx ? std::make_unique<CTailFactorAnalysis>(*o.m_crx) : nullptr;
    m_selHist = CopyHistory(o.m_selHist);
    m_hasInterpSDF = o.m_hasInterpSDF;
    m_interpSdf = o.m_interpSdf;
    m_interpCumSdf = o.m_interpCumSdf;
    m_interpRatioSdf = o.m_interpRatioSdf;
    // No real interval is -1, so RecalcStatistics ignores any column list on its next run.
    m_statsInterval = -1;  // the next calculation is a full one
    LinkInternals();
    return *this;
}

CExhibit::~CExhibit() {
    // The member objects go before the base: unlink them while both exist.
    RemoveSource(&m_sdf);
    RemoveSource(&m_outliers);
    RemoveSource(&m_userWeights);
    RemoveSource(&m_interpSdf);
    SetSource(nullptr);
}

std::unique_ptr<CFormula> CExhibit::Clone() const {
    // m_stale is not copied, so results are brought up to date before copying.
    const_cast<CExhibit*>(this)->EnsureCalculated();  // a copy has the results
    return std::make_unique<CExhibit>(*this);
}

void CExhibit::LinkInternals() {
    // Editing the selections, the outlier marks or the user's weights
    // recalculates the exhibit.
    AddSource(&m_sdf);
    AddSource(&m_outliers);
    AddSource(&m_userWeights);
    AddSource(&m_interpSdf);
    // Only the output rows are read-only; m_sdf, m_outliers, m_userWeights and m_interpSdf stay
    // editable.
    for (CDataObject* d : {&m_factors, &m_cumSdf, &m_ratioSdf, &m_interpCumSdf, &m_interpRatioSdf}) d->SetReadOnly(true);
    m_factors.SetDeveloped(true);
    // Factors and the rows derived from the selections read as factors,
    // three decimals; they are never stored, so this is their only format.
    for (CDataObject* d : {&m_factors, &m_cumSdf, &m_ratioSdf, &m_interpCumSdf, &m_interpRatioSdf}) {
        d->SetFixed(true);
        d->SetDecimals(kFactorDecimals);
    }
}

QSSTATUS CExhibit::SetSourceID(QSID id) {
    // The id is kept even when the lookup fails. Without an owner, the result is kOk with no
    // source linked.
    m_sourceId = id;
    SetSource(nullptr);
    if (const IObjectOwner* p = GetOwner()) {
        // Uses the layer in id, or the exhibit's own layer when id carries layer 0.
        const unsigned short layer = GetIDLayer(id) ? GetIDLayer(id) : GetLayer();
        CDataObject* d = p->FindDataObject(id, layer);
        if (!d) return qsk::kUnknownId;
        SetSource(d);
    }
    return qsk::kOk;
}

void CExhibit::SetSource(CDataObject* source) {
    // The same source is not registered twice; it only triggers a recalculation.
    if (m_source == source) {
        if (source) Recalculate();
        return;
    }
    if (m_source) RemoveSource(m_source);
    m_source = source;
    if (m_source) {
        AddSource(m_source);
        Recalculate();
    }
}

void CExhibit::SetHasStatistics(bool on) {
    m_hasStatistics = on;
    RecalcStatistics();
}

void CExhibit::SetStatsDefs(const std::vector<CStatistics::Record>& records, int excludePrior, int abbreviate) {
    m_stats.SetDefinitions(records, excludePrior, abbreviate);
    RecalcStatistics();
}

// Only switches the flag; no derived rows are recalculated.
void CExhibit::SetHasSDF(bool on) { m_hasSDF = on; }

namespace {
// Whether a selection row holds a factor before its last cell, the tail: a
// tail alone (1.000 where nothing was selected) is no data of its own.
bool HoldsSelectedFactor(const CDataObject& selections) {
    std::uint16_t rows = 0, cols = 0;
    // A failing size query counts as no factor. Only cells 0..cols-2 are checked, so a 5-column
    // row with just its tail set returns false.
    if (selections.GetMaxRowsCols(rows, cols) != 0) return false;
    for (int c = 0; c + 1 < cols; ++c) {
        double value = 0;
        std::uint8_t flags = 0;
        if (selections.GetAt(0, c, value, flags) == 0 && (flags & CDataObject::CF_VALUE)) return true;
    }
    return false;
}
}  // namespace

bool CExhibit::HoldsData() const {
    // Data counts here only when it is in the source or in a selection row that is switched on.
    if (m_source != nullptr && m_source->HasAnyValue()) return true;
    if (m_hasSDF && HoldsSelectedFactor(m_sdf)) return true;
    return m_hasInterpSDF && HoldsSelectedFactor(m_interpSdf);
}

void CExhibit::AfterLoad() {
    // Runs again on each getter call: definitions are taken only while empty, and the source is
    // linked only when an id exists without a link.
    TakeProjectDefinitions();
    if (m_sourceId && !m_source) SetSourceID(m_sourceId);
}

void CExhibit::AfterLoadStored() {
    // (Read already by a method's formula, it is linked and calculated.)
    if (!m_sourceId || m_source) return AfterLoad();
    CDataObject* d = nullptr;
    if (const IObjectOwner* p = GetOwner()) {
        const unsigned short layer = GetIDLayer(m_sourceId) ? GetIDLayer(m_sourceId) : GetLayer();
        d = p->FindDataObject(m_sourceId, layer);
    }
    LinkSourceStale(d);
}

void CExhibit::LinkSourceStale(CDataObject* d) {
    TakeProjectDefinitions();
    // A new source is linked and shaped without calculating. m_stale makes the first
    // EnsureCalculated run the full calculation. A null or unchanged source only rederives the
    // selection rows.
    if (d && d != m_source) {
        if (m_source) RemoveSource(m_source);
        m_source = d;
        AddSource(d);
        ShapeFromSource();
        m_stale = true;
    }
    // The selections are stored; the rows derived from them are one row each.
    RecalcSelections();
}

void CExhibit::EnsureCalculated() {
    if (m_stale) Recalculate();
}

void CExhibit::TakeProjectDefinitions() {
    // An exhibit given statistics without definitions of its own (a new
    // one from the table wizard) computes the project's.
    if (m_hasStatistics && m_stats.GetDefinitions().empty())
        if (const IExhibitOwner* p = ExhibitOwnerOf(*this)) {
            const QSExhibitSettings& s = p->GetExhibitSettings();
            // Only active definitions count (inactive ones are not kept).
            bool active = false;
            // At least one definition whose first byte is nonzero is needed.
            for (const CStatistics::Record& rec : s.statsDefs) active = active || rec[0] != 0;
            if (active) {
                // The whole definition list is taken, inactive records included.
                m_stats.SetDefinitions(s.statsDefs, s.excludePrior, s.abbreviate);
                RecalcStatistics();
            }
        }
}

QSSTATUS CExhibit::GetFactorTriangle(CDataObject*& factors) {
    AfterLoad();
    EnsureCalculated();
    // The factors are labelled by the project's periods.
    m_factors.SetOwner(GetOwner());
    factors = &m_factors;
    return qsk::kOk;
}

QSSTATUS CExhibit::GetStatistics(CStatistics*& statistics) {
    AfterLoad();
    EnsureCalculated();
    statistics = m_hasStatistics ? &m_stats : nullptr;
    return m_hasStatistics ? qsk::kOk : qsk::kFail;
}

QSSTATUS CExhibit::GetOutliersObject(CDataObject*& outliers) {
    // The outlier and weight getters neither link nor calculate.
    outliers = m_hasStatistics ? &m_outliers : nullptr;
    return m_hasStatistics ? qsk::kOk : qsk::kFail;
}

QSSTATUS CExhibit::GetUserWeightsObject(CDataObject*& weights) {
    weights = m_hasStatistics ? &m_userWeights : nullptr;
    return m_hasStatistics ? qsk::kOk : qsk::kFail;
}

QSSTATUS CExhibit::GetSDFObject(CDataObject*& sdf) {
    AfterLoad();
    sdf = m_hasSDF ? &m_sdf : nullptr;
    return m_hasSDF ? qsk::kOk : qsk::kFail;
}

QSSTATUS CExhibit::GetCumSDFObject(CDataObject*& cumulative) {
    AfterLoad();
    cumulative = m_hasSDF ? &m_cumSdf : nullptr;
    return m_hasSDF ? qsk::kOk : qsk::kFail;
}

QSSTATUS CExhibit::GetRatioSDFObject(CDataObject*& ratio) {
    AfterLoad();
    ratio = m_hasSDF ? &m_ratioSdf : nullptr;
    return m_hasSDF ? qsk::kOk : qsk::kFail;
}

QSSTATUS CExhibit::GetSelHist(std::vector<CDataObject*>& history) {
    history.clear();
    for (const auto& d : m_selHist) history.push_back(d.get());
    return qsk::kOk;
}

QSSTATUS CExhibit::RollSelectionsToHistory(bool clearSelected) {
    auto copy = std::make_unique<CDataObject>(m_sdf);
    copy->SetReadOnly(true);
    // The newest entry goes first, and resizing drops the oldest entries beyond kMaxHistory.
    m_selHist.insert(m_selHist.begin(), std::move(copy));
    if (static_cast<int>(m_selHist.size()) > kMaxHistory) m_selHist.resize(kMaxHistory);
    if (clearSelected) {
        // Clearing keeps the selection row's size but makes every cell blank with value 0.
        m_sdf.SetAllCells(std::vector<double>(m_sdf.Values().size(), 0.0),
                          std::vector<std::uint8_t>(m_sdf.Flags().size(), CDataObject::CF_BLANK), 1);
    }
    NotifyAll(XR_LAYOUT, 0);
    return qsk::kOk;
}

bool CExhibit::HasDFs() const {
    const IExhibitOwner* p = ExhibitOwnerOf(*this);
    if (!p) return false;
    for (const QSFactorSetRef& f : p->GetExhibitSettings().factorSets)
        if (f.set.FindDF(GetIDNum())) return true;
    return false;
}

QSSTATUS CExhibit::GetDFs(std::vector<CDataObject*>& rows) {
    rows.clear();
    // Rows from the previous call are destroyed here, so pointers it returned become invalid.
    m_dfRows.clear();
    const IExhibitOwner* p = ExhibitOwnerOf(*this);
    if (!p) return qsk::kFail;
    std::uint16_t sr = 0, cols = 0;
    m_sdf.GetMaxRowsCols(sr, cols);
    for (const QSFactorSetRef& f : p->GetExhibitSettings().factorSets) {
        const CDataObject* row = f.set.FindDF(GetIDNum());
        if (!row) continue;
        // Each row is fitted to the selection row's width, or to the set's development period
        // count when the selections have no columns.
        auto copy = std::make_unique<CDataObject>(CFactorSet::FitRow(*row, cols ? cols : f.set.GetNumDevPrds()));
        copy->SetIDLongName(f.set.GetName());
        copy->SetIDShortName(f.set.GetName());
        copy->SetReadOnly(true);
        rows.push_back(copy.get());
        m_dfRows.push_back(std::move(copy));
    }
    return qsk::kOk;
}

QSSTATUS CExhibit::SetInterpolateSDF(std::uint16_t cols) {
    m_hasInterpSDF = cols > 0;
    // A count of 0 switches interpolation off and shrinks all three rows to 0 x 0. Read-only is
    // lifted for the reshape and then restored on the derived rows.
    if (!m_hasInterpSDF) {
        for (CDataObject* d : {&m_interpSdf, &m_interpCumSdf, &m_interpRatioSdf}) {
            d->SetReadOnly(false);
            d->SetShape(0, 0, CDataObject::VT_ROW);
        }
        m_interpCumSdf.SetReadOnly(true);
        m_interpRatioSdf.SetReadOnly(true);
        return qsk::kOk;
    }
    for (CDataObject* d : {&m_interpSdf, &m_interpCumSdf, &m_interpRatioSdf}) {
        // Only m_interpSdf stays editable; its cumulative and ratio rows are read-only outputs.
        const bool ro = d != &m_interpSdf;
        d->SetReadOnly(false);
        d->SetShape(1, cols, CDataObject::VT_ROW);
        d->SetReadOnly(ro);
    }
    // The derived rows are filled at once from the reshaped selections.
    DeriveRows(m_interpSdf, m_interpCumSdf, m_interpRatioSdf);
    return qsk::kOk;
}

QSSTATUS CExhibit::GetInterpolateSDFObject(CDataObject*& sdf) {
    sdf = m_hasInterpSDF ? &m_interpSdf : nullptr;
    return m_hasInterpSDF ? qsk::kOk : qsk::kFail;
}

QSSTATUS CExhibit::GetInterpolateCumSDFObject(CDataObject*& cumulative) {
    cumulative = m_hasInterpSDF ? &m_interpCumSdf : nullptr;
    return m_hasInterpSDF ? qsk::kOk : qsk::kFail;
}

QSSTATUS CExhibit::GetInterpolateRatioSDFObject(CDataObject*& ratio) {
    ratio = m_hasInterpSDF ? &m_interpRatioSdf : nullptr;
    return m_hasInterpSDF ? qsk::kOk : qsk::kFail;
}

QSSTATUS CExhibit::GetCRXObject(CTailFactorAnalysis*& analysis) {
    analysis = m_crx.get();
    return analysis ? qsk::kOk : qsk::kFail;
}

QSSTATUS CExhibit::InitCRXObject() {
    // An existing analysis is kept.
    if (!m_crx) m_crx = std::make_unique<CTailFactorAnalysis>();
    return qsk::kOk;
}

int CExhibit::DeleteCRXObject() {
    // Returns 1 when an analysis was deleted and 0 when there was none.
    if (!m_crx) return 0;
    m_crx.reset();
    return 1;
}

// ---- calculation -----------------------------------------------------------------

void CExhibit::ShapeFromSource() {
    // Callers ensure m_source is non-null. Factors and outliers share the shape and row lengths of
    // the source triangle.
    std::uint16_t rows = 0, cols = 0;
    m_source->GetMaxRowsCols(rows, cols);
    const std::vector<std::uint16_t>& lens = m_source->GetRowLengths();
    std::uint16_t fr = 0, fc = 0;
    m_factors.GetMaxRowsCols(fr, fc);
    // Outliers are reshaped only when the factors are.
    if (fr != rows || fc != cols || m_factors.GetRowLengths() != lens) {
        m_factors.SetReadOnly(false);
        m_factors.SetShape(rows, cols, CDataObject::VT_TRIANGLE, lens);
        m_factors.SetReadOnly(true);
        m_outliers.SetShape(rows, cols, CDataObject::VT_TRIANGLE, lens);
    }
    // The weights keep their shape apart: an exhibit loaded without weights
    // has none yet.
    std::uint16_t wr = 0, wc = 0;
    m_userWeights.GetMaxRowsCols(wr, wc);
    if (wr != rows || wc != cols || m_userWeights.GetRowLengths() != lens)
        m_userWeights.SetShape(rows, cols, CDataObject::VT_TRIANGLE, lens);
    std::uint16_t sr = 0, sc = 0, cr = 0, cc = 0, rr = 0, rc = 0;
    m_sdf.GetMaxRowsCols(sr, sc);
    m_cumSdf.GetMaxRowsCols(cr, cc);
    m_ratioSdf.GetMaxRowsCols(rr, rc);
    // Earlier selections (the history) keep their own shape: the historical
    // flood fill spreads their tail over the columns added since.
    if (sr != 1 || sc != cols) ReshapeKeepingTail(m_sdf, cols);
    // A loaded exhibit has its selections but not their derived rows.
    if (cr != 1 || cc != cols || rr != 1 || rc != cols) {
        for (CDataObject* d : {&m_cumSdf, &m_ratioSdf}) {
            d->SetReadOnly(false);
            d->SetShape(1, cols, CDataObject::VT_ROW);
            d->SetReadOnly(true);
        }
    }
}

void CExhibit::RecalcFactors() {
    std::uint16_t rows = 0, cols = 0;
    m_factors.GetMaxRowsCols(rows, cols);
    // A source with no cell storage leaves every factor blank.
    if (!m_source->HasCellStorage()) {
        // Nothing to develop: every factor blank, and no cells kept for them.
        m_factors.ClearCells();
        m_factors.NotifyAll(XR_RELOAD, 0);
        return;
    }
    // The factors are written over the table's own cells, each cell once.
    std::vector<double> values;
    std::vector<std::uint8_t> flags;
    // The factors' own buffers are taken, so no new storage is allocated.
    m_factors.TakeCells(values, flags);
    std::uint16_t srcRows = 0, srcCols = 0;
    m_source->GetMaxRowsCols(srcRows, srcCols);
    // The source triangle is read in place, row-major with stride srcCols.
    const qs::calc::TriangleRef cum{m_source->Values().data(), m_source->Flags().data(), srcRows, srcCols, srcCols};
    // Factors are computed only when the factor shape matches the source and there are at least
    // two columns; otherwise every cell is blank. For example, a row with 100, 150, 180 over 3
    // columns gets 1.5 and 1.2, and its last column stays blank.
    if (srcRows == rows && srcCols == cols && cols > 1) {
        // Factor columns 0 .. cols-2 of the same row layout; the last column
        // (the tail column) stays blank, as does every cell past a row's
        // length (ReplaceCells blanks those).
        qs::calc::AgeToAgeFactors(cum, values.data(), flags.data(), cols);
        for (int r = 0; r < rows; ++r) {
            values[static_cast<size_t>(r) * cols + cols - 1] = 0.0;
            flags[static_cast<size_t>(r) * cols + cols - 1] = CDataObject::CF_BLANK;
        }
    } else {
        std::fill(values.begin(), values.end(), 0.0);
        std::fill(flags.begin(), flags.end(), std::uint8_t(CDataObject::CF_BLANK));
    }
    m_factors.ReplaceCells(std::move(values), std::move(flags), {});
    m_factors.NotifyAll(XR_RELOAD, 0);
}

void CExhibit::RecalcStatistics(const std::vector<unsigned char>* columns) {
    if (!m_hasStatistics) return;
    // prior comes from the owner's structure; without a source the interval is 12.
    const bool prior = GetOwner() && GetOwner()->GetStructure().prior;
    const int interval = m_source ? m_source->GetInterval() : 12;
    // A change of prior or interval since the last run forces every column to be recomputed.
    if (prior != m_statsPrior || interval != m_statsInterval) columns = nullptr;
    m_stats.SetPeriodLength(interval);
    m_stats.Compute(m_factors, m_source, &m_outliers, prior, columns, &m_userWeights);
    m_statsPrior = prior;
    m_statsInterval = interval;
}

bool CExhibit::ShapeFitsSource() const {
    // The shapes fit when the factors and outliers match the source, the selection and cumulative
    // rows are 1 x cols, cols > 1, and the row lengths agree. The weights and the ratio row are
    // not checked.
    if (!m_source) return false;
    std::uint16_t rows = 0, cols = 0, fr = 0, fc = 0, orows = 0, ocols = 0, sr = 0, sc = 0;
    m_source->GetMaxRowsCols(rows, cols);
    m_factors.GetMaxRowsCols(fr, fc);
    m_outliers.GetMaxRowsCols(orows, ocols);
    m_sdf.GetMaxRowsCols(sr, sc);
    std::uint16_t cr = 0, cc = 0;
    m_cumSdf.GetMaxRowsCols(cr, cc);
    return fr == rows && fc == cols && orows == rows && ocols == cols && sr == 1 && sc == cols && cr == 1 &&
           cc == cols && cols > 1 && m_factors.GetRowLengths() == m_source->GetRowLengths();
}

void CExhibit::UpdateFactorsAround(int row, int col, std::vector<unsigned char>& columns,
                                   std::vector<std::uint32_t>& changed) {
    std::uint16_t rows = 0, cols = 0;
    m_factors.GetMaxRowsCols(rows, cols);
    // Cells outside the factor triangle change nothing.
    if (row < 0 || col < 0 || row >= rows || col >= cols) return;
    // The amount is a factor's numerator in column col - 1, its denominator
    // and volume weight in column col.
    columns[static_cast<std::size_t>(col)] = 1;
    if (col > 0) columns[static_cast<std::size_t>(col) - 1] = 1;
    const std::vector<std::uint16_t>& lens = m_factors.GetRowLengths();
    // Without row lengths, every row is treated as full.
    const int len = lens.empty() ? cols : lens[static_cast<std::size_t>(row)];
    for (int k = std::max(col - 1, 0); k <= col; ++k) {
        // The tail column and cells past the row's length are never written. For example, editing
        // cell (2,3) recomputes factors (2,2) and (2,3) and marks columns 2 and 3.
        if (k + 1 >= cols || k >= len) continue;
        // As RecalcFactors (qs::calc::AgeToAgeFactors) forms each factor.
        const std::uint8_t f0 = m_source->RawFlags(row, k), f1 = m_source->RawFlags(row, k + 1);
        const double v0 = m_source->RawValue(row, k);
        double value = 0.0;
        std::uint8_t flags = CDataObject::CF_BLANK;
        // A zero or blank numerator, or a blank denominator, gives a blank factor.
        if ((f0 & qs::calc::kCellHasValue) && (f1 & qs::calc::kCellHasValue) && v0 != 0.0) {
            value = m_source->RawValue(row, k + 1) / v0;
            flags = CDataObject::CF_VALUE;
        }
        // Only cells that PutCell reports as changed are listed.
        if (m_factors.PutCell(row, k, value, flags))
            changed.push_back(CellKey{row, k}.Packed());
    }
}

CFormula::Change CExhibit::RecalculateChanges() {
    const Change* src = m_source ? SourceChange(m_source) : nullptr;
    const Change* marks = SourceChange(&m_outliers);
    const Change* weights = SourceChange(&m_userWeights);
    // Any change reported as affecting all cells, a stale or unlinked exhibit, or a shape mismatch
    // takes the full path. That path already notifies, so it returns an empty Change.
    if (m_stale || !m_source || !ShapeFitsSource() || (src && src->all) || (marks && marks->all) || (weights && weights->all)) {
        Recalculate();
        return Change{};
    }
    std::uint16_t rows = 0, cols = 0;
    m_factors.GetMaxRowsCols(rows, cols);
    std::vector<unsigned char> columns(cols, 0);
    std::vector<std::uint32_t> changed;
    bool any = false;
    if (src)
        for (std::uint32_t k : src->cells) {
            const auto [row, col] = CellKey::FromPacked(k);
            UpdateFactorsAround(row, col, columns, changed);
            any = true;
        }
    for (const Change* c : {marks, weights})
        if (c)
            for (std::uint32_t k : c->cells)
                if (const int col = CellKey::FromPacked(k).col; col < cols) {
                    // Outlier marks and weights change no factor; they only mark their column for
                    // the statistics.
                    columns[static_cast<std::size_t>(col)] = 1;
                    any = true;
                }
    if (any) RecalcStatistics(&columns);
    if (!changed.empty() && m_factors.GetViewedCount()) {
        // More than 256 changed cells send a single reload instead of one notice per cell.
        if (changed.size() > 256)
            m_factors.NotifyAll(XR_RELOAD, 0);
        else
            for (std::uint32_t k : changed) m_factors.NotifyAll(XR_CELL, CellKey::FromPacked(k).Notice());
    }
    RecalcSelections();
    NotifyAll(XR_RELOAD, 0);
    // Formulas read the selections (the factors when there are none).
    Change result;
    const Change* sel = SourceChange(&m_sdf);
    // With selections on, a value counts as changed only if the selection row changed; otherwise
    // only if a factor changed.
    result.valueChanged = m_hasSDF ? (sel && sel->Any()) : !changed.empty();
    return result;
}

void CExhibit::RecalcSelections() {
    DeriveRows(m_sdf, m_cumSdf, m_ratioSdf);
    if (m_hasInterpSDF) DeriveRows(m_interpSdf, m_interpCumSdf, m_interpRatioSdf);
}

void CExhibit::DeriveRows(const CDataObject& sdf, CDataObject& cumulative, CDataObject& ratioRow) {
    std::uint16_t rows = 0, cols = 0;
    sdf.GetMaxRowsCols(rows, cols);
    std::uint16_t cr = 0, cc = 0;
    cumulative.GetMaxRowsCols(cr, cc);
    // A cumulative row whose shape differs from the selections is left untouched and is not
    // notified.
    if (cr != rows || cc != cols) return;
    std::vector<double> cum(cols, 0.0), ratio(cols, 0.0);
    std::vector<std::uint8_t> cumFlags(cols, CDataObject::CF_BLANK), ratioFlags(cols, CDataObject::CF_BLANK);
    // A selection row with no rows writes all-blank derived rows.
    if (rows > 0) {
        // The kernel's one rule for cumulating selections (a blank or zero
        // tail counts as 1; a blank factor leaves its age and every earlier
        // one without a value).
        std::vector<double> v(cols, 0.0), product(cols, 0.0);
        std::vector<unsigned char> has(cols, 0), defined(cols, 0);
        for (int k = 0; k < cols; ++k) {
            std::uint8_t f = 0;
            sdf.GetAt(0, k, v[k], f);
            has[k] = (f & CDataObject::CF_VALUE) ? 1 : 0;
        }
        qs::calc::CumulateSelectedFactors(v.data(), has.data(), cols, product.data(), defined.data());
        for (int k = 0; k < cols; ++k) {
            if (!defined[k]) continue;
            cum[k] = product[k];
            cumFlags[k] = CDataObject::CF_VALUE;
            // The ratio is set only when the product is nonzero; for example, a product of 1.25
            // gives 0.8.
            if (product[k] != 0.0) {
                ratio[k] = 1.0 / product[k];
                ratioFlags[k] = CDataObject::CF_VALUE;
            }
        }
    }
    cumulative.ReplaceCells(std::move(cum), std::move(cumFlags), {});
    ratioRow.ReplaceCells(std::move(ratio), std::move(ratioFlags), {});
    cumulative.NotifyAll(XR_RELOAD, 0);
    ratioRow.NotifyAll(XR_RELOAD, 0);
}

bool CExhibit::Recalculate() {
    // The flag is cleared first. Without a source, only the selection rows are rederived.
    m_stale = false;
    if (m_source) {
        ShapeFromSource();
        RecalcFactors();
        RecalcStatistics();
    }
    RecalcSelections();
    NotifyAll(XR_RELOAD, 0);
    return true;
}

// ---- storage ---------------------------------------------------------------------

void CExhibit::Write(KernelWriter& w) const {
    // Read consumes the fields in this exact order. Flag bits: 1 statistics, 2 selections, 4
    // analysis, 8 interpolated row, 16 history, 32 weights. Factors, derived rows and statistics
    // results are not stored.
    CFormula::Write(w);
    w.U16(kExhibitLayoutVersion);
    w.I32(m_sourceId);
    w.U8(static_cast<std::uint8_t>((m_hasStatistics ? 1 : 0) | (m_hasSDF ? 2 : 0) | (m_crx ? 4 : 0) |
                                   (m_hasInterpSDF ? 8 : 0) | (m_selHist.empty() ? 0 : 16) |
                                   (m_userWeights.HasAnyValue() ? 32 : 0)));
    const std::vector<CStatistics::Definition>& defs = m_stats.GetDefinitions();
    w.U32(static_cast<std::uint32_t>(defs.size()));
    for (const CStatistics::Definition& d : defs) {
        // Each definition is written as its fixed-size encoded record.
        const CStatistics::Record rec = d.Encode();
        w.Raw(rec.data(), rec.size());
    }
    w.I32(m_stats.GetExcludePrior());
    w.I32(m_stats.GetAbbreviate());
    m_outliers.Write(w);
    m_sdf.Write(w);
    if (m_crx) {
        std::vector<std::uint8_t> bytes;
        CArchive ar(bytes, CArchive::store);
        m_crx->Serialize(ar);
        ar.Close();
        // The analysis is stored as a length-prefixed blob of its archive bytes.
        w.Blob(bytes);
    }
    if (m_hasInterpSDF) m_interpSdf.Write(w);
    if (!m_selHist.empty()) {
        w.U32(static_cast<std::uint32_t>(m_selHist.size()));
        for (const auto& d : m_selHist) d->Write(w);
    }
    // Last, and only once the user gave a weight: an exhibit without
    // weights is stored as before.
    if (m_userWeights.HasAnyValue()) m_userWeights.Write(w);
}

void CExhibit::Read(KernelReader& r, int version) {
    CFormula::Read(r, version);
    // Any other layout value marks the reader as failed and stops reading.
    if (r.U16() != kExhibitLayoutVersion) {
        r.Fail();
        return;
    }
    m_sourceId = r.I32();
    const std::uint8_t flags = r.U8();
    m_hasStatistics = flags & 1;
    m_hasSDF = flags & 2;
    const std::uint32_t n = r.Count(9);
    std::vector<CStatistics::Record> records(n);
    for (CStatistics::Record& rec : records) r.Raw(rec.data(), rec.size());
    const int excludePrior = r.I32();
    const int abbreviate = r.I32();
    m_stats.SetDefinitions(records, excludePrior, abbreviate);
    m_outliers.Read(r, version);
    m_sdf.Read(r, version);
    // The analysis is cleared first, so a failed read leaves none.
    m_crx.reset();
    if ((flags & 4) && !r.Failed()) {
        std::vector<std::uint8_t> bytes = r.Blob();
        if (r.Failed()) return;
        try {
            auto crx = std::make_unique<CTailFactorAnalysis>();
            CArchive ar(bytes, CArchive::load);
            crx->Serialize(ar);
            m_crx = std::move(crx);
        } catch (const CException&) {
            r.Fail();
        }
    }
    m_hasInterpSDF = false;
    if ((flags & 8) && !r.Failed()) {
        CDataObject interp;
        interp.Read(r, version);
        std::uint16_t ir = 0, ic = 0;
        interp.GetMaxRowsCols(ir, ic);
        // Only a 1 x n row with n > 0 is accepted.
        if (!r.Failed() && ir == 1 && ic > 0) {
            // SetInterpolateSDF builds the three row shapes, and the stored cells are then copied
            // into the editable row.
            SetInterpolateSDF(ic);
            m_interpSdf.SetAllCells(interp.Values(), interp.Flags(), 0);
        } else {
            r.Fail();
        }
    }
    m_selHist.clear();
    if ((flags & 16) && !r.Failed()) {
        const std::uint32_t n = r.Count(8);
        // A count above kMaxHistory fails before any row is read; rows read before a later failure
        // stay in the history.
        if (n > kMaxHistory) r.Fail();
        for (std::uint32_t i = 0; i < n && !r.Failed(); ++i) {
            auto d = std::make_unique<CDataObject>();
            d->Read(r, version);
            d->SetReadOnly(true);
            m_selHist.push_back(std::move(d));
        }
    }
    // Weights are reset first. A stored weight row is accepted only if it matches the outliers'
    // shape and every valued cell is finite.
    m_userWeights = CDataObject();
    if ((flags & 32) && !r.Failed()) {
        CDataObject weights;
        weights.Read(r, version);
        std::uint16_t wr = 0, wc = 0, orows = 0, ocols = 0;
        weights.GetMaxRowsCols(wr, wc);
        m_outliers.GetMaxRowsCols(orows, ocols);
        bool finite = true;
        for (std::size_t i = 0; i < weights.Values().size(); ++i)
            finite = finite && (!(weights.Flags()[i] & CDataObject::CF_VALUE) || std::isfinite(weights.Values()[i]));
        if (!r.Failed() && wr == orows && wc == ocols && finite)
            m_userWeights = weights;
        else
            r.Fail();
    }
    // Only the derived selection rows are computed here; factors and statistics wait until a
    // source is linked.
    if (!r.Failed()) RecalcSelections();
}
