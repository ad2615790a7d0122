// Finding an upper-case text in runs of records, each byte of the records
// taken in upper case as the table's code page has it: a plain way (the
// records upper-cased into a buffer, then a substring search), and vector
// ways that look for the text's first and last letters in 16 or 32 bytes at
// once and compare the few places where both are found. The vector ways are
// chosen at run time by what the processor offers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Each byte's upper-case form (CodePage::upperCaseBytes).
using UpperBytes = std::array<std::uint8_t, 256>;

// How records are scanned.
enum class ScanKernel {
    plain,  // upper-cased into a buffer, then memmem
    sse2,   // 16 bytes at a time (x86-64)
    avx2,   // 32 bytes at a time (x86-64 with AVX2)
};

// The kernels this build and processor can run, plain first.
std::vector<ScanKernel> availableScanKernels();

// The fastest of availableScanKernels().
ScanKernel fastestScanKernel();

// The text in upper case, byte by byte.
std::string upperCaseText(std::string_view text, const UpperBytes& upper);

// Where in each record a match may lie: it starts at or after byte `first`
// and ends at or before byte `end` of the record.
struct MatchWindow {
    std::size_t first = 0;
    std::size_t end = 0;
};

// Looks for one text in runs of records of one length.
class RecordScanner {
public:
    // key: the text in upper case (a byte b of a record matches a byte k of
    // the key when upper[b] == k). A kernel this processor lacks, or a text
    // whose first or last letter has more spellings than the vector kernels
    // compare (each of them takes at most two pairs of cases), scans plainly.
    RecordScanner(const UpperBytes& upper, std::string_view key, std::size_t recordLength, MatchWindow window,
                  ScanKernel kernel = fastestScanKernel());

    // The first of `count` records (recordLength bytes each, back to back)
    // that holds the key inside its window: a match never runs past the
    // window, nor from one record into the next. count when none does; 0 for
    // an empty key when the window has room.
    std::uint32_t firstMatch(const char* records, std::uint32_t count);

    // The kernel it scans with.
    ScanKernel kernel() const { return kernel_; }

    // The bytes b a record may hold where the key holds k, as at most two
    // tests (b | orMask) == value.
    struct LetterTest {
        std::uint8_t orMask[2] = {0, 0};
        std::uint8_t value[2] = {0, 0};
        int tests = 0;  // 0: no byte is k in upper case
    };

private:
    std::uint32_t plainMatch(const char* records, std::uint32_t count);

    UpperBytes upper_;
    std::string key_;
    std::size_t recordLength_;
    MatchWindow window_;
    ScanKernel kernel_;
    LetterTest first_;
    LetterTest last_;
    bool possible_ = true;  // some record could hold the key
    std::vector<char> upperRecords_;  // the plain kernel's buffer
};
