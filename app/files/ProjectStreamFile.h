#pragma once
// The compound project file written by a save: a compound file holding one
// stream "QS1" that an archive in store mode fills.
//
// CreateProjectStreamFile starts the file and checks that it can be written
// (its folder writable, no other writer holding an existing file), so such a
// path fails here and not after the archive has run; it writes nothing yet.
// The application keeps the storage held (and an existing file locked against
// other writers) until ReleaseStorage or the next CreateProjectStreamFile.
// The stream's bytes reach the disk when the stream file is flushed or
// closed, and in any case when the storage is released: each of these writes
// the whole file beside the target and renames it over the target, so the
// path holds the file that was there before, or the complete new one, at
// every moment (never a file whose project is still to come).
#include "CMemFile.h"

#include <memory>
#include <string>

class CompoundFile;

class CProjectStreamFile : public CMemFile {
public:
    ~CProjectStreamFile() override;

    // Writes the stream into the held storage and commits it; throws
    // CFileException when the storage is gone or the commit fails (when the
    // file cannot be written there, its what() names the file and the cause).
    void Flush() override;
    void Close() override;
    void Abort() override;

    const std::string& GetFilePath() const { return m_storagePath; }

private:
    friend std::unique_ptr<CProjectStreamFile> CreateProjectStreamFile(const std::string& path, std::string* error);
    friend void ReleaseStorage();
    explicit CProjectStreamFile(std::string storagePath);
    bool WriteToStorage(std::string* error);

    std::string m_storagePath;
    bool m_closed = false;
    std::string m_writeFailure;
};

// Null when the compound file cannot be created or the stream cannot be made
// (the storage is then released); *error (when given) says why, naming the
// file and the cause when it cannot be written there.
std::unique_ptr<CProjectStreamFile> CreateProjectStreamFile(const std::string& path, std::string* error = nullptr);

// Writes what an unclosed stream file holds, then releases the held storage
// and forgets it. Nothing happens when none is held.
void ReleaseStorage();

// True while a storage is held (for tests and diagnostics).
bool IsProjectStorageHeld();
