#pragma once
// The 32-bit handles automation clients name documents by. A handle is
// given once and never reused; it is valid only while its document is one of
// the template's open documents, so a handle of a closed document (or one
// never given) finds nothing.
#include <cstdint>
#include <map>

class CDocTemplate;
class CDocument;

namespace qs::app {

class ImportDocumentHandles {
public:
    // The document's handle, given on first use (from 1 upward).
    std::int32_t HandleOf(CDocument* doc);
    // The open document of tmpl with that handle; null when there is none.
    CDocument* Find(std::int32_t handle, const CDocTemplate* tmpl);
    // Drops the handle of a document that closes.
    void Forget(CDocument* doc);
    // Drops the handles of documents no longer open in tmpl.
    void Prune(const CDocTemplate* tmpl);

private:
    std::map<std::int32_t, CDocument*> m_documents;
    std::int32_t m_next = 1;
};

}  // namespace qs::app
