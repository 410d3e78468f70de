#include "SummaryExportRun.h"

#include <QFile>
#include <QXmlStreamReader>

#include "QsEnvironment.h"
#include "QsProfile.h"

namespace qs::summary {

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
    FinishXmlFile();
    preparedCount = 0;
    timeStamp = {};
    timeStampText.clear();
    rowsWritten = 0;
    succeeded = true;
}

bool SummaryExportRun::XmlFileParses() const {
    if (xmlFile.isEmpty()) return true;
    QFile file(xmlFile);
    if (!file.exists() || file.size() == 0) return true;
    if (!file.open(QIODevice::ReadOnly)) return false;
    QXmlStreamReader reader(file.readAll() + "</OBJECT_LIST>\n</QSEE_DATA_EXPORT>\n");
    QString root;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && root.isEmpty()) root = reader.name().toString();
    return root == QLatin1String("QSEE_DATA_EXPORT") && !reader.hasError();
}

bool SummaryExportRun::FinishXmlFile() {
    if (xmlFile.isEmpty()) return false;
    QFile file(xmlFile);
    xmlFile.clear();
    // A file that never got its head holds no document: it goes.
    if (!file.exists()) return false;
    if (file.size() == 0) {
        file.remove();
        return false;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    return file.write("</OBJECT_LIST>\n</QSEE_DATA_EXPORT>\n") > 0;
}

}  // namespace qs::summary
