/*
 * Runs whole-project imports and exports around the virtual hooks a format subclass supplies. Each
 * driver first settles a decision for every chosen file, so a Cancel in any conflict dialog ends
 * the run before any file is touched, and then works through the files in order behind the host's
 * status window and busy window. Targets and decisions are kept in parallel lists indexed like the
 * sources. ImportTarget and the Closer in ExportOne tie each document's cleanup to scope, so an
 * early return or an exception still gives views back and closes the documents the run opened.
 */
#include "CBatchContext.h"

#include <QFileInfo>

#include <exception>

#include "StatusSink.h"
#include "CArchive.h"
#include "CDocTemplate.h"
#include "CMultiFileDialog.h"
#include "CPrjSheet.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CompoundFile.h"
#include "ExchangeOptionDialogs.h"
#include "ExchangeStatus.h"
#include "MessageBox.h"
#include "TableDialogs.h"
#include "WaitCursor.h"

using qs::exchange::BatchBusy;

namespace {

// Combined with the explorer flags in AskRename's save dialog.
constexpr DWORD kOfnNoReadOnlyReturn = 0x00008000;
// Pairs of description and pattern separated by '|', with '||' ending the list; used only when an
// import target is renamed.
const char* const kProjectFilter = "Quillstone Files (*.qs5)|*.qs5|All Files (*.*)|*.*||";

// Case is ignored, so "Out/A.QS5" and "out/a.qs5" count as the same target.
bool SamePath(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool ListHolds(const QStringList& list, const QString& path) {
    for (const QString& p : list)
        if (SamePath(p, path)) return true;
    return false;
}

// The path with its own extension (if any) replaced.
QString ReplaceExtension(const QString& path, const QString& extension) {
    // A dot counts as the extension only when it comes after the last '/': "in/run.v2/data"
    // becomes "in/run.v2/data.qs5", while "in/data.wk1" becomes "in/data.qs5".
    const int dot = int(path.lastIndexOf(QLatin1Char('.')));
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    return (dot > slash ? path.left(dot) : path) + extension;
}

}  // namespace

// Only the name after the last folder is kept, cut to its first 256 characters.
QString FileTitleOf(const QString& path) { return QFileInfo(path).fileName().left(256); }

// The project a file's import goes into, and its return: views of a
// document the user had open come back, a document opened for the import is
// closed, a project made for it is freed, whichever way the work ends.
struct CBatchContext::ImportTarget {
    CProjectDoc* doc = nullptr;
    bool alreadyOpen = false;
    bool openedHere = false;
    std::unique_ptr<CProject> created;

    // A project made for the import comes first; otherwise the document's own project, or null
    // when there is neither.
    CProject* Project() const { return created ? created.get() : doc ? doc->GetProject() : nullptr; }

    // Release clears every field, so the explicit Release in ImportOne followed by this destructor
    // does the work once.
    ~ImportTarget() { Release(); }
    void Release() {
        // The views ImportOne closed before the kernel changed the project come back.
        if (doc && alreadyOpen) doc->ReopenObjectViews();
        if (doc && openedHere) doc->OnCloseDocument();
        doc = nullptr;
        alreadyOpen = openedHere = false;
        created.reset();
    }
};

// The host sees a batch as running for exactly the lifetime of this object, which a command keeps
// on its stack.
CBatchContext::CBatchContext(qs::exchange::BatchHost& host) : m_host(host) {
    if (m_host.setBatchRunning) m_host.setBatchRunning(true);
}

CBatchContext::~CBatchContext() {
    if (m_host.setBatchRunning) m_host.setBatchRunning(false);
}

// ---------------------------------------------------------------- services

void CBatchContext::Log(const QString& text) const {
    if (m_host.writeStatus) m_host.writeStatus(text);
}

void CBatchContext::Status(const QString& text) const {
    if (m_host.status) m_host.status->SetStatusText(text);
}

bool CBatchContext::CancelConfirmed(BatchBusy& busy) const {
    // The question is asked only after the busy window reports Cancel; answering No lets the run
    // go on.
    if (!busy.CheckCancel()) return false;
    return AfxMessageBox(QStringLiteral("Are you sure you want to Cancel?"), MB_YESNO) == IDYES;
}

CProjectDoc* CBatchContext::FindOpenDocument(const QString& path) const {
    if (m_host.projectTemplate == nullptr) return nullptr;
    // Absolute paths are compared exactly here, unlike the case-blind target lists; untitled
    // documents are passed over.
    const QString full = QFileInfo(path).absoluteFilePath();
    for (CDocument* doc : m_host.projectTemplate->Documents())
        if (!doc->GetPathName().isEmpty() && QFileInfo(doc->GetPathName()).absoluteFilePath() == full)
            return dynamic_cast<CProjectDoc*>(doc);
    return nullptr;
}

CProjectDoc* CBatchContext::OpenInvisible(const QString& path) const {
    // A missing file is refused before the template is asked, so no empty document gets made for
    // it.
    if (m_host.projectTemplate == nullptr || !QFileInfo::exists(path)) return nullptr;
    return dynamic_cast<CProjectDoc*>(m_host.projectTemplate->OpenDocumentFile(path, FALSE));
}

QString CBatchContext::ImportDialogFolder() const {
    // The host's setting picks the files folder or the folder of the last project.
    return m_host.useFilesPath ? m_host.filesPath : m_host.lastProjectFolder;
}

QString CBatchContext::AskRename(const QString& target, const QString& defExt, const QString& filter) const {
    // FALSE makes this a save dialog, so the user may name a file that does not exist yet.
    CFileDialog dialog(FALSE, defExt, target, OFN_EXPLORER | kOfnNoReadOnlyReturn | OFN_HIDEREADONLY, filter,
                       m_host.mainWindow);
    dialog.m_ofn.lpstrInitialDir = ImportDialogFolder();
    // Cancel or an empty choice returns the preset unchanged, and the caller's loop then shows its
    // conflict dialog again for it.
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty()) return target;
    return dialog.GetPathName();
}

void CBatchContext::ReportException(const QString& what) const {
    // An exception without text still gets a message.
    AfxMessageBox(what.isEmpty() ? QStringLiteral("An unexpected error stopped the run.") : what, MB_ICONSTOP);
}

QString CBatchContext::ImportTargetOf(const QString& source) const {
    QString extension = QStringLiteral(".qs5");
    if (m_host.projectTemplate) {
        QString ext;
        // The template's filter extension is used when it has one; otherwise ".qs5" stays.
        if (m_host.projectTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.isEmpty()) extension = ext;
    }
    return ReplaceExtension(source, extension);
}

// With the default empty GetExtension the source only loses its extension: "p/a.qs5" becomes
// "p/a".
QString CBatchContext::ExportTargetOf(const QString& source) const { return ReplaceExtension(source, GetExtension()); }

// ---------------------------------------------------------------- choosing files

BOOL CBatchContext::RunFileDialog(const QString& title, const QString& okCaption, const QString& defExt,
                                  const QString& filter) {
    // The dialog is kept as a member so ChosenFiles can read its selection after it closes; each
    // call replaces the previous one.
    m_pFileDialog = std::make_unique<CMultiFileDialog>(
        okCaption, TRUE, defExt, QString(), OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_HIDEREADONLY,
        filter, m_host.mainWindow);
    m_pFileDialog->m_ofn.lpstrTitle = title;
    // Starts in the files folder, whereas renames start in ImportDialogFolder.
    m_pFileDialog->m_ofn.lpstrInitialDir = m_host.filesPath;
    return m_pFileDialog->DoModal() == IDOK;
}

QStringList CBatchContext::ChosenFiles() const {
    QStringList paths;
    // Before any file dialog has run there is nothing chosen.
    if (!m_pFileDialog) return paths;
    for (POSITION pos = m_pFileDialog->GetStartPosition(); pos != nullptr;) paths << m_pFileDialog->GetNextPathName(pos);
    return paths;
}

// Builds the whole list only to count it.
int CBatchContext::CountChosenFiles() const { return int(ChosenFiles().size()); }

BOOL CBatchContext::ChooseExportFiles() {
    m_listSources.clear();
    // In batch mode the host picks the projects; an empty pick counts as cancel.
    if (m_bBatchMode == 1) {
        QStringList paths;
        if (!m_host.chooseExportSources || !m_host.chooseExportSources(paths) || paths.isEmpty()) return FALSE;
        m_listSources = paths;
        return TRUE;
    }
    CProjectDoc* doc = m_host.activeDocument ? m_host.activeDocument() : nullptr;
    if (doc == nullptr) return FALSE;
    QString path = doc->GetPathName();
    // Repeats while the active document is still untitled, so a closed Save As dialog brings the
    // question back until the user saves or answers Cancel.
    while (path.isEmpty()) {
        if (AfxMessageBox(QStringLiteral("Current Document needs a file name for exporting.\r\nSave to file?"),
                          MB_OKCANCEL) != IDOK)
            return FALSE;
        if (!m_host.saveDocumentAs) return FALSE;
        m_host.saveDocumentAs(doc);
        path = doc->GetPathName();
    }
    m_listSources << path;
    return TRUE;
}

// ---------------------------------------------------------------- targets

int CBatchContext::CheckImportTarget(QString& target) {
    // A rename leads back here with the new name, so it is checked against the run's targets and
    // the disk like the first.
    for (;;) {
        CImportConflictDlg dialog(m_host.mainWindow);
        // A target already taken by an earlier source of this run is always asked about, and
        // adding is always offered since that project may exist by then.
        if (ListHolds(m_listTargets, target)) {
            dialog.m_strMessage = QStringLiteral(
                                      "%1 is referenced again.\nPlease select an option to perform when processing "
                                      "this part of the import file.")
                                      .arg(target);
            dialog.m_bAllowAdd = 1;
        } else if (!QFileInfo::exists(target)) {
            // A free target needs no question.
            return kImportNew;
        } else {
            dialog.m_strMessage = QStringLiteral("%1\nFile already exists.").arg(target);
            dialog.m_bAllowAdd = CanAddToExisting() ? 1 : 0;
        }
        // The dialog's result is the decision code itself.
        const int decision = int(dialog.DoModal());
        if (decision != kImportRename) return decision;
        target = AskRename(target, QStringLiteral("qs5"), QString::fromLatin1(kProjectFilter));
    }
}

// Same loop as CheckImportTarget, but without an add choice.
int CBatchContext::CheckExportTarget(QString& target) {
    for (;;) {
        CExportFileExistsDlg dialog(m_host.mainWindow);
        if (ListHolds(m_listTargets, target)) {
            dialog.m_strMessage = QStringLiteral(
                                      "%1 is referenced again.\nPlease select an option to perform when processing "
                                      "this part of the export.")
                                      .arg(target);
        } else if (!QFileInfo::exists(target)) {
            return kExportWrite;
        } else {
            dialog.m_strMessage = QStringLiteral("%1\nFile already exists.").arg(target);
        }
        const int decision = int(dialog.DoModal());
        if (decision != kExportRename) return decision;
        // The format extension without its dot: ".txt" gives "txt".
        target = AskRename(target, GetExtension().mid(1), GetFilter());
    }
}

// ---------------------------------------------------------------- new project files

BOOL CBatchContext::WriteNewProjectFile(CProject& project, const QString& path) {
    // The project is archived into memory and the streams written to the compound file; only
    // Commit at the end puts them on disk.
    CompoundFile storage;
    if (storage.Create(path.toStdString()) != CompoundFile::OpenResult::Ok) return FALSE;
    QSSTATUS status = 0;
    try {
        // The wait cursor lasts for the archiving and the stream writes.
        CWaitCursor wait;
        std::vector<std::uint8_t> bytes;
        CArchive ar(bytes, CArchive::store);
        status = project.Archive(ar, 1);
        ar.Close();
        // Status 4 is accepted like 0.
        if (status != 0 && status != 4) {
            static const char* const reasons[] = {
                "", "\nAn error occurred during file load.", "\nThis is an unsupported file format.",
                "\nAn error occured while loading file.\nTry closing other applications and or files and try again.",
                "", "\nAn error occurred during conversion of the PC5 file."};
            // The status picks the reason, for example 2 gives the unsupported-format line;
            // statuses from 6 up add no reason.
            const QString reason = status < 6 ? QString::fromLatin1(reasons[status]) : QString();
            AfxMessageBox(QStringLiteral("\nUnable to open file: ") + path + reason);
            return FALSE;
        }
        if (!storage.WriteStream("QS1", std::move(bytes))) return FALSE;
        // A project without graphs gets no GraphData stream.
        if (project.GraphList().empty())
            storage.RemoveStream("GraphData");
        else if (!storage.WriteStream("GraphData", project.SaveGraphData()))
            return FALSE;
        if (!storage.WriteStream("DefGraphStyles", project.SaveDefGraphStyles())) return FALSE;
    } catch (const std::exception& e) {
        ReportException(QString::fromLocal8Bit(e.what()));
        return FALSE;
    }
    // Nothing reaches the disk unless every stream was made.
    return storage.Commit() ? TRUE : FALSE;
}

// ---------------------------------------------------------------- import

void CBatchContext::CloseImportLog(bool failed, bool skipped) const {
    // A failure outranks a skip in the closing line.
    if (failed)
        Log(QStringLiteral("\r\n One or more files failed to be imported!"));
    else if (skipped)
        Log(QStringLiteral("\r\n One or more files were skipped!"));
    else
        Log(QStringLiteral("\r\n File(s) successfully imported!"));
}

void CBatchContext::BatchImport() {
    // The busy state is ended before the option and file dialogs open.
    if (m_host.status) m_host.status->EndBusy();
    // A subclass that does not override ChooseFiles gets FALSE, and nothing happens.
    if (!GetImportOptions() || !ChooseFiles()) return;
    m_listTargets.clear();
    m_listDecisions.clear();
    const QStringList sources = ChosenFiles();
    for (const QString& source : sources) {
        QString target = ImportTargetOf(source);
        const int decision = CheckImportTarget(target);
        if (decision == kImportCancel) return;
        // Recording the target before the next source is checked makes a later source with the
        // same target count as referenced again.
        m_listTargets << target;
        m_listDecisions.push_back(decision);
    }
    if (m_host.openStatusWindow && !m_host.openStatusWindow(QStringLiteral("Import Status"))) return;
    std::unique_ptr<BatchBusy> busy =
        m_host.openBusy ? m_host.openBusy(QStringLiteral("Import"), sources.size() > 1) : nullptr;
    // Without a busy window no file is worked and no closing line is written.
    if (!busy) return;

    bool failed = false, skipped = false;
    for (int i = 0; i < int(sources.size()); ++i) {
        const QString& source = sources[i];
        if (m_listDecisions[i] == kImportSkip) {
            Log(QStringLiteral("\r\n Skip ") + FileTitleOf(source));
            Status(QStringLiteral("Skip ") + FileTitleOf(source));
            skipped = true;
            continue;
        }
        ImportJob job;
        job.sourceTitle = FileTitleOf(source);
        job.importedPath = source;
        job.target = m_listTargets[i];
        job.decision = m_listDecisions[i];
        // The lambda holds source by reference; it is run only inside this iteration, while source
        // lives. The read failure is cleared so an earlier file's cause is never reported.
        job.run = [this, &source](CProject& project, int add) {
            m_readFailure.clear();
            return ImportFile(project, source, add);
        };
        job.reportFailure = [this](QSSTATUS status) {
            Log(QStringLiteral(" Error: Import failed!"));
            Log(QStringLiteral("\t") + qs::exchange::ImportFailureText(status, m_readFailure));
        };
        // Ending the run still writes the closing line below.
        if (!GuardedImport(job, *busy, failed)) break;
    }
    CloseImportLog(failed, skipped);
}

bool CBatchContext::GuardedImport(const ImportJob& job, BatchBusy& busy, bool& failed) {
    // An exception ends the whole run, not only this file.
    try {
        return ImportOne(job, busy, failed);
    } catch (const std::exception& e) {
        failed = true;
        ReportException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        failed = true;
        ReportException(QString());
    }
    return false;
}

bool CBatchContext::ImportOne(const ImportJob& job, BatchBusy& busy, bool& failed) {
    const QString& target = job.target;
    const QString targetTitle = FileTitleOf(target);
    Log(QStringLiteral("\r\n Importing ") + job.sourceTitle + QStringLiteral(" to ") + targetTitle);
    Status(QStringLiteral("Importing ") + job.sourceTitle + QStringLiteral(" to ") + targetTitle);
    // Cancel is checked before any document is touched for this file.
    if (CancelConfirmed(busy)) return false;
    if (m_host.redrawMainWindow) m_host.redrawMainWindow();

    ImportTarget t;
    if (CProjectDoc* open = FindOpenDocument(target)) {
        // Views of an open document close while the kernel changes its project; ImportTarget
        // brings them back.
        open->CloseObjectViews(FALSE);
        t.doc = open;
        t.alreadyOpen = true;
    } else if (QFileInfo::exists(target)) {
        // An existing target that cannot be opened is never written over:
        // it may be held by another program or be a file of another kind.
        t.doc = OpenInvisible(target);
        // Set before the project check so a document opened without a project is still closed by
        // Release.
        t.openedHere = t.doc != nullptr;
        if (t.doc == nullptr || t.doc->GetProject() == nullptr) {
            failed = true;
            Log(QStringLiteral(" Error: Open or create file failed!"));
            return false;
        }
        Log(QStringLiteral("\tOpen file ") + target);
    }
    // A target named twice whose first import never wrote it is made anew too.
    if (t.doc == nullptr) {
        t.created = std::make_unique<CProject>();
        // Without a set-up sheet, or when defaultCalcedLayers is false, the new project keeps its
        // own layers.
        if (const CPrjSheet* sheet = CPrjSheet::NewProjectSheet(); sheet != nullptr && job.defaultCalcedLayers)
            t.created->SetCalcedLayers(CPrjPage3::Relation1Layer(sheet->m_Page3.m_nRelation1),
                                       CPrjPage3::Relation2Layer(sheet->m_Page3.m_nRelation2));
    }
    CProject* project = t.Project();
    if (project == nullptr) {
        failed = true;
        Log(QStringLiteral(" Error: Open or create file failed!"));
        return false;
    }

    // Progress is registered only around the kernel call; on an exception it is unregistered and
    // the exception passes on to GuardedImport.
    busy.RegisterProgress();
    QSSTATUS status = 0;
    try {
        // Only an Add decision passes 1; New and Replace both pass 0.
        status = job.run(*project, job.decision == kImportAdd ? 1 : 0);
    } catch (...) {
        busy.UnregisterProgress();
        throw;
    }
    busy.UnregisterProgress();
    if (status != 0) {
        failed = true;
        job.reportFailure(status);
    } else {
        Log(QStringLiteral("\tImported ") + job.importedPath);
    }

    bool saved = false;
    // Kept because Release clears alreadyOpen.
    const bool wasOpen = t.alreadyOpen;
    // A document the user already had open is changed but not saved; a document opened here is
    // saved in place and a made project is written as a new file.
    if (status == 0 && !t.alreadyOpen) {
        const BOOL ok = t.openedHere ? t.doc->DoSave(target, TRUE) : WriteNewProjectFile(*t.created, target);
        if (ok) {
            saved = true;
            Log(QStringLiteral("\tSaved ") + target);
        } else {
            failed = true;
            Log(QStringLiteral(" Error: Save Document failed!"));
        }
    }
    // The invisible document is closed before the same file may be opened for editing.
    t.Release();
    // Only a run with a single target opens it, and only when it was saved, was not already open
    // and nothing failed.
    if (saved && !wasOpen && !failed && m_listTargets.size() == 1) {
        // Two open projects never share a name: a target named like a project
        // open from another folder (an enhanced ASCII project takes the name
        // inside the file) is saved but left closed, and the log says why.
        if (CProjectDoc* namesake = CProjectDoc::OpenProjectOfSameName(m_host.projectTemplate, target)) {
            Log(QStringLiteral("\r\n ") + targetTitle + QStringLiteral(" is not opened for editing: the open project ") +
                (namesake->GetPathName().isEmpty() ? namesake->GetTitle() : namesake->GetPathName()) +
                QStringLiteral(" has the same name. Close that project to open ") + target + QLatin1Char('.'));
        } else {
            Log(QStringLiteral("\r\n Opening File for editing."));
            if (m_host.openForEditing) m_host.openForEditing(target);
        }
    }
    return true;
}

// ---------------------------------------------------------------- export

void CBatchContext::BatchExport() {
    CProjectDoc* active = m_host.activeDocument ? m_host.activeDocument() : nullptr;
    // The active document goes to the options dialog, which may read it.
    if (!GetExportOptions(active) || !ChooseExportFiles()) return;
    // Batch enhanced ASCII writes all projects into one file itself, with no target checks or
    // status window here.
    if (m_bBatchMode == 1 && m_nFormat == kFormatEnhancedAscii) {
        ExportAllToOneFile();
        return;
    }
    m_listTargets.clear();
    m_listDecisions.clear();
    for (const QString& source : m_listSources) {
        QString target = ExportTargetOf(source);
        const int decision = CheckExportTarget(target);
        if (decision == kExportCancel) return;
        m_listTargets << target;
        m_listDecisions.push_back(decision);
    }
    if (m_host.openStatusWindow && !m_host.openStatusWindow(QStringLiteral("Export Status"))) return;
    std::unique_ptr<BatchBusy> busy =
        m_host.openBusy ? m_host.openBusy(QStringLiteral("Export"), m_listSources.size() > 1) : nullptr;
    if (!busy) return;

    // When the host holds no file projects the log speaks of the active project's profile, not of
    // the source file.
    const bool profiles = m_host.fileProjects == 0;
    const QString profileName = active && active->GetProject() ? QString::fromStdString(active->GetProject()->GetProfileName())
                                                               : QString();
    bool failed = false, skipped = false;
    for (int i = 0; i < int(m_listSources.size()); ++i) {
        const QString& source = m_listSources[i];
        const QString sourceTitle = FileTitleOf(source), targetTitle = FileTitleOf(m_listTargets[i]);
        if (m_listDecisions[i] == kExportSkip) {
            Log(QStringLiteral("\r\n Skip ") + sourceTitle);
            Status(QStringLiteral("Skip ") + sourceTitle);
            skipped = true;
            continue;
        }
        const QString what = profiles ? QStringLiteral("Exporting Profile ") + profileName
                                      : QStringLiteral("Exporting ") + sourceTitle;
        Log(QStringLiteral("\r\n ") + what + QStringLiteral(" to ") + targetTitle);
        Status(what + QStringLiteral(" to ") + targetTitle);
        // Cancel ends the loop but still writes the closing line.
        if (CancelConfirmed(*busy)) break;
        busy->RegisterProgress();
        bool goOn = false;
        try {
            goOn = ExportOne(source, m_listTargets[i], failed);
        } catch (const std::exception& e) {
            failed = true;
            ReportException(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            failed = true;
            ReportException(QString());
        }
        busy->UnregisterProgress();
        // ExportOne returns false only when a document could not be had; a failed export returns
        // true and the run goes on.
        if (!goOn) break;
    }
    if (profiles)
        Log(failed    ? QStringLiteral("\r\n Failed to export profile data!")
            : skipped ? QStringLiteral("\r\n Profile was skipped!")
                      : QStringLiteral("\r\n Profile data successfully exported!"));
    else
        Log(failed    ? QStringLiteral("\r\n One or more files failed to be exported!")
            : skipped ? QStringLiteral("\r\n One or more files were skipped!")
                      : QStringLiteral("\r\n File(s) successfully exported!"));
}

bool CBatchContext::ExportOne(const QString& source, const QString& target, bool& failed) {
    // A document the run opens is closed again, however the export ends.
    struct Closer {
        // Set only for a document opened here, so a document the user had open stays open.
        CProjectDoc* doc = nullptr;
        ~Closer() {
            if (doc) doc->OnCloseDocument();
        }
    } closer;
    CProjectDoc* doc = FindOpenDocument(source);
    if (doc) {
        // The host may refuse to select the open project, which ends the run.
        if (m_host.selectProjectItem && !m_host.selectProjectItem(doc)) {
            failed = true;
            return false;
        }
    } else {
        doc = OpenInvisible(source);
        if (doc == nullptr) {
            failed = true;
            Log(QStringLiteral(" Error: Open file failed!"));
            return false;
        }
        closer.doc = doc;
        Log(QStringLiteral("\tOpen file ") + source);
    }
    if (doc->GetProject() == nullptr) {
        failed = true;
        Log(QStringLiteral(" Error: Open or create file failed!"));
        return false;
    }
    // Cleared so a cause from an earlier file is never reported for this one.
    m_writeFailure.clear();
    const QSSTATUS status = ExportFile(*doc->GetProject(), target);
    // Notes are asked for even on failure: a write failure text comes first, then the notes joined
    // by spaces, and the general text only when there are neither.
    const QStringList notes = ExportNotes(*doc->GetProject(), status);
    if (status != 0) {
        failed = true;
        Log(QStringLiteral(" Error: Export failed!"));
        Log(QStringLiteral("\r\n\t") + (!m_writeFailure.isEmpty() ? m_writeFailure
                                         : notes.isEmpty()         ? qs::exchange::ExportFailureText(status)
                                                                   : notes.join(u' ')));
        // One file's failure does not end the run.
        return true;
    }
    Log(QStringLiteral("\tExported ") + target);
    // Notes repeat across files, so each is written once for the life of this object.
    LogNotesOnce(notes);
    return true;
}

void CBatchContext::LogNotesOnce(const QStringList& notes) {
    for (const QString& note : notes) {
        // An exact, case-sensitive match means the note was already written.
        if (m_notesWritten.contains(note)) continue;
        m_notesWritten << note;
        Log(QStringLiteral("\r\n\t") + note);
    }
}
