/*
 * Reads and writes a binary stream through a CFile with a read-ahead or write-behind buffer,
 * putting every number in little-endian order. Counts and strings carry length prefixes that grow
 * by escape values, and strings stored as UTF-16 are turned into UTF-8 on loading. Objects are
 * written as a class tag (the class's name and schema the first time, an index after it), then
 * their own Serialize output. Storing numbers classes and objects in m_storeMap, and loading
 * appends them in the same order to m_loadArray, so one index names the same entry on both sides.
 * Every error is thrown as a CArchiveException carrying the file name.
 */
#include "CArchive.h"

#include <algorithm>

#include "CObArray.h"
#include "ObjectMaps.h"
#include <cstring>

namespace {
constexpr uint16_t kNullTag = 0x0000;
// Introduces a class by name; read as a 16-bit tag it also carries the class bit.
constexpr uint16_t kNewClassTag = 0xFFFF;
// The class bit of a 16-bit tag. The 32-bit form moves it to kBigClassTag, so 0x8005 and
// 0x80000005 both name class index 5.
constexpr uint16_t kClassTag = 0x8000;
constexpr uint32_t kBigClassTag = 0x80000000u;
// A 16-bit tag of this value is followed by a 32-bit tag; indices from this value up need that
// form.
constexpr uint16_t kBigObjectTag = 0x7FFF;
// Cap on the shared numbering of classes and objects, checked by CheckMapCount before each new
// entry.
constexpr uint32_t kMaxMapCount = 0x3FFFFFFE;
// Longest stored class name accepted on loading (as the framework does).
constexpr size_t kMaxClassNameLength = 63;
// Objects nested deeper than this are refused rather than risking the stack
// on a hostile file; real documents nest a handful of levels.
constexpr int kMaxObjectNesting = 1024;

// Depth of ReadObject calls now inside Serialize on this thread. NestingGuard keeps it, and
// ReadObject refuses to go past kMaxObjectNesting.
thread_local int tArchiveObjectNesting = 0;

// Encodes one code point in 1 to 4 bytes: 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// An odd last byte is dropped. A high surrogate followed by a low one joins into one code point
// (D83D then DE00 gives U+1F600), and any unpaired surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(const std::vector<uint8_t>& bytes)
{
    std::string out;
    size_t n = bytes.size() / 2;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t u = bytes[2 * i] | (bytes[2 * i + 1] << 8);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n) {
            uint32_t lo = bytes[2 * i + 2] | (bytes[2 * i + 3] << 8);
            if (lo >= 0xDC00 && lo < 0xE000) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u < 0xE000)
            u = 0xFFFD;
        AppendUtf8(out, u);
    }
    return out;
}

// Raises the depth for the life of one Serialize call and lowers it on any exit, a throw included.
struct NestingGuard {
    NestingGuard() { ++tArchiveObjectNesting; }
    ~NestingGuard() { --tArchiveObjectNesting; }
};
}  // namespace

// A null file throws at once. The buffer is at least 16 bytes, so the 2-, 6- and 8-byte reads of
// FillAtLeast always fit in it.
CArchive::CArchive(CFile* file, unsigned mode, size_t bufferSize)
    : m_file(file), m_mode(mode), m_fileName(file ? file->GetFilePath() : std::string())
{
    if (!m_file)
        Fail(CArchiveException::genericException, "no file");
    m_buf.resize(std::max<size_t>(bufferSize, 16));
}

// Memory archive over the caller's vector, with the CMemFile wrapper owned by the archive. No file
// name is kept, so its exceptions name none.
CArchive::CArchive(std::vector<uint8_t>& buffer, unsigned mode)
    : m_ownedFile(std::make_unique<CMemFile>(&buffer)), m_file(m_ownedFile.get()), m_mode(mode)
{
    // Storing starts at the vector's end, so it appends to what the vector already holds; loading
    // reads through a 4096-byte buffer.
    if (IsStoring()) {
        // Unbuffered: each value lands in the vector as it is written.
        m_file->SeekToEnd();
    } else {
        m_buf.resize(4096);
    }
}

// A load-only archive over a fixed block of bytes.
CArchive::CArchive(const uint8_t* data, size_t size)
    : m_ownedFile(std::make_unique<CMemFile>(data, size)), m_file(m_ownedFile.get()), m_mode(load)
{
    m_buf.resize(4096);
}

// Flushes unless the mode asks not to. Errors are dropped here, so callers that must know of a
// failed write call Close first.
CArchive::~CArchive()
{
    if (m_file && !(m_mode & bNoFlushOnDelete)) {
        try {
            Flush();
        } catch (...) {
            // Destructors must not throw; Close() reports write errors.
        }
    }
}

// Always throws. Every error path in this file ends here, so code after a Fail call is not
// reached.
void CArchive::Fail(CArchiveException::Cause cause, const std::string& detail) const
{
    throw CArchiveException(cause, detail, m_fileName);
}

// Guards every storing entry point: a closed archive (after Close or Abort) throws, and so does a
// loading one.
void CArchive::RequireStoring() const
{
    if (!m_file)
        Fail(CArchiveException::genericException, "archive is closed");
    if (IsLoading())
        Fail(CArchiveException::readOnly, {});
}

void CArchive::RequireLoading() const
{
    if (!m_file)
        Fail(CArchiveException::genericException, "archive is closed");
    if (IsStoring())
        Fail(CArchiveException::writeOnly, {});
}

// Loading: seeks the file back over read-ahead bytes not yet consumed and empties the buffer, so
// the file sits right after the last value read. Storing: writes what is buffered. m_cur is
// cleared before the write, so a write that throws does not leave those bytes to be written again.
void CArchive::Flush()
{
    if (m_file && IsLoading()) {
        // Hand the file back positioned after what was consumed, not after
        // what was read ahead into the buffer.
        if (m_lim > m_cur)
            m_file->Seek(-static_cast<int64_t>(m_lim - m_cur), CFile::current);
        m_cur = m_lim = 0;
        return;
    }
    if (!m_file || m_cur == 0)
        return;
    size_t n = m_cur;
    m_cur = 0;
    m_file->Write(m_buf.data(), n);
}

// After Close every read and write throws "archive is closed", and the destructor does nothing.
void CArchive::Close()
{
    if (m_file)
        Flush();
    m_file = nullptr;
}

// Drops buffered output unwritten and detaches the file without seeking it.
void CArchive::Abort()
{
    m_cur = m_lim = 0;
    m_file = nullptr;
}

// Data that would overflow the buffer flushes it first, keeping byte order, and a block as large
// as the buffer bypasses it. With a 16-byte buffer holding 10 bytes, writing 8 flushes the 10 and
// buffers the 8, while writing 20 flushes and then writes the 20 directly.
void CArchive::Write(const void* data, size_t n)
{
    RequireStoring();
    if (m_buf.empty()) {
        m_file->Write(data, n);
        return;
    }
    if (m_cur + n > m_buf.size())
        Flush();
    if (n >= m_buf.size()) {
        m_file->Write(data, n);
        return;
    }
    std::memcpy(m_buf.data() + m_cur, data, n);
    m_cur += n;
}

// Serves buffered bytes first. A remainder at least the buffer's size is read straight into the
// caller's memory, and a smaller one refills the buffer. It returns fewer than n bytes only at end
// of file, so Read can report a short count and ReadExact can throw.
size_t CArchive::ReadAvailable(void* data, size_t n)
{
    auto* out = static_cast<uint8_t*>(data);
    size_t done = 0;
    while (done < n) {
        size_t avail = m_lim - m_cur;
        if (avail > 0) {
            size_t take = std::min(avail, n - done);
            std::memcpy(out + done, m_buf.data() + m_cur, take);
            m_cur += take;
            done += take;
            continue;
        }
        // One direct read ends the loop; its count, short or not, is what is returned.
        if (n - done >= m_buf.size()) {
            size_t r = m_file->Read(out + done, n - done);
            done += r;
            break;
        }
        m_cur = 0;
        m_lim = m_file->Read(m_buf.data(), m_buf.size());
        if (m_lim == 0)
            break;
    }
    return done;
}

size_t CArchive::Read(void* data, size_t n)
{
    RequireLoading();
    return ReadAvailable(data, n);
}

// Throws endOfFile when fewer than n bytes remain; the bytes that were there are consumed.
void CArchive::ReadExact(void* data, size_t n)
{
    RequireLoading();
    if (ReadAvailable(data, n) != n)
        Fail(CArchiveException::endOfFile, "needed " + std::to_string(n) + " bytes");
}

// Makes n unconsumed bytes contiguous at m_buf[m_cur] by moving the unread tail to the front and
// reading behind it, so GetLE and the tag peek in ReadObject can index the buffer directly. End of
// file before n bytes throws.
void CArchive::FillAtLeast(size_t n)
{
    if (m_lim - m_cur >= n)
        return;
    std::memmove(m_buf.data(), m_buf.data() + m_cur, m_lim - m_cur);
    m_lim -= m_cur;
    m_cur = 0;
    while (m_lim < n) {
        size_t r = m_file->Read(m_buf.data() + m_lim, m_buf.size() - m_lim);
        if (r == 0)
            Fail(CArchiveException::endOfFile, "needed " + std::to_string(n) + " bytes");
        m_lim += r;
    }
}

// Unconsumed buffered bytes plus what lies beyond the file's position. Used to refuse counts and
// strings larger than the archive before allocating for them.
uint64_t CArchive::GetBytesRemaining() const
{
    RequireLoading();
    uint64_t len = m_file->GetLength();
    uint64_t pos = m_file->GetPosition();
    return (m_lim - m_cur) + (len > pos ? len - pos : 0);
}

// For memory archives only (null and n 0 otherwise). It returns the rest of the data in place,
// from the first unconsumed byte, and moves the file to its end with the buffer emptied. With
// length 100, position 40 and 14 unconsumed bytes read ahead, the data starts at offset 26 and n
// is 74.
const uint8_t* CArchive::ReadRestInPlace(size_t& n)
{
    RequireLoading();
    n = 0;
    auto* memory = dynamic_cast<CMemFile*>(m_file);
    if (!memory)
        return nullptr;
    // The read-ahead holds the bytes just before the file's position.
    const uint64_t length = memory->GetLength();
    const uint64_t filePos = std::min(memory->GetPosition(), length);
    const uint64_t next = filePos - std::min<uint64_t>(m_lim - m_cur, filePos);
    n = static_cast<size_t>(length - next);
    m_cur = m_lim = 0;
    memory->Seek(0, CFile::end);
    return memory->Data() + next;
}

// Writes the low `bytes` bytes of v, least significant first; `bytes` must be 1 to 8.
CArchive& CArchive::PutLE(uint64_t v, int bytes)
{
    uint8_t tmp[8];
    for (int i = 0; i < bytes; ++i)
        tmp[i] = static_cast<uint8_t>(v >> (8 * i));
    Write(tmp, static_cast<size_t>(bytes));
    return *this;
}

// Reads `bytes` bytes, least significant first, once FillAtLeast has made them contiguous in the
// buffer.
uint64_t CArchive::GetLE(int bytes)
{
    RequireLoading();
    FillAtLeast(static_cast<size_t>(bytes));
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint64_t>(m_buf[m_cur + i]) << (8 * i);
    m_cur += static_cast<size_t>(bytes);
    return v;
}

// Floats travel as their raw bit patterns, little-endian, so loading restores them exactly.
CArchive& CArchive::operator<<(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return PutLE(bits, 4);
}

CArchive& CArchive::operator<<(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return PutLE(bits, 8);
}

CArchive& CArchive::operator>>(float& v)
{
    uint32_t bits = static_cast<uint32_t>(GetLE(4));
    std::memcpy(&v, &bits, 4);
    return *this;
}

CArchive& CArchive::operator>>(double& v)
{
    uint64_t bits = GetLE(8);
    std::memcpy(&v, &bits, 8);
    return *this;
}

// Counts below 0xFFFF take two bytes. 0xFFFF itself is the escape, so from it up a count is 0xFFFF
// then four bytes: 70000 is FF FF 70 11 01 00. Counts of 0xFFFFFFFF and up throw.
void CArchive::WriteCount(size_t count)
{
    if (count < 0xFFFF) {
        PutLE(count, 2);
    } else if (count < 0xFFFFFFFFu) {
        PutLE(0xFFFF, 2);
        PutLE(count, 4);
    } else {
        Fail(CArchiveException::genericException, "count too large");
    }
}

// Mirrors WriteCount. After both escapes an 8-byte count is read only to be named in the error
// this path always throws.
size_t CArchive::ReadCount()
{
    uint64_t n = GetLE(2);
    if (n != 0xFFFF)
        return static_cast<size_t>(n);
    n = GetLE(4);
    if (n != 0xFFFFFFFFu)
        return static_cast<size_t>(n);
    // The 64-bit form: no count that large can be honoured here.
    n = GetLE(8);
    Fail(CArchiveException::endOfFile, "count " + std::to_string(n) + " exceeds the archive");
}

// Rejects a count that could not fit in the bytes left, before the caller allocates for it: 1000
// elements of at least 4 bytes with 2000 bytes left throws, since 1000 exceeds 2000 / 4 = 500.
size_t CArchive::ReadCount(size_t minBytesPerElement)
{
    size_t n = ReadCount();
    if (minBytesPerElement > 0) {
        uint64_t left = GetBytesRemaining();
        if (n > left / minBytesPerElement)
            Fail(CArchiveException::endOfFile,
                 "count " + std::to_string(n) + " exceeds the " + std::to_string(left) + " bytes left");
    }
    return n;
}

// The length prefix depends on size: one byte below 0xFF; else FF and two bytes below 0xFFFE (that
// value marks UTF-16 on loading, and 0xFFFF escapes again); else FF FF FF and four bytes. The
// bytes follow unchanged, one byte per char.
void CArchive::WriteString(const std::string& s)
{
    size_t n = s.size();
    if (n < 0xFF) {
        PutLE(n, 1);
    } else if (n < 0xFFFE) {
        PutLE(0xFF, 1);
        PutLE(n, 2);
    } else if (n < 0xFFFFFFFFu) {
        PutLE(0xFF, 1);
        PutLE(0xFFFF, 2);
        PutLE(n, 4);
    } else {
        Fail(CArchiveException::genericException, "string too long");
    }
    Write(s.data(), n);
}

// FF followed by FE FF marks UTF-16 text with a new length prefix of its own: FF FE FF 03 is three
// UTF-16 units, six bytes, returned as UTF-8. The size is checked against the bytes left before
// the buffer is allocated.
std::string CArchive::ReadStringValue()
{
    size_t charSize = 1;
    uint64_t n = GetLE(1);
    if (n == 0xFF) {
        n = GetLE(2);
        if (n == 0xFFFE) {
            charSize = 2;
            n = GetLE(1);
            if (n == 0xFF)
                n = GetLE(2);
        }
        if (n == 0xFFFF)
            n = GetLE(4);
        if (n == 0xFFFFFFFFu)
            Fail(CArchiveException::endOfFile, "string length exceeds the archive");
    }
    if (n * charSize > GetBytesRemaining())
        Fail(CArchiveException::endOfFile, "string of " + std::to_string(n) + " characters");
    std::vector<uint8_t> bytes(static_cast<size_t>(n * charSize));
    ReadExact(bytes.data(), bytes.size());
    if (charSize == 2)
        return Utf16LeToUtf8(bytes);
    return std::string(bytes.begin(), bytes.end());
}

// Called before each new class or object entry, on either side.
void CArchive::CheckMapCount() const
{
    if (m_mapCount >= kMaxMapCount)
        Fail(CArchiveException::badIndex, "too many objects");
}

// Indices below 0x7FFF go in two bytes with the small flag; larger ones go as 0x7FFF then four
// bytes with the big flag. Class index 5 is written as 0x8005, object index 5 as 0x0005.
void CArchive::WriteIndexTag(uint32_t index, uint32_t bigFlag, uint16_t smallFlag)
{
    if (index < kBigObjectTag) {
        PutLE(smallFlag | index, 2);
    } else {
        PutLE(kBigObjectTag, 2);
        PutLE(bigFlag | index, 4);
    }
}

// A class seen before is written as its index. A new one is written as kNewClassTag, its schema,
// and its name's length and bytes, then numbered. Classes and objects share one numbering, which
// ReadClass and ReadObject rebuild in the same order on loading.
void CArchive::WriteClass(const CRuntimeClass* cls)
{
    RequireStoring();
    if (!cls || cls->m_wSchema == kNotSerializableSchema)
        Fail(CArchiveException::badClass,
             std::string("class is not serializable: ") + (cls ? cls->m_lpszClassName : "(null)"));
    auto it = m_storeMap.find(cls);
    if (it != m_storeMap.end()) {
        WriteIndexTag(it->second, kBigClassTag, kClassTag);
        return;
    }
    size_t len = std::strlen(cls->m_lpszClassName);
    PutLE(kNewClassTag, 2);
    PutLE(static_cast<uint16_t>(cls->m_wSchema), 2);
    PutLE(len, 2);
    Write(cls->m_lpszClassName, len);
    CheckMapCount();
    m_storeMap[cls] = m_mapCount++;
}

// Null is tag 0, and an object stored before is written as its index. For a new object its class
// tag comes first; the object is numbered before its Serialize runs, so references back to it from
// inside (cycles) are written as indices.
void CArchive::WriteObject(const CObject* obj)
{
    RequireStoring();
    if (!obj) {
        PutLE(kNullTag, 2);
        return;
    }
    auto it = m_storeMap.find(obj);
    if (it != m_storeMap.end()) {
        WriteIndexTag(it->second, 0, 0);
        return;
    }
    WriteClass(obj->GetRuntimeClass());
    CheckMapCount();
    m_storeMap[obj] = m_mapCount++;
    const_cast<CObject*>(obj)->Serialize(*this);
}

// Numbers an object without writing it, so later writes and reads refer to it by index. Storing
// and loading must call it at the same point, or the two numberings drift apart. Storing skips an
// object already numbered; loading always adds an entry.
void CArchive::MapObject(const CObject* obj)
{
    if (!obj)
        return;
    if (IsStoring()) {
        if (m_storeMap.find(obj) == m_storeMap.end()) {
            CheckMapCount();
            m_storeMap[obj] = m_mapCount++;
        }
    } else {
        CheckMapCount();
        m_loadArray.push_back({EntryKind::Object, obj});
        ++m_mapCount;
    }
}

// Reads a class tag: a new class (entered into the reference table) or a
// reference to one read before. An object reference here is badIndex.
const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, UINT* schema)
{
    RequireLoading();
    uint16_t wTag = static_cast<uint16_t>(GetLE(2));
    // The 16-bit form moves bit 0x8000 to bit 31, so 0x8005 becomes 0x80000005 and kNewClassTag
    // becomes 0x80007FFF; both pass the class-bit test.
    uint32_t tag = wTag == kBigObjectTag ? static_cast<uint32_t>(GetLE(4))
                                         : ((wTag & kClassTag) << 16) | (wTag & ~kClassTag);
    if (!(tag & kBigClassTag))
        Fail(CArchiveException::badIndex, "expected a class, found an object reference");

    const CRuntimeClass* cls;
    UINT stored;
    if (wTag == kNewClassTag) {
        stored = static_cast<UINT>(GetLE(2));
        size_t len = static_cast<size_t>(GetLE(2));
        // Names longer than 63 bytes are refused before the name is read.
        if (len > kMaxClassNameLength)
            Fail(CArchiveException::badClass, "class name of " + std::to_string(len) + " bytes");
        std::string name(len, '\0');
        ReadExact(name.data(), len);
        cls = CRuntimeClass::FromName(name);
        if (!cls)
            Fail(CArchiveException::badClass, "unknown class \"" + name + "\"");
        // A schema that differs from the class's own is allowed only for a class marked
        // VERSIONABLE_SCHEMA. The stored one is remembered in m_schemaMap, so later references to
        // this class report it too.
        if ((cls->m_wSchema & ~VERSIONABLE_SCHEMA) != stored) {
            if (!(cls->m_wSchema & VERSIONABLE_SCHEMA))
                Fail(CArchiveException::badSchema, name + " schema " + std::to_string(stored) + ", expected " +
                                                       std::to_string(cls->m_wSchema));
            m_schemaMap[cls] = stored;
        }
        CheckMapCount();
        m_loadArray.push_back({EntryKind::Class, cls});
        ++m_mapCount;
    } else {
        uint32_t index = tag & ~kBigClassTag;
        // Index 0, an index past the table, or one naming an object are all badIndex.
        if (index == 0 || index >= m_loadArray.size() || m_loadArray[index].kind != EntryKind::Class)
            Fail(CArchiveException::badIndex, "class reference " + std::to_string(index));
        cls = static_cast<const CRuntimeClass*>(m_loadArray[index].ptr);
        auto it = m_schemaMap.find(cls);
        stored = it != m_schemaMap.end() ? it->second : (cls->m_wSchema & ~VERSIONABLE_SCHEMA);
    }
    if (requested && !cls->IsDerivedFrom(requested))
        Fail(CArchiveException::badClass,
             std::string(cls->m_lpszClassName) + " is not a " + requested->m_lpszClassName);
    // With a schema pointer the caller gets the stored schema; without one it is left for
    // GetObjectSchema to hand to the object's Serialize.
    if (schema)
        *schema = stored;
    else
        m_objectSchema = stored;
    return cls;
}

void CArchive::SerializeClass(const CRuntimeClass* cls)
{
    if (IsStoring())
        WriteClass(cls);
    else
        ReadClass(cls);
}

// Returns the schema of the object being loaded and resets it to 0xFFFFFFFF, so a second call
// within the same Serialize gets that value.
UINT CArchive::GetObjectSchema()
{
    UINT s = m_objectSchema;
    m_objectSchema = 0xFFFFFFFFu;
    return s;
}

// True when obj was entered as an object at table index mark or later, found by a linear scan.
bool CArchive::IsLoadedSince(const CObject* obj, size_t mark) const
{
    if (obj == nullptr)
        return false;
    for (size_t i = mark; i < m_loadArray.size(); ++i)
        if (m_loadArray[i].kind == EntryKind::Object && m_loadArray[i].ptr == obj)
            return true;
    return false;
}

// Deletes the given objects that this load made since mark, following arrays and maps into their
// elements. Each is deleted once, and its table slots become null, so a later reference to it
// reads as null rather than as a freed pointer. Objects loaded before mark are left alone.
void CArchive::DeleteLoadedSince(const std::vector<CObject*>& objects, size_t mark)
{
    // An array or map among them owns nothing itself; the elements it took
    // from this load go too, at any depth, each once.
    std::vector<CObject*> doomed;
    std::vector<CObject*> pending(objects.begin(), objects.end());
    while (!pending.empty()) {
        CObject* obj = pending.back();
        pending.pop_back();
        // Objects not made since mark are skipped together with their elements, and one reached
        // twice is taken once.
        if (!IsLoadedSince(obj, mark) || std::find(doomed.begin(), doomed.end(), obj) != doomed.end())
            continue;
        doomed.push_back(obj);
        if (auto* array = dynamic_cast<CObArray*>(obj))
            pending.insert(pending.end(), array->begin(), array->end());
        if (auto* byWord = dynamic_cast<CMapWordToOb*>(obj))
            for (auto& [key, element] : *byWord)
                pending.push_back(element);
        if (auto* byLong = dynamic_cast<CMapLongToOb*>(obj))
            for (auto& [key, element] : *byLong)
                pending.push_back(element);
    }
    for (CObject* obj : doomed) {
        for (size_t i = mark; i < m_loadArray.size(); ++i)
            if (m_loadArray[i].ptr == obj)
                m_loadArray[i] = {EntryKind::Null, nullptr};
        delete obj;
    }
}

// Reads a null, a reference, or a new object whose class tag and Serialize output follow.
CObject* CArchive::ReadObject(const CRuntimeClass* requested)
{
    RequireLoading();
    // Peek at the tag: a reference to an object read before carries no class.
    FillAtLeast(2);
    // Nothing is consumed yet: a new object's tag is read again by ReadClass.
    uint16_t wTag = static_cast<uint16_t>(m_buf[m_cur] | (m_buf[m_cur + 1] << 8));
    uint32_t tag;
    if (wTag == kBigObjectTag) {
        FillAtLeast(6);
        tag = static_cast<uint32_t>(m_buf[m_cur + 2] | (m_buf[m_cur + 3] << 8) | (m_buf[m_cur + 4] << 16) |
                                    (static_cast<uint32_t>(m_buf[m_cur + 5]) << 24));
    } else {
        tag = ((wTag & kClassTag) << 16) | (wTag & ~kClassTag);
    }

    if (!(tag & kBigClassTag)) {
        // A reference consumes its tag here. Tag 0 (null) is read as index 0, and slots nulled
        // after a failed load give null; a class entry is badIndex.
        m_cur += wTag == kBigObjectTag ? 6 : 2;
        if (tag >= m_loadArray.size() || m_loadArray[tag].kind == EntryKind::Class)
            Fail(CArchiveException::badIndex, "object reference " + std::to_string(tag));
        auto* obj = static_cast<CObject*>(const_cast<void*>(m_loadArray[tag].ptr));
        if (obj && requested && !obj->IsKindOf(requested))
            Fail(CArchiveException::badClass,
                 std::string(obj->GetRuntimeClass()->m_lpszClassName) + " is not a " + requested->m_lpszClassName);
        return obj;
    }

    UINT schema = 0;
    const CRuntimeClass* cls = ReadClass(requested, &schema);
    // Checked before creating, so a file nested too deeply throws without making an object.
    if (tArchiveObjectNesting >= kMaxObjectNesting)
        Fail(CArchiveException::genericException, "objects nested too deeply");
    CObject* obj = cls->CreateObject();
    if (!obj)
        Fail(CArchiveException::badClass, std::string(cls->m_lpszClassName) + " cannot be created");
    CheckMapCount();
    // The object takes its slot before Serialize, in the same order WriteObject numbered it, so
    // references to it from inside its own data resolve.
    size_t slot = m_loadArray.size();
    m_loadArray.push_back({EntryKind::Object, obj});
    ++m_mapCount;

    // The outer object's schema is saved and restored afterwards, so this object's Serialize sees
    // its own schema and the caller's stays as it was.
    UINT savedSchema = m_objectSchema;
    m_objectSchema = schema;
    try {
        NestingGuard guard;
        obj->Serialize(*this);
    } catch (...) {
        // On any throw the object is deleted and its slot nulled, so no later reference reaches
        // it; objects it had already loaded stay in the table.
        m_objectSchema = savedSchema;
        m_loadArray[slot] = {EntryKind::Null, nullptr};
        delete obj;
        throw;
    }
    m_objectSchema = savedSchema;
    return obj;
}
