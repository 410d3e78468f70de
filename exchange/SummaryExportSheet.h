#pragma once
// Manage Summary Export: the sheet with the page that composes and stores
// summary export lists (CSummExpListTblPage) and the page that shows and
// deletes what earlier exports wrote into the export table
// (CSummExpListDBasePage), and the two dialogs of the first page that open
// and store lists.
#include <QString>

#include <map>
#include <vector>

#include "CPropertySheet.h"
#include "CSummExportList.h"
#include "KernelTypes.h"
#include "SummaryExportData.h"

class CProject;
class CProjectDoc;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace qs::db {
class DatabaseManager;
}

// Object kind of summary export lists in the rights tables, and the sheet's result after a save.
inline constexpr int kSummaryExportListKind = 21;
inline constexpr int kSummarySheetSaved = 380;

class CSummaryDlgsPropSheet : public CPropertySheet {
public:
    CSummaryDlgsPropSheet(const QString& caption, CWnd* parent = nullptr, UINT firstPage = 0);
    void SetCurrentList(const QString& name, long id);
    void SetDocument(CProjectDoc* doc) { m_pDoc = doc; }
    // The Save command: rights, then the table page's Save; ends the sheet with 380.
    void OnSave();
    // Whether the user may change lists (file projects always may); tells the user when not.
    bool CheckListPermission(int kind = kSummaryExportListKind);
    QPushButton* SaveButton() const { return m_pSave; }
    void ShowSaveButton(bool on);
    void EnableSave(bool on);

    QString m_strListName;
    long m_lListId = -1;

protected:
    BOOL OnInitDialog() override;

private:
    CProjectDoc* m_pDoc = nullptr;
    QPushButton* m_pSave = nullptr;
};

class CSummExpListTblPage : public CPropertyPage {
public:
    CSummExpListTblPage();
    void SetDocument(CProject* project, CProjectDoc* doc, unsigned short layer);
    // Stores the selection through the save dialog; TRUE when stored.
    BOOL Save();
    // Opens a stored list into the selection.
    void OnOpen();
    BOOL OnSetActive() override;

    CSummExportList m_list;
    // Widgets (tests drive them).
    QComboBox* m_pLayers = nullptr;
    QRadioButton* m_pCategory[4] = {};
    QTreeWidget* m_pTree = nullptr;
    QTreeWidget* m_pAvailable = nullptr;
    QTreeWidget* m_pSelected = nullptr;
    QCheckBox* m_pDataOnly = nullptr;
    QPushButton *m_pSelect = nullptr, *m_pDeselect = nullptr, *m_pDeselectAll = nullptr, *m_pUp = nullptr,
                *m_pDown = nullptr, *m_pOpen = nullptr, *m_pSaveAs = nullptr;

    void SelectTables();
    void DeselectTables();
    void DeselectAll();
    void MoveSelected(int step);
    void FillAvailable();

protected:
    BOOL OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildWidgets();
    void FillTree();
    void UpdateSaveButton();
    void AddSelectedRow(QSID id, const QString& name, int at = -1);
    CSummaryDlgsPropSheet* Sheet() const;
    CProject* m_pProject = nullptr;
    CProjectDoc* m_pDoc = nullptr;
    unsigned short m_nLayer = 1;
    int m_nCategory = 0;
    bool m_bBuilt = false;
};

class CSummExpListDBasePage : public CPropertyPage {
public:
    CSummExpListDBasePage();
    // Whether the export table can be used; false: the page is left out.
    BOOL InitDatabase(CProjectDoc& doc);
    BOOL OnSetActive() override;
    bool Refresh();
    void OnDelete();
    void OnListColumns();

    std::vector<qs::summary::ExportDataEntry> m_entries;
    QTreeWidget* m_pList = nullptr;
    QLabel* m_pCount = nullptr;
    QPushButton *m_pDelete = nullptr, *m_pRefresh = nullptr, *m_pColumns = nullptr;
    QRadioButton *m_pByName = nullptr, *m_pByTime = nullptr;
    QLineEdit* m_pTable = nullptr;
    QString m_strTable;

protected:
    BOOL OnInitDialog() override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowCount();
    void FitColumns();
    qs::db::DatabaseManager* m_pManager = nullptr;
};

class CSelectSummExpListDlg : public CDialog {
public:
    CSelectSummExpListDlg(CProject* project, bool allowOpen, CWnd* parent = nullptr);
    CSummExportList m_list;
    QTreeWidget* m_pLists = nullptr;
    QLineEdit* m_pDescription = nullptr;
    QPushButton *m_pOpen = nullptr, *m_pDelete = nullptr;
    void OnDelete();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void Fill();
    void SelectionChanged();
    CProject* m_pProject;
    bool m_bAllowOpen;
    std::map<long, QString> m_descriptions;
};

class CSaveSummExpListDlg : public CDialog {
public:
    CSaveSummExpListDlg(CProject* project, CWnd* parent = nullptr);
    CSummExportList m_list;
    long m_lEditedId = 0;
    QString m_strEditedName;
    bool m_bReplace = false;
    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pDescription = nullptr;
    QTreeWidget* m_pLists = nullptr;
    QPushButton* m_pSave = nullptr;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CProject* m_pProject;
    std::map<long, QString> m_descriptions;
};

// Manage Summary Export for a document: the table page, and the data page
// when the application works on profile data or templates (modes 1 to 3)
// and the export table can be used.
void ShowManageSummaryExport(CProjectDoc& doc);
