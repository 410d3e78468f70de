// A termination signal never answers a question for the user. Each row puts
// one question of the program up (its text and its kind of box, or a modal
// dialog) in a probe process of its own, offscreen but shown for real, and
// sends the signal once it is up, as a logout or a closed terminal would:
// the question must come back not answered (Cancel, or No where there is no
// Cancel) whatever its default button, and so must one asked after the
// signal, at once; a bounded wait that runs a loop of its own still runs its
// course, before and after the main loop has ended; the program ends with
// status 0, within a few seconds of the signal (no loop is left for the
// program's last resort to end, which waits kLoopsUnwindMs).
//
// The rows are every question whose Yes or OK deletes, overwrites, removes
// or sends something, each kind of box under SIGTERM and SIGHUP, and the
// questions put up inside another: a chooser over a dialog, Qt's own box
// inside a file chooser.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <ostream>
#include <string>

#include "MessageBox.h"
#include "TestEnvironment.h"

namespace {

constexpr UINT kDialog = 0xFFFFFFFFu;     // a modal dialog, OK its default
constexpr UINT kColour = 0xFFFFFFFEu;     // the chart editor's line colour chooser over it
constexpr UINT kOverwrite = 0xFFFFFFFDu;  // Qt's "already exists" box inside a Save chooser

// From the signal to the program's end, for a program that ends its
// questions itself; the last resort would take over 10 s.
constexpr qint64 kEndsWithinMs = 4000;

struct Question {
    const char* name;
    const char* where;  // the caller that acts on Yes or OK
    const char* text;
    UINT type;
    int signal;
    int notAnswered;
};
void PrintTo(const Question& q, std::ostream* os) { *os << q.name; }

const Question kQuestions[] = {
    // Each kind of box, under a logout's signal and a closed terminal's.
    {"yes_no_term", "SummaryExportSheet.cpp: deletes the list", "Quarter\n\nDelete this Summary Export List? ",
     MB_YESNO | MB_ICONQUESTION, SIGTERM, IDNO},
    {"yes_no_hup", "CEnterprisePrintList.cpp: deletes the print list", "Quarter\n\nDelete this Print List? ",
     MB_YESNO | MB_ICONQUESTION, SIGHUP, IDNO},
    {"yes_no_no_default_term", "CProjectDocPeriods.cpp: clears the selections",
     "Clear all selecteds and method variables?", MB_YESNO | MB_DEFBUTTON2, SIGTERM, IDNO},
    {"yes_no_no_default_hup", "CProjectDocPeriods.cpp: clears the selections",
     "Clear all selecteds and method variables?", MB_YESNO | MB_DEFBUTTON2, SIGHUP, IDNO},
    {"yes_no_cancel_term", "CDocument.cpp: overwrites the file", "Save changes to gen.qs5?", MB_YESNOCANCEL, SIGTERM,
     IDCANCEL},
    {"yes_no_cancel_hup", "CProjectDocTemplates.cpp: overwrites the template",
     "Template [auto] has changed.  Do you want to save it?", MB_YESNOCANCEL, SIGHUP, IDCANCEL},
    {"ok_cancel_term", "CProjectDocPeriods.cpp: removes a period", "This action could result in loss of data\n",
     MB_OKCANCEL, SIGTERM, IDCANCEL},
    {"ok_cancel_hup", "ReplicateTable.cpp: writes a new file", "The file /tmp/a.qs4 will be saved as .QS5",
     MB_OKCANCEL, SIGHUP, IDCANCEL},
    {"dialog_term", "any dialog's OK", "", kDialog, SIGTERM, IDCANCEL},
    {"dialog_hup", "any dialog's OK", "", kDialog, SIGHUP, IDCANCEL},
    {"yes_no_int", "CDFLView.cpp: deletes the factor set", "Continue with deletion?", MB_YESNO | MB_ICONQUESTION,
     SIGINT, IDNO},
    // The other deleting, overwriting, removing and sending questions.
    {"template_overwrite", "CProjectDocTemplates.cpp: overwrites the template",
     "Template [auto] exists. Do you want to overwrite?", MB_YESNO, SIGTERM, IDNO},
    {"export_data_delete", "SummaryExportSheet.cpp: deletes the exported rows",
     "Confirm deletion of [Quarter] export data?", MB_YESNO | MB_ICONQUESTION, SIGTERM, IDNO},
    {"summary_list_replace", "SummaryExportSheet.cpp: replaces the list",
     "A Summary Export List already exists by this name!  \n\n  Replace this Summary Export List?  ",
     MB_YESNO | MB_ICONQUESTION, SIGTERM, IDNO},
    {"print_list_replace", "CEnterprisePrintList.cpp: replaces the print list",
     "A Print List already exists by this name!  \n\n  Replace this Print List?  ", MB_YESNO, SIGTERM, IDNO},
    {"graph_style_overwrite", "CGraphViewStyles.cpp: overwrites the company's style",
     "The graph style \"Blue\" exists. Do you want to overwrite ? ", MB_YESNO | MB_ICONQUESTION, SIGTERM, IDNO},
    {"user_table_delete", "ScriptingExportMethods.cpp: deletes the user table",
     "Are you sure you want to delete the selected user defined table? ", MB_YESNO | MB_ICONQUESTION, SIGTERM, IDNO},
    {"column_to_ultimate", "CMethodView.cpp: overwrites the ultimates", "Drop this whole column into Ultimate?",
     MB_YESNO | MB_ICONQUESTION, SIGTERM, IDNO},
    {"zerofill_replace", "ZeroFill.cpp: replaces another file", "/tmp/b.qs5 exists. Replace it with /tmp/a.qs5?",
     MB_YESNO | MB_ICONQUESTION, SIGTERM, IDNO},
    {"save_as_qs5", "CProjectDoc.cpp: saves to a new file", "This file will be saved to a new file. Continue?",
     MB_OKCANCEL, SIGTERM, IDCANCEL},
    {"profile_data_save", "CProjectDocProfileData.cpp: writes the profile's data",
     "Data for profile [/Auto/East] has changed. Do you want to save it?", MB_YESNOCANCEL | MB_SETFOREGROUND, SIGHUP,
     IDCANCEL},
    // A question inside a question: both end, the inner one first.
    {"colour_chooser_term", "ChartEditDialog.cpp: restyles the series", "", kColour, SIGTERM, IDCANCEL},
    {"colour_chooser_hup", "ChartEditDialog.cpp: restyles the series", "", kColour, SIGHUP, IDCANCEL},
    {"qt_overwrite_box_term", "CFileDialog.cpp: a Save As over a file", "", kOverwrite, SIGTERM, IDCANCEL},
    {"qt_overwrite_box_hup", "CFileDialog.cpp: a print list's file over a file", "", kOverwrite, SIGHUP, IDCANCEL},
};

QString ProbeMode(UINT type) {
    switch (type) {
    case kDialog: return QStringLiteral("dialog");
    case kColour: return QStringLiteral("colour");
    case kOverwrite: return QStringLiteral("overwrite");
    default: return QString::number(type);
    }
}

// The number after a word of the probe's output, -1 when it did not say it.
long long Said(const QString& output, const QString& word) {
    const QRegularExpression line(QStringLiteral("^%1 (-?\\d+)$").arg(word), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(output);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

class QuestionUnderSignal : public ::testing::TestWithParam<Question> {};

TEST_P(QuestionUnderSignal, IsNotAnsweredAndTheEndWaitsItsWaits) {
    const Question& q = GetParam();
    SCOPED_TRACE(q.where);
    // The file a Save chooser is pressed on: it must be left as it was.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath(QStringLiteral("gen.qs5"));
    const QByteArray before("the project as it was");
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
    }
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(env);
    probe.start(QString::fromStdString(qs::test::BinDir() + "/qs_question_signal_probe"),
                {ProbeMode(q.type), q.type == kOverwrite ? existing : QString::fromUtf8(q.text)});
    ASSERT_TRUE(probe.waitForStarted(10000));
    QString output;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            output += QString::fromUtf8(probe.readAllStandardOutput());
            return output.contains(QStringLiteral("up\n")) || probe.state() == QProcess::NotRunning;
        },
        30000))
        << output.toStdString();
    ASSERT_EQ(probe.state(), QProcess::Running) << output.toStdString();
    // The question is still open, not answered before the signal.
    ASSERT_FALSE(output.contains(QStringLiteral("answer "))) << output.toStdString();
    // The person has not answered; the question is up a moment before the signal.
    QTest::qWait(100);
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(pid_t(probe.processId()), q.signal);
    ASSERT_TRUE(probe.waitForFinished(30000));
    const qint64 ended = sinceSignal.elapsed();
    output += QString::fromUtf8(probe.readAllStandardOutput());
    const std::string all = output.toStdString() + probe.readAllStandardError().toStdString();

    EXPECT_EQ(Said(output, "answer"), q.notAnswered) << all;
    EXPECT_EQ(Said(output, "again"), IDNO) << all;  // a Yes/No asked after the signal, Yes its default
    EXPECT_GE(Said(output, "waited"), 250) << all;  // a bounded wait inside the main loop ...
    EXPECT_GE(Said(output, "after"), 250) << all;   // ... and after it ended
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << all;
    EXPECT_EQ(probe.exitCode(), 0) << all;
    EXPECT_LE(ended, kEndsWithinMs) << all;
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// Signals come faster than the program takes them in (a held Ctrl+C while it
// is busy, a kill in a loop): the handler never waits for the program, which
// still ends once, with status 0.
TEST(QuitOnSignals, ManySignalsBeforeTheProgramLooksNeverBlockTheHandler) {
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(env);
    probe.start(QString::fromStdString(qs::test::BinDir() + "/qs_question_signal_probe"), {QStringLiteral("flood")});
    ASSERT_TRUE(probe.waitForStarted(10000));
    const bool ended = probe.waitForFinished(15000);
    if (!ended) {
        probe.kill();
        probe.waitForFinished(10000);
    }
    const std::string all = probe.readAllStandardOutput().toStdString() + probe.readAllStandardError().toStdString();
    ASSERT_TRUE(ended) << "hung in the signal handler: " << all;
    EXPECT_NE(all.find("flooded"), std::string::npos) << all;
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << all;
    EXPECT_EQ(probe.exitCode(), 0) << all;
}

INSTANTIATE_TEST_SUITE_P(Questions, QuestionUnderSignal, ::testing::ValuesIn(kQuestions),
                         [](const ::testing::TestParamInfo<Question>& info) { return std::string(info.param.name); });

}  // namespace
