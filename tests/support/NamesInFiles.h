#pragma once
// The one table of names the exchange formats and the summary export are
// tried with: names that would lead a file out of its folder, names no
// file can take, and names longer than a format holds, cut inside a letter
// where bytes are counted. Each row says what every format makes of it.
#include <string>
#include <vector>

namespace qs::test {

struct NameInFiles {
    const char* label;
    std::string name;
    // The project file an enhanced ASCII import names after a name field
    // holding the name's first 8 bytes as they are (an older writer's cut,
    // or another program's file), without ".qs5"; empty: refused in words.
    std::string datStem;
    // The XML summary file of an export of this name, without ".xml";
    // empty: refused in words.
    std::string xmlStem;
    // A user can give a project or a table this name.
    bool typed = false;
    // The bytes a Lotus label keeps of it (its length when it fits).
    std::size_t lotusBytes = 0;
    // The abbreviated name an import gives a table of this name that has none.
    std::string abbreviation;
};

// 244 bytes: a German name whose 239th byte is the first half of an "ä".
inline std::string LongGermanName() {
    std::string s;
    for (int i = 0; i < 8; ++i) s += "Schäden und Rückstellungen ";  // 29 bytes each
    return s + "Quarxy" + "äöü";                                       // 232 + 6 + 6
}

inline const std::vector<NameInFiles>& NamesInFiles() {
    static const std::vector<NameInFiles> names = {
        {"two folders up", "../../ab", "___.._ab", "___.._ab", true, 8, "../../ab"},
        {"a slash", "/", "_", "_", true, 1, "/"},
        {"the folder above", "..", "__", "__", true, 2, ".."},
        {"NUL and a control", std::string("a\0b\x01" "c", 5), "abc", "abc", false, 0, ""},
        {"controls only", "\x01\x02", "", "", false, 0, ""},
        {"a leading dash", "-x", "_x", "_x", true, 2, "-x"},
        {"empty", "", "", "", false, 0, ""},
        {"244 bytes of German", LongGermanName(), "Schäden", LongGermanName(), true, 238, "Schäden"},
        {"German letters", "Überprüfung Quartal 3 – Schäden", "Überpr", "Überprüfung Quartal 3 – Schäden", true,
         std::string("Überprüfung Quartal 3 – Schäden").size(), "Überpr"},
        // An older program's Latin-1, its last letter's byte one that starts
        // a UTF-8 letter: the name is shorter than the field, so nothing was
        // cut and the byte is the Latin-1 letter. No user types these bytes
        // (the program's names are UTF-8).
        {"Latin-1 \"Café\"", "Caf\xe9", "Café", "", false, 0, ""},
        {"Latin-1 \"Maß\"", "Ma\xdf", "Maß", "", false, 0, ""},
    };
    return names;
}

}  // namespace qs::test
