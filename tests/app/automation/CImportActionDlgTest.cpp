// The import action question on its own: what it offers for each stored
// action, Skip File against apply-to-all, its help, and that a question
// nobody answered never reads as Continue.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "MessageBox.h"
#include "ModalScript.h"
#include "automation/CImportActionDlg.h"

namespace {

// Click casts the control to QAbstractButton, so it suits only button, check box and radio ids;
// click() emits the same signals a person's click would.
bool Enabled(CImportActionDlg& d, int id) { return d.GetDlgItem(id)->isEnabled(); }
void Click(CImportActionDlg& d, int id) { static_cast<QAbstractButton*>(d.GetDlgItem(id))->click(); }

TEST(ImportActionDialog, OffersTheStoredActionAndAppendDiagonalOnlyPreselected) {
    for (int action : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(action);
        CImportActionDlg dialog;
        dialog.m_strMessage = "Auto.qs5\nFile already exists.";
        dialog.m_nAction = action;
        qs::fw::ModalScript script;
        script.Then<CImportActionDlg>([action](CImportActionDlg& d) {
            // Only stored actions 1 to 3 are preselected as given; 0 and the out-of-range 7 both
            // fall back to the first radio, so action 7 gives expected 0 and Add checked.
            const int expected = action >= 1 && action <= 3 ? action : 0;
            const int radios[] = {CImportActionDlg::IDC_ADD, CImportActionDlg::IDC_REPLACE,
                                  CImportActionDlg::IDC_CLEAR_AND_REPLACE, CImportActionDlg::IDC_APPEND_DIAGONAL};
            for (int a = 0; a < 4; ++a) {
                EXPECT_EQ(d.IsDlgButtonChecked(radios[a]) != 0, a == expected) << a;
                // Append Diagonal is enabled only when it is the expected action, and the other
                // three only when it is not: action 3 leaves radio 3 alone enabled, action 0
                // enables radios 0 to 2 and disables 3.
                EXPECT_EQ(Enabled(d, radios[a]), (a == 3) == (expected == 3)) << a;
            }
            EXPECT_EQ(d.GetDlgItemText(CImportActionDlg::IDC_MESSAGE), "Auto.qs5\nFile already exists.");
            EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
            Click(d, CImportActionDlg::IDC_CONTINUE);
        });
        dialog.DoModal();
        EXPECT_TRUE(dialog.Answered());
        EXPECT_EQ(dialog.m_nOutcome, CImportActionDlg::kContinue);
        // Continue writes back the action the dialog showed, so a stored 7 comes back as 0.
        EXPECT_EQ(dialog.m_nAction, action >= 1 && action <= 3 ? action : 0);
    }
}

TEST(ImportActionDialog, SkipFileOnlyWhileApplyToAllIsClear) {
    CImportActionDlg dialog;
    qs::fw::ModalScript script;
    script.Then<CImportActionDlg>([](CImportActionDlg& d) {
        EXPECT_TRUE(Enabled(d, CImportActionDlg::IDC_SKIP_FILE));
        // Each click toggles apply-to-all: checked turns Skip File off, cleared turns it on again;
        // the third click leaves it checked for the checks after DoModal.
        Click(d, CImportActionDlg::IDC_APPLY_TO_ALL);
        EXPECT_FALSE(Enabled(d, CImportActionDlg::IDC_SKIP_FILE));
        Click(d, CImportActionDlg::IDC_APPLY_TO_ALL);
        EXPECT_TRUE(Enabled(d, CImportActionDlg::IDC_SKIP_FILE));
        Click(d, CImportActionDlg::IDC_APPLY_TO_ALL);
        Click(d, CImportActionDlg::IDC_REPLACE);
        Click(d, CImportActionDlg::IDC_CANCEL_IMPORT);
    });
    dialog.DoModal();
    EXPECT_TRUE(dialog.Answered());
    // The check box state lands in m_bApplyToAll as 1 even though the outcome is Cancel Import, so
    // choices made before cancelling are still stored.
    EXPECT_EQ(dialog.m_bApplyToAll, 1);
    EXPECT_EQ(dialog.m_nAction, CImportActionDlg::kReplace);
    EXPECT_EQ(dialog.m_nOutcome, CImportActionDlg::kCancelImport);

    // Stored apply-to-all comes back checked, with Skip File off.
    CImportActionDlg again;
    // Setting the stored flag before DoModal is enough for the dialog to start with Skip File
    // disabled.
    again.m_bApplyToAll = 1;
    qs::fw::ModalScript second;
    second.Then<CImportActionDlg>([](CImportActionDlg& d) {
        EXPECT_FALSE(Enabled(d, CImportActionDlg::IDC_SKIP_FILE));
        Click(d, CImportActionDlg::IDC_CONTINUE);
    });
    again.DoModal();
}

TEST(ImportActionDialog, HelpExplainsTheActionsOnOffer) {
    for (int action : {0, 3}) {
        CImportActionDlg dialog;
        dialog.m_nAction = action;
        // The message box script answers the Help box with IDOK, so the dialog is still up for the
        // Skip File click that follows.
        qs::fw::MessageBoxScript boxes{IDOK};
        qs::fw::ModalScript script;
        script.Then<CImportActionDlg>([](CImportActionDlg& d) {
            Click(d, CImportActionDlg::IDC_HELP_BUTTON);
            Click(d, CImportActionDlg::IDC_SKIP_FILE);
        });
        dialog.DoModal();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "Help");
        const QString text = boxes.Last().text;
        EXPECT_EQ(text, CImportActionDlg::HelpText(action));
        EXPECT_TRUE(text.endsWith("\nNOTE - checking the [Apply selected action to all files] button, applies the "
                                  "selected action to all the files without prompting for each one.\n"));
        // Action 3 offers only Append Diagonal, so its help numbers that first and has no Replace
        // entry; any other action's help lists Replace and Clear File & Replace.
        if (action == 3) {
            EXPECT_TRUE(text.startsWith("1. Append Diagonal : All tables in the Quillstone file will be appended "
                                        "with a new diagonal"));
            EXPECT_FALSE(text.contains("2. Replace"));
        } else {
            EXPECT_TRUE(text.contains("2. Replace: The tables from the input file will replace the corresponding "
                                      "tables in the Quillstone file.\n3. Clear File & Replace: The existing tables"));
        }
        // Opening help does not end the dialog; only the Skip File click sets the outcome.
        EXPECT_EQ(dialog.m_nOutcome, CImportActionDlg::kSkipFile);
    }
}

TEST(ImportActionDialog, AQuestionNobodyAnsweredIsNoAnswer) {
    CImportActionDlg dialog;
    dialog.m_nAction = CImportActionDlg::kClearAndReplace;
    // With no script nothing is clicked and DoModal still returns; Answered stays false, so
    // m_nOutcome must not be read as Continue here.
    dialog.DoModal();  // offscreen without a script: nobody is there
    EXPECT_FALSE(dialog.Answered());

    // Escape and the close box cancel the import.
    CImportActionDlg closed;
    qs::fw::ModalScript script;
    // An untyped step gets the plain QDialog; reject is what Escape and the close box do, and it
    // counts as an answer that cancels the import.
    script.Then([](QDialog& d) { d.reject(); });
    closed.DoModal();
    EXPECT_TRUE(closed.Answered());
    EXPECT_EQ(closed.m_nOutcome, CImportActionDlg::kCancelImport);
}

}  // namespace
