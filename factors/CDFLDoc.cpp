#include "CDFLDoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

#include "CDFLView.h"
#include "CDocTemplate.h"
#include "CFSLib.h"
#include "CFile.h"
#include "CFrameWnd.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CWinApp.h"
#include "CFactorLibraryTemplate.h"
#include "FactorLibraryServices.h"
#include "KernelGlobals.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "MethodTemplates.h"
#include "ObjectDefinition.h"
#include "WaitCursor.h"

IMPLEMENT_DYNCREATE(CDFLDoc, CDocument)


const char* const CDFLDoc::kMsgReadDictionary = "Error: ReadDictionary!";
const char* const CDFLDoc::kMsgSynchronized =
    "Factor sets have been modified to synchronize them with the user defined selected development factors.\n";

namespace {

// The development exhibits: a factor set's rows are keyed by the exhibit's
// id, which is what the exhibits and the flood fills look them up by.
constexpr int kCategoryExhibits = 5000;
// The characters that make a title a poor proposal for a file name.
const QString kDubiousNameChars = QStringLiteral("#%;/\\");

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The program's templates of the library and of the project documents.
CDocTemplate* LibraryTemplate() {
    if (CWinApp* app = AfxGetApp())
        for (CDocTemplate* t : app->DocTemplates())
            if (t->GetDocClass() == RUNTIME_CLASS(CDFLDoc)) return t;
    return nullptr;
}

CDocTemplate* ProjectTemplate() {
    if (CWinApp* app = AfxGetApp())
        for (CDocTemplate* t : app->DocTemplates())
            if (t->GetDocClass() == RUNTIME_CLASS(CProjectDoc)) return t;
    return nullptr;
}

}  // namespace

qs::factors::FactorLibraryServices& CDFLDoc::Services() const {
    if (m_pServices != nullptr) return *m_pServices;
    // A library being made (its constructor reads the file mode) is not in
    // its template's list yet: the program's library template is making it.
    const CDocTemplate* made = GetDocTemplate() != nullptr ? GetDocTemplate() : LibraryTemplate();
    if (const auto* tmpl = dynamic_cast<const CFactorLibraryTemplate*>(made); tmpl && tmpl->Services())
        return *tmpl->Services();
    return qs::factors::NoFactorLibraryServices();
}

CDFLDoc::CDFLDoc() : m_pFSLib(std::make_unique<CFSLib>()) {
    CWaitCursor wait;
    // A second library takes the lists of the first one open.
    if (CDocTemplate* libraries = LibraryTemplate()) {
        for (CDocument* d : libraries->Documents()) {
            auto* first = dynamic_cast<CDFLDoc*>(d);
            if (first == nullptr || first == this) continue;
            m_strLayerNames = first->m_strLayerNames;
            m_ObjectIds = first->m_ObjectIds;
            m_ObjectNames = first->m_ObjectNames;
            m_ObjectLabels = first->m_ObjectLabels;
            return;
        }
    }
    // Otherwise the project of the last open project document, or a fresh one.
    if (CDocTemplate* projects = ProjectTemplate()) {
        for (CDocument* d : projects->Documents())
            if (auto* doc = dynamic_cast<CProjectDoc*>(d); doc && doc->GetProject()) {
                m_pProjectDoc = doc;
                m_pBorrowedProject = doc->GetProject();
            }
    }
    if (m_pBorrowedProject == nullptr) {
        m_pOwnedProject = std::make_unique<CProject>();
        // The fresh project's dictionary: an annual project of the default
        // shape with the standard exhibits and methods.
        std::uint16_t generation = 5, numExp = 10, firstYear = 2000, interval = 1, numDev = 10, firstAge = 12;
        PRDLENGTH length = PRD_YEAR;
        LAYERNAMES calc1 = GROSS, calc2 = ASSUMED;
        if (m_pOwnedProject->Create(generation, numExp, length, firstYear, interval, numDev, length, firstAge, calc1,
                                    calc2) != 0 ||
            qsmethods::AddStandardExhibitsAndMethods(*m_pOwnedProject) != 0) {
            AfxMessageBoxIfVisible(QString::fromLatin1(kMsgReadDictionary));
            m_pOwnedProject.reset();
            return;
        }
    }
    CProject* project = GetProject();
    for (unsigned short layer = 1; layer <= kLayerCount; ++layer) {
        std::string name;
        project->GetNameLayer(name, layer);
        m_strLayerNames << QString::fromStdString(name);
    }
    if (Services().FileMode() == 1) FillObjectLists();
}

CDFLDoc::~CDFLDoc() = default;

CProject* CDFLDoc::GetProject() const {
    if (m_pOwnedProject) return m_pOwnedProject.get();
    if (m_pProjectDoc == nullptr) return nullptr;
    // The project document may have closed since: only a document still in
    // the project template's list, still holding the same project, counts.
    CDocTemplate* projects = ProjectTemplate();
    if (projects == nullptr) return nullptr;
    for (CDocument* d : projects->Documents())
        if (d == m_pProjectDoc && static_cast<CProjectDoc*>(d)->GetProject() == m_pBorrowedProject)
            return m_pBorrowedProject;
    return nullptr;
}

QString CDFLDoc::ObjectLabel(QSID id, const QString& name) {
    return QStringLiteral("%1 - %2").arg(GetIDIndex(id), 3).arg(name);
}

void CDFLDoc::FillObjectLists() {
    CProject* project = GetProject();
    if (project == nullptr) return;
    m_ObjectIds.clear();
    m_ObjectNames.clear();
    m_ObjectLabels.clear();
    // Names without table numbers: the labels add them in their own form.
    const int showIds = project->GetShowTableID();
    project->SetShowTableID(0);
    QSID id = 0;
    std::string name;
    for (QSSTATUS st = project->GetFirst(kCategoryExhibits, id, name); st == 0;
         st = project->GetNext(kCategoryExhibits, id, name)) {
        const QString text = QString::fromStdString(name);
        m_ObjectIds.push_back(id);
        m_ObjectNames << text;
        m_ObjectLabels << ObjectLabel(id, text);
    }
    project->SetShowTableID(showIds);
}

// ---------------------------------------------------------------- files

BOOL CDFLDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument()) return FALSE;
    m_pFSLib = std::make_unique<CFSLib>();
    // A document bound to a database before it was made new keeps its library bound.
    if (m_pDBManager != nullptr &&
        (Services().Store() == nullptr || Services().Store()->InitProjectWithDBManager(*m_pFSLib, m_pDBManager) < 0))
        return FALSE;
    return TRUE;
}

BOOL CDFLDoc::OnOpenDocument(const QString& path) {
    if (m_pDBManager != nullptr) return OpenFromDatabase(path);
    m_bOpened = 1;
    CWaitCursor wait;
    // Read into a library of its own, so a refused file changes nothing.
    auto library = std::make_unique<CFSLib>();
    int error = 0;
    const QSSTATUS status = library->LoadFile(LocalPath(path), &error);
    if (status != 0) {
        const QString name = QFileInfo(path).fileName();
        QString text;
        if (status == CFSLib::kNewer)
            text = QStringLiteral("The factor library %1 was written by a newer version of Quillstone and cannot be opened.")
                       .arg(name);
        else if (status == CFSLib::kDamaged)
            text = QStringLiteral("The file %1 is not a factor library, or it is damaged. It was not opened.").arg(name);
        else
            text = QStringLiteral("The factor library %1 cannot be opened: %2.")
                       .arg(path, error != 0 ? QString::fromStdString(FileErrorText(error))
                                             : QStringLiteral("the file cannot be read"));
        AfxMessageBoxIfVisible(text, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    m_pFSLib = std::move(library);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDFLDoc::OnSaveDocument(const QString& path) {
    CWaitCursor wait;
    std::string error;
    bool unchanged = true;
    const QSSTATUS status = m_pFSLib->SaveFile(LocalPath(path), &error, &unchanged);
    if (status != 0) {
        // The failure's sentence says so itself when the file may be damaged.
        const QString cause = QFile::decodeName(QByteArray::fromStdString(error));
        AfxMessageBoxIfVisible(unchanged ? QStringLiteral("The factor library could not be saved. %1 The file on disk was "
                                                          "left as it was.")
                                               .arg(cause)
                                         : QStringLiteral("The factor library could not be saved. %1").arg(cause),
                               MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

QString CDFLDoc::NameFromTitle(const QString& title) {
    const int dot = title.indexOf(QLatin1String(".dfl"));
    return dot < 0 ? title : title.left(dot);
}

QString CDFLDoc::LibraryNameFromTitle() const { return NameFromTitle(GetTitle()); }

BOOL CDFLDoc::DoSave(const QString& path, BOOL bReplace) { return DoSaveAs(path, bReplace); }

BOOL CDFLDoc::DoFileSave() {
    for (CView* view : m_views)
        if (auto* library = dynamic_cast<CDFLView*>(view)) return library->SaveLibrary(false);
    return DoSaveAs(m_strPathName, TRUE);
}

BOOL CDFLDoc::DoSaveAs(const QString& path, BOOL bReplace, BOOL) {
    QString target = path;
    if (target.isEmpty()) {
        // Only the title is a proposal; a full path always holds separators
        // and must not send every save through the chooser.
        QString proposal = GetTitle();
        const int bad = [&] {
            for (int i = 0; i < proposal.size(); ++i)
                if (kDubiousNameChars.contains(proposal.at(i))) return i;
            return -1;
        }();
        if (bad >= 0) proposal.truncate(bad);
        QString ext;
        if (m_pDocTemplate) m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt);
        if (ext.isEmpty()) ext = QStringLiteral(".dfl");
        if (!proposal.endsWith(ext, Qt::CaseInsensitive)) proposal += ext;
        // A new library starts in the "Files Path" folder, a saved one in its own.
        const QString folder = m_strPathName.isEmpty() ? Services().FilesPath()
                                                       : QFileInfo(m_strPathName).absolutePath();
        if (!folder.isEmpty()) proposal = QDir(folder).filePath(proposal);
        CWinApp* app = AfxGetApp();
        if (app == nullptr || !app->DoPromptFileName(proposal, QStringLiteral("Save As"), FALSE, m_pDocTemplate))
            return FALSE;
        target = proposal;
        // A chosen file becomes the document's file.
        bReplace = TRUE;
    }
    CWaitCursor wait;
    // The kernel writes through a temporary file, so a failed save leaves no
    // partly written file behind.
    if (!OnSaveDocument(target)) return FALSE;
    if (bReplace) SetPathName(target);
    return TRUE;
}

// ---------------------------------------------------------------- database side

long CDFLDoc::AttachDatabaseManager(IKDVDatabaseManager* manager) {
    constexpr long kInvalidArg = 0x80070057L;
    constexpr long kFail = 0x80004005L;
    if (manager == nullptr) return kInvalidArg;
    m_pDBManager = nullptr;
    if (m_keepDBManager.get() != manager) m_keepDBManager.reset();
    qs::factors::IFactorLibraryStore* store = Services().Store();
    // A binding the library refuses leaves the document without a manager
    // and reports failure: nothing may go on to use a released manager.
    if (store == nullptr || store->InitProjectWithDBManager(*m_pFSLib, manager) < 0) return kFail;
    m_pDBManager = manager;
    Services().SetFileMode(0);
    if (!LoadUserDefinedFactors())
        AfxMessageBoxIfVisible(QStringLiteral("Error while reading user defined Selected Development Factors\n"));
    FillObjectLists();
    return 0;
}

// A library names selected development factors by their exhibit: each
// exhibit carries its own row of them (CExhibit::GetSDFObject), and a factor
// set's rows are keyed by the exhibit's id. The user-defined factors are
// those of the user-defined development exhibits.
//
// Which template's: the database keeps user-defined objects per template.
// - A project document is open: the library lists that project's exhibits,
//   and the project keeps its template's objects in step with the database
//   itself (loading a template loads them all). Nothing is added to it: it
//   is the user's project, not the library's, and no summary report of it
//   is touched.
// - No project is open: the document made a fresh project of its own. It
//   takes the objects of the template the manager's session last loaded or
//   stored (a script's LoadTemplate, or the project closed before); a
//   session that has loaded none offers none, and then the library does
//   not know which user-defined factors exist, so SynchronizeFactorSets
//   keeps every row. The fresh project's summary reports name no
//   user-defined table, so there are no such ids to clear first.
long CDFLDoc::AttachDatabaseManager(const std::shared_ptr<IKDVDatabaseManager>& manager) {
    m_keepDBManager.reset();
    const long result = AttachDatabaseManager(manager.get());
    if (result == 0) m_keepDBManager = manager;
    return result;
}

bool CDFLDoc::LoadUserDefinedFactors() {
    m_bUserFactorsKnown = false;
    qs::factors::IFactorLibraryStore* store = Services().Store();
    if (m_pDBManager == nullptr || store == nullptr) return false;
    if (!m_pOwnedProject) {
        // A second library has no project at all: it took the first one's lists.
        m_bUserFactorsKnown = GetProject() != nullptr;
        return true;
    }
    std::vector<std::vector<std::uint8_t>> stream;
    const long fetched = store->UserDefinedFactorObjects(m_pDBManager, stream);
    if (fetched < 0) return false;
    if (fetched == 1) return true;  // no template: nothing to offer
    // Id -> stored object; a damaged entry is passed over.
    std::map<QSID, const std::vector<std::uint8_t>*> objects;
    for (const auto& definition : stream)
        if (const QSID id = ObjectDefinitionID(definition); id != 0) objects.emplace(id, &definition);
    for (const auto& [id, definition] : objects) {
        const int kind = GetIDDOType(id);
        if (GetIDDataType(id) != 1 || (kind != 3 && kind != 4)) continue;  // exhibits alone
        // One the project holds already (or whose name it uses) stays as it is.
        AddObjectFromDefinition(*m_pOwnedProject, *definition);
    }
    m_bUserFactorsKnown = true;
    return true;
}

BOOL CDFLDoc::GetDBManager(IKDVDatabaseManager** manager) const {
    if (m_pDBManager == nullptr || manager == nullptr) return FALSE;
    *manager = m_pDBManager;
    return TRUE;
}

BOOL CDFLDoc::OpenFromDatabase(const QString& name) {
    m_bOpened = 1;
    if (name.isEmpty()) {
        AfxMessageBoxIfVisible(QStringLiteral("Libaray must have a name"));
        return FALSE;
    }
    qs::factors::IFactorLibraryStore* store = Services().Store();
    const QString failed = QStringLiteral("Failed to open %1").arg(name);
    if (store == nullptr || !store->GetDFLfromDB(*m_pFSLib, name.toStdString()) ||
        !store->LoadFactorSetsFromDB(*m_pFSLib, m_pFSLib->GetID())) {
        AfxMessageBoxIfVisible(failed);
        Services().AppendLogLine(failed);
        gbLogFileContainsError = true;
        return FALSE;
    }
    m_pFSLib->SetName(name.toStdString());
    return TRUE;
}

BOOL CDFLDoc::SaveToDatabase(bool update) {
    const std::string name = GetTitle().toStdString();
    qs::factors::IFactorLibraryStore* store = Services().Store();
    bool stored = false;
    if (store != nullptr) {
        if (update) {
            const long id = m_pFSLib->GetID();
            stored = store->UpdateDFLinDB(*m_pFSLib, id, name) && store->StoreFactorSetsToDB(*m_pFSLib, id);
        } else {
            long id = -1;
            // The new record's id is kept only when the factor sets were
            // stored with it; otherwise the document stays as it was.
            if (store->InsertDFLinDB(*m_pFSLib, &id, store->LoggedInUserId(), name) &&
                store->StoreFactorSetsToDB(*m_pFSLib, id)) {
                m_pFSLib->SetID(id);
                stored = true;
            }
        }
    }
    if (stored) {
        SetModifiedFlag(FALSE);
        return TRUE;
    }
    const QString text = QStringLiteral("Unable to save ") + GetTitle();
    AfxMessageBoxIfVisible(text);
    if (Services().FileMode() == 0) Services().AppendLogLine(text);
    return FALSE;
}

BOOL CDFLDoc::CheckUserRight(int category, int right, int& answer, int) {
    if (m_pDBManager == nullptr || Services().Store() == nullptr) {
        answer = 1;
        return TRUE;
    }
    return Services().Store()->CheckUserRight(category, right, answer) ? TRUE : FALSE;
}

void CDFLDoc::SynchronizeFactorSets() {
    // Without the user-defined factors of a template, every row of one
    // would look orphaned: nothing is dropped then.
    if (m_pDBManager != nullptr && !m_bUserFactorsKnown) return;
    qs::factors::IFactorLibraryStore* store = Services().Store();
    bool changed = false;
    if (store != nullptr && store->CleanupUdSdfsInEachFactorSet(*m_pFSLib, GetProject(), changed) && changed) {
        SetModifiedFlag(TRUE);
        AfxMessageBox(QString::fromLatin1(kMsgSynchronized));
    }
}
