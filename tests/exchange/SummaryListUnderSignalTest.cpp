// The summary export list's own question ("Delete this Summary Export
// List?", Yes its default) up on the embedded database when a logout's
// SIGTERM comes: nobody answered it, so the list stays in the database and
// in the window.
#include <QMessageBox>
#include <QTreeWidget>

#include <csignal>

#include "CProject.h"
#include "CProjectDoc.h"
#include "CSummExportList.h"
#include "DatabaseTestFixture.h"
#include "KernelGlobals.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "QuitOnSignals.h"
#include "SummaryExportSheet.h"
#include "TestDocumentServices.h"
#include "TestEnvironment.h"

using qs::test::DatabaseTest;

namespace {

class SummaryListUnderSignal : public DatabaseTest {};

TEST_P(SummaryListUnderSignal, ADeleteQuestionEndedBySigtermDeletesNothing) {
    qs::db::InstallProjectBinder();
    gSecAttribs = QSSecAttribs{};
    const QString login = AddAnalyst("ann", "Auto", "/Auto/East");
    qs::test::TestDocumentServices services;
    services.applicationMode = [] { return 1; };
    auto doc = std::make_unique<CProjectDoc>();
    services.Hand(*doc);
    std::uint16_t gen = 5, numExp = 3, firstYear = 2022, interval = 1, numDev = 3, firstAge = 12;
    PRDLENGTH len = PRD_YEAR, devLen = PRD_YEAR;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    ASSERT_EQ(doc->GetProject()->Create(gen, numExp, len, firstYear, interval, numDev, devLen, firstAge, c1, c2), 0);
    std::shared_ptr<IKDVDatabaseManager> manager = Connect(login);
    ASSERT_GE(doc->InitWithDatabaseManager(&manager), 0);
    {
        CSummExportList stored;
        stored.SetProject(doc->GetProject());
        stored.m_strName = "Quarter";
        stored.m_arrTableIds = {101000001};
        stored.m_arrTableNames = {"Paid Loss"};
        ASSERT_EQ(stored.CreateSummExportList(), 1);
    }

    // The program's own handling of the signals; the box is put up for real
    // (offscreen) and the signal comes while it waits for its answer.
    qs::fw::InstallQuitOnSignals();
    int shown = 0;
    const qs::fw::ShownBoxes boxes([&shown](QMessageBox&) {
        ++shown;
        ::raise(SIGTERM);
    });
    qs::fw::ModalScript script;
    int listed = -1;
    script.Then<CSelectSummExpListDlg>([&listed](CSelectSummExpListDlg& dialog) {
        ASSERT_EQ(dialog.m_pLists->topLevelItemCount(), 1);
        dialog.m_pLists->setCurrentItem(dialog.m_pLists->topLevelItem(0));
        dialog.OnDelete();
        listed = dialog.m_pLists->topLevelItemCount();
        dialog.EndDialog(IDCANCEL);
    });
    CSelectSummExpListDlg dialog(doc->GetProject(), true);
    dialog.DoModal();
    EXPECT_TRUE(script.AllHandled());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(listed, 1);

    CSummExportList still;
    still.SetProject(doc->GetProject());
    still.m_strName = "Quarter";
    EXPECT_EQ(still.FindSummExportListByName(), 1);
    EXPECT_GT(still.m_lSEL_ID, 0);
    doc.reset();
    gSecAttribs = QSSecAttribs{};
}

INSTANTIATE_TEST_SUITE_P(Embedded, SummaryListUnderSignal, ::testing::Values(qs::db::Engine::SQLite),
                         qs::test::EngineName);

}  // namespace
