// Compiling a print list against the sample project (its paid-loss triangle
// has data in the layers 1, 2 and 5): layers, the All Arrays and All
// Exhibits entries, graphs, markers and the iteration over them, and the
// list's own operations (entry texts, equality, copies).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "CPrintList.h"
#include "KernelIds.h"
#include "MethodTemplates.h"
#include "PrintListFixture.h"
#include "PrintListIds.h"

using namespace qs::print;
using qs::test::kPaid;

namespace {

// This returns a copy of id with its layer set, leaving the caller's id unchanged.
QSID Layered(QSID id, unsigned short layer) {
    SetIDLayer(id, layer);
    return id;
}

struct PrintListModelTest : qs::test::PrintListFixture {
    // compiledIds gives what the last compilePrintList built, so the compile must come first.
    std::vector<QSID> Compile(CPrintList& list) {
        list.compilePrintList();
        return list.compiledIds();
    }
    // The paid-loss exhibits the project lists (its development exhibits).
    std::vector<QSID> PaidExhibits(unsigned short layer) {
        // GetAllTypeIDsFromID lists the paid table's exhibits without layers. Only those with data
        // in the given layer are kept, with that layer set.
        QSIDArray ids;
        m_doc->GetProject()->GetAllTypeIDsFromID(kPaid, qsk::kCatExhibit, ids);
        std::vector<QSID> out;
        for (QSID id : ids)
            if (m_doc->GetProject()->IDHasData(Layered(id, layer), layer)) out.push_back(Layered(id, layer));
        return out;
    }
};

TEST_F(PrintListModelTest, AnEntryOfAllLayersExpandsToTheLayersWithDataInOrder) {
    CFilePrintList list(m_doc.get(), m_context);
    list.addEntry(kPaid, "  1 - Paid Loss");
    list.addEntry(Layered(kPaid, 3), "  1 - Paid Loss");  // no data in layer 3: left out
    // The entry without a layer yields the layers with data, 1, 2 and 5, in ascending order. The
    // layer 3 entry yields nothing.
    EXPECT_EQ(Compile(list), (std::vector<QSID>{Layered(kPaid, 1), Layered(kPaid, 2), Layered(kPaid, 5)}));
}

TEST_F(PrintListModelTest, AGraphEntryCompilesToTheGraphsOfWhatTheTableWould) {
    CFilePrintList list(m_doc.get(), m_context);
    list.addEntry(GetGraphIDOf(kPaid), "  1 - Paid Loss");
    // A graph entry expands layer by layer like the table entry, each result turned into a graph
    // id.
    EXPECT_EQ(Compile(list), (std::vector<QSID>{GetGraphIDOf(Layered(kPaid, 1)), GetGraphIDOf(Layered(kPaid, 2)),
                                                GetGraphIDOf(Layered(kPaid, 5))}));
}

TEST_F(PrintListModelTest, ExhibitsFollowTheirArraysOnlyWithTheOption) {
    CFilePrintList list(m_doc.get(), m_context);
    list.addEntry(Layered(qsk::kAllArrays, 1), "  0 - All Arrays");
    // Without the option, All Arrays in layer 1 compiles to the paid table alone.
    EXPECT_EQ(Compile(list), (std::vector<QSID>{Layered(kPaid, 1)}));
    list.m_bPrintAllExhibits = 1;
    std::vector<QSID> expected{Layered(kPaid, 1)};
    const std::vector<QSID> exhibits = PaidExhibits(1);
    ASSERT_FALSE(exhibits.empty());
    expected.insert(expected.end(), exhibits.begin(), exhibits.end());
    // With the option, the table's exhibits follow it in the order PaidExhibits gives.
    EXPECT_EQ(Compile(list), expected);
    // A single array entry takes its exhibits the same way.
    CFilePrintList single(m_doc.get(), m_context);
    single.m_bPrintAllExhibits = 1;
    single.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
    EXPECT_EQ(Compile(single), expected);
}

TEST_F(PrintListModelTest, AllExhibitsListsEveryExhibitWithDataWhateverTheOption) {
    CFilePrintList list(m_doc.get(), m_context);
    list.addEntry(Layered(qsk::kAllExhibits, 1), "  0 - All Exhibits");
    const std::vector<QSID> compiled = Compile(list);
    for (QSID exhibit : PaidExhibits(1))
        EXPECT_NE(std::find(compiled.begin(), compiled.end(), exhibit), compiled.end()) << exhibit;
    for (QSID id : compiled) {
        // Every compiled id is an exhibit in the entry's layer 1, and the ids come out in
        // ascending order.
        EXPECT_EQ(GetCategoryOfID(id), qsk::kCatExhibit) << id;
        EXPECT_EQ(GetIDLayer(id), 1) << id;
    }
    EXPECT_TRUE(std::is_sorted(compiled.begin(), compiled.end()));
}

// What the list names is printed where and as often as it is named (a
// table placed twice on purpose, around a page-setup change); what a
// method brings with it is printed once, and not at all where the list
// names that object itself, before the method or after it.
TEST_F(PrintListModelTest, NamedEntriesStayAndWhatAMethodBringsComesOnce) {
    const QSID method = qsmethods::StandardMethodID(qsmethods::kPaidDevelopment);
    CFilePrintList alone(m_doc.get(), m_context);
    alone.addEntry(Layered(method, 1), "Paid Loss Development Method");
    // This is what the method brings when listed alone. It is used below to count duplicates.
    const std::vector<QSID> brought = Compile(alone);
    ASSERT_GT(brought.size(), 2u) << "the method and the tables linked to it";
    EXPECT_NE(std::find(brought.begin(), brought.end(), Layered(kPaid, 1)), brought.end());
    const std::vector<QSID> exhibits = PaidExhibits(1);
    ASSERT_FALSE(exhibits.empty());

    CFilePrintList list(m_doc.get(), m_context);
    CPageSetup landscape;
    landscape.m_nKeyValue = 1;
    landscape.m_nOrientation = 0;
    list.addPageSetup(landscape);
    list.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
    list.addEntry(exhibits[0], "Paid Loss Development");
    list.addEntry(Layered(method, 1), "Paid Loss Development Method");
    // A page setup marker takes part in compilation and appears in the compiled ids at its place,
    // just before the last table.
    list.addEntry(PageSetupEntryId(1), "");
    list.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
    const std::vector<QSID> compiled = Compile(list);
    ASSERT_GE(compiled.size(), 5u);
    EXPECT_EQ(compiled[0], Layered(kPaid, 1));
    EXPECT_EQ(compiled[1], exhibits[0]);
    EXPECT_EQ(compiled[2], Layered(method, 1));
    EXPECT_EQ(compiled[compiled.size() - 2], PageSetupEntryId(1));
    EXPECT_EQ(compiled.back(), Layered(kPaid, 1));
    // The paid table is named twice and printed twice, even though the method brings it too.
    EXPECT_EQ(std::count(compiled.begin(), compiled.end(), Layered(kPaid, 1)), 2);
    for (QSID id : brought) {
        if (id == Layered(kPaid, 1)) continue;
        // Everything else the method brings appears once, including the exhibit named before the
        // method and the method itself.
        EXPECT_EQ(std::count(compiled.begin(), compiled.end(), id), 1) << id;
    }

    CFilePrintList after(m_doc.get(), m_context);
    after.addEntry(Layered(method, 1), "Paid Loss Development Method");
    after.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
    const std::vector<QSID> named = Compile(after);
    // When the paid table is named after the method, it appears once, at the end. The total
    // matches the method alone, so the copy the method brought moved to the named place rather
    // than being added.
    EXPECT_EQ(std::count(named.begin(), named.end(), Layered(kPaid, 1)), 1);
    EXPECT_EQ(named.back(), Layered(kPaid, 1));
    EXPECT_EQ(named.size(), brought.size());
}

TEST_F(PrintListModelTest, MarkersSetThePendingPageAndSettingsAsTheIterationPassesThem) {
    CFilePrintList list(m_doc.get(), m_context);
    CPageSetup first, second;
    first.m_nKeyValue = 1;
    second.m_nKeyValue = 2;
    second.m_nOrientation = 0;
    list.addPageSetup(first);
    list.addPageSetup(second);
    list.addEntry(PageBreakEntryId(0), "");
    list.addEntry(Layered(kPaid, 1), "  1 - Paid Loss");
    list.addEntry(PageBreakEntryId(5), "");
    list.addEntry(PageSetupEntryId(1), "");
    list.addEntry(PageSetupEntryId(2), "");  // two in a row: the second wins
    list.addEntry(Layered(kPaid, 2), "  1 - Paid Loss");
    list.addEntry(PageSetupEntryId(9), "");  // no such page setup: nothing pending
    list.addEntry(Layered(kPaid, 5), "  1 - Paid Loss");

    ASSERT_TRUE(list.moveFirst());
    // A page break marker with 0 leaves the in-sequence page number pending for the first item.
    EXPECT_EQ(list.pendingPageNumber(), kPageNumberInSequence);
    ASSERT_NE(list.currentItem(), nullptr);
    // The item reports its id without a layer and its layer separately.
    EXPECT_EQ(list.currentItem()->id(), kPaid);
    EXPECT_EQ(list.currentItem()->layer(), 1);
    // The pending values are cleared by hand. Each later check then shows only what the markers
    // passed by that moveNext set.
    list.setPendingPageNumber(0);
    ASSERT_TRUE(list.moveNext());
    EXPECT_EQ(list.pendingPageNumber(), 5);
    ASSERT_NE(list.pendingPageSetup(), nullptr);
    // Of two page setup markers in a row, the pending one is the second, key 2.
    EXPECT_EQ(list.pendingPageSetup()->m_nKeyValue, 2u);
    EXPECT_EQ(list.currentItem()->layer(), 2);
    list.setPendingPageSetup(nullptr);
    ASSERT_TRUE(list.moveNext());
    // A marker naming a missing key leaves nothing pending, and the next item still comes.
    EXPECT_EQ(list.pendingPageSetup(), nullptr);
    EXPECT_EQ(list.currentItem()->layer(), 5);
    EXPECT_FALSE(list.moveNext());
    EXPECT_TRUE(list.isAtEnd());
    // Past the last item, moveNext returns false, isAtEnd is true and there is no current item.
    EXPECT_EQ(list.currentItem(), nullptr);
}

TEST_F(PrintListModelTest, AnEmptyCompiledListPrintsNothingAndIsDone) {
    CFilePrintList list(m_doc.get(), m_context);
    list.addEntry(Layered(kPaid, 4), "  1 - Paid Loss");  // no data there
    // Layer 4 has no data, so the compiled list is empty and moveFirst finds no item.
    EXPECT_FALSE(list.moveFirst());
    EXPECT_TRUE(list.print());
    // print still reports success, but no printer was prepared, so no PDF was made.
    EXPECT_TRUE(m_pdfs.empty());
}

TEST_F(PrintListModelTest, EntryTextsNameTheMarkers) {
    CFilePrintList list(m_doc.get(), m_context);
    list.addEntry(PageSetupEntryId(4), "");
    list.addEntry(PageBreakEntryId(0), "");
    list.addEntry(PageBreakEntryId(12), "");
    list.addEntry(kPaid, "  1 - Paid Loss");
    EXPECT_EQ(list.entryText(0), ">>>>> Page Setup <<<<<");
    EXPECT_EQ(list.entryText(1), ">>>>> Page Break <<<<<");
    // A break's page number is shown only when it is not 0.
    EXPECT_EQ(list.entryText(2), ">>>>> Page Break <<<<< (Next Page # 12)");
    EXPECT_EQ(list.entryText(3), "  1 - Paid Loss");
    // largestPageSetupKey looks at the page setup markers among the entries. The list holds no
    // page setup with key 4 here.
    EXPECT_EQ(list.largestPageSetupKey(), 4);
    EXPECT_EQ(CPrintListData::pageSetupKeyOf(PageSetupEntryId(4)), 4);
}

TEST_F(PrintListModelTest, EqualDataMindsOrderAndCase) {
    CFilePrintList a(m_doc.get(), m_context), b(m_doc.get(), m_context);
    a.addEntry(kPaid, "  1 - Paid Loss");
    a.addEntry(101000011, "  2 - Incurred Loss");
    b.assignData(a);
    EXPECT_TRUE(a.equalData(b));
    b.moveEntry(0, 1);
    // Swapping the two entries makes the lists unequal, so order counts.
    EXPECT_FALSE(a.equalData(b));
    b.assignData(a);
    b.setEntry(1, 101000011, "  2 - incurred loss");
    // A name that differs only in case also counts as different.
    EXPECT_FALSE(a.equalData(b));
    b.assignData(a);
    b.m_bPrintCellNotes = 1;
    // The options are compared as well as the entries.
    EXPECT_FALSE(a.equalData(b));
}

TEST_F(PrintListModelTest, ACopyHasNoCurrentItemAndIteratesOnItsOwn) {
    CFilePrintList list(m_doc.get(), m_context);
    list.addEntry(kPaid, "  1 - Paid Loss");
    list.setName(Path("mine.lst"));
    ASSERT_TRUE(list.moveFirst());
    ASSERT_NE(list.currentItem(), nullptr);
    // The clone copies the entries and the name but not the iteration position.
    std::unique_ptr<CPrintList> copy = list.clone();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->equalData(list));
    EXPECT_EQ(copy->name(), list.name());
    ASSERT_TRUE(copy->moveFirst());
    while (copy->moveNext()) {
    }
    EXPECT_TRUE(copy->isAtEnd());
    // Running the copy to its end leaves the original still on its first item.
    EXPECT_FALSE(list.isAtEnd());
    EXPECT_NE(list.currentItem(), nullptr);
}

}  // namespace
