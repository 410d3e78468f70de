#pragma once
// What the factor-library documents and views need of the program around
// them, handed to each document by its template (CFactorLibraryTemplate);
// the views reach it through their document. Tests hand their own.
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class CFSLib;
class CProject;
class IKDVDatabaseManager;

namespace qs::factors {

// The library's records in the enterprise database, reached through a
// database manager. The enterprise layer provides one; a file workstation
// has none, and a library can then not be bound to a database manager.
class IFactorLibraryStore {
public:
    virtual ~IFactorLibraryStore() = default;
    // Binds the library to the manager; negative on failure.
    virtual long InitProjectWithDBManager(CFSLib& library, IKDVDatabaseManager* manager) = 0;
    virtual bool GetDFLfromDB(CFSLib& library, const std::string& name) = 0;
    virtual bool LoadFactorSetsFromDB(CFSLib& library, long id) = 0;
    virtual bool InsertDFLinDB(CFSLib& library, long* id, long userId, const std::string& name) = 0;
    virtual bool UpdateDFLinDB(CFSLib& library, long id, const std::string& name) = 0;
    virtual bool StoreFactorSetsToDB(CFSLib& library, long id) = 0;
    // Whether the logged-in user holds the right on the category; false
    // when the question itself failed.
    virtual bool CheckUserRight(int category, int right, int& answer) = 0;
    // Drops from every set the rows of user-defined factors the project no
    // longer holds; changed tells whether any set changed.
    virtual bool CleanupUdSdfsInEachFactorSet(CFSLib& library, CProject* project, bool& changed) = 0;
    virtual long LoggedInUserId() = 0;
    // The stored user-defined objects that a library opened while no project
    // is open offers (ObjectDefinition.h), as the manager keeps them: 0 read,
    // 1 the manager knows no template to take them from, negative on failure.
    virtual long UserDefinedFactorObjects(IKDVDatabaseManager* manager,
                                          std::vector<std::vector<std::uint8_t>>& definitions) = 0;
};

// The program's side of the factor libraries. This base class is an
// interactive file-mode workstation with default settings and no database.
class FactorLibraryServices {
public:
    virtual ~FactorLibraryServices() = default;
    // The program's file-mode flag: 1 while projects live in files.
    virtual int FileMode() const { return 1; }
    virtual void SetFileMode(int /*mode*/) {}
    // The program's mode value (automation runs set it).
    virtual int ApplicationMode() const { return 0; }
    // "Show Table ID#": exhibit lists show labels with table numbers.
    virtual bool ShowTableId() const { return false; }
    // "Enter Moves" of the workstation settings (4: Enter does not move down).
    virtual int EnterMoves() const { return 0; }
    // The profile holding section "Settings" (for "DFL decimals").
    virtual std::string ProfilePath() const { return {}; }
    // The program's log file (failures under automation and database mode).
    virtual std::string LogFilePath() const { return {}; }
    // The "Files Path" setting (a new library is first saved there).
    virtual QString FilesPath() const { return {}; }
    // The program's batch step goes on (database mode).
    virtual void BatchContinue() {}
    // The database side of the library; null on a file workstation.
    virtual IFactorLibraryStore* Store() const { return nullptr; }
    // Asks for the name and description a library is saved under in the
    // database (starting from the texts given); false when cancelled.
    // Without the question the texts stand as given.
    virtual bool AsksNameAndDescription() const { return false; }
    virtual bool AskNameAndDescription(QString& /*name*/, QString& /*description*/) { return true; }

    // A line of the log file: a line feed, the local time ("%X"), two blanks
    // and the text.
    void AppendLogLine(const QString& text) const;
    // The kernel-failure report: a message box while the main window is
    // visible; under automation (or in database mode) also a time-stamped
    // line in the log file and the kernel's error flag.
    void ReportFailure(const QString& text) const;
};

// The services of a library without a program around it.
FactorLibraryServices& NoFactorLibraryServices();

}  // namespace qs::factors
