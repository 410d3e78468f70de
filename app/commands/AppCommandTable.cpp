// The application's command table: the commands no active view, document or
// frame handles, each with its enabling rule; and the menu texts of the
// commands a view or frame answers.
#include "commands/AppCommandTable.h"

#include "CCmdUI.h"
#include "core/AppState.h"
#include "files/FileServices.h"
#include "frames/CMainFrame.h"
#include "help/UserGuide.h"
#include "navigator/ProjectNavigator.h"
#include "startup/LexigroveLoader.h"
#include "viewsetup/ViewServices.h"
#include "ProjectCommandTable.h"
#include "ViewSettings.h"
#include "startup/WorkstationSettings.h"
#include "projectservices/ProjectServices.h"
#include "startup/CAboutDlg.h"
#include "startup/CTipDlg.h"

using namespace qs::cmd;

namespace qs::app {

namespace {

using App = AppCommandTarget;
using Routed = CCmdTarget;

// The rule compares m_bInteractive with 1, so commands using it are enabled only while the state
// holds exactly that value; Open, New, Close All and Convert PC5 Files depend on it.
bool Interactive(App& a) { return a.State().m_bInteractive == 1; }
// The navigator is where these commands find their project or table, so View Navigator, Batch
// print, Graph Table and Excel export are enabled only while one exists, whether or not the
// session is interactive.
bool Navigator(App& a) { return a.Navigator().NavigatorExists(); }
// Save, Print and Print Active Table need both a navigator and the interactive state; for example,
// when a script has set m_bInteractive to 0, they are disabled even with the navigator open.
bool NavigatorAndInteractive(App& a) { return a.Navigator().NavigatorExists() && a.State().m_bInteractive == 1; }
// Used alone by Cancel. Continue and Exit add a test of m_nApplicationMode to the same wait: mode
// 1 enables Continue, and any other mode enables Exit instead. Cancel is enabled in both cases, so
// a waiting batch step always offers exactly two of the three commands.
bool BatchWaiting(App& a) { return a.BatchStepWaiting(); }

// Each entry gives a command id, optional menu text and status prompt, an enabling rule or update
// function, and a handler run on the application target. Commands such as Print Setup or Zoom list
// no rule. Because FindCommand searches the merged texts in order, an id listed here shadows the
// same id in any later table.
const CommandEntry<App> kApplicationCommands[] = {
    // File
    {.id = kFileNew, .menuText = "&New...\tCtrl+N", .enabled = Interactive, .handler = [](App& a) { a.Files().OnFileNewChoice(); }},
    {.id = kFileNewProject, .handler = [](App& a) { a.Files().OnFileNewProject(); }},
    {.id = kFileOpen, .menuText = "&Open...\tCtrl+O", .enabled = Interactive,
     .handler = [](App& a) { a.Files().OnFileOpenProjects(); }},
    {.id = kCloseAll, .menuText = "C&lose All", .enabled = Interactive, .handler = [](App& a) { a.Files().OnCloseAll(); }},
    // Save is the project document's, and the active window's document saves
    // itself; it ends here only from a window of no document (the status
    // window), which saves the navigator's project.
    {.id = kFileSave, .menuText = "&Save\tCtrl+S", .enabled = NavigatorAndInteractive,
     .handler = [](App& a) { a.Files().OnFileSaveNavigatorProject(); }},
    {.id = kStart, .handler = [](App& a) { a.OnStart(); }},
    {.id = kNewFactorLibrary, .prompt = "Create a new Development Factor Library",
     .handler = [](App& a) { a.Files().OnFileNewFactorLibrary(); }},
    // Print lists and batch printing; a table or graph window prints itself.
    {.id = kPrint, .menuText = "&Print...\tCtrl+P", .enabled = NavigatorAndInteractive,
     .handler = [](App& a) { a.Files().OnFilePrint(); }},
    {.id = kPrintActiveTable, .menuText = "Print Acti&ve Table", .prompt = "Print the active table or graph",
     .enabled = NavigatorAndInteractive, .handler = [](App& a) { a.Files().OnFilePrintDirect(); }},
    {.id = kBatchPrint, .menuText = "&Batch print...\tCtrl+B", .enabled = Navigator,
     .handler = [](App& a) { a.Files().OnBatchPrint(); }},
    {.id = kPrintSetup, .menuText = "Prin&t Setup...", .handler = [](App& a) { a.Files().OnFilePrintSetup(); }},
    {.id = kMainPrintSetup, .menuText = "Prin&t Setup", .handler = [](App& a) { a.Files().OnFilePrintSetup(); }},
    {.id = kRunPdf, .handler = [](App& a) { OnRunPdf(a.SystemDirectory()); }},
    {.id = kAppExit, .menuText = "E&xit", .handler = [](App& a) { a.OnAppExitChecked(); }},

    // File > Import and Export: the batches; the imports are enabled explicitly.
    {.id = kImportLotus, .menuText = "&Lotus (*.wk1)", .prompt = "Import from Lotus (*.wk1) file format",
     .enabled = Always<App>, .handler = [](App& a) { a.Files().OnImportLotus(); }},
    {.id = kImportEnhancedAscii, .menuText = "&Enhanced ASCII (*.dat)",
     .prompt = "Import from Enhanced ASCII (*.dat) file format", .enabled = Always<App>,
     .handler = [](App& a) { a.Files().OnImportEnhancedAscii(); }},
    {.id = kImportAscii, .menuText = "&ASCII (*.asc)", .prompt = "Import from ASCII (*.asc) file format",
     .enabled = Always<App>, .handler = [](App& a) { a.Files().OnImportAscii(); }},
    {.id = kImportStatisticsDatabase, .menuText = "&Statistics Database...",
     .enabled = [](App& a) { return a.Lexigrove().IsLoaded(); }, .handler = [](App& a) { a.Files().OnStatisticsDbImport(); }},
    {.id = kConvertPC5Files, .menuText = "Convert &PC5 Files...", .prompt = "Converts PC5 files to qs3 files",
     .enabled = Interactive, .handler = [](App& a) { a.Files().OnConvertPC5Files(); }},
    {.id = kExportLotus, .menuText = "&Lotus (*.wk1)", .prompt = "Export to Lotus (*.wk1) file format",
     .handler = [](App& a) { a.Files().OnExportLotus(); }},
    {.id = kExportEnhancedAscii, .menuText = "&Enhanced ASCII (*.dat)",
     .prompt = "Export to Enhanced ASCII (*.dat) file format",
     .handler = [](App& a) { a.Files().OnExportEnhancedAscii(); }},
    {.id = kExportAscii, .menuText = "&ASCII (*.asc)", .prompt = "Export to ASCII (*.asc) file format",
     .handler = [](App& a) { a.Files().OnExportAscii(); }},
    {.id = kExportExcel, .menuText = "E&xcel (*.xlsx)", .enabled = Navigator, .handler = [](App& a) { a.Files().OnExportExcel(); }},

    // View
    {.id = kShowNavigator, .menuText = "View &Navigator\tAlt+V", .enabled = Navigator,
     .handler = [](App& a) { a.Navigator().ShowNavigator(); }},
    {.id = kZoom, .menuText = "&Zoom...", .prompt = "View zoom\nZoom", .handler = [](App& a) { RunZoom(a.MainFrame()); }},
    {.id = kTable100, .menuText = "Table &100%", .prompt = "Set the size of the table to 100%",
     .enabled = [](App&) { return Settings().scale != 100; }, .handler = [](App& a) { OnTable100(a.Navigator()); }},
    // Views that can show calendar periods enable the command themselves.
    {.id = kCalendarPeriods, .menuText = "C&alendar Periods",
     .prompt = "View arrays in calendar or development period format\nCalendar",
     .update =
         [](App&, CCmdUI* ui) {
             // The check mark still follows g_bCalendarView, so the item shows the current
             // calendar setting even while it is disabled.
             ui->SetCheck(g_bCalendarView);
             // At this level the item is always disabled, whatever g_bCalendarView holds.
             ui->Enable(FALSE);
         },
     .handler = [](App& a) { OnViewCalendar(a); }},
    {.id = kWorkstationSetup, .menuText = "&Workstation Setup...", .prompt = "Setup parameters for this workstation",
     .handler = [](App& a) { RunWorkstationSetup(a.MainFrame()); }},

    // Graph
    {.id = kGraphTable, .menuText = "&Graph Table", .prompt = "Show graph for table\nGraph", .enabled = Navigator,
     .handler = [](App& a) { a.Navigator().OnGraph(); }},

    // Window
    {.id = kCloseAllChildWindows, .menuText = "Close All &Windows", .prompt = "Close all child windows",
     .handler = [](App& a) { OnCloseAllChildWindows(a.MainFrame()); }},

    // Batch: the steps a script hands to the user end here.
    {.id = kBatchContinue, .menuText = "C&ontinue", .prompt = "Continue batch run\nContinue",
     .enabled = [](App& a) { return a.BatchStepWaiting() && a.State().m_nApplicationMode == 1; },
     .handler = [](App& a) { a.OnBatchContinue(); }},
    {.id = kBatchCancel, .menuText = "&Cancel", .prompt = "Cancel batch run\nCancel", .enabled = BatchWaiting,
     .handler = [](App& a) { a.OnBatchExit(); }},
    {.id = kBatchExit, .menuText = "&Exit", .prompt = "Exit Quillstone\nExit",
     .enabled = [](App& a) { return a.BatchStepWaiting() && a.State().m_nApplicationMode != 1; },
     .handler = [](App& a) { a.OnBatchExit(); }},

    // Help
    {.id = kHelpContents, .menuText = "&Help Topics\tF1", .prompt = "View Help contents\nHelp contents",
     .handler = [](App& a) { ShowHelpTopic(a.HelpFilePath()); }},
    {.id = kTipOfTheDay, .menuText = "Tip of the &Day...", .prompt = "Displays a Tip of the Day.",
     .handler = [](App&) { OnTipOfTheDay(); }},
    {.id = kTechnicalSupport, .menuText = "&Technical Support", .prompt = "Technical support",
     .handler = [](App& a) { ShowHelpTopic(TechnicalSupportTopic(a.HelpFilePath())); }},
    {.id = kAbout, .menuText = "&About Quillstone...", .handler = [](App&) { OnAppAbout(); }},
};

// These entries carry no rule or handler. They only supply menu text for AllCommands and
// FindCommand, while enabling and handling come from whichever target the command is routed to.
// Save As is listed here as well, so its text comes from this table.
const CommandEntry<Routed> kRoutedCommands[] = {
    // The project document (the framework's own command)
    {.id = kFileSaveAs, .menuText = "Save &As..."},
    // Edit: the table windows
    {.id = kEditCut, .menuText = "Cu&t\tCtrl+X"},
    {.id = kEditCopy, .menuText = "&Copy\tCtrl+C"},
    {.id = kEditPaste, .menuText = "&Paste\tCtrl+V"},
    {.id = kEditDelete, .menuText = "&Delete"},
    {.id = kEditClear, .menuText = "C&lear..."},
    {.id = kEditClearAll, .menuText = "Clear &All..."},
    {.id = kEditCellNote, .menuText = "Edit Cell &Note..."},
    {.id = kFootnote, .menuText = "&Footnote..."},
    // View: the main frame's bars and the table windows
    {.id = kViewToolbar, .menuText = "&Toolbar"},
    {.id = kViewStatusBar, .menuText = "&Status Bar"},
    {.id = kCumulativeIncremental, .menuText = "C&umulative/Incremental"},
    {.id = kZoomIn, .menuText = "Zoom &In"},
    {.id = kZoomOut, .menuText = "Zoom &Out"},
    {.id = kViewSourceData, .menuText = "View Sou&rce Data"},
    {.id = kViewFormula, .menuText = "View &Formula"},
    // Window: the main frame
    {.id = kWindowCascade, .menuText = "&Cascade"},
    {.id = kWindowTile, .menuText = "&Tile"},
    {.id = kWindowArrange, .menuText = "&Arrange Icons"},
    {.id = kNextWindow, .menuText = "&Next Window\tCtrl+F6"},
    {.id = kPrevWindow, .menuText = "&Previous Window\tCtrl+Shift+F6"},
    {.id = kCloseWindow, .menuText = "C&lose Window\tCtrl+F4"},
};

// Copies only id, menu text and prompt from each entry and drops the rules and handlers. This lets
// tables of different target types feed one list of texts.
template <class Target>
void AddTexts(std::vector<CommandText>& all, CommandTable<Target> table) {
    // Entries are appended in table order after whatever the list already holds, so the order of
    // the calls in AllCommands fixes the order of the merged list.
    for (const CommandEntry<Target>& e : table) all.push_back({e.id, e.menuText, e.prompt});
}

}  // namespace

// Hands out the static array, which lives for the whole program, so the table stays valid for any
// caller that keeps it.
CommandTable<AppCommandTarget> ApplicationCommands() { return kApplicationCommands; }

// Also backed by a static array, so the table never dangles.
CommandTable<CCmdTarget> RoutedCommands() { return kRoutedCommands; }

// The list is built once, on the first call, and kept for the rest of the program. A
// function-local static is initialised only once, even if the first calls come from several
// threads.
const std::vector<CommandText>& AllCommands() {
    // The merge order is application commands, routed commands, project commands and then project
    // service commands; FindCommand relies on this order to decide which text wins.
    static const std::vector<CommandText> all = [] {
        std::vector<CommandText> texts;
        AddTexts(texts, ApplicationCommands());
        AddTexts(texts, RoutedCommands());
        // These tables come from other units. An id that also appears in an earlier table stays in
        // the list twice, but only its first occurrence is ever found.
        AddTexts(texts, qs::project::ProjectCommands());
        AddTexts(texts, ProjectServiceCommands());
        return texts;
    }();
    // Returned by reference. The vector never changes after construction, so pointers into it,
    // such as those FindCommand returns, stay valid.
    return all;
}

// A linear scan over the merged list in which the first match wins. For example, an id present in
// both the application table and a project table returns the application entry's text and prompt.
const CommandText* FindCommand(UINT id) {
    for (const CommandText& c : AllCommands())
        if (c.id == id) return &c;
    // Null when none of the four tables lists the id, so callers must check the result before
    // reading the text.
    return nullptr;
}

}  // namespace qs::app
