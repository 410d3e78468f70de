#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CExhibit.h"
#include "CMethod.h"
#include "CellKey.h"
#include "CProject.h"
#include "FloodFill.h"
#include "FloodFillOptions.h"
#include "FormulaBinding.h"
#include "KernelIds.h"
#include "MethodTemplates.h"
#include "ObjectMaps.h"
#include "ProjectFixture.h"
#include "ReservingMath.h"
#include "TestEnvironment.h"

namespace {

CStringStack Stack(std::initializer_list<std::string> t) { return CStringStack(t); }

std::string Do(QSID id) { return "DO" + std::to_string(id); }

double Cell(const CDataObject& d, int r) {
    double v = 0;
    std::uint8_t f = 0;
    d.GetAt(r, 0, v, f);
    return (f & CDataObject::CF_VALUE) ? v : NAN;
}

// The RAA triangle (10 accident years 1981-1990) as Net paid loss, and a paid
// development exhibit whose selections are the volume-weighted factors with
// no tail.
struct RaaProject {
    std::unique_ptr<CProject> p;
    QSID exhibit = 0;
    qs::calc::Triangle raa;

    // Another reference file or column makes a project of that triangle's size.
    explicit RaaProject(const std::string& file = "raa.csv", const std::string& column = "values") {
        std::string err;
        const std::string text = qs::test::ReadFile(qs::test::DataDir() + "/triangles/" + file);
        EXPECT_TRUE(qs::calc::ParseLongCsv(text, column, raa, &err)) << err;
        p = MakeTestProject(static_cast<std::uint16_t>(raa.rows), static_cast<std::uint16_t>(raa.cols));
        CDataObject* paid = p->FindDataObject(kPaidLoss, NET);
        for (int r = 0; r < raa.rows; ++r)
            for (int c = 0; c < raa.cols; ++c)
                if (raa.Has(r, c)) paid->SetAt(r, c, raa.At(r, c));
        CExhibit proto;
        proto.SetIDLongName("Paid Loss Development");
        proto.SetSourceID(kPaidLoss);
        EXPECT_EQ(p->AddNewFormulaObject(proto, 3, 1, 5001, true, exhibit), 0);
        const std::size_t n = static_cast<std::size_t>(raa.cols - 1);
        std::vector<double> ldf(n);
        std::vector<unsigned char> ok(n);
        qs::calc::VolumeWeightedFactors(raa.Ref(), ldf.data(), ok.data());
        CDataObject* sdf = nullptr;
        EXPECT_EQ(Exhibit()->GetSDFObject(sdf), 0);
        for (std::size_t k = 0; k < n; ++k) sdf->SetAt(0, static_cast<int>(k), ldf[k]);
        sdf->SetAt(0, static_cast<int>(n), 1.0);  // tail
    }
    CExhibit* Exhibit() const { return dynamic_cast<CExhibit*>(p->FindObject(exhibit, NET)); }
};

// Paid development: latest paid, age-to-ultimate from the exhibit's
// selections, ultimate (the ultimate column) and IBNR.
CMethod PaidDevelopment(QSID exhibit) {
    CMethod m;
    m.SetIDLongName("Paid Loss Development Method");
    m.SetIDShortName("Paid Dev");
    EXPECT_EQ(m.AddNewCol(0, "Paid Loss", Stack({"Diagonal", "(", "\"Paid Loss\"", ")"}),
                          Stack({"Diagonal", "(", Do(kPaidLoss), ")"})), 0);
    EXPECT_EQ(m.AddNewCol(1, "Age to Ultimate", Stack({"ConvertSDFToCol", "(", "\"Paid Dev\"", ")"}),
                          Stack({"ConvertSDFToCol", "(", Do(exhibit), ")"})), 0);
    const QSID c1 = m.GetObjID(0), c2 = m.GetObjID(1);
    EXPECT_EQ(m.AddNewCol(2, "Ultimate", Stack({"\"(1) Paid Loss\"", "*", "\"(2) Age to Ultimate\""}),
                          Stack({Do(c1), "*", Do(c2)})), 0);
    const QSID c3 = m.GetObjID(2);
    EXPECT_EQ(m.AddNewCol(3, "IBNR", Stack({"\"(3) Ultimate\"", "-", "\"(1) Paid Loss\""}),
                          Stack({Do(c3), "-", Do(c1)})), 0);
    for (int k : {0, 2, 3}) m.SetObjTotalType(k, CMethod::TT_SUM);
    EXPECT_EQ(m.SetUltPos(2), 0);
    return m;
}

}  // namespace

TEST(CMethod, PaidDevelopmentReproducesRaaChainLadder) {
    RaaProject raa;
    CMethod proto = PaidDevelopment(raa.exhibit);
    QSID id = 0;
    ASSERT_EQ(raa.p->AddNewObject(proto, id), 0);
    EXPECT_EQ(GetIDDOType(id), 4);
    EXPECT_EQ(GetIDDataType(id), 2);
    auto* m = dynamic_cast<CMethod*>(raa.p->FindObject(id, NET));
    ASSERT_TRUE(m);

    const double published[] = {18834, 16857.953917, 24083.370924, 28703.142163, 28926.736343,
                                19501.103184, 17749.302590, 24019.192510, 16044.984101, 18402.442529};
    const CDataObject* ult = m->GetDataObject(3);
    ASSERT_TRUE(ult);
    for (int r = 0; r < 10; ++r) EXPECT_NEAR(Cell(*ult, r), published[r], 5e-7) << r;
    std::vector<const double*> totals;
    m->GetTotals(totals);
    ASSERT_EQ(totals.size(), 4u);
    EXPECT_NEAR(*totals[0], 160987.0, 1e-9);
    EXPECT_EQ(totals[1], nullptr);  // the factors are not totalled
    EXPECT_NEAR(*totals[2], 213122.228261, 5e-7);
    EXPECT_NEAR(*totals[3], 52135.228261, 5e-7);

    // The ultimate id names the ultimate column.
    const QSID ultId = m->GetUltID();
    EXPECT_EQ(GetIDDOType(ultId), 2);
    EXPECT_EQ(GetIDDataType(ultId), 2);
    CDataObject* table = nullptr;
    ASSERT_EQ(raa.p->UltimateMapLookup(ultId, table), 0);
    EXPECT_EQ(table, ult);

    // A new selection reaches the method through the exhibit: a 1.05 tail.
    CDataObject* sdf = nullptr;
    raa.Exhibit()->GetSDFObject(sdf);
    sdf->SetAt(0, 9, 1.05);
    m->GetTotals(totals);
    EXPECT_NEAR(*totals[3], 62791.34, 5e-3);
}

TEST(CMethod, StoredWithTheProject) {
    RaaProject raa;
    CMethod proto = PaidDevelopment(raa.exhibit);
    proto.SetMethodType(CMethod::MT_DEVELOPMENT);
    proto.SetLinks({401003501});
    proto.SetColHeader(2, "Ultimate\r\nLoss");
    proto.SetObjHidden(1, true);
    proto.SetObjStats(2, true, true, false);
    proto.SetObjDecimal(1, 4);
    QSID id = 0;
    ASSERT_EQ(raa.p->AddNewObject(proto, id), 0);
    const std::vector<std::uint8_t> bytes = raa.p->SaveProject();

    CProject loaded;
    ASSERT_EQ(loaded.LoadProject(bytes.data(), bytes.size()), 0);
    auto* m = dynamic_cast<CMethod*>(loaded.FindObject(id, NET));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetNumDataObjects(), 4);
    EXPECT_EQ(m->GetUltPos(), 2);
    EXPECT_EQ(m->GetColName(3), "IBNR");
    EXPECT_EQ(m->GetColHeader(2), "Ultimate\r\nLoss");
    EXPECT_TRUE(m->IsObjHidden(1));
    EXPECT_EQ(m->GetObjDecimal(1), 4);
    EXPECT_EQ(m->GetObjStats(2), CMethod::ST_AVERAGE | CMethod::ST_LTREND);
    QSIDArray links;
    m->GetLinks(links);
    EXPECT_EQ(links, QSIDArray{401003501});
    std::vector<const double*> totals;
    m->GetTotals(totals);
    EXPECT_NEAR(*totals[2], 213122.228261, 5e-7);
    // The loaded method still follows its sources.
    loaded.FindDataObject(kPaidLoss, NET)->SetAt(9, 0, 2 * 2063.0);
    EXPECT_NEAR(Cell(*m->GetDataObject(3), 9), 2 * 18402.442529, 1e-6);

    // A damaged record is refused, never half read.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 40);
    CProject damaged;
    EXPECT_NE(damaged.LoadProject(cut.data(), cut.size()), 0);
}

TEST(CMethod, ColumnsReadOnlyEarlierColumnsAndKnownObjects) {
    auto p = MakeTestProject(3, 3);
    CMethod m(p.get());
    ASSERT_EQ(m.AddNewCol(0, "Paid", Stack({"Diagonal", "(", "\"Paid Loss\"", ")"}),
                          Stack({"Diagonal", "(", Do(kPaidLoss), ")"})), 0);
    const QSID c1 = m.GetObjID(0);
    // A column before the one it reads, an unknown column and an unknown object are refused.
    EXPECT_EQ(m.AddNewCol(0, "Twice", Stack({"x", "*", "2"}), Stack({Do(c1), "*", "2"})), 25);
    EXPECT_EQ(m.AddNewCol(1, "Other", Stack({"x"}), Stack({Do(c1 + 1000000)})), 25);
    EXPECT_EQ(m.AddNewCol(1, "Bad", Stack({"x"}), Stack({"DO101000999"})), 25);
    EXPECT_EQ(m.AddNewCol(1, "Syntax", Stack({"(", "1"}), Stack({"(", "1"})), 21);
    EXPECT_EQ(m.GetNumDataObjects(), 1);
    ASSERT_EQ(m.AddNewCol(1, "Twice", Stack({"x", "*", "2"}), Stack({Do(c1), "*", "2"})), 0);
    ASSERT_EQ(m.SetUltPos(1), 0);
    // Inserting before keeps ids and moves the ultimate.
    ASSERT_EQ(m.AddNewCol(0, "Note", Stack({}), Stack({})), 0);
    EXPECT_EQ(m.GetObjID(1), c1);
    EXPECT_EQ(m.GetUltPos(), 2);
    // A column read by another stays; the reader goes, then the column.
    EXPECT_NE(m.RemoveColDef(1), 0);
    EXPECT_EQ(m.GetNumDataObjects(), 3);
    EXPECT_EQ(m.RemoveColDef(2), 0);
    EXPECT_EQ(m.GetUltPos(), -1);
    EXPECT_EQ(m.RemoveColDef(1), 0);
    EXPECT_NE(m.RemoveColDef(5), 0);
}

TEST(CMethod, SummaryRows) {
    auto p = MakeTestProject(4, 4);
    CDataObject* prem = p->FindDataObject(101000041, NET);
    CDataObject* paid = p->FindDataObject(kPaidLoss, NET);
    const double premiums[] = {100, 200, 400, 800};
    const double losses[] = {50, 120, 200, 560};
    for (int r = 0; r < 4; ++r) {
        prem->SetAt(r, 0, premiums[r]);
        paid->SetAt(r, 3 - r, losses[r]);
    }
    CMethod proto;
    proto.SetIDLongName("Loss ratios");
    ASSERT_EQ(proto.AddNewCol(0, "Premium", Stack({"EP"}), Stack({Do(101000041)})), 0);
    ASSERT_EQ(proto.AddNewCol(1, "Loss", Stack({"Diagonal", "(", "PL", ")"}),
                              Stack({"Diagonal", "(", Do(kPaidLoss), ")"})), 0);
    ASSERT_EQ(proto.AddNewCol(2, "Ratio", Stack({"L", "/", "P"}), Stack({Do(proto.GetObjID(1)), "/", Do(proto.GetObjID(0))})), 0);
    proto.SetObjTotalType(0, CMethod::TT_SUM);
    proto.SetObjTotalType(2, CMethod::TT_FORMULA);
    proto.SetObjStats(0, true, true, true);
    QSID id = 0;
    ASSERT_EQ(p->AddNewObject(proto, id), 0);
    auto* m = dynamic_cast<CMethod*>(p->FindObject(id, NET));
    EXPECT_TRUE(m->HasTotals() && m->HasAverages() && m->HasLTrends() && m->HasExpCurves());
    std::vector<const double*> t, a, l, e;
    m->GetTotals(t);
    m->GetAverages(a);
    m->GetLTrends(l);
    m->GetExpCurves(e);
    EXPECT_DOUBLE_EQ(*t[0], 1500);
    EXPECT_EQ(t[1], nullptr);
    // The total of a ratio is the ratio of the totals, not a sum of ratios.
    EXPECT_NEAR(*t[2], 930.0 / 1500.0, 1e-12);
    EXPECT_DOUBLE_EQ(*a[0], 375);
    EXPECT_EQ(a[1], nullptr);
    // 100, 200, 400, 800 against 1..4: slope 230, intercept -200; doubling each period.
    EXPECT_NEAR(l[0][0], 230, 1e-9);
    EXPECT_NEAR(l[0][1], -200, 1e-9);
    EXPECT_NEAR(l[0][2], 0.92, 1e-12);  // 1150^2 / (5 x 287500)
    EXPECT_NEAR(e[0][0], 100, 1e-9);
    EXPECT_NEAR(e[0][1], 50, 1e-9);
    EXPECT_NEAR(e[0][2], 1, 1e-12);
    QSStringArray rows, cols;
    std::string title;
    ASSERT_EQ(m->GetLabels(rows, cols, title), 0);
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(cols, (QSStringArray{"Premium", "Loss", "Ratio"}));
    EXPECT_EQ(title, "Loss ratios");
}

TEST(CMethod, StandardMethodsReproduceReferenceFigures) {
    RaaProject raa;  // RAA as paid loss (its own paid exhibit is replaced below)
    CProject& p = *raa.p;
    CDataObject* inc = p.FindDataObject(101000011, NET);
    CDataObject* prem = p.FindDataObject(101000041, NET);
    for (int r = 0; r < 10; ++r) {
        prem->SetAt(r, 0, 40000);
        for (int c = 0; c < 10 - r; ++c) inc->SetAt(r, c, raa.raa.At(r, c));
    }
    ASSERT_EQ(qsmethods::AddStandardExhibitsAndMethods(p), 0);
    std::vector<double> ldf(9);
    std::vector<unsigned char> ok(9);
    qs::calc::VolumeWeightedFactors(raa.raa.Ref(), ldf.data(), ok.data());
    for (int a : {1, 11}) {
        auto* ex = dynamic_cast<CExhibit*>(p.FindObject(qsmethods::StandardExhibitID(a), NET));
        ASSERT_TRUE(ex) << a;
        CDataObject* sdf = nullptr;
        ASSERT_EQ(ex->GetSDFObject(sdf), 0);
        for (int k = 0; k < 9; ++k) sdf->SetAt(0, k, ldf[static_cast<std::size_t>(k)]);
        sdf->SetAt(0, 9, 1.0);
    }
    auto method = [&](int index) { return dynamic_cast<CMethod*>(p.FindObject(qsmethods::StandardMethodID(index), NET)); };
    auto total = [&](CMethod* m, int pos) {
        std::vector<const double*> t;
        m->GetTotals(t);
        return t[static_cast<std::size_t>(pos)] ? *t[static_cast<std::size_t>(pos)] : NAN;
    };
    for (int i : {1, 2, 3, 4, 5, 6, 7, 45, 50}) {
        ASSERT_TRUE(method(i)) << i;
        EXPECT_GE(method(i)->GetUltPos(), 0) << i;
        for (int k = 0; k < method(i)->GetNumDataObjects(); ++k) EXPECT_EQ(method(i)->GetColStatus(k), 0) << i << "/" << k;
    }
    EXPECT_NEAR(total(method(qsmethods::kPaidDevelopment), 2), 213122.228261, 5e-7);
    EXPECT_NEAR(total(method(qsmethods::kIncurredDevelopment), 3), 52135.228261, 5e-7);

    // Bornhuetter-Ferguson with an expected loss ratio of 70 % on 40,000 of premium.
    CMethod* bf = method(qsmethods::kPaidBF);
    CDataObject* elr = bf->GetDataObject(2);
    ASSERT_FALSE(elr->IsReadOnly());
    EXPECT_TRUE(bf->GetDataObject(3)->IsReadOnly());
    for (int r = 0; r < 10; ++r) ASSERT_EQ(elr->SetAt(r, 0, 0.7), 0);
    EXPECT_NEAR(total(bf, 5), 75203.2355, 5e-5);
    EXPECT_NEAR(total(bf, 7), 160987.0 + 75203.2355, 5e-5);

    CMethod* elrMethod = method(qsmethods::kExpectedLossRatio);
    for (int r = 0; r < 10; ++r) elrMethod->GetDataObject(2)->SetAt(r, 0, 0.7);
    EXPECT_NEAR(total(elrMethod, 2), 280000, 1e-6);

    // Cape Cod: the loss ratio is the latest incurred over the used-up premium of all years.
    std::vector<double> atu(10);
    qs::calc::AgeToUltimate(ldf.data(), 9, 1.0, atu.data());
    double usedUp = 0, ibnr = 0;
    for (int r = 0; r < 10; ++r) usedUp += 40000 / atu[static_cast<std::size_t>(9 - r)];
    const double ccElr = 160987.0 / usedUp;
    for (int r = 0; r < 10; ++r) ibnr += 40000 * ccElr * (1 - 1 / atu[static_cast<std::size_t>(9 - r)]);
    CMethod* cc = method(qsmethods::kCapeCod);
    EXPECT_NEAR(Cell(*cc->GetDataObject(5), 0), ccElr, 1e-12);
    EXPECT_NEAR(total(cc, 5), ibnr, 1e-6);

    // Stored with the project, formulas as text a user can read.
    CStringStack raw, resolved;
    ASSERT_EQ(bf->GetColFormula(4, raw, resolved), 0);
    std::string token;
    raw.GetAt(2, token);
    EXPECT_EQ(token, "Invert");
    raw.GetAt(4, token);
    EXPECT_EQ(token, "\"(4) Age to Ultimate Factor\"");
    const std::vector<std::uint8_t> bytes = p.SaveProject();
    CProject loaded;
    ASSERT_EQ(loaded.LoadProject(bytes.data(), bytes.size()), 0);
    auto* bf2 = dynamic_cast<CMethod*>(loaded.FindObject(qsmethods::StandardMethodID(qsmethods::kPaidBF), NET));
    ASSERT_TRUE(bf2);
    EXPECT_NEAR(total(bf2, 5), 75203.2355, 5e-5);
}

// A new project's selections have no tail. Filled from a statistic, the
// exhibit and the methods cumulate them by one rule (a blank tail counts as
// 1), so every period develops; a total over a column without values is
// blank, not 0.
TEST(CMethod, FreshProjectFilledFromAStatisticDevelopsEveryPeriod) {
    RaaProject raa;
    CProject& p = *raa.p;
    ASSERT_EQ(qsmethods::AddStandardExhibitsAndMethods(p), 0);
    auto method = [&](int index) { return dynamic_cast<CMethod*>(p.FindObject(qsmethods::StandardMethodID(index), NET)); };
    std::vector<const double*> totals;
    // No incurred losses yet: the incurred method's totals are blank.
    method(qsmethods::kIncurredDevelopment)->GetTotals(totals);
    for (std::size_t k = 0; k < totals.size(); ++k) EXPECT_EQ(totals[k], nullptr) << k;

    QSID exhibit = qsmethods::StandardExhibitID(1);
    SetIDLayer(exhibit, NET);
    const QSIDArray targets{exhibit};
    ASSERT_EQ(p.FillProjFromStat({1, 1, 0, 0, 0, 0, 0, 1}, &targets), 0);  // all-year volume weighted
    auto* ex = dynamic_cast<CExhibit*>(p.FindObject(exhibit, NET));
    CDataObject* sdf = nullptr;
    ASSERT_EQ(ex->GetSDFObject(sdf), 0);
    double tail = 0;
    std::uint8_t flags = 0;
    sdf->GetAt(0, 9, tail, flags);
    EXPECT_FALSE(flags & CDataObject::CF_VALUE);  // still no tail

    CMethod* paid = method(qsmethods::kPaidDevelopment);
    const double published[] = {18834, 16857.953917, 24083.370924, 28703.142163, 28926.736343,
                                19501.103184, 17749.302590, 24019.192510, 16044.984101, 18402.442529};
    for (int r = 0; r < 10; ++r) EXPECT_NEAR(Cell(*paid->GetDataObject(3), r), published[r], 5e-7) << r;
    paid->GetTotals(totals);
    ASSERT_TRUE(totals[2] && totals[3]);
    EXPECT_NEAR(*totals[2], 213122.228261, 5e-7);
    EXPECT_NEAR(*totals[3], 52135.228261, 5e-7);
    // The exhibit's cumulative row agrees with the method's factors.
    CDataObject* cum = nullptr;
    ASSERT_EQ(ex->GetCumSDFObject(cum), 0);
    for (int r = 0; r < 10; ++r) {
        double v = 0;
        cum->GetAt(0, 9 - r, v, flags);
        EXPECT_NEAR(v, Cell(*paid->GetDataObject(2), r), 1e-12) << r;
    }
}

// With one period's premium blank, the Cape Cod loss ratio sums losses and
// used-up premium over the same periods, and the totals that leave that
// period out say so.
TEST(CMethod, PeriodWithoutPremiumIsLeftOutOfBothSumsAndNamed) {
    RaaProject raa;
    CProject& p = *raa.p;
    CDataObject* inc = p.FindDataObject(101000011, NET);
    CDataObject* prem = p.FindDataObject(101000041, NET);
    for (int r = 0; r < 10; ++r) {
        if (r > 0) prem->SetAt(r, 0, 40000);  // the oldest period has no premium
        for (int c = 0; c < 10 - r; ++c) inc->SetAt(r, c, raa.raa.At(r, c));
    }
    ASSERT_EQ(qsmethods::AddStandardExhibitsAndMethods(p), 0);
    std::vector<double> ldf(9);
    std::vector<unsigned char> ok(9);
    qs::calc::VolumeWeightedFactors(raa.raa.Ref(), ldf.data(), ok.data());
    auto* ex = dynamic_cast<CExhibit*>(p.FindObject(qsmethods::StandardExhibitID(11), NET));
    CDataObject* sdf = nullptr;
    ASSERT_EQ(ex->GetSDFObject(sdf), 0);
    for (int k = 0; k < 9; ++k) sdf->SetAt(0, k, ldf[static_cast<std::size_t>(k)]);
    auto method = [&](int index) { return dynamic_cast<CMethod*>(p.FindObject(qsmethods::StandardMethodID(index), NET)); };

    std::vector<double> atu(10);
    qs::calc::AgeToUltimate(ldf.data(), 9, 1.0, atu.data());
    double losses = 0, usedUp = 0;
    for (int r = 1; r < 10; ++r) {
        losses += raa.raa.At(r, 9 - r);
        usedUp += 40000 / atu[static_cast<std::size_t>(9 - r)];
    }
    CMethod* cc = method(qsmethods::kCapeCod);
    EXPECT_EQ(cc->GetColStatus(4), 0);
    EXPECT_NEAR(Cell(*cc->GetDataObject(5), 3), losses / usedUp, 1e-12);
    EXPECT_LT(Cell(*cc->GetDataObject(5), 3), (losses + raa.raa.At(0, 9)) / usedUp);

    // The totals of the columns blank in that period name it; the others do not.
    QSStringArray exposure, development, exhibit;
    std::string word;
    ASSERT_EQ(p.GetLabels(exposure, development, exhibit, word), 0);
    const std::string oldest = exposure.at(0);
    CMethod* elr = method(qsmethods::kExpectedLossRatio);
    for (int r = 0; r < 10; ++r) elr->GetDataObject(2)->SetAt(r, 0, 0.7);
    for (CMethod* m : {elr, cc}) {
        for (int k = 0; k < m->GetNumDataObjects(); ++k) {
            const bool blank = std::isnan(Cell(*m->GetDataObject(k + 1), 0));
            const bool summed = m->GetObjTotalType(k) == CMethod::TT_SUM;
            EXPECT_EQ(m->GetRowsLeftOutOfTotal(k), blank && summed ? std::vector<int>{0} : std::vector<int>{})
                << m->GetIDShortName() << " " << m->GetColName(k);
        }
    }
    const std::vector<std::string>& messages = elr->GetMessages();
    ASSERT_EQ(messages.size(), 3u);  // Earned Premium, Ultimate Loss, IBNR
    EXPECT_EQ(messages[1], "The total of Ultimate Loss leaves out " + oldest + ".");
    // The totals row says it is not the whole of every column.
    EXPECT_EQ(elr->GetTotalRowLabel(), "Total (partial)");
    // With the premium there, nothing is left out.
    prem->SetAt(0, 0, 40000);
    EXPECT_TRUE(elr->GetMessages().empty());
    EXPECT_EQ(elr->GetTotalRowLabel(), "Total");
    EXPECT_TRUE(cc->GetRowsLeftOutOfTotal(3).empty());
}

// Other objects' formulas read a method's ultimate column (by the method's id
// or its ultimate id) and any of its columns (by the column's reference id);
// an edit of the input recalculates the method and, after it, what reads it.
TEST(CMethod, ColumnsAreFormulaSourcesOfOtherObjects) {
    RaaProject raa;
    CProject& p = *raa.p;
    CMethod proto = PaidDevelopment(raa.exhibit);
    QSID mid = 0;
    ASSERT_EQ(p.AddNewObject(proto, mid, 1), 0);
    auto* m = dynamic_cast<CMethod*>(p.FindObject(mid, NET));
    ASSERT_TRUE(m);
    const QSID ult = MakeID(GetIDDOType(m->GetUltID()), 1, 0, 2, GetIDIndex(m->GetUltID()));
    const QSID ibnrRef = m->GetColRefID(3);
    int serial = 0;
    EXPECT_EQ(CMethod::MethodIDFromColRef(ibnrRef, serial), mid);
    EXPECT_EQ(serial, 4);

    // A second method: ultimate by ultimate id, IBNR by column reference,
    // their sum by the method's own id.
    CMethod second;
    second.SetIDLongName("Checks");
    ASSERT_EQ(second.AddNewCol(0, "Ultimate", Stack({"U"}), Stack({Do(ult)})), 0);
    ASSERT_EQ(second.AddNewCol(1, "IBNR", Stack({"I"}), Stack({Do(ibnrRef)})), 0);
    ASSERT_EQ(second.AddNewCol(2, "Half", Stack({"M"}), Stack({Do(mid), "/", "2"})), 0);
    second.SetObjTotalType(0, CMethod::TT_SUM);
    second.SetObjTotalType(1, CMethod::TT_SUM);
    second.SetUltPos(0);
    QSID sid = 0;
    ASSERT_EQ(p.AddNewObject(second, sid, 1), 0);
    auto* s = dynamic_cast<CMethod*>(p.FindObject(sid, NET));
    auto total = [](CMethod* x, int pos) {
        std::vector<const double*> t;
        x->GetTotals(t);
        return t[static_cast<std::size_t>(pos)] ? *t[static_cast<std::size_t>(pos)] : NAN;
    };
    EXPECT_NEAR(total(s, 0), 213122.228261, 5e-7);
    EXPECT_NEAR(total(s, 1), 52135.228261, 5e-7);
    EXPECT_NEAR(Cell(*s->GetDataObject(3), 0), Cell(*m->GetDataObject(3), 0) / 2, 1e-9);

    // A user table three levels down follows too.
    CStringStack raw({"C"}), resolved({Do(sid), "*", "1"});
    CUserTable table;
    table.SetIDLongName("Ultimate again");
    table.SetVectorType(CDataObject::VT_COLUMN);
    ASSERT_EQ(table.SetFormula(raw, resolved), 0);
    QSID tid = 0;
    ASSERT_EQ(p.AddNewFormulaObject(table, 2, 0, qsk::kNodeUserInput, true, tid), 0);
    p.PostInit();
    auto* t = dynamic_cast<CUserTable*>(p.FindObject(tid, NET));
    ASSERT_TRUE(t && s);
    // Editing the oldest year's latest paid moves its ultimate (factor 1 at
    // its age) in every object that reads it.
    CDataObject* paid = p.FindDataObject(kPaidLoss, NET);
    paid->SetAt(0, 9, 20000);
    EXPECT_DOUBLE_EQ(Cell(*m->GetDataObject(3), 0), 20000);
    EXPECT_DOUBLE_EQ(Cell(*s->GetDataObject(1), 0), 20000);
    double v = 0;
    std::uint8_t f = 0;
    t->GetAt(0, 0, v, f);
    EXPECT_DOUBLE_EQ(v, 20000);

    // Reading itself, or what is calculated from it, is refused.
    EXPECT_EQ(m->SetColFormula(1, Stack({"X"}), Stack({Do(sid)})), qsformula::kCircular);
    EXPECT_EQ(m->SetColFormula(1, Stack({"X"}), Stack({Do(mid)})), qsformula::kCircular);
    // A column another method reads cannot be removed; moving the ultimate
    // recalculates what reads it.
    EXPECT_NE(m->RemoveColDef(3), 0);
    EXPECT_EQ(m->GetNumDataObjects(), 4);
    ASSERT_EQ(m->SetUltPos(0), 0);  // the latest paid
    EXPECT_DOUBLE_EQ(Cell(*s->GetDataObject(1), 1), Cell(*m->GetDataObject(1), 1));
    t->GetAt(1, 0, v, f);
    EXPECT_DOUBLE_EQ(v, Cell(*m->GetDataObject(1), 1));
    // A column that does not exist names nothing.
    EXPECT_EQ(s->SetColFormula(1, Stack({"X"}), Stack({Do(MakeID(9, 77, 0, 6, GetIDIndex(mid)))})),
              qsformula::kUnknownObject);
}

TEST(CMethod, FollowsANewEvaluation) {
    RaaProject raa;
    CMethod proto = PaidDevelopment(raa.exhibit);
    QSID id = 0;
    ASSERT_EQ(raa.p->AddNewObject(proto, id), 0);
    auto* m = dynamic_cast<CMethod*>(raa.p->FindObject(id, NET));
    ASSERT_TRUE(m);
    int grow = 1, growCols = 1, clear = 1, count = 1;
    ASSERT_EQ(raa.p->AppendNewEvaluation(grow, growCols, clear, count), 0);
    // Every column takes the new exposure period.
    for (int k = 1; k <= m->GetNumDataObjects(); ++k) {
        std::uint16_t rows = 0, cols = 0;
        m->GetDataObject(k)->GetMaxRowsCols(rows, cols);
        EXPECT_EQ(rows, 11) << k;
    }
    count = 1;
    ASSERT_EQ(raa.p->RemoveLastEvaluation(count), 0);
    std::uint16_t rows = 0, cols = 0;
    m->GetDataObject(1)->GetMaxRowsCols(rows, cols);
    EXPECT_EQ(rows, 10);
    EXPECT_EQ(Cell(*m->GetDataObject(1), 0), 18834);  // the latest diagonal again
}

// Removing the evaluation an append added gives back the project as it was:
// the exposure row and the development column the append added go, the tail
// returns to its column and every ultimate and total is as before. A column
// holding a selection made since stays, so that nothing entered is lost.
TEST(CMethod, RemovingAnAppendedEvaluationGivesBackTheProject) {
    struct Case {
        int growRows;
        bool selectInTheNewColumn;
        std::uint16_t rowsAfter, colsAfter;
    };
    for (const Case& c : {Case{1, false, 11, 11}, Case{0, false, 11, 11}, Case{1, true, 11, 12}}) {
        SCOPED_TRACE("grow rows " + std::to_string(c.growRows) + (c.selectInTheNewColumn ? ", selected" : ""));
        RaaProject xyz("xyz.csv", "Paid");
        ASSERT_EQ(xyz.raa.rows, 11);
        CDataObject* sdf = nullptr;
        ASSERT_EQ(xyz.Exhibit()->GetSDFObject(sdf), 0);
        const double tail = 1.018430;
        sdf->SetAt(0, 10, tail);
        CMethod proto = PaidDevelopment(xyz.exhibit);
        QSID id = 0;
        ASSERT_EQ(xyz.p->AddNewObject(proto, id), 0);
        auto* m = dynamic_cast<CMethod*>(xyz.p->FindObject(id, NET));
        ASSERT_TRUE(m);
        const auto totalsOf = [&] {
            std::vector<const double*> t;
            m->GetTotals(t);
            std::vector<double> out;
            for (const double* d : t) out.push_back(d ? *d : NAN);
            return out;
        };
        const std::vector<double> totals = totalsOf();
        std::vector<double> selections;
        for (int k = 0; k < 11; ++k) {
            double v = 0;
            std::uint8_t f = 0;
            sdf->GetAt(0, k, v, f);
            selections.push_back(v);
        }
        QSStringArray expBefore, devBefore, exh;
        std::string title;
        xyz.p->GetLabels(expBefore, devBefore, exh, title);

        int grow = c.growRows, growCols = 1, clear = 0, count = 1;
        ASSERT_EQ(xyz.p->AppendNewEvaluation(grow, growCols, clear, count), 0);
        ASSERT_EQ(xyz.p->CopyCurrentUltimatesToHistoricalUltimates(grow), 0);
        ASSERT_EQ(xyz.Exhibit()->GetSDFObject(sdf), 0);
        if (c.selectInTheNewColumn) sdf->SetAt(0, 10, 1.01);
        ASSERT_EQ(xyz.p->RemoveLastEvaluation(count), 0);
        ASSERT_EQ(xyz.p->CopyHistoricalUltimatesToCurrentUltimates(0), 0);

        std::uint16_t rows = 0, cols = 0;
        xyz.p->FindDataObject(kPaidLoss, NET)->GetMaxRowsCols(rows, cols);
        EXPECT_EQ(rows, c.rowsAfter);
        EXPECT_EQ(cols, c.colsAfter);
        ASSERT_EQ(xyz.Exhibit()->GetSDFObject(sdf), 0);
        double v = 0;
        std::uint8_t f = 0;
        sdf->GetAt(0, c.colsAfter - 1, v, f);
        EXPECT_TRUE(f & CDataObject::CF_VALUE);
        EXPECT_DOUBLE_EQ(v, tail) << "the tail is the tail again";
        if (c.selectInTheNewColumn) continue;
        QSStringArray expAfter, devAfter;
        xyz.p->GetLabels(expAfter, devAfter, exh, title);
        EXPECT_EQ(expAfter, expBefore);
        EXPECT_EQ(devAfter, devBefore);
        for (int k = 0; k < 11; ++k) {
            sdf->GetAt(0, k, v, f);
            EXPECT_DOUBLE_EQ(v, selections[static_cast<std::size_t>(k)]) << k;
        }
        const std::vector<double> after = totalsOf();
        ASSERT_EQ(after.size(), totals.size());
        for (std::size_t k = 0; k < totals.size(); ++k) {
            if (!std::isnan(totals[k])) { EXPECT_NEAR(after[k], totals[k], 1e-6) << k; }
        }
        for (int r = 0; r < 11; ++r) EXPECT_FALSE(std::isnan(Cell(*m->GetDataObject(3), r))) << "ultimate " << r;
    }
}

// A new evaluation that grows the development columns keeps the selected
// tail as the tail: it moves to the new last column, the new age-to-age
// selection starts blank, and the method's ultimates take the tail again.
TEST(CMethod, ANewEvaluationKeepsTheSelectedTail) {
    RaaProject raa;
    CDataObject* sdf = nullptr;
    ASSERT_EQ(raa.Exhibit()->GetSDFObject(sdf), 0);
    const double tail = 1.018430;
    sdf->SetAt(0, 9, tail);
    sdf->SetNoteInCell(0, 9, "fitted");
    CMethod proto = PaidDevelopment(raa.exhibit);
    QSID id = 0;
    ASSERT_EQ(raa.p->AddNewObject(proto, id), 0);
    auto* m = dynamic_cast<CMethod*>(raa.p->FindObject(id, NET));
    ASSERT_TRUE(m);
    std::vector<double> before;
    for (int r = 0; r < 10; ++r) before.push_back(Cell(*m->GetDataObject(3), r));
    EXPECT_NEAR(Cell(*m->GetDataObject(2), 0), tail, 1e-12);

    int grow = 1, growCols = 1, clear = 0, count = 1;
    ASSERT_EQ(raa.p->AppendNewEvaluation(grow, growCols, clear, count), 0);
    ASSERT_EQ(raa.Exhibit()->GetSDFObject(sdf), 0);
    std::uint16_t rows = 0, cols = 0;
    sdf->GetMaxRowsCols(rows, cols);
    ASSERT_EQ(cols, 11);
    double v = 0;
    std::uint8_t f = 0;
    sdf->GetAt(0, 10, v, f);
    EXPECT_TRUE(f & CDataObject::CF_VALUE);
    EXPECT_DOUBLE_EQ(v, tail);
    EXPECT_EQ(sdf->GetNotes().count(CellKey{0, 10}.Packed()), 1u);
    sdf->GetAt(0, 9, v, f);
    EXPECT_FALSE(f & CDataObject::CF_VALUE) << "the new age-to-age selection starts blank";
    sdf->GetAt(0, 8, v, f);
    EXPECT_TRUE(f & CDataObject::CF_VALUE);

    // The next diagonal shows no development; the new age is selected at 1.
    CDataObject* paid = raa.p->FindDataObject(kPaidLoss, NET);
    for (int r = 0; r < 10; ++r) {
        const int last = 9 - r;
        paid->SetAt(r, last + 1, raa.raa.At(r, last));
    }
    sdf->SetAt(0, 9, 1.0);
    // The oldest year, now at 132 months, develops by the tail alone: its
    // ultimate is what it was. Every year takes the selections from its new
    // age through the tail.
    EXPECT_NEAR(Cell(*m->GetDataObject(2), 0), tail, 1e-12);
    EXPECT_NEAR(Cell(*m->GetDataObject(3), 0), before[0], 1e-6);
    for (int r = 0; r < 10; ++r) {
        double product = 1;
        for (int k = 10 - r; k <= 10; ++k) {
            sdf->GetAt(0, k, v, f);
            product *= v;
        }
        EXPECT_NEAR(Cell(*m->GetDataObject(3), r), raa.raa.At(r, 9 - r) * product, 1e-6) << r;
    }
}

// A fill from a statistic that lacks factors in the oldest ages (three to
// exclude the high and low factor, two points for a trend) takes the average
// of the factors there are, notes the cells and names them; a column with no
// factor at all is left blank and the fill says so instead of succeeding.
TEST(CMethod, AFillFromAStatisticShortOfFactorsLeavesNoSilentBlank) {
    struct Case {
        const char* file;
        std::vector<std::uint8_t> stat;
        QSSTATUS status;
        std::vector<int> averaged;  // columns that take the plain average
        std::vector<int> blank;
    };
    const Case cases[] = {
        {"raa.csv", {1, 1, 0, 1, 0, 0, 0, 0}, 0, {7, 8}, {}},        // Average Excluding High/Low
        {"raa.csv", {1, 1, 0, 1, 0, 0, 0, 1}, 0, {7, 8}, {}},        // volume weighted, Excl Hi/Lo
        {"genins.csv", {1, 1, 0, 1, 0, 0, 0, 0}, 0, {7, 8}, {}},
        {"raa.csv", {1, 2, 0, 0, 0, 0, 0, 0}, 0, {8}, {}},           // Linear Trend: one factor at 108-120
        {"genins.csv", {1, 4, 0, 0, 0, 0, 0, 0}, 0, {8}, {}},        // Exponential Curve
        {"raa.csv", {1, 1, 0, 0, 5, 0, 0, 0}, qsff::kLeftBlank, {}, {4, 5, 6, 7, 8}},  // excluding the first 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " type " + std::to_string(c.stat[1]));
        RaaProject raa(c.file);
        CMethod proto = PaidDevelopment(raa.exhibit);
        QSID id = 0;
        ASSERT_EQ(raa.p->AddNewObject(proto, id), 0);
        auto* m = dynamic_cast<CMethod*>(raa.p->FindObject(id, NET));
        QSID target = raa.exhibit;
        SetIDLayer(target, NET);
        const QSIDArray targets{target};
        std::vector<std::string> notes;
        ASSERT_EQ(raa.p->FillProjFromStat(c.stat, &targets, &notes), c.status);
        CDataObject* sdf = nullptr;
        ASSERT_EQ(raa.Exhibit()->GetSDFObject(sdf), 0);
        CDataObject* factors = nullptr;
        raa.Exhibit()->GetFactorTriangle(factors);
        for (int k = 0; k < 9; ++k) {
            double v = 0;
            std::uint8_t f = 0;
            sdf->GetAt(0, k, v, f);
            std::string note;
            sdf->GetNoteInCell(0, k, note);
            const bool averaged = std::find(c.averaged.begin(), c.averaged.end(), k) != c.averaged.end();
            const bool blank = std::find(c.blank.begin(), c.blank.end(), k) != c.blank.end();
            EXPECT_EQ(!(f & CDataObject::CF_VALUE), blank) << k;
            EXPECT_EQ(note.rfind(qsff::kFallbackNotePrefix, 0) == 0, averaged) << k;
            if (averaged && c.stat[7] == 0) {
                double sum = 0;
                int n = 0;
                for (int r = 0; r + k + 1 < 10; ++r) {
                    double x = 0;
                    std::uint8_t xf = 0;
                    factors->GetAt(r, k, x, xf);
                    sum += x;
                    ++n;
                }
                EXPECT_NEAR(v, sum / n, 1e-12) << k;
            }
        }
        // Every ultimate is there unless a selection is blank.
        int ultimates = 0;
        for (int r = 0; r < 10; ++r) ultimates += std::isnan(Cell(*m->GetDataObject(3), r)) ? 0 : 1;
        EXPECT_EQ(ultimates, c.blank.empty() ? 10 : 9 - c.blank.back());
        // The notes name the ages.
        if (c.averaged.empty() && c.blank.empty()) {
            EXPECT_TRUE(notes.empty());
        }
        std::string all;
        for (const std::string& n : notes) all += n + "\n";
        if (!c.averaged.empty()) {
            EXPECT_NE(all.find("108-120"), std::string::npos) << all;
        }
        if (!c.blank.empty()) {
            EXPECT_NE(all.find("60-72, 72-84, 84-96, 96-108, 108-120 left blank"), std::string::npos) << all;
        }
    }
}

// A flood-fill rule whose statistic leaves a selection blank reports it,
// whether run for the one exhibit or for the project.
TEST(CMethod, AFloodFillThatLeavesASelectionBlankSaysSo) {
    RaaProject raa;
    QSID id = raa.exhibit;
    SetIDLayer(id, NET);
    CMapLongToOb rules;
    auto* rule = new CKDVSDFFloodFillOption(CKDVSDFFloodFillOption::STATISTICS);
    const std::uint8_t excludeFirstFive[8] = {1, 1, 0, 0, 5, 0, 0, 0};
    rule->GetStatData() = CFFStat::FromRecord(excludeFirstFive, 8);
    rules.SetAt(id, rule);
    ASSERT_EQ(raa.p->SetRegularSDFFloodFillOption(rules), 0);
    delete rule;
    EXPECT_EQ(raa.p->FloodFillSDF(nullptr, id, SDF_SELECTED), qsff::kLeftBlank);
    EXPECT_EQ(raa.p->FloodFillSDF(nullptr, SDF_SELECTED), qsff::kLeftBlank);
    // Without the exclusion every selection is there.
    rules.RemoveAll();
    rule = new CKDVSDFFloodFillOption(CKDVSDFFloodFillOption::STATISTICS);
    rules.SetAt(id, rule);
    ASSERT_EQ(raa.p->SetRegularSDFFloodFillOption(rules), 0);
    delete rule;
    EXPECT_EQ(raa.p->FloodFillSDF(nullptr, id, SDF_SELECTED), 0);
}
