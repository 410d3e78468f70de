/*
 * Wraps Qt's own file dialog behind an open/save interface driven by flags, a '|'-separated filter
 * string, a default extension and an m_ofn record. The constructor turns the filter into Qt name
 * filters and sizes the detail view. DoModal applies m_ofn's flags, title, folder and filter index
 * on each call, then runs the dialog. It keeps the chosen files only when their packed size fits
 * m_ofn.nMaxFile. The getters and the POSITION walk read those kept files, and
 * CommDlgExtendedError reports why the last DoModal refused a selection.
 */
#include "CFileDialog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>

#include "ModalScript.h"

namespace {
// Reset at the start of each DoModal. It is set only when the selection is too long for
// m_ofn.nMaxFile.
DWORD g_lastFileDialogError = 0;

// Qt sizes the detail view's columns for short texts, so this system's sizes,
// type names and dates came out cut short ("104...KiB", "12 Dec...:38:35").
// The columns get room for what they show here, and the dialog room for all
// of them beside the name.
void FitDetailColumns(QFileDialog& dialog) {
    // Without the named tree view, for example when the dialog lays itself out differently,
    // nothing is resized.
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (view == nullptr) return;
    const QFontMetrics fm(view->font());
    const int pad = fm.averageCharWidth() * 4;
    const QDateTime longDate(QDate(2026, 12, 28), QTime(23, 59, 59));
    const int widths[] = {
        fm.horizontalAdvance(QStringLiteral("wwwwwwwwwwwwwwwwwwwwww")),
        fm.horizontalAdvance(QStringLiteral("1023.99 KiB")) + pad,
        fm.horizontalAdvance(QStringLiteral("Quillstone Project document")) + pad,
        fm.horizontalAdvance(QLocale::system().toString(longDate, QLocale::ShortFormat)) + pad,
    };
    QHeaderView* header = view->header();
    int total = 0;
    // Column 0, the name, keeps its size but counts with at least the sample's width; columns 1 to
    // 3 are set to their sample text plus four average characters.
    for (int column = 0; column < 4; ++column) {
        if (column > 0) header->resizeSection(column, widths[column]);
        total += qMax(widths[column], header->sectionSize(column));
    }
    // Beside the columns: the places list, the scroll bar and the margins.
    const QSize hint = dialog.sizeHint();
    // Each dimension only grows past Qt's size hint: the width gets the columns plus 36 average
    // characters, the height 26 lines.
    dialog.resize(qMax(hint.width(), total + fm.averageCharWidth() * 36), qMax(hint.height(), fm.height() * 26));
}
}

DWORD CommDlgExtendedError() { return g_lastFileDialogError; }

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const QString& lpszDefExt, const QString& lpszFileName, DWORD dwFlags,
                         const QString& lpszFilter, CWnd* pParentWnd)
    : QFileDialog(pParentWnd ? pParentWnd->GetWidget() : nullptr), m_bOpenFileDialog(bOpenFileDialog), m_defExt(lpszDefExt) {
    AttachWidget(this);
    m_ofn.Flags = dwFlags;
    // FitDetailColumns looks for the dialog's own tree view, so the Qt-drawn dialog is chosen
    // before the columns are fitted.
    setOption(QFileDialog::DontUseNativeDialog, true);
    const QStringList filters = ConvertFilter(lpszFilter);
    if (!filters.isEmpty()) setNameFilters(filters);
    if (!lpszFileName.isEmpty()) selectFile(lpszFileName);
    FitDetailColumns(*this);
}

CFileDialog::~CFileDialog() { DetachWidget(); }

QStringList CFileDialog::ConvertFilter(const QString& filter) {
    // For "Text (*.txt)|*.txt|All|*.*||" the trailing empty parts are dropped. This leaves two
    // description/pattern pairs, giving "Text (*.txt)" and "All (*)". A description with no
    // pattern after it is skipped by the loop bound.
    QStringList parts = filter.split(u'|');
    while (!parts.isEmpty() && parts.back().isEmpty()) parts.removeLast();
    QStringList result;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        if (patterns.trimmed() == QLatin1String("*.*")) patterns = QStringLiteral("*");
        // Descriptions usually show their patterns already ("Factor Library
        // (*.dfl)"): those are taken as they stand, not shown twice.
        QString description = parts[i].trimmed();
        const QString shown = QStringLiteral("(") + parts[i + 1].trimmed() + u')';
        if (description.endsWith(shown)) description = description.left(description.size() - shown.size()).trimmed();
        result << description + QStringLiteral(" (") + patterns.trimmed() + u')';
    }
    return result;
}

INT_PTR CFileDialog::DoModal() {
    g_lastFileDialogError = 0;
    m_chosen.clear();
    setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (m_bOpenFileDialog)
        setFileMode((m_ofn.Flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    else
        setFileMode(QFileDialog::AnyFile);
    setOption(QFileDialog::DontConfirmOverwrite, !(m_ofn.Flags & OFN_OVERWRITEPROMPT));
    setOption(QFileDialog::ReadOnly, (m_ofn.Flags & OFN_READONLY) != 0);
    // Qt wants the suffix without a dot, so ".txt" and "txt" both become "txt".
    if (!m_defExt.isEmpty()) setDefaultSuffix(m_defExt.startsWith(u'.') ? m_defExt.mid(1) : m_defExt);
    if (!m_ofn.lpstrTitle.isEmpty()) setWindowTitle(m_ofn.lpstrTitle);
    if (!m_ofn.lpstrInitialDir.isEmpty()) setDirectory(m_ofn.lpstrInitialDir);
    // nFilterIndex counts from 1; 0 or an index past the list leaves Qt's default filter.
    if (m_ofn.nFilterIndex >= 1 && m_ofn.nFilterIndex <= nameFilters().size())
        selectNameFilter(nameFilters()[m_ofn.nFilterIndex - 1]);

    if (qs::fw::RunModal(*this) != IDOK) return IDCANCEL;
    const QStringList files = selectedFiles();
    if (files.isEmpty()) return IDCANCEL;
    // The packed form: folder, then each name, each NUL-terminated, and a final NUL.
    qsizetype needed = 1;
    if (files.size() == 1) {
        needed += files.front().size() + 1;
    } else {
        needed += QFileInfo(files.front()).absolutePath().size() + 1;
        for (const QString& f : files) needed += QFileInfo(f).fileName().size() + 1;
    }
    // A selection that does not fit is refused as a cancel, and m_chosen stays empty.
    if (needed > qsizetype(m_ofn.nMaxFile)) {
        g_lastFileDialogError = FNERR_BUFFERTOOSMALL;
        return IDCANCEL;
    }
    m_chosen = files;
    // This is written back counting from 1; a selected filter not in the list gives 0.
    m_ofn.nFilterIndex = int(nameFilters().indexOf(selectedNameFilter())) + 1;
    return IDOK;
}

QString CFileDialog::GetPathName() const { return m_chosen.isEmpty() ? QString() : m_chosen.front(); }
QString CFileDialog::GetFileName() const { return QFileInfo(GetPathName()).fileName(); }
QString CFileDialog::GetFileExt() const { return QFileInfo(GetPathName()).suffix(); }
QString CFileDialog::GetFileTitle() const { return QFileInfo(GetPathName()).completeBaseName(); }
QString CFileDialog::GetFolderPath() const { return m_chosen.isEmpty() ? QString() : QFileInfo(GetPathName()).absolutePath(); }

POSITION CFileDialog::GetStartPosition() const {
    // A POSITION is the index of the next file plus one, so the first is 1 and nullptr means none.
    return m_chosen.isEmpty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t(1));
}

QString CFileDialog::GetNextPathName(POSITION& pos) const {
    const qsizetype index = qsizetype(reinterpret_cast<std::uintptr_t>(pos)) - 1;
    const QString path = index >= 0 && index < m_chosen.size() ? m_chosen[index] : QString();
    // With two files, 1 returns the first and moves to 2; 2 returns the second and ends with
    // nullptr.
    pos = index + 1 < m_chosen.size() ? reinterpret_cast<POSITION>(std::uintptr_t(index + 2)) : nullptr;
    return path;
}

void CFileDialog::SetOkCaption(const QString& text) {
    // An empty text keeps the dialog's current accept label.
    if (!text.isEmpty()) setLabelText(QFileDialog::Accept, text);
}
