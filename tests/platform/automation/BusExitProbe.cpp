// A server that ends while Qt's bus thread is still ending. The bus thread is
// held up (a second) after it leaves its loop, just
// before it lets go of its own bookkeeping, and says "bus thread ended" on
// stderr once it has: the process must not end before that line.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "AutomationServer.h"

namespace {

// Destroyed as the thread it was made in ends, before that thread's
// thread-specific destructors.
struct SlowThreadEnd {
    ~SlowThreadEnd() {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        static const char line[] = "bus thread ended\n";
        (void)!::write(2, line, sizeof line - 1);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qs::automation::AutomationServer server(QStringLiteral("Quillstone.BusExitProbe"));
    QString error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "bus exit probe: %s\n", qPrintable(error));
        return 1;
    }
    QDBusConnectionInterface* busInterface = QDBusConnection::sessionBus().interface();
    if (busInterface == nullptr) return 1;
    // The bus's own interface object lives in Qt's bus thread.
    QMetaObject::invokeMethod(
        busInterface, [] { static thread_local SlowThreadEnd slow; (void)slow; }, Qt::BlockingQueuedConnection);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
