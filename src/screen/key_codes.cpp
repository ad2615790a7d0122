#include "screen/key_codes.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// Scan codes of the US layout, indexed by character 0x20-0x7E; shifted and
// unshifted characters of one key share its code.
constexpr std::uint8_t kScanCodes[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  // space ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0-7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A-G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H-O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P-W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a-g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h-o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p-w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

struct NamedKey {
    const char* name;
    KeyCode code;
};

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

std::uint8_t scanCodeOf(unsigned char character) {
    if (character < 0x20 || character > 0x7E) return 0;
    return kScanCodes[character - 0x20];
}

KeyCode ctrlKey(char letter) {
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    if (upper < 'A' || upper > 'Z') return 0;
    return static_cast<KeyCode>(scanCodeOf(static_cast<unsigned char>(upper)) << 8 | (upper - 0x40));
}

KeyCode altKey(char letter) {
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    if (upper < 'A' || upper > 'Z') return 0;
    return static_cast<KeyCode>(scanCodeOf(static_cast<unsigned char>(upper)) << 8);
}

KeyCode keyForChar(unsigned char character) {
    switch (character) {
        case 0x0D: return Key::Enter;
        case 0x09: return Key::Tab;
        case 0x1B: return Key::Esc;
        case 0x08:
        case 0x7F: return Key::Backspace;  // terminals send either for Backspace
        case 0x00: return 0x0300;          // Ctrl-@
        case 0x1C: return 0x2B1C;
        case 0x1D: return 0x1B1D;
        case 0x1E: return 0x071E;
        case 0x1F: return 0x0C1F;
        default: break;
    }
    if (character >= 0x01 && character <= 0x1A) return ctrlKey(static_cast<char>('A' + character - 1));
    const std::uint8_t scan = scanCodeOf(character);
    if (scan == 0) return 0;
    return static_cast<KeyCode>(scan << 8 | character);
}

std::vector<KeyCode> parseKeys(std::string_view notation, std::string* error) {
    std::vector<KeyCode> keys;
    std::size_t i = 0;
    while (i < notation.size()) {
        const char c = notation[i];
        const std::size_t close = c == '<' ? notation.find('>', i + 1) : std::string_view::npos;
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
    const unsigned char character = key & 0xFF;
    if (character >= 0x20 && character <= 0x7E && keyForChar(character) == key) return std::string(1, static_cast<char>(character));
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        if (ctrlKey(letter) == key) return std::string("<C-") + letter + ">";
        if (altKey(letter) == key) return std::string("<A-") + letter + ">";
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "<0x%04X>", key);
    return buffer;
}
