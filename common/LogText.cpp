#include "LogText.h"

namespace qs {

namespace {

constexpr std::size_t kKeptCharacters = 256;

bool StartsCharacter(unsigned char byte) { return (byte & 0xC0) != 0x80; }

}  // namespace

std::string ShortenLogText(const std::string& utf8) {
    if (utf8.size() <= kLongestLogLine) return utf8;
    std::string out;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = utf8.find('\n', begin);
        const std::size_t stop = end == std::string::npos ? utf8.size() : end;
        // The cut falls where the 257th character starts, never inside one.
        std::size_t characters = 0, keptBytes = 0;
        for (std::size_t i = begin; i < stop; ++i)
            if (StartsCharacter(static_cast<unsigned char>(utf8[i])) && ++characters == kKeptCharacters + 1)
                keptBytes = i - begin;
        if (characters > kLongestLogLine) {
            out.append(utf8, begin, keptBytes);
            out += "... (" + std::to_string(characters) + " characters in all)";
        } else {
            out.append(utf8, begin, stop - begin);
        }
        if (end == std::string::npos) break;
        out += '\n';
        begin = end + 1;
    }
    return out;
}

}  // namespace qs
