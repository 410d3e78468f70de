// The factor-library document and view as a user drives them: sets are
// added, factors typed (bad text refused), sets renamed, the library saved,
// closed and opened again byte for byte; damaged files are refused; an open
// library lends its sets to the project; printing puts every set in a PDF.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QLineEdit>
#include <QTreeWidget>

#include <memory>
#include <sys/stat.h>

#include "CDFLDoc.h"
#include "CDFLGrid.h"
#include "CDFLView.h"
#include "CDataObject.h"
#include "CDocTemplate.h"
#include "CFSLib.h"
#include "CFactorLibraryTemplate.h"
#include "CFactorSet.h"
#include "CFrameWnd.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CWinApp.h"
#include "FactorLibraryServices.h"
#include "FactorLibraryLending.h"
#include "FactorSetDialogs.h"
#include "KernelGlobals.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "SpreadsheetControl.h"
#include "TestEnvironment.h"
#include "TestFactorLibraryServices.h"
#include "ViewSettings.h"

namespace {

using qs::fw::MessageBoxScript;
using qs::fw::ModalScript;

// An unreadable file gives an empty array, so a missing file and an empty file compare the same.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT here returns only from this helper; the calling test goes on running.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The PDF is read through pdftotext with -layout, writing to standard output. A timeout after 60
// seconds or a non-zero exit gives an empty string, so text checks on it fail rather than hang.
QString PdfText(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The dialog of "Add set...": a name and a shape, then OK.
ModalScript::Handler NewSet(const QString& name, int periods, int lengthIndex = 3, int first = 12) {
    // The handler fills the name, the number of periods and the first period age, chooses entry
    // lengthIndex (3 by default) in the period length list, and presses OK.
    return [=](QDialog& d) {
        auto& dialog = dynamic_cast<CNewFactorSetDlg&>(d);
        dialog.SetDlgItemText(CNewFactorSetDlg::IDC_NAME, name);
        dialog.SetDlgItemText(CNewFactorSetDlg::IDC_NUM_PERIODS, QString::number(periods));
        dialog.SetDlgItemText(CNewFactorSetDlg::IDC_FIRST_PERIOD, QString::number(first));
        qobject_cast<QComboBox*>(dialog.GetDlgItem(CNewFactorSetDlg::IDC_PERIOD_LENGTH))->setCurrentIndex(lengthIndex);
        dialog.OnOK();
    };
}

// The file chooser: the path typed, then Save.
ModalScript::Handler ChooseFile(const QString& path, QString* proposed = nullptr) {
    return [=](QDialog& d) {
        auto& dialog = dynamic_cast<QFileDialog&>(d);
        // The file the chooser proposed is recorded before the path is typed over it, so a test
        // can check the suggested name.
        if (proposed) *proposed = dialog.selectedFiles().value(0);
        dialog.selectFile(path);
        static_cast<QDialog&>(dialog).accept();
    };
}

// Each test builds its own application with a project template and a factor library template, a
// temporary folder and a shown main window. TearDown closes every document before the application
// is destroyed.
class FactorLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // View settings are global; resetting them stops hooks such as preparePrinter from leaking
        // in from an earlier test.
        qs::views::Settings() = qs::views::ViewSettings{};
        m_app = std::make_unique<CWinApp>(QStringLiteral("Qstone"));
        m_libraries = new CMultiDocTemplate(130, RUNTIME_CLASS(CDFLDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CDFLView));
        m_libraries->SetDocStrings(
            QStringLiteral("\nFactor Library\nFactor Library\nFactor Library (*.dfl)\n.dfl\nDFL.Document\nFactor Library"));
        m_projects = new CMultiDocTemplate(224, RUNTIME_CLASS(CProjectDoc), RUNTIME_CLASS(CFrameWnd),
                                           RUNTIME_CLASS(CDFLView));
        m_app->AddDocTemplate(m_projects);
        m_app->AddDocTemplate(m_libraries);
        m_dir = QString::fromStdString(qs::test::MakeTempDir("dfl"));
        // Messages that only a visible main window shows are part of what is checked.
        m_main.show();
        qs::fw::SetMainWindow(&m_main);
    }
    void TearDown() override {
        m_app->CloseAllDocuments(TRUE);
        qs::fw::SetMainWindow(nullptr);
        m_app.reset();
    }

    QString Path(const QString& name) const { return m_dir + QLatin1Char('/') + name; }

    // An empty path makes the template create a new, untitled library.
    CDFLDoc* NewLibrary() { return dynamic_cast<CDFLDoc*>(m_libraries->OpenDocumentFile(QString())); }
    CDFLDoc* OpenLibrary(const QString& path) { return dynamic_cast<CDFLDoc*>(m_libraries->OpenDocumentFile(path)); }
    static CDFLView* ViewOf(CDocument* doc) {
        if (doc == nullptr || doc->Views().empty()) return nullptr;
        auto* view = dynamic_cast<CDFLView*>(doc->Views().front());
        if (view && view->GetParentFrame()) view->GetParentFrame()->show();  // in-cell editing needs a shown grid
        return view;
    }

    // A project document with an annual project of five periods.
    CProjectDoc* OpenProject() {
        auto* doc = dynamic_cast<CProjectDoc*>(m_projects->CreateNewDocument());
        // Auto-delete is turned off so the returned pointer stays valid after the document is
        // closed. The lending test turns it back on before closing the project.
        doc->m_bAutoDelete = FALSE;
        std::uint16_t gen = 5, numExp = 5, firstYear = 2001, interval = 1, numDev = 5, firstAge = 12;
        PRDLENGTH len = PRD_YEAR;
        LAYERNAMES c1 = GROSS, c2 = ASSUMED;
        // The project has five annual exposure years from 2001 and five development periods
        // starting at age 12.
        EXPECT_EQ(doc->GetProject()->Create(gen, numExp, len, firstYear, interval, numDev, len, firstAge, c1, c2), 0);
        return doc;
    }

    // Types text into grid cell (1, col) as a user would; true when the
    // grid took it.
    static bool Type(CDFLView* view, int col, const QString& text) {
        // Typing selects the single cell (1, col), starts an edit holding the text and ends it;
        // EndEdit returning 0 means the grid stored the value. A refused edit is cancelled so the
        // next call starts with no edit open.
        qs::ss::SpreadsheetControl* ctrl = view->Grid()->Ctrl();
        ctrl->SetSelection(1, col, 1, col);
        ctrl->StartEdit(text, true);
        const bool stored = ctrl->EndEdit() == 0;
        if (!stored) ctrl->CancelEdit();
        return stored;
    }

    static double Factor(CFactorSet* set, QSID id, int col, bool* has = nullptr) {
        // A null set or a missing row gives 0, and *has is set to true only when the cell carries
        // CF_VALUE.
        const CDataObject* row = set ? set->FindDF(id) : nullptr;
        double value = 0;
        std::uint8_t flags = 0;
        if (row) row->GetAt(0, col, value, flags);
        if (has) *has = row && (flags & CDataObject::CF_VALUE);
        return value;
    }

    static QSID ExhibitId(CDFLView* view, int row, unsigned short layer = 1) {
        // The exhibit's ID is kept in the row's UserRole data, and its layer is then set,
        // defaulting to 1.
        QSID id = QSID(view->ExhibitList()->topLevelItem(row)->data(0, Qt::UserRole).toLongLong());
        SetIDLayer(id, layer);
        return id;
    }

    std::unique_ptr<CWinApp> m_app;
    CMultiDocTemplate* m_libraries = nullptr;
    CMultiDocTemplate* m_projects = nullptr;
    QWidget m_main;
    QString m_dir;
};

TEST_F(FactorLibraryTest, CreateEditSaveAndReopenGivesTheSameBytes) {
    CDFLDoc* doc = NewLibrary();
    CDFLView* view = ViewOf(doc);
    ASSERT_TRUE(view);
    ASSERT_GT(view->ExhibitList()->topLevelItemCount(), 0) << "a fresh project offers the standard exhibits";
    // An empty library: nothing to show, nothing to save.
    EXPECT_TRUE(view->ExhibitList()->isHidden());
    EXPECT_FALSE(view->GetDlgItem(CDFLView::IDC_DELETE_SET)->isEnabled());

    {
        ModalScript script;
        // Two sets are added in turn, and the one added last, "Company", becomes the current set.
        script.Then(NewSet("Industry", 4)).Then(NewSet("Company", 3));
        view->OnAddSet();
        view->OnAddSet();
        EXPECT_TRUE(script.AllHandled());
    }
    ASSERT_EQ(doc->GetLibrary()->GetCount(), 2u);
    EXPECT_EQ(view->CurrentFactorSetName(), QStringLiteral("Company"));
    view->SelectExhibitRow(0);
    const QSID exhibit = ExhibitId(view, 0);

    MessageBoxScript boxes;
    // Grid column 1 holds factor column 0, so the 1.25 typed here is later read back with
    // Factor(..., 0).
    EXPECT_TRUE(Type(view, 1, QStringLiteral("1.25")));
    // Parentheses mark a negative value, so "(3)" is stored as -3.
    EXPECT_TRUE(Type(view, 2, QStringLiteral("(3)")));
    // Each of the five bad texts is refused with exactly one box, which is why five boxes are
    // expected in all.
    for (const char* bad : {"abc", "1e5", "#N/A", "=2+3", "1.2.3"}) EXPECT_FALSE(Type(view, 3, QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(Type(view, 3, QStringLiteral("1.05")));
    ASSERT_EQ(boxes.Count(), 5u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Alpha characters are not allowed."));
    // Box 3 belongs to the fourth bad text, "=2+3".
    EXPECT_TRUE(boxes.Boxes()[3].text.contains(QStringLiteral("is not a number")));

    CFactorSet* company = view->CurrentFactorSet();
    EXPECT_DOUBLE_EQ(Factor(company, exhibit, 0), 1.25);
    EXPECT_DOUBLE_EQ(Factor(company, exhibit, 1), -3.0);
    EXPECT_DOUBLE_EQ(Factor(company, exhibit, 2), 1.05);
    // UserRole + 1 on the exhibit row marks that the row now holds factors.
    EXPECT_EQ(view->ExhibitList()->topLevelItem(0)->data(0, Qt::UserRole + 1).toInt(), 1) << "marked as holding factors";

    // A rename by label edit is a change that must be saved.
    doc->SetModifiedFlag(FALSE);
    // Any box raised by the rename will be answered Yes.
    boxes.Answer(IDYES);
    const int companyRow = view->SetList()->indexOfTopLevelItem(view->SetList()->findItems("Company", Qt::MatchExactly).front());
    EXPECT_TRUE(view->OnEndLabelEdit(companyRow, QStringLiteral("Company 2024")));
    EXPECT_TRUE(doc->IsModified());
    CFactorSet* renamed = nullptr;
    doc->GetLibrary()->GetFactorSet("Company 2024", renamed);
    ASSERT_TRUE(renamed);

    view->GetDlgItem(CDFLView::IDC_NAME);
    qobject_cast<QLineEdit*>(view->GetDlgItem(CDFLView::IDC_NAME))->setText(QStringLiteral("Auto"));
    qobject_cast<QLineEdit*>(view->GetDlgItem(CDFLView::IDC_DESCRIPTION))->setText(QStringLiteral("Private passenger auto"));
    const QString path = Path("Auto.dfl");
    QString proposed;
    {
        ModalScript script;
        script.Then(ChooseFile(path, &proposed));
        // The library has no path yet, so this save opens the file chooser.
        EXPECT_TRUE(view->SaveLibrary(false));
        EXPECT_TRUE(script.AllHandled());
    }
    // The chooser's suggested file name comes from the name "Auto" typed in the name field just
    // above.
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("Auto.dfl"))) << proposed.toStdString();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Auto.dfl"));
    const QByteArray saved = Bytes(path);
    ASSERT_FALSE(saved.isEmpty());

    // A second save under the unchanged name writes the same file without asking for one.
    EXPECT_TRUE(Type(view, 1, QStringLiteral("1.3")));
    {
        ModalScript script;
        EXPECT_TRUE(view->SaveLibrary(false));
        EXPECT_TRUE(script.Dialogs().empty()) << "no file chooser for a library saved under its own name";
    }
    const QByteArray resaved = Bytes(path);
    doc->OnCloseDocument();

    CDFLDoc* reopened = OpenLibrary(path);
    ASSERT_TRUE(reopened);
    CDFLView* view2 = ViewOf(reopened);
    EXPECT_EQ(qobject_cast<QLineEdit*>(view2->GetDlgItem(CDFLView::IDC_NAME))->text(), QStringLiteral("Auto"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(view2->GetDlgItem(CDFLView::IDC_DESCRIPTION))->text(),
              QStringLiteral("Private passenger auto"));
    CFactorSet* set = nullptr;
    reopened->GetLibrary()->GetFactorSet("Company 2024", set);
    ASSERT_TRUE(set);
    EXPECT_DOUBLE_EQ(Factor(set, exhibit, 0), 1.3);
    EXPECT_DOUBLE_EQ(Factor(set, exhibit, 2), 1.05);
    // Saving as a copy must write exactly the bytes of the last save, and those differ from the
    // first save because the factor changed.
    ASSERT_TRUE(reopened->DoSaveAs(Path("Copy.dfl"), FALSE));
    EXPECT_EQ(Bytes(Path("Copy.dfl")), resaved);
    EXPECT_NE(saved, resaved);
}

// The smallest library the window makes: one set of the shape the dialog
// offers, no factor typed. Saved As, it opens again.
TEST_F(FactorLibraryTest, ALibraryOfOneEmptySetOpensAfterSaveAs) {
    CDFLDoc* doc = NewLibrary();
    CDFLView* view = ViewOf(doc);
    ASSERT_TRUE(view);
    int offeredPeriods = 0;
    {
        ModalScript script;
        script.Then([&](QDialog& d) {
            auto& dialog = dynamic_cast<CNewFactorSetDlg&>(d);
            dialog.SetDlgItemText(CNewFactorSetDlg::IDC_NAME, QStringLiteral("FS1"));
            // The period count is left as the dialog offers it and is recorded, so the reopened
            // set can be compared with it.
            offeredPeriods = dialog.GetDlgItemText(CNewFactorSetDlg::IDC_NUM_PERIODS).toInt();
            dialog.OnOK();
        });
        view->OnAddSet();
        ASSERT_TRUE(script.AllHandled());
    }
    ASSERT_EQ(doc->GetLibrary()->GetCount(), 1u);
    qobject_cast<QLineEdit*>(view->GetDlgItem(CDFLView::IDC_DESCRIPTION))->setText(QStringLiteral("Lib1"));
    const QString path = Path("lib1.dfl");
    {
        ModalScript script;
        script.Then(ChooseFile(path));
        view->OnSaveAs();
        ASSERT_TRUE(script.AllHandled());
    }
    ASSERT_TRUE(QFileInfo::exists(path));
    doc->OnCloseDocument();

    MessageBoxScript boxes;
    CDFLDoc* reopened = OpenLibrary(path);
    ASSERT_TRUE(reopened) << boxes.Texts().join(u'\n').toStdString();
    // A clean reopen shows no message at all.
    EXPECT_EQ(boxes.Count(), 0u);
    CFactorSet* set = nullptr;
    reopened->GetLibrary()->GetFactorSet("FS1", set);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->GetNumDevPrds(), offeredPeriods);
    EXPECT_EQ(reopened->GetLibrary()->GetDescription(), "Lib1");
}

TEST_F(FactorLibraryTest, DamagedFileIsRefusedWithAClearMessageAndChangesNothing) {
    CFSLib library;
    library.SetDescription("Workers compensation");
    library.AddFactorSet(CFactorSet("Industry", "", 5, PRD_YEAR, 12));
    const QString good = Path("Good.dfl");
    ASSERT_EQ(library.SaveFile(good.toStdString()), 0);
    const QByteArray bytes = Bytes(good);

    QByteArray flipped = bytes;
    // One bit (0x10) of the middle byte is flipped.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x10);
    const std::pair<const char*, QByteArray> cases[] = {
        {"bit flip", flipped},
        {"truncated", bytes.left(bytes.size() - 3)},
        {"not a library", QByteArray("QS5 project, not a factor library")},
        {"empty", QByteArray()},
    };
    // Each damaged content is written to the same path. The open must fail with one box, leave the
    // file byte for byte as it was and leave no library document open.
    for (const auto& [name, content] : cases) {
        const QString path = Path(QStringLiteral("Damaged.dfl"));
        WriteBytes(path, content);
        MessageBoxScript boxes;
        EXPECT_EQ(OpenLibrary(path), nullptr) << name;
        ASSERT_EQ(boxes.Count(), 1u) << name;
        EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("not a factor library, or it is damaged"))) << name;
        EXPECT_EQ(Bytes(path), content) << name;
        EXPECT_TRUE(m_libraries->Documents().empty()) << name;
    }
    // A file that cannot be read says why.
    ASSERT_TRUE(QDir(m_dir).mkdir(QStringLiteral("Folder.dfl")));
    // A path that does not exist and a folder named like a library each give one message naming
    // the path and the reason.
    for (const auto& [name, why] : {std::pair{"Missing.dfl", "it does not exist"}, std::pair{"Folder.dfl", "it is a folder"}}) {
        MessageBoxScript boxes;
        EXPECT_EQ(OpenLibrary(Path(QLatin1String(name))), nullptr) << name;
        ASSERT_EQ(boxes.Count(), 1u) << name;
        EXPECT_EQ(boxes.Last().text.toStdString(), QStringLiteral("The factor library %1 cannot be opened: %2.")
                                                       .arg(Path(QLatin1String(name)), QLatin1String(why))
                                                       .toStdString());
    }
}

TEST_F(FactorLibraryTest, OpenLibraryLendsItsSetsToTheOpenProject) {
    CProjectDoc* projectDoc = OpenProject();
    CProject* project = projectDoc->GetProject();
    const QString path = Path("Lent.dfl");
    {
        CFSLib library;
        library.AddFactorSet(CFactorSet("Annual", "", 5, PRD_YEAR, 12));
        library.AddFactorSet(CFactorSet("Longer", "", 9, PRD_YEAR, 12));
        library.AddFactorSet(CFactorSet("Quarterly", "", 20, PRD_QUARTER, 3));
        ASSERT_EQ(library.SaveFile(path.toStdString()), 0);
    }
    CDFLDoc* doc = OpenLibrary(path);
    ASSERT_TRUE(doc);
    // A library opened while a project is open is attached to that project without owning it.
    EXPECT_EQ(doc->GetProject(), project);
    EXPECT_FALSE(doc->OwnsProject());

    // There are three sets: a five-period annual set, a nine-period annual set and a twenty-period
    // quarterly set.
    const std::vector<qs::factors::LentFactorSet> lent = qs::factors::LendFactorSets(project);
    ASSERT_EQ(lent.size(), 3u);
    EXPECT_EQ(lent[0].libraryName, QStringLiteral("Lent"));
    EXPECT_EQ(lent[0].set->GetName(), "Annual");
    EXPECT_TRUE(lent[0].fits);
    EXPECT_TRUE(lent[1].fits) << "a longer set is cut to the project's periods";
    EXPECT_FALSE(lent[2].fits) << "quarterly periods do not fit an annual project";
    // With 0 as the second argument, the nine-period set no longer counts as fitting the
    // five-period project.
    EXPECT_FALSE(qs::factors::LendFactorSets(project, 0)[1].fits);

    // The project closes first: the library no longer reaches it.
    projectDoc->m_bAutoDelete = TRUE;
    // Closing the project detaches it from the library, whose GetProject() then returns null.
    projectDoc->OnCloseDocument();
    EXPECT_EQ(doc->GetProject(), nullptr);
}

TEST_F(FactorLibraryTest, PrintingPutsEverySetAndLayerInThePdfAndLeavesTheShownRow) {
    CDFLDoc* doc = NewLibrary();
    CDFLView* view = ViewOf(doc);
    ASSERT_TRUE(view);
    {
        ModalScript script;
        script.Then(NewSet("Industry", 4)).Then(NewSet("Regional", 3));
        view->OnAddSet();
        view->OnAddSet();
    }
    doc->GetLibrary()->SetDescription("Commercial auto");
    // Industry: rows on layers 1 and 3; Regional: layer 1 only.
    auto typeInto = [&](const char* set, unsigned short layer, int exhibitRow, std::initializer_list<const char*> texts) {
        view->SelectFactorSetRow(view->SetList()->indexOfTopLevelItem(view->SetList()->findItems(set, Qt::MatchExactly).front()));
        view->LayerCombo()->setCurrentIndex(layer - 1);
        view->OnLayerChanged();
        view->SelectExhibitRow(exhibitRow);
        int col = 1;
        for (const char* t : texts) EXPECT_TRUE(Type(view, col++, QString::fromLatin1(t)));
    };
    typeInto("Industry", 1, 0, {"1.5", "1.2"});
    typeInto("Industry", 3, 1, {"2.25"});
    typeInto("Regional", 1, 0, {"1.75"});
    // The row on screen before printing is kept, so the check after printing can confirm it is
    // still the one shown.
    CDataObject* shown = view->m_pShownRow;
    ASSERT_TRUE(shown);

    const QString pdf = Path("Library.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The three pages are one for each set and layer with rows: Industry on layers 1 and 3, and
    // Regional on layer 1. That is why "Library:" is expected 3 times, "Industry" twice and
    // "Regional" once.
    EXPECT_EQ(view->PrintLibraryTo(printer), 3);
    const QString text = PdfText(pdf);
    EXPECT_EQ(text.count(QStringLiteral("Library: Commercial auto")), 3) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Factor Set: Industry")), 2);
    EXPECT_EQ(text.count(QStringLiteral("Factor Set: Regional")), 1);
    // Layer names 0 and 2 are the names of layers 1 and 3, and the net layer must print before the
    // ceded one.
    const QString net = doc->m_strLayerNames.value(0), ceded = doc->m_strLayerNames.value(2);
    EXPECT_TRUE(text.contains(QStringLiteral("Layer: ") + net));
    EXPECT_TRUE(text.contains(QStringLiteral("Layer: ") + ceded));
    EXPECT_LT(text.indexOf(QStringLiteral("Layer: ") + net), text.indexOf(QStringLiteral("Layer: ") + ceded));
    // The printed values carry three decimals, for example 1.5 prints as 1.500.
    for (const char* value : {"1.500", "1.200", "2.250", "1.750"}) EXPECT_TRUE(text.contains(QLatin1String(value))) << value;
    EXPECT_TRUE(text.contains(QStringLiteral("Format: Age to Age")));
    EXPECT_TRUE(text.contains(QStringLiteral("Date: ")));

    // Printed again over that file on a full disk: the printout came out cut
    // (Qt's printer does not tell), so the user is told and the file stays.
    const std::string before = qs::test::ReadFile(pdf.toStdString());
    // The hook sends the direct print to the same PDF path, so the write fault below hits a file
    // that already exists.
    qs::views::Settings().preparePrinter = [&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    };
    {
        MessageBoxScript boxes;
        // The fault variable is set only around the print call and removed straight after, so
        // later writes are not affected.
        qs::test::SetEnv("QS_TEST_WRITE_FAULT", "write:ENOSPC:2000");
        view->OnFilePrintDirect();
        qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, QStringLiteral("Could not write ") + pdf + QStringLiteral(": there is no space left on the disk."));
    }
    qs::views::Settings().preparePrinter = nullptr;
    EXPECT_TRUE(qs::test::ReadFile(pdf.toStdString()) == before);
    // Only Library.pdf matches the pattern, hidden files included, so no extra file was left
    // beside it.
    EXPECT_EQ(QDir(Path("")).entryList({QStringLiteral("*Library.pdf*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Library.pdf")});

    // The next edit still goes to the row on screen.
    EXPECT_EQ(view->m_pShownRow, shown);
    // Column 2 of the Regional row is factor column 1 of exhibit 0, which is where the 1.1 is read
    // back.
    EXPECT_TRUE(Type(view, 2, QStringLiteral("1.1")));
    CFactorSet* regional = nullptr;
    doc->GetLibrary()->GetFactorSet("Regional", regional);
    EXPECT_DOUBLE_EQ(Factor(regional, ExhibitId(view, 0), 1), 1.1);
}

TEST_F(FactorLibraryTest, LibraryWithoutRowsPrintsNothingAndAsksNothing) {
    CDFLDoc* doc = NewLibrary();
    CDFLView* view = ViewOf(doc);
    doc->GetLibrary()->AddFactorSet(CFactorSet("Empty", "", 3, PRD_YEAR, 12));
    ModalScript script;
    // A set with no rows prints 0 pages, and no printer dialog is opened.
    EXPECT_EQ(view->PrintLibrary(), 0);
    EXPECT_TRUE(script.Dialogs().empty());
}

TEST_F(FactorLibraryTest, PastedTextIsCheckedBeforeAnythingIsWritten) {
    CDFLDoc* doc = NewLibrary();
    CDFLView* view = ViewOf(doc);
    {
        ModalScript script;
        script.Then(NewSet("Industry", 4));
        view->OnAddSet();
    }
    view->SelectExhibitRow(0);
    const QSID exhibit = ExhibitId(view, 0);
    EXPECT_TRUE(Type(view, 1, QStringLiteral("1.5")));
    qs::ss::SpreadsheetControl* ctrl = view->Grid()->Ctrl();
    ctrl->setFocus();

    MessageBoxScript boxes;
    ctrl->SetSelection(1, 1, 1, 1);
    // The two tab-separated cells are pasted together. Because "abc" is refused, neither cell is
    // written: column 0 keeps 1.5 and column 1 stays empty.
    ctrl->PasteText(QStringLiteral("abc\t1.3"));
    EXPECT_FALSE(view->ShowFactors(TRUE));
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_DOUBLE_EQ(Factor(view->CurrentFactorSet(), exhibit, 0), 1.5) << "nothing written";
    bool has = true;
    Factor(view->CurrentFactorSet(), exhibit, 1, &has);
    EXPECT_FALSE(has);

    // "#n/a" is accepted when pasted, and the cell is stored with the CF_NOTAVAIL flag rather than
    // as a value.
    ctrl->PasteText(QStringLiteral("#n/a\t1.3"));
    EXPECT_TRUE(view->ShowFactors(TRUE));
    const CDataObject* row = view->CurrentFactorSet()->FindDF(exhibit);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->RawFlags(0, 0) & CDataObject::CF_NOTAVAIL);
    EXPECT_DOUBLE_EQ(Factor(view->CurrentFactorSet(), exhibit, 1), 1.3);

    // Clearing every cell removes the row from the set.
    ctrl->SetSelection(1, 1, 1, 4);
    // Clearing columns 1 to 4 empties every cell of the row, so ShowFactors removes the row from
    // the set.
    ctrl->Clear(qs::ss::SSC_Values);
    EXPECT_TRUE(view->ShowFactors(TRUE));
    EXPECT_EQ(view->CurrentFactorSet()->FindDF(exhibit), nullptr);
}

TEST_F(FactorLibraryTest, DisplayFormsShowAndTakeTheirOwnValues) {
    CDFLDoc* doc = NewLibrary();
    CDFLView* view = ViewOf(doc);
    {
        ModalScript script;
        script.Then(NewSet("Industry", 3));
        view->OnAddSet();
    }
    view->SelectExhibitRow(0);
    const QSID exhibit = ExhibitId(view, 0);
    // The age-to-age factors are typed as 2, 1.5 and 1.2.
    EXPECT_TRUE(Type(view, 1, QStringLiteral("2")));
    EXPECT_TRUE(Type(view, 2, QStringLiteral("1.5")));
    EXPECT_TRUE(Type(view, 3, QStringLiteral("1.2")));
    view->SetDisplayForm(1);
    double shown = 0;
    view->Grid()->Ctrl()->GetNumber(1, 1, shown);
    // In age-to-ultimate form, the first cell shows the product 2 × 1.5 × 1.2 = 3.6.
    EXPECT_NEAR(shown, 3.6, 1e-12);
    EXPECT_EQ(view->GetDlgItemText(CDFLView::IDC_GRID_CAPTION), QStringLiteral("Development Factors:    Age-to-Ultimate"));
    EXPECT_TRUE(Type(view, 2, QStringLiteral("2.4")));  // age to ultimate typed
    // Typing 2.4 to ultimate in column 2 stores the age-to-age factor 2.4 / 1.2 = 2.0.
    EXPECT_NEAR(Factor(view->CurrentFactorSet(), exhibit, 1), 2.0, 1e-12);
    view->SetDisplayForm(2);
    view->Grid()->Ctrl()->GetNumber(1, 3, shown);
    // In form 2, column 3 shows 1/1.2 ≈ 0.8333, the reciprocal of the last factor; the last factor
    // is 1.2 whether taken age-to-age or to ultimate.
    EXPECT_NEAR(shown, 1 / 1.2, 1e-12);
}

TEST_F(FactorLibraryTest, SetCommandsKeepTheListAndTheModifiedFlagRight) {
    CDFLDoc* doc = NewLibrary();
    CDFLView* view = ViewOf(doc);
    {
        ModalScript script;
        // The third handler rejects the dialog that is asked again after "alpha" is refused, which
        // ends the second add.
        script.Then(NewSet("Alpha", 4)).Then(NewSet("alpha", 4)).Then([](QDialog& d) { d.reject(); });
        MessageBoxScript boxes;
        view->OnAddSet();
        view->OnAddSet();  // a taken name (any case) is asked again
        EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Factor Set already exists.\r\nChoose a different name.")});
    }
    EXPECT_EQ(doc->GetLibrary()->GetCount(), 1u);

    // Edit with nothing changed (the name compared without case) does nothing.
    doc->SetModifiedFlag(FALSE);
    {
        ModalScript script;
        // The edit dialog is given "ALPHA", which differs from the current name only in case.
        script.Then([](QDialog& d) {
            auto& dialog = dynamic_cast<CNewFactorSetDlg&>(d);
            dialog.SetDlgItemText(CNewFactorSetDlg::IDC_NAME, QStringLiteral("ALPHA"));
            dialog.OnOK();
        });
        view->OnEditSets();
    }
    EXPECT_FALSE(doc->IsModified());

    // Renaming to the same name in another case beeps and keeps the label.
    EXPECT_FALSE(view->OnEndLabelEdit(0, QStringLiteral("ALPHA")));
    EXPECT_EQ(view->SetList()->topLevelItem(0)->text(0), QStringLiteral("Alpha"));

    {
        ModalScript script;
        script.Then(NewSet("Beta", 2));
        view->OnAddSet();
    }
    // New Evaluation adds a period to the current set.
    MessageBoxScript boxes{IDYES};
    view->OnNewEvaluation();
    CFactorSet* beta = nullptr;
    doc->GetLibrary()->GetFactorSet("Beta", beta);
    // Beta grows from 2 to 3 periods, both in the set and in the set list's column 1.
    EXPECT_EQ(beta->GetNumDevPrds(), 3);
    EXPECT_EQ(view->SetList()->findItems("Beta", Qt::MatchExactly).front()->text(1), QStringLiteral("3"));

    // Deleting every set hides the exhibits and the grid.
    boxes.Answer(IDYES).Answer(IDYES);
    view->OnDeleteSet();
    view->OnDeleteSet();
    EXPECT_EQ(doc->GetLibrary()->GetCount(), 0u);
    // With no sets left, -1 means there is no current set.
    EXPECT_EQ(view->m_nCurFactorSet, -1);
    EXPECT_TRUE(view->ExhibitList()->isHidden());
    EXPECT_TRUE(view->Grid()->isHidden());
    boxes.Clear();
    qobject_cast<QLineEdit*>(view->GetDlgItem(CDFLView::IDC_NAME))->setText(QStringLiteral("Empty"));
    qobject_cast<QLineEdit*>(view->GetDlgItem(CDFLView::IDC_DESCRIPTION))->setText(QStringLiteral("Nothing yet"));
    // Even with a name and a description filled in, a library without sets is not saved.
    EXPECT_FALSE(view->SaveLibrary(false));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Please add a Factor Set.")});
}

TEST_F(FactorLibraryTest, RenamingTheLibraryRenamesOnlyTheFile) {
    // The folder carries the library's old name too; it must stay as it is.
    const QString folder = Path("Auto");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Auto.dfl");
    {
        CFSLib library;
        library.SetDescription("d");
        library.AddFactorSet(CFactorSet("Industry", "", 3, PRD_YEAR, 12));
        ASSERT_EQ(library.SaveFile(path.toStdString()), 0);
    }
    CDFLDoc* doc = OpenLibrary(path);
    CDFLView* view = ViewOf(doc);
    // Renaming changes the path from Auto/Auto.dfl to Auto/Truck.dfl. The folder Auto stays as it
    // is, and the document is marked modified.
    view->UpdateNameAndDescription(QStringLiteral("Truck"), QStringLiteral("d"));
    EXPECT_EQ(doc->GetPathName(), folder + QStringLiteral("/Truck.dfl"));
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Truck"));
    EXPECT_TRUE(doc->IsModified());
}

// A library lists the project's development exhibits when it is made only
// while the program keeps projects in files: in database mode the lists wait
// for the library's database, which fills them. The setting is the program's,
// read through the library template that makes the document (the document is
// not in the template's list yet while it is being made).
TEST(FactorLibraryMaking, ListsFollowTheProgramsFileModeWhenTheLibraryIsMade) {
    // A fresh application and template are built for each mode, so each document is made under
    // just one fileMode setting.
    for (const int fileMode : {0, 1}) {
        CWinApp app(QStringLiteral("Qstone"));
        qs::test::TestFactorLibraryServices services;
        services.fileMode = [&] { return fileMode; };
        // The view class is null, so the test makes only the document and opens no window for it.
        auto* libraries = new CFactorLibraryTemplate(130, RUNTIME_CLASS(CDFLDoc), RUNTIME_CLASS(CFrameWnd), nullptr);
        libraries->SetServices(&services);
        app.AddDocTemplate(libraries);
        auto* doc = dynamic_cast<CDFLDoc*>(libraries->CreateNewDocument());
        ASSERT_TRUE(doc);
        // In mode 0 the object ID and name lists are empty when the document is made; in mode 1
        // both are filled.
        EXPECT_EQ(doc->m_ObjectIds.empty(), fileMode == 0) << "file mode " << fileMode;
        EXPECT_EQ(doc->m_ObjectNames.isEmpty(), fileMode == 0) << "file mode " << fileMode;
        libraries->CloseAllDocuments(TRUE);
    }
}

TEST(FactorLibraryText, ChecksWhatIsTypedAndPasted) {
    struct Case {
        const char* text;
        bool typedOk, pastedOk;
    };
    // Each case gives whether the text is accepted when typed and when pasted. The empty text
    // passes both, and "#N/A" in either case passes only when pasted.
    const Case cases[] = {
        {"", true, true},          {"1.25", true, true},     {"(3)", true, true},   {"-3", true, true},
        {"3-", true, true},        {"1,250.5", true, true},  {"$1.2", true, true},  {"abc", false, false},
        {"1e5", false, false},     {"#N/A", false, true},    {"#n/a", false, true}, {"=5", false, false},
        {"=A1*2", false, false},   {"1.2.3", false, false},  {"1 2", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDFLView::CheckFactorText(QString::fromLatin1(c.text), false).isEmpty(), c.typedOk) << c.text;
        EXPECT_EQ(CDFLView::CheckFactorText(QString::fromLatin1(c.text), true).isEmpty(), c.pastedOk) << c.text;
    }
}

TEST(FactorLibraryText, LabelsRightAlignTheIndex) {
    // The index is right-aligned in three characters: 7 becomes "  7", 42 becomes " 42" and 123
    // becomes "123".
    QSID id = MakeID(2, 1, 0, 0, 7);
    EXPECT_EQ(CDFLDoc::ObjectLabel(id, QStringLiteral("Paid")), QStringLiteral("  7 - Paid"));
    id = MakeID(2, 1, 0, 0, 42);
    EXPECT_EQ(CDFLDoc::ObjectLabel(id, QStringLiteral("Paid")), QStringLiteral(" 42 - Paid"));
    id = MakeID(2, 1, 0, 0, 123);
    EXPECT_EQ(CDFLDoc::ObjectLabel(id, QStringLiteral("Paid")), QStringLiteral("123 - Paid"));
    // NameFromTitle drops a trailing .dfl and leaves a title without it unchanged.
    EXPECT_EQ(CDFLDoc::NameFromTitle(QStringLiteral("Auto.dfl")), QStringLiteral("Auto"));
    EXPECT_EQ(CDFLDoc::NameFromTitle(QStringLiteral("Auto")), QStringLiteral("Auto"));
}

// A factor library's failure, reported without a person, goes to the log;
// a pipe named as the log is neither waited on nor written into.
TEST(FactorLibraryLog, APipeNamedAsTheLogIsLeftAlone) {
    const std::string pipe = qs::test::MakeTempDir("librarylog") + "/run.log";
    // A FIFO is created at the path that the services report as the log file.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    qs::test::TestFactorLibraryServices services;
    services.fileMode = [] { return 0; };
    services.logFilePath = [pipe] { return pipe; };
    MessageBoxScript boxes;
    EXPECT_TRUE(qs::test::ReturnsBesidePipes({pipe}, [&] { services.ReportFailure(QStringLiteral("a failure")); }));
    struct stat st {};
    // After the report the path is still a FIFO, so it was not replaced by a regular file.
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // The global error flag is cleared so that it starts false for later tests.
    gbLogFileContainsError = false;
}

}  // namespace
