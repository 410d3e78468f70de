#include "TestEnvironment.h"
#include "Workbook.h"
#include "WriterCases.h"
#include "ZipMember.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qs::ss;

namespace {

// A book of some size: a full disk can meet it part way.
void FillBook(Workbook& book) {
    for (int r = 1; r <= 300; ++r)
        for (int c = 1; c <= 12; ++c) book.SetNumber(r, c, r * 1000.0 + c * 7.25);
    book.SetText(1, 1, "Paid losses of the quarter");
}

// Whether bytes, as a file, are a whole book as FillBook makes it.
bool IsWholeBook(const std::string& bytes) {
    const std::string path = qs::test::MakeTempDir("book") + "/whole.xlsx";
    qs::test::WriteFile(path, bytes);
    bool ok = false;
    const std::string sheet = qs::test::ReadZipMember(path, "xl/worksheets/sheet1.xml", &ok);
    return ok && sheet.find("Paid losses of the quarter") != std::string::npos &&
           sheet.find("<c r=\"L300\"") != std::string::npos;
}

// The workbook writer against the table of cases every writer meets: the old
// book byte for byte or the whole new one, and a failure told with the file
// and the cause.
class WorkbookWriterCases : public qs::test::WriterCaseTest {
protected:
    qs::test::WriterRow Row() override {
        qs::test::WriterRow row;
        row.fileName = "quarter.xlsx";
        row.write = [](const std::string& path) {
            Workbook book;
            FillBook(book);
            QString error;
            const bool ok = book.Write(QString::fromStdString(path), Workbook::kFileTypeExcel, &error);
            return qs::test::WriterAnswer{ok, error.toStdString()};
        };
        row.isWhole = IsWholeBook;
        return row;
    }
};

QS_WRITER_CASES(WorkbookWriterCases);

// The library writes the book by name and tells a write the disk refused as
// no more than "Zip generic error": the book is read back before it takes the
// target's place, so one the disk cut anywhere is never committed, and the
// user hears of the full disk, not of the zip.
TEST(Workbook, ABookTheDiskCutAnywhereIsNeverCommitted) {
    Workbook book;
    FillBook(book);
    const std::string dir = qs::test::MakeTempDir("xlsxcut");
    const QString path = QString::fromStdString(dir + "/kept.xlsx");
    QString error;
    ASSERT_TRUE(book.Write(path, Workbook::kFileTypeExcel, &error)) << error.toStdString();
    std::string old = qs::test::ReadFile(path.toStdString());
    const std::size_t size = old.size();
    for (const std::size_t room : {std::size_t(0), std::size_t(30), size / 4, size / 2, size - 100, size - 22, size - 1}) {
        SCOPED_TRACE(room);
        qs::test::SetEnv("QS_TEST_WRITE_FAULT", "write:ENOSPC:" + std::to_string(room));
        const bool written = book.Write(path, Workbook::kFileTypeExcel, &error);
        qs::test::UnsetEnv("QS_TEST_WRITE_FAULT");
        const std::string now = qs::test::ReadFile(path.toStdString());
        if (written) {
            // The book carries the time it is written, so one written a
            // moment later may come out a few bytes shorter than the first
            // and fit the room whole: then it is no cut book.
            EXPECT_LE(now.size(), room);
            EXPECT_TRUE(IsWholeBook(now));
            old = now;
        } else {
            EXPECT_EQ(error, "Could not write " + path + ": there is no space left on the disk.");
            EXPECT_TRUE(now == old);
        }
        EXPECT_EQ(QDir(QString::fromStdString(dir)).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
    }
}

TEST(Workbook, WritesSheetsCellsFormatsWidthsAndNames) {
    Workbook book;
    ASSERT_EQ(book.InsertSheets(2, 1), SS_OK);
    ASSERT_EQ(book.SetSheetName(1, "Exp2_Claims_1"), SS_OK);
    ASSERT_EQ(book.SetSheetName(2, "Second"), SS_OK);
    ASSERT_EQ(book.SetCurrentSheet(1), SS_OK);
    book.SetText(1, 1, "Paid Losses & Expenses");
    book.SetNumber(2, 1, 1234.5);
    book.SetNumber(2, 2, -0.25);
    book.SetSelection(2, 1, 2, 2);
    ASSERT_EQ(book.SetNumberFormat("#,##0.00_);(#,##0.00)"), SS_OK);
    book.SetSelection(1, 1, 1, 1);
    ASSERT_EQ(book.SetFont("DejaVu Sans", 14, true, false, false, false, Qt::red), SS_OK);
    ASSERT_EQ(book.SetColWidth(1, 1, 30), SS_OK);
    book.SetSelection(1, 1, 2, 2);
    EXPECT_EQ(book.SelectionReference(), "$A$1:$B$2");
    ASSERT_EQ(book.DefineName("Paid_ARR", "Exp2_Claims_1!" + book.SelectionReference()), SS_OK);
    ASSERT_EQ(book.SetPrintHeader("&L&B&10&\"DejaVu Sans\"Left&CPage &P"), SS_OK);
    QString shown;
    book.GetText(2, 2, shown);
    EXPECT_EQ(shown, "(0.25)");
    book.SetCurrentSheet(2);
    book.SetNumber(3, 3, 7);

    const std::string dir = qs::test::MakeTempDir("xlsx");
    const QString path = QString::fromStdString(dir) + "/book.xlsx";
    QString error;
    ASSERT_TRUE(book.Write(path, Workbook::kFileTypeExcel, &error)) << error.toStdString();

    // A workbook is written to be shared, not private like its temporary.
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::ReadOther);
    bool ok = false;
    const std::string sheet1 = qs::test::ReadZipMember(path.toStdString(), "xl/worksheets/sheet1.xml", &ok);
    ASSERT_TRUE(ok);
    EXPECT_NE(sheet1.find("<v>1234.5</v>"), std::string::npos);
    EXPECT_NE(sheet1.find("<v>-0.25</v>"), std::string::npos);
    EXPECT_NE(sheet1.find("width=\"30"), std::string::npos);
    EXPECT_NE(sheet1.find("<oddHeader>&amp;L&amp;B&amp;10"), std::string::npos);
    const std::string sheet2 = qs::test::ReadZipMember(path.toStdString(), "xl/worksheets/sheet2.xml", &ok);
    EXPECT_NE(sheet2.find("<c r=\"C3\""), std::string::npos);
    EXPECT_NE(sheet1.find("<is><t>Paid Losses &amp; Expenses</t></is>"), std::string::npos) << sheet1;
    const std::string styles = qs::test::ReadZipMember(path.toStdString(), "xl/styles.xml");
    EXPECT_NE(styles.find("formatCode=\"#,##0.00_);(#,##0.00)\""), std::string::npos);
    EXPECT_NE(styles.find("<b/>"), std::string::npos);
    const std::string workbook = qs::test::ReadZipMember(path.toStdString(), "xl/workbook.xml");
    EXPECT_NE(workbook.find("name=\"Exp2_Claims_1\""), std::string::npos);
    EXPECT_NE(workbook.find("<definedName name=\"Paid_ARR\">Exp2_Claims_1!$A$1:$B$2</definedName>"),
              std::string::npos)
        << workbook;
}

// The book keeps only the cells written: cells written right to left, a
// format set before its value, and values replaced by other kinds come out
// in order, each once, with the last value and its format.
TEST(Workbook, CellsWrittenInAnyOrderAndReplacedComeOutOnceInOrder) {
    Workbook book;
    book.SetSelection(3, 2, 3, 2);
    ASSERT_EQ(book.SetNumberFormat("0.000"), SS_OK);
    for (int c = 5; c >= 1; --c) book.SetNumber(3, c, c * 1.5);
    book.SetText(1, 4, "first");
    book.SetNumber(1, 4, 42);           // text replaced by a number
    book.SetNumber(1, 2, 7);
    book.SetText(1, 2, "seventh");      // a number replaced by text
    book.SetText(1, 3, "gone");
    book.SetText(1, 3, QString());      // emptied
    QString shown;
    book.GetText(3, 2, shown);
    EXPECT_EQ(shown, "3.000");
    book.GetText(1, 2, shown);
    EXPECT_EQ(shown, "seventh");
    double v = 0;
    book.GetNumber(1, 4, v);
    EXPECT_EQ(v, 42);

    const QString path = QString::fromStdString(qs::test::MakeTempDir("xlsxorder")) + "/book.xlsx";
    ASSERT_TRUE(book.Write(path));
    const std::string sheet = qs::test::ReadZipMember(path.toStdString(), "xl/worksheets/sheet1.xml");
    const std::string row1 = sheet.substr(sheet.find("<row r=\"1\""), sheet.find("</row>") - sheet.find("<row r=\"1\""));
    EXPECT_NE(row1.find("<c r=\"B1\" t=\"inlineStr\"><is><t>seventh</t></is></c><c r=\"D1\"><v>42</v></c>"),
              std::string::npos)
        << row1;
    EXPECT_EQ(sheet.find("C1"), std::string::npos) << "an emptied cell without a format is not written";
    const size_t row3 = sheet.find("<row r=\"3\"");
    ASSERT_NE(row3, std::string::npos);
    size_t at = row3;
    for (const char* ref : {"A3", "B3", "C3", "D3", "E3"}) {
        const size_t next = sheet.find(std::string("<c r=\"") + ref + "\"", at);
        ASSERT_NE(next, std::string::npos) << ref << " in order";
        at = next;
    }
    EXPECT_NE(sheet.find("<c r=\"B3\" s=\"1\"><v>3</v></c>"), std::string::npos) << sheet;
}

TEST(Workbook, RefusesBadInputAndNeverLeavesAHalfWrittenFile) {
    Workbook book;
    EXPECT_EQ(book.SetSheetName(1, "bad/name"), SS_BadArgument);
    EXPECT_EQ(book.SetSheetName(1, QString(32, u'x')), SS_BadArgument);
    EXPECT_EQ(book.SetSheetName(2, "x"), SS_BadIndex);
    EXPECT_EQ(book.DeleteSheets(1, 1), SS_BadIndex);  // the last sheet stays
    EXPECT_EQ(book.DefineName("1st", "Sheet1!$A$1"), SS_BadArgument);
    EXPECT_EQ(book.DefineName("Paid_ARR", "Sheet1!$A$1"), SS_OK);
    EXPECT_EQ(book.DefineName("PAID_arr", "Sheet1!$B$2"), SS_BadArgument);
    // The library cuts a longer name in its bytes (and drops one cut inside
    // a character): such a name is refused here, where the caller can tell.
    EXPECT_EQ(book.DefineName(QString(128, u'n'), "Sheet1!$A$1"), SS_BadArgument);
    EXPECT_EQ(book.DefineName(QString(64, QChar(0x0414)), "Sheet1!$A$1"), SS_BadArgument);
    EXPECT_EQ(book.DefineName(QString(127, u'n'), "Sheet1!$A$1"), SS_OK);
    EXPECT_EQ(book.SetNumberFormat("0.0\""), SS_BadFormat);
    EXPECT_EQ(book.SetText(1, 1, QString(256, u'x')), SS_BadArgument);  // a footnote line too long
    EXPECT_EQ(book.SetText(1, 1, QString(255, u'x')), SS_OK);
    EXPECT_EQ(book.SetSelectionText(QString(256, u'x')), SS_BadArgument);

    const QString dir = QString::fromStdString(qs::test::MakeTempDir("xlsxfail"));
    const QString path = dir + "/kept.xlsx";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("previous");
    }
    QString error;
    EXPECT_FALSE(book.Write(path, 5, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(book.Write(dir + "/missing/book.xlsx", Workbook::kFileTypeExcel, &error));

    // A target that cannot be replaced fails the write and leaves no temporary.
    book.SetNumber(1, 1, 1);
    ASSERT_TRUE(QDir(dir).mkdir("taken.xlsx"));
    EXPECT_FALSE(book.Write(dir + "/taken.xlsx", Workbook::kFileTypeExcel, &error));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "previous");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary left behind";
    EXPECT_TRUE(book.Write(path, Workbook::kFileTypeExcel, &error)) << error.toStdString();
    EXPECT_TRUE(qs::test::ReadZipMember(path.toStdString(), "xl/workbook.xml").size() > 0);
}

// A header or footer longer than the file takes (255 characters) is
// shortened, never refused: the longest run of plain text loses its end
// first, codes and "&&" stay whole, no character is cut in two. Each fitted
// text is also written, and the library must take it as it stands.
TEST(Workbook, HeadersAndFootersLongerThanTheBookTakesAreShortened) {
    const QString font = QStringLiteral("&B&10&\"DejaVu Sans\"");
    const QString cyrillic(200, QChar(0x0414));
    QString faces;  // a character outside the basic plane: two units
    for (int i = 0; i < 150; ++i) faces += QString::fromUcs4(U"\U0001F600", 1);
    const struct Case {
        const char* name;
        QString text;
        QString startsWith, endsWith;  // of the fitted text
        int atLeast;                   // units kept: no more is cut than the fit needs
    } cases[] = {
        {"fits as it is", "&L" + font + "Short&RPage &P", "&L" + font + "Short&RPage &P", "&P", 31},
        {"a long name before the page number", "&L" + font + cyrillic + "&C" + font + "&R" + font + "Page &P",
         "&L" + font + QChar(0x0414), "&R" + font + "Page &P", 255},
        {"doubled ampersands at the cut", "&L" + QString("a&&").repeated(120), "&La&&", QString(), 254},
        {"characters of two units", "&C" + faces + "&RPage &P", "&C" + QString::fromUcs4(U"\U0001F600", 1),
         "&RPage &P", 254},
        {"two long runs give way alike", "&L" + QString(200, u'a') + "&R" + QString(200, u'b'), "&Laaa", "bbb", 255},
        {"codes alone too long", "&L&\"" + QString(300, u'F') + "\"&CText", "&L", QString(), 2},
    };
    const QString dir = QString::fromStdString(qs::test::MakeTempDir("xlsxfooter"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString fitted = Workbook::FitHeaderFooter(c.text);
        EXPECT_LE(fitted.size(), Workbook::kMaxHeaderFooter);
        if (c.text.size() <= Workbook::kMaxHeaderFooter) {
            EXPECT_EQ(fitted, c.text);
        }
        EXPECT_GE(fitted.size(), c.atLeast);
        EXPECT_TRUE(fitted.startsWith(c.startsWith)) << fitted.toStdString();
        EXPECT_TRUE(fitted.endsWith(c.endsWith)) << fitted.toStdString();
        EXPECT_EQ(QString::fromUtf8(fitted.toUtf8()), fitted) << "a character cut in two";
        Workbook book;
        ASSERT_EQ(book.SetPrintFooter(c.text), SS_OK);
        const QString path = dir + "/footer.xlsx";
        QString error;
        ASSERT_TRUE(book.Write(path, Workbook::kFileTypeExcel, &error)) << error.toStdString();
        QString escaped = fitted;
        escaped.replace(u'&', QStringLiteral("&amp;"));
        const std::string sheet = qs::test::ReadZipMember(path.toStdString(), "xl/worksheets/sheet1.xml");
        EXPECT_NE(sheet.find("<oddFooter>" + escaped.toStdString() + "</oddFooter>"), std::string::npos) << sheet;
    }
    // What is left of a run holds no lone "&": it would read as a code.
    const QString doubled = Workbook::FitHeaderFooter("&L" + QString("a&&").repeated(120));
    EXPECT_FALSE(doubled.mid(2).remove(QStringLiteral("&&")).contains(u'&')) << doubled.toStdString();
    // Two long runs are cut to about the same length.
    const QString even = Workbook::FitHeaderFooter("&L" + QString(200, u'a') + "&R" + QString(200, u'b'));
    EXPECT_LE(std::abs(int(even.count(u'a')) - int(even.count(u'b'))), 1) << even.toStdString();
}

// A workbook named through a symbolic link replaces the file the link
// points to (in another folder); the link stays.
TEST(Workbook, WritesThroughASymbolicLink) {
    const QString dir = QString::fromStdString(qs::test::MakeTempDir("xlsxlink"));
    ASSERT_TRUE(QDir(dir).mkdir("kept"));
    {
        QFile f(dir + "/kept/book.xlsx");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("previous");
    }
    const QString link = dir + "/book.xlsx";
    ASSERT_TRUE(QFile::link(QStringLiteral("kept/book.xlsx"), link));
    Workbook book;
    book.SetNumber(1, 1, 1);
    QString error;
    ASSERT_TRUE(book.Write(link, Workbook::kFileTypeExcel, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(qs::test::ReadZipMember((dir + "/kept/book.xlsx").toStdString(), "xl/workbook.xml").empty());
    EXPECT_EQ(QDir(dir + "/kept").entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary left behind";
}

// An export killed while the book was written leaves its temporary beside
// the file (it lay there for ever); the next write there removes it once its
// process is gone.
TEST(Workbook, AnExportKilledHalfWayLeavesNothingForEver) {
    Workbook book;
    FillBook(book);
    const std::string dir = qs::test::MakeTempDir("xlsxkilled");
    const QString path = QString::fromStdString(dir + "/kept.xlsx");
    qs::test::WriteFile(path.toStdString(), "the book the user had");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed the first time the writer asks whether to go on.
        book.Write(path, Workbook::kFileTypeExcel, nullptr, [] { return ::raise(SIGKILL) == 1; });
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(qs::test::ReadFile(path.toStdString()), "the book the user had");
    QStringList left = QDir(QString::fromStdString(dir)).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("kept.xlsx"));
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left.front().startsWith(QStringLiteral(".kept.xlsx.tmp-%1-").arg(child))) << left.front().toStdString();
    // As if the export had been killed a while ago.
    const timespec longAgo[2] = {{::time(nullptr) - 600, 0}, {::time(nullptr) - 600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/" + left.front().toStdString()).c_str(), longAgo, 0), 0);
    QString error;
    ASSERT_TRUE(book.Write(path, Workbook::kFileTypeExcel, &error)) << error.toStdString();
    EXPECT_TRUE(IsWholeBook(qs::test::ReadFile(path.toStdString())));
    EXPECT_EQ(QDir(QString::fromStdString(dir)).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.xlsx")});
}

// A caller may stop the write whenever it is asked, also while the book
// is compressed at the end: a stopped write says so and leaves neither the
// workbook nor a temporary behind; one never stopped writes the book.
TEST(Workbook, AWriteStoppedWhenAskedLeavesNothing) {
    Workbook book;
    for (int r = 1; r <= 2000; ++r)
        for (int c = 1; c <= 40; ++c) book.SetNumber(r, c, r * 1000.0 + c);
    const QString dir = QString::fromStdString(qs::test::MakeTempDir("xlsxstop"));
    const QString path = dir + "/stopped.xlsx";
    for (int stopAt = 1; stopAt <= 4; ++stopAt) {
        SCOPED_TRACE(stopAt);
        int asked = 0;
        bool cancelled = false;
        QString error;
        const bool written =
            book.Write(path, Workbook::kFileTypeExcel, &error, [&] { return ++asked < stopAt; }, &cancelled);
        EXPECT_GE(asked, 1) << "asked at least before it closes the book";
        EXPECT_EQ(cancelled, asked >= stopAt);
        EXPECT_EQ(written, !cancelled) << error.toStdString();
        EXPECT_EQ(QFile::exists(path), written);
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), written ? 1 : 0);
        QFile::remove(path);
    }
}

}  // namespace
