/*
 * Tests the message box layer and the modal dialog script. A MessageBoxScript answers boxes from a
 * queue filled by its constructor and by Answer, and it records every box it sees. While scripts
 * are nested, the innermost one answers. Once a script's queue is empty, its responder decides the
 * answer if one is set; otherwise the box's default button comes back and the box is marked
 * unscripted. ModalScript does the same for dialogs run through RunModal, with one handler per
 * run.
 */
#include <QDialog>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include "MessageBox.h"
#include "ModalScript.h"
#include "WaitCursor.h"

namespace {

TEST(MessageBox, ScriptAnswersInOrderAndRecordsEveryBox) {
    // The application name becomes the caption of a box that is given none, as the first record
    // shows.
    qs::fw::SetApplicationName("Quillstone");
    // Answers are taken in queue order: first the constructor's IDNO, then the IDRETRY appended by
    // Answer.
    qs::fw::MessageBoxScript script{IDNO};
    script.Answer(IDRETRY);

    // MB_DEFBUTTON2 on a yes/no box makes IDNO the default, and 42 is recorded as the help id.
    EXPECT_EQ(AfxMessageBox("Save changes?", MB_YESNO | MB_DEFBUTTON2, 42), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Disk busy", "Copy", MB_RETRYCANCEL | MB_ICONSTOP), IDRETRY);
    // The queue is empty: the box gets its default button and is marked.
    EXPECT_EQ(AfxMessageBox("Done."), IDOK);

    ASSERT_EQ(script.Count(), 3u);
    const auto& first = script.Boxes()[0];
    EXPECT_EQ(first.text, "Save changes?");
    EXPECT_EQ(first.caption, "Quillstone");
    EXPECT_EQ(first.icon, UINT(MB_ICONQUESTION));  // added by the framework
    EXPECT_EQ(first.buttons, (std::vector<int>{IDYES, IDNO}));
    EXPECT_EQ(first.defaultAnswer, IDNO);
    EXPECT_EQ(first.helpId, 42u);
    const auto& second = script.Boxes()[1];
    EXPECT_EQ(second.caption, "Copy");
    EXPECT_EQ(second.icon, UINT(MB_ICONSTOP));
    EXPECT_EQ(second.buttons, (std::vector<int>{IDRETRY, IDCANCEL}));
    // "Done." was shown with MB_OK and no icon, so it gets the exclamation icon.
    EXPECT_EQ(script.Last().icon, UINT(MB_ICONEXCLAMATION));
    EXPECT_FALSE(script.Last().scripted);
    EXPECT_FALSE(script.AllScripted());
}

// With no icon given, OK and OK/Cancel boxes get the exclamation icon and yes/no/cancel gets the
// question icon. Abort/retry/ignore gets none, and an explicit icon is kept. A default button
// beyond the last button falls back to the first.
TEST(MessageBox, IconsAndDefaultsPerType) {
    struct Case {
        UINT type;
        UINT icon;  // after AfxMessageBox
        std::vector<int> buttons;
        int defaultAnswer;
    } cases[] = {
        {MB_OK, MB_ICONEXCLAMATION, {IDOK}, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, MB_ICONEXCLAMATION, {IDOK, IDCANCEL}, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, MB_ICONQUESTION, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, 0, {IDABORT, IDRETRY, IDIGNORE}, IDRETRY},
        {MB_OK | MB_ICONINFORMATION, MB_ICONINFORMATION, {IDOK}, IDOK},
        {MB_YESNO | MB_ICONSTOP, MB_ICONSTOP, {IDYES, IDNO}, IDYES},
        {MB_OK | MB_DEFBUTTON3, MB_ICONEXCLAMATION, {IDOK}, IDOK},  // out of range: first
    };
    for (const Case& c : cases) {
        // A fresh script with an empty queue per case makes each call return the default answer.
        qs::fw::MessageBoxScript script;
        EXPECT_EQ(AfxMessageBox("x", c.type), c.defaultAnswer) << c.type;
        EXPECT_EQ(script.Last().icon, c.icon) << c.type;
        EXPECT_EQ(script.Last().buttons, c.buttons) << c.type;
    }
}

TEST(MessageBox, ShownOnlyWhileMainWindowVisible) {
    qs::fw::MessageBoxScript script{IDNO, IDNO};
    QWidget main;
    qs::fw::SetMainWindow(&main);
    // Hidden: nothing shown, the default answer comes back.
    EXPECT_EQ(AfxMessageBoxIfVisible("Failed", MB_YESNO), IDYES);
    EXPECT_EQ(script.Count(), 0u);
    main.show();
    EXPECT_EQ(AfxMessageBoxIfVisible("Failed", MB_YESNO), IDNO);
    EXPECT_EQ(script.Count(), 1u);
    // With no main window set, the visibility check reports false.
    qs::fw::SetMainWindow(nullptr);
    EXPECT_FALSE(qs::fw::IsMainWindowVisible());
}

TEST(MessageBox, InnermostScriptAnswersAndResponderSeesTheBox) {
    qs::fw::MessageBoxScript outer{IDCANCEL};
    {
        qs::fw::MessageBoxScript inner;
        // The inner script has no queued answers, so its responder decides from the box text. The
        // outer IDCANCEL stays unused until the inner script ends.
        inner.SetResponder([](const qs::fw::MessageBoxRecord& box) {
            return box.text.startsWith("Retry") ? IDRETRY : IDOK;
        });
        EXPECT_EQ(AfxMessageBox("Retry the copy?", MB_RETRYCANCEL), IDRETRY);
        EXPECT_EQ(inner.Count(), 1u);
    }
    EXPECT_EQ(AfxMessageBox("Go on?", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(outer.Count(), 1u);
}

// A question asked inside a busy command shows the normal cursor while it
// waits; the hourglass comes back after the answer.
TEST(MessageBox, AQuestionWaitsUnderTheNormalCursor) {
    qs::fw::MessageBoxScript script;
    bool busyWhileAsked = true;
    // Records whether the wait cursor was showing at the moment the box asked for its answer.
    script.SetResponder([&](const qs::fw::MessageBoxRecord&) {
        busyWhileAsked = qs::fw::IsWaitCursorShowing();
        return IDYES;
    });
    {
        CWaitCursor wait;
        EXPECT_TRUE(qs::fw::IsWaitCursorShowing());
        EXPECT_EQ(AfxMessageBox(QStringLiteral("Clear all selecteds and method variables?"), MB_YESNO), IDYES);
        EXPECT_TRUE(qs::fw::IsWaitCursorShowing());
    }
    EXPECT_FALSE(busyWhileAsked);
    EXPECT_FALSE(qs::fw::IsWaitCursorShowing());
}

TEST(ModalScript, HandlerSetsFieldsAndEndsDialog) {
    QDialog dialog;
    dialog.setWindowTitle("Name");
    auto* edit = new QLineEdit(&dialog);
    qs::fw::ModalScript script;
    script.Then([](QDialog& d) {
        d.findChild<QLineEdit*>()->setText("Paid losses");
        d.accept();
    });
    script.Then([](QDialog& d) { d.done(7); });
    script.Then([](QDialog&) {});  // leaves the dialog open

    EXPECT_EQ(qs::fw::RunModal(dialog), IDOK);
    EXPECT_EQ(edit->text(), "Paid losses");
    EXPECT_EQ(qs::fw::RunModal(dialog), 7);
    // The third handler leaves the dialog open; RunModal still comes back with IDCANCEL and the
    // dialog hidden, and that record is marked unhandled.
    EXPECT_EQ(qs::fw::RunModal(dialog), IDCANCEL);
    EXPECT_FALSE(dialog.isVisible());
    // No handler left: cancelled, marked.
    EXPECT_EQ(qs::fw::RunModal(dialog), IDCANCEL);

    ASSERT_EQ(script.Dialogs().size(), 4u);
    EXPECT_EQ(script.Dialogs()[0].title, "Name");
    EXPECT_TRUE(script.Dialogs()[1].handled);
    EXPECT_FALSE(script.Dialogs()[2].handled);
    EXPECT_FALSE(script.Dialogs()[3].handled);
    EXPECT_FALSE(script.AllHandled());
}

TEST(ModalScript, RejectIsCancel) {
    QDialog dialog;
    qs::fw::ModalScript script;
    // A handler that rejects counts as handled, unlike one that leaves the dialog open.
    script.Then([](QDialog& d) { d.reject(); });
    EXPECT_EQ(qs::fw::RunModal(dialog), IDCANCEL);
    EXPECT_TRUE(script.AllHandled());
}

}  // namespace
