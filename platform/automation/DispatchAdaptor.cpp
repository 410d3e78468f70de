#include "DispatchAdaptor.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace qs::automation {

QString InterfaceNameOf(const QString& progId) { return ServiceNameOf(progId); }

DispatchAdaptor::DispatchAdaptor(AutomationObject* object) : QDBusAbstractAdaptor(object) {}

void DispatchAdaptor::RaiseException(int code, const QString& description) {
    m_lastException = QStringLiteral("%1: %2").arg(code).arg(description);
    if (calledFromDBus()) sendErrorReply(QString::fromLatin1(kExceptionError), m_lastException);
}

}  // namespace qs::automation
