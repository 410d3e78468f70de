#pragma once
// While a database call waits for a full server (the answer watch's wait,
// dbmanager/AnswerWatch.h), the person at the screen sees it and may stop
// waiting. The call holds the interface's thread inside the driver, so the
// program's own windows paint nothing meanwhile, and Qt's SQL connections
// stay on the thread that made them: the window is a process of its own,
// the program's executable started in the mode below. Its "Stop Waiting"
// ends it with kStopWaitingStatus, which a thread of the program (waiting
// for the process, never a signal handler) turns into the watch's stop: the
// call then fails as any stopped wait is told. When the wait ends otherwise
// the window is ended (SIGTERM) and its process reaped.
#include <QString>

#include <functional>
#include <string>

namespace qs::app {

// The window's mode: the program started as
//   qstone --full-server-wait PARENT_PID SERVER
// shows the window for SERVER while the process PARENT_PID lives.
constexpr char kFullServerWaitMode[] = "--full-server-wait";
// How the window's process ends when the person stopped the wait; 0 when it
// was ended (SIGTERM, SIGHUP, its parent gone) or closed.
constexpr int kStopWaitingStatus = 3;

// The window's words for a server as the program names it.
QString FullServerWaitText(const QString& server);
// Shows the window until the person stops waiting (kStopWaitingStatus) or
// closes it (0), with a QApplication made.
int ShowFullServerWaitWindow(const QString& server);
// The mode's whole run (argv as main's): the process's exit status.
int RunFullServerWaitWindow(int argc, char** argv);

// From now on, each time the process begins to wait for a full server while
// personPresent() says someone is at the screen (asked on the watch's
// thread, while the interface's thread is held in the call), program is
// started in the window's mode until the wait ends. program: this
// process's own executable unless given.
void StartFullServerWaitDisplay(std::function<bool()> personPresent, std::string program = "/proc/self/exe");
// No more windows: the watch's hook removed, a window shown ended and its
// process reaped, the thread that waits for it ended. Also done at the
// process's exit (Qt's own exit when the display goes included). Bounded:
// a window that does not end at SIGTERM within a second or two is killed.
void StopFullServerWaitDisplay();

}  // namespace qs::app
