#pragma once
// What one summary export run shares across its exporters (one per project
// and list): the XML summary file being written, how many exporters were
// prepared (the first one makes the run's time stamp and writes the log's
// head lines), the time stamp, the rows written, and whether the run has
// succeeded so far. The application keeps one; a run starts with Reset.
//
// Also where the exporter finds its settings: the user folder (the user's
// "qstoneee.ini", whose "Working Directory" and [BATCH RUN] "Cancel Flag"
// it reads, and the first "dbdata.ini") and the Windows folder (the
// second "dbdata.ini" and the "qstoneee.ini" naming the "System
// Directory"), and how it tells a person what stopped it.
#include <QDateTime>
#include <QString>

#include <functional>

namespace qs::summary {

struct SummaryExportRun {
    QString userFolder;
    QString windowsFolder;
    // The export log of a project that names none of its own.
    QString defaultLogPath;
    // A message for a person (a message box); unset: none is shown.
    std::function<void(const QString&)> showMessage;

    QString xmlFile;  // the XML summary file the run appends to; empty: none yet
    int preparedCount = 0;
    QDateTime timeStamp;  // seconds only
    QString timeStampText;
    long rowsWritten = 0;
    bool succeeded = true;

    // The folders of the running program (qs::env).
    static SummaryExportRun ForCurrentUser();
    QString ProfilePath() const { return userFolder + QStringLiteral("/qstoneee.ini"); }
    // [BATCH RUN] "Cancel Flag" of the user's profile is exactly "1".
    bool CancelRequested() const;
    // A new run: nothing prepared, no rows; the XML file of an earlier run
    // is closed first.
    void Reset();
    // Appends "</OBJECT_LIST>\n</QSEE_DATA_EXPORT>" to the XML file and
    // forgets it: a file is closed once only. False when there was none or
    // it could not be written (it is forgotten either way).
    bool FinishXmlFile();
    // Whether the run's XML file, as it stands, is a whole document once its
    // closing text is added (true for an empty file: nothing written yet).
    bool XmlFileParses() const;
};

}  // namespace qs::summary
