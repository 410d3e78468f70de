// A connection that goes at the COMMIT of a write of several statements (a
// network cut or a crash at that moment), made by a relay between the
// manager and the server (PgRelay.h): the COMMIT held back, or passed on and
// its answer held back. Connected again, a write whose rows can be told
// apart answers by what is stored: stored, or nothing stored (and done
// again, stored once). With the connection refused as well, it is told as
// one that may or may not have been stored, never as one that stored
// nothing. Profile data keeps its answer: may or may not, and the next save
// is refused rather than stored twice.
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

#include <chrono>
#include <functional>
#include <thread>

#include "CDataObject.h"
#include "CFSLib.h"
#include "CFactorSet.h"
#include "CProject.h"
#include "DatabaseTestFixture.h"
#include "DatabaseVantor.h"
#include "FactorLibraryStore.h"
#include "KernelIds.h"
#include "ObjectDefinition.h"
#include "PgRelay.h"
#include "RecordStores.h"
#include "SharedRecordStores.h"
#include "TimedRelease.h"

using namespace qs::db;
using qs::test::DatabaseTest;
using qs::test::PgRelay;

namespace {

constexpr QSID kPaid = 101000001;

std::unique_ptr<CProject> NewProject() {
    auto p = std::make_unique<CProject>();
    std::uint16_t gen = 5, rows = 5, firstYear = 2015, interval = 1, firstAge = 12;
    PRDLENGTH len = PRD_YEAR;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    if (p->Create(gen, rows, len, firstYear, interval, rows, len, firstAge, c1, c2) != 0) return nullptr;
    return p;
}

// A project bound to db whose template "Auto" and data of "/Auto/East" are
// stored, its paid loss first cell holding paid; null after a failure.
std::unique_ptr<CProject> ProjectWithStoredData(DatabaseManager& db, double paid) {
    auto project = NewProject();
    EXPECT_TRUE(project);
    if (!project) return nullptr;
    EXPECT_EQ(project->InitProjectWithDBManager(&db), 0);
    auto* vantor = dynamic_cast<DatabaseVantor*>(project->GetCKDVVantor());
    vantor->Template().SetName("Auto");
    EXPECT_TRUE(vantor->Template().SaveAs(true)) << vantor->Template().GetLastError();
    vantor->Data().SetProfile("/Auto/East");
    vantor->Data().SetEvalDate(45657);
    EXPECT_EQ(project->FindDataObject(kPaid, NET)->SetAt(0, 0, paid), 0);
    EXPECT_TRUE(vantor->Data().SaveAs(true)) << vantor->Data().GetLastError();
    if (::testing::Test::HasFailure()) return nullptr;
    return project;
}

enum class Outcome { Stored, NotStored, Unknown };

class LostCommitTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        m_login = AddAnalyst("ann", "Auto", "/Auto/East");
        ASSERT_TRUE(Admin().Grant("Auto", kKindPrintLists, 7));
        InstallProjectBinder();
        m_relay = std::make_unique<PgRelay>(Server()->port);
        ASSERT_GT(m_relay->Port(), 0);
    }
    void TearDown() override {
        m_relay.reset();
        DatabaseTest::TearDown();
    }
    // The analyst's connection through the relay.
    std::shared_ptr<DatabaseManager> Relayed() {
        ConnectionSettings s = SettingsOf(m_login);
        s.port = m_relay->Port();
        QString why;
        std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(s, false, &why);
        EXPECT_TRUE(db) << why.toStdString();
        if (db && !db->Login(&why)) ADD_FAILURE() << why.toStdString();
        return db;
    }
    long Count(const QString& sql, const QVariantList& args = {}) {
        QSqlQuery q;
        if (!AdminDb().Exec(q, sql, args) || !q.next()) {
            ADD_FAILURE() << AdminDb().LastError().toStdString();
            return -1;
        }
        return q.value(0).toLongLong();
    }
    // Cuts the next COMMIT after marker as outcome asks: its answer lost
    // (stored), the COMMIT itself lost (not stored), or either with the
    // connection refused afterwards (unknown to the program).
    void Arm(const char* marker, Outcome outcome, bool answered = true) {
        m_relay->CutAtCommit(marker,
                             outcome == Outcome::NotStored || !answered ? PgRelay::Cut::CommitUnsent
                                                                        : PgRelay::Cut::CommitAnswered,
                             outcome == Outcome::Unknown);
    }
    // What the manager says after the write: its answer fits what is stored.
    static void ExpectTold(bool ok, const DatabaseManager& db, const QString& told, Outcome outcome) {
        const std::string text = told.toStdString();
        switch (outcome) {
        case Outcome::Stored:
            EXPECT_TRUE(ok) << text;
            break;
        case Outcome::NotStored:
            EXPECT_FALSE(ok);
            EXPECT_TRUE(told.contains("found that they were not: nothing of this step was stored")) << text;
            break;
        case Outcome::Unknown:
            EXPECT_FALSE(ok);
            EXPECT_TRUE(db.OutcomeUnknown());
            EXPECT_TRUE(told.contains("may or may not have been stored")) << text;
            EXPECT_TRUE(told.contains("could not be made again to find out (the server cannot be reached")) << text;
            EXPECT_FALSE(told.contains("othing of this step was stored")) << text;
            break;
        }
        for (const char* driver : {"server closed", "QPSQL", "Connection refused", "FATAL", "ERROR"})
            EXPECT_FALSE(told.contains(QLatin1String(driver))) << driver << "\n" << text;
    }

    QString m_login;
    std::unique_ptr<PgRelay> m_relay;
};

// One write of several statements: what it stores under the name it is
// given, and how many records of that name the database holds.
struct Write {
    const char* name;
    const char* marker;  // a statement of its transaction, for the relay
    // Runs it over db: its answer, and the manager's or store's text.
    std::function<bool(DatabaseManager& db, const std::string& name, QString& told)> run;
    const char* count;   // SQL counting the records named ?
};

std::vector<Write> Writes() {
    return {
        {"template Save As", "INSERT INTO TEMPLATE_TBL",
         [](DatabaseManager& db, const std::string& name, QString& told) {
             auto project = NewProject();
             if (!project || project->InitProjectWithDBManager(&db) != 0) return false;
             auto& store = dynamic_cast<DatabaseVantor*>(project->GetCKDVVantor())->Template();
             store.SetName(name);
             const bool ok = store.SaveAs(true);
             told = QString::fromStdString(store.GetLastError());
             db.ReleaseProject(project.get());
             return ok;
         },
         "SELECT COUNT(*) FROM TEMPLATE_TBL WHERE TEMPLATE_NAME = ?"},
        {"factor library", "INSERT INTO FACTOR_SET_TBL",
         [](DatabaseManager& db, const std::string& name, QString& told) {
             CFSLib lib;
             lib.SetName(name);
             CFactorSet set;
             set.SetName("Auto 2024");
             if (lib.AddFactorSet(set) != 0) return false;
             auto* store = dynamic_cast<FactorLibraryStore*>(db.GetDevFactLibrary());
             long id = 0;
             const bool ok = store->SaveLibrary(lib, id);
             told = QString::fromStdString(store->GetLastError());
             return ok;
         },
         "SELECT COUNT(*) FROM FACTOR_SET_TBL s JOIN DFL_TBL d ON d.DFL_ID = s.DFL_ID WHERE d.DFL_NAME = ?"},
        {"print list", "INSERT INTO PRINT_LIST_TBL",
         [](DatabaseManager& db, const std::string& name, QString& told) {
             PrintListStore store(db);
             long id = 0;
             const bool ok = store.InsertPrintListRecord(id, db.Login().groupId, name, "", {1, 2, 3}) == 0;
             told = QString::fromStdString(store.GetLastError());
             return ok;
         },
         "SELECT COUNT(*) FROM PRINT_LIST_TBL WHERE LIST_NAME = ?"},
        {"summary export list", "INSERT INTO SUMMARY_EXPORT_LIST_TBL",
         [](DatabaseManager& db, const std::string& name, QString& told) {
             SummExportListStore store(db);
             CKDVSummExportListContent content;
             content.ids = {kPaid};
             content.names = {"Paid Loss"};
             long id = 0;
             const bool ok = store.InsertSummExportListRecord(id, db.Login().userId, name, "", content);
             told = QString::fromStdString(store.GetLastError());
             return ok;
         },
         "SELECT COUNT(*) FROM SUMMARY_EXPORT_LIST_TBL WHERE LIST_NAME = ?"},
        {"graph style", "INSERT INTO GRAPH_STYLE_TBL",
         [](DatabaseManager& db, const std::string& name, QString& told) {
             GraphStyleStore store(db);
             long id = 0;
             const bool ok = store.InsertGraphStyle(name, db.Login().groupId, {1, 2, 3}, id) == 0;
             told = store.LastError();
             return ok;
         },
         "SELECT COUNT(*) FROM GRAPH_STYLE_TBL WHERE STYLE_NAME = ?"},
    };
}

TEST_P(LostCommitTest, AWriteWhoseCommitAnswerWasLostIsFoundStored) {
    for (const Write& w : Writes()) {
        SCOPED_TRACE(w.name);
        std::shared_ptr<DatabaseManager> db = Relayed();
        ASSERT_TRUE(db);
        const std::string name = std::string("answered ") + w.name;
        Arm(w.marker, Outcome::Stored);
        QString told;
        const bool ok = w.run(*db, name, told);
        EXPECT_TRUE(m_relay->HasCut());
        ExpectTold(ok, *db, told, Outcome::Stored);
        EXPECT_EQ(Count(w.count, {QString::fromStdString(name)}), 1);
    }
}

TEST_P(LostCommitTest, AWriteWhoseCommitNeverArrivedIsFoundNotStoredAndIsStoredOnceWhenDoneAgain) {
    for (const Write& w : Writes()) {
        SCOPED_TRACE(w.name);
        std::shared_ptr<DatabaseManager> db = Relayed();
        ASSERT_TRUE(db);
        const std::string name = std::string("unsent ") + w.name;
        Arm(w.marker, Outcome::NotStored);
        QString told;
        const bool ok = w.run(*db, name, told);
        EXPECT_TRUE(m_relay->HasCut());
        ExpectTold(ok, *db, told, Outcome::NotStored);
        EXPECT_EQ(Count(w.count, {QString::fromStdString(name)}), 0);
        EXPECT_TRUE(w.run(*db, name, told)) << told.toStdString();
        EXPECT_EQ(Count(w.count, {QString::fromStdString(name)}), 1);
    }
}

TEST_P(LostCommitTest, AWriteThatCannotConnectAgainToFindOutIsToldAsMayOrMayNot) {
    for (const bool answered : {true, false}) {
        for (const Write& w : Writes()) {
            SCOPED_TRACE(std::string(w.name) + (answered ? ", answer lost" : ", COMMIT lost"));
            m_relay->RefuseConnections(false);
            std::shared_ptr<DatabaseManager> db = Relayed();
            ASSERT_TRUE(db);
            const std::string name = std::string(answered ? "answered " : "unsent ") + w.name + " refused";
            Arm(w.marker, Outcome::Unknown, answered);
            QString told;
            const bool ok = w.run(*db, name, told);
            EXPECT_TRUE(m_relay->HasCut());
            ExpectTold(ok, *db, told, Outcome::Unknown);
            EXPECT_EQ(Count(w.count, {QString::fromStdString(name)}), answered ? 1 : 0);
        }
    }
}

// A change of a record stored before (a print list, a graph style, a
// summary export list), the answer to its COMMIT lost, or the COMMIT
// itself: connected again, the record's version tells whether the change
// is there, as a new record's id does.
TEST_P(LostCommitTest, AChangeOfAStoredRecordWhoseCommitWasCutIsFoundOut) {
    struct Kind {
        const char* name;
        const char* marker;
        // Stores the record holding text: its id.
        std::function<long(DatabaseManager& db, const std::string& text)> store;
        // Changes it to hold text: its answer, and the store's text.
        std::function<bool(DatabaseManager& db, long id, const std::string& text, QString& told)> change;
        const char* holds;  // SQL: the text the record of id ? holds
    };
    const std::vector<Kind> kinds = {
        {"print list", "UPDATE PRINT_LIST_TBL",
         [](DatabaseManager& db, const std::string& text) {
             PrintListStore store(db);
             long id = 0;
             EXPECT_EQ(store.InsertPrintListRecord(id, db.Login().groupId, "Quarter", text, {1}), 0)
                 << store.GetLastError();
             return id;
         },
         [](DatabaseManager& db, long id, const std::string& text, QString& told) {
             PrintListStore store(db);
             const bool ok = store.UpdatePrintListRecord(id, "Quarter", text, {2}) == 0;
             told = QString::fromStdString(store.GetLastError());
             return ok;
         },
         "SELECT DESCRIPTION FROM PRINT_LIST_TBL WHERE PRINT_LIST_ID = ?"},
        {"graph style", "UPDATE GRAPH_STYLE_TBL",
         [](DatabaseManager& db, const std::string& text) {
             GraphStyleStore store(db);
             long id = 0;
             EXPECT_EQ(store.InsertGraphStyle("Quarter", db.Login().groupId, {text.begin(), text.end()}, id), 0)
                 << store.LastError().toStdString();
             return id;
         },
         [](DatabaseManager& db, long id, const std::string& text, QString& told) {
             GraphStyleStore store(db);
             const bool ok = store.UpdateGraphStyle(id, "Quarter", {text.begin(), text.end()}) == 0;
             told = store.LastError();
             return ok;
         },
         "SELECT CONTENT FROM GRAPH_STYLE_TBL WHERE GRAPH_STYLE_ID = ?"},
        {"summary export list", "UPDATE SUMMARY_EXPORT_LIST_TBL",
         [](DatabaseManager& db, const std::string& text) {
             SummExportListStore store(db);
             CKDVSummExportListContent content;
             content.ids = {kPaid};
             content.names = {"Paid Loss"};
             long id = 0;
             EXPECT_TRUE(store.InsertSummExportListRecord(id, db.Login().userId, "Quarter", text, content))
                 << store.GetLastError();
             return id;
         },
         [](DatabaseManager& db, long id, const std::string& text, QString& told) {
             SummExportListStore store(db);
             CKDVSummExportListContent content;
             content.ids = {kPaid};
             content.names = {"Paid Loss, changed"};
             const bool ok = store.UpdateSummExportListRecord(id, "Quarter", text, content);
             told = QString::fromStdString(store.GetLastError());
             return ok;
         },
         "SELECT DESCRIPTION FROM SUMMARY_EXPORT_LIST_TBL WHERE EXPORT_LIST_ID = ?"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        std::shared_ptr<DatabaseManager> db = Relayed();
        ASSERT_TRUE(db);
        const long id = kind.store(*db, "as first stored");
        ASSERT_GT(id, 0);
        std::string holds = "as first stored";
        for (const Outcome outcome : {Outcome::Stored, Outcome::NotStored}) {
            SCOPED_TRACE(outcome == Outcome::Stored ? "answer lost" : "COMMIT lost");
            const std::string text = outcome == Outcome::Stored ? "changed, answer lost" : "changed, COMMIT lost";
            Arm(kind.marker, outcome);
            QString told;
            const bool ok = kind.change(*db, id, text, told);
            EXPECT_TRUE(m_relay->HasCut());
            ExpectTold(ok, *db, told, outcome);
            if (outcome == Outcome::Stored) holds = text;
            QSqlQuery q;
            ASSERT_TRUE(AdminDb().Exec(q, kind.holds, {static_cast<int>(id)}) && q.next());
            EXPECT_EQ(q.value(0).toString().toStdString(), holds);
        }
    }
}

// A new record whose COMMIT never reached the server, while a colleague
// stores one of the same name before the program has connected again to
// look: the server took the lost transaction back and handed its ids out
// again, so the colleague's record can stand under the very id it drew,
// bearing the same name. The save is never taken for stored, and the
// document's next save leaves the colleague's record as it was.
TEST_P(LostCommitTest, AHeldBackCommitIsNeverTakenForAColleaguesRecordOfTheSameName) {
    const QString bob = AddAnalyst("bob", "Home", "/Home");
    ASSERT_TRUE(Admin().Grant("Home", kKindPrintLists, 7));
    struct Kind {
        const char* name;
        const char* marker;
        // Stores whose record under name; its id, and what the store said.
        std::function<bool(DatabaseManager& db, const std::string& name, const std::string& whose, long& id,
                           QString& told)>
            store;
        // The document's next save of the record it holds (id).
        std::function<bool(DatabaseManager& db, long id, const std::string& name, const std::string& whose)> saveAgain;
        const char* whose;  // SQL: whose the record named ? is
    };
    const std::vector<Kind> kinds = {
        {"print list", "INSERT INTO PRINT_LIST_TBL",
         [](DatabaseManager& db, const std::string& name, const std::string& whose, long& id, QString& told) {
             PrintListStore store(db);
             const bool ok = store.InsertPrintListRecord(id, db.Login().groupId, name, whose, {1, 2, 3}) == 0;
             told = QString::fromStdString(store.GetLastError());
             return ok;
         },
         [](DatabaseManager& db, long id, const std::string& name, const std::string& whose) {
             return PrintListStore(db).UpdatePrintListRecord(id, name, whose, {4, 5}) == 0;
         },
         "SELECT DESCRIPTION FROM PRINT_LIST_TBL WHERE LIST_NAME = ?"},
        {"graph style", "INSERT INTO GRAPH_STYLE_TBL",
         [](DatabaseManager& db, const std::string& name, const std::string& whose, long& id, QString& told) {
             GraphStyleStore store(db);
             const bool ok = store.InsertGraphStyle(name, db.Login().groupId, {whose.begin(), whose.end()}, id) == 0;
             told = store.LastError();
             return ok;
         },
         [](DatabaseManager& db, long id, const std::string& name, const std::string& whose) {
             return GraphStyleStore(db).UpdateGraphStyle(id, name, {whose.begin(), whose.end()}) == 0;
         },
         "SELECT CONTENT FROM GRAPH_STYLE_TBL WHERE STYLE_NAME = ?"},
        {"summary export list", "INSERT INTO SUMMARY_EXPORT_LIST_TBL",
         [](DatabaseManager& db, const std::string& name, const std::string& whose, long& id, QString& told) {
             SummExportListStore store(db);
             CKDVSummExportListContent content;
             content.ids = {kPaid};
             content.names = {"Paid Loss"};
             const bool ok = store.InsertSummExportListRecord(id, db.Login().userId, name, whose, content);
             told = QString::fromStdString(store.GetLastError());
             return ok;
         },
         [](DatabaseManager& db, long id, const std::string& name, const std::string& whose) {
             return SummExportListStore(db).UpdateSummExportListRecord(id, name, whose, {});
         },
         "SELECT DESCRIPTION FROM SUMMARY_EXPORT_LIST_TBL WHERE LIST_NAME = ?"},
        // A library is saved by its name, over whatever library bears it:
        // its next save is no test of ids.
        {"factor library", "INSERT INTO FACTOR_SET_TBL",
         [](DatabaseManager& db, const std::string& name, const std::string& whose, long& id, QString& told) {
             CFSLib lib;
             lib.SetName(name);
             CFactorSet set;
             set.SetName(whose);
             if (lib.AddFactorSet(set) != 0) return false;
             auto* store = dynamic_cast<FactorLibraryStore*>(db.GetDevFactLibrary());
             const bool ok = store->SaveLibrary(lib, id);
             told = QString::fromStdString(store->GetLastError());
             return ok;
         },
         {},
         "SELECT s.FACTOR_SET_NAME FROM FACTOR_SET_TBL s JOIN DFL_TBL d ON d.DFL_ID = s.DFL_ID WHERE d.DFL_NAME = ?"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        std::shared_ptr<DatabaseManager> db = Relayed();
        ASSERT_TRUE(db);
        const std::string name = std::string("Quarter ") + kind.name;
        m_relay->CutAtCommit(kind.marker, PgRelay::Cut::CommitHeld);
        // The colleague, on a connection of their own (and a thread of its
        // own: the program's waits for the COMMIT's answer meanwhile).
        std::thread colleague([&] {
            QElapsedTimer clock;
            clock.start();
            while (!m_relay->HasCut() && clock.elapsed() < 10000) QThread::msleep(10);
            if (m_relay->HasCut()) {
                QString why;
                std::shared_ptr<DatabaseManager> other = DatabaseManager::Open(SettingsOf(bob), false, &why);
                if (other && other->Login(&why)) {
                    long id = 0;
                    EXPECT_TRUE(kind.store(*other, name, "Bob's", id, why)) << why.toStdString();
                } else {
                    ADD_FAILURE() << why.toStdString();
                }
            }
            m_relay->ReleaseHeld();
        });
        long id = 0;
        QString told;
        const bool ok = kind.store(*db, name, "Ann's", id, told);
        colleague.join();
        EXPECT_TRUE(m_relay->HasCut());
        EXPECT_FALSE(ok) << "told stored under id " << id;
        EXPECT_TRUE(told.contains("found that they were not: nothing of this step was stored") || db->OutcomeUnknown())
            << told.toStdString();
        if (kind.saveAgain) {
            // A record told stored is saved over; one told lost is stored anew.
            if (ok) kind.saveAgain(*db, id, name, "Ann's, saved again");
            else kind.store(*db, name, "Ann's, saved again", id, told);
        }
        QSqlQuery q;
        ASSERT_TRUE(AdminDb().Exec(q, kind.whose, {QString::fromStdString(name)}));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "Bob's");
        EXPECT_FALSE(q.next());
    }
}

// A change of a stored record whose COMMIT never reached the server, while
// a colleague changes the same record before the program has connected
// again to look: the server took the lost change back, and the colleague's
// raised the record to the version it would have given, under the same
// name and description. What the record holds now is the colleague's (the
// list's tables, the library's or the template's description): the change
// is never told stored.
TEST_P(LostCommitTest, AHeldBackChangeIsNeverTakenForAColleaguesChangeOfTheSameRecord) {
    const QString bob = AddAnalyst("bob", "Home", "/Home");
    struct Kind {
        const char* name;
        const char* marker;
        // Stores the record first: its id.
        std::function<long(DatabaseManager& db)> store;
        // whose change of it: its answer, and what the store said.
        std::function<bool(DatabaseManager& db, long id, const std::string& whose, QString& told)> change;
        const char* holds;  // SQL: what tells whose the record of id ? is
    };
    const auto listContent = [](const std::string& whose) {
        CKDVSummExportListContent content;
        content.ids = {kPaid};
        content.names = {whose + " Paid Loss"};
        return content;
    };
    const auto library = [](const std::string& description) {
        CFSLib lib;
        lib.SetName("Quarter library");
        lib.SetDescription(description);
        CFactorSet set;
        set.SetName("Auto 2024");
        EXPECT_EQ(lib.AddFactorSet(set), 0);
        return lib;
    };
    const std::vector<Kind> kinds = {
        {"summary export list", "UPDATE SUMMARY_EXPORT_LIST_TBL",
         [&](DatabaseManager& db) {
             SummExportListStore store(db);
             long id = 0;
             EXPECT_TRUE(store.InsertSummExportListRecord(id, db.Login().userId, "Quarter list", "shared",
                                                          listContent("first")))
                 << store.GetLastError();
             return id;
         },
         [&](DatabaseManager& db, long id, const std::string& whose, QString& told) {
             SummExportListStore store(db);
             const bool ok = store.UpdateSummExportListRecord(id, "Quarter list", "shared", listContent(whose));
             told = QString::fromStdString(store.GetLastError());
             return ok;
         },
         "SELECT TABLE_NAME FROM SUMMARY_EXPORT_ITEM_TBL WHERE EXPORT_LIST_ID = ?"},
        {"factor library", "INSERT INTO FACTOR_SET_TBL",
         [&](DatabaseManager& db) {
             auto* store = dynamic_cast<FactorLibraryStore*>(db.GetDevFactLibrary());
             long id = 0;
             EXPECT_TRUE(store->SaveLibrary(library("first"), id)) << store->GetLastError();
             return id;
         },
         [&](DatabaseManager& db, long, const std::string& whose, QString& told) {
             auto* store = dynamic_cast<FactorLibraryStore*>(db.GetDevFactLibrary());
             long id = 0;
             const bool ok = store->SaveLibrary(library(whose), id);
             told = QString::fromStdString(store->GetLastError());
             return ok;
         },
         "SELECT DESCRIPTION FROM DFL_TBL WHERE DFL_ID = ?"},
        // Two projects of the same shape store the same content: the
        // description is what tells the colleague's save apart.
        {"template", "UPDATE TEMPLATE_TBL",
         [&](DatabaseManager& db) {
             auto project = NewProject();
             if (!project || project->InitProjectWithDBManager(&db) != 0) return 0L;
             auto& store = dynamic_cast<DatabaseVantor*>(project->GetCKDVVantor())->Template();
             store.SetName("Quarter template");
             store.SetDescription("first");
             EXPECT_TRUE(store.SaveAs(true)) << store.GetLastError();
             const long id = store.GetID();
             db.ReleaseProject(project.get());
             return id;
         },
         [&](DatabaseManager& db, long id, const std::string& whose, QString& told) {
             auto project = NewProject();
             if (!project || project->InitProjectWithDBManager(&db) != 0) return false;
             auto& store = dynamic_cast<DatabaseVantor*>(project->GetCKDVVantor())->Template();
             store.SetID(id);
             store.SetName("Quarter template");
             store.SetDescription(whose);
             const bool ok = store.Save();
             told = QString::fromStdString(store.GetLastError());
             db.ReleaseProject(project.get());
             return ok;
         },
         "SELECT DESCRIPTION FROM TEMPLATE_TBL WHERE TEMPLATE_ID = ?"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        std::shared_ptr<DatabaseManager> db = Relayed();
        ASSERT_TRUE(db);
        const long id = kind.store(*db);
        ASSERT_GT(id, 0);
        m_relay->CutAtCommit(kind.marker, PgRelay::Cut::CommitHeld);
        std::thread colleague([&] {
            QElapsedTimer clock;
            clock.start();
            while (!m_relay->HasCut() && clock.elapsed() < 10000) QThread::msleep(10);
            if (m_relay->HasCut()) {
                QString why;
                std::shared_ptr<DatabaseManager> other = DatabaseManager::Open(SettingsOf(bob), false, &why);
                if (other && other->Login(&why))
                    EXPECT_TRUE(kind.change(*other, id, "Bob's", why)) << why.toStdString();
                else
                    ADD_FAILURE() << why.toStdString();
            }
            m_relay->ReleaseHeld();
        });
        QString told;
        const bool ok = kind.change(*db, id, "Ann's", told);
        colleague.join();
        EXPECT_TRUE(m_relay->HasCut());
        EXPECT_FALSE(ok) << "told stored over the colleague's change";
        EXPECT_TRUE(told.contains("found that they were not: nothing of this step was stored") || db->OutcomeUnknown())
            << told.toStdString();
        QSqlQuery q;
        ASSERT_TRUE(AdminDb().Exec(q, kind.holds, {static_cast<int>(id)}));
        ASSERT_TRUE(q.next());
        EXPECT_TRUE(q.value(0).toString().startsWith("Bob's")) << q.value(0).toString().toStdString();
    }
}

// A template saved over its record: found stored, or found not stored and
// saved again whole, the changed definition of a user table with it (the
// store had noted it written, so the next save left it out).
TEST_P(LostCommitTest, ATemplateSaveIsFoundOutAndItsUserTablesGoWithIt) {
    std::shared_ptr<DatabaseManager> db = Relayed();
    ASSERT_TRUE(db);
    auto project = NewProject();
    ASSERT_TRUE(project);
    ASSERT_EQ(project->InitProjectWithDBManager(db.get()), 0);
    auto& store = dynamic_cast<DatabaseVantor*>(project->GetCKDVVantor())->Template();
    CDataObject proto;
    proto.SetIDLongName("Scaled paid");
    QSID table = 0;
    ASSERT_EQ(project->AddNewObject(proto, table, 1), 0);
    store.SetName("Auto");
    ASSERT_TRUE(store.SaveAs(true)) << store.GetLastError();
    // The table's stored definition is the project's own.
    const auto stored = [&] {
        QSqlQuery q;
        EXPECT_TRUE(AdminDb().Exec(q, "SELECT DEFINITION FROM UDO_TBL WHERE TEMPLATE_ID = ?",
                                   {static_cast<int>(store.GetID())}));
        const std::vector<std::uint8_t> own = SaveObjectDefinition(*project, GetLayerNeutralID(table));
        return q.next() && q.value(0).toByteArray() == QByteArray(reinterpret_cast<const char*>(own.data()),
                                                                   qsizetype(own.size()));
    };
    const auto version = [&] {
        return Count("SELECT ROW_VERSION FROM TEMPLATE_TBL WHERE TEMPLATE_ID = ?", {static_cast<int>(store.GetID())});
    };
    // A change of the definition alone (its short name), not of its name.
    const auto change = [&](const char* shortName) {
        CFormula* object = project->FindObject(GetLayerNeutralID(table), NET);
        ASSERT_NE(object, nullptr);
        object->SetIDShortName(shortName);
    };
    change("ANSW");
    Arm("UPDATE TEMPLATE_TBL", Outcome::Stored);
    EXPECT_TRUE(store.Save()) << store.GetLastError();
    EXPECT_TRUE(m_relay->HasCut());
    EXPECT_EQ(version(), 2);
    EXPECT_TRUE(stored());

    change("UNSN");
    Arm("UPDATE TEMPLATE_TBL", Outcome::NotStored);
    EXPECT_FALSE(store.Save());
    const QString told = QString::fromStdString(store.GetLastError());
    EXPECT_TRUE(told.contains("nothing of this step was stored")) << told.toStdString();
    EXPECT_TRUE(told.contains("The open document is kept with its changes")) << told.toStdString();
    EXPECT_EQ(version(), 2);
    EXPECT_FALSE(stored());
    // Saved again: the template and its table's definition, one version on.
    EXPECT_TRUE(store.Save()) << store.GetLastError();
    EXPECT_EQ(version(), 3);
    EXPECT_TRUE(stored());
    db->ReleaseProject(project.get());
}

// Save Data and Save Data To keep their answer at that moment: the record
// may or may not have been stored, and the same document's next save is
// refused rather than stored twice.
TEST_P(LostCommitTest, ProfileDataSavesStayMayOrMayNotAndAreNeverStoredTwice) {
    std::shared_ptr<DatabaseManager> db = Relayed();
    ASSERT_TRUE(db);
    auto project = ProjectWithStoredData(*db, 100);
    ASSERT_TRUE(project);
    auto* vantor = dynamic_cast<DatabaseVantor*>(project->GetCKDVVantor());
    const QString mayOrMayNot = "they may or may not have been stored. The open document is kept with its changes";

    ASSERT_EQ(project->FindDataObject(kPaid, NET)->SetAt(0, 0, 200), 0);
    Arm("UPDATE PROFILE_DATA_TBL", Outcome::Stored);
    EXPECT_FALSE(vantor->Data().Save());
    QString told = QString::fromStdString(vantor->Data().GetLastError());
    EXPECT_TRUE(told.contains(mayOrMayNot)) << told.toStdString();
    EXPECT_FALSE(vantor->Data().Save());
    told = QString::fromStdString(vantor->Data().GetLastError());
    EXPECT_TRUE(told.contains("was changed or removed by another user since it was loaded")) << told.toStdString();
    EXPECT_EQ(Count("SELECT ROW_VERSION FROM PROFILE_DATA_TBL WHERE PROFILE_NAME = '/Auto/East'"), 2);

    int flag = 0;
    Arm("INSERT INTO PROFILE_DATA_TBL", Outcome::Stored);
    EXPECT_FALSE(vantor->Data().SaveDataTo("/Auto/East", "12/31/2025", flag));
    told = QString::fromStdString(vantor->Data().GetLastError());
    EXPECT_TRUE(told.contains(mayOrMayNot)) << told.toStdString();
    EXPECT_FALSE(vantor->Data().SaveDataTo("/Auto/East", "12/31/2025", flag));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PROFILE_DATA_TBL WHERE PROFILE_NAME = '/Auto/East'"), 2);
    db->ReleaseProject(project.get());
}

// The COMMIT of a save reached the server and its answer never came back:
// the network went silent at that moment, and stays so. Past the settings'
// wait the save gives up (connecting again to find out waits no longer
// than a connection is waited for), told as one that may or may not have
// been stored; once the silence is over the document's next save is
// refused rather than stored twice.
TEST_P(LostCommitTest, ASaveWhoseCommitIsNeverAnsweredGivesUpPastItsWaitAndIsNeverStoredTwice) {
    constexpr int kWait = 2;
    ConnectionSettings settings = SettingsOf(m_login);
    settings.port = m_relay->Port();
    settings.answerWaitSeconds = kWait;
    QString why;
    std::shared_ptr<DatabaseManager> db = DatabaseManager::Open(settings, false, &why);
    ASSERT_TRUE(db) << why.toStdString();
    ASSERT_TRUE(db->Login(&why)) << why.toStdString();
    auto project = ProjectWithStoredData(*db, 100);
    ASSERT_TRUE(project);
    auto* vantor = dynamic_cast<DatabaseVantor*>(project->GetCKDVVantor());
    ASSERT_EQ(project->FindDataObject(kPaid, NET)->SetAt(0, 0, 200), 0);
    m_relay->CutAtCommit("UPDATE PROFILE_DATA_TBL", PgRelay::Cut::AnswerSilent);
    {
        qs::test::TimedRelease ends(std::chrono::seconds(20), [&] { m_relay->Silence(false); });
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(vantor->Data().Save());
        EXPECT_LT(clock.elapsed(), (2 * kWait + 5) * 1000);
    }
    EXPECT_TRUE(m_relay->HasCut());
    QString told = QString::fromStdString(vantor->Data().GetLastError());
    EXPECT_TRUE(told.contains("they may or may not have been stored. The open document is kept with its changes"))
        << told.toStdString();
    EXPECT_FALSE(vantor->Data().Save());
    told = QString::fromStdString(vantor->Data().GetLastError());
    EXPECT_TRUE(told.contains("was changed or removed by another user since it was loaded")) << told.toStdString();
    EXPECT_EQ(Count("SELECT ROW_VERSION FROM PROFILE_DATA_TBL WHERE PROFILE_NAME = '/Auto/East'"), 2);
    db->ReleaseProject(project.get());
}

// The relay reaches the server: an SQLite file has no connection to cut.
INSTANTIATE_TEST_SUITE_P(Engines, LostCommitTest, ::testing::Values(Engine::PostgreSQL), qs::test::EngineName);

}  // namespace
