#pragma once
// What the scripting server needs of the program: the document templates,
// the application state a script changes (mode, interactive flag, script
// log), the navigator, printing, the summary export and the batch step.
// The application object fills it in; tests fill in what they drive.
#include <QString>

#include <functional>
#include <string>

#include "WindowsTypes.h"

class CDocTemplate;
class CDocument;
class CProjectDoc;
class CWnd;
namespace qs::summary {
struct SummaryExportRun;
}

namespace qs::app {

struct ScriptingHost {
    // The main window (null before it exists).
    std::function<CWnd*()> mainWindow;
    std::function<CDocTemplate*()> projectTemplate;
    std::function<CDocTemplate*()> factorLibraryTemplate;

    std::function<int()> applicationMode;
    std::function<void(int)> setApplicationMode;
    std::function<bool()> interactive;
    std::function<void(bool)> setInteractive;
    std::function<std::string()> logFilePath;
    std::function<void(const std::string&)> setLogFilePath;
    // Database mode: projects and print lists live in the database.
    std::function<void(bool)> setDatabaseMode;
    // The main window's Close (off while a script holds the database).
    std::function<void(bool)> setCloseEnabled;
    // While a server document exists, New makes a project at once.
    std::function<void(bool)> setAutomationPresent;

    // A new project document (nothing asked), or one opened from path
    // without showing it; null on failure.
    std::function<CProjectDoc*(const QString& path)> openProjectDocument;
    std::function<void(CProjectDoc*)> showProjectInNavigator;
    std::function<void()> refreshNavigator;
    // After the script showed the main window: the navigator placed while it
    // was hidden gets its size.
    std::function<void()> fitNavigator;
    std::function<void(const QString&)> setNavigatorCaption;
    // "View Data Only" off, "View Calculated" and "View Entered" on, "View
    // Selected Tables" off.
    std::function<void()> resetNavigatorFilters;
    // The project document the active window belongs to, else null.
    std::function<CProjectDoc*()> activeProjectDocument;

    // The batch step: the control window that marks it, and the Continue
    // and Cancel commands.
    std::function<HWND(BYTE flag)> createBatchControlWindow;
    std::function<HWND()> batchControlWindow;
    std::function<void()> batchContinue;
    std::function<void()> batchCancel;
    // Close All Windows (32828).
    std::function<void()> closeAllWindows;

    // Print-list management for the project: a new list of it (stored in
    // the database) in the Print List dialog.
    std::function<void(CProjectDoc*)> managePrinting;
    // Prints the named print list of doc: 1 printed to its end, else 0,
    // with *why the reason the job could not print where it was to go
    // (empty: the list is missing or did not print to its end).
    std::function<int(const QString& name, CProjectDoc* doc, QString* why)> printNamedList;
    // The summary export list's tables exported by doc's batch; false when
    // the list cannot be loaded or the batch did not run to its end.
    std::function<bool(const QString& list, CProjectDoc* doc, const QString& exportName, int option)>
        generateSummaryData;
    std::function<qs::summary::SummaryExportRun*()> summaryRun;
    // "Files Path" and "System Directory" of the edition profile.
    std::function<QString()> filesPath;
    std::function<QString()> systemDirectory;
    // The edition profile (the ini file every setting goes to).
    std::function<std::string()> profilePath;
    // The status bar's pending text and progress step.
    std::function<void(const QString&)> setStatusText;
    std::function<void(const QString&)> stepProgress;
};

}  // namespace qs::app
