// Batch print jobs: every list printed for every project file; an open
// project is printed as it is and stays open, one the run opened is closed;
// the dialog's pages edit the job and its Done and Cancel mind the default
// job.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "CBatchJob.h"
#include "CBatchPrintDlg.h"
#include "CPrintList.h"
#include "KernelIds.h"
#include "ModalScript.h"
#include "PrintListFixture.h"

using namespace qs::print;

namespace {

// Fixture whose first project is open as "First Company"; the batch callbacks give any other path
// a new document named "Second Company" and record closes instead of closing.
struct BatchPrintTest : qs::test::PrintListFixture {
    void SetUp() override {
        PrintListFixture::SetUp();
        m_doc->GetProject()->SetCompanyName("First Company");
        // A path matching the open document, ignoring case, returns it without setting opened. Any
        // other path opens a new document kept in m_docs, or returns nullptr if opening fails, so
        // missing files print nothing.
        m_context.openProjectForBatch = [this](const QString& path, bool& opened) -> CProjectDoc* {
            if (path.compare(m_doc->GetPathName(), Qt::CaseInsensitive) == 0) return m_doc.get();
            auto doc = std::make_unique<CProjectDoc>();
            m_services.Hand(*doc);
            // m_docs owns the document through its unique_ptr, so auto delete is turned off here.
            doc->m_bAutoDelete = FALSE;
            if (!doc->OnOpenDocument(path)) return nullptr;
            doc->SetPathName(path, FALSE);
            doc->GetProject()->SetCompanyName("Second Company");
            // The centre title prints the table name and layer, which is how the tests tell each
            // page's list and layer apart.
            doc->GetProject()->GetPageSetup().m_TitleStrings = {"", "&[Table Name] &[Layer]", ""};
            opened = true;
            m_docs.push_back(std::move(doc));
            return m_docs.back().get();
        };
        // Only the path is recorded, so the test can check which projects the run asked to close.
        m_context.closeBatchProject = [this](CProjectDoc* doc) { m_closed.push_back(doc->GetPathName()); };
        m_doc->GetProject()->GetPageSetup().m_TitleStrings = {"", "&[Table Name] &[Layer]", ""};
    }
    // Writes a one-entry list file holding the paid id at the given layer and returns its path.
    QString WriteList(const char* name, unsigned short layer) {
        CFilePrintList list(nullptr, m_context);
        QSID id = qs::test::kPaid;
        SetIDLayer(id, layer);
        list.addEntry(id, "  1 - Paid Loss");
        const QString path = Path(name);
        EXPECT_TRUE(list.writeFile(path));
        return path;
    }
    std::vector<QString> m_closed;
};

// Three project paths and three list paths, with one of each missing, leave two of each, so 2 × 2
// = 4 PDFs, projects outer and lists inner.
TEST_F(BatchPrintTest, EveryListPrintsForEveryProject) {
    ASSERT_TRUE(OpenSample("second.qs5"));  // a second copy on disk, not open
    CBatchJob job(m_doc.get(), m_context);
    // Upper-casing the open document's path checks that the match ignores case, so the open
    // project is reused, not reopened.
    job.m_projectFiles = {m_doc->GetPathName().toUpper(), Path("second.qs5"), Path("missing.qs5")};
    job.m_printLists = {WriteList("net.lst", 1), Path("missing.lst"), WriteList("gross.lst", 2)};
    job.Print();
    ASSERT_EQ(m_pdfs.size(), 4u);
    const char* expected[4][2] = {{"First Company", "Paid Loss Net"},
                                  {"First Company", "Paid Loss Gross"},
                                  {"Second Company", "Paid Loss Net"},
                                  {"Second Company", "Paid Loss Gross"}};
    for (int i = 0; i < 4; ++i) {
        const QString text = qs::test::PdfText(m_pdfs[std::size_t(i)]);
        EXPECT_TRUE(text.contains(QLatin1String(expected[i][0]))) << i;
        EXPECT_TRUE(text.contains(QLatin1String(expected[i][1]))) << i;
    }
    // Only the project the run opened is closed.
    EXPECT_EQ(m_closed, (std::vector<QString>{Path("second.qs5")}));
    // Missing projects and lists are skipped without any message box.
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// The first Print has lists but the project files the job was constructed with; the second has a
// project but no lists. Neither may print.
TEST_F(BatchPrintTest, AJobWithoutFilesOrListsPrintsNothing) {
    CBatchJob job(m_doc.get(), m_context);
    job.m_printLists = {WriteList("net.lst", 1)};
    job.Print();
    job.m_projectFiles = {m_doc->GetPathName()};
    job.m_printLists.clear();
    job.Print();
    EXPECT_TRUE(m_pdfs.empty());
}

// "&Print" with an empty list says what is missing instead of doing nothing.
TEST_F(BatchPrintTest, PrintWithAnEmptyListSaysWhatIsMissing) {
    CBatchJob job(m_doc.get(), m_context);
    job.m_projectFiles.clear();
    job.m_printLists = {WriteList("net.lst", 1)};
    CBatchPrintDlg dialog(&job);
    // OnOK checks for an empty project list first and reports it in a box instead of printing.
    dialog.OnOK();
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_TRUE(m_boxes.Last().text.contains(QStringLiteral("no project file")));
    job.m_projectFiles = {m_doc->GetPathName()};
    job.m_printLists.clear();
    dialog.OnOK();
    ASSERT_EQ(m_boxes.Count(), 2u);
    EXPECT_TRUE(m_boxes.Last().text.contains(QStringLiteral("no print list")));
    EXPECT_TRUE(m_pdfs.empty());
}

// Each chosen file is inserted at the front, so A then B ends up as B, A.
TEST_F(BatchPrintTest, ThePagesEditTheJobAndInsertedFilesComeInReverse) {
    CBatchJob job(m_doc.get(), m_context);
    m_context.chooseProjectFiles = [](QStringList& paths) {
        paths = {QStringLiteral("/p/A.qs5"), QStringLiteral("/p/B.qs5")};
        return true;
    };
    CBatchPrintDlg dialog(&job);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Batch Print"));
    CBatchListPage* files = dialog.Tabs()->m_pFiles;
    EXPECT_EQ(dialog.Tabs()->ShownPage(), 0);
    EXPECT_FALSE(files->m_pDelete->isEnabled());
    files->m_pInsert->click();
    EXPECT_EQ(job.m_projectFiles, (QStringList{QStringLiteral("/p/B.qs5"), QStringLiteral("/p/A.qs5")}));
    // With the last row selected, Up is enabled and Down is not.
    files->m_pList->item(1)->setSelected(true);
    EXPECT_TRUE(files->m_pUp->isEnabled());
    EXPECT_FALSE(files->m_pDown->isEnabled());
    // Up swaps the row with the one above, and the selection follows the moved row.
    files->m_pUp->click();
    EXPECT_EQ(job.m_projectFiles, (QStringList{QStringLiteral("/p/A.qs5"), QStringLiteral("/p/B.qs5")}));
    EXPECT_TRUE(files->m_pList->item(0)->isSelected());
    // Delete removes the selected row, A, from the job itself.
    files->m_pDelete->click();
    EXPECT_EQ(job.m_projectFiles, (QStringList{QStringLiteral("/p/B.qs5")}));
    // Cancel with the default job shown never asks.
    dialog.OnCancel();
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(BatchPrintTest, DoneOnANamedJobWritesItAndTheDefaultJob) {
    CBatchJob job(m_doc.get(), m_context);
    job.m_printLists = {QStringLiteral("/p/a.lst")};
    job.m_strPath = Path("named.pjb");
    qs::fw::ModalScript script;
    // ModalScript runs this step once the dialog is shown modally; the title carries the job
    // file's name.
    script.Then<CBatchPrintDlg>([](CBatchPrintDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Batch - named.pjb"));
        static_cast<QPushButton*>(dialog.GetDlgItem(CBatchPrintDlg::IDC_DONE))->click();
    });
    // Done writes the named job and the default job, then closes the dialog as Cancel, so EditJob
    // returns false.
    EXPECT_FALSE(job.EditJob());  // Done closes with Cancel
    EXPECT_TRUE(QFile::exists(Path("named.pjb")));
    // A newly constructed job loads the default job, which must now equal the edited one.
    const CBatchJob reloaded(m_doc.get(), m_context);
    EXPECT_TRUE(reloaded.IsEqual(job));
}

}  // namespace
