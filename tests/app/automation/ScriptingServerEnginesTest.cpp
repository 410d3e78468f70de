// The scripting server over a real database manager, on both engines: once
// the manager is loaded a script cannot name another user (the ids it hands
// in must be the connection's own, as at the login, and its key lands in the
// login record's field for it), once the user cancelled a batch step the
// script's later writes are refused (a template whose factor-set check the
// user stopped counts as that), and a break over an imported file that could
// not be stored keeps the data and says so.
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <functional>
#include <utility>

#include "CDataObject.h"
#include "CFSLib.h"
#include "CFactorSet.h"
#include "CKDVVantor.h"
#include "FactorLibraryStore.h"
#include "KernelIds.h"
#include "MethodTemplates.h"
#include "ProjectOperations.h"
#include "ScriptingServerDatabaseTest.h"

namespace {

class ScriptingServerEnginesTest : public qs::test::ScriptingServerDatabaseTest {
protected:
    // A stored template "Auto" and, at 12/31/2024, the data of each profile
    // (the group query admits them while they are stored, then goes back to
    // what it was); the template's id.
    long StoreTemplateAndProfiles(const std::vector<std::string>& profiles) {
        QString query;
        {
            std::shared_ptr<qs::db::DatabaseManager> probe = Connect(m_login);
            if (!probe || probe->GroupQuery(probe->Login().groupId, query) < 0) return 0;
        }
        EXPECT_TRUE(Admin().SetGroupQuery("Auto", "/Auto/East;/Other/A"));
        CProjectDoc maker;
        qs::db::DatabaseVantor* vantor = NewProject(maker);
        if (vantor == nullptr) return 0;
        vantor->Template().SetName("Auto");
        EXPECT_TRUE(vantor->Template().SaveAs(true)) << vantor->Template().GetLastError();
        for (const std::string& profile : profiles) {
            maker.GetProject()->FindDataObject(101000001, NET)->SetAt(0, 0, 100);
            vantor->Data().SetProfile(profile);
            vantor->Data().SetEvalDate(45657);
            EXPECT_TRUE(vantor->Data().SaveAs(true)) << vantor->Data().GetLastError();
        }
        EXPECT_TRUE(Admin().SetGroupQuery("Auto", query));
        return vantor->Template().GetID();
    }
    // A document of the template loaded with a profile's data, as a script loads it.
    long LoadedDocument(long templateId, const QString& profile) {
        const long doc = m_server->LoadTemplate(templateId);
        EXPECT_GT(doc, 0) << Log().toStdString();
        EXPECT_TRUE(m_server->LoadQuery(doc, profile, templateId)) << Log().toStdString();
        return doc;
    }
    // The rows stored for profiles like pattern, and their highest version.
    std::pair<int, int> Records(const QString& pattern) {
        QSqlQuery q;
        if (!AdminDb().Exec(q, "SELECT COUNT(*), MAX(ROW_VERSION) FROM PROFILE_DATA_TBL WHERE PROFILE_NAME LIKE ?",
                            {pattern}) ||
            !q.next())
            return {-1, -1};
        return {q.value(0).toInt(), q.value(1).toInt()};
    }
    // The log's lines written since it held before characters.
    QStringList LinesSince(qsizetype before) const {
        QStringList lines;
        for (const QString& line : Log().mid(before).split(u'\n', Qt::SkipEmptyParts))
            lines << line.section(QStringLiteral("  "), 1);
        return lines;
    }
};

TEST_P(ScriptingServerEnginesTest, ASecondLoginAsAnotherUserIsRefusedAndTheRecordStays) {
    ASSERT_TRUE(LoadManager()) << Log().toStdString();
    const QSSecAttribs own = gSecAttribs;
    ASSERT_GT(own.userId, 0);
    // Another user of the same database, with every right of his own group
    // (SQLite knows one account only: there, ids the database never gave it).
    qs::db::LoginRecord bob;
    if (IsServer()) {
        AddAnalyst("bob", "Claims", "/Claims");
        std::shared_ptr<qs::db::DatabaseManager> bobs = Connect(Login("bob"));
        ASSERT_TRUE(bobs);
        bob = bobs->Login();
    } else {
        bob.userId = own.userId + 1000;
        bob.groupId = own.groupId;
        bob.activeGroup = 1;
    }
    ASSERT_NE(bob.userId, own.userId);
    gbLogFileContainsError = false;
    EXPECT_FALSE(m_server->SetLoginSecurityInfo(bob.userId, 0, bob.groupId, short(bob.activeGroup),
                                                short(bob.loginValues[0]), short(bob.loginValues[1])));
    EXPECT_TRUE(Log().contains("Login info could not be initialized")) << Log().toStdString();
    EXPECT_TRUE(gbLogFileContainsError);
    EXPECT_EQ(gSecAttribs.userId, own.userId);
    EXPECT_EQ(gSecAttribs.groupId, own.groupId);
    EXPECT_EQ(gSecAttribs.activeGroup, own.activeGroup);
    gbLogFileContainsError = false;
}

TEST_P(ScriptingServerEnginesTest, TheConnectionsOwnValuesAreTakenWithTheKeyInItsField) {
    // Handed in before the manager: verified by its login.
    ASSERT_TRUE(m_server->SetLoginSecurityInfo(0, 77, 0, 0, 0, 0));
    ASSERT_TRUE(LoadManager()) << Log().toStdString();
    EXPECT_EQ(gSecAttribs.loginKey, 77);
    const QSSecAttribs own = gSecAttribs;
    // Handed in again after it: the same ids pass, the key is the new one
    // and lands nowhere else.
    EXPECT_TRUE(m_server->SetLoginSecurityInfo(own.userId, 5, own.groupId, short(own.activeGroup),
                                               short(own.loginValues[0]), short(own.loginValues[1])));
    EXPECT_EQ(gSecAttribs.loginKey, 5);
    EXPECT_EQ(gSecAttribs.userId, own.userId);
    EXPECT_EQ(gSecAttribs.groupId, own.groupId);
    EXPECT_EQ(gSecAttribs.loginValues[0], own.loginValues[0]);
    EXPECT_EQ(gSecAttribs.loginValues[1], own.loginValues[1]);
}

TEST_P(ScriptingServerEnginesTest, AfterACancelledBatchStepTheScriptsWritesAreRefused) {
    ASSERT_TRUE(LoadManager()) << Log().toStdString();
    const std::shared_ptr<qs::db::DatabaseManager> manager = m_server->Manager();
    ASSERT_TRUE(manager);
    manager->SetBatchFlag(1);
    BOOL flag = FALSE;
    EXPECT_FALSE(m_server->GenerateSummaryData("Quarter Export", "Quarter", FALSE));
    EXPECT_FALSE(m_server->QSEEBatchFileExport("QUILLSTONE", "Q1"));
    EXPECT_FALSE(m_server->SaveDataTo(1, "/Auto/East - 12/31/2024", flag));
    for (const char* method : {"GenerateSummaryData", "QSEEBatchFileExport"})
        EXPECT_TRUE(Log().contains(
            QStringLiteral("Batch processing was cancelled by the user. [%1] was not run.").arg(method)))
            << Log().toStdString();
}

TEST_P(ScriptingServerEnginesTest, ABreakOverAnImportThatWasNotStoredKeepsItsMarks) {
    ASSERT_TRUE(LoadManager()) << Log().toStdString();
    m_host.applicationMode = [] { return 6; };
    int continued = 0;
    m_host.batchContinue = [&continued] { ++continued; };
    CProjectDoc* doc = m_host.openProjectDocument(QString());
    ASSERT_NE(doc, nullptr);
    std::shared_ptr<IKDVDatabaseManager> shared = m_server->Manager();
    ASSERT_GE(doc->InitWithDatabaseManager(&shared), 0) << doc->DatabaseError().toStdString();
    doc->SetModifiedFlag(TRUE);
    doc->GetProject()->SetModifiedFlag(true);
    // The group may store no profile data at all: the save is refused.
    ASSERT_TRUE(Admin().SetGroupQuery("Auto", QString()));
    gbLogFileContainsError = false;
    qs::fw::MessageBoxScript boxes{IDOK};
    m_server->Break(0, m_server->HandleOf(doc));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->GetProject()->IsModified());
    EXPECT_EQ(continued, 0);
    EXPECT_TRUE(Log().contains("Error while importing file")) << Log().toStdString();
    EXPECT_TRUE(gbLogFileContainsError);
    gbLogFileContainsError = false;
}

// Every write of profile data asks the group query, as SaveDataTo does: a
// profile it does not admit is refused with the reason in the log, and
// nothing of it is stored.
TEST_P(ScriptingServerEnginesTest, EveryProfileDataWriteIsRefusedForAProfileTheGroupQueryDoesNotAdmit) {
    const long templ = StoreTemplateAndProfiles({"/Auto/East", "/Other/A"});
    ASSERT_GT(templ, 0);
    ASSERT_TRUE(LoadManager()) << Log().toStdString();
    const long east = LoadedDocument(templ, "/Auto/East");
    const long other = LoadedDocument(templ, "/Other/A");
    ASSERT_TRUE(m_server->TableMathWithValue(other, "Paid Loss - Net", "ADD", 1000)) << Log().toStdString();
    struct Case {
        const char* what;
        std::function<BOOL()> call;
        const char* profile;
    };
    const Case cases[] = {
        {"StoreDataObjectsIntoProjectDocument",
         [&] { return m_server->StoreDataObjectsIntoProjectDocument(east, "/Other/B"); }, "Other/B"},
        {"SaveRollupDataAs", [&] { return m_server->SaveRollupDataAs(east, "/Other/C", 32142); }, "Other/C"},
        {"SaveData of a record loaded from outside the query", [&] { return m_server->SaveData(other); }, "Other/A"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_TRUE(Log().contains(QStringLiteral("User has no write permissions on profile [%1].").arg(c.profile)))
            << c.what << "\n" << Log().toStdString();
    }
    EXPECT_EQ(Records("/Other/%"), std::make_pair(1, 1));
    // The refused stores left the data under its own profile: it saves there.
    ASSERT_TRUE(m_server->TableMathWithValue(east, "Paid Loss - Net", "ADD", 1)) << Log().toStdString();
    EXPECT_TRUE(m_server->SaveData(east)) << Log().toStdString();
    EXPECT_EQ(Records("/Auto/East"), std::make_pair(1, 2));
}

// A cancel outlives the manager it was told to, and a document whose
// manager was unloaded writes nothing more through it, by a script or by
// the window's Save Data.
TEST_P(ScriptingServerEnginesTest, NoDocumentWritesAfterItsManagerWasUnloaded) {
    const long templ = StoreTemplateAndProfiles({"/Auto/East"});
    ASSERT_GT(templ, 0);
    ASSERT_TRUE(LoadManager()) << Log().toStdString();
    long doc = LoadedDocument(templ, "/Auto/East");
    m_server->Manager()->SetBatchFlag(1);
    ASSERT_TRUE(m_server->UnloadDatabaseMangager());
    EXPECT_FALSE(m_server->SaveData(doc));
    EXPECT_TRUE(Log().contains("Batch processing was cancelled by the user. [SaveData] was not run."))
        << Log().toStdString();

    // Loaded again, the run starts over; unloaded without a cancel, the
    // script's saves and the window's fail, saying why.
    ASSERT_TRUE(LoadManager()) << Log().toStdString();
    doc = LoadedDocument(templ, "/Auto/East");
    ASSERT_TRUE(m_server->UnloadDatabaseMangager());
    BOOL flag = FALSE;
    EXPECT_FALSE(m_server->SaveData(doc));
    EXPECT_FALSE(m_server->SaveDataTo(doc, "/Auto/East - 12/31/2025", flag));
    EXPECT_EQ(Log().count("The database manager of this run was unloaded"), 2) << Log().toStdString();
    CProjectDoc* d = m_server->FindProjectDoc(doc);
    ASSERT_NE(d, nullptr);
    const qs::project::OperationResult saved = qs::project::ProjectOperations(*d).SaveData();
    EXPECT_FALSE(saved.Succeeded());
    EXPECT_TRUE(saved.text.contains("was unloaded")) << saved.text.toStdString();
    EXPECT_EQ(Records("/Auto/%"), std::make_pair(1, 1));
    // A write of one statement (a window dropping a user-defined table) is
    // refused as well, and the run's log names it.
    CKDVVantor* vantor = d->GetProject()->GetCKDVVantor();
    ASSERT_NE(vantor, nullptr);
    EXPECT_FALSE(vantor->GetUdo()->DeleteUdoObjectNames({101000001}));
    EXPECT_TRUE(Log().contains("Not written to the database (DELETE UDO_TBL): its database manager was unloaded."))
        << Log().toStdString();
}

// Another program holds the database past the wait (an SQLite file in an
// exclusive transaction, PostgreSQL tables locked): each call says that the
// database is busy, not that data is missing and not in the driver's words,
// fails and leaves no document of its own; once it lets go, they work.
TEST_P(ScriptingServerEnginesTest, ABusyDatabaseIsToldAsBusy) {
    const long templ = StoreTemplateAndProfiles({"/Auto/East"});
    ASSERT_GT(templ, 0);
    ASSERT_TRUE(LoadManager()) << Log().toStdString();
    m_server->Manager()->SetBusyWait(300);
    const long loaded = LoadedDocument(templ, "/Auto/East");
    const long fresh = m_server->LoadTemplate(templ);
    ASSERT_GT(fresh, 0) << Log().toStdString();
    ASSERT_TRUE(m_server->TableMathWithValue(loaded, "Paid Loss - Net", "ADD", 1000)) << Log().toStdString();
    const std::size_t documents = m_projects->Documents().size();
    const qsizetype before = Log().size();
    {
        QSqlQuery hold(AdminDb().Database());
        if (IsServer()) {
            ASSERT_TRUE(hold.exec("BEGIN"));
            ASSERT_TRUE(hold.exec("LOCK TABLE TEMPLATE_TBL, PROFILE_DATA_TBL, PERMISSION_TBL IN ACCESS EXCLUSIVE MODE"))
                << hold.lastError().text().toStdString();
        } else {
            ASSERT_TRUE(hold.exec("BEGIN EXCLUSIVE")) << hold.lastError().text().toStdString();
        }
        EXPECT_EQ(m_server->LoadTemplate(templ), 0);
        EXPECT_EQ(m_projects->Documents().size(), documents);
        EXPECT_FALSE(m_server->LoadQuery(fresh, "/Auto/East", templ));
        EXPECT_FALSE(m_server->SaveData(loaded));
        EXPECT_TRUE(hold.exec("COMMIT"));
    }
    const QString told = Log().mid(before);
    EXPECT_EQ(told.count(QString::fromUtf8(qs::db::kBusyText)), 3) << told.toStdString();
    for (const char* wrong : {"database is locked", "lock timeout", "There is no data", "rights on profile data"})
        EXPECT_FALSE(told.contains(QLatin1String(wrong), Qt::CaseInsensitive)) << wrong << "\n" << told.toStdString();
    EXPECT_TRUE(m_server->LoadQuery(fresh, "/Auto/East", templ)) << Log().toStdString();
    EXPECT_TRUE(m_server->SaveData(loaded)) << Log().toStdString();
    EXPECT_EQ(Records("/Auto/East"), std::make_pair(1, 2));
}

// A read that fails part way through a load fails the load, with its line:
// a template whose user-defined tables cannot be read leaves no document,
// and a profile whose group query cannot be read is no loaded query.
TEST_P(ScriptingServerEnginesTest, ALoadWhoseLaterReadFailsFailsWithItsLine) {
    const long templ = StoreTemplateAndProfiles({"/Auto/East"});
    ASSERT_GT(templ, 0);
    ASSERT_TRUE(LoadManager()) << Log().toStdString();
    const long fresh = m_server->LoadTemplate(templ);
    ASSERT_GT(fresh, 0) << Log().toStdString();
    const std::size_t documents = m_projects->Documents().size();
    ASSERT_TRUE(AdminDb().ExecStatement("ALTER TABLE UDO_TBL RENAME TO UDO_TBL_AWAY"));
    EXPECT_EQ(m_server->LoadTemplate(templ), 0);
    EXPECT_EQ(m_projects->Documents().size(), documents);
    EXPECT_TRUE(Log().contains(QStringLiteral("Template %1 could not be loaded.").arg(templ))) << Log().toStdString();
    ASSERT_TRUE(AdminDb().ExecStatement("ALTER TABLE GROUP_TBL RENAME TO GROUP_TBL_AWAY"));
    EXPECT_FALSE(m_server->LoadQuery(fresh, "/Auto/East", templ));
    EXPECT_TRUE(Log().contains("The data of profile [Auto/East] could not be loaded.")) << Log().toStdString();
}

// A template whose referenced factor set is gone: No to "Continue batch
// processing?" stops the run. The document the script cannot name is gone,
// and the run writes nothing more.
TEST_P(ScriptingServerEnginesTest, AStoppedFactorSetCheckClosesTheTemplatesDocumentAndStopsTheWrites) {
    QSID row = qsmethods::StandardExhibitID(1);
    SetIDLayer(row, NET);
    const auto set = [row](const std::string& name) {
        CFactorSet s(name, "", 5, PRD_YEAR, 12);
        CDataObject values(row);
        values.SetShape(1, 5, CDataObject::VT_ROW);
        values.SetAt(0, 0, 1.5);
        EXPECT_EQ(s.SetDF(row, "", values), 0);
        return s;
    };
    long templateId = 0;
    {
        CFSLib lib;
        lib.SetName("Industry");
        lib.AddFactorSet(set("Same"));
        long libraryId = 0;
        ASSERT_TRUE(dynamic_cast<qs::db::FactorLibraryStore*>(AdminDb().GetDevFactLibrary())->SaveLibrary(lib, libraryId));
        CProjectDoc maker;
        qs::db::DatabaseVantor* vantor = NewProject(maker);
        ASSERT_NE(vantor, nullptr);
        ASSERT_EQ(maker.GetProject()->SetFSList({set("Same"), set("Deleted")}, {"Industry", "Industry"},
                                                {"Same", "Deleted"}),
                  0);
        vantor->Template().SetName("With a gone set");
        ASSERT_TRUE(vantor->Template().SaveAs(true)) << vantor->Template().GetLastError();
        templateId = vantor->Template().GetID();
    }
    ASSERT_TRUE(LoadManager()) << Log().toStdString();
    qs::fw::MessageBoxScript boxes{IDNO};
    EXPECT_EQ(m_server->LoadTemplate(templateId), -1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.startsWith("Factor Set [Deleted] not found in DFL [Industry]!"));
    EXPECT_TRUE(m_projects->Documents().empty());
    EXPECT_FALSE(m_server->QSEEBatchFileExport("QUILLSTONE", "Q1"));
    EXPECT_TRUE(Log().contains("Batch processing was cancelled by the user. [QSEEBatchFileExport] was not run."))
        << Log().toStdString();
}

// Work a script asked for and that was not done answers failure with its
// log line, and leaves no document behind: the management tasks while
// nobody can see the window, a library without a name, a break for a
// document that is not open, a list change flag that does not exist, and a
// database manager unloaded twice.
TEST_P(ScriptingServerEnginesTest, WorkNotDoneAnswersFailureWithItsLineAndLeavesNothingOpen) {
    ASSERT_TRUE(LoadManager()) << Log().toStdString();
    int breaks = 0;
    m_host.createBatchControlWindow = [&breaks](BYTE) -> HWND {
        ++breaks;
        return nullptr;
    };
    const struct {
        const char* call;
        std::function<long()> run;
        const char* line;
    } calls[] = {
        {"ManagePrintLists(0)", [&] { return m_server->ManagePrintLists(0); },
         "Print lists are managed by a person: show the window first (ShowServerWindow)."},
        {"ManageSummExportLists(0)", [&] { return m_server->ManageSummExportLists(0); },
         "Summary export lists are managed by a person: show the window first (ShowServerWindow)."},
        {"ManageExportedDataTable()", [&] { return m_server->ManageExportedDataTable(); },
         "The export table is managed by a person: show the window first (ShowServerWindow)."},
        {"ManageUDOs(0, 0)", [&] { return m_server->ManageUDOs(0, 0); },
         "User-defined tables are managed by a person: show the window first (ShowServerWindow)."},
        {"DeleteUDO(987654)", [&] { return m_server->DeleteUDO(987654); },
         "A user defined table is deleted only when a person confirms it: show the window first "
         "(ShowServerWindow)."},
        {"ManageGraphStyles(0)", [&] { return m_server->ManageGraphStyles(0); },
         "Graph styles are managed by a person: show the window first (ShowServerWindow)."},
        {"OpenFactorLibrary('')", [&] { return m_server->OpenFactorLibrary(QString()); },
         "[OpenFactorLibrary] A factor library is opened by its name; the name is empty."},
        {"Break(0, 987654)", [&] { return m_server->Break(0, 987654); },
         "[Break] No open document has the handle 987654."},
    };
    for (const auto& c : calls) {
        const qsizetype before = Log().size();
        EXPECT_EQ(c.run(), 0) << c.call;
        EXPECT_EQ(LinesSince(before), QStringList{QString::fromLatin1(c.line)}) << c.call;
        EXPECT_TRUE(m_projects->Documents().empty()) << c.call;
    }
    EXPECT_EQ(breaks, 0);

    CProjectDoc* doc = m_host.openProjectDocument(QString());
    ASSERT_NE(doc, nullptr);
    qsizetype before = Log().size();
    EXPECT_FALSE(m_server->CheckChangesInListObjects(m_server->HandleOf(doc), 7));
    EXPECT_EQ(LinesSince(before),
              QStringList{"[CheckChangesInListObjects] 7 names no list: 0 print lists, 1 summary export lists."});
    EXPECT_TRUE(m_server->UnloadDatabaseMangager());
    before = Log().size();
    EXPECT_FALSE(m_server->UnloadDatabaseMangager());
    EXPECT_EQ(LinesSince(before), QStringList{"[UnloadDatabaseMangager] No database manager is loaded."});
    gbLogFileContainsError = false;
}

// With the window shown, a task for a record that does not exist asks the
// person nothing and leaves no document: a user-defined table to delete, a
// graph style to work on.
TEST_P(ScriptingServerEnginesTest, ATaskForARecordThatDoesNotExistLeavesNothingOpen) {
    ASSERT_TRUE(LoadManager()) << Log().toStdString();
    m_main.show();
    qs::fw::MessageBoxScript boxes{IDNO};
    EXPECT_EQ(m_server->DeleteUDO(987654), 0);
    EXPECT_EQ(m_server->ManageGraphStyles(987654), 0);
    EXPECT_EQ(boxes.Texts(), QStringList({"[DeleteUDO] The template has no user defined table 987654.",
                                          "[ManageGraphStyles] The database holds no graph style 987654."}));
    EXPECT_TRUE(m_projects->Documents().empty());
    m_main.hide();
    gbLogFileContainsError = false;
}

// The end of a run under a box that waits for its answer is refused at once,
// with the log's line: no question of its own on top, nothing saved or
// closed under it. Asked afterwards, its question names the log as it is.
TEST_P(ScriptingServerEnginesTest, TheEndOfARunUnderAnOpenBoxIsRefusedAtOnce) {
    ASSERT_TRUE(LoadManager()) << Log().toStdString();
    CProjectDoc* doc = m_host.openProjectDocument(QString());
    ASSERT_NE(doc, nullptr);
    const long handle = m_server->HandleOf(doc);
    int closed = 0;
    m_host.closeAllWindows = [&closed] { ++closed; };
    m_main.show();
    for (const bool script : {true, false}) {
        gbLogFileContainsError = true;
        qs::fw::MessageBoxScript boxes{IDYES};
        QMessageBox box(QMessageBox::Information, "Qstone", "Print list saved.", QMessageBox::Ok);
        BOOL result = TRUE, stop = TRUE;
        const qsizetype before = Log().size();
        QTimer::singleShot(0, &box, [&] {
            result = script ? m_server->AtTheEndOfLastScript(handle, stop)
                            : m_server->AtTheEndOfLastPermutation(handle, stop);
            box.accept();
        });
        box.exec();
        EXPECT_FALSE(result) << script;
        EXPECT_FALSE(stop) << script;
        EXPECT_EQ(boxes.Count(), 0u) << script;
        EXPECT_EQ(closed, 0) << script;
        EXPECT_EQ(LinesSince(before),
                  QStringList{QStringLiteral("[%1] Refused: the box or dialog \"Print list saved.\" is open; it must "
                                             "be answered first.")
                                  .arg(script ? "AtTheEndOfLastScript" : "AtTheEndOfLastPermutation")})
            << script;
    }
    qs::fw::MessageBoxScript boxes{IDYES};
    BOOL stop = TRUE;
    EXPECT_TRUE(m_server->AtTheEndOfLastScript(handle, stop));
    EXPECT_FALSE(stop);
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Texts().front().contains(QStringLiteral("\n [%1]\n").arg(QString::fromStdString(m_logPath))))
        << boxes.Texts().front().toStdString();
    EXPECT_EQ(closed, 1);
    m_main.hide();
    gbLogFileContainsError = false;
}

// A group granted update on one template alone may store that template
// from a session that modifies it; another template stays closed to it.
TEST_P(ScriptingServerEnginesTest, ModifyTemplateOffersSaveTemplateOnTheRightOfThatTemplateAlone) {
    const long mine = StoreTemplate("Auto");
    const long other = StoreTemplate("Home");
    ASSERT_GT(mine, 0);
    ASSERT_GT(other, 0);
    ASSERT_TRUE(Admin().Grant("Auto", qs::db::kKindTemplates, qs::db::kPermissionRead));
    ASSERT_TRUE(Admin().Grant("Auto", qs::db::kKindTemplates, qs::db::kPermissionRead | qs::db::kPermissionUpdate,
                              static_cast<int>(mine)));
    ASSERT_TRUE(LoadManager()) << Log().toStdString();
    CProjectDoc* granted = m_server->FindProjectDoc(m_server->ModifyTemplate(mine));
    ASSERT_NE(granted, nullptr) << Log().toStdString();
    EXPECT_TRUE(granted->TemplateWriteFlag());
    CProjectDoc* refused = m_server->FindProjectDoc(m_server->ModifyTemplate(other));
    ASSERT_NE(refused, nullptr) << Log().toStdString();
    EXPECT_FALSE(refused->TemplateWriteFlag());
    qs::fw::MessageBoxScript boxes{IDOK};
    EXPECT_TRUE(granted->SaveTemplate());
    EXPECT_FALSE(refused->SaveTemplate());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.endsWith(
        QStringLiteral("The right needed: \"update\" on templates (qs-dbadmin grant GROUP templates read,update), or "
                       "on this template alone (qs-dbadmin grant GROUP templates read,update %1).")
            .arg(other)))
        << boxes.Last().text.toStdString();
}

QS_INSTANTIATE_ENGINES(ScriptingServerEnginesTest);

}  // namespace
