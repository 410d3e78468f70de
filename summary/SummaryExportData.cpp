/*
 * Lists, deletes and describes the rows that earlier summary exports left in the export table,
 * through the database manager. Each entry point first passes the table name through
 * IsUsableExportTable, because the name goes into the statement text while every value is bound.
 * Listing counts rows per export name, time stamp and group, and deleting runs in its own
 * transaction.
 */
#include "SummaryExportData.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include "DatabaseManager.h"

namespace qs::summary {

namespace {
// A date-time value is formatted directly. Any other value is read as text: it is cut to its first
// 19 characters and its 'T' turned into a space, so "yyyy-MM-ddTHH:mm:ss.zzz" becomes "yyyy-MM-dd
// HH:mm:ss".
QString StampText(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString().left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
}
}  // namespace

bool IsUsableExportTable(qs::db::DatabaseManager& db, const QString& table) {
    // A letter or underscore, then at most 127 letters, digits or underscores, so the name is at
    // most 128 characters and holds no quote, space or separator. The pattern is compiled once.
    static const QRegularExpression plain(R"(^[A-Za-z_][A-Za-z0-9_]{0,127}$)");
    return plain.match(table).hasMatch() && db.TableExists(table) == 1;
}

bool ReadExportDataEntries(qs::db::DatabaseManager& db, const QString& table, int groupId, bool byTimeStamp,
                           std::vector<ExportDataEntry>& entries) {
    entries.clear();
    if (!IsUsableExportTable(db, table)) return false;
    QSqlQuery q;
    bool ok;
    // The table's name was checked above; values are bound.
    if (groupId == -1) {
        ok = db.Exec(q, QStringLiteral("SELECT EXPORT_NAME, GROUP_NAME, TIME_STAMP, COUNT(*) AS RECORD_COUNT, GROUP_ID "
                                       "FROM %1 GROUP BY GROUP_NAME, EXPORT_NAME, TIME_STAMP, GROUP_ID ORDER BY %2")
                            .arg(table, byTimeStamp ? QStringLiteral("GROUP_NAME, TIME_STAMP, EXPORT_NAME, GROUP_ID")
                                                    : QStringLiteral("GROUP_NAME, EXPORT_NAME, TIME_STAMP, GROUP_ID")));
    } else {
        ok = db.Exec(q,
                     QStringLiteral("SELECT EXPORT_NAME, 'N/A' AS GROUP_NAME, TIME_STAMP, COUNT(*) AS RECORD_COUNT, "
                                    "GROUP_ID FROM %1 WHERE GROUP_ID = ? GROUP BY EXPORT_NAME, TIME_STAMP, GROUP_ID "
                                    "ORDER BY %2")
                         .arg(table, byTimeStamp ? QStringLiteral("TIME_STAMP, EXPORT_NAME")
                                                 : QStringLiteral("EXPORT_NAME, TIME_STAMP")),
                     {groupId});
    }
    if (!ok) return false;
    // Columns are read by position (0 name, 1 group, 2 stamp, 3 count, 4 group id) and placed in
    // the entry's field order: name, group, id, stamp, records.
    while (q.next())
        entries.push_back({q.value(0).toString(), q.value(1).toString(), q.value(4).toInt(), StampText(q.value(2)),
                           q.value(3).toInt()});
    return true;
}

int DeleteExportData(qs::db::DatabaseManager& db, const QString& table, const ExportDataEntry& entry) {
    if (!IsUsableExportTable(db, table)) return -1;
    if (db.BeginTransaction() < 0) return -1;
    QSqlQuery q;
    if (!db.Exec(q,
                 QStringLiteral("DELETE FROM %1 WHERE UPPER(EXPORT_NAME) = ? AND TIME_STAMP = ? AND GROUP_ID = ?")
                     .arg(table),
                 {entry.exportName.toUpper(), entry.timeStamp, entry.groupId})) {
        db.RollbackTransaction();
        return -1;
    }
    // The count is taken before the commit; a failed commit still turns the result into -1.
    const int deleted = q.numRowsAffected();
    return db.CommitTransaction() < 0 ? -1 : deleted;
}

QStringList ExportTableColumns(qs::db::DatabaseManager& db, const QString& table) {
    if (!IsUsableExportTable(db, table)) return {};
    return db.TableColumns(table);
}

}  // namespace qs::summary
