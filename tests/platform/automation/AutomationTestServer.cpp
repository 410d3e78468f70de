// The server the automation tests start by ProgID "Quillstone.TestServer".
#include <QCoreApplication>
#include <QTimer>

#include <memory>
#include <unistd.h>

#include "AutomationClient.h"
#include "AutomationServer.h"
#include "NameWatch.h"
#include "RemoteWindow.h"

// Every method is added to the server's object before Start. If Start fails, the process warns and
// exits with 1; otherwise it runs the event loop until Quit stops it.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool automated = false;
    // Any argument after the program name that is an automation switch sets the flag, so
    // StartedForAutomation reports whether the bus started this process with that switch.
    for (const QString& arg : app.arguments().mid(1)) automated |= qs::automation::IsAutomationSwitch(arg);

    qs::automation::AutomationServer server(QStringLiteral("Quillstone.TestServer"));
    server.SetQuitOnDisconnect(true);  // started by the bus, it ends with it
    auto& object = server.Object();
    object.AddMethod("Add", [](qs::automation::AutomationCall& call) {
        // A missing argument reads as 0 through value(), so Add with one argument returns that
        // argument unchanged.
        return QVariant(call.args.value(0).toInt() + call.args.value(1).toInt());
    });
    object.AddMethod("Echo", [](qs::automation::AutomationCall& call) { return call.args.value(0); });
    object.AddMethod("StartedForAutomation", [automated](qs::automation::AutomationCall&) { return QVariant(automated); });
    object.AddMethod("ProcessId", [](qs::automation::AutomationCall&) { return QVariant(qint64(getpid())); });
    // By-reference: doubles the first argument in place, no result.
    object.AddMethod("Double", [](qs::automation::AutomationCall& call) {
        // The value written back into call.args is what the client receives in byRef: Double with
        // 21 gives byRef[0] of 42 and an invalid result.
        call.args[0] = call.args.value(0).toInt() * 2;
        return QVariant();
    });
    // Answers only after the given milliseconds, busy meanwhile.
    object.AddMethod("Stall", [](qs::automation::AutomationCall& call) {
        ::usleep(useconds_t(call.args.value(0).toInt()) * 1000u);
        return QVariant(true);
    });
    object.AddMethod("Fail", [](qs::automation::AutomationCall& call) {
        // Fail marks the call as failed with this text, so the client gets ok false and the error
        // "refused".
        call.Fail("refused");
        return QVariant();
    });
    // Calls back the window handle the caller passed and returns its answer + 1.
    object.AddMethod("AskCaller", [](qs::automation::AutomationCall& call) {
        const auto handle = qs::automation::WindowHandle::FromString(call.args.value(0).toString());
        // The callback happens while the original caller is still waiting on AskCaller. A window
        // answering 6 makes the result 7; an unexported window fails the call with the callback's
        // error after the prefix.
        const auto answer = qs::automation::AutomationClient(handle).Call("GetPrecision");
        if (!answer.ok) {
            call.Fail("call-back failed: " + answer.error);
            return QVariant();
        }
        return QVariant(answer.value.toInt() + 1);
    });
    // Liveness: watches the caller's connection.
    auto vanished = std::make_shared<bool>(false);
    // Both pointers are shared by the copies of the lambdas. Each WatchCaller replaces, and so
    // destroys, the previous watcher, and CallerVanished reads the same flag the watcher sets.
    auto watch = std::make_shared<std::unique_ptr<qs::automation::NameWatch>>();
    object.AddMethod("WatchCaller", [vanished, watch](qs::automation::AutomationCall& call) {
        *watch = std::make_unique<qs::automation::NameWatch>(call.callerBusName);
        QObject::connect(watch->get(), &qs::automation::NameWatch::Vanished, [vanished] { *vanished = true; });
        return QVariant(call.callerBusName);
    });
    object.AddMethod("CallerVanished", [vanished](qs::automation::AutomationCall&) { return QVariant(*vanished); });
    // Window messages back to the caller's exported window.
    object.AddMethod("SendToWindow", [](qs::automation::AutomationCall& call) {
        const auto window = qs::automation::WindowHandle::FromString(call.args.value(0).toString());
        bool ok = false;
        // Argument 1 is the message and argument 2 is its first parameter; the second parameter is
        // always 0. When ok is false the call fails with "window gone", though the result is still
        // returned.
        const auto result = qs::automation::SendWindowMessage(window, call.args.value(1).toUInt(),
                                                              call.args.value(2).toULongLong(), 0, &ok);
        if (!ok) call.Fail("window gone");
        return QVariant(qint64(result));
    });
    object.AddMethod("PostToWindow", [](qs::automation::AutomationCall& call) {
        const auto window = qs::automation::WindowHandle::FromString(call.args.value(0).toString());
        bool all = true;
        // Posts as many messages as argument 2 says, numbered from 0 as their first parameter, so
        // 5 posts carry 0 to 4. The result is true only if every post succeeded.
        for (int i = 0; i < call.args.value(2).toInt(); ++i)
            all &= qs::automation::PostWindowMessage(window, call.args.value(1).toUInt(), std::uintptr_t(i));
        return QVariant(all);
    });
    object.AddMethod("Quit", [](qs::automation::AutomationCall&) {
        // Quitting is queued rather than done at once, so the handler returns and the client still
        // gets its reply of true.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return QVariant(true);
    });

    QString error;
    if (!server.Start(&error)) {
        qWarning("test server: %s", qPrintable(error));
        return 1;
    }
    return app.exec();
}
