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
#include <memory>
#include <vector>

namespace qs::storage {
class FileReplacement;
}

namespace qs::summary {

struct SummaryExportRun {
    QString userFolder;
    QString windowsFolder;
    // The export log of a project that names none of its own.
    QString defaultLogPath;
    // A message for a person (a message box); unset: none is shown.
    std::function<void(const QString&)> showMessage;

    // An XML summary file the run started: every export of its name in the
    // run appends to it, and the run's end puts it in place. The run writes
    // it whole into a temporary beside the file as it goes (each byte once)
    // and replaces the file with it once, at its end: until then, and for
    // good when the run cannot finish it, the file is as it was before the
    // run (through a symbolic link, the file the link names; the link stays).
    // written is the size the run gave the temporary: every byte of it went
    // in checked, so one of another size was changed behind the run's back.
    // failure, once set, is why the run can no longer write it.
    // exportName: the export name the file was started for (two names
    // made into one file name never share it).
    struct XmlFile {
        QString path;
        QString exportName;
        qint64 written = 0;
        std::shared_ptr<qs::storage::FileReplacement> out;
        QString failure;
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
    // Starts the run's file of path; null with *why (the file and the cause)
    // when the name cannot take one: a pipe, a device, a folder or a loop of
    // links is refused without being opened, and so is a folder that takes
    // no file.
    XmlFile* StartXmlFile(const QString& path, const QString& exportName, QString* why);
    // Appends bytes to the run's file. Gone: what the run wrote of it was
    // removed; Changed: it is not what the run wrote; Failed: it could not be
    // written (a full disk), now or earlier in the run. Whatever the reason,
    // *why says it and the run no longer writes the file: it stays as it was
    // before the run.
    enum class XmlAppend { Written, Gone, Changed, Failed };
    XmlAppend AppendToXmlFile(XmlFile& file, const QByteArray& bytes, QString* why);
    // Appends "</OBJECT_LIST>\n</QSEE_DATA_EXPORT>" to every XML file the
    // run wrote into, puts each in its file's place and forgets them all: a
    // file is closed once only. A file that never got its head holds no
    // document and replaces nothing. False when there was none or one could
    // not be written (failed names it; all are forgotten either way).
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
