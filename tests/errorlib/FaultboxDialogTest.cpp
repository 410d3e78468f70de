// The error list dialog and the options applet, driven offscreen: modal
// dialogs are played by a ModalScript and message boxes answered by a
// MessageBoxScript.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CDebugOptionsDlg.h"
#include "CFaultbox.h"
#include "CFaultboxDll.h"
#include "CaptureStderr.h"
#include "FaultboxApi.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "QsEnvironment.h"
#include "QsProfile.h"
#include "SharedMessageOptions.h"
#include "TestEnvironment.h"

namespace {

// The profile file the options applet writes to. SetUp deletes it, so every test starts with no
// saved keys.
std::string Ini() { return qs::env::WindowsDirectory() + "/system.ini"; }

// Runs a shell command and collects its standard output in 512-byte pieces. If popen fails, it
// returns an empty string.
std::string Run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
    ::pclose(p);
    return out;
}

// With page greater than 0, -f and -l limit the text to that one page; with 0 the whole document
// is returned. The tool's error output is thrown away.
std::string PdfText(const std::string& pdf, int page = 0) {
    std::string range = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return Run("pdftotext -layout" + range + " '" + pdf + "' - 2>/dev/null");
}

int PdfPages(const std::string& pdf) {
    std::string info = Run("pdfinfo '" + pdf + "' 2>/dev/null");
    auto at = info.find("Pages:");
    // Returns the number after "Pages:" in pdfinfo's output, or -1 when that field is absent. stoi
    // skips the spaces before the number.
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

template <typename T>
T* Control(QWidget& dialog, int id) {
    // Dialog controls carry their numeric ID as their object name. A missing control is recorded
    // as a test failure, and nullptr is returned.
    T* control = dialog.findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

class FaultboxDialogs : public ::testing::Test {
protected:
    // The library instance is created once for the suite, with the error output it writes during
    // startup captured.
    static void SetUpTestSuite() {
        CaptureStderr quiet;
        ASSERT_NE(CFaultboxDll::Instance(), nullptr);
    }
    void SetUp() override {
        // Every test starts from the library's initial shared options, because several tests
        // change them.
        faultbox::InitialiseSharedMessageOptions(faultbox::SharedOptions());
        std::filesystem::remove(Ini());
    }

    // An error list the way a client hands it over.
    struct List {
        std::vector<std::string> texts;
        std::vector<const char*> pointers;
        FaultboxErrorList list{};
        explicit List(std::vector<std::string> t) : texts(std::move(t)) {
            for (const auto& s : texts) pointers.push_back(s.c_str());
            list.strings = pointers.data();
            list.count = static_cast<int>(pointers.size());
        }
    };
};

TEST_F(FaultboxDialogs, ListsTheErrorsAndSavesThem) {
    List errors({"first error", "second error", "third error"});
    const std::string path = qs::test::MakeTempDir("save") + "/ERRORS.txt";
    qs::fw::ModalScript script;
    // Clicking Save opens the file chooser as a modal inside the click, so the next step handles
    // it before Close is clicked. Close ends the error dialog with IDOK, and the file holds one
    // error per line, each ending in a newline.
    script
        .Then<CFaultbox>([&](CFaultbox& dlg) {
            EXPECT_EQ(dlg.windowTitle(), "The Following Error Messages Have Occurred");
            QListWidget* list = Control<QListWidget>(dlg, CFaultbox::IDC_ERRORS);
            ASSERT_EQ(list->count(), 3);
            EXPECT_EQ(list->item(2)->text(), "third error");
            Control<QPushButton>(dlg, CFaultbox::IDC_SAVE)->click();
            Control<QPushButton>(dlg, CFaultbox::IDC_CLOSE)->click();
        })
        .Then<QFileDialog>([&](QFileDialog& chooser) {
            EXPECT_EQ(chooser.defaultSuffix(), "txt");
            chooser.selectFile(QString::fromStdString(path));
            static_cast<QDialog&>(chooser).accept();  // validates like a click on Save
        });
    CaptureStderr quiet;
    ShowErrors(&errors.list, nullptr);
    EXPECT_TRUE(script.AllHandled());
    EXPECT_EQ(script.Dialogs().size(), 2u);
    EXPECT_EQ(script.Dialogs().front().result, IDOK);
    EXPECT_EQ(qs::test::ReadFile(path), "first error\nsecond error\nthird error\n");
}

TEST_F(FaultboxDialogs, SaveFailureIsReportedAndTheDialogStaysOpen) {
    List errors({"only"});
    // The folder in this path does not exist. The chooser is closed with done(Accepted), so the
    // path still reaches the save code.
    const std::string path = qs::test::MakeTempDir("save") + "/no-such-folder/ERRORS.txt";
    qs::fw::MessageBoxScript boxes;
    qs::fw::ModalScript script;
    script
        .Then<CFaultbox>([&](CFaultbox& dlg) {
            Control<QPushButton>(dlg, CFaultbox::IDC_SAVE)->click();
            // A failed save leaves the error dialog open. The single message box is recorded by
            // the MessageBoxScript.
            EXPECT_TRUE(dlg.isVisible());
            dlg.done(IDOK);
        })
        .Then<QFileDialog>([&](QFileDialog& chooser) {
            chooser.selectFile(QString::fromStdString(path));
            static_cast<QDialog&>(chooser).done(QDialog::Accepted);  // skips the folder check
        });
    CFaultbox dialog(&errors.list);
    qs::fw::RunModal(dialog);
    ASSERT_EQ(boxes.Count(), 1u);
    // The file and the cause after the box's own words.
    EXPECT_TRUE(boxes.Last().text.startsWith("Could not open the file\nCould not write ")) << boxes.Last().text.toStdString();
    EXPECT_TRUE(boxes.Last().text.endsWith("/no-such-folder/ERRORS.txt: its folder does not exist."))
        << boxes.Last().text.toStdString();
    // Nothing is written at the path that failed.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(FaultboxDialogs, EmptyOrMissingListOpensEmptyAndSavePrintDoNothing) {
    List empty({});
    // An empty list and a null list are handled alike: no rows are shown, and neither Save nor
    // Print opens a dialog of its own.
    for (const FaultboxErrorList* list : {static_cast<const FaultboxErrorList*>(&empty.list),
                                         static_cast<const FaultboxErrorList*>(nullptr)}) {
        qs::fw::ModalScript script;
        script.Then<CFaultbox>([](CFaultbox& dlg) {
            EXPECT_EQ(Control<QListWidget>(dlg, CFaultbox::IDC_ERRORS)->count(), 0);
            Control<QPushButton>(dlg, CFaultbox::IDC_SAVE)->click();
            Control<QPushButton>(dlg, CFaultbox::IDC_PRINT)->click();
            dlg.done(IDOK);
        });
        CFaultbox dialog(list);
        qs::fw::RunModal(dialog);
        EXPECT_EQ(script.Dialogs().size(), 1u);  // no file or print dialog started
    }
}

TEST_F(FaultboxDialogs, PrintsTheListThroughThePrintSetupDialog) {
    List errors({"alpha failure", "beta failure", "gamma failure"});
    const std::string pdf = qs::test::MakeTempDir("print") + "/errors.pdf";
    qs::fw::ModalScript script;
    script
        .Then<CFaultbox>([](CFaultbox& dlg) {
            Control<QPushButton>(dlg, CFaultbox::IDC_PRINT)->click();
            dlg.done(IDOK);
        })
        .Then<QPrintDialog>([&](QPrintDialog& setup) {
            // The printer chosen in the setup dialog is sent to a PDF file, so its page count and
            // text order can be checked with the PDF tools.
            setup.printer()->setOutputFormat(QPrinter::PdfFormat);
            setup.printer()->setOutputFileName(QString::fromStdString(pdf));
            setup.done(QDialog::Accepted);
        });
    CFaultbox dialog(&errors.list);
    qs::fw::RunModal(dialog);
    EXPECT_TRUE(script.AllHandled());
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(PdfPages(pdf), 1);
    const std::string text = PdfText(pdf);
    const auto a = text.find("alpha failure"), b = text.find("beta failure"), c = text.find("gamma failure");
    ASSERT_NE(a, std::string::npos) << text;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
}

TEST_F(FaultboxDialogs, AFullPageIsFollowedByAnEmptyOne) {
    const std::string pdf = qs::test::MakeTempDir("print") + "/full.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    // The same printer is used for both prints below; each print writes the same file again.
    const int perPage = CFaultbox::LinesPerPage(printer);
    ASSERT_GT(perPage, 10);
    std::vector<std::string> lines;
    for (int i = 1; i <= perPage + 2; ++i) lines.push_back("line " + std::to_string(i));

    List full(std::vector<std::string>(lines.begin(), lines.begin() + perPage));
    CFaultbox(&full.list).PrintTo(printer);
    EXPECT_EQ(PdfPages(pdf), 2);
    EXPECT_NE(PdfText(pdf, 1).find("line " + std::to_string(perPage)), std::string::npos);
    EXPECT_EQ(PdfText(pdf, 2).find("line"), std::string::npos);

    // With two lines over a full page, the last two go on page 2, and "line perPage", followed by
    // its newline, is not among them.
    List over(lines);
    CFaultbox(&over.list).PrintTo(printer);
    EXPECT_EQ(PdfPages(pdf), 2);
    EXPECT_NE(PdfText(pdf, 2).find("line " + std::to_string(perPage + 2)), std::string::npos);
    EXPECT_EQ(PdfText(pdf, 2).find("line " + std::to_string(perPage) + "\n"), std::string::npos);
}

TEST_F(FaultboxDialogs, AppletAnswersTheControlPanel) {
    // INIT and GETCOUNT answer 1. INQUIRE, SELECT, STOP, EXIT and an unknown message all answer 0.
    EXPECT_EQ(CPlApplet(nullptr, CPL_INIT, 0, 0), 1);
    EXPECT_EQ(CPlApplet(nullptr, CPL_GETCOUNT, 0, 0), 1);
    for (unsigned m : {unsigned(CPL_INQUIRE), unsigned(CPL_SELECT), unsigned(CPL_STOP), unsigned(CPL_EXIT), 99u}) EXPECT_EQ(CPlApplet(nullptr, m, 0, 0), 0);
    NEWCPLINFO info;
    // Every byte is prefilled, so a field the applet leaves untouched would not read as the value
    // expected.
    std::memset(&info, 0x5a, sizeof info);
    EXPECT_EQ(CPlApplet(nullptr, CPL_NEWINQUIRE, 0, reinterpret_cast<long>(&info)), 0);
    EXPECT_EQ(info.dwSize, 244u);
    EXPECT_EQ(info.dwFlags, 0u);
    EXPECT_EQ(info.dwHelpContext, 0u);
    EXPECT_EQ(info.lData, 0);
    EXPECT_EQ(info.hIcon, 103u);
    EXPECT_STREQ(info.szName, "PCRFT Err Hndlr");
    EXPECT_STREQ(info.szInfo, "PCraftr Error Handler Configuration");
    EXPECT_STREQ(info.szHelpFile, "");
}

std::string Option(const char* key) {
    // Reads a key from the error display driver's section, or "<missing>" when that key was never
    // written.
    return qs::profile::ReadString(Ini(), "PCraftr Error Display Driver", key, "<missing>");
}

TEST_F(FaultboxDialogs, OptionsOkWritesEverySwitchAndKeepsPriorityZero) {
    auto& o = faultbox::SharedOptions();
    o.AlertFile = 1;
    CFaultboxDll::SetMessageFileName("/tmp/keep.dbg");
    qs::fw::ModalScript script;
    // The dialog shows the current switches. With priority '0', none of the three priority buttons
    // is checked, and the file name box holds the library's name.
    script.Then<CDebugOptionsDlg>([](CDebugOptionsDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Platecraft Debugging Options");
        EXPECT_TRUE(Control<QCheckBox>(dlg, CDebugOptionsDlg::IDC_ALERT_FILE)->isChecked());
        for (int id : {CDebugOptionsDlg::IDC_PRIORITY_CRITICAL, CDebugOptionsDlg::IDC_PRIORITY_WARNING,
                       CDebugOptionsDlg::IDC_PRIORITY_ALL})
            EXPECT_FALSE(Control<QRadioButton>(dlg, id)->isChecked());
        EXPECT_EQ(Control<QLineEdit>(dlg, CDebugOptionsDlg::IDC_FILENAME)->text(), "/tmp/keep.dbg");
        Control<QCheckBox>(dlg, CDebugOptionsDlg::IDC_ERRORS_MSGBOX)->setChecked(true);
        Control<QCheckBox>(dlg, CDebugOptionsDlg::IDC_TRACE_FILE)->setChecked(true);
        dlg.accept();
    });
    // The switches reach the library (its ChangeToInit line, seen with tracing on).
    qs::test::SetEnv("QS_FAULTBOX_TRACE", "1");
    CaptureStderr out;
    CPlApplet(nullptr, CPL_DBLCLK, 0, 0);
    qs::test::SetEnv("QS_FAULTBOX_TRACE", "");
    EXPECT_NE(out.Text().find("void CFaultboxDll::ChangeToInit()\n"), std::string::npos);
    EXPECT_EQ(o.CErrorsMsgBox, 1);
    EXPECT_EQ(o.TraceFile, 1);
    EXPECT_EQ(o.AlertFile, 1);
    // ShowPriority stays '0' because no priority button was clicked, and OK writes it as "0" along
    // with every other switch.
    EXPECT_EQ(o.ShowPriority, '0');
    const std::pair<const char*, const char*> expected[] = {
        {"CErrorsDebugWin", "0"}, {"CErrorsMsgBox", "1"}, {"AlertMsgBox", "0"}, {"AlertDebugWin", "0"},
        {"TraceMsgs", "0"},       {"ShowPriority", "0"},  {"ErrorFile", "0"},   {"AlertFile", "1"},
        {"TraceFile", "1"},       {"FileName", "<missing>"},  // unchanged name is not written
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(Option(key), value) << key;
}

TEST_F(FaultboxDialogs, OptionsPriorityClickAndClearedFileName) {
    CFaultboxDll::SetMessageFileName("/tmp/old.dbg");
    qs::fw::ModalScript script;
    script.Then<CDebugOptionsDlg>([](CDebugOptionsDlg& dlg) {
        // Clicking the warning button sets ShowPriority to '2'. Clearing the name box makes OK
        // write the dialog's default file name and also hand that name to the library.
        Control<QRadioButton>(dlg, CDebugOptionsDlg::IDC_PRIORITY_WARNING)->click();
        Control<QLineEdit>(dlg, CDebugOptionsDlg::IDC_FILENAME)->clear();
        dlg.accept();
    });
    CaptureStderr quiet;
    CPlApplet(nullptr, CPL_DBLCLK, 0, 0);
    EXPECT_EQ(faultbox::SharedOptions().ShowPriority, '2');
    EXPECT_EQ(Option("ShowPriority"), "2");
    EXPECT_EQ(Option("FileName"), "c:\\msg_file.dbg");
    EXPECT_EQ(CFaultboxDll::MessageFileName(), "c:\\msg_file.dbg");
}

TEST_F(FaultboxDialogs, OptionsCancelKeepsTheGivenValues) {
    auto& o = faultbox::SharedOptions();
    o.TraceMsgs = 1;
    o.ShowPriority = '3';
    CFaultboxDll::SetMessageFileName("/tmp/same.dbg");
    qs::fw::ModalScript script;
    script.Then<CDebugOptionsDlg>([](CDebugOptionsDlg& dlg) {
        // Priority '3' shows as the All button being checked. Rejecting the dialog leaves the
        // options, the file name and the profile exactly as they were.
        EXPECT_TRUE(Control<QRadioButton>(dlg, CDebugOptionsDlg::IDC_PRIORITY_ALL)->isChecked());
        Control<QCheckBox>(dlg, CDebugOptionsDlg::IDC_TRACE_DEBUGWIN)->setChecked(false);
        Control<QRadioButton>(dlg, CDebugOptionsDlg::IDC_PRIORITY_CRITICAL)->click();
        Control<QLineEdit>(dlg, CDebugOptionsDlg::IDC_FILENAME)->setText("/tmp/other.dbg");
        dlg.reject();
    });
    CaptureStderr quiet;
    CPlApplet(nullptr, CPL_DBLCLK, 0, 0);
    EXPECT_EQ(o.TraceMsgs, 1);
    EXPECT_EQ(o.ShowPriority, '3');
    EXPECT_EQ(CFaultboxDll::MessageFileName(), "/tmp/same.dbg");
    EXPECT_EQ(Option("TraceMsgs"), "1");
    EXPECT_EQ(Option("ShowPriority"), "3");
    EXPECT_EQ(Option("FileName"), "<missing>");
}

}  // namespace
