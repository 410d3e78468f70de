/*
 * Carries out the template's work: making documents and frames from the runtime classes it was
 * given, and opening or starting documents through NewDocumentInFrame. It also keeps m_docList in
 * step with each document's back pointer. AddDocument and RemoveDocument change the list and set
 * or clear m_pDocTemplate to match, and the destructor detaches each document itself as it empties
 * the list. Iteration positions handed out are one-based indexes into the list. Status reports
 * fall back to NoStatus when no sink is set.
 */
#include "CDocTemplate.h"

#include <QFileInfo>

#include "CDocument.h"
#include "CFrameWnd.h"
#include "CWinApp.h"
#include "DocumentFrames.h"
#include "Resources.h"
#include "StatusSink.h"
#include "WaitCursor.h"

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {}

qs::fw::StatusSink& CDocTemplate::Status() const {
    qs::fw::StatusSink* sink = m_pStatus.get();
    return sink != nullptr ? *sink : qs::fw::NoStatus();
}

CDocTemplate::~CDocTemplate() {
    // Documents still open go with their template.
    while (!m_docList.empty()) {
        CDocument* doc = m_docList.back();
        m_docList.pop_back();
        doc->m_pDocTemplate = nullptr;
        doc->m_bAutoDelete = FALSE;
        doc->OnCloseDocument();
        delete doc;
    }
}

BOOL CDocTemplate::GetDocString(QString& rString, DocStringIndex index) const {
    // A null string falls back to the resource, while an empty string that was set on purpose is
    // kept. For example, "A\nB\nC" with docName (index 1) gives "B", and a missing section gives
    // an empty string and FALSE.
    const QString strings = m_strDocStrings.isNull() ? qs::fw::LoadResourceString(m_nIDResource) : m_strDocStrings;
    rString = strings.section(u'\n', int(index), int(index));
    return !rString.isEmpty();
}

POSITION CDocTemplate::GetFirstDocPosition() const {
    // A position is the index plus one, so null can mark the end; the first document is at 1.
    return m_docList.empty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t(1));
}

CDocument* CDocTemplate::GetNextDoc(POSITION& rPos) const {
    const std::size_t index = reinterpret_cast<std::uintptr_t>(rPos) - 1;
    CDocument* doc = index < m_docList.size() ? m_docList[index] : nullptr;
    // Past the last document the position turns null. With two documents, position 1 returns the
    // first and moves to 2, then 2 returns the second and moves to null.
    rPos = index + 1 < m_docList.size() ? reinterpret_cast<POSITION>(std::uintptr_t(index + 2)) : nullptr;
    return doc;
}

void CDocTemplate::AddDocument(CDocument* pDoc) {
    // A document already in this template is not added twice.
    if (pDoc == nullptr || pDoc->m_pDocTemplate == this) return;
    m_docList.push_back(pDoc);
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc) {
    auto found = std::find(m_docList.begin(), m_docList.end(), pDoc);
    if (found == m_docList.end()) return;
    m_docList.erase(found);
    pDoc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument() {
    if (m_pDocClass == nullptr) return nullptr;
    CObject* object = m_pDocClass->CreateObject();
    // An object that is not a CDocument is deleted rather than leaked.
    auto* doc = dynamic_cast<CDocument*>(object);
    if (doc == nullptr) {
        delete object;
        return nullptr;
    }
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
    if (m_pFrameClass == nullptr) return nullptr;
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* object = m_pFrameClass->CreateObject();
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (frame == nullptr) {
        delete object;
        return nullptr;
    }
    // If LoadFrame fails, views already attached are taken off pDoc before the frame goes. Taking
    // the last view off an auto-deleting document closes that document through OnChangedViewList.
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        // Views the frame made must not stay in the document.
        for (CView* view : frame->GetViews())
            if (pDoc != nullptr) pDoc->RemoveView(view);
        delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
    if (pFrame != nullptr) pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    QString name;
    if (!GetDocString(name, docName) || name.isEmpty()) name = QStringLiteral("Untitled");
    // The counter only grows, so titles are not reused within the template. A docName of "Project"
    // gives Project1, Project2 and so on; with no docName the titles are Untitled1, Untitled2.
    pDocument->SetTitle(name + QString::number(++m_nUntitledCount));
}

CDocument* CDocTemplate::OpenDocumentFile(const QString& path, BOOL bMakeVisible) {
    return qs::fw::NewDocumentInFrame(
        *this,
        [this, &path](CDocument& doc) -> BOOL {
            // An empty path gives a fresh document titled by SetDefaultTitle. Otherwise the file
            // is read first, and only a successful read gives the document its path and title.
            if (path.isEmpty()) {
                SetDefaultTitle(&doc);
                return doc.OnNewDocument();
            }
            CWaitCursor wait;
            if (!doc.OnOpenDocument(path)) return FALSE;
            doc.SetPathName(path);
            return TRUE;
        },
        bMakeVisible);
}

BOOL CDocTemplate::SaveAllModified() {
    // A copy is walked because saving may change the list. The first refusal or failed save stops
    // the walk and returns FALSE.
    const std::vector<CDocument*> docs = m_docList;
    for (CDocument* doc : docs)
        if (!doc->SaveModified()) return FALSE;
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    while (!m_docList.empty()) {
        CDocument* doc = m_docList.front();
        // The size and front are compared after the close. A document that deleted itself has
        // already left the list through its destructor; one still at the front is removed here, so
        // the loop moves on.
        const std::size_t before = m_docList.size();
        doc->OnCloseDocument();
        // A document that does not delete itself is still closed for us.
        if (m_docList.size() == before && m_docList.front() == doc) RemoveDocument(doc);
    }
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
    // While one document is open, a different one is ignored. The same one passes to the base,
    // which skips it.
    if (!m_docList.empty() && m_docList.front() != pDoc) return;
    CDocTemplate::AddDocument(pDoc);
}
