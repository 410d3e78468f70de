// Enhanced ASCII files: several projects in one file, each starting with a
// project record, with optional zero padding before the first (the file
// header) and after the last (the footer). Imports split files into their
// projects by scanning lines; exports write one project per file or every
// chosen project into one file.
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include "BatchContexts.h"
#include "StatusSink.h"
#include "CAtomicFile.h"
#include "CException.h"
#include "CFile.h"
#include "CFileDialog.h"
#include "CMemFile.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "ExchangeStatus.h"
#include "ProjectExchange.h"
#include "MessageBox.h"
#include "WholeFileReader.h"
#include "NameText.h"

using qs::exchange::BatchBusy;
using qs::exchange::DatScan;

namespace {

// An export's file, replaced whole or not at all (through a symbolic link,
// the file the link points to). Failures are told in the replacement's
// words: the file and the cause.
class StagedFile {
public:
    explicit StagedFile(const QString& target) : m_target(target) {}
    bool Open(QString* error) {
        if (m_file.Open(QFile::encodeName(m_target).toStdString())) return true;
        if (error) *error = Failure();
        return false;
    }
    CFile& File() { return m_file; }
    // Why the file could not be written, naming it; empty while it can.
    QString Failure() const { return QFile::decodeName(QByteArray::fromStdString(m_file.ErrorMessage())); }
    // Leaves the file empty (a failed batch must not pass for a whole one);
    // a file that can no longer be written is refused at the commit.
    void Empty() {
        try {
            m_file.SetLength(0);
        } catch (const CException&) {
        }
    }
    void WriteZeros(int count) {
        const std::string zeros(std::size_t(count > 0 ? count : 0), '\0');
        if (!zeros.empty()) m_file.Write(zeros.data(), zeros.size());
    }
    // Replaces the target; false with *error set when it cannot.
    bool Commit(QString* error) {
        try {
            m_file.Commit();
            return true;
        } catch (const CException& e) {
            if (error) *error = QFile::decodeName(QByteArray(e.what()));
            return false;
        }
    }

private:
    QString m_target;
    CAtomicFile m_file;
};

// A name field as the log shows it, control characters as \xNN.
QString ShownField(const QString& field) { return QString::fromStdString(qs::ShownName(field.toStdString())); }

// The target title with "---" before its extension, as the long-name
// failure names it.
QString MarkLongName(const QString& title) {
    return title.size() >= 4 ? title.left(title.size() - 4) + QStringLiteral("---") + title.right(4) : title;
}

}  // namespace

namespace {

// Padding (zero bytes) and white space only, as a file's header and footer
// padding and the blank lines between projects are.
bool DatIsPadding(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != 0 && bytes[i] != ' ' && bytes[i] != '\t' && bytes[i] != '\r') return false;
    return true;
}

// Where the first record after the file header starts in the bytes given
// (a prefix of the file), past the padding: npos when the prefix holds
// padding only. A project record is the first record of any enhanced ASCII
// file.
std::size_t DatFirstRecord(const char* bytes, std::size_t size, std::size_t from) {
    std::size_t start = from;
    while (start < size) {
        const char* lf = static_cast<const char*>(std::memchr(bytes + start, '\n', size - start));
        const std::size_t end = lf ? std::size_t(lf - bytes) : size;
        if (!DatIsPadding(bytes + start, end - start)) {
            // Zero bytes may pad the record's own line before it.
            while (start < end && bytes[start] == 0) ++start;
            return start;
        }
        if (!lf) break;
        start = end + 1;
    }
    return std::string::npos;
}

bool DatIsProjectRecord(const char* bytes, std::size_t size, std::size_t at) {
    return at + 10 <= size && bytes[at + 8] == '0' && bytes[at + 9] == '0';
}

}  // namespace

namespace qs::exchange {

bool ScanEnhancedAsciiFile(const QString& path, DatScan& scan, QString* error, std::uint64_t headerLength,
                           std::uint64_t footerLength) {
    scan = DatScan{};
    // Only a regular file is read: a pipe or a device chosen by mistake would
    // hold the program until something writes to it.
    constexpr std::uint64_t kLargestFile = std::uint64_t(1) << 32;
    qs::storage::WholeFileReader in;
    const auto cannotRead = [&](int err) {
        if (error) *error = QString::fromStdString(FileErrorText(err));
        return false;
    };
    if (!in.Open(QFile::encodeName(path).toStdString())) return cannotRead(in.OsError());
    const std::uint64_t size = std::uint64_t(in.Size());
    const QString lengths = QStringLiteral("the file header and footer lengths given (%1 and %2 bytes)")
                                .arg(headerLength)
                                .arg(footerLength);
    if (headerLength + footerLength > size) {
        scan.refused << QStringLiteral("it is shorter (%1 bytes) than %2").arg(size).arg(lengths);
        return true;
    }
    // A file of another kind is refused from its first record, before the
    // rest of it is read: the first record after the header must be a
    // project's.
    constexpr std::uint64_t kFirstLook = 64 * 1024;
    const std::uint64_t body = size - footerLength;
    {
        std::string first(std::size_t(std::min(body, headerLength + kFirstLook)), '\0');
        if (!in.ReadAt(0, first.data(), first.size())) return cannotRead(in.OsError());
        const std::size_t at = DatFirstRecord(first.data(), first.size(), std::size_t(headerLength));
        // A first look holding no record at all (zero bytes or blanks) is no
        // enhanced ASCII file either: read on, a file of another kind would
        // be taken whole before its refusal.
        if (at == std::string::npos && first.size() < body) {
            scan.refused << (headerLength == 0 && footerLength == 0
                                 ? QStringLiteral("its first %1 KiB hold no record, only blank lines or zero bytes: "
                                                  "it is not an enhanced ASCII file")
                                       .arg(kFirstLook / 1024)
                                 : QStringLiteral("its first %1 KiB after the file header hold no record, only blank "
                                                  "lines or zero bytes: it is not an enhanced ASCII file, or %2 are "
                                                  "not the file's")
                                       .arg(kFirstLook / 1024)
                                       .arg(lengths));
            return true;
        }
        if (at != std::string::npos && !DatIsProjectRecord(first.data(), first.size(), at)) {
            scan.refused << (headerLength == 0 && footerLength == 0
                                 ? QStringLiteral("its first record (at byte %1) is no project record: it is not an "
                                                  "enhanced ASCII file, or it has a file header")
                                       .arg(at)
                                 : QStringLiteral("its first record after the file header (at byte %1) is no project "
                                                  "record: it is not an enhanced ASCII file, or %2 are not the file's")
                                       .arg(at)
                                       .arg(lengths));
            return true;
        }
    }
    if (size > kLargestFile) return cannotRead(EFBIG);
    std::vector<std::uint8_t> content;
    if (!in.ReadAll([&](size_t n) -> void* {
            content.resize(std::max<size_t>(n, 1));
            return content.data();
        }))
        return cannotRead(in.OsError());
    content.resize(std::size_t(in.Size()));
    // The version read may be a later one than the version looked at.
    if (headerLength + footerLength > content.size()) {
        scan.refused << QStringLiteral("it is shorter (%1 bytes) than %2").arg(content.size()).arg(lengths);
        return true;
    }
    // The header and footer are the user's to fill: their bytes are neither
    // scanned nor imported.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(content.data()),
                                                     qsizetype(content.size() - footerLength));
    // Line starts come from the bytes themselves: a line ends at LF, with
    // or without a CR before it.
    qsizetype start = qsizetype(headerLength);
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0) end = bytes.size();
        if (end > start && bytes[end - 1] == '\r') --end;
        const QByteArray line = bytes.mid(start, end - start);
        if (line.size() >= 10 && line[8] == '0' && line[9] == '0') {
            QByteArray field = line.mid(10, 8);
            if (const qsizetype blank = field.indexOf(' '); blank >= 0) field.truncate(blank);
            DatProject p;
            // The field is UTF-8 as written; the project's file takes its
            // name from it, in the file's own folder whatever it holds. Only
            // a field filled to its width can end inside a cut letter.
            const std::string text = qs::Utf8FromFile(field.toStdString(), qsexchange::kDatNameWidth);
            p.field = QString::fromStdString(text);
            p.name = QString::fromStdString(qs::FileStemOf(text));
            p.longName = line.size() > 18 && line[18] != '0';
            p.start = std::uint64_t(start);
            if (!scan.projects.empty()) scan.projects.back().end = p.start;
            if (p.field.trimmed().isEmpty())
                scan.refused << QStringLiteral("the project record at byte %1 has no name").arg(start);
            else if (p.name.isEmpty())
                scan.refused << QStringLiteral("the name field \"%1\" of the project record at byte %2 holds no "
                                               "name a file can take")
                                    .arg(ShownField(p.field), QString::number(start));
            scan.projects.push_back(p);
        }
        start = next;
    }
    if (!scan.projects.empty()) scan.projects.back().end = std::uint64_t(bytes.size());
    // A nameless project cannot be given a target: it is left out, and the
    // projects around it keep their own byte ranges.
    std::vector<DatProject> named;
    for (const DatProject& p : scan.projects)
        if (!p.name.isEmpty()) named.push_back(p);
    scan.projects.swap(named);
    scan.content = std::move(content);
    return true;
}

}  // namespace qs::exchange

// ---------------------------------------------------------------- the object

CEnhancedAsciiBatchContext::CEnhancedAsciiBatchContext(qs::exchange::BatchHost& host)
    : CBatchContext(host), m_importDlg(host.mainWindow), m_exportDlg(host.mainWindow) {}

QString CEnhancedAsciiBatchContext::GetFilter() const {
    return QStringLiteral("Enhanced ASCII Files (*.dat)|*.dat|All Files (*.*)|*.*||");
}

BOOL CEnhancedAsciiBatchContext::GetImportOptions() { return m_importDlg.DoModal() == IDOK; }

BOOL CEnhancedAsciiBatchContext::ChooseFiles() {
    return RunFileDialog(QStringLiteral("Import from Enhanced ASCII Files"), QStringLiteral("Import"),
                         QStringLiteral("dat"), GetFilter());
}

BOOL CEnhancedAsciiBatchContext::GetExportOptions(CProjectDoc* active) {
    m_exportDlg.m_strActiveName = active ? active->GetTitle() : QString();
    if (m_exportDlg.DoModal() != IDOK) return FALSE;
    m_bBatchMode = m_exportDlg.m_nMode;
    m_nFormat = kFormatEnhancedAscii;
    return TRUE;
}

QSSTATUS CEnhancedAsciiBatchContext::ExportFile(CProject& project, const QString& target) {
    m_nameCuts.clear();
    StagedFile out(target);
    const auto cannotWrite = [&](const QString& why) {
        m_writeFailure = why;
        qs::exchange::ShowWriteFailure(why);
        return QSSTATUS(1);
    };
    QString error;
    if (!out.Open(&error)) return cannotWrite(error);
    try {
        out.WriteZeros(m_exportDlg.m_nHeaderLength);
        const QSSTATUS status = project.ExportExtAscii(out.File(), m_exportDlg.m_bCumulative, &m_nameCuts);
        if (status != 0) {
            Log(QStringLiteral(" Error: Export failed."));
            // The kernel says only that the file took no more bytes.
            if (!out.Failure().isEmpty()) cannotWrite(out.Failure());
            return status;
        }
        out.WriteZeros(m_exportDlg.m_nFooterLength);
    } catch (const std::exception& e) {
        return cannotWrite(QFile::decodeName(QByteArray(e.what())));
    }
    if (!out.Commit(&error)) return cannotWrite(error);
    return 0;
}

QStringList CEnhancedAsciiBatchContext::ExportNotes(CProject&, QSSTATUS status) const {
    return status == 0 ? qs::exchange::NameCutNotes(m_nameCuts, kFormatEnhancedAscii) : QStringList();
}

int CEnhancedAsciiBatchContext::BatchExportEnhancedAscii() {
    CFileDialog dialog(FALSE, QStringLiteral("DAT"), QString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       QStringLiteral("Enhanced ASCII|*.DAT;*.dat|All Files (*.*)|*.*||"), m_host.mainWindow);
    dialog.m_ofn.lpstrInitialDir = m_host.filesPath;
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty()) {
        AfxMessageBox(QStringLiteral("Enhanced ASCII Batch Export Cancelled! "));
        return 0;
    }
    const QString path = dialog.GetPathName();
    if (m_host.openStatusWindow && !m_host.openStatusWindow(QStringLiteral("Export Status"))) return 0;
    StagedFile out(path);
    QString error;
    if (!out.Open(&error)) {
        qs::exchange::ShowWriteFailure(error);
        Log(QStringLiteral(" Error: Open file ") + path + QStringLiteral("\r\n\t") + error);
        return 0;
    }
    std::unique_ptr<BatchBusy> busy =
        m_host.openBusy ? m_host.openBusy(QStringLiteral("Export"), m_listSources.size() > 1) : nullptr;
    if (!busy) return 0;

    const QString targetTitle = FileTitleOf(path);
    bool cancelled = false;
    QString failure;  // the line that ended the run
    try {
        out.WriteZeros(m_exportDlg.m_nHeaderLength);
        for (const QString& source : m_listSources) {
            const QString sourceTitle = FileTitleOf(source);
            Log(QStringLiteral("\r\n Exporting ") + sourceTitle + QStringLiteral(" to ") + targetTitle);
            Status(QStringLiteral("Exporting ") + sourceTitle + QStringLiteral(" to ") + targetTitle);
            if (CancelConfirmed(*busy)) {
                cancelled = true;
                break;
            }
            struct Closer {
                CProjectDoc* doc = nullptr;
                ~Closer() {
                    if (doc) doc->OnCloseDocument();
                }
            } closer;
            CProjectDoc* doc = FindOpenDocument(source);
            if (doc) {
                if (m_host.selectProjectItem && !m_host.selectProjectItem(doc)) {
                    failure = QStringLiteral(" Error: Find Document failed!");
                    break;
                }
            } else {
                doc = OpenInvisible(source);
                closer.doc = doc;
            }
            if (doc == nullptr || doc->GetProject() == nullptr) {
                failure = QStringLiteral(" Error: Open or create file failed!");
                break;
            }
            busy->SetPosLower();
            busy->RegisterProgress();
            ExportNameCuts cuts;
            const QSSTATUS status = doc->GetProject()->ExportExtAscii(out.File(), m_exportDlg.m_bCumulative, &cuts);
            busy->UnregisterProgress();
            busy->SetPosUpper();
            if (status != 0) {
                failure = QStringLiteral(" Error: Export failed. Aborting Process!\r\n\t") +
                          (out.Failure().isEmpty() ? qs::exchange::ExportFailureText(status) : out.Failure());
                break;
            }
            Log(QStringLiteral("\tExported ") + path);
            LogNotesOnce(qs::exchange::NameCutNotes(cuts, kFormatEnhancedAscii));
        }
        if (failure.isEmpty()) out.WriteZeros(m_exportDlg.m_nFooterLength);
    } catch (const std::exception& e) {
        failure = QStringLiteral(" Error: Export failed. Aborting Process!");
        ReportException(QString::fromLocal8Bit(e.what()));
    }
    if (!failure.isEmpty()) {
        // One failed project leaves an empty file: a file missing projects
        // must not pass for the whole batch.
        Log(failure);
        out.Empty();
        if (!out.Commit(&error)) Log(QStringLiteral("\r\n\t") + error);
        Log(QStringLiteral("\r\n One or more files failed to be exported!"));
        return 0;
    }
    if (!out.Commit(&error)) {
        Log(QStringLiteral(" Error: Export failed!\r\n\t") + error);
        Log(QStringLiteral("\r\n One or more files failed to be exported!"));
        return 0;
    }
    Log(cancelled ? QStringLiteral("\r\n Export cancelled: the file holds the projects exported before.")
                  : QStringLiteral("\r\n File(s) successfully exported!"));
    return 0;
}

// ---------------------------------------------------------------- import

void CBatchContext::BatchImportEnhancedAscii() {
    if (m_host.status) m_host.status->EndBusy();
    if (!GetImportOptions() || !ChooseFiles()) return;
    m_listTargets.clear();
    m_listDecisions.clear();

    struct Chosen {
        QString path;
        DatScan scan;
    };
    std::vector<Chosen> files;
    for (const QString& path : ChosenFiles()) {
        Chosen c{path, {}};
        QString error;
        if (!qs::exchange::ScanEnhancedAsciiFile(path, c.scan, &error,
                                                 std::uint64_t(std::max(0, EnhancedAsciiHeaderLength())),
                                                 std::uint64_t(std::max(0, EnhancedAsciiFooterLength())))) {
            qs::exchange::ShowFileError(path, error);
            return;
        }
        const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
        for (const qs::exchange::DatProject& p : c.scan.projects) {
            QString target = folder + p.name + QStringLiteral(".qs5");
            const int decision = CheckImportTarget(target);
            if (decision == kImportCancel) return;
            m_listTargets << target;
            m_listDecisions.push_back(decision);
        }
        files.push_back(std::move(c));
    }
    if (m_host.openStatusWindow && !m_host.openStatusWindow(QStringLiteral("Import Status"))) return;
    std::unique_ptr<BatchBusy> busy =
        m_host.openBusy ? m_host.openBusy(QStringLiteral("Import"), files.size() > 1) : nullptr;
    if (!busy) return;

    bool failed = m_listTargets.isEmpty(), skipped = false;
    std::size_t k = 0;  // the project's place in the targets
    bool stop = false;
    for (const Chosen& c : files) {
        const QString datTitle = FileTitleOf(c.path);
        if (c.scan.projects.empty() && c.scan.refused.isEmpty()) {
            Log(QStringLiteral("\r\n ") + datTitle + QStringLiteral(" holds no project."));
            failed = true;
        }
        for (const QString& why : c.scan.refused) {
            Log(QStringLiteral("\r\n ") + datTitle + QStringLiteral(": ") + why + QStringLiteral("; it is not imported."));
            failed = true;
        }
        for (const qs::exchange::DatProject& p : c.scan.projects) {
            const int decision = m_listDecisions[k];
            const QString target = m_listTargets[int(k)];
            ++k;
            if (p.name != p.field)
                Log(QStringLiteral("\r\n %1: the name field \"%2\" of the project record at byte %3 is not a file "
                                   "name as it stands; the project's file is named \"%4.qs5\".")
                        .arg(datTitle, ShownField(p.field), QString::number(p.start), p.name));
            if (decision == kImportSkip) {
                Log(QStringLiteral("\r\n Skip ") + datTitle);
                Status(QStringLiteral("Skip ") + datTitle);
                skipped = true;
                continue;
            }
            ImportJob job;
            job.sourceTitle = datTitle;
            job.importedPath = c.path;
            job.target = target;
            job.decision = decision;
            job.defaultCalcedLayers = false;
            job.run = [&](CProject& project, int add) -> QSSTATUS {
                CMemFile file(c.scan.content.data(), c.scan.content.size());
                file.Seek(std::int64_t(p.start), CFile::begin);
                return project.ImportExtAscii(file, p.end, add, EnhancedAsciiClearSelecteds());
            };
            job.reportFailure = [&](QSSTATUS status) {
                if (p.longName) {
                    const QString title = FileTitleOf(target);
                    Log(QStringLiteral("\tImport to ") + MarkLongName(title) +
                        QStringLiteral(" failed as enhanced ascii import does not support long names for qs files."));
                    Status(QStringLiteral("Import failure ") + title);
                } else {
                    Log(QStringLiteral(" Error: Import failed!"));
                }
                Log(QStringLiteral("\t") + qs::exchange::ImportFailureText(
                                                 status, QString::fromStdString(qsexchange::LastImportProblem())));
            };
            if (!GuardedImport(job, *busy, failed)) {
                stop = true;
                break;
            }
        }
        if (stop) break;
    }
    CloseImportLog(failed, skipped);
}
