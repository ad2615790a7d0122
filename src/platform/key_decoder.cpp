/*
 * Decodes one key at a time from the start of a terminal's input. Bytes from 0x80 up go to the
 * UTF-8 decoder, and other bytes except ESC map straight through keyForChar. ESC is first matched
 * against the sequences taught through addSequence, then against the built-in CSI/SS3 parser.
 * parseSequence splits out the parameters and the final byte, keyOfSequence picks a Base key or a
 * character, and withModifiers maps the modifier bits to one of the four forms in kBaseCodes. An
 * incomplete result tells the caller to wait for more bytes; decodeKeys runs decode over a whole
 * buffer with final set.
 */
#include "platform/key_decoder.h"

#include <cctype>

#include "base/ascii.h"

namespace {

constexpr char kEsc = '\x1b';

// Keys that come as escape sequences, with the PC codes of their plain,
// Shift, Ctrl and Alt forms (0: the PC keyboard gives nothing).
enum Base {
    kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kCentre,
    kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
    // kNone equals kBaseCount, one past the table, so any lookup must test for it first, as
    // withModifiers does.
    kTab, kEnter, kBackspace, kEscape, kBaseCount, kNone = kBaseCount,
};

struct BaseCodes {
    KeyCode plain, shift, ctrl, alt;
};

// Rows follow the Base order exactly: kBaseCodes[kEnter] and kF1 + i index by that order, so
// reordering one without the other shifts keys.
constexpr BaseCodes kBaseCodes[kBaseCount] = {
    {Key::Up, Key::Up, 0x8D00, 0x9800},
    {Key::Down, Key::Down, 0x9100, 0xA000},
    {Key::Left, Key::Left, Key::CtrlLeft, 0x9B00},
    {Key::Right, Key::Right, Key::CtrlRight, 0x9D00},
    {Key::Home, Key::Home, 0x7700, 0x9700},
    {Key::End, Key::End, 0x7500, 0x9F00},
    {Key::PgUp, Key::PgUp, Key::CtrlPgUp, 0x9900},
    {Key::PgDn, Key::PgDn, Key::CtrlPgDn, 0xA100},
    {Key::Ins, Key::Ins, 0x9200, 0xA200},
    {Key::Del, Key::Del, 0x9300, 0xA300},
    {0x4C00, 0x4C00, 0x8F00, 0},
    {0x3B00, 0x5400, 0x5E00, 0x6800},
    {0x3C00, 0x5500, 0x5F00, 0x6900},
    {0x3D00, 0x5600, 0x6000, 0x6A00},
    {0x3E00, 0x5700, 0x6100, 0x6B00},
    {0x3F00, 0x5800, 0x6200, 0x6C00},
    {0x4000, 0x5900, 0x6300, 0x6D00},
    {0x4100, 0x5A00, 0x6400, 0x6E00},
    {0x4200, 0x5B00, 0x6500, 0x6F00},
    {0x4300, 0x5C00, 0x6600, 0x7000},
    {0x4400, 0x5D00, 0x6700, 0x7100},
    {0x8500, 0x8700, 0x8900, 0x8B00},
    {0x8600, 0x8800, 0x8A00, 0x8C00},
    {Key::Tab, 0x0F00, 0x9400, 0xA500},
    {Key::Enter, Key::Enter, 0x1C0A, 0x1C00},
    {Key::Backspace, Key::Backspace, 0x0E7F, 0x0E00},
    {Key::Esc, Key::Esc, Key::Esc, 0x0100},
};

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// Ctrl outranks Alt/Meta, which outranks Shift: xterm parameter 6 gives modifiers 5 (Shift|Ctrl)
// and so the ctrl form, dropping Shift. A 0 in the chosen column comes back as 0, which keyResult
// turns into ignored.
KeyCode withModifiers(Base base, int modifiers) {
    if (base == kNone) return 0;
    const BaseCodes& codes = kBaseCodes[base];
    if (modifiers & kCtrl) return codes.ctrl;
    if (modifiers & (kAlt | kMeta)) return codes.alt;
    if (modifiers & kShift) return codes.shift;
    return codes.plain;
}

// The Alt form of a key already decoded (ESC in front of a sequence).
KeyCode altFormOf(KeyCode code) {
    // Linear scan where the first row whose plain code matches wins, e.g. Key::Up gives 0x9800.
    // Codes found in no row, and rows whose Alt form is 0, keep the plain code.
    for (const BaseCodes& codes : kBaseCodes) {
        if (codes.plain == code && codes.alt != 0) return codes.alt;
    }
    return code;
}

// Alt with a character key: the scan code and 0, digits and - = with their
// own codes.
KeyCode altCharacter(unsigned char c) {
    // Digits map to consecutive codes: '3' gives (0x78 + 2) << 8 = 0x7A00.
    if (c >= '1' && c <= '9') return static_cast<KeyCode>((0x78 + c - '1') << 8);
    switch (c) {
        case '0': return 0x8100;
        case '-': return 0x8200;
        case '=': return 0x8300;
        case 0x0D: return kBaseCodes[kEnter].alt;
        case 0x08:
        case 0x7F: return kBaseCodes[kBackspace].alt;
        case 0x09: return kBaseCodes[kTab].alt;
        default: break;
    }
    // Letters go through altKey; other punctuation falls back to its scan code in the high byte
    // with 0 below.
    if (std::isalpha(c)) return altKey(static_cast<char>(c));
    return static_cast<KeyCode>(scanCodeOf(c) << 8);
}

// The key of a character: ASCII with its scan code, anything beyond as its
// Unicode key.
KeyCode characterKey(char32_t character) {
    // Bytes below 0x80 keep their scan code through keyForChar.
    if (character < 0x80) return keyForChar(static_cast<unsigned char>(character));
    return unicodeKey(character);
}

// A character key with modifiers, as xterm's modifyOtherKeys (CSI 27;m;c~)
// and the CSI c;m u form report it.
KeyCode otherKey(long character, int modifiers) {
    // Control characters are tested before any modifier, so a modifyOtherKeys report for Ctrl with
    // Enter still gives Enter's Ctrl form from the table.
    switch (character) {
        case 0x09: return withModifiers(kTab, modifiers);
        case 0x0D: return withModifiers(kEnter, modifiers);
        case 0x1B: return withModifiers(kEscape, modifiers);
        case 0x08:
        case 0x7F: return withModifiers(kBackspace, modifiers);
        default: break;
    }
    // Zero and values beyond the Unicode range give 0, so the sequence is ignored.
    if (character <= 0 || character > 0x10FFFF) return 0;
    const bool ascii = character < 0x80;
    const unsigned char c = ascii ? static_cast<unsigned char>(character) : 0;
    // For a letter, Ctrl with Alt gives the Alt letter. Ctrl with the listed punctuation gives the
    // matching control character, e.g. ']' gives keyForChar(0x1D). Any other Ctrl combination
    // gives 0, non-ASCII included, since c is 0 there and matches no case.
    if (modifiers & kCtrl) {
        if (ascii && std::isalpha(c)) {
            return (modifiers & (kAlt | kMeta)) ? altKey(static_cast<char>(c)) : ctrlKey(static_cast<char>(c));
        }
        switch (c) {
            case '@': case ' ': case '2': return keyForChar(0x00);
            case '[': return 0x1A1B;
            case '\\': return keyForChar(0x1C);
            case ']': return keyForChar(0x1D);
            case '^': case '6': return keyForChar(0x1E);
            case '_': case '-': return keyForChar(0x1F);
            default: return 0;
        }
    }
    // Alt with a non-ASCII character has no PC form and gives 0.
    if (modifiers & (kAlt | kMeta)) return ascii ? altCharacter(c) : 0;
    // Shift changes only characters that asciiUpper changes: 'a' with modifiers 1 gives the key
    // for 'A', while Shift with '1' stays '1'.
    if (ascii && (modifiers & kShift) && asciiUpper(c) != c) return keyForChar(asciiUpper(c));
    return characterKey(static_cast<char32_t>(character));
}

// VT220 numbers of CSI n ~.
Base tildeKey(long n) {
    // Numbers not listed give kNone, and withModifiers then returns 0.
    switch (n) {
        case 1: case 7: return kHome;  // 7: rxvt
        case 2: return kIns;
        case 3: return kDel;
        case 4: case 8: return kEnd;
        case 5: return kPgUp;
        case 6: return kPgDn;
        case 11: return kF1;
        case 12: return kF2;
        case 13: return kF3;
        case 14: return kF4;
        case 15: return kF5;
        case 17: return kF6;
        case 18: return kF7;
        case 19: return kF8;
        case 20: return kF9;
        case 21: return kF10;
        case 23: return kF11;
        case 24: return kF12;
        default: return kNone;
    }
}

// Final letters shared by CSI and SS3 forms.
Base letterKey(char final) {
    switch (final) {
        case 'A': return kUp;
        case 'B': return kDown;
        case 'C': return kRight;
        case 'D': return kLeft;
        case 'H': return kHome;
        case 'F': return kEnd;
        case 'E': case 'G': return kCentre;  // keypad 5
        case 'P': return kF1;
        case 'Q': return kF2;
        case 'R': return kF3;
        case 'S': return kF4;
        default: return kNone;
    }
}

// Keypad keys in application mode (SS3 j..y, M): the characters printed on
// them with their PC scan codes.
KeyCode keypadKey(char final) {
    // Finals not listed give 0, so the sequence is ignored.
    switch (final) {
        case 'M': return Key::Enter;
        case 'j': return 0x372A;
        case 'k': return 0x4E2B;
        case 'l': return 0x332C;
        case 'm': return 0x4A2D;
        case 'n': return 0x532E;
        case 'o': return 0x352F;
        case 'p': return 0x5230;
        case 'q': return Key::Keypad1;
        case 'r': return 0x5032;
        case 's': return Key::Keypad3;
        case 't': return 0x4B34;
        case 'u': return 0x4C35;
        case 'v': return 0x4D36;
        case 'w': return Key::Keypad7;
        case 'x': return 0x4838;
        case 'y': return Key::Keypad9;
        default: return 0;
    }
}

// Longer "sequences" are not keys but noise; they are dropped.
constexpr std::size_t kLongestSequence = 64;

// Code 0 means no key, but the length is still reported so the caller skips those bytes.
DecodedKey keyResult(KeyCode code, std::size_t length) {
    if (code == 0) return {DecodedKey::ignored, 0, length};
    return {DecodedKey::key, code, length};
}

// The key of a sequence of `length` bytes from its final byte f and its
// numeric parameters (-1 where one was left out).
DecodedKey keyOfSequence(char f, const std::vector<long>& numbers, bool ss3, std::size_t length) {
    // An index past the list, or a parameter left empty (-1), gives the fallback. ESC [ 1 ; 5 A
    // has numbers {1, 5}, modifiers 4, Ctrl-Up; ESC [ A has {-1}, modifiers 0.
    auto number = [&numbers](std::size_t index, long fallback) {
        return index < numbers.size() && numbers[index] >= 0 ? numbers[index] : fallback;
    };
    // The default parameter 1 means no modifier, since xterm's value is 1 plus the bits.
    const int modifiers = static_cast<int>(number(1, 1) - 1);
    if (ss3) {
        // Some terminals put the modifier straight after the O (ESC O 5 P).
        const int ss3Modifiers = static_cast<int>((numbers.size() > 1 ? number(1, 1) : number(0, 1)) - 1);
        if (const Base base = letterKey(f); base != kNone) return keyResult(withModifiers(base, ss3Modifiers), length);
        // The arrows array follows letterKey's A-D order: up, down, right, left.
        if (f >= 'a' && f <= 'd') {  // rxvt: Ctrl with the arrows
            constexpr Base arrows[] = {kUp, kDown, kRight, kLeft};
            return keyResult(withModifiers(arrows[f - 'a'], kCtrl), length);
        }
        return keyResult(keypadKey(f), length);
    }
    switch (f) {
        case '~':
            // modifyOtherKeys puts the character third and the modifier second: ESC [ 27 ; 5 ; 97
            // ~ gives otherKey(97, 4), which is ctrlKey('a').
            if (number(0, 0) == 27) return keyResult(otherKey(number(2, 0), static_cast<int>(number(1, 1) - 1)), length);
            return keyResult(withModifiers(tildeKey(number(0, 0)), modifiers), length);
        case 'u':
            // The u form puts the character first and the modifier second.
            return keyResult(otherKey(number(0, 0), modifiers), length);
        case '^':  // rxvt: Ctrl, Shift, Ctrl-Shift on the VT220 numbers
            return keyResult(withModifiers(tildeKey(number(0, 0)), kCtrl), length);
        case '$':
            return keyResult(withModifiers(tildeKey(number(0, 0)), kShift), length);
        case '@':
            return keyResult(withModifiers(tildeKey(number(0, 0)), kCtrl | kShift), length);
        // CSI Z is back-tab, taken as Shift-Tab.
        case 'Z':
            return keyResult(withModifiers(kTab, kShift), length);
        case 'a': case 'b': case 'c': case 'd': {  // rxvt: Shift with the arrows
            constexpr Base arrows[] = {kUp, kDown, kRight, kLeft};
            return keyResult(withModifiers(arrows[f - 'a'], kShift), length);
        }
        default:
            return keyResult(withModifiers(letterKey(f), modifiers), length);
    }
}


// ESC [ ... or ESC O ...: the parameters, then the final byte.
DecodedKey parseSequence(std::string_view input) {
    // Precondition, which decode ensures: input holds at least two bytes, and input[1] is '[' or
    // 'O'.
    const bool ss3 = input[1] == 'O';
    std::size_t i = 2;
    // This form always takes exactly four bytes. With only three bytes present it is incomplete,
    // and a fourth byte outside A..E drops all four.
    if (!ss3 && i < input.size() && input[i] == '[') {  // Linux console F1-F5: ESC [ [ A..E
        if (i + 1 >= input.size()) return {DecodedKey::incomplete, 0, 0};
        const char c = input[i + 1];
        if (c >= 'A' && c <= 'E') return keyResult(kBaseCodes[kF1 + (c - 'A')].plain, 4);
        return {DecodedKey::ignored, 0, 4};
    }
    // Parameter bytes 0x30-0x3F come first, then intermediate bytes 0x20-0x2F, then one final
    // byte, as ECMA-48 lays out a control sequence.
    const std::size_t paramsBegin = i;
    while (i < input.size() && static_cast<unsigned char>(input[i]) >= 0x30 && static_cast<unsigned char>(input[i]) <= 0x3F) ++i;
    const std::size_t paramsEnd = i;
    while (i < input.size() && static_cast<unsigned char>(input[i]) >= 0x20 && static_cast<unsigned char>(input[i]) <= 0x2F) ++i;
    // Running out of input before a final byte is incomplete, unless kLongestSequence bytes have
    // already gone by; then they are dropped.
    if (i >= input.size()) {
        if (i >= kLongestSequence) return {DecodedKey::ignored, 0, i};
        return {DecodedKey::incomplete, 0, 0};
    }
    const unsigned char final = static_cast<unsigned char>(input[i]);
    // A byte outside the final range ends the sequence without a key. The length is i, not i + 1,
    // so that byte stays in the input and is decoded afresh.
    if (final < 0x40 || final > 0x7E) return {DecodedKey::ignored, 0, i};  // broken off
    const std::size_t length = i + 1;
    const bool intermediates = i != paramsEnd;
    const std::string_view params = input.substr(paramsBegin, paramsEnd - paramsBegin);
    // A leading '<', '=', '>' or '?' marks a private report, not a key.
    if (intermediates || (!params.empty() && (params[0] < '0' || params[0] > ';'))) {
        return {DecodedKey::ignored, 0, length};  // private reports (<, >, ?, =)
    }
    // One empty slot to start, and each ';' opens another: "1;5" gives {1, 5} and ";5" gives {-1,
    // 5}.
    std::vector<long> numbers(1, -1);
    for (const char c : params) {
        if (c == ';') {
            numbers.push_back(-1);
        } else if (c >= '0' && c <= '9') {
            long& n = numbers.back();
            // Past 0x10FFFF a number stops growing, so long never overflows; otherKey rejects such
            // values, and tildeKey gives kNone for them.
            n = n < 0 ? c - '0' : (n > 0x10FFFF ? n : n * 10 + (c - '0'));
        } else {
            return {DecodedKey::ignored, 0, length};  // ':' sub-parameters and such
        }
    }
    return keyOfSequence(static_cast<char>(final), numbers, ss3, length);
}

// A UTF-8 character: its key, or the bytes dropped when they are not one.
DecodedKey decodeUtf8(std::string_view input, bool final) {
    // Lead bytes outside these ranges, stray continuation bytes among them, drop a single byte.
    const unsigned char lead = static_cast<unsigned char>(input[0]);
    std::size_t size = 0;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        value = lead & 0x07;
    } else {
        return {DecodedKey::ignored, 0, 1};
    }
    for (std::size_t i = 1; i < size; ++i) {
        // At the end of input, final drops the bytes read so far; otherwise the decoder waits for
        // the rest.
        if (i >= input.size()) return final ? DecodedKey{DecodedKey::ignored, 0, i} : DecodedKey{DecodedKey::incomplete, 0, 0};
        const unsigned char c = static_cast<unsigned char>(input[i]);
        // A byte that is not a continuation drops the i bytes before it and is then decoded on its
        // own.
        if ((c & 0xC0) != 0x80) return {DecodedKey::ignored, 0, i};
        // Six bits per continuation byte: E2 82 AC gives (2 << 6 | 0x02) << 6 | 0x2C = 0x20AC.
        value = value << 6 | (c & 0x3F);
    }
    return keyResult(characterKey(value), size);
}

}  // namespace

const std::vector<TerminfoKey>& terminfoKeys() {
    // Built once, on the first call, through the initialisation of a function-local static.
    static const std::vector<TerminfoKey> keys = [] {
        std::vector<TerminfoKey> list = {
            {"kcuu1", Key::Up},   {"kcud1", Key::Down}, {"kcub1", Key::Left},  {"kcuf1", Key::Right},
            {"khome", Key::Home}, {"kend", Key::End},   {"kpp", Key::PgUp},    {"knp", Key::PgDn},
            {"kich1", Key::Ins},  {"kdch1", Key::Del},  {"kcbt", 0x0F00},      {"kent", Key::Enter},
            {"ka1", Key::Home},   {"ka3", Key::PgUp},   {"kb2", 0x4C00},       {"kc1", Key::End},
            {"kc3", Key::PgDn},   {"kri", Key::Up},     {"kind", Key::Down},
        };
        // kf1-kf12 plain, kf13-kf24 Shift, kf25-kf36 Ctrl, kf49-kf60 Alt (xterm's numbering).
        static const char* const names[] = {
            "kf1", "kf2", "kf3", "kf4", "kf5", "kf6", "kf7", "kf8", "kf9", "kf10",
            "kf11", "kf12", "kf13", "kf14", "kf15", "kf16", "kf17", "kf18", "kf19", "kf20",
            "kf21", "kf22", "kf23", "kf24", "kf25", "kf26", "kf27", "kf28", "kf29", "kf30",
            "kf31", "kf32", "kf33", "kf34", "kf35", "kf36", "kf49", "kf50", "kf51", "kf52",
            "kf53", "kf54", "kf55", "kf56", "kf57", "kf58", "kf59", "kf60",
        };
        // 48 names in four groups of 12, where i / 12 picks the form and i % 12 the F key. i = 25
        // is "kf26", which gives kF2's ctrl form.
        for (int i = 0; i < 48; ++i) {
            const BaseCodes& codes = kBaseCodes[kF1 + i % 12];
            const KeyCode forms[] = {codes.plain, codes.shift, codes.ctrl, codes.alt};
            list.push_back({names[i], forms[i / 12]});
        }
        // Extended names: the key's name with the xterm modifier number.
        struct Named {
            const char* name;
            Base base;
        };
        static const Named named[] = {
            {"kUP", kUp},   {"kDN", kDown},  {"kLFT", kLeft}, {"kRIT", kRight}, {"kHOM", kHome},
            {"kEND", kEnd}, {"kPRV", kPgUp}, {"kNXT", kPgDn}, {"kIC", kIns},    {"kDC", kDel},
        };
        // Reserved to its final size, 10 × 6 = 60, before any push, so no reallocation moves the
        // strings whose c_str() pointers the list keeps.
        static std::vector<std::string> storage;  // the names live as long as the list
        storage.reserve(std::size(named) * 6);
        for (const Named& n : named) {
            // The suffix is xterm's parameter: "kLFT5" gives withModifiers(kLeft, 4), which is
            // Key::CtrlLeft.
            for (const int modifier : {2, 3, 4, 5, 6, 7}) {
                storage.push_back(std::string(n.name) + std::to_string(modifier));
                list.push_back({storage.back().c_str(), withModifiers(n.base, modifier - 1)});
            }
        }
        return list;
    }();
    return keys;
}

void KeyDecoder::addSequence(std::string_view bytes, KeyCode code) {
    // A repeated byte string replaces the earlier key, so the last capability with that string
    // wins.
    if (bytes.size() < 2 || bytes[0] != kEsc || code == 0) return;
    for (auto& [sequence, key] : sequences_) {
        if (sequence == bytes) {
            key = code;
            return;
        }
    }
    sequences_.emplace_back(bytes, code);
}

DecodedKey KeyDecoder::decode(std::string_view input, bool final) const {
    // Length 0 here is what stops decodeKeys.
    if (input.empty()) return {DecodedKey::incomplete, 0, 0};
    const unsigned char first = static_cast<unsigned char>(input[0]);
    if (first >= 0x80) return decodeUtf8(input, final);
    if (first != kEsc) return keyResult(keyForChar(first), 1);

    // The terminal's own sequences first, the longest that matches.
    const std::pair<std::string, KeyCode>* best = nullptr;
    bool longerPossible = false;
    // The longest full match wins. A learned sequence that the input is a proper prefix of sets
    // longerPossible, which outranks a shorter match while more bytes may come.
    for (const auto& entry : sequences_) {
        const std::string& sequence = entry.first;
        if (input.substr(0, sequence.size()) == sequence) {
            if (!best || sequence.size() > best->first.size()) best = &entry;
        } else if (sequence.size() > input.size() && std::string_view(sequence).substr(0, input.size()) == input) {
            longerPossible = true;
        }
    }
    if (longerPossible && !final) return {DecodedKey::incomplete, 0, 0};
    if (best) return {DecodedKey::key, best->second, best->first.size()};

    // A lone ESC is Escape only once final; before that it may still start a sequence.
    if (input.size() == 1) return final ? DecodedKey{DecodedKey::key, Key::Esc, 1} : DecodedKey{DecodedKey::incomplete, 0, 0};
    const unsigned char second = static_cast<unsigned char>(input[1]);
    if (second == '[' || second == 'O') {
        const DecodedKey sequence = parseSequence(input);
        if (sequence.status != DecodedKey::incomplete) return sequence;
        // With final set, a cut-short ESC [ or ESC O falls through and becomes Alt with '[' or 'O'
        // through altCharacter.
        if (!final) return sequence;
        // Cut short: it was Alt with [ or O after all.
    }
    if (second == static_cast<unsigned char>(kEsc)) {
        // ESC in front of a sequence is Alt with that key (rxvt, xterm's
        // metaSendsEscape); in front of anything else it is Escape.
        const DecodedKey inner = decode(input.substr(1), final);
        if (inner.status == DecodedKey::incomplete) return inner;
        const bool sequence = input.size() > 2 && (input[2] == '[' || input[2] == 'O');
        // Only an inner sequence longer than two bytes counts: ESC ESC [ A gives Alt-Up over four
        // bytes. Otherwise the first ESC is Escape, and the second is decoded on the next call.
        if (inner.status == DecodedKey::key && sequence && inner.length > 2) {
            return {DecodedKey::key, altFormOf(inner.code), inner.length + 1};
        }
        return {DecodedKey::key, Key::Esc, 1};
    }
    // ESC with an ASCII byte is that Alt key, over two bytes. When altCharacter gives 0, or the
    // byte is 0x80 or above, only the ESC is taken, as Escape.
    if (const KeyCode alt = second < 0x80 ? altCharacter(second) : 0; alt != 0) return {DecodedKey::key, alt, 2};
    return {DecodedKey::key, Key::Esc, 1};
}

std::vector<KeyCode> decodeKeys(const KeyDecoder& decoder, std::string_view input) {
    std::vector<KeyCode> keys;
    while (!input.empty()) {
        const DecodedKey decoded = decoder.decode(input, true);
        if (decoded.length == 0) break;  // cannot happen with final input; guards the loop
        if (decoded.status == DecodedKey::key) keys.push_back(decoded.code);
        // Ignored bytes are skipped here as well, so the loop always moves forward.
        input.remove_prefix(decoded.length);
    }
    return keys;
}
