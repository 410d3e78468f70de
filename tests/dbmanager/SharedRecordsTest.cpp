// The records analysts share through the database, on both engines: graph
// records and their locks, graph styles and print lists, and what the
// rights refuse. Two users are two roles on PostgreSQL; on SQLite the
// account is the operating system's, so there two connections are one user.
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>

#include "CDataObject.h"
#include "CFSLib.h"
#include "CGraph.h"
#include "CProject.h"
#include "DatabaseTestFixture.h"
#include "DatabaseVantor.h"
#include "FactorLibraryStore.h"
#include "KernelIds.h"
#include "SharedRecordStores.h"

using namespace qs::db;
using qs::test::DatabaseTest;

namespace {

// Builds an in-memory project with a fixed shape and returns nullptr when Create reports a
// non-zero result, which makes Open fail the whole session.
std::unique_ptr<CProject> NewProject() {
    auto p = std::make_unique<CProject>();
    std::uint16_t gen = 5, rows = 5, firstYear = 2015, interval = 1, firstAge = 12, numDev = 5;
    PRDLENGTH len = PRD_YEAR;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    if (p->Create(gen, rows, len, firstYear, interval, numDev, len, firstAge, c1, c2) != 0) return nullptr;
    return p;
}

// The navigator ID under which SaveGraphToNavigator files a graph kept at this index. Tests use it
// to find a user's copy of the graph, and then, with its layer set, as the record ID.
QSID NavigatorGraphId(int index) { return MakeID(8, 1, 0, 0, index); }

class SharedRecordsTest : public DatabaseTest {
protected:
    // On PostgreSQL, bob is a second role in group Auto with Auto active. On SQLite, m_bob stays
    // equal to m_ann, so checks that need two distinct users sit under IsServer(). The print-list
    // grant given to Auto is what lets CanModify start out true in the print-list test.
    void SetUp() override {
        DatabaseTest::SetUp();
        // If the base fixture failed, its connections cannot be used, so the rest of the setup is
        // skipped.
        if (HasFatalFailure()) return;
        m_ann = AddAnalyst("ann", "Auto", "/Auto/East");
        m_bob = m_ann;
        if (IsServer()) {
            m_bob = Login("bob");
            ASSERT_TRUE(Admin().AddUser(m_bob, "Bob"));
            ASSERT_TRUE(Admin().AddMember(m_bob, "Auto"));
            ASSERT_TRUE(Admin().SetActiveGroup(m_bob, "Auto"));
        }
        ASSERT_TRUE(Admin().Grant("Auto", kKindPrintLists, 7));
        InstallProjectBinder();
    }
    // One user's connection, project and vantor. The destructor body runs before any member is
    // destroyed, so ReleaseProject is called while both db and project are still alive.
    struct Session {
        std::shared_ptr<DatabaseManager> db;
        std::unique_ptr<CProject> project;
        DatabaseVantor* vantor = nullptr;
        // This dereferences vantor, so it is only valid on a session that Open returned.
        CKDVGraph& Graphs() { return *vantor->GetGraph(); }
        ~Session() {
            if (db && project) db->ReleaseProject(project.get());
        }
    };
    // With templateId 0, a new template named "Auto" is saved. A positive ID loads that template
    // instead, and this is how a second user's project reaches the first user's records. Any
    // failed step returns nullptr, which each caller then asserts against.
    std::unique_ptr<Session> Open(const QString& login, long templateId = 0) {
        auto s = std::make_unique<Session>();
        s->db = Connect(login);
        s->project = NewProject();
        if (!s->db || !s->project || s->project->InitProjectWithDBManager(s->db.get()) != 0) return nullptr;
        s->vantor = dynamic_cast<DatabaseVantor*>(s->project->GetCKDVVantor());
        if (templateId > 0) {
            s->vantor->Template().SetID(templateId);
            if (!s->vantor->Template().Load()) return nullptr;
        } else {
            s->vantor->Template().SetName("Auto");
            if (!s->vantor->Template().SaveAs(true)) return nullptr;
        }
        return s;
    }
    // Creates a temporary NET graph and saves it to the navigator at index under name. It then
    // releases the temporary and returns the navigator's copy, found through NavigatorGraphId. It
    // returns nullptr if creation, saving or the lookup fails.
    static CGraph* KeepGraph(CProject& p, int index, const std::string& name) {
        CGraph* g = p.GetGraphObject(p.GetNextTempGraphID(), nullptr, NET);
        if (g == nullptr || p.SaveGraphToNavigator(g, index, name, "", qsk::kCatGraph) != 0) return nullptr;
        // After this release, g is not used again; the caller gets the copy held in the project's
        // object map.
        p.ReleaseGraphObject(g, nullptr);
        return dynamic_cast<CGraph*>(p.FindObject(NavigatorGraphId(index), 0));
    }
    // These are the two logins the tests open sessions with; on SQLite both hold the same account.
    QString m_ann, m_bob;
};

TEST_P(SharedRecordsTest, GraphRecordsReachAnotherUsersProject) {
    auto ann = Open(m_ann);
    ASSERT_TRUE(ann);
    CGraph* graph = KeepGraph(*ann->project, 501, "Paid by year");
    ASSERT_TRUE(graph);
    // If the insert fails, the store's own last error is printed with the failure.
    ASSERT_TRUE(ann->Graphs().InsertGraph(graph)) << static_cast<GraphStore&>(ann->Graphs()).LastError().toStdString();
    // Inserting the same graph again is refused: the record exists.
    EXPECT_FALSE(ann->Graphs().InsertGraph(graph));

    // Opening on ann's template ID lets bob's Load read the graph record ann just inserted.
    auto bob = Open(m_bob, ann->vantor->Template().GetID());
    ASSERT_TRUE(bob);
    bob->project->CleanUpUdoGraphs();
    // Load returns how many graph records it brought into the project. The 1 here is ann's single
    // insert.
    EXPECT_EQ(bob->Graphs().Load(), 1);
    auto* copy = dynamic_cast<CGraph*>(bob->project->FindObject(NavigatorGraphId(501), 0));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetIDLongName(), "Paid by year");

    // A rename reaches the record; a deleted record loads no more.
    copy->SetIDLongName("Paid by accident year");
    // Record calls take the navigator ID with its layer set to 1. The same form is used for the
    // update, delete and lock calls below.
    QSID recordId = NavigatorGraphId(501);
    SetIDLayer(recordId, 1);
    // This is the record-ID overload of UpdateGraph: it writes the renamed copy bob holds under
    // that ID.
    ASSERT_TRUE(bob->Graphs().UpdateGraph(long(recordId)));
    ann->project->CleanUpUdoGraphs();
    ASSERT_EQ(ann->Graphs().Load(), 1);
    EXPECT_EQ(ann->project->FindObject(NavigatorGraphId(501), 0)->GetIDLongName(), "Paid by accident year");
    // Ann deletes the record that bob renamed, so bob's next Load finds 0.
    ASSERT_TRUE(ann->Graphs().DeleteGraphRecord(long(recordId)));
    bob->project->CleanUpUdoGraphs();
    EXPECT_EQ(bob->Graphs().Load(), 0);
}

TEST_P(SharedRecordsTest, RecordLocksKeepOtherUsersOut) {
    auto ann = Open(m_ann);
    ASSERT_TRUE(ann);
    CGraph* graph = KeepGraph(*ann->project, 502, "Incurred");
    ASSERT_TRUE(graph && ann->Graphs().InsertGraph(graph));
    QSID id = NavigatorGraphId(502);
    SetIDLayer(id, 1);
    // Lock status is read into an out parameter. The values seen here are 0 for free, 1 for locked
    // by this user and 2 for locked by someone else.
    int lock = -1;
    ASSERT_EQ(ann->Graphs().GetRecordLockStatus(long(id), lock), 0);
    EXPECT_EQ(lock, 0);
    // RevertRecordLock toggles the lock: here it takes the lock (status 0 to 1), and the call
    // after the server block gives it back (1 to 0). A result of 1 means refused.
    ASSERT_EQ(ann->Graphs().RevertRecordLock(long(id)), 0);
    ASSERT_EQ(ann->Graphs().GetRecordLockStatus(long(id), lock), 0);
    EXPECT_EQ(lock, 1);
    // The lock holder may still change the graph.
    EXPECT_TRUE(ann->Graphs().UpdateGraph(graph));
    // A graph the database does not hold cannot be locked.
    QSID missing = NavigatorGraphId(900);
    SetIDLayer(missing, 1);
    // A record that is not in the database cannot be toggled, so the call returns 1.
    EXPECT_EQ(ann->Graphs().RevertRecordLock(long(missing)), 1);

    // Only on a server is bob a different user. On SQLite he would be seeing his own lock.
    if (IsServer()) {
        auto bob = Open(m_bob, ann->vantor->Template().GetID());
        ASSERT_TRUE(bob);
        bob->project->CleanUpUdoGraphs();
        ASSERT_EQ(bob->Graphs().Load(), 1);
        ASSERT_EQ(bob->Graphs().GetRecordLockStatus(long(id), lock), 0);
        EXPECT_EQ(lock, 2);
        // Bob can neither take nor release ann's lock, and his update and delete are refused as
        // well.
        EXPECT_EQ(bob->Graphs().RevertRecordLock(long(id)), 1);
        EXPECT_FALSE(bob->Graphs().UpdateGraph(long(id)));
        EXPECT_FALSE(bob->Graphs().DeleteGraphRecord(long(id)));
        // The refused write leaves a reason in bob's store that names the lock.
        EXPECT_TRUE(static_cast<GraphStore&>(bob->Graphs()).LastError().contains("locked"));
    }
    // Unlocked, the graph is everybody's again.
    ASSERT_EQ(ann->Graphs().RevertRecordLock(long(id)), 0);
    ASSERT_EQ(ann->Graphs().GetRecordLockStatus(long(id), lock), 0);
    EXPECT_EQ(lock, 0);
}

TEST_P(SharedRecordsTest, CreationLockIsSeenAtOnce) {
    auto ann = Open(m_ann);
    ASSERT_TRUE(ann);
    // The creation lock is taken inside a transaction. On a server, Abort leaves the lock in
    // place; on SQLite, Commit keeps it. Either way the status afterwards is 1.
    ASSERT_EQ(ann->Graphs().StartTransaction(), 0);
    ASSERT_EQ(ann->Graphs().CreateLock(), 0);
    // The holder asking for its own lock again still gets 0, not a refusal.
    EXPECT_EQ(ann->Graphs().CreateLock(), 0);  // taking one's own lock again
    if (IsServer()) {
        // On a server the lock is no part of the project's transaction.
        ASSERT_EQ(ann->Graphs().Abort(), 0);
    } else {
        ASSERT_EQ(ann->Graphs().Commit(), 0);
    }
    int lock = -1;
    ASSERT_EQ(ann->Graphs().GetCreateGraphLockStatus(lock), 0);
    EXPECT_EQ(lock, 1);
    if (IsServer()) {
        auto bob = Open(m_bob, ann->vantor->Template().GetID());
        ASSERT_TRUE(bob);
        // Bob can neither take nor release ann's creation lock (both calls return 1), and he reads
        // status 2.
        EXPECT_EQ(bob->Graphs().CreateLock(), 1);
        EXPECT_EQ(bob->Graphs().RevertCreateGraphLock(), 1);
        ASSERT_EQ(bob->Graphs().GetCreateGraphLockStatus(lock), 0);
        EXPECT_EQ(lock, 2);
        // While ann creates, bob's new graph is refused.
        CGraph* graph = KeepGraph(*bob->project, 503, "Bob's");
        ASSERT_TRUE(graph);
        // The insert is refused because another user holds the creation lock.
        EXPECT_FALSE(bob->Graphs().InsertGraph(graph));
    }
    // Ann releases the creation lock, so both the status and the next user's inserts are free
    // again.
    ASSERT_EQ(ann->Graphs().RevertCreateGraphLock(), 0);
    ASSERT_EQ(ann->Graphs().GetCreateGraphLockStatus(lock), 0);
    EXPECT_EQ(lock, 0);
}

TEST_P(SharedRecordsTest, AnAbortedGraphInsertLeavesNoRecord) {
    auto ann = Open(m_ann);
    ASSERT_TRUE(ann);
    CGraph* graph = KeepGraph(*ann->project, 504, "Half done");
    ASSERT_TRUE(graph);
    ASSERT_EQ(ann->Graphs().StartTransaction(), 0);
    // This insert runs inside the transaction, so the Abort below takes it back and Load then
    // finds no record.
    ASSERT_TRUE(ann->Graphs().InsertGraph(graph));
    ASSERT_EQ(ann->Graphs().Abort(), 0);
    ann->project->CleanUpUdoGraphs();
    EXPECT_EQ(ann->Graphs().Load(), 0);
}

TEST_P(SharedRecordsTest, GraphStylesAreSharedByName) {
    auto ann = Open(m_ann);
    ASSERT_TRUE(ann);
    CKDVGraphStyle& styles = *ann->vantor->GetGraphStyle();
    long id = 0;
    // The bytes include 0 and 255, so the round trip below compares the stored blob byte for byte,
    // including a zero byte.
    const std::vector<std::uint8_t> bytes{1, 2, 3, 0, 255};
    // On success the call returns 0 and sets id to the new record's ID, which is positive.
    ASSERT_EQ(styles.InsertGraphStyle("Blue bars", ann->db->Login().groupId, bytes, id), 0);
    EXPECT_GT(id, 0);
    long again = 0;
    EXPECT_EQ(styles.InsertGraphStyle("BLUE BARS", 0, bytes, again), 1);  // names are unique whatever their case

    auto bob = Open(m_bob, ann->vantor->Template().GetID());
    ASSERT_TRUE(bob);
    CKDVGraphStyle& theirs = *bob->vantor->GetGraphStyle();
    long found = 0;
    // The lookup ignores case: "blue bars" finds the record stored as "Blue bars". It returns 0
    // and sets found; a missing name returns 1, as the check after the delete shows.
    ASSERT_EQ(theirs.CheckIfGraphStyleExists("blue bars", found), 0);
    EXPECT_EQ(found, id);
    long readId = 0;
    std::string name = "Blue Bars";
    std::vector<std::uint8_t> read;
    // With readId 0 the record is looked up by name. Name is rewritten to the stored spelling, so
    // "Blue Bars" comes back as "Blue bars".
    ASSERT_EQ(theirs.GetGraphStyleRecord(readId, name, read), 0);
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(name, "Blue bars");
    // Bob changes ann's style under its ID, replacing its data with {9}.
    ASSERT_EQ(theirs.UpdateGraphStyle(id, "Blue bars", {9}), 0);
    // This is the cursor protocol for reading the style list: set the query, then loop while
    // GetEod succeeds and reports no end. Each pass reads a row and moves to the next, and Close
    // ends the cursor.
    ASSERT_EQ(theirs.SetQueryToGetGraphStyleRecords(), 0);
    std::vector<std::string> names;
    for (int eod = 0; theirs.GetEodToGetGraphStyleRecords(eod) == 0 && !eod;) {
        long each = 0;
        std::string n;
        theirs.GetGraphStyleRecords(each, n);
        names.push_back(n);
        theirs.MoveNextToGetGraphStyleRecords();
    }
    theirs.CloseToGetGraphStyleRecords();
    EXPECT_EQ(names, std::vector<std::string>{"Blue bars"});
    ASSERT_EQ(styles.GetGraphStyleNameByID(id, name), 0);
    ASSERT_EQ(styles.DeleteGraphStyle(id), 0);
    EXPECT_EQ(theirs.CheckIfGraphStyleExists("Blue bars", found), 1);
    // The record is already gone, so a second delete of the same ID returns 1.
    EXPECT_EQ(styles.DeleteGraphStyle(id), 1);
}

TEST_P(SharedRecordsTest, PrintListsAreSharedAndGuardedByRights) {
    auto ann = Open(m_ann);
    ASSERT_TRUE(ann);
    CKDVPrintList& lists = *ann->vantor->GetPrintList();
    EXPECT_TRUE(lists.CanModify());
    long id = 0;
    // The list is stored under the store's owner group. GetPrintListID then finds it by name
    // whatever the case and returns its ID.
    ASSERT_EQ(lists.InsertPrintListRecord(id, lists.GetOwnerGroup(), "Quarter's end", "all triangles", {4, 5}), 0);
    EXPECT_GT(id, 0);
    EXPECT_EQ(lists.GetPrintListID("QUARTER'S END"), id);
    long other = 0;
    // A name that differs only in case counts as a duplicate, so the insert is refused with 1.
    EXPECT_EQ(lists.InsertPrintListRecord(other, 0, "quarter's end", "", {}), 1);

    auto bob = Open(m_bob, ann->vantor->Template().GetID());
    ASSERT_TRUE(bob);
    CKDVPrintList& theirs = *bob->vantor->GetPrintList();
    long readId = 0, group = 0;
    std::string description;
    std::vector<std::uint8_t> data;
    // By name, the call fills ID, owner group, description and data. The group is the one ann
    // stored it under.
    ASSERT_EQ(theirs.GetPrintListByName("Quarter's end", readId, group, description, data), 0);
    EXPECT_EQ(readId, id);
    EXPECT_EQ(group, ann->db->Login().groupId);
    EXPECT_EQ(description, "all triangles");
    EXPECT_EQ(data, (std::vector<std::uint8_t>{4, 5}));
    // Bob updates ann's list. Both are in group Auto, which holds the print-list grant.
    ASSERT_EQ(theirs.UpdatePrintListRecord(id, "Quarter's end", "triangles and methods", {6}), 0);
    std::string name;
    ASSERT_EQ(lists.GetPrintListRecord(id, group, name, description, data), 0);
    EXPECT_EQ(description, "triangles and methods");
    std::vector<std::string> names, descriptions;
    ASSERT_EQ(lists.GetPrintListNames(names, descriptions), 0);
    EXPECT_EQ(names, std::vector<std::string>{"Quarter's end"});
    // The choosers show who stored a list and its group.
    std::vector<CKDVPrintList::ListRow> rows;
    // Each row carries the creator's login and the group's name as well as the list's own fields.
    ASSERT_EQ(theirs.GetPrintListRows(rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, id);
    EXPECT_EQ(rows[0].name, "Quarter's end");
    EXPECT_EQ(rows[0].creator, "ann");
    EXPECT_EQ(rows[0].group, "Auto");
    EXPECT_EQ(rows[0].description, "triangles and methods");

    // Without the update right on print lists nothing changes.
    ASSERT_TRUE(Admin().SetAccessLevel(m_bob, kKindPrintLists, 1));
    ASSERT_TRUE(Admin().Revoke("Auto", kKindPrintLists));
    auto carl = Open(m_bob, ann->vantor->Template().GetID());
    ASSERT_TRUE(carl);
    CKDVPrintList& refused = *carl->vantor->GetPrintList();
    EXPECT_FALSE(refused.CanModify());
    // Both update and delete are refused with 1, while the read that follows still returns 0.
    EXPECT_EQ(refused.UpdatePrintListRecord(id, "Quarter's end", "", {}), 1);
    EXPECT_EQ(refused.DeletePrintListRecord(id), 1);
    EXPECT_EQ(refused.GetPrintListRecord(id, group, name, description, data), 0);  // reading is allowed
    // At level -1, too, a new session under bob's login cannot modify print lists.
    ASSERT_TRUE(Admin().SetAccessLevel(m_bob, kKindPrintLists, -1));
    auto dee = Open(m_bob, ann->vantor->Template().GetID());
    ASSERT_TRUE(dee);
    EXPECT_FALSE(dee->vantor->GetPrintList()->CanModify());
}

TEST_P(SharedRecordsTest, ScriptsNameAListAsAWholeToken) {
    auto ann = Open(m_ann);
    ASSERT_TRUE(ann);
    QSqlQuery q;
    int n = 0;
    // Each script is inserted with ID n and name "script n", with n counting from 1, so the
    // expected names follow the order of this list.
    for (const char* script : {"Open\nPRINTLIST:Year's End\nClose", "printlist:Year_s End2;", "PrintList:yEAR'S END"})
        ASSERT_TRUE(AdminDb().Exec(q, "INSERT INTO SCRIPT_TBL (SCRIPT_ID, SCRIPT_NAME, SCRIPT) VALUES (?, ?, ?)",
                                   {++n, QString("script %1").arg(n), QString(script)}));
    std::vector<std::string> scripts;
    // "Year's End" matches script 1 (upper-case keyword, name ended by a newline) and script 3
    // (mixed case). It does not match script 2, whose name is "Year_s End2".
    ASSERT_EQ(ann->vantor->GetPrintList()->GetScriptsUsingPrintList("Year's End", scripts), 0);
    EXPECT_EQ(scripts, (std::vector<std::string>{"script 1", "script 3"}));
    // The result vector is replaced, not added to: after two matches it comes back empty here.
    ASSERT_EQ(ann->vantor->GetPrintList()->GetScriptsUsingPrintList("Year_s End", scripts), 0);
    EXPECT_TRUE(scripts.empty());  // "_" is a character here, and "Year_s End2" another list
}

TEST(ScriptPrintsListTest, TokenEndsTheName) {
    struct Case {
        const char* script;
        const char* list;
        bool prints;
    } cases[] = {
        {"PRINTLIST:Main", "Main", true},           {"PRINTLIST:Main;PRINTLIST:Other", "Other", true},
        {"PRINTLIST:Mainly", "Main", false},        {"printlist:main\r\n", "MAIN", true},
        {"PRINTLIST:Ma", "Main", false},            {"PRINTLIST:M%n", "M_n", false},
        {"x PRINTLIST:Main2, PRINTLIST:Main)", "Main", true}, {"", "Main", false},
    };
    // Cases trace the rules. The keyword and name match whatever their case. The name must end at
    // the end of the script, or at ";", ",", ")" or a line break; "Mainly", "Ma" and "Main2" do
    // not match. A later occurrence on the line can match, and "%" is compared as a plain
    // character.
    for (const Case& c : cases) EXPECT_EQ(ScriptPrintsList(c.script, c.list), c.prints) << c.script << " / " << c.list;
}

TEST_P(SharedRecordsTest, PrintJobNumbersNeverRepeat) {
    auto ann = Open(m_ann);
    // Without a template ID, Open tries to save a new template named "Auto". When that fails, bob
    // is opened on ann's template instead.
    auto bob = Open(m_bob);
    ASSERT_TRUE(ann);
    // bob's template name is taken: open his on ann's.
    if (!bob) bob = Open(m_bob, ann->vantor->Template().GetID());
    ASSERT_TRUE(bob);
    long a = 0, b = 0, c = 0;
    // Job numbers come from one counter shared by the sessions. Ann, bob and ann again draw 1, 2
    // and 3 in that order.
    ASSERT_EQ(ann->vantor->GetPrintList()->NextPrintJobNumber(a), 0);
    ASSERT_EQ(bob->vantor->GetPrintList()->NextPrintJobNumber(b), 0);
    ASSERT_EQ(ann->vantor->GetPrintList()->NextPrintJobNumber(c), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
}

// A manager the script unloaded writes nothing more, whatever store a
// document or window still holds asks it to write: each write is refused
// with the reason and a log line, and the database stays as it was (the
// second connection that holds the graph locks on a server included).
TEST_P(SharedRecordsTest, NoWriteReachesTheDatabaseThroughAnUnloadedManager) {
    auto ann = Open(m_ann);
    ASSERT_TRUE(ann);
    CProject& project = *ann->project;
    CKDVVantor& vantor = *ann->vantor;
    // What the writes below would change, stored while the manager was loaded.
    const QSID table = MakeID(2, 1, NET, 0, 601);
    // A data object added to the map and registered as a user-defined name gives the UDO and
    // export-list writes a record to act on.
    CFormula* object = new CDataObject(table);
    object->SetIDLongName("Reserve check");
    ASSERT_EQ(project.AddObjectToMap(table, object, 0), 0);
    ASSERT_TRUE(vantor.GetUdo()->InsertUdoObjectNames({long(table)})) << ann->db->LastError().toStdString();
    CGraph* graph = KeepGraph(project, 505, "Paid");
    ASSERT_TRUE(graph && ann->Graphs().InsertGraph(graph));
    QSID graphRecord = NavigatorGraphId(505);
    SetIDLayer(graphRecord, 1);
    int lock = -1;
    ASSERT_EQ(ann->Graphs().GetRecordLockStatus(long(graphRecord), lock), 0);  // opens the lock connection
    // The creation lock is held now, so releasing it is one of the writes checked after the
    // manager is retired.
    ASSERT_EQ(ann->Graphs().CreateLock(), 0);
    long style = 0, list = 0, exportList = 0, library = 0;
    ASSERT_EQ(vantor.GetGraphStyle()->InsertGraphStyle("Bars", ann->db->Login().groupId, {1}, style), 0);
    ASSERT_EQ(vantor.GetPrintList()->InsertPrintListRecord(list, ann->db->Login().groupId, "Year end", "", {2}), 0);
    // The export list names the same table by ID and name, so that renames and deletes of the
    // table would have to touch it.
    CKDVSummExportListContent items{"01.000", {long(table)}, {"Reserve check"}, 0};
    ASSERT_TRUE(vantor.GetSummExportList()->InsertSummExportListRecord(exportList, ann->db->Login().userId, "Totals",
                                                                       "", items));
    auto* factors = dynamic_cast<FactorLibraryStore*>(ann->db->GetDevFactLibrary());
    ASSERT_TRUE(factors);
    CFSLib lib;
    lib.SetName("Industry");
    CFactorSet set;
    set.SetName("Auto 2024");
    ASSERT_EQ(lib.AddFactorSet(set), 0);
    // A library holding one factor set is saved, so the later delete and save both aim at rows
    // that exist.
    ASSERT_TRUE(factors->SaveLibrary(lib, library));

    // Every row of the tables those stores write, as text.
    const auto contents = [this] {
        QStringList rows;
        for (const char* t : {"UDO_TBL", "GRAPH_TBL", "GRAPH_CREATE_LOCK_TBL", "GRAPH_STYLE_TBL", "PRINT_LIST_TBL",
                              "SUMMARY_EXPORT_LIST_TBL", "SUMMARY_EXPORT_ITEM_TBL", "DFL_TBL", "FACTOR_SET_TBL",
                              "PRIMARY_KEY_STORAGE_TBL"}) {
            QSqlQuery q;
            // These reads go through the admin connection, not ann's manager, so they keep working
            // after Retire.
            EXPECT_TRUE(AdminDb().Exec(q, QString("SELECT * FROM %1").arg(t))) << t;
            while (q.next()) {
                QStringList row{t};
                for (int c = 0; c < q.record().count(); ++c) row << q.value(c).toString();
                rows << row.join('|');
            }
        }
        rows.sort();
        return rows.join('\n').toStdString();
    };
    const std::string before = contents();

    QStringList log;
    // From here on, ann's manager refuses writes. Each refusal adds a line through this callback
    // into log.
    ann->db->Retire([&log](const QString& line) { log << line; });
    // The object's name now differs from the stored one, so the UDO rename case would have
    // something to write.
    object->SetIDLongName("Reserve check 2");
    // Each family of stores reports its reason through its own accessor, and each case names the
    // one it should use.
    const auto managerWhy = [&] { return ann->db->LastError(); };
    const auto graphWhy = [&] { return static_cast<GraphStore&>(ann->Graphs()).LastError(); };
    const auto styleWhy = [&] { return static_cast<GraphStyleStore*>(vantor.GetGraphStyle())->LastError(); };
    const auto listWhy = [&] { return QString::fromStdString(vantor.GetPrintList()->GetLastError()); };
    struct Case {
        const char* what;
        std::function<bool()> refused;
        std::function<QString()> why;
    };
    long job = 0;
    const Case cases[] = {
        {"rename a user-defined table", [&] { return !vantor.GetUdo()->UpdateUdoObjectNames({long(table)}); },
         managerWhy},
        {"delete a user-defined table", [&] { return !vantor.GetUdo()->DeleteUdoObjectNames({long(table)}); },
         managerWhy},
        {"rename a table in the export lists",
         [&] {
             return !vantor.GetSummExportList()->UpdateAllSummaryListsIfUdoNameIsModified({long(table)}, {"Other"});
         },
         managerWhy},
        {"drop a table from the export lists",
         [&] { return !vantor.GetSummExportList()->UpdateAllSummaryListsIfUdoIsDeleted({long(table)}); }, managerWhy},
        {"delete an export list", [&] { return !vantor.GetSummExportList()->DeleteSummExportListRecord(exportList); },
         managerWhy},
        {"update a graph", [&] { return !ann->Graphs().UpdateGraph(graph); }, graphWhy},
        {"delete a graph", [&] { return !ann->Graphs().DeleteGraphRecord(long(graphRecord)); }, graphWhy},
        {"lock a graph", [&] { return ann->Graphs().RevertRecordLock(long(graphRecord)) != 0; }, graphWhy},
        {"release the creation lock", [&] { return ann->Graphs().CreateUnLock() != 0; }, graphWhy},
        {"update a graph style", [&] { return vantor.GetGraphStyle()->UpdateGraphStyle(style, "Bars", {9}) != 0; },
         styleWhy},
        {"delete a graph style", [&] { return vantor.GetGraphStyle()->DeleteGraphStyle(style) != 0; }, styleWhy},
        {"update a print list",
         [&] { return vantor.GetPrintList()->UpdatePrintListRecord(list, "Year end", "changed", {3}) != 0; }, listWhy},
        {"delete a print list", [&] { return vantor.GetPrintList()->DeletePrintListRecord(list) != 0; }, listWhy},
        {"draw a print job number", [&] { return vantor.GetPrintList()->NextPrintJobNumber(job) != 0; }, listWhy},
        {"delete a factor set", [&] { return !factors->DeleteFactorSet(library, "Auto 2024"); }, managerWhy},
        {"store a factor library", [&] { return !factors->SaveLibrary(lib, library); }, managerWhy},
    };
    // Each case must be refused and give a reason containing "was unloaded", and it must add
    // exactly one log line: one line per refused write.
    for (const Case& c : cases) {
        const qsizetype lines = log.size();
        EXPECT_TRUE(c.refused()) << c.what;
        EXPECT_TRUE(c.why().contains("was unloaded")) << c.what << ": " << c.why().toStdString();
        EXPECT_EQ(log.size(), lines + 1) << c.what << "\n" << log.join('\n').toStdString();
    }
    // Exactly one log line names a DELETE on GRAPH_STYLE_TBL, so a log line carries both the
    // statement kind and the table.
    EXPECT_EQ(
        log.filter("Not written to the database (DELETE GRAPH_STYLE_TBL): its database manager was unloaded.").size(),
        1)
        << log.join('\n').toStdString();
    // The snapshot equals the one taken before Retire, so no refused call changed any of the ten
    // tables.
    EXPECT_EQ(contents(), before);
    // Reading goes on: the document still shows what is stored.
    long found = 0;
    EXPECT_EQ(vantor.GetGraphStyle()->CheckIfGraphStyleExists("Bars", found), 0);
    EXPECT_EQ(found, style);
}

TEST_P(SharedRecordsTest, DatabaseVersionComesFromSystemInfo) {
    // The version text read through the admin connection must equal the manager's latest schema
    // version as a decimal string.
    EXPECT_EQ(DatabaseVersionText(AdminDb()), QString::number(DatabaseManager::LatestSchemaVersion()));
}

// Runs every TEST_P above once on each engine, SQLite and PostgreSQL.
QS_INSTANTIATE_ENGINES(SharedRecordsTest);

}  // namespace
