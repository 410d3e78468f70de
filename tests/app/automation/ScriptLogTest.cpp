// The logs a script names: a name that is no regular file (a pipe, a device
// reached through a link) is refused at once, never waited on or written
// into, and the refusal names the file and why; the pipe stays a pipe.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "TestEnvironment.h"
#include "automation/ImportAutomationLog.h"
#include "automation/ScriptLog.h"

namespace {

TEST(ScriptLogs, ANameThatIsNoRegularFileIsRefusedAtOnceWithWhy) {
    const std::string dir = qs::test::MakeTempDir("logs");
    const std::string pipe = dir + "/script.log", device = dir + "/device.log";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", device.c_str()), 0);
    using Append = std::function<bool(const std::string&, QString*)>;
    const struct {
        const char* log;
        Append append;
    } logs[] = {
        {"script log, named", [](const std::string& p, QString* why) {
             return qs::app::PrepareScriptLog(QString::fromStdString(p), why);
         }},
        {"script log", [](const std::string& p, QString* why) {
             return qs::app::AppendScriptLog(p, QStringLiteral("a line"), 1, why);
         }},
        {"import automation log", [](const std::string& p, QString* why) {
             return qs::app::AppendScriptLogLine(p, QStringLiteral("a line"), why);
         }},
    };
    for (const auto& log : logs)
        for (const std::string& name : {pipe, device}) {
            SCOPED_TRACE(std::string(log.log) + " at " + name);
            bool appended = true;
            QString why;
            EXPECT_TRUE(qs::test::ReturnsBesidePipes({pipe}, [&] { appended = log.append(name, &why); }));
            EXPECT_FALSE(appended);
            EXPECT_EQ(why.toStdString(), "Could not write " + name + ": it is not a regular file.");
        }
    struct stat st {};
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
