// Shared pieces of the exchange formats and the predecessor's exhibit file
// (docs/kernel/exchange.md).
#include "ProjectExchange.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CDataObject.h"
#include "FileReplacement.h"
#include "KernelStream.h"
#include "NameText.h"
#include "WholeFileReader.h"

namespace qsexchange {

// Turns the row into running totals in place, adding only cells marked present and leaving absent
// cells unchanged; for example, values 1, 2, 3 with the middle cell absent become 1, 2, 4.
void CumulateRow(double* values, const std::uint8_t* present, int count) {
    double sum = 0.0;
    for (int c = 0; c < count; ++c)
        if (present[c]) values[c] = sum += values[c];
}

// Undoes CumulateRow by subtracting the previous present value from each present cell; absent
// cells neither change nor reset the running value, so 1, x, 4 gives back 1, x, 3.
void DecumulateRow(double* values, const std::uint8_t* present, int count) {
    double previous = 0.0;
    for (int c = 0; c < count; ++c)
        if (present[c]) {
            const double v = values[c];
            values[c] = v - previous;
            previous = v;
        }
}

namespace {
// Each thread keeps its own failure texts, so two threads reading or writing at once never see
// each other's messages.
thread_local std::string gLastWriteFailure;
thread_local std::string gLastReadFailure;
thread_local std::string gLastImportProblem;
}

const std::string& LastImportProblem() { return gLastImportProblem; }
void SetImportProblem(std::string sentence) { gLastImportProblem = std::move(sentence); }
void ClearImportProblem() { gLastImportProblem.clear(); }

// Returns kExOk or kExIo only; the reason for a failure is left in gLastWriteFailure for
// LastWriteFailure to report.
QSSTATUS WriteFileAtomically(const std::string& path, const void* bytes, std::size_t size) {
    return qs::storage::ReplaceFile(path, bytes, size, &gLastWriteFailure) ? kExOk : kExIo;
}

const std::string& LastWriteFailure() { return gLastWriteFailure; }

const std::string& LastReadFailure() { return gLastReadFailure; }

// The whole version of a file a colleague may be saving meanwhile.
QSSTATUS ReadWholeFileOfFormat(const std::string& path, std::vector<std::uint8_t>& bytes,
                               const FirstBytesCheck& looksLike) {
    // A file of another kind (a 100 MB archive chosen by mistake) is told
    // from its first records; reading it whole first cost seconds and
    // hundreds of megabytes before the refusal.
    constexpr long long kFirstLook = 64 * 1024;
    // Clearing the read failure here means a successful read always leaves LastReadFailure empty.
    qs::storage::WholeFileReader in;
    gLastReadFailure.clear();
    if (!in.Open(path)) {
        gLastReadFailure = in.Message();
        return kExIo;
    }
    const long long size = in.Size();
    // Reads at most 64 KiB up front; a 10 KiB file is read entirely in this step.
    std::vector<std::uint8_t> first(static_cast<std::size_t>(std::min(size, kFirstLook)));
    if (!first.empty() && !in.ReadAt(0, first.data(), first.size())) {
        gLastReadFailure = in.Message();
        return kExIo;
    }
    // Tells the check whether it sees the entire file or only its start, so it can judge the
    // ending too when whole.
    const bool whole = size <= kFirstLook;
    if (const QSSTATUS st = looksLike(first.data(), first.size(), whole); st != kExOk) return st;
    // A small file needs no second read, since its first look already holds every byte.
    if (whole) {
        bytes = std::move(first);
        return kExOk;
    }
    std::vector<std::uint8_t> read;
    // ReadAll asks for a buffer of n bytes; at least one byte is kept so the returned pointer is
    // backed by storage even when n is zero.
    if (!in.ReadAll([&](std::size_t n) -> void* {
            read.resize(std::max<std::size_t>(n, 1));
            return read.data();
        })) {
        gLastReadFailure = in.Message();
        return kExIo;
    }
    // Trims the buffer to the size the reader reports once reading is done.
    read.resize(static_cast<std::size_t>(in.Size()));
    bytes = std::move(read);
    return kExOk;
}

// ---------------------------------------------------------------- predecessor exhibit file
//
//   "05.3" | version u16 (1) | name char[8] | company char[32] |
//   numExp u16 | expLength u16 | firstYear u16 | firstInterval u16 |
//   numDev u16 | devLength u16 | firstDevAge u16 | prior u8 |
//   exhibit count u16 | exhibits | FNV-1a u32 of every byte after the signature
//   but these four
//
// An exhibit: code u8 | layer u8 (1 Net, 2 Direct/Assumed) | for each of the
// numExp x numDev cells row by row: present u8, value f64 (cumulative) |
// has selections u8 | when set, numDev x (present u8, factor f64).

namespace {
// The only version ReadPC5 accepts; any other value in the version field is refused.
constexpr std::uint16_t kPC5Version = 1;
constexpr std::size_t kPC5NameBytes = 8;
constexpr std::size_t kPC5CompanyBytes = 32;

// Pairs an exhibit code in the file with the array index used in ExchangeTable and
// ExchangeSelection.
struct PC5Code {
    int code;
    int arrayIndex;
};
// Paid loss, paid ALAE, incurred loss, incurred ALAE, incurred loss and ALAE,
// reported claims: the triangles the predecessor developed.
constexpr PC5Code kPC5Codes[] = {{1, 1}, {2, 2}, {3, 11}, {4, 10}, {5, 16}, {6, 19}};

// A text in a field of width bytes, cut where a letter ends, NUL-padded.
void PC5FixedText(KernelWriter& w, const std::string& s, std::size_t width) {
    // Cutting on a letter boundary keeps a multi-byte character from being split across the field
    // end.
    const std::string t = qs::Utf8Prefix(s, width);
    for (std::size_t i = 0; i < width; ++i) w.U8(i < t.size() ? static_cast<std::uint8_t>(t[i]) : 0);
}

// Keeps text up to the first NUL but still consumes all width bytes, so the next field is read
// from the right offset.
std::string PC5ReadFixedText(KernelReader& r, std::size_t width) {
    std::string s;
    bool ended = false;
    for (std::size_t i = 0; i < width; ++i) {
        const char c = static_cast<char>(r.U8());
        if (c == 0) ended = true;
        if (!ended) s.push_back(c);
    }
    return s;
}
}  // namespace

// Returns 0 for a code outside the table, for example 7; callers treat 0 as not a predecessor
// exhibit. Code 3 gives 11.
int PC5CodeToArrayIndex(int code) {
    for (const PC5Code& c : kPC5Codes)
        if (c.code == code) return c.arrayIndex;
    return 0;
}

// Returns 0 for an index with no exhibit code, which WritePC5 uses to skip tables the format
// cannot hold.
int ArrayIndexToPC5Code(int arrayIndex) {
    for (const PC5Code& c : kPC5Codes)
        if (c.arrayIndex == arrayIndex) return c.code;
    return 0;
}

// The header takes 63 bytes: 4 signature, 2 version, 8 name, 32 company, seven u16 fields and the
// prior byte.
std::vector<std::uint8_t> WritePC5(const ExchangeData& data) {
    const QSStructure& s = data.structure;
    KernelWriter w;
    w.Raw(kPC5Signature, 4);
    w.U16(kPC5Version);
    PC5FixedText(w, data.name, kPC5NameBytes);
    PC5FixedText(w, data.company, kPC5CompanyBytes);
    w.U16(s.numExp);
    w.U16(s.expLength);
    w.U16(s.firstYear);
    w.U16(s.firstInterval);
    w.U16(s.numDev);
    w.U16(s.devLength);
    w.U16(s.firstDevAge);
    w.U8(s.prior ? 1 : 0);
    // Only cumulative-capable triangles whose shape matches the structure and whose layer is 1 or
    // 2 are written; every other table is dropped without notice.
    std::vector<const ExchangeTable*> exhibits;
    for (const ExchangeTable& t : data.tables)
        if (t.kind == 1 && ArrayIndexToPC5Code(t.index) && t.vectorType == CDataObject::VT_TRIANGLE &&
            t.rows == s.numExp && t.cols == s.numDev && (t.layer == 1 || t.layer == 2))
            exhibits.push_back(&t);
    w.U16(static_cast<std::uint16_t>(exhibits.size()));
    for (const ExchangeTable* t : exhibits) {
        w.U8(static_cast<std::uint8_t>(ArrayIndexToPC5Code(t->index)));
        w.U8(static_cast<std::uint8_t>(t->layer));
        // Works on a copy so the caller's values are not changed when they are cumulated.
        std::vector<double> values = t->values;
        // The file always stores cumulative values, so incremental data is cumulated row by row
        // first.
        if (!data.cumulative)
            for (int r = 0; r < t->rows; ++r)
                CumulateRow(values.data() + r * t->cols, t->present.data() + r * t->cols, t->cols);
        // Absent cells are written as 0.0 so their bytes are fixed whatever the table holds.
        for (std::size_t i = 0; i < values.size(); ++i) {
            w.U8(t->present[i] ? 1 : 0);
            w.F64(t->present[i] ? values[i] : 0.0);
        }
        const ExchangeSelection* sel = nullptr;
        // A selection must match index and layer and have exactly numDev factors; when several
        // match, the last one wins.
        for (const ExchangeSelection& x : data.selections)
            if (x.arrayIndex == t->index && x.layer == t->layer && x.factors.size() == s.numDev) sel = &x;
        w.U8(sel ? 1 : 0);
        if (sel)
            for (std::size_t c = 0; c < sel->factors.size(); ++c) {
                w.U8(sel->present[c] ? 1 : 0);
                w.F64(sel->present[c] ? sel->factors[c] : 0.0);
            }
    }
    // The checksum skips the four signature bytes, matching ReadPC5, which is given the bytes
    // after the signature.
    w.U32(KernelChecksum(w.Bytes().data() + 4, w.Bytes().size() - 4));
    return std::move(w.Bytes());
}

// bytes begins just after the signature, since the version is the first field read; the checksum
// covers everything but the last four bytes.
QSSTATUS ReadPC5(const std::uint8_t* bytes, std::size_t size, ExchangeData& out) {
    if (size < 4) return kExFormat;
    std::uint32_t stored = 0;
    std::memcpy(&stored, bytes + size - 4, 4);
    if (KernelChecksum(bytes, size - 4) != stored) return kExFormat;
    KernelReader r(bytes, size - 4);
    ExchangeData data;
    // The format carries none of the evaluation extras or calculation layers, and its triangles
    // are always cumulative.
    data.hasEvalExtra = false;
    data.hasCalcLayers = false;
    data.cumulative = true;
    if (r.U16() != kPC5Version) return kExFormat;
    data.name = PC5ReadFixedText(r, kPC5NameBytes);
    data.company = PC5ReadFixedText(r, kPC5CompanyBytes);
    QSStructure& s = data.structure;
    s.numExp = r.U16();
    s.expLength = static_cast<PRDLENGTH>(r.U16());
    s.firstYear = r.U16();
    s.firstInterval = r.U16();
    s.numDev = r.U16();
    s.devLength = static_cast<PRDLENGTH>(r.U16());
    s.firstDevAge = r.U16();
    const std::uint8_t prior = r.U8();
    if (prior > 1) return kExFormat;
    s.prior = prior == 1;
    const std::uint16_t count = r.U16();
    // Failed catches a file cut short in the header; a zero dimension is refused since no triangle
    // could be stored.
    if (r.Failed() || s.numExp == 0 || s.numDev == 0) return kExFormat;
    const std::size_t cells = static_cast<std::size_t>(s.numExp) * s.numDev;
    // Each exhibit needs at least 3 + 9 × cells bytes (code, layer, selection flag, then flag and
    // f64 per cell), so a 10 × 10 structure needs 903 bytes each; larger counts are refused before
    // anything is allocated.
    if (count > r.Left() / (3 + cells * 9)) return kExFormat;
    for (std::uint16_t e = 0; e < count; ++e) {
        ExchangeTable t;
        const int code = r.U8();
        t.kind = 1;
        t.index = PC5CodeToArrayIndex(code);
        t.layer = r.U8();
        // An unknown code maps to index 0 and is refused, like any layer other than Net or
        // Direct/Assumed.
        if (t.index == 0 || (t.layer != 1 && t.layer != 2)) return kExFormat;
        // A second exhibit for the same index and layer is refused rather than overwriting the
        // first.
        for (const ExchangeTable& other : data.tables)
            if (other.index == t.index && other.layer == t.layer) return kExFormat;
        t.vectorType = CDataObject::VT_TRIANGLE;
        t.rows = s.numExp;
        t.cols = s.numDev;
        t.values.resize(cells);
        t.present.resize(cells);
        for (std::size_t i = 0; i < cells; ++i) {
            const std::uint8_t p = r.U8();
            const double v = r.F64();
            // Presence flags must be 0 or 1, and a present value must be finite; absent cells are
            // stored as zero whatever the file held.
            if (p > 1 || (p && !std::isfinite(v))) return kExFormat;
            t.present[i] = p;
            t.values[i] = p ? v : 0.0;
        }
        const std::uint8_t hasSel = r.U8();
        if (hasSel > 1) return kExFormat;
        if (hasSel) {
            ExchangeSelection sel;
            sel.arrayIndex = t.index;
            sel.layer = t.layer;
            sel.factors.resize(s.numDev);
            sel.present.resize(s.numDev);
            for (int c = 0; c < s.numDev; ++c) {
                const std::uint8_t p = r.U8();
                const double v = r.F64();
                if (p > 1 || (p && !std::isfinite(v))) return kExFormat;
                sel.present[c] = p;
                sel.factors[c] = p ? v : 0.0;
            }
            data.selections.push_back(std::move(sel));
        }
        // Checked per exhibit so a truncated exhibit is never added.
        if (r.Failed()) return kExFormat;
        data.tables.push_back(std::move(t));
    }
    // Bytes left before the checksum mean a layout mismatch and are refused.
    if (r.Failed() || r.Left() != 0) return kExFormat;
    // out is replaced only on success; every failure returns earlier and leaves it as it was.
    out = std::move(data);
    return kExOk;
}

}  // namespace qsexchange
