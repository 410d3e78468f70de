// The project document in database mode, on both engines: binding, rights,
// group queries, templates (Save Template, Save Template As, the close
// prompt, the factor-set check on load) and profile data (Save Data, Save
// Data As, the close prompt), and two users saving one record at once.
#include <QDir>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>

#include <deque>

#include "TestDocumentServices.h"
#include "CDataObject.h"
#include "CFSLib.h"
#include "CFactorSet.h"
#include "CKDVVantor.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CSummExportList.h"
#include "DatabaseTestFixture.h"
#include "DatabaseVantor.h"
#include "FactorLibraryStore.h"
#include "KernelGlobals.h"
#include "KernelIds.h"
#include "MethodTemplates.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "TestEnvironment.h"
#include "CTableWizard.h"

using namespace qs::db;
using qs::test::DatabaseTest;

namespace {

// The one triangle the tests write and read back: TemplateWithData puts 100 into its NET cell
// (0,0), and Cell reads its NET layer, so values carry from one document to another only through
// this object.
constexpr QSID kPaid = 101000001;  // an entered triangle
constexpr double kEval = 45657;    // 12/31/2024

// Creates the project with five for the generation, exposure-count and development-count
// arguments, yearly period and development lengths, and the GROSS and ASSUMED layer names. It is
// true only when Create returns 0, which every caller asserts or expects before binding the
// document.
bool MakeProject(CProject& p) {
    std::uint16_t gen = 5, numExp = 5, firstYear = 2020, interval = 1, numDev = 5, firstAge = 12;
    PRDLENGTH len = PRD_YEAR, devLen = PRD_YEAR;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    return p.Create(gen, numExp, len, firstYear, interval, numDev, devLen, firstAge, c1, c2) == 0;
}

// Reads the value and its flags at row r, column c of the triangle's NET object and returns -1
// when the CF_VALUE flag is clear. An empty cell is therefore told apart from a stored 0. The
// project must already hold the object, because the result of FindDataObject is used directly.
double Cell(CProject& p, int r, int c) {
    double v = 0;
    std::uint8_t f = 0;
    p.FindDataObject(kPaid, NET)->GetAt(r, c, v, f);
    return (f & CDataObject::CF_VALUE) ? v : -1;
}

// Each test runs once per database engine through QS_INSTANTIATE_ENGINES at the end. The
// document's services are wired to fields of the fixture, so a test sets the application mode,
// interactivity, dialog answers and chosen profile just by assigning those fields.
class ProjectDocDatabaseTest : public DatabaseTest {
protected:
    // The base set-up runs first, and a fatal failure there returns at once so nothing below
    // touches a database that was never made. The global security attributes are reset here and
    // again in TearDown, so one test's user, group and access levels never reach the next.
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        InstallProjectBinder();
        gSecAttribs = QSSecAttribs{};
        // The mode is read and written through m_mode in both directions. A test sets the
        // document's state by assigning it, and sees the document's own changes, such as the step
        // from 2 to 3 that StoreTemplate checks.
        m_services.applicationMode = [this] { return m_mode; };
        m_services.setApplicationMode = [this](int mode) { m_mode = mode; };
        m_services.isInteractive = [this] { return m_interactive; };
        m_services.setInteractive = [this](bool on) { m_interactive = on; };
        // Records every name the document proposes, then answers from the m_templateNames queue,
        // one name per call. An empty queue means Cancel, so {"Auto"} answers the first dialog and
        // cancels the next; this is how tests end a loop in which the document shows the dialog
        // again after a refusal.
        m_services.saveTemplateAsDialog = [this](QString& name, QString& description) {
            m_dialogNames.push_back(name);
            if (m_templateNames.empty()) return false;  // Cancel
            name = m_templateNames.front();
            m_templateNames.pop_front();
            description = "by test";
            return true;
        };
        // Records the profile and date the document offers. An empty m_chosenProfile cancels;
        // otherwise the profile is replaced and the date is set to kEval, so every accepted choice
        // saves under that date.
        m_services.chooseProfile = [this](DatabaseManager&, QString& profile, double& date) {
            m_offeredProfile = profile;
            m_offeredDate = date;
            if (m_chosenProfile.isEmpty()) return false;
            profile = m_chosenProfile;
            date = kEval;
            return true;
        };
        // The widget is shown and registered as the main window for the whole test, and TearDown
        // unregisters it before the fixture destroys the widget.
        m_main.show();
        qs::fw::SetMainWindow(&m_main);
        // The analyst's group is Auto and the third argument lists profiles; later tests show
        // /Auto/East and /Auto/West admitted by the group query while /Home/East and /Home/North
        // are not.
        m_login = AddAnalyst("ann", "Auto", "/Auto/East;/Auto/West");
    }
    // Tear-down undoes set-up in reverse order: main window, then security attributes, then the
    // database.
    void TearDown() override {
        qs::fw::SetMainWindow(nullptr);
        gSecAttribs = QSSecAttribs{};
        DatabaseTest::TearDown();
    }

    // A document with a new project, bound to a fresh connection of the
    // analyst; null when the server refused the login or the binding failed
    // (told): each caller asserts on it, so that a refused login fails its
    // test and the run goes on.
    qs::test::TestDocumentServices m_services;

    // Services are set before the project is created and bound. EXPECT is used rather than ASSERT
    // because this helper returns a value, and a null return is the signal that the caller asserts
    // on.
    std::unique_ptr<CProjectDoc> BoundDoc() {
        auto doc = std::make_unique<CProjectDoc>();
        doc->SetServices(m_services.Services());
        EXPECT_TRUE(MakeProject(*doc->GetProject()));
        std::shared_ptr<IKDVDatabaseManager> manager = Connect(m_login);
        if (!manager) return nullptr;
        // The binding takes the address of the shared pointer. A negative result is failure, as
        // the binding test shows for a null pointer, an empty pointer and an unknown account.
        const long bound = doc->InitWithDatabaseManager(&manager);
        EXPECT_GE(bound, 0);
        // Checking the vantor type here is what lets Vantor below dereference its cast without a
        // check.
        if (bound < 0 || dynamic_cast<DatabaseVantor*>(doc->GetProject()->GetCKDVVantor()) == nullptr) return nullptr;
        return doc;
    }
    // Only valid for documents that came from BoundDoc or LoadedDoc, since the cast result is
    // dereferenced unchecked.
    static DatabaseVantor& Vantor(CProjectDoc& doc) {
        return *dynamic_cast<DatabaseVantor*>(doc.GetProject()->GetCKDVVantor());
    }
    // Stores the document's project as a new template under name (application mode 2 -> 3).
    void StoreTemplate(CProjectDoc& doc, const QString& name) {
        // Mode 2 puts the document in the new-template state that Save Template As expects, and a
        // single queued name answers the dialog once. The box script gathers any messages so that
        // a failure prints them.
        m_mode = 2;
        m_templateNames = {name};
        qs::fw::MessageBoxScript boxes;
        // An ASSERT inside a void helper ends only this helper, not the calling test; callers go
        // on and check the template id themselves.
        ASSERT_TRUE(doc.SaveTemplateAs()) << boxes.Texts().join("|").toStdString();
        EXPECT_EQ(m_mode, 3);
    }
    // A document on the stored template with the profile's data loaded.
    std::unique_ptr<CProjectDoc> LoadedDoc(long templateId, const QString& profile) {
        // The steps run in order: the template id, then the template load, then the profile and
        // evaluation date, then the data load. The group query flag is refreshed for that profile
        // so the document's save-data checks follow it. Mode 1 marks a query loaded rather than a
        // template session.
        auto doc = BoundDoc();
        if (!doc) return nullptr;
        Vantor(*doc).Template().SetID(templateId);
        EXPECT_TRUE(Vantor(*doc).Template().Load());
        Vantor(*doc).Data().SetProfile(profile.toStdString());
        Vantor(*doc).Data().SetEvalDate(kEval);
        Vantor(*doc).Data().Load();
        doc->RefreshGroupQueryFlag(profile);
        m_mode = 1;
        return doc;
    }
    // A stored template "Auto" with East's data stored; its id (0 when the
    // document could not be bound, told).
    long TemplateWithData() {
        // Stores the template Auto, sets the triangle's cell (0,0) to 100 and saves that as East's
        // data at kEval. Later tests read the 100 back through Cell and count on it.
        auto doc = BoundDoc();
        if (!doc) return 0;
        StoreTemplate(*doc, "Auto");
        Vantor(*doc).Data().SetProfile("/Auto/East");
        Vantor(*doc).Data().SetEvalDate(kEval);
        doc->GetProject()->FindDataObject(kPaid, NET)->SetAt(0, 0, 100);
        EXPECT_TRUE(Vantor(*doc).Data().SaveAs(true));
        return Vantor(*doc).Template().GetID();
    }

    QWidget m_main;
    // Application mode as the services report it. It starts at 0 and is set by each test or helper
    // before the call that reads it.
    int m_mode = 0;
    // Starts true; a successful binding switches it off, which the binding test checks.
    bool m_interactive = true;
    std::deque<QString> m_templateNames;
    // Every name proposed to the Save Template As dialog, in call order, so tests can see how
    // often the dialog came back and what it proposed.
    std::vector<QString> m_dialogNames;
    // m_chosenProfile is the chooser's answer, empty for Cancel; m_offeredProfile and
    // m_offeredDate hold what the document last offered.
    QString m_chosenProfile, m_offeredProfile;
    double m_offeredDate = 0;
    QString m_login;
};

// ---------------------------------------------------------------- binding and rights

TEST_P(ProjectDocDatabaseTest, BindingTakesTheLoginAndEndsInteractiveUseOnlyOnSuccess) {
    // This document is wired with Hand instead of BoundDoc, so each failing binding below can be
    // tried on it directly.
    CProjectDoc doc;
    m_services.Hand(doc);
    ASSERT_TRUE(MakeProject(*doc.GetProject()));
    // Both an empty pointer and a null pointer are refused, and interactive use stays on after
    // each refusal.
    std::shared_ptr<IKDVDatabaseManager> none;
    EXPECT_LT(doc.InitWithDatabaseManager(&none), 0);
    EXPECT_LT(doc.InitWithDatabaseManager(nullptr), 0);
    EXPECT_TRUE(m_interactive);
    // An account the database does not know: bound to nothing it may use.
    ASSERT_TRUE(Admin().RemoveUser(m_login));
    QString error;
    std::shared_ptr<IKDVDatabaseManager> stranger = DatabaseManager::Open(SettingsOf(m_login), false, &error);
    ASSERT_TRUE(stranger) << error.toStdString();
    EXPECT_LT(doc.InitWithDatabaseManager(&stranger), 0);
    EXPECT_TRUE(m_interactive);
    // Holds the permission answer checked at the end; it starts TRUE so that the check must write
    // the value it ends with.
    BOOL allowed = TRUE;
    EXPECT_TRUE(doc.RefreshGroupQueryFlag("/Auto/East") == FALSE);  // no connection: file rules

    // A fresh analyst in a new group, because ann was removed above. BoundDoc reads m_login, so it
    // binds as this account.
    m_login = AddAnalyst("ann2", "Auto2", "/Auto/East");
    auto bound = BoundDoc();
    ASSERT_TRUE(bound);
    EXPECT_FALSE(m_interactive);
    EXPECT_EQ(bound->GetProject()->Mode(), RM_DATABASE);
    EXPECT_GT(gSecAttribs.userId, 0);
    EXPECT_EQ(gSecAttribs.activeGroup, 1);
    EXPECT_TRUE(bound->CheckPermission(kKindTemplates, kPermissionUpdate, allowed));
    EXPECT_TRUE(allowed);
}

// Default rights allow template updates; a read-only grant to the group takes the update right
// away. RefreshTemplateWriteAccess copies that answer into the flag the document keeps.
TEST_P(ProjectDocDatabaseTest, PermissionsComeFromTheRightsTables) {
    auto doc = BoundDoc();
    ASSERT_TRUE(doc);
    BOOL allowed = FALSE;
    ASSERT_TRUE(doc->CheckPermission(kKindTemplates, kPermissionUpdate, allowed));
    EXPECT_TRUE(allowed);
    ASSERT_TRUE(Admin().Grant("Auto", kKindTemplates, kPermissionRead));
    ASSERT_TRUE(doc->CheckPermission(kKindTemplates, kPermissionUpdate, allowed));
    EXPECT_FALSE(allowed);
    doc->RefreshTemplateWriteAccess();
    EXPECT_FALSE(doc->TemplateWriteFlag());
    // A level of 0 allows without asking; below 0 refuses.
    gSecAttribs.accessLevels[kKindTemplates] = 0;
    ASSERT_TRUE(doc->CheckPermission(kKindTemplates, kPermissionUpdate, allowed));
    EXPECT_TRUE(allowed);
    gSecAttribs.accessLevels[kKindTemplates] = -1;
    ASSERT_TRUE(doc->CheckPermission(kKindTemplates, kPermissionUpdate, allowed));
    EXPECT_FALSE(allowed);
    // With the template access level still at -1, object id 0 is allowed and the negative id is
    // refused.
    ASSERT_TRUE(doc->CheckObjectPermission(0, kKindTemplates, kPermissionUpdate, allowed));
    EXPECT_TRUE(allowed);
    ASSERT_TRUE(doc->CheckObjectPermission(-4, kKindTemplates, kPermissionUpdate, allowed));
    EXPECT_FALSE(allowed);
    // A file project allows everything.
    CProjectDoc file;
    m_services.Hand(file);
    ASSERT_TRUE(file.CheckPermission(kKindTemplates, kPermissionUpdate, allowed));
    EXPECT_TRUE(allowed);
}

// A TRUE return means the check could be made, and GroupQueryFlag holds the answer. With no active
// group the check still returns TRUE but admits nothing, while a file document returns FALSE
// because there is no query to ask.
TEST_P(ProjectDocDatabaseTest, GroupQueryFlagFollowsTheActiveGroupsQuery) {
    auto doc = BoundDoc();
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->RefreshGroupQueryFlag("/Auto/East"));
    EXPECT_TRUE(doc->GroupQueryFlag());
    EXPECT_TRUE(doc->RefreshGroupQueryFlag("/Home/East"));
    EXPECT_FALSE(doc->GroupQueryFlag());
    gSecAttribs.activeGroup = 0;  // not logged in to a group: the query says nothing
    EXPECT_TRUE(doc->RefreshGroupQueryFlag("/Auto/East"));
    EXPECT_FALSE(doc->GroupQueryFlag());
    CProjectDoc file;
    m_services.Hand(file);
    EXPECT_FALSE(file.RefreshGroupQueryFlag("/Auto/East"));
}

// ---------------------------------------------------------------- templates

TEST_P(ProjectDocDatabaseTest, ProjectFromATemplateCarriesItsStructureAndItsProfilesData) {
    // Right after loading, the modified state is 0. One changed cell gives state 2 and sets
    // dataChanged, which separates a data change from a template change.
    const long id = TemplateWithData();
    ASSERT_GT(id, 0);
    auto doc = LoadedDoc(id, "/Auto/East");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Vantor(*doc).Template().GetName(), "Auto");
    EXPECT_EQ(Cell(*doc->GetProject(), 0, 0), 100);
    int state = -1;
    ASSERT_TRUE(doc->GetModifiedState(state));
    EXPECT_EQ(state, 0);
    doc->GetProject()->FindDataObject(kPaid, NET)->SetAt(1, 0, 5);
    BOOL dataChanged = FALSE;
    ASSERT_TRUE(doc->GetModifiedStateEx(state, dataChanged));
    EXPECT_EQ(state, 2);
    EXPECT_TRUE(dataChanged);
}

// Each call cancels because no name is queued. Only the proposed names are checked: the title
// loses its extension, and an empty title proposes New Template. With no active group the document
// stops with a message.
TEST_P(ProjectDocDatabaseTest, SaveTemplateAsProposesTheTitleWithoutItsExtension) {
    auto doc = BoundDoc();
    ASSERT_TRUE(doc);
    doc->SetTitle("Casualty.QS5");
    m_mode = 2;
    EXPECT_FALSE(doc->SaveTemplateAs());  // cancelled
    ASSERT_EQ(m_dialogNames.size(), 1u);
    EXPECT_EQ(m_dialogNames[0], "Casualty");
    doc->SetTitle("");
    EXPECT_FALSE(doc->SaveTemplateAs());
    EXPECT_EQ(m_dialogNames.back(), "New Template");
    gSecAttribs.activeGroup = 0;
    qs::fw::MessageBoxScript boxes;
    EXPECT_FALSE(doc->SaveTemplateAs());
    EXPECT_TRUE(boxes.Last().text.startsWith("You must log in to a group"));
}

// Yes to the overwrite question keeps the existing template's id, so the record is overwritten
// rather than a second one being added.
TEST_P(ProjectDocDatabaseTest, NameInUseWithTheUpdateRightIsOverwrittenOnYes) {
    const long existing = TemplateWithData();
    ASSERT_GT(existing, 0);
    auto doc = BoundDoc();
    ASSERT_TRUE(doc);
    m_mode = 2;
    m_templateNames = {"Auto"};
    qs::fw::MessageBoxScript boxes({IDYES});
    ASSERT_TRUE(doc->SaveTemplateAs());
    EXPECT_EQ(boxes.Boxes()[0].text, "Template [Auto] exists. Do you want to overwrite?");
    EXPECT_EQ(Vantor(*doc).Template().GetID(), existing);
    EXPECT_EQ(m_mode, 3);
}

// The name Mine is set so the test can show that cancelling does not rename the template. The
// dialog list is cleared because TemplateWithData already proposed one name. The script runs: Auto
// is entered, refused with one box answered OK, the dialog is shown again with Auto, then the
// empty queue cancels. An id of 0 or less shows nothing was stored.
TEST_P(ProjectDocDatabaseTest, NameInUseWithoutTheUpdateRightIsRefusedAndTheDialogComesBack) {
    const long existing = TemplateWithData();
    ASSERT_GT(existing, 0);
    ASSERT_TRUE(Admin().Grant("Auto", kKindTemplates, kPermissionRead));
    auto doc = BoundDoc();
    ASSERT_TRUE(doc);
    Vantor(*doc).Template().SetName("Mine");
    m_dialogNames.clear();
    m_mode = 2;
    m_templateNames = {"Auto"};  // then Cancel
    qs::fw::MessageBoxScript boxes({IDOK});
    EXPECT_FALSE(doc->SaveTemplateAs());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.startsWith("Template [Auto] exists but you have not been granted permission"));
    // The refusal names the right the administrator grants.
    EXPECT_TRUE(boxes.Last().text.endsWith(
        QStringLiteral("\n\nThe right needed: \"update\" on templates (qs-dbadmin grant GROUP templates read,update), "
                       "or on this template alone (qs-dbadmin grant GROUP templates read,update %1).")
            .arg(existing)))
        << boxes.Last().text.toStdString();
    ASSERT_EQ(m_dialogNames.size(), 2u);
    EXPECT_EQ(m_dialogNames[1], "Auto");  // the entered name comes back
    // Cancelling leaves the template as it was, not renamed.
    EXPECT_EQ(Vantor(*doc).Template().GetName(), "Mine");
    EXPECT_LE(Vantor(*doc).Template().GetID(), 0);
}

// A rights check the database cannot answer (another program holds the
// rights table) is told as that, with its reason, not as a refusal of the
// right nor without a word of why.
TEST_P(ProjectDocDatabaseTest, ARightsCheckThatCannotBeMadeIsToldWithItsReason) {
    // The exclusive table lock below exists only on the server engine, so the SQLite engine skips
    // this test.
    if (!IsServer()) GTEST_SKIP() << "an SQLite file holds no table apart from the others";
    const long id = TemplateWithData();
    ASSERT_GT(id, 0);
    auto doc = LoadedDoc(id, "/Auto/East");
    ASSERT_TRUE(doc);
    auto other = BoundDoc();
    ASSERT_TRUE(other);
    // A short busy wait on both documents makes the locked table time out quickly instead of
    // blocking the test.
    for (CProjectDoc* d : {doc.get(), other.get()}) d->DatabaseAccess()->SetBusyWait(300);
    // The administrator connection opens a transaction and locks the rights table, so neither
    // document can read it until the ROLLBACK below. Both Save Template in mode 3 and Save
    // Template As in mode 2 must then report busy, never a refusal.
    QSqlQuery hold(AdminDb().Database());
    ASSERT_TRUE(hold.exec("BEGIN"));
    ASSERT_TRUE(hold.exec("LOCK TABLE PERMISSION_TBL IN ACCESS EXCLUSIVE MODE"));
    const auto expectToldBusy = [](const QString& text) {
        EXPECT_TRUE(text.startsWith("Error while validating object permission!\n\nThe database is busy"))
            << text.toStdString();
        EXPECT_FALSE(text.contains("not been granted")) << text.toStdString();
    };
    {
        m_mode = 3;
        qs::fw::MessageBoxScript boxes;
        EXPECT_FALSE(doc->SaveTemplate());
        ASSERT_EQ(boxes.Count(), 1u);
        expectToldBusy(boxes.Last().text);
    }
    {
        m_mode = 2;
        m_templateNames = {"Auto"};
        qs::fw::MessageBoxScript boxes({IDOK});
        EXPECT_FALSE(other->SaveTemplateAs());
        ASSERT_EQ(boxes.Count(), 1u);
        expectToldBusy(boxes.Last().text);
    }
    EXPECT_TRUE(hold.exec("ROLLBACK"));
}

// The first save succeeds with the default rights. After the read-only grant the same document is
// refused, and the message gives the grant command with this template's id filled in.
TEST_P(ProjectDocDatabaseTest, SaveTemplateNeedsTheUpdateRightAndStoresInPlace) {
    const long id = TemplateWithData();
    ASSERT_GT(id, 0);
    auto doc = LoadedDoc(id, "/Auto/East");
    ASSERT_TRUE(doc);
    m_mode = 3;
    Vantor(*doc).Template().SetDescription("changed");
    EXPECT_TRUE(doc->SaveTemplate());
    ASSERT_TRUE(Admin().Grant("Auto", kKindTemplates, kPermissionRead));
    qs::fw::MessageBoxScript boxes;
    EXPECT_FALSE(doc->SaveTemplate());
    EXPECT_TRUE(boxes.Last().text.startsWith("You have not been granted permission to perform this task"));
    EXPECT_TRUE(boxes.Last().text.contains(
        QStringLiteral("The right needed: \"update\" on templates (qs-dbadmin grant GROUP templates read,update), or "
                       "on this template alone (qs-dbadmin grant GROUP templates read,update %1).")
            .arg(id)))
        << boxes.Last().text.toStdString();
    // An access level that refuses templates outright is named first.
    ASSERT_TRUE(Admin().SetAccessLevel(m_login, kKindTemplates, -1));
    // A newly loaded document is used after the access level changes; with a negative level the
    // message names the access level before the update right.
    auto refused = LoadedDoc(id, "/Auto/East");
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->SaveTemplate());
    EXPECT_TRUE(boxes.Last().text.contains(
        "The right needed: an access level on templates that is not negative (qs-dbadmin access LOGIN templates 1), "
        "and \"update\" on templates"))
        << boxes.Last().text.toStdString();
}

// A group may update one template and only read the others: each save asks
// about the template it writes, whatever a check before it was about.
TEST_P(ProjectDocDatabaseTest, SaveTemplateChecksTheRightOfTheTemplateItWrites) {
    // Grants update on the granted template alone while the group may only read templates in
    // general. The inner block destroys the document that stored Other before the two loaded
    // documents are made.
    const long granted = TemplateWithData();
    ASSERT_GT(granted, 0);
    long other = 0;
    {
        auto doc = BoundDoc();
        ASSERT_TRUE(doc);
        StoreTemplate(*doc, "Other");
        other = Vantor(*doc).Template().GetID();
    }
    ASSERT_NE(other, granted);
    ASSERT_TRUE(Admin().Grant("Auto", kKindTemplates, kPermissionRead));
    ASSERT_TRUE(Admin().Grant("Auto", kKindTemplates, kPermissionRead | kPermissionUpdate, int(granted)));
    auto mine = LoadedDoc(granted, "/Auto/East");
    ASSERT_TRUE(mine);
    auto theirs = LoadedDoc(other, "/Auto/East");
    ASSERT_TRUE(theirs);
    m_mode = 3;
    qs::fw::MessageBoxScript boxes;
    Vantor(*mine).Template().SetDescription("changed");
    // Each save asks about its own template: the save of the granted template succeeds and the
    // other one is refused, and each document's write flag then agrees with its outcome.
    EXPECT_TRUE(mine->SaveTemplate()) << boxes.Texts().join("|").toStdString();
    mine->RefreshTemplateWriteAccess();
    EXPECT_TRUE(mine->TemplateWriteFlag());
    EXPECT_FALSE(theirs->SaveTemplate());
    EXPECT_TRUE(boxes.Last().text.startsWith("You have not been granted permission to perform this task"));
    theirs->RefreshTemplateWriteAccess();
    EXPECT_FALSE(theirs->TemplateWriteFlag());
}

// Save As under the template's own name is an overwrite: its right, then its question.
TEST_P(ProjectDocDatabaseTest, SaveTemplateAsUnderItsOwnNameAsksToOverwrite) {
    // Mode 3 with the same name: No to the overwrite question, then the empty queue cancels, so
    // exactly one question is seen. Yes overwrites and keeps the id. Once the right is reduced to
    // read, the same name is refused before any question.
    const long id = TemplateWithData();
    ASSERT_GT(id, 0);
    auto doc = LoadedDoc(id, "/Auto/East");
    ASSERT_TRUE(doc);
    m_mode = 3;
    {
        m_templateNames = {"Auto"};  // No, then Cancel
        qs::fw::MessageBoxScript boxes({IDNO});
        EXPECT_FALSE(doc->SaveTemplateAs());
        EXPECT_EQ(boxes.Texts(), QStringList{"Template [Auto] exists. Do you want to overwrite?"});
    }
    {
        m_templateNames = {"Auto"};
        qs::fw::MessageBoxScript boxes({IDYES});
        EXPECT_TRUE(doc->SaveTemplateAs()) << boxes.Texts().join("|").toStdString();
        EXPECT_EQ(Vantor(*doc).Template().GetID(), id);
    }
    ASSERT_TRUE(Admin().Grant("Auto", kKindTemplates, kPermissionRead));
    m_templateNames = {"Auto"};  // then Cancel
    qs::fw::MessageBoxScript boxes({IDOK});
    EXPECT_FALSE(doc->SaveTemplateAs());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.startsWith("Template [Auto] exists but you have not been granted permission"));
}

// The template row is deleted under the loaded document, and the name is queued in case the save
// needs the dialog. Saving then stores a template with a new id instead of failing on the missing
// row.
TEST_P(ProjectDocDatabaseTest, SaveTemplateOfADeletedTemplateSavesItAsNew) {
    const long id = TemplateWithData();
    ASSERT_GT(id, 0);
    auto doc = LoadedDoc(id, "/Auto/East");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(AdminDb().FindRecord("TEMPLATE_TBL", "TEMPLATE_ID", id) == kOk);
    QSqlQuery q;
    ASSERT_TRUE(AdminDb().Exec(q, "DELETE FROM TEMPLATE_TBL WHERE TEMPLATE_ID = ?", {int(id)}));
    m_mode = 3;
    m_templateNames = {"Auto again"};
    EXPECT_TRUE(doc->SaveTemplate());
    EXPECT_NE(Vantor(*doc).Template().GetID(), id);
}

// PromptSaveTemplate returns 1 to stop the close and 0 to let it go on. Cancel gives 1, No gives 0
// without storing anything, and Yes stores the template under the queued name, giving a positive
// id.
TEST_P(ProjectDocDatabaseTest, ClosePromptForANewTemplate) {
    auto doc = BoundDoc();
    ASSERT_TRUE(doc);
    m_mode = 2;
    Vantor(*doc).Template().SetName("DUPLICATE - Auto");
    {
        qs::fw::MessageBoxScript boxes({IDCANCEL});
        EXPECT_EQ(doc->PromptSaveTemplate(), 1);  // Cancel stops the close
        EXPECT_EQ(boxes.Last().text, "Template [DUPLICATE - Auto] is new.  Do you want to save it?");
    }
    {
        qs::fw::MessageBoxScript boxes({IDNO});
        EXPECT_EQ(doc->PromptSaveTemplate(), 0);
    }
    m_templateNames = {"Auto copy"};
    qs::fw::MessageBoxScript boxes({IDYES});
    EXPECT_EQ(doc->PromptSaveTemplate(), 0);
    EXPECT_GT(Vantor(*doc).Template().GetID(), 0);
}

// With nothing changed there is no prompt at all. After the print-title change and a read-only
// grant, the box warns about permissions, and answered No the prompt returns 1, stopping the
// close.
TEST_P(ProjectDocDatabaseTest, ClosePromptForAChangedTemplateWithoutTheRight) {
    const long id = TemplateWithData();
    ASSERT_GT(id, 0);
    auto doc = LoadedDoc(id, "/Auto/East");
    ASSERT_TRUE(doc);
    m_mode = 3;
    {
        qs::fw::MessageBoxScript boxes;
        EXPECT_EQ(doc->PromptSaveTemplate(), 0);  // nothing changed: nothing asked
        EXPECT_EQ(boxes.Count(), 0u);
    }
    CProject& p = *doc->GetProject();
    p.SetQSEEPrintTitles();  // a change of the template's own settings
    ASSERT_TRUE(Vantor(*doc).Template().HasTemplateChanged());
    ASSERT_TRUE(Admin().Grant("Auto", kKindTemplates, kPermissionRead));
    qs::fw::MessageBoxScript boxes({IDNO});
    EXPECT_EQ(doc->PromptSaveTemplate(), 1);
    EXPECT_TRUE(boxes.Last().text.startsWith("You do not have sufficient permissions on this template"));
}

// ---------------------------------------------------------------- profile data

TEST_P(ProjectDocDatabaseTest, SaveDataStoresTheChangedNumbers) {
    // The group query flag is checked first because saving data depends on it. The modified flag
    // is set by hand so that its clearing shows the save cleared it, and a second document reads
    // the stored 55.
    const long id = TemplateWithData();
    ASSERT_GT(id, 0);
    auto doc = LoadedDoc(id, "/Auto/East");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->GroupQueryFlag());
    doc->GetProject()->FindDataObject(kPaid, NET)->SetAt(0, 1, 55);
    doc->SetModifiedFlag(TRUE);
    qs::fw::MessageBoxScript boxes;
    doc->OnSaveData();
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join("|").toStdString();
    // What is stored is no change any more: closing asks nothing about it.
    EXPECT_FALSE(doc->IsModified());
    auto other = LoadedDoc(id, "/Auto/East");
    ASSERT_TRUE(other);
    EXPECT_EQ(Cell(*other->GetProject(), 0, 1), 55);
}

// The chooser is offered the current profile and evaluation date. Choosing West moves the document
// to West, and West's loaded data carries the 100 that East held.
TEST_P(ProjectDocDatabaseTest, SaveDataAsUnderAnAdmittingGroupQuery) {
    const long id = TemplateWithData();
    ASSERT_GT(id, 0);
    auto doc = LoadedDoc(id, "/Auto/East");
    ASSERT_TRUE(doc);
    m_chosenProfile = "/Auto/West";
    qs::fw::MessageBoxScript boxes;
    ASSERT_TRUE(doc->SaveProfileData()) << boxes.Texts().join("|").toStdString();
    EXPECT_EQ(m_offeredProfile, "/Auto/East");
    EXPECT_EQ(m_offeredDate, kEval);
    EXPECT_EQ(Vantor(*doc).Data().GetProfile(), "/Auto/West");
    auto west = LoadedDoc(id, "/Auto/West");
    ASSERT_TRUE(west);
    EXPECT_EQ(Cell(*west->GetProject(), 0, 0), 100);
}

// A profile outside the group query is refused with one box and leaves the profile and date
// unchanged. The message names the profile without its leading slash.
TEST_P(ProjectDocDatabaseTest, SaveDataAsUnderARefusingGroupQueryKeepsProfileAndDate) {
    const long id = TemplateWithData();
    ASSERT_GT(id, 0);
    auto doc = LoadedDoc(id, "/Auto/East");
    ASSERT_TRUE(doc);
    m_chosenProfile = "/Home/North";
    qs::fw::MessageBoxScript boxes;
    EXPECT_FALSE(doc->SaveProfileData());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Save action aborted!\n\nUser has no write permissions on profile [Home/North].");
    EXPECT_EQ(Vantor(*doc).Data().GetProfile(), "/Auto/East");
    EXPECT_EQ(Vantor(*doc).Data().GetEvalDate(), kEval);
    // Cancelling the chooser changes nothing and says nothing.
    m_chosenProfile.clear();
    boxes.Clear();
    EXPECT_FALSE(doc->SaveProfileData());
    EXPECT_EQ(boxes.Count(), 0u);
    // A group without a query may not save at all.
    ASSERT_TRUE(Admin().SetGroupQuery("Auto", ""));
    m_chosenProfile = "/Auto/West";
    EXPECT_FALSE(doc->SaveProfileData());
    EXPECT_EQ(boxes.Last().text, "File Import Aborted!\n\nNo group query exists for current active group.");
}

// Each call cancels because no profile is chosen; only the offered date is checked. A negative
// evaluation date offers the latest date stored for the profile. West has nothing stored, so the
// offered date is today's, which lies past the fixed bound in the check.
TEST_P(ProjectDocDatabaseTest, SaveDataAsOffersTheSuggestedOrTodaysDate) {
    const long id = TemplateWithData();
    ASSERT_GT(id, 0);
    auto doc = LoadedDoc(id, "/Auto/East");
    ASSERT_TRUE(doc);
    Vantor(*doc).Data().SetEvalDate(-1);
    EXPECT_FALSE(doc->SaveProfileData());
    EXPECT_EQ(m_offeredDate, kEval);  // the latest stored for the profile
    Vantor(*doc).Data().SetProfile("/Auto/West");
    EXPECT_FALSE(doc->SaveProfileData());
    EXPECT_GT(m_offeredDate, 45900);  // today
}

// Cancel returns 1 and keeps the document open; Yes saves and clears the data-changed mark. The
// later group query refresh for /Home/East turns admission off, so both Yes and No then return 0
// with a notice and the change stays unsaved, while Cancel still returns 1.
TEST_P(ProjectDocDatabaseTest, DataClosePrompt) {
    const long id = TemplateWithData();
    ASSERT_GT(id, 0);
    auto doc = LoadedDoc(id, "/Auto/East");
    ASSERT_TRUE(doc);
    doc->GetProject()->FindDataObject(kPaid, NET)->SetAt(0, 1, 9);
    {
        qs::fw::MessageBoxScript boxes({IDCANCEL});
        EXPECT_EQ(doc->PromptSaveProfileData(), 1);
        EXPECT_EQ(boxes.Last().text, "Data for profile [Auto/East] has changed. Do you want to save it?");
    }
    {
        qs::fw::MessageBoxScript boxes({IDYES});
        EXPECT_EQ(doc->PromptSaveProfileData(), 0);
        EXPECT_FALSE(Vantor(*doc).Data().HasDataChanged());
    }
    // Without the group query's admission nothing is saved, whatever the answer.
    doc->GetProject()->FindDataObject(kPaid, NET)->SetAt(0, 1, 10);
    doc->RefreshGroupQueryFlag("/Home/East");
    for (const int answer : {IDYES, IDNO}) {
        qs::fw::MessageBoxScript boxes({answer});
        EXPECT_EQ(doc->PromptSaveProfileData(), 0);
        EXPECT_TRUE(boxes.Last().text.contains("you have not been granted permission"));
        EXPECT_TRUE(Vantor(*doc).Data().HasDataChanged());
    }
    qs::fw::MessageBoxScript boxes({IDCANCEL});
    EXPECT_EQ(doc->PromptSaveProfileData(), 1);
}

// Closing a changed database project asks for its profile data and saves
// it to the database; it never writes a project file in its place.
TEST_P(ProjectDocDatabaseTest, ClosingADatabaseProjectSavesItsDataToTheDatabase) {
    // The current directory is moved to an empty temporary folder and a file name is set, so any
    // project-file write would show up there. It is restored before the folder is checked.
    const long id = TemplateWithData();
    ASSERT_GT(id, 0);
    auto doc = LoadedDoc(id, "/Auto/East");
    ASSERT_TRUE(doc);
    const QString folder = QString::fromStdString(qs::test::MakeTempDir("close"));
    const QString current = QDir::currentPath();
    QDir::setCurrent(folder);
    doc->SetPathName(QStringLiteral("Auto_East_12_31_2024.qs5"), FALSE);
    doc->GetProject()->FindDataObject(kPaid, NET)->SetAt(0, 1, 77);
    doc->SetModifiedFlag(TRUE);
    {
        // Cancel makes SaveModified return FALSE after exactly one question. Yes saves to the
        // database with no further box, and a new document reads the 77.
        qs::fw::MessageBoxScript boxes({IDCANCEL});
        EXPECT_FALSE(doc->SaveModified());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, "Data for profile [Auto/East] has changed. Do you want to save it?");
    }
    {
        qs::fw::MessageBoxScript boxes({IDYES});
        EXPECT_TRUE(doc->SaveModified()) << boxes.Texts().join("|").toStdString();
        EXPECT_EQ(boxes.Count(), 1u) << boxes.Texts().join("|").toStdString();
    }
    QDir::setCurrent(current);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << QDir(folder).entryList().join(",").toStdString();
    auto other = LoadedDoc(id, "/Auto/East");
    ASSERT_TRUE(other);
    EXPECT_EQ(Cell(*other->GetProject(), 0, 1), 77);
    // A structure grown by a quarter asks for the data alone, not to change
    // the template every profile shares.
    int grow = 1, growColumns = 1, clear = 0, count = 1;
    // AppendNewEvaluation must return 0. The single box answered No shows the close asked only
    // about data, not about the template.
    ASSERT_EQ(doc->GetProject()->AppendNewEvaluation(grow, growColumns, clear, count), 0);
    doc->SetModifiedFlag(TRUE);
    qs::fw::MessageBoxScript boxes({IDNO});
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_EQ(boxes.Count(), 1u) << boxes.Texts().join("|").toStdString();
}

// Both documents load the same profile and change the same cell. The first save succeeds silently;
// the second is refused with a message about another user, and a third load reads the first user's
// 1.
TEST_P(ProjectDocDatabaseTest, TwoUsersSavingOneProfileAtOnceTheSecondIsTold) {
    const long id = TemplateWithData();
    ASSERT_GT(id, 0);
    auto first = LoadedDoc(id, "/Auto/East");
    ASSERT_TRUE(first);
    auto second = LoadedDoc(id, "/Auto/East");
    ASSERT_TRUE(second);
    first->GetProject()->FindDataObject(kPaid, NET)->SetAt(2, 0, 1);
    second->GetProject()->FindDataObject(kPaid, NET)->SetAt(2, 0, 2);
    qs::fw::MessageBoxScript boxes;
    first->OnSaveData();
    EXPECT_EQ(boxes.Count(), 0u);
    second->SetModifiedFlag(TRUE);
    second->OnSaveData();
    // The refused save keeps the second user's change marked, to be saved or dropped knowingly.
    EXPECT_TRUE(second->IsModified());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.startsWith("Failure while saving data to the database"));
    EXPECT_TRUE(boxes.Last().text.contains("changed or removed by another user"));
    auto third = LoadedDoc(id, "/Auto/East");
    ASSERT_TRUE(third);
    EXPECT_EQ(Cell(*third->GetProject(), 2, 0), 1);
}

// ---------------------------------------------------------------- factor sets of a loaded template

class FactorSetCheckTest : public ProjectDocDatabaseTest {
protected:
    // The key both the library sets and the project sets use: standard exhibit 1 on the NET layer.
    static QSID ExhibitRow() {
        QSID id = qsmethods::StandardExhibitID(1);
        SetIDLayer(id, NET);
        return id;
    }
    // A factor set holding one row of five columns, with value in its first cell. SetDF must
    // return 0 for the row to be stored.
    static CFactorSet Set(const std::string& name, double value, PRDLENGTH length = PRD_YEAR) {
        CFactorSet set(name, "", 5, length, 12);
        CDataObject row(ExhibitRow());
        row.SetShape(1, 5, CDataObject::VT_ROW);
        row.SetAt(0, 0, value);
        EXPECT_EQ(set.SetDF(ExhibitRow(), "", row), 0);
        return set;
    }
    // The library as stored, and a project whose template refers to
    // "Same", "Changed", "Deleted" and "Monthly" in it.
    void Prepare(CProjectDoc& doc) {
        // The stored library Industry holds Same at the value the project has, Changed at 2.5
        // where the project has 2.0, and Monthly with a monthly length. The project also refers to
        // Deleted, which the library lacks, so the check has one missing, one reported as not
        // compatible and one changed set to report.
        CFSLib lib;
        lib.SetName("Industry");
        lib.AddFactorSet(Set("Same", 1.5));
        lib.AddFactorSet(Set("Changed", 2.5));
        lib.AddFactorSet(Set("Monthly", 1.1, PRD_MONTH));
        long id = 0;
        // The store is cast without a check; the administrator database is expected to provide a
        // FactorLibraryStore here.
        auto* store = dynamic_cast<FactorLibraryStore*>(AdminDb().GetDevFactLibrary());
        ASSERT_TRUE(store->SaveLibrary(lib, id));
        std::vector<CFactorSet> sets{Set("Same", 1.5), Set("Changed", 2.0), Set("Deleted", 3.0),
                                     Set("Monthly", 1.1, PRD_MONTH)};
        ASSERT_EQ(doc.GetProject()->SetFSList(sets, {"Industry", "Industry", "Industry", "Industry"},
                                              {"Same", "Changed", "Deleted", "Monthly"}),
                  0);
    }
    // Returns the set names the project refers to, in order, and fills sets with the factor sets
    // when it is not null.
    static std::vector<std::string> Names(CProject& p, std::vector<CFactorSet>* sets = nullptr) {
        std::vector<CFactorSet> s;
        QSStringArray libraries, names;
        p.GetFSList(s, libraries, names);
        if (sets) *sets = s;
        return names;
    }
};

// The four answers are Yes to continue past Deleted, Yes to continue past Monthly, Yes to apply
// the changed values, and No to saving the template. Afterwards only Same and Changed remain,
// Changed holds the library's 2.5, and the change flag is cleared.
TEST_P(FactorSetCheckTest, ChangedDeletedAndIncompatibleSets) {
    auto doc = BoundDoc();
    ASSERT_TRUE(doc);
    Prepare(*doc);
    m_mode = 1;  // a query loaded by a person (interactive), not a template session
    m_interactive = true;
    // Yes to each "Continue batch processing?", Yes to applying the changes,
    // No to saving the template.
    qs::fw::MessageBoxScript boxes({IDYES, IDYES, IDYES, IDNO});
    ASSERT_TRUE(doc->CheckFactorSetChanges());
    const QStringList texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 4) << texts.join("|").toStdString();
    EXPECT_TRUE(texts[0].startsWith("Factor Set [Deleted] not found in DFL [Industry]!"));
    EXPECT_TRUE(texts[1].startsWith("Factor Set [Monthly] in DFL [Industry]\nis not compatible"));
    EXPECT_EQ(texts[2], "Changes have been made to factor values in referenced Factor Set(s): \n\nIndustry - "
                        "Changed\n\n\nApply these changes to current template?");
    EXPECT_TRUE(texts[3].startsWith("Template has changed due to changes in both DFL factors"));
    EXPECT_EQ(boxes.Boxes()[0].caption, "Quillstone Enterprise Error...");
    std::vector<CFactorSet> sets;
    EXPECT_EQ(Names(*doc->GetProject(), &sets), (std::vector<std::string>{"Same", "Changed"}));
    CDataObject* row = nullptr;
    ASSERT_EQ(sets[1].GetDF(ExhibitRow(), "", row), 0);
    double v = 0;
    std::uint8_t f = 0;
    row->GetAt(0, 0, v, f);
    EXPECT_EQ(v, 2.5);  // the stored values were taken
    EXPECT_FALSE(doc->FactorSetChangeFlag());
}

// No at the first question returns FALSE after a single box, and all four references stay.
TEST_P(FactorSetCheckTest, NoToContinueStopsBeforeAnythingChanges) {
    auto doc = BoundDoc();
    ASSERT_TRUE(doc);
    Prepare(*doc);
    m_mode = 1;
    qs::fw::MessageBoxScript boxes({IDNO});
    EXPECT_FALSE(doc->CheckFactorSetChanges());
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(Names(*doc->GetProject()), (std::vector<std::string>{"Same", "Changed", "Deleted", "Monthly"}));
}

// In mode 2 a missing library is only reported with OK; its reference is removed and the
// template-changed question is answered No.
TEST_P(FactorSetCheckTest, AMissingLibraryWhileMakingATemplateIsOnlyReported) {
    auto doc = BoundDoc();
    ASSERT_TRUE(doc);
    std::vector<CFactorSet> sets{FactorSetCheckTest::Set("Any", 1.0)};
    ASSERT_EQ(doc->GetProject()->SetFSList(sets, {"Gone"}, {"Any"}), 0);
    m_mode = 2;
    qs::fw::MessageBoxScript boxes({IDOK, IDNO});
    ASSERT_TRUE(doc->CheckFactorSetChanges());
    EXPECT_EQ(boxes.Texts()[0], "DFL [Gone] not found in database!\nAny reference to this DFL will be removed from the "
                                "template.");
    EXPECT_TRUE(boxes.Texts()[1].startsWith("Template has changed due to deleted Factor Library(s)/Factor Set(s)!"));
    EXPECT_TRUE(Names(*doc->GetProject()).empty());
}

// A library that cannot be read (another program holds the database past
// the wait) is no missing library: the check stops, saying why, and the
// template keeps every reference.
TEST_P(FactorSetCheckTest, ALibraryThatCannotBeReadStopsTheCheckAndKeepsTheReferences) {
    // Busy wait is shortened on the document's manager. The administrator connection holds the
    // library table: a table lock on the server, an exclusive transaction on SQLite. The check
    // runs while it is held, and the lock is released before the boxes are counted. Five Yes
    // answers are scripted, but only one box may appear, which proves nothing was asked after the
    // read failed.
    auto doc = BoundDoc();
    ASSERT_TRUE(doc);
    Prepare(*doc);
    m_mode = 1;
    dynamic_cast<DatabaseManager*>(doc->GetProject()->GetDBManager())->SetBusyWait(300);
    qs::fw::MessageBoxScript boxes({IDYES, IDYES, IDYES, IDYES, IDYES});
    {
        QSqlQuery other(AdminDb().Database());
        if (IsServer()) {
            ASSERT_TRUE(other.exec("BEGIN"));
            ASSERT_TRUE(other.exec("LOCK TABLE DFL_TBL IN ACCESS EXCLUSIVE MODE")) << other.lastError().text().toStdString();
        } else {
            ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE")) << other.lastError().text().toStdString();
        }
        EXPECT_FALSE(doc->CheckFactorSetChanges());
        EXPECT_TRUE(other.exec(IsServer() ? "ROLLBACK" : "COMMIT"));
    }
    ASSERT_EQ(boxes.Count(), 1u) << boxes.Texts().join("|").toStdString();
    EXPECT_EQ(boxes.Texts()[0], "DFL [Industry] could not be read from the database: The database is busy: another "
                                "program or user is holding it. Try again in a moment.\nThe template's references to "
                                "it were kept.");
    EXPECT_EQ(Names(*doc->GetProject()), (std::vector<std::string>{"Same", "Changed", "Deleted", "Monthly"}));
}

// Two categories are added through the admin tool and one is inserted directly with IS_SYSTEM set
// to 1. Only the two added ones appear after the separator, each as a Type and Type Description
// pair, split by "--".
TEST_P(ProjectDocDatabaseTest, CategoryFieldNamesComeFromTheDatabase) {
    ASSERT_TRUE(Admin().AddCategory("State"));
    ASSERT_TRUE(Admin().AddCategory("line"));
    QSqlQuery q;
    ASSERT_TRUE(AdminDb().Exec(q, "INSERT INTO CATEGORIES_TBL (CATEGORY_ID, CLASS_NAME, IS_SYSTEM) VALUES (99, ?, 1)",
                               {QString("Internal")}));
    auto doc = BoundDoc();
    ASSERT_TRUE(doc);
    const QStringList names = doc->GetPrintFieldNames();
    const int at = names.indexOf("--------------");
    ASSERT_GE(at, 0);
    EXPECT_EQ(names.mid(at + 1),
              QStringList({"line Type", "line Type Description", "--", "State Type", "State Type Description"}));
}

// ---- user-defined tables shared through the database

class UserTablesDatabaseTest : public ProjectDocDatabaseTest {
protected:
    // The busy-window stub returns a token object, and the navigator hook records the shown
    // object's id, which is how AddTable learns the new table's id.
    void SetUp() override {
        ProjectDocDatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        m_services.openBusyWindow = [](const QString&, const QString&) { return std::make_shared<int>(0); };
        m_services.navigator.showObject = [this](QSID id, unsigned short, CProjectDoc*) { m_shown = id; };
    }
    // A user table added through New with the wizard played; its id.
    QSID AddTable(CProjectDoc& doc, const QString& name) {
        // The modal script plays the wizard: category 1000 on the first page, Next, the name, then
        // Finish. m_shown is reset so a result of 0 means no table was shown.
        qs::fw::ModalScript wizard;
        wizard.Then<CTableWizardPropSheet>([&](CTableWizardPropSheet& s) {
            s.m_page1.SelectCategory(1000);
            ASSERT_TRUE(s.PressButton(PSBTN_NEXT));
            s.m_page2.NameEdit()->setText(name);
            ASSERT_TRUE(s.PressButton(PSBTN_FINISH));
        });
        m_shown = 0;
        doc.RunTableWizard(-1);
        EXPECT_TRUE(wizard.AllHandled());
        return m_shown;
    }
    // Counts the name records in UDO_TBL for name, or returns -1 when the query gives no row.
    int UdoRows(const QString& name) {
        QSqlQuery q;
        EXPECT_TRUE(AdminDb().Exec(q, "SELECT COUNT(*) FROM UDO_TBL WHERE OBJECT_NAME = ?", {name}));
        return q.next() ? q.value(0).toInt() : -1;
    }
    QSID m_shown = 0;
};

// The template is stored first so the table belongs to a template with an id. After SaveTemplate
// in mode 3, a second document loading that id finds the table by id with its name.
TEST_P(UserTablesDatabaseTest, ATableIsSharedAndItsRightsAreAsked) {
    auto ann = BoundDoc();
    ASSERT_TRUE(ann);
    StoreTemplate(*ann, "Auto");
    qs::fw::MessageBoxScript boxes;
    const QSID id = AddTable(*ann, "Shared table");
    ASSERT_NE(id, 0);
    EXPECT_EQ(UdoRows("Shared table"), 1);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join("|").toStdString();
    m_mode = 3;
    ASSERT_TRUE(ann->SaveTemplate());

    // Another connection (on the server another user) opens the template with the table.
    auto other = BoundDoc();
    ASSERT_TRUE(other);
    Vantor(*other).Template().SetID(Vantor(*ann).Template().GetID());
    ASSERT_TRUE(Vantor(*other).Template().Load());
    ASSERT_NE(other->GetProject()->FindObject(id, NET), nullptr);
    EXPECT_EQ(other->GetProject()->FindObject(id, NET)->GetIDLongName(), "Shared table");

    // Without the delete right the table stays, and the user hears why.
    ASSERT_TRUE(Admin().Grant("Auto", kKindUserTables, kPermissionRead | kPermissionUpdate));
    EXPECT_TRUE(ann->CheckUserObjectPermission(id, kPermissionUpdate));
    ann->DeleteUserObject(CProjectDoc::kCategoryInput, id, FALSE);
    EXPECT_NE(ann->GetProject()->FindObject(id, NET), nullptr);
    EXPECT_TRUE(boxes.Last().text.startsWith("You have not been granted permission to perform this task"));
    EXPECT_EQ(UdoRows("Shared table"), 1);
    ASSERT_TRUE(Admin().Grant("Auto", kKindUserTables, kPermissionRead));
    EXPECT_FALSE(ann->CheckUserObjectPermission(id, kPermissionUpdate));

    // With it, record and table go together.
    ASSERT_TRUE(Admin().Grant("Auto", kKindUserTables, 7));
    boxes.Clear();
    ann->DeleteUserObject(CProjectDoc::kCategoryInput, id, FALSE);
    EXPECT_EQ(ann->GetProject()->FindObject(id, NET), nullptr);
    EXPECT_EQ(UdoRows("Shared table"), 0);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join("|").toStdString();
}

// Reopened binds a new document, loads the template and then every user-defined object, so each
// load sees the database's current tables without any template save in between.
TEST_P(UserTablesDatabaseTest, AnotherUsersProjectTakesTablesAddedChangedAndDeletedWithoutATemplateSave) {
    auto ann = BoundDoc();
    ASSERT_TRUE(ann);
    StoreTemplate(*ann, "Auto");
    const long templateId = Vantor(*ann).Template().GetID();
    const QSID id = AddTable(*ann, "Shared table");
    ASSERT_NE(id, 0);
    // The template itself is not saved again: the table travels on its own.
    const auto Reopened = [&] {
        auto doc = BoundDoc();
        if (!doc) return doc;
        Vantor(*doc).Template().SetID(templateId);
        EXPECT_TRUE(Vantor(*doc).Template().Load());
        EXPECT_TRUE(Vantor(*doc).GetUdo()->LoadAllUdos());
        return doc;
    };
    auto bob = Reopened();
    ASSERT_TRUE(bob);
    const CFormula* seen = bob->GetProject()->FindObject(id, NET);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->GetIDLongName(), "Shared table");
    EXPECT_FALSE(Vantor(*bob).Template().HasTemplateChanged());
    EXPECT_TRUE(bob->CanChangeUserObjects());

    // Ann renames it: Bob, who loaded before, is told to come back; a new load has the name.
    CFormula* edited = nullptr;
    // The rename goes through BeginEditObject and EndEditObject on the project, then
    // SaveEditedUserObject writes it. Bob, who loaded earlier, may no longer change user objects
    // and is told so, while Carl's new load has the new name.
    ASSERT_EQ(ann->GetProject()->BeginEditObject(id, edited), 0);
    edited->SetIDLongName("Renamed table");
    ASSERT_EQ(ann->GetProject()->EndEditObject(edited, 1, 0), 0);
    qs::fw::MessageBoxScript boxes;
    ASSERT_TRUE(ann->SaveEditedUserObject(id, true, "Renamed table", {}));
    EXPECT_FALSE(bob->CanChangeUserObjects());
    EXPECT_TRUE(boxes.Last().text.startsWith("Another user has made changes to one or more user defined objects."));
    auto carl = Reopened();
    ASSERT_TRUE(carl);
    ASSERT_NE(carl->GetProject()->FindObject(id, NET), nullptr);
    EXPECT_EQ(carl->GetProject()->FindObject(id, NET)->GetIDLongName(), "Renamed table");

    // Ann deletes it: the next load has no such table, though the stored template still holds it.
    m_mode = 3;
    ASSERT_TRUE(ann->SaveTemplate());
    boxes.Clear();
    ann->DeleteUserObject(CProjectDoc::kCategoryInput, id, FALSE);
    ASSERT_EQ(ann->GetProject()->FindObject(id, NET), nullptr) << boxes.Texts().join("|").toStdString();
    auto dora = Reopened();
    ASSERT_TRUE(dora);
    EXPECT_EQ(dora->GetProject()->FindObject(id, NET), nullptr);
    EXPECT_EQ(UdoRows("Renamed table"), 0);
}

// The database is made to refuse deleting the name record: by revoking the right on the server, by
// a trigger on SQLite. The failed delete keeps both the object and the record, and every later
// table wizard stops with a message and no dialog.
TEST_P(UserTablesDatabaseTest, AFailingDatabaseLeavesProjectAndDatabaseAsTheyWere) {
    auto ann = BoundDoc();
    ASSERT_TRUE(ann);
    StoreTemplate(*ann, "Auto");
    const QSID id = AddTable(*ann, "Kept");
    ASSERT_NE(id, 0);
    // The database refuses to delete the table's name record.
    QSqlQuery q(AdminDb().Database());
    if (IsServer())
        ASSERT_TRUE(q.exec(QString("REVOKE DELETE ON UDO_TBL FROM \"%1\"").arg(m_login)));
    else
        ASSERT_TRUE(q.exec("CREATE TRIGGER REFUSE_DELETE BEFORE DELETE ON UDO_TBL BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    qs::fw::MessageBoxScript boxes;
    ann->DeleteUserObject(CProjectDoc::kCategoryInput, id, FALSE);
    EXPECT_NE(ann->GetProject()->FindObject(id, NET), nullptr);
    EXPECT_EQ(UdoRows("Kept"), 1);
    EXPECT_EQ(boxes.Last().text, "Error while Deleting User Defined Table");
    // From then on user-defined changes wait for a restart.
    qs::fw::ModalScript none;
    ann->RunTableWizard(-1);
    EXPECT_TRUE(none.Dialogs().empty());
    EXPECT_TRUE(boxes.Last().text.startsWith("There were errors in previous user defined operations."));
}

// A rename the summary export lists cannot follow (the database refuses to
// change their items) is taken back whole: the table keeps its name in the
// database and in the project, and the lists name it as before.
TEST_P(UserTablesDatabaseTest, ARenameTheExportListsCannotFollowIsTakenBack) {
    // A summary export list names the table. Updates to its items are then refused, so the rename
    // cannot be carried into the list. The save returns false and calls the undo callback, and
    // both the name record and the list item keep the old name.
    auto ann = BoundDoc();
    ASSERT_TRUE(ann);
    StoreTemplate(*ann, "Auto");
    const QSID id = AddTable(*ann, "Kept");
    ASSERT_NE(id, 0);
    CSummExportList list;
    list.SetProject(ann->GetProject());
    list.m_strName = "Quarter Export";
    list.m_arrTableIds = {id};
    list.m_arrTableNames = {"Kept"};
    ASSERT_EQ(list.CreateSummExportList(), 1);
    QSqlQuery q(AdminDb().Database());
    if (IsServer())
        ASSERT_TRUE(q.exec(QString("REVOKE UPDATE ON SUMMARY_EXPORT_ITEM_TBL FROM \"%1\"").arg(m_login)));
    else
        ASSERT_TRUE(q.exec("CREATE TRIGGER REFUSE_UPDATE BEFORE UPDATE ON SUMMARY_EXPORT_ITEM_TBL BEGIN SELECT "
                           "RAISE(ABORT, 'refused'); END"));
    CFormula* edited = nullptr;
    ASSERT_EQ(ann->GetProject()->BeginEditObject(id, edited), 0);
    edited->SetIDLongName("Renamed");
    ASSERT_EQ(ann->GetProject()->EndEditObject(edited, 1, 0), 0);
    bool undone = false;
    qs::fw::MessageBoxScript boxes;
    EXPECT_FALSE(ann->SaveEditedUserObject(id, true, "Renamed", [&] { undone = true; }));
    EXPECT_TRUE(undone);
    EXPECT_EQ(UdoRows("Kept"), 1);
    EXPECT_EQ(UdoRows("Renamed"), 0);
    ASSERT_TRUE(AdminDb().Exec(q, "SELECT TABLE_NAME FROM SUMMARY_EXPORT_ITEM_TBL"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Kept");
}

// Each derived fixture needs its own instantiation; TEST_P tests run only for the fixture they are
// written against.
QS_INSTANTIATE_ENGINES(UserTablesDatabaseTest);
QS_INSTANTIATE_ENGINES(ProjectDocDatabaseTest);
QS_INSTANTIATE_ENGINES(FactorSetCheckTest);

}  // namespace
