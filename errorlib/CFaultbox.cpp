/*
 * Shows a list of error strings in a dialog and lets the user save them to a text file or print
 * them. The dialog keeps only the FaultboxErrorList pointer and reads the count and strings
 * through it again when it fills the list and on each Save or Print, so the list must stay valid
 * while the dialog is open. Saving writes one UTF-8 line per error through FileReplacement.
 * Printing lays out one line per error, page by page, using font metrics from MetricsOf. Every
 * failure is told in a plain OK message box.
 */
#include "CFaultbox.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QFile>
#include <QVBoxLayout>

#include <algorithm>

#include "FileReplacement.h"
#include "MessageBox.h"
#include "CFaultboxDll.h"
#include "ModalScript.h"

namespace {

// An OK box with no caption. The text is taken as Latin-1.
void PlainBox(QWidget* owner, const char* text) { MessageBox(owner, QString::fromLatin1(text), QString(), MB_OK); }
// The box's words, then the writer's sentence naming the file and the cause.
void PlainBox(QWidget* owner, const char* text, const QString& why) {
    MessageBox(owner, QString::fromLatin1(text) + u'\n' + why, QString(), MB_OK);
}

// The layout of one printed page, in the device pixels of the printer the metrics were measured
// on.
struct PrintMetrics {
    int pitch = 1;
    int linesPerPage = 1;
    int leftMargin = 0;
    int ascent = 0;
};

// Line pitch is the character height plus the external leading; a page holds
// what fits below the first line's height and leading; the left margin is the
// widest character of the font.
PrintMetrics MetricsOf(const QFontMetrics& fm, int pageHeight) {
    PrintMetrics m;
    // Example: height 50 and leading 10 give a pitch of 60; on a page 3000 pixels high, (3000 - 10
    // - 50) / 60 gives 49 lines. Both results are kept at 1 or more, so a page smaller than one
    // line still takes one line.
    m.pitch = std::max(1, fm.height() + fm.leading());
    m.linesPerPage = std::max(1, (pageHeight - fm.leading() - fm.height()) / m.pitch);
    m.leftMargin = fm.maxWidth();
    m.ascent = fm.ascent();
    return m;
}

// The height of the printable area in the printer's device pixels at its current resolution.
int PageHeightPixels(QPrinter& printer) { return printer.pageLayout().paintRectPixels(printer.resolution()).height(); }

}  // namespace

CFaultbox::CFaultbox(const FaultboxErrorList* errors, QWidget* parent) : QDialog(parent), m_pErrors(errors) {
    setWindowTitle("The Following Error Messages Have Occurred");
    CFaultboxDll::SetDialogColours(this);
    // Each control's object name is its IDC_ id written as a number.
    m_list = new QListWidget(this);
    m_list->setObjectName(QString::number(IDC_ERRORS));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* save = new QPushButton("&Save", this);
    auto* print = new QPushButton("&Print", this);
    auto* close = new QPushButton("&Close", this);
    save->setObjectName(QString::number(IDC_SAVE));
    print->setObjectName(QString::number(IDC_PRINT));
    close->setObjectName(QString::number(IDC_CLOSE));
    close->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(print);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &CFaultbox::OnClickedButtonSave);
    connect(print, &QPushButton::clicked, this, &CFaultbox::OnClickedButtonPrint);
    connect(close, &QPushButton::clicked, this, &CFaultbox::OnClickedButtonClose);
    resize(560, 320);
    // The list is filled last, once the widgets and layout exist.
    OnInitDialog();
}

// Guards every reader of the list: a null list, a count of zero or less, or a null string array
// all mean there is nothing to show, save or print.
bool CFaultbox::HasErrors() const { return m_pErrors != nullptr && m_pErrors->count > 0 && m_pErrors->strings; }

// There is no bounds check; callers stay within 0 to count-1. A null entry becomes an empty
// string, so it shows as a blank line in the list, the file and the page.
QString CFaultbox::ErrorAt(int index) const {
    const char* s = m_pErrors->strings[index];
    return s ? QString::fromUtf8(s) : QString();
}

void CFaultbox::OnInitDialog() {
    // The list view scrolls sideways as far as its longest text by itself.
    if (!HasErrors()) return;
    for (int i = 0; i < m_pErrors->count; ++i) m_list->addItem(ErrorAt(i));
}

// Close finishes the dialog with IDOK as its result.
void CFaultbox::OnClickedButtonClose() { done(IDOK); }

void CFaultbox::OnClickedButtonSave() {
    if (!HasErrors()) return;
    QFileDialog chooser(this);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    // The Qt dialog replaces the native one whenever qs::fw::IsModalScripted() is true.
    chooser.setOption(QFileDialog::DontUseNativeDialog, qs::fw::IsModalScripted());
    chooser.setDefaultSuffix("txt");
    chooser.setNameFilters({"Text Files (*.txt)", "All Files (*.*)"});
    chooser.selectFile("ERRORS.txt");
    // A cancelled dialog, or one that returns no file, leaves without a message.
    if (qs::fw::RunModal(chooser) != IDOK || chooser.selectedFiles().isEmpty()) return;
    const QString path = chooser.selectedFiles().constFirst();

    // Replaced whole, so a failed save never leaves a half-written list
    // behind; each failure names the file and the cause.
    qs::storage::FileReplacement file(QFile::encodeName(path).toStdString());
    // Reads FileReplacement's message at the moment of each failure, so the box names the step
    // that failed.
    const auto why = [&] { return QFile::decodeName(QByteArray::fromStdString(file.ErrorMessage())); };
    if (!file.Begin()) {
        PlainBox(this, "Could not open the file", why());
        return;
    }
    for (int i = 0; i < m_pErrors->count; ++i) {
        // The size passed to Write counts UTF-8 bytes, not characters.
        const QByteArray line = ErrorAt(i).toUtf8() + '\n';
        if (!file.Write(line.constData(), std::size_t(line.size()))) {
            PlainBox(this, "Error Writing to the file", why());
            return;
        }
    }
    // Only a successful Commit puts the new list in place of the target file.
    if (!file.Commit()) PlainBox(this, "Error Closing the File", why());
}

void CFaultbox::OnClickedButtonPrint() {
    if (!HasErrors()) return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog setup(&printer, this);
    // With no options set, the dialog offers no page range or selection, so the whole list is
    // always printed.
    setup.setOptions(QAbstractPrintDialog::PrintDialogOptions());
    if (qs::fw::RunModal(setup) != IDOK) return;
    PrintTo(printer);
}

// Measures a default QFont on the printer's device, with the same page height PrintTo uses.
int CFaultbox::LinesPerPage(QPrinter& printer) {
    QFontMetrics fm(QFont(), &printer);
    return MetricsOf(fm, PageHeightPixels(printer)).linesPerPage;
}

void CFaultbox::PrintTo(QPrinter& printer) {
    printer.setDocName("Error Information");
    QPainter painter;
    if (!painter.begin(&printer)) {
        PlainBox(this, "CFaultbox::OnclickedButtonprint(): Error during dc.StartDoc()!");
        return;
    }
    // The metrics come from the painter's font as drawn on this printer.
    const PrintMetrics m = MetricsOf(QFontMetrics(painter.font(), &printer), PageHeightPixels(printer));
    int line = 0;
    for (int i = 0; i < m_pErrors->count; ++i) {
        painter.drawText(m.leftMargin, line * m.pitch + m.ascent, ErrorAt(i));
        if (++line == m.linesPerPage) {
            // A full page is ended at once, so a list that exactly fills its
            // last page is followed by an empty one.
            if (!printer.newPage()) {
                PlainBox(this, "CFaultbox::OnclickedButtonprint(): Error during EndPage()!");
                // Printing stops at the first failed page break, but painter.end below still ends
                // the document.
                break;
            }
            line = 0;
        }
    }
    if (!painter.end()) PlainBox(this, "CFaultbox::OnclickedButtonprint(): Error during dc.EndDoc()!");
}
