/*
 * Turns summary values and object ids into the text that summary export writes: fixed-point
 * numbers, kind, layer and shape names, XML type names, and column and period labels. Each
 * function maps its arguments straight to a QString and keeps no state. KindText and LayerText
 * read the id only through GetIDDOType, GetIDDataType and GetIDLayer.
 */
#include "SummaryValues.h"

#include <cmath>
#include <charconv>
#include <cstdio>
#include <string>
#include <cstdlib>

#include "KernelIds.h"

namespace qs::summary {

QString FixedText(double value, int decimals) {
    // Infinity and NaN print as "0" whatever the requested decimals.
    if (!std::isfinite(value)) return QStringLiteral("0");
    // The value as the shortest decimal that reads back as the same double
    // (what was entered: 1.23456785, not the binary 1.2345678499999...),
    // rounded once on its digits, half away from zero.
    char buffer[512];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed).ptr;
    const std::string text(buffer, end);
    const auto point = text.find('.');
    std::string whole = point == std::string::npos ? text : text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    // Rounding looks only at the first dropped digit and works on the absolute value, so halves go
    // away from zero: 2.995 to two decimals gives fraction "995", index 2 is '5', so it rounds up.
    const bool up = static_cast<int>(fraction.size()) > decimals && fraction[static_cast<std::size_t>(decimals)] >= '5';
    fraction.resize(static_cast<std::size_t>(decimals), '0');
    std::string digits = whole + fraction;
    if (up) {
        int i = static_cast<int>(digits.size()) - 1;
        // The carry turns trailing 9s into 0s; if every digit was 9, a leading 1 is added, e.g.
        // 9.96 to one decimal gives digits "99", then "00", then "100", printed "10.0".
        for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i) digits[static_cast<std::size_t>(i)] = '0';
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[static_cast<std::size_t>(i)];
    }
    std::string out = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
    if (out.empty()) out = "0";
    if (decimals > 0) out += "." + digits.substr(digits.size() - static_cast<std::size_t>(decimals));
    // The minus sign is added only when the rounded digits are not all zero, so -0.004 to two
    // decimals prints "0.00".
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero) out.insert(out.begin(), '-');
    return QString::fromStdString(out);
}

QString KindText(QSID id) {
    const int kind = GetIDDOType(id), type = GetIDDataType(id);
    // DO kinds 1 and 2 count as arrays and 3 and 4 as formulas; the tests below run in order and
    // the first match wins.
    const bool array = kind == 1 || kind == 2, formula = kind == 3 || kind == 4;
    if ((type == 0 || type == 8) && array) return QStringLiteral("ARRAY");
    if (type == 1 && formula) return QStringLiteral("EXHIBIT");
    if (type == 5 && array) return QStringLiteral("CRX");
    if (type == 3 && formula) return QStringLiteral("REPORT");
    if (type == 2 && formula) return QStringLiteral("METHOD");
    if (kind == 5 || kind == 6) return QStringLiteral("SCALAR");
    if ((type == 1 || type == 7) && array) return QStringLiteral("DEVELOPMENT FACTORS");
    return QStringLiteral("UNKNOWN");
}

QString LayerText(QSID id) {
    switch (GetIDLayer(id)) {
    case 1: return QStringLiteral("NET");
    case 2: return QStringLiteral("GROSS");
    case 3: return QStringLiteral("CEDED");
    case 4: return QStringLiteral("DIRECT");
    case 5: return QStringLiteral("ASSUMED");
    default: return QStringLiteral("UNKNOWN LAYER");
    }
}

QString ShapeText(int vectorType) {
    switch (vectorType) {
    case 0: return QStringLiteral("TRIANGLE");
    case 1: return QStringLiteral("ROW");
    case 2: return QStringLiteral("COLUMN");
    default: return {};
    }
}

// ARRAY and CRX get their XML names; any other kind text passes through unchanged.
QString XmlTypeText(const QString& kind) {
    if (kind == QLatin1String("ARRAY")) return QStringLiteral("INPUT_ARRAY");
    if (kind == QLatin1String("CRX")) return QStringLiteral("TAIL_FACTOR");
    return kind;
}

QString ColumnLabel(int c, const QStringList& labels, int periodMonths) {
    const int n = static_cast<int>(labels.size());
    if (c < 0) return {};
    if (c < n) return labels[c];
    // Columns past the given labels are extrapolated from the last one, e.g. labels
    // {"12","24","36"} with 12-month periods and c = 4 give k = 2 and 36 + 24 = "60". Other period
    // lengths or a non-positive result fall back to "Next k Period".
    const int k = c - n + 1;
    if (n > 0 && !labels[n - 1].isEmpty()) {
        if (periodMonths == 1 || periodMonths == 3 || periodMonths == 6 || periodMonths == 12) {
            const long next = std::atol(labels[n - 1].toLatin1().constData()) + static_cast<long>(k) * periodMonths;
            if (next > 0) return QString::number(next);
        }
    }
    return QStringLiteral("Next %1 Period").arg(k);
}

QString PeriodLabel(const QString& rowLabel, const QString& columnLabel) {
    // std::atol reads 0 from non-numeric text. The result is the row minus one plus whole years in
    // the column's months, e.g. row "2020" and column "24" give 2021.
    const long row = std::atol(rowLabel.toLatin1().constData());
    const long col = std::atol(columnLabel.toLatin1().constData());
    return QString::number(row - 1 + col / 12);
}

}  // namespace qs::summary
