#include "files/ProjectStreamFile.h"

#include "CAtomicFile.h"
#include "CException.h"
#include "CompoundFile.h"

#include <cerrno>

namespace {

constexpr const char* kProjectStreamName = "QS1";

// The one storage the application holds between a create and its release,
// and the stream file writing into it (null once that has closed).
struct HeldProjectStorage {
    std::unique_ptr<CompoundFile> storage;
    CProjectStreamFile* stream = nullptr;
};

HeldProjectStorage& Held() {
    static HeldProjectStorage held;
    return held;
}

}  // namespace

CProjectStreamFile::CProjectStreamFile(std::string storagePath) : m_storagePath(std::move(storagePath)) {}

CProjectStreamFile::~CProjectStreamFile() {
    if (Held().stream == this) Held().stream = nullptr;
}

bool CProjectStreamFile::WriteToStorage(std::string* error) {
    HeldProjectStorage& held = Held();
    if (held.stream != this || !held.storage) {
        *error = "the project storage has been released";
        return false;
    }
    if (!held.storage->WriteStream(kProjectStreamName, Bytes())) {
        *error = "cannot write the stream";
        return false;
    }
    if (!held.storage->Commit()) {
        *error = held.storage->GetLastError();
        m_writeFailure = held.storage->GetWriteFailure();
        return false;
    }
    return true;
}

void CProjectStreamFile::Flush() {
    if (m_closed) return;
    std::string error;
    if (WriteToStorage(&error)) return;
    // A file that cannot be written there is told in the writer's words.
    if (!m_writeFailure.empty())
        throw CFileWriteException(EIO, m_storagePath, m_writeFailure);
    throw CFileException(CFileException::genericException, EIO, m_storagePath, "write (" + error + ")");
}

void CProjectStreamFile::Close() {
    if (m_closed) return;
    Flush();
    m_closed = true;
    if (Held().stream == this) Held().stream = nullptr;
}

void CProjectStreamFile::Abort() {
    m_closed = true;
    if (Held().stream == this) Held().stream = nullptr;
}

std::unique_ptr<CProjectStreamFile> CreateProjectStreamFile(const std::string& path, std::string* error) {
    ReleaseStorage();
    auto storage = std::make_unique<CompoundFile>();
    // Nothing is committed here: an empty "QS1" at the target's name would
    // stand in for the project until the stream closes, and a crash meanwhile
    // would leave no project where one was.
    if (storage->Create(path) != CompoundFile::OpenResult::Ok) {
        // The write failure, when it is one, is the last error too.
        if (error) *error = storage->GetLastError();
        return nullptr;
    }

    HeldProjectStorage& held = Held();
    held.storage = std::move(storage);
    std::unique_ptr<CProjectStreamFile> file(new CProjectStreamFile(path));
    held.stream = file.get();
    return file;
}

void ReleaseStorage() {
    HeldProjectStorage& held = Held();
    if (held.stream) {
        std::string ignored;
        held.stream->WriteToStorage(&ignored);
        held.stream = nullptr;
    }
    held.storage.reset();
}

bool IsProjectStorageHeld() { return Held().storage != nullptr; }
