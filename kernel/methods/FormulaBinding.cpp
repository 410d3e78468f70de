/*
 * Binds formulas in the formula language to project objects and writes their results back into
 * tables. ProjectFormulaResolver turns an id named by a compiled formula into a project object and
 * reads it as a qsformula::Value; a method's column or ultimate resolves through its method, and a
 * data-adjustment table is masked by the window its footnote sets. StoreFormulaValue spreads an
 * evaluated Value over a CDataObject's shape and returns the packed keys of the cells it changed.
 * FormulaDefinition holds a formula's raw and resolved text with its compiled form. CUserTable
 * binds the objects its formula reads as sources and evaluates against a resolver, where it can
 * only at the cells or columns that changed; CUserExhibit owns such a table and uses it as its
 * source. CFormulaProbe test-evaluates a formula in an object's context.
 */
#include "FormulaBinding.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "CExhibit.h"
#include "CMethod.h"
#include "CScalar.h"
#include "CellKey.h"
#include "FormulaInternal.h"
#include "KernelIds.h"
#include "KernelStream.h"
#include "ObjectOwner.h"

using qsformula::Value;

// ---- CFormula's formula calls: objects without formulas ----------------------------

QSSTATUS CFormula::GetFormula(CStringStack& raw, CStringStack& resolved) const {
    // An object without a formula reports an empty one and succeeds, so callers can ask any object
    // for its formula.
    raw.RemoveAll();
    resolved.RemoveAll();
    return qsk::kOk;
}

// Refused here; only the classes that carry a formula (CUserTable, CUserExhibit) accept one.
QSSTATUS CFormula::SetFormula(const CStringStack&, const CStringStack&) { return qsk::kFail; }

QSSTATUS CFormula::ClearFormula() { return qsk::kOk; }

// Only a real change counts. For the two id types IsAdjustmentTable also tests, the footnote sets
// the window WindowOf reads, so dependents are told when anything reads the table.
QSSTATUS CFormula::SetFootnoteString(const std::string& text) {
    if (text == m_footnote) return qsk::kOk;
    m_footnote = text;
    if (!GetDependentObjects().empty() && (SameIDType(m_id, 101010494) || SameIDType(m_id, 101010497))) Changed();
    return qsk::kOk;
}

namespace {

// Runs once at static initialisation, so that loading can build user tables and exhibits from
// their storage tags; the flag itself is never read.
[[maybe_unused]] const bool kUserTableFactoryRegistered = [] {
    CFormula::RegisterFactory(CUserTable::kStorageTag, [] { return std::unique_ptr<CFormula>(new CUserTable()); });
    CFormula::RegisterFactory(CUserExhibit::kStorageTag, [] { return std::unique_ptr<CFormula>(new CUserExhibit()); });
    return true;
}();

// Flags a cell keeps across a rewrite: StoreFormulaValue and RecalculateChanges OR them back in
// from the old flags, so a recalculation never clears them.
constexpr std::uint8_t kMarkBits = CDataObject::CF_FFMIN | CDataObject::CF_ADJCUTOFF | CDataObject::CF_MARK;
// Written ahead of each stored formula; Read fails the reader on 0 or on any higher version.
constexpr std::uint16_t kFormulaLayoutVersion = 1;

}  // namespace

// ---- resolver ------------------------------------------------------------------------

ProjectFormulaResolver::ProjectFormulaResolver(const IObjectOwner& project, unsigned short layer)
    : m_project(project), m_layer(layer), m_info(InfoOf(project)) {}

// Local ids (a method's own columns, added by CFormulaProbe::Test) win over project objects.
const CFormula* ProjectFormulaResolver::Find(QSID id) const {
    auto it = m_local.find(id);
    if (it != m_local.end()) return it->second;
    unsigned short layer = GetIDLayer(id);
    // A layer of 0 in the id means the reading formula's layer, or NET when the resolver was made
    // with layer 0.
    if (!layer) layer = m_layer ? m_layer : static_cast<unsigned short>(NET);
    // A method's column, or its ultimate by the calculated-ultimate id: the
    // method is the object the formula depends on.
    int serial = 0;
    QSID method = CMethod::MethodIDFromColRef(id, serial);
    // The calculated-ultimate form is tried only for ids that are not real objects, so an existing
    // object is never taken for a method's ultimate.
    if (!method && !m_project.IDExists(id)) method = CMethod::MethodIDFromUltID(id);
    if (method) {
        const auto* m = dynamic_cast<const CMethod*>(m_project.FindObject(method, layer));
        // Null when the named column, or the ultimate column, is absent, so a formula naming a
        // removed column fails to bind with kUnknownObject.
        if (!m || (serial ? !m->FindColumnBySerial(serial) : !m->GetUltimateColumn())) return nullptr;
        return m;
    }
    return m_project.FindObject(id, layer);
}

namespace {

// The text between the first (or last) "[" and the "]" after it.
std::string AdjustmentParameter(const std::string& text, bool last) {
    // Example: for "Diagonal=[d] and cut off after [a] months", the first bracket gives "d" and
    // the last gives "a"; no "[" or no "]" after it gives an empty string.
    const std::size_t open = last ? text.rfind('[') : text.find('[');
    if (open == std::string::npos) return {};
    const std::size_t close = text.find(']', open);
    return close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
}

// A data-adjustment table read by a formula: its footnote ("Data Adjustment
// using Diagonal=[d] and cut off after [a] months") limits the adjustment to
// the base diagonal d and the diagonals before it, and to the ages up to a;
// the cells outside read blank, so the functions leave them as reported.
struct AdjustmentWindow {
    // Set only when the footnote has parameters; an inactive window excludes nothing.
    bool active = false;
    int back = 0;  // diagonals newer than the base are left alone
    bool hasCutoff = false;
    long cutoff = -1;
    // In a row of len cells, column c lies len-1-c diagonals back from the row's latest. Example:
    // back 2, len 5: c 4 and 3 (0 and 1 back) are excluded, c 2 is kept. Columns past the known
    // ages are never late.
    bool Excludes(int c, int len, const qsformula::ProjectInfo& info) const {
        const bool newer = len - 1 - c < back;
        const bool late = hasCutoff && c < static_cast<int>(info.ages.size()) && info.ages[static_cast<std::size_t>(c)] > cutoff;
        return newer || late;
    }
};

// Reads the window from the table's footnote. back counts the calendar labels after the one that
// equals the diagonal parameter; with several equal labels the last wins. Example: 10 labels,
// match at index 7 gives back 2. No match leaves back at 0, excluding no diagonal.
AdjustmentWindow WindowOf(const IObjectOwner& project, const CFormula& table) {
    AdjustmentWindow w;
    std::string note;
    table.GetFootnoteString(note);
    if (note.find('[') == std::string::npos) return w;  // no parameters: the whole table
    w.active = true;
    QSStringArray calendar;
    std::string caption;
    project.GetLabels(calendar, LBL_CALENDAR, caption, -1);
    const std::string diagonal = AdjustmentParameter(note, false);
    for (std::size_t i = 0; i < calendar.size(); ++i)
        if (!diagonal.empty() && calendar[i] == diagonal) w.back = static_cast<int>(calendar.size() - 1 - i);
    const std::string cut = AdjustmentParameter(note, true);
    char* end = nullptr;
    w.cutoff = cut.empty() ? -1 : std::strtol(cut.c_str(), &end, 10);
    // The cutoff counts only when strtol parsed digits and the number is positive, so "[24]" gives
    // 24 and "[x]" or "[0]" gives no age limit.
    w.hasCutoff = !cut.empty() && end != cut.c_str() && w.cutoff > 0;
    return w;
}

void ApplyAdjustmentWindow(const IObjectOwner& project, const CFormula& table, const qsformula::ProjectInfo& info,
                           Value& v) {
    // Only triangles carry diagonals; other shapes are read whole.
    if (v.type != qsformula::kTriangle) return;
    const AdjustmentWindow w = WindowOf(project, table);
    if (!w.active) return;
    for (int r = 0; r < v.rows; ++r) {
        // Without row lengths every row is taken as full width.
        const int len = v.rowLen.empty() ? v.cols : v.rowLen[static_cast<std::size_t>(r)];
        for (int c = 0; c < v.cols; ++c) {
            if (!w.Excludes(c, len, info)) continue;
            // Excluded cells get value and flags 0, the same cells ResolveCells and ResolveColumns
            // zero.
            v.v[v.Index(r, c)] = 0;
            v.f[v.Index(r, c)] = 0;
        }
    }
}

// One stored cell as Read gives it.
void ReadCell(const CDataObject& d, std::size_t i, double& v, std::uint8_t& f) {
    // Not available wins over a value; a cell with neither flag reads blank with value 0.
    v = 0.0;
    f = qsformula::kBlank;
    if (!d.HasCellStorage()) return;  // every cell blank
    const std::uint8_t flags = d.Flags()[i];
    if (flags & CDataObject::CF_NOTAVAIL) {
        f = qsformula::kNotAvail;
    } else if (flags & CDataObject::CF_VALUE) {
        v = d.Values()[i];
        f = qsformula::kHasValue;
    }
}

// The two id types whose footnote window applies when they are read.
bool IsAdjustmentTable(QSID id) { return SameIDType(id, 101010494) || SameIDType(id, 101010497); }

}  // namespace

bool ProjectFormulaResolver::Resolve(QSID id, Value& out) const {
    const CFormula* f = Find(id);
    if (!f) return false;
    // Checked before the column-reference case so the footnote window applies on every read of
    // such a table.
    if (IsAdjustmentTable(id)) {
        if (!Read(*f, out)) return false;
        ApplyAdjustmentWindow(m_project, *f, m_info, out);
        return true;
    }
    int serial = 0;
    // Find returned the method for a column reference; the column itself is looked up by its
    // serial here.
    if (CMethod::MethodIDFromColRef(id, serial)) {
        const auto* m = dynamic_cast<const CMethod*>(f);
        const CDataObject* column = m ? m->FindColumnBySerial(serial) : nullptr;
        return column && Read(*column, out);
    }
    // Read gives a method's ultimate column when the id names the method itself or its
    // calculated-ultimate id.
    return Read(*f, out);
}

// Gives the shape a reference will have without reading cells. Column references, methods and
// exhibits give false, and so does anything that is no data object; a scalar gives a default
// Shape.
bool ProjectFormulaResolver::ResolveShape(QSID id, qsformula::Shape& shape) const {
    int serial = 0;
    if (CMethod::MethodIDFromColRef(id, serial)) return false;
    const CFormula* f = Find(id);
    if (!f) return false;
    if (dynamic_cast<const CScalar*>(f)) {
        shape = qsformula::Shape{};
        return true;
    }
    if (dynamic_cast<const CMethod*>(f) || dynamic_cast<const CExhibit*>(f)) return false;
    const auto* d = dynamic_cast<const CDataObject*>(f);
    if (!d) return false;
    std::uint16_t rows = 0, cols = 0;
    d->GetMaxRowsCols(rows, cols);
    shape = qsformula::Shape{};
    shape.type = qsformula::kTriangle;
    if (d->GetVectorType() == CDataObject::VT_ROW) shape.type = qsformula::kRow;
    if (d->GetVectorType() == CDataObject::VT_COLUMN) shape.type = qsformula::kColumn;
    shape.rows = rows;
    shape.cols = cols;
    // Column vectors carry interval 0, as in Read, so both report the same shape.
    shape.interval = shape.type == qsformula::kColumn ? 0 : d->GetInterval();
    if (shape.type == qsformula::kTriangle && !d->GetRowLengths().empty())
        shape.rowLen.assign(d->GetRowLengths().begin(), d->GetRowLengths().end());
    return true;
}

// Reads only the listed cells of a triangle into a column vector, one entry per pair in the given
// order; the cell index is row-major, r*cols+c.
bool ProjectFormulaResolver::ResolveCells(QSID id, const std::vector<std::pair<int, int>>& cells, Value& out) const {
    int serial = 0;
    if (CMethod::MethodIDFromColRef(id, serial)) return false;
    const auto* d = dynamic_cast<const CDataObject*>(Find(id));
    if (!d || d->GetVectorType() != CDataObject::VT_TRIANGLE) return false;
    std::uint16_t rows = 0, cols = 0;
    d->GetMaxRowsCols(rows, cols);
    AdjustmentWindow w;
    if (IsAdjustmentTable(id)) w = WindowOf(m_project, *d);
    const std::vector<std::uint16_t>& lens = d->GetRowLengths();
    out = Value::MakeColumn(static_cast<int>(cells.size()));
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const auto [r, c] = cells[k];
        // One cell outside the table fails the whole call, leaving out partly written.
        if (r < 0 || c < 0 || r >= rows || c >= cols) return false;
        ReadCell(*d, static_cast<std::size_t>(r) * cols + c, out.v[k], out.f[k]);
        // The adjustment window applies as in Resolve, using the row's own length.
        if (w.active && w.Excludes(c, lens.empty() ? cols : lens[static_cast<std::size_t>(r)], m_info)) {
            out.v[k] = 0;
            out.f[k] = 0;
        }
    }
    return true;
}

// Reads a triangle cut down to the listed columns, in the order given, with every row kept. All
// columns are checked before anything is written.
bool ProjectFormulaResolver::ResolveColumns(QSID id, const std::vector<int>& cols, Value& out) const {
    int serial = 0;
    if (CMethod::MethodIDFromColRef(id, serial)) return false;
    const auto* d = dynamic_cast<const CDataObject*>(Find(id));
    if (!d || d->GetVectorType() != CDataObject::VT_TRIANGLE) return false;
    std::uint16_t rows = 0, width = 0;
    d->GetMaxRowsCols(rows, width);
    for (int c : cols)
        if (c < 0 || c >= width) return false;
    AdjustmentWindow w;
    if (IsAdjustmentTable(id)) w = WindowOf(m_project, *d);
    const std::vector<std::uint16_t>& lens = d->GetRowLengths();
    const int n = static_cast<int>(cols.size());
    out = Value::Make(qsformula::kTriangle, rows, n, d->GetInterval());
    if (!lens.empty()) out.rowLen.assign(rows, 0);
    for (int r = 0; r < rows; ++r) {
        const int len = lens.empty() ? width : lens[static_cast<std::size_t>(r)];
        for (int i = 0; i < n; ++i) {
            const int c = cols[static_cast<std::size_t>(i)];
            const std::size_t o = out.Index(r, i);
            ReadCell(*d, static_cast<std::size_t>(r) * width + c, out.v[o], out.f[o]);
            if (w.active && w.Excludes(c, len, m_info)) {
                out.v[o] = 0;
                out.f[o] = 0;
            }
            // Each row's length counts how many listed columns lie inside the source row. Example:
            // source row length 3, columns {1, 4}: length 1.
            if (!lens.empty() && c < len) ++out.rowLen[static_cast<std::size_t>(r)];
        }
    }
    return true;
}

// Turns an object into a Value. A scalar whose GetValue fails still reads, as a blank scalar; a
// method without an ultimate column and an exhibit without a table fail.
bool ProjectFormulaResolver::Read(const CFormula& object, Value& out) {
    if (const auto* s = dynamic_cast<const CScalar*>(&object)) {
        double x = 0;
        out = s->GetValue(x) == qsk::kOk ? Value::Scalar(x) : Value::BlankScalar();
        return true;
    }
    if (const auto* m = dynamic_cast<const CMethod*>(&object)) {
        // A method reads as its ultimate column.
        const CDataObject* ult = m->GetUltimateColumn();
        return ult && Read(*ult, out);
    }
    if (const auto* ex = dynamic_cast<const CExhibit*>(&object)) {
        // The exhibit's getters bind it to its source on first use, hence not const.
        auto* e = const_cast<CExhibit*>(ex);
        CDataObject* d = nullptr;
        // The exhibit's SDF object is preferred; its factor triangle is the fallback.
        if (e->GetSDFObject(d) != qsk::kOk || !d) e->GetFactorTriangle(d);
        return d && Read(*d, out);
    }
    const auto* d = dynamic_cast<const CDataObject*>(&object);
    if (!d) return false;
    std::uint16_t rows = 0, cols = 0;
    d->GetMaxRowsCols(rows, cols);
    int type = qsformula::kTriangle;
    if (d->GetVectorType() == CDataObject::VT_ROW) type = qsformula::kRow;
    if (d->GetVectorType() == CDataObject::VT_COLUMN) type = qsformula::kColumn;
    const int interval = type == qsformula::kColumn ? 0 : d->GetInterval();
    const std::size_t n = static_cast<std::size_t>(rows) * cols;
    // Slow path when there is no storage or the arrays are shorter than rows*cols: the cells they
    // hold are copied and the rest stay blank as Make left them.
    if (!d->HasCellStorage() || d->Values().size() < n || d->Flags().size() < n) {
        out = Value::Make(type, rows, cols, interval);
        if (type == qsformula::kTriangle && !d->GetRowLengths().empty())
            out.rowLen.assign(d->GetRowLengths().begin(), d->GetRowLengths().end());
        if (!d->HasCellStorage()) return true;  // every cell blank, as made
        const auto& values = d->Values();
        const auto& flags = d->Flags();
        for (std::size_t i = 0; i < out.v.size() && i < values.size() && i < flags.size(); ++i) {
            if (flags[i] & CDataObject::CF_NOTAVAIL) {
                out.f[i] = qsformula::kNotAvail;
            } else if (flags[i] & CDataObject::CF_VALUE) {
                out.v[i] = values[i];
                out.f[i] = qsformula::kHasValue;
            }
        }
        return true;
    }
    // Every cell written once, without clearing the whole table first.
    out.type = type;
    out.rows = rows;
    out.cols = cols;
    out.interval = interval;
    out.rowLen.clear();
    if (type == qsformula::kTriangle && !d->GetRowLengths().empty())
        out.rowLen.assign(d->GetRowLengths().begin(), d->GetRowLengths().end());
    const double* values = d->Values().data();
    const std::uint8_t* flags = d->Flags().data();
    // Stored values are copied first; the loop then zeroes those under blank or not-available
    // flags, so leftover numbers never reach a formula.
    out.v.assign(values, values + n);
    out.f.resize(n);
    double* v = out.v.data();
    std::uint8_t* f = out.f.data();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t fl = flags[i];
        const bool na = fl & CDataObject::CF_NOTAVAIL;
        const bool has = !na && (fl & CDataObject::CF_VALUE);
        f[i] = na ? qsformula::kNotAvail : has ? qsformula::kHasValue : qsformula::kBlank;
        if (!has) v[i] = 0.0;
    }
    return true;
}

// Collects the project structure a formula needs: each development column's age and each exposure
// row's length.
qsformula::ProjectInfo ProjectFormulaResolver::InfoOf(const IObjectOwner& project) {
    qsformula::ProjectInfo info;
    const QSStructure& s = project.GetStructure();
    info.expLength = s.expLength;
    info.devLength = s.devLength;
    for (int c = 0; c < s.numDev; ++c) {
        int months = 0;
        // When the project gives no age, it is derived: first age 12 and length 12 give column 2
        // the age 12+2*12 = 36.
        if (project.GetDevPeriod(months, c) != qsk::kOk) months = s.firstDevAge + c * s.devLength;
        info.ages.push_back(months);
    }
    // The staircase every triangle of the project has, read from the paid
    // loss triangle every project holds (a look-up, not a walk: resolvers are
    // made for every calculation).
    if (const CDataObject* d = project.FindDataObject(MakeID(1, 1, 0, 0, 1), NET);
        d && d->GetVectorType() == CDataObject::VT_TRIANGLE) {
        std::uint16_t rows = 0, cols = 0;
        d->GetMaxRowsCols(rows, cols);
        // The triangle's staircase is used only when its size matches the structure; otherwise row
        // lengths are computed below.
        if (rows == s.numExp && cols == s.numDev)
            for (int r = 0; r < rows; ++r)
                info.rowLen.push_back(d->GetRowLengths().empty() ? cols : d->GetRowLengths()[r]);
    }
    if (info.rowLen.empty()) {
        for (int i = 0; i < s.numExp; ++i) {
            // Row i's evaluation age; its length is one past the last column whose age fits it.
            // Example: 3 exposure rows of 12 months, evalExtra 0, ages 12,24,36,48: row 0 (36
            // months) has 3 cells, row 2 (12 months) has 1.
            const int months = (s.numExp - i) * s.expLength + s.evalExtra;
            int n = 0;
            for (int c = 0; c < s.numDev; ++c)
                if (info.ages[c] <= months || (s.prior && i == 0)) n = c + 1;
            info.rowLen.push_back(n);
        }
    }
    return info;
}

// ---- storing results -----------------------------------------------------------------

std::vector<std::uint32_t> StoreFormulaValue(const Value& value, CDataObject& target) {
    // The target's own shape decides how the value is laid out; the value's type only matters when
    // checking whether it already fits.
    std::uint16_t rows = 0, cols = 0;
    target.GetMaxRowsCols(rows, cols);
    int type = qsformula::kTriangle;
    if (target.GetVectorType() == CDataObject::VT_ROW) type = qsformula::kRow;
    if (target.GetVectorType() == CDataObject::VT_COLUMN) type = qsformula::kColumn;
    // The value spread over the table's shape; a value of that shape already is its own fit.
    Value shape;
    shape.type = type;
    shape.rows = rows;
    shape.cols = cols;
    shape.v.clear();
    shape.f.clear();
    const std::size_t cells = static_cast<std::size_t>(rows) * cols;
    Value spread;
    const Value* fitted = &value;
    // A value already of the table's type, size and array lengths is stored as is, without
    // broadcasting.
    bool fits = value.type == type && value.rows == rows && value.cols == cols && value.v.size() == cells &&
                value.f.size() == cells;
    if (!fits) {
        try {
            spread = qsformula::detail::BroadcastOwned(
                shape, value,
                [](Value& out, std::size_t o, const Value&, std::size_t, const Value& x, std::size_t iv) {
                    out.v[o] = x.v[iv];
                    out.f[o] = x.f[iv];
                });
            // A broadcast may still give another shape; a FormulaError leaves fits false. Either
            // way every cell is then stored as not available.
            fits = spread.type == type && spread.rows == rows && spread.cols == cols;
            fitted = &spread;
        } catch (const qsformula::detail::FormulaError&) {
        }
    }
    // Compared with the stored cells; a table that keeps none is read as blank without making them.
    std::vector<double> values;
    std::vector<std::uint8_t> flags;
    // Compared against the stored cells; a table without storage compares against all-blank, so a
    // blank result creates no storage.
    if (target.HasCellStorage()) {
        values = target.Values();
        flags = target.Flags();
    } else {
        values.assign(target.CellCount(), 0.0);
        flags.assign(target.CellCount(), CDataObject::CF_BLANK);
    }
    std::vector<std::uint32_t> changed;
    const std::vector<std::uint16_t>& lens = target.GetRowLengths();
    for (int r = 0; r < rows; ++r)
        for (int c = 0, len = lens.empty() ? cols : std::min<int>(lens[r], cols); c < len; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * cols + c;
            double v = 0.0;
            // Default for a cell without a fitting value: blank and not available, value 0.
            std::uint8_t f = CDataObject::CF_BLANK | CDataObject::CF_NOTAVAIL;
            if (fits) {
                if (fitted->f[i] & qsformula::kHasValue) {
                    v = fitted->v[i];
                    f = CDataObject::CF_VALUE;
                } else if (!(fitted->f[i] & qsformula::kNotAvail)) {
                    f = CDataObject::CF_BLANK;
                }
            }
            f = static_cast<std::uint8_t>(f | (flags[i] & kMarkBits));
            // The mark bits are part of the comparison, so a cell changes only when its value or
            // its value flags differ.
            if (f != flags[i] || v != values[i]) {
                values[i] = v;
                flags[i] = f;
                changed.push_back(CellKey{r, c}.Packed());
            }
        }
    // The table is left untouched when no cell changed.
    if (!changed.empty()) target.ReplaceCells(std::move(values), std::move(flags), target.GetNotes());
    return changed;
}

// ---- definition ----------------------------------------------------------------------

QSSTATUS FormulaDefinition::Set(const CStringStack& raw, const CStringStack& resolved) {
    // An empty raw text makes an entered table or column: the definition is cleared, not compiled.
    if (raw.IsEmpty()) {
        Clear();
        return qsk::kOk;
    }
    qsformula::Formula f;
    // Compiled into a local first, so a failure returns its status and leaves the old definition
    // whole.
    const QSSTATUS st = f.Compile(resolved);
    if (st) return st;
    m_raw = raw;
    m_resolved = resolved;
    m_formula = std::move(f);
    return qsk::kOk;
}

void FormulaDefinition::Clear() {
    m_raw.RemoveAll();
    m_resolved.RemoveAll();
    m_formula = qsformula::Formula();
}

QSSTATUS FormulaDefinition::Get(CStringStack& raw, CStringStack& resolved) const {
    raw = m_raw;
    resolved = m_resolved;
    return qsk::kOk;
}

void FormulaDefinition::Write(KernelWriter& w) const {
    // Only the texts are stored, after the layout version; Read compiles them again.
    w.U16(kFormulaLayoutVersion);
    m_raw.Write(w);
    m_resolved.Write(w);
}

void FormulaDefinition::Read(KernelReader& r) {
    const std::uint16_t version = r.U16();
    // Unknown layouts fail the reader and leave this definition as it was.
    if (version == 0 || version > kFormulaLayoutVersion) {
        r.Fail();
        return;
    }
    CStringStack raw, resolved;
    raw.Read(r);
    resolved.Read(r);
    // A failed read also changes nothing.
    if (r.Failed()) return;
    // A stored formula that no longer compiles is kept as text (the user can
    // see and correct it); it calculates nothing.
    if (Set(raw, resolved) != qsk::kOk) {
        m_raw = raw;
        m_resolved = resolved;
        m_formula = qsformula::Formula();
    }
}

// ---- user tables ---------------------------------------------------------------------

CUserTable::CUserTable(const CUserTable& o)
    : CDataObject(o), m_def(o.m_def), m_lastStatus(o.m_lastStatus), m_evaluated(o.m_evaluated) {}

// The old formula sources are released before the copy. Neither copy nor assignment carries
// m_formulaSources, so the copy reads nothing until Bind runs.
CUserTable& CUserTable::operator=(const CUserTable& o) {
    if (this == &o) return *this;
    Unbind();
    CDataObject::operator=(o);
    m_def = o.m_def;
    m_lastStatus = o.m_lastStatus;
    m_evaluated = o.m_evaluated;
    return *this;
}

// Removes this table from the sources it was bound to.
CUserTable::~CUserTable() { Unbind(); }

QSSTATUS CUserTable::GetFormula(CStringStack& raw, CStringStack& resolved) const { return m_def.Get(raw, resolved); }

QSSTATUS CUserTable::SetFormula(const CStringStack& raw, const CStringStack& resolved) {
    // Kept so a formula that compiles but cannot bind (unknown object, circular) restores the old
    // one and its sources.
    FormulaDefinition keep = m_def;
    const QSSTATUS st = m_def.Set(raw, resolved);
    if (st) return st;
    // Without an owner only the definition changes; binding and evaluation wait for AfterLoad.
    if (GetOwner()) {
        const QSSTATUS bound = Bind();
        if (bound) {
            m_def = keep;
            Bind();
            return bound;
        }
        Recalculate();
        Changed();
    }
    return qsk::kOk;
}

// The cells keep their values; with an empty definition Recalculate falls back to CDataObject's.
QSSTATUS CUserTable::ClearFormula() {
    Unbind();
    m_def.Clear();
    m_lastStatus = 0;
    return qsk::kOk;
}

void CUserTable::Unbind() {
    for (CFormula* s : m_formulaSources) RemoveSource(s);
    m_formulaSources.clear();
}

// Registers each object the formula reads as a source. The earlier sources are dropped first, so
// after a failure the table has no formula sources.
QSSTATUS CUserTable::Bind() {
    Unbind();
    const IObjectOwner* p = GetOwner();
    if (!p || m_def.IsEmpty() || m_def.Compiled().IsEmpty()) return qsk::kOk;
    ProjectFormulaResolver resolver(*p, GetLayer());
    std::vector<CFormula*> sources;
    for (QSID id : m_def.Dependencies()) {
        auto* f = const_cast<CFormula*>(resolver.Find(id));
        // Fails at the first unknown id before any source is added.
        if (!f) return qsformula::kUnknownObject;
        sources.push_back(f);
    }
    // Refuse a formula that reads this table or anything calculated from it.
    std::unordered_set<const CFormula*> downstream{this};
    std::vector<const CFormula*> todo{this};
    while (!todo.empty()) {
        const CFormula* f = todo.back();
        todo.pop_back();
        for (const CFormula* d : f->GetDependentObjects())
            if (downstream.insert(d).second) todo.push_back(d);
    }
    for (CFormula* s : sources)
        if (downstream.count(s)) return qsformula::kCircular;
    for (CFormula* s : sources) {
        // An object already a source (a layer relation) stays one when the formula goes.
        const auto& cur = GetSources();
        // Sources the table already had are not recorded in m_formulaSources, so Unbind never
        // removes them.
        if (std::find(cur.begin(), cur.end(), s) != cur.end()) continue;
        AddSource(s);
        m_formulaSources.push_back(s);
    }
    return qsk::kOk;
}

void CUserTable::NotifyChanged(const std::vector<std::uint32_t>& changed) {
    // Views are told only when some are open; above 256 cells one reload notice replaces the
    // per-cell notices.
    if (changed.empty() || !GetViewedCount()) return;
    if (changed.size() > 256) {
        NotifyAll(XR_RELOAD, 0);
    } else {
        for (std::uint32_t k : changed) NotifyAll(XR_CELL, CellKey::FromPacked(k).Notice());
    }
}

std::vector<std::uint32_t> CUserTable::RecalculateWhole() {
    const IObjectOwner* p = GetOwner();
    if (!p) return {};
    ProjectFormulaResolver resolver(*p, GetLayer());
    Value v;
    m_lastStatus = m_def.Compiled().Evaluate(resolver, v);
    // Marked as evaluated even when the evaluation failed, so RecalculateChanges then re-evaluates
    // the whole table through the m_lastStatus check.
    m_evaluated = true;
    // A failed evaluation is stored as a 1x1 not-available scalar, which StoreFormulaValue spreads
    // so every cell reads not available.
    if (m_lastStatus) v = Value::Make(qsformula::kScalar, 1, 1), v.f[0] = qsformula::kNotAvail;
    std::vector<std::uint32_t> changed = StoreFormulaValue(v, *this);
    NotifyChanged(changed);
    return changed;
}

bool CUserTable::Recalculate() {
    if (m_def.IsEmpty()) return CDataObject::Recalculate();
    // True when any cell changed.
    return !RecalculateWhole().empty();
}

CFormula::Change CUserTable::RecalculateChanges() {
    if (m_def.IsEmpty()) return CDataObject::RecalculateChanges();
    const IObjectOwner* p = GetOwner();
    if (!p) return Change::None();
    // A formula that works cell by cell on tables of this table's shape is
    // evaluated at the cells that changed in what it reads, and nowhere else.
    bool whole = !m_evaluated || m_lastStatus != 0 || GetVectorType() != VT_TRIANGLE;
    std::vector<std::uint32_t> keys;
    for (const CFormula* s : GetSources()) {
        const Change* c = SourceChange(s);
        // Sources with no recorded change add nothing; once whole is set, no more keys are
        // gathered.
        if (!c || whole) continue;
        // A source that changed as a whole forces a whole evaluation.
        if (c->all) whole = true;
        keys.insert(keys.end(), c->cells.begin(), c->cells.end());
    }
    ProjectFormulaResolver resolver(*p, GetLayer());
    qsformula::Shape shape;
    if (!whole && m_def.Compiled().IsCellwise(resolver, shape)) {
        std::uint16_t rows = 0, cols = 0;
        GetMaxRowsCols(rows, cols);
        const std::vector<std::uint16_t>& lens = GetRowLengths();
        // The formula's shape must match the table's exactly, row lengths included; std::equal
        // over both ranges is false when their sizes differ.
        const bool same = shape.rows == rows && shape.cols == cols &&
                          std::equal(shape.rowLen.begin(), shape.rowLen.end(), lens.begin(), lens.end());
        std::sort(keys.begin(), keys.end());
        // Keys are sorted and duplicates dropped so each cell is evaluated and reported once.
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        std::vector<std::pair<int, int>> cells;
        for (std::uint32_t k : keys) {
            const auto [r, c] = CellKey::FromPacked(k);
            if (LocationIsValid(r, c)) cells.emplace_back(r, c);
        }
        Value v;
        // With no changed cells nothing is evaluated and an empty change is returned. The result
        // must be a scalar (applied to every cell) or have one entry per cell; otherwise the
        // column path and then the whole table are tried.
        if (same && (cells.empty() || (m_def.Compiled().EvaluateCells(resolver, cells, v) == qsk::kOk &&
                                       (v.type == qsformula::kScalar || v.Size() == static_cast<int>(cells.size()))))) {
            std::vector<std::uint32_t> changed;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const auto [r, c] = cells[i];
                const std::size_t from = v.type == qsformula::kScalar ? 0 : i;
                // As StoreFormulaValue stores a cell.
                double x = 0.0;
                std::uint8_t f = CF_BLANK | CF_NOTAVAIL;
                if (v.f[from] & qsformula::kHasValue) {
                    x = v.v[from];
                    f = CF_VALUE;
                } else if (!(v.f[from] & qsformula::kNotAvail)) {
                    f = CF_BLANK;
                }
                // Mark bits are kept as StoreFormulaValue keeps them.
                f = static_cast<std::uint8_t>(f | (RawFlags(r, c) & kMarkBits));
                if (PutCell(r, c, x, f)) changed.push_back(CellKey{r, c}.Packed());
            }
            NotifyChanged(changed);
            return Change::Cells(std::move(changed));
        }
    }
    // A formula that works column by column (the adjusted average case
    // reserves) is evaluated on the columns that changed.
    if (!whole && m_def.Compiled().IsColumnLocal(resolver, shape)) {
        std::uint16_t rows = 0, cols = 0;
        GetMaxRowsCols(rows, cols);
        const std::vector<std::uint16_t>& lens = GetRowLengths();
        const bool same = shape.rows == rows && shape.cols == cols &&
                          std::equal(shape.rowLen.begin(), shape.rowLen.end(), lens.begin(), lens.end());
        std::vector<int> columns;
        for (std::uint32_t k : keys)
            if (const int col = CellKey::FromPacked(k).col; col < cols) columns.push_back(col);
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
        Value v;
        if (same && (columns.empty() || (m_def.Compiled().EvaluateColumns(resolver, columns, v) == qsk::kOk &&
                                         v.type == qsformula::kTriangle && v.rows == rows &&
                                         v.cols == static_cast<int>(columns.size())))) {
            std::vector<std::uint32_t> changed;
            for (int r = 0; r < rows; ++r)
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    const int c = columns[i];
                    // Cells past a row's length are skipped.
                    if (!LocationIsValid(r, c)) continue;
                    const std::size_t from = v.Index(r, static_cast<int>(i));
                    double x = 0.0;
                    std::uint8_t f = CF_BLANK | CF_NOTAVAIL;
                    if (v.f[from] & qsformula::kHasValue) {
                        x = v.v[from];
                        f = CF_VALUE;
                    } else if (!(v.f[from] & qsformula::kNotAvail)) {
                        f = CF_BLANK;
                    }
                    f = static_cast<std::uint8_t>(f | (RawFlags(r, c) & kMarkBits));
                    if (PutCell(r, c, x, f))
                        changed.push_back(CellKey{r, c}.Packed());
                }
            NotifyChanged(changed);
            return Change::Cells(std::move(changed));
        }
    }
    // The fallback when neither narrow path applies or its evaluation fails.
    return Change::Cells(RecalculateWhole());
}

void CUserTable::AfterLoad() {
    CDataObject::AfterLoad();
    if (m_def.IsEmpty()) return;
    // A formula that fails to bind leaves the stored values unchanged and calculates nothing.
    if (Bind() == qsk::kOk) Recalculate();
}

void CUserTable::AfterLoadStored() {
    // (The base's AfterLoad, called by name: this class's would evaluate.)
    CDataObject::AfterLoad();
    if (m_def.IsEmpty()) return;
    // Not evaluated since: the first change it reads evaluates it whole.
    m_evaluated = false;
    // A bind failure is ignored here: the stored values stay and the table reads nothing.
    Bind();
}

void CUserTable::CalculateDeferred() {
    if (HasDeferredCalculation()) RecalculateWhole();
    m_evaluated = true;  // (without an owner there is nothing to evaluate)
}

void CUserTable::Write(KernelWriter& w) const {
    // The base's cells come first, then the definition; Read takes them in the same order.
    CDataObject::Write(w);
    m_def.Write(w);
}

void CUserTable::Read(KernelReader& r, int version) {
    CDataObject::Read(r, version);
    m_def.Read(r);
}

// ---- user exhibits ---------------------------------------------------------------------

CUserExhibit::CUserExhibit(const CUserExhibit& o) : CExhibit(o), m_table(o.m_table) {}

// The table goes before the base: unlink it while both exist.
CUserExhibit::~CUserExhibit() { SetSource(nullptr); }

QSSTATUS CUserExhibit::GetFormula(CStringStack& raw, CStringStack& resolved) const {
    // The formula lives in the owned table.
    return m_table.GetFormula(raw, resolved);
}

// Gives the owned table the exhibit's owner and id number, so it resolves ids in the same project
// and layer.
void CUserExhibit::PrepareTable() {
    IObjectOwner* p = GetOwner();
    m_table.SetOwner(p);
    m_table.SetIDNum(GetIDNum());
    if (!p) return;
    const qsformula::ProjectInfo info = ProjectFormulaResolver::InfoOf(*p);
    const std::vector<std::uint16_t> stairs(info.rowLen.begin(), info.rowLen.end());
    std::uint16_t rows = 0, cols = 0;
    m_table.GetMaxRowsCols(rows, cols);
    const auto numDev = static_cast<std::uint16_t>(info.ages.size());
    // Reshaped to the project's staircase (one row per exposure period, one column per age) only
    // when rows, columns, row lengths or type differ.
    if (rows != stairs.size() || cols != numDev || m_table.GetRowLengths() != stairs ||
        m_table.GetVectorType() != CDataObject::VT_TRIANGLE)
        m_table.SetShape(static_cast<std::uint16_t>(stairs.size()), numDev, CDataObject::VT_TRIANGLE, stairs);
    m_table.SetInterval(info.devLength);
}

QSSTATUS CUserExhibit::SetFormula(const CStringStack& raw, const CStringStack& resolved) {
    // The table needs its owner and shape before SetFormula binds and evaluates it.
    PrepareTable();
    const QSSTATUS st = m_table.SetFormula(raw, resolved);
    if (st) return st;
    // A formula that leaves the table without a valid formula, such as an empty one, unlinks it.
    if (GetOwner()) SetSource(m_table.HasValidFormula() ? &m_table : nullptr);
    return qsk::kOk;
}

QSSTATUS CUserExhibit::ClearFormula() {
    // Unlinked before the formula goes, so the exhibit stops reading the table.
    SetSource(nullptr);
    return m_table.ClearFormula();
}

void CUserExhibit::AfterLoad() {
    // The exhibit's getters call AfterLoad on every use: bind once.
    if (!GetOwner() || !m_table.HasValidFormula() || GetSource() == &m_table) return;
    PrepareTable();
    m_table.AfterLoad();
    SetSource(&m_table);
}

void CUserExhibit::AfterLoadStored() {
    // That fallback's condition is the same as AfterLoad's, so the call returns there at once.
    if (!GetOwner() || !m_table.HasValidFormula() || GetSource() == &m_table) return AfterLoad();
    PrepareTable();
    m_table.AfterLoadStored();  // bound; the first change it reads evaluates it whole
    LinkSourceStale(&m_table);
}

void CUserExhibit::EnsureTable() {
    // Evaluates the whole table only when it has not been evaluated since loading, has a valid
    // formula and is linked as the source.
    if (!m_table.m_evaluated && m_table.HasValidFormula() && GetSource() == &m_table) m_table.RecalculateWhole();
}

bool CUserExhibit::Recalculate() {
    EnsureTable();
    // The table is brought up to date first, so the base's recalculation reads current cells.
    return CExhibit::Recalculate();
}

bool CUserExhibit::HoldsData() const {
    // Forces the table's evaluation before the base reports whether data is held.
    if (GetSource() == &m_table) GetFormulaTable();
    return CExhibit::HoldsData();
}

const CUserTable& CUserExhibit::GetFormulaTable() const {
    const_cast<CUserExhibit*>(this)->EnsureTable();
    return m_table;
}

std::unique_ptr<CFormula> CUserExhibit::Clone() const {
    const_cast<CUserExhibit*>(this)->EnsureCalculated();  // a copy has the results
    return std::make_unique<CUserExhibit>(*this);
}

void CUserExhibit::Write(KernelWriter& w) const {
    // Only the definition follows the exhibit's data; the table's cells are not stored and come
    // from evaluating it after loading.
    CExhibit::Write(w);
    m_table.m_def.Write(w);
}

void CUserExhibit::Read(KernelReader& r, int version) {
    CExhibit::Read(r, version);
    FormulaDefinition def;
    def.Read(r);
    if (r.Failed()) return;
    // As read: a formula that no longer compiles stays as text.
    m_table.Unbind();
    m_table.m_def = def;
}

// ---- probe ---------------------------------------------------------------------------

CFormulaProbe::CFormulaProbe(const CFormula* context, const IObjectOwner* project)
    : m_context(context), m_projectCtx(project ? project : (context ? context->GetOwner() : nullptr)) {
    if (context) SetIDNum(context->GetIDNum());
}

QSSTATUS CFormulaProbe::Test(const CStringStack& raw, const CStringStack& resolved, void*) {
    // Results of an earlier test are cleared, so a failed test leaves type -1 and interval 0.
    m_vectorType = -1;
    m_interval = 0;
    m_error.clear();
    if (raw.IsEmpty() || resolved.IsEmpty()) {
        m_error = "the formula is empty";
        return qsformula::kEmptyFormula;
    }
    if (!m_projectCtx) {
        m_error = "no project";
        return qsformula::kNoContext;
    }
    // Resolves in the context's layer, or layer 0 (and so NET) without a context.
    ProjectFormulaResolver resolver(*m_projectCtx, m_context ? m_context->GetLayer() : 0);
    // A column formula of a method reads the method's earlier columns.
    if (const auto* method = dynamic_cast<const CMethod*>(m_context))
        for (int pos = 0; pos < method->GetNumDataObjects(); ++pos)
            resolver.AddLocal(method->GetObjID(pos), method->GetDataObject(pos + 1));
    Value v;
    const QSSTATUS st = qsformula::Test(resolved, resolver, &v, &m_error);
    if (st) return st;
    m_vectorType = v.type;
    // Only triangles and rows carry an interval; other results report 0.
    m_interval = (v.type == qsformula::kTriangle || v.type == qsformula::kRow) ? v.interval : 0;
    return qsk::kOk;
}
