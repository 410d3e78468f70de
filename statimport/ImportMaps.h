#pragma once
// The three map files of the statistics import: "lob.map" (lines of
// business), "var1.map"/"var2.map" (which variables fill which array) and
// "utility.map" (variable-name rewrites). Comment lines begin with ';' and
// empty lines are skipped; the first other line must be "Version,1".
// docs/statimport/ktb-and-maps.md shows them.
//
// A map that is there but does not parse is refused whole: Load gives -1 and
// Error() names the file and the line, for the import to stop before it
// writes figures the map did not mean. A missing file gives -1 with no error.
#include <string>
#include <vector>

#include "LexigroveInterface.h"

namespace lexgrv {

// Splits at every ',' (no trimming or quoting); the line ends at its first
// newline, and a carriage return before it is dropped.
std::vector<std::string> SplitFields(const std::string& line);
// Decimal value up to the first non-digit; leading blanks and a sign allowed.
int FieldNumber(const std::string& field);
// A whole field of digits (blanks around allowed) into value; false for
// anything else, or past 999999.
bool StrictNumber(const std::string& field, int& value);

}  // namespace lexgrv

class CLOBMap final : public ILOBMap {
public:
    static constexpr int kCapacity = 50;
    // 0 when the whole file was read; -1 when it cannot be opened, its version
    // line is wrong, a row has other than three fields, an empty code or the
    // code of a row before, or it holds more than kCapacity rows (the rows
    // read before stay).
    int Load(const std::string& path);
    // Why a file that is there could not be read (file and line); empty
    // after a load that read it whole or found no file.
    const std::string& Error() const { return m_error; }

    int GetCount(int* count) override;
    int GetColumn3(int row, const char** text) override;
    int GetColumn1(int row, const char** code) override;
    int GetColumn2(int row, const char** text) override;

private:
    struct Row {
        std::string code, text2, text3;
    };
    std::vector<Row> m_rows;
    std::string m_error;
};

struct CVarMapRow {
    int idIndex = 0;
    int layer = 0;
    int arrayNo = 0;
    int subNo = 0;
    int firstIndex = 0;
    char kind = 0;
    char sign2 = 0;
    int arrayNo2 = 0;
    int subNo2 = 0;
    int firstIndex2 = 0;
};

class CVarMap {
public:
    // 0 when the whole file was read. -1 when it cannot be opened, or (with
    // Error() and no rows) when a line does not parse: a wrong version line,
    // other than 6 or 10 fields, a number field that is no number, a layer
    // outside 1 to 5, a kind other than T, C and D, a sign other than + and
    // -, or an array and layer a line before fills already.
    int Load(const std::string& path);
    const std::vector<CVarMapRow>& Rows() const { return m_rows; }
    const std::string& Error() const { return m_error; }

private:
    std::vector<CVarMapRow> m_rows;
    std::string m_error;
};

class CUtilityMap {
public:
    // 0 when the whole file was read. -1 when it cannot be opened, or (with
    // Error() and no nodes) when a line does not parse: a wrong version line,
    // other than two fields, or a pattern without '*'.
    int Load(const std::string& path);
    const std::string& Error() const { return m_error; }
    // Rewrites name by the first node whose pattern (the text before its '*')
    // begins name; see the map's documentation.
    void Expand(std::string& name) const;
    std::size_t Size() const { return m_nodes.size(); }

private:
    struct Node {
        std::string pattern, replacement;
    };
    std::vector<Node> m_nodes;
    std::string m_error;
};
