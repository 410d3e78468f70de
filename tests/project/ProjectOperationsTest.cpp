// The document operations the menus and the scripting server share, run as
// neither runs them: no dialog, no question, no message. Each must change
// the project as the kernel does, give every open window its object back,
// and leave the change marks saying what happened; a refusal changes nothing.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QWidget>

#include <memory>
#include <sstream>

#include "CDataObject.h"
#include "CDocTemplate.h"
#include "CFrameWnd.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "TestDocumentServices.h"
#include "CTriangView.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "ProjectOperations.h"
#include "ProjectFixtures.h"
#include "TestEnvironment.h"
#include "ViewSettings.h"

using qs::project::Outcome;
using qs::project::ProjectOperations;
using qs::test::kPaidTriangle;
using qs::test::ShapeOf;

namespace {

// Fixture that builds one project document at a time, with a triangle window open on its paid
// triangle, so each case can check that the window still holds the project's current object after
// an operation. Open and Close go in pairs: Open replaces m_doc, Close calls OnCloseDocument and
// drops the window, and TearDown closes whatever document a test left open.
class ProjectOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets the process-wide view settings so that a choice made in one test cannot reach the
        // next.
        qs::views::Settings() = qs::views::ViewSettings{};
        m_main.show();
        // The main window is shown and registered before any document opens a frame; TearDown
        // clears the registration before the widget member is destroyed.
        qs::fw::SetMainWindow(&m_main);
        m_template = std::make_unique<CMultiDocTemplate>(0, RUNTIME_CLASS(CProjectDoc), RUNTIME_CLASS(CFrameWnd),
                                                         RUNTIME_CLASS(CTriangView));
        // Only the Table kind gets a template, so OpenObjectView can open table windows and
        // nothing else in these tests.
        m_services.viewTemplate = [this](qs::project::ObjectViewKind kind) -> CDocTemplate* {
            return kind == qs::project::ObjectViewKind::Table ? m_template.get() : nullptr;
        };
    }
    void TearDown() override {
        if (m_doc) Close();
        qs::fw::SetMainWindow(nullptr);
    }

    // A project of the shape, unchanged, and a window open on its paid triangle.
    CProjectDoc& Open(const qs::test::ProjectShape& s = ShapeOf()) {
        m_doc = std::make_unique<CProjectDoc>();
        // The services are handed over before the project is built and the window opened, so
        // OpenObjectView below can reach the template set up in SetUp.
        m_services.Hand(*m_doc);
        // The unique_ptr owns the document, so it must not delete itself on close; Close resets
        // the pointer only after OnCloseDocument.
        m_doc->m_bAutoDelete = FALSE;
        CProject& project = *m_doc->GetProject();
        EXPECT_TRUE(qs::test::MakeProject(project, s));
        // Both marks are cleared, whatever MakeProject left set, so a later IsModified reflects
        // only the operation under test.
        project.SetModifiedFlag(false);
        m_doc->SetModifiedFlag(FALSE);
        // A null frame makes the loop run over an empty vector; m_window then stays null and the
        // check below reports it.
        CFrameWnd* frame = m_doc->OpenObjectView(kPaidTriangle, NET);
        for (CView* view : frame ? frame->GetViews() : std::vector<CView*>{})
            if (auto* t = dynamic_cast<CTriangView*>(view)) m_window = t;
        EXPECT_NE(m_window, nullptr);
        return *m_doc;
    }
    // Reads rows x columns, then row and column lengths in months. The default ShapeOf() reads
    // "5x5 of 12/12 months", and " with prior" is appended while the prior row exists.
    QString Grid() const {
        const QSStructure& s = m_doc->GetProject()->GetStructure();
        return QStringLiteral("%1x%2 of %3/%4 months%5")
            .arg(s.numExp)
            .arg(s.numDev)
            .arg(int(s.expLength))
            .arg(int(s.devLength))
            .arg(s.prior ? QStringLiteral(" with prior") : QString());
    }
    // Compares pointers: an operation that replaces the data object must hand the window the new
    // one, or the window keeps the old one and this is false.
    bool WindowAttached() const {
        return m_window->GetTO() == m_doc->GetProject()->FindDataObject(kPaidTriangle, NET);
    }
    void Close() {
        m_doc->OnCloseDocument();
        m_doc.reset();
        m_window = nullptr;
    }

    QWidget m_main;
    std::unique_ptr<CMultiDocTemplate> m_template;
    qs::test::TestDocumentServices m_services;
    // Declared after the template and the services, so it is destroyed before them.
    std::unique_ptr<CProjectDoc> m_doc;
    CTriangView* m_window = nullptr;
};

// One operation on a project of a shape, and what it must give: the grid
// after it, or the refusal's text.
struct OperationCase {
    const char* name;
    qs::test::ProjectShape shape;
    // A plain function pointer, so each case's lambda must capture nothing.
    qs::project::OperationResult (*run)(ProjectOperations&);
    // The Grid text after a Done case, or result.text after a refused one.
    const char* expected;
};

TEST_F(ProjectOperationsTest, EachStructuralOperationRunsWithoutADialog) {
    // Worked examples: removing 2 evaluations from 5x5 leaves 3x3; compressing 24 one-month
    // columns in threes leaves 8 three-month columns, so "4x8 of 12/3"; compressing 24 monthly
    // rows by 3 leaves 8 rows of 3 months, and the columns stay at 1 month.
    const OperationCase cases[] = {
        {"append evaluation", ShapeOf(), [](ProjectOperations& o) { return o.AppendNewEvaluation(true, true, false); },
         "6x6 of 12/12 months"},
        {"remove evaluations", ShapeOf(), [](ProjectOperations& o) { return o.RemoveLastEvaluations(2); },
         "3x3 of 12/12 months"},
        {"append oldest exposure", ShapeOf(), [](ProjectOperations& o) { return o.AppendOldestExposurePeriod(); },
         "6x5 of 12/12 months"},
        {"remove oldest exposure", ShapeOf(), [](ProjectOperations& o) { return o.RemoveOldestExposurePeriods(2); },
         "3x5 of 12/12 months"},
        {"append prior", ShapeOf(), [](ProjectOperations& o) { return o.AppendPriorExposurePeriod(); },
         "6x5 of 12/12 months with prior"},
        {"remove prior", ShapeOf(5, PRD_YEAR, 5, PRD_YEAR, true),
         [](ProjectOperations& o) { return o.RemovePriorExposurePeriod(); }, "4x5 of 12/12 months"},
        {"append development", ShapeOf(), [](ProjectOperations& o) { return o.AppendDevelopmentPeriod(); },
         "5x6 of 12/12 months"},
        {"compress columns", ShapeOf(4, PRD_YEAR, 24, PRD_MONTH, false),
         [](ProjectOperations& o) { return o.CompressColumns(3, false); }, "4x8 of 12/3 months"},
        {"compress rows", ShapeOf(24, PRD_MONTH, 24, PRD_MONTH, false),
         [](ProjectOperations& o) { return o.CompressRows(3); }, "8x24 of 3/1 months"},
        {"redimension", ShapeOf(),
         [](ProjectOperations& o) { return o.Redimension(7, PRD_YEAR, 1995, 1, 7, PRD_YEAR, 12, false); },
         "7x7 of 12/12 months"},
    };
    for (const auto& c : cases) {
        // Each case opens a fresh document, so no case sees another's change.
        CProjectDoc& doc = Open(c.shape);
        // The scripts are made after Open, so whatever they record comes from the operation alone.
        qs::fw::ModalScript dialogs;
        qs::fw::MessageBoxScript boxes;
        ProjectOperations operations(doc);
        const auto result = c.run(operations);
        EXPECT_EQ(result.outcome, Outcome::Done) << c.name << ": " << result.text.toStdString();
        EXPECT_EQ(Grid().toStdString(), c.expected) << c.name;
        // The qualified call skips any CProjectDoc override and reads the base document's own
        // change mark.
        EXPECT_TRUE(doc.CDocument::IsModified()) << c.name;
        EXPECT_TRUE(WindowAttached()) << c.name;
        EXPECT_TRUE(dialogs.Dialogs().empty()) << c.name;
        EXPECT_EQ(boxes.Count(), 0u) << c.name;
        Close();
    }
}

// A refusal is said before anything moves: the project, its marks and its
// windows stay as they were.
TEST_F(ProjectOperationsTest, RefusalsChangeNothing) {
    const OperationCase cases[] = {
        {"last evaluation", ShapeOf(1, PRD_YEAR, 5, PRD_YEAR, false),
         [](ProjectOperations& o) { return o.RemoveLastEvaluations(1); },
         "You cannot delete any more evaluation periods."},
        // One real period is left whether or not the prior row stands before it.
        {"only exposure period", ShapeOf(1, PRD_YEAR, 5, PRD_YEAR, false),
         [](ProjectOperations& o) { return o.RemoveOldestExposurePeriods(1); },
         "You cannot delete the only exposure period."},
        {"only exposure period besides the prior row", ShapeOf(2, PRD_YEAR, 5, PRD_YEAR, true),
         [](ProjectOperations& o) { return o.RemoveOldestExposurePeriods(1); },
         "You cannot delete the only exposure period."},
        {"prior row there", ShapeOf(5, PRD_YEAR, 5, PRD_YEAR, true),
         [](ProjectOperations& o) { return o.AppendPriorExposurePeriod(); },
         "Prior row already exits. Requested action cannot be applied."},
        {"no prior row", ShapeOf(), [](ProjectOperations& o) { return o.RemovePriorExposurePeriod(); },
         " Prior row does not exit. Requested action can not be applied."},
        {"yearly columns", ShapeOf(), [](ProjectOperations& o) { return o.CompressColumns(12, false); },
         "Yearly development periods cannot be compressed."},
        {"yearly rows", ShapeOf(), [](ProjectOperations& o) { return o.CompressRows(12); },
         "Yearly exposure periods cannot be compressed."},
    };
    for (const auto& c : cases) {
        CProjectDoc& doc = Open(c.shape);
        const QString before = Grid();
        // The operations object is scoped inside the lambda, so it is destroyed before any of the
        // checks run.
        const auto result = [&] {
            ProjectOperations operations(doc);
            return c.run(operations);
        }();
        EXPECT_EQ(result.outcome, Outcome::Refused) << c.name;
        EXPECT_EQ(result.text.toStdString(), c.expected) << c.name;
        EXPECT_EQ(Grid().toStdString(), before.toStdString()) << c.name;
        // Neither the document's nor the project's mark may be set by a refusal.
        EXPECT_FALSE(doc.IsModified()) << c.name;
        EXPECT_TRUE(WindowAttached()) << c.name;
        Close();
    }
}

// A removal refused part way keeps what it removed, says how much, and the
// project is marked changed.
TEST_F(ProjectOperationsTest, FailuresPartWayKeepWhatWasDoneAndSaySo) {
    // Three rows: asking for 5 removes 2, which leaves "1x3", and then the last one is refused, as
    // in RefusalsChangeNothing.
    CProjectDoc& doc = Open(ShapeOf(3, PRD_YEAR, 5, PRD_YEAR, false));
    auto result = ProjectOperations(doc).RemoveLastEvaluations(5);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_EQ(result.done, 2);
    EXPECT_EQ(result.text,
              "Error: Removing evaluation period(s)!\n2 of the 5 evaluation period(s) were removed.");
    EXPECT_EQ(Grid().toStdString(), "1x3 of 12/12 months");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(WindowAttached());
    Close();

    // A length the kernel does not know fails before it is asked.
    CProjectDoc& monthly = Open(ShapeOf(12, PRD_MONTH, 12, PRD_MONTH, false));
    // The result's status is checked rather than its outcome; the grid stays "12x12 of 1/1" and no
    // mark is set.
    result = ProjectOperations(monthly).CompressRows(5);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.text, "Error: CProject::CompressRows");
    EXPECT_EQ(Grid().toStdString(), "12x12 of 1/1 months");
    EXPECT_FALSE(monthly.IsModified());
}

// A project written to a file without a chooser holds no unsaved change any
// more, so closing it asks nothing.
TEST_F(ProjectOperationsTest, SavingAFileAsksNothingAndClearsTheMarks) {
    const QString path = QString::fromStdString(qs::test::MakeTempDir("operations-save") + "/project.qs5");
    CProjectDoc& doc = Open();
    // A change is made first, so the save has a mark to clear.
    ASSERT_TRUE(ProjectOperations(doc).AppendOldestExposurePeriod().Succeeded());
    ASSERT_TRUE(doc.IsModified());
    qs::fw::ModalScript dialogs;
    qs::fw::MessageBoxScript boxes;
    // Any box text is joined into the failure message, so a failed save shows what it said.
    EXPECT_TRUE(ProjectOperations(doc).SaveFile(path).Succeeded()) << boxes.Texts().join("|").toStdString();
    EXPECT_TRUE(dialogs.Dialogs().empty());
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(doc.IsModified());
}

}  // namespace
