#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "files/sort_engine.h"
#include "files_test_support.h"
#include "table/clock.h"
#include "table/table_file.h"

using filestest::FieldSpec;
using filestest::folderNames;
using filestest::OpenedTable;
using filestest::readBytes;
using filestest::TempDir;
using filestest::writeBytes;

namespace {

const FixedClock july15({2024, 7, 15});

int sign(int value) { return (value > 0) - (value < 0); }

// What the engine gave for a list of records.
struct EngineResult {
    int begin = -2, finish = -2, next = -2;
    int add = 0;  // the first addRecord result that was not 0
    std::vector<std::string> sorted;
    SortStatistics statistics;
    std::vector<std::string> namesAfterFinish;  // the work folder with the work files open
};

EngineResult runEngine(const std::vector<std::string>& records, std::uint16_t recordLength,
                       const std::vector<SortKey>& keys, std::size_t area, const std::string& folder) {
    EngineResult result;
    SortState sort;
    result.begin = beginSort(sort, recordLength, keys, area, folder);
    if (result.begin != 0) {
        return result;
    }
    for (const std::string& record : records) {
        int added = addRecord(sort, record.data());
        if (added != 0) {
            result.add = added;
            return result;
        }
    }
    result.finish = finishRecords(sort);
    result.namesAfterFinish = folderNames(folder);
    if (result.finish != 0) {
        return result;
    }
    for (;;) {
        const char* record = nullptr;
        result.next = nextSortedRecord(sort, record);
        if (result.next != 0 || record == nullptr) {
            break;
        }
        result.sorted.emplace_back(record, recordLength);
    }
    result.statistics = sort.statistics();
    return result;
}

// The order a stable sort by the same keys gives.
std::vector<std::string> stableSorted(std::vector<std::string> records, const std::vector<SortKey>& keys) {
    std::stable_sort(records.begin(), records.end(), [&](const std::string& a, const std::string& b) {
        return compareByKeys(keys, a.data(), b.data()) < 0;
    });
    return records;
}

// Records of `length` bytes: a deletion flag, a three-letter key from a small
// alphabet in both cases (so that many keys are equal), then the record's
// place in the input (as many of its last digits as fit, up to 16), so that
// the order of equal keys can be seen.
std::vector<std::string> generatedRecords(std::uint32_t count, std::uint16_t length, std::uint32_t seed) {
    std::vector<std::string> records;
    const char letters[] = "aAbBc";
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string record(length, '.');
        seed = seed * 1103515245u + 12345u;
        record[0] = (seed >> 20) % 4 == 0 ? '*' : ' ';
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1103515245u + 12345u;
            record[1 + static_cast<std::size_t>(k)] = letters[(seed >> 16) % 5];
        }
        std::string place = std::to_string(i);
        place.insert(0, 16 - place.size(), '0');
        const std::size_t digits = std::min<std::size_t>(16, length - 4u);
        record.replace(4, digits, place.substr(16 - digits));
        records.push_back(record);
    }
    return records;
}

// The engine fed and emptied in batches (addRecords, nextSortedRecords) of
// up to `batch` records; the records it gave, or the first result not 0 as
// the only "record".
std::vector<std::string> runEngineInBatches(const std::vector<std::string>& records, std::uint16_t recordLength,
                                            const std::vector<SortKey>& keys, std::size_t area,
                                            const std::string& folder, std::size_t batch) {
    SortState sort;
    if (const int begun = beginSort(sort, recordLength, keys, area, folder); begun != 0) {
        return {"beginSort " + std::to_string(begun)};
    }
    std::string joined;
    for (const std::string& record : records) joined += record;
    for (std::size_t first = 0; first < records.size(); first += batch) {
        const std::size_t count = std::min(batch, records.size() - first);
        if (const int added = addRecords(sort, joined.data() + first * recordLength, count); added != 0) {
            return {"addRecords " + std::to_string(added)};
        }
    }
    if (const int finished = finishRecords(sort); finished != 0) {
        return {"finishRecords " + std::to_string(finished)};
    }
    std::vector<std::string> sorted;
    std::string into(batch * recordLength, '\0');
    for (;;) {
        std::size_t count = 0;
        if (const int next = nextSortedRecords(sort, into.data(), batch, count); next != 0) {
            return {"nextSortedRecords " + std::to_string(next)};
        }
        if (count == 0) break;
        for (std::size_t i = 0; i < count; ++i) sorted.emplace_back(into.data() + i * recordLength, recordLength);
    }
    return sorted;
}

// Records of `length` bytes whose bytes before `split` are drawn from
// `early` and the rest from `late`, but for the last 8, which hold the
// record's place in the input so that the order of equal keys shows; with a
// `numberAt` (from 0), 6 bytes there hold a number from a few that repeat
// under other spellings.
std::vector<std::string> drawnRecords(std::uint32_t count, std::uint16_t length, std::uint32_t split,
                                      const std::string& early, const std::string& late, std::size_t numberAt,
                                      std::uint32_t seed) {
    static const char* const numbers[] = {"  -1.5", "   2.5", "  2.50", "    10", "     9", "    -0", "     0",
                                          "      ", " 1e300", "-0.001"};
    std::vector<std::string> records;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string record(length, ' ');
        for (std::size_t j = 0; j + 8 < length; ++j) {
            seed = seed * 1103515245u + 12345u;
            const std::string& from = j < split ? early : late;
            record[j] = from[(seed >> 16) % from.size()];
        }
        if (numberAt != 0) {
            seed = seed * 1103515245u + 12345u;
            record.replace(numberAt, 6, numbers[(seed >> 16) % std::size(numbers)]);
        }
        std::string place = std::to_string(i);
        record.replace(length - 8u, 8, std::string(8 - place.size(), '0') + place);
        records.push_back(record);
    }
    return records;
}

// Every record of a table file, deletion flag first, in file order.
std::vector<std::string> tableRecords(const std::string& path) {
    std::vector<std::string> records;
    TableFile table;
    table.fileName = path;
    if (openTable(table) != TableStatus::ok) {
        return records;
    }
    for (std::uint32_t n = 1; n <= table.header.recordCount; ++n) {
        if (readRecord(table, n) != TableStatus::ok) {
            break;
        }
        records.emplace_back(table.record.begin(), table.record.end());
    }
    EXPECT_EQ(closeTable(table, LocalClock()), TableStatus::ok);
    return records;
}

const std::vector<FieldSpec> nameCityFields = {{"NAME", 'C', 10}, {"AGE", 'N', 3}, {"CITY", 'C', 5}};

}  // namespace

TEST(CompareByKeys, TextWithoutRegardToCase) {
    const std::vector<SortKey> firstThree = {{1, 3, 'a'}};
    const std::vector<SortKey> twoKeys = {{3, 2, 'a'}, {1, 2, 'a'}};
    struct Case {
        const char* what;
        std::vector<SortKey> keys;
        std::string a, b;
        int result;
    } cases[] = {
        {"lower equals upper", firstThree, "abc", "ABC", 0},
        {"mixed case", firstThree, "aBc", "AbC", 0},
        {"first difference decides", firstThree, "abd", "ABC", 1},
        {"bytes after the key are not looked at", firstThree, "abcz", "ABCa", 0},
        {"blank before letters", firstThree, "a c", "aac", -1},
        {"second key decides", twoKeys, "zzaa", "aaAA", 1},
        {"first key decides", twoKeys, "zzab", "aaac", -1},
        {"a NUL in both ends the key", firstThree, std::string("a\0x", 3), std::string("A\0y", 3), 0},
        {"NUL before a blank", firstThree, std::string("a\0", 3), "a  ", -1},
        // Letters fold to upper case: '[' (0x5B) follows 'a' (as 'A', 0x41).
        {"bracket after a letter", firstThree, "[", "a", 1},
        {"accented bytes are unsigned", firstThree, "\x80", "z", 1},
        {"live before deleted", {{1, 4, 'a'}}, " zzz", "*aaa", -1},
        // Numbers shown from binary fields compare by value, not by their text.
        {"by value: negative first", {{1, 6, 'a', true}}, "   -42", "     3", -1},
        {"by value: more digits", {{1, 6, 'a', true}}, "    10", "     9", 1},
        {"by value: equal numbers", {{1, 6, 'a', true}}, "  2.50", "   2.5", 0},
        {"descending turns the order round", {{1, 3, 'd'}}, "abd", "ABC", -1},
        {"descending: equal stays equal", {{1, 3, 'd'}}, "abc", "ABC", 0},
        {"descending: a NUL still ends the key", {{1, 3, 'd'}}, std::string("a\0", 3), "a  ", 1},
        {"descending by value", {{1, 6, 'd', true}}, "   -42", "     3", 1},
        {"descending second key decides", {{3, 2, 'a'}, {1, 2, 'd'}}, "aaxx", "zzXX", 1},
    };
    for (const Case& c : cases) {
        std::string a = c.a, b = c.b;
        a.resize(8, ' ');
        b.resize(8, ' ');
        EXPECT_EQ(sign(compareByKeys(c.keys, a.data(), b.data())), c.result) << c.what;
        EXPECT_EQ(sign(compareByKeys(c.keys, b.data(), a.data())), -c.result) << c.what << " (swapped)";
    }
}

TEST(SortKeysForFields, IntegerFieldsSortByValue) {
    // A Visual FoxPro table: ID an integer (shown as text), NAME characters.
    std::string bytes(32, '\0');
    bytes[0] = 0x30;
    bytes[1] = 124;
    bytes[2] = 5;
    bytes[3] = 6;
    for (const auto& [name, type, length] : {std::tuple{"ID", 'I', 4}, std::tuple{"NAME", 'C', 3}}) {
        std::string d(32, '\0');
        d.replace(0, std::strlen(name), name);
        d[11] = type;
        d[16] = static_cast<char>(length);
        bytes += d;
    }
    bytes += '\x0D';
    bytes += std::string(263, '\0');
    const auto put = [&bytes](std::size_t at, std::size_t value, int count) {
        for (int i = 0; i < count; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    };
    put(8, bytes.size(), 2);
    put(10, 8, 2);  // record length
    put(4, 2, 4);   // records
    bytes += std::string(" \x03\0\0\0one", 8) + std::string(" \xFE\xFF\xFF\xFF", 5) + "neg\x1A";  // 3, then -2
    TempDir dir;
    writeBytes(dir.file("IDS.DBF"), bytes);
    TableFile table;
    table.fileName = dir.file("IDS.DBF");
    ASSERT_EQ(openTable(table), TableStatus::ok);
    const std::vector<SortKey> keys = sortKeysForFields(table, {0});
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_TRUE(keys[0].byValue);
    std::string three(table.header.recordLength, ' ');
    std::string negative(table.header.recordLength, ' ');
    ASSERT_EQ(readRecord(table, 1), TableStatus::ok);
    three.assign(table.record.begin(), table.record.end());
    ASSERT_EQ(readRecord(table, 2), TableStatus::ok);
    negative.assign(table.record.begin(), table.record.end());
    EXPECT_LT(compareByKeys(keys, negative.data(), three.data()), 0);  // as text "-2" would follow " 3"
    EXPECT_FALSE(sortKeysForFields(table, {1})[0].byValue);
    EXPECT_EQ(closeTable(table, LocalClock()), TableStatus::ok);
}

TEST(SortKeysForFields, FieldPlacesInChosenOrder) {
    OpenedTable opened(nameCityFields, {" A          1B    "});
    ASSERT_EQ(opened.status, TableStatus::ok);
    struct Case {
        std::vector<std::int16_t> fields;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> keys;  // offset, length
    } cases[] = {
        {{}, {{1, 19}}},  // the whole record, deletion flag first
        {{0}, {{2, 10}}},
        {{2, 0}, {{15, 5}, {2, 10}}},
        {{1}, {{12, 3}}},
        {{7, -1}, {{1, 19}}},  // no field of the table
    };
    for (const Case& c : cases) {
        std::vector<SortKey> keys = sortKeysForFields(opened.table, c.fields);
        ASSERT_EQ(keys.size(), c.keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].offset, c.keys[i].first) << i;
            EXPECT_EQ(keys[i].length, c.keys[i].second) << i;
            EXPECT_EQ(keys[i].order, 'a');
        }
    }
}

// Runs, merge passes and buffers as the work area dictates, and every record
// out in the order of a stable sort, while no work file shows in the folder.
TEST(SortEngine, RunsAndMergePasses) {
    struct Case {
        const char* what;
        std::uint32_t count;
        std::uint16_t length;
        std::size_t area;
        std::uint32_t capacity;  // c
        std::uint64_t runsWritten;
        std::uint32_t passes;
        std::uint64_t mergeRuns;
        std::uint64_t buffer;  // b
        std::uint32_t workFiles;
    } cases[] = {
        {"no records", 0, 20, 50000, 2083, 0, 0, 0, 0, 0},
        {"3 records in memory", 3, 20, 50000, 2083, 0, 0, 0, 0, 0},
        {"exactly c records stay in memory", 480, 100, 50000, 480, 0, 0, 0, 0, 0},
        {"c + 1 records", 481, 100, 50000, 480, 2, 0, 2, 249, 1},
        {"exactly 2 x c records", 960, 100, 50000, 480, 2, 0, 2, 249, 1},
        {"2 x c + 1 records", 961, 100, 50000, 480, 3, 0, 3, 166, 1},
        // Records too short for key prefixes beside the area.
        {"20-byte records", 5000, 20, 50000, 2083, 3, 0, 3, 832, 1},
        // 51 runs leave buffers of 1 record: one pass makes 26 runs of 198.
        {"500-byte records, 5000 of them", 5000, 500, 50000, 99, 51, 1, 26, 3, 2},
        // 103 runs -> 52 -> 26 -> 13, buffers of 3.
        {"three merge passes", 5000, 1000, 50000, 49, 103, 3, 13, 3, 2},
        // An area too small for 4 records grows to 4 x (50 + 8) bytes: c = 4.
        {"area below 4 records", 20, 50, 100, 4, 5, 2, 2, 2, 2},
        {"record longer than the area", 9, 60000, 50000, 4, 3, 1, 2, 2, 2},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> records = generatedRecords(c.count, c.length, c.count + c.length);
        const std::vector<SortKey> keys = {{2, 3, 'a'}};
        EngineResult result = runEngine(records, c.length, keys, c.area, dir.path());
        ASSERT_EQ(result.begin, 0) << c.what;
        ASSERT_EQ(result.add, 0) << c.what;
        ASSERT_EQ(result.finish, 0) << c.what;
        EXPECT_EQ(result.next, 0) << c.what;
        EXPECT_EQ(result.statistics.records, c.count) << c.what;
        EXPECT_EQ(result.statistics.runCapacity, c.capacity) << c.what;
        EXPECT_EQ(result.statistics.runsWritten, c.runsWritten) << c.what;
        EXPECT_EQ(result.statistics.mergePasses, c.passes) << c.what;
        EXPECT_EQ(result.statistics.mergeRuns, c.mergeRuns) << c.what;
        EXPECT_EQ(result.statistics.bufferRecords, c.buffer) << c.what;
        EXPECT_EQ(result.statistics.workFilesMade, c.workFiles) << c.what;
        EXPECT_TRUE(result.namesAfterFinish.empty()) << c.what;
        EXPECT_TRUE(folderNames(dir.path()).empty()) << c.what;
        EXPECT_TRUE(result.sorted == stableSorted(records, keys)) << c.what;
    }
}

TEST(SortEngine, OrderOfRecords) {
    const std::vector<SortKey> wholeRecord = {{1, 5, 'a'}};
    const std::vector<SortKey> keyField = {{2, 3, 'a'}};
    struct Case {
        const char* what;
        std::vector<SortKey> keys;
        std::vector<std::string> records;
        std::vector<std::string> sorted;
    } cases[] = {
        {"whole record: live before deleted",
         wholeRecord,
         {"*AAA1", " ZZZ2", " aaa3", "*aaa4", " AAA5"},
         {" aaa3", " AAA5", " ZZZ2", "*AAA1", "*aaa4"}},
        {"keys without regard to case", keyField, {" abd1", " ABC2", " abc3", " Abc4"}, {" ABC2", " abc3", " Abc4", " abd1"}},
        {"equal keys keep table order", keyField, {" bbb1", "*aaa2", " bbb3", " aaa4", " bbb5"},
         {"*aaa2", " aaa4", " bbb1", " bbb3", " bbb5"}},
        {"deletion flag is no key of a field", keyField, {"*abc1", " abc2"}, {"*abc1", " abc2"}},
        {"a NUL in both ends the key",
         {{2, 4, 'a'}},
         {" ab c", std::string(" ab\0x", 5), std::string(" AB\0a", 5)},
         {std::string(" ab\0x", 5), std::string(" AB\0a", 5), " ab c"}},
        {"keys differing after 8 bytes",
         {{2, 11, 'a'}},
         {" abcdefgh1xx", " ABCDEFGH0yy", " abcdefgh1aa"},
         {" ABCDEFGH0yy", " abcdefgh1aa", " abcdefgh1xx"}},
        {"short key", {{3, 1, 'a'}}, {" zb", " ac", " Ba", " aB"}, {" Ba", " zb", " aB", " ac"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::uint16_t length = static_cast<std::uint16_t>(c.records.front().size());
        EngineResult result = runEngine(c.records, length, c.keys, smallWorkAreaBytes, dir.path());
        EXPECT_EQ(result.sorted, c.sorted) << c.what;
        // Records long enough for the engine to sort by key prefixes first.
        auto padded = [](std::vector<std::string> records) {
            for (std::string& record : records) record.resize(40, '.');
            return records;
        };
        result = runEngine(padded(c.records), 40, c.keys, smallWorkAreaBytes, dir.path());
        EXPECT_EQ(result.sorted, padded(c.sorted)) << c.what << " (40-byte records)";
    }
}

// Whatever shape the keys take, the engine gives the order of a plain stable
// sort by compareByKeys: in memory and through work files and merge passes,
// record by record and in batches. Records of 28 bytes or more go through the
// engine's key entries and radix sort; shorter ones through its comparison
// sort.
TEST(SortEngine, OrderOfAStableSortForEveryShapeOfKey) {
    std::string everyByte;
    for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);
    const std::string awkward("\0aA[zZ\x80\xFF *", 11);
    struct Case {
        const char* what;
        std::uint32_t count;
        std::uint16_t length;
        std::vector<SortKey> keys;
        std::uint32_t split;  // bytes before it drawn from early, the rest from late
        std::string early, late;
        std::size_t numberAt = 0;
    } cases[] = {
        {"one record", 1, 40, {{2, 20, 'a'}}, 40, "abc", ""},
        {"two records", 2, 40, {{2, 20, 'a'}}, 40, "aA", ""},
        {"many equal prefixes", 3000, 40, {{2, 20, 'a'}}, 14, "aA", "abAB"},
        {"all keys equal but for case", 3000, 40, {{2, 20, 'a'}}, 40, "aA", ""},
        {"all keys equal, 120 bytes long", 500, 150, {{2, 120, 'a'}}, 150, "bB", ""},
        {"keys of 120 bytes differing near their end", 1500, 150, {{2, 120, 'a'}}, 115, "aA", "ab"},
        {"key of 1 byte", 3000, 40, {{5, 1, 'a'}}, 40, "abcAB", ""},
        {"key of 3 bytes", 3000, 40, {{2, 3, 'a'}}, 40, "abcAB", ""},
        {"every byte value", 3000, 40, {{1, 30, 'a'}}, 40, everyByte, ""},
        {"every byte value in the first 4 bytes", 3000, 40, {{1, 30, 'a'}}, 4, everyByte, "aA"},
        {"NULs, high bytes, brackets", 3000, 40, {{1, 12, 'a'}}, 40, awkward, ""},
        {"descending", 3000, 40, {{2, 20, 'd'}}, 40, awkward, ""},
        {"descending, many equal prefixes", 3000, 40, {{2, 20, 'd'}}, 14, "aA", "abAB"},
        {"whole record", 3000, 30, {{1, 30, 'a'}}, 30, "ab *", ""},
        {"several keys", 3000, 48, {{5, 1, 'a'}, {20, 6, 'a', true}, {2, 10, 'd'}}, 40, "abAB\0", "", 19},
        {"numbers first, descending", 3000, 48, {{20, 6, 'd', true}, {2, 3, 'a'}}, 40, "abAB", "", 19},
        {"overlapping keys", 3000, 40, {{2, 10, 'a'}, {4, 3, 'd'}, {2, 2, 'a'}}, 40, "abAB", ""},
        {"short records", 3000, 20, {{2, 10, 'a'}}, 5, awkward, "aA"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> records =
            drawnRecords(c.count, c.length, c.split, c.early, c.late, c.numberAt, c.count + c.length);
        const std::vector<std::string> expected = stableSorted(records, c.keys);
        // A large area keeps everything in memory; a small one needs runs on
        // disk, and for the long records merge passes.
        for (const std::size_t area : {std::size_t{1} << 20, std::size_t{3000}}) {
            TempDir dir;
            const std::string what = std::string(c.what) + ", area " + std::to_string(area);
            const EngineResult result = runEngine(records, c.length, c.keys, area, dir.path());
            EXPECT_TRUE(result.sorted == expected) << what;
            EXPECT_TRUE(runEngineInBatches(records, c.length, c.keys, area, dir.path(), 77) == expected) << what;
            EXPECT_TRUE(folderNames(dir.path()).empty()) << what;
        }
    }
}

// The records whose flag byte is 0x7F (which once stood for the end of a run)
// are ordinary records: none is lost in a merge.
TEST(SortEngine, FlagByte7FIsAnOrdinaryRecord) {
    TempDir dir;
    std::vector<std::string> records = generatedRecords(300, 12, 7);
    for (std::size_t i = 0; i < records.size(); i += 7) {
        records[i][0] = '\x7F';
    }
    const std::vector<SortKey> wholeRecord = {{1, 12, 'a'}};
    EngineResult result = runEngine(records, 12, wholeRecord, 200, dir.path());
    ASSERT_GT(result.statistics.mergeRuns, 1u);
    EXPECT_TRUE(result.sorted == stableSorted(records, wholeRecord));
}

TEST(SortEngine, WorkFileThatCannotBeMade) {
    TempDir dir;
    std::vector<std::string> records = generatedRecords(100, 20, 1);
    EngineResult result = runEngine(records, 20, {{2, 3, 'a'}}, 0, dir.file("NOWHERE"));
    EXPECT_EQ(result.begin, 0);
    EXPECT_EQ(result.add, 1);
    // Everything in memory needs no work file.
    result = runEngine(std::vector<std::string>(records.begin(), records.begin() + 3), 20, {{2, 3, 'a'}}, 50000,
                       dir.file("NOWHERE"));
    EXPECT_EQ(result.finish, 0);
    EXPECT_EQ(result.sorted.size(), 3u);
}

TEST(SortEngine, UnnamedWorkFiles) {
    struct Case {
        const char* what;
        int (*open)(const std::string&);
    } cases[] = {{"O_TMPFILE", openWorkFile}, {"named and removed", openUnlinkedWorkFile}};
    for (const Case& c : cases) {
        TempDir dir;
        int fd = c.open(dir.path());
        ASSERT_GE(fd, 0) << c.what;
        EXPECT_TRUE(folderNames(dir.path()).empty()) << c.what;
        EXPECT_EQ(::pwrite(fd, "records", 7, 100), 7) << c.what;
        char back[8] = {};
        EXPECT_EQ(::pread(fd, back, 7, 100), 7) << c.what;
        EXPECT_STREQ(back, "records") << c.what;
        ::close(fd);
        EXPECT_TRUE(folderNames(dir.path()).empty()) << c.what;
        EXPECT_EQ(c.open(dir.file("NOWHERE")), -1) << c.what;
    }
}

TEST(SortBlockIntoTable, ThreeRecordsByOneField) {
    OpenedTable opened(nameCityFields, {" smith      42Rome ", " Adams      31Oslo ", "*jones       7Bonn "});
    ASSERT_EQ(opened.status, TableStatus::ok);
    const std::string path = opened.dir.file("SORTED.DBF");
    SortStatistics statistics;
    ASSERT_EQ(sortBlockIntoTable(opened.table, opened.cache,
                                 {.blockEnd = 2, .keys = sortKeysForFields(opened.table, {0}), .newName = path,
                                  .workAreaBytes = smallWorkAreaBytes, .statistics = &statistics},
                                 july15),
              0);
    EXPECT_EQ(statistics.workFilesMade, 0u);
    EXPECT_EQ(tableRecords(path),
              (std::vector<std::string>{" Adams      31Oslo ", "*jones       7Bonn ", " smith      42Rome "}));
    std::string bytes = readBytes(path);
    ASSERT_EQ(bytes.size(), 32u + 3 * 32 + 1 + 3 * 19 + 1);
    EXPECT_EQ(bytes[1], 124);
    EXPECT_EQ(bytes[2], 7);
    EXPECT_EQ(bytes[3], 15);
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_EQ(folderNames(opened.dir.path()), (std::vector<std::string>{"SORTED.DBF", "SOURCE.DBF"}));
}

// 5000 records of 500 bytes in a 50000-byte area: 51 runs, a merge pass
// through the second work file, and nothing but the new table left behind.
TEST(SortBlockIntoTable, MergePassLeavesNothingBehind) {
    std::vector<FieldSpec> fields = {{"KEY", 'C', 3}, {"PLACE", 'C', 8}};
    for (int i = 0; i < 2; ++i) {
        fields.push_back({i == 0 ? "FILL1" : "FILL2", 'C', 244});
    }
    std::vector<std::string> records = generatedRecords(5000, 500, 99);
    OpenedTable opened(fields, records);
    ASSERT_EQ(opened.status, TableStatus::ok);
    ASSERT_EQ(opened.table.header.recordLength, 500);
    const std::string path = opened.dir.file("SORTED.DBF");
    SortStatistics statistics;
    ASSERT_EQ(sortBlockIntoTable(opened.table, opened.cache,
                                 {.blockEnd = 4999, .keys = sortKeysForFields(opened.table, {0}), .newName = path,
                                  .workAreaBytes = smallWorkAreaBytes, .statistics = &statistics},
                                 july15),
              0);
    EXPECT_EQ(statistics.runCapacity, 99u);
    EXPECT_EQ(statistics.runsWritten, 51u);
    EXPECT_EQ(statistics.mergePasses, 1u);
    EXPECT_EQ(statistics.workFilesMade, 2u);
    EXPECT_EQ(folderNames(opened.dir.path()), (std::vector<std::string>{"SORTED.DBF", "SOURCE.DBF"}));
    EXPECT_TRUE(tableRecords(path) == stableSorted(records, {{2, 3, 'a'}}));
}

TEST(SortBlockIntoTable, ReadBackByDbfreadInOrder) {
    if (!filestest::haveDbfread()) {
        GTEST_SKIP() << "python3-dbfread is not installed";
    }
    std::vector<std::string> records;
    for (int i = 0; i < 1000; ++i) {
        char record[32];
        // Names in descending order, every third one deleted, ages repeating.
        std::snprintf(record, sizeof record, "%cN%05d    %3d%-5s", i % 3 == 0 ? '*' : ' ', 1000 - i, i % 7,
                      i % 2 ? "Rome" : "Oslo");
        records.push_back(record);
    }
    OpenedTable opened(nameCityFields, records);
    ASSERT_EQ(opened.status, TableStatus::ok);
    struct Case {
        const char* what;
        std::vector<std::int16_t> fields;
        const char* field;  // the field dbfread prints
        std::string expected;
    } cases[] = {
        {"by name", {0}, "NAME", ""},
        {"by age, then name", {1, 0}, "NAME", ""},
        {"by city, age keeps table order", {2}, "AGE", ""},
    };
    for (Case& c : cases) {
        // The live records that a stable sort gives, as dbfread shows the field.
        std::vector<std::string> sorted = stableSorted(records, sortKeysForFields(opened.table, c.fields));
        for (const std::string& record : sorted) {
            if (record[0] == '*') continue;
            if (std::string(c.field) == "NAME") {
                c.expected += record.substr(1, 6) + "\n";
            } else {
                c.expected += std::to_string(std::stoi(record.substr(11, 3))) + "\n";
            }
        }
        const std::string path = opened.dir.file("SORTED.DBF");
        ASSERT_EQ(sortBlockIntoTable(opened.table, opened.cache,
                                     {.blockEnd = 999, .keys = sortKeysForFields(opened.table, c.fields),
                                      .newName = path, .workAreaBytes = 2000, .placement = {Placement::replace}},
                                     july15),
                  0)
            << c.what;
        std::string output;
        ASSERT_TRUE(filestest::dbfreadValues(path, c.field, output)) << c.what << "\n" << output;
        EXPECT_EQ(output, c.expected) << c.what;
    }
}

TEST(SortBlockIntoTable, BlockBeyondRecord32768) {
    std::vector<std::string> records;
    for (int i = 1; i <= 33000; ++i) {
        char record[32];
        std::snprintf(record, sizeof record, " N%09d%3d%-5s", 40000 - i, i % 1000, "x");
        records.push_back(record);
    }
    OpenedTable opened(nameCityFields, records);
    ASSERT_EQ(opened.status, TableStatus::ok);
    const std::string path = opened.dir.file("SORTED.DBF");
    // Records 32768 to 33000, whose names fall as the records rise.
    ASSERT_EQ(sortBlockIntoTable(opened.table, opened.cache,
                                 {.blockBegin = 32767, .blockEnd = 32999, .keys = sortKeysForFields(opened.table, {0}),
                                  .newName = path, .workAreaBytes = smallWorkAreaBytes},
                                 july15),
              0);
    std::vector<std::string> sorted = tableRecords(path);
    ASSERT_EQ(sorted.size(), 233u);
    EXPECT_EQ(sorted.front(), records[32999]);
    EXPECT_EQ(sorted.back(), records[32767]);
}

TEST(SortBlockIntoTable, FailuresLeaveNothingBehind) {
    const std::vector<SortKey> byName = {{2, 10, 'a'}};
    struct Case {
        const char* what;
        std::uint32_t count;       // records of the source, all in the block
        std::uint32_t blockEnd;    // index of the block's last record
        const char* name;          // of the new table; "" for the source itself
        std::size_t area;
        int code;
    } cases[] = {
        // All in memory: no work file is needed, the table cannot be created.
        {"folder missing, all in memory", 3, 2, "NOWHERE/SORTED.DBF", 50000, 29},
        // Runs to write: the new table is refused before any is written.
        {"folder missing, runs to write", 300, 299, "NOWHERE/SORTED.DBF", 500, 29},
        {"the source itself", 300, 299, "", 500, 29},
        {"block past the end", 3, 5, "SORTED.DBF", 50000, 7},
    };
    for (const Case& c : cases) {
        std::vector<std::string> records;
        for (std::uint32_t i = 0; i < c.count; ++i) {
            char record[32];
            std::snprintf(record, sizeof record, " N%09u%3u%-5s", c.count - i, i % 1000, "x");
            records.push_back(record);
        }
        OpenedTable opened(nameCityFields, records);
        ASSERT_EQ(opened.status, TableStatus::ok);
        const std::string sourceBytes = readBytes(opened.table.path);
        std::string name = *c.name ? opened.dir.file(c.name) : opened.table.path;
        EXPECT_EQ(sortBlockIntoTable(opened.table, opened.cache,
                                     {.blockEnd = c.blockEnd, .keys = byName, .newName = name, .workAreaBytes = c.area},
                                     july15), c.code)
            << c.what;
        EXPECT_EQ(folderNames(opened.dir.path()), std::vector<std::string>{"SOURCE.DBF"}) << c.what;
        EXPECT_EQ(readBytes(opened.table.path), sourceBytes) << c.what;
    }
    TableFile closed;
    RecordCache cache;
    TempDir dir;
    EXPECT_EQ(sortBlockIntoTable(closed, cache,
                                 {.keys = byName, .newName = dir.file("SORTED.DBF"), .workAreaBytes = 50000}, july15), 7);
    EXPECT_TRUE(folderNames(dir.path()).empty());
}

// A sort that replaces a table and is stopped while writing, by a full disk
// or by a kill, leaves the old table as it was and nothing else.
TEST(SortBlockIntoTable, FullDiskOrKillLeavesTheOldTable) {
    std::vector<std::string> records;
    for (int i = 0; i < 200; ++i) {
        char record[32];
        std::snprintf(record, sizeof record, " N%09d%3d%-5s", 200 - i, i, "x");
        records.push_back(record);
    }
    OpenedTable opened(nameCityFields, records);
    ASSERT_EQ(opened.status, TableStatus::ok);
    const std::string path = opened.dir.file("SORTED.DBF");
    const std::vector<std::string> both = {"SORTED.DBF", "SOURCE.DBF"};
    const SortRequest byNameReplacing{.blockEnd = 199,
                                      .keys = {{2, 10, 'a'}},
                                      .newName = path,
                                      .workAreaBytes = 50000,
                                      .placement = {Placement::replace, Placement::replace}};
    for (const bool killed : {false, true}) {
        for (const bool existed : {false, true}) {
            if (existed) {
                writeBytes(path, "the old table");
            } else {
                std::filesystem::remove(path);
            }
            // Room for the header and a few records only.
            if (killed) {
                // The write past the limit kills the process (SIGXFSZ).
                const pid_t child = fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    std::signal(SIGXFSZ, SIG_DFL);
                    rlimit limit{};
                    getrlimit(RLIMIT_FSIZE, &limit);
                    limit.rlim_cur = 1000;
                    setrlimit(RLIMIT_FSIZE, &limit);
                    _exit(sortBlockIntoTable(opened.table, opened.cache, byNameReplacing, july15));
                }
                int status = 0;
                ASSERT_EQ(waitpid(child, &status, 0), child);
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
            } else {
                tabletest::FileSizeLimit limit(1000);
                EXPECT_EQ(sortBlockIntoTable(opened.table, opened.cache, byNameReplacing, july15),
                          6);
            }
            if (existed) {
                EXPECT_EQ(readBytes(path), "the old table") << killed;
                EXPECT_EQ(folderNames(opened.dir.path()), both) << killed;
            } else {
                EXPECT_EQ(folderNames(opened.dir.path()), std::vector<std::string>{"SOURCE.DBF"}) << killed;
            }
        }
    }
    // With room the sorted table takes the name whole.
    ASSERT_EQ(sortBlockIntoTable(opened.table, opened.cache, byNameReplacing, july15),
              0);
    EXPECT_EQ(tabletest::get32(readBytes(path), 4), 200u);
    EXPECT_EQ(folderNames(opened.dir.path()), both);
}
