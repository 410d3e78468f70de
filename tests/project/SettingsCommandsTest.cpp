// The project's settings commands: each runs its dialog on the project and,
// when the dialog ends with OK, the project's windows receive their update
// hint; a cancelled dialog changes nothing. And the captions of a database
// project.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QLocale>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>

#include "TestDocumentServices.h"
#include "CCmdUI.h"
#include "CDefaultStylesDlg.h"
#include "CExhibitPropertySheet.h"
#include "CFileDisplayOptionsDlg.h"
#include "CKDVVantor.h"
#include "FakeDatabase.h"
#include "CLabelsPropertySheet.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CTableMath.h"
#include "CView.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "TestEnvironment.h"

namespace {

using qs::fw::ModalScript;

// A window of the project that notes the hints it receives.
struct HintView : CView {
    // Hints in the order the document sent them.
    std::vector<long> hints;
    void OnUpdate(CView*, LPARAM hint, CObject*) override { hints.push_back(long(hint)); }
};

// Fixture holding a document on a 5x5 yearly project that starts in 2001, with one HintView
// attached. m_refreshes counts the navigator refreshes, and the temporary directory stands as the
// working directory.
class SettingsCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = QString::fromStdString(qs::test::MakeTempDir("settings"));
        m_services.settings.workingDirectory = m_dir;
        m_services.navigator.refresh = [this] { ++m_refreshes; };
        // The services are set before the project is created, so the document already has them
        // while SetUp builds it.
        m_doc.SetServices(m_services.Services());
        std::uint16_t gen = 5, numExp = 5, firstYear = 2001, interval = 1, numDev = 5, firstAge = 12;
        PRDLENGTH len = PRD_YEAR, devLen = PRD_YEAR;
        LAYERNAMES c1 = GROSS, c2 = ASSUMED;
        ASSERT_EQ(Project().Create(gen, numExp, len, firstYear, interval, numDev, devLen, firstAge, c1, c2), 0);
        Project().SetModifiedFlag(false);
        // The document is a member, not a heap object, so it must not delete itself; the view is
        // added so that it receives the document's update hints.
        m_doc.m_bAutoDelete = FALSE;
        m_doc.AddView(&m_view);
    }
    void TearDown() override {
        // Detaches the view before the members are destroyed, so the document holds no pointer to
        // it afterwards.
        m_doc.RemoveView(&m_view);
    }
    CProject& Project() { return *m_doc.GetProject(); }
    // Sends the command as a menu would, with no UI object.
    void Run(UINT id) { m_doc.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }

    QString m_dir;
    qs::test::TestDocumentServices m_services;
    CProjectDoc m_doc;
    HintView m_view;
    int m_refreshes = 0;
};

TEST_F(SettingsCommandsTest, DialogsEndedWithOkRefreshTheWindows) {
    const struct {
        UINT id;
        long hint;
    } cases[] = {{32883, 1}, {32833, 6}, {32835, 5}};
    for (const auto& c : cases) {
        // Each command runs once cancelled and then once confirmed; only the confirmed run may
        // send exactly its one hint.
        for (bool ok : {false, true}) {
            m_view.hints.clear();
            ModalScript script;
            script.Then([ok](QDialog& d) {
                // Property sheets are ended through their button; any other CDialog is ended
                // directly.
                if (auto* sheet = dynamic_cast<CPropertySheet*>(&d)) sheet->PressButton(ok ? PSBTN_OK : PSBTN_CANCEL);
                else if (auto* dialog = dynamic_cast<CDialog*>(&d)) ok ? dialog->OnOK() : dialog->OnCancel();
            });
            Run(c.id);
            // AllHandled shows that the command really opened the scripted dialog.
            EXPECT_TRUE(script.AllHandled()) << c.id;
            if (ok) EXPECT_EQ(m_view.hints, std::vector<long>{c.hint}) << c.id;
            else EXPECT_TRUE(m_view.hints.empty()) << c.id;
        }
    }
}

TEST_F(SettingsCommandsTest, PageSetupChangesOnlyWhatDiffers) {
    const auto enabled = [&] {
        CCmdUI ui;
        ui.m_nID = 32771;
        m_doc.OnCmdMsg(32771, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.m_enabled;
    };
    // Without the print subsystem's page setup dialog the command is not offered.
    EXPECT_FALSE(enabled());
    bool change = false;
    QString title;
    QStringList fields;
    // The stub records what it was given; while change is false it leaves the setup as it was, so
    // the command must see no difference.
    m_services.editPageSetup = [&](CPageSetup& setup, const QStringList& names, const QString& caption) {
        title = caption;
        fields = names;
        if (change) setup.m_HeaderStrings = {"&[Company Name]"};
        return true;
    };
    EXPECT_TRUE(enabled());
    // First run, nothing differs: no hint and no mark.
    Run(32771);
    EXPECT_EQ(title, QStringLiteral("Default Page Setup"));
    EXPECT_EQ(fields, m_doc.GetPrintFieldNames());
    EXPECT_TRUE(m_view.hints.empty());
    EXPECT_FALSE(Project().IsModified());
    change = true;
    // With the header changed, one hint 3 follows, the project keeps the new header and the
    // project is marked changed.
    Run(32771);
    EXPECT_EQ(m_view.hints, std::vector<long>{3});
    EXPECT_EQ(Project().GetPageSetup().m_HeaderStrings, QSStringArray{"&[Company Name]"});
    EXPECT_TRUE(Project().IsModified());
}

TEST_F(SettingsCommandsTest, TableMathRefreshesTheNavigatorUnlessCancelled) {
    // Cancel is followed by no refresh and ID_WIZFINISH by exactly one.
    for (int end : {int(IDCANCEL), int(ID_WIZFINISH)}) {
        m_refreshes = 0;
        ModalScript script;
        script.Then<CTableMathPrpSheet>([end](CTableMathPrpSheet& s) { s.EndDialog(end); });
        Run(32867);
        EXPECT_TRUE(script.AllHandled());
        EXPECT_EQ(m_refreshes, end == IDCANCEL ? 0 : 1);
    }
}

TEST_F(SettingsCommandsTest, DefaultStylesOfferTheInstalledStyleFiles) {
    QDir(m_dir).mkpath("Styles");
    // Of these four files only DEF_ARR.RGS and Blue.rgs are offered (the count of 2 below): the
    // hidden file and the .txt file are left out, and the extension matches in either letter case.
    for (const char* f : {"DEF_ARR.RGS", "Blue.rgs", ".hidden.rgs", "notes.txt"}) {
        QFile file(m_dir + "/Styles/" + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    CGraphDefaultStyles& styles = Project().GetGraphDefaultStyles();
    styles.SetStyle(0, "DEF_ARR.RGS");
    styles.SetStyle(1, "Missing.rgs");
    // Cancel leaves style 0 at DEF_ARR.RGS and the project unchanged; OK stores Blue.rgs and sets
    // the mark.
    for (bool ok : {false, true}) {
        ModalScript script;
        script.Then<CDefaultStylesDlg>([ok](CDefaultStylesDlg& d) {
            QComboBox* arrays = d.StyleList(0);
            EXPECT_EQ(arrays->count(), 2);
            EXPECT_EQ(arrays->currentText(), QStringLiteral("DEF_ARR.RGS"));
            EXPECT_EQ(d.StyleList(1)->currentIndex(), -1);  // a style that is not installed is not chosen
            arrays->setCurrentIndex(arrays->findText(QStringLiteral("Blue.rgs")));
            ok ? d.OnOK() : d.OnCancel();
        });
        Run(33044);
        EXPECT_TRUE(script.AllHandled());
        EXPECT_EQ(styles.GetStyle(0), ok ? "Blue.rgs" : "DEF_ARR.RGS");
        EXPECT_EQ(styles.GetStyle(1), "Missing.rgs");  // no choice keeps the style
        EXPECT_EQ(Project().IsModified(), ok);
    }
    // Letter case alone is no change.
    Project().SetModifiedFlag(false);
    // Stored in capitals, then chosen as Blue.rgs: the names compare without letter case, so
    // nothing is marked.
    styles.SetStyle(0, "BLUE.RGS");
    ModalScript script;
    script.Then<CDefaultStylesDlg>([](CDefaultStylesDlg& d) {
        d.StyleList(0)->setCurrentIndex(d.StyleList(0)->findText(QStringLiteral("Blue.rgs")));
        d.OnOK();
    });
    Run(33044);
    EXPECT_FALSE(Project().IsModified());
}

using FakeVantor = qs::test::FakeDatabase;  // "Auto East", evaluated 31 December 2024

TEST_F(SettingsCommandsTest, CaptionsOfADatabaseProject) {
    FakeVantor vantor;
    Project().BindDatabase(&vantor, nullptr);
    int mode = 0;
    m_services.applicationMode = [&] { return mode; };
    QString caption = QStringLiteral("unchanged");
    m_services.navigator.setCaption = [&](const QString& text) { caption = text; };
    m_doc.SetTitle(QStringLiteral("before"));

    // Mode 2 with an empty template name gives "New Template"; mode 3 uses the template's name;
    // mode 12 gives a fixed title; mode 4 leaves both the title and the caption as they were.
    const struct {
        int mode;
        std::string templateName;
        QString title;
        QString caption;
    } cases[] = {
        {2, "", QStringLiteral("New Template"), QStringLiteral("Navigator : Template - New Template")},
        {3, "Auto", QStringLiteral("Auto"), QStringLiteral("Navigator : Template - Auto")},
        {12, "Auto", QStringLiteral("Default-valued Template"),
         QStringLiteral("Navigator : Template - Default-valued Template")},
        {4, "Auto", QStringLiteral("before"), QStringLiteral("unchanged")},
    };
    for (const auto& c : cases) {
        mode = c.mode;
        vantor.templ.name = c.templateName;
        // Title, caption, hints and refresh count are reset on each pass, so each case is judged
        // on its own call.
        m_doc.SetTitle(QStringLiteral("before"));
        caption = QStringLiteral("unchanged");
        m_view.hints.clear();
        m_refreshes = 0;
        m_doc.UpdateTitle();
        EXPECT_EQ(m_doc.GetTitle(), c.title) << c.mode;
        EXPECT_EQ(caption, c.caption) << c.mode;
        // Whatever the mode, the navigator and the windows are brought up to date.
        EXPECT_EQ(m_refreshes, 1) << c.mode;
        // Two hints in this order, 0 then 2, on every mode.
        EXPECT_EQ(m_view.hints, (std::vector<long>{0, 2})) << c.mode;
    }
    // A profile's title carries its evaluation date; the navigator keeps its caption in mode 6.
    mode = 6;
    m_doc.UpdateTitle();
    // The date value counts from 30 December 1899, as the database's do: 45657 is 31 December 2024.
    EXPECT_EQ(m_doc.GetTitle(),
              QStringLiteral("Auto East ( %1 )").arg(QLocale().toString(QDate(2024, 12, 31), QLocale::ShortFormat)));
    EXPECT_EQ(caption, QStringLiteral("unchanged"));
}

}  // namespace
