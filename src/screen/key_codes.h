// Keyboard codes: scan code in the high byte, character in the low byte, as a
// PC keyboard reports them. Every command and dialog compares against these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using KeyCode = std::uint16_t;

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

// US-layout scan code of a printable character, 0 when the character has none.
std::uint8_t scanCodeOf(unsigned char character);

// The KeyCode a plain key press of this character gives (scan code and
// character; control characters 0x01-0x1A as Ctrl-letters, Enter, Tab, Esc,
// Backspace included). 0 when no key gives the character.
KeyCode keyForChar(unsigned char character);

// Ctrl-letter and Alt-letter: 'a'..'z' in either case.
KeyCode ctrlKey(char letter);
KeyCode altKey(char letter);

// Parses the test key notation into KeyCodes: plain characters stand for
// themselves; <Esc> <Enter> <Tab> <BS> <Space> <Up> <Down> <Left> <Right> <Home>
// <End> <PgUp> <PgDn> <C-PgUp> <C-PgDn> <C-Left> <C-Right> <Ins> <Del> <F1>..<F10>
// <C-x> (Ctrl-letter) <A-x> (Alt-letter) <lt> ('<') and <0x1234> (any code).
// An unknown name yields an empty vector and sets *error when given.
std::vector<KeyCode> parseKeys(std::string_view notation, std::string* error = nullptr);

// The notation of one key, for messages ("<F10>", "a", "<C-k>").
std::string keyName(KeyCode key);
