// Work kept until the program rests: a box's loop, the application's own
// loop and a long operation letting events through, as the tasks see them.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ProgramRest.h"

namespace {

using namespace qs::loop;

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "test_eventloop";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

class ProgramRest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    void TearDown() override { Settle(); }

    // Runs fn inside a loop of its own (as a box's), which stays up for a
    // while after fn.
    static void WhileABoxIsUp(const std::function<void()>& fn) {
        QEventLoop box;
        QTimer::singleShot(0, &box, [&] {
            fn();
            QTimer::singleShot(100, &box, &QEventLoop::quit);
        });
        box.exec();
    }
    static void Settle() {
        for (int i = 0; i < 50 && WaitingForRest() > 0; ++i) QTest::qWait(10);
    }

    QObject context;
    std::vector<int> ran;
};

TEST_F(ProgramRest, TasksWaitUntilTheBoxIsClosedThenRunInTheirOrder) {
    WhileABoxIsUp([&] {
        EXPECT_FALSE(AtRest());
        WhenAtRest(&context, [&] { ran.push_back(1); });
        WhenAtRest(&context, [&] { ran.push_back(2); });
    });
    EXPECT_TRUE(ran.empty()) << "a task ran while the box was up";
    EXPECT_EQ(WaitingForRest(), 2);
    EXPECT_TRUE(AtRest());
    // At rest too a task runs from an event of its own, never inside the call
    // that hands it over.
    WhenAtRest(&context, [&] { ran.push_back(3); });
    EXPECT_TRUE(ran.empty());
    Settle();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(ProgramRest, ATaskMayEndItsContextAndAContextThatGoesTakesItsTasks) {
    auto* closing = new QObject;
    WhenAtRest(closing, [&, closing] {
        delete closing;
        ran.push_back(1);
    });
    auto* gone = new QObject;
    WhenAtRest(gone, [&] { ran.push_back(2); });
    delete gone;
    EXPECT_EQ(WaitingForRest(), 1);
    Settle();
    EXPECT_EQ(ran, std::vector<int>{1});
}

TEST_F(ProgramRest, TheApplicationsLoopIsRestAndALoopInsideItIsNot) {
    const MainLoopScope mainLoop;
    QEventLoop application;
    QTimer::singleShot(0, &application, [&] {
        EXPECT_TRUE(AtRest());
        WhileABoxIsUp([&] {
            WhenAtRest(&context, [&] { ran.push_back(1); });
            EXPECT_FALSE(AtRest());
        });
        EXPECT_TRUE(ran.empty());
        QTimer::singleShot(200, &application, &QEventLoop::quit);
    });
    application.exec();
    EXPECT_EQ(ran, std::vector<int>{1}) << "the task ran in the application's loop once the box had closed";
}

TEST_F(ProgramRest, ALongOperationLettingEventsThroughIsNoRest) {
    WhenAtRest(&context, [&] { ran.push_back(1); });
    {
        const PumpingScope pumping;
        EXPECT_FALSE(AtRest());
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qSleep(30);
        }
        EXPECT_TRUE(ran.empty());
    }
    Settle();
    EXPECT_EQ(ran, std::vector<int>{1});
}

}  // namespace
