// The import server as a client meets it: gdbus, a separate process on the
// private session bus, calls the running program's
// "org.quillstone.Quillstone_Automation" methods on project files. The
// import action question is answered by the test (ModalScript) while the
// client waits. Every result and every line of the script log is checked;
// failures lose nothing, least of all a project the user has open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <filesystem>

#include <sys/stat.h>

#include "CDocTemplate.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CompoundFile.h"
#include "navigator/CPrjListView.h"
#include "navigator/CTreeFrame.h"
#include "InstalledWorkstation.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "automation/CImportActionDlg.h"
#include "automation/ImportAutomationLog.h"
#include "AutomationObject.h"

namespace {

constexpr char kService[] = "org.quillstone.Quillstone_Automation";
constexpr char kPath[] = "/org/quillstone/Application";

struct Reply {
    int exitCode = -1;
    QString out;  // gdbus's text of the result tuple
    QString err;
};

// One call as a shell script makes it; the program's event loop turns while
// the client waits, so the call (and any question it asks) is served.
Reply Gdbus(const QString& method, const QStringList& args, const QString& interface = kService) {
    QProcess client;
    QStringList all{"call", "--session", "--dest", kService, "--object-path", kPath, "--method",
                    interface + u'.' + method, "--"};
    all += args;
    client.start(QStringLiteral("gdbus"), all);
    EXPECT_TRUE(client.waitForStarted(10000)) << "gdbus is missing (scripts/setup installs libglib2.0-bin)";
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.state() == QProcess::NotRunning; }, 60000));
    Reply reply;
    reply.exitCode = client.exitCode();
    reply.out = QString::fromUtf8(client.readAllStandardOutput()).trimmed();
    reply.err = QString::fromUtf8(client.readAllStandardError()).trimmed();
    return reply;
}

QString Quoted(const QString& text) {
    QString q = text;
    q.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + q + u'\'';
}

// The structure of the test projects: 5 annual exposure periods from 2015,
// 5 annual ages from 12 months, no all-prior row, Gross and Assumed calculated.
// Typed, as a script that starts the program must pass them: gdbus asks for
// the argument types for only three seconds and otherwise sends 32-bit
// integers.
QStringList Structure(int exposures = 5, int ages = 5) {
    QStringList values{QString::number(exposures), "12", "2015", "1", QString::number(ages), "12", "12", "0", "2", "5"};
    for (QString& value : values) value.prepend(QStringLiteral("int16 "));
    return values;
}

struct Opened {
    int handle = 0;
    QString structure;  // the structure argument as it came back
    int outcome = 0;
    QString error;      // a dispatch exception's text
};

Opened OpenFile(const QString& path, const QStringList& structure = Structure(), bool append = false,
                const QString& structureArgument = "<@ai [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]>") {
    const Reply r = Gdbus("OpenFile", structure + QStringList{Quoted(path), structureArgument, append ? "true" : "false"});
    Opened o;
    if (r.exitCode != 0) {
        o.error = r.err;
        return o;
    }
    static const QRegularExpression shape(QStringLiteral("^\\((-?\\d+), <(.*)>, (-?\\d+)\\)$"));
    const QRegularExpressionMatch m = shape.match(r.out);
    EXPECT_TRUE(m.hasMatch()) << r.out.toStdString();
    o.handle = m.captured(1).toInt();
    o.structure = m.captured(2);
    o.outcome = m.captured(3).toInt();
    return o;
}

int IntResult(const Reply& r) {
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    static const QRegularExpression shape(QStringLiteral("^\\((-?\\d+),\\)$"));
    const QRegularExpressionMatch m = shape.match(r.out);
    EXPECT_TRUE(m.hasMatch()) << r.out.toStdString();
    return m.captured(1).toInt();
}

bool BoolResult(const Reply& r) {
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out == "(true,)" || r.out == "(false,)") << r.out.toStdString();
    return r.out == "(true,)";
}

int PutData(int doc, const QString& table, const QString& layer, const QString& data) {
    return IntResult(Gdbus("PutData", {QString::number(doc), "'input.dat'", Quoted(layer), Quoted(table), data, "false"}));
}
bool SaveDocument(int doc, const QString& path = QString()) {
    return BoolResult(Gdbus("SaveDocument", {QString::number(doc), Quoted(path)}));
}
bool CloseProjectDocument(int doc) { return BoolResult(Gdbus("CloseProjectDocument", {QString::number(doc)})); }

// The import action question answered by the user: an action's radio
// (0 none), the apply-to-all box, then one of the three buttons.
qs::fw::ModalScript& Answer(qs::fw::ModalScript& script, int radio, int button, bool applyToAll = false,
                            QString* message = nullptr) {
    script.Then<CImportActionDlg>([=](CImportActionDlg& d) {
        if (message) *message = d.GetDlgItemText(CImportActionDlg::IDC_MESSAGE);
        if (radio) static_cast<QAbstractButton*>(d.GetDlgItem(radio))->click();
        if (applyToAll) static_cast<QAbstractButton*>(d.GetDlgItem(CImportActionDlg::IDC_APPLY_TO_ALL))->click();
        static_cast<QAbstractButton*>(d.GetDlgItem(button))->click();
    });
    return script;
}

class ImportServerTest : public qs::test::StartedAppTest {
protected:
    void SetUp() override {
        Start("imp");
        ASSERT_TRUE(app->m_standaloneServer.IsRegistered());
        dir = QString::fromStdString(qs::test::MakeTempDir("files"));
        std::filesystem::remove(qs::app::DefaultScriptLogPath());
    }

    // The texts of the script log's lines, without their time stamps.
    QStringList LogLines() const {
        const QString text = QString::fromStdString(qs::test::ReadFile(qs::app::DefaultScriptLogPath()));
        QStringList lines;
        for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype at = line.indexOf(QStringLiteral("  "));
            lines << (at < 0 ? line : line.mid(at + 2));
        }
        return lines;
    }

    CProjectDoc* OpenDoc(const QString& path) const {
        const QString full = QFileInfo(path).absoluteFilePath();
        for (CDocument* d : app->m_pProjectTemplate->Documents())
            if (QFileInfo(d->GetPathName()).absoluteFilePath() == full) return static_cast<CProjectDoc*>(d);
        return nullptr;
    }
    std::size_t OpenCount() const { return app->m_pProjectTemplate->Documents().size(); }

    // Row of Paid Loss in a layer (blank cells read as -1).
    static std::vector<double> Row(CProjectDoc& doc, int row, const char* layer = "Net", const char* table = "Paid Loss") {
        CProject* p = doc.GetProject();
        QSID id = 0;
        EXPECT_EQ(p->GetIDFromName(table, id), 0);
        unsigned short l = 1;
        for (unsigned short i = 1; i <= 5; ++i) {
            std::string name;
            p->GetNameLayer(name, i);
            if (name == layer) l = i;
        }
        CDataObject* d = p->FindDataObject(id, l);
        std::uint16_t rows = 0, cols = 0, len = 0;
        d->GetMaxRowsCols(rows, cols);
        d->GetNumColsInRow(std::uint16_t(row), len);
        std::vector<double> values;
        for (int c = 0; c < len; ++c) {
            const std::size_t i = std::size_t(row) * cols + c;
            values.push_back(d->Flags()[i] & CDataObject::CF_VALUE ? d->Values()[i] : -1);
        }
        return values;
    }
    // The saved file's row, read as the user would open it.
    std::vector<double> SavedRow(const QString& path, int row, const char* table = "Paid Loss") {
        auto* doc = static_cast<CProjectDoc*>(app->OpenDocumentFile(path));
        EXPECT_NE(doc, nullptr) << path.toStdString();
        if (doc == nullptr) return {};
        std::vector<double> values = Row(*doc, row, "Net", table);
        doc->m_bAutoDelete = TRUE;
        doc->OnCloseDocument();
        return values;
    }

    // A project file made through the server: Paid Loss Net row 0 = 1..5,
    // Paid ALAE Net row 0 = 7.
    void MakeFile(const QString& path) {
        const Opened o = OpenFile(path);
        ASSERT_GT(o.handle, 0) << o.error.toStdString();
        ASSERT_EQ(PutData(o.handle, "Paid Loss", "Net", "<[[1.0, 2, 3, 4, 5]]>"), 0);
        ASSERT_EQ(PutData(o.handle, "Paid ALAE", "Net", "<[7.0]>"), 0);
        ASSERT_TRUE(SaveDocument(o.handle, path));
        ASSERT_TRUE(CloseProjectDocument(o.handle));
    }

    QString dir;
};

TEST_F(ImportServerTest, AScriptCreatesAFilePutsTablesSavesAndClosesIt) {
    const QString path = dir + "/Auto Liability.qs5";
    const std::size_t before = OpenCount();
    const Opened o = OpenFile(path);
    ASSERT_GT(o.handle, 0) << o.error.toStdString();
    EXPECT_EQ(o.outcome, 1);
    EXPECT_EQ(OpenCount(), before + 1);
    // While the client holds a project, the program is not the user's.
    EXPECT_FALSE(app->m_bInteractive);

    EXPECT_EQ(PutData(o.handle, "Paid Loss", "Net", "<[[100.0, 150.0, 175.0], [110.0, 160.0]]>"), 0);
    EXPECT_EQ(PutData(o.handle, "Incurred Loss", "Net", "<[[200, 210]]>"), 0);  // integers are numbers too
    // A calculated layer, an unknown table, too many rows, and data that are no numbers.
    EXPECT_EQ(PutData(o.handle, "Paid Loss", "Gross", "<[[1.0]]>"), 6);
    EXPECT_EQ(PutData(o.handle, "No Such Table", "Net", "<[[1.0]]>"), 2);
    EXPECT_EQ(PutData(o.handle, "Paid Loss", "Net", "<[[1.0], [1.0], [1.0], [1.0], [1.0], [1.0]]>"), 5);
    EXPECT_EQ(PutData(o.handle, "Paid Loss", "Net", "<['a', 'b']>"), 1);
    // A new file is saved under the name the client opened it by.
    EXPECT_TRUE(SaveDocument(o.handle));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(CloseProjectDocument(o.handle));
    EXPECT_EQ(OpenCount(), before);
    EXPECT_TRUE(app->m_bInteractive);

    // The handle of a closed project names nothing any more.
    EXPECT_EQ(PutData(o.handle, "Paid Loss", "Net", "<[[1.0]]>"), -1);
    EXPECT_FALSE(SaveDocument(o.handle, path));
    EXPECT_FALSE(CloseProjectDocument(o.handle));

    const QString h = QString::number(o.handle);
    EXPECT_EQ(LogLines(), (QStringList{
                              "Error while inserting data for Paid Loss[Gross]",
                              "Error while inserting data for No Such Table[Net]",
                              "Error while inserting data for Paid Loss[Net]",
                              "Error while inserting data for Paid Loss[Net]: the data are no table of numbers",
                              "Error while inserting data for Paid Loss[Net]: no open document has the handle " + h,
                              "Error while saving: no open document has the handle " + h,
                              "Error while closing: no open document has the handle " + h,
                          }));
    EXPECT_EQ(SavedRow(path, 0), (std::vector<double>{100, 150, 175, -1, -1}));
    EXPECT_EQ(SavedRow(path, 1, "Incurred Loss"), (std::vector<double>{-1, -1, -1, -1}));
    EXPECT_EQ(SavedRow(path, 0, "Incurred Loss"), (std::vector<double>{200, 210, -1, -1, -1}));
}

TEST_F(ImportServerTest, EachImportActionOfTheQuestion) {
    struct Case {
        const char* name;
        int radio;  // 0: as the question comes (the stored action)
        bool append;
        const char* data;               // what the client puts into Paid Loss
        std::vector<double> paidLoss;   // row 0 after the import
        std::vector<double> paidAlae;   // row 0 of a table the import does not touch
    };
    const Case cases[] = {
        {"Add", CImportActionDlg::IDC_ADD, false, "<[[10.0, 10, 10, 10, 10]]>", {11, 12, 13, 14, 15}, {7, -1, -1, -1, -1}},
        {"Replace", CImportActionDlg::IDC_REPLACE, false, "<[[10.0, 10, 10, 10, 10]]>", {10, 10, 10, 10, 10}, {7, -1, -1, -1, -1}},
        {"Clear", CImportActionDlg::IDC_CLEAR_AND_REPLACE, false, "<[[10.0, 10, 10, 10, 10]]>", {10, 10, 10, 10, 10}, {-1, -1, -1, -1, -1}},
        // A new diagonal: one more period each way, only its cells written.
        {"Append", 0, true, "<[[10.0, 10, 10, 10, 10, 10]]>", {1, 2, 3, 4, 5, 10}, {7, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/" + c.name + ".qs5";
        MakeFile(path);
        Gdbus("QsImport_ResetQsImportAskDlg", {});
        qs::fw::ModalScript script;
        QString message;
        Answer(script, c.radio, CImportActionDlg::IDC_CONTINUE, false, &message);
        const Opened o = OpenFile(path, c.append ? Structure(6, 6) : Structure(), c.append);
        ASSERT_GT(o.handle, 0) << o.error.toStdString();
        EXPECT_EQ(o.outcome, 1);
        ASSERT_EQ(script.Dialogs().size(), 1u);
        EXPECT_EQ(script.Dialogs()[0].title, "Importing from Zoltravane");
        EXPECT_EQ(message, QString::fromLatin1(c.name) + ".qs5\nFile already exists.");
        EXPECT_EQ(PutData(o.handle, "Paid Loss", "Net", c.data), 0);
        EXPECT_TRUE(SaveDocument(o.handle));
        EXPECT_TRUE(CloseProjectDocument(o.handle));
        EXPECT_EQ(SavedRow(path, 0), c.paidLoss);
        EXPECT_EQ(SavedRow(path, 0, "Paid ALAE"), c.paidAlae);
    }
    EXPECT_EQ(LogLines(), QStringList{});
}

// Skip, Cancel and a structure that does not fit leave a project the user
// has open exactly as it was: open, changed, unsaved. Clear File & Replace
// and Append Diagonal check the structure before they touch anything.
TEST_F(ImportServerTest, RefusalsLeaveTheUsersOpenProjectAlone) {
    const QString path = dir + "/Open.qs5";
    MakeFile(path);
    auto* doc = static_cast<CProjectDoc*>(app->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    // The user's unsaved edit.
    ASSERT_EQ(doc->GetProject()->SetDataToObject("", "Net", "Paid Loss", {{99}}, 0, false, false), 0);
    doc->SetModifiedFlag(TRUE);
    const std::size_t open = OpenCount();

    struct Case {
        const char* name;
        int radio;
        int button;
        bool append;
        QStringList structure;
        int outcome;
        QString structureBack;
        QString log;
    };
    const QString real = "[5, 12, 2015, 1, 5, 12, 12, 0, 2, 5]";
    const Case cases[] = {
        {"skip", 0, CImportActionDlg::IDC_SKIP_FILE, false, Structure(), 2, "", "Import skipped: " + path},
        {"cancel", 0, CImportActionDlg::IDC_CANCEL_IMPORT, false, Structure(), 3, "", "Import cancelled: " + path},
        {"close box", 0, 0, false, Structure(), 3, "", "Import cancelled: " + path},
        {"clear, other structure", CImportActionDlg::IDC_CLEAR_AND_REPLACE, CImportActionDlg::IDC_CONTINUE, false,
         Structure(6), 1, real,
         "The structure of " + path + " does not match the structure of the imported data."},
        // The structure an appended diagonal would give comes back.
        {"append, other structure", 0, CImportActionDlg::IDC_CONTINUE, true, Structure(), 1,
         "[6, 12, 2015, 1, 6, 12, 12, 0, 2, 5]",
         "The structure of " + path + " does not match the structure of the imported data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(qs::app::DefaultScriptLogPath());
        Gdbus("QsImport_ResetQsImportAskDlg", {});
        qs::fw::ModalScript script;
        if (c.button)
            Answer(script, c.radio, c.button);
        else
            script.Then([](QDialog& d) { d.close(); });
        const Opened o = OpenFile(path, c.structure, c.append);
        EXPECT_EQ(o.handle, -1) << o.error.toStdString();
        EXPECT_EQ(o.outcome, c.outcome);
        if (!c.structureBack.isEmpty()) {
            EXPECT_EQ(o.structure, c.structureBack);
        }
        EXPECT_EQ(LogLines(), QStringList{c.log});
        ASSERT_EQ(OpenDoc(path), doc);
        EXPECT_EQ(OpenCount(), open);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(Row(*doc, 0), (std::vector<double>{99, 2, 3, 4, 5}));
        EXPECT_EQ(Row(*doc, 0, "Net", "Paid ALAE"), (std::vector<double>{7, -1, -1, -1, -1}));
    }
    // The question is gone; the user's program is the user's again.
    EXPECT_TRUE(app->m_bInteractive);

    // Continue on the user's project: the client works in it and lets it go;
    // the project stays open for the user.
    Gdbus("QsImport_ResetQsImportAskDlg", {});
    qs::fw::ModalScript script;
    Answer(script, CImportActionDlg::IDC_REPLACE, CImportActionDlg::IDC_CONTINUE);
    const Opened o = OpenFile(path);
    ASSERT_GT(o.handle, 0);
    EXPECT_EQ(PutData(o.handle, "Paid Loss", "Net", "<[[0.0, 0.0, 3.5]]>"), 0);
    EXPECT_TRUE(CloseProjectDocument(o.handle));
    ASSERT_EQ(OpenDoc(path), doc);
    EXPECT_EQ(Row(*doc, 0), (std::vector<double>{0, 0, 3.5, 4, 5}));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(app->m_bInteractive);
}

// A project the server opened itself and that does not fit is closed again
// without a trace; the file on disk is untouched.
TEST_F(ImportServerTest, AFileThatDoesNotFitIsClosedUntouched) {
    const QString path = dir + "/Closed.qs5";
    MakeFile(path);
    const std::string bytes = qs::test::ReadFile(path.toStdString());
    const std::size_t open = OpenCount();
    qs::fw::ModalScript script;
    Answer(script, CImportActionDlg::IDC_CLEAR_AND_REPLACE, CImportActionDlg::IDC_CONTINUE);
    const Opened o = OpenFile(path, Structure(5, 6));
    EXPECT_EQ(o.handle, -1);
    EXPECT_EQ(o.structure, "[5, 12, 2015, 1, 5, 12, 12, 0, 2, 5]");
    EXPECT_EQ(OpenCount(), open);
    EXPECT_EQ(qs::test::ReadFile(path.toStdString()), bytes);
    EXPECT_EQ(SavedRow(path, 0), (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST_F(ImportServerTest, BadPathsDamagedFilesAndBadStructureArguments) {
    // Paths: the newest extension in any case, and a folder.
    struct PathCase {
        QString path;
        bool accepted;
    };
    const PathCase paths[] = {
        {dir + "/upper.QS5", true}, {dir + "/old.qs4", false}, {"relative.qs5", false}, {"", false}, {dir + "/x.qs", false}};
    QStringList expected;
    for (const PathCase& c : paths) {
        const Opened o = OpenFile(c.path);
        EXPECT_EQ(o.handle > 0, c.accepted) << c.path.toStdString();
        EXPECT_EQ(o.outcome, 1);
        if (o.handle > 0) {
            EXPECT_TRUE(CloseProjectDocument(o.handle));
        }
        if (!c.accepted)
            expected << "Cannot import into \"" + c.path + "\": the path must name a project file ending \".qs5\".";
    }
    EXPECT_EQ(LogLines(), expected);

    // A damaged file is reported and left as it is; the user's project stays open.
    const QString user = dir + "/User.qs5";
    MakeFile(user);
    auto* doc = static_cast<CProjectDoc*>(app->OpenDocumentFile(user));
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(TRUE);
    const QString damaged = dir + "/Damaged.qs5";
    qs::test::WriteFile(damaged.toStdString(), std::string(4096, 'x'));
    std::filesystem::remove(qs::app::DefaultScriptLogPath());
    const std::size_t open = OpenCount();
    qs::fw::ModalScript noQuestion;
    const Opened o = OpenFile(damaged);
    EXPECT_EQ(o.handle, -1);
    EXPECT_EQ(o.outcome, 1);
    EXPECT_TRUE(noQuestion.Dialogs().empty());
    EXPECT_EQ(LogLines(),
              QStringList{"Unable to open file for import: " + damaged + ". This is not a Quillstone project file."});
    EXPECT_EQ(qs::test::ReadFile(damaged.toStdString()), std::string(4096, 'x'));
    EXPECT_EQ(OpenCount(), open);
    // A project file with no project in it says so, as File > Open does.
    const QString empty = dir + "/Empty.qs5";
    {
        CompoundFile file;
        ASSERT_EQ(file.Create(empty.toStdString()), CompoundFile::OpenResult::Ok);
        ASSERT_TRUE(file.WriteStream("QS1", {}));
        ASSERT_TRUE(file.Commit());
    }
    const std::string emptyBytes = qs::test::ReadFile(empty.toStdString());
    std::filesystem::remove(qs::app::DefaultScriptLogPath());
    EXPECT_EQ(OpenFile(empty).handle, -1);
    EXPECT_EQ(LogLines(), QStringList{"Unable to open file for import: " + empty + ". The file holds no project."});
    EXPECT_EQ(qs::test::ReadFile(empty.toStdString()), emptyBytes);
    EXPECT_EQ(OpenCount(), open);
    EXPECT_EQ(OpenDoc(user), doc);
    EXPECT_TRUE(doc->IsModified());

    // The structure argument is checked when the structure must come back.
    struct ArgumentCase {
        const char* argument;
        QString error;  // empty: accepted
    };
    const ArgumentCase arguments[] = {
        {"<@ai [0, 0, 0, 0, 0, 0, 0, 0, 0]>", "1003: Wrong number of elements."},
        {"<@aai [[0]]>", "1002: Type Mismatch in Parameter. Pass a one-dimensional array"},
        {"<@an [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]>", "1001: Type Mismatch in Parameter. Pass long Array"},
        {"<'text'>", "1001: Type Mismatch in Parameter. Pass long Array"},
    };
    for (const ArgumentCase& c : arguments) {
        SCOPED_TRACE(c.argument);
        qs::fw::ModalScript script;
        Answer(script, 0, CImportActionDlg::IDC_CONTINUE);
        const Opened mismatch = OpenFile(user, Structure(7), false, c.argument);
        EXPECT_TRUE(mismatch.error.contains("org.quillstone.Automation.Exception")) << mismatch.error.toStdString();
        EXPECT_TRUE(mismatch.error.contains(c.error)) << mismatch.error.toStdString();
        EXPECT_EQ(OpenDoc(user), doc);
    }
    // With a fitting structure the argument is not needed.
    qs::fw::ModalScript script;
    Answer(script, 0, CImportActionDlg::IDC_CONTINUE);
    const Opened fits = OpenFile(user, Structure(), false, "<'text'>");
    EXPECT_GT(fits.handle, 0);
    EXPECT_TRUE(CloseProjectDocument(fits.handle));
    EXPECT_EQ(OpenDoc(user), doc);
}

// Apply-to-all: the next files are not asked about; the client's append
// still forces Append Diagonal; Reset brings Add back.
TEST_F(ImportServerTest, ApplyToAllAndReset) {
    const QString a = dir + "/A.qs5", b = dir + "/B.qs5", c = dir + "/C.qs5";
    MakeFile(a);
    MakeFile(b);
    MakeFile(c);
    {
        qs::fw::ModalScript script;
        Answer(script, CImportActionDlg::IDC_REPLACE, CImportActionDlg::IDC_CONTINUE, true);
        const Opened o = OpenFile(a);
        ASSERT_GT(o.handle, 0);
        EXPECT_EQ(PutData(o.handle, "Paid Loss", "Net", "<[[10.0]]>"), 0);
        EXPECT_TRUE(CloseProjectDocument(o.handle));
    }
    {
        qs::fw::ModalScript none;
        const Opened o = OpenFile(b);
        ASSERT_GT(o.handle, 0);
        EXPECT_TRUE(none.Dialogs().empty());
        EXPECT_EQ(PutData(o.handle, "Paid Loss", "Net", "<[[10.0]]>"), 0);  // replaced, not added
        EXPECT_TRUE(SaveDocument(o.handle));
        EXPECT_TRUE(CloseProjectDocument(o.handle));
        EXPECT_EQ(SavedRow(b, 0), (std::vector<double>{10, 2, 3, 4, 5}));

        const Opened appended = OpenFile(c, Structure(6, 6), true);
        ASSERT_GT(appended.handle, 0);
        EXPECT_TRUE(none.Dialogs().empty());
        EXPECT_TRUE(CloseProjectDocument(appended.handle));
    }
    // Reset sets Add again; apply-to-all still holds, so nobody is asked.
    EXPECT_EQ(Gdbus("QsImport_ResetQsImportAskDlg", {}).out, "()");
    qs::fw::ModalScript none;
    const Opened o = OpenFile(b);
    ASSERT_GT(o.handle, 0);
    EXPECT_TRUE(none.Dialogs().empty());
    EXPECT_EQ(PutData(o.handle, "Paid Loss", "Net", "<[[1.0]]>"), 0);
    EXPECT_TRUE(SaveDocument(o.handle));
    EXPECT_TRUE(CloseProjectDocument(o.handle));
    EXPECT_EQ(SavedRow(b, 0), (std::vector<double>{11, 2, 3, 4, 5}));
    EXPECT_EQ(LogLines(), QStringList{});
}

// A file of an older generation is found and saved as the newest.
// A script fills a new project, saves it, fills more and saves again: the
// first save names the document's file, so the second writes that file
// again (it tried to create it anew beside its own lock, and failed).
TEST_F(ImportServerTest, ANewProjectIsSavedAgainAndAgain) {
    const QString path = dir + "/Twice.qs5";
    const Opened o = OpenFile(path);
    ASSERT_GT(o.handle, 0) << o.error.toStdString();
    ASSERT_EQ(PutData(o.handle, "Paid Loss", "Net", "<[[1.0, 2, 3]]>"), 0);
    EXPECT_TRUE(SaveDocument(o.handle));
    ASSERT_EQ(PutData(o.handle, "Paid ALAE", "Net", "<[[7.0]]>"), 0);
    EXPECT_TRUE(SaveDocument(o.handle));
    ASSERT_EQ(PutData(o.handle, "Paid ALAE", "Net", "<[[0.0, 8.0]]>"), 0);  // added to what is there
    EXPECT_TRUE(SaveDocument(o.handle, path));
    EXPECT_TRUE(CloseProjectDocument(o.handle));
    EXPECT_EQ(LogLines(), QStringList());
    EXPECT_EQ(SavedRow(path, 0), (std::vector<double>{1, 2, 3, -1, -1}));
    EXPECT_EQ(SavedRow(path, 0, "Paid ALAE"), (std::vector<double>{7, 8, -1, -1, -1}));
}

// What cannot become a project file is refused at OpenFile, before the
// client sends its data, and the log says why: a pipe, a folder or a missing
// folder at the path, a structure no project can have.
TEST_F(ImportServerTest, TargetsAndStructuresThatCannotMakeAFileAreRefusedAtOnce) {
    const QString pipe = dir + "/Pipe.qs5", folder = dir + "/Folder.qs5", missing = dir + "/none/Missing.qs5";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString fresh = dir + "/Fresh.qs5";
    const auto with = [](int index, const char* value) {
        QStringList s = Structure();
        s[index] = QStringLiteral("int16 ") + QLatin1String(value);
        return s;
    };
    const QString unable = "Unable to create file for import: " + fresh + ": ";
    const struct {
        QString path;
        QStringList structure;
        QString log;
    } cases[] = {
        {pipe, Structure(), "Cannot import into \"" + pipe + "\": it is not a regular file."},
        {folder, Structure(), "Cannot import into \"" + folder + "\": it is a folder."},
        {missing, Structure(), "Cannot import into \"" + missing + "\": its folder does not exist."},
        {fresh, with(0, "0"), unable + "the number of exposure periods (0) must be 1 to 999."},
        {fresh, with(0, "-5"), unable + "the number of exposure periods (-5) must be 1 to 999."},
        {fresh, with(1, "0"), unable + "the exposure period length (0) must be 1, 3, 6 or 12 months."},
        {fresh, with(5, "0"), unable + "the development period length (0) must be 1, 3, 6 or 12 months."},
        {fresh, with(7, "7"), unable + "the all-prior flag (7) must be 0 or 1."},
        {fresh, with(4, "2"), unable + "Invalid number of development periods!"},
    };
    const std::size_t open = OpenCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log.toStdString());
        std::filesystem::remove(qs::app::DefaultScriptLogPath());
        qs::fw::ModalScript noQuestion;
        const Opened o = OpenFile(c.path, c.structure);
        EXPECT_EQ(o.handle, -1) << o.error.toStdString();
        EXPECT_EQ(o.outcome, 1);
        EXPECT_TRUE(noQuestion.Dialogs().empty());
        EXPECT_EQ(LogLines(), QStringList{c.log});
        EXPECT_EQ(OpenCount(), open);
        EXPECT_TRUE(app->m_bInteractive);
    }
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_FALSE(QFileInfo::exists(dir + "/none"));
}

TEST_F(ImportServerTest, AnOlderGenerationIsSavedAsTheNewest) {
    const QString newest = dir + "/Gen.qs5", older = dir + "/Gen.qs4";
    MakeFile(newest);
    ASSERT_TRUE(QFile::rename(newest, older));
    qs::fw::ModalScript script;
    Answer(script, CImportActionDlg::IDC_REPLACE, CImportActionDlg::IDC_CONTINUE);
    const Opened o = OpenFile(newest);
    ASSERT_GT(o.handle, 0);
    EXPECT_EQ(PutData(o.handle, "Paid Loss", "Net", "<[[8.0]]>"), 0);
    EXPECT_TRUE(SaveDocument(o.handle));
    EXPECT_TRUE(CloseProjectDocument(o.handle));
    EXPECT_TRUE(QFileInfo::exists(newest));
    EXPECT_EQ(SavedRow(newest, 0), (std::vector<double>{8, 2, 3, 4, 5}));
}

TEST_F(ImportServerTest, TheInterfaceDescribesItsMethodsInDispatchOrder) {
    QProcess client;
    client.start("gdbus", {"introspect", "--session", "--dest", kService, "--object-path", kPath});
    ASSERT_TRUE(client.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() == QProcess::NotRunning; }, 30000));
    const QString text = QString::fromUtf8(client.readAllStandardOutput());
    const qsizetype at = text.indexOf("interface org.quillstone.Quillstone_Automation");
    ASSERT_GE(at, 0) << text.toStdString();
    const QString methods = text.mid(at);
    qsizetype last = -1;
    for (const char* name : {"ShowServerWindow(", "OpenFile(", "PutData(", "SaveDocument(",
                             "QsImport_ResetQsImportAskDlg(", "CloseProjectDocument("}) {
        const qsizetype here = methods.indexOf(name);
        EXPECT_GT(here, last) << name;
        last = here;
    }
    EXPECT_TRUE(methods.contains("in  n exposureCount")) << methods.toStdString();
    EXPECT_TRUE(methods.contains("in  v structure")) << methods.toStdString();
    EXPECT_TRUE(methods.contains("out v structureOut")) << methods.toStdString();
    EXPECT_TRUE(methods.contains("in  v data")) << methods.toStdString();
}

// The late-bound interface reaches the same methods by name, in the same order.
TEST_F(ImportServerTest, LateBoundCallsReachTheSameMethods) {
    const Reply id = Gdbus("GetDispatchId", {"'OpenFile'"}, "org.quillstone.Automation");
    EXPECT_EQ(IntResult(id), 2);
    EXPECT_EQ(IntResult(Gdbus("GetDispatchId", {"'CloseProjectDocument'"}, "org.quillstone.Automation")), 6);

    qs::automation::AutomationObject& object = app->m_standaloneServer.Server()->Object();
    const QString path = dir + "/Late.qs5";
    QVariantList args{5, 12, 2015, 1, 5, 12, 12, 0, 2, 5, path, QVariant::fromValue(QList<int>(10, 0)), 0, false};
    QString error;
    const QVariant handle = object.CallLocal("OpenFile", args, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_GT(handle.toInt(), 0);
    EXPECT_EQ(args[12].toInt(), 1);
    QVariantList put{handle, "x", "Net", "Paid Loss", QVariant::fromValue(QVariantList{1.0, 2.0}), false};
    EXPECT_EQ(object.CallLocal("PutData", put, &error).toInt(), 0);

    // A structure that does not fit comes back by reference; a short array raises.
    qs::fw::ModalScript script;
    Answer(script, 0, CImportActionDlg::IDC_CONTINUE);
    Answer(script, 0, CImportActionDlg::IDC_CONTINUE);
    const QString other = dir + "/Other.qs5";
    MakeFile(other);
    QVariantList mismatch{7, 12, 2015, 1, 5, 12, 12, 0, 2, 5, other, QVariant::fromValue(QList<int>(10, 0)), 0, false};
    EXPECT_EQ(object.CallLocal("OpenFile", mismatch, &error).toInt(), -1);
    EXPECT_EQ(mismatch[11].value<QList<int>>(), (QList<int>{5, 12, 2015, 1, 5, 12, 12, 0, 2, 5}));
    QVariantList shortArray = mismatch;
    shortArray[11] = QVariant::fromValue(QList<int>(9, 0));
    object.CallLocal("OpenFile", shortArray, &error);
    EXPECT_EQ(error, "1003: Wrong number of elements.");
    QVariantList close{handle};
    EXPECT_TRUE(object.CallLocal("CloseProjectDocument", close, &error).toBool());
}

TEST_F(ImportServerTest, ShowServerWindowShowsAndHidesTheMainWindow) {
    EXPECT_TRUE(BoolResult(Gdbus("ShowServerWindow", {"false"})));
    EXPECT_FALSE(app->MainFrame()->isVisible());
    EXPECT_TRUE(BoolResult(Gdbus("ShowServerWindow", {"true"})));
    EXPECT_TRUE(app->MainFrame()->isVisible());
}

// The program the first call started (hidden, never shown yet) makes a
// project: its navigator is placed in a client area that has no size yet.
// Shown, the window lays the navigator out again, as high as the client
// area and wide enough to read, listing the new project's tables.
class HiddenImportServerTest : public ImportServerTest {
protected:
    void SetUp() override {
        Start("imp-hidden", {QStringLiteral("/Automation")});
        ASSERT_TRUE(app->m_standaloneServer.IsRegistered());
        ASSERT_FALSE(app->MainFrame()->isVisible());
        // The user's navigator shows only tables with data; a new project
        // lists all its tables all the same.
        qs::app::Settings().viewDataOnly = 1;
        dir = QString::fromStdString(qs::test::MakeTempDir("files"));
    }
};

TEST_F(HiddenImportServerTest, ANewProjectsNavigatorFillsTheWindowOnceItIsShown) {
    const Opened made = OpenFile(dir + "/hidden.qs5");
    ASSERT_GT(made.handle, 0) << made.error.toStdString();
    EXPECT_TRUE(BoolResult(Gdbus("ShowServerWindow", {"true"})));
    EXPECT_TRUE(app->MainFrame()->isVisible());
    CTreeFrame* navigator = app->Navigator().NavigatorFrame();
    ASSERT_NE(navigator, nullptr);
    QMdiSubWindow* sub = navigator->GetSubWindow();
    ASSERT_TRUE(sub != nullptr && sub->mdiArea() != nullptr);
    const QWidget* area = sub->mdiArea()->viewport();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return sub->height() >= area->height() && sub->width() >= std::min(520, area->width() / 2); }, 5000))
        << sub->width() << "x" << sub->height() << " in " << area->width() << "x" << area->height();
    ASSERT_NE(navigator->ListView(), nullptr);
    EXPECT_GT(navigator->ListView()->GetListCtrl().topLevelItemCount(), 0);
    EXPECT_TRUE(CloseProjectDocument(made.handle));
}

}  // namespace
