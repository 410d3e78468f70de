/*
 * Holds a table of cells, each a double plus a flag byte (value, blank, not available, and mark
 * bits), with optional row lengths that make some rows shorter than the column count. Cell storage
 * is created only when needed by EnsureCells and released by ReleaseIfBlank once every cell is
 * blank, so empty m_flags stands for an all-blank table. Values are stored cumulatively; for a
 * cumulable table viewed incrementally, GetAt and SetAt convert between increments and stored
 * sums. User writes pass through CellsChanged, which tells views, the owner and dependents. A
 * table with a layer relation is instead recomputed as one source plus or minus the other, either
 * whole or cell by cell.
 */
#include "CDataObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CellKey.h"
#include "KernelStream.h"
#include "ObjectOwner.h"

namespace {
// Used by NotifyCells: a change touching more than 256 cells sends one XR_RELOAD instead of one
// XR_CELL per cell.
constexpr std::size_t kDataCellNoticeLimit = 256;  // above this a window reloads instead
}  // namespace

IMPLEMENT_DYNAMIC(CDataObject, CFormula)

CDataObject::CDataObject(QSID id) : CFormula(id) {}

CDataObject::CDataObject(const CDataObject& o)
    : CFormula(o),
      m_rows(o.m_rows),
      m_cols(o.m_cols),
      m_vectorType(o.m_vectorType),
      m_interval(o.m_interval),
      m_rowLen(o.m_rowLen),
      m_values(o.m_values),
      m_flags(o.m_flags),
      m_notes(o.m_notes),
      m_customLabels(o.m_customLabels),
      m_rowLabels(o.m_rowLabels),
      m_colLabels(o.m_colLabels),
      m_corner(o.m_corner),
      m_cumulable(o.m_cumulable),
      m_viewCumulative(o.m_viewCumulative),
      m_developed(o.m_developed) {}

CDataObject& CDataObject::operator=(const CDataObject& o) {
    if (this == &o) return *this;
    CFormula::operator=(o);
    m_rows = o.m_rows;
    m_cols = o.m_cols;
    m_vectorType = o.m_vectorType;
    m_interval = o.m_interval;
    m_rowLen = o.m_rowLen;
    m_values = o.m_values;
    m_flags = o.m_flags;
    m_notes = o.m_notes;
    m_customLabels = o.m_customLabels;
    m_rowLabels = o.m_rowLabels;
    m_colLabels = o.m_colLabels;
    m_corner = o.m_corner;
    m_cumulable = o.m_cumulable;
    m_viewCumulative = o.m_viewCumulative;
    m_developed = o.m_developed;
    return *this;
}

std::unique_ptr<CFormula> CDataObject::Clone() const { return std::make_unique<CDataObject>(*this); }

// rowLengths is either empty, meaning every row spans all cols, or has one entry per row, each no
// larger than cols; otherwise the call fails before anything changes.
QSSTATUS CDataObject::SetShape(std::uint16_t rows, std::uint16_t cols, int vectorType,
                               const std::vector<std::uint16_t>& rowLengths) {
    if (vectorType < VT_TRIANGLE || vectorType > VT_COLUMN) return qsk::kFail;
    if (!rowLengths.empty() && rowLengths.size() != rows) return qsk::kFail;
    for (std::uint16_t l : rowLengths)
        if (l > cols) return qsk::kFail;
    // A table that keeps no cells stays so: every cell of the new shape is blank.
    std::vector<double> values;
    std::vector<std::uint8_t> flags;
    // The overlap of the old and new shapes is copied cell by cell because the row stride changes
    // with cols. For example, going from 3x4 to 2x5 keeps rows 0-1, columns 0-3, and column 4
    // starts blank.
    if (HasCellStorage() && rows && cols) {
        values.assign(static_cast<std::size_t>(rows) * cols, 0.0);
        flags.assign(values.size(), CF_BLANK);
        for (int r = 0; r < std::min<int>(rows, m_rows); ++r)
            for (int c = 0; c < std::min<int>(cols, m_cols); ++c) {
                // A cell past its row's new length is left blank, so values outside the new jagged
                // shape are dropped.
                const bool valid = rowLengths.empty() || c < rowLengths[r];
                if (!valid) continue;
                values[static_cast<std::size_t>(r) * cols + c] = m_values[Index(r, c)];
                flags[static_cast<std::size_t>(r) * cols + c] = m_flags[Index(r, c)];
            }
    }
    m_rows = rows;
    m_cols = cols;
    m_vectorType = vectorType;
    m_rowLen = rowLengths;
    m_values.swap(values);
    m_flags.swap(flags);
    // The copied cells may all be blank, so storage is released again when it holds nothing.
    ReleaseIfBlank();
    // Notes outside the new shape are erased, so every remaining note key lies on a valid cell.
    for (auto it = m_notes.begin(); it != m_notes.end();) {
        const CellKey cell = CellKey::FromPacked(it->first);
        it = LocationIsValid(cell.row, cell.col) ? std::next(it) : m_notes.erase(it);
    }
    m_initialized = true;
    return qsk::kOk;
}

// New rows get the full cols. Existing rows keep their length, capped at cols. For example,
// lengths {3,2} resized to 3 rows and 2 cols become {2,2,2}. Unlike SetShape, views are told of
// the new layout.
QSSTATUS CDataObject::Resize(std::uint16_t rows, std::uint16_t cols) {
    std::vector<std::uint16_t> lens;
    if (!m_rowLen.empty()) {
        lens.assign(rows, cols);
        for (int r = 0; r < std::min<int>(rows, m_rows); ++r) lens[r] = std::min<std::uint16_t>(m_rowLen[r], cols);
    }
    const QSSTATUS s = SetShape(rows, cols, m_vectorType, lens);
    if (s == qsk::kOk) NotifyAll(XR_LAYOUT, 0);
    return s;
}

QSSTATUS CDataObject::GetMaxRowsCols(std::uint16_t& rows, std::uint16_t& cols) const {
    rows = m_rows;
    cols = m_cols;
    return qsk::kOk;
}

// Returns m_cols when rows are not jagged. row is not range-checked here, so callers must pass a
// row below m_rows.
std::uint16_t CDataObject::RowLength(int row) const { return m_rowLen.empty() ? m_cols : m_rowLen[row]; }

QSSTATUS CDataObject::GetNumColsInRow(std::uint16_t row, std::uint16_t& cols) const {
    if (row >= m_rows) return qsk::kOutOfRange;
    cols = RowLength(row);
    return qsk::kOk;
}

QSSTATUS CDataObject::GetNumRowsInCol(std::uint16_t col, std::uint16_t& rows) const {
    if (col >= m_cols) return qsk::kOutOfRange;
    // Counts the rows long enough to reach col; in a triangle, later columns have fewer rows.
    std::uint16_t n = 0;
    for (int r = 0; r < m_rows; ++r)
        if (col < RowLength(r)) ++n;
    rows = n;
    return qsk::kOk;
}

bool CDataObject::LocationIsValid(int row, int col) const {
    return row >= 0 && col >= 0 && row < m_rows && col < m_cols && col < RowLength(row);
}

QSSTATUS CDataObject::SetVectorType(int vectorType) {
    if (vectorType < VT_TRIANGLE || vectorType > VT_COLUMN) return qsk::kFail;
    m_vectorType = vectorType;
    return qsk::kOk;
}

QSSTATUS CDataObject::GetAt(int row, int col, double& value, std::uint8_t& flags) const {
    if (!LocationIsValid(row, col)) return qsk::kOutOfRange;
    const std::size_t i = Index(row, col);
    flags = FlagAt(i);
    // A cell without a value reads as 0 whatever its stored value is.
    value = (flags & CF_VALUE) ? m_values[i] : 0.0;
    // Example of the incremental view: stored sums of 100, blank, 250 give 150 at column 2. A
    // valued cell with no earlier value in its row shows its stored sum unchanged.
    if (!m_viewCumulative && m_cumulable && col > 0 && (flags & CF_VALUE)) {
        // Incremental view: the difference with the previous column that holds a value.
        for (int c = col - 1; c >= 0; --c)
            if (m_flags[Index(row, c)] & CF_VALUE) {
                value -= m_values[Index(row, c)];
                break;
            }
    }
    return qsk::kOk;
}

QSSTATUS CDataObject::GetAt(int row, int col, double& value, char& flags) const {
    std::uint8_t f = 0;
    const QSSTATUS s = GetAt(row, col, value, f);
    flags = static_cast<char>(f);
    return s;
}

QSSTATUS CDataObject::SetAt(int row, int col, double value, int flag) {
    if (!LocationIsValid(row, col)) return qsk::kOutOfRange;
    if (IsReadOnly()) return qsk::kReadOnly;
    // A cell holding NaN or an infinity would show a number while every
    // calculation leaves it out: such a value is refused.
    if (!std::isfinite(value)) return qsk::kNotFinite;
    EnsureCells();
    std::vector<std::uint32_t> changed;
    // In the incremental view, value is an increment, so the stored sums of this cell and of later
    // valued cells are adjusted instead of simply overwritten.
    if (!m_viewCumulative && m_cumulable) {
        // The incremental value moves this cell and every later cell of the row.
        double current = 0.0;
        std::uint8_t f = 0;
        GetAt(row, col, current, f);
        // current is the cell's shown increment, or 0 when the cell holds no value.
        const double delta = value - current;
        const std::size_t i = Index(row, col);
        // The stored (cumulative) values it gives must be finite too.
        if (!std::isfinite(delta)) return qsk::kNotFinite;
        // This first pass only checks that every sum the write would produce is finite, so a
        // refused write leaves the row untouched.
        for (int c = col; c < RowLength(row); ++c) {
            const std::size_t j = Index(row, c);
            if (j != i && !(m_flags[j] & CF_VALUE)) continue;
            double base = m_values[j];
            if (!(m_flags[i] & CF_VALUE)) {
                if (j == i) {
                    base = 0.0;
                    for (int p = col - 1; p >= 0; --p)
                        if (m_flags[Index(row, p)] & CF_VALUE) { base = m_values[Index(row, p)]; break; }
                }
                if (!std::isfinite(base + value)) return qsk::kNotFinite;
            } else if (!std::isfinite(base + delta)) {
                return qsk::kNotFinite;
            }
        }
        // For an empty cell, the stored sum becomes the previous valued sum plus value, and later
        // valued cells grow by value. Example: sums 100, blank, 250; writing 30 at column 1 gives
        // 130 and 280, so column 2 still shows 150.
        if (!(m_flags[i] & CF_VALUE)) {
            double prev = 0.0;
            for (int c = col - 1; c >= 0; --c)
                if (m_flags[Index(row, c)] & CF_VALUE) { prev = m_values[Index(row, c)]; break; }
            m_values[i] = prev + value;
            m_flags[i] = static_cast<std::uint8_t>((m_flags[i] & ~(CF_BLANK | CF_NOTAVAIL)) | CF_VALUE);
            changed.push_back(CellKey{row, col}.Packed());
            // The later cells keep their increments, so their cumulative
            // values grow by the new increment.
            if (value != 0.0)
                for (int c = col + 1; c < RowLength(row); ++c) {
                    const std::size_t j = Index(row, c);
                    if (!(m_flags[j] & CF_VALUE)) continue;
                    m_values[j] += value;
                    changed.push_back(CellKey{row, c}.Packed());
                }
        } else if (delta != 0.0) {
            for (int c = col; c < RowLength(row); ++c) {
                const std::size_t j = Index(row, c);
                if (!(m_flags[j] & CF_VALUE)) continue;
                m_values[j] += delta;
                changed.push_back(CellKey{row, c}.Packed());
            }
        }
    } else {
        const std::size_t i = Index(row, col);
        // Rewriting the value a cell already holds is a no-op and sends no notice.
        if ((m_flags[i] & CF_VALUE) && m_values[i] == value) return qsk::kOk;
        m_values[i] = value;
        // Blank and not-available are cleared while any mark bits are kept.
        m_flags[i] = static_cast<std::uint8_t>((m_flags[i] & ~(CF_BLANK | CF_NOTAVAIL)) | CF_VALUE);
        changed.push_back(CellKey{row, col}.Packed());
    }
    // With flag 0 the cells change silently: no view notice, no modified flag, no dependents told,
    // and m_initialized is not set.
    if (flag && !changed.empty()) CellsChanged(changed);
    return qsk::kOk;
}

QSSTATUS CDataObject::SetCellBlank(int row, int col, int flag) {
    if (!LocationIsValid(row, col)) return qsk::kOutOfRange;
    if (IsReadOnly()) return qsk::kReadOnly;
    const std::size_t i = Index(row, col);
    // Does nothing when the cell holds neither a value nor a not-available state.
    if (!(FlagAt(i) & (CF_VALUE | CF_NOTAVAIL))) return qsk::kOk;
    m_values[i] = 0.0;
    m_flags[i] = static_cast<std::uint8_t>((m_flags[i] & ~(CF_VALUE | CF_NOTAVAIL)) | CF_BLANK);
    if (flag) CellsChanged({CellKey{row, col}.Packed()});
    return qsk::kOk;
}

QSSTATUS CDataObject::SetCellNotAvail(int row, int col) {
    if (!LocationIsValid(row, col)) return qsk::kOutOfRange;
    if (IsReadOnly()) return qsk::kReadOnly;
    EnsureCells();
    const std::size_t i = Index(row, col);
    m_values[i] = 0.0;
    // Not-available is kept as blank plus CF_NOTAVAIL, with the value zeroed. It always notifies,
    // even when the cell already was not available.
    m_flags[i] = static_cast<std::uint8_t>((m_flags[i] & ~CF_VALUE) | CF_BLANK | CF_NOTAVAIL);
    CellsChanged({CellKey{row, col}.Packed()});
    return qsk::kOk;
}

bool CDataObject::IsCellAvail(int row, int col) const {
    return LocationIsValid(row, col) && !(FlagAt(Index(row, col)) & CF_NOTAVAIL);
}

bool CDataObject::HasAnyValue() const {
    if (!HasCellStorage()) return false;
    return std::any_of(m_flags.begin(), m_flags.end(), [](std::uint8_t f) { return f & CF_VALUE; });
}

bool CDataObject::Mark(int row, int col, std::uint8_t mark) const {
    return LocationIsValid(row, col) && (FlagAt(Index(row, col)) & mark);
}

QSSTATUS CDataObject::SetMark(int row, int col, std::uint8_t mark, bool on) {
    if (!LocationIsValid(row, col)) return qsk::kOutOfRange;
    // Only mark bits may be set here; the cell-state bits are refused so a cell's state cannot be
    // changed behind SetAt and SetCellBlank.
    if (mark & (CF_VALUE | CF_BLANK | CF_NOTAVAIL)) return qsk::kFail;
    const std::uint8_t f = FlagAt(Index(row, col));
    const std::uint8_t nf = on ? static_cast<std::uint8_t>(f | mark) : static_cast<std::uint8_t>(f & ~mark);
    if (nf != f) {
        EnsureCells();
        m_flags[Index(row, col)] = nf;
        // A mark change reaches views only: it neither sets the owner's modified flag nor tells
        // dependents.
        NotifyAll(XR_CELL, CellKey{row, col}.Notice());
    }
    return qsk::kOk;
}

// Notes are keyed by the packed CellKey; these lookups do not check that the location is valid.
bool CDataObject::DoesCellHaveNote(int row, int col) const { return m_notes.count(CellKey{row, col}.Packed()) != 0; }

QSSTATUS CDataObject::GetNoteInCell(int row, int col, std::string& note) const {
    auto it = m_notes.find(CellKey{row, col}.Packed());
    if (it == m_notes.end()) return qsk::kFail;
    note = it->second;
    return qsk::kOk;
}

QSSTATUS CDataObject::SetNoteInCell(int row, int col, const std::string& note) {
    if (!LocationIsValid(row, col)) return qsk::kOutOfRange;
    // An empty note removes the cell's note.
    if (note.empty()) return RemoveNoteInCell(row, col);
    m_notes[CellKey{row, col}.Packed()] = note;
    NotifyAll(XR_CELL, CellKey{row, col}.Notice());
    return qsk::kOk;
}

QSSTATUS CDataObject::RemoveNoteInCell(int row, int col) {
    if (!LocationIsValid(row, col)) return qsk::kOutOfRange;
    if (m_notes.erase(CellKey{row, col}.Packed())) NotifyAll(XR_CELL, CellKey{row, col}.Notice());
    return qsk::kOk;
}

QSSTATUS CDataObject::GetLabels(QSStringArray& rowLabels, QSStringArray& colLabels, std::string& corner) const {
    if (m_customLabels) {
        rowLabels = m_rowLabels;
        colLabels = m_colLabels;
        corner = m_corner;
        // Custom labels are padded with empty strings or trimmed to the current shape.
        rowLabels.resize(m_rows);
        colLabels.resize(m_cols);
        return qsk::kOk;
    }
    if (m_pOwner) return m_pOwner->GetObjectLabels(*this, rowLabels, colLabels, corner);
    rowLabels.clear();
    colLabels.clear();
    for (int r = 0; r < m_rows; ++r) rowLabels.push_back(std::to_string(r + 1));
    for (int c = 0; c < m_cols; ++c) colLabels.push_back(std::to_string(c + 1));
    // With no owner, rows and columns are numbered from 1 and the corner shows the object's long
    // name.
    corner = GetIDLongName();
    return qsk::kOk;
}

void CDataObject::SetCustomLabels(const QSStringArray& rows, const QSStringArray& cols, const std::string& corner) {
    m_customLabels = true;
    m_rowLabels = rows;
    m_colLabels = cols;
    m_corner = corner;
    NotifyAll(XR_LAYOUT, 0);
}

void CDataObject::ClearCustomLabels() {
    m_customLabels = false;
    m_rowLabels.clear();
    m_colLabels.clear();
    // Unlike SetCustomLabels, this sends no layout notice.
    m_corner.clear();
}

QSSTATUS CDataObject::ViewCumulative(int cumulative, QSSTATUS& status, int notify) {
    status = qsk::kOk;
    const bool want = cumulative != 0;
    // Only a cumulable table may be viewed incrementally; a request for that on any other table
    // fails. The status is also returned.
    if (!want && !m_cumulable) {
        status = qsk::kFail;
        return status;
    }
    if (want != m_viewCumulative) {
        m_viewCumulative = want;
        // Every shown value may change between views, so the whole window reloads.
        if (notify) NotifyAll(XR_RELOAD, 0);
    }
    return status;
}

QSSTATUS CDataObject::RemoveAll() {
    if (IsReadOnly()) return qsk::kReadOnly;
    if (!HasCellStorage()) return qsk::kOk;
    std::vector<std::uint32_t> changed;
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < RowLength(r); ++c) {
            std::uint8_t& f = m_flags[Index(r, c)];
            // Values and not-available states are cleared while marks are kept, so storage
            // survives ReleaseIfBlank while any marked cell remains.
            if (f & (CF_VALUE | CF_NOTAVAIL)) {
                f = static_cast<std::uint8_t>((f & ~(CF_VALUE | CF_NOTAVAIL)) | CF_BLANK);
                m_values[Index(r, c)] = 0.0;
                changed.push_back(CellKey{r, c}.Packed());
            }
        }
    ReleaseIfBlank();
    if (!changed.empty()) CellsChanged(changed);
    return qsk::kOk;
}

QSSTATUS CDataObject::Cumulate() {
    if (IsReadOnly()) return qsk::kReadOnly;
    if (!HasCellStorage()) return qsk::kOk;
    std::vector<std::uint32_t> changed;
    // Each valued cell becomes the running sum of the valued cells up to it, and blanks are
    // skipped. For example, 10, blank, 5, 7 becomes 10, blank, 15, 22. Only cells whose value
    // moved are reported.
    for (int r = 0; r < m_rows; ++r) {
        double sum = 0.0;
        for (int c = 0; c < RowLength(r); ++c) {
            const std::size_t i = Index(r, c);
            if (!(m_flags[i] & CF_VALUE)) continue;
            sum += m_values[i];
            if (sum != m_values[i]) {
                m_values[i] = sum;
                changed.push_back(CellKey{r, c}.Packed());
            }
        }
    }
    if (!changed.empty()) CellsChanged(changed);
    return qsk::kOk;
}

QSSTATUS CDataObject::Decumulate() {
    if (IsReadOnly()) return qsk::kReadOnly;
    if (!HasCellStorage()) return qsk::kOk;
    std::vector<std::uint32_t> changed;
    for (int r = 0; r < m_rows; ++r) {
        double prev = 0.0;
        // Each valued cell becomes its original value minus the original value of the previous
        // valued cell. For example, 10, 15, 22 becomes 10, 5, 7. A cell whose predecessor holds 0,
        // or that has none, is left as it is.
        for (int c = 0; c < RowLength(r); ++c) {
            const std::size_t i = Index(r, c);
            if (!(m_flags[i] & CF_VALUE)) continue;
            const double v = m_values[i];
            if (prev != 0.0) {
                m_values[i] = v - prev;
                changed.push_back(CellKey{r, c}.Packed());
            }
            prev = v;
        }
    }
    if (!changed.empty()) CellsChanged(changed);
    return qsk::kOk;
}

QSSTATUS CDataObject::ZeroOutBlanks() {
    if (IsReadOnly()) return qsk::kReadOnly;
    // Storage is needed because every blank or not-available cell within its row's length becomes
    // a valued 0.
    EnsureCells();
    std::vector<std::uint32_t> changed;
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < RowLength(r); ++c) {
            std::uint8_t& f = m_flags[Index(r, c)];
            if (f & CF_VALUE) continue;
            f = static_cast<std::uint8_t>((f & ~(CF_BLANK | CF_NOTAVAIL)) | CF_VALUE);
            m_values[Index(r, c)] = 0.0;
            changed.push_back(CellKey{r, c}.Packed());
        }
    if (!changed.empty()) CellsChanged(changed);
    return qsk::kOk;
}

void CDataObject::Deinitialize() {
    // Dropping the shape too would leave an input array nobody can type
    // into again until the project's structure changes.
    std::vector<std::uint32_t> cleared;
    // The cells that held values or not-available states are collected before storage is dropped,
    // so dependents are told exactly those cells.
    if (HasCellStorage())
        for (int r = 0; r < m_rows; ++r)
            for (int c = 0; c < RowLength(r); ++c)
                if (m_flags[Index(r, c)] & (CF_VALUE | CF_NOTAVAIL)) cleared.push_back(CellKey{r, c}.Packed());
    std::vector<double>().swap(m_values);
    std::vector<std::uint8_t>().swap(m_flags);
    // Shape, notes and labels stay; only the cells and the initialized state are cleared.
    m_initialized = false;
    // Dependents of cells that held values follow.
    if (!cleared.empty()) {
        if (m_pOwner) m_pOwner->SetModifiedFlag(true);
        Changed(cleared);
    }
    NotifyAll(XR_LAYOUT, 0);
}

void CDataObject::SetLayerRelation(CDataObject* a, CDataObject* b, int sign) {
    // Any earlier pair is unregistered first, so only the new two remain as sources. sign is
    // reduced to +1 or -1.
    ClearLayerRelation();
    m_relA = a;
    m_relB = b;
    m_relSign = sign >= 0 ? 1 : -1;
    AddSource(a);
    AddSource(b);
}

void CDataObject::ClearLayerRelation() {
    if (m_relA) RemoveSource(m_relA);
    if (m_relB) RemoveSource(m_relB);
    m_relA = m_relB = nullptr;
}

// Computes one cell as a plus sign times b, with a blank side counted as 0. For example, a=5 and
// b=3 with sign -1 give 2; a=5 with b blank gives 5. The result is blank only when both sources
// are blank. Marks are kept, while not-available is dropped. Returns whether the cell changed.
bool CDataObject::RelationCell(std::size_t i) {
    const CDataObject& a = *m_relA;
    const CDataObject& b = *m_relB;
    // The same index i is used in both sources, which holds only when their rows and cols match
    // this table's, as RelationFits checks.
    const std::uint8_t fa = a.FlagAt(i), fb = b.FlagAt(i);
    const bool has = (fa | fb) & CF_VALUE;
    const double v =
        has ? ((fa & CF_VALUE) ? a.m_values[i] : 0.0) + m_relSign * ((fb & CF_VALUE) ? b.m_values[i] : 0.0) : 0.0;
    const std::uint8_t own = FlagAt(i);
    const std::uint8_t marks = own & (CF_FFMIN | CF_ADJCUTOFF | CF_MARK);
    const std::uint8_t nf = static_cast<std::uint8_t>(marks | (has ? CF_VALUE : CF_BLANK));
    if (nf == own && v == ValueAt(i)) return false;
    EnsureCells();
    m_flags[i] = nf;
    m_values[i] = v;
    return true;
}

// False when either source is missing or its shape differs from this table's; recalculation then
// leaves the table alone.
bool CDataObject::RelationFits() const {
    return m_relA && m_relB && m_relA->m_rows == m_rows && m_relA->m_cols == m_cols && m_relB->m_rows == m_rows &&
           m_relB->m_cols == m_cols;
}

bool CDataObject::RelationAllBlank() const {
    // Blank sources and a blank table: every cell already is what the relation gives.
    return !m_relA->HasCellStorage() && !m_relB->HasCellStorage() && !HasCellStorage();
}

bool CDataObject::Recalculate() {
    // When both sources and this table keep no cells, every cell already is blank and nothing
    // needs computing.
    if (!RelationFits() || RelationAllBlank()) return false;
    std::vector<std::uint32_t> changed;
    const std::size_t n = CellCount();
    for (std::size_t i = 0; i < n; ++i)
        if (RelationCell(i)) changed.push_back(CellKey{static_cast<int>(i / m_cols), static_cast<int>(i % m_cols)}.Packed());
    if (!changed.empty()) ReleaseIfBlank();
    // Recalculated cells notify views only; the owner's modified flag is not set here.
    NotifyCells(changed);
    return !changed.empty();
}

CFormula::Change CDataObject::RecalculateChanges() {
    if (!RelationFits()) return Change::None();
    const Change* a = SourceChange(m_relA);
    const Change* b = SourceChange(m_relB);
    std::vector<std::uint32_t> changed;
    // If either source changed as a whole, every cell is recomputed.
    if ((a && a->all) || (b && b->all)) {
        if (RelationAllBlank()) return Change::None();
        const std::size_t n = CellCount();
        for (std::size_t i = 0; i < n; ++i)
            if (RelationCell(i)) changed.push_back(CellKey{static_cast<int>(i / m_cols), static_cast<int>(i % m_cols)}.Packed());
        if (!changed.empty()) ReleaseIfBlank();
    } else {
        // Each cell is the sum or difference of the same cell of the two
        // sources: only the cells that changed there can change here.
        std::vector<std::uint32_t> cells;
        for (const Change* c : {a, b})
            if (c) cells.insert(cells.end(), c->cells.begin(), c->cells.end());
        // Cells changed in both sources are sorted and deduplicated, so each is computed and
        // reported once.
        std::sort(cells.begin(), cells.end());
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
        for (std::uint32_t k : cells) {
            const auto [r, c] = CellKey::FromPacked(k);
            // Keys from a source are bounds-checked before being used as an index here.
            if (r < m_rows && c < m_cols && RelationCell(Index(r, c))) changed.push_back(k);
        }
    }
    NotifyCells(changed);
    return Change::Cells(std::move(changed));
}

// Writes raw value and flags with no checks or notices. Returns whether anything changed, so
// callers can collect changed cells.
bool CDataObject::PutCell(int row, int col, double value, std::uint8_t flags) {
    const std::size_t i = Index(row, col);
    if (FlagAt(i) == flags && ValueAt(i) == value) return false;
    EnsureCells();
    m_values[i] = value;
    m_flags[i] = flags;
    return true;
}

void CDataObject::EnsureCells() const {
    const std::size_t n = CellCount();
    // Storage is reset to all blank whenever its size differs from the cell count, discarding any
    // cells of another size.
    if (m_flags.size() == n) return;
    m_values.assign(n, 0.0);
    m_flags.assign(n, CF_BLANK);
}

void CDataObject::ReleaseIfBlank() {
    for (std::size_t i = 0; i < m_flags.size(); ++i)
        if (m_flags[i] != CF_BLANK || m_values[i] != 0.0 || std::signbit(m_values[i])) return;
    std::vector<double>().swap(m_values);
    std::vector<std::uint8_t>().swap(m_flags);
}

// Drops cells and notes without any notice.
void CDataObject::ClearCells() {
    std::vector<double>().swap(m_values);
    std::vector<std::uint8_t>().swap(m_flags);
    m_notes.clear();
}

QSSTATUS CDataObject::SetAllCells(const std::vector<double>& values, const std::vector<std::uint8_t>& flags,
                                  int notify) {
    // The vectors must cover the full rows x cols rectangle, including cells past a row's length;
    // those cells are then forced blank.
    if (values.size() != CellCount() || flags.size() != CellCount()) return qsk::kFail;
    if (IsReadOnly()) return qsk::kReadOnly;
    for (std::size_t i = 0; i < values.size(); ++i)
        if ((flags[i] & CF_VALUE) && !std::isfinite(values[i])) return qsk::kNotFinite;
    m_values = values;
    m_flags = flags;
    for (int r = 0; r < m_rows; ++r)
        for (int c = RowLength(r); c < m_cols; ++c) {
            m_values[Index(r, c)] = 0.0;
            m_flags[Index(r, c)] = CF_BLANK;
        }
    ReleaseIfBlank();
    // A bulk load reloads views and tells dependents the whole table changed.
    if (notify) {
        NotifyAll(XR_RELOAD, 0);
        Changed();
    }
    return qsk::kOk;
}

void CDataObject::ReplaceCells(std::vector<double> values, std::vector<std::uint8_t> flags,
                               std::map<std::uint32_t, std::string> notes) {
    // Unlike SetAllCells, this does no read-only or finiteness check and sends no notice.
    // Mismatched sizes are silently ignored.
    if (values.size() != CellCount() || flags.size() != CellCount()) return;
    m_values = std::move(values);
    m_flags = std::move(flags);
    m_notes = std::move(notes);
    for (int r = 0; r < m_rows; ++r)
        for (int c = RowLength(r); c < m_cols; ++c) {
            m_values[Index(r, c)] = 0.0;
            m_flags[Index(r, c)] = CF_BLANK;
        }
    ReleaseIfBlank();
    for (auto it = m_notes.begin(); it != m_notes.end();) {
        const CellKey cell = CellKey::FromPacked(it->first);
        it = LocationIsValid(cell.row, cell.col) ? std::next(it) : m_notes.erase(it);
    }
}

// Moves the cells out and leaves the table with no storage, so every cell reads blank. The caller
// always gets full-size vectors, all blank if the table kept none.
void CDataObject::TakeCells(std::vector<double>& values, std::vector<std::uint8_t>& flags) {
    values = std::move(m_values);
    flags = std::move(m_flags);
    m_values.clear();
    m_flags.clear();
    if (values.size() != CellCount() || flags.size() != CellCount()) {
        values.assign(CellCount(), 0.0);
        flags.assign(CellCount(), CF_BLANK);
    }
}

void CDataObject::CellsChanged(const std::vector<std::uint32_t>& cells) {
    // A written object holds data again.
    m_initialized = true;
    NotifyCells(cells);
    if (m_pOwner) m_pOwner->SetModifiedFlag(true);
    Changed(cells);
}

void CDataObject::NotifyCells(const std::vector<std::uint32_t>& cells) {
    // With no window viewing the object, no notices are sent.
    if (cells.empty() || GetViewedCount() == 0) return;
    if (cells.size() > kDataCellNoticeLimit) {
        NotifyAll(XR_RELOAD, 0);
        return;
    }
    for (std::uint32_t k : cells) NotifyAll(XR_CELL, CellKey::FromPacked(k).Notice());
}

void CDataObject::Write(KernelWriter& w) const {
    CFormula::Write(w);
    w.U16(m_rows);
    w.U16(m_cols);
    w.U8(static_cast<std::uint8_t>(m_vectorType));
    w.I32(m_interval);
    // Option bits: 1 cumulable, 2 cumulative view, 4 custom labels. Read decodes them the same
    // way.
    w.U8(static_cast<std::uint8_t>((m_cumulable ? 1 : 0) | (m_viewCumulative ? 2 : 0) | (m_customLabels ? 4 : 0)));
    w.U32(static_cast<std::uint32_t>(m_rowLen.size()));
    for (std::uint16_t l : m_rowLen) w.U16(l);
    // Cells: the flag bytes, then the values of the cells that hold one.
    if (!HasCellStorage()) {
        const std::size_t n = CellCount();
        if (n) std::memset(w.Grow(n), CF_BLANK, n);
    }
    w.Raw(m_flags.data(), m_flags.size());
    std::size_t held = 0;
    // Values follow the flags only for cells holding CF_VALUE, in cell order. Read restores them
    // in that same order.
    for (std::uint8_t f : m_flags) held += f & CF_VALUE;
    std::uint8_t* out = w.Grow(held * sizeof(double));
    for (std::size_t i = 0; i < m_flags.size(); ++i)
        if (m_flags[i] & CF_VALUE) {
            std::memcpy(out, &m_values[i], sizeof(double));
            out += sizeof(double);
        }
    w.U32(static_cast<std::uint32_t>(m_notes.size()));
    for (const auto& [k, note] : m_notes) {
        w.U32(k);
        w.Str(note);
    }
    if (m_customLabels) {
        w.U32(static_cast<std::uint32_t>(m_rowLabels.size()));
        for (const auto& s : m_rowLabels) w.Str(s);
        w.U32(static_cast<std::uint32_t>(m_colLabels.size()));
        for (const auto& s : m_colLabels) w.Str(s);
        w.Str(m_corner);
    }
}

void CDataObject::Read(KernelReader& r, int version) {
    CFormula::Read(r, version);
    const std::uint16_t rows = r.U16(), cols = r.U16();
    const int vt = r.U8();
    m_interval = r.I32();
    const std::uint8_t f = r.U8();
    const std::uint32_t nLen = r.Count(2);
    // Fails the read before changing anything when the header is broken or when row lengths are
    // present but not one per row.
    if (r.Failed() || vt > VT_COLUMN || (nLen != 0 && nLen != rows)) { r.Fail(); return; }
    std::vector<std::uint16_t> lens(nLen);
    for (auto& l : lens) {
        l = r.U16();
        if (l > cols) r.Fail();
    }
    const std::size_t n = static_cast<std::size_t>(rows) * cols;
    // The flag bytes must fit in what is left of the stream before storage is sized from rows and
    // cols.
    if (r.Failed() || n > r.Left()) { r.Fail(); return; }
    m_rows = rows;
    m_cols = cols;
    m_vectorType = vt;
    m_rowLen = std::move(lens);
    m_flags.assign(n, 0);
    r.Raw(m_flags.data(), n);
    // An all-blank table is kept without storage, as ReleaseIfBlank would leave it; Write wrote no
    // values for it.
    if (std::all_of(m_flags.begin(), m_flags.end(), [](std::uint8_t x) { return x == CF_BLANK; })) {
        // Nothing held: no cells kept (and no values follow).
        std::vector<std::uint8_t>().swap(m_flags);
        std::vector<double>().swap(m_values);
    } else {
        m_values.assign(n, 0.0);
        for (std::size_t i = 0; i < n && !r.Failed(); ++i)
            if (m_flags[i] & CF_VALUE) m_values[i] = r.F64();
    }
    m_cumulable = f & 1;
    m_viewCumulative = f & 2;
    m_customLabels = f & 4;
    m_notes.clear();
    const std::uint32_t nNotes = r.Count(8);
    // Notes are taken as stored, without checking that their cells lie inside the shape.
    for (std::uint32_t i = 0; i < nNotes && !r.Failed(); ++i) {
        const std::uint32_t k = r.U32();
        m_notes[k] = r.Str();
    }
    if (m_customLabels) {
        m_rowLabels.assign(r.Count(4), {});
        for (auto& s : m_rowLabels) s = r.Str();
        m_colLabels.assign(r.Count(4), {});
        for (auto& s : m_colLabels) s = r.Str();
        m_corner = r.Str();
    }
}
