// crx_scripted: crx with the scripted person of the out-of-process tests. The
// program is crx's own (its main is compiled in beside this file); this file
// only hands the application the extra automation method before it starts.
#include "CCrxApp.h"
#include "CrxScriptedUser.h"

namespace {

[[maybe_unused]] const bool kScriptedUserRegistered = [] {
    CCrxApp::Extension() = [](qs::automation::AutomationObject& object) {
        if (crx::ScriptedUserWanted()) crx::AddScriptedUser(object);
    };
    return true;
}();

}  // namespace
