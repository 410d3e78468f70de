#pragma once
// Minimal stand-ins for the classes start-up creates whose own subsystems
// are not part of the program yet: the documents, frames and views the
// document templates combine. Each keeps only what start-up and shutdown touch; the real class
// replaces it (remove it here and include the subsystem's header instead).
#include <QMdiSubWindow>  // CMDIFrameWnd.h keeps a QPointer to one
#include <QWidget>

#include "CDocument.h"
#include "CMDIChildWnd.h"
#include "CSpreadsheetWnd.h"  // the start-up grid
#include "CView.h"
#include "frames/NotYetView.h"

// Documents, frames and views of the templates, each named as its
// subsystem names it, in a namespace of their own so the real classes can
// arrive without a clash.
namespace qs::app::placeholder {
// (None is left: every class the templates name is the real one.)
}  // namespace qs::app::placeholder
