/*
 * Exposes a table of named callbacks over the session bus under one object path. Methods are added
 * by name, and Export registers the object on the bus. Invoke runs a callback through CallLocal,
 * which also serves in-process calls, and GetDispatchId looks up a callback's number.
 */
#include "AutomationObject.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace qs::automation {

AutomationObject::AutomationObject(QObject* parent) : QObject(parent) {}

AutomationObject::~AutomationObject() { Unexport(); }

void AutomationObject::AddMethod(const QString& name, Method method) {
    auto found = m_methods.find(name);
    // Adding a name that is already known replaces its callback but keeps its dispatch id and its
    // place in the order.
    if (found != m_methods.end()) {
        found->second.method = std::move(method);
        return;
    }
    m_order << name;
    // Ids start at 1 and follow the order of adding: the third distinct name gets id 3.
    m_methods.emplace(name, Entry{int(m_order.size()), std::move(method)});
}

bool AutomationObject::Export(const QString& path) {
    // Any earlier export is removed first, so only one path is held at a time.
    Unexport();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // The late-bound interface (this object's slots) and the typed
    // interfaces of the adaptors a server gave it.
    if (!bus.registerObject(path, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAdaptors))
        return false;
    m_path = path;
    return true;
}

void AutomationObject::Unexport() {
    if (m_path.isEmpty()) return;
    QDBusConnection::sessionBus().unregisterObject(m_path);
    m_path.clear();
}

bool AutomationObject::ReplyWithError(const QString& name, const QString& text) {
    // The bus gives an adaptor's call context to the object it belongs to.
    if (!calledFromDBus()) return false;
    sendErrorReply(name, text);
    return true;
}

QVariant AutomationObject::CallLocal(const QString& method, QVariantList& args, QString* error) {
    auto found = m_methods.find(method);
    if (found == m_methods.end()) {
        if (error) *error = QStringLiteral("Unknown method: %1").arg(method);
        return {};
    }
    AutomationCall call{method, args, QString(), QString()};
    // The caller's bus name is filled in only for calls that came over the bus.
    if (calledFromDBus()) call.callerBusName = message().service();
    QVariant result = found->second.method(call);
    args = call.args;
    if (error) *error = call.errorText;
    // Arguments are copied back even on error, but the result is dropped then.
    return call.errorText.isEmpty() ? result : QVariant();
}

QVariantList AutomationObject::Invoke(const QString& method, const QVariantList& args, QVariantList& byRef) {
    byRef = args;
    QString error;
    const QVariant result = CallLocal(method, byRef, &error);
    if (!error.isEmpty()) {
        // Remote callers get an error reply, and the by-reference values are cleared so that none
        // are sent.
        if (calledFromDBus()) sendErrorReply(QStringLiteral("org.quillstone.Automation.Error"), error);
        byRef.clear();
        return {};
    }
    // D-Bus carries no empty variant: an empty list stands for "no result".
    return result.isValid() ? QVariantList{result} : QVariantList{};
}

int AutomationObject::GetDispatchId(const QString& method) {
    auto found = m_methods.find(method);
    return found == m_methods.end() ? -1 : found->second.dispatchId;
}

QStringList AutomationObject::MethodNames() { return m_order; }

}  // namespace qs::automation
