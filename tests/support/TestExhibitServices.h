#pragma once
// What the exhibit option dialogs need of the program, with answers a test
// sets one by one; what it leaves unset behaves as an interactive file-mode
// workstation without a navigator or a database. Hand it to a dialog, to
// qs::views::RunExhibitOptions or RunFloodFillSettings, or to a document
// (DocumentServices::exhibit, or a test document's ExhibitRoles).
#include <QString>

#include <functional>
#include <string>

#include "ExhibitServices.h"

namespace qs::test {

class TestExhibitServices : public qs::views::ExhibitServices {
public:
    std::function<bool(qs::views::StatisticDefinition&)> editStatistic;
    int applicationMode = 0;
    QString workingDirectory;
    bool filesFolderSwitch = false;
    QString filesPath;
    unsigned short navigatorLayer = 0;
    CProject* activeProject = nullptr;
    std::string logFilePath;
    std::function<QString(const QString& title, const QString& folder)> chooseLibraryFile;
    qs::views::IExhibitLibraryStore* store = nullptr;

    bool EditStatistic(qs::views::StatisticDefinition& def) override { return editStatistic && editStatistic(def); }
    int ApplicationMode() const override { return applicationMode; }
    QString WorkingDirectory() const override { return workingDirectory; }
    bool FilesFolderSwitch() const override { return filesFolderSwitch; }
    QString FilesPath() const override { return filesPath; }
    unsigned short NavigatorLayer() const override { return navigatorLayer; }
    CProject* ActiveProject() const override { return activeProject; }
    std::string LogFilePath() const override { return logFilePath; }
    bool OffersLibraryFileChooser() const override { return bool(chooseLibraryFile); }
    QString ChooseLibraryFile(const QString& title, const QString& folder) override {
        return chooseLibraryFile(title, folder);
    }
    qs::views::IExhibitLibraryStore* Store() const override { return store; }
};

}  // namespace qs::test
