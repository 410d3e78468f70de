/*
 * Lets an import client open or create a project file, fill its tables and save and close it,
 * handing out numeric handles for the project documents it works on. OpenFile checks the path and
 * the ten structure values, then opens the newest existing generation of the file or makes a new
 * project, asking the user what to do when the file exists, and returns a handle. PutData,
 * SaveDocument and CloseProjectDocument then act on the document that handle names. m_opened and
 * m_newFilePaths track the documents the server itself opened. OpenFile makes the program
 * non-interactive, and ReturnToUserWhenDone makes it interactive again once none of those
 * documents is open.
 */
#include "automation/ImportAutomationDoc.h"

#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cerrno>

#include "CDocTemplate.h"
#include "DocumentFrames.h"
#include "FileReplacement.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CProjectDocTemplate.h"
#include "CPrjSheet.h"
#include "ProjectPeriods.h"
#include "WaitCursor.h"
#include "automation/CImportActionDlg.h"
#include "automation/ImportAutomationHost.h"
#include "automation/ImportAutomationLog.h"

namespace {

// The project file generations; the newest one's extension is the one a
// client names and the one every save writes.
constexpr int kProjectFileGenerations = 5;

// With five generations this gives ".qs5", the only extension OpenFile accepts and the one every
// save writes.
QString NewestExtension() { return QStringLiteral(".qs") + QString::number(kProjectFileGenerations); }

// Set through SetImportAutomationHost; while it is null, each step that needs the host is skipped
// or fails.
qs::app::ImportAutomationHost* g_host = nullptr;

// Why ten structure values make no project: empty when they do. The client
// is told which value is wrong before anything is made.
QString StructureProblem(const ImportStructure& v) {
    const auto validLength = [](int months) { return months == 1 || months == 3 || months == 6 || months == 12; };
    if (v[0] < 1 || v[0] > 999) return QStringLiteral("the number of exposure periods (%1) must be 1 to 999").arg(v[0]);
    if (!validLength(v[1]))
        return QStringLiteral("the exposure period length (%1) must be 1, 3, 6 or 12 months").arg(v[1]);
    if (v[2] < 0 || v[2] > 9999) return QStringLiteral("the first exposure year (%1) must be 0 to 9999").arg(v[2]);
    // The upper bound depends on the period length checked above, which is 1, 3, 6 or 12, so the
    // division never divides by zero: quarters (3) allow intervals 1 to 4, years (12) allow only
    // 1.
    if (v[3] < 1 || v[3] > 12 / v[1])
        return QStringLiteral("the first exposure interval (%1) must be 1 to %2").arg(v[3]).arg(12 / v[1]);
    if (v[4] < 1 || v[4] > 999)
        return QStringLiteral("the number of development periods (%1) must be 1 to 999").arg(v[4]);
    if (!validLength(v[5]))
        return QStringLiteral("the development period length (%1) must be 1, 3, 6 or 12 months").arg(v[5]);
    if (v[6] < 1 || v[6] > 1200) return QStringLiteral("the first development age (%1) must be 1 to 1200 months").arg(v[6]);
    if (v[7] != 0 && v[7] != 1) return QStringLiteral("the all-prior flag (%1) must be 0 or 1").arg(v[7]);
    // An all-prior row is counted among the exposure periods, so at least one ordinary period must
    // remain beside it.
    if (v[7] == 1 && v[0] < 2) return QStringLiteral("an all-prior row needs at least two exposure periods");
    // Negative layers are rejected before the cast, so ValidCalcedLayers only sees non-negative
    // enum values.
    if (v[8] < 0 || v[9] < 0 ||
        !ProjectPeriods::ValidCalcedLayers(static_cast<LAYERNAMES>(v[8]), static_cast<LAYERNAMES>(v[9])))
        return QStringLiteral("the calculated layers (%1 and %2) are not a valid pair").arg(v[8]).arg(v[9]);
    // Every field has passed the range checks above, so these narrowing casts keep the values;
    // ProjectStructureError applies whatever rules remain.
    NewProjectStructure s;
    s.numExp = std::uint16_t(v[0]);
    s.expLength = PRDLENGTH(v[1]);
    s.firstYear = std::uint16_t(v[2]);
    s.firstInterval = std::uint16_t(v[3]);
    s.numDev = std::uint16_t(v[4]);
    s.devLength = PRDLENGTH(v[5]);
    s.startMonths = std::uint16_t(v[6]);
    s.includesPrior = v[7] != 0;
    s.calc1 = LAYERNAMES(v[8]);
    s.calc2 = LAYERNAMES(v[9]);
    return ProjectStructureError(s);
}

// Why a path cannot take a project file, in the writers' words: empty when
// it can. A pipe, a device or a folder at the path, or a folder that is not
// there, would only fail at the save, after the client sent all its data.
QString TargetProblem(const QString& path) {
    using qs::storage::WriteCause;
    using qs::storage::WriteFailureCause;
    // Each check returns the writers' own cause text, so the client sees the message a failed save
    // would have given.
    const QFileInfo target(path);
    if (target.isDir()) return QString::fromStdString(WriteFailureCause(WriteCause::Folder));
    if (target.exists() && !target.isFile()) return QString::fromStdString(WriteFailureCause(WriteCause::NotRegularFile));
    if (!target.absoluteDir().exists()) return QString::fromStdString(WriteFailureCause(ENOENT));
    return {};
}

// Draws the visible main window straight away, before the blocking work that follows under a wait
// cursor.
void RepaintMainWindow() {
    if (QWidget* main = g_host ? g_host->MainWindow() : nullptr; main && main->isVisible()) main->repaint();
}

}  // namespace

namespace qs::app {
ImportAutomationHost* GetImportAutomationHost() { return g_host; }
void SetImportAutomationHost(ImportAutomationHost* host) { g_host = host; }
}  // namespace qs::app

// Automation stays marked active for as long as this document exists; the destructor clears the
// mark.
CQuillstoneStandaloneDoc::CQuillstoneStandaloneDoc() {
    if (g_host) g_host->SetAutomationActive(true);
}

CQuillstoneStandaloneDoc::~CQuillstoneStandaloneDoc() {
    if (g_host) g_host->SetAutomationActive(false);
}

void CQuillstoneStandaloneDoc::Log(const QString& text) const {
    // A client drives every call of this server: its failures always go to
    // the script log, whoever else is at the program.
    if (g_host) qs::app::AppendScriptLogLine(g_host->ScriptLogPath(), text);
}

// The handle is looked up against the project template's open documents, so a closed document's
// handle finds nothing.
CProjectDoc* CQuillstoneStandaloneDoc::FindProjectDoc(std::int32_t handle) {
    CDocTemplate* tmpl = g_host ? g_host->ProjectTemplate() : nullptr;
    return static_cast<CProjectDoc*>(m_handles.Find(handle, tmpl));
}

// Documents no longer in the template (all of them when there is no template) are dropped from
// both tracking containers. Only when no document the server opened is left does the program
// become interactive again, undoing OpenFile's SetInteractive(false).
void CQuillstoneStandaloneDoc::ReturnToUserWhenDone() {
    CDocTemplate* tmpl = g_host ? g_host->ProjectTemplate() : nullptr;
    auto closed = [tmpl](CProjectDoc* doc) {
        return tmpl == nullptr ||
               std::find(tmpl->Documents().begin(), tmpl->Documents().end(), doc) == tmpl->Documents().end();
    };
    std::erase_if(m_opened, closed);
    std::erase_if(m_newFilePaths, [&closed](const auto& entry) { return closed(entry.first); });
    if (m_opened.empty() && g_host) g_host->SetInteractive(true);
}

// True while any document the server opened is still among the template's documents; false without
// a template.
bool CQuillstoneStandaloneDoc::HoldsDocuments() {
    CDocTemplate* tmpl = g_host ? g_host->ProjectTemplate() : nullptr;
    if (tmpl == nullptr) return false;
    return std::any_of(m_opened.begin(), m_opened.end(), [tmpl](CProjectDoc* doc) {
        return std::find(tmpl->Documents().begin(), tmpl->Documents().end(), doc) != tmpl->Documents().end();
    });
}

// ---------------------------------------------------------------- ShowServerWindow

BOOL CQuillstoneStandaloneDoc::ShowServerWindow(BOOL show) {
    if (QWidget* main = g_host ? g_host->MainWindow() : nullptr) {
        if (show) {
            main->show();
            main->raise();
            main->activateWindow();
            // The client area takes its size once the window is shown and
            // laid out; a navigator placed before then is fitted to it.
            QTimer::singleShot(200, main, [host = g_host] {
                if (host != nullptr && host == g_host) host->FitNavigator();
            });
        } else {
            main->hide();
        }
    }
    // Reports success even when there is no main window to show or hide.
    return TRUE;
}

// ---------------------------------------------------------------- structure

ImportStructure CQuillstoneStandaloneDoc::ProjectStructure(CProjectDoc& doc) {
    // Left all zeros when the document has no project; the element order matches the indices
    // StructureProblem checks.
    ImportStructure v{};
    CProject* project = doc.GetProject();
    if (project == nullptr) return v;
    const QSStructure& s = project->GetStructure();
    v = {std::int16_t(s.numExp),  std::int16_t(s.expLength),     std::int16_t(s.firstYear),
         std::int16_t(s.firstInterval), std::int16_t(s.numDev), std::int16_t(s.devLength),
         std::int16_t(s.firstDevAge), std::int16_t(s.prior ? 1 : 0), std::int16_t(s.calc1),
         std::int16_t(s.calc2)};
    return v;
}

bool CQuillstoneStandaloneDoc::SameStructure(const ImportStructure& a, const ImportStructure& b) {
    // The first seven values must match exactly. The calculated layers match in either order, so
    // (2,3) equals (3,2).
    if (!std::equal(a.begin(), a.begin() + 7, b.begin())) return false;
    // The all-prior flag counts as set for any non-zero value.
    if ((a[7] != 0) != (b[7] != 0)) return false;
    return (a[8] == b[8] && a[9] == b[9]) || (a[8] == b[9] && a[9] == b[8]);
}

// Error codes 1001 to 1003 describe a client argument of the wrong kind; on success the file's own
// structure is copied into it, so the client can see what it should have sent.
std::optional<ImportDispatchException> CQuillstoneStandaloneDoc::FillStructureArray(
    ImportStructureArgument& structure, const ImportStructure& values) {
    if (!structure.isLongArray)
        return ImportDispatchException{1001, QStringLiteral("Type Mismatch in Parameter. Pass long Array")};
    if (structure.dimensions != 1)
        return ImportDispatchException{1002, QStringLiteral("Type Mismatch in Parameter. Pass a one-dimensional array")};
    if (structure.values.size() != values.size())
        return ImportDispatchException{1003, QStringLiteral("Wrong number of elements.")};
    std::copy(values.begin(), values.end(), structure.values.begin());
    return std::nullopt;
}

// ---------------------------------------------------------------- finding the file

CProjectDoc* CQuillstoneStandaloneDoc::FindOrOpenProject(const QString& path, bool& alreadyOpen, bool& failed,
                                                         QString& foundPath, QString& refusal) {
    alreadyOpen = false;
    failed = false;
    foundPath.clear();
    refusal.clear();
    CDocTemplate* tmpl = g_host ? g_host->ProjectTemplate() : nullptr;
    if (tmpl == nullptr) {
        failed = true;
        return nullptr;
    }
    // The newest generation first; the name as given last (its extension
    // may differ in case from the one the generations are tried with).
    const QString stem = path.left(path.size() - 4);
    QStringList candidates;
    for (int generation = kProjectFileGenerations; generation >= 1; --generation)
        candidates << stem + QStringLiteral(".qs") + QString::number(generation);
    candidates << path;
    for (const QString& candidate : candidates) {
        // Only a file that is there is opened: a missing one is no failure.
        if (!QFileInfo(candidate).isFile()) continue;
        foundPath = candidate;
        break;
    }
    // With nothing found, failed stays false, which tells OpenFile to create a new project rather
    // than report an error.
    if (foundPath.isEmpty()) return nullptr;

    // A file the user already has open is handed back as it is (alreadyOpen); the comparison
    // ignores case.
    const QString full = QFileInfo(foundPath).absoluteFilePath();
    for (CDocument* doc : tmpl->Documents()) {
        if (doc->GetPathName().isEmpty()) continue;
        if (QFileInfo(doc->GetPathName()).absoluteFilePath().compare(full, Qt::CaseInsensitive) == 0) {
            alreadyOpen = true;
            return static_cast<CProjectDoc*>(doc);
        }
    }
    auto* doc = static_cast<CProjectDoc*>(tmpl->OpenDocumentFile(foundPath, FALSE));
    if (doc == nullptr) {
        failed = true;
        // Only a CProjectDocTemplate can give the reason for a refused open; otherwise refusal
        // stays empty.
        if (auto* projects = dynamic_cast<CProjectDocTemplate*>(tmpl)) refusal = projects->LastOpenRefusal();
    }
    return doc;
}

CProjectDoc* CQuillstoneStandaloneDoc::CreateImportProject(const ImportStructure& v, const QString& fileName) {
    CDocTemplate* tmpl = g_host ? g_host->ProjectTemplate() : nullptr;
    if (tmpl == nullptr) return nullptr;
    // The values are cast to unsigned only after StructureProblem has rejected negative ones.
    auto u = [](std::int16_t value) { return static_cast<std::uint16_t>(value); };
    return dynamic_cast<CProjectDoc*>(qs::fw::NewDocumentInFrame(
        *tmpl,
        [&](CDocument& made) -> BOOL {
            auto* doc = dynamic_cast<CProjectDoc*>(&made);
            if (doc == nullptr) return FALSE;
            doc->SetTitle(fileName);
            return doc->CreateNewProject(u(v[0]), u(v[1]), u(v[2]), u(v[3]), u(v[4]), u(v[5]), u(v[6]), u(v[7]),
                                         u(v[8]), u(v[9]));
        },
        FALSE));
}

// Handle and tracking go first, then both modified flags are cleared so the close does not stop
// for unsaved work. With auto-delete set, OnCloseDocument destroys doc, so it must not be used
// afterwards.
void CQuillstoneStandaloneDoc::Discard(CProjectDoc* doc) {
    if (doc == nullptr) return;
    m_handles.Forget(doc);
    m_opened.erase(doc);
    m_newFilePaths.erase(doc);
    if (CProject* project = doc->GetProject()) project->SetModifiedFlag(false);
    doc->SetModifiedFlag(FALSE);
    doc->m_bAutoDelete = TRUE;
    doc->OnCloseDocument();
}

// ---------------------------------------------------------------- OpenFile

int CQuillstoneStandaloneDoc::AskImportAction(const QString& fileName) {
    // Once "apply to all" has been chosen, the stored action and outcome are reused without a
    // dialog. The dialog gets the main window as its parent only while that window is visible.
    if (!m_bApplyToAll) {
        QWidget* main = g_host ? g_host->MainWindow() : nullptr;
        CImportActionDlg dialog(nullptr, main && main->isVisible() ? main : nullptr);
        dialog.m_strMessage = QStringLiteral("%1\nFile already exists.").arg(fileName);
        dialog.m_bApplyToAll = m_bApplyToAll;
        dialog.m_nAction = m_nImportAction;
        dialog.m_nOutcome = m_nOutcome;
        dialog.DoModal();
        if (dialog.Answered()) {
            m_nImportAction = dialog.m_nAction;
            m_nOutcome = dialog.m_nOutcome;
            m_bApplyToAll = dialog.m_bApplyToAll ? TRUE : FALSE;
        } else {
            // Nobody could be asked: nothing is imported into the file.
            m_nOutcome = CImportActionDlg::kCancelImport;
        }
    }
    return m_nImportAction;
}

std::int32_t CQuillstoneStandaloneDoc::OpenFile(const ImportStructure& values, const QString& path,
                                                ImportStructureArgument& structure, std::int32_t& outcome,
                                                BOOL append, std::optional<ImportDispatchException>& exception) {
    // Outcome 1 means the import goes ahead; 2 means skipped and 3 cancelled, both set below.
    outcome = 1;
    exception.reset();
    const QString extension = NewestExtension();
    // The path must end in the newest extension (any case) and contain a "/": "C:/d/x.QS5" passes,
    // but "x.qs5" does not.
    if (path.isEmpty() || path.size() < 4 || path.right(4).compare(extension, Qt::CaseInsensitive) != 0 ||
        !path.contains(u'/')) {
        Log(QStringLiteral("Cannot import into \"%1\": the path must name a project file ending \"%2\".")
                .arg(path, extension));
        return -1;
    }
    if (const QString problem = TargetProblem(path); !problem.isEmpty()) {
        Log(QStringLiteral("Cannot import into \"%1\": %2.").arg(path, problem));
        return -1;
    }
    // Every failure below calls ReturnToUserWhenDone. The successful returns do not, so the
    // program stays non-interactive while the document the server opened is still open.
    if (g_host) g_host->SetInteractive(false);
    const QString fileName = path.mid(path.lastIndexOf(u'/') + 1);

    bool alreadyOpen = false;
    bool failed = false;
    QString foundPath, refusal;
    CProjectDoc* doc = FindOrOpenProject(path, alreadyOpen, failed, foundPath, refusal);
    if (doc == nullptr) {
        // The file exists but cannot be read; it is never replaced by a new one.
        if (failed) {
            // A file that is there but cannot be read is never replaced by a new one.
            // With the reason File > Open gives in its box.
            Log(QStringLiteral("Unable to open file for import: %1").arg(foundPath) +
                (refusal.isEmpty() ? QString() : QStringLiteral(". ") + QString(refusal).replace(u'\n', u' ')));
            ReturnToUserWhenDone();
            return -1;
        }
        if (const QString problem = StructureProblem(values); !problem.isEmpty()) {
            Log(QStringLiteral("Unable to create file for import: %1: %2")
                    .arg(path, problem.endsWith(u'!') ? problem : problem + u'.'));
            ReturnToUserWhenDone();
            return -1;
        }
        doc = CreateImportProject(values, fileName);
        if (doc == nullptr) {
            Log(QStringLiteral("Unable to create file for import: %1").arg(path));
            ReturnToUserWhenDone();
            return -1;
        }
        m_opened.insert(doc);
        // A new document has no path name yet, so SaveDocument takes the target from here.
        m_newFilePaths[doc] = path;
        if (g_host) g_host->ShowProjectInNavigator(doc);
        return m_handles.HandleOf(doc);
    }
    // A project the user had open is not tracked, so the server never discards it and never waits
    // for it before returning the program to the user.
    if (!alreadyOpen) m_opened.insert(doc);

    // Setting the action before asking makes append the preset answer, and also the answer reused
    // when "apply to all" holds.
    if (append) m_nImportAction = CImportActionDlg::kAppendDiagonal;
    const int action = AskImportAction(fileName);
    if (m_nOutcome == CImportActionDlg::kSkipFile || m_nOutcome == CImportActionDlg::kCancelImport) {
        const bool skipped = m_nOutcome == CImportActionDlg::kSkipFile;
        outcome = skipped ? 2 : 3;
        Log(skipped ? QStringLiteral("Import skipped: %1").arg(foundPath)
                    : QStringLiteral("Import cancelled: %1").arg(foundPath));
        // A project the user had open stays open, unsaved work and all.
        if (!alreadyOpen) Discard(doc);
        ReturnToUserWhenDone();
        return -1;
    }
    // Clearing the user's project or appending a diagonal to it closes its
    // user objects' windows and reshapes its exhibits: refused, as File
    // Update is, while the tail-factor program works for one of them.
    if (alreadyOpen &&
        (action == CImportActionDlg::kClearAndReplace || action == CImportActionDlg::kAppendDiagonal)) {
        if (const std::optional<QString> refusal = doc->TailProgramRefusal()) {
            Log(QStringLiteral("Cannot import into %1: %2").arg(foundPath, refusal->simplified()));
            ReturnToUserWhenDone();
            return -1;
        }
    }

    // The structure is compared before anything changes, so a file that does
    // not fit is left exactly as it was. An appended diagonal is part of the
    // structure the client describes.
    ImportStructure expected = ProjectStructure(*doc);
    CProject* project = doc->GetProject();
    bool appendable = true;
    // For an appended diagonal the client must describe the structure as it will be after the
    // append, with the grown row and column counts.
    if (action == CImportActionDlg::kAppendDiagonal && project != nullptr) {
        QSStructure grown;
        appendable = project->GetStructureAfterNewEvaluation(1, 1, 1, grown) == 0;
        if (appendable) {
            expected[0] = std::int16_t(grown.numExp);
            expected[4] = std::int16_t(grown.numDev);
        }
    }
    // A missing project is reported with the same append message, whatever the action.
    if (project == nullptr || !appendable) {
        Log(QStringLiteral("Error while appending a new diagonal to %1").arg(foundPath));
        if (!alreadyOpen) Discard(doc);
        ReturnToUserWhenDone();
        return -1;
    }
    if (!SameStructure(values, expected)) {
        Log(QStringLiteral("The structure of %1 does not match the structure of the imported data.").arg(foundPath));
        // Outcome stays 1; the exception, if any, tells the client how the structure argument was
        // wrong.
        exception = FillStructureArray(structure, expected);
        if (!alreadyOpen) Discard(doc);
        ReturnToUserWhenDone();
        return -1;
    }

    if (action == CImportActionDlg::kClearAndReplace) {
        CWaitCursor wait;
        // Object views are closed before the data changes and reopened afterwards, with the wait
        // cursor shown throughout.
        doc->CloseObjectViews(TRUE);
        project->ClearProjectData();
        doc->ReopenObjectViews();
        doc->SetModifiedFlag(TRUE);
    } else if (action == CImportActionDlg::kAppendDiagonal) {
        CWaitCursor wait;
        doc->CloseObjectViews(TRUE);
        int growRows = 1, growColumns = 1, clearSelected = 0, count = 1;
        const QSSTATUS status = project->AppendNewEvaluation(growRows, growColumns, clearSelected, count);
        // The views are reopened before the status is checked, so a failed append still leaves
        // them open.
        doc->ReopenObjectViews();
        if (status != 0) {
            Log(QStringLiteral("Error while appending a new diagonal to %1").arg(foundPath));
            if (!alreadyOpen) Discard(doc);
            ReturnToUserWhenDone();
            return -1;
        }
        doc->SetModifiedFlag(TRUE);
    }
    // The user's own project is already in the navigator.
    if (!alreadyOpen && g_host) g_host->ShowProjectInNavigator(doc);
    return m_handles.HandleOf(doc);
}

// ---------------------------------------------------------------- PutData

std::int32_t CQuillstoneStandaloneDoc::PutData(std::int32_t handle, const QString& source, const QString& layer,
                                               const QString& table, const std::vector<std::vector<double>>* data,
                                               BOOL flag) {
    // Table "T" and layer "L" give "T[L]", the text every message names.
    const QString tail = table + u'[' + layer + u']';
    CProjectDoc* doc = FindProjectDoc(handle);
    if (doc == nullptr || doc->GetProject() == nullptr) {
        Log(QStringLiteral("Error while inserting data for %1: no open document has the handle %2").arg(tail).arg(handle));
        return kUnknownHandle;
    }
    if (data == nullptr) {
        Log(QStringLiteral("Error while inserting data for %1: the data are no table of numbers").arg(tail));
        return 1;
    }
    std::int32_t result = 0;
    RepaintMainWindow();
    {
        CWaitCursor wait;
        doc->CloseObjectViews(TRUE);
        // The action chosen in OpenFile (or reset to kAdd) decides whether values are added or a
        // diagonal is appended. The -100 stands for any exception thrown here.
        try {
            result = doc->GetProject()->SetDataToObject(
                source.toStdString(), layer.toStdString(), table.toStdString(), *data, flag ? 1 : 0,
                m_nImportAction == CImportActionDlg::kAdd, m_nImportAction == CImportActionDlg::kAppendDiagonal);
        } catch (...) {
            result = -100;
        }
        // Reopened even after an exception.
        doc->ReopenObjectViews();
    }
    // A -100 returned by SetDataToObject itself is logged as unknown too.
    if (result == -100) Log(QStringLiteral("Unknown error while inserting data for ") + tail);
    else if (result != 0) Log(QStringLiteral("Error while inserting data for ") + tail);
    else doc->SetModifiedFlag(TRUE);
    return result;
}

// ---------------------------------------------------------------- SaveDocument

BOOL CQuillstoneStandaloneDoc::SaveDocument(std::int32_t handle, const QString& path) {
    CProjectDoc* doc = FindProjectDoc(handle);
    if (doc == nullptr) {
        Log(QStringLiteral("Error while saving: no open document has the handle %1").arg(handle));
        return FALSE;
    }
    // The document's own path comes first, then the path given, then the target OpenFile recorded
    // for a new file.
    QString name = doc->GetPathName().isEmpty() ? path : doc->GetPathName();
    if (name.isEmpty() && m_newFilePaths.count(doc)) name = m_newFilePaths[doc];
    if (name.isEmpty()) {
        Log(QStringLiteral("Error while saving %1: no file name to save under").arg(doc->GetTitle()));
        return FALSE;
    }
    // Every save writes the newest generation.
    if (name.right(4).compare(NewestExtension(), Qt::CaseInsensitive) != 0) name.back() = u'5';
    RepaintMainWindow();
    BOOL saved = FALSE;
    {
        CWaitCursor wait;
        saved = doc->DoSave(name, TRUE);
    }
    if (!saved) Log(QStringLiteral("Error while saving %1").arg(name));
    return saved;
}

// Makes PutData add values again after an append import.
void CQuillstoneStandaloneDoc::QsImport_ResetQsImportAskDlg() { m_nImportAction = CImportActionDlg::kAdd; }

// ---------------------------------------------------------------- CloseProjectDocument

BOOL CQuillstoneStandaloneDoc::CloseProjectDocument(std::int32_t handle) {
    CProjectDoc* doc = FindProjectDoc(handle);
    if (doc == nullptr) {
        Log(QStringLiteral("Error while closing: no open document has the handle %1").arg(handle));
        return FALSE;
    }
    // The handle is forgotten but the document stays open for the user.
    if (!OpenedByServer(doc)) {
        // The user's own project: the client is done with it, the user is not.
        m_handles.Forget(doc);
        ReturnToUserWhenDone();
        return TRUE;
    }
    // Refused as File > Close refuses, before anything is marked saved: an
    // exhibit of the project may be out in the tail-factor program.
    if (const std::optional<QString> refusal = doc->TailProgramRefusal()) {
        ReturnToUserWhenDone();
        Log(QStringLiteral("Error while closing %1: %2").arg(doc->GetTitle(), refusal->simplified()));
        return FALSE;
    }
    // Clearing both flags lets OnFileClose close the document without asking about unsaved work;
    // whether it really closed is then read from the template.
    if (CProject* project = doc->GetProject()) project->SetModifiedFlag(false);
    doc->SetModifiedFlag(FALSE);
    doc->OnFileClose();
    CDocTemplate* tmpl = g_host ? g_host->ProjectTemplate() : nullptr;
    const bool closed = tmpl == nullptr ||
                        std::find(tmpl->Documents().begin(), tmpl->Documents().end(), doc) == tmpl->Documents().end();
    if (closed) {
        m_handles.Forget(doc);
        m_opened.erase(doc);
        m_newFilePaths.erase(doc);
    }
    ReturnToUserWhenDone();
    // A document still open keeps its handle and tracking, so the client can try again.
    if (!closed) {
        Log(QStringLiteral("Error while closing %1").arg(doc->GetTitle()));
        return FALSE;
    }
    return TRUE;
}
