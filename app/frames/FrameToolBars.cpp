/*
 * Helpers for a frame's own toolbar: they create a flat, fixed toolbar at the top of a frame, add
 * controls with a command id and a common font, and insert fixed gaps. FrameControlFont gives a
 * 12-pixel sans-serif font, bold on request.
 */
#include "frames/FrameToolBars.h"

#include <QApplication>
#include <QWidget>

#include "CFrameWnd.h"
#include "FaceFonts.h"
#include "Resources.h"

namespace qs::app {

CToolBar* CreateFrameToolBar(CFrameWnd* frame) {
    // Returns null for no frame or when CreateEx fails; the bar is then deleted.
    if (frame == nullptr) return nullptr;
    auto* bar = new CToolBar;
    if (!bar->CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC,
                       AFX_IDW_TOOLBAR)) {
        delete bar;
        return nullptr;
    }
    bar->setMovable(false);
    return bar;
}

void AddToolBarControl(CToolBar* bar, QWidget* control, int id, int width) {
    CWnd::SetControlId(control, id);
    control->setFont(FrameControlFont());
    // A width of zero or less keeps the control's natural width.
    if (width > 0) control->setFixedWidth(width);
    bar->addWidget(control);
}

void AddToolBarGap(CToolBar* bar, int width) {
    auto* gap = new QWidget(bar);
    gap->setFixedWidth(width);
    bar->addWidget(gap);
}

QFont FrameControlFont(bool bold) {
    // The face is the program's string 103 when it names one.
    QString face = qs::fw::LoadResourceString(103);
    if (face.isEmpty()) face = QApplication::font().family();
    QFont font = qs::fw::FaceFont(face);
    font.setPixelSize(12);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    font.setFixedPitch(false);
    return font;
}

}  // namespace qs::app
