#pragma once
// Print lists kept as records of the enterprise database: a name, a
// description, the owner group and the list's body as a blob (the version
// "03.001" as an archive string, then the body exactly as in a ".lst" file).
// The same list reads and writes ".lst" files too, so a list moves between
// file and database. Records are reached through the project's
// CKDVPrintList; printing numbers each job from the database's counter.
#include <QDialog>

#include <cstdint>
#include <vector>

#include "CDialog.h"
#include "CPrintList.h"

class CKDVPrintList;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class CEnterprisePrintList : public CPrintList {
public:
    static constexpr const char* kBlobVersion = "03.001";

    CEnterprisePrintList(CProjectDoc* document, qs::print::PrintContext& context);
    CEnterprisePrintList(const CEnterprisePrintList&) = default;

    BOOL edit() override;
    // FALSE when the list is not there, or could not be read (the reason
    // told: readFailed() is then true).
    BOOL loadByName(const QString& name) override;
    BOOL loadById(long id) override;
    bool readFailed() const { return m_bReadFailed; }
    BOOL open() override;
    BOOL save() override;
    BOOL saveAs() override;
    std::unique_ptr<CPrintList> clone() const override;
    BOOL canModify() override;
    // Prints under the title of printJobTitle with the next job number.
    BOOL print() override;
    // The database open dialog: the chosen list's name, empty on Cancel.
    QString chooseToOpen() override;

    // ---- records
    // A new record of the list (the owner group the login's): its id, 0 when refused.
    long CreatePrintList(const QString& name, const QString& description);
    BOOL UpdatePrintList(long id, const QString& name, const QString& description);
    // FALSE, nothing deleted, while scripts print the list (the user is told which).
    BOOL DeletePrintList();
    long GetPrintListID(const QString& name);
    BOOL IsUsedByScripts();
    BOOL saveToDatabase(long id, const QString& name, const QString& description);

    // The blob: stores the list into bytes, or loads it from them (FALSE,
    // the list unchanged, when the bytes are not a print list blob).
    BOOL ProcessPrintListBlob(std::vector<std::uint8_t>& bytes, bool loading);

    // The document's title kept to letters and digits, cut to 26 characters
    // keeping a trailing run of digits, then the suffix.
    static QString printJobTitle(const QString& title, const QString& suffix);

    long recordId() const { return m_nRecordId; }
    bool isRecord() const override { return m_nRecordId >= 1; }
    void setRecordId(long id) { m_nRecordId = id; }
    const QString& description() const { return m_strDescription; }
    void setDescription(const QString& text) { m_strDescription = text; }
    long ownerGroup() const { return m_nOwnerGroup; }
    const QString& blobVersion() const { return m_strBlobVersion; }

    // The record store of the document's project; null without one.
    CKDVPrintList* Store() const;

private:
    // The Save Print List As dialog: record id (-1 on Cancel), name, description.
    long askNameAndDescription(QString& name, QString& description);
    void Report(const QString& text) const;

    QString m_strDescription;
    long m_nRecordId = 0;
    long m_nOwnerGroup = 0;
    QString m_strBlobVersion;
    int m_nLoaded = 0;
    bool m_bReadFailed = false;
};

// "Select a Print List...": the stored lists with their descriptions; Open
// (when the list may be changed, or the application's mode allows it) and
// Delete.
class CPrintListOpenDlg : public CDialog {
public:
    enum { IDC_LIST = 1505, IDC_DESCRIPTION = 1504, IDC_DELETE = 1507 };
    explicit CPrintListOpenDlg(CEnterprisePrintList* list, bool mayOpen, QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDelete();
    QTreeWidget* List() const { return m_pList; }

    QString m_strName;
    long m_nRecordId = 0;

private:
    void ShowSelected();
    CEnterprisePrintList* m_pPrintList;
    bool m_bMayOpen;
    QTreeWidget* m_pList;
    QPlainTextEdit* m_pDescription;
    QPushButton* m_pOpen;
    QPushButton* m_pDelete;
};

// "Save Print List As": a name (50 characters) and a description (255),
// the stored lists to pick a name from; an existing other list is replaced
// only when the user agrees and may write it.
class CPrintListSaveAsDlg : public CDialog {
public:
    enum { IDC_NAME = 1466, IDC_DESCRIPTION = 1467, IDC_LIST = 1508, IDC_SAVE = 1649 };
    explicit CPrintListSaveAsDlg(CEnterprisePrintList* list, QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    QLineEdit* Name() const { return m_pName; }
    QPlainTextEdit* Description() const { return m_pDescription; }

    long m_nRecordId = 0;
    QString m_strName;
    QString m_strDescription;

private:
    CEnterprisePrintList* m_pPrintList;
    QLineEdit* m_pName;
    QPlainTextEdit* m_pDescription;
    QTreeWidget* m_pList;
    QPushButton* m_pSave;
};
