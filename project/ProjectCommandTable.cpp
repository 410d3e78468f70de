// The project document's command table: the file structure, settings,
// user-defined table, flood-fill and graph-lock commands, and those of the
// enterprise database's templates, profile data and print lists. The
// whole-project services that need the running program add theirs through
// the project host (qs::app::ProjectServiceCommands).
#include "ProjectCommandTable.h"

#include "CCmdUI.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "KernelTypes.h"
#include "DocumentServices.h"

using namespace qs::cmd;

namespace {

using Doc = CProjectDoc;
using Kind = qs::project::FloodFillKind;
using Entry = CommandEntry<Doc>;

// A document with no project counts as not a database project; the null test must come first,
// because the short-circuit is what keeps Mode() from being called through a null pointer.
bool IsDatabaseProject(const Doc& doc) {
    return doc.GetProject() != nullptr && doc.GetProject()->Mode() == RM_DATABASE;
}

// The method variables' fill and the busy runs belong to database projects.
std::function<void(Doc&)> OnDatabase(Kind kind, bool run) {
    // Each table entry gets its own closure, with kind and run captured by value, so one helper
    // serves four entries. For example, OnDatabase(Kind::Ultimates, true) calls
    // OnRunFloodFill(Kind::Ultimates), and OnDatabase(Kind::MethodVariables, false) calls
    // OnExecuteFloodFill(Kind::MethodVariables).
    return [kind, run](Doc& d) {
        // The handler checks the mode itself instead of relying on the update callback having
        // disabled the item, so a dispatch against a non-database project returns without doing
        // anything.
        if (!IsDatabaseProject(d)) return;
        if (run)
            d.OnRunFloodFill(kind);
        else
            d.OnExecuteFloodFill(kind);
    };
}

// This is the update callback shared by every entry that belongs to database projects;
// OnUpdateDatabaseOnly decides the item's state from the document.
const auto kDatabaseOnly = [](Doc& d, CCmdUI* ui) { d.OnUpdateDatabaseOnly(ui); };

// Each entry ties a command id to its menu text or prompt, to either an enabled predicate or a
// CCmdUI update callback, and to its handler. Always<Doc> entries need no per-document test. Page
// Setup is offered only when the document's tools service offers it. The Set flood-fill entries
// open the options, and the interpolated one passes true to the same method that the
// selected-factors entry calls with false. The three plain Execute entries fill directly on any
// project, while the Run and method-variable entries go through OnDatabase.
const Entry kCommands[] = {
    // File
    {.id = kFileClose, .menuText = "&Close", .enabled = Always<Doc>, .handler = [](Doc& d) { d.OnFileClose(); }},
    {.id = kSaveData, .menuText = "&Save Data...\tCtrl+S",
     .update = [](Doc& d, CCmdUI* ui) { d.OnUpdateSaveData(ui); }, .handler = [](Doc& d) { d.OnSaveData(); }},
    {.id = kSaveDataAs, .menuText = "Save &Data As...",
     .update = [](Doc& d, CCmdUI* ui) { d.OnUpdateSaveDataAs(ui); }, .handler = [](Doc& d) { d.SaveProfileData(); }},
    {.id = kSaveTemplate, .menuText = "Save &Template...\tCtrl+T",
     .update = [](Doc& d, CCmdUI* ui) { d.OnUpdateSaveTemplate(ui); },
     .handler = [](Doc& d) { d.OnSaveTemplateCommand(); }},
    {.id = kSaveTemplateAs, .menuText = "S&ave Template As...",
     .update = [](Doc& d, CCmdUI* ui) { d.OnUpdateSaveTemplateAs(ui); },
     .handler = [](Doc& d) { d.SaveTemplateAs(); }},
    {.id = kSaveProfileData, .enabled = Always<Doc>, .handler = [](Doc& d) { d.SaveProfileData(); }},
    {.id = kPageSetup, .menuText = "Pa&ge Setup...", .enabled = [](Doc& doc) { return doc.Services().tools.OffersPageSetup(); },
     .handler = [](Doc& d) { d.OnPageSetup(); }},
    // The project's Print (33094) and print management (33087) are the
    // printing subsystem's: qs::app::ProjectServiceCommands.

    // File Structure
    {.id = kAppendNewEvaluation, .menuText = "Append New E&valuation...", .enabled = Always<Doc>,
     .handler = [](Doc& d) { d.OnAppendNewEvaluation(); }},
    {.id = kRemoveLastEvaluation, .menuText = "&Remove Last Evaluation Period(s)...", .enabled = Always<Doc>,
     .handler = [](Doc& d) { d.OnRemoveLastEvaluation(); }},
    {.id = kAppendOldestExposurePeriod, .menuText = "Append Oldest E&xposure Period", .enabled = Always<Doc>,
     .handler = [](Doc& d) { d.OnAppendOldestExposurePeriod(); }},
    {.id = kRemoveOldestExposurePeriod, .menuText = "Remove &Oldest Exposure Period(s)...", .enabled = Always<Doc>,
     .handler = [](Doc& d) { d.OnRemoveOldestExposurePeriod(); }},
    {.id = kAppendPriorExposurePeriod, .menuText = "Append  &Prior Exposure Period",
     .update = [](Doc& d, CCmdUI* ui) { d.OnUpdateAppendPriorExposurePeriod(ui); },
     .handler = [](Doc& d) { d.OnAppendPriorExposurePeriod(); }},
    {.id = kRemovePriorExposurePeriod, .menuText = "Remove Prior &Exposure Period",
     .update = [](Doc& d, CCmdUI* ui) { d.OnUpdateRemovePriorExposurePeriod(ui); },
     .handler = [](Doc& d) { d.OnRemovePriorExposurePeriod(); }},
    {.id = kAppendDevelopmentPeriod, .prompt = "Append prior development",
     .handler = [](Doc& d) { d.OnAppendDevelopmentPeriod(); }},
    {.id = kCompressColumns, .menuText = "Compress &Columns...",
     .update = [](Doc& d, CCmdUI* ui) { d.OnUpdateCompressColumns(ui); },
     .handler = [](Doc& d) { d.OnCompressColumns(); }},
    {.id = kCompressRows, .menuText = "Compress Ro&ws...",
     .update = [](Doc& d, CCmdUI* ui) { d.OnUpdateCompressRows(ui); }, .handler = [](Doc& d) { d.OnCompressRows(); }},

    // Graph
    {.id = kDefaultStyles, .menuText = "De&fault Styles", .handler = [](Doc& d) { d.OnDefaultStyles(); }},
    {.id = kLockGraph, .update = [](Doc& d, CCmdUI* ui) { d.OnUpdateLockGraph(ui); },
     .handler = [](Doc& d) { d.OnLockGraph(); }},
    {.id = kLockGraphCreation, .menuText = "Lock/Unlock graphs for creation",
     .update = [](Doc& d, CCmdUI* ui) { d.OnUpdateLockGraphCreation(ui); },
     .handler = [](Doc& d) { d.OnLockGraphCreation(); }},
    {.id = kRefreshUserGraphs, .menuText = "Refresh User Defined Graphs",
     .update = [](Doc& d, CCmdUI* ui) { d.OnUpdateRefreshUserGraphs(ui); },
     .handler = [](Doc& d) { d.OnRefreshUserGraphs(); }},

    // Tools
    {.id = kTableMath, .menuText = "&Table Math...", .handler = [](Doc& d) { d.OnTableMath(); }},
    {.id = kNewTable, .menuText = "&New", .update = [](Doc& d, CCmdUI* ui) { d.OnUpdateNewTable(ui); },
     .handler = [](Doc& d) { d.OnNewTable(); }},
    {.id = kEditTable, .menuText = "&Edit", .update = [](Doc& d, CCmdUI* ui) { d.OnUpdateEditTable(ui); },
     .handler = [](Doc& d) { d.OnEditTable(); }},
    {.id = kDeleteTable, .menuText = "&Delete", .update = [](Doc& d, CCmdUI* ui) { d.OnUpdateDeleteTable(ui); },
     .handler = [](Doc& d) { d.OnDeleteTable(); }},
    {.id = kFileLabels, .menuText = "File &Labels...", .handler = [](Doc& d) { d.OnFileLabels(); }},
    {.id = kFileDisplayOptions, .prompt = "File display options", .handler = [](Doc& d) { d.OnFileDisplayOptions(); }},
    {.id = kExhibitOptions, .menuText = "E&xhibit Options...", .handler = [](Doc& d) { d.OnExhibitOptions(); }},
    {.id = kManageSummaryExport, .menuText = "Manage Summary &Export",
     .prompt = "Manage the summary export lists: only a project opened from the enterprise database has them",
     .update = kDatabaseOnly,
     .handler = [](Doc& d) { d.OnManageSummaryExport(); }},

    // Tools > flood fills
    {.id = kSetUltimatesFloodFill, .menuText = "Ultimate Fl&ood Fill Option...",
     .handler = [](Doc& d) { d.OnSetUltimatesFloodFillOptions(); }},
    {.id = kSetSDFFloodFill, .menuText = "&Selected Development Factors...",
     .handler = [](Doc& d) { d.OnSetSDFFloodFillOptions(false); }},
    {.id = kSetInterpolatedFloodFill, .menuText = "&Interpolated Development Factors...",
     .handler = [](Doc& d) { d.OnSetSDFFloodFillOptions(true); }},
    {.id = kExecuteUltimatesFloodFill, .menuText = "&Execute Ultimates Flood Fill Options",
     .handler = [](Doc& d) { d.OnExecuteFloodFill(Kind::Ultimates); }},
    {.id = kExecuteSDFFloodFill, .prompt = "Execute SDF Flood Fill Options",
     .handler = [](Doc& d) { d.OnExecuteFloodFill(Kind::SelectedFactors); }},
    {.id = kExecuteInterpolatedFloodFill, .prompt = "Execute Interpolated SDF Flood Fill Options",
     .handler = [](Doc& d) { d.OnExecuteFloodFill(Kind::InterpolatedFactors); }},
    {.id = kExecuteMethodVariableFloodFill, .update = kDatabaseOnly, .handler = OnDatabase(Kind::MethodVariables, false)},
    {.id = kRunSDFFloodFill, .menuText = "&Selected Development Factors", .update = kDatabaseOnly,
     .handler = OnDatabase(Kind::SelectedFactors, true)},
    {.id = kRunUltimatesFloodFill, .menuText = "S&elected Ultimates", .update = kDatabaseOnly,
     .handler = OnDatabase(Kind::Ultimates, true)},
    {.id = kRunInterpolatedFloodFill, .menuText = "&Interpolated Development Factors", .update = kDatabaseOnly,
     .handler = OnDatabase(Kind::InterpolatedFactors, true)},
};

}  // namespace

namespace qs::project {

// kCommands has static storage duration, so the table built from it stays valid for as long as any
// caller keeps it.
CommandTable<CProjectDoc> ProjectCommands() { return kCommands; }

}  // namespace qs::project

// This enables the item unconditionally, whatever the project's mode or state.
void CProjectDoc::OnUpdateAlwaysEnabled(CCmdUI* ui) { ui->Enable(TRUE); }

// Save Template needs both an application mode of at most 3 and a set m_bTemplateWrite. For
// example, mode 3 with m_bTemplateWrite 1 enables it, while mode 5 (closed by Close, per the
// host's comment) disables it whatever the flag says.
void CProjectDoc::OnUpdateSaveTemplate(CCmdUI* ui) { ui->Enable(Services().program.ApplicationMode() <= 3 && m_bTemplateWrite != 0); }

// Save Template As needs only the mode test, so a template whose write flag is clear can still be
// saved under a new name.
void CProjectDoc::OnUpdateSaveTemplateAs(CCmdUI* ui) { ui->Enable(Services().program.ApplicationMode() <= 3); }

// Save Data is enabled only up to mode 1 and with a nonzero m_bGroupQuery. Modes 2 and 3, which
// make a template, therefore never offer a data save.
void CProjectDoc::OnUpdateSaveData(CCmdUI* ui) { ui->Enable(Services().program.ApplicationMode() <= 1 && m_bGroupQuery != 0); }

// Save Data As drops the group-query condition of Save Data but keeps the mode limit of 1.
void CProjectDoc::OnUpdateSaveDataAs(CCmdUI* ui) { ui->Enable(Services().program.ApplicationMode() <= 1); }
