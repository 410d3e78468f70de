// Manage Summary Export on both engines, driven as a person would: a list
// composed on the table page and saved through the save dialog, saved
// again under another list's name (asked to replace), exported, its rows
// seen on the data page and deleted there.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "CDataObject.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CSummExportList.h"
#include "DatabaseTestFixture.h"
#include "KernelGlobals.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "TestDocumentServices.h"
#include "QsProfile.h"
#include "SummaryExportBatch.h"
#include "SummaryExportSheet.h"
#include "TestEnvironment.h"

using namespace qs::db;
using qs::fw::MessageBoxScript;
using qs::fw::ModalScript;
using qs::test::DatabaseTest;

namespace {

// kPaid is the layer-neutral ID of paid losses. SelectPaid compares it with GetLayerNeutralID of
// each offered table, and SetUp passes it to FindDataObject together with the NET layer.
constexpr QSID kPaid = 101000001;

// The fixture runs against a real database for each engine (see QS_INSTANTIATE_ENGINES). It gives
// each test a project document bound to an analyst's connection and a small paid triangle on the
// net layer.
class SummaryExportSheetTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // If the base set-up failed fatally there is no database to build on, so the rest of the
        // set-up is skipped.
        if (HasFatalFailure()) return;
        InstallProjectBinder();
        // gSecAttribs is global and is reset both here and in TearDown, so security state from one
        // test cannot carry over into the next.
        gSecAttribs = QSSecAttribs{};
        m_dir = QString::fromStdString(qs::test::MakeTempDir("sheet"));
        m_run.userFolder = m_run.windowsFolder = m_dir;
        // The working directory and the summary data table name are written into ini files inside
        // the test's own folder. EXPORT_DATA_TBL is the table that Rows() counts.
        qs::profile::WriteString((m_dir + "/qstoneee.ini").toStdString(), "Settings", "Working Directory",
                                 m_dir.toStdString());
        qs::profile::WriteString((m_dir + "/dbdata.ini").toStdString(), "SUMMARY DATA", "Table Name", "EXPORT_DATA_TBL");
        // Application mode 1 is the one the first test expects to show a data page next to the
        // table page.
        m_services.applicationMode = [] { return 1; };
        m_services.summaryExportRun = [this] { return &m_run; };
        m_services.manageSummaryExport = [](CProjectDoc& doc) { ShowManageSummaryExport(doc); };
        // The analyst belongs to group Auto with profile /Auto/East, and the project's data is
        // given that same profile below.
        m_login = AddAnalyst("ann", "Auto", "/Auto/East");
        m_doc = std::make_unique<CProjectDoc>();
        m_services.Hand(*m_doc);
        // The project has three annual exposure years starting in 2022 and three development
        // periods starting at age 12.
        std::uint16_t gen = 5, numExp = 3, firstYear = 2022, interval = 1, numDev = 3, firstAge = 12;
        PRDLENGTH len = PRD_YEAR, devLen = PRD_YEAR;
        LAYERNAMES c1 = GROSS, c2 = ASSUMED;
        ASSERT_EQ(m_doc->GetProject()->Create(gen, numExp, len, firstYear, interval, numDev, devLen, firstAge, c1, c2), 0);
        std::shared_ptr<IKDVDatabaseManager> manager = Connect(m_login);
        ASSERT_GE(m_doc->InitWithDatabaseManager(&manager), 0);
        m_doc->GetProject()->SetLogFileName((m_dir + "/export.log").toStdString());
        auto* vantor = m_doc->GetProject()->GetCKDVVantor();
        vantor->GetData()->SetProfile("/Auto/East");
        vantor->GetData()->SetEvalDate(45657);
        CDataObject* paid = m_doc->GetProject()->FindDataObject(kPaid, NET);
        // The triangle fills 3 + 2 + 1 = 6 cells; for example row 0 gets 10, 11, 12, row 1 gets
        // 20, 21 and row 2 gets 30. Six is also the row count the export is later expected to
        // leave.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3 - r; ++c) paid->SetAt(r, c, 10.0 * (r + 1) + c);
    }
    void TearDown() override {
        // The document holds the database manager returned by Connect, and it is destroyed before
        // the base tear-down runs.
        m_doc.reset();
        gSecAttribs = QSSecAttribs{};
        DatabaseTest::TearDown();
    }
    // On the table page: the tree node that lists paid losses, paid chosen and selected.
    static void SelectPaid(CSummExpListTblPage& page) {
        // SelectPaid picks the NET layer and makes each tree node current in turn. For each node
        // it searches that node's available tables for paid losses by layer-neutral ID. At the
        // first match it selects the row and calls SelectTables; if no node offers paid losses,
        // the test is marked failed.
        page.m_pLayers->setCurrentIndex(NET);
        for (QTreeWidgetItemIterator it(page.m_pTree); *it; ++it) {
            page.m_pTree->setCurrentItem(*it);
            for (int i = 0; i < page.m_pAvailable->topLevelItemCount(); ++i)
                if (GetLayerNeutralID(page.m_pAvailable->topLevelItem(i)->data(0, Qt::UserRole).toInt()) == kPaid) {
                    page.m_pAvailable->topLevelItem(i)->setSelected(true);
                    page.SelectTables();
                    return;
                }
        }
        ADD_FAILURE() << "paid losses are not offered";
    }
    static CSummExpListTblPage* TablePage(CSummaryDlgsPropSheet& sheet) {
        // Page 0 is expected to be the table page; the dynamic_cast yields null if it is some
        // other page.
        return dynamic_cast<CSummExpListTblPage*>(sheet.GetPage(0));
    }
    int Rows() {
        QSqlQuery q;
        // The count goes through the admin connection. A failed query or an empty result is
        // flagged by the EXPECT, but the function still returns whatever value(0) holds.
        EXPECT_TRUE(AdminDb().Exec(q, "SELECT COUNT(*) FROM EXPORT_DATA_TBL") && q.next());
        return q.value(0).toInt();
    }

    qs::summary::SummaryExportRun m_run;
    QString m_dir, m_login;
    qs::test::TestDocumentServices m_services;
    std::unique_ptr<CProjectDoc> m_doc;
};

TEST_P(SummaryExportSheetTest, AListIsComposedSavedExportedAndItsDataDeleted) {
    {
        ModalScript script;
        script.Then<CSummaryDlgsPropSheet>([](CSummaryDlgsPropSheet& sheet) {
            EXPECT_EQ(sheet.GetPageCount(), 2);  // profile data loaded: the data page too
            EXPECT_EQ(sheet.windowTitle(), "Summary Export Lists/Data Table");
            CSummExpListTblPage* page = TablePage(sheet);
            ASSERT_NE(page, nullptr);
            // Save stays disabled until the selected list holds at least one table.
            EXPECT_FALSE(sheet.SaveButton()->isEnabled());
            SelectPaid(*page);
            ASSERT_EQ(page->m_pSelected->topLevelItemCount(), 1);
            EXPECT_EQ(page->m_pSelected->topLevelItem(0)->text(1), "Net");
            EXPECT_TRUE(sheet.SaveButton()->isEnabled());
            MessageBoxScript boxes;
            // Adding the same table a second time is refused with a message box, and the selected
            // list keeps its single row.
            SelectPaid(*page);  // again: refused
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_TRUE(boxes.Last().text.endsWith("is already in the list.\n\nThis table will be not be added!"));
            sheet.SaveButton()->click();
        });
        script.Then<CSaveSummExpListDlg>([](CSaveSummExpListDlg& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Save Summary Export List As...");
            // The name is typed with spaces around it, and the list is later loaded as "Reserves",
            // so the name is stored trimmed.
            dialog.m_pName->setText("  Reserves ");
            dialog.m_pDescription->setText("quarter end");
            dialog.m_pSave->click();
        });
        m_doc->OnManageSummaryExport();
        EXPECT_TRUE(script.AllHandled());
        ASSERT_EQ(script.Dialogs().size(), 2u);
        // The sheet closes itself with kSummarySheetSaved once the save dialog has stored the
        // list.
        EXPECT_EQ(script.Dialogs()[0].result, kSummarySheetSaved);
    }
    CSummExportList list;
    list.SetProject(m_doc->GetProject());
    list.m_strName = "Reserves";
    // Only the name is given and the ID is set to -1 before loading, which is also how the trial
    // program loads a list by name.
    list.m_lSEL_ID = -1;
    ASSERT_EQ(list.LoadSummExportList(), 1);
    EXPECT_EQ(list.m_strDescription, "quarter end");
    ASSERT_EQ(list.m_arrTableIds.size(), 1u);
    // 101010001 is the ID stored for paid losses chosen on the NET layer, while kPaid itself is
    // 101000001.
    EXPECT_EQ(list.m_arrTableIds[0], 101010001);

    // A second list saved under the first one's name asks to replace it.
    {
        ModalScript script;
        // The replace question will be answered No.
        MessageBoxScript boxes{IDNO};
        script.Then<CSummaryDlgsPropSheet>([](CSummaryDlgsPropSheet& sheet) {
            SelectPaid(*TablePage(sheet));
            sheet.SaveButton()->click();
            // The save dialog runs modally inside the click, so by this point it has already been
            // handled and the sheet can be closed.
            sheet.EndDialog(IDCANCEL);
        });
        script.Then<CSaveSummExpListDlg>([](CSaveSummExpListDlg& dialog) {
            // "reserves" differs from the stored "Reserves" only in case, yet it still raises the
            // replace question.
            dialog.m_pName->setText("reserves");
            dialog.m_pSave->click();  // No: the dialog stays
            EXPECT_TRUE(dialog.isVisible());
            dialog.EndDialog(IDCANCEL);
        });
        m_doc->OnManageSummaryExport();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text,
                  "A Summary Export List already exists by this name!  \n\n  Replace this Summary Export List?  ");
    }

    // The export, then its rows on the data page, deleted there.
    ASSERT_TRUE(m_doc->RunSummaryExportBatch(list.m_arrTableIds, list.m_arrTableNames, "Quarter", 0));
    ASSERT_EQ(Rows(), 6);
    {
        ModalScript script;
        // The deletion confirmation will be answered Yes.
        MessageBoxScript boxes{IDYES};
        script.Then<CSummaryDlgsPropSheet>([](CSummaryDlgsPropSheet& sheet) {
            auto* data = dynamic_cast<CSummExpListDBasePage*>(sheet.GetPage(1));
            ASSERT_NE(data, nullptr);
            sheet.SetActivePage(1);
            // The Save button is hidden while the data page is the active page.
            EXPECT_FALSE(sheet.SaveButton()->isVisible());
            ASSERT_EQ(data->m_pList->topLevelItemCount(), 1);
            EXPECT_EQ(data->m_pList->topLevelItem(0)->text(0), "Quarter");
            EXPECT_EQ(data->m_pList->topLevelItem(0)->text(1), "N/A");  // a group member sees the group's own
            EXPECT_EQ(data->m_pCount->text(), "6  records");
            // The time stamp shows whole.
            EXPECT_GT(data->m_pList->columnWidth(2),
                      data->m_pList->fontMetrics().horizontalAdvance(data->m_pList->topLevelItem(0)->text(2)));
            data->m_pDelete->click();
            // The deleted export disappears from the list as soon as the delete is confirmed.
            EXPECT_EQ(data->m_pList->topLevelItemCount(), 0);
            sheet.EndDialog(IDCANCEL);
        });
        m_doc->OnManageSummaryExport();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, "Confirm deletion of [Quarter] export data?");
    }
    // The delete on the data page removed the exported rows from EXPORT_DATA_TBL itself, not only
    // from the window.
    EXPECT_EQ(Rows(), 0);
}

// "&Open..." puts the opened list's tables after the selected row.
TEST_P(SummaryExportSheetTest, AnOpenedListGoesAfterTheSelectedRow) {
    {
        // The stored list holds the same paid table, but on the GROSS layer, so it can be told
        // apart from the net row already in the selected list.
        CSummExportList stored;
        stored.SetProject(m_doc->GetProject());
        stored.m_strName = "Opened";
        QSID gross = kPaid;
        SetIDLayer(gross, GROSS);
        stored.m_arrTableIds = {gross};
        stored.m_arrTableNames = {"Paid Loss"};
        ASSERT_EQ(stored.CreateSummExportList(), 1);
    }
    ASSERT_TRUE(Admin().Grant("Auto", 0, 7));  // the right the sheet asks before a list is opened
    MessageBoxScript boxes;
    ModalScript script;
    QStringList layers;
    script.Then<CSummaryDlgsPropSheet>([&layers](CSummaryDlgsPropSheet& sheet) {
        CSummExpListTblPage* page = TablePage(sheet);
        ASSERT_NE(page, nullptr);
        SelectPaid(*page);
        ASSERT_EQ(page->m_pSelected->topLevelItemCount(), 1);
        // The net row is selected so that the tables of the opened list are inserted after it.
        page->m_pSelected->topLevelItem(0)->setSelected(true);
        page->OnOpen();
        for (int i = 0; i < page->m_pSelected->topLevelItemCount(); ++i)
            layers << page->m_pSelected->topLevelItem(i)->text(1);
        sheet.EndDialog(IDCANCEL);
    });
    script.Then<CSelectSummExpListDlg>([](CSelectSummExpListDlg& dialog) {
        for (int i = 0; i < dialog.m_pLists->topLevelItemCount(); ++i)
            if (dialog.m_pLists->topLevelItem(i)->text(0) == "Opened")
                dialog.m_pLists->setCurrentItem(dialog.m_pLists->topLevelItem(i));
        dialog.m_pOpen->click();
    });
    m_doc->OnManageSummaryExport();
    EXPECT_TRUE(script.AllHandled());
    // The order Net then Gross shows that the opened list's table went after the selected row.
    EXPECT_EQ(layers, QStringList({"Net", "Gross"}));
    // If any box appears, its texts are printed to explain the failure.
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join(" | ").toStdString();
}

QS_INSTANTIATE_ENGINES(SummaryExportSheetTest);

}  // namespace
