// The flood-fill rule dialogs on a kernel project: the rule of one exhibit
// (selected and interpolated factors) with its tail sheet, the settings
// dialogs that edit the rules of many exhibits per layer, and the exhibit
// view's commands that open them; what they store is what the fill then uses.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <cmath>

#include "CExhibit.h"
#include "CExhibitView.h"
#include "CFSLib.h"
#include "CFillSelectedsDlg.h"
#include "CFloodFillOptionsDlg.h"
#include "CFloodFillSettingsDlg.h"
#include "CKDVFFTailOptionSht.h"
#include "CSDFFloodFillOptionDlg.h"
#include "CommandIds.h"
#include "TestExhibitServices.h"
#include "MessageBox.h"
#include "MethodTemplates.h"
#include "ModalScript.h"
#include "RaaProjectDoc.h"
#include "TestEnvironment.h"
#include "ViewSettings.h"

using qs::fw::MessageBoxScript;
using qs::fw::ModalScript;
using Sdf = CKDVSDFFloodFillOption;
using Interp = CInterpolateSDFFloodFillOption;

namespace {

// Fixture over the RAA test document. Project reads the document's project and Exhibit builds a
// layered exhibit ID. Stored and StoreRule read and write the project's per-exhibit rule maps.
struct FloodFillDialogsTest : qs::test::ViewTest {
    CProject* Project() const { return doc.GetProject(); }
    // Exhibit(1, NET) takes the standard ID for exhibit 1 and sets its layer to NET; the tests use
    // index 1 for paid and 11 for incurred.
    QSID Exhibit(int index, unsigned short layer) const {
        QSID id = qsmethods::StandardExhibitID(index);
        SetIDLayer(id, layer);
        return id;
    }
    // Fetches the whole regular or interpolated map and returns the entry keyed by the ID as a
    // Rule. Every other entry is deleted here, so the caller owns the result. A missing ID, or an
    // entry of another type, gives null.
    template <typename Rule>
    std::unique_ptr<Rule> Stored(QSID id, bool interpolated = false) {
        CMapLongToOb map;
        if (interpolated) Project()->GetInterpolateSDFFloodFillOption(map);
        else Project()->GetRegularSDFFloodFillOption(map);
        std::unique_ptr<Rule> found;
        for (auto& [key, rule] : map) {
            // Keys are the ID cast to LONG, the same form StoreRule writes.
            if (key == LONG(id)) found.reset(dynamic_cast<Rule*>(rule));
            else delete rule;
        }
        return found;
    }
    // Read-modify-write of the regular map: the old object for the ID is deleted and replaced, the
    // whole map is written back, and then every object in the map is deleted.
    void StoreRule(QSID id, const Sdf& rule) {
        CMapLongToOb map;
        Project()->GetRegularSDFFloodFillOption(map);
        CObject* old = nullptr;
        if (map.Lookup(LONG(id), old)) delete old;
        map.SetAt(LONG(id), new Sdf(rule));
        // A non-zero result fails the test, but as an ASSERT in a void helper it returns from
        // StoreRule only, and the test goes on.
        ASSERT_EQ(Project()->SetRegularSDFFloodFillOption(map), 0);
        for (auto& [key, r] : map) delete r;
    }
    qs::test::RaaDoc doc;
    // Stub for the dialogs' outside calls; tests set chooseLibraryFile and navigatorLayer on it
    // before the dialog is built.
    qs::test::TestExhibitServices services;
};

// ---- interpolated flood fill options ---------------------------------------------------------------------------------

TEST_F(FloodFillDialogsTest, InterpolatedOptionsKeepTheDefaultsWhenNoneIsChosen) {
    CFloodFillOptionsDlg dialog;
    // Default 1 starts as Weibull on ratio to ultimate. SetOption must come before DoModal so the
    // dialog opens showing it, as the Weibull check in the handler confirms.
    Interp start;
    start.m_default1 = CInterpolateSDFFloodFillSelection(CURVE_WEIBULL, INPUT_RATIO_TO_ULTIMATE);
    dialog.SetOption(start);
    ModalScript script;
    // The handler queued on the script acts on the dialog while DoModal shows it; the test then
    // reads what the dialog returned.
    script.Then<CFloodFillOptionsDlg>([](CFloodFillOptionsDlg& d) {
        // The caption passed to DoModal is "   Paid Loss  ": the leading spaces are dropped from
        // the title and the trailing two are kept.
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Flood Fill Options - Paid Loss  "));
        EXPECT_EQ(d.Combo(CFloodFillOptionsDlg::IDC_CURVE1)->currentText(), QStringLiteral("Weibull"));
        // Choosing None disables the first curve combo, yet default 1 is still returned unchanged
        // alongside type NONE.
        d.Radio(CFloodFillOptionsDlg::IDC_NONE)->click();
        EXPECT_FALSE(d.Combo(CFloodFillOptionsDlg::IDC_CURVE1)->isEnabled());
        // A default without chosen items comes back as Exponential on cumulative factors.
        d.Combo(CFloodFillOptionsDlg::IDC_CURVE2)->setCurrentIndex(-1);
        d.Combo(CFloodFillOptionsDlg::IDC_INPUT2)->setCurrentIndex(-1);
        d.OnOK();
    });
    ASSERT_EQ(dialog.DoModal(QStringLiteral("   Paid Loss  ")), IDOK);
    const Interp got = dialog.GetOption();
    EXPECT_EQ(got.GetType(), Interp::NONE);
    EXPECT_EQ(got.GetDefault1(), CInterpolateSDFFloodFillSelection(CURVE_WEIBULL, INPUT_RATIO_TO_ULTIMATE));
    // 2 and 1 are the raw curve and input numbers of that fallback.
    EXPECT_EQ(got.GetDefault2().GetCurveType(), 2);
    EXPECT_EQ(got.GetDefault2().GetInputType(), 1);
}

// ---- flood fill option dialog ----------------------------------------------------------------------------------------

TEST_F(FloodFillDialogsTest, NoneWithoutARuleLeavesNoneAndWithARuleKeepsItAsNone) {
    // Runs twice. With no rule given, None leaves GetOption null; with a Historical rule given,
    // the same click returns a rule whose type is NONE rather than dropping it.
    for (bool withRule : {false, true}) {
        SCOPED_TRACE(withRule);
        Sdf rule(Sdf::HISTORICAL);
        CSDFFloodFillOptionDlg dialog(services, withRule ? &rule : nullptr, Project());
        ModalScript script;
        script.Then<CSDFFloodFillOptionDlg>([](CSDFFloodFillOptionDlg& d) {
            d.Radio(CSDFFloodFillOptionDlg::IDC_NONE)->click();
            d.OnOK();
        });
        ASSERT_EQ(dialog.DoModal(QStringLiteral("Paid")), IDOK);
        if (withRule) {
            ASSERT_NE(dialog.GetOption(), nullptr);
            EXPECT_EQ(dialog.GetOption()->GetType(), Sdf::NONE);
        } else {
            EXPECT_EQ(dialog.GetOption(), nullptr);
        }
    }
}

TEST_F(FloodFillDialogsTest, BlankCountsFillInAndWeightsAreRefusedOnTrends) {
    CSDFFloodFillOptionDlg dialog(services, nullptr, Project());
    ModalScript script;
    MessageBoxScript boxes;
    script.Then<CSDFFloodFillOptionDlg>([&](CSDFFloodFillOptionDlg& d) {
        using D = CSDFFloodFillOptionDlg;
        // Statistics enables the type combo, and the minimum edit stays off until Set Min is
        // checked.
        d.Radio(D::IDC_STATISTICS)->click();
        EXPECT_TRUE(d.Combo(D::IDC_TYPE)->isEnabled());
        EXPECT_FALSE(d.Edit(D::IDC_MIN_VALUE)->isEnabled());
        // A cleared exclude-first count is written back as "0" when the method switches, so a
        // blank never reaches the stored rule.
        d.Edit(D::IDC_EXCLUDE_FIRST)->clear();
        d.Radio(D::IDC_HISTORICAL)->click();
        EXPECT_EQ(d.Edit(D::IDC_EXCLUDE_FIRST)->text(), QStringLiteral("0"));
        d.Radio(D::IDC_STATISTICS)->click();
        // VOLUME then Linear Trend: NONE, no message.
        d.Combo(D::IDC_WEIGHTS)->setCurrentIndex(1);
        d.Combo(D::IDC_TYPE)->setCurrentIndex(1);
        // The trend choice resets weights from index 1 to 0 without any message box.
        EXPECT_EQ(d.Combo(D::IDC_WEIGHTS)->currentIndex(), 0);
        EXPECT_EQ(boxes.Count(), 0u);
        // The reverse order is refused with the message.
        d.Combo(D::IDC_WEIGHTS)->setCurrentIndex(2);
        EXPECT_EQ(d.Combo(D::IDC_WEIGHTS)->currentIndex(), 0);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, QString::fromLatin1(D::kWeightsRefused));
        d.Check(D::IDC_SET_MIN)->click();
        EXPECT_TRUE(d.Edit(D::IDC_MIN_VALUE)->isEnabled());
        d.Edit(D::IDC_MIN_VALUE)->setText(QStringLiteral("1.05"));
        // With 1001, OnOK shows a second box and keeps the dialog open; only after 5 is set does
        // the next OnOK close it.
        d.Edit(D::IDC_USE_LAST)->setText(QStringLiteral("1001"));
        d.OnOK();  // refused: out of range
        EXPECT_EQ(boxes.Count(), 2u);
        d.Edit(D::IDC_USE_LAST)->setText(QStringLiteral("5"));
        d.OnOK();
    });
    ASSERT_EQ(dialog.DoModal(QStringLiteral("Paid")), IDOK);
    ASSERT_NE(dialog.GetOption(), nullptr);
    const CFFStat& s = dialog.GetOption()->GetStatData();
    EXPECT_EQ(dialog.GetOption()->GetType(), Sdf::STATISTICS);
    // Type index 1, the Linear Trend above, is stored as avgType 2, the same number StatisticText
    // reads as Linear Trend. Weighting stays 0 because both trend changes reset it.
    EXPECT_EQ(s.m_avgType, 2);
    EXPECT_EQ(s.m_weighting, 0);
    EXPECT_EQ(s.m_useLast, 5);
    EXPECT_TRUE(s.m_setMin);
    EXPECT_DOUBLE_EQ(s.m_minValue, 1.05);
}

TEST_F(FloodFillDialogsTest, AFactorSetRuleNamesAnExistingSetAndKeepsItsDescription) {
    // The library on disk has description "Industry" and one set, Annual. The rule carries its own
    // description, which is what the dialog shows and keeps.
    const std::string dir = qs::test::MakeTempDir("ffdfl");
    CFSLib lib;
    lib.SetDescription("Industry");
    lib.AddFactorSet(CFactorSet("Annual", "", 10, PRD_YEAR, 12));
    const std::string path = dir + "/industry.dfl";
    ASSERT_EQ(lib.SaveFile(path), 0);
    Sdf rule(Sdf::FACTOR_SET);
    rule.GetDFLData() = CFFDFL(path.c_str(), "Kept description", "Annual");
    CSDFFloodFillOptionDlg dialog(services, &rule, Project());
    ModalScript script;
    MessageBoxScript boxes;
    script.Then<CSDFFloodFillOptionDlg>([&](CSDFFloodFillOptionDlg& d) {
        using D = CSDFFloodFillOptionDlg;
        EXPECT_TRUE(d.Edit(D::IDC_LIBRARY)->isEnabled());
        EXPECT_EQ(d.LibraryDescription(), QStringLiteral("Kept description"));
        // There are five OnOK calls: the first four are refused, each with one box, and the fifth
        // is accepted. The order shows the library name is checked before the set name.
        d.Edit(D::IDC_LIBRARY)->clear();
        d.OnOK();
        d.Edit(D::IDC_LIBRARY)->setText(QString::fromStdString(path));
        d.Edit(D::IDC_FACTOR_SET_NAME)->clear();
        d.OnOK();
        // With an existing file, an unknown set name is refused with a message naming the set.
        d.Edit(D::IDC_FACTOR_SET_NAME)->setText(QStringLiteral("Quarterly"));
        d.OnOK();
        // A path to a file that does not exist is refused with a message naming the file, even
        // though the set name Quarterly is also wrong at that point.
        d.Edit(D::IDC_LIBRARY)->setText(QString::fromStdString(dir + "/none.dfl"));
        d.OnOK();
        d.Edit(D::IDC_LIBRARY)->setText(QString::fromStdString(path));
        d.Edit(D::IDC_FACTOR_SET_NAME)->setText(QStringLiteral("Annual"));
        d.OnOK();
    });
    ASSERT_EQ(dialog.DoModal(QStringLiteral("Paid")), IDOK);
    const QStringList texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[0], QStringLiteral("Must enter a Factor Library name."));
    EXPECT_EQ(texts[1], QStringLiteral("Must enter a Factor Set name."));
    EXPECT_TRUE(texts[2].contains(QStringLiteral("Quarterly")));
    EXPECT_TRUE(texts[3].contains(QStringLiteral("none.dfl")));
    // The accepted option keeps the rule's description, not the file's "Industry".
    EXPECT_EQ(dialog.GetOption()->GetDFLData(), CFFDFL(path.c_str(), "Kept description", "Annual"));
}

TEST_F(FloodFillDialogsTest, BrowseFillsTheLibraryInEitherEdition) {
    const std::string dir = qs::test::MakeTempDir("ffbrowse");
    CFSLib lib;
    lib.SetDescription("Browsed");
    lib.AddFactorSet(CFactorSet("Annual", "", 10, PRD_YEAR, 12));
    const QString path = QString::fromStdString(dir + "/b.dfl");
    ASSERT_EQ(lib.SaveFile(path.toStdString()), 0);
    // The stub returns the saved path, so OnBrowse gets a file without showing any file picker.
    services.chooseLibraryFile = [&](const QString&, const QString&) { return path; };
    CSDFFloodFillOptionDlg dialog(services, nullptr, Project());
    ModalScript script;
    script.Then<CSDFFloodFillOptionDlg>([&](CSDFFloodFillOptionDlg& d) {
        d.Radio(CSDFFloodFillOptionDlg::IDC_FACTOR_SET)->click();
        d.OnBrowse();
        EXPECT_EQ(d.Edit(CSDFFloodFillOptionDlg::IDC_LIBRARY)->text(), path);
        // Browsing also fills the set name with Annual, the library's only set.
        EXPECT_EQ(d.Edit(CSDFFloodFillOptionDlg::IDC_FACTOR_SET_NAME)->text(), QStringLiteral("Annual"));
        d.OnOK();
    });
    // OnOK then shows a further modal dialog holding a tree list; this second handler selects its
    // first row and accepts it.
    script.Then<QDialog>([](QDialog& d) {
        auto* add = dynamic_cast<CDialog*>(&d);
        auto* list = d.findChild<QTreeWidget*>();
        ASSERT_NE(list, nullptr);
        list->topLevelItem(0)->setSelected(true);
        add->OnOK();
    });
    ASSERT_EQ(dialog.DoModal(QStringLiteral("Paid")), IDOK);
    // After browsing, the description comes from the library file itself.
    EXPECT_EQ(dialog.GetOption()->GetDFLData().GetLibraryDesc(), "Browsed");
}

// ---- tail option sheet -----------------------------------------------------------------------------------------------

TEST_F(FloodFillDialogsTest, TheCurvePageComesAndGoesWithTheCurveChoice) {
    // A Specified tail of 1.05 with a fixed cutoff of 40 and c of 0.5; these curve parameters are
    // what the sheet must leave alone.
    CFFTailOption tail;
    tail.m_type = CFFTailOption::SPECIFIED;
    tail.m_specified = 1.05;
    tail.GetTailSettings().m_cutoffIsVariable = false;
    tail.GetTailSettings().m_cutoff = 40;
    tail.GetTailSettings().m_c = 0.5;
    CKDVFFTailOptionSht sheet(tail, QStringLiteral("Flood Fill Option"));
    sheet.SetProject(Project());
    ModalScript script;
    script.Then<CKDVFFTailOptionSht>([](CKDVFFTailOptionSht& s) {
        using P1 = CKDVFFSDFTailOptionPg;
        // Only the first page is present while the tail is Specified; choosing Fit adds the curve
        // page and None removes it again.
        EXPECT_EQ(s.GetPageCount(), 1);
        EXPECT_TRUE(s.m_page1.Radio(P1::IDC_SPECIFIED)->isChecked());
        EXPECT_EQ(s.m_page1.ValueEdit()->text(), QStringLiteral("1.05"));
        s.m_page1.Radio(P1::IDC_FIT)->click();
        EXPECT_EQ(s.GetPageCount(), 2);
        s.m_page1.Radio(P1::IDC_NONE)->click();
        EXPECT_EQ(s.GetPageCount(), 1);
        s.m_page1.Radio(P1::IDC_FIT)->click();
        // Curve index 2 is written back as WEIBULL, as the check after WriteResults shows.
        s.m_page1.CurveCombo()->setCurrentIndex(2);
        s.PressButton(PSBTN_OK);
    });
    ASSERT_EQ(sheet.DoModal(), IDOK);
    // WriteResults copies the sheet's choices into tail after DoModal returns.
    sheet.WriteResults(tail);
    EXPECT_EQ(tail.m_type, CFFTailOption::WEIBULL);
    // The curve page was never opened: its parameters stay the rule's.
    EXPECT_FALSE(tail.GetTailSettings().m_cutoffIsVariable);
    EXPECT_EQ(tail.GetTailSettings().m_cutoff, 40);
    EXPECT_DOUBLE_EQ(tail.GetTailSettings().m_c, 0.5);
}

TEST_F(FloodFillDialogsTest, CutoffsAreCheckedAgainstTheLastAgeInTheirOwnUnitsInModeOne) {
    // RAA: ten annual ages from 12 months, the last at 10 years. The check
    // runs in the application's mode 1 only.
    struct Case {
        bool variable;
        const char* value;
        bool passesInModeOne;
    };
    // Each case runs in modes 0, 1 and 2, and passes is true outside mode 1. For example, fixed 9
    // fails only in mode 1 and passes in modes 0 and 2.
    for (int mode : {0, 1, 2}) {
        // In mode 1, variable 0 and fixed 9 fail, while variable 1, fixed 10 and fixed 120 pass.
        for (const Case& c : {Case{true, "0", false}, Case{true, "1", true}, Case{false, "9", false},
                       Case{false, "10", true}, Case{false, "120", true}}) {
            const bool passes = mode != 1 || c.passesInModeOne;
            SCOPED_TRACE(std::string(c.value) + (c.variable ? " variable" : " fixed") + " mode " + std::to_string(mode));
            CFFTailOption tail;
            // An Inverse Power tail gives the sheet its second page, so SetActivePage(1) can reach
            // the curve parameters.
            tail.m_type = CFFTailOption::INVERSE_POWER;
            CKDVFFTailOptionSht sheet(tail, QStringLiteral("Flood Fill Option"));
            sheet.SetProject(Project());
            sheet.SetApplicationMode(mode);
            ModalScript script;
            MessageBoxScript boxes;
            script.Then<CKDVFFTailOptionSht>([&](CKDVFFTailOptionSht& s) {
                using P2 = CKDVFFSDFTailCurveParamPg;
                ASSERT_TRUE(s.SetActivePage(1));
                s.m_page2.Radio(c.variable ? P2::IDC_VARIABLE : P2::IDC_FIXED)->click();
                s.m_page2.Edit(c.variable ? P2::IDC_VARIABLE_VALUE : P2::IDC_FIXED_VALUE)->setText(QString::fromLatin1(c.value));
                s.PressButton(PSBTN_OK);
                // A refused OK leaves the sheet on the curve page with exactly one box; a passing
                // OK leaves neither.
                EXPECT_EQ(s.GetActivePage() == &s.m_page2 && boxes.Count() == 1, !passes);
                if (!passes) {
                    ASSERT_EQ(boxes.Count(), 1u);
                    EXPECT_EQ(boxes.Last().text, QString::fromLatin1(c.variable ? P2::kVariableTooSmall : P2::kFixedTooSmall));
                    // Cancelling after the refusal makes DoModal return IDCANCEL, which the check
                    // below expects for each failing case.
                    s.PressButton(PSBTN_CANCEL);
                }
            });
            EXPECT_EQ(sheet.DoModal(), passes ? IDOK : IDCANCEL);
        }
    }
}

// ---- the settings dialogs --------------------------------------------------------------------------------------------

TEST_F(FloodFillDialogsTest, SettingsStoreOneRuleForSeveralExhibitsPerLayer) {
    // With the services' layer at NET, the list shows the NET IDs of paid and incurred without any
    // layer change.
    services.navigatorLayer = NET;
    const QSID paid = Exhibit(1, NET), incurred = Exhibit(11, NET);
    CFloodFillSettingsDlg dialog(services, Project());
    ModalScript script;
    script.Then<CFloodFillSettingsDlg>([&](CFloodFillSettingsDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Flood Fill Settings For Selected Development Factors"));
        // Five layers are offered; the table count in the fill-selecteds test below is checked
        // against the same five.
        EXPECT_EQ(d.LayerCombo()->count(), 5);
        QTreeWidgetItem* paidRow = d.RowOf(paid);
        QTreeWidgetItem* incurredRow = d.RowOf(incurred);
        ASSERT_NE(paidRow, nullptr);
        ASSERT_NE(incurredRow, nullptr);
        // Rows are indented by three spaces, and a row starts unchecked while it holds no rule.
        EXPECT_TRUE(paidRow->text(0).startsWith(QStringLiteral("   ")));
        EXPECT_EQ(paidRow->checkState(0), Qt::Unchecked);
        paidRow->setSelected(true);
        incurredRow->setSelected(true);
        // OnEdit opens one option dialog for both selected rows. Its handler below runs inside
        // this call and chooses Historical 2, so the next lines already see the result.
        d.OnEdit();
        EXPECT_EQ(d.IsModified(), 1);
        // The row is looked up again after the edit rather than reusing the earlier pointer.
        paidRow = d.RowOf(paid);
        EXPECT_EQ(paidRow->checkState(0), Qt::Checked);
        EXPECT_EQ(paidRow->text(1), QStringLiteral("Historical Selection 2"));
        // Another layer shows that layer's rules: none.
        const int ceded = d.LayerCombo()->findData(int(CEDED));
        d.LayerCombo()->setCurrentIndex(ceded);
        d.OnLayerChanged();
        EXPECT_EQ(d.CurrentLayer(), CEDED);
        // The same exhibit on CEDED has a row but no rule, since rules are kept per layer.
        QSID cededPaid = paid;
        SetIDLayer(cededPaid, CEDED);
        ASSERT_NE(d.RowOf(cededPaid), nullptr);
        EXPECT_EQ(d.RowOf(cededPaid)->checkState(0), Qt::Unchecked);
        // Only OK writes the edited rules to the project, where the loop below finds them for both
        // exhibits.
        d.OnOK();
    });
    script.Then<CSDFFloodFillOptionDlg>([](CSDFFloodFillOptionDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Flood Fill Options - Multiple Entries"));
        d.Radio(CSDFFloodFillOptionDlg::IDC_HISTORICAL)->click();
        d.Edit(CSDFFloodFillOptionDlg::IDC_SELECTION_NUMBER)->setText(QStringLiteral("2"));
        d.OnOK();
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // AllHandled confirms the option dialog was in fact opened.
    EXPECT_TRUE(script.AllHandled());
    for (QSID id : {paid, incurred}) {
        auto rule = Stored<Sdf>(id);
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->GetType(), Sdf::HISTORICAL);
        EXPECT_EQ(rule->GetHistData().m_number, 2);
    }
}

TEST_F(FloodFillDialogsTest, AnEqualRuleChangesNothingAndClearingMarksTheChange) {
    const QSID paid = Exhibit(1, NET);
    Sdf none(Sdf::NONE);
    // The project holds a None rule for paid before the dialog opens.
    StoreRule(paid, none);
    CFloodFillSettingsDlg dialog(services, Project());
    ModalScript script;
    MessageBoxScript boxes;
    script.Then<CFloodFillSettingsDlg>([&](CFloodFillSettingsDlg& d) {
        QTreeWidgetItem* row = d.RowOf(paid);
        ASSERT_NE(row, nullptr);
        // A None rule: no mark, no text, still a rule.
        EXPECT_EQ(row->checkState(0), Qt::Unchecked);
        EXPECT_NE(d.RuleOf(paid), nullptr);
        row->setSelected(true);
        // A double-click opens the option dialog on the row; the handler below finds None checked
        // and accepts it. Because the rule is equal, IsModified stays at 0.
        d.OnDoubleClick();  // None again
        EXPECT_EQ(d.IsModified(), 0);
        d.List()->clearSelection();
        // With nothing selected, OnEdit shows one box and opens no option dialog.
        d.OnEdit();
        EXPECT_EQ(boxes.Count(), 1u);
        d.RowOf(paid)->setSelected(true);
        // Clearing removes the row's rule and marks the change.
        d.OnClear();
        EXPECT_EQ(d.RuleOf(paid), nullptr);
        EXPECT_EQ(d.IsModified(), 1);
        // Cancel drops the pending clear.
        d.OnCancel();
    });
    script.Then<CSDFFloodFillOptionDlg>([](CSDFFloodFillOptionDlg& d) {
        EXPECT_TRUE(d.Radio(CSDFFloodFillOptionDlg::IDC_NONE)->isChecked());
        d.OnOK();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Cancel: the project keeps its rule.
    EXPECT_NE(Stored<Sdf>(paid), nullptr);
}

TEST_F(FloodFillDialogsTest, InterpolatedSettingsSayWhenNothingIsSelected) {
    CInterpFloodFillSettingsDlg dialog(services, Project());
    ModalScript script;
    MessageBoxScript boxes;
    script.Then<CInterpFloodFillSettingsDlg>([&](CInterpFloodFillSettingsDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Flood Fill Settings For Interpolated Development Factors"));
        // With nothing selected, Edit and Clear each show one box with its own text, and OK still
        // closes the dialog with IDOK.
        d.OnEdit();
        d.OnClear();
        d.OnOK();
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(boxes.Texts(), (QStringList{"No item selected for editing.", "No item selected for this action."}));
}

// Fixture with no document of its own, used only for the static StatisticText.
struct FloodFillSettingsText : qs::test::ViewTest {};

TEST_F(FloodFillSettingsText, StatisticsReadAsTheListShowsThem) {
    CFFStat s;
    s.m_useLast = 3;
    s.m_weighting = 1;
    s.m_avgType = 1;
    s.m_excludeHighLow = true;
    s.m_excludeFirst = 2;
    // The second argument picks the period word (12 gives Year, 3 gives Qrtr) and the third picks
    // the short wording. Each text ends with a space.
    EXPECT_EQ(CFloodFillSettingsDlg::StatisticText(s, 12, false),
              QStringLiteral("3  Year Volume Weighted Average Excluding High/Low Excluding First 2  Years "));
    EXPECT_EQ(CFloodFillSettingsDlg::StatisticText(s, 3, true),
              QStringLiteral("3  Qrtr Vol Wtd Avg Exc Hi/Lo Exc First 2  Qrtrs "));
    CFFStat trend;
    trend.m_avgType = 2;
    trend.m_includeZeros = true;
    // For a trend, neither a count of years nor a weighting appears; only Linear Trend and the
    // zeros choice do.
    EXPECT_EQ(CFloodFillSettingsDlg::StatisticText(trend, 5, false), QStringLiteral("Linear Trend: Including Zeros "));
}

// ---- the exhibit view's commands -------------------------------------------------------------------------------------

TEST_F(FloodFillDialogsTest, TheExhibitViewStoresItsRuleAndTheFillFollowsIt) {
    // File mode 0 is set before the view opens.
    qs::views::Settings().fileMode = 0;
    auto view = doc.Open<CExhibitView>(qsmethods::StandardExhibitID(1), NET);
    ASSERT_NE(view, nullptr);
    ModalScript script;
    script.Then<CSDFFloodFillOptionDlg>([](CSDFFloodFillOptionDlg& d) {
        using D = CSDFFloodFillOptionDlg;
        EXPECT_TRUE(d.windowTitle().startsWith(QStringLiteral("Flood Fill Options - ")));
        d.Radio(D::IDC_STATISTICS)->click();
        d.Combo(D::IDC_TYPE)->setCurrentIndex(0);
        d.Combo(D::IDC_WEIGHTS)->setCurrentIndex(0);
        d.OnOK();
    });
    // The command opens the option dialog for the view's exhibit; type 0 and weights 0 give the
    // statistic that the check below averages.
    view->OnCmdMsg(ID_SET_SDF_FLOODFILL, 0, nullptr, nullptr);
    EXPECT_TRUE(script.AllHandled());
    const QSID id = Exhibit(1, NET);
    auto rule = Stored<Sdf>(id);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->GetType(), Sdf::STATISTICS);
    // After storing, the project reports the exhibit's selected factors as set for flood fill.
    EXPECT_TRUE(Project()->IsSDFSetWithFloodFill(id));
    // The fill writes the simple average of the first column into the selections.
    MessageBoxScript boxes;
    view->ExecuteSDFFloodFill(CExhibitView::kKindSelected);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Selected Development Factors Flood Fill Operation Completed!"));
    CDataObject* sdf = view->GetSDF();
    ASSERT_NE(sdf, nullptr);
    CDataObject* factors = view->GetFactorTriangle();
    // The expected value is the mean of the column 0 cells flagged CF_VALUE over rows 0 to 8.
    // With, say, seven flagged cells, the sum is divided by seven, not nine.
    double sum = 0, v = 0;
    std::uint8_t f = 0;
    int n = 0;
    for (int r = 0; r < 9; ++r) {
        factors->GetAt(r, 0, v, f);
        if (f & CDataObject::CF_VALUE) {
            sum += v;
            ++n;
        }
    }
    sdf->GetAt(0, 0, v, f);
    EXPECT_NEAR(v, sum / n, 1e-9);

    // The interpolated rule: a new option handed to the project.
    ModalScript interp;
    interp.Then<CFloodFillOptionsDlg>([](CFloodFillOptionsDlg& d) {
        // Curve index 3 comes back as CURVE_INVERSE_POWER in default 1.
        d.Combo(CFloodFillOptionsDlg::IDC_CURVE1)->setCurrentIndex(3);
        d.OnOK();
    });
    view->OnSetFloodFill(CExhibitView::kKindInterpolated);
    // The interpolated rule lands in the interpolated map under the same exhibit ID as the
    // selected rule.
    auto stored = Stored<Interp>(id, true);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetDefault1().GetCurveType(), CURVE_INVERSE_POWER);
}

}  // namespace

// ---- fill selecteds dialogs ------------------------------------------------------------------------------------------

namespace {

TEST_F(FloodFillDialogsTest, FillSelectedsOffersTablesPerLayerAndReturnsTheStatistic) {
    // The factor-set dialog is opened only to count its tables, then cancelled.
    CFillSelectedsFactorSetDlg all;
    all.m_pProject = Project();
    all.m_strCaption = QStringLiteral("Copy Selecteds to Factor Set");
    int everyLayer = 0;
    ModalScript script;
    script.Then<CFillSelectedsFactorSetDlg>([&](CFillSelectedsFactorSetDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Copy Selecteds to Factor Set"));
        // This is the row count over every table on every layer, compared below with the stats
        // dialog's shorter list.
        everyLayer = d.Available()->topLevelItemCount();
        d.OnCancel();
    });
    EXPECT_EQ(all.DoModal(), IDCANCEL);

    CFillSelectedsStatsDlg dialog;
    dialog.m_pProject = Project();
    MessageBoxScript boxes;
    // The same script gets a new handler after its first one was used.
    script.Then<CFillSelectedsStatsDlg>([&](CFillSelectedsStatsDlg& d) {
        // Only Net paid and incurred hold selections: far fewer rows than
        // every table on every layer.
        const int withData = d.Available()->topLevelItemCount();
        EXPECT_GT(withData, 0);
        EXPECT_GT(everyLayer, withData);
        // The count is a multiple of five, matching the five layers offered by the settings
        // dialog.
        EXPECT_EQ(everyLayer % 5, 0);
        // OnOK with nothing chosen is refused with a message, and the dialog stays open.
        d.OnOK();
        EXPECT_EQ(boxes.Last().text, QStringLiteral("At least one Table should be selected!"));
        QTreeWidgetItem* first = d.Available()->topLevelItem(0);
        first->setSelected(true);
        // A double-click on an available row moves it into the chosen list.
        emit d.Available()->itemDoubleClicked(first, 0);
        EXPECT_EQ(d.Chosen()->topLevelItemCount(), 1);
        qobject_cast<QComboBox*>(d.GetDlgItem(CFillSelectedsStatsDlg::IDC_TYPE))->setCurrentIndex(1);
        qobject_cast<QComboBox*>(d.GetDlgItem(CFillSelectedsStatsDlg::IDC_WEIGHTS))->setCurrentIndex(2);
        d.OnOK();
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(dialog.m_ids.size(), 1u);
    // The chosen table's ID carries a non-zero layer.
    EXPECT_NE(GetIDLayer(dialog.m_ids[0]), 0);
    // The first two bytes match the chosen type and weights indices, 1 and 2.
    EXPECT_EQ(dialog.m_stat, (std::vector<std::uint8_t>{1, 2, 0, 0, 0, 0, 0, 2}));
}

}  // namespace
