// The window a person sees while a database call waits for a full server:
// qstone started in the window's mode, a process of its own. Only its Stop
// Waiting ends it with the stop status, which the program takes as the
// person's stop; a SIGTERM or SIGHUP (the wait over, a logout) ends it with
// 0 at once, asking nothing, and so does the end of the program it speaks
// for, even one that ended before the window was up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "TestEnvironment.h"
#include "frames/FullServerWaitWindow.h"

extern char** environ;

namespace {

constexpr char kServer[] = "db.example:5432 (database qs)";

std::string WindowProgram() { return qs::test::BinDir() + "/qstone"; }

// The window's process, a child of this one, told that parent is its program.
pid_t StartWindow(const std::string& parent) {
    const std::string program = WindowProgram();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(qs::app::kFullServerWaitMode),
                    const_cast<char*>(parent.c_str()), const_cast<char*>(kServer), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
}

// Whether process pid handles SIGTERM itself (its status's SigCgt).
bool HandlesSigterm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0) {
            unsigned long long mask = 0;
            std::istringstream(line.substr(7)) >> std::hex >> mask;
            return (mask >> (SIGTERM - 1)) & 1u;
        }
    return false;
}

// Whether pid is gone, or ended and left to its parent to reap.
bool Ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const auto name = text.rfind(')');
    return name == std::string::npos || name + 2 >= text.size() || text[name + 2] == 'Z' || text[name + 2] == 'X';
}

// Waits (bounded) for what to hold.
template <typename What>
bool Within(int ms, What what) {
    QElapsedTimer clock;
    clock.start();
    while (!what()) {
        if (clock.elapsed() > ms) return false;
        QThread::msleep(10);
    }
    return true;
}

// The child's end, reaped: its wait status, or -1 when it did not end.
int Reaped(pid_t pid, int ms) {
    int status = -1;
    if (!Within(ms, [&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return status;
}

TEST(FullServerWaitWindow, SaysWhatItWaitsForAndOnlyStopWaitingEndsItWithTheStopStatus) {
    const struct {
        const char* name;
        bool stop;  // Stop Waiting; else the window is closed
        int status;
    } cases[] = {{"Stop Waiting", true, qs::app::kStopWaitingStatus}, {"closed", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        QTimer::singleShot(0, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* window = qobject_cast<QDialog*>(top);
                if (window == nullptr || !window->isVisible()) continue;
                for (QLabel* label : window->findChildren<QLabel*>()) text += label->text();
                QPushButton* stop = nullptr;
                for (QPushButton* button : window->findChildren<QPushButton*>())
                    if (button->text() == "Stop Waiting") stop = button;
                if (c.stop && stop != nullptr) stop->click();
                else window->reject();
            }
        });
        EXPECT_EQ(qs::app::ShowFullServerWaitWindow(kServer), c.status);
        EXPECT_EQ(text, "Waiting for the database server db.example:5432 (database qs): it is full, and the program "
                        "waits for it to answer.");
    }
}

TEST(FullServerWaitWindow, ASignalEndsItWith0) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t window = StartWindow(std::to_string(::getpid()));
        ASSERT_GT(window, 0);
        ASSERT_TRUE(Within(10000, [&] { return HandlesSigterm(window); }));
        // Up, and showing: it does not end by itself.
        QThread::msleep(300);
        int status = 0;
        EXPECT_EQ(::waitpid(window, &status, WNOHANG), 0);
        ::kill(window, signal);
        status = Reaped(window, 5000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

TEST(FullServerWaitWindow, ItEndsWithTheProgramItSpeaksFor) {
    // Its program already gone as it starts (another parent than the one
    // named): it ends at once.
    const pid_t orphan = StartWindow("1");
    ASSERT_GT(orphan, 0);
    const int status = Reaped(orphan, 5000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // Its program killed while the window shows.
    QProcess program;
    program.start("/bin/sh", {"-c", "\"$0\" \"$1\" $$ \"$2\" & echo $!; wait", QString::fromStdString(WindowProgram()),
                              qs::app::kFullServerWaitMode, kServer});
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(program.waitForReadyRead(5000));
    const pid_t window = program.readLine().trimmed().toInt();
    ASSERT_GT(window, 0);
    ASSERT_TRUE(Within(10000, [&] { return HandlesSigterm(window); }));
    QThread::msleep(300);
    EXPECT_FALSE(Ended(window));
    program.kill();
    program.waitForFinished(5000);
    EXPECT_TRUE(Within(5000, [&] { return Ended(window); }));
}

}  // namespace
