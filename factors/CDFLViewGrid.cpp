// The factor-library view's grid row: showing the factor row of the chosen
// set, exhibit and layer, writing typed and pasted entries back to it, the
// number format and the clipboard commands.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

#include "CDFLDoc.h"
#include "CDFLGrid.h"
#include "CDFLView.h"
#include "CDataObject.h"
#include "CFSLib.h"
#include "CFactorSet.h"
#include "FactorLibraryServices.h"
#include "FactorRowForms.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "ObjectViewFormats.h"
#include "SpreadsheetControl.h"
#include "WaitCursor.h"

using qs::ss::SpreadsheetControl;

namespace {

// Each exhibit-list item keeps its exhibit's id under this role in column 0; ShowFactors,
// WriteFactorCell and ClearAllFactors read it back as a QSID.
constexpr int kIdRole = Qt::UserRole;

// Blanks around the text and letter case are ignored, so " #n/a " counts as not available.
bool IsNotAvailableText(const QString& text) { return text.trimmed().compare(QLatin1String("#N/A"), Qt::CaseInsensitive) == 0; }

// A number as the grid shows and people type them: digits with at most one
// decimal separator, thousands separators and blanks, a sign as "-" before
// or after or as parentheses, and a currency symbol. Anything else (letters,
// a formula, two numbers) is not a factor.
bool IsNumberText(const QString& text) {
    // Only the first character of the locale's separators is used, with '.' and ',' when the
    // locale gives none; a '.' is also taken as the decimal point under a locale that uses ','.
    const QChar decimal = QLocale().decimalPoint().isEmpty() ? QChar('.') : QLocale().decimalPoint().at(0);
    const QChar group = QLocale().groupSeparator().isEmpty() ? QChar(',') : QLocale().groupSeparator().at(0);
    QString body = text.trimmed();
    // Strips in order: parentheses, a leading '$', one '-' before or else after, then a '$' again,
    // so "($1.5)", "-$2" and "$2-" all reduce to their digits.
    if (body.startsWith(u'(') && body.endsWith(u')')) body = body.mid(1, body.size() - 2).trimmed();
    if (body.startsWith(u'$')) body = body.mid(1).trimmed();
    if (body.startsWith(u'-')) body = body.mid(1).trimmed();
    else if (body.endsWith(u'-')) body.chop(1);
    if (body.startsWith(u'$')) body = body.mid(1).trimmed();
    // Example: "(1,234.5)" becomes "1,234.5", which has five digits and one point and passes;
    // "1.2.3" has two points and fails; "$" alone has no digit and fails.
    int digits = 0, points = 0;
    for (QChar c : body) {
        if (c.isDigit()) ++digits;
        else if (c == decimal || c == u'.') ++points;
        else if (c != group && c != u' ') return false;
    }
    return digits > 0 && points <= 1;
}

}  // namespace

// Empty text is acceptable and later blanks the cell; "#N/A" passes only when pasted, since typed
// it reaches the letter test. The letter test runs first, so "1.5x" gets the alpha message and
// "1..5" the not-a-number one.
QString CDFLView::CheckFactorText(const QString& text, bool pasted) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QString();
    if (pasted && IsNotAvailableText(trimmed)) return QString();
    for (QChar c : trimmed)
        if (c.isLetter() && !c.isDigit()) return QStringLiteral("Alpha characters are not allowed.");
    if (!IsNumberText(trimmed))
        return QStringLiteral("\"%1\" is not a number. Development factors are entered as numbers.").arg(trimmed);
    return QString();
}

// The focused widget counts as the grid's when it is the control or any widget inside it, such as
// a cell editor.
bool CDFLView::GridHasFocus() const {
    if (m_pGrid == nullptr || m_pGrid->Ctrl() == nullptr) return false;
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == m_pGrid->Ctrl() || m_pGrid->Ctrl()->isAncestorOf(focus));
}

// The format is set once with the user's selection in place and once after the selection is set to
// all -1s. The saved selection is put back only when GetSelection reported one (status 0).
void CDFLView::SetDecimals(int n) {
    if (m_pGrid == nullptr || m_pGrid->Ctrl() == nullptr) return;
    SpreadsheetControl* ctrl = m_pGrid->Ctrl();
    const QString format = qs::views::NumberFormatCode(1, true, n);
    int r1 = 1, c1 = 1, r2 = 1, c2 = 1;
    const bool hadSelection = ctrl->GetSelection(0, r1, c1, r2, c2) == 0;
    ctrl->SetNumberFormat(format);
    ctrl->SetSelection(-1, -1, -1, -1);
    ctrl->SetNumberFormat(format);
    if (hadSelection) ctrl->SetSelection(r1, c1, r2, c2);
}

// col is the 0-based factor index, shown in grid row 1 at column col + 1, in the current display
// form. A blank flag or a missing value flag empties the cell; a failed read leaves the cell as it
// was.
void CDFLView::WriteCellFromRow(int col) {
    if (m_pShownRow == nullptr || m_pGrid == nullptr) return;
    double value = 0.0;
    std::uint8_t flags = 0;
    if (qsk::GetFactorInForm(*m_pShownRow, m_nDisplayForm, col, value, flags) != 0) return;
    SpreadsheetControl* ctrl = m_pGrid->Ctrl();
    if ((flags & CDataObject::CF_BLANK) || !(flags & CDataObject::CF_VALUE)) ctrl->SetText(1, col + 1, QString());
    else ctrl->SetNumber(1, col + 1, value);
}

// With save FALSE the row is loaded into the grid; with TRUE the grid's texts are written back to
// it. The layer goes into the exhibit id before the lookup, so each layer of an exhibit has its
// own row.
BOOL CDFLView::ShowFactors(BOOL save) {
    CFactorSet* set = CurrentFactorSet();
    const int exhibitRow = SelectedExhibitRow();
    if (set == nullptr || exhibitRow < 0 || m_pGrid == nullptr) return FALSE;
    SpreadsheetControl* ctrl = m_pGrid->Ctrl();
    QSID id = QSID(m_pExhibitList->topLevelItem(exhibitRow)->data(0, kIdRole).toLongLong());
    SetIDLayer(id, std::uint16_t(SelectedLayer()));
    CDataObject* row = nullptr;
    set->GetDF(id, std::string(), row);
    // An edit in progress belongs to the row it was started on.
    if (row != m_pShownRow && ctrl->IsEditing()) ctrl->EndEdit();
    m_pShownRow = row;
    const int periods = set->GetNumDevPrds();

    // End-edit notifications are off while these cells are written and their earlier state is
    // restored afterwards. With no row, columns up to the larger of the last used column and the
    // period count are emptied.
    if (!save) {
        const bool notify = ctrl->IsNotifyEnabled(qs::ss::SSN_EndEdit);
        ctrl->EnableNotify(qs::ss::SSN_EndEdit, false);
        if (m_pShownRow == nullptr) {
            for (int c = 1; c <= std::max(ctrl->LastCol(), periods); ++c) ctrl->SetText(1, c, QString());
        } else {
            for (int c = 0; c < periods; ++c) WriteCellFromRow(c);
        }
        ctrl->EnableNotify(qs::ss::SSN_EndEdit, notify);
        return m_pShownRow != nullptr;
    }

    // Every text is checked before anything is written: a paste of text
    // that is no number must not reach the row as a zero.
    const int lastCol = std::min(ctrl->LastCol(), periods);
    QString message;
    // On the first bad text the message is shown and the grid reloaded from the row, dropping what
    // was typed or pasted; nothing is written.
    if (!RowTextsValid(lastCol, message)) {
        ::MessageBox(m_pGrid, message, QString(), MB_OK);
        ShowFactors(FALSE);
        return FALSE;
    }
    // With no row yet, this call creates one; the loop then overwrites its blank first cell.
    if (m_pShownRow == nullptr && !WriteFactorCell(0, 0, QString(), 0.0)) return FALSE;
    bool empty = true;
    // Grid columns 1 to lastCol become factor indexes 0 to lastCol - 1, and lastCol never exceeds
    // the period count. The number read here is parsed again from the text when it is zero.
    for (int c = 1; c <= lastCol; ++c) {
        QString text;
        if (ctrl->GetEntry(1, c, text) != 0) continue;
        double value = 0.0;
        ctrl->GetNumber(1, c, value);
        if (!WriteFactorCell(0, c - 1, text, value)) return FALSE;
        if (!text.trimmed().isEmpty()) empty = false;
    }
    // Anything pasted beyond the row's columns or rows has no place here.
    if (ctrl->LastRow() > 1) ctrl->ClearRange(2, 1, ctrl->LastRow(), std::max(1, ctrl->LastCol()), qs::ss::SSC_Values);
    if (ctrl->LastCol() > periods) ctrl->ClearRange(1, periods + 1, 1, ctrl->LastCol(), qs::ss::SSC_Values);
    // A row whose checked cells are all blank is removed from the set instead of being kept as a
    // row of blanks.
    if (empty) ClearAllFactors();
    return TRUE;
}

// Texts are checked as pasted, so "#N/A" passes; message holds the first bad cell's text.
bool CDFLView::RowTextsValid(int lastCol, QString& message) const {
    SpreadsheetControl* ctrl = m_pGrid->Ctrl();
    for (int c = 1; c <= lastCol; ++c) {
        QString text;
        if (ctrl->GetEntry(1, c, text) != 0) continue;
        message = CheckFactorText(text, true);
        if (!message.isEmpty()) return false;
    }
    return true;
}

// With no shown row, one is created: the name comes from the document's parallel id and name
// arrays (last match, else empty), the shape is 1 by the period count, and m_pShownRow is then
// fetched with GetDF instead of pointing at the local object.
BOOL CDFLView::WriteFactorCell(int row, int col, const QString& text, double value) {
    if (m_pShownRow == nullptr) {
        CFactorSet* set = CurrentFactorSet();
        const int exhibitRow = SelectedExhibitRow();
        if (set == nullptr || exhibitRow < 0 || m_pDoc == nullptr) return FALSE;
        QSID id = QSID(m_pExhibitList->topLevelItem(exhibitRow)->data(0, kIdRole).toLongLong());
        QString name;
        for (std::size_t i = 0; i < m_pDoc->m_ObjectIds.size(); ++i)
            if (m_pDoc->m_ObjectIds[i] == id) name = m_pDoc->m_ObjectNames.value(int(i));
        SetIDLayer(id, std::uint16_t(SelectedLayer()));
        CDataObject fresh(id);
        fresh.SetShape(1, set->GetNumDevPrds(), CDataObject::VT_ROW);
        if (set->SetDF(id, name.toStdString(), fresh) != 0) {
            Services().ReportFailure(QStringLiteral("Error: pFS->SetDF( lID, szName, *pDO )\n"));
            return FALSE;
        }
        set->GetDF(id, name.toStdString(), m_pShownRow);
        if (m_pShownRow == nullptr) return FALSE;
        // The exhibit list is re-marked because this exhibit now holds factors.
        MarkExhibitsWithFactors();
    }
    const QString trimmed = text.trimmed();
    QSSTATUS status = 0;
    // Three cases: empty text sets a blank, "#N/A" sets not available, anything else a number
    // converted from the display form.
    if (trimmed.isEmpty()) {
        status = m_pShownRow->SetCellBlank(row, col, 1);
    } else if (IsNotAvailableText(trimmed)) {
        status = m_pShownRow->SetCellNotAvail(row, col);
    } else {
        // A zero may come from text the grid did not read as a number, e.g. "1,5" under a comma
        // locale, so the text is parsed again.
        if (value == 0.0) value = qs::views::ParseLocaleNumber(trimmed);
        status = qsk::SetFactorInForm(*m_pShownRow, m_nDisplayForm, col, value);
        if (status != 0) {
            Services().ReportFailure(QStringLiteral("Error: DO::SetAt\n"));
            return FALSE;
        }
        // The cell is rewritten from the row so it shows the stored value as read back through the
        // display form.
        const bool notify = m_pGrid->Ctrl()->IsNotifyEnabled(qs::ss::SSN_EndEdit);
        m_pGrid->Ctrl()->EnableNotify(qs::ss::SSN_EndEdit, false);
        WriteCellFromRow(col);
        m_pGrid->Ctrl()->EnableNotify(qs::ss::SSN_EndEdit, notify);
    }
    // A failed blank or not-available write returns FALSE without a report; any success marks the
    // document modified.
    if (status != 0) return FALSE;
    if (m_pDoc) m_pDoc->SetModifiedFlag(TRUE);
    return TRUE;
}

// The shown row pointer is cleared before the row is removed from the set; OnLayerChanged then
// redraws the lists and grid.
void CDFLView::ClearAllFactors() {
    CFactorSet* set = CurrentFactorSet();
    const int exhibitRow = SelectedExhibitRow();
    if (set == nullptr || exhibitRow < 0) return;
    QSID id = QSID(m_pExhibitList->topLevelItem(exhibitRow)->data(0, kIdRole).toLongLong());
    SetIDLayer(id, std::uint16_t(SelectedLayer()));
    m_pShownRow = nullptr;
    set->RemoveDF(id, ExhibitRowText(exhibitRow).toStdString());
    if (m_pDoc) m_pDoc->SetModifiedFlag(TRUE);
    OnLayerChanged();
}

// Without grid focus the command goes to a focused line edit, such as the name or description
// field.
void CDFLView::OnEditCopy() {
    if (GridHasFocus()) {
        m_pGrid->Ctrl()->EditCopy();
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) edit->copy();
}

// Cut needs edit permission and is a copy followed by a clear, which writes the row back.
void CDFLView::OnEditCut() {
    if (GridHasFocus()) {
        if (m_pGrid->m_bEditPermission == 0) return;
        OnEditCopy();
        OnEditClear();
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) edit->cut();
}

void CDFLView::OnEditPaste() {
    if (GridHasFocus()) {
        if (m_pGrid->m_bEditPermission == 0) return;
        // Any cell edit in progress is ended before pasting; a paste with status 0 sends the whole
        // row through ShowFactors(TRUE), which checks every text and drops cells beyond the row.
        m_pGrid->Ctrl()->EndEdit();
        CWaitCursor wait;
        if (m_pGrid->Ctrl()->EditPaste() == 0) ShowFactors(TRUE);
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) edit->paste();
}

void CDFLView::OnEditClear() {
    // Clearing writes blanks back; when every cell ends up blank, the exhibit's row is removed
    // from the set.
    if (!GridHasFocus() || m_pGrid->m_bEditPermission == 0) return;
    if (m_pGrid->Ctrl()->Clear(qs::ss::SSC_Values) == 0) ShowFactors(TRUE);
}
