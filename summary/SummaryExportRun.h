#pragma once
// What one summary export run shares across its exporters (one per project
// and list): the XML summary files being written, how many exporters were
// prepared (the first one makes the run's time stamp and writes the log's
// head lines), the time stamp, the rows written, and whether the run has
// succeeded so far. The application keeps one; a run starts with Reset and
// ends with FinishXmlFiles (a script's LoadDatabaseMangager starts one, its
// QuillstonePostProcess ends it).
//
// Also where the exporter finds its settings: the user folder (the user's
// "qstoneee.ini", whose "Working Directory" and [BATCH RUN] "Cancel Flag"
// it reads, and the first "dbdata.ini") and the Windows folder (the
// second "dbdata.ini" and the "qstoneee.ini" naming the "System
// Directory"), and how it tells a person what stopped it.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace qs::summary {

// The XML summary file is never changed in place: each step of a run (made
// empty, a table added, closed) replaces it whole with what it held and what
// the step adds, so a full disk or a kill leaves it as the last step left
// it, and a pipe, a device or a loop of links named as the file is refused.
// ReadXmlFile reads what it holds now (a regular file only); WriteXmlFile
// replaces it with bytes. False with *why: the file and the cause.
bool ReadXmlFile(const QString& path, QByteArray& bytes, QString* why);
bool WriteXmlFile(const QString& path, const QByteArray& bytes, QString* why);

struct SummaryExportRun {
    QString userFolder;
    QString windowsFolder;
    // The export log of a project that names none of its own.
    QString defaultLogPath;
    // A message for a person (a message box); unset: none is shown.
    std::function<void(const QString&)> showMessage;

    // An XML summary file the run started: every export of its name in the
    // run appends to it, and the run's end closes it. written is the size
    // the run left it at: every byte of it went in checked, so a file of
    // another size was changed behind the run's back.
    struct XmlFile {
        QString path;
        qint64 written = 0;
    };
    std::vector<XmlFile> xmlFiles;  // in the order started
    int preparedCount = 0;
    QDateTime timeStamp;  // seconds only
    QString timeStampText;
    long rowsWritten = 0;
    bool succeeded = true;
    // Why an export log refused its lines (each sentence once, naming the
    // file and the cause): the export goes on without its log, and whoever
    // runs it tells this instead.
    QStringList logFailures;

    // The folders of the running program (qs::env).
    static SummaryExportRun ForCurrentUser();
    QString ProfilePath() const { return userFolder + QStringLiteral("/qstoneee.ini"); }
    // [BATCH RUN] "Cancel Flag" of the user's profile is exactly "1".
    bool CancelRequested() const;
    // A new run: the files of the one before are closed, nothing prepared,
    // no rows. The time stamp of the one before is kept to be passed.
    void Reset();
    // The run's file of that path (letter case ignored); null when the run
    // has not started it.
    XmlFile* FindXmlFile(const QString& path);
    // Appends "</OBJECT_LIST>\n</QSEE_DATA_EXPORT>" to every XML file the
    // run wrote into and forgets them all (one that never got its head is
    // removed): a file is closed once only. False when there was none or
    // one could not be written (failed names it; all are forgotten either way).
    bool FinishXmlFiles(QStringList* failed = nullptr);
    // A time stamp for a new run: now, or a second after the latest one
    // taken (the run before in this program, or after, one found in the
    // export table) when that is not yet past, so that two runs never share one.
    QDateTime NextTimeStamp(const QDateTime& after = {});

private:
    QDateTime m_lastTimeStamp;
};

// Whether text is a sequence of whole XML elements (an open-ended head is
// tested with its closing text added): what goes into a summary file is
// tested before it is written, never the whole file again.
bool XmlFragmentParses(const QByteArray& text);

}  // namespace qs::summary
