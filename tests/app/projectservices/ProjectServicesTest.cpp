// The whole-project services with a real main frame and status window: the
// text reports and comparisons, adding and subtracting project files, the
// scaling factor, and replicating a table into other project files. The
// program's file chooser and its list of open projects are played by the
// test through ServicesHost().
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QLocale>
#include <QRadioButton>

#include <memory>

#include "CDataObject.h"
#include "CExhibit.h"
#include "CFSLib.h"
#include "CFactorSet.h"
#include "CInfoView.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CScalar.h"
#include "CStringStack.h"
#include "FormulaBinding.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "RecordingStatus.h"
#include "ModalScript.h"
#include "TestDocumentServices.h"
#include "startup/WorkstationSettings.h"
#include "TestEnvironment.h"
#include "dialogs/ProjectDialogs.h"
#include "dialogs/SmallDialogs.h"
#include "frames/CMainFrame.h"
#include "frames/StatusWindow.h"
#include "projectservices/ProjectServices.h"
#include "startup/CSplashWindow.h"

namespace {

constexpr QSID kPaidLoss = 101000001;

// Reads one cell of the paid-loss object in the given layer (Net unless told otherwise). It
// returns -1 when the cell's CF_VALUE flag is clear, so the tests can tell an empty cell from one
// that holds zero. The layer must hold a paid-loss object, because the lookup result is used
// directly.
double Cell(CProject& p, int row, int col, unsigned short layer = NET) {
    double value = 0;
    std::uint8_t flags = 0;
    p.FindDataObject(kPaidLoss, layer)->GetAt(row, col, value, flags);
    return (flags & CDataObject::CF_VALUE) ? value : -1;
}

// An unreadable or missing file yields an empty array, so a missing file compares equal to an
// empty one.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every test gets a shown main frame, a status window and its own temporary folder as the working
// directory, so PrjInfo.txt and CmpPrj.txt from one test never reach another. The host's hooks
// answer from m_chosen and m_open.
class ProjectServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        CSplashWindow::Enable(false);
        // The frame has to be loaded before it becomes the main window, and before the status
        // window is created with it as parent.
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->LoadFrame());
        qs::fw::SetMainWindow(m_frame.get());
        m_frame->show();
        ASSERT_TRUE(qs::app::CreateStatusWindow(m_frame.get()));
        m_dir = QString::fromStdString(qs::test::MakeTempDir("services"));
        qs::app::Settings().workingDirectory = m_dir.toStdString();
        qs::app::ProjectServicesHost& host = qs::app::ServicesHost();
        // Assigning a default host first clears any hook a previous test installed, such as the
        // library and column choosers of ProjectCommandsTest, before the three hooks below are
        // set.
        host = qs::app::ProjectServicesHost{};
        // Each call appends "title | ok" to m_chooserTitles and hands back m_chosen. An empty
        // m_chosen returns false, which the services take as a cancelled choice.
        host.chooseProjectFiles = [this](const QString& title, const QString& ok, QStringList& paths) {
            m_chooserTitles << title + " | " + ok;
            paths = m_chosen;
            return !paths.isEmpty();
        };
        // Matching is by exact GetPathName, so only paths built the same way as SaveProject's
        // (m_dir + "/" + name) find an open document.
        host.findOpenProject = [this](const QString& path) -> CProjectDoc* {
            for (CProjectDoc* d : m_open)
                if (d->GetPathName() == path) return d;
            return nullptr;
        };
        host.openProjects = [this] { return m_open; };
        // Mapping ProjectServiceCommands onto each handed document is what lets the tests reach
        // the services by posting command numbers to OnCmdMsg.
        m_services.mapDocumentCommands = [](CProjectDoc& doc) {
            qs::cmd::MapCommandTable<CProjectDoc>(doc, doc, qs::app::ProjectServiceCommands());
        };
    }
    // Teardown runs in roughly the reverse order of SetUp. The documents go first, while the frame
    // and status window they may report to still exist, and the frame goes last.
    void TearDown() override {
        m_docs.clear();
        qs::app::Settings().workingDirectory.clear();
        qs::app::ServicesHost() = qs::app::ProjectServicesHost{};
        qs::app::ForgetStatusWindow();
        qs::fw::SetMainWindow(nullptr);
        m_frame.reset();
    }

    // A saved 5 x 5 project whose paid loss holds value at (row, row).
    QString SaveProject(const QString& name, double value, std::uint16_t numExp = 5, LAYERNAMES calc1 = GROSS) {
        // The project has numExp yearly exposure periods from 2001 and five development ages from
        // 12, with calc1 and ASSUMED as its calculated layers. Only rows 0 to 2 get a diagonal
        // value of value * (r + 1). For value 10 that gives 10, 20 and 30 at (0,0), (1,1) and
        // (2,2), and every other cell stays without a value.
        CProjectDoc doc;
        std::uint16_t gen = 5, firstYear = 2001, interval = 1, numDev = 5, firstAge = 12;
        PRDLENGTH len = PRD_YEAR;
        LAYERNAMES c1 = calc1, c2 = ASSUMED;
        EXPECT_EQ(doc.GetProject()->Create(gen, numExp, len, firstYear, interval, numDev, len, firstAge, c1, c2), 0);
        for (int r = 0; r < 3; ++r) doc.GetProject()->FindDataObject(kPaidLoss, NET)->SetAt(r, r, value * (r + 1));
        const QString path = m_dir + "/" + name;
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return path;
    }
    // Opens a project as an open document of the program.
    CProjectDoc* OpenDoc(const QString& path) {
        // The document is handed to m_services before it is listed, so its commands are mapped.
        // m_open keeps the raw pointer for findOpenProject and openProjects, while m_docs owns the
        // document until TearDown. A failed open records a test failure and returns nullptr.
        auto doc = qs::app::OpenProjectWithoutWindow(path);
        EXPECT_TRUE(doc);
        if (!doc) return nullptr;
        m_services.Hand(*doc);
        m_open.push_back(doc.get());
        m_docs.push_back(std::move(doc));
        return m_open.back();
    }
    QString StatusText() { return qs::app::StatusWindowView()->GetText(); }

    // Declared first, so as a member it is destroyed last. TearDown also resets it only after the
    // documents are gone.
    std::unique_ptr<CMainFrame> m_frame;
    qs::test::TestDocumentServices m_services;
    QString m_dir;
    // The answer the next file chooser call gives. It persists across calls within a test, so a
    // later command reuses it.
    QStringList m_chosen;
    // Collects every chooser title in call order, so the tests can check both the wording and that
    // exactly one chooser was shown.
    QStringList m_chooserTitles;
    std::vector<CProjectDoc*> m_open;
    std::vector<std::unique_ptr<CProjectDoc>> m_docs;
};

// ---------------------------------------------------------------- reports

TEST_F(ProjectServicesTest, ReportCommandsShowTheKernelsTextWithProperLineEnds) {
    CProjectDoc* doc = OpenDoc(SaveProject("north.qs5", 10));
    qs::fw::MessageBoxScript boxes;
    const struct {
        int kind;
        const char* suffix;
    } kinds[] = {{INFO_SUMMARY, " Summary..."}, {INFO_EXHIBITS, " Exhibit formulas"},
                 {INFO_METHODS, " Method formulas"}, {INFO_REPORTS, " Report formulas"}};
    for (const auto& k : kinds) {
        // The nested conditional picks the command number that is posted for each report kind.
        doc->OnCmdMsg(k.kind == INFO_SUMMARY ? 32869 : k.kind == INFO_EXHIBITS ? 32905 : k.kind == INFO_METHODS ? 32907 : 32909,
                      CN_COMMAND, nullptr, nullptr);
        // The file on disk must hold the kernel's text byte for byte, with bare line feeds. The
        // status window shows the same text with CR LF line ends, after a header line of the
        // project name, the report suffix, a tab and today's short-format date.
        QString expected = QString::fromStdString(doc->GetProject()->DumpStructText(k.kind));
        EXPECT_EQ(FileBytes(m_dir + "/PrjInfo.txt"), expected.toUtf8()) << k.suffix;
        expected.replace("\n", "\r\n");
        const QString title = "north.qs5" + QString::fromLatin1(k.suffix);
        const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
        EXPECT_EQ(StatusText(), title + " DATE:\t" + date + "\r\n" + expected) << k.suffix;
        EXPECT_TRUE(qs::app::IsStatusWindowVisible());
    }
    // All four reports together raise no message box.
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ProjectServicesTest, ATextFileOfBareLineFeedsIsAppendedBelowWhatWasThere) {
    // The text already in the window must stay. The loaded file goes below it with every line end
    // made CR LF: "one\ntwo\r\nthree\n" becomes "one\r\ntwo\r\nthree\r\n", and the existing CR LF
    // after "two" is not doubled.
    StatusWindowOpen("Log");
    StatusWindowWrite("earlier");
    QFile f(m_dir + "/x.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("one\ntwo\r\nthree\n");
    f.close();
    ASSERT_TRUE(qs::app::LoadTextFileIntoView(m_dir + "/x.txt"));
    EXPECT_TRUE(StatusText().endsWith("earlier\r\none\r\ntwo\r\nthree\r\n")) << StatusText().toStdString();
}

// A pipe named like the report file stops the report at once with the
// reason, and a pipe given to the text loading is refused the same way: the
// report waited for a reader, the loading for a writer.
TEST_F(ProjectServicesTest, APipeForTheReportFileIsRefusedAtOnce) {
    CProjectDoc* doc = OpenDoc(SaveProject("north.qs5", 10));
    qs::fw::MessageBoxScript boxes;
    // The expectation holds only if the posted report command returns while the pipe sits at the
    // report's path. It then has to show exactly one box naming the file.
    EXPECT_TRUE(qs::test::ReturnsBesideAPipe((m_dir + "/PrjInfo.txt").toStdString(),
                                             [&] { doc->OnCmdMsg(32869, CN_COMMAND, nullptr, nullptr); }));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Could not write " + m_dir + "/PrjInfo.txt: it is not a regular file.");
    // A refused report leaves the status window hidden.
    EXPECT_FALSE(qs::app::IsStatusWindowVisible());

    // The window is opened first so that the text load has a view to go into. Its refusal is the
    // second box, because boxes is not cleared in between.
    StatusWindowOpen("Log");
    bool loaded = true;
    EXPECT_TRUE(qs::test::ReturnsBesideAPipe((m_dir + "/pipe.txt").toStdString(),
                                             [&] { loaded = qs::app::LoadTextFileIntoView(m_dir + "/pipe.txt"); }));
    EXPECT_FALSE(loaded);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, "Unable to access the file " + m_dir + "/pipe.txt: it is not a regular file.");
}

// A disk that fills while a report is written keeps the last report as it
// was and says so: neither the summary nor the comparison shows a report cut
// short as if it were whole, and no temporary is left in the folder.
TEST_F(ProjectServicesTest, AFullDiskKeepsTheLastReportAndTellsIt) {
    CProjectDoc* doc = OpenDoc(SaveProject("north.qs5", 10));
    const QString other = SaveProject("south.qs5", 20);
    // Both report files are filled with a known line first, so any rewrite or truncation of them
    // would show up in the byte comparisons below.
    for (const char* name : {"/PrjInfo.txt", "/CmpPrj.txt"}) {
        QFile old(m_dir + name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the last report\n");
    }
    // The listing is taken before the fault is switched on. Any temporary file left behind would
    // then appear as an extra entry at the end.
    const QStringList before = QDir(m_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    qs::fw::MessageBoxScript boxes;
    // The write fault is on only around the two commands, so the project files saved above are not
    // affected by it.
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "write:ENOSPC:64");
    doc->OnCmdMsg(32869, CN_COMMAND, nullptr, nullptr);
    // The comparison needs one chosen file to get as far as writing CmpPrj.txt.
    m_chosen = {other};
    qs::app::OnCompareProjects(*doc);
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");

    // Exactly one box is expected for each report. On failure, all box texts are printed to help
    // diagnosis.
    ASSERT_EQ(boxes.Count(), 2u) << boxes.Texts().join(" | ").toStdString();
    EXPECT_EQ(boxes.Boxes()[0].text, "Could not write " + m_dir + "/PrjInfo.txt: there is no space left on the disk.");
    EXPECT_EQ(boxes.Boxes()[1].text, "Could not write " + m_dir + "/CmpPrj.txt: there is no space left on the disk.");
    EXPECT_EQ(FileBytes(m_dir + "/PrjInfo.txt"), "the last report\n");
    EXPECT_EQ(FileBytes(m_dir + "/CmpPrj.txt"), "the last report\n");
    // The old report must not be shown either, as if it were the new one.
    EXPECT_FALSE(StatusText().contains("the last report"));
    EXPECT_EQ(QDir(m_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

TEST_F(ProjectServicesTest, AMissingWorkingDirectoryStopsTheReportWithAMessage) {
    CProjectDoc* doc = OpenDoc(SaveProject("north.qs5", 10));
    // The working directory now names a folder that does not exist, so the report file cannot be
    // created there.
    qs::app::Settings().workingDirectory = (m_dir + "/gone").toStdString();
    qs::fw::MessageBoxScript boxes;
    doc->OnCmdMsg(32869, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.contains("PrjInfo.txt"));
    // As with other refused reports, the status window stays hidden.
    EXPECT_FALSE(qs::app::IsStatusWindowVisible());
}

TEST_F(ProjectServicesTest, ComparisonLogsEveryFileAndSkipsItself) {
    const QString own = SaveProject("north.qs5", 10);
    const QString other = SaveProject("south.qs5", 20);
    CProjectDoc* doc = OpenDoc(own);
    // The list holds the project itself, the other file, a missing path and the other file again.
    // Each entry is handled in turn, so the duplicate is compared twice.
    m_chosen = {own, other, m_dir + "/missing.qs5", other};
    qs::fw::MessageBoxScript boxes;
    qs::app::OnCompareProjects(*doc);
    // The chooser title carries the open project's file name.
    EXPECT_EQ(m_chooserTitles, QStringList{"Compare north.qs5 to...(multiple selection accepted) | Compare"});
    const QString log = StatusText();
    const QStringList expectedLines = {
        "\r\n Opening file " + own + "\r\n\tWhy compare the file with itself?\r\n",
        "\r\n Opening file " + other + "\r\n Comparing north.qs5 to south.qs5\r\n Comparison to " + other +
            " completed successfully.\r\n Closing file " + other + "\r\n",
        " Error: Unable to open file " + m_dir + "/missing.qs5\r\n Comparison did not complete normally for " + m_dir +
            "/missing.qs5\r\n",
    };
    for (const QString& l : expectedLines) EXPECT_TRUE(log.contains(l)) << l.toStdString() << "\n--\n" << log.toStdString();
    // Both comparisons with the other file are in the report, in order.
    auto south = qs::app::OpenProjectWithoutWindow(other);
    const QString one = QString::fromStdString(doc->GetProject()->CompProjectText(*south->GetProject()));
    EXPECT_EQ(QString::fromUtf8(FileBytes(m_dir + "/CmpPrj.txt")), one + one);
    EXPECT_TRUE(log.contains(QString(one + one).replace("\n", "\r\n")));
    // The missing file's failure was shown too.
    EXPECT_TRUE(boxes.Texts().join("|").contains("Comparison did not complete normally"));
}

// ---------------------------------------------------------------- file arithmetic

TEST_F(ProjectServicesTest, AddingAFileSumsCellByCellInMemoryAndWritesNoFile) {
    const QString own = SaveProject("north.qs5", 10);
    const QString other = SaveProject("south.qs5", 1);
    // Both files' bytes are kept so the test can show that adding and subtracting change only
    // memory.
    const QByteArray sourceBefore = FileBytes(other);
    const QByteArray ownBefore = FileBytes(own);
    CProjectDoc* doc = OpenDoc(own);
    m_chosen = {other};
    qs::fw::MessageBoxScript boxes;
    doc->OnCmdMsg(32875, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(m_chooserTitles, QStringList{"Add to north.qs5...(multiple selections accepted) | Add"});
    CProject& p = *doc->GetProject();
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5 - r; ++c) {
            // Row r has 5 - r development columns, so the loop covers only the triangle. The
            // diagonal sums are 10 + 1, 20 + 2 and 30 + 3, which is 11 * (r + 1). Every other cell
            // stays empty (-1), since adding empty to empty leaves no value.
            const double expected = r == c && r < 3 ? 11.0 * (r + 1) : -1;
            EXPECT_EQ(Cell(p, r, c), expected) << r << "," << c;
        }
    // Gross at (1,1) also shows 22, so the calculated layer was recomputed from the new Net
    // values.
    EXPECT_EQ(Cell(p, 1, 1, GROSS), 22);  // the calculated layers follow
    const QString log = StatusText();
    EXPECT_TRUE(log.contains(" Opening file " + other + "\r\n Checking structure: south.qs5\r\n north.qs5: Add south.qs5\r\n"
                             " Closing file " + other + "\r\n\r\n Operation completed successfully.\r\n"))
        << log.toStdString();
    EXPECT_FALSE(log.contains(" Saving file"));
    // The log ends with the advice to use Save As, but never with a save line.
    EXPECT_TRUE(log.contains(" Consider using 'File Save As' to save this file with a different name.\r\n"));
    // Neither file is written: the open project is changed in memory until
    // the user saves it.
    EXPECT_EQ(FileBytes(other), sourceBefore);
    EXPECT_EQ(FileBytes(own), ownBefore);
    EXPECT_TRUE(doc->IsModified());

    // Subtracting it again gives the first values back.
    doc->OnCmdMsg(32876, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(Cell(*doc->GetProject(), 2, 2), 30);
    EXPECT_EQ(FileBytes(other), sourceBefore);
    EXPECT_EQ(FileBytes(own), ownBefore);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ProjectServicesTest, AStructureErrorSkipsOnlyThatFile) {
    const QString own = SaveProject("north.qs5", 10);
    // This file's first calculated layer is Ceded instead of Gross, so its layer count differs
    // from the open project's. It is refused with an error.
    const QString layers = SaveProject("ceded.qs5", 1, 5, CEDED);
    // Six exposure periods instead of five only give a warning, and this file is still added.
    const QString longer = SaveProject("longer.qs5", 1, 6);
    CProjectDoc* doc = OpenDoc(own);
    const QByteArray ownBefore = FileBytes(own);
    m_chosen = {layers, longer};
    qs::fw::MessageBoxScript boxes;
    qs::app::ApplyFileArithmetic(*doc, OP_ADD);
    const QString log = StatusText();
    EXPECT_TRUE(log.contains(" Checking structure: ceded.qs5\r\n\r\n Error: Different number of layers\r\n Closing file " + layers +
                             "\r\n\r\n Operation unsuccessful. Check that file structures match.\r\n"))
        << log.toStdString();
    // A warning does not stop the other file.
    EXPECT_TRUE(log.contains(" Warning: Different number of exposure periods, possible loss of data"));
    EXPECT_FALSE(log.contains("Consider using"));
    // 10 + 1 from the longer file. The ceded file contributed nothing.
    EXPECT_EQ(Cell(*doc->GetProject(), 0, 0), 11);  // from the second file only
    EXPECT_EQ(FileBytes(own), ownBefore);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(ProjectServicesTest, AnOpenFileIsUsedInPlaceAndNotSaved) {
    const QString own = SaveProject("north.qs5", 10);
    const QString other = SaveProject("south.qs5", 1);
    CProjectDoc* doc = OpenDoc(own);
    CProjectDoc* south = OpenDoc(other);
    // This change to the open south document is never saved. Only the in-memory document can
    // supply it to the addition.
    south->GetProject()->FindDataObject(kPaidLoss, NET)->SetAt(0, 1, 5);  // unsaved
    const QByteArray sourceBefore = FileBytes(other);
    m_chosen = {other};
    qs::fw::MessageBoxScript boxes;
    qs::app::ApplyFileArithmetic(*doc, OP_ADD);
    // North had no value at (0,1), so 5 can only come from the open south document, not from its
    // file.
    EXPECT_EQ(Cell(*doc->GetProject(), 0, 1), 5);
    EXPECT_FALSE(StatusText().contains(" Opening file " + other));
    EXPECT_FALSE(StatusText().contains(" Closing file " + other));
    EXPECT_EQ(FileBytes(other), sourceBefore);
}

// ---------------------------------------------------------------- scaling factor

TEST_F(ProjectServicesTest, TheScalingFactorRefusesZeroAndNegatives) {
    CProjectDoc* doc = OpenDoc(SaveProject("north.qs5", 10));
    qs::fw::MessageBoxScript boxes;
    qs::fw::ModalScript script;
    // The script's step runs once the scaling dialog is shown. The field starts at "1".
    script.Then<CScalingFactorDlg>([](CScalingFactorDlg& dlg) {
        EXPECT_EQ(dlg.GetDlgItemText(CScalingFactorDlg::IDC_VALUE), "1");
        // Each bad entry raises one box and keeps the dialog open. Only the first two box texts
        // are checked below.
        for (const char* bad : {"0", "-1000", "abc"}) {
            dlg.SetDlgItemText(CScalingFactorDlg::IDC_VALUE, bad);
            dlg.OnOK();
            EXPECT_TRUE(dlg.isVisible()) << bad;
        }
        dlg.SetDlgItemText(CScalingFactorDlg::IDC_VALUE, "1000");
        dlg.OnOK();
    });
    doc->OnCmdMsg(32891, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(script.AllHandled());
    // Three boxes in all, one for each rejected entry. Accepting 1000 adds none.
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_EQ(boxes.Boxes()[0].text, CScalingFactorDlg::kPositive);
    EXPECT_EQ(boxes.Boxes()[1].text, CScalingFactorDlg::kPositive);
    double value = 0;
    // The scaling factor is looked up by the project's scaling-factor id at layer 0, and must be a
    // CScalar to be read.
    auto* scaling = dynamic_cast<CScalar*>(doc->GetProject()->FindObject(doc->GetProject()->GetScalingFactorID(), 0));
    ASSERT_TRUE(scaling);
    scaling->GetValue(value);
    EXPECT_EQ(value, 1000);
}


// ---------------------------------------------------------------- small commands

class ProjectCommandsTest : public ProjectServicesTest {
protected:
    // Every exhibit of the project in Net: the columns a fill dialog yields.
    static std::vector<std::int32_t> NetExhibits(CProject& p) {
        // Every object is visited. Only exhibits in the Net layer are kept, each with its id set
        // to the Net layer. The function is static so the column chooser's captureless lambda can
        // call it.
        std::vector<std::int32_t> ids;
        p.ForEachObject([&](QSID base, unsigned short layer, CFormula* f) {
            if (layer != NET || dynamic_cast<CExhibit*>(f) == nullptr) return;
            QSID id = base;
            SetIDLayer(id, NET);
            ids.push_back(id);
        });
        return ids;
    }
    // A ".dfl" with one empty set of the project's development structure.
    QString SaveLibrary(const QString& name) {
        CFSLib library;
        library.SetName("Regional");
        // The set is made empty, with five yearly development ages from 12, to match SaveProject's
        // structure. A later factor count above zero therefore comes from the copy.
        EXPECT_EQ(library.AddFactorSet(CFactorSet("Set A", "", 5, PRD_YEAR, 12)), 0);
        const QString path = m_dir + "/" + name;
        EXPECT_EQ(library.SaveFile(path.toStdString()), 0);
        return path;
    }
    void ChooseLibrary(const QString& path, const char* set = "Set A") {
        // Both hooks return true, so the command goes on. The column hook also checks the caption
        // the command passes and picks every Net exhibit.
        qs::app::ServicesHost().chooseSelectedColumns = [](CProjectDoc& d, const QString& caption,
                                                           std::vector<std::int32_t>& columns) {
            EXPECT_EQ(caption, "Copy Selecteds to Factor Set");
            columns = NetExhibits(*d.GetProject());
            return true;
        };
        // Each call loads the library from disk afresh and names the set to use. A set missing
        // from the file, such as "Set B", is left for the command to find.
        qs::app::ServicesHost().chooseFactorSet = [path, set](CProjectDoc&, qs::app::FactorSetChoice& choice) {
            choice.library = std::make_shared<CFSLib>();
            choice.library->LoadFile(path.toStdString());
            choice.libraryPath = path;
            choice.setName = set;
            return true;
        };
    }
};

TEST_F(ProjectCommandsTest, SelectedFactorsGoIntoTheLibraryFileWithOneMessage) {
    CProjectDoc* doc = OpenDoc(SaveProject("north.qs5", 10));
    const QString dfl = SaveLibrary("regional.dfl");
    const QByteArray before = FileBytes(dfl);
    ChooseLibrary(dfl);
    qs::fw::MessageBoxScript boxes;
    doc->OnCmdMsg(32941, CN_COMMAND, nullptr, nullptr);
    // One box, the success message, is the only message.
    EXPECT_EQ(boxes.Texts(), QStringList{"Operation completed successfully."});
    EXPECT_NE(FileBytes(dfl), before);
    CFSLib reread;
    ASSERT_EQ(reread.LoadFile(dfl.toStdString()), 0);
    CFactorSet* set = nullptr;
    reread.GetFactorSet("Set A", set);
    ASSERT_TRUE(set);
    // The set reread from disk now holds development factors, where it was saved empty.
    EXPECT_GT(set->GetDFCount(), 0u);
}

TEST_F(ProjectCommandsTest, AFactorCopyThatCannotBeStoredReportsTheFailureOnly) {
    CProjectDoc* doc = OpenDoc(SaveProject("north.qs5", 10));
    qs::fw::MessageBoxScript boxes;
    // The library file went away after it was read.
    const QString dfl = SaveLibrary("gone.dfl");
    ChooseLibrary(dfl);
    const auto choose = qs::app::ServicesHost().chooseFactorSet;
    // The wrapper keeps the earlier chooser's answer but deletes the library file after it has
    // been read into memory. The store step then finds no file to write.
    qs::app::ServicesHost().chooseFactorSet = [choose, dfl](CProjectDoc& d, qs::app::FactorSetChoice& choice) {
        const bool chosen = choose(d, choice);
        QFile::remove(dfl);
        return chosen;
    };
    doc->OnCmdMsg(32941, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(boxes.Texts(), QStringList{"File " + dfl + " could not be opened. If the file is open please close it."});
    EXPECT_FALSE(QFile::exists(dfl));
    // No such set: the look-up fails and nothing is written.
    boxes.Clear();
    const QString other = SaveLibrary("other.dfl");
    const QByteArray before = FileBytes(other);
    ChooseLibrary(other, "Set B");
    doc->OnCmdMsg(32941, CN_COMMAND, nullptr, nullptr);
    // The set lookup fails before anything is stored, so the other library's bytes are unchanged.
    EXPECT_EQ(boxes.Texts(), QStringList{"Error: GetFactorSet failed.\n"});
    EXPECT_EQ(FileBytes(other), before);
}

TEST_F(ProjectCommandsTest, ALibraryOpenInItsWindowIsNotWrittenUnderIt) {
    CProjectDoc* doc = OpenDoc(SaveProject("north.qs5", 10));
    const QString dfl = SaveLibrary("regional.dfl");
    const QByteArray before = FileBytes(dfl);
    ChooseLibrary(dfl);
    CProjectDoc openLibrary;  // stands for the library's document
    // Only the chosen library's path answers with a document. The command treats that library as
    // open and refuses to write it.
    qs::app::ServicesHost().findOpenLibrary = [&](const QString& path) -> CDocument* {
        return path == dfl ? &openLibrary : nullptr;
    };
    qs::fw::MessageBoxScript boxes;
    doc->OnCmdMsg(32941, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.contains("is open")) << boxes.Last().text.toStdString();
    // The refusal leaves the library file byte for byte as saved.
    EXPECT_EQ(FileBytes(dfl), before);
}

TEST_F(ProjectCommandsTest, ANewEvaluationEndsItsProgressWhateverTheOutcome) {
    CProjectDoc* doc = OpenDoc(SaveProject("north.qs5", 10));
    RecordingStatus status;
    // The local sink records progress begin and end messages for this block's commands.
    doc->SetStatusSink(&status);
    const std::uint16_t rows = doc->GetProject()->GetStructure().numExp;
    {
        // IDCANCEL answers the clear question. The command then stops without any progress entry
        // and without adding a row.
        qs::fw::MessageBoxScript boxes{IDCANCEL};
        doc->OnCmdMsg(32898, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(boxes.Texts(), QStringList{"Clear all selecteds and method variables?"});
        EXPECT_EQ(boxes.Last().defaultAnswer, IDNO);  // Enter keeps the selections
        EXPECT_TRUE(status.Progress().isEmpty());
        EXPECT_EQ(doc->GetProject()->GetStructure().numExp, rows);
    }
    {
        // After the evaluation the update pass opens for its new diagonal.
        std::vector<qs::project::ObjectViewKind> asked;
        const auto saved = m_services.viewTemplate;
        // Every view the update pass asks for is recorded. Returning nullptr opens none.
        m_services.viewTemplate = [&](qs::project::ObjectViewKind kind) -> CDocTemplate* {
            asked.push_back(kind);
            return nullptr;
        };
        // IDNO keeps the selections and the evaluation goes ahead. IDOK closes the success box.
        // Progress shows exactly one begin and one end, and numExp grows by one, from 5 to 6.
        qs::fw::MessageBoxScript boxes{IDNO, IDOK};
        doc->OnCmdMsg(32898, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(boxes.Texts(), (QStringList{"Clear all selecteds and method variables?", "New evaluation successfully added."}));
        EXPECT_EQ(status.Progress(), (QStringList{"begin Appending new evaluation.", "end New evaluation successfully added."}));
        EXPECT_EQ(doc->GetProject()->GetStructure().numExp, rows + 1);
        EXPECT_EQ(asked, std::vector<qs::project::ObjectViewKind>{qs::project::ObjectViewKind::Update});
        // After the evaluation no object is current.
        EXPECT_EQ(doc->m_nCurrentObjectId, -1);
        // The saved template is put back so later code in the test sees the original hook.
        m_services.viewTemplate = saved;
    }
    doc->SetStatusSink(nullptr);  // the fixture closes the document after the sink is gone
}

TEST_F(ProjectCommandsTest, MoveLayerAndAsOfDateChangeTheProject) {
    CProjectDoc* doc = OpenDoc(SaveProject("north.qs5", 10));
    // With Net current, the move dialog's source list starts at index 0.
    doc->m_nCurrentLayer = NET;
    qs::fw::MessageBoxScript boxes;
    qs::fw::ModalScript script;
    // The script's steps answer dialogs in the order they appear: the layer move first, then the
    // as-of date.
    script
        .Then<CMoveLayerDataDlg>([](CMoveLayerDataDlg& dlg) {
            EXPECT_EQ(dlg.FromList()->currentIndex(), 0);
            dlg.ToList()->setCurrentIndex(dlg.ToList()->findText("Ceded"));
            dlg.OnOK();
        })
        .Then<CAsOfDateDlg>([](CAsOfDateDlg& dlg) {
            dlg.SetDlgItemText(CAsOfDateDlg::IDC_DATE, "06/30/2025");
            dlg.OnOK();
        });
    doc->OnCmdMsg(32964, CN_COMMAND, nullptr, nullptr);
    // The Net value of 20 at (1,1) moved to Ceded and left Net empty.
    EXPECT_EQ(Cell(*doc->GetProject(), 1, 1, CEDED), 20);
    EXPECT_EQ(Cell(*doc->GetProject(), 1, 1, NET), -1);
    // The second command shows the as-of-date dialog, which the script's second step fills in.
    doc->OnCmdMsg(32951, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(doc->GetProject()->GetAsOfDate().Year(), 2025);
    EXPECT_EQ(doc->GetProject()->GetAsOfDate().Month(), 6);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(script.AllHandled());
    EXPECT_EQ(boxes.Count(), 0u);
}

// ---------------------------------------------------------------- replicate

class ReplicateTest : public ProjectServicesTest {
protected:
    // A project with the user table "Doubled Paid" (twice the paid loss) as
    // the current object.
    CProjectDoc* SourceWithTable() {
        // The table's formula refers to the paid loss by kPaidLoss, so the source's (0,0) of 10
        // gives 20 in the table. PostInit runs after the add. Making the table current and Net the
        // current layer is what the replicate command acts on.
        CProjectDoc* doc = OpenDoc(SaveProject("source.qs5", 10));
        CUserTable proto;
        proto.SetIDLongName("Doubled Paid");
        proto.SetIDShortName("DblPd");
        proto.SetFormula(CStringStack({"Paid Loss * 2"}), CStringStack({"DO101000001", "*", "2"}));
        QSID id = 0;
        EXPECT_EQ(doc->GetProject()->AddNewFormulaObject(proto, 2, 0, qsk::kNodeUserInput, true, id), 0);
        doc->GetProject()->PostInit();
        doc->m_nCurrentObjectId = id;
        doc->m_nCurrentLayer = NET;
        m_tableId = id;
        return doc;
    }
    static std::function<void(CReplicateDlg&)> Answer(int batch, const QString& name, const QString& shortName,
                                                      std::vector<int> rows = {}) {
        // The values are captured by value, so the returned function still works after Answer
        // returns. A nonzero batch checks the batch radio button. A non-empty rows list replaces
        // the preselection in the project list before the names are typed and OK is pressed.
        return [=](CReplicateDlg& dlg) {
            if (batch) dynamic_cast<QRadioButton*>(dlg.GetDlgItem(CReplicateDlg::IDC_BATCH))->setChecked(true);
            if (!rows.empty()) {
                dlg.ProjectList()->clearSelection();
                for (int r : rows) dlg.ProjectList()->item(r)->setSelected(true);
            }
            dlg.SetDlgItemText(CReplicateDlg::IDC_NEW_NAME, name);
            dlg.SetDlgItemText(CReplicateDlg::IDC_NEW_SHORT_NAME, shortName);
            dlg.OnOK();
        };
    }
    // The copy in a project: its value at (0, 0) of Net, -1 when it is missing.
    static double CopyCell(CProject& p, const std::string& name) {
        QSID id = 0;
        if (p.GetIDFromName(name, id) != 0) return -1;
        double v = 0;
        std::uint8_t f = 0;
        CDataObject* d = p.FindDataObject(id, NET);
        if (!d || d->GetAt(0, 0, v, f) != 0 || !(f & CDataObject::CF_VALUE)) return -1;
        return v;
    }
    QSID m_tableId = 0;
};

TEST_F(ReplicateTest, BatchModeCopiesIntoEveryFileChosenAndSavesThem) {
    CProjectDoc* doc = SourceWithTable();
    const QString c = SaveProject("c.qs5", 3);
    const QString d = SaveProject("d.qs5", 4);
    m_chosen = {c, d};
    qs::fw::MessageBoxScript boxes;
    qs::fw::ModalScript script;
    // Batch mode gets its targets from the file chooser (m_chosen) instead of from the dialog's
    // project list.
    script.Then<CReplicateDlg>(Answer(1, "Twice Paid", "TwPd"));
    doc->OnCmdMsg(32933, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(script.AllHandled());
    EXPECT_EQ(m_chooserTitles, QStringList{"Replicate to file(s) | Replicate"});
    const QString log = StatusText();
    EXPECT_TRUE(log.contains("\tTable replicated to " + c + "\r\n\tSaved " + c)) << log.toStdString();
    EXPECT_TRUE(log.contains("\tTable replicated to " + d + "\r\n\tSaved " + d));
    EXPECT_TRUE(log.endsWith("\r\n Operation completed successfully.\r\n"));
    for (const auto& [path, paid] : {std::pair{c, 3.0}, std::pair{d, 4.0}}) {
        // Reopening from disk proves each copy was saved. The copy doubles each file's paid (0,0):
        // 3 gives 6 and 4 gives 8.
        auto reopened = qs::app::OpenProjectWithoutWindow(path);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(CopyCell(*reopened->GetProject(), "Twice Paid"), 2 * paid) << path.toStdString();
    }
    // The source keeps its table under its own name.
    EXPECT_EQ(CopyCell(*doc->GetProject(), "Doubled Paid"), 20);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ReplicateTest, EveryChosenOpenProjectReceivesTheCopy) {
    CProjectDoc* doc = SourceWithTable();
    CProjectDoc* c = OpenDoc(SaveProject("c.qs5", 3));
    CProjectDoc* d = OpenDoc(SaveProject("d.qs5", 4));
    qs::fw::MessageBoxScript boxes;
    qs::fw::ModalScript script;
    script.Then<CReplicateDlg>([](CReplicateDlg& dlg) {
        // The source project is preselected.
        ASSERT_EQ(dlg.ProjectList()->count(), 3);
        EXPECT_TRUE(dlg.ProjectList()->item(0)->isSelected());
        EXPECT_FALSE(dlg.ProjectList()->item(1)->isSelected());
        EXPECT_EQ(dlg.GetDlgItemText(CReplicateDlg::IDC_NEW_NAME), "Doubled Paid");
        Answer(0, "Twice Paid", "TwPd", {1, 2})(dlg);
    });
    doc->OnCmdMsg(32933, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(CopyCell(*c->GetProject(), "Twice Paid"), 6);
    EXPECT_EQ(CopyCell(*d->GetProject(), "Twice Paid"), 8);
    // Open targets are changed in memory and left modified.
    EXPECT_TRUE(c->IsModified());
    // The source gets no copy under the new name.
    EXPECT_EQ(CopyCell(*doc->GetProject(), "Twice Paid"), -1);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ReplicateTest, ATakenAbbreviationBringsTheDialogBackWithTheConflict) {
    CProjectDoc* doc = SourceWithTable();
    CProjectDoc* c = OpenDoc(SaveProject("c.qs5", 3));
    // The target already has a table abbreviated "TwPd".
    CUserTable taken;
    taken.SetIDLongName("Taken");
    taken.SetIDShortName("TwPd");
    QSID takenId = 0;
    ASSERT_EQ(c->GetProject()->AddNewFormulaObject(taken, 2, 0, qsk::kNodeUserInput, true, takenId), 0);
    qs::fw::MessageBoxScript boxes;
    qs::fw::ModalScript script;
    QList<int> secondSelection;
    // The first answer targets c with a short name c already uses. The dialog then comes back, and
    // the second step records its selection before cancelling.
    script.Then<CReplicateDlg>(Answer(0, "Taken", "TwPd", {1}))
        .Then<CReplicateDlg>([&](CReplicateDlg& dlg) {
            for (int r = 0; r < dlg.ProjectList()->count(); ++r)
                if (dlg.ProjectList()->item(r)->isSelected()) secondSelection << r;
            dlg.OnCancel();
        });
    doc->OnCmdMsg(32933, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(script.AllHandled());
    // The second dialog keeps the earlier choice of row 1.
    EXPECT_EQ(secondSelection, QList<int>{1});
    const QString log = StatusText();
    // The abbreviated name is tested first.
    EXPECT_TRUE(log.contains("TwPd found in \r\nc.qs5\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains(QString("NAME: Taken\r\nABBREVIATED NAME: TwPd\r\n\r\nconflicts with \r\n\r\nTABLE ID: %1 \r\n"
                                     "NAME: Taken\r\nABBREVIATED NAME: TwPd\r\n")
                                 .arg(GetIDIndex(takenId))));
    EXPECT_TRUE(log.contains("\r\n The name exists  in one or more files!"));
    // After the refusal, no object exists at the id built from the taken table's index plus one.
    EXPECT_FALSE(c->GetProject()->IDExists(MakeID(2, 1, 0, 0, GetIDIndex(takenId) + 1)));  // nothing copied
}

TEST_F(ReplicateTest, SystemTablesAreRefused) {
    CProjectDoc* doc = SourceWithTable();
    qs::fw::MessageBoxScript boxes;
    // The current object is now the paid loss itself. No modal script is set, so the command must
    // refuse with one box and show no dialog.
    doc->m_nCurrentObjectId = kPaidLoss;
    doc->OnCmdMsg(32933, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Only user defined tables and graphs can be replicated.");
}

}  // namespace
