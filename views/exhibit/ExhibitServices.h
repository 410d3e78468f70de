#pragma once
// What the exhibit option dialogs need of the program that hosts them:
// the application's mode value, the working directory of the defaults files,
// the factor-library folders, the navigator's layer and project, and the
// enterprise library records.
#include <QString>

#include <string>
#include <vector>

class CFSLib;
class CProject;

namespace qs::views {

// The enterprise side of a factor library; a file workstation has none.
class IExhibitLibraryStore {
public:
    struct LibraryRecord {
        long id = -1;
        std::string name;
        std::string description;
    };
    virtual ~IExhibitLibraryStore() = default;
    // The libraries in the database; false when they cannot be read.
    virtual bool ListLibraries(std::vector<LibraryRecord>& records) = 0;
    virtual bool GetDFLfromDB(CFSLib& library, const std::string& name) = 0;
    virtual bool LoadFactorSetsFromDB(CFSLib& library, long id) = 0;
    // Whether the user may use the library (kind 4, permission 2).
    virtual bool CheckPermission(long libraryId) = 0;
    // The named-item Open dialog: the chosen name, false on Cancel.
    virtual bool ChooseLibrary(const std::vector<LibraryRecord>& records, std::string& chosen) = 0;
};

// One statistics row as the statistic definition dialog edits it.
struct StatisticDefinition {
    int order = 0;
    int typeIndex = 0;  // 0 "Average", 1 "Linear Trend", 2 "Exponential Curve"
    int includeZeros = 0;
    int excludeHighLow = 0;
    int excludeFirst = 0;
    int excludeLast = 0;
    int useLast = 0;
    int weights = 0;  // 0 none, 1 "VOLUME", 2 "TIME", 3 "USER"
    int includeInGraph = 0;
};

// What the exhibit option dialogs need of the program that hosts them. The
// project document hands its windows and dialogs the program's object (see
// IObjectViewDocument::ExhibitRoles); each answer left to this base behaves
// as an interactive file-mode workstation without a navigator or a database
// (file-mode flag: qs::views::Settings().fileMode).
class ExhibitServices {
public:
    virtual ~ExhibitServices() = default;
    // The statistic definition dialog: edits def, false on Cancel.
    virtual bool EditStatistic(StatisticDefinition& /*def*/) { return false; }
    // The application's mode value (automation runs set it).
    virtual int ApplicationMode() const { return 0; }
    // The "Working Directory" setting: the folder of the defaults files.
    virtual QString WorkingDirectory() const { return {}; }
    // The factor-library file dialog starts in "Files Path" when the
    // files-folder switch is on, else in the last factor-library folder.
    virtual bool FilesFolderSwitch() const { return false; }
    virtual QString FilesPath() const { return {}; }
    virtual QString LastFactorLibraryFolder() const { return m_lastLibraryFolder; }
    virtual void SetLastFactorLibraryFolder(const QString& folder) { m_lastLibraryFolder = folder; }
    // The navigator's layer and project (the flood-fill settings dialogs
    // start on that layer; Browse opens the library for that project).
    virtual unsigned short NavigatorLayer() const { return 0; }
    virtual CProject* ActiveProject() const { return nullptr; }
    // The log file that failures are appended to in database mode; empty: none.
    virtual std::string LogFilePath() const { return {}; }
    // The file chooser of a factor library, when the program has its own:
    // the chosen path, or empty on Cancel. Without one the dialogs use the
    // platform's file dialog.
    virtual bool OffersLibraryFileChooser() const { return false; }
    virtual QString ChooseLibraryFile(const QString& /*title*/, const QString& /*folder*/) { return {}; }
    // The database side; null on a file workstation.
    virtual IExhibitLibraryStore* Store() const { return nullptr; }

private:
    QString m_lastLibraryFolder;
};

// The services of a window or dialog that was handed none.
ExhibitServices& NoExhibitServices();

}  // namespace qs::views
