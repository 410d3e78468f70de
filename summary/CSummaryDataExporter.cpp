#include "CSummaryDataExporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>

#include "CDataObject.h"
#include "CExhibit.h"
#include "CHDate.h"
#include "CKDVVantor.h"
#include "CMethod.h"
#include "CProject.h"
#include "CScalar.h"
#include "DatabaseManager.h"
#include "ExportLog.h"
#include "KernelGlobals.h"
#include "KernelIds.h"
#include "NameText.h"
#include "QsProfile.h"
#include "SummaryValues.h"
#include "XmlDocument.h"

using namespace qs::summary;
using qs::db::DatabaseManager;

namespace {

constexpr QSID kLabelsObject = 101010016;  // the project's row and column labels
constexpr double kCellLimit = 1e17;
// Rows of the export table one INSERT carries, and the most values it binds.
// Longer statements bind no faster: the database's work per bound value
// grows with the statement's count of them.
constexpr int kRowsPerStatement = 64;
constexpr int kValuesPerStatement = 999;

std::string Std(const QString& s) { return s.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

QString ReadProfile(const QString& file, const char* section, const char* key) {
    return Q(qs::profile::ReadString(Std(file), section, key, ""));
}

bool IsArrayKind(QSID id) { return GetIDDOType(id) == 1 || GetIDDOType(id) == 2; }

// The cells an exported object holds: a data object, or an exhibit's factors.
CDataObject* TableOf(CFormula* object) {
    if (auto* data = dynamic_cast<CDataObject*>(object)) return data;
    if (auto* exhibit = dynamic_cast<CExhibit*>(object)) {
        CDataObject* factors = nullptr;
        if (exhibit->GetFactorTriangle(factors) == 0) return factors;
    }
    return nullptr;
}

QString FormatTime(const QDateTime& t, const char* format) {
    char text[128];
    const std::time_t when = t.toSecsSinceEpoch();
    std::tm local{};
    localtime_r(&when, &local);
    std::strftime(text, sizeof text, format, &local);
    return QString::fromLocal8Bit(text);
}

}  // namespace

CSummaryDataExporter::CSummaryDataExporter(SummaryExportRun& run) : m_run(run) {}

CSummaryDataExporter::~CSummaryDataExporter() = default;

void CSummaryDataExporter::Log(const QString& text) const {
    QString why;
    if (!WriteExportLogLine(text, m_strLogPath, 1, &why) && !why.isEmpty() && !m_run.logFailures.contains(why))
        m_run.logFailures << why;
}

void CSummaryDataExporter::LogDatabaseError(const QString& action, const QString& description) const {
    Log(QStringLiteral("     Action:\t%1 (Error)").arg(action));
    Log(QStringLiteral("Description:\t%1").arg(description.isEmpty() ? QStringLiteral("Unknown error!") : description));
}

bool CSummaryDataExporter::FailPrepare(const QString& why) {
    gbLogFileContainsError = true;
    LogDatabaseError(QStringLiteral("CKDVSummaryObject - Prepare"),
                     !why.isEmpty() ? why : (m_pManager ? m_pManager->LastError() : QString()));
    return false;
}

// ---------------------------------------------------------------- Prepare

bool CSummaryDataExporter::Prepare(CProject* project, const QString& exportName, int exportType) {
    m_pProject = project;
    m_strProfilePath = m_run.ProfilePath();
    if (project == nullptr || exportName.trimmed().isEmpty()) return false;
    m_strExportName = exportName.trimmed();
    m_nExportType = exportType;

    CKDVVantor* vantor = project->GetCKDVVantor();
    CKDVData* data = vantor ? vantor->GetData() : nullptr;
    m_strLogPath = Q(project->GetLogFileName());
    if (m_strLogPath.isEmpty()) m_strLogPath = m_run.defaultLogPath;
    if (data == nullptr || data->GetDBMSType() == 0 || m_strLogPath.isEmpty()) return false;
    m_pManager = dynamic_cast<DatabaseManager*>(project->GetDBManager());
    const double eval = data->GetEvalDate();
    if (eval >= 0) {
        // A date value as the database keeps it (day 0 is 30 December 1899).
        const CHDate d = CHDate::FromDateValue(eval);
        m_evalDate = QDate(d.Year(), d.Month(), d.Day());
    }
    m_strProfileName = Q(data->GetProfileDisplayName());

    const QString working = ReadProfile(m_strProfilePath, "Settings", "Working Directory");
    if (working.isEmpty()) {
        const QString text =
            QStringLiteral("Error: Working Directory entry not found in qstoneee.ini file.  Aborting Export!");
        if (m_run.showMessage) m_run.showMessage(text);
        return FailPrepare(text);
    }
    // The folder's presence chooses the mode; it is only looked at, never
    // entered (the process's current folder is everyone's).
    const QString xmlFolder = QDir(working).filePath(QStringLiteral("XML"));
    if (QFileInfo(xmlFolder).isDir()) {
        m_bXmlMode = true;
        // The export name comes from a shared list or a script: the file it
        // names stays in the XML folder whatever the name holds.
        const QString stem = QString::fromStdString(qs::FileStemOf(m_strExportName.toStdString()));
        if (stem.isEmpty()) {
            const QString text = QStringLiteral("Could not create XML-data file.\nReason: the export name \"%1\" "
                                                "holds nothing a file can be named after.")
                                     .arg(QString::fromStdString(qs::ShownName(m_strExportName.toStdString())));
            if (m_run.showMessage) m_run.showMessage(text);
            return FailPrepare(text);
        }
        const QString file = QDir(xmlFolder).filePath(stem + QStringLiteral(".xml"));
        // A file the run started is appended to whenever its export name
        // comes again (a script exporting several lists per profile returns
        // to each name); it is started only at the run's first export of the
        // name. One the run could not go on writing is not started again:
        // the append says why.
        const SummaryExportRun::XmlFile* started = m_run.FindXmlFile(file);
        const QString shownName = QString::fromStdString(qs::ShownName(m_strExportName.toStdString()));
        // Two names made into one file name would mix their exports in one
        // file: the later one is refused.
        if (started != nullptr && started->exportName.compare(m_strExportName, Qt::CaseInsensitive) != 0) {
            const QString text = QStringLiteral("Could not create XML-data file.\nReason: the export name \"%1\" "
                                                "names the XML file [%2], which this run writes for the export "
                                                "name \"%3\".")
                                     .arg(shownName, started->path,
                                          QString::fromStdString(qs::ShownName(started->exportName.toStdString())));
            if (m_run.showMessage) m_run.showMessage(text);
            return FailPrepare(text);
        }
        if (started == nullptr) {
            // A name made into a file name can name the file of another
            // export name ("Q1/2024" and "Q1_2024"): one already there
            // is replaced, and the log says so.
            const bool replacesAnother = stem != m_strExportName && QFileInfo::exists(file);
            QString why;
            started = m_run.StartXmlFile(file, m_strExportName, &why);
            if (started == nullptr) {
                const QString text = QStringLiteral("Could not create XML-data file.\nReason: %1").arg(why);
                if (m_run.showMessage) m_run.showMessage(text);
                return FailPrepare(text);
            }
            if (stem != m_strExportName)
                Log(QStringLiteral("Export Name \"%1\" is not a file name as it stands: the XML file is [%2].")
                        .arg(shownName, started->path));
            if (replacesAnother)
                Log(QStringLiteral("Warning: the XML file [%1] is already there and this export replaces it; it "
                                   "may be the file of the export name \"%2\".")
                        .arg(started->path, stem));
        }
        m_strXmlFile = started->path;
        // The run's log line tells its time stamp in either mode: a run that
        // writes XML only takes one at its first export.
        if (!m_run.timeStamp.isValid()) {
            m_run.timeStamp = m_run.NextTimeStamp();
            m_run.timeStampText = FormatTime(m_run.timeStamp, "%x %X");
        }
    }
    if (m_strProfileName.trimmed().isEmpty()) return FailPrepare(QStringLiteral("The profile has no name."));

    if (!m_bXmlMode) {
        if (!ReadTableName()) return false;
        if (!OpenSummaryTable()) return FailPrepare();
        if (m_run.preparedCount == 0) {
            if (!MakeTimeStamp()) return FailPrepare();
            Log(QStringLiteral("Table Name:  ") + m_strTableName);
            Log(QStringLiteral("Export Name: ") + m_strExportName);
            Log(QStringLiteral("Export Type: ") +
                (m_nExportType != 0 ? QStringLiteral("Latest diagonal") : QStringLiteral("All diagonals")));
        }
        ++m_run.preparedCount;
        if (!ConnectAndReadGroup()) return FailPrepare();
    }
    // The categories the profile's pieces stand for, in their order.
    if (m_pManager != nullptr && m_pManager->ClassNames(m_classNames) < 0) return FailPrepare();

    // The class values: the profile's pieces between "/".
    QString profile = m_strProfileName.trimmed();
    if (profile.startsWith(QLatin1Char('/'))) profile.remove(0, 1);
    m_classValues = profile.split(QLatin1Char('/'));
    if (!m_classValues.isEmpty() && m_classValues.back().isEmpty()) m_classValues.removeLast();
    if (m_classValues.isEmpty()) return FailPrepare(QStringLiteral("The profile has no class values."));
    if (!LoadLabels()) {
        Log(QStringLiteral("Cannot get the Row/Column Labels."));
        return FailPrepare();
    }
    return true;
}

bool CSummaryDataExporter::ReadTableName() {
    const auto fail = [this](const QString& text) {
        Log(text);
        m_run.succeeded = false;
        return false;
    };
    for (const QString& folder : {m_run.userFolder, m_run.windowsFolder}) {
        m_strTableName = ReadProfile(QDir(folder).filePath(QStringLiteral("dbdata.ini")), "SUMMARY DATA", "Table Name");
        if (!m_strTableName.isEmpty()) break;
    }
    if (m_strTableName.isEmpty()) {
        const QString system = ReadProfile(QDir(m_run.windowsFolder).filePath(QStringLiteral("qstoneee.ini")),
                                           "Settings", "System Directory");
        if (system.isEmpty())
            return fail(QStringLiteral("Error: System Directory entry not found in qstoneee.ini file.  Aborting Export!"));
        const QString network = QDir(system).filePath(QStringLiteral("network.ini"));
        if (!QFileInfo::exists(network))
            return fail(QStringLiteral("Error: File network.ini not found in system directory.  Aborting Export!"));
        m_strTableName = ReadProfile(network, "SUMMARY DATA", "Table Name");
        if (m_strTableName.isEmpty())
            return fail(QStringLiteral("Error: No summary table name present in network.ini file.  Aborting Export!"));
    }
    m_strTableName = m_strTableName.trimmed();
    return true;
}

bool CSummaryDataExporter::OpenSummaryTable() {
    if (m_pManager == nullptr) return false;
    QString why;
    if (!m_pManager->IsLoggedIn() && !m_pManager->Login(&why)) return false;
    const qs::db::LoginRecord& login = m_pManager->Login();
    m_strUserName = login.loginName;
    m_nGroupId = login.activeGroup ? login.groupId : -1;
    // The name goes into the statements (a table cannot be bound): a plain
    // name of a table that exists, nothing else.
    static const QRegularExpression plain(R"(^[A-Za-z_][A-Za-z0-9_]{0,127}$)");
    // A look-up that failed is told by its reason (FailPrepare), never as a
    // table that is not there.
    const long exists = plain.match(m_strTableName).hasMatch() ? m_pManager->TableExists(m_strTableName) : 0;
    if (exists < 0) return false;
    if (exists != 1) {
        Log(QStringLiteral("Error: Unable to open Summary Export table [%1]!").arg(m_strTableName));
        return false;
    }
    QSqlQuery q;
    if (!m_pManager->Exec(q, "SELECT TABLE_NAME FROM PRIMARY_KEY_STORAGE_TBL WHERE UPPER(TABLE_NAME) = ?",
                          {m_strTableName.toUpper()}))
        return false;
    if (!q.next()) {
        Log(QStringLiteral("Error: Unable to find Summary Export table [%1] in Primary Key Storage table!")
                .arg(m_strTableName));
        return false;
    }
    m_strKeyName = q.value(0).toString();
    QStringList classes;
    if (m_pManager->ClassNames(classes) < 0) return false;
    const QStringList columns = m_pManager->TableColumns(m_strTableName);
    for (const QString& name : classes) {
        const QString column = DatabaseManager::ClassColumnName(name);
        if (column.isEmpty() || !columns.contains(column.toUpper())) {
            Log(QStringLiteral("Error: Summary Export table [%1] has no column for the category [%2]!")
                    .arg(m_strTableName, name));
            return false;
        }
    }
    return true;
}

bool CSummaryDataExporter::ConnectAndReadGroup() {
    QSqlQuery q;
    if (!m_pManager->Exec(q, "SELECT GROUP_NAME FROM GROUP_TBL WHERE GROUP_ID = ?", {m_nGroupId})) return false;
    if (q.next()) m_strGroupName = q.value(0).toString();
    return true;
}

bool CSummaryDataExporter::MakeTimeStamp() {
    // The rows of an export are told apart by their name, group and time
    // stamp: a run of another program in the same second (a script that
    // started the program again) takes the next second.
    QDateTime latest;
    QSqlQuery q;
    if (!m_pManager->Exec(q, QStringLiteral("SELECT MAX(TIME_STAMP) FROM %1 WHERE EXPORT_NAME = ? AND GROUP_ID = ?")
                                 .arg(m_strTableName),
                          {m_strExportName, m_nGroupId}))
        return false;
    if (q.next() && !q.value(0).isNull()) {
        // The stamp is written as local wall-clock text: it is read back as
        // that, whatever zone a driver gives the value.
        const QDateTime stored = q.value(0).toDateTime();
        latest = stored.isValid() ? QDateTime(stored.date(), stored.time())
                                  : QDateTime::fromString(q.value(0).toString().left(19),
                                                          QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    const QDateTime now = m_run.NextTimeStamp(latest);
    m_run.timeStamp = now;
    m_run.timeStampText = FormatTime(now, "%x %X");
    return true;
}

bool CSummaryDataExporter::LoadLabels() {
    auto* labels = m_pProject->FindDataObject(kLabelsObject, NET);
    if (labels == nullptr) return false;
    QSStringArray rows, cols;
    std::string corner;
    if (labels->GetLabels(rows, cols, corner) != 0) return false;
    m_rowLabels.clear();
    m_colLabels.clear();
    for (const auto& r : rows) m_rowLabels << Q(r);
    for (const auto& c : cols) m_colLabels << Q(c);
    if (!m_rowLabels.isEmpty() && m_rowLabels.front().compare(QLatin1String("Prior"), Qt::CaseInsensitive) == 0)
        m_rowLabels.front() = Q(m_pProject->GetAllPriorExposureYear(Std(m_rowLabels.front())));
    PRDLENGTH length = PRD_YEAR;
    if (m_pProject->GetLengthDevPrd(length) == 0) m_nPeriodMonths = static_cast<int>(length);
    return true;
}

// ---------------------------------------------------------------- tables

bool CSummaryDataExporter::CancelSeen() {
    // The flag lives in the profile file: within a table it is read at most
    // every 50 ms. Whether a table ended cancelled is always read afresh
    // once the table is done (ExportTable and its kin).
    if (m_cancelClock.isValid() && m_cancelClock.elapsed() < 50) return false;
    m_cancelClock.start();
    return m_run.CancelRequested();
}

void CSummaryDataExporter::SetTables(std::vector<QSID>& ids, const QStringList& names) {
    std::vector<QSID> out;
    if (m_pProject != nullptr)
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const QSID stored = ids[i];
            const QString name = i < static_cast<std::size_t>(names.size()) ? names[static_cast<qsizetype>(i)] : QString();
            const unsigned short layer = GetIDLayer(stored);
            // A scalar has no layers: it goes once, as stored.
            if (GetIDDOType(stored) == 5 || GetIDDOType(stored) == 6) {
                QSID id = stored;
                if (GetIDDOType(stored) == 6) {
                    QSID found = 0;
                    if (m_pProject->GetPrintIDFromName(Std(name), found, stored) == 0 && found != 0) id = found;
                }
                if (m_pProject->IDHasData(id, layer == 0 ? static_cast<unsigned short>(NET) : layer)) out.push_back(id);
                continue;
            }
            for (unsigned short l = layer == 0 ? 1 : layer; l <= (layer == 0 ? 5 : layer); ++l) {
                const auto add = [&](QSID id) {
                    SetIDLayer(id, l);
                    if (m_pProject->IDHasData(id, l)) out.push_back(id);
                };
                if (GetIDInstance(stored) == 99 && GetIDIndex(stored) == 1) {
                    // Every structure array of the layer: entered ones, then the others.
                    std::array<std::map<QSID, std::string>, 5> maps;
                    if (m_pProject->GetProjStructDataInfo(l, maps, true) != 0) continue;
                    std::map<QSID, std::string> merged = maps[0];
                    merged.insert(maps[1].begin(), maps[1].end());
                    for (const auto& [id, unused] : merged) add(id);
                    continue;
                }
                QSID id = stored;
                const int kind = GetIDDOType(stored);
                if (kind == 0 || kind == 2 || kind == 4 || kind == 6) {
                    // User tables are found again by name: they may have been renumbered.
                    QSID found = 0;
                    if (m_pProject->GetPrintIDFromName(Std(name), found, stored) != 0 || found == 0) {
                        if (l == (layer == 0 ? 1 : layer))
                            Log(QStringLiteral("Warning:  Table with name [%1] no longer exists in database.  Table "
                                               "bypassed!")
                                    .arg(name));
                        break;
                    }
                    id = found;
                }
                add(id);
            }
        }
    ids = std::move(out);
    m_pIds = &ids;
}

bool CSummaryDataExporter::Export() {
    const bool ran = ExportAllTables();
    if (m_nUnknownRows > 0)
        Log(QStringLiteral("%1 records may or may not have been written  |  Time_Stamp = %2")
                .arg(m_nRows + m_nUnknownRows)
                .arg(m_run.timeStampText));
    else if (m_bXmlMode)
        Log(QStringLiteral("%1 records written to %2  |  Time_Stamp = %3")
                .arg(m_nRows)
                .arg(m_strXmlFile, m_run.timeStampText));
    else
        Log(QStringLiteral("%1 records written  |  Time_Stamp = %2").arg(m_nRows).arg(m_run.timeStampText));
    return ran;
}

bool CSummaryDataExporter::ExportAllTables() {
    if (m_pProject == nullptr || m_pIds == nullptr || m_pIds->empty()) {
        Log(QStringLiteral("There are no tables to export."));
        return false;
    }
    int exported = 0;
    for (const QSID id : *m_pIds) {
        m_nTableId = id;
        m_strKind = KindText(id);
        m_strLayer = LayerText(id);
        const int kind = GetIDDOType(id), type = GetIDDataType(id);
        Result result;
        if (type == 2 && (kind == 3 || kind == 4))
            result = ExportMethodUltimate(id);
        else if (kind == 5 || kind == 6)
            result = ExportScalar(id);
        else
            result = ExportTable(id);
        if (result == Result::Cancelled) {
            // The table in hand is dropped whole: nothing of it was written.
            m_bCancelled = true;
            m_cells.clear();
            break;
        }
        if (result == Result::Done) {
            if (!m_bXmlMode) KeepCells(id);
            ++exported;
        }
        m_strShape.clear();
        m_strName.clear();
        m_strLayer.clear();
        m_strKind.clear();
        m_cells.clear();
    }
    // The tables collected before a cancel are written: the cancel drops the
    // table in hand only.
    const bool written = m_bXmlMode || WriteRows();
    if (!written || (!m_bCancelled && exported == 0)) m_run.succeeded = false;
    return written && (m_bCancelled || exported > 0);
}

CSummaryDataExporter::Result CSummaryDataExporter::ExportTable(QSID id) {
    CFormula* object = m_pProject->OpenObject(GetLayerNeutralID(id), GetIDLayer(id), nullptr);
    if (object == nullptr) {
        std::string name;
        m_pProject->GetLongNameFromID(id, name);
        Log(QStringLiteral("Table %1 was not exported.").arg(Q(name)));
        return Result::Failed;
    }
    const bool ok = ExportObject(object, id, 1);
    const QString longName = Q(object->GetIDLongName());
    m_pProject->CloseObject(object, nullptr);
    if (!ok) {
        Log(QStringLiteral("Table %1 was not exported.").arg(longName));
        return Result::Failed;
    }
    return m_run.CancelRequested() ? Result::Cancelled : Result::Done;
}

CSummaryDataExporter::Result CSummaryDataExporter::ExportMethodUltimate(QSID id) {
    CFormula* object = m_pProject->OpenObject(GetLayerNeutralID(id), GetIDLayer(id), nullptr);
    auto* method = dynamic_cast<CMethod*>(object);
    const QSID ultId = method ? method->GetUltID() : 0;
    const QString longName = object ? Q(object->GetIDLongName()) : QString();
    CDataObject* ultimate = nullptr;
    if (ultId == 0 || m_pProject->UltimateMapLookup(ultId, ultimate) != 0 || ultimate == nullptr) {
        if (object) m_pProject->CloseObject(object, nullptr);
        Log(QStringLiteral("Ultimate for Method with ID = %1 was not exported.").arg(id));
        return Result::Failed;
    }
    // The method's name and kind stand for its ultimate column.
    const bool ok = ExportObject(object, ultId, 1) ;
    m_pProject->CloseObject(object, nullptr);
    if (!ok) {
        Log(QStringLiteral("Table %1 was not exported.").arg(longName));
        return Result::Failed;
    }
    return m_run.CancelRequested() ? Result::Cancelled : Result::Done;
}

CSummaryDataExporter::Result CSummaryDataExporter::ExportScalar(QSID id) {
    // A scalar goes out as a table of one cell without period labels.
    CFormula* object = m_pProject->OpenObject(GetLayerNeutralID(id), GetIDLayer(id), nullptr);
    auto* scalar = dynamic_cast<CScalar*>(object);
    double value = 0;
    const QString longName = object ? Q(object->GetIDLongName()) : QString();
    const bool has = scalar && scalar->GetValue(value) == 0;
    if (object) m_pProject->CloseObject(object, nullptr);
    if (!has) {
        Log(QStringLiteral("Table [%1] does not have any data.").arg(longName));
        return Result::Failed;
    }
    CDataObject cell;
    cell.SetShape(1, 1, CDataObject::VT_ROW);
    cell.SetAt(0, 0, value, 0);
    cell.SetIDLongName(Std(longName));
    cell.SetIDShortName(scalar->GetIDShortName());
    const QStringList rows = m_rowLabels, cols = m_colLabels;
    m_rowLabels = QStringList{QString()};
    m_colLabels = QStringList{QString()};
    const bool ok = ExportObject(&cell, id, 1);
    m_rowLabels = rows;
    m_colLabels = cols;
    if (!ok) {
        Log(QStringLiteral("Table %1 was not exported.").arg(longName));
        return Result::Failed;
    }
    return m_run.CancelRequested() ? Result::Cancelled : Result::Done;
}

bool CSummaryDataExporter::ExportObject(CFormula* object, QSID id, int cumulative) {
    const int kind = GetIDDOType(id);
    // User tables go by their short name when they have one.
    m_strName = Q(object->GetIDLongName());
    if ((kind == 2 || kind == 4 || kind == 6) && !object->GetIDShortName().empty())
        m_strName = Q(object->GetIDShortName());
    auto* data = dynamic_cast<CDataObject*>(object);
    const int type = GetIDDataType(id);
    // Triangles go out cumulative whatever the window shows.
    const bool switchView = data != nullptr && IsArrayKind(id) && (type == 0 || type == 8) &&
                            data->GetVectorType() != CDataObject::VT_COLUMN &&
                            (data->IsViewedCumulative() ? 1 : 0) != cumulative;
    QSSTATUS status = 0;
    if (switchView) {
        data->SetRecalcOn(0);
        data->ViewCumulative(cumulative, status, 0);
    }
    const bool ok = DispatchByKind(object, id);
    if (switchView) {
        data->ViewCumulative(cumulative ? 0 : 1, status, 0);
        data->SetRecalcOn(1);
    }
    return ok;
}

bool CSummaryDataExporter::DispatchByKind(CFormula* object, QSID id) {
    CDataObject* table = nullptr;
    if (GetIDDataType(id) == 2 && IsArrayKind(id)) {
        // A method's ultimate column (the method itself came to ExportObject).
        if (auto* method = dynamic_cast<CMethod*>(object); method != nullptr) {
            if (m_pProject->UltimateMapLookup(id, table) != 0) table = nullptr;
        } else {
            table = dynamic_cast<CDataObject*>(object);
        }
        if (table == nullptr) return false;
        std::uint16_t rows = 0, cols = 0;
        if (table->GetMaxRowsCols(rows, cols) != 0) {
            Log(QStringLiteral("Cannot determine the number of Row/Cols for table [%1].").arg(m_strName));
            return false;
        }
        return m_bXmlMode ? WriteXmlObject(*table) : CollectUltimateColumn(*table);
    }
    table = TableOf(object);
    if (table == nullptr) return false;
    std::uint16_t rows = 0, cols = 0;
    if (table->GetMaxRowsCols(rows, cols) != 0) {
        Log(QStringLiteral("Cannot determine the number of Row/Cols for table [%1].").arg(m_strName));
        return false;
    }
    return m_bXmlMode ? WriteXmlObject(*table) : CollectDiagonalCells(*table);
}

bool CSummaryDataExporter::TakeCell(const CDataObject& table, int row, int col) {
    if (!table.LocationIsValid(row, col)) return false;
    double value = 0;
    std::uint8_t flags = 0;
    if (table.GetAt(row, col, value, flags) != 0 || (flags & CDataObject::CF_VALUE) == 0) return false;
    if (std::fabs(value) > kCellLimit || !std::isfinite(value)) {
        const QString shortName = table.GetIDShortName().empty() ? Q(table.GetIDLongName()) : Q(table.GetIDShortName());
        Log(QString::asprintf("The value of the cell exceeds the limit of [%f]\n", kCellLimit) +
            QStringLiteral("\tDetails: row = [%1], column = [%2], table name = [%3] ")
                .arg(row + 1)
                .arg(col + 1)
                .arg(shortName.isEmpty() ? m_strName : shortName));
        return false;
    }
    m_cells.push_back({row, col, value});
    return true;
}

bool CSummaryDataExporter::CollectDiagonalCells(const CDataObject& table) {
    if (!table.IsInitialized() && !table.HasAnyValue()) {
        Log(QStringLiteral("Table [%1] does not have any data.").arg(m_strName));
        return false;
    }
    m_strShape = ShapeText(table.GetVectorType());
    std::uint16_t rows = 0, cols = 0;
    table.GetMaxRowsCols(rows, cols);
    const int diagonals = m_nExportType != 0 && table.GetVectorType() != CDataObject::VT_ROW ? 1 : cols;
    for (int d = 0; d < diagonals; ++d) {
        if (CancelSeen()) return true;
        for (int r = 0; r < rows; ++r) {
            std::uint16_t n = 0;
            if (table.GetNumColsInRow(static_cast<std::uint16_t>(r), n) != 0) continue;
            const int c = n - 1 - d;
            if (c >= 0) TakeCell(table, r, c);
        }
    }
    return true;
}

bool CSummaryDataExporter::CollectUltimateColumn(const CDataObject& table) {
    m_strShape = QStringLiteral("COLUMN");
    if (!table.IsInitialized() && !table.HasAnyValue()) {
        Log(QStringLiteral("Ultimate column in Method table [%1] has no data.").arg(m_strName));
        return false;
    }
    std::uint16_t rows = 0, cols = 0;
    table.GetMaxRowsCols(rows, cols);
    for (int r = 0; r < rows; ++r) {
        if (CancelSeen()) return true;
        if (cols > 0) TakeCell(table, r, cols - 1);
    }
    return true;
}

// ---------------------------------------------------------------- rows

void CSummaryDataExporter::KeepCells(QSID id) {
    if (m_cells.empty() || m_strName.isEmpty() || m_strLayer.isEmpty() || m_strKind.isEmpty() ||
        m_strShape.isEmpty() || m_rowLabels.isEmpty() || m_classValues.isEmpty())
        return;
    PendingTable table{m_strName, m_strLayer, m_strKind, m_strShape, {}, {}, std::move(m_cells)};
    m_cells.clear();
    // Data type 7 tables (interpolated factors) are labelled by the ages
    // they were interpolated at: each cell by its own column's age.
    QStringList ages;
    if (GetIDDataType(id) == 7 && IsArrayKind(id)) {
        CDataObject* periods = nullptr;
        if (m_pProject->GetInterpolatePeriods(periods, GetIDLayer(id)) == 0 && periods != nullptr) {
            std::unique_ptr<CDataObject> owned(periods);
            std::uint16_t rows = 0, cols = 0;
            owned->GetMaxRowsCols(rows, cols);
            for (int c = 0; c < cols; ++c) {
                double v = 0;
                std::uint8_t f = 0;
                owned->GetAt(0, c, v, f);
                ages << ((f & CDataObject::CF_VALUE) ? QString::asprintf("%.0f", v) : QString());
            }
        }
    }
    for (const QString& label : m_rowLabels) table.rowLabels << label;
    int widest = 0;
    for (const Cell& cell : table.cells) widest = std::max(widest, cell.col + 1);
    for (int c = 0; c < widest; ++c)
        table.colLabels << (!ages.isEmpty() ? (c < ages.size() ? ages[c] : QString())
                                            : ColumnLabel(c, m_colLabels, m_nPeriodMonths));
    m_pending.push_back(std::move(table));
}

bool CSummaryDataExporter::WriteRows() {
    std::vector<PendingTable> pending = std::move(m_pending);
    m_pending.clear();
    long long count = 0;
    for (const PendingTable& table : pending) count += static_cast<long long>(table.cells.size());
    if (count == 0) return true;
    const auto fail = [this](const QString& action, const QString& kept) {
        LogDatabaseError(action, m_pManager->LastError());
        Log(kept);
        gbLogFileContainsError = true;
        return false;
    };
    const QString insert = QStringLiteral("Insert summary data table record");
    const QString nothingKept =
        QStringLiteral("Nothing of the export [%1] was kept: it stops at the first statement that fails.").arg(m_strExportName);
    // The keys are drawn (and kept drawn) in a short transaction of their
    // own before the rows go in: a run that fails burns its keys rather than
    // handing them to the next, holds no other user's export back while it
    // writes, and its rows can be told apart from every other's afterwards.
    std::int32_t key = 0;
    if (count > std::numeric_limits<std::int32_t>::max() ||
        !m_pManager->NextIds(m_strKeyName, static_cast<int>(count), key)) {
        Log(QStringLiteral("Error: Unable to retrieve a new primary key for export table!"));
        return fail(insert, nothingKept);
    }
    const std::int32_t firstKey = key;
    // One transaction for the run: the rows of every table or none of them.
    if (m_pManager->BeginTransaction() < 0) return fail(insert, nothingKept);
    for (const PendingTable& table : pending) {
        if (!InsertTable(table, key)) {
            if (m_pManager->InTransaction()) m_pManager->RollbackTransaction();
            Log(QStringLiteral("Table %1 could not be inserted to SummaryDB table.").arg(table.name));
            return fail(insert, nothingKept);
        }
        key += static_cast<std::int32_t>(table.cells.size());
    }
    // Should the connection go as the rows are committed, the export's own
    // keys tell whether they were: all of them there, or none.
    bool lostAtCommit = false;
    const auto stored = [&]() -> long {
        lostAtCommit = true;
        QSqlQuery q;
        if (!m_pManager->Exec(q, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PRIMARY_KEY BETWEEN ? AND ?").arg(m_strTableName),
                              {firstKey, static_cast<std::int32_t>(firstKey + count - 1)}) ||
            !q.next())
            return -1;
        const long long found = q.value(0).toLongLong();
        return found == count ? 1 : (found == 0 ? 0 : -1);
    };
    if (m_pManager->CommitTransaction(stored) < 0) {
        if (!m_pManager->OutcomeUnknown())
            return fail(insert, lostAtCommit ? QStringLiteral("Nothing of the export [%1] was kept.").arg(m_strExportName)
                                             : nothingKept);
        // Neither told as kept nor as lost: a script that runs it again
        // might store it twice.
        m_nUnknownRows = static_cast<long>(count);
        return fail(insert, QStringLiteral("The export [%1] may or may not have been stored: before running it again, "
                                           "look in the export table %2 for its rows (export name %1, time stamp %3).")
                                .arg(m_strExportName, m_strTableName, m_run.timeStampText));
    }
    if (lostAtCommit)
        Log(QStringLiteral("The connection to the database server was lost as the export [%1] was being stored; "
                           "connected again, all its %2 rows were found stored.")
                .arg(m_strExportName)
                .arg(count));
    m_nRows += static_cast<long>(count);
    m_run.rowsWritten += static_cast<long>(count);
    return true;
}

bool CSummaryDataExporter::InsertTable(const PendingTable& table, std::int32_t firstKey) {
    const int count = static_cast<int>(table.cells.size());
    QString columns = QStringLiteral("PRIMARY_KEY, EXPORT_NAME");
    for (const QString& name : m_classNames) columns += QStringLiteral(", ") + m_pManager->QuoteName(DatabaseManager::ClassColumnName(name));
    columns += QStringLiteral(", EVAL_DATE, NAME, LAYER, SOURCE, ROW_LABEL, COLUMN_LABEL, SHAPE, DATA, TIME_STAMP, "
                              "GROUP_ID, GROUP_NAME");
    // A block of rows goes in with one statement: what every row of the
    // table shares is bound once per statement, each row brings only its
    // key, labels and value. One round trip to a server per block, and a
    // tenth of the values to bind. The block stays under 999 values, the
    // smallest limit an SQLite build has. PostgreSQL is told the parameters'
    // types (it cannot infer them in a select list); SQLite takes the values
    // as they are, its column affinities doing what they do for a plain
    // INSERT.
    const bool typed = m_pManager->GetEngine() == qs::db::Engine::PostgreSQL;
    const auto param = [typed](const char* type) {
        return typed ? QStringLiteral("CAST(? AS %1)").arg(QLatin1String(type)) : QStringLiteral("?");
    };
    const QString text = param("VARCHAR");
    QString shared = QStringLiteral("v.column1, ") + text;  // key, export name
    for (int k = 0; k < m_classNames.size(); ++k) shared += QStringLiteral(", ") + text;
    shared += QStringLiteral(", %1, %2, %2, %2, v.column2, v.column3, %2, v.column4, %3, %4, %2")
                  .arg(param("DATE"), text, param("TIMESTAMP"), param("INTEGER"));
    const int sharedValues = 9 + static_cast<int>(m_classNames.size());
    constexpr int perRow = 4;
    const int block = std::max(1, std::min(kRowsPerStatement, (kValuesPerStatement - sharedValues) / perRow));
    const QString oneRow =
        QStringLiteral("(%1, %2, %2, %3)").arg(param("INTEGER"), text, param("NUMERIC"));
    const auto statement = [&](int rows) {
        QString sql = QStringLiteral("INSERT INTO %1 ( %2 ) SELECT %3 FROM ( VALUES ").arg(m_strTableName, columns, shared);
        for (int r = 0; r < rows; ++r) {
            if (r > 0) sql += QStringLiteral(", ");
            sql += oneRow;
        }
        return sql + QStringLiteral(" ) AS v");
    };
    const QVariant noLabel{QString()};

    QSqlQuery q(m_pManager->Database());
    int prepared = 0;  // the rows the prepared statement takes
    for (int first = 0; first < count; first += block) {
        const int rows = std::min(block, count - first);
        if (rows != prepared) {
            q = QSqlQuery(m_pManager->Database());
            if (!m_pManager->Send([&] { return q.prepare(statement(rows)); })) return m_pManager->StatementFailed(QStringLiteral("Cannot prepare a statement"), q.lastError());
            prepared = rows;
            // What the rows share, in the order of the select list; bound
            // values stay bound from one execution to the next.
            int at = 0;
            q.bindValue(at++, m_strExportName);
            for (int k = 0; k < m_classNames.size(); ++k)
                q.bindValue(at++, k < m_classValues.size() ? m_classValues[k] : QString());
            q.bindValue(at++, m_evalDate.isValid() ? QVariant(m_evalDate.toString(Qt::ISODate))
                                                   : QVariant(QMetaType(QMetaType::QString)));
            q.bindValue(at++, table.name);
            q.bindValue(at++, table.layer);
            q.bindValue(at++, table.kind);
            q.bindValue(at++, table.shape);
            q.bindValue(at++, m_run.timeStamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            q.bindValue(at++, m_nGroupId);
            q.bindValue(at++, m_strGroupName);
        }
        int at = sharedValues;
        for (int i = first; i < first + rows; ++i) {
            const Cell& cell = table.cells[static_cast<std::size_t>(i)];
            q.bindValue(at++, firstKey + i);
            q.bindValue(at++, cell.row < table.rowLabels.size() ? table.rowLabels[cell.row] : noLabel);
            q.bindValue(at++, cell.col >= 0 && cell.col < table.colLabels.size() ? table.colLabels[cell.col] : noLabel);
            q.bindValue(at++, DataText(cell.value));
        }
        if (!m_pManager->Send([&] { return q.exec(); })) return m_pManager->StatementFailed(QStringLiteral("A database statement failed"), q.lastError());
    }
    return true;
}

// ---------------------------------------------------------------- XML

QString CSummaryDataExporter::ProfileText() const {
    QString profile = m_strProfileName;
    if (profile.startsWith(QLatin1Char('/'))) profile.remove(0, 1);
    return profile.replace(QLatin1Char('/'), QStringLiteral(", "));
}

bool CSummaryDataExporter::WriteXmlObject(const CDataObject& table) {
    if (!table.IsInitialized() && !table.HasAnyValue()) {
        Log(QStringLiteral("Table [%1] does not have any data.").arg(m_strName));
        return false;
    }
    m_strShape = ShapeText(table.GetVectorType());
    XmlDocument doc;
    doc.AddElement(QStringLiteral("OBJECT"));
    doc.SetAttribute(QStringLiteral("Type"), XmlTypeText(m_strKind));
    doc.SetAttribute(QStringLiteral("Name"), m_strName);
    doc.SetAttribute(QStringLiteral("Identifier"), QString::number(m_nTableId));
    doc.SetAttribute(QStringLiteral("Layer"), m_strLayer);
    doc.SetAttribute(QStringLiteral("Source"), m_strKind);
    doc.SetAttribute(QStringLiteral("Shape"), m_strShape);
    doc.SetAttribute(QStringLiteral("Zoltrix"), m_strShape.compare(QLatin1String("TRIANGLE"), Qt::CaseInsensitive) == 0
                                                    ? QStringLiteral("true")
                                                    : QStringLiteral("false"));
    doc.AddChildElement(QStringLiteral("PROFILE"), ProfileText());
    doc.AddChildElement(QStringLiteral("YEAR_LIST"));
    doc.EnterElement();
    // Factors keep four decimals (a selected 1.0523 is no 1); amounts are
    // written whole.
    const bool factors = m_strKind == QLatin1String("EXHIBIT") || m_strKind == QLatin1String("DEVELOPMENT FACTORS") ||
                         m_strKind == QLatin1String("CRX");
    const int decimals = factors ? 4 : 0;
    std::uint16_t rows = 0, cols = 0;
    table.GetMaxRowsCols(rows, cols);
    long values = 0;  // the object's records: one VALUE a cell
    for (int y = 0; y < rows; ++y) {
        // A cancel drops the object before any of it reaches the file.
        if (CancelSeen()) return true;
        const QString rowLabel = y < m_rowLabels.size() ? m_rowLabels[y] : QString();
        doc.AddChildElement(QStringLiteral("YEAR"));
        doc.SetChildAttribute(QStringLiteral("Label"), rowLabel);
        doc.EnterElement();
        std::uint16_t n = 0;
        table.GetNumColsInRow(static_cast<std::uint16_t>(y), n);
        for (int c = 0; c < n; ++c) {
            doc.AddChildElement(QStringLiteral("PERIOD"));
            if (!table.LocationIsValid(y, c)) continue;
            // A scalar has no periods to name.
            if (!rowLabel.isEmpty())
                doc.SetChildAttribute(QStringLiteral("Label"),
                                      PeriodLabel(rowLabel, ColumnLabel(c, m_colLabels, m_nPeriodMonths)));
            double value = 0;
            std::uint8_t flags = 0;
            // Blank and not-available cells keep their period without a value.
            if (table.GetAt(y, c, value, flags) != 0 || (flags & CDataObject::CF_VALUE) == 0) continue;
            doc.EnterElement();
            doc.AddChildElement(QStringLiteral("VALUE"), FixedText(value, decimals));
            doc.LeaveElement();
            ++values;
        }
        doc.LeaveElement();
    }
    if (m_run.CancelRequested()) return true;
    if (!AppendToXmlFile(doc.GetDocumentText())) return false;
    m_nRows += values;
    m_run.rowsWritten += values;
    return true;
}

QString CSummaryDataExporter::BuildXmlHead() const {
    XmlDocument doc;
    doc.AddElement(QStringLiteral("QSEE_DATA_EXPORT"));
    doc.SetAttribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    doc.SetAttribute(QStringLiteral("xsi:noNamespaceSchemaLocation"), QStringLiteral("./QSEE_Export.xsd"));
    doc.AddChildElement(QStringLiteral("NAME"),
                        QStringLiteral("QSEE Data Export of %1").arg(QStringLiteral("Some Company, Somewhere")));
    doc.AddChildElement(QStringLiteral("EXPORT_DATE"), QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")));
    doc.AddChildElement(QStringLiteral("EVALUATION_DATE"),
                        m_evalDate.isValid() ? m_evalDate.toString(QStringLiteral("MM/dd/yyyy")) : QString());
    doc.AddChildElement(QStringLiteral("CLASS_LIST"));
    doc.EnterElement();
    for (int i = 0; i < m_classNames.size(); ++i) {
        doc.AddChildElement(QStringLiteral("CLASS"));
        doc.SetChildAttribute(QStringLiteral("Name"), m_classNames[i]);
        doc.SetChildAttribute(QStringLiteral("Order"), QString::number(i));
    }
    doc.LeaveElement();
    doc.AddChildElement(QStringLiteral("OBJECT_LIST"));
    doc.EnterElement();
    doc.AddChildElement(QStringLiteral("SPLITTER"));
    doc.LeaveElement();
    return doc.GetDocumentText();
}

bool CSummaryDataExporter::AppendToXmlFile(const QString& objectText) {
    const QString path = m_strXmlFile;
    SummaryExportRun::XmlFile* entry = m_run.FindXmlFile(path);
    if (entry == nullptr) {
        Log(QStringLiteral("Error: The XML file [%1] is not open in this run; table [%2] was not written to it.")
                .arg(path, m_strName));
        gbLogFileContainsError = true;
        return false;
    }
    QByteArray bytes;
    // What the file holds decides: an empty file gets the head first.
    if (entry->written == 0) {
        const QString head = BuildXmlHead();
        bytes += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        bytes += "<?xml-stylesheet type=\"text/xsl\" href=\"./Export_to_Zolt.xsl\"?>\n";
        bytes += head.left(head.indexOf(QStringLiteral("<SPLITTER/>"))).toUtf8();
    }
    bytes += objectText.toUtf8();
    // Only what this export adds is read back, never the whole file again.
    if (!XmlFragmentParses(bytes)) {
        Log(QStringLiteral("Error: Table [%1] would not read back from the XML file [%2]; it was not written.")
                .arg(m_strName, path));
        gbLogFileContainsError = true;
        return false;
    }
    QString why;
    switch (m_run.AppendToXmlFile(*entry, bytes, &why)) {
    case SummaryExportRun::XmlAppend::Written: return true;
    case SummaryExportRun::XmlAppend::Gone:
        // What the run wrote went while it wrote it: this table is lost, and said so.
        if (m_run.showMessage) m_run.showMessage(QStringLiteral("This is a problem!"));
        Log(QStringLiteral("Error: %1 Table [%2] was not written.").arg(why, m_strName));
        break;
    case SummaryExportRun::XmlAppend::Changed:
        // Every byte the run wrote was checked as it went in: a file of
        // another size was changed behind the run's back, and nothing added
        // to it makes it whole again.
        Log(QStringLiteral("Error: The XML file [%1] is not a whole document. %2").arg(path, why));
        break;
    case SummaryExportRun::XmlAppend::Failed:
        // The file keeps what it held before the run; the run does not write it again.
        Log(QStringLiteral("Error: Cannot write the XML file [%1]: %2").arg(path, why));
        break;
    }
    gbLogFileContainsError = true;
    return false;
}
