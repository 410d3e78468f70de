#pragma once
// The program with the tail-factor program open from an exhibit: crx started
// through activation on the test's private bus, with the scripted person who
// changes the analysis there (an Exclude cell clicked) and applies it or
// cancels (tests/crx/CrxScriptedUser.h).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <signal.h>

#include <algorithm>
#include <vector>

#include "AutomationClient.h"
#include "CDocTemplate.h"
#include "CExhibitView.h"
#include "CProjectDoc.h"
#include "CTailFactorAnalysis.h"
#include "InstalledWorkstation.h"
#include "MessageBox.h"
#include "MethodTemplates.h"
#include "ProgramRest.h"
#include "SpreadsheetControl.h"
#include "TailFactorLink.h"
#include "TestEnvironment.h"
#include "frames/CMainFrame.h"

namespace qs::test {

class TailProgramTest : public qs::test::StartedAppTest {
public:
    // What a road takes.
    CQuillstoneApp& App() const { return *app; }
    CProjectDoc& Doc() const { return *doc; }
    CMainFrame* Main() const { return app->MainFrame(); }

protected:
    void SetUp() override {
        qs::test::SetEnv("QS_CRX_SCRIPTED_USER", "1");
        ASSERT_TRUE(qs::automation::UpdateActivationEnvironment(
            {"QS_CRX_SCRIPTED_USER", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}));
        Start("tailroads");
        const QString path = QString::fromStdString(root) + "/sample.qs5";
        ASSERT_TRUE(QFile::copy(QString::fromStdString(layout.workingDirectory + "/data/sample.qs5"), path));
        qs::fw::MessageBoxScript boxes;
        doc = static_cast<CProjectDoc*>(app->OpenDocumentFile(path));
        ASSERT_NE(doc, nullptr) << boxes.Texts().join('|').toStdString();
        QApplication::processEvents();
        ASSERT_NE(doc->OpenObjectView(qsmethods::StandardExhibitID(1), NET), nullptr);
        ASSERT_EQ(ExhibitWindows(), 1);
    }
    void TearDown() override {
        // crx ends once the connection goes, whoever holds it.
        TailFactorLink& link = TailFactorLink::Shared();
        if (link.IsOpen()) link.Release(link.Owner());
        EXPECT_TRUE(WaitGone());
        StartedAppTest::TearDown();
    }

    bool ProjectOpen() const {
        const auto& docs = app->m_pProjectTemplate->Documents();
        return std::find(docs.begin(), docs.end(), doc) != docs.end();
    }
    // The windows of the paid exhibit (Net) left standing.
    std::vector<CExhibitView*> ExhibitViews() const {
        std::vector<CExhibitView*> views;
        if (!ProjectOpen()) return views;
        for (CView* v : doc->Views())
            if (auto* e = dynamic_cast<CExhibitView*>(v); e && e->GetParentFrame() && e->GetParentFrame()->GetSafeHwnd())
                views.push_back(e);
        return views;
    }
    int ExhibitWindows() const { return int(ExhibitViews().size()); }

public:
    CExhibitView* ExhibitView() const {
        const auto views = ExhibitViews();
        return views.empty() ? nullptr : views.back();
    }

protected:
    static void Settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }
    static QVariant Act(const QVariantList& args) {
        qs::automation::AutomationClient crx;
        EXPECT_TRUE(crx.AttachRunning(TailFactorLink::kProgId));
        const qs::automation::CallResult r = crx.Call("Act", args, 60000);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return r.value;
    }
    static bool CrxRunning() { return qs::automation::IsServerRunning(TailFactorLink::kProgId); }
    static bool WaitGone() {
        for (int i = 0; i < 200 && CrxRunning(); ++i) QTest::qWait(25);
        return !CrxRunning();
    }
    // Until the view holding the connection has had crx's answer.
    static bool WaitAnswered() {
        for (int i = 0; i < 400 && TailFactorLink::Shared().IsOpen(); ++i) QTest::qWait(25);
        return !TailFactorLink::Shared().IsOpen();
    }

    // Tail Factor Analysis > New on the exhibit's Selected row (the paid
    // exhibit's unless another window is given); in crx the person clicks
    // the Exclude cell of the first age (work not applied).
    void OpenInTheTailProgram(CExhibitView* view = nullptr) {
        if (view == nullptr) view = ExhibitView();
        ASSERT_NE(view, nullptr);
        const int row = view->GetFirstSelectedRow();
        ASSERT_GT(row, 0);
        view->GetCtrl()->SetSelection(row, 1, row, 4);
        view->GetCtrl()->SetActiveCell(row, 1);
        qs::fw::MessageBoxScript boxes;
        view->OnTailFactorNew();
        ASSERT_EQ(boxes.Count(), 0u) << boxes.Texts().join('|').toStdString();
        ASSERT_TRUE(TailFactorLink::Shared().IsOpenFor(view));
        Act({"exclude", 0, 0});
    }
    // Apply in crx with the first curve shown: the exhibit (in whichever of
    // its windows the answer lands) holds the person's exclusion.
    void ApplyAndExpectTheWorkInTheExhibit() {
        qs::fw::MessageBoxScript boxes;
        Act({"apply", 0b001});
        ASSERT_TRUE(WaitAnswered());
        Settle();
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join('|').toStdString();
        EXPECT_EQ(ExhibitWindows(), 1);
        CExhibitView* view = ExhibitView();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->GetTailAnalysis(), nullptr) << "Apply brought nothing into the exhibit";
        EXPECT_TRUE(view->GetTailAnalysis()->GetExclude(0, 0));
        EXPECT_TRUE(WaitGone());
    }

    // The person in crx acts (Act's arguments) while a box or a dialog of
    // this program is up: the box stays up until crx's answer has reached
    // this program (handled, or waiting for the box to close), and a while
    // longer, as a person reading it would. The exhibit's window under it
    // must still stand then.
    void ActWhileABoxIsUp(const QVariantList& act) {
        QPointer<CExhibitView> under = ExhibitView();
        QEventLoop box;
        QTimer::singleShot(0, &box, [act] { Act(act); });
        int grace = -1;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &box, [&] {
            if (grace < 0 && (!TailFactorLink::Shared().IsOpen() || qs::loop::WaitingForRest() > 0)) grace = 10;
            if (grace >= 0 && grace-- == 0) box.quit();
        });
        look.start(10);
        QTimer::singleShot(20000, &box, &QEventLoop::quit);
        box.exec();
        EXPECT_FALSE(under.isNull()) << "the exhibit's window went while a box was up over it";
    }

    // The tail program dies as a killed process does, telling nobody.
    static void KillTheTailProgram() {
        const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(
            qs::automation::ServiceNameOf(QString::fromLatin1(TailFactorLink::kProgId)));
        ASSERT_TRUE(pid.isValid()) << pid.error().message().toStdString();
        ASSERT_EQ(::kill(pid_t(pid.value()), SIGKILL), 0);
        ASSERT_TRUE(WaitGone());
    }

    CProjectDoc* doc = nullptr;
};

}  // namespace qs::test
