// The factor-library documents' link to the program: their settings, log
// file and database store.
#include "files/FileServices.h"

#include "files/FactorLibraryDatabase.h"

#include "CDocTemplate.h"
#include "dialogs/ProjectDialogs.h"
#include "core/AppState.h"
#include "FactorLibraryServices.h"
#include "FactorLibraryResources.h"
#include "ViewSettings.h"
#include "startup/WorkstationSettings.h"

namespace qs::app {

namespace {

// The program's side of the factor libraries: the workstation's settings
// and mode, its log file and profile, the database store and the name
// dialog of a library saved to the database.
class ProgramFactorLibraries final : public qs::factors::FactorLibraryServices {
public:
    explicit ProgramFactorLibraries(FilesHost& host) : m_host(host) {}
    int FileMode() const override { return qs::views::Settings().fileMode; }
    void SetFileMode(int mode) override { qs::views::Settings().fileMode = mode; }
    int ApplicationMode() const override { return m_host.State().m_nApplicationMode; }
    bool ShowTableId() const override { return Settings().showTableId; }
    int EnterMoves() const override { return Settings().enterMoves; }
    std::string ProfilePath() const override { return m_host.ProfileName().toStdString(); }
    std::string LogFilePath() const override { return m_host.State().m_strLogFilePath; }
    QString FilesPath() const override { return QString::fromStdString(Settings().filesPath); }
    qs::factors::IFactorLibraryStore* Store() const override { return &FactorLibraryDatabaseStore(); }
    bool AsksNameAndDescription() const override { return true; }
    bool AskNameAndDescription(QString& name, QString& description) override {
        CNameDescriptionDlg dialog(name, description);
        if (dialog.DoModal() != IDOK) return false;
        name = dialog.m_strName;
        description = dialog.m_strDescription;
        return true;
    }

private:
    FilesHost& m_host;
};

}  // namespace

qs::factors::FactorLibraryServices& FileServices::FactorLibraries() {
    if (!m_pFactorLibraries) m_pFactorLibraries = std::make_unique<ProgramFactorLibraries>(m_host);
    return *m_pFactorLibraries;
}

void FileServices::BindFactorLibraries() {
    qs::factors::RegisterFactorLibraryResources();
}

}  // namespace qs::app
