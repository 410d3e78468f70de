/*
 * The document's constructor sets the running state's automation flag to 1 and its destructor sets
 * it back to 0, but only while a running state exists.
 */
#include "frames/Placeholders.h"

#include "core/AppState.h"

namespace qs::app::placeholder {

namespace {
void SetAutomationActive(int on) {
    if (AppState* state = RunningState()) state->m_nAutomationActive = on;
}
}  // namespace

CQuillstoneStandaloneDoc::CQuillstoneStandaloneDoc() { SetAutomationActive(1); }
CQuillstoneStandaloneDoc::~CQuillstoneStandaloneDoc() { SetAutomationActive(0); }

}  // namespace qs::app::placeholder
