// The commands on user-defined objects: New runs the table wizard and adds
// what it built, Edit runs it again over the object's definition, Delete
// removes the object once nothing reads it and no window shows it.
#include "CProjectDoc.h"

#include <QMdiSubWindow>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "NavigatorLink.h"
#include "ObjectViewLink.h"
#include "CView.h"
#include "LogText.h"
#include "CCmdUI.h"
#include "CFormula.h"
#include "CKDVVantor.h"
#include "CMDIChildWnd.h"
#include "CMDIFrameWnd.h"
#include "CProject.h"
#include "CTableWizard.h"
#include "DatabaseManager.h"
#include "KernelGlobals.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "DocumentServices.h"
#include "TableDialogs.h"


namespace {

// Keeps the navigator's layer choice when it shows an object.
constexpr unsigned short kAnyLayer = 0xFFFF;

// The boxes that refuse a user-defined change show no icon and appear even
// while the main window is hidden.
void ShowPlainMessage(const QString& text) {
    MessageBox(qs::fw::MainWindow(), text, qs::fw::ApplicationName(), MB_OK);
}

CKDVUdo* UdoStoreOf(const CProject& project) {
    CKDVVantor* vantor = project.GetCKDVVantor();
    return vantor ? vantor->GetUdo() : nullptr;
}

CKDVSummExportList* SummaryListsOf(const CProject& project) {
    CKDVVantor* vantor = project.GetCKDVVantor();
    return vantor ? vantor->GetSummExportList() : nullptr;
}

// The name the database knows an object by: its short name, else its long one.
std::string UserObjectName(const CFormula& object) {
    std::string name = object.GetIDShortName();
    return name.empty() ? object.GetIDLongName() : name;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

QSID WithLayer(QSID id, unsigned short layer) {
    SetIDLayer(id, layer);
    return id;
}

// Arrays are the objects the database's profiles store data of.
bool IsArrayId(QSID id) {
    const int kind = GetIDDOType(id), type = GetIDDataType(id);
    return ((kind == 1 || kind == 2) && (type == 1 || type == 2 || type == 5 || type == 7)) || (kind == 1 && type == 8);
}

bool IsUserKind(QSID id) {
    const int kind = GetIDDOType(DelGraphIDOf(id));
    return kind == 2 || kind == 4 || kind == 6;
}

// The user-defined object Edit and Delete act on: the active object, unless
// the navigator shows the ultimates, whose entries stand for methods.
bool FindActiveUserObject(CProjectDoc& doc, int& category) {
    category = doc.GetActiveObject();
    if (category == CProjectDoc::kCategoryNone || doc.m_nCurrentObjectId == 0 || !doc.IsUserDefinedObject())
        return false;
    auto* main = dynamic_cast<CMDIFrameWnd*>(qs::fw::MainWindow());
    const CView* view = main ? main->GetActiveView() : nullptr;
    return view == nullptr || doc.Services().navigator.CategoryOf(view) != CProjectDoc::kCategoryUltimates;
}

// Update handlers run on every idle pass: they look at the active object
// without changing the document's current one, which windows opening
// meanwhile read.
class KeepCurrentObject {
public:
    explicit KeepCurrentObject(CProjectDoc& doc)
        : m_doc(doc), m_id(doc.m_nCurrentObjectId), m_layer(doc.m_nCurrentLayer) {}
    ~KeepCurrentObject() {
        m_doc.m_nCurrentObjectId = m_id;
        m_doc.m_nCurrentLayer = m_layer;
    }
    KeepCurrentObject(const KeepCurrentObject&) = delete;
    KeepCurrentObject& operator=(const KeepCurrentObject&) = delete;

private:
    CProjectDoc& m_doc;
    QSID m_id;
    std::uint16_t m_layer;
};

// The captions of the windows among views that are one of windows, as the
// Window menu lists them.
QStringList WindowCaptions(const std::vector<CView*>& views, const std::vector<IKernelWindow*>& windows) {
    QStringList captions;
    for (CView* view : views) {
        auto* link = dynamic_cast<qs::project::ObjectViewLink*>(view);
        if (link == nullptr || std::find(windows.begin(), windows.end(), link->KernelWindow()) == windows.end())
            continue;
        CFrameWnd* frame = view->GetParentFrame();
        QString caption;
        if (auto* child = dynamic_cast<CMDIChildWnd*>(frame); child && child->GetSubWindow())
            caption = child->GetSubWindow()->windowTitle();
        if (caption.isEmpty() && frame != nullptr) caption = frame->GetWindowText();
        if (!caption.isEmpty() && !captions.contains(caption)) captions << caption;
    }
    return captions;
}

}  // namespace

// ---------------------------------------------------------------- checks

bool CProjectDoc::CanChangeUserObjects() {
    if (m_pProject == nullptr) return false;
    if (m_pProject->Mode() != RM_DATABASE) return true;
    CKDVUdo* store = UdoStoreOf(*m_pProject);
    if (store != nullptr && !store->CheckIfLoadedUdosAreUptodate()) {
        ShowPlainMessage(QStringLiteral(
            "Another user has made changes to one or more user defined objects.\nYou must exit and return in order to "
            "load the changes made to the user defined objects\nbefore you can make any changes."));
        return false;
    }
    if (m_bUserObjectError != 0) {
        ShowPlainMessage(QStringLiteral(
            "There were errors in previous user defined operations.\nYou must exit and return before you can make any "
            "changes."));
        return false;
    }
    return true;
}

bool CProjectDoc::RunUserObjectTransaction(const std::function<bool()>& storeSteps, const QString& failureText,
                                           bool requireBusyWindow, const std::function<bool()>& finalStep,
                                           const std::function<void()>& undoKernel) {
    // The database holds the change once committed: nothing is left to save.
    m_pProject->SetModifiedFlag(false);
    SetModifiedFlag(FALSE);
    std::shared_ptr<void> busy;
    busy = Services().ui.OpenBusyWindow(QStringLiteral("user defined operation"),
                                        QStringLiteral("Waiting on user defined operation to complete"));
    IKDVDatabaseManager* manager = m_pProject->GetDBManager();
    bool begun = false;
    bool done = busy != nullptr || !requireBusyWindow;
    bool kernelRefused = false;
    if (done) {
        begun = manager != nullptr && manager->BeginTransaction() >= 0;
        done = begun && storeSteps() && CanChangeUserObjects();
        if (done && finalStep) {
            done = finalStep();
            kernelRefused = !done;
        }
        done = done && manager->CommitTransaction() >= 0;
    }
    if (!done) {
        if (begun) manager->RollbackTransaction();
        // Project and database must tell the same story: what the project
        // changed ahead of the database is taken back.
        if (undoKernel) undoKernel();
        if (CKDVUdo* store = UdoStoreOf(*m_pProject)) store->LoadAllUdos();
        if (kernelRefused) return false;  // the kernel's refusal has been reported; the database is as it was
        ReportMessage(failureText);
        m_bUserObjectError = 1;
        return false;
    }
    m_pProject->SetModifiedFlag(false);
    SetModifiedFlag(FALSE);
    m_bUserObjectError = 0;
    return true;
}

bool CProjectDoc::CheckUserObjectPermission(QSID id, unsigned mask) {
    if (m_pProject == nullptr || m_pProject->Mode() != RM_DATABASE) return true;
    // The rights rows of the object itself count besides those of the kind.
    const long udo = GetUdoidFromQsidAndType(long(id), GetIDDOType(id));
    BOOL allowed = FALSE;
    if (!CheckPermission(25, mask, allowed, udo)) {
        ShowPlainMessage(PermissionCheckFailure());
        return false;
    }
    if (!allowed) {
        ShowPlainMessage(QStringLiteral("You have not been granted permission to perform this task on this component.\n"
                                        "See component's Access Properties for more information."));
        return false;
    }
    return true;
}

void CProjectDoc::LogToAnyLog(const QString& text) {
    if (m_pProject != nullptr && m_pProject->Mode() == RM_DATABASE) {
        LogMessage(text);
        return;
    }
    const std::string path = Services().settings.Current().logFilePath;
    if (path.empty()) return;
    qs::AppendToLogFile(path, '\n' + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString() + "  " +
                                  qs::ShortenLogText(text.toStdString()));
}

// ---------------------------------------------------------------- New

void CProjectDoc::OnUpdateNewTable(CCmdUI* ui) {
    KeepCurrentObject keep(*this);
    if (m_pProject == nullptr || GetActiveObject() == kCategoryGraph) {
        ui->Enable(FALSE);
        return;
    }
    ui->Enable(m_pProject->Mode() != RM_DATABASE || gSecAttribs.activeGroup != 0);
}

void CProjectDoc::RunTableWizard(int category) {
    if (m_pProject == nullptr) return;
    if (m_pProject->Mode() == RM_DATABASE && gSecAttribs.activeGroup == 0) {
        ShowPlainMessage(QStringLiteral("You must log in to a group in which you are a member to perform this task."));
        return;
    }
    if (!CanChangeUserObjects()) return;
    CTableWizardPropSheet wizard(m_pProject, category);
    wizard.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    if (wizard.DoModal() != ID_WIZFINISH) return;
    if (!CanChangeUserObjects()) return;
    if (wizard.m_nCategory == kCategoryGraph) {
        ReportMessage(QStringLiteral("Not implemented in this version!"));
        return;
    }
    QSID id = 0;
    if (wizard.AddToProject(id) != 0) {
        ReportMessage(QStringLiteral("Error Creating User Table!"));
        return;
    }
    CKDVUdo* store = m_pProject->Mode() == RM_DATABASE ? UdoStoreOf(*m_pProject) : nullptr;
    std::vector<long> dependents;
    std::vector<std::string> dependentNames;
    if (store != nullptr && (wizard.m_nCategory == kCategoryExhibit || wizard.m_nCategory == kCategoryMethod))
        store->RetrieveDependentQsidsForExhibitsAndMethods(id, dependents, dependentNames);
    m_pProject->SetShowItem(id);
    SetModifiedFlag(TRUE);
    Services().navigator.ShowObject(id, kAnyLayer, this);
    if (m_pProject->Mode() != RM_DATABASE) return;
    RunUserObjectTransaction(
        [&] {
            return store != nullptr && store->InsertUdoObjectNames({long(id)}) &&
                   (dependents.empty() || store->InsertUdoObjectNames(dependents)) && store->SaveAllUdos();
        },
        QStringLiteral("The user defined table could not be saved to the database,\nso it was not created."), true,
        {},
        [&] {
            // A table the database does not know would be lost on the next
            // load: it goes again.
            m_pProject->DeleteObject(id);
            if (m_nCurrentObjectId == id) m_nCurrentObjectId = 0;
            Services().navigator.Refresh();
        });
    if (store != nullptr) store->CheckIntegrity();
}

bool CProjectDoc::ReplicateUserDefinedObject(QSID id) {
    if (m_pProject == nullptr || m_pProject->Mode() != RM_DATABASE) return true;
    CKDVUdo* store = UdoStoreOf(*m_pProject);
    return RunUserObjectTransaction(
        [&] { return store != nullptr && store->InsertUdoObjectNames({long(id)}) && store->SaveAllUdos(); },
        QStringLiteral("The replicated table could not be saved to the database,\nso it was not replicated."), false,
        {}, [&] {
            m_pProject->DeleteObject(id);
            Services().navigator.Refresh();
        });
}

// ---------------------------------------------------------------- Edit

void CProjectDoc::OnUpdateEditTable(CCmdUI* ui) {
    KeepCurrentObject keep(*this);
    int category = kCategoryNone;
    const bool found = FindActiveUserObject(*this, category);
    const bool graph = IsGraphID(m_nCurrentObjectId);
    ui->SetText(graph ? QStringLiteral("R&ename") : QStringLiteral("&Edit"));
    ui->Enable(found && (!graph || Services().tools.OffersGraphRename()));
}

void CProjectDoc::OnEditTable() {
    int category = kCategoryNone;
    if (!FindActiveUserObject(*this, category)) return;
    if (IsGraphID(m_nCurrentObjectId)) {
        RenameGraph(m_nCurrentObjectId);
        return;
    }
    EditUserObject(category, m_nCurrentObjectId);
}

void CProjectDoc::RenameGraph(QSID id) {
    if (m_pProject == nullptr || !Services().tools.OffersGraphRename()) return;
    const QSID graph = DelGraphIDOf(id);
    // The names as they were, should the database refuse the new ones.
    CFormula* kept = m_pProject->FindObject(graph, 0);
    const std::string oldName = kept ? kept->GetIDLongName() : std::string();
    const std::string oldShortName = kept ? kept->GetIDShortName() : std::string();
    const bool projectModified = m_pProject->IsModified();
    const BOOL documentModified = CDocument::IsModified();
    if (!Services().tools.RenameGraph(*this, graph)) return;
    // A database project's graph record carries the name for other users:
    // the project takes the new name only when the record does.
    QString refused;
    if (m_pProject->Mode() == RM_DATABASE) {
        CKDVGraph* graphs = GetGraphStore();
        if (graphs == nullptr || !graphs->UpdateGraph(long(WithLayer(graph, 1)))) {
            const std::string why = graphs != nullptr ? graphs->GetLastError() : std::string();
            refused = QStringLiteral("Graph rename failed.") +
                      (why.empty() ? QString() : QStringLiteral("\n\n") + QString::fromStdString(why));
            if (kept != nullptr) {
                kept->SetIDLongName(oldName);
                kept->SetIDShortName(oldShortName);
            }
            m_pProject->SetModifiedFlag(projectModified);
        }
    }
    if (refused.isEmpty()) SetModifiedFlag(TRUE);
    else SetModifiedFlag(documentModified);
    UpdateAllViews(nullptr, 2);  // an open window of the graph retitles itself
    // The navigator shows the graph's name, with the graph selected.
    Services().navigator.Refresh();
    Services().navigator.ShowObject(graph, kAnyLayer, this);
    if (m_pProject->Mode() != RM_DATABASE) return;
    ShowPlainMessage(refused.isEmpty() ? QStringLiteral("Graph renamed successfully.") : refused);
}

void CProjectDoc::EditUserObject(int category, QSID id) {
    if (m_pProject == nullptr) return;
    if (m_pProject->IsViewed(id) != 0) {
        ShowMessageIfVisible(QStringLiteral("This Table is open!\nClose all its views before editing."));
        return;
    }
    if (m_pProject->Mode() == RM_DATABASE &&
        (!CheckUserObjectPermission(id, qs::db::kPermissionUpdate) || !CanChangeUserObjects()))
        return;
    const bool methodOrReport = category == kCategoryMethod || category == kCategoryReport;
    CTableWizardPropSheet wizard(m_pProject, category, nullptr, methodOrReport ? 2 : 1);
    wizard.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    CFormula* object = nullptr;
    if (m_pProject->BeginEditObject(id, object) != 0 || object == nullptr) {
        ReportMessage(QStringLiteral("Error Editing User Object!(begin)\n"));
        return;
    }
    const bool database = m_pProject->Mode() == RM_DATABASE;
    const std::string oldName = database ? UserObjectName(*object) : std::string();
    // The definition as it was, to put back when the database refuses the edit.
    std::shared_ptr<CFormula> original(database ? object->Clone().release() : nullptr);
    wizard.SetEditObject(object);
    if (wizard.DoModal() != ID_WIZFINISH || (database && !CanChangeUserObjects())) {
        m_pProject->EndEditObject(object, 0, 0);
        return;
    }
    const std::string newName = UserObjectName(*object);
    const bool nameChanged = database && !SameNameIgnoringCase(oldName, newName);
    const int flag = wizard.m_bHasSelectedFactors;
    if (m_pProject->EndEditObject(object, 1, flag) != 0) {
        // The edit is lost: the user hears of it, and the log keeps it in
        // either kind of project.
        const QString text = QStringLiteral("Error Editing User Object!(end)\n");
        ShowMessageIfVisible(text);
        LogToAnyLog(text);
        if (database) gbLogFileContainsError = true;
        return;
    }
    SetModifiedFlag(TRUE);
    Services().navigator.ShowObject(id, kAnyLayer, this);
    if (!database) return;
    SaveEditedUserObject(id, nameChanged, newName, [this, id, original, flag] {
        CFormula* again = nullptr;
        if (m_pProject->BeginEditObject(id, again) != 0 || again == nullptr) return;
        delete again;
        CFormula* restored = original->Clone().release();
        m_pProject->EndEditObject(restored, 1, flag);
        Services().navigator.Refresh();
    });
}

bool CProjectDoc::SaveEditedUserObject(QSID id, bool nameChanged, const std::string& newName,
                                       const std::function<void()>& undoKernel) {
    CKDVUdo* store = UdoStoreOf(*m_pProject);
    if (store == nullptr) return false;
    std::vector<long> dependents;
    std::vector<std::string> dependentNames;
    store->RetrieveDependentQsidsForExhibitsAndMethods(id, dependents, dependentNames);
    CKDVSummExportList* lists = SummaryListsOf(*m_pProject);
    const bool saved = RunUserObjectTransaction(
        [&] {
            if (nameChanged) {
                if (!store->UpdateUdoObjectNames({long(id)})) return false;
                if (!dependents.empty() && !store->UpdateUdoObjectNames(dependents)) return false;
                // The profiles' copies of the name follow (a statement of
                // theirs that fails takes the whole change back).
                store->EditNamesOfDataObjectsFromProfiles({long(WithLayer(id, 1))}, dependents, newName);
                // The summary export lists name the table too: renamed in the
                // same transaction, so no list keeps a name the table lost.
                if (lists != nullptr && (!lists->UpdateAllSummaryListsIfUdoNameIsModified({long(id)}, {newName}) ||
                                         !lists->UpdateAllSummaryListsIfUdoNameIsModified(dependents, dependentNames)))
                    return false;
            }
            return store->SaveAllUdos();
        },
        QStringLiteral("The user defined table could not be saved to the database;\nits edit was taken back."), true,
        {}, undoKernel);
    if (!saved) return false;
    store->CheckIntegrity();
    return true;
}

// ---------------------------------------------------------------- Delete

void CProjectDoc::OnUpdateDeleteTable(CCmdUI* ui) {
    KeepCurrentObject keep(*this);
    int category = kCategoryNone;
    bool enable = FindActiveUserObject(*this, category);
    if (enable && m_pProject->Mode() == RM_DATABASE && IsUserKind(m_nCurrentObjectId)) {
        const long udo = GetUdoidFromQsidAndType(long(m_nCurrentObjectId), GetIDDOType(m_nCurrentObjectId));
        BOOL allowed = FALSE;
        enable = CheckPermission(25, qs::db::kPermissionDelete, allowed, udo) && allowed;
    }
    ui->Enable(enable);
}

void CProjectDoc::OnDeleteTable() {
    int category = kCategoryNone;
    if (!FindActiveUserObject(*this, category)) return;
    DeleteUserObject(category, m_nCurrentObjectId, TRUE);
}

bool CProjectDoc::CanDeleteUserObject(QSID id) {
    if (m_pProject->HasDependents(id)) {
        QSStringArray names;
        m_pProject->GetDependents(id, names);
        QStringList dependents;
        for (const std::string& name : names) dependents << QString::fromStdString(name);
        CDependentsWarningDlg warning(nullptr, dependents);
        warning.DoModal();
        LogMessage(QStringLiteral("This table is used by formulas in other tables!"));
        return false;
    }
    // A graph window drawing the object holds it as much as its own window:
    // the message names the windows, the graph's too, so the user knows
    // which to close.
    std::vector<IKernelWindow*> windows;
    m_pProject->GetViewingWindows(id, windows);
    if (!windows.empty()) {
        QString text = QStringLiteral("This Table is open!\nClose all its views before deleting.");
        const QStringList captions = WindowCaptions(m_views, windows);
        if (!captions.isEmpty()) text += QStringLiteral("\n\nOpen in:\n") + captions.join(QLatin1Char('\n'));
        ShowMessageIfVisible(text);
        LogMessage(text);
        return false;
    }
    return true;
}

void CProjectDoc::DeleteUserObject(int /*category*/, QSID id, BOOL confirm) {
    if (m_pProject == nullptr || !CanDeleteUserObject(id)) return;
    const bool graph = IsGraphID(id);
    if (confirm && AfxMessageBox(graph ? QStringLiteral("Delete Graph?") : QStringLiteral("Delete Table?"),
                                 MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Any project that is not the database's is a file project.
    if (m_pProject->Mode() != RM_DATABASE) {
        if (m_pProject->DeleteObject(id) != 0) {
            ReportMessage(QStringLiteral("Error: CProject::DeleteObject\n"));
            return;
        }
        m_nCurrentObjectId = 0;
        SetModifiedFlag(TRUE);
        Services().navigator.Refresh();
        return;
    }
    if (graph) {
        CKDVGraph* graphs = GetGraphStore();
        if (graphs == nullptr) {
            ShowMessageIfVisible(QStringLiteral("This project keeps no graphs in the database."));
            return;
        }
        // Record and graph go together or not at all.
        bool kernelRefused = false;
        bool done = graphs->StartTransaction() >= 0;
        done = done && graphs->DeleteGraphRecord(WithLayer(id, 1));
        if (done && m_pProject->DeleteObject(WithLayer(id, 0)) != 0) done = false, kernelRefused = true;
        done = done && graphs->Commit() >= 0;
        if (!done) {
            graphs->Abort();
            ReportMessage(kernelRefused ? QStringLiteral("Error: CProject::DeleteObject\n")
                                        : QStringLiteral("The graph could not be deleted from the database."));
            return;
        }
        m_nCurrentObjectId = 0;
        Services().navigator.Refresh();
        return;
    }
    if (!IsUserKind(id)) return;
    if (!CheckUserObjectPermission(id, qs::db::kPermissionDelete) || !CanChangeUserObjects()) return;
    std::vector<long> dependents;
    std::vector<std::string> dependentNames;
    if (CKDVUdo* store = UdoStoreOf(*m_pProject))
        store->RetrieveDependentQsidsForExhibitsAndMethods(id, dependents, dependentNames);
    if (!DeleteUserObjectFromDatabase(id, dependents, dependentNames)) return;
    m_nCurrentObjectId = 0;
    Services().navigator.Refresh();
}

bool CProjectDoc::DeleteUserObjectFromDatabase(QSID id, const std::vector<long>& dependents,
                                               const std::vector<std::string>& /*dependentNames*/) {
    CKDVUdo* store = UdoStoreOf(*m_pProject);
    CKDVSummExportList* lists = SummaryListsOf(*m_pProject);
    const bool allArrays = std::all_of(dependents.begin(), dependents.end(), [](long d) { return IsArrayId(QSID(d)); });
    const bool saved = RunUserObjectTransaction(
        [&] {
            // The summary export lists let the table go in the same
            // transaction: no list names a table the database no longer has.
            return store != nullptr && store->DeleteDataObjectsFromProfiles({long(id)}) &&
                   (dependents.empty() || !allArrays || store->DeleteDataObjectsFromProfiles(dependents)) &&
                   store->DeleteUdoObjectNames({long(id)}) &&
                   (dependents.empty() || store->DeleteUdoObjectNames(dependents)) && store->SaveAllUdos() &&
                   (lists == nullptr || (lists->UpdateAllSummaryListsIfUdoIsDeleted({long(id)}) &&
                                         lists->UpdateAllSummaryListsIfUdoIsDeleted(dependents)));
        },
        QStringLiteral("Error while Deleting User Defined Table"), false,
        // The project lets the table go last, once the database has: a
        // refusal of either leaves both with the table.
        [&] {
            if (m_pProject->DeleteObject(id) == 0) return true;
            ReportMessage(QStringLiteral("Error: CProject::DeleteObject\n"));
            return false;
        });
    if (!saved) return false;
    store->CheckIntegrity();
    return true;
}
