/*
 * Gives dialogs a framework-style life cycle on top of QDialog. A modal dialog runs through
 * DoModal and a modeless one through Create, and both first call OnInitDialog once via
 * PrepareForShow; by default OnInitDialog fills the controls through DoDataExchange. OK validates
 * and copies control values back with UpdateData(TRUE) before EndDialog. Cancel, closing, and Qt's
 * accept and reject are routed to the same handlers. Each DDX_ function moves one value between a
 * member and a control, and a DDV_ check that follows reports on the control the last DDX touched;
 * any failed step marks the exchange failed and focuses that control.
 */
#include "CDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "ModalScript.h"
#include "WaitCursor.h"

namespace {
// Which control failed the last exchange (DDV checks come right after their DDX).
int g_lastExchangedControl = 0;
}

// The dialog's Qt parent is the parent window's widget; with no parent window it is a top-level
// dialog.
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : QDialog(pParentWnd ? pParentWnd->GetWidget() : nullptr), m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {
    AttachWidget(this);
}

CDialog::~CDialog() { DetachWidget(); }

void CDialog::PrepareForShow() {
    // m_initialised makes OnInitDialog run only once per showing. DoModal and Create clear it
    // first, so each run starts from freshly filled controls.
    if (m_initialised) return;
    m_initialised = true;
    OnInitDialog();
}

INT_PTR CDialog::DoModal() {
    m_initialised = false;
    setModal(true);
    PrepareForShow();
    const qs::fw::NormalCursorWhileAsking asking;
    return qs::fw::RunModal(*this);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    if (nIDTemplate != 0) m_nIDTemplate = nIDTemplate;
    // Only a dialog that has no parent yet is given one. The current window flags are passed
    // because setParent without them resets the flags.
    if (pParentWnd != nullptr && parentWidget() == nullptr) setParent(pParentWnd->GetWidget(), windowFlags());
    setModal(false);
    m_initialised = false;
    PrepareForShow();
    show();
    return TRUE;
}

void CDialog::EndDialog(int nResult) {
    // A modal dialog, or one a script runs modally, leaves its loop through done(). A modeless one
    // only records the result and hides, so the object stays alive.
    if (isModal() || qs::fw::IsModalScripted()) done(nResult);
    else {
        setResult(nResult);
        hide();
    }
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed exchange leaves the dialog open, with focus on the control that failed.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return dx.m_failed ? FALSE : TRUE;
}

QPushButton* CDialog::AddButton(int nID, const QString& text) {
    auto* button = new QPushButton(text, this);
    BindCommandButton(button, nID);
    button->setAutoDefault(false);
    if (nID == IDOK) button->setDefault(true);
    return button;
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (DispatchOwnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    // OK and Cancel that have no handler of their own fall back to OnOK and OnCancel. With
    // pHandlerInfo set, TRUE is reported but nothing runs.
    if (nCode == CN_COMMAND && (nID == IDOK || nID == IDCANCEL)) {
        if (pHandlerInfo == nullptr) {
            if (nID == IDOK) OnOK();
            else OnCancel();
        }
        return TRUE;
    }
    return FALSE;
}

void CDialog::OnClose() { OnCancel(); }

BOOL CDialog::DestroyWindow() {
    if (isVisible()) hide();
    return CWnd::DestroyWindow();
}

// QDialog sends Enter on the default button and Escape to accept() and reject(). Routing them
// through OnOK and OnCancel keeps validation in the path instead of closing at once.
void CDialog::accept() { OnOK(); }
void CDialog::reject() { OnCancel(); }

void CDataExchange::Fail(int nIDC) {
    m_failed = true;
    // A control id with no widget only marks the failure; there is nothing to focus.
    if (QWidget* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(nIDC) : nullptr) control->setFocus();
}

void DDX_Text(CDataExchange* pDX, int nIDC, QString& value) {
    g_lastExchangedControl = nIDC;
    if (pDX->m_bSaveAndValidate) value = pDX->m_pDlgWnd->GetDlgItemText(nIDC);
    else pDX->m_pDlgWnd->SetDlgItemText(nIDC, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    g_lastExchangedControl = nIDC;
    if (!pDX->m_bSaveAndValidate) {
        pDX->m_pDlgWnd->SetDlgItemText(nIDC, QString::number(value));
        return;
    }
    bool ok = false;
    // Surrounding whitespace is allowed, so " 42 " gives 42. "4x" or an empty field shows a
    // message, and the member keeps its old value.
    const int parsed = pDX->m_pDlgWnd->GetDlgItemText(nIDC).trimmed().toInt(&ok);
    if (!ok) {
        AfxMessageBox(QStringLiteral("Please enter an integer."), MB_ICONEXCLAMATION);
        pDX->Fail(nIDC);
        return;
    }
    value = parsed;
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
    g_lastExchangedControl = nIDC;
    if (!pDX->m_bSaveAndValidate) {
        // Up to 15 significant digits are written, so 0.1 shows as 0.1 and 1e20 as 1e+20.
        pDX->m_pDlgWnd->SetDlgItemText(nIDC, QString::number(value, 'g', 15));
        return;
    }
    bool ok = false;
    const double parsed = pDX->m_pDlgWnd->GetDlgItemText(nIDC).trimmed().toDouble(&ok);
    if (!ok) {
        AfxMessageBox(QStringLiteral("Please enter a number."), MB_ICONEXCLAMATION);
        pDX->Fail(nIDC);
        return;
    }
    value = parsed;
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    g_lastExchangedControl = nIDC;
    if (pDX->m_bSaveAndValidate) value = int(pDX->m_pDlgWnd->IsDlgButtonChecked(nIDC));
    else pDX->m_pDlgWnd->CheckDlgButton(nIDC, UINT(value));
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    g_lastExchangedControl = nIDC;
    auto* combo = qobject_cast<QComboBox*>(pDX->m_pDlgWnd->GetDlgItem(nIDC));
    // A control that is missing or is not a combo box leaves both the member and the control
    // untouched.
    if (combo == nullptr) return;
    if (pDX->m_bSaveAndValidate) index = combo->currentIndex();
    else combo->setCurrentIndex(index);
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
    g_lastExchangedControl = nIDC;
    auto* list = qobject_cast<QListWidget*>(pDX->m_pDlgWnd->GetDlgItem(nIDC));
    if (list == nullptr) return;
    if (pDX->m_bSaveAndValidate) index = list->currentRow();
    else list->setCurrentRow(index);
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    // Checks run only when reading values back, and not after an earlier failure, so a value that
    // failed to parse is not also reported as out of range.
    if (!pDX->m_bSaveAndValidate || pDX->m_failed) return;
    if (value < minVal || value > maxVal) {
        AfxMessageBox(QStringLiteral("Please enter an integer between %1 and %2.").arg(minVal).arg(maxVal),
                      MB_ICONEXCLAMATION);
        // The control blamed is the one the preceding DDX call exchanged, so each DDV must come
        // directly after the DDX of its own value.
        pDX->Fail(g_lastExchangedControl);
    }
}

void DDV_MaxChars(CDataExchange* pDX, const QString& value, int nChars) {
    if (!pDX->m_bSaveAndValidate || pDX->m_failed) return;
    // The length counts UTF-16 code units, so a character outside the basic plane counts as two.
    if (value.size() > nChars) {
        AfxMessageBox(QStringLiteral("Please enter no more than %1 characters.").arg(nChars), MB_ICONEXCLAMATION);
        pDX->Fail(g_lastExchangedControl);
    }
}
