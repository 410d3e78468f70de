#include "SummaryExportRun.h"

#include <QFile>
#include <QXmlStreamReader>

#include "QsEnvironment.h"
#include "QsProfile.h"

namespace qs::summary {

namespace {
constexpr char kClosingText[] = "</OBJECT_LIST>\n</QSEE_DATA_EXPORT>\n";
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
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append) ||
            file.write(kClosingText) != qint64(sizeof kClosingText - 1)) {
            ok = false;
            if (failed) *failed << entry.path + QStringLiteral(": ") + file.errorString();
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
