#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "QsProfile.h"
#include "TestEnvironment.h"
#include "startup/WorkstationSettings.h"

namespace {

using namespace qs::app;

TEST(WorkstationSettings, LayerColourText) {
    struct Case {
        const char* text;
        COLORREF color;
    } cases[] = {
        {"0,0,0,", 0},          {"255,0,0,", 255},        {"0,255,0,", 255u << 8},  {"1,2,3,", 1 + 2 * 256 + 3 * 65536},
        {"300,0,0,", 44},       {"255,0,0", 0},           {"", 0},                  {"12", 0},
        {"0,0,0,", 0},          {" 7, 8, 9,", 7 + 8 * 256 + 9 * 65536},              {"-1,0,0,", 255},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseLayerColor(c.text), c.color) << c.text;
    EXPECT_EQ(FormatLayerColor(0), "0,0,0,");
    EXPECT_EQ(FormatLayerColor(1 + 2 * 256 + 3 * 65536), "1,2,3,");
    EXPECT_EQ(ParseLayerColor(FormatLayerColor(0x00A0B0C0)), 0x00A0B0C0u);
}

TEST(WorkstationSettings, YesNoAndTrailingSeparators) {
    for (const char* on : {"Yes", "yes", "Y", "yup"}) EXPECT_TRUE(ParseYesNo(on)) << on;
    for (const char* off : {"No", "1", "", " Yes", "true"}) EXPECT_FALSE(ParseYesNo(off)) << off;
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"/a/b", "/a/b"}, {"/a/b/", "/a/b"}, {"/a/b//", "/a/b"}, {"C:\\data\\\\", "C:\\data"},
                 {"/", "/"},       {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(StripTrailingSeparators(c.in), c.out) << c.in;
    EXPECT_EQ(HelpFileName(2), "QstoneEE.chm");
    EXPECT_EQ(HelpFileName(4), "QstoneEE.chm");
    EXPECT_EQ(HelpFileName(5), "Qstone.chm");
}

TEST(WorkstationSettings, IntegerSettingsFromTheProfile) {
    const std::string profile = qs::test::MakeTempDir("ws") + "/qstone5.ini";
    struct Case {
        const char* stored;  // nullptr: key missing
        int layer;
        bool fullPrecision;
    } cases[] = {{nullptr, 1, false}, {"1", 1, true}, {"5", 5, false}, {"7", 1, false},
                 {"0", 1, false},     {"2", 2, false}, {"-3", 1, false}};
    for (const auto& c : cases) {
        if (c.stored) {
            qs::profile::WriteString(profile, "Settings", "DefaultLayer", c.stored);
            qs::profile::WriteString(profile, "Settings", "ColumnSumFullPrecision", c.stored);
        } else {
            qs::profile::DeleteSection(profile, "Settings");
        }
        const int read = LoadDefaultLayer(profile);
        EXPECT_EQ(Settings().defaultLayer, c.layer) << (c.stored ? c.stored : "missing");
        EXPECT_EQ(Settings().workingDefaultLayer, c.layer);
        if (c.stored) {
            EXPECT_EQ(read, std::stoi(c.stored));
        }
        EXPECT_EQ(LoadColumnSumFullPrecision(profile), c.fullPrecision) << (c.stored ? c.stored : "missing");
        EXPECT_EQ(bGlobalVarColumnSumFullPrecision, c.fullPrecision);
    }
}

TEST(WorkstationSettings, LayerColoursRoundTripAndWorkingSetFollows) {
    const std::string profile = qs::test::MakeTempDir("ws") + "/qstone5.ini";
    qs::profile::WriteString(profile, "LayerColors", "Ceded", "10,20,30,");
    LoadLayerColors(profile);
    EXPECT_EQ(Settings().layerColors[2], 10u + 20u * 256 + 30u * 65536);
    EXPECT_EQ(Settings().workingLayerColors[2], Settings().layerColors[2]);
    EXPECT_EQ(Settings().layerColors[0], 0u);
    Settings().layerColors[4] = 255;
    Settings().workingLayerColors[4] = 0x123456;  // the working set is never written
    SaveLayerColors(profile);
    EXPECT_EQ(qs::profile::ReadString(profile, "LayerColors", "Assumed"), "255,0,0,");
    EXPECT_EQ(qs::profile::ReadString(profile, "LayerColors", "Net"), "0,0,0,");
}

// ---- a profile two users share

// Starts a program over the profile: it reads the settings as start-up does.
void StartProgram(const std::string& profile) {
    Settings() = qs::app::WorkstationSettings{};
    qs::app::LoadSettingsBeforeDirectories(profile);
    qs::app::LoadSettingsAfterDirectories(profile, 1);
}

// A colleague's program in a process of its own: it starts over the
// profile, makes its change and exits (writing its settings back).
void ColleagueRuns(const std::string& profile, const std::function<void()>& change) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        StartProgram(profile);
        change();
        qs::app::SaveSettings(profile);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_TRUE(qs::test::WaitForChild(pid, status, "the colleague's program"));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::string Stored(const std::string& profile, const char* section, const char* key) {
    return qs::profile::ReadString(profile, section, key);
}

// Ann turns on the table numbers and exits while Bob's program runs; Bob
// had read the profile before her change. What Bob does before his exit
// decides only the settings he changed.
TEST(WorkstationSettings, AColleaguesChangeSurvivesAnotherProgramsExit) {
    struct Case {
        const char* what;
        std::function<void()> bobsChange;
        const char* tableIds;  // "Show Table ID#" after both exits
        const char* scale;
        const char* net;  // the Net layer's colour
    };
    const Case cases[] = {
        {"Bob changes nothing", [] {}, "Yes", "100", "0,0,255,"},
        {"Bob changes the scale", [] { Settings().scale = 150; }, "Yes", "150", "0,0,255,"},
        {"Bob changes a layer colour", [] { Settings().layerColors[0] = 0x00FF00; }, "Yes", "100", "0,255,0,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string profile = qs::test::MakeTempDir("shared") + "/qstone5.ini";
        // The profile as the first program's exit left it, every setting in it.
        StartProgram(profile);
        Settings().layerColors[0] = 0xFF0000;
        qs::app::SaveSettings(profile);
        ASSERT_EQ(Stored(profile, "Settings", "Show Table ID#"), "No");

        StartProgram(profile);  // Bob
        ColleagueRuns(profile, [] { Settings().showTableId = true; });  // Ann
        ASSERT_EQ(Stored(profile, "Settings", "Show Table ID#"), "Yes");
        c.bobsChange();
        qs::app::SaveSettings(profile);

        EXPECT_EQ(Stored(profile, "Settings", "Show Table ID#"), c.tableIds);
        EXPECT_EQ(Stored(profile, "Settings", "Scale"), c.scale);
        EXPECT_EQ(Stored(profile, "LayerColors", "Net"), c.net);
    }
}

// A setting the profile lacks, or holds in another spelling, is written in
// its own form at exit, unless a colleague wrote it meanwhile.
TEST(WorkstationSettings, MissingOrMisspeltSettingsAreFilledInUnlessAColleagueWroteThem) {
    const std::string profile = qs::test::MakeTempDir("filled") + "/qstone5.ini";
    qs::profile::WriteString(profile, "Settings", "Show Table ID#", "yes please");
    qs::profile::WriteString(profile, "Settings", "Enter Moves", "1");
    StartProgram(profile);
    ColleagueRuns(profile, [] {
        Settings().enterMoves = 0;
        Settings().viewCalculated = 0;
    });
    qs::app::SaveSettings(profile);
    EXPECT_EQ(Stored(profile, "Settings", "Show Table ID#"), "Yes");
    EXPECT_EQ(Stored(profile, "Settings", "Enter Moves"), "0") << "the colleague's change stays";
    EXPECT_EQ(Stored(profile, "Settings", "View Calculated"), "0") << "the colleague's change stays";
    EXPECT_EQ(Stored(profile, "Settings", "Pattern"), "4");
}

}  // namespace
