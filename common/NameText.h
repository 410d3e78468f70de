#pragma once
// Names that leave the program in files, and names that come back from
// them. A format may hold fewer bytes than a name: the name is then cut
// where a character ends, never inside one. A name read from a file is
// made valid UTF-8 before the program uses it, and a name that becomes a
// file's name is kept to the one folder it is meant for.
#include <cstddef>
#include <string>

namespace qs {

// The longest start of the UTF-8 text that holds at most maxBytes bytes
// and ends where a character ends; the text itself when it fits.
std::string Utf8Prefix(const std::string& utf8, std::size_t maxBytes);

// Whether the bytes are valid UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF).
bool IsValidUtf8(const std::string& bytes);

// A name as a file holds it, made valid UTF-8: valid characters are kept,
// and any byte that is not UTF-8 is read as the Latin-1 letter of its value
// (the text of an older program). An incomplete character at the end is
// left out only where the name fills the format's field (width bytes, 0
// for a format with no such limit): only there can an older writer have
// cut it inside a letter; a shorter name ending in such a byte is Latin-1
// ("Caf\xe9").
std::string Utf8FromFile(const std::string& bytes, std::size_t width);

// The stem (the name before its extension) of a file named after a name,
// so that it names a file in the folder it is put in and nowhere else: the
// name unchanged when it can; otherwise control characters (NUL among
// them) are left out, blanks around it trimmed, "/" and "\" become "_",
// and so do the dots and dashes it starts with (".." or "-x" would name a
// folder above, a hidden file or an option). Empty when nothing is left.
// The name must be valid UTF-8 (Utf8FromFile).
std::string FileStemOf(const std::string& utf8);

// The name as a message or a log shows it: each control character (NUL
// among them) as \xNN, so that the line shows what the name holds.
std::string ShownName(const std::string& utf8);

}  // namespace qs
