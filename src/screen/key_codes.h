// Keyboard codes: scan code in the high byte, character in the low byte, as a
// PC keyboard reports them. Every command and dialog compares against these.
// A character beyond ASCII that the terminal sends comes as a Unicode key:
// its code point above the 16 bits of the PC codes, the low byte 0 so that
// no letter or hot-key test mistakes it for an ASCII character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"

using KeyCode = std::uint32_t;

namespace Key {
inline constexpr KeyCode Esc = 0x011B;
inline constexpr KeyCode Enter = 0x1C0D;
inline constexpr KeyCode Tab = 0x0F09;
inline constexpr KeyCode Backspace = 0x0E08;
inline constexpr KeyCode Space = 0x3920;
inline constexpr KeyCode Up = 0x4800;
inline constexpr KeyCode Down = 0x5000;
inline constexpr KeyCode Left = 0x4B00;
inline constexpr KeyCode Right = 0x4D00;
inline constexpr KeyCode Home = 0x4700;
inline constexpr KeyCode End = 0x4F00;
inline constexpr KeyCode PgUp = 0x4900;
inline constexpr KeyCode PgDn = 0x5100;
inline constexpr KeyCode CtrlPgUp = 0x8400;
inline constexpr KeyCode CtrlPgDn = 0x7600;
inline constexpr KeyCode CtrlLeft = 0x7300;
inline constexpr KeyCode CtrlRight = 0x7400;
inline constexpr KeyCode Ins = 0x5200;
inline constexpr KeyCode Del = 0x5300;
inline constexpr KeyCode F1 = 0x3B00;
inline constexpr KeyCode F2 = 0x3C00;
inline constexpr KeyCode F3 = 0x3D00;
inline constexpr KeyCode F4 = 0x3E00;
inline constexpr KeyCode F5 = 0x3F00;
inline constexpr KeyCode F6 = 0x4000;
inline constexpr KeyCode F7 = 0x4100;
inline constexpr KeyCode F8 = 0x4200;
inline constexpr KeyCode F9 = 0x4300;
inline constexpr KeyCode F10 = 0x4400;
// Keypad digits with NumLock on; lists and the command loop treat them as the
// cursor keys printed on them.
inline constexpr KeyCode Keypad7 = 0x4737;
inline constexpr KeyCode Keypad9 = 0x4939;
inline constexpr KeyCode Keypad1 = 0x4F31;
inline constexpr KeyCode Keypad3 = 0x5133;
// Enter with Ctrl held: the terminal only tells it apart from Enter when it
// speaks modifyOtherKeys.
inline constexpr KeyCode CtrlM = 0x320D;
inline constexpr KeyCode CtrlJ = 0x240A;
}  // namespace Key

// Scan codes of the US layout, indexed by character 0x20-0x7E; shifted and
// unshifted characters of one key share its code.
inline constexpr std::uint8_t usScanCodes[95] = {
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

// US-layout scan code of a printable character, 0 when the character has none.
constexpr std::uint8_t scanCodeOf(unsigned char character) {
    if (character < 0x20 || character > 0x7E) return 0;
    return usScanCodes[character - 0x20];
}

// Ctrl-letter and Alt-letter: 'a'..'z' in either case; 0 for anything else.
constexpr KeyCode ctrlKey(char letter) {
    const int upper = asciiUpper(letter);
    if (upper < 'A' || upper > 'Z') return 0;
    return static_cast<KeyCode>(scanCodeOf(static_cast<unsigned char>(upper)) << 8 | (upper - 0x40));
}
constexpr KeyCode altKey(char letter) {
    const int upper = asciiUpper(letter);
    if (upper < 'A' || upper > 'Z') return 0;
    return static_cast<KeyCode>(scanCodeOf(static_cast<unsigned char>(upper)) << 8);
}

// The KeyCode a plain key press of this character gives (scan code and
// character; control characters 0x01-0x1A as Ctrl-letters, Enter, Tab, Esc,
// Backspace included). 0 when no key gives the character.
constexpr KeyCode keyForChar(unsigned char character) {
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

// The Unicode key of a character (any code point; meant for those beyond ASCII).
inline constexpr KeyCode unicodeKeyFlag = 0x40000000;
constexpr KeyCode unicodeKey(char32_t character) {
    return unicodeKeyFlag | (static_cast<KeyCode>(character & 0x1FFFFF) << 8);
}
constexpr bool isUnicodeKey(KeyCode key) { return (key & unicodeKeyFlag) != 0; }

// The character a key types: a Unicode key's character; the character of a
// key whose low byte is printable ASCII (0x20-0x7E, whatever its scan code,
// as the keypad digits); for a PC character key (no scan code, a character
// of 0x80-0xFF) its CP437 character. 0 for every other key.
char32_t typedCharacter(KeyCode key);

// Parses the test key notation into KeyCodes: plain characters stand for
// themselves (UTF-8 characters beyond ASCII as their Unicode keys); <Esc> <Enter> <Tab> <BS> <Space> <Up> <Down> <Left> <Right> <Home>
// <End> <PgUp> <PgDn> <C-PgUp> <C-PgDn> <C-Left> <C-Right> <Ins> <Del> <F1>..<F10>
// <C-x> (Ctrl-letter) <A-x> (Alt-letter) <lt> ('<') and <0x1234> (any code).
// An unknown name yields an empty vector and sets *error when given.
std::vector<KeyCode> parseKeys(std::string_view notation, std::string* error = nullptr);

// The notation of one key, for messages ("<F10>", "a", "<C-k>").
std::string keyName(KeyCode key);
