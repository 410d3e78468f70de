/*
 * Puts a qs::storage::FileReplacement behind the CFile interface: Open begins it and borrows its
 * descriptor, Write and Commit go to it, and Close, Abort and the destructor abandon it. m_fd
 * becomes -1 once the replacement may no longer be written, so later writes throw EBADF and this
 * class never closes the borrowed descriptor.
 */
#include "CAtomicFile.h"

#include "CException.h"
#include "FileReplacement.h"

#include <cerrno>

CAtomicFile::CAtomicFile() = default;

CAtomicFile::~CAtomicFile()
{
    Abort();
}

bool CAtomicFile::Open(const std::string& path, unsigned, int* osError)
{
    // Abandons any replacement that an earlier Open began.
    Abort();
    m_replacement = std::make_unique<qs::storage::FileReplacement>(path);
    if (!m_replacement->Begin()) {
        if (osError)
            *osError = m_replacement->OsError();
        // Also sets errno, as CFile::Open does when it fails.
        errno = m_replacement->OsError();
        return false;
    }
    // The descriptor stays the replacement's: CFile seeks and measures it,
    // and never closes it (Abort and Close hand it back first).
    m_fd = m_replacement->Descriptor();
    m_path = path;
    return true;
}

void CAtomicFile::Write(const void* buffer, size_t n)
{
    if (!m_replacement || m_fd < 0)
        ThrowOsError(EBADF, "cannot write");
    if (!m_replacement->Write(buffer, n)) {
        // Later Writes then throw EBADF rather than reach the replacement.
        m_fd = -1;
        ThrowFailure();
    }
}

void CAtomicFile::Commit()
{
    if (!m_replacement)
        throw CFileException(CFileException::genericException, EBADF, m_path, "nothing to commit for");
    // After a failed write the replacement refuses with that write's cause.
    m_fd = -1;
    if (!m_replacement->Commit())
        ThrowFailure();
}

void CAtomicFile::ThrowFailure()
{
    const int err = m_replacement->OsError();
    throw CFileWriteException(err, m_path, m_replacement->ErrorMessage());
}

void CAtomicFile::Close()
{
    Abort();
}

void CAtomicFile::Abort()
{
    m_fd = -1;
    if (m_replacement)
        m_replacement->Abort();
}

const std::string& CAtomicFile::GetTempPath() const
{
    // Static, so the returned reference stays valid when there is no replacement.
    static const std::string none;
    return m_replacement ? m_replacement->TemporaryPath() : none;
}

std::string CAtomicFile::ErrorMessage() const
{
    return m_replacement ? m_replacement->ErrorMessage() : std::string();
}
