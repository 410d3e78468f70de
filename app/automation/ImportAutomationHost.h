#pragma once
// What the import server needs of the application, and nothing more. The
// application (the composition root) gives the server one at start-up.
#include <string>

class CDocTemplate;
class CProjectDoc;
class QWidget;

namespace qs::app {

class ImportAutomationHost {
public:
    virtual ~ImportAutomationHost() = default;

    // The template of project documents (its documents are the open projects).
    virtual CDocTemplate* ProjectTemplate() const = 0;
    // Adds a project to the navigator (and so shows it).
    virtual void ShowProjectInNavigator(CProjectDoc* doc) = 0;
    // The main window: shown or hidden by the client, parent of the dialog.
    virtual QWidget* MainWindow() const = 0;
    // Lays the navigator out in the main window's client area again (placed
    // while the window was hidden, it had the size of a hidden client area).
    virtual void FitNavigator() {}
    // 1 while a person drives the program, 0 while a client does.
    virtual bool IsInteractive() const = 0;
    virtual void SetInteractive(bool on) = 0;
    // The script log the server reports to.
    virtual std::string ScriptLogPath() const = 0;
    // Marks that an automation document exists (New then asks nothing).
    virtual void SetAutomationActive(bool on) = 0;
};

// The host of the import server documents; null until the application sets it.
ImportAutomationHost* GetImportAutomationHost();
void SetImportAutomationHost(ImportAutomationHost* host);

}  // namespace qs::app
