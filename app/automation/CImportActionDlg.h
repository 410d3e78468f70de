#pragma once
// "Importing from Zoltravane": an import finds its target project file
// already there and asks what becomes of the incoming tables (added to the
// old ones, replacing them, replacing them after the file is cleared, or
// appended as a new diagonal), and whether the choice holds for the files
// that follow. Skip File and Cancel import end the question too; only
// Continue lets the import go on.
#include <QString>

#include "CDialog.h"

class CImportActionDlg : public CDialog {
public:
    enum : UINT {
        kTemplateId = 353,
        IDC_MESSAGE = 1172,
        IDC_APPLY_TO_ALL = 1599,
        IDC_ADD = 1120,
        IDC_REPLACE = 1598,
        IDC_CLEAR_AND_REPLACE = 1089,
        IDC_APPEND_DIAGONAL = 1602,
        IDC_SKIP_FILE = 1171,
        IDC_CANCEL_IMPORT = 1173,
        IDC_CONTINUE = 1597,
        IDC_HELP_BUTTON = 1600,
    };
    enum Action : int { kAdd = 0, kReplace = 1, kClearAndReplace = 2, kAppendDiagonal = 3 };
    enum Outcome : int { kSkipFile = 0, kCancelImport = 1, kContinue = 2 };

    explicit CImportActionDlg(CWnd* parent = nullptr, QWidget* parentWidget = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Fields, in and out.
    QString m_strMessage;
    int m_bApplyToAll = 0;
    int m_nAction = kAdd;
    int m_nOutcome = kContinue;

    // True once the user ended the dialog with one of its three buttons or
    // its close box; a dialog that never ran (nobody to ask) stays false.
    bool Answered() const { return m_bAnswered; }
    // The Help text for an action.
    static QString HelpText(int action);

private:
    void Finish(int outcome);
    void OnActionChosen(int action);
    void OnApplyToAllToggled();
    void OnHelp();

    bool m_bAnswered = false;
};
