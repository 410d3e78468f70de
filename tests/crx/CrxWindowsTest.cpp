/*
 * Gtest cases drive the crx tail-factor program in-process through the fixture's app and frame.
 * PutData hands in an analysis stream, and GetWorking and GetSaved expose the edited copy and the
 * applied copy. The grid and graph child frames are exercised by calling their handlers directly,
 * and Settle lets queued work run before state is read. Dialogs and message boxes are answered by
 * ModalScript and MessageBoxScript objects, which are built before the call that opens them. In
 * the grid, row r+1 holds point r, column 3 holds the modified value and column 4 the exclusion
 * mark.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "CCurveGraphBar.h"
#include "CCurveGraphWnd.h"
#include "CCurveGridBar.h"
#include "CCurveGridWnd.h"
#include "CGraphFrame.h"
#include "CGridFrame.h"
#include "ChartControl.h"
#include "CrxDialogs.h"
#include <unistd.h>

#include "CrxFixture.h"
#include "QsEnvironment.h"
#include "CInstanceHeartbeat.h"
#include "CrxMessages.h"
#include "CrxNumbers.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "SpreadsheetControl.h"

namespace {

using qs::fw::MessageBoxScript;
using qs::fw::ModalScript;

// ---- the hand-over --------------------------------------------------------------

TEST_F(CrxFixture, PutDataExcludesInvalidPointsAndKeepsIncomingExclusions) {
    // Curves are indexed 0 to 2, and SetValue's flag picks the actual value (true) or the modified
    // value (false). With no negative fit, the expectations below treat values under 1 as invalid,
    // and a valid modified value overrides an invalid actual one.
    CTailFactorAnalysis a = SampleAnalysis();
    a.SetValue(1, true, 2, 0.9);   // invalid actual value, not modified
    a.SetValue(2, true, 3, 0.8);   // invalid actual value ...
    a.SetValue(2, false, 3, 1.04); // ... made valid by its modified value
    a.SetExclude(0, 5, true);      // a valid point the caller excluded
    // PutData is called without Open, so the exclusions it adds must appear in the working copy
    // and the saved copy straight from the stream.
    ASSERT_EQ(app.PutData(ToStream(a)), S_OK);
    const CTailFactorAnalysis w = app.GetWorking();
    EXPECT_TRUE(w.GetExclude(1, 2));
    EXPECT_FALSE(w.GetExclude(0, 2)) << "only the curve concerned";
    // Curve 2, point 3 reads 0.8 actual but 1.04 modified, so the effective value is usable and no
    // exclusion is added.
    EXPECT_FALSE(w.GetExclude(2, 3));
    EXPECT_TRUE(w.GetExclude(0, 5));
    EXPECT_TRUE(app.GetSaved().GetExclude(1, 2)) << "saved and working copies alike";
}

// Every bad input must fail with E_INVALIDARG, fill the error text, and leave the previous data as
// it was.
TEST_F(CrxFixture, PutDataRefusesWhatIsNotAnAnalysis) {
    Open();
    const QByteArray before = app.GetData();
    QByteArray truncated = ToStream(SampleAnalysis());
    // Dropping the last 5 bytes leaves a stream that cannot be read back in full.
    truncated.chop(5);
    CTailFactorAnalysis flat = SampleAnalysis();
    // An age increment of zero makes a stream that parses but is refused as an analysis.
    flat.SetAgeIncrement(0.0);
    for (const QVariant& bad : {QVariant(), QVariant(QStringLiteral("text")), QVariant(42), QVariant(truncated),
                                QVariant(ToStream(flat))}) {
        QString error;
        EXPECT_EQ(app.PutData(bad, &error), E_INVALIDARG) << bad.typeName();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(app.GetData(), before) << "nothing changed";
}

TEST_F(CrxFixture, DataRoundTripsAndDirtyComesFromTheSavedCopy) {
    // Before any PutData, GetData still yields a readable stream holding zero points.
    EXPECT_EQ(FromStream(app.GetData()).GetNumPoints(), 0) << "before put_Data: an empty analysis";
    Open();
    EXPECT_EQ(FromStream(app.GetData()).GetValue(2, true, 0), 1.5);
    EXPECT_FALSE(app.IsDataDirty());
    CTailFactorAnalysis w = app.GetWorking();
    w.SetDataDirty(1);
    app.SetWorking(w);
    EXPECT_FALSE(app.IsDataDirty()) << "edits not applied do not count";
    // The whole flag counts, not its low 16 bits.
    CTailFactorAnalysis s = app.GetSaved();
    // 0x10000 is 65536, whose low 16 bits are all zero, so a flag read through 16 bits would look
    // clean.
    s.SetDataDirty(0x10000);
    app.SetSaved(s);
    EXPECT_TRUE(app.IsDataDirty());
}

TEST_F(CrxFixture, RunAnalysisOpensBothWindowsOnce) {
    Open();
    ASSERT_NE(app.m_pGraphFrame, nullptr);
    ASSERT_NE(app.m_pGridFrame, nullptr);
    auto* graph = app.m_pGraphFrame;
    // A second RunAnalysis reuses the existing frames rather than opening new ones, which leaves
    // exactly two child frames.
    ASSERT_EQ(app.RunAnalysis(), S_OK);
    EXPECT_EQ(app.m_pGraphFrame, graph);
    EXPECT_EQ(frame->GetChildFrames().size(), 2u);
    // A callback string that cannot be parsed is refused and leaves no caller window set.
    EXPECT_EQ(app.RegisterCallback("junk"), E_FAIL);
    EXPECT_TRUE(app.CallerWindow().IsNull());
    // The program's presence record: slot 2, this process.
    ASSERT_NE(frame->Presence(), nullptr);
    EXPECT_TRUE(frame->Presence()->IsRunning());
    std::uint32_t pid = 0, tick = 0;
    // The record is looked up by the block name for slot 2 and the current user, and its pid must
    // match this test process.
    ASSERT_TRUE(CInstanceHeartbeat::ReadRecord(CInstanceHeartbeat::BlockName(2, qs::env::UserName()), pid, tick));
    EXPECT_EQ(pid, static_cast<std::uint32_t>(::getpid()));
    // The system close box of a child frame does nothing.
    app.m_pGridFrame->GetSubWindow()->close();
    Settle();
    EXPECT_NE(app.m_pGridFrame, nullptr);
}

// ---- the grid window ---------------------------------------------------------------

class CrxGrid : public CrxFixture {
protected:
    // Open runs before the grid and control pointers are taken, because the grid frame exists only
    // after the analysis is opened.
    void SetUp() override {
        CrxFixture::SetUp();
        Open();
        grid = app.m_pGridFrame->Grid();
        control = grid->Control();
    }
    // The return value of GetText is ignored, so a cell the control does not fill reads as an
    // empty string.
    QString Text(int row, int col) const {
        QString t;
        control->GetText(row, col, t);
        return t;
    }
    double Number(int row, int col) const {
        double v = 0;
        control->GetNumber(row, col, v);
        return v;
    }
    // The tab index equals the curve index, and Settle lets the grid redraw for the newly selected
    // curve.
    void ShowCurve(int c) {
        app.m_pGridFrame->Bar()->Tabs()->setCurrentIndex(c);
        Settle();
    }
    CCurveGridWnd* grid = nullptr;
    qs::ss::SpreadsheetControl* control = nullptr;
};

TEST(CrxGridRows, RowsReachTheCutoff) {
    CTailFactorAnalysis a(1.0, 1.0);
    a.SetNumPoints(5);
    a.SetCutoff(0, 10.0);
    // Points here are 1 apart, so ages 1 to 10 reach a cutoff of 10 and give 10 rows.
    EXPECT_EQ(CCurveGridWnd::RowCount(a, 0), 10);
    a.SetCutoff(0, 9.9999995);
    EXPECT_EQ(CCurveGridWnd::RowCount(a, 0), 10) << "a millionth of tolerance";
    // A step that is not positive never reaches the cutoff: only the points.
    a.SetAgeIncrement(0.0);
    EXPECT_EQ(CCurveGridWnd::RowCount(a, 0), 5);
    a.SetAgeIncrement(1e-12);
    // A tiny positive step would need about 10 trillion rows, so RowCount stops at kMaxRows.
    EXPECT_EQ(CCurveGridWnd::RowCount(a, 0), CCurveGridWnd::kMaxRows);
}

TEST_F(CrxGrid, FillsPointsAndFittedFactorsUpToTheCutoff) {
    // The sample's cutoff of 20 gives 20 rows. Column 1 is the age, column 2 the actual value, and
    // columns 5 and 6 the incremental and cumulative fitted factors at that row's age.
    EXPECT_EQ(control->MaxRow(), 20);
    EXPECT_EQ(Number(1, 1), 1.0);
    EXPECT_EQ(Number(20, 1), 20.0);
    EXPECT_EQ(Number(1, 2), 1.5);
    EXPECT_EQ(Text(9, 2), "") << "no point below row 8";
    EXPECT_EQ(Text(1, 3), "");
    const CTailFactorAnalysis w = app.GetWorking();
    EXPECT_NEAR(Number(10, 5), w.GetIncFactor(0, 10.0), 1e-12);
    EXPECT_NEAR(Number(10, 6), w.GetCumFactor(0, 10.0), 1e-12);
    EXPECT_TRUE(w.IsCurveFitted(0)) << "the recalculation ran";
}

TEST_F(CrxGrid, ClickOnExcludeTogglesOncePerClick) {
    // Clicking row 3 in the exclusion column toggles point 2 of the curve shown, which is curve 0.
    grid->OnClick(3, 4);
    Settle();
    EXPECT_TRUE(app.GetWorking().GetExclude(0, 2));
    EXPECT_EQ(Text(3, 4), "X");
    // A double click starts an edit after its click: the edit is refused
    // and toggles nothing more.
    EXPECT_FALSE(grid->OnStartEdit(3, 4));
    Settle();
    EXPECT_TRUE(app.GetWorking().GetExclude(0, 2));
    grid->OnClick(3, 4);
    Settle();
    EXPECT_FALSE(app.GetWorking().GetExclude(0, 2));
    EXPECT_FALSE(app.GetWorking().GetExclude(1, 2)) << "other curves untouched";
    // Rows below the points and other columns do nothing.
    grid->OnClick(12, 4);
    grid->OnClick(3, 2);
    // Only the modified-value column starts an edit, and only on rows that hold a point.
    EXPECT_TRUE(grid->OnStartEdit(3, 3));
    EXPECT_FALSE(grid->OnStartEdit(12, 3));
    EXPECT_FALSE(grid->OnStartEdit(3, 5));
}

TEST_F(CrxGrid, InvalidPointStaysExcluded) {
    CTailFactorAnalysis a = SampleAnalysis();
    // Point 1 of curve 0 gets an actual value of 0.7, so Open excludes it. Neither a click nor
    // Delete on its mark may include it.
    a.SetValue(0, true, 1, 0.7);
    Open(a);
    ASSERT_TRUE(app.GetWorking().GetExclude(0, 1));
    grid->OnClick(2, 4);
    EXPECT_TRUE(grid->OnKeyDown(2, 4, Qt::Key_Delete));
    Settle();
    EXPECT_TRUE(app.GetWorking().GetExclude(0, 1));
    // A typed modified value makes it usable; clearing it excludes it again.
    grid->OnEndEdit(2, 3, "1.3");
    Settle();
    EXPECT_EQ(app.GetWorking().GetValue(0, false, 1), 1.3);
    EXPECT_FALSE(app.GetWorking().GetExclude(0, 1));
    EXPECT_EQ(Number(2, 3), 1.3);
    EXPECT_TRUE(grid->OnKeyDown(2, 3, Qt::Key_Delete));
    Settle();
    // Delete on the modified cell sets the value to 0.0, which falls back to the invalid actual
    // value, so the exclusion returns.
    EXPECT_EQ(app.GetWorking().GetValue(0, false, 1), 0.0);
    EXPECT_TRUE(app.GetWorking().GetExclude(0, 1));
    // OnKeyDown returns false for keys it does not handle, such as A.
    EXPECT_FALSE(grid->OnKeyDown(2, 3, Qt::Key_A));
}

TEST_F(CrxGrid, TypedValuesFollowTheCurveShown) {
    ShowCurve(1);
    EXPECT_EQ(app.CurveShown(), 1);
    // Edits go to the curve on the grid's current tab, here curve 1 (Exponential), not to curve 0.
    grid->OnEndEdit(4, 3, "(1.2)");  // reads as -1.2: invalid, so excluded
    Settle();
    const CTailFactorAnalysis w = app.GetWorking();
    EXPECT_EQ(w.GetValue(1, false, 3), -1.2);
    EXPECT_TRUE(w.GetExclude(1, 3));
    EXPECT_FALSE(w.GetExclude(0, 3));
    EXPECT_EQ(Text(4, 4), "X") << "the grid shows the Exponential curve";
    ShowCurve(0);
    EXPECT_EQ(Text(4, 4), "");
}

TEST_F(CrxGrid, FormulaPanelsShowTheFitAndSetConstantAndCutoff) {
    CFormulaPanel* panel = app.m_pGridFrame->Bar()->Panel(0);
    // Edit 1014 shows the cutoff 20 with no decimals.
    EXPECT_EQ(panel->GetDlgItemText(1014), "20") << "precision 0 without a caller, not trimmed further";
    EXPECT_FALSE(app.m_pGridFrame->Bar()->Panel(1)->GetDlgItem(1019)->isVisibleTo(app.m_pGridFrame->Bar()->Panel(1)))
        << "the Exponential curve has no constant";

    struct Case {
        CValueDlg::Kind kind;
        const char* text;
        const char* message;  // null: accepted
    };
    const Case cases[] = {
        {CValueDlg::Cutoff, "255.5", crx::kMsgCutoffTooLarge},
        {CValueDlg::Cutoff, "", crx::kMsgEmpty},
        {CValueDlg::Cutoff, "1.2.3", crx::kMsgNotNumeric},
        {CValueDlg::Cutoff, "255", nullptr},
        {CValueDlg::Constant, "-1", crx::kMsgConstantTooSmall},
        {CValueDlg::Constant, "-0.5", nullptr},
    };
    for (const Case& c : cases) {
        MessageBoxScript boxes;
        ModalScript script;
        // Each case makes fresh scripts, so the message box count belongs to that case alone.
        script.Then<CValueDlg>([&c](CValueDlg& d) {
            d.SetDlgItemText(1019, c.text);
            d.OnOK();
            // A refused value leaves the dialog open, and cancelling ends its modal loop so the
            // next case can run.
            if (d.isVisible()) d.OnCancel();
        });
        if (c.kind == CValueDlg::Cutoff) panel->OnCutoff();
        else panel->OnConstant();
        Settle();
        if (c.message) {
            ASSERT_EQ(boxes.Count(), 1u) << c.text;
            EXPECT_EQ(boxes.Last().text, QString(c.message)) << c.text;
            EXPECT_EQ(boxes.Last().icon, UINT(MB_ICONINFORMATION));
        } else {
            EXPECT_EQ(boxes.Count(), 0u) << c.text;
        }
    }
    // Only accepted entries stick: cutoff 255 and constant -0.5. The grid then grows to 255 rows.
    EXPECT_EQ(app.GetWorking().GetCutoff(0), 255.0);
    EXPECT_EQ(app.GetWorking().GetConstant(0), -0.5);
    EXPECT_EQ(control->MaxRow(), 255);
    EXPECT_EQ(panel->GetDlgItemText(1014), "255");

    // A cutoff below the last data age is refused by the analysis.
    MessageBoxScript boxes;
    ModalScript script;
    // The dialog accepts "3", but the analysis refuses it, so one box appears and the cutoff stays
    // 255.
    script.Then<CValueDlg>([](CValueDlg& d) {
        d.SetDlgItemText(1019, "3");
        d.OnOK();
    });
    panel->OnCutoff();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QString(crx::kMsgCutoffRefused));
    EXPECT_EQ(app.GetWorking().GetCutoff(0), 255.0);
}

// ---- copies and commands ------------------------------------------------------------

TEST_F(CrxGrid, ApplyStoresTheChosenCurvesAndCancelledApplyStays) {
    // This click excludes point 1 of curve 0, but only in the working copy.
    grid->OnClick(2, 4);
    Settle();
    {
        ModalScript script;
        script.Then<CApplyDlg>([](CApplyDlg& d) { d.OnCancel(); });
        // WM_CLOSE shows the Apply dialog, and cancelling it copies nothing into the saved
        // analysis.
        frame->SendMessage(WM_CLOSE);
    }
    EXPECT_TRUE(frame->isVisible()) << "cancelling the Apply dialog keeps the program open";
    EXPECT_FALSE(app.GetSaved().GetExclude(0, 1));
    {
        ModalScript script;
        script.Then<CApplyDlg>([](CApplyDlg& d) {
            // Button 1001 is the only one checked, and it leaves curve 1 as the only enabled curve
            // in the saved copy. Applying also hides the frame.
            d.CheckDlgButton(1001, 1);
            d.OnOK();
        });
        frame->OnApply();
    }
    const CTailFactorAnalysis s = app.GetSaved();
    EXPECT_TRUE(s.GetExclude(0, 1));
    EXPECT_FALSE(s.IsCurveEnabled(0));
    EXPECT_TRUE(s.IsCurveEnabled(1));
    EXPECT_FALSE(s.IsCurveEnabled(2));
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(CrxGrid, ResetRestoresOnlyTheCurveShown) {
    CTailFactorAnalysis w = app.GetWorking();
    for (int c = 0; c < 3; ++c) {
        w.SetExclude(c, 0, true);
        w.SetValue(c, false, 1, 1.25);
        w.SetCutoff(c, 30.0);
    }
    w.SetConstant(2, 0.5);
    app.SetWorking(w);
    ShowCurve(1);
    // Reset copies the saved state back for curve 1 only, clearing its exclusion and modified
    // value and restoring cutoff 20.
    frame->OnReset();
    Settle();
    const CTailFactorAnalysis r = app.GetWorking();
    EXPECT_FALSE(r.GetExclude(1, 0));
    EXPECT_EQ(r.GetValue(1, false, 1), 0.0);
    EXPECT_EQ(r.GetCutoff(1), 20.0);
    EXPECT_TRUE(r.GetExclude(0, 0)) << "the other curves keep their edits";
    EXPECT_EQ(r.GetCutoff(2), 30.0);
    EXPECT_EQ(r.GetConstant(2), 0.5);
}

TEST_F(CrxGrid, PasteReadsModifiedAndExcludeColumns) {
    CTailFactorAnalysis a = SampleAnalysis();
    a.SetValue(0, true, 3, 0.5);  // invalid: stays excluded whatever is pasted
    Open(a);
    control->SetSelection(1, 1, 1, 2);
    // Paste is offered only when the selection lies within columns 3 to 4, not over the age or
    // actual columns.
    EXPECT_FALSE(frame->CanPaste());
    control->SetSelection(1, 3, 2, 4);
    EXPECT_TRUE(frame->CanPaste());
    control->SetText(1, 4, "X");
    control->SetText(2, 4, "x");
    control->SetText(3, 3, "1.7");
    control->SetText(4, 4, "");
    // ReadPasted reads the modified and exclusion columns into curve 0 of a copy of the working
    // analysis.
    const CTailFactorAnalysis w = grid->ReadPasted(app.GetWorking(), 0);
    EXPECT_TRUE(w.GetExclude(0, 0)) << "\"X\" excludes";
    // Only an uppercase "X" excludes, so the lowercase "x" on row 2 includes point 1.
    EXPECT_FALSE(w.GetExclude(0, 1)) << "anything else includes";
    EXPECT_EQ(w.GetValue(0, false, 2), 1.7);
    EXPECT_TRUE(w.GetExclude(0, 3));
}

// ---- the graph window ---------------------------------------------------------------

class CrxGraph : public CrxFixture {
protected:
    void SetUp() override {
        CrxFixture::SetUp();
        Open();
        graph = app.m_pGraphFrame->Graph();
        chart = graph->Chart();
    }
    CCurveGraphWnd* graph = nullptr;
    qs::chart::ChartControl* chart = nullptr;
};

TEST(CrxGraphRanges, AutomaticRanges) {
    CTailFactorAnalysis a(1.0, 1.0);
    a.SetNumPoints(3);
    for (int c = 0; c < 3; ++c) a.SetValue(c, true, 0, 1.234);
    a.SetCutoff(0, 12.2);
    a.SetCutoff(1, 30.0);
    a.SetCutoff(2, 18.5);
    // The x range runs from 0 to the largest cutoff, 30, in 10 divisions of 3.
    auto r = CCurveGraphWnd::AutomaticRanges(a);
    EXPECT_EQ(r.xMin, 0.0);
    EXPECT_EQ(r.xMax, 30.0);
    EXPECT_EQ(r.xDivisions, 10);
    // A first value of 1.234 gives y from 1.0 up to the next tenth, 1.3, which is 3 divisions of
    // 0.1.
    EXPECT_EQ(r.yMin, 1.0);
    EXPECT_NEAR(r.yMax, 1.3, 1e-12);
    EXPECT_EQ(r.yDivisions, 3);
    a.SetValue(0, true, 0, 1.7);
    EXPECT_EQ(CCurveGraphWnd::AutomaticRanges(a).yDivisions, 7) << "counted in whole tenths";
    a.SetFitNegative(true);
    // With a negative fit, y starts at 0 and reaches 1.1, giving 11 tenths.
    r = CCurveGraphWnd::AutomaticRanges(a);
    EXPECT_EQ(r.yMin, 0.0);
    EXPECT_EQ(r.yMax, 1.1);
    EXPECT_EQ(r.yDivisions, 11);

    // No usable first value, and no points at all: still a range to draw.
    a.SetFitNegative(false);
    a.SetValue(0, true, 0, 0.9);
    a.SetValue(0, true, 1, 1.45);
    r = CCurveGraphWnd::AutomaticRanges(a);
    // Here 0.9 is invalid, and the highest usable value, 1.45, rounds up to 1.5.
    EXPECT_NEAR(r.yMax, 1.5, 1e-12);
    EXPECT_GT(r.yMax, r.yMin);
    CTailFactorAnalysis empty;
    r = CCurveGraphWnd::AutomaticRanges(empty);
    EXPECT_GT(r.yMax, r.yMin);
    EXPECT_GT(r.xMax, r.xMin);
    EXPECT_GE(r.yDivisions, 1);
}

TEST_F(CrxGraph, CurvesAreSeriesAndMarkersSitOnThePoints) {
    EXPECT_EQ(chart->SeriesCount(), 3);
    // Series 1 to 3 are the three curves, and series 3 holds curve 2.
    EXPECT_EQ(chart->Title(), "Duvi Rozire Vididaze Graph");
    EXPECT_EQ(chart->Series(1)->penColor, QColor(0, 0, 255));
    EXPECT_EQ(chart->Series(3)->penColor, QColor(255, 0, 255));
    const CTailFactorAnalysis w = app.GetWorking();
    // Every drawn sample of a curve is the curve's fitted factor.
    for (int row = 1; row <= chart->Data().Rows(); row += 37) {
        double x = 0, y = 0;
        bool nx = true, ny = true;
        chart->GetData(row, 1, &x, &nx);
        chart->GetData(row, 2, &y, &ny);
        if (!ny) {
            EXPECT_NEAR(y, w.GetIncFactor(0, x), 1e-12);
        }
    }
    const auto& markers = graph->Markers();
    ASSERT_EQ(markers.size(), 8u);
    for (int i = 1; i < 8; ++i) {  // point 0 (1, 1.5) sits on the top edge
        QPointF at;
        ASSERT_TRUE(chart->ValueToPosition(w.GetAge(i), w.GetEffectiveValue(0, i), &at));
        ASSERT_TRUE(markers[size_t(i)]->isVisible()) << i;
        // A QRect's center rounds down by half a pixel, so 0.5 is added before comparing it with
        // the chart position within one pixel.
        EXPECT_NEAR(markers[size_t(i)]->geometry().center().x() + 0.5, at.x(), 1.0) << i;
        EXPECT_NEAR(markers[size_t(i)]->geometry().center().y() + 0.5, at.y(), 1.0) << i;
    }
    EXPECT_EQ(markers[2]->Label(), "(3, 1.1)");
}

TEST_F(CrxGraph, ToggledCurveHidesItsLineNotTheMarkers) {
    // Checkbox 1003 controls curve 2, which is drawn as series 3.
    QCheckBox* weibull = qobject_cast<QCheckBox*>(app.m_pGraphFrame->Bar()->GetDlgItem(1003));
    ASSERT_NE(weibull, nullptr);
    weibull->click();
    Settle();
    EXPECT_TRUE(chart->Series(3)->hidden);
    EXPECT_FALSE(chart->Series(1)->hidden);
    EXPECT_FALSE(weibull->isChecked());
    EXPECT_FALSE(app.m_pGraphFrame->IsCurveShown(2));
    EXPECT_TRUE(graph->Markers()[3]->isVisible());
}

TEST_F(CrxGraph, ExcludeAndModifyFromAPoint) {
    CPointMarkerWnd* marker = graph->Markers()[4].get();
    // Excluding from a marker excludes that point on all three curves and hides its cross.
    marker->OnExclude();
    Settle();
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(app.GetWorking().GetExclude(c, 4)) << c;
    EXPECT_FALSE(marker->isVisible()) << "an excluded point shows no cross";

    app.m_pGridFrame->Bar()->Tabs()->setCurrentIndex(1);
    Settle();
    ModalScript script;
    script.Then<CModifyPointDlg>([](CModifyPointDlg& d) {
        // The dialog shows the current value 1.2 in item 1003 and takes the new one in item 1004.
        // The new value is written to every curve, not just the tab shown.
        EXPECT_NEAR(d.GetDlgItemText(1003).toDouble(), 1.2, 1e-6);
        d.SetDlgItemText(1004, "1.25");
        d.OnOK();
    });
    graph->Markers()[1]->OnModify();
    Settle();
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(app.GetWorking().GetValue(c, false, 1), 1.25, 1e-6) << c;
}

TEST_F(CrxGraph, ZoomNeedsMoreThanTenPixelsAndResets) {
    const QRect plot = chart->PlotRect();
    const QPoint start = plot.center();
    graph->OnLeftDown(start);
    // The drag is 10 by 50 pixels. Both sides must exceed 10 pixels, so the axis stays at the
    // automatic maximum of 20.
    graph->OnMouseMove(start + QPoint(10, 50), true);
    graph->OnLeftUp();
    double x0 = 0, x1 = 0;
    chart->AxisRange(qs::chart::AxisX, &x0, &x1);
    EXPECT_EQ(x1, 20.0) << "10 x 50 does not zoom";
    EXPECT_TRUE(graph->ZoomRect().isEmpty());

    graph->OnLeftDown(start);
    graph->OnMouseMove(start + QPoint(11, 11), true);
    graph->OnLeftUp();
    chart->AxisRange(qs::chart::AxisX, &x0, &x1);
    EXPECT_LT(x1 - x0, 20.0);
    EXPECT_EQ(chart->AxisScale(qs::chart::AxisX).majorDivisions, 4);
    // The zoom survives an edit; Reset Zoom returns to the automatic ranges.
    graph->Markers()[2]->OnExclude();
    Settle();
    double z0 = 0, z1 = 0;
    chart->AxisRange(qs::chart::AxisX, &z0, &z1);
    EXPECT_EQ(z0, x0);
    EXPECT_EQ(z1, x1);
    // Button 1028 is Reset Zoom, which brings back the automatic x maximum of 20.
    qobject_cast<QPushButton*>(app.m_pGraphFrame->Bar()->GetDlgItem(1028))->click();
    Settle();
    chart->AxisRange(qs::chart::AxisX, &z0, &z1);
    EXPECT_EQ(z1, 20.0);
    // A drag that leaves the plot keeps the last rectangle inside it.
    graph->OnLeftDown(start);
    graph->OnMouseMove(start + QPoint(30, 30), true);
    // The second move goes past the plot's right edge, so the rectangle keeps the 30 by 30 size
    // from the first move.
    graph->OnMouseMove(QPoint(plot.right() + 40, start.y() + 30), true);
    EXPECT_EQ(graph->ZoomRect().size(), QSize(30, 30));
    graph->OnLeftUp();
}

TEST_F(CrxGraph, BarShowsFitAndFitBelowOneRecomputesExclusions) {
    CCurveGraphBar* bar = app.m_pGraphFrame->Bar();
    const CTailFactorAnalysis w = app.GetWorking();
    // Item 1021 shows curve 0's R squared and item 1026 shows curve 2's tail, both formatted as
    // crx::FormatNumber does with a second argument of 0.
    EXPECT_EQ(bar->GetDlgItemText(1021), crx::FormatNumber(w.GetRSquared(0), 0));
    EXPECT_EQ(bar->GetDlgItemText(1026), crx::FormatNumber(w.GetTail(2), 0));
    // A valid point the user excluded comes back; every point above 1 is
    // invalid for fits below 1.
    graph->Markers()[3]->OnExclude();
    Settle();
    // Turning the negative fit on re-derives the exclusions, so point 0, at 1.5, is excluded.
    bar->OnFitNegative(true);
    Settle();
    EXPECT_TRUE(app.GetWorking().GetExclude(0, 0));
    // Turning the negative fit off re-derives them again, which brings back point 3, excluded
    // earlier by the user.
    bar->OnFitNegative(false);
    Settle();
    EXPECT_FALSE(app.GetWorking().GetExclude(0, 3));
    EXPECT_FALSE(app.GetWorking().GetFitNegative());
}

}  // namespace

// The program as installed carries no test machinery: its automation object
// gets no method beyond the ICRX_App calls (the tests' scripted person lives
// in crx_scripted only).
TEST(CrxProgram, TheInstalledProgramAddsNoTestMethods) { EXPECT_FALSE(CCrxApp::Extension()); }
