/*
 * Converts between a ColorScheme's sixteen role words and the 32 bytes of the configuration file,
 * and fills a scheme from one of three built-in tables. Every conversion goes through word(i),
 * whose pointer table fixes the file order of the roles, so the tables, toBytes and fromBytes all
 * follow that one order.
 */
#include "screen/color_scheme.h"

namespace {

constexpr std::uint16_t kColour[16] = {0x00, 0x3E, 0x34, 0x4A, 0x1F, 0x1A, 0x4F, 0x1F,
                                       0x1D, 0x71, 0x0E, 0x4E, 0x5E, 0x3E, 0x5E, 0x0E};
constexpr std::uint16_t kMonochrome[16] = {0x00, 0x70, 0x70, 0x70, 0x07, 0x0F, 0x70, 0x07,
                                           0x0F, 0x70, 0x0F, 0x70, 0x07, 0x70, 0x0F, 0x0F};
// As the monochrome defaults but a reverse "Marked Block".
constexpr std::uint16_t kMonoSwitch[16] = {0x00, 0x70, 0x70, 0x70, 0x07, 0x0F, 0x70, 0x07,
                                           0x70, 0x70, 0x0F, 0x70, 0x07, 0x70, 0x0F, 0x0F};

// Copies exactly wordCount entries, so the source table must hold at least sixteen words.
ColorScheme fromWords(const std::uint16_t* words) {
    ColorScheme scheme{};
    for (int i = 0; i < ColorScheme::wordCount; ++i) scheme.word(i) = words[i];
    return scheme;
}

}  // namespace

std::uint16_t& ColorScheme::word(int i) {
    // The table is rebuilt on each call, and i is not checked, so it must be 0-15.
    std::uint16_t* words[wordCount] = {&reserved,   &logoText,   &logoFrame,  &errorMessage, &promptLine, &promptFrame,
                                       &entryLine,  &normalText, &markedBlock, &currentLine, &headerLine, &footerLine,
                                       &menuText,   &menuSelect, &menuFrame,  &helpLine};
    return *words[i];
}

// Uses the non-const lookup so that the role order is kept in one place.
std::uint16_t ColorScheme::word(int i) const { return const_cast<ColorScheme*>(this)->word(i); }

std::array<std::uint8_t, ColorScheme::byteCount> ColorScheme::toBytes() const {
    std::array<std::uint8_t, byteCount> bytes{};
    for (int i = 0; i < wordCount; ++i) {
        // The low byte goes first, so a word 0x1F40 becomes the bytes 0x40, 0x1F.
        bytes[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>(word(i) & 0xFF);
        bytes[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint8_t>(word(i) >> 8);
    }
    return bytes;
}

// Reads 32 bytes, and the caller must supply that many.
ColorScheme ColorScheme::fromBytes(const std::uint8_t* bytes) {
    ColorScheme scheme{};
    for (int i = 0; i < wordCount; ++i) scheme.word(i) = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return scheme;
}

ColorScheme ColorScheme::colourDefaults() { return fromWords(kColour); }

ColorScheme ColorScheme::monochromeDefaults() { return fromWords(kMonochrome); }

void ColorScheme::applyMonoSwitch() {
    // Starting at 1 leaves the reserved word as it was loaded.
    for (int i = 1; i < wordCount; ++i) word(i) = kMonoSwitch[i];
}
