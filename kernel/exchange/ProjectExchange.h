#pragma once
// The exchange formats of whole projects (docs/kernel/exchange.md): Lotus
// worksheets (.wk1), fixed-width ASCII records (.asc), enhanced ASCII text
// holding several projects (.dat) and the predecessor program's exhibit files
// (.pc5).
//
// Every format is read into and written from one neutral form, ExchangeData:
// the structure, the entered tables and, for the exhibit formats, selected
// factors. Readers only parse and check the bytes; they never touch a
// project. CProject's Import and Export calls (CProjectExchange.cpp) move
// projects to and from this form, so a file is checked completely before
// anything is applied.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "CProject.h"

namespace qsexchange {

// One table of one layer. values and present have rows * cols entries, row by
// row; a cell without present holds no value.
struct ExchangeTable {
    int kind = 1;  // 1 system input array, 2 user input array
    int index = 0;
    unsigned short layer = NET;
    int vectorType = 0;  // CDataObject::VectorType
    std::string name, shortName;
    std::uint16_t rows = 0, cols = 0;
    std::vector<double> values;
    std::vector<std::uint8_t> present;
};

// The selected development factors of the standard exhibit of an input array
// (its last cell is the tail).
struct ExchangeSelection {
    int arrayIndex = 0;
    unsigned short layer = NET;
    std::vector<double> factors;
    std::vector<std::uint8_t> present;
};

struct ExchangeData {
    std::string name;
    std::string company;
    QSStructure structure;
    bool hasEvalExtra = true;    // the format records the months past the newest period
    bool hasCalcLayers = true;   // the format records the calculated layers
    bool cumulative = true;      // cumulable triangles are given cumulative (else incremental)
    bool kindsFromIndex = false; // tables named by index alone: 501 and up read as user tables
    std::vector<ExchangeTable> tables;
    std::vector<ExchangeSelection> selections;
};

// Statuses of the readers (the same values CProject's calls return).
constexpr QSSTATUS kExOk = 0;
constexpr QSSTATUS kExIo = 1;          // the file cannot be opened, read or written
constexpr QSSTATUS kExFormat = 20;     // not of the format, damaged or truncated
constexpr QSSTATUS kExStructure = 21;  // the structure is invalid or differs from the project's
constexpr QSSTATUS kExTarget = 22;     // a table cannot be written (calculated layer, kind, name taken)
constexpr QSSTATUS kExOverflow = 23;   // a value does not fit its ASCII field, the sheet its 8192 x 256 cells, or a number (imported increments summed, or added to the project's) overflows

// Cumulative values of a row from incremental ones and back; blank cells stay
// blank and are skipped (a difference is taken to the previous present cell).
void CumulateRow(double* values, const std::uint8_t* present, int count);
void DecumulateRow(double* values, const std::uint8_t* present, int count);

// ---- Lotus worksheet
// kExOverflow when the sheet would pass 8192 rows or 256 columns. A label
// holds 239 bytes: a longer name is cut where a letter ends, and named in
// cuts (when given) once.
constexpr std::size_t kWk1MaxLabel = 239;
QSSTATUS WriteWk1(const ExchangeData& data, std::vector<std::uint8_t>& out, ExportNameCuts* cuts = nullptr);
QSSTATUS ReadWk1(const std::uint8_t* bytes, std::size_t size, ExchangeData& data);

// ---- enhanced ASCII: one project's records (CRLF lines). The project
// record's 8-byte name field holds the start of the name (cut where a
// letter ends; blanks and separators as "_"); cuts (when given) gets the
// name when the field holds less of it. The record holds the name whole.
constexpr std::size_t kDatNameWidth = 8;
std::string WriteExtAscii(const ExchangeData& data, ExportNameCuts* cuts = nullptr);
// Reads one project from text that starts at (or before, past padding) its
// header record; text after its end record may only be padding.
QSSTATUS ReadExtAscii(const std::string& text, ExchangeData& data);

// ---- fixed-width ASCII records, laid out by the record layout widths:
// header 18 entries (fields 1-11, 12-17, linefeeds flag), data 11 entries.
using Widths = std::vector<std::uint8_t>;
QSSTATUS WriteAscii(const ExchangeData& data, const Widths& header, const Widths& record, std::string& out,
                    AsciiExportReport* report = nullptr);
// Tables are read for the given layer.
QSSTATUS ReadAscii(std::string_view text, const Widths& header, const Widths& record, unsigned short layer,
                   ExchangeData& data);

// ---- predecessor exhibit files. The four signature bytes "05.3" are
// written by WritePC5 and are not part of what ReadPC5 takes (the caller has
// read them already). Layers in the file: 1 Net, 2 Direct/Assumed.
constexpr char kPC5Signature[4] = {'0', '5', '.', '3'};
std::vector<std::uint8_t> WritePC5(const ExchangeData& data);
QSSTATUS ReadPC5(const std::uint8_t* bytes, std::size_t size, ExchangeData& data);
// The predecessor's exhibit codes and the input arrays they become.
int PC5CodeToArrayIndex(int code);  // 0 for an unknown code
int ArrayIndexToPC5Code(int arrayIndex);  // 0 for an array the predecessor did not know

// ---- files
// Replaces path whole with the bytes: kExIo when it cannot be written.
QSSTATUS WriteFileAtomically(const std::string& path, const void* bytes, std::size_t size);
// Why the last WriteFileAtomically of this thread (the last Lotus, ASCII or
// predecessor export) could not write its file: the sentence naming the
// file and the cause; empty after one that could. Like errno, it is read
// right after the call that failed with kExIo.
const std::string& LastWriteFailure();
// Reads path whole (a Lotus or ASCII import): kExIo when it cannot be read,
// LastReadFailure() then saying why as LastWriteFailure() does for a write.
// A file of another kind is refused from its first bytes before the rest is
// read: looksLike is given up to its first 64 KiB (whole: they are the whole
// file) and returns kExOk when they may begin a file of the format, else the
// status to refuse it with.
const std::string& LastReadFailure();
using FirstBytesCheck = std::function<QSSTATUS(const std::uint8_t* bytes, std::size_t size, bool whole)>;
QSSTATUS ReadWholeFileOfFormat(const std::string& path, std::vector<std::uint8_t>& bytes,
                               const FirstBytesCheck& looksLike);
// Whether bytes may begin a Lotus worksheet (its first record, the
// beginning of file, of a version read); kExFormat when not.
QSSTATUS Wk1FirstBytes(const std::uint8_t* bytes, std::size_t size, bool whole);
// Whether the text may begin a fixed-width ASCII file of the layout (its
// header record, and the data record after it when the text holds one
// whole); kExFormat when not, and when it holds no record at all.
QSSTATUS AsciiFirstBytes(std::string_view text, bool whole, const Widths& header, const Widths& record);

// Why the last import of this thread refused its file or its data, in a
// user's words, where the status alone does not say it: the cell, the
// table or the record, and what is wrong or missing ("The sheet's cell H7
// ..."). Empty after an import that succeeded or has no more to say; read
// right after the call, as LastReadFailure.
const std::string& LastImportProblem();
// Set by the readers and the import calls (a new import starts empty).
void SetImportProblem(std::string sentence);
void ClearImportProblem();

}  // namespace qsexchange
