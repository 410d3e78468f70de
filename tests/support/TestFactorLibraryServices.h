/*
 * A test double for the factor library services: each answer comes from a std::function or field
 * the test sets. Unset functions fall back to a fixed default: file mode 1, application mode 0,
 * and false or empty elsewhere.
 */
#pragma once
// The factor libraries' services with answers a test sets one by one; what
// it leaves unset behaves as an interactive file-mode workstation without a
// database. Hand it to a library (CDFLDoc::SetServices) or its template.
#include <QString>

#include <functional>
#include <string>

#include "FactorLibraryServices.h"

namespace qs::test {

class TestFactorLibraryServices : public qs::factors::FactorLibraryServices {
public:
    std::function<int()> fileMode;
    std::function<void(int)> setFileMode;
    std::function<int()> applicationMode;
    std::function<bool()> showTableId;
    std::function<int()> enterMoves;
    std::function<std::string()> profilePath;
    std::function<std::string()> logFilePath;
    std::function<void()> batchContinue;
    qs::factors::IFactorLibraryStore* store = nullptr;
    std::function<bool(QString&, QString&)> askNameAndDescription;
    QString filesPath;

    // Returns 1 when fileMode is unset. SetFileMode never feeds this value back; a test that wants
    // the two linked must wire both functions.
    int FileMode() const override { return fileMode ? fileMode() : 1; }
    void SetFileMode(int mode) override {
        if (setFileMode) setFileMode(mode);
    }
    int ApplicationMode() const override { return applicationMode ? applicationMode() : 0; }
    bool ShowTableId() const override { return showTableId && showTableId(); }
    int EnterMoves() const override { return enterMoves ? enterMoves() : 0; }
    std::string ProfilePath() const override { return profilePath ? profilePath() : std::string(); }
    std::string LogFilePath() const override { return logFilePath ? logFilePath() : std::string(); }
    QString FilesPath() const override { return filesPath; }
    void BatchContinue() override {
        if (batchContinue) batchContinue();
    }
    qs::factors::IFactorLibraryStore* Store() const override { return store; }
    // Reports only whether a callback is set, which lets code under test choose whether to ask.
    bool AsksNameAndDescription() const override { return askNameAndDescription != nullptr; }
    bool AskNameAndDescription(QString& name, QString& description) override {
        // With no callback the answer is true and name and description stay as they were, so the
        // caller goes on as if the user had accepted.
        return !askNameAndDescription || askNameAndDescription(name, description);
    }
};

}  // namespace qs::test
