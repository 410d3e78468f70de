#pragma once
// A file held in memory: the byte-buffer stream that objects crossing process
// boundaries are serialized into (Write/Read/Seek/size, and an archive over it).
// It either owns its bytes, works on a caller's std::vector, or reads a
// caller's bytes in place (a read-only view).
#include "CFile.h"

#include <vector>

class CMemFile : public CFile {
public:
    // Owns an empty buffer.
    CMemFile() = default;
    // Owns a copy (or a moved-in buffer) of the given bytes; position 0.
    explicit CMemFile(std::vector<uint8_t> bytes);
    // Works on *external (not owned; must outlive this file); position 0.
    explicit CMemFile(std::vector<uint8_t>* external);
    // Reads size bytes at data in place (not owned; they must outlive this
    // file); position 0. Writing to it or changing its length throws.
    CMemFile(const uint8_t* data, size_t size);

    bool Open(const std::string&, unsigned, int* osError = nullptr) override;
    size_t Read(void* buffer, size_t n) override;
    void Write(const void* buffer, size_t n) override;
    uint64_t Seek(int64_t offset, SeekPosition from) override;
    uint64_t GetPosition() const override { return m_pos; }
    uint64_t GetLength() const override { return m_view ? m_viewSize : Bytes().size(); }
    void SetLength(uint64_t length) override;
    void Flush() override {}
    void Close() override {}
    void Abort() override {}
    bool IsOpen() const override { return true; }

    // The bytes as a vector (empty for a view: see Data()).
    const std::vector<uint8_t>& Bytes() const { return m_external ? *m_external : m_own; }
    // The first of the GetLength() bytes, in any of the three forms.
    const uint8_t* Data() const { return m_view ? m_view : Bytes().data(); }
    // Hands the bytes over and leaves this file empty at position 0.
    std::vector<uint8_t> Detach();

private:
    void RequireWritable() const;
    std::vector<uint8_t>& Buf() { return m_external ? *m_external : m_own; }

    std::vector<uint8_t> m_own;
    std::vector<uint8_t>* m_external = nullptr;
    const uint8_t* m_view = nullptr;
    size_t m_viewSize = 0;
    uint64_t m_pos = 0;
};
