// The layout of one table block on the current sheet: title lines, labels,
// the values of each class of table, number formats, footnote and cell
// notes. Each writer starts at the exporter's current row and leaves it
// where the next part of the block goes.
#include "CExcelExporter.h"

#include <QColor>

#include <algorithm>
#include <cmath>

#include "CDataObject.h"
#include "CExhibit.h"
#include "CLOGFONT.h"
#include "CMethod.h"
#include "CProject.h"
#include "CScalar.h"
#include "CStatistics.h"
#include "CTailFactorAnalysis.h"
#include "CellKey.h"
#include "KernelIds.h"
#include "ObjectViewFormats.h"
#include "SpreadsheetTypes.h"
#include "Workbook.h"

using namespace qs::ss;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Compared by object type, data type and index, whatever the layer.
bool IsFixedTable(QSID id, int index) {
    return GetIDDOType(id) == 1 && GetIDDataType(id) == 0 && GetIDIndex(id) == index;
}

// Longest piece SplitLongLine cuts a note line into; a cut at the last space at or before this
// position is preferred, so pieces stay whole words where possible.
constexpr int kNoteLineLimit = 254;
// The book's own cell text limit; every title, label and note position passes through ClipText
// with it, and SplitLongLine uses it to decide whether a line is split at all.
constexpr int kMaxCellText = Workbook::kMaxCellText;
constexpr int kFitDecimals = 4;

// The number format was reported once in this run of the program.
bool g_numberFormatReported = false;

}  // namespace

// ---------------------------------------------------------------- cells

void CExcelExporter::PutText(int row, int col, const QString& text) { Check(m_pBook->SetText(row, col, text)); }

void CExcelExporter::PutNumber(int row, int col, double value) {
    // A value the book cannot hold (not finite) stays an empty cell.
    if (std::isfinite(value)) Check(m_pBook->SetNumber(row, col, value));
}

// Alignment acts on the book's current selection, so the rectangle is selected first; a status
// from either call passes through Check.
void CExcelExporter::Align(int row1, int col1, int row2, int col2, int horizontal, bool wrap, int vertical) {
    Check(m_pBook->SetSelection(row1, col1, row2, col2));
    Check(m_pBook->SetAlignment(horizontal, wrap, vertical));
}

// Always writes into column 1, the label column, clipped to the cell limit and in the project's
// headings font; the result reflects only whether the font was set.
bool CExcelExporter::PutLabel(int row, const QString& text) {
    CLOGFONT font{};
    m_pProject->GetHeadingsFont(font);
    PutText(row, 1, ClipText(text, kMaxCellText));
    return SetCellFont(row, 1, font) != 0;
}

// Returns 1 in every case; a cell with neither flag set also stays empty.
int CExcelExporter::PutCell(int row, int col, double value, std::uint8_t attribute) {
    // A blank cell and a cell without a value stay empty cells, so the
    // spreadsheet's arithmetic over the block keeps working.
    if (attribute & CDataObject::CF_BLANK) return 1;
    if (attribute & CDataObject::CF_VALUE) PutNumber(row, col, value);
    return 1;
}

// Sums column col from fromRow up to, but not including, the current row, so it covers exactly the
// rows just written; for example rows 10 to 14 written with m_nRow at 15 sums rows 10 to 14. Cells
// GetNumber cannot read as numbers add nothing.
double CExcelExporter::ColumnSum(int fromRow, int col) {
    double sum = 0.0;
    for (int r = fromRow; r < m_nRow; ++r) {
        double v = 0.0;
        if (m_pBook->GetNumber(r, col, v) == SS_OK) sum += v;
    }
    return sum;
}

// Exceptions are caught here and reported, so callers only see 0 or 1; the colour is always black
// whatever the log font holds.
int CExcelExporter::SetCellFont(int row, int col, const CLOGFONT& font) {
    try {
        Check(m_pBook->SetSelection(row, col, row, col));
        // Log-font height is taken as tenths of a point: a height of -100 gives 10 pt, and a zero
        // height falls back to 10 pt; weight 700 or more counts as bold.
        const int height = std::abs(font.m_lfHeight);
        Check(m_pBook->SetFont(QString::fromStdString(font.GetFace()), height > 0 ? height / 10.0 : 10.0,
                               font.m_lfWeight >= 700, font.m_lfItalic != 0, font.m_lfUnderline != 0,
                               font.m_lfStrikeOut != 0, QColor(Qt::black)));
    } catch (const std::exception& e) {
        Status(QStringLiteral("\r\n\t\tThe selected font could not be set."));
        Message(QString::fromLocal8Bit(e.what()), MB_ICONSTOP);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- title and labels

int CExcelExporter::WriteTitle(CFormula* table, QSID id, int width) {
    auto* data = dynamic_cast<CDataObject*>(table);
    QString first;
    // The first four input tables keep their plain names.
    const bool fixed = IsFixedTable(id, 1) || IsFixedTable(id, 2) || IsFixedTable(id, 3) || IsFixedTable(id, 4);
    // The prefix needs all three: a table that can be cumulated, viewed cumulative, and not one of
    // the first four inputs.
    if (IsCumulable(table, id) && data->IsViewedCumulative() && !fixed) first = QStringLiteral("Cumulative ");
    first += Q(table->GetIDLongName());
    std::string layerName;
    m_pProject->GetNameLayer(layerName, GetIDLayer(id));
    const CHDate asOf = m_pProject->GetAsOfDate();
    // An as-of date with no positive serial leaves the second line as just "As of ".
    const QString date = asOf.GetSerial() > 0 ? Q(asOf.Format(CHDate::GetLocale().shortDate)) : QString();
    const QString lines[3] = {first, QStringLiteral("As of ") + date, Q(layerName) + QStringLiteral(" Layer")};
    CLOGFONT font{};
    m_pProject->GetTitleFont(font);
    try {
        for (const QString& line : lines) {
            // Each of the three lines is centred across columns 1 to width, at least one column;
            // the loop advances m_nRow by three, and a failure returns 0 with m_nRow just past the
            // last line completed.
            Align(m_nRow, 1, m_nRow, std::max(1, width), SSH_CenterAcross, true, SSV_Center);
            PutText(m_nRow, 1, ClipText(line, kMaxCellText));
            SetCellFont(m_nRow, 1, font);
            ++m_nRow;
        }
    } catch (const std::exception&) {
        return 0;
    }
    return 1;
}

// Lays out a label frame: the corner caption and column labels on the current row, a blank row,
// then row labels starting two rows down in column 1. m_nRow is left on the first value row, not
// past the row labels, so the values writer fills the rows beside them.
int CExcelExporter::WriteLabels(CFormula* object, int calendar, QSID id) {
    QSStringArray rowLabels, colLabels;
    std::string corner;
    // Starting at 1 makes an object that is neither a data object nor a method count as a failure.
    QSSTATUS st = 1;
    auto* data = dynamic_cast<CDataObject*>(object);
    auto* method = dynamic_cast<CMethod*>(object);
    if (data != nullptr) {
        st = data->GetLabels(rowLabels, colLabels, corner);
    } else if (method != nullptr) {
        std::string title;
        QSStringArray exposure;
        st = method->GetLabels(rowLabels, colLabels, title);
        // For a method the corner caption comes from the project's exposure labels, and only after
        // the method's labels were read.
        if (st == 0) m_pProject->GetLabels(exposure, LBL_EXPOSURE, corner, -1);
    }
    if (st != 0) {
        Status(QStringLiteral("\r\n\t\tCannot get the Row/Col Labels."));
        return 0;
    }
    if (calendar) {
        // Calendar tables take column labels from the calendar periods, and the added "Total" row
        // label sits beside the column sums WriteArray writes under the values.
        m_pProject->GetLabels(colLabels, LBL_CALENDAR, corner, -1);
        rowLabels.push_back("Total");
    }
    if (IsFixedTable(id, 494) || IsFixedTable(id, 497)) {
        QSStringArray periods;
        std::string caption;
        m_pProject->GetLabels(periods, LBL_CALENDAR, caption, -1);
        // Tables 494 and 497 get the calendar periods appended after their own column labels in
        // reverse order, and their corner caption becomes "Calendar".
        colLabels.insert(colLabels.end(), periods.rbegin(), periods.rend());
        corner = "Calendar";
    }
    if (ClassOf(id) == TableClass::Exhibit && data != nullptr && data->IsDeveloped() && !rowLabels.empty()) {
        std::uint16_t rows = 0, cols = 0, last = 0;
        data->GetMaxRowsCols(rows, cols);
        // A developed exhibit whose last row holds one column loses that row's label, matching
        // WriteExhibit, which leaves that row out of the triangle.
        if (rows > 0 && data->GetNumColsInRow(rows - 1, last) == 0 && last == 1) rowLabels.pop_back();
    }

    CLOGFONT headings{};
    m_pProject->GetHeadingsFont(headings);
    QSID plain = id;
    SetIDLayer(plain, 0);
    // The map is cleared so a previous table's settings never carry over; it is attached with the
    // layer-0 id and the real layer passed separately, and if either step fails nothing is
    // written.
    m_ColumnMap.Clear();
    if (!m_ColumnMap.Attach(m_pProject, plain, GetIDLayer(id)) || !m_ColumnMap.Load()) return 0;
    QStringList columns;
    for (const std::string& label : colLabels) columns << Q(label);
    // For a summary report the column map supplies the column labels in place of the ones taken
    // from the table.
    if (m_ColumnMap.IsSummaryReport()) m_ColumnMap.GetColumnLabel(columns);
    const int labelRow = m_nRow;
    try {
        Align(labelRow, 1, labelRow, 1, SSH_Center, true, SSV_Center);
        PutText(labelRow, 1, ClipText(Q(corner), kMaxCellText));
        SetCellFont(labelRow, 1, headings);
        for (int c = 0; c < int(columns.size()); ++c) {
            QString text = columns[c];
            // Carriage returns are dropped and the text trimmed, so a multi-line label wraps only
            // at its line feeds.
            text.remove(u'\r');
            Align(labelRow, c + 2, labelRow, c + 2, SSH_Center, true, SSV_Bottom);
            PutText(labelRow, c + 2, ClipText(text.trimmed(), kMaxCellText));
            SetCellFont(labelRow, c + 2, headings);
        }
        // A blank line between the labels and the values.
        Align(labelRow + 1, 1, labelRow + 1, int(columns.size()) + 1, SSH_CenterAcross, true, SSV_Center);
        // Row labels are then written at m_nRow plus r without moving m_nRow.
        m_nRow = labelRow + 2;
        for (int r = 0; r < int(rowLabels.size()); ++r) {
            Align(m_nRow + r, 1, m_nRow + r, 1, SSH_Center, true, SSV_Bottom);
            PutText(m_nRow + r, 1, ClipText(Q(rowLabels[r]), kMaxCellText));
            SetCellFont(m_nRow + r, 1, headings);
        }
    } catch (const std::exception&) {
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- values

int CExcelExporter::WriteValues(CFormula* table, int calendar, QSID id, const QString& dataName) {
    try {
        // The class comes from the id, but the object must also be of the matching type; otherwise
        // the switch falls through and 0 is returned. Methods and reports share one writer, and
        // any exception from a writer gives 0.
        switch (ClassOf(id)) {
        case TableClass::Scalar:
            if (auto* scalar = dynamic_cast<CScalar*>(table)) return WriteScalar(scalar, dataName);
            break;
        case TableClass::Array:
            if (auto* data = dynamic_cast<CDataObject*>(table)) return WriteArray(data, calendar, id, dataName);
            break;
        case TableClass::Exhibit:
            if (auto* exhibit = dynamic_cast<CExhibit*>(table)) return WriteExhibit(exhibit, id, GetIDLayer(id), dataName);
            break;
        case TableClass::Method:
        case TableClass::Report:
            if (auto* method = dynamic_cast<CMethod*>(table)) return WriteMethod(method, id, dataName);
            break;
        case TableClass::None: break;
        }
    } catch (const std::exception&) {
        return 0;
    }
    return 0;
}

// Writes table cell (r, c) on the current row at sheet column c + 2, since column 1 holds the row
// labels.
int CExcelExporter::WriteCell(int r, int c, CDataObject* table, int columns, int calendar) {
    double value = 0.0;
    std::uint8_t attribute = 0;
    if (table->GetAt(r, c, value, attribute) != 0) {
        Status(QStringLiteral("\r\n\t\tCannot get val/attrib for the table"));
        return 0;
    }
    int col = c;
    if (calendar) {
        // Calendar periods: every row ends in the last column.
        std::uint16_t inRow = 0;
        table->GetNumColsInRow(std::uint16_t(r), inRow);
        // Example: with 5 columns and 3 cells in this row, the offset is 2, so cells 0 to 2 land
        // in sheet columns 4 to 6, and 6 is columns + 1.
        col += columns - inRow;
    }
    return PutCell(m_nRow, col + 2, value, attribute);
}

int CExcelExporter::WriteArray(CDataObject* table, int calendar, QSID, const QString& dataName) {
    // An uninitialized table fails before any row is touched.
    if (!table->IsInitialized()) {
        Status(QStringLiteral("\r\n\t\tThe selected table does not have valid data."));
        return 0;
    }
    std::uint16_t rows = 0, columns = 0;
    if (table->GetMaxRowsCols(rows, columns) != 0) {
        Status(QStringLiteral("\r\n\t\tCannot determine the number of Row/Cols for the table."));
        return 0;
    }
    const int start = m_nRow;
    for (int r = 0; r < rows; ++r) {
        std::uint16_t inRow = 0;
        table->GetNumColsInRow(std::uint16_t(r), inRow);
        for (int c = 0; c < inRow; ++c)
            if (!WriteCell(r, c, table, columns, calendar)) return 0;
        ++m_nRow;
    }
    int last = m_nRow - 1;
    if (calendar) {
        // The sum row goes on m_nRow under the values, for sheet columns 2 to columns + 1, and
        // m_nRow is not advanced past it here.
        for (int col = 2; col <= columns + 1; ++col) PutNumber(m_nRow, col, ColumnSum(start, col));
        last = m_nRow;
    }
    // A table with no rows or no columns gets neither a range name nor a number format, and still
    // counts as success.
    if (last < start || columns == 0) return 1;
    // With a calendar the named range and format include the sum row.
    DefineRangeName(dataName, start, 2, last, columns + 1);
    return ApplyNumberFormat(start, 2, last, columns + 1, table);
}

int CExcelExporter::WriteScalar(CScalar* scalar, const QString& dataName) {
    if (!scalar->IsInitialized()) {
        Status(QStringLiteral("\r\n\t\tThe table does not have valid data."));
        return 0;
    }
    // A blank scalar writes nothing and leaves m_nRow where it was.
    if (scalar->IsScalarBlank()) return 1;
    double value = 0.0;
    scalar->GetValue(value);
    // Fixed is tested first, so a fixed scalar that is also currency reads "(Fixed Number)"; a
    // scalar with none of the three flags reads the same.
    const QString type = scalar->IsFixed()     ? QStringLiteral("(Fixed Number)")
                         : scalar->IsCurrency() ? QStringLiteral("(Currency)")
                         : scalar->IsPercent()  ? QStringLiteral("(Percent)")
                                                : QStringLiteral("(Fixed Number)");
    PutText(m_nRow, 1, type);
    PutNumber(m_nRow, 2, value);
    // The format result is returned, but the range name and the row advance happen whether or not
    // it succeeded.
    const int ok = ApplyNumberFormat(m_nRow, 2, m_nRow, 2, scalar);
    DefineRangeName(dataName, m_nRow, 2, m_nRow, 2);
    ++m_nRow;
    return ok;
}

// ---------------------------------------------------------------- methods and reports

int CExcelExporter::WriteMethod(CMethod* method, QSID id, const QString& dataName) {
    // WriteLabels loaded the column map for this table.
    if (m_ColumnMap.IsSummaryReport() && m_ColumnMap.IsActive()) return WriteSummaryReport(method, id, dataName);
    // Passing 0 as the id turns column mapping off, so display column d is data object d.
    return WriteSummaryReport(method, 0, dataName);
}

// A method's columns side by side; a summary report that shows weights
// (id not 0 and the column map active) has a weight column beside each
// weighted ultimate. Then the totals, averages and fits under the columns
// that have them.
int CExcelExporter::WriteSummaryReport(CMethod* method, QSID id, const QString& dataName) {
    // Mapping needs both a nonzero id and an active map.
    const bool mapped = id != 0 && m_ColumnMap.IsActive();
    const int dataCols = method->GetNumDataObjects();
    // Example: 4 data objects with 2 weighted ultimates give 6 display columns.
    const int displayCols = mapped ? dataCols + m_ColumnMap.GetNumWeighted() : dataCols;
    int rows = 0;
    // Data objects are numbered from 1; the block's height is the longest object, and objects that
    // cannot report a size are left out of it.
    for (int k = 1; k <= dataCols; ++k) {
        std::uint16_t r = 0, c = 0;
        if (method->GetDataObject(k) != nullptr && method->GetDataObject(k)->GetMaxRowsCols(r, c) == 0)
            rows = std::max<int>(rows, r);
    }
    const int start = m_nRow;
    // Maps each display column to its data object; weight columns and slot 0 keep 0, which the
    // summary rows skip.
    std::vector<int> dataColOf(displayCols + 1, 0);
    for (int d = 1; d <= displayCols; ++d) {
        bool weight = false;
        const int k = mapped ? m_ColumnMap.DisplayToDataColumn(d, weight) : d;
        if (weight) {
            // A weight column gets values only: no number format and no data object for the
            // summaries.
            WriteWeightColumn(d, rows);
            continue;
        }
        dataColOf[d] = k;
        CDataObject* column = method->GetDataObject(k);
        if (column == nullptr) continue;
        std::uint16_t r = 0, c = 0;
        column->GetMaxRowsCols(r, c);
        // Only column 0 of each data object is read; each object becomes one sheet column at d +
        // 1.
        for (int row = 0; row < r; ++row) {
            double value = 0.0;
            std::uint8_t attribute = 0;
            if (column->GetAt(row, 0, value, attribute) == 0) PutCell(start + row, d + 1, value, attribute);
        }
        if (r > 0) ApplyNumberFormat(start, d + 1, start + r - 1, d + 1, column);
    }
    // m_nRow moves past the longest column, so shorter columns leave empty cells below them.
    m_nRow = start + rows;
    const int lastData = m_nRow - 1;

    // Summaries: one value per column that has it, in the column's format.
    using Getter = QSSTATUS (CMethod::*)(std::vector<const double*>&) const;
    // A getter that fails skips its section entirely, with no blank row. Otherwise one blank row,
    // an optional heading row, then a row per title; each column's array is indexed by title, so
    // for the linear fit values[k - 1][0], [1] and [2] go to the Slope, Intercept and R Squared
    // rows.
    const auto summaryRows = [&](Getter get, const QString& heading, const std::vector<QString>& titles) {
        std::vector<const double*> values;
        if ((method->*get)(values) != 0) return;
        ++m_nRow;
        if (!heading.isEmpty()) PutLabel(m_nRow++, heading);
        const int firstRow = m_nRow;
        for (int t = 0; t < int(titles.size()); ++t) {
            PutLabel(m_nRow, titles[t]);
            for (int d = 1; d <= displayCols; ++d) {
                const int k = dataColOf[d];
                if (k < 1 || k > int(values.size()) || values[k - 1] == nullptr) continue;
                PutNumber(m_nRow, d + 1, values[k - 1][t]);
                // Single-title rows such as totals and averages take each column's own format;
                // multi-title fits get one project-default plain format over the whole block
                // afterwards.
                if (titles.size() == 1) ApplyNumberFormat(m_nRow, d + 1, m_nRow, d + 1, method->GetDataObject(k));
            }
            ++m_nRow;
        }
        if (titles.size() > 1 && displayCols > 0) ApplyNumberFormat(firstRow, 2, m_nRow - 1, displayCols + 1, nullptr);
    };
    if (method->HasTotals())
        summaryRows(&CMethod::GetTotals, QString(), {QString::fromStdString(method->GetTotalRowLabel())});
    if (method->HasAverages()) summaryRows(&CMethod::GetAverages, QString(), {QStringLiteral("Average")});
    if (method->HasLTrends())
        summaryRows(&CMethod::GetLTrends, QStringLiteral("Linear Fit:"),
                    {QStringLiteral("Slope"), QStringLiteral("Intercept"), QStringLiteral("R Squared")});
    if (method->HasExpCurves())
        summaryRows(&CMethod::GetExpCurves, QStringLiteral("Exponential Fit:"),
                    {QStringLiteral("Trend (%)"), QStringLiteral("Intercept"), QStringLiteral("R Squared")});
    // The named range covers the data rows only, not the summaries under them.
    if (lastData >= start && displayCols > 0) DefineRangeName(dataName, start, 2, lastData, displayCols + 1);
    return 1;
}

int CExcelExporter::WriteWeightColumn(int displayCol, int rows) {
    CDataObject weights;
    // The temporary column has at least one row even when rows is 0, and is filled by the column
    // map for this display column.
    weights.SetShape(std::uint16_t(std::max(rows, 1)), 1, CDataObject::VT_COLUMN);
    if (!m_ColumnMap.FillWeights(displayCol, rows, &weights)) return 0;
    for (int r = 0; r < rows; ++r) {
        double value = 0.0;
        std::uint8_t attribute = 0;
        // Values go from the current row down, in sheet column displayCol + 1, beside the data
        // columns written from the same start row.
        if (weights.GetAt(r, 0, value, attribute) == 0) PutCell(m_nRow + r, displayCol + 1, value, attribute);
    }
    return 1;
}

// ---------------------------------------------------------------- number formats

int CExcelExporter::ApplyNumberFormat(int row1, int col1, int row2, int col2, const CFormula* table) {
    std::string symbol, negative;
    int position = 0, leading = 0, red = 0, useThousands = 0;
    char thousands = ',', decimal = '.';
    m_pProject->GetCurrencySymbol(symbol, position);
    m_pProject->GetNegSymbol(negative, leading, red);
    m_pProject->GetThousDecSymbol(thousands, decimal, useThousands);
    short decimals = 0;
    // Decimals come from the table, or from the project when no table is given.
    if (table != nullptr) table->GetDecimals(decimals);
    else m_pProject->GetDecimals(decimals);
    // Style 0 when no negative symbol is set, 1 when it leads, 2 otherwise.
    const int negativeStyle = negative.empty() ? 0 : (leading != 0 ? 1 : 2);
    const bool before = position != 0;
    const bool grouped = useThousands != 0;
    const QString sym = Q(symbol);
    // A fixed table is never currency or percent, and a null table always gets the plain number
    // code.
    const bool currency = table != nullptr && !table->IsFixed() && table->IsCurrency();
    const bool percent = table != nullptr && !table->IsFixed() && table->IsPercent();
    QString code = currency  ? qs::views::AccountingFormatCode(negativeStyle, before, grouped, decimals, sym)
                   : percent ? qs::views::PercentFormatCode(negativeStyle, grouped, decimals)
                             : qs::views::NumberFormatCode(negativeStyle, grouped, decimals);
    CLOGFONT font{};
    m_pProject->GetDataFont(font);
    try {
        Check(m_pBook->SetSelection(row1, col1, row2, col2));
        Check(m_pBook->SetNumberFormat(code));
        const int height = std::abs(font.m_lfHeight);
        // Italic, underline and strike-out are always cleared over the rectangle, so any
        // strike-out must be set after this call, as WriteExhibit does for outliers.
        Check(m_pBook->SetFont(QString::fromStdString(font.GetFace()), height > 0 ? height / 10.0 : 10.0,
                               font.m_lfWeight >= 700, false, false, false, QColor(Qt::black)));
        // Only the first row of a block shows the currency symbol; the rows
        // below keep its room with padding. Percents keep their sign in
        // every row: a spreadsheet scales by 100 only for the sign, so a
        // padded sign would show 70% as 0.7.
        if (row2 > row1 && currency) {
            // The code is rebuilt with an empty symbol and its empty quoted symbol replaced by the
            // padded form, so lower rows line up under the first.
            const QString rest = qs::views::AccountingFormatCode(negativeStyle, before, grouped, decimals, QString())
                                     .replace(QStringLiteral("\"\""), qs::views::PaddedSymbol(sym));
            Check(m_pBook->SetSelection(row1 + 1, col1, row2, col2));
            Check(m_pBook->SetNumberFormat(rest));
        }
    } catch (const std::exception&) {
        return 0;
    }
    // Reported only after the book accepted the format.
    if (!g_numberFormatReported) {
        g_numberFormatReported = true;
        Status(QStringLiteral("\r\nThe number format used is %1.").arg(code));
    }
    return 1;
}

// ---------------------------------------------------------------- exhibits

bool CExcelExporter::IsInterpolating() const { return m_pProject != nullptr && m_pProject->GetInterpolateFlag() != 0; }

// A null object counts as success with nothing written; rows after the first get an empty label
// cell, still in the headings font.
int CExcelExporter::WriteObjectRows(const QString& label, CDataObject* object) {
    if (object == nullptr) return 1;
    std::uint16_t rows = 0, cols = 0;
    object->GetMaxRowsCols(rows, cols);
    for (int r = 0; r < rows; ++r) {
        PutLabel(m_nRow, r == 0 ? label : QString());
        PutObjectRow(m_nRow, object, r);
        ++m_nRow;
    }
    return 1;
}

// Returns the last sheet column used, inRow + 1, or 1 when the row cannot be read.
int CExcelExporter::PutObjectRow(int row, CDataObject* object, int objectRow) {
    std::uint16_t inRow = 0;
    if (object->GetNumColsInRow(std::uint16_t(objectRow), inRow) != 0) return 1;
    for (int c = 0; c < inRow; ++c) {
        double value = 0.0;
        std::uint8_t attribute = 0;
        if (object->GetAt(objectRow, c, value, attribute) == 0) PutCell(row, c + 2, value, attribute);
    }
    const bool ownFormat = object->IsFixed() || object->IsCurrency() || object->IsPercent();
    // An object with its own fixed, currency or percent setting keeps it; otherwise it takes the
    // factor triangle's format while WriteExhibit has one set, and its own format outside it.
    const CFormula* format = ownFormat || m_pFactorFormat == nullptr ? object : m_pFactorFormat;
    if (inRow > 0) ApplyNumberFormat(row, 2, row, inRow + 1, format);
    return inRow + 1;
}

int CExcelExporter::WriteStatistics(CStatistics* statistics, const CDataObject* data) {
    unsigned short count = 0, cols = 0;
    statistics->GetNumStats(count);
    statistics->GetMaxCols(cols);
    std::vector<CStatistics::Record> defs;
    int excludePrior = 0, abbreviate = 0;
    m_pProject->GetStatsDefs(defs, excludePrior, abbreviate);
    for (unsigned short s = 0; s < count; ++s) {
        std::string name;
        // The project's abbreviate setting chooses the short or long form of each name.
        statistics->GetStatName(s, name, abbreviate);
        const int first = m_nRow;
        PutLabel(m_nRow, Q(name));
        unsigned short statRows = 0;
        statistics->GetNumRows(s, statRows);
        for (unsigned short i = 0; i < statRows; ++i) {
            std::string title;
            statistics->GetRowTitle(s, i, title);
            // An untitled single row stands on the name's row.
            if (!(statRows == 1 && title.empty())) PutLabel(++m_nRow, Q(title));
            for (unsigned short c = 0; c < cols; ++c) {
                double value = 0.0;
                char flag = 0;
                if (statistics->GetAt(s, i, c, value, flag) == 0)
                    PutCell(m_nRow, c + 2, value, flag == 0 ? CDataObject::CF_VALUE : CDataObject::CF_BLANK);
            }
        }
        if (cols > 0) {
            const bool fit = statistics->IsStatLTrend(s) || statistics->IsStatExpCurve(s);
            // Fits use the project's default plain format, other statistics the format of the
            // factor triangle passed in.
            ApplyNumberFormat(first, 2, m_nRow, cols + 1, fit ? nullptr : data);
        }
        ++m_nRow;
    }
    return 1;
}

int CExcelExporter::WriteDevelopmentFactors(CExhibit* exhibit) {
    std::vector<CDataObject*> rows;
    // Missing or unreadable factors are not an error; nothing is written, not even the blank row.
    if (!exhibit->HasDFs() || exhibit->GetDFs(rows) != 0 || rows.empty()) return 1;
    ++m_nRow;
    for (CDataObject* row : rows) WriteObjectRows(Q(row->GetIDName(-1)), row);
    return 1;
}

int CExcelExporter::WriteSelectedHistory(CExhibit* exhibit) {
    int show = 0;
    m_pProject->GetExhibitShowSelHist(show);
    std::vector<CDataObject*> history;
    if (!show || !exhibit->HasSelHist() || exhibit->GetSelHist(history) != 0 || history.empty()) return 1;
    unsigned short shown = 0;
    m_pProject->GetExhibitViewSelHistCount(shown);
    // A count of 0 shows every history; otherwise the list is cut to its first entries, for
    // example 5 histories with a count of 3 keep the first 3.
    if (shown > 0 && history.size() > shown) history.resize(shown);
    ++m_nRow;
    for (CDataObject* row : history) WriteObjectRows(Q(row->GetIDName(-1)), row);
    return 1;
}

int CExcelExporter::WriteSelectedFactors(CExhibit* exhibit, unsigned short layer) {
    (void)layer;
    int showSDF = 0, showCum = 0, showRatio = 0, showBlank = 0;
    m_pProject->GetExhibitShowSDF(showSDF);
    m_pProject->GetExhibitShowCumSDF(showCum);
    m_pProject->GetExhibitShowRatioSDF(showRatio);
    m_pProject->GetExhibitShowBlankSDF(showBlank);
    CDataObject* sdf = nullptr;
    if (!exhibit->HasSDF() || exhibit->GetSDFObject(sdf) != 0 || sdf == nullptr) return 1;
    // Notes are written at the current row, so they appear above the selected rows, and a failure
    // only warns.
    if (m_nOptions & kCellNotes) {
        if (!WriteCellNotes(sdf)) Message(QStringLiteral(" Cell notes could not be exported. \n"), MB_ICONSTOP);
    }
    ++m_nRow;
    if (showSDF) WriteObjectRows(QStringLiteral("Selected"), sdf);
    CTailFactorAnalysis* crx = nullptr;
    // Tail-factor curves are written whether or not the selected row is shown, one row per enabled
    // curve taken from the curve's own row of the curve object.
    if (exhibit->GetCRXObject(crx) == 0 && crx != nullptr) {
        std::unique_ptr<CDataObject> curves = crx->GetCRXDO();
        std::vector<CStatistics::Record> defs;
        int excludePrior = 0, abbreviate = 0;
        m_pProject->GetStatsDefs(defs, excludePrior, abbreviate);
        for (int curve = 0; curve < CTailFactorAnalysis::kNumCurves && curves; ++curve) {
            if (!crx->IsCurveEnabled(curve)) continue;
            PutLabel(m_nRow, Q(crx->GetCurveName(curve, abbreviate)));
            PutObjectRow(m_nRow, curves.get(), curve);
            ++m_nRow;
        }
    }
    if (showBlank) {
        std::uint16_t rows = 0, cols = 0;
        sdf->GetMaxRowsCols(rows, cols);
        // A row of underline placeholders, one per column of the selected factors.
        for (int c = 0; c < cols; ++c) PutText(m_nRow, c + 2, QStringLiteral("______"));
        ++m_nRow;
    }
    CDataObject* cumulative = nullptr;
    CDataObject* ratio = nullptr;
    // A getter that fails leaves its row set out without any message.
    if (showCum && exhibit->GetCumSDFObject(cumulative) == 0) WriteObjectRows(QStringLiteral("Cumulative"), cumulative);
    if (showRatio && exhibit->GetRatioSDFObject(ratio) == 0) WriteObjectRows(QStringLiteral("Ratio to Ultimate"), ratio);
    return 1;
}

// Only the first row of the ages is read, and cells without a value are skipped, so the labels
// close up; ages 12, 24 and 36 give "12-24", "24-36" and "36-Ult".
int CExcelExporter::WriteInterpolatedAges(const CDataObject& ages) {
    PutLabel(m_nRow, QStringLiteral("Interpolated Ages"));
    CLOGFONT headings{};
    m_pProject->GetHeadingsFont(headings);
    std::uint16_t rows = 0, cols = 0;
    ages.GetMaxRowsCols(rows, cols);
    std::vector<double> values;
    for (int c = 0; c < cols; ++c) {
        double v = 0.0;
        std::uint8_t f = 0;
        if (ages.GetAt(0, c, v, f) == 0 && (f & CDataObject::CF_VALUE)) values.push_back(v);
    }
    // Each interpolated factor runs from its age to the next; the last is
    // the tail.
    for (int i = 0; i < int(values.size()); ++i) {
        const QString label = QStringLiteral("%1-%2").arg(values[i]).arg(
            i + 1 < int(values.size()) ? QString::number(values[i + 1]) : QStringLiteral("Ult"));
        Align(m_nRow, i + 2, m_nRow, i + 2, SSH_Right, false, SSV_Bottom);
        PutText(m_nRow, i + 2, label);
        SetCellFont(m_nRow, i + 2, headings);
    }
    ++m_nRow;
    return 1;
}

int CExcelExporter::WriteInterpolation(CExhibit* exhibit, unsigned short layer) {
    CDataObject* current = nullptr;
    CDataObject* wanted = nullptr;
    m_pProject->GetCurrentPeriods(current, layer);
    // Both period objects are owned here and deleted on return; the current periods are taken
    // before the early return so they are freed on every path.
    std::unique_ptr<CDataObject> currentOwned(current);
    if (m_pProject->GetInterpolatePeriods(wanted, layer) != 0 || wanted == nullptr) return 1;
    std::unique_ptr<CDataObject> wantedOwned(wanted);
    CDataObject* sdf = nullptr;
    CDataObject* cumulative = nullptr;
    CDataObject* ratio = nullptr;
    if (exhibit->GetSDFObject(sdf) != 0 || exhibit->GetCumSDFObject(cumulative) != 0 ||
        exhibit->GetRatioSDFObject(ratio) != 0)
        return 1;
    ++m_nRow;
    WriteInterpolatedAges(*wanted);
    // Results are written only when the helper accepts the project and inputs and the
    // interpolation succeeds; an item without a result keeps just its label.
    if (m_Interpolation.SetProject(m_pProject) &&
        m_Interpolation.SetInput(sdf, cumulative, ratio, sdf, current, wanted) && m_Interpolation.Interpolate()) {
        for (const auto& item : m_Interpolation.GetItems()) {
            PutLabel(m_nRow, CExhibitInterpolationHelper::GetItemLabel(item));
            if (item.result) PutObjectRow(m_nRow, item.result.get(), 0);
            ++m_nRow;
        }
    }
    // The selections in their interpolated form.
    CDataObject* interpolated = nullptr;
    // The interpolated selections are optional; without them the block ends after the
    // interpolation results.
    if (!exhibit->HasInterpolateSDF() || exhibit->GetInterpolateSDFObject(interpolated) != 0) return 1;
    int showSDF = 0, showCum = 0, showRatio = 0;
    m_pProject->GetExhibitShowSDF(showSDF);
    m_pProject->GetExhibitShowCumSDF(showCum);
    m_pProject->GetExhibitShowRatioSDF(showRatio);
    if (m_nOptions & kCellNotes) {
        // As with the plain selections, notes come before the rows and a failure only warns.
        if (!WriteCellNotes(interpolated)) Message(QStringLiteral(" Cell notes could not be exported. \n"), MB_ICONSTOP);
    }
    ++m_nRow;
    if (showSDF) WriteObjectRows(QStringLiteral("Selected Interpolated"), interpolated);
    CDataObject* icum = nullptr;
    CDataObject* iratio = nullptr;
    if (showCum && exhibit->GetInterpolateCumSDFObject(icum) == 0)
        WriteObjectRows(QStringLiteral("Cumulative Interpolated"), icum);
    if (showRatio && exhibit->GetInterpolateRatioSDFObject(iratio) == 0)
        WriteObjectRows(QStringLiteral("Ratio to Ultimate Interpolated"), iratio);
    return 1;
}

int CExcelExporter::WriteExhibit(CExhibit* exhibit, QSID, unsigned short layer, const QString& dataName) {
    CDataObject* factors = nullptr;
    // The triangle is required; without it the exhibit fails with nothing written.
    if (exhibit->GetFactorTriangle(factors) != 0 || factors == nullptr) {
        Status(QStringLiteral("\r\n\t\tThe selected table does not have valid data."));
        return 0;
    }
    std::uint16_t rows = 0, cols = 0;
    factors->GetMaxRowsCols(rows, cols);
    if (factors->IsDeveloped() && rows > 0) {
        std::uint16_t last = 0;
        // A developed triangle whose last row has one column drops that row, matching WriteLabels.
        if (factors->GetNumColsInRow(rows - 1, last) == 0 && last == 1) --rows;
    }
    const int start = m_nRow;
    struct FactorFormat {
        const CFormula*& format;
        ~FactorFormat() { format = nullptr; }
    } factorFormat{m_pFactorFormat = factors};
    // The factor triangle; a factor that cannot be read is left out.
    for (int r = 0; r < rows; ++r) {
        std::uint16_t inRow = 0;
        factors->GetNumColsInRow(std::uint16_t(r), inRow);
        for (int c = 0; c < inRow; ++c) {
            double value = 0.0;
            std::uint8_t attribute = 0;
            if (factors->GetAt(r, c, value, attribute) == 0) PutCell(start + r, c + 2, value, attribute);
        }
    }
    // The format is applied from column 1, the label column, across to the triangle's last column.
    if (rows > 0) ApplyNumberFormat(start, 1, start + rows - 1, cols + 1, factors);
    m_nRow = start + rows;

    // Excluded factors are struck out.
    CDataObject* outliers = nullptr;
    if (exhibit->HasStatistics() && exhibit->GetOutliersObject(outliers) == 0 && outliers != nullptr) {
        CLOGFONT data{};
        m_pProject->GetDataFont(data);
        data.m_lfStrikeOut = 1;
        // Any weight above normal is raised to full bold; the strike-out must follow
        // ApplyNumberFormat, which clears it.
        if (data.m_lfWeight > 400) data.m_lfWeight = 700;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (outliers->LocationIsValid(r, c) && outliers->IsCellAvail(r, c)) SetCellFont(start + r, c + 2, data);
        // Outlier notes are written after the statistics' blank row check and their result is not
        // reported.
        if (m_nOptions & kCellNotes) WriteCellNotes(outliers);
    }
    CStatistics* statistics = nullptr;
    if (exhibit->HasStatistics() && exhibit->GetStatistics(statistics) == 0 && statistics != nullptr) {
        ++m_nRow;
        WriteStatistics(statistics, factors);
    }
    WriteDevelopmentFactors(exhibit);
    WriteSelectedHistory(exhibit);
    WriteSelectedFactors(exhibit, layer);
    if (IsInterpolating()) WriteInterpolation(exhibit, layer);
    // The range runs from the first triangle row to the last row written, at least one row, across
    // the triangle's columns only.
    DefineRangeName(dataName, start, 2, std::max(start, m_nRow - 1), cols + 1);
    return 1;
}

// ---------------------------------------------------------------- footnote and cell notes

QStringList CExcelExporter::SplitLongLine(const QString& line) {
    // Lines shorter than the cell limit come back unchanged; longer ones are cut into pieces of at
    // most kNoteLineLimit characters.
    if (line.size() < kMaxCellText) return {line};
    QStringList parts;
    QString rest = line;
    while (rest.size() > kNoteLineLimit) {
        // Searching backwards from position kNoteLineLimit keeps each piece at or under the limit;
        // with no space, or one only at the start, the cut is made at the limit.
        qsizetype cut = rest.lastIndexOf(u' ', kNoteLineLimit);
        if (cut <= 0) cut = kNoteLineLimit;
        parts << rest.left(cut);
        // The remainder is trimmed, so the space at a cut starts no piece.
        rest = rest.mid(cut).trimmed();
    }
    if (!rest.isEmpty()) parts << rest;
    return parts;
}

void CExcelExporter::ReportLineRefused(const QString& tableName, const QString& line) {
    Status(QStringLiteral("\nError !!!Could not export the table footnote for the table [%1]. Length of footnote is "
                          "[%2]. It is longer than maximum allowed 255 characters")
               .arg(tableName)
               .arg(line.size()));
    Status(QString(84, u'_'));
}

// Each non-empty line goes on its own row in column 1, starting one row below the current one;
// blank lines leave no empty rows, and a refused line is reported while the rest still follow.
int CExcelExporter::WriteFootnote(CFormula* table, const QString& text) {
    QString body = text;
    body.remove(u'\r');
    for (const QString& line : body.split(u'\n')) {
        if (line.isEmpty()) continue;
        ++m_nRow;
        try {
            Align(m_nRow, 1, m_nRow, 1, SSH_Left, false, SSV_Center);
            PutText(m_nRow, 1, line);
        } catch (const std::exception&) {
            ReportLineRefused(Q(table->GetIDLongName()), line);
        }
    }
    return 1;
}

int CExcelExporter::WriteCellNotes(CFormula* table) {
    auto* data = dynamic_cast<CDataObject*>(table);
    // Only data objects carry notes; anything else returns 0.
    if (data == nullptr) return 0;
    QSStringArray rowLabels, colLabels;
    std::string corner;
    if (data->GetLabels(rowLabels, colLabels, corner) != 0) return 0;
    bool first = true;
    for (const auto& [key, raw] : data->GetNotes()) {
        QString note = Q(raw).trimmed();
        note.remove(u'\r');
        if (note.isEmpty()) continue;
        const CellKey cell = CellKey::FromPacked(key);
        try {
            // The heading is written once, before the first non-empty note, so a table with no
            // such notes writes nothing.
            if (first) {
                first = false;
                ++m_nRow;
                CLOGFONT arial{};
                // A height of 100 becomes 10 pt through SetCellFont, and weight 700 makes it bold.
                arial.m_lfHeight = 100;
                arial.m_lfWeight = 700;
                arial.m_lfItalic = 1;
                arial.SetFace("Arial");
                PutText(m_nRow, 1, QStringLiteral("Cell Notes:"));
                SetCellFont(m_nRow, 1, arial);
            }
            ++m_nRow;
            // Positions beyond the labels fall back to 1-based numbers: row 3 with only 2 row
            // labels shows "4".
            const QString rowLabel = cell.row < int(rowLabels.size()) ? Q(rowLabels[cell.row]) : QString::number(cell.row + 1);
            const QString colLabel = cell.col < int(colLabels.size()) ? Q(colLabels[cell.col]) : QString::number(cell.col + 1);
            PutText(m_nRow, 1, ClipText(rowLabel + u':' + colLabel, kMaxCellText));
        } catch (const std::exception&) {
            return 0;
        }
        bool firstLine = true;
        for (const QString& line : note.split(u'\n'))
            for (const QString& piece : SplitLongLine(line)) {
                // The first piece shares the row with the position label; each later piece or line
                // takes the next row in column 2.
                if (!firstLine) ++m_nRow;
                firstLine = false;
                try {
                    PutText(m_nRow, 2, piece);
                } catch (const std::exception&) {
                    ReportLineRefused(Q(table->GetIDLongName()), piece);
                }
            }
    }
    return 1;
}
