// The workbook, its sheets and the flow of one table; the layout of a table
// block is in CExcelTableLayout.cpp.
#include "CExcelExporter.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

#include "CDataObject.h"
#include "CExhibit.h"
#include "CLOGFONT.h"
#include "CMethod.h"
#include "CProject.h"
#include "CScalar.h"
#include "KernelIds.h"
#include "SpreadsheetTypes.h"
#include "Workbook.h"

using qs::ss::Workbook;

namespace {

// A new sheet starts when fewer rows than this remain below the last row.
constexpr int kRowsKeptFree = 25;
// ExportTables compares the current row against this bound: a table moves to a new sheet when the
// row plus kRowsKeptFree, or plus the table's RowsNeeded estimate, reaches it.
constexpr int kLastSheetRow = 16384;
// MakeSheetName subtracts the "_N" suffix first: with m_nSheet at 12, the base keeps 31 - 3 = 28
// characters.
constexpr int kMaxSheetName = 31;
// A block's name, its values' (the name and "_Data") and the "A_" a name
// that starts with a digit takes must fit the book's names (names are plain
// ASCII when they are defined: a character a byte).
constexpr int kMaxRangeName = Workbook::kMaxNameBytes - 5 - 2;
// DefineRangeName cuts the caught exception's text to this many characters before it goes to the
// status lines and the message box.
constexpr int kMaxShownExceptionText = 64;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A sheet reference names a sheet in quotes unless the name is letters,
// digits, "_" and "." only.
QString QuotedSheetName(const QString& sheet) {
    // A name can only be plain when it is non-empty and does not start with a digit. The loop then
    // requires each character to be a Qt letter or number (non-ASCII letters included), an
    // underscore or a dot.
    bool plain = !sheet.isEmpty() && !sheet[0].isDigit();
    for (QChar c : sheet) plain = plain && (c.isLetterOrNumber() || c == u'_' || c == u'.');
    if (plain) return sheet;
    QString quoted = sheet;
    // Inner apostrophes are doubled before the quotes go round, so A's_1 becomes 'A''s_1'.
    quoted.replace(QStringLiteral("'"), QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

}  // namespace

CExcelExporter::CExcelExporter(CWnd* owner) : m_pOwner(owner) {}

// Releases any book an interrupted export still holds, so it does not outlive the exporter.
CExcelExporter::~CExcelExporter() { DestroyWorkbook(); }

// ---------------------------------------------------------------- services

void CExcelExporter::Status(const QString& text) const {
    // With no status writer set, status lines are dropped.
    if (m_statusWriter) m_statusWriter(text);
}

void CExcelExporter::Message(const QString& text, UINT type) const {
    // A caller with no person present must set m_messageWriter, or a modal box appears here.
    if (m_messageWriter) m_messageWriter(text, type);
    else AfxMessageBox(text, type);
}

void CExcelExporter::Check(int status) {
    // Turns the book's status code into a BookError carrying the book's text for that code.
    // Callers wrap book calls in try blocks and report from the catch.
    if (status != qs::ss::SS_OK) throw BookError(qs::ss::ErrorText(status).toStdString());
}

// Gives an empty name when there is no project, and ExportFile and MakeSheetName both treat an
// empty name as failure.
QString CExcelExporter::ProjectName() const { return m_pProject ? Q(m_pProject->GetIDName(0)) : QString(); }

CExcelExporter::TableClass CExcelExporter::ClassOf(QSID id) {
    // Kinds 3 and 4 split by data type into exhibit, method and report. Kinds 5 and 6 are scalars
    // whatever their type. Kinds 1 and 2 are arrays only for types 0, 1, 7 and 8. Anything else is
    // None and gets no class suffix in MakeRangeName.
    const int kind = GetIDDOType(id), type = GetIDDataType(id);
    const bool derived = kind == 3 || kind == 4;
    if (derived && type == 1) return TableClass::Exhibit;
    if (derived && type == 2) return TableClass::Method;
    if (derived && type == 3) return TableClass::Report;
    if (kind == 5 || kind == 6) return TableClass::Scalar;
    if ((kind == 1 || kind == 2) && (type == 0 || type == 1 || type == 7 || type == 8)) return TableClass::Array;
    return TableClass::None;
}

bool CExcelExporter::IsCumulable(CFormula* table, QSID id) {
    const int kind = GetIDDOType(id), type = GetIDDataType(id);
    // The cast makes any table that is not a data object non-cumulable, so ExportTableView never
    // switches its view.
    auto* data = dynamic_cast<CDataObject*>(table);
    return data != nullptr && (type == 0 || type == 8) && (kind == 1 || kind == 2) &&
           data->GetVectorType() != CDataObject::VT_COLUMN;
}

// ---------------------------------------------------------------- the file

int CExcelExporter::ExportFile() {
    // The order matters. The header and footer are set after the first sheet exists, and AddSheet
    // copies their stored codes onto every later sheet.
    const QString name = ProjectName();
    if (name.isEmpty()) {
        Status(QStringLiteral("\r\n\tThe selected file does not have a name."));
        return 0;
    }
    // ExpandSelection fills m_expanded, which ExportTables walks and SaveWorkbook uses as its
    // progress total.
    if (!ExpandSelection()) {
        Status(QStringLiteral("\r\n\tThe selected tables for the %1 do not have any data to export").arg(name));
        return 0;
    }
    if (!CreateWorkbook()) {
        Status(QStringLiteral("\r\n\tExcel work book could not be created for %1.").arg(name));
        return 0;
    }
    // Every failure after the book exists destroys it, so a half-built book is never saved. The
    // lambda returns 0, so each call site returns it directly.
    const auto fail = [&](const char* text) {
        DestroyWorkbook();
        Status(QString::fromLatin1(text).arg(name));
        return 0;
    };
    if (!AddSheet()) return fail("\r\n\tExcel sheet could not be created for %1.");
    if (!ExportHeader()) return fail("\r\n\tHeaders could not be exported for %1.");
    if (!ExportFooter()) return fail("\r\n\tFooters could not be exported for %1.");
    if (!ExportTables()) {
        // A cancel destroys the book without a failure line; m_bCancelled tells the caller why 0
        // came back.
        if (m_bCancelled) {
            DestroyWorkbook();
            return 0;
        }
        return fail("\r\n\tThe selected tables could not be exported for %1.");
    }
    if (!SaveWorkbook()) {
        if (m_bCancelled) {
            DestroyWorkbook();
            return 0;
        }
        return fail("\r\n\tExported file could not be saved for %1.");
    }
    // The book is dropped after a successful save as well, and m_strOutputPath then holds the path
    // actually written.
    DestroyWorkbook();
    return 1;
}

// An earlier book is released first, so a second call starts from an empty book.
int CExcelExporter::CreateWorkbook() {
    DestroyWorkbook();
    try {
        m_pBook = std::make_unique<Workbook>();
    } catch (const std::exception& e) {
        m_pBook.reset();
        Message(QString::fromLocal8Bit(e.what()), MB_ICONSTOP);
        return 0;
    }
    return 1;
}

void CExcelExporter::DestroyWorkbook() { m_pBook.reset(); }

bool CExcelExporter::MakeSheetName(const QString& projectName, QString& name) {
    if (projectName.isEmpty()) {
        Status(QStringLiteral("\r\n\t\tThe selected file does not have a name."));
        return false;
    }
    QString base = projectName;
    // Only the last extension is cut: "a.b.c" gives "a.b".
    const qsizetype dot = base.lastIndexOf(u'.');
    if (dot >= 0) base.truncate(dot);
    // A base such as "1_x" becomes "Exp1_x".
    if (base.size() >= 2 && base[0].isDigit() && base[1] == u'_') base.prepend(QStringLiteral("Exp"));
    // A spreadsheet takes sheet names of at most 31 characters without
    // []:*?/\ and without an apostrophe at either end; the sheet number
    // stays whole, so the names of one workbook stay unique (the book's
    // default sheet, named "Sheet1", is deleted once the first is in).
    static const QString kForbidden = QStringLiteral("[]:*?/\\");
    for (QChar& c : base)
        if (kForbidden.contains(c)) c = u'_';
    while (base.startsWith(u'\'')) base.remove(0, 1);
    // The third sheet gets "_3". The base is clipped to make room, and the suffix never is.
    const QString suffix = QStringLiteral("_%1").arg(m_nSheet);
    name = qs::ss::ClipText(base, kMaxSheetName - suffix.size()) + suffix;
    return true;
}

int CExcelExporter::AddSheet() {
    QString sheet;
    if (!MakeSheetName(ProjectName(), sheet)) return 0;
    try {
        if (!m_pBook) throw BookError("no workbook");
        Workbook& book = *m_pBook;
        // The new sheet is inserted at position m_nSheet and made current, so every later cell
        // write lands on it.
        Check(book.InsertSheets(m_nSheet, 1));
        Check(book.SetSheetName(m_nSheet, sheet));
        Check(book.SetCurrentSheet(m_nSheet));
        // After the first insertion, all other sheets the new book came with are deleted.
        if (m_nSheet == 1 && book.SheetCount() > 1) Check(book.DeleteSheets(2, book.SheetCount() - 1));
        // The print header and footer of the book hold on every sheet.
        if (!m_strHeaderCode.isEmpty()) Check(book.SetPrintHeader(m_strHeaderCode));
        // On the first sheet these codes are still empty, so ExportHeader and ExportFooter set
        // them on the book themselves.
        if (!m_strFooterCode.isEmpty()) Check(book.SetPrintFooter(m_strFooterCode));
    } catch (const std::exception&) {
        Status(QStringLiteral("\r\n\t\tThe sheet %1 could not be created for %2.").arg(sheet, ProjectName()));
        return 0;
    }
    // The counter advances only on success, so a failed sheet's number is tried again by the next
    // call.
    ++m_nSheet;
    return 1;
}

int CExcelExporter::SaveWorkbook() {
    // The book is written in the current format: a path given as ".xls"
    // (in any case) becomes ".xlsx".
    QString path = m_strOutputPath;
    // "out.XLS" becomes "out.xlsx"; any other extension fails the check below.
    if (path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive)) path = path.left(path.size() - 4) + QStringLiteral(".xlsx");
    // The file-name length test rejects a name that is only ".xlsx".
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) || QFileInfo(path).fileName().size() <= 5) {
        Status(QStringLiteral("\r\n\t\tThe exported file name could not be determined."));
        return 0;
    }
    QString error;
    // Writing a large book takes a while: the caller's Cancel holds to the
    // end, and a cancelled write leaves no file.
    std::function<bool()> keepGoing;
    if (m_progress) {
        const int total = int(m_expanded.size());
        // While the book is written, progress reports total of total with an empty name, which
        // still lets the user cancel.
        keepGoing = [this, total] { return m_progress(total, total, QString()); };
    }
    bool cancelled = false;
    // A missing book counts as not written.
    const bool written = m_pBook && m_pBook->Write(path, Workbook::kFileTypeExcel, &error, keepGoing, &cancelled);
    // Cancellation is tested before the write result, so a cancelled write logs no failure;
    // ExportFile then destroys the book.
    if (cancelled) {
        m_bCancelled = true;
        return 0;
    }
    if (!written) {
        // The log and the box tell the one cause the writer found.
        const QString why = error.isEmpty() ? QStringLiteral("Cannot write to file %1.").arg(path) : error;
        Status(QStringLiteral("\r\n\t\t") + why);
        Message(why, MB_ICONSTOP);
        return 0;
    }
    // Only a path that was written is stored, so the caller sees the ".xlsx" name actually used.
    m_strOutputPath = path;
    return 1;
}

// ---------------------------------------------------------------- header and footer

void CExcelExporter::ReplaceAll(QString& text, const QString& token, const QString& replacement) {
    // An empty token would match everywhere, so the text is left unchanged.
    if (text.isEmpty() || token.isEmpty()) return;
    // The search restarts at the start after each replacement, so the replacement must not contain
    // the token; the one call here removes "\r".
    for (qsizetype at = text.indexOf(token); at >= 0; at = text.indexOf(token)) text.replace(at, token.size(), replacement);
}

void CExcelExporter::BuildHeaderFooterText(QString& text, bool header, const CLOGFONT& font) {
    QString codes;
    // A weight of 700 or more counts as bold.
    if (font.m_lfWeight >= 700) codes += QStringLiteral("&B");
    if (font.m_lfItalic) codes += QStringLiteral("&I");
    if (font.m_lfUnderline) codes += QStringLiteral("&U");
    if (font.m_lfStrikeOut) codes += QStringLiteral("&S");
    // The height is taken as positive and divided by ten, then padded to two digits: -120 gives
    // "12", and 80 gives "08".
    const int points = std::abs(font.m_lfHeight) / 10;
    // Style codes come first, then "&size", then the quoted face: for example &B&12&"Face".
    const QString fontCode = QStringLiteral("%1&%2&\"%3\"")
                                 .arg(codes)
                                 .arg(points, 2, 10, QLatin1Char('0'))
                                 .arg(QString::fromStdString(font.GetFace()));
    // m_strHeader and m_strFooter each hold three texts, for the left, centre and right sections.
    const QString* texts = header ? m_strHeader : m_strFooter;
    QString part[3];
    for (int i = 0; i < 3; ++i) {
        part[i] = texts[i];
        // Carriage returns are removed before conversion, so "\r\n" breaks reach the book as "\n".
        ReplaceAll(part[i], QStringLiteral("\r"), QString());
        part[i] = HeaderFieldsToCodes(part[i]);
    }
    text = QStringLiteral("&L") + fontCode + part[0] + QStringLiteral("&C") + fontCode + part[1] + QStringLiteral("&R") +
           fontCode + part[2];
}

QString CExcelExporter::HeaderFieldsToCodes(const QString& text) const {
    // A spreadsheet reads every "&" of a header as the start of a code: the
    // print fields become the spreadsheet's own codes or their values, and
    // any other "&" is doubled so that it shows as written.
    const auto literal = [](QString value) { return value.replace(u'&', QStringLiteral("&&")); };
    // Sets known to say whether the name was recognised; for an unknown field the caller copies
    // the "&[" text literally.
    const auto field = [&](const QString& name, bool& known) -> QString {
        known = true;
        // Page, date and time of printing are the spreadsheet's to fill in.
        if (name.compare(u"Page", Qt::CaseInsensitive) == 0) return QStringLiteral("&P");
        if (name.compare(u"Print Date", Qt::CaseInsensitive) == 0) return QStringLiteral("&D");
        if (name.compare(u"Print Time", Qt::CaseInsensitive) == 0) return QStringLiteral("&T");
        // When an expander is set, it decides every field except the three print codes, and the
        // project lookups below are skipped.
        if (m_fieldExpander) {
            // The same fields, in any letter case, as printing knows them.
            const QString asWritten = QStringLiteral("&[") + name + u']';
            const QString value = m_fieldExpander(asWritten);
            // The expander marks an unknown field by returning its input unchanged.
            known = value != asWritten;
            return known ? literal(value) : QString();
        }
        if (m_pProject != nullptr) {
            // These comparisons are case-sensitive, unlike the three above.
            if (name == u"Company Name") return literal(Q(m_pProject->GetCompanyName()));
            if (name == u"Description") return literal(Q(m_pProject->GetDescription()));
            if (name == u"Comment") return literal(Q(m_pProject->GetComment()));
            if (name == u"File Name") return literal(Q(m_pProject->GetIDName(0)));
            if (name == u"File Path") return literal(Q(m_pProject->GetFileName()));
            if (name == u"Query") return literal(Q(m_pProject->GetProfileName()));
            if (name == u"Exhibit Label") return literal(Q(m_pProject->GetExhibitLabel()));
            if (name == u"As of Date") {
                const CHDate asOf = m_pProject->GetAsOfDate();
                // A serial of zero or less means there is no as-of date: the field is known but
                // becomes empty.
                return asOf.GetSerial() > 0 ? literal(Q(asOf.Format(CHDate::GetLocale().shortDate))) : QString();
            }
        }
        known = false;
        return QString();
    };
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
            continue;
        }
        // close is searched from the "&", so the field name is everything between "&[" and the
        // first "]" after it.
        const qsizetype close = text.indexOf(u']', i);
        // For example, "A&[Page]&B" gives "A&P&&B": the field becomes a code and the lone "&" is
        // doubled.
        if (text.mid(i, 2) == u"&[" && close > i) {
            bool known = false;
            const QString value = field(text.mid(i + 2, close - i - 2), known);
            if (known) {
                out += value;
                // i jumps to the "]", so the loop's increment resumes after the field.
                i = close;
                continue;
            }
        }
        // An unknown field's "&" is doubled too, and the rest of its "&[Name]" is then copied
        // character by character.
        out += QStringLiteral("&&");
    }
    return out;
}

int CExcelExporter::ExportHeader() {
    CLOGFONT font{};
    // GetHeaderFont returns zero on success; a missing project fails the same way.
    if (m_pProject == nullptr || m_pProject->GetHeaderFont(font) != 0) {
        Status(QStringLiteral("\r\n\t\tCould not retrieve header font information."));
        return 0;
    }
    QString text;
    BuildHeaderFooterText(text, true, font);
    try {
        if (!m_pBook) throw BookError("no workbook");
        // Set on the book directly, since AddSheet ran before m_strHeaderCode had a value.
        Check(m_pBook->SetPrintHeader(text));
    } catch (const std::exception&) {
        Status(QStringLiteral("\r\n\t\tThe header could not be set."));
        Message(QStringLiteral("The print header information for this export is either too long or contains invalid "
                               "characters.  The print header cannot be set for the excel file."),
                MB_ICONINFORMATION);
        return 0;
    }
    // Stored only after the book accepted it, so later sheets get a text the book takes.
    m_strHeaderCode = text;
    return 1;
}

int CExcelExporter::ExportFooter() {
    CLOGFONT font{};
    if (m_pProject == nullptr || m_pProject->GetFooterFont(font) != 0) {
        Status(QStringLiteral("\r\n\t\tCould not retrieve footer font information."));
        return 0;
    }
    QString text;
    BuildHeaderFooterText(text, false, font);
    try {
        if (!m_pBook) throw BookError("no workbook");
        Check(m_pBook->SetPrintFooter(text));
    } catch (const std::exception&) {
        Status(QStringLiteral("\r\n\t\tThe footer could not be set."));
        Message(QStringLiteral("The print footer information for this export is either too long or contains invalid "
                               "characters.  The print footer cannot be set for the excel file."),
                MB_ICONINFORMATION);
        return 0;
    }
    // As for the header, AddSheet repeats this on later sheets.
    m_strFooterCode = text;
    return 1;
}

// ---------------------------------------------------------------- tables

int CExcelExporter::ExportTables() {
    if (m_expanded.empty()) {
        Status(QStringLiteral("\r\n\t\tThere are no tables to export."));
        return 0;
    }
    const int total = int(m_expanded.size());
    for (int done = 0; done < total; ++done) {
        const QSID id = m_expanded[std::size_t(done)];
        // The layer travels separately: the id is cleared to layer 0 for naming and opening, and
        // the layer is passed to OpenObject.
        const unsigned short layer = GetIDLayer(id);
        QSID plain = id;
        SetIDLayer(plain, 0);
        if (m_progress) {
            std::string longName;
            m_pProject->GetLongNameFromID(plain, longName);
            // A false from progress cancels before the table is opened, so no table is left open.
            if (!m_progress(done, total, Q(longName))) {
                m_bCancelled = true;
                return 0;
            }
        }
        // A table that cannot be opened still goes through the sheet check, and is then skipped
        // without a status line.
        CFormula* table = m_pProject->OpenObject(plain, layer, nullptr);
        // At row 16360, 16360 + 25 reaches 16384 and a new sheet starts. At row 100, a table
        // estimated at 16300 rows starts one too. At row 1 a table stays, however large.
        if (m_nRow + kRowsKeptFree >= kLastSheetRow ||
            (table != nullptr && m_nRow > 1 && m_nRow + RowsNeeded(table) >= kLastSheetRow)) {
            m_nRow = 1;
            if (!AddSheet()) {
                // The open table is closed before returning, so a failed sheet leaves nothing
                // open.
                if (table != nullptr) m_pProject->CloseObject(table, nullptr);
                return 0;
            }
        }
        if (table == nullptr) continue;
        // A failing table only writes a line and the loop goes on; only a cancel or a sheet
        // failure ends the export.
        if (!ExportTable(table, id))
            Status(QStringLiteral("\r\n\t\tTable %1 could not be opened.").arg(Q(table->GetIDLongName())));
        m_pProject->CloseObject(table, nullptr);
    }
    return 1;
}

int CExcelExporter::RowsNeeded(CFormula* table) const {
    // Title, labels, footnote and the blank rows around them.
    constexpr int kFrame = 30;
    std::uint16_t rows = 0, cols = 0;
    int notes = 0;
    if (auto* data = dynamic_cast<CDataObject*>(table)) {
        // Each note may add up to three rows under the cell-notes option.
        data->GetMaxRowsCols(rows, cols);
        notes = int(data->GetNotes().size());
    } else if (auto* exhibit = dynamic_cast<CExhibit*>(table)) {
        // The factors, then statistics, factor sets, history, curves,
        // selections and interpolated rows, at most about as many again.
        CDataObject* factors = nullptr;
        if (exhibit->GetFactorTriangle(factors) == 0 && factors != nullptr) factors->GetMaxRowsCols(rows, cols);
        // The factor rows are doubled and 60 is added, capped at 16000: 20 factor rows give 100.
        rows = std::uint16_t(std::min(2 * int(rows) + 60, 16000));
    } else if (auto* method = dynamic_cast<CMethod*>(table)) {
        // A row label for every period even when the method has no column
        // (a summary report with nothing selected), and its longest column.
        QSStringArray rowLabels, colLabels;
        std::string title;
        // The label count is capped at 16000 so it fits the 16-bit count.
        if (method->GetLabels(rowLabels, colLabels, title) == 0)
            rows = std::uint16_t(std::min<std::size_t>(rowLabels.size(), 16000));
        // Data objects are numbered from 1; the largest row count of any of them replaces the
        // label count when bigger.
        for (int k = 1; k <= method->GetNumDataObjects(); ++k) {
            std::uint16_t r = 0, c = 0;
            if (method->GetDataObject(k) != nullptr && method->GetDataObject(k)->GetMaxRowsCols(r, c) == 0)
                rows = std::max(rows, r);
        }
    }
    // A 40-row array with 2 notes and both the calendar and cell-notes options gives 30 + 40 + 2 +
    // 6 = 78.
    const int block = kFrame + rows + ((m_nOptions & kCalendar) ? 2 : 0) + ((m_nOptions & kCellNotes) ? 3 * notes : 0);
    // Both presentations write the block twice.
    const bool twice = (m_nOptions & (kIncremental | kCumulative)) == 0 && (m_nOptions & kCumulativeAndIncremental);
    // The doubling applies to any table, so for a table written once the estimate exceeds its
    // block.
    return twice ? 2 * block : block;
}

int CExcelExporter::ExportTable(CFormula* table, QSID id) {
    auto* data = dynamic_cast<CDataObject*>(table);
    const int calendar = (m_nOptions & kCalendar) && data != nullptr && data->GetVectorType() == CDataObject::VT_TRIANGLE;
    const int notes = (m_nOptions & kCellNotes) ? 1 : 0;
    // When the index lies in the historical ultimate range, the table is written cumulative, once,
    // whatever the options.
    const int index = GetIDIndex(id);
    // The historical ultimates have no incremental form.
    if (GetIDDOType(id) == 1 && GetIDDataType(id) == 0 && index >= qsk::kFirstHistoricalUltimate &&
        index < qsk::kFirstHistoricalUltimate + qsk::kUltimateCount)
        return ExportTableView(table, id, calendar, 1, notes);
    // Options are tested in order: incremental, cumulative, then both. With none set, nothing is
    // written and 1 is returned.
    if (m_nOptions & kIncremental) return ExportTableView(table, id, calendar, 0, notes);
    // A table IsCumulable rejects is written in its current form under the cumulative option.
    if (m_nOptions & kCumulative) return ExportTableView(table, id, calendar, IsCumulable(table, id) ? 1 : 0, notes);
    if (m_nOptions & kCumulativeAndIncremental) {
        // The incremental block comes first and the cumulative one goes below it; a failed first
        // block skips the second.
        if (!ExportTableView(table, id, calendar, 0, notes)) return 0;
        if (IsCumulable(table, id)) return ExportTableView(table, id, calendar, 1, notes);
        return 1;
    }
    return 1;
}

int CExcelExporter::ExportTableView(CFormula* table, QSID id, int calendar, int cumulative, int notes) {
    // The block's first row is where its range name will start.
    const int startRow = m_nRow;
    const TableClass kind = ClassOf(id);
    auto* data = dynamic_cast<CDataObject*>(table);
    m_strCurrentTable = Q(table->GetIDLongName());

    // The view asked for, given back whichever way the table ends.
    struct ViewGuard {
        CDataObject* data = nullptr;
        bool switched = false;
        // The destructor asks for the opposite of the current view, which restores the original on
        // every return below. It then turns recalculation, switched off while the view was
        // changed, back on.
        ~ViewGuard() {
            if (!switched) return;
            QSSTATUS st = 0;
            data->ViewCumulative(data->IsViewedCumulative() ? 0 : 1, st, 0);
            data->SetRecalcOn(1);
        }
    } guard;
    // Only a cumulable data object whose current view differs is switched, with recalculation
    // turned off first.
    if (data != nullptr && IsCumulable(table, id) && data->IsViewedCumulative() != (cumulative != 0)) {
        QSSTATUS st = 0;
        data->SetRecalcOn(0);
        data->ViewCumulative(cumulative, st, 0);
        guard.data = data;
        guard.switched = true;
    }

    std::uint16_t rows = 0, columns = 0;
    QSSTATUS sized = 0;
    // The columns give the title width and the range. Exhibits take their factor triangle's size;
    // methods and reports take their count of data objects, with rows left at 0; a scalar is one
    // cell.
    if (kind == TableClass::Exhibit) {
        CDataObject* factors = nullptr;
        auto* exhibit = dynamic_cast<CExhibit*>(table);
        sized = exhibit == nullptr ? 1 : exhibit->GetFactorTriangle(factors);
        if (sized == 0 && factors != nullptr) sized = factors->GetMaxRowsCols(rows, columns);
        else sized = 1;
    } else if (kind == TableClass::Method || kind == TableClass::Report) {
        auto* method = dynamic_cast<CMethod*>(table);
        if (method == nullptr) sized = 1;
        else columns = std::uint16_t(method->GetNumDataObjects());
    } else if (kind == TableClass::Scalar) {
        rows = columns = 1;
    } else {
        sized = data == nullptr ? 1 : data->GetMaxRowsCols(rows, columns);
    }
    // When the size cannot be found, nothing is written for this view.
    if (sized != 0) {
        Status(QStringLiteral("\r\n\t\tCannot determine the number of Row/Cols for the table."));
        return 0;
    }

    QString rangeName;
    // The name is made before writing, but it is defined only once the block's last row is known.
    MakeRangeName(rangeName, table, id, cumulative);
    // The title spans the data columns plus the label column.
    if (!WriteTitle(table, id, columns + 1)) return 0;
    ++m_nRow;
    if (kind != TableClass::Scalar) {
        CFormula* labelled = table;
        if (kind == TableClass::Exhibit) {
            CDataObject* factors = nullptr;
            // Exhibit labels come from the factor triangle, whose presence the sizing above
            // required.
            static_cast<CExhibit*>(table)->GetFactorTriangle(factors);
            labelled = factors;
        }
        if (!WriteLabels(labelled, calendar, id)) return 0;
    }
    // The values get their own name, the block's name with "_Data", which kMaxRangeName reserves
    // room for.
    if (!WriteValues(table, calendar, id, rangeName + QStringLiteral("_Data"))) return 0;

    std::string footnote;
    // A footnote that cannot be read fails the view after its values were written, and no range
    // name is defined for it.
    if (table->GetFootnoteString(footnote) != 0) return 0;
    const QString foot = Q(footnote).trimmed();
    if (!foot.isEmpty()) {
        // Calendar blocks get one extra blank row before the footnote and the notes.
        if (calendar) ++m_nRow;
        WriteFootnote(table, foot);
    }
    if (notes) {
        if (calendar) ++m_nRow;
        int written = 1;
        if (kind == TableClass::Method || kind == TableClass::Report) {
            QSID plain = id;
            SetIDLayer(plain, 0);
            // Among methods and reports, only summary reports export notes, taken from their last
            // data object; exhibits and scalars export none.
            if (m_pProject->IsIDSummaryReport(plain)) {
                auto* method = static_cast<CMethod*>(table);
                written = WriteCellNotes(method->GetDataObject(method->GetNumDataObjects()));
            }
        } else if (kind != TableClass::Scalar && kind != TableClass::Exhibit) {
            written = WriteCellNotes(table);
        }
        // A notes failure is only reported; the block still counts as written.
        if (!written) Status(QStringLiteral("\r\n\t\t Could not export cellnotes"));
    }
    // The range runs from the title row to the current row, over columns 1 to columns + 1. A
    // failed definition is reported inside and does not fail the view.
    DefineRangeName(rangeName, startRow, 1, m_nRow, columns + 1);
    // Two blank rows separate this block from the next.
    m_nRow += 2;
    return 1;
}

void CExcelExporter::MakeRangeName(QString& name, CFormula* table, QSID id, int cumulative) {
    QString suffix = QStringLiteral("_");
    std::string layerName;
    // Only the layer name's first character is added: a layer named "X..." gives "_X".
    if (m_pProject->GetNameLayer(layerName, GetIDLayer(id)) == 0 && !layerName.empty())
        suffix += QChar::fromLatin1(layerName[0]);
    // An incremental array in that layer ends "_X_INC_ARR" and its cumulative view "_X_ARR", so
    // the two blocks get distinct names.
    if (cumulative == 0) suffix += QStringLiteral("_INC");
    switch (ClassOf(id)) {
    case TableClass::Exhibit: suffix += QStringLiteral("_EXH"); break;
    case TableClass::Method: suffix += QStringLiteral("_MET"); break;
    case TableClass::Report: suffix += QStringLiteral("_REP"); break;
    case TableClass::Scalar:
    // Scalars share the array suffix.
    case TableClass::Array: suffix += QStringLiteral("_ARR"); break;
    case TableClass::None: break;
    }
    // A long table name gives way, so the layer and view that tell one
    // block of the table from another stay in its name.
    name = qs::ss::ClipText(Q(table->GetIDLongName()), kMaxRangeName - suffix.size()) + suffix;
    // A leading digit gets "A_", which the 2 characters kMaxRangeName reserves cover.
    if (!name.isEmpty() && name[0].isDigit()) name.prepend(QStringLiteral("A_"));
}

int CExcelExporter::DefineRangeName(const QString& rawName, int row1, int col1, int row2, int col2) {
    QString name;
    for (QChar c : rawName) {
        // Whitespace is dropped, and any character that is not an ASCII letter or digit becomes
        // "_": "Loss Ratio-1" gives "LossRatio_1".
        if (c == u'\r' || c == u'\n' || c == u'\t' || c == u' ') continue;
        name += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QChar(u'_');
    }
    QString value;
    try {
        if (!m_pBook) throw BookError("no workbook");
        // The selection is set only to get the book's reference text for the rectangle.
        Check(m_pBook->SetSelection(row1, col1, row2, col2));
        // The value is sheet!reference, with the sheet quoted by QuotedSheetName when needed.
        value = QuotedSheetName(m_pBook->SheetName(m_pBook->CurrentSheet())) + u'!' + m_pBook->SelectionReference();
        // The book refuses a name it holds already (in any case) or one a
        // spreadsheet cannot take; the person is told which it may be.
        if (m_pBook->DefineName(name, value) != qs::ss::SS_OK) throw BookError("The name is in use or is not valid.");
    } catch (const std::exception& e) {
        // The reason is cut to kMaxShownExceptionText characters for both the status lines and the
        // box.
        const QString why = QString::fromLocal8Bit(e.what()).left(kMaxShownExceptionText);
        Status(QStringLiteral("\r\n\t\tThe range name [%1] with range value[%2] could not be set on the sheet.")
                   .arg(name, value) +
               QStringLiteral("\r\n\t\t") + why);
        Status(QStringLiteral("\r\n\t\tPlease note that the range value[%1] is formed by prefixing the name of the file.")
                   .arg(value) +
               QStringLiteral("\r\n\t\t") + why);
        // A box appears only while the main window is visible; otherwise the status lines alone
        // report the failure.
        if (m_bMainWindowVisible)
            Message(QStringLiteral("The range name [%1] could not be set on the sheet.\n%2").arg(name, why), MB_ICONSTOP);
        return 0;
    }
    return 1;
}
