#pragma once
// The small modeless "busy" window of long operations: a caption, a message
// line, a percent line, a turning figure and an optional Cancel button that
// the operation polls.
//
// The turning figure. It turns every 250 ms, and only ever on the
// user-interface thread, which draws each picture and puts it on the screen:
//   - from a timer of the dialog, whenever that thread runs events (the
//     event loop, or the step message's PumpMessages, between steps);
//   - from KeepTurning(), which long computations reach through the kernel's
//     pulse (SetKernelPulse) between their units of work. It paints the
//     figure directly and dispatches nothing, so no other code of the
//     program runs inside the computation; before the figure is due it
//     costs a look at the clock.
// The figure therefore keeps turning during a long kernel call without the
// call being moved off the user-interface thread (its callbacks, messages
// and the project data all stay on the one thread they belong to).
// The dialog starts no thread of its own: Qt allows a picture's resolution,
// which comes from the screens, to be read on that thread alone, and a
// thread would outlive an exit that comes from under the dialog (Qt's X
// layer ends the process with exit(1) when the display goes, and the screens
// are torn down while such a thread would still be drawing).
//
// Nesting. Busy dialogs nest: the newest is the current one (Current()) and
// the only one shown; an older one is hidden while a newer one is up and
// comes back when that one goes. Each owner window stays disabled until the
// last dialog over it is gone, and is re-enabled then only when it was
// enabled before the first. Destroying a dialog removes only that dialog.
#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include "CDialog.h"

class QLabel;
class QProgressBar;
class QPushButton;

// Control ids of the dialog.
enum : int {
    IDC_BUSY_PROGRESS = 1003,
    IDC_BUSY_PERCENT = 1004,
    IDC_BUSY_MESSAGE = 1005,
    IDC_BUSY_SPINNER = 1231,
};

class CSpinnerWnd : public QWidget {
    Q_OBJECT
public:
    explicit CSpinnerWnd(QWidget* parent = nullptr);

    // User-interface thread: adds the step to the angle and puts the new
    // picture on the window now (when it is shown).
    void Rotate(double step);
    double Angle() const { return m_angle; }
    // How many paints have put a picture on the window.
    int FramesShown() const { return m_framesShown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The picture of the figure at an angle on the background.
    static QImage Draw(double angle, const QSize& size, const QColor& background);

    double m_angle = 0.0;
    QColor m_background;
    int m_framesShown = 0;
};

class CBusyDialog : public CDialog {
    Q_OBJECT
public:
    static constexpr UINT kTemplateId = 189;
    static constexpr UINT kDefaultCaptionId = 190;  // "Status"

    // captionId 0 takes the default caption.
    explicit CBusyDialog(UINT captionId = 0);
    ~CBusyDialog() override;

    // Makes the window over the top-level window of owner (may be null),
    // disables that owner and becomes the current busy dialog, on the screen
    // when it returns (waited for, briefly). Cancel is hidden unless
    // showCancel. False when the window cannot be made.
    bool Create(CWnd* owner, bool showCancel);

    void SetMessage(const QString& text);
    void SetPos(int pos);
    void SetPosUpper() { SetPos(m_nUpper); }
    void SetPosLower() { SetPos(m_nLower); }
    // Handles every waiting event of this thread (system keys dropped), so
    // the interface stays alive between the steps of a long operation.
    void PumpMessages();
    // The cancel flag; reading it clears it.
    bool CheckCancel();

    BOOL DestroyWindow() override;
    void OnOK() override {}
    void OnCancel() override { m_bCancel = true; }
    void OnClose() override { m_bCancel = true; }

    // Replaces the Cancel button's text when set before Create.
    QString m_strCancelCaption;

    QString Message() const;
    QString PercentText() const;
    bool IsCancelShown() const;
    bool IsSpinnerRunning() const { return m_turnTimer.isActive(); }
    CSpinnerWnd* Spinner() const { return m_spinner; }
    // The progress bar an operation registers with the main frame.
    QProgressBar* ProgressBar() const { return m_progress; }
    QWidget* Owner() const { return m_owner; }

    // The current busy dialog (the newest that is up), null when none.
    static CBusyDialog* Current();
    // How many busy dialogs are up.
    static int Count();
    // Turns the current dialog's figure when its turn is due. Cheap before
    // it is; does nothing off the user-interface thread. The kernel's pulse
    // while a busy dialog is up.
    static void KeepTurning();

    // The figure's period and turn.
    static constexpr int kTurnIntervalMs = 250;
    static constexpr double kTurnStep = 3.14159265358979323846 / 12;

private:
    // How long Create waits at most for the display to show the window.
    static constexpr int kOnScreenWaitMs = 500;

    // Runs the display's events until it has shown the window (bounded).
    void WaitUntilOnScreen();
    void StartSpinner();
    void StopSpinner();
    void Turn();
    void ReleaseOwner();

    UINT m_nCaptionId;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nStep = 10;
    bool m_bCancel = false;
    bool m_created = false;

    QLabel* m_message = nullptr;
    QLabel* m_percent = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    CSpinnerWnd* m_spinner = nullptr;
    QWidget* m_owner = nullptr;  // disabled on our account while non-null

    QTimer m_turnTimer;
};
