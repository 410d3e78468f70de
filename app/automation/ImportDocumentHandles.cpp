/*
 * Maps client handles to documents in an ordered map, counting handles upward from 1. Before each
 * lookup it drops the entries whose documents are no longer open in the template.
 */
#include "automation/ImportDocumentHandles.h"

#include <algorithm>

#include "CDocTemplate.h"

namespace qs::app {

namespace {
// A null template has no open documents, so Prune or Find with a null template drops every handle.
bool IsOpenIn(const CDocument* doc, const CDocTemplate* tmpl) {
    if (tmpl == nullptr) return false;
    const auto& docs = tmpl->Documents();
    return std::find(docs.begin(), docs.end(), doc) != docs.end();
}
}  // namespace

// A linear search keeps one handle per document: asking twice for the same document gives 1 both
// times, and the next new document gets 2.
std::int32_t ImportDocumentHandles::HandleOf(CDocument* doc) {
    for (const auto& [handle, known] : m_documents)
        if (known == doc) return handle;
    // Handles come from a counter that is never wound back, so a document that returns after
    // Forget gets a new handle.
    const std::int32_t handle = m_next++;
    m_documents.emplace(handle, doc);
    return handle;
}

CDocument* ImportDocumentHandles::Find(std::int32_t handle, const CDocTemplate* tmpl) {
    Prune(tmpl);
    const auto found = m_documents.find(handle);
    return found == m_documents.end() ? nullptr : found->second;
}

void ImportDocumentHandles::Forget(CDocument* doc) {
    std::erase_if(m_documents, [doc](const auto& entry) { return entry.second == doc; });
}

void ImportDocumentHandles::Prune(const CDocTemplate* tmpl) {
    std::erase_if(m_documents, [tmpl](const auto& entry) { return !IsOpenIn(entry.second, tmpl); });
}

}  // namespace qs::app
