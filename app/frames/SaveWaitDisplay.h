#pragma once
// A save in place that waits for another user's or program's read of the
// file, or for the disk's clock (FileReplacement.h's wait report): the busy
// cursor and the status bar's words for as long as it waits, the window kept
// painted meanwhile.
#include <string>

namespace qs::storage {
enum class WaitStage;
enum class WaitFor;
}

namespace qs::app {

// The words the status bar shows while a save of path waits.
std::string SaveWaitText(const std::string& path, qs::storage::WaitFor what);
// The report the program hands the replacement (SetWaitReport).
void ShowSaveWait(const std::string& path, qs::storage::WaitStage stage, qs::storage::WaitFor what);

}  // namespace qs::app
