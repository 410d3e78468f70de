#include "QuitOnSignals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ProgramEnd.h"

namespace qs::fw {

namespace {

int g_quitSignalPipe[2] = {-1, -1};

// Runs inside the signal: one byte written, never waiting. A full socket
// (signals faster than the program reads them) drops the byte, as the bytes
// already there wake the program all the same; a write that waited would
// hold the thread in the handler for good, deaf to any further signal. The
// interrupted code's errno is kept.
void OnQuitSignal(int) {
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_quitSignalPipe[1], &c, 1);
    errno = saved;
}

}  // namespace

void InstallQuitOnSignals() {
    if (g_quitSignalPipe[0] >= 0 || !QCoreApplication::instance()) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_quitSignalPipe) != 0) return;
    ::fcntl(g_quitSignalPipe[1], F_SETFL, ::fcntl(g_quitSignalPipe[1], F_GETFL) | O_NONBLOCK);
    auto* notifier = new QSocketNotifier(g_quitSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        // Every byte there at once: the end begins once however many came.
        char bytes[256];
        [[maybe_unused]] auto n = ::recv(g_quitSignalPipe[0], bytes, sizeof bytes, MSG_DONTWAIT);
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
