#include "ZeroFill.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <vector>

#include "CArchive.h"
#include "CAtomicFile.h"
#include "CDataObject.h"
#include "CFile.h"
#include "CProject.h"
#include "CompoundFile.h"
#include "FileReplacement.h"
#include "KernelIds.h"
#include "ProjectStreamCheck.h"
#include "MessageBox.h"
#include "WaitCursor.h"
#include "WholeFileReader.h"

namespace qs::zerofill {

namespace {

const char kUnknownError[] = "An unknown error has occurred.  Click on OK button to continue with next file.";
const char kCouldNotOpen[] =
    "File %1 could not be opened.  It is most likely already open or in use.  Click on OK button to continue with "
    "next file";
const char kNotSerialized[] = "File %1 could not be serialized from.  Click on OK button to continue with next file";
const char kReadOnly[] =
    "File %1 is read only or already open by another process.  Click on OK button to continue with next file";
const char kStylesNotStored[] =
    "Could not stor the default graph styles into the converted file.  Click on OK button to continue with next file.";
const char kStorageFailed[] =
    "Could not complete the storage operation on the converted file.  Click on OK button to continue with next file.";
const char kGraphsNotStored[] =
    "Could not store the graphs into the converted file %1.  It was left unchanged.  Click on OK button to continue "
    "with next file.";
const char kNotProjectFile[] =
    "File %1 is not a Quillstone project file (.qs1 to .qs5).  Click on OK button to continue with next file";
const char kBackupFailed[] =
    "A backup copy of file %1 could not be written to %2.  The file was left unchanged.  Click on OK button to "
    "continue with next file";
const char kBackupFailedChanged[] =
    "A backup copy of file %1 could not be written to %2.  %1 was left unchanged.  Click on OK button to continue with "
    "next file";
const char kLogFailed[] = "The log %1 could not be written.  Click on OK button to continue with next file";
const char kLogRefused[] =
    "File %1 was not converted: its log %2 cannot be written.  Click on OK button to continue with next file";
const char kInUse[] =
    "Could not convert %1: another run of this utility is converting it, or another program holds it open; try "
    "again when it has finished.";
const char kReplaceOther[] =
    "File %1 already exists.  Do you want to replace it with the converted %2?  Click on No to leave it as it is and "
    "continue with next file.";

// The node types whose objects are converted, in this order.
constexpr QSID kNodeTypes[] = {qsk::kNodeAdjustments, qsk::kNodeMethodInput, qsk::kNodeUserInput,
                               qsk::kCatUltimate,     qsk::kNodeSelectedUlt, qsk::kNodeHistoricalUlt};

void Report(const QString& text) { AfxMessageBox(text, MB_OK); }

// A box's words, then the sentence that names the file and the cause.
QString WithCause(const QString& text, const std::string& sentence) {
    return sentence.empty() ? text : text + u'\n' + QFile::decodeName(QByteArray::fromStdString(sentence));
}

class NoWindow : public IKernelWindow {
public:
    void XRefresh(CFormula*, int, long) override {}
};

// A run's hold on its file where the converted project goes elsewhere (or
// the file cannot be written): an exclusive flock, the lock an open project
// and a compound file opened for writing take, on a descriptor opened for
// reading. Released when the run ends.
class RunHold {
public:
    RunHold() = default;
    RunHold(const RunHold&) = delete;
    RunHold& operator=(const RunHold&) = delete;
    ~RunHold() {
        if (m_fd >= 0) ::close(m_fd);
    }
    // False only when another holds the file. A file that cannot be opened
    // (missing, no right to read it, not a regular file) is not held: its
    // reading says why.
    bool Take(const std::string& path) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) return true;
            struct stat held {}, now {};
            if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
                ::close(fd);
                return true;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const int err = errno;
                ::close(fd);
                return err != EWOULDBLOCK;
            }
            // Still the file at the path (a save of another may have replaced it).
            if (::stat(path.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
                m_fd = fd;
                return true;
            }
            ::close(fd);
        }
        return true;
    }

private:
    int m_fd = -1;
};

// The box for a file that is no project it can convert, with what it is.
QString NotAProject(const QString& path, const std::string& what) {
    return WithCause(QString::fromLatin1(kNotSerialized).arg(path), "The file " + what + ".");
}

}  // namespace

QString BackupPathFor(const QString& path) {
    if (path.size() < 3) return {};
    QString backup = path;
    backup[path.size() - 3] = u'B';
    backup[path.size() - 2] = u'K';
    return backup;
}

QString OutputPathFor(const QString& path) {
    if (path.isEmpty()) return {};
    QString output = path;
    output[path.size() - 1] = u'5';
    return output;
}

QString LogPathFor(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash + 1) return {};  // no extension (a leading dot names a hidden file)
    return path.left(dot) + QStringLiteral(".log");
}

bool IsProjectFileName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    if (name.size() < 5) return false;
    const QString ext = name.right(4).toLower();
    return ext.startsWith(QLatin1String(".qs")) && ext[3] >= u'1' && ext[3] <= u'5';
}

int ZeroFillBlanks(CDataObject& object, bool incremental) {
    std::uint16_t rows = 0, cols = 0;
    object.GetMaxRowsCols(rows, cols);
    std::vector<double> values = object.Values();
    std::vector<std::uint8_t> flags = object.Flags();
    if (values.size() != std::size_t(rows) * cols || flags.size() != values.size()) return 0;
    const auto rowLength = [&](int r) {
        std::uint16_t n = 0;
        object.GetNumColsInRow(static_cast<std::uint16_t>(r), n);
        return int(n);
    };
    const auto at = [&](int r, int c) { return std::size_t(r) * cols + c; };
    const auto holdsValue = [&](int r, int c) { return (flags[at(r, c)] & CDataObject::CF_VALUE) != 0; };
    // Every column of every row is one development period, so a cell's
    // distance from its row's end tells its evaluation: equal distances lie
    // on one diagonal, and the newest diagonal with data has the least.
    int newest = INT_MAX;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < rowLength(r); ++c)
            if (holdsValue(r, c)) newest = std::min(newest, rowLength(r) - 1 - c);
    if (newest == INT_MAX) return 0;  // nothing entered: nothing to fill against

    const bool cumulative = object.IsCumulable() && object.GetVectorType() == CDataObject::VT_TRIANGLE;
    int changed = 0;
    for (int r = 0; r < rows; ++r) {
        const int length = rowLength(r);
        int last = -1;
        for (int c = 0; c < length; ++c)
            if (holdsValue(r, c)) last = c;
        double previous = 0.0;  // the row's cumulative value before the cell
        for (int c = 0; c < length; ++c) {
            const std::size_t i = at(r, c);
            if (holdsValue(r, c)) {
                previous = values[i];
                continue;
            }
            if (length - 1 - c < newest) continue;  // past the newest diagonal
            double zero = 0.0;
            if (cumulative) {
                if (c > last && last >= 0 && !incremental) continue;
                zero = previous;
            }
            values[i] = zero;
            flags[i] = static_cast<std::uint8_t>((flags[i] & ~(CDataObject::CF_BLANK | CDataObject::CF_NOTAVAIL)) |
                                                 CDataObject::CF_VALUE);
            ++changed;
        }
    }
    if (changed == 0) return 0;
    object.SetRecalcOn(0);
    const QSSTATUS status = object.SetAllCells(values, flags);
    object.SetRecalcOn(1);
    return status == 0 ? changed : 0;
}

int SaveObjectToStream(CompoundFile& storage, const std::string& streamName,
                       const std::function<void(CArchive&)>& store) {
    if (!storage.IsOpen() || storage.IsReadOnly()) return 0;
    std::vector<std::uint8_t> bytes;
    try {
        CWaitCursor wait;
        CArchive ar(bytes, CArchive::store);
        store(ar);
        ar.Close();
    } catch (...) {
        return 0;
    }
    return storage.WriteStream(streamName, std::move(bytes)) ? 1 : 0;
}

namespace {

FileResult ProcessOneFile(const QString& path, const ProcessOptions& options) {
    FileResult result;
    // A name without an extension is not a project file; the chooser only
    // offers project files, so such a name was typed: skip it quietly.
    if (LogPathFor(path).isEmpty()) return result;
    if (!IsProjectFileName(path)) {
        Report(QString::fromLatin1(kNotProjectFile).arg(path));
        return result;
    }
    auto project = std::make_unique<CProject>();
    const std::string localPath = QFile::encodeName(path).toStdString();

    // The log is written as a whole once the project is saved; opening it
    // now tells at once whether the folder takes files.
    const QString logPath = LogPathFor(path);
    // A log that cannot be written is told as the log's failure, with its
    // cause: the project itself was not even opened yet.
    CAtomicFile log;
    if (!log.Open(QFile::encodeName(logPath).toStdString(), CFile::modeCreate | CFile::modeWrite)) {
        Report(WithCause(QString::fromLatin1(kLogRefused).arg(path, logPath), log.ErrorMessage()));
        return result;
    }

    // The file is held for the whole run, before it is read: two runs on one
    // file would each back up what they read, and the second would copy the
    // first one's converted file over the backup of the original. A project
    // converted in place is held by the compound file that will take it
    // (created empty over it: nothing is written until its commit, whose
    // lock moves to the new file); one converted elsewhere, or one that
    // cannot be written here, by a descriptor of its own.
    const QString outputPath = OutputPathFor(path);
    const std::string localOutput = QFile::encodeName(outputPath).toStdString();
    const bool inPlace = outputPath == path;
    CompoundFile inPlaceOutput;
    std::string inPlaceRefused;  // why the file cannot take its converted self
    RunHold hold;
    if (inPlace) {
        const CompoundFile::OpenResult created = inPlaceOutput.Create(localPath);
        if (created == CompoundFile::OpenResult::LockedByOther ||
            inPlaceOutput.GetWriteCause() == qs::storage::WriteCause::HeldByAnother) {
            Report(WithCause(QString::fromLatin1(kCouldNotOpen).arg(path),
                             QString::fromLatin1(kInUse).arg(path).toStdString()));
            return result;
        }
        if (created != CompoundFile::OpenResult::Ok) {
            inPlaceRefused = inPlaceOutput.GetWriteFailure();
            if (inPlaceRefused.empty())
                inPlaceRefused = qs::storage::WriteFailureMessage(localPath, inPlaceOutput.GetLastError());
        }
    }
    if (!inPlaceOutput.IsOpen() && !hold.Take(localPath)) {
        Report(WithCause(QString::fromLatin1(kCouldNotOpen).arg(path), QString::fromLatin1(kInUse).arg(path).toStdString()));
        return result;
    }

    // Load the project as it is on disk; its bytes become the backup. A
    // colleague's save of it is waited for, and a pipe or a device chosen by
    // mistake is refused without being opened.
    std::string read, why;
    if (!qs::storage::ReadWholeFile(localPath, read, &why)) {
        Report(WithCause(QString::fromLatin1(kCouldNotOpen).arg(path), why));
        return result;
    }
    const std::vector<std::uint8_t> original(read.begin(), read.end());
    // What the project was read from: the whole file, or its "QS1" stream.
    const auto loadFrom = [&](const std::uint8_t* data, std::size_t size, ProjectBytes from) {
        bool archived = false;
        try {
            CArchive ar(data, size);
            project->Archive(ar, 1);
            ar.Close();
            archived = true;
        } catch (...) {
        }
        const QSSTATUS status = project->GetLoadStatus();
        if (archived && (status == CProject::LS_OK || status == CProject::LS_OLDER)) return true;
        Report(NotAProject(path, DescribeUnloadableProject(data, size, from)));
        return false;
    };
    if (!CompoundFile::HasCompoundSignature(original.data(), original.size())) {
        // A plain project file of the oldest form, read from the bytes read
        // above (the run holds the file: no other lock is taken).
        if (!loadFrom(original.data(), original.size(), ProjectBytes::WholeFile)) return result;
    } else {
        // Read only: the run's hold keeps other writers out.
        CompoundFile storage;
        const CompoundFile::OpenResult opened = storage.Open(localPath, CompoundFile::Mode::ReadOnly);
        // A colleague's save begun since the whole file was read above.
        if (opened == CompoundFile::OpenResult::BeingSaved) {
            Report(WithCause(QString::fromLatin1(kCouldNotOpen).arg(path), storage.GetLastError()));
            return result;
        }
        if (opened != CompoundFile::OpenResult::Ok) {
            Report(NotAProject(path, "is damaged or cut short: its parts cannot be read (" + storage.GetLastError() + ")"));
            return result;
        }
        CompoundFile::StreamView bytes;
        if (!storage.ViewStream("QS1", bytes)) {
            Report(NotAProject(path, "holds no project: it has parts, but no project among them"));
            return result;
        }
        if (!loadFrom(bytes.data(), bytes.size(), ProjectBytes::PartOfFile)) return result;
        // The graph streams go back into the converted file as they were
        // read; one that cannot be read would be lost, so the file stays.
        bool graphsRead = true;
        const auto readGraphs = [&](const char* name, QSSTATUS (CProject::*load)(const std::uint8_t*, std::size_t)) {
            CompoundFile::StreamView stream;
            if (!storage.ViewStream(name, stream) || stream.empty()) return;
            if ((project.get()->*load)(stream.data(), stream.size()) != 0) graphsRead = false;
        };
        readGraphs("GraphData", &CProject::LoadGraphData);
        if (graphsRead) readGraphs("DefGraphStyles", &CProject::LoadDefGraphStyles);
        if (!graphsRead) {
            Report(NotAProject(path, "holds graphs or graph styles that cannot be read: converting it would lose them"));
            return result;
        }
        storage.Close();
    }

    // Convert.
    std::string logText;
    NoWindow owner;
    for (QSID node : kNodeTypes) {
        for (unsigned short layer = 1; layer <= 5; ++layer) {
            QSStringArray names;
            QSIDArray ids;
            if (project->GetNodeObjects(node, names, ids, layer, 1, 1, 1, 0) != 0) continue;
            for (std::size_t k = 0; k < ids.size(); ++k) {
                QSID id = ids[k];
                const int kind = GetIDDOType(id);
                if (kind == 5 || kind == 6) continue;
                SetIDLayer(id, layer);
                CFormula* object = project->OpenObject(id, layer, &owner, 0);
                if (object == nullptr) continue;
                // Calculated layers follow their sources and take no writes.
                auto* data = dynamic_cast<CDataObject*>(object);
                if (data != nullptr && !data->IsReadOnly()) {
                    logText += (k < names.size() ? names[k] : std::string()) + " " + std::to_string(id) + "\n";
                    result.cells += ZeroFillBlanks(*data, options.incremental);
                    ++result.objects;
                }
                project->CloseObject(object, &owner);
            }
        }
    }

    // Nothing to fill: the file is left as it is, and so are its backup (the
    // original, when an earlier run converted it) and its log.
    if (result.cells == 0 && inPlace) {
        result.unchanged = true;
        return result;
    }
    if (options.whileHeld) options.whileHeld();

    // A file converted in place that cannot take its converted self was
    // found so when the run took hold of it.
    if (inPlace && !inPlaceOutput.IsOpen()) {
        Report(WithCause(QString::fromLatin1(kReadOnly).arg(outputPath), inPlaceRefused));
        return result;
    }
    // A file the user may not write (made read-only, a colleague's) is not
    // replaced, though its folder would take a new one.
    qs::storage::FileReplacement probe(localOutput);
    if (!inPlace && ::access(localOutput.c_str(), F_OK) == 0 && !probe.Check() &&
        (probe.Cause() == qs::storage::WriteCause::ReadOnlyFile || probe.Cause() == qs::storage::WriteCause::NoPermission ||
         (probe.Cause() == qs::storage::WriteCause::System && probe.OsError() == EROFS))) {
        Report(WithCause(QString::fromLatin1(kReadOnly).arg(outputPath), probe.ErrorMessage()));
        return result;
    }
    // Sample.qs4 goes to Sample.qs5: a Sample.qs5 already there is another
    // file (the user's own, or an earlier conversion), and only the input has
    // a backup. It is replaced only when the user says so.
    if (!inPlace && QFileInfo::exists(outputPath) &&
        AfxMessageBox(QString::fromLatin1(kReplaceOther).arg(outputPath, path), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return result;
    // Back up the file as it was before anything is written; a file that is
    // not going to be written (read only, or the user said No) gets none.
    // The backup is the project: whom the project keeps out, it does too.
    const QString backupPath = BackupPathFor(path);
    qs::storage::FileReplacement backup(QFile::encodeName(backupPath).toStdString());
    struct stat kept {};
    if (::stat(localPath.c_str(), &kept) == 0) backup.LimitPermissions(kept.st_mode & 0777);
    if (!backup.Begin() || !backup.Write(original.data(), original.size()) || !backup.Commit()) {
        // A backup written in place whose writing back failed too is not as
        // it was: its own sentence says so, and no box says otherwise.
        const char* box = backup.TargetUnchanged() ? kBackupFailed : kBackupFailedChanged;
        Report(WithCause(QString::fromLatin1(box).arg(path, backupPath), backup.ErrorMessage()));
        return result;
    }
    // Save: every stream goes into one commit, so the output is either the
    // whole converted project or what it was before. The backup is in place
    // before the commit, so a crash between them leaves both the original
    // and its copy.
    CompoundFile elsewhere;
    if (!inPlace) {
        const CompoundFile::OpenResult created = elsewhere.Create(localOutput);
        if (created == CompoundFile::OpenResult::LockedByOther || created == CompoundFile::OpenResult::AccessDenied) {
            Report(WithCause(QString::fromLatin1(kReadOnly).arg(outputPath), elsewhere.GetWriteFailure()));
            return result;
        }
        if (created != CompoundFile::OpenResult::Ok) {
            Report(WithCause(QString::fromLatin1(kStorageFailed), elsewhere.GetWriteFailure()));
            return result;
        }
    }
    CompoundFile& output = inPlace ? inPlaceOutput : elsewhere;
    const auto store = [&](const std::string& name, const std::function<void(CArchive&)>& write) {
        if (!options.failStream.empty() && options.failStream == name)
            return SaveObjectToStream(output, name, [](CArchive&) { throw std::runtime_error("store failed"); });
        return SaveObjectToStream(output, name, write);
    };
    if (!project->GraphList().empty() &&
        !store("GraphData", [&](CArchive& ar) { project->SerializeGraphData(ar); })) {
        Report(QString::fromLatin1(kGraphsNotStored).arg(outputPath));
        return result;
    }
    if (!store("DefGraphStyles", [&](CArchive& ar) { project->SerializeDefGraphStyles(ar); })) {
        Report(QString::fromLatin1(kStylesNotStored));
        return result;
    }
    if (!store("QS1", [&](CArchive& ar) { project->Archive(ar, 1); }) || !output.Commit()) {
        Report(WithCause(QString::fromLatin1(kStorageFailed), output.GetWriteFailure()));
        return result;
    }
    output.Close();
    result.converted = true;

    try {
        log.Write(logText.data(), logText.size());
        log.Commit();
    } catch (...) {
        log.Abort();
        Report(WithCause(QString::fromLatin1(kLogFailed).arg(logPath), log.ErrorMessage()));
    }
    return result;
}

}  // namespace

FileResult ProcessProjectFile(const QString& path, const ProcessOptions& options) {
    // The kernel reports through statuses; anything thrown here is a lack of
    // memory or a fault, and ends this file only.
    try {
        return ProcessOneFile(path, options);
    } catch (...) {
        Report(QString::fromLatin1(kUnknownError));
        return {};
    }
}

}  // namespace qs::zerofill
