// The colour roles every screen is drawn with, and the 32 bytes of the
// configuration file that hold them.
#pragma once

#include <array>
#include <cstdint>

// 16 words; the low byte of each role is a PC text attribute (foreground in
// bits 0-3, background in bits 4-6, blink in bit 7), the high byte is 0.
struct ColorScheme {
    std::uint16_t reserved;  // no role; carried through load and save unchanged
    std::uint16_t logoText;
    std::uint16_t logoFrame;
    std::uint16_t errorMessage;
    std::uint16_t promptLine;
    std::uint16_t promptFrame;
    std::uint16_t entryLine;
    std::uint16_t normalText;
    std::uint16_t markedBlock;
    std::uint16_t currentLine;
    std::uint16_t headerLine;
    std::uint16_t footerLine;
    std::uint16_t menuText;
    std::uint16_t menuSelect;
    std::uint16_t menuFrame;
    std::uint16_t helpLine;

    static constexpr int wordCount = 16;
    static constexpr int byteCount = 32;

    // Word i, 0-15, in file order.
    std::uint16_t& word(int i);
    std::uint16_t word(int i) const;
    // The configuration file's bytes: each word low byte first.
    std::array<std::uint8_t, byteCount> toBytes() const;
    static ColorScheme fromBytes(const std::uint8_t* bytes);

    static ColorScheme colourDefaults();
    static ColorScheme monochromeDefaults();
    // The roles that /MONO puts in place of the loaded ones (word 0 kept).
    void applyMonoSwitch();
};

// The attribute byte of a role.
inline std::uint8_t attr(std::uint16_t role) { return static_cast<std::uint8_t>(role & 0xFF); }
