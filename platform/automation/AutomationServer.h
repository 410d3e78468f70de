#pragma once
// The server side of a ProgID: owns the bus name and the application object,
// and, when asked to (SetQuitOnDisconnect), ends the program when the bus
// goes away: a program the bus started would otherwise outlive its bus. A
// program a person started keeps running without it.
#include <QObject>

#include <functional>
#include <memory>

#include "AutomationObject.h"

namespace qs::automation {

class AutomationServer : public QObject {
    Q_OBJECT

public:
    explicit AutomationServer(const QString& progId, QObject* parent = nullptr);
    ~AutomationServer() override;

    // The application object. One process serves all its ProgIDs through
    // one object at kApplicationPath (a bus connection has one object tree,
    // whichever of its names a client calls): each server adds its methods,
    // its typed interfaces come as adaptors of their own interface names.
    AutomationObject& Object() { return *m_object; }
    const QString& ProgId() const { return m_progId; }

    // Exports the application object without taking the ProgID's name: the
    // program adds its methods and typed interfaces before any client can
    // reach them. False when there is no bus.
    bool Export(QString* error = nullptr);
    // Exports the object (when not yet) and takes the ProgID's name. False
    // when there is no bus or another process owns the name.
    bool Start(QString* error = nullptr);
    void Stop();
    bool IsStarted() const { return m_started; }

    // Tests: called just before a server takes its name on the bus.
    static void SetNameTakenHook(std::function<void(AutomationServer&)> hook);

    // Ends the program when the bus connection closes (off by default): as a
    // termination signal does (qs::loop::EndUnattended), since whoever
    // started it through the bus is gone and nobody answers for it.
    void SetQuitOnDisconnect(bool on) { m_quitOnDisconnect = on; }

signals:
    void Disconnected();

private slots:
    void OnBusDisconnected();

private:
    QString m_progId;
    std::shared_ptr<AutomationObject> m_object;
    bool m_exported = false;
    bool m_started = false;
    bool m_quitOnDisconnect = false;
    bool m_disconnectSeen = false;
};

}  // namespace qs::automation
