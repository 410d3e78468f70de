/*
 * Emulates the Windows registry calls on top of three hive files, one per predefined root, parsed
 * and printed by RegistryHive. A handle is either a predefined value (kFirstPredefinedKey plus the
 * root's index) or a heap QsRegistryKeyHandle made by RegOpenKeyEx or RegCreateKeyEx and freed by
 * RegCloseKey, and ResolveHandle turns either into a KeyRef. Reads go through LoadHive, which
 * shares one parsed hive per file until the file's stat stamp changes. Every change goes through
 * ModifyHive, which locks, reloads, edits a copy and replaces the file atomically. The
 * qs::registry helpers take the same paths for callers that want whole strings and DWORDs.
 */
#include "QsRegistry.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "QsEnvironment.h"
#include "QsLockedFile.h"
#include "RegistryHive.h"

using qs::registry::detail::HiveKey;
using qs::registry::detail::HiveValue;
using qs::registry::detail::RegistryHive;

// An opened key: the root's index (0 to 2), the key path as spelled in the hive, and the access
// asked for, which the value and enumeration calls check. It is made with new by the open and
// create calls and deleted by RegCloseKey.
struct QsRegistryKeyHandle {
    int root;
    std::string path;
    REGSAM access;
};

namespace {

// Predefined handles are this value plus root index 0, 1 or 2, in the order kRootCount's comment
// gives; they are never dereferenced.
constexpr std::uintptr_t kFirstPredefinedKey = 0x80000000u;
constexpr int kRootCount = 3;   // classes root, current user, local machine

// A key as the functions see it: which root file, which path, what access.
struct KeyRef {
    int root = -1;
    std::string path;
    REGSAM access = 0;
    // True for a root handle: its path is empty, it has full access, and it is neither freed on
    // close nor checked for deletion before writes.
    bool predefined = false;
};

// A value in the predefined range names a root with full access; any other non-null value is taken
// as a QsRegistryKeyHandle pointer. Null gives false, which callers turn into
// ERROR_INVALID_HANDLE.
bool ResolveHandle(HKEY key, KeyRef& ref) {
    auto raw = reinterpret_cast<std::uintptr_t>(key);
    if (raw >= kFirstPredefinedKey && raw < kFirstPredefinedKey + kRootCount) {
        ref.root = static_cast<int>(raw - kFirstPredefinedKey);
        ref.path.clear();
        ref.access = KEY_ALL_ACCESS;
        ref.predefined = true;
        return true;
    }
    if (!key) return false;
    ref.root = key->root;
    ref.path = key->path;
    ref.access = key->access;
    ref.predefined = false;
    return true;
}

// Appends a "\"-separated subkey path; no leading "\" and no empty parts,
// a trailing "\" is ignored.
bool JoinKeyPath(const std::string& base, const char* sub, std::string& out) {
    out = base;
    // A null or empty subkey names the base key itself, which RegDeleteKey and the helpers then
    // act on.
    if (!sub || !*sub) return true;
    std::string s = sub;
    if (s.front() == '\\') return false;
    while (!s.empty() && s.back() == '\\') s.pop_back();
    if (s.find("\\\\") != std::string::npos) return false;
    out = base.empty() ? s : base + "\\" + s;
    return true;
}

// Maps a root index to its hive file: classes root and local machine under the machine
// configuration directory, current user under the user's. An unknown index gives an empty path,
// which ModifyHive reports as ERROR_INVALID_HANDLE.
std::string RootFile(int root) {
    switch (root) {
    case 0: return qs::env::MachineConfigDirectory() + "/hkcr.reg";
    case 1: return qs::env::UserConfigDirectory() + "/hkcu.reg";
    case 2: return qs::env::MachineConfigDirectory() + "/hklm.reg";
    default: return std::string();
    }
}

// ---- the hives, read through a cache keyed by the file's identity ----

struct CachedHive {
    // The stat stamp the hive was parsed under. A cache hit needs all five fields equal, so a file
    // replaced by rename (new inode) or rewritten in place (new size or times) is parsed again.
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtime;
    timespec ctime;
    // Shared with readers: a caller keeps its hive alive while a newer one replaces the cache
    // entry.
    std::shared_ptr<const RegistryHive> hive;
};

// Guards g_hiveCache only. Parsing happens outside it, so two threads may parse the same file at
// once and the last to finish fills the entry.
std::mutex g_hiveCacheMutex;
std::unordered_map<std::string, CachedHive> g_hiveCache;

bool SameStamp(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Null when the file exists but cannot be read.
std::shared_ptr<const RegistryHive> LoadHive(int root) {
    std::string file = RootFile(root);
    struct stat st {};
    // A missing file or directory reads as a fresh empty hive, so an unwritten root looks like one
    // with no keys. Any other stat failure counts as unreadable.
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::make_shared<const RegistryHive>();
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(g_hiveCacheMutex);
        auto it = g_hiveCache.find(file);
        // A stamp taken before reading is never newer than the text read
        // after it (a write in between, by rename or in place, only makes
        // the text newer, which the next stamp then tells apart).
        if (it != g_hiveCache.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
            it->second.size == st.st_size && SameStamp(it->second.mtime, st.st_mtim) &&
            SameStamp(it->second.ctime, st.st_ctim))
            return it->second.hive;
    }
    std::string text;
    bool exists = false;
    // A read failure gives null without touching the cache, so the next call tries again.
    if (!qs::files::ReadWhole(file, text, &exists)) return nullptr;
    auto hive = std::make_shared<const RegistryHive>(text);
    std::lock_guard<std::mutex> guard(g_hiveCacheMutex);
    // Stored under the stamp taken before reading, so a write landing between stat and read at
    // worst costs one extra parse later.
    g_hiveCache[file] = CachedHive{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, hive};
    return hive;
}

// One locked read-modify-write of a root file; `edit` returns the result.
LONG ModifyHive(int root, const std::function<LONG(RegistryHive&)>& edit) {
    std::string file = RootFile(root);
    if (file.empty()) return ERROR_INVALID_HANDLE;
    // Creates the configuration directory first, so the lock and the first write of a new hive
    // have somewhere to go.
    if (!qs::env::EnsureDirectory(qs::files::ParentOf(file))) return ERROR_REGISTRY_IO_FAILED;
    qs::files::SiblingLock lock(file);
    if (!lock.Locked()) return ERROR_REGISTRY_IO_FAILED;
    // Loaded only after the lock is held, so the edit starts from the last writer's file and no
    // concurrent change is lost.
    auto current = LoadHive(root);
    if (!current) return ERROR_REGISTRY_IO_FAILED;
    // The edit works on a copy; the cached hive that readers share is never changed.
    RegistryHive changed = *current;
    LONG rc = edit(changed);
    if (rc != ERROR_SUCCESS) return rc;
    std::string text = changed.Serialize();
    // An edit that changes nothing (deleting a tree that is not there, setting a value to what it
    // holds) writes no file, so it creates none either.
    if (text == current->Serialize()) return ERROR_SUCCESS;
    return qs::files::ReplaceAtomically(file, text) ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

// What a read finds when the key is gone: a root always exists, a key
// opened earlier was deleted.
LONG MissingKey(const KeyRef& ref) { return ref.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED; }

// String types get a terminating NUL when the caller's bytes lack one: REG_SZ "ab" with size 2 is
// stored as a, b, NUL. Null data gives an empty value, or a lone NUL for strings.
std::string StoredBytes(DWORD type, const BYTE* data, DWORD size) {
    std::string bytes = data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && (bytes.empty() || bytes.back() != '\0')) bytes += '\0';
    return bytes;
}

// Value names match after RegistryHive::Fold. An existing value keeps its stored name and takes
// the new type and bytes; a new one is appended, so enumeration order is creation order.
void SetHiveValue(HiveKey& key, const std::string& name, DWORD type, const std::string& bytes) {
    for (auto& v : key.values) {
        if (RegistryHive::Fold(v.name) == RegistryHive::Fold(name)) {
            v.type = type;
            v.bytes = bytes;
            return;
        }
    }
    key.values.push_back(HiveValue{name, type, bytes});
}

// The type is written first, even when the call then fails. Data without dataSize is invalid,
// dataSize alone asks for the size, and a buffer too small gets ERROR_MORE_DATA with the size
// needed: a 6-byte value with *dataSize 4 returns ERROR_MORE_DATA and sets 6.
LONG CopyData(const HiveValue& v, DWORD* type, BYTE* data, DWORD* dataSize) {
    if (type) *type = v.type;
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    if (!dataSize) return ERROR_SUCCESS;
    DWORD needed = static_cast<DWORD>(v.bytes.size());
    if (data && *dataSize < needed) {
        *dataSize = needed;
        return ERROR_MORE_DATA;
    }
    if (data) std::memcpy(data, v.bytes.data(), needed);
    *dataSize = needed;
    return ERROR_SUCCESS;
}

// Needs room for the NUL: name "Run" needs *size of at least 4, and on success *size becomes 3. On
// ERROR_MORE_DATA *size is left as given.
LONG CopyName(const std::string& name, char* buffer, DWORD* size) {
    if (!buffer || !size) return ERROR_INVALID_PARAMETER;
    if (*size < name.size() + 1) return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The value a convenience read looks at, or null.
const HiveValue* FindForRead(HKEY root, const std::string& path, const std::string& name,
                             std::shared_ptr<const RegistryHive>& hive) {
    KeyRef ref;
    std::string full;
    if (!ResolveHandle(root, ref) || !JoinKeyPath(ref.path, path.c_str(), full)) return nullptr;
    // hive is handed back to the caller because the returned pointer points into it; dropping it
    // first would leave that pointer dangling.
    hive = LoadHive(ref.root);
    if (!hive) return nullptr;
    const HiveKey* key = hive->Find(full);
    return key ? RegistryHive::FindValue(*key, name) : nullptr;
}

// Resolves the path under root, creates any missing keys along it and sets the value, all in one
// locked write. Under an opened handle whose key was deleted it fails with ERROR_KEY_DELETED
// rather than recreating the key.
LONG WriteValueAt(HKEY root, const std::string& path, const std::string& name, DWORD type, const std::string& bytes) {
    KeyRef ref;
    std::string full;
    if (!ResolveHandle(root, ref)) return ERROR_INVALID_HANDLE;
    if (!JoinKeyPath(ref.path, path.c_str(), full)) return ERROR_BAD_PATHNAME;
    return ModifyHive(ref.root, [&](RegistryHive& hive) -> LONG {
        if (!ref.predefined && !hive.Find(ref.path)) return ERROR_KEY_DELETED;
        hive.Create(full);
        SetHiveValue(*hive.Find(full), name, type, bytes);
        return ERROR_SUCCESS;
    });
}

}  // namespace

// Opens only an existing key. The handle stores the path as spelled in the hive, whatever case the
// caller used, and the access as asked, unchecked here; options are ignored.
LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD /*options*/, REGSAM access, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    KeyRef ref;
    if (!ResolveHandle(key, ref)) return ERROR_INVALID_HANDLE;
    std::string full;
    if (!JoinKeyPath(ref.path, subKey, full)) return ERROR_BAD_PATHNAME;
    // An unreadable hive is ERROR_REGISTRY_IO_FAILED, kept apart from a key that is not there.
    auto hive = LoadHive(ref.root);
    if (!hive) return ERROR_REGISTRY_IO_FAILED;
    const HiveKey* found = hive->Find(full);
    if (!found) return ERROR_FILE_NOT_FOUND;
    *result = new QsRegistryKeyHandle{ref.root, found->path, access};
    return ERROR_SUCCESS;
}

// Creates the key and any missing parents in one locked write, or opens the key when it exists;
// disposition says which. The handle gets the hive's spelling of the path.
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD /*reserved*/, char* /*keyClass*/, DWORD /*options*/,
                    REGSAM access, const void* /*security*/, HKEY* result, DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    KeyRef ref;
    if (!ResolveHandle(key, ref)) return ERROR_INVALID_HANDLE;
    std::string full;
    if (!JoinKeyPath(ref.path, subKey, full)) return ERROR_BAD_PATHNAME;
    bool created = false;
    std::string spelled = full;
    LONG rc = ModifyHive(ref.root, [&](RegistryHive& hive) -> LONG {
        if (!ref.predefined && !hive.Find(ref.path)) return ERROR_KEY_DELETED;
        created = hive.Create(full);
        spelled = hive.Find(full)->path;
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = new QsRegistryKeyHandle{ref.root, spelled, access};
    return ERROR_SUCCESS;
}

// Root handles are not heap objects and stay usable after closing; any other handle is freed and
// must not be used again.
LONG RegCloseKey(HKEY key) {
    KeyRef ref;
    if (!ResolveHandle(key, ref)) return ERROR_INVALID_HANDLE;
    if (!ref.predefined) delete key;
    return ERROR_SUCCESS;
}

// A null name reads the key's unnamed value (name "").
LONG RegQueryValueEx(HKEY key, const char* name, DWORD* /*reserved*/, DWORD* type, BYTE* data, DWORD* dataSize) {
    KeyRef ref;
    if (!ResolveHandle(key, ref)) return ERROR_INVALID_HANDLE;
    if (!(ref.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    auto hive = LoadHive(ref.root);
    if (!hive) return ERROR_REGISTRY_IO_FAILED;
    const HiveKey* k = hive->Find(ref.path);
    if (!k) return MissingKey(ref);
    const HiveValue* v = RegistryHive::FindValue(*k, name ? name : "");
    if (!v) return ERROR_FILE_NOT_FOUND;
    return CopyData(*v, type, data, dataSize);
}

// Null data is allowed only with dataSize 0, giving an empty value (a lone NUL for string types).
LONG RegSetValueEx(HKEY key, const char* name, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD dataSize) {
    KeyRef ref;
    if (!ResolveHandle(key, ref)) return ERROR_INVALID_HANDLE;
    if (!(ref.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!data && dataSize > 0) return ERROR_INVALID_PARAMETER;
    std::string bytes = StoredBytes(type, data, dataSize);
    std::string valueName = name ? name : "";
    // The key is looked up again under the lock, so a key deleted since the handle was opened
    // gives ERROR_KEY_DELETED and no value is written.
    return ModifyHive(ref.root, [&](RegistryHive& hive) -> LONG {
        HiveKey* k = hive.Find(ref.path);
        if (!k) return MissingKey(ref);
        SetHiveValue(*k, valueName, type, bytes);
        return ERROR_SUCCESS;
    });
}

// Folded once, outside the edit. Values match by folded name as in SetHiveValue, and a missing
// value is ERROR_FILE_NOT_FOUND, which leaves the file unwritten.
LONG RegDeleteValue(HKEY key, const char* name) {
    KeyRef ref;
    if (!ResolveHandle(key, ref)) return ERROR_INVALID_HANDLE;
    if (!(ref.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    std::string folded = RegistryHive::Fold(name ? name : "");
    return ModifyHive(ref.root, [&](RegistryHive& hive) -> LONG {
        HiveKey* k = hive.Find(ref.path);
        if (!k) return MissingKey(ref);
        auto it = std::find_if(k->values.begin(), k->values.end(),
                               [&](const HiveValue& v) { return RegistryHive::Fold(v.name) == folded; });
        if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
        k->values.erase(it);
        return ERROR_SUCCESS;
    });
}

// Deletes one key, only when it has no subkeys (otherwise ERROR_ACCESS_DENIED); DeleteTree removes
// whole branches. An empty subKey under an opened handle names that handle's own key.
LONG RegDeleteKey(HKEY key, const char* subKey) {
    if (!subKey) return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    if (!ResolveHandle(key, ref)) return ERROR_INVALID_HANDLE;
    std::string full;
    if (!JoinKeyPath(ref.path, subKey, full)) return ERROR_BAD_PATHNAME;
    if (full.empty()) return ERROR_ACCESS_DENIED;   // a root cannot go
    return ModifyHive(ref.root, [&](RegistryHive& hive) -> LONG {
        if (!hive.Find(full)) return ERROR_FILE_NOT_FOUND;
        if (!hive.SubKeys(full).empty()) return ERROR_ACCESS_DENIED;
        hive.Remove(full);
        return ERROR_SUCCESS;
    });
}

// index walks hive->SubKeys in its order; past the end is ERROR_NO_MORE_ITEMS. Keys carry no
// class, so on success the class buffer gets an empty string and *classSize 0; the last write time
// is not filled.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* /*reserved*/, char* keyClass,
                  DWORD* classSize, void* /*lastWriteTime*/) {
    KeyRef ref;
    if (!ResolveHandle(key, ref)) return ERROR_INVALID_HANDLE;
    if (!(ref.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    auto hive = LoadHive(ref.root);
    if (!hive) return ERROR_REGISTRY_IO_FAILED;
    if (!hive->Find(ref.path)) return MissingKey(ref);
    auto names = hive->SubKeys(ref.path);
    if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
    LONG rc = CopyName(names[index], name, nameSize);
    if (rc == ERROR_SUCCESS && classSize) {
        if (keyClass && *classSize > 0) keyClass[0] = '\0';
        *classSize = 0;
    }
    return rc;
}

// Both name and data are copied, and a name error takes precedence over a data error in the
// result.
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* /*reserved*/, DWORD* type, BYTE* data,
                  DWORD* dataSize) {
    KeyRef ref;
    if (!ResolveHandle(key, ref)) return ERROR_INVALID_HANDLE;
    if (!(ref.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    auto hive = LoadHive(ref.root);
    if (!hive) return ERROR_REGISTRY_IO_FAILED;
    const HiveKey* k = hive->Find(ref.path);
    if (!k) return MissingKey(ref);
    if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
    const HiveValue& v = k->values[index];
    LONG rc = CopyName(v.name, name, nameSize);
    LONG dataRc = CopyData(v, type, data, dataSize);
    return rc != ERROR_SUCCESS ? rc : dataRc;
}

namespace qs::registry {

// The value up to its first NUL (all of it if it has none). Only REG_SZ and REG_EXPAND_SZ count; a
// missing key, a missing value or an unreadable hive all give false. out may be null to test
// presence.
bool ReadString(HKEY root, const std::string& path, const std::string& name, std::string* out) {
    std::shared_ptr<const RegistryHive> hive;
    const HiveValue* v = FindForRead(root, path, name, hive);
    if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ)) return false;
    if (out) *out = v->bytes.substr(0, v->bytes.find('\0'));
    return true;
}

// Only REG_DWORD with exactly four bytes counts. The bytes are little-endian, folded from the last
// one down: 01 00 00 00 gives 1.
bool ReadDword(HKEY root, const std::string& path, const std::string& name, DWORD* out) {
    std::shared_ptr<const RegistryHive> hive;
    const HiveValue* v = FindForRead(root, path, name, hive);
    if (!v || v->type != REG_DWORD || v->bytes.size() != 4) return false;
    DWORD d = 0;
    for (int k = 3; k >= 0; --k) d = d * 256 + static_cast<unsigned char>(v->bytes[k]);
    if (out) *out = d;
    return true;
}

// Stored with its terminating NUL, the form StoredBytes gives strings set through RegSetValueEx,
// and ReadString stops at it. Missing keys on the path are created.
bool WriteString(HKEY root, const std::string& path, const std::string& name, const std::string& value) {
    return WriteValueAt(root, path, name, REG_SZ, value + '\0') == ERROR_SUCCESS;
}

// Little-endian, matching ReadDword: 0x12345678 is stored as 78 56 34 12.
bool WriteDword(HKEY root, const std::string& path, const std::string& name, DWORD value) {
    std::string bytes(4, '\0');
    for (int k = 0; k < 4; ++k) bytes[k] = static_cast<char>((value >> (8 * k)) & 0xff);
    return WriteValueAt(root, path, name, REG_DWORD, bytes) == ERROR_SUCCESS;
}

// Opens a handle asking KEY_SET_VALUE, which RegDeleteValue checks. A missing key or value gives
// false, and the handle is closed either way.
bool DeleteValue(HKEY root, const std::string& path, const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
    LONG rc = RegDeleteValue(key, name.c_str());
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

// Removes the key and everything under it; an empty resulting path (a root) is refused. A tree
// that is not there still counts as success, and ModifyHive then writes nothing.
bool DeleteTree(HKEY root, const std::string& path) {
    KeyRef ref;
    std::string full;
    if (!ResolveHandle(root, ref) || !JoinKeyPath(ref.path, path.c_str(), full) || full.empty()) return false;
    return ModifyHive(ref.root, [&](RegistryHive& hive) -> LONG {
        hive.RemoveTree(full);
        return ERROR_SUCCESS;
    }) == ERROR_SUCCESS;
}

// An unreadable hive reads as no key here, and SubKeys and ValueNames give empty lists for it.
bool KeyExists(HKEY root, const std::string& path) {
    KeyRef ref;
    std::string full;
    if (!ResolveHandle(root, ref) || !JoinKeyPath(ref.path, path.c_str(), full)) return false;
    auto hive = LoadHive(ref.root);
    return hive && hive->Find(full);
}

std::vector<std::string> SubKeys(HKEY root, const std::string& path) {
    KeyRef ref;
    std::string full;
    if (!ResolveHandle(root, ref) || !JoinKeyPath(ref.path, path.c_str(), full)) return {};
    auto hive = LoadHive(ref.root);
    if (!hive || !hive->Find(full)) return {};
    return hive->SubKeys(full);
}

// Names in stored order, as spelled, the same order RegEnumValue indexes.
std::vector<std::string> ValueNames(HKEY root, const std::string& path) {
    KeyRef ref;
    std::string full;
    if (!ResolveHandle(root, ref) || !JoinKeyPath(ref.path, path.c_str(), full)) return {};
    auto hive = LoadHive(ref.root);
    const HiveKey* k = hive ? hive->Find(full) : nullptr;
    std::vector<std::string> names;
    if (k)
        for (const auto& v : k->values) names.push_back(v.name);
    return names;
}

// The file behind a root handle; empty for an opened key or an invalid handle.
std::string HiveFile(HKEY root) {
    KeyRef ref;
    if (!ResolveHandle(root, ref) || !ref.predefined) return std::string();
    return RootFile(ref.root);
}

}  // namespace qs::registry
