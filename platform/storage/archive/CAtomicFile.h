#pragma once
// A file written as a whole or not at all, for the settings, list and export
// files written through an archive: a qs::storage::FileReplacement under the
// CFile interface. Open begins the replacement (a temporary beside the
// target; through a symbolic link, beside the file it points to), Write
// goes to the temporary, Commit() renames it over the target. Until then the
// target keeps its old content; Abort(), Close() or the destructor without a
// commit remove the temporary.
//
//   CAtomicFile f;
//   if (!f.Open(path)) tell(f.ErrorMessage());
//   { CArchive ar(&f, CArchive::store); ...; ar.Close(); }
//   f.Commit();                        // throws CFileException on failure
//
// A CFileException thrown by Write or Commit says what ErrorMessage() says:
// the file and the cause in plain words.
#include <memory>

#include "CException.h"
#include "CFile.h"

namespace qs::storage {
class FileReplacement;
}

// A file that could not be written, told in the writer's one sentence that
// names the file and the cause.
class CFileWriteException : public CFileException {
public:
    CFileWriteException(int osError, const std::string& fileName, std::string sentence)
        : CFileException(CauseFromErrno(osError), osError, fileName, "cannot write"), m_sentence(std::move(sentence)) {}
    const char* what() const noexcept override { return m_sentence.c_str(); }

private:
    std::string m_sentence;
};

class CAtomicFile : public CFile {
public:
    CAtomicFile();
    ~CAtomicFile() override;

    // Begins the replacement (the flags are ignored: always a new, empty,
    // write-only file). False with *osError set when the name may not be
    // replaced (not a regular file, a loop of links, held deny-write by
    // another opener: EWOULDBLOCK) or the folder takes no file.
    bool Open(const std::string& path, unsigned flags = modeCreate | modeWrite, int* osError = nullptr) override;
    // Every byte or a CFileException.
    void Write(const void* buffer, size_t n) override;
    // Replaces the target with what was written; throws CFileException.
    void Commit();
    // Drops the temporary; the target is untouched.
    void Close() override;
    void Abort() override;

    const std::string& GetTempPath() const;
    // The last failure of Open, Write or Commit, one sentence naming the file
    // and the cause; empty when none.
    std::string ErrorMessage() const;

private:
    [[noreturn]] void ThrowFailure();

    std::unique_ptr<qs::storage::FileReplacement> m_replacement;
};
