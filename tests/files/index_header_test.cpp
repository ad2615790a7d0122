/*
 * Tests how an index file's header is decoded, both from bytes in memory and from a file on disk.
 * The first byte picks the layout, and the layout gives the title and where the key expression
 * starts: byte 22 for 0x06, byte 16 for 0, byte 24 for anything else. The expression ends at its
 * NUL, after 80 bytes read, or at the end of the data. A path that cannot be read gives code 17
 * and an empty expression.
 */
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "files/index_header.h"
#include "files_test_support.h"

using filestest::TempDir;
using filestest::writeBytes;

namespace {

// A header of `size` bytes (zeros) with `first` as its first byte and `text`
// written at `offset`.
std::string headerBytes(char first, std::size_t offset, const std::string& text, std::size_t size = 512) {
    std::string bytes(size, '\0');
    bytes[0] = first;
    // The offset must not pass the size. Text running past the size lengthens the string, and the
    // substr below cuts it back to `size` bytes.
    bytes.replace(offset, text.size(), text);
    return bytes.substr(0, size);
}

}  // namespace

TEST(IndexHeader, ThreeLayouts) {
    // After 0x06, bytes 1 to 80 are 'E' and TAIL starts at byte 81, so reading bytes 0 to 79 from
    // offset 22 gives 58 'E's.
    const std::string eighty(80, 'E');
    struct Case {
        const char* what;
        std::string bytes;
        IndexLayout layout;
        const char* title;
        std::string expression;
    } cases[] = {
        {"Clipper .NTX", headerBytes('\x06', 22, "UPPER(NAME)"), IndexLayout::clipperAt22, " Clipper Index ",
         "UPPER(NAME)"},
        {"dBASE .NDX, first byte 1", headerBytes('\x01', 24, "CITY+NAME"), IndexLayout::dbaseAt24, " Dbase Index ",
         "CITY+NAME"},
        {"first byte 0", headerBytes('\x00', 16, "LAST"), IndexLayout::dbaseAt16, " Dbase Index ", "LAST"},
        // Text before the offset is not part of it; the expression ends at its NUL.
        {"other bytes around", headerBytes('\x06', 22, std::string("AGE\0JUNK", 8), 80).replace(1, 20, 20, 'x'),
         IndexLayout::clipperAt22, " Clipper Index ", "AGE"},
        {"any other first byte", headerBytes('\x7F', 24, "X"), IndexLayout::dbaseAt24, " Dbase Index ", "X"},
        // No NUL in the 80 bytes read: every byte read from the offset.
        {"no NUL in 80 bytes", std::string("\x06") + eighty + "TAIL", IndexLayout::clipperAt22, " Clipper Index ",
         std::string(80 - 22, 'E')},
        {"file ends before the NUL", headerBytes('\x00', 16, "SHORT", 21), IndexLayout::dbaseAt16, " Dbase Index ",
         "SHORT"},
        {"file shorter than the offset", headerBytes('\x06', 10, "AB", 20), IndexLayout::clipperAt22,
         " Clipper Index ", ""},
        {"empty file", "", IndexLayout::dbaseAt24, " Dbase Index ", ""},
    };
    // All cases share IDX.NTX, and each case overwrites the last one's bytes.
    TempDir dir;
    for (const Case& c : cases) {
        IndexHeader decoded = decodeIndexHeader(c.bytes);
        EXPECT_EQ(decoded.layout, c.layout) << c.what;
        EXPECT_EQ(decoded.title, c.title) << c.what;
        EXPECT_EQ(decoded.expression, c.expression) << c.what;
        // The same read from a file.
        writeBytes(dir.file("IDX.NTX"), c.bytes);
        IndexHeader read;
        // Code 0 means the file was read. Only the title and the expression are compared here.
        ASSERT_EQ(readIndexHeader(dir.file("IDX.NTX"), read), 0) << c.what;
        EXPECT_EQ(read.title, c.title) << c.what;
        EXPECT_EQ(read.expression, c.expression) << c.what;
    }
}

TEST(IndexHeader, FilesThatCannotBeRead) {
    TempDir dir;
    // A FIFO and a directory stand at index names. Each must give 17 without blocking on the read.
    ASSERT_EQ(::mkfifo(dir.file("PIPE.NDX").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("DIR.NTX").c_str(), 0700), 0);
    // The file is written in lower case and asked for below as NAMES.NTX.
    writeBytes(dir.file("names.ntx"), headerBytes('\x06', 22, "NAME"));
    struct Case {
        std::string name;
        int code;
        const char* expression;
    } cases[] = {
        {dir.file("MISSING.NTX"), 17, ""},
        {dir.file("DIR.NTX"), 17, ""},
        {dir.file("PIPE.NDX"), 17, ""},  // would wait forever for a writer
        {dir.file("NAMES.NTX"), 0, "NAME"},  // found without regard to case
    };
    for (const Case& c : cases) {
        IndexHeader header;
        EXPECT_EQ(readIndexHeader(c.name, header), c.code) << c.name;
        EXPECT_EQ(header.expression, c.expression) << c.name;
    }
}
