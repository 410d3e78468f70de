// crx started through D-Bus activation on the test's private bus, driven as
// the exhibit view drives it: the hand-over, the answers to the caller's
// window, and the program's end when the caller lets go or goes away.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

#include "AutomationClient.h"
#include "CTailFactorAnalysis.h"
#include "RemoteWindow.h"
#include "TailFactorLink.h"
#include "TestEnvironment.h"
#include "WindowMessages.h"

namespace {

using namespace qs::automation;

// Gives all three curves the same eight factors and calculates them before the hand-over, so each
// curve already has a tail that a later refit can be compared against.
CTailFactorAnalysis Sample() {
    const double factors[] = {1.5, 1.2, 1.1, 1.05, 1.03, 1.02, 1.01, 1.005};
    CTailFactorAnalysis a(1.0, 1.0);
    a.SetNumPoints(8);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 8; ++i) a.SetValue(c, true, i, factors[i]);
    a.Calculate();
    return a;
}

// The exhibit view's side: a window crx can post to and ask.
class CrxServer : public ::testing::Test {
protected:
    void SetUp() override {
        // The activated crx inherits the bus activation environment rather than this process's, so
        // the scripted user, display platform and runtime folder are passed to it explicitly.
        qs::test::SetEnv("QS_CRX_SCRIPTED_USER", "1");
        ASSERT_TRUE(UpdateActivationEnvironment({"QS_CRX_SCRIPTED_USER", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}));
        window = std::make_unique<RemoteWindow>(
            [this](unsigned message, std::uintptr_t, std::intptr_t) -> std::intptr_t {
                if (message != RegisterWindowMessage("TF_GET_PRECISION")) return 0;
                ++precisionAsked;
                return 4;
            },
            [this](unsigned message, std::uintptr_t w, std::intptr_t) {
                if (message == RegisterWindowMessage("TF_REFRESH")) refreshes.push_back(int(w));
                return true;
            });
        // The window must be on the bus before its handle is sent, or crx's callback registration
        // has nothing to reach.
        ASSERT_TRUE(window->Export("/org/quillstone/windows/exhibit1"));
    }
    void TearDown() override {
        // This test is released as owner and the server is waited out, so the next test starts a
        // fresh crx.
        TailFactorLink::Shared().Release(this);
        WaitGone();
    }
    QVariant Act(const QVariantList& args) {
        AutomationClient crx;
        EXPECT_TRUE(crx.AttachRunning(TailFactorLink::kProgId));
        // Each call attaches anew to the running crx and allows a minute, since an action runs
        // modal dialogs to their end.
        const CallResult r = crx.Call("Act", args, 60000);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return r.value;
    }
    bool WaitRefresh() {
        // Polls up to 200 times every 25 ms, about five seconds, while events keep flowing.
        for (int i = 0; i < 200 && refreshes.empty(); ++i) QTest::qWait(25);
        return !refreshes.empty();
    }
    static bool WaitGone() {
        for (int i = 0; i < 200 && IsServerRunning(TailFactorLink::kProgId); ++i) QTest::qWait(25);
        return !IsServerRunning(TailFactorLink::kProgId);
    }
    void OpenSample() {
        HRESULT hr = E_FAIL;
        QString error;
        ASSERT_EQ(TailFactorLink::Shared().Open(this, &hr, &error), TailFactorLink::Connect::Connected)
            << error.toStdString();
        EXPECT_EQ(hr, S_OK);
        // Send hands over the sample together with the exported window's handle, which crx posts
        // to and asks.
        ASSERT_TRUE(TailFactorLink::Shared().Send(Sample(), window->Handle(), &error)) << error.toStdString();
    }

    std::unique_ptr<RemoteWindow> window;
    int precisionAsked = 0;
    std::vector<int> refreshes;
};

TEST_F(CrxServer, ApplyHandsTheEditedAnalysisBack) {
    OpenSample();
    auto& link = TailFactorLink::Shared();
    int other = 0;
    // A second owner is refused while the first holds the analysis, and its release leaves that
    // connection open.
    EXPECT_EQ(link.Open(&other), TailFactorLink::Connect::AlreadyOpen) << "one analysis in the whole application";
    link.Release(&other);
    EXPECT_TRUE(link.IsOpen()) << "only the owner ends the connection";
    EXPECT_TRUE(link.Display());

    // The cutoff's dialog and the refresh behind it ask the caller for its
    // precision while the caller waits for the call: it is answered.
    EXPECT_EQ(Act({"cutoff", 1, "15"}).toString(), "");
    EXPECT_GT(precisionAsked, 0);
    Act({"exclude", 1, 2});
    // Mask 0b010 applies only curve 1, so only that curve's enable, cutoff and exclusion come
    // back.
    Act({"apply", 0b010});
    ASSERT_TRUE(WaitRefresh());
    EXPECT_EQ(refreshes, std::vector<int>{1});

    CTailFactorAnalysis back;
    bool dirty = false;
    ASSERT_TRUE(link.ReadBack(&back, &dirty));
    EXPECT_EQ(back.GetCutoff(1), 15.0);
    EXPECT_TRUE(back.GetExclude(1, 2));
    EXPECT_FALSE(back.GetExclude(0, 2));
    EXPECT_TRUE(back.IsCurveEnabled(1));
    EXPECT_FALSE(back.IsCurveEnabled(0));
    EXPECT_TRUE(dirty);
    // The new cutoff and exclusion change curve 1's fit, so its tail differs from the one handed
    // over.
    EXPECT_NE(back.GetTail(1), Sample().GetTail(1)) << "refitted";
    link.Release(this);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_TRUE(WaitGone()) << "crx ends once the caller lets go";
}

TEST_F(CrxServer, CancelWithNothingChangedAsksNothing) {
    OpenSample();
    // With nothing changed no box asks, so the answer is empty, yet the refresh with word 2 is
    // still posted.
    EXPECT_EQ(Act({"cancel"}).toString(), QString());
    ASSERT_TRUE(WaitRefresh());
    EXPECT_EQ(refreshes, std::vector<int>{2});
}

TEST_F(CrxServer, CancelSaysSoAndHandsNothingBack) {
    OpenSample();
    Act({"exclude", 0, 1});
    EXPECT_TRUE(Act({"cancel"}).toString().contains("without saving"));
    ASSERT_TRUE(WaitRefresh());
    EXPECT_EQ(refreshes, std::vector<int>{2});
    CTailFactorAnalysis back;
    bool dirty = true;
    ASSERT_TRUE(TailFactorLink::Shared().ReadBack(&back, &dirty));
    EXPECT_FALSE(back.GetExclude(0, 1)) << "the saved copy is the one handed over";
    EXPECT_FALSE(dirty);
}

// The window system's close box is Cancel: it asks about work not applied,
// in a box carrying the program's title, and Yes hands nothing back.
TEST_F(CrxServer, TheCloseBoxAsksAsCancelDoes) {
    OpenSample();
    Act({"exclude", 0, 1});
    EXPECT_EQ(Act({"close"}).toString(),
              "Duvi Rozire Vididaze: Are you sure you want to exit Duvi Rozire Vididaze without saving your changes?");
    ASSERT_TRUE(WaitRefresh());
    EXPECT_EQ(refreshes, std::vector<int>{2});
    // After Yes the main window is hidden, though crx still answers calls.
    EXPECT_EQ(Act({"window"}).toString(), "hidden");
}

TEST_F(CrxServer, EndsWhenTheCallersWindowGoes) {
    OpenSample();
    // Taking the window off the bus is enough for crx to end, with no release from the owner.
    window->Unexport();
    EXPECT_TRUE(WaitGone());
    EXPECT_TRUE(refreshes.empty()) << "nothing is posted to a window that is gone";
}

TEST_F(CrxServer, BadHandOverIsRefusedAndEndsTheConnection) {
    auto& link = TailFactorLink::Shared();
    ASSERT_EQ(link.Open(this), TailFactorLink::Connect::Connected);
    CTailFactorAnalysis flat = Sample();
    // A negative age increment makes put_Data refuse the analysis, which closes the link and ends
    // crx.
    flat.SetAgeIncrement(-1.0);
    QString error;
    EXPECT_FALSE(link.Send(flat, window->Handle(), &error));
    EXPECT_TRUE(error.startsWith("put_Data")) << error.toStdString();
    EXPECT_FALSE(link.IsOpen()) << "a failed hand-over does not leave an open analysis behind";
    EXPECT_TRUE(WaitGone());

    ASSERT_EQ(link.Open(this), TailFactorLink::Connect::Connected);
    // A handle naming a bus connection that does not answer fails at RegisterCallback, after the
    // data went over.
    EXPECT_FALSE(link.Send(Sample(), WindowHandle{":1.99999", "/nowhere"}, &error));
    EXPECT_TRUE(error.startsWith("RegisterCallback")) << error.toStdString();
    EXPECT_FALSE(link.IsOpen());

    // A server nobody registered: the failure text, no connection.
    AutomationClient raw;
    EXPECT_FALSE(raw.CreateDispatch("Crx.NoSuchProgram"));
}

}  // namespace
