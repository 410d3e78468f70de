#include "NameText.h"

#include <cstdint>

namespace qs {

namespace {

bool IsContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 character at text[at], 0 when none starts
// there; *incomplete is set when the bytes from at to the end are the
// valid start of a character the text ends inside.
std::size_t Utf8CharacterAt(const std::string& text, std::size_t at, bool* incomplete = nullptr) {
    if (incomplete) *incomplete = false;
    const auto b0 = static_cast<unsigned char>(text[at]);
    if (b0 < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) length = 2, lowest = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF) length = 3, lowest = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4) length = 4, lowest = 0x10000;
    else return 0;
    std::uint32_t code = b0 & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= text.size()) {
            // Each byte so far fitted: the text ends inside the character.
            if (incomplete) *incomplete = true;
            return 0;
        }
        const auto b = static_cast<unsigned char>(text[at + k]);
        if (!IsContinuationByte(b)) return 0;
        code = (code << 6) | (b & 0x3F);
        // An overlong form, a surrogate or a value past U+10FFFF shows by
        // the second byte already.
        if (k == 1 && ((length == 3 && ((b0 == 0xE0 && b < 0xA0) || (b0 == 0xED && b > 0x9F))) ||
                       (length == 4 && ((b0 == 0xF0 && b < 0x90) || (b0 == 0xF4 && b > 0x8F)))))
            return 0;
    }
    return code >= lowest ? length : 0;
}

bool IsControlAt(const std::string& utf8, std::size_t at, std::size_t length) {
    const auto b0 = static_cast<unsigned char>(utf8[at]);
    if (length == 1) return b0 < 0x20 || b0 == 0x7F;
    // U+0080 to U+009F, the second set of control characters.
    return length == 2 && b0 == 0xC2 && static_cast<unsigned char>(utf8[at + 1]) < 0xA0;
}

}  // namespace

std::string Utf8Prefix(const std::string& utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) return utf8;
    std::size_t cut = maxBytes;
    while (cut > 0 && IsContinuationByte(static_cast<unsigned char>(utf8[cut]))) --cut;
    return utf8.substr(0, cut);
}

bool IsValidUtf8(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = Utf8CharacterAt(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string Utf8FromFile(const std::string& bytes, std::size_t width) {
    const bool fillsField = width > 0 && bytes.size() >= width;
    if (IsValidUtf8(bytes)) return bytes;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size();) {
        bool incomplete = false;
        const std::size_t n = Utf8CharacterAt(bytes, i, &incomplete);
        if (n > 0) {
            out.append(bytes, i, n);
            i += n;
            continue;
        }
        if (incomplete && fillsField) break;  // cut inside its last character
        const auto b = static_cast<unsigned char>(bytes[i++]);
        out.push_back(static_cast<char>(0xC0 | (b >> 6)));
        out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
    return out;
}

std::string FileStemOf(const std::string& utf8) {
    std::string kept;
    kept.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t n = Utf8CharacterAt(utf8, i);
        if (n == 0) n = 1;  // not UTF-8: the caller's fault, passed on as it is
        if (!IsControlAt(utf8, i, n)) {
            const char c = utf8[i];
            if (n == 1 && (c == '/' || c == '\\')) kept.push_back('_');
            else kept.append(utf8, i, n);
        }
        i += n;
    }
    const std::size_t first = kept.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    kept = kept.substr(first, kept.find_last_not_of(' ') - first + 1);
    for (char& c : kept) {
        if (c != '.' && c != '-') break;
        c = '_';
    }
    return kept;
}

std::string ShownName(const std::string& utf8) {
    static const char digits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t n = Utf8CharacterAt(utf8, i);
        if (n == 0) n = 1;
        if (IsControlAt(utf8, i, n)) {
            // The character's code: its one byte, or for U+0080 to U+009F
            // its second byte (0x80 to 0x9F).
            const auto code = static_cast<unsigned char>(n == 1 ? utf8[i] : utf8[i + 1]);
            shown += "\\x";
            shown.push_back(digits[code >> 4]);
            shown.push_back(digits[code & 0xF]);
        } else {
            shown.append(utf8, i, n);
        }
        i += n;
    }
    return shown;
}

}  // namespace qs
