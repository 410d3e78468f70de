#include "ImportMaps.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "CFile.h"

namespace lexgrv {

std::vector<std::string> SplitFields(const std::string& line) {
    std::string text = line.substr(0, line.find('\n'));
    // Files written on Windows keep "\r" before the newline; it is no part of the last field.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return fields;
}

int FieldNumber(const std::string& field) { return std::atoi(field.c_str()); }

bool StrictNumber(const std::string& field, int& value) {
    std::size_t i = 0, n = field.size();
    while (i < n && field[i] == ' ') ++i;
    while (n > i && field[n - 1] == ' ') --n;
    if (i == n || n - i > 6) return false;
    int v = 0;
    for (; i < n; ++i) {
        if (field[i] < '0' || field[i] > '9') return false;
        v = v * 10 + (field[i] - '0');
    }
    value = v;
    return true;
}

namespace {

// The field without the blanks around it.
std::string Trimmed(const std::string& field) {
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

// The length of the UTF-8 letter at text[at] that is no control character,
// or 0 when the bytes there are none.
std::size_t TextLetterLength(const std::string& text, std::size_t at) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = b(at);
    if (c >= 0x20 && c < 0x7F) return 1;
    std::size_t n = 0;
    std::uint32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) n = 2, code = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, code = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, code = c & 0x07;
    else return 0;
    if (at + n > text.size()) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (b(at + i) & 0x3F);
    }
    // Overlong forms, surrogates, code points past U+10FFFF and the C1
    // controls are no text either.
    const std::uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[n] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF || (code >= 0x80 && code < 0xA0))
        return 0;
    return n;
}

std::string ShownAsText(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t n = TextLetterLength(text, at)) {
            shown.append(text, at, n);
            at += n;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[at++]);
        shown += "\\x";
        shown += kHex[c >> 4];
        shown += kHex[c & 15];
    }
    return shown;
}

// Reads a map's lines after its version line, counting lines for the
// message that refuses a line that does not parse. Only a regular file is
// read: a pipe named like a map would hold the import until something
// writes to it.
class MapReader {
public:
    MapReader(const std::string& path, std::size_t maxLength, std::string& error)
        : m_path(path), m_max(maxLength), m_error(error) {
        m_error.clear();
        constexpr std::uint64_t kLargestFile = 16u << 20;
        int err = 0;
        std::vector<std::uint8_t> bytes;
        if (!ReadRegularFile(path, bytes, kLargestFile, &err)) {
            // No file is an empty map; a file that cannot be read is no map.
            if (err != ENOENT) m_error = "The map file " + path + " cannot be read: " + FileErrorText(err) + ".";
            return;
        }
        m_text.assign(bytes.begin(), bytes.end());
        // Editors that save UTF-8 often put a byte-order mark first; it is
        // no part of the first line.
        if (m_text.compare(0, 3, "\xEF\xBB\xBF") == 0) m_text.erase(0, 3);
        m_open = true;
    }
    bool IsOpen() const { return m_open; }

    // Next line that is neither a comment nor empty; false at the end, or
    // (with the error set) at a line past the length limit.
    bool Next(std::string& line) {
        while (m_at < m_text.size()) {
            std::size_t end = m_text.find('\n', m_at);
            if (end == std::string::npos) end = m_text.size();
            line = m_text.substr(m_at, end - m_at);
            m_at = end + 1;
            ++m_line;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == ';') continue;
            if (line.size() > m_max) return Refuse("it is longer than " + std::to_string(m_max) + " characters");
            return true;
        }
        return false;
    }

    bool ReadVersion() {
        std::string line;
        if (!Next(line)) {
            if (m_error.empty()) m_error = "The map file " + m_path + " cannot be used: it holds no \"Version,1\" line.";
            return false;
        }
        const auto f = SplitFields(line);
        int version = 0;
        if (f.size() == 2 && f[0] == "Version" && StrictNumber(f[1], version) && version == 1) return true;
        return Refuse("\"Version,1\" is expected, not \"" + line + "\"");
    }

    // Refuses the file at the line last read; false. What the line holds is
    // quoted as text: a byte that is no text (a control character, or not
    // part of a UTF-8 letter) is shown as \xNN.
    bool Refuse(const std::string& what) {
        m_error = "The map file " + m_path + " cannot be used: line " + std::to_string(m_line) + ": " +
                  ShownAsText(what) + ".";
        return false;
    }
    bool Failed() const { return !m_error.empty(); }
    int Line() const { return m_line; }

private:
    std::string m_path;
    std::size_t m_max;
    std::string& m_error;
    std::string m_text;
    std::size_t m_at = 0;
    int m_line = 0;
    bool m_open = false;
};

}  // namespace
}  // namespace lexgrv

using lexgrv::MapReader;
using lexgrv::SplitFields;
using lexgrv::StrictNumber;
using lexgrv::Trimmed;

int CLOBMap::Load(const std::string& path) {
    MapReader in(path, 255, m_error);
    if (!in.IsOpen() || !in.ReadVersion()) return -1;
    std::string line;
    std::vector<int> lines;  // the line of each row, for a code given twice
    while (in.Next(line)) {
        const auto f = SplitFields(line);
        bool sound = true;
        // The code names the project file and the variables: a second line
        // of one code would import into the first one's file again.
        const auto same = std::find_if(m_rows.begin(), m_rows.end(), [&f](const Row& r) { return r.code == f[0]; });
        if (f.size() != 3)
            sound = in.Refuse("it has " + std::to_string(f.size()) +
                              " fields where a code, a short name and a long name are expected");
        // The code goes into every variable name: without one, other variables would be read.
        else if (Trimmed(f[0]).empty())
            sound = in.Refuse("the line of business has no code");
        else if (same != m_rows.end())
            sound = in.Refuse("the code \"" + f[0] + "\" is given by line " +
                              std::to_string(lines[std::size_t(same - m_rows.begin())]) + " already");
        // The map holds kCapacity rows; a longer file is refused rather than overrun.
        else if (static_cast<int>(m_rows.size()) >= kCapacity)
            sound = in.Refuse("the map holds no more than " + std::to_string(kCapacity) + " lines of business");
        if (!sound) return -1;
        m_rows.push_back({f[0], f[1], f[2]});
        lines.push_back(in.Line());
    }
    return in.Failed() ? -1 : 0;
}

int CLOBMap::GetCount(int* count) {
    if (count) *count = static_cast<int>(m_rows.size());
    return 0;
}

namespace {
template <typename Rows, typename Field>
int Column(const Rows& rows, int row, const char** out, Field field) {
    // The index is the caller's to keep in range; an index outside gives -1
    // rather than reading past the rows.
    if (!out || row < 0 || row >= static_cast<int>(rows.size())) return -1;
    *out = (rows[row].*field).c_str();
    return 0;
}
}  // namespace

int CLOBMap::GetColumn3(int row, const char** text) { return Column(m_rows, row, text, &Row::text3); }
int CLOBMap::GetColumn1(int row, const char** code) { return Column(m_rows, row, code, &Row::code); }
int CLOBMap::GetColumn2(int row, const char** text) { return Column(m_rows, row, text, &Row::text2); }

namespace {

// One row of a variable map; false (the reader refused the line) when a
// field does not parse.
bool ParseVarRow(const std::vector<std::string>& f, MapReader& in, CVarMapRow& r) {
    if (f.size() != 6 && f.size() != 10)
        return in.Refuse("it has " + std::to_string(f.size()) + " fields where 6 or 10 are expected");
    static const char* const kNames[] = {"array index", "layer", "array number", "sub-number", "first index",
                                         "kind", "sign", "array number", "sub-number", "first index"};
    int* numbers[] = {&r.idIndex, &r.layer, &r.arrayNo, &r.subNo, &r.firstIndex,
                      nullptr, nullptr, &r.arrayNo2, &r.subNo2, &r.firstIndex2};
    for (std::size_t i = 0; i < f.size(); ++i)
        if (numbers[i] != nullptr && !StrictNumber(f[i], *numbers[i]))
            return in.Refuse("the " + std::string(kNames[i]) + " \"" + f[i] + "\" is not a number");
    if (r.layer < 1 || r.layer > 5) return in.Refuse("the layer " + std::to_string(r.layer) + " is none of 1 to 5");
    const std::string kind = Trimmed(f[5]);
    if (kind != "T" && kind != "C" && kind != "D")
        return in.Refuse("the kind \"" + f[5] + "\" is none of T, C and D");
    r.kind = kind[0];
    if (f.size() == 10) {
        const std::string sign = Trimmed(f[6]);
        if (sign != "+" && sign != "-") return in.Refuse("the sign \"" + f[6] + "\" is neither + nor -");
        r.sign2 = sign[0];
    }
    return true;
}

}  // namespace

int CVarMap::Load(const std::string& path) {
    MapReader in(path, 511, m_error);
    if (!in.IsOpen()) return -1;
    std::vector<CVarMapRow> rows;
    std::vector<int> lines;  // the line of each row, for a target given twice
    bool sound = in.ReadVersion();
    std::string line;
    while (sound && in.Next(line)) {
        CVarMapRow r;
        sound = ParseVarRow(SplitFields(line), in, r);
        if (!sound) break;
        // Two lines of one array and layer would both add into its cells.
        for (std::size_t k = 0; k < rows.size() && sound; ++k)
            if (rows[k].idIndex == r.idIndex && rows[k].layer == r.layer)
                sound = in.Refuse("array " + std::to_string(r.idIndex) + " of layer " + std::to_string(r.layer) +
                                  " is filled by line " + std::to_string(lines[k]) + " already");
        rows.push_back(r);
        lines.push_back(in.Line());
    }
    if (!sound || in.Failed()) return -1;
    m_rows = std::move(rows);
    return 0;
}

int CUtilityMap::Load(const std::string& path) {
    MapReader in(path, 511, m_error);
    if (!in.IsOpen()) return -1;
    std::vector<Node> nodes;
    bool sound = in.ReadVersion();
    std::string line;
    while (sound && in.Next(line)) {
        const auto f = SplitFields(line);
        if (f.size() != 2)
            sound = in.Refuse("it has " + std::to_string(f.size()) + " fields where a pattern and a replacement are expected");
        else if (f[0].find('*') == std::string::npos)
            sound = in.Refuse("the pattern \"" + f[0] + "\" has no '*'");
        else
            nodes.push_back({f[0], f[1]});
    }
    if (!sound || in.Failed()) return -1;
    m_nodes = std::move(nodes);
    return 0;
}

void CUtilityMap::Expand(std::string& name) const {
    for (const Node& node : m_nodes) {
        const std::size_t n = node.pattern.find('*');
        if (n == std::string::npos) continue;
        if (!(n < name.size()) || name.compare(0, n, node.pattern, 0, n) != 0) continue;
        const std::string tail = name.substr(n, 255);
        name = node.replacement;
        const std::size_t star = name.find('*');
        if (star != std::string::npos) {
            name = name.substr(0, star) + tail;
            return;
        }
    }
}
