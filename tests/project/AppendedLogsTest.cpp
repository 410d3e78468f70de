// Every log a project, its sheets and its factor sets dialog append to leaves a
// name that is no regular file alone: a pipe named as the log is neither
// waited on nor written into, and the command that reports goes on.
#include <gtest/gtest.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "CAddFactorSetsDlg.h"
#include "CFSLib.h"
#include "CPrjSheet.h"
#include "CPrjSheetEnvironment.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "KernelGlobals.h"
#include "MessageBox.h"
#include "TestDocumentServices.h"
#include "TestEnvironment.h"
#include "TestExhibitServices.h"
#include "ViewSettings.h"

namespace {

TEST(AppendedLogs, APipeNamedAsTheLogIsNeitherWaitedOnNorWrittenInto) {
    const std::string dir = qs::test::MakeTempDir("logs");
    const std::string pipe = dir + "/run.log";
    // The log name is a FIFO that no process reads, so every report below has to get past it
    // without waiting on it or writing into it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    QWidget main;
    main.show();  // reports are shown only over a visible main window
    qs::fw::SetMainWindow(&main);
    qs::fw::MessageBoxScript boxes;

    qs::test::TestDocumentServices services;
    // The document services, the project, the exhibit services and, further down, the sheet
    // environment are all pointed at the same pipe, so each route to a log meets it.
    services.logFilePath = [pipe] { return pipe; };
    auto doc = std::make_unique<CProjectDoc>();
    services.Hand(*doc);
    doc->m_bAutoDelete = FALSE;
    doc->GetProject()->SetLogFileName(pipe);
    qs::test::TestExhibitServices exhibits;
    exhibits.logFilePath = pipe;
    qs::views::Settings().fileMode = 0;

    const struct {
        const char* log;
        std::function<void()> report;
    } logs[] = {
        {"the application's log, from a file project", [&] { doc->LogToAnyLog(QStringLiteral("a line")); }},
        {"a database project's own log",
         [&] {
             // In database mode, LogMessage goes to the project's own log. The mode is set back to
             // RM_FILE before the document closes.
             doc->GetProject()->SetMode(RM_DATABASE);
             doc->LogMessage(QStringLiteral("a line"));
         }},
        {"a new project's structure check",
         [&] {
             PrjSheetEnv().interactive = false;
             PrjSheetEnv().logFilePath = QString::fromStdString(pipe);
             NewProjectStructure s;
             s.numExp = 7;
             s.numDev = 7;
             s.calc1 = s.calc2 = GROSS;
             // Seven yearly periods with both calculated layers Gross fail with "Invalid
             // calculated layer!", which makes the non-interactive check write to its log.
             EXPECT_FALSE(CheckProjectStructure(s));
         }},
        {"the factor sets dialog's",
         [&] {
             CAddFactorSetsDlg dialog(exhibits, doc->GetProject(), 1);
             // A library that does not exist makes the load fail, and that failure is what the
             // dialog reports to its log.
             EXPECT_FALSE(dialog.LoadFile(QString::fromStdString(dir + "/no such library.fsl")));
         }},
    };
    for (const auto& log : logs) {
        SCOPED_TRACE(log.log);
        EXPECT_TRUE(qs::test::ReturnsBesidePipes({pipe}, log.report));
    }
    // lstat does not follow links, so this proves the name itself is still the FIFO and was not
    // replaced by a regular file.
    struct stat st {};
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // Every global this test touched is set back to its default so later tests do not inherit the
    // pipe or the main window.
    doc->GetProject()->SetMode(RM_FILE);
    doc->OnCloseDocument();
    PrjSheetEnv() = PrjSheetEnvironment{};
    qs::views::Settings() = qs::views::ViewSettings{};
    qs::fw::SetMainWindow(nullptr);
    // Reports set this process-wide error flag, so it is cleared here.
    gbLogFileContainsError = false;
}

}  // namespace
