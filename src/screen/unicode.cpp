/*
 * Converts between UTF-8 bytes and code points without ever failing: ill-formed input and
 * out-of-range values become U+FFFD. The decoder and encoder undo each other on valid characters.
 * utf8Prefix uses the encoder to cut text at whole characters. shownCharacter and cp437Text map
 * values to the glyphs a cell displays.
 */
#include "screen/unicode.h"

#include <cstdint>

#include "screen/cp437.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

std::u32string decodeUtf8(std::string_view text) {
    std::u32string characters;
    characters.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            characters += static_cast<char32_t>(lead);
            ++i;
            continue;
        }
        std::size_t size = 0;
        char32_t value = 0;
        char32_t least = 0;
        // The leads 0xC0, 0xC1 and 0xF5 and above, and stray continuation bytes 0x80-0xBF, leave
        // size at 0 and so give U+FFFD.
        if (lead >= 0xC2 && lead <= 0xDF) {
            size = 2;
            value = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            size = 3;
            value = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            size = 4;
            value = lead & 0x07;
            least = 0x10000;
        }
        // A sequence cut short by the end of the text gives one U+FFFD for its lead, and each of
        // its continuation bytes then gives another. C3 A9 decodes to U+00E9, but a final E2 82
        // gives two U+FFFD.
        bool whole = size != 0 && i + size <= text.size();
        for (std::size_t k = 1; whole && k < size; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) {
                whole = false;
            } else {
                value = value << 6 | (c & 0x3F);
            }
        }
        // least rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800.
        if (!whole || value < least || value > 0x10FFFF || isSurrogate(value)) {
            characters += kReplacement;
            ++i;
            continue;
        }
        characters += value;
        i += size;
    }
    return characters;
}

void appendUtf8(std::string& text, char32_t c) {
    if (isSurrogate(c) || c > 0x10FFFF) c = kReplacement;
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Example: U+20AC takes this three-byte branch and gives E2 82 AC.
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string encodeUtf8(std::u32string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (const char32_t c : text) appendUtf8(bytes, c);
    return bytes;
}

std::string utf8Prefix(std::u32string_view text, std::size_t bytes) {
    std::string result;
    for (const char32_t c : text) {
        std::string one;
        appendUtf8(one, c);
        // The loop stops at the first character that does not fit, so the result is always a
        // prefix: "aé" limited to 2 bytes gives "a".
        if (result.size() + one.size() > bytes) break;
        result += one;
    }
    return result;
}

char32_t shownCharacter(char32_t c) {
    if (c < 0x20 || c == 0x7F) return cp437ToUnicode(static_cast<std::uint8_t>(c));
    if ((c >= 0x80 && c <= 0x9F) || isSurrogate(c) || c > 0x10FFFF) return kReplacement;
    return c;
}

std::u32string cp437Text(std::string_view bytes) {
    std::u32string characters;
    characters.reserve(bytes.size());
    for (const char c : bytes) characters += cp437ToUnicode(static_cast<std::uint8_t>(c));
    return characters;
}
