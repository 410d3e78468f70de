#include "TestResolver.h"

#include <dlfcn.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>
#include <map>
#include <mutex>

namespace {

std::mutex& NamesLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, std::vector<std::string>>& Names() {
    static std::map<std::string, std::vector<std::string>> names;
    return names;
}

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

GetAddrInfo SystemLookUp() {
    static const auto system = reinterpret_cast<GetAddrInfo>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    return system;
}

}  // namespace

namespace qs::test {

void ResolveAs(const std::string& name, const std::vector<std::string>& addresses) {
    std::lock_guard guard(NamesLock());
    if (addresses.empty()) Names().erase(name);
    else Names()[name] = addresses;
}

}  // namespace qs::test

// Defined in the program itself, it comes before the C library's for the
// program and every library it loads.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
    std::vector<std::string> addresses;
    if (node != nullptr) {
        std::lock_guard guard(NamesLock());
        if (const auto it = Names().find(node); it != Names().end()) addresses = it->second;
    }
    if (addresses.empty()) return SystemLookUp()(node, service, hints, result);
    // Each address looked up as a number, the answers chained in order: the
    // C library's freeaddrinfo frees each entry on its own.
    addrinfo numeric{};
    if (hints != nullptr) numeric = *hints;
    numeric.ai_flags |= AI_NUMERICHOST;
    numeric.ai_flags &= ~AI_CANONNAME;
    addrinfo* first = nullptr;
    addrinfo** tail = &first;
    for (const std::string& address : addresses) {
        addrinfo* found = nullptr;
        if (SystemLookUp()(address.c_str(), service, &numeric, &found) != 0) continue;
        *tail = found;
        while (*tail != nullptr) tail = &(*tail)->ai_next;
    }
    if (first == nullptr) return EAI_NONAME;
    *result = first;
    return 0;
}
