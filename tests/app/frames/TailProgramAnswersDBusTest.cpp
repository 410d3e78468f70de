// The tail program's answer arrives whenever its user presses a button there:
// also while this program shows a box or a dialog over the exhibit's window.
// For each of them (TailProgramFixture.h has crx started for real), the
// person in crx presses Apply and OK, or Cancel, while it is up; the window
// under it still stands when it closes, its answer then acts on the window
// and the exhibit as they are, and the exhibit holds the applied curve once
// (or none after Cancel) in one window.
#include <gtest/gtest.h>

#include <QDir>
#include <QMdiSubWindow>
#include <QPlainTextEdit>

#include <functional>
#include <string>
#include <tuple>

#include "CDataObject.h"
#include "CEditCellNoteDlg.h"
#include "CExhibit.h"
#include "CExhibitPropertySheet.h"
#include "CFileDialog.h"
#include "CMDIChildWnd.h"
#include "ModalScript.h"
#include "QsCommandIds.h"
#include "TailProgramFixture.h"

namespace {

using qs::fw::MessageBoxRecord;
using qs::fw::MessageBoxScript;
using qs::fw::ModalScript;

enum class Answer { ApplyOk, Cancel };

void PrintTo(Answer answer, std::ostream* out) { *out << (answer == Answer::ApplyOk ? "Apply and OK" : "Cancel"); }

class TailProgramAnswers;
using Meanwhile = std::function<void()>;

struct BoxCase {
    const char* name;
    // Opens the box or dialog in the main window; meanwhile runs while it is
    // up, before the box's own answer is given.
    std::function<void(TailProgramAnswers&, const Meanwhile&)> open;
    // What the box's answer did, seen in the window as it now stands.
    std::function<void(TailProgramAnswers&)> check;
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class TailProgramAnswers : public qs::test::TailProgramTest,
                           public ::testing::WithParamInterface<std::tuple<BoxCase, Answer>> {
public:
    QString Folder() const { return QString::fromStdString(root); }
    // A command as the menu sends it: to the window in front, then its
    // project, then the program.
    void Command(UINT id) { Main()->SendMessage(WM_COMMAND, id, 0); }
    CDataObject* Selected() const {
        CDataObject* sdf = nullptr;
        CExhibitView* view = ExhibitView();
        if (view != nullptr && view->GetExhibit() != nullptr) view->GetExhibit()->GetSDFObject(sdf);
        return sdf;
    }

    void TheTailProgramAnswersMeanwhile() {
        if (std::get<1>(GetParam()) == Answer::ApplyOk) ActWhileABoxIsUp({"apply", 0b001});
        else ActWhileABoxIsUp({"cancel"});
        ++m_answeredWhileUp;
    }

    int m_answeredWhileUp = 0;
    // The factors of the row a case dropped into the Selected factors.
    QStringList m_dropped;
};

// ---- the boxes and dialogs

// A box with the text: the answer arrives while it is up; then answer.
void AnswerTheBox(MessageBoxScript& boxes, const QString& text, int answer, const Meanwhile& meanwhile) {
    boxes.SetResponder([=](const MessageBoxRecord& r) {
        if (r.text != text) return r.defaultAnswer;
        meanwhile();
        return answer;
    });
}

// The next dialog: the answer arrives while it is up; then OK or Cancel.
void AnswerTheDialog(ModalScript& dialogs, bool ok, const Meanwhile& meanwhile) {
    dialogs.Then([=](QDialog& d) {
        meanwhile();
        if (ok) d.accept();
        else d.reject();
    });
}

// The row of a statistic above the Selected factors that holds factors.
int StatisticRow(CExhibitView& view) {
    for (int row = view.GetFirstSelectedRow() - 1; row > 1; --row) {
        QString label, factor;
        view.GetCtrl()->GetText(row, 1, label);
        view.GetCtrl()->GetText(row, 2, factor);
        bool number = false;
        factor.toDouble(&number);
        if (number && !label.startsWith(QStringLiteral("Slope")) && !label.startsWith(QStringLiteral("Y Int")) &&
            !label.startsWith(QStringLiteral("R squ")))
            return row;
    }
    return -1;
}

QStringList RowTexts(CExhibitView& view, int row) {
    QStringList texts;
    for (int col = 2; col <= 5; ++col) {
        QString text;
        view.GetCtrl()->GetText(row, col, text);
        texts << text;
    }
    return texts;
}

// The files the print left beside the project (the file dialog offers its
// name), hidden ones included.
QStringList PdfFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*sample.pdf*")}, QDir::Files | QDir::Hidden);
}

const BoxCase kBoxes[] = {
    // The exhibit's X: the box says to close the tail program first; the
    // person does, and then presses OK. The window stays, refitted.
    {"ExhibitCloseBox",
     [](TailProgramAnswers& t, const Meanwhile& meanwhile) {
         MessageBoxScript boxes;
         AnswerTheBox(boxes, QString::fromLatin1(CExhibitView::kTailOpenOnClose), IDOK, meanwhile);
         auto* frame = dynamic_cast<CMDIChildWnd*>(t.ExhibitView()->GetParentFrame());
         ASSERT_NE(frame, nullptr);
         frame->GetSubWindow()->close();
         EXPECT_EQ(boxes.Count(), 1u) << boxes.Texts().join('|').toStdString();
     },
     nullptr},
    // A statistic's row dropped into the Selected factors: Yes writes it
    // into the exhibit as it then stands.
    {"DropRowQuestion",
     [](TailProgramAnswers& t, const Meanwhile& meanwhile) {
         CExhibitView* view = t.ExhibitView();
         const int row = StatisticRow(*view);
         ASSERT_GT(row, 0);
         t.m_dropped = RowTexts(*view, row);
         MessageBoxScript boxes;
         AnswerTheBox(boxes, QStringLiteral("Drop this whole row into Selected factors? \n"), IDYES, meanwhile);
         view->GetGrid()->OnHeadingDblClick(row, 0);
     },
     [](TailProgramAnswers& t) {
         CExhibitView* view = t.ExhibitView();
         EXPECT_EQ(RowTexts(*view, view->GetFirstSelectedRow()), t.m_dropped);
     }},
    {"CellNoteDialog",
     [](TailProgramAnswers& t, const Meanwhile& meanwhile) {
         CExhibitView* view = t.ExhibitView();
         view->GetCtrl()->SetActiveCell(view->GetFirstSelectedRow(), 2);
         ModalScript dialogs;
         dialogs.Then<CEditCellNoteDlg>([=](CEditCellNoteDlg& d) {
             meanwhile();
             d.NoteEdit()->setPlainText(QStringLiteral("Checked with the broker"));
             d.OnOK();
         });
         view->OnEditCellNote();
         EXPECT_TRUE(dialogs.AllHandled());
     },
     [](TailProgramAnswers& t) {
         std::string note;
         ASSERT_NE(t.Selected(), nullptr);
         t.Selected()->GetNoteInCell(0, 0, note);
         EXPECT_EQ(note, "Checked with the broker");
     }},
    // File > Print Active Table's file dialog: Save prints the exhibit as its
    // window then shows it and leaves no temporary; Escape prints nothing.
    {"PrintFileDialogSave",
     [](TailProgramAnswers& t, const Meanwhile& meanwhile) {
         ModalScript dialogs;
         AnswerTheDialog(dialogs, true, meanwhile);
         MessageBoxScript boxes;
         t.Command(qs::cmd::kPrintActiveTable);
         EXPECT_EQ(dialogs.Dialogs().size(), 1u);
         EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().join('|').toStdString();
     },
     [](TailProgramAnswers& t) { EXPECT_EQ(PdfFiles(t.Folder()), QStringList{QStringLiteral("sample.pdf")}); }},
    {"PrintFileDialogEscape",
     [](TailProgramAnswers& t, const Meanwhile& meanwhile) {
         ModalScript dialogs;
         AnswerTheDialog(dialogs, false, meanwhile);
         t.Command(qs::cmd::kPrintActiveTable);
         EXPECT_EQ(dialogs.Dialogs().size(), 1u);
     },
     [](TailProgramAnswers& t) { EXPECT_TRUE(PdfFiles(t.Folder()).isEmpty()); }},
    // The exhibit's other modal dialogs, each opened and left with OK or
    // Cancel while the answer arrives.
    {"ExhibitOptionsOk",
     [](TailProgramAnswers& t, const Meanwhile& meanwhile) {
         ModalScript dialogs;
         dialogs.Then<CExhibitPropertySheet>([=](CExhibitPropertySheet& sheet) {
             meanwhile();
             EXPECT_TRUE(sheet.PressButton(PSBTN_OK));
         });
         t.Command(qs::cmd::kExhibitOptions);
         EXPECT_TRUE(dialogs.AllHandled());
     },
     nullptr},
    {"SdfFloodFillSettings",
     [](TailProgramAnswers& t, const Meanwhile& meanwhile) {
         ModalScript dialogs;
         AnswerTheDialog(dialogs, false, meanwhile);
         t.Command(qs::cmd::kSetSDFFloodFill);
         EXPECT_EQ(dialogs.Dialogs().size(), 1u);
     },
     nullptr},
    {"CopyFactors",
     [](TailProgramAnswers& t, const Meanwhile& meanwhile) {
         ModalScript dialogs;
         AnswerTheDialog(dialogs, false, meanwhile);
         t.Command(qs::cmd::kCopyStatisticsToSelecteds);
         EXPECT_EQ(dialogs.Dialogs().size(), 1u);
     },
     nullptr},
    {"ViewFormulaBox",
     [](TailProgramAnswers& t, const Meanwhile& meanwhile) {
         CExhibitView* view = t.ExhibitView();
         view->GetCtrl()->SetActiveCell(view->GetFirstSelectedRow() - 1, 2);
         MessageBoxScript boxes;
         boxes.SetResponder([=](const MessageBoxRecord& r) {
             meanwhile();
             return r.defaultAnswer;
         });
         t.Command(qs::cmd::kViewFormula);
         EXPECT_EQ(boxes.Count(), 1u);
     },
     nullptr},
    {"BatchPrint",
     [](TailProgramAnswers& t, const Meanwhile& meanwhile) {
         ModalScript dialogs;
         AnswerTheDialog(dialogs, false, meanwhile);
         t.Command(qs::cmd::kBatchPrint);
         EXPECT_EQ(dialogs.Dialogs().size(), 1u);
     },
     nullptr},
};

TEST_P(TailProgramAnswers, TheAnswerActsOnceTheBoxHasClosed) {
    OpenInTheTailProgram();
    Main()->MDIActivate(dynamic_cast<CMDIChildWnd*>(ExhibitView()->GetParentFrame()));
    const BoxCase& box = std::get<0>(GetParam());
    box.open(*this, [this] { TheTailProgramAnswersMeanwhile(); });
    ASSERT_EQ(m_answeredWhileUp, 1) << "the box or dialog did not come up";
    ASSERT_TRUE(WaitAnswered());
    Settle();
    ASSERT_EQ(ExhibitWindows(), 1);
    CExhibitView* view = ExhibitView();
    if (std::get<1>(GetParam()) == Answer::ApplyOk) {
        ASSERT_NE(view->GetTailAnalysis(), nullptr) << "Apply brought nothing into the exhibit";
        EXPECT_TRUE(view->GetTailAnalysis()->GetExclude(0, 0));
        EXPECT_TRUE(view->GetTailAnalysis()->IsCurveEnabled(0));
        EXPECT_FALSE(view->GetTailAnalysis()->IsCurveEnabled(1));
    } else {
        EXPECT_EQ(view->GetTailAnalysis(), nullptr) << "Cancel brought an analysis into the exhibit";
    }
    EXPECT_TRUE(WaitGone());
    if (box.check) box.check(*this);
}

INSTANTIATE_TEST_SUITE_P(
    WhileUp, TailProgramAnswers, ::testing::Combine(::testing::ValuesIn(kBoxes), ::testing::Values(Answer::ApplyOk, Answer::Cancel)),
    [](const ::testing::TestParamInfo<std::tuple<BoxCase, Answer>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Answer::ApplyOk ? "_ApplyOk" : "_Cancel");
    });

// ---- the Delete question

// Tail Factor Analysis > Delete while crx works on the exhibit's analysis:
// the person applies there while the question is up. Yes deletes the
// analysis the exhibit holds then, and the Apply brings nothing back; No
// keeps it, and the Apply then brings the person's work in.
class DeleteQuestion : public qs::test::TailProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(DeleteQuestion, TheAnswerActsOnTheAnalysisThatIsThereThen) {
    OpenInTheTailProgram();
    ApplyAndExpectTheWorkInTheExhibit();
    CExhibitView* view = ExhibitView();
    {
        MessageBoxScript boxes;
        view->OnTailFactorEdit();
        ASSERT_EQ(boxes.Count(), 0u) << boxes.Texts().join('|').toStdString();
    }
    Act({"exclude", 0, 1});
    const int answer = GetParam();
    MessageBoxScript boxes;
    boxes.SetResponder([&](const MessageBoxRecord& r) {
        if (!r.text.startsWith(QStringLiteral("Are you sure you want to delete the"))) return r.defaultAnswer;
        ActWhileABoxIsUp({"apply", 0b001});
        return answer;
    });
    view->OnTailFactorDelete();
    ASSERT_EQ(boxes.Count(), 1u) << boxes.Texts().join('|').toStdString();
    ASSERT_TRUE(WaitAnswered());
    Settle();
    EXPECT_TRUE(WaitGone());
    Settle();
    ASSERT_EQ(ExhibitWindows(), 1);
    view = ExhibitView();
    CTailFactorAnalysis* kept = nullptr;
    view->GetExhibit()->GetCRXObject(kept);
    if (answer == IDYES) {
        EXPECT_EQ(kept, nullptr) << "the deleted analysis came back";
        EXPECT_EQ(view->GetTailAnalysis(), nullptr);
    } else {
        ASSERT_NE(kept, nullptr);
        EXPECT_TRUE(kept->GetExclude(0, 1)) << "the work applied while the question was up was lost";
        EXPECT_TRUE(kept->GetExclude(0, 0));
    }
    EXPECT_EQ(boxes.Count(), 1u) << boxes.Texts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Answers, DeleteQuestion, ::testing::Values(IDYES, IDNO),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == IDYES ? "Yes" : "No");
                         });

}  // namespace
