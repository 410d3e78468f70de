// Every kind of file the program writes and reads again, written by its own
// writer and read back by its own reader: from the smallest and emptiest
// document a user can make (a library of one empty set, a project of one
// period, an empty list) up to a large one. A reader that refuses what its
// own writer wrote strands the user's work, so each case checks that the
// read succeeds, says nothing, and that what was read writes the same bytes
// again (or holds the same content where a writer stamps the time).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AsciiRecordLayout.h"
#include "BatchContexts.h"
#include "CArchive.h"
#include "CBatchJob.h"
#include "CDisplayDefaults.h"
#include "CEnterprisePrintList.h"
#include "CEditPageSetup.h"
#include "CException.h"
#include "CFSLib.h"
#include "CFactorSet.h"
#include "CFile.h"
#include "CPrintListData.h"
#include "CInterpolateSelection.h"
#include "CObArray.h"
#include "CPageSetup.h"
#include "CPrintList.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CQSExportTableInfo.h"
#include "CStringArray.h"
#include "CSummExportList.h"
#include "DatabaseTestFixture.h"
#include "DatabaseVantor.h"
#include "FactorLibraryStore.h"
#include "ChartControl.h"
#include "ChartTypes.h"
#include "CompoundFile.h"
#include "ExhibitDefaultsFiles.h"
#include "FloodFill.h"
#include "FloodFillOptions.h"
#include "GraphDefaults.h"
#include "CGraphStyleTable.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "ObjectMaps.h"
#include "ProjectRecords.h"
#include "QsProfile.h"
#include "QsRegistry.h"
#include "RecordStores.h"
#include "SharedRecordStores.h"
#include "TestEnvironment.h"
#include "TestPrintContext.h"
#include "ValueArrays.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the whole file as bytes. A path that cannot be opened gives an empty vector.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Shorthand for turning std::string paths into QString.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// ---------------------------------------------------------------- projects

constexpr QSID kPaidLoss = 101000001;

// The shape of a project: the count and length of its exposure and development periods, and
// whether it includes a prior period.
struct Shape {
    std::uint16_t numExp;
    PRDLENGTH expLength;
    std::uint16_t numDev;
    PRDLENGTH devLength;
    bool prior = false;
};
// The smallest project a user can make: one yearly period each way.
constexpr Shape kOnePeriod{1, PRD_YEAR, 1, PRD_YEAR};
constexpr Shape kSevenYears{7, PRD_YEAR, 7, PRD_YEAR};
// Development is longer and finer than exposure (3 years against 12 quarters); for the ASCII
// format, ExchangeFile widens the layout because of this.
constexpr Shape kYearsByQuarters{3, PRD_YEAR, 12, PRD_QUARTER};
// Two years of months with the prior period included.
constexpr Shape kMonths{24, PRD_MONTH, 24, PRD_MONTH, true};
// The large shape: 40 quarters each way.
constexpr Shape kForty{40, PRD_QUARTER, 40, PRD_QUARTER};

// A new project as the New Project window makes it: nothing entered.
bool Create(CProject& p, const Shape& s) {
    // firstAge takes the numeric value of the development length's PRDLENGTH.
    std::uint16_t gen = 5, numExp = s.numExp, firstYear = 2001, interval = 1, numDev = s.numDev,
                  firstAge = static_cast<std::uint16_t>(s.devLength);
    PRDLENGTH expLength = s.expLength, devLength = s.devLength;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    p.SetIncludesPrior(s.prior);
    // Create reports success as 0.
    return p.Create(gen, numExp, expLength, firstYear, interval, numDev, devLength, firstAge, c1, c2) == 0;
}

// Figures in every valid cell of the paid triangle of the entered layers.
void Fill(CProject& p) {
    // A layer the project lacks gives no object and is skipped.
    for (unsigned short layer : {NET, GROSS, DIRECT}) {
        CDataObject* paid = p.FindDataObject(kPaidLoss, layer);
        if (paid == nullptr) continue;
        std::uint16_t rows = 0, cols = 0;
        paid->GetMaxRowsCols(rows, cols);
        // Only valid cells are set, each to a value that differs by row, column and layer. For
        // example, row 2, column 3 gets 1000*3 + 10*3 + 0.25 = 3030.25 plus the layer's value.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (paid->LocationIsValid(r, c)) paid->SetAt(r, c, 1000.0 * (r + 1) + 10.0 * c + layer + 0.25);
    }
}

// A large project: every paid cell filled, a graph, a fill rule.
bool MakeLarge(CProject& p) {
    // Builds on the 40-quarter shape with every paid cell filled.
    if (!Create(p, kForty)) return false;
    Fill(p);
    p.SetCompanyName("Northwind Mutual");
    CDataObject* paid = p.FindDataObject(kPaidLoss, NET);
    // One note with non-ASCII bytes and one empty note, so both kinds are read back.
    paid->SetNoteInCell(0, 0, "Restated \xe2\x80\x93 see memo");
    paid->SetNoteInCell(3, 2, "");
    // A graph list entry under the paid table's graph id.
    p.GraphList()[GetGraphIDOf(kPaidLoss)] = {7, 8, 9};
    QSID exhibit = 301001001;
    // One flood-fill rule keyed by an exhibit id.
    CKDVSDFFloodFillOption rule(CKDVSDFFloodFillOption::STATISTICS);
    CMapLongToOb rules;
    rules.SetAt(exhibit, new CKDVSDFFloodFillOption(rule));
    p.SetRegularSDFFloodFillOption(rules);
    // The map does not free its values (see Free), so the rule is deleted here once the project
    // has been given the map.
    for (auto& entry : rules) delete entry.second;
    return true;
}

using ProjectMaker = std::function<bool(CProject&)>;

// Plain makes the shape only; Filled also runs Fill. Each returns a maker that Create's failure
// turns false.
ProjectMaker Plain(Shape s) {
    return [s](CProject& p) { return Create(p, s); };
}
ProjectMaker Filled(Shape s) {
    return [s](CProject& p) {
        if (!Create(p, s)) return false;
        Fill(p);
        return true;
    };
}

// The project file: the document's Save As, then its Open.
void ProjectFile(const std::string& dir, const ProjectMaker& make) {
    // Save As writes the file, and a second document opens it the way File Open does.
    CProjectDoc doc;
    ASSERT_TRUE(make(*doc.GetProject()));
    // A fixed file name in the case's own temporary directory.
    const std::string path = dir + "/quarter.qs5";
    qs::fw::MessageBoxScript boxes;
    // A failed save or open prints the text of every box raised.
    ASSERT_TRUE(doc.OnSaveDocument(Q(path))) << boxes.Texts().join(u'\n').toStdString();
    CProjectDoc back;
    ASSERT_TRUE(back.OnOpenDocument(Q(path))) << boxes.Texts().join(u'\n').toStdString();
    // The compare is on the project's own encodings of project and graph data, not on file bytes.
    EXPECT_EQ(back.GetProject()->SaveProject(), doc.GetProject()->SaveProject());
    EXPECT_EQ(back.GetProject()->SaveGraphData(), doc.GetProject()->SaveGraphData());
    // Any box at all, even with both steps succeeding, fails the case.
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join(u'\n').toStdString();
}

// The project file an import writes for a project it made from a file,
// opened as File Open does.
void ImportedProjectFile(const std::string& dir, const ProjectMaker& make) {
    // The project is made outside any document, as an import has it.
    CProject p;
    ASSERT_TRUE(make(p));
    qs::exchange::BatchHost host;
    CLotusBatchContext batch(host);
    const std::string path = dir + "/imported.qs5";
    qs::fw::MessageBoxScript boxes;
    // Written by the Lotus batch context's project writer, then opened as a document.
    ASSERT_TRUE(batch.WriteNewProjectFile(p, Q(path))) << boxes.Texts().join(u'\n').toStdString();
    CProjectDoc back;
    ASSERT_TRUE(back.OnOpenDocument(Q(path))) << boxes.Texts().join(u'\n').toStdString();
    EXPECT_EQ(back.GetProject()->SaveProject(), p.SaveProject());
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join(u'\n').toStdString();
}

// A template record and a profile's data record of the project.
void TemplateAndProfileData(const ProjectMaker& make) {
    CProject p;
    ASSERT_TRUE(make(p));
    // The template and the profile data each go to a byte array. Each must decode and encode again
    // to the same bytes. The project decoded from both must then save exactly like the original.
    const QByteArray templ = qs::db::EncodeTemplate(p);
    ASSERT_FALSE(templ.isEmpty());
    CProject back;
    ASSERT_TRUE(qs::db::DecodeTemplate(templ, back));
    EXPECT_EQ(qs::db::EncodeTemplate(back), templ);

    const QByteArray data = qs::db::EncodeProfileData(p);
    QString why;
    // On a refusal, why holds the decoder's reason for the failure message.
    ASSERT_TRUE(qs::db::DecodeProfileData(data, back, &why)) << why.toStdString();
    EXPECT_EQ(qs::db::EncodeProfileData(back), data);
    // back has now been given both the template and the data.
    EXPECT_EQ(back.SaveProject(), p.SaveProject());
}

// The exchange formats: exported, then imported into a new project.
enum class Exchange { Lotus, LotusPC5, Ascii, EnhancedAscii, PC5 };

// Exports p to a first file and imports that into a new project. The new project is exported to a
// second file, and the two files must match byte for byte.
void ExchangeFile(const std::string& dir, Exchange format, const ProjectMaker& make, const std::string& fileName) {
    CProject p;
    ASSERT_TRUE(make(p));
    // A project exports only once it has a file name; back gets the same name before its own
    // export so the two files can match.
    p.SetFileName(fileName);
    auto layout = qs::exchange::AsciiRecordLayout::Defaults();
    // The default layout has no room for a column count or column length
    // that differs from the rows' (the export refuses such a project,
    // naming the field): a user widens them.
    const QSStructure shape = p.GetStructure();
    // For example, kYearsByQuarters has 12 development quarters against 3 exposure years, so both
    // header fields are widened. Equal shapes keep the defaults.
    if (shape.numDev != shape.numExp || shape.devLength != shape.expLength) {
        layout.header[11] = 3;
        layout.header[13] = 2;
    }
    CByteArray header, data;
    // Header and data record widths, passed to both the ASCII export and the import.
    layout.HeaderWidths(header);
    layout.DataWidths(data);
    const std::string first = dir + "/first.out", second = dir + "/second.out";

    // Returns the exporter's status, 0 on success. The two Lotus forms differ only in the last
    // argument.
    const auto exportTo = [&](const CProject& from, const std::string& path) -> QSSTATUS {
        switch (format) {
        case Exchange::Lotus: return from.ExportWK1(path, 1, 0);
        case Exchange::LotusPC5: return from.ExportWK1(path, 1, 1);
        case Exchange::Ascii: {
            AsciiExportReport report;
            const QSSTATUS st = from.ExportAscii(path, NET, 1, header, data, &report);
            // An ASCII refusal reports which record, field and value stopped the export.
            if (st != 0)
                ADD_FAILURE() << (report.inHeader ? "header" : "data") << " field " << report.field << " '"
                              << report.value << "'";
            return st;
        }
        case Exchange::PC5: return from.ExportPC5(path);
        case Exchange::EnhancedAscii: {
            CFile file;
            // A file that cannot be created returns 1, which then fails the assert against 0.
            if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) return 1;
            const QSSTATUS st = from.ExportExtAscii(file, 1);
            file.Close();
            return st;
        }
        }
        // Reached by no listed format; every path still returns a status.
        return 1;
    };
    // Returns "0" on success. Otherwise it returns the importer's status number or a message
    // naming what went wrong, which a failed assert prints.
    const auto importFrom = [&](CProject& into, const std::string& path) -> std::string {
        switch (format) {
        case Exchange::Lotus:
        case Exchange::LotusPC5: return std::to_string(into.ImportWK1(path, 1, 0, 0));
        case Exchange::Ascii: return std::to_string(into.ImportAscii(path, NET, 1, header, data, 0, 0));
        case Exchange::PC5: {
            // As the conversion reads it: past the signature.
            CFile file;
            char signature[4] = {};
            // The first 4 bytes are read off before ImportPC5 reads on from there.
            if (!file.Open(path, CFile::modeRead) || file.Read(signature, 4) != 4) return "unreadable";
            return std::to_string(into.ImportPC5(file));
        }
        case Exchange::EnhancedAscii: {
            // As the batch import finds the projects of the file.
            qs::exchange::DatScan scan;
            QString error;
            if (!qs::exchange::ScanEnhancedAsciiFile(Q(path), scan, &error)) return error.toStdString();
            if (!scan.refused.isEmpty()) return scan.refused.join(u'\n').toStdString();
            // Exactly one project must be found. It is then read from memory, between that
            // project's start and end offsets.
            if (scan.projects.size() != 1) return std::to_string(scan.projects.size()) + " projects found";
            CMemFile file(scan.content.data(), scan.content.size());
            file.Seek(std::int64_t(scan.projects[0].start), CFile::begin);
            return std::to_string(into.ImportExtAscii(file, scan.projects[0].end, 0, 0));
        }
        }
        return "no format";
    };

    ASSERT_EQ(exportTo(p, first), 0);
    CProject back;
    ASSERT_EQ(importFrom(back, first), "0");
    back.SetFileName(fileName);
    ASSERT_EQ(exportTo(back, second), 0);
    EXPECT_EQ(ReadAll(second), ReadAll(first));
}

// ---------------------------------------------------------------- factor libraries

CFSLib Library(const std::string& description, std::vector<CFactorSet> sets) {
    // The library holds the sets in the order given; an empty list gives a library with no set.
    CFSLib lib;
    lib.SetDescription(description);
    for (const CFactorSet& s : sets) lib.AddFactorSet(s);
    return lib;
}

// 40 sets, each with rows on 5 layers. Periods cycle from 1 to 20, odd sets have no description,
// and sets with k % 3 == 0 are quarterly with 3 in place of 12. For example, k=3 gives 4 periods,
// no description, quarterly, 3.
CFSLib LargeLibrary() {
    CFSLib lib;
    lib.SetName("Industry factors");
    lib.SetDescription("Every line of business\nannual and quarterly");
    for (int k = 0; k < 40; ++k) {
        const std::uint16_t periods = static_cast<std::uint16_t>(1 + k % 20);
        CFactorSet set("Set " + std::to_string(k), k % 2 ? "" : "described", periods, k % 3 ? PRD_YEAR : PRD_QUARTER,
                       k % 3 ? 12 : 3);
        for (unsigned short layer = 1; layer <= 5; ++layer) {
            // Each set uses one base id, made distinct per layer by SetIDLayer.
            QSID id = 301001001 + k;
            SetIDLayer(id, layer);
            CDataObject row;
            row.SetShape(1, periods, CDataObject::VT_ROW);
            // Only even columns get values, leaving gaps. For example, column 4 on layer 2 holds 1
            // + 0.04 + 2 = 3.04.
            for (int c = 0; c < periods; c += 2) row.SetAt(0, c, 1.0 + 0.01 * c + layer);
            set.SetDF(id, "Paid Loss " + std::to_string(k), row);
        }
        lib.AddFactorSet(set);
    }
    return lib;
}

void FactorLibraryFile(const std::string& dir, const CFSLib& lib) {
    const std::string path = dir + "/lib1.dfl";
    // SaveFile and LoadFile report success as 0.
    ASSERT_EQ(lib.SaveFile(path), 0);
    CFSLib back;
    // On failure the file's size is printed.
    ASSERT_EQ(back.LoadFile(path), 0) << ReadAll(path).size() << " bytes";
    // The loaded library must serialize to exactly the file's bytes.
    EXPECT_EQ(back.ToBytes(), ReadAll(path));
}

// ---------------------------------------------------------------- printing

void PrintListFile(const std::string& dir, const std::function<void(CPrintListData&)>& fill) {
    qs::test::TestPrintContext context;
    context.workingDirectory = Q(dir);
    qs::fw::MessageBoxScript boxes;
    // No document is given; the list takes its files' place from the context's working directory.
    CFilePrintList list(nullptr, context);
    fill(list);
    const QString path = Q(dir + "/tables.lst");
    ASSERT_TRUE(list.writeFile(path)) << boxes.Texts().join(u'\n').toStdString();
    CFilePrintList back(nullptr, context);
    ASSERT_TRUE(back.readFile(path)) << boxes.Texts().join(u'\n').toStdString();
    // The data must be equal, and a second write of what was read must produce the first file's
    // bytes.
    EXPECT_TRUE(back.equalData(list));
    ASSERT_TRUE(back.writeFile(Q(dir + "/again.lst")));
    EXPECT_EQ(ReadAll(dir + "/again.lst"), ReadAll(path.toStdString()));
}

void LargePrintList(CPrintListData& list) {
    // 600 entries with ids counting up from the paid-loss id, then two further entries with a page
    // setup added between them, and the CRX and cell-note print flags set.
    for (int i = 0; i < 600; ++i) list.addEntry(101000001 + i, "  1 - Paid Loss, copy " + std::to_string(i));
    CPageSetup setup;
    setup.m_nKeyValue = 1;
    setup.m_HeaderStrings = {"&[Company Name]", "", "&[Description]"};
    list.addEntry(96000001, "");
    list.addPageSetup(setup);
    list.addEntry(98000003, "");
    list.m_bPrintCRX = 1;
    list.m_bPrintCellNotes = 1;
}

// The change is applied to a setup that has the context; the setup is saved and then read into a
// second setup. Only the CPageSetup parts of the two are compared.
void PageSetupDefaults(const std::string& dir, const std::function<void(CPageSetup&)>& change) {
    qs::test::TestPrintContext context;
    context.workingDirectory = Q(dir);
    CEditPageSetup setup(context);
    change(setup);
    QString error;
    ASSERT_TRUE(setup.SaveDefaults(&error)) << error.toStdString();
    // Built without a string list and given the same context afterwards, so it loads from the same
    // folder.
    CEditPageSetup back(static_cast<const QStringList*>(nullptr));
    back.SetContext(&context);
    ASSERT_TRUE(back.LoadDefaults());
    EXPECT_TRUE(static_cast<const CPageSetup&>(back) == static_cast<const CPageSetup&>(setup));
}

void BatchJobFile(const std::string& dir, const QStringList& projects, const QStringList& lists) {
    qs::fw::MessageBoxScript boxes;
    CBatchJob job;
    // The project and print-list paths are the whole job; an empty job has neither.
    job.m_projectFiles = projects;
    job.m_printLists = lists;
    const QString path = Q(dir + "/nightly.pjb");
    ASSERT_TRUE(job.Write(path)) << boxes.Texts().join(u'\n').toStdString();
    CBatchJob back;
    ASSERT_TRUE(back.Load(path)) << boxes.Texts().join(u'\n').toStdString();
    // IsEqual compares the loaded job with the written one.
    EXPECT_TRUE(back.IsEqual(job));
}

// n paths, each with the stem, a space, a number and non-ASCII characters in the file name.
QStringList Many(const char* stem, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << QStringLiteral("/data/%1 %2 \u00e9t\u00e9.qs5").arg(QLatin1String(stem)).arg(i);
    return out;
}

// ---------------------------------------------------------------- graphs

void GraphStyleFile(const std::string& dir, const qs::chart::Appearance& look) {
    const QString path = Q(dir + "/style.rgs");
    QString error;
    // Saved through the static writer, then loaded by a separate chart control.
    ASSERT_TRUE(qs::chart::ChartControl::SaveToFile(look, path, &error)) << error.toStdString();
    qs::chart::ChartControl chart;
    ASSERT_TRUE(chart.LoadFromFile(path, &error)) << error.toStdString();
    // The compare is on the appearance, not on file bytes.
    EXPECT_TRUE(chart.GetAppearance() == look);
}

// A title and footnote, no legend, and a fixed Y scale. It has 60 series with varied pens and
// alternating axes, and a point brush on every fifth series. For example, series 5 has pen width 1
// + 5 % 3 = 3, sits on the secondary axis (5 % 2 = 1), and has a red brush at point 6.
qs::chart::Appearance LargeLook() {
    qs::chart::Appearance look;
    look.title = QStringLiteral("Paid Loss \u2013 all years");
    look.footnote = QStringLiteral("As of 31 December");
    look.legend = false;
    look.axes[qs::chart::AxisY].scale = qs::chart::ValueScale{false, 0.0, 20000.0, 4, 1};
    look.series.resize(60);
    for (int i = 0; i < 60; ++i) {
        qs::chart::SeriesStyle& series = look.series[std::size_t(i)];
        series.penColor = QColor::fromRgb(i * 4, 255 - i * 4, i);
        series.penWidth = 1.0 + i % 3;
        series.secondaryAxis = i % 2;
        series.styled = true;
        if (i % 5 == 0) series.pointBrushes[i + 1] = Qt::red;
    }
    look.xRowLabels = true;
    return look;
}

// Installs the default graph files into dir. The style table must parse to kCycle entries, and
// every default style file must load back as its default appearance.
void InstalledGraphFiles(const std::string& dir) {
    ASSERT_TRUE(qs::graphs::InstallDefaultGraphFiles(Q(dir)));
    QFile table(Q(dir + "/graphs.rgb"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    EXPECT_EQ(CGraphStyleTable::Parse(table.readAll()).size(), std::size_t(CGraphStyleTable::kCycle));
    for (const QString& name : qs::graphs::DefaultStyleFileNames()) {
        qs::chart::ChartControl chart;
        QString error;
        ASSERT_TRUE(chart.LoadFromFile(Q(dir) + QStringLiteral("/styles/") + name, &error))
            << name.toStdString() << ": " << error.toStdString();
        EXPECT_TRUE(chart.GetAppearance() == qs::graphs::DefaultAppearance(name)) << name.toStdString();
    }
}

// ---------------------------------------------------------------- exchange settings

void ExportSelectionFile(const std::string& dir, int tables) {
    // Table names alternate between plain ASCII and non-ASCII text. With zero tables the selection
    // is empty.
    ExportSelection selection;
    for (int i = 0; i < tables; ++i)
        selection.push_back(std::make_unique<CQSExportTableInfo>(
            101010001 + i, i % 2 ? QStringLiteral("Paid Loss %1").arg(i) : QStringLiteral("Sch\u00e4den \u2013 %1").arg(i)));
    const QString path = Q(dir + "/tables.etl");
    QString error;
    ASSERT_TRUE(qs::exchange::WriteExportSelectionFile(path, selection, &error)) << error.toStdString();
    ExportSelection back;
    // A left-over entry; the bytes compared below hold none of it, so the read must drop it.
    back.push_back(std::make_unique<CQSExportTableInfo>(1, QStringLiteral("left over")));
    // A CException thrown by the read becomes a failure with its text.
    try {
        ASSERT_TRUE(qs::exchange::ReadExportSelectionFile(path, back, &error)) << error.toStdString();
    } catch (const CException& e) {
        FAIL() << e.what();
    }
    EXPECT_EQ(qs::exchange::StoreExportSelection(back), ReadAll(path.toStdString()));
}

void AsciiLayoutFile(const std::string& dir, const qs::exchange::AsciiRecordLayout& layout) {
    // The layout's file path within dir.
    const std::string path = qs::exchange::AsciiRecordLayoutPath(dir);
    std::string error;
    ASSERT_TRUE(qs::exchange::SaveAsciiRecordLayout(path, layout, &error)) << error;
    qs::exchange::AsciiRecordLayout parsed;
    // The file is parsed from its bytes and also loaded by path; both results must equal the saved
    // layout.
    ASSERT_TRUE(qs::exchange::AsciiRecordLayout::Parse(ReadAll(path), parsed));
    EXPECT_TRUE(parsed == layout);
    EXPECT_TRUE(qs::exchange::LoadAsciiRecordLayout(path) == layout);
}

qs::exchange::AsciiRecordLayout NarrowestLayout() {
    auto layout = qs::exchange::AsciiRecordLayout::Defaults();
    // Every header and data field at its spec's minimum width, with no linefeeds.
    for (int i = 0; i < layout.kHeaderFields; ++i) layout.header[std::size_t(i)] = layout.kHeaderSpecs[std::size_t(i)].minimum;
    for (int i = 0; i < layout.kDataFields; ++i) layout.data[std::size_t(i)] = layout.kDataSpecs[std::size_t(i)].minimum;
    layout.useLinefeeds = false;
    return layout;
}

// ---------------------------------------------------------------- settings files

void ExhibitDefaults(const std::string& dir, bool full) {
    namespace d = qs::views::defaults;
    const QString folder = Q(dir);
    qs::fw::MessageBoxScript boxes;
    std::vector<CStatistics::Record> stats;
    // Empty case: no statistics, all-zero selections, default interpolation, no ids.
    std::array<int, 6> selections{0, 0, 0, 0, 0, 0};
    d::InterpolationDefaults interp;
    QSIDArray ids;
    if (full) {
        // Full case: 30 statistics records whose second field cycles 1 to 4.
        for (int i = 0; i < 30; ++i) stats.push_back({1, static_cast<unsigned char>(1 + i % 4), 0, 0, 0, 0, 3, 1, 1});
        selections = {1, 0, 1, 0, 1, 12};
        // Twelve interpolation selections, alternating curves and inputs by index.
        for (int i = 1; i <= 12; ++i)
            interp.selections.emplace_back(i, i % 2 ? CURVE_WEIBULL : CURVE_LINEAR,
                                           i % 3 ? INPUT_CUMULATIVE : INPUT_RATIO_TO_ULTIMATE);
        interp.display = 1;
        interp.useInMethods = 1;
        interp.period = PERIOD_POLICY;
        // 50 exhibit ids, 10 apart.
        for (int i = 0; i < 50; ++i) ids.push_back(501010001 + 10 * i);
    }
    ASSERT_TRUE(d::WriteStats(folder, stats)) << boxes.Texts().join(u'\n').toStdString();
    ASSERT_TRUE(d::WriteSelections(folder, selections));
    ASSERT_TRUE(d::WriteInterpolation(folder, interp));
    ASSERT_TRUE(d::WriteExhibitStats(folder, ids));

    // Targets are seeded with values unlike anything written, so a read that left them alone would
    // fail the compares.
    std::vector<CStatistics::Record> stats2{{9, 9, 9, 9, 9, 9, 9, 9, 9}};
    std::array<int, 6> selections2{7, 7, 7, 7, 7, 7};
    d::InterpolationDefaults interp2;
    interp2.display = 7;
    QSIDArray ids2{7};
    EXPECT_TRUE(d::ReadStats(folder, stats2));
    EXPECT_TRUE(d::ReadSelections(folder, selections2));
    EXPECT_TRUE(d::ReadInterpolation(folder, interp2));
    EXPECT_TRUE(d::ReadExhibitStats(folder, ids2));
    EXPECT_EQ(stats2, stats);
    EXPECT_EQ(selections2, selections);
    // Interpolation defaults are compared through their byte encodings.
    EXPECT_EQ(d::InterpolationBytes(interp2), d::InterpolationBytes(interp));
    EXPECT_EQ(ids2, ids);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join(u'\n').toStdString();
}

void DisplayDefaults(const std::string& dir, const CDisplaySettings& settings) {
    QString error;
    ASSERT_TRUE(qs::project::StoreDisplayDefaults(Q(dir), settings, &error)) << error.toStdString();
    CDisplaySettings back;
    // decimals is preset to 9, so a load that skipped it would not match.
    back.decimals = 9;
    ASSERT_TRUE(qs::project::LoadDisplayDefaults(Q(dir), back));
    EXPECT_EQ(qs::project::EncodeDisplayDefaults(back), qs::project::EncodeDisplayDefaults(settings));
}

CDisplaySettings FullDisplay() {
    // Every field set away from its default, including the separators and the currency symbol.
    CDisplaySettings s;
    s.currencySymbol = QStringLiteral("\u20ac");
    s.currencyPosition = 1;
    s.negativeFormat = 0;
    s.useThousands = 1;
    s.decimals = 4;
    s.thousandsSeparator = '.';
    s.decimalSeparator = ',';
    return s;
}

using Entries = std::vector<std::array<std::string, 3>>;  // section, key, value

// Writes every entry, then reads every one back. An empty value must read back as present and
// empty.
void ProfileFile(const std::string& dir, const Entries& entries) {
    const std::string path = dir + "/qstone5.ini";
    for (const auto& [section, key, value] : entries)
        ASSERT_TRUE(qs::profile::WriteString(path, section, key, value)) << section << "/" << key;
    for (const auto& [section, key, value] : entries) {
        const auto read = qs::profile::ReadValue(path, section, key);
        ASSERT_TRUE(read.has_value()) << section << "/" << key;
        EXPECT_EQ(*read, value) << section << "/" << key;
    }
}

// 8 sections of 25 keys. Every fifth key (k % 5 == 0) gets an empty value and the rest a path with
// non-ASCII bytes; for example, section 3 key 4 gets "/data/projects/12" plus that suffix. A last
// value holds '=' and ';'.
Entries ManyEntries() {
    Entries out;
    for (int s = 0; s < 8; ++s)
        for (int k = 0; k < 25; ++k)
            out.push_back({"Section " + std::to_string(s), "Key" + std::to_string(k),
                           k % 5 == 0 ? std::string() : "/data/projects/" + std::to_string(s * k) + " \xc3\xa9t\xc3\xa9"});
    out.push_back({"Recent File List", "File1", "/data/a=b;c.qs5"});
    return out;
}

// The case's tree is deleted first, so values from an earlier run cannot satisfy the reads.
void RegistryFile(const std::vector<std::pair<std::string, std::string>>& values, bool withDwords) {
    const std::string key = "Software\\ReadBack\\Case";
    qs::registry::DeleteTree(HKEY_CURRENT_USER, "Software\\ReadBack");
    for (const auto& [name, value] : values) ASSERT_TRUE(qs::registry::WriteString(HKEY_CURRENT_USER, key, name, value));
    if (withDwords) {
        // 50 DWORDs in a subkey, e.g. i=2 stores 0x02020202.
        for (DWORD i = 0; i < 50; ++i)
            ASSERT_TRUE(qs::registry::WriteDword(HKEY_CURRENT_USER, key + "\\Numbers", "n" + std::to_string(i), i * 0x01010101u));
    }
    for (const auto& [name, value] : values) {
        std::string read;
        ASSERT_TRUE(qs::registry::ReadString(HKEY_CURRENT_USER, key, name, &read)) << name;
        EXPECT_EQ(read, value) << name;
    }
    if (withDwords)
        for (DWORD i = 0; i < 50; ++i) {
            DWORD read = 0;
            ASSERT_TRUE(qs::registry::ReadDword(HKEY_CURRENT_USER, key + "\\Numbers", "n" + std::to_string(i), &read));
            EXPECT_EQ(read, i * 0x01010101u);
        }
}

// ---------------------------------------------------------------- archives

// The objects made or loaded, an object array's or map's elements too (the
// container owns none), each freed once.
void Free(const std::vector<CObject*>& objects) {
    // A set, so an object both listed and held in an array, or held many times, is deleted only
    // once. ArchiveLarge's array holds its shared selection 67 times (every i with i % 3 == 0
    // among 200).
    std::set<CObject*> all;
    for (CObject* o : objects) {
        // Arrays and maps are seen through a dynamic cast; their elements join the set along with
        // the container.
        if (const auto* array = dynamic_cast<const CObArray*>(o))
            for (INT_PTR i = 0; i < array->GetSize(); ++i) all.insert(array->GetAt(i));
        if (auto* map = dynamic_cast<CMapLongToOb*>(o))
            for (auto& entry : *map) all.insert(entry.second);
        all.insert(o);
    }
    for (CObject* o : all) delete o;
}

// Objects through the framework archive: stored, loaded, stored again.
void ArchiveOf(const std::function<std::vector<CObject*>()>& make) {
    // Function-local static, made on the first call and kept for the rest of the run.
    static CProject keepKernelLinked;  // registers the kernel's classes
    (void)keepKernelLinked;
    // Ownership stays here: Free releases everything on every path out.
    const std::vector<CObject*> objects = make();
    Bytes first;
    {
        CArchive ar(first, CArchive::store);
        for (CObject* o : objects) ar << o;
        // Close before the block ends, so first holds the complete archive.
        ar.Close();
    }
    std::vector<CObject*> loaded;
    try {
        CArchive ar(first, CArchive::load);
        // Reads back as many objects as were stored; no bytes may remain.
        for (std::size_t i = 0; i < objects.size(); ++i) loaded.push_back(ar.ReadObject(nullptr));
        EXPECT_EQ(ar.GetBytesRemaining(), 0u);
    } catch (const CException& e) {
        Free(objects);
        Free(loaded);
        FAIL() << e.what();
    }
    Bytes second;
    {
        CArchive ar(second, CArchive::store);
        for (CObject* o : loaded) ar << o;
        ar.Close();
    }
    // The loaded objects must store to the same bytes.
    EXPECT_EQ(second, first);
    Free(objects);
    Free(loaded);
}

// ---------------------------------------------------------------- the table

struct ReadBackCase {
    // Also the test's name, so names must be unique.
    std::string name;
    // Given the case's temporary directory.
    std::function<void(const std::string& dir)> run;
};

// gtest prints a parameter with PrintTo; the name keeps the output readable.
void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }

// The fixed cases first, then one case per exchange format and project.
std::vector<ReadBackCase> Cases() {
    std::vector<ReadBackCase> cases = {
        // Factor libraries: New, Add set with what the window offers, Save As.
        {"FactorLibraryOneEmptySet",
         [](const std::string& dir) { FactorLibraryFile(dir, Library("Lib1", {CFactorSet("FS1", "", 7, PRD_YEAR, 12)})); }},
        {"FactorLibraryOneLetterSetOfOnePeriod",
         [](const std::string& dir) { FactorLibraryFile(dir, Library("", {CFactorSet("A", "", 1, PRD_YEAR, 12)})); }},
        {"FactorLibraryTwoEmptySets",
         [](const std::string& dir) {
             FactorLibraryFile(dir, Library("Lib1", {CFactorSet("FS1", "", 7, PRD_YEAR, 12),
                                                     CFactorSet("FS2", "", 7, PRD_YEAR, 12)}));
         }},
        {"FactorLibraryNoSet", [](const std::string& dir) { FactorLibraryFile(dir, CFSLib()); }},
        {"FactorLibraryLarge", [](const std::string& dir) { FactorLibraryFile(dir, LargeLibrary()); }},

        // Projects and their database records.
        {"ProjectOfOnePeriod", [](const std::string& dir) { ProjectFile(dir, Plain(kOnePeriod)); }},
        {"ProjectOfSevenYears", [](const std::string& dir) { ProjectFile(dir, Plain(kSevenYears)); }},
        {"ProjectOfYearsByQuarters", [](const std::string& dir) { ProjectFile(dir, Filled(kYearsByQuarters)); }},
        {"ProjectOfMonthsWithPrior", [](const std::string& dir) { ProjectFile(dir, Filled(kMonths)); }},
        {"ProjectLarge", [](const std::string& dir) { ProjectFile(dir, MakeLarge); }},
        {"ImportedProjectOfOnePeriod", [](const std::string& dir) { ImportedProjectFile(dir, Plain(kOnePeriod)); }},
        {"ImportedProjectLarge", [](const std::string& dir) { ImportedProjectFile(dir, MakeLarge); }},
        {"TemplateAndProfileDataOfOnePeriod", [](const std::string&) { TemplateAndProfileData(Plain(kOnePeriod)); }},
        {"TemplateAndProfileDataOfMonthsWithPrior", [](const std::string&) { TemplateAndProfileData(Filled(kMonths)); }},
        {"TemplateAndProfileDataLarge", [](const std::string&) { TemplateAndProfileData(MakeLarge); }},

        // Print lists, page set-ups, batch jobs.
        {"PrintListEmpty", [](const std::string& dir) { PrintListFile(dir, [](CPrintListData&) {}); }},
        {"PrintListOneEntry",
         [](const std::string& dir) { PrintListFile(dir, [](CPrintListData& l) { l.addEntry(kPaidLoss, ""); }); }},
        {"PrintListLarge", [](const std::string& dir) { PrintListFile(dir, LargePrintList); }},
        {"PageSetupDefaultsUnchanged", [](const std::string& dir) { PageSetupDefaults(dir, [](CPageSetup&) {}); }},
        {"PageSetupDefaultsEveryField",
         [](const std::string& dir) {
             PageSetupDefaults(dir, [](CPageSetup& s) {
                 s.m_nOrientation = 0;
                 s.m_nScalePercent = 80;
                 s.m_bManualScale = 1;
                 s.m_dTopMargin = 0.0;
                 s.m_HeaderStrings = {std::string(300, 'h'), "", "&[Description]"};
                 s.m_FooterStrings = {"", "", ""};
                 s.m_TitleStrings = {"\xc3\xa9t\xc3\xa9", "b", "c"};
             });
         }},
        {"BatchJobEmpty", [](const std::string& dir) { BatchJobFile(dir, {}, {}); }},
        {"BatchJobLarge", [](const std::string& dir) { BatchJobFile(dir, Many("job", 600), Many("list", 50)); }},

        // Graph styles.
        {"GraphStyleUnchanged", [](const std::string& dir) { GraphStyleFile(dir, qs::chart::Appearance()); }},
        {"GraphStyleLarge", [](const std::string& dir) { GraphStyleFile(dir, LargeLook()); }},
        {"GraphFilesInstalled", InstalledGraphFiles},

        // Export selections and the ASCII record layout.
        {"ExportSelectionEmpty", [](const std::string& dir) { ExportSelectionFile(dir, 0); }},
        {"ExportSelectionOneTable", [](const std::string& dir) { ExportSelectionFile(dir, 1); }},
        {"ExportSelectionLarge", [](const std::string& dir) { ExportSelectionFile(dir, 500); }},
        {"AsciiLayoutDefaults",
         [](const std::string& dir) { AsciiLayoutFile(dir, qs::exchange::AsciiRecordLayout::Defaults()); }},
        {"AsciiLayoutNarrowest", [](const std::string& dir) { AsciiLayoutFile(dir, NarrowestLayout()); }},

        // Settings files.
        {"ExhibitDefaultsEmpty", [](const std::string& dir) { ExhibitDefaults(dir, false); }},
        {"ExhibitDefaultsFull", [](const std::string& dir) { ExhibitDefaults(dir, true); }},
        {"DisplayDefaultsNoneChosen", [](const std::string& dir) { DisplayDefaults(dir, CDisplaySettings()); }},
        {"DisplayDefaultsEveryField", [](const std::string& dir) { DisplayDefaults(dir, FullDisplay()); }},
        {"ProfileOneEmptyValue", [](const std::string& dir) { ProfileFile(dir, {{"Settings", "Decimals", ""}}); }},
        {"ProfileLarge", [](const std::string& dir) { ProfileFile(dir, ManyEntries()); }},
        {"RegistryOneEmptyDefaultValue", [](const std::string&) { RegistryFile({{"", ""}}, false); }},
        {"RegistryLarge",
         [](const std::string&) {
             RegistryFile({{"Path", "C:\\Program Files\\\"Quoted\"\n%TEMP%\t\x01"},
                           {"Empty", ""},
                           {"Name with = and ]", "\xc3\xa9t\xc3\xa9"},
                           {"Long", std::string(5000, 'x')}},
                          true);
         }},

        // Archives of objects.
        {"ArchiveEmptyArray", [](const std::string&) { ArchiveOf([] { return std::vector<CObject*>{new CObArray}; }); }},
        {"ArchiveEmptyStrings",
         [](const std::string&) { ArchiveOf([] { return std::vector<CObject*>{new CStringArray, new CByteArray}; }); }},
        {"ArchiveLarge",
         [](const std::string&) {
             ArchiveOf([] {
                 auto* array = new CObArray;
                 auto* shared = new CInterpolateSelection(1, CURVE_WEIBULL, INPUT_CUMULATIVE);
                 for (int i = 0; i < 200; ++i)
                     array->Add(i % 3 ? new CInterpolateSelection(i, CURVE_LINEAR, INPUT_RATIO_TO_ULTIMATE) : shared);
                 auto* strings = new CStringArray;
                 for (int i = 0; i < 300; ++i) strings->Add(i % 7 ? std::string(std::size_t(i), 's') : std::string());
                 strings->Add(std::string(70000, 'L'));  // past the 16-bit length
                 auto* bytes = new CByteArray;
                 for (int i = 0; i < 1000; ++i) bytes->Add(BYTE(i));
                 auto* info = new CSummExpListInfo;
                 info->m_strName = QStringLiteral("Quarter end");
                 info->m_nNumber = 42;
                 auto* rules = new CMapLongToOb;
                 for (QSID id = 301001001; id < 301001031; ++id)
                     rules->SetAt(id, new CKDVSDFFloodFillOption(CKDVSDFFloodFillOption::STATISTICS));
                 auto* list = new CPrintListData;
                 list->addEntry(kPaidLoss, "  1 - Paid Loss");
                 return std::vector<CObject*>{array, strings, bytes, rules, list, info,
                                              new CQSExportTableInfo(99000001, QStringLiteral("  0 - All Arrays")),
                                              new CPageSetup};
             });
         }},
    };

    // The exchange formats, from a new project of one period up to a large one
    // (the program exports a project only once it has a file name).
    const struct {
        const char* name;
        Exchange format;
    } formats[] = {{"Lotus", Exchange::Lotus},
                   {"LotusPC5Form", Exchange::LotusPC5},
                   {"Ascii", Exchange::Ascii},
                   {"EnhancedAscii", Exchange::EnhancedAscii},
                   {"PC5", Exchange::PC5}};
    // Six projects per format. Each case's name joins the format and project names, e.g. "Lotus" +
    // "OfOnePeriod" gives "LotusOfOnePeriod".
    for (const auto& f : formats) {
        const auto add = [&](const std::string& what, ProjectMaker make, std::string fileName) {
            const Exchange format = f.format;
            // format, make and fileName are copied into the case, because f and the loop are gone
            // by the time it runs.
            cases.push_back({f.name + what, [format, make, fileName](const std::string& dir) {
                                 ExchangeFile(dir, format, make, fileName);
                             }});
        };
        add("OfOnePeriod", Plain(kOnePeriod), "Quarter.qs5");
        add("OfOnePeriodFilled", Filled(kOnePeriod), "Quarter.qs5");
        add("OfSevenYearsFilled", Filled(kSevenYears), "Quarter.qs5");
        add("OfYearsByQuarters", Filled(kYearsByQuarters), "Quarter.qs5");
        add("OfMonthsWithPrior", Filled(kMonths), "Quarter.qs5");
        add("Large", MakeLarge, "Quarter.qs5");
    }
    return cases;
}

class ReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(ReadBack, WhatTheWriterWroteIsRead) {
    // Each case gets a fresh temporary directory; cases that write no files ignore it.
    GetParam().run(qs::test::MakeTempDir("readback"));
}

// The case name becomes the test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, ReadBack, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ReadBackCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- the enterprise database

// What the program stores in the enterprise database, stored by its own
// writer through one connection and read by its own reader through
// another, on both engines: factor libraries (a library whose last set was
// deleted among them, which could not be opened), print lists, graph
// styles, summary export lists, templates and profile data. Each read
// succeeds without a word and gives back what was stored; where the reader
// takes names from the open project (a print list's entries), what it read
// stores and reads again the same.
class ReadBackFromTheDatabase : public qs::test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Stops here if the base setup already failed.
        if (HasFatalFailure()) return;
        // One analyst login for every connection; the grant lets that group store print lists.
        m_login = AddAnalyst("ann", "Auto", "/Auto/East");
        ASSERT_TRUE(Admin().Grant("Auto", qs::db::kKindPrintLists, 7));
        qs::db::InstallProjectBinder();
    }
    void TearDown() override {
        // Sessions release their projects before the base teardown runs.
        m_sessions.clear();
        DatabaseTest::TearDown();
    }
    // A project document of the shape, its project bound to a connection of
    // its own; null (told) when it could not be.
    struct Session {
        std::shared_ptr<qs::db::DatabaseManager> db;
        // Made with the session, so Project() always has a document to read.
        std::unique_ptr<CProjectDoc> doc = std::make_unique<CProjectDoc>();
        CProject& Project() { return *doc->GetProject(); }
        qs::db::DatabaseVantor& Vantor() { return *dynamic_cast<qs::db::DatabaseVantor*>(Project().GetCKDVVantor()); }
        // A session that never connected has no db and releases nothing.
        ~Session() {
            if (db) db->ReleaseProject(doc->GetProject());
        }
    };
    // Connects with the test login, builds the project with make and binds it to that connection.
    // On a failure it reports the cause and returns null, and the session is destroyed. The
    // fixture owns every session, so a returned pointer stays valid until TearDown.
    Session* Open(const ProjectMaker& make = Plain(kSevenYears)) {
        auto s = std::make_unique<Session>();
        s->db = Connect(m_login);
        if (!s->db) return nullptr;
        // The vantor check protects Vantor(), which dereferences the cast's result.
        if (!make(s->Project()) || s->Project().InitProjectWithDBManager(s->db.get()) != 0 ||
            dynamic_cast<qs::db::DatabaseVantor*>(s->Project().GetCKDVVantor()) == nullptr) {
            ADD_FAILURE() << "a project could not be bound to the connection: " << s->db->LastError().toStdString();
            return nullptr;
        }
        m_sessions.push_back(std::move(s));
        return m_sessions.back().get();
    }
    QString m_login;
    std::vector<std::unique_ptr<Session>> m_sessions;
};

TEST_P(ReadBackFromTheDatabase, FactorLibraries) {
    auto db = Connect(m_login);
    ASSERT_TRUE(db);
    // The writer's store, reached through its own connection.
    auto& records = dynamic_cast<qs::db::FactorLibraryStore&>(*db->GetDevFactLibrary());
    const struct {
        const char* name;
        std::function<CFSLib()> make;
    } cases[] = {
        {"OneEmptySet", [] { return Library("", {CFactorSet("FS1", "", 7, PRD_YEAR, 12)}); }},
        {"OneLetterSetOfOnePeriod", [] { return Library("d", {CFactorSet("A", "", 1, PRD_YEAR, 12)}); }},
        {"TwoEmptySets",
         [] { return Library("two", {CFactorSet("FS1", "", 7, PRD_YEAR, 12), CFactorSet("FS2", "", 7, PRD_YEAR, 12)}); }},
        {"Large", LargeLibrary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFSLib stored = c.make();
        // Each case stores under its own name.
        stored.SetName(std::string("Library ") + c.name);
        long id = 0;
        ASSERT_TRUE(records.SaveLibrary(stored, id)) << records.GetLastError();
        // Read through a second connection.
        auto reader = Connect(m_login);
        ASSERT_TRUE(reader);
        CFSLib back;
        ASSERT_EQ(back.InitProjectWithDBManager(reader.get()), 0);
        ASSERT_TRUE(back.GetDFLfromDB(stored.GetName()));
        // The reader finds the library by name, then loads its sets by the id it found.
        ASSERT_TRUE(back.LoadFactorSetsFromDB(back.GetID()));
        EXPECT_EQ(back.ToBytes(), stored.ToBytes());

        // Its sets deleted one by one, as the library window deletes them:
        // the library is still there and reads without them.
        QSStringArray names;
        stored.GetFactorSetNames(names);
        // Every set is deleted through the store.
        for (const std::string& name : names) ASSERT_TRUE(records.DeleteFactorSet(id, name));
        CFSLib emptied;
        ASSERT_EQ(emptied.InitProjectWithDBManager(reader.get()), 0);
        ASSERT_TRUE(emptied.GetDFLfromDB(stored.GetName()));
        ASSERT_TRUE(emptied.LoadFactorSetsFromDB(emptied.GetID())) << "a library whose last set was deleted";
        // The expected result is the stored library with every set removed locally.
        CFSLib none = stored;
        for (const std::string& name : names) none.RemoveFactorSet(name, stored.GetName());
        EXPECT_EQ(emptied.ToBytes(), none.ToBytes());
    }
}

TEST_P(ReadBackFromTheDatabase, PrintLists) {
    const struct {
        const char* name;
        std::function<void(CPrintListData&)> fill;
    } cases[] = {
        {"Empty", [](CPrintListData&) {}},
        {"OneEntry", [](CPrintListData& l) { l.addEntry(kPaidLoss, ""); }},
        {"Large", LargePrintList},
    };
    Session* writer = Open();
    Session* reader = Open();
    // Each session is bound to its own connection.
    ASSERT_TRUE(writer && reader);
    qs::test::TestPrintContext context;
    context.workingDirectory = Q(qs::test::MakeTempDir("printlists"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qs::fw::MessageBoxScript boxes;
        const QString name = QStringLiteral("List %1 \u00e9t\u00e9").arg(QLatin1String(c.name));
        // Written with the writer's document and read with the reader's.
        CEnterprisePrintList list(writer->doc.get(), context);
        c.fill(list);
        ASSERT_TRUE(list.saveToDatabase(0, name, QStringLiteral("described"))) << boxes.Texts().join(u'\n').toStdString();
        CEnterprisePrintList back(reader->doc.get(), context);
        ASSERT_TRUE(back.loadByName(name)) << boxes.Texts().join(u'\n').toStdString();
        EXPECT_EQ(back.description(), "described");
        ASSERT_EQ(back.entryCount(), list.entryCount());
        // The entry ids must match in order.
        for (int i = 0; i < list.entryCount(); ++i) EXPECT_EQ(back.entryId(i), list.entryId(i)) << i;
        // The entries take the reader's project's names: what it read stores
        // and reads again the same.
        ASSERT_TRUE(back.saveToDatabase(back.recordId(), name, QStringLiteral("described")));
        CEnterprisePrintList again(reader->doc.get(), context);
        ASSERT_TRUE(again.loadByName(name));
        // The list read the second time must equal the one read the first time.
        EXPECT_TRUE(again.equalData(back));
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join(u'\n').toStdString();
    }
}

TEST_P(ReadBackFromTheDatabase, GraphStyles) {
    Session* writer = Open();
    Session* reader = Open();
    ASSERT_TRUE(writer && reader);
    const std::string dir = qs::test::MakeTempDir("styles");
    const struct {
        const char* name;
        qs::chart::Appearance look;
    } cases[] = {{"Unchanged", qs::chart::Appearance()}, {"Large", LargeLook()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored as the graph window stores one: its style file's bytes.
        const QString path = Q(dir + "/" + c.name + ".rgs");
        QString error;
        ASSERT_TRUE(qs::chart::ChartControl::SaveToFile(c.look, path, &error)) << error.toStdString();
        const Bytes bytes = ReadAll(path.toStdString());
        long id = 0;
        // The record holds the style file's bytes under the writer's group.
        ASSERT_EQ(writer->Vantor().GetGraphStyle()->InsertGraphStyle(std::string("Style ") + c.name,
                                                                     writer->db->Login().groupId, bytes, id),
                  0);
        long readId = 0;
        // Looked up as "style Large" where "Style Large" was stored. Finding it with the same id
        // shows the lookup ignores case.
        std::string name = std::string("style ") + c.name;
        Bytes read;
        ASSERT_EQ(reader->Vantor().GetGraphStyle()->GetGraphStyleRecord(readId, name, read), 0);
        EXPECT_EQ(readId, id);
        const std::string readPath = dir + "/read.rgs";
        // The read bytes are written to a file and loaded as the graph window loads a style.
        std::ofstream(readPath, std::ios::binary).write(reinterpret_cast<const char*>(read.data()),
                                                          std::streamsize(read.size()));
        qs::chart::ChartControl chart;
        ASSERT_TRUE(chart.LoadFromFile(Q(readPath), &error)) << error.toStdString();
        EXPECT_TRUE(chart.GetAppearance() == c.look);
    }
}

TEST_P(ReadBackFromTheDatabase, SummaryExportLists) {
    Session* writer = Open();
    Session* reader = Open();
    ASSERT_TRUE(writer && reader);
    // 0, 1 and 500 tables.
    for (int tables : {0, 1, 500}) {
        SCOPED_TRACE(tables);
        CSummExportList list;
        list.SetProject(&writer->Project());
        list.m_strName = QStringLiteral("Quarter export %1").arg(tables);
        // Only a list with tables gets a description.
        list.m_strDescription = tables ? QStringLiteral("Sch\u00e4den") : QString();
        for (int i = 0; i < tables; ++i) {
            list.m_arrTableIds.push_back(101010001 + i);
            list.m_arrTableNames << (i % 2 ? QStringLiteral("Paid Loss %1").arg(i) : QStringLiteral("Sch\u00e4den \u2013 %1").arg(i));
        }
        // CreateSummExportList and LoadSummExportList report success as 1.
        ASSERT_EQ(list.CreateSummExportList(), 1) << list.LastError().toStdString();
        CSummExportList back;
        back.SetProject(&reader->Project());
        back.m_strName = list.m_strName;
        // Set to -1, so the id compare shows the load found the stored record by name.
        back.m_lSEL_ID = -1;
        ASSERT_EQ(back.LoadSummExportList(), 1) << back.LoadFailureText().toStdString();
        EXPECT_EQ(back.m_lSEL_ID, list.m_lSEL_ID);
        EXPECT_EQ(back.m_strDescription, list.m_strDescription);
        EXPECT_EQ(back.m_arrTableIds, list.m_arrTableIds);
        EXPECT_EQ(back.m_arrTableNames, list.m_arrTableNames);
        EXPECT_EQ(back.m_strVersion, list.m_strVersion);
        EXPECT_EQ(back.m_nBlobValue, list.m_nBlobValue);
    }
}

TEST_P(ReadBackFromTheDatabase, TemplatesAndProfileData) {
    const struct {
        const char* name;
        ProjectMaker make;
    } cases[] = {{"OnePeriod", Plain(kOnePeriod)}, {"MonthsWithPrior", Filled(kMonths)}, {"Large", MakeLarge}};
    // Each case saves its profile data under the next date after this, and the reader loads that
    // same date.
    double date = 45657;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session* writer = Open(c.make);
        ASSERT_TRUE(writer);
        writer->Vantor().Template().SetName(std::string("Template ") + c.name);
        ASSERT_TRUE(writer->Vantor().Template().SaveAs(true)) << writer->Vantor().Template().GetLastError();
        writer->Vantor().Data().SetProfile("/Auto/East");
        writer->Vantor().Data().SetEvalDate(++date);
        ASSERT_TRUE(writer->Vantor().Data().SaveAs(true)) << writer->Vantor().Data().GetLastError();

        // Read into a project of another shape, as a script's LoadTemplate
        // and LoadQuery do.
        Session* reader = Open(Plain(kSevenYears));
        ASSERT_TRUE(reader);
        // The reader loads the writer's template by its id.
        reader->Vantor().Template().SetID(writer->Vantor().Template().GetID());
        ASSERT_TRUE(reader->Vantor().Template().Load()) << reader->Vantor().Template().GetLastError();
        EXPECT_EQ(qs::db::EncodeTemplate(reader->Project()), qs::db::EncodeTemplate(writer->Project()));
        reader->Vantor().Data().SetProfile("/Auto/East");
        reader->Vantor().Data().SetEvalDate(date);
        ASSERT_TRUE(reader->Vantor().Data().Load()) << reader->Vantor().Data().GetLastError();
        EXPECT_EQ(qs::db::EncodeProfileData(reader->Project()), qs::db::EncodeProfileData(writer->Project()));
        // Data just loaded reports no change.
        EXPECT_FALSE(reader->Vantor().Data().HasDataChanged());
    }
}

// Runs the database tests once for each engine.
QS_INSTANTIATE_ENGINES(ReadBackFromTheDatabase);

}  // namespace
