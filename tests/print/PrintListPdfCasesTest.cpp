// A print list printed to a PDF file against the table of cases every writer
// meets: the old file stays byte for byte unless the whole printout takes its
// place, and a file that cannot be made or came out cut is told (in a box,
// and to the context a script hears), never as printed.
#include <gtest/gtest.h>

#include "CPrintList.h"
#include "KernelIds.h"
#include "PrintListFixture.h"
#include "WriterCases.h"

namespace {

class PrintListPdfCases : public qs::test::PrintListFixture,
                          public ::testing::WithParamInterface<qs::test::WriterCase> {
protected:
    qs::test::WriterRow Row() {
        qs::test::WriterRow row;
        row.fileName = "quarter.pdf";
        row.write = [this](const std::string& path) {
            m_context.preparePrinter = [path](QPrinter& printer, CProjectDoc*, const QString&) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(QString::fromStdString(path));
                printer.setPageSize(QPageSize(QPageSize::Letter));
                return true;
            };
            QStringList printedTold, failedTold;
            m_context.jobPrinted = [&](int pages, const QString& where) {
                printedTold << QStringLiteral("%1 pages to %2").arg(pages).arg(where);
            };
            m_context.jobFailed = [&](const QString& why) { failedTold << why; };
            const std::size_t boxes = m_boxes.Count();
            CFilePrintList list(m_doc.get(), m_context);
            QSID paid = qs::test::kPaid;
            SetIDLayer(paid, 2);
            list.addEntry(paid, "  1 - Paid Loss");
            qs::test::WriterAnswer answer;
            answer.ok = list.print() != FALSE;
            if (answer.ok) {
                EXPECT_EQ(printedTold, QStringList{QStringLiteral("1 pages to ") + QString::fromStdString(path)});
                EXPECT_TRUE(failedTold.isEmpty());
                EXPECT_EQ(m_boxes.Count(), boxes);
            } else {
                // Told once, in the window and to the context alike; never as printed.
                EXPECT_TRUE(printedTold.isEmpty()) << printedTold.join(QStringLiteral("; ")).toStdString();
                EXPECT_EQ(failedTold.size(), 1);
                EXPECT_EQ(m_boxes.Count(), boxes + 1);
                if (m_boxes.Count() == boxes + 1 && failedTold.size() == 1) {
                    EXPECT_EQ(m_boxes.Last().text, failedTold.front());
                    answer.message = failedTold.front().toStdString();
                }
            }
            return answer;
        };
        row.isWhole = [](const std::string& bytes) {
            const std::string file = qs::test::MakeTempDir("printout") + "/printout.pdf";
            qs::test::WriteFile(file, bytes);
            const QString text = qs::test::PdfText(QString::fromStdString(file));
            return text.contains(QStringLiteral("Paid Loss")) && text.contains(QStringLiteral("$18,834"));
        };
        return row;
    }
};

TEST_P(PrintListPdfCases, Case) { qs::test::RunWriterCase(GetParam(), Row()); }
INSTANTIATE_TEST_SUITE_P(Cases, PrintListPdfCases, ::testing::ValuesIn(qs::test::WriterCases()),
                         qs::test::WriterCaseName);

}  // namespace
