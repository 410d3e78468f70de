/*
 * Tests the About dialog that OnAppAbout opens. A ModalScript step reads the four field texts and
 * compares the dialog's width with its caption's width, then closes the dialog with OnOK. For each
 * test the fixture installs a FakeDatabase through CAboutDlg's database provider and clears it
 * afterwards. The tests check that an interactive app sends no query. They also check that under
 * automation the answer joins the file version only when a database is bound and its query
 * succeeds.
 */
#include <gtest/gtest.h>

#include <QDialog>

#include "startup/CAboutDlg.h"
#include "CQuillstoneApp.h"
#include "KernelVersion.h"
#include "ModalScript.h"

namespace {

// Records every SQL text it receives and answers with a fixed version, so a test can see whether
// the dialog asked and what it asked.
class FakeDatabase : public IAboutDatabase {
public:
    bool ok = true;
    QStringList queries;
    // The value is written even when ok is false, so the failing case shows the dialog ignoring
    // it.
    bool QuerySingleValue(const QString& sql, QString* value) override {
        queries << sql;
        *value = "7.2.0";
        return ok;
    }
};

struct AboutTexts {
    QString fileVersion, productVersion, company, api;
    int width = 0, captionWidth = 0;
};

// The texts are read inside the modal step, while the dialog still exists, and are returned by
// value.
AboutTexts ShowAbout() {
    AboutTexts texts;
    qs::fw::ModalScript script;
    script.Then([&](QDialog& d) {
        auto& about = dynamic_cast<CAboutDlg&>(d);
        texts.fileVersion = about.FieldText(CAboutDlg::IDC_FILEVERSION);
        texts.productVersion = about.FieldText(CAboutDlg::IDC_PRODUCTVERSION);
        texts.company = about.FieldText(CAboutDlg::IDC_COMPANY);
        texts.api = about.FieldText(CAboutDlg::IDC_APIVERSION);
        texts.width = about.width();
        texts.captionWidth = about.fontMetrics().horizontalAdvance(about.windowTitle());
        about.OnOK();
    });
    OnAppAbout();
    // This confirms the dialog really appeared and the step ran.
    EXPECT_TRUE(script.AllHandled());
    return texts;
}

class AboutDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda reads m_db at each call, so resetting m_db in a test makes the provider
        // return null.
        CAboutDlg::SetDatabaseProvider([this] { return m_db; });
    }
    // Cleared so no later test calls a provider that captured this destroyed fixture.
    void TearDown() override { CAboutDlg::SetDatabaseProvider(nullptr); }
    std::shared_ptr<FakeDatabase> m_db = std::make_shared<FakeDatabase>();
    CQuillstoneApp m_app;
};

TEST_F(AboutDlgTest, ShowsTheProgramsAndTheKernelsVersionsAndNoDatabaseForAUser) {
    const AboutTexts texts = ShowAbout();
    EXPECT_EQ(texts.company, "Corvinet");
    EXPECT_EQ(texts.fileVersion, QS_VERSION_TEXT);
    EXPECT_EQ(texts.productVersion, QString(QS_VERSION_TEXT) + " - " + QsKernelVersion());
    EXPECT_EQ(texts.api, "Unknown");
    EXPECT_TRUE(m_db->queries.isEmpty());  // no query while a user drives the program
    // Wide enough that the title bar shows "About Quillstone..." whole beside its buttons.
    EXPECT_GE(texts.width, texts.captionWidth * 3 / 2 + 100);
}

TEST_F(AboutDlgTest, UnderAutomationTheDatabaseVersionJoinsTheFileVersion) {
    // Switches this test's app to automation, the only mode in which the dialog queries the
    // database.
    m_app.m_bInteractive = FALSE;
    AboutTexts texts = ShowAbout();
    EXPECT_EQ(m_db->queries, QStringList{CAboutDlg::kDatabaseVersionQuery});
    EXPECT_EQ(texts.fileVersion, QString(QS_VERSION_TEXT) + "              DB Version:      7.2.0");

    m_db->ok = false;  // a failing query leaves the plain file version
    texts = ShowAbout();
    EXPECT_EQ(texts.fileVersion, QS_VERSION_TEXT);

    m_db.reset();  // no database bound
    texts = ShowAbout();
    EXPECT_EQ(texts.fileVersion, QS_VERSION_TEXT);
}

}  // namespace
