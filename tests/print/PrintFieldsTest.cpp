// Field expansion of header, footer and title texts, by named cases over
// the sample project.
#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>

#include "CDataObject.h"
#include "CProject.h"
#include "FakeDatabase.h"
#include "CPrintInfo.h"
#include "KernelIds.h"
#include "PrintFields.h"
#include "PrintListFixture.h"

using qs::print::ExpandPrintFields;

namespace {

// Each test starts from the sample project with the company name set and a print state on page 3.
// The &[Company Name] and &[Page] cases below expand to those two values.
struct PrintFieldsTest : qs::test::PrintListFixture {
    void SetUp() override {
        PrintListFixture::SetUp();
        m_doc->GetProject()->SetCompanyName("Acme Mutual");
        m_page.m_nCurPage = 3;
    }
    CPrintInfo m_page;
};

// Each case chooses whether a print state, an object and the interactive flag reach
// ExpandPrintFields. A false withPage or withObject passes a null pointer, so the case shows how
// that field behaves without its source.
TEST_F(PrintFieldsTest, NamedCases) {
    // This is the object the withObject cases expand against. The test stops if the sample project
    // does not hold it.
    CFormula* gross = m_doc->GetProject()->FindObject(qs::test::kPaid, 2);
    ASSERT_NE(gross, nullptr);
    struct Case {
        const char* label;
        QString text;
        bool withPage;
        bool withObject;
        bool interactive;
        QString expected;
    };
    const QString unsaved;
    const std::vector<Case> cases{
        {"page in lower case", "Page &[page]", true, false, true, "Page 3"},
        {"page without a print state stays, others expand", "&[Company Name] p. &[Page]", false, false, true,
         "Acme Mutual p. &[Page]"},
        {"unknown name written back", "&[Company Name] &[Nope]", true, false, true, "Acme Mutual &[Nope]"},
        {"two ampersands", "&&[Page]", true, false, true, "&3"},
        {"lone ampersand and bracket", "R&D [draft] & more", true, false, true, "R&D [draft] & more"},
        {"layer without its bracket", "Layer: &[Layer", true, true, true, "Layer: Gross"},
        {"layer without an object", "Layer: &[Layer", true, false, true, "Layer: &[Layer]"},
        {"file name", "&[File Name]", true, false, true, "sample.qs5"},
        {"file name under automation", "&[File Name]", true, false, false, "&[File Name]"},
        {"evaluation date of a file project", "&[Evaluation Date]", true, false, true, "&[Evaluation Date]"},
        {"table name, no prefix for the paid loss", "&[Table Name]", true, true, true, "Paid Loss"},
        {"cumulative or incremental", "&[Cumulative/Incremental]", true, true, true,
         dynamic_cast<CDataObject*>(gross)->IsViewedCumulative() ? "Cumulative" : "Incremental"},
    };
    // The label is streamed into each failure message, so a broken expectation names its case
    // rather than a loop index.
    for (const Case& c : cases)
        EXPECT_EQ(ExpandPrintFields(c.text, c.withPage ? &m_page : nullptr, m_doc.get(), c.withObject ? gross : nullptr,
                                    c.interactive),
                  c.expected)
            << c.label;
}

// A document that was never opened or saved has no file behind it. File Date and File Time
// therefore expand to empty strings, and the brackets, bar and trailing text around them are kept.
TEST_F(PrintFieldsTest, AnUnsavedProjectHasNoFileDateAndTheTextGoesOn) {
    CProjectDoc fresh;
    EXPECT_EQ(ExpandPrintFields(QStringLiteral("[&[File Date]|&[File Time]] end"), &m_page, &fresh, nullptr, true),
              QStringLiteral("[|] end"));
}

TEST_F(PrintFieldsTest, TheEvaluationDateOfADatabaseProjectIsTheDatabasesDay) {
    qs::test::FakeDatabase database;  // 45657: 31 December 2024 as the database counts
    // Binding a database makes the Evaluation Date come from the database, where the file project
    // in NamedCases leaves the field unexpanded.
    m_doc->GetProject()->BindDatabase(&database, nullptr);
    EXPECT_EQ(ExpandPrintFields(QStringLiteral("&[Evaluation Date]"), &m_page, m_doc.get(), nullptr, true),
              QLocale::system().toString(QDate(2024, 12, 31), QLocale::ShortFormat));
    EXPECT_EQ(ExpandPrintFields(QStringLiteral("&[Exhibit Label]"), &m_page, m_doc.get(), nullptr, true),
              QStringLiteral("Auto East ( 12/31/2024 )"));
    // Unbinding before the test returns leaves the shared document a file project again for
    // teardown.
    m_doc->GetProject()->BindDatabase(nullptr, nullptr);
}

// 40000 'x' followed by &[Page] must come back as 40000 'x' followed by "3", so no fixed buffer
// cuts the text.
TEST_F(PrintFieldsTest, TextsAndNamesHaveNoLengthLimit) {
    const QString longText = QString(40000, QLatin1Char('x')) + QStringLiteral("&[Page]");
    EXPECT_EQ(ExpandPrintFields(longText, &m_page, m_doc.get(), nullptr, true), QString(40000, QLatin1Char('x')) + "3");
    const QString longName = QStringLiteral("&[") + QString(300, QLatin1Char('n')) + QLatin1Char(']');
    // A 300-character field name is unknown and is written back whole, brackets included.
    EXPECT_EQ(ExpandPrintFields(longName, &m_page, m_doc.get(), nullptr, true), longName);
}

}  // namespace
