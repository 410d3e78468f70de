#include "Workbook.h"

#include <QElapsedTimer>
#include <QFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "FileReplacement.h"

namespace qs::ss {

namespace {

using qs::storage::ReadAt;

// The threads that close books beside the thread that asked for them, which
// keeps asking whether to go on and lets events through to do so. An exit
// can come from under that thread meanwhile (Qt's X layer calls exit(1) from
// those events when the display goes), which unwinds nothing: the exit then
// joins them first, as the close runs on the very file streams the exit's
// teardown flushes and frees.
std::mutex& ClosingLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::thread>& ClosingThreads() {
    static std::vector<std::thread> threads;
    return threads;
}

void JoinClosingThreads() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(ClosingLock());
        threads.swap(ClosingThreads());
    }
    for (std::thread& t : threads)
        if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
}

// Closes wb beside this thread, calling ask every everyMs until it is done.
lxw_error CloseAsking(lxw_workbook* wb, const std::function<void()>& ask, int everyMs) {
    // Registered after the list it empties is made, so it runs before the
    // list is destroyed.
    static const bool joinedAtExit = [] {
        ClosingThreads();
        std::atexit(JoinClosingThreads);
        std::at_quick_exit(JoinClosingThreads);
        return true;
    }();
    (void)joinedAtExit;
    std::promise<lxw_error> result;
    std::future<lxw_error> closing = result.get_future();
    std::thread::id id;
    try {
        std::lock_guard lock(ClosingLock());
        ClosingThreads().emplace_back([wb, &result] { result.set_value(workbook_close(wb)); });
        id = ClosingThreads().back().get_id();
    } catch (const std::system_error&) {
        return workbook_close(wb);  // no thread to be had: closed here, unasked
    }
    while (closing.wait_for(std::chrono::milliseconds(everyMs)) != std::future_status::ready) ask();
    std::thread done;
    {
        std::lock_guard lock(ClosingLock());
        std::vector<std::thread>& threads = ClosingThreads();
        const auto it =
            std::find_if(threads.begin(), threads.end(), [id](const std::thread& t) { return t.get_id() == id; });
        if (it != threads.end()) {
            done = std::move(*it);
            threads.erase(it);
        }
    }
    if (done.joinable()) done.join();
    return closing.get();
}

std::uint32_t Le(const std::string& b, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(b[at + std::size_t(i)]);
    return v;
}

// Whether the zip file open at fd is whole. The writing library writes the
// book by name and says no more than "Zip generic error" of a write the disk
// refused, so the file is read back: it ends with its end record, the central
// directory lies where that says and ends where the record starts, and every
// member's local header is where the directory says, named as it says (a
// part the disk refused in the middle moves what follows it).
bool ZipIsWhole(int fd, std::string& why) {
    why = "the workbook came out incomplete";
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    constexpr std::size_t kEnd = 22, kCentral = 46, kLocal = 30;
    const off_t size = st.st_size;
    if (size < off_t(kEnd)) return false;
    // The writer adds no comment: the end record is the file's last bytes.
    const std::string end = ReadAt(fd, size - off_t(kEnd), kEnd);
    if (end.size() != kEnd || Le(end, 0, 4) != 0x06054b50u) return false;
    const std::uint32_t entries = Le(end, 10, 2), directorySize = Le(end, 12, 4), directoryAt = Le(end, 16, 4);
    if (entries == 0 || off_t(directoryAt) + off_t(directorySize) != size - off_t(kEnd)) return false;
    const std::string directory = ReadAt(fd, off_t(directoryAt), directorySize);
    if (directory.size() != directorySize) return false;
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < entries; ++i) {
        if (at + kCentral > directory.size() || Le(directory, at, 4) != 0x02014b50u) return false;
        const std::uint32_t packed = Le(directory, at + 20, 4), nameSize = Le(directory, at + 28, 2),
                            extraSize = Le(directory, at + 30, 2), commentSize = Le(directory, at + 32, 2),
                            localAt = Le(directory, at + 42, 4);
        if (at + kCentral + nameSize > directory.size()) return false;
        const std::string name = directory.substr(at + kCentral, nameSize);
        const std::string local = ReadAt(fd, off_t(localAt), kLocal + nameSize);
        if (local.size() != kLocal + nameSize || Le(local, 0, 4) != 0x04034b50u || local.compare(kLocal, nameSize, name) != 0)
            return false;
        const off_t dataEnd = off_t(localAt) + off_t(kLocal) + off_t(nameSize) + off_t(Le(local, 28, 2)) + off_t(packed);
        if (dataEnd > off_t(directoryAt)) return false;
        at += kCentral + nameSize + extraSize + commentSize;
    }
    if (at != directory.size()) return false;
    why.clear();
    return true;
}

// The library's text for an error, as the end of a sentence.
std::string LibraryReason(lxw_error error) {
    std::string text = lxw_strerror(error);
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
    return text;
}

lxw_color_t ToLxw(const QColor& c) { return lxw_color_t(c.rgb() & 0xFFFFFF); }

uint8_t HorizontalToLxw(int h) {
    switch (h) {
    case SSH_Left: return LXW_ALIGN_LEFT;
    case SSH_Center: return LXW_ALIGN_CENTER;
    case SSH_Right: return LXW_ALIGN_RIGHT;
    case SSH_Fill: return LXW_ALIGN_FILL;
    case SSH_Justify: return LXW_ALIGN_JUSTIFY;
    case SSH_CenterAcross: return LXW_ALIGN_CENTER_ACROSS;
    default: return LXW_ALIGN_NONE;
    }
}

uint8_t VerticalToLxw(int v) {
    switch (v) {
    case SSV_Top: return LXW_ALIGN_VERTICAL_TOP;
    case SSV_Center: return LXW_ALIGN_VERTICAL_CENTER;
    default: return LXW_ALIGN_VERTICAL_BOTTOM;
    }
}

lxw_format* MakeFormat(lxw_workbook* wb, const CellStyle& s) {
    lxw_format* f = workbook_add_format(wb);
    if (!s.numberFormat.isEmpty()) format_set_num_format(f, s.numberFormat.toUtf8().constData());
    // Cells that never got a font keep the file's own default font, so that
    // they match the cells written without any format.
    const FontSpec& font = s.hasFont ? s.font : FontSpec{};
    if (s.hasFont) {
        format_set_font_name(f, font.face.toUtf8().constData());
        format_set_font_size(f, font.size);
    }
    if (font.bold) format_set_bold(f);
    if (font.italic) format_set_italic(f);
    if (font.underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
    if (font.strikeout) format_set_font_strikeout(f);
    if (font.color != QColor(Qt::black)) format_set_font_color(f, ToLxw(font.color));
    if (s.hAlign != SSH_General) format_set_align(f, HorizontalToLxw(s.hAlign));
    if (s.vAlign != SSV_Bottom) format_set_align(f, VerticalToLxw(s.vAlign));
    if (s.wrap) format_set_text_wrap(f);
    if (s.pattern > 0 && s.pattern < kPatternCount) {
        // Pattern numbers are the file format's own.
        format_set_pattern(f, uint8_t(s.pattern));
        format_set_fg_color(f, ToLxw(s.patternFg));
        if (s.pattern != 1) format_set_bg_color(f, ToLxw(s.patternBg));
    }
    const BorderSide& l = s.border[SideLeft];
    const BorderSide& r = s.border[SideRight];
    const BorderSide& t = s.border[SideTop];
    const BorderSide& b = s.border[SideBottom];
    if (l.style) { format_set_left(f, uint8_t(l.style)); format_set_left_color(f, ToLxw(l.color)); }
    if (r.style) { format_set_right(f, uint8_t(r.style)); format_set_right_color(f, ToLxw(r.color)); }
    if (t.style) { format_set_top(f, uint8_t(t.style)); format_set_top_color(f, ToLxw(t.color)); }
    if (b.style) { format_set_bottom(f, uint8_t(b.style)); format_set_bottom_color(f, ToLxw(b.color)); }
    return f;
}

bool ShowsWhenEmpty(const CellStyle& s) {
    if (s.pattern > 0 || s.hAlign == SSH_CenterAcross || s.hAlign == SSH_Fill) return true;
    for (const BorderSide& side : s.border)
        if (side.style) return true;
    return false;
}

QString ColumnLetters(int col) {
    QString letters;
    for (; col > 0; col = (col - 1) / 26) letters.prepend(QChar(u'A' + (col - 1) % 26));
    return letters;
}

QString CellRef(int row, int col) { return QStringLiteral("$%1$%2").arg(ColumnLetters(col)).arg(row); }

// One piece of a header or footer text: a code the file reads ("&L", "&10",
// "&\"Arial,Bold\"", "&K00FF00") or a run of plain text, in which an "&"
// shown as written stands doubled.
struct HeaderPiece {
    QString text;
    bool code = false;
};

std::vector<HeaderPiece> HeaderPieces(const QString& text) {
    std::vector<HeaderPiece> pieces;
    const auto plain = [&pieces](QStringView part) {
        if (pieces.empty() || pieces.back().code) pieces.push_back({QString(), false});
        pieces.back().text += part;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (text[i] != u'&' || (i + 1 < n && text[i + 1] == u'&')) {
            const qsizetype length = text[i] == u'&' ? 2 : 1;
            plain(QStringView(text).mid(i, length));
            i += length;
            continue;
        }
        qsizetype end = std::min(n, i + 2);  // "&" and its letter
        if (end - i == 2 && text[i + 1] == u'"') {
            const qsizetype close = text.indexOf(u'"', i + 2);
            end = close < 0 ? n : close + 1;
        } else if (end - i == 2 && text[i + 1].isDigit()) {
            while (end < n && text[end].isDigit()) ++end;
        } else if (end - i == 2 && text[i + 1] == u'K') {
            end = std::min(n, i + 8);  // a colour: six hex digits
        }
        pieces.push_back({text.mid(i, end - i), true});
        i = end;
    }
    return pieces;
}

// The units the last character of a run of plain text takes: an "&&" (a
// run holds no single "&"), a character outside the basic plane, or one.
qsizetype LastCharacterSize(const QString& run) {
    const qsizetype n = run.size();
    if (n >= 2 && (run[n - 1] == u'&' || (run[n - 1].isLowSurrogate() && run[n - 2].isHighSurrogate()))) return 2;
    return 1;
}

}  // namespace

QString ClipText(const QString& text, qsizetype size) {
    if (text.size() <= size) return text;
    qsizetype kept = std::max<qsizetype>(0, size);
    if (kept > 0 && text[kept - 1].isHighSurrogate()) --kept;
    return text.left(kept);
}

Workbook::Workbook() {
    Intern(CellStyle{});  // index 0: the default look
    InsertSheets(1, 1);
}
Workbook::~Workbook() = default;

size_t Workbook::StyleHash::operator()(const CellStyle& s) const {
    size_t h = qHash(s.numberFormat);
    const auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(size_t(s.hasFont));
    if (s.hasFont) {
        mix(qHash(s.font.face));
        mix(qHash(s.font.size));
        mix(size_t(s.font.bold) | size_t(s.font.italic) << 1 | size_t(s.font.underline) << 2 |
            size_t(s.font.strikeout) << 3);
        mix(s.font.color.rgba());
    }
    mix(size_t(s.pattern));
    mix(s.patternFg.rgba());
    mix(s.patternBg.rgba());
    for (const BorderSide& b : s.border) mix(size_t(b.style) << 32 | b.color.rgba());
    mix(size_t(s.hAlign) | size_t(s.vAlign) << 8 | size_t(s.wrap) << 16 | size_t(s.orientation) << 24);
    return h;
}

quint32 Workbook::Intern(const CellStyle& style) {
    const auto it = m_styleIndex.find(style);
    if (it != m_styleIndex.end()) return it->second;
    m_styles.push_back(style);
    const quint32 index = quint32(m_styles.size() - 1);
    m_styleIndex.emplace(style, index);
    return index;
}

Workbook::BookCell& Workbook::Touch(int row, int col) {
    BookCell fresh;
    fresh.col = quint16(col);
    SheetEntry& sheet = Current();
    std::vector<RowCells>& rows = sheet.rows;
    if (int(rows.size()) < row) rows.resize(size_t(row));
    RowCells& cells = rows[size_t(row - 1)];
    if (cells.empty() || cells.back().col < col) {
        if (cells.capacity() == 0) cells.reserve(std::max<size_t>(sheet.lastWidth, 4));
        cells.push_back(fresh);
        sheet.lastWidth = cells.size();
        return cells.back();
    }
    const auto it = std::lower_bound(cells.begin(), cells.end(), col,
                                     [](const BookCell& c, int wanted) { return c.col < wanted; });
    if (it != cells.end() && it->col == col) return *it;
    return *cells.insert(it, fresh);
}

const Workbook::BookCell* Workbook::Find(int row, int col) const {
    const std::vector<RowCells>& rows = Current().rows;
    if (row < 1 || row > int(rows.size())) return nullptr;
    const RowCells& cells = rows[size_t(row - 1)];
    const auto it = std::lower_bound(cells.begin(), cells.end(), col,
                                     [](const BookCell& c, int wanted) { return c.col < wanted; });
    return it != cells.end() && it->col == col ? &*it : nullptr;
}

void Workbook::PutText(BookCell& cell, const QString& text) {
    std::vector<QString>& texts = Current().texts;
    if (text.isEmpty()) {
        cell.kind = Kind::Empty;
        cell.number = 0.0;
    } else if (cell.kind == Kind::Text) {
        texts[size_t(cell.text)] = text;
    } else {
        cell.kind = Kind::Text;
        cell.text = qint32(texts.size());
        texts.push_back(text);
    }
}

template <typename Change>
void Workbook::ModifySelection(const Range& range, Change&& change) {
    // A selection holds few distinct looks: the new style of each is
    // worked out once.
    std::vector<std::pair<quint32, quint32>> done;
    auto changed = [&](quint32 index) {
        for (const auto& [from, to] : done)
            if (from == index) return to;
        CellStyle s = m_styles[index];
        change(s);
        const quint32 result = Intern(s);
        done.emplace_back(index, result);
        return result;
    };
    if (range.WholeRows() || range.WholeCols()) {
        std::vector<RowCells>& rows = Current().rows;
        for (int r = range.row1; r <= std::min(range.row2, int(rows.size())); ++r)
            for (BookCell& c : rows[size_t(r - 1)])
                if (c.col >= range.col1 && c.col <= range.col2) c.style = changed(c.style);
        return;
    }
    for (int r = range.row1; r <= range.row2; ++r)
        for (int c = range.col1; c <= range.col2; ++c) {
            BookCell& cell = Touch(r, c);
            cell.style = changed(cell.style);
        }
}

QString Workbook::UniqueName() const {
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Sheet%1").arg(n);
        bool used = false;
        for (const auto& s : m_sheets) used = used || s.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!used) return name;
    }
}

int Workbook::InsertSheets(int at, int count) {
    if (at < 1 || at > SheetCount() + 1 || count < 1) return SS_BadIndex;
    for (int i = 0; i < count; ++i) {
        SheetEntry e;
        e.name = UniqueName();
        m_sheets.insert(m_sheets.begin() + (at - 1 + i), std::move(e));
    }
    return SS_OK;
}

int Workbook::DeleteSheets(int at, int count) {
    if (at < 1 || count < 1 || at + count - 1 > SheetCount() || count >= SheetCount()) return SS_BadIndex;
    m_sheets.erase(m_sheets.begin() + (at - 1), m_sheets.begin() + (at - 1 + count));
    m_current = std::min(m_current, SheetCount());
    return SS_OK;
}

int Workbook::SetSheetName(int index, const QString& name) {
    if (index < 1 || index > SheetCount()) return SS_BadIndex;
    // The file format's rules for sheet names.
    static const QString kForbidden = QStringLiteral("[]:*?/\\");
    if (name.isEmpty() || name.size() > 31 || name.startsWith(u'\'') || name.endsWith(u'\'')) return SS_BadArgument;
    for (QChar c : name)
        if (kForbidden.contains(c)) return SS_BadArgument;
    for (int i = 1; i <= SheetCount(); ++i)
        if (i != index && m_sheets[i - 1].name.compare(name, Qt::CaseInsensitive) == 0) return SS_BadArgument;
    m_sheets[index - 1].name = name;
    return SS_OK;
}

QString Workbook::SheetName(int index) const {
    return index >= 1 && index <= SheetCount() ? m_sheets[index - 1].name : QString();
}

int Workbook::SetCurrentSheet(int index) {
    if (index < 1 || index > SheetCount()) return SS_BadIndex;
    m_current = index;
    return SS_OK;
}

int Workbook::SetNumber(int row, int col, double value) {
    if (row < 1 || row > kMaxRows) return SS_BadRow;
    if (col < 1 || col > kMaxCols) return SS_BadColumn;
    if (!std::isfinite(value)) return SS_BadArgument;
    BookCell& c = Touch(row, col);
    c.kind = Kind::Number;
    c.number = value;
    return SS_OK;
}

int Workbook::SetText(int row, int col, const QString& text) {
    if (row < 1 || row > kMaxRows) return SS_BadRow;
    if (col < 1 || col > kMaxCols) return SS_BadColumn;
    if (text.size() > kMaxCellText) return SS_BadArgument;
    PutText(Touch(row, col), text);
    return SS_OK;
}

int Workbook::GetNumber(int row, int col, double& value) const {
    if (row < 1 || row > kMaxRows) return SS_BadRow;
    if (col < 1 || col > kMaxCols) return SS_BadColumn;
    const BookCell* c = Find(row, col);
    value = c && c->kind == Kind::Number ? c->number : 0.0;
    return SS_OK;
}

int Workbook::GetText(int row, int col, QString& text) const {
    if (row < 1 || row > kMaxRows) return SS_BadRow;
    if (col < 1 || col > kMaxCols) return SS_BadColumn;
    text.clear();
    const BookCell* c = Find(row, col);
    if (!c || c->kind == Kind::Empty) return SS_OK;
    const QString& code = m_styles[c->style].numberFormat;
    auto it = m_formats.find(code);
    if (it == m_formats.end()) it = m_formats.insert(code, NumberFormat(code));
    text = c->kind == Kind::Number ? it->Format(c->number).text
                                   : it->FormatText(Current().texts[size_t(c->text)]).text;
    return SS_OK;
}

int Workbook::SetSelection(int row1, int col1, int row2, int col2) {
    Range r;
    if (!NormalizeRange(row1, col1, row2, col2, r)) return SS_BadArgument;
    m_selection = r;
    return SS_OK;
}

QString Workbook::SelectionReference() const {
    const QString first = CellRef(m_selection.row1, m_selection.col1);
    if (m_selection.row1 == m_selection.row2 && m_selection.col1 == m_selection.col2) return first;
    return first + u':' + CellRef(m_selection.row2, m_selection.col2);
}

int Workbook::SetSelectionText(const QString& text) {
    if (text.size() > kMaxCellText) return SS_BadArgument;
    const Range& s = m_selection;
    for (int r = s.row1; r <= std::min(s.row2, kMaxRows); ++r)
        for (int c = s.col1; c <= s.col2; ++c) PutText(Touch(r, c), text);
    return SS_OK;
}

int Workbook::SetNumberFormat(const QString& format) {
    // Exported tables give the same few codes row after row: each is read once.
    if (!m_validFormats.contains(format)) {
        if (!NumberFormat(format).IsValid()) return SS_BadFormat;
        m_validFormats.insert(format);
    }
    ModifySelection(m_selection, [&](CellStyle& s) { s.numberFormat = format; });
    return SS_OK;
}

int Workbook::SetFont(const QString& face, double size, bool bold, bool italic, bool underline, bool strikeout,
                      const QColor& color) {
    if (size <= 0) return SS_BadArgument;
    const FontSpec spec{face.isEmpty() ? FontSpec{}.face : face, size, bold, italic, underline, strikeout, color};
    ModifySelection(m_selection, [&](CellStyle& s) {
        s.hasFont = true;
        s.font = spec;
    });
    return SS_OK;
}

int Workbook::SetAlignment(int horizontal, bool wrap, int vertical) {
    if (horizontal < SSH_General || horizontal > SSH_CenterAcross || vertical < SSV_Top || vertical > SSV_Bottom)
        return SS_BadArgument;
    ModifySelection(m_selection, [&](CellStyle& s) {
        s.hAlign = horizontal;
        s.wrap = wrap;
        s.vAlign = vertical;
    });
    return SS_OK;
}

int Workbook::SetPattern(int pattern, const QColor& fg, const QColor& bg) {
    if (pattern < 0 || pattern >= kPatternCount) return SS_BadArgument;
    ModifySelection(m_selection, [&](CellStyle& s) {
        s.pattern = pattern;
        s.patternFg = fg;
        s.patternBg = bg;
    });
    return SS_OK;
}

int Workbook::SetBorder(int outline, const QColor& color) {
    if (outline < 0 || outline > SSB_Hair) return SS_BadArgument;
    const Range& r = m_selection;
    auto side = [&](int which) { return [=](CellStyle& s) { s.border[which] = BorderSide{outline, color}; }; };
    ModifySelection(Range{r.row1, r.col1, r.row2, r.col1}, side(SideLeft));
    ModifySelection(Range{r.row1, r.col2, r.row2, r.col2}, side(SideRight));
    ModifySelection(Range{r.row1, r.col1, r.row1, r.col2}, side(SideTop));
    ModifySelection(Range{r.row2, r.col1, r.row2, r.col2}, side(SideBottom));
    return SS_OK;
}

int Workbook::SetColWidth(int col1, int col2, double chars) {
    Range r;
    if (!NormalizeRange(1, col1, 1, col2, r) || chars < 0 || chars > 255) return SS_BadArgument;
    for (int c = r.col1; c <= r.col2; ++c) Current().widths[c] = chars;
    return SS_OK;
}

int Workbook::DefineName(const QString& name, const QString& reference) {
    if (name.isEmpty() || reference.isEmpty()) return SS_BadArgument;
    const QString formula = reference.startsWith(u'=') ? reference.mid(1) : reference;
    if (name.toUtf8().size() > kMaxNameBytes || formula.toUtf8().size() > kMaxNameBytes) return SS_BadArgument;
    if (!(name[0].isLetter() || name[0] == u'_')) return SS_BadArgument;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'.')) return SS_BadArgument;
    // A book holds each name once, whatever its case: a second one would
    // make the file unreadable.
    for (const auto& [known, reference] : m_names)
        if (known.compare(name, Qt::CaseInsensitive) == 0) return SS_BadArgument;
    m_names.emplace_back(name, reference.startsWith(u'=') ? reference : u'=' + reference);
    return SS_OK;
}

QString Workbook::FitHeaderFooter(const QString& text) {
    // Counted in UTF-16 units, as the file's readers count: never fewer
    // than the characters the writing library counts.
    qsizetype excess = text.size() - kMaxHeaderFooter;
    if (excess <= 0) return text;
    std::vector<HeaderPiece> pieces = HeaderPieces(text);
    while (excess > 0) {
        HeaderPiece* longest = nullptr;
        for (HeaderPiece& piece : pieces)
            if (!piece.code && (longest == nullptr || piece.text.size() > longest->text.size())) longest = &piece;
        if (longest == nullptr || longest->text.isEmpty()) break;
        const qsizetype last = LastCharacterSize(longest->text);
        longest->text.chop(last);
        excess -= last;
    }
    // Codes alone longer than the file takes (a face name of hundreds of
    // letters): whole pieces go from the end.
    while (excess > 0 && !pieces.empty()) {
        excess -= pieces.back().text.size();
        pieces.pop_back();
    }
    QString fitted;
    for (const HeaderPiece& piece : pieces) fitted += piece.text;
    return fitted;
}

int Workbook::SetPrintHeader(const QString& text) {
    Current().header = FitHeaderFooter(text);
    return SS_OK;
}

int Workbook::SetPrintFooter(const QString& text) {
    Current().footer = FitHeaderFooter(text);
    return SS_OK;
}

bool Workbook::Write(const QString& path, int fileType, QString* error, const std::function<bool()>& keepGoing,
                     bool* cancelled) const {
    if (cancelled) *cancelled = false;
    auto fail = [&](const QString& message) {
        if (error) *error = message;
        return false;
    };
    // The caller is asked at most this often (the rows of a sheet pass by
    // far quicker than that).
    constexpr qint64 kAskEveryMs = 50;
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    bool stopped = false;
    const auto stopAsked = [&] {
        if (!stopped && keepGoing && sinceAsked.hasExpired(kAskEveryMs)) {
            stopped = !keepGoing();
            sinceAsked.restart();
        }
        return stopped;
    };
    if (fileType != kFileTypeExcel) return fail(QStringLiteral("Unsupported file type %1.").arg(fileType));
    // The book is written beside its target and takes its place only whole:
    // through a symbolic link it replaces the file the link points to, and a
    // name that is no plain file (a pipe, a device, a folder, a loop of
    // links) is refused without being opened.
    qs::storage::FileReplacement out(QFile::encodeName(path).toStdString());
    out.SetWholeCheck(ZipIsWhole);
    if (!out.Begin()) return fail(QString::fromStdString(out.ErrorMessage()));
    const QByteArray tempName = QByteArray::fromStdString(out.TemporaryPath());
    // Cells are written row by row, so the writer can
    // stream each row out as the next begins instead of keeping every cell;
    // texts are then stored in their cells rather than in a shared table.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(tempName.constData(), &options);
    if (!wb) return fail(QStringLiteral("Cannot create the workbook %1.").arg(path));
    QString problem;
    // One format of the file for each look, whatever sheet shows it; the
    // default look is written without one.
    std::vector<lxw_format*> formats(m_styles.size(), nullptr);
    std::vector<char> made(m_styles.size(), 0), showsEmpty(m_styles.size(), 0);
    auto formatFor = [&](quint32 style) -> lxw_format* {
        if (style == 0) return nullptr;
        if (!made[style]) {
            made[style] = 1;
            formats[style] = MakeFormat(wb, m_styles[style]);
            showsEmpty[style] = ShowsWhenEmpty(m_styles[style]);
        }
        return formats[style];
    };
    for (const SheetEntry& sheet : m_sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.name.toUtf8().constData());
        if (!ws) {
            problem = QStringLiteral("Invalid sheet name %1.").arg(sheet.name);
            break;
        }
        for (const auto& [col, width] : sheet.widths) worksheet_set_column(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), width, nullptr);
        if (!sheet.header.isEmpty()) worksheet_set_header(ws, sheet.header.toUtf8().constData());
        if (!sheet.footer.isEmpty()) worksheet_set_footer(ws, sheet.footer.toUtf8().constData());
        for (size_t r = 0; r < sheet.rows.size() && !((r & 255) == 0 && stopAsked()); ++r) {
            for (const BookCell& cell : sheet.rows[r]) {
                const lxw_row_t row = lxw_row_t(r);
                const lxw_col_t col = lxw_col_t(cell.col - 1);
                lxw_format* f = formatFor(cell.style);
                switch (cell.kind) {
                case Kind::Number: worksheet_write_number(ws, row, col, cell.number, f); break;
                case Kind::Text:
                    worksheet_write_string(ws, row, col, sheet.texts[size_t(cell.text)].toUtf8().constData(), f);
                    break;
                case Kind::Empty:
                    // An empty cell is written only when its format shows
                    // without a value (a fill, a border, a title centred
                    // across it); number formats and fonts of empty cells
                    // would double the cells of every triangle.
                    if (f && showsEmpty[cell.style]) worksheet_write_blank(ws, row, col, f);
                    break;
                }
            }
        }
    }
    for (const auto& [name, reference] : m_names)
        if (problem.isEmpty() && workbook_define_name(wb, name.toUtf8().constData(), reference.toUtf8().constData()) != LXW_NO_ERROR)
            problem = QStringLiteral("Invalid name %1.").arg(name);
    const auto stoppedHere = [&] {
        out.Abort();
        if (cancelled) *cancelled = true;
        return fail(QStringLiteral("The workbook %1 was not written: the export was cancelled.").arg(path));
    };
    const auto ask = [&] {
        if (!stopped && keepGoing) stopped = !keepGoing();
        return stopped;
    };
    if (ask()) {
        lxw_workbook_free(wb);
        return stoppedHere();
    }
    // Closing writes the parts and compresses them: for a large book the
    // longest step, and one that cannot be interrupted. It runs beside
    // this thread, which keeps asking; a stop asked meanwhile, or before
    // the file takes its name, discards what it wrote.
    lxw_error closed = LXW_NO_ERROR;
    if (!keepGoing) {
        closed = workbook_close(wb);
    } else {
        closed = CloseAsking(wb, ask, int(kAskEveryMs));
        if (ask()) return stoppedHere();
    }
    if (!problem.isEmpty()) return fail(problem);
    if (closed != LXW_NO_ERROR) {
        // The library tells a write the disk refused as no more than "Zip
        // generic error": the file is taken as cut, and the replacement
        // names the cause (a full disk), or else the library's reason.
        const std::string reason = closed == LXW_ERROR_CREATING_TMPFILE
                                       ? std::string("its working files could not be made in the temporary folder")
                                       : LibraryReason(closed);
        out.SetWholeCheck([reason](int, std::string& why) {
            why = reason;
            return false;
        });
    }
    if (!out.Commit()) return fail(QString::fromStdString(out.ErrorMessage()));
    return true;
}

}  // namespace qs::ss
