/*
 * Holds the field widths of an ASCII exchange file's header and data records, plus a line-feed
 * flag, and stores them in a small binary layout file. Defaults takes its widths from the two spec
 * tables. Parse accepts bytes only after checking the mark, the version, the exact size and each
 * width against its minimum, and only then replaces the caller's layout. Serialize writes the
 * current format. LoadAsciiRecordLayout always returns a usable layout, falling back to the
 * defaults when the file is missing or bad, and reports why through problem. SaveAsciiRecordLayout
 * replaces the whole file.
 */
#include "AsciiRecordLayout.h"

#include <cerrno>
#include <iterator>

#include "CFile.h"
#include "ValueArrays.h"
#include "FileReplacement.h"

namespace qs::exchange {

// The header record's fields in record order. Each spec gives a label, a number, a default width
// and the least width that Parse accepts.
const std::array<AsciiFieldSpec, AsciiRecordLayout::kHeaderFields> AsciiRecordLayout::kHeaderSpecs = {{
    {"Filler 1", 1046, 0, 0},
    {"Num. Rows/Columns", 1137, 2, 1},
    {"Filler 2", 1138, 0, 0},
    {"First Year", 1139, 4, 1},
    {"Filler 3", 1140, 0, 0},
    {"Periods per Year", 1141, 2, 1},
    {"Filler 4", 1142, 0, 0},
    {"First Period", 1143, 3, 1},
    {"Filler 5", 1144, 0, 0},
    {"First Eval./Dev. Period", 1145, 12, 1},
    {"Filler 6", 1146, 2, 0},
    {"Num. Columns", 1161, 0, 0},
    {"Filler 7", 1162, 0, 0},
    {"Eval. Periods per Yr.", 1163, 0, 0},
    {"Filler 8", 1164, 0, 0},
    {"All Prior Row Flag", 1165, 1, 0},
    {"Filler 9", 1166, 0, 0},
}};

// The data record's fields in record order, described the same way as the header's.
const std::array<AsciiFieldSpec, AsciiRecordLayout::kDataFields> AsciiRecordLayout::kDataSpecs = {{
    {"Filler 1", 1047, 0, 0},
    {"Array ID #", 1147, 2, 1},
    {"Filler 2", 1148, 0, 0},
    {"Year", 1149, 4, 1},
    {"Filler 3", 1150, 0, 0},
    {"Year Interval", 1151, 2, 1},
    {"Filler 4", 1152, 0, 0},
    {"Months of Development", 1153, 3, 1},
    {"Filler 5", 1154, 0, 0},
    {"Data", 1155, 12, 1},
    {"Filler 6", 1156, 0, 0},
}};

AsciiRecordLayout AsciiRecordLayout::Defaults() {
    AsciiRecordLayout layout;
    for (int i = 0; i < kHeaderFields; ++i) layout.header[i] = kHeaderSpecs[i].defaultWidth;
    for (int i = 0; i < kDataFields; ++i) layout.data[i] = kDataSpecs[i].defaultWidth;
    layout.useLinefeeds = true;
    return layout;
}

// The header widths followed by one byte for the line-feed flag. DataWidths has no such extra
// byte.
void AsciiRecordLayout::HeaderWidths(CByteArray& out) const {
    out.RemoveAll();
    for (std::uint8_t w : header) out.Add(w);
    out.Add(useLinefeeds ? 1 : 0);
}

void AsciiRecordLayout::DataWidths(CByteArray& out) const {
    out.RemoveAll();
    for (std::uint8_t w : data) out.Add(w);
}

namespace {
// Header fields 1-11 are stored, then the data fields, then header fields 12 on.
constexpr int kFirstHeaderBlock = 11;
}  // namespace

// layout is written only on success. On any refusal it stays as it was, and why receives a clause
// that follows the words "The file".
bool AsciiRecordLayout::Parse(const std::vector<std::uint8_t>& bytes, AsciiRecordLayout& layout, std::string* why) {
    const auto refuse = [&](std::string clause) {
        if (why) *why = std::move(clause);
        return false;
    };
    if (bytes.empty()) return refuse("is empty");
    if (bytes.size() < 4) return refuse("is cut short: it holds " + std::to_string(bytes.size()) + " bytes");
    // The mark and the version are each 16-bit little-endian values.
    const unsigned signature = bytes[0] | (bytes[1] << 8);
    const unsigned version = bytes[2] | (bytes[3] << 8);
    if (signature != kSignature) return refuse("is not a record layout file: it does not begin with the layout's mark");
    if (version > 1) return refuse("has version " + std::to_string(version) + ", which this program cannot read");
    // Version 0 stops after header field 15.
    const int laterHeader = version == 1 ? kHeaderFields - kFirstHeaderBlock : 4;
    const std::size_t needed = 4 + kFirstHeaderBlock + kDataFields + laterHeader + (version == 1 ? 1 : 0);
    if (bytes.size() != needed)
        return refuse((bytes.size() < needed ? "is cut short: it holds " : "is too long: it holds ") +
                      std::to_string(bytes.size()) + " bytes where a layout of version " + std::to_string(version) +
                      " has " + std::to_string(needed));
    // Starting from the defaults means a version 0 file keeps the default widths for the header
    // fields after field 15, and keeps line feeds on.
    AsciiRecordLayout read = Defaults();
    std::size_t at = 4;
    for (int i = 0; i < kFirstHeaderBlock; ++i) read.header[i] = bytes[at++];
    for (int i = 0; i < kDataFields; ++i) read.data[i] = bytes[at++];
    for (int i = 0; i < laterHeader; ++i) read.header[kFirstHeaderBlock + i] = bytes[at++];
    if (version == 1) {
        // The flag byte has to be exactly 0 or 1; any other value refuses the whole file.
        if (bytes[at] > 1)
            return refuse("holds " + std::to_string(bytes[at]) + " for \"Use linefeeds\", which is 0 or 1");
        read.useLinefeeds = bytes[at++] != 0;
    }
    // A width the dialog would refuse is no layout a user set.
    const auto tooNarrow = [&](const char* record, const AsciiFieldSpec& spec, std::uint8_t width) {
        return refuse("gives the " + std::string(record) + " record's field \"" + spec.label + "\" the width " +
                      std::to_string(width) + ", less than its least, " + std::to_string(spec.minimum));
    };
    // A field whose minimum is 0 accepts any width.
    for (int i = 0; i < kHeaderFields; ++i)
        if (read.header[i] < kHeaderSpecs[i].minimum) return tooNarrow("header", kHeaderSpecs[i], read.header[i]);
    for (int i = 0; i < kDataFields; ++i)
        if (read.data[i] < kDataSpecs[i].minimum) return tooNarrow("data", kDataSpecs[i], read.data[i]);
    layout = read;
    return true;
}

// The byte order matches what Parse reads: the mark and version, the first eleven header widths,
// the data widths, the remaining header widths, then the flag.
std::vector<std::uint8_t> AsciiRecordLayout::Serialize() const {
    std::vector<std::uint8_t> out;
    out.reserve(kFileSize);
    out.push_back(kSignature & 0xFF);
    out.push_back(kSignature >> 8);
    out.push_back(kVersion & 0xFF);
    out.push_back(kVersion >> 8);
    for (int i = 0; i < kFirstHeaderBlock; ++i) out.push_back(header[i]);
    for (std::uint8_t w : data) out.push_back(w);
    for (int i = kFirstHeaderBlock; i < kHeaderFields; ++i) out.push_back(header[i]);
    out.push_back(useLinefeeds ? 1 : 0);
    return out;
}

std::string AsciiRecordLayoutPath(const std::string& workingDirectory) {
    std::string path = workingDirectory;
    // Example: "/work" becomes "/work/" plus the file name. An empty directory gives the bare
    // name, relative to the current directory.
    if (!path.empty() && path.back() != '/') path += '/';
    return path + kAsciiRecordFileName;
}

AsciiRecordLayout LoadAsciiRecordLayout(const std::string& path, std::string* problem) {
    AsciiRecordLayout layout = AsciiRecordLayout::Defaults();
    if (problem) problem->clear();
    // A layout file is tiny; anything much larger is not one, and a pipe
    // named like one is refused rather than waited on.
    std::vector<std::uint8_t> bytes;
    int err = 0;
    // The read is capped at 4096 bytes. err receives the code that FileErrorText turns into words.
    if (!ReadRegularFile(path, bytes, 4096, &err)) {
        // No file is the defaults; one that is there but cannot be read is
        // no layout the user can count on.
        if (err != ENOENT && problem)
            *problem = "The record layout file " + path + " cannot be read: " + FileErrorText(err) + ".";
        return layout;
    }
    std::string why;
    // When Parse refuses the file, layout still holds the defaults, because Parse writes only on
    // success.
    if (!AsciiRecordLayout::Parse(bytes, layout, &why) && problem)
        *problem = "The record layout file " + path + " " + why + ".";
    return layout;
}

bool SaveAsciiRecordLayout(const std::string& path, const AsciiRecordLayout& layout, std::string* error) {
    const std::vector<std::uint8_t> bytes = layout.Serialize();
    // The file is replaced as a whole, through qs::storage::ReplaceFile.
    return qs::storage::ReplaceFile(path, bytes.data(), bytes.size(), error);
}

}  // namespace qs::exchange
