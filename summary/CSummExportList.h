#pragma once
// A summary export list: a named, stored selection of project tables (ids
// with their layers, 0 for every layer, and names) for the summary export.
// Lists live in the enterprise database of the active project, reached
// through its facade's list store (CKDVSummExportList). Every operation
// answers 0 without doing anything when there is no project, facade or
// store; none shows a message except the in-use refusal of Delete.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "CObject.h"
#include "KernelTypes.h"

class CProject;
class CArchive;

class CSummExportList {
public:
    CSummExportList();

    // Where the operations find the active project (the application sets
    // it); SetProject names one for this list instead.
    static std::function<CProject*()>& ActiveProjectSource();
    void SetProject(CProject* project) { m_pProject = project; }

    void Reset();
    long GetSEL_ID() const;
    QString GetSELName() const;
    void GetTables(std::vector<QSID>& ids, QStringList& names) const;

    // 1 when a record was inserted and got an id (m_lSEL_ID), else 0.
    int CreateSummExportList();
    // 1 when the record m_lSEL_ID was rewritten.
    int UpdateSummExportList();
    // By name when m_lSEL_ID is -1, else by id. 1 when it was read; 0 when
    // it was not found (the members stay as they were) or could not be read.
    int LoadSummExportList();
    // 0 when scripts use the list (the user was told) or deleting failed.
    int DeleteSummExportList();
    // 1 when a list of m_strName exists; m_lSEL_ID becomes its id (0: none).
    int FindSummExportListByName();
    // Why the last operation answered 0 when the database failed (busy, a
    // statement that failed); empty when the list was simply not there.
    QString LastError() const { return m_strError; }
    // What a person is told when LoadSummExportList answered 0: the list is
    // not in the database, or it could not be read and why.
    QString LoadFailureText() const;

    QString m_strName;
    QString m_strDescription;
    long m_lCreatorID = 0;
    long m_lSEL_ID = 0;
    std::vector<QSID> m_arrTableIds;
    QStringList m_arrTableNames;
    QString m_strVersion;
    int m_nBlobValue = 0;

    // The list store of the project (null: none).
    class CKDVSummExportList* ListStore() const;
    // Sets the project's summary-export-list change mark.
    void MarkListsChanged() const;

private:
    CProject* Project() const;
    // Keeps the store's reason for the operation that failed; returns 0.
    int Failed(class CKDVSummExportList& store);
    CProject* m_pProject = nullptr;
    QString m_strError;
};

// TRUE when stored scripts refer to the list; the user has been told, with
// the scripts' names. A list whose scripts cannot be read counts as in use
// (and the user is told that): a list a script may need is never deleted
// on a guess.
bool CheckSummExpListInUse(CSummExportList& list);
// How CheckSummExpListInUse tells the user (the application sets it to a
// message box with the exclamation icon; unset: nobody is told).
std::function<void(const QString&)>& SummExportListMessageSink();

// A list name and a number, kept as a pair in archives.
class CSummExpListInfo : public CObject {
    DECLARE_SERIAL(CSummExpListInfo)

public:
    CSummExpListInfo() = default;
    // Name, then the number as a 32-bit value, whole.
    void Serialize(CArchive& ar) override;

    QString m_strName;
    std::int32_t m_nNumber = 0;
};
