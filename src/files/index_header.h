// The key expression in the header of an index file (.NDX of dBASE, .NTX of
// Clipper). Only the first 80 bytes of the file are read; the first byte
// tells the layout.
#pragma once

#include <string>
#include <string_view>

enum class IndexLayout {
    dbaseAt16,   // first byte 0x00: expression at offset 16
    clipperAt22, // first byte 0x06, the low byte of the signature 6: offset 22
    dbaseAt24,   // any other first byte (a .NDX file): offset 24
};

struct IndexHeader {
    IndexLayout layout = IndexLayout::dbaseAt24;
    // The title of the window that shows it: " Dbase Index " or " Clipper Index ".
    std::string title;
    // The bytes from the layout's offset up to the first NUL. With no NUL in
    // the bytes read, every byte read from the offset on (the window cuts it
    // to its width); empty when the file ends before the offset.
    std::string expression;
};

// How many bytes of an index file are read.
inline constexpr std::size_t indexHeaderBytes = 80;

// The header as told by `bytes`, the first bytes of the file (at most 80 of
// them are looked at). An empty file is taken as the layout of "any other"
// first byte, with no expression.
IndexHeader decodeIndexHeader(std::string_view bytes);

// Reads the first 80 bytes of the file `fileName` (a name that does not exist
// exactly is looked up without regard to case) and decodes them. Returns 0;
// 17 ("Error reading the index file") when the file cannot be opened or read,
// or is not a regular file (a folder, or a pipe that would never end).
int readIndexHeader(const std::string& fileName, IndexHeader& header);
