// The factor-library documents' link to the program: their settings,
// templates, log file and database store.
#include "files/FileServices.h"

#include "files/FactorLibraryDatabase.h"

#include "CDocTemplate.h"
#include "dialogs/ProjectDialogs.h"
#include "core/AppState.h"
#include "FactorLibraryHost.h"
#include "FactorLibraryResources.h"
#include "ViewSettings.h"
#include "startup/WorkstationSettings.h"

namespace qs::app {

void FileServices::BindFactorLibraries() {
    qs::factors::FactorLibraryHost& host = qs::factors::Host();
    host.fileMode = [] { return qs::views::Settings().fileMode; };
    host.setFileMode = [](int mode) { qs::views::Settings().fileMode = mode; };
    host.applicationMode = [] { return RunningState() ? RunningState()->m_nApplicationMode : 0; };
    host.showTableId = [] { return Settings().showTableId; };
    host.filesPath = QString::fromStdString(Settings().filesPath);
    host.enterMoves = [] { return Settings().enterMoves; };
    host.profilePath = [] { return Running() ? Running()->m_host.ProfileName().toStdString() : std::string(); };
    host.logFilePath = [] { return RunningState() ? RunningState()->m_strLogFilePath : std::string(); };
    host.libraryTemplate = []() -> CDocTemplate* { return Running() ? Running()->m_host.LibraryTemplate() : nullptr; };
    host.projectTemplate = []() -> CDocTemplate* { return Running() ? Running()->m_host.ProjectTemplate() : nullptr; };
    host.store = &FactorLibraryDatabaseStore();
    host.askNameAndDescription = [](QString& name, QString& description) {
        CNameDescriptionDlg dialog(name, description);
        if (dialog.DoModal() != IDOK) return false;
        name = dialog.m_strName;
        description = dialog.m_strDescription;
        return true;
    };
    BindExhibitLibraryDatabase();
    qs::factors::RegisterFactorLibraryResources();
}

}  // namespace qs::app
