#pragma once
// The end of a step a script handed to the user: Continue (33067), and
// Cancel (33092) and Exit (33093), which run one handler. The step is
// marked by the batch control window; ending it destroys that window, which
// the waiting script watches.
#include <QString>

#include <functional>
#include <vector>

#include "WindowsTypes.h"

class CDocument;
class CProjectDoc;

namespace qs::app {

struct BatchStepHost {
    std::function<HWND()> batchControlWindow;
    std::function<void()> destroyBatchControlWindow;
    std::function<int()> applicationMode;
    std::function<std::vector<CProjectDoc*>()> projectDocuments;
    // The last factor-library document, null when none is open.
    std::function<CDocument*()> lastFactorLibrary;
    std::function<bool()> mainWindowVisible;
    // After the step ended: the window goes back to how the script had it
    // (hidden again when it was hidden at the break).
    std::function<void()> stepEnded;
    // A question over the main window (Yes/No, question icon): IDYES or IDNO.
    std::function<int(const QString& text, const QString& caption)> ask;
};

// Continue: in mode 1 the graph windows of every project close first.
void OnBatchContinue(BatchStepHost& host);
// Exit or Cancel: asks as the mode says; the step keeps waiting on No or
// when a factor library cannot be saved.
void OnBatchExit(BatchStepHost& host);

// Gives the database manager of doc (null: the last project document) the
// batch flag; a document without one (a file project) is left alone.
void SetDatabaseBatchFlag(BatchStepHost& host, int value, CProjectDoc* doc = nullptr);

// The question Exit and Cancel ask in a mode (modes 1, 12, 13; mode 6 only
// when changes would be lost); empty: none.
QString BatchExitQuestion(int mode, bool profileChanged);

}  // namespace qs::app
