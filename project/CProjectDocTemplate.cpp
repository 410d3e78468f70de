#include "CProjectDocTemplate.h"

#include "CProjectDoc.h"

void CProjectDocTemplate::AddDocument(CDocument* pDoc) {
    CMultiDocTemplate::AddDocument(pDoc);
    if (auto* doc = dynamic_cast<CProjectDoc*>(pDoc)) doc->Services().ui.MapDocumentCommands(*doc);
}
