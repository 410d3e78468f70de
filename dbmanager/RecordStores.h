#pragma once
// The record stores of one database project: its template, its profile
// data, its user-defined objects' names and the summary export lists that
// name them. Each works on the project it was made for, through the
// manager's connection; saves of related rows run in one transaction.
//
// Two users saving one record: every record carries ROW_VERSION; a store
// remembers the version it read, an update names it, and an update that
// finds another version changes nothing and fails with the reason in
// GetLastError ("... was changed by another user ..."). Nothing is
// overwritten silently.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "CKDVVantor.h"
#include "ProjectPeriods.h"

class CProject;

namespace qs::db {

class DatabaseManager;

class TemplateStore : public CKDVTemplate {
public:
    TemplateStore(DatabaseManager& manager, CProject& project) : m_manager(manager), m_project(project) {}
    // Another id: its stored version is not known (a record chosen for
    // overwriting), so the next Save does not compare versions. The record
    // this store last read or wrote keeps the version it had then, also
    // when its id comes back after another (a Save As that failed).
    void SetID(long id) override {
        m_id = id;
        m_version = id == m_ownId && id > 0 ? m_ownVersion : -1;
    }
    long GetID() override { return m_id; }
    std::string GetName() override { return m_name; }
    void SetName(const std::string& name) override { m_name = name; }
    std::string GetDescription() override { return m_description; }
    void SetDescription(const std::string& text) override { m_description = text; }
    void SetUserID(long userId) override { m_userId = userId; }
    long GetUserID() const { return m_userId; }
    void SaveProperties() override;
    void RestoreProperties() override;
    bool CheckForTemplateNameInUse(const std::string& name, long& id) override;
    // The project's structure differs from what was last loaded or stored.
    bool HasTemplateChanged() override;
    // What the project is now counts as what was loaded (the user-defined
    // objects a load brings are no change of the user's).
    void Rebaseline();
    // Reads the record of the id into the project (replacing its structure).
    bool Load() override;
    // Updates the stored record of the id (refused when another user changed it).
    bool Save() override;
    // Stores under a new id (newRecord) or the current one; the name must be free.
    bool SaveAs(bool newRecord) override;
    std::string GetLastError() override { return m_error.toStdString(); }

    // What the template's user-defined objects store noted of the database
    // (UdoStore): a save that fails gives it back, so that the next save
    // writes again what this one did not store.
    struct UdoNotes {
        std::map<long, QByteArray> definitions;
        long long count = -1, versions = -1;
    };

private:
    bool Fail(const QString& why);
    bool SaveRecord();
    bool SaveAsRecord(bool newRecord);
    UdoNotes NoteUdos() const;
    void RestoreUdos(const UdoNotes& notes);
    // The record is what this store last read or wrote, at version.
    void Own(int version) {
        m_version = version;
        m_ownId = m_id;
        m_ownVersion = version;
    }
    // Why Save must not write this project over the template: it shows a
    // profile's data at periods of the profile's own (a later quarter),
    // and the template keeps its own periods, serving every profile. Empty
    // when it may.
    QString OtherPeriodsRefusal() const;
    DatabaseManager& m_manager;
    CProject& m_project;
    long m_id = 0;
    std::string m_name, m_description;
    long m_userId = 0;
    int m_version = 0;
    long m_ownId = 0;
    int m_ownVersion = 0;
    QByteArray m_stored;   // the template form last loaded or stored
    QByteArray m_periods;  // its period structure then (PeriodStructure)
    QSStructure m_shape{};  // and its shape
    struct Saved {
        std::string name, description;
        long userId = 0;
    } m_saved;
    QString m_error;
};

class ProfileDataStore : public CKDVData {
public:
    ProfileDataStore(DatabaseManager& manager, CProject& project) : m_manager(manager), m_project(project) {
        Rebaseline();
    }
    // What the project holds now counts as unchanged (a template was loaded).
    void Rebaseline();
    void SetStructID(long structId) override { m_structId = structId; }
    long GetStructID() const { return m_structId; }
    void SetProfile(const std::string& profile) override { m_profile = profile; }
    std::string GetProfile() override { return m_profile; }
    // The profile without a leading separator.
    std::string GetProfileDisplayName() override;
    int GetDBMSType() override;
    double GetEvalDate() override { return m_evalDate; }
    void SetEvalDate(double date) override { m_evalDate = date; }
    // The latest evaluation date stored for the profile and template; false
    // when there is none (GetLastError empty) or it cannot be read (the
    // reason in GetLastError).
    bool SuggestEvalDateWhenNotAvailable(double& date) override;
    bool HasDataChanged() override;
    bool HasStructureChanged() override;
    // Reads the record of profile, date and template into the project.
    bool Load() override;
    // Every write below needs the login's update right and a group query
    // that admits the profile written ("User has no write permissions on
    // profile [...]" when it does not). A record already stored under the
    // profile and date is written over only when this store read or wrote
    // it and nobody changed it since: another user's record is never
    // replaced (the reason in GetLastError), whatever newRecord says.
    //
    // Updates the record it was read from (refused when another user changed it).
    bool Save() override;
    // Stores under the current profile and date: a new record, or the one
    // this store read or wrote under that key.
    bool SaveAs(bool newRecord) override;
    // Stores a copy under another profile; name is the evaluation date as
    // mm/dd/yyyy (empty: this data's date). flag set: refused by the group
    // query (nothing stored, result true, the reason in GetLastError).
    bool SaveDataTo(const std::string& profile, const std::string& name, int& flag) override;
    void SaveProperties() override { m_saved = {m_profile, m_evalDate}; }
    void RestoreProperties() override {
        m_profile = m_saved.profile;
        m_evalDate = m_saved.evalDate;
    }
    std::string GetLastError() override { return m_error.toStdString(); }
    long GetRecordID() const { return m_recordId; }

private:
    bool Fail(const QString& why);
    bool SaveRecord();
    bool SaveAsRecord();
    bool SaveToRecord(const std::string& profile, const std::string& name, int& flag);
    bool Store(const QString& profile, double date, bool keepAsCurrent);
    // The login's update right on profile data (the reason in GetLastError when not).
    bool MayWrite();
    // That right and the group query's word on profile; outside is set when
    // the query does not admit it.
    bool MayWriteProfile(const QString& profile, bool* outside = nullptr);
    DatabaseManager& m_manager;
    CProject& m_project;
    long m_structId = 0;
    std::string m_profile;
    double m_evalDate = -1;
    long m_recordId = 0;
    int m_version = 0;
    // The records this store read or wrote, with the version each had then:
    // the only ones it may write over.
    std::map<long, int> m_known;
    QByteArray m_stored;  // the numbers last loaded or stored
    QByteArray m_shape;   // their shapes
    struct Saved {
        std::string profile;
        double evalDate = -1;
    } m_saved;
    QString m_error;
};

// The user-defined objects of the project's template: their names, and
// their definitions (ObjectDefinition.h), so that an object one analyst
// adds, changes or deletes reaches every project of the template when it
// is loaded, whether or not the template is saved.
class UdoStore : public CKDVUdo {
public:
    UdoStore(DatabaseManager& manager, CProject& project, TemplateStore& templ, ProfileDataStore& data)
        : m_manager(manager), m_project(project), m_template(templ), m_data(data) {}
    // Brings the project's user-defined objects in step with the database:
    // objects it lacks are added, changed ones take the stored definition,
    // and objects the database no longer names go (those a window shows or
    // another table reads stay).
    bool LoadAllUdos() override;
    bool SaveAllUdos() override;
    bool CheckIntegrity() override { return true; }
    // False once another user added, changed or deleted one of the template's objects.
    bool CheckIfLoadedUdosAreUptodate() override;
    bool InsertUdoObjectNames(const std::vector<long>& ids) override;
    bool UpdateUdoObjectNames(const std::vector<long>& ids) override;
    bool DeleteUdoObjectNames(const std::vector<long>& ids) override;
    long GetUdoidFromQsidAndType(long qsid, int type) override;
    bool RetrieveDependentQsidsForExhibitsAndMethods(long id, std::vector<long>& ids,
                                                     std::vector<std::string>& names) override;
    bool EditNamesOfDataObjectsFromProfiles(const std::vector<long>& ids, const std::vector<long>& dependentIds,
                                            const std::string& name) override;
    bool DeleteDataObjectsFromProfiles(const std::vector<long>& ids) override;

    // What it noted of the database, and those notes given back (a
    // template save that stored nothing).
    TemplateStore::UdoNotes Notes() const { return {m_definitions, m_loadedCount, m_loadedVersions}; }
    void Restore(const TemplateStore::UdoNotes& notes) {
        m_definitions = notes.definitions;
        m_loadedCount = notes.count;
        m_loadedVersions = notes.versions;
    }

private:
    bool Upsert(long id);
    // Notes the rows as they are now, to tell another user's change later.
    bool Remember();
    bool ApplyDefinitions();
    DatabaseManager& m_manager;
    CProject& m_project;
    TemplateStore& m_template;
    ProfileDataStore& m_data;
    // The template's rows when last read: their count and the sum of their versions.
    long long m_loadedCount = -1, m_loadedVersions = -1;
    // The definition each object had when last read or written: a
    // definition is written only when the project changed it, so what
    // another user changed meanwhile is not put back.
    std::map<long, QByteArray> m_definitions;
    // Objects whose names were deleted: the project lets them go after the
    // database has, so SaveAllUdos must not name them again meanwhile.
    std::set<long> m_deleted;
};

class SummExportListStore : public CKDVSummExportList {
public:
    explicit SummExportListStore(DatabaseManager& manager) : m_manager(manager) {}
    bool UpdateAllSummaryListsIfUdoNameIsModified(const std::vector<long>& ids,
                                                  const std::vector<std::string>& names) override;
    bool UpdateAllSummaryListsIfUdoIsDeleted(const std::vector<long>& ids) override;
    bool InsertSummExportListRecord(long& newId, long creatorId, const std::string& name,
                                    const std::string& description, const CKDVSummExportListContent& content) override;
    bool UpdateSummExportListRecord(long id, const std::string& name, const std::string& description,
                                    const CKDVSummExportListContent& content) override;
    bool GetSummExportListByName(const std::string& name, long& id, long& creatorId, std::string& description,
                                 CKDVSummExportListContent& content) override;
    bool GetSummExportListRecord(long id, long& creatorId, std::string& name, std::string& description,
                                 CKDVSummExportListContent& content) override;
    bool DeleteSummExportListRecord(long id) override;
    bool LocateSummExportListByName(const std::string& name, long& id) override;
    bool ListSummExportLists(std::vector<CKDVSummExportListEntry>& entries) override;
    int ScriptsNamingSummExportList(const std::string& name, std::vector<std::string>& scripts) override;
    // Whether a script's text names the list (the rule above).
    static bool ScriptNamesList(const QString& script, const QString& listName);
    std::string GetLastError() override { return m_error.toStdString(); }

private:
    // A statement failed: the manager's reason kept; false.
    bool Failed();
    // Runs a change of several statements in one transaction (joining the
    // caller's): all of it or none; false with the reason kept. stored tells
    // whether the change is there, should the connection go as it commits.
    bool InTransaction(const std::function<bool()>& change, const std::function<long()>& stored = {});
    bool WriteItems(long id, const CKDVSummExportListContent& content);
    bool ReadItems(long id, CKDVSummExportListContent& content);
    bool ReadRecord(const QString& where, const QVariant& key, long& id, long& creatorId, std::string& name,
                    std::string& description, CKDVSummExportListContent& content);
    DatabaseManager& m_manager;
    QString m_error;
};

}  // namespace qs::db
