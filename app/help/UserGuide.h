#pragma once
// The program's own user guide: an HTML page built into the program, shown in
// a window of its own at a topic. Help Topics (F1) opens it at the topic of
// the active window when no help file of the installation is present.
#include <functional>

#include <QString>

class CView;
class QTextBrowser;
class QWidget;

namespace qs::app {

// The guide's topic for a window: "navigator", "tables", "exhibits",
// "methods", "reports", or "start" for anything else (and for none).
QString UserGuideTopicOf(const CView* view);

// Shows the guide at a topic (an anchor of the page; empty: its start) and
// brings its window forward; one window serves every call.
void ShowUserGuide(const QString& topic);

// The guide's window and its browser while it is open (tests); null before.
QWidget* UserGuideWindow();
QTextBrowser* UserGuideBrowser();

// Shows a help topic ("file::/topic > window"): the help file opens with the
// desktop's handler; without the file the guide serves, at its support topic
// for a topic inside the file, else at the topic of the active window.
void ShowHelpTopic(const QString& topic);

// The guide's topic for a dialog: by its template (or, for a property sheet,
// its page's), else the topic of the window it was opened over.
QString UserGuideTopicOfDialog(const QWidget* dialog);

// Places the guide beside a dialog on the dialog's screen, on the side with
// more room and inside the screen with its title bar (over the dialog only
// when neither side has room for a readable guide).
void PlaceBeside(QWidget& guide, const QWidget& dialog);

// F1 in a modal dialog (which keeps the main window's F1 from it) opens the
// help there: the help file when the installation has one, else the guide at
// the dialog's topic, usable beside the dialog while the dialog is open.
void InstallDialogHelpKey(std::function<QString()> helpFilePath);

}  // namespace qs::app
