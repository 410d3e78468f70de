/*
 * Keeps a project object made of an ordered list of columns, each either entered by hand or
 * computed by a formula that may read project objects and the columns before it. From these
 * columns it derives per-column totals, averages, a straight-line fit and an exponential fit. Once
 * the method is owned, each column is a one-wide vector shaped to the owner's exposure rows or
 * development ages, depending on the basis. Bind registers the entered columns and the project
 * objects the formulas read as sources, so their edits reach Recalculate or RecalculateChanges.
 * Those evaluate the columns in order, publish each one as a local for the next, compute the
 * summaries and notify viewers. Write and Read store the whole list under a layout version, and
 * AfterLoad or AfterLoadStored binds the method again afterwards.
 */
#include "CMethod.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_set>

#include "CellKey.h"
#include "KernelIds.h"
#include "KernelStream.h"
#include "ObjectOwner.h"
#include "ReservingMath.h"

using qsformula::Value;

namespace {

// Runs once at static initialization, registering under kStorageTag a creator that returns a
// default CMethod; the bool only gives the lambda somewhere to run.
[[maybe_unused]] const bool kMethodFactoryRegistered = [] {
    CFormula::RegisterFactory(CMethod::kStorageTag, [] { return std::unique_ptr<CFormula>(new CMethod()); });
    return true;
}();

// Written right after the base object's data; Read rejects 0 and any layout above this value.
constexpr std::uint16_t kMethodLayoutVersion = 1;
// Column ids: kind 9 (no project object has it), the column's serial in the
// instance field; only the method's own formulas resolve them.
constexpr int kColumnKind = 9;

// A column of this method (no method index); kind 9 ids with an index name a
// column of another method (GetColRefID).
bool IsMethodColumnID(QSID id) { return id > 0 && GetIDDOType(id) == kColumnKind && GetIDIndex(id) == 0; }

// Reads every column-shaped operand as its total, so a formula over totals
// gives a ratio of totals rather than a total of ratios.
class MethodTotalsResolver : public qsformula::IFormulaResolver {
public:
    // Only a reference is kept, so this wrapper must not outlive the resolver it wraps;
    // ComputeSummaries creates it on the stack around one evaluation.
    explicit MethodTotalsResolver(const ProjectFormulaResolver& inner) : m_inner(inner) {}
    // Non-column values pass through unchanged. A column becomes one scalar: the sum of its
    // values, not-available if any row is not available, or blank if no row holds a value.
    // Example: rows 2, blank, 3 give 5; rows 2 and not-available give not-available.
    bool Resolve(QSID id, Value& out) const override {
        if (!m_inner.Resolve(id, out)) return false;
        if (out.type != qsformula::kColumn) return true;
        double sum = 0;
        bool any = false, notAvail = false;
        for (int i = 0; i < out.rows; ++i) {
            if (out.IsNotAvail(i, 0)) notAvail = true;
            else if (out.Has(i, 0)) sum += out.At(i, 0), any = true;
        }
        Value s = Value::Scalar(sum);
        if (notAvail) s.f[0] = qsformula::kNotAvail;
        else if (!any) s = Value::BlankScalar();
        out = s;
        return true;
    }
    const qsformula::ProjectInfo& Info() const override { return m_inner.Info(); }

private:
    const ProjectFormulaResolver& m_inner;
};

}  // namespace

CMethod::CMethod(QSID id) : CFormula(id) {}

// Each column's data object is copied into a new one and its sources are cleared, so the copy does
// not inherit the sources registered on the original's data. m_bound is not copied, so the copy
// has no bound sources until Bind runs. The computed fields (status, totals, fits, left-out rows)
// are not taken from the original.
CMethod::CMethod(const CMethod& o)
    : CFormula(o), m_methodType(o.m_methodType), m_basis(o.m_basis), m_ultPos(o.m_ultPos), m_links(o.m_links),
      m_report(o.m_report), m_summary(o.m_summary) {
    for (const Column& c : o.m_cols) {
        Column n;
        n.serial = c.serial;
        n.name = c.name;
        n.header = c.header;
        n.def = c.def;
        n.stats = c.stats;
        n.totalType = c.totalType;
        n.hidden = c.hidden;
        n.data = std::make_unique<CDataObject>(*c.data);
        n.data->ClearSources();
        m_cols.push_back(std::move(n));
    }
}

// The copy is built before anything is torn down, so a throwing copy leaves this object as it was.
// Unbind runs before the columns are replaced because the bound sources may be the old columns'
// data objects. No Bind follows, so the method has no bound sources afterwards until Bind is
// called.
CMethod& CMethod::operator=(const CMethod& o) {
    if (this == &o) return *this;
    CMethod copy(o);
    Unbind();
    CFormula::operator=(o);
    m_methodType = copy.m_methodType;
    m_basis = copy.m_basis;
    m_ultPos = copy.m_ultPos;
    m_links = copy.m_links;
    m_report = copy.m_report;
    m_summary = copy.m_summary;
    m_cols = std::move(copy.m_cols);
    return *this;
}

// Removes the sources Bind registered while the columns' data objects still exist, since members
// are destroyed only after this body.
CMethod::~CMethod() { Unbind(); }

// Accepts only MT_DEVELOPMENT to MT_OTHER; nothing is recalculated.
QSSTATUS CMethod::SetMethodType(int type) {
    if (type < MT_DEVELOPMENT || type > MT_OTHER) return qsk::kFail;
    m_methodType = type;
    return qsk::kOk;
}

// Basis 0 gives one row per exposure row (rowLen) and basis 1 one row per development age, so a
// change reshapes every column before recalculating; passing the current basis returns at once.
QSSTATUS CMethod::SetBasis(int basis) {
    if (basis != 0 && basis != 1) return qsk::kFail;
    if (basis == m_basis) return qsk::kOk;
    m_basis = basis;
    for (Column& c : m_cols) ShapeColumn(*c.data);
    if (GetOwner()) Recalculate();
    return qsk::kOk;
}

// -1 means no ultimate column; any other value must be an existing zero-based position. Dependents
// are told through Changed, and the method itself is not recalculated.
QSSTATUS CMethod::SetUltPos(int pos) {
    if (pos < -1 || pos >= GetNumDataObjects()) return qsk::kFail;
    if (pos == m_ultPos) return qsk::kOk;
    m_ultPos = pos;
    // What reads the method's ultimate reads another column now.
    if (GetOwner()) Changed();
    return qsk::kOk;
}

// Zero-based; nullptr outside 0 to GetNumDataObjects()-1, which the position-taking methods below
// use as their failure test.
CMethod::Column* CMethod::Col(int pos) {
    return pos >= 0 && pos < GetNumDataObjects() ? &m_cols[static_cast<std::size_t>(pos)] : nullptr;
}
const CMethod::Column* CMethod::Col(int pos) const {
    return pos >= 0 && pos < GetNumDataObjects() ? &m_cols[static_cast<std::size_t>(pos)] : nullptr;
}

// One-based: number 1 is the column at position 0.
CDataObject* CMethod::GetDataObject(int number) {
    Column* c = Col(number - 1);
    return c ? c->data.get() : nullptr;
}
const CDataObject* CMethod::GetDataObject(int number) const {
    const Column* c = Col(number - 1);
    return c ? c->data.get() : nullptr;
}

// Kind 9 with the serial in the instance field and every other field 0, which is the form
// IsMethodColumnID accepts.
QSID CMethod::ColumnID(int serial) const { return MakeID(kColumnKind, serial, 0, 0, 0); }

// Returns the smallest serial from 1 to kMaxColumns that no column uses, or 0 when all are taken.
// Example: serials 1, 2 and 4 give 3. A column keeps its serial when others are inserted or
// removed, so the ids formulas hold keep naming the same column.
int CMethod::NextSerial() const {
    for (int s = 1; s <= kMaxColumns; ++s) {
        bool used = false;
        for (const Column& c : m_cols) used = used || c.serial == s;
        if (!used) return s;
    }
    return 0;
}

QSID CMethod::GetObjID(int pos) const {
    const Column* c = Col(pos);
    return c ? ColumnID(c->serial) : 0;
}

void CMethod::ShapeColumn(CDataObject& data) const {
    if (const IObjectOwner* p = GetOwner()) ShapeColumn(data, ProjectFormulaResolver::InfoOf(*p));
}

// Without an owner nothing is done. The row count comes from the project info: ages on basis 1,
// rowLen otherwise. SetShape runs only when the rows, width or vector type differ, so a column
// already in shape is not touched.
void CMethod::ShapeColumn(CDataObject& data, const qsformula::ProjectInfo& info) const {
    IObjectOwner* p = GetOwner();
    if (!p) return;
    data.SetOwner(p);
    const auto rows = static_cast<std::uint16_t>(m_basis == 1 ? info.ages.size() : info.rowLen.size());
    std::uint16_t r = 0, c = 0;
    data.GetMaxRowsCols(r, c);
    if (r != rows || c != 1 || data.GetVectorType() != CDataObject::VT_COLUMN)
        data.SetShape(rows, 1, CDataObject::VT_COLUMN);
}

// A reference to a method column must name a column before pos, so a formula never reads itself or
// a later column, and evaluating in order finds its inputs ready. For pos 2, only the ids of
// positions 0 and 1 pass. Other ids must resolve in the owner's project at this layer. An id is
// circular if it resolves to this method or, when the method has an id, to an object that already
// depends on this method directly or through others. Without an owner only the column references
// are checked.
QSSTATUS CMethod::CheckFormula(const FormulaDefinition& def, int pos) const {
    for (QSID id : def.Dependencies()) {
        if (IsMethodColumnID(id)) {
            bool earlier = false;
            for (int k = 0; k < pos && k < GetNumDataObjects(); ++k) earlier = earlier || GetObjID(k) == id;
            if (!earlier) return qsformula::kUnknownObject;
        } else if (const IObjectOwner* p = GetOwner()) {
            ProjectFormulaResolver resolver(*p, GetLayer());
            const CFormula* f = resolver.Find(id);
            if (!f) return qsformula::kUnknownObject;
            // Another method's column must not be calculated from this one.
            if (f == this || (GetIDNum() && DependsOnThis(*f))) return qsformula::kCircular;
        }
    }
    return qsk::kOk;
}

// Depth-first walk over the dependents of this method and theirs; the seen set stops repeats and
// loops, so each object is visited at most once.
bool CMethod::DependsOnThis(const CFormula& object) const {
    std::unordered_set<const CFormula*> seen{this};
    std::vector<const CFormula*> todo{this};
    while (!todo.empty()) {
        const CFormula* f = todo.back();
        todo.pop_back();
        for (const CFormula* d : f->GetDependentObjects()) {
            if (d == &object) return true;
            if (seen.insert(d).second) todo.push_back(d);
        }
    }
    return false;
}

// pos may equal the column count to append. The formula is parsed and checked against pos before
// anything changes, so a failure leaves the method as it was; kNameTaken means all kMaxColumns
// serials are in use.
QSSTATUS CMethod::AddNewCol(int pos, const std::string& name, const CStringStack& raw,
                            const CStringStack& resolved) {
    if (pos < 0 || pos > GetNumDataObjects()) return qsk::kFail;
    const int serial = NextSerial();
    if (!serial) return qsk::kNameTaken;
    Column c;
    c.serial = serial;
    c.name = name;
    if (!raw.IsEmpty()) {
        const QSSTATUS st = c.def.Set(raw, resolved);
        if (st) return st;
        const QSSTATUS chk = CheckFormula(c.def, pos);
        if (chk) return chk;
    }
    c.data = std::make_unique<CDataObject>(ColumnID(serial));
    c.data->SetVectorType(CDataObject::VT_COLUMN);
    ShapeColumn(*c.data);
    m_cols.insert(m_cols.begin() + pos, std::move(c));
    // An insert at or before the ultimate column pushes it one place on: ultimate 2 and an insert
    // at 1 give 3; -1 stays -1.
    if (m_ultPos >= pos) ++m_ultPos;
    if (GetOwner()) {
        Bind();
        Recalculate();
        Changed();
    }
    return qsk::kOk;
}

// An empty raw stack clears the formula and makes the column an entered one. The new definition is
// checked before it replaces the old, so a rejected formula leaves the column unchanged; Bind then
// makes the sources match the new dependencies.
QSSTATUS CMethod::SetColFormula(int pos, const CStringStack& raw, const CStringStack& resolved) {
    Column* c = Col(pos);
    if (!c) return qsk::kFail;
    FormulaDefinition def;
    if (!raw.IsEmpty()) {
        const QSSTATUS st = def.Set(raw, resolved);
        if (st) return st;
        const QSSTATUS chk = CheckFormula(def, pos);
        if (chk) return chk;
    }
    c->def = def;
    if (GetOwner()) {
        Bind();
        Recalculate();
        Changed();
    }
    return qsk::kOk;
}

QSSTATUS CMethod::GetColFormula(int pos, CStringStack& raw, CStringStack& resolved) const {
    const Column* c = Col(pos);
    if (!c) return qsk::kFail;
    return c->def.Get(raw, resolved);
}

// Returns 1 when the position is invalid or the column is still read, by a column of this method
// or by a formula elsewhere, and 0 once it is removed.
int CMethod::RemoveColDef(int pos) {
    const Column* c = Col(pos);
    if (!c) return 1;
    const QSID id = ColumnID(c->serial);
    for (const Column& other : m_cols)
        for (QSID d : other.def.Dependencies())
            if (d == id) return 1;
    // Nor while a formula outside the method reads it by its reference.
    if (IsColumnReadElsewhere(pos)) return 1;
    // Done before erase destroys the column's data object, which m_bound may still point to.
    Unbind();  // the column may be a source of the method
    m_cols.erase(m_cols.begin() + pos);
    // Removing the ultimate column leaves no ultimate (-1); removing one before it moves it back
    // one place.
    if (m_ultPos == pos) m_ultPos = -1;
    else if (m_ultPos > pos) --m_ultPos;
    if (GetOwner()) {
        Bind();
        Recalculate();
        Changed();
    }
    return 0;
}

// Searches the resolved text of each formula that depends on this method, including every column
// formula of a dependent method. It looks for a token "DO" followed by digits only and compares
// that number with the column's reference id. A bare "DO" and tokens with trailing characters are
// skipped. A method whose kind is not 3 or 4 has no reference id, and the answer is then false.
bool CMethod::IsColumnReadElsewhere(int pos) const {
    const QSID ref = GetColRefID(pos);
    if (!ref) return false;
    auto names = [ref](const CStringStack& resolved) {
        for (int i = 0; i < resolved.GetSize(); ++i) {
            std::string t;
            resolved.GetAt(i, t);
            if (t.size() < 3 || t.compare(0, 2, "DO") != 0) continue;
            char* end = nullptr;
            QSID id = static_cast<QSID>(std::strtol(t.c_str() + 2, &end, 10));
            if (!end || *end) continue;
            // The reference id carries layer 0, so the token's layer field is cleared before
            // comparing.
            SetIDLayer(id, 0);
            if (id == ref) return true;
        }
        return false;
    };
    CStringStack raw, resolved;
    for (const CFormula* d : GetDependentObjects()) {
        if (const auto* m = dynamic_cast<const CMethod*>(d)) {
            for (int k = 0; k < m->GetNumDataObjects(); ++k)
                if (m->GetColFormula(k, raw, resolved) == qsk::kOk && names(resolved)) return true;
        } else if (d->GetFormula(raw, resolved) == qsk::kOk && names(resolved)) {
            return true;
        }
    }
    return false;
}

std::string CMethod::GetColName(int pos) const { const Column* c = Col(pos); return c ? c->name : std::string(); }
QSSTATUS CMethod::SetColName(int pos, const std::string& name) {
    Column* c = Col(pos);
    if (!c) return qsk::kFail;
    c->name = name;
    return qsk::kOk;
}
std::string CMethod::GetColHeader(int pos) const { const Column* c = Col(pos); return c ? c->header : std::string(); }
QSSTATUS CMethod::SetColHeader(int pos, const std::string& header) {
    Column* c = Col(pos);
    if (!c) return qsk::kFail;
    c->header = header;
    return qsk::kOk;
}
// 0 for an invalid position.
int CMethod::GetObjDisplayType(int pos) const { const Column* c = Col(pos); return c ? c->data->GetDisplayType() : 0; }
QSSTATUS CMethod::SetObjDisplayType(int pos, int type) {
    Column* c = Col(pos);
    // Only DT_NUMBER to DT_PERCENT are accepted.
    if (!c || type < DT_NUMBER || type > DT_PERCENT) return qsk::kFail;
    c->data->SetDisplayType(type);
    return qsk::kOk;
}
// 0 when the position is invalid.
short CMethod::GetObjDecimal(int pos) const {
    const Column* c = Col(pos);
    short d = 0;
    if (c) c->data->GetDecimals(d);
    return d;
}
QSSTATUS CMethod::SetObjDecimal(int pos, short decimals) {
    Column* c = Col(pos);
    return c ? c->data->SetDecimals(decimals) : qsk::kFail;
}
bool CMethod::IsObjHidden(int pos) const { const Column* c = Col(pos); return c && c->hidden; }
QSSTATUS CMethod::SetObjHidden(int pos, bool hidden) {
    Column* c = Col(pos);
    if (!c) return qsk::kFail;
    c->hidden = hidden;
    return qsk::kOk;
}
int CMethod::GetObjStats(int pos) const { const Column* c = Col(pos); return c ? c->stats : 0; }
// Bits outside ST_AVERAGE, ST_LTREND and ST_EXPCURVE are refused; the recalculation refreshes the
// summaries the new bits ask for.
QSSTATUS CMethod::SetObjStats(int pos, int bits) {
    Column* c = Col(pos);
    if (!c || (bits & ~(ST_AVERAGE | ST_LTREND | ST_EXPCURVE))) return qsk::kFail;
    c->stats = bits;
    if (GetOwner()) Recalculate();
    return qsk::kOk;
}
QSSTATUS CMethod::SetObjStats(int pos, bool average, bool ltrend, bool expcurve) {
    return SetObjStats(pos, (average ? ST_AVERAGE : 0) | (ltrend ? ST_LTREND : 0) | (expcurve ? ST_EXPCURVE : 0));
}
int CMethod::GetObjTotalType(int pos) const { const Column* c = Col(pos); return c ? c->totalType : TT_NONE; }
// Only TT_NONE to TT_FORMULA are accepted; recalculating fills or clears the column's total.
QSSTATUS CMethod::SetObjTotalType(int pos, int type) {
    Column* c = Col(pos);
    if (!c || type < TT_NONE || type > TT_FORMULA) return qsk::kFail;
    c->totalType = type;
    if (GetOwner()) Recalculate();
    return qsk::kOk;
}

bool CMethod::HasTotals() const {
    for (const Column& c : m_cols) if (c.totalType != TT_NONE) return true;
    return false;
}
bool CMethod::HasAverages() const {
    for (const Column& c : m_cols) if (c.stats & ST_AVERAGE) return true;
    return false;
}
bool CMethod::HasLTrends() const {
    for (const Column& c : m_cols) if (c.stats & ST_LTREND) return true;
    return false;
}
bool CMethod::HasExpCurves() const {
    for (const Column& c : m_cols) if (c.stats & ST_EXPCURVE) return true;
    return false;
}

// One entry per column in order, nullptr where the column has no total. The pointers point into
// m_cols, so inserting or removing a column invalidates them, and a recalculation changes the
// values they read.
QSSTATUS CMethod::GetTotals(std::vector<const double*>& out) const {
    out.clear();
    for (const Column& c : m_cols) out.push_back(c.hasTotal ? &c.total : nullptr);
    return qsk::kOk;
}
QSSTATUS CMethod::GetAverages(std::vector<const double*>& out) const {
    out.clear();
    for (const Column& c : m_cols) out.push_back(c.hasAverage ? &c.average : nullptr);
    return qsk::kOk;
}
QSSTATUS CMethod::GetLTrends(std::vector<const double*>& out) const {
    out.clear();
    // Three values per column: slope, intercept and r squared of the line fitted to value against
    // the 1-based row.
    for (const Column& c : m_cols) out.push_back(c.hasLFit ? c.lfit : nullptr);
    return qsk::kOk;
}
QSSTATUS CMethod::GetExpCurves(std::vector<const double*>& out) const {
    out.clear();
    // Three values per column: the growth in percent per row, the fitted value at row 0, and r
    // squared.
    for (const Column& c : m_cols) out.push_back(c.hasEFit ? c.efit : nullptr);
    return qsk::kOk;
}

// Needs a valid ultimate position and a method id of kind 3 or 4. That maps to kind 1 or 2,
// instance 1 and data type 2, with the same layer and index; for example, kind 4, index 7 gives
// kind 2, index 7. MethodIDFromUltID maps back.
QSID CMethod::GetUltID() const {
    if (m_ultPos < 0 || m_ultPos >= GetNumDataObjects() || !GetIDNum()) return 0;
    const QSID id = GetIDNum();
    const int kind = GetIDDOType(id);
    if (kind != 3 && kind != 4) return 0;
    return MakeID(kind - 2, 1, GetIDLayer(id), 2, GetIDIndex(id));
}

// Builds an id for one column that formulas outside the method can hold: kind 9, the serial as
// instance, layer 0, the method's data type plus 4 for a kind-4 method, and the method's index. A
// non-zero index is what sets these ids apart from the method's own column ids.
QSID CMethod::GetColRefID(int pos) const {
    const Column* c = Col(pos);
    const QSID id = GetIDNum();
    const int kind = GetIDDOType(id);
    if (!c || (kind != 3 && kind != 4)) return 0;
    return MakeID(kColumnKind, c->serial, 0, GetIDDataType(id) + (kind == 4 ? 4 : 0), GetIDIndex(id));
}

// Inverse of GetColRefID: data types 2 and 3 give a kind-3 method, and 6 and 7 a kind-4 one with
// data type dt % 4; for example, 7 gives kind 4, data type 3. Other data types, and ids that are
// not kind 9 with an index, give 0 and serial 0.
QSID CMethod::MethodIDFromColRef(QSID ref, int& serial) {
    serial = 0;
    if (ref <= 0 || GetIDDOType(ref) != kColumnKind || GetIDIndex(ref) == 0) return 0;
    const int dt = GetIDDataType(ref);
    if (dt != 2 && dt != 3 && dt != 6 && dt != 7) return 0;
    serial = GetIDInstance(ref);
    return MakeID(dt >= 4 ? 4 : 3, 1, GetIDLayer(ref), dt % 4, GetIDIndex(ref));
}

const CDataObject* CMethod::FindColumnBySerial(int serial) const {
    for (const Column& c : m_cols)
        if (c.serial == serial) return c.data.get();
    return nullptr;
}

// nullptr when the ultimate position is -1.
const CDataObject* CMethod::GetUltimateColumn() const {
    const Column* c = Col(m_ultPos);
    return c ? c->data.get() : nullptr;
}

// Inverse of GetUltID: kind 1 or 2 with data type 2 gives kind 3 or 4 with data type 2; anything
// else gives 0.
QSID CMethod::MethodIDFromUltID(QSID ultId) {
    const int kind = GetIDDOType(ultId);
    if ((kind != 1 && kind != 2) || GetIDDataType(ultId) != 2) return 0;
    return MakeID(kind + 2, 1, GetIDLayer(ultId), 2, GetIDIndex(ultId));
}

// Row labels come from the owner: development labels on basis 1, exposure labels otherwise. If the
// owner fails, its status is returned with no column labels. Each column is labelled by its
// header, or by its name when the header is empty.
QSSTATUS CMethod::GetLabels(QSStringArray& rows, QSStringArray& cols, std::string& title) const {
    rows.clear();
    cols.clear();
    title = GetIDLongName();
    if (const IObjectOwner* p = GetOwner()) {
        QSStringArray exposure, development, exhibit;
        std::string word;
        const QSSTATUS st = p->GetLabels(exposure, development, exhibit, word);
        if (st) return st;
        rows = m_basis == 1 ? development : exposure;
    }
    for (const Column& c : m_cols) cols.push_back(c.header.empty() ? c.name : c.header);
    return qsk::kOk;
}

// After AfterLoadStored the method is stale, and a status exists only once the columns have been
// evaluated, so a full recalculation comes first.
QSSTATUS CMethod::GetColStatus(int pos) const {
    if (m_stale) const_cast<CMethod*>(this)->Recalculate();  // the statuses are not stored
    const Column* c = Col(pos);
    return c ? c->status : qsk::kFail;
}

// The rows found by the last NoteRowsLeftOutOfTotals; no recalculation is done here.
std::vector<int> CMethod::GetRowsLeftOutOfTotal(int pos) const {
    const Column* c = Col(pos);
    return c ? c->leftOut : std::vector<int>{};
}

// Gives "Total (partial)" as soon as any column with a total leaves out a row; only sum-totalled
// columns ever have left-out rows.
std::string CMethod::GetTotalRowLabel() const {
    if (m_stale) const_cast<CMethod*>(this)->Recalculate();
    for (const Column& c : m_cols)
        if (c.hasTotal && !c.leftOut.empty()) return "Total (partial)";
    return "Total";
}

// Only TT_SUM columns take part. The first pass marks, per column, the rows holding a value that
// is not flagged not-available and merges them into covered. The second lists, for each column,
// the covered rows it lacks. Example: if A holds rows 0 to 2 and B rows 0 and 1, B leaves out row
// 2. Messages are cleared first, so only the current gaps are reported.
void CMethod::NoteRowsLeftOutOfTotals() {
    ClearMessages();
    // The rows where some totalled column holds a value: each total should
    // cover them all.
    // Each totalled column's cells are read once (this runs after every
    // edit that reaches the method).
    std::vector<char> covered;
    std::vector<std::vector<char>> held(m_cols.size());
    for (std::size_t k = 0; k < m_cols.size(); ++k) {
        const Column& c = m_cols[k];
        if (c.totalType != TT_SUM) continue;
        std::uint16_t rows = 0, cols = 0;
        c.data->GetMaxRowsCols(rows, cols);
        // covered grows to the longest column, so rows past a shorter column's end count as
        // missing from it.
        covered.resize(std::max<std::size_t>(covered.size(), rows), 0);
        held[k].assign(rows, 0);
        for (int r = 0; r < rows; ++r) {
            double v = 0;
            std::uint8_t f = 0;
            if (c.data->GetAt(r, 0, v, f) == qsk::kOk && (f & CDataObject::CF_VALUE) && !(f & CDataObject::CF_NOTAVAIL))
                held[k][static_cast<std::size_t>(r)] = covered[static_cast<std::size_t>(r)] = 1;
        }
    }
    bool any = false;
    for (std::size_t k = 0; k < m_cols.size(); ++k) {
        Column& c = m_cols[k];
        c.leftOut.clear();
        if (c.totalType != TT_SUM) continue;
        for (std::size_t r = 0; r < covered.size(); ++r)
            if (covered[r] && (r >= held[k].size() || !held[k][r])) c.leftOut.push_back(static_cast<int>(r));
        any = any || !c.leftOut.empty();
    }
    if (!any) return;
    QSStringArray labels;
    if (const IObjectOwner* p = GetOwner()) {
        QSStringArray development, exhibit;
        std::string word;
        // Exposure labels land in labels directly, and on basis 1 the development labels replace
        // them; a row with no label is named by its 1-based number.
        if (p->GetLabels(labels, development, exhibit, word) != qsk::kOk) labels.clear();
        if (m_basis == 1) labels = development;
    }
    for (Column& c : m_cols) {
        if (c.leftOut.empty()) continue;
        std::string text = "The total of " + c.name + " leaves out ";
        for (std::size_t i = 0; i < c.leftOut.size(); ++i) {
            const std::size_t r = static_cast<std::size_t>(c.leftOut[i]);
            if (i) text += ", ";
            text += r < labels.size() ? labels[r] : std::to_string(r + 1);
        }
        AddMessage(text + ".");
    }
}

// Only the sources recorded in m_bound are removed, so sources added by other means stay.
void CMethod::Unbind() {
    for (CFormula* s : m_bound) RemoveSource(s);
    m_bound.clear();
}

// Starts by unbinding, so repeated calls do not stack sources. Entered columns become sources so
// that editing one recalculates the method. Each formula's project dependencies that resolve,
// other than this method, are added unless already a source. References to the method's own
// columns are skipped, since Recalculate evaluates those in order. Each added source is recorded
// in m_bound for Unbind.
void CMethod::Bind() {
    Unbind();
    const IObjectOwner* p = GetOwner();
    if (!p) return;
    ProjectFormulaResolver resolver(*p, GetLayer());
    for (const Column& c : m_cols) {
        // An edit of an entered column recalculates the columns after it.
        if (c.def.IsEmpty()) {
            AddSource(c.data.get());
            m_bound.push_back(c.data.get());
        }
        for (QSID id : c.def.Dependencies()) {
            if (IsMethodColumnID(id)) continue;
            auto* f = const_cast<CFormula*>(resolver.Find(id));
            if (!f || f == this) continue;
            bool known = false;
            for (CFormula* s : GetSources()) known = known || s == f;
            if (known) continue;
            AddSource(f);
            m_bound.push_back(f);
        }
    }
}

// Clears all four flags first, so a summary that can no longer be computed disappears. A
// not-available row removes the sum total and the average; rows without a value are skipped. A
// formula total evaluates the column's formula with each column operand read as its total. For C =
// A / B with A = 10, 20 and B = 5, 5, it gives 30 / 10 = 3, not 2 + 4 = 6. The result's cells are
// added up, and any not-available cell or a non-finite sum leaves no total.
void CMethod::ComputeSummaries(Column& c, const ProjectFormulaResolver& resolver, int pos) {
    c.hasTotal = c.hasAverage = c.hasLFit = c.hasEFit = false;
    std::uint16_t rows = 0, cols = 0;
    c.data->GetMaxRowsCols(rows, cols);
    // The points of the two fits are gathered only for a column that shows
    // them (the logarithms are most of this pass's cost otherwise).
    const bool lineFit = (c.stats & ST_LTREND) != 0, curveFit = (c.stats & ST_EXPCURVE) != 0;
    std::vector<double> xs, ys, lx, ly;
    double sum = 0;
    std::size_t values = 0;
    bool notAvail = false;
    for (int r = 0; r < rows; ++r) {
        double v = 0;
        std::uint8_t f = 0;
        c.data->GetAt(r, 0, v, f);
        if (f & CDataObject::CF_NOTAVAIL) { notAvail = true; continue; }
        if (!(f & CDataObject::CF_VALUE)) continue;
        sum += v;
        ++values;
        if (lineFit) xs.push_back(r + 1.0), ys.push_back(v);
        if (curveFit && v > 0) lx.push_back(r + 1.0), ly.push_back(std::log(v));
    }
    // A total over a column with no values is blank, not 0: a method whose
    // factors are missing must not show a reserve of 0.
    const bool anyValue = values > 0;
    if (c.totalType == TT_SUM && !notAvail && anyValue) {
        c.total = sum;
        c.hasTotal = true;
    } else if (c.totalType == TT_FORMULA && !c.def.IsEmpty()) {
        MethodTotalsResolver totals(resolver);
        Value v;
        if (c.def.Compiled().Evaluate(totals, v) == qsk::kOk) {
            double t = 0;
            bool any = false, na = false;
            for (int i = 0; i < v.Size(); ++i) {
                if (v.f[static_cast<std::size_t>(i)] & qsformula::kNotAvail) na = true;
                else if (v.f[static_cast<std::size_t>(i)] & qsformula::kHasValue) t += v.v[static_cast<std::size_t>(i)], any = true;
            }
            if (any && !na && std::isfinite(t)) c.total = t, c.hasTotal = true;
        }
    } else if (c.totalType == TT_FORMULA && !notAvail && anyValue) {
        c.total = sum;  // an entered column has no formula to total by
        c.hasTotal = true;
    }
    (void)pos;
    // The mean of the values present: 10, blank, 20 gives 15.
    if ((c.stats & ST_AVERAGE) && anyValue && !notAvail) {
        c.average = sum / static_cast<double>(values);
        c.hasAverage = true;
    }
    // x is the 1-based row number; nothing is stored when the fit reports failure.
    if (lineFit) {
        const qs::calc::LineFit fit = qs::calc::FitLine(xs.data(), ys.data(), nullptr, static_cast<int>(xs.size()));
        if (fit.ok) {
            c.lfit[0] = fit.slope;
            c.lfit[1] = fit.intercept;
            c.lfit[2] = fit.rSquared;
            c.hasLFit = true;
        }
    }
    // The line is fitted to the logarithms of the positive values only, then turned back: the
    // trend is (e^slope − 1) × 100 and the intercept is e^intercept. Example: 100, 110, 121 on
    // rows 1 to 3 give slope ln 1.1, trend 10, intercept 100 / 1.1 ≈ 90.91 and r squared 1.
    if (curveFit) {
        const qs::calc::LineFit fit = qs::calc::FitLine(lx.data(), ly.data(), nullptr, static_cast<int>(lx.size()));
        const double trend = (std::exp(fit.slope) - 1.0) * 100.0, icpt = std::exp(fit.intercept);
        if (fit.ok && std::isfinite(trend) && std::isfinite(icpt)) {
            c.efit[0] = trend;
            c.efit[1] = icpt;
            c.efit[2] = fit.rSquared;
            c.hasEFit = true;
        }
    }
}

std::vector<double> CMethod::Summaries() const {
    // Each column's summary rows as shown: a flag and the value (NaN when
    // there is none), so two lists compare equal exactly when the rows would.
    std::vector<double> out;
    // Eight values per column: total, average, three line-fit values and three curve-fit values.
    out.reserve(m_cols.size() * 8);
    const double none = std::numeric_limits<double>::quiet_NaN();
    for (const Column& c : m_cols) {
        out.push_back(c.hasTotal ? c.total : none);
        out.push_back(c.hasAverage ? c.average : none);
        for (double v : c.lfit) out.push_back(c.hasLFit ? v : none);
        for (double v : c.efit) out.push_back(c.hasEFit ? v : none);
    }
    return out;
}

bool CMethod::SummariesChanged(const std::vector<double>& before) const {
    const std::vector<double> now = Summaries();
    if (now.size() != before.size()) return true;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (!(now[i] == before[i] || (std::isnan(now[i]) && std::isnan(before[i])))) return true;
    return false;
}

// Takes the columns in order. Each is shaped, made read-only when it has a formula, evaluated if
// its compiled formula is not empty, and then published to the resolver as a local so later
// formulas read its new values. Entered columns are published too. Returns true only when stored
// cells changed, yet viewers are also reloaded when only the summaries changed, provided something
// views the method.
bool CMethod::Recalculate() {
    const IObjectOwner* p = GetOwner();
    if (!p) return false;
    // Cleared first, so the const readers that recalculate a stale method do not start another
    // recalculation from inside this one.
    m_stale = false;
    const std::vector<double> before = Summaries();
    ProjectFormulaResolver resolver(*p, GetLayer());
    bool changed = false;
    for (std::size_t k = 0; k < m_cols.size(); ++k) {
        Column& c = m_cols[k];
        ShapeColumn(*c.data, resolver.Info());
        c.data->SetReadOnly(!c.def.IsEmpty());
        if (!c.def.IsEmpty() && !c.def.Compiled().IsEmpty()) {
            Value v;
            c.status = c.def.Compiled().Evaluate(resolver, v);
            // A failed evaluation keeps its status in the column and stores a single not-available
            // cell in place of the result.
            if (c.status) v = Value::Make(qsformula::kScalar, 1, 1), v.f[0] = qsformula::kNotAvail;
            if (!StoreFormulaValue(v, *c.data).empty()) changed = true;
        }
        resolver.AddLocal(ColumnID(c.serial), c.data.get());
        ComputeSummaries(c, resolver, static_cast<int>(k));
    }
    NoteRowsLeftOutOfTotals();
    if ((changed || SummariesChanged(before)) && GetViewedCount()) NotifyAll(XR_RELOAD, 0);
    return changed;
}

// Sources with no change record or no value change are ignored, and changed cells of triangle
// sources are gathered by column. A full Recalculate is forced by a source that is not a data
// object, a non-triangle data object such as an entered column, or a change marked as all cells.
// It is also forced by a stale method, or one with no column whose formula is a column-local
// diagonal that last evaluated without error.
CFormula::Change CMethod::RecalculateChanges() {
    const IObjectOwner* p = GetOwner();
    if (!p) return Change::None();
    // The columns of the triangles' cells that changed; anything else that
    // changed (a selection, a vector, a scalar, an entered column) takes the
    // whole recalculation.
    std::vector<int> columns;
    bool whole = false;
    for (const CFormula* s : GetSources()) {
        const Change* c = SourceChange(s);
        if (!c || !c->valueChanged) continue;
        const auto* d = dynamic_cast<const CDataObject*>(s);
        if (c->all || !d || d->GetVectorType() != CDataObject::VT_TRIANGLE) {
            whole = true;
            break;
        }
        for (std::uint32_t k : c->cells) columns.push_back(CellKey::FromPacked(k).col);
    }
    ProjectFormulaResolver resolver(*p, GetLayer());
    bool partial = false;
    if (!whole)
        for (const Column& c : m_cols)
            partial = partial || (!c.def.IsEmpty() && c.status == 0 && c.def.Compiled().IsDiagonalOfColumnLocal(resolver));
    if (whole || !partial || m_stale) {
        Recalculate();
        return Change{};
    }
    const std::vector<double> before = Summaries();
    // Sorted without duplicates: changes in columns 3, 1, 3 become 1, 3.
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    // The diagonal of a column-by-column table changes only in the rows
    // whose latest cell lies in a changed column: those rows are evaluated,
    // the other columns (vectors) are recalculated whole.
    bool changed = false;
    for (std::size_t k = 0; k < m_cols.size(); ++k) {
        Column& c = m_cols[k];
        ShapeColumn(*c.data, resolver.Info());
        c.data->SetReadOnly(!c.def.IsEmpty());
        if (!c.def.IsEmpty() && !c.def.Compiled().IsEmpty()) {
            std::vector<int> rows;
            Value v;
            std::uint16_t nr = 0, nc = 0;
            c.data->GetMaxRowsCols(nr, nc);
            // The diagonal route needs a successful last evaluation, a one-column shape, a
            // column-local diagonal formula, and a successful evaluation at the changed columns.
            // That evaluation fills rows with the affected rows and v with their values in the
            // same order; any other formula column is evaluated whole.
            if (c.status == 0 && nc == 1 && c.def.Compiled().IsDiagonalOfColumnLocal(resolver) &&
                c.def.Compiled().EvaluateDiagonalAtColumns(resolver, columns, rows, v) == qsk::kOk) {
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    // Rows past the column's current length are skipped.
                    if (rows[i] >= nr) continue;
                    // As StoreFormulaValue stores a cell.
                    double x = 0.0;
                    // A value is stored as CF_VALUE, not-available as blank plus CF_NOTAVAIL, and
                    // anything else as plain blank.
                    std::uint8_t f = CDataObject::CF_BLANK | CDataObject::CF_NOTAVAIL;
                    if (v.f[i] & qsformula::kHasValue) {
                        x = v.v[i];
                        f = CDataObject::CF_VALUE;
                    } else if (!(v.f[i] & qsformula::kNotAvail)) {
                        f = CDataObject::CF_BLANK;
                    }
                    // The old cell's CF_FFMIN, CF_ADJCUTOFF and CF_MARK bits are carried into the
                    // new flags, so marks set on the cell survive the new value.
                    const std::uint8_t marks =
                        c.data->RawFlags(rows[i], 0) & (CDataObject::CF_FFMIN | CDataObject::CF_ADJCUTOFF | CDataObject::CF_MARK);
                    // A true result from PutCell is counted as a change.
                    if (c.data->PutCell(rows[i], 0, x, static_cast<std::uint8_t>(f | marks))) changed = true;
                }
            } else {
                Value whole;
                // The whole evaluation also refreshes the status, so a later change can take the
                // diagonal route again.
                c.status = c.def.Compiled().Evaluate(resolver, whole);
                if (c.status) whole = Value::Make(qsformula::kScalar, 1, 1), whole.f[0] = qsformula::kNotAvail;
                if (!StoreFormulaValue(whole, *c.data).empty()) changed = true;
            }
        }
        resolver.AddLocal(ColumnID(c.serial), c.data.get());
        ComputeSummaries(c, resolver, static_cast<int>(k));
    }
    NoteRowsLeftOutOfTotals();
    if ((changed || SummariesChanged(before)) && GetViewedCount()) NotifyAll(XR_RELOAD, 0);
    return Change{};
}

// Binds and evaluates every column from the loaded definitions.
void CMethod::AfterLoad() {
    if (!GetOwner()) return;
    Bind();
    Recalculate();
}

// Keeps the loaded values of formula columns and derives the summaries and left-out rows from
// them. Statuses are not evaluated, so the method is marked stale when any column has a compiled
// formula. The next GetColStatus, GetTotalRowLabel or RecalculateChanges then recalculates it
// fully.
void CMethod::AfterLoadStored() {
    const IObjectOwner* p = GetOwner();
    if (!p) return;
    Bind();
    // As Recalculate, without evaluating the columns.
    ProjectFormulaResolver resolver(*p, GetLayer());
    for (std::size_t k = 0; k < m_cols.size(); ++k) {
        Column& c = m_cols[k];
        ShapeColumn(*c.data, resolver.Info());
        c.data->SetReadOnly(!c.def.IsEmpty());
        resolver.AddLocal(ColumnID(c.serial), c.data.get());
        ComputeSummaries(c, resolver, static_cast<int>(k));
    }
    NoteRowsLeftOutOfTotals();
    m_stale = std::any_of(m_cols.begin(), m_cols.end(),
                          [](const Column& c) { return !c.def.IsEmpty() && !c.def.Compiled().IsEmpty(); });
}

// Writes the base data, then the layout version, method type, basis, ultimate position, a flags
// byte (bit 0 report, bit 1 summary), the link count and ids, and the column count. Each column
// follows as serial, name, header, formula, stats, total type, hidden byte, and its data object in
// a blob. Read parses each blob with its own reader, so a failure in one column's data shows on
// that reader.
void CMethod::Write(KernelWriter& w) const {
    CFormula::Write(w);
    w.U16(kMethodLayoutVersion);
    w.I32(m_methodType);
    w.I32(m_basis);
    w.I32(m_ultPos);
    w.U8(static_cast<std::uint8_t>((m_report ? 1 : 0) | (m_summary ? 2 : 0)));
    w.U32(static_cast<std::uint32_t>(m_links.size()));
    for (QSID id : m_links) w.I32(id);
    w.U32(static_cast<std::uint32_t>(m_cols.size()));
    for (const Column& c : m_cols) {
        w.U16(static_cast<std::uint16_t>(c.serial));
        w.Str(c.name);
        w.Str(c.header);
        c.def.Write(w);
        w.U8(static_cast<std::uint8_t>(c.stats));
        w.U8(static_cast<std::uint8_t>(c.totalType));
        w.U8(c.hidden ? 1 : 0);
        const std::size_t at = w.BeginBlob();
        c.data->Write(w);
        w.EndBlob(at);
    }
}

// Parses everything into locals and checks it first, changing the method only at the end. On any
// failure the reader is marked failed and the method keeps its previous state. Required are a
// method type from 0 to MT_OTHER, basis 0 or 1, an ultimate position from -1 to the column count
// minus 1, and serials from 1 to kMaxColumns without repeats. Also required are a total type up to
// TT_FORMULA and stats up to 7. The method is left unbound.
void CMethod::Read(KernelReader& r, int version) {
    CFormula::Read(r, version);
    const std::uint16_t layout = r.U16();
    if (layout == 0 || layout > kMethodLayoutVersion) {
        r.Fail();
        return;
    }
    const int type = r.I32(), basis = r.I32(), ult = r.I32();
    const std::uint8_t kindFlags = r.U8();
    QSIDArray links(r.Count(4));
    for (QSID& id : links) id = r.I32();
    const std::uint32_t n = r.Count(8);
    if (r.Failed() || n > static_cast<std::uint32_t>(kMaxColumns) || type < 0 || type > MT_OTHER ||
        (basis != 0 && basis != 1) || ult < -1 || ult >= static_cast<int>(n)) {
        r.Fail();
        return;
    }
    std::vector<Column> cols;
    for (std::uint32_t k = 0; k < n; ++k) {
        Column c;
        c.serial = r.U16();
        c.name = r.Str();
        c.header = r.Str();
        c.def.Read(r);
        c.stats = r.U8();
        c.totalType = r.U8();
        c.hidden = r.U8() != 0;
        const std::vector<std::uint8_t> blob = r.Blob();
        if (r.Failed() || c.serial < 1 || c.serial > kMaxColumns || c.totalType > TT_FORMULA || c.stats > 7) {
            r.Fail();
            return;
        }
        // A repeated serial would give two columns the same id.
        for (const Column& prev : cols)
            if (prev.serial == c.serial) { r.Fail(); return; }
        KernelReader inner(blob);
        // The data object is created with its column's id and read from the blob alone.
        c.data = std::make_unique<CDataObject>(ColumnID(c.serial));
        c.data->Read(inner, version);
        if (inner.Failed()) {
            r.Fail();
            return;
        }
        cols.push_back(std::move(c));
    }
    Unbind();
    m_methodType = type;
    m_basis = basis;
    m_ultPos = ult;
    m_report = kindFlags & 1;
    m_summary = kindFlags & 2;
    m_links = std::move(links);
    m_cols = std::move(cols);
}

// Turns the ultimate id into its method id and looks the method up at the id's layer, or at NET
// when that layer is 0. table stays nullptr and kUnknownId is returned when the id has the wrong
// form, no method is found, or the method has no ultimate column. GetDataObject is one-based,
// hence the + 1.
QSSTATUS CMethod::FindUltimateColumn(const IObjectOwner& owner, QSID ultId, CDataObject*& table) {
    table = nullptr;
    const QSID methodId = MethodIDFromUltID(ultId);
    if (!methodId) return qsk::kUnknownId;
    unsigned short layer = GetIDLayer(ultId);
    auto* m = dynamic_cast<CMethod*>(owner.FindObject(methodId, layer ? layer : static_cast<unsigned short>(NET)));
    if (!m || m->GetUltPos() < 0) return qsk::kUnknownId;
    table = m->GetDataObject(m->GetUltPos() + 1);
    return table ? qsk::kOk : qsk::kUnknownId;
}
