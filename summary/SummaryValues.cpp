/*
 * Turns kernel ids, doubles and period labels into the texts of exported cells. FixedText rounds a
 * double by its shortest decimal digits rather than by its binary value. The id helpers pick a
 * kind or layer name from the fields the kernel exposes for an id. The label helpers extend or
 * combine period labels. The functions share no state, and XmlTypeText maps a KindText result onto
 * its XML name.
 */
#include "SummaryValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <charconv>
#include <cstdio>
#include <string>
#include <cstdlib>

#include "KernelIds.h"

namespace qs::summary {

QString FixedText(double value, int decimals) {
    // NaN and the infinities print as a plain zero, whatever the decimals.
    if (!std::isfinite(value)) return QStringLiteral("0");
    // The clamp bounds what is written into buffer and out, which hold text's 400 bytes plus 104
    // spare places.
    decimals = std::clamp(decimals, 0, 100);
    // The value as the shortest decimal that reads back as the same double
    // (what was entered: 1.23456785, not the binary 1.2345678499999...),
    // rounded once on its digits, half away from zero. Built on the stack:
    // an export formats every cell it writes.
    char text[400];  // the widest double in fixed notation has 309 digits
    const char* const end = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::fixed).ptr;
    const char* const point = std::find(static_cast<const char*>(text), end, '.');
    const int wholeSize = static_cast<int>(point - text);
    const char* const fraction = point == end ? end : point + 1;
    const int fractionSize = static_cast<int>(end - fraction);
    // Only the first dropped digit decides, and it is taken on the magnitude, which gives half
    // away from zero. For 1.23456785 at 7 decimals the fraction is 23456785 and fraction[7] is
    // '5', so the result rounds up.
    const bool up = fractionSize > decimals && fraction[decimals] >= '5';

    // The digits without the point, one spare place in front for a carry.
    char buffer[sizeof text + 104];
    char* digits = buffer + 1;
    std::memcpy(digits, text, static_cast<std::size_t>(wholeSize));
    // Missing decimals are padded with zeros: 2.5 at 3 decimals gives the digits 2500.
    for (int i = 0; i < decimals; ++i) digits[wholeSize + i] = i < fractionSize ? fraction[i] : '0';
    int size = wholeSize + decimals;
    if (up) {
        int i = size - 1;
        // The carry turns trailing nines into zeros. If it runs past the first digit, a '1' goes
        // into the spare front place: 9.96 at 1 decimal gives 99, then 00, then 100, printed as
        // 10.0.
        for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
        if (i < 0) {
            *--digits = '1';
            ++size;
        } else {
            ++digits[i];
        }
    }
    // A negative value that rounds to all zeros loses its sign: -0.004 at 2 decimals prints 0.00,
    // not -0.00.
    const bool zero = std::all_of(digits, digits + size, [](char c) { return c == '0'; });

    char out[sizeof buffer + 4];
    int n = 0;
    if (value < 0 && !zero) out[n++] = '-';
    // whole counts the integer digits, including any carried '1'.
    const int whole = size - decimals;
    if (whole == 0) out[n++] = '0';
    std::memcpy(out + n, digits, static_cast<std::size_t>(whole));
    n += whole;
    if (decimals > 0) {
        out[n++] = '.';
        std::memcpy(out + n, digits + whole, static_cast<std::size_t>(decimals));
        n += decimals;
    }
    return QString::fromLatin1(out, n);
}

QString KindText(QSID id) {
    const int kind = GetIDDOType(id), type = GetIDDataType(id);
    const bool array = kind == 1 || kind == 2, formula = kind == 3 || kind == 4;
    // The tests run in order and the first match wins. Kinds 5 and 6 fit neither array nor
    // formula, so they reach SCALAR for every type. Type 1 with an array kind skips EXHIBIT and
    // falls through to DEVELOPMENT FACTORS.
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

QString XmlTypeText(const QString& kind) {
    // Only ARRAY and CRX are renamed; every other kind text, UNKNOWN included, passes through
    // unchanged.
    if (kind == QLatin1String("ARRAY")) return QStringLiteral("INPUT_ARRAY");
    if (kind == QLatin1String("CRX")) return QStringLiteral("TAIL_FACTOR");
    return kind;
}

QString ColumnLabel(int c, const QStringList& labels, int periodMonths) {
    const int n = static_cast<int>(labels.size());
    if (c < 0) return {};
    if (c < n) return labels[c];
    // k is the 1-based count of columns past the last label.
    const int k = c - n + 1;
    if (n > 0 && !labels[n - 1].isEmpty()) {
        if (periodMonths == 1 || periodMonths == 3 || periodMonths == 6 || periodMonths == 12) {
            // Continues from the last label's number. Labels 12 and 24 with 12-month periods give
            // column 3 (k = 2) the label 24 + 2 * 12 = 48. A result that is not positive falls
            // back to the Next text.
            const long next = std::atol(labels[n - 1].toLatin1().constData()) + static_cast<long>(k) * periodMonths;
            if (next > 0) return QString::number(next);
        }
    }
    return QStringLiteral("Next %1 Period").arg(k);
}

QString PeriodLabel(const QString& rowLabel, const QString& columnLabel) {
    const long row = std::atol(rowLabel.toLatin1().constData());
    const long col = std::atol(columnLabel.toLatin1().constData());
    // Integer division keeps whole years only: row 2001 with column 24 gives 2001 - 1 + 2 = 2002,
    // and with column 18 gives 2001.
    return QString::number(row - 1 + col / 12);
}

}  // namespace qs::summary
