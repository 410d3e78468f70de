// The link between an object and the windows (and graph event receivers)
// registered with it cannot dangle from either end: whichever goes first,
// the other forgets it, and nothing reaches freed memory (run under the
// sanitizer build to see the difference).
#include <gtest/gtest.h>

#include <memory>

#include "CDataObject.h"
#include "CGraph.h"
#include "CGraphAttrEvent.h"
#include "KernelIds.h"
#include "ProjectFixture.h"

namespace {

struct Window : IKernelWindow {
    int told = 0;
    std::vector<CFormula*> gone;
    void XRefresh(CFormula*, int, long) override { ++told; }
    void KernelObjectGone(CFormula* object) override { gone.push_back(object); }
};

struct Receiver : CGraphAttrEvent {
    int locked = 0;
    std::vector<CGraph*> gone;
    void OnGraphLocked(CGraph*) override { ++locked; }
    void OnGraphGone(CGraph* graph) override { gone.push_back(graph); }
};

TEST(KernelWindowLink, AWindowThatGoesLeavesEveryObjectHoldingIt) {
    CDataObject table(101010001), other(101010011);
    auto window = std::make_unique<Window>();
    table.AddWindow(window.get());
    other.AddWindow(window.get());
    table.AddWindow(window.get());  // once only
    EXPECT_EQ(table.GetViewedCount(), 1);
    EXPECT_EQ(window->RegisteredWith().size(), 2u);
    table.NotifyAll(XR_RELOAD);
    EXPECT_EQ(window->told, 1);

    window.reset();  // closed without telling anyone
    EXPECT_EQ(table.GetViewedCount(), 0);
    EXPECT_EQ(other.GetViewedCount(), 0);
    table.NotifyAll(XR_RELOAD);  // reaches no freed window
}

TEST(KernelWindowLink, AnObjectThatGoesLetsGoOfItsWindows) {
    Window window;
    auto table = std::make_unique<CDataObject>(101010001);
    CDataObject kept(101010011);
    table->AddWindow(&window);
    kept.AddWindow(&window);
    CFormula* const was = table.get();
    table.reset();
    ASSERT_EQ(window.gone.size(), 1u);
    EXPECT_EQ(window.gone.front(), was);
    ASSERT_EQ(window.RegisteredWith().size(), 1u);
    EXPECT_EQ(window.RegisteredWith().front(), &kept);

    // Taken off by hand, by RemoveAllWindows, or copied: both sides agree.
    kept.RemoveWindow(&window);
    EXPECT_TRUE(window.RegisteredWith().empty());
    kept.AddWindow(&window);
    kept.RemoveAllWindows();
    EXPECT_TRUE(window.RegisteredWith().empty());
    kept.AddWindow(&window);
    const Window copy = window;
    EXPECT_TRUE(copy.RegisteredWith().empty());
    const CDataObject copied = kept;
    EXPECT_EQ(copied.GetViewedCount(), 0);
    EXPECT_EQ(kept.GetViewedCount(), 1);
}

TEST(KernelWindowLink, GraphReceiversAreLinkedBothWays) {
    auto graph = std::make_unique<CGraph>(MakeID(8, 0, 0, 0, 1));
    auto first = std::make_unique<Receiver>();
    Receiver second;
    graph->SetEventReceiver(first.get());
    graph->SetEventReceiver(&second);
    first.reset();
    ASSERT_TRUE(graph->Lock());  // tells the receivers left
    graph->Unlock();
    EXPECT_EQ(second.locked, 1);

    CGraph* const was = graph.get();
    const CGraph copy = *graph;  // a copy tells nobody
    graph.reset();
    ASSERT_EQ(second.gone.size(), 1u);
    EXPECT_EQ(second.gone.front(), was);
    EXPECT_TRUE(second.gone.front() != &copy);
}

// A kept graph is shown through a working copy of it: while a window shows
// one, the graph counts as viewed and cannot be deleted under it.
TEST(KernelWindowLink, AKeptGraphShownInAWindowIsViewed) {
    auto p = MakeTestProject();
    ASSERT_NE(p, nullptr);
    Window first, second;
    CGraph* drawn = p->GetGraphObject(p->GetNextTempGraphID(), &first, NET);
    ASSERT_NE(drawn, nullptr);
    drawn->GetTableInserter().Add(kPaidLoss);
    drawn->GetTableInserter().Finalize();
    ASSERT_EQ(p->SaveGraphToNavigator(drawn, 501, "Paid graph", "", -1), 0);
    const QSID id = MakeID(8, 1, 0, 0, 501);
    EXPECT_EQ(p->IsViewed(id), 1);
    CGraph* reopened = p->GetGraphObject(id, &second, GROSS);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(p->IsViewed(id), 2);
    EXPECT_EQ(p->DeleteObject(id), qsk::kInUse);

    ASSERT_EQ(p->ReleaseGraphObject(drawn, &first), 0);
    EXPECT_EQ(p->IsViewed(id), 1);
    EXPECT_EQ(p->DeleteObject(id), qsk::kInUse);
    ASSERT_EQ(p->ReleaseGraphObject(reopened, &second), 0);
    EXPECT_EQ(p->IsViewed(id), 0);
    EXPECT_EQ(p->DeleteObject(id), 0);
    EXPECT_EQ(p->FindObject(id), nullptr);
}

}  // namespace
