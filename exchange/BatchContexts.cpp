/*
 * Runs batch imports and exports for Lotus worksheets, fixed-width ASCII and predecessor files.
 * Each batch object gathers the run's options through its embedded dialogs and lets the user
 * choose files. It then hands each file to the project's kernel import or export call with those
 * options. After each call it keeps what went wrong (the read or write failure text, the names it
 * cut, the ASCII export report), so that ExportNotes, called with the same status, can turn them
 * into status window lines. GetImportOptions or GetExportOptions must run before the file calls,
 * because those calls read the dialogs' members.
 */
#include "BatchContexts.h"

#include <QFileInfo>

#include <cstring>

#include "CFile.h"
#include "CExhibit.h"
#include "CProject.h"
#include "KernelIds.h"
#include "ProjectExchange.h"
#include "CProjectDoc.h"
#include "CException.h"
#include "ExchangeStatus.h"
#include "MessageBox.h"
#include "NameText.h"

namespace {

// A null active document gives an empty title, so the export dialog names no project.
QString ActiveTitle(CProjectDoc* active) { return active ? active->GetTitle() : QString(); }

// Why the kernel's last export could not write its file, naming the file.
QString WriteFailureText() { return QFile::decodeName(QByteArray::fromStdString(qsexchange::LastWriteFailure())); }
// Why its last import could not read its file, naming the file; or what in
// the file it refused, where the kernel says more than its status.
QString ReadFailureText(QSSTATUS status) {
    // An I/O status means the file itself could not be read, and the kernel's text names it;
    // decodeName turns its bytes into a QString the way file names are encoded.
    if (status == qsexchange::kExIo) return QFile::decodeName(QByteArray::fromStdString(qsexchange::LastReadFailure()));
    // Any other failure takes the kernel's account of what it refused, and success gives an empty
    // text, so no message from an earlier file outlives a later call.
    return status != 0 ? QString::fromStdString(qsexchange::LastImportProblem()) : QString();
}

// True when an exhibit of the project holds a selected factor.
bool HasSelectedFactors(CProject& project) {
    QSID id = 0;
    std::string name;
    const int category = qsk::kCatExhibit;
    // Walks every exhibit the project lists and, for each one, layers 1 to kLayerCount; a layer
    // with no exhibit or no selected-factor object is skipped, and the first value found ends the
    // search.
    for (QSSTATUS st = project.GetFirst(category, id, name); st == 0; st = project.GetNext(category, id, name))
        for (unsigned short layer = 1; layer <= kLayerCount; ++layer) {
            auto* exhibit = dynamic_cast<CExhibit*>(project.FindObject(id, layer));
            CDataObject* sdf = nullptr;
            if (exhibit != nullptr && exhibit->GetSDFObject(sdf) == 0 && sdf != nullptr && sdf->HasAnyValue())
                return true;
        }
    return false;
}

// Notes are kept short: the status window does not wrap its lines.
const char* const kSelectionsNotCarried =
    "Note: the file holds no selected development factors\r\n\t(this format has no place for them).";

}  // namespace

// ---------------------------------------------------------------- Lotus

CLotusBatchContext::CLotusBatchContext(qs::exchange::BatchHost& host)
    : CBatchContext(host), m_importDlg(host.mainWindow), m_exportDlg(host.mainWindow) {}

QString CLotusBatchContext::GetFilter() const {
    return QStringLiteral("Lotus 1-2-3 Files (*.wk1)|*.wk1|All Files (*.*)|*.*||");
}

// The options stay in the dialog's members for ImportFile to read; any result but OK cancels the
// run.
BOOL CLotusBatchContext::GetImportOptions() { return m_importDlg.DoModal() == IDOK; }

BOOL CLotusBatchContext::ChooseFiles() {
    return RunFileDialog(QStringLiteral("Import from Lotus 1-2-3 Files"), QStringLiteral("Import"),
                         QStringLiteral("wk1"), GetFilter());
}

BOOL CLotusBatchContext::GetExportOptions(CProjectDoc* active) {
    m_exportDlg.m_strActiveName = ActiveTitle(active);
    // On Cancel, m_bBatchMode and m_nFormat keep their earlier values.
    if (m_exportDlg.DoModal() != IDOK) return FALSE;
    m_bBatchMode = m_exportDlg.m_nMode;
    m_nFormat = kFormatLotus;
    return TRUE;
}

QSSTATUS CLotusBatchContext::ImportFile(CProject& project, const QString& source, int add) {
    const QSSTATUS status =
        project.ImportWK1(source.toStdString(), m_importDlg.m_bCumulative, add, m_importDlg.m_bClearSelecteds);
    // Set after every import, so a successful file clears the text left by a failed one.
    m_readFailure = ReadFailureText(status);
    return status;
}

QSSTATUS CLotusBatchContext::ExportFile(CProject& project, const QString& target) {
    // Cleared first, so that the notes describe only this file's cut names and none from an
    // earlier file of the same run.
    m_nameCuts.clear();
    // The target goes through encodeName, the platform's file-name encoding, before it reaches the
    // kernel.
    const QSSTATUS status = project.ExportWK1(QFile::encodeName(target).toStdString(), m_exportDlg.m_bCumulative,
                                              m_exportDlg.m_bUsePC5Format, &m_nameCuts);
    // Only an I/O failure reads the kernel's write-failure text; other statuses leave
    // m_writeFailure as it was.
    if (status == qsexchange::kExIo) m_writeFailure = WriteFailureText();
    return status;
}

QStringList CLotusBatchContext::ExportNotes(CProject& project, QSSTATUS status) const {
    // A failed export gets no notes from this object.
    if (status != 0) return {};
    QStringList notes = qs::exchange::NameCutNotes(m_nameCuts, kFormatLotus);
    // Only the predecessor's form of the sheet has rows for selections.
    if (!m_exportDlg.m_bUsePC5Format && HasSelectedFactors(project))
        notes << QStringLiteral("Note: the file holds no selected development factors\r\n\t(Lotus sheets carry them "
                                "with \"Use PC5 Format\").");
    return notes;
}

// ---------------------------------------------------------------- names cut

QStringList qs::exchange::NameCutNotes(const ExportNameCuts& cuts, int format) {
    // Gives one note per cut name, worded by format. For example, a Lotus name of 20 bytes written
    // as 15 reads "(20 bytes) ... its first 15 bytes".
    QStringList notes;
    for (const ExportNameCut& cut : cuts) {
        const QString what = QString::fromStdString(cut.what), name = QString::fromStdString(cut.name),
                      written = QString::fromStdString(cut.written);
        // Enhanced ASCII notes also give the file name an import would make from the written
        // field, through qs::FileStemOf.
        if (format == CBatchContext::kFormatEnhancedAscii)
            notes << QStringLiteral("Note: %1 \"%2\" is longer than the 8-byte name field;\r\n\tthe field holds "
                                    "\"%3\", and an import names the project's file \"%4.qs5\".")
                         .arg(what, name, written, QString::fromStdString(qs::FileStemOf(cut.written)));
        else
            notes << QStringLiteral("Note: %1 \"%2\" (%3 bytes) is longer than a Lotus label;\r\n\tthe file "
                                    "holds its first %4 bytes: \"%5\".")
                         .arg(what, name, QString::number(cut.name.size()), QString::number(cut.written.size()),
                              written);
    }
    return notes;
}

// ---------------------------------------------------------------- ASCII

CAsciiBatchContext::CAsciiBatchContext(qs::exchange::BatchHost& host)
    : CBatchContext(host), m_importDlg(host.workingDirectory, host.mainWindow),
      m_exportDlg(host.workingDirectory, host.mainWindow) {}

QString CAsciiBatchContext::GetFilter() const { return QStringLiteral("ASCII Files (*.asc)|*.asc|All Files (*.*)|*.*||"); }

namespace {
// A damaged record layout file is not replaced by the defaults behind the
// user's back: the run stops, naming the file and what is wrong, until a
// layout is set under "Record Structure".
BOOL LayoutUsable(const CAsciiRecordStructureDlg& layout) {
    // The dialog's problem text is empty unless loading the layout file failed, and choosing OK in
    // the dialog clears it.
    if (layout.LayoutProblem().isEmpty()) return TRUE;
    AfxMessageBox(layout.LayoutProblem() +
                      QStringLiteral(" Set the record structure under \"Record Structure\" and choose OK there to "
                                     "replace the file."),
                  MB_ICONEXCLAMATION);
    return FALSE;
}
}  // namespace

BOOL CAsciiBatchContext::GetImportOptions() {
    // DoModal runs first, so Cancel ends the run without a message; OK while the layout is damaged
    // shows the message and also ends the run.
    return m_importDlg.DoModal() == IDOK && LayoutUsable(m_importDlg.m_recordDlg);
}

BOOL CAsciiBatchContext::ChooseFiles() {
    return RunFileDialog(QStringLiteral("Import from ASCII Files"), QStringLiteral("Import"), QStringLiteral("asc"),
                         GetFilter());
}

BOOL CAsciiBatchContext::GetExportOptions(CProjectDoc* active) {
    m_exportDlg.m_strActiveName = ActiveTitle(active);
    // Both the dialog and the layout check must pass before the batch mode and format are set.
    if (m_exportDlg.DoModal() != IDOK || !LayoutUsable(m_exportDlg.m_recordDlg)) return FALSE;
    m_bBatchMode = m_exportDlg.m_nMode;
    m_nFormat = kFormatAscii;
    return TRUE;
}

QSSTATUS CAsciiBatchContext::ImportFile(CProject& project, const QString& source, int add) {
    const CAsciiRecordStructureDlg& layout = m_importDlg.m_recordDlg;
    // The dialog's layer is passed plus one, since the project's layers are counted from 1 (see
    // HasSelectedFactors).
    const QSSTATUS status =
        project.ImportAscii(source.toStdString(), m_importDlg.m_nLayer + 1, m_importDlg.m_bCumulative,
                            layout.m_arrHeaderWidths, layout.m_arrDataWidths, add, m_importDlg.m_bClearSelecteds);
    m_readFailure = ReadFailureText(status);
    return status;
}

QSSTATUS CAsciiBatchContext::ExportFile(CProject& project, const QString& target) {
    const CAsciiRecordStructureDlg& layout = m_exportDlg.m_recordDlg;
    const QSSTATUS status = project.ExportAscii(QFile::encodeName(target).toStdString(), m_exportDlg.m_nLayer + 1,
                                                m_exportDlg.m_bCumulative, layout.m_arrHeaderWidths,
                                                layout.m_arrDataWidths, &m_report);
    if (status == qsexchange::kExIo) m_writeFailure = WriteFailureText();
    return status;
}

QStringList CAsciiBatchContext::ExportNotes(CProject& project, QSSTATUS status) const {
    using qs::exchange::AsciiRecordLayout;
    // A value too wide for a field gets one message naming that field; an overflow with no field
    // index falls through to the empty result below.
    if (status == qsexchange::kExOverflow && m_report.field >= 0) {
        // The report's field index selects the same position in the width lists and in the spec
        // tables, because both hold the fields in order, header 1 to 17 and data 1 to 11.
        const std::uint8_t width = m_report.inHeader
                                       ? m_exportDlg.m_recordDlg.m_arrHeaderWidths.GetAt(m_report.field)
                                       : m_exportDlg.m_recordDlg.m_arrDataWidths.GetAt(m_report.field);
        const char* field = m_report.inHeader ? AsciiRecordLayout::kHeaderSpecs[std::size_t(m_report.field)].label
                                              : AsciiRecordLayout::kDataSpecs[std::size_t(m_report.field)].label;
        return {QStringLiteral("The %1 field \"%2\" (%3 characters)\r\n\tis too narrow for %4: widen it under "
                               "\"Record Structure\".")
                    .arg(m_report.inHeader ? QStringLiteral("header") : QStringLiteral("data"), QString::fromLatin1(field))
                    .arg(width)
                    .arg(QString::fromStdString(m_report.value))};
    }
    // Every other failure gets no notes.
    if (status != 0) return {};
    QStringList notes;
    if (m_report.shortened > 0)
        notes << QStringLiteral("Note: %1 value(s) were rounded to fit the \"Data\" field;\r\n\twiden it to keep "
                                "every digit.")
                     .arg(m_report.shortened);
    if (HasSelectedFactors(project)) notes << QString::fromLatin1(kSelectionsNotCarried);
    // For example, evalExtra 3 gives "evaluated 3 months past its newest period"; 0 or less adds
    // nothing.
    if (const int extra = project.GetStructure().evalExtra; extra > 0)
        notes << QStringLiteral("Note: the file does not record that the project is evaluated %1 months past its\r\n\t"
                                "newest period (this format has no place for it): its values past that\r\n\tperiod "
                                "import only into a project evaluated as far.")
                     .arg(extra);
    return notes;
}

// ---------------------------------------------------------------- predecessor

QString CConvertPC5BatchContext::GetFilter() const {
    return QStringLiteral("PLATECRAFT5 Files (*.pc5)|*.pc5|All Files (*.*)|*.*||");
}

BOOL CConvertPC5BatchContext::GetImportOptions() {
    // Without a conversion options hook the run goes ahead; with one, only its OK continues.
    return m_host.conversionOptions ? (m_host.conversionOptions() ? TRUE : FALSE) : TRUE;
}

BOOL CConvertPC5BatchContext::ChooseFiles() {
    return RunFileDialog(QStringLiteral("Convert PC5 Files"), QStringLiteral("Convert"), QStringLiteral("pc5"),
                         QStringLiteral("PLATECRAFT5 Files (*.pc5)|*.pc5||"));
}

QSSTATUS CConvertPC5BatchContext::ImportFile(CProject& project, const QString& source, int) {
    return ConvertPC5File(project, source);
}

QSSTATUS CConvertPC5BatchContext::ConvertPC5File(CProject& project, const QString& path) {
    CFile file;
    int error = 0;
    // A file that cannot be opened is reported at once with its error text, and 1 counts it as
    // failed.
    if (!file.Open(path.toStdString(), CFile::modeRead | CFile::shareDenyNone, &error)) {
        qs::exchange::ShowFileError(path, QString::fromStdString(FileErrorText(error)));
        return 1;
    }
    char signature[4] = {};
    // The first four bytes must be the signature; ImportPC5 then reads on from the file's current
    // position, just past them.
    if (file.Read(signature, 4) == 4 && std::memcmp(signature, "05.3", 4) == 0) return project.ImportPC5(file);
    // A short read or another signature is logged to the status window rather than shown in a
    // message box.
    Log(QStringLiteral("\r\n ") + path + QStringLiteral(" is not an PLATECRAFT5 file."));
    return 1;
}
