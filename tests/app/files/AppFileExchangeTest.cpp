// File > Import, File > Export and Convert PC5 Files from the menus of the
// running program: the installed sample exported to each format and read
// back into a new project that opens for editing with the same values.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <stdexcept>

#include "CDataObject.h"
#include "CDialog.h"
#include "CDocTemplate.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CInfoView.h"
#include "InstalledWorkstation.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "QsCommandIds.h"
#include "files/CConvertPC5Dlg.h"
#include "frames/CMainFrame.h"
#include "frames/StatusWindow.h"

using qs::fw::MessageBoxScript;
using qs::fw::ModalScript;

namespace {

// The id of the triangle every round compares. It is looked up on the NET layer, and the summary
// list stub below hands back the same id.
constexpr QSID kPaid = 101000001;

// This returns a handler that presses OK on the next modal dialog the script meets. The
// static_cast assumes that dialog is a CDialog.
ModalScript::Handler AcceptDialog() {
    return [](QDialog& d) { static_cast<CDialog&>(d).OnOK(); };
}

// This stands in for a user choosing a file: it points the dialog at the file's folder, types the
// bare name into the name field and accepts. The name field is found by its object name in the
// widget-based QFileDialog. The reference dynamic_cast throws std::bad_cast if the dialog met is
// not a file dialog.
ModalScript::Handler ChooseFile(const QString& path) {
    return [path](QDialog& d) {
        auto& dialog = dynamic_cast<QFileDialog&>(d);
        dialog.setDirectory(QFileInfo(path).absolutePath());
        dialog.findChild<QLineEdit*>("fileNameEdit")->setText(QFileInfo(path).fileName());
        d.accept();
    };
}

// Every value of the Net paid triangle.
std::vector<double> PaidValues(CProjectDoc* doc) {
    // The cells are flattened row by row, so a 2 by 3 triangle gives six entries: (0,0), (0,1),
    // (0,2), (1,0) and so on. Two triangles compare equal only when they have the same shape and
    // the same cells.
    std::vector<double> values;
    CDataObject* paid = doc->GetProject()->FindDataObject(kPaid, NET);
    std::uint16_t rows = 0, cols = 0;
    // This fills rows and cols. If both stay 0, the loops add nothing and the result is an empty
    // vector.
    paid->GetMaxRowsCols(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            double v = 0;
            std::uint8_t f = 0;
            paid->GetAt(r, c, v, f);
            // A cell without CF_VALUE becomes -1.0, so an empty cell and a cell holding 0 do not
            // compare equal.
            values.push_back((f & CDataObject::CF_VALUE) ? v : -1.0);
        }
    return values;
}

// Command sends WM_COMMAND to the main frame, as a menu choice would. StatusText gives an empty
// string while there is no status window, so the failure messages built from it stay valid.
class AppFileExchangeTest : public qs::test::StartedAppTest {
protected:
    void Command(UINT id) { app->MainFrame()->SendMessage(WM_COMMAND, id, 0); }
    QString StatusText() const {
        return qs::app::StatusWindowView() ? qs::app::StatusWindowView()->GetText() : QString();
    }
};

TEST_F(AppFileExchangeTest, MenusExportTheSampleToEachFormatAndImportItBack) {
    Start("exchange");
    const QString data = QString::fromStdString(layout.workingDirectory + "/data");
    // The sample is opened once. Its paid values are the expectation for every format's round
    // trip.
    auto* sample = dynamic_cast<CProjectDoc*>(app->OpenDocumentFile(data + "/sample.qs5"));
    ASSERT_NE(sample, nullptr);
    const std::vector<double> expected = PaidValues(sample);
    // Each entry pairs a file extension with the export command that writes it and the import
    // command that reads it back.
    const struct {
        const char* ext;
        UINT exportId;
        UINT importId;
    } formats[] = {{"wk1", qs::cmd::kExportLotus, qs::cmd::kImportLotus},
                   {"dat", qs::cmd::kExportEnhancedAscii, qs::cmd::kImportEnhancedAscii},
                   {"asc", qs::cmd::kExportAscii, qs::cmd::kImportAscii}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.ext);
        const QString ext = QString::fromLatin1(f.ext);
        // Export Active Open File: the sample (chosen again in the navigator,
        // after the last round opened its import), beside its file.
        ASSERT_EQ(app->OpenDocumentFile(data + "/sample.qs5"), sample);
        {
            ModalScript script;
            QString activeText;
            script.Then([&](QDialog& d) {
                // The text of control 1086 is read before OK is pressed, to check which file the
                // export names.
                activeText = static_cast<CDialog&>(d).GetDlgItemText(1086);
                static_cast<CDialog&>(d).OnOK();
            });
            MessageBoxScript boxes;
            Command(f.exportId);
            EXPECT_TRUE(script.AllHandled());
            EXPECT_EQ(activeText, QStringLiteral("Export sample.qs5"));
            EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join(" | ").toStdString();
        }
        const QString exported = data + "/sample." + ext;
        ASSERT_TRUE(QFileInfo::exists(exported)) << StatusText().toStdString();
        EXPECT_TRUE(StatusText().contains("File(s) successfully exported!")) << StatusText().toStdString();

        // Into a new project in a folder of its own, which then opens.
        const QString folder = QString::fromStdString(qs::test::MakeTempDir("back"));
        // For "wk1" this gives folder/fromwk1.wk1 and folder/fromwk1.qs5. The fresh folder keeps
        // the import's target apart from the sample and from the other rounds.
        const QString source = folder + "/from" + ext + "." + ext, target = folder + "/from" + ext + ".qs5";
        ASSERT_TRUE(QFile::rename(exported, source));
        {
            ModalScript script;
            // The import shows two dialogs in order: the first is accepted as it stands, then the
            // file chooser picks the renamed source.
            script.Then(AcceptDialog()).Then(ChooseFile(source));
            MessageBoxScript boxes;
            Command(f.importId);
            EXPECT_TRUE(script.AllHandled());
            EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join(" | ").toStdString();
        }
        EXPECT_TRUE(StatusText().contains("File(s) successfully imported!")) << StatusText().toStdString();
        if (ext == QLatin1String("dat")) {
            // An enhanced ASCII project keeps the name inside the file, the
            // open sample's: it is saved under it but not opened beside it.
            EXPECT_TRUE(StatusText().contains("sample.qs5 is not opened for editing")) << StatusText().toStdString();
            EXPECT_EQ(app->Files().FindOpenDocument(folder + "/sample.qs5", app->m_pProjectTemplate), nullptr);
            // This document lives on the stack, so auto-delete is turned off. It only reads the
            // saved file and is never opened for editing.
            CProjectDoc saved;
            saved.m_bAutoDelete = FALSE;
            ASSERT_TRUE(saved.OnOpenDocument(folder + "/sample.qs5"));
            EXPECT_EQ(PaidValues(&saved), expected);
            // This skips the open-for-editing check, which does not hold for this format.
            continue;
        }
        auto* imported =
            dynamic_cast<CProjectDoc*>(app->Files().FindOpenDocument(target, app->m_pProjectTemplate));
        ASSERT_NE(imported, nullptr) << "opened for editing";
        EXPECT_EQ(PaidValues(imported), expected);
    }
    // After every export and import has finished, no batch may still be counted as running.
    EXPECT_EQ(app->m_nBatchRunning, 0);
}

// The import's overwrite question through the menu: Skip leaves the
// existing project as it is.
TEST_F(AppFileExchangeTest, ImportAsksBeforeTouchingAnExistingProject) {
    Start("exchangeexisting");
    const QString folder = QString::fromStdString(qs::test::MakeTempDir("existing"));
    const QString data = QString::fromStdString(layout.workingDirectory + "/data");
    // Copying the sample to raa.qs5 makes the project that importing raa.wk1 would write already
    // exist, which brings up the overwrite question.
    ASSERT_TRUE(QFile::copy(data + "/sample.qs5", folder + "/raa.qs5"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(qs::test::DataDir() + "/exchange/raa.wk1"), folder + "/raa.wk1"));
    // These bytes are the reference that shows Skip left the file untouched.
    const std::string before = qs::test::ReadFile((folder + "/raa.qs5").toStdString());
    QString question;
    ModalScript script;
    // The third dialog is the overwrite question: its text is read from control 1172, then button
    // 1171 is clicked.
    script.Then(AcceptDialog()).Then(ChooseFile(folder + "/raa.wk1")).Then([&](QDialog& d) {
        question = static_cast<CDialog&>(d).GetDlgItemText(1172);
        qobject_cast<QPushButton*>(static_cast<CDialog&>(d).GetDlgItem(1171))->click();  // Skip File
    });
    Command(qs::cmd::kImportLotus);
    EXPECT_TRUE(script.AllHandled());
    // The question is the target's full path, a newline, then the fixed sentence.
    EXPECT_EQ(question, folder + "/raa.qs5\nFile already exists.");
    EXPECT_TRUE(qs::test::ReadFile((folder + "/raa.qs5").toStdString()) == before);
    EXPECT_TRUE(StatusText().contains("One or more files were skipped!")) << StatusText().toStdString();
}

TEST_F(AppFileExchangeTest, ConvertPC5FilesMakesAProjectAndOpensIt) {
    Start("convert");
    const QString folder = QString::fromStdString(qs::test::MakeTempDir("pc5"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(qs::test::DataDir() + "/exchange/raa.pc5"), folder + "/raa.pc5"));
    QString okText;
    ModalScript script;
    // The typed step presses OK on the convert dialog. The untyped step reads the file dialog's
    // Accept label before choosing the file.
    script.Then<CConvertPC5Dlg>([](CConvertPC5Dlg& d) { d.OnOK(); }).Then([&](QDialog& d) {
        okText = dynamic_cast<QFileDialog&>(d).labelText(QFileDialog::Accept);
        ChooseFile(folder + "/raa.pc5")(d);
    });
    MessageBoxScript boxes;
    Command(qs::cmd::kConvertPC5Files);
    EXPECT_TRUE(script.AllHandled());
    EXPECT_EQ(okText, "Convert");
    // The converted project is written beside the source as raa.qs5 and must be open for editing.
    auto* doc = dynamic_cast<CProjectDoc*>(app->Files().FindOpenDocument(folder + "/raa.qs5", app->m_pProjectTemplate));
    ASSERT_NE(doc, nullptr) << StatusText().toStdString();
    // front() is row 0, column 0 of the triangle.
    EXPECT_EQ(PaidValues(doc).front(), 5012.0);  // RAA 1981 at 12 months
}

// The scripting server's summary data: "done" only when the export ran; a
// list that cannot be had, or a batch that throws, is reported and never
// called done.
TEST_F(AppFileExchangeTest, SummaryDataIsDoneOnlyWhenItRan) {
    Start("summary");
    const QString data = QString::fromStdString(layout.workingDirectory + "/data");
    auto* doc = dynamic_cast<CProjectDoc*>(app->OpenDocumentFile(data + "/sample.qs5"));
    ASSERT_NE(doc, nullptr);
    // This reads the main frame's status text that is waiting to be shown.
    const auto pending = [this] { return app->MainFrame()->PendingStatusText(); };
    std::vector<QSID> ran;
    // The stub's cases: "missing" fails with no reason, "busy" fails with a reason, "empty"
    // succeeds with no ids, and any other name gives one table.
    app->Files().m_summaryExport.loadList = [](const QString& name, std::vector<QSID>& ids, QStringList& names,
                                               QString& why) {
        if (name == "missing") return false;
        if (name == "busy") {
            why = QStringLiteral("The summary export list [busy] could not be read: the database is busy.");
            return false;
        }
        if (name == "empty") return true;
        ids = {101000001};
        names = {"Paid Loss"};
        return true;
    };
    // ran keeps the ids of the last batch. The batch succeeds only for the export name "list", and
    // it throws when given no ids.
    app->Files().m_summaryExport.runBatch = [&](CProjectDoc&, const std::vector<QSID>& ids, const QStringList&,
                                        const QString& exportName, int) {
        if (ids.empty()) throw std::runtime_error("never");
        ran = ids;
        return exportName == "list";
    };
    app->MainFrame()->GetWidget()->show();  // failures are reported over a visible main window
    {
        MessageBoxScript boxes;
        EXPECT_TRUE(app->Files().GenerateSummaryData("list", doc));
        EXPECT_EQ(ran, std::vector<QSID>{101000001});
        EXPECT_EQ(pending(), "Summary data generation done.");
        EXPECT_EQ(boxes.Count(), 0u);
    }
    {
        MessageBoxScript boxes;
        // Only the pending text is checked here; the return value is not.
        app->Files().GenerateSummaryData("empty", doc);
        EXPECT_EQ(pending(), "No tables to export.");
    }
    // From here on, every batch throws. So "list" now fails inside the batch, while "missing" and
    // "busy" fail earlier, in loadList.
    app->Files().m_summaryExport.runBatch = [](CProjectDoc&, const std::vector<QSID>&, const QStringList&, const QString&,
                                       int) -> bool { throw std::runtime_error("the batch stopped"); };
    // The box says the run stopped and why: the list that is missing, or what stopped the batch.
    const std::pair<const char*, const char*> stops[] = {{"missing", "[missing] is not in the database."},
                                                         {"busy", "[busy] could not be read: the database is busy."},
                                                         {"list", "the batch stopped"}};
    for (const auto& [list, reason] : stops) {
        SCOPED_TRACE(list);
        MessageBoxScript boxes;
        EXPECT_FALSE(app->Files().GenerateSummaryData(list, doc));
        // Failing runs must not leave the "done" message pending.
        EXPECT_NE(pending(), "Summary data generation done.");
        ASSERT_EQ(boxes.Count(), 1u);
        // Each failure box starts with this fixed heading line, followed by the reason.
        EXPECT_TRUE(boxes.Last().text.startsWith("Error: Summary data generation abnormal termination!\n"));
        EXPECT_TRUE(boxes.Last().text.contains(QString::fromUtf8(reason))) << boxes.Last().text.toStdString();
    }
}

}  // namespace
