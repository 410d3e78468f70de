/*
 * Loads the statistics-import library with dlopen and keeps its handle and entry points until
 * Release or destruction.
 */
#include "startup/LexigroveLoader.h"

#include <dlfcn.h>

namespace qs::app {

bool LexigroveLoader::Load(const std::string& systemDirectory) {
    // Releasing first means a failed load leaves nothing loaded.
    Release();
    const std::string path = systemDirectory + "/" + kLibraryName;
    // RTLD_NOW resolves every symbol at open time, so missing dependencies fail here. RTLD_LOCAL
    // keeps the library's symbols out of later lookups by other libraries.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return false;
    auto get = reinterpret_cast<GetLexigroveInstanceFn>(::dlsym(h, "GetLexigroveInstance"));
    auto release = reinterpret_cast<ReleaseLexigroveInstanceFn>(::dlsym(h, "ReleaseLexigroveInstance"));
    if (!get || !release) {
        ::dlclose(h);
        return false;
    }
    m_handle = h;
    m_path = path;
    m_get = get;
    m_release = release;
    m_startError = reinterpret_cast<GetLexigroveStartErrorFn>(::dlsym(h, "GetLexigroveStartError"));
    return true;
}

void LexigroveLoader::Release() {
    if (m_handle) ::dlclose(m_handle);
    m_handle = nullptr;
    m_path.clear();
    m_get = nullptr;
    m_release = nullptr;
    m_startError = nullptr;
}

}  // namespace qs::app
