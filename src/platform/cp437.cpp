#include "platform/cp437.h"

namespace {

// VT100 alternate character set letters: l k m j corners, t u v w tees,
// q x lines, n cross, a checkerboard, 0 block, ` diamond, f degree,
// g plus-minus, ~ bullet, , + . - arrows, y z less/greater-equal, { pi, } pound.
constexpr char kBoxLetters[0xDA - 0xB3 + 1] = {
    'x', 'u', 'u', 'u', 'k', 'k', 'u', 'x', 'k', 'j', 'j', 'j', 'k',  // B3-BF
    'm', 'v', 'w', 't', 'q', 'n', 't', 't', 'm', 'l', 'v', 'w', 't', 'q', 'n', 'v',  // C0-CF
    'v', 'w', 'w', 'm', 'm', 'l', 'l', 'n', 'n', 'j', 'l',  // D0-DA
};

// Stand-ins for 0x80-0xFF, 16 a line.
constexpr char kAscii[129] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><()/~o..vn2# ";

}  // namespace

char cp437LineDrawing(std::uint8_t byte) {
    if (byte >= 0xB3 && byte <= 0xDA) return kBoxLetters[byte - 0xB3];
    switch (byte) {
        case 0xB0: case 0xB1: case 0xB2: return 'a';
        case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE: return '0';
        case 0x04: return '`';
        case 0x07: case 0xF9: case 0xFA: return '~';
        case 0x18: case 0x1E: return '-';
        case 0x19: case 0x1F: return '.';
        case 0x1A: case 0x10: return '+';
        case 0x1B: case 0x11: return ',';
        case 0xF8: return 'f';
        case 0xF1: return 'g';
        case 0xF3: return 'y';
        case 0xF2: return 'z';
        case 0xE3: return '{';
        case 0x9C: return '}';
        default: return 0;
    }
}

char cp437AsciiFallback(std::uint8_t byte) {
    if (byte >= 0x20 && byte <= 0x7E) return static_cast<char>(byte);
    if (byte >= 0x80) return kAscii[byte - 0x80];
    if (byte == 0x00) return ' ';
    return '*';
}
