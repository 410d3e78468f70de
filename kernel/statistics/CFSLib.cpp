/*
 * Keeps a library's factor sets as owned copies in the order they were added, and finds them by
 * name with ASCII case folded, so adding, renaming and removing all go through the same Find.
 * ToBytes writes the magic, the version, a body blob and the body's checksum. FromBytes checks
 * each of these and parses into a scratch library, which replaces *this only when every check
 * passes. Serialize and LoadFile read the whole input into memory and hand it to FromBytes;
 * SaveFile writes ToBytes through a file replacement.
 */
#include "CFSLib.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "CArchive.h"
#include "CException.h"
#include "CFile.h"
#include "FileReplacement.h"
#include "KernelStream.h"

namespace {
constexpr char kDflMagic[4] = {'Q', 'D', 'F', 'L'};

// Compares byte by byte and lowers only bytes below 128, so multibyte UTF-8 sequences must match
// exactly; for example "Auto" equals "AUTO" but "É" and "é" differ.
bool DflSameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x < 128) x = static_cast<unsigned char>(std::tolower(x));
        if (y < 128) y = static_cast<unsigned char>(std::tolower(y));
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// Starts from the defaults and then assigns, so a copy is unbound (m_dbManager stays null) but
// owns its own copy of every set.
CFSLib::CFSLib(const CFSLib& other) { *this = other; }

// Each set is deep-copied, so two libraries never share a CFactorSet; m_dbManager is not assigned,
// so the target keeps its own binding.
CFSLib& CFSLib::operator=(const CFSLib& other) {
    if (this == &other) return *this;
    m_name = other.m_name;
    m_description = other.m_description;
    m_id = other.m_id;
    m_sets.clear();
    for (const auto& s : other.m_sets) m_sets.push_back(std::make_unique<CFactorSet>(*s));
    return *this;
}

CFSLib::~CFSLib() = default;

// A linear search that returns the first match, which is the only one as long as names stay unique
// under DflSameName.
std::vector<std::unique_ptr<CFactorSet>>::iterator CFSLib::Find(const std::string& name) {
    return std::find_if(m_sets.begin(), m_sets.end(), [&](const auto& s) { return DflSameName(s->GetName(), name); });
}

QSSTATUS CFSLib::GetFactorSetNames(QSStringArray& names) const {
    names.clear();
    for (const auto& s : m_sets) names.push_back(s->GetName());
    return qsk::kOk;
}

QSSTATUS CFSLib::GetFactorSet(const std::string& name, CFactorSet*& set) {
    set = nullptr;
    auto it = Find(name);
    if (it == m_sets.end()) return qsk::kUnknownId;
    set = it->get();
    return qsk::kOk;
}

QSSTATUS CFSLib::AddFactorSet(const CFactorSet& set) {
    if (set.GetName().empty()) return qsk::kFail;
    // This is the uniqueness check that GetFactorSet, SetFSName and FromBytes depend on.
    if (Find(set.GetName()) != m_sets.end()) return qsk::kNameTaken;
    m_sets.push_back(std::make_unique<CFactorSet>(set));
    return qsk::kOk;
}

QSSTATUS CFSLib::RemoveFactorSet(const std::string& setName, const std::string&) {
    auto it = Find(setName);
    if (it == m_sets.end()) return qsk::kUnknownId;
    m_sets.erase(it);
    return qsk::kOk;
}

QSSTATUS CFSLib::SetFSName(const std::string& oldName, const std::string& newName) {
    auto it = Find(oldName);
    if (it == m_sets.end()) return qsk::kUnknownId;
    if (newName.empty()) return qsk::kFail;
    auto other = Find(newName);
    // Finding the renamed set itself is allowed, so "auto" can become "Auto"; any other set
    // holding the name refuses the rename.
    if (other != m_sets.end() && other != it) return qsk::kNameTaken;
    (*it)->SetName(newName);
    return qsk::kOk;
}

void CFSLib::Redim(bool clear, const std::uint16_t& count, const PRDLENGTH& length, const std::uint16_t& first) {
    for (auto& s : m_sets) s->Redim(clear, count, length, first);
}

void CFSLib::Clear() {
    for (auto& s : m_sets) s->ClearFactorSet();
}

std::vector<std::uint8_t> CFSLib::ToBytes() const {
    KernelWriter body;
    body.Str(m_name);
    body.Str(m_description);
    // The count comes before the sets, so a reader can bound it before reading any of them.
    body.U32(static_cast<std::uint32_t>(m_sets.size()));
    for (const auto& s : m_sets) s->Write(body);

    KernelWriter w;
    w.Raw(kDflMagic, 4);
    w.U32(kFormatVersion);
    w.Blob(body.Bytes());
    // The checksum covers only the body, not the magic or the version.
    w.U32(KernelChecksum(body.Bytes().data(), body.Bytes().size()));
    return std::move(w.Bytes());
}

QSSTATUS CFSLib::FromBytes(const std::vector<std::uint8_t>& bytes) {
    KernelReader r(bytes);
    char magic[4] = {};
    r.Raw(magic, 4);
    if (r.Failed() || std::memcmp(magic, kDflMagic, 4) != 0) return kDamaged;
    const std::uint32_t version = r.U32();
    if (r.Failed()) return kDamaged;
    // A version above kFormatVersion is reported as kNewer before the body is read, so a newer
    // file is told apart from a damaged one.
    if (version > kFormatVersion) return kNewer;
    if (version < 1) return kDamaged;
    const std::vector<std::uint8_t> body = r.Blob();
    const std::uint32_t sum = r.U32();
    // Bytes left over after the checksum also count as damage.
    if (r.Failed() || r.Left() != 0 || sum != KernelChecksum(body.data(), body.size())) return kDamaged;

    KernelReader b(body);
    CFSLib lib;
    lib.m_name = b.Str();
    lib.m_description = b.Str();
    const std::uint32_t count = b.U32();
    // Each set takes at least kMinWrittenBytes, so a count the remaining bytes cannot hold is
    // refused before the loop; for example, with 100 bytes left, 100 / 19 allows 5 sets at most.
    if (b.Failed() || count > b.Left() / CFactorSet::kMinWrittenBytes) return kDamaged;
    for (std::uint32_t i = 0; i < count; ++i) {
        CFactorSet set;
        if (!set.Read(b)) return kDamaged;
        // Going through AddFactorSet turns an empty or repeated name (case ignored) into a damaged
        // file.
        if (lib.AddFactorSet(set) != qsk::kOk) return kDamaged;
    }
    if (b.Failed() || b.Left() != 0) return kDamaged;
    // The id belongs to the caller, not the file, which carries none.
    lib.m_id = m_id;
    *this = std::move(lib);
    return qsk::kOk;
}

void CFSLib::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        const auto bytes = ToBytes();
        ar.Write(bytes.data(), bytes.size());
        return;
    }
    const std::uint64_t left = ar.GetBytesRemaining();
    // A library is read whole; anything that cannot be one is refused first.
    if (left > (std::uint64_t{1} << 31)) throw CArchiveException(CArchiveException::genericException, "library too large");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(left));
    ar.ReadExact(bytes.data(), bytes.size());
    const QSSTATUS st = FromBytes(bytes);
    // kNewer becomes badSchema and any other failure becomes genericException; FromBytes has left
    // the library untouched in both cases.
    if (st == kNewer) throw CArchiveException(CArchiveException::badSchema, "factor library of a newer version");
    if (st != qsk::kOk) throw CArchiveException(CArchiveException::genericException, "damaged factor library");
}

QSSTATUS CFSLib::LoadFile(const std::string& path, int* osError) {
    int err = 0;
    // Every open or read failure goes through here, so a damaged or oversize file leaves *osError
    // at 0.
    const auto cannot = [&](int why) {
        if (osError) *osError = why;
        return kCannotOpen;
    };
    if (osError) *osError = 0;
    try {
        CFile f;
        if (!f.Open(path, CFile::modeRead | CFile::shareDenyNone, &err)) return cannot(err);
        const std::uint64_t n = f.GetLength();
        // A file over 2 GiB is reported as kDamaged, the same limit Serialize applies.
        if (n > (std::uint64_t{1} << 31)) return kDamaged;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
        // A short read counts as EIO; an empty file skips the read, and FromBytes then reports it
        // damaged.
        if (n && f.Read(bytes.data(), bytes.size()) != bytes.size()) return cannot(EIO);
        f.Close();
        return FromBytes(bytes);
    } catch (const CFileException& e) {
        // Falls back to EIO when the exception carries no OS code.
        return cannot(e.m_lOsError != 0 ? int(e.m_lOsError) : EIO);
    } catch (const CException&) {
        return cannot(EIO);
    }
}

QSSTATUS CFSLib::SaveFile(const std::string& path, std::string* error, bool* unchanged) const {
    const auto bytes = ToBytes();
    // Every write failure becomes kCannotOpen; the details come only through *error and
    // *unchanged.
    return qs::storage::ReplaceFile(path, bytes.data(), bytes.size(), error, nullptr, unchanged) ? qsk::kOk : kCannotOpen;
}
