// The menus and the scripting server run the same document operations: one
// project changed through a menu command (its dialog and questions played by
// a person) and its twin changed through the script method must come out as
// the same project with the same change marks.
#include <gtest/gtest.h>

#include <QComboBox>

#include <functional>
#include <memory>
#include <sstream>

#include "CDataObject.h"
#include "CDocTemplate.h"
#include "CExhibit.h"
#include "CFrameWnd.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CTriangView.h"
#include "FakeDatabase.h"
#include "MessageBox.h"
#include "MethodTemplates.h"
#include "ModalScript.h"
#include "ProjectFixtures.h"
#include "StructureDialogs.h"
#include "TestEnvironment.h"
#include "automation/CQuillstoneAutomationDoc.h"

using qs::fw::MessageBoxScript;
using qs::fw::ModalScript;

namespace {

using qs::test::kPaidTriangle;
using qs::test::ShapeOf;

// Builds the twin's starting project and adds an average fill rule so the fill cases have a rule
// to fill by. It then clears the project's own mark so both twins start unmarked. A failed ASSERT
// here returns only from this helper, not from the test.
void MakeFillableProject(CProject& project, const qs::test::ProjectShape& s) {
    ASSERT_TRUE(qs::test::MakeProject(project, s));
    ASSERT_TRUE(qs::test::AddAverageFillRule(project));
    project.SetModifiedFlag(false);
}

// The project as comparable text: its grid, the paid triangle and the
// paid exhibit's selected factors, cell by cell.
std::string Contents(const CProject& project) {
    // The text starts with the grid, e.g. "5x5 of " followed by the two lengths as numbers, and a
    // trailing "+" only when the structure has a prior row.
    std::ostringstream out;
    const QSStructure& s = project.GetStructure();
    out << s.numExp << 'x' << s.numDev << " of " << int(s.expLength) << '/' << int(s.devLength) << (s.prior ? "+" : "");
    // sdf stays null when exhibit 1 on NET is missing or is not a CExhibit; the loop below then
    // skips it.
    CDataObject* sdf = nullptr;
    if (auto* exhibit = dynamic_cast<CExhibit*>(project.FindObject(qsmethods::StandardExhibitID(1), NET)))
        exhibit->GetSDFObject(sdf);
    // Each non-null table adds a " |" section, so a table present in one twin and absent in the
    // other makes the texts differ.
    for (const CDataObject* table : {static_cast<const CDataObject*>(project.FindDataObject(kPaidTriangle, NET)),
                                     static_cast<const CDataObject*>(sdf)}) {
        if (table == nullptr) continue;
        out << " |";
        // Each cell prints as value/flag; the flag is cast to int so it prints as a number, not as
        // a character.
        for (std::size_t i = 0; i < table->Values().size(); ++i)
            out << ' ' << table->Values()[i] << '/' << int(table->Flags()[i]);
    }
    return out.str();
}

// The two change marks compared per twin: the document's CDocument flag and the project's own. The
// defaulted == and the operator<< below let EXPECT_EQ compare them and print them on failure.
struct Marks {
    bool document, project;
    bool operator==(const Marks&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Marks& m) {
    return out << "document " << m.document << ", project " << m.project;
}

class MenuAndScriptTest : public ::testing::Test {
protected:
    // The template gives NewDoc its document, frame and view classes. The host callbacks tie the
    // server to this fixture's state and must be filled before the server is built from &m_host.
    void SetUp() override {
        m_template = std::make_unique<CMultiDocTemplate>(0, RUNTIME_CLASS(CProjectDoc), RUNTIME_CLASS(CFrameWnd),
                                                         RUNTIME_CLASS(CTriangView));
        // The main window stays hidden: neither front shows its outcome, the
        // script's goes to its log.
        m_host.mainWindow = [this]() -> CWnd* { return &m_main; };
        // interactive returns false, so the server acts as with no person present.
        m_host.projectTemplate = [this] { return m_template.get(); };
        m_host.interactive = [] { return false; };
        m_host.logFilePath = [this] { return m_log; };
        // The server's active document is whatever m_active holds, which the test sets only around
        // a script call.
        m_host.activeProjectDocument = [this] { return m_active; };
        m_server = std::make_unique<CQuillstoneAutomationDoc>(&m_host);
    }
    // Releases the server while the host and template it was given still exist.
    void TearDown() override {
        m_server.reset();
    }

    // With m_bAutoDelete FALSE the unique_ptr, not the framework, owns and deletes the document.
    // The document mark is cleared after the project is built, so both marks start false.
    std::unique_ptr<CProjectDoc> NewDoc(const qs::test::ProjectShape& shape) {
        std::unique_ptr<CProjectDoc> doc(dynamic_cast<CProjectDoc*>(m_template->CreateNewDocument()));
        doc->m_bAutoDelete = FALSE;
        MakeFillableProject(*doc->GetProject(), shape);
        doc->SetModifiedFlag(FALSE);
        return doc;
    }
    // The qualified call reads CDocument's own flag, bypassing any override of IsModified in
    // CProjectDoc.
    static Marks MarksOf(CProjectDoc& doc) {
        return {doc.CDocument::IsModified() != FALSE, doc.GetProject()->IsModified()};
    }

    CFrameWnd m_main;
    std::unique_ptr<CMultiDocTemplate> m_template;
    // Each fixture gets a fresh temp directory, so a script's log never mixes with another test's.
    std::string m_log = qs::test::MakeTempDir("menu-script") + "/script.log";
    qs::app::ScriptingHost m_host;
    std::unique_ptr<CQuillstoneAutomationDoc> m_server;
    CProjectDoc* m_active = nullptr;
};

// Queues one dialog step on a ModalScript: when a Dialog of this type opens, play runs on it. play
// is captured by value because the returned function outlives this call.
template <class Dialog>
std::function<void(ModalScript&)> Choose(std::function<void(Dialog&)> play) {
    return [play](ModalScript& dialogs) { dialogs.Then<Dialog>(play); };
}
// For commands that open no dialog: nothing is queued, so any dialog that opens stays unhandled.
std::function<void(ModalScript&)> NoDialog() {
    return [](ModalScript&) {};
}

TEST_F(MenuAndScriptTest, EveryOperationGivesTheSameProjectAndMarks) {
    using Server = CQuillstoneAutomationDoc;
    // Shapes with month periods give the two compress cases something to compress into quarters.
    const auto monthly = ShapeOf(12, PRD_MONTH, 24, PRD_MONTH);
    const auto monthlyColumns = ShapeOf(2, PRD_YEAR, 24, PRD_MONTH);
    const struct {
        const char* name;
        qs::test::ProjectShape shape;
        UINT command;
        std::function<void(ModalScript&)> dialog;
        std::initializer_list<int> answers;
        // Receives the server and the script twin's handle. Fill calls take no handle and reach
        // the document only through m_active.
        std::function<BOOL(Server&, long)> script;
    } cases[] = {
        {"append evaluation", ShapeOf(), 32803, Choose<CAppendEvalPeriodDlg>([](CAppendEvalPeriodDlg& d) { d.OnOK(); }),
         {IDNO, IDNO}, [](Server& s, long h) { return s.AppendNewEvaluation(h, TRUE, TRUE, FALSE); }},
        {"remove last evaluation", ShapeOf(), 32796,
         Choose<CRemoveEvalPeriodsDlg>([](CRemoveEvalPeriodsDlg& d) {
             // Picks the list's first entry, as the script method removes one period.
             d.List()->setCurrentIndex(0);
             d.OnOK();
         }),
         {}, [](Server& s, long h) { return s.RemoveLastEvaluation(h); }},
        {"append oldest exposure", ShapeOf(), 32804, NoDialog(), {},
         [](Server& s, long h) { return s.AppendOldestExposurePeriod(h); }},
        {"remove oldest exposure", ShapeOf(), 32805,
         Choose<CRemoveExposurePeriodsDlg>([](CRemoveExposurePeriodsDlg& d) {
             d.List()->setCurrentIndex(0);
             d.OnOK();
         }),
         {}, [](Server& s, long h) { return s.RemoveOldestExposurePeriod(h); }},
        {"append prior", ShapeOf(), 33054, NoDialog(), {}, [](Server& s, long h) { return s.AppendAllPriorExposurePeriod(h); }},
        {"remove prior", ShapeOf(5, PRD_YEAR, 5, PRD_YEAR, true), 33053, NoDialog(), {IDOK},
         [](Server& s, long h) { return s.RemoveAllPriorExposurePeriod(h); }},
        {"compress columns", monthlyColumns, 32807,
         Choose<CCompressColumnsDlg>([](CCompressColumnsDlg& d) {
             // The dialog's choice is the same text the script passes, so both fronts compress
             // alike.
             d.List()->setCurrentText("Quarters");
             d.OnOK();
         }),
         {IDYES}, [](Server& s, long h) { return s.CompressColumns(h, "Quarters"); }},
        {"compress rows", monthly, 32809,
         Choose<CCompressRowsDlg>([](CCompressRowsDlg& d) {
             d.List()->setCurrentText("Quarters");
             d.OnOK();
         }),
         {IDYES}, [](Server& s, long h) { return s.CompressRows(h, "Quarters"); }},
        {"fill selected factors", ShapeOf(), 33055, NoDialog(), {}, [](Server& s, long) { return s.FloodFillSDFs(); }},
        // Nothing to fill by: both fronts fail alike and change nothing.
        {"fill interpolated factors", ShapeOf(), 33096, NoDialog(), {},
         [](Server& s, long) { return s.FloodFillInterpolatedSDFs(); }},
    };
    // Twins are built fresh for each case, and must match before either is changed.
    for (const auto& c : cases) {
        auto byMenu = NewDoc(c.shape);
        auto byScript = NewDoc(c.shape);
        ASSERT_EQ(Contents(*byMenu->GetProject()), Contents(*byScript->GetProject())) << c.name;
        {
            // These scripts live only for the menu block. The answers are given to message boxes
            // in order, and at block end they stop catching boxes before the script runs.
            ModalScript dialogs;
            c.dialog(dialogs);
            MessageBoxScript boxes(c.answers);
            // Routes the command id the way a menu choice would.
            byMenu->OnCmdMsg(c.command, CN_COMMAND, nullptr, nullptr);
            // Every queued dialog appeared and was played, and none is left waiting.
            EXPECT_TRUE(dialogs.AllHandled()) << c.name;
            EXPECT_EQ(dialogs.Pending(), 0u) << c.name;
        }
        {
            // With no answers the script only counts boxes; a count of 0 means the script asked
            // nothing.
            MessageBoxScript boxes;  // a script waits for nobody
            m_active = byScript.get();
            c.script(*m_server, m_server->HandleOf(byScript.get()));
            m_active = nullptr;
            EXPECT_EQ(boxes.Count(), 0u) << c.name;
        }
        // Every case but the last changes the project.
        if (&c != &cases[std::size(cases) - 1]) {
            EXPECT_NE(Contents(*byScript->GetProject()), Contents(*NewDoc(c.shape)->GetProject()))
                << c.name << ": the script changed nothing";
        }
        // The menu twin must match the script twin both in content and in both change marks.
        EXPECT_EQ(Contents(*byMenu->GetProject()), Contents(*byScript->GetProject())) << c.name;
        EXPECT_EQ(MarksOf(*byMenu), MarksOf(*byScript)) << c.name;
    }
}

// Save Data: after a save neither front leaves the document marked changed
// (what is stored is no change any more); the script's way, kept for both.
TEST_F(MenuAndScriptTest, SaveDataClearsTheMarksOnBothFronts) {
    // Both twins are bound to the same fake database, then given the same cell change and a
    // document mark, so the save has something to store.
    qs::test::FakeDatabase database;
    auto byMenu = NewDoc(ShapeOf());
    auto byScript = NewDoc(ShapeOf());
    for (CProjectDoc* doc : {byMenu.get(), byScript.get()}) {
        doc->GetProject()->BindDatabase(&database, nullptr);
        doc->GetProject()->FindDataObject(kPaidTriangle, NET)->SetAt(0, 1, 55);
        doc->SetModifiedFlag(TRUE);
    }
    MessageBoxScript boxes;
    // The Save Data menu command runs with an empty box script, so any question it asked would be
    // counted below.
    byMenu->OnCmdMsg(33089, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(m_server->SaveData(m_server->HandleOf(byScript.get())), TRUE);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(MarksOf(*byMenu), (Marks{false, false}));
    EXPECT_EQ(MarksOf(*byScript), (Marks{false, false}));
}

}  // namespace
