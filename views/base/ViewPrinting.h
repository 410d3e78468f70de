#pragma once
// Printing a table view: the print cycle that drives a view's printing
// operations (begin, then per page prepare and print while the page state
// says to go on, then end), the page geometry of a page state for a
// printer, and the font of a font record on a printer.
#include <QFont>
#include <QString>

#include <memory>
#include <string>

class CLOGFONT;
class CObjectView;
class CPrintPageState;
class QPrinter;
class CWnd;

namespace qs::storage {
class FileReplacement;
}

namespace qs::views {

// The font a font record describes (point size = the record's height in
// tenths of a point).
QFont FontFromRecord(const CLOGFONT& record);

// Applies the page setup's margins and orientation to the printer and fills
// the state's page rectangle, header space (one line of the title font)
// and title space (the tallest of the three title lines).
void SetPageGeometry(CPrintPageState& state, QPrinter& printer);

// Prints the view's table with the state as the job's page state. Returns
// the number of pages printed: 0 when the view stopped the job before
// anything was printed (it has told the user why; no file is written), -1
// when the printer cannot be opened. The view's screen layout is put back
// afterwards. The collected cell notes are left in the state's notes text.
int PrintObjectView(CObjectView& view, QPrinter& printer, CPrintPageState& state);

// With no printer installed a printout goes to a PDF file the user names:
// the chooser "Print to PDF File" starts in folder (none: the chooser's
// own) with name suggested. On OK the printer writes that file; false when
// the user cancels, the printer unchanged.
bool ChoosePdfFile(QPrinter& printer, const QString& folder, const QString& name = QString(), CWnd* parent = nullptr);

// A printout to a PDF file replaces that file only once it has printed
// whole: while this object lives the printer writes a temporary file beside
// the one the user named, Commit() checks it is a whole PDF and puts it in
// that file's place, and a printout that fails or is cancelled (no Commit)
// leaves whatever was there before. A name that is a symbolic link prints to
// the file the link points to; the link stays. A name that cannot take a
// printout (a pipe, a device, a folder, a loop of links, a read-only folder)
// is refused before anything prints, and is never opened.
// A printer that prints on paper is left as it is.
class PdfReplacement {
public:
    explicit PdfReplacement(QPrinter& printer);
    ~PdfReplacement();
    PdfReplacement(const PdfReplacement&) = delete;
    PdfReplacement& operator=(const PdfReplacement&) = delete;

    // False when the printer prints to a file that cannot be replaced: the
    // job must not print (ErrorMessage() says why).
    bool Ready() const;
    // Puts the printed file in the target's place (the target's permissions
    // kept when it existed). False, with ErrorMessage() set and the target
    // as it was, when the printout is not a whole PDF (the disk filled) or
    // cannot take the target's place.
    bool Commit();
    // The file the user named; empty when the printer does not print to one.
    const QString& Target() const { return m_target; }
    // Why the file could not be written: one sentence naming it and the cause.
    QString ErrorMessage() const;

private:
    QPrinter& m_printer;
    QString m_target;
    std::unique_ptr<qs::storage::FileReplacement> m_file;
};

// What a job the printer (or its file) refused at its start is told: the
// file or the printer named.
QString PrinterRefusedMessage(const PdfReplacement& pdf, const QPrinter& printer);

// Whether the PDF file open at fd is whole: its trailer ends it, its
// cross-reference table is where the trailer says, and every object the table
// lists begins where it says. Qt's PDF printer says nothing of a write the
// disk refused; a file cut short, or missing a part in the middle, fails
// here. why: what is wrong, in plain words.
bool PdfIsWhole(int fd, std::string& why);

// Pages a job may print at most, so that a view that never ends its job
// cannot print forever.
inline constexpr int kMaxPrintedPages = 10000;

}  // namespace qs::views
