/*
 * Reads the workstation settings from a profile file into the process-wide WorkstationSettings and
 * writes them back at exit, only where they differ. Each read goes through ReadStored, which keeps
 * the profile's text in a map keyed by profile, section and key. Once a loader has stored the
 * value in Settings(), NoteTaken keeps the text form of what was taken, found through the
 * WrittenSetting tables. WriteBack later measures the current text against both. From that it
 * picks an unconditional write, a write only while the file is unchanged, or no write. A setting
 * must therefore be loaded and noted before it is saved, or it is treated as never read.
 */
#include "startup/WorkstationSettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <strings.h>

#include "QsProfile.h"

namespace qs::app {

namespace {
constexpr const char* kSettings = "Settings";
constexpr const char* kLayerColors = "LayerColors";

// A setting as the profile held it when this program read it (nullopt:
// not there) and the text of the value the program took from it. What the
// program writes back is measured against them: a setting the user left
// alone is not written over a colleague's change of it in a shared profile.
struct StoredText {
    // Set once ReadStored has run for this setting in this profile; WriteBack treats an entry
    // without it as holding the default.
    bool read = false;
    // The file's text when read, or what this program last wrote; nullopt when the file had no
    // such key.
    std::optional<std::string> stored;
    // The setting's text form as the settings held it right after loading or the last write, e.g.
    // "Yes" for a stored "yes please".
    std::string taken;
};

// Entries are created on first use by operator[], so merely looking a setting up leaves an empty
// entry with read false.
std::map<std::string, StoredText>& StoredTexts() {
    static std::map<std::string, StoredText> texts;
    return texts;
}

// Joins the three parts with newlines, e.g. "p.ini", "Settings", "Scale" gives
// "p.ini\nSettings\nScale", so each profile file keeps its own records.
std::string StoredKey(const std::string& profile, const char* section, const char* key) {
    return profile + '\n' + section + '\n' + key;
}

// The settings written back, in their order, each with the text it is written as.
using SettingText = std::string (*)(const WorkstationSettings&);
struct WrittenSetting {
    const char* section;
    const char* key;
    // Turns the current settings into the exact text written to the profile; comparisons in
    // WriteBack are made on this text.
    SettingText text;
};

// A template per layer index, because SettingText is a plain function pointer and a lambda
// capturing the index could not convert to one.
template <int Layer>
std::string LayerColorText(const WorkstationSettings& s) {
    return FormatLayerColor(s.layerColors[Layer]);
}

// One entry per layer, in the order of kLayerColorKeys, all in section "LayerColors".
const WrittenSetting kLayerColorSettings[kLayerCount] = {
    {kLayerColors, kLayerColorKeys[0], LayerColorText<0>}, {kLayerColors, kLayerColorKeys[1], LayerColorText<1>},
    {kLayerColors, kLayerColorKeys[2], LayerColorText<2>}, {kLayerColors, kLayerColorKeys[3], LayerColorText<3>},
    {kLayerColors, kLayerColorKeys[4], LayerColorText<4>},
};
// Kept outside the tables so SaveSettings can write it after the layer colours and before the
// column-sum flag.
const WrittenSetting kDefaultLayerSetting = {kSettings, "DefaultLayer",
                                             [](const WorkstationSettings& s) { return std::to_string(s.defaultLayer); }};
// Written as "1" or "0", matching LoadColumnSumFullPrecision, which takes only 1 as on.
const WrittenSetting kColumnSumSetting = {
    kSettings, "ColumnSumFullPrecision",
    [](const WorkstationSettings& s) { return std::string(s.columnSumFullPrecision ? "1" : "0"); }};

// The first settings SaveSettings writes, before the layer colours.
const WrittenSetting kSettingsBeforeLayers[] = {
    {kSettings, "Scale", [](const WorkstationSettings& s) { return std::to_string(s.scale); }},
    {kSettings, "Show Table ID#", [](const WorkstationSettings& s) { return std::string(YesNoText(s.showTableId)); }},
    {kSettings, "Show Differnt Colors For Layers",
     [](const WorkstationSettings& s) { return std::string(YesNoText(s.showDifferentLayerColors)); }},
};
// Written last by SaveSettings, after the default layer and column-sum flag.
const WrittenSetting kSettingsAfterLayers[] = {
    {kSettings, "Auto Open MRU File", [](const WorkstationSettings& s) { return std::string(YesNoText(s.autoOpenMruFile)); }},
    {kSettings, "Enter Moves", [](const WorkstationSettings& s) { return std::to_string(s.enterMoves); }},
    {kSettings, "Default Show", [](const WorkstationSettings& s) { return std::to_string(s.defaultShow); }},
    {kSettings, "Files Path", [](const WorkstationSettings& s) { return s.filesPath; }},
    {kSettings, "View Data Only", [](const WorkstationSettings& s) { return std::to_string(s.viewDataOnly); }},
    {kSettings, "View Calculated", [](const WorkstationSettings& s) { return std::to_string(s.viewCalculated); }},
    {kSettings, "View Entered", [](const WorkstationSettings& s) { return std::to_string(s.viewEntered); }},
    {kSettings, "View Selected Tables", [](const WorkstationSettings& s) { return std::to_string(s.viewSelectedTables); }},
    {kSettings, "Pattern", [](const WorkstationSettings& s) { return std::to_string(s.pattern); }},
    {kSettings, "Pattern ROFG", [](const WorkstationSettings& s) { return std::to_string(static_cast<int>(s.patternROFG)); }},
    {kSettings, "Pattern ROBG", [](const WorkstationSettings& s) { return std::to_string(static_cast<int>(s.patternROBG)); }},
    {kSettings, "Show Start Dialog", [](const WorkstationSettings& s) { return std::to_string(s.showStartDialog); }},
    {kSettings, "LexigrovePath", [](const WorkstationSettings& s) { return s.lexigrovePath; }},
};

// Searches the three tables in save order, then the two single settings, which match on key alone;
// a key in none of them, such as "DisplayGraphLockItem", gives null, so NoteTaken records nothing
// for it.
const WrittenSetting* FindWritten(const char* section, const char* key) {
    const auto in = [&](const auto& table) -> const WrittenSetting* {
        for (const WrittenSetting& w : table)
            if (std::strcmp(w.section, section) == 0 && std::strcmp(w.key, key) == 0) return &w;
        return nullptr;
    };
    if (const WrittenSetting* w = in(kSettingsBeforeLayers)) return w;
    if (const WrittenSetting* w = in(kLayerColorSettings)) return w;
    if (const WrittenSetting* w = in(kSettingsAfterLayers)) return w;
    if (std::strcmp(key, kDefaultLayerSetting.key) == 0) return &kDefaultLayerSetting;
    if (std::strcmp(key, kColumnSumSetting.key) == 0) return &kColumnSumSetting;
    return nullptr;
}

// Reads a setting's stored text and keeps it; the value taken from it is
// noted by NoteTaken once the settings hold it.
std::optional<std::string> ReadStored(const std::string& profile, const char* section, const char* key) {
    // A missing key comes back as nullopt and is kept as such, which later lets WriteBack fill it
    // in.
    std::optional<std::string> value = qs::profile::ReadValue(profile, section, key);
    // A second read of the same setting replaces the first record.
    StoredText& kept = StoredTexts()[StoredKey(profile, section, key)];
    kept.read = true;
    kept.stored = value;
    return value;
}

// Takes the text from Settings(), so it must run after the loader has assigned the field; the text
// is produced by the same function WriteBack uses, so an untouched setting compares equal.
void NoteTaken(const std::string& profile, const char* section, const char* key) {
    if (const WrittenSetting* w = FindWritten(section, key))
        StoredTexts()[StoredKey(profile, section, key)].taken = w->text(Settings());
}

int ReadInt(const std::string& profile, const char* key, int def) {
    // A missing or unparsable value falls back to def through IntOfValue; the record still holds
    // what the file had.
    return qs::profile::IntOfValue(ReadStored(profile, kSettings, key), def);
}
std::string ReadText(const std::string& profile, const char* section, const char* key, const char* def) {
    // The default is returned for a missing key while the record keeps nullopt, so the default is
    // later written only into a file still lacking it.
    return ReadStored(profile, section, key).value_or(def);
}
std::string ReadText(const std::string& profile, const char* key, const char* def) {
    return ReadText(profile, kSettings, key, def);
}

// Writes one setting back, under the profile's lock, where it differs from
// what this program found: a value the user changed here replaces whatever
// the file holds; one he left alone is only filled in where the file has
// none, or put in its written form (a "yes please" as "Yes"), and only while
// the file still holds what was read: a colleague's change since is kept.
void WriteBack(const std::string& profile, const WrittenSetting& w) {
    // now is the text this program would write for the setting's present value.
    const std::string now = w.text(Settings());
    StoredText& kept = StoredTexts()[StoredKey(profile, w.section, w.key)];
    // Covers a setting no loader read in this profile, such as "Auto Open MRU File".
    if (!kept.read) {
        // Never read: its default, written only where the file has none.
        kept.taken = w.text(WorkstationSettings{});
        kept.stored.reset();
    }
    // Changed here since reading: written unconditionally; on failure the record is left as it
    // was, so a later save retries against the same texts.
    if (now != kept.taken) {
        if (!qs::profile::WriteString(profile, w.section, w.key, now)) return;
    } else if (kept.stored != now) {
        if (!qs::profile::WriteStringIfUnchanged(profile, w.section, w.key, kept.stored, now)) return;
    } else {
        return;
    }
    // What this program last wrote is what a later write is measured against
    // (a setting never read is only ever filled in where the file has none).
    kept.stored = now;
    kept.taken = now;
}
}  // namespace

// A function-local static; until a loader runs it holds the member defaults.
WorkstationSettings& Settings() {
    static WorkstationSettings s;
    return s;
}

// Empty text is off; "yes" and "Yes" are on, "No" and "true" are off.
bool ParseYesNo(const std::string& text) { return !text.empty() && (text[0] == 'Y' || text[0] == 'y'); }

const char* YesNoText(bool on) { return on ? "Yes" : "No"; }

COLORREF ParseLayerColor(const std::string& text) {
    // Compared without regard to case, so "0,0,0," returns black at once.
    if (strcasecmp(text.c_str(), "0,0,0,") == 0) return 0;
    std::size_t start = 0;
    unsigned parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = text.find(',', start);
        // A text with fewer than three commas is black, e.g. "255,0,0" gives 0; anything after the
        // third comma is ignored.
        if (comma == std::string::npos) return 0;
        // atoi yields 0 for non-numeric parts, and only the low 8 bits are kept, so "300" becomes
        // 44.
        parts[i] = static_cast<unsigned>(std::atoi(text.substr(start, comma - start).c_str())) & 0xFF;
        start = comma + 1;
    }
    // Red goes in the low byte: "255,128,0," gives 255 + 256*128 = 33023.
    return parts[0] + 256u * parts[1] + 65536u * parts[2];
}

std::string FormatLayerColor(COLORREF color) {
    char buf[48];
    // The inverse of ParseLayerColor: 33023 gives "255,128,0,"; each part is masked to 0-255, so
    // the buffer is ample.
    std::snprintf(buf, sizeof buf, "%d,%d,%d,", int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    return buf;
}

std::string StripTrailingSeparators(std::string path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    // A lone backslash left by the loop becomes empty.
    if (path == "\\") path.clear();
    return path;
}

std::string HelpFileName(int installationType) {
    // Types 2 and 4 select "QstoneEE.chm"; every other value, including unknown ones, selects
    // "Qstone.chm".
    return installationType == 2 || installationType == 4 ? "QstoneEE.chm" : "Qstone.chm";
}

void LoadLayerColors(const std::string& profile) {
    WorkstationSettings& s = Settings();
    for (int i = 0; i < kLayerCount; ++i) {
        // A missing key reads as "0,0,0,", i.e. black.
        s.layerColors[i] = ParseLayerColor(ReadText(profile, kLayerColors, kLayerColorKeys[i], "0,0,0,"));
        NoteTaken(profile, kLayerColors, kLayerColorKeys[i]);
    }
    // The working set the views draw with starts equal to the saved set.
    for (int i = 0; i < kLayerCount; ++i) s.workingLayerColors[i] = s.layerColors[i];
}

void SaveLayerColors(const std::string& profile) {
    for (const WrittenSetting& w : kLayerColorSettings) WriteBack(profile, w);
}

int LoadDefaultLayer(const std::string& profile) {
    const int v = ReadInt(profile, "DefaultLayer", 1);
    // An out-of-range value such as 0 or 7 becomes layer 1, but the raw value is what the caller
    // gets back.
    const int layer = v >= 1 && v <= kLayerCount ? v : 1;
    Settings().defaultLayer = layer;
    Settings().workingDefaultLayer = layer;
    NoteTaken(profile, kSettings, kDefaultLayerSetting.key);
    return v;
}

void SaveDefaultLayer(const std::string& profile) { WriteBack(profile, kDefaultLayerSetting); }

bool LoadColumnSumFullPrecision(const std::string& profile) {
    // Only exactly 1 turns it on; 2 or a missing key leave it off.
    const bool on = ReadInt(profile, "ColumnSumFullPrecision", 0) == 1;
    // Goes through SetColumnSumFullPrecision so the kernel's global flag matches the setting.
    SetColumnSumFullPrecision(on);
    NoteTaken(profile, kSettings, kColumnSumSetting.key);
    return on;
}

void SaveColumnSumFullPrecision(const std::string& profile) { WriteBack(profile, kColumnSumSetting); }

void SetColumnSumFullPrecision(bool on) {
    Settings().columnSumFullPrecision = on;
    bGlobalVarColumnSumFullPrecision = on;
}

bool LoadDisplayGraphLockItem(const std::string& profile) {
    // Never noted and in no table, so this setting is read but not written back.
    Settings().displayGraphLockItem = ReadInt(profile, "DisplayGraphLockItem", 0) == 1;
    return Settings().displayGraphLockItem;
}

void LoadSettingsBeforeDirectories(const std::string& profile) {
    WorkstationSettings& s = Settings();
    s.scale = ReadInt(profile, "Scale", 100);
    s.viewDataOnly = ReadInt(profile, "View Data Only", 0);
    s.viewCalculated = ReadInt(profile, "View Calculated", 1);
    s.viewEntered = ReadInt(profile, "View Entered", 1);
    s.viewSelectedTables = ReadInt(profile, "View Selected Tables", 0);
    s.showTableId = ParseYesNo(ReadText(profile, "Show Table ID#", "No"));
    s.showDifferentLayerColors = ParseYesNo(ReadText(profile, "Show Differnt Colors For Layers", "No"));
    LoadLayerColors(profile);
    LoadDefaultLayer(profile);
    LoadDisplayGraphLockItem(profile);
    s.enterMoves = ReadInt(profile, "Enter Moves", 0);
    s.defaultShow = ReadInt(profile, "Default Show", 0);
    // Derived rather than read: on for "Default Show" 2 or 3, e.g. 3 gives true, 1 gives false.
    s.defaultShowFlag = s.defaultShow == 2 || s.defaultShow == 3;
    s.lexigrovePath = ReadText(profile, "LexigrovePath", "");
    // Stored stripped, so a file holding "D:\\files\\" has taken text "D:\\files", and WriteBack
    // rewrites the stripped form while the file is unchanged.
    s.filesPath = StripTrailingSeparators(ReadText(profile, "Files Path", ""));
    // Noted only after every field above is assigned, because NoteTaken reads the values from
    // Settings().
    for (const char* key : {"Scale", "View Data Only", "View Calculated", "View Entered", "View Selected Tables",
                            "Show Table ID#", "Show Differnt Colors For Layers", "Enter Moves", "Default Show",
                            "LexigrovePath", "Files Path"})
        NoteTaken(profile, kSettings, key);
}

void LoadSettingsAfterDirectories(const std::string& profile, int installationType) {
    WorkstationSettings& s = Settings();
    s.helpfilesDirectory = ReadText(profile, "Helpfiles Directory", "");
    // Joined with "/" even when the directory is empty, giving e.g. "/Qstone.chm"; neither
    // directory nor path is noted or written back.
    s.helpFilePath = s.helpfilesDirectory + "/" + HelpFileName(installationType);
    s.pattern = ReadInt(profile, "Pattern", 4);
    // Parsed with atoi rather than ReadInt; a missing key gives 65535.
    s.patternROFG = static_cast<COLORREF>(std::atoi(ReadText(profile, "Pattern ROFG", "65535").c_str()));
    s.patternROBG = static_cast<COLORREF>(std::atoi(ReadText(profile, "Pattern ROBG", "16777215").c_str()));
    s.showStartDialog = ReadInt(profile, "Show Start Dialog", 1);
    for (const char* key : {"Pattern", "Pattern ROFG", "Pattern ROBG", "Show Start Dialog"}) NoteTaken(profile, kSettings, key);
}

// Writes in the fixed order of the tables; each setting is written or skipped on its own, and a
// failed write stops only that setting.
void SaveSettings(const std::string& profile) {
    for (const WrittenSetting& w : kSettingsBeforeLayers) WriteBack(profile, w);
    SaveLayerColors(profile);
    SaveDefaultLayer(profile);
    SaveColumnSumFullPrecision(profile);
    for (const WrittenSetting& w : kSettingsAfterLayers) WriteBack(profile, w);
}

}  // namespace qs::app
