#include "frames/Placeholders.h"

#include "CQuillstoneApp.h"

namespace qs::app::placeholder {

namespace {
void SetAutomationActive(int on) {
    if (CQuillstoneApp* app = CQuillstoneApp::Current()) app->m_nAutomationActive = on;
}
}  // namespace

CQuillstoneStandaloneDoc::CQuillstoneStandaloneDoc() { SetAutomationActive(1); }
CQuillstoneStandaloneDoc::~CQuillstoneStandaloneDoc() { SetAutomationActive(0); }

}  // namespace qs::app::placeholder
