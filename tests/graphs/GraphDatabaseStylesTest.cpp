// The graph view of a database project: styles are records of the
// database, chosen by name, protected by the default names, and a deleted
// style sends back to its default only the graph that used it. The style
// records here live in memory; the database's own store is tested on both
// engines with the database manager.
#include <QLineEdit>

#include <map>

#include "CGraph.h"
#include "CGraphChartWnd.h"
#include "CKDVVantor.h"
#include "CNewGraphDlg.h"
#include "KernelIds.h"
#include "ModalScript.h"
#include "GraphHost.h"
#include "GraphTestSupport.h"
#include "KernelGlobals.h"

using namespace qs::test;
using qs::fw::MessageBoxScript;

namespace {

// Style store kept in memory: each record is an id with a name and its bytes, and reading them
// works as a cursor over a snapshot of ids taken when the query is set.
struct MemoryStyles : CKDVGraphStyle {
    // Keyed by id, so std::map gives the cursor ascending ids; the pair holds the style's name and
    // its stored bytes, which tests compare to see whether a save overwrote them.
    std::map<long, std::pair<std::string, std::vector<std::uint8_t>>> records;
    std::vector<long> order;
    std::size_t at = 0;
    // Rebuilds the id snapshot and rewinds the cursor, so records inserted after this call are not
    // listed until the query is set again.
    int SetQueryToGetGraphStyleRecords() override {
        order.clear();
        for (const auto& [id, r] : records) order.push_back(id);
        at = 0;
        return 0;
    }
    // Returns -1 once the cursor has passed the last snapshot id; otherwise reports the record
    // under the cursor without moving it.
    int GetGraphStyleRecords(long& id, std::string& name) override {
        if (at >= order.size()) return -1;
        id = order[at];
        name = records[id].first;
        return 0;
    }
    int MoveNextToGetGraphStyleRecords() override {
        ++at;
        return 0;
    }
    // eod becomes 1 exactly when the cursor has passed the last id, e.g. with two records after
    // two moves.
    int GetEodToGetGraphStyleRecords(int& eod) override {
        eod = at >= order.size();
        return 0;
    }
    int CloseToGetGraphStyleRecords() override { return 0; }
    // Matches names without regard to case through QString, so "shared" finds "Shared"; 0 means no
    // match, and inserted ids start at 100, so 0 is never a record's id.
    long Find(const std::string& name) const {
        for (const auto& [id, r] : records)
            if (QString::fromStdString(r.first).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0) return id;
        return 0;
    }
    // An id of zero or less means look up by name; a name with no record gives id 0, which is not
    // in the map, so the call returns 1.
    int GetGraphStyleRecord(long& id, std::string& name, std::vector<std::uint8_t>& data) override {
        if (id <= 0) id = Find(name);
        if (!records.count(id)) return 1;
        name = records[id].first;
        data = records[id].second;
        return 0;
    }
    // Returns 0 with the found id, or 1 with id set to 0 when no record has that name.
    int CheckIfGraphStyleExists(const std::string& name, long& id) override {
        id = Find(name);
        return id > 0 ? 0 : 1;
    }
    // The new id is the record count plus 100: an empty store gives 100, one record gives 101. The
    // second argument is ignored.
    int InsertGraphStyle(const std::string& name, long, const std::vector<std::uint8_t>& data, long& newId) override {
        newId = long(records.size()) + 100;
        records[newId] = {name, data};
        return 0;
    }
    // Replaces both name and bytes of the id in place, so the record count stays the same after an
    // overwrite.
    int UpdateGraphStyle(long id, const std::string& name, const std::vector<std::uint8_t>& data) override {
        records[id] = {name, data};
        return 0;
    }
    // Returns 0 only when a record was actually erased, 1 for an id no record has.
    int DeleteGraphStyle(long id) override { return records.erase(id) == 1 ? 0 : 1; }
    int GetGraphStyleNameByID(long id, std::string& name) override {
        if (!records.count(id)) return 1;
        name = records[id].first;
        return 0;
    }
};

// Graph records in memory: the steps of a transaction are counted, and the
// creation lock may be another user's.
struct MemoryGraphs : CKDVGraph {
    bool lockHeldByOther = false, insertRefused = false, updateRefused = false;
    std::string reason;  // why a refused write was refused
    // The text the view appends to its failure message after a blank line, as the refused-record
    // tests expect.
    std::string GetLastError() override { return reason; }
    // Counters of transaction and lock steps, cumulative over one test, so later checks include
    // earlier blocks (aborted reaches 2 after two failed saves).
    int begun = 0, committed = 0, aborted = 0, locked = 0, unlocked = 0;
    std::vector<std::string> inserted;
    int Load() override { return 0; }
    // Records the long name of each accepted graph; refusal or a null master gives false and
    // records nothing.
    bool InsertGraph(CGraph* master) override {
        if (insertRefused || master == nullptr) return false;
        inserted.push_back(master->GetIDLongName());
        return true;
    }
    // Only updating from a graph object can be refused; updating by id always succeeds.
    bool UpdateGraph(CGraph*) override { return !updateRefused; }
    bool UpdateGraph(long) override { return true; }
    bool DeleteGraphRecord(long) override { return true; }
    // The comma expression counts the step and then returns 0 as success.
    int StartTransaction() override { return ++begun, 0; }
    int Commit() override { return ++committed, 0; }
    int Abort() override { return ++aborted, 0; }
    // While another user holds the lock it returns 1 without counting, so locked counts only
    // granted locks.
    int CreateLock() override {
        if (lockHeldByOther) return 1;
        return ++locked, 0;
    }
    int CreateUnLock() override { return ++unlocked, 0; }
    int RevertCreateGraphLock() override { return 0; }
    int GetCreateGraphLockStatus(int& lock) override { return lock = 0, 0; }
    int RevertRecordLock(long) override { return 0; }
    int GetRecordLockStatus(long, int& lock) override { return lock = 0, 0; }
};

// Database handle exposing only the in-memory graph and style stores; every other store is null,
// so these tests reach only graph and style paths.
struct StyleVantor : CKDVVantor {
    MemoryStyles styles;
    MemoryGraphs graphs;
    CKDVData* GetData() override { return nullptr; }
    CKDVTemplate* GetTemplate() override { return nullptr; }
    CKDVUdo* GetUdo() override { return nullptr; }
    CKDVGraph* GetGraph() override { return &graphs; }
    CKDVGraphStyle* GetGraphStyle() override { return &styles; }
    CKDVPrintList* GetPrintList() override { return nullptr; }
    CKDVSummExportList* GetSummExportList() override { return nullptr; }
};

class GraphDatabaseStylesTest : public SampleGraphTest {
protected:
    // Stops when the base fixture failed fatally, since there is then no project to bind. Group 1
    // is active because deleting a style needs a group.
    void SetUp() override {
        SampleGraphTest::SetUp();
        if (HasFatalFailure()) return;
        Project()->BindDatabase(&m_vantor, nullptr);
        gSecAttribs.activeGroup = 1;
        // Stands in for the name chooser: records the names offered and the mode, then answers
        // with the next queued name; an empty queue answers false, as a cancelled choice.
        qs::graphs::Host().chooseNamedItem = [this](int mode, const QStringList& names, QString& chosen) {
            m_offered = names;
            m_modes.push_back(mode);
            if (m_answers.isEmpty()) return false;
            chosen = m_answers.takeFirst();
            return true;
        };
    }
    // Views close before the database is unbound, and the hook and security globals are reset so
    // nothing carries into the next test.
    void TearDown() override {
        views.clear();
        if (doc) Project()->BindDatabase(nullptr, nullptr);
        qs::graphs::Host().chooseNamedItem = nullptr;
        gSecAttribs = QSSecAttribs{};
        SampleGraphTest::TearDown();
    }
    StyleVantor m_vantor;
    // m_answers is consumed front first, one entry per prompt; m_offered keeps only the list of
    // the latest prompt.
    QStringList m_answers, m_offered;
    std::vector<int> m_modes;
};

TEST_F(GraphDatabaseStylesTest, AStyleSavedToTheDatabaseDressesAnotherGraph) {
    CGraphView* view = Open(GetGraphIDOf(kPaidLoss));
    ASSERT_NE(view, nullptr);
    // A title size of 20 that the second graph does not already have, as checked below, so loading
    // the style visibly changes it.
    qs::chart::TextSizes big = view->Chart()->GetTextSizes();
    big.title = 20;
    view->Chart()->SetTextSizes(big);
    MessageBoxScript boxes{IDOK};
    m_answers = {"Big titles"};
    view->OnSaveStyle();
    // One record, given id 100 by the store.
    ASSERT_EQ(m_vantor.styles.records.size(), 1u);
    EXPECT_EQ(m_vantor.styles.records.begin()->second.first, "Big titles");
    EXPECT_EQ(view->GetGraph()->GetStyleName(), "Big titles");

    CGraphView* other = Open(GetGraphIDOf(PaidExhibit()));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->Chart()->GetTextSizes().title, 20);
    m_answers = {"Big titles"};
    other->OnLoadStyle();
    EXPECT_EQ(other->GetGraph()->GetStyleName(), "Big titles");
    EXPECT_EQ(other->Chart()->GetTextSizes().title, 20);

    // Default names are offered for loading only, and never overwritten.
    m_answers = {"DEF_ARR"};
    // Cleared so Last() is the message of this save alone.
    boxes.Clear();
    other->OnSaveStyle();
    EXPECT_EQ(boxes.Last().text, "Default graph styles cannot be modified.");
    // The refused save added no record.
    EXPECT_EQ(m_vantor.styles.records.size(), 1u);
}

TEST_F(GraphDatabaseStylesTest, DeletingAStyleResetsOnlyTheGraphThatUsedIt) {
    CGraphView* view = Open(GetGraphIDOf(kPaidLoss));
    ASSERT_NE(view, nullptr);
    MessageBoxScript boxes{IDOK};
    m_answers = {"Kept"};
    view->OnSaveStyle();
    m_answers = {"Dropped"};
    view->OnSaveStyle();
    m_answers = {"Kept"};
    view->OnLoadStyle();
    ASSERT_EQ(view->GetGraph()->GetStyleName(), "Kept");
    // A protected name is refused and the list shows again.
    m_answers = {"def_exh", "Dropped"};
    boxes.Clear();
    // Two answers: the default name is refused in any case ("def_exh"), the list is offered again,
    // and the second answer deletes "Dropped".
    view->OnDeleteStyle();
    EXPECT_EQ(boxes.Texts(), QStringList({" \"def_exh\" is a default style.\n Default Styles cannot be deleted",
                                          "Graph Style Deleted successfully."}));
    // Only "Kept" is left; the graph keeps its style because the deleted one was not its own.
    EXPECT_EQ(m_vantor.styles.records.size(), 1u);
    EXPECT_EQ(view->GetGraph()->GetStyleName(), "Kept");
    m_answers = {"Kept"};
    view->OnDeleteStyle();
    // Deleting the style the graph uses sends it back to the default name.
    EXPECT_EQ(view->GetGraph()->GetStyleName(), "<Default Style>");
}

// A shared style is replaced only after its question, and deleted only by a
// user logged in to a group.
TEST_F(GraphDatabaseStylesTest, AStoredStyleIsOverwrittenOnYesAndDeletedOnlyFromAGroup) {
    CGraphView* view = Open(GetGraphIDOf(kPaidLoss));
    ASSERT_NE(view, nullptr);
    {
        MessageBoxScript boxes{IDOK};
        m_answers = {"Shared"};
        view->OnSaveStyle();
    }
    ASSERT_EQ(m_vantor.styles.records.size(), 1u);
    const long id = m_vantor.styles.records.begin()->first;
    // The bytes of the first save, compared after the later saves to tell an overwrite from a
    // refusal.
    const std::vector<std::uint8_t> stored = m_vantor.styles.records[id].second;
    qs::chart::TextSizes big = view->Chart()->GetTextSizes();
    // A changed title so a new save stores different bytes.
    big.title = 23;
    view->Chart()->SetTextSizes(big);
    {
        MessageBoxScript boxes{IDNO};
        // The lower-case name still finds "Shared"; the question quotes the name as typed, and No
        // keeps both the bytes and the graph's style name.
        m_answers = {"shared"};
        view->OnSaveStyle();
        EXPECT_EQ(boxes.Texts(), QStringList{"The graph style \"shared\" exists. Do you want to overwrite ? "});
        EXPECT_EQ(m_vantor.styles.records[id].second, stored);
        EXPECT_EQ(view->GetGraph()->GetStyleName(), "Shared");
    }
    {
        // Yes overwrites the same id, so the store still holds one record.
        MessageBoxScript boxes{IDYES};
        m_answers = {"Shared"};
        view->OnSaveStyle();
        EXPECT_NE(m_vantor.styles.records[id].second, stored);
        EXPECT_EQ(m_vantor.styles.records.size(), 1u);
    }
    // No active group: deleting is refused with a message and the record stays.
    gSecAttribs.activeGroup = 0;
    MessageBoxScript boxes{IDOK};
    m_answers = {"Shared"};
    view->OnDeleteStyle();
    EXPECT_EQ(boxes.Texts(),
              QStringList{"You must log in to a group in which you are a member to perform this task."});
    EXPECT_EQ(m_vantor.styles.records.count(id), 1u);
}

TEST_F(GraphDatabaseStylesTest, AGraphKeptInTheNavigatorIsARecordOrNothing) {
    CGraphView* view = Open(GetGraphIDOf(kPaidLoss));
    ASSERT_NE(view, nullptr);
    MemoryGraphs& graphs = m_vantor.graphs;
    // The id the project is expected to give a graph saved to the navigator; each block checks it
    // is absent until a save succeeds.
    const QSID kept = MakeID(8, 1, 0, 0, 501);
    {
        // Another user is creating graphs: No to the retry ends the transaction, nothing is kept.
        qs::fw::ModalScript none;
        // CreateLock returns 1, so the view asks to retry; No aborts the transaction it began.
        graphs.lockHeldByOther = true;
        MessageBoxScript boxes{IDNO};
        view->OnSaveToNavigator();
        EXPECT_EQ(boxes.Texts(), QStringList{"Another user is the process of creation, Do you want to retry?  "});
        EXPECT_EQ(graphs.begun, 1);
        EXPECT_EQ(graphs.aborted, 1);
        EXPECT_EQ(graphs.committed, 0);
        // No dialog was opened, so the naming dialog is never reached while the lock is held.
        EXPECT_TRUE(none.Dialogs().empty());
        EXPECT_EQ(Project()->FindObject(kept), nullptr);
        graphs.lockHeldByOther = false;
    }
    // Makes a dialog handler that types the given name and presses OK.
    const auto Name = [](const QString& name) {
        return [name](CNewGraphDlg& d) {
            d.NameEdit()->setText(name);
            d.OnOK();
        };
    };
    {
        // The database refuses the record: the project does not keep the graph either, and the lock goes.
        graphs.insertRefused = true;
        qs::fw::ModalScript script;
        script.Then<CNewGraphDlg>(Name("Refused graph"));
        MessageBoxScript boxes{IDOK};
        view->OnSaveToNavigator();
        EXPECT_TRUE(script.AllHandled());
        EXPECT_EQ(boxes.Last().text, "The graph could not be saved to the database.");
        EXPECT_EQ(graphs.aborted, 2);
        // The lock granted this time was released even though the insert failed.
        EXPECT_EQ(graphs.unlocked, 1);
        EXPECT_EQ(Project()->FindObject(kept), nullptr);
        graphs.insertRefused = false;
    }
    qs::fw::ModalScript script;
    script.Then<CNewGraphDlg>(Name("Shared graph"));
    MessageBoxScript boxes{IDOK};
    view->OnSaveToNavigator();
    EXPECT_TRUE(script.AllHandled());
    EXPECT_EQ(graphs.inserted, std::vector<std::string>{"Shared graph"});
    // The counters are cumulative: one commit, and a second unlock after the refused block.
    EXPECT_EQ(graphs.committed, 1);
    EXPECT_EQ(graphs.unlocked, 2);
    ASSERT_NE(Project()->FindObject(kept), nullptr);
    EXPECT_EQ(Project()->FindObject(kept)->GetIDLongName(), "Shared graph");
    // A graph kept as a record is no longer unsaved.
    EXPECT_FALSE(view->IsUnsaved());
}

// Another user holds the graph's record: the project's graph stays as it
// was, and the window that asked to save on closing stays open.
TEST_F(GraphDatabaseStylesTest, ARefusedRecordLeavesTheProjectsGraphAndTheWindow) {
    CGraphView* view = Open(GetGraphIDOf(kPaidLoss));
    ASSERT_NE(view, nullptr);
    {
        qs::fw::ModalScript script;
        script.Then<CNewGraphDlg>([](CNewGraphDlg& d) {
            d.NameEdit()->setText("Shared graph");
            d.OnOK();
        });
        MessageBoxScript boxes{IDOK};
        // First save creates the navigator graph that the rest of the test changes.
        ASSERT_TRUE(view->OnSaveToNavigator());
    }
    auto* master = dynamic_cast<CGraph*>(Project()->FindObject(MakeID(8, 1, 0, 0, 501)));
    ASSERT_NE(master, nullptr);
    ASSERT_FALSE(master->GetAdjustYAxis());
    // Changes only the view's copy; the navigator graph keeps false until a save succeeds.
    view->OnAdjustYAxis(true);
    ASSERT_TRUE(view->GetGraph()->IsDirty());
    m_vantor.graphs.updateRefused = true;
    m_vantor.graphs.reason = "The graph is locked by another user.";
    {
        // IDYES answers the save question, IDOK the error message that follows.
        MessageBoxScript boxes{IDYES, IDOK};
        // The refused update keeps the window open.
        EXPECT_FALSE(view->CanCloseGraph());
        EXPECT_EQ(boxes.Texts(),
                  QStringList({"Would you like to save changes to this graph?",
                               "The graph could not be saved to the database.\n\nThe graph is locked by another "
                               "user."}));
    }
    // The refusal left the navigator graph unchanged and the view's graph still dirty.
    EXPECT_FALSE(master->GetAdjustYAxis());
    EXPECT_TRUE(view->GetGraph()->IsDirty());
    m_vantor.graphs.updateRefused = false;
    // With the refusal lifted the same answers save and allow closing.
    MessageBoxScript boxes{IDYES, IDOK};
    EXPECT_TRUE(view->CanCloseGraph());
    EXPECT_TRUE(master->GetAdjustYAxis());
}

// A new graph the database refuses to keep stays new: the same id and
// name, no navigator graph, still unsaved, and its window asks again before
// it closes. The database's reason is shown.
TEST_F(GraphDatabaseStylesTest, ANavigatorGraphTheDatabaseRefusesStaysNewAndUnsaved) {
    CGraphView* view = NewGraphOfTwoTables();
    ASSERT_NE(view, nullptr);
    CGraph* graph = view->GetGraph();
    ASSERT_TRUE(view->IsUnsaved());
    // Dirty so that closing asks to save.
    graph->SetDirty(true);
    const QSID id = graph->GetGraphID();
    const std::string name = graph->GetIDLongName();
    m_vantor.graphs.insertRefused = true;
    m_vantor.graphs.reason = "Save the template to the database before its graphs.";
    {
        qs::fw::ModalScript script;
        script.Then<CNewGraphDlg>([](CNewGraphDlg& d) {
            d.NameEdit()->setText("Refused graph");
            d.OnOK();
        });
        MessageBoxScript boxes{IDOK};
        // The refused insert makes the save report false, with the store's reason after the
        // standard message.
        EXPECT_FALSE(view->OnSaveToNavigator());
        EXPECT_EQ(boxes.Texts(), QStringList{"The graph could not be saved to the database.\n\nSave the template to "
                                             "the database before its graphs."});
    }
    EXPECT_EQ(graph->GetGraphID(), id);
    EXPECT_EQ(graph->GetIDLongName(), name);
    // The graph got no navigator master.
    EXPECT_EQ(graph->GetMaster(), nullptr);
    EXPECT_TRUE(graph->IsDirty());
    EXPECT_TRUE(view->IsUnsaved());
    EXPECT_EQ(Project()->FindObject(MakeID(8, 1, 0, 0, 501)), nullptr);
    // Cancel at the save question keeps the window open, and no further box is shown.
    MessageBoxScript boxes{IDCANCEL};
    EXPECT_FALSE(view->CanCloseGraph());
    EXPECT_EQ(boxes.Texts(), QStringList{"Would you like to save changes to this graph?"});
}

// The style a script names for a person to work on is the one shown, and
// the graph keeps its name; an id no record has changes nothing.
TEST_F(GraphDatabaseStylesTest, TheStyleOfARecordIdIsShownUnderItsName) {
    CGraphView* view = Open(GetGraphIDOf(kPaidLoss));
    ASSERT_NE(view, nullptr);
    qs::chart::TextSizes big = view->Chart()->GetTextSizes();
    const int usual = big.title;
    // Nine points above the usual size, so the shown style is distinguishable from the default.
    big.title = usual + 9;
    view->Chart()->SetTextSizes(big);
    {
        MessageBoxScript boxes{IDOK};
        m_answers = {"Big titles"};
        view->OnSaveStyle();
    }
    ASSERT_EQ(m_vantor.styles.records.size(), 1u);
    const long id = m_vantor.styles.records.begin()->first;
    CGraphView* other = Open(GetGraphIDOf(PaidExhibit()));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->Chart()->GetTextSizes().title, usual);
    // Dirty state before showing a style, compared at the end.
    const bool dirty = other->GetGraph()->IsDirty();
    // Only one record exists, so id + 1 has none: nothing is shown and the style name stays the
    // default.
    EXPECT_FALSE(other->ShowDatabaseStyle(id + 1));
    EXPECT_EQ(other->GetGraph()->GetStyleName(), "<Default Style>");
    EXPECT_TRUE(other->ShowDatabaseStyle(id));
    EXPECT_EQ(other->GetGraph()->GetStyleName(), "Big titles");
    EXPECT_EQ(other->Chart()->GetTextSizes().title, usual + 9);
    EXPECT_EQ(other->GetGraph()->IsDirty(), dirty) << "naming the style is no change of the graph";
}

}  // namespace
