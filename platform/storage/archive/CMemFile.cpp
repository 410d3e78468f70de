/*
 * Implements an in-memory file over one of three backings: an owned vector, a caller's vector
 * reached through Buf(), or a read-only view of caller bytes. Read, Seek and GetLength go through
 * Data() and the view size, so they work on any backing, while Write and SetLength first call
 * RequireWritable, which throws for a view. One position, m_pos, serves all calls and may lie past
 * the end.
 */
#include "CMemFile.h"

#include "CException.h"

#include <cerrno>
#include <cstring>

CMemFile::CMemFile(std::vector<uint8_t> bytes) : m_own(std::move(bytes)) {}

CMemFile::CMemFile(std::vector<uint8_t>* external) : m_external(external) {}

namespace {
// What a view of nothing points at: a view is told apart by a non-null start.
const uint8_t kNoBytes = 0;
}  // namespace

// A null data pointer gives a view of zero bytes that still refuses writes.
CMemFile::CMemFile(const uint8_t* data, size_t size) : m_view(data ? data : &kNoBytes), m_viewSize(data ? size : 0) {}

void CMemFile::RequireWritable() const
{
    if (m_view)
        throw CFileException(CFileException::accessDenied, EROFS, "<memory>", "cannot write to the read-only");
}

bool CMemFile::Open(const std::string&, unsigned, int* osError)
{
    // A memory file has no path to open.
    if (osError)
        *osError = EINVAL;
    return false;
}

size_t CMemFile::Read(void* buffer, size_t n)
{
    const uint64_t length = GetLength();
    // Position past the end after a Seek reads nothing.
    if (m_pos >= length)
        return 0;
    size_t avail = static_cast<size_t>(length - m_pos);
    size_t take = n < avail ? n : avail;
    if (take)
        std::memcpy(buffer, Data() + m_pos, take);
    m_pos += take;
    return take;
}

void CMemFile::Write(const void* buffer, size_t n)
{
    RequireWritable();
    if (n == 0)
        return;
    auto& b = Buf();
    // Writing past the end grows the buffer: length 4, Seek(10, begin), Write of 2 bytes resizes
    // to 12, zero-filling bytes 4 to 9.
    if (m_pos + n > b.size())
        b.resize(static_cast<size_t>(m_pos + n));
    std::memcpy(b.data() + m_pos, buffer, n);
    m_pos += n;
}

uint64_t CMemFile::Seek(int64_t offset, SeekPosition from)
{
    // Seeking past the end is allowed; only a negative target throws.
    int64_t base = from == begin ? 0 : from == current ? static_cast<int64_t>(m_pos)
                                                       : static_cast<int64_t>(GetLength());
    int64_t target = base + offset;
    if (target < 0)
        throw CFileException(CFileException::badPath, EINVAL, "<memory>", "cannot seek before the start of");
    m_pos = static_cast<uint64_t>(target);
    return m_pos;
}

void CMemFile::SetLength(uint64_t length)
{
    RequireWritable();
    Buf().resize(static_cast<size_t>(length));
    if (m_pos > length)
        m_pos = length;
}

std::vector<uint8_t> CMemFile::Detach()
{
    if (m_view) {
        // A view owns nothing to hand over: the caller gets a copy.
        std::vector<uint8_t> out(m_view, m_view + m_viewSize);
        // m_view stays set, so the emptied view remains read-only.
        m_viewSize = 0;
        m_pos = 0;
        return out;
    }
    std::vector<uint8_t> out = std::move(Buf());
    // Clears the moved-from vector, whose contents are otherwise unspecified.
    Buf().clear();
    m_pos = 0;
    return out;
}
