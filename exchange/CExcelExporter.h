#pragma once
// Writes the tables a user selected from one project file into one Excel
// workbook (.xlsx) through the spreadsheet book (qs::ss::Workbook), which
// lives only while the export runs and is never shown.
//
// One exporter serves one project file: construct it, set the project, the
// workbook path, the option bits, the selection and the header and footer
// texts, call ExportFile once. Tables follow each other down the sheet, two
// blank rows apart; a new sheet starts when fewer than 25 rows remain below
// the sheet's last row. Each table block is named in the workbook (its long
// name, the layer's initial, "_INC" for an incremental view and the class
// suffix "_ARR", "_EXH", "_MET" or "_REP"), its values again with "_Data".
//
// Names and texts longer than the book takes are cut to fit, never a
// reason to fail: a sheet name, a block's name (its table's long name gives
// way), a cell's text, and a header or footer (the book shortens it keeping
// its codes whole).
//
// Every failure is written as a line to the status writer and the file's
// export stops (or, for a table, the table); a workbook whose export failed
// after it was made is not saved. Failures the user must see at once (a
// header the book refuses, a file that cannot be written) also go to the
// message writer, which is the program's message box unless a caller that
// runs without a person (a script) sets its own.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CExhibitInterpolationHelper.h"
#include "CTableExporter.h"
#include "CUltWeightColumnMap.h"
#include "MessageBox.h"

class CLOGFONT;
class CDataObject;
class CExhibit;
class CMethod;
class CScalar;
class CStatistics;
class CWnd;

namespace qs::ss {
class Workbook;
}

class CExcelExporter : public CTableExporter {
public:
    // What the book's failures come as; the operation that made the call
    // catches it and reports.
    class BookError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // The classes of tables the exporter writes.
    enum class TableClass { None, Exhibit, Method, Report, Scalar, Array };

    explicit CExcelExporter(CWnd* owner = nullptr);
    ~CExcelExporter() override;

    // Where status lines go (the status window; unset: nowhere), and where
    // messages for the user go (unset: the program's message box).
    std::function<void(const QString& text)> m_statusWriter;
    std::function<void(const QString& text, UINT type)> m_messageWriter;
    // The print fields' expansion of one "&[Name]" (the text unchanged when
    // the field is unknown); unset: the fields this exporter knows itself.
    std::function<QString(const QString& field)> m_fieldExpander;
    // True while the main window shows: the failed definition of a name is
    // then also shown in a message box.
    bool m_bMainWindowVisible = false;
    // Told before each table (tables done, tables in all, the next one's
    // name), then again and again while the workbook is written (every
    // table done, an empty name); false stops the export: no workbook is
    // left and m_bCancelled is set.
    std::function<bool(int done, int total, const QString& table)> m_progress;
    bool m_bCancelled = false;

    int ExportFile() override;
    int SaveWorkbook() override;
    int ExportHeader() override;
    int ExportFooter() override;
    int WriteTitle(CFormula* table, QSID id, int width) override;
    int WriteLabels(CFormula* object, int calendar, QSID id) override;
    int WriteValues(CFormula* table, int calendar, QSID id, const QString& dataName) override;
    int WriteFootnote(CFormula* table, const QString& text) override;
    int WriteCellNotes(CFormula* table) override;
    int DefineRangeName(const QString& name, int row1, int col1, int row2, int col2) override;

    virtual void BuildHeaderFooterText(QString& text, bool header, const CLOGFONT& font);
    // A header or footer text with the print fields ("&[Page]", "&[Company
    // Name]", ...) as the spreadsheet's codes or their values.
    QString HeaderFieldsToCodes(const QString& text) const;
    virtual int SetCellFont(int row, int col, const CLOGFONT& font);
    virtual int ExportTables();
    virtual int ExportTable(CFormula* table, QSID id);
    virtual int ExportTableView(CFormula* table, QSID id, int calendar, int cumulative, int notes);
    virtual int WriteCell(int r, int c, CDataObject* table, int columns, int calendar);
    virtual int PutCell(int row, int col, double value, std::uint8_t attribute);
    virtual double ColumnSum(int fromRow, int col);
    virtual void MakeRangeName(QString& name, CFormula* table, QSID id, int cumulative);
    virtual void ReplaceAll(QString& text, const QString& token, const QString& replacement);
    virtual int WriteArray(CDataObject* table, int calendar, QSID id, const QString& dataName);
    virtual int WriteExhibit(CExhibit* exhibit, QSID id, unsigned short layer, const QString& dataName);
    virtual int WriteStatistics(CStatistics* statistics, const CDataObject* data);
    virtual int WriteDevelopmentFactors(CExhibit* exhibit);
    virtual int WriteSelectedHistory(CExhibit* exhibit);
    virtual int WriteMethod(CMethod* method, QSID id, const QString& dataName);
    virtual int WriteScalar(CScalar* scalar, const QString& dataName);
    // A null table takes the fixed-number format (factor rows of an exhibit).
    virtual int ApplyNumberFormat(int row1, int col1, int row2, int col2, const CFormula* table);
    virtual int WriteSummaryReport(CMethod* method, QSID id, const QString& dataName);
    virtual int WriteWeightColumn(int displayCol, int rows);
    virtual int CreateWorkbook();
    virtual void DestroyWorkbook();
    virtual int AddSheet();
    qs::ss::Workbook* GetBook() const { return m_pBook.get(); }
    virtual int WriteSelectedFactors(CExhibit* exhibit, unsigned short layer);
    virtual int WriteObjectRows(const QString& label, CDataObject* object);
    virtual int WriteInterpolation(CExhibit* exhibit, unsigned short layer);
    virtual int WriteInterpolatedAges(const CDataObject& ages);
    virtual bool IsInterpolating() const;

    // About the rows the table's block takes: a table starts on a new
    // sheet when it would not fit below the current row.
    int RowsNeeded(CFormula* table) const;
    // The sheet name for the next sheet of a project's workbook; false (with
    // the status line) for an empty project name.
    bool MakeSheetName(const QString& projectName, QString& name);
    static TableClass ClassOf(QSID id);
    // Data type 0 or 8, object type 1 or 2 and not a column vector.
    static bool IsCumulable(CFormula* table, QSID id);

    int m_nSheet = 1;
    int m_nRow = 1;

protected:
    void Status(const QString& text) const;
    void Message(const QString& text, UINT type) const;
    // Throws BookError for a status other than success.
    static void Check(int status);
    QString ProjectName() const;
    // The cell writers below take the current sheet of the book.
    void PutText(int row, int col, const QString& text);
    void PutNumber(int row, int col, double value);
    void Align(int row1, int col1, int row2, int col2, int horizontal, bool wrap, int vertical);
    // A label in column 1 in the headings font; false when the font failed.
    bool PutLabel(int row, const QString& text);
    // One row of an object's values from column 2 on with its number
    // format; returns the last column written (1 when none).
    int PutObjectRow(int row, CDataObject* object, int objectRow);
    // Every line of a cell note or footnote, as the book takes them.
    static QStringList SplitLongLine(const QString& line);
    void ReportLineRefused(const QString& tableName, const QString& line);

    CWnd* m_pOwner = nullptr;
    CUltWeightColumnMap m_ColumnMap;
    CExhibitInterpolationHelper m_Interpolation;
    std::unique_ptr<qs::ss::Workbook> m_pBook;
    QString m_strHeaderCode, m_strFooterCode;
    QString m_strCurrentTable;
    // While an exhibit is written: its factors, whose format the rows of
    // factors without a format of their own (the selections) take, as on
    // screen.
    const CFormula* m_pFactorFormat = nullptr;
};
