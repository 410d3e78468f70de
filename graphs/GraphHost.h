#pragma once
// What the graph code needs of the application beyond the project document
// and the views' settings. The application fills it at start-up; tests set
// what they drive. Unset hooks fall back to an interactive file-mode
// program without a navigator.
#include <QString>
#include <QStringList>

#include <functional>

class CGraphView;
class CProject;
class QPrinter;

namespace qs::graphs {

struct GraphHost {
    // The navigator's four display settings, as the project's object lists
    // take them: data only, entered, calculated, selected. Unset: every
    // table, with data or without.
    std::function<void(int& dataOnly, int& entered, int& calculated, int& selected)> navigatorDisplay;
    // The working directory ("graphs.rgb", the "styles" folder), the
    // "Working Directory" setting.
    QString workingDirectory;
    // The named-item list of the database's styles: mode 0 open, 1 save, 2
    // delete; chosen is the name picked or typed. False on Cancel. Unset: a
    // plain choice among the names.
    std::function<bool(int mode, const QStringList& names, QString& chosen)> chooseNamedItem;
    // The project document's reload of its database graphs (negative on failure).
    std::function<int(CProject* project)> reloadGraphs;
    // Prints the view's graph alone, as shown, as a direct print with the
    // page furniture of the project's page settings. Unset: nothing prints.
    std::function<void(CGraphView& view)> printAlone;
};

GraphHost& Host();

// The working directory without a trailing separator.
QString WorkingDirectory();
// The styles folder below it (its name matched without case; "styles" when
// there is none yet).
QString StylesFolder();
// 1 while projects live in files (the views' file-mode flag).
bool IsFileMode();

}  // namespace qs::graphs
