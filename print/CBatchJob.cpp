/*
 * Keeps a batch print job as two ordered string lists, project files and print-list names, and
 * moves them to and from a versioned archive file. Load reads into a scratch job and takes over
 * both lists only once the whole archive has been read. Write goes through an atomic file that is
 * committed only after the archive has closed. Save writes the named file and then the default
 * file as well. Print opens each project through the context, loads each named list into a fresh
 * print list, and closes the projects the run opened itself.
 */
#include "CBatchJob.h"

#include <QFileInfo>

#include "CArchive.h"
#include "CAtomicFile.h"
#include "CBatchPrintDlg.h"
#include "CException.h"
#include "CFile.h"
#include "CFileDialog.h"
#include "CPrintList.h"
#include "MessageBox.h"
#include "PrintContext.h"

IMPLEMENT_SERIAL(CBatchJob, CObject, 1)

using namespace qs::print;

namespace {

// The count goes first and then each string, so ReadStrings can read them back in the same order:
// a list of three names comes back as three entries.
void WriteStrings(CArchive& ar, const QStringList& list) {
    ar.WriteCount(std::size_t(list.size()));
    for (const QString& s : list) ar << s.toStdString();
}

QStringList ReadStrings(CArchive& ar) {
    QStringList list;
    const std::size_t n = ar.ReadCount(1);
    for (std::size_t i = 0; i < n; ++i) list << QString::fromStdString(ar.ReadStringValue());
    return list;
}

QString DialogFolder(const qs::print::PrintContext& context) {
    // When no folder has been remembered yet, the file dialogs start at whatever WorkingFile gives
    // for an empty name.
    return context.lastFileFolder.isEmpty() ? context.WorkingFile(QString()) : context.lastFileFolder;
}

}  // namespace

CBatchJob::CBatchJob(CProjectDoc* owner, qs::print::PrintContext& context) : m_pOwner(owner), m_pContext(&context) {
    LoadDefault();
}

qs::print::PrintContext& CBatchJob::Context() const {
    // A job made with the default constructor has no context and shares this one static context
    // with every other such job, so a folder that Open remembers through it stays there for all of
    // them.
    static qs::print::PrintContext none;
    return m_pContext != nullptr ? *m_pContext : none;
}

void CBatchJob::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        WriteStrings(ar, m_projectFiles);
        WriteStrings(ar, m_printLists);
        return;
    }
    // Both arrays first, then taken over together.
    QStringList files = ReadStrings(ar);
    QStringList lists = ReadStrings(ar);
    m_projectFiles = std::move(files);
    m_printLists = std::move(lists);
}

void CBatchJob::Copy(const CBatchJob& other) {
    // Both pointers are copied as they are, so the copy shares the owner and the context of other
    // and owns neither.
    m_pOwner = other.m_pOwner;
    m_pContext = other.m_pContext;
    m_projectFiles = other.m_projectFiles;
    m_printLists = other.m_printLists;
    m_strPath = other.m_strPath;
}

BOOL CBatchJob::IsEqual(const CBatchJob& other) const {
    return m_projectFiles == other.m_projectFiles && m_printLists == other.m_printLists;
}

BOOL CBatchJob::EditJob() {
    CBatchPrintDlg dialog(this);
    return dialog.DoModal() == IDOK;
}

QString CBatchJob::DefaultPath() const { return Context().WorkingFile(QStringLiteral("Default.pjb")); }

QString CBatchJob::JobTitle(const QString& path) const {
    // The default path is checked first, so the default job is titled "Batch Print" even though it
    // has a path.
    if (path == DefaultPath()) return QStringLiteral("Batch Print");
    if (path.isEmpty()) return QStringLiteral("Create batch");
    return QStringLiteral("Batch - ") + QFileInfo(path).fileName();
}

BOOL CBatchJob::Load(const QString& path) {
    CFile file;
    // An empty path, or a file that cannot be opened, returns FALSE without any message; the later
    // failures show one.
    if (path.isEmpty() || !file.Open(path.toStdString(), CFile::modeRead | CFile::shareDenyNone)) return FALSE;
    // Reading into a scratch job means an exception in the middle of the archive leaves this job's
    // lists and path as they were.
    CBatchJob read;
    try {
        CArchive ar(&file, CArchive::load, 4096);
        double version = 0;
        ar >> version;
        // Only the exact double that Write stores is accepted; any other value refuses the file
        // with a message.
        if (version != 1.0) {
            ar.Abort();
            file.Abort();
            ::AfxMessageBox(QStringLiteral("Unable to recognize format of requested file: ") + QFileInfo(path).fileName(),
                            MB_OK);
            return FALSE;
        }
        read.Serialize(ar);
        ar.Close();
    } catch (const CException&) {
        file.Abort();
        ::AfxMessageBox(QStringLiteral("The batch file %1 is damaged and could not be read.").arg(path),
                        MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    file.Abort();
    // The lists and the path are taken over only here, after the archive has been read to its end.
    m_projectFiles = read.m_projectFiles;
    m_printLists = read.m_printLists;
    m_strPath = path;
    return TRUE;
}

BOOL CBatchJob::Write(const QString& path) {
    CAtomicFile file;
    if (path.isEmpty()) {
        ::AfxMessageBox(QStringLiteral("The batch job has no file name."), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (!file.Open(QFile::encodeName(path).toStdString())) {
        ::AfxMessageBox(QFile::decodeName(QByteArray::fromStdString(file.ErrorMessage())), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    try {
        CArchive ar(&file, CArchive::store, 4096);
        ar << 1.0;
        Serialize(ar);
        ar.Close();
        // Commit comes after ar.Close() has flushed the archive. An exception before that point
        // goes to Abort, so the file at path is not replaced.
        file.Commit();
    } catch (const CException& e) {
        file.Abort();
        ::AfxMessageBox(QStringLiteral("The batch file could not be saved. ") + QFile::decodeName(QByteArray(e.what())),
                        MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The path changes only after a write that succeeded.
    m_strPath = path;
    return TRUE;
}

BOOL CBatchJob::Save() {
    if (m_strPath.isEmpty()) return SaveAs();
    // Saving the default job writes a single file.
    if (m_strPath == DefaultPath()) return Write(DefaultPath());
    if (!Write(m_strPath)) return FALSE;
    // Saving a named job also makes it the default job; the job keeps its name.
    const QString named = m_strPath;
    // Write sets m_strPath to the default path, so the named path is put back afterwards. The
    // result is that of the default write; the named file has already been written even if this
    // write fails.
    const BOOL result = Write(DefaultPath());
    m_strPath = named;
    return result;
}

BOOL CBatchJob::Open() {
    CFileDialog dialog(TRUE, QStringLiteral("pjb"), QStringLiteral("*.pjb"), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                       QStringLiteral("Batch Files (*.pjb)|*.pjb||"));
    dialog.setWindowTitle(QStringLiteral("Open Batch file:"));
    dialog.setDirectory(DialogFolder(Context()));
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty()) return FALSE;
    // The folder is remembered before Load, so it is kept even when the file is refused.
    Context().lastFileFolder = QFileInfo(dialog.GetPathName()).absolutePath();
    return Load(dialog.GetPathName());
}

BOOL CBatchJob::SaveAs() {
    CFileDialog dialog(FALSE, QStringLiteral("pjb"), QString(), OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                       QStringLiteral("Batch Files (*.pjb)|*.pjb||"));
    dialog.setWindowTitle(QStringLiteral("Save Batch file:"));
    dialog.setDirectory(DialogFolder(Context()));
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty()) return FALSE;
    return Write(dialog.GetPathName());
}

BOOL CBatchJob::LoadDefault() {
    // Load's result is ignored. A missing default file leaves the lists as they were, and a
    // damaged one shows its message, but either way the job now points at the default path and
    // returns TRUE.
    Load(DefaultPath());
    m_strPath = DefaultPath();
    return TRUE;
}

void CBatchJob::Print() {
    bool go = true;
    for (int f = 0; f < m_projectFiles.size() && go; ++f) {
        bool opened = false;
        // opened reports whether this call opened the project, which decides whether it is closed
        // below. A null document skips that project.
        CProjectDoc* doc = Context().OpenProjectForBatch(m_projectFiles.at(f), opened);
        if (doc == nullptr) continue;
        for (int l = 0; l < m_printLists.size() && go; ++l) {
            std::unique_ptr<CPrintList> list = CPrintList::createNewPrintList(doc, Context());
            // A list that cannot be created or found by name is skipped, and the run goes on.
            if (!list || !list->loadByName(m_printLists.at(l))) continue;
            // A failed print is the only thing that ends both loops.
            go = list->print() != FALSE;
        }
        if (opened) Context().CloseBatchProject(doc);
    }
}
