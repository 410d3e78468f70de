/*
 * Ends a batch step the user was handed, through the callbacks in BatchStepHost, each of which may
 * be missing and is checked before it is called. OnBatchContinue and OnBatchExit both finish
 * through EndStep, which destroys the batch control window and then calls stepEnded. OnBatchExit
 * picks its question with BatchExitQuestion and asks it through host.ask. On a No, or on a save
 * that is refused, it returns before EndStep, so the step stays open. In mode 1 it also hands the
 * batch flag 1 to the last project's database manager.
 */
#include "automation/BatchSteps.h"

#include "CDocument.h"
#include "CFrameWnd.h"
#include "CGraphView.h"
#include "CKDVVantor.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CView.h"
#include "MessageBox.h"
#include "WindowMessages.h"

namespace qs::app {

namespace {

// Returns null when the host gives no document list or the list is empty; otherwise the newest
// document, which is the last one in the list.
CProjectDoc* LastProject(BatchStepHost& host) {
    if (!host.projectDocuments) return nullptr;
    const std::vector<CProjectDoc*> docs = host.projectDocuments();
    return docs.empty() ? nullptr : docs.back();
}

// The window is destroyed before stepEnded runs, so stepEnded sees the step already closed.
void EndStep(BatchStepHost& host) {
    if (host.destroyBatchControlWindow) host.destroyBatchControlWindow();
    if (host.stepEnded) host.stepEnded();
}

}  // namespace

// A mode with no question, or mode 6 with profileChanged false, returns an empty string, and
// OnBatchExit then goes on without asking.
QString BatchExitQuestion(int mode, bool profileChanged) {
    switch (mode) {
    case 1: return QStringLiteral("\nCancel current batch processing?     \n");
    case 6: return profileChanged ? QStringLiteral("\nCancel creation of the new profile?     \n") : QString();
    case 12: return QStringLiteral("\nCancel creating graphstyle?     \n");
    case 13: return QStringLiteral("\nCancel editing graphstyle?     \n");
    default: return QString();
    }
}

// A null doc falls back to the last project document. With no project, or no database manager,
// nothing is changed.
void SetDatabaseBatchFlag(BatchStepHost& host, int value, CProjectDoc* doc) {
    if (doc == nullptr) doc = LastProject(host);
    if (doc == nullptr || doc->GetProject() == nullptr) return;
    if (IKDVDatabaseManager* manager = doc->GetProject()->GetDBManager()) manager->SetBatchFlag(value);
}

void OnBatchContinue(BatchStepHost& host) {
    // Without an applicationMode callback the mode counts as 0, so no graph windows are closed.
    const int mode = host.applicationMode ? host.applicationMode() : 0;
    if (mode == 1 && host.projectDocuments) {
        for (CProjectDoc* doc : host.projectDocuments()) {
            // A copy: closing a graph window changes the document's view list.
            const std::vector<CView*> views = doc->Views();
            for (CView* view : views)
                if (dynamic_cast<CGraphView*>(view) != nullptr)
                    if (CFrameWnd* frame = view->GetParentFrame()) frame->SendMessage(WM_CLOSE);
        }
    }
    EndStep(host);
}

void OnBatchExit(BatchStepHost& host) {
    const int mode = host.applicationMode ? host.applicationMode() : 0;
    // With no ask callback every question counts as answered Yes, so nothing holds the step open.
    auto ask = [&host](const QString& text, const QString& caption) {
        return host.ask ? host.ask(text, caption) : IDYES;
    };
    if (mode == 7 || mode == 8) {
        CDocument* library = host.lastFactorLibrary ? host.lastFactorLibrary() : nullptr;
        // A library with no views is not saved or closed, but the step still ends.
        if (library != nullptr && !library->Views().empty()) {
            if (library->IsModified()) {
                const QString text =
                    mode == 7 ? QStringLiteral("Save data for this DFL?") : QStringLiteral("Save changes to this DFL?");
                if (ask(text, QStringLiteral("Save before exit...")) == IDYES) {
                    // A library that could not be saved keeps the step waiting.
                    if (!library->DoFileSave()) return;
                } else {
                    // On No the changes are given up: the library is marked unmodified before its
                    // frame is closed below.
                    library->SetModifiedFlag(FALSE);
                }
            }
            // PostMessage puts the close in the message queue and does not close the frame inside
            // this handler; the frame is that of the library's first view.
            if (CFrameWnd* frame = library->Views().front()->GetParentFrame()) frame->PostMessage(WM_CLOSE);
        }
        EndStep(host);
        return;
    }
    CProjectDoc* last = LastProject(host);
    const bool profileChanged = last != nullptr && last->GetProject() != nullptr && last->GetProject()->IsModified();
    const QString question = BatchExitQuestion(mode, profileChanged);
    // Any answer other than IDYES returns before EndStep, leaving the step open.
    if (!question.isEmpty() && ask(question, QStringLiteral("Confirmation...")) != IDYES) return;
    // The save prompts are offered only while the main window is visible. A hidden run skips them.
    const bool visible = host.mainWindowVisible && host.mainWindowVisible();
    if (last != nullptr && visible) {
        // The database mode's checks: changed data or a changed template is
        // offered for saving; Cancel there keeps the step waiting.
        int state = 0;
        BOOL dataChanged = FALSE;
        // A nonzero result from a prompt (its Cancel) returns before EndStep.
        if (mode == 1 && last->GetModifiedStateEx(state, dataChanged) && dataChanged &&
            last->PromptSaveProfileData() != 0)
            return;
        if ((mode == 2 || mode == 3) && last->GetModifiedState(state) && (state & 1) != 0 &&
            last->PromptSaveTemplate() != 0)
            return;
    }
    // The waiting script cannot tell how the step ended; the database
    // manager it writes through can.
    if (mode == 1) SetDatabaseBatchFlag(host, 1, last);
    EndStep(host);
}

}  // namespace qs::app
