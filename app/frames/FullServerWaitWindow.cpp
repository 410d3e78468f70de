#include "frames/FullServerWaitWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "AnswerWatch.h"

extern char** environ;

namespace qs::app {

QString FullServerWaitText(const QString& server) {
    return QString("Waiting for the database server %1: it is full, and the program waits for it to answer.")
        .arg(server);
}

int ShowFullServerWaitWindow(const QString& server) {
    // On top: the program's own windows behind it paint nothing meanwhile.
    QDialog window(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    window.setWindowTitle(QStringLiteral("Qstone"));
    auto* layout = new QVBoxLayout(&window);
    auto* text = new QLabel(FullServerWaitText(server), &window);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(&window);
    QPushButton* stop = buttons->addButton(QStringLiteral("Stop Waiting"), QDialogButtonBox::AcceptRole);
    stop->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    layout->addWidget(buttons);
    window.resize(std::max(420, window.sizeHint().width()), window.sizeHint().height());
    return window.exec() == QDialog::Accepted ? kStopWaitingStatus : 0;
}

namespace {

// The window's process asks nothing as it is ended.
void EndFullWaitWindowNow(int) { ::_exit(0); }

}  // namespace

int RunFullServerWaitWindow(int argc, char** argv) {
    if (argc < 4) return 2;
    struct sigaction end {};
    end.sa_handler = EndFullWaitWindowNow;
    sigemptyset(&end.sa_mask);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &end, nullptr);
    // Gone with the program it speaks for, also when that went before this
    // line (the signal is asked for only after).
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != static_cast<pid_t>(std::atol(argv[2]))) return 0;
    QApplication application(argc, argv);
    return ShowFullServerWaitWindow(QString::fromLocal8Bit(argv[3]));
}

namespace {

using std::chrono::milliseconds;

// How long a window's process may take to end at SIGTERM before it is killed.
constexpr milliseconds kFullWaitWindowEndMs{2000};
// How often the thread looks whether the window's process ended.
constexpr milliseconds kFullWaitWindowLookMs{50};

// The thread that starts the window for a wait, waits for its process and
// ends it. The watch's hook only notes what it hears here: it runs under the
// watch's lock.
class FullWaitDisplay {
public:
    ~FullWaitDisplay() { Stop(); }

    void Start(std::function<bool()> personPresent, std::string program) {
        Stop();
        {
            std::lock_guard guard(m_lock);
            m_personPresent = std::move(personPresent);
            m_program = std::move(program);
            m_ending = false;
            m_shown = false;
        }
        m_thread = std::thread([this] { Run(); });
        qs::db::AnswerWatch::SetFullServerWaitHook(
            [this](bool waiting, const std::string& server) { Heard(waiting, server); });
    }

    void Stop() {
        if (!m_thread.joinable()) return;
        qs::db::AnswerWatch::SetFullServerWaitHook({});
        {
            std::lock_guard guard(m_lock);
            m_ending = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

private:
    void Heard(bool waiting, const std::string& server) {
        const bool shown = waiting && m_personPresent && m_personPresent();
        {
            std::lock_guard guard(m_lock);
            m_shown = shown;
            if (shown) {
                m_server = server;
                ++m_wait;
            }
        }
        m_wake.notify_one();
    }

    void Run() {
        std::unique_lock lock(m_lock);
        pid_t window = -1;
        unsigned windowWait = 0, started = 0;
        while (!m_ending) {
            // A wait that is over, or one that followed it, has the window
            // of its own wait or none.
            if (window > 0 && (!m_shown || m_wait != windowWait)) {
                lock.unlock();
                EndWindow(window);
                lock.lock();
                window = -1;
                continue;
            }
            // Each wait is shown once: a window closed, or that could not
            // start, is not started again for it.
            if (window < 0 && m_shown && started != m_wait) {
                started = windowWait = m_wait;
                const std::string program = m_program, server = m_server;
                lock.unlock();
                window = StartWindow(program, server);
                lock.lock();
                continue;
            }
            if (window > 0) {
                int status = 0;
                const pid_t ended = ::waitpid(window, &status, WNOHANG);
                if (ended == window || (ended < 0 && errno != EINTR)) {
                    window = -1;
                    if (ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == kStopWaitingStatus) {
                        lock.unlock();
                        qs::db::AnswerWatch::StopFullServerWaits();
                        lock.lock();
                    }
                    continue;
                }
            }
            m_wake.wait_for(lock, window > 0 ? kFullWaitWindowLookMs : milliseconds(1000));
        }
        lock.unlock();
        if (window > 0) EndWindow(window);
    }

    // Never fork() here: the program has threads, and only the one that
    // forked would go on in the child, other threads' locks held for ever.
    // The window's death signal comes when this thread ends, not the
    // process: the thread outlives every window it starts.
    static pid_t StartWindow(const std::string& program, const std::string& server) {
        const std::string parent = std::to_string(::getpid());
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(kFullServerWaitMode),
                        const_cast<char*>(parent.c_str()), const_cast<char*>(server.c_str()), nullptr};
        posix_spawnattr_t attributes;
        if (posix_spawnattr_init(&attributes) != 0) return -1;
        // The window hears SIGTERM whatever this thread blocks or the program
        // ignores.
        sigset_t none, ended;
        sigemptyset(&none);
        sigemptyset(&ended);
        for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGPIPE}) sigaddset(&ended, signal);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &ended);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environ) != 0) pid = -1;
        posix_spawnattr_destroy(&attributes);
        return pid;
    }

    // Ends the window's process and reaps it, killed when it does not end.
    static void EndWindow(pid_t window) {
        ::kill(window, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + kFullWaitWindowEndMs;
        int status = 0;
        for (;;) {
            const pid_t ended = ::waitpid(window, &status, WNOHANG);
            if (ended == window || (ended < 0 && errno != EINTR)) return;
            if (std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(milliseconds(10));
        }
        ::kill(window, SIGKILL);
        while (::waitpid(window, &status, 0) < 0 && errno == EINTR) {
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::function<bool()> m_personPresent;
    std::string m_program;
    bool m_ending = false;
    // Whether a wait is shown now, for which server, and which wait it is.
    bool m_shown = false;
    std::string m_server;
    unsigned m_wait = 0;
    std::thread m_thread;
};

// Ended at the process's exit too: a thread still running then would see
// the statics it uses go.
FullWaitDisplay g_fullWaitDisplay;

}  // namespace

void StartFullServerWaitDisplay(std::function<bool()> personPresent, std::string program) {
    g_fullWaitDisplay.Start(std::move(personPresent), std::move(program));
}

void StopFullServerWaitDisplay() { g_fullWaitDisplay.Stop(); }

}  // namespace qs::app
