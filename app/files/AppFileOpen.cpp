// The file services' side of project files: opening by extension, the one
// project-file chooser, New, Open, Close All, and the project document's
// hooks into the program.
#include "files/FileServices.h"
#include "FactorLibraryServices.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPrinter>
#include <QVBoxLayout>

#include "files/CConvertPC5Dlg.h"
#include "CMultiFileDialogUnlimited.h"
#include "dialogs/ProjectDialogs.h"
#include "CDocTemplate.h"
#include "CFrameWnd.h"
#include "core/AppState.h"
#include "frames/CMainFrame.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CView.h"
#include "WindowMessages.h"
#include "startup/WorkstationSettings.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "ProjectFileNames.h"
#include "QsCommandIds.h"
#include "projectservices/ProjectServices.h"
#include "ViewSettings.h"
#include "frames/CBusyDialog.h"
#include "frames/CChildFrame.h"
#include "frames/StatusProgress.h"
#include "frames/StatusWindow.h"
#include "navigator/CPrjListView.h"
#include "navigator/CPrjTreeView.h"
#include "navigator/CTreeFrame.h"

namespace {

// Compared against the extraFlags of ChooseProjectFiles to decide whether the chosen files go to
// the path list or to the file name.
constexpr DWORD kOfnAllowMultiSelect = 0x200;
constexpr DWORD kOfnFileMustExist = 0x1000;

// Ids not listed give an empty title. With id 0, ChooseProjectFiles replaces the title with the
// passed name.
QString ChooserTitle(UINT id) {
    switch (id) {
    case 61440: return QStringLiteral("Open");
    case 61441: return QStringLiteral("Save As");
    case 61444: return QStringLiteral("Save Copy As");
    case 33091: return QStringLiteral("Export to...");
    default: return QString();
    }
}

// Returns empty when the template is null or either string is missing or empty, and the chooser
// then adds no entry. The name "Projects" with extension ".qsp" gives "Projects (*.qsp)".
QString TemplateFilter(CDocTemplate* tmpl) {
    QString name, ext;
    if (tmpl == nullptr || !tmpl->GetDocString(name, CDocTemplate::filterName) ||
        !tmpl->GetDocString(ext, CDocTemplate::filterExt) || name.isEmpty() || ext.isEmpty())
        return QString();
    // Qt reads the pattern from the parentheses of the display name.
    return name.contains(QLatin1Char('(')) ? name : name + QStringLiteral(" (*") + ext + QLatin1Char(')');
}

// Two open projects never share a name: the navigator, the window titles
// and the lists of open projects tell them apart by it.
QString SameNameRefusal(const QString& path, const CProjectDoc& namesake) {
    // An unsaved namesake has no path, so its title is shown instead.
    const QString where = namesake.GetPathName().isEmpty() ? namesake.GetTitle() : namesake.GetPathName();
    return QStringLiteral("Cannot open %1:\nthe open project %2 has the same name.\n\nClose that project first, or "
                          "give one of the files another name.")
        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(where));
}

}  // namespace

// The New File choice: the project template's new-file name and the factor
// library's, the first selected.
class CNewFileDlg : public QDialog {
public:
    // The order of the names fixes the rows: row 0 is the project, row 1 the library, and
    // OnFileNewChoice relies on that.
    explicit CNewFileDlg(const QStringList& names, QWidget* parent = nullptr) : QDialog(parent) {
        setWindowTitle(QStringLiteral("New File"));
        auto* layout = new QVBoxLayout(this);
        m_list = new QListWidget(this);
        m_list->addItems(names);
        m_list->setCurrentRow(0);
        layout->addWidget(m_list);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);  // as OK
        layout->addWidget(buttons);
    }
    QListWidget* List() const { return m_list; }
    // Returns -1 when no row is current.
    int Selected() const { return m_list->currentRow(); }

private:
    QListWidget* m_list;
};

namespace qs::app {

namespace {
// The most recently constructed FileServices. The capture-less lambdas of BindProjectServices
// reach the services through it on every call.
FileServices* g_running = nullptr;
}

FileServices::FileServices(FilesHost& host) : m_host(host) { g_running = this; }

// The pointer is cleared only if it still points here, so destroying an older instance never
// unsets a newer one.
FileServices::~FileServices() {
    if (g_running == this) g_running = nullptr;
}

FileServices* FileServices::Running() { return g_running; }

void FileServices::Bind() {
    // New Window and Resize Window of the object frames.
    CChildFrame::SetOpenNewObjectFrame([](CDocument* document, CChildFrame* oldFrame) {
        auto* project = dynamic_cast<CProjectDoc*>(document);
        return project != nullptr && project->OpenNewObjectFrame(oldFrame) != nullptr;
    });
}

// Opening is false, so the chooser lists only the template's own filter(s), without the "all
// files" and per-version entries.
bool FileServices::ChooseSaveFile(QString& name, unsigned titleId, unsigned flags, CDocTemplate* tmpl) {
    return ChooseProjectFiles(name, titleId, flags, false, tmpl, nullptr);
}

bool FileServices::SaveTemplateAs(QString& name, QString& description) {
    CSaveTemplateAsDlg dialog(name, description);
    // Name and description change only when the dialog ends with OK.
    if (dialog.DoModal() != IDOK) return false;
    name = dialog.m_strName;
    description = dialog.m_strDescription;
    return true;
}

// After a save, later choosers start in this folder.
void FileServices::SavedInto(const QString& folder) {
    m_lastProjectFolder = folder;
    m_bFolderNotChosen = false;
}

// The window lives as long as any copy of the returned pointer. The last copy's deleter moves the
// position to its upper mark, destroys the window and frees it. Null is returned when the dialog
// cannot be created.
std::shared_ptr<void> FileServices::OpenBusyWindow(const QString& title, const QString& message) {
    auto busy = std::make_unique<CBusyDialog>();
    if (!busy->Create(m_host.MainFrame(), false)) return nullptr;
    busy->setWindowTitle(title);
    busy->SetMessage(message);
    busy->SetPosLower();
    return std::shared_ptr<void>(busy.release(), [](void* p) {
        auto* dialog = static_cast<CBusyDialog*>(p);
        dialog->SetPosUpper();
        dialog->DestroyWindow();
        delete dialog;
    });
}

void FileServices::BindProjectServices() {
    // Flags of the project-file chooser: explorer, file must exist, several
    // files, no read-only box.
    constexpr DWORD kChooseExistingFiles = 0x81204;
    ProjectServicesHost& host = ServicesHost();
    // Succeeds only when the chooser ends with OK and at least one path was chosen. It gives false
    // once no FileServices is running.
    host.chooseProjectFiles = [](const QString& title, const QString& okCaption, QStringList& paths) {
        FileServices* files = Running();
        if (files == nullptr) return false;
        QString name = title;  // title id 0: the chooser takes its title from the name
        return files->ChooseProjectFiles(name, 0, kChooseExistingFiles, true, files->m_host.ProjectTemplate(), &paths,
                                         okCaption) &&
               !paths.isEmpty();
    };
    host.findOpenProject = [](const QString& path) -> CProjectDoc* {
        FileServices* files = Running();
        return files ? dynamic_cast<CProjectDoc*>(files->FindOpenDocument(path, files->m_host.ProjectTemplate()))
                     : nullptr;
    };
    host.findOpenLibrary = [](const QString& path) -> CDocument* {
        FileServices* files = Running();
        return files ? files->FindOpenDocument(path, files->m_host.LibraryTemplate()) : nullptr;
    };
    host.printDefaultList = [] {
        if (FileServices* files = Running()) files->OnFilePrint();
    };
    host.managePrinting = [](CProjectDoc& doc) {
        if (FileServices* files = Running())
            files->OnManagePrinting(files->m_host.Navigator().NavigatorProject() ? nullptr : &doc);
    };
}

// The path is normalized and compared with each document's absolute path. Unsaved documents have
// no path and never match, and a null template finds nothing.
CDocument* FileServices::FindOpenDocument(const QString& path, CDocTemplate* tmpl) const {
    if (tmpl == nullptr) return nullptr;
    const QString full = qs::project::NormalizeOpenPath(path);
    for (CDocument* doc : tmpl->Documents())
        if (!doc->GetPathName().isEmpty() && QFileInfo(doc->GetPathName()).absoluteFilePath() == full) return doc;
    return nullptr;
}

CDocument* FileServices::OpenDocumentFile(const QString& path) {
    using qs::project::OpenKind;
    // Factor libraries are handled apart; predecessor files are first given a new name and
    // conversion options, then they open like projects.
    const OpenKind kind = qs::project::OpenKindOfPath(path);
    if (kind == OpenKind::FactorLibrary) {
        if (CDocument* open = FindOpenDocument(path, m_host.LibraryTemplate())) {
            // An already open library is not opened again. The frame of its first view is
            // activated, when it has views.
            if (!open->Views().empty())
                if (CFrameWnd* frame = open->Views().front()->GetParentFrame()) {
                    frame->ActivateFrame();
                    // The library's window is brought forward together with the program.
                    if (CMainFrame* main = m_host.MainFrame(); main != nullptr && main != frame) main->ActivateFrame();
                }
            return open;
        }
        CDocument* doc = m_host.LibraryTemplate() ? m_host.LibraryTemplate()->OpenDocumentFile(path, TRUE) : nullptr;
        // Failure is reported and null returned; there is no retry.
        if (doc == nullptr) m_host.State().ReportStartupError(QStringLiteral("Error: Open DF Library file failed."), true);
        return doc;
    }

    QString convertedName;
    if (kind == OpenKind::Predecessor) {
        m_host.State().ReportStartupError(QStringLiteral("This is an PLATECRAFT5 file.\nPlease supply a new file path/name so that "
                                          "Quillstone may save the converted file using the new format."),
                           true);
        convertedName = qs::project::SuggestedConvertedName(path);
        // Loops until the user picks a name that no open project uses, or cancels, which abandons
        // the open.
        for (;;) {
            if (!m_host.PromptFileName(convertedName, QStringLiteral("Save As"), m_host.ProjectTemplate())) return nullptr;
            if (FindOpenDocument(convertedName, m_host.ProjectTemplate()) == nullptr) break;
            m_host.State().ReportStartupError(QStringLiteral("Cannot save this file the same name as an open Document"), true);
        }
        // Where the predecessor's direct/assumed data go; the conversion reads the choice.
        CConvertPC5Dlg options;
        if (options.DoModal() != IDOK) return nullptr;
    }

    // An already open project is not reopened: it is selected and the navigator is shown. For a
    // predecessor file this check comes after the naming prompts.
    if (CDocument* open = FindOpenDocument(path, m_host.ProjectTemplate())) {
        m_host.Navigator().SelectProject(static_cast<CProjectDoc*>(open));
        m_host.Navigator().ShowNavigator();
        return open;
    }
    if (m_host.ProjectTemplate() == nullptr) return nullptr;
    // Refused when another open project has the same name. The message names the file and that
    // project.
    if (CProjectDoc* namesake = CProjectDoc::OpenProjectOfSameName(m_host.ProjectTemplate(), path)) {
        m_host.State().ReportStartupError(SameNameRefusal(path, *namesake), true);
        return nullptr;
    }
    auto* doc = static_cast<CProjectDoc*>(m_host.ProjectTemplate()->OpenDocumentFile(path, FALSE));
    if (doc == nullptr) return nullptr;
    // A converted predecessor is saved at once under its new name, so the project's path and
    // folder below are those of the new file.
    if (!convertedName.isEmpty()) doc->DoSave(convertedName, TRUE);
    ShowProjectInNavigator(doc);
    // The folder the next chooser starts in.
    m_lastProjectFolder = qs::project::FolderOfPath(doc->GetPathName());
    // Clashing table names are listed by their plain names: the table-number
    // display is off while they are gathered.
    if (CProject* project = doc->GetProject()) {
        // The table-number display is saved and restored around the check, so the project's
        // setting is unchanged afterwards.
        const int showTableId = project->GetShowTableID();
        project->SetShowTableID(0);
        doc->CheckDuplicateTableNames(path.toUpper());
        if (IsStatusWindowVisible())
            if (CMainFrame* main = m_host.MainFrame(); main != nullptr && StatusWindowFrame() != nullptr)
                main->MDIActivate(StatusWindowFrame());
        project->SetShowTableID(showTableId);
    }
    m_bFolderNotChosen = false;
    return doc;
}

void FileServices::ShowProjectInNavigator(CProjectDoc* doc) {
    // A null document is ignored, which lets callers pass the result of a failed open.
    if (doc == nullptr) return;
    // The navigator keeps the project open when its last window closes.
    doc->m_bAutoDelete = FALSE;
    m_host.Navigator().PlaceProject(doc);
}

bool FileServices::ChooseProjectFiles(QString& fileName, UINT titleId, DWORD extraFlags, bool open,
                                        CDocTemplate* tmpl, QStringList* paths, const QString& okCaption) {
    // With id 0 the file name doubles as the title and is then cleared, so the dialog starts with
    // no name selected.
    QString title = ChooserTitle(titleId);
    if (titleId == 0) {
        title = fileName;
        fileName.clear();
    }
    // The name without its extension (only the file name's own).
    QString start = fileName;
    const int dot = start.lastIndexOf(QLatin1Char('.'));
    // Only a dot after the last slash is cut: "C:/a.b/proj.qsp" becomes "C:/a.b/proj", while
    // "C:/a.b/proj" stays as it is (dot at 5, slash at 6).
    if (dot > start.lastIndexOf(QLatin1Char('/'))) start.truncate(dot);

    // Any number of files: a selection longer than the dialog's buffer is
    // held by the dialog itself.
    CMultiFileDialogUnlimited dialog(okCaption, open ? TRUE : FALSE, QString(), QString(),
                                     OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | extraFlags, QString(), m_host.MainWindow());
    dialog.m_ofn.lpstrTitle = title;

    // For opening, the order is: all Quillstone files, the template filter(s), each numbered
    // version, PLATECRAFT5 files, then all files.
    QStringList filters;
    if (open) filters << QStringLiteral("All Quillstone Files (*.qs?)");
    if (tmpl != nullptr) {
        if (const QString f = TemplateFilter(tmpl); !f.isEmpty()) filters << f;
    } else {
        if (const QString f = TemplateFilter(m_host.ProjectTemplate()); !f.isEmpty()) filters << f;
        if (const QString f = TemplateFilter(m_host.LibraryTemplate()); !f.isEmpty()) filters << f;
    }
    if (open) {
        for (const char* g : {"1", "2", "3", "4", "5"})
            filters << QStringLiteral("Quillstone Files (*.qs%1)").arg(QLatin1String(g));
        // PLATECRAFT5 files are offered only to the project chooser or the general one, since only
        // projects can be converted from them.
        if (tmpl == nullptr || tmpl == m_host.ProjectTemplate()) filters << QStringLiteral("PLATECRAFT5 Files (*.pc5)");
        filters << QStringLiteral("All Files (*)");
    }
    dialog.setNameFilters(filters);

    QString folder;
    // A chosen or known last folder wins. Otherwise only the first chooser clears the not-chosen
    // flag and starts in the files path, and that only for a null, project or library template or
    // during a batch run.
    if (!m_bFolderNotChosen || !m_lastProjectFolder.isEmpty()) {
        folder = m_lastProjectFolder;
    } else {
        m_bFolderNotChosen = false;
        if (tmpl == nullptr || tmpl == m_host.ProjectTemplate() || tmpl == m_host.LibraryTemplate() || m_host.State().m_nBatchRunning == 1)
            folder = QString::fromStdString(Settings().filesPath);
    }
    if (!folder.isEmpty()) dialog.setDirectory(folder);
    if (!start.isEmpty()) dialog.selectFile(start);

    // Cancel, or OK with nothing chosen, returns false and leaves fileName and paths unchanged.
    if (dialog.DoModal() != IDOK) return false;
    const QStringList chosen = dialog.ChosenPaths();
    if (chosen.isEmpty()) return false;
    // With multi-select the choice goes to paths only (fileName is left as cleared or given).
    // Otherwise the first chosen file becomes the file name.
    if (extraFlags & kOfnAllowMultiSelect) {
        if (paths) *paths = chosen;
    } else {
        fileName = chosen.front();
    }
    return true;
}

void FileServices::OnFileNewChoice() {
    // A scripting or import-server session wants a project, asking nothing.
    if (m_host.State().m_nAutomationActive) {
        OnFileNewProject();
        return;
    }
    QString project, library;
    if (m_host.ProjectTemplate()) m_host.ProjectTemplate()->GetDocString(project, CDocTemplate::fileNewName);
    if (m_host.LibraryTemplate()) m_host.LibraryTemplate()->GetDocString(library, CDocTemplate::fileNewName);
    CNewFileDlg dialog({project, library}, m_host.MainWindow() ? m_host.MainWindow()->GetWidget() : nullptr);
    if (qs::fw::RunModal(dialog) != IDOK) return;
    // Only row 1 means the library; any other row, even -1, makes a project.
    if (dialog.Selected() == 1) {
        OnFileNewFactorLibrary();
        return;
    }
    OnFileNewProject();
}

CProjectDoc* FileServices::OnFileNewProject() {
    if (m_host.ProjectTemplate() == nullptr) return nullptr;
    // An empty path makes the template create a new, unsaved project, which the navigator then
    // keeps.
    auto* doc = static_cast<CProjectDoc*>(m_host.ProjectTemplate()->OpenDocumentFile(QString(), FALSE));
    if (doc) ShowProjectInNavigator(doc);
    return doc;
}

void FileServices::OnFileNewFactorLibrary() {
    CDocTemplate* libraries = m_host.LibraryTemplate();
    // A missing library template and a failed creation give the same message.
    if (libraries == nullptr || libraries->OpenDocumentFile(QString(), TRUE) == nullptr)
        m_host.State().ReportStartupError(QStringLiteral("Failed to create empty document."), true);
}

void FileServices::OnFileOpenProjects() {
    QString name;
    QStringList paths;
    if (!ChooseProjectFiles(name, 61440, kOfnFileMustExist | kOfnAllowMultiSelect, true, nullptr, &paths)) return;
    // Opening stops at the first file that fails; the files after it are not tried.
    for (const QString& path : paths)
        if (OpenDocumentFile(path) == nullptr) break;
}

void FileServices::OnFileSaveNavigatorProject() {
    CProjectDoc* doc = m_host.Navigator().NavigatorProject();
    if (doc == nullptr) {
        AfxMessageBoxIfVisible(QStringLiteral("There is no project to save: open or select one in the navigator."));
        return;
    }
    doc->DoFileSave();
}

void FileServices::OnCloseAll() {
    if (m_host.ProjectTemplate() == nullptr) return;
    // Closing the projects closes the exhibit the tail-factor program works
    // for, and the program with it: refused as File > Close refuses.
    if (m_host.CheckTailFactorAnalysisOpen()) return;
    // The document list is taken once, before any project is closed.
    const std::vector<CDocument*> docs = m_host.ProjectTemplate()->Documents();
    for (CDocument* d : docs) {
        auto* doc = static_cast<CProjectDoc*>(d);
        m_host.Navigator().SelectProject(doc);
        // The project's own modified state is copied to the document, so SaveModified asks about
        // unsaved project changes.
        if (doc->GetProject() && doc->GetProject()->IsModified()) doc->SetModifiedFlag(TRUE);
        // Cancel at a save prompt stops the whole command; projects already closed stay closed.
        if (!doc->SaveModified()) return;
        bool stop = false;
        if (!m_host.Navigator().RemoveProject(doc)) {
            m_host.State().ReportStartupError(QStringLiteral("Error: CPrjTreeView::RemoveProject\n"), true);
            stop = true;
        }
        // Auto-delete, turned off when the project was placed in the navigator, is turned back on
        // so that closing frees the document.
        doc->m_bAutoDelete = TRUE;
        doc->OnCloseDocument();
        // After a failed removal the project is still closed, and then the command stops.
        if (stop) return;
    }
}

}  // namespace qs::app
