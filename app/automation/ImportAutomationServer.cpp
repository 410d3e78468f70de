/*
 * Exposes the import server document to clients in two ways on the same automation object: as a
 * typed adaptor whose slots take bus arguments, and as late-bound methods added by name. Both
 * paths turn the client's variants (nested bus variants, bus arrays or in-process lists) into the
 * plain values the document takes, then copy by-reference results back to the client. Every server
 * call goes through Document(), which makes the document on first use and restarts the idle timer.
 * EndWhenIdle arms a single-shot timer whose timeout quits the application only when no visible
 * window, open question or held project keeps it busy.
 */
#include "automation/ImportAutomationServer.h"

#include <QApplication>
#include <QDBusArgument>
#include <QWidget>
#include <QDBusMetaType>

#include "automation/ImportAutomationDoc.h"
#include "automation/ImportAutomationHost.h"

namespace qs::app {

namespace {

// Strips any depth of nested QDBusVariant wrappers, so a variant inside a variant still reaches
// the real value.
QVariant Unwrapped(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusVariant>()) return Unwrapped(value.value<QDBusVariant>().variant());
    return value;
}

// Only numeric types count as numbers: a string or bool cell is refused even if it could convert,
// so a cell holding "3" makes the whole table unreadable.
bool ToNumber(const QVariant& wrapped, double& number) {
    const QVariant value = Unwrapped(wrapped);
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        number = value.toDouble();
        return true;
    default:
        return false;
    }
}

// The elements of an array, whether it came over the bus or from this process.
bool ToList(const QVariant& wrapped, QVariantList& items) {
    const QVariant value = Unwrapped(wrapped);
    // An array from the bus arrives as a QDBusArgument still to be walked; any other bus type,
    // such as a struct or a map, is refused.
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentType() != QDBusArgument::ArrayType) return false;
        argument.beginArray();
        while (!argument.atEnd()) items << argument.asVariant();
        argument.endArray();
        return true;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        items = value.toList();
        return true;
    }
    // A string is kept out here so that text is never read as a list.
    if (value.canConvert<QVariantList>() && value.typeId() != QMetaType::QString) {
        items = value.value<QVariantList>();
        return true;
    }
    return false;
}

// Rows of numbers: an array of arrays, or one array as a single row.
bool ToTable(const QVariant& value, std::vector<std::vector<double>>& rows) {
    // Two passes decide the shape: if every item is a number the array is one row, e.g. [1, 2, 3]
    // gives one row of three cells; otherwise each item must be a list of numbers, e.g. [[1, 2],
    // [3]] gives a row of two and a row of one. An empty array counts as flat and gives one empty
    // row.
    QVariantList items;
    if (!ToList(value, items)) return false;
    std::vector<double> single;
    bool flat = true;
    for (const QVariant& item : items) {
        double number = 0;
        if (!ToNumber(item, number)) {
            flat = false;
            break;
        }
        single.push_back(number);
    }
    if (flat) {
        rows.push_back(std::move(single));
        return true;
    }
    for (const QVariant& item : items) {
        QVariantList cells;
        // An item that is neither a number nor a list of numbers fails the whole table; rows
        // filled so far stay in rows, but the callers then pass null instead.
        if (!ToList(item, cells)) return false;
        std::vector<double>& row = rows.emplace_back();
        for (const QVariant& cell : cells) {
            double number = 0;
            if (!ToNumber(cell, number)) return false;
            row.push_back(number);
        }
    }
    return true;
}

// What the client passed as the structure argument: only an array of
// 32-bit integers of one dimension can take the structure.
ImportStructureArgument ToStructureArgument(const QVariant& wrapped) {
    // Starts as a one-dimensional long array with no values; the branches below narrow it down.
    ImportStructureArgument structure;
    const QVariant value = Unwrapped(wrapped);
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        const QString signature = argument.currentSignature();
        // "ai" is the bus signature of a one-dimensional array of 32-bit integers, and its values
        // are taken. A signature starting "aa" is two-dimensional: no values are read, and
        // isLongArray stays true only for "aai", so OpenFile can tell a 2-D integer array from
        // other 2-D arrays.
        if (signature == QLatin1String("ai")) {
            QList<int> values;
            argument >> values;
            structure.values.assign(values.begin(), values.end());
            return structure;
        }
        if (signature.startsWith(QLatin1String("aa"))) {
            structure.dimensions = 2;
            structure.isLongArray = signature == QLatin1String("aai");
            return structure;
        }
    } else if (value.userType() == qMetaTypeId<QList<int>>()) {
        const QList<int> values = value.value<QList<int>>();
        structure.values.assign(values.begin(), values.end());
        return structure;
    }
    // Anything else, such as a scalar, a string or an array of another element type, is marked as
    // not a long array.
    structure.isLongArray = false;
    return structure;
}

}  // namespace

// The server is reached through a callback rather than a reference, so the document is made, and
// the idle wait restarted, only when a call actually arrives.
ImportAutomationAdaptor::ImportAutomationAdaptor(qs::automation::AutomationObject* object,
                                                 std::function<CQuillstoneStandaloneDoc&()> server)
    : DispatchAdaptor(object), m_server(std::move(server)) {}

bool ImportAutomationAdaptor::ShowServerWindow(bool show) { return m_server().ShowServerWindow(show) != FALSE; }

int ImportAutomationAdaptor::OpenFile(short exposureCount, short exposureLength, short firstYear, short firstInterval,
                                      short developmentCount, short developmentLength, short firstAge, short allPrior,
                                      short calculatedLayer1, short calculatedLayer2, const QString& path,
                                      const QDBusVariant& structure, bool append, QDBusVariant& structureOut,
                                      int& outcome) {
    // The ten shorts are put in the order of the structure values the server document expects.
    const ImportStructure values{exposureCount, exposureLength,   firstYear, firstInterval,    developmentCount,
                                 developmentLength, firstAge, allPrior, calculatedLayer1, calculatedLayer2};
    ImportStructureArgument argument = ToStructureArgument(structure.variant());
    // Outcome starts at 1, the refused-or-failed value, and that is what the client gets unless
    // OpenFile writes another value.
    std::int32_t outcomeValue = 1;
    std::optional<ImportDispatchException> exception;
    const std::int32_t result = m_server().OpenFile(values, path, argument, outcomeValue, append, exception);
    outcome = outcomeValue;
    // Only a one-dimensional integer array can carry the structure back to the client; any other
    // argument is echoed unchanged, e.g. a 2-D array comes back exactly as it was sent.
    if (argument.isLongArray && argument.dimensions == 1)
        structureOut = QDBusVariant(QVariant::fromValue(QList<int>(argument.values.begin(), argument.values.end())));
    else
        structureOut = structure;
    // The exception is raised only after both out-arguments have been set.
    if (exception) RaiseException(exception->code, exception->description);
    return result;
}

int ImportAutomationAdaptor::PutData(int document, const QString& source, const QString& layer, const QString& table,
                                     const QDBusVariant& data, bool flag) {
    std::vector<std::vector<double>> rows;
    // A value that is not a table of numbers reaches PutData as null rather than as an empty
    // table.
    const bool readable = ToTable(data.variant(), rows);
    return m_server().PutData(document, source, layer, table, readable ? &rows : nullptr, flag);
}

bool ImportAutomationAdaptor::SaveDocument(int document, const QString& path) {
    return m_server().SaveDocument(document, path) != FALSE;
}

void ImportAutomationAdaptor::QsImport_ResetQsImportAskDlg() { m_server().QsImport_ResetQsImportAskDlg(); }

bool ImportAutomationAdaptor::CloseProjectDocument(int document) {
    return m_server().CloseProjectDocument(document) != FALSE;
}

// The host is made global for the server documents at construction, and the destructor clears it
// again.
ImportAutomationServer::ImportAutomationServer(ImportAutomationHost& host) { SetImportAutomationHost(&host); }

ImportAutomationServer::~ImportAutomationServer() {
    // The application object may outlive this server (another ProgID of the
    // program shares it): it must not reach back into it.
    delete m_adaptor.data();
    // The adaptor is deleted before the document (a null QPointer, when Attach never ran, makes
    // that delete do nothing), so the late-bound methods already answer "ended" while the document
    // goes.
    m_document.reset();
    SetImportAutomationHost(nullptr);
}

void ImportAutomationServer::Attach(qs::automation::AutomationObject& object) {
    // The adaptor is the object's child: it goes with the object.
    delete m_adaptor.data();
    m_adaptor = new ImportAutomationAdaptor(&object, [this]() -> CQuillstoneStandaloneDoc& { return Document(); });

    // The same methods late-bound (Invoke by name, dispatch ids in this
    // order), by-reference arguments coming back in the call's arguments.
    using qs::automation::AutomationCall;
    // argCount holds the adaptor by QPointer: once the adaptor is gone, with its object or through
    // the destructor, every late-bound method fails with "ended" instead of reaching the server.
    // It also requires an exact argument count, e.g. OpenFile fails unless it gets exactly 14
    // arguments.
    auto argCount = [adaptor = m_adaptor](AutomationCall& call, int count) {
        if (adaptor.isNull()) {
            call.Fail(QStringLiteral("The import server has ended."));
            return false;
        }
        if (call.args.size() == count) return true;
        call.Fail(QStringLiteral("%1 takes %2 arguments").arg(call.method).arg(count));
        return false;
    };
    object.AddMethod(QStringLiteral("ShowServerWindow"), [this, argCount](AutomationCall& call) -> QVariant {
        if (!argCount(call, 1)) return {};
        return Document().ShowServerWindow(call.args[0].toBool()) != FALSE;
    });
    object.AddMethod(QStringLiteral("OpenFile"), [this, argCount](AutomationCall& call) -> QVariant {
        // The late-bound arguments mirror the typed slot: 0-9 are the structure values, 10 the
        // path, 11 the structure in and out, 12 the outcome out and 13 the append flag. Each
        // structure value goes through toInt and is then narrowed to 16 bits.
        if (!argCount(call, 14)) return {};
        ImportStructure values{};
        for (int i = 0; i < 10; ++i) values[std::size_t(i)] = std::int16_t(call.args[i].toInt());
        ImportStructureArgument structure = ToStructureArgument(call.args[11]);
        std::int32_t outcome = 1;
        std::optional<ImportDispatchException> exception;
        const std::int32_t result = Document().OpenFile(values, call.args[10].toString(), structure, outcome,
                                                        call.args[13].toBool(), exception);
        // Unlike the typed path, a raised exception fails the call before args[11] and args[12]
        // are written back.
        if (exception) {
            call.Fail(QStringLiteral("%1: %2").arg(exception->code).arg(exception->description));
            return {};
        }
        if (structure.isLongArray && structure.dimensions == 1)
            call.args[11] = QVariant::fromValue(QList<int>(structure.values.begin(), structure.values.end()));
        call.args[12] = outcome;
        return result;
    });
    // The data argument is read the same way as in the typed PutData slot: an unreadable table
    // reaches the server as null.
    object.AddMethod(QStringLiteral("PutData"), [this, argCount](AutomationCall& call) -> QVariant {
        if (!argCount(call, 6)) return {};
        std::vector<std::vector<double>> rows;
        const bool readable = ToTable(call.args[4], rows);
        return Document().PutData(call.args[0].toInt(), call.args[1].toString(), call.args[2].toString(),
                                  call.args[3].toString(), readable ? &rows : nullptr, call.args[5].toBool());
    });
    object.AddMethod(QStringLiteral("SaveDocument"), [this, argCount](AutomationCall& call) -> QVariant {
        if (!argCount(call, 2)) return {};
        return Document().SaveDocument(call.args[0].toInt(), call.args[1].toString()) != FALSE;
    });
    // This method takes no arguments and answers with an empty value.
    object.AddMethod(QStringLiteral("QsImport_ResetQsImportAskDlg"), [this, argCount](AutomationCall& call) -> QVariant {
        if (!argCount(call, 0)) return {};
        Document().QsImport_ResetQsImportAskDlg();
        return {};
    });
    object.AddMethod(QStringLiteral("CloseProjectDocument"), [this, argCount](AutomationCall& call) -> QVariant {
        if (!argCount(call, 1)) return {};
        return Document().CloseProjectDocument(call.args[0].toInt()) != FALSE;
    });
}

CQuillstoneStandaloneDoc& ImportAutomationServer::Document() {
    // The document is made once and kept until the server is destroyed, so every client shares the
    // stored import action.
    if (!m_document) m_document = std::make_unique<CQuillstoneStandaloneDoc>();
    // Every call starts the wait for the client's end afresh.
    if (m_idle) m_idle->start();
    return *m_document;
}

void ImportAutomationServer::EndWhenIdle(bool on) {
    // Turning the wait off drops the timer: Document() then has nothing to restart and OnIdle can
    // no longer run.
    if (!on) {
        m_idle.reset();
        return;
    }
    m_idle = std::make_unique<QTimer>();
    m_idle->setSingleShot(true);
    bool valid = false;
    // QS_AUTOMATION_IDLE_MS sets the wait only when it parses to a positive number; for "0", "abc"
    // or an unset variable the wait is 60000 ms.
    const int ms = qEnvironmentVariableIntValue("QS_AUTOMATION_IDLE_MS", &valid);
    m_idle->setInterval(valid && ms > 0 ? ms : 60000);
    // The timer is only built and connected here; it is not started.
    QObject::connect(m_idle.get(), &QTimer::timeout, [this] { OnIdle(); });
    // The wait starts with the first call: the one the program was started
    // for may still be on its way while the program comes up.
}

void ImportAutomationServer::OnIdle() {
    ImportAutomationHost* host = GetImportAutomationHost();
    // With no host, e.g. before SetImportAutomationHost has run, the main-window check is skipped.
    QWidget* main = host ? host->MainWindow() : nullptr;
    // The program counts as busy while a modal question is open, the main window is visible, or
    // the document still holds a project it opened. When busy, the wait restarts for a full
    // interval; otherwise the application quits.
    const bool busy = QApplication::activeModalWidget() != nullptr || (main != nullptr && main->isVisible()) ||
                      (m_document && m_document->HoldsDocuments());
    if (busy) {
        m_idle->start();
        return;
    }
    QCoreApplication::quit();
}

}  // namespace qs::app
