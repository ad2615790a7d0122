#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "query/search_kernel.h"
#include "table/code_page.h"

namespace {

std::string kernelName(ScanKernel kernel) {
    switch (kernel) {
    case ScanKernel::plain: return "plain";
    case ScanKernel::sse2: return "sse2";
    case ScanKernel::avx2: return "avx2";
    }
    return "?";
}

UpperBytes upperOf(const char* codePage) {
    const std::optional<CodePage> page = CodePage::named(codePage);
    EXPECT_TRUE(page.has_value()) << codePage;
    return page ? page->upperCaseBytes() : CodePage().upperCaseBytes();
}

// Bytes placed against an unreadable page, so that a kernel reading one byte
// past the run (or before it) faults instead of passing unnoticed.
class GuardedBytes {
public:
    explicit GuardedBytes(std::size_t size) : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        dataPages_ = (size + page_ - 1) / page_ + 1;
        length_ = (dataPages_ + 2) * page_;
        void* area = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(area, MAP_FAILED);
        area_ = static_cast<char*>(area);
        mprotect(area_, page_, PROT_NONE);
        mprotect(area_ + (dataPages_ + 1) * page_, page_, PROT_NONE);
    }
    ~GuardedBytes() { munmap(area_, length_); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    // The bytes copied to end right before the guard page behind, or to start
    // right after the one before.
    const char* atEnd(const std::string& bytes) {
        char* start = area_ + (dataPages_ + 1) * page_ - bytes.size();
        std::memcpy(start, bytes.data(), bytes.size());
        return start;
    }
    const char* atStart(const std::string& bytes) {
        std::memcpy(area_ + page_, bytes.data(), bytes.size());
        return area_ + page_;
    }

private:
    std::size_t page_;
    std::size_t dataPages_ = 0;
    std::size_t length_ = 0;
    char* area_ = nullptr;
};

}  // namespace

TEST(RecordScanner, Table) {
    const UpperBytes cp437 = CodePage().upperCaseBytes();
    const UpperBytes cp857 = upperOf("857");
    const UpperBytes cp1252 = upperOf("1252");
    struct Case {
        const UpperBytes* upper;
        const char* run;  // the records, back to back
        std::size_t recordLength;
        MatchWindow window;
        const char* key;  // upper case
        std::uint32_t found;
    } cases[] = {
        {&cp437, " xy      ", 9, {1, 9}, "XY", 0},                 // from the window's first byte
        {&cp437, " abcdefxy", 9, {1, 9}, "XY", 0},                 // to the record's last byte
        {&cp437, "xy      xy      ", 8, {1, 8}, "XY", 2},          // the deletion flag is no place
        {&cp437, "       x y      ", 8, {1, 8}, "X Y", 2},      // never from one record into the next
        {&cp437, " abcd    abcd   ", 8, {1, 4}, "BCD", 2},  // not past the window (a field of bytes 1-3)
        {&cp437, " abcd    abcd   ", 8, {1, 8}, "BCD", 0},  // across the field border in the whole record
        {&cp437, " aXb aYb", 8, {1, 8}, "AYB", 0},                 // first and last letters, then the middle
        {&cp437, " aXb    ", 8, {1, 8}, "AYB", 1},
        {&cp437, "        zzzzzzzq", 8, {1, 8}, "Q", 1},           // one letter, at the run's last byte
        {&cp437, " 1234567890123456789012345678901234567890ABCDEFGHIJKLMNOP", 57, {1, 57},
         "1234567890123456789012345678901234567890ABCDEFGHIJKLMNOP", 0},  // longer than a vector
        {&cp437, " 1234567890123456789012345678901234567890ABCDEFGHIJKLMNOP", 57, {1, 57},
         "1234567890123456789012345678901234567890ABCDEFGHIJKLMNOQ", 1},
        {&cp437, " abc", 4, {1, 4}, "ABCD", 1},                    // longer than the window
        {&cp437, " abc", 4, {1, 4}, "", 0},
        {&cp437, " {x  ", 5, {1, 5}, "[X", 1},                     // only letters change case
        {&cp437, " `a  ", 5, {1, 5}, "@A", 1},
        {&cp437, " \x81x ", 4, {1, 4}, "\x9AX", 0},                 // u and U with diaeresis in 437
        {&cp437, " x\x81 ", 4, {1, 4}, "X\x9A", 0},
        {&cp437, " \xE1  ", 4, {1, 4}, "\xC1", 1},
        {&cp857, " k\x8D ", 4, {1, 4}, "KI", 0},                    // dotless i is I in 857
        {&cp857, " \x8Dk  i k", 4, {1, 4}, "IK", 0},
        {&cp857, "  ik  Ik", 4, {1, 4}, "IK", 0},
        {&cp437, " k\x8D ", 4, {1, 4}, "KI", 1},                    // but not in 437
        {&cp1252, " a\xFF ", 4, {1, 4}, "A\x9F", 0},                 // y with diaeresis in 1252
        {&cp1252, " a\xFF ", 4, {1, 4}, "AY", 1},
    };
    for (const Case& c : cases) {
        const std::string run(c.run);
        ASSERT_EQ(run.size() % c.recordLength, 0u) << c.run;
        const auto count = static_cast<std::uint32_t>(run.size() / c.recordLength);
        GuardedBytes bytes(run.size());
        for (ScanKernel kernel : availableScanKernels()) {
            RecordScanner scanner(*c.upper, c.key, c.recordLength, c.window, kernel);
            EXPECT_EQ(scanner.firstMatch(bytes.atEnd(run), count), c.found)
                << '"' << c.run << "\" key \"" << c.key << "\" " << kernelName(kernel);
            EXPECT_EQ(scanner.firstMatch(bytes.atStart(run), count), c.found)
                << '"' << c.run << "\" key \"" << c.key << "\" " << kernelName(kernel);
        }
    }
}

TEST(RecordScanner, EveryKernelFindsWhatThePlainOneFinds) {
    // Runs of random records over a few letters in both cases (and the bytes
    // that are their cases in the code page), keys cut from the run itself
    // or made up, and windows anywhere in the record.
    std::mt19937 random(20261213);
    const char* const codePages[] = {"437", "857", "1252"};
    const std::string letters = std::string("aAbBiIyY ") + "\x81\x9A\x8D\x98\xFF\x9F\xE1";
    int compared = 0;
    for (const char* codePage : codePages) {
        const UpperBytes upper = upperOf(codePage);
        for (int round = 0; round < 1500; ++round) {
            const std::size_t recordLength = 1 + random() % 70;
            const std::uint32_t count = 1 + random() % 40;
            std::string run(recordLength * count, ' ');
            for (char& byte : run) byte = letters[random() % letters.size()];
            const std::size_t first = random() % recordLength;
            const std::size_t end = first + random() % (recordLength - first + 1);
            std::string key;
            const std::size_t length = 1 + random() % std::min<std::size_t>(recordLength, 40);
            if (random() % 4 != 0 && length <= run.size()) {
                key = run.substr(random() % (run.size() - length + 1), length);
            } else {
                for (std::size_t i = 0; i < length; ++i) key += letters[random() % letters.size()];
            }
            key = upperCaseText(key, upper);
            GuardedBytes bytes(run.size());
            RecordScanner plain(upper, key, recordLength, {first, end}, ScanKernel::plain);
            const std::uint32_t expected = plain.firstMatch(bytes.atEnd(run), count);
            for (ScanKernel kernel : availableScanKernels()) {
                RecordScanner scanner(upper, key, recordLength, {first, end}, kernel);
                ASSERT_EQ(scanner.firstMatch(bytes.atEnd(run), count), expected)
                    << codePage << " round " << round << ' ' << kernelName(kernel) << " key \"" << key << '"';
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 4500);
}

TEST(RecordScanner, TakesTheVectorKernelsForEveryLetterOfTheCodePages) {
    // Every letter of these code pages has at most two spellings besides the
    // 0x20 pair (dotless i with I and i in 857), so no search there falls
    // back to the plain scan.
    for (const char* codePage : {"437", "850", "857", "866", "1252", "1254"}) {
        const UpperBytes upper = upperOf(codePage);
        for (int byte = 1; byte < 256; ++byte) {
            const std::string key(1, static_cast<char>(upper[static_cast<std::size_t>(byte)]));
            RecordScanner scanner(upper, key, 8, {1, 8});
            EXPECT_EQ(scanner.kernel(), fastestScanKernel()) << codePage << " byte " << byte;
        }
    }
}
