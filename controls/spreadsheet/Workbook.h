#pragma once
// An in-memory workbook of sheets, written as an .xlsx file. Cells, number
// formats, fonts, alignment, fills, borders, column widths, defined names
// and print header and footer; formatting calls apply to the selection of
// the current sheet, as in the grid. Rows and columns count from 1.
//
// The book keeps only the cells written or formatted (a sheet of exported
// tables is mostly empty and a book can hold hundreds of thousands of
// values), and its styles are shared by every sheet, so each distinct look
// becomes one format of the file however many sheets show it. A selection
// of whole rows or columns formats the cells stored in it.
#include "NumberFormat.h"
#include "SpreadsheetTypes.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

namespace qs::ss {

// text cut to at most `size` UTF-16 units, never between the two halves of
// a character outside the basic plane: a half would reach the file as a
// replacement character.
QString ClipText(const QString& text, qsizetype size);

class Workbook {
public:
    // The file type code of an Excel workbook, the only one written.
    static constexpr int kFileTypeExcel = 4;

    Workbook();  // one sheet, "Sheet1"
    ~Workbook();

    int SheetCount() const { return int(m_sheets.size()); }
    // Inserts `count` sheets before 1-based position `at` (SheetCount()+1 appends).
    int InsertSheets(int at, int count);
    int DeleteSheets(int at, int count);  // at least one sheet stays
    int SetSheetName(int index, const QString& name);
    QString SheetName(int index) const;
    int SetCurrentSheet(int index);
    int CurrentSheet() const { return m_current; }

    // --- cells of the current sheet -------------------------------------------
    // The longest text a cell takes; longer texts are refused so that the
    // caller can report and split them.
    static constexpr int kMaxCellText = 255;
    int SetNumber(int row, int col, double value);
    int SetText(int row, int col, const QString& text);
    int GetNumber(int row, int col, double& value) const;
    int GetText(int row, int col, QString& text) const;  // displayed text

    // --- selection and its formats ---------------------------------------------
    int SetSelection(int row1, int col1, int row2, int col2);
    Range Selection() const { return m_selection; }
    // "$A$1:$C$4" for the selection (one cell: "$A$1").
    QString SelectionReference() const;
    int SetSelectionText(const QString& text);  // every selected cell
    int SetNumberFormat(const QString& format);
    int SetFont(const QString& face, double size, bool bold, bool italic, bool underline, bool strikeout,
                const QColor& color);
    int SetAlignment(int horizontal, bool wrap, int vertical);
    int SetPattern(int pattern, const QColor& fg, const QColor& bg);
    int SetBorder(int outline, const QColor& color);  // outline of the selection
    int SetColWidth(int col1, int col2, double chars);  // Excel character units

    // --- book ---------------------------------------------------------------
    // The longest defined name and reference the writing library keeps
    // whole, in UTF-8 bytes: it cuts longer ones (inside a character, too)
    // and may drop the name.
    static constexpr int kMaxNameBytes = 127;
    // Defined name over a reference such as "Sheet_1!$A$1:$C$4"; a name
    // the book holds already (in any case), or one longer than the file
    // keeps, is refused.
    int DefineName(const QString& name, const QString& reference);
    // Header and footer texts with the "&" codes (&L &C &R &P &B &"face"
    // ...). The file takes at most kMaxHeaderFooter characters of one: a
    // longer text is shortened by FitHeaderFooter, never refused.
    static constexpr int kMaxHeaderFooter = 255;
    int SetPrintHeader(const QString& text);
    int SetPrintFooter(const QString& text);
    // The text cut to kMaxHeaderFooter characters: its longest run of
    // plain text loses its last characters first (a long file name gives
    // way before "Page"), the codes stay whole, an "&&" is kept or dropped
    // as one and no character is cut in two.
    static QString FitHeaderFooter(const QString& text);

    // Writes the book to `path` (temporary file, then rename, so a failure
    // never leaves a half-written file). Returns false with `error` set.
    // Texts are stored in their cells (inline), not in a shared string table.
    // keepGoing, when given, is asked every tenth of a second or so while
    // the file is written, also while it is compressed at the end (on this
    // thread: a busy window stays live); false stops the write, and when it
    // stopped it leaves nothing behind and *cancelled says so.
    bool Write(const QString& path, int fileType = kFileTypeExcel, QString* error = nullptr,
               const std::function<bool()>& keepGoing = {}, bool* cancelled = nullptr) const;

private:
    enum class Kind : quint8 { Empty, Number, Text };
    // Sixteen bytes a cell: a book of exported tables holds millions.
    struct BookCell {
        union {
            double number = 0.0;
            qint32 text;  // index into the sheet's texts
        };
        quint32 style = 0;  // index into m_styles; 0 is the default look
        quint16 col = 0;
        Kind kind = Kind::Empty;
    };
    static_assert(kMaxCols <= 65535);
    // One row's stored cells, ascending by column (rows are written left
    // to right, so a new cell is nearly always appended).
    using RowCells = std::vector<BookCell>;
    struct SheetEntry {
        QString name;
        std::vector<RowCells> rows;  // rows[row-1], grown on demand
        // The cells of the row written last: a new row takes room for as
        // many at once, since the rows of a table are alike.
        size_t lastWidth = 0;
        std::vector<QString> texts;
        std::map<int, double> widths;
        QString header, footer;
    };
    SheetEntry& Current() { return m_sheets[m_current - 1]; }
    const SheetEntry& Current() const { return m_sheets[m_current - 1]; }
    QString UniqueName() const;
    BookCell& Touch(int row, int col);
    const BookCell* Find(int row, int col) const;
    void PutText(BookCell& cell, const QString& text);
    quint32 Intern(const CellStyle& style);
    // Applies `change` to the style of every cell of the selection.
    template <typename Change>
    void ModifySelection(const Range& range, Change&& change);

    std::vector<SheetEntry> m_sheets;
    int m_current = 1;
    Range m_selection{1, 1, 1, 1};
    std::vector<std::pair<QString, QString>> m_names;
    std::vector<CellStyle> m_styles;  // [0]: the default look
    struct StyleHash {
        size_t operator()(const CellStyle& s) const;
    };
    std::unordered_map<CellStyle, quint32, StyleHash> m_styleIndex;
    QSet<QString> m_validFormats;
    mutable QHash<QString, NumberFormat> m_formats;
};

}  // namespace qs::ss
