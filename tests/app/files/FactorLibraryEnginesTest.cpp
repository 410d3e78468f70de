// Factor libraries as database records, on both engines: a library stored
// by one connection opens in another, a name another library has is
// refused, a failure while the sets are written leaves no half library,
// the group's rights answer, and the exhibit dialogs list the libraries.
#include <QSqlQuery>

#include "CFSLib.h"
#include "CFactorSet.h"
#include "CProject.h"
#include "DatabaseTestFixture.h"
#include "ExhibitDialogsHost.h"
#include "files/FactorLibraryDatabase.h"

using namespace qs::db;
using qs::test::DatabaseTest;

namespace {

CFSLib Library(const std::vector<std::string>& sets) {
    CFSLib lib;
    lib.SetDescription("quarterly");
    for (const std::string& name : sets) lib.AddFactorSet(CFactorSet(name, "", 5, PRD_YEAR, 12));
    return lib;
}

std::vector<std::string> SetNames(const CFSLib& lib) {
    QSStringArray names;
    lib.GetFactorSetNames(names);
    return {names.begin(), names.end()};
}

class FactorLibraryEnginesTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        m_login = AddAnalyst("ann", "Auto", "");
    }
    int Libraries() {
        QSqlQuery q;
        EXPECT_TRUE(AdminDb().Exec(q, "SELECT COUNT(*) FROM DFL_TBL"));
        return q.next() ? q.value(0).toInt() : -1;
    }
    QString m_login;
    qs::app::FactorLibraryDatabase m_store;
};

TEST_P(FactorLibraryEnginesTest, ALibraryStoredByOneConnectionOpensInAnother) {
    auto db = Connect(m_login);
    ASSERT_TRUE(db);
    CFSLib lib = Library({"Paid", "Incurred"});
    ASSERT_GE(m_store.InitProjectWithDBManager(lib, db.get()), 0);
    long id = -1;
    ASSERT_TRUE(m_store.InsertDFLinDB(lib, &id, m_store.LoggedInUserId(), "Auto factors"));
    ASSERT_TRUE(m_store.StoreFactorSetsToDB(lib, id));
    EXPECT_GT(id, 0);
    EXPECT_GT(m_store.LoggedInUserId(), 0);

    auto second = Connect(m_login);
    ASSERT_TRUE(second);
    qs::app::FactorLibraryDatabase theirs;
    CFSLib read;
    ASSERT_GE(theirs.InitProjectWithDBManager(read, second.get()), 0);
    ASSERT_TRUE(theirs.GetDFLfromDB(read, "AUTO FACTORS"));
    EXPECT_EQ(read.GetID(), id);
    EXPECT_EQ(read.GetDescription(), "quarterly");
    ASSERT_TRUE(theirs.LoadFactorSetsFromDB(read, id));
    EXPECT_EQ(SetNames(read), (std::vector<std::string>{"Paid", "Incurred"}));

    // An update under another library's name is refused; its own name is fine.
    CFSLib other = Library({"Other"});
    long otherId = -1;
    ASSERT_TRUE(theirs.InsertDFLinDB(other, &otherId, 0, "Property factors"));
    ASSERT_TRUE(theirs.StoreFactorSetsToDB(other, otherId));
    read.RemoveFactorSet("Paid", "Auto factors");
    EXPECT_FALSE(theirs.UpdateDFLinDB(read, id, "Property factors"));
    ASSERT_TRUE(theirs.UpdateDFLinDB(read, id, "Auto factors"));
    ASSERT_TRUE(theirs.StoreFactorSetsToDB(read, id));
    CFSLib again;
    ASSERT_GE(m_store.InitProjectWithDBManager(again, db.get()), 0);
    ASSERT_TRUE(m_store.GetDFLfromDB(again, "Auto factors"));
    ASSERT_TRUE(m_store.LoadFactorSetsFromDB(again, id));
    EXPECT_EQ(SetNames(again), (std::vector<std::string>{"Incurred"}));
}

TEST_P(FactorLibraryEnginesTest, AFailureWhileTheSetsAreWrittenLeavesNoLibrary) {
    QSqlQuery q(AdminDb().Database());
    if (IsServer())
        ASSERT_TRUE(q.exec(QString("REVOKE INSERT ON FACTOR_SET_TBL FROM \"%1\"").arg(m_login)));
    else
        ASSERT_TRUE(q.exec("CREATE TRIGGER REFUSE_SET BEFORE INSERT ON FACTOR_SET_TBL BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    auto db = Connect(m_login);
    ASSERT_TRUE(db);
    CFSLib lib = Library({"Paid"});
    ASSERT_GE(m_store.InitProjectWithDBManager(lib, db.get()), 0);
    long id = -1;
    ASSERT_TRUE(m_store.InsertDFLinDB(lib, &id, 0, "Half"));
    EXPECT_FALSE(m_store.StoreFactorSetsToDB(lib, id));
    EXPECT_EQ(Libraries(), 0);
    EXPECT_FALSE(db->InTransaction());
}

TEST_P(FactorLibraryEnginesTest, RightsAndTheExhibitDialogsLibraries) {
    auto db = Connect(m_login);
    ASSERT_TRUE(db);
    CFSLib lib = Library({"Paid"});
    ASSERT_GE(m_store.InitProjectWithDBManager(lib, db.get()), 0);
    long id = -1;
    ASSERT_TRUE(m_store.InsertDFLinDB(lib, &id, 0, "Shared"));
    ASSERT_TRUE(m_store.StoreFactorSetsToDB(lib, id));
    int answer = -1;
    ASSERT_TRUE(m_store.CheckUserRight(4, 2, answer));
    EXPECT_EQ(answer, 0);  // no rights row for factor libraries
    ASSERT_TRUE(Admin().Grant("Auto", 4, 3));
    ASSERT_TRUE(m_store.CheckUserRight(4, 2, answer));
    EXPECT_EQ(answer, 1);

    // The exhibit dialogs reach the libraries through the active project's database.
    qs::app::BindExhibitLibraryDatabase();
    CProject project;
    project.BindDatabase(nullptr, db.get());
    qs::views::ExhibitHost().activeProject = [&] { return &project; };
    qs::views::IExhibitLibraryStore* store = qs::views::ExhibitHost().store;
    ASSERT_NE(store, nullptr);
    std::vector<qs::views::IExhibitLibraryStore::LibraryRecord> records;
    ASSERT_TRUE(store->ListLibraries(records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "Shared");
    EXPECT_TRUE(store->CheckPermission(id));
    CFSLib chosen;
    ASSERT_TRUE(store->GetDFLfromDB(chosen, "Shared"));
    ASSERT_TRUE(store->LoadFactorSetsFromDB(chosen, chosen.GetID()));
    EXPECT_EQ(SetNames(chosen), (std::vector<std::string>{"Paid"}));
    ASSERT_TRUE(Admin().Grant("Auto", 4, 1));
    EXPECT_FALSE(store->CheckPermission(id));
    qs::views::ExhibitHost().activeProject = nullptr;
    project.BindDatabase(nullptr, nullptr);
}

QS_INSTANTIATE_ENGINES(FactorLibraryEnginesTest);

}  // namespace
