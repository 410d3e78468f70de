// The exhibit view on a kernel project holding the RAA triangle: the rows
// come in their order for each combination of display switches, typing and
// double-clicking put factors into the selections (and the methods follow),
// outliers leave the statistics and come back, the interpolated block shows
// the helper's rows, and a print shows the selections and the outliers' notes.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTest>

#include <cmath>
#include <utility>

#include "RecordingStatus.h"
#include "CDataObject.h"
#include "CExhibit.h"
#include "CExhibitInterpolationHelper.h"
#include "CExhibitView.h"
#include "CTailFactorAnalysis.h"
#include "CMethod.h"
#include "CPrintPageState.h"
#include "CEditCellNoteDlg.h"
#include "CommandIds.h"
#include "MessageBox.h"
#include "MethodTemplates.h"
#include "ModalScript.h"
#include "ReservingMath.h"
#include "SmallViewDialogs.h"
#include "SpreadsheetControl.h"
#include "TestEnvironment.h"
#include "ViewPrinting.h"
#include "ViewSettings.h"
#include "ViewTestSupport.h"

using qs::test::kPaidLoss;
using qs::test::TestProjectDoc;
using Kind = CExhibitView::RowKind;

namespace {

constexpr QSID kInterpolatedAges = 101000804;

void FillRaa(CProject& project) {
    qs::calc::Triangle t;
    ASSERT_TRUE(qs::calc::ParseLongCsv(qs::test::ReadFile(qs::test::DataDir() + "/triangles/raa.csv"), "values", t));
    CDataObject* paid = project.FindDataObject(kPaidLoss, NET);
    ASSERT_NE(paid, nullptr);
    for (int r = 0; r < t.rows; ++r)
        for (int c = 0; c < t.cols; ++c)
            if (t.Has(r, c)) paid->SetAt(r, c, t.At(r, c));
}

// A synthetic cumulative triangle of any size: row r grows by factors that
// fall toward 1 with age.
void FillSynthetic(CProject& project, int size) {
    CDataObject* paid = project.FindDataObject(kPaidLoss, NET);
    ASSERT_NE(paid, nullptr);
    paid->SetRecalcOn(0);
    for (int r = 0; r < size; ++r) {
        double v = 1000.0 + 10.0 * r;
        for (int c = 0; c < size - r; ++c) {
            paid->SetAt(r, c, v);
            v *= 1.0 + 0.8 / (c + 1) + 0.01 * ((r + c) % 3);
        }
    }
    paid->SetRecalcOn(1);
}

struct Switches {
    const char* name;
    int sdf, hist, cum, ratio, blank, interp, abbrev;
};

struct ExhibitViewTest : qs::test::ViewTest {
    void SetUp() override {
        ViewTest::SetUp();
        FillRaa(*Project());
    }
    CProject* Project() { return doc.GetProject(); }
    CExhibit* Exhibit() { return dynamic_cast<CExhibit*>(Project()->FindObject(qsmethods::StandardExhibitID(1), NET)); }
    CDataObject* SDF() {
        CDataObject* sdf = nullptr;
        Exhibit()->GetSDFObject(sdf);
        return sdf;
    }
    std::unique_ptr<CExhibitView> Open() { return doc.Open<CExhibitView>(qsmethods::StandardExhibitID(1), NET); }
    static QString Text(CExhibitView& v, int r, int c) {
        QString text;
        v.GetCtrl()->GetText(r, c, text);
        return text.trimmed();
    }
    static double Num(CExhibitView& v, int r, int c) {
        double value = 0;
        v.GetCtrl()->GetNumber(r, c, value);
        return value;
    }
    static void Type(CExhibitView& v, int r, int c, const QString& text) {
        qs::ss::SpreadsheetControl* ctrl = v.GetCtrl();
        ctrl->SetSelection(r, c, r, c);
        ctrl->SetActiveCell(r, c);
        ASSERT_EQ(ctrl->StartEdit(text, true), 0);
        ctrl->EndEdit();
    }
    static int RowOf(CExhibitView& v, Kind kind, int nth = 0) {
        for (const auto& row : v.Plan())
            if (row.kind == kind && !row.label.isEmpty() && nth-- == 0) return row.row;
        return 0;
    }
    double Cell(CDataObject* d, int r, int c, bool* has = nullptr) {
        double v = 0;
        std::uint8_t f = 0;
        d->GetAt(r, c, v, f);
        if (has) *has = (f & CDataObject::CF_VALUE) != 0;
        return v;
    }
    void SetSwitches(const Switches& s) {
        CProject* p = Project();
        p->SetExhibitShowSDF(s.sdf);
        p->SetExhibitShowSelHist(s.hist);
        p->SetExhibitShowCumSDF(s.cum);
        p->SetExhibitShowRatioSDF(s.ratio);
        p->SetExhibitShowBlankSDF(s.blank);
        std::vector<CInterpolateSelection> selections{{1, CURVE_EXPONENTIAL, INPUT_CUMULATIVE},
                                                      {2, CURVE_LINEAR, INPUT_RATIO_TO_ULTIMATE}};
        p->SetInterpolationSelections(selections, PERIOD_ACCIDENT, s.interp, s.abbrev, 0, ADJ_FULL_PERIOD_ULTIMATE);
    }
    // Interpolated ages 6, 18, 30 months and an interpolated selection row.
    void PrepareInterpolation() {
        CDataObject* ages = Project()->FindDataObject(kInterpolatedAges, NET);
        ASSERT_NE(ages, nullptr);
        const double wanted[] = {6, 18, 30};
        for (int i = 0; i < 3; ++i) ages->SetAt(0, i, wanted[i]);
        Exhibit()->SetInterpolateSDF(3);
    }
    // Selected factors: RAA volume-weighted with a tail of 1.
    void SelectVolumeWeighted() {
        const double f[] = {2.999359, 1.623523, 1.270888, 1.171675, 1.113385, 1.041935, 1.033264, 1.016936, 1.009217, 1.0};
        for (int c = 0; c < 10; ++c) SDF()->SetAt(0, c, f[c]);
    }
    TestProjectDoc doc{10, 10};
};

TEST_F(ExhibitViewTest, RowsComeInOrderForEachCombinationOfSwitches) {
    PrepareInterpolation();
    SelectVolumeWeighted();
    Exhibit()->RollSelectionsToHistory(false);
    const Switches cases[] = {
        {"everything", 1, 1, 1, 1, 1, 1, 0},
        {"abbreviated", 1, 0, 1, 1, 0, 1, 1},
        {"no cumulative or ratio", 1, 0, 0, 0, 0, 1, 0},
        {"ratio only, blank rows", 1, 0, 0, 1, 1, 1, 0},
        {"no interpolation", 1, 1, 1, 0, 0, 0, 0},
        {"no selections", 0, 1, 1, 1, 1, 1, 0},
    };
    for (const Switches& s : cases) {
        SCOPED_TRACE(s.name);
        SetSwitches(s);
        auto view = Open();
        ASSERT_NE(view, nullptr);
        // The labels in column 1 below the triangle, top to bottom.
        QStringList labels;
        for (const auto& row : view->Plan())
            if (!row.label.isEmpty()) labels << row.label.simplified();
        QStringList expected;
        unsigned short numStats = 0;
        CStatistics* stats = nullptr;
        Exhibit()->GetStatistics(stats);
        stats->GetNumStats(numStats);
        for (unsigned short i = 0; i < numStats; ++i) {
            std::string name;
            stats->GetStatName(i, name, 0);
            expected << QString::fromStdString(name).simplified();
        }
        if (s.hist) expected << QStringLiteral("history");  // named by the kernel: compared apart
        if (s.blank) expected << QStringLiteral("Selected:");  // the line counts with the switch alone
        if (s.sdf) {
            expected << QStringLiteral("Selected");
            if (s.cum) expected << QStringLiteral("Cumulative");
            if (s.ratio) expected << (s.abbrev ? QStringLiteral("Ratio to Ult") : QStringLiteral("Ratio to Ultimate"));
            if (s.interp) {
                expected << (s.abbrev ? QStringLiteral("Interp Ages") : QStringLiteral("Interpolated Ages"));
                expected << (s.abbrev ? QStringLiteral("Exp - Cum") : QStringLiteral("Exponential - Cumulative"));
                expected << (s.abbrev ? QStringLiteral("Linear - Ratio to Ult") : QStringLiteral("Linear - Ratio to Ultimate"));
                if (s.blank) expected << QStringLiteral("Interpolated:");
                expected << (s.abbrev ? QStringLiteral("Selected Interp") : QStringLiteral("Selected Interpolated"));
                if (s.cum) expected << (s.abbrev ? QStringLiteral("Cumulative") : QStringLiteral("Cumulative Interpolated"));
                if (s.ratio)
                    expected << (s.abbrev ? QStringLiteral("Ratio to Ult") : QStringLiteral("Ratio to Ultimate Interpolated"));
            }
        }
        if (s.hist) {
            ASSERT_GT(labels.size(), int(numStats));
            EXPECT_EQ(view->Plan()[0].kind, Kind::StatName);
            EXPECT_EQ(RowOf(*view, Kind::SelHist), RowOf(*view, Kind::StatName, numStats - 1) + 2);
            labels.removeAt(numStats);
            expected.removeAt(numStats);
        }
        EXPECT_EQ(labels, expected);
        // The grid shows the plan, and the editable rows are where the plan says.
        for (const auto& row : view->Plan()) {
            if (row.label.isEmpty()) continue;
            EXPECT_EQ(Text(*view, row.row, 1), row.label) << row.row;
        }
        if (s.sdf) {
            EXPECT_EQ(view->RowKindOf(view->GetFirstSelectedRow()), CExhibitView::kKindSelected);
            EXPECT_DOUBLE_EQ(Num(*view, view->GetFirstSelectedRow(), 2), 2.999359);
            int row = 0, col = 0;
            view->GetCtrl()->GetActiveCell(row, col);
            EXPECT_EQ(row, view->GetFirstSelectedRow());
        } else {
            EXPECT_EQ(view->GetFirstSelectedRow(), 0);
            EXPECT_EQ(RowOf(*view, Kind::Tail), 0);
        }
        if (s.sdf && s.interp) {
            const int si = view->GetSelectedInterpRow();
            ASSERT_GT(si, 0);
            EXPECT_EQ(view->RowKindOf(si), CExhibitView::kKindInterpolated);
            EXPECT_TRUE(view->IsValidTargetCell(si, 2));
        } else {
            EXPECT_EQ(view->GetSelectedInterpRow(), 0);
        }
        // The triangle: a developed triangle's newest single-cell row is left out.
        EXPECT_EQ(Text(*view, 9, 1).isEmpty(), false);
        EXPECT_TRUE(Text(*view, 10, 1).isEmpty());
        EXPECT_NEAR(Num(*view, 1, 2), 8269.0 / 5012.0, 1e-9);
    }
}

// A window that leaves its exhibit (its document or project going before the
// window is deleted) keeps no pointer into it: neither the exhibit nor the
// rows laid out from it.
TEST_F(ExhibitViewTest, AWindowThatLeavesItsExhibitKeepsNothingOfIt) {
    auto view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetExhibit(), Exhibit());
    ASSERT_FALSE(view->Plan().empty());
    view->SetKernelLink(nullptr);
    EXPECT_EQ(view->KernelLink(), nullptr);
    EXPECT_EQ(view->GetExhibit(), nullptr);
    EXPECT_TRUE(view->Plan().empty());
}

TEST_F(ExhibitViewTest, TypedFactorsReachTheKernelAndTheMethods) {
    SelectVolumeWeighted();
    auto view = Open();
    ASSERT_NE(view, nullptr);
    CMethod* method = dynamic_cast<CMethod*>(Project()->FindObject(qsmethods::StandardMethodID(1), NET));
    ASSERT_NE(method, nullptr);
    const auto ultimate = [&] {
        const CDataObject* column = method->GetUltimateColumn();
        double total = 0;
        for (std::size_t i = 0; column != nullptr && i < column->Values().size(); ++i)
            if (column->Flags()[i] & CDataObject::CF_VALUE) total += column->Values()[i];
        return total;
    };
    const double before = ultimate();
    const int s = view->GetFirstSelectedRow();
    Project()->SetModifiedFlag(false);
    // The tail typed with thousands and decimals: 1,001.500 is read whole.
    Type(*view, s, 11, QStringLiteral("1,001.500"));
    EXPECT_DOUBLE_EQ(Cell(SDF(), 0, 9), 1001.5);
    // A typed factor is a change to save.
    EXPECT_TRUE(Project()->IsModified());
    Type(*view, s, 11, QStringLiteral("1.05"));
    EXPECT_DOUBLE_EQ(Cell(SDF(), 0, 9), 1.05);
    EXPECT_NEAR(ultimate(), before * 1.05, before * 1e-9);
    // The cumulative row followed the new tail.
    const int cum = RowOf(*view, Kind::Cumulative);
    EXPECT_NEAR(Num(*view, cum, 11), 1.05, 1e-9);
    // Factor rows read with the factors' three decimals.
    EXPECT_EQ(Text(*view, cum, 11), QStringLiteral("1.050"));
    EXPECT_EQ(Text(*view, RowOf(*view, Kind::Ratio), 11), QStringLiteral("0.952"));
    // Typing anywhere else is refused before it starts.
    qs::ss::SpreadsheetControl* ctrl = view->GetCtrl();
    for (int row : {1, RowOf(*view, Kind::StatName), cum}) {
        ctrl->SetActiveCell(row, 3);
        EXPECT_NE(ctrl->StartEdit(QStringLiteral("2"), true), 0) << row;
    }
    // Saving the row as a whole reads each cell with the same parser.
    ctrl->SetText(s, 2, QStringLiteral("1,234.500"));
    ctrl->SetActiveCell(s, 2);
    ASSERT_TRUE(view->OnUpdateData(TRUE));
    EXPECT_DOUBLE_EQ(Cell(SDF(), 0, 0), 1234.5);
}

// The Delete key in the Selected row clears the selection in the kernel, as
// it does in every other table (the grid showed the cell blank while the
// factor, its cumulative factors and the methods stayed as they were).
TEST_F(ExhibitViewTest, DeleteInTheSelectedRowClearsTheSelection) {
    for (int c = 0; c < 10; ++c) ASSERT_EQ(SDF()->SetAt(0, c, 1.1), 0);
    auto view = Open();
    ASSERT_NE(view, nullptr);
    qs::ss::SpreadsheetControl* ctrl = view->GetCtrl();
    const int s = view->GetFirstSelectedRow();
    ASSERT_GT(s, 0);
    ctrl->SetSelection(s, 3, s, 3);
    ctrl->SetActiveCell(s, 3);
    QTest::keyClick(ctrl, Qt::Key_Delete);
    bool has = true;
    Cell(SDF(), 0, 1, &has);
    EXPECT_FALSE(has) << "the selection is cleared";
    EXPECT_EQ(Text(*view, s, 3), QString());
    EXPECT_DOUBLE_EQ(Cell(SDF(), 0, 2), 1.1);
    // Elsewhere the key changes nothing.
    ctrl->SetSelection(1, 3, 1, 3);
    ctrl->SetActiveCell(1, 3);
    const QString factor = Text(*view, 1, 3);
    QTest::keyClick(ctrl, Qt::Key_Delete);
    EXPECT_EQ(Text(*view, 1, 3), factor);
}

TEST_F(ExhibitViewTest, EnterWalksTheSelectedRowAndBeepsAtItsEnds) {
    auto view = Open();
    ASSERT_NE(view, nullptr);
    qs::ss::SpreadsheetControl* ctrl = view->GetCtrl();
    ctrl->SetEnterMovesDown(true);
    const int s = view->GetFirstSelectedRow();
    int cols = 0;
    for (int c = 2; c < 300 && view->IsValidTargetCell(s, c); ++c) cols = c;
    ASSERT_GT(cols, 3);
    const auto press = [&](Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(ctrl, Qt::Key_Return, modifiers);
        int row = 0, col = 0;
        ctrl->GetActiveCell(row, col);
        return std::pair(row, col);
    };
    ctrl->SetSelection(s, 2, s, 2);
    ctrl->SetActiveCell(s, 2);
    // A one-row block: Enter goes to the next factor, Shift+Enter back.
    EXPECT_EQ(press(Qt::NoModifier), std::pair(s, 3));
    EXPECT_EQ(press(Qt::ShiftModifier), std::pair(s, 2));
    // At either end it stays and beeps.
    const int beeps = view->BeepCount();
    EXPECT_EQ(press(Qt::ShiftModifier), std::pair(s, 2));
    ctrl->SetSelection(s, cols, s, cols);
    ctrl->SetActiveCell(s, cols);
    EXPECT_EQ(press(Qt::NoModifier), std::pair(s, cols));
    EXPECT_EQ(view->BeepCount(), beeps + 2);
}

TEST_F(ExhibitViewTest, DoubleClickingDropsFactorsAndRows) {
    auto view = Open();
    ASSERT_NE(view, nullptr);
    const int stat = RowOf(*view, Kind::StatName);  // all-year volume weighted
    const int s = view->GetFirstSelectedRow();
    {
        // The row heading asks first; No writes nothing.
        qs::fw::MessageBoxScript boxes({IDNO});
        view->GetGrid()->OnHeadingDblClick(stat, 0);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, QStringLiteral("Drop this whole row into Selected factors? \n"));
        bool has = true;
        Cell(SDF(), 0, 0, &has);
        EXPECT_FALSE(has);
    }
    Project()->SetModifiedFlag(false);
    {
        qs::fw::MessageBoxScript boxes({IDYES, IDOK});
        view->GetGrid()->OnHeadingDblClick(stat, 0);
        // Every age had a factor; the tail, blank before, is said to be 1.
        ASSERT_EQ(boxes.Count(), 2u);
        EXPECT_FALSE(boxes.Last().text.contains(QStringLiteral("left blank")));
        EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("The tail was set to the row's own value, 1.000.")))
            << boxes.Last().text.toStdString();
    }
    EXPECT_TRUE(Project()->IsModified());
    for (int c = 0; c < 9; ++c) EXPECT_NEAR(Cell(SDF(), 0, c), Num(*view, stat, c + 2), 1e-12) << c;
    // The statistic has no tail: the empty last cell stores and shows what
    // is used, 1.
    bool has = false;
    EXPECT_EQ(Cell(SDF(), 0, 9, &has), 1.0);
    EXPECT_TRUE(has);
    EXPECT_EQ(Text(*view, s, 11), QStringLiteral("1.000"));
    EXPECT_NEAR(Num(*view, s, 2), 2.999359, 1e-6);

    // One factor of the triangle goes to its column.
    view->GetGrid()->OnDblClick(3, 4);  // 1983, 36-48
    EXPECT_DOUBLE_EQ(Cell(SDF(), 0, 2), Num(*view, 3, 4));
    // A double click in the Selected row opens the cell's note instead.
    {
        qs::fw::ModalScript script;
        script.Then<CEditCellNoteDlg>([](CEditCellNoteDlg& dlg) {
            dlg.NoteEdit()->setPlainText(QStringLiteral("Judgement"));
            dlg.OnOK();
        });
        view->GetGrid()->OnDblClick(s, 3);
    }
    std::string note;
    SDF()->GetNoteInCell(0, 1, note);
    EXPECT_EQ(note, "Judgement");

    // Slope, Y Intercept and R squared rows write nothing.
    std::vector<CStatistics::Record> defs{{1, 1, 0, 0, 0, 0, 0, 1, 0}, {2, 2, 0, 0, 0, 0, 0, 0, 0}};
    Project()->SetStatsDefs(defs, 1, 0);
    view->OnFormat(nullptr);
    view->OnUpdateData(FALSE);
    const double before = Cell(SDF(), 0, 4);
    for (int i = 0; i < 3; ++i) {
        const int row = RowOf(*view, Kind::StatRow, i);
        ASSERT_GT(row, 0);
        qs::fw::MessageBoxScript boxes({IDYES});
        view->GetGrid()->OnHeadingDblClick(row, 0);
        view->GetGrid()->OnDblClick(row, 6);
        EXPECT_DOUBLE_EQ(Cell(SDF(), 0, 4), before) << Text(*view, row, 1).toStdString();
        // They hold no factors: nothing is offered.
        EXPECT_EQ(boxes.Count(), 0u) << Text(*view, row, 1).toStdString();
    }
}

// A statistic that cannot give every age leaves those selections blank when
// its row is dropped, and the tail takes the row's own: both are said, as
// Copy Factors says which ages it left blank.
TEST_F(ExhibitViewTest, ADroppedRowNamesTheAgesItLeftBlankAndTheTail) {
    std::vector<CStatistics::Record> defs{{1, 1, 0, 1, 0, 0, 0, 0, 0}};  // average excluding high and low
    Project()->SetStatsDefs(defs, 1, 0);
    SDF()->SetAt(0, 9, 1.05);
    auto view = Open();
    ASSERT_NE(view, nullptr);
    const int stat = RowOf(*view, Kind::StatName);
    ASSERT_GT(stat, 0);
    qs::fw::MessageBoxScript boxes({IDYES, IDOK});
    view->GetGrid()->OnHeadingDblClick(stat, 0);
    ASSERT_EQ(boxes.Count(), 2u);
    const QString said = boxes.Last().text;
    EXPECT_TRUE(said.contains(QStringLiteral("dropped into Selected factors"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("96-108, 108-120 left blank: the statistic has no factor there.")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("The tail was set to the row's own value, 1.000 (it was 1.050).")))
        << said.toStdString();
    bool has = true;
    Cell(SDF(), 0, 8, &has);
    EXPECT_FALSE(has);
    EXPECT_DOUBLE_EQ(Cell(SDF(), 0, 9), 1.0);
}

// A trend's and a curve's fitted rows share their labels ("Projected"): the
// message after a drop names the row with its block.
TEST_F(ExhibitViewTest, ADroppedFitRowIsNamedWithItsTrend) {
    std::vector<CStatistics::Record> defs{{1, 2, 0, 0, 0, 0, 0, 0, 0}};  // linear trend
    Project()->SetStatsDefs(defs, 1, 0);
    auto view = Open();
    ASSERT_NE(view, nullptr);
    int projected = 0;
    for (int r = 1; r <= view->GetCtrl()->MaxRow() && projected == 0; ++r)
        if (Text(*view, r, 1) == QStringLiteral("Projected")) projected = r;
    ASSERT_GT(projected, 0);
    qs::fw::MessageBoxScript boxes({IDYES, IDOK});
    view->GetGrid()->OnHeadingDblClick(projected, 0);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.Last().text.startsWith(QStringLiteral("\"Linear Trend: Projected\" was dropped into Selected factors.")))
        << boxes.Last().text.toStdString();
}

// A statistics row copied and pasted into the Selected row reaches the
// kernel as typed values do: the selections, their derived rows and the
// methods reading them all follow at once.
TEST_F(ExhibitViewTest, APastedRowReachesTheSelectionsAndTheMethods) {
    auto view = Open();
    ASSERT_NE(view, nullptr);
    CMethod* method = dynamic_cast<CMethod*>(Project()->FindObject(qsmethods::StandardMethodID(1), NET));
    ASSERT_NE(method, nullptr);
    const int stat = RowOf(*view, Kind::StatName);
    const int s = view->GetFirstSelectedRow();
    qs::ss::SpreadsheetControl* ctrl = view->GetCtrl();
    ctrl->SetSelection(stat, 2, stat, 10);
    ctrl->SetActiveCell(stat, 2);
    view->OnEditCopy();
    ctrl->SetSelection(s, 2, s, 2);
    ctrl->SetActiveCell(s, 2);
    qs::fw::MessageBoxScript boxes;
    view->OnEditPaste();
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join(QStringLiteral(" | ")).toStdString();
    for (int c = 0; c < 9; ++c) EXPECT_NEAR(Cell(SDF(), 0, c), Num(*view, stat, c + 2), 5e-4) << c;
    // What the method shows is what a fresh calculation gives.
    const CDataObject* ult = method->GetUltimateColumn();
    ASSERT_NE(ult, nullptr);
    const std::vector<double> shown = ult->Values();
    const std::vector<std::uint8_t> flags = ult->Flags();
    int values = 0;
    for (std::uint8_t f : flags) values += (f & CDataObject::CF_VALUE) ? 1 : 0;
    EXPECT_EQ(values, 10);
    method->Recalculate();
    EXPECT_EQ(ult->Values(), shown);
    EXPECT_EQ(ult->Flags(), flags);
    // The cumulative row followed too.
    CDataObject* cum = nullptr;
    ASSERT_EQ(Exhibit()->GetCumSDFObject(cum), 0);
    bool has = false;
    const double c0 = Cell(cum, 0, 0, &has);
    EXPECT_TRUE(has);
    double product = 1;
    for (int c = 0; c < 10; ++c) product *= Cell(SDF(), 0, c) == 0 ? 1 : Cell(SDF(), 0, c);
    EXPECT_NEAR(c0, product, 1e-9);
}

// Every age column is at least as wide as its heading ("108-120", "120-Ult"),
// from the first drawing and after a new evaluation adds a column.
TEST_F(ExhibitViewTest, EveryColumnShowsItsWholeHeading) {
    SelectVolumeWeighted();
    auto view = Open();
    ASSERT_NE(view, nullptr);
    const auto headingsFit = [&] {
        qs::ss::SpreadsheetControl* ctrl = view->GetCtrl();
        std::vector<int> before;
        for (int c = 2; c <= ctrl->MaxCol(); ++c) before.push_back(ctrl->GetColWidth(c));
        ctrl->WidenColsToHeadings(2, ctrl->MaxCol());
        for (int c = 2; c <= ctrl->MaxCol(); ++c)
            EXPECT_EQ(ctrl->GetColWidth(c), before[std::size_t(c - 2)])
                << ctrl->ColHeadingText(c).toStdString() << " was cut";
    };
    headingsFit();
    int grow = 1, growCols = 1, clear = 0, count = 1;
    ASSERT_EQ(Project()->AppendNewEvaluation(grow, growCols, clear, count), 0);
    ASSERT_TRUE(view->OnFormat(nullptr));
    view->OnUpdateData(FALSE);
    headingsFit();
}

// A row copied whole, its name included, pastes into every row that takes
// values: the names land on the names, the factors reach the kernel as typed
// ones do, and no cell refuses.
TEST_F(ExhibitViewTest, AWholeRowCopiedWithItsNamePastesIntoEverySelectionRow) {
    PrepareInterpolation();
    SelectVolumeWeighted();
    SetSwitches({"interp", 1, 0, 1, 1, 0, 1, 0});
    auto view = Open();
    ASSERT_NE(view, nullptr);
    qs::ss::SpreadsheetControl* ctrl = view->GetCtrl();
    const auto copyRow = [&](int row) {
        ctrl->SetSelection(row, 1, row, ctrl->MaxCol());
        ctrl->SetActiveCell(row, 1);
        view->OnEditCopy();
    };
    const auto pasteRow = [&](int row) {
        ctrl->SetSelection(row, 1, row, ctrl->MaxCol());
        ctrl->SetActiveCell(row, 1);
        qs::fw::MessageBoxScript boxes;
        view->OnEditPaste();
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join(QStringLiteral(" | ")).toStdString();
    };
    const int stat = RowOf(*view, Kind::StatName, 1);
    ASSERT_GT(stat, 0);
    std::vector<double> wanted;
    for (int c = 0; c < 9; ++c) wanted.push_back(Num(*view, stat, c + 2));
    const QString selectedName = Text(*view, view->GetFirstSelectedRow(), 1);
    copyRow(stat);
    pasteRow(view->GetFirstSelectedRow());
    for (int c = 0; c < 9; ++c) EXPECT_NEAR(Cell(SDF(), 0, c), wanted[c], 1e-12) << c;
    EXPECT_EQ(Text(*view, view->GetFirstSelectedRow(), 1), selectedName);

    const int result = RowOf(*view, Kind::InterpResult, 1);
    ASSERT_GT(result, 0);
    std::vector<double> interpolated;
    for (int c = 0; c < 3; ++c) interpolated.push_back(Num(*view, result, c + 2));
    copyRow(result);
    pasteRow(view->GetSelectedInterpRow());
    CDataObject* isdf = view->GetInterpolateSDF();
    ASSERT_NE(isdf, nullptr);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(Cell(isdf, 0, c), interpolated[c], 1e-12) << c;

    // A factor pasted onto a name is still refused, and nothing is written.
    const double before = Cell(SDF(), 0, 0);
    QGuiApplication::clipboard()->setText(QStringLiteral("1.5\t1.4"));
    ctrl->SetSelection(view->GetFirstSelectedRow(), 1, view->GetFirstSelectedRow(), 2);
    ctrl->SetActiveCell(view->GetFirstSelectedRow(), 1);
    qs::fw::MessageBoxScript boxes;
    view->OnEditPaste();
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_DOUBLE_EQ(Cell(SDF(), 0, 0), before);
}

// After a new evaluation grows a development column, the selected tail and
// the tail curves' tails stay under the tail column ("Ult"); the new
// age-to-age column starts blank.
TEST_F(ExhibitViewTest, ANewEvaluationKeepsTheTailsUnderTheTailColumn) {
    SelectVolumeWeighted();
    SDF()->SetAt(0, 9, 1.018430);
    ASSERT_EQ(Exhibit()->InitCRXObject(), 0);
    CTailFactorAnalysis* crx = nullptr;
    ASSERT_EQ(Exhibit()->GetCRXObject(crx), 0);
    const double f[] = {2.999359, 1.623523, 1.270888, 1.171675, 1.113385, 1.041935, 1.033264, 1.016936, 1.009217};
    CTailFactorAnalysis fitted(1.0, 1.0);
    fitted.SetNumPoints(9);
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 9; ++i) fitted.SetValue(c, true, i, f[i]);
        fitted.SetCutoff(c, 30.0);
        fitted.EnableCurve(c, true);
    }
    fitted.Calculate();
    ASSERT_TRUE(fitted.IsCurveFitted(1));
    *crx = fitted;
    int grow = 1, growCols = 1, clear = 0, count = 1;
    ASSERT_EQ(Project()->AppendNewEvaluation(grow, growCols, clear, count), 0);
    auto view = Open();
    ASSERT_NE(view, nullptr);
    const int s = view->GetFirstSelectedRow();
    // Grid columns: 1 the labels, 2.. the eleven development columns.
    EXPECT_EQ(Text(*view, s, 12), QStringLiteral("1.018"));
    EXPECT_EQ(Text(*view, s, 11), QString());
    const int tail = RowOf(*view, Kind::Tail, 1);  // the exponential curve
    ASSERT_GT(tail, 0);
    EXPECT_NEAR(Num(*view, tail, 12), fitted.GetTail(1), 5e-4);
    EXPECT_EQ(Text(*view, tail, 11), QString());
}

TEST_F(ExhibitViewTest, ExcludedFactorsLeaveTheStatisticsAndComeBack) {
    auto view = Open();
    ASSERT_NE(view, nullptr);
    const int stat = RowOf(*view, Kind::StatName);
    const double average = Num(*view, stat, 2);
    qs::ss::SpreadsheetControl* ctrl = view->GetCtrl();
    ctrl->SetSelection(1, 2, 1, 2);  // 1981, 12-24: 8269 / 5012
    ctrl->SetActiveCell(1, 2);
    EXPECT_FALSE(view->IsCellSelectionValidForOutliers(false));
    ASSERT_TRUE(view->IsCellSelectionValidForOutliers(true));
    view->OnExcludeOutliers();
    view->OnExcludeOutliers();  // twice: still one mark
    CDataObject* outliers = view->GetOutliers();
    ASSERT_NE(outliers, nullptr);
    EXPECT_TRUE((outliers->RawFlags(0, 0) & CDataObject::CF_VALUE));
    EXPECT_EQ(std::count_if(outliers->Flags().begin(), outliers->Flags().end(),
                            [](std::uint8_t f) { return f & CDataObject::CF_VALUE; }),
              1);
    EXPECT_NE(Num(*view, stat, 2), average);
    ctrl->SetActiveCell(1, 2);
    EXPECT_TRUE(ctrl->GetFont().strikeout);
    EXPECT_FALSE(view->IsCellSelectionValidForOutliers(true));
    ASSERT_TRUE(view->IsCellSelectionValidForOutliers(false));
    EXPECT_TRUE(Project()->IsModified());

    view->OnIncludeOutliers();
    EXPECT_FALSE((outliers->RawFlags(0, 0) & CDataObject::CF_VALUE));
    EXPECT_DOUBLE_EQ(Num(*view, stat, 2), average);
    ctrl->SetActiveCell(1, 2);
    EXPECT_FALSE(ctrl->GetFont().strikeout);
    // Nothing of the triangle in the selection: both are off.
    ctrl->SetSelection(stat, 2, stat, 3);
    EXPECT_FALSE(view->IsCellSelectionValidForOutliers(true));
    EXPECT_FALSE(view->IsCellSelectionValidForOutliers(false));
}

// An exhibit opened on factors excluded earlier (a reopened project, or the
// window the tail program's return lays out again) shows them struck out.
TEST_F(ExhibitViewTest, FactorsExcludedBeforeOpeningAreStruckOut) {
    CDataObject* outliers = nullptr;
    ASSERT_EQ(Exhibit()->GetOutliersObject(outliers), qsk::kOk);
    ASSERT_NE(outliers, nullptr);
    ASSERT_EQ(outliers->SetAt(1, 0, double('o')), qsk::kOk);  // 1982, 12-24
    auto view = Open();
    ASSERT_NE(view, nullptr);
    qs::ss::SpreadsheetControl* ctrl = view->GetCtrl();
    ctrl->SetActiveCell(2, 2);
    EXPECT_TRUE(ctrl->GetFont().strikeout);
    ctrl->SetActiveCell(1, 2);
    EXPECT_FALSE(ctrl->GetFont().strikeout);
}

TEST_F(ExhibitViewTest, TheInterpolatedBlockShowsTheHelpersRows) {
    PrepareInterpolation();
    SelectVolumeWeighted();
    SetSwitches({"interp", 1, 0, 1, 1, 0, 1, 0});
    RecordingStatus sink;
    doc.SetStatusSink(&sink);
    const QString& status = sink.lastText;
    auto view = Open();
    ASSERT_NE(view, nullptr);
    // 6 months lies before the selections' first age: the rows say it is extrapolated.
    EXPECT_TRUE(status.contains(
        QStringLiteral("Extrapolated: 6 months lies outside the selected factors' ages (12 to 120 months).")))
        << status.toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral("18 months"))) << status.toStdString();
    const auto& helper = view->GetInterpolationHelper();
    ASSERT_EQ(helper.GetLabels(),
              QStringList({QStringLiteral("Exponential - Cumulative"), QStringLiteral("Linear - Ratio to Ultimate")}));
    const int ages = RowOf(*view, Kind::InterpAges);
    EXPECT_DOUBLE_EQ(Num(*view, ages, 2), 6.0);
    EXPECT_DOUBLE_EQ(Num(*view, ages, 4), 30.0);
    // Each result row holds factors from one interpolated age to the next:
    // their products give the interpolated age-to-ultimate factors back.
    const int first = RowOf(*view, Kind::InterpResult);
    double product = 1.0;
    for (int c = 2; c <= 4; ++c) product *= Num(*view, first, c);
    EXPECT_GT(product, 8.0);  // RAA at 6 months develops a long way
    // Dropping a result row asks about the interpolated factors.
    {
        qs::fw::MessageBoxScript boxes({IDYES, IDOK});
        view->GetGrid()->OnHeadingDblClick(first, 0);
        ASSERT_EQ(boxes.Count(), 2u);
        EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Drop this whole row into Interpolated factors? \n"));
        // What the drop did to the last factor is said.
        EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("dropped into Interpolated factors")))
            << boxes.Last().text.toStdString();
    }
    CDataObject* isdf = view->GetInterpolateSDF();
    ASSERT_NE(isdf, nullptr);
    EXPECT_NEAR(Cell(isdf, 0, 1), Num(*view, first, 3), 1e-12);
    const int si = view->GetSelectedInterpRow();
    EXPECT_NEAR(Num(*view, si, 3), Num(*view, first, 3), 1e-12);
    // Typing into the Selected Interpolated row stores there.
    Type(*view, si, 2, QStringLiteral("4.5"));
    EXPECT_DOUBLE_EQ(Cell(isdf, 0, 0), 4.5);
}

struct ExhibitInterpolationHelper : qs::test::ViewTest {};

TEST_F(ExhibitInterpolationHelper, SelectionsLabelsAndTheUnearnedExposureSetting) {
    TestProjectDoc doc(10, 10);
    CProject* project = doc.GetProject();
    CDataObject sdf;
    sdf.SetShape(1, 3, CDataObject::VT_ROW);
    for (int c = 0; c < 3; ++c) sdf.SetAt(0, c, c == 2 ? 1.0 : 1.5);
    sdf.SetInitialized(true);
    CDataObject cumulative(sdf), ratio(sdf);
    cumulative.CumulateSDF();
    ratio.RatioSDF();
    CDataObject current, wanted;
    current.SetShape(1, 3, CDataObject::VT_ROW);
    wanted.SetShape(1, 2, CDataObject::VT_ROW);
    for (int c = 0; c < 3; ++c) current.SetAt(0, c, 12.0 * (c + 1));
    wanted.SetAt(0, 0, 6);
    wanted.SetAt(0, 1, 18);

    CExhibitInterpolationHelper helper;
    EXPECT_FALSE(helper.SetProject(nullptr));
    ASSERT_TRUE(helper.SetProject(project));
    // No selections: no block.
    project->SetInterpolationSelections({}, PERIOD_ACCIDENT, 1, 0, 0, ADJ_FULL_PERIOD_ULTIMATE);
    EXPECT_FALSE(helper.SetInput(&sdf, &cumulative, &ratio, &sdf, &current, &wanted));
    EXPECT_FALSE(helper.SetInput(&sdf, &cumulative, &ratio, &sdf, nullptr, &wanted));

    const auto run = [&](int abbreviate, ENUM_ADJ_UNEARNED_EXPOSURE adjustment) {
        project->SetInterpolationSelections({{1, CURVE_EXPONENTIAL, INPUT_CUMULATIVE},
                                             {2, CURVE_WEIBULL, INPUT_RATIO_TO_ULTIMATE}},
                                            PERIOD_ACCIDENT, 1, abbreviate, 0, adjustment);
        EXPECT_TRUE(helper.SetInput(&sdf, &cumulative, &ratio, &sdf, &current, &wanted));
        EXPECT_TRUE(helper.Interpolate());
        EXPECT_EQ(helper.GetAdjustment(), adjustment);
    };
    run(1, ADJ_FULL_PERIOD_ULTIMATE);
    EXPECT_EQ(helper.GetLabels(), QStringList({QStringLiteral("Exp - Cum"), QStringLiteral("Weibull - Ratio to Ult")}));
    ASSERT_EQ(helper.GetItems().size(), 2u);
    ASSERT_TRUE(helper.GetItems()[0].result);
    double full = 0;
    std::uint8_t f = 0;
    helper.GetItems()[0].result->GetAt(0, 1, full, f);  // the tail from 18 months
    run(0, ADJ_PARTIAL_PERIOD_ULTIMATE);
    EXPECT_EQ(CExhibitInterpolationHelper::GetItemLabel(helper.GetItems()[1]), QStringLiteral("Weibull - Ratio to Ultimate"));
    double partial = 0;
    helper.GetItems()[0].result->GetAt(0, 1, partial, f);
    // Past a full period every share is earned: the setting shows at 6 months.
    EXPECT_DOUBLE_EQ(partial, full);
    double full6 = 0, partial6 = 0;
    run(0, ADJ_FULL_PERIOD_ULTIMATE);
    helper.GetItems()[0].result->GetAt(0, 0, full6, f);
    run(0, ADJ_PARTIAL_PERIOD_ULTIMATE);
    helper.GetItems()[0].result->GetAt(0, 0, partial6, f);
    EXPECT_NE(full6, partial6);

    // A selection that cannot interpolate keeps its labelled row without a result.
    CDataObject blank;
    blank.SetShape(1, 3, CDataObject::VT_ROW);
    EXPECT_TRUE(helper.SetInput(&sdf, &blank, &blank, &sdf, &current, &wanted));
    helper.Interpolate();
    ASSERT_EQ(helper.GetItems().size(), 2u);
    EXPECT_FALSE(helper.GetItems()[0].result);
}

TEST_F(ExhibitViewTest, ClearCommandsAndFloodFillsReportWhatHappened) {
    SelectVolumeWeighted();
    SDF()->SetNoteInCell(0, 0, "Note");
    auto view = Open();
    ASSERT_NE(view, nullptr);
    qs::ss::SpreadsheetControl* ctrl = view->GetCtrl();
    const int s = view->GetFirstSelectedRow();
    // Notes only over the whole sheet: every note of the SDF goes, the factors stay.
    ctrl->SetActiveCell(s, 2);
    ctrl->SetSelection(1, 1, CObjectView::kMaxGridRows, CObjectView::kMaxGridCols);
    ctrl->SetActiveCell(s, 2);
    {
        qs::fw::ModalScript script;
        script.Then<CClearDlg>([](CClearDlg& dlg) {
            dlg.m_nChoice = CClearDlg::kNotesOnly;
            dlg.UpdateData(FALSE);
            dlg.OnOK();
        });
        view->OnEditClear();
    }
    EXPECT_FALSE(SDF()->DoesCellHaveNote(0, 0));
    bool has = false;
    Cell(SDF(), 0, 0, &has);
    EXPECT_TRUE(has);
    // Clear All asks, then empties the Selected row.
    ctrl->SetSelection(s, 2, s, 2);
    ctrl->SetActiveCell(s, 2);
    {
        qs::fw::MessageBoxScript boxes({IDOK});
        view->OnEditClearAll();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, QStringLiteral("Remove all data and cell notes from Selected factors"));
    }
    Cell(SDF(), 0, 3, &has);
    EXPECT_FALSE(has);
    // A flood fill without a rule fails, and says so.
    qs::views::Settings().fileMode = 0;
    Project()->SetModifiedFlag(false);
    {
        qs::fw::MessageBoxScript boxes({IDOK});
        view->ExecuteSDFFloodFill(CExhibitView::kKindSelected);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("Failed")));
    }
    EXPECT_FALSE(Project()->IsModified());
    // Setting the options: the rule dialog opens; cancelled, it stores nothing.
    {
        qs::fw::ModalScript script;
        script.Then([](QDialog& d) { d.reject(); });
        view->OnSetFloodFill(CExhibitView::kKindSelected);
        ASSERT_EQ(script.Dialogs().size(), 1u);
        EXPECT_TRUE(script.Dialogs()[0].title.startsWith(QStringLiteral("Flood Fill Options - ")));
    }
    EXPECT_FALSE(Project()->IsModified());
}

TEST_F(ExhibitViewTest, PrintingShowsTheSelectionsAndTheOutliersNotes) {
    SelectVolumeWeighted();
    auto view = Open();
    ASSERT_NE(view, nullptr);
    qs::ss::SpreadsheetControl* ctrl = view->GetCtrl();
    ctrl->SetSelection(2, 3, 2, 3);
    view->OnExcludeOutliers();
    view->GetOutliers()->SetNoteInCell(1, 1, "Large reopened claim");
    const QString pdf = QString::fromStdString(qs::test::MakeTempDir()) + QStringLiteral("/exhibit.pdf");
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    CPrintPageState state;
    qs::fw::MessageBoxScript boxes;
    ASSERT_GT(qs::views::PrintObjectView(*view, printer, state), 0);
    EXPECT_EQ(boxes.Count(), 0u);
    const QString text = qs::test::PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Selected")));
    EXPECT_TRUE(text.contains(QStringLiteral("2.999")));
    // The excluded factor is still printed (struck through), and its note follows.
    EXPECT_TRUE(text.contains(QString::number(Num(*view, 2, 3), 'f', 3)));
    EXPECT_TRUE(state.m_strNotes.contains(QStringLiteral("Large reopened claim")));
    // The screen is back: the Selected row is where it was.
    EXPECT_EQ(Text(*view, view->GetFirstSelectedRow(), 1), QStringLiteral("Selected"));
}

struct ExhibitViewLarge : qs::test::ViewTest {};

TEST_F(ExhibitViewLarge, A120By120ExhibitLaysOutEveryRow) {
    TestProjectDoc doc(120, 120);
    FillSynthetic(*doc.GetProject(), 120);
    auto view = doc.Open<CExhibitView>(qsmethods::StandardExhibitID(1), NET);
    ASSERT_NE(view, nullptr);
    qs::ss::SpreadsheetControl* ctrl = view->GetCtrl();
    EXPECT_EQ(ctrl->MaxCol(), 121);
    const int s = view->GetFirstSelectedRow();
    ASSERT_GT(s, 120);
    QString label;
    ctrl->GetText(s, 1, label);
    EXPECT_EQ(label, QStringLiteral("Selected"));
    ctrl->GetText(119, 1, label);
    EXPECT_FALSE(label.isEmpty());
    double v = 0;
    ctrl->GetNumber(1, 2, v);
    EXPECT_GT(v, 1.0);
}

}  // namespace
