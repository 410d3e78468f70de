#pragma once
// A typed interface of an automation object: one D-Bus method per dispatch
// method, with its own argument and result types, so that any D-Bus client
// (gdbus, busctl, Python, Qt) calls it and reads its introspection. It sits
// beside the late-bound interface at the same object path; a server makes
// it a child of its AutomationObject before the object is exported.
//
// The interface name is the server's bus name (InterfaceNameOf): for the
// ProgID "Quillstone.Automation", "org.quillstone.Quillstone_Automation".
#include <QDBusAbstractAdaptor>

#include "AutomationObject.h"

namespace qs::automation {

// The error a method raises as its dispatch exception: the error name
// kExceptionError, the text "<code>: <description>".
inline constexpr char kExceptionError[] = "org.quillstone.Automation.Exception";

QString InterfaceNameOf(const QString& progId);

class DispatchAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT

public:
    explicit DispatchAdaptor(AutomationObject* object);
    AutomationObject* Object() const { return m_object; }

protected:
    // The bus call being served: the bus gives an adaptor's call context to
    // the object it belongs to.
    bool calledFromDBus() const { return m_object->CalledFromBus(); }
    QDBusMessage message() const { return m_object->CurrentMessage(); }
    // Ends the current bus call with a dispatch exception instead of its
    // result (a call from this process only records it: LastException).
    void RaiseException(int code, const QString& description);

public:
    // The last exception raised, "<code>: <description>"; empty when none.
    const QString& LastException() const { return m_lastException; }
    void ClearException() { m_lastException.clear(); }

private:
    AutomationObject* m_object;
    QString m_lastException;
};

}  // namespace qs::automation
