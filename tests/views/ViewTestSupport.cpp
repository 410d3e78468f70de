/*
 * Builds the test document's project, resets the process-wide view state the view tests share, and
 * reads PDF files by running pdftotext and pdfinfo. Each tool gets up to 60 seconds.
 */
#include "ViewTestSupport.h"

#include <QProcess>
#include <QRegularExpression>

#include "ExhibitDefaultsFiles.h"
#include "ViewSettings.h"

namespace qs::test {

TestProjectDoc::TestProjectDoc(std::uint16_t numExp, std::uint16_t numDev) : m_project(std::make_unique<CProject>()) {
    m_bAutoDelete = FALSE;  // the test owns the document
    std::uint16_t gen = 5, firstYear = 2001, interval = 1, firstAge = 12;
    PRDLENGTH expLen = PRD_YEAR, devLen = PRD_YEAR;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    // The project is annual for both periods, starts in 2001 with a first age of 12, and has the
    // layers GROSS and ASSUMED.
    m_project->Create(gen, numExp, expLen, firstYear, interval, numDev, devLen, firstAge, c1, c2);
}

void ViewTest::ResetViewGlobals() {
    // Assigning a default-built ViewSettings resets every field at once.
    qs::views::Settings() = qs::views::ViewSettings{};
    qs::views::defaults::BeforeCommitHook() = nullptr;
    g_bCalendarView = 0;
    g_bObjectRefreshed = 0;
}

void ViewTest::OpenTablesAsStored() { qs::views::Settings().defaultShow = 1; }

QString PdfText(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // A timeout, a tool that cannot start or a nonzero exit all give an empty string.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

int PdfPages(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return -1;
    const QString info = QString::fromUtf8(process.readAllStandardOutput());
    // A line such as "Pages:   3" gives 3. Output with no such line gives -1.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace qs::test
