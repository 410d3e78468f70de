// Printing to a PDF file replaces the file only with a whole printout, and a
// name that cannot take one is refused and told: the text window's File >
// Print against the table of cases every writer meets, and the check that
// stands between Qt's PDF printer (which tells of no write the disk refused)
// and the rename.
#include <gtest/gtest.h>

#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CInfoView.h"
#include "MessageBox.h"
#include "TestEnvironment.h"
#include "ViewPrinting.h"
#include "ViewSettings.h"
#include "ViewTestSupport.h"
#include "WriterCases.h"

namespace {

const QString kReport = QStringLiteral("Reserve review of the fourth quarter");

// Whether bytes, as a file, pass the check the commit runs.
bool PassesWholeCheck(const std::string& bytes) {
    const std::string path = qs::test::MakeTempDir("whole") + "/checked.pdf";
    qs::test::WriteFile(path, bytes);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string why;
    const bool whole = fd >= 0 && qs::views::PdfIsWhole(fd, why);
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(why.empty(), whole) << "a reason exactly when it is not whole";
    return whole;
}

// A whole printout of the window: it reads whole and holds the report.
bool IsWholePrintout(const std::string& bytes) {
    const std::string path = qs::test::MakeTempDir("printout") + "/printout.pdf";
    qs::test::WriteFile(path, bytes);
    return PassesWholeCheck(bytes) && qs::test::PdfText(QString::fromStdString(path)).contains(kReport);
}

class InfoViewPdfCases : public qs::test::WriterCaseTest {
protected:
    void SetUp() override {
        qs::views::Settings() = qs::views::ViewSettings{};
        m_view.resize(600, 400);
        m_view.show();
        // Some pages, so that a disk can fill part way through them.
        QString text = kReport + QStringLiteral("\r\n");
        for (int line = 1; line <= 600; ++line)
            text += QStringLiteral("Accident year %1, age %2: paid %3\r\n").arg(1980 + line % 40).arg(12 * (line % 10 + 1)).arg(line * 7919 % 100003);
        m_view.SetText(text);
    }
    void TearDown() override { qs::views::Settings() = qs::views::ViewSettings{}; }

    qs::test::WriterRow Row() override {
        qs::test::WriterRow row;
        row.fileName = "review.pdf";
        row.write = [this](const std::string& path) {
            qs::views::Settings().preparePrinter = [path](QPrinter& printer) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(QString::fromStdString(path));
            };
            qs::fw::MessageBoxScript boxes;
            m_view.OnFilePrint();
            qs::test::WriterAnswer answer;
            answer.ok = boxes.Count() == 0;
            if (!answer.ok) answer.message = boxes.Last().text.toStdString();
            return answer;
        };
        row.isWhole = IsWholePrintout;
        return row;
    }

    CInfoView m_view;
};

QS_WRITER_CASES(InfoViewPdfCases);

// The check passes a whole PDF of Qt's printer; the same file cut anywhere,
// or missing a part in its middle (the disk refused one write and took the
// next), does not.
TEST(PdfWholeCheck, PassesOnlyAWholePrintout) {
    const QString path = QString::fromStdString(qs::test::MakeTempDir("pdf") + "/pages.pdf");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        QPainter painter;
        ASSERT_TRUE(painter.begin(&printer));
        for (int page = 1; page <= 6; ++page) {
            if (page > 1) printer.newPage();
            for (int line = 0; line < 40; ++line)
                painter.drawText(200, 200 + line * 120, QStringLiteral("Page %1, line %2 of the review").arg(page).arg(line));
        }
        ASSERT_TRUE(painter.end());
    }
    const std::string bytes = qs::test::ReadFile(path.toStdString());
    ASSERT_GT(bytes.size(), 3 * 4096u);
    EXPECT_TRUE(PassesWholeCheck(bytes));
    const std::size_t size = bytes.size();
    for (const std::size_t cut : {std::size_t(0), std::size_t(5), std::size_t(4096), size / 3, size / 2, size - 200,
                                  size - 30, size - 6}) {
        EXPECT_FALSE(PassesWholeCheck(bytes.substr(0, cut))) << "cut at " << cut << " of " << size;
    }
    for (const std::size_t at : {std::size_t(4096), size / 2}) {
        EXPECT_FALSE(PassesWholeCheck(bytes.substr(0, at) + bytes.substr(at + 4096))) << "4096 bytes missing at " << at;
    }
    EXPECT_FALSE(PassesWholeCheck(std::string(size, '\0'))) << "a file of zeros, as a crash may leave";
}

// A print killed before its printout took the file's place leaves its
// temporary beside the file (it lay there for ever); the next print there
// removes it once its process is gone.
TEST(PdfPrinting, APrintKilledHalfWayLeavesNothingForEver) {
    const std::string dir = qs::test::MakeTempDir("killed");
    const QString target = QString::fromStdString(dir + "/review.pdf");
    qs::test::WriteFile(target.toStdString(), "the printout the user had");
    // Made before the fork: the child only starts the job and dies.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(target);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        qs::views::PdfReplacement pdf(printer);
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    QStringList left = QDir(QString::fromStdString(dir)).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("review.pdf"));
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left.front().startsWith(QStringLiteral(".review.pdf.tmp-%1-").arg(child))) << left.front().toStdString();
    // As if the print had been killed a while ago.
    const timespec longAgo[2] = {{::time(nullptr) - 600, 0}, {::time(nullptr) - 600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/" + left.front().toStdString()).c_str(), longAgo, 0), 0);

    qs::views::Settings().preparePrinter = [&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(target);
    };
    CInfoView view;
    view.SetText(kReport);
    qs::fw::MessageBoxScript boxes;
    view.OnFilePrint();
    qs::views::Settings() = qs::views::ViewSettings{};
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(IsWholePrintout(qs::test::ReadFile(target.toStdString())));
    EXPECT_EQ(QDir(QString::fromStdString(dir)).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("review.pdf")});
}

}  // namespace
