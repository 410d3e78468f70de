// A window that closes, however it closes, lets go of every kernel object it
// showed: the data it showed can then change (a typed cell, Table Math, new
// labels) without the kernel telling the window that is gone, and the
// program goes on. Freed windows are only caught for certain under the
// sanitizer build (scripts/sanitize); without it the tests still see the
// window left on the object's list.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <string>

#include "CDataObject.h"
#include "CGraph.h"
#include "CGraphView.h"
#include "CLabelsPropertySheet.h"
#include "CMDIChildWnd.h"
#include "CommandIds.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CTableMath.h"
#include "CTriangView.h"
#include "InstalledWorkstation.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "MethodTemplates.h"
#include "ModalScript.h"
#include "QsCommandIds.h"
#include "SpreadsheetControl.h"
#include "frames/CMainFrame.h"

using qs::fw::MessageBoxScript;
using qs::fw::ModalScript;

namespace {

constexpr QSID kPaid = 101000001;

enum class Closing { Box, CtrlF4, WindowMenu };
enum class Shown { Graph, Exhibit, Method, GrossTable };

struct Case {
    const char* name;
    Shown shown;
    Closing closing;
};

QSID WindowId(Shown shown) {
    switch (shown) {
    case Shown::Graph: return GetGraphIDOf(kPaid);
    case Shown::Exhibit: return qsmethods::StandardExhibitID(1);
    case Shown::Method: return qsmethods::StandardMethodID(qsmethods::kPaidDevelopment);
    case Shown::GrossTable: return kPaid;
    }
    return 0;
}

unsigned short WindowLayer(Shown shown) { return shown == Shown::GrossTable ? GROSS : NET; }

// Every question is answered No (keep no graph, save no project), every
// notice with its default.
void AnswerNo(MessageBoxScript& boxes) {
    boxes.SetResponder([](const qs::fw::MessageBoxRecord& r) {
        return std::find(r.buttons.begin(), r.buttons.end(), IDNO) != r.buttons.end() ? IDNO : r.defaultAnswer;
    });
}

void LetDeferredDeletesRun() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

double Cell(CProject& project, int row, int col) {
    double value = 0;
    std::uint8_t flags = 0;
    project.FindDataObject(kPaid, NET)->GetAt(row, col, value, flags);
    return value;
}

// Graphs are dependents of the tables they draw: a graph window's working
// graph that outlives its window is one of them.
int GraphsDrawing(CProject& project) {
    int graphs = 0;
    for (const CFormula* d : project.FindDataObject(kPaid, NET)->GetDependentObjects())
        graphs += dynamic_cast<const CGraph*>(d) != nullptr ? 1 : 0;
    return graphs;
}

class ClosedWindowsTest : public qs::test::StartedAppTest {
protected:
    void SetUp() override {
        Start("closedwin");
        doc = Open("first.qs5");
        ASSERT_NE(doc, nullptr);
    }
    CProjectDoc* Open(const char* name) {
        const QString path = QString::fromStdString(root) + "/" + name;
        const QString sample = QString::fromStdString(layout.workingDirectory + "/data/sample.qs5");
        EXPECT_TRUE(QFile::copy(sample, path)) << sample.toStdString() << " to " << path.toStdString();
        MessageBoxScript boxes;
        auto* opened = static_cast<CProjectDoc*>(app->OpenDocumentFile(path));
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join("|").toStdString();
        return opened;
    }
    CMainFrame* Main() const { return app->MainFrame(); }

    void CloseActive(Closing closing) {
        CMDIChildWnd* child = Main()->MDIGetActive();
        ASSERT_NE(child, nullptr);
        switch (closing) {
        case Closing::Box: child->GetSubWindow()->close(); break;
        case Closing::CtrlF4:
            Main()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(Main()));
            QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : Main(), Qt::Key_F4,
                            Qt::ControlModifier);
            break;
        case Closing::WindowMenu: Main()->SendMessage(WM_COMMAND, qs::cmd::kCloseWindow, 0); break;
        }
        LetDeferredDeletesRun();
    }

    // Types into the first cell of the Net paid losses, in its own window.
    void Type(CProjectDoc& project, const QString& text) {
        CFrameWnd* frame = project.OpenObjectView(kPaid, NET);
        ASSERT_NE(frame, nullptr);
        CTriangView* view = nullptr;
        for (CView* v : frame->GetViews())
            if ((view = dynamic_cast<CTriangView*>(v)) != nullptr) break;
        ASSERT_NE(view, nullptr);
        qs::ss::SpreadsheetControl* ctrl = view->GetCtrl();
        ctrl->SetSelection(1, 1, 1, 1);
        ctrl->SetActiveCell(1, 1);
        ASSERT_EQ(ctrl->StartEdit(text, true), 0);
        ctrl->EndEdit();
        QCoreApplication::processEvents();
    }

    // Tools > Table Math > Multiply by 2 > Finish on the active table.
    void MultiplyByTwo(CProjectDoc& project) {
        project.OpenObjectView(kPaid, NET);
        ModalScript script;
        script.Then<CTableMathPrpSheet>([](CTableMathPrpSheet& s) {
            ASSERT_TRUE(s.PressButton(PSBTN_NEXT));
            s.m_page2.Operations()->button(2)->click();  // Multiply (*)
            ASSERT_TRUE(s.PressButton(PSBTN_NEXT));
            s.m_page3.ValueEdit()->setText(QStringLiteral("2"));
            ASSERT_TRUE(s.PressButton(PSBTN_NEXT));
            s.PressButton(PSBTN_FINISH);
            if (s.isVisible() && s.result() == 0) s.EndDialog(IDCANCEL);
        });
        project.OnCmdMsg(qs::cmd::kTableMath, CN_COMMAND, nullptr, nullptr);
        EXPECT_TRUE(script.AllHandled());
        QCoreApplication::processEvents();
    }

    // File > Labels..., OK: every object and window is told to reload.
    void LabelsOk(CProjectDoc& project) {
        ModalScript script;
        script.Then<CLabelsPropertySheet>([](CLabelsPropertySheet& s) { s.PressButton(PSBTN_OK); });
        project.OnCmdMsg(qs::cmd::kFileLabels, CN_COMMAND, nullptr, nullptr);
        EXPECT_TRUE(script.AllHandled());
        QCoreApplication::processEvents();
    }

    CProjectDoc* doc = nullptr;
};

class EachWindowClosedEachWay : public ClosedWindowsTest, public ::testing::WithParamInterface<Case> {};

TEST_P(EachWindowClosedEachWay, LetsGoOfWhatItShowedBeforeTheDataChanges) {
    const Case& c = GetParam();
    MessageBoxScript boxes;
    AnswerNo(boxes);
    CProject& project = *doc->GetProject();
    doc->OpenObjectView(kPaid, NET);
    const int graphsBefore = GraphsDrawing(project);

    CFrameWnd* frame = doc->OpenObjectView(WindowId(c.shown), WindowLayer(c.shown));
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(static_cast<CFrameWnd*>(Main()->MDIGetActive()), frame);
    CFormula* shown = nullptr;
    if (c.shown != Shown::Graph) {
        shown = project.FindObject(WindowId(c.shown), WindowLayer(c.shown));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetViewedCount(), 1);
    } else {
        EXPECT_EQ(GraphsDrawing(project), graphsBefore + 1);
    }
    QPointer<QWidget> alive(frame);
    CloseActive(c.closing);
    ASSERT_TRUE(alive.isNull()) << "the window did not close";

    if (shown != nullptr) EXPECT_EQ(shown->GetViewedCount(), 0);
    EXPECT_EQ(GraphsDrawing(project), graphsBefore);

    Type(*doc, QStringLiteral("500000"));
    EXPECT_EQ(Cell(project, 0, 0), 500000.0);
    MultiplyByTwo(*doc);
    EXPECT_EQ(Cell(project, 0, 0), 1000000.0);
    LabelsOk(*doc);

    // The program goes on: the window opens again, shows the change and closes.
    frame = doc->OpenObjectView(WindowId(c.shown), WindowLayer(c.shown));
    ASSERT_NE(frame, nullptr);
    if (c.shown == Shown::Graph) {
        auto* view = dynamic_cast<CGraphView*>(frame->GetActiveView());
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->GetGraph(), nullptr);
    }
    alive = frame;
    CloseActive(c.closing);
    ASSERT_TRUE(alive.isNull()) << "the window did not close again";
    EXPECT_EQ(GraphsDrawing(project), graphsBefore);
    Type(*doc, QStringLiteral("250"));

    // The typed value is saved.
    const QString saved = QString::fromStdString(root) + "/saved.qs5";
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    CProjectDoc reread;
    reread.m_bAutoDelete = FALSE;
    ASSERT_TRUE(reread.OnOpenDocument(saved));
    EXPECT_EQ(Cell(*reread.GetProject(), 0, 0), 250.0);
}

const Case kCases[] = {
    {"GraphByItsBox", Shown::Graph, Closing::Box},
    {"GraphByCtrlF4", Shown::Graph, Closing::CtrlF4},
    {"GraphByWindowMenu", Shown::Graph, Closing::WindowMenu},
    {"ExhibitByItsBox", Shown::Exhibit, Closing::Box},
    {"ExhibitByCtrlF4", Shown::Exhibit, Closing::CtrlF4},
    {"ExhibitByWindowMenu", Shown::Exhibit, Closing::WindowMenu},
    {"MethodByItsBox", Shown::Method, Closing::Box},
    {"MethodByCtrlF4", Shown::Method, Closing::CtrlF4},
    {"MethodByWindowMenu", Shown::Method, Closing::WindowMenu},
    {"CalculatedLayerByItsBox", Shown::GrossTable, Closing::Box},
    {"CalculatedLayerByCtrlF4", Shown::GrossTable, Closing::CtrlF4},
    {"CalculatedLayerByWindowMenu", Shown::GrossTable, Closing::WindowMenu},
};
INSTANTIATE_TEST_SUITE_P(Windows, EachWindowClosedEachWay, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The long session: two changed projects open, a graph window opened and
// closed in each, one project closed with its windows (File > Close), then
// Table Math on the other. The windows of the closed project are deleted
// after their project.
TEST_F(ClosedWindowsTest, ClosingAProjectWithItsWindowsLeavesTheOtherWorking) {
    MessageBoxScript boxes;
    AnswerNo(boxes);
    CProjectDoc* second = Open("second.qs5");
    ASSERT_NE(second, nullptr);
    for (CProjectDoc* project : {doc, second}) {
        Type(*project, QStringLiteral("500000"));
        ASSERT_NE(project->OpenObjectView(GetGraphIDOf(kPaid), NET), nullptr);
        CloseActive(Closing::Box);
        ASSERT_NE(project->OpenObjectView(GetGraphIDOf(kPaid), NET), nullptr);  // left open
        ASSERT_NE(project->OpenObjectView(qsmethods::StandardExhibitID(1), NET), nullptr);
    }
    MultiplyByTwo(*doc);
    EXPECT_EQ(Cell(*doc->GetProject(), 0, 0), 1000000.0);

    doc->OnCmdMsg(ID_FILE_CLOSE, CN_COMMAND, nullptr, nullptr);
    LetDeferredDeletesRun();
    MultiplyByTwo(*second);
    EXPECT_EQ(Cell(*second->GetProject(), 0, 0), 1000000.0);
    LabelsOk(*second);
    EXPECT_EQ(GraphsDrawing(*second->GetProject()), 1);
}

}  // namespace
