#include "ViewPrinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>

#include "CFileDialog.h"
#include "CLOGFONT.h"
#include "CObjectView.h"
#include "CPrintInfo.h"
#include "CPrintPageState.h"
#include "FaceFonts.h"
#include "QsFileLinks.h"

namespace qs::views {

QFont FontFromRecord(const CLOGFONT& record) {
    QsLogFont lf{};
    record.GetLogFont(&lf);
    QFont font = qs::fw::FaceFont(QString::fromLatin1(lf.lfFaceName, int(qstrnlen(lf.lfFaceName, sizeof lf.lfFaceName))));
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
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dialog.GetPathName());
    return true;
}

PdfReplacement::PdfReplacement(QPrinter& printer) : m_printer(printer) {
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) return;
    m_target = printer.outputFileName();
    m_replaced = QFile::decodeName(qs::env::FollowLinks(QFile::encodeName(m_target).toStdString()).c_str());
    const QFileInfo target(m_replaced);
    // A name of its own in the target's folder, so that taking the target's
    // place is a rename within one file system. Hidden: a printout the
    // program never finished is no file the user chose.
    QTemporaryFile reserve(target.absoluteDir().filePath(QStringLiteral(".") + target.fileName() +
                                                         QStringLiteral(".XXXXXX")));
    reserve.setAutoRemove(false);
    if (!reserve.open()) return;  // the folder takes no file: the printer fails on the target as it would have
    m_temporary = reserve.fileName();
    reserve.close();
    // The printer makes the file anew, with the permissions a new file gets.
    QFile::remove(m_temporary);
    printer.setOutputFileName(m_temporary);
}

PdfReplacement::~PdfReplacement() {
    if (m_temporary.isEmpty()) return;
    if (!m_committed) QFile::remove(m_temporary);
    m_printer.setOutputFileName(m_target);
}

bool PdfReplacement::Commit() {
    if (m_temporary.isEmpty()) return !m_target.isEmpty() && QFile::exists(m_target);
    if (m_committed) return true;
    if (!QFile::exists(m_temporary)) return false;
    const bool existed = QFile::exists(m_replaced);
    const QFileDevice::Permissions permissions = existed ? QFile::permissions(m_replaced) : QFileDevice::Permissions();
    // rename() replaces the target in one step: there is never a moment
    // without a file under the user's name.
    if (std::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_replaced).constData()) != 0)
        return false;
    m_committed = true;
    if (existed) QFile::setPermissions(m_replaced, permissions);
    return true;
}

void SetPageGeometry(CPrintPageState& state, QPrinter& printer) {
    printer.setPageOrientation(state.m_nOrientation == 1 ? QPageLayout::Portrait : QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(state.m_dLeftMargin, state.m_dTopMargin, state.m_dRightMargin, state.m_dBottomMargin),
                           QPageLayout::Inch);
    const QSize page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    state.m_rectPage = QRect(QPoint(0, 0), page);
    const QFont title = FontFromRecord(state.m_TitleFont);
    const QFontMetrics metrics(title, &printer);
    state.m_nHeaderSpace = metrics.height();
    int tallest = 0;
    for (int i = 0; i < 3; ++i) {
        const QString text = QString::fromStdString(state.TitleLine(i)) + QLatin1Char('\n');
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
    view.BeginPrinting(nullptr, &info);
    int pages = 0;
    // The document starts only when the view goes on: a job stopped at its
    // beginning prints nothing and leaves no file behind.
    if (info.m_bContinuePrinting && !info.m_bAborted && state.m_bContinue != 0) {
        QPainter painter;
        if (!painter.begin(&printer)) {
            pages = -1;
        } else {
            for (UINT page = info.GetMinPage(); page <= info.GetMaxPage() && pages < kMaxPrintedPages; ++page) {
                info.m_nCurPage = page;
                view.OnPrepareDC(&painter, &info);
                if (!info.m_bContinuePrinting) break;
                if (pages > 0) printer.newPage();
                info.m_rectDraw = state.m_rectPage;
                view.OnPrint(&painter, &info);
                ++pages;
            }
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
