// CProject's import and export calls (docs/kernel/exchange.md). A file is
// read completely into ExchangeData and checked against the project before
// anything changes; a project not yet created (or rebuilt by a conversion) is
// assembled on a scratch project and loaded from its stored form, so a
// failure leaves the target as it was.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "CArchive.h"
#include "CException.h"
#include "CExhibit.h"
#include "CFile.h"
#include "CProject.h"
#include "MethodTemplates.h"
#include "NameText.h"
#include "ProjectExchange.h"
#include "ValueArrays.h"

using namespace qsexchange;

namespace {
// The layer the predecessor format's second set of values goes to on import and comes from on
// export. It is shared by the whole process, starts at GROSS, and SetPC5DirectLayer stores only
// DIRECT or GROSS.
std::atomic<int> gExchangePC5DirectLayer{GROSS};
// Whether a predecessor import lets the second relation calculate Assumed: 1 yes, 0 no, as
// SetPC5IsAssCalc normalises it.
std::atomic<int> gExchangePC5IsAssCalc{0};

// Any stored value other than DIRECT reads as GROSS, so callers only ever see one of the two
// layers a predecessor file can map to.
int ExchangeDirectLayerSetting() {
    const int l = gExchangePC5DirectLayer.load();
    return l == DIRECT ? DIRECT : GROSS;
}

// Copies the caller's field widths byte by byte, in order, into the Widths the readers and writers
// take.
Widths ExchangeWidths(const CByteArray& a) {
    Widths w(static_cast<std::size_t>(a.GetSize()));
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = a.GetAt(static_cast<INT_PTR>(i));
    return w;
}

// The file name without its directory (either separator counts) and without its last extension.
// "data/lae.qsp" gives "lae"; a name that only starts with a dot, such as ".qsp", is kept whole
// because the dot must come after the first character.
std::string ExchangeTitle(const std::string& path) {
    std::string t = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    const std::size_t dot = t.rfind('.');
    if (dot != std::string::npos && dot > 0) t.resize(dot);
    return t;
}

// Indexed by layer number; index 0 (NOLAYER) has no name.
const char* const kExchangeLayerNames[6] = {"", "Net", "Gross", "Ceded", "Direct", "Assumed"};

// A table of the file as the import's words name it.
std::string ExchangeTableWords(const ExchangeTable& t) {
    // A named table is quoted; an unnamed one is called by its index, with "user table" for kind
    // 2. An unnamed kind-2 table 501 in layer 2 reads "The file's user table 501 (Gross)".
    std::string words = t.name.empty() ? std::string(t.kind == 2 ? "user table " : "table ") + std::to_string(t.index)
                                       : "table \"" + t.name + "\"";
    if (t.layer >= 1 && t.layer <= 5) words += std::string(" (") + kExchangeLayerNames[t.layer] + ")";
    return "The file's " + words;
}

// An exposure row as a user reads it.
std::string ExchangeRowWords(const QSStructure& s, int row) {
    // With an all-prior row, row 0 is that row and has no period.
    if (s.prior && row == 0) return "the all-prior row";
    // Months from the first year's start to this row's start. With quarters (expLength 3),
    // firstInterval 2, row 3 and firstYear 2000: 3 + 9 = 12 months, so year 2001 and period (12 %
    // 12) / 3 + 1 = 1, giving "the row of 2001-1". Yearly rows drop the period number.
    const int months = (s.firstInterval - 1) * s.expLength + row * s.expLength;
    const int year = s.firstYear + months / 12;
    return "the row of " + std::to_string(year) +
           (s.expLength == PRD_YEAR ? std::string() : "-" + std::to_string((months % 12) / s.expLength + 1));
}

// The first way the file's structure differs from the project's, in words.
std::string ExchangeStructureDifference(const QSStructure& file, const QSStructure& project, bool withEvalExtra) {
    // Fields are compared in this order, and only the first mismatch is reported. Without
    // withEvalExtra both evaluation values are 0, so that field never differs.
    const struct {
        const char* what;
        int inFile, inProject;
    } fields[] = {
        {"exposure periods", file.numExp, project.numExp},
        {"months to an exposure period", file.expLength, project.expLength},
        {"as first year", file.firstYear, project.firstYear},
        {"as first period", file.firstInterval, project.firstInterval},
        {"development periods", file.numDev, project.numDev},
        {"months to a development period", file.devLength, project.devLength},
        {"months as first age", file.firstDevAge, project.firstDevAge},
        {"as all-prior row (1 with one, 0 without)", file.prior ? 1 : 0, project.prior ? 1 : 0},
        {"months of evaluation past the newest period", withEvalExtra ? file.evalExtra : 0,
         withEvalExtra ? project.evalExtra : 0},
    };
    // Returns the words for the first differing field, or an empty string when all agree.
    for (const auto& f : fields)
        if (f.inFile != f.inProject)
            return "The file's project structure differs from the project's: the file has " +
                   std::to_string(f.inFile) + " " + f.what + ", the project " + std::to_string(f.inProject) + ".";
    return {};
}

// Only tables of kind 1 (system) or 2 (user) with data type 0 are exchanged. Every other stored
// object is skipped by Extract, by Write's emptying and by ClearSelecteds.
bool ExchangeIsInputArray(QSID id) {
    const int kind = GetIDDOType(id);
    return (kind == 1 || kind == 2) && GetIDDataType(id) == 0;
}
}  // namespace

// What the exchange code needs of a project beyond its public calls.
class ProjectExchangeAccess {
public:
    // How Extract chooses the tables and values it copies out of a project.
    struct ExtractOptions {
        bool cumulative = true;
        unsigned short onlyLayer = 0;  // 0: every entered layer
        bool predecessorOnly = false;  // the triangles the predecessor knew, in Net and the direct/assumed layer
        bool enteredOnly = false;      // with predecessorOnly: leave out a calculated one of the two layers
        bool selections = false;
    };

    // Reads the project into ExchangeData without changing it. Apply validates first and writes
    // only once every check has passed.
    static ExchangeData Extract(const CProject& p, const ExtractOptions& o);
    // rebuild: the project is built anew from the data (conversion).
    // nameWidth: the bytes the format holds of a name (0: no such limit),
    // so that only a name filling it may have been cut inside a letter.
    static QSSTATUS Apply(CProject& p, const ExchangeData& d, bool add, bool clear, unsigned short onlyLayer,
                          bool rebuild, bool withExhibits, std::size_t nameWidth);

private:
    static bool SameStructure(const QSStructure& a, const QSStructure& b, bool withEvalExtra);
    // Checks every table and selection of d against p and returns the first failure; nothing is
    // written here.
    static QSSTATUS Validate(const CProject& p, const ExchangeData& d, bool add);
    // Why a table's values past the project's evaluation cannot be taken:
    // the cell, and how much further its project was evaluated.
    static std::string PastEvaluation(const CProject& p, const ExchangeData& d, const ExchangeTable& t);
    // The calculated layers of a project built from a file that carries one
    // layer and no relations.
    static void OneLayerRelations(unsigned short layer, QSStructure& s);
    // The values a table of the file stores: cumulated when the file holds
    // the increments of a cumulable triangle (obj null: a table the import
    // adds, cumulable when a triangle).
    static std::vector<double> FileValues(const CDataObject* obj, const ExchangeData& d, const ExchangeTable& t);
    // Writes already-validated data: clearing, emptying, tables, then selections.
    static void Write(CProject& p, const ExchangeData& d, bool add, bool clear, unsigned short onlyLayer);
    // Empties the method variables, selected ultimates and selections of every layer that is not
    // calculated.
    static void ClearSelecteds(CProject& p);
    // Turns file tables read as user tables into system tables when the project has a system table
    // of that index.
    static void ResolveKinds(const CProject& p, ExchangeData& d);
    // The standard exhibit of an array index in a layer; null when the project has none.
    static CExhibit* ExhibitFor(const CProject& p, int arrayIndex, unsigned short layer);
};

// A format that names tables by index alone (ASCII) gives indexes from 501
// as user tables; a system table of that index in the project is meant.
void ProjectExchangeAccess::ResolveKinds(const CProject& p, ExchangeData& d) {
    // Only formats whose reader marked kinds as coming from the index are changed. A kind-2 table
    // becomes kind 1 when the project's store holds a system table with that index.
    if (!d.kindsFromIndex) return;
    for (ExchangeTable& t : d.tables)
        if (t.kind == 2 && p.m_store.count(MakeID(1, 1, 0, 0, t.index))) t.kind = 1;
}

CExhibit* ProjectExchangeAccess::ExhibitFor(const CProject& p, int arrayIndex, unsigned short layer) {
    return dynamic_cast<CExhibit*>(p.FindObject(qsmethods::StandardExhibitID(arrayIndex), layer));
}

// Walks every stored object and every layer 1..kLayerCount, making one ExchangeTable per table and
// layer that has at least one value. Selections are added for system triangles when asked for.
ExchangeData ProjectExchangeAccess::Extract(const CProject& p, const ExtractOptions& o) {
    ExchangeData d;
    d.name = ExchangeTitle(p.m_fileName);
    d.company = p.m_company;
    d.structure = p.GetStructure();
    d.cumulative = o.cumulative;
    const int directLayer = ExchangeDirectLayerSetting();
    // predecessorOnly takes Net and the direct layer, and drops a calculated one of them with
    // enteredOnly. Otherwise onlyLayer takes just that layer. With neither, every entered layer is
    // taken.
    const auto wanted = [&](unsigned short l) {
        if (o.predecessorOnly) return (l == NET || l == directLayer) && !(o.enteredOnly && p.IsLayerCalculated(l));
        if (o.onlyLayer) return l == o.onlyLayer;
        return !p.IsLayerCalculated(l);
    };
    for (const auto& [id, e] : p.m_store) {
        if (!e.layered || !ExchangeIsInputArray(id)) continue;
        // The predecessor format holds only system tables that have a code in it.
        if (o.predecessorOnly && (GetIDDOType(id) != 1 || !ArrayIndexToPC5Code(GetIDIndex(id)))) continue;
        for (unsigned short l = 1; l <= kLayerCount; ++l) {
            const auto* obj = dynamic_cast<const CDataObject*>(e.inst[l].get());
            if (!obj || !wanted(l) || !obj->HasAnyValue()) continue;
            if (o.predecessorOnly && obj->GetVectorType() != CDataObject::VT_TRIANGLE) continue;
            ExchangeTable t;
            t.kind = GetIDDOType(id);
            t.index = GetIDIndex(id);
            t.layer = l;
            t.vectorType = obj->GetVectorType();
            t.name = obj->GetIDLongName();
            t.shortName = obj->GetIDShortName();
            obj->GetMaxRowsCols(t.rows, t.cols);
            t.values = obj->Values();
            // present mirrors CF_VALUE. A cell without a value is sent as 0.0, whatever number the
            // object keeps there.
            t.present.resize(t.values.size());
            const auto& flags = obj->Flags();
            for (std::size_t i = 0; i < flags.size(); ++i) {
                t.present[i] = (flags[i] & CDataObject::CF_VALUE) ? 1 : 0;
                if (!t.present[i]) t.values[i] = 0.0;
            }
            // A file wanted as increments gets each row of a cumulable triangle decumulated; the
            // present marks say which cells take part.
            if (!o.cumulative && obj->IsCumulable() && t.vectorType == CDataObject::VT_TRIANGLE)
                for (int r = 0; r < t.rows; ++r)
                    DecumulateRow(t.values.data() + static_cast<std::size_t>(r) * t.cols,
                                  t.present.data() + static_cast<std::size_t>(r) * t.cols, t.cols);
            // The selections of a system triangle come from its standard exhibit's selection
            // object, but only when that object holds a value. Its values become the factors, with
            // blank cells as 0.0.
            if (o.selections && t.kind == 1 && t.vectorType == CDataObject::VT_TRIANGLE) {
                CExhibit* ex = ExhibitFor(p, t.index, l);
                CDataObject* sdf = nullptr;
                if (ex && ex->GetSDFObject(sdf) == qsk::kOk && sdf && sdf->HasAnyValue()) {
                    ExchangeSelection sel;
                    sel.arrayIndex = t.index;
                    sel.layer = l;
                    sel.factors = sdf->Values();
                    sel.present.resize(sel.factors.size());
                    for (std::size_t i = 0; i < sel.factors.size(); ++i) {
                        sel.present[i] = (sdf->Flags()[i] & CDataObject::CF_VALUE) ? 1 : 0;
                        if (!sel.present[i]) sel.factors[i] = 0.0;
                    }
                    d.selections.push_back(std::move(sel));
                }
            }
            d.tables.push_back(std::move(t));
        }
    }
    return d;
}

// evalExtra is compared only when the file records it; formats without it match on the other
// fields alone.
bool ProjectExchangeAccess::SameStructure(const QSStructure& a, const QSStructure& b, bool withEvalExtra) {
    return a.numExp == b.numExp && a.expLength == b.expLength && a.firstYear == b.firstYear &&
           a.firstInterval == b.firstInterval && a.numDev == b.numDev && a.devLength == b.devLength &&
           a.firstDevAge == b.firstDevAge && a.prior == b.prior && (!withEvalExtra || a.evalExtra == b.evalExtra);
}

// stairs[r] is the first column of row r past the project's evaluation. Each present cell from
// there on raises `needed` to the extra months the row would need to see that age. The message
// names the first such cell found.
std::string ProjectExchangeAccess::PastEvaluation(const CProject& p, const ExchangeData& d, const ExchangeTable& t) {
    const QSStructure& s = p.GetStructure();
    const std::vector<std::uint16_t> stairs = p.m_periods.Staircase();
    int firstRow = -1, firstCol = -1, needed = 0;
    for (int r = 0; r < t.rows && r < int(stairs.size()); ++r)
        for (int c = stairs[r]; c < t.cols; ++c) {
            if (!t.present[static_cast<std::size_t>(r) * t.cols + c]) continue;
            if (firstRow < 0) firstRow = r, firstCol = c;
            // The row sees the ages up to the end of the newest period plus
            // the months evaluated past it.
            const int age = s.firstDevAge + c * s.devLength;
            // Example: firstDevAge 12, devLength 12, numExp 5, expLength 12, evalExtra 0; the
            // newest row (4) with a value at column 1 is age 24, which needs 24 - 1 x 12 - 0 = 12
            // more months.
            needed = std::max(needed, age - (s.numExp - r) * s.expLength - s.evalExtra);
        }
    // No present cell past the evaluation: an empty string, meaning no problem.
    if (firstRow < 0) return {};
    const int step = std::max<int>(s.expLength, 1);
    // Rounded up to whole exposure periods, at least one: with step 12, a need of 7 becomes 12 and
    // a need of 13 becomes 24.
    needed = std::max(step, (needed + step - 1) / step * step);
    std::string words = ExchangeTableWords(t) + " holds a value past the project's evaluation (" +
                        ExchangeRowWords(s, firstRow) + ", age " + std::to_string(s.firstDevAge + firstCol * s.devLength) +
                        " months): the project it came from was evaluated at least " + std::to_string(needed) +
                        " months further";
    // Formats that record the evaluation extra get a plain sentence; the others are told how to
    // bring the values in.
    if (!d.hasEvalExtra)
        words += ", which this format does not record. Import it into a project evaluated that far (Append New "
                 "Evaluation), or move the project in a Lotus or enhanced ASCII file.";
    else
        words += ".";
    return words;
}

void ProjectExchangeAccess::OneLayerRelations(unsigned short layer, QSStructure& s) {
    // A file of Net, Gross or Direct values is read as nothing ceded or
    // assumed: the other two of those equal to it, Ceded and Assumed empty,
    // as typing the values into a project with such relations gives. The
    // relations set on the project are kept when they give that (or when
    // they calculate the layer itself, which the import then refuses);
    // with the defaults for new projects a Net file gave Ceded = -Net and
    // an empty Gross.
    if (layer != NET && layer != GROSS && layer != DIRECT) return;
    // Relations that calculate the file's own layer are kept; Validate then refuses the file's
    // tables for that layer.
    if (s.calc1 == layer || s.calc2 == layer) return;
    // A probe: the file's layer holds 1 and every other entered layer is empty (0). The relations
    // then calculate the rest.
    double v[kLayerCount + 1] = {};
    v[layer] = 1.0;
    const auto first = [&] {
        if (s.calc1 == GROSS) v[GROSS] = v[NET] + v[CEDED];
        else if (s.calc1 == NET) v[NET] = v[GROSS] - v[CEDED];
        else if (s.calc1 == CEDED) v[CEDED] = v[GROSS] - v[NET];
    };
    const auto second = [&] {
        if (s.calc2 == GROSS) v[GROSS] = v[DIRECT] + v[ASSUMED];
        else if (s.calc2 == DIRECT) v[DIRECT] = v[GROSS] - v[ASSUMED];
        else if (s.calc2 == ASSUMED) v[ASSUMED] = v[GROSS] - v[DIRECT];
    };
    // The relation that yields Gross runs first, so the other relation reads the Gross it
    // produces.
    if (s.calc2 == GROSS) second(), first();
    else first(), second();
    // Kept only when the relations give Net = Gross = Direct = 1 and Ceded = Assumed = 0. Example:
    // a Net file with calc1 CEDED and calc2 GROSS gives Gross = 0 + 0 and then Ceded = 0 - 1, so
    // the relations are replaced.
    if (v[NET] == 1.0 && v[GROSS] == 1.0 && v[DIRECT] == 1.0 && v[CEDED] == 0.0 && v[ASSUMED] == 0.0) return;
    // The file's layer becomes entered and the other two of Net, Gross and Direct are calculated.
    // For a Net file, calc1 GROSS gives Gross = 1 + 0 and calc2 DIRECT gives Direct = 1 - 0, which
    // passes the check above.
    switch (layer) {
    case NET: s.calc1 = GROSS, s.calc2 = DIRECT; break;
    case GROSS: s.calc1 = NET, s.calc2 = DIRECT; break;
    default: s.calc1 = NET, s.calc2 = GROSS; break;
    }
}

std::vector<double> ProjectExchangeAccess::FileValues(const CDataObject* obj, const ExchangeData& d,
                                                     const ExchangeTable& t) {
    std::vector<double> file = t.values;
    // An existing table's own cumulable flag decides. A table to be added counts as cumulable when
    // it is a triangle, as Write creates it.
    const bool cumulable = obj ? obj->IsCumulable() : t.vectorType == CDataObject::VT_TRIANGLE;
    // A file holding increments is cumulated row by row, so the values match what the project
    // stores.
    if (!d.cumulative && cumulable && t.vectorType == CDataObject::VT_TRIANGLE)
        for (int r = 0; r < t.rows; ++r)
            CumulateRow(file.data() + static_cast<std::size_t>(r) * t.cols,
                        t.present.data() + static_cast<std::size_t>(r) * t.cols, t.cols);
    return file;
}

QSSTATUS ProjectExchangeAccess::Validate(const CProject& p, const ExchangeData& d, bool add) {
    const std::vector<std::uint16_t> stairs = p.m_periods.Staircase();
    // New tables by base id, pointing at the file's first table for each. Further layers of the
    // same new table must agree with it, and two new tables cannot share a name.
    std::map<QSID, const ExchangeTable*> created;
    for (const ExchangeTable& t : d.tables) {
        // System indexes run 1..999 and user indexes over qsk's user range; the layer must be
        // 1..kLayerCount.
        const bool kindOk = (t.kind == 1 && t.index >= 1 && t.index <= 999) ||
                            (t.kind == 2 && t.index >= qsk::kFirstUserIndex && t.index <= qsk::kLastUserIndex);
        if (!kindOk || t.layer < 1 || t.layer > kLayerCount) return kExTarget;
        if (p.IsLayerCalculated(t.layer)) {
            SetImportProblem(ExchangeTableWords(t) + " cannot be written: the project calculates the " +
                             kExchangeLayerNames[t.layer] + " layer.");
            return kExTarget;
        }
        // The store keys a table by this id whatever the layer; inst[t.layer] holds the layer's
        // object.
        const QSID base = MakeID(t.kind, 1, 0, 0, t.index);
        const std::size_t cells = static_cast<std::size_t>(t.rows) * t.cols;
        // A file table whose value or present array does not cover rows x cols is malformed.
        if (t.values.size() != cells || t.present.size() != cells) return kExFormat;
        auto it = p.m_store.find(base);
        const CDataObject* existing =
            it != p.m_store.end() ? dynamic_cast<const CDataObject*>(it->second.inst[t.layer].get()) : nullptr;
        // Every value the import stores must be finite: a file's own numbers
        // are checked by its reader, but running sums of increments and sums
        // with the project's values can still overflow.
        const std::vector<double> file = FileValues(existing, d, t);
        // Checks the stored values for finiteness: the file's value after cumulating, and in add
        // mode its sum with a cell that already holds a value.
        for (std::size_t i = 0; i < cells; ++i) {
            if (!t.present[i]) continue;
            if (!std::isfinite(file[i])) return kExOverflow;
            if (add && existing && i < existing->Values().size() && (existing->Flags()[i] & CDataObject::CF_VALUE) &&
                !std::isfinite(existing->Values()[i] + file[i]))
                return kExOverflow;
        }
        if (it != p.m_store.end()) {
            const auto* obj = existing;
            // An existing table is written only when it is layered, has an object in the layer and
            // takes input.
            if (!it->second.layered || !obj || obj->IsReadOnly()) {
                SetImportProblem(ExchangeTableWords(t) + " cannot be written: the project's table of that number is "
                                 "calculated or read-only.");
                return kExTarget;
            }
            std::uint16_t rows = 0, cols = 0;
            obj->GetMaxRowsCols(rows, cols);
            // Vector type and size must equal the project table's; the message gives both sizes.
            if (obj->GetVectorType() != t.vectorType || rows != t.rows || cols != t.cols) {
                SetImportProblem(ExchangeTableWords(t) + " is not of the shape of the project's table of that number (" +
                                 std::to_string(t.rows) + " x " + std::to_string(t.cols) + " in the file, " +
                                 std::to_string(rows) + " x " + std::to_string(cols) + " in the project).");
                return kExStructure;
            }
            // Any present cell at a location the project table does not hold is reported with the
            // past-evaluation words.
            for (int r = 0; r < t.rows; ++r)
                for (int c = 0; c < t.cols; ++c)
                    if (t.present[static_cast<std::size_t>(r) * t.cols + c] && !obj->LocationIsValid(r, c)) {
                        SetImportProblem(PastEvaluation(p, d, t));
                        return kExStructure;
                    }
            // The checks below are for tables the project lacks.
            continue;
        }
        // A table the project does not hold is added under its names.
        auto [prev, fresh] = created.emplace(base, &t);
        if (!fresh) {
            // A repeat of a new table (another layer of it) must match the first in vector type
            // and long name.
            if (prev->second->vectorType != t.vectorType || prev->second->name != t.name) return kExFormat;
        } else {
            // A table to be added needs a long name, because an unnamed one cannot be created.
            if (t.name.empty()) {
                // A format that names tables by number alone (ASCII) cannot
                // give a table the project lacks the name it needs.
                SetImportProblem(ExchangeTableWords(t) + " cannot be added: the project has no table " +
                                 std::to_string(t.index) + ", and the file gives it no name (an ASCII file holds "
                                 "none). Import the file into a project that has the table.");
                return kExTarget;
            }
            // The long name is checked first, then the short name (if any), against the project's
            // input names. A clash with another new table of the file is checked next.
            const std::string* taken = !p.IsNameUnique(t.name, qsk::kCatInput, 0) ? &t.name
                                       : !t.shortName.empty() && !p.IsNameUnique(t.shortName, qsk::kCatInput, 0)
                                           ? &t.shortName
                                           : nullptr;
            for (const auto& [otherBase, other] : created)
                if (otherBase != base && (other->name == t.name)) taken = &t.name;
            if (taken != nullptr) {
                SetImportProblem(ExchangeTableWords(t) + " cannot be added: the name \"" + *taken +
                                 "\" is another table's.");
                return kExTarget;
            }
        }
        // A new table takes the project's shape: a row vector is 1 x numDev, a column vector
        // numExp x 1, a triangle numExp x numDev. With 10 x 10 periods a row vector must be 1 x
        // 10.
        const std::uint16_t wantRows = t.vectorType == CDataObject::VT_ROW ? 1 : p.GetStructure().numExp;
        const std::uint16_t wantCols = t.vectorType == CDataObject::VT_COLUMN ? 1 : p.GetStructure().numDev;
        if (t.vectorType < 0 || t.vectorType > 2 || t.rows != wantRows || t.cols != wantCols) return kExStructure;
        // A new triangle may hold no value at or past stairs[r] in any row.
        if (t.vectorType == CDataObject::VT_TRIANGLE)
            for (int r = 0; r < t.rows; ++r)
                for (int c = stairs[r]; c < t.cols; ++c)
                    if (t.present[static_cast<std::size_t>(r) * t.cols + c]) {
                        SetImportProblem(PastEvaluation(p, d, t));
                        return kExStructure;
                    }
    }
    for (const ExchangeSelection& s : d.selections) {
        // A selection must target an entered layer from 1 to kLayerCount.
        if (s.layer < 1 || s.layer > kLayerCount || p.IsLayerCalculated(s.layer)) return kExTarget;
        // Selections for an exhibit the project does not have stay behind
        // (the project has nowhere to keep them).
        CExhibit* ex = ExhibitFor(p, s.arrayIndex, s.layer);
        CDataObject* sdf = nullptr;
        if (!ex || ex->GetSDFObject(sdf) != qsk::kOk || !sdf) continue;
        std::uint16_t rows = 0, cols = 0;
        sdf->GetMaxRowsCols(rows, cols);
        // The selection object must be one row with one column per factor, and the present marks
        // must match the factors in count.
        if (rows != 1 || cols != s.factors.size() || s.present.size() != s.factors.size()) return kExStructure;
        for (std::size_t i = 0; i < s.factors.size(); ++i)
            if (s.present[i] && !std::isfinite(s.factors[i])) return kExFormat;
    }
    return kExOk;
}

// Slot 0 (the unlayered object) is visited without the calculated-layer test that layers
// 1..kLayerCount get.
void ProjectExchangeAccess::ClearSelecteds(CProject& p) {
    for (auto& [id, e] : p.m_store) {
        const bool input = ExchangeIsInputArray(id);
        const int index = GetIDIndex(id);
        // Method variables are the system arrays beyond the template's data
        // (user tables are the user's data and stay).
        const bool methodVar = input && GetIDDOType(id) == 1 && index > 103 && e.subgroup != qsk::kNodeAdjustments;
        const bool selectedUlt = input && GetIDDOType(id) == 1 && index >= CProject::kFirstSelectedUltimate &&
                                 index < CProject::kFirstSelectedUltimate + CProject::kUltimateCount;
        for (unsigned short l = 0; l <= kLayerCount; ++l) {
            CFormula* f = e.inst[l].get();
            if (!f || (l && p.IsLayerCalculated(l))) continue;
            if (auto* ex = dynamic_cast<CExhibit*>(f)) {
                CDataObject* sdf = nullptr;
                // An exhibit's selection object with values is reset to all blank zeros of the
                // same size.
                if (ex->GetSDFObject(sdf) == qsk::kOk && sdf && sdf->HasAnyValue())
                    sdf->SetAllCells(std::vector<double>(sdf->Values().size(), 0.0),
                                     std::vector<std::uint8_t>(sdf->Flags().size(), CDataObject::CF_BLANK), 1);
            } else if (auto* d = dynamic_cast<CDataObject*>(f);
                       d && !d->IsReadOnly() && (methodVar || selectedUlt || e.subgroup == qsk::kCatSDF)) {
                d->RemoveAll();
            }
        }
    }
}

// Expects Validate to have passed on the same data. The order is clearing selections, emptying in
// replace mode, writing tables, writing selections, then marking the project modified.
void ProjectExchangeAccess::Write(CProject& p, const ExchangeData& d, bool add, bool clear,
                                  unsigned short onlyLayer) {
    if (clear) ClearSelecteds(p);
    // Replace mode empties every input table of each entered layer (only onlyLayer when set)
    // first, so tables the file does not carry end up empty too.
    if (!add) {
        for (auto& [id, e] : p.m_store) {
            if (!e.layered || !ExchangeIsInputArray(id)) continue;
            for (unsigned short l = 1; l <= kLayerCount; ++l) {
                auto* obj = dynamic_cast<CDataObject*>(e.inst[l].get());
                if (!obj || p.IsLayerCalculated(l) || (onlyLayer && l != onlyLayer) || !obj->HasAnyValue()) continue;
                obj->RemoveAll();
            }
        }
    }
    for (const ExchangeTable& t : d.tables) {
        const QSID base = MakeID(t.kind, 1, 0, 0, t.index);
        // A table the project lacks is created from a prototype holding the file's names and
        // vector type. If AddNewObject fails, the table is skipped without a status.
        if (!p.IDExists(base)) {
            CDataObject proto;
            proto.SetIDLongName(t.name);
            // A table without an abbreviated name gets the first 8 bytes of
            // its name, cut where a letter ends.
            proto.SetIDShortName(t.shortName.empty() ? qs::Utf8Prefix(t.name, 8) : t.shortName);
            proto.SetVectorType(t.vectorType);
            proto.SetCumulable(t.vectorType == CDataObject::VT_TRIANGLE);
            // AddNewObject's last argument is 1 for a user table and 0 for a system table.
            QSID id = t.index;
            if (p.AddNewObject(proto, id, t.kind == 2 ? 1 : 0) != qsk::kOk) continue;
        }
        CDataObject* obj = p.FindDataObject(base, t.layer);
        if (!obj) continue;
        const std::vector<double> file = FileValues(obj, d, t);
        std::vector<double> values = obj->Values();
        std::vector<std::uint8_t> flags = obj->Flags();
        // Only present cells change. In add mode a cell that holds a value gets the sum (100 + 25
        // = 125); any other cell takes the file's value (25). CF_VALUE is set, BLANK and NOTAVAIL
        // are cleared, and other flag bits stay.
        for (std::size_t i = 0; i < file.size() && i < values.size(); ++i) {
            if (!t.present[i]) continue;
            const bool had = (flags[i] & CDataObject::CF_VALUE) != 0;
            values[i] = add && had ? values[i] + file[i] : file[i];
            flags[i] = static_cast<std::uint8_t>(
                (flags[i] & ~(CDataObject::CF_VALUE | CDataObject::CF_BLANK | CDataObject::CF_NOTAVAIL)) |
                CDataObject::CF_VALUE);
        }
        obj->SetAllCells(values, flags, 1);
    }
    // Selection factors replace the exhibit's values cell by cell, even in add mode. Exhibits the
    // project lacks are skipped, as Validate allowed.
    for (const ExchangeSelection& s : d.selections) {
        CExhibit* ex = ExhibitFor(p, s.arrayIndex, s.layer);
        CDataObject* sdf = nullptr;
        if (!ex || ex->GetSDFObject(sdf) != qsk::kOk || !sdf) continue;
        std::vector<double> values = sdf->Values();
        std::vector<std::uint8_t> flags = sdf->Flags();
        for (std::size_t i = 0; i < values.size() && i < s.factors.size(); ++i) {
            if (!s.present[i]) continue;
            values[i] = s.factors[i];
            flags[i] = static_cast<std::uint8_t>(
                (flags[i] & ~(CDataObject::CF_VALUE | CDataObject::CF_BLANK | CDataObject::CF_NOTAVAIL)) |
                CDataObject::CF_VALUE);
        }
        sdf->SetAllCells(values, flags, 1);
    }
    // Set even when every table was skipped.
    p.m_modified = true;
}

namespace {
// Whether every name of the file is valid UTF-8 as it stands.
bool ExchangeNamesAreUtf8(const ExchangeData& d) {
    // Checks the company name and both names of every table.
    if (!qs::IsValidUtf8(d.company)) return false;
    for (const ExchangeTable& t : d.tables)
        if (!qs::IsValidUtf8(t.name) || !qs::IsValidUtf8(t.shortName)) return false;
    return true;
}
}  // namespace

// A project already created and not being rebuilt is checked and written in place. Otherwise
// everything is built on a scratch project and loaded into p from its saved bytes.
QSSTATUS ProjectExchangeAccess::Apply(CProject& p, const ExchangeData& given, bool add, bool clear,
                                      unsigned short onlyLayer, bool rebuild, bool withExhibits,
                                      std::size_t nameWidth) {
    ExchangeData resolved;
    const ExchangeData* dp = &given;
    const bool namesAreUtf8 = ExchangeNamesAreUtf8(given);
    // The data is copied only when kinds must be resolved or names repaired; otherwise d refers to
    // the caller's data directly.
    if (given.kindsFromIndex || !namesAreUtf8) {
        resolved = given;
        dp = &resolved;
    }
    // The project takes every name as valid UTF-8, whatever the file holds
    // (a name an older writer cut inside a letter, an older program's text).
    if (!namesAreUtf8) {
        resolved.company = qs::Utf8FromFile(resolved.company, nameWidth);
        for (ExchangeTable& t : resolved.tables) {
            t.name = qs::Utf8FromFile(t.name, nameWidth);
            t.shortName = qs::Utf8FromFile(t.shortName, nameWidth);
        }
    }
    const ExchangeData& d = *dp;
    if (p.m_created && !rebuild) {
        // d refers to `resolved` here, because kindsFromIndex forced the copy above.
        if (given.kindsFromIndex) ResolveKinds(p, resolved);
        // The structure must match field for field before any table is looked at.
        if (!SameStructure(p.GetStructure(), d.structure, d.hasEvalExtra)) {
            SetImportProblem(ExchangeStructureDifference(d.structure, p.GetStructure(), d.hasEvalExtra));
            return kExStructure;
        }
        const QSSTATUS st = Validate(p, d, add);
        if (st != kExOk) return st;
        Write(p, d, add, clear, onlyLayer);
        return kExOk;
    }
    // Built on a scratch project, then taken over whole.
    CProject scratch;
    QSStructure s = d.structure;
    // A file without relations takes the project's; a one-layer import into a project not yet
    // created may have them replaced by OneLayerRelations.
    if (!d.hasCalcLayers) {
        s.calc1 = p.GetStructure().calc1;
        s.calc2 = p.GetStructure().calc2;
        // A file of one layer (ASCII) leaves the others to the relations.
        if (onlyLayer != 0 && !rebuild) OneLayerRelations(onlyLayer, s);
    }
    std::uint16_t gen = 5, numExp = s.numExp, firstYear = s.firstYear, firstInterval = s.firstInterval,
                  numDev = s.numDev, firstAge = s.firstDevAge;
    PRDLENGTH expLength = s.expLength, devLength = s.devLength;
    LAYERNAMES c1 = s.calc1, c2 = s.calc2;
    scratch.SetIncludesPrior(s.prior);
    if (scratch.Create(gen, numExp, expLength, firstYear, firstInterval, numDev, devLength, firstAge, c1, c2) !=
        qsk::kOk)
        return kExStructure;
    // The evaluation extra must be whole exposure periods: 6 months of quarters appends 2
    // evaluations, while 4 months of quarters is refused.
    if (d.hasEvalExtra && s.evalExtra) {
        if (s.evalExtra % s.expLength) return kExStructure;
        int growRows = 0, growCols = 0, clearSel = 0, count = s.evalExtra / s.expLength;
        if (scratch.AppendNewEvaluation(growRows, growCols, clearSel, count) != qsk::kOk) return kExStructure;
    }
    // Standard exhibits are added when asked for or when the file carries selections, so the
    // selections have somewhere to go.
    if (withExhibits || !d.selections.empty())
        if (qsmethods::AddStandardExhibitsAndMethods(scratch) != qsk::kOk) return kExTarget;
    scratch.m_company = d.company;
    // Kinds are resolved against the scratch project, which holds only what was built above.
    if (given.kindsFromIndex) ResolveKinds(scratch, resolved);
    // The scratch project holds no values yet, so validation and writing run in replace mode
    // without clearing.
    const QSSTATUS st = Validate(scratch, d, false);
    if (st != kExOk) return st;
    Write(scratch, d, false, false, onlyLayer);
    // p changes only at LoadProject, after every check has passed on the scratch project; a
    // failing load is reported as kExFormat.
    const std::vector<std::uint8_t> bytes = scratch.SaveProject();
    const QSSTATUS ls = p.LoadProject(bytes.data(), bytes.size());
    if (ls != CProject::LS_OK) return kExFormat;
    // A rebuilt project starts without the database graphs it had.
    if (rebuild) p.m_graphs.Records().clear();
    p.m_modified = true;
    return kExOk;
}

// ---------------------------------------------------------------- the calls

QSSTATUS CProject::ImportWK1(const std::string& path, int cumulative, int add, int clearSelecteds) {
    // Cleared first, so any problem text left afterwards belongs to this import.
    ClearImportProblem();
    std::vector<std::uint8_t> bytes;
    // Reads the whole file after checking its first bytes against the format's signature.
    QSSTATUS st = ReadWholeFileOfFormat(path, bytes, Wk1FirstBytes);
    if (st != kExOk) return st;
    ExchangeData d;
    st = ReadWk1(bytes.data(), bytes.size(), d);
    if (st != kExOk) return st;
    // The caller's choice says how the cumulable triangles are to be read.
    d.cumulative = cumulative != 0;
    // Labels are at most kWk1MaxLabel bytes, which tells the name repair which names may have been
    // cut.
    return ProjectExchangeAccess::Apply(*this, d, add != 0, clearSelecteds != 0, 0, false, false, kWk1MaxLabel);
}

QSSTATUS CProject::ExportWK1(const std::string& path, int cumulative, int usePC5Format, ExportNameCuts* cuts) const {
    if (!m_created) return qsk::kFail;
    ProjectExchangeAccess::ExtractOptions o;
    o.cumulative = cumulative != 0;
    // The predecessor form carries only the predecessor's triangles of entered layers, together
    // with their selections.
    o.predecessorOnly = usePC5Format != 0;
    o.enteredOnly = true;
    o.selections = usePC5Format != 0;
    std::vector<std::uint8_t> bytes;
    const QSSTATUS st = WriteWk1(ProjectExchangeAccess::Extract(*this, o), bytes, cuts);
    if (st != kExOk) return st;
    // The file is written in one piece from the bytes built above.
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

QSSTATUS CProject::ImportAscii(const std::string& path, int layer, int cumulative, const CByteArray& headerWidths,
                               const CByteArray& dataWidths, int add, int clearSelecteds) {
    ClearImportProblem();
    // The layer is checked before the file is read. It then goes to the reader and to Apply as the
    // only layer concerned.
    if (layer < 1 || layer > kLayerCount) return kExTarget;
    const Widths header = ExchangeWidths(headerWidths), record = ExchangeWidths(dataWidths);
    std::vector<std::uint8_t> bytes;
    // The format check receives the first bytes, whether they are the whole file, and both width
    // lists.
    QSSTATUS st = ReadWholeFileOfFormat(path, bytes, [&](const std::uint8_t* first, std::size_t size, bool whole) {
        return AsciiFirstBytes(std::string_view(reinterpret_cast<const char*>(first), size), whole, header, record);
    });
    if (st != kExOk) return st;
    ExchangeData d;
    st = ReadAscii(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), header, record,
                   static_cast<unsigned short>(layer), d);
    if (st != kExOk) return st;
    d.cumulative = cumulative != 0;
    // A name width of 0: the ASCII format sets no limit for the repair to allow for.
    return ProjectExchangeAccess::Apply(*this, d, add != 0, clearSelecteds != 0, static_cast<unsigned short>(layer),
                                        false, false, 0);
}

QSSTATUS CProject::ExportAscii(const std::string& path, int layer, int cumulative, const CByteArray& headerWidths,
                               const CByteArray& dataWidths, AsciiExportReport* report) const {
    if (!m_created) return qsk::kFail;
    if (layer < 1 || layer > kLayerCount) return kExTarget;
    ProjectExchangeAccess::ExtractOptions o;
    o.cumulative = cumulative != 0;
    // Only the chosen layer is written, even when it is calculated.
    o.onlyLayer = static_cast<unsigned short>(layer);
    std::string text;
    const QSSTATUS st = WriteAscii(ProjectExchangeAccess::Extract(*this, o), ExchangeWidths(headerWidths),
                                   ExchangeWidths(dataWidths), text, report);
    if (st != kExOk) return st;
    return WriteFileAtomically(path, text.data(), text.size());
}

// Reads from the file's current position up to endOffset (0 means the end of the file).
QSSTATUS CProject::ImportExtAscii(CFile& file, std::uint64_t endOffset, int add, int clearSelecteds) {
    ClearImportProblem();
    std::string text;
    try {
        const std::uint64_t from = file.GetPosition(), length = file.GetLength();
        const std::uint64_t to = endOffset ? endOffset : length;
        // An end before the current position or past the file's length is refused as malformed.
        if (to < from || to > length) return kExFormat;
        text.resize(static_cast<std::size_t>(to - from));
        std::size_t got = 0;
        // Read may return fewer bytes than asked; the loop stops at 0, and a short total is an I/O
        // failure.
        while (got < text.size()) {
            const std::size_t n = file.Read(text.data() + got, text.size() - got);
            if (n == 0) break;
            got += n;
        }
        if (got != text.size()) return kExIo;
    } catch (const CException&) {
        return kExIo;
    }
    ExchangeData d;
    const QSSTATUS st = ReadExtAscii(text, d);
    if (st != kExOk) return st;
    // The extended format carries its own cumulative setting, so nothing is overridden here.
    return ProjectExchangeAccess::Apply(*this, d, add != 0, clearSelecteds != 0, 0, false, false, 0);
}

QSSTATUS CProject::ExportExtAscii(CFile& file, int cumulative, ExportNameCuts* cuts) const {
    if (!m_created) return qsk::kFail;
    ProjectExchangeAccess::ExtractOptions o;
    o.cumulative = cumulative != 0;
    // The extended format takes selections of every layer, and values cumulative or not as asked.
    o.selections = true;
    std::string text = WriteExtAscii(ProjectExchangeAccess::Extract(*this, o), cuts);
    try {
        // After other bytes (a file header of zero bytes, or an earlier
        // project) the records start on a line of their own, so a scanner
        // reading lines finds the project record at its start.
        if (file.GetPosition() > 0) text.insert(0, "\r\n");
        file.Write(text.data(), text.size());
    } catch (const CException&) {
        return kExIo;
    }
    return kExOk;
}

// Reads until Read returns 0, in 64 KiB chunks. An exception, like a bad file, yields
// LS_CONVERSION.
QSSTATUS CProject::ImportPC5(CFile& file) {
    std::vector<std::uint8_t> bytes;
    try {
        std::uint8_t buf[65536];
        for (;;) {
            const std::size_t n = file.Read(buf, sizeof buf);
            if (n == 0) break;
            bytes.insert(bytes.end(), buf, buf + n);
        }
    } catch (const CException&) {
        return LS_CONVERSION;
    }
    return ImportPC5(bytes.data(), bytes.size());
}

QSSTATUS CProject::ImportPC5(const std::uint8_t* data, std::size_t size) {
    ExchangeData d;
    if (ReadPC5(data, size, d) != kExOk) return LS_CONVERSION;
    // The predecessor's two layers: Net, and direct/assumed into the layer
    // the settings name. The Ceded layer is calculated; the second relation
    // follows the assumed-calculated choice.
    const int direct = ExchangeDirectLayerSetting();
    const bool assumedCalc = gExchangePC5IsAssCalc.load() != 0;
    // File layer 1 becomes Net and any other becomes the configured direct layer; selections are
    // mapped the same way.
    for (ExchangeTable& t : d.tables) t.layer = static_cast<unsigned short>(t.layer == 1 ? int(NET) : direct);
    for (ExchangeSelection& s : d.selections) s.layer = static_cast<unsigned short>(s.layer == 1 ? int(NET) : direct);
    d.structure.calc1 = CEDED;
    // With assumed-calculated on, Assumed is calculated. Otherwise Direct is calculated when the
    // direct layer is Gross, and Gross when it is Direct; for example, direct = DIRECT with the
    // setting off gives calc2 = GROSS.
    d.structure.calc2 = assumedCalc ? ASSUMED : (direct == GROSS ? DIRECT : GROSS);
    d.hasCalcLayers = true;
    // A conversion always rebuilds with standard exhibits, so the project is assembled on a
    // scratch project and loses its database graphs.
    if (ProjectExchangeAccess::Apply(*this, d, false, false, 0, true, true, 0) != kExOk) return LS_CONVERSION;
    // The settings used are stored with the project once the conversion has succeeded.
    m_pc5DirectLayer = direct;
    m_pc5IsAssCalc = assumedCalc ? 1 : 0;
    m_loadStatus = LS_OK;
    return qsk::kOk;
}

QSSTATUS CProject::ExportPC5(const std::string& path) const {
    if (!m_created) return qsk::kFail;
    ProjectExchangeAccess::ExtractOptions o;
    o.cumulative = true;
    // enteredOnly stays false, so a calculated Net or direct layer is exported as well.
    o.predecessorOnly = true;
    o.selections = true;
    ExchangeData d = ProjectExchangeAccess::Extract(*this, o);
    // The project's layers become the format's two: Net is 1 and the other layer is 2.
    for (ExchangeTable& t : d.tables) t.layer = static_cast<unsigned short>(t.layer == NET ? 1 : 2);
    for (ExchangeSelection& s : d.selections) s.layer = static_cast<unsigned short>(s.layer == NET ? 1 : 2);
    const std::vector<std::uint8_t> bytes = WritePC5(d);
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

// The PC5 get and set calls reach the process-wide settings above; the setters normalise what they
// store.
void CProject::GetPC5DirectLayer(int& layer) { layer = gExchangePC5DirectLayer.load(); }
void CProject::SetPC5DirectLayer(int layer) { gExchangePC5DirectLayer.store(layer == DIRECT ? DIRECT : GROSS); }
void CProject::GetPC5IsAssCalc(int& on) { on = gExchangePC5IsAssCalc.load(); }
void CProject::SetPC5IsAssCalc(int on) { gExchangePC5IsAssCalc.store(on ? 1 : 0); }
