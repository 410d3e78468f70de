// Replicating the current user-defined table or graph into other open
// projects or project files. The new names are tested against every chosen
// target before anything is copied; the Replicate dialog comes back until
// they are free or the user gives up.
#include <QFileInfo>

#include "CGraph.h"
#include "CKDVVantor.h"
#include "CProject.h"
#include "KernelGlobals.h"
#include "CProjectDoc.h"
#include "GraphCreationLock.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "ProjectFileNames.h"
#include "DocumentServices.h"
#include "ProjectReplicate.h"
#include "WaitCursor.h"
#include "dialogs/ProjectDialogs.h"
#include "frames/CBusyDialog.h"
#include "frames/StatusWindow.h"
#include "projectservices/ProjectServices.h"

namespace qs::app {

namespace {

constexpr UINT kReplicateCaption = 61468;  // "Replicate"
const char* const kNameCheckTitle = "Checking for Duplicate Names -  Status";

// Outcomes of one dialog pass. RunReplicateDialog repeats only on kAskAgain; kNamesFree lets
// replication go on, and the other two end the command.
enum PassResult : int { kNamesFree = 0, kAskAgain = 1, kCannotOpen = 2, kCancelled = 3 };

std::string Std(const QString& s) { return s.toStdString(); }
QString FromStd(const std::string& s) { return QString::fromStdString(s); }

// An id is a graph when it carries the graph flag (at or above kGraphFlag) or GetIDDOType reads 8
// from it.
bool IsGraphId(QSID id) { return id >= kGraphFlag || GetIDDOType(id) == 8; }

// Graphs count as user defined by index, tables by kind. A graph id with index 501 passes and one
// with 500 does not; any other id passes only with kind 2, 4 or 6. The graph flag is stripped
// before kind and index are read.
bool IsUserDefined(QSID id) {
    const QSID bare = DelGraphIDOf(id);
    const int kind = GetIDDOType(bare);
    if (IsGraphId(id)) return GetIDIndex(bare) > 500;
    return kind == 2 || kind == 4 || kind == 6;
}

// With the host's activeObject set, the document's current object may move to the user's selection
// as a side effect. Without it, the category comes from the current id with the graph flag
// removed, and is 0 when that id is 0 or negative.
int ActiveCategory(CProjectDoc& doc) {
    if (ServicesHost().activeObject) return ServicesHost().activeObject(doc);
    return doc.m_nCurrentObjectId > 0 ? int(GetCategoryOfID(DelGraphIDOf(doc.m_nCurrentObjectId))) : 0;
}

// An empty abbreviated name is shown as dashes, so the report never has a blank value.
QString OrDashes(const QString& name) { return name.isEmpty() ? QStringLiteral("  ----  ") : name; }

// Builds the status text that pairs the new names with the existing object holding one of them,
// including that object's table id.
QString ConflictReport(const QString& name, const QString& shortName, std::uint16_t tableId,
                       const std::string& conflictName, const std::string& conflictShort) {
    return QStringLiteral("NAME: ") + name + QStringLiteral("\nABBREVIATED NAME: ") + OrDashes(shortName) +
           QStringLiteral("\n\nconflicts with \n\n") + QStringLiteral("TABLE ID: %1 \n").arg(unsigned(tableId)) +
           QStringLiteral("NAME: ") + FromStd(conflictName) + QStringLiteral("\nABBREVIATED NAME: ") +
           OrDashes(FromStd(conflictShort)) + QStringLiteral("\n");
}

// The abbreviated name first, then the name: the first taken one is reported.
bool FindTakenName(const CProject& target, const QString& name, const QString& shortName, int category,
                   QString& taken, QString& report) {
    // If both names are empty, no test runs and nothing is reported taken. Example: a free short
    // name and a taken long name give taken = the long name.
    for (const QString& tested : {shortName, name}) {
        if (tested.isEmpty()) continue;
        std::string conflictName, conflictShort;
        // 65535 is what the report shows if IsNameUnique leaves the id unset.
        std::uint16_t tableId = 65535;
        if (target.IsNameUnique(Std(tested), category, 0, &conflictName, &conflictShort, &tableId)) continue;
        taken = tested;
        report = ConflictReport(name, shortName, tableId, conflictName, conflictShort);
        return true;
    }
    return false;
}

// Matches on the document title, so with two open projects of the same title the first in the
// host's order wins. Null comes back when the host has no project list.
CProjectDoc* OpenProjectByTitle(const QString& title) {
    if (!ServicesHost().openProjects) return nullptr;
    for (CProjectDoc* doc : ServicesHost().openProjects())
        if (doc->GetTitle() == title) return doc;
    return nullptr;
}

// One run of the dialog and the test of its names against every target.
int ReplicateDialogPass(CReplicateDlg& dialog, QString& name, int category, QList<int>& saved) {
    // On later passes, the selection the user made before is put back into the dialog.
    if (!saved.isEmpty()) dialog.m_savedSelection = saved;
    if (dialog.DoModal() != IDOK) return kCancelled;
    name = dialog.m_strNewName;
    const QString shortName = dialog.m_strNewShortName;
    // Each pass starts with an empty status window, so only the latest conflict is shown.
    StatusWindowClear();
    int result = kNamesFree;
    if (dialog.m_nBatch == 0) {
        const std::vector<CProjectDoc*> docs =
            ServicesHost().openProjects ? ServicesHost().openProjects() : std::vector<CProjectDoc*>{};
        for (CProjectDoc* doc : docs) {
            // Open projects whose title was not chosen, or that have no project loaded, are
            // skipped.
            if (!dialog.m_destinations.contains(doc->GetTitle()) || doc->GetProject() == nullptr) continue;
            QString taken, report;
            if (!FindTakenName(*doc->GetProject(), name, shortName, category, taken, report)) continue;
            StatusWindowOpen(QString::fromUtf8(kNameCheckTitle));
            StatusWindowWrite(QStringLiteral("\n") + taken + QStringLiteral(" found in \n") + doc->GetTitle() +
                              QStringLiteral("\n"));
            StatusWindowWrite(report);
            result = kAskAgain;
            break;
        }
        if (ServicesHost().refreshNavigator) ServicesHost().refreshNavigator();
    } else {
        const QStringList& paths = dialog.m_destinations;
        CBusyDialog busy(kReplicateCaption);
        busy.m_strCancelCaption = QStringLiteral("Cancel batch");
        // If the progress dialog cannot be created, the pass asks again without testing anything.
        if (!busy.Create(nullptr, paths.size() > 1)) return kAskAgain;
        for (const QString& path : paths) {
            busy.SetPosLower();
            busy.PumpMessages();
            // A confirmed cancel sends the user back to the dialog rather than ending the command.
            if (busy.CheckCancel() && AfxMessageBox(QStringLiteral("Are you sure you want to Cancel?"), MB_YESNO) == IDYES) {
                result = kAskAgain;
                break;
            }
            CProjectDoc* open = ServicesHost().findOpenProject ? ServicesHost().findOpenProject(path) : nullptr;
            std::unique_ptr<CProjectDoc> opened;
            if (open != nullptr) {
                // An already open project must become the navigator's current one; if it cannot,
                // the command ends with kCannotOpen.
                if (ServicesHost().selectInNavigator && !ServicesHost().selectInNavigator(open)) {
                    result = kCannotOpen;
                    break;
                }
            } else {
                opened = OpenProjectWithoutWindow(path);
            }
            CProjectDoc* target = open ? open : opened.get();
            // Two messages: the file could not be opened at all, or it opened with no project.
            if (target == nullptr || target->GetProject() == nullptr) {
                StatusWindowOpen(QString::fromUtf8(kNameCheckTitle));
                StatusWindowWrite(target == nullptr ? QStringLiteral(" Error: Open file failed! Aborting Process!")
                                                    : QStringLiteral(" Error: Open or create file failed! Aborting Process!"));
                result = kCannotOpen;
                break;
            }
            busy.SetPosLower();
            QString taken, report;
            if (FindTakenName(*target->GetProject(), name, shortName, category, taken, report)) {
                StatusWindowOpen(QString::fromUtf8(kNameCheckTitle));
                StatusWindowWrite(QStringLiteral("   ") + taken + QStringLiteral(" found in \n\r  ") + path +
                                  QStringLiteral("\n"));
                StatusWindowWrite(report);
                result = kAskAgain;
            }
            busy.SetPosUpper();
            opened.reset();  // opened only for the test: closed unchanged
            // The first file with a taken name ends the scan, and the remaining files are not
            // opened.
            if (result == kAskAgain) break;
        }
        busy.DestroyWindow();
    }
    if (result == kAskAgain) StatusWindowWrite(QStringLiteral("\r\n The name exists  in one or more files!"));
    // The selection is carried to the next pass through the caller's list.
    saved = dialog.m_savedSelection;
    return result;
}

// The dialog, again and again while a name is taken: false when replication
// may go on with the names handed back, true when the command must stop.
bool RunReplicateDialog(CProjectDoc& doc, CReplicateDlg& dialog, QSID id, int category, QString& shortName,
                        QString& name) {
    // Precondition: the document has a project, which OnReplicateTable checks before calling.
    CProject& project = *doc.GetProject();
    const int showTableId = project.GetShowTableID();
    // The show-table id is cleared while the dialog runs and restored at the end. No return lies
    // in between, so every outcome restores it.
    project.SetShowTableID(0);
    std::string abbreviation, longName;
    // The dialog is prefilled with the source object's current names, so the user starts from
    // them.
    project.GetShortNameFromID(id, abbreviation);
    project.GetLongNameFromID(id, longName);
    dialog.m_strSourceTitle = doc.GetTitle();
    dialog.m_strObject = QStringLiteral(" ") + doc.GetTitle() + QStringLiteral("\n Object Info.") +
                         QStringLiteral("\n Name:  ") + FromStd(longName) + QStringLiteral("\n Abbreviated Name:  ") +
                         FromStd(abbreviation);
    dialog.m_strNewName = FromStd(longName);
    dialog.m_strNewShortName = FromStd(abbreviation);
    QList<int> saved;
    int result = kAskAgain;
    while (result == kAskAgain) result = ReplicateDialogPass(dialog, name, category, saved);
    // Read back from the dialog on every outcome, including cancel, where the caller ignores them.
    name = dialog.m_strNewName;
    shortName = dialog.m_strNewShortName;
    project.SetShowTableID(showTableId);
    // Cancel stops without a message; only a failed open is reported through the document.
    if (result == kNamesFree) return false;
    if (result == kCannotOpen) doc.ReportMessage(QStringLiteral("Error: Open or create file failed! Aborting Process!"));
    return true;
}

// False both when no chooser is installed and when the user cancels. This function is handed to
// the dialog to fill its destination list.
bool ChooseReplicateFiles(QStringList& paths) {
    return ServicesHost().chooseProjectFiles &&
           ServicesHost().chooseProjectFiles(QStringLiteral("Replicate to file(s)"), QStringLiteral("Replicate"), paths);
}

// A project file of an older generation is saved as a new ".qs5" only when
// the user agrees and names it.
bool SaveReplicatedFile(CProjectDoc& target, const QString& path) {
    // Returns true when the user declines the conversion, so the caller does not count it as an
    // error; only a failed save returns false.
    QString name = path;
    if (!path.endsWith(QLatin1String(".qs5"), Qt::CaseInsensitive)) {
        if (AfxMessageBox(QStringLiteral("The file ") + path + QStringLiteral(" will be saved as .QS5"), MB_OKCANCEL) != IDOK) {
            StatusWindowWrite(QStringLiteral(" Replication cancelled"));
            return true;
        }
        // Example: "/data/run.v4.qs4" proposes "/data/run.v4.qs5", because completeBaseName keeps
        // every dot except the last.
        name = QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral(".qs5");
        if (!target.Services().choosers.ChooseSaveFile(name, 61441, 0x804, nullptr)) {
            StatusWindowWrite(QStringLiteral(" Replication cancelled"));
            return true;
        }
        // A name the user typed without an extension gets ".qs5" appended.
        if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".qs5");
    }
    // A path already ending in .qs5 is saved in place without asking.
    if (!target.OnSaveDocument(name)) {
        StatusWindowWrite(QStringLiteral(" Error: Save Document failed. "));
        return false;
    }
    StatusWindowWrite(QStringLiteral("\tSaved ") + name);
    return true;
}

}  // namespace

bool ReplicateObject(CProjectDoc& doc, CProject& target, const QString& name, const QString& shortName) {
    QSID newId = 0;
    // The new id is discarded.
    return ReplicateObject(doc, target, name, shortName, newId);
}

bool ReplicateObject(CProjectDoc& doc, CProject& target, const QString& name, const QString& shortName,
                     QSID& newId) {
    CProject& source = *doc.GetProject();
    // The copy is made from the plain object id, with the graph flag removed.
    const QSID id = DelGraphIDOf(doc.m_nCurrentObjectId);
    CFormula* copy = nullptr;
    // DuplicateObject builds the renamed copy inside the source project. A nonzero result or a
    // null copy aborts before the target is touched.
    if (source.DuplicateObject(id, Std(name), Std(shortName), copy) != 0 || copy == nullptr) {
        doc.ReportMessage(QStringLiteral("Error Replicating Table!\n"));
        return false;
    }
    QSStringArray missing;
    // Lists objects the copy draws on that the target lacks. Any missing one aborts, and the copy
    // is freed here because the target never received it. For example, missing A and B gives
    // "Tables not found in the target file: A, B".
    GetReplicateMissingSources(source, id, target, missing);
    if (!missing.empty()) {
        delete copy;
        QString names;
        for (const std::string& n : missing) names += (names.isEmpty() ? QString() : QStringLiteral(", ")) + FromStd(n);
        doc.ReportMessage(QStringLiteral("Error Replicating Table!\nTables not found in the target file: ") + names);
        return false;
    }
    // Cleared before AddReplicatedObject fills it with the id the copy gets in the target.
    newId = 0;
    if (AddReplicatedObject(target, source, id, copy, newId) != 0) {
        doc.ReportMessage(QStringLiteral("Error Replicating Object!"));
        return false;
    }
    return true;
}

// Works through the paths in order. Each path is found among the open projects or opened without a
// window, then receives the copy; windowless documents are saved and closed before the next path.
// A failed open stops the batch, while a failed copy or save only marks the run as failed.
void ReplicateToFiles(CProjectDoc& doc, const QStringList& paths, const QString& name, const QString& shortName) {
    StatusWindowOpen(QStringLiteral("Replication Status"));
    CBusyDialog busy(kReplicateCaption);
    busy.m_strCancelCaption = QStringLiteral("Cancel batch");
    // If the progress dialog cannot be made, the batch runs without progress display or cancel
    // checks.
    const bool busyUp = busy.Create(nullptr, true);
    bool anyError = false;
    for (int i = 0; i < paths.size(); ++i) {
        const QString& path = paths.at(i);
        StatusWindowWrite(QStringLiteral("\r\n Replicating to ") + path);
        if (busyUp) {
            busy.SetMessage(QStringLiteral("Replicating to ") + path);
            // Percent done before this file: with 3 paths the positions are 0, 33 and 66.
            busy.SetPos(paths.isEmpty() ? 0 : int(i * 100 / paths.size()));
            busy.PumpMessages();
            // A confirmed cancel stops before this file, and files already done keep their copy.
            if (busy.CheckCancel() && AfxMessageBox(QStringLiteral("Are you sure you want to Cancel?"), MB_YESNO) == IDYES) {
                StatusWindowWrite(QStringLiteral(" Replication cancelled"));
                break;
            }
        }
        CProjectDoc* open = ServicesHost().findOpenProject ? ServicesHost().findOpenProject(path) : nullptr;
        std::unique_ptr<CProjectDoc> opened;
        if (open != nullptr) {
            if (ServicesHost().selectInNavigator && !ServicesHost().selectInNavigator(open)) {
                StatusWindowWrite(QStringLiteral(" Error: Open or create file failed! Aborting Process!"));
                anyError = true;
                break;
            }
        } else {
            StatusWindowWrite(QStringLiteral("\tOpen File ") + path);
            opened = OpenProjectWithoutWindow(path);
            if (!opened || opened->GetProject() == nullptr) {
                StatusWindowWrite(QStringLiteral(" Error: Open file failed! Aborting Process!"));
                anyError = true;
                break;
            }
        }
        CProjectDoc* target = open ? open : opened.get();
        // target is not null here: it is either an open document or a windowless one whose open
        // was checked above.
        if (ReplicateObject(doc, *target->GetProject(), name, shortName)) {
            StatusWindowWrite(QStringLiteral("\tTable replicated to ") + path);
            // The integrity check is given the path the project was found by.
            target->GetProject()->CheckMethodUltimateIntegrityForFile(Std(path));
            // Only windowless documents are saved here. An open project is just marked modified
            // and left for the user to save.
            if (opened && !SaveReplicatedFile(*opened, path)) anyError = true;
            if (open) open->SetModifiedFlag(TRUE);
        } else {
            StatusWindowWrite(QStringLiteral(" Error: Replicating table to ") + path);
            anyError = true;
        }
        // Closes a windowless document before the next path, whether or not it changed.
        opened.reset();
    }
    StatusWindowWrite(anyError ? QStringLiteral("\r\n Replication failed in one or more files!")
                               : QStringLiteral("\r\n Operation completed successfully."));
    if (busyUp) busy.DestroyWindow();
    if (ServicesHost().refreshNavigator) ServicesHost().refreshNavigator();
}

bool ReplicateTableToDatabase(CProjectDoc& doc, CProjectDoc& target, const QString& name, const QString& shortName) {
    CProject& project = *target.GetProject();
    QSID newId = 0;
    if (!ReplicateObject(doc, project, name, shortName, newId)) return false;
    // The copy is the target's user-defined object: its database must know
    // it, or the project lets it go again.
    const bool stored = target.ReplicateUserDefinedObject(newId);
    // The store's integrity is checked whether or not the database took the object.
    if (CKDVVantor* vantor = project.GetCKDVVantor())
        if (CKDVUdo* store = vantor->GetUdo()) store->CheckIntegrity();
    return stored;
}

namespace {


}  // namespace

// Order matters: transaction, creation lock, reload of the target's graphs, copy, then the
// database record. A failure at any step aborts the transaction, and the copy is removed from the
// project.
bool ReplicateGraphToDatabase(CProjectDoc& doc, CProjectDoc& target, const QString& name, const QString& shortName) {
    CKDVGraph* graphs = target.GetGraphStore();
    if (graphs == nullptr) {
        doc.ReportMessage(QStringLiteral("The target project keeps no graphs in the database."));
        return false;
    }
    // A negative StartTransaction result means no transaction began, so nothing needs aborting.
    if (graphs->StartTransaction() < 0) {
        doc.ReportMessage(QStringLiteral("Error Replicating Object!"));
        return false;
    }
    // Without the lock nothing is copied: done stays false, the transaction is aborted below, and
    // no unlock is issued.
    const bool locked = qs::project::TakeGraphCreationLock(*graphs);
    bool done = false;
    QSID newId = 0;
    if (locked && target.ReloadGraphs() >= 0) {
        if (ServicesHost().refreshNavigator) ServicesHost().refreshNavigator();
        if (ReplicateObject(doc, *target.GetProject(), name, shortName, newId)) {
            // The layer part of the id is set to 0, so the FindObject lookup at layer 0 finds the
            // copy.
            SetIDLayer(newId, 0);
            auto* graph = dynamic_cast<CGraph*>(target.GetProject()->FindObject(newId, 0));
            // A copy that is not a CGraph, or that the store refuses, counts as failure.
            done = graph != nullptr && graphs->InsertGraph(graph);
            if (!done) {
                // No graph in the project that the database does not hold.
                target.GetProject()->DeleteObject(newId);
                doc.ReportMessage(QStringLiteral("Error Replicating Object!"));
            }
        }
    }
    // The lock goes once the new record is there for everybody, or nothing is.
    if (done) done = graphs->Commit() >= 0;
    // Aborts on any failure, including a failed commit.
    if (!done) graphs->Abort();
    if (locked) graphs->CreateUnLock();
    // Covers a commit that failed after the graph was inserted: the copy still in the project is
    // deleted so the project and the database agree.
    if (!done && locked && newId != 0 && target.GetProject()->FindObject(newId, 0) != nullptr)
        target.GetProject()->DeleteObject(newId);
    return done;
}

// The checks run in order: a project, a chosen object, not a summary report, user defined, and for
// database tables an active group and the right to change. Only then does the dialog run, followed
// by one of three routes: batch files, database projects or plain open projects.
void OnReplicateTable(CProjectDoc& doc) {
    if (doc.GetProject() == nullptr) return;
    const int category = ActiveCategory(doc);
    const QSID id = DelGraphIDOf(doc.m_nCurrentObjectId);
    // Category 0, or an id of 0 or -1, means nothing usable is selected, and the command ends
    // without a message.
    if (category == 0 || id == 0 || id == -1) return;
    if (doc.GetProject()->IsIDSummaryReport(id)) {
        doc.ReportMessage(QStringLiteral("This report cannot be replicated."));
        return;
    }
    // The database route applies only when the program is not interactive and the source project
    // is in RM_DATABASE mode.
    const bool database = !doc.Services().program.IsInteractive() && doc.GetProject()->Mode() == RM_DATABASE;
    if (!IsUserDefined(id)) {
        doc.ReportMessage(QStringLiteral("Only user defined tables and graphs can be replicated."));
        return;
    }
    // Graphs skip these checks; tables need an active group and CanChangeUserObjects to pass.
    if (database && !IsGraphId(id)) {
        if (gSecAttribs.activeGroup == 0) {
            AfxMessageBox(QStringLiteral("You must log in to a group in which you are a member to perform this task."),
                          MB_OK | MB_SETFOREGROUND);
            return;
        }
        if (!doc.CanChangeUserObjects()) return;
    }
    CReplicateDlg dialog;
    // Every open project's title is offered as a destination.
    if (ServicesHost().openProjects)
        for (CProjectDoc* open : ServicesHost().openProjects()) dialog.m_projectTitles << open->GetTitle();
    dialog.m_chooseFiles = ChooseReplicateFiles;
    QString name, shortName;
    // Stops on cancel or a failed open; otherwise name and shortName are free in every
    // destination.
    if (RunReplicateDialog(doc, dialog, id, category, shortName, name)) return;
    StatusWindowClear();
    // m_nBatch 1 sends the chosen paths through ReplicateToFiles.
    if (dialog.m_nBatch == 1) {
        CWaitCursor wait;
        ReplicateToFiles(doc, dialog.m_destinations, name, shortName);
        return;
    }
    if (database) {
        // Destinations are titles of open projects, and a title no longer open is skipped.
        for (const QString& title : dialog.m_destinations) {
            CProjectDoc* target = OpenProjectByTitle(title);
            if (target == nullptr || target->GetProject() == nullptr) continue;
            if (IsGraphId(id))
                ReplicateGraphToDatabase(doc, *target, name, shortName);
            else if (target->CanChangeUserObjects())
                ReplicateTableToDatabase(doc, *target, name, shortName);
        }
        if (ServicesHost().refreshNavigator) ServicesHost().refreshNavigator();
        return;
    }
    CWaitCursor wait;
    // Every chosen project receives the copy.
    for (const QString& title : dialog.m_destinations) {
        CProjectDoc* target = OpenProjectByTitle(title);
        if (target == nullptr || target->GetProject() == nullptr) continue;
        // A failed copy is reported by ReplicateObject and leaves the target unmarked.
        if (ReplicateObject(doc, *target->GetProject(), name, shortName)) {
            target->SetModifiedFlag(TRUE);
            target->GetProject()->CheckMethodUltimateIntegrityForFile(Std(target->GetPathName()));
        }
    }
    if (ServicesHost().refreshNavigator) ServicesHost().refreshNavigator();
}

}  // namespace qs::app
