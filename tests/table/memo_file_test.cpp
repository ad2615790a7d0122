/*
 * Tests reading and writing of memo files in three layouts: dBASE III, dBASE IV (which dBASE 7
 * shares here) and FoxPro. Each file is built byte by byte in a temporary folder, using little-
 * and big-endian helpers. Each read case writes its file, opens it as one kind, reads one block,
 * and compares the status, bytes and binary flag. Further tests cover lengths too large to hold, a
 * 64 MiB cap, header checks on open, block references, kind and path lookup, a writer round trip,
 * and agreement with python3-dbfread on files that other programs wrote.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "table/memo_file.h"
#include "table_test_support.h"

namespace {

using tabletest::TempDir;
using tabletest::writeBytes;

// Packs v most significant byte first, the order the FoxPro header and blocks use in these tests;
// be32(1) gives the bytes 00 00 00 01.
std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// Packs v least significant byte first, the order the dBASE header and block lengths use here;
// le32(13) gives 0D 00 00 00.
std::string le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// A header of 512 bytes with the numbers of a kind.
std::string dbtHeader(std::uint32_t next, std::uint16_t blockSize) {
    // Puts the next free block at offset 0 and the block size at offsets 20–21, both
    // little-endian. The dBASE III cases pass a size of 0, yet still expect block 1 at byte 512
    // and block 2 at byte 1024.
    std::string header(512, '\0');
    header.replace(0, 4, le32(next));
    header[20] = static_cast<char>(blockSize & 0xFF);
    header[21] = static_cast<char>(blockSize >> 8);
    return header;
}
std::string fptHeader(std::uint32_t next, std::uint16_t blockSize) {
    // Puts the next free block and the block size big-endian at offsets 0 and 6–7. With a size of
    // 64, the 512 header bytes cover blocks 0–7, so the first memo is block 8.
    std::string header(512, '\0');
    header.replace(0, 4, be32(next));
    header[6] = static_cast<char>(blockSize >> 8);
    header[7] = static_cast<char>(blockSize & 0xFF);
    return header;
}
std::string padded(std::string bytes, std::size_t block) {
    // Rounds the length up to whole blocks: 13 bytes with a block of 64 gives (13 + 63) / 64 * 64
    // = 64; 512 bytes stays 512; an empty string stays empty.
    bytes.resize((bytes.size() + block - 1) / block * block, '\0');
    return bytes;
}

// One read case: the file's bytes, the kind to open it as, the block to read, and the status,
// bytes and binary flag expected back.
struct ReadCase {
    const char* what;
    MemoKind kind;
    std::string file;
    std::uint32_t block;
    MemoStatus status;
    std::string text;
    // Defaults to false; only the FoxPro picture block expects it set.
    bool binary = false;
};

TEST(MemoFile, ReadsEachKindAndRefusesDamage) {
    // Two dBASE III blocks of 512 bytes. Each text ends at its first 0x1A, so the second 0x1A and
    // the zero padding never reach the memo.
    const std::string db3 = dbtHeader(3, 0) + padded("Hello\r\nworld\x1A\x1A", 512) + padded("second\x1A", 512);
    // Blocks of 64 bytes begin at 512 / 64 = 8. Each block starts with four fixed bytes and a
    // length that counts its own 8-byte head, so 8 + 5 yields "dBase" and 8 + 3 yields three bytes
    // with a 0x1A inside.
    const std::string db4 = dbtHeader(10, 64) +
                            padded(std::string("\xFF\xFF\x08\x00", 4) + le32(8 + 5) + "dBase", 64) +
                            padded(std::string("\xFF\xFF\x08\x00", 4) + le32(8 + 3) + "a\x1A" "b", 64);
    // Each FoxPro block opens with a big-endian type and length. Type 1 reads as text and type 0
    // as binary. Block 10 claims 1000 bytes that the file does not hold.
    const std::string fox = fptHeader(10, 64) + padded(be32(1) + be32(4) + "text", 64) +
                            padded(be32(0) + be32(3) + std::string("\x01\x02\x03", 3), 64) +
                            padded(be32(1) + be32(1000) + "long", 64);
    // Holds no 0x1A and no padding, so the text can only end where the file does.
    const std::string noEnd = dbtHeader(2, 0) + "no end marker";
    // With 1-byte blocks the first memo sits at byte 512, which is block 512.
    const std::string small = fptHeader(0, 1) + be32(1) + be32(2) + "ab";  // blocks of 1 byte
    const ReadCase cases[] = {
        {"dBASE III text up to 0x1A", MemoKind::dBase3, db3, 1, MemoStatus::ok, "Hello\r\nworld"},
        {"dBASE III second block", MemoKind::dBase3, db3, 2, MemoStatus::ok, "second"},
        {"dBASE III block 0 is empty", MemoKind::dBase3, db3, 0, MemoStatus::ok, ""},
        {"dBASE III block past the end", MemoKind::dBase3, db3, 3, MemoStatus::damaged, ""},
        {"dBASE III text without its end stops at the file's", MemoKind::dBase3, noEnd, 1, MemoStatus::ok,
         "no end marker"},
        {"dBASE IV length from the block, 64-byte blocks", MemoKind::dBase4, db4, 8, MemoStatus::ok, "dBase"},
        {"dBASE IV length holds a 0x1A", MemoKind::dBase4, db4, 9, MemoStatus::ok, "a\x1A" "b"},
        {"dBASE 7 as dBASE IV", MemoKind::dBase7, db4, 8, MemoStatus::ok, "dBase"},
        {"dBASE IV block 0 is the header", MemoKind::dBase4, db4, 0, MemoStatus::ok, ""},
        {"FoxPro text block", MemoKind::fox, fox, 8, MemoStatus::ok, "text"},
        {"FoxPro picture block", MemoKind::fox, fox, 9, MemoStatus::ok, "\x01\x02\x03", true},
        {"FoxPro length past the end", MemoKind::fox, fox, 10, MemoStatus::damaged, ""},
        {"FoxPro block inside the header", MemoKind::fox, fox, 7, MemoStatus::damaged, ""},
        {"FoxPro 1-byte blocks", MemoKind::fox, small, 512, MemoStatus::ok, "ab"},
    };
    // Every case rewrites the same file name, so each case replaces the bytes of the one before.
    TempDir dir;
    for (const ReadCase& c : cases) {
        const std::string path = dir.file("memo");
        writeBytes(path, c.file);
        MemoFile file;
        // ASSERT ends the test here, since reading a file that failed to open would check nothing.
        ASSERT_EQ(file.open(path, c.kind), MemoStatus::ok) << c.what;
        Memo memo;
        EXPECT_EQ(file.read(c.block, memo), c.status) << c.what;
        // Also checks that a damaged read leaves memo.bytes empty.
        EXPECT_EQ(memo.bytes, c.text) << c.what;
        EXPECT_EQ(memo.binary, c.binary) << c.what;
    }
}

// Each file claims more bytes than it holds. The read must answer damaged and hand back no bytes,
// whether the length is near 4 GiB or too small.
TEST(MemoFile, HugeLengthsNeitherReadNorAllocate) {
    // A dBASE IV block whose length claims 4 GiB, and a FoxPro one.
    TempDir dir;
    struct Case {
        MemoKind kind;
        std::string file;
        std::uint32_t block;
    } cases[] = {
        {MemoKind::dBase4, dbtHeader(2, 512) + std::string("\xFF\xFF\x08\x00", 4) + le32(0xFFFFFFFF) + "x", 1},
        {MemoKind::dBase4, dbtHeader(2, 512) + std::string("\xFF\xFF\x08\x00", 4) + le32(3) + "x", 1},
        {MemoKind::fox, fptHeader(9, 64) + be32(1) + be32(0xFFFFFFF0) + "x", 8},
        {MemoKind::fox, fptHeader(9, 64) + be32(1), 8},  // the block's own 8 bytes cut short
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("huge");
        writeBytes(path, c.file);
        MemoFile file;
        ASSERT_EQ(file.open(path, c.kind), MemoStatus::ok);
        Memo memo;
        EXPECT_EQ(file.read(c.block, memo), MemoStatus::damaged);
        EXPECT_TRUE(memo.bytes.empty());
    }
}

TEST(MemoFile, NoMemoAbove64MiB) {
    // Files of 65 MiB (sparse): a FoxPro length that the file holds but that
    // is above the limit, and a dBASE III text without its end.
    TempDir dir;
    // 65 << 20 = 68,157,440 bytes, one MiB above the cap.
    constexpr std::uint64_t fileSize = std::uint64_t{65} << 20;
    const std::string fox = dir.file("big.fpt");
    // (64 << 20) + 1 = 67,108,865 bytes fits inside the 65 MiB file, so only the 64 MiB cap can
    // refuse it.
    writeBytes(fox, fptHeader(9, 64) + be32(1) + be32((std::uint32_t{64} << 20) + 1));
    // Extends the file with zero bytes, so the test never writes 65 MiB itself.
    std::filesystem::resize_file(fox, fileSize);
    MemoFile file;
    ASSERT_EQ(file.open(fox, MemoKind::fox), MemoStatus::ok);
    Memo memo;
    EXPECT_EQ(file.read(8, memo), MemoStatus::damaged);
    const std::string dbt = dir.file("big.dbt");
    writeBytes(dbt, dbtHeader(2, 0) + "text");
    std::filesystem::resize_file(dbt, fileSize);
    // Opening the same MemoFile again on another path is expected to switch to the new file.
    ASSERT_EQ(file.open(dbt, MemoKind::dBase3), MemoStatus::ok);
    // Zero bytes do not end a dBASE III text, and no 0x1A follows. The read stops at exactly 64
    // MiB and still answers ok, unlike the FoxPro length above the cap, which is damaged.
    EXPECT_EQ(file.read(1, memo), MemoStatus::ok);
    EXPECT_EQ(memo.bytes.size(), std::size_t{64} << 20);
    EXPECT_EQ(memo.bytes.substr(0, 4), "text");
}

TEST(MemoFile, OpenRefusesMissingAndCutHeaders) {
    TempDir dir;
    MemoFile file;
    // A path with no file answers missing, which is kept apart from damaged.
    EXPECT_EQ(file.open(dir.file("none.dbt"), MemoKind::dBase3), MemoStatus::missing);
    writeBytes(dir.file("short.fpt"), std::string(10, '\0'));
    // Ten bytes cannot hold the 512-byte header.
    EXPECT_EQ(file.open(dir.file("short.fpt"), MemoKind::fox), MemoStatus::damaged);
    writeBytes(dir.file("zero.fpt"), fptHeader(8, 0));
    // A FoxPro block size of 0 is refused when the file opens, not when a block is read.
    EXPECT_EQ(file.open(dir.file("zero.fpt"), MemoKind::fox), MemoStatus::damaged);
    writeBytes(dir.file("tiny.dbt"), dbtHeader(8, 4));  // a dBASE block must hold its 8-byte head
    EXPECT_EQ(file.open(dir.file("tiny.dbt"), MemoKind::dBase4), MemoStatus::damaged);
}

// memoBlockOf reads a 10-byte reference as decimal text, where all blanks or all zero bytes mean
// 0, and a 4-byte reference as little-endian. Inner spaces, letters, or a value past 32 bits give
// std::nullopt.
TEST(MemoFile, References) {
    struct Case {
        std::string stored;
        std::optional<std::uint32_t> block;
    } cases[] = {
        {"         1", 1u},
        {"        52", 52u},
        {"0000000012", 12u},
        {"          ", 0u},
        {std::string(10, '\0'), 0u},
        {"  12      ", 12u},
        {"1 2       ", std::nullopt},
        {"abc       ", std::nullopt},
        {"9999999999", std::nullopt},  // past 32 bits
        {std::string("\x08\x00\x00\x00", 4), 8u},
        {std::string("\x00\x01\x00\x00", 4), 256u},
    };
    // Streams the stored bytes so that a failing case shows which reference it was.
    for (const Case& c : cases) EXPECT_EQ(memoBlockOf(c.stored), c.block) << c.stored;
    // storedMemoBlock right-aligns the number in the width and writes 0 as all spaces. A width of
    // 4 stores it little-endian, and 123456 in 3 characters gives std::nullopt.
    EXPECT_EQ(storedMemoBlock(12, 10), std::optional<std::string>("        12"));
    EXPECT_EQ(storedMemoBlock(0, 10), std::optional<std::string>("          "));
    EXPECT_EQ(storedMemoBlock(256, 4), std::optional<std::string>(std::string("\x00\x01\x00\x00", 4)));
    EXPECT_EQ(storedMemoBlock(123456, 3), std::nullopt);
}

TEST(MemoFile, KindsAndNames) {
    // memoKindOfVersion maps the table's version byte to a memo kind; 0x8B and 0xCB both give
    // dBase4, and 0x03 gives no kind.
    EXPECT_EQ(memoKindOfVersion(0x83), MemoKind::dBase3);
    EXPECT_EQ(memoKindOfVersion(0x8B), MemoKind::dBase4);
    EXPECT_EQ(memoKindOfVersion(0xCB), MemoKind::dBase4);
    EXPECT_EQ(memoKindOfVersion(0x8C), MemoKind::dBase7);
    for (std::uint8_t v : {0xF5, 0xFB, 0x30, 0x31, 0x32}) EXPECT_EQ(memoKindOfVersion(v), MemoKind::fox) << int(v);
    EXPECT_EQ(memoKindOfVersion(0x03), std::nullopt);

    TempDir dir;
    writeBytes(dir.file("sales.dbt"), dbtHeader(1, 0));
    bool exists = false;
    // The lookup ignores case: SALES.DBF finds the lower-case sales.dbt on disk and sets exists.
    EXPECT_EQ(memoFilePath(dir.file("SALES.DBF"), MemoKind::dBase3, exists), dir.file("sales.dbt"));
    EXPECT_TRUE(exists);
    // With no FoxPro file present, the name is built from the table's name with an upper-case
    // extension, and exists is cleared.
    EXPECT_EQ(memoFilePath(dir.file("SALES.DBF"), MemoKind::fox, exists), dir.file("SALES.FPT"));
    EXPECT_FALSE(exists);
    // newMemoFilePath swaps the extension and keeps the case of the table's own extension. A dot
    // in a folder name is not an extension, and a name with none gets ".DBT".
    EXPECT_EQ(newMemoFilePath("/a/b.c/OUT.DBF", MemoKind::fox), "/a/b.c/OUT.FPT");
    EXPECT_EQ(newMemoFilePath("/a/out.dbf", MemoKind::dBase4), "/a/out.dbt");
    EXPECT_EQ(newMemoFilePath("/a.b/out", MemoKind::dBase3), "/a.b/out.DBT");
}

// What the writer writes, the reader reads back, for every kind.
TEST(MemoFile, WriterRoundTrip) {
    TempDir dir;
    // A text, an empty memo, one longer than a 512-byte block, and a binary value holding 0x00 and
    // 0x1A.
    const std::vector<Memo> memos = {
        {false, "first"}, {false, ""}, {false, std::string(1000, 'x')}, {true, std::string("\x00\x1A\x01", 3)}};
    for (MemoKind kind : {MemoKind::dBase3, MemoKind::dBase4, MemoKind::fox, MemoKind::dBase7}) {
        const std::string path = dir.file("round");
        // Removes the file first so that each kind starts from an empty file under the same name.
        std::filesystem::remove(path);
        FILE* f = std::fopen(path.c_str(), "w+");
        ASSERT_NE(f, nullptr);
        MemoWriter writer;
        // The writer is handed the descriptor, with blocks of 64 bytes for FoxPro and 512 for the
        // rest.
        ASSERT_TRUE(writer.start(fileno(f), kind, kind == MemoKind::fox ? 64 : 512, "ROUND.DBF"));
        std::vector<std::uint32_t> blocks;
        for (const Memo& memo : memos) {
            std::uint32_t block = 0;
            // add reports the block where the memo begins; that block is what a table field would
            // store.
            ASSERT_TRUE(writer.add(memo, block));
            blocks.push_back(block);
        }
        ASSERT_TRUE(writer.finish());
        // The FILE is closed only after finish, since the writer writes through its descriptor.
        std::fclose(f);
        // An empty memo gets block 0, which the read cases show reading back as empty.
        EXPECT_EQ(blocks[1], 0u);
        MemoFile file;
        ASSERT_EQ(file.open(path, kind), MemoStatus::ok);
        for (std::size_t i = 0; i < memos.size(); ++i) {
            // dBASE III ends a text at 0x1A: a binary value with one is cut there.
            if (kind == MemoKind::dBase3 && memos[i].binary) continue;
            Memo memo;
            ASSERT_EQ(file.read(blocks[i], memo), MemoStatus::ok) << static_cast<int>(kind) << " " << i;
            EXPECT_EQ(memo.bytes, memos[i].bytes) << static_cast<int>(kind) << " " << i;
            // The flag is compared only for FoxPro, the one kind whose read cases set it.
            if (kind == MemoKind::fox) {
                EXPECT_EQ(memo.binary, memos[i].binary);
            }
        }
        // The first free block in the header is past everything written.
        const std::string bytes = tabletest::readBytes(path);
        const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
        // The next free block is big-endian for FoxPro and read with get32 for the others.
        const std::uint32_t next = kind == MemoKind::fox
                                       ? (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3)
                                       : tabletest::get32(bytes, 0);
        // The next free block times the block size must equal the file's length. For example, with
        // 512-byte blocks and next = 6, the file must be 3072 bytes, so the last memo is padded to
        // a whole block.
        EXPECT_EQ(static_cast<std::uint64_t>(next) * file.blockSize(), bytes.size()) << static_cast<int>(kind);
    }
}

// The memo files other programs wrote, read as python3-dbfread reads them.
std::string realWorldFolder() { return std::string(TABULON_SOURCE_DIR) + "/../shared/fixtures/real-world"; }

// Skipped without the fixtures folder or dbfread. A Python script lists every memo reference of
// each table, and each listed block is then read here and compared in hex.
TEST(MemoFile, RealWorldFilesReadAsDbfreadReadsThem) {
    if (!std::filesystem::is_directory(realWorldFolder())) GTEST_SKIP() << "no real-world fixtures here";
    if (!tabletest::haveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
    struct Case {
        const char* table;
        const char* memo;
        MemoKind kind;
    } cases[] = {
        {"dbase_83.dbf", "dbase_83.dbt", MemoKind::dBase3},
        {"dbase_8b.dbf", "dbase_8b.dbt", MemoKind::dBase4},
        {"dbase_f5.dbf", "dbase_f5.fpt", MemoKind::fox},
        {"dbase_30.dbf", "dbase_30.fpt", MemoKind::fox},
        {"foxprodb/calls.dbf", "foxprodb/calls.FPT", MemoKind::fox},
        {"foxprodb/contacts.dbf", "foxprodb/contacts.FPT", MemoKind::fox},
    };
    // For every memo reference: its block number and the memo's bytes in hex,
    // as dbfread reads them (texts decoded as Latin-1 give back their bytes).
    const char* script =
        "import sys, dbfread\n"
        "raw = dbfread.DBF(sys.argv[1], raw=True)\n"
        "text = dbfread.DBF(sys.argv[1], encoding='latin-1')\n"
        "memo = [f.name for f in raw.fields if f.type in 'MGPWB' and f.length in (4, 10)]\n"
        "for r, t in zip(raw, text):\n"
        "    for n in memo:\n"
        "        b = r[n]\n"
        "        block = int.from_bytes(b, 'little') if len(b) == 4 else int(b.strip(b' \\0') or 0)\n"
        "        v = t[n]\n"
        "        v = v.encode('latin-1') if isinstance(v, str) else (v or b'')\n"
        "        print(block, v.hex())\n";
    TempDir dir;
    tabletest::writeBytes(dir.file("memos.py"), script);
    for (const Case& c : cases) {
        const std::string folder = realWorldFolder() + "/";
        std::string output;
        // The script is run through a shell; its output is one line per memo reference.
        ASSERT_TRUE(testfiles::runCommand("/usr/bin/python3 " + tabletest::shellQuote(dir.file("memos.py")) + " " +
                                              tabletest::shellQuote(folder + c.table),
                                          output))
            << c.table;
        MemoFile file;
        ASSERT_EQ(file.open(folder + c.memo, c.kind), MemoStatus::ok) << c.memo;
        std::istringstream lines(output);
        std::uint32_t block = 0;
        int compared = 0;
        int nonEmpty = 0;
        std::string line;
        // Each line is "block hex". For an empty memo the hex is empty, and fields >> hex leaves
        // it empty too.
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string hex;
            fields >> block;
            fields >> hex;
            Memo memo;
            ASSERT_EQ(file.read(block, memo), MemoStatus::ok) << c.table << " block " << block;
            std::string mine;
            // Lower-case digits, matching what Python's bytes.hex() prints.
            static const char digits[] = "0123456789abcdef";
            for (unsigned char b : memo.bytes) {
                mine += digits[b >> 4];
                mine += digits[b & 15];
            }
            if (c.kind == MemoKind::dBase4) {
                // dbfread reads a dBASE IV text on to the byte 0x1F, past the
                // length its block gives: "Fifth memo" stored with 10 bytes
                // over an older "...memoo\n" comes out "Fifth memoo\n". The
                // length is the text's; what dbfread adds lies beyond it.
                EXPECT_EQ(hex.substr(0, mine.size()), mine) << c.table << " block " << block;
            } else {
                EXPECT_EQ(mine, hex) << c.table << " block " << block;
            }
            ++compared;
            if (!memo.bytes.empty()) ++nonEmpty;
        }
        // Requires at least one non-empty memo, so that a table whose references all read empty
        // cannot pass.
        EXPECT_GT(nonEmpty, 0) << c.table;
        EXPECT_GT(compared, 0) << c.table;
    }
}

}  // namespace
