#pragma once
// The running program as printing sees it: the application's settings and
// modes, its printer choice, its print-field expansion, the projects a batch
// job opens, the status line and the console trace. The file services make
// one and hand it to every print command (FileServices::PrintingContext).
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "CProjectDoc.h"
#include "PrintContext.h"

namespace qs::app {

class FileServices;
class FilesHost;

class ProgramPrintContext : public qs::print::PrintContext {
public:
    explicit ProgramPrintContext(FileServices& files);

    bool IsInteractive() const override;
    int ApplicationMode() const override;
    QString ExpandPrintFields(const QString& text, CPrintInfo* info, CProjectDoc* doc, CFormula* object) override;
    bool PreparePrinter(QPrinter& printer, CProjectDoc* doc, const QString& title) override;
    std::unique_ptr<qs::print::PrintProgress> OpenProgress(const QString& title) override;
    void JobPrinted(int pages, const QString& where) override;
    void PrinterSetup() override;
    void EnableMainWindow(bool enable) override;
    void DefaultPageSetup(CProjectDoc* doc) override;
    CProjectDoc* OpenProjectForBatch(const QString& path, bool& opened) override;
    void CloseBatchProject(CProjectDoc* doc) override;
    bool ChooseProjectFiles(QStringList& paths) override;
    bool CanWriteProjectInfo() const override { return true; }
    bool WriteProjectInfo(CProjectDoc* doc, const QString& path) override;
    std::shared_ptr<void> BeginTrace(const char* text) const override;
    void TraceLine(const std::shared_ptr<void>& scope, const QString& line) const override;

private:
    FileServices& m_files;
    FilesHost& m_host;
    // The main window's focus while a list prints with it disabled.
    QPointer<QWidget> m_mainFocus;
    // Documents a batch run opened, held until the run closes them (or the
    // program ends: they go with the application object, not after it).
    std::vector<std::unique_ptr<CProjectDoc>> m_batchDocuments;
};

}  // namespace qs::app
