// The Excel export: tables of the sample project written to workbooks and
// read back from the .xlsx package (sheet names, values, number formats and
// defined names in its XML), the sheet-name and path rules, the expansion of
// a selection, the selection file byte for byte, and the export wizard's
// pages, conflicts and run.
#include <QTabBar>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

#include <regex>

#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <unistd.h>

#include "CArchive.h"
#include "CException.h"
#include "CExcelExporter.h"
#include "CExhibit.h"
#include "CMethod.h"
#include "CQSExpSelectionSheet.h"
#include "CQSExportTableInfo.h"
#include "ExcelWorkbookExport.h"
#include "ExchangeFixture.h"
#include "MethodTemplates.h"
#include "SpreadsheetControl.h"
#include "PrintFields.h"
#include "TestEnvironment.h"
#include "Workbook.h"
#include "WriterCases.h"
#include "ZipMember.h"

using qs::fw::MessageBoxScript;
using qs::fw::ModalScript;
using namespace qs::test;
using qs::exchange::ExportTablesToWorkbook;

namespace {

constexpr QSID kPremium = 101000041;
constexpr QSID kInterpolatedAges = 101000804;

QSID WithLayer(QSID id, unsigned short layer) {
    SetIDLayer(id, layer);
    return id;
}

std::string Member(const QString& xlsx, const char* name) {
    bool ok = false;
    std::string text = ReadZipMember(xlsx.toStdString(), name, &ok);
    EXPECT_TRUE(ok) << name << " in " << xlsx.toStdString();
    return text;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The numbers of a sheet's cells by reference ("B7" -> 5012).
std::map<std::string, double> Numbers(const std::string& sheetXml) {
    std::map<std::string, double> cells;
    static const std::regex cell(R"re(<c r="([A-Z]+[0-9]+)"[^>]*?(?: t="n")?[^>]*><v>([-0-9.eE+]+)</v></c>)re");
    for (std::sregex_iterator it(sheetXml.begin(), sheetXml.end(), cell), end; it != end; ++it) {
        const std::string whole = (*it)[0];
        if (Has(whole, "t=\"s\"")) continue;  // a shared string, not a number
        cells[(*it)[1]] = std::stod((*it)[2]);
    }
    return cells;
}

// The number format of a cell: its style's numFmt in styles.xml.
std::string FormatOf(const std::string& sheetXml, const std::string& stylesXml, const std::string& ref) {
    std::smatch m;
    if (!std::regex_search(sheetXml, m, std::regex("<c r=\"" + ref + "\"[^>]*? s=\"([0-9]+)\"")))
        return "General";
    const int style = std::stoi(m[1]);
    const std::size_t xfs = stylesXml.find("<cellXfs");
    std::size_t at = stylesXml.find("<xf ", xfs);
    for (int i = 0; i < style && at != std::string::npos; ++i) at = stylesXml.find("<xf ", at + 1);
    const std::string xf = stylesXml.substr(at, stylesXml.find('>', at) - at);
    if (!std::regex_search(xf, m, std::regex("numFmtId=\"([0-9]+)\""))) return "General";
    const std::string id = m[1];
    if (!std::regex_search(stylesXml, m, std::regex("<numFmt numFmtId=\"" + id + "\" formatCode=\"([^\"]*)\"")))
        return "builtin " + id;
    return m[1];
}

// The row whose column A holds a text.
int RowOfLabel(const std::string& sheetXml, const std::string& label) {
    std::smatch m;
    if (!std::regex_search(sheetXml, m, std::regex("<c r=\"A([0-9]+)\"[^>]*><is><t[^>]*>" + label + "</t>")))
        return 0;
    return std::stoi(m[1]);
}

class ExcelExportTest : public ExchangeFixture {
protected:
    // The sample: RAA paid in Net (incurred in Direct), premium, the
    // volume-weighted selections of the paid exhibit with a tail of 1.05,
    // interpolated ages 6, 18 and 30 months with an interpolated
    // selection, a scaling factor of 1000 and a footnote and cell note on
    // paid loss.
    void FillSample(CProject& p, double scale) {
        FillRaa(p, scale);
        for (int r = 0; r < 10; ++r) p.FindDataObject(kPremium, NET)->SetAt(r, 0, 40000 * scale);
        auto* exhibit = Exhibit(p);
        ASSERT_NE(exhibit, nullptr);
        CDataObject* sdf = nullptr;
        ASSERT_EQ(exhibit->GetSDFObject(sdf), 0);
        const double f[] = {2.999359, 1.623523, 1.270888, 1.171675, 1.113385, 1.041935, 1.033264, 1.016936, 1.009217, 1.05};
        for (int c = 0; c < 10; ++c) sdf->SetAt(0, c, f[c]);
        p.SetExhibitShowSDF(1);
        p.SetExhibitShowCumSDF(1);
        std::vector<CInterpolateSelection> selections{{1, CURVE_EXPONENTIAL, INPUT_CUMULATIVE}};
        p.SetInterpolationSelections(selections, PERIOD_ACCIDENT, 1, 0, 0, ADJ_FULL_PERIOD_ULTIMATE);
        CDataObject* ages = p.FindDataObject(kInterpolatedAges, NET);
        ASSERT_NE(ages, nullptr);
        const double wanted[] = {6, 18, 30};
        for (int i = 0; i < 3; ++i) ages->SetAt(0, i, wanted[i]);
        exhibit->SetInterpolateSDF(3);
        auto* scaling = dynamic_cast<CScalar*>(p.FindObject(p.GetScalingFactorID()));
        ASSERT_NE(scaling, nullptr);
        scaling->SetValue(1000);
        CDataObject* paid = p.FindDataObject(kPaid, NET);
        paid->SetFootnoteString("Paid losses from the RAA sample.\nSecond line.");
        paid->SetNoteInCell(0, 0, "First year, first age.");
        p.SetCompanyName("Smith & Co");
    }
    static CExhibit* Exhibit(const CProject& p) {
        return dynamic_cast<CExhibit*>(p.FindObject(qsmethods::StandardExhibitID(1), NET));
    }
    static QSID PaidMethod() { return qsmethods::StandardMethodID(qsmethods::kPaidDevelopment); }
    static QSID PaidExhibit() { return qsmethods::StandardExhibitID(1); }

    QString WriteSample(const QString& name, double scale) {
        CProjectDoc doc;
        doc.m_bAutoDelete = FALSE;
        FillSample(*doc.GetProject(), scale);
        const QString path = Path(name);
        EXPECT_TRUE(doc.OnSaveDocument(path));
        doc.SetModifiedFlag(FALSE);
        doc.OnCloseDocument();
        return path;
    }

    // An input array in Net, the scaling factor, the paid development
    // method and the paid exhibit, all in Net, and incurred loss in Direct.
    static ExportSelection FourTables(const CProject& p) {
        ExportSelection s;
        s.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(kPaid, NET), "Paid Loss"));
        s.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(p.GetScalingFactorID(), NET), "Scaling Factor"));
        s.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(PaidMethod(), NET), "Paid Development"));
        s.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(PaidExhibit(), NET), "Paid Loss Development"));
        s.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(kIncurred, DIRECT), "Incurred Loss"));
        return s;
    }
};

// Two project files, each exported on its own: each workbook holds the four
// tables on a sheet named after its file, numbers as numbers in the
// project's formats, the interpolated rows of the exhibit, and a defined
// name for each block and its values.
TEST_F(ExcelExportTest, EachProjectFileGoesToItsWorkbookAsNumbersWithFormatsAndNames) {
    const QString files[] = {WriteSample("raa.qs5", 1.0), WriteSample("2_Claims.qs5", 2.0)};
    const char* sheets[] = {"raa_1", "Exp2_Claims_1"};
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<CProjectDoc> doc = Load(files[i]);
        ASSERT_NE(doc, nullptr);
        CProject& p = *doc->GetProject();
        const ExportSelection selection = FourTables(p);
        const QString target = qs::exchange::WorkbookPathFor(files[i]);
        const auto result = ExportTablesToWorkbook(p, target, CTableExporter::kCumulative | CTableExporter::kCellNotes,
                                                   selection);
        ASSERT_TRUE(result.ok) << result.reason.toStdString();
        EXPECT_EQ(result.path, target);
        EXPECT_TRUE(result.path.endsWith(".xlsx"));

        const std::string workbook = Member(target, "xl/workbook.xml");
        EXPECT_TRUE(Has(workbook, std::string("<sheet name=\"") + sheets[i] + "\"")) << workbook;
        EXPECT_FALSE(Has(workbook, "Sheet1")) << "the book's default sheet is gone";
        // Block and data names; the data of paid loss is the 10 x 10 triangle
        // under the three title lines, a blank line, the labels and a blank line.
        EXPECT_TRUE(Has(workbook, std::string("<definedName name=\"PaidLoss_N_ARR_Data\">") + sheets[i] +
                                      "!$B$7:$K$16</definedName>"))
            << workbook;
        EXPECT_TRUE(Has(workbook, "name=\"PaidLoss_N_ARR\""));
        // The cumulative presentation leaves tables that do not cumulate
        // incremental, as their names say.
        EXPECT_TRUE(Has(workbook, "<definedName name=\"PaidLossDevelopmentMethod_N_INC_MET_Data\">")) << workbook;
        EXPECT_TRUE(Has(workbook, "<definedName name=\"PaidLossDevelopment_N_INC_EXH_Data\">"));
        EXPECT_TRUE(Has(workbook, "<definedName name=\"ScalingFactor_N_INC_ARR_Data\">"));

        const std::string sheet = Member(target, "xl/worksheets/sheet1.xml");
        const std::map<std::string, double> numbers = Numbers(sheet);
        ASSERT_TRUE(numbers.count("B7"));
        EXPECT_DOUBLE_EQ(numbers.at("B7"), 5012 * (i + 1.0)) << "RAA's first cell";
        EXPECT_DOUBLE_EQ(numbers.at("C7"), 8269 * (i + 1.0));
        EXPECT_FALSE(numbers.count("C16")) << "no cell beyond the last diagonal";
        EXPECT_FALSE(std::regex_search(sheet, std::regex("<c r=\"C16\"[^>]*t=\"inlineStr\""))) << "nor any text";
        bool scaling = false, tail = false;
        for (const auto& [ref, v] : numbers) {
            scaling = scaling || v == 1000.0;
            tail = tail || v == 1.05;
        }
        EXPECT_TRUE(scaling) << "the scalar";
        EXPECT_TRUE(tail) << "the selected tail factor";

        // The page setup's header and footer with their print fields.
        EXPECT_TRUE(std::regex_search(sheet, std::regex("<oddHeader>&amp;L(&amp;[BIUS])*&amp;[0-9]{2}&amp;\"")))
            << sheet.substr(sheet.find("<headerFooter"));
        EXPECT_TRUE(Has(sheet, "Smith &amp;&amp; Co&amp;C")) << sheet.substr(sheet.find("<headerFooter"));
        EXPECT_TRUE(Has(sheet, "Page &amp;P</oddFooter>")) << sheet.substr(sheet.find("<headerFooter"));
        const std::string& strings = sheet;  // texts stand in their cells
        for (const char* text : {"Paid Loss", "Cumulative Incurred Loss", "Direct Layer", "As of ", "Net Layer", "(Fixed Number)", "Interpolated Ages", "6-18",
                                 "30-Ult", "Selected", "Selected Interpolated", "Cumulative", "Paid losses from the RAA sample.",
                                 "Second line.", "Cell Notes:", "First year, first age."})
            EXPECT_TRUE(Has(strings, text)) << text;
        EXPECT_FALSE(Has(strings, "BLNK"));

        const std::string styles = Member(target, "xl/styles.xml");
        // Money in the project's currency format; factors keep the exhibit's
        // decimals (no block falls back to whole numbers).
        EXPECT_TRUE(Has(styles, "formatCode=\"&quot;$&quot;#,##0_);(&quot;$&quot;#,##0)\"")) << styles;
        EXPECT_FALSE(Has(styles, "formatCode=\"#,##0_);(#,##0)\"")) << styles;
        EXPECT_TRUE(std::regex_search(styles, std::regex("formatCode=\"#,##0\\.0+_\\);\\(#,##0\\.0+\\)\""))) << styles;
    }
}

// The selected factors have no format of their own: they take the
// factors' decimals (a whole-number format showed 2, 1, 1 ...).
TEST_F(ExcelExportTest, SelectedFactorsKeepTheFactorsDecimals) {
    std::unique_ptr<CProjectDoc> doc = Load(WriteSample("raa.qs5", 1.0));
    ASSERT_NE(doc, nullptr);
    CProject& p = *doc->GetProject();
    ExportSelection selection;
    selection.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(PaidExhibit(), NET), "Paid Loss Development"));
    const QString target = Path("raa.xlsx");
    ASSERT_TRUE(ExportTablesToWorkbook(p, target, CTableExporter::kCumulative, selection).ok);
    const std::string sheet = Member(target, "xl/worksheets/sheet1.xml");
    const std::string styles = Member(target, "xl/styles.xml");
    const int selected = RowOfLabel(sheet, "Selected");
    ASSERT_GT(selected, 0) << sheet;
    const std::string factors = FormatOf(sheet, styles, "B7");  // the first age-to-age factor
    EXPECT_TRUE(std::regex_search(factors, std::regex("0\\.0+"))) << factors;
    for (const char* column : {"B", "K"}) {
        const std::string ref = column + std::to_string(selected);
        EXPECT_EQ(FormatOf(sheet, styles, ref), factors) << ref;
    }
}

// A footnote line the book refuses (over 255 characters) is reported and
// the next line follows; a long cell note is broken at blanks into lines
// of at most 254 characters; a calendar triangle ends every row in the
// last column, with a row of column sums under "Total".
TEST_F(ExcelExportTest, LongFootnotesAndNotesAndTheCalendarLayout) {
    std::unique_ptr<CProjectDoc> doc = Load(WriteSample("raa.qs5", 1.0));
    ASSERT_NE(doc, nullptr);
    CProject& p = *doc->GetProject();
    CDataObject* paid = p.FindDataObject(kPaid, NET);
    paid->SetFootnoteString("First line.\n" + std::string(300, 'y') + "\nLast line.");
    std::string note;
    for (int i = 0; i < 100; ++i) note += "word" + std::to_string(i % 10) + " ";
    ASSERT_GE(note.size(), 600u);
    paid->SetNoteInCell(1, 1, note);
    ExportSelection selection;
    selection.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(kPaid, NET), "Paid Loss"));
    QStringList log;
    const QString target = Path("notes.xlsx");
    const auto result = ExportTablesToWorkbook(p, target, CTableExporter::kCumulative | CTableExporter::kCellNotes |
                                                              CTableExporter::kCalendar,
                                               selection, [&](const QString& t) { log << t; });
    ASSERT_TRUE(result.ok) << result.reason.toStdString();
    EXPECT_TRUE(log.join("|").contains("Error !!!Could not export the table footnote for the table [Paid Loss]. Length "
                                       "of footnote is [300]."))
        << log.join("|").toStdString();
    const std::string strings = Member(target, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(Has(strings, "First line.") && Has(strings, "Last line."));
    EXPECT_FALSE(Has(strings, std::string(300, 'y')));
    EXPECT_TRUE(Has(strings, "Total"));
    // Three pieces of the note, each ending where a word ends.
    const std::regex piece("<t>(word[0-9][^<]*)</t>");
    int pieces = 0;
    for (std::sregex_iterator it(strings.begin(), strings.end(), piece), end; it != end; ++it) {
        const std::string text = (*it)[1];
        EXPECT_LE(text.size(), 254u);
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text.back()))) << text;
        ++pieces;
    }
    EXPECT_EQ(pieces, 3);
    // Calendar: the newest period's single value stands in the last column
    // (K), and the sums row under the triangle adds each column.
    const std::map<std::string, double> numbers = Numbers(Member(target, "xl/worksheets/sheet1.xml"));
    ASSERT_TRUE(numbers.count("K16"));
    EXPECT_DOUBLE_EQ(numbers.at("K16"), Raa().At(9, 0));
    EXPECT_FALSE(numbers.count("B16"));
    double lastColumn = 0;
    for (int r = 0; r < 10; ++r) lastColumn += Raa().At(r, 9 - r);
    ASSERT_TRUE(numbers.count("K17"));
    EXPECT_DOUBLE_EQ(numbers.at("K17"), lastColumn);
}

TEST_F(ExcelExportTest, SheetNamesAreCutCleanedAndKeepTheirNumber) {
    struct Case {
        const char* project;
        int sheet;
        const char* expected;
    } cases[] = {
        {"2_Claims.qs5", 1, "Exp2_Claims_1"},
        {"2_Claims.qs5", 12, "Exp2_Claims_12"},
        {"Claims 2024.qs5", 1, "Claims 2024_1"},
        {"a[b]:c*d?e/f\\g.qs5", 1, "a_b__c_d_e_f_g_1"},
        {"'quoted'.qs5", 2, "quoted'_2"},
        {"A very long project name of fifty characters.qs5", 3, "A very long project name of f_3"},
        {"A very long project name of fifty characters.qs5", 10, "A very long project name of _10"},
    };
    for (const Case& c : cases) {
        CExcelExporter exporter;
        exporter.m_nSheet = c.sheet;
        QString name;
        ASSERT_TRUE(exporter.MakeSheetName(c.project, name));
        EXPECT_EQ(name, c.expected) << c.project;
        EXPECT_LE(name.size(), 31);
    }
    QStringList log;
    CExcelExporter exporter;
    exporter.m_statusWriter = [&](const QString& t) { log << t; };
    QString name;
    EXPECT_FALSE(exporter.MakeSheetName(QString(), name));
    EXPECT_EQ(log, QStringList{"\r\n\t\tThe selected file does not have a name."});
}

// A long project name with characters a sheet name refuses once failed the
// whole export; a path given as ".XLS" was refused for its case.
TEST_F(ExcelExportTest, LongAwkwardNamesAndXlsPathsInAnyCaseExport) {
    const QString file = WriteSample("Quarterly claims [draft] for review by the reserving committee.qs5", 1.0);
    std::unique_ptr<CProjectDoc> doc = Load(file);
    ASSERT_NE(doc, nullptr);
    const ExportSelection selection = FourTables(*doc->GetProject());
    for (const char* ending : {".XLS", ".xls", ".Xlsx"}) {
        const QString target = Path(QStringLiteral("out")) + ending;
        const auto result = ExportTablesToWorkbook(*doc->GetProject(), target, CTableExporter::kIncremental, selection);
        ASSERT_TRUE(result.ok) << ending << ": " << result.reason.toStdString();
        EXPECT_TRUE(result.path.endsWith(".xlsx", Qt::CaseInsensitive)) << result.path.toStdString();
        EXPECT_TRUE(QFile::exists(result.path));
        const std::string workbook = Member(result.path, "xl/workbook.xml");
        EXPECT_TRUE(Has(workbook, "<sheet name=\"Quarterly claims _draft_ for _1\"")) << workbook;
        // A sheet name with blanks is quoted in the names' references.
        EXPECT_TRUE(Has(workbook, ">'Quarterly claims _draft_ for _1'!$B$7:$K$16<")) << workbook;
        EXPECT_TRUE(Has(workbook, "name=\"PaidLoss_N_INC_ARR_Data\""));
        QFile::remove(result.path);
    }
    const auto refused = ExportTablesToWorkbook(*doc->GetProject(), Path("out.txt"), CTableExporter::kIncremental,
                                                selection);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.reason.contains("The exported file name could not be determined.")) << refused.reason.toStdString();
}

// A name Save As and Print to PDF take, "R" and 120 Cyrillic letters (246
// bytes as the workbook's name), exported no workbook: the default footer,
// which names the file, outgrew in bytes what the book took, a box said the
// footer could not be set and the export failed. That footer is written as
// it stands; one that names the file's path as well is longer than the book
// takes and is shortened, its page number kept. A project name as long as
// the folder takes gets a workbook name that fits.
TEST_F(ExcelExportTest, TheLongNonLatinNameSaveAsTakesExportsWithItsFooter) {
    QString name = QStringLiteral("R");
    for (int i = 0; i < 120; ++i) name += QChar(0x0414);
    const QString file = WriteSample(name + ".qs5", 1.0);
    std::unique_ptr<CProjectDoc> doc = Load(file);
    ASSERT_NE(doc, nullptr) << "Save As takes the name";
    CProject& p = *doc->GetProject();
    ASSERT_EQ(p.GetPageSetup().m_FooterStrings, (QSStringArray{"&[File Name]", "", "Page &[Page]"}));
    const QString target = qs::exchange::WorkbookPathFor(file);
    ASSERT_EQ(QFile::encodeName(QFileInfo(target).fileName()).size(), 246);
    // The print fields and the boxes as the export command hands them over.
    QStringList shown;
    qs::exchange::WorkbookExportHooks hooks;
    hooks.expandField = [&doc](const QString& field) {
        return qs::print::ExpandPrintFields(field, nullptr, doc.get(), nullptr, true);
    };
    hooks.showMessage = [&shown](const QString& text, unsigned) { shown << text; };
    const std::string sheetName = (QStringLiteral("R") + QString(28, QChar(0x0414))).toStdString() + "_1";
    for (const bool withPath : {false, true}) {
        SCOPED_TRACE(withPath ? "the path in the footer too" : "the default footer");
        if (withPath) p.GetPageSetup().m_FooterStrings = {"&[File Path]", "&[File Name]", "Page &[Page]"};
        shown.clear();
        QFile::remove(target);
        const auto result = ExportTablesToWorkbook(p, target, CTableExporter::kCumulative, FourTables(p), {}, {}, hooks);
        ASSERT_TRUE(result.ok) << result.reason.toStdString();
        EXPECT_TRUE(shown.isEmpty()) << shown.join(" | ").toStdString();
        const std::string workbook = Member(target, "xl/workbook.xml");
        EXPECT_TRUE(Has(workbook, "<sheet name=\"" + sheetName + "\"")) << workbook;
        const std::string sheet = Member(target, "xl/worksheets/sheet1.xml");
        const std::size_t at = sheet.find("<oddFooter>"), end = sheet.find("</oddFooter>");
        ASSERT_NE(at, std::string::npos) << sheet;
        const QString footer = QString::fromStdString(sheet.substr(at + 11, end - at - 11)).replace("&amp;", "&");
        EXPECT_TRUE(footer.endsWith("&RPage &P") || footer.contains(QRegularExpression("&R&[0-9]+&\"[^\"]*\"Page &P$")))
            << footer.toStdString();
        EXPECT_LE(footer.size(), qs::ss::Workbook::kMaxHeaderFooter);
        EXPECT_TRUE(footer.contains(withPath ? m_dir : name + ".qs5")) << footer.toStdString();
    }
    // A project name of the 255 bytes a folder takes: its workbook's name,
    // a byte longer, is cut between letters to fit.
    const QString longest = WriteSample(QStringLiteral("R") + QString(125, QChar(0x0414)) + ".qs5", 1.0);
    ASSERT_EQ(QFile::encodeName(QFileInfo(longest).fileName()).size(), 255);
    std::unique_ptr<CProjectDoc> full = Load(longest);
    ASSERT_NE(full, nullptr) << "Save As takes the name";
    const QString fitted = qs::exchange::WorkbookPathFor(longest);
    EXPECT_EQ(fitted, Path(QStringLiteral("R") + QString(124, QChar(0x0414)) + ".xlsx"));
    const auto result =
        ExportTablesToWorkbook(*full->GetProject(), fitted, CTableExporter::kCumulative, FourTables(*full->GetProject()));
    EXPECT_TRUE(result.ok) << result.reason.toStdString();
    EXPECT_TRUE(QFileInfo::exists(fitted));
}

// A table whose long name is longer than a name the book keeps lost the
// whole workbook: the library refused its block's name as the book was
// written. The long name gives way in the block's names; the layer and view
// that tell its blocks apart stay.
TEST_F(ExcelExportTest, ATableWithAVeryLongNameExportsUnderACutBlockName) {
    std::unique_ptr<CProjectDoc> doc = Load(WriteSample("raa.qs5", 1.0));
    ASSERT_NE(doc, nullptr);
    CProject& p = *doc->GetProject();
    ASSERT_EQ(p.FindDataObject(kPaid, NET)->SetIDLongName(std::string(200, 'L')), 0);
    ExportSelection selection;
    selection.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(kPaid, NET), "Paid Loss"));
    const QString target = Path("long.xlsx");
    const auto result = ExportTablesToWorkbook(p, target, CTableExporter::kCumulativeAndIncremental, selection);
    ASSERT_TRUE(result.ok) << result.reason.toStdString();
    const std::string workbook = Member(target, "xl/workbook.xml");
    for (const char* suffix : {"_N_INC_ARR", "_N_INC_ARR_Data", "_N_ARR", "_N_ARR_Data"}) {
        const std::regex defined("<definedName name=\"(L+)" + std::string(suffix) + "\">");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(workbook, m, defined)) << suffix << " in " << workbook;
        EXPECT_LE(m[0].length() - 21, qs::ss::Workbook::kMaxNameBytes) << suffix;
    }
}

// A person's export: the header's print fields are expanded as printing
// expands them (the file's date and time, field names in any letter case),
// and what the exporter has to tell reaches the user, not only the status
// lines.
TEST_F(ExcelExportTest, APersonsExportExpandsThePrintFieldsAndShowsTheExportersMessages) {
    const QString file = WriteSample("raa.qs5", 1.0);
    std::unique_ptr<CProjectDoc> doc = Load(file);
    ASSERT_NE(doc, nullptr);
    doc->SetPathName(file, FALSE);
    CProject& p = *doc->GetProject();
    p.GetPageSetup().m_HeaderStrings = {"&[file date]", "&[COMPANY NAME]", "&[Page] at &[File Time]"};
    QStringList shown;
    qs::exchange::WorkbookExportHooks hooks;
    hooks.expandField = [&doc](const QString& field) {
        return qs::print::ExpandPrintFields(field, nullptr, doc.get(), nullptr, true);
    };
    hooks.showMessage = [&shown](const QString& text, unsigned) { shown << text; };
    const QString target = Path("fields.xlsx");
    const auto result = ExportTablesToWorkbook(p, target, CTableExporter::kCumulative, FourTables(p), {}, {}, hooks);
    ASSERT_TRUE(result.ok) << result.reason.toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(" | ").toStdString();
    const std::string sheet = Member(target, "xl/worksheets/sheet1.xml");
    const std::string header = sheet.substr(sheet.find("<oddHeader>"));
    const QDateTime modified = QFileInfo(file).lastModified().toLocalTime();
    const std::string date = QLocale::system().toString(modified.date(), QLocale::ShortFormat).toStdString();
    const std::string time = QLocale::system().toString(modified.time(), QLocale::ShortFormat).toStdString();
    EXPECT_TRUE(Has(header, date)) << header;
    EXPECT_TRUE(Has(header, "Smith &amp;&amp; Co")) << header;
    EXPECT_TRUE(Has(header, "&amp;P at " + time)) << header;
    EXPECT_FALSE(Has(header, "[file date]")) << header;

    // A workbook that cannot be written: the user hears why.
    ASSERT_TRUE(QDir().mkpath(Path("taken.xlsx")));
    const auto refused = ExportTablesToWorkbook(p, Path("taken.xlsx"), CTableExporter::kCumulative, FourTables(p), {}, {}, hooks);
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(shown.isEmpty());
}

// A percent column shows its sign in every row: a format that only pads
// for the sign would show 70% as 0.7 in a spreadsheet, which has no percent
// without the sign.
TEST_F(ExcelExportTest, PercentsKeepTheirSignInEveryRow) {
    std::unique_ptr<CProjectDoc> doc = Load(WriteSample("raa.qs5", 1.0));
    ASSERT_NE(doc, nullptr);
    CDataObject* paid = doc->GetProject()->FindDataObject(kPaid, NET);
    ASSERT_NE(paid, nullptr);
    paid->SetDisplayType(CFormula::DT_PERCENT);
    ASSERT_TRUE(paid->IsPercent() && !paid->IsFixed());
    ExportSelection selection;
    selection.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(kPaid, NET), "Paid Loss"));
    const QString target = Path("percent.xlsx");
    const auto result = ExportTablesToWorkbook(*doc->GetProject(), target, CTableExporter::kCumulative, selection);
    ASSERT_TRUE(result.ok) << result.reason.toStdString();
    const std::string styles = Member(target, "xl/styles.xml");
    EXPECT_TRUE(std::regex_search(styles, std::regex("formatCode=\"[^\"]*0%"))) << styles;
    EXPECT_FALSE(Has(styles, "_%")) << styles;
}

// The memory the export of a large project takes is given back to the
// system when it ends, not kept until the project closes: every triangle
// and exhibit of a 120 x 120 project in one layer (a 2.5 MB workbook; the
// process kept 10 MB of it) leaves the process less than 4 MB larger.
TEST_F(ExcelExportTest, ALargeExportGivesItsMemoryBackWhenItEnds) {
    const auto residentBytes = [] {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly)) return std::int64_t(-1);
        const QList<QByteArray> fields = statm.readAll().split(' ');
        return fields.size() > 1 ? std::int64_t(fields[1].toLongLong()) * std::int64_t(::sysconf(_SC_PAGESIZE)) : std::int64_t(-1);
    };
    CProject p;
    std::uint16_t gen = 5, n = 120, year = 2000, interval = 1, age = 1;
    PRDLENGTH len = PRD_MONTH;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    ASSERT_EQ(p.Create(gen, n, len, year, interval, n, len, age, c1, c2), 0);
    p.SetFileName("large.qs5");
    for (int i = 0; i < 19; ++i) {
        CDataObject triangle;
        triangle.SetIDLongName("Generated triangle " + std::to_string(i + 1));
        triangle.SetCumulable(true);
        QSID id = 0;
        ASSERT_EQ(p.AddNewObject(triangle, id, 1), 0);
    }
    std::uint32_t seed = 7;
    p.ForEachObject([&](QSID, unsigned short layer, CFormula* o) {
        auto* d = dynamic_cast<CDataObject*>(o);
        if (d == nullptr || layer != NET || d->GetVectorType() != CDataObject::VT_TRIANGLE) return;
        std::vector<double> values(d->Values().size());
        for (double& x : values) x = double((seed = seed * 1103515245u + 12345u) >> 8) / 1000.0;
        d->SetAllCells(values, std::vector<std::uint8_t>(values.size(), CDataObject::CF_VALUE), 1);
    });
    ExportSelection selection;
    selection.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(qsk::kAllArrays, NET), "  0 - All Arrays"));
    selection.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(qsk::kAllExhibits, NET), "  0 - All Exhibits"));
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer holds freed memory in quarantine: resident memory
    // then says nothing about what the export gives back.
    GTEST_SKIP() << "resident memory is not measured under the address sanitizer";
#endif
    const QString target = Path("large.xlsx");
    // A first run leaves what stays for good (the number formats checked,
    // the fonts); the second, from a heap given back, shows what an export
    // keeps.
    ASSERT_TRUE(ExportTablesToWorkbook(p, target, CTableExporter::kCumulative, selection).ok);
    ::malloc_trim(0);
    const std::int64_t before = residentBytes();
    ASSERT_GT(before, 0);
    const auto result = ExportTablesToWorkbook(p, target, CTableExporter::kCumulative, selection);
    ASSERT_TRUE(result.ok) << result.reason.toStdString();
    EXPECT_GT(QFileInfo(target).size(), 2 << 20);
    const std::int64_t kept = residentBytes() - before;
    EXPECT_LT(kept, std::int64_t(4) << 20) << kept / 1024 << " KiB kept";
}

TEST_F(ExcelExportTest, ASelectionWithoutDataWritesNoWorkbook) {
    std::unique_ptr<CProjectDoc> doc = Load(WriteSample("raa.qs5", 1.0));
    ASSERT_NE(doc, nullptr);
    ExportSelection selection;
    selection.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(kPaid, CEDED), "Paid Loss"));
    const QString target = Path("raa.xlsx");
    const auto result = ExportTablesToWorkbook(*doc->GetProject(), target, CTableExporter::kCumulative, selection);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "The selected tables for the raa.qs5 do not have any data to export");
    EXPECT_FALSE(QFile::exists(target));
}

// Layer 0 expands to every layer with data in layer order; a method brings
// the tables it reads, each written once where it first came; user tables
// are found by name in another project.
TEST_F(ExcelExportTest, ExpandSelectionFollowsLayersLinksAndNames) {
    std::unique_ptr<CProjectDoc> doc = Load(WriteSample("raa.qs5", 1.0));
    ASSERT_NE(doc, nullptr);
    CProject& p = *doc->GetProject();
    CExcelExporter exporter;
    exporter.m_pProject = &p;
    ExportSelection selection;
    selection.push_back(std::make_unique<CQSExportTableInfo>(kIncurred, "Incurred Loss"));
    selection.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(PaidMethod(), NET), "Paid Development"));
    selection.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(kPaid, NET), "Paid Loss"));
    exporter.SetTableIDs(selection);
    ASSERT_TRUE(exporter.ExpandSelection());
    const std::vector<QSID>& ids = exporter.ExpandedIds();
    ASSERT_GE(ids.size(), 3u);
    // Incurred has data in Direct and in Gross (calculated from it).
    EXPECT_EQ(GetLayerNeutralID(ids[0]), kIncurred);
    EXPECT_LT(GetIDLayer(ids[0]), GetIDLayer(ids[1]));
    std::vector<QSID> paid;
    for (QSID id : ids)
        if (id == WithLayer(kPaid, NET)) paid.push_back(id);
    EXPECT_EQ(paid.size(), 1u) << "read by the method and selected: once";
    const auto method = std::find(ids.begin(), ids.end(), WithLayer(PaidMethod(), NET));
    const auto paidAt = std::find(ids.begin(), ids.end(), WithLayer(kPaid, NET));
    ASSERT_NE(method, ids.end());
    EXPECT_LT(method, paidAt) << "the paid table keeps the place the method gave it";

    // A user table saved by name from another project.
    CDataObject proto;
    proto.SetIDLongName("Salvage Recoveries");
    QSID userId = 0;
    ASSERT_EQ(p.AddNewObject(proto, userId, 1), 0);
    p.FindDataObject(userId, NET)->SetAt(0, 0, 12.5);
    ExportSelection byName;
    byName.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(201000777, NET), "Salvage Recoveries"));
    byName.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(201000778, NET), "Not In This Project"));
    exporter.SetTableIDs(byName);
    ASSERT_TRUE(exporter.ExpandSelection());
    EXPECT_EQ(exporter.ExpandedIds(), std::vector<QSID>{WithLayer(userId, NET)});
}

// The selection file as its layout gives it: a count, the class tag with its
// name for the first object and the short tag after it, each id and name.
TEST_F(ExcelExportTest, SelectionFileRoundTripsByteForByte) {
    const std::string longName(300, 'x');
    ExportSelection selection;
    selection.push_back(std::make_unique<CQSExportTableInfo>(101010001, "Paid Loss"));
    selection.push_back(std::make_unique<CQSExportTableInfo>(301001001, "Paid Loss Development"));
    selection.push_back(std::make_unique<CQSExportTableInfo>(99000001, QString::fromStdString(longName)));
    std::vector<std::uint8_t> fixture = {0x03, 0x00,                                      // count 3
                                         0xFF, 0xFF, 0x01, 0x00, 0x12, 0x00};             // new class, schema 1, 18
    for (char c : std::string("CQSExportTableInfo")) fixture.push_back(std::uint8_t(c));
    const auto id = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) fixture.push_back(std::uint8_t(v >> (8 * i)));
    };
    const auto text = [&](const std::string& s) {
        if (s.size() < 255) {
            fixture.push_back(std::uint8_t(s.size()));
        } else {
            fixture.push_back(0xFF);
            fixture.push_back(std::uint8_t(s.size()));
            fixture.push_back(std::uint8_t(s.size() >> 8));
        }
        fixture.insert(fixture.end(), s.begin(), s.end());
    };
    id(101010001);
    text("Paid Loss");
    fixture.insert(fixture.end(), {0x01, 0x80});  // the class again: 0x8000 | 1
    id(301001001);
    text("Paid Loss Development");
    fixture.insert(fixture.end(), {0x01, 0x80});
    id(99000001);
    text(longName);

    EXPECT_EQ(qs::exchange::StoreExportSelection(selection), fixture);
    const QString path = Path("tables.etl");
    ASSERT_TRUE(qs::exchange::WriteExportSelectionFile(path, selection));
    ExportSelection loaded;
    ASSERT_TRUE(qs::exchange::ReadExportSelectionFile(path, loaded));
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[1]->m_lID, 301001001);
    EXPECT_EQ(loaded[2]->m_strName.toStdString(), longName);
    EXPECT_EQ(qs::exchange::StoreExportSelection(loaded), fixture);

    // Damaged: another schema, a cut file; each throws and loads nothing.
    std::vector<std::uint8_t> schema2 = fixture;
    schema2[4] = 0x02;
    std::vector<std::uint8_t> cut(fixture.begin(), fixture.begin() + 40);
    for (const auto& bad : {schema2, cut}) {
        ExportSelection s;
        s.push_back(std::make_unique<CQSExportTableInfo>(1, "kept?"));
        EXPECT_THROW(qs::exchange::LoadExportSelection(bad, s), CException);
        EXPECT_TRUE(s.empty());
    }
}

// ---- the wizard

class ExcelWizardTest : public ExcelExportTest {
protected:
    void SetUp() override {
        ExcelExportTest::SetUp();
        m_files[0] = WriteSample("raa.qs5", 1.0);
        m_files[1] = WriteSample("claims.qs5", 2.0);
        m_docs[0] = OpenDocument(m_files[0]);
        m_docs[1] = OpenDocument(m_files[1]);
        ASSERT_TRUE(m_docs[0] && m_docs[1]);
        m_wizard.navigatorSelection = [this](CProjectDoc*& doc, unsigned short& layer, QSID& id) {
            doc = m_docs[0];
            layer = NET;
            id = WithLayer(kPaid, NET);
        };
        m_wizard.openDocuments = [this] { return std::vector<CProjectDoc*>{m_docs[0], m_docs[1]}; };
        m_wizard.openStatusWindow = [this](const QString& t) {
            m_log << "[" + t + "]";
            return true;
        };
        m_wizard.writeStatus = [this](const QString& t) { m_log << t; };
        m_wizard.filesPath = m_dir;
    }
    QString m_files[2];
    CProjectDoc* m_docs[2] = {};
    qs::exchange::ExcelExportHost m_wizard;
};

// The three pages load from the navigator's project and store what the user
// chose: two tables (one of them on all layers), both open files, calendar
// format with both presentations (option bits 17), and a selection file
// that opens again with the same entries.
TEST_F(ExcelWizardTest, ThreePagesLoadAndStoreASelection) {
    CQSExpSelectionSheet sheet(m_wizard, QString::fromLatin1(CQSExpSelectionSheet::kCaption));
    const QString etl = Path("chosen.etl");
    ModalScript script;
    script.Then([&](QDialog&) {
        CQSExportTablePage& tables = sheet.m_tablePage;
        // Every category's tab shows whole, without scroll arrows.
        const auto* bar = tables.findChild<QTabBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_GE(bar->width(), bar->sizeHint().width());
        // The navigator's paid loss is the chosen row of the input data.
        EXPECT_EQ(tables.m_nCategory, 0);
        ASSERT_FALSE(tables.GridRows().empty());
        EXPECT_EQ(tables.GridRows().front().name, "  0 - All Arrays");
        const auto paidRow = std::find_if(tables.GridRows().begin(), tables.GridRows().end(),
                                          [](const auto& r) { return r.id == kPaid; });
        ASSERT_NE(paidRow, tables.GridRows().end());
        EXPECT_EQ(paidRow->icon, 9);
        int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        tables.Grid()->GetSelection(0, r1, c1, r2, c2);
        EXPECT_EQ(r1, paidRow->row);
        tables.LayerCombo()->setCurrentIndex(NET);
        tables.OnSelectTable();
        tables.OnSelectTable();  // the same table twice stays one entry
        tables.SelectCategory(1);
        EXPECT_EQ(tables.GridRows().front().name, "  0 - All Exhibits");
        tables.LayerCombo()->setCurrentIndex(0);
        tables.Grid()->SetSelection(1, 1, 1, 1);
        tables.SelectedList()->clearSelection();
        tables.OnSelectTable();
        ASSERT_EQ(tables.m_selection.size(), 2u);
        EXPECT_EQ(tables.SelectedList()->topLevelItem(1)->text(1), "All");
        EXPECT_EQ(tables.SelectedList()->topLevelItem(0)->text(1), "Net");
        ASSERT_TRUE(tables.SaveSelectionFile(etl));

        sheet.SetActivePage(&sheet.m_filePage);
        CQSExpFilePage& files = sheet.m_filePage;
        EXPECT_EQ(files.OpenList()->count(), 2);
        EXPECT_EQ(files.SelectedFilesList()->count(), 1) << "the navigator's project";
        files.OnSelectAll();
        EXPECT_EQ(files.SelectedFilesList()->count(), 2);
        files.AddBrowsedFiles({m_files[1]});  // open already: not twice
        EXPECT_EQ(files.SelectedFilesList()->count(), 2);

        sheet.SetActivePage(&sheet.m_optionsPage);
        sheet.m_optionsPage.CheckDlgButton(CQSExpOptionsPage::IDC_CALENDAR, 1);
        sheet.m_optionsPage.CheckDlgButton(CQSExpOptionsPage::IDC_CUMULATIVE, 0);
        sheet.m_optionsPage.CheckDlgButton(CQSExpOptionsPage::IDC_BOTH, 1);
        sheet.PressButton(PSBTN_OK);
    });
    ASSERT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(sheet.GetOptionFlags(), 17);
    ASSERT_EQ(sheet.Selection().size(), 2u);
    EXPECT_EQ(sheet.Selection()[0]->m_lID, WithLayer(kPaid, NET));
    EXPECT_EQ(sheet.Selection()[1]->m_lID, qsk::kAllExhibits);
    int cancelled = -1;
    const std::vector<CQSExpFileInfo> jobs = sheet.GetExportFileList(cancelled);
    EXPECT_EQ(cancelled, 0);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].m_strWorkbookPath, Path("claims.xlsx"));

    // The file opens again in another run's table page.
    CQSExpSelectionSheet again(m_wizard, QString::fromLatin1(CQSExpSelectionSheet::kCaption));
    again.m_tablePage.OnInitDialog();
    ASSERT_TRUE(again.m_tablePage.LoadSelectionFile(etl));
    ASSERT_EQ(again.m_tablePage.m_selection.size(), 2u);
    EXPECT_EQ(again.m_tablePage.m_selection[1]->m_strName, "  0 - All Exhibits");
    EXPECT_EQ(again.m_tablePage.SelectedList()->topLevelItemCount(), 2);
    // An empty file opens and leaves the selection as it was.
    QFile empty(Path("empty.etl"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_TRUE(again.m_tablePage.LoadSelectionFile(Path("empty.etl")));
    EXPECT_EQ(again.m_tablePage.m_selection.size(), 2u);
}

// A browsed file is the open project only when its whole path is; and a
// damaged selection file leaves the selection in hand, saying so.
// "Show Only Tables with Data" lists the exhibits that show something on
// the chosen layer: the incurred exhibits are set up in every layer, but
// incurred loss holds figures in Direct only; over the empty tables of Net
// they are listed (dimmed) only when the box is cleared, and a tail typed
// there alone does not list one, an age-to-age selection does.
TEST_F(ExcelWizardTest, ShowOnlyTablesWithDataLeavesOutExhibitsOverEmptyTables) {
    CQSExpSelectionSheet sheet(m_wizard, QString::fromLatin1(CQSExpSelectionSheet::kCaption));
    ModalScript script;
    script.Then([&](QDialog& d) {
        CQSExportTablePage& tables = sheet.m_tablePage;
        const auto exhibitRows = [&tables] {
            std::vector<CQSExportTablePage::GridRow> rows;
            for (const auto& r : tables.GridRows())
                if (r.id != qsk::kAllExhibits) rows.push_back(r);
            return rows;
        };
        tables.SelectCategory(1);
        // The group names show whole beside the tables.
        QApplication::processEvents();
        EXPECT_LE(static_cast<QAbstractItemView*>(tables.Tree())->sizeHintForColumn(0),
                  tables.Tree()->viewport()->width());
        tables.LayerCombo()->setCurrentIndex(NET);
        ASSERT_TRUE(tables.DataOnlyBox()->isChecked());
        tables.SelectNode(5001);  // paid: RAA in Net
        ASSERT_FALSE(exhibitRows().empty());
        tables.SelectNode(5022);
        EXPECT_TRUE(exhibitRows().empty()) << exhibitRows().front().name.toStdString();
        tables.DataOnlyBox()->setChecked(false);
        const auto all = exhibitRows();
        ASSERT_FALSE(all.empty());
        for (const auto& r : all) EXPECT_EQ(r.icon, 0) << r.name.toStdString();
        tables.DataOnlyBox()->setChecked(true);
        tables.LayerCombo()->setCurrentIndex(DIRECT);
        const auto direct = exhibitRows();
        ASSERT_EQ(direct.size(), 1u);
        EXPECT_EQ(direct[0].icon, 10);
        EXPECT_LT(direct.size(), all.size());
        // Over the empty Net table a tail alone is no data; an age-to-age
        // factor selected there is.
        auto* incurred = dynamic_cast<CExhibit*>(
            m_docs[0]->GetProject()->FindObject(GetLayerNeutralID(direct[0].id), NET));
        ASSERT_NE(incurred, nullptr);
        CDataObject* sdf = nullptr;
        ASSERT_EQ(incurred->GetSDFObject(sdf), 0);
        std::uint16_t rows = 0, cols = 0;
        ASSERT_EQ(sdf->GetMaxRowsCols(rows, cols), 0);
        ASSERT_EQ(sdf->SetAt(0, cols - 1, 1.0), 0);
        tables.LayerCombo()->setCurrentIndex(NET);
        EXPECT_TRUE(exhibitRows().empty());
        ASSERT_EQ(sdf->SetAt(0, 0, 1.25), 0);
        tables.DataOnlyBox()->setChecked(false);
        tables.DataOnlyBox()->setChecked(true);
        EXPECT_EQ(exhibitRows().size(), 1u);
        dynamic_cast<CQSExpSelectionSheet&>(d).PressButton(PSBTN_CANCEL);
    });
    sheet.DoModal();
    EXPECT_TRUE(script.AllHandled());
}

TEST_F(ExcelWizardTest, BrowsingComparesWholePathsAndADamagedSelectionFileKeepsTheSelection) {
    ASSERT_TRUE(QDir().mkpath(Path("other")));
    const QString namesake = Path("other/claims.qs5");
    ASSERT_TRUE(QFile::copy(m_files[1], namesake));
    // "Show Extension" off: the open document is titled without it.
    m_docs[1]->SetTitle(QStringLiteral("claims"));
    CQSExpSelectionSheet sheet(m_wizard, QString::fromLatin1(CQSExpSelectionSheet::kCaption));
    CQSExpFilePage& files = sheet.m_filePage;
    files.OnInitDialog();
    files.m_selected.clear();
    files.AddBrowsedFiles({namesake, m_files[1]});
    ASSERT_EQ(files.m_selected.size(), 2u);
    EXPECT_EQ(files.m_selected[0].m_pDoc, nullptr);
    EXPECT_EQ(files.m_selected[0].m_strPath, namesake);
    EXPECT_EQ(files.m_selected[1].m_pDoc, m_docs[1]);

    CQSExportTablePage& tables = sheet.m_tablePage;
    tables.OnInitDialog();
    tables.LayerCombo()->setCurrentIndex(NET);
    tables.OnSelectTable();
    ASSERT_EQ(tables.m_selection.size(), 1u);
    QFile damaged(Path("damaged.etl"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a selection file at all");
    damaged.close();
    MessageBoxScript boxes{IDOK};
    EXPECT_FALSE(tables.LoadSelectionFile(Path("damaged.etl")));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.startsWith("The file " + Path("damaged.etl") + " is damaged")) << qPrintable(boxes.Last().text);
    EXPECT_EQ(tables.m_selection.size(), 1u);
    EXPECT_EQ(tables.SelectedList()->topLevelItemCount(), 1);
}

// A selection file is an archive whose element may refer back to an earlier
// one: the 38-byte file of two entries, the second the first again, gave
// one table two owners and was deleted twice on the table page's Open. It
// is refused as damaged, and a pipe named like a selection file is refused
// without waiting for a writer; the selection is what it was before.
TEST_F(ExcelWizardTest, ASelectionFileThatNamesATableTwiceOrIsNoFileIsRefused) {
    const std::string backref =
        qs::test::ReadFile(qs::test::DataDir() + "/fuzz/excel_selection/excel-selection-backref.etl");
    ASSERT_FALSE(backref.empty());
    ExportSelection s;
    s.push_back(std::make_unique<CQSExportTableInfo>(1, "kept?"));
    EXPECT_THROW(qs::exchange::LoadExportSelection({backref.begin(), backref.end()}, s), CArchiveException);
    EXPECT_TRUE(s.empty());

    CQSExpSelectionSheet sheet(m_wizard, QString::fromLatin1(CQSExpSelectionSheet::kCaption));
    CQSExportTablePage& page = sheet.m_tablePage;
    page.OnInitDialog();
    const QString etl = Path("backref.etl");
    qs::test::WriteFile(etl.toStdString(), backref);
    {
        MessageBoxScript boxes;
        EXPECT_FALSE(page.LoadSelectionFile(etl));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(boxes.Last().text.contains("a table listed twice")) << boxes.Last().text.toStdString();
        EXPECT_TRUE(page.m_selection.empty());
    }
    page.m_selection.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(kPaid, NET), "  1 - Paid Loss"));
    const QString pipe = Path("pipe.etl");
    MessageBoxScript boxes;
    bool loaded = true;
    EXPECT_TRUE(qs::test::ReturnsBesideAPipe(pipe.toStdString(), [&] { loaded = page.LoadSelectionFile(pipe); }));
    EXPECT_FALSE(loaded);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "File " + pipe + " could not be opened.");
    ASSERT_EQ(page.m_selection.size(), 1u);
    QString error;
    EXPECT_FALSE(qs::exchange::ReadExportSelectionFile(pipe, page.m_selection, &error));
    EXPECT_EQ(error, "it is not a regular file");
    EXPECT_EQ(page.m_selection.size(), 1u);
}

// Two project files that differ only in their extension would share one
// workbook: the second asks, "Replace" is not offered, and Rename gives it
// a workbook of its own.
TEST_F(ExcelWizardTest, TwoFilesOfOneWorkbookPathAsk) {
    const QString twin = Path("raa.qs4");
    ASSERT_TRUE(QFile::copy(m_files[0], twin));
    CQSExpSelectionSheet sheet(m_wizard, QString::fromLatin1(CQSExpSelectionSheet::kCaption));
    sheet.m_filePage.m_result = {CQSExpFileInfo{m_docs[0], "raa.qs5", m_files[0], {}},
                                 CQSExpFileInfo{nullptr, "raa.qs4", twin, {}}};
    QString status;
    bool replaceEnabled = true;
    ModalScript script;
    script.Then([&](QDialog& d) {
        auto& dialog = dynamic_cast<CQSExpConflictDlg&>(d);
        status = dialog.GetDlgItemText(CQSExpConflictDlg::IDC_STATUS);
        replaceEnabled = dialog.GetDlgItem(CQSExpConflictDlg::IDC_REPLACE)->isEnabled();
        EXPECT_EQ(dialog.GetDlgItemText(CQSExpConflictDlg::IDC_EXPORTING), twin);
        // Rename to the same path again is refused, to another one taken.
        EXPECT_FALSE(dialog.CheckTarget(Path("raa.xlsx")));
        ASSERT_TRUE(dialog.CheckTarget(Path("raa-4.xlsx")));
        dialog.m_strTo = Path("raa-4.xlsx");
        dialog.Answer(CQSExpConflictDlg::kRename);
    });
    int cancelled = -1;
    const std::vector<CQSExpFileInfo> jobs = sheet.GetExportFileList(cancelled);
    EXPECT_EQ(status, "File is already been selected for Export.");
    EXPECT_FALSE(replaceEnabled);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].m_strWorkbookPath, Path("raa.xlsx"));
    EXPECT_EQ(jobs[1].m_strWorkbookPath, Path("raa-4.xlsx"));

    // A workbook that exists: "File Already Exists."; Cancel export ends the
    // list with the cancelled flag.
    QFile existing(Path("claims.xlsx"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    sheet.m_filePage.m_result = {CQSExpFileInfo{m_docs[1], "claims.qs5", m_files[1], {}}};
    ModalScript cancel;
    cancel.Then([&](QDialog& d) {
        auto& dialog = dynamic_cast<CQSExpConflictDlg&>(d);
        status = dialog.GetDlgItemText(CQSExpConflictDlg::IDC_STATUS);
        replaceEnabled = dialog.GetDlgItem(CQSExpConflictDlg::IDC_REPLACE)->isEnabled();
        dialog.OnCancel();
    });
    EXPECT_TRUE(sheet.GetExportFileList(cancelled).empty());
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(status, "File Already Exists.");
    EXPECT_TRUE(replaceEnabled);

    // Skip File leaves it out, and the status window names it.
    sheet.m_filePage.m_result = {CQSExpFileInfo{m_docs[1], "claims.qs5", m_files[1], {}}};
    m_log.clear();
    ModalScript skip;
    skip.Then([](QDialog& d) { dynamic_cast<CQSExpConflictDlg&>(d).Answer(CQSExpConflictDlg::kSkip); });
    EXPECT_TRUE(sheet.GetExportFileList(cancelled).empty());
    EXPECT_EQ(cancelled, 0);
    EXPECT_TRUE(m_log.contains(QStringLiteral("\r\nclaims.qs5 skipped: it is not exported to %1.").arg(Path("claims.xlsx"))))
        << LogText().toStdString();
}

// A workbook that cannot be replaced is told by its cause, and "Replace" is
// not offered: one another program holds is in use; one the user may not
// write (made read-only; for root, whom no mode stops, on a read-only disk)
// says so, not that it may be in use.
TEST_F(ExcelWizardTest, AWorkbookThatCannotBeReplacedIsToldByItsCause) {
    const auto told = [](const QString& path, bool& replaceEnabled) {
        CQSExpConflictDlg dialog({}, false);
        replaceEnabled = dialog.CheckTarget(path);
        return dialog.GetDlgItemText(CQSExpConflictDlg::IDC_STATUS);
    };
    bool replace = true;
    const QString held = Path("held.xlsx");
    qs::test::WriteFile(held.toStdString(), "a workbook another program keeps open");
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_EQ(told(held, replace), "Cannot export to file. The file may be currently in use.");
    EXPECT_FALSE(replace);
    ::close(holder);
    EXPECT_EQ(told(held, replace), "");
    EXPECT_TRUE(replace);

    const QString folder = Path("closed");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString closed = folder + "/quarter.xlsx";
    qs::test::TmpfsMount disk;
    if (::geteuid() == 0) {
        if (!disk.Make(folder.toStdString(), 1 << 20)) GTEST_SKIP() << "no tmpfs may be mounted here";
        qs::test::WriteFile(closed.toStdString(), "the last quarter's workbook");
        ASSERT_TRUE(disk.MakeReadOnly());
    } else {
        qs::test::WriteFile(closed.toStdString(), "the last quarter's workbook");
        ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0444), 0);
    }
    const QString status = told(closed, replace);
    EXPECT_TRUE(status.startsWith("Could not write " + closed + ": ") && status.endsWith("read-only."))
        << status.toStdString();
    EXPECT_FALSE(replace);
    EXPECT_EQ(qs::test::ReadFile(closed.toStdString()), "the last quarter's workbook");
}

// The command: the wizard, then one workbook per chosen file.
TEST_F(ExcelWizardTest, TheCommandWritesOneWorkbookPerFile) {
    ModalScript script;
    script.Then([&](QDialog& d) {
        auto& sheet = dynamic_cast<CQSExpSelectionSheet&>(d);
        sheet.m_tablePage.LayerCombo()->setCurrentIndex(NET);
        sheet.m_tablePage.OnSelectTable();
        sheet.SetActivePage(&sheet.m_filePage);
        sheet.m_filePage.OnSelectAll();
        sheet.PressButton(PSBTN_OK);
    });
    qs::exchange::RunExcelExport(m_wizard);
    EXPECT_TRUE(script.AllHandled());
    for (const char* name : {"raa.xlsx", "claims.xlsx"}) {
        ASSERT_TRUE(QFile::exists(Path(name))) << name << "\n" << LogText().toStdString();
        EXPECT_TRUE(Has(Member(Path(name), "xl/workbook.xml"), "PaidLoss_N_ARR_Data"));
    }
    EXPECT_TRUE(m_log.contains("[Export Status]"));
}

// The export sheet's answer: the Net layer's selected table, from the open
// project (raa) and the files given besides.
void ExportTheSelectedNetTable(QDialog& d, const QStringList& browsed = {}) {
    auto& sheet = dynamic_cast<CQSExpSelectionSheet&>(d);
    sheet.m_tablePage.LayerCombo()->setCurrentIndex(NET);
    sheet.m_tablePage.OnSelectTable();
    sheet.SetActivePage(&sheet.m_filePage);
    sheet.m_filePage.OnDeselectAll();
    sheet.m_filePage.OnSelect();
    if (!browsed.isEmpty()) sheet.m_filePage.AddBrowsedFiles(browsed);
    sheet.PressButton(PSBTN_OK);
}

// A full disk: the box and the run's log tell the one cause the writer
// found, the disk, and no workbook is left.
TEST_F(ExcelWizardTest, AFullDiskIsToldInTheLogAsInTheBox) {
    QStringList shown;
    m_wizard.showMessage = [&shown](const QString& text, unsigned) { shown << text; };
    ModalScript script;
    script.Then([](QDialog& d) { ExportTheSelectedNetTable(d); });
    MessageBoxScript boxes;
    qs::test::SetEnv("QS_TEST_WRITE_FAULT", "write:ENOSPC");
    qs::exchange::RunExcelExport(m_wizard);
    qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
    const QString cause = QStringLiteral("Could not write %1: there is no space left on the disk.").arg(Path("raa.xlsx"));
    shown << boxes.Texts();
    EXPECT_TRUE(shown.contains(cause)) << shown.join('|').toStdString();
    EXPECT_TRUE(m_log.contains(QStringLiteral("\r\n\t\t") + cause)) << LogText().toStdString();
    EXPECT_FALSE(LogText().contains(QStringLiteral("File may be open"))) << LogText().toStdString();
    EXPECT_FALSE(QFile::exists(Path("raa.xlsx")));
}

// Three project files, the second damaged: the first and third workbooks
// are written, each file has its line, and the run ends saying that one
// file failed.
TEST_F(ExcelWizardTest, TheCommandReportsEachFileAndTheRun) {
    const QString broken = Path("broken.qs5");
    QFile damaged(broken);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a project file");
    damaged.close();
    const QString third = WriteSample("third.qs5", 3.0);
    m_wizard.openInvisible = [this](const QString& path) { return OpenDocument(path); };
    int closed = 0;
    m_wizard.closeDocument = [&closed](CProjectDoc* doc) {
        ++closed;
        doc->OnCloseDocument();
    };
    QStringList errors;
    m_wizard.reportError = [&errors](const QString& text) { errors << text; };
    MessageBoxScript boxes;  // the damaged file's own message, if any
    ModalScript script;
    script.Then([&](QDialog& d) { ExportTheSelectedNetTable(d, {broken, third}); });
    qs::exchange::RunExcelExport(m_wizard);
    EXPECT_TRUE(script.AllHandled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
    EXPECT_TRUE(QFile::exists(Path("raa.xlsx")));
    EXPECT_FALSE(QFile::exists(Path("broken.xlsx")));
    EXPECT_TRUE(QFile::exists(Path("third.xlsx"))) << LogText().toStdString();
    EXPECT_EQ(closed, 1);  // only what the run opened
    const QString log = LogText();
    const qsizetype raa = log.indexOf(QStringLiteral("\r\nraa.qs5 exported successfully to %1.").arg(Path("raa.xlsx")));
    const qsizetype bad = log.indexOf(QStringLiteral("\r\nbroken.qs5 could not be opened."));
    const qsizetype ok3 = log.indexOf(QStringLiteral("\r\nthird.qs5 exported successfully to %1.").arg(Path("third.xlsx")));
    EXPECT_TRUE(raa >= 0 && bad > raa && ok3 > bad) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("\r\nExporting third.qs5...")));
    EXPECT_TRUE(m_log.last() == QStringLiteral("\r\n\r\nOne or more file could not be exported.")) << log.toStdString();
}

// The checks before a run: OK with no table or no file chosen says which
// is missing and keeps the wizard open on that page with what was chosen,
// so that choosing it then exports; every file exported ends with the
// success line.
TEST_F(ExcelWizardTest, TheWizardSaysWhatIsMissingAndKeepsWhatWasChosen) {
    struct Case {
        const char* what;
        bool chooseTable;
        bool chooseFile;
        const char* error;
    };
    const Case cases[] = {
        {"no table", false, true, "No table is selected to export"},
        {"no file", true, false, "No file is selected to export"},
        {"both", true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(Path("raa.xlsx"));
        m_log.clear();
        QStringList errors;
        m_wizard.reportError = [&errors](const QString& text) { errors << text; };
        ModalScript script;
        script.Then([&](QDialog& d) {
            auto& sheet = dynamic_cast<CQSExpSelectionSheet&>(d);
            const auto chooseTable = [&] {
                sheet.m_tablePage.LayerCombo()->setCurrentIndex(NET);
                sheet.m_tablePage.OnSelectTable();
            };
            if (c.chooseTable) chooseTable();
            sheet.SetActivePage(&sheet.m_filePage);
            sheet.m_filePage.OnDeselectAll();
            if (c.chooseFile) sheet.m_filePage.OnSelect();
            sheet.PressButton(PSBTN_OK);
            if (c.error == nullptr) return;
            ASSERT_TRUE(sheet.isVisible()) << "the wizard stays";
            if (!c.chooseTable) {
                EXPECT_EQ(sheet.GetActivePage(), &sheet.m_tablePage);
                EXPECT_EQ(sheet.m_filePage.ChosenFiles().size(), 1u);
                chooseTable();
            } else {
                EXPECT_EQ(sheet.GetActivePage(), &sheet.m_filePage);
                EXPECT_EQ(sheet.m_tablePage.m_selection.size(), 1u);
                sheet.m_filePage.OnSelect();
            }
            sheet.PressButton(PSBTN_OK);
        });
        qs::exchange::RunExcelExport(m_wizard);
        EXPECT_TRUE(script.AllHandled());
        EXPECT_EQ(errors.join(u'|'), QString::fromLatin1(c.error ? c.error : ""));
        EXPECT_TRUE(QFile::exists(Path("raa.xlsx"))) << LogText().toStdString();
        EXPECT_EQ(m_log.last(), QStringLiteral("\r\n\r\nFile(s) successfully exported."));
    }
}

// A block name the workbook holds already cannot be defined (a scalar
// renamed after the paid losses gets their incremental name): a person's
// export, with the main window showing, says so in a message box naming
// the name as well as in the status window.
TEST_F(ExcelWizardTest, ANameThatCannotBeDefinedIsShownToThePerson) {
    CProject& p = *m_docs[0]->GetProject();
    CFormula* scalar = p.FindObject(WithLayer(p.GetScalingFactorID(), NET), NET);
    ASSERT_NE(scalar, nullptr);
    ASSERT_EQ(scalar->SetIDLongName("PaidLoss"), 0);
    m_wizard.mainWindowVisible = true;
    QStringList shown;
    m_wizard.showMessage = [&shown](const QString& text, unsigned) { shown << text; };
    ModalScript script;
    script.Then([&](QDialog& d) {
        auto& sheet = dynamic_cast<CQSExpSelectionSheet&>(d);
        ExportSelection& chosen = sheet.m_tablePage.m_selection;
        chosen.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(kPaid, NET), "Paid Loss"));
        chosen.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(p.GetScalingFactorID(), NET), "PaidLoss"));
        sheet.m_optionsPage.m_nPresentation = 1;  // incremental
        sheet.PressButton(PSBTN_OK);
    });
    qs::exchange::RunExcelExport(m_wizard);
    EXPECT_TRUE(LogText().contains("The range name [PaidLoss_N_INC_ARR] with range value")) << LogText().toStdString();
    EXPECT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();  // the block and its values
    EXPECT_TRUE(shown.contains("The range name [PaidLoss_N_INC_ARR] could not be set on the sheet.\n"
                               "The name is in use or is not valid."))
        << shown.join(u'|').toStdString();
}

// Cancel in the busy window stops the run, between tables and while the
// workbook is written after the last one: no workbook is left, nothing is
// reported exported, and the status window says the export was cancelled.
TEST_F(ExcelWizardTest, CancelBetweenTablesOrWhileWritingLeavesNoWorkbook) {
    struct Busy : qs::exchange::ExportBusy {
        QStringList& shown;
        std::function<bool(const QStringList&)> cancel;
        Busy(QStringList& s, std::function<bool(const QStringList&)> c) : shown(s), cancel(std::move(c)) {}
        void Show(const QString& message, int) override { shown << message; }
        bool CheckCancel() override { return cancel(shown); }
    };
    const struct {
        const char* when;
        std::function<bool(const QStringList&)> cancel;
    } cases[] = {
        {"at the second table", [](const QStringList& shown) { return shown.size() >= 2; }},
        {"while writing",
         [](const QStringList& shown) { return shown.last().contains(QStringLiteral("\nwriting the workbook raa.xlsx")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        m_log.clear();
        QStringList shown;
        m_wizard.openBusy = [&](const QString&) { return std::make_unique<Busy>(shown, c.cancel); };
        ModalScript script;
        script.Then([&](QDialog& d) {
            auto& sheet = dynamic_cast<CQSExpSelectionSheet&>(d);
            sheet.m_tablePage.LayerCombo()->setCurrentIndex(NET);
            sheet.m_tablePage.OnSelectAll();
            sheet.PressButton(PSBTN_OK);
        });
        qs::exchange::RunExcelExport(m_wizard);
        ASSERT_GE(shown.size(), 2);
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Exporting raa.qs5\ntable 1 of "))) << shown[0].toStdString();
        EXPECT_TRUE(c.cancel(shown)) << shown.last().toStdString();
        EXPECT_FALSE(QFile::exists(Path("raa.xlsx")));
        EXPECT_EQ(QDir(m_dir).entryList({QStringLiteral("*.xlsx*")}, QDir::Files | QDir::Hidden), QStringList());
        EXPECT_FALSE(LogText().contains(QStringLiteral("exported successfully"))) << LogText().toStdString();
        EXPECT_EQ(m_log.last(), QStringLiteral("\r\n\r\nExport cancelled."));
    }
}

// A report without columns (the S&S and premium summary reports of a
// project whose methods give no such ultimates) still has a row label for
// each of its periods. Near the end of a sheet it starts the next sheet;
// it was given up ("could not be opened") when its labels ran past the
// sheet's last row.
TEST_F(ExcelExportTest, AReportWithoutColumnsNearTheSheetsEndGoesToTheNextSheet) {
    struct NearTheSheetsEnd : CExcelExporter {
        // Room below for the title and labels, not for 60 periods.
        int ExportHeader() override {
            m_nRow = 16384 - 40;
            return CExcelExporter::ExportHeader();
        }
    };
    CProject p;
    std::uint16_t generation = 5, periods = 60, year = 2000, interval = 1, age = 1;
    PRDLENGTH length = PRD_MONTH;
    LAYERNAMES first = GROSS, second = ASSUMED;
    ASSERT_EQ(p.Create(generation, periods, length, year, interval, periods, length, age, first, second), 0);
    p.SetFileName("Sixty.qs5");
    for (QSID report : {QSID(301003028), QSID(301003056)}) {
        auto* method = dynamic_cast<CMethod*>(p.FindObject(report, NET));
        ASSERT_NE(method, nullptr) << report;
        ASSERT_EQ(method->GetNumDataObjects(), 0) << report;
        QSStringArray rowLabels, colLabels;
        std::string title;
        ASSERT_EQ(method->GetLabels(rowLabels, colLabels, title), 0);
        ASSERT_EQ(rowLabels.size(), 60u);

        NearTheSheetsEnd exporter;
        QStringList log;
        exporter.m_statusWriter = [&](const QString& t) { log << t; };
        exporter.m_pProject = &p;
        exporter.m_strOutputPath = Path(QStringLiteral("report-%1.xlsx").arg(report));
        exporter.m_nOptions = CTableExporter::kCumulative;
        ExportSelection selection;
        selection.push_back(std::make_unique<CQSExportTableInfo>(WithLayer(report, NET), "Report"));
        exporter.SetTableIDs(selection);
        ASSERT_EQ(exporter.ExportFile(), 1) << log.join(QString()).toStdString();
        const QString lines = log.join(QString());
        EXPECT_FALSE(lines.contains(QStringLiteral("could not be opened"))) << lines.toStdString();
        const std::string sheet2 = Member(exporter.m_strOutputPath, "xl/worksheets/sheet2.xml");
        std::string name = method->GetIDLongName();
        if (const auto amp = name.find('&'); amp != std::string::npos) name.replace(amp, 1, "&amp;");
        EXPECT_TRUE(Has(sheet2, ">" + name + "<")) << report;
        EXPECT_TRUE(Has(sheet2, ">" + rowLabels.front() + "<")) << report;
        EXPECT_TRUE(Has(sheet2, ">" + rowLabels.back() + "<")) << report;
    }
}

}  // namespace
