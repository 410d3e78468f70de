// Templates in the enterprise database: Save Template, Save Template As,
// the close prompt, the modified state, and the check of the referenced
// factor sets when a template is loaded.
#include <QApplication>
#include <QRegularExpression>

#include <map>
#include <memory>

#include "CFSLib.h"
#include "CFactorSet.h"
#include "CKDVVantor.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "DatabaseManager.h"
#include "KernelGlobals.h"
#include "MessageBox.h"
#include "DocumentServices.h"


namespace {

constexpr const char* kCaptionQuestion = "Quillstone Enterprise...";
constexpr const char* kCaptionError = "Quillstone Enterprise Error...";

// Null when no window of the application is active; the boxes then have no parent.
QWidget* Foreground() { return QApplication::activeWindow(); }

// MB_SETFOREGROUND is added to every type passed, and the pressed button's id (IDYES, IDNO) comes
// back.
int Ask(const QString& text, const char* caption, UINT type) {
    return MessageBox(Foreground(), text, QString::fromUtf8(caption), type | MB_SETFOREGROUND);
}

// The failure of a store, with the database's reason when it gave one.
QString WithReason(const QString& text, const std::string& reason) {
    // An empty reason leaves the text as it is; otherwise the reason follows after a blank line.
    return reason.empty() ? text : text + QStringLiteral("\n\n") + QString::fromStdString(reason);
}

// What a template refusal lacks, as the administrator grants it: the update
// right on all templates or on the one template (record), and where the
// login's access level on templates was asked (level), a level that lets
// the rights decide.
QString TemplateRightNeeded(long record, bool level) {
    // Example: record 42, level true, access level -1 gives "The right needed: an access level on
    // templates that is not negative (...), and "update" on templates (...), or on this template
    // alone (... 42)." A record of 0 or less leaves out the per-template part; level false skips
    // the access-level check.
    QString right = QStringLiteral("\"update\" on templates (qs-dbadmin grant GROUP templates read,update)");
    if (record > 0)
        right += QStringLiteral(", or on this template alone (qs-dbadmin grant GROUP templates read,update %1)")
                     .arg(record);
    if (level && gSecAttribs.AccessLevel(qs::db::kKindTemplates) < 0)
        right = QStringLiteral("an access level on templates that is not negative (qs-dbadmin access LOGIN "
                               "templates 1), and ") +
                right;
    return QStringLiteral("\n\nThe right needed: ") + right + QStringLiteral(".");
}

}  // namespace

CKDVTemplate* CProjectDoc::DatabaseTemplate() const {
    // Null when there is no project or it has no vantor; every caller must check.
    CKDVVantor* vantor = m_pProject ? m_pProject->GetCKDVVantor() : nullptr;
    return vantor ? vantor->GetTemplate() : nullptr;
}

CKDVData* CProjectDoc::DatabaseData() const {
    CKDVVantor* vantor = m_pProject ? m_pProject->GetCKDVVantor() : nullptr;
    return vantor ? vantor->GetData() : nullptr;
}

void CProjectDoc::OnSaveTemplateCommand() {
    // Application mode 2 goes through Save As with its dialog; every other mode writes over the
    // stored record.
    if (Services().program.ApplicationMode() == 2) SaveTemplateAs();
    else SaveTemplate();
}

BOOL CProjectDoc::SaveTemplate() {
    BOOL allowed = FALSE;
    // The right on the template being written, whatever was checked before.
    CKDVTemplate* written = DatabaseTemplate();
    // A false return means the rights could not be read, which is told apart from a refusal
    // (allowed FALSE). Without a template the check asks for id 0.
    if (!CheckPermission(qs::db::kKindTemplates, qs::db::kPermissionUpdate, allowed,
                         written != nullptr ? written->GetID() : 0)) {
        AfxMessageBox(PermissionCheckFailure(), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (!allowed) {
        AfxMessageBox(QString::fromUtf8(qs::project::text::kNoPermission) +
                          TemplateRightNeeded(written != nullptr ? written->GetID() : 0, true),
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // Fetched again after the permission boxes; a missing template, data access or connection ends
    // with FALSE and no message.
    CKDVTemplate* templ = DatabaseTemplate();
    if (templ == nullptr || !m_pDataAccess || !m_pConnection) return FALSE;
    const long id = templ->GetID();
    const long found = m_pDataAccess->FindRecord(QStringLiteral("TEMPLATE_TBL"), QStringLiteral("TEMPLATE_ID"), id);
    // Only a found record with a positive id is written over. kOk with an id of 0 or less takes
    // neither branch and reaches the error report at the end.
    if (found == qs::db::kOk && id > 0) {
        const bool stored = templ->Save();
        // A successful store in mode 2 moves the program to mode 3, so the next Save writes over
        // the record instead of asking for a name.
        if (stored && Services().program.ApplicationMode() == 2) Services().program.SetApplicationMode(3);
        if (!stored) ReportMessage(WithReason(QStringLiteral("Unable to save the template to the database!"), templ->GetLastError()));
        // The views hear hint 1 whether or not the store succeeded.
        UpdateAllViews(nullptr, 1);
        return stored ? TRUE : FALSE;
    }
    // Deleted by another user meanwhile: it is stored as a new template.
    if (found == qs::db::kNotFound) return SaveTemplateAs();
    // Whether it is there could not be read: said with the database's reason.
    ReportMessage(WithReason(QStringLiteral("Unable to save the template to the database!"),
                             m_pDataAccess->LastError().toStdString()));
    return FALSE;
}

BOOL CProjectDoc::SaveTemplateAs() {
    // Without an active group no template may be created, so the dialog never opens.
    if (gSecAttribs.activeGroup == 0) {
        AfxMessageBox(QString::fromUtf8(qs::project::text::kNotInGroup), MB_OK | MB_SETFOREGROUND);
        return FALSE;
    }
    CKDVTemplate* templ = DatabaseTemplate();
    QString name = templ ? QString::fromStdString(templ->GetName()) : QString();
    const QString description = templ ? QString::fromStdString(templ->GetDescription()) : QString();
    // Fallback name: the document title, else "New Template". A trailing ".qs1" to ".qs5" in any
    // case is cut: "Claims.QS3" becomes "Claims".
    if (name.isEmpty()) {
        name = GetTitle();
        if (name.isEmpty()) name = QStringLiteral("New Template");
        static const QRegularExpression projectExtension(QStringLiteral("\\.qs[1-5]$"),
                                                         QRegularExpression::CaseInsensitiveOption);
        if (projectExtension.match(name).hasMatch()) name.chop(4);
    }
    return SaveTemplateAsDialog(name, description);
}

BOOL CProjectDoc::SaveTemplateAsDialog(const QString& nameIn, const QString& descriptionIn) {
    QString name = nameIn, description = descriptionIn;
    // The dialog comes back with the entered texts for as long as the
    // chosen name cannot be used.
    for (;;) {
        // Cancel ends the loop with FALSE; otherwise name and description hold what was entered,
        // and the next pass offers them again.
        if (!Services().choosers.SaveTemplateAs(name, description)) return FALSE;
        CKDVTemplate* templ = DatabaseTemplate();
        if (templ == nullptr) return FALSE;
        long userId = 0;
        // A negative result from CurrentUserId, or no data access, stops before the template is
        // touched.
        if (!m_pDataAccess || m_pDataAccess->CurrentUserId(userId) < 0) {
            ReportMessage(QStringLiteral("Could not get the user id to attach to the template!"));
            return FALSE;
        }
        // Both are taken before any change: the mode switch at the end follows the mode on entry,
        // and a failed overwrite puts the entry id back.
        const int modeOnEntry = Services().program.ApplicationMode();
        const long idOnEntry = templ->GetID();
        // Paired with RestoreProperties on every path below that does not store, undoing the name,
        // description and user id set next.
        templ->SaveProperties();
        templ->SetName(name.toStdString());
        templ->SetDescription(description.toStdString());
        templ->SetUserID(userId);
        // Stays -1 unless CheckForTemplateNameInUse reports the id of the template holding the
        // name.
        long existing = -1;
        bool stored = false;
        // The template's own name counts as in use too: storing over it is
        // an overwrite, with its right and its question.
        if (templ->CheckForTemplateNameInUse(name.toStdString(), existing)) {
            BOOL allowed = FALSE;
            // Rights that could not be read are told as that, not as a refusal.
            if (!CheckObjectPermission(existing, qs::db::kKindTemplates, qs::db::kPermissionUpdate, allowed)) {
                templ->RestoreProperties();
                AfxMessageBox(PermissionCheckFailure(), MB_OK | MB_ICONEXCLAMATION);
                return FALSE;
            }
            const bool mayUpdate = allowed != FALSE;
            if (mayUpdate) {
                if (AfxMessageBox(QStringLiteral("Template [%1] exists. Do you want to overwrite?").arg(name), MB_YESNO) !=
                    IDYES) {
                    // Asked again, the template keeps its old name meanwhile.
                    templ->RestoreProperties();
                    continue;
                }
                // The save writes into the existing record by taking its id; a failed save puts
                // the entry id back.
                templ->SetID(existing);
                stored = templ->Save();
                if (!stored) templ->SetID(idOnEntry);
            } else {
                AfxMessageBox(QStringLiteral("Template [%1] exists but you have not been granted permission to update "
                                             "this component.\nSee component's Access Properties for more information.")
                                      .arg(name) +
                                  TemplateRightNeeded(existing, false),
                              MB_OK);
                templ->RestoreProperties();
                continue;
            }
        } else {
            // A name not in use is stored as a new record.
            stored = templ->SaveAs(true);
        }
        if (stored && modeOnEntry == 2) Services().program.SetApplicationMode(3);
        if (!stored) {
            const std::string why = templ->GetLastError();
            templ->RestoreProperties();
            ReportMessage(WithReason(QStringLiteral("Unable to save the template to the database!"), why));
        }
        // Title and views are refreshed whether or not the store succeeded.
        UpdateTitle();
        UpdateAllViews(nullptr);
        return stored ? TRUE : FALSE;
    }
}

// Returns 0 to let the close go on and 1 to stop it. 1 comes from a missing template, Cancel, a
// failed save, or No or Cancel on the permission box.
int CProjectDoc::PromptSaveTemplate() {
    CKDVTemplate* templ = DatabaseTemplate();
    if (templ == nullptr) return 1;
    // m_bTemplateWrite is refreshed here because it is read below.
    RefreshTemplateWriteAccess();
    const QString name = QString::fromStdString(templ->GetName());
    QString reason;
    bool isNew = false;
    // In mode 2, an unnamed template or one named "DUPLICATE..." counts as new and is saved with
    // Save As, never written over.
    if (Services().program.ApplicationMode() == 2 && (name.isEmpty() || name.startsWith(QStringLiteral("DUPLICATE")))) {
        reason = QStringLiteral("is new.");
        isNew = true;
    } else if (templ->HasTemplateChanged()) {
        if (m_bTemplateWrite) {
            reason = QStringLiteral("has changed.");
        } else {
            const int answer = MessageBox(Foreground(),
                                          QStringLiteral("You do not have sufficient permissions on this template to "
                                                         "update it.  \n\nTemplate changes will not be saved!. Do you "
                                                         "want to continue?"),
                                          QString::fromUtf8(kCaptionQuestion), MB_YESNOCANCEL | MB_ICONINFORMATION);
            // Yes closes without saving the changes; No and Cancel both keep the document open.
            return answer == IDYES ? 0 : 1;
        }
    } else if (m_bFactorSetChanged) {
        // This reason ends in two line breaks, so the question stands apart: "Template [X] has
        // changed due to ...\n\n  Do you want to save it?"
        reason = QStringLiteral("has changed due to changes in DFL(s) or Factor Set(s).\n\n");
    }
    // Nothing changed: the close goes on without a question.
    if (reason.isEmpty()) return 0;
    const QString text = name.isEmpty() ? QStringLiteral("Template %1  Do you want to save it?").arg(reason)
                                         : QStringLiteral("Template [%1] %2  Do you want to save it?").arg(name, reason);
    switch (AfxMessageBox(text, MB_YESNOCANCEL)) {
    // A save that fails keeps the document open, so the changes are not lost.
    case IDYES: return (isNew ? SaveTemplateAs() : SaveTemplate()) ? 0 : 1;
    // Cancel stops the close: the changes are still there to be saved.
    case IDCANCEL: return 1;
    // No closes and discards the changes.
    default: return 0;
    }
}

BOOL CProjectDoc::GetModifiedState(int& state) {
    // The data flag is dropped; only the state bits are returned.
    BOOL dataChanged = FALSE;
    return GetModifiedStateEx(state, dataChanged);
}

BOOL CProjectDoc::GetModifiedStateEx(int& state, BOOL& dataChanged) {
    // Bit 1 marks template changes and bit 2 data changes; both give 3. dataChanged is only ever
    // set TRUE here, so the caller's value stays when the data is unchanged. Returns FALSE with
    // state 0 when template or data is missing.
    state = 0;
    CKDVTemplate* templ = DatabaseTemplate();
    CKDVData* data = DatabaseData();
    if (templ == nullptr || data == nullptr) return FALSE;
    if (templ->HasTemplateChanged()) state |= 1;
    if (data->HasDataChanged()) {
        state |= 2;
        dataChanged = TRUE;
    }
    return TRUE;
}

// ---------------------------------------------------------------- factor sets of a loaded template

BOOL CProjectDoc::CheckFactorSetChanges() {
    if (m_pProject == nullptr) return TRUE;
    // Templates below version 3.1 are not checked.
    if (m_pProject->GetTemplateVersion() < 3.1) return TRUE;
    std::vector<CFactorSet> sets;
    QSStringArray libraries, names;
    m_pProject->GetFSList(sets, libraries, names);
    // Every return after this line leaves the flag at 0, since it is set only at 353 and cleared
    // again at 387.
    m_bFactorSetChanged = 0;
    if (sets.empty()) return TRUE;
    ReferencedFactorSets refs;
    refs.libraries = libraries;
    refs.names = names;
    // Each slot holds a copy of the template's set. The check empties a slot whose reference is
    // dropped and overwrites a copy with the stored values, marking it changed.
    refs.sets.resize(sets.size());
    refs.changed.assign(sets.size(), false);
    for (std::size_t i = 0; i < sets.size(); ++i) refs.sets[i] = std::make_unique<CFactorSet>(sets[i]);
    // A stopped check leaves the template's factor set list untouched.
    if (!CheckReferencedFactorSets(refs)) return FALSE;

    bool deleted = false;
    QString list;
    for (std::size_t i = 0; i < refs.sets.size(); ++i) {
        // An empty slot means the reference was dropped, which is reported separately from changed
        // values.
        if (!refs.sets[i]) deleted = true;
        else if (refs.changed[i]) {
            m_bFactorSetChanged = 1;
            list += QString::fromStdString(refs.libraries[i]) + QStringLiteral(" - ") +
                    QString::fromStdString(refs.names[i]) + QStringLiteral("\n");
        }
    }
    // No clears the flag, so the changed sets keep the template's own values at 371.
    if (m_bFactorSetChanged &&
        Ask(QStringLiteral("Changes have been made to factor values in referenced Factor Set(s): \n\n%1\n\nApply these "
                           "changes to current template?")
                .arg(list),
            kCaptionQuestion, MB_YESNO | MB_ICONQUESTION) == IDNO)
        m_bFactorSetChanged = 0;
    if (deleted || m_bFactorSetChanged) {
        // Gone sets leave the list; changed ones take the stored values when
        // the user agreed, and keep the template's copy otherwise.
        std::vector<CFactorSet> kept;
        QSStringArray keptLibraries, keptNames;
        for (std::size_t i = 0; i < refs.sets.size(); ++i) {
            if (!refs.sets[i]) continue;
            // Example: a changed set the user refused takes sets[i], the template's original. A
            // changed set that was accepted, or an unchanged one, takes the checked copy.
            kept.push_back(refs.changed[i] && !m_bFactorSetChanged ? sets[i] : *refs.sets[i]);
            keptLibraries.push_back(refs.libraries[i]);
            keptNames.push_back(refs.names[i]);
        }
        // The list is replaced by the surviving references only, so dropped sets leave the
        // template whether or not it is then saved.
        m_pProject->SetFSList(kept, keptLibraries, keptNames);
        UpdateAllViews(nullptr, 1);
        // The message names the causes found: drops and changes, drops only, or changes only.
        const QString why =
            deleted && m_bFactorSetChanged
                ? QStringLiteral("Template has changed due to changes in both DFL factors\nand deleted Factor "
                                 "Library(s)/Factor Set(s)! \n\n")
            : deleted ? QStringLiteral("Template has changed due to deleted Factor Library(s)/Factor Set(s)! \n\n")
                      : QStringLiteral("Template has changed due to changes in DFL factors! \n\n");
        // SaveTemplate's result is not looked at; the check still returns TRUE.
        if (Ask(QStringLiteral("%1Save template changes to database?").arg(why), kCaptionQuestion,
                MB_YESNO | MB_ICONQUESTION) == IDYES)
            SaveTemplate();
    }
    m_bFactorSetChanged = 0;
    return TRUE;
}

// Returns FALSE when the database cannot be opened, a library read fails with a reason, or the
// user answers No to continuing. TRUE means every slot was checked.
BOOL CProjectDoc::CheckReferencedFactorSets(ReferencedFactorSets& refs) {
    CFSLib database;
    // Used only to confirm the project's database manager can be opened before any library is
    // read.
    if (database.InitProjectWithDBManager(m_pProject->GetDBManager()) < 0) return FALSE;
    std::uint16_t numDev = 0, firstAge = 0;
    PRDLENGTH devLength = PRD_YEAR;
    m_pProject->GetInfoDevPrd(numDev, devLength, firstAge);
    const bool interactive = Services().program.IsInteractive();
    // A non-interactive run in modes 1 to 3 skips the size check at 461.
    const bool templateSession = !interactive && Services().program.ApplicationMode() >= 1 && Services().program.ApplicationMode() <= 3;
    // Each library is read once per call and serves every later reference to it.
    std::map<std::string, std::unique_ptr<CFSLib>> loaded;  // by library name
    // "Continue batch processing?": No stops the check at once.
    auto carryOn = [](const QString& text) { return Ask(text, kCaptionError, MB_YESNO | MB_ICONQUESTION) == IDYES; };
    // A library that could not be read (the database busy, say) is no
    // missing library: the check stops and the template keeps its references.
    CKDVDevFactLibrary* store = m_pProject->GetDBManager() ? m_pProject->GetDBManager()->GetDevFactLibrary() : nullptr;
    // True only when the library store gives a non-empty error. With no reason the library is
    // treated as missing and the reference is dropped.
    const auto unreadable = [&](const QString& library) {
        const QString why = store ? QString::fromStdString(store->GetLastError()) : QString();
        if (why.isEmpty()) return false;
        MessageBox(Foreground(),
                   QStringLiteral("DFL [%1] could not be read from the database: %2\nThe template's references to it "
                                  "were kept.")
                       .arg(library, why),
                   QString::fromUtf8(kCaptionError), MB_OK | MB_ICONEXCLAMATION);
        return true;
    };
    for (std::size_t i = 0; i < refs.sets.size(); ++i) {
        const std::string& libraryName = refs.libraries[i];
        const QString library = QString::fromStdString(libraryName);
        const QString setName = QString::fromStdString(refs.names[i]);
        auto it = loaded.find(libraryName);
        if (it == loaded.end()) {
            auto lib = std::make_unique<CFSLib>();
            // The result of this init is not checked; only the read below decides.
            lib->InitProjectWithDBManager(m_pProject->GetDBManager());
            if (!lib->GetDFLfromDB(libraryName)) {
                if (unreadable(library)) return FALSE;
                refs.sets[i].reset();
                // In modes 2 and 3 the drop is only told; in any other mode the user may stop.
                if (Services().program.ApplicationMode() == 2 || Services().program.ApplicationMode() == 3) {
                    MessageBox(Foreground(),
                               QStringLiteral("DFL [%1] not found in database!\nAny reference to this DFL will be removed "
                                              "from the template.")
                                   .arg(library),
                               QString::fromUtf8(kCaptionError), MB_OK | MB_ICONEXCLAMATION);
                } else if (!carryOn(QStringLiteral("DFL [%1] not found in database!\nAny reference to this DFL will be "
                                                   "removed from the template. \n\n\tContinue batch processing?")
                                        .arg(library))) {
                    return FALSE;
                }
                continue;
            }
            // Only a failed read asks whether the library was unreadable; a library read without
            // sets is dropped. Neither kind enters `loaded`, so a later reference to the same
            // library is tried and asked about again.
            const bool read = lib->LoadFactorSetsFromDB(lib->GetID());
            if (!read || lib->GetCount() == 0) {
                if (!read && unreadable(library)) return FALSE;
                refs.sets[i].reset();
                if (!carryOn(QStringLiteral("No factor sets found in DFL [%1]!\nAny reference to this DFL will be "
                                            "removed from the template. \n\n\tContinue batch processing?")
                                 .arg(library)))
                    return FALSE;
                continue;
            }
            it = loaded.emplace(libraryName, std::move(lib)).first;
        }
        CFactorSet* stored = nullptr;
        it->second->GetFactorSet(refs.names[i], stored);
        if (stored == nullptr) {
            refs.sets[i].reset();
            if (!carryOn(QStringLiteral("Factor Set [%1] not found in DFL [%2]!\nAny reference to this Factor Set will "
                                        "be removed from the template. \n\n\tContinue batch processing?")
                             .arg(setName, library)))
                return FALSE;
            continue;
        }
        // The stored set must fit the project's number of development periods, period length and
        // first age, or the reference goes.
        if (!templateSession && !stored->CanAdjustSize(numDev, devLength, firstAge, 0, 0, 1)) {
            refs.sets[i].reset();
            if (!carryOn(QStringLiteral("Factor Set [%1] in DFL [%2]\nis not compatible with the project structure!\nAny "
                                        "reference to this Factor Set will be removed from the template. "
                                        "\n\n\tContinue batch processing?")
                             .arg(setName, library)))
                return FALSE;
            continue;
        }
        // A difference marks the slot changed and copies the stored values over the template's
        // copy, which CheckFactorSetChanges then offers to apply.
        if (!stored->CompareDFList(*refs.sets[i])) {
            refs.changed[i] = true;
            *refs.sets[i] = *stored;
        }
    }
    return TRUE;
}
