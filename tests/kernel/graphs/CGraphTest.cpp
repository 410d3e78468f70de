// Graphs: working copies, the catalogue of series and points, selections,
// kept graphs and their stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CGraph.h"
#include "CGraphIterators.h"
#include "ProjectFixture.h"

namespace {

// Fills paid loss (Net and Ceded) with r * 100 + c + 1 (Ceded a tenth of it).
void FillPaid(CProject& p) {
    // Ceded holds a tenth of Net, so the Gross layer, which the graph tests treat as Net plus
    // Ceded, reads 1 + 0.1 = 1.1 at the oldest cell. Row 3, column 2, for example, is 303 in Net
    // and 30.3 in Ceded.
    for (unsigned short layer : {NET, CEDED}) {
        CDataObject* d = p.FindDataObject(kPaidLoss, layer);
        // Inside this void helper a failed ASSERT returns from FillPaid only, so SetUp goes on
        // with an unfilled project.
        ASSERT_NE(d, nullptr);
        // Cells outside the triangle are skipped, so row 4 (the newest year) gets only column 0: 4
        // * 100 + 0 + 1 = 401.
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c)
                if (d->LocationIsValid(r, c))
                    d->SetAt(r, c, (r * 100 + c + 1) * (layer == NET ? 1.0 : 0.1));
    }
}

// Each callback appends a fixed code: 1 locked, 2 unlocked, 3 changed, 4 catalogued, 5 modified.
// The tests compare these sequences to check both which events fire and in what order.
struct Receiver : CGraphAttrEvent {
    std::vector<int> events;
    void OnGraphLocked(CGraph*) override { events.push_back(1); }
    void OnGraphUnlocked(CGraph*) override { events.push_back(2); }
    void OnGraphChanged(CGraph*) override { events.push_back(3); }
    void OnGraphCatalogued(CGraph*) override { events.push_back(4); }
    void OnGraphModified(CGraph*) override { events.push_back(5); }
};

// Name -> (label -> value) of every data series, with hidden series marked.
struct Drawn {
    std::vector<std::string> names;
    std::vector<bool> hidden;
    std::vector<std::vector<double>> values;  // NaN where the series has no point
};

// Walks every data series and samples it at each row label, so all series share one x axis. A true
// return from GetNextPoint is recorded as NaN, which marks a missing point such as a cell beyond
// the triangle's edge.
Drawn Draw(CGraph* g) {
    Drawn d;
    QSStringArray labels;
    g->GetRowLabels(labels);
    CDataSeriesIter it(g);
    CDataSeriesAdapter* a = nullptr;
    while (it.GetNext(a)) {
        d.names.push_back(a->GetName());
        d.hidden.push_back(a->IsHidden());
        std::vector<double> v;
        for (const auto& l : labels) {
            double x = 0;
            v.push_back(a->GetNextPoint(x, l) ? std::nan("") : x);
        }
        d.values.push_back(v);
    }
    return d;
}

// Each test gets a new project with paid loss filled by FillPaid. The recording window collects
// the update events sent to a view.
class GraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        p = MakeTestProject();
        ASSERT_TRUE(p);
        FillPaid(*p);
    }
    std::unique_ptr<CProject> p;
    RecordingWindow window;
};

TEST_F(GraphTest, TableGraphDrawsTheTriangleByRowsColumnsAndDiagonals) {
    // A table graph starts as a working copy with no kept master; a master exists only after
    // SaveToMaster.
    CGraph* g = p->GetGraphObject(kPaidLoss, &window, NET);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetGraphID(), GetGraphIDOf(kPaidLoss));
    EXPECT_EQ(g->GetMaster(), nullptr);
    EXPECT_FALSE(g->IsDirty());
    EXPECT_FALSE(g->HasName());
    EXPECT_TRUE(g->IsLayerDependent());
    EXPECT_FALSE(g->IsGraphMultiTables());
    EXPECT_TRUE(g->IsDataTriangular());
    EXPECT_TRUE(g->CanForceComposite());

    // By rows: one series per exposure year, points along the ages.
    QSStringArray labels;
    g->GetRowLabels(labels);
    EXPECT_EQ(labels, (QSStringArray{"12", "24", "36", "48", "60"}));
    std::string axis;
    g->GetXAxisLabel(axis, false);
    EXPECT_EQ(axis, "Age");
    Drawn d = Draw(g);
    ASSERT_EQ(d.names.size(), 5u);
    // Row 0 (the oldest year) has all five ages: 0 * 100 + c + 1 gives 1 to 5.
    EXPECT_EQ(d.values[0], (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(d.values[4][0], 401);  // the newest year has one age
    EXPECT_TRUE(std::isnan(d.values[4][1]));

    // By columns: one series per age, points along the years.
    ASSERT_TRUE(g->SetSeriesType(SERIES_COLUMNS, true));
    d = Draw(g);
    ASSERT_EQ(d.names.size(), 5u);
    EXPECT_EQ(d.names[1], "24");
    EXPECT_EQ(d.values[1][0], 2);
    EXPECT_EQ(d.values[1][3], 302);
    EXPECT_TRUE(std::isnan(d.values[1][4]));

    // By diagonals, oldest first: the latest diagonal is the last series.
    ASSERT_TRUE(g->SetSeriesType(SERIES_DIAGONALS, true));
    d = Draw(g);
    ASSERT_EQ(d.names.size(), 5u);
    EXPECT_EQ(d.values[4], (std::vector<double>{5, 104, 203, 302, 401}));
    EXPECT_EQ(d.values[0][0], 1);
    EXPECT_TRUE(std::isnan(d.values[0][1]));
    // Switching orientation counts as a change to the graph itself, unlike the clean state right
    // after it was opened.
    EXPECT_TRUE(g->IsDirty());
    EXPECT_EQ(p->ReleaseGraphObject(g, &window), 0);
}

TEST_F(GraphTest, RefusesUnknownIdsAndLayers) {
    // Each of these is refused with a null graph: a table id the project lacks, a kept-graph id
    // with no record, layer 6, and id 0.
    EXPECT_EQ(p->GetGraphObject(MakeID(2, 1, 0, 0, 700), &window, NET), nullptr);  // no such table
    EXPECT_EQ(p->GetGraphObject(MakeID(8, 1, 0, 0, 600), &window, NET), nullptr);  // no such kept graph
    EXPECT_EQ(p->GetGraphObject(kPaidLoss, &window, 6), nullptr);
    EXPECT_EQ(p->GetGraphObject(0, &window, NET), nullptr);
    CGraph stray;
    // A graph this project never handed out cannot be released through it.
    EXPECT_NE(p->ReleaseGraphObject(&stray, &window), 0);
    CGraph* g = p->GetGraphObject(kPaidLoss, &window, NET);
    // Passing -1 saves into an existing master, so it fails while the graph has none.
    EXPECT_FALSE(g->SaveToMaster(-1));                              // no master yet
    EXPECT_FALSE(g->SaveToMaster(MakeID(2, 1, 0, 0, 700)));         // not a table of the project
    EXPECT_FALSE(g->SetSeriesType(static_cast<SeriesTypeEnum>(7), true));
    EXPECT_FALSE(g->SetCompositeMode(3, true));
    // None of the refused calls left a kept graph behind.
    EXPECT_TRUE(p->GraphList().empty());
}

TEST_F(GraphTest, FollowsItsTablesAcrossCalculatedLayers) {
    // Gross is calculated (Net + Ceded): a change in Net reaches a Gross graph.
    CGraph* g = p->GetGraphObject(kPaidLoss, &window, GROSS);
    Receiver rec;
    g->SetEventReceiver(&rec);
    EXPECT_DOUBLE_EQ(Draw(g).values[0][0], 1.1);
    // Clearing first makes the check below see only events caused by the Net edit.
    window.events.clear();
    p->FindDataObject(kPaidLoss, NET)->SetAt(0, 0, 10.0);
    // After Net (0,0) becomes 10, Gross reads 10 + 0.1 = 10.1.
    EXPECT_DOUBLE_EQ(Draw(g).values[0][0], 10.1);
    ASSERT_FALSE(window.events.empty());
    EXPECT_EQ(window.events.back().first, XR_RELOAD);
    // The receiver sees only "changed" (3), not "modified" (5): new table values do not count as
    // an edit of the graph, which stays clean.
    EXPECT_EQ(rec.events, (std::vector<int>{3}));
    EXPECT_FALSE(g->IsDirty());  // new values are no change of the graph
    g->RemoveEventReceiver(&rec);
    p->ReleaseGraphObject(g, &window);
}

TEST_F(GraphTest, SelectionsHideSeriesAndPointsAndPrintingRestoresThem) {
    CGraph* g = p->GetGraphObject(kPaidLoss, &window, NET);
    CSeriesIteratorImpl series(g);
    ASSERT_EQ(series.GetCount(), 5u);
    CSeriesAdapter* s = nullptr;
    series.GetNext(s);
    EXPECT_TRUE(s->IsSelected());
    // Deselecting the first row series (the oldest year) hides it, but it is still iterated, so
    // Draw still reports it with hidden set.
    s->Select(false);
    EXPECT_FALSE(s->IsSelected());
    CLabelIterator points(g);
    CLabelAdapter* l = nullptr;
    points.GetNext(l);
    // Deselecting the first label (age 12) drops one point from every series, so each series has 4
    // data rows instead of 5.
    l->Select(false);
    EXPECT_EQ(g->GetNumDataRows(), 4);
    Drawn d = Draw(g);
    EXPECT_TRUE(d.hidden[0]);
    EXPECT_FALSE(d.hidden[1]);
    // With age 12 gone, the first drawn point of series 1 is its 24-month cell: 100 + 1 + 1 = 102.
    EXPECT_EQ(d.values[1][0], 102);  // the 12-month point is not drawn

    // Printing by orientation selects the first or last n series, then restores.
    g->SaveSelections();
    EXPECT_FALSE(g->SetSeriesForPrinting(SERIES_COLUMNS, 0, false));
    EXPECT_FALSE(g->SetSeriesForPrinting(SERIES_COLUMNS, -2, false));  // not the shown orientation
    // With true, the last two of the five column series are kept and the first three are hidden.
    ASSERT_TRUE(g->SetSeriesForPrinting(SERIES_COLUMNS, 2, true));
    d = Draw(g);
    EXPECT_EQ(d.hidden, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_TRUE(g->SetSeriesForPrinting(SERIES_COLUMNS, -1, false));
    g->RestoreSelections();
    // Restoring brings back the row orientation, the hidden first series and the dropped 12-month
    // point.
    EXPECT_EQ(g->GetSeriesType(), SERIES_ROWS);
    EXPECT_EQ(g->GetNumDataRows(), 4);
    EXPECT_TRUE(Draw(g).hidden[0]);
    p->ReleaseGraphObject(g, &window);
}

TEST_F(GraphTest, SeveralTablesDrawOneChosenSeriesEach) {
    // Temporary graph ids have object type 8 and instance 0. Each call returns a new id.
    const QSID temp = p->GetNextTempGraphID();
    EXPECT_EQ(GetIDDOType(temp), 8);
    EXPECT_EQ(GetIDInstance(temp), 0);
    EXPECT_NE(p->GetNextTempGraphID(), temp);
    CGraph* g = p->GetGraphObject(temp, &window, NET);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetNumTables(), 0);
    Receiver rec;
    g->SetEventReceiver(&rec);
    QSID ceded = kPaidLoss;
    SetIDLayer(ceded, CEDED);
    CGraphTableInserter& ins = g->GetTableInserter();
    ins.Add(kPaidLoss);  // current layer
    ins.Add(ceded);
    // Adding the same table and layer twice still yields one table; Finalize then emits
    // catalogued, changed, modified in that order.
    ins.Add(ceded);      // the same table and layer once
    ins.Finalize();
    EXPECT_EQ(rec.events, (std::vector<int>{4, 3, 5}));
    ASSERT_EQ(g->GetNumTables(), 2);
    EXPECT_TRUE(g->IsGraphMultiTables());
    EXPECT_FALSE(g->CanForceComposite());

    CTableIterator tables(g);
    CTableAdapter* t = nullptr;
    ASSERT_TRUE(tables.GetNext(t));
    // The table added without a layer reports "Current"; the Ceded one carries "(Ceded)" in its
    // name.
    EXPECT_EQ(t->GetLayerName(), "Current");
    ASSERT_TRUE(tables.GetNext(t));
    EXPECT_EQ(t->GetLayerName(), "Ceded");
    EXPECT_NE(t->GetName().find("(Ceded)"), std::string::npos);

    // Composite: the choices are the rows; each table draws the chosen one.
    EXPECT_EQ(g->GetSeriesChoices().size(), 5u);
    EXPECT_EQ(g->GetSeriesName(), "2001");
    ASSERT_TRUE(g->SetSeries(1));
    Drawn d = Draw(g);
    ASSERT_EQ(d.names.size(), 2u);
    // Choice 1 is row 1, whose first cell is 101 in Net and 10.1 in Ceded.
    EXPECT_EQ(d.values[0][0], 101);
    EXPECT_DOUBLE_EQ(d.values[1][0], 10.1);
    // Valid choices run from 0 to 4, so 5 is refused.
    EXPECT_FALSE(g->SetSeries(5));

    int count = 0;
    // Here true picks the last row (index 4), and count returns the number of choices, 5.
    ASSERT_TRUE(g->SetSeriesForPrinting(0, true, count));  // the last row
    EXPECT_EQ(count, 5);
    EXPECT_EQ(g->GetSeries(), 4);
    EXPECT_FALSE(g->SetSeriesForPrinting(5, false, count));

    // The composite limits span every choice, so the axis holds while choosing.
    QSStringArray labels;
    g->GetRowLabels(labels);
    double mx = std::numeric_limits<double>::quiet_NaN(), mn = mx;
    // The max and min are taken over every choice, not only the shown one: 401 (row 4, age 12,
    // Net) and 1 (row 0, age 12). Starting both at NaN shows the call itself sets them.
    ASSERT_TRUE(g->GetCompositeMaxMin(0, labels, mx, mn));
    EXPECT_EQ(mx, 401);
    EXPECT_EQ(mn, 1);
    g->RemoveEventReceiver(&rec);
    p->ReleaseGraphObject(g, &window);
}

TEST_F(GraphTest, OneTableCanBeForcedIntoCompositeMode) {
    CGraph* g = p->GetGraphObject(kPaidLoss, &window, NET);
    ASSERT_TRUE(g->SetCompositeMode(1, true));
    EXPECT_TRUE(g->IsGraphMultiTables());
    EXPECT_EQ(g->GetNumDataColumns(), 1);
    // Mode 1 shows one column; mode 2 brings back all five row series.
    ASSERT_TRUE(g->SetCompositeMode(2, true));
    EXPECT_EQ(g->GetNumDataColumns(), 5);
    // A scalar has no triangle to choose series from.
    CGraph* s = p->GetGraphObject(p->GetScalingFactorID(), &window, NET);
    ASSERT_NE(s, nullptr);
    // A scalar graph refuses composite mode and keeps its single 1 x 1 point.
    EXPECT_FALSE(s->SetCompositeMode(1, true));
    EXPECT_EQ(s->GetNumDataColumns(), 1);
    EXPECT_EQ(s->GetNumDataRows(), 1);
    auto* scaling = dynamic_cast<CScalar*>(p->FindObject(p->GetScalingFactorID(), 0));
    ASSERT_NE(scaling, nullptr);
    scaling->SetValueBlank();
    EXPECT_TRUE(std::isnan(Draw(s).values[0][0]));  // a blank scalar draws a null point
    scaling->SetValue(1000.0);
    EXPECT_EQ(Draw(s).values[0][0], 1000.0);
    p->ReleaseGraphObject(s, &window);
    p->ReleaseGraphObject(g, &window);
}

TEST_F(GraphTest, ElementCodesChooseWhatIsDrawn) {
    CGraph* g = p->GetGraphObject(kPaidLoss, &window, NET);
    CGraphData* data = g->GetTableData(0);
    ASSERT_NE(data, nullptr);
    // A code packs a part, an index and a flag. GetPartOfCode and GetIndexOfCode recover the part
    // and the index, as the statistic-7 round trip shows.
    const long triangle = CGraphData::MakeCode(PART_TRIANGLE);
    EXPECT_EQ(data->GetIndexForCode(triangle), 0);
    EXPECT_EQ(CGraphData::GetPartOfCode(CGraphData::MakeCode(PART_STATISTIC, 7, true)), PART_STATISTIC);
    EXPECT_EQ(CGraphData::GetIndexOfCode(CGraphData::MakeCode(PART_STATISTIC, 7, true)), 7);
    data->Clear();
    // Only an SDF code is left, and the paid table has no SDF, so cataloguing finds nothing: 0
    // columns and 0 rows.
    data->AddCode(CGraphData::MakeCode(PART_SDF));  // an array has no SDF: nothing to draw
    g->SetSaveAsNewGraph();
    g->CatalogData();
    EXPECT_EQ(g->GetNumDataColumns(), 0);
    EXPECT_EQ(g->GetNumDataRows(), 0);
    EXPECT_TRUE(g->ShouldSaveAsNewGraph());
    p->ReleaseGraphObject(g, &window);
}

TEST_F(GraphTest, TableGraphSavedToItsMasterSurvivesSaveAndLoad) {
    CGraph* g = p->GetGraphObject(kPaidLoss, &window, NET);
    g->SetSeriesType(SERIES_COLUMNS, true);
    g->SetStyleName("mine.rgs");
    g->GetData().SetName("Paid development");
    g->SetAdjustYAxis(1);
    // Saving to the table id creates the project's table graph as master, clears the dirty flag
    // and adds one GraphList entry under the graph id.
    ASSERT_TRUE(g->SaveToMaster(kPaidLoss));
    EXPECT_FALSE(g->IsDirty());
    ASSERT_NE(g->GetMaster(), nullptr);
    EXPECT_EQ(g->GetMaster(), p->GetTableGraph(kPaidLoss));
    EXPECT_EQ(p->GraphList().count(GetGraphIDOf(kPaidLoss)), 1u);
    g->SetSeriesType(SERIES_DIAGONALS, true);
    // With a master now present, -1 stores the later switch to diagonals into it.
    ASSERT_TRUE(g->SaveToMaster(-1));
    p->ReleaseGraphObject(g, &window);

    // Project and graph data are saved as separate streams, and both must be loaded for the kept
    // settings to come back.
    const auto qs1 = p->SaveProject();
    const auto graphs = p->SaveGraphData();
    auto q = std::make_unique<CProject>();
    ASSERT_EQ(q->LoadProject(qs1.data(), qs1.size()), CProject::LS_OK);
    ASSERT_EQ(q->LoadGraphData(graphs.data(), graphs.size()), CProject::LS_OK);
    // The master's settings apply on whatever layer the graph is opened, here Ceded.
    CGraph* h = q->GetGraphObject(kPaidLoss, &window, CEDED);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->GetMaster(), nullptr);
    EXPECT_EQ(h->GetSeriesType(), SERIES_DIAGONALS);
    EXPECT_EQ(h->GetStyleName(), "mine.rgs");
    EXPECT_EQ(h->GetData().GetName(), "Paid development");
    EXPECT_EQ(h->GetAdjustYAxis(), 1);
    EXPECT_EQ(h->GetViewLayer(), CEDED);
    // Series 4 is the latest diagonal; its first point is cell (0,4), 5 in Net and 0.5 in Ceded.
    EXPECT_DOUBLE_EQ(Draw(h).values[4][0], 0.5);  // the latest diagonal in Ceded
    q->ReleaseGraphObject(h, &window);
}

TEST_F(GraphTest, NavigatorGraphsAreKeptNamedAndStored) {
    CGraph* g = p->GetGraphObject(p->GetNextTempGraphID(), &window, NET);
    g->GetTableInserter().Add(kPaidLoss);
    g->GetTableInserter().Finalize();

    // Refusals change nothing.
    struct Case { int index; const char* name; const char* abbrev; QSID node; bool ok; };
    const Case cases[] = {
        {500, "Paid", "", -1, false}, {996, "Paid", "", -1, false}, {501, "  ", "", -1, false},
        {501, "Paid", "", 1000, false}, {501, "Paid", "Paid", -1, false},
    };
    // Each of these five cases is refused, including indexes 500 and 996 where 501 is accepted, a
    // blank name and node 1000. None of them adds a kept graph.
    for (const auto& c : cases)
        EXPECT_EQ(p->SaveGraphToNavigator(g, c.index, c.name, c.abbrev, c.node) == 0, c.ok) << c.index << c.name;
    EXPECT_TRUE(p->GraphList().empty());

    // The name is stored trimmed, and the graph takes id type 8 with instance 501 and gets a
    // master.
    ASSERT_EQ(p->SaveGraphToNavigator(g, 501, " Paid graph ", "PG", -1), 0);
    const QSID id = MakeID(8, 1, 0, 0, 501);
    EXPECT_EQ(g->GetGraphID(), id);
    EXPECT_EQ(g->GetIDLongName(), "Paid graph");
    ASSERT_NE(g->GetMaster(), nullptr);
    EXPECT_FALSE(p->IsIndexAvail(qsk::kCatGraph, "501"));
    // Index, name and abbreviation must each be unique; the name and abbreviation checks ignore
    // case ("paid GRAPH", "pg").
    EXPECT_NE(p->SaveGraphToNavigator(g, 501, "Other", "", -1), 0);       // index taken
    EXPECT_NE(p->SaveGraphToNavigator(g, 502, "paid GRAPH", "", -1), 0);  // name taken
    EXPECT_NE(p->SaveGraphToNavigator(g, 502, "Other", "pg", -1), 0);     // abbreviation taken
    std::string next;
    // Searching from 501 skips the taken index and gives 502.
    ASSERT_EQ(p->GetNextAvailIndex(qsk::kCatGraph, 501, next), 0);
    EXPECT_EQ(next, "502");
    QSStringArray names;
    QSIDArray ids;
    ASSERT_EQ(p->GetNodeObjects(qsk::kCatGraph, names, ids, NET, 0, 1, 1, 0), 0);
    EXPECT_EQ(ids, QSIDArray{id});
    EXPECT_EQ(names, QSStringArray{"501 - Paid graph"});

    // Renaming through the kept object, as the rename dialog does.
    CFormula* kept = p->OpenObject(id, 0, &window);
    ASSERT_NE(kept, nullptr);
    kept->SetIDLongName("Paid losses");
    p->CloseObject(kept, &window);

    // Stored in "GraphData", not in the project stream; both loads keep it.
    const auto qs1 = p->SaveProject();
    const auto graphs = p->SaveGraphData();
    auto q = std::make_unique<CProject>();
    // The graph stream is loaded before the project here, and the kept name still resolves
    // afterwards.
    ASSERT_EQ(q->LoadGraphData(graphs.data(), graphs.size()), CProject::LS_OK);
    ASSERT_EQ(q->LoadProject(qs1.data(), qs1.size()), CProject::LS_OK);
    std::string name;
    ASSERT_EQ(q->GetNameFromID(id, name), 0);
    EXPECT_EQ(name, "501 - Paid losses");
    CGraph* h = q->GetGraphObject(id, &window, NET);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->HasName());
    EXPECT_EQ(h->GetNumTables(), 1);
    EXPECT_EQ(h->GetNumDataColumns(), 5);

    // The kept graph is not deleted while a window shows it; deleted once
    // the window is gone, it leaves a working copy without a master.
    EXPECT_EQ(q->DeleteObject(id), qsk::kInUse);
    EXPECT_EQ(h->GetMaster(), q->FindObject(id));
    // A working copy taken with no window does not count as shown, so once the windowed copy is
    // released the delete succeeds.
    CGraph* unshown = q->GetGraphObject(id, nullptr, NET);
    ASSERT_NE(unshown, nullptr);
    q->ReleaseGraphObject(h, &window);
    ASSERT_EQ(q->DeleteObject(id), 0);
    // Deleting the kept graph unlinks every working copy from it and removes its name.
    EXPECT_EQ(unshown->GetMaster(), nullptr);
    EXPECT_TRUE(q->GraphList().empty());
    EXPECT_NE(q->GetNameFromID(id, name), 0);
    // This project loads only the graph stream; after CleanUpUdoGraphs its working copy has no
    // master and cannot save.
    auto r = std::make_unique<CProject>();
    ASSERT_EQ(r->LoadGraphData(graphs.data(), graphs.size()), CProject::LS_OK);
    CGraph* w2 = r->GetGraphObject(id, &window, NET);
    ASSERT_EQ(r->CleanUpUdoGraphs(), 0);
    EXPECT_EQ(w2->GetMaster(), nullptr);
    EXPECT_FALSE(w2->SaveToMaster(-1));
    EXPECT_TRUE(r->GraphList().empty());
    r->ReleaseGraphObject(w2, &window);
    p->ReleaseGraphObject(g, &window);
}

TEST_F(GraphTest, DamagedOrForeignGraphRecords) {
    CGraph* g = p->GetGraphObject(kPaidLoss, &window, NET);
    ASSERT_TRUE(g->SaveToMaster(kPaidLoss));
    p->ReleaseGraphObject(g, &window);
    const QSID foreign = GetGraphIDOf(101000002);
    // Bytes under a graph id that do not form a graph record are carried through unchanged and
    // give no table graph.
    p->GraphList()[foreign] = {1, 2, 3};  // not a graph record: kept as it came
    const auto good = p->SaveGraphData();

    auto q = std::make_unique<CProject>();
    ASSERT_EQ(q->LoadGraphData(good.data(), good.size()), CProject::LS_OK);
    EXPECT_NE(q->GetTableGraph(kPaidLoss), nullptr);
    EXPECT_EQ(q->GetTableGraph(101000002), nullptr);
    EXPECT_EQ(q->GraphList().at(foreign), (std::vector<std::uint8_t>{1, 2, 3}));
    const auto again = q->SaveGraphData();
    // Resaving an unchanged load reproduces the stream byte for byte.
    EXPECT_EQ(again, good);

    // A graph record cut short inside a well-framed stream: damaged, nothing changes.
    CGraph rec(MakeID(8, 1, 0, 0, 501));
    rec.SetIDLongName("Cut");
    std::vector<std::uint8_t> bytes = rec.ToRecord();
    // Cutting 3 bytes off the record's end while the outer stream stays well framed makes the load
    // report LS_DAMAGED.
    bytes.resize(bytes.size() - 3);
    auto r = std::make_unique<CProject>();
    r->GraphList()[MakeID(8, 1, 0, 0, 501)] = bytes;
    const auto bad = r->SaveGraphData();
    EXPECT_EQ(q->LoadGraphData(bad.data(), bad.size()), CProject::LS_DAMAGED);
    // A damaged load leaves the graphs already loaded in place.
    EXPECT_NE(q->GetTableGraph(kPaidLoss), nullptr);
    // A graph record under an id that does not match it.
    CGraph other(MakeID(8, 1, 0, 0, 502));
    other.SetIDLongName("Moved");
    // A record whose own id differs from the key it is stored under is also treated as damaged.
    r->GraphList()[MakeID(8, 1, 0, 0, 501)] = other.ToRecord();
    const auto moved = r->SaveGraphData();
    EXPECT_EQ(q->LoadGraphData(moved.data(), moved.size()), CProject::LS_DAMAGED);
}

TEST_F(GraphTest, StructuralChangesReachWorkingGraphsAndViewsRelink) {
    CGraph* g = p->GetGraphObject(kPaidLoss, &window, NET);
    ASSERT_EQ(g->GetNumDataColumns(), 5);
    // The document detaches its views around a structural change and opens them again.
    ASSERT_EQ(p->CloseObject(g, &window), 0);
    int grow = 1, growCols = 1, clear = 0, count = 1;
    ASSERT_EQ(p->AppendNewEvaluation(grow, growCols, clear, count), 0);
    // The appended evaluation adds an exposure year, so the row orientation gains a sixth series.
    EXPECT_EQ(g->GetNumDataColumns(), 6);  // a new exposure year, a new row series
    CFormula* link = p->OpenObject(GetGraphIDOf(kPaidLoss), NET, &window);
    EXPECT_EQ(link, g);
    EXPECT_EQ(g->GetViewedCount(), 1);
    // A graph id with no working graph left falls back to the kept objects.
    EXPECT_EQ(p->OpenObject(GetGraphIDOf(kPaidLoss), CEDED, &window), nullptr);
    window.events.clear();
    p->UpdateAllObjects();
    ASSERT_FALSE(window.events.empty());
    EXPECT_EQ(window.events.back().first, XR_RELOAD);
    p->ReleaseGraphObject(g, &window);
}

TEST_F(GraphTest, LockingAndEvents) {
    CGraph* g = p->GetGraphObject(kPaidLoss, &window, NET);
    Receiver a, b;
    g->SetEventReceiver(&a);
    g->SetEventReceiver(&b);
    // Adding a receiver that is already registered does not register it twice.
    g->SetEventReceiver(&a);  // once
    ASSERT_TRUE(g->Lock());
    ASSERT_TRUE(g->Lock());
    g->Unlock();
    g->Unlock();
    g->Unlock();  // no lock left: nothing
    // Nested locks notify once: "locked" on the first Lock, "unlocked" when the last lock is
    // released. The extra Unlock sends nothing.
    EXPECT_EQ(a.events, (std::vector<int>{1, 2}));
    g->RemoveEventReceiver(&b);
    g->SetAdjustYAxis(1);
    // After b is removed, one attribute edit gives a "changed" and then "modified", and only a
    // receives them.
    EXPECT_EQ(a.events, (std::vector<int>{1, 2, 3, 5}));
    EXPECT_EQ(b.events, (std::vector<int>{1, 2}));
    g->RemoveEventReceiver(&a);
    p->ReleaseGraphObject(g, &window);
}

TEST(GraphDefaultStylesTest, DefaultsStoreAndStyleOfData) {
    auto p = MakeTestProject();
    CGraphDefaultStyles& s = p->GetGraphDefaultStyles();
    EXPECT_EQ(s.GetStyle(CGraphDefaultStyles::ARRAYS), "DEF_ARR.RGS");
    EXPECT_EQ(s.GetStyle(CGraphDefaultStyles::SDFS), "DEF_SDF.RGS");
    // Style slot 6 is out of range and reads empty; setting slot -1 is refused.
    EXPECT_EQ(s.GetStyle(6), "");
    EXPECT_FALSE(s.SetStyle(-1, "x"));
    ASSERT_TRUE(s.SetStyle(CGraphDefaultStyles::EXHIBITS, "MyExh.rgs"));
    // An unknown key is kept through save and load as raw bytes.
    p->DefGraphStyles()[100] = {9, 9};  // a key this kernel does not use is kept

    struct Case { QSID id; const char* style; };
    const Case cases[] = {
        {kPaidLoss, "DEF_ARR.RGS"},          {MakeID(3, 1, 1, 1, 5), "MyExh.rgs"},
        {MakeID(4, 1, 0, 2, 501), "DEF_MET.RGS"}, {301003003, "DEF_REP.RGS"},
        {101000023, "DEF_COL.RGS"},          {101000033, "DEF_COL.RGS"},
        {MakeID(1, 1, 0, 1, 1), "DEF_SDF.RGS"},
    };
    // The default style is picked from the kind of object the id names, for example an array, an
    // exhibit or an SDF.
    for (const auto& c : cases) EXPECT_EQ(CGraphData(c.id).GetStyleName(p.get()), c.style) << c.id;

    const auto bytes = p->SaveDefGraphStyles();
    auto q = std::make_unique<CProject>();
    ASSERT_EQ(q->LoadDefGraphStyles(bytes.data(), bytes.size()), CProject::LS_OK);
    EXPECT_EQ(q->GetGraphDefaultStyles(), p->GetGraphDefaultStyles());
    EXPECT_EQ(q->DefGraphStyles().at(100), (std::vector<std::uint8_t>{9, 9}));
    auto cut = bytes;
    cut.pop_back();
    // Dropping the last byte makes the load LS_DAMAGED, and the styles loaded earlier stay in
    // place.
    EXPECT_EQ(q->LoadDefGraphStyles(cut.data(), cut.size()), CProject::LS_DAMAGED);
    EXPECT_EQ(q->GetGraphDefaultStyles().GetStyle(CGraphDefaultStyles::EXHIBITS), "MyExh.rgs");
}

}  // namespace
