#pragma once
// The two messages the tail program sends its caller, and its command ids.
// (Its windows do not message one another: they ask through CrxWindows.)
#include "WindowMessages.h"

enum : UINT {
    ID_VIEW_GRAPH = 32771,
    ID_VIEW_GRID = 32772,
    ID_POINT_EXCLUDE = 32773,
    ID_POINT_MODIFY = 32774,
    ID_CRX_APPLY = 32775,
    ID_CRX_CANCEL = 32776,
    ID_CRX_RESET = 32777,
};

// Resource ids.
enum : UINT {
    IDR_MAINFRAME = 128,
    IDR_CRXTYPE = 129,
    IDR_GRAPHFRAME = 133,
    IDR_GRIDFRAME = 134,
};

// "TF_REFRESH" and "TF_GET_PRECISION", registered by name so that the
// caller and this program agree on the numbers.
UINT TfRefreshMessage();
UINT TfGetPrecisionMessage();

// The curves, in the order of the tabs and the graph's check boxes.
inline constexpr int kCurveCount = 3;
