#pragma once
// The Excel export wizard: one property sheet in which the user chooses the
// tables to export (with their layers), the project files to export them
// from and the presentation. Pages, in order: table selection, file
// selection (only while projects live in files) and options. After OK the
// caller reads the selection (the table page's), the file list
// (GetExportFileList, which settles every workbook path and asks about the
// ones that exist or were chosen twice) and the option bits
// (GetOptionFlags).
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "CDialog.h"
#include "CPropertySheet.h"
#include "CQSExportTableInfo.h"
#include "KernelTypes.h"

class CProject;
class CProjectDoc;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
namespace qs::ss {
class SpreadsheetControl;
}

namespace qs::exchange {

// The busy window of an export run: which file and table it is at, and
// whether the user asked to stop.
class ExportBusy {
public:
    virtual ~ExportBusy() = default;
    virtual void Show(const QString& message, int percent) = 0;
    // True once after the user pressed Cancel.
    virtual bool CheckCancel() = 0;
};

// What the wizard needs of the program; unset hooks do without.
struct ExcelExportHost {
    CWnd* mainWindow = nullptr;
    // The navigator's project document, layer and selected object.
    std::function<void(CProjectDoc*& doc, unsigned short& layer, QSID& id)> navigatorSelection;
    // The open project documents, in the program's order.
    std::function<std::vector<CProjectDoc*>()> openDocuments;
    // The project-file chooser ("Select Files", "Select", several files);
    // false on Cancel.
    std::function<bool(QStringList& paths)> chooseProjectFiles;
    std::function<bool(const QString& title)> openStatusWindow;
    std::function<void(const QString& text)> writeStatus;
    // The program's error convention: a message box while the main window
    // shows, a log line in a run without a person.
    std::function<void(const QString& text)> reportError;
    // The status bar's pending text, and one step of the main frame's
    // progress.
    std::function<void(const QString& text)> setStatusMessage;
    std::function<void()> stepProgress;
    // The busy window of the run (null: none).
    std::function<std::unique_ptr<ExportBusy>(const QString& caption)> openBusy;
    // Opens a project file without a window (null when it cannot be
    // opened), and closes what it opened.
    std::function<CProjectDoc*(const QString& path)> openInvisible;
    std::function<void(CProjectDoc* doc)> closeDocument;
    // 1 while projects live in files, 0 in database mode.
    int fileProjects = 1;
    // The navigator's display settings, handed to the kernel's lists.
    int viewEntered = 1, viewCalculated = 1, viewSelected = 0;
    // Selection files open in filesPath until a project file was opened or
    // saved, then in that file's folder.
    QString filesPath;
    bool useFilesPath = true;
    QString lastProjectFolder;
    bool mainWindowVisible = false;
    // The print fields' expansion for a project's header and footer texts
    // (the whole "&[Name]" given), and the box for the exporter's messages.
    std::function<QString(const QString& field, CProjectDoc* doc)> expandPrintField;
    std::function<void(const QString& text, unsigned type)> showMessage;
};

}  // namespace qs::exchange

// One project file of the export: its document when open, its title, its
// full path and the workbook it goes to.
struct CQSExpFileInfo {
    CProjectDoc* m_pDoc = nullptr;
    QString m_strTitle;
    QString m_strPath;
    QString m_strWorkbookPath;
};

class CQSExportTablePage : public CPropertyPage {
public:
    static constexpr UINT kTemplateId = 285;
    enum : int {
        IDC_LAYER = 1256, IDC_SELECT_TABLE = 1257, IDC_SELECT_ALL = 1258, IDC_DESELECT = 1259, IDC_DESELECT_ALL = 1260,
        IDC_MOVE_UP = 1261, IDC_MOVE_DOWN = 1262, IDC_OPEN = 1263, IDC_SAVE_AS = 1264, IDC_SELECTED = 1265,
        IDC_TREE = 1270, IDC_GRID = 1284, IDC_DATA_ONLY = 1285,
    };
    // The categories, one grid tab each.
    static constexpr QSID kCategories[5] = {1000, 5000, 6000, 7000, 9000};

    explicit CQSExportTablePage(qs::exchange::ExcelExportHost& host);
    ~CQSExportTablePage() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;

    // The project whose tables are listed.
    void SetProject(CProject* project, unsigned short layer, QSID selectedId);
    void SelectCategory(int index);
    void SelectNode(QSID node);
    void OnSelectTable();
    void OnSelectAll();
    void OnDeselect();
    void OnDeselectAll();
    void OnMoveUp();
    void OnMoveDown();
    void OnOpen();
    void OnSaveAs();
    // Loads or saves the selection as a selection file (no dialogs); true
    // when it was done.
    bool LoadSelectionFile(const QString& path);
    bool SaveSelectionFile(const QString& path);
    void RedrawList();

    // The grid's rows: its row number, id and name.
    struct GridRow {
        int row = 0;
        QSID id = 0;
        QString name;
        // 8 scalar, 9 array, 10 exhibit, 11 method, 12 report, 13 graph;
        // 6 more for a user table; 0 without data.
        int icon = 0;
    };
    const std::vector<GridRow>& GridRows() const { return m_rows; }
    qs::ss::SpreadsheetControl* Grid() const { return m_grid; }
    QTreeWidget* Tree() const { return m_tree; }
    QTreeWidget* SelectedList() const { return m_list; }
    QComboBox* LayerCombo() const { return m_layer; }
    QCheckBox* DataOnlyBox() const { return m_dataOnly; }

    ExportSelection m_selection;
    int m_nCategory = 0;

private:
    void BuildTree();
    void AddSubGroups(QTreeWidgetItem* parent, QSID node, int depth);
    void FillGrid();
    unsigned short CurrentLayer() const;
    // The grid rows chosen (all: every row).
    std::vector<GridRow> ChosenRows(bool all) const;
    void AddRows(const std::vector<GridRow>& rows);
    std::vector<int> SelectedListRows() const;
    void SelectListRows(const std::vector<int>& rows);
    QString StartFolder() const;

    qs::exchange::ExcelExportHost& m_host;
    CProject* m_pProject = nullptr;
    unsigned short m_presetLayer = 0;
    QSID m_presetId = 0;
    QSID m_currentNode = 0;
    std::vector<GridRow> m_rows;
    QComboBox* m_layer = nullptr;
    QTreeWidget* m_tree = nullptr;
    QTabBar* m_tabs = nullptr;
    qs::ss::SpreadsheetControl* m_grid = nullptr;
    QCheckBox* m_dataOnly = nullptr;
    QTreeWidget* m_list = nullptr;
    bool m_filling = false;
};

class CQSExpFilePage : public CPropertyPage {
public:
    static constexpr UINT kTemplateId = 289;
    enum : int {
        IDC_BROWSE = 1206, IDC_SELECT_ALL = 1258, IDC_DESELECT = 1259, IDC_DESELECT_ALL = 1260, IDC_MOVE_UP = 1261,
        IDC_MOVE_DOWN = 1262, IDC_OPEN_FILES = 1272, IDC_SELECTED_FILES = 1273, IDC_SELECT = 1275,
    };

    explicit CQSExpFilePage(qs::exchange::ExcelExportHost& host);
    BOOL OnInitDialog() override;
    // Leaving the page (or OK) hands the selected list over.
    BOOL OnKillActive() override;
    BOOL OnApply() override;

    void OnSelect();
    void OnSelectAll();
    void OnDeselect();
    void OnDeselectAll();
    void OnMoveUp();
    void OnMoveDown();
    void OnBrowse();
    // Adds browsed paths as Browse does.
    void AddBrowsedFiles(const QStringList& paths);

    QListWidget* OpenList() const { return m_open; }
    QListWidget* SelectedFilesList() const { return m_chosen; }
    // The files chosen so far: the selected list once the page was shown,
    // else what the sheet preset.
    const std::vector<CQSExpFileInfo>& ChosenFiles() const { return m_initialised ? m_selected : m_result; }

    std::vector<CQSExpFileInfo> m_openFiles;
    std::vector<CQSExpFileInfo> m_selected;
    // What the page hands over on close (preset by the sheet).
    std::vector<CQSExpFileInfo> m_result;

private:
    void AddSelected(const CQSExpFileInfo& entry);
    void RedrawSelected(int current);

    qs::exchange::ExcelExportHost& m_host;
    QListWidget* m_open = nullptr;
    QListWidget* m_chosen = nullptr;
};

class CQSExpOptionsPage : public CPropertyPage {
public:
    static constexpr UINT kTemplateId = 290;
    enum : int { IDC_CALENDAR = 1276, IDC_CUMULATIVE = 1277, IDC_INCREMENTAL = 1278, IDC_BOTH = 1279,
                 IDC_CELL_NOTES = 1280 };

    CQSExpOptionsPage();
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;

    int m_bCalendar = 0;
    int m_bCellNotes = 0;
    int m_nPresentation = 0;  // 0 cumulative, 1 incremental, 2 both
};

// What to do with a workbook path that exists or was chosen before in the
// run. DoModal returns 1 Replace, 2 Rename (m_strTo then holds the new
// path), 3 Skip File, 4 Cancel export (also Escape and the close box).
class CQSExpConflictDlg : public CDialog {
public:
    static constexpr UINT kTemplateId = 296;
    enum : int { IDC_STATUS = 1290, IDC_EXPORTING = 1291, IDC_TO = 1292, IDC_REPLACE = 1293, IDC_RENAME = 1294,
                 IDC_SKIP = 1295, IDC_CANCEL_EXPORT = 1296 };
    enum : int { kReplace = 1, kRename = 2, kSkip = 3, kCancelExport = 4 };

    CQSExpConflictDlg(const QStringList& chosen, bool databaseMode, CWnd* pParent = nullptr);
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override { Answer(kCancelExport); }
    void Answer(int code) { EndDialog(kAnswerBase + code); }
    void OnRename();
    // Checks a path for Rename: true when it can be taken; else the status
    // and the "To:" text say why.
    bool CheckTarget(const QString& path);

    QString m_strExporting;
    QString m_strTo;

private:
    static constexpr int kAnswerBase = 100;
    QStringList m_chosen;
    bool m_bDatabase = false;
    QLabel* m_status = nullptr;
    QLabel* m_to = nullptr;
};

class CQSExpSelectionSheet : public CPropertySheet {
public:
    static constexpr const char* kCaption = "Export to Excel file(s) (*.xlsx)";

    CQSExpSelectionSheet(qs::exchange::ExcelExportHost& host, const QString& caption, CWnd* parent = nullptr,
                         UINT firstPage = 0);
    BOOL OnInitDialog() override;

    // OK with no file or no table chosen says which is missing and keeps
    // the sheet open with what was chosen (where the sheet can mend it).
    void OnOK() override;

    int GetOptionFlags() const;
    std::vector<CQSExpFileInfo> GetExportFileList(int& cancelled);
    static QString GetFileNameFromPath(const QString& path);
    const ExportSelection& Selection() const { return m_tablePage.m_selection; }

    CQSExportTablePage m_tablePage;
    CQSExpFilePage m_filePage;
    CQSExpOptionsPage m_optionsPage;

private:
    qs::exchange::ExcelExportHost& m_host;
};

namespace qs::exchange {
// The Excel export command: the wizard, then each file's export into its
// workbook, every outcome in the status window.
void RunExcelExport(ExcelExportHost& host);
}  // namespace qs::exchange
