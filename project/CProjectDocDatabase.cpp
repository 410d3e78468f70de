// Database mode of the project document: binding to a database manager, the
// user's rights within the system (component permissions, the group query),
// the two flags those checks keep, and a new project made without a dialog.
#include <QWidget>

#include "CKDVVantor.h"
#include "CPrjSheet.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "DatabaseManager.h"
#include "GroupQuery.h"
#include "KernelGlobals.h"
#include "MessageBox.h"
#include "DocumentServices.h"
#include "NavigatorLink.h"
#include "WaitCursor.h"

using qs::db::DatabaseManager;

namespace {
constexpr long kInvalidArg = -2147024809L;  // E_INVALIDARG
constexpr long kFail = -2147467259L;        // E_FAIL
constexpr long kNoInterface = -2147467262L; // E_NOINTERFACE
}  // namespace

// Binds the document to a database manager. It installs the project binder, drops any earlier
// binding and ties the project to the manager. It then logs in and takes the user's security
// attributes and the project's object stores. Returns 0 on success, or one of the negative codes
// above.
long CProjectDoc::InitWithDatabaseManager(const std::shared_ptr<IKDVDatabaseManager>* source) {
    qs::db::InstallProjectBinder();
    // Both the pointer and the shared pointer it points to must be set.
    if (source == nullptr || !*source) return kInvalidArg;
    // The old binding is released first, so the project is never tied to two managers at once.
    ReleaseDatabase();
    auto manager = std::dynamic_pointer_cast<DatabaseManager>(*source);
    // Only the concrete DatabaseManager is accepted; any other implementation of the interface is
    // refused here.
    if (!manager) return kNoInterface;
    m_pDbManager = manager;
    // If the project cannot be bound, the manager is dropped again and the document stays unbound.
    if (m_pProject == nullptr || m_pProject->InitProjectWithDBManager(manager.get()) < 0) {
        m_pDbManager.reset();
        return kFail;
    }
    // The data-access interface is the manager's own; the connection is its
    // logged-in session: the database says who the user is and what the
    // user's group may do.
    m_pDataAccess = manager;
    long result = 0;
    QString why;
    // A manager that is already logged in is reused. A failed login keeps its reason in
    // m_strDatabaseError, while m_pDbManager and m_pDataAccess stay set.
    if (!manager->IsLoggedIn() && !manager->Login(&why)) {
        result = kFail;
        m_strDatabaseError = why;
    } else {
        m_pConnection = manager;
        // The session's attributes are copied into gSecAttribs, which every permission check below
        // reads.
        manager->Login().ToKernel(gSecAttribs);
        if (CKDVVantor* vantor = m_pProject->GetCKDVVantor()) {
            m_pUdoStore = vantor->GetUdo();
            m_pSummExportListStore = vantor->GetSummExportList();
            // Both stores must come back; if either is missing the binding fails, though the
            // connection stays set.
            if (m_pUdoStore == nullptr || m_pSummExportListStore == nullptr) result = kFail;
        }
    }
    // A bound document is driven by the scripting server, not by a person;
    // a binding that failed leaves the program as interactive as it was.
    if (result >= 0) Services().program.SetInteractive(false);
    return result;
}

// Undoes InitWithDatabaseManager. The project is unbound before the manager releases it, then
// every shared handle and store pointer is cleared. With nothing bound, it only clears the
// members.
void CProjectDoc::ReleaseDatabase() {
    if (m_pDbManager && m_pProject != nullptr) {
        if (auto* manager = dynamic_cast<DatabaseManager*>(m_pDbManager.get())) {
            m_pProject->BindDatabase(nullptr, nullptr);
            manager->ReleaseProject(m_pProject);
        }
    }
    m_pConnection.reset();
    m_pDataAccess.reset();
    m_pDbManager.reset();
    m_pUdoStore = nullptr;
    m_pSummExportListStore = nullptr;
}

// Returns FALSE only when the rights lookup fails; the answer itself is in allowed. Without both a
// data-access interface and a connection, everything is allowed.
BOOL CProjectDoc::CheckPermission(long kind, unsigned mask, BOOL& allowed, long record) {
    allowed = FALSE;
    if (!m_pDataAccess || !m_pConnection) {
        allowed = TRUE;
        return TRUE;
    }
    // The level comes from gSecAttribs for this kind. Below 0 the call returns TRUE with allowed
    // still FALSE; exactly 0 allows everything.
    const int level = gSecAttribs.AccessLevel(static_cast<int>(kind));
    if (level < 0) return TRUE;
    if (level == 0) {
        allowed = TRUE;
        return TRUE;
    }
    // Above 0 the rights rows decide: those of the record and those of the
    // whole kind.
    std::uint16_t word = 0;
    // A record of 0 or less asks for the kind-wide row. The mask is tested against the returned
    // word: word 0x0005 with mask 0x0004 allows, while the same word with mask 0x0002 denies.
    if (m_pDataAccess->PermissionWord(static_cast<int>(kind), record > 0 ? record : 0, gSecAttribs.userId, word) < 0)
        return FALSE;
    allowed = (word & mask) != 0 ? TRUE : FALSE;
    return TRUE;
}

QString CProjectDoc::PermissionCheckFailure() const {
    // The data layer's last error, when there is one, is added below the fixed text.
    const QString why = m_pDataAccess ? m_pDataAccess->LastError() : QString();
    return QStringLiteral("Error while validating object permission!") +
           (why.isEmpty() ? QString() : QStringLiteral("\n\n") + why);
}

BOOL CProjectDoc::CheckObjectPermission(long objectId, long kind, unsigned mask, BOOL& allowed) {
    allowed = FALSE;
    if (!m_pDataAccess || !m_pConnection) {
        allowed = TRUE;
        return TRUE;
    }
    // The object id is passed in the level argument. So an id of 0 allows, and a negative id
    // returns TRUE with allowed FALSE.
    return CheckLevelPermission(kind, objectId, mask, allowed);
}

// A kind of -1 or a negative level decides nothing: the call returns TRUE with allowed FALSE. For
// a level above 0 it reads m_pDataAccess, which CheckObjectPermission has checked first.
BOOL CProjectDoc::CheckLevelPermission(long kind, long level, unsigned mask, BOOL& allowed) {
    allowed = FALSE;
    if (kind == -1 || level < 0) return TRUE;
    if (level == 0) {
        allowed = TRUE;
        return TRUE;
    }
    std::uint16_t word = 0;
    if (m_pDataAccess->PermissionWord(static_cast<int>(kind), level, gSecAttribs.userId, word) < 0) return FALSE;
    allowed = (word & mask) != 0 ? TRUE : FALSE;
    return TRUE;
}

// Sets m_bTemplateWrite from the update right on the database template's record, or on the whole
// kind when there is no template. It always returns TRUE, so the flag is the real result.
BOOL CProjectDoc::RefreshTemplateWriteAccess() {
    m_bTemplateWrite = 0;
    BOOL allowed = FALSE;
    CKDVTemplate* templ = DatabaseTemplate();
    const long record = templ != nullptr ? templ->GetID() : 0;
    if (CheckPermission(qs::db::kKindTemplates, qs::db::kPermissionUpdate, allowed, record) && allowed)
        m_bTemplateWrite = 1;
    return TRUE;
}

BOOL CProjectDoc::RefreshGroupQueryFlag(const QString& profile) {
    // The flag is cleared first, so every early FALSE leaves it off.
    m_bGroupQuery = 0;
    if (!m_pDataAccess || !m_pConnection) return FALSE;
    QString queryId, query;
    if (m_pDataAccess->GroupQueryId(gSecAttribs.groupId, queryId) < 0) return FALSE;
    if (m_pDataAccess->GroupQueryText(queryId, query) < 0) return FALSE;
    // The flag is set only for an active group whose query, found through the group's id, matches
    // the profile.
    if (gSecAttribs.activeGroup != 0 && qs::db::MatchGroupQuery(profile, query)) m_bGroupQuery = 1;
    return TRUE;
}

long CProjectDoc::GetUdoidFromQsidAndType(long id, int type) {
    // Returns -1 when no object store is bound.
    return m_pUdoStore != nullptr ? m_pUdoStore->GetUdoidFromQsidAndType(id, type) : -1;
}

// Builds a project from explicit arguments with no dialog. CheckProjectStructure validates the
// structure before the project is touched.
BOOL CProjectDoc::CreateNewProject(std::uint16_t numExp, std::uint16_t expLength, std::uint16_t firstYear,
                                   std::uint16_t firstInterval, std::uint16_t numDev, std::uint16_t devLength,
                                   std::uint16_t firstAge, std::uint16_t prior, std::uint16_t calc1,
                                   std::uint16_t calc2) {
    if (!CDocument::OnNewDocument() || m_pProject == nullptr) return FALSE;
    RedrawMainWindow();
    NewProjectStructure s;
    // Generation 5 is the same value CreateProjectStructure uses for its default structure.
    s.generation = 5;
    s.numExp = numExp;
    s.expLength = static_cast<PRDLENGTH>(expLength);
    s.firstYear = firstYear;
    s.firstInterval = firstInterval;
    s.numDev = numDev;
    s.devLength = static_cast<PRDLENGTH>(devLength);
    s.startMonths = firstAge;
    s.includesPrior = prior != 0;
    s.calc1 = static_cast<LAYERNAMES>(calc1);
    s.calc2 = static_cast<LAYERNAMES>(calc2);
    if (!CheckProjectStructure(s)) return FALSE;
    CWaitCursor wait;
    BeginStatusProgress(QStringLiteral("Creating ") + GetTitle());
    BOOL result = FALSE;
    QString closing;
    // Any exception from the kernel becomes FALSE, so the progress started above is still stepped.
    try {
        m_pProject->SetIncludesPrior(s.includesPrior);
        const QSSTATUS status = m_pProject->Create(s.generation, s.numExp, s.expLength, s.firstYear, s.firstInterval,
                                                   s.numDev, s.devLength, s.startMonths, s.calc1, s.calc2);
        if (status == 0) {
            closing = GetTitle() + QStringLiteral(" successfully created.");
            m_pProject->SetPrintCumulative(1);
            Services().navigator.ShowAllTables();
            result = TRUE;
        } else {
            ReportMessage(QStringLiteral("Error creating new file."));
        }
    } catch (...) {
        result = FALSE;
    }
    // After a failure closing is empty, so the progress step ends with no text.
    StepStatusProgress(closing);
    return result;
}
