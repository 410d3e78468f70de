/*
 * Names a typed interface after its server's bus name and turns a raised exception into error
 * text.
 */
#include "DispatchAdaptor.h"

namespace qs::automation {

QString InterfaceNameOf(const QString& progId) { return ServiceNameOf(progId); }

DispatchAdaptor::DispatchAdaptor(AutomationObject* object) : QDBusAbstractAdaptor(object), m_object(object) {}

void DispatchAdaptor::RaiseException(int code, const QString& description) {
    // Code 5 with "denied" gives "5: denied".
    m_lastException = QStringLiteral("%1: %2").arg(code).arg(description);
    m_object->ReplyWithError(QString::fromLatin1(kExceptionError), m_lastException);
}

}  // namespace qs::automation
