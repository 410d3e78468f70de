#pragma once
// The program's own user guide: an HTML page built into the program, shown in
// a window of its own at a topic. Help Topics (F1) opens it at the topic of
// the active window when no help file of the installation is present.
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

}  // namespace qs::app
