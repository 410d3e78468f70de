// Print fields, headings and the database binding of a project.
#include <gtest/gtest.h>

#include "CHDate.h"
#include "CKDVVantor.h"
#include "CMethod.h"
#include "FakeDatabase.h"
#include "ProjectFixture.h"

namespace {

// A profile named "West Region" with no evaluation date yet, and no template.
struct FakeVantor : qs::test::FakeDatabase {
    // Sets the fake's profile text, and gives it a negative evaluation value so that the project
    // sees no evaluation date. It also reports no template.
    FakeVantor() {
        data.profile = "West Region";
        data.eval = -1;
        hasTemplate = false;
    }
};

// A project with nothing bound stays in file mode. Every database-derived text then comes back
// empty instead of failing, including the page-setup field lookup.
TEST(ProjectServices, FileProjectHasNoDatabaseTexts) {
    auto p = MakeTestProject();
    EXPECT_EQ(p->Mode(), RM_FILE);
    EXPECT_EQ(p->GetCKDVVantor(), nullptr);
    EXPECT_EQ(p->GetDBManager(), nullptr);
    EXPECT_EQ(p->GetProfileName(), "");
    EXPECT_EQ(p->GetExhibitLabel(), "");
    EXPECT_EQ(p->ClassItemMapLookup("Query"), "");
}

TEST(ProjectServices, BoundDatabaseGivesProfileAndExhibitLabel) {
    auto p = MakeTestProject();
    FakeVantor v;
    // Binding takes the fake's address and does not copy it. The fake must outlive the binding,
    // which is why the test unbinds before the fake goes out of scope.
    p->BindDatabase(&v, nullptr);
    EXPECT_EQ(p->Mode(), RM_DATABASE);
    EXPECT_EQ(p->GetCKDVVantor(), &v);
    EXPECT_EQ(p->GetProfileName(), "West Region");
    EXPECT_EQ(p->GetExhibitLabel(), "West Region");  // no evaluation date yet
    // The record's date counts from 30 December 1899, as the database's do.
    EXPECT_EQ(p->ClassItemMapLookup("File Name"), "West Region");
    // The fake is changed after binding and the label follows, so the project reads the evaluation
    // through the bound object on each call rather than keeping an earlier value.
    v.data.eval = 45657;
    EXPECT_EQ(p->GetExhibitLabel(), "West Region ( 12/31/2024 )");
    // A database project has no file: a page setup's "File Name" names its
    // profile and evaluation date instead of printing as typed.
    EXPECT_EQ(p->ClassItemMapLookup("file NAME"), "West Region - 12/31/2024");
    // A database project has no path to print, so this field resolves to empty text.
    EXPECT_EQ(p->ClassItemMapLookup("File Path"), "");
    // Binding null returns the project to file mode and empties the profile text again.
    p->BindDatabase(nullptr, nullptr);
    EXPECT_EQ(p->Mode(), RM_FILE);
    EXPECT_EQ(p->GetProfileName(), "");
}

TEST(ProjectServices, BindingToADatabaseManagerNeedsTheEnterpriseLayer) {
    auto p = MakeTestProject();
    struct Manager : IKDVDatabaseManager {} manager;
    // With no binder installed, both a null manager and a real one are refused with a negative
    // status, and the mode stays file.
    EXPECT_LT(p->InitProjectWithDBManager(nullptr), 0);
    EXPECT_LT(p->InitProjectWithDBManager(&manager), 0);  // no enterprise layer in this build
    EXPECT_EQ(p->Mode(), RM_FILE);
    FakeVantor v;
    // The binder is a static hook shared by every project. It returns the database object for the
    // one manager it accepts and null for any other, and a null result makes the call fail without
    // recording the manager.
    CProject::SetDatabaseBinder([&](CProject&, IKDVDatabaseManager* m) { return m == &manager ? &v : nullptr; });
    struct Other : IKDVDatabaseManager {} other;
    EXPECT_LT(p->InitProjectWithDBManager(&other), 0);  // the layer refuses it
    EXPECT_EQ(p->GetDBManager(), nullptr);
    EXPECT_EQ(p->InitProjectWithDBManager(&manager), 0);
    EXPECT_EQ(p->Mode(), RM_DATABASE);
    EXPECT_EQ(p->GetCKDVVantor(), &v);
    EXPECT_EQ(p->GetDBManager(), &manager);
    // Removes the static hook so that later tests run as though the enterprise layer were absent.
    CProject::SetDatabaseBinder(nullptr);
}

TEST(ProjectServices, TheProjectReportsItsFileName) {
    auto p = MakeTestProject();
    const CFormula& asObject = *p;
    EXPECT_EQ(asObject.GetIDName(0), "");
    p->SetFileName("/data/projects/West 2020.qs5");
    // Only the last path component is returned, and the path is split at either a forward slash or
    // a backslash.
    EXPECT_EQ(asObject.GetIDName(0), "West 2020.qs5");
    p->SetFileName("C:\\Quillstone\\East.qs5");
    EXPECT_EQ(asObject.GetIDName(0), "East.qs5");
}

TEST(ProjectServices, HeadingsOfUltimatesAndObjects) {
    auto p = MakeTestProject();
    std::string h;
    // The header of an existing object with no method behind it matches its long name.
    ASSERT_EQ(p->CreateHeader(101000023, h), 0);
    EXPECT_FALSE(h.empty());
    std::string name;
    p->GetLongNameFromID(101000023, name);
    EXPECT_EQ(h, name);
    CMethod proto;
    proto.SetIDLongName("Paid development");
    QSID id = 0;
    ASSERT_EQ(p->AddNewObject(proto, id), 0);
    // Builds the ID of the ultimate tied to the new method: the same index, a data-object type two
    // below the method's, on the NET layer. Its header is the method's long name.
    const QSID ult = MakeID(GetIDDOType(id) - 2, 1, NET, 2, GetIDIndex(id));
    ASSERT_EQ(p->CreateHeader(ult, h), 0);
    EXPECT_EQ(h, "Paid development");
    // An ID with no object behind it gives a nonzero status and clears the output string.
    EXPECT_NE(p->CreateHeader(MakeID(2, 1, 0, 0, 900), h), 0);
    EXPECT_EQ(h, "");
}

TEST(ProjectServices, PrintTitlesUseTheFieldsThePrintExpansionKnows) {
    auto p = MakeTestProject();
    const CPageSetup& ps = p->GetPageSetup();
    EXPECT_EQ(ps.m_HeaderStrings, (std::vector<std::string>{"&[Company Name]", "", "&[Print Date]"}));
    EXPECT_EQ(ps.m_FooterStrings, (std::vector<std::string>{"&[File Name]", "", "Page &[Page]"}));
    EXPECT_EQ(ps.m_TitleStrings, (std::vector<std::string>{"", "&[Table Name]", ""}));
    // Clears the flag first, so that the check below shows this call marks the project modified.
    p->SetModifiedFlag(false);
    ASSERT_EQ(p->SetQSEEPrintTitles(), 0);
    EXPECT_TRUE(p->IsModified());
    // The middle header now holds the query field and the right one the evaluation date. The
    // footer's file name becomes the exhibit label, and its page field is unchanged.
    EXPECT_EQ(ps.m_HeaderStrings, (std::vector<std::string>{"&[Company Name]", "&[Query]", "&[Evaluation Date]"}));
    EXPECT_EQ(ps.m_FooterStrings, (std::vector<std::string>{"&[Exhibit Label]", "", "Page &[Page]"}));
}

}  // namespace
