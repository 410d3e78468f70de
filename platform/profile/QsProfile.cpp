#include "QsProfile.h"

#include <ctime>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "FileReplacement.h"
#include "ProfileText.h"
#include "QsEnvironment.h"
#include "QsFileLinks.h"
#include "QsLockedFile.h"
#include "WholeFileReader.h"

using qs::profile::detail::ProfileText;

namespace {

std::string_view TrimProfileName(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool StorableSection(std::string_view s) {
    return !s.empty() && !HasLineBreak(s) && s.find(']') == std::string_view::npos;
}

bool StorableKey(std::string_view k) {
    return !k.empty() && !HasLineBreak(k) && k.find('=') == std::string_view::npos && k.front() != ';' &&
           k.front() != '[';
}

// ---- reading, with a cache of parsed files keyed by their identity ----

struct CachedProfile {
    dev_t dev;
    ino_t ino;
    timespec mtime;
    timespec ctime;
    off_t size;
    std::shared_ptr<const ProfileText> text;
};

std::mutex g_profileCacheMutex;
std::unordered_map<std::string, CachedProfile> g_profileCache;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

const std::shared_ptr<const ProfileText>& EmptyProfile() {
    static const std::shared_ptr<const ProfileText> empty = std::make_shared<const ProfileText>();
    return empty;
}

// A file changed in the last moments may share its identity with an earlier
// version: file systems reuse inode numbers at once and stamp times at timer
// granularity, so a replacement of the same size can look unchanged. Such a
// file is always read afresh.
bool RecentlyChanged(const struct stat& st) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - st.st_ctim.tv_sec < 2;
}

// The parsed file; an empty profile when the file is missing. Null when it
// exists but cannot be read (errno set, and *message when given). The file
// is read as a whole version (a colleague may be writing a team profile in
// its place), and the identity of the version read tells whether the
// cached parse is current. A read-modify-write passes useCache false: it
// must see the bytes on disk.
std::shared_ptr<const ProfileText> LoadProfile(const std::string& path, bool* exists = nullptr,
                                               bool useCache = true, std::string* message = nullptr) {
    if (exists) *exists = false;
    qs::storage::WholeFileReader in;
    const auto fail = [&] {
        if (message) *message = in.Message();
        errno = in.OsError();
        return nullptr;
    };
    if (!in.Open(path)) {
        if (in.OsError() == ENOENT || in.OsError() == ENOTDIR) return EmptyProfile();
        return fail();
    }
    if (exists) *exists = true;
    // A version kept aside while the file is incomplete is no file to cache.
    if (useCache && !in.FromJournal() && !RecentlyChanged(in.Status())) {
        const struct stat& st = in.Status();
        std::lock_guard<std::mutex> guard(g_profileCacheMutex);
        auto it = g_profileCache.find(path);
        if (it != g_profileCache.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
            it->second.size == st.st_size && SameTime(it->second.mtime, st.st_mtim) &&
            SameTime(it->second.ctime, st.st_ctim))
            return it->second.text;
    }
    std::string bytes;
    if (!in.Read(bytes)) return fail();
    // The version read, which a save in place may have made a later one
    // than the one opened.
    const struct stat st = in.Status();
    const bool cacheable = !in.FromJournal();
    in.Close();
    auto text = std::make_shared<const ProfileText>(bytes);
    if (!cacheable) return text;
    std::lock_guard<std::mutex> guard(g_profileCacheMutex);
    if (g_profileCache.size() > 64) g_profileCache.clear();
    g_profileCache[path] = CachedProfile{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim, st.st_size, text};
    return text;
}

// ---- telling a profile that cannot be read ----

thread_local std::string t_lastReadFailure;
std::atomic<qs::profile::ReadFailureReport> g_readFailureReport{nullptr};
// The files whose failure was told, until a read of them succeeds again:
// a program reads many settings of one profile, and is told once.
std::mutex g_toldMutex;
std::set<std::string> g_told;
std::atomic<bool> g_anyTold{false};

void TellReadFailure(const std::string& path, const std::string& message) {
    {
        std::lock_guard<std::mutex> guard(g_toldMutex);
        if (!g_told.insert(path).second) return;
        g_anyTold = true;
    }
    if (const auto report = g_readFailureReport.load()) report(message);
    else std::fprintf(stderr, "%s\n", message.c_str());
}

void ForgetReadFailure(const std::string& path) {
    if (!g_anyTold) return;
    std::lock_guard<std::mutex> guard(g_toldMutex);
    g_told.erase(path);
    g_anyTold = !g_told.empty();
}

// Why a profile that is not there to read is there all the same: a symbolic
// link whose file is gone (a team share not mounted, a file moved). Such a
// profile is one the user set up and cannot be read now, not a first run's;
// taken for empty, it would only have its settings told missing one by one.
// Empty for a name that is nothing at all. Nor is such a link written
// through: the folder it names may be the empty mount point of the share,
// and a profile made there would be read at the next start, without a word,
// in place of the user's own. So the words say that what this run changes
// is not kept.
std::string WhyThereButGone(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    const std::string target = qs::env::FollowLinks(path);
    return qs::storage::ReadFailureMessage(path, "it is a link to " + (target.empty() ? std::string("a file") : target) +
                                                     ", which is not there; settings changed in this run are not kept");
}

// The profile a reading function reads: empty when there is none, and when
// it cannot be read, said so (errno, LastReadFailure, the report).
std::shared_ptr<const ProfileText> LoadForReading(const char* file) {
    t_lastReadFailure.clear();
    if (!file || !*file) {
        errno = 0;
        return EmptyProfile();
    }
    const std::string path = qs::profile::ResolvePath(file);
    std::string message;
    bool exists = false;
    auto text = LoadProfile(path, &exists, true, &message);
    if (text && !exists) {
        message = WhyThereButGone(path);
        if (!message.empty()) {
            text = nullptr;
            errno = ENOENT;
        }
    }
    if (text) {
        ForgetReadFailure(path);
        errno = 0;
        return text;
    }
    const int err = errno;
    t_lastReadFailure = message;
    TellReadFailure(path, message);
    errno = err;
    return EmptyProfile();
}

// One locked read-modify-write. `edit` returns false to refuse the change.
bool ModifyProfile(const std::string& file, const std::function<bool(ProfileText&)>& edit) {
    if (file.empty()) {
        errno = EINVAL;
        return false;
    }
    std::string path = qs::profile::ResolvePath(file);
    if (file.find('/') == std::string::npos) qs::env::EnsureDirectory(qs::env::WindowsDirectory());
    // A link whose file is gone is refused as its read is, and told once
    // with it; before the lock too, which would be made beside its file.
    const auto refuseDangling = [&path] {
        const std::string gone = WhyThereButGone(path);
        if (gone.empty()) return false;
        TellReadFailure(path, gone);
        errno = ENOENT;
        return true;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT && refuseDangling()) return false;
    qs::files::SiblingLock lock(path);
    if (!lock.Locked()) return false;
    bool exists = false;
    auto current = LoadProfile(path, &exists, /*useCache=*/false);
    if (!current) return false;
    if (!exists && refuseDangling()) return false;
    ProfileText changed = *current;
    if (!edit(changed)) {
        errno = EINVAL;
        return false;
    }
    std::string bytes = changed.Serialize();
    if (bytes == current->Serialize()) return true;  // nothing to do (e.g. deleting a missing key)
    return qs::files::ReplaceAtomically(path, bytes);
}

// ---- copying into caller buffers, with the Windows truncation rules ----

std::uint32_t CopyValueOut(std::string_view value, char* buffer, std::uint32_t size) {
    if (!buffer || size == 0) return 0;
    size_t n = std::min<size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<std::uint32_t>(n);
}

std::uint32_t CopyListOut(const std::vector<std::string>& items, char* buffer, std::uint32_t size) {
    if (!buffer || size == 0) return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::string all;
    for (const auto& s : items) {
        all += s;
        all += '\0';
    }
    if (all.size() + 1 <= size) {
        std::memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = '\0';
        if (all.empty()) buffer[1] = '\0';
        return static_cast<std::uint32_t>(all.size());
    }
    std::memcpy(buffer, all.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

std::string_view StripQuotes(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v.remove_prefix(1);
        v.remove_suffix(1);
    }
    return v;
}

std::string_view DefaultOf(const char* def) {
    std::string_view d = def ? def : "";
    while (!d.empty() && (d.back() == ' ' || d.back() == '\t')) d.remove_suffix(1);
    return d;
}

std::vector<std::string> SectionNamesOf(const ProfileText& text) {
    std::vector<std::string> names;
    for (const auto& s : text.Sections())
        if (!s.name.empty()) names.push_back(s.name);
    return names;
}

std::vector<std::string> KeyNamesOf(const ProfileText& text, std::string_view section) {
    std::vector<std::string> names;
    if (const auto* s = text.FindSection(TrimProfileName(section)))
        for (const auto& e : s->entries)
            if (!e.key.empty()) names.push_back(e.key);
    return names;
}

// The value as the reading functions see it: quotes stripped; none when the
// key is missing or has no "=".
std::optional<std::string_view> LookUp(const ProfileText& text, std::string_view section, std::string_view key) {
    const auto* e = text.FindEntry(TrimProfileName(section), TrimProfileName(key));
    if (!e || !e->value) return std::nullopt;
    return StripQuotes(*e->value);
}

// Sign, then decimal digits or "0x" and hex digits, up to the first other
// char; 32-bit wrap-around as the Windows parser does.
unsigned int ParseProfileInt(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    unsigned int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    unsigned int result = 0;
    for (char c : s) {
        unsigned int digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned int>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned int>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned int>(c - 'A' + 10);
        else break;
        result = result * base + digit;
    }
    return negative ? 0u - result : result;
}

}  // namespace

std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                      char* buffer, std::uint32_t size, const char* file) {
    if (!buffer || size == 0) return 0;
    auto text = LoadForReading(file);
    if (!section) return CopyListOut(SectionNamesOf(*text), buffer, size);
    if (!key) {
        auto keys = KeyNamesOf(*text, section);
        if (keys.empty()) return CopyValueOut(DefaultOf(defaultValue), buffer, size);
        return CopyListOut(keys, buffer, size);
    }
    auto value = LookUp(*text, section, key);
    return CopyValueOut(value ? *value : DefaultOf(defaultValue), buffer, size);
}

unsigned int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file) {
    if (!section || !key) return static_cast<unsigned int>(defaultValue);
    auto text = LoadForReading(file);
    auto value = LookUp(*text, section, key);
    if (!value || value->empty()) return static_cast<unsigned int>(defaultValue);
    return ParseProfileInt(*value);
}

int WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
    if (!section) {
        // All null asks Windows to flush its cache; we write through.
        if (!key && !value) return 1;
        errno = EINVAL;
        return 0;
    }
    if (!file) {
        errno = EINVAL;
        return 0;
    }
    std::string sec(TrimProfileName(section));
    std::string k = key ? std::string(TrimProfileName(key)) : std::string();
    std::string v = value ? std::string(value) : std::string();
    bool ok = ModifyProfile(file, [&](ProfileText& text) {
        if (!key) {
            text.DeleteSection(sec);
            return true;
        }
        if (!value) {
            text.DeleteKey(sec, k);
            return true;
        }
        if (!StorableSection(sec) || !StorableKey(k) || HasLineBreak(v)) return false;
        text.Set(sec, k, v);
        return true;
    });
    return ok ? 1 : 0;
}

std::uint32_t GetPrivateProfileSection(const char* section, char* buffer, std::uint32_t size, const char* file) {
    if (!buffer || size == 0) return 0;
    std::vector<std::string> lines;
    if (section) {
        auto text = LoadForReading(file);
        if (const auto* s = text->FindSection(TrimProfileName(section))) {
            for (const auto& e : s->entries) {
                if (e.key.empty() && !e.value) continue;
                lines.push_back(e.value ? e.key + "=" + *e.value : e.key);
            }
        }
    }
    return CopyListOut(lines, buffer, size);
}

int WritePrivateProfileSection(const char* section, const char* data, const char* file) {
    if (!section || !file) {
        errno = EINVAL;
        return 0;
    }
    std::string sec(TrimProfileName(section));
    std::vector<std::string> lines;
    if (data) {
        for (const char* p = data; *p; p += std::strlen(p) + 1) lines.emplace_back(p);
    }
    bool ok = ModifyProfile(file, [&](ProfileText& text) {
        if (!StorableSection(sec)) return false;
        for (const auto& l : lines) {
            std::string_view line = TrimProfileName(l);
            if (HasLineBreak(line) || (!line.empty() && line.front() == '[')) return false;
        }
        if (!data) {
            text.DeleteSection(sec);
            return true;
        }
        text.ReplaceSection(sec, lines);
        return true;
    });
    return ok ? 1 : 0;
}

std::uint32_t GetPrivateProfileSectionNames(char* buffer, std::uint32_t size, const char* file) {
    return GetPrivateProfileString(nullptr, nullptr, nullptr, buffer, size, file);
}

namespace qs::profile {

std::string ResolvePath(const std::string& file) {
    if (file.empty()) return file;
    std::string path = file.find('/') == std::string::npos ? qs::env::WindowsDirectory() + "/" + file : file;
    // Windows file names ignore case, and the program spells the same
    // profile both ways; an existing file of another case is the one meant.
    // A link whose file is gone has the name itself.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 || errno != ENOENT || ::lstat(path.c_str(), &st) == 0) return path;
    std::string dir = qs::files::ParentOf(path);
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return path;
    std::string match;
    while (const dirent* e = ::readdir(d)) {
        if (qs::profile::detail::EqualNoCase(e->d_name, name)) {
            match = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return match.empty() ? path : (dir == "/" ? "/" : dir + "/") + match;
}

std::string ReadString(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& defaultValue) {
    auto text = LoadForReading(file.c_str());
    auto value = LookUp(*text, section, key);
    return value ? std::string(*value) : std::string(DefaultOf(defaultValue.c_str()));
}

int ReadInt(const std::string& file, const std::string& section, const std::string& key, int defaultValue) {
    return static_cast<int>(GetPrivateProfileInt(section.c_str(), key.c_str(), defaultValue, file.c_str()));
}

bool HasValue(const std::string& file, const std::string& section, const std::string& key) {
    auto text = LoadForReading(file.c_str());
    return LookUp(*text, section, key).has_value();
}

bool WriteString(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value) {
    return WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != 0;
}

std::optional<std::string> ReadValue(const std::string& file, const std::string& section, const std::string& key) {
    auto text = LoadForReading(file.c_str());
    auto value = LookUp(*text, section, key);
    return value ? std::optional<std::string>(std::string(*value)) : std::nullopt;
}

int IntOfValue(const std::optional<std::string>& value, int defaultValue) {
    if (!value || value->empty()) return defaultValue;
    return static_cast<int>(ParseProfileInt(*value));
}

bool WriteStringIfUnchanged(const std::string& file, const std::string& section, const std::string& key,
                            const std::optional<std::string>& expected, const std::string& value) {
    const std::string sec(TrimProfileName(section));
    const std::string k(TrimProfileName(key));
    return ModifyProfile(file, [&](ProfileText& text) {
        if (!StorableSection(sec) || !StorableKey(k) || HasLineBreak(value)) return false;
        const auto now = LookUp(text, sec, k);
        const bool unchanged = expected ? now && *now == *expected : !now;
        if (unchanged) text.Set(sec, k, value);
        return true;
    });
}

bool WriteInt(const std::string& file, const std::string& section, const std::string& key, int value) {
    return WriteString(file, section, key, std::to_string(value));
}

bool DeleteKey(const std::string& file, const std::string& section, const std::string& key) {
    return WritePrivateProfileString(section.c_str(), key.c_str(), nullptr, file.c_str()) != 0;
}

bool DeleteSection(const std::string& file, const std::string& section) {
    return WritePrivateProfileString(section.c_str(), nullptr, nullptr, file.c_str()) != 0;
}

std::vector<std::string> Sections(const std::string& file) { return SectionNamesOf(*LoadForReading(file.c_str())); }

std::vector<std::string> Keys(const std::string& file, const std::string& section) {
    return KeyNamesOf(*LoadForReading(file.c_str()), section);
}

const std::string& LastReadFailure() { return t_lastReadFailure; }

void SetReadFailureReport(ReadFailureReport report) { g_readFailureReport = report; }

void TellValueTaken(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& message) {
    static std::mutex toldMutex;
    static std::set<std::string> told;
    {
        const std::string what = ResolvePath(file) + '\0' + section + '\0' + key + '\0' + message;
        std::lock_guard<std::mutex> guard(toldMutex);
        if (!told.insert(what).second) return;
    }
    if (const auto report = g_readFailureReport.load()) report(message);
    else std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace qs::profile
