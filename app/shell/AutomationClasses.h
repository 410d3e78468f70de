#pragma once
// The program's classes for automation clients: the document strings of its
// templates, the three template servers and their registration, and the
// batch control window that marks a scripted step waiting for the user.
#include "WindowsTypes.h"

class COleTemplateServer;

namespace qs::app {

// Registers the templates' document strings (a string some other part
// already registered stays).
void RegisterDocumentStrings();

// The template servers of the project document, the scripting server and
// the import server, and which of them the edition offers.
struct TemplateServers {
    COleTemplateServer& project;
    COleTemplateServer& scripting;
    COleTemplateServer& import;
    bool offerProject = false;       // the standard family offers the project class
    bool standardResources = true;   // the project class's strings: standard or enterprise
    bool offerScripting = false;
    bool offerImport = false;
};
// Connects the servers the edition offers; a program started for a client
// ends with the bus.
void ConnectServerTemplates(const TemplateServers& servers, bool startedForAutomation);

// The batch control window: invisible, disabled, without parent.
HWND CreateBatchControlWindow();
// Destroys it (WM_DESTROY reaches it and frees it); null or gone does nothing.
void DestroyBatchControlWindow(HWND window);

}  // namespace qs::app
