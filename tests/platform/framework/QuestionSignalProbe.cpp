// A program that asks one question and is ended under it by a signal the
// test sends (SIGTERM, SIGHUP, SIGINT), as a logout ends Qstone. Arguments:
// the box's type (a number) and its text, or "dialog" for a modal dialog
// whose OK is its default button, "colour" for the chart editor with its
// line colour chooser opened over it, or "overwrite" and the path of a file
// that exists for a Save file chooser whose Save was pressed on that file,
// Qt's own "already exists" box up over it. It prints "up" once the
// question (the chooser, Qt's box) is up,
// then what the question answered, what a Yes/No question asked after the
// signal answered, and how long a 300 ms wait that runs a loop of its own
// lasted, before and after the main loop ended. "flood" raises SIGINT a
// thousand times before any loop runs (signals faster than the program takes
// them in: a held Ctrl+C while it is busy), then says "flooded" and ends.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QColorDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>

#include "CFileDialog.h"
#include "ChartEditDialog.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "ProgramRest.h"
#include "QuitOnSignals.h"

namespace {

void Say(const char* what, long long value = -1) {
    if (value < 0) std::printf("%s\n", what);
    else std::printf("%s %lld\n", what, value);
    std::fflush(stdout);
}

long long TimedWait(int ms) {
    QElapsedTimer clock;
    clock.start();
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec();
    return clock.elapsed();
}

int AskDialog() {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Delete"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    (new QVBoxLayout(&dialog))->addWidget(buttons);
    QTimer::singleShot(0, [] { Say("up"); });
    return qs::fw::RunModal(dialog);
}

// Says "up" once a window of type T is shown: a question put up past the
// box service, whose showing ShownBoxes does not see.
template <typename T>
class SayUpWhenShown : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<T*>(watched) != nullptr && !m_said) {
            m_said = true;
            QTimer::singleShot(0, [] { Say("up"); });
        }
        return false;
    }

private:
    bool m_said = false;
};

int AskColour() {
    SayUpWhenShown<QColorDialog> up;
    qApp->installEventFilter(&up);
    qs::chart::Appearance look;
    look.series.resize(1);
    qs::chart::ChartEditDialog dialog(look, 1);
    QTimer::singleShot(0, dialog.ColorButton(), &QPushButton::click);
    const int answer = qs::fw::RunModal(dialog);
    qApp->removeEventFilter(&up);
    return answer;
}

int AskOverwrite(const QString& existing) {
    SayUpWhenShown<QMessageBox> up;
    qApp->installEventFilter(&up);
    CFileDialog chooser(FALSE, QStringLiteral("qs5"), existing, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    // Save pressed on the file's name, as a person would.
    QTimer::singleShot(0, static_cast<QDialog*>(&chooser), &QDialog::accept);
    const INT_PTR answer = chooser.DoModal();
    qApp->removeEventFilter(&up);
    return int(answer);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    qs::fw::InstallQuitOnSignals();
    if (std::strcmp(argv[1], "flood") == 0) {
        for (int i = 0; i < 1000; ++i) std::raise(SIGINT);
        Say("flooded");
        return QApplication::exec();
    }
    const QString text = argc > 2 ? QString::fromUtf8(argv[2]) : QStringLiteral("Delete it?");
    std::function<int()> ask = [&] { return AfxMessageBox(text, UINT(std::strtoul(argv[1], nullptr, 0))); };
    if (std::strcmp(argv[1], "dialog") == 0) ask = AskDialog;
    if (std::strcmp(argv[1], "colour") == 0) ask = AskColour;
    if (std::strcmp(argv[1], "overwrite") == 0) ask = [&] { return AskOverwrite(text); };
    const qs::fw::ShownBoxes shown([](QMessageBox&) { Say("up"); });
    QTimer::singleShot(0, [&] {
        Say("answer", ask());
        Say("again", AfxMessageBox(QStringLiteral("Delete this too?"), MB_YESNO));
        Say("waited", TimedWait(300));
    });
    int code = 0;
    {
        const qs::loop::MainLoopScope mainLoop;
        code = QApplication::exec();
    }
    // A wait of the exit steps (the tail program let go, say).
    Say("after", TimedWait(300));
    return code;
}
