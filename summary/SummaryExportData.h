#pragma once
// What earlier summary exports wrote into the export table, as the
// "Manage Export Data Table" page shows it: one entry per export name,
// group and time stamp with its number of rows; deleting one entry; the
// table's columns. Listing and deleting work on the same table, the one
// the settings name (ReadSummaryTableName), and every value is bound.
#include <QString>
#include <QStringList>

#include <vector>

namespace qs::db {
class DatabaseManager;
}

namespace qs::summary {

struct ExportDataEntry {
    QString exportName;
    QString groupName;  // "N/A" when listed for a member of the group
    int groupId = 0;
    QString timeStamp;  // "yyyy-MM-dd HH:mm:ss"
    int records = 0;
};

// False (the manager's LastError says why) when the table cannot be read
// or its name is not a plain name of a table of the database. groupId -1:
// the user is in no group and sees every group's entries with their names;
// otherwise only that group's, named "N/A".
bool ReadExportDataEntries(qs::db::DatabaseManager& db, const QString& table, int groupId, bool byTimeStamp,
                           std::vector<ExportDataEntry>& entries);
// Deletes the rows of one entry (its export name in any letter case, its
// time stamp and its group); the number deleted, negative on failure.
int DeleteExportData(qs::db::DatabaseManager& db, const QString& table, const ExportDataEntry& entry);
// The table's columns in their order; empty on failure.
QStringList ExportTableColumns(qs::db::DatabaseManager& db, const QString& table);
// A plain name of an existing table (what may go into a statement).
bool IsUsableExportTable(qs::db::DatabaseManager& db, const QString& table);

}  // namespace qs::summary
