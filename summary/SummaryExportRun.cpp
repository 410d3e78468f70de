#include "SummaryExportRun.h"

#include <QFile>
#include <QXmlStreamReader>

#include <cstdint>
#include <vector>

#include "CFile.h"
#include "FileReplacement.h"
#include "QsEnvironment.h"
#include "QsProfile.h"

namespace qs::summary {

namespace {
constexpr char kClosingText[] = "</OBJECT_LIST>\n</QSEE_DATA_EXPORT>\n";
// A summary file of a whole company's lists is a few tens of megabytes.
constexpr std::uint64_t kLargestXmlFile = std::uint64_t(1) << 31;
}  // namespace

bool ReadXmlFile(const QString& path, QByteArray& bytes, QString* why) {
    std::vector<std::uint8_t> read;
    int err = 0;
    if (!ReadRegularFile(QFile::encodeName(path).toStdString(), read, kLargestXmlFile, &err)) {
        if (why) *why = QStringLiteral("Could not read %1: %2.").arg(path, QString::fromStdString(FileErrorText(err)));
        return false;
    }
    bytes = QByteArray(reinterpret_cast<const char*>(read.data()), qsizetype(read.size()));
    return true;
}

bool WriteXmlFile(const QString& path, const QByteArray& bytes, QString* why) {
    std::string message;
    if (qs::storage::ReplaceFile(QFile::encodeName(path).toStdString(), bytes.constData(), std::size_t(bytes.size()),
                                 &message))
        return true;
    if (why) *why = QString::fromStdString(message);
    return false;
}

SummaryExportRun SummaryExportRun::ForCurrentUser() {
    SummaryExportRun run;
    run.windowsFolder = QString::fromStdString(qs::env::WindowsDirectory());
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
    QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    for (const QDateTime& taken : {m_lastTimeStamp, after})
        if (taken.isValid() && now <= taken) now = taken.addSecs(1);
    m_lastTimeStamp = now;
    return now;
}

bool SummaryExportRun::FinishXmlFiles(QStringList* failed) {
    bool ok = !xmlFiles.empty();
    const std::vector<XmlFile> files = std::move(xmlFiles);
    xmlFiles.clear();
    for (const XmlFile& entry : files) {
        QFile file(entry.path);
        if (!file.exists()) continue;
        // A file that never got its head holds no document: it goes.
        if (file.size() == 0) {
            file.remove();
            continue;
        }
        QByteArray text;
        QString why;
        if (!ReadXmlFile(entry.path, text, &why) || !WriteXmlFile(entry.path, text + kClosingText, &why)) {
            ok = false;
            if (failed) *failed << why;
        }
    }
    return ok;
}

bool XmlFragmentParses(const QByteArray& text) {
    QByteArray document = text;
    if (document.startsWith("<?xml")) document += kClosingText;  // a head: closed here
    else document = "<OBJECT_LIST>" + document + "</OBJECT_LIST>";
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) reader.readNext();
    return !reader.hasError();
}

}  // namespace qs::summary
