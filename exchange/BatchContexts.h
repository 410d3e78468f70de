#pragma once
// The four kinds of batch object, one per outside format.
//   CLotusBatchContext          Lotus 1-2-3 worksheets (.wk1)
//   CEnhancedAsciiBatchContext  enhanced ASCII files (.dat), several
//                               projects per file
//   CAsciiBatchContext          fixed-width ASCII records (.asc) laid out
//                               by "ascrec.dat"
//   CConvertPC5BatchContext     predecessor exhibit files (.pc5), import only
// Each embeds the option dialogs of its format; their members are the
// options of the run.
#include <QString>

#include <cstdint>
#include <vector>

#include "CBatchContext.h"
#include "CProject.h"
#include "ExchangeOptionDialogs.h"

class CFile;

class CLotusBatchContext : public CBatchContext {
public:
    explicit CLotusBatchContext(qs::exchange::BatchHost& host);
    QString GetExtension() const override { return QStringLiteral(".wk1"); }
    QString GetFilter() const override;
    BOOL GetImportOptions() override;
    BOOL ChooseFiles() override;
    BOOL GetExportOptions(CProjectDoc* active) override;
    QSSTATUS ImportFile(CProject& project, const QString& source, int add) override;
    QSSTATUS ExportFile(CProject& project, const QString& target) override;
    QStringList ExportNotes(CProject& project, QSSTATUS status) const override;

    CImportLotusDlg m_importDlg;
    CExportLotusDlg m_exportDlg;

private:
    ExportNameCuts m_nameCuts;  // of the last ExportFile
};

class CEnhancedAsciiBatchContext : public CBatchContext {
public:
    explicit CEnhancedAsciiBatchContext(qs::exchange::BatchHost& host);
    QString GetExtension() const override { return QStringLiteral(".dat"); }
    QString GetFilter() const override;
    BOOL GetImportOptions() override;
    BOOL ChooseFiles() override;
    BOOL GetExportOptions(CProjectDoc* active) override;
    // Writes the project into a file of its own, between the header and
    // footer padding; 0 on success.
    QSSTATUS ExportFile(CProject& project, const QString& target) override;
    QStringList ExportNotes(CProject& project, QSSTATUS status) const override;
    int ExportAllToOneFile() override { return BatchExportEnhancedAscii(); }
    // Every chosen project into one file the user names.
    int BatchExportEnhancedAscii();

    CImportEnhancedAsciiDlg m_importDlg;
    CExportEnhancedAsciiDlg m_exportDlg;

protected:
    int EnhancedAsciiClearSelecteds() const override { return m_importDlg.m_bClearSelecteds; }
    int EnhancedAsciiHeaderLength() const override { return m_importDlg.m_nHeaderLength; }
    int EnhancedAsciiFooterLength() const override { return m_importDlg.m_nFooterLength; }

private:
    ExportNameCuts m_nameCuts;  // of the last ExportFile
};

class CAsciiBatchContext : public CBatchContext {
public:
    explicit CAsciiBatchContext(qs::exchange::BatchHost& host);
    QString GetExtension() const override { return QStringLiteral(".asc"); }
    QString GetFilter() const override;
    BOOL GetImportOptions() override;
    BOOL ChooseFiles() override;
    BOOL GetExportOptions(CProjectDoc* active) override;
    QSSTATUS ImportFile(CProject& project, const QString& source, int add) override;
    QSSTATUS ExportFile(CProject& project, const QString& target) override;
    QStringList ExportNotes(CProject& project, QSSTATUS status) const override;

    CImportAsciiDlg m_importDlg;
    CExportAsciiDlg m_exportDlg;

private:
    AsciiExportReport m_report;
};

class CConvertPC5BatchContext : public CBatchContext {
public:
    explicit CConvertPC5BatchContext(qs::exchange::BatchHost& host) : CBatchContext(host) {}
    QString GetExtension() const override { return QStringLiteral(".pc5"); }
    QString GetFilter() const override;
    BOOL GetImportOptions() override;
    BOOL ChooseFiles() override;
    QSSTATUS ImportFile(CProject& project, const QString& source, int add) override;
    BOOL CanAddToExisting() const override { return FALSE; }
    // Converts one predecessor file into the project; 1 when it is none.
    QSSTATUS ConvertPC5File(CProject& project, const QString& path);
};

namespace qs::exchange {

// The projects of an enhanced ASCII file, as a scan of its lines finds them:
// a line whose characters 8 and 9 are both '0' starts one.
struct DatProject {
    QString field;         // the name field (columns 10-17, up to a blank), as UTF-8
    QString name;          // the name of its target: the field, made a file name (qs::FileStemOf)
    bool longName = false; // the full name is longer than the field
    std::uint64_t start = 0;
    std::uint64_t end = 0;  // the next project's start, or the end of the file
};

struct DatScan {
    std::vector<DatProject> projects;
    // Project lines that cannot be imported (no name), each with the reason.
    QStringList refused;
    // The version of the file scanned: its projects are imported from it,
    // for a colleague's save of the file since moves their bytes.
    std::vector<std::uint8_t> content;
};

// False with the reason when the file cannot be read. The first
// headerLength bytes and the last footerLength are the file's header and
// footer: a file shorter than both, or whose first record after its header
// is no project record (a file of another kind, refused before it is read
// whole), holds no project and gives the reason in refused.
bool ScanEnhancedAsciiFile(const QString& path, DatScan& scan, QString* error, std::uint64_t headerLength = 0,
                           std::uint64_t footerLength = 0);

// The status window's notes on names an export cut to fit its format: one
// per name, saying what it is, the name and what the file holds of it.
// format: kFormatLotus or kFormatEnhancedAscii.
QStringList NameCutNotes(const ExportNameCuts& cuts, int format);

}  // namespace qs::exchange
