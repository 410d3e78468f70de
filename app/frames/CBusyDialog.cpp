#include "frames/CBusyDialog.h"

#include "KernelGlobals.h"
#include "ProgramRest.h"
#include "shell/ShellStrings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

namespace {

// Busy dialogs that are up, oldest first; the last is the current one.
std::vector<CBusyDialog*>& BusyStack() {
    static std::vector<CBusyDialog*> stack;
    return stack;
}

// Owners disabled by busy dialogs: how many dialogs hold each, and whether it
// was enabled before the first of them.
struct OwnerHold {
    int count = 0;
    bool wasEnabled = false;
    // Where the owner's keyboard focus was: disabling takes it away, and
    // enabling alone would not give it back (the owner's first control, in
    // the main window the navigator, would come forward).
    QPointer<QWidget> focus;
};

std::map<QWidget*, OwnerHold>& OwnerHolds() {
    static std::map<QWidget*, OwnerHold> holds;
    return holds;
}

void HoldOwner(QWidget* owner) {
    OwnerHold& hold = OwnerHolds()[owner];
    if (hold.count++ == 0) {
        hold.wasEnabled = owner->isEnabled();
        hold.focus = owner->focusWidget();
        if (hold.wasEnabled) owner->setEnabled(false);
    }
}

void ReleaseOwnerHold(QWidget* owner) {
    auto it = OwnerHolds().find(owner);
    if (it == OwnerHolds().end()) return;
    if (--it->second.count == 0) {
        if (it->second.wasEnabled) {
            owner->setEnabled(true);
            if (QWidget* focus = it->second.focus; focus != nullptr && owner->focusWidget() == nullptr)
                focus->setFocus(Qt::OtherFocusReason);
        }
        OwnerHolds().erase(it);
    }
}

// Drops system keys (Alt combinations, F10) while a busy dialog pumps, so
// the menus of the disabled frame cannot be reached through the keyboard.
class SystemKeyFilter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        return (key->modifiers() & Qt::AltModifier) || key->key() == Qt::Key_Alt || key->key() == Qt::Key_F10;
    }
};

constexpr double kPi = 3.14159265358979323846;

// When the current dialog's figure is next due to turn, on the steady clock
// in milliseconds; never while no dialog is up. The kernel's pulse may run
// on any thread and often: it reads only this and the clock until then.
std::atomic<std::int64_t> gNextTurnMs{std::numeric_limits<std::int64_t>::max()};

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool OnInterfaceThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

// ---------------------------------------------------------------- spinner

CSpinnerWnd::CSpinnerWnd(QWidget* parent) : QWidget(parent) {
    setFixedSize(32, 32);
    // Every paint covers the whole window with the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    CWnd::SetControlId(this, IDC_BUSY_SPINNER);
    m_background = palette().color(QPalette::Window);
}

void CSpinnerWnd::Rotate(double step) {
    if (!OnInterfaceThread()) return;
    m_angle = std::fmod(m_angle + step, 2 * kPi);
    if (isVisible()) repaint();  // paints and flushes now, without the event loop
}

void CSpinnerWnd::paintEvent(QPaintEvent*) {
    // One blit of the finished picture, so the turning figure never flickers.
    QPainter(this).drawImage(0, 0, Draw(m_angle, size(), m_background));
    ++m_framesShown;
}

QImage CSpinnerWnd::Draw(double angle, const QSize& size, const QColor& background) {
    const QRect client(QPoint(0, 0), size);
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) return picture;
    picture.fill(background);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(client).adjusted(2, 2, -2, -2);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);

        const QPointF c = circle.center();
        const double r = 0.8 * std::min(circle.width(), circle.height()) / 2;
        const double a = angle;
        auto at = [&](double degrees) {
            const double t = a + degrees * kPi / 180.0;
            return QPointF(c.x() + r * std::cos(t), c.y() - r * std::sin(t));
        };
        const QPointF blade[] = {at(200), at(202), c, at(65)};
        const QPointF tail[] = {c, at(-20), at(65)};
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::blue);
        p.drawPolygon(blade, 4);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(tail, 3);
    }
    return picture;
}

// ---------------------------------------------------------------- dialog

CBusyDialog::CBusyDialog(UINT captionId)
    : CDialog(kTemplateId, nullptr), m_nCaptionId(captionId != 0 ? captionId : kDefaultCaptionId) {
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    m_spinner = new CSpinnerWnd(this);
    m_message = new QLabel(this);
    SetControlId(m_message, IDC_BUSY_MESSAGE);
    m_message->setMinimumWidth(260);
    m_message->setWordWrap(true);
    m_percent = new QLabel(QStringLiteral(" 0 %"), this);
    SetControlId(m_percent, IDC_BUSY_PERCENT);
    m_progress = new QProgressBar(this);
    SetControlId(m_progress, IDC_BUSY_PROGRESS);
    m_progress->setTextVisible(false);
    m_cancel = AddButton(IDCANCEL, QStringLiteral("Cancel"));
    m_cancel->setAutoDefault(false);
    m_turnTimer.setInterval(kTurnIntervalMs);
    // An older dialog's figure, hidden under a newer one, stands still.
    connect(&m_turnTimer, &QTimer::timeout, this, [this] {
        if (Current() == this) Turn();
    });

    auto* top = new QHBoxLayout;
    top->addWidget(m_spinner, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->addWidget(m_message);
    lines->addWidget(m_percent);
    lines->addWidget(m_progress);
    top->addLayout(lines, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
}

CBusyDialog::~CBusyDialog() {
    DestroyWindow();
}

bool CBusyDialog::Create(CWnd* owner, bool showCancel) {
    if (m_created) return false;
    QWidget* top = owner && owner->GetWidget() ? owner->GetWidget()->window() : nullptr;
    if (top) {
        HoldOwner(top);
        m_owner = top;
    }

    // Initialisation of the window.
    m_progress->setRange(m_nLower, m_nUpper);
    m_progress->setValue(m_nLower);
    m_progress->hide();  // the turning figure shows the activity
    setWindowTitle(ShellString(m_nCaptionId));
    if (!m_strCancelCaption.isEmpty()) m_cancel->setText(m_strCancelCaption);
    m_cancel->setVisible(showCancel);
    adjustSize();
    const QRect over = top ? top->frameGeometry()
                           : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect());
    if (over.isValid()) move(over.center() - rect().center());

    // An older busy dialog steps back until this one is gone.
    std::vector<CBusyDialog*>& stack = BusyStack();
    if (!stack.empty()) stack.back()->hide();
    stack.push_back(this);
    m_created = true;

    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != this) {
        // Over a modal dialog (the Print dialog a list prints from) an
        // ordinary window would be blocked by it, its Cancel and Escape
        // dead, and would stay behind it: this one is modal in its turn.
        setModal(false);
        m_initialised = false;
        PrepareForShow();
        setWindowModality(Qt::ApplicationModal);
        show();
        raise();
        activateWindow();
    } else {
        CDialog::Create(kTemplateId, nullptr);
    }
    WaitUntilOnScreen();
    StartSpinner();
    // Long kernel computations give the figure its chances to show.
    SetKernelPulse(&CBusyDialog::KeepTurning);
    return true;
}

void CBusyDialog::WaitUntilOnScreen() {
    // Qt paints a window only once the display has shown it, which it learns
    // from an event. The operation's long call often begins right after this
    // window is shown, the thread running no events until it ends: every
    // picture the pulse painted was dropped meanwhile, and the window stood
    // empty (no message, no figure) for the whole call. No input, timer or
    // socket of the program's is handled here: the display's events and the
    // posted ones only, fewer than PumpMessages runs between steps.
    const qs::loop::PumpingScope pumping;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOnScreenWaitMs);
    while (isVisible() && !testAttribute(Qt::WA_Mapped) && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(
            QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers,
            kTurnIntervalMs / 10);
}

void CBusyDialog::StartSpinner() {
    gNextTurnMs = SteadyMs() + kTurnIntervalMs;
    m_turnTimer.start();
}

void CBusyDialog::StopSpinner() { m_turnTimer.stop(); }

void CBusyDialog::Turn() {
    m_spinner->Rotate(kTurnStep);
    // The timer's next turn comes a whole period after this one, whichever
    // gave it.
    gNextTurnMs = SteadyMs() + kTurnIntervalMs;
    m_turnTimer.start();
}

void CBusyDialog::ReleaseOwner() {
    if (m_owner) ReleaseOwnerHold(m_owner);
    m_owner = nullptr;
}

BOOL CBusyDialog::DestroyWindow() {
    if (!m_created) return FALSE;
    m_created = false;
    StopSpinner();
    ReleaseOwner();
    std::vector<CBusyDialog*>& stack = BusyStack();
    const bool wasCurrent = !stack.empty() && stack.back() == this;
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
    if (wasCurrent && !stack.empty()) {
        stack.back()->show();
        stack.back()->WaitUntilOnScreen();
    }
    if (stack.empty()) {
        SetKernelPulse(nullptr);
        gNextTurnMs = std::numeric_limits<std::int64_t>::max();
    }
    return CDialog::DestroyWindow();
}

void CBusyDialog::SetMessage(const QString& text) {
    m_message->setText(text);
    // The window was sized for the message it was made with; a longer one
    // (more lines, or a long name wrapping) grows it so no line is cut. It
    // never shrinks, so a changing message does not make it jump at every step.
    QLayout* lines = layout();
    if (lines == nullptr) return;
    lines->activate();
    const QSize hint = lines->totalSizeHint();
    const int width = std::max(this->width(), hint.width());
    const int height = std::max(lines->hasHeightForWidth() ? lines->totalHeightForWidth(width) : hint.height(),
                                lines->totalMinimumSize().height());
    if (width > this->width() || height > this->height()) resize(width, std::max(height, this->height()));
}

QString CBusyDialog::Message() const { return m_message->text(); }
QString CBusyDialog::PercentText() const { return m_percent->text(); }
bool CBusyDialog::IsCancelShown() const { return !m_cancel->isHidden(); }

void CBusyDialog::SetPos(int pos) {
    m_progress->setValue(std::clamp(pos, m_nLower, m_nUpper));
    int percent = (pos - m_nLower) * 100 / (m_nUpper - m_nLower);
    if (percent != 100) percent %= 100;
    const QString text = QStringLiteral("%1%").arg(percent);
    if (m_percent->text() != text) m_percent->setText(text);
}

void CBusyDialog::PumpMessages() {
    // The operation's own code waits below: nothing that waits for the
    // program to rest (another program's answer) runs here.
    const qs::loop::PumpingScope pumping;
    SystemKeyFilter filter;
    qApp->installEventFilter(&filter);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&filter);
}

bool CBusyDialog::CheckCancel() {
    const bool cancel = m_bCancel;
    m_bCancel = false;
    return cancel;
}

CBusyDialog* CBusyDialog::Current() { return BusyStack().empty() ? nullptr : BusyStack().back(); }

int CBusyDialog::Count() { return static_cast<int>(BusyStack().size()); }

void CBusyDialog::KeepTurning() {
    if (SteadyMs() < gNextTurnMs.load(std::memory_order_relaxed) || !OnInterfaceThread()) return;
    if (CBusyDialog* busy = Current()) busy->Turn();
}
