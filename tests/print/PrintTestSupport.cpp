/*
 * Helpers for the print tests: turn a hex fixture into bytes, read a PDF's text and its pages
 * through the external pdftotext tool, and reset a test print context to a given working folder.
 * The PDF helpers give empty results, not errors, when the tool cannot run or exits with an error.
 */
#include "PrintTestSupport.h"

#include <QProcess>
#include <QStringList>

#include <sstream>

#include "PrintContext.h"
#include "TestEnvironment.h"

namespace qs::test {

std::vector<std::uint8_t> HexFixture(const std::string& name) {
    std::istringstream in(ReadFile(DataDir() + "/print/" + name));
    std::vector<std::uint8_t> bytes;
    std::string line;
    while (std::getline(in, line)) {
        // A '#' counts as a comment only in the first column; every other word on a line is read
        // as one hex byte.
        if (!line.empty() && line[0] == '#') continue;
        std::istringstream words(line);
        std::string hex;
        while (words >> hex) bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
    }
    return bytes;
}

std::string AsString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

QString PdfText(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // Waits up to 60 seconds; a timeout or a nonzero exit both give an empty string.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList PdfPages(const QString& path) {
    QStringList pages = PdfText(path).split(QLatin1Char('\f'));
    // Each page ends with a form feed, so the split leaves a trailing blank piece: two pages give
    // three pieces and two are kept. An empty text splits into one blank piece and ends as an
    // empty list.
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

void ResetPrintContext(TestPrintContext& context, const std::string& dir) {
    context = TestPrintContext{};
    context.workingDirectory = QString::fromStdString(dir);
}

}  // namespace qs::test
