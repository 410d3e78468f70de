// The record stores of a database project on both engines: templates,
// profile data and factor libraries, and two connections saving one record.
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <thread>

#include "CDataObject.h"
#include "CExhibit.h"
#include "CFSLib.h"
#include "CProject.h"
#include "DatabaseTestFixture.h"
#include "DatabaseVantor.h"
#include "FactorLibraryStore.h"
#include "ProjectRecords.h"

using namespace qs::db;
using qs::test::DatabaseTest;

namespace {

constexpr QSID kPaid = 101000001;  // Paid Loss, an entered triangle

std::unique_ptr<CProject> NewProject(std::uint16_t rows = 5) {
    auto p = std::make_unique<CProject>();
    std::uint16_t gen = 5, firstYear = 2015, interval = 1, firstAge = 12, numDev = rows;
    PRDLENGTH len = PRD_YEAR;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    if (p->Create(gen, rows, len, firstYear, interval, numDev, len, firstAge, c1, c2) != 0) return nullptr;
    return p;
}

double Cell(CProject& p, int r, int c) {
    double v = 0;
    std::uint8_t f = 0;
    p.FindDataObject(kPaid, NET)->GetAt(r, c, v, f);
    return (f & CDataObject::CF_VALUE) ? v : -1;
}

void Put(CProject& p, int r, int c, double v) { ASSERT_EQ(p.FindDataObject(kPaid, NET)->SetAt(r, c, v), 0); }

class RecordStoresTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        m_login = AddAnalyst("ann", "Auto", "/Auto/East");
        InstallProjectBinder();
    }
    // A project bound to a connection of the analyst; its facade.
    struct Session {
        std::shared_ptr<DatabaseManager> db;
        std::unique_ptr<CProject> project;
        DatabaseVantor* vantor = nullptr;
        TemplateStore& Template() { return vantor->Template(); }
        ProfileDataStore& Data() { return vantor->Data(); }
        ~Session() {
            if (db && project) db->ReleaseProject(project.get());
        }
    };
    // Null when the server refused the login or the project could not be
    // bound, the failure told in words: each caller asserts on it, so that a
    // refused login fails its test and the run goes on.
    std::unique_ptr<Session> Open() {
        auto s = std::make_unique<Session>();
        s->db = Connect(m_login);
        if (!s->db) return nullptr;
        s->project = NewProject();
        if (!s->project || s->project->InitProjectWithDBManager(s->db.get()) != 0) {
            ADD_FAILURE() << "a project could not be bound to the connection: " << s->db->LastError().toStdString();
            return nullptr;
        }
        s->vantor = dynamic_cast<DatabaseVantor*>(s->project->GetCKDVVantor());
        return s;
    }
    // A stored template "Auto" and data for /Auto/East at 12/31/2024; its
    // id, 0 when it could not be stored (told).
    long StoreTemplateAndData() {
        auto s = Open();
        if (!s) return 0;
        s->Template().SetName("Auto");
        EXPECT_TRUE(s->Template().SaveAs(true)) << s->Template().GetLastError();
        Put(*s->project, 0, 0, 100);
        s->Data().SetProfile("/Auto/East");
        s->Data().SetEvalDate(45657);
        EXPECT_TRUE(s->Data().SaveAs(true)) << s->Data().GetLastError();
        return s->Template().GetID();
    }
    // Loads /Auto/East at its first evaluation into a session of the template.
    static void LoadEast(Session& s, long templ) {
        s.Template().SetID(templ);
        ASSERT_TRUE(s.Template().Load()) << s.Template().GetLastError();
        s.Data().SetProfile("/Auto/East");
        s.Data().SetEvalDate(45657);
        ASSERT_TRUE(s.Data().Load()) << s.Data().GetLastError();
    }
    QString m_login;
};

TEST_P(RecordStoresTest, TemplateRoundTripKeepsStructureWithoutNumbers) {
    auto s = Open();
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->project->GetCKDVVantor());
    EXPECT_EQ(s->project->Mode(), RM_DATABASE);
    Put(*s->project, 1, 1, 42);
    s->Template().SetName("Workers Comp");
    s->Template().SetDescription("all states");
    ASSERT_TRUE(s->Template().SaveAs(true)) << s->Template().GetLastError();
    EXPECT_GT(s->Template().GetID(), 0);
    EXPECT_FALSE(s->Template().HasTemplateChanged());

    auto t = Open();
    ASSERT_TRUE(t);
    t->Template().SetID(s->Template().GetID());
    ASSERT_TRUE(t->Template().Load()) << t->Template().GetLastError();
    EXPECT_EQ(t->Template().GetName(), "Workers Comp");
    EXPECT_EQ(t->Template().GetDescription(), "all states");
    EXPECT_EQ(Cell(*t->project, 1, 1), -1);  // the numbers belong to profiles
    EXPECT_FALSE(t->Template().HasTemplateChanged());
    EXPECT_FALSE(t->Data().HasDataChanged());
    Put(*t->project, 1, 1, 5);
    EXPECT_FALSE(t->Template().HasTemplateChanged());  // data is not structure
    EXPECT_TRUE(t->Data().HasDataChanged());
}

TEST_P(RecordStoresTest, TemplateNamesAreUnique) {
    StoreTemplateAndData();
    auto s = Open();
    ASSERT_TRUE(s);
    long id = 0;
    EXPECT_TRUE(s->Template().CheckForTemplateNameInUse("Auto", id));
    EXPECT_GT(id, 0);
    EXPECT_FALSE(s->Template().CheckForTemplateNameInUse("auto", id));  // letter case counts
    s->Template().SetName("Auto");
    EXPECT_FALSE(s->Template().SaveAs(true));
    EXPECT_NE(s->Template().GetLastError().find("Another template"), std::string::npos);
}

TEST_P(RecordStoresTest, ProfileDataRoundTrip) {
    const long templ = StoreTemplateAndData();
    ASSERT_GT(templ, 0);
    auto s = Open();
    ASSERT_TRUE(s);
    s->Template().SetID(templ);
    ASSERT_TRUE(s->Template().Load());
    s->Data().SetProfile("/Auto/East");
    s->Data().SetEvalDate(45657);
    ASSERT_TRUE(s->Data().Load()) << s->Data().GetLastError();
    EXPECT_EQ(Cell(*s->project, 0, 0), 100);
    EXPECT_EQ(s->Data().GetProfileDisplayName(), "Auto/East");
    EXPECT_FALSE(s->Data().HasDataChanged());
    EXPECT_FALSE(s->Data().HasStructureChanged());
    Put(*s->project, 0, 1, 7);
    ASSERT_TRUE(s->Data().Save()) << s->Data().GetLastError();

    auto t = Open();
    ASSERT_TRUE(t);
    t->Template().SetID(templ);
    ASSERT_TRUE(t->Template().Load());
    t->Data().SetProfile("/Auto/East");
    t->Data().SetEvalDate(45657);
    ASSERT_TRUE(t->Data().Load());
    EXPECT_EQ(Cell(*t->project, 0, 1), 7);
    double suggested = 0;
    t->Data().SetEvalDate(-1);
    EXPECT_TRUE(t->Data().SuggestEvalDateWhenNotAvailable(suggested));
    EXPECT_EQ(suggested, 45657);
    t->Data().SetProfile("/Auto/West");
    EXPECT_FALSE(t->Data().SuggestEvalDateWhenNotAvailable(suggested));
}

TEST_P(RecordStoresTest, DamagedDataIsRefusedAndChangesNothing) {
    const long templ = StoreTemplateAndData();
    ASSERT_GT(templ, 0);
    auto s = Open();
    ASSERT_TRUE(s);
    s->Template().SetID(templ);
    ASSERT_TRUE(s->Template().Load());
    s->Data().SetProfile("/Auto/East");
    s->Data().SetEvalDate(45657);
    ASSERT_TRUE(s->Data().Load());
    const QByteArray before = EncodeProfileData(*s->project);
    EXPECT_FALSE(DecodeProfileData(before.left(before.size() / 2), *s->project));
    QByteArray newer = before;
    newer[4] = 9;  // a version this program does not know
    EXPECT_FALSE(DecodeProfileData(newer, *s->project));
    EXPECT_EQ(EncodeProfileData(*s->project), before);
}

// The first exhibit of the project on Net and its selected factors.
CDataObject* Selections(CProject& p) {
    CExhibit* found = nullptr;
    p.ForEachObject([&](QSID, unsigned short layer, CFormula* f) {
        if (auto* e = dynamic_cast<CExhibit*>(f); e && !found && layer == NET && e->HasSDF()) found = e;
    });
    CDataObject* sdf = nullptr;
    if (found) found->GetSDFObject(sdf);
    return sdf;
}

// A quarter-end on one profile, twice in a row: each loads the data the
// one before stored, a quarter larger than the template it was made from;
// the analyst's selected factors travel with the numbers; the quarter
// before stays loadable as it was.
TEST_P(RecordStoresTest, TwoQuarterEndsInARowEachLoadThePreviousOne) {
    const long templ = StoreTemplateAndData();
    ASSERT_GT(templ, 0);
    struct Quarter {
        const char* date;
        double serial;
    };
    const Quarter quarters[] = {{"12/31/2025", 46022}, {"12/31/2026", 46387}};
    double from = 45657;
    std::uint16_t rows = 5;
    for (const Quarter& q : quarters) {
        auto s = Open();
        ASSERT_TRUE(s);
        s->Template().SetID(templ);
        ASSERT_TRUE(s->Template().Load());
        s->Data().SetStructID(templ);
        s->Data().SetProfile("/Auto/East");
        double latest = 0;
        ASSERT_TRUE(s->Data().SuggestEvalDateWhenNotAvailable(latest));
        EXPECT_EQ(latest, from);
        s->Data().SetEvalDate(latest);
        ASSERT_TRUE(s->Data().Load()) << q.date << ": " << s->Data().GetLastError();
        ASSERT_EQ(s->project->GetStructure().numExp, rows) << q.date;
        EXPECT_EQ(Cell(*s->project, 0, 0), 100);
        if (rows > 5) {
            EXPECT_EQ(Cell(*s->project, rows - 1, 0), rows) << "the newest row the last quarter entered";
            CDataObject* sdf = Selections(*s->project);
            ASSERT_NE(sdf, nullptr);
            double tail = 0;
            std::uint8_t flags = 0;
            sdf->GetAt(0, 0, tail, flags);
            EXPECT_TRUE(flags & CDataObject::CF_VALUE);
            EXPECT_DOUBLE_EQ(tail, 1.5);
        }
        EXPECT_FALSE(s->Data().HasDataChanged());
        EXPECT_FALSE(s->Data().HasStructureChanged());

        int grow = 1, growColumns = 1, clear = 0, count = 1;
        ASSERT_EQ(s->project->AppendNewEvaluation(grow, growColumns, clear, count), 0);
        ++rows;
        EXPECT_TRUE(s->Data().HasStructureChanged());
        Put(*s->project, rows - 1, 0, rows);
        CDataObject* sdf = Selections(*s->project);
        ASSERT_NE(sdf, nullptr);
        ASSERT_EQ(sdf->SetAt(0, 0, 1.5), 0);
        int flag = 0;
        ASSERT_TRUE(s->Data().SaveDataTo("/Auto/East", q.date, flag)) << s->Data().GetLastError();
        ASSERT_EQ(flag, 0);
        from = q.serial;
    }
    // The first quarter still loads under its own structure.
    auto s = Open();
    ASSERT_TRUE(s);
    s->Template().SetID(templ);
    ASSERT_TRUE(s->Template().Load());
    s->Data().SetProfile("/Auto/East");
    s->Data().SetEvalDate(45657);
    ASSERT_TRUE(s->Data().Load()) << s->Data().GetLastError();
    EXPECT_EQ(s->project->GetStructure().numExp, 5);
    EXPECT_EQ(Cell(*s->project, 0, 0), 100);
}

// Save Data over the loaded record after a new evaluation (the structure
// changed) stores a record that loads again.
TEST_P(RecordStoresTest, DataSavedOverItsRecordAfterANewEvaluationLoadsAgain) {
    const long templ = StoreTemplateAndData();
    ASSERT_GT(templ, 0);
    {
        auto s = Open();
        ASSERT_TRUE(s);
        s->Template().SetID(templ);
        ASSERT_TRUE(s->Template().Load());
        s->Data().SetProfile("/Auto/East");
        s->Data().SetEvalDate(45657);
        ASSERT_TRUE(s->Data().Load());
        int grow = 1, growColumns = 1, clear = 0, count = 1;
        ASSERT_EQ(s->project->AppendNewEvaluation(grow, growColumns, clear, count), 0);
        ASSERT_TRUE(s->Data().HasStructureChanged());
        ASSERT_TRUE(s->Data().SaveAs(true)) << s->Data().GetLastError();
    }
    auto t = Open();
    ASSERT_TRUE(t);
    t->Template().SetID(templ);
    ASSERT_TRUE(t->Template().Load());
    t->Data().SetProfile("/Auto/East");
    t->Data().SetEvalDate(45657);
    ASSERT_TRUE(t->Data().Load()) << t->Data().GetLastError();
    EXPECT_EQ(t->project->GetStructure().numExp, 6);
    EXPECT_EQ(Cell(*t->project, 0, 0), 100);
}

// A template is not reshaped by a profile loaded at a later quarter: the
// quarters the profile grew are its data's. Loading them is no change of
// the template, and Save Template from that document is refused with the
// reason, the stored template as it was; a profile started from the
// template afterwards starts where the template does.
TEST_P(RecordStoresTest, ATemplateKeepsItsOwnPeriodsWhateverQuarterIsShown) {
    const long templ = StoreTemplateAndData();
    ASSERT_GT(templ, 0);
    {
        auto s = Open();
        ASSERT_TRUE(s);
        s->Template().SetID(templ);
        ASSERT_TRUE(s->Template().Load());
        s->Data().SetProfile("/Auto/East");
        s->Data().SetEvalDate(45657);
        ASSERT_TRUE(s->Data().Load());
        int grow = 1, growColumns = 1, clear = 0, count = 1;
        ASSERT_EQ(s->project->AppendNewEvaluation(grow, growColumns, clear, count), 0);
        int flag = 0;
        ASSERT_TRUE(s->Data().SaveDataTo("/Auto/East", "12/31/2025", flag)) << s->Data().GetLastError();
    }
    {
        auto s = Open();
        ASSERT_TRUE(s);
        s->Template().SetID(templ);
        ASSERT_TRUE(s->Template().Load());
        s->Data().SetProfile("/Auto/East");
        s->Data().SetEvalDate(46022);
        ASSERT_TRUE(s->Data().Load()) << s->Data().GetLastError();
        ASSERT_EQ(s->project->GetStructure().numExp, 6);
        EXPECT_FALSE(s->Template().HasTemplateChanged()) << "the profile's quarter is no change of the template";
        s->project->SetComment("reviewed");
        EXPECT_TRUE(s->Template().HasTemplateChanged());
        EXPECT_FALSE(s->Template().Save());
        EXPECT_EQ(s->Template().GetLastError(),
                  "The template \"Auto\" was not saved: it keeps its own periods (5 exposure periods from 2015, 5 "
                  "development periods) and serves every profile whatever its quarter, while this document shows the "
                  "data of profile [Auto/East] at periods of its own (6 exposure periods from 2015, 6 development "
                  "periods). Change the template where no profile's data is loaded (ModifyTemplate).");
    }
    // Where no profile's data is loaded the template's own changes are stored.
    auto t = Open();
    ASSERT_TRUE(t);
    t->Template().SetID(templ);
    ASSERT_TRUE(t->Template().Load()) << t->Template().GetLastError();
    const QSStructure& shape = t->project->GetStructure();
    EXPECT_EQ(shape.numExp, 5);
    EXPECT_EQ(shape.numDev, 5);
    EXPECT_EQ(shape.firstYear, 2015);
    EXPECT_EQ(t->project->GetComment(), "");
    t->project->SetComment("reviewed");
    ASSERT_TRUE(t->Template().Save()) << t->Template().GetLastError();
}

// A group with the read right alone on profile data: every save is refused
// with the reason, the record stays as it was; on PostgreSQL the server
// refuses the role's own writes as well.
TEST_P(RecordStoresTest, SavesWithoutTheUpdateRightAreRefused) {
    const long templ = StoreTemplateAndData();
    ASSERT_GT(templ, 0);
    QSqlQuery q;
    ASSERT_TRUE(AdminDb().Exec(q, "SELECT CONTENT FROM PROFILE_DATA_TBL"));
    ASSERT_TRUE(q.next());
    const QByteArray stored = q.value(0).toByteArray();
    ASSERT_TRUE(Admin().Grant("Auto", kKindProfileData, kPermissionRead)) << Admin().LastError().toStdString();

    auto s = Open();
    ASSERT_TRUE(s);
    s->Template().SetID(templ);
    ASSERT_TRUE(s->Template().Load());
    s->Data().SetProfile("/Auto/East");
    s->Data().SetEvalDate(45657);
    ASSERT_TRUE(s->Data().Load()) << s->Data().GetLastError();  // reading is allowed
    Put(*s->project, 0, 0, 999);
    int flag = 0;
    EXPECT_FALSE(s->Data().Save());
    EXPECT_NE(s->Data().GetLastError().find("update right on profile data"), std::string::npos)
        << s->Data().GetLastError();
    EXPECT_FALSE(s->Data().SaveAs(true));
    EXPECT_FALSE(s->Data().SaveDataTo("/Auto/East", "12/31/2025", flag));
    EXPECT_EQ(flag, 0);
    EXPECT_NE(s->Data().GetLastError().find("update right on profile data"), std::string::npos);
    ASSERT_TRUE(AdminDb().Exec(q, "SELECT CONTENT FROM PROFILE_DATA_TBL"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toByteArray(), stored);
    EXPECT_FALSE(q.next());
    if (IsServer()) {
        QSqlQuery own(s->db->Database());
        EXPECT_FALSE(own.exec("UPDATE PROFILE_DATA_TBL SET SAVED_AT = 'x'"));
        EXPECT_FALSE(own.exec("DELETE FROM PROFILE_DATA_TBL"));
        EXPECT_TRUE(own.exec("SELECT COUNT(*) FROM PROFILE_DATA_TBL"));
    }
    // An unrestricted access level lets the same user save again.
    ASSERT_TRUE(Admin().SetAccessLevel(m_login, kKindProfileData, 0)) << Admin().LastError().toStdString();
    auto t = Open();
    ASSERT_TRUE(t);
    t->Template().SetID(templ);
    ASSERT_TRUE(t->Template().Load());
    t->Data().SetProfile("/Auto/East");
    t->Data().SetEvalDate(45657);
    ASSERT_TRUE(t->Data().Load());
    Put(*t->project, 0, 0, 999);
    EXPECT_TRUE(t->Data().Save()) << t->Data().GetLastError();
}

TEST_P(RecordStoresTest, SecondOfTwoConcurrentTemplateSavesIsTold) {
    const long templ = StoreTemplateAndData();
    ASSERT_GT(templ, 0);
    auto a = Open();
    ASSERT_TRUE(a);
    auto b = Open();
    ASSERT_TRUE(b);
    for (auto* s : {a.get(), b.get()}) {
        s->Template().SetID(templ);
        ASSERT_TRUE(s->Template().Load());
    }
    a->Template().SetDescription("first");
    ASSERT_TRUE(a->Template().Save()) << a->Template().GetLastError();
    b->Template().SetDescription("second");
    EXPECT_FALSE(b->Template().Save());
    EXPECT_NE(b->Template().GetLastError().find("changed by another user"), std::string::npos);
    auto c = Open();
    ASSERT_TRUE(c);
    c->Template().SetID(templ);
    ASSERT_TRUE(c->Template().Load());
    EXPECT_EQ(c->Template().GetDescription(), "first");
    // Loaded afresh, the second user's save goes through.
    ASSERT_TRUE(b->Template().Load());
    b->Template().SetDescription("second");
    EXPECT_TRUE(b->Template().Save()) << b->Template().GetLastError();
}

TEST_P(RecordStoresTest, SecondOfTwoConcurrentDataSavesIsTold) {
    const long templ = StoreTemplateAndData();
    ASSERT_GT(templ, 0);
    auto a = Open();
    ASSERT_TRUE(a);
    auto b = Open();
    ASSERT_TRUE(b);
    for (auto* s : {a.get(), b.get()}) {
        s->Template().SetID(templ);
        ASSERT_TRUE(s->Template().Load());
        s->Data().SetProfile("/Auto/East");
        s->Data().SetEvalDate(45657);
        ASSERT_TRUE(s->Data().Load());
    }
    Put(*a->project, 2, 0, 1);
    Put(*b->project, 2, 0, 2);
    ASSERT_TRUE(a->Data().Save()) << a->Data().GetLastError();
    EXPECT_FALSE(b->Data().Save());
    EXPECT_NE(b->Data().GetLastError().find("changed or removed by another user"), std::string::npos);
    auto c = Open();
    ASSERT_TRUE(c);
    c->Template().SetID(templ);
    ASSERT_TRUE(c->Template().Load());
    c->Data().SetProfile("/Auto/East");
    c->Data().SetEvalDate(45657);
    ASSERT_TRUE(c->Data().Load());
    EXPECT_EQ(Cell(*c->project, 2, 0), 1);
}

// Two users load one record; one saves a change, then the other appends an
// evaluation (a change of the record's structure) and saves over the same
// record: the second is told, and the first one's figures stay.
TEST_P(RecordStoresTest, ASaveAfterAStructureChangeDoesNotReplaceAnotherUsersNewerRecord) {
    const long templ = StoreTemplateAndData();
    ASSERT_GT(templ, 0);
    auto ann = Open();
    auto bob = Open();
    ASSERT_TRUE(ann && bob);
    LoadEast(*ann, templ);
    LoadEast(*bob, templ);
    Put(*bob->project, 0, 0, 1100);
    ASSERT_TRUE(bob->Data().Save()) << bob->Data().GetLastError();

    int grow = 1, growColumns = 1, clear = 0, count = 1;
    ASSERT_EQ(ann->project->AppendNewEvaluation(grow, growColumns, clear, count), 0);
    ASSERT_TRUE(ann->Data().HasStructureChanged());
    EXPECT_FALSE(ann->Data().SaveAs(true));
    EXPECT_NE(ann->Data().GetLastError().find("changed or removed by another user"), std::string::npos)
        << ann->Data().GetLastError();

    auto check = Open();
    ASSERT_TRUE(check);
    LoadEast(*check, templ);
    EXPECT_EQ(Cell(*check->project, 0, 0), 1100);
    EXPECT_EQ(check->project->GetStructure().numExp, 5);
    {
        QSqlQuery q;
        ASSERT_TRUE(AdminDb().Exec(q, "SELECT COUNT(*), MAX(ROW_VERSION) FROM PROFILE_DATA_TBL"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        EXPECT_EQ(q.value(1).toInt(), 2);
    }

    // Loaded afresh, the appended evaluation goes over the record in place.
    LoadEast(*ann, templ);
    ASSERT_EQ(ann->project->AppendNewEvaluation(grow, growColumns, clear, count), 0);
    EXPECT_TRUE(ann->Data().SaveAs(true)) << ann->Data().GetLastError();
    LoadEast(*check, templ);
    EXPECT_EQ(Cell(*check->project, 0, 0), 1100);
    EXPECT_EQ(check->project->GetStructure().numExp, 6);
}

// Two users store the same record under one new evaluation date, one after
// the other: the first is stored, the second told in plain words; a record
// the document stored itself it may store again.
TEST_P(RecordStoresTest, SaveDataToOntoAnEvaluationAnotherUserStoredIsRefused) {
    const long templ = StoreTemplateAndData();
    ASSERT_GT(templ, 0);
    auto ann = Open();
    auto bob = Open();
    ASSERT_TRUE(ann && bob);
    LoadEast(*ann, templ);
    LoadEast(*bob, templ);
    Put(*ann->project, 1, 0, 1);
    Put(*bob->project, 1, 0, 2);
    int flag = 0;
    ASSERT_TRUE(ann->Data().SaveDataTo("/Auto/East", "12/31/2025", flag)) << ann->Data().GetLastError();
    EXPECT_FALSE(bob->Data().SaveDataTo("/Auto/East", "12/31/2025", flag));
    EXPECT_EQ(flag, 0);
    const std::string why = bob->Data().GetLastError();
    EXPECT_NE(why.find("[Auto/East] at 12/31/2025 was stored by another user or from another document"),
              std::string::npos)
        << why;
    EXPECT_EQ(why.find("SQL"), std::string::npos) << why;
    // Nor under Save Data As (a new record at that key).
    bob->Data().SetEvalDate(46022);
    EXPECT_FALSE(bob->Data().SaveAs(true));
    EXPECT_NE(bob->Data().GetLastError().find("was stored by another user or from another document"), std::string::npos);

    Put(*ann->project, 1, 0, 3);
    EXPECT_TRUE(ann->Data().SaveDataTo("/Auto/East", "12/31/2025", flag)) << ann->Data().GetLastError();
    auto check = Open();
    ASSERT_TRUE(check);
    LoadEast(*check, templ);
    check->Data().SetEvalDate(46022);
    ASSERT_TRUE(check->Data().Load()) << check->Data().GetLastError();
    EXPECT_EQ(Cell(*check->project, 1, 0), 3);
}

// The same at once: the first save's transaction is still open while the
// second runs (on PostgreSQL the second waits on the first one's new key).
// The second is told in plain words, whichever engine; the first is stored.
TEST_P(RecordStoresTest, TwoSaveDataToOntoOneNewEvaluationAtOnceStoreOneAndTellTheOther) {
    const long templ = StoreTemplateAndData();
    ASSERT_GT(templ, 0);
    auto ann = Open();
    ASSERT_TRUE(ann);
    LoadEast(*ann, templ);
    Put(*ann->project, 1, 0, 1);
    ASSERT_EQ(ann->db->BeginTransaction(), kOk);
    int flag = 0;
    ASSERT_TRUE(ann->Data().SaveDataTo("/Auto/East", "12/31/2025", flag)) << ann->Data().GetLastError();

    // Bob works on his own thread, as his own program would.
    std::atomic<bool> done{false};
    bool bobSaved = true;
    std::string bobWhy;
    std::thread bob([&] {
        {
            auto s = Open();
            if (s) {
                LoadEast(*s, templ);
                Put(*s->project, 1, 0, 2);
                int f = 0;
                bobSaved = s->Data().SaveDataTo("/Auto/East", "12/31/2025", f);
                bobWhy = s->Data().GetLastError();
            }
        }
        done = true;
    });
    // Ann's transaction ends once Bob waits on it (or, where nothing tells,
    // after a moment: either way he finds her record).
    // No return before Bob's thread is joined: without a watcher (its
    // failure told) the wait goes to the moment's end.
    auto watcher = Open();
    for (int i = 0; i < 400 && !done; ++i) {
        if (IsServer() && watcher) {
            QSqlQuery w(watcher->db->Database());
            if (w.exec("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                       "datname = current_database()") &&
                w.next() && w.value(0).toInt() > 0)
                break;
        } else if (i == 20) {
            break;
        }
        QThread::msleep(25);
    }
    EXPECT_EQ(ann->db->CommitTransaction(), kOk);
    bob.join();
    EXPECT_FALSE(bobSaved);
    EXPECT_NE(bobWhy.find("[Auto/East] at 12/31/2025 was stored by another user or from another document"),
              std::string::npos)
        << bobWhy;
    auto check = Open();
    ASSERT_TRUE(check);
    LoadEast(*check, templ);
    check->Data().SetEvalDate(46022);
    ASSERT_TRUE(check->Data().Load()) << check->Data().GetLastError();
    EXPECT_EQ(Cell(*check->project, 1, 0), 1);
}

// A Save Template As that chose another template to overwrite and failed
// puts the document's own template back with the version it read: the next
// Save is still compared with what is stored.
TEST_P(RecordStoresTest, AFailedOverwriteKeepsTheConflictCheckOfTheOwnTemplate) {
    const long templ = StoreTemplateAndData();
    ASSERT_GT(templ, 0);
    auto ann = Open();
    ASSERT_TRUE(ann);
    auto bob = Open();
    ASSERT_TRUE(bob);
    for (auto* s : {ann.get(), bob.get()}) {
        s->Template().SetID(templ);
        ASSERT_TRUE(s->Template().Load());
    }
    ann->Template().SetDescription("ann's");
    ASSERT_TRUE(ann->Template().Save()) << ann->Template().GetLastError();
    bob->Template().SetID(templ + 1000);  // a template deleted meanwhile
    EXPECT_FALSE(bob->Template().Save());
    bob->Template().SetID(templ);
    bob->Template().SetDescription("bob's");
    EXPECT_FALSE(bob->Template().Save());
    EXPECT_NE(bob->Template().GetLastError().find("changed by another user"), std::string::npos)
        << bob->Template().GetLastError();
    auto check = Open();
    ASSERT_TRUE(check);
    check->Template().SetID(templ);
    ASSERT_TRUE(check->Template().Load());
    EXPECT_EQ(check->Template().GetDescription(), "ann's");
}

TEST_P(RecordStoresTest, SaveDataToAsksTheGroupQuery) {
    const long templ = StoreTemplateAndData();
    ASSERT_GT(templ, 0);
    auto s = Open();
    ASSERT_TRUE(s);
    s->Template().SetID(templ);
    ASSERT_TRUE(s->Template().Load());
    s->Data().SetProfile("/Auto/East");
    s->Data().SetEvalDate(45657);
    ASSERT_TRUE(s->Data().Load());
    int flag = 0;
    EXPECT_TRUE(s->Data().SaveDataTo("/Auto/West", "12/31/2024", flag));
    EXPECT_EQ(flag, 1);  // the group's query does not admit West
    ASSERT_TRUE(Admin().SetGroupQuery("Auto", "/Auto/East;/Auto/West"));
    EXPECT_TRUE(s->Data().SaveDataTo("/Auto/West", "12/31/2024", flag)) << s->Data().GetLastError();
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(s->Data().GetProfile(), "/Auto/East");  // the copy does not move the data
    EXPECT_FALSE(s->Data().SaveDataTo("/Auto/West", "31.12.2024", flag));
}

TEST_P(RecordStoresTest, FactorLibrariesRoundTrip) {
    auto db = Connect(m_login);
    ASSERT_TRUE(db);
    CFSLib lib;
    lib.SetName("Industry");
    lib.SetDescription("published");
    CFactorSet set;
    set.SetName("Auto 2024");
    ASSERT_EQ(lib.AddFactorSet(set), 0);
    // The smallest set a window adds: a short name, the offered shape, no factor.
    ASSERT_EQ(lib.AddFactorSet(CFactorSet("FS1", "", 7, PRD_YEAR, 12)), 0);
    auto* store = dynamic_cast<FactorLibraryStore*>(db->GetDevFactLibrary());
    ASSERT_TRUE(store);
    long id = 0;
    ASSERT_TRUE(store->SaveLibrary(lib, id));
    CFSLib loaded;
    ASSERT_EQ(loaded.InitProjectWithDBManager(db.get()), 0);
    EXPECT_FALSE(loaded.GetDFLfromDB("Nothing"));
    ASSERT_TRUE(loaded.GetDFLfromDB("industry"));  // case ignored
    EXPECT_EQ(loaded.GetID(), id);
    ASSERT_TRUE(loaded.LoadFactorSetsFromDB(id));
    CFactorSet* got = nullptr;
    loaded.GetFactorSet("AUTO 2024", got);
    EXPECT_TRUE(got != nullptr);
    got = nullptr;
    loaded.GetFactorSet("FS1", got);
    ASSERT_TRUE(got != nullptr);
    EXPECT_EQ(got->GetNumDevPrds(), 7);
    ASSERT_TRUE(store->DeleteFactorSet(id, "auto 2024"));
    ASSERT_TRUE(store->DeleteFactorSet(id, "FS1"));
    // With its last set deleted the library is still there, without sets:
    // it was refused, and no one could open it again to add one.
    CFSLib empty;
    ASSERT_EQ(empty.InitProjectWithDBManager(db.get()), 0);
    ASSERT_TRUE(empty.GetDFLfromDB("Industry"));
    ASSERT_TRUE(empty.LoadFactorSetsFromDB(id));
    EXPECT_EQ(empty.GetCount(), 0u);
    EXPECT_EQ(empty.GetName(), "Industry");
    EXPECT_EQ(empty.GetDescription(), "published");
    EXPECT_FALSE(empty.LoadFactorSetsFromDB(id + 1000));  // no such library
}

QS_INSTANTIATE_ENGINES(RecordStoresTest);

}  // namespace
