/*
 * Sends every box through Present, which builds a MessageBoxRecord from the type and takes one
 * path. An unattended end answers NotAnsweredOf at once. Otherwise an installed MessageBoxScript
 * answers and records the box; failing that, a platform nobody can see logs it and gives its
 * default answer, and otherwise ShowRealBox puts up a QMessageBox. Scripts and ShownBoxes are
 * stacked in the two globals: each constructor installs itself and keeps the outer one, and each
 * destructor puts that back, so they must end in the reverse order of their creation.
 */
#include "MessageBox.h"

#include "CWinApp.h"
#include "CWnd.h"
#include "ProgramEnd.h"
#include "ShownForReal.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

qs::fw::MessageBoxScript* g_messageBoxScript = nullptr;
qs::fw::ShownBoxes* g_shownBoxes = nullptr;
// A QPointer reads null once the window is destroyed, so MainWindow then falls back to the
// application's main CWnd.
QPointer<QWidget> g_mainWindow;
QString g_applicationName;

// No person can answer a box on these platforms (or without an application).
bool NobodyCanSeeBoxes() {
    // A living ShownBoxes puts boxes up even on offscreen or minimal.
    if (g_shownBoxes != nullptr) return false;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

QMessageBox::StandardButton StandardButtonOf(int id) {
    switch (id) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

int ShowRealBox(QWidget* owner, const qs::fw::MessageBoxRecord& box) {
    QMessageBox dialog(owner);
    dialog.setWindowTitle(box.caption);
    dialog.setText(box.text);
    switch (box.icon) {
    case MB_ICONSTOP: dialog.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: dialog.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: dialog.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: dialog.setIcon(QMessageBox::Information); break;
    default: dialog.setIcon(QMessageBox::NoIcon); break;
    }
    QMessageBox::StandardButtons buttons;
    // Ids with no Qt button map to NoButton and add nothing to the set.
    for (int id : box.buttons) buttons |= StandardButtonOf(id);
    dialog.setStandardButtons(buttons);
    dialog.setDefaultButton(StandardButtonOf(box.defaultAnswer));
    // Escape answers Cancel where there is one; an OK box closes with OK.
    const auto& b = box.buttons;
    // A Yes/No box has neither a Cancel nor a single button, so no escape button is set here.
    if (std::find(b.begin(), b.end(), IDCANCEL) != b.end())
        dialog.setEscapeButton(QMessageBox::Cancel);
    else if (b.size() == 1)
        dialog.setEscapeButton(StandardButtonOf(b.front()));
    if (box.type & (MB_SETFOREGROUND | MB_TOPMOST | MB_SYSTEMMODAL))
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // An end nobody answers for closes the box unanswered, unless the person
    // has answered it already (the click and the signal came together).
    const qs::loop::QuestionScope question([&dialog] {
        // A clicked button means the person answered. The scope that holds this lambda is declared
        // after the dialog, so it is destroyed while the dialog it refers to still exists.
        if (dialog.clickedButton() == nullptr) dialog.done(QDialog::Rejected);
    });
    // Queued so that onShown runs only after exec's loop has started, with the dialog up.
    if (g_shownBoxes != nullptr && g_shownBoxes->onShown)
        QMetaObject::invokeMethod(&dialog, [&dialog] { g_shownBoxes->onShown(dialog); }, Qt::QueuedConnection);
    dialog.exec();
    QAbstractButton* clicked = dialog.clickedButton();
    if (clicked != nullptr) {
        const QMessageBox::StandardButton which = dialog.standardButton(clicked);
        // A clicked button that matches none of the requested ids falls through to the
        // not-answered result.
        for (int id : box.buttons)
            if (StandardButtonOf(id) == which) return id;
    }
    // Closed without a button (by the window manager where it may, by the
    // program's end, or by a loop that ended under it): not answered,
    // whatever the default button is.
    return qs::fw::NotAnsweredOf(box.type);
}

int Present(QWidget* owner, const QString& text, const QString& caption, UINT type, UINT helpId) {
    qs::fw::MessageBoxRecord box;
    box.text = text;
    box.caption = caption;
    box.type = type;
    // For MB_YESNO | MB_ICONQUESTION (0x24) this gives icon 0x20, buttons Yes and No, and default
    // Yes.
    box.icon = type & MB_ICONMASK;
    box.buttons = qs::fw::ButtonsOf(type);
    box.defaultAnswer = qs::fw::DefaultAnswerOf(type);
    box.helpId = helpId;
    // Nobody is asked once the program ends unattended.
    if (qs::loop::EndingUnattended()) {
        // Checked before the script, so a scripted test that ends unattended gets NotAnsweredOf
        // and no record.
        const int answer = qs::fw::NotAnsweredOf(type);
        std::fprintf(stderr, "message box (not shown, the program is ending, answered %d): %s: %s\n", answer,
                     caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
        return answer;
    }
    const qs::fw::NormalCursorWhileAsking asking;
    // A script answers ahead of ShownBoxes and ahead of the platform check.
    if (g_messageBoxScript != nullptr) return g_messageBoxScript->Respond(std::move(box));
    if (NobodyCanSeeBoxes()) {
        std::fprintf(stderr, "message box (not shown, answered %d): %s: %s\n", box.defaultAnswer,
                     caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
        return box.defaultAnswer;
    }
    return ShowRealBox(owner, box);
}

}  // namespace

int AfxMessageBox(const QString& text, UINT type, UINT helpId) {
    // An icon is added only when none is given: MB_OKCANCEL (0x1) becomes 0x31, while
    // Abort/Retry/Ignore and Retry/Cancel stay without one.
    if ((type & MB_ICONMASK) == 0) {
        switch (type & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL: type |= MB_ICONEXCLAMATION; break;
        case MB_YESNO:
        case MB_YESNOCANCEL: type |= MB_ICONQUESTION; break;
        default: break;
        }
    }
    // The box is unowned while the main window is hidden or missing.
    QWidget* owner = qs::fw::IsMainWindowVisible() ? qs::fw::MainWindow() : nullptr;
    return Present(owner, text, qs::fw::ApplicationName(), type, helpId);
}

int MessageBox(QWidget* owner, const QString& text, const QString& caption, UINT type) {
    // No icon is added here, unlike in AfxMessageBox.
    return Present(owner, text, caption.isEmpty() ? QStringLiteral("Error") : caption, type, 0);
}

int AfxMessageBoxIfVisible(const QString& text, UINT type, UINT helpId) {
    // Returns before Present, so no script records this box and nothing is logged.
    if (!qs::fw::IsMainWindowVisible()) return qs::fw::DefaultAnswerOf(type);
    return AfxMessageBox(text, type, helpId);
}

namespace qs::fw {

void SetMainWindow(QWidget* window) { g_mainWindow = window; }
QWidget* MainWindow() {
    if (g_mainWindow) return g_mainWindow.data();
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetWidget() : nullptr;
}
bool IsMainWindowVisible() {
    QWidget* main = MainWindow();
    return main != nullptr && main->isVisible();
}

void SetApplicationName(const QString& name) { g_applicationName = name; }
QString ApplicationName() {
    if (!g_applicationName.isEmpty()) return g_applicationName;
    if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationName();
    return QString();
}

// Low-nibble values 6 to 15 give OK alone, as MB_OK does.
std::vector<int> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

int NotAnsweredOf(UINT type) {
    // MB_YESNO gives IDNO, MB_RETRYCANCEL gives IDCANCEL and MB_ABORTRETRYIGNORE gives IDABORT.
    const std::vector<int> buttons = ButtonsOf(type);
    for (int id : {IDCANCEL, IDNO, IDABORT})
        if (std::find(buttons.begin(), buttons.end(), id) != buttons.end()) return id;
    return buttons.front();
}

ShownBoxes::ShownBoxes(std::function<void(QMessageBox&)> shown) : onShown(std::move(shown)), m_outer(g_shownBoxes) {
    g_shownBoxes = this;
}

ShownBoxes::~ShownBoxes() { g_shownBoxes = m_outer; }

bool ShowingForReal() { return g_shownBoxes != nullptr; }

int DefaultAnswerOf(UINT type) {
    const std::vector<int> buttons = ButtonsOf(type);
    // Bits 8 to 11 index the buttons. MB_YESNOCANCEL | MB_DEFBUTTON3 (0x203) gives index 2, which
    // is IDCANCEL. MB_OK | MB_DEFBUTTON2 gives index 1, which is past OK alone, so the result is
    // IDOK.
    const std::size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

MessageBoxScript::MessageBoxScript() : m_outer(g_messageBoxScript) { g_messageBoxScript = this; }

// Delegates to the default constructor, which installs the script, then queues the answers in the
// given order.
MessageBoxScript::MessageBoxScript(std::initializer_list<int> answers) : MessageBoxScript() {
    m_answers.assign(answers.begin(), answers.end());
}

MessageBoxScript::~MessageBoxScript() { g_messageBoxScript = m_outer; }

MessageBoxScript& MessageBoxScript::Answer(int id) {
    m_answers.push_back(id);
    return *this;
}

void MessageBoxScript::SetResponder(std::function<int(const MessageBoxRecord&)> responder) {
    m_responder = std::move(responder);
}

const MessageBoxRecord& MessageBoxScript::Last() const { return m_boxes.back(); }

QStringList MessageBoxScript::Texts() const {
    QStringList texts;
    for (const auto& box : m_boxes) texts << box.text;
    return texts;
}

// True when no box has been recorded.
bool MessageBoxScript::AllScripted() const {
    return std::all_of(m_boxes.begin(), m_boxes.end(), [](const MessageBoxRecord& b) { return b.scripted; });
}

// A responder set earlier stays in place.
void MessageBoxScript::Clear() {
    m_boxes.clear();
    m_answers.clear();
}

int MessageBoxScript::Respond(MessageBoxRecord record) {
    if (m_responder) {
        // Answers from a responder keep scripted true and leave the queue untouched.
        record.answer = m_responder(record);
    } else if (!m_answers.empty()) {
        record.answer = m_answers.front();
        m_answers.pop_front();
    } else {
        record.answer = record.defaultAnswer;
        record.scripted = false;
    }
    // Recorded after answering, so the stored record holds the answer the caller gets.
    m_boxes.push_back(record);
    return record.answer;
}

}  // namespace qs::fw
