/*
 * Adds an "Act" automation method that drives crx's own windows the way a person would, so
 * out-of-process tests can steer a running crx. Each action reaches the same grid events and
 * dialogs as a user, and ModalScript and MessageBoxScript answer any modal dialog or message box
 * that opens during the call. Settle then drains posted events so the windows have caught up
 * before the answer returns. Cutoff and exclude act through the grid window, the others through
 * the main frame, and an unknown action fails the call.
 */
#include "CrxScriptedUser.h"

#include <QApplication>
#include <QWindow>
#include <QTabWidget>

#include "AutomationObject.h"
#include "CCrxApp.h"
#include "CCurveGridBar.h"
#include "CCurveGridWnd.h"
#include "CGridFrame.h"
#include "CMainFrame.h"
#include "CrxDialogs.h"
#include "MessageBox.h"
#include "ModalScript.h"

namespace crx {

namespace {

// Eight rounds of processing and sending posted events let a chain of posted messages, such as a
// recalculation that posts refreshes, run out before an action answers.
void Settle() {
    for (int i = 0; i < 8; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents();
    }
}

}  // namespace

// Only the exact value "1" turns the scripted user on; an unset or different value leaves it off.
bool ScriptedUserWanted() { return qgetenv("QS_CRX_SCRIPTED_USER") == "1"; }

void AddScriptedUser(qs::automation::AutomationObject& object) {
    object.AddMethod("Act", [](qs::automation::AutomationCall& call) -> QVariant {
        CCrxApp* app = CrxApp();
        const QString action = call.args.value(0).toString();
        CGridFrame* grid = app->m_pGridFrame;
        // Both actions need the grid window, so without it they fail the call instead of
        // dereferencing a null frame.
        if ((action == "cutoff" || action == "exclude") && !grid) {
            call.Fail(QStringLiteral("no grid window"));
            return {};
        }
        if (action == "cutoff") {
            const int curve = call.args.value(1).toInt();
            // The tab is switched and settled first, so the panel whose button is pressed is the
            // curve on show.
            grid->Bar()->Tabs()->setCurrentIndex(curve);
            Settle();
            // Every box shown while boxes lives is recorded; its texts joined by newlines are the
            // answer, empty when none appeared.
            qs::fw::MessageBoxScript boxes;
            qs::fw::ModalScript script;
            const QString text = call.args.value(2).toString();
            script.Then<CValueDlg>([text](CValueDlg& d) {
                d.SetDlgItemText(1019, text);
                d.OnOK();
                // If OnOK leaves the dialog open, the typed value was not taken, and OnCancel
                // closes it so the modal call still returns.
                if (d.isVisible()) d.OnCancel();
            });
            grid->Bar()->Panel(curve)->OnCutoff();
            Settle();
            return QVariant(boxes.Texts().join('\n'));
        }
        if (action == "exclude") {
            grid->Bar()->Tabs()->setCurrentIndex(call.args.value(1).toInt());
            Settle();
            // The grid row is one past the point index, and column 4 is the cell clicked.
            grid->Grid()->OnClick(call.args.value(2).toInt() + 1, 4);
            Settle();
            return QVariant(true);
        }
        if (action == "apply") {
            const int mask = call.args.value(1).toInt();
            qs::fw::ModalScript script;
            script.Then<CApplyDlg>([mask](CApplyDlg& d) {
                // Bit c of the mask checks button 1000 + c: for example, 0b010 checks only 1001,
                // the second curve.
                for (int c = 0; c < 3; ++c) d.CheckDlgButton(1000 + c, (mask >> c) & 1);
                d.OnOK();
            });
            app->MainFrame()->OnApply();
            return QVariant(true);
        }
        if (action == "cancel") {
            // IDYES answers each box that appears with Yes.
            qs::fw::MessageBoxScript boxes{IDYES};
            app->MainFrame()->OnCancel();
            return QVariant(boxes.Texts().join('\n'));
        }
        if (action == "state") return QVariant(CCrxApp::StreamOf(app->GetWorking()));
        if (action == "minimize") {
            app->MainFrame()->showMinimized();
            Settle();
            return QVariant(true);
        }
        if (action == "window") {
            const CMainFrame* frame = app->MainFrame();
            // A hidden window reports "hidden" before minimized is tested, so the three answers
            // never overlap.
            if (!frame->isVisible()) return QVariant(QStringLiteral("hidden"));
            return QVariant(frame->isMinimized() ? QStringLiteral("minimized") : QStringLiteral("shown"));
        }
        if (action == "close") {
            // The window system's close box (Alt+F4, the title bar's X).
            qs::fw::MessageBoxScript boxes{IDYES};
            app->MainFrame()->windowHandle()->close();
            Settle();
            QStringList told;
            for (const qs::fw::MessageBoxRecord& box : boxes.Boxes()) told << box.caption + QStringLiteral(": ") + box.text;
            return QVariant(told.join('\n'));
        }
        // Any other action name fails the call with the name in its text.
        call.Fail(QStringLiteral("unknown action ") + action);
        return {};
    });
}

}  // namespace crx
