#include "files/sort_engine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "base/ascii.h"
#include "files/copy_structure.h"
#include "table/file_io.h"
#include "table/number_text.h"
#include "table/table_format.h"

namespace {

// Letters a to z as upper case; every other byte as it is.
constexpr std::array<unsigned char, 256> foldTable = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[static_cast<std::size_t>(c)] = static_cast<unsigned char>(asciiUpper(c));
    }
    return table;
}();

int compareKey(const unsigned char* a, const unsigned char* b, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length; ++i) {
        unsigned ca = a[i];
        unsigned cb = b[i];
        if (ca == cb) {
            if (ca == 0) {
                return 0;
            }
            continue;
        }
        ca = foldTable[ca];
        cb = foldTable[cb];
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    return 0;
}

bool descending(const SortKey& key) { return key.order == 'd' || key.order == 'D'; }

// The smallest area allocation tried when a larger one fails.
constexpr std::size_t smallestWorkArea = 10240;
// Bytes of the final merge's descriptor of one run, counted against the area.
constexpr std::uint64_t runDescriptorBytes = 8;

// ---- Keys as strings of bytes ----------------------------------------------
//
// A record's keys, one after the other, become a string of bytes that
// compares byte by byte (unsigned) as compareByKeys compares the records: a
// text key gives its bytes with letters folded and every byte from its first
// NUL on as 0 (two keys equal up to a NUL they share are equal, and a NUL
// sorts before any other byte); a key byValue gives the 8 bytes of its number
// in an order-keeping form; a descending key gives its bytes inverted. The
// sort reads this string 8 bytes (a word) at a time, most significant first.

constexpr std::uint64_t everyByte = 0x0101010101010101;
constexpr std::uint64_t highBits = 0x8080808080808080;

// The 8 bytes at p as one number, the first byte most significant.
std::uint64_t loadBigEndian(const char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    if constexpr (std::endian::native == std::endian::little) {
        x = __builtin_bswap64(x);
    }
    return x;
}

// foldTable applied to each byte of x: 0x20 off the bytes 'a' to 'z'. The
// sums stay within their bytes (at most 0x7F + 0x1F), so no carry crosses.
std::uint64_t foldWord(std::uint64_t x) {
    const std::uint64_t low = x & ~highBits;
    const std::uint64_t fromA = (low + everyByte * (0x80 - 'a')) & highBits;
    const std::uint64_t pastZ = (low + everyByte * (0x80 - 'z' - 1)) & highBits;
    return x - ((fromA & ~pastZ & ~x) >> 2);
}

// 0x80 in every byte of x that is 0, and nothing else.
std::uint64_t zeroBytes(std::uint64_t x) { return ~(((x & ~highBits) + ~highBits) | x | ~highBits); }

// A number's bits in an order that compares as unsigned as the numbers do;
// -0 is taken as 0, which it equals.
std::uint64_t orderedBits(double value) {
    constexpr std::uint64_t sign = std::uint64_t{1} << 63;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value);
    return (bits & sign) != 0 ? ~bits : bits | sign;
}

class KeyBytes {
public:
    // `keys` as beginSort keeps them: inside the record, none empty.
    void compile(const std::vector<SortKey>& keys) {
        segments_.clear();
        size_ = 0;
        for (const SortKey& key : keys) {
            const Segment segment{key.offset - 1, key.length, size_, key.byValue, descending(key)};
            segments_.push_back(segment);
            size_ += segment.size();
        }
        fastFirst_ = !segments_.empty() && !segments_.front().byValue && segments_.front().length >= 8;
        firstFrom_ = fastFirst_ ? segments_.front().from : 0;
        firstInverted_ = fastFirst_ && segments_.front().descending;
    }

    // Bytes of the string; words past it read as 0.
    std::uint64_t size() const { return size_; }

    // Bytes 8w to 8w + 7 of the string of `record`, the first most significant.
    std::uint64_t word(const char* record, std::uint64_t w) const {
        const std::uint64_t from = 8 * w;
        const std::uint64_t to = from + 8;
        std::uint64_t result = 0;
        for (const Segment& segment : segments_) {
            const std::uint64_t end = segment.at + segment.size();
            if (end <= from) continue;
            if (segment.at >= to) break;
            const std::uint64_t first = std::max(from, segment.at) - segment.at;
            const std::uint64_t last = std::min(to, end) - segment.at;
            const auto* bytes = reinterpret_cast<const unsigned char*>(record) + segment.from;
            std::uint64_t number = 0;
            std::uint64_t nul = last;
            if (segment.byValue) {
                number = orderedBits(decimalValue(std::string_view(record + segment.from, segment.length)));
            } else if (const void* found = std::memchr(bytes, 0, last)) {
                nul = static_cast<std::uint64_t>(static_cast<const unsigned char*>(found) - bytes);
            }
            for (std::uint64_t k = first; k < last; ++k) {
                std::uint64_t byte = segment.byValue ? (number >> (8 * (7 - k))) & 0xFF : k < nul ? foldTable[bytes[k]] : 0;
                if (segment.descending) byte ^= 0xFF;
                result |= byte << (8 * (7 - (segment.at + k - from)));
            }
        }
        return result;
    }

    // word(record, 0), without the byte loop for the usual first key: text of
    // 8 bytes or more.
    std::uint64_t firstWord(const char* record) const {
        if (!fastFirst_) return word(record, 0);
        std::uint64_t x = foldWord(loadBigEndian(record + firstFrom_));
        if (const std::uint64_t zeros = zeroBytes(x); zeros != 0) {
            // Bytes from the first NUL on (the first byte is the highest) become 0.
            const int kept = std::countl_zero(zeros);
            x &= kept == 0 ? 0 : ~std::uint64_t{0} << (64 - kept);
        }
        return firstInverted_ ? ~x : x;
    }

private:
    struct Segment {
        std::uint64_t from;    // its first byte in the record, from 0
        std::uint64_t length;  // its bytes in the record
        std::uint64_t at;      // its first byte in the string
        bool byValue;
        bool descending;
        std::uint64_t size() const { return byValue ? 8 : length; }
    };
    std::vector<Segment> segments_;
    std::uint64_t size_ = 0;
    bool fastFirst_ = false;
    std::uint64_t firstFrom_ = 0;
    bool firstInverted_ = false;
};

// Anonymous memory for the sort's large blocks. Those of 2 MiB or more ask
// for huge pages, so that first touching 64 MiB takes a few dozen page faults
// instead of some sixteen thousand.
class MappedBlock {
public:
    MappedBlock() = default;
    ~MappedBlock() { reset(); }
    MappedBlock(const MappedBlock&) = delete;
    MappedBlock& operator=(const MappedBlock&) = delete;

    // False when the memory cannot be had; the block is empty then.
    bool allocate(std::size_t bytes) {
        reset();
        if (bytes == 0) return false;
        void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED) return false;
#ifdef MADV_HUGEPAGE
        constexpr std::size_t hugePage = std::size_t{2} << 20;
        if (bytes >= hugePage) ::madvise(at, bytes, MADV_HUGEPAGE);  // a hint: without it, smaller pages
#endif
        data_ = static_cast<char*>(at);
        size_ = bytes;
        return true;
    }
    void reset() {
        if (data_ != nullptr) ::munmap(data_, size_);
        data_ = nullptr;
        size_ = 0;
    }
    char* data() const { return data_; }
    bool empty() const { return data_ == nullptr; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace

std::vector<SortKey> sortKeysForFields(const TableFile& table, const std::vector<std::int16_t>& fields) {
    std::vector<SortKey> keys;
    for (std::int16_t index : fields) {
        if (index < 0 || static_cast<std::size_t>(index) >= table.fields.size()) {
            continue;
        }
        const FieldDescriptor& field = table.fields[static_cast<std::size_t>(index)];
        const bool byValue = field.format != nullptr && field.format->sortOrder == SortOrder::value;
        keys.push_back(SortKey{field.dataAddress + 1, field.length, 'a', byValue});
    }
    if (keys.empty()) {
        keys.push_back(SortKey{1, table.header.recordLength, 'a'});
    }
    return keys;
}

int compareByKeys(const std::vector<SortKey>& keys, const char* a, const char* b) {
    for (const SortKey& key : keys) {
        int result = 0;
        if (key.byValue) {
            const double x = decimalValue(std::string_view(a + key.offset - 1, key.length));
            const double y = decimalValue(std::string_view(b + key.offset - 1, key.length));
            result = x == y ? 0 : x < y ? -1 : 1;
        } else {
            result = compareKey(reinterpret_cast<const unsigned char*>(a) + key.offset - 1,
                                reinterpret_cast<const unsigned char*>(b) + key.offset - 1, key.length);
        }
        if (result != 0) {
            return descending(key) ? -result : result;
        }
    }
    return 0;
}

int openUnlinkedWorkFile(const std::string& directory) {
    std::string pattern = directory + (directory.empty() || directory.back() == '/' ? "" : "/") + ".tabulon-sort-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemp creates the name exclusively: a link planted there is not followed.
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (::unlink(name.data()) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int openWorkFile(const std::string& directory) {
    int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    return openUnlinkedWorkFile(directory);
}

namespace {

// Where a run of the final merge stands.
struct RunCursor {
    std::uint64_t current = 0;   // place of its current record in its buffer
    std::uint64_t inBuffer = 0;  // its records in the buffer, the current one included
    std::uint64_t onDisk = 0;    // its records not read yet
    std::uint64_t read = 0;      // its records read so far
};

// A run of the final merge with records left, and the first key word of its
// current record.
struct MergeHead {
    std::uint64_t word;
    std::uint32_t run;
};

// The sort entries are kept when their 16 bytes a record take at most this
// part of the work area (records of 28 bytes or more).
constexpr std::uint64_t entryShareOfArea = 2;
constexpr std::uint64_t entryBytesPerRecord = 2 * sizeof(std::uint64_t);

// Runs are written, and sorted records handed out, through a buffer of about
// this size.
constexpr std::uint64_t gatherBytes = std::uint64_t{1} << 20;

// Digits of the radix sort: 2048 counters fit the first-level cache.
constexpr int digitBitsMost = 11;

}  // namespace

struct SortState::Engine {
    enum class Phase { adding, fromMemory, merging, done };

    SortStatistics& statistics;
    Phase phase = Phase::done;
    std::uint64_t recordLength = 0;
    std::vector<SortKey> keys;
    KeyBytes keyBytes;
    std::string directory;

    // The work area: the reference table (c entries) at its start, the c
    // record places after it; during the merge, the run buffers.
    MappedBlock area;
    std::uint64_t areaBytes = 0;
    std::uint32_t capacity = 0;  // c
    std::uint32_t inMemory = 0;  // records of the in-memory run
    // Beside the area, or empty when they would take too much room: c entries
    // (while records are added, the first key word of each; then the packed
    // entries the radix sort orders) and c more for the sort to move them to.
    MappedBlock entryBlock;
    std::uint64_t wordsOr = 0;               // the first key words of the run, or-ed
    std::uint64_t wordsAnd = ~std::uint64_t{0};  // and and-ed: the bits that vary are the difference
    std::vector<char> gather;                // records on their way to a work file

    std::uint64_t total = 0;
    std::uint64_t runs = 0;  // runs in the input work file
    std::uint64_t runLength = 0;
    FileHandle input;  // the first work file, then whichever holds the runs
    FileHandle other;  // the second work file, for merge passes

    std::uint32_t nextInMemory = 0;
    std::uint64_t bufferRecords = 0;  // b
    std::vector<RunCursor> cursors;
    std::vector<MergeHead> heap;  // runs with records left, lowest current record on top

    explicit Engine(SortStatistics& stats) : statistics(stats) {}

    char* bytes() { return area.data(); }
    std::uint32_t* references() { return reinterpret_cast<std::uint32_t*>(area.data()); }
    char* place(std::uint32_t i) { return bytes() + std::uint64_t{capacity} * 4 + i * recordLength; }
    std::uint64_t* entries() { return reinterpret_cast<std::uint64_t*>(entryBlock.data()); }
    std::uint64_t* movedEntries() { return entries() + capacity; }
    char* runBuffer(std::uint64_t r) { return bytes() + r * bufferRecords * recordLength; }
    std::uint64_t runRecords(std::uint64_t r) const {
        return r + 1 < runs ? runLength : total - (runs - 1) * runLength;
    }
    std::uint64_t runOffset(std::uint64_t r, std::uint64_t within) const {
        return (r * runLength + within) * recordLength;
    }

    int compare(const char* a, const char* b) const { return compareByKeys(keys, a, b); }

    void release() {
        phase = Phase::done;
        area.reset();
        entryBlock.reset();
        gather = {};
        cursors = {};
        heap = {};
        input.close();
        other.close();
    }

    bool openFile(FileHandle& file) {
        if (file.isOpen()) {
            return true;
        }
        int fd = openWorkFile(directory);
        if (fd < 0) {
            return false;
        }
        file = FileHandle(fd);
        ++statistics.workFilesMade;
        return true;
    }

    // Copies `count` records into the in-memory run (there is room), noting
    // their first key words while they are at hand.
    void take(const char* records, std::uint32_t count) {
        char* to = place(inMemory);
        std::memcpy(to, records, count * recordLength);
        if (!entryBlock.empty()) {
            std::uint64_t* words = entries() + inMemory;
            std::uint64_t orred = wordsOr;
            std::uint64_t anded = wordsAnd;
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint64_t word = keyBytes.firstWord(to + i * recordLength);
                words[i] = word;
                orred |= word;
                anded &= word;
            }
            wordsOr = orred;
            wordsAnd = anded;
        }
        inMemory += count;
        total += count;
        statistics.records += count;
    }

    // Orders the reference table of the in-memory run; equal keys keep the
    // order of arrival, which is the order of the places.
    void sortRun() {
        if (inMemory > 1 && !entryBlock.empty()) {
            try {
                radixSortRun();
                return;
            } catch (const std::bad_alloc&) {
                // Its few small tables could not be had: the plain sort below.
            }
        }
        plainSortRun();
    }

    void plainSortRun() {
        std::uint32_t* refs = references();
        for (std::uint32_t i = 0; i < inMemory; ++i) {
            refs[i] = i;
        }
        std::sort(refs, refs + inMemory, [this](std::uint32_t x, std::uint32_t y) {
            int result = compare(place(x), place(y));
            return result < 0 || (result == 0 && x < y);
        });
        wordsOr = 0;
        wordsAnd = ~std::uint64_t{0};
    }

    // The radix sort of the run: each entry holds, above the record's place,
    // as many of the varying bits of its first key word as fit beside it,
    // most significant first. Sorted on those bits by a stable LSD radix sort,
    // entries of equal bits stay in the order of their places; those whose
    // keys go on beyond the bits held are then put in order by resolveTies.
    void radixSortRun() {
        const std::uint32_t n = inMemory;
        std::uint64_t* sorted = entries();
        std::uint64_t* moved = movedEntries();
        const std::uint64_t varying = wordsOr ^ wordsAnd;
        const int varyingBits = std::popcount(varying);
        const int placeBits = 64 - std::countl_zero(std::uint64_t{n - 1});
        const int keptBits = std::min(varyingBits, 64 - placeBits);
        const int droppedBits = varyingBits - keptBits;
        wordsOr = 0;
        wordsAnd = ~std::uint64_t{0};

        // Digits of the LSD radix sort over the kept bits, counted while the
        // entries are made.
        const int passes = (keptBits + digitBitsMost - 1) / digitBitsMost;
        const int digitBits = passes == 0 ? 0 : (keptBits + passes - 1) / passes;
        const std::uint64_t digits = std::uint64_t{1} << digitBits;
        std::vector<std::uint32_t> counts(static_cast<std::size_t>(passes) * digits, 0);
        const auto count = [&](std::uint64_t bits) {
            for (int p = 0; p < passes; ++p) {
                ++counts[p * digits + ((bits >> (p * digitBits)) & (digits - 1))];
            }
        };
        if (varyingBits == 0) {
            for (std::uint32_t i = 0; i < n; ++i) sorted[i] = i;
        } else {
            // The varying bits of each byte of a word, gathered by table
            // look-up: each byte's table gives its bits in their places of
            // the gathered number.
            std::vector<std::array<std::uint64_t, 256>> tables;
            std::vector<int> shifts;  // where each table's byte lies in the word
            int below = 0;
            for (int shift = 0; shift < 64; shift += 8) {
                const unsigned mask = static_cast<unsigned>(varying >> shift) & 0xFF;
                if (mask == 0) continue;
                std::array<std::uint64_t, 256>& table = tables.emplace_back();
                for (unsigned byte = 0; byte < 256; ++byte) {
                    std::uint64_t bits = 0;
                    int out = 0;
                    for (int bit = 0; bit < 8; ++bit) {
                        if ((mask >> bit & 1) == 0) continue;
                        bits |= std::uint64_t{byte >> bit & 1} << out++;
                    }
                    table[byte] = bits << below;
                }
                shifts.push_back(shift);
                below += std::popcount(mask);
            }
            const std::size_t used = tables.size();
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint64_t word = sorted[i];
                std::uint64_t bits = 0;
                for (std::size_t t = 0; t < used; ++t) {
                    bits |= tables[t][(word >> shifts[t]) & 0xFF];
                }
                bits >>= droppedBits;
                count(bits);
                sorted[i] = bits << placeBits | i;
            }
        }

        if (keptBits > 0) {
            for (int p = 0; p < passes; ++p) {
                std::uint32_t* next = counts.data() + p * digits;
                const int shift = placeBits + p * digitBits;
                if (std::find(next, next + digits, n) != next + digits) {
                    continue;  // one digit for all: nothing to move
                }
                std::uint32_t start = 0;
                for (std::uint64_t d = 0; d < digits; ++d) {
                    start += std::exchange(next[d], start);
                }
                for (std::uint32_t i = 0; i < n; ++i) {
                    const std::uint64_t entry = sorted[i];
                    moved[next[(entry >> shift) & (digits - 1)]++] = entry;
                }
                std::swap(sorted, moved);
            }
        }
        if (keyBytes.size() > 8 || droppedBits > 0) {
            resolveTies(sorted, moved, placeBits, droppedBits > 0 ? 0 : 1);
        }
        std::uint32_t* refs = references();
        const std::uint64_t placeMask = (std::uint64_t{1} << placeBits) - 1;
        for (std::uint32_t i = 0; i < n; ++i) {
            refs[i] = static_cast<std::uint32_t>(sorted[i] & placeMask);
        }
    }

    // Puts the runs of sorted entries with equal key bits into the order of
    // their keys: by key word `level` (the first not wholly held in the
    // bits), then the next, for as long as some tie; what ties over the whole
    // key keeps the order of its places. `words` has room for c words.
    void resolveTies(std::uint64_t* sorted, std::uint64_t* words, int placeBits, std::uint64_t level) {
        const std::uint64_t placeMask = (std::uint64_t{1} << placeBits) - 1;
        const std::uint64_t levels = (keyBytes.size() + 7) / 8;
        struct Group {
            std::uint32_t begin, end;
            std::uint64_t level;
        };
        std::vector<Group> pending;
        const std::uint32_t n = inMemory;
        for (std::uint32_t begin = 0; begin < n;) {
            std::uint32_t end = begin + 1;
            while (end < n && (sorted[end] >> placeBits) == (sorted[begin] >> placeBits)) ++end;
            if (end - begin > 1 && level < levels) pending.push_back({begin, end, level});
            begin = end;
        }
        while (!pending.empty()) {
            const Group group = pending.back();
            pending.pop_back();
            std::uint64_t orred = 0;
            std::uint64_t anded = ~std::uint64_t{0};
            for (std::uint32_t k = group.begin; k < group.end; ++k) {
                const std::uint64_t at = sorted[k] & placeMask;
                const std::uint64_t word = keyBytes.word(place(static_cast<std::uint32_t>(at)), group.level);
                words[at] = word;
                orred |= word;
                anded &= word;
            }
            const std::uint64_t next = group.level + 1;
            if (orred == anded) {
                if (next < levels) pending.push_back({group.begin, group.end, next});
                continue;
            }
            // The entries of a group differ only in their places.
            std::sort(sorted + group.begin, sorted + group.end, [words, placeMask](std::uint64_t x, std::uint64_t y) {
                const std::uint64_t wx = words[x & placeMask];
                const std::uint64_t wy = words[y & placeMask];
                return wx != wy ? wx < wy : x < y;
            });
            if (next >= levels) continue;
            for (std::uint32_t begin = group.begin; begin < group.end;) {
                const std::uint64_t word = words[sorted[begin] & placeMask];
                std::uint32_t end = begin + 1;
                while (end < group.end && words[sorted[end] & placeMask] == word) ++end;
                if (end - begin > 1) pending.push_back({begin, end, next});
                begin = end;
            }
        }
    }

    // Copies the records of references refs[0..count) one after the other
    // into `into`, reading ahead of the copy so the scattered records are on
    // their way from memory by the time they are copied.
    void gatherRecords(const std::uint32_t* refs, std::uint64_t count, char* into) {
        constexpr std::uint64_t ahead = 8;
        const std::uint64_t lines = std::min<std::uint64_t>((recordLength + 63) / 64, 4);
        for (std::uint64_t i = 0; i < count; ++i) {
            if (i + ahead < count) {
                const char* soon = place(refs[i + ahead]);
                for (std::uint64_t line = 0; line < lines; ++line) __builtin_prefetch(soon + 64 * line);
            }
            std::memcpy(into + i * recordLength, place(refs[i]), recordLength);
        }
    }

    // Writes the sorted in-memory run as the next run of the first work file.
    bool writeRun() {
        if (!openFile(input)) {
            return false;
        }
        const std::uint32_t* refs = references();
        const std::uint64_t chunk = gather.size() / recordLength;
        std::uint64_t offset = runOffset(runs, 0);
        for (std::uint64_t done = 0; done < inMemory;) {
            const std::uint64_t count = std::min<std::uint64_t>(chunk, inMemory - done);
            gatherRecords(refs + done, count, gather.data());
            if (!writeAt(input.get(), gather.data(), count * recordLength, offset)) {
                return false;
            }
            offset += count * recordLength;
            done += count;
        }
        ++runs;
        ++statistics.runsWritten;
        inMemory = 0;
        return true;
    }

    std::uint64_t computeBufferRecords() const {
        if (areaBytes < runDescriptorBytes * runs) {
            return 0;
        }
        return (areaBytes - runDescriptorBytes * runs) / runs / recordLength;
    }

    // Reads records of the input work file, all of them or failure.
    bool readRecords(char* into, std::uint64_t count, std::uint64_t offset) {
        std::uint64_t size = count * recordLength;
        return readAt(input.get(), into, size, offset) == static_cast<long long>(size);
    }

    // One run of a merge pass, read through a buffer of its own.
    struct PassInput {
        char* buffer = nullptr;
        std::uint64_t next = 0;      // file offset of its next unread record
        std::uint64_t onDisk = 0;    // records not read yet
        std::uint64_t inBuffer = 0;  // records in the buffer not taken yet
        std::uint64_t position = 0;  // place of the current record
        std::uint64_t word = 0;      // the first key word of the current record
        const char* current(std::uint64_t recordLength) const { return buffer + position * recordLength; }
    };

    bool refill(PassInput& run, std::uint64_t bufferCapacity) {
        if (run.inBuffer > 0 || run.onDisk == 0) {
            return true;
        }
        std::uint64_t count = std::min(run.onDisk, bufferCapacity);
        if (!readRecords(run.buffer, count, run.next)) {
            return false;
        }
        run.next += count * recordLength;
        run.onDisk -= count;
        run.inBuffer = count;
        run.position = 0;
        run.word = keyBytes.firstWord(run.buffer);
        return true;
    }

    // Merges the runs of the input file in pairs (0 and 1, 2 and 3, ...; a
    // last run without a partner is copied) into the other file from its
    // start. The area is split into two input buffers and one output buffer.
    bool mergePass() {
        std::uint64_t capacityEach = areaBytes / 3 / recordLength;
        char* outBuffer = bytes() + 2 * capacityEach * recordLength;
        std::uint64_t outCount = 0;
        std::uint64_t outOffset = 0;
        auto flush = [&]() {
            if (outCount == 0) {
                return true;
            }
            if (!writeAt(other.get(), outBuffer, outCount * recordLength, outOffset)) {
                return false;
            }
            outOffset += outCount * recordLength;
            outCount = 0;
            return true;
        };
        auto put = [&](PassInput& run) {
            std::memcpy(outBuffer + outCount * recordLength, run.current(recordLength), recordLength);
            ++run.position;
            if (--run.inBuffer > 0) {
                run.word = keyBytes.firstWord(run.current(recordLength));
            }
            return ++outCount < capacityEach || flush();
        };
        for (std::uint64_t r = 0; r < runs; r += 2) {
            PassInput first{bytes(), runOffset(r, 0), runRecords(r), 0, 0, 0};
            PassInput second{bytes() + capacityEach * recordLength, 0, 0, 0, 0, 0};
            if (r + 1 < runs) {
                second.next = runOffset(r + 1, 0);
                second.onDisk = runRecords(r + 1);
            }
            for (;;) {
                if (!refill(first, capacityEach) || !refill(second, capacityEach)) {
                    return false;
                }
                bool firstLeft = first.inBuffer > 0;
                bool secondLeft = second.inBuffer > 0;
                if (!firstLeft && !secondLeft) {
                    break;
                }
                // On equal keys the earlier run goes first: the sort stays stable.
                bool takeFirst = firstLeft && (!secondLeft || first.word < second.word ||
                                               (first.word == second.word &&
                                                compare(first.current(recordLength), second.current(recordLength)) <= 0));
                if (!put(takeFirst ? first : second)) {
                    return false;
                }
            }
        }
        return flush();
    }

    char* currentRecord(std::uint32_t r) { return runBuffer(r) + cursors[r].current * recordLength; }

    MergeHead head(std::uint32_t r) { return {keyBytes.firstWord(currentRecord(r)), r}; }

    // True when run x's current record comes after run y's: by their first
    // key words, then by the whole keys; a later run comes after an earlier
    // one with an equal record (stability).
    bool after(const MergeHead& x, const MergeHead& y) {
        if (x.word != y.word) {
            return x.word > y.word;
        }
        int result = compare(currentRecord(x.run), currentRecord(y.run));
        return result > 0 || (result == 0 && x.run > y.run);
    }

    // Merge passes until the run buffers hold 2 records or more, then the
    // first records of every run in its buffer. Returns 0, 1 (work file) or -1 (memory).
    int prepareMerge() {
        bufferRecords = computeBufferRecords();
        while (bufferRecords < 2) {
            if (!openFile(other) || !mergePass()) {
                return 1;
            }
            std::swap(input, other);
            runLength *= 2;
            runs = (runs + 1) / 2;
            ++statistics.mergePasses;
            bufferRecords = computeBufferRecords();
        }
        try {
            cursors.assign(runs, RunCursor{});
            heap.clear();
            heap.reserve(runs);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        for (std::uint64_t r = 0; r < runs; ++r) {
            RunCursor& cursor = cursors[r];
            std::uint64_t records = runRecords(r);
            cursor.inBuffer = std::min(bufferRecords, records);
            cursor.onDisk = records - cursor.inBuffer;
            cursor.read = cursor.inBuffer;
            if (!readRecords(runBuffer(r), cursor.inBuffer, runOffset(r, 0))) {
                return 1;
            }
            if (cursor.inBuffer > 0) {
                heap.push_back(head(static_cast<std::uint32_t>(r)));
            }
        }
        std::make_heap(heap.begin(), heap.end(), [this](const MergeHead& x, const MergeHead& y) { return after(x, y); });
        statistics.mergeRuns = runs;
        statistics.bufferRecords = bufferRecords;
        return 0;
    }

    // Puts the top of the heap, just changed, down to its place: the run
    // whose record comes first is on top again.
    void siftDown() {
        const std::size_t size = heap.size();
        const MergeHead moving = heap.front();
        std::size_t at = 0;
        for (;;) {
            std::size_t child = 2 * at + 1;
            if (child >= size) break;
            if (child + 1 < size && after(heap[child], heap[child + 1])) ++child;
            if (!after(moving, heap[child])) break;
            heap[at] = heap[child];
            at = child;
        }
        heap[at] = moving;
    }

    // The lowest current record, its run moved on. Returns 0, or 1 when a
    // refill cannot be read.
    int nextMerged(const char*& record) {
        const std::uint32_t r = heap.front().run;
        RunCursor& cursor = cursors[r];
        char* picked = currentRecord(r);
        ++cursor.current;
        --cursor.inBuffer;
        if (cursor.inBuffer == 0 && cursor.onDisk > 0) {
            // The picked record moves to the buffer's first place, where it
            // stays valid until the next call, and the rest is refilled.
            char* buffer = runBuffer(r);
            std::memmove(buffer, picked, recordLength);
            picked = buffer;
            std::uint64_t count = std::min(cursor.onDisk, bufferRecords - 1);
            if (!readRecords(buffer + recordLength, count, runOffset(r, cursor.read))) {
                return 1;
            }
            cursor.current = 1;
            cursor.inBuffer = count;
            cursor.onDisk -= count;
            cursor.read += count;
        }
        if (cursor.inBuffer > 0) {
            // The run's records are read one after the other: ask for those
            // a few places on before they are needed.
            __builtin_prefetch(currentRecord(r) + 8 * recordLength);
            heap.front() = head(r);
        } else {
            heap.front() = heap.back();
            heap.pop_back();
        }
        if (!heap.empty()) {
            siftDown();
        }
        record = picked;
        return 0;
    }
};

SortState::SortState() = default;
SortState::~SortState() = default;

int beginSort(SortState& sort, std::uint16_t recordLength, const std::vector<SortKey>& keys,
              std::size_t workAreaBytes, const std::string& workDirectory) {
    sort.engine_.reset();
    sort.statistics_ = SortStatistics{};
    if (recordLength == 0) {
        return -1;
    }
    try {
        auto engine = std::make_unique<SortState::Engine>(sort.statistics_);
        engine->recordLength = recordLength;
        engine->directory = workDirectory.empty() ? std::string(".") : workDirectory;
        for (SortKey key : keys) {
            if (key.offset < 1 || key.offset > recordLength) {
                continue;
            }
            key.length = std::min<std::uint32_t>(key.length, recordLength - key.offset + 1);
            if (key.length > 0) {
                engine->keys.push_back(key);
            }
        }
        engine->keyBytes.compile(engine->keys);
        // Room for 4 records with their references keeps every step working:
        // runs of 4 or more, and two runs whose buffers hold 2 records each.
        const std::size_t minimum = 4 * (std::size_t{recordLength} + runDescriptorBytes);
        std::size_t size = std::max(workAreaBytes, minimum);
        const std::size_t floor = std::max(smallestWorkArea, minimum);
        while (!engine->area.allocate(size)) {
            if (size <= floor) {
                return -1;
            }
            size = std::max(size / 2, floor);
        }
        engine->areaBytes = size;
        engine->capacity = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(size / (std::uint64_t{recordLength} + 4), UINT32_MAX));
        engine->runLength = engine->capacity;
        if (std::uint64_t{engine->capacity} * entryBytesPerRecord <= size / entryShareOfArea) {
            // Without them the sort is slower, not wrong.
            engine->entryBlock.allocate(std::size_t{engine->capacity} * entryBytesPerRecord);
        }
        const std::uint64_t gatherRecords = std::max<std::uint64_t>(1, gatherBytes / recordLength);
        engine->gather.resize(static_cast<std::size_t>(gatherRecords * recordLength));
        engine->phase = SortState::Engine::Phase::adding;
        sort.statistics_.runCapacity = engine->capacity;
        sort.engine_ = std::move(engine);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

int addRecords(SortState& sort, const char* records, std::size_t count) {
    SortState::Engine* engine = sort.engine_.get();
    if (engine == nullptr || engine->phase != SortState::Engine::Phase::adding) {
        return -1;
    }
    while (count > 0) {
        if (engine->inMemory == engine->capacity) {
            engine->sortRun();
            if (!engine->writeRun()) {
                engine->release();
                return 1;
            }
        }
        const std::uint32_t taken =
            static_cast<std::uint32_t>(std::min<std::size_t>(count, engine->capacity - engine->inMemory));
        engine->take(records, taken);
        records += std::size_t{taken} * engine->recordLength;
        count -= taken;
    }
    return 0;
}

int addRecord(SortState& sort, const char* record) { return addRecords(sort, record, 1); }

int finishRecords(SortState& sort) {
    SortState::Engine* engine = sort.engine_.get();
    if (engine == nullptr || engine->phase != SortState::Engine::Phase::adding) {
        return -1;
    }
    engine->sortRun();
    if (engine->runs == 0) {
        // Everything stayed in memory: the one run is given from there.
        engine->phase = SortState::Engine::Phase::fromMemory;
        engine->nextInMemory = 0;
        return 0;
    }
    if (engine->inMemory > 0 && !engine->writeRun()) {
        engine->release();
        return 1;
    }
    int result = engine->prepareMerge();
    if (result != 0) {
        engine->release();
        return result;
    }
    engine->phase = SortState::Engine::Phase::merging;
    return 0;
}

int nextSortedRecord(SortState& sort, const char*& record) {
    record = nullptr;
    SortState::Engine* engine = sort.engine_.get();
    if (engine == nullptr) {
        return 0;
    }
    switch (engine->phase) {
    case SortState::Engine::Phase::fromMemory:
        if (engine->nextInMemory < engine->inMemory) {
            record = engine->place(engine->references()[engine->nextInMemory++]);
            return 0;
        }
        break;
    case SortState::Engine::Phase::merging:
        if (!engine->heap.empty()) {
            if (engine->nextMerged(record) != 0) {
                record = nullptr;
                sort.engine_.reset();
                return 1;
            }
            return 0;
        }
        break;
    default:
        break;
    }
    sort.engine_.reset();
    return 0;
}

int nextSortedRecords(SortState& sort, char* into, std::size_t most, std::size_t& count) {
    count = 0;
    SortState::Engine* engine = sort.engine_.get();
    if (engine == nullptr) {
        return 0;
    }
    const std::uint64_t length = engine->recordLength;
    if (engine->phase == SortState::Engine::Phase::fromMemory && engine->nextInMemory < engine->inMemory) {
        count = std::min<std::size_t>(most, engine->inMemory - engine->nextInMemory);
        engine->gatherRecords(engine->references() + engine->nextInMemory, count, into);
        engine->nextInMemory += static_cast<std::uint32_t>(count);
        return 0;
    }
    if (engine->phase == SortState::Engine::Phase::merging && !engine->heap.empty()) {
        while (count < most && !engine->heap.empty()) {
            const char* record = nullptr;
            if (engine->nextMerged(record) != 0) {
                count = 0;
                sort.engine_.reset();
                return 1;
            }
            std::memcpy(into + count * length, record, length);
            ++count;
        }
        return 0;
    }
    sort.engine_.reset();
    return 0;
}

namespace {

// The progress is told of every this many records (as batches of records
// pass that many), and of the last.
constexpr std::uint64_t progressStep = 4096;

void tell(const RecordProgress& told, std::uint64_t before, std::uint64_t records, bool always) {
    if (told && (always || records / progressStep != before / progressStep)) told(records);
}

// Reads records blockBegin to blockEnd (indexes from 0) into the sort, a
// block of the record cache at a time, and finishes its runs, telling `read`
// how many were read. 0, or the error code of the sort command.
int sortBlock(SortState& sort, TableFile& source, RecordCache& cache, std::uint32_t blockBegin, std::uint32_t blockEnd,
              const RecordProgress& read) {
    if (sortedRecordLength(source) != source.header.recordLength) {
        // A table read into the shown layout: each record moves as shown and
        // as stored, one at a time.
        std::vector<char> buffer;
        for (std::uint64_t index = blockBegin; index <= blockEnd; ++index) {
            // Index 0xFFFFFFFF has no record number: 0 is refused as out of range.
            const std::uint32_t n = index < UINT32_MAX ? static_cast<std::uint32_t>(index + 1) : 0;
            const char* moved = nullptr;
            const TableStatus status = fetchSortedRecord(source, cache, n, buffer, moved);
            if (status != TableStatus::ok) {
                return errorNumber(tableErrorCode(status, false));
            }
            if (addRecord(sort, moved) != 0) {
                return errorNumber(Error::workingFileOpen);
            }
            const std::uint64_t done = index - blockBegin;
            tell(read, done, done + 1, index == blockEnd);
        }
    } else if (blockBegin <= blockEnd) {
        // Index 0xFFFFFFFF has no record number: the walk stops before it and
        // fetchRecord refuses the number 0 it would have.
        const std::uint32_t end = blockEnd < UINT32_MAX ? blockEnd + 1 : UINT32_MAX;
        int added = 0;
        std::uint64_t done = 0;
        Interrupt never;
        const WalkOutcome outcome =
            walkRecords(source, cache, blockBegin, end, never, [&](const char* records, std::uint32_t, std::uint32_t count) {
                added = addRecords(sort, records, count);
                if (added != 0) return std::uint32_t{0};
                tell(read, done, done + count, false);
                done += count;
                return count;
            });
        if (added != 0) {
            return errorNumber(Error::workingFileOpen);
        }
        TableStatus status = outcome.tableStatus;
        if (outcome.status == WalkStatus::completed && blockEnd == UINT32_MAX) {
            status = fetchRecord(source, cache, 0);
        }
        if (status != TableStatus::ok) {
            return errorNumber(tableErrorCode(status, false));
        }
        tell(read, done, done, true);
    }
    int finished = finishRecords(sort);
    if (finished != 0) {
        return finished < 0 ? errorNumber(Error::noMemory) : errorNumber(Error::workingFileOpen);
    }
    return 0;
}

// The new table is flushed to disk before it takes its name. Its bytes are
// handed to the disk as they are written, every few MiB, so that the flush
// finds most of them there already rather than waiting for all of them.
constexpr std::uint64_t writeBackStep = std::uint64_t{8} << 20;

void startWriteBack(const TableFile& created, std::uint64_t& handedOver) {
    const std::uint64_t size = created.fileSize;
    if (size < handedOver + writeBackStep) return;
    // Only a hint: a file system that cannot take it flushes all at the end.
    ::sync_file_range(created.file.get(), static_cast<off_t>(handedOver), static_cast<off_t>(size - handedOver),
                      SYNC_FILE_RANGE_WRITE);
    handedOver = size;
}

// Appends the sorted records to the new table a batch at a time (one write
// per batch), their memos copied from the source's memo file into the new one
// with their references rewritten, telling `progress` how many were written.
// 0, or the error code of the sort command.
int writeSortedRecords(SortState& sort, const TableFile& source, TableFile& created, NewMemoFile& memo,
                       const RecordProgress& progress) {
    const std::size_t length = created.record.size();
    // What the sort moves of a record: the stored record, or for a table read
    // into the shown layout the shown and the stored one.
    const std::size_t moved = sortedRecordLength(source);
    const std::size_t batchRecords = std::max<std::size_t>(1, (std::size_t{1} << 20) / moved);
    std::vector<char> batch;
    try {
        batch.resize(batchRecords * moved);
    } catch (const std::bad_alloc&) {
        return errorNumber(Error::noMemory);
    }
    std::uint64_t written = 0;
    std::uint64_t writtenBack = 0;
    for (;;) {
        std::size_t count = 0;
        if (nextSortedRecords(sort, batch.data(), batchRecords, count) != 0) {
            return errorNumber(Error::workingFileOpen);
        }
        if (count == 0) {
            break;
        }
        if (moved != length) {
            // Only the stored records go into the new table, packed in place
            // (each lies after its own record's start, so none is overwritten
            // before it is moved).
            for (std::size_t i = 0; i < count; ++i) {
                std::memmove(batch.data() + i * length, storedPartOf(source, batch.data() + i * moved), length);
            }
        }
        for (std::size_t i = 0; memo.file.isOpen() && i < count; ++i) {
            if (const int code = copyRecordMemos(source, memo, batch.data() + i * length); code != 0) return code;
        }
        if (appendRecords(created, batch.data(), static_cast<std::uint32_t>(count)) != TableStatus::ok) {
            return errorNumber(Error::tableWrite);
        }
        startWriteBack(created, writtenBack);
        tell(progress, written, written + count, false);
        written += count;
    }
    tell(progress, written, written, true);
    return 0;
}

}  // namespace

int sortBlockIntoTable(TableFile& source, RecordCache& cache, const SortRequest& request, const Clock& clock) {
    SortState sort;
    auto done = [&](int code) {
        if (request.statistics != nullptr) {
            *request.statistics = sort.statistics();
        }
        return code;
    };
    if (!source.isOpen()) {
        return done(errorNumber(Error::tableRead));
    }
    const std::size_t movedLength = sortedRecordLength(source);
    if (movedLength == 0) {
        return done(errorNumber(Error::fileOpen));
    }
    // The new table and its memo file are made, under no name, before any
    // record is read: a table that cannot be made is refused at once. An old
    // file of the new name is replaced only when the new table is complete.
    TableFile created;
    int code = createNewTable(source, created, request.newName);
    if (code != 0) {
        return done(code);
    }
    NewMemoFile memo;
    code = startNewMemoFile(source, created, memo);
    if (code == 0 && beginSort(sort, static_cast<std::uint16_t>(movedLength), request.keys, request.workAreaBytes,
                               directoryForNewFile(request.newName)) != 0) {
        code = errorNumber(Error::noMemory);
    }
    if (code == 0) code = sortBlock(sort, source, cache, request.blockBegin, request.blockEnd, request.progress.read);
    if (code != 0) {
        discardNewTable(created);
        return done(code);
    }
    // Written in bulk: the record count goes into the header once, when the
    // table is closed, not after every record.
    created.deferCount = true;
    if (const int written = writeSortedRecords(sort, source, created, memo, request.progress.written); written != 0) {
        discardNewTable(created);
        return done(written);
    }
    return done(commitNewTableWithMemo(created, memo, clock, request.placement));
}
