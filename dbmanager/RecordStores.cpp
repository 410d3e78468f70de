/*
 * Stores a project's parts in database tables: templates (TEMPLATE_TBL), profile data keyed by
 * profile, template and evaluation date (PROFILE_DATA_TBL), a template's user-defined objects
 * (UDO_TBL), and summary export lists with their items. Writes of templates, profile data and
 * export lists run in one transaction each. Given a check, that transaction can afterwards ask
 * whether a commit the connection took was stored. Template and profile-data updates compare
 * ROW_VERSION with the version that was read, so another user's change is refused rather than
 * overwritten. A template save stores its user objects inside its own transaction. Loading profile
 * data or user objects rebaselines the template, so what the database brought is not shown as the
 * user's change.
 */
#include "RecordStores.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

#include "CFormula.h"
#include "CProject.h"
#include "DatabaseManager.h"
#include "GroupQuery.h"
#include "KernelIds.h"
#include "ObjectDefinition.h"
#include "ProjectRecords.h"

namespace qs::db {

namespace {

// The SAVED_AT stamp of every insert and update here: the current UTC time as ISO text.
QString Now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }

// Runs steps in one transaction of the manager: all of them or none.
// stored, when given, tells whether the transaction's own rows are there,
// should the connection go while it commits (DatabaseManager::CommitTransaction).
template <typename Steps>
bool InTransaction(DatabaseManager& m, QString& error, Steps steps, const std::function<long()>& stored = {}) {
    // A transaction that cannot begin has run no steps, so there is nothing to roll back.
    if (m.BeginTransaction() < 0) {
        error = m.LastError();
        return false;
    }
    // error is the caller's own string (the stores pass their m_error), so a reason a step set
    // through Fail survives. Only a step that failed without one gets the manager's last error.
    if (!steps()) {
        if (error.isEmpty()) error = m.LastError();
        m.RollbackTransaction();
        return false;
    }
    // The check passed to CommitTransaction is one of the lambdas given below. Each returns 1 when
    // the transaction's rows are found as it wrote them, 0 when they are not, and -1 when its own
    // query fails.
    if (m.CommitTransaction(stored) < 0) {
        error = m.LastError();
        return false;
    }
    return true;
}

// Why a save of a document failed, as its user reads it: a connection that
// went or could not be made again leaves the document as the user left it,
// which is said. Profile data, whose commit the connection took, may have
// been stored: the next save of the same document is then refused as a
// record changed since it was loaded, so it is never stored twice.
QString SaveFailure(DatabaseManager& m, const QString& why, bool profileData) {
    // A reason that differs from the manager's last error came from a store's own check (a version
    // conflict, a missing name) and is passed on as it is.
    if (why != m.LastError()) return why;  // the store's own refusal
    // Only profile data gets the "may or may not have been stored" message; a template whose
    // outcome is unknown falls through to the lost-connection text below.
    if (m.OutcomeUnknown() && profileData)
        return QString("The connection to the database server %1 was lost while the changes were being stored: they "
                       "may or may not have been stored. The open document is kept with its changes; once the server "
                       "is back, save again (a record that was stored is then told as changed since it was loaded).")
            .arg(m.ServerName());
    // A connection lost outright gets the manager's reason with a note that the open document
    // still holds its changes.
    if (m.Lost()) return why + QStringLiteral(" The open document is kept with its changes.");
    return why;
}

// Evaluation dates are looked up within a second of the stored one.
constexpr double kDateTolerance = 1.0 / 86400.0;

// A profile as messages show it, without its leading separator.
QString Shown(const QString& profile) {
    // Only one leading '/' or ',' is dropped: ",/A" shows as "/A".
    return profile.startsWith(u'/') || profile.startsWith(u',') ? profile.mid(1) : profile;
}

// An evaluation date as messages show it (mm/dd/yyyy).
QString DateText(double date) {
    // Counts whole days from 12/30/1899; the fraction of a day is cut off by the cast, so day 1.75
    // shows as 12/31/1899.
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(date)).toString(QStringLiteral("MM/dd/yyyy"));
}

}  // namespace

// ---------------------------------------------------------------- templates

bool TemplateStore::Fail(const QString& why) {
    // Always false, so a check can end its caller with "return Fail(...)".
    m_error = why;
    return false;
}

// Keeps name, description and owner so that RestoreProperties can put them back as a unit.
void TemplateStore::SaveProperties() { m_saved = {m_name, m_description, m_userId}; }

void TemplateStore::RestoreProperties() {
    m_name = m_saved.name;
    m_description = m_saved.description;
    m_userId = m_saved.userId;
}

// False both when no template has the name and when the query fails; only the failure sets
// m_error, which is how SaveAsRecord tells the two apart. The comparison is the database's own
// equality on TEMPLATE_NAME.
bool TemplateStore::CheckForTemplateNameInUse(const std::string& name, long& id) {
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT TEMPLATE_ID FROM TEMPLATE_TBL WHERE TEMPLATE_NAME = ?", {QString::fromStdString(name)}))
        return Fail(m_manager.LastError());
    if (!q.next()) return false;
    id = q.value(0).toInt();
    return true;
}

// Makes the project's current template form the unchanged state that HasTemplateChanged compares
// with.
void TemplateStore::Rebaseline() { m_stored = EncodeTemplate(m_project); }

// Empty means no refusal. That is the case when the template's periods were never taken, the
// project holds no profile-data store, its data has no stored record, or its period structure
// equals the one the template was loaded or saved with. Only data loaded at periods of its own
// blocks the save.
QString TemplateStore::OtherPeriodsRefusal() const {
    CKDVVantor* v = m_project.GetCKDVVantor();
    auto* data = v != nullptr ? dynamic_cast<ProfileDataStore*>(v->GetData()) : nullptr;
    if (m_periods.isEmpty() || data == nullptr || data->GetRecordID() <= 0 || PeriodStructure(m_project) == m_periods)
        return {};
    // The template's numbers come from m_shape, taken at load or save, and the document's from the
    // project's current structure.
    const QSStructure& shown = m_project.GetStructure();
    return QString("The template \"%1\" was not saved: it keeps its own periods (%2 exposure periods from %3, %4 "
                   "development periods) and serves every profile whatever its quarter, while this document shows "
                   "the data of profile [%5] at periods of its own (%6 exposure periods from %7, %8 development "
                   "periods). Change the template where no profile's data is loaded (ModifyTemplate).")
        .arg(QString::fromStdString(m_name))
        .arg(m_shape.numExp)
        .arg(m_shape.firstYear)
        .arg(m_shape.numDev)
        .arg(QString::fromStdString(data->GetProfileDisplayName()))
        .arg(shown.numExp)
        .arg(shown.firstYear)
        .arg(shown.numDev);
}

bool TemplateStore::HasTemplateChanged() {
    // A template never loaded or stored has no baseline and always counts as changed.
    if (m_stored.isEmpty()) return true;
    return EncodeTemplate(m_project) != m_stored;
}

// Reads the template row, puts its content into the project, and takes the row's version and
// period structure as the baseline for later saves.
bool TemplateStore::Load() {
    m_error.clear();
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT TEMPLATE_NAME, DESCRIPTION, USER_ID, CONTENT, ROW_VERSION FROM TEMPLATE_TBL "
                           "WHERE TEMPLATE_ID = ?",
                        {static_cast<int>(m_id)}))
        return Fail(m_manager.LastError());
    if (!q.next()) return Fail(QString("There is no template %1 in the database.").arg(m_id));
    // The content is decoded before name, description and owner are taken, so a damaged record
    // leaves those and the project as they were.
    if (!DecodeTemplate(q.value(3).toByteArray(), m_project))
        return Fail(QString("The template \"%1\" in the database is damaged.").arg(q.value(0).toString()));
    m_name = q.value(0).toString().toStdString();
    m_description = q.value(1).toString().toStdString();
    m_userId = q.value(2).toInt();
    // The row version read here is what SaveRecord's conditional UPDATE expects to find.
    Own(q.value(4).toInt());
    m_stored = EncodeTemplate(m_project);
    m_periods = PeriodStructure(m_project);
    m_shape = m_project.GetStructure();
    m_manager.NoteTemplate(m_id);
    // Decoding replaced the project with one whose profile data is blanked. The profile-data store
    // is pointed at this template and rebaselined, so the blank data is its unchanged state.
    if (CKDVVantor* v = m_project.GetCKDVVantor())
        if (auto* data = dynamic_cast<ProfileDataStore*>(v->GetData())) {
            data->SetStructID(m_id);
            data->Rebaseline();
        }
    return true;
}

bool TemplateStore::Save() {
    // SaveRecord saves the user objects inside its transaction, which changes the user-object
    // store in memory. A rollback does not undo that, so the notes taken here are put back when
    // the save fails.
    const UdoNotes notes = NoteUdos();
    // Only the failure path rewrites the reason through SaveFailure (as a template, not as profile
    // data).
    const bool ok = SaveRecord();
    if (!ok) {
        RestoreUdos(notes);
        m_error = SaveFailure(m_manager, m_error, false);
    }
    return ok;
}

bool TemplateStore::SaveAs(bool newRecord) {
    const UdoNotes notes = NoteUdos();
    // Same pattern as Save: notes before, restore and reworded reason on failure.
    const bool ok = SaveAsRecord(newRecord);
    if (!ok) {
        RestoreUdos(notes);
        m_error = SaveFailure(m_manager, m_error, false);
    }
    return ok;
}

// Without a project view or a user-object store there are no notes, and RestoreUdos then does
// nothing.
TemplateStore::UdoNotes TemplateStore::NoteUdos() const {
    CKDVVantor* v = m_project.GetCKDVVantor();
    auto* udo = v != nullptr ? dynamic_cast<UdoStore*>(v->GetUdo()) : nullptr;
    return udo != nullptr ? udo->Notes() : UdoNotes{};
}

void TemplateStore::RestoreUdos(const UdoNotes& notes) {
    CKDVVantor* v = m_project.GetCKDVVantor();
    if (auto* udo = v != nullptr ? dynamic_cast<UdoStore*>(v->GetUdo()) : nullptr) udo->Restore(notes);
}

bool TemplateStore::SaveRecord() {
    m_error.clear();
    // A template without an id has no row to update; SaveAsRecord is the way to create one.
    if (m_id <= 0) return Fail("The template has not been stored yet.");
    if (const QString refusal = OtherPeriodsRefusal(); !refusal.isEmpty()) return Fail(refusal);
    // An empty encoding is refused before any transaction is opened.
    const QByteArray content = EncodeTemplate(m_project);
    if (content.isEmpty()) return Fail("The project could not be stored as a template.");
    int newVersion = 0;
    const bool ok = InTransaction(m_manager, m_error, [&] {
        QSqlQuery q;
        // The row is read inside the transaction so that a template deleted since loading is told
        // as deleted, not as changed.
        if (!m_manager.Exec(q, "SELECT ROW_VERSION FROM TEMPLATE_TBL WHERE TEMPLATE_ID = ?", {static_cast<int>(m_id)}))
            return false;
        if (!q.next()) return Fail(QString("The template \"%1\" was deleted from the database by another user.")
                                       .arg(QString::fromStdString(m_name)));
        const int current = q.value(0).toInt();
        // A version of -1: the record was chosen for overwriting (another
        // template of the same name), not read; there is nothing to compare.
        QString sql = "UPDATE TEMPLATE_TBL SET TEMPLATE_NAME = ?, DESCRIPTION = ?, USER_ID = ?, CONTENT = ?, "
                      "ROW_VERSION = ?, SAVED_AT = ? WHERE TEMPLATE_ID = ? AND ROW_VERSION = ?";
        // expected is the version the update must still find. Loaded at 4 while another user saved
        // to 5: the WHERE matches no row and the save is refused. With m_version at -1 the current
        // version is taken, so the update always matches.
        const int expected = m_version < 0 ? current : m_version;
        // newVersion is captured by the check lambda below as the version only this save's commit
        // can have left.
        newVersion = current + 1;
        if (!m_manager.Exec(q, sql,
                            {QString::fromStdString(m_name), QString::fromStdString(m_description),
                             static_cast<int>(m_userId), content, newVersion, Now(), static_cast<int>(m_id), expected}))
            return false;
        // A row count other than 1 means the version moved between the SELECT and the UPDATE, or
        // the row went.
        if (q.numRowsAffected() != 1)
            return Fail(QString("The template \"%1\" was changed by another user since it was loaded; it was not "
                                "saved. Load it again to see the other changes.")
                            .arg(QString::fromStdString(m_name)));
        // A failing user-object save fails the whole transaction, so the template row is rolled
        // back with it.
        if (CKDVVantor* v = m_project.GetCKDVVantor())
            if (CKDVUdo* udo = v->GetUdo(); udo && !udo->SaveAllUdos()) return false;
        return true;
    }, [&]() -> long {
        // The record at the version this save gave it, with all this save
        // wrote into it: only this save (or one storing the same) made it
        // so. At the version it was read at, or another's record at this
        // version: not stored. The user tables' definitions are made of the
        // same project as the content, so the same content carries them.
        QSqlQuery q;
        // The check runs after the connection was lost, so any failure of its own query answers
        // "cannot tell" (-1).
        if (!m_manager.Exec(q,
                            "SELECT ROW_VERSION, CONTENT, TEMPLATE_NAME, DESCRIPTION, USER_ID FROM TEMPLATE_TBL "
                            "WHERE TEMPLATE_ID = ?",
                            {static_cast<int>(m_id)}) ||
            !q.next())
            return -1;
        const int version = q.value(0).toInt();
        if (version == newVersion)
            return q.value(1).toByteArray() == content && q.value(2).toString() == QString::fromStdString(m_name) &&
                           q.value(3).toString() == QString::fromStdString(m_description) &&
                           q.value(4).toInt() == static_cast<int>(m_userId)
                       ? 1
                       : 0;
        // Still at the version this save read (newVersion - 1): the commit did not land. Any other
        // version: another user wrote meanwhile, and it cannot be told.
        return version == newVersion - 1 ? 0 : -1;
    });
    if (!ok) return false;
    // The baseline moves only after a commit: the version, the content, and the period structure
    // the next OtherPeriodsRefusal compares with.
    Own(newVersion);
    m_stored = content;
    m_periods = PeriodStructure(m_project);
    m_shape = m_project.GetStructure();
    m_manager.NoteTemplate(m_id);
    return true;
}

// Creates a new template row from the project, or updates the current one when newRecord is false
// and the template already has an id.
bool TemplateStore::SaveAsRecord(bool newRecord) {
    m_error.clear();
    if (!newRecord && m_id > 0) return SaveRecord();
    if (m_name.empty()) return Fail("A template needs a name.");
    // A template is its maker's unless a caller named another owner.
    if (m_userId <= 0) m_userId = m_manager.Login().userId;
    const QByteArray content = EncodeTemplate(m_project);
    if (content.isEmpty()) return Fail("The project could not be stored as a template.");
    std::int32_t id = 0;
    const long before = m_id;
    const bool ok = InTransaction(m_manager, m_error, [&] {
        long other = 0;
        // The name check runs inside the transaction, so it sees the same state as the insert that
        // follows.
        if (CheckForTemplateNameInUse(m_name, other))
            return Fail(QString("Another template is named \"%1\".").arg(QString::fromStdString(m_name)));
        // m_error set here means the name query itself failed, as opposed to the name being free.
        if (!m_error.isEmpty() || !m_manager.NextId("TEMPLATE_TBL", id)) return false;
        QSqlQuery q;
        // A new row starts at ROW_VERSION 1, which Own(1) below records.
        if (!m_manager.Exec(q, "INSERT INTO TEMPLATE_TBL (TEMPLATE_ID, TEMPLATE_NAME, DESCRIPTION, USER_ID, CONTENT, "
                               "ROW_VERSION, SAVED_AT) VALUES (?, ?, ?, ?, ?, 1, ?)",
                            {id, QString::fromStdString(m_name), QString::fromStdString(m_description),
                             static_cast<int>(m_userId), content, Now()}))
            return false;
        const long oldId = m_id;
        // m_id holds the new id while the user objects are saved, and goes back to the old one
        // when they fail.
        m_id = id;
        if (CKDVVantor* v = m_project.GetCKDVVantor())
            if (CKDVUdo* udo = v->GetUdo(); udo && !udo->SaveAllUdos()) {
                m_id = oldId;
                return false;
            }
        return true;
    }, [&]() -> long {
        // The id was drawn in the transaction: a row under it with this
        // name and content is this save's; none, or another's (the id drawn
        // again after this transaction went), and it was not stored.
        QSqlQuery q;
        if (!m_manager.Exec(q, "SELECT TEMPLATE_NAME, CONTENT, DESCRIPTION, USER_ID FROM TEMPLATE_TBL WHERE TEMPLATE_ID = ?",
                            {id}))
            return -1;
        return q.next() && q.value(0).toString() == QString::fromStdString(m_name) && q.value(1).toByteArray() == content &&
                       q.value(2).toString() == QString::fromStdString(m_description) &&
                       q.value(3).toInt() == static_cast<int>(m_userId)
                   ? 1
                   : 0;
    });
    if (!ok) {
        // A record that was not stored leaves the document on the id it had.
        m_id = before;
        return false;
    }
    // The transaction's id is set again here, because the check lambda could only read it.
    m_id = id;
    Own(1);
    m_stored = content;
    m_periods = PeriodStructure(m_project);
    m_shape = m_project.GetStructure();
    m_manager.NoteTemplate(m_id);
    if (CKDVVantor* v = m_project.GetCKDVVantor())
        if (auto* data = dynamic_cast<ProfileDataStore*>(v->GetData())) data->SetStructID(m_id);
    return true;
}

// ---------------------------------------------------------------- profile data

bool ProfileDataStore::Fail(const QString& why) {
    m_error = why;
    return false;
}

std::string ProfileDataStore::GetProfileDisplayName() {
    // Same rule as Shown: one leading '/' or ',' is dropped for display.
    if (!m_profile.empty() && (m_profile[0] == '/' || m_profile[0] == ',')) return m_profile.substr(1);
    return m_profile;
}

// 1 for SQLite, 2 for any other engine.
int ProfileDataStore::GetDBMSType() { return m_manager.GetEngine() == Engine::SQLite ? 1 : 2; }

// Suggests the newest evaluation date stored for this profile under this template. False with no
// error when there is none: MAX over no rows is NULL.
bool ProfileDataStore::SuggestEvalDateWhenNotAvailable(double& date) {
    m_error.clear();
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT MAX(EVAL_DATE) FROM PROFILE_DATA_TBL WHERE PROFILE_NAME = ? AND TEMPLATE_ID = ?",
                        {QString::fromStdString(m_profile), static_cast<int>(m_structId)}))
        return Fail(m_manager.LastError());
    if (!q.next() || q.value(0).isNull()) return false;
    date = q.value(0).toDouble();
    return true;
}

// Compares the whole encoding, structure included, with the bytes of the last load or save.
bool ProfileDataStore::HasDataChanged() { return EncodeProfileData(m_project) != m_stored; }

void ProfileDataStore::Rebaseline() {
    m_stored = EncodeProfileData(m_project);
    m_shape = ProfileDataShape(m_project);
}

// Data without a stored record always counts as changed in structure.
bool ProfileDataStore::HasStructureChanged() {
    if (m_recordId <= 0) return true;
    return ProfileDataShape(m_project) != m_shape;
}

// Finds the record within one second of the evaluation date and decodes it into the project,
// bringing the project to the periods it was saved under.
bool ProfileDataStore::Load() {
    m_error.clear();
    QSqlQuery q;
    // The lookup takes the first row of the window; Store keys records the same way.
    if (!m_manager.Exec(q, "SELECT PROFILE_DATA_ID, CONTENT, ROW_VERSION FROM PROFILE_DATA_TBL WHERE PROFILE_NAME = ? "
                           "AND TEMPLATE_ID = ? AND EVAL_DATE BETWEEN ? AND ?",
                        {QString::fromStdString(m_profile), static_cast<int>(m_structId), m_evalDate - kDateTolerance,
                         m_evalDate + kDateTolerance}))
        return Fail(m_manager.LastError());
    if (!q.next())
        return Fail(QString("There is no data for profile [%1] at that evaluation date.")
                        .arg(QString::fromStdString(GetProfileDisplayName())));
    // The profile's data (at its own periods, a quarter-end may have grown
    // them) is no change of the template's: an unchanged template stays so.
    CKDVVantor* vantor = m_project.GetCKDVVantor();
    auto* templ = vantor != nullptr ? dynamic_cast<TemplateStore*>(vantor->GetTemplate()) : nullptr;
    // Taken before decoding, because the decode may change the project's periods and make the
    // template differ from its baseline. Only a template that was unchanged before is rebaselined
    // after.
    const bool templateUnchanged = templ != nullptr && !templ->HasTemplateChanged();
    QString why;
    // On failure DecodeProfileData leaves the project unchanged, and the store keeps its previous
    // record and baseline.
    if (!DecodeProfileData(q.value(1).toByteArray(), m_project, &why)) return Fail(why);
    if (templateUnchanged) templ->Rebaseline();
    m_recordId = q.value(0).toInt();
    m_version = q.value(2).toInt();
    // m_known lists every record this store read or wrote, with its version; Store overwrites only
    // those.
    m_known[m_recordId] = m_version;
    // The baseline is encoded from the project after decoding, not copied from the row, so the
    // next comparison uses the same encoder.
    m_stored = EncodeProfileData(m_project);
    m_shape = ProfileDataShape(m_project);
    return true;
}

bool ProfileDataStore::MayWrite() {
    QString why;
    // The manager decides whether profile data may be written at all; its reason becomes this
    // store's error.
    if (m_manager.MayUpdateProfileData(&why)) return true;
    return Fail(why);
}

bool ProfileDataStore::MayWriteProfile(const QString& profile, bool* outside) {
    if (!MayWrite()) return false;
    // The database decides which profiles the login's group may write.
    const LoginRecord& login = m_manager.Login();
    // A login whose activeGroup is 0 can write no profile; it falls through to the refusal below.
    if (login.activeGroup != 0) {
        QString query;
        // A failed lookup of the group's query returns false without setting *outside, so callers
        // see a plain failure.
        if (m_manager.GroupQuery(login.groupId, query) < 0) return Fail(m_manager.LastError());
        if (MatchGroupQuery(profile, query)) return true;
    }
    // *outside is set only when the profile lies outside the group's query, not when writing is
    // barred altogether.
    if (outside != nullptr) *outside = true;
    return Fail(QString("User has no write permissions on profile [%1].").arg(Shown(profile)));
}

bool ProfileDataStore::Save() {
    const bool ok = SaveRecord();
    // The reason is worded for profile data, so a commit the connection took is reported as
    // possibly stored.
    if (!ok) m_error = SaveFailure(m_manager, m_error, true);
    return ok;
}

bool ProfileDataStore::SaveAs(bool /*newRecord*/) {
    // newRecord is not used: saving as always goes through SaveAsRecord.
    const bool ok = SaveAsRecord();
    if (!ok) m_error = SaveFailure(m_manager, m_error, true);
    return ok;
}

bool ProfileDataStore::SaveDataTo(const std::string& profile, const std::string& name, int& flag) {
    // flag is set by SaveToRecord; see there for its values.
    const bool ok = SaveToRecord(profile, name, flag);
    if (!ok) m_error = SaveFailure(m_manager, m_error, true);
    return ok;
}

bool ProfileDataStore::SaveRecord() {
    m_error.clear();
    // Data without a stored record is saved as new.
    if (m_recordId <= 0) return SaveAsRecord();
    if (!MayWriteProfile(QString::fromStdString(m_profile))) return false;
    const QByteArray content = EncodeProfileData(m_project);
    const bool ok = InTransaction(m_manager, m_error, [&] {
        QSqlQuery q;
        // The update is conditioned on the version read. Loaded at 3, it writes 4; a row moved to
        // 4 by another user matches nothing and is refused below.
        if (!m_manager.Exec(q, "UPDATE PROFILE_DATA_TBL SET CONTENT = ?, USER_ID = ?, SAVED_AT = ?, ROW_VERSION = ? "
                               "WHERE PROFILE_DATA_ID = ? AND ROW_VERSION = ?",
                            {content, m_manager.Login().userId, Now(), m_version + 1, static_cast<int>(m_recordId),
                             m_version}))
            return false;
        if (q.numRowsAffected() != 1)
            return Fail(QString("The data of profile [%1] was changed or removed by another user since it was loaded; "
                                "it was not saved.")
                            .arg(QString::fromStdString(GetProfileDisplayName())));
        return true;
    });
    if (!ok) return false;
    // m_known and m_version advance together, so a later Store to the same key still recognises
    // this record.
    m_known[m_recordId] = ++m_version;
    m_stored = content;
    m_shape = ProfileDataShape(m_project);
    return true;
}

// Writes the project's data under the key (profile, template, date): it updates a record this
// store knows at the version it knows, or inserts a new one. keepAsCurrent makes the written
// record the document's own.
bool ProfileDataStore::Store(const QString& profile, double date, bool keepAsCurrent) {
    // Both messages are built before the transaction, so a step can fail with them directly.
    const QByteArray content = EncodeProfileData(m_project);
    const QString changed = QString("The data of profile [%1] was changed or removed by another user since it was "
                                    "loaded; it was not saved.")
                                .arg(Shown(profile));
    const QString foreign = QString("The data of profile [%1] at %2 was stored by another user or from another "
                                    "document and is not the data loaded here; it was not replaced. Load that "
                                    "evaluation to change it.")
                                .arg(Shown(profile), DateText(date));
    // The record stored under the key, if any: its id and version.
    auto find = [&](QSqlQuery& q) {
        return m_manager.Exec(q, "SELECT PROFILE_DATA_ID, ROW_VERSION FROM PROFILE_DATA_TBL WHERE PROFILE_NAME = ? AND "
                                 "TEMPLATE_ID = ? AND EVAL_DATE BETWEEN ? AND ?",
                              {profile, static_cast<int>(m_structId), date - kDateTolerance, date + kDateTolerance});
    };
    std::int32_t id = 0;
    int version = 1;
    const bool ok = InTransaction(m_manager, m_error, [&] {
        QSqlQuery q;
        if (!find(q)) return false;
        // A record already under the key is updated; none means a new record is inserted.
        if (q.next()) {
            // Only a record this store read or wrote is written over, and
            // only as it was then.
            id = q.value(0).toInt();
            const auto known = m_known.find(id);
            // A record under the key that this store never read or wrote belongs to another user
            // or document and is refused.
            if (known == m_known.end()) return Fail(foreign);
            // A known record at another version was changed since this store last saw it.
            if (known->second != q.value(1).toInt()) return Fail(changed);
            version = known->second + 1;
            if (!m_manager.Exec(q, "UPDATE PROFILE_DATA_TBL SET CONTENT = ?, USER_ID = ?, SAVED_AT = ?, "
                                   "ROW_VERSION = ? WHERE PROFILE_DATA_ID = ? AND ROW_VERSION = ?",
                                {content, m_manager.Login().userId, Now(), version, id, known->second}))
                return false;
            // Fail returns false, so a row count other than 1 ends the transaction with the
            // "changed" reason.
            return q.numRowsAffected() == 1 || Fail(changed);
        }
        // A new record takes a fresh id and starts at version 1, as version was set above.
        if (!m_manager.NextId("PROFILE_DATA_TBL", id)) return false;
        return m_manager.Exec(q, "INSERT INTO PROFILE_DATA_TBL (PROFILE_DATA_ID, PROFILE_NAME, EVAL_DATE, TEMPLATE_ID, "
                                 "USER_ID, CONTENT, ROW_VERSION, SAVED_AT) VALUES (?, ?, ?, ?, ?, ?, 1, ?)",
                              {id, profile, date, static_cast<int>(m_structId), m_manager.Login().userId, content, Now()});
    });
    if (!ok) {
        // Another user's record that came in while this one was being
        // inserted (the key is unique) is told as such, not as the engine's
        // refusal. A lost connection is not asked again: it is told as lost.
        QSqlQuery q;
        // The check is a new query after the rollback. The reason is replaced only when a record
        // is found under the key and it is not one of this store's.
        if (!m_manager.Lost() && find(q) && q.next() && m_known.count(q.value(0).toInt()) == 0) m_error = foreign;
        return false;
    }
    m_known[id] = version;
    // Without keepAsCurrent the document stays on its own record and baseline; only m_known learns
    // the new record.
    if (keepAsCurrent) {
        m_recordId = id;
        m_version = version;
        m_stored = content;
        m_shape = ProfileDataShape(m_project);
    }
    return true;
}

bool ProfileDataStore::SaveAsRecord() {
    m_error.clear();
    // The checks run in order: profile, template id, date, permission; the first that fails gives
    // the reason.
    if (m_profile.empty()) return Fail("The data has no profile to be saved under.");
    if (m_structId <= 0) return Fail("The template of the data has not been stored yet.");
    if (m_evalDate < 0) return Fail("The data has no evaluation date.");
    const QString profile = QString::fromStdString(m_profile);
    if (!MayWriteProfile(profile)) return false;
    return Store(profile, m_evalDate, true);
}

// Stores the data under another profile and, when name is given, another evaluation date, leaving
// the document on its own record.
bool ProfileDataStore::SaveToRecord(const std::string& profile, const std::string& name, int& flag) {
    m_error.clear();
    // flag stays 0 except when the profile is outside the login's group.
    flag = 0;
    double date = m_evalDate;
    if (!name.empty()) {
        // name is an evaluation date as text; surrounding blanks are trimmed before it is parsed
        // as mm/dd/yyyy.
        const QDate d = QDate::fromString(QString::fromStdString(name).trimmed(), "MM/dd/yyyy");
        if (!d.isValid()) return Fail(QString("\"%1\" is not an evaluation date (mm/dd/yyyy).").arg(QString::fromStdString(name)));
        // The date becomes the same day number that DateText reads back (12/31/1899 gives 1).
        date = static_cast<double>(QDate(1899, 12, 30).daysTo(d));
    }
    if (profile.empty()) return Fail("No profile was named to save the data to.");
    // A negative date, taken from the document when no name was given, means it has none.
    if (date < 0) return Fail("The data has no evaluation date.");
    if (m_structId <= 0) return Fail("The template of the data has not been stored yet.");
    bool outside = false;
    // When the profile lies outside the group the call returns true with flag 1 and the refusal in
    // m_error. A write barred in general, or a failed group lookup, returns false with flag 0.
    if (!MayWriteProfile(QString::fromStdString(profile), &outside)) {
        flag = outside ? 1 : 0;
        return outside;
    }
    return Store(QString::fromStdString(profile), date, false);
}

// ---------------------------------------------------------------- user-defined objects

namespace {
// Only these kinds of object count as user-made, both for saving and for the definitions read
// back.
bool IsUserKind(QSID id) {
    const int kind = GetIDDOType(id);
    return kind == 2 || kind == 4 || kind == 6;
}

// The user-defined objects of a project: those of the user kinds in the
// categories that hold them (the system's own tables of high indexes, such
// as the interpolated ages, are no user's).
std::vector<QSID> UserObjects(CProject& project) {
    // GetFirst and GetNext return 0 while there is another object in the category. Objects with an
    // index below 501 are left out.
    std::vector<QSID> ids;
    for (const int category : {1000, 4000, 5000, 6000, 7000}) {
        QSID id = 0;
        std::string name;
        for (QSSTATUS st = project.GetFirst(category, id, name); st == 0; st = project.GetNext(category, id, name))
            if (GetIDIndex(id) >= 501 && IsUserKind(id)) ids.push_back(id);
    }
    return ids;
}

// A row names an object by its layer-neutral id; rows of earlier versions
// may carry a layer, so a look-up matches every layer of the id.
long Neutral(long id) { return static_cast<long>(GetLayerNeutralID(static_cast<QSID>(id))); }
// Six placeholders, one for each layer 0 to 5 that AddLayerIds binds. Every query using it places
// the condition last, after its other bound values.
const char* const kAnyLayerOf = "QS_ID IN (?, ?, ?, ?, ?, ?)";
// Appends the six ids to the end of args in layer order, so it must follow all other bound values.
void AddLayerIds(QVariantList& args, long id) {
    for (unsigned short layer = 0; layer <= 5; ++layer) {
        QSID layered = GetLayerNeutralID(static_cast<QSID>(id));
        SetIDLayer(layered, layer);
        args << static_cast<int>(layered);
    }
}
}  // namespace

// Brings the UDO_TBL row of one object up to date: its name always, its definition only when this
// project changed it. A missing row is inserted.
bool UdoStore::Upsert(long anyLayer) {
    const long id = Neutral(anyLayer);
    // An object this store deleted is not written again until InsertUdoObjectNames clears its
    // mark.
    if (m_deleted.count(id) != 0) return true;
    // A layered table is found through one of its layers; all carry its names.
    const CFormula* f = m_project.FindObject(static_cast<QSID>(id));
    if (!f) f = m_project.FindObject(static_cast<QSID>(id), NET);
    if (!f) return true;  // gone already: nothing to name
    // The template's id is the key of its rows; Upsert assumes it is already stored.
    const int templ = static_cast<int>(m_template.GetID());
    const int type = GetIDDOType(static_cast<QSID>(id));
    const QString name = QString::fromStdString(f->GetIDLongName());
    const std::vector<std::uint8_t> bytes = SaveObjectDefinition(m_project, static_cast<QSID>(id));
    const QByteArray definition(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    // Only a definition this project changed is written: another user's
    // change of an object this user left alone stays.
    const auto known = m_definitions.find(id);
    // An object never read from or written to the table counts as changed, so its definition is
    // written.
    const bool write = known == m_definitions.end() || known->second != definition;
    QSqlQuery q;
    // Both lists bind in the order of their statement's placeholders. The name-only update binds
    // the name a second time for "OBJECT_NAME <> ?", so a row already holding the name is not
    // touched and its version is not raised.
    QVariantList args = write ? QVariantList{name, definition, templ, type} : QVariantList{name, templ, type, name};
    AddLayerIds(args, id);
    const bool updated =
        write ? m_manager.Exec(q, QString("UPDATE UDO_TBL SET OBJECT_NAME = ?, DEFINITION = ?, ROW_VERSION = ROW_VERSION + 1 "
                                          "WHERE TEMPLATE_ID = ? AND OBJECT_TYPE = ? AND %1")
                                      .arg(kAnyLayerOf),
                               args)
              : m_manager.Exec(q, QString("UPDATE UDO_TBL SET OBJECT_NAME = ?, ROW_VERSION = ROW_VERSION + 1 WHERE "
                                          "TEMPLATE_ID = ? AND OBJECT_TYPE = ? AND OBJECT_NAME <> ? AND %1")
                                      .arg(kAnyLayerOf),
                               args);
    if (!updated) return false;
    // No row updated means no row exists for the object, or, with a name-only update, that the
    // name was already right; the count below tells these apart.
    if (q.numRowsAffected() < 1) {
        if (!write) {
            // The name stands as it was, or the row is gone.
            QVariantList find{templ, type};
            AddLayerIds(find, id);
            if (!m_manager.Exec(q, QString("SELECT COUNT(*) FROM UDO_TBL WHERE TEMPLATE_ID = ? AND OBJECT_TYPE = ? AND %1")
                                       .arg(kAnyLayerOf),
                                find) ||
                !q.next())
                return false;
            // A row is there and its name stands; its definition was not written, so none is
            // recorded.
            if (q.value(0).toInt() > 0) return true;
        }
        std::int32_t udo = 0;
        // The row is inserted under the layer-neutral id.
        if (!m_manager.NextId("UDO_TBL", udo) ||
            !m_manager.Exec(q, "INSERT INTO UDO_TBL (UDO_ID, TEMPLATE_ID, QS_ID, OBJECT_TYPE, OBJECT_NAME, DEFINITION, "
                               "ROW_VERSION) VALUES (?, ?, ?, ?, ?, ?, 1)",
                            {udo, templ, static_cast<int>(id), type, name, definition}))
            return false;
    }
    // Recorded only after a write, as the form a later Upsert compares with.
    m_definitions[id] = definition;
    return true;
}

// Snapshots the count and version sum of the template's rows; a later CheckIfLoadedUdosAreUptodate
// compares the database with it.
bool UdoStore::Remember() {
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT COUNT(*), SUM(ROW_VERSION) FROM UDO_TBL WHERE TEMPLATE_ID = ?",
                        {static_cast<int>(m_template.GetID())}) ||
        !q.next())
        return false;
    m_loadedCount = q.value(0).toLongLong();
    // SUM over no rows is NULL and is kept as 0.
    m_loadedVersions = q.value(1).isNull() ? 0 : q.value(1).toLongLong();
    return true;
}

// Brings the project's user objects to the table's: adds the missing ones, replaces those whose
// definition differs, and deletes those no row names.
bool UdoStore::ApplyDefinitions() {
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT QS_ID, DEFINITION FROM UDO_TBL WHERE TEMPLATE_ID = ?",
                        {static_cast<int>(m_template.GetID())}))
        return false;
    // named holds every object the table names, including rows without a definition, so none of
    // them is deleted below.
    std::set<QSID> named;
    std::vector<std::pair<long, QByteArray>> rows;
    while (q.next()) {
        const long id = q.value(0).toInt();
        named.insert(GetLayerNeutralID(static_cast<QSID>(id)));
        if (!q.value(1).isNull()) rows.emplace_back(id, q.value(1).toByteArray());
    }
    // Taken before any object changes, so only a template unchanged by the user is rebaselined at
    // the end.
    const bool templateUnchanged = !m_template.HasTemplateChanged();
    bool applied = false;
    for (const auto& [id, definition] : rows) {
        const std::vector<std::uint8_t> bytes(definition.begin(), definition.end());
        const QSID base = ObjectDefinitionID(bytes);
        if (base == 0 || !IsUserKind(base)) continue;  // damaged: the project keeps what it has
        // Recorded as known even when the object is left as it is below, so a later Upsert does
        // not write this same definition back.
        m_definitions[Neutral(id)] = definition;
        const std::vector<std::uint8_t> current = SaveObjectDefinition(m_project, base);
        // An object whose current form equals the stored bytes needs nothing.
        if (current == bytes) continue;
        // An empty form means the project has no such object, so it is added and shown.
        if (current.empty()) {
            if (AddObjectFromDefinition(m_project, bytes) == 0) {
                m_project.SetShowItem(base);
                applied = true;
            }
            continue;
        }
        // A definition changed by another user; a window showing the object keeps it until the next load.
        if (m_project.IsViewed(base) != 0) continue;
        CFormula* editing = nullptr;
        // An object that cannot be opened for editing keeps its current form.
        if (m_project.BeginEditObject(base, editing) != 0) continue;
        // The copy handed out for editing is not used and is deleted.
        delete editing;
        CFormula* stored = ObjectFromDefinition(bytes).release();
        if (stored == nullptr) {
            // Ends the edit unchanged.
            CFormula* again = nullptr;
            m_project.BeginEditObject(base, again);
            m_project.EndEditObject(again, 0, 0);
            continue;
        }
        // The edit is ended with the object built from the stored definition; only a 0 result
        // counts as applied.
        if (m_project.EndEditObject(stored, 1, 0) == 0) applied = true;
    }
    // Objects another user deleted go, unless something here still needs them.
    for (QSID id : UserObjects(m_project)) {
        const QSID base = GetLayerNeutralID(id);
        // Objects named in the table, still depended on, or shown in a window stay.
        if (named.count(base) != 0 || m_project.HasDependents(base) || m_project.IsViewed(base) != 0) continue;
        if (m_project.DeleteObject(base) == 0) applied = true;
    }
    // What the database brought is no change of the user's.
    if (applied && templateUnchanged) {
        m_template.Rebaseline();
        m_data.Rebaseline();
    }
    return true;
}

bool UdoStore::LoadAllUdos() {
    // The snapshot is taken first, so even a template not yet stored has one (a count of 0).
    if (!Remember()) return false;
    // A template not stored yet has no objects in the database.
    if (m_template.GetID() <= 0) return true;
    return ApplyDefinitions();
}

bool UdoStore::SaveAllUdos() {
    // A template without an id has no rows to write; this returns true with nothing done.
    if (m_template.GetID() <= 0) return true;
    for (QSID id : UserObjects(m_project))
        if (!Upsert(id)) return false;
    // Snapshots again after the writes, so this store's own version increases are not later taken
    // for another user's.
    return Remember();
}

bool UdoStore::CheckIfLoadedUdosAreUptodate() {
    // A negative count means no snapshot was ever taken, which counts as up to date.
    if (m_loadedCount < 0) return true;
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT COUNT(*), SUM(ROW_VERSION) FROM UDO_TBL WHERE TEMPLATE_ID = ?",
                        {static_cast<int>(m_template.GetID())}) ||
        !q.next())
        return false;
    // Rows of other users that were added, removed or changed move the count or the version sum.
    // Two changes that cancel out in both would not show.
    return q.value(0).toLongLong() == m_loadedCount &&
           (q.value(1).isNull() ? 0 : q.value(1).toLongLong()) == m_loadedVersions;
}

bool UdoStore::InsertUdoObjectNames(const std::vector<long>& ids) {
    // Deletion marks are cleared even when the template is not stored, so the objects are written
    // once it is.
    for (long id : ids) m_deleted.erase(Neutral(id));
    if (m_template.GetID() <= 0) return true;
    for (long id : ids)
        if (!Upsert(id)) return false;
    return Remember();
}

// Renames go through the same upsert as inserts.
bool UdoStore::UpdateUdoObjectNames(const std::vector<long>& ids) { return InsertUdoObjectNames(ids); }

bool UdoStore::DeleteUdoObjectNames(const std::vector<long>& ids) {
    QSqlQuery q;
    for (long id : ids) {
        // Marked deleted before the rows go, so a later Upsert does not bring the object back.
        m_deleted.insert(Neutral(id));
        QVariantList args{static_cast<int>(m_template.GetID())};
        AddLayerIds(args, id);
        // Rows of every layer of the id are deleted.
        if (!m_manager.Exec(q, QString("DELETE FROM UDO_TBL WHERE TEMPLATE_ID = ? AND %1").arg(kAnyLayerOf), args))
            return false;
        m_definitions.erase(Neutral(id));
    }
    return Remember();
}

// The UDO_ID of the object's row in any layer, the lowest when several match; -1 when none matches
// or the query fails.
long UdoStore::GetUdoidFromQsidAndType(long qsid, int type) {
    QSqlQuery q;
    QVariantList args{static_cast<int>(m_template.GetID()), type};
    AddLayerIds(args, qsid);
    if (!m_manager.Exec(q,
                        QString("SELECT UDO_ID FROM UDO_TBL WHERE TEMPLATE_ID = ? AND OBJECT_TYPE = ? AND %1 "
                                "ORDER BY UDO_ID")
                            .arg(kAnyLayerOf),
                        args) ||
        !q.next())
        return -1;
    return q.value(0).toInt();
}

bool UdoStore::RetrieveDependentQsidsForExhibitsAndMethods(long, std::vector<long>& ids,
                                                           std::vector<std::string>& names) {
    // Dependents are read from the project's formulas by the caller; the
    // database keeps names only.
    ids.clear();
    names.clear();
    return true;
}

bool UdoStore::EditNamesOfDataObjectsFromProfiles(const std::vector<long>& ids, const std::vector<long>&,
                                                  const std::string&) {
    // The second and third arguments are not used: only the names of the ids are written.
    return UpdateUdoObjectNames(ids);
}

// Only the UDO_TBL rows go; summary list items are left to UpdateAllSummaryListsIfUdoIsDeleted.
bool UdoStore::DeleteDataObjectsFromProfiles(const std::vector<long>& ids) { return DeleteUdoObjectNames(ids); }

// ---------------------------------------------------------------- summary export lists

bool SummExportListStore::Failed() {
    // Always false, with the manager's last error as the reason.
    m_error = m_manager.LastError();
    return false;
}

// Unlike the file's other InTransaction, this one keeps the reason in m_error and takes one change
// function.
bool SummExportListStore::InTransaction(const std::function<bool()>& change, const std::function<long()>& stored) {
    if (m_manager.BeginTransaction() < 0) return Failed();
    if (!change()) {
        // The reason of the statement that failed (none for a list that is
        // not there), not of the rollback.
        const QString why = m_error;
        m_manager.RollbackTransaction();
        m_error = why;
        return false;
    }
    // A failed commit replaces the reason with the manager's error.
    return m_manager.CommitTransaction(stored) >= 0 || Failed();
}

bool SummExportListStore::UpdateAllSummaryListsIfUdoNameIsModified(const std::vector<long>& ids,
                                                                   const std::vector<std::string>& names) {
    m_error.clear();
    // Lists of different sizes are refused with no reason set.
    if (ids.size() != names.size()) return false;
    return InTransaction([&] {
        QSqlQuery q;
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (!m_manager.Exec(q, "UPDATE SUMMARY_EXPORT_ITEM_TBL SET TABLE_NAME = ? WHERE BASE_ID = ?",
                                {QString::fromStdString(names[i]), static_cast<int>(GetLayerNeutralID(QSID(ids[i])))}))
                return Failed();
        return true;
    });
}

bool SummExportListStore::UpdateAllSummaryListsIfUdoIsDeleted(const std::vector<long>& ids) {
    m_error.clear();
    return InTransaction([&] {
        QSqlQuery q;
        // Items naming any layer of a deleted table are removed from every list; the lists
        // themselves stay.
        for (long id : ids)
            if (!m_manager.Exec(q, "DELETE FROM SUMMARY_EXPORT_ITEM_TBL WHERE BASE_ID = ?",
                                {static_cast<int>(GetLayerNeutralID(QSID(id)))}))
                return Failed();
        return true;
    });
}

// Replaces the list's items with content's, in order; it opens no transaction itself, so callers
// run it inside one.
bool SummExportListStore::WriteItems(long id, const CKDVSummExportListContent& content) {
    if (content.ids.size() != content.names.size()) {
        m_error = QStringLiteral("The list's tables and their names do not match.");
        return false;
    }
    QSqlQuery q;
    // Deleting all the old items first leaves exactly content's items in place, each at its index
    // as POSITION.
    if (!m_manager.Exec(q, "DELETE FROM SUMMARY_EXPORT_ITEM_TBL WHERE EXPORT_LIST_ID = ?", {static_cast<int>(id)}))
        return Failed();
    for (std::size_t i = 0; i < content.ids.size(); ++i)
        if (!m_manager.Exec(q,
                            "INSERT INTO SUMMARY_EXPORT_ITEM_TBL (EXPORT_LIST_ID, POSITION, TABLE_ID, BASE_ID, "
                            "TABLE_NAME) VALUES (?, ?, ?, ?, ?)",
                            {static_cast<int>(id), static_cast<int>(i), static_cast<int>(content.ids[i]),
                             static_cast<int>(GetLayerNeutralID(QSID(content.ids[i]))),
                             QString::fromStdString(content.names[i])}))
            return Failed();
    return true;
}

// Fills content with the list's items in POSITION order; on failure it may leave content partly
// filled or cleared.
bool SummExportListStore::ReadItems(long id, CKDVSummExportListContent& content) {
    QSqlQuery q;
    if (!m_manager.Exec(q,
                        "SELECT TABLE_ID, TABLE_NAME FROM SUMMARY_EXPORT_ITEM_TBL WHERE EXPORT_LIST_ID = ? "
                        "ORDER BY POSITION",
                        {static_cast<int>(id)}))
        return Failed();
    content.ids.clear();
    content.names.clear();
    while (q.next()) {
        content.ids.push_back(q.value(0).toInt());
        content.names.push_back(q.value(1).toString().toStdString());
    }
    return true;
}

bool SummExportListStore::InsertSummExportListRecord(long& newId, long creatorId, const std::string& name,
                                                     const std::string& description,
                                                     const CKDVSummExportListContent& content) {
    m_error.clear();
    newId = 0;
    // A user without a group, or no login, stores OWNER_GROUP_ID as NULL (the typed null QVariant
    // below).
    const int group = m_manager.IsLoggedIn() ? m_manager.Login().groupId : 0;
    // The id is the list's own before the list is written, so that a lost
    // commit is found out by it alone.
    OwnId id;
    // The id is drawn before the transaction, so the check after a lost commit can look for it.
    if (!m_manager.DrawOwnId("SUMMARY_EXPORT_LIST_TBL", id)) return Failed();
    const bool ok = InTransaction([&] {
        QSqlQuery q;
        if (!m_manager.Exec(q,
                            "INSERT INTO SUMMARY_EXPORT_LIST_TBL (EXPORT_LIST_ID, LIST_NAME, DESCRIPTION, CREATOR_ID, "
                            "OWNER_GROUP_ID, LIST_VERSION, BLOB_VALUE, ROW_VERSION) VALUES (?, ?, ?, ?, ?, ?, ?, 1)",
                            {id.value, QString::fromStdString(name), QString::fromStdString(description),
                             static_cast<int>(creatorId), group ? QVariant(group) : QVariant(QMetaType(QMetaType::Int)),
                             QString::fromStdString(content.version), content.blobValue}))
            return Failed();
        return WriteItems(id.value, content);
    }, [&] { return m_manager.OwnRowStored("SUMMARY_EXPORT_LIST_TBL", "EXPORT_LIST_ID", id); });
    // newId stays 0 unless the list was stored.
    if (ok) newId = id.value;
    return ok;
}

bool SummExportListStore::UpdateSummExportListRecord(long id, const std::string& name, const std::string& description,
                                                     const CKDVSummExportListContent& content) {
    m_error.clear();
    OwnVersion version;
    // The list's row at the version this change gave it, holding what it
    // wrote, and its tables as it wrote them: a colleague's change of the
    // same list under the same name and description takes that version once
    // this one went back, with tables of its own.
    const auto stored = [&]() -> long {
        const auto written = [&](const QSqlQuery& r) {
            return r.value(1).toString() == QString::fromStdString(name) &&
                   r.value(2).toString() == QString::fromStdString(description) &&
                   r.value(3).toString() == QString::fromStdString(content.version) &&
                   r.value(4).toInt() == content.blobValue;
        };
        const long header = m_manager.OwnVersionStored("SUMMARY_EXPORT_LIST_TBL", "EXPORT_LIST_ID", version,
                                                       "LIST_NAME, DESCRIPTION, LIST_VERSION, BLOB_VALUE", written);
        // Anything but 1 from the header check (not stored, or cannot tell) is passed on
        // unchanged.
        if (header != 1) return header;
        CKDVSummExportListContent items;
        if (!ReadItems(id, items)) return -1;
        return items.ids == content.ids && items.names == content.names ? 1 : 0;
    };
    return InTransaction(
        [&] {
            QSqlQuery q;
            // The update raises ROW_VERSION without comparing it with a version read earlier.
            if (!m_manager.Exec(q,
                                "UPDATE SUMMARY_EXPORT_LIST_TBL SET LIST_NAME = ?, DESCRIPTION = ?, LIST_VERSION = ?, "
                                "BLOB_VALUE = ?, ROW_VERSION = ROW_VERSION + 1 WHERE EXPORT_LIST_ID = ?",
                                {QString::fromStdString(name), QString::fromStdString(description),
                                 QString::fromStdString(content.version), content.blobValue, static_cast<int>(id)}))
                return Failed();
            if (q.numRowsAffected() != 1) {
                m_error = QStringLiteral("The summary export list was deleted by another user.");
                return false;
            }
            // Records the version this update gave the row, which the check above looks for.
            if (!m_manager.NoteOwnVersion("SUMMARY_EXPORT_LIST_TBL", "EXPORT_LIST_ID", static_cast<int>(id), version))
                return Failed();
            return WriteItems(id, content);
        },
        stored);
}

// Reads one list and its items. The outputs change only when both reads succeed, so a failure or a
// list not found leaves the caller's values as they were.
bool SummExportListStore::ReadRecord(const QString& where, const QVariant& key, long& id, long& creatorId,
                                     std::string& name, std::string& description,
                                     CKDVSummExportListContent& content) {
    m_error.clear();
    QSqlQuery q;
    // where is one of this file's own conditions; the key is bound.
    if (!m_manager.Exec(q,
                        "SELECT EXPORT_LIST_ID, CREATOR_ID, LIST_NAME, DESCRIPTION, LIST_VERSION, BLOB_VALUE FROM "
                        "SUMMARY_EXPORT_LIST_TBL WHERE " + where,
                        {key}))
        return Failed();
    // No row returns false with m_error empty, so callers can tell a missing list from a failure.
    if (!q.next()) return false;  // not there: no reason
    CKDVSummExportListContent read;
    const long readId = q.value(0).toInt();
    read.version = q.value(4).toString().toStdString();
    read.blobValue = q.value(5).toInt();
    const long creator = q.value(1).toInt();
    const std::string readName = q.value(2).toString().toStdString();
    const std::string readDescription = q.value(3).toString().toStdString();
    if (!ReadItems(readId, read)) return false;
    id = readId;
    creatorId = creator;
    name = readName;
    description = readDescription;
    content = std::move(read);
    return true;
}

bool SummExportListStore::GetSummExportListByName(const std::string& name, long& id, long& creatorId,
                                                  std::string& description, CKDVSummExportListContent& content) {
    std::string found;
    // The name output is filled but discarded; the match is the database's equality on LIST_NAME.
    return ReadRecord("LIST_NAME = ?", QString::fromStdString(name), id, creatorId, found, description, content);
}

bool SummExportListStore::GetSummExportListRecord(long id, long& creatorId, std::string& name,
                                                  std::string& description, CKDVSummExportListContent& content) {
    long found = 0;
    // The id output is discarded, since the caller already has it.
    return ReadRecord("EXPORT_LIST_ID = ?", static_cast<int>(id), found, creatorId, name, description, content);
}

bool SummExportListStore::DeleteSummExportListRecord(long id) {
    m_error.clear();
    return InTransaction([&] {
        QSqlQuery q;
        // Items go before the list row. q then holds the second DELETE, whose row count the next
        // line reads.
        if (!m_manager.Exec(q, "DELETE FROM SUMMARY_EXPORT_ITEM_TBL WHERE EXPORT_LIST_ID = ?", {static_cast<int>(id)}) ||
            !m_manager.Exec(q, "DELETE FROM SUMMARY_EXPORT_LIST_TBL WHERE EXPORT_LIST_ID = ?", {static_cast<int>(id)}))
            return Failed();
        // A list that is not there fails the transaction with no reason, and the deleted items are
        // rolled back.
        return q.numRowsAffected() == 1;  // none: not there
    }, [&]() -> long {
        // A list deleted is gone; one still there was not deleted.
        QSqlQuery q;
        if (!m_manager.Exec(q, "SELECT COUNT(*) FROM SUMMARY_EXPORT_LIST_TBL WHERE EXPORT_LIST_ID = ?",
                            {static_cast<int>(id)}) ||
            !q.next())
            return -1;
        // After a lost commit the list's absence counts as deleted (1) and its presence as not
        // (0).
        return q.value(0).toInt() == 0 ? 1 : 0;
    });
}

bool SummExportListStore::LocateSummExportListByName(const std::string& name, long& id) {
    m_error.clear();
    id = 0;
    QSqlQuery q;
    // Unlike GetSummExportListByName, this matches names in any case: "q end" finds "Q End". The
    // first row found is taken.
    if (!m_manager.Exec(q, "SELECT EXPORT_LIST_ID FROM SUMMARY_EXPORT_LIST_TBL WHERE UPPER(LIST_NAME) = ?",
                        {QString::fromStdString(name).toUpper()}))
        return Failed();
    if (!q.next()) return false;
    id = q.value(0).toInt();
    return true;
}

bool SummExportListStore::ListSummExportLists(std::vector<CKDVSummExportListEntry>& entries) {
    m_error.clear();
    entries.clear();
    QSqlQuery q;
    // The LEFT JOINs keep lists whose creator or group row is missing; their names come back
    // empty.
    if (!m_manager.Exec(q,
                        "SELECT l.EXPORT_LIST_ID, l.LIST_NAME, l.DESCRIPTION, u.LOGIN_NAME, g.GROUP_NAME FROM "
                        "SUMMARY_EXPORT_LIST_TBL l LEFT JOIN USER_TBL u ON u.USER_ID = l.CREATOR_ID "
                        "LEFT JOIN GROUP_TBL g ON g.GROUP_ID = l.OWNER_GROUP_ID ORDER BY UPPER(l.LIST_NAME)"))
        return Failed();
    while (q.next())
        entries.push_back({q.value(0).toInt(), q.value(1).toString().toStdString(),
                           q.value(2).toString().toStdString(), q.value(3).toString().toStdString(),
                           q.value(4).toString().toStdString()});
    return true;
}

// True when the script names the list right after a marker, with any case and no blank between the
// two.
bool SummExportListStore::ScriptNamesList(const QString& script, const QString& listName) {
    static const QString marker = QStringLiteral("SUMM_EXP_LIST:");
    const QString name = listName.trimmed();
    if (name.isEmpty()) return false;
    // A list name holds letters, digits, blanks and + - _ ( ) &: the name
    // ends at the end of the text or at any other character, or at a blank
    // (so a script naming "Q End" keeps "Q" from being deleted too: when in
    // doubt a list counts as in use).
    const auto namePart = [](QChar c) {
        return c.isLetterOrNumber() || QStringLiteral("+-_()&").contains(c);
    };
    // Each marker occurrence is tried in turn; the next search starts one character past the last
    // one found.
    for (qsizetype at = script.indexOf(marker, 0, Qt::CaseInsensitive); at >= 0;
         at = script.indexOf(marker, at + 1, Qt::CaseInsensitive)) {
        const qsizetype start = at + marker.size();
        if (script.mid(start, name.size()).compare(name, Qt::CaseInsensitive) != 0) continue;
        const qsizetype after = start + name.size();
        // A name that ends the script, or is followed by a character that cannot continue a name,
        // is a match. With list "Q1", "SUMM_EXP_LIST:Q1_Old" does not match at that marker, while
        // "SUMM_EXP_LIST:q1 " does.
        if (after >= script.size() || !namePart(script.at(after))) return true;
    }
    return false;
}

int SummExportListStore::ScriptsNamingSummExportList(const std::string& name, std::vector<std::string>& scripts) {
    scripts.clear();
    QSqlQuery q;
    // The marker narrows the rows; the exact rule runs here.
    if (!m_manager.Exec(q, "SELECT SCRIPT_NAME, SCRIPT FROM SCRIPT_TBL WHERE UPPER(SCRIPT) LIKE ? ORDER BY SCRIPT_NAME",
                        {QStringLiteral("%SUMM%EXP%LIST:%")})) {
        m_error = m_manager.LastError();
        // -1 on a failed query, with the reason in m_error; otherwise 0, even when no script names
        // the list.
        return -1;
    }
    const QString list = QString::fromStdString(name);
    while (q.next())
        if (ScriptNamesList(q.value(1).toString(), list)) scripts.push_back(q.value(0).toString().toStdString());
    return 0;
}

}  // namespace qs::db
