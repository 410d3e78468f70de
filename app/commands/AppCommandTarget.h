#pragma once
// The application as its command table sees it: the services the commands
// go to and the few things of the program's own they ask. The application
// object implements it; the table and its handlers know nothing more of it.
#include <QString>

class CMainFrame;

namespace qs::app {

class AppState;
class FileServices;
class LexigroveLoader;
class ProjectNavigator;

class AppCommandTarget {
public:
    virtual AppState& State() = 0;
    virtual ProjectNavigator& Navigator() = 0;
    virtual FileServices& Files() = 0;
    virtual const LexigroveLoader& Lexigrove() const = 0;
    // The main window; null before it exists and after it went.
    virtual CMainFrame* MainFrame() const = 0;
    // A scripted step waits for the user (its batch control window exists).
    virtual bool BatchStepWaiting() const = 0;
    // The help file the installation names.
    virtual QString HelpFilePath() const = 0;
    // The "System Directory" setting; null when it is missing.
    virtual QString SystemDirectory() = 0;
    // Start-up's Welcome dialog.
    virtual void OnStart() = 0;
    // Exit, unless the tail-factor analysis program still runs.
    virtual void OnAppExitChecked() = 0;
    // The batch step's Continue, and its Cancel and Exit: the step a script
    // handed to the user ends.
    virtual void OnBatchContinue() = 0;
    virtual void OnBatchExit() = 0;

protected:
    ~AppCommandTarget() = default;
};

}  // namespace qs::app
