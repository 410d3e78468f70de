#include "AutomationServer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>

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

bool AutomationServer::Start(QString* error) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (error) *error = QStringLiteral("no session bus");
        return false;
    }
    const bool exportedHere = m_object->Path().isEmpty();
    if (exportedHere && !m_object->Export(QString::fromLatin1(kApplicationPath))) {
        if (error) *error = QStringLiteral("cannot export the application object");
        return false;
    }
    if (!bus.registerService(ServiceNameOf(m_progId))) {
        if (error) *error = bus.lastError().message();
        if (exportedHere) m_object->Unexport();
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
    if (!m_started) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(ServiceNameOf(m_progId));
    // The last server of the process takes the object off the bus.
    if (m_object.use_count() == 1) m_object->Unexport();
    m_started = false;
}

void AutomationServer::OnBusDisconnected() {
    if (m_disconnectSeen) return;
    m_disconnectSeen = true;
    emit Disconnected();
    if (m_quitOnDisconnect && QCoreApplication::instance() != nullptr) QCoreApplication::quit();
}

}  // namespace qs::automation
