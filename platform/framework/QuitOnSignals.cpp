#include "QuitOnSignals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "ProgramEnd.h"

namespace qs::fw {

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
        // A popup menu's loop is no question, but it would hold the end:
        // it closes with nothing chosen. The windows are not asked to close
        // (as quit() would ask): the exit steps close what is open.
        for (int guard = 0; guard < 16; ++guard) {
            QWidget* popup = QApplication::activePopupWidget();
            if (popup == nullptr) break;
            popup->close();
        }
        qs::loop::EndUnattended();
    });
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    // A closed terminal (SIGHUP) ends the program as a logout does.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &sa, nullptr);
}

}  // namespace qs::fw
