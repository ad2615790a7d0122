// Terminal input to KeyCodes: the bytes a terminal sends for a key press
// (characters, control characters, UTF-8, ESC prefixes for Alt, and the
// escape sequences of function, cursor and editing keys with their Shift, Ctrl
// and Alt forms) turned into the PC keyboard codes the program compares
// against. Plain code, no terminal library: the terminal console feeds it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/key_codes.h"

struct DecodedKey {
    enum Status {
        key,         // code holds a key; length bytes make it
        incomplete,  // the input may be the start of a longer sequence
        ignored,     // length bytes that give no key (unknown sequences, reports)
    };
    Status status;
    KeyCode code;
    std::size_t length;
};

// A terminfo key capability and the key it names.
struct TerminfoKey {
    const char* capability;
    KeyCode code;
};
// The capabilities the terminal console looks up: function keys with their
// Shift/Ctrl/Alt forms, cursor and editing keys, the extended names of their
// modified forms (kLFT5, kNXT5, kUP3 ...).
const std::vector<TerminfoKey>& terminfoKeys();

class KeyDecoder {
public:
    // Knows the sequences of xterm and its kind, rxvt, the Linux console and
    // VT220 without being told.
    KeyDecoder() = default;

    // Teaches the decoder a terminal's own sequence for a key (from its
    // terminfo entry). Sequences that do not start with ESC are left to the
    // character table and are not taken.
    void addSequence(std::string_view bytes, KeyCode code);

    // Decodes the key at the start of input. While more input may follow
    // (final false), a lone ESC or a partial sequence is reported incomplete;
    // once the terminal has been quiet for the escape delay (final true), ESC
    // alone is Escape and ESC followed by a character is that Alt key.
    DecodedKey decode(std::string_view input, bool final) const;

private:
    std::vector<std::pair<std::string, KeyCode>> sequences_;
};

// Every key in input, taken as complete (ignored bytes dropped).
std::vector<KeyCode> decodeKeys(const KeyDecoder& decoder, std::string_view input);
