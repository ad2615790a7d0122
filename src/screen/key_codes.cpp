/*
 * Converts between KeyCodes and text: the character a key types, the key notation that tests
 * write, and the notation of one code for messages. parseKeys and keyName both search the one name
 * table, so a table name parsed and a table code named map to each other. keyName's last resort,
 * "<0x...>", is a form parseKeys reads back.
 */
#include "screen/key_codes.h"

#include <cstdio>
#include <cstdlib>

#include "screen/cp437.h"
#include "screen/unicode.h"

namespace {

struct NamedKey {
    const char* name;
    KeyCode code;
};

// These names win over every other spelling in keyName, so Key::Space names as "<Space>", not " ".
// "<lt>" gives the key of '<', which written plainly starts a name whenever a '>' follows later.
constexpr NamedKey kNamedKeys[] = {
    {"Esc", Key::Esc},         {"Enter", Key::Enter},       {"Tab", Key::Tab},
    {"BS", Key::Backspace},    {"Space", Key::Space},       {"Up", Key::Up},
    {"Down", Key::Down},       {"Left", Key::Left},         {"Right", Key::Right},
    {"Home", Key::Home},       {"End", Key::End},           {"PgUp", Key::PgUp},
    {"PgDn", Key::PgDn},       {"C-PgUp", Key::CtrlPgUp},   {"C-PgDn", Key::CtrlPgDn},
    {"C-Left", Key::CtrlLeft}, {"C-Right", Key::CtrlRight}, {"Ins", Key::Ins},
    {"Del", Key::Del},         {"F1", Key::F1},             {"F2", Key::F2},
    {"F3", Key::F3},           {"F4", Key::F4},             {"F5", Key::F5},
    {"F6", Key::F6},           {"F7", Key::F7},             {"F8", Key::F8},
    {"F9", Key::F9},           {"F10", Key::F10},           {"lt", 0x333C},
    {"KP7", Key::Keypad7},     {"KP9", Key::Keypad9},       {"KP1", Key::Keypad1},
    {"KP3", Key::Keypad3},
};

}  // namespace

char32_t typedCharacter(KeyCode key) {
    // A Unicode key holds its code point from bit 8 up, under the flag bit. Keypad7 (0x4737) types
    // '7' through its low byte, 0x00E9 (no scan code) goes through CP437, and Enter (0x1C0D) has a
    // control low byte and types nothing.
    if (isUnicodeKey(key)) return static_cast<char32_t>((key & ~unicodeKeyFlag) >> 8);
    if (key > 0xFFFF) return 0;
    const unsigned character = key & 0xFF;
    if (character >= 0x20 && character <= 0x7E) return static_cast<char32_t>(character);
    if (character >= 0x80 && (key >> 8) == 0) return cp437ToUnicode(static_cast<std::uint8_t>(character));
    return 0;
}

std::vector<KeyCode> parseKeys(std::string_view notation, std::string* error) {
    std::vector<KeyCode> keys;
    std::size_t i = 0;
    while (i < notation.size()) {
        const char c = notation[i];
        // Only a '<' with a later '>' opens a name; a lone '<' is typed as itself.
        const std::size_t close = c == '<' ? notation.find('>', i + 1) : std::string_view::npos;
        // Continuation bytes (10xxxxxx) are gathered so the whole sequence decodes at once.
        if (close == std::string_view::npos && static_cast<unsigned char>(c) >= 0x80) {
            // One UTF-8 character, up to the next ASCII byte or lead byte.
            std::size_t end = i + 1;
            while (end < notation.size() && (static_cast<unsigned char>(notation[end]) & 0xC0) == 0x80) ++end;
            for (const char32_t character : decodeUtf8(notation.substr(i, end - i))) {
                keys.push_back(unicodeKey(character));
            }
            i = end;
            continue;
        }
        if (close == std::string_view::npos) {
            keys.push_back(keyForChar(static_cast<unsigned char>(c)));
            ++i;
            continue;
        }
        const std::string_view name = notation.substr(i + 1, close - i - 1);
        KeyCode code = 0;
        for (const NamedKey& named : kNamedKeys) {
            if (name == named.name) code = named.code;
        }
        // ctrlKey and altKey give 0 for a non-letter, so "<C-1>" falls through and ends as
        // unknown.
        if (code == 0 && name.size() == 3 && (name[0] == 'C' || name[0] == 'A') && name[1] == '-') {
            code = name[0] == 'C' ? ctrlKey(name[2]) : altKey(name[2]);
        }
        if (code == 0 && name.size() > 2 && name.substr(0, 2) == "0x") {
            code = static_cast<KeyCode>(std::strtoul(std::string(name.substr(2)).c_str(), nullptr, 16));
        }
        if (code == 0) {
            if (error) *error = "unknown key <" + std::string(name) + ">";
            return {};
        }
        keys.push_back(code);
        i = close + 1;
    }
    return keys;
}

std::string keyName(KeyCode key) {
    for (const NamedKey& named : kNamedKeys) {
        if (named.code == key) return "<" + std::string(named.name) + ">";
    }
    if (isUnicodeKey(key)) {
        std::string text;
        appendUtf8(text, typedCharacter(key));
        return text;
    }
    // A printable low byte names as itself only under the scan code a plain press gives: 0x1E61 is
    // "a", but the same character under another scan code falls to the hex form.
    const unsigned char character = key & 0xFF;
    if (character >= 0x20 && character <= 0x7E && keyForChar(character) == key) return std::string(1, static_cast<char>(character));
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        if (ctrlKey(letter) == key) return std::string("<C-") + letter + ">";
        if (altKey(letter) == key) return std::string("<A-") + letter + ">";
    }
    // For example 0x0300, Ctrl-@, names as "<0x0300>".
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "<0x%04X>", static_cast<unsigned>(key));
    return buffer;
}
