#pragma once
// Exports the tables of a summary export list for one project: as rows of
// the enterprise database's export table (SQL mode), or as OBJECT elements
// of the XML summary file when the user's working directory holds a folder
// "XML" (XML mode). Use: Prepare, SetTables, Export, destroy; a false
// Prepare skips the rest. Everything it does goes to the project's export
// log (WriteExportLogLine).
//
// What a department relies on:
// - every value is bound, never spliced into a statement;
// - an export's rows go in all or none: the tables are collected first and
//   their rows then inserted in one transaction; the first statement that
//   fails ends the run, takes back every row it wrote and makes Export()
//   false, with the reason in the log in plain words (a database another
//   program or user holds is told as busy). Should the connection go while
//   the rows are committed, connected again the export looks for its own
//   rows (their keys drawn beforehand) and answers by what it finds; only
//   when it cannot connect again is the export told as one that may or may
//   not have been stored. A table that cannot be exported
//   for want of data is left out, with its line, and the next goes on;
// - DATA is the value rounded once, half away from zero, to 7 places;
// - Export() is false when no table could be exported;
// - a cancelled table (the profile's [BATCH RUN] "Cancel Flag" set to "1")
//   leaves nothing behind in either mode: its rows are not inserted and its
//   OBJECT is not written.
#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <vector>

#include "KernelTypes.h"
#include "SummaryExportRun.h"

class CProject;
class CFormula;
class CDataObject;
namespace qs::db {
class DatabaseManager;
}

class CSummaryDataExporter {
public:
    explicit CSummaryDataExporter(qs::summary::SummaryExportRun& run);
    virtual ~CSummaryDataExporter();
    CSummaryDataExporter(const CSummaryDataExporter&) = delete;
    CSummaryDataExporter& operator=(const CSummaryDataExporter&) = delete;

    // Reads the settings and opens what the export writes to; false (after
    // logging why) when it cannot run. exportType 0 exports every diagonal,
    // any other only the latest.
    bool Prepare(CProject* project, const QString& exportName, int exportType);
    // The tables of a list (ids with their layers, 0 for every layer, and
    // their names): ids is rebuilt in place with the ids to export.
    void SetTables(std::vector<QSID>& ids, const QStringList& names);
    // Exports every table; false when there was none, none could be
    // exported, or a statement failed (nothing of the run is then kept, or,
    // the connection gone at the commit and not made again, the log says it
    // may or may not have been). A cancel ends the run with true, the
    // tables before it written.
    virtual bool Export();

    bool IsXmlMode() const { return m_bXmlMode; }
    bool WasCancelled() const { return m_bCancelled; }
    long RowsWritten() const { return m_nRows; }
    QString LogPath() const { return m_strLogPath; }
    // One line into the export log.
    void Log(const QString& text) const;
    QString TableName() const { return m_strTableName; }
    QStringList ClassValues() const { return m_classValues; }

    // One collected cell.
    struct Cell {
        int row = 0;
        int col = 0;
        double value = 0;
    };

protected:
    enum class Result { Done, Failed, Cancelled };
    virtual bool DispatchByKind(CFormula* object, QSID id);
    virtual bool ExportAllTables();
    virtual bool ExportObject(CFormula* object, QSID id, int cumulative);
    virtual bool CollectDiagonalCells(const CDataObject& table);
    virtual bool CollectUltimateColumn(const CDataObject& table);
    virtual bool WriteXmlObject(const CDataObject& table);

private:
    Result ExportTable(QSID id);
    Result ExportMethodUltimate(QSID id);
    Result ExportScalar(QSID id);
    bool FailPrepare(const QString& why = {});
    bool ReadTableName();
    bool OpenSummaryTable();
    bool ConnectAndReadGroup();
    bool MakeTimeStamp();
    bool LoadLabels();
    // What a table collected, kept until the run writes it with the others.
    struct PendingTable {
        QString name, layer, kind, shape;
        QVariantList rowLabels, colLabels;
        std::vector<Cell> cells;
    };
    void KeepCells(QSID id);
    // Every kept table's rows in one transaction; false (logged, nothing
    // kept) at the first statement that fails.
    bool WriteRows();
    bool InsertTable(const PendingTable& table, std::int32_t firstKey);
    bool CancelSeen();
    bool TakeCell(const CDataObject& table, int row, int col);
    void LogDatabaseError(const QString& action, const QString& description) const;
    QString ProfileText() const;
    QString BuildXmlHead() const;
    bool AppendToXmlFile(const QString& objectText);

    qs::summary::SummaryExportRun& m_run;
    CProject* m_pProject = nullptr;
    qs::db::DatabaseManager* m_pManager = nullptr;
    std::vector<QSID>* m_pIds = nullptr;
    QString m_strProfilePath;
    QString m_strGroupName;
    QString m_strUserName;
    int m_nGroupId = 0;
    QDate m_evalDate;
    QString m_strProfileName;
    QString m_strTableName;
    QString m_strKeyName;  // the table's row in PRIMARY_KEY_STORAGE_TBL
    QString m_strExportName;
    QStringList m_classNames;
    QStringList m_classValues;
    QString m_strLogPath;
    QString m_strXmlFile;  // XML mode: the run's file this exporter appends to
    int m_nExportType = 0;
    long m_nRows = 0;  // rows inserted, or in XML mode values written into the file
    long m_nUnknownRows = 0;  // rows whose commit the connection took, not found out
    bool m_bXmlMode = false;
    bool m_bCancelled = false;
    // The table in hand.
    QString m_strShape, m_strName, m_strLayer, m_strKind;
    QSID m_nTableId = 0;
    QStringList m_rowLabels, m_colLabels;
    int m_nPeriodMonths = 12;
    std::vector<Cell> m_cells;
    std::vector<PendingTable> m_pending;
    QElapsedTimer m_cancelClock;
};
