// Print lists of a database project: the record's blob, the names its ids
// find in the project that loads it, the refusal to delete a list scripts
// print, the rights, and the job-numbered print title. The record store
// here keeps records in memory; the database's own store is tested on both
// engines with the database manager.
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include <map>

#include "CBatchJob.h"
#include "CBatchPrintDlg.h"
#include "CEnterprisePrintList.h"
#include "CKDVVantor.h"
#include "CPrintListDlg.h"
#include "KernelGlobals.h"
#include "ModalScript.h"
#include "PrintListFixture.h"

using qs::test::kPaid;

namespace {

struct MemoryPrintLists : CKDVPrintList {
    struct Record {
        std::string name, description;
        std::vector<std::uint8_t> data;
    };
    std::map<long, Record> records;
    std::vector<std::string> scripts;
    bool mayModify = true;
    bool busy = false;  // reads fail as on a database another program holds
    long nextJob = 1;
    int InsertPrintListRecord(long& newId, long, const std::string& name, const std::string& description,
                              const std::vector<std::uint8_t>& data) override {
        if (!mayModify) return 1;
        newId = long(records.size()) + 1;
        records[newId] = {name, description, data};
        return 0;
    }
    long GetPrintListID(const std::string& name) override {
        for (const auto& [id, r] : records)
            if (QString::fromStdString(r.name).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0) return id;
        return 0;
    }
    int UpdatePrintListRecord(long id, const std::string& name, const std::string& description,
                              const std::vector<std::uint8_t>& data) override {
        if (!mayModify || !records.count(id)) return 1;
        records[id] = {name, description, data};
        return 0;
    }
    int DeletePrintListRecord(long id) override { return records.erase(id) == 1 ? 0 : 1; }
    int GetPrintListByName(const std::string& name, long& id, long& group, std::string& description,
                           std::vector<std::uint8_t>& data) override {
        if (busy) return -1;
        id = GetPrintListID(name);
        if (id == 0) return 1;
        std::string stored;
        return GetPrintListRecord(id, group, stored, description, data);
    }
    int GetPrintListRecord(long id, long& group, std::string& name, std::string& description,
                           std::vector<std::uint8_t>& data) override {
        if (!records.count(id)) return 1;
        group = 3;
        name = records[id].name;
        description = records[id].description;
        data = records[id].data;
        return 0;
    }
    int GetScriptsUsingPrintList(const std::string&, std::vector<std::string>& out) override {
        out = scripts;
        return 0;
    }
    int NextPrintJobNumber(long& number) override {
        number = nextJob++;
        return 0;
    }
    int GetPrintListRows(std::vector<ListRow>& rows) override {
        rows.clear();
        for (const auto& [id, r] : records) rows.push_back({id, r.name, "Ann Analyst", "Auto", r.description});
        return 0;
    }
    long GetOwnerGroup() override { return 3; }
    bool CanModify() override { return mayModify; }
    std::string GetLastError() override {
        return busy ? "The database is busy: another program or user is holding it. Try again in a moment." : "";
    }
};

struct PrintListVantor : CKDVVantor {
    MemoryPrintLists lists;
    CKDVData* GetData() override { return nullptr; }
    CKDVTemplate* GetTemplate() override { return nullptr; }
    CKDVUdo* GetUdo() override { return nullptr; }
    CKDVGraph* GetGraph() override { return nullptr; }
    CKDVGraphStyle* GetGraphStyle() override { return nullptr; }
    CKDVPrintList* GetPrintList() override { return &lists; }
    CKDVSummExportList* GetSummExportList() override { return nullptr; }
};

class EnterprisePrintListTest : public qs::test::PrintListFixture {
protected:
    void SetUp() override {
        PrintListFixture::SetUp();
        if (HasFatalFailure()) return;
        m_doc->GetProject()->BindDatabase(&m_vantor, nullptr);
    }
    void TearDown() override {
        if (m_doc) m_doc->GetProject()->BindDatabase(nullptr, nullptr);
        PrintListFixture::TearDown();
    }
    PrintListVantor m_vantor;
};

TEST(PrintJobTitleTest, KeepsLettersAndDigitsAndATrailingNumber) {
    const struct {
        QString title, expected;
    } cases[] = {
        {"Loss Triangles 2010 Q4", "LossTriangles2010Q4_0001"},              // 19 kept, under 26
        {"abcdefghijklmnopqrstuvwxyzABCD123", "abcdefghijklmnopqrstuvw123_0001"},  // 30 letters and "123"
        {"", "_0001"},
        // All digits, more than 26: the last 26 of the run.
        {"1234567890123456789012345678901", "67890123456789012345678901_0001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CEnterprisePrintList::printJobTitle(c.title, "_0001"), c.expected) << c.title.toStdString();
}

TEST_F(EnterprisePrintListTest, ADatabaseProjectsListsAreRecords) {
    std::unique_ptr<CPrintList> made = CPrintList::createNewPrintList(m_doc.get(), m_context);
    auto* list = dynamic_cast<CEnterprisePrintList*>(made.get());
    ASSERT_NE(list, nullptr);
    list->addEntry(kPaid, "Paid Loss");
    ASSERT_TRUE(list->saveToDatabase(0, "Quarter end", "the triangles"));
    EXPECT_GE(list->recordId(), 1);
    EXPECT_EQ(list->blobVersion(), "03.001");
    const long id = list->recordId();
    // Saving again with the record's id updates the same record.
    list->addEntry(kPaid, "Paid Loss");
    ASSERT_TRUE(list->saveToDatabase(id, "Quarter end", "twice"));
    EXPECT_EQ(m_vantor.lists.records.size(), 1u);

    // Another list reads it back; the ids take the project's current names.
    CFormula* paid = m_doc->GetProject()->FindObject(kPaid, NET);
    ASSERT_NE(paid, nullptr);
    paid->SetIDLongName("Paid Losses");
    CEnterprisePrintList read(m_doc.get(), m_context);
    ASSERT_TRUE(read.loadByName("QUARTER END"));
    EXPECT_EQ(read.recordId(), id);
    EXPECT_EQ(read.description(), "twice");
    ASSERT_EQ(read.entryCount(), 2);
    EXPECT_TRUE(QString::fromStdString(read.entryName(0)).endsWith("Paid Losses")) << read.entryName(0);
    EXPECT_FALSE(read.loadByName("Missing"));
    CEnterprisePrintList byId(m_doc.get(), m_context);
    ASSERT_TRUE(byId.loadById(id));
    EXPECT_EQ(byId.name(), "Quarter end");

    // A damaged blob is no list: FALSE, the list unchanged.
    m_vantor.lists.records[id].data = {1, 2, 3};
    CEnterprisePrintList damaged(m_doc.get(), m_context);
    m_boxes.Clear();
    EXPECT_FALSE(damaged.loadById(id));
    EXPECT_EQ(damaged.entryCount(), 0);
}

// Both choosers list each stored list with its creator and its group.
TEST_F(EnterprisePrintListTest, TheChoosersShowCreatorAndGroup) {
    CEnterprisePrintList list(m_doc.get(), m_context);
    list.addEntry(kPaid, "Paid Loss");
    ASSERT_TRUE(list.saveToDatabase(0, "Quarter end", "the triangles"));
    CPrintListOpenDlg open(&list, true);
    open.OnInitDialog();
    CPrintListSaveAsDlg saveAs(&list);
    saveAs.OnInitDialog();
    for (QTreeWidget* shown : {open.List(), saveAs.findChild<QTreeWidget*>()}) {
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->columnCount(), 3);
        EXPECT_EQ(shown->headerItem()->text(1), "Creator");
        EXPECT_EQ(shown->headerItem()->text(2), "Group");
        ASSERT_EQ(shown->topLevelItemCount(), 1);
        EXPECT_EQ(shown->topLevelItem(0)->text(0), "Quarter end");
        EXPECT_EQ(shown->topLevelItem(0)->text(1), "Ann Analyst");
        EXPECT_EQ(shown->topLevelItem(0)->text(2), "Auto");
    }
}

TEST_F(EnterprisePrintListTest, ScriptsAndRightsGuardTheRecords) {
    CEnterprisePrintList list(m_doc.get(), m_context);
    list.addEntry(kPaid, "Paid Loss");
    // A refused save leaves the project's print lists unchanged; a stored one marks them.
    m_vantor.lists.mayModify = false;
    EXPECT_FALSE(list.saveToDatabase(0, "Monthly", ""));
    EXPECT_FALSE(m_vantor.ListObjectsChanged(CKDVVantor::kPrintLists));
    m_vantor.lists.mayModify = true;
    ASSERT_TRUE(list.saveToDatabase(0, "Monthly", ""));
    EXPECT_TRUE(m_vantor.ListObjectsChanged(CKDVVantor::kPrintLists));
    EXPECT_FALSE(m_vantor.ListObjectsChanged(CKDVVantor::kSummaryExportLists));
    list.setName("Monthly");
    m_vantor.lists.scripts = {"Close month", "Board pack"};
    m_boxes.Clear();
    EXPECT_FALSE(list.DeletePrintList());
    EXPECT_EQ(m_vantor.lists.records.size(), 1u);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().text, "Print List:  [Monthly] is  \ncurrently in use by the following scripts:\n\nClose "
                                   "month\nBoard pack\n\n\nThe Print List will not be deleted!");
    m_vantor.lists.scripts.clear();
    EXPECT_TRUE(list.DeletePrintList());
    EXPECT_TRUE(m_vantor.lists.records.empty());

    m_vantor.lists.mayModify = false;
    EXPECT_FALSE(list.canModify());
    EXPECT_FALSE(list.saveToDatabase(0, "Refused", ""));
    EXPECT_TRUE(m_vantor.lists.records.empty());
}

TEST_F(EnterprisePrintListTest, EachPrintCarriesTheNextJobNumber) {
    QStringList titles;
    m_context.preparePrinter = [&](QPrinter& printer, CProjectDoc*, const QString& title) {
        titles << title;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Path("job.pdf"));
        return true;
    };
    m_doc->SetTitle("Loss Triangles 2010 Q4");
    CEnterprisePrintList list(m_doc.get(), m_context);
    list.addEntry(kPaid, "Paid Loss");
    EXPECT_TRUE(list.print());
    EXPECT_TRUE(list.print());
    ASSERT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles[0].contains("LossTriangles2010Q4_0001")) << titles[0].toStdString();
    EXPECT_TRUE(titles[1].contains("LossTriangles2010Q4_0002")) << titles[1].toStdString();
    EXPECT_EQ(m_doc->GetTitle(), "Loss Triangles 2010 Q4");  // given back after the job
}

// Done on a record that Save As has just stored, or that was opened and not
// changed since, has nothing to save and closes without asking again where
// to store it; a list changed since is saved as Done always saves it, and a
// Cancel in that question keeps the dialog open.
TEST_F(EnterprisePrintListTest, DoneAfterASaveAsClosesWithoutAskingAgain) {
    // Saving to the database takes a login group.
    struct LoggedIn {
        decltype(gSecAttribs.activeGroup) was = gSecAttribs.activeGroup;
        LoggedIn() { gSecAttribs.activeGroup = 1; }
        ~LoggedIn() { gSecAttribs.activeGroup = was; }
    } loggedIn;
    CEnterprisePrintList list(m_doc.get(), m_context);
    list.addEntry(kPaid, "Paid Loss");
    {
        CPrintListDlg dialog(&list);
        qs::fw::ModalScript script;
        script.Then<CPrintListStorageDlg>([](CPrintListStorageDlg& d) { d.EndDialog(IDOK); });  // Database
        script.Then<CPrintListSaveAsDlg>([](CPrintListSaveAsDlg& d) {
            d.Name()->setText("Quarter end");
            d.OnOK();
        });
        dialog.OnSaveAs();
        ASSERT_TRUE(script.AllHandled());
        ASSERT_EQ(m_vantor.lists.records.size(), 1u);
        dialog.OnDone();
        EXPECT_EQ(script.Dialogs().size(), 2u);
        EXPECT_EQ(dialog.result(), CPrintListDlg::IDC_DONE);
    }
    CEnterprisePrintList opened(m_doc.get(), m_context);
    ASSERT_TRUE(opened.loadById(list.recordId()));
    {
        qs::fw::ModalScript none;
        CPrintListDlg dialog(&opened);
        dialog.OnDone();
        EXPECT_TRUE(none.Dialogs().empty());
        EXPECT_EQ(dialog.result(), CPrintListDlg::IDC_DONE);
    }
    {
        CPrintListDlg dialog(&opened);
        opened.addEntry(kPaid, "Paid Loss");
        qs::fw::ModalScript script;
        script.Then<CPrintListStorageDlg>([](CPrintListStorageDlg& d) { d.reject(); });
        dialog.OnDone();
        EXPECT_TRUE(script.AllHandled());
        EXPECT_NE(dialog.result(), CPrintListDlg::IDC_DONE);
    }
    EXPECT_EQ(m_boxes.Count(), 0u) << m_boxes.Texts().join("|").toStdString();
}

TEST_F(EnterprisePrintListTest, BatchEditOfADatabaseEntryOpensItsRecord) {
    CEnterprisePrintList stored(m_doc.get(), m_context);
    stored.addEntry(kPaid, "Paid Loss");
    ASSERT_TRUE(stored.saveToDatabase(0, "Quarter end", ""));
    CBatchJob job(m_doc.get(), m_context);
    job.m_printLists = {"Quarter end", "Gone"};
    CBatchPrintDlg dialog(&job);
    CBatchListPage* lists = dialog.Tabs()->m_pLists;
    ASSERT_NE(lists, nullptr);
    {
        // The entry is the record's name, not a file: the record opens in the Print List dialog.
        qs::fw::ModalScript script;
        script.Then<CPrintListDlg>([](CPrintListDlg& d) {
            EXPECT_EQ(d.windowTitle(), "Print - Quarter end");
            EXPECT_EQ(d.Tabs()->m_pTables->m_pEntries->topLevelItemCount(), 1);
            d.reject();
        });
        lists->m_pList->item(0)->setSelected(true);
        m_boxes.Clear();
        lists->OnEdit();
        EXPECT_TRUE(script.AllHandled());
        EXPECT_EQ(m_boxes.Count(), 0u) << m_boxes.Texts().join("|").toStdString();
    }
    // A name the database does not hold says so and opens nothing.
    qs::fw::ModalScript none;
    lists->m_pList->clearSelection();
    lists->m_pList->item(1)->setSelected(true);
    lists->OnEdit();
    EXPECT_TRUE(none.Dialogs().empty());
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().text, "The print list \"Gone\" is not in the database.");
    // A list that cannot be read (the database busy) is told as that, once,
    // never as a list that is not there.
    m_vantor.lists.busy = true;
    m_boxes.Clear();
    lists->m_pList->clearSelection();
    lists->m_pList->item(0)->setSelected(true);
    lists->OnEdit();
    EXPECT_TRUE(none.Dialogs().empty());
    ASSERT_EQ(m_boxes.Count(), 1u) << m_boxes.Texts().join("|").toStdString();
    EXPECT_EQ(m_boxes.Last().text, "The print list \"Quarter end\" could not be read: The database is busy: another "
                                   "program or user is holding it. Try again in a moment.");
}

}  // namespace
