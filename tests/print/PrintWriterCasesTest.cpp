// The small files of printing run against the one table of cases of every
// writer (WriterCases.h): a batch print job, a print list file and the
// default page setup ("PageSetup.def" in the working folder). The answer is
// the write's result and the box it shows, which must name the file and the
// cause of a failure.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "CBatchJob.h"
#include "CEditPageSetup.h"
#include "CPrintList.h"
#include "MessageBox.h"
#include "PrintTestSupport.h"
#include "TestEnvironment.h"
#include "WriterCases.h"

namespace {

using namespace qs::test;
using qs::fw::MessageBoxScript;

// Long enough for a tmpfs to be filled part way under the file.
QStringList ManyNames(const char* stem) {
    QStringList names;
    for (int i = 0; i < 600; ++i) names << QStringLiteral("/data/projects/%1-%2.qs5").arg(QLatin1String(stem)).arg(i);
    return names;
}

class BatchJobFile : public WriterCaseTest {
protected:
    WriterRow Row() override {
        WriterRow row;
        row.fileName = "nightly.pjb";
        row.write = [](const std::string& path) {
            MessageBoxScript boxes;
            CBatchJob job;
            job.m_projectFiles = ManyNames("job");
            job.m_printLists = {QStringLiteral("/data/tables.lst")};
            const bool ok = job.Write(QString::fromStdString(path));
            return WriterAnswer{ok, boxes.Texts().join(u'\n').toStdString()};
        };
        return row;
    }
};
QS_WRITER_CASES(BatchJobFile);

class PrintListFile : public WriterCaseTest {
protected:
    WriterRow Row() override {
        WriterRow row;
        row.fileName = "tables.lst";
        row.write = [this](const std::string& path) {
            ResetPrintContext(m_context, QFileInfo(QString::fromStdString(path)).absolutePath().toStdString());
            MessageBoxScript boxes;
            CFilePrintList list(nullptr, m_context);
            for (int i = 0; i < 600; ++i) list.addEntry(101000001 + i, "  1 - Paid Loss, copy " + std::to_string(i));
            const bool ok = list.writeFile(QString::fromStdString(path));
            return WriterAnswer{ok, boxes.Texts().join(u'\n').toStdString()};
        };
        return row;
    }
    TestPrintContext m_context;
};
QS_WRITER_CASES(PrintListFile);

class PageSetupDefaults : public WriterCaseTest {
protected:
    WriterRow Row() override {
        WriterRow row;
        row.fileName = "PageSetup.def";
        // The program names the file; the user never does.
        row.skip = {"NameOf255Bytes", "LongNonLatinName"};
        row.write = [this](const std::string& path) {
            ResetPrintContext(m_context, QFileInfo(QString::fromStdString(path)).absolutePath().toStdString());
            CEditPageSetup setup(m_context);
            setup.m_nScalePercent = 80;
            QString error;
            const bool ok = setup.SaveDefaults(&error);
            return WriterAnswer{ok, error.toStdString()};
        };
        return row;
    }
    TestPrintContext m_context;
};
QS_WRITER_CASES(PageSetupDefaults);

}  // namespace
