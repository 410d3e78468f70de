// The number display of an open project with its sample, the default for
// new files, the read-only cell pattern; and the display selection that the
// navigator's View dialog opens for "Only selected tables".
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include <algorithm>

#include "CDisplayDefaults.h"
#include "CDisplaySelectionDlg.h"
#include "CFileDisplayOptionsDlg.h"
#include "CPrjSheetEnvironment.h"
#include "CProject.h"
#include "CWinApp.h"
#include "CWorkstationSetupDlg.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "TestDocumentServices.h"
#include "SmallViewDialogs.h"
#include "SpreadsheetControl.h"
#include "TestEnvironment.h"
#include "ViewSettings.h"

namespace {

using qs::fw::ModalScript;

class DisplayOptionsTest : public ::testing::Test {
protected:
    // Saves the shared sheet environment and view settings so TearDown can restore them, then
    // builds a fresh project; ASSERT_EQ stops the test unless Create returns 0.
    void SetUp() override {
        m_savedEnv = PrjSheetEnv();
        m_savedViews = qs::views::Settings();
        std::uint16_t gen = 5, numExp = 5, firstYear = 2001, interval = 1, numDev = 5, firstAge = 12;
        PRDLENGTH len = PRD_YEAR, devLen = PRD_YEAR;
        LAYERNAMES c1 = GROSS, c2 = ASSUMED;
        ASSERT_EQ(m_project.Create(gen, numExp, len, firstYear, interval, numDev, devLen, firstAge, c1, c2), 0);
        // A number format that shows what it was built from.
        PrjSheetEnv().buildNumberFormat = [](int negative, bool thousands, int decimals) {
            // Encodes the inputs into the format string so tests can read back the choices, e.g.
            // negative 1, thousands true and 0 decimals give "N110".
            return QStringLiteral("N%1%2%3").arg(negative).arg(thousands ? 1 : 0).arg(decimals);
        };
        // Each test gets its own directory, and the working directory points there, so the
        // defaults file that LoadDisplayDefaults reads later comes only from this test.
        m_dir = QString::fromStdString(qs::test::MakeTempDir("display"));
        PrjSheetEnv().workingDirectory = m_dir;
    }
    void TearDown() override {
        // Restoring the globals keeps one test's number format, directory and pattern from leaking
        // into the next.
        PrjSheetEnv() = m_savedEnv;
        qs::views::Settings() = m_savedViews;
        // The selection test installs a runner that captures this fixture, so it is cleared before
        // the fixture is gone.
        CViewSelectionDlg::DisplaySelectionRunner() = nullptr;
    }
    // Reads the number format of preview cell (1,1), which reflects the dialog's current choices.
    static QString SampleFormat(CFileDisplayOptionsDlg& d) {
        QString format;
        d.Preview()->SetActiveCell(1, 1);
        d.Preview()->GetNumberFormat(format);
        return format;
    }
    // qobject_cast yields nullptr if the control with that id is not a combo box.
    static QComboBox* List(CDialog& d, int id) { return qobject_cast<QComboBox*>(d.GetDlgItem(id)); }

    PrjSheetEnvironment m_savedEnv;
    qs::views::ViewSettings m_savedViews;
    CProject m_project;
    QString m_dir;
};

TEST_F(DisplayOptionsTest, TheSampleFollowsTheChoicesAndOkStoresThem) {
    m_project.SetNegSymbol("-", 1, 0);
    m_project.SetDecimals(0);
    // The first pass cancels and the second confirms, so both outcomes are checked against the
    // same starting values.
    for (bool ok : {false, true}) {
        CFileDisplayOptionsDlg dialog(&m_project);
        ModalScript script;
        script.Then<CFileDisplayOptionsDlg>([ok](CFileDisplayOptionsDlg& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("File Display Options"));
            EXPECT_EQ(SampleFormat(d), QStringLiteral("N110"));  // "-1.1", separator, 0 decimals
            QComboBox* decimals = List(d, CFileDisplayOptionsDlg::IDC_DECIMALS);
            // setCurrentIndex does not emit activated, which only fires for user picks, so the
            // signal is emitted by hand to make the dialog react.
            decimals->setCurrentIndex(2);
            emit decimals->activated(2);
            QComboBox* negative = List(d, CFileDisplayOptionsDlg::IDC_NEGATIVE);
            negative->setCurrentIndex(0);
            emit negative->activated(0);
            // Clicking turns the separator off, so with negative index 0 and 2 decimals the sample
            // becomes "N002".
            qobject_cast<QCheckBox*>(d.GetDlgItem(CFileDisplayOptionsDlg::IDC_USE_THOUSANDS))->click();
            EXPECT_EQ(SampleFormat(d), QStringLiteral("N002"));
            QComboBox* symbol = List(d, CFileDisplayOptionsDlg::IDC_CURRENCY_SYMBOL);
            emit symbol->activated(1);
            EXPECT_EQ(d.m_display.currencySymbol, QStringLiteral("\u00A3"));
            ok ? d.OnOK() : d.OnCancel();
        });
        // DoModal returns the code of whichever button ended the script step.
        EXPECT_EQ(dialog.DoModal(), ok ? IDOK : IDCANCEL);
        short decimals = 0;
        m_project.GetDecimals(decimals);
        std::string negative, symbol;
        int leading = 0, red = 0, position = 0;
        m_project.GetNegSymbol(negative, leading, red);
        m_project.GetCurrencySymbol(symbol, position);
        // After Cancel the project still holds the 0 decimals and "-" set above; after OK it holds
        // the dialog's choices.
        EXPECT_EQ(decimals, ok ? 2 : 0);
        EXPECT_EQ(negative, ok ? "" : "-");  // "(1.1)" is kept as no symbol
        EXPECT_EQ(symbol == "\u00A3", ok);
    }
}

TEST_F(DisplayOptionsTest, DefaultIsKeptForNewFilesOnlyWhenConfirmed) {
    CWinApp app{"Quillstone"};
    // IDNO comes first, so the IDYES pass is checked against settings the first pass must not have
    // written.
    for (int answer : {int(IDNO), int(IDYES)}) {
        // Answers each message box with the given code and records it, so the confirmation can be
        // counted and read.
        qs::fw::MessageBoxScript boxes{answer};
        CFileDisplayOptionsDlg dialog(&m_project);
        ModalScript script;
        script.Then<CFileDisplayOptionsDlg>([](CFileDisplayOptionsDlg& d) {
            List(d, CFileDisplayOptionsDlg::IDC_NEGATIVE)->setCurrentIndex(0);  // "(1.1)"
            List(d, CFileDisplayOptionsDlg::IDC_DECIMALS)->setCurrentIndex(3);
            // OnDefault asks for confirmation; the later OnCancel shows that a confirmed default
            // is stored even when the dialog itself is cancelled.
            d.OnDefault();
            d.OnCancel();
        });
        dialog.DoModal();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text,
                  QStringLiteral("Do you want to change default for display options?\nThis change will only affect all "
                                 "new files. It will\nnot affect the current file."));
        CDisplaySettings stored;
        const bool hasFile = qs::project::LoadDisplayDefaults(m_dir, stored);
        const QString negativeSymbol = app.GetProfileString("Settings", "Negative Symbol", "none");
        // Declining must write neither the defaults file nor the profile, so the lookup falls back
        // to "none".
        if (answer == IDNO) {
            EXPECT_FALSE(hasFile);
            EXPECT_EQ(negativeSymbol, QStringLiteral("none"));
            continue;
        }
        // The "(1.1)" choice is stored as an empty negative symbol with position and red both 0.
        EXPECT_EQ(negativeSymbol, QString());
        EXPECT_EQ(app.GetProfileInt("Settings", "Negative Position", -1), 0);
        EXPECT_EQ(app.GetProfileInt("Settings", "Negative Red", -1), 0);
        EXPECT_EQ(app.GetProfileInt("Settings", "Decimals", -1), 3);
        EXPECT_EQ(app.GetProfileInt("Settings", "Thousand Separator", -1), int(','));
        EXPECT_EQ(app.GetProfileInt("Settings", "Decimal Separator", -1), int('.'));
        ASSERT_TRUE(hasFile);  // the set-up sheet of a new project starts from it
        EXPECT_EQ(stored.negativeFormat, 0);
        EXPECT_EQ(stored.decimals, 3);
    }
    // The open project is not changed by the default.
    short decimals = 0;
    m_project.GetDecimals(decimals);
    // Only the defaults changed, so the open project's decimals must differ from the 3 just
    // stored.
    EXPECT_NE(decimals, 3);
}

// A pipe named like the defaults file (the set-up sheet reads it at
// start-up) is refused at once and leaves the settings as they were: the
// program waited for a writer.
TEST_F(DisplayOptionsTest, APipeNamedLikeTheDefaultsIsRefusedAtOnce) {
    CDisplaySettings settings;
    // 7 is a sentinel: if the refused load touched the settings it would no longer be 7.
    settings.decimals = 7;
    // Starts true so that false proves LoadDisplayDefaults itself reported failure.
    bool loaded = true;
    EXPECT_TRUE(qs::test::ReturnsBesideAPipe((m_dir + "/display.def").toStdString(),
                                             [&] { loaded = qs::project::LoadDisplayDefaults(m_dir, settings); }));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(settings.decimals, 7);
}

TEST_F(DisplayOptionsTest, ReadOnlyBackgroundBecomesTheApplicationsPattern) {
    int kept = -1;
    qs::test::TestDocumentServices program;
    program.setReadOnlyPattern = [&](int pattern, std::uint32_t, std::uint32_t background) {
        kept = pattern;
        // The pattern dialog step below sets this green background, so the callback sees exactly
        // that value.
        EXPECT_EQ(background, 0x00FF00u);
    };
    // The services object is passed in so the read-only pattern reaches the callback above rather
    // than a real application.
    CFileDisplayOptionsDlg dialog(&m_project, true, &program);
    ModalScript script;
    script.Then<CFileDisplayOptionsDlg>([](CFileDisplayOptionsDlg& d) {
        // A selection at (2,2) is set first so the test can check it survives the pattern dialog.
        d.Preview()->SetSelection(2, 2, 2, 2);
        d.Preview()->SetActiveCell(2, 2);
        d.OnReadOnlyBackground();
        int row = 0, col = 0;
        d.Preview()->GetActiveCell(row, col);
        EXPECT_EQ(row, 2);  // the selection comes back
        d.OnCancel();
    });
    // This step handles the pattern dialog opened from OnReadOnlyBackground in the step above.
    script.Then<CSpreadsheetPatternDlg>([](CSpreadsheetPatternDlg& p) {
        p.m_nPattern = 2;
        p.m_nBackground = 0x00FF00;
        // Pushes the members into the controls so OnOK keeps pattern 2 and the green background.
        p.UpdateData(FALSE);
        p.OnOK();
    });
    dialog.DoModal();
    EXPECT_TRUE(script.AllHandled());
    EXPECT_EQ(kept, 2);
    // The chosen pattern must land in both the application callback and the shared view settings.
    EXPECT_EQ(qs::views::Settings().pattern, 2);
    EXPECT_EQ(qs::views::Settings().patternBg, 0x00FF00u);
}

// The objects the navigator shows under node with "Only selected tables".
std::vector<QSID> ShownUnder(const CProject& p, QSID node) {
    QSStringArray names;
    QSIDArray ids;
    // The numeric arguments select the navigator's filtered listing; only the ids are returned.
    p.GetNodeObjects(node, names, ids, 0, 0, 1, 1, 1);
    return ids;
}

TEST_F(DisplayOptionsTest, SelectionFromTheViewDialogFiltersTheNavigator) {
    // Lets the View dialog's Select button open the display selection for this fixture's project.
    CViewSelectionDlg::DisplaySelectionRunner() = [this](CWnd* parent) {
        qs::project::RunDisplaySelection(&m_project, parent);
    };
    QSID node = 0, chosen = 0;
    CViewSelectionDlg view;
    ModalScript script;
    script.Then<CViewSelectionDlg>([](CViewSelectionDlg& v) {
        // Select stays disabled until choice 4 is picked.
        EXPECT_FALSE(v.SelectButton()->isEnabled());
        v.Choice(4)->click();
        ASSERT_TRUE(v.SelectButton()->isEnabled());
        v.SelectButton()->click();
        v.OnOK();
    });
    script.Then<CDisplaySelectionDlg>([&](CDisplaySelectionDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Display Selection Settings"));
        QTreeWidgetItem* root = d.Tree()->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->text(0), QStringLiteral("Input Data"));
        // The first group with two objects or more.
        for (int i = 0; i < root->childCount() && node == 0; ++i) {
            d.Tree()->setCurrentItem(root->child(i));
            if (d.Grid()->count() >= 2) node = d.SelectedNode();
        }
        ASSERT_NE(node, 0);
        QStringList names;
        for (int r = 0; r < d.Grid()->count(); ++r) names << d.Grid()->item(r)->text();
        QStringList sorted = names;
        // Comparing as std::string gives byte order, so the grid must list names in that exact
        // order.
        std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
            return a.toStdString() < b.toStdString();
        });
        EXPECT_EQ(names, sorted);
        // Checked twice, listed once.
        d.Grid()->item(1)->setCheckState(Qt::Checked);
        d.OnObjectChecked(1, true);
        // m_rows pairs each grid row with its object id; first is the id kept for the checks after
        // the dialog.
        chosen = d.m_rows[1].first;
        EXPECT_EQ(std::count(d.m_showList.begin(), d.m_showList.end(), chosen), 1);
        // Select All then Unselect All leave the group empty; check the one again.
        d.SelectAll(true);
        EXPECT_EQ(d.m_showList.size(), std::size_t(d.Grid()->count()));
        d.SelectAll(false);
        EXPECT_TRUE(d.m_showList.empty());
        // No OnObjectChecked call follows, so the final show list holding chosen proves the
        // check-state change alone re-adds it.
        d.Grid()->item(1)->setCheckState(Qt::Checked);
        // Another category has its own tree.
        d.Categories()->setCurrentIndex(1);
        EXPECT_EQ(d.Tree()->topLevelItem(0)->text(0), QStringLiteral("Exhibits"));
        d.OnOK();
    });
    ASSERT_EQ(view.DoModal(), IDOK);
    EXPECT_TRUE(script.AllHandled());
    // OK with choice 4 leaves the View dialog in selected-only mode.
    EXPECT_EQ(view.m_bSelectedOnly, 1);
    QSIDArray shown;
    m_project.GetShowItems(shown);
    EXPECT_EQ(shown, QSIDArray{chosen});
    // The navigator under the chosen group now lists only the one checked object.
    EXPECT_EQ(ShownUnder(m_project, node), std::vector<QSID>{chosen});

    // Cancel keeps the list as it was.
    ModalScript cancel;
    // Unselect All followed by Cancel must not clear the saved list.
    cancel.Then<CDisplaySelectionDlg>([](CDisplaySelectionDlg& d) {
        d.SelectAll(false);
        d.OnCancel();
    });
    // Runs the selection directly with no parent window, without the View dialog.
    qs::project::RunDisplaySelection(&m_project, nullptr);
    m_project.GetShowItems(shown);
    EXPECT_EQ(shown, QSIDArray{chosen});
}

}  // namespace
