#include "CInfoView.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "CCmdUI.h"
#include "CFile.h"
#include "CDocument.h"
#include "CPrintInfo.h"
#include "CommandIds.h"
#include "MessageBox.h"
#include "ViewPrinting.h"
#include "ViewSettings.h"

namespace {

QString ToWidgetText(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

}  // namespace

CInfoView::CInfoView() : m_edit(new QPlainTextEdit(this)) {
    m_edit->setReadOnly(true);
    m_edit->setUndoRedoEnabled(false);
    SetWordWrap(WrapNone);
    m_edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    MapInfoCommands();
}

void CInfoView::MapInfoCommands() {
    for (UINT id : {UINT(ID_FILE_PRINT), UINT(ID_FILE_PRINT_DIRECT), UINT(ID_FILE_PRINT_MANAGE)})
        MapCommand(id, [this] { OnFilePrint(); });
    // A report cannot take a paste, and it has no table to fit a window to.
    for (UINT id : {UINT(ID_EDIT_PASTE), UINT(ID_RESIZE_WINDOW)})
        MapUpdateCommand(id, [](CCmdUI* ui) { ui->Enable(FALSE); });
}

QString CInfoView::GetText() const { return m_edit->toPlainText().replace(u'\n', QStringLiteral("\r\n")); }

void CInfoView::SetText(const QString& text) {
    m_edit->setPlainText(ToWidgetText(text));
    m_edit->moveCursor(QTextCursor::End);
}

bool CInfoView::LoadTextFile(const QString& path) {
    // Only a regular file is read: a pipe or a device named like a report
    // would hold the program until something writes to it.
    constexpr std::uint64_t kLargestFile = 256u << 20;
    std::vector<std::uint8_t> bytes;
    if (!ReadRegularFile(QFile::encodeName(path).toStdString(), bytes, kLargestFile)) return false;
    SetText(QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    m_edit->moveCursor(QTextCursor::Start);
    return true;
}

void CInfoView::AppendAtEnd(const QString& text) {
    QTextCursor cursor = m_edit->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(ToWidgetText(text));
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
}

void CInfoView::Clear() { m_edit->clear(); }

void CInfoView::SetWordWrap(WordWrapType mode) {
    m_wrap = mode;
    // Wrapping to the printer happens on the printed copy; the screen only
    // knows wrapped to its width or not at all.
    m_edit->setLineWrapMode(mode == WrapToWindow ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

BOOL CInfoView::OnPreparePrinting(CPrintInfo* pInfo) {
    if (pInfo == nullptr || pInfo->m_pPrinter == nullptr || !pInfo->m_pPrinter->isValid()) return FALSE;
    pInfo->SetMinPage(1);
    pInfo->SetMaxPage(kMaxPrintPages);
    pInfo->SetFromPage(1);
    pInfo->SetToPage(kMaxPrintPages);
    return TRUE;
}

void CInfoView::OnFilePrint() {
    // The window keeps its own wrapping once the print is done.
    const WordWrapType shown = m_wrap;
    SetWordWrap(WrapToTargetDevice);
    // No print dialog: the application's default printer.
    QPrinter printer;
    if (auto& prepare = qs::views::Settings().preparePrinter) {
        prepare(printer);
    } else if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        // No printer installed: the report goes to a PDF file the user
        // names, as every other printout does.
        const CDocument* doc = GetDocument();
        const QString folder = doc != nullptr && !doc->GetPathName().isEmpty()
                                   ? QFileInfo(doc->GetPathName()).absolutePath()
                                   : QString();
        if (!qs::views::ChoosePdfFile(printer, folder, QString(), this)) {
            SetWordWrap(shown);
            return;
        }
    }
    CPrintInfo info;
    info.m_pPrinter = &printer;
    QString failure;
    {
        // A PDF file the user agreed to replace goes only once the report
        // has printed whole.
        qs::views::PdfReplacement pdf(printer);
        if (!pdf.Ready()) {
            failure = pdf.ErrorMessage();
        } else if (!OnPreparePrinting(&info) || PrintTo(printer, info.GetFromPage(), info.GetToPage()) < 0) {
            failure = qs::views::PrinterRefusedMessage(pdf, printer);
        } else if (!pdf.Commit()) {
            failure = pdf.ErrorMessage();
        }
    }
    if (!failure.isEmpty())
        ::MessageBox(this, QStringLiteral("The report could not be printed.\n\n") + failure, QString(), MB_OK | MB_ICONSTOP);
    SetWordWrap(shown);
}

int CInfoView::PrintTo(QPrinter& printer, UINT fromPage, UINT toPage) {
    constexpr double kMarginPoints = kPrintMarginTwips / 20.0;
    printer.setPageMargins(QMarginsF(kMarginPoints, kMarginPoints, kMarginPoints, kMarginPoints), QPageLayout::Point);
    const QSizeF page = printer.pageLayout().paintRectPixels(printer.resolution()).size();

    // A copy of the text laid out for the printer: wrapped at the page's width
    // in the view's fixed-pitch font, paginated at its height.
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&printer);
    doc.setDefaultFont(m_edit->font());
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    doc.setDocumentMargin(0);
    doc.setPlainText(m_edit->toPlainText());
    doc.setPageSize(page);

    QPainter painter;
    if (!painter.begin(&printer)) return -1;
    const int last = std::min(int(toPage), doc.pageCount());
    int pages = 0;
    for (int p = std::max(1, int(fromPage)); p <= last; ++p) {
        if (pages > 0) printer.newPage();
        painter.save();
        const QRectF slice(0, (p - 1) * page.height(), page.width(), page.height());
        painter.translate(0, -slice.top());
        doc.drawContents(&painter, slice);
        painter.restore();
        ++pages;
    }
    painter.end();
    return pages;
}
