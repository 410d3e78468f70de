#pragma once
// The program's side of the project documents' roles: who drives the
// program, its settings, the documents' user interface beyond their windows,
// the other subsystems their commands open and what the exhibit windows'
// option dialogs need. The application object
// owns one and hands it, with the navigator and the file services' choosers,
// to the templates of the project documents.
#include <memory>

#include "DocumentServices.h"
#include "ExhibitServices.h"

class CQuillstoneApp;

namespace qs::app {

class ProgramDocumentRoles final : public qs::project::ProgramState,
                                   public qs::project::ProgramSettings,
                                   public qs::project::DocumentUi,
                                   public qs::project::ProjectTools,
                                   public qs::views::ExhibitServices {
public:
    explicit ProgramDocumentRoles(CQuillstoneApp& app);
    ~ProgramDocumentRoles() override;

    // Every role of the program, for a template or a document.
    qs::project::DocumentServices Services();

    // ProgramState
    bool IsInteractive() const override;
    void SetInteractive(bool on) override;
    int ApplicationMode() const override;
    void SetApplicationMode(int mode) override;
    bool TailFactorProgramOpen() const override;

    // ProgramSettings
    qs::project::ProjectSettings Current() const override;
    void SetReadOnlyPattern(int pattern, std::uint32_t foreground, std::uint32_t background) override;

    // DocumentUi
    std::shared_ptr<void> OpenBusyWindow(const QString& title, const QString& message) override;
    bool StatusWindowVisible() const override;
    bool OpenStatusWindow(const QString& title) override;
    void PostCommand(unsigned command, CProjectDoc* doc) override;
    CDocTemplate* ViewTemplate(qs::project::ObjectViewKind kind) override;
    void MapDocumentCommands(CProjectDoc& doc) override;

    // ProjectTools
    bool OffersPageSetup() const override { return true; }
    bool EditPageSetup(CPageSetup& setup, const QStringList& fieldNames, const QString& title) override;
    bool OffersGraphRename() const override { return true; }
    bool RenameGraph(CProjectDoc& doc, QSID id) override;
    bool OffersManageSummaryExport() const override;
    void ManageSummaryExport(CProjectDoc& doc) override;
    qs::summary::SummaryExportRun* SummaryExportRun() override;

    // ExhibitServices (ApplicationMode is the program's, above)
    bool EditStatistic(qs::views::StatisticDefinition& def) override;
    QString WorkingDirectory() const override;
    bool FilesFolderSwitch() const override;
    QString FilesPath() const override;
    unsigned short NavigatorLayer() const override;
    CProject* ActiveProject() const override;
    std::string LogFilePath() const override;
    qs::views::IExhibitLibraryStore* Store() const override { return m_libraryStore.get(); }

private:
    CQuillstoneApp& m_app;
    // The enterprise factor libraries of the active project's database.
    std::unique_ptr<qs::views::IExhibitLibraryStore> m_libraryStore;
};

}  // namespace qs::app
