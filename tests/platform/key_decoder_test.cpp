#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "platform/key_decoder.h"
#include "screen/key_codes.h"

namespace {

std::string hexKeys(const std::vector<KeyCode>& keys) {
    std::string text;
    char buffer[16];
    for (const KeyCode key : keys) {
        std::snprintf(buffer, sizeof buffer, "%04X ", key);
        text += buffer;
    }
    return text;
}

std::string printable(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u == 0x1B) {
            text += "\\e";
        } else if (u < 0x20 || u >= 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", u);
            text += buffer;
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace

// One key per input, as terminals send them.
TEST(KeyDecoder, SingleKeys) {
    struct Case { const char* bytes; KeyCode code; } cases[] = {
        // Characters and control characters; raw mode passes Ctrl-S/Q/Z/C on.
        {"a", 0x1E61}, {"A", 0x1E41}, {" ", Key::Space}, {"1", 0x0231}, {"<", 0x333C},
        {"\r", Key::Enter}, {"\n", Key::CtrlJ}, {"\t", Key::Tab},
        {"\x7f", Key::Backspace}, {"\x08", Key::Backspace},
        {"\x13", 0x1F13}, {"\x11", 0x1011}, {"\x1a", 0x2C1A}, {"\x03", 0x2E03}, {"\x0b", 0x250B},
        // Esc alone, ESC + character as Alt.
        {"\x1b", Key::Esc}, {"\x1bx", 0x2D00}, {"\x1bg", 0x2200}, {"\x1bG", 0x2200},
        {"\x1b" "1", 0x7800}, {"\x1b" "0", 0x8100}, {"\x1b\r", 0x1C00}, {"\x1b\x7f", 0x0E00},
        // Function keys: xterm, VT220, Linux console.
        {"\x1bOP", Key::F1}, {"\x1bOQ", Key::F2}, {"\x1bOR", Key::F3}, {"\x1bOS", Key::F4},
        {"\x1b[11~", Key::F1}, {"\x1b[14~", Key::F4}, {"\x1b[15~", Key::F5}, {"\x1b[17~", Key::F6},
        {"\x1b[18~", Key::F7}, {"\x1b[19~", Key::F8}, {"\x1b[20~", Key::F9}, {"\x1b[21~", Key::F10},
        {"\x1b[[A", Key::F1}, {"\x1b[[E", Key::F5}, {"\x1b[23~", 0x8500}, {"\x1b[24~", 0x8600},
        {"\x1b[1;2P", 0x5400}, {"\x1b[1;5P", 0x5E00}, {"\x1bO5P", 0x5E00}, {"\x1b[21;3~", 0x7100},
        {"\x1b[15;2~", 0x5800},
        // Cursor keys in both cursor modes.
        {"\x1b[A", Key::Up}, {"\x1b[B", Key::Down}, {"\x1b[C", Key::Right}, {"\x1b[D", Key::Left},
        {"\x1bOA", Key::Up}, {"\x1bOB", Key::Down}, {"\x1bOC", Key::Right}, {"\x1bOD", Key::Left},
        {"\x1b[1;2A", Key::Up}, {"\x1b[a", Key::Up},
        // Editing keys, each in the forms terminals use.
        {"\x1b[H", Key::Home}, {"\x1bOH", Key::Home}, {"\x1b[1~", Key::Home}, {"\x1b[7~", Key::Home},
        {"\x1b[F", Key::End}, {"\x1bOF", Key::End}, {"\x1b[4~", Key::End}, {"\x1b[8~", Key::End},
        {"\x1b[5~", Key::PgUp}, {"\x1b[6~", Key::PgDn}, {"\x1b[2~", Key::Ins}, {"\x1b[3~", Key::Del},
        {"\x1b[E", 0x4C00}, {"\x1b[Z", 0x0F00},
        // Ctrl forms: xterm's modifier parameter and rxvt's.
        {"\x1b[5;5~", Key::CtrlPgUp}, {"\x1b[6;5~", Key::CtrlPgDn}, {"\x1b[1;5D", Key::CtrlLeft},
        {"\x1b[1;5C", Key::CtrlRight}, {"\x1b[5^", Key::CtrlPgUp}, {"\x1b[6^", Key::CtrlPgDn},
        {"\x1bOd", Key::CtrlLeft}, {"\x1bOc", Key::CtrlRight}, {"\x1b[1;5H", 0x7700}, {"\x1b[1;5F", 0x7500},
        {"\x1b[1;6D", Key::CtrlLeft},
        // Alt forms.
        {"\x1b[1;3A", 0x9800}, {"\x1b\x1b[A", 0x9800}, {"\x1b\x1bOP", 0x6800}, {"\x1b[5;3~", 0x9900},
        // modifyOtherKeys and the CSI u form: Ctrl-M apart from Enter.
        {"\x1b[27;5;109~", Key::CtrlM}, {"\x1b[27;5;77~", Key::CtrlM}, {"\x1b[27;6;77~", Key::CtrlM},
        {"\x1b[109;5u", Key::CtrlM}, {"\x1b[27;5;115~", 0x1F13}, {"\x1b[27;5;106~", Key::CtrlJ},
        {"\x1b[27;5;13~", 0x1C0A}, {"\x1b[27;3;103~", 0x2200}, {"\x1b[27;2;65~", 0x1E41},
        {"\x1b[97;2u", 0x1E41}, {"\x1b[27;5;105~", 0x1709}, {"\x1b[27;5;104~", 0x2308},
        {"\x1b[27;7;120~", 0x2D00}, {"\x1b[27;5;32~", 0x0300}, {"\x1b[27;5;91~", 0x1A1B},
        {"\x1b[27;3;49~", 0x7800}, {"\x1b[27;2;9~", 0x0F00}, {"\x1b[13;5u", 0x1C0A},
        {"\x1b[27;1;233~", unicodeKey(U'é')},
        // Application keypad with NumLock: the digit with the key's scan code.
        {"\x1bOw", Key::Keypad7}, {"\x1bOy", Key::Keypad9}, {"\x1bOq", Key::Keypad1},
        {"\x1bOs", Key::Keypad3}, {"\x1bOM", Key::Enter}, {"\x1bOk", 0x4E2B},
        // UTF-8 characters beyond ASCII arrive as their Unicode keys, in code
        // page 437 or not.
        {"\xc3\xa9", unicodeKey(U'é')}, {"\xe2\x96\x91", unicodeKey(U'░')}, {"\xc3\x87", unicodeKey(U'Ç')},
        {"\xc2\xa0", unicodeKey(U'\u00A0')}, {"\xd0\x96", unicodeKey(U'Ж')}, {"\xc5\x91", unicodeKey(U'ő')},
    };
    const KeyDecoder decoder;
    for (const Case& c : cases) {
        const std::string bytes = c.bytes;
        const DecodedKey decoded = decoder.decode(bytes, true);
        EXPECT_EQ(decoded.status, DecodedKey::key) << printable(bytes);
        EXPECT_EQ(decoded.code, c.code) << printable(bytes) << " gave " << std::hex << decoded.code;
        EXPECT_EQ(decoded.length, bytes.size()) << printable(bytes);
    }
}

// Runs of input: several keys, noise dropped, cut-off sequences.
TEST(KeyDecoder, InputRuns) {
    struct Case { std::string bytes; std::vector<KeyCode> keys; } cases[] = {
        {"\x1b[A\x1b[B", {Key::Up, Key::Down}},
        {"a\x1bxb", {0x1E61, 0x2D00, 0x3062}},
        {"\x1b\x1b", {Key::Esc, Key::Esc}},
        {"\x1b\x1b\x1b", {Key::Esc, Key::Esc, Key::Esc}},
        {"\x1b\x1bx", {Key::Esc, 0x2D00}},  // Escape, then Alt-X
        {"\x1b\x1b\x1bOP", {Key::Esc, 0x6800}},
        {"\x1b[", {0x1A00}},  // Alt-[ when nothing follows
        {"\x1bO", {0x1800}},
        {"\x1b[1;5", {0x1A00, 0x0231, 0x273B, 0x0635}},  // a broken-off sequence loses no key
        {"\x1b\x13", {Key::Esc, 0x1F13}},
        {"\x1b[?1;2c\x1b[I\x1b[O\x1b[200~x", {0x2D78}},  // reports, focus and paste marks dropped
        {"\x1b[<0;10;5M" "b", {0x3062}},                  // mouse report dropped
        {"\x1b[99~\x1b[2;99X", {}},                       // unknown sequences dropped
        {"\xe2\x82\xac" "a", {unicodeKey(U'€'), 0x1E61}},  // no code page 437 character, all the same
        {"\xc3" "a", {0x1E61}},                           // broken UTF-8 loses the next key not
        {"\x80\xff" "a", {0x1E61}},
        {"\r\n", {Key::Enter, Key::CtrlJ}},
        {std::string("\x00", 1) + "a", {0x0300, 0x1E61}},
        {"\x1b[" + std::string(80, '1'), {}},  // runaway sequence dropped
    };
    const KeyDecoder decoder;
    for (const Case& c : cases) {
        EXPECT_EQ(hexKeys(decodeKeys(decoder, c.bytes)), hexKeys(c.keys)) << printable(c.bytes);
    }
}

// While input may still come, a prefix waits; once final, it decides.
TEST(KeyDecoder, IncompleteInputWaits) {
    const char* prefixes[] = {"\x1b", "\x1b[", "\x1bO", "\x1b[1;5", "\x1b[27;5;10", "\x1b\x1b", "\x1b\x1b[",
                              "\x1b[[", "\xc3", "\xe2\x96"};
    const KeyDecoder decoder;
    for (const char* prefix : prefixes) {
        const DecodedKey decoded = decoder.decode(prefix, false);
        EXPECT_EQ(decoded.status, DecodedKey::incomplete) << printable(prefix);
        EXPECT_EQ(decoded.length, 0u) << printable(prefix);
    }
    EXPECT_EQ(decoder.decode("\x1b", true).code, Key::Esc);
    // A complete key is taken at once, even with more behind it.
    const DecodedKey up = decoder.decode("\x1b[A\x1b", false);
    EXPECT_EQ(up.status, DecodedKey::key);
    EXPECT_EQ(up.code, Key::Up);
    EXPECT_EQ(up.length, 3u);
}

TEST(KeyDecoder, TerminalSequences) {
    KeyDecoder decoder;
    decoder.addSequence("\x1b[[Z", Key::F9);   // a sequence only this terminal sends
    decoder.addSequence("\x1b[11~", Key::F2);  // a terminal's own meaning wins
    decoder.addSequence("\x08", Key::Del);     // not an escape sequence: not taken
    decoder.addSequence("\x1bqz", Key::F3);    // makes ESC q a prefix
    EXPECT_EQ(hexKeys(decodeKeys(decoder, "\x1b[[Z\x1b[11~\x08")), hexKeys({Key::F9, Key::F2, Key::Backspace}));
    EXPECT_EQ(decoder.decode("\x1bq", false).status, DecodedKey::incomplete);
    EXPECT_EQ(decoder.decode("\x1bq", true).code, altKey('q'));
    EXPECT_EQ(decoder.decode("\x1bqz", false).code, Key::F3);
}

TEST(KeyDecoder, TerminfoNames) {
    std::set<std::string> names;
    for (const TerminfoKey& key : terminfoKeys()) {
        EXPECT_TRUE(names.insert(key.capability).second) << key.capability << " twice";
        EXPECT_NE(key.code, 0) << key.capability;
    }
    struct Case { const char* capability; KeyCode code; } cases[] = {
        {"kf1", Key::F1},          {"kf10", Key::F10},          {"kf13", 0x5400},           {"kf25", 0x5E00},
        {"kf58", 0x7100},          {"kNXT5", Key::CtrlPgDn},    {"kPRV5", Key::CtrlPgUp},   {"kLFT5", Key::CtrlLeft},
        {"kRIT5", Key::CtrlRight}, {"kUP3", 0x9800},            {"kLFT2", Key::Left},       {"kHOM5", 0x7700},
        {"khome", Key::Home},      {"kend", Key::End},          {"kich1", Key::Ins},        {"kdch1", Key::Del},
        {"kpp", Key::PgUp},        {"knp", Key::PgDn},          {"kcbt", 0x0F00},
    };
    for (const Case& c : cases) {
        const auto& keys = terminfoKeys();
        const auto found = std::find_if(keys.begin(), keys.end(), [&](const TerminfoKey& k) { return std::string(k.capability) == c.capability; });
        ASSERT_NE(found, keys.end()) << c.capability;
        EXPECT_EQ(found->code, c.code) << c.capability;
    }
}

// The decoder and the test key notation share one character table, so a key
// typed on the terminal equals the same key written in a test script.
TEST(KeyDecoder, AgreesWithKeyNotation) {
    const KeyDecoder decoder;
    for (int c = 0x20; c <= 0x7E; ++c) {
        if (c == '<') continue;
        const std::string text(1, static_cast<char>(c));
        EXPECT_EQ(decodeKeys(decoder, text), parseKeys(text)) << text;
    }
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const std::string control(1, static_cast<char>(letter - 'a' + 1));
        const std::string name = std::string("<C-") + letter + ">";
        if (letter == 'h' || letter == 'i' || letter == 'm') continue;  // Backspace, Tab, Enter
        EXPECT_EQ(decodeKeys(decoder, control), parseKeys(name)) << name;
        EXPECT_EQ(decodeKeys(decoder, std::string("\x1b") + letter), parseKeys(std::string("<A-") + letter + ">")) << letter;
    }
}
