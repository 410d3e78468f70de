// The three map readers on small files written by each case.
#include <gtest/gtest.h>

#include <string>

#include "ImportMaps.h"
#include "TestEnvironment.h"

namespace {

std::string WriteMap(const std::string& text) {
    static int n = 0;
    const std::string path = qs::test::MakeTempDir("maps") + "/m" + std::to_string(++n) + ".map";
    qs::test::WriteFile(path, text);
    return path;
}

TEST(SplitFieldsTest, KeepsBlanksAndDropsTheLineEnd) {
    using lexgrv::SplitFields;
    EXPECT_EQ(SplitFields("a, b,,c\r\n"), (std::vector<std::string>{"a", " b", "", "c"}));
    EXPECT_EQ(SplitFields(""), (std::vector<std::string>{""}));
    EXPECT_EQ(SplitFields("x\nrest,of"), (std::vector<std::string>{"x"}));
    EXPECT_EQ(lexgrv::FieldNumber("  12abc"), 12);
    EXPECT_EQ(lexgrv::FieldNumber("T"), 0);
    EXPECT_EQ(lexgrv::FieldNumber(""), 0);
}

// A map saved by an editor that puts a UTF-8 byte-order mark first reads
// as the same map without it (the mark was taken into the comment line,
// which was then refused as not "Version,1").
TEST(LOBMapTest, ReadsRowsAfterCommentsAndTheVersionLine) {
    CLOBMap map;
    ASSERT_EQ(map.Load(WriteMap("\xEF\xBB\xBF; lines of business\r\nVersion, 1\r\nA,Auto Liability,AL\r\n;x\r\nWC,WC,Comp\r\n")), 0);
    int count = 0;
    map.GetCount(&count);
    ASSERT_EQ(count, 2);
    const char *code, *two, *three;
    map.GetColumn1(0, &code);
    map.GetColumn2(0, &two);
    map.GetColumn3(0, &three);
    EXPECT_STREQ(code, "A");
    EXPECT_STREQ(two, "Auto Liability");
    EXPECT_STREQ(three, "AL");  // no carriage return left behind
    EXPECT_EQ(map.GetColumn1(2, &code), -1);
}

TEST(LOBMapTest, RefusesBadFilesKeepingRowsReadBefore) {
    struct Case {
        const char* name;
        std::string text;
        int rows;
    };
    std::string fiftyOne = "Version,1\n";
    for (int i = 0; i < 51; ++i) fiftyOne += "L" + std::to_string(i) + ",x,y\n";
    for (const Case& c : {Case{"version 2", "Version,2\nA,b,c\n", 0}, Case{"lower case", "version,1\nA,b,c\n", 0},
                          Case{"third field", "Version,1,x\nA,b,c\n", 0},
                          Case{"four fields", "Version,1\nA,b,c\nB,c,d,e\nC,d,e\n", 1},
                          Case{"past capacity", fiftyOne, 50}}) {
        CLOBMap map;
        EXPECT_EQ(map.Load(WriteMap(c.text)), -1) << c.name;
        int count = -1;
        map.GetCount(&count);
        EXPECT_EQ(count, c.rows) << c.name;
    }
    CLOBMap missing;
    EXPECT_EQ(missing.Load("/nonexistent/lob.map"), -1);
}

TEST(VarMapTest, RowsWithAndWithoutASecondSet) {
    CVarMap map;
    ASSERT_EQ(map.Load(WriteMap("Version,1\n12,2,3,0,5,T\n\n12,1,3,0,5,C,-,4,0,5\n; a comment\n13,1, 3 ,0,5, D ,+,4,0,6\n")), 0);
    EXPECT_EQ(map.Error(), "");
    const auto& rows = map.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].idIndex, 12);
    EXPECT_EQ(rows[0].layer, 2);
    EXPECT_EQ(rows[0].arrayNo, 3);
    EXPECT_EQ(rows[0].firstIndex, 5);
    EXPECT_EQ(rows[0].kind, 'T');
    EXPECT_EQ(rows[0].sign2, 0);
    EXPECT_EQ(rows[1].kind, 'C');
    EXPECT_EQ(rows[1].sign2, '-');
    EXPECT_EQ(rows[1].arrayNo2, 4);
    EXPECT_EQ(rows[1].firstIndex2, 5);
    EXPECT_EQ(rows[2].arrayNo, 3);  // blanks around a field are no part of it
    EXPECT_EQ(rows[2].kind, 'D');
    EXPECT_EQ(rows[2].sign2, '+');
    EXPECT_EQ(rows[2].firstIndex2, 6);
    CVarMap missing;
    EXPECT_EQ(missing.Load("/nonexistent/var2.map"), -1);
    EXPECT_EQ(missing.Error(), "");  // no file is an empty map, not a damaged one
}

TEST(UtilityMapTest, ExpandRewritesByWildcardRows) {
    CUtilityMap map;
    ASSERT_EQ(map.Load(WriteMap("Version,1\nP12AB*,P13CD*\nP5X*,P5Y\nP5Y*,Q*tail\n")), 0);
    EXPECT_EQ(map.Size(), 3u);
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {Case{"P12AB110", "P13CD110"}, Case{"P5X3", "P5Y"}, Case{"P7Z1", "P7Z1"},
                          Case{"P12AB", "P12AB"}}) {
        std::string name = c.in;
        map.Expand(name);
        EXPECT_EQ(name, c.out) << c.in;
    }
}

// A map that does not parse is refused whole, naming the file and the line;
// it was taken as far as it went (a sign '*' added the second set, a row
// given twice filled its array twice, a short line was an all-zero row, a
// wrong version line an empty map, a utility line of three fields was
// skipped), and the import wrote other figures under a success line.
TEST(ImportMapsTest, AMapThatDoesNotParseIsRefusedWithItsFileAndLine) {
    enum Kind { Var, Utility, Lob };
    struct Case {
        Kind kind;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {Var, "Version,1\n1,2,3,0,1,T\n1,1,3,0,1,T,*,4,0,1\n", "line 3: the sign \"*\" is neither + nor -"},
        {Var, "; gross\nVersion,1\n1,2,3,0,1,T\n1,2,3,0,1,T\n", "line 4: array 1 of layer 2 is filled by line 3 already"},
        {Var, "Version,1\n1,2\n", "line 2: it has 2 fields where 6 or 10 are expected"},
        {Var, "Version,1\n1,2,3,0,5,D,+,4,0\n", "line 2: it has 9 fields where 6 or 10 are expected"},
        {Var, "Version,1\n1,2,3,0,1,X\n", "line 2: the kind \"X\" is none of T, C and D"},
        {Var, "Version,1\n1,7,3,0,1,T\n", "line 2: the layer 7 is none of 1 to 5"},
        {Var, "Version,1\n1O,2,3,0,1,T\n", "line 2: the array index \"1O\" is not a number"},
        {Var, "Version,1\n1,2,3,0,1,T,-,4,x,1\n", "line 2: the sub-number \"x\" is not a number"},
        {Var, "Version,1\n1,2,3,0,1,T" + std::string(600, ' ') + "\n", "line 2: it is longer than 511 characters"},
        {Var, "Version,2\n1,2,3,0,5,T\n", "line 1: \"Version,1\" is expected, not \"Version,2\""},
        {Var, "version,1\n1,2,3,0,5,T\n", "line 1: \"Version,1\" is expected, not \"version,1\""},
        {Var, "; only a comment\n", "it holds no \"Version,1\" line"},
        // What is no text is shown as its bytes; letters stay as they are.
        {Var, std::string("\x7F" "ELF\x02\x01\0\xC3\n", 9), "line 1: \"Version,1\" is expected, not \"\\x7FELF\\x02\\x01\\x00\\xC3\""},
        {Var, "Version,1\n1,2,3,0,1,Ä\x1B\n", "line 2: the kind \"Ä\\x1B\" is none of T, C and D"},
        {Var, "\xEF\xBB\xBFVersion,2\n", "line 1: \"Version,1\" is expected, not \"Version,2\""},
        {Utility, "Version,1,1\nP12AB*,P13CD*\n", "line 1: \"Version,1\" is expected, not \"Version,1,1\""},
        {Utility, "Version,1\nP12AB*,P13CD*\nA,B,C\n", "line 3: it has 3 fields where a pattern and a replacement are expected"},
        {Utility, "Version,1\nP12AB,P13CD*\n", "line 2: the pattern \"P12AB\" has no '*'"},
        {Lob, "Version,1\nA,b,c\nB,c,d,e\n", "line 3: it has 4 fields where a code, a short name and a long name are expected"},
        {Lob, "Version,1\n ,PPA,Auto\n", "line 2: the line of business has no code"},
        {Lob, "Version,1\nHO,HO,Homeowners\n; again\nHO,HO2,Homeowners 2\n", "line 4: the code \"HO\" is given by line 2 already"},
    };
    for (const Case& c : cases) {
        const std::string path = WriteMap(c.text);
        const std::string expected = "The map file " + path + " cannot be used: " + c.error + ".";
        if (c.kind == Var) {
            CVarMap map;
            EXPECT_EQ(map.Load(path), -1) << c.error;
            EXPECT_EQ(map.Error(), expected);
            EXPECT_TRUE(map.Rows().empty()) << c.error;
        } else if (c.kind == Utility) {
            CUtilityMap map;
            EXPECT_EQ(map.Load(path), -1) << c.error;
            EXPECT_EQ(map.Error(), expected);
            EXPECT_EQ(map.Size(), 0u) << c.error;
        } else {
            CLOBMap map;
            EXPECT_EQ(map.Load(path), -1) << c.error;
            EXPECT_EQ(map.Error(), expected);
        }
    }
    // A pipe named like a map is refused at once.
    const std::string pipe = qs::test::MakeTempDir("maps") + "/var2.map";
    CVarMap fromPipe;
    EXPECT_TRUE(qs::test::ReturnsBesideAPipe(pipe, [&] { EXPECT_EQ(fromPipe.Load(pipe), -1); }));
    EXPECT_EQ(fromPipe.Error(), "The map file " + pipe + " cannot be read: it is not a regular file.");
}

}  // namespace
