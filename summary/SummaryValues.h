#pragma once
// The texts of one exported cell and of its table, shared by the export
// table's rows and the XML summary file.
#include <QString>
#include <QStringList>

#include "KernelTypes.h"

namespace qs::summary {

// The value rounded once, half away from zero, to `decimals` places and
// written in fixed notation with exactly that many decimals ("-" first for
// a negative value that does not round to zero; "0" before the point when
// there are no integer digits). 1.23456785 -> "1.2345679" (7), -2.5 -> "-3" (0).
QString FixedText(double value, int decimals);
// The export table's DATA: FixedText with seven decimals.
inline QString DataText(double value) { return FixedText(value, 7); }

// The kind of a table (SOURCE): "ARRAY", "EXHIBIT", "CRX", "REPORT",
// "METHOD", "SCALAR", "DEVELOPMENT FACTORS" or "UNKNOWN", by the id's
// object kind and data type, first match wins.
QString KindText(QSID id);
// LAYER: "NET" ... "ASSUMED", else "UNKNOWN LAYER".
QString LayerText(QSID id);
// SHAPE by vector type 0, 1, 2; empty for any other.
QString ShapeText(int vectorType);
// The XML OBJECT's Type of a kind text.
QString XmlTypeText(const QString& kind);

// COLUMN_LABEL of column c with the project's column labels; beyond the
// labels the periods go on by the project's period length in months (1, 3,
// 6, 12), else "Next %d Period".
QString ColumnLabel(int c, const QStringList& labels, int periodMonths);
// The XML PERIOD's Label: atoi(row) - 1 + atoi(column) / 12.
QString PeriodLabel(const QString& rowLabel, const QString& columnLabel);

}  // namespace qs::summary
