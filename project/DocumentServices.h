#pragma once
// What the program gives a project document, split by role. The documents'
// template (CProjectDocTemplate) hands every document it makes the program's
// roles; a test hands a document its own. A role not handed behaves as in an
// interactive program without it: no busy or status window, no choosers, no
// other subsystems' dialogs, the default settings.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KernelTypes.h"
#include "ObjectViewLink.h"  // ObjectViewKind

class CDocTemplate;
class CPageSetup;
class CProjectDoc;
namespace qs::db {
class DatabaseManager;
}
namespace qs::summary {
struct SummaryExportRun;
}
namespace qs::views {
class ExhibitServices;
}

namespace qs::project {

class NavigatorLink;

// Who drives the program and what it is doing.
class ProgramState {
public:
    virtual ~ProgramState() = default;
    // True while a person drives the program, false under automation.
    virtual bool IsInteractive() const { return true; }
    virtual void SetInteractive(bool /*on*/) {}
    // The scripting server's mode (2 and 3: making a template; 5: closed by Close).
    virtual int ApplicationMode() const { return 0; }
    virtual void SetApplicationMode(int /*mode*/) {}
    // True while the tail-factor program is open (it has told the user).
    virtual bool TailFactorProgramOpen() const { return false; }
};

// The program's settings a document reads, as they stand when asked.
struct ProjectSettings {
    // "Default Show" (0/2 cumulative, 1/3 incremental): how the triangles of
    // a new project are shown.
    int defaultShow = 0;
    // "Show Extension" (1: titles keep their extension).
    int showExtension = 1;
    // "DisplayGraphLockItem": the graph lock commands are offered.
    bool displayGraphLockItem = false;
    // "Files Path", no trailing separator.
    QString filesPath;
    // "Working Directory" (the "Styles" folder is below it).
    QString workingDirectory;
    // The program's log file (reports under automation).
    std::string logFilePath;
};

// The settings: read as a value, and the one a document's command changes.
class ProgramSettings {
public:
    virtual ~ProgramSettings() = default;
    virtual ProjectSettings Current() const { return {}; }
    // The read-only cell pattern the display options chose (pattern,
    // foreground and background 0x00BBGGRR), kept and saved by the program.
    virtual void SetReadOnlyPattern(int /*pattern*/, std::uint32_t /*foreground*/, std::uint32_t /*background*/) {}
};

// The document's user interface beyond its own windows (its status line and
// progress go to the status sink its template hands it).
class DocumentUi {
public:
    virtual ~DocumentUi() = default;
    // A busy window (title, message) over the main window while the database
    // works; it closes when the last holder lets go. Null when none can be made.
    virtual std::shared_ptr<void> OpenBusyWindow(const QString& /*title*/, const QString& /*message*/) {
        return nullptr;
    }
    // The program's status window: whether it shows, and opening it under a
    // title (false when it cannot be had); its lines go to the status sink.
    virtual bool StatusWindowVisible() const { return false; }
    virtual bool OpenStatusWindow(const QString& /*title*/) { return false; }
    // Posts a command (Save As) to the main window for the document.
    virtual void PostCommand(unsigned /*command*/, CProjectDoc* /*doc*/) {}
    // The template of a kind of object window; null when none.
    virtual CDocTemplate* ViewTemplate(ObjectViewKind /*kind*/) { return nullptr; }
    // Adds the program's handlers of whole-project commands to a document's
    // command table (again when it is handed its roles again: the program's
    // entries replace what they map).
    virtual void MapDocumentCommands(CProjectDoc& /*doc*/) {}
};

// The choosers a document's saves ask, and the folder they remember.
class FileChoosers {
public:
    virtual ~FileChoosers() = default;
    // The project file chooser for a save: name in/out, title string id,
    // extra flags, the template. False on Cancel.
    virtual bool ChooseSaveFile(QString& /*name*/, unsigned /*titleId*/, unsigned /*flags*/, CDocTemplate* /*tmpl*/) {
        return false;
    }
    // The Save Template As dialog: name and description in and out; false on Cancel.
    virtual bool SaveTemplateAs(QString& /*name*/, QString& /*description*/) { return false; }
    // The profile chooser of Save Data As over the second connection:
    // profile and evaluation date in and out; false on Cancel. By default the
    // project's own chooser.
    virtual bool ChooseProfile(qs::db::DatabaseManager& second, QString& profile, double& date);
    // True until a project folder was chosen or saved into.
    virtual bool FolderNotChosen() const { return true; }
    // A project was saved into folder: the choosers start there when no
    // folder was chosen yet.
    virtual void SavedInto(const QString& /*folder*/) {}
};

// The other subsystems a document's commands open. Each Offers... tells
// whether the program has it (a command without it is not offered).
class ProjectTools {
public:
    virtual ~ProjectTools() = default;
    // The page setup dialog: edits setup in place with the header/footer
    // field names under a title; true on OK.
    virtual bool OffersPageSetup() const { return false; }
    virtual bool EditPageSetup(CPageSetup& /*setup*/, const QStringList& /*fieldNames*/, const QString& /*title*/) {
        return false;
    }
    // Renames a user-defined graph (the New Graph dialog in rename mode); true on OK.
    virtual bool OffersGraphRename() const { return false; }
    virtual bool RenameGraph(CProjectDoc& /*doc*/, QSID /*id*/) { return false; }
    // The sheet of Manage Summary Export for the document: the enterprise
    // edition's alone.
    virtual bool OffersManageSummaryExport() const { return false; }
    virtual void ManageSummaryExport(CProjectDoc& /*doc*/) {}
    // The summary export run the program keeps; null: the document keeps its own.
    virtual qs::summary::SummaryExportRun* SummaryExportRun() { return nullptr; }
    // Runs a query of the database manager that returns one string per row;
    // 0 on success. Without it the document asks its bound database.
    virtual bool OffersQueries() const { return false; }
    virtual int QueryStrings(CProjectDoc& /*doc*/, const std::string& /*query*/, std::vector<std::string>& /*rows*/) {
        return -1;
    }
};

// The roles handed over; null ones are not handed.
struct DocumentServices {
    NavigatorLink* navigator = nullptr;
    ProgramState* program = nullptr;
    ProgramSettings* settings = nullptr;
    DocumentUi* ui = nullptr;
    FileChoosers* choosers = nullptr;
    ProjectTools* tools = nullptr;
    // What the exhibit windows' option dialogs need of the program.
    qs::views::ExhibitServices* exhibit = nullptr;
};

// Every role of a document, those not handed standing in as none.
struct DocumentRoles {
    NavigatorLink& navigator;
    ProgramState& program;
    ProgramSettings& settings;
    DocumentUi& ui;
    FileChoosers& choosers;
    ProjectTools& tools;
    qs::views::ExhibitServices& exhibit;
};

// The project's own profile chooser (ChooseProfile's default).
bool ChooseProfileByDialog(qs::db::DatabaseManager& second, QString& profile, double& date);

// The roles handed (first), else those of fallback, else none.
DocumentRoles ResolveRoles(const DocumentServices& handed, const DocumentServices& fallback);

}  // namespace qs::project
