/*
 * Finds the program's system settings and shares them between processes. It reads the machine's
 * Windows directory, the user name, a terminal-server flag that QS_TERMSERV_QS can force, and in
 * terminal-server mode the user's own Windows folder. That folder is found through the edition's
 * profile and network.ini. INI files are read whole and matched without regard to case. Messages
 * go to a replaceable sink, or to stderr when none is set. PublishSystemValues writes the found
 * values into a named shared block that stays open for the process's life.
 * ReadPublishedSystemValues reads them back in this or another process, accepting only a block
 * whose magic was written.
 */
#include "SystemInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <system_error>

#include "QsEnvironment.h"
#include "QsProfile.h"
#include "QsSharedMemory.h"
#include "WholeFileReader.h"

namespace qs::sysinfo {

namespace {

namespace fs = std::filesystem;

// Function-local statics are built on first use, so the sink can be set before or after any other
// static is made.
std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

MessageSink& Sink() {
    static MessageSink sink;
    return sink;
}

// Lowers each byte through unsigned char, since passing a negative char to tolower is undefined.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool EqualsNoCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    // For example, "/home/ann/WINDOWS" ends with "/Windows".
    return s.size() >= tail.size() && EqualsNoCase(s.substr(s.size() - tail.size()), tail);
}

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// An empty folder gives the bare name, and a folder ending in '/' gets no second slash.
std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

void Exclaim(const std::string& text, const std::string& caption = std::string()) {
    ShowMessage(text, caption, MessageIcon::Exclamation);
}

// Shared by the two directory lookups: the key names an existing folder.
// Whether the profile cannot be read at all (a folder of its name, a file of
// mode 000). Asked through the profile reader, whose read-failure report
// then tells it once, with its cause, as it tells every profile read that
// fails.
bool ProfileCannotBeRead(const std::string& profile) {
    // The value read is thrown away; only whether the read recorded a failure matters here.
    qs::profile::ReadString(profile, "Settings", "System Directory");
    return !qs::profile::LastReadFailure().empty();
}

// Returns false without a message when the edition has no profile or the profile file is missing.
// A missing key or a missing folder is shown with the profile's name as the caption. result is
// only written on success.
bool FindProfileDirectory(const std::string& edition, const std::string& directory, const char* key,
                          const char* missingFolderText, const char* missingKeyText, std::string& result) {
    const std::string profileName = ProfileNameForEdition(edition);
    if (profileName.empty()) return false;
    const std::string profile = ResolveNoCase(directory, profileName);
    if (!FileExists(profile, true)) return false;
    std::string value;
    // An empty value counts as a missing key.
    if (!ReadIniString(profile, "Settings", key, value) || value.empty()) {
        // Its settings are not missing from it one by one: saying so would
        // bury the cause the reader's report gives.
        if (ProfileCannotBeRead(profile)) return false;
        Exclaim(missingKeyText, profileName);
        return false;
    }
    if (!DirectoryExists(value)) {
        Exclaim(missingFolderText, profileName);
        return false;
    }
    result = value;
    return true;
}

// Layout of the published values in shared memory. The magic tells a block
// that was written from one that was only created.
struct SharedSystemBlock {
    // Equals kSharedSystemMagic only once PublishSystemValues has filled the fields.
    std::uint32_t magic;
    std::uint32_t terminalServer;
    // One byte more than kMaxPath, so a path of full length is still followed by NUL.
    char windowsDirectory[kMaxPath + 1];
    char profileDirectory[kMaxPath + 1];
};
constexpr std::uint32_t kSharedSystemMagic = 0x51535359;  // "QSSY"

constexpr const char* kSharedSystemName = "QuillstoneSystemInformation";

// The published block stays open for the life of the process, so other
// processes find it while any process of the program runs; it goes away
// with the last of them.
qs::ipc::SharedMemory& PublishedBlock() {
    static qs::ipc::SharedMemory block;
    return block;
}

void CopyField(char (&dst)[kMaxPath + 1], const std::string& src) {
    // Zeroed first, so a shorter path is padded with NULs; a longer one is cut to kMaxPath bytes.
    std::memset(dst, 0, sizeof dst);
    std::memcpy(dst, src.data(), std::min(src.size(), kMaxPath));
}

}  // namespace

void SetMessageSink(MessageSink sink) {
    std::lock_guard lock(SinkMutex());
    // An empty sink sends later messages back to stderr.
    Sink() = std::move(sink);
}

void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
    // The sink is copied under the lock and called outside it. A sink that itself calls
    // SetMessageSink or ShowMessage would otherwise deadlock on the non-recursive mutex.
    MessageSink sink;
    {
        std::lock_guard lock(SinkMutex());
        sink = Sink();
    }
    if (sink) {
        sink(text, caption, icon);
        return;
    }
    if (caption.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

std::string GetMachineWindowsDirectory() {
    std::string dir = qs::env::WindowsDirectory();
    // A directory longer than kMaxPath would not fit the published field, so it is treated as
    // unavailable (empty).
    if (dir.size() > kMaxPath) return std::string();
    return dir;
}

bool IsTerminalServer(bool& flag) {
    // Only the exact strings "NO" and "YES" count; any other value falls through to false. The
    // function returns true on every path.
    if (qs::env::IsSet("QS_TERMSERV_QS")) {
        const std::string v = qs::env::Get("QS_TERMSERV_QS");
        if (v == "NO") {
            flag = false;
            return true;
        }
        if (v == "YES") {
            flag = true;
            return true;
        }
    }
    // No multi-user session host on this platform.
    flag = false;
    return true;
}

// The folder is base + "/Windows", where base is ROOTDRIVE, or HOMEDRIVE + HOMEPATH, or the home
// directory. For a home of "/home/ann/", the trailing slash is stripped, giving
// "/home/ann/Windows". directory is written even when the folder does not exist.
bool CheckUserWindowsDir(const std::string& variable, std::string& directory) {
    std::string base;
    if (variable == "ROOTDRIVE") {
        if (!qs::env::IsSet("ROOTDRIVE")) return false;
        base = qs::env::Get("ROOTDRIVE");
    } else if (variable == "HOMEDRIVE") {
        if (qs::env::IsSet("HOMEDRIVE") || qs::env::IsSet("HOMEPATH"))
            base = qs::env::Get("HOMEDRIVE") + qs::env::Get("HOMEPATH");
        else
            base = qs::env::HomeDirectory();
    } else {
        return false;
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    directory = base + "/Windows";
    return DirectoryExists(directory);
}

bool FindUserWindowsDirectory(const std::string& edition, const std::string& userName, std::string& directory) {
    // Only these two editions read the home paths of network.ini.
    const bool networkRoad = edition == kEditionEnterprise || edition == kEditionNetwork;
    std::string systemDirectory;
    // FindSystemDirectory shows its own messages when it fails.
    if (!FindSystemDirectory(edition, GetMachineWindowsDirectory(), systemDirectory)) return false;

    // Found without regard to case, so "NETWORK.INI" also matches.
    const std::string networkIni = ResolveNoCase(systemDirectory, "network.ini");
    std::string candidate;
    bool found = false;
    if (networkRoad) {
        std::string home;
        if (ReadIniString(networkIni, "TERMINAL SERVER", "Designated Home Directory Path", home) && !home.empty()) {
            candidate = JoinPath(home, userName) + "/Windows";
            found = DirectoryExists(candidate);
        }
    }
    // Search order: the designated home path plus the user name, ROOTDRIVE, HOMEDRIVE/HOMEPATH,
    // then the alternate home path; the first existing folder wins.
    if (!found) found = CheckUserWindowsDir("ROOTDRIVE", candidate);
    if (!found) found = CheckUserWindowsDir("HOMEDRIVE", candidate);
    if (!found && networkRoad) {
        std::string alternate;
        if (ReadIniString(networkIni, "TERMINAL SERVER", "Alternate Home Directory Path", alternate) &&
            !alternate.empty()) {
            candidate = JoinPath(alternate, userName) + "/Windows";
            found = DirectoryExists(candidate);
        }
    }
    if (!found) {
        Exclaim(
            "Unable to locate user's Terminal Server virtual Windows directory!.\n"
            "Please make sure that the virtual windows directory exists.\n"
            "Details can be found in installation instructions.");
        return false;
    }
    if (!EndsWithNoCase(candidate, "/Windows")) {
        Exclaim("Invalid user's virtual Windows directory:  \n\n" +
                candidate.substr(candidate.size() >= 8 ? candidate.size() - 8 : 0));
        return false;
    }
    // directory is written only on success.
    directory = candidate;
    return true;
}

bool GetSystemInformation(const std::string& edition, bool& terminalServer, std::string& windowsDirectory,
                          std::string& userWindowsDirectory) {
    // Each failure shows its own message. The outputs are assigned only when every step succeeds.
    const std::string windows = GetMachineWindowsDirectory();
    if (windows.empty()) {
        Exclaim("Unable to get the Windows System Directory from the operating system!");
        return false;
    }
    if (!DirectoryExists(windows)) {
        Exclaim("Given Windows System directory does not exist!");
        return false;
    }
    bool ts = false;
    if (!IsTerminalServer(ts)) {
        Exclaim("Unable to determine if running on Terminal Server!");
        return false;
    }
    const std::string user = GetUserName();
    if (user.empty()) {
        Exclaim("Unable to obtain user name from operating system!");
        return false;
    }
    std::string userWindows;
    // The user folder is looked for only in terminal-server mode; otherwise it stays empty.
    // FindUserWindowsDirectory reports its own failures.
    if (ts && !FindUserWindowsDirectory(edition, user, userWindows)) return false;
    terminalServer = ts;
    windowsDirectory = windows;
    userWindowsDirectory = userWindows;
    return true;
}

std::string GetUserName() {
    std::string name = qs::env::UserName();
    // A name longer than 256 bytes is treated as no name, which GetSystemInformation reports.
    if (name.size() > 256) return std::string();
    return name;
}

// Any other edition gives an empty name, which makes FindProfileDirectory return false without a
// message.
std::string ProfileNameForEdition(const std::string& edition) {
    if (edition == kEditionEnterprise) return "Qstoneee.ini";
    if (edition == kEditionStandard || edition == kEditionNetwork) return "Qstone5.ini";
    return std::string();
}

bool FindSystemDirectory(const std::string& edition, const std::string& directory, std::string& systemDirectory) {
    return FindProfileDirectory(edition, directory, "SYSTEM DIRECTORY",
                                "QSEE System directory given in ini does not exist!",
                                "QSEE System directory entry not found in ini file!", systemDirectory);
}

bool FindWorkingDirectory(const std::string& edition, const std::string& directory, std::string& workingDirectory) {
    return FindProfileDirectory(edition, directory, "Working Directory",
                                "Working directory given in ini file does not exist!",
                                "Unable to get the Working Directory from the ini file!", workingDirectory);
}

// Through error_code, so an unreadable path counts as missing instead of throwing. An empty path
// never exists.
bool FileExists(const std::string& path, bool report) {
    std::error_code ec;
    if (!path.empty() && fs::exists(path, ec)) return true;
    if (report) ShowMessage("Unable to locate [" + path + "] ", "Unable to locate", MessageIcon::Exclamation);
    return false;
}

bool DirectoryExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// The exact name is tried first. Otherwise the folder is scanned and the first entry matching
// without regard to case is used. With no match, or an unreadable folder, the exact path is
// returned even though it does not exist.
std::string ResolveNoCase(const std::string& directory, const std::string& name) {
    const std::string exact = JoinPath(directory, name);
    std::error_code ec;
    if (fs::exists(exact, ec)) return exact;
    const std::string wanted = Lower(name);
    for (fs::directory_iterator it(directory.empty() ? "." : directory, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string leaf = it->path().filename().string();
        if (Lower(leaf) == wanted) return JoinPath(directory, leaf);
    }
    return exact;
}

bool ReadIniString(const std::string& file, const std::string& section, const std::string& key, std::string& value) {
    // A profile the program writes, perhaps another user's program at this
    // moment: read whole, as one save of it left it.
    std::string text;
    // A file that cannot be read gives false, the same as a missing key.
    if (!qs::storage::ReadWholeFile(file, text)) return false;
    std::istringstream in(text);
    const std::string wantedSection = Lower(Trim(section));
    const std::string wantedKey = Lower(Trim(key));
    bool inSection = false;
    std::string line;
    while (std::getline(in, line)) {
        // Drops the '\r' of CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = Trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            const auto close = t.find(']');
            // A header without ']' matches no section. Each header resets inSection, so a later
            // header of the same name is searched too, and "[ Settings ]" matches "settings".
            inSection = close != std::string::npos && Lower(Trim(t.substr(1, close - 1))) == wantedSection;
            continue;
        }
        if (!inSection) continue;
        const auto eq = t.find('=');
        if (eq == std::string::npos) continue;
        // The first matching key in a matching section wins; later duplicates are never reached.
        if (Lower(Trim(t.substr(0, eq))) != wantedKey) continue;
        std::string v = Trim(t.substr(eq + 1));
        // One pair of matching quotes is stripped: Dir = "a b" gives a b, while "a b' keeps both
        // quote marks.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        value = v;
        return true;
    }
    return false;
}

void PublishSystemValues(const PublishedSystemValues& values) {
    qs::ipc::SharedMemory& shared = PublishedBlock();
    // Created once and kept open; if creation fails, nothing is published and no one is told.
    if (!shared.IsOpen() && !shared.Create(kSharedSystemName, sizeof(SharedSystemBlock))) return;
    // The block's own lock is held while the fields are written, so a reader holding it sees no
    // half-written paths.
    std::lock_guard lock(shared);
    auto* block = static_cast<SharedSystemBlock*>(shared.Data());
    CopyField(block->windowsDirectory, values.windowsDirectory);
    CopyField(block->profileDirectory, values.profileDirectory);
    block->terminalServer = values.terminalServer ? 1 : 0;
    block->magic = kSharedSystemMagic;
}

bool ReadPublishedSystemValues(PublishedSystemValues& values) {
    qs::ipc::SharedMemory opened;
    // Prefers this process's own open block; otherwise it opens the name locally, and that handle
    // closes on return.
    qs::ipc::SharedMemory* shared = &PublishedBlock();
    if (!shared->IsOpen()) {
        if (!opened.Open(kSharedSystemName, sizeof(SharedSystemBlock))) return false;
        shared = &opened;
    }
    std::lock_guard lock(*shared);
    const auto* block = static_cast<const SharedSystemBlock*>(shared->Data());
    // A block that was only created, not yet written, gives false and leaves values unchanged.
    if (block->magic != kSharedSystemMagic) return false;
    // strnlen stops at kMaxPath, so a field without a NUL still yields at most kMaxPath bytes.
    values.windowsDirectory.assign(block->windowsDirectory, strnlen(block->windowsDirectory, kMaxPath));
    values.profileDirectory.assign(block->profileDirectory, strnlen(block->profileDirectory, kMaxPath));
    values.terminalServer = block->terminalServer != 0;
    return true;
}

}  // namespace qs::sysinfo
