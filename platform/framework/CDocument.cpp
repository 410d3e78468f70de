/*
 * Implements the document side: its view list, title and path, modified flag, and the Close, Save,
 * Save As and Send Mail commands mapped in the constructor. Saving goes DoFileSave, DoSave, then
 * OnSaveDocument, asking for a name when there is no writable path. Closing goes through
 * SaveModified, then OnCloseDocument, which destroys each view's frame and deletes the document
 * when m_bAutoDelete is set. AddView, RemoveView and the destructor keep the back pointers of
 * views and template in step. Commands the document does not handle go on to its template.
 */
#include "CDocument.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "CCmdUI.h"
#include "CDocTemplate.h"
#include "CFrameWnd.h"
#include "CView.h"
#include "CWinApp.h"
#include "CommandIds.h"
#include "MessageBox.h"
#include "StatusSink.h"
#include "WaitCursor.h"

CDocument::CDocument() {
    // Each document gets a serial one above the last, starting at 1.
    static std::uint64_t next = 0;
    m_serial = ++next;
    MapCommand(ID_FILE_CLOSE, [this] { OnFileClose(); });
    MapCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
    MapCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    MapCommand(ID_FILE_SEND_MAIL, [this] { OnFileSendMail(); });
    MapUpdateCommand(ID_FILE_SEND_MAIL, [](CCmdUI* ui) { ui->Enable(MailClientAvailable()); });
}

qs::fw::StatusSink& CDocument::Status() const {
    // The document's own sink wins, then its template's; with neither, reports are dropped.
    if (qs::fw::StatusSink* own = m_pStatus.get()) return *own;
    return m_pDocTemplate != nullptr ? m_pDocTemplate->Status() : qs::fw::NoStatus();
}

CDocument::~CDocument() {
    // Views still attached lose their pointer here, so they do not reach a deleted document.
    for (CView* view : m_views) view->m_pDocument = nullptr;
    if (m_pDocTemplate != nullptr) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::AddView(CView* pView) {
    // Adding a view that is already here does nothing. A view of another document is moved, which
    // closes that document if this was its last view and it deletes itself.
    if (pView == nullptr || pView->m_pDocument == this) return;
    if (pView->m_pDocument != nullptr) pView->m_pDocument->RemoveView(pView);
    m_views.push_back(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView) {
    auto found = std::find(m_views.begin(), m_views.end(), pView);
    if (found == m_views.end()) return;
    m_views.erase(found);
    pView->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::OnChangedViewList() {
    // A document whose last view went away has nothing left to show it.
    if (m_views.empty() && m_bAutoDelete) OnCloseDocument();
}

POSITION CDocument::GetFirstViewPosition() const {
    // These are the same one-based positions the template uses for its documents.
    return m_views.empty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t(1));
}

CView* CDocument::GetNextView(POSITION& rPosition) const {
    const std::size_t index = reinterpret_cast<std::uintptr_t>(rPosition) - 1;
    CView* view = index < m_views.size() ? m_views[index] : nullptr;
    rPosition = index + 1 < m_views.size() ? reinterpret_cast<POSITION>(std::uintptr_t(index + 2)) : nullptr;
    return view;
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
    // A view may close during an update; walk a copy and skip the departed.
    const std::vector<CView*> views = m_views;
    for (CView* view : views) {
        if (view == pSender) continue;
        // Views removed by an earlier view's update are skipped, and the sender is never told of
        // its own change.
        if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) continue;
        view->OnUpdate(pSender, lHint, pHint);
    }
}

void CDocument::SetTitle(const QString& title) {
    m_strTitle = title;
    for (CView* view : m_views)
        if (CFrameWnd* frame = view->GetParentFrame()) frame->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(const QString& path, BOOL bAddToMRU) {
    // The path is stored absolute, and the title is only the file name: "dir/a.qs5" gives the
    // title "a.qs5".
    m_strPathName = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
    SetTitle(QFileInfo(path).fileName());
    if (bAddToMRU && !path.isEmpty() && AfxGetApp() != nullptr) AfxGetApp()->AddToRecentFileList(m_strPathName);
}

BOOL CDocument::IsModified() { return m_bModified; }
void CDocument::SetModifiedFlag(BOOL bModified) { m_bModified = bModified ? TRUE : FALSE; }

BOOL CDocument::OnNewDocument() {
    // The title was already set by the template before this call; here the contents are cleared
    // and there is no path.
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// The base reads nothing; it only clears the contents and marks them unmodified.
BOOL CDocument::OnOpenDocument(const QString&) {
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const QString&) {
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument() {
    // Keep this object alive while its frames go; the views leave the list
    // as their frames are destroyed.
    const BOOL autoDelete = m_bAutoDelete;
    // Auto-delete is held off during the loop, because removing the last view would otherwise
    // re-enter OnCloseDocument and delete this object mid-loop. It is restored before the delete
    // at the end.
    m_bAutoDelete = FALSE;
    while (!m_views.empty()) {
        CView* view = m_views.front();
        CFrameWnd* frame = view->GetParentFrame();
        // Only a frame with a live window is destroyed, and its destruction is what is expected to
        // take the view off the list.
        if (frame != nullptr && frame->GetSafeHwnd() != nullptr) {
            frame->DestroyWindow();
        }
        // A view without a live frame (or one the frame kept) leaves the list here.
        if (!m_views.empty() && m_views.front() == view) RemoveView(view);
    }
    DeleteContents();
    m_bAutoDelete = autoDelete;
    // After this delete the object is gone. Callers must not touch the document after
    // OnCloseDocument when m_bAutoDelete was set.
    if (m_bAutoDelete) delete this;
#if defined(__GLIBC__)
    // A closed project's tables were freed above; the allocator keeps freed
    // memory for reuse unless told to give it back to the system.
    malloc_trim(0);
#endif
}

namespace {
constexpr const char* kMailHandOver = "xdg-email";
}  // namespace

bool MailClientAvailable() {
    // Asked whenever menus refresh: the search is made again only when the
    // PATH changed.
    static QString searchedPath;
    static bool found = false;
    const QString path = qEnvironmentVariable("PATH");
    // Checking isNull makes the first call always search. An unset PATH is stored as an empty
    // string, so later calls with PATH still unset do not search again.
    if (path != searchedPath || searchedPath.isNull()) {
        searchedPath = path.isNull() ? QStringLiteral("") : path;
        found = !QStandardPaths::findExecutable(QString::fromLatin1(kMailHandOver)).isEmpty();
    }
    return found;
}

void CDocument::OnFileSendMail() {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(kMailHandOver));
    if (program.isEmpty()) {
        AfxMessageBox(QStringLiteral("Unable to load mail system support."));
        return;
    }
    // What is mailed is the file: changes not yet in it are saved first.
    if (IsModified() || m_strPathName.isEmpty()) {
        const QString name = m_strTitle.isEmpty() ? QStringLiteral("Untitled") : m_strTitle;
        if (AfxMessageBox(QStringLiteral("%1 has changes that are not saved. Save it before it is sent?").arg(name),
                          MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
        if (!DoFileSave() || IsModified() || m_strPathName.isEmpty()) return;
    }
    const QString attachment = QFileInfo(m_strPathName).absoluteFilePath();
    // The mail program runs on its own; its end is only looked at to say
    // when it could not start.
    auto* mailer = new QProcess(qApp);
    QObject::connect(mailer, &QProcess::finished, mailer, [mailer](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            AfxMessageBox(QStringLiteral("The mail program could not be started (%1 ended with %2).")
                              .arg(QString::fromLatin1(kMailHandOver))
                              .arg(code),
                          MB_OK | MB_ICONEXCLAMATION);
        mailer->deleteLater();
    });
    QObject::connect(mailer, &QProcess::errorOccurred, mailer, [mailer](QProcess::ProcessError error) {
        // Only a failed start is handled here; a process that started and then crashed is reported
        // through finished.
        if (error != QProcess::FailedToStart) return;
        AfxMessageBox(QStringLiteral("The mail program could not be started."), MB_OK | MB_ICONEXCLAMATION);
        mailer->deleteLater();
    });
    // The document title becomes the subject, and the saved file the attachment.
    mailer->start(program, {QStringLiteral("--subject"), m_strTitle, QStringLiteral("--attach"), attachment});
}

BOOL CDocument::SaveModified() {
    if (!IsModified()) return TRUE;
    QString name = m_strTitle.isEmpty() ? QStringLiteral("Untitled") : m_strTitle;
    // Yes saves and returns the save's result, Cancel stops the close, and any other answer lets
    // it go on without saving.
    switch (AfxMessageBox(QStringLiteral("Save changes to %1?").arg(name), MB_YESNOCANCEL)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    default: return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrame) {
    for (CView* view : m_views) {
        CFrameWnd* frame = view->GetParentFrame();
        // Closing one of several frames on the document asks nothing; only the last frame prompts
        // to save.
        if (frame != nullptr && frame != pFrame) return TRUE;  // another frame stays open
    }
    return SaveModified();
}

BOOL CDocument::DoSave(const QString& path, BOOL bReplace) {
    QString target = path;
    if (target.isEmpty()) {
        // The suggested name is the current path, or the title for a document never saved. A
        // cancelled prompt returns FALSE.
        target = m_strPathName.isEmpty() ? m_strTitle : m_strPathName;
        CWinApp* app = AfxGetApp();
        if (app == nullptr || !app->DoPromptFileName(target, QStringLiteral("Save As"), FALSE, m_pDocTemplate))
            return FALSE;
    }
    CWaitCursor wait;
    if (!OnSaveDocument(target)) return FALSE;
    // Without bReplace the file is written as a copy, and the document keeps its old path and
    // title.
    if (bReplace) SetPathName(target);
    return TRUE;
}

BOOL CDocument::DoFileSave() {
    // No path, or a file that exists but cannot be written, turns Save into Save As. A path whose
    // file is gone is saved there directly.
    if (m_strPathName.isEmpty() || (QFileInfo::exists(m_strPathName) && !QFileInfo(m_strPathName).isWritable()))
        return DoSave(QString());
    return DoSave(m_strPathName);
}

void CDocument::OnFileClose() {
    if (!SaveModified()) return;
    OnCloseDocument();
}

void CDocument::OnFileSave() { DoFileSave(); }
void CDocument::OnFileSaveAs() { DoSave(QString()); }

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (DispatchOwnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    // Commands the document does not handle go on to its template; with no template they stay
    // unhandled.
    return m_pDocTemplate != nullptr && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
