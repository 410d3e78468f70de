// Factor libraries as database records, on both engines: a library stored
// by one connection opens in another, a name another library has is
// refused, a failure while the sets are written leaves no half library,
// the group's rights answer, and the exhibit dialogs list the libraries.
#include <QSqlQuery>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>

#include "CDFLDoc.h"
#include "CDFLView.h"
#include "CWinApp.h"
#include "CDataObject.h"
#include "CDocTemplate.h"
#include "CFSLib.h"
#include "CFactorSet.h"
#include "CFrameWnd.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "DatabaseTestFixture.h"
#include "DatabaseVantor.h"
#include "TestExhibitServices.h"
#include "CFactorLibraryTemplate.h"
#include "FactorLibraryServices.h"
#include "TestFactorLibraryServices.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "MethodTemplates.h"
#include "FactorLibraryStore.h"
#include "files/FactorLibraryDatabase.h"

using namespace qs::db;
using qs::test::DatabaseTest;

namespace {

CFSLib Library(const std::vector<std::string>& sets) {
    CFSLib lib;
    lib.SetDescription("quarterly");
    for (const std::string& name : sets) lib.AddFactorSet(CFactorSet(name, "", 5, PRD_YEAR, 12));
    return lib;
}

std::vector<std::string> SetNames(const CFSLib& lib) {
    QSStringArray names;
    lib.GetFactorSetNames(names);
    return {names.begin(), names.end()};
}

// The library windows of a program in database mode (the factor-library
// mode 8 of a script's OpenFactorLibrary), over the main window.
struct LibraryWindows {
    explicit LibraryWindows(qs::factors::IFactorLibraryStore& store) {
        services.store = &store;
        services.fileMode = [this] { return fileMode; };
        services.setFileMode = [this](int mode) { fileMode = mode; };
        services.applicationMode = [] { return 8; };
        libraries =
            new CFactorLibraryTemplate(130, RUNTIME_CLASS(CDFLDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CDFLView));
        libraries->SetDocStrings(
            QStringLiteral("\nFactor Library\nFactor Library\nFactor Library (*.dfl)\n.dfl\nDFL.Document\nFactor Library"));
        libraries->SetServices(&services);
        app.AddDocTemplate(libraries);
        main.show();
        qs::fw::SetMainWindow(&main);
    }
    ~LibraryWindows() {
        app.CloseAllDocuments(TRUE);
        qs::fw::SetMainWindow(nullptr);
    }
    // Opened as the scripting server opens it: bound first, then by name.
    CDFLView* Open(IKDVDatabaseManager* db, const QString& name) {
        auto* doc = dynamic_cast<CDFLDoc*>(libraries->CreateNewDocument());
        doc->m_bAutoDelete = FALSE;
        EXPECT_EQ(doc->AttachDatabaseManager(db), 0);
        CFrameWnd* frame = libraries->CreateNewFrame(doc, nullptr);
        doc->m_bAutoDelete = TRUE;
        EXPECT_TRUE(doc->OnOpenDocument(name));
        doc->SetPathName(name, FALSE);
        libraries->InitialUpdateFrame(frame, doc, TRUE);
        return dynamic_cast<CDFLView*>(doc->Views().front());
    }
    int fileMode = 1;
    qs::test::TestFactorLibraryServices services;
    CWinApp app{QStringLiteral("Qstone")};
    CFactorLibraryTemplate* libraries = nullptr;
    QWidget main;
};

class FactorLibraryEnginesTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        m_login = AddAnalyst("ann", "Auto", "");
    }
    int Libraries() {
        QSqlQuery q;
        EXPECT_TRUE(AdminDb().Exec(q, "SELECT COUNT(*) FROM DFL_TBL"));
        return q.next() ? q.value(0).toInt() : -1;
    }
    QString m_login;
    qs::app::FactorLibraryDatabase m_store;
};

TEST_P(FactorLibraryEnginesTest, ALibraryStoredByOneConnectionOpensInAnother) {
    auto db = Connect(m_login);
    ASSERT_TRUE(db);
    CFSLib lib = Library({"Paid", "Incurred"});
    ASSERT_GE(m_store.InitProjectWithDBManager(lib, db.get()), 0);
    long id = -1;
    ASSERT_TRUE(m_store.InsertDFLinDB(lib, &id, m_store.LoggedInUserId(), "Auto factors"));
    ASSERT_TRUE(m_store.StoreFactorSetsToDB(lib, id));
    EXPECT_GT(id, 0);
    EXPECT_GT(m_store.LoggedInUserId(), 0);

    // Another analyst (on SQLite every connection is the operating-system account's).
    auto second = Connect(IsServer() ? AddAnalyst("bob", "Property", "") : m_login);
    ASSERT_TRUE(second);
    qs::app::FactorLibraryDatabase theirs;
    CFSLib read;
    ASSERT_GE(theirs.InitProjectWithDBManager(read, second.get()), 0);
    ASSERT_TRUE(theirs.GetDFLfromDB(read, "AUTO FACTORS"));
    EXPECT_EQ(read.GetID(), id);
    EXPECT_EQ(read.GetDescription(), "quarterly");
    ASSERT_TRUE(theirs.LoadFactorSetsFromDB(read, id));
    EXPECT_EQ(SetNames(read), (std::vector<std::string>{"Paid", "Incurred"}));

    // An update under another library's name is refused; its own name is fine.
    CFSLib other = Library({"Other"});
    long otherId = -1;
    ASSERT_TRUE(theirs.InsertDFLinDB(other, &otherId, 0, "Property factors"));
    ASSERT_TRUE(theirs.StoreFactorSetsToDB(other, otherId));
    read.RemoveFactorSet("Paid", "Auto factors");
    EXPECT_FALSE(theirs.UpdateDFLinDB(read, id, "Property factors"));
    ASSERT_TRUE(theirs.UpdateDFLinDB(read, id, "Auto factors"));
    ASSERT_TRUE(theirs.StoreFactorSetsToDB(read, id));
    CFSLib again;
    ASSERT_GE(m_store.InitProjectWithDBManager(again, db.get()), 0);
    ASSERT_TRUE(m_store.GetDFLfromDB(again, "Auto factors"));
    ASSERT_TRUE(m_store.LoadFactorSetsFromDB(again, id));
    EXPECT_EQ(SetNames(again), (std::vector<std::string>{"Incurred"}));
}

TEST_P(FactorLibraryEnginesTest, AFailureWhileTheSetsAreWrittenLeavesNoLibrary) {
    QSqlQuery q(AdminDb().Database());
    if (IsServer())
        ASSERT_TRUE(q.exec(QString("REVOKE INSERT ON FACTOR_SET_TBL FROM \"%1\"").arg(m_login)));
    else
        ASSERT_TRUE(q.exec("CREATE TRIGGER REFUSE_SET BEFORE INSERT ON FACTOR_SET_TBL BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    auto db = Connect(m_login);
    ASSERT_TRUE(db);
    CFSLib lib = Library({"Paid"});
    ASSERT_GE(m_store.InitProjectWithDBManager(lib, db.get()), 0);
    long id = -1;
    ASSERT_TRUE(m_store.InsertDFLinDB(lib, &id, 0, "Half"));
    EXPECT_FALSE(m_store.StoreFactorSetsToDB(lib, id));
    EXPECT_EQ(Libraries(), 0);
    EXPECT_FALSE(db->InTransaction());
}

TEST_P(FactorLibraryEnginesTest, RightsAndTheExhibitDialogsLibraries) {
    auto db = Connect(m_login);
    ASSERT_TRUE(db);
    CFSLib lib = Library({"Paid"});
    ASSERT_GE(m_store.InitProjectWithDBManager(lib, db.get()), 0);
    long id = -1;
    ASSERT_TRUE(m_store.InsertDFLinDB(lib, &id, 0, "Shared"));
    ASSERT_TRUE(m_store.StoreFactorSetsToDB(lib, id));
    int answer = -1;
    ASSERT_TRUE(m_store.CheckUserRight(4, 2, answer));
    EXPECT_EQ(answer, 0);  // no rights row for factor libraries
    ASSERT_TRUE(Admin().Grant("Auto", 4, 3));
    ASSERT_TRUE(m_store.CheckUserRight(4, 2, answer));
    EXPECT_EQ(answer, 1);

    // The exhibit dialogs reach the libraries through the active project's database.
    CProject project;
    project.BindDatabase(nullptr, db.get());
    qs::test::TestExhibitServices services;
    services.activeProject = &project;
    const std::unique_ptr<qs::views::IExhibitLibraryStore> made = qs::app::MakeExhibitLibraryDatabase(services);
    qs::views::IExhibitLibraryStore* store = made.get();
    ASSERT_NE(store, nullptr);
    std::vector<qs::views::IExhibitLibraryStore::LibraryRecord> records;
    ASSERT_TRUE(store->ListLibraries(records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "Shared");
    EXPECT_TRUE(store->CheckPermission(id));
    CFSLib chosen;
    ASSERT_TRUE(store->GetDFLfromDB(chosen, "Shared"));
    ASSERT_TRUE(store->LoadFactorSetsFromDB(chosen, chosen.GetID()));
    EXPECT_EQ(SetNames(chosen), (std::vector<std::string>{"Paid"}));
    ASSERT_TRUE(Admin().Grant("Auto", 4, 1));
    EXPECT_FALSE(store->CheckPermission(id));
    project.BindDatabase(nullptr, nullptr);
}

// A database project document of the login's own connection: a template
// stored anew under name (with a user-defined development exhibit of that
// name and "Dev") or, with templateId, the stored one loaded.
std::unique_ptr<CProjectDoc> DatabaseProject(std::shared_ptr<DatabaseManager> db, const std::string& name,
                                             long templateId = 0) {
    auto doc = std::make_unique<CProjectDoc>();
    CProject& p = *doc->GetProject();
    std::uint16_t gen = 5, numExp = 5, firstYear = 2020, interval = 1, numDev = 5, firstAge = 12;
    PRDLENGTH len = PRD_YEAR;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    EXPECT_EQ(p.Create(gen, numExp, len, firstYear, interval, numDev, len, firstAge, c1, c2), 0);
    EXPECT_EQ(qsmethods::AddStandardExhibitsAndMethods(p), 0);
    std::shared_ptr<IKDVDatabaseManager> manager = db;
    EXPECT_GE(doc->InitWithDatabaseManager(&manager), 0);
    auto& vantor = *dynamic_cast<DatabaseVantor*>(p.GetCKDVVantor());
    if (templateId > 0) {
        vantor.Template().SetID(templateId);
        EXPECT_TRUE(vantor.Template().Load()) << vantor.Template().GetLastError();
        EXPECT_TRUE(vantor.GetUdo()->LoadAllUdos());
        return doc;
    }
    CFormula* copy = nullptr;
    EXPECT_EQ(p.DuplicateObject(qsmethods::StandardExhibitID(1), name + " Dev", "", copy), 0);
    std::unique_ptr<CFormula> owned(copy);
    QSID id = 0;
    if (owned) {
        EXPECT_EQ(p.AddNewFormulaObject(*owned, 4, 1, qsk::kCatExhibit, true, id), 0);
    }
    vantor.Template().SetName(name);
    EXPECT_TRUE(vantor.Template().SaveAs(true)) << vantor.Template().GetLastError();
    return doc;
}

TEST_P(FactorLibraryEnginesTest, ALibraryOpenedWithNoProjectOpenOffersTheSessionTemplatesUserExhibits) {
    InstallProjectBinder();
    // One analyst stores a template with a user-defined development exhibit.
    long templateId = 0;
    QSID userExhibit = 0;
    {
        auto db = Connect(m_login);
        ASSERT_TRUE(db);
        auto doc = DatabaseProject(db, "Auto");
        templateId = dynamic_cast<DatabaseVantor*>(doc->GetProject()->GetCKDVVantor())->Template().GetID();
        ASSERT_EQ(doc->GetProject()->GetIDFromName("Auto Dev", userExhibit), 0);
        SetIDLayer(userExhibit, 0);
    }
    ASSERT_GT(templateId, 0);
    // Another connection's session loaded that template in a project since closed.
    auto session = Connect(m_login);
    ASSERT_TRUE(session);
    DatabaseProject(session, "", templateId).reset();
    EXPECT_EQ(session->SessionTemplate(), templateId);
    auto fresh = Connect(m_login);  // a session that has loaded no template
    ASSERT_TRUE(fresh);

    int fileMode = 1;
    qs::test::TestFactorLibraryServices services;
    services.store = &m_store;
    services.fileMode = [&] { return fileMode; };
    services.setFileMode = [&](int mode) { fileMode = mode; };
    // The program's templates, which a new library looks through.
    CWinApp app(QStringLiteral("Qstone"));
    auto* libraryTemplate = new CFactorLibraryTemplate(130, RUNTIME_CLASS(CDFLDoc), RUNTIME_CLASS(CFrameWnd), nullptr);
    libraryTemplate->SetServices(&services);
    app.AddDocTemplate(new CMultiDocTemplate(224, RUNTIME_CLASS(CProjectDoc), RUNTIME_CLASS(CFrameWnd), nullptr));
    app.AddDocTemplate(libraryTemplate);
    CDocTemplate& libraries = *libraryTemplate;
    // Messages a visible main window shows are part of what is checked.
    QWidget main;
    main.show();
    qs::fw::SetMainWindow(&main);
    qs::fw::MessageBoxScript boxes;

    auto* first = dynamic_cast<CDFLDoc*>(libraries.CreateNewDocument());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->OwnsProject());
    ASSERT_EQ(first->AttachDatabaseManager(session.get()), 0);
    EXPECT_TRUE(first->m_ObjectNames.contains("Auto Dev")) << first->m_ObjectNames.join('|').toStdString();
    const auto at = std::find(first->m_ObjectIds.begin(), first->m_ObjectIds.end(), userExhibit);
    EXPECT_NE(at, first->m_ObjectIds.end()) << "listed under its own id";
    // A row of the user-defined exhibit is no orphan: synchronising keeps it.
    CFactorSet set("Quarterly", "", 5, PRD_YEAR, 12);
    QSID row = userExhibit;
    SetIDLayer(row, NET);
    CDataObject factors;
    ASSERT_EQ(factors.Resize(1, 5), 0);
    ASSERT_EQ(set.SetDF(row, "Auto Dev", factors), 0);
    ASSERT_EQ(first->GetLibrary()->AddFactorSet(set), 0);
    first->SynchronizeFactorSets();
    CFactorSet* kept = nullptr;
    first->GetLibrary()->GetFactorSet("Quarterly", kept);
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->FindDF(row), nullptr);

    // A second library takes the first one's lists, and reads no project.
    auto* second = dynamic_cast<CDFLDoc*>(libraries.CreateNewDocument());
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->OwnsProject());
    ASSERT_EQ(second->AttachDatabaseManager(session.get()), 0);
    EXPECT_EQ(second->m_ObjectIds, first->m_ObjectIds);
    EXPECT_EQ(second->m_ObjectLabels, first->m_ObjectLabels);
    libraries.CloseAllDocuments(TRUE);

    // A session that has loaded no template offers none, and the library
    // then drops no row it cannot tell from an orphan.
    auto* alone = dynamic_cast<CDFLDoc*>(libraries.CreateNewDocument());
    ASSERT_TRUE(alone);
    ASSERT_EQ(alone->AttachDatabaseManager(fresh.get()), 0);
    EXPECT_FALSE(alone->m_ObjectNames.contains("Auto Dev"));
    ASSERT_EQ(alone->GetLibrary()->AddFactorSet(set), 0);
    alone->SynchronizeFactorSets();
    kept = nullptr;
    alone->GetLibrary()->GetFactorSet("Quarterly", kept);
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->FindDF(row), nullptr);
    EXPECT_FALSE(alone->IsModified());
    libraries.CloseAllDocuments(TRUE);

    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join('|').toStdString();
    qs::fw::SetMainWindow(nullptr);
}

// A library bound by whoever opened it (the scripting server) keeps the
// manager while it is open, so it can still be saved after the script let
// the manager go.
TEST_P(FactorLibraryEnginesTest, ABoundLibraryKeepsItsManagerWhileItIsOpen) {
    std::shared_ptr<DatabaseManager> db = Connect(m_login);
    ASSERT_TRUE(db);
    {
        CFSLib stored = Library({"Paid"});
        stored.SetName("Auto factors");
        long id = 0;
        ASSERT_TRUE(dynamic_cast<FactorLibraryStore&>(*db->GetDevFactLibrary()).SaveLibrary(stored, id));
    }
    int fileMode = 1;
    qs::test::TestFactorLibraryServices services;
    services.store = &m_store;
    services.fileMode = [&] { return fileMode; };
    services.setFileMode = [&](int mode) { fileMode = mode; };
    const std::weak_ptr<DatabaseManager> weak = db;
    auto doc = std::make_unique<CDFLDoc>();
    doc->SetServices(&services);
    doc->m_bAutoDelete = FALSE;
    ASSERT_EQ(doc->AttachDatabaseManager(std::shared_ptr<IKDVDatabaseManager>(db)), 0);
    db.reset();
    EXPECT_FALSE(weak.expired());
    ASSERT_TRUE(doc->OnOpenDocument(QStringLiteral("Auto factors")));
    doc->SetTitle(QStringLiteral("Auto factors"));
    doc->SetModifiedFlag(TRUE);
    EXPECT_TRUE(doc->SaveToDatabase(true));
    doc.reset();
    EXPECT_TRUE(weak.expired());
}

// The library window of a database library: Save and Save As store it as
// a record, ask before a stored library is replaced or renamed, and refuse
// the name of another library.
TEST_P(FactorLibraryEnginesTest, TheLibraryWindowSavesRecordsAndAsksBeforeReplacing) {
    auto db = Connect(m_login);
    ASSERT_TRUE(db);
    ASSERT_TRUE(Admin().Grant("Auto", 4, 7));
    auto& records = dynamic_cast<FactorLibraryStore&>(*db->GetDevFactLibrary());
    long autoId = 0, otherId = 0;
    {
        CFSLib stored = Library({"Paid"});
        stored.SetName("Auto factors");
        ASSERT_TRUE(records.SaveLibrary(stored, autoId));
        CFSLib other = Library({"Other"});
        other.SetName("Property factors");
        ASSERT_TRUE(records.SaveLibrary(other, otherId));
    }
    LibraryWindows windows(m_store);
    QString askedName = QStringLiteral("Auto 2025");
    windows.services.askNameAndDescription = [&](QString& name, QString&) {
        name = askedName;
        return true;
    };
    auto open = [&](const QString& name) { return windows.Open(db.get(), name); };
    auto descriptionOf = [&](long id) {
        QSqlQuery q;
        EXPECT_TRUE(AdminDb().Exec(q, "SELECT DESCRIPTION FROM DFL_TBL WHERE DFL_ID = ?", {static_cast<int>(id)}));
        return q.next() ? q.value(0).toString() : QString();
    };
    auto nameOf = [&](long id) {
        std::string name;
        records.LibraryName(id, name);
        return QString::fromStdString(name);
    };

    CDFLView* view = open("Auto factors");
    ASSERT_TRUE(view);
    auto* description = qobject_cast<QLineEdit*>(view->GetDlgItem(CDFLView::IDC_DESCRIPTION));
    auto* name = qobject_cast<QLineEdit*>(view->GetDlgItem(CDFLView::IDC_NAME));
    // Save under its own name: asked, and No keeps the record as it was.
    description->setText(QStringLiteral("changed"));
    view->GetDocument()->SetModifiedFlag(TRUE);
    {
        qs::fw::MessageBoxScript boxes{IDNO};
        EXPECT_FALSE(view->SaveLibrary(false));
        EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Do you want to save  DFL [Auto factors]? ")});
        EXPECT_EQ(descriptionOf(autoId), "quarterly");
    }
    {
        qs::fw::MessageBoxScript boxes{IDYES};
        EXPECT_TRUE(view->SaveLibrary(false)) << boxes.Texts().join('|').toStdString();
        EXPECT_EQ(descriptionOf(autoId), "changed");
        EXPECT_FALSE(view->GetDocument()->IsModified());
    }
    // Another library's name is refused; a free one renames the record.
    name->setText(QStringLiteral("Property factors"));
    {
        qs::fw::MessageBoxScript boxes;
        EXPECT_FALSE(view->SaveLibrary(false));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text,
                  QStringLiteral("A DFL with the name [Property factors] already exists. \nPlease choose another name!"));
    }
    name->setText(QStringLiteral("Auto 2024"));
    {
        qs::fw::MessageBoxScript boxes{IDYES};
        EXPECT_TRUE(view->SaveLibrary(false));
        EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Rename [Auto factors] to\n[Auto 2024] and replace DFL? ")});
    }
    EXPECT_EQ(nameOf(autoId), "Auto 2024");
    EXPECT_EQ(nameOf(otherId), "Property factors");
    // Save As under a new name stores a new record; under another's name it is refused.
    {
        qs::fw::MessageBoxScript boxes;
        view->OnSaveAs();
        EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
    }
    long copyId = 0;
    ASSERT_TRUE(records.FindLibrary("Auto 2025", copyId));
    EXPECT_NE(copyId, autoId);
    EXPECT_EQ(nameOf(autoId), "Auto 2024");
    askedName = QStringLiteral("Property factors");
    CDFLView* again = open("Auto 2024");
    ASSERT_TRUE(again);
    {
        qs::fw::MessageBoxScript boxes;
        again->OnSaveAs();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(boxes.Last().text.startsWith(QStringLiteral("A DFL with the name [Property factors]")));
    }
    EXPECT_EQ(Libraries(), 3);
}

// Deleting a factor set of a stored library deletes its record at once, as
// the question says: Cancel afterwards does not bring it back, and the
// library opens without it.
TEST_P(FactorLibraryEnginesTest, ADeletedFactorSetOfAStoredLibraryIsGoneAtOnce) {
    auto db = Connect(m_login);
    ASSERT_TRUE(db);
    ASSERT_TRUE(Admin().Grant("Auto", 4, 7));
    auto& records = dynamic_cast<FactorLibraryStore&>(*db->GetDevFactLibrary());
    long id = 0;
    {
        CFSLib stored = Library({"Paid", "Incurred"});
        stored.SetName("Auto factors");
        ASSERT_TRUE(records.SaveLibrary(stored, id));
    }
    auto storedSets = [&] {
        CFSLib read;
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(records.LoadLibraryBytes(id, bytes));
        EXPECT_EQ(read.FromBytes(bytes), 0);
        std::vector<std::string> names = SetNames(read);
        std::sort(names.begin(), names.end());
        return names;
    };
    LibraryWindows windows(m_store);
    CDFLView* view = windows.Open(db.get(), "Auto factors");
    ASSERT_TRUE(view);
    QTreeWidget* sets = view->SetList();
    ASSERT_EQ(sets->topLevelItemCount(), 2);
    const int row = sets->topLevelItem(0)->text(0) == "Incurred" ? 0 : 1;
    view->SelectFactorSetRow(row);
    {
        qs::fw::MessageBoxScript boxes{IDYES};
        view->OnDeleteSet();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(boxes.Last().text.endsWith("Continue with deletion?"));
    }
    EXPECT_EQ(sets->topLevelItemCount(), 1);
    EXPECT_EQ(storedSets(), std::vector<std::string>{"Paid"});
    {
        qs::fw::MessageBoxScript boxes{IDYES};
        view->OnCancel();
    }
    EXPECT_EQ(storedSets(), std::vector<std::string>{"Paid"});
    QCoreApplication::sendPostedEvents();
    CDFLView* again = windows.Open(db.get(), "Auto factors");
    ASSERT_TRUE(again);
    ASSERT_EQ(again->SetList()->topLevelItemCount(), 1);
    EXPECT_EQ(again->SetList()->topLevelItem(0)->text(0), "Paid");

    // The last set goes too: the library stays, and opens without sets
    // ("Failed to open Auto factors" before), to be given new ones.
    again->SelectFactorSetRow(0);
    {
        qs::fw::MessageBoxScript boxes{IDYES};
        again->OnDeleteSet();
    }
    EXPECT_EQ(storedSets(), std::vector<std::string>{});
    {
        qs::fw::MessageBoxScript boxes{IDYES};
        again->OnCancel();
    }
    QCoreApplication::sendPostedEvents();
    qs::fw::MessageBoxScript boxes;
    CDFLView* empty = windows.Open(db.get(), "Auto factors");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->SetList()->topLevelItemCount(), 0);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join(u'\n').toStdString();
}

QS_INSTANTIATE_ENGINES(FactorLibraryEnginesTest);

}  // namespace
