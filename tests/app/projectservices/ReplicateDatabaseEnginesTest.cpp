// Replicating a user-defined table or graph into a database project, on
// both engines: the copy reaches the template's records (another
// connection loading the template finds it), and a database that refuses
// the copy, or a creation lock another user holds, leaves the target
// project and the database as they were.
#include <QSqlQuery>

#include "CGraph.h"
#include "CKDVVantor.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CStringStack.h"
#include "FormulaBinding.h"
#include "DatabaseTestFixture.h"
#include "DatabaseVantor.h"
#include "KernelGlobals.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "TestDocumentServices.h"
#include "projectservices/ProjectServices.h"

using namespace qs::db;
using qs::test::DatabaseTest;

namespace {

bool MakeProject(CProject& p) {
    std::uint16_t gen = 5, numExp = 5, firstYear = 2020, interval = 1, numDev = 5, firstAge = 12;
    PRDLENGTH len = PRD_YEAR, devLen = PRD_YEAR;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    return p.Create(gen, numExp, len, firstYear, interval, numDev, devLen, firstAge, c1, c2) == 0;
}

QSID NavigatorGraphId(int index) { return MakeID(8, 1, 0, 0, index); }

class ReplicateDatabaseEnginesTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        InstallProjectBinder();
        gSecAttribs = QSSecAttribs{};
        m_services.isInteractive = [] { return false; };
        m_login = AddAnalyst("ann", "Auto", "/Auto/East");
        m_main.show();
        qs::fw::SetMainWindow(&m_main);
    }
    void TearDown() override {
        qs::fw::SetMainWindow(nullptr);
        gSecAttribs = QSSecAttribs{};
        DatabaseTest::TearDown();
    }
    static DatabaseVantor& Vantor(CProjectDoc& doc) {
        return *dynamic_cast<DatabaseVantor*>(doc.GetProject()->GetCKDVVantor());
    }
    // A database project on a stored template "Auto" (or the template
    // given); null when the server refused the login or the binding failed
    // (told): each caller asserts on it, so that a refused login fails its
    // test and the run goes on.
    std::unique_ptr<CProjectDoc> TargetDoc(long templateId = 0) {
        auto doc = std::make_unique<CProjectDoc>();
        m_services.Hand(*doc);
        EXPECT_TRUE(MakeProject(*doc->GetProject()));
        std::shared_ptr<IKDVDatabaseManager> manager = Connect(m_login);
        if (!manager) return nullptr;
        m_managers.push_back(std::dynamic_pointer_cast<DatabaseManager>(manager));
        const long bound = doc->InitWithDatabaseManager(&manager);
        EXPECT_GE(bound, 0);
        if (bound < 0 || dynamic_cast<DatabaseVantor*>(doc->GetProject()->GetCKDVVantor()) == nullptr) return nullptr;
        if (templateId > 0) {
            Vantor(*doc).Template().SetID(templateId);
            EXPECT_TRUE(Vantor(*doc).Template().Load());
            EXPECT_TRUE(Vantor(*doc).GetUdo()->LoadAllUdos());
        } else {
            Vantor(*doc).Template().SetName("Auto");
            EXPECT_TRUE(Vantor(*doc).Template().SaveAs(true));
        }
        return doc;
    }
    // A file project whose current object is the user table "Doubled Paid".
    std::unique_ptr<CProjectDoc> SourceWithTable() {
        auto doc = std::make_unique<CProjectDoc>();
        m_services.Hand(*doc);
        EXPECT_TRUE(MakeProject(*doc->GetProject()));
        CUserTable proto;
        proto.SetIDLongName("Doubled Paid");
        proto.SetIDShortName("DblPd");
        proto.SetFormula(CStringStack({"Paid Loss * 2"}), CStringStack({"DO101000001", "*", "2"}));
        QSID id = 0;
        EXPECT_EQ(doc->GetProject()->AddNewFormulaObject(proto, 2, 0, qsk::kNodeUserInput, true, id), 0);
        doc->m_nCurrentObjectId = id;
        doc->m_nCurrentLayer = NET;
        return doc;
    }
    // A file project whose current object is the kept graph "Paid by year".
    std::unique_ptr<CProjectDoc> SourceWithGraph() {
        auto doc = std::make_unique<CProjectDoc>();
        m_services.Hand(*doc);
        EXPECT_TRUE(MakeProject(*doc->GetProject()));
        CProject& p = *doc->GetProject();
        CGraph* g = p.GetGraphObject(p.GetNextTempGraphID(), nullptr, NET);
        EXPECT_NE(g, nullptr);
        EXPECT_EQ(p.SaveGraphToNavigator(g, 501, "Paid by year", "", qsk::kCatGraph), 0);
        p.ReleaseGraphObject(g, nullptr);
        doc->m_nCurrentObjectId = NavigatorGraphId(501);
        return doc;
    }
    int Count(const char* sql) {
        QSqlQuery q;
        EXPECT_TRUE(AdminDb().Exec(q, sql));
        return q.next() ? q.value(0).toInt() : -1;
    }
    void Refuse(const QString& table, const QString& statement) {
        QSqlQuery q(AdminDb().Database());
        if (IsServer())
            ASSERT_TRUE(q.exec(QString("REVOKE %1 ON %2 FROM \"%3\"").arg(statement, table, m_login)));
        else
            ASSERT_TRUE(q.exec(QString("CREATE TRIGGER REFUSE_%1 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                   .arg(table, statement)));
    }
    bool AnyInTransaction() const {
        for (const auto& m : m_managers)
            if (m && m->InTransaction()) return true;
        return false;
    }

    QWidget m_main;
    qs::test::TestDocumentServices m_services;
    QString m_login;
    std::vector<std::shared_ptr<DatabaseManager>> m_managers;
};

TEST_P(ReplicateDatabaseEnginesTest, ATableReachesTheTemplatesOtherProjects) {
    auto source = SourceWithTable();
    auto target = TargetDoc();
    ASSERT_TRUE(target);
    qs::fw::MessageBoxScript boxes;
    ASSERT_TRUE(qs::app::ReplicateTableToDatabase(*source, *target, "Twice Paid", "TwPd"))
        << boxes.Texts().join("|").toStdString();
    QSID copy = 0;
    ASSERT_EQ(target->GetProject()->GetIDFromName("Twice Paid", copy), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM UDO_TBL WHERE OBJECT_NAME = 'Twice Paid'"), 1);
    EXPECT_FALSE(target->IsModified());  // the database holds it: nothing is left to save

    // Another analyst's project of the template has the copy, unsaved template or not.
    auto other = TargetDoc(Vantor(*target).Template().GetID());
    ASSERT_TRUE(other);
    QSID seen = 0;
    ASSERT_EQ(other->GetProject()->GetIDFromName("Twice Paid", seen), 0);
    EXPECT_EQ(seen, copy);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join("|").toStdString();
}

TEST_P(ReplicateDatabaseEnginesTest, ARefusedTableCopyLeavesProjectAndDatabaseAsTheyWere) {
    auto source = SourceWithTable();
    auto target = TargetDoc();
    ASSERT_TRUE(target);
    Refuse("UDO_TBL", "INSERT");
    qs::fw::MessageBoxScript boxes;
    EXPECT_FALSE(qs::app::ReplicateTableToDatabase(*source, *target, "Twice Paid", "TwPd"));
    QSID copy = 0;
    EXPECT_NE(target->GetProject()->GetIDFromName("Twice Paid", copy), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM UDO_TBL"), 0);
    EXPECT_FALSE(AnyInTransaction());
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "The replicated table could not be saved to the database,\nso it was not replicated.");
}

TEST_P(ReplicateDatabaseEnginesTest, AGraphBecomesARecordOfTheTemplate) {
    auto source = SourceWithGraph();
    auto target = TargetDoc();
    ASSERT_TRUE(target);
    qs::fw::MessageBoxScript boxes;
    ASSERT_TRUE(qs::app::ReplicateGraphToDatabase(*source, *target, "Paid graph", ""))
        << boxes.Texts().join("|").toStdString();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GRAPH_TBL"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GRAPH_CREATE_LOCK_TBL"), 0);  // the lock went with the commit

    auto other = TargetDoc(Vantor(*target).Template().GetID());
    ASSERT_TRUE(other);
    ASSERT_EQ(other->ReloadGraphs(), 1);
    const CFormula* graph = other->GetProject()->FindObject(NavigatorGraphId(501), 0);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetIDLongName(), "Paid graph");
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join("|").toStdString();
}

TEST_P(ReplicateDatabaseEnginesTest, ARefusedGraphRecordOrAnotherUsersLockCopiesNothing) {
    auto source = SourceWithGraph();
    auto target = TargetDoc();
    ASSERT_TRUE(target);
    const long templateId = Vantor(*target).Template().GetID();
    const auto NoCopy = [&] {
        EXPECT_EQ(target->GetProject()->FindObject(NavigatorGraphId(501), 0), nullptr);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM GRAPH_TBL"), 0);
        EXPECT_FALSE(AnyInTransaction());
    };
    {
        // Another user is creating graphs: No to the retry gives up, the
        // transaction with it.
        QSqlQuery q;
        ASSERT_TRUE(AdminDb().Exec(q, "INSERT INTO GRAPH_CREATE_LOCK_TBL (TEMPLATE_ID, LOCKED_BY) VALUES (?, ?)",
                                   {static_cast<int>(templateId), 999999}));
        qs::fw::MessageBoxScript boxes({IDNO});
        EXPECT_FALSE(qs::app::ReplicateGraphToDatabase(*source, *target, "Paid graph", ""));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, "Another user is the process of creation, Do you want to retry?  ");
        NoCopy();
        ASSERT_TRUE(AdminDb().Exec(q, "DELETE FROM GRAPH_CREATE_LOCK_TBL"));
    }
    // The database refuses the record: the copy leaves the project again and the lock is released.
    Refuse("GRAPH_TBL", "INSERT");
    qs::fw::MessageBoxScript boxes;
    EXPECT_FALSE(qs::app::ReplicateGraphToDatabase(*source, *target, "Paid graph", ""));
    NoCopy();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GRAPH_CREATE_LOCK_TBL"), 0);
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Error Replicating Object!");
}

QS_INSTANTIATE_ENGINES(ReplicateDatabaseEnginesTest);

}  // namespace
