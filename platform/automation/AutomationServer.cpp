#include "AutomationServer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>

#include "ProgramEnd.h"

namespace qs::automation {

namespace {
// The application object the servers of this process share; it lives while
// one of them does.
std::shared_ptr<AutomationObject> SharedApplicationObject() {
    static std::weak_ptr<AutomationObject> shared;
    std::shared_ptr<AutomationObject> object = shared.lock();
    if (!object) {
        object = std::make_shared<AutomationObject>();
        shared = object;
    }
    return object;
}
}  // namespace

AutomationServer::AutomationServer(const QString& progId, QObject* parent)
    : QObject(parent), m_progId(progId), m_object(SharedApplicationObject()) {}

AutomationServer::~AutomationServer() { Stop(); }

namespace {
std::function<void(AutomationServer&)>& NameTakenHook() {
    static std::function<void(AutomationServer&)> hook;
    return hook;
}
}  // namespace

void AutomationServer::SetNameTakenHook(std::function<void(AutomationServer&)> hook) {
    NameTakenHook() = std::move(hook);
}

bool AutomationServer::Export(QString* error) {
    if (m_exported) return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (error) *error = QStringLiteral("no session bus");
        return false;
    }
    if (m_object->Path().isEmpty() && !m_object->Export(QString::fromLatin1(kApplicationPath))) {
        if (error) *error = QStringLiteral("cannot export the application object");
        return false;
    }
    m_exported = true;
    return true;
}

bool AutomationServer::Start(QString* error) {
    if (m_started) return true;
    const bool exportedBefore = m_exported;
    if (!Export(error)) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (NameTakenHook()) NameTakenHook()(*this);
    if (!bus.registerService(ServiceNameOf(m_progId))) {
        if (error) *error = bus.lastError().message();
        if (!exportedBefore) {
            m_exported = false;
            if (m_object.use_count() == 1) m_object->Unexport();
        }
        return false;
    }
    // The library turns the closing of the connection into this local signal
    // (empty sender). A timer backs it up: the check is cheap and a missed
    // signal would leave the process running forever.
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
                SLOT(OnBusDisconnected()));
    auto* check = new QTimer(this);
    connect(check, &QTimer::timeout, this, [this] {
        if (!QDBusConnection::sessionBus().isConnected()) OnBusDisconnected();
    });
    check->start(1000);
    m_started = true;
    return true;
}

void AutomationServer::Stop() {
    if (m_started) {
        QDBusConnection::sessionBus().unregisterService(ServiceNameOf(m_progId));
        m_started = false;
    }
    if (!m_exported) return;
    m_exported = false;
    // The last server of the process takes the object off the bus.
    if (m_object.use_count() == 1) m_object->Unexport();
}

void AutomationServer::OnBusDisconnected() {
    if (m_disconnectSeen) return;
    m_disconnectSeen = true;
    emit Disconnected();
    // Not quit(): it would ask every window to close (a "Save changes?" for
    // nobody) and end every loop, a box's with its default answer.
    if (m_quitOnDisconnect && QCoreApplication::instance() != nullptr) qs::loop::EndUnattended();
}

}  // namespace qs::automation
