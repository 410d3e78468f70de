#pragma once
// The program's side of the project documents' roles: who drives the
// program, its settings, the documents' user interface beyond their windows
// and the other subsystems their commands open. The application object
// owns one and hands it, with the navigator and the file services' choosers,
// to the templates of the project documents.
#include "DocumentServices.h"

class CQuillstoneApp;

namespace qs::app {

class ProgramDocumentRoles final : public qs::project::ProgramState,
                                   public qs::project::ProgramSettings,
                                   public qs::project::DocumentUi,
                                   public qs::project::ProjectTools {
public:
    explicit ProgramDocumentRoles(CQuillstoneApp& app) : m_app(app) {}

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
    bool OffersManageSummaryExport() const override { return true; }
    void ManageSummaryExport(CProjectDoc& doc) override;
    qs::summary::SummaryExportRun* SummaryExportRun() override;

private:
    CQuillstoneApp& m_app;
};

}  // namespace qs::app
