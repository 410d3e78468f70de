// The Lotus worksheet form of a project (docs/kernel/exchange.md).
//
// Records are opcode u16 | length u16 | body, little-endian. Written: BOF
// (version 0x0406), RANGE (the used area), LABEL, INTEGER and NUMBER cells,
// EOF. Read besides: FORMULA cells (their cached value counts as a number);
// every other record (blank cells, column widths, window and print settings)
// is skipped by its length.
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <optional>

#include "CDataObject.h"
#include "NameText.h"
#include "ProjectExchange.h"

namespace qsexchange {
namespace {

// Record opcodes, the version written into BOF, and the sheet limits. The reader refuses any cell
// whose row or column reaches kWk1MaxRows or kWk1MaxCols, and WriteWk1 refuses to finish past
// them.
constexpr std::uint16_t kWk1Bof = 0x0000;
constexpr std::uint16_t kWk1Eof = 0x0001;
constexpr std::uint16_t kWk1Range = 0x0006;
constexpr std::uint16_t kWk1Integer = 0x000D;
constexpr std::uint16_t kWk1Number = 0x000E;
constexpr std::uint16_t kWk1Label = 0x000F;
constexpr std::uint16_t kWk1Formula = 0x0010;
constexpr std::uint16_t kWk1Version = 0x0406;
constexpr std::uint8_t kWk1Format = 0xFF;  // protected, default format
constexpr int kWk1MaxRows = 8192;
constexpr int kWk1MaxCols = 256;

// Layer names indexed by layer number. Entry 0 is written for any layer outside 1 to 5.
// Wk1LayerFromName matches only entries 1 to 5, so entry 0 read back yields 0 and is refused by
// its callers.
const char* const kWk1LayerNames[6] = {"", "Net", "Gross", "Ceded", "Direct", "Assumed"};

// Header keys in column A, values from column B.
constexpr const char* kWk1KeyProject = "Project";
// The reader matches these strings exactly against the labels in column A, so the writer and the
// reader must use the same text.
constexpr const char* kWk1KeyCompany = "Company";
constexpr const char* kWk1KeyNumExp = "Exposure Periods";
constexpr const char* kWk1KeyExpLength = "Exposure Period Months";
constexpr const char* kWk1KeyFirstYear = "First Year";
constexpr const char* kWk1KeyFirstInterval = "First Period";
constexpr const char* kWk1KeyNumDev = "Development Periods";
constexpr const char* kWk1KeyDevLength = "Development Period Months";
constexpr const char* kWk1KeyFirstAge = "First Age";
constexpr const char* kWk1KeyPrior = "All Prior Row";
constexpr const char* kWk1KeyEvalExtra = "Evaluation Months Past";
constexpr const char* kWk1KeyCalc = "Calculated Layers";
constexpr const char* kWk1KeyCumulative = "Cumulative";
constexpr const char* kWk1KeyTable = "Table";
constexpr const char* kWk1KeySelected = "Selected";

// Collects cell records in m_out and tracks the highest row and column used. Finish puts BOF and
// RANGE in front of them and EOF behind, so every cell must be written before Finish is called.
// Multi-byte fields are copied in host byte order.
class Wk1Writer {
public:
    // Writes the opcode and the body length as two-byte fields, then the body itself; every cell
    // record goes through here.
    void Record(std::uint16_t op, const std::vector<std::uint8_t>& body) {
        U16(op);
        U16(static_cast<std::uint16_t>(body.size()));
        m_out.insert(m_out.end(), body.begin(), body.end());
    }
    // The label body is the cell head, the ' alignment prefix, the text cut to kWk1MaxLabel bytes
    // by Utf8Prefix, and a terminating zero where the reader stops.
    void Label(int row, int col, const std::string& text) {
        std::vector<std::uint8_t> b = CellHead(row, col);
        b.push_back('\'');
        // A name longer than a label is cut where a letter ends.
        const std::string t = qs::Utf8Prefix(text, kWk1MaxLabel);
        b.insert(b.end(), t.begin(), t.end());
        b.push_back(0);
        Record(kWk1Label, b);
        Used(row, col);
    }
    // The value is stored as a two-byte signed integer; the reader widens it back to a double.
    void Integer(int row, int col, int value) {
        std::vector<std::uint8_t> b = CellHead(row, col);
        const auto v = static_cast<std::int16_t>(value);
        Put(b, &v, 2);
        Record(kWk1Integer, b);
        Used(row, col);
    }
    // Stores the eight raw bytes of the double after the five-byte head, which is why the reader
    // needs at least 13 body bytes.
    void Number(int row, int col, double value) {
        std::vector<std::uint8_t> b = CellHead(row, col);
        Put(b, &value, 8);
        Record(kWk1Number, b);
        Used(row, col);
    }
    int MaxRow() const { return m_maxRow; }
    int MaxCol() const { return m_maxCol; }
    // The BOF body is the version alone. The RANGE body is four two-byte fields: start column 0,
    // start row 0, then the largest column and row any cell used. For example, cells reaching
    // column 6 and row 40 give a range that ends at (6, 40).
    std::vector<std::uint8_t> Finish() {
        std::vector<std::uint8_t> all;
        const auto u16 = [&](std::uint16_t v) { Put(all, &v, 2); };
        u16(kWk1Bof);
        u16(2);
        u16(kWk1Version);
        u16(kWk1Range);
        u16(8);
        u16(0);
        u16(0);
        u16(static_cast<std::uint16_t>(m_maxCol));
        u16(static_cast<std::uint16_t>(m_maxRow));
        all.insert(all.end(), m_out.begin(), m_out.end());
        u16(kWk1Eof);
        u16(0);
        return all;
    }

private:
    // Appends n raw bytes starting at p; every multi-byte field is written through this helper.
    static void Put(std::vector<std::uint8_t>& b, const void* p, std::size_t n) {
        const auto* c = static_cast<const std::uint8_t*>(p);
        b.insert(b.end(), c, c + n);
    }
    void U16(std::uint16_t v) { Put(m_out, &v, 2); }
    // Every cell shares this five-byte prefix: the format byte, then column and row as two-byte
    // fields. The reader takes the column from body bytes 1-2 and the row from bytes 3-4.
    static std::vector<std::uint8_t> CellHead(int row, int col) {
        std::vector<std::uint8_t> b;
        b.push_back(kWk1Format);
        const auto c = static_cast<std::uint16_t>(col), r = static_cast<std::uint16_t>(row);
        Put(b, &c, 2);
        Put(b, &r, 2);
        return b;
    }
    // Keeps the extent that Finish writes into RANGE and that WriteWk1 checks against the sheet
    // limits.
    void Used(int row, int col) {
        m_maxRow = std::max(m_maxRow, row);
        m_maxCol = std::max(m_maxCol, col);
    }
    std::vector<std::uint8_t> m_out;
    int m_maxRow = 0, m_maxCol = 0;
};

// Row label for an exposure period. The months from the start are (firstInterval - 1 + row) *
// expLength. For example, firstInterval 1, expLength 3 and row 5 give 15 months, so the year is
// firstYear + 1 and the period is (15 % 12) / 3 + 1 = 2. That is shown as the year, a dash and 2,
// unless expLength is PRD_YEAR, where only the year is shown. With a prior row, row 0 is Prior and
// row r counts r periods past the first.
std::string Wk1ExposureLabel(const QSStructure& s, int row) {
    if (s.prior && row == 0) return "Prior";
    const int months = (s.firstInterval - 1) * s.expLength + row * s.expLength;
    const int year = s.firstYear + months / 12;
    const int period = (months % 12) / s.expLength + 1;
    if (s.expLength == PRD_YEAR) return std::to_string(year);
    return std::to_string(year) + "-" + std::to_string(period);
}

// One parsed cell. A label keeps its text; any numeric record (integer, number or formula) keeps
// its number.
struct Wk1Cell {
    bool isLabel = false;
    std::string text;
    double number = 0.0;
};
using Wk1Sheet = std::map<std::pair<int, int>, Wk1Cell>;  // (row, col)

// Null when no record was read at that position.
const Wk1Cell* Wk1At(const Wk1Sheet& sheet, int row, int col) {
    auto it = sheet.find({row, col});
    return it == sheet.end() ? nullptr : &it->second;
}

// Empty for a missing cell or a label cell, so a label never passes as a number.
std::optional<double> Wk1Number(const Wk1Sheet& sheet, int row, int col) {
    const Wk1Cell* c = Wk1At(sheet, row, col);
    if (!c || c->isLabel) return std::nullopt;
    return c->number;
}

std::optional<std::string> Wk1Text(const Wk1Sheet& sheet, int row, int col) {
    const Wk1Cell* c = Wk1At(sheet, row, col);
    if (!c || !c->isLabel) return std::nullopt;
    return c->text;
}

// A whole number in [lo, hi] or nothing.
std::optional<int> Wk1Int(const Wk1Sheet& sheet, int row, int col, int lo, int hi) {
    // A fraction fails the floor test and a value beyond the bounds fails the range test before
    // the cast. For example, 12.5, or 13 with hi 12, gives nothing.
    const auto v = Wk1Number(sheet, row, col);
    if (!v || *v != std::floor(*v) || *v < lo || *v > hi) return std::nullopt;
    return static_cast<int>(*v);
}

// Maps a layer label back to 1..5 by exact comparison; any other text, including a difference in
// case, yields 0.
int Wk1LayerFromName(const std::string& name) {
    for (int l = 1; l <= 5; ++l)
        if (name == kWk1LayerNames[l]) return l;
    return 0;
}

// Cells as a spreadsheet user names them: column letters and row number.
std::string Wk1ColumnName(int col) {
    std::string letters;
    // Bijective base 26, where c is the 1-based column. Column 0 gives A. Column 26 gives c = 27,
    // so the last letter is A; then c = 1 adds another A in front, giving AA.
    for (int c = col + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters;
}

// Rows are 0-based inside the code and shown 1-based, so row 0, column 1 is B1.
std::string Wk1CellName(int row, int col) { return Wk1ColumnName(col) + std::to_string(row + 1); }

// Names a table in import messages: by its name in quotes, or by its index when the name is empty,
// followed by its layer name in parentheses.
std::string Wk1TableName(const ExchangeTable& t) {
    const std::string what = t.name.empty() ? "table " + std::to_string(t.index) : "table \"" + t.name + "\"";
    return what + " (" + kWk1LayerNames[t.layer <= 5 ? t.layer : 0] + ")";
}

// Reads records into sheet, keyed by (row, col). The first record must be BOF with a version from
// 0x0404 to 0x0406, and an EOF must be reached before the data runs out; bytes after EOF are never
// looked at. A later cell at the same position replaces an earlier one.
QSSTATUS Wk1ParseRecords(const std::uint8_t* bytes, std::size_t size, Wk1Sheet& sheet) {
    std::size_t p = 0;
    bool first = true, ended = false;
    // The loop stops when fewer than four bytes remain for a header; in that case no EOF was seen,
    // so the check below refuses the data.
    while (p + 4 <= size) {
        std::uint16_t op = 0, len = 0;
        std::memcpy(&op, bytes + p, 2);
        std::memcpy(&len, bytes + p + 2, 2);
        p += 4;
        // The length is compared with the remaining size rather than with p + len, so the sum
        // cannot wrap. A body running past the end of the data is refused.
        if (len > size - p) return kExFormat;
        const std::uint8_t* b = bytes + p;
        // p moves past the body before the record is inspected, so a skipped record kind needs
        // nothing further.
        p += len;
        if (first) {
            std::uint16_t version = 0;
            if (op != kWk1Bof || len < 2) return kExFormat;
            std::memcpy(&version, b, 2);
            if (version < 0x0404 || version > 0x0406) return kExFormat;
            first = false;
            continue;
        }
        if (op == kWk1Eof) {
            ended = true;
            break;
        }
        if (op != kWk1Integer && op != kWk1Number && op != kWk1Label && op != kWk1Formula) continue;
        // Every kept cell needs the five-byte head: format byte, column and row.
        if (len < 5) return kExFormat;
        std::uint16_t col = 0, row = 0;
        std::memcpy(&col, b + 1, 2);
        std::memcpy(&row, b + 3, 2);
        // A position outside the sheet limits marks the data as malformed; it is not clipped.
        if (row >= kWk1MaxRows || col >= kWk1MaxCols) return kExFormat;
        Wk1Cell cell;
        if (op == kWk1Integer) {
            if (len < 7) return kExFormat;
            std::int16_t v = 0;
            std::memcpy(&v, b + 5, 2);
            cell.number = v;
        } else if (op == kWk1Number || op == kWk1Formula) {
            // A formula body holds its cached value in the same place as a number's value, so both
            // read eight bytes at offset 5. Whatever follows in a formula body is ignored.
            if (len < 13) return kExFormat;
            std::memcpy(&cell.number, b + 5, 8);
            // NaN and infinity are refused, so no later comparison or fill ever sees them.
            if (!std::isfinite(cell.number)) return kExFormat;
        } else {
            cell.isLabel = true;
            std::size_t n = 5;
            // Drop the alignment prefix (' " ^ \), read up to the terminator.
            if (n < len && (b[n] == '\'' || b[n] == '"' || b[n] == '^' || b[n] == '\\')) ++n;
            while (n < len && b[n] != 0) cell.text.push_back(static_cast<char>(b[n++]));
        }
        sheet[{row, col}] = std::move(cell);
    }
    // Empty input leaves first set, and input without an EOF leaves ended clear; either one is
    // malformed.
    if (first || !ended) return kExFormat;
    return kExOk;
}

}  // namespace

// Lays out the header as key/value rows from row 0. Each table follows as a blank row, a Table
// row, a heading row, its data rows and its Selected rows, which is the layout ReadWk1 expects.
// Names longer than a label are written cut and, when cuts is given, listed. out is set only on
// success; kExOverflow leaves it as it was.
QSSTATUS WriteWk1(const ExchangeData& data, std::vector<std::uint8_t>& out, ExportNameCuts* cuts) {
    const QSStructure& s = data.structure;
    Wk1Writer w;
    int row = 0;
    // Each name too long for a label is told once, however often it is written.
    const auto noteCut = [&](const char* what, const std::string& name) {
        // Length is counted in bytes of the UTF-8 text, the same measure Utf8Prefix cuts at. A
        // duplicate is found by matching both the description and the full name.
        if (!cuts || name.size() <= kWk1MaxLabel) return;
        for (const ExportNameCut& c : *cuts)
            if (c.what == what && c.name == name) return;
        cuts->push_back({what, name, qs::Utf8Prefix(name, kWk1MaxLabel)});
    };
    noteCut("the project name", data.name);
    noteCut("the company", data.company);
    for (const ExchangeTable& t : data.tables) {
        noteCut("the table name", t.name);
        noteCut("the abbreviated table name", t.shortName);
    }
    // An empty value writes only the key, and the reader then reads back an empty name.
    const auto textRow = [&](const char* key, const std::string& value) {
        w.Label(row, 0, key);
        if (!value.empty()) w.Label(row, 1, value);
        ++row;
    };
    const auto intRow = [&](const char* key, int value) {
        w.Label(row, 0, key);
        w.Integer(row, 1, value);
        ++row;
    };
    textRow(kWk1KeyProject, data.name);
    textRow(kWk1KeyCompany, data.company);
    intRow(kWk1KeyNumExp, s.numExp);
    intRow(kWk1KeyExpLength, s.expLength);
    intRow(kWk1KeyFirstYear, s.firstYear);
    intRow(kWk1KeyFirstInterval, s.firstInterval);
    intRow(kWk1KeyNumDev, s.numDev);
    intRow(kWk1KeyDevLength, s.devLength);
    intRow(kWk1KeyFirstAge, s.firstDevAge);
    intRow(kWk1KeyPrior, s.prior ? 1 : 0);
    intRow(kWk1KeyEvalExtra, s.evalExtra);
    // The calculated layers take two label cells, in columns B and C; the reader refuses the row
    // unless both name a layer.
    w.Label(row, 0, kWk1KeyCalc);
    w.Label(row, 1, kWk1LayerNames[s.calc1 <= 5 ? s.calc1 : 0]);
    w.Label(row, 2, kWk1LayerNames[s.calc2 <= 5 ? s.calc2 : 0]);
    ++row;
    intRow(kWk1KeyCumulative, data.cumulative ? 1 : 0);

    for (const ExchangeTable& t : data.tables) {
        ++row;  // an empty row before each table
        w.Label(row, 0, kWk1KeyTable);
        // Table row columns are B index, C layer name, D kind, E vector type, F name and G short
        // name; ReadWk1 reads them from the same columns.
        w.Integer(row, 1, t.index);
        w.Label(row, 2, kWk1LayerNames[t.layer <= 5 ? t.layer : 0]);
        w.Integer(row, 3, t.kind);
        w.Integer(row, 4, t.vectorType);
        w.Label(row, 5, t.name);
        w.Label(row, 6, t.shortName);
        ++row;
        // Column headings: the ages of the columns (a column vector has one).
        const bool column = t.vectorType == CDataObject::VT_COLUMN;
        // For a column vector the heading is the table's name in B, and the loop writes that one
        // cell once per column. Otherwise each column gets its age; for example, first age 12 and
        // length 12 give 12, 24, 36.
        w.Label(row, 0, column ? "Period" : "Period / Age");
        for (int c = 0; c < t.cols; ++c)
            if (column) w.Label(row, 1, t.name);
            else w.Integer(row, c + 1, s.firstDevAge + c * s.devLength);
        ++row;
        for (int r = 0; r < t.rows; ++r, ++row) {
            // Values sit at column c + 1 because column A holds the row label. An absent value
            // writes no cell, and the reader takes a missing cell as absent.
            w.Label(row, 0, t.vectorType == CDataObject::VT_ROW ? std::string("Pattern") : Wk1ExposureLabel(s, r));
            for (int c = 0; c < t.cols; ++c) {
                const std::size_t i = static_cast<std::size_t>(r) * t.cols + c;
                if (t.present[i]) w.Number(row, c + 1, t.values[i]);
            }
        }
        // Only development factor tables (kind 1) get their matching Selected rows, each directly
        // under the table's data, which is where ReadWk1 looks for one.
        for (const ExchangeSelection& sel : data.selections) {
            if (sel.arrayIndex != t.index || sel.layer != t.layer || t.kind != 1) continue;
            w.Label(row, 0, kWk1KeySelected);
            for (std::size_t c = 0; c < sel.factors.size(); ++c)
                if (sel.present[c]) w.Number(row, static_cast<int>(c) + 1, sel.factors[c]);
            ++row;
        }
    }
    // A worksheet has 8192 rows and 256 columns.
    if (w.MaxRow() >= kWk1MaxRows || w.MaxCol() >= kWk1MaxCols) return kExOverflow;
    out = w.Finish();
    return kExOk;
}

// Quick test of a file's first six bytes: the opcode, length and version of a BOF record, using
// the same version range as the full reader. The bool argument is not used.
QSSTATUS Wk1FirstBytes(const std::uint8_t* bytes, std::size_t size, bool) {
    // The first record is the beginning of file, of a version read.
    std::uint16_t op = 1, len = 0, version = 0;
    if (size < 6) return kExFormat;
    std::memcpy(&op, bytes, 2);
    std::memcpy(&len, bytes + 2, 2);
    std::memcpy(&version, bytes + 4, 2);
    return op == kWk1Bof && len >= 2 && version >= 0x0404 && version <= 0x0406 ? kExOk : kExFormat;
}

// Parses the records, reads the header by key, then reads every table, and refuses any number that
// none of these consumed. out is replaced only when the whole sheet is accepted.
QSSTATUS ReadWk1(const std::uint8_t* bytes, std::size_t size, ExchangeData& out) {
    Wk1Sheet sheet;
    QSSTATUS st = Wk1ParseRecords(bytes, size, sheet);
    if (st != kExOk) return st;

    // Header: find each key in column A.
    std::map<std::string, int> keys;
    int lastRow = 0;
    for (const auto& [rc, cell] : sheet) {
        lastRow = std::max(lastRow, rc.first);
        // The map iterates in (row, col) order, so when a key appears twice in column A, the
        // topmost row wins.
        if (rc.second == 0 && cell.isLabel && !keys.count(cell.text)) keys[cell.text] = rc.first;
    }
    // Row of a key, or -1 when the key is absent.
    const auto key = [&](const char* k) { auto it = keys.find(k); return it == keys.end() ? -1 : it->second; };
    // The number cells something reads; any other is refused by its name.
    std::set<std::pair<int, int>> taken;
    // Marks the value cell as read even when its value is invalid, so the final scan for stray
    // numbers does not report it again. A missing key gives nothing.
    const auto keyInt = [&](const char* k, int lo, int hi) -> std::optional<int> {
        const int r = key(k);
        if (r >= 0) taken.insert({r, 1});
        return r < 0 ? std::nullopt : Wk1Int(sheet, r, 1, lo, hi);
    };
    ExchangeData data;
    if (key(kWk1KeyProject) >= 0) data.name = Wk1Text(sheet, key(kWk1KeyProject), 1).value_or("");
    if (key(kWk1KeyCompany) >= 0) data.company = Wk1Text(sheet, key(kWk1KeyCompany), 1).value_or("");
    // These are the accepted ranges. A required key that is missing, holds no whole number, or
    // lies out of range makes the sheet malformed.
    const auto numExp = keyInt(kWk1KeyNumExp, 1, 999), expLength = keyInt(kWk1KeyExpLength, 1, 12),
               firstYear = keyInt(kWk1KeyFirstYear, 0, 9999), firstInterval = keyInt(kWk1KeyFirstInterval, 1, 12),
               numDev = keyInt(kWk1KeyNumDev, 1, 999), devLength = keyInt(kWk1KeyDevLength, 1, 12),
               firstAge = keyInt(kWk1KeyFirstAge, 1, 1200), prior = keyInt(kWk1KeyPrior, 0, 1),
               cumulative = keyInt(kWk1KeyCumulative, 0, 1);
    if (!numExp || !expLength || !firstYear || !firstInterval || !numDev || !devLength || !firstAge || !prior ||
        !cumulative)
        return kExFormat;
    QSStructure& s = data.structure;
    s.numExp = static_cast<std::uint16_t>(*numExp);
    s.expLength = static_cast<PRDLENGTH>(*expLength);
    s.firstYear = static_cast<std::uint16_t>(*firstYear);
    s.firstInterval = static_cast<std::uint16_t>(*firstInterval);
    s.numDev = static_cast<std::uint16_t>(*numDev);
    s.devLength = static_cast<PRDLENGTH>(*devLength);
    s.firstDevAge = static_cast<std::uint16_t>(*firstAge);
    s.prior = *prior == 1;
    data.cumulative = *cumulative == 1;
    // Optional: hasEvalExtra records whether it was there, and the value defaults to 0.
    const auto evalExtra = keyInt(kWk1KeyEvalExtra, 0, 1200);
    data.hasEvalExtra = evalExtra.has_value();
    s.evalExtra = static_cast<std::uint16_t>(evalExtra.value_or(0));
    data.hasCalcLayers = false;
    // The row is optional, but once present both B and C must name a layer.
    if (key(kWk1KeyCalc) >= 0) {
        const int c1 = Wk1LayerFromName(Wk1Text(sheet, key(kWk1KeyCalc), 1).value_or(""));
        const int c2 = Wk1LayerFromName(Wk1Text(sheet, key(kWk1KeyCalc), 2).value_or(""));
        if (!c1 || !c2) return kExFormat;
        s.calc1 = static_cast<LAYERNAMES>(c1);
        s.calc2 = static_cast<LAYERNAMES>(c2);
        data.hasCalcLayers = true;
    }

    // Tables: a "Table" row, a heading row, then one row per table row and
    // any "Selected" row.
    for (int r = 0; r <= lastRow; ++r) {
        // Tables are found by scanning every row for a Table label in column A, so their order on
        // the sheet sets their order in data.tables.
        if (Wk1Text(sheet, r, 0).value_or("") != kWk1KeyTable) continue;
        ExchangeTable t;
        const auto index = Wk1Int(sheet, r, 1, 1, 999), kind = Wk1Int(sheet, r, 3, 1, 2),
                   vt = Wk1Int(sheet, r, 4, 0, 2);
        const int layer = Wk1LayerFromName(Wk1Text(sheet, r, 2).value_or(""));
        // Required: an index from 1 to 999, a kind of 1 or 2, a vector type from 0 to 2, and a
        // known layer.
        if (!index || !kind || !vt || !layer) return kExFormat;
        taken.insert({{r, 1}, {r, 3}, {r, 4}});
        t.index = *index;
        t.kind = *kind;
        t.layer = static_cast<unsigned short>(layer);
        t.vectorType = *vt;
        t.name = Wk1Text(sheet, r, 5).value_or("");
        t.shortName = Wk1Text(sheet, r, 6).value_or("");
        // The table's shape comes from the header, not from the cells. A row vector has one row
        // and a column vector one column; 10 exposure and 10 development periods make a 10 by 10
        // triangle of 100 cells.
        t.rows = t.vectorType == CDataObject::VT_ROW ? 1 : s.numExp;
        t.cols = t.vectorType == CDataObject::VT_COLUMN ? 1 : s.numDev;
        const std::size_t cells = static_cast<std::size_t>(t.rows) * t.cols;
        t.values.assign(cells, 0.0);
        t.present.assign(cells, 0);
        // Data rows start two rows below the Table row, after the heading row.
        const int first = r + 2;
        // The heading row: the ages of the columns.
        for (int c = 0; c < t.cols; ++c) taken.insert({r + 1, c + 1});
        for (int i = 0; i < t.rows; ++i) {
            const int row = first + i;
            // The row's label must be there: a missing row means a cut sheet.
            const auto label = Wk1Text(sheet, row, 0);
            // Another Table or Selected label where a data row should be means the table is
            // shorter than the header says.
            if (!label || *label == kWk1KeyTable || *label == kWk1KeySelected) return kExFormat;
            for (int c = 0; c < t.cols; ++c) {
                const Wk1Cell* cell = Wk1At(sheet, row, c + 1);
                if (!cell) continue;
                if (cell->isLabel) {
                    SetImportProblem("The sheet's cell " + Wk1CellName(row, c + 1) + " in " + Wk1TableName(t) +
                                     " holds text where a number or nothing is expected.");
                    return kExFormat;
                }
                taken.insert({row, c + 1});
                t.values[static_cast<std::size_t>(i) * t.cols + c] = cell->number;
                t.present[static_cast<std::size_t>(i) * t.cols + c] = 1;
            }
            // A cell beside a table's row (a row total a spreadsheet user
            // added) belongs to no table: it is refused by its name rather
            // than left out unseen or taken for a damaged sheet.
            const auto beyond = sheet.lower_bound({row, t.cols + 1});
            if (beyond != sheet.end() && beyond->first.first == row) {
                SetImportProblem("The sheet's cell " + Wk1CellName(row, beyond->first.second) + " lies beside " +
                                 Wk1TableName(t) + ", whose last column is " + Wk1ColumnName(t.cols) +
                                 ": it is part of no table. Clear it and import again.");
                return kExFormat;
            }
        }
        // A Selected row, if there is one, is the row right after the data; only a factor triangle
        // may have one.
        const int selRow = first + t.rows;
        if (Wk1Text(sheet, selRow, 0).value_or("") == kWk1KeySelected) {
            if (t.kind != 1 || t.vectorType != CDataObject::VT_TRIANGLE) return kExFormat;
            ExchangeSelection sel;
            sel.arrayIndex = t.index;
            sel.layer = t.layer;
            sel.factors.assign(s.numDev, 0.0);
            sel.present.assign(s.numDev, 0);
            for (int c = 0; c < s.numDev; ++c)
                if (taken.insert({selRow, c + 1}); const auto v = Wk1Number(sheet, selRow, c + 1)) {
                    sel.factors[c] = *v;
                    sel.present[c] = 1;
                }
            data.selections.push_back(std::move(sel));
        }
        // Two tables with the same kind, index and layer are refused.
        for (const ExchangeTable& other : data.tables)
            if (other.kind == t.kind && other.index == t.index && other.layer == t.layer) return kExFormat;
        data.tables.push_back(std::move(t));
    }
    // A number anywhere else (a column total in the row under a table, a
    // note far below every table) would be left out without a word: it is
    // refused by its name, as a cell beside a table's row is.
    for (const auto& [rc, cell] : sheet)
        if (!cell.isLabel && !taken.count(rc)) {
            SetImportProblem("The sheet's cell " + Wk1CellName(rc.first, rc.second) +
                             " holds a number outside every table and the project's settings: it is part of no "
                             "table. Clear it and import again.");
            return kExFormat;
        }
    out = std::move(data);
    return kExOk;
}

}  // namespace qsexchange
