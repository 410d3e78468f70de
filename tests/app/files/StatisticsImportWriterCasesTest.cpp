// The statistics import writing its summed project against the table of
// cases every writer meets: the old file byte for byte or the whole new
// project, and a file that cannot be written told as a save, naming the file
// and the cause on a line of its own (a full disk was told as "Unable to open
// file: <path>An error occurred during file load.").
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QStringList>

#include "CWinApp.h"
#include "TestEnvironment.h"
#include "WriterCases.h"
#include "files/StatisticsImportRun.h"
#include "startup/LexigroveLoader.h"

namespace {

class StatisticsImportWriterCases : public qs::test::WriterCaseTest {
protected:
    void SetUp() override {
        const std::string dir = qs::test::MakeTempDir("import");
        m_app.m_pszProfileName = QString::fromStdString(dir + "/qstone5.ini");
        m_app.WriteProfileString("Settings", "System Directory", QString::fromStdString(qs::test::BinDir()));
        ASSERT_TRUE(m_loader.Load(qs::test::BinDir()));
    }

    qs::test::WriterRow Row() override {
        qs::test::WriterRow row;
        row.fileName = "Summed.qs5";
        row.write = [this](const std::string& path) {
            QStringList log;
            qs::app::StatisticsImportHost host;
            host.get = m_loader.GetInstance();
            host.release = m_loader.ReleaseInstance();
            host.startError = m_loader.StartError();
            host.write = [&log](const QString& line) { log << line; };
            host.askConflict = [](const QString&) { return 0; };  // replace it
            qs::app::StatisticsImportChoices c;
            c.companies = {0};
            c.lobs = {0};
            c.folder = QFileInfo(QString::fromStdString(path)).path();
            c.oneFilePerPair = false;
            c.summaryFileName = QFileInfo(QString::fromStdString(path)).fileName();
            c.priorRow = false;
            qs::app::RunStatisticsImport(c, host);
            qs::test::WriterAnswer answer;
            answer.ok = log.contains(QStringLiteral("File saved successfully."));
            if (!answer.ok) {
                // The reason, then the run's line for a file it could not save.
                const int skipped = log.indexOf(QStringLiteral("ERROR: File cannot be saved....file skipped."));
                EXPECT_GT(skipped, 0) << log.join(QLatin1Char('\n')).toStdString();
                if (skipped > 0) answer.message = log[skipped - 1].toStdString();
                EXPECT_TRUE(log.filter(QStringLiteral("Unable to open file")).isEmpty()) << "a save told as a load";
            }
            return answer;
        };
        return row;
    }

    CWinApp m_app{"Quillstone"};
    qs::app::LexigroveLoader m_loader;
};

QS_WRITER_CASES(StatisticsImportWriterCases);

}  // namespace
