#pragma once
// The debugger output of the library. Each call is one message, written to
// standard error as one line: a text that does not end its own line gets a
// line end.
#include <string>

namespace faultbox {

void DebugOutput(const char* text);
inline void DebugOutput(const std::string& text) { DebugOutput(text.c_str()); }

// The library's own comings and goings (loading, pipes made and removed):
// written only while tracing is on, so a program that loads the library
// keeps its standard error quiet. Tracing is on when the environment
// variable QS_FAULTBOX_TRACE is set to anything but "0" or empty.
bool TracingOn();
void DebugTrace(const char* text);

}  // namespace faultbox
