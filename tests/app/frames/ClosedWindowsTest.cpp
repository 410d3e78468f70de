// A window that closes, however it closes, lets go of every kernel object it
// showed: the data it showed can then change (a typed cell, Table Math, File
// Add, new labels) without the kernel telling the window that is gone, and
// the program goes on. A window left open while its project changes under it
// (data moved to another layer, an evaluation appended, File Update, the
// project closed) is either closed or shown its project's object again, never
// one that is gone. Freed windows are only caught for certain under the
// sanitizer build (scripts/sanitize); without it the tests still see the
// window left on the object's list.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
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
#include "FormulaBinding.h"
#include "InstalledWorkstation.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "MethodTemplates.h"
#include "ModalScript.h"
#include "ObjectViewLink.h"
#include "ProjectOperations.h"
#include "QsCommandIds.h"
#include "SpreadsheetControl.h"
#include "dialogs/ProjectDialogs.h"
#include "frames/CMainFrame.h"
#include "projectservices/ProjectServices.h"

using qs::fw::MessageBoxScript;
using qs::fw::ModalScript;

namespace {

constexpr QSID kPaid = 101000001;
// The sample's loss summary report.
constexpr QSID kReport = 301003003;
// What File > Update opens: the pass over the arrays that take data.
constexpr QSID kUpdatePass = -1;

enum class Closing { Box, CtrlF4, WindowMenu };
enum class Shown { Graph, Exhibit, Method, GrossTable, Report, UpdatePass };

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
    case Shown::Report: return kReport;
    case Shown::UpdatePass: return kUpdatePass;
    }
    return 0;
}

unsigned short WindowLayer(Shown shown) { return shown == Shown::GrossTable ? GROSS : NET; }

// Every question is answered No (keep no graph, save no project, clear no
// selecteds, keep the project open after its update pass), every notice with
// its default; but File Update may close the windows it needs closed.
void AnswerNo(MessageBoxScript& boxes) {
    boxes.SetResponder([](const qs::fw::MessageBoxRecord& r) {
        if (r.text.startsWith(QStringLiteral("All windows must be closed"))) return int(IDYES);
        return std::find(r.buttons.begin(), r.buttons.end(), IDNO) != r.buttons.end() ? int(IDNO) : r.defaultAnswer;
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

double FirstCellOf(const QString& path) {
    CProjectDoc file;
    file.m_bAutoDelete = FALSE;
    EXPECT_TRUE(file.OnOpenDocument(path)) << path.toStdString();
    return file.GetProject() != nullptr ? Cell(*file.GetProject(), 0, 0) : -1;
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

    // Opens the window of kind shown (a report with its stored options).
    CFrameWnd* OpenShown(CProjectDoc& project, Shown shown) {
        return project.OpenObjectView(WindowId(shown), WindowLayer(shown), TRUE, TRUE, TRUE);
    }
    // The object the window in frame shows, when it shows one.
    static CFormula* ShownIn(CFrameWnd* frame) {
        for (CView* v : frame->GetViews())
            if (auto* link = dynamic_cast<qs::project::ObjectViewLink*>(v)) return link->KernelLink();
        return nullptr;
    }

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

    // File > Add... of the project file at path.
    void AddFile(CProjectDoc& project, const QString& path) {
        auto& host = qs::app::ServicesHost();
        const auto choose = host.chooseProjectFiles;
        host.chooseProjectFiles = [path](const QString&, const QString&, QStringList& paths) {
            paths = QStringList{path};
            return true;
        };
        project.OnCmdMsg(qs::cmd::kFileAdd, CN_COMMAND, nullptr, nullptr);
        host.chooseProjectFiles = choose;
        QCoreApplication::processEvents();
    }

    // The changes of a session, each told to every open window of the
    // project: a typed cell, Table Math, File Add of the file at operand
    // (its first cell at operandCell), new labels.
    void ChangeTheData(CProjectDoc& project, const QString& operand, double operandCell) {
        CProject& kernel = *project.GetProject();
        Type(project, QStringLiteral("500000"));
        EXPECT_EQ(Cell(kernel, 0, 0), 500000.0);
        MultiplyByTwo(project);
        EXPECT_EQ(Cell(kernel, 0, 0), 1000000.0);
        AddFile(project, operand);
        EXPECT_EQ(Cell(kernel, 0, 0), 1000000.0 + operandCell);
        LabelsOk(project);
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

    CFrameWnd* frame = OpenShown(*doc, c.shown);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(static_cast<CFrameWnd*>(Main()->MDIGetActive()), frame);
    CFormula* shown = nullptr;
    int viewed = 0;  // the update pass may show the table open beside it
    if (c.shown != Shown::Graph) {
        shown = ShownIn(frame);
        ASSERT_NE(shown, nullptr);
        if (c.shown != Shown::UpdatePass) {
            EXPECT_EQ(shown, project.FindObject(WindowId(c.shown), WindowLayer(c.shown)));
        }
        viewed = shown->GetViewedCount();
        EXPECT_EQ(viewed, shown == project.FindObject(kPaid, NET) ? 2 : 1);
    } else {
        EXPECT_EQ(GraphsDrawing(project), graphsBefore + 1);
    }
    QPointer<QWidget> alive(frame);
    CloseActive(c.closing);
    ASSERT_TRUE(alive.isNull()) << "the window did not close";

    if (shown != nullptr) {
        EXPECT_EQ(shown->GetViewedCount(), viewed - 1);
    }
    EXPECT_EQ(GraphsDrawing(project), graphsBefore);

    const QString operand = QString::fromStdString(root) + "/operand.qs5";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(layout.workingDirectory + "/data/sample.qs5"), operand));
    ChangeTheData(*doc, operand, FirstCellOf(operand));

    // The program goes on: the window opens again, shows the change and closes.
    frame = OpenShown(*doc, c.shown);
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
    {"ReportByItsBox", Shown::Report, Closing::Box},
    {"ReportByCtrlF4", Shown::Report, Closing::CtrlF4},
    {"ReportByWindowMenu", Shown::Report, Closing::WindowMenu},
    {"UpdatePassByItsBox", Shown::UpdatePass, Closing::Box},
    {"UpdatePassByCtrlF4", Shown::UpdatePass, Closing::CtrlF4},
    {"UpdatePassByWindowMenu", Shown::UpdatePass, Closing::WindowMenu},
};
INSTANTIATE_TEST_SUITE_P(Windows, EachWindowClosedEachWay, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ---- a window left open while its project changes under it

// Data moved to another layer (Move Layer), the window opened in the other
// layer and the first one closed, an evaluation appended, File Update, the
// project closed.
enum class Road { LayerMoved, OtherLayer, EvaluationAppended, FileUpdate, ProjectClosed };

struct RoadCase {
    const char* name;
    Shown shown;
    Road road;
};

// Every open object window of project shows an object of the project and is
// on that object's list (a graph window: on its working graph's).
void ExpectWindowsOnTheirObjects(CProjectDoc& project, const char* when) {
    for (CView* view : project.Views()) {
        auto* link = dynamic_cast<qs::project::ObjectViewLink*>(view);
        if (link == nullptr) continue;
        IKernelWindow* window = link->KernelWindow();
        ASSERT_NE(window, nullptr) << when;
        CFormula* object = link->KernelLink();
        if (auto* graph = dynamic_cast<CGraphView*>(view)) object = graph->GetGraph();
        ASSERT_NE(object, nullptr) << when << ": an open window shows no object";
        if (dynamic_cast<CGraphView*>(view) == nullptr) {
            EXPECT_EQ(object, project.GetProject()->FindObject(link->ViewObjectId(), link->ViewLayer()))
                << when << ": the window shows an object its project does not hold";
        }
        const auto& held = window->RegisteredWith();
        EXPECT_NE(std::find(held.begin(), held.end(), object), held.end()) << when << ": the object does not know it";
    }
}

// Every object of the project counts no window.
void ExpectNoObjectViewed(CProject& project, const char* when) {
    int viewed = 0;
    project.ForEachObject([&](QSID, unsigned short, CFormula* object) { viewed += object->GetViewedCount(); });
    EXPECT_EQ(viewed, 0) << when;
}

class EachWindowOnEachRoad : public ClosedWindowsTest, public ::testing::WithParamInterface<RoadCase> {
protected:
    // Closes every object window of project by its box.
    void CloseWindowsOf(CProjectDoc& project) {
        std::vector<QPointer<QWidget>> frames;
        for (CView* view : project.Views())
            if (auto* child = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
                child != nullptr && dynamic_cast<qs::project::ObjectViewLink*>(view) != nullptr)
                frames.emplace_back(child);
        for (const QPointer<QWidget>& frame : frames)
            if (auto* child = dynamic_cast<CMDIChildWnd*>(frame.data()); child != nullptr && child->GetSubWindow())
                child->GetSubWindow()->close();
        LetDeferredDeletesRun();
        EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](const QPointer<QWidget>& f) { return f.isNull(); }));
    }

    // Tools > Move Layer: the Net data to the first layer that takes it.
    void MoveNetData(CProjectDoc& project) {
        ModalScript script;
        script.Then<CMoveLayerDataDlg>([](CMoveLayerDataDlg& d) {
            d.FromList()->setCurrentIndex(NET - 1);
            for (int i = 0; i < d.ToList()->count(); ++i)
                if (d.ToList()->itemData(i).toInt() != NET) {
                    d.ToList()->setCurrentIndex(i);
                    break;
                }
            d.OnOK();
        });
        project.OnCmdMsg(qs::cmd::kMoveLayer, CN_COMMAND, nullptr, nullptr);
        EXPECT_TRUE(script.AllHandled());
        QCoreApplication::processEvents();
    }
};

TEST_P(EachWindowOnEachRoad, ShowsItsProjectsObjectOrCloses) {
    const RoadCase& c = GetParam();
    MessageBoxScript boxes;
    AnswerNo(boxes);
    CProjectDoc* other = Open("other.qs5");
    ASSERT_NE(other, nullptr);
    const int graphsBefore = GraphsDrawing(*other->GetProject());
    // The other project shows the same kind of window (an update pass is one at a time).
    ASSERT_NE(OpenShown(*other, c.shown == Shown::UpdatePass ? Shown::Graph : c.shown), nullptr);
    CFrameWnd* const shownFrame = OpenShown(*doc, c.shown);
    ASSERT_NE(shownFrame, nullptr);
    ASSERT_NE(doc->OpenObjectView(kPaid, NET), nullptr);

    CProjectDoc* changed = doc;
    switch (c.road) {
    case Road::LayerMoved: MoveNetData(*doc); break;
    case Road::OtherLayer: {
        const unsigned short other = WindowLayer(c.shown) == NET ? GROSS : NET;
        ASSERT_NE(doc->OpenObjectView(WindowId(c.shown), other, TRUE, TRUE, TRUE), nullptr);
        QPointer<QWidget> first(shownFrame);
        dynamic_cast<CMDIChildWnd&>(*shownFrame).GetSubWindow()->close();
        LetDeferredDeletesRun();
        EXPECT_TRUE(first.isNull());
        break;
    }
    case Road::EvaluationAppended: {
        const auto result = qs::project::ProjectOperations(*doc).AppendNewEvaluation(false, false, false);
        EXPECT_TRUE(result.Succeeded()) << result.text.toStdString();
        break;
    }
    case Road::FileUpdate:
        doc->OnCmdMsg(qs::cmd::kFileUpdate, CN_COMMAND, nullptr, nullptr);
        LetDeferredDeletesRun();
    {
        // Every window went; the update pass is open.
        std::vector<qs::project::ObjectViewKind> open;
        for (CView* view : doc->Views())
            if (auto* link = dynamic_cast<qs::project::ObjectViewLink*>(view)) open.push_back(link->ViewKind());
        EXPECT_EQ(open, std::vector<qs::project::ObjectViewKind>{qs::project::ObjectViewKind::Update});
        break;
    }
    case Road::ProjectClosed:
        doc->OnCmdMsg(ID_FILE_CLOSE, CN_COMMAND, nullptr, nullptr);
        doc = nullptr;
        changed = other;
        break;
    }
    LetDeferredDeletesRun();
    if (doc != nullptr) ExpectWindowsOnTheirObjects(*doc, "after the road");
    ExpectWindowsOnTheirObjects(*other, "the other project");

    // The data changes, every open window is told, the program goes on.
    const QString operand = QString::fromStdString(root) + "/operand.qs5";
    ASSERT_TRUE(changed->OnSaveDocument(operand));
    const double operandCell = Cell(*changed->GetProject(), 0, 0);
    ChangeTheData(*changed, operand, operandCell);
    if (doc != nullptr) ExpectWindowsOnTheirObjects(*doc, "after the changes");
    ExpectWindowsOnTheirObjects(*other, "the other project after the changes");

    for (CProjectDoc* project : {doc, other}) {
        if (project == nullptr) continue;
        CloseWindowsOf(*project);
        ExpectNoObjectViewed(*project->GetProject(), "every window closed");
    }
    EXPECT_EQ(GraphsDrawing(*other->GetProject()), graphsBefore);
}

const RoadCase kRoads[] = {
    {"GraphLayerMoved", Shown::Graph, Road::LayerMoved},
    {"GraphOtherLayer", Shown::Graph, Road::OtherLayer},
    {"GraphEvaluationAppended", Shown::Graph, Road::EvaluationAppended},
    {"GraphFileUpdate", Shown::Graph, Road::FileUpdate},
    {"GraphProjectClosed", Shown::Graph, Road::ProjectClosed},
    {"ExhibitLayerMoved", Shown::Exhibit, Road::LayerMoved},
    {"ExhibitOtherLayer", Shown::Exhibit, Road::OtherLayer},
    {"ExhibitEvaluationAppended", Shown::Exhibit, Road::EvaluationAppended},
    {"ExhibitFileUpdate", Shown::Exhibit, Road::FileUpdate},
    {"ExhibitProjectClosed", Shown::Exhibit, Road::ProjectClosed},
    {"MethodLayerMoved", Shown::Method, Road::LayerMoved},
    {"MethodOtherLayer", Shown::Method, Road::OtherLayer},
    {"MethodEvaluationAppended", Shown::Method, Road::EvaluationAppended},
    {"MethodFileUpdate", Shown::Method, Road::FileUpdate},
    {"MethodProjectClosed", Shown::Method, Road::ProjectClosed},
    {"CalculatedLayerLayerMoved", Shown::GrossTable, Road::LayerMoved},
    {"CalculatedLayerOtherLayer", Shown::GrossTable, Road::OtherLayer},
    {"CalculatedLayerEvaluationAppended", Shown::GrossTable, Road::EvaluationAppended},
    {"CalculatedLayerFileUpdate", Shown::GrossTable, Road::FileUpdate},
    {"CalculatedLayerProjectClosed", Shown::GrossTable, Road::ProjectClosed},
    {"ReportLayerMoved", Shown::Report, Road::LayerMoved},
    {"ReportEvaluationAppended", Shown::Report, Road::EvaluationAppended},
    {"ReportFileUpdate", Shown::Report, Road::FileUpdate},
    {"ReportProjectClosed", Shown::Report, Road::ProjectClosed},
    {"UpdatePassLayerMoved", Shown::UpdatePass, Road::LayerMoved},
    {"UpdatePassEvaluationAppended", Shown::UpdatePass, Road::EvaluationAppended},
    {"UpdatePassProjectClosed", Shown::UpdatePass, Road::ProjectClosed},
};
INSTANTIATE_TEST_SUITE_P(Windows, EachWindowOnEachRoad, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

// A graph kept in the navigator is shown through a working copy of it: it is
// not deleted while its window is open, as an open table is not.
TEST_F(ClosedWindowsTest, AKeptGraphIsNotDeletedUnderItsWindow) {
    MessageBoxScript boxes;
    AnswerNo(boxes);
    CProject& project = *doc->GetProject();
    CFrameWnd* frame = doc->OpenObjectView(GetGraphIDOf(kPaid), NET);
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CGraphView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(project.SaveGraphToNavigator(view->GetGraph(), 501, "Paid graph", "", -1), 0);
    const QSID kept = MakeID(8, 1, 0, 0, 501);

    doc->DeleteUserObject(0, kept, FALSE);
    EXPECT_NE(project.FindObject(kept), nullptr);
    EXPECT_EQ(view->GetGraph()->GetMaster(), project.FindObject(kept));

    CloseActive(Closing::Box);
    EXPECT_EQ(project.IsViewed(kept), 0);
    doc->DeleteUserObject(0, kept, FALSE);
    EXPECT_EQ(project.FindObject(kept), nullptr);
}

// A user table that only an open graph window draws is refused deletion as
// an open table is, and the message names that window; no list of
// dependents is offered (the graph is no formula of another object, and the
// list came out empty). Once the graph window is closed the table goes.
TEST_F(ClosedWindowsTest, AUserTableAGraphWindowDrawsIsRefusedNamingThatWindow) {
    CProject& project = *doc->GetProject();
    CUserTable proto;
    proto.SetIDLongName("Paid Twice");
    ASSERT_EQ(proto.SetFormula(CStringStack({"\"Paid Loss\"", "*", "2"}), CStringStack({"DO101000001", "*", "2"})), 0);
    QSID table = 0;
    ASSERT_EQ(project.AddNewObject(proto, table, 1), 0);
    CFrameWnd* graph = doc->OpenObjectView(GetGraphIDOf(table), NET);
    ASSERT_NE(graph, nullptr);
    auto* child = dynamic_cast<CMDIChildWnd*>(graph);
    ASSERT_NE(child, nullptr);
    const QString caption = child->GetSubWindow()->windowTitle();
    ASSERT_FALSE(caption.isEmpty());

    MessageBoxScript boxes;
    boxes.SetResponder([](const qs::fw::MessageBoxRecord& r) {
        if (r.text == QStringLiteral("Delete Table?")) return int(IDYES);
        return std::find(r.buttons.begin(), r.buttons.end(), IDNO) != r.buttons.end() ? int(IDNO) : r.defaultAnswer;
    });
    ModalScript dependents;
    doc->DeleteUserObject(1000, table, TRUE);
    EXPECT_TRUE(dependents.Dialogs().empty()) << "a list of dependents was offered";
    ASSERT_EQ(boxes.Count(), 1u) << boxes.Texts().join('|').toStdString();
    EXPECT_TRUE(boxes.Last().text.startsWith("This Table is open!\nClose all its views before deleting."))
        << boxes.Last().text.toStdString();
    EXPECT_TRUE(boxes.Last().text.contains(caption)) << boxes.Last().text.toStdString();
    EXPECT_TRUE(project.IDExists(table));
    QSStringArray names;
    project.GetDependents(table, names);
    EXPECT_TRUE(names.empty());

    Main()->MDIActivate(child);
    CloseActive(Closing::Box);
    LetDeferredDeletesRun();
    doc->DeleteUserObject(1000, table, TRUE);
    EXPECT_EQ(boxes.Last().text, "Delete Table?");
    EXPECT_FALSE(project.IDExists(table));
}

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
