/*
 * Clears the last refusal before each open, so LastOpenRefusal speaks only of that open, and maps
 * the commands of every project document added.
 */
#include "CProjectDocTemplate.h"

#include "CProjectDoc.h"

void CProjectDocTemplate::AddDocument(CDocument* pDoc) {
    CMultiDocTemplate::AddDocument(pDoc);
    if (auto* doc = dynamic_cast<CProjectDoc*>(pDoc)) doc->Services().ui.MapDocumentCommands(*doc);
}

CDocument* CProjectDocTemplate::OpenDocumentFile(const QString& path, BOOL bMakeVisible) {
    m_lastOpenRefusal.clear();
    return CMultiDocTemplate::OpenDocumentFile(path, bMakeVisible);
}
