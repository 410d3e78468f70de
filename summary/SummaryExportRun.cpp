/*
 * Holds what one summary export run shares across its exporters: the cancel flag from the user's
 * profile, time stamps that never repeat, and the XML summary files written through
 * FileReplacement. A file is started by StartXmlFile and grows only through AppendToXmlFile, which
 * checks before each write that the temporary is still linked and exactly as long as the run made
 * it. FinishXmlFiles closes or discards every file, and Reset calls it, so a new run never
 * inherits open files.
 */
#include "SummaryExportRun.h"

#include <QFile>
#include <QXmlStreamReader>

#include <sys/stat.h>

#include "FileReplacement.h"
#include "QsEnvironment.h"
#include "QsProfile.h"

namespace qs::summary {

namespace {
// Closes a document whose head opened QSEE_DATA_EXPORT and OBJECT_LIST; it finishes files and also
// lets a lone head be tested.
constexpr char kClosingText[] = "</OBJECT_LIST>\n</QSEE_DATA_EXPORT>\n";
}  // namespace

SummaryExportRun SummaryExportRun::ForCurrentUser() {
    SummaryExportRun run;
    run.windowsFolder = QString::fromStdString(qs::env::WindowsDirectory());
    // The user folder starts as the Windows folder, so both sets of settings are read from there
    // unless the caller changes it.
    run.userFolder = run.windowsFolder;
    return run;
}

bool SummaryExportRun::CancelRequested() const {
    return qs::profile::ReadString(ProfilePath().toStdString(), "BATCH RUN", "Cancel Flag", "") == "1";
}

void SummaryExportRun::Reset() {
    FinishXmlFiles();
    preparedCount = 0;
    timeStamp = {};
    timeStampText.clear();
    rowsWritten = 0;
    succeeded = true;
    logFailures.clear();
}

SummaryExportRun::XmlFile* SummaryExportRun::FindXmlFile(const QString& path) {
    for (XmlFile& file : xmlFiles)
        if (file.path.compare(path, Qt::CaseInsensitive) == 0) return &file;
    return nullptr;
}

QDateTime SummaryExportRun::NextTimeStamp(const QDateTime& after) {
    // Milliseconds are dropped. If now is not later than the last stamp or after, it moves one
    // second past it. Example: last 10:00:05, after 10:00:07, now 10:00:05 gives 10:00:06, then
    // 10:00:08.
    QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    for (const QDateTime& taken : {m_lastTimeStamp, after})
        if (taken.isValid() && now <= taken) now = taken.addSecs(1);
    m_lastTimeStamp = now;
    return now;
}

SummaryExportRun::XmlFile* SummaryExportRun::StartXmlFile(const QString& path, const QString& exportName,
                                                         QString* why) {
    auto out = std::make_shared<qs::storage::FileReplacement>(QFile::encodeName(path).toStdString());
    if (!out->Begin()) {
        if (why) *why = QString::fromStdString(out->ErrorMessage());
        return nullptr;
    }
    xmlFiles.push_back({path, exportName, 0, std::move(out), QString()});
    return &xmlFiles.back();
}

SummaryExportRun::XmlAppend SummaryExportRun::AppendToXmlFile(XmlFile& file, const QByteArray& bytes, QString* why) {
    // The run gives the file up at its first failure: what it wrote goes,
    // and the file stays as it was before the run.
    const auto give = [&](XmlAppend result, const QString& failure) {
        // Only the first failure is recorded and aborts the replacement; later calls repeat it
        // without aborting again.
        if (file.failure.isEmpty()) {
            file.failure = failure;
            if (file.out) file.out->Abort();
        }
        if (why) *why = file.failure;
        return result;
    };
    const auto sentence = [&file](const char* cause) {
        return QString::fromStdString(
            qs::storage::WriteFailureMessage(QFile::encodeName(file.path).toStdString(), std::string(cause)));
    };
    if (!file.failure.isEmpty() || !file.out) return give(XmlAppend::Failed, file.failure);
    struct stat st {};
    // A link count of 0 means the open temporary was unlinked. A size other than written means
    // something else wrote to it.
    if (::fstat(file.out->Descriptor(), &st) != 0 || st.st_nlink == 0)
        return give(XmlAppend::Gone, sentence("what the run had written of it was removed before the run ended"));
    if (st.st_size != file.written)
        return give(XmlAppend::Changed, sentence("what the run had written of it was changed by another program"));
    if (!file.out->Write(bytes.constData(), std::size_t(bytes.size())))
        return give(XmlAppend::Failed, QString::fromStdString(file.out->ErrorMessage()));
    file.written += bytes.size();
    return XmlAppend::Written;
}

bool SummaryExportRun::FinishXmlFiles(QStringList* failed) {
    bool ok = !xmlFiles.empty();
    // The list is moved out and cleared before any file is handled, so each file is finished once,
    // and none is kept after a failure.
    const std::vector<XmlFile> files = std::move(xmlFiles);
    xmlFiles.clear();
    for (const XmlFile& file : files) {
        if (!file.failure.isEmpty()) {
            ok = false;
            if (failed) *failed << file.failure;
            continue;
        }
        // A file that never got its head holds no document: nothing is replaced.
        if (file.written == 0) {
            file.out->Abort();
            continue;
        }
        if (!file.out->Write(kClosingText, sizeof kClosingText - 1) || !file.out->Commit()) {
            ok = false;
            if (failed) *failed << QString::fromStdString(file.out->ErrorMessage());
        }
    }
    return ok;
}

bool XmlFragmentParses(const QByteArray& text) {
    QByteArray document = text;
    // Any other fragment is wrapped in OBJECT_LIST, so several sibling elements parse as one
    // document.
    if (document.startsWith("<?xml")) document += kClosingText;  // a head: closed here
    else document = "<OBJECT_LIST>" + document + "</OBJECT_LIST>";
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) reader.readNext();
    return !reader.hasError();
}

}  // namespace qs::summary
