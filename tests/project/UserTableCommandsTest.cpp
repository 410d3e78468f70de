// The user-defined table commands of the project document: New, Edit and
// Delete through the table wizard and the dependents warning, on the object
// the navigator or the active window names, with the menu rules that offer
// them. The wizard is played by ModalScript handlers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMdiSubWindow>

#include <memory>

#include "TestDocumentServices.h"
#include "CCmdUI.h"
#include "CDataObject.h"
#include "CDocTemplate.h"
#include "CKDVVantor.h"
#include "CMDIChildWnd.h"
#include "CMDIFrameWnd.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CTableWizard.h"
#include "CTriangView.h"
#include "CWinApp.h"
#include "KernelGlobals.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "TableDialogs.h"
#include "ViewSettings.h"

using qs::fw::MessageBoxScript;
using qs::fw::ModalScript;

namespace {

// Object id of the paid-loss table every new project holds. The formulas below read it by its long
// name, so putting 21 in its cell (0,0) makes a "* 2" table read 42.
constexpr QSID kPaid = 101000001;
// Command ids. Run sends them to the document as commands, and Update asks the document's update
// handler whether it enables them.
enum : UINT { kNewTable = 32814, kEditTable = 32815, kDeleteTable = 32816 };

// Plays the user-defined-object store of a bound database. Each bool flag picks the result of one
// call, and the vectors and the counter record what the commands asked for. A test can make the
// save, delete or update fail and then see what was attempted.
struct FakeUdoStore : CKDVUdo {
    // When false, the New command stops before any wizard opens and reports another user's
    // changes.
    bool upToDate = true;
    bool saves = true;
    bool deletes = true;
    bool updates = true;
    // Ids in the order the commands passed them. Every insert call grows inserted; deleted grows
    // only while deletes is true.
    std::vector<long> inserted, deleted;
    // Counted so a test can check the integrity check runs once, both when a new table is saved
    // and when its save is rolled back.
    int integrityChecks = 0;
    bool LoadAllUdos() override { return true; }
    bool SaveAllUdos() override { return saves; }
    bool CheckIntegrity() override {
        ++integrityChecks;
        return true;
    }
    bool CheckIfLoadedUdosAreUptodate() override { return upToDate; }
    bool InsertUdoObjectNames(const std::vector<long>& ids) override {
        inserted.insert(inserted.end(), ids.begin(), ids.end());
        return true;
    }
    bool UpdateUdoObjectNames(const std::vector<long>&) override { return updates; }
    bool DeleteUdoObjectNames(const std::vector<long>& ids) override {
        // A refused delete records nothing, so deleted stays empty when the store says no.
        if (!deletes) return false;
        deleted.insert(deleted.end(), ids.begin(), ids.end());
        return true;
    }
    // No qsid maps to a udo id here; every call gets 0.
    long GetUdoidFromQsidAndType(long, int) override { return 0; }
    bool RetrieveDependentQsidsForExhibitsAndMethods(long, std::vector<long>&, std::vector<std::string>&) override {
        return true;
    }
    bool EditNamesOfDataObjectsFromProfiles(const std::vector<long>&, const std::vector<long>&,
                                            const std::string&) override {
        return true;
    }
    bool DeleteDataObjectsFromProfiles(const std::vector<long>&) override { return true; }
};

// Records each transaction call by name, so a test compares the whole sequence. For example,
// {"begin","commit"} for a kept change and {"begin","rollback"} for a refused one.
struct FakeManager : IKDVDatabaseManager {
    std::vector<std::string> calls;
    long BeginTransaction() override {
        calls.push_back("begin");
        return 0;
    }
    long CommitTransaction() override {
        calls.push_back("commit");
        return 0;
    }
    long RollbackTransaction() override {
        calls.push_back("rollback");
        return 0;
    }
};

// A vantor whose udo getter returns the fake store above. Every other getter returns null.
struct FakeVantor : CKDVVantor {
    FakeUdoStore udos;
    CKDVData* GetData() override { return nullptr; }
    CKDVTemplate* GetTemplate() override { return nullptr; }
    CKDVUdo* GetUdo() override { return &udos; }
    CKDVGraph* GetGraph() override { return nullptr; }
    CKDVGraphStyle* GetGraphStyle() override { return nullptr; }
    CKDVPrintList* GetPrintList() override { return nullptr; }
    CKDVSummExportList* GetSummExportList() override { return nullptr; }
};

// Fixture with a shown MDI frame and a project document with one window open on the paid table. It
// also sets navigator hooks that answer from m_navigatorActive, m_selected and
// m_navigatorCategory.
class UserTableCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets the shared view settings, so no earlier test's settings reach this one.
        qs::views::Settings() = qs::views::ViewSettings{};
        // An MDI main window: the commands find the active object through its active window.
        m_main = new CMDIFrameWnd();
        // Nothing below works without a loaded frame, so a failed load ends SetUp at once.
        ASSERT_TRUE(m_main->LoadFrame(128));
        m_app.m_pMainWnd = m_main;
        qs::fw::SetMainWindow(m_main);
        m_main->show();
        // The template OpenObjectView uses for table windows, handed out by the viewTemplate hook
        // below.
        m_template = std::make_unique<CMultiDocTemplate>(0, RUNTIME_CLASS(CProjectDoc), RUNTIME_CLASS(CMDIChildWnd),
                                                         RUNTIME_CLASS(CTriangView));
        qs::test::TestDocumentServices& host = m_services;
        // Only table views get a template; every other kind gets null.
        host.viewTemplate = [this](qs::project::ObjectViewKind kind) -> CDocTemplate* {
            return kind == qs::project::ObjectViewKind::Table ? m_template.get() : nullptr;
        };
        // The navigator: active while the test says so, with its selection.
        m_services.navigator.selectionIn = [this](const CView*, int& layer, QSID& id) {
            // While the navigator is inactive it reports no selection. When active, it always
            // reports the NET layer with m_selected, which may be 0 for "nothing selected".
            if (!m_navigatorActive) return false;
            layer = NET;
            id = m_selected;
            return true;
        };
        // The category of the navigator's current list, or 0 while it is inactive. MenuRules
        // changes it per case.
        m_services.navigator.categoryOf = [this](const CView*) { return m_navigatorActive ? m_navigatorCategory : 0; };
        // Records every object the document asks the navigator to show; AddTable takes the last
        // one as the new table's id.
        m_services.navigator.showObject = [this](QSID id, unsigned short layer, CProjectDoc*) { m_shown.emplace_back(id, layer); };

        m_doc = std::make_unique<CProjectDoc>();
        m_doc->SetServices(m_services.Services());
        // The fixture owns the document through m_doc, so closing it must not delete it as well.
        m_doc->m_bAutoDelete = FALSE;
        // Create takes these as named values. A nonzero result from Create fails SetUp.
        std::uint16_t gen = 5, numExp = 5, firstYear = 2001, interval = 1, numDev = 5, firstAge = 12;
        PRDLENGTH len = PRD_YEAR;
        LAYERNAMES c1 = GROSS, c2 = ASSUMED;
        ASSERT_EQ(m_doc->GetProject()->Create(gen, numExp, len, firstYear, interval, numDev, len, firstAge, c1, c2), 0);
        // Cleared so a test can see that a command marks the project modified again.
        m_doc->GetProject()->SetModifiedFlag(false);
        // Some window must be active for the navigator to be asked.
        ASSERT_NE(m_doc->OpenObjectView(kPaid, NET), nullptr);
        // The new window is now the frame's active view.
        ASSERT_NE(m_main->GetActiveView(), nullptr);
    }

    void TearDown() override {
        // Order matters here. The document is closed and freed first, then the frame is destroyed
        // and its queued deletions run, and last the global main window and security attributes
        // are reset.
        m_doc->OnCloseDocument();
        m_doc.reset();
        m_main->DestroyWindow();
        // Runs the deletions that were queued with deleteLater, so the frame's widgets are freed
        // before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qs::fw::SetMainWindow(nullptr);
        // The database tests set activeGroup in this global; resetting it keeps that out of later
        // tests.
        gSecAttribs = QSSecAttribs{};
    }

    // Sends the command straight into the document's command routing, as picking it from a menu
    // would.
    void Run(UINT command) { m_doc->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr); }

    // Runs the document's update handler for the command on a fresh CCmdUI and returns what it
    // set: the enabled state and, for some commands, the item text.
    CCmdUI Update(UINT command) {
        CCmdUI ui;
        ui.m_nID = command;
        ui.DoUpdate(m_doc.get(), TRUE);
        return ui;
    }

    // Adds a user table through the New command, named name, reading the paid losses.
    QSID AddTable(const QString& name, const QString& formula = QString()) {
        // The handler plays the wizard once it opens. It picks category 1000 and names the table.
        // With a formula it checks the formula box and fills the formula page; without one it
        // finishes from the naming page.
        ModalScript wizard;
        wizard.Then<CTableWizardPropSheet>([&](CTableWizardPropSheet& s) {
            s.m_page1.SelectCategory(1000);
            ASSERT_TRUE(s.PressButton(PSBTN_NEXT));
            s.m_page2.NameEdit()->setText(name);
            if (!formula.isEmpty()) {
                // Checking this adds the formula page that the following Next moves to.
                s.m_page2.HasFormula()->click();
                ASSERT_TRUE(s.PressButton(PSBTN_NEXT));
                s.m_formula.SetFormulaText(formula);
            }
            ASSERT_TRUE(s.PressButton(PSBTN_FINISH));
        });
        // Cleared first, so that an empty m_shown after Run means the command showed nothing.
        m_shown.clear();
        Run(kNewTable);
        EXPECT_TRUE(wizard.AllHandled());
        // The id comes from the last show request, or 0 when nothing was shown. A table the
        // database did not keep can still have been shown (see the busy-window case).
        return m_shown.empty() ? 0 : m_shown.back().first;
    }

    // Makes the navigator active with this selection, which the Edit and Delete commands then act
    // on.
    void Select(QSID id) {
        m_navigatorActive = true;
        m_selected = id;
    }

    CWinApp m_app{"Quillstone"};
    CMDIFrameWnd* m_main = nullptr;
    qs::test::TestDocumentServices m_services;
    std::unique_ptr<CMultiDocTemplate> m_template;
    std::unique_ptr<CProjectDoc> m_doc;
    bool m_navigatorActive = false;
    QSID m_selected = 0;
    // Matches the category AddTable picks in the wizard.
    int m_navigatorCategory = 1000;
    // Id and layer of each show request, in order.
    std::vector<std::pair<QSID, unsigned short>> m_shown;
};

TEST_F(UserTableCommandsTest, NewAddsWhatTheWizardBuiltAndShowsIt) {
    // Records every message box raised while the script lives; none is expected here.
    MessageBoxScript boxes;
    const QSID id = AddTable("Paid twice", "\"Paid Loss\" * 2");
    ASSERT_NE(id, 0);
    // The first user table gets type 2 and index 501. The cancelled case below checks that index
    // 502, the next one, stays unused.
    EXPECT_EQ(GetIDDOType(id), 2);
    EXPECT_EQ(GetIDIndex(id), 501);
    EXPECT_EQ(m_shown.back().second, 0xFFFF);  // the navigator keeps its layer
    CDataObject* table = m_doc->GetProject()->FindDataObject(id, NET);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetIDLongName(), "Paid twice");
    // Worked check of the formula: the paid cell (0,0) set to 21 is doubled, so the table's cell
    // reads 42.
    m_doc->GetProject()->FindDataObject(kPaid, NET)->SetAt(0, 0, 21.0);
    double v = 0;
    std::uint8_t f = 0;
    table->GetAt(0, 0, v, f);
    EXPECT_EQ(v, 42.0);
    // SetUp cleared the flag, so only the New command can have set it.
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join("|").toStdString();

    // A cancelled wizard adds nothing.
    ModalScript cancelled;
    // An untyped handler that takes the first dialog to open and rejects it.
    cancelled.Then([](QDialog& d) { d.reject(); });
    m_shown.clear();
    Run(kNewTable);
    EXPECT_TRUE(m_shown.empty());
    // Had the cancelled wizard made a table, it would have taken index 502.
    EXPECT_FALSE(m_doc->GetProject()->IDExists(MakeID(2, 1, 0, 0, 502)));
}

TEST_F(UserTableCommandsTest, EditChangesTheDefinitionUnlessAWindowShowsIt) {
    const QSID id = AddTable("Paid twice", "\"Paid Loss\" * 2");
    ASSERT_NE(id, 0);
    Select(id);
    MessageBoxScript boxes;
    ModalScript wizard;
    // Played on the edit wizard that opens for the selected table.
    wizard.Then<CTableWizardPropSheet>([](CTableWizardPropSheet& s) {
        // Editing starts on the naming page with the object's own names.
        ASSERT_EQ(s.GetActivePage(), &s.m_page2);
        EXPECT_EQ(s.m_page2.NameEdit()->text(), "Paid twice");
        s.m_page2.NameEdit()->setText("Paid thrice");
        // From the naming page, Next reaches the formula page, because this table already has a
        // formula.
        ASSERT_TRUE(s.PressButton(PSBTN_NEXT));
        s.m_formula.SetFormulaText("\"Paid Loss\" * 3");
        ASSERT_TRUE(s.PressButton(PSBTN_FINISH));
    });
    m_shown.clear();
    Run(kEditTable);
    ASSERT_TRUE(wizard.AllHandled());
    CDataObject* table = m_doc->GetProject()->FindDataObject(id, NET);
    EXPECT_EQ(table->GetIDLongName(), "Paid thrice");
    // Worked check that the new formula replaced the old one: 10 times 3 reads 30, where the old
    // formula would give 20.
    m_doc->GetProject()->FindDataObject(kPaid, NET)->SetAt(0, 0, 10.0);
    double v = 0;
    std::uint8_t f = 0;
    table->GetAt(0, 0, v, f);
    EXPECT_EQ(v, 30.0);
    // The edited table is shown exactly once.
    EXPECT_EQ(m_shown.size(), 1u);

    // A cancelled edit leaves the object as it was, and out of editing.
    ModalScript cancelled;
    cancelled.Then([](QDialog& d) { d.reject(); });
    // Queued before Run so the prompt raised during the cancelled edit is answered at once.
    boxes.Answer(IDYES);  // "Are you sure?"
    Run(kEditTable);
    EXPECT_EQ(table->GetIDLongName(), "Paid thrice");
    // Drops the recorded boxes, so the later Texts check sees only the refusal.
    boxes.Clear();
    CFormula* again = nullptr;
    // The edit can begin again only if the cancelled edit released the object; the EndEditObject
    // after it releases it once more.
    ASSERT_EQ(m_doc->GetProject()->BeginEditObject(id, again), 0);
    m_doc->GetProject()->EndEditObject(again, 0, 0);

    // A table a window shows is not edited: no wizard opens.
    ASSERT_NE(m_doc->OpenObjectView(id, NET), nullptr);
    // A script with no handlers, kept only to record which dialogs open.
    ModalScript none;
    Run(kEditTable);
    EXPECT_TRUE(none.Dialogs().empty());
    // Exactly one box: the refusal, with no confirmation before it.
    EXPECT_EQ(boxes.Texts(), QStringList({"This Table is open!\nClose all its views before editing."}));
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(UserTableCommandsTest, DeleteAsksAndRefusesWhileOthersReadTheTable) {
    const QSID base = AddTable("Base table");
    const QSID reader = AddTable("Reader", "\"Base table\" + 1");
    ASSERT_NE(base, 0);
    ASSERT_NE(reader, 0);

    // The base table is read by the other: the warning lists it, nothing goes.
    Select(base);
    MessageBoxScript boxes;
    ModalScript warning;
    QStringList listed;
    // Copies the listed dependents before ending the dialog, because the dialog is gone once Run
    // returns.
    warning.Then<CDependentsWarningDlg>([&](CDependentsWarningDlg& d) {
        listed = d.m_dependents;
        d.EndDialog(IDOK);
    });
    Run(kDeleteTable);
    ASSERT_TRUE(warning.AllHandled());
    EXPECT_EQ(listed.size(), 1);
    // The single entry names the table that reads the base table.
    EXPECT_TRUE(listed.value(0).contains("Reader")) << listed.join("|").toStdString();
    EXPECT_TRUE(m_doc->GetProject()->IDExists(base));
    // The warning dialog is the only thing raised: no confirmation box and no error box.
    EXPECT_EQ(boxes.Count(), 0u);

    // The reader: No keeps it, Yes deletes it and clears the current object.
    Select(reader);
    // No keeps the table; the confirmation's text and icon are then checked.
    boxes.Answer(IDNO);
    Run(kDeleteTable);
    EXPECT_TRUE(m_doc->GetProject()->IDExists(reader));
    EXPECT_EQ(boxes.Last().text, "Delete Table?");
    EXPECT_EQ(boxes.Last().icon, UINT(MB_ICONQUESTION));
    boxes.Answer(IDYES);
    Run(kDeleteTable);
    EXPECT_FALSE(m_doc->GetProject()->IDExists(reader));
    // Deleting the selected table also clears the document's current object.
    EXPECT_EQ(m_doc->m_nCurrentObjectId, 0);

    // Now the base table can go, unless a window shows it: the refusal
    // names the window.
    Select(base);
    // With the reader gone the base table has no dependents; only the open window now stops the
    // delete.
    auto* window = dynamic_cast<CMDIChildWnd*>(m_doc->OpenObjectView(base, NET));
    ASSERT_NE(window, nullptr);
    // This title is what the refusal's "Open in:" list names.
    window->GetSubWindow()->setWindowTitle(QStringLiteral("Base - Net"));
    boxes.Clear();
    Run(kDeleteTable);
    EXPECT_EQ(boxes.Texts(),
              QStringList({"This Table is open!\nClose all its views before deleting.\n\nOpen in:\nBase - Net"}));
    EXPECT_TRUE(m_doc->GetProject()->IDExists(base));
}

TEST_F(UserTableCommandsTest, MenuRules) {
    const QSID id = AddTable("Mine");
    ASSERT_NE(id, 0);
    // Each row gives the navigator state, the selection and the list category, and the expected
    // enabled state of Edit and Delete. New must be enabled in every row.
    const struct {
        const char* name;
        bool navigator;
        QSID selected;
        int category;
        bool edit, remove;
    } cases[] = {
        {"a system table", true, kPaid, 1000, false, false},
        {"a user table", true, id, 1000, true, true},
        {"a user table listed among the ultimates", true, id, 9000, false, false},
        {"nothing selected", true, 0, 1000, false, false},
        {"a system table's window", false, 0, 1000, false, false},
    };
    // All five rows run against the one user table made above.
    for (const auto& c : cases) {
        m_navigatorActive = c.navigator;
        m_selected = c.selected;
        m_navigatorCategory = c.category;
        // A marker value that would reveal any update handler changing the current object.
        m_doc->m_nCurrentObjectId = 12345;
        EXPECT_EQ(Update(kEditTable).m_enabled, c.edit) << c.name;
        EXPECT_EQ(Update(kDeleteTable).m_enabled, c.remove) << c.name;
        EXPECT_TRUE(Update(kNewTable).m_enabled) << c.name;
        // Menus are refreshed all the time: they leave the current object alone.
        EXPECT_EQ(m_doc->m_nCurrentObjectId, 12345) << c.name;
    }
    Select(id);
    // For a user table, the Edit item keeps the text "&Edit".
    EXPECT_EQ(Update(kEditTable).m_text.value_or(QString()), "&Edit");
    // A user graph is renamed, not edited; with a graph active nothing new is made.
    Select(GetGraphIDOf(MakeID(2, 1, 1, 0, 501)));
    m_navigatorCategory = 8000;
    EXPECT_EQ(Update(kEditTable).m_text.value_or(QString()), "R&ename");
    EXPECT_FALSE(Update(kNewTable).m_enabled);
}

TEST_F(UserTableCommandsTest, DatabaseProjectRefusesWithoutGroupOrWithStaleObjects) {
    FakeVantor vantor;
    // Bound with no manager; the mode check next shows the project is now a database one.
    m_doc->GetProject()->BindDatabase(&vantor, nullptr);
    ASSERT_EQ(m_doc->GetProject()->Mode(), RM_DATABASE);
    MessageBoxScript boxes;
    ModalScript none;
    // With no active group, New is disabled. Run anyway, it shows the group message with no icon.
    gSecAttribs.activeGroup = 0;
    EXPECT_FALSE(Update(kNewTable).m_enabled);
    Run(kNewTable);
    EXPECT_EQ(boxes.Last().text, "You must log in to a group in which you are a member to perform this task.");
    EXPECT_EQ(boxes.Last().icon, 0u);

    gSecAttribs.activeGroup = 3;
    EXPECT_TRUE(Update(kNewTable).m_enabled);
    // With a group, New is enabled. A stale store then stops the command before the wizard opens.
    vantor.udos.upToDate = false;
    Run(kNewTable);
    EXPECT_TRUE(boxes.Last().text.startsWith("Another user has made changes to one or more user defined objects."));
    EXPECT_TRUE(none.Dialogs().empty());
    // Unbinds before vantor, a local, goes out of scope.
    m_doc->GetProject()->BindDatabase(nullptr, nullptr);
}

TEST_F(UserTableCommandsTest, DatabaseProjectSavesANewTableInOneTransaction) {
    FakeVantor vantor;
    FakeManager manager;
    m_doc->GetProject()->BindDatabase(&vantor, &manager);
    gSecAttribs.activeGroup = 3;
    int busyWindows = 0;
    bool busyAvailable = true;
    // Stands in for the busy window the document opens. Returning null plays a window that could
    // not be opened; otherwise the returned pointer keeps the window for as long as it is held.
    m_services.openBusyWindow = [&](const QString& title, const QString&) -> std::shared_ptr<void> {
        EXPECT_EQ(title, "user defined operation");
        if (!busyAvailable) return nullptr;
        ++busyWindows;
        return std::make_shared<int>(0);
    };
    MessageBoxScript boxes;
    const QSID first = AddTable("Saved");
    ASSERT_NE(first, 0);
    // One saved table means one begin and one commit.
    EXPECT_EQ(manager.calls, std::vector<std::string>({"begin", "commit"}));
    // Exactly the new table's id was inserted into the store.
    EXPECT_EQ(vantor.udos.inserted, std::vector<long>({long(first)}));
    EXPECT_EQ(vantor.udos.integrityChecks, 1);
    EXPECT_EQ(busyWindows, 1);
    EXPECT_FALSE(m_doc->IsModified());  // the database holds it
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join("|").toStdString();

    // Without a busy window nothing is saved, and the user hears of it:
    // the project does not keep a table its database lacks.
    busyAvailable = false;
    manager.calls.clear();
    const QSID second = AddTable("Unsaved");
    ASSERT_NE(second, 0);
    // The table was shown, so AddTable returns its id, but the project no longer holds it.
    EXPECT_FALSE(m_doc->GetProject()->IDExists(second));
    // With no busy window, no transaction was even started.
    EXPECT_TRUE(manager.calls.empty());
    EXPECT_EQ(boxes.Texts(),
              QStringList({"The user defined table could not be saved to the database,\nso it was not created."}));
    // From then on no user-defined change is allowed.
    boxes.Clear();
    ModalScript none;
    // After the earlier failure New refuses before any wizard, which the empty dialog list shows.
    Run(kNewTable);
    EXPECT_TRUE(none.Dialogs().empty());
    EXPECT_EQ(boxes.Texts(), QStringList({"There were errors in previous user defined operations.\nYou must exit and "
                                          "return before you can make any changes."}));
    m_doc->GetProject()->BindDatabase(nullptr, nullptr);
}

TEST_F(UserTableCommandsTest, AFailedDatabaseSaveRollsBack) {
    FakeVantor vantor;
    FakeManager manager;
    m_doc->GetProject()->BindDatabase(&vantor, &manager);
    gSecAttribs.activeGroup = 3;
    // Every busy window opens here, so the failure comes only from the store's save.
    m_services.openBusyWindow = [](const QString&, const QString&) { return std::make_shared<int>(0); };
    vantor.udos.saves = false;
    MessageBoxScript boxes;
    const QSID id = AddTable("Not kept");
    ASSERT_NE(id, 0);
    // The failed save is undone: begin, then rollback, and no commit.
    EXPECT_EQ(manager.calls, std::vector<std::string>({"begin", "rollback"}));
    EXPECT_FALSE(m_doc->GetProject()->IDExists(id));  // project and database agree
    // A single box reports the failure.
    EXPECT_EQ(boxes.Count(), 1u);
    // The integrity check still ran once despite the rollback.
    EXPECT_EQ(vantor.udos.integrityChecks, 1);
    m_doc->GetProject()->BindDatabase(nullptr, nullptr);
}

TEST_F(UserTableCommandsTest, DatabaseDeleteLetsTheTableGoOnlyWithTheDatabase) {
    const QSID id = AddTable("Shared");
    ASSERT_NE(id, 0);
    FakeVantor vantor;
    FakeManager manager;
    m_doc->GetProject()->BindDatabase(&vantor, &manager);
    gSecAttribs.activeGroup = 3;
    m_services.openBusyWindow = [](const QString&, const QString&) { return std::make_shared<int>(0); };
    Select(id);
    MessageBoxScript boxes;

    // The database refuses: the table stays in the project, the user hears why.
    vantor.udos.deletes = false;
    // Yes to "Delete Table?" lets the command reach the database, which then refuses.
    boxes.Answer(IDYES);
    Run(kDeleteTable);
    EXPECT_TRUE(m_doc->GetProject()->IDExists(id));
    EXPECT_EQ(manager.calls, std::vector<std::string>({"begin", "rollback"}));
    // The confirmation comes first, then the error.
    EXPECT_EQ(boxes.Texts(), QStringList({"Delete Table?", "Error while Deleting User Defined Table"}));
    m_doc->GetProject()->BindDatabase(nullptr, nullptr);
}

TEST_F(UserTableCommandsTest, DatabaseDeleteRemovesRecordAndTableTogether) {
    const QSID id = AddTable("Shared");
    ASSERT_NE(id, 0);
    FakeVantor vantor;
    FakeManager manager;
    m_doc->GetProject()->BindDatabase(&vantor, &manager);
    gSecAttribs.activeGroup = 3;
    m_services.openBusyWindow = [](const QString&, const QString&) { return std::make_shared<int>(0); };
    Select(id);
    MessageBoxScript boxes;
    boxes.Answer(IDYES);
    Run(kDeleteTable);
    EXPECT_FALSE(m_doc->GetProject()->IDExists(id));
    EXPECT_EQ(manager.calls, std::vector<std::string>({"begin", "commit"}));
    // Only the deleted table's id reached the store.
    EXPECT_EQ(vantor.udos.deleted, std::vector<long>({long(id)}));
    // As in the file project, the current object is cleared.
    EXPECT_EQ(m_doc->m_nCurrentObjectId, 0);
    m_doc->GetProject()->BindDatabase(nullptr, nullptr);
}

TEST_F(UserTableCommandsTest, DatabaseEditIsTakenBackWhenTheDatabaseRefusesIt) {
    const QSID id = AddTable("Paid twice", "\"Paid Loss\" * 2");
    ASSERT_NE(id, 0);
    FakeVantor vantor;
    FakeManager manager;
    m_doc->GetProject()->BindDatabase(&vantor, &manager);
    gSecAttribs.activeGroup = 3;
    m_services.openBusyWindow = [](const QString&, const QString&) { return std::make_shared<int>(0); };
    // UpdateUdoObjectNames returns false, so saving the finished edit fails.
    vantor.udos.updates = false;
    Select(id);
    MessageBoxScript boxes;
    ModalScript wizard;
    // No category step here: the edit opens on the naming page.
    wizard.Then<CTableWizardPropSheet>([](CTableWizardPropSheet& s) {
        s.m_page2.NameEdit()->setText("Paid thrice");
        ASSERT_TRUE(s.PressButton(PSBTN_NEXT));
        s.m_formula.SetFormulaText("\"Paid Loss\" * 3");
        ASSERT_TRUE(s.PressButton(PSBTN_FINISH));
    });
    Run(kEditTable);
    ASSERT_TRUE(wizard.AllHandled());
    EXPECT_EQ(manager.calls, std::vector<std::string>({"begin", "rollback"}));
    CDataObject* table = m_doc->GetProject()->FindDataObject(id, NET);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetIDLongName(), "Paid twice");
    m_doc->GetProject()->FindDataObject(kPaid, NET)->SetAt(0, 0, 10.0);
    double v = 0;
    std::uint8_t f = 0;
    table->GetAt(0, 0, v, f);
    // Worked check that the old formula is back: 10 times 2 reads 20, where the refused edit would
    // give 30.
    EXPECT_EQ(v, 20.0);
    EXPECT_EQ(boxes.Texts(),
              QStringList({"The user defined table could not be saved to the database;\nits edit was taken back."}));
    // The object is out of editing again.
    CFormula* again = nullptr;
    // The rolled-back edit also released the object, so a new edit can begin.
    ASSERT_EQ(m_doc->GetProject()->BeginEditObject(id, again), 0);
    m_doc->GetProject()->EndEditObject(again, 0, 0);
    m_doc->GetProject()->BindDatabase(nullptr, nullptr);
}

}  // namespace
