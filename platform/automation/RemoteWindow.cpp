#include "RemoteWindow.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include "AutomationClient.h"
#include "ProgramRest.h"

namespace qs::automation {

RemoteWindow::RemoteWindow(Send send, Post post) : m_send(std::move(send)), m_post(std::move(post)) {
    m_object.AddMethod("SendMessage", [this](AutomationCall& call) {
        if (!m_send) return QVariant(qint64(0));
        return QVariant(qint64(m_send(call.args.value(0).toUInt(), std::uintptr_t(call.args.value(1).toULongLong()),
                                      std::intptr_t(call.args.value(2).toLongLong()))));
    });
    m_object.AddMethod("PostMessage", [this](AutomationCall& call) {
        if (!m_post) return QVariant(false);
        const unsigned message = call.args.value(0).toUInt();
        const auto wParam = std::uintptr_t(call.args.value(1).toULongLong());
        const auto lParam = std::intptr_t(call.args.value(2).toLongLong());
        // Another process posts whenever its user acts, also while a box or
        // a dialog of this program is up over code of the very window the
        // message may close or replace: it is handed on once that code has
        // gone on (at rest), and then to whichever window stands for the
        // handle. A window that goes first takes its messages with it.
        qs::loop::WhenAtRest(&m_object, [this, message, wParam, lParam] {
            // A copy: the message may end this object and its target.
            const Post post = m_post;
            if (post) post(message, wParam, lParam);
        });
        return QVariant(true);
    });
}

void RemoteWindow::Retarget(Send send, Post post) {
    m_send = std::move(send);
    m_post = std::move(post);
}

bool RemoteWindow::Export(const QString& path) { return m_object.Export(path); }

WindowHandle RemoteWindow::Handle() const {
    return m_object.Path().isEmpty() ? WindowHandle{} : LocalWindowHandle(m_object.Path());
}

std::intptr_t SendWindowMessage(const WindowHandle& window, unsigned message, std::uintptr_t wParam,
                                std::intptr_t lParam, bool* ok) {
    const CallResult result = AutomationClient(window).Call(
        QStringLiteral("SendMessage"), {message, qulonglong(wParam), qlonglong(lParam)}, 60000);
    if (ok) *ok = result.ok;
    return result.ok ? std::intptr_t(result.value.toLongLong()) : 0;
}

bool PostWindowMessage(const WindowHandle& window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (window.IsNull()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(window.busName, window.path, QString::fromLatin1(kInterface),
                                                       QStringLiteral("Invoke"));
    call << QStringLiteral("PostMessage") << QVariant::fromValue(QVariantList{message, qulonglong(wParam), qlonglong(lParam)});
    call.setAutoStartService(false);
    // Queued without waiting for the answer; messages from one connection keep their order.
    return IsWindow(window) && bus.send(call);
}

}  // namespace qs::automation
