#include "shell/QuitOnSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace qs::app {

namespace {

int g_quitSignalPipe[2] = {-1, -1};

void OnQuitSignal(int) {
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_quitSignalPipe[1], &c, 1);
}

}  // namespace

void InstallQuitOnSignals() {
    if (g_quitSignalPipe[0] >= 0 || !QCoreApplication::instance()) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_quitSignalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_quitSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char c;
        [[maybe_unused]] auto n = ::read(g_quitSignalPipe[0], &c, 1);
        // Every event loop ends, a box's or a dialog's too, and none starts
        // again: nobody may be there to answer a question (a logout, a
        // service manager), so the windows are not asked to close first, as
        // quit() would; the exit steps close what is open.
        QCoreApplication::exit(0);
    });
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    // A closed terminal (SIGHUP) ends the program as a logout does.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &sa, nullptr);
}

}  // namespace qs::app
