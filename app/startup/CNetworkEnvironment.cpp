/*
 * Prepares per-user copies of a machine's settings and files for terminal-server sessions. Setup
 * records the edition, user and Windows folders, and LocateDirectories then finds the system,
 * working and data folders. The Init methods rely on those folders, so they must come after Setup.
 * On a terminal server, InitUserFiles copies the profile and any missing default, style and sample
 * files into the user's folders, then writes the user's folder settings into the user's profile;
 * otherwise the Init methods do nothing. CopyFileToUser never replaces an existing user file.
 */
#include "startup/CNetworkEnvironment.h"

#include <filesystem>
#include <strings.h>
#include <system_error>

#include "FileReplacement.h"
#include "QsProfile.h"
#include "SystemInfo.h"
#include "WholeFileReader.h"
#include "startup/WorkstationSettings.h"

namespace si = qs::sysinfo;

namespace {

// Every message in this file goes through here with the exclamation icon; the caption is empty
// unless given.
void ExclaimNet(const std::string& text, const std::string& caption = std::string()) {
    si::ShowMessage(text, caption, si::MessageIcon::Exclamation);
}

// Joins with a single slash and no normalization, so a folder that ends in a slash gives a doubled
// separator.
std::string Join(const std::string& dir, const std::string& name) { return dir + "/" + name; }

}  // namespace

// Destinations use these names exactly as written, while sources are looked up through
// ResolveNoCase. The installer uses the same lists to create empty files.
const char* const CNetworkEnvironment::kDefaultFiles[7] = {"stats.def",  "interpolationstats.def", "fonts.def",
                                                           "layout.def", "titles.def",             "pagesetup.def",
                                                           "graphs.rgb"};
const char* const CNetworkEnvironment::kStyleFiles[17] = {
    "DEF_ARR.RGS", "DEF_ARR2.RGS", "DEF_COL.RGS",  "DEF_EXH.RGS",  "DEF_EXH2.RGS", "DEF_EXH3.rgs",
    "DEF_EXH4.RGS", "DEF_MET.RGS", "DEF_MET2.rgs", "DEF_MET3.RGS", "DEF_REP.RGS",  "DEF_REP2.rgs",
    "DEF_REP3.rgs", "DEF_REP4.rgs", "DEF_SDF.RGS", "zoom.rgs",     "DEF_RESPLOT.rgs"};
const char* const CNetworkEnvironment::kSampleFiles[2] = {"sample.qs5", "sampleinterim.qs5"};

std::string CNetworkEnvironment::MachineProfile() const { return si::ResolveNoCase(m_windowsDirectory, m_profileName); }

std::string CNetworkEnvironment::UserProfile() const {
    // The user's copy keeps the machine file's own spelling, so the
    // application finds it under the same name.
    const std::string machine = MachineProfile();
    // For example, a machine profile resolved to /w/Q.INI and a user Windows folder of /u give
    // /u/Q.INI.
    return Join(m_userWindowsDirectory, std::filesystem::path(machine).filename().string());
}

bool CNetworkEnvironment::Setup(bool terminalServer, const std::string& edition, const std::string& userName,
                                const std::string& windowsDirectory, const std::string& userWindowsDirectory) {
    m_profileName = si::ProfileNameForEdition(edition);
    // An edition without a profile name fails at once. It marks the environment not ready and
    // leaves the earlier folder settings as they were.
    if (m_profileName.empty()) return m_ready = false;
    m_terminalServer = terminalServer;
    m_edition = edition;
    m_userName = userName;
    m_windowsDirectory = windowsDirectory;
    m_userWindowsDirectory = userWindowsDirectory;
    m_ready = LocateDirectories();
    return m_ready;
}

bool CNetworkEnvironment::CreateDirectory(const std::string& path) {
    // An existing folder counts as success. The error code from create_directories is ignored;
    // whether the folder exists afterwards decides, and only a failure is shown to the user.
    if (si::DirectoryExists(path)) return true;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (si::DirectoryExists(path)) return true;
    ExclaimNet("Unable to create directory :\n" + path);
    return false;
}

bool CNetworkEnvironment::LocateDirectories() {
    // The machine profile must exist and both the system and working folders must be found. Off a
    // terminal server the search ends here with success and leaves the user folders unset.
    if (!si::FileExists(MachineProfile(), true)) return false;
    if (!si::FindSystemDirectory(m_edition, m_windowsDirectory, m_systemDirectory)) return false;
    if (!si::FindWorkingDirectory(m_edition, m_windowsDirectory, m_workingDirectory)) return false;
    if (!m_terminalServer) return true;

    // <home>/Windows -> <home>/QUILLSTONE
    const std::string& uw = m_userWindowsDirectory;
    // Drops the eight characters of "/Windows": "/home/u/Windows" (15 characters) keeps "/home/u",
    // giving "/home/u/" plus the edition. Shorter paths are refused.
    if (uw.size() < 8) {
        ExclaimNet("Unable to locate the User working directory!");
        return false;
    }
    m_userWorkingDirectory = uw.substr(0, uw.size() - 8) + "/" + m_edition;
    if (!CreateDirectory(m_userWorkingDirectory)) {
        ExclaimNet("Unable to locate the User working directory!");
        return false;
    }

    const std::string userProfile = UserProfile();
    // Strips one trailing slash or backslash, so a path written with a separator compares equal to
    // one without.
    auto clean = [](std::string p) {
        if (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
        return p;
    };
    std::string userFiles, machineFiles;
    const bool haveUser = si::FileExists(userProfile, false) && qs::profile::HasValue(userProfile, "Settings", "Files Path");
    const bool haveMachine = qs::profile::HasValue(MachineProfile(), "Settings", "Files Path");
    if (haveUser) userFiles = clean(qs::profile::ReadString(userProfile, "Settings", "Files Path"));
    if (haveMachine) machineFiles = clean(qs::profile::ReadString(MachineProfile(), "Settings", "Files Path"));
    // The user's own files path is kept only when both profiles name one, the two differ ignoring
    // case, and the user's folder exists. For example, "/srv/P/" against "/srv/p" counts as equal
    // and falls back to the Data folder.
    if (haveUser && haveMachine && strcasecmp(userFiles.c_str(), machineFiles.c_str()) != 0 &&
        si::DirectoryExists(userFiles)) {
        m_userDataDirectory = userFiles;
    } else {
        // The fallback folder is created if missing; if that fails, the whole search fails.
        m_userDataDirectory = m_userWorkingDirectory + "/Data";
        if (!CreateDirectory(m_userDataDirectory)) {
            ExclaimNet("Unable to locate the User data directory!");
            return false;
        }
    }
    return true;
}

// Both entry points behave alike: off a terminal server there is nothing to copy, so they succeed.
bool CNetworkEnvironment::InitStandardUser() { return m_terminalServer ? InitUserFiles() : true; }

bool CNetworkEnvironment::InitNetworkUser() { return m_terminalServer ? InitUserFiles() : true; }

bool CNetworkEnvironment::InitUserFiles() {
    const std::string machineProfile = MachineProfile();
    const std::string profileLeaf = std::filesystem::path(machineProfile).filename().string();
    const std::string userProfile = UserProfile();

    // The user's own profile (an existing one is kept).
    if (!CopyFileToUser(profileLeaf, m_userWindowsDirectory, m_windowsDirectory, true)) return false;

    // Help files.
    qs::profile::WriteString(userProfile, "Settings", "Helpfiles Directory",
                             qs::profile::ReadString(machineProfile, "Settings", "Helpfiles Directory"));

    // Default files.
    for (const char* f : kDefaultFiles) CopyFileToUser(f, m_userWorkingDirectory, m_workingDirectory, false);

    // Style files.
    const std::string userStyles = m_userWorkingDirectory + "/styles";
    // Style and sample copies are unreported and their results are ignored, so a missing source
    // leaves a gap without failing the set-up.
    if (CreateDirectory(userStyles)) {
        const std::string machineStyles = si::ResolveNoCase(m_workingDirectory, "styles");
        for (const char* f : kStyleFiles) CopyFileToUser(f, userStyles, machineStyles, false);
    }

    // Samples.
    if (CreateDirectory(m_userDataDirectory)) {
        const std::string samples = si::ResolveNoCase(m_workingDirectory, "data");
        if (CreateDirectory(samples))
            for (const char* f : kSampleFiles) CopyFileToUser(f, m_userDataDirectory, samples, false);
    }

    // Dictionary path.
    const std::string key = m_edition == si::kEditionNetwork ? "Network Dictionary Path" : "Dictionary Path";
    // The network edition reads its own key. A missing or nonexistent dictionary folder is
    // reported but does not stop the set-up.
    if (!qs::profile::HasValue(machineProfile, "Settings", key)) {
        ExclaimNet(" Unable to update user's virtual .ini file with the " + key + " directory entry not found in\n" +
                   machineProfile);
    } else {
        std::string dict = qs::profile::ReadString(machineProfile, "Settings", key);
        // One trailing separator is dropped before the folder is checked and written.
        if (!dict.empty() && (dict.back() == '\\' || dict.back() == '/')) dict.pop_back();
        if (!si::DirectoryExists(dict))
            ExclaimNet(" Unable to update user's virtual .ini file with the " + key +
                       " directory does not exist:  \n\n" + dict);
        else
            qs::profile::WriteString(userProfile, "Settings", key, dict);
    }

    // The user's own folders.
    if (!qs::profile::WriteString(userProfile, "Settings", "System Directory", m_systemDirectory)) {
        // Each of the three folder settings is required. A failed write ends the set-up with
        // false, leaving the later settings and the done marker unwritten.
        ExclaimNet("Unable to update user's virtual ini file with the System Directory!");
        return false;
    }
    if (!qs::profile::WriteString(userProfile, "Settings", "Working Directory", m_userWorkingDirectory)) {
        ExclaimNet("Unable to update user's virtual ini file with the Working Directory!");
        return false;
    }
    if (!qs::profile::WriteString(userProfile, "Settings", "Files Path", m_userDataDirectory)) {
        ExclaimNet("Unable to update user's virtual ini file with the Files Path!");
        return false;
    }

    // Done: later starts of this user skip the set-up.
    if (!qs::profile::WriteString(userProfile, "TERMINAL SERVER", "Initialization Done", "YES"))
        ExclaimNet("Unable to update user's virtual .ini file with terminal server init done!");
    // Reached even when the done marker could not be written; that failure is only reported.
    return true;
}

bool CNetworkEnvironment::CopyFileToUser(const std::string& name, const std::string& destinationFolder,
                                         const std::string& sourceFolder, bool report) {
    const std::string destination = Join(destinationFolder, name);
    if (si::FileExists(destination, false)) return true;  // never overwrite a user's own copy
    const std::string source = si::ResolveNoCase(sourceFolder, name);
    const std::string text = "Unable to copy file " + name + " from " + sourceFolder + " to " + destinationFolder;
    // Both failures return false; the report flag decides only whether the user is told why.
    if (!si::FileExists(source, false)) {
        if (report) ExclaimNet(text + ".\nSource file does not exist", "Copying File Error");
        return false;
    }
    if (!CopyFileRaw(source, destination)) {
        if (report)
            ExclaimNet(text + ".\nCheck [Prevent File Copy] key value in section [TERMINAL SERVER] of network.ini file",
                       "Copying File Error");
        return false;
    }
    return true;
}

bool CNetworkEnvironment::CopyFileRaw(const std::string& source, const std::string& destination) {
    // The shared copy is read whole, as it is between two saves of it by an
    // administrator's program.
    qs::storage::WholeFileReader in;
    if (!in.Open(source)) {
        ExclaimNet("Open of input file \n[" + source + "] \nfailed!\n" + in.Message());
        return false;
    }
    // Replaced whole, so a failed copy never leaves a half file that a later
    // start would take for the user's own copy; through a symbolic link, the
    // file it points to.
    qs::storage::FileReplacement out(destination);
    if (!out.Begin()) {
        ExclaimNet("Open of output file \n[" + destination + "] \nfailed!\n" + out.ErrorMessage());
        return false;
    }
    std::string bytes;
    if (!in.Read(bytes)) {
        // Ending the replacement here keeps a failed read from touching the destination.
        out.Abort();
        ExclaimNet("Error reading input file: \n[" + source + "] \n" + in.Message());
        return false;
    }
    // The input can close before writing because all its bytes are already in memory.
    in.Close();
    const bool ok = out.Write(bytes);
    // A failed write skips Commit by short-circuiting; either failure reports the replacement's
    // own error text.
    if (!ok || !out.Commit()) {
        ExclaimNet("Error writing output file: \n[" + destination + "] \n" + out.ErrorMessage());
        return false;
    }
    return true;
}
