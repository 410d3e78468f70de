#pragma once
// Whether the program rests, and work kept until it does.
//
// The program rests when the one event loop running is the one it waits in
// between commands: the application's own (MainLoopScope marks it), or none
// at all when no loop runs, as while a test drives the windows itself. A
// box, a dialog, a popup menu or a wait for another process's answer runs a
// loop of its own inside that one, and a long operation that lets events
// through now and then (PumpingScope) is no rest either: the code that did
// so goes on once it returns, and finds its windows as it left them only if
// nothing that arrived meanwhile closed or replaced them. What another
// process asks of a window (a refit, a replacement, a close) therefore waits
// for rest (WhenAtRest).
#include <QObject>

#include <functional>

namespace qs::loop {

// True on the main thread while the program rests.
bool AtRest();

// Runs task on the main thread once the program rests, never from inside
// the call that hands it over: tasks run in the order they were handed, each
// from an event of its own, so a task may close the window it was for. A
// task whose context is destroyed first is dropped, and so is every task
// handed over without an application object (no loop could ever run it).
void WhenAtRest(QObject* context, std::function<void()> task);

// The tasks still waiting for rest.
int WaitingForRest();

// The application's main event loop runs for the scope's lifetime: the
// program rests inside that loop, not only outside every loop.
class MainLoopScope {
public:
    MainLoopScope();
    ~MainLoopScope();
    MainLoopScope(const MainLoopScope&) = delete;
    MainLoopScope& operator=(const MainLoopScope&) = delete;
};

// True on the main thread while a PumpingScope lives.
bool Pumping();

// The MainLoopScopes alive (1 while the main loop runs), and whether the
// program ever made one: a program that marks its main loop rests only in it.
int MainLoops();
bool MainLoopMarked();

// A long operation lets events through (processEvents) for the scope's
// lifetime, with its own code waiting underneath: no rest meanwhile.
class PumpingScope {
public:
    PumpingScope();
    ~PumpingScope();
    PumpingScope(const PumpingScope&) = delete;
    PumpingScope& operator=(const PumpingScope&) = delete;
};

}  // namespace qs::loop
