#include "table/field_number.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "table/number_text.h"

namespace {

struct Reading {
    bool read = false;
    ScaledDecimal number;

    // The number matters only when one was read.
    friend bool operator==(const Reading& a, const Reading& b) {
        return a.read == b.read && (!a.read || a.number == b.number);
    }
};

std::ostream& operator<<(std::ostream& out, const Reading& r) {
    if (!r.read) return out << "(not read)";
    return out << (r.number.negative ? "-" : "") << r.number.digits << "e-" << r.number.fraction;
}

Reading plainReading(std::string_view text) {
    Reading r;
    r.read = readScaledDecimal(text, r.number);
    return r;
}

// A record of `recordLength` bytes, exactly, holding `text` at `address`; the
// bytes around it are digits, which a load that takes them in must ignore.
std::vector<char> recordWith(const std::string& text, std::size_t address, std::size_t recordLength) {
    std::vector<char> record(recordLength, '7');
    std::copy(text.begin(), text.end(), record.begin() + static_cast<std::ptrdiff_t>(address));
    return record;
}

Reading readerReading(const std::string& text, std::size_t address, std::size_t recordLength, NumberPath path,
                      NumberPath* taken = nullptr) {
    const std::vector<char> record = recordWith(text, address, recordLength);
    const FieldNumberReader reader(static_cast<std::uint32_t>(address), static_cast<std::uint16_t>(text.size()),
                                   recordLength, path);
    if (taken != nullptr) *taken = reader.path();
    Reading r;
    r.read = reader.read(record.data(), r.number);
    return r;
}

// The fast paths this machine can run.
std::vector<NumberPath> fastPaths() {
    std::vector<NumberPath> paths = {NumberPath::words};
    if (fastestNumberPath(16) == NumberPath::vector) paths.push_back(NumberPath::vector);
    return paths;
}

const char* pathName(NumberPath path) {
    switch (path) {
    case NumberPath::plain: return "plain";
    case NumberPath::words: return "words";
    case NumberPath::vector: return "vector";
    }
    return "?";
}

}  // namespace

TEST(ReadScaledDecimal, DigitsAndPowerOfTen) {
    struct Case {
        const char* text;
        bool read;
        ScaledDecimal number;
    } cases[] = {
        {"", true, {0, 0, false}},
        {"   -  ", true, {0, 0, false}},  // no digits: 0, not negative
        {"  -12.50", true, {1250, 2, true}},
        {"+.5", true, {5, 1, false}},
        {"5.", true, {5, 0, false}},
        {"\t7x", true, {7, 0, false}},
        {"12 34", true, {12, 0, false}},
        {"1.5.5", true, {15, 1, false}},
        {"-0", true, {0, 0, true}},
        {"0001234567890123456", true, {1234567890123456ULL, 0, false}},  // 19 digits
        {"9007199254740991", true, {9007199254740991ULL, 0, false}},  // 2^53 - 1
        {"9007199254740992", false, {}},                              // 2^53
        {"12345678901234567890", false, {}},                          // 20 digits
        {"1e3", false, {}},
        {"1.5E", false, {}},
    };
    for (const auto& c : cases) {
        ScaledDecimal number;
        EXPECT_EQ(readScaledDecimal(c.text, number), c.read) << '"' << c.text << '"';
        if (c.read) {
            EXPECT_EQ(number, c.number) << '"' << c.text << '"';
            EXPECT_EQ(scaledDecimalValue(number), decimalValue(c.text)) << '"' << c.text << '"';
        }
    }
}

// The word and vector paths take the usual shapes themselves and leave the
// others to the plain reading, reading what it reads.
TEST(FieldNumberReader, UsualShapesAgreeWithThePlainReading) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        bool fast;  // of the usual shape, read by the path itself
    } cases[] = {
        {"       0", true},          {"12345678", true},           {"  -12.50", true},
        {"   +3   ", true},          {"1.", true},                 {".5", true},
        {"-.25", true},              {"7", true},                  {"99999999", true},
        {"-9.9999 ", true},          {"  00012", true},            {"-0", true},
        {"-", false},                {"  ", false},                {".", false},
        {" 12 34 ", false},          {"1.2.3", false},             {"--5", false},
        {"5-", false},               {"+-1", false},               {"1e5", false},
        {"12abc", false},            {"\t12", false},              {"-  12", false},
        {"12\0"s, false},            {"\0" "12"s, false},          {"1\xB2", false},
        {"999999999999999", true},   {"  1234567890.123", true},   {"9007199254740991", true},
        {"9007199254740993", false},  // 2^53 + 1: beyond the exact digits
        {"-0000000000000001", false},  // 17 bytes: wider than a vector
    };
    for (const auto& c : cases) {
        for (NumberPath path : fastPaths()) {
            const std::size_t fits = path == NumberPath::words ? 8 : 16;
            const bool taken = c.text.size() <= fits;
            // The field well inside a record, so that the load ends with it.
            const std::vector<char> record = recordWith(c.text, 20, 20 + c.text.size() + 3);
            const FieldNumberReader reader(20, static_cast<std::uint16_t>(c.text.size()), record.size(), path);
            EXPECT_EQ(reader.path(), taken ? path : NumberPath::plain) << pathName(path) << " \"" << c.text << '"';
            Reading fast;
            fast.read = reader.readFast(record.data(), fast.number);
            EXPECT_EQ(fast.read, taken && c.fast) << pathName(path) << " \"" << c.text << '"';
            if (fast.read) {
                EXPECT_EQ(fast, plainReading(c.text)) << pathName(path) << " \"" << c.text << '"';
            }
            EXPECT_EQ(readerReading(c.text, 20, record.size(), path), plainReading(c.text))
                << pathName(path) << " \"" << c.text << '"';
        }
    }
}

// Blanks and then digits up to the field's end: the text is told by the
// value and the digit count, which the mode counts it by.
TEST(FieldNumberReader, RightAlignedDigits) {
    struct Case {
        const char* text;
        bool digits;
        std::uint64_t value;
        unsigned count;
    } cases[] = {
        {"     123", true, 123, 3},   {"   00012", true, 12, 5},  {"       0", true, 0, 1},
        {"12345678", true, 12345678, 8}, {"7", true, 7, 1},         {"   ", false, 0, 0},
        {"  -12", false, 0, 0},       {"  +12", false, 0, 0},     {" 12 ", false, 0, 0},
        {" 1.5", false, 0, 0},        {"1 2", false, 0, 0},       {" 12x", false, 0, 0},
        {" 1 ", false, 0, 0},         {"1  ", false, 0, 0},       {"12345 78", false, 0, 0},
        {"9999999999999999", true, 9999999999999999ULL, 16},  // words: too wide
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        for (NumberPath path : fastPaths()) {
            const std::vector<char> record = recordWith(text, 20, 20 + text.size() + 3);
            const FieldNumberReader reader(20, static_cast<std::uint16_t>(text.size()), record.size(), path);
            std::uint64_t value = 0;
            unsigned count = 0;
            const bool read = reader.readDigits(record.data(), value, count);
            EXPECT_EQ(read, c.digits && reader.path() == path) << pathName(path) << " \"" << text << '"';
            if (read) {
                EXPECT_EQ(value, c.value) << pathName(path) << " \"" << text << '"';
                EXPECT_EQ(count, c.count) << pathName(path) << " \"" << text << '"';
            }
            if (path != NumberPath::words || reader.path() != path) continue;
            // The branchless reading of the batches tells the same texts, by a
            // digit count of 0 for the others.
            unsigned batchCount = 99;
            const std::uint64_t batchValue = reader.wordDigitsOf(record.data(), batchCount);
            EXPECT_EQ(batchCount, c.digits ? c.count : 0) << "\"" << text << '"';
            if (c.digits) {
                EXPECT_EQ(batchValue, c.value) << "\"" << text << '"';
            }
            // Over a run, by words and two at a time in a vector register:
            // the text in every other record, the others' fields "00000009".
            constexpr std::uint32_t runCount = 5;
            const std::size_t length = record.size();
            std::vector<char> run;
            for (std::uint32_t k = 0; k < runCount; ++k) {
                std::vector<char> other = recordWith(std::string(text.size() - 1, '0') + "9", 20, length);
                run.insert(run.end(), k % 2 == 0 ? record.begin() : other.begin(),
                           k % 2 == 0 ? record.end() : other.end());
            }
            std::vector<std::function<void(std::uint64_t*, std::uint8_t*)>> runs = {
                [&](std::uint64_t* values, std::uint8_t* counts) {
                    reader.wordDigitsRun(run.data(), length, runCount, 64, values, counts);
                }};
#if TABULON_VECTOR_NUMBERS
            if (fastestNumberPath(8) == NumberPath::vector) {
                runs.push_back([&](std::uint64_t* values, std::uint8_t* counts) {
                    reader.vectorDigitsRun(run.data(), length, runCount, 64, values, counts);
                });
            }
#endif
            for (std::size_t way = 0; way < runs.size(); ++way) {
                std::uint64_t values[runCount] = {};
                std::uint8_t counts[runCount] = {};
                runs[way](values, counts);
                for (std::uint32_t k = 0; k < runCount; ++k) {
                    const std::string name = (way == 0 ? "words" : "vector") + std::string(", record ") +
                                             std::to_string(k) + " \"" + text + '"';
                    const bool digits = k % 2 == 1 || c.digits;
                    EXPECT_EQ(counts[k], digits ? (k % 2 == 1 ? text.size() : c.count) : 0) << name;
                    if (digits) {
                        EXPECT_EQ(values[k], k % 2 == 1 ? 9 : c.value) << name;
                    }
                }
            }
        }
    }
}

// Where the load can take the bytes: ending with the field, beginning with
// it, or (a short record with the field at its start) neither.
TEST(FieldNumberReader, LoadsStayInsideTheRecord) {
    struct Case {
        std::size_t address, width, recordLength;
        NumberPath words, vector;
    } cases[] = {
        {1, 7, 8, NumberPath::words, NumberPath::plain},      // ends with the field
        {1, 3, 9, NumberPath::words, NumberPath::plain},      // begins with it
        {1, 3, 8, NumberPath::plain, NumberPath::plain},      // neither
        {1, 5, 17, NumberPath::words, NumberPath::vector},    // begins with it
        {4, 12, 16, NumberPath::plain, NumberPath::vector},   // ends with it
        {1, 12, 13, NumberPath::plain, NumberPath::plain},    // neither
    };
    for (const auto& c : cases) {
        const std::string text = std::string(c.width - 2, ' ') + "-7";
        for (NumberPath path : fastPaths()) {
            NumberPath taken;
            const Reading r = readerReading(text, c.address, c.recordLength, path, &taken);
            EXPECT_EQ(taken, path == NumberPath::words ? c.words : c.vector)
                << pathName(path) << ' ' << c.address << '+' << c.width << '/' << c.recordLength;
            EXPECT_EQ(r, plainReading(text)) << pathName(path) << ' ' << c.address << '+' << c.width;
        }
    }
}

// Random texts of every width from 1 to 20, of the usual shape and not,
// at random places in records: every path reads what the plain one reads.
TEST(FieldNumberReader, RandomTextsAgreeWithThePlainReading) {
    std::mt19937 random(2024);
    const auto digits = [&](std::size_t n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('0' + random() % 10);
        return text;
    };
    const std::string odd = " .-+e\t\0x9,";
    int fastReadings = 0;
    for (int trial = 0; trial < 100000; ++trial) {
        const std::size_t width = 1 + random() % 20;
        std::string text;
        switch (random() % 4) {
        case 0:
        case 1: {  // the usual shape: blanks, sign, digits, point, digits, blanks
            std::string body;
            if (random() % 3 == 0) body += random() % 2 ? '-' : '+';
            body += digits(random() % (width + 1));
            if (random() % 2) body += '.' + digits(random() % (width + 1));
            body = body.substr(0, width);
            const std::size_t blanks = width - body.size();
            const std::size_t trailing = random() % 4 == 0 ? random() % (blanks + 1) : 0;
            text = std::string(blanks - trailing, ' ') + body + std::string(trailing, ' ');
            break;
        }
        case 2:  // all digits, often more than a double holds exactly
            text = digits(width);
            break;
        default:  // anything from digits and the bytes that break the shape
            for (std::size_t i = 0; i < width; ++i) {
                text += random() % 2 ? static_cast<char>('0' + random() % 10) : odd[random() % odd.size()];
            }
            break;
        }
        const std::size_t address = 1 + random() % 20;
        const std::size_t recordLength = address + width + random() % 20;
        const Reading plain = plainReading(text);
        for (NumberPath path : fastPaths()) {
            const std::vector<char> record = recordWith(text, address, recordLength);
            const FieldNumberReader reader(static_cast<std::uint32_t>(address), static_cast<std::uint16_t>(width),
                                           recordLength, path);
            Reading r;
            r.read = reader.read(record.data(), r.number);
            ASSERT_EQ(r, plain) << pathName(path) << " \"" << text << "\" at " << address << " of " << recordLength;
            ScaledDecimal number;
            if (reader.readFast(record.data(), number)) ++fastReadings;
            std::uint64_t value;
            unsigned count;
            if (reader.readDigits(record.data(), value, count)) {
                const std::size_t firstDigit = text.find_first_not_of(' ');
                ASSERT_EQ(text.find_first_not_of("0123456789", firstDigit), std::string::npos) << '"' << text << '"';
                ASSERT_EQ(count, width - firstDigit) << '"' << text << '"';
                ASSERT_EQ(value, std::stoull(text)) << '"' << text << '"';
            } else if (reader.path() == path) {
                const std::size_t firstDigit = text.find_first_not_of(' ');
                EXPECT_TRUE(firstDigit == std::string::npos ||
                            text.find_first_not_of("0123456789", firstDigit) != std::string::npos)
                    << pathName(path) << " \"" << text << '"';
            }
        }
    }
    EXPECT_GT(fastReadings, 50000);  // the fast paths did the reading, not only the plain one
}
