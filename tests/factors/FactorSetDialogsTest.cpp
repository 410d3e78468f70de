// The factor set dialogs' checks, and the document's database seam: a
// refused binding or a failed store leaves the document as it was.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include "CDFLDoc.h"
#include "CFSLib.h"
#include "CKDVVantor.h"
#include "FactorLibraryServices.h"
#include "TestFactorLibraryServices.h"
#include "FactorSetDialogs.h"
#include "MessageBox.h"
#include "ModalScript.h"

namespace {

using qs::fw::MessageBoxScript;
using qs::fw::ModalScript;

// Runs the dialog, types the period count and presses OK once; returns the
// boxes it showed and whether it closed with OK.
std::pair<QStringList, bool> PressOk(CNewFactorSetDlg& dialog, const QString& periods, const QString& first = "12") {
    MessageBoxScript boxes;
    ModalScript script;
    script.Then([&](QDialog& d) {
        dialog.SetDlgItemText(CNewFactorSetDlg::IDC_NAME, QStringLiteral("Set"));
        dialog.SetDlgItemText(CNewFactorSetDlg::IDC_NUM_PERIODS, periods);
        dialog.SetDlgItemText(CNewFactorSetDlg::IDC_FIRST_PERIOD, first);
        dialog.OnOK();
        // If OnOK refused the input, the dialog is still visible with a result of 0, so it is
        // rejected here to let DoModal return; a refused entry therefore reads as not IDOK.
        if (d.isVisible() && d.result() == 0) d.reject();
    });
    // The scripted step runs while DoModal is running, with the live dialog as d, so the typed
    // fields and OnOK go through the dialog's real validation.
    const bool ok = dialog.DoModal() == IDOK;
    QStringList texts;
    // Only the text of each box shown during the run is kept, in the order shown.
    for (const auto& box : boxes.Boxes()) texts << box.text;
    return {texts, ok};
}

TEST(FactorSetDialogs, PeriodCountAndFirstPeriodAreChecked) {
    const QString outOfRange = QStringLiteral("The number of developments must be between 1 and 255.\n");
    struct Case {
        const char* periods;
        const char* first;
        bool ok;
        QString message;
    };
    // Each row gives the period count, the first period, whether OK should close the dialog, and
    // the single expected message. Here 255 and 1 are the accepted bounds and 256 and 0 fall just
    // outside. A count of -1 expects the negativity message rather than the range message, and a
    // first period of 0 is accepted.
    const Case cases[] = {
        {"255", "12", true, {}},
        {"1", "0", true, {}},
        {"256", "12", false, outOfRange},
        {"0", "12", false, outOfRange},
        {"-1", "12", false, QStringLiteral(" Number of development periods cannot be negative\n")},
        {"7", "-3", false, QStringLiteral(" First Devlopment period cannot be negative\n")},
    };
    for (const Case& c : cases) {
        // A fresh dialog for each row, so no typed text or result carries over between cases.
        CNewFactorSetDlg dialog(CNewFactorSetDlg::kNew);
        const auto [texts, ok] = PressOk(dialog, QString::fromLatin1(c.periods), QString::fromLatin1(c.first));
        EXPECT_EQ(ok, c.ok) << c.periods << " " << c.first;
        // An empty expected message means no box at all, not one empty box.
        EXPECT_EQ(texts, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.periods;
    }
}

TEST(FactorSetDialogs, NewModeWaitsForANameAndEditModeOffersTheApplyChoice) {
    CNewFactorSetDlg fresh(CNewFactorSetDlg::kNew);
    // OnInitDialog is called directly, without DoModal, so the initial control state can be
    // inspected.
    fresh.OnInitDialog();
    // With no name set, OK starts disabled and the apply-to choice stays hidden.
    EXPECT_FALSE(fresh.OkButton()->isEnabled());
    EXPECT_TRUE(fresh.GetDlgItem(CNewFactorSetDlg::IDC_APPLY)->isHidden());
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("New Factor Set"));

    CNewFactorSetDlg edit(CNewFactorSetDlg::kEdit);
    edit.m_strName = QStringLiteral("Industry");
    edit.m_PrdLength = PRD_HALFYEAR;
    edit.OnInitDialog();
    EXPECT_TRUE(edit.OkButton()->isEnabled());
    EXPECT_FALSE(edit.GetDlgItem(CNewFactorSetDlg::IDC_APPLY)->isHidden());
    // PRD_HALFYEAR set before init selects index 2 of the period-length combo.
    EXPECT_EQ(qobject_cast<QComboBox*>(edit.GetDlgItem(CNewFactorSetDlg::IDC_PERIOD_LENGTH))->currentIndex(), 2);
    // Edit mode starts with the to-selected option checked, which leaves m_bApplyToAll at 0.
    EXPECT_EQ(edit.IsDlgButtonChecked(CNewFactorSetDlg::IDC_TO_SELECTED), 1u);
    EXPECT_EQ(edit.m_bApplyToAll, 0);
}

TEST(FactorSetDialogs, ClearDialogStartsOnTheNamedSet) {
    CClearFactorSetsDlg named(QStringLiteral("Industry"));
    named.OnInitDialog();
    EXPECT_EQ(named.IsDlgButtonChecked(CClearFactorSetsDlg::IDC_TO_SELECTED), 1u);
    EXPECT_EQ(named.m_bApplyToAll, 0);
    // With an empty set name there is nothing selected to clear, so the dialog starts on
    // apply-to-all (1).
    CClearFactorSetsDlg unnamed(QString{});
    unnamed.OnInitDialog();
    EXPECT_EQ(unnamed.m_bApplyToAll, 1);
}

TEST(FactorSetDialogs, DecimalsAcceptZeroToSeven) {
    QWidget main;
    main.show();
    // The shown window is registered as the main window for these dialogs and unregistered at the
    // end, so the pointer does not outlive this stack object.
    qs::fw::SetMainWindow(&main);
    // 0 and 7 are the accepted bounds of the precision; 8, 15 and -1 must each be refused with one
    // box.
    for (const auto& [typed, ok] : std::vector<std::pair<const char*, bool>>{{"0", true}, {"7", true}, {"8", false}, {"15", false}, {"-1", false}}) {
        // Starts at 3 decimals, so an accepted entry must replace that value.
        CDFLDecimalsDlg dialog(3);
        MessageBoxScript boxes;
        ModalScript script;
        script.Then([&](QDialog& d) {
            dialog.SetDlgItemText(CDFLDecimalsDlg::IDC_DECIMALS, QString::fromLatin1(typed));
            dialog.OnOK();
            if (d.result() == 0) d.reject();
        });
        EXPECT_EQ(dialog.DoModal() == IDOK, ok) << typed;
        if (!ok) EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Precision out of range")}) << typed;
        else EXPECT_EQ(dialog.m_nDecimals, QString::fromLatin1(typed).toInt());
    }
    qs::fw::SetMainWindow(nullptr);
}

// A database store whose answers the test chooses.
class FakeStore : public qs::factors::IFactorLibraryStore {
public:
    // Returned from the binding call; any nonzero value makes the document refuse the manager.
    long bindResult = 0;
    bool insertOk = true, updateOk = true, storeOk = true;
    long InitProjectWithDBManager(CFSLib&, IKDVDatabaseManager*) override { return bindResult; }
    bool GetDFLfromDB(CFSLib&, const std::string&) override { return true; }
    bool LoadFactorSetsFromDB(CFSLib&, long) override { return true; }
    // The id 77 is written even when insertOk is false, so a document that keeps -1 after a failed
    // save shows it did not adopt the id.
    bool InsertDFLinDB(CFSLib&, long* id, long, const std::string&) override {
        *id = 77;
        return insertOk;
    }
    bool UpdateDFLinDB(CFSLib&, long, const std::string&) override { return updateOk; }
    bool StoreFactorSetsToDB(CFSLib&, long) override { return storeOk; }
    // Always grants the right, so rights checks never stop a save in these tests.
    bool CheckUserRight(int, int, int& answer) override {
        answer = 1;
        return true;
    }
    bool CleanupUdSdfsInEachFactorSet(CFSLib&, CProject*, bool& changed) override {
        changed = false;
        return true;
    }
    long LoggedInUserId() override { return 1; }
    long UserDefinedFactorObjects(IKDVDatabaseManager*, std::vector<std::vector<std::uint8_t>>& definitions) override {
        definitions.clear();
        return 1;
    }
};

class DatabaseSeamTest : public ::testing::Test {
protected:
    // The services read and write m_fileMode through the fixture, so tests can see the document
    // switch between file mode (1) and database mode (0).
    void SetUp() override {
        m_services.store = &m_store;
        m_services.fileMode = [this] { return m_fileMode; };
        m_services.setFileMode = [this](int mode) { m_fileMode = mode; };
    }
    FakeStore m_store;
    qs::test::TestFactorLibraryServices m_services;
    IKDVDatabaseManager m_manager;
    int m_fileMode = 1;
};

TEST_F(DatabaseSeamTest, RefusedBindingFailsAndHoldsNoManager) {
    CDFLDoc doc;
    doc.SetServices(&m_services);
    doc.m_bAutoDelete = FALSE;
    // A null manager is refused without any store call.
    EXPECT_NE(doc.AttachDatabaseManager(nullptr), 0);
    m_store.bindResult = -1;
    // With the store answering -1, binding fails, no manager is kept and the file mode stays 1.
    EXPECT_NE(doc.AttachDatabaseManager(&m_manager), 0);
    EXPECT_FALSE(doc.HasDBManager());
    EXPECT_EQ(m_fileMode, 1) << "still a file library";
    m_store.bindResult = 0;
    EXPECT_EQ(doc.AttachDatabaseManager(&m_manager), 0);
    EXPECT_TRUE(doc.HasDBManager());
    EXPECT_EQ(m_fileMode, 0);
}

TEST_F(DatabaseSeamTest, FailedStoreKeepsTheDocumentModifiedAndWithoutANewId) {
    CDFLDoc doc;
    doc.SetServices(&m_services);
    doc.m_bAutoDelete = FALSE;
    // Binding succeeds first so that the saves below reach the fake store.
    ASSERT_EQ(doc.AttachDatabaseManager(&m_manager), 0);
    doc.SetTitle(QStringLiteral("Auto"));
    doc.SetModifiedFlag(TRUE);
    m_store.storeOk = false;
    MessageBoxScript boxes;
    // The store call fails, so the document stays modified and its library id stays -1 even though
    // the fake insert wrote 77.
    EXPECT_FALSE(doc.SaveAsNewToDatabase());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetLibrary()->GetID(), -1);
    EXPECT_FALSE(doc.SaveToDatabase(true));
    EXPECT_TRUE(doc.IsModified());

    m_store.storeOk = true;
    // Once the store succeeds, the document clears its modified flag and takes id 77 from the
    // insert.
    EXPECT_TRUE(doc.SaveAsNewToDatabase());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetLibrary()->GetID(), 77) << "a second save can update the record";
}

TEST_F(DatabaseSeamTest, EmptyLibraryNameFailsBeforeAnyDatabaseCall) {
    CDFLDoc doc;
    doc.SetServices(&m_services);
    doc.m_bAutoDelete = FALSE;
    ASSERT_EQ(doc.AttachDatabaseManager(&m_manager), 0);
    // The fake's GetDFLfromDB would succeed, so a false result here comes from the document
    // rejecting the empty name itself.
    EXPECT_FALSE(doc.OnOpenDocument(QString()));
    EXPECT_EQ(doc.m_bOpened, 1);
}

}  // namespace
