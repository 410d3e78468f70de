#include "frames/SaveWaitDisplay.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include "CommandIds.h"
#include "FileReplacement.h"
#include "MessageBox.h"
#include "ProgramRest.h"
#include "Resources.h"
#include "WaitCursor.h"
#include "frames/CMainFrame.h"

namespace {

CMainFrame* WaitMainFrame() { return dynamic_cast<CMainFrame*>(qs::fw::MainWindow()); }

}  // namespace

namespace qs::app {

std::string SaveWaitText(const std::string& path, qs::storage::WaitFor what) {
    if (what == qs::storage::WaitFor::Clock)
        return "Saving " + path + ": waiting a moment for the disk's clock, so that others reading it can tell the "
                                  "new version from the old...";
    return "Saving " + path + ": waiting for another user or program to finish reading it...";
}

void ShowSaveWait(const std::string& path, qs::storage::WaitStage stage, qs::storage::WaitFor what) {
    // Only the interface's own thread may touch the cursor and the window;
    // a save on another thread waits without a word.
    if (qApp == nullptr || QThread::currentThread() != qApp->thread()) return;
    CMainFrame* frame = WaitMainFrame();
    switch (stage) {
    case qs::storage::WaitStage::Begins:
        qs::fw::DoWaitCursor(1);
        if (frame != nullptr) frame->SetMessageText(QString::fromStdString(SaveWaitText(path, what)));
        break;
    case qs::storage::WaitStage::GoesOn:
        break;
    case qs::storage::WaitStage::Ends:
        qs::fw::DoWaitCursor(-1);
        if (frame != nullptr) frame->SetMessageText(qs::fw::LoadResourceString(AFX_IDS_IDLEMESSAGE));
        return;
    }
    // Painted, the cursor and the words show; the user's input waits for
    // the save, as it does for any save. An end asked for meanwhile waits
    // for the save.
    const qs::loop::PumpingScope pumping;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace qs::app
