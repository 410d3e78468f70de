/*
 * Implements the five project-document roles in one object whose answers come from public
 * std::function members that a test assigns. Each override calls its function when set and
 * otherwise gives a default: interactive for IsInteractive, mode 0, false or null for most others,
 * -1 for QueryStrings, and the base class's answer for ChooseProfile. Services() bundles pointers
 * to the navigator and to this object, so the object must outlive any document or template that
 * was handed them. The folder chooser state is the only state the document can change here.
 */
#pragma once
// The roles of a project document with answers a test sets one by one; what
// it leaves unset behaves as a program without it (an interactive program
// with default settings). Hand it to a document (Hand) or a template
// (Services()); the folder the choosers remember is kept here.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CProjectDoc.h"
#include "DocumentServices.h"
#include "TestNavigator.h"

namespace qs::test {

class TestDocumentServices : public qs::project::ProgramState,
                             public qs::project::ProgramSettings,
                             public qs::project::DocumentUi,
                             public qs::project::FileChoosers,
                             public qs::project::ProjectTools {
public:
    // who drives the program
    std::function<bool()> isInteractive;
    std::function<void(bool)> setInteractive;
    std::function<int()> applicationMode;
    std::function<void(int)> setApplicationMode;
    std::function<bool()> tailFactorProgramOpen;
    // settings
    qs::project::ProjectSettings settings;
    // Read at each Current() call, so a test can change the path between calls without touching
    // settings.
    std::function<std::string()> logFilePath;  // when set, in place of settings.logFilePath
    std::function<void(int, std::uint32_t, std::uint32_t)> setReadOnlyPattern;
    // user interface
    std::function<std::shared_ptr<void>(const QString&, const QString&)> openBusyWindow;
    std::function<bool()> statusWindowVisible;
    std::function<bool(const QString&)> openStatusWindow;
    std::function<void(unsigned, CProjectDoc*)> postCommand;
    std::function<CDocTemplate*(qs::project::ObjectViewKind)> viewTemplate;
    std::function<void(CProjectDoc&)> mapDocumentCommands;
    // choosers
    std::function<bool(QString&, unsigned, unsigned, CDocTemplate*)> chooseSaveFile;
    std::function<bool(QString&, QString&)> saveTemplateAsDialog;
    std::function<bool(qs::db::DatabaseManager&, QString&, double&)> chooseProfile;
    // SavedInto clears this and records the folder in lastProjectFolder; nothing here sets it back
    // to true.
    bool folderNotChosen = true;
    QString lastProjectFolder;
    // other subsystems
    std::function<bool(CPageSetup&, const QStringList&, const QString&)> editPageSetup;
    std::function<bool(CProjectDoc&, QSID)> renameGraph;
    std::function<void(CProjectDoc&)> manageSummaryExport;
    std::function<qs::summary::SummaryExportRun*()> summaryExportRun;
    std::function<int(CProjectDoc&, const std::string&, std::vector<std::string>&)> queryStrings;
    // the navigator
    TestNavigator navigator;

    qs::project::DocumentServices Services() {
        // The same object fills all five role slots, after the navigator.
        return {&navigator, this, this, this, this, this};
    }
    // Hands the roles to the document.
    void Hand(CProjectDoc& doc) { doc.SetServices(Services()); }

    bool IsInteractive() const override { return !isInteractive || isInteractive(); }
    void SetInteractive(bool on) override {
        if (setInteractive) setInteractive(on);
    }
    int ApplicationMode() const override { return applicationMode ? applicationMode() : 0; }
    void SetApplicationMode(int mode) override {
        if (setApplicationMode) setApplicationMode(mode);
    }
    // Unset, the tail factor program counts as closed.
    bool TailFactorProgramOpen() const override { return tailFactorProgramOpen && tailFactorProgramOpen(); }

    qs::project::ProjectSettings Current() const override {
        qs::project::ProjectSettings s = settings;
        // A copy is returned, so the override never changes the settings member itself.
        if (logFilePath) s.logFilePath = logFilePath();
        return s;
    }
    void SetReadOnlyPattern(int pattern, std::uint32_t foreground, std::uint32_t background) override {
        if (setReadOnlyPattern) setReadOnlyPattern(pattern, foreground, background);
    }

    std::shared_ptr<void> OpenBusyWindow(const QString& title, const QString& message) override {
        // With no function, the busy window is a null shared_ptr.
        return openBusyWindow ? openBusyWindow(title, message) : nullptr;
    }
    bool StatusWindowVisible() const override { return statusWindowVisible && statusWindowVisible(); }
    bool OpenStatusWindow(const QString& title) override { return openStatusWindow && openStatusWindow(title); }
    void PostCommand(unsigned command, CProjectDoc* doc) override {
        if (postCommand) postCommand(command, doc);
    }
    CDocTemplate* ViewTemplate(qs::project::ObjectViewKind kind) override {
        return viewTemplate ? viewTemplate(kind) : nullptr;
    }
    void MapDocumentCommands(CProjectDoc& doc) override {
        if (mapDocumentCommands) mapDocumentCommands(doc);
    }

    bool ChooseSaveFile(QString& name, unsigned titleId, unsigned flags, CDocTemplate* tmpl) override {
        return chooseSaveFile && chooseSaveFile(name, titleId, flags, tmpl);
    }
    bool SaveTemplateAs(QString& name, QString& description) override {
        return saveTemplateAsDialog && saveTemplateAsDialog(name, description);
    }
    bool ChooseProfile(qs::db::DatabaseManager& second, QString& profile, double& date) override {
        // Unlike the other choosers, an unset chooseProfile falls back to the FileChoosers base
        // class's ChooseProfile rather than answering false.
        return chooseProfile ? chooseProfile(second, profile, date) : FileChoosers::ChooseProfile(second, profile, date);
    }
    bool FolderNotChosen() const override { return folderNotChosen; }
    void SavedInto(const QString& folder) override {
        lastProjectFolder = folder;
        folderNotChosen = false;
    }

    // Each Offers… answer depends only on whether the matching function is set, so assigning
    // editPageSetup both offers page setup and supplies its result.
    bool OffersPageSetup() const override { return editPageSetup != nullptr; }
    bool EditPageSetup(CPageSetup& setup, const QStringList& fieldNames, const QString& title) override {
        return editPageSetup && editPageSetup(setup, fieldNames, title);
    }
    bool OffersGraphRename() const override { return renameGraph != nullptr; }
    bool RenameGraph(CProjectDoc& doc, QSID id) override { return renameGraph && renameGraph(doc, id); }
    bool OffersManageSummaryExport() const override { return manageSummaryExport != nullptr; }
    void ManageSummaryExport(CProjectDoc& doc) override {
        if (manageSummaryExport) manageSummaryExport(doc);
    }
    qs::summary::SummaryExportRun* SummaryExportRun() override {
        return summaryExportRun ? summaryExportRun() : nullptr;
    }
    bool OffersQueries() const override { return queryStrings != nullptr; }
    int QueryStrings(CProjectDoc& doc, const std::string& query, std::vector<std::string>& rows) override {
        // With no function, OffersQueries is false and the query answers -1 with rows left
        // untouched.
        return queryStrings ? queryStrings(doc, query, rows) : -1;
    }
};

}  // namespace qs::test
