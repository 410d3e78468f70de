/*
 * Builds a status bar from a list of command ids, one QLabel per pane, kept in m_panes together
 * with the pane's id, style bits, width and full text. SetIndicators must run first; every other
 * pane call checks its index and, outside the range, does nothing or returns 0, an empty value or
 * null. Each setter updates the Pane record and then calls ApplyPane to push it to the label, so
 * the record stays the source of truth. UpdatePanes asks the frame's update handlers about each
 * non-separator pane and applies whatever they changed.
 */
#include "CStatusBar.h"

#include <QFontMetrics>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

#include "CFrameWnd.h"
#include "CommandIds.h"
#include "Resources.h"

namespace {

// The message pane: a text of any length never widens the bar (and with it
// the main window). What does not fit is elided; the whole text is the
// pane's tool tip.
class MessagePaneLabel : public QLabel {
public:
    explicit MessagePaneLabel(QWidget* parent) : QLabel(parent) {
        // With Ignored horizontally, the layout may give the label any width regardless of its
        // hints.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void SetFullText(const QString& text) {
        m_full = text;
        Elide();
    }
    // A zero minimum width lets the pane shrink to nothing, so the text is elided rather than
    // holding the bar open.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override {
        // The preferred width is capped at 300 pixels, however long the text is.
        return {std::min(QLabel::sizeHint().width(), 300), QLabel::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Eliding again at each new width brings back text that was cut off once the window
        // widens.
        Elide();
    }

private:
    void Elide() {
        // The room for the text is the contents rect minus the label margin on both sides, never
        // negative; elidedText fits m_full into it with a trailing ellipsis.
        const int width = std::max(0, contentsRect().width() - 2 * margin());
        const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, width);
        // setText is called only when the shown text differs, so repeating the same text causes no
        // further label update.
        if (shown != text()) setText(shown);
        // The tool tip is set only when something was cut off, and it is cleared otherwise.
        setToolTip(shown == m_full ? QString() : m_full);
    }
    QString m_full;
};

}  // namespace

CStatusBar::CStatusBar() {
    AttachWidget(this);
}

CStatusBar::~CStatusBar() { DetachWidget(); }

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    // Only a CFrameWnd parent is accepted; any other parent returns FALSE before anything is
    // changed.
    auto* frame = dynamic_cast<CFrameWnd*>(pParentWnd);
    if (frame == nullptr) return FALSE;
    SetControlId(this, int(nID));
    frame->setStatusBar(this);  // the frame owns the bar from now on
    frame->SetStatusBar(this);
    // The size grip is turned off, and visibility comes from the WS_VISIBLE bit of dwStyle.
    setSizeGripEnabled(false);
    setVisible((dwStyle & WS_VISIBLE) != 0);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    // Replacing the indicators deletes the old labels first; a null lpIDArray makes every one of
    // the nIDCount panes a separator.
    for (Pane& pane : m_panes) delete pane.label;
    m_panes.clear();
    for (int i = 0; i < nIDCount; ++i) {
        const UINT id = lpIDArray ? lpIDArray[i] : ID_SEPARATOR;
        // Separator panes get an eliding MessagePaneLabel; all other panes get a plain QLabel.
        Pane pane{id, SBPS_NORMAL, 0, id == ID_SEPARATOR ? new MessagePaneLabel(this) : new QLabel(this), QString()};
        if (id == ID_SEPARATOR) {
            pane.style = SBPS_NOBORDERS | SBPS_STRETCH;
            // The separator is the stretching message pane: borderless, and starting with the idle
            // message.
            pane.text = qs::fw::LoadResourceString(AFX_IDS_IDLEMESSAGE);
        } else {
            pane.text = qs::fw::LoadResourceString(id);
            // A fixed pane's width is the pixel advance of its resource string in the bar's font,
            // or of a single space when that string is empty, so the measured width is never 0.
            pane.width = QFontMetrics(font()).horizontalAdvance(pane.text.isEmpty() ? QStringLiteral(" ") : pane.text);
        }
        m_panes.push_back(pane);
        ApplyPane(m_panes.back());
        // Stretching panes go on the left with stretch 1 and take the spare room; the rest become
        // permanent widgets on the right, in array order.
        if (m_panes.back().style & SBPS_STRETCH) addWidget(m_panes.back().label, 1);
        else addPermanentWidget(m_panes.back().label);
    }
    return TRUE;
}

void CStatusBar::ApplyPane(Pane& pane) {
    // A disabled pane shows nothing, but pane.text is kept, so clearing SBPS_DISABLED brings the
    // text back.
    const QString text = (pane.style & SBPS_DISABLED) ? QString() : pane.text;
    if (auto* message = dynamic_cast<MessagePaneLabel*>(pane.label))
        message->SetFullText(text);
    else
        pane.label->setText(text);
    // A minimum width is set only for fixed panes that have a measured width; stretch panes are
    // sized by the layout.
    if (!(pane.style & SBPS_STRETCH) && pane.width > 0) pane.label->setMinimumWidth(pane.width);
    // SBPS_NOBORDERS removes the frame; otherwise the pane is a panel, raised with SBPS_POPOUT and
    // sunken by default.
    pane.label->setFrameShape((pane.style & SBPS_NOBORDERS) ? QFrame::NoFrame : QFrame::Panel);
    pane.label->setFrameShadow((pane.style & SBPS_POPOUT) ? QFrame::Raised : QFrame::Sunken);
}

int CStatusBar::CommandToIndex(UINT nIDFind) const {
    // The first pane with the id wins; -1 means no pane has it.
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == nIDFind) return int(i);
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[std::size_t(nIndex)].id : 0;
}

BOOL CStatusBar::SetPaneText(int nIndex, const QString& text, BOOL bUpdate) {
    if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
    Pane& pane = m_panes[std::size_t(nIndex)];
    pane.text = text;
    ApplyPane(pane);
    // With bUpdate set, the label repaints at once instead of waiting for the next paint event.
    if (bUpdate) pane.label->repaint();
    return TRUE;
}

QString CStatusBar::GetPaneText(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[std::size_t(nIndex)].text : QString();
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
    // An out-of-range index leaves the out parameters untouched.
    if (nIndex < 0 || nIndex >= GetCount()) return;
    const Pane& pane = m_panes[std::size_t(nIndex)];
    nID = pane.id;
    nStyle = pane.style;
    cxWidth = pane.width;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
    if (nIndex < 0 || nIndex >= GetCount()) return;
    Pane& pane = m_panes[std::size_t(nIndex)];
    pane.id = nID;
    pane.style = nStyle;
    pane.width = cxWidth;
    // The earlier minimum is reset first, so a smaller new width can take effect.
    pane.label->setMinimumWidth(0);
    // The width is the text's; the pane's frame and margins come on top, as
    // the platform's status bar adds its borders, so the text is not cut.
    if (!(nStyle & SBPS_STRETCH)) {
        const QMargins m = pane.label->contentsMargins();
        // Example: with frame width 1, no contents margins, margin 0 and cxWidth 100, chrome is 2
        // + 0 + 0 + 6 = 8 and the pane is fixed at 108. A width of 0 or less adds no chrome and
        // fixes the pane at 0.
        const int chrome = cxWidth > 0 ? 2 * pane.label->frameWidth() + m.left() + m.right() + 2 * pane.label->margin() + 6 : 0;
        pane.label->setFixedWidth(std::max(cxWidth, 0) + chrome);
    }
    else pane.label->setMaximumWidth(QWIDGETSIZE_MAX);
    ApplyPane(pane);
}

UINT CStatusBar::GetPaneStyle(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[std::size_t(nIndex)].style : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
    if (nIndex < 0 || nIndex >= GetCount()) return;
    m_panes[std::size_t(nIndex)].style = nStyle;
    ApplyPane(m_panes[std::size_t(nIndex)]);
}

void CStatusBar::GetItemRect(int nIndex, QRect* rect) const {
    // A null rect is ignored; an invalid index yields an empty QRect.
    if (rect == nullptr) return;
    *rect = nIndex >= 0 && nIndex < GetCount() ? m_panes[std::size_t(nIndex)].label->geometry() : QRect();
}

QLabel* CStatusBar::PaneLabel(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[std::size_t(nIndex)].label : nullptr;
}

void CStatusBar::UpdatePanes(CFrameWnd* frame) {
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        // Separators have no command and are left alone.
        if (m_panes[i].id == ID_SEPARATOR) continue;
        CCmdUI ui;
        ui.m_nID = m_panes[i].id;
        ui.m_nIndex = UINT(i);
        ui.m_pOther = this;
        ui.DoUpdate(frame, FALSE);
        Pane& pane = m_panes[i];
        // Text and enable state change only when the handler set them; otherwise the pane keeps
        // its current text and style.
        if (ui.m_text) pane.text = *ui.m_text;
        if (ui.m_bEnableChanged) {
            if (ui.m_enabled) pane.style &= ~UINT(SBPS_DISABLED);
            else pane.style |= SBPS_DISABLED;
        }
        ApplyPane(pane);
    }
}
