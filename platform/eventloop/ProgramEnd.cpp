#include "ProgramEnd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "ProgramRest.h"

namespace qs::loop {

namespace {

// Set on the user-interface thread, read from any (a database watch asks
// whether a window may still be shown).
std::atomic<bool> g_ending{false};
std::vector<QuestionScope*> g_questions;

// How often the end looks whether only the main loop runs.
constexpr int kEndLookAgainMs = 20;

}  // namespace

bool EndingUnattended() { return g_ending; }

void EndUnattended() {
    QCoreApplication* app = QCoreApplication::instance();
    if (g_ending || app == nullptr || QThread::currentThread() != app->thread()) return;
    g_ending = true;
    // A question's loop returns only after every loop started inside it has:
    // the newest goes first. Each is told once; one that ends while another
    // is told leaves the list by its own destructor, so the list is copied.
    const std::vector<QuestionScope*> open = g_questions;
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (std::find(g_questions.begin(), g_questions.end(), *it) != g_questions.end() && (*it)->m_endUnanswered)
            (*it)->m_endUnanswered();
    // QCoreApplication::exit ends every running loop and makes every loop
    // entered before the main one has returned return at once, so it is
    // called only when the main loop runs alone and nobody is letting events
    // through. With no loop running (the start, before the main loop) the
    // look waits for one.
    auto* look = new QTimer(app);
    // Freed with the look (the application object owns it) even when no
    // loop ever runs again to let it stop itself.
    auto held = std::make_shared<QElapsedTimer>();
    held->start();
    QObject::connect(look, &QTimer::timeout, look, [look, held] {
        const auto stop = [look] {
            look->stop();
            look->deleteLater();
        };
        // A program that marks its main loop (MainLoopScope) ends in it
        // alone; once it is over (or was never entered, the end having
        // come first) nothing is left to end, and a wait of the exit steps
        // must run its course. A program that marks none ends in its
        // outermost loop.
        if (MainLoopMarked() && MainLoops() == 0) {
            stop();
            return;
        }
        const int level = QThread::currentThread()->loopLevel();
        const int mainLevel = MainLoopMarked() ? MainLoops() : 1;
        if (level == 0 || Pumping()) return;
        if (level > mainLevel && held->elapsed() <= kLoopsUnwindMs) return;
        stop();
        QCoreApplication::exit(0);
    });
    look->start(kEndLookAgainMs);
}

QuestionScope::QuestionScope(std::function<void()> endUnanswered) : m_endUnanswered(std::move(endUnanswered)) {
    g_questions.push_back(this);
}

QuestionScope::~QuestionScope() { std::erase(g_questions, this); }

}  // namespace qs::loop
