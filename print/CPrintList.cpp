/*
 * Turns a print list's entries into a flat run of ids to print and steps through it, one object
 * window at a time. compilePrintList expands each entry over its layers, its "all" forms, the
 * objects it names and what arrays and methods bring with them, then drops duplicate brought
 * objects. moveFirst compiles and positions on the first printable id, and moveNext advances. Both
 * skip page-break and page-setup markers into pending state. currentItem lazily builds a
 * CPrintListItem that finds or hidden-opens the object's view and passes BeginPrint, PrintPage and
 * EndPrint to the table view or the context's graph callbacks.
 */
#include "CPrintList.h"

#include "CEnterprisePrintList.h"
#include "CKDVVantor.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "CFrameWnd.h"
#include "CObjectView.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CView.h"
#include "KernelIds.h"
#include "PrintContext.h"
#include "PrintListIds.h"
#include "CPrintListView.h"

using namespace qs::print;

namespace {

// True only for DO types 1 and 2 with data type 0 or 8; compileEntry uses it to decide whether an
// id brings its exhibits.
bool IsArrayDataType(QSID id) {
    const int kind = GetIDDOType(id), type = GetIDDataType(id);
    return (type == 0 || type == 8) && (kind == 1 || kind == 2);
}

// Input arrays the All Arrays entry leaves out: indexes 23-29, 33-39 and
// above 103 of the system arrays.
bool SkippedByAllArrays(QSID id) {
    // Only DO type 1, data type 0 ids can be skipped; for example index 25 or 104 is left out,
    // while 30 or 103 is kept.
    if (GetIDDOType(id) != 1 || GetIDDataType(id) != 0) return false;
    const int index = GetIDIndex(id);
    return index > 103 || (index >= 23 && index <= 29) || (index >= 33 && index <= 39);
}

}  // namespace

// ---- CPrintListItem ---------------------------------------------------------------

CPrintListItem::CPrintListItem(CProjectDoc* document, QSID id, unsigned short layer, CPrintList* list)
    : m_id(id), m_layer(layer), m_pList(list) {
    // Without a document the item has no frame or view, so Prints() is false and every print call
    // on it does nothing.
    if (document == nullptr) return;
    // Views open before the call; the view found afterwards counts as opened here only if it is
    // not among them.
    const std::vector<CView*> before = document->Views();
    // Printing does not show the object: a window opened here stays hidden
    // and is closed again when the item is done; an open one stays as it is,
    // and so does the object the document counts as current.
    const QSID current = document->m_nCurrentObjectId;
    // The document's current object and layer are put back right after OpenObjectView, which may
    // change them.
    const unsigned short currentLayer = document->m_nCurrentLayer;
    // A new window takes the keyboard focus into itself, hidden as it is:
    // the window the user works in keeps it.
    QWidget* top = !before.empty() ? before.front()->window() : QApplication::activeWindow();
    // A guarded pointer, so a focus widget destroyed while the window opens reads as null instead
    // of dangling.
    const QPointer<QWidget> focus = top != nullptr ? top->focusWidget() : nullptr;
    m_pFrame = document->OpenObjectView(id, layer, TRUE, FALSE, TRUE);
    document->m_nCurrentObjectId = current;
    document->m_nCurrentLayer = currentLayer;
    // If no window opens, the item keeps a null view and is skipped when printed.
    if (m_pFrame == nullptr) return;
    m_pView = m_pFrame->GetActiveView();
    // A frame without an active view falls back to its first view.
    if (m_pView == nullptr) {
        const std::vector<CView*> views = m_pFrame->GetViews();
        if (!views.empty()) m_pView = views.front();
    }
    // Only a window opened here is destroyed by Close; one the user already had stays open.
    m_bOpenedFrame = std::find(before.begin(), before.end(), m_pView) == before.end();
    // The hidden frame gives the focus back to the saved widget, or drops it when none was saved.
    if (QWidget* taken = top != nullptr ? top->focusWidget() : nullptr;
        m_bOpenedFrame && taken != nullptr && m_pFrame->isAncestorOf(taken)) {
        if (focus != nullptr) focus->setFocus(Qt::OtherFocusReason);
        else taken->clearFocus();
    }
}

// Opens nothing: the frame is the given view's own, or null for a null view.
CPrintListItem::CPrintListItem(CView* view, QSID id, unsigned short layer, CPrintList* list)
    : m_id(id), m_layer(layer), m_pView(view), m_pList(list) {
    m_pFrame = view != nullptr ? view->GetParentFrame() : nullptr;
}

CPrintListItem::~CPrintListItem() { Close(); }

// Clears both pointers, so a second call (as from the destructor after closeCurrentItem) finds no
// view and does nothing.
void CPrintListItem::Close() {
    if (CObjectView* table = tableView()) table->RestoreScreenAfterPrinting();
    if (m_bOpenedFrame && m_pFrame != nullptr) m_pFrame->DestroyWindow();
    m_pView = nullptr;
    m_pFrame = nullptr;
}

bool CPrintListItem::isGraph() const { return IsGraphEntry(m_id); }

CView* CPrintListItem::view() const { return m_pView.data(); }

CObjectView* CPrintListItem::tableView() const { return dynamic_cast<CObjectView*>(m_pView.data()); }

// For example, DO type 5 or 6 prints with any data type, 1 or 2 only with data types 0, 1, 7 or 8,
// 3 or 4 with 1-3, and every other kind never.
bool CPrintListItem::IsTablePrintable(QSID id) {
    const int kind = GetIDDOType(id), type = GetIDDataType(id);
    if (kind == 5 || kind == 6) return true;
    if (kind == 1 || kind == 2) return type == 0 || type == 1 || type == 7 || type == 8;
    if (kind == 3 || kind == 4) return type >= 1 && type <= 3;
    return false;
}

// A graph prints only when the context supplies isGraphView, beginPrint and printPage and
// isGraphView accepts the view. A table needs a printable id and a CObjectView.
bool CPrintListItem::Prints() const {
    if (m_pView == nullptr) return false;
    if (isGraph()) {
        const GraphItemPrinting& g = m_pList->context().graphs;
        return g.isGraphView && g.beginPrint && g.printPage && g.isGraphView(m_pView);
    }
    return IsTablePrintable(m_id) && tableView() != nullptr;
}

// Each print step first checks Prints(), so an item that cannot print is passed over silently.
void CPrintListItem::BeginPrint(QPainter* dc, CPrintInfo* info) {
    if (!Prints()) return;
    if (isGraph()) m_pList->context().graphs.beginPrint(m_pView, dc, info);
    else tableView()->BeginPrinting(dc, info);
}

void CPrintListItem::PrintPage(QPainter* dc, CPrintInfo* info) {
    if (!Prints()) return;
    if (isGraph()) m_pList->context().graphs.printPage(m_pView, dc, info);
    else tableView()->OnPrint(dc, info);
}

void CPrintListItem::EndPrint(QPainter* dc, CPrintInfo* info) {
    if (!Prints()) return;
    if (isGraph()) {
        // endPrint is optional for graphs, unlike beginPrint and printPage.
        if (m_pList->context().graphs.endPrint) m_pList->context().graphs.endPrint(m_pView, dc, info);
        return;
    }
    tableView()->EndPrinting(dc, info);
    // The table's screen is restored here and again on Close; Close finds no table once the view
    // is cleared.
    tableView()->RestoreScreenAfterPrinting();
}

// ---- CPrintList ---------------------------------------------------------------------

CPrintList::CPrintList(CProjectDoc* document, qs::print::PrintContext& context)
    : m_pDocument(document), m_pContext(&context), m_pProject(document != nullptr ? document->GetProject() : nullptr) {
    const TraceScope trace(context, "CPrintList::CPrintList(CProjectDoc * document)");
}

// m_pContext is set before the trace because context() reads it; operator= then copies the rest.
CPrintList::CPrintList(const CPrintList& rhs) : CPrintListData(), m_pContext(rhs.m_pContext) {
    const TraceScope trace(context(), "CPrintList::CPrintList(const CPrintList & rhs)");
    *this = rhs;
}

CPrintList::~CPrintList() {
    const TraceScope trace(context(), "CPrintList::~CPrintList()");
    closeCurrentItem();
}

CPrintList& CPrintList::operator=(const CPrintList& rhs) {
    const TraceScope trace(context(), "CPrintList::operator =(const CPrintList& rhs)");
    if (&rhs == this) return *this;
    assignData(rhs);
    m_strName = rhs.m_strName;
    m_pDocument = rhs.m_pDocument;
    m_pContext = rhs.m_pContext;
    m_pProject = rhs.m_pProject;
    m_nIndex = rhs.m_nIndex;
    m_compiled = rhs.m_compiled;
    // A pending page setup of the other list points into its own array.
    m_pPendingPageSetup = nullptr;
    // The pending setup is looked up by address in the other list's array and remapped to the
    // entry at the same index here.
    if (const CPageSetup* pending = rhs.m_pPendingPageSetup) {
        m_pPendingPageSetup = pending;
        for (int i = 0; i < rhs.pageSetupCount(); ++i)
            if (&rhs.pageSetupAt(i) == pending) m_pPendingPageSetup = &pageSetupAt(i);
    }
    m_nPendingPage = rhs.m_nPendingPage;
    m_bMayPrint = rhs.m_bMayPrint;
    // Any item this list had open belongs to its old position, so it is closed; currentItem builds
    // a new one for the copied index.
    closeCurrentItem();
    return *this;
}

BOOL CPrintList::loadDefault() {
    m_strName = defaultFileName();
    readFile(m_strName);
    // As documented: the default list is there whatever the read gave.
    return TRUE;
}

BOOL CPrintList::saveDefault() { return writeFile(defaultFileName()); }

BOOL CPrintList::print() {
    const TraceScope trace(context(), "CPrintList::print()");
    // The job is counted done only when the view printed and the iteration ran to the end of the
    // compiled list.
    CPrintListView view(*this);
    // A job whose file or printer refused it did not print, whatever it got through.
    return view.print() && isAtEnd();
}

QString CPrintList::defaultFileName() const { return context().WorkingFile(QStringLiteral("default.lst")); }

// m_brought stays parallel to m_compiled, marking ids added by another entry rather than named by
// the list.
void CPrintList::appendCompiled(QSID id, bool graph, bool brought) {
    m_compiled.push_back(graph ? GetGraphIDOf(id) : id);
    m_brought.push_back(brought);
}

// A marker entry is copied as it is. Any other entry loses its graph flag and layer, and layer 0
// means all layers 1-5. An entry on layer 0 thus tries five ids, keeping only layers with data.
void CPrintList::compileEntry(int entry) {
    const QSID stored = entryId(entry);
    if (IsMarkerEntry(stored)) {
        appendCompiled(stored, false);
        return;
    }
    const bool graph = IsGraphEntry(stored);
    QSID base = DelGraphIDOf(stored);
    const unsigned short entryLayer = GetIDLayer(base);
    SetIDLayer(base, 0);
    const unsigned short first = entryLayer == 0 ? 1 : entryLayer;
    const unsigned short last = entryLayer == 0 ? 5 : entryLayer;
    const int kind = GetIDDOType(base);
    const bool markerKind = kind == 0 || kind == 2 || kind == 4 || kind == 6;
    for (unsigned short layer = first; layer <= last; ++layer) {
        const auto withLayer = [layer](QSID id) {
            SetIDLayer(id, layer);
            return id;
        };
        const auto appendExhibitsOf = [&](QSID array) {
            QSIDArray exhibits;
            m_pProject->GetAllTypeIDsFromID(array, qsk::kCatExhibit, exhibits);
            for (QSID exhibit : exhibits)
                if (m_pProject->IDHasData(withLayer(exhibit), layer)) appendCompiled(withLayer(exhibit), graph, true);
        };
        QSID id = base;
        // An "all" entry is never appended itself: index 1 adds every array, index 2 every
        // exhibit, and any other index adds nothing.
        if (markerKind && GetIDInstance(base) == kAllEntriesInstance) {
            const int which = GetIDIndex(base);
            if (which == 1) {
                std::array<std::map<QSID, std::string>, 5> maps;
                m_pProject->GetProjStructDataInfo(layer, maps, true);
                // insert keeps the keys already in maps[0], so an id in both maps appears once,
                // and the map iterates in id order.
                maps[0].insert(maps[1].begin(), maps[1].end());
                for (const auto& [array, name] : maps[0]) {
                    if (SkippedByAllArrays(array)) continue;
                    appendCompiled(array, graph);
                    if (m_bPrintAllExhibits != 0) appendExhibitsOf(array);
                }
            } else if (which == 2) {
                // Every exhibit of the project, in id order.
                QSID exhibit = 0;
                std::string name;
                const int category = qsk::kCatExhibit;
                for (QSSTATUS st = m_pProject->GetFirst(category, exhibit, name); st == 0;
                     st = m_pProject->GetNext(category, exhibit, name))
                    if (m_pProject->IDHasData(withLayer(exhibit), layer)) appendCompiled(withLayer(exhibit), graph);
            }
            continue;
        }
        if (markerKind) {
            // The entry follows its object through renumbering by name.
            QSID found = 0;
            // If the name no longer resolves, or resolves to 0, this layer contributes nothing for
            // the entry.
            if (m_pProject->GetPrintIDFromName(entryName(entry), found, base) != 0 || found == 0) continue;
            id = DelGraphIDOf(found);
            SetIDLayer(id, 0);
        }
        const int type = GetIDDataType(id), idKind = GetIDDOType(id);
        const QSID layered = withLayer(id);
        // A layer without data is skipped together with the links or exhibits its object would
        // bring.
        if (!m_pProject->IDHasData(layered, layer)) continue;
        appendCompiled(layered, graph);
        if ((idKind == 3 || idKind == 4) && type == 2) {
            // Print Active Table prints the method alone, as its window shows it.
            QSIDArray links;
            // A direct list leaves links empty, so nothing is brought along.
            if (!isDirect()) m_pProject->GetIDLinks(id, links);
            for (QSID link : links)
                if (m_pProject->IDHasData(withLayer(link), layer)) appendCompiled(withLayer(link), graph, true);
        } else if (!(idKind == 3 || idKind == 4) && IsArrayDataType(id) && m_bPrintAllExhibits != 0) {
            appendExhibitsOf(id);
        }
    }
}

// Rebuilt from the entries each time; without a project the compiled list stays empty.
void CPrintList::compilePrintList() {
    const TraceScope trace(context(), "CPrintList::compilePrintList()");
    m_compiled.clear();
    m_brought.clear();
    if (m_pProject != nullptr)
        for (int i = 0; i < static_cast<int>(m_ids.size()); ++i) compileEntry(i);
    // What the list names prints wherever it is named, as often as it is
    // named. What a method or an array brings with it prints once, and not
    // at all where the list names that object itself.
    const std::set<QSID> named = [this] {
        std::set<QSID> ids;
        for (std::size_t i = 0; i < m_compiled.size(); ++i)
            if (!m_brought[i] && !IsMarkerEntry(m_compiled[i])) ids.insert(m_compiled[i]);
        return ids;
    }();
    std::set<QSID> broughtOnce;
    std::vector<QSID> kept;
    kept.reserve(m_compiled.size());
    for (std::size_t i = 0; i < m_compiled.size(); ++i) {
        const QSID id = m_compiled[i];
        // For example, [A, X brought, B, X brought, A brought] with A named keeps [A, X, B].
        // Markers are appended as not brought, so they are always kept.
        if (m_brought[i] && (named.count(id) != 0 || !broughtOnce.insert(id).second)) continue;
        kept.push_back(id);
    }
    m_compiled = std::move(kept);
    // Cleared because the kept list no longer lines up with the flags.
    m_brought.clear();
}

void CPrintList::closeCurrentItem() {
    if (!m_pCurrentItem) return;
    // Moved out first so m_pCurrentItem is already null while Close runs; the item is destroyed at
    // the end of scope.
    std::unique_ptr<CPrintListItem> item = std::move(m_pCurrentItem);
    item->Close();
}

// An index of -1 stands for an empty compiled list.
BOOL CPrintList::isAtEnd() const { return m_nIndex < 0 || m_nIndex >= static_cast<int>(m_compiled.size()); }

// Starting at m_nIndex, consumes page-break and page-setup markers into pending state and stops on
// the first other id or at the end. A page-break index of 0 means the next number in sequence. A
// setup key not found leaves the pending setup unchanged.
void CPrintList::consumeMarkers() {
    while (!isAtEnd()) {
        const QSID id = m_compiled[std::size_t(m_nIndex)];
        if (IsPageBreakEntry(id)) {
            const int next = GetIDIndex(id);
            m_nPendingPage = next == 0 ? kPageNumberInSequence : next;
        } else if (IsPageSetupEntry(id)) {
            const int at = findPageSetup(pageSetupKeyOf(id));
            if (at >= 0) m_pPendingPageSetup = &pageSetupAt(at);
        } else {
            return;
        }
        ++m_nIndex;
    }
}

// Recompiles first, so edits to the list or the project's data since the last run take effect.
BOOL CPrintList::moveFirst() {
    const TraceScope trace(context(), "CPrintList::moveFirst()");
    compilePrintList();
    closeCurrentItem();
    m_nIndex = m_compiled.empty() ? -1 : 0;
    consumeMarkers();
    return !isAtEnd();
}

BOOL CPrintList::moveNext() {
    const TraceScope trace(context(), "CPrintList::moveNext()");
    closeCurrentItem();
    // At the end the index is left as it is, so repeated calls keep returning FALSE.
    if (m_nIndex >= 0 && m_nIndex < static_cast<int>(m_compiled.size())) ++m_nIndex;
    consumeMarkers();
    return !isAtEnd();
}

// Built at most once per position; moveNext and moveFirst close it. The layer is read from the id
// without its graph flag, then cleared from non-marker ids, and passed separately.
CPrintListItem* CPrintList::currentItem() {
    const TraceScope trace(context(), "CPrintListItem CPrintList::currentItem()");
    if (!m_pCurrentItem && !isAtEnd()) {
        QSID id = m_compiled[std::size_t(m_nIndex)];
        const unsigned short layer = GetIDLayer(DelGraphIDOf(id));
        if (!IsMarkerEntry(id)) SetIDLayer(id, 0);
        trace.Line(QString::asprintf("    index=%d, id=%d, layer=%d", m_nIndex, id, layer));
        if (m_bViewList)
            m_pCurrentItem = std::make_unique<CPrintListItem>(m_pBoundView.data(), id, layer, this);
        else
            m_pCurrentItem = std::make_unique<CPrintListItem>(m_pDocument, id, layer, this);
    }
    return m_pCurrentItem.get();
}

// 0 for the default file, 1 for an unnamed list, 2 for a named one; dialogTitle picks its caption
// from it.
int CPrintList::listKind() const {
    if (m_strName == defaultFileName()) return 0;
    return m_strName.isEmpty() ? 1 : 2;
}

QString CPrintList::dialogTitle() const {
    switch (listKind()) {
    case 0: return QStringLiteral("Print");
    case 1: return QStringLiteral("Create print list");
    default: return QStringLiteral("Print - ") + QFileInfo(m_strName).fileName();
    }
}

// The name changes only after a successful read; on failure edit is not called.
BOOL CPrintList::openAndEdit(const QString& path) {
    if (!readFile(path)) return FALSE;
    m_strName = path;
    return edit();
}

std::unique_ptr<CPrintList> CPrintList::createNewPrintList(CProjectDoc* document, qs::print::PrintContext& context) {
    const TraceScope trace(context, "createNewPrintList(CProjectDoc * document)");
    // Unless the context stores lists as files, its own enterprise factory is tried first. Then a
    // project whose vantor has a print-list store gets a database list, and any other a file list.
    if (!context.fileStorage)
        if (std::unique_ptr<CPrintList> list = context.CreateEnterprisePrintList(document)) return list;
    // A project bound to the enterprise database keeps its lists there.
    CProject* project = document != nullptr ? document->GetProject() : nullptr;
    CKDVVantor* vantor = project != nullptr ? project->GetCKDVVantor() : nullptr;
    if (vantor != nullptr && vantor->GetPrintList() != nullptr) return std::make_unique<CEnterprisePrintList>(document, context);
    return std::make_unique<CFilePrintList>(document, context);
}

std::unique_ptr<CPrintList> CPrintList::createDefaultPrintList(CProjectDoc* document,
                                                               qs::print::PrintContext& context) {
    const TraceScope trace(context, "CPrintList::createDefaultPrintList(CProjectDoc * document)");
    std::unique_ptr<CPrintList> list = createNewPrintList(document, context);
    list->loadDefault();
    return list;
}

std::unique_ptr<CPrintList> CPrintList::createDirectPrintList(CProjectDoc* document,
                                                              qs::print::PrintContext& context) {
    const TraceScope trace(context, "CPrintList::createDirectPrintList(CProjectDoc * document)");
    return std::make_unique<CDirectPrintList>(document, context);
}

std::unique_ptr<CPrintList> CPrintList::createViewPrintList(CProjectDoc* document, qs::print::PrintContext& context,
                                                            CView* view, QSID id, unsigned short layer,
                                                            const std::string& name) {
    return std::make_unique<CDirectPrintList>(document, context, view, id, layer, name);
}

// ---- CDirectPrintList -------------------------------------------------------------

CDirectPrintList::CDirectPrintList(CProjectDoc* document, qs::print::PrintContext& context, CView* view, QSID id,
                                   unsigned short layer, const std::string& name)
    : CPrintList(document, context) {
    // A view-bound list compiles to just this one entry, printed through the given view.
    m_bViewList = true;
    m_pBoundView = view;
    // The layer is written into the id itself, and currentItem reads it back from there.
    SetIDLayer(id, layer);
    addEntry(id, name);
}

void CDirectPrintList::compilePrintList() {
    if (!m_bViewList) {
        CPrintList::compilePrintList();
        return;
    }
    // The window prints what it shows, whatever the project keeps for its id
    // (a new graph has nothing there yet).
    m_compiled.clear();
    // No data check, layer expansion or links: at most the one stored id.
    if (entryCount() > 0) m_compiled.push_back(entryId(0));
}

CDirectPrintList::CDirectPrintList(CProjectDoc* document, qs::print::PrintContext& context)
    : CPrintList(document, context) {
    // With no document or no current object (id 0) the list stays empty and moveFirst returns
    // FALSE.
    if (document == nullptr) return;
    const int category = document->GetActiveObject();
    QSID id = document->m_nCurrentObjectId;
    if (id == 0) return;
    std::string name;
    if (m_pProject != nullptr) m_pProject->GetNameFromID(DelGraphIDOf(id), name);
    // The entry counts as a graph when the id says so or the document's active category is the
    // graph one.
    const bool graph = IsGraphID(id) || category == CProjectDoc::kCategoryGraph;
    id = DelGraphIDOf(id);
    // The current layer is kept in the id, so a nonzero layer prints that layer alone, while layer
    // 0 expands to layers 1-5 in compileEntry.
    SetIDLayer(id, document->m_nCurrentLayer);
    addEntry(graph ? GetGraphIDOf(id) : id, name);
}
