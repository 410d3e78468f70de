// The page setup dialog: its four tabs show the settings they open on,
// write every change straight into the edited page setup, refuse margins
// and scales that are no valid number, and store or take the user's
// defaults.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "CPageSetupDlg.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "PrintTestSupport.h"
#include "TestEnvironment.h"

namespace {

// Each test gets a fresh temporary directory and print context, and m_boxes collects the message
// boxes the dialogs raise so tests can count and read their texts.
class PageSetupDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The context is reset against this new directory before every test, so no test starts
        // from another test's context.
        m_dir = qs::test::MakeTempDir("pagesetupdlg");
        qs::test::ResetPrintContext(m_context, m_dir);
    }
    // Selecting all before typing makes the keys replace the whole field instead of appending.
    // Sending real key clicks instead of calling setText runs the field's key handling and edit
    // signals as a user's typing would.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    std::string m_dir;
    qs::test::TestPrintContext m_context;
    qs::fw::MessageBoxScript m_boxes;
};

TEST_F(PageSetupDlgTest, TheFourTabsShowTheSettingsTheyOpenOn) {
    // A null list means no extra field names; the Insert Field test passes a list and sees its
    // names after the built-in ones.
    CEditPageSetup setup(static_cast<const QStringList*>(nullptr));
    setup.SetContext(&m_context);
    setup.m_nGraphsPerPage = 2;
    setup.m_dLeftMargin = 1.25;
    // Orientation 0 is shown as landscape: the landscape button is checked, and clicking it in the
    // next test stores 0.
    setup.m_nOrientation = 0;
    setup.m_nArrayPresentation = 2;
    // Index 1 of m_pEdits is the title row, so "&[Table Name]" appears in its middle edit,
    // m_pEdits[1][1].
    setup.m_TitleStrings = {"Left", "&[Table Name]", "Right"};
    // A series count of 5 by rows shows "5" in the number box with the rows button m_pBy[0]
    // checked, and series choice 0 shows as "First".
    setup.m_nSeriesByRows = 5;
    setup.m_nSeriesChoice = 0;
    CPageSetupDlg dialog(setup);
    CPageSetupTabCtrl* tabs = dialog.Tabs();
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Layout"));
    EXPECT_EQ(tabs->tabText(3), QStringLiteral("Graphs"));
    EXPECT_EQ(tabs->ShownPage(), 0);
    const CPageSetupLayoutPage* layout = tabs->m_pLayout;
    EXPECT_EQ(layout->m_pScaling->currentText(), QStringLiteral("Number of graphs per page"));
    EXPECT_EQ(layout->m_pGraphs->currentText(), QStringLiteral("2"));
    EXPECT_EQ(layout->m_pMargins[1]->text(), QStringLiteral("1.25"));
    EXPECT_TRUE(layout->m_pLandscape->isChecked());
    EXPECT_TRUE(layout->m_pPresentation[2]->isChecked());
    EXPECT_EQ(tabs->m_pTitles->m_pEdits[1][1]->toPlainText(), QStringLiteral("&[Table Name]"));
    // These font texts come from the setup's own defaults; the test sets no fonts.
    EXPECT_EQ(tabs->m_pFonts->m_pDescriptions[0]->text(), QStringLiteral("Arial, 10pt"));
    EXPECT_EQ(tabs->m_pFonts->m_pDescriptions[2]->text(), QStringLiteral("Arial, 12pt, bold"));
    EXPECT_EQ(tabs->m_pGraphs->m_pSeries->currentText(), QStringLiteral("First"));
    EXPECT_TRUE(tabs->m_pGraphs->m_pBy[0]->isChecked());
    EXPECT_EQ(tabs->m_pGraphs->m_pNumber->text(), QStringLiteral("5"));
    // Nothing changed yet: nothing to save.
    EXPECT_FALSE(dialog.m_pSave->isEnabled());
}

// Each control writes into the setup as soon as it changes, and the first change enables Save.
TEST_F(PageSetupDlgTest, ChangesGoStraightIntoTheSettingsAndEnableSave) {
    CEditPageSetup setup(static_cast<const QStringList*>(nullptr));
    setup.SetContext(&m_context);
    CPageSetupDlg dialog(setup);
    CPageSetupTabCtrl* tabs = dialog.Tabs();
    // m_pMargins runs top, left, bottom, right, so edit 0 sets the top margin to 1.5.
    Type(tabs->m_pLayout->m_pMargins[0], QStringLiteral("1.5"));
    EXPECT_EQ(setup.m_dTopMargin, 1.5);
    EXPECT_TRUE(dialog.m_pSave->isEnabled());
    tabs->m_pLayout->m_pLandscape->click();
    EXPECT_EQ(setup.m_nOrientation, 0);
    // A newline in the edit is stored as "\r\n" in the footer string, as the next check shows.
    tabs->m_pTitles->m_pEdits[2][2]->setPlainText(QStringLiteral("Page &[Page]\nof the review"));
    EXPECT_EQ(setup.m_FooterStrings[2], "Page &[Page]\r\nof the review");
    // Mode 4 is manual percent scaling: choosing it sets the scale to 100 and turns manual scaling
    // on, and typing 80 then stores 80.
    tabs->m_pLayout->ChooseMode(4);
    EXPECT_EQ(setup.m_nScalePercent, 100);
    EXPECT_EQ(setup.m_bManualScale, 1);
    Type(tabs->m_pLayout->m_pPercent, QStringLiteral("80"));
    EXPECT_EQ(setup.m_nScalePercent, 80);
    // Back where it started: nothing to save again.
    CEditPageSetup opening(static_cast<const QStringList*>(nullptr));
    opening.SetContext(&m_context);
    // Save follows a comparison with the settings the dialog opened on. Assigning a freshly built
    // setup back and refreshing the controls makes them equal again, so Save turns off.
    setup = opening;
    dialog.UpdateControls();
    EXPECT_FALSE(dialog.m_pSave->isEnabled());
}

TEST_F(PageSetupDlgTest, AMarginOrScaleThatIsNoNumberIsNotTakenAndSaveSaysWhy) {
    CEditPageSetup setup(static_cast<const QStringList*>(nullptr));
    setup.SetContext(&m_context);
    const double before = setup.m_dBottomMargin;
    int result = 0;
    qs::fw::ModalScript script;
    // The handler runs against the dialog once DoModal below shows it, and its last Save click
    // ends DoModal with IDOK.
    script.Then<CPageSetupDlg>([&](CPageSetupDlg& dialog) {
        CPageSetupLayoutPage* layout = dialog.Tabs()->m_pLayout;
        // "1,5x" is no number, so the bottom margin keeps its old value. Because that field is
        // refused, even the later landscape change leaves Save off.
        Type(layout->m_pMargins[2], QStringLiteral("1,5x"));
        EXPECT_FALSE(dialog.m_pSave->isEnabled());  // not taken: nothing changed
        layout->m_pLandscape->click();
        // Still not: the field says why.
        EXPECT_FALSE(dialog.m_pSave->isEnabled());
        EXPECT_TRUE(layout->m_pMarginReason->isVisibleTo(&dialog));
        EXPECT_TRUE(layout->m_pMarginReason->text().contains(QStringLiteral("margin in inches")));
        // Save through Enter while a field is refused raises the first message box, which explains
        // "margin in inches", and the dialog stays open.
        dialog.OnOK();  // Enter in a page: refused, the dialog stays open
        EXPECT_TRUE(dialog.isVisible());
        Type(layout->m_pMargins[2], QStringLiteral("0.5"));
        EXPECT_FALSE(layout->m_pMarginReason->isVisibleTo(&dialog));
        layout->ChooseMode(4);
        // 70000 is over the scale limit, so Save raises the second box, which names 65535, and the
        // dialog stays open. 90 is then taken and saves.
        Type(layout->m_pPercent, QStringLiteral("70000"));
        dialog.m_pSave->click();
        EXPECT_TRUE(dialog.isVisible());
        Type(layout->m_pPercent, QStringLiteral("90"));
        dialog.m_pSave->click();
    });
    CPageSetupDlg dialog(setup);
    result = int(dialog.DoModal());
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(m_boxes.Count(), 2u);
    EXPECT_TRUE(m_boxes.Texts().at(0).contains(QStringLiteral("margin in inches")));
    EXPECT_TRUE(m_boxes.Texts().at(1).contains(QStringLiteral("65535")));
    EXPECT_NE(setup.m_dBottomMargin, before);
    EXPECT_EQ(setup.m_dBottomMargin, 0.5);
    EXPECT_EQ(setup.m_nScalePercent, 90);
}

// Margins that leave no room on the page (a 20-inch left margin) are not
// saved: the reason stands beside the margins, naming the pair and the
// page, and Save stays off until the room comes back.
TEST_F(PageSetupDlgTest, MarginsThatLeaveNoRoomToPrintAreRefusedWithTheReason) {
    CEditPageSetup setup(static_cast<const QStringList*>(nullptr));
    setup.SetContext(&m_context);
    // Orientation 1 is portrait, so the widths checked here are portrait ones.
    setup.m_nOrientation = 1;
    CPageSetupDlg dialog(setup);
    CPageSetupLayoutPage* layout = dialog.Tabs()->m_pLayout;
    const QSizeF paper = CPageSetupLayoutPage::PaperInches();
    struct Case {
        const char* what;
        int edit;  // top, left, bottom, right
        double inches;
        const char* reason;
    };
    // For the second case, the right margin is width − 0.5 while the left is back at 0.75, which
    // needs width + 0.25 inches. For the third case, a bottom margin equal to the paper height
    // plus any top margin exceeds the height.
    const Case cases[] = {
        {"left", 1, 20.0, "left and right margins"},
        {"right, with the left back", 3, paper.width() - 0.5, "left and right margins"},
        {"bottom", 2, paper.height(), "top and bottom margins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layout->Refresh();
        Type(layout->m_pMargins[c.edit], QString::number(c.inches));
        EXPECT_FALSE(dialog.m_pSave->isEnabled());
        EXPECT_TRUE(layout->m_pMarginReason->isVisibleTo(&dialog));
        EXPECT_TRUE(layout->m_pMarginReason->text().contains(QString::fromLatin1(c.reason)))
            << layout->m_pMarginReason->text().toStdString();
        // InvalidEdit names the refused field. Typing 0.75 into it clears both the reason and
        // InvalidEdit.
        EXPECT_EQ(layout->InvalidEdit(), layout->m_pMargins[c.edit]);
        Type(layout->m_pMargins[c.edit], QStringLiteral("0.75"));
        EXPECT_FALSE(layout->m_pMarginReason->isVisibleTo(&dialog));
        EXPECT_EQ(layout->InvalidEdit(), nullptr);
    }
    // The page turned: a left margin too wide for the portrait width fits
    // across the landscape page.
    Type(layout->m_pMargins[1], QString::number(paper.width() - 0.5));
    EXPECT_TRUE(layout->m_pMarginReason->isVisibleTo(&dialog));
    layout->m_pLandscape->click();
    EXPECT_FALSE(layout->m_pMarginReason->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.m_pSave->isEnabled());
}

// Settings that cannot print are no defaults either: while a margin is
// refused "Save as Default" is off and stores nothing, so later page
// setups cannot start from them; "Use Default" stays the way back.
TEST_F(PageSetupDlgTest, SaveAsDefaultFollowsTheRefusalOfAMargin) {
    CEditPageSetup setup(static_cast<const QStringList*>(nullptr));
    setup.SetContext(&m_context);
    setup.m_nOrientation = 1;
    // A copy of the opening settings, so the end of the test can show that the stored defaults
    // differ from them.
    const CEditPageSetup before = setup;
    int result = 0;
    qs::fw::ModalScript script;
    script.Then<CPageSetupDlg>([&](CPageSetupDlg& dialog) {
        CPageSetupLayoutPage* layout = dialog.Tabs()->m_pLayout;
        Type(layout->m_pMargins[1], QStringLiteral("20"));
        EXPECT_TRUE(layout->m_pMarginReason->isVisible());
        EXPECT_FALSE(dialog.m_pSave->isEnabled());
        EXPECT_FALSE(dialog.m_pSaveDefault->isEnabled());
        EXPECT_TRUE(dialog.m_pUseDefault->isEnabled());
        // A click on the disabled button does nothing. The direct call then stands for a keyboard
        // shortcut, and it must still write no defaults file.
        QTest::mouseClick(dialog.m_pSaveDefault, Qt::LeftButton);
        dialog.OnSaveAsDefault();  // a shortcut that reached it anyway
        EXPECT_FALSE(QFile::exists(setup.DefaultsPath()));
        // A margin that is no number at all is refused the same way.
        Type(layout->m_pMargins[1], QStringLiteral("1x"));
        EXPECT_FALSE(dialog.m_pSaveDefault->isEnabled());
        Type(layout->m_pMargins[1], QStringLiteral("1.5"));
        EXPECT_FALSE(layout->m_pMarginReason->isVisible());
        EXPECT_TRUE(dialog.m_pSaveDefault->isEnabled());
        QTest::mouseClick(dialog.m_pSaveDefault, Qt::LeftButton);
        EXPECT_TRUE(QFile::exists(setup.DefaultsPath()));
        QTest::mouseClick(dialog.m_pSave, Qt::LeftButton);
    });
    CPageSetupDlg dialog(setup);
    result = int(dialog.DoModal());
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_boxes.Count(), 0u);
    // Built from the context, this setup carries the defaults just saved, with its left margin at
    // 1.5.
    const CEditPageSetup stored(m_context);
    EXPECT_EQ(stored.m_dLeftMargin, 1.5);
    EXPECT_FALSE(stored == before);
}

TEST_F(PageSetupDlgTest, TheTablesPerPageBoxKeepsOneDigitAndNoZero) {
    CEditPageSetup setup(static_cast<const QStringList*>(nullptr));
    setup.SetContext(&m_context);
    CPageSetupDlg dialog(setup);
    CPageSetupLayoutPage* layout = dialog.Tabs()->m_pLayout;
    // Mode 5 is tables per page: choosing it sets one table per page and a new page for each part.
    layout->ChooseMode(5);
    EXPECT_EQ(setup.m_nTablesPerPage, 1);
    EXPECT_EQ(setup.m_bNewPageEachPart, 1);
    layout->m_pTablesPerPage->setFocus();
    // The cursor goes after the existing "1", so typing 5 would make "15". The box keeps one
    // digit, so the field reads "5" and the setup stores 5.
    layout->m_pTablesPerPage->end(false);
    QTest::keyClicks(layout->m_pTablesPerPage, QStringLiteral("5"));  // "15"
    EXPECT_EQ(layout->m_pTablesPerPage->text(), QStringLiteral("5"));
    EXPECT_EQ(setup.m_nTablesPerPage, 5);
    layout->m_pTablesPerPage->selectAll();
    // 0 is refused and the field falls back to 1, so a page always holds at least one table.
    QTest::keyClicks(layout->m_pTablesPerPage, QStringLiteral("0"));
    EXPECT_EQ(layout->m_pTablesPerPage->text(), QStringLiteral("1"));
    EXPECT_EQ(setup.m_nTablesPerPage, 1);
}

TEST_F(PageSetupDlgTest, SaveAsDefaultStoresTheSettingsAndUseDefaultTakesThemBack) {
    CEditPageSetup setup(static_cast<const QStringList*>(nullptr));
    setup.SetContext(&m_context);
    setup.m_nKeyValue = 7;
    CPageSetupDlg dialog(setup);
    // No defaults file: Use Default keeps the settings, and afterwards they
    // are the defaults.
    setup.m_dRightMargin = 2.0;
    dialog.UpdateControls();
    EXPECT_TRUE(dialog.m_pUseDefault->isEnabled());
    dialog.m_pUseDefault->click();
    EXPECT_EQ(setup.m_dRightMargin, 2.0);
    EXPECT_FALSE(dialog.m_pUseDefault->isEnabled());
    EXPECT_FALSE(dialog.m_pSaveDefault->isEnabled());

    // Any change away from the defaults turns Save as Default on again.
    Type(dialog.Tabs()->m_pLayout->m_pMargins[3], QStringLiteral("0.4"));
    EXPECT_TRUE(dialog.m_pSaveDefault->isEnabled());
    dialog.m_pSaveDefault->click();
    const CEditPageSetup stored(m_context);
    EXPECT_TRUE(stored == setup);
    // Use Default brings back the stored 0.4 over the typed 3, both in the setup and in the margin
    // field.
    Type(dialog.Tabs()->m_pLayout->m_pMargins[3], QStringLiteral("3"));
    dialog.m_pUseDefault->click();
    EXPECT_EQ(setup.m_dRightMargin, 0.4);
    EXPECT_EQ(dialog.Tabs()->m_pLayout->m_pMargins[3]->text(), QStringLiteral("0.4"));
    // The key value of 7 survives Use Default: loading the defaults does not overwrite it.
    EXPECT_EQ(setup.m_nKeyValue, 7u);  // the key is the owner's, not the defaults'
}

TEST_F(PageSetupDlgTest, TheGraphsTabSwitchesBetweenDefaultViewAndChosenSeries) {
    CEditPageSetup setup(static_cast<const QStringList*>(nullptr));
    setup.SetContext(&m_context);
    CPageSetupDlg dialog(setup);
    CPageSetupGraphsPage* graphs = dialog.Tabs()->m_pGraphs;
    // Entry 2, "Last", stores series choice 1 and sets the graph page marker to −2.
    graphs->m_pSeries->setCurrentIndex(2);  // "Last"
    graphs->OnSeriesChanged();
    EXPECT_EQ(setup.m_nSeriesChoice, 1);
    EXPECT_EQ(setup.m_nGraphPageMarker, -2);
    Type(graphs->m_pNumber, QStringLiteral("4"));
    // Checking columns stores the typed 4 as the column count and disables the default-view
    // button.
    graphs->m_pBy[1]->click();
    EXPECT_EQ(setup.m_nSeriesByColumns, 4);
    EXPECT_FALSE(graphs->m_pDefaultView->isEnabled());
    // Unchecking the only checked button goes back to the default view. Each count is then stored
    // as −4, keeping the number with its sign flipped.
    graphs->m_pBy[1]->click();  // the last one unchecked: back to the default view
    EXPECT_TRUE(graphs->m_pDefaultView->isChecked());
    EXPECT_EQ(setup.m_nSeriesByRows, -4);
    EXPECT_EQ(setup.m_nSeriesByColumns, -4);
    EXPECT_EQ(setup.m_nSeriesByDiagonals, -4);
    // The series choice makes the layout open on graphs per page next time.
    CPageSetupDlg again(setup);
    // Because a series is chosen, a dialog opened on these settings starts on scaling entry 6,
    // "Number of graphs per page".
    EXPECT_EQ(again.Tabs()->m_pLayout->m_pScaling->currentIndex(), 6);
}

TEST_F(PageSetupDlgTest, InsertFieldPutsTheChosenFieldIntoTheEditLastVisited) {
    const QStringList names{QStringLiteral("Company Name"), QStringLiteral("--"), QStringLiteral("Print Date")};
    CEditPageSetup setup(&names);
    setup.SetContext(&m_context);
    CPageSetupDlg dialog(setup);
    CPageSetupTitlesPage* titles = dialog.Tabs()->m_pTitles;
    dialog.show();
    dialog.Tabs()->ShowPage(1);
    // Insert Field stays off until a title, header or footer edit has had focus; processEvents
    // delivers that focus change.
    EXPECT_FALSE(titles->m_pInsertField->isEnabled());
    QPlainTextEdit* titleLeft = titles->m_pEdits[1][0];
    titleLeft->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(titles->m_pInsertField->isEnabled());
    QStringList listed;
    qs::fw::ModalScript script;
    script.Then<CInsertFieldDlg>([&](CInsertFieldDlg& field) {
        for (int i = 0; i < field.m_pList->count(); ++i) listed << field.m_pList->item(i)->text();
        // Row 4 is the "--" entry from the given names: three built-in fields come first, then the
        // list passed to the setup.
        field.m_pList->setCurrentRow(4);  // the separator: refused, the dialog stays
        field.OnOK();
        EXPECT_TRUE(field.isVisible());
        // Row 1, "Table Name", is inserted as "&[Table Name]" into the last edit visited, the left
        // title, so it lands in m_TitleStrings[0].
        field.m_pList->setCurrentRow(1);
        field.OnOK();
    });
    titles->OnInsertField();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Layer"), QStringLiteral("Table Name"), QStringLiteral("Table ID"),
                                   QStringLiteral("Company Name"), QStringLiteral("--"), QStringLiteral("Print Date")}));
    EXPECT_EQ(setup.m_TitleStrings[0], "&[Table Name]");
}

TEST_F(PageSetupDlgTest, EnterInAPageEndsTheDialogWithSave) {
    CEditPageSetup setup(static_cast<const QStringList*>(nullptr));
    setup.SetContext(&m_context);
    qs::fw::ModalScript script;
    // Return in a page's field ends the whole dialog with IDOK, and the typed top margin of 2 is
    // kept.
    script.Then<CPageSetupDlg>([](CPageSetupDlg& dialog) {
        QLineEdit* margin = dialog.Tabs()->m_pLayout->m_pMargins[0];
        margin->setFocus();
        margin->selectAll();
        QTest::keyClicks(margin, QStringLiteral("2"));
        QTest::keyClick(margin, Qt::Key_Return);
    });
    CPageSetupDlg dialog(setup);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(setup.m_dTopMargin, 2.0);
}

}  // namespace
