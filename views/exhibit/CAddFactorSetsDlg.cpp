/*
 * Lets the user pick development factor sets from a factor library. The library comes from a .dfl
 * file, or, in database mode with a project database, from the library store the services provide.
 * DoModal first loads the library, from a preset m_strFilePath, the database chooser or the file
 * chooser. ListFactorSets then lists its sets and marks each by whether its structure fits the
 * project; the dialog shows only when both steps succeed. OnOK checks that each selected row may
 * be chosen and collects the names in list order into m_chosen. ReportFailure also logs its
 * message in database mode.
 */
#include "CAddFactorSetsDlg.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cerrno>

#include "CArchive.h"
#include "CException.h"
#include "LogText.h"
#include "CFSLib.h"
#include "CFile.h"
#include "CFileDialog.h"
#include "CProject.h"
#include "ExhibitDialogWidgets.h"
#include "ExhibitServices.h"
#include "KernelGlobals.h"
#include "MessageBox.h"
#include "ViewSettings.h"

namespace {

// A value of 1 means projects live in files; any other value counts as database mode.
bool FileMode() { return qs::views::Settings().fileMode == 1; }

// Maps a period length in months to its column word; other lengths show an empty cell.
QString LengthWord(int months) {
    switch (months) {
    case 1: return QStringLiteral("Months");
    case 3: return QStringLiteral("Quarters");
    case 6: return QStringLiteral("Half Years");
    case 12: return QStringLiteral("Years");
    default: return {};
    }
}

// Messages of this dialog that only a visible main window shows.
void Tell(const QString& text) { AfxMessageBoxIfVisible(text, MB_OK); }

}  // namespace

CAddFactorSetsDlg::CAddFactorSetsDlg(qs::views::ExhibitServices& services, CProject* project, int selectionMode,
                                     CWnd* pParent, bool requirePermission, bool acceptAllAllowed)
    : CDialog(kTemplateId, pParent), m_services(services), m_pProject(project), m_nSelectionMode(selectionMode),
      m_bRequirePermission(requirePermission), m_pLibrary(std::make_unique<CFSLib>()) {
    const int mode = m_services.ApplicationMode();
    // Incompatible sets can be accepted only in database mode, when the caller allows it and the
    // application mode is 1, 2 or 3.
    m_bAcceptAll = !FileMode() && acceptAllAllowed && (mode == 1 || mode == 2 || mode == 3);
    setWindowTitle(QStringLiteral("Add Development Factor Sets"));
    auto* layout = new QVBoxLayout(this);
    m_path = new QLabel(QStringLiteral("File path..."), this);
    SetControlId(m_path, IDC_PATH);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_path);
    m_description = new QPlainTextEdit(this);
    SetControlId(m_description, IDC_DESCRIPTION);
    m_description->setReadOnly(true);
    m_description->setMaximumHeight(60);
    layout->addWidget(m_description);
    m_list = new QTreeWidget(this);
    SetControlId(m_list, IDC_LIST);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Factor Set Name"), QStringLiteral("# of Periods"),
                             QStringLiteral("Period Length"), QStringLiteral("First Period")});
    m_list->header()->setSectionsClickable(false);
    // Selection mode 0 lets several sets be chosen at once; any other value allows one.
    m_list->setSelectionMode(selectionMode == 0 ? QAbstractItemView::ExtendedSelection
                                                : QAbstractItemView::SingleSelection);
    // Each column is as wide as twelve 'w's in the list font. The minimum width fits four such
    // columns plus 20 pixels.
    const int width = QFontMetrics(m_list->font()).horizontalAdvance(QStringLiteral("wwwwwwwwwwww"));
    for (int c = 0; c < 4; ++c) m_list->setColumnWidth(c, width);
    m_list->setMinimumWidth(4 * width + 20);
    layout->addWidget(m_list, 1);
    layout->addLayout(qs::views::OkCancelRow(this));
    // A double click acts as OK on the current selection.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

CAddFactorSetsDlg::~CAddFactorSetsDlg() = default;

// Shows the error first. In database mode it then appends the time and the shortened text to the
// log file the services name, and sets gbLogFileContainsError when that append reports success. An
// empty log path skips the log.
void CAddFactorSetsDlg::ReportFailure(const QString& text) {
    AfxMessageBoxIfVisible(text, MB_OK | MB_ICONSTOP);
    if (FileMode()) return;
    const std::string logPath = m_services.LogFilePath();
    if (logPath.empty()) return;
    if (qs::AppendToLogFile(logPath, QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")).toStdString() +
                                         "  " + qs::ShortenLogText(text.toStdString())))
        gbLogFileContainsError = true;
}

bool CAddFactorSetsDlg::LoadFile(const QString& path) {
    // The old library is dropped first, so a failed load leaves none and ListFactorSets returns
    // false.
    m_pLibrary.reset();
    CFile file;
    int error = 0;
    if (!file.Open(path.toStdString(), CFile::modeRead | CFile::shareDenyNone, &error)) {
        // A missing file needs no more words; anything else says what is wrong,
        // in the readers' words where they have more to say than the errno
        // (a save of the file under way, or stopped half way).
        QString text = QStringLiteral("File %1 could not be opened").arg(path);
        if (error != ENOENT)
            text += u'\n' + QString::fromStdString(file.OpenFailure().empty() ? FileErrorSentence(error)
                                                                               : file.OpenFailure());
        ReportFailure(text);
        return false;
    }
    // The archive is read into a new library, which replaces m_pLibrary only when the whole
    // archive loads.
    auto library = std::make_unique<CFSLib>();
    try {
        CArchive ar(&file, CArchive::load, 4096);
        library->Serialize(ar);
        ar.Close();
    } catch (const CException& e) {
        // A read error shows the exception's own text in a plain message box and is not logged.
        AfxMessageBox(QString::fromUtf8(e.what()), MB_OK | MB_ICONSTOP);
        return false;
    }
    file.Close();
    m_pLibrary = std::move(library);
    m_strFilePath = path;
    // For a file, the library name is its path.
    m_strLibraryName = path;
    m_strDescription = QString::fromStdString(m_pLibrary->GetDescription());
    m_path->setText(path);
    m_description->setPlainText(m_strDescription);
    return true;
}

bool CAddFactorSetsDlg::ChooseFromFile() {
    // FilesFolderSwitch picks the files folder over the folder last used for a factor library.
    QString folder = m_services.FilesFolderSwitch() ? m_services.FilesPath() : m_services.LastFactorLibraryFolder();
    QString chosen;
    // Uses the services' chooser when one is offered; otherwise the framework's open dialog,
    // limited to existing .dfl files.
    if (m_services.OffersLibraryFileChooser()) {
        chosen = m_services.ChooseLibraryFile(QStringLiteral("Select DF Library"), folder);
    } else {
        CFileDialog dialog(TRUE, QStringLiteral("dfl"), QStringLiteral("*.dfl"), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                           QStringLiteral("Factor Library (*.dfl)|*.dfl||"), this);
        dialog.m_ofn.lpstrTitle = QStringLiteral("Select DF Library");
        dialog.m_ofn.lpstrInitialDir = folder;
        if (dialog.DoModal() == IDOK) chosen = dialog.GetPathName();
    }
    // A cancelled chooser, or a name not ending in .dfl in any letter case, ends quietly with
    // false.
    if (chosen.isEmpty() || chosen.right(4).compare(QStringLiteral(".dfl"), Qt::CaseInsensitive) != 0) return false;
    if (!LoadFile(chosen)) return false;
    // The folder is remembered only after a successful load.
    m_services.SetLastFactorLibraryFolder(QFileInfo(chosen).absolutePath());
    return true;
}

bool CAddFactorSetsDlg::ChooseFromDatabase() {
    // DoModal calls this only after finding a store.
    qs::views::IExhibitLibraryStore* store = m_services.Store();
    std::vector<qs::views::IExhibitLibraryStore::LibraryRecord> records, usable;
    if (!store->ListLibraries(records)) {
        ReportFailure(QStringLiteral("The Library names could not be loaded"));
        return false;
    }
    // Records with a negative id are left out of the choice.
    for (const auto& r : records)
        if (r.id >= 0) usable.push_back(r);
    if (usable.empty()) {
        Tell(QStringLiteral("No Factor Library found."));
        return false;
    }
    std::string name;
    // When the store's chooser returns false, this ends quietly with no message.
    if (!store->ChooseLibrary(usable, name)) return false;
    if (name.empty()) {
        Tell(QStringLiteral("The library must have a name"));
        return false;
    }
    m_pLibrary = std::make_unique<CFSLib>();
    if (!store->GetDFLfromDB(*m_pLibrary, name)) {
        Tell(QStringLiteral("The library %1 is not found").arg(QString::fromStdString(name)));
        return false;
    }
    // Permission is checked only when the caller asked for it and in database mode, against the
    // loaded library's id.
    if (m_bRequirePermission && !FileMode() && !store->CheckPermission(m_pLibrary->GetID())) {
        AfxMessageBox(QStringLiteral("You have not been granted permission to perform this task on this component.\nSee "
                                     "component's Access Properties for more information."),
                      MB_OK);
        return false;
    }
    m_strLibraryName = QString::fromStdString(name);
    // A database library goes by its name where a file shows its path.
    m_path->setText(m_strLibraryName);
    m_strDescription = QString::fromStdString(m_pLibrary->GetDescription());
    m_description->setPlainText(m_strDescription);
    // A library without sets has none to offer.
    if (!store->LoadFactorSetsFromDB(*m_pLibrary, m_pLibrary->GetID()) || m_pLibrary->GetCount() == 0) {
        Tell(QStringLiteral("No factor sets found in DFL %1 \n").arg(QString::fromStdString(name)));
        return false;
    }
    return true;
}

INT_PTR CAddFactorSetsDlg::DoModal() {
    bool opened = false;
    // A path the caller set before DoModal is loaded at once, with no chooser. The database is
    // used only with a project that has a database manager, in database mode and with a store;
    // otherwise the file chooser opens.
    if (!m_strFilePath.isEmpty()) {
        opened = LoadFile(m_strFilePath);
        if (opened) m_services.SetLastFactorLibraryFolder(QFileInfo(m_strFilePath).absolutePath());
    } else if (m_pProject != nullptr && m_pProject->GetDBManager() != nullptr && !FileMode() &&
               m_services.Store() != nullptr) {
        opened = ChooseFromDatabase();
    } else {
        opened = ChooseFromFile();
    }
    // If nothing loaded or no sets could be listed, DoModal returns IDCANCEL and the dialog never
    // shows.
    if (!opened || !ListFactorSets()) return IDCANCEL;
    return CDialog::DoModal();
}

BOOL CAddFactorSetsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_list->setFocus();
    return TRUE;
}

bool CAddFactorSetsDlg::ListFactorSets() {
    m_list->clear();
    if (m_pLibrary == nullptr) return false;
    std::uint16_t numDev = 0, firstAge = 0;
    PRDLENGTH devLength{};
    // Without a project the development values stay 0, and every set counts as fitting.
    if (m_pProject != nullptr) m_pProject->GetInfoDevPrd(numDev, devLength, firstAge);
    QSStringArray names;
    m_pLibrary->GetFactorSetNames(names);
    QStyle* style = m_list->style();
    for (const std::string& name : names) {
        CFactorSet* set = nullptr;
        // A listed name whose set cannot be fetched stops the whole list with a reported failure.
        m_pLibrary->GetFactorSet(name, set);
        if (set == nullptr) {
            ReportFailure(QStringLiteral("Error: While displaying Factor sets\n"));
            return false;
        }
        const bool fits = m_pProject == nullptr ||
                          set->CanAdjustSize(numDev, devLength, firstAge, 0, 0, m_strPurpose.isEmpty() ? 1 : 0);
        auto* item = new QTreeWidgetItem;
        item->setText(0, QString::fromStdString(name));
        item->setText(1, QString::asprintf("%d", set->GetNumDevPrds()));
        item->setText(2, LengthWord(int(set->GetDevPrdLength())));
        item->setText(3, QString::asprintf("%d", set->GetFirstDevPrdLength()));
        // There are three states: the set fits (apply icon), it is accepted though it does not fit
        // because m_bAcceptAll is set (warning icon), or it is refused (cancel icon). UserRole
        // holds 1 when the row may be chosen, and UserRole + 1 keeps the image kind.
        const int image = fits ? kImageCompatible : (m_bAcceptAll ? kImageAccepted : kImageIncompatible);
        item->setData(0, Qt::UserRole, fits || m_bAcceptAll ? 1 : 0);
        item->setData(0, Qt::UserRole + 1, image);
        item->setIcon(0, style->standardIcon(image == kImageCompatible   ? QStyle::SP_DialogApplyButton
                                             : image == kImageAccepted ? QStyle::SP_MessageBoxWarning
                                                                       : QStyle::SP_DialogCancelButton));
        if (!fits) item->setToolTip(0, QStringLiteral("The structure of this factor set does not fit the project."));
        m_list->addTopLevelItem(item);
    }
    // Rows are sorted by name, so list order is alphabetical.
    m_list->sortItems(0, Qt::AscendingOrder);
    return true;
}

void CAddFactorSetsDlg::OnOK() {
    m_chosen.clear();
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // The selection comes in click order, so rows are put back in list order, which gives m_chosen
    // its names in name order.
    std::vector<QTreeWidgetItem*> rows(selected.begin(), selected.end());
    std::sort(rows.begin(), rows.end(), [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return m_list->indexOfTopLevelItem(a) < m_list->indexOfTopLevelItem(b);
    });
    // One row that may not be chosen refuses the whole OK. Its name is given, the dialog stays
    // open and nothing is chosen.
    for (QTreeWidgetItem* item : rows)
        if (item->data(0, Qt::UserRole).toInt() == 0) {
            Tell(QStringLiteral("The structure of the Factor Set '") + item->text(0) +
                 QStringLiteral("' is not compatible with the project structure."));
            return;
        }
    for (QTreeWidgetItem* item : rows) {
        m_chosen << item->text(0);
        // Each chosen row is removed from the list as its name is collected.
        delete item;
    }
    // With no selection the user is asked to pick a set and the dialog stays open.
    if (m_chosen.isEmpty()) {
        Tell(QStringLiteral("Please select a valid Factor Set."));
        return;
    }
    EndDialog(IDOK);
}
