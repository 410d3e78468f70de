// The ".lst" file of a print list: an 18-byte header ("print_id_list 3.0"
// and a NUL; "1.0" and "2.0" files are read too), then the list's body
// (CPrintListData.h). Written through a temporary file and a rename, so a
// failed save leaves the old file as it was.
#include <QDir>
#include <QFileInfo>

#include <cstring>

#include "CArchive.h"
#include "CAtomicFile.h"
#include "CEditPageSetup.h"
#include "CException.h"
#include "CFile.h"
#include "CFileDialog.h"
#include "CPrintList.h"
#include "CPrintListDlg.h"
#include "MessageBox.h"
#include "PrintContext.h"

using namespace qs::print;

namespace {

// The header field is 18 bytes, one more than each 17-character version string, so a written
// header always ends in a NUL.
constexpr std::size_t kHeaderSize = 18;
constexpr const char* kHeader1 = "print_id_list 1.0";
constexpr const char* kHeader2 = "print_id_list 2.0";
constexpr const char* kHeader3 = "print_id_list 3.0";

void Tell(const QString& text) { ::AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }

// The file dialogs open in the last folder used, or else in the folder WorkingFile gives for an
// empty name.
QString DialogFolder(const qs::print::PrintContext& context) {
    return context.lastFileFolder.isEmpty() ? context.WorkingFile(QString()) : context.lastFileFolder;
}

}  // namespace

// Reads into a separate CPrintListData, so the list changes only once the whole body has been
// read. It returns FALSE silently when the path is empty or the file cannot be opened.
BOOL CPrintList::readFile(const QString& path) {
    CFile file;
    if (path.isEmpty() || !file.Open(path.toStdString(), CFile::modeRead | CFile::shareDenyNone)) return FALSE;
    CPrintListData read;
    // Starting from a copy of the current data means that whatever the chosen reader leaves
    // untouched keeps the list's present values.
    read.assignData(*this);
    try {
        CArchive ar(&file, CArchive::load, 4096);
        // The extra zeroed byte gives strcmp a terminator even when the file's 18 bytes contain no
        // NUL.
        char header[kHeaderSize + 1] = {};
        ar.ReadExact(header, kHeaderSize);
        if (std::strcmp(header, kHeader1) == 0) {
            read.SerializeVersion1(ar);
        } else if (std::strcmp(header, kHeader2) == 0) {
            read.Serialize(ar);
        } else if (std::strcmp(header, kHeader3) == 0) {
            // Uses the same body reader as version 2, with page setups read at layout version 1
            // for as long as the scope lives.
            PageSetupVersionScope version(1);
            read.Serialize(ar);
        } else {
            // An unknown header abandons the archive and the file before the message, so neither
            // is read or closed further.
            ar.Abort();
            file.Abort();
            ::AfxMessageBox(QStringLiteral("Unable to recognize format of requested file: ") + path, MB_OK);
            return FALSE;
        }
        ar.Close();
    } catch (const CException&) {
        file.Abort();
        // Nothing of a damaged file is taken over.
        Tell(QStringLiteral("The print list file %1 is damaged and could not be read.").arg(path));
        return FALSE;
    }
    // The file was only read, so it is released with Abort on success too.
    file.Abort();
    assignData(read);
    return TRUE;
}

BOOL CPrintList::writeFile(const QString& path) const {
    CAtomicFile file;
    if (path.isEmpty()) {
        Tell(QStringLiteral("The print list has no file name."));
        return FALSE;
    }
    if (!file.Open(QFile::encodeName(path).toStdString())) {
        Tell(QFile::decodeName(QByteArray::fromStdString(file.ErrorMessage())));
        return FALSE;
    }
    try {
        CArchive ar(&file, CArchive::store, 4096);
        char header[kHeaderSize] = {};
        // The rest of the 18-byte field stays zero from the initializer.
        std::memcpy(header, kHeader3, std::strlen(kHeader3));
        ar.Write(header, kHeaderSize);
        // Page setups are written at the kernel's default layout version.
        CPageSetup::SetVersion(0);
        CPrintListData body;
        body.assignData(*this);
        body.Serialize(ar);
        ar.Close();
        // Commit comes after the archive is closed, so buffered bytes are in the file before it
        // takes the target's place.
        file.Commit();
    } catch (const CException& e) {
        file.Abort();
        Tell(QStringLiteral("The print list could not be saved. ") + QFile::decodeName(QByteArray(e.what())));
        return FALSE;
    }
    return TRUE;
}

// Returns an empty string on cancel. A chosen file's folder becomes the context's last folder,
// which DialogFolder offers next time.
QString CPrintList::chooseToOpen() {
    CFileDialog dialog(TRUE, QStringLiteral("lst"), QStringLiteral("*.lst"), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                       QStringLiteral("Print List Files (*.lst)|*.lst||"));
    dialog.setWindowTitle(QStringLiteral("Open Print List file:"));
    dialog.setDirectory(DialogFolder(context()));
    if (dialog.DoModal() != IDOK) return QString();
    const QString path = dialog.GetPathName();
    if (!path.isEmpty()) context().lastFileFolder = QFileInfo(path).absolutePath();
    return path;
}

QString CPrintList::askSavePath() const {
    // Suggests only the base name, so "C:/lists/year end.lst" gives "year end". Unlike
    // chooseToOpen, it does not record the folder.
    const QString initial = m_strName.isEmpty() ? QString() : QFileInfo(m_strName).completeBaseName();
    CFileDialog dialog(FALSE, QStringLiteral("lst"), initial, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                       QStringLiteral("Print List Files (*.lst)|*.lst||"));
    dialog.setWindowTitle(QStringLiteral("Save Print List file:"));
    dialog.setDirectory(DialogFolder(context()));
    if (dialog.DoModal() != IDOK) return QString();
    return dialog.GetPathName();
}

// ---- CFilePrintList -------------------------------------------------------------------

BOOL CFilePrintList::edit() {
    CPrintListDlg dialog(this);
    // TRUE only when the editor ends with IDOK; the editor works on this list directly.
    return dialog.DoModal() == IDOK ? TRUE : FALSE;
}

BOOL CFilePrintList::loadByName(const QString& path) {
    if (!readFile(path)) return FALSE;
    // An unnamed list stays unnamed, so a later save asks for a path.
    if (!m_strName.isEmpty()) m_strName = path;
    return TRUE;
}

BOOL CFilePrintList::open() {
    const QString path = chooseToOpen();
    if (path.isEmpty()) return FALSE;
    return loadByName(path);
}

// An unnamed list asks for a path. A named list is written to its own file and then to the default
// file, only once when the two are the same. A failed write of the named file skips the default
// copy.
BOOL CFilePrintList::save() {
    if (m_strName.isEmpty()) return saveAs();
    if (m_strName == defaultFileName()) return writeFile(m_strName);
    if (!writeFile(m_strName)) return FALSE;
    return writeFile(defaultFileName());
}

BOOL CFilePrintList::saveAs() {
    const QString path = askSavePath();
    if (path.isEmpty()) return FALSE;
    if (!writeFile(path)) return FALSE;
    // The new path is taken only after the write succeeded, so a failed Save As keeps the old
    // name.
    m_strName = path;
    return TRUE;
}

std::unique_ptr<CPrintList> CFilePrintList::clone() const {
    // The copy is built on the same document and context, then takes this list's state by
    // assignment.
    auto copy = std::make_unique<CFilePrintList>(m_pDocument, context());
    *copy = *this;
    return copy;
}
