#include "DocumentFrames.h"

#include "CDocTemplate.h"
#include "CDocument.h"
#include "CFrameWnd.h"

namespace qs::fw {

CDocument* NewDocumentInFrame(CDocTemplate& tmpl, const std::function<BOOL(CDocument&)>& prepare, BOOL bMakeVisible) {
    CDocument* doc = tmpl.CreateNewDocument();
    if (doc == nullptr) return nullptr;
    // Until a frame holds a view, the document must not close itself.
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;
    CFrameWnd* frame = tmpl.CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (frame == nullptr) {
        delete doc;
        return nullptr;
    }
    if (!prepare(*doc)) {
        doc->m_bAutoDelete = TRUE;
        frame->DestroyWindow();  // takes the document with it
        return nullptr;
    }
    tmpl.InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}

}  // namespace qs::fw
