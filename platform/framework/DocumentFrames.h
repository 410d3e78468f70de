#pragma once
// A new document in a frame of its own, made the one way every caller needs:
// the document may not close itself while its frame is being made, and a
// document that cannot be made ready leaves neither itself nor its frame.
#include <functional>

#include "WindowsTypes.h"

class CDocTemplate;
class CDocument;

namespace qs::fw {

// A new document of tmpl in a new frame, made ready by prepare (which titles
// and fills it). Null when the document, its frame or prepare fails, and then
// nothing is left behind; else the frame gets its initial update, shown when
// bMakeVisible is set.
CDocument* NewDocumentInFrame(CDocTemplate& tmpl, const std::function<BOOL(CDocument&)>& prepare, BOOL bMakeVisible);

}  // namespace qs::fw
