#include "DebugOutput.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace faultbox {

void DebugOutput(const char* text) {
    std::string line = text ? text : "";
    if (line.empty() || (line.back() != '\n' && line.back() != '\r')) line += '\n';
    // One write per message, so lines of several processes sharing a
    // terminal or log never interleave within a line.
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

bool TracingOn() {
    const char* value = std::getenv("QS_FAULTBOX_TRACE");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

void DebugTrace(const char* text) {
    if (TracingOn()) DebugOutput(text);
}

}  // namespace faultbox
