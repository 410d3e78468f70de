/*
 * Builds the import-action dialog in code. It has one radio button per Action, whose control id is
 * looked up in kActionButtons by action value, and its buttons are routed through MapCommand into
 * Finish. OnInitDialog copies the in-fields into the controls: the message text, the action
 * (clamped to a valid value) and the apply-to-all state. After that, clicks keep m_nAction and
 * m_bApplyToAll up to date. Finish stores the outcome, sets Answered and ends the dialog with the
 * action as its result. Callers read m_nOutcome, m_nAction and m_bApplyToAll once it returns.
 */
#include "automation/CImportActionDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "MessageBox.h"

namespace {

// HelpText joins these strings; the first three are the choices for tables, the fourth is shown
// alone for Append Diagonal.
constexpr char kAddHelp[] =
    "1. Add: The tables from the input file will be added to the corresponding tables in the Quillstone file.\n";
constexpr char kReplaceHelp[] =
    "2. Replace: The tables from the input file will replace the corresponding tables in the Quillstone file.\n";
constexpr char kClearHelp[] =
    "3. Clear File & Replace: The existing tables in the Quillstone file will be cleared and the tables from the "
    "input file will replace \nthe corresponding tables in the Quillstone file\n";
constexpr char kAppendHelp[] =
    "1. Append Diagonal : All tables in the Quillstone file will be appended with a new diagonal and the diagonals "
    "will be populated with values from the tables in the input file.";
constexpr char kApplyToAllNote[] =
    "NOTE - checking the [Apply selected action to all files] button, applies the selected action to all the files "
    "without prompting for each one.\n";

// Indexed by Action value, so the order must stay kAdd, kReplace, kClearAndReplace,
// kAppendDiagonal, the same order as the labels in the constructor.
constexpr int kActionButtons[] = {CImportActionDlg::IDC_ADD, CImportActionDlg::IDC_REPLACE,
                                  CImportActionDlg::IDC_CLEAR_AND_REPLACE, CImportActionDlg::IDC_APPEND_DIAGONAL};

}  // namespace

CImportActionDlg::CImportActionDlg(CWnd* parent, QWidget* parentWidget) : CDialog(kTemplateId, parent) {
    if (parentWidget != nullptr) setParent(parentWidget, windowFlags());
    // The question must not hide behind the program's or the client's windows.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Importing from Zoltravane"));

    auto* layout = new QVBoxLayout(this);
    // The dialog takes its size from its contents and cannot be resized; the message label wraps
    // instead.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* message = new QLabel(this);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SetControlId(message, IDC_MESSAGE);
    layout->addWidget(message);

    auto* actions = new QGroupBox(QStringLiteral("Action"), this);
    auto* actionLayout = new QVBoxLayout(actions);
    auto* group = new QButtonGroup(this);
    const char* labels[] = {"&Add", "&Replace", "C&lear File && Replace", "Append &Diagonal"};
    // The loop depends on the Action values running without gaps from 0 to 3.
    for (int action = kAdd; action <= kAppendDiagonal; ++action) {
        // "&&" shows one ampersand on a button, as in a menu.
        auto* radio = new QRadioButton(QString::fromLatin1(labels[action]), actions);
        SetControlId(radio, kActionButtons[action]);
        // The button's group id is the action itself, so idClicked hands OnActionChosen the Action
        // value directly.
        group->addButton(radio, action);
        actionLayout->addWidget(radio);
    }
    connect(group, &QButtonGroup::idClicked, this, [this](int action) { OnActionChosen(action); });
    layout->addWidget(actions);

    auto* applyToAll = new QCheckBox(QStringLiteral("Apply selected action to all files"), this);
    SetControlId(applyToAll, IDC_APPLY_TO_ALL);
    connect(applyToAll, &QCheckBox::toggled, this, [this] { OnApplyToAllToggled(); });
    layout->addWidget(applyToAll);

    auto* buttons = new QHBoxLayout;
    QPushButton* skip = AddButton(IDC_SKIP_FILE, QStringLiteral("&Skip File"));
    QPushButton* cancel = AddButton(IDC_CANCEL_IMPORT, QStringLiteral("Cancel &import"));
    QPushButton* proceed = AddButton(IDC_CONTINUE, QStringLiteral("&Continue"));
    QPushButton* help = AddButton(IDC_HELP_BUTTON, QStringLiteral("&Help"));
    // Makes Enter press Continue.
    proceed->setDefault(true);
    buttons->addWidget(skip);
    buttons->addWidget(cancel);
    buttons->addWidget(proceed);
    buttons->addStretch();
    buttons->addWidget(help);
    layout->addLayout(buttons);

    MapCommand(IDC_SKIP_FILE, [this] { Finish(kSkipFile); });
    MapCommand(IDC_CANCEL_IMPORT, [this] { Finish(kCancelImport); });
    MapCommand(IDC_CONTINUE, [this] { Finish(kContinue); });
    MapCommand(IDC_HELP_BUTTON, [this] { OnHelp(); });
}

BOOL CImportActionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bAnswered = false;
    SetDlgItemText(IDC_MESSAGE, m_strMessage);
    // Any value outside kReplace..kAppendDiagonal, including negative ones, becomes kAdd. For
    // example, 7 becomes kAdd and 2 stays kClearAndReplace.
    const int action = (m_nAction >= kReplace && m_nAction <= kAppendDiagonal) ? m_nAction : kAdd;
    m_nAction = action;
    // Exactly one radio button ends up checked: the one for the clamped action.
    for (int a = kAdd; a <= kAppendDiagonal; ++a) CheckDlgButton(kActionButtons[a], a == action ? 1 : 0);
    // Append Diagonal is offered only when it comes pre-selected (the client
    // asked for it), and then it is the only choice.
    for (int a = kAdd; a < kAppendDiagonal; ++a)
        if (QWidget* radio = GetDlgItem(kActionButtons[a])) radio->setEnabled(action != kAppendDiagonal);
    if (QWidget* append = GetDlgItem(IDC_APPEND_DIAGONAL)) append->setEnabled(action == kAppendDiagonal);
    CheckDlgButton(IDC_APPLY_TO_ALL, m_bApplyToAll ? 1 : 0);
    // Called directly so the Skip File button matches the preset m_bApplyToAll; this also sets
    // that field to 0 or 1.
    OnApplyToAllToggled();
    if (QWidget* proceed = GetDlgItem(IDC_CONTINUE)) proceed->setFocus();
    return TRUE;
}

void CImportActionDlg::OnActionChosen(int action) { m_nAction = action; }

void CImportActionDlg::OnApplyToAllToggled() {
    // Reads the check box itself rather than the signal's argument, so direct calls and signal
    // calls behave the same.
    m_bApplyToAll = IsDlgButtonChecked(IDC_APPLY_TO_ALL) ? 1 : 0;
    // A choice for every file cannot skip just this one.
    if (QWidget* skip = GetDlgItem(IDC_SKIP_FILE)) skip->setEnabled(m_bApplyToAll == 0);
}

// For kAppendDiagonal the append text has no trailing newline, and the two added newlines leave
// one blank line before the note. For the other actions, kClearHelp's own newline plus the added
// one leave the same blank line.
QString CImportActionDlg::HelpText(int action) {
    QString text = action == kAppendDiagonal
                       ? QString::fromLatin1(kAppendHelp) + u'\n'
                       : QString::fromLatin1(kAddHelp) + QString::fromLatin1(kReplaceHelp) + QString::fromLatin1(kClearHelp);
    return text + u'\n' + QString::fromLatin1(kApplyToAllNote);
}

// Uses the current m_nAction, so the Append Diagonal help appears only while that action is
// chosen.
void CImportActionDlg::OnHelp() { MessageBox(HelpText(m_nAction), QStringLiteral("Help"), MB_OK | MB_ICONINFORMATION); }

void CImportActionDlg::Finish(int outcome) {
    m_nOutcome = outcome;
    m_bAnswered = true;
    // The dialog's result is the chosen action, not the outcome; callers must read m_nOutcome to
    // learn which button ended it.
    EndDialog(m_nAction);
}

// Enter is Continue; Escape and the close box cancel the import.
void CImportActionDlg::OnOK() { Finish(kContinue); }
// Escape and the close box take the same path as the Cancel import button, so Answered is true for
// them as well.
void CImportActionDlg::OnCancel() { Finish(kCancelImport); }
