/*
 * Prints an object view to paper or to a PDF file. PrintObjectView sizes the page from the table
 * print's page state, then drives the view's BeginPrinting, OnPrepareDC, OnPrint and EndPrinting
 * calls page by page. For PDF output, PdfReplacement points the printer at a temporary file, which
 * takes the chosen file's place only when PdfIsWhole finds it complete. The caller commits it
 * after printing, and its destruction gives the printer back the chosen name.
 */
#include "ViewPrinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include "CFileDialog.h"
#include "CLOGFONT.h"
#include "CObjectView.h"
#include "CPrintInfo.h"
#include "CPrintPageState.h"
#include "FaceFonts.h"
#include "FileReplacement.h"

namespace qs::views {

namespace {

using qs::storage::ReadAt;

// The decimal number at text[at] after blanks; false when there is none.
bool NumberAt(const std::string& text, std::size_t& at, long long& value) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\r' || text[at] == '\n')) ++at;
    const std::size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 18) value = value * 10 + (text[at++] - '0');
    return at > start;
}

}  // namespace

bool PdfIsWhole(int fd, std::string& why) {
    why = "the PDF file came out incomplete";
    struct stat st {};
    // why is set first, so every early false carries it; the file must hold at least 32 bytes and
    // start with "%PDF-".
    if (::fstat(fd, &st) != 0 || st.st_size < 32 || ReadAt(fd, 0, 5) != "%PDF-") return false;
    const off_t size = st.st_size;
    // The end: "startxref", the offset of the cross-reference table, "%%EOF".
    const off_t tailAt = std::max<off_t>(0, size - 1024);
    const std::string tail = ReadAt(fd, tailAt, std::size_t(size - tailAt));
    std::size_t end = tail.size();
    while (end > 0 && (tail[end - 1] == '\n' || tail[end - 1] == '\r' || tail[end - 1] == ' ')) --end;
    if (end < 5 || tail.compare(end - 5, 5, "%%EOF") != 0) return false;
    const std::size_t startxref = tail.rfind("startxref", end - 5);
    if (startxref == std::string::npos) return false;
    std::size_t at = startxref + 9;
    long long tableAt = 0;
    // The table must start after byte 0 and before the startxref keyword, whose file offset is
    // tailAt plus its place in the tail.
    if (!NumberAt(tail, at, tableAt) || tableAt <= 0 || tableAt >= tailAt + off_t(startxref)) return false;
    // The table, and every object it lists where it says: a part of the file
    // the disk refused in the middle moves what follows it.
    const std::string table = ReadAt(fd, off_t(tableAt), std::size_t(tailAt + off_t(startxref) - off_t(tableAt)));
    if (table.compare(0, 4, "xref") != 0) return false;
    at = 4;
    long long first = 0, count = 0;
    bool any = false;
    while (NumberAt(table, at, first) && NumberAt(table, at, count)) {
        while (at < table.size() && (table[at] == ' ' || table[at] == '\r' || table[at] == '\n')) ++at;
        constexpr std::size_t kEntry = 20;
        // A subsection is a first number and a count, then 20-byte entries. A count larger than
        // the bytes left refuses the file and keeps substr inside the table.
        if (count < 0 || std::size_t(count) > (table.size() - at) / kEntry) return false;
        for (long long i = 0; i < count; ++i, at += kEntry) {
            const std::string entry = table.substr(at, kEntry);
            // Only entries marked 'n' at byte 17 are checked.
            if (entry[17] != 'n') continue;
            std::size_t e = 0;
            long long offset = 0, generation = 0;
            if (!NumberAt(entry, e, offset) || !NumberAt(entry, e, generation) || offset <= 0 || offset >= size) return false;
            const std::string header = std::to_string(first + i) + ' ' + std::to_string(generation) + " obj";
            // An entry for object 12, generation 0, at offset 900 needs "12 0 obj" exactly at byte
            // 900.
            if (ReadAt(fd, off_t(offset), header.size()) != header) return false;
            any = true;
        }
    }
    // At least one object must check out, and "trailer" must follow the last subsection.
    if (!any || table.compare(at, 7, "trailer") != 0) return false;
    why.clear();
    return true;
}

QFont FontFromRecord(const CLOGFONT& record) {
    QsLogFont lf{};
    record.GetLogFont(&lf);
    // The face name is read up to its first null or the end of the array.
    QFont font = qs::fw::FaceFont(QString::fromLatin1(lf.lfFaceName, int(qstrnlen(lf.lfFaceName, sizeof lf.lfFaceName))));
    // Heights are tenths of a point: 120 gives 12 pt, and zero or less falls back to 10 pt.
    // Weights above 400 count as bold.
    font.setPointSizeF(lf.lfHeight > 0 ? lf.lfHeight / 10.0 : 10.0);
    font.setBold(lf.lfWeight > 400);
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

bool ChoosePdfFile(QPrinter& printer, const QString& folder, const QString& name, CWnd* parent) {
    CFileDialog dialog(FALSE, QStringLiteral("pdf"), name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       QStringLiteral("PDF Files (*.pdf)|*.pdf||"), parent);
    dialog.setWindowTitle(QStringLiteral("Print to PDF File"));
    if (!folder.isEmpty()) dialog.setDirectory(folder);
    // On cancel or an empty path, the printer is left untouched.
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dialog.GetPathName());
    return true;
}

PdfReplacement::PdfReplacement(QPrinter& printer) : m_printer(printer) {
    // Paper output, or PDF output with no name, leaves m_file null, so the other members pass
    // straight through.
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) return;
    m_target = printer.outputFileName();
    m_file = std::make_unique<qs::storage::FileReplacement>(QFile::encodeName(m_target).toStdString());
    // Qt's printer fills the temporary by name and never tells of a write
    // the disk refused: only a file that reads as a whole PDF takes the
    // target's place.
    m_file->SetWholeCheck(PdfIsWhole);
    // If Begin fails, the printer keeps the target name and Ready reports false.
    if (m_file->Begin()) printer.setOutputFileName(QFile::decodeName(m_file->TemporaryPath().c_str()));
}

PdfReplacement::~PdfReplacement() {
    if (!m_file) return;
    m_file.reset();  // an uncommitted printout goes
    // The printer names the chosen file again, whether or not the printout was committed.
    m_printer.setOutputFileName(m_target);
}

bool PdfReplacement::Ready() const { return !m_file || !m_file->TemporaryPath().empty(); }

bool PdfReplacement::Commit() {
    if (!m_file) return true;  // a paper printer: nothing to put in place
    // A Commit after one that succeeded returns true without committing again.
    return m_file->Committed() || m_file->Commit();
}

QString PdfReplacement::ErrorMessage() const {
    return m_file ? QString::fromStdString(m_file->ErrorMessage()) : QString();
}

QString PrinterRefusedMessage(const PdfReplacement& pdf, const QPrinter& printer) {
    if (pdf.Target().isEmpty()) return QStringLiteral("The printer %1 could not be opened.").arg(printer.printerName());
    return QStringLiteral("Could not write %1: the printout could not be started.").arg(QDir::toNativeSeparators(pdf.Target()));
}

void SetPageGeometry(CPrintPageState& state, QPrinter& printer) {
    // Orientation 1 is portrait and any other value landscape; margins are in inches.
    printer.setPageOrientation(state.m_nOrientation == 1 ? QPageLayout::Portrait : QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(state.m_dLeftMargin, state.m_dTopMargin, state.m_dRightMargin, state.m_dBottomMargin),
                           QPageLayout::Inch);
    const QSize page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    state.m_rectPage = QRect(QPoint(0, 0), page);
    const QFont title = FontFromRecord(state.m_TitleFont);
    const QFontMetrics metrics(title, &printer);
    // Measured on the printer, so header and title space are in the same device units as the page
    // rectangle.
    state.m_nHeaderSpace = metrics.height();
    int tallest = 0;
    for (int i = 0; i < 3; ++i) {
        const QString text = QString::fromStdString(state.TitleLine(i)) + QLatin1Char('\n');
        // Each of the three title lines is wrapped to the page width in a box tall enough never to
        // clip; the tallest sets the title space.
        tallest = std::max(tallest, metrics.boundingRect(QRect(0, 0, page.width(), 1 << 20), Qt::TextWordWrap, text).height());
    }
    state.m_nTitleSpace = tallest;
}

int PrintObjectView(CObjectView& view, QPrinter& printer, CPrintPageState& state) {
    SetPageGeometry(state, printer);
    CPrintInfo info;
    info.m_pPrinter = &printer;
    info.m_lpUserData = &state;
    info.m_rectDraw = state.m_rectPage;
    // BeginPrinting gets no painter. The page range it sets, and its m_bContinuePrinting,
    // m_bAborted and m_bContinue values, decide what follows.
    view.BeginPrinting(nullptr, &info);
    int pages = 0;
    // The document starts only when the view goes on: a job stopped at its
    // beginning prints nothing and leaves no file behind.
    if (info.m_bContinuePrinting && !info.m_bAborted && state.m_bContinue != 0) {
        QPainter painter;
        if (!painter.begin(&printer)) {
            // A painter that cannot open the printer makes the result -1, after EndPrinting
            // without a painter.
            pages = -1;
        } else {
            // With the default maximum of 0xFFFF, the loop ends only when OnPrepareDC clears
            // m_bContinuePrinting or the kMaxPrintedPages cap is reached.
            for (UINT page = info.GetMinPage(); page <= info.GetMaxPage() && pages < kMaxPrintedPages; ++page) {
                info.m_nCurPage = page;
                view.OnPrepareDC(&painter, &info);
                if (!info.m_bContinuePrinting) break;
                // A new sheet starts only between pages; the first page uses the sheet the painter
                // opened.
                if (pages > 0) printer.newPage();
                // Reset for every page, because OnPrint moves its top down.
                info.m_rectDraw = state.m_rectPage;
                view.OnPrint(&painter, &info);
                ++pages;
            }
            // EndPrinting gets the painter while it is still active; the screen is restored on
            // either path.
            view.EndPrinting(&painter, &info);
            painter.end();
            view.RestoreScreenAfterPrinting();
            return pages;
        }
    }
    view.EndPrinting(nullptr, &info);
    view.RestoreScreenAfterPrinting();
    return pages;
}

}  // namespace qs::views
