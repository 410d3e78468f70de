#include "ProgramRest.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <deque>
#include <utility>

namespace qs::loop {

namespace {

int g_mainLoops = 0;
bool g_mainLoopMarked = false;
int g_pumping = 0;

// While the program does not rest, the waiting tasks are looked at again
// this often: a box may stay up for minutes, and a look costs nothing.
constexpr int kLookAgainMs = 20;

struct Waiting {
    QPointer<QObject> context;
    std::function<void()> task;
};

// Runs the waiting tasks from timer events of its own, on the main thread.
class RestKeeper : public QObject {
public:
    explicit RestKeeper(QObject* parent) : QObject(parent) {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { RunWaiting(); });
    }

    void Add(QObject* context, std::function<void()> task) {
        m_waiting.push_back({context, std::move(task)});
        if (!m_timer.isActive()) m_timer.start(0);
    }

    int Count() const {
        int live = 0;
        for (const Waiting& w : m_waiting) live += w.context ? 1 : 0;
        return live;
    }

private:
    void RunWaiting() {
        while (!m_waiting.empty()) {
            if (!AtRest()) {
                m_timer.start(kLookAgainMs);
                return;
            }
            // Taken off the queue before it runs: a task may end its own
            // context, or hand over further tasks.
            Waiting next = std::move(m_waiting.front());
            m_waiting.pop_front();
            if (next.context) next.task();
        }
    }

    std::deque<Waiting> m_waiting;
    QTimer m_timer;
};

RestKeeper* Keeper() {
    static QPointer<RestKeeper> keeper;
    QCoreApplication* app = QCoreApplication::instance();
    if (keeper.isNull() && app != nullptr) keeper = new RestKeeper(app);
    return keeper.data();
}

bool OnMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

bool AtRest() {
    return OnMainThread() && g_pumping == 0 && QThread::currentThread()->loopLevel() <= g_mainLoops;
}

void WhenAtRest(QObject* context, std::function<void()> task) {
    if (context == nullptr || !task || QCoreApplication::instance() == nullptr) return;
    if (!OnMainThread()) {
        // Handed to the main thread first, where the keeper lives.
        QPointer<QObject> alive = context;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, task = std::move(task)]() mutable {
                if (alive) WhenAtRest(alive.data(), std::move(task));
            },
            Qt::QueuedConnection);
        return;
    }
    if (RestKeeper* keeper = Keeper()) keeper->Add(context, std::move(task));
}

bool Pumping() { return OnMainThread() && g_pumping > 0; }

int MainLoops() { return g_mainLoops; }
bool MainLoopMarked() { return g_mainLoopMarked; }

int WaitingForRest() {
    const RestKeeper* keeper = OnMainThread() ? Keeper() : nullptr;
    return keeper != nullptr ? keeper->Count() : 0;
}

MainLoopScope::MainLoopScope() {
    ++g_mainLoops;
    g_mainLoopMarked = true;
}
MainLoopScope::~MainLoopScope() { --g_mainLoops; }

PumpingScope::PumpingScope() { ++g_pumping; }
PumpingScope::~PumpingScope() { --g_pumping; }

}  // namespace qs::loop
