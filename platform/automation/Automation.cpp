/*
 * Maps ProgIDs to session-bus names and manages the activation files that let the bus start a
 * server by that name. Registration writes the file atomically and asks the bus to reload. The
 * query functions ask the bus whether a name is activatable or owned. Calls that may take long go
 * through CallServingEvents, which keeps this thread's event loop running until the reply comes or
 * a deadline passes. Window handles are the owner's unique name plus an object path, passed as
 * text.
 */
#include "Automation.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "FileReplacement.h"
#include "QsEnvironment.h"

namespace qs::automation {

// Every character that is not an ASCII letter or digit becomes "_", and an empty result or one
// with a leading digit gets "_" in front. "Quillstone.QSEE" gives org.quillstone.Quillstone_QSEE,
// and "3D" gives org.quillstone._3D.
QString ServiceNameOf(const QString& progId) {
    QString element;
    element.reserve(progId.size());
    for (QChar c : progId)
        element += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QChar(u'_');
    // An element may not start with a digit.
    if (element.isEmpty() || element.front().isDigit()) element.prepend(u'_');
    return QStringLiteral("org.quillstone.") + element;
}

QString ServiceDirectory() {
    // A non-empty QS_DBUS_SERVICE_DIR wins over the XDG data folder.
    const std::string overridden = qs::env::Get("QS_DBUS_SERVICE_DIR");
    if (!overridden.empty()) return QString::fromStdString(overridden);
    return QString::fromStdString(qs::env::XdgDataHome()) + QStringLiteral("/dbus-1/services");
}

namespace {

QString ServiceFilePath(const QString& progId) {
    return ServiceDirectory() + u'/' + ServiceNameOf(progId) + QStringLiteral(".service");
}

// The Exec line splits on blanks; quote what needs it.
QString QuoteExecArgument(const QString& arg) {
    // An argument is left bare only when it is non-empty and free of blanks, quotes and
    // backslashes; otherwise it is wrapped in double quotes, so an empty argument becomes "".
    if (!arg.isEmpty() && !arg.contains(QRegularExpression(QStringLiteral("[\\s\"'\\\\]")))) return arg;
    QString quoted = arg;
    // Backslashes are doubled before quotes are escaped, so the backslash put before each quote is
    // not doubled again: a"b becomes "a\"b".
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + quoted + u'"';
}

void ReloadBusConfig() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage reload = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig"));
    // The reply is ignored, and the call waits at most five seconds.
    bus.call(reload, QDBus::Block, 5000);
}

}  // namespace

bool RegisterServer(const QString& progId, const QString& program, const QStringList& arguments,
                    QString* error) {
    const QString dir = ServiceDirectory();
    if (!QDir().mkpath(dir)) {
        if (error) *error = QStringLiteral("cannot create %1").arg(dir);
        return false;
    }
    QString exec = QuoteExecArgument(QFileInfo(program).absoluteFilePath());
    for (const QString& arg : arguments) exec += u' ' + QuoteExecArgument(arg);
    const QString text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(ServiceNameOf(progId), exec);
    const QByteArray bytes = text.toUtf8();
    std::string why;
    // The file is replaced whole; on failure the reason from ReplaceFile becomes the error text,
    // and the bus is not reloaded.
    if (!qs::storage::ReplaceFile(QFile::encodeName(ServiceFilePath(progId)).toStdString(), bytes.constData(),
                                  std::size_t(bytes.size()), &why)) {
        if (error) *error = QFile::decodeName(QByteArray::fromStdString(why));
        return false;
    }
    ReloadBusConfig();
    return true;
}

bool UnregisterServer(const QString& progId) {
    const QString path = ServiceFilePath(progId);
    // A file that is already gone counts as removed, and the bus is reloaded either way.
    const bool removed = !QFile::exists(path) || QFile::remove(path);
    ReloadBusConfig();
    return removed;
}

bool IsServerRunning(const QString& progId) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    return bus.interface()->isServiceRegistered(ServiceNameOf(progId)).value();
}

bool IsServerKnown(const QString& progId) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    const QString name = ServiceNameOf(progId);
    // A failed query for activatable names is not an error: the name may still be known because a
    // server owns it now.
    QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    if (activatable.isValid() && activatable.value().contains(name)) return true;
    return bus.interface()->isServiceRegistered(name).value();
}

QDBusMessage CallServingEvents(const QDBusMessage& call, int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return call.createErrorReply(QDBusError::Disconnected, QStringLiteral("no session bus"));
    // The watcher reports an answer that came before it was made as well,
    // and the timer ends the wait even if no answer is ever reported.
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, timeoutMs));
    if (!watcher.isFinished()) {
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        // A negative timeout becomes 0, so the deadline ends the wait on the loop's first pass.
        deadline.start(std::max(timeoutMs, 0));
        // Finished is checked again after both connections are made, so an answer that came in
        // during setup is not waited for; user input stays queued during the wait.
        if (!watcher.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Still unfinished means the deadline ended the loop, so the caller gets a NoReply error
    // naming the service and member.
    if (!watcher.isFinished())
        return call.createErrorReply(QDBusError::NoReply,
                                     QStringLiteral("%1 did not answer %2 within %3 ms")
                                         .arg(call.service(), call.member())
                                         .arg(timeoutMs));
    return watcher.reply();
}

bool ActivateServer(const QString& progId, int timeoutMs, QString* error) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (error) *error = QStringLiteral("no session bus");
        return false;
    }
    const QString name = ServiceNameOf(progId);
    // A server that already owns the name needs no start.
    if (bus.interface()->isServiceRegistered(name).value()) return true;
    // StartServiceByName waits for the started program to take its name.
    QDBusMessage start = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("StartServiceByName"));
    start << name << 0u;
    const QDBusMessage reply = CallServingEvents(start, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (error) *error = reply.errorMessage();
        return false;
    }
    // Success is judged by who owns the name afterwards, not by the start reply alone.
    return bus.interface()->isServiceRegistered(name).value();
}

bool UpdateActivationEnvironment(const QStringList& names) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QMap<QString, QString> environment;
    for (const QString& name : names) {
        const QByteArray value = qgetenv(name.toLocal8Bit().constData());
        // Unset variables are skipped, while a variable set to an empty value is passed on as
        // empty.
        if (!value.isNull()) environment.insert(name, QString::fromLocal8Bit(value));
    }
    // The bus takes a{ss}: the map type must be known to the marshaller.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage update = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    update << QVariant::fromValue(environment);
    // Only a normal reply within five seconds counts as success.
    return bus.call(update, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

// A null handle gives an empty string, which FromString turns back into a null handle.
QString WindowHandle::ToString() const { return IsNull() ? QString() : busName + u' ' + path; }

WindowHandle WindowHandle::FromString(const QString& text) {
    // Exactly two blank-separated parts are accepted; anything else, such as a path containing a
    // blank, gives a null handle.
    const QStringList parts = text.trimmed().split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 2) return {};
    return {parts[0], parts[1]};
}

WindowHandle LocalWindowHandle(const QString& path) {
    return {QDBusConnection::sessionBus().baseService(), path};
}

bool IsWindow(const WindowHandle& handle) {
    if (handle.IsNull()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // The handle counts as a window only while its unique name has an owner.
    return bus.interface()->isServiceRegistered(handle.busName).value();
}

bool IsAutomationSwitch(const QString& argument) {
    return argument.compare(QLatin1String("/Automation"), Qt::CaseInsensitive) == 0 ||
           argument.compare(QLatin1String("-Automation"), Qt::CaseInsensitive) == 0;
}

bool IsEmbeddingSwitch(const QString& argument) {
    return argument.compare(QLatin1String("/Embedding"), Qt::CaseInsensitive) == 0 ||
           argument.compare(QLatin1String("-Embedding"), Qt::CaseInsensitive) == 0;
}

}  // namespace qs::automation
