/*
 * A test double for the print context, built from std::function slots the test fills in. Each
 * override calls its slot when set, or else returns a neutral answer: interactive, mode 0, text
 * unchanged, null pointers, false, or nothing done. PreparePrinter is the one exception; with no
 * slot it defers to the real PrintContext, so printer setup works as in the base class.
 */
#pragma once
// A print context whose answers a test sets one by one; what it leaves unset
// behaves as the base context (a program with nobody around it).
#include <QPrinter>

#include <functional>
#include <memory>

#include "CPrintList.h"
#include "PrintContext.h"

namespace qs::test {

class TestPrintContext : public qs::print::PrintContext {
public:
    std::function<bool()> isInteractive;
    std::function<int()> applicationMode;
    std::function<QString(const QString&, CPrintInfo*, CProjectDoc*, CFormula*)> expandPrintFields;
    std::function<bool(QPrinter&, CProjectDoc*, const QString&)> preparePrinter;
    std::function<std::unique_ptr<qs::print::PrintProgress>(const QString&)> openProgress;
    std::function<void(int, const QString&)> jobPrinted;
    std::function<void(const QString&)> jobFailed;
    std::function<void()> printerSetup;
    std::function<void(bool)> enableMainWindow;
    std::function<void(CProjectDoc*)> defaultPageSetup;
    std::function<CProjectDoc*(const QString&, bool&)> openProjectForBatch;
    std::function<void(CProjectDoc*)> closeBatchProject;
    std::function<bool(QStringList&)> chooseProjectFiles;
    std::function<std::unique_ptr<CPrintList>(CProjectDoc*)> createEnterprisePrintList;
    std::function<bool(CProjectDoc*, const QString&)> writeProjectInfo;

    // Unset means interactive (true), unlike most other defaults here, which are false or zero.
    bool IsInteractive() const override { return isInteractive ? isInteractive() : true; }
    int ApplicationMode() const override { return applicationMode ? applicationMode() : 0; }
    QString ExpandPrintFields(const QString& text, CPrintInfo* info, CProjectDoc* doc, CFormula* object) override {
        // With no expander the text comes back unchanged, so print fields appear literally in the
        // output.
        return expandPrintFields ? expandPrintFields(text, info, doc, object) : text;
    }
    bool PreparePrinter(QPrinter& printer, CProjectDoc* doc, const QString& title) override {
        // Only this override falls back to the base class instead of to a fixed value.
        return preparePrinter ? preparePrinter(printer, doc, title) : PrintContext::PreparePrinter(printer, doc, title);
    }
    std::unique_ptr<qs::print::PrintProgress> OpenProgress(const QString& title) override {
        // A null progress means none is shown. Code under test must accept a null here.
        return openProgress ? openProgress(title) : nullptr;
    }
    void JobPrinted(int pages, const QString& where) override {
        if (jobPrinted) jobPrinted(pages, where);
    }
    void JobFailed(const QString& why) override {
        if (jobFailed) jobFailed(why);
    }
    void PrinterSetup() override {
        if (printerSetup) printerSetup();
    }
    void EnableMainWindow(bool enable) override {
        if (enableMainWindow) enableMainWindow(enable);
    }
    void DefaultPageSetup(CProjectDoc* doc) override {
        if (defaultPageSetup) defaultPageSetup(doc);
    }
    CProjectDoc* OpenProjectForBatch(const QString& path, bool& opened) override {
        // With no slot nothing is opened: null is returned and opened is left as the caller set
        // it.
        return openProjectForBatch ? openProjectForBatch(path, opened) : nullptr;
    }
    void CloseBatchProject(CProjectDoc* doc) override {
        if (closeBatchProject) closeBatchProject(doc);
    }
    // False when unset, as if the user cancelled the choice and paths stayed unchanged.
    bool ChooseProjectFiles(QStringList& paths) override { return chooseProjectFiles && chooseProjectFiles(paths); }
    std::unique_ptr<CPrintList> CreateEnterprisePrintList(CProjectDoc* doc) override {
        return createEnterprisePrintList ? createEnterprisePrintList(doc) : nullptr;
    }
    // Reports only whether the callback exists, so a caller can tell "cannot write" from "writing
    // failed".
    bool CanWriteProjectInfo() const override { return bool(writeProjectInfo); }
    bool WriteProjectInfo(CProjectDoc* doc, const QString& path) override {
        return writeProjectInfo && writeProjectInfo(doc, path);
    }
};

}  // namespace qs::test
