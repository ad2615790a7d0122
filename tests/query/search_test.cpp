/*
 * Checks the record search against small tables that OpenTable builds from field specs and record
 * strings, each record being a flag byte followed by its fields. recordMatches tests one record
 * buffer, and searchKey and searchFieldItems prepare the key and the choice of field. walkCanStart
 * decides whether a walk may begin. findRecord walks indexes from a start up to an exclusive end
 * and reports a SearchOutcome whose status and index the tests read, with searchErrorCode mapping
 * it to an error. Field 0, or a field the table lacks, means the whole record after the flag.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "query/search.h"
#include "query_test_support.h"

using querytest::CountingInterrupt;
using querytest::OpenTable;

namespace {

// Two fields of three characters: the record's bytes after its flag are AAABBB.
const std::vector<tabletest::FieldSpec> twoFields = {{"FIRST", 'C', 3}, {"SECOND", 'C', 3}};

// Records of one 8-character field: " R<n>" for every record, and the key
// text in those listed.
std::vector<std::string> numberedRecords(std::uint32_t count, const std::vector<std::uint32_t>& withKey,
                                         const char* key = "KEY") {
    // Builds nine-byte records, the flag and one 8-byte field, which is the shape numberField
    // describes.
    std::vector<std::string> records;
    for (std::uint32_t i = 0; i < count; ++i) {
        char text[16];
        // The format gives a blank flag, then R and the number left-justified in seven columns, so
        // record 12 is " R12     "; the 16-byte buffer holds every count used here.
        std::snprintf(text, sizeof text, " R%-7u", i);
        records.emplace_back(text);
    }
    // The key overwrites from byte 5 on, so record 2 becomes " R2  KEY ". With five-digit numbers
    // it covers the last two digits, so record 39999 reads " R399KEY ".
    for (std::uint32_t i : withKey) records[i].replace(5, std::string(key).size(), key);
    return records;
}

// Nine-byte records: the flag plus one 8-character field, matching what numberedRecords produces.
const std::vector<tabletest::FieldSpec> numberField = {{"TEXT", 'C', 8}};

}  // namespace

// Field 1 is bytes 1-3 of the record, field 2 is bytes 4-6, and field 0 spans both, which is why
// CD matches only there.
TEST(RecordMatches, Table) {
    OpenTable t(twoFields, {});
    struct Case {
        const char* record;  // flag and both fields
        const char* key;
        int field;
        bool matches;
    } cases[] = {
        {" abcdef", "CD", 0, true},   // across the border of the two fields
        {" abcdef", "cd", 0, true},
        {" abcdef", "CD", 1, false},
        {" abcdef", "CD", 2, false},
        {" abcdef", "ABC", 1, true},
        {" abcdef", "DEF", 2, true},
        {" ABCDEF", "abcdef", 0, true},
        {" ABCDEF", "abcdefg", 0, false},
        {" abcdef", "CD", 3, true},   // no field 3: the whole record
        {"*ABCDEF", "*AB", 0, false}, // the deletion flag is not searched
        {"*ABCDEF", "AB", 0, true},   // deleted records are searched
        {" {x    ", "[X", 0, false},  // only letters change case
        {" `A    ", "@A", 0, false},
        {" \x81", "\x9A", 0, true},   // ü and Ü of code page 437 are a letter's two cases
        {" \x9A", "\x81", 0, true},
        {" \xE1", "\xC1", 0, false},
        {" \xE1", "\xE1", 0, true},
        {" a b   ", "A B", 0, true},
    };
    for (const auto& c : cases) {
        std::string record(c.record);
        // Short case strings are padded with blanks to the table's seven-byte record length, since
        // recordMatches reads a whole record.
        record.resize(t.table.header.recordLength, ' ');
        EXPECT_EQ(recordMatches(t.table, record.data(), c.key, c.field), c.matches)
            << '"' << c.record << "\" key \"" << c.key << "\" field " << c.field;
    }
}

TEST(SearchKey, TrailingBlanksGoLettersUpper) {
    // Trailing blanks are cut and leading ones kept; a key of blanks only becomes empty.
    EXPECT_EQ(searchKey("ab c  "), "AB C");
    EXPECT_EQ(searchKey("  x1"), "  X1");
    EXPECT_EQ(searchKey("    "), "");
    OpenTable t(twoFields, {});
    // The items begin with the whole-record entry, so each field's item index equals the field
    // number that findRecord and recordMatches take.
    EXPECT_EQ(searchFieldItems(t.table), (std::vector<std::string>{"=ALL=", "FIRST", "SECOND"}));
}

// By these cases a walk always starts on an empty table and never on a one-record table. Otherwise
// it starts unless the position equals the record count.
TEST(WalkCanStart, Table) {
    struct Case {
        std::int32_t position;
        std::uint32_t recordCount;
        bool starts;
    } cases[] = {
        {-1, 0, true},    // empty table: prompt, then "No such key"
        {-1, 1, false},   // one record: ends at once
        {-1, 2, true},
        {1, 1, false},    // search next on the only record
        {9, 10, true},
        {10, 10, false},  // search next on the last record
        {0, 0, true},
        {40000, 40001, true},
        {40001, 40001, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(walkCanStart(c.position, c.recordCount), c.starts) << c.position << " of " << c.recordCount;
    }
}

TEST(FindRecord, StartsAfterTheCurrentRecordAndNeverWraps) {
    // Records 2, 4 and 7 (by index) hold KEY. from is the current record's number, so the walk
    // begins at index from, the record after the current one.
    OpenTable t(numberField, numberedRecords(10, {2, 4, 7}));
    struct Case {
        std::uint32_t from;  // the current record's number
        const char* key;
        SearchStatus status;
        std::uint32_t index;
    } cases[] = {
        {0, "KEY", SearchStatus::found, 2},
        {2, "KEY", SearchStatus::found, 2},
        {3, "key", SearchStatus::found, 4},
        {5, "KEY", SearchStatus::found, 7},  // cursor on record 5 (index 4, which matches)
        {8, "KEY", SearchStatus::notFound, 10},
        {9, "R9", SearchStatus::found, 9},
        {10, "R9", SearchStatus::notFound, 10},
        {0, "R9", SearchStatus::found, 9},
        {0, "nothing", SearchStatus::notFound, 10},
    };
    for (const auto& c : cases) {
        Interrupt never;
        const SearchOutcome outcome =
            findRecord(t.table, t.cache, {.from = c.from, .to = 10, .text = c.key, .field = 0}, never);
        EXPECT_EQ(outcome.status, c.status) << c.from << ' ' << c.key;
        EXPECT_EQ(outcome.index, c.index) << c.from << ' ' << c.key;
        // A found record is left in the table's record buffer, so field 1 read back equals that
        // record's text without its flag.
        if (c.status == SearchStatus::found) {
            std::string text;
            getField(t.table, 1, text);
            EXPECT_EQ(text, numberedRecords(10, {2, 4, 7})[c.index].substr(1)) << "record buffer";
        }
    }
}

TEST(FindRecord, MatchAtEveryPlaceOfTheRuns) {
    // Runs hold 128 records; every kernel, through the mapping and through reads.
    for (std::uint32_t at : {0u, 1u, 111u, 112u, 127u, 128u, 129u, 239u, 240u, 255u, 256u, 257u, 299u}) {
        // Only record at holds KEY. The positions include the first and last of 300 records and
        // those on either side of indexes 128 and 256.
        OpenTable t(numberField, numberedRecords(300, {at}));
        for (ScanKernel kernel : availableScanKernels()) {
            for (RunSource source : {RunSource::mapped, RunSource::read}) {
                // Builds the request positionally so that each kernel and each run source is
                // forced; to is 300, the record count.
                const auto request = [&](std::uint32_t from, const char* text, int field) {
                    return SearchRequest{from, 300, text, field, kernel, source};
                };
                const std::string where = std::to_string(at) + " kernel " + std::to_string(static_cast<int>(kernel)) +
                                          " source " + std::to_string(static_cast<int>(source));
                Interrupt never;
                // From 0 the walk finds at. From at + 1 it starts just past the only match and
                // finds nothing. From at on field 1 it starts on at itself, so the match is found
                // again.
                SearchOutcome outcome = findRecord(t.table, t.cache, request(0, "key", 0), never);
                EXPECT_EQ(outcome.status, SearchStatus::found) << where;
                EXPECT_EQ(outcome.index, at) << where;
                outcome = findRecord(t.table, t.cache, request(at + 1, "key", 0), never);
                EXPECT_EQ(outcome.status, SearchStatus::notFound) << where;
                outcome = findRecord(t.table, t.cache, request(at, "KEY", 1), never);
                EXPECT_EQ(outcome.status, SearchStatus::found) << where;
                EXPECT_EQ(outcome.index, at) << where;
            }
        }
    }
}

TEST(FindRecord, ReadsThroughTheCacheOnlyTheRecordFound) {
    // The walk reads the file itself: the block the window shows stays, and
    // only a found record is fetched through the cache.
    OpenTable t(numberField, numberedRecords(1000, {700}), {.cache = true});
    for (RunSource source : {RunSource::mapped, RunSource::read}) {
        Interrupt never;
        // Cache reads are compared against this count, taken before each walk.
        const std::uint64_t reads = t.cache.blockReads;
        EXPECT_EQ(findRecord(t.table, t.cache, {.from = 0, .to = 1000, .text = "none", .source = source}, never).status,
                  SearchStatus::notFound);
        // A walk that finds nothing fetches no block through the cache and leaves cacheFirst where
        // it was.
        EXPECT_EQ(t.cache.blockReads, reads);
        EXPECT_EQ(t.cache.cacheFirst, 1u);
        const SearchOutcome outcome =
            findRecord(t.table, t.cache, {.from = 0, .to = 1000, .text = "key", .source = source}, never);
        EXPECT_EQ(outcome.index, 700u);
        // Finding record 700 costs exactly one cache read, and its nine bytes are then in the
        // record buffer.
        EXPECT_EQ(t.cache.blockReads, reads + 1);
        EXPECT_EQ(std::string(t.table.record.data(), 9), numberedRecords(1000, {700})[700]);
        // Fetching record 1 brings the cache back so that the next source's cacheFirst check again
        // sees 1.
        ASSERT_EQ(fetchRecord(t.table, t.cache, 1), TableStatus::ok);
    }
}

TEST(FindRecord, NeverAcrossTwoRecords) {
    // Record 3 ends with X and record 4 begins with Y: in the file they read
    // "X Y" (the flag between), and "X*Y" when record 4 is deleted.
    std::vector<std::string> records = numberedRecords(300, {});
    // These set record 3's last field byte and record 4's first field byte; between them in the
    // file lies record 4's flag.
    records[3].back() = 'X';
    records[4][1] = 'Y';
    records[200].back() = 'X';
    // Record 201 is deleted, so there the flag between X and Y is an asterisk.
    records[201] = "*Y      ";
    OpenTable t(numberField, records);
    for (const char* key : {"X Y", "x*y", "XY"}) {
        Interrupt never;
        EXPECT_EQ(findRecord(t.table, t.cache, {.from = 0, .to = 300, .text = key, .field = 0}, never).status,
                  SearchStatus::notFound)
            << key;
    }
    Interrupt never;
    // Y alone is found first at record 4, whose field begins "Y4", ahead of the deleted record
    // 201.
    EXPECT_EQ(findRecord(t.table, t.cache, {.from = 0, .to = 300, .text = "Y", .field = 0}, never).index, 4u);
}

TEST(FindRecord, MatchAcrossTwoFieldsOnlyInTheWholeRecord) {
    // FIRST holds each record's bytes 1-3 and SECOND holds bytes 4-6. The end is 3, which is also
    // the index a miss reports.
    OpenTable t(twoFields, {" xyzabc", " abXyab", " zzzzzz"});
    struct Case {
        const char* key;
        int field;
        SearchStatus status;
        std::uint32_t index;
    } cases[] = {
        {"za", 0, SearchStatus::found, 0},  // the end of FIRST and the start of SECOND
        {"za", 1, SearchStatus::notFound, 3},
        {"za", 2, SearchStatus::notFound, 3},
        {"za", 7, SearchStatus::found, 0},  // a field the table lacks: the whole record
        {"bxy", 0, SearchStatus::found, 1},  // record 1 holds no BXY; record 2 across its border
        {"bxy", 1, SearchStatus::notFound, 3},
        {"xy", 1, SearchStatus::found, 0},
        {"yab", 2, SearchStatus::found, 1},
    };
    for (const auto& c : cases) {
        Interrupt never;
        const SearchOutcome outcome =
            findRecord(t.table, t.cache, {.from = 0, .to = 3, .text = c.key, .field = c.field}, never);
        EXPECT_EQ(outcome.status, c.status) << c.key << ' ' << c.field;
        EXPECT_EQ(outcome.index, c.index) << c.key << ' ' << c.field;
    }
}

TEST(FindRecord, FieldShorterThanTheKeyBeforeAnyRead) {
    OpenTable t(twoFields, {" abcdef"});
    Interrupt never;
    // The key's four bytes exceed field 2's three, so the walk is refused with fieldTooShort
    // before any block is read.
    const SearchOutcome outcome = findRecord(t.table, t.cache, {.from = 0, .to = 1, .text = "ABCD", .field = 2}, never);
    EXPECT_EQ(outcome.status, SearchStatus::fieldTooShort);
    EXPECT_EQ(searchErrorCode(outcome), Error::fieldLongerThanKey);
    EXPECT_EQ(t.cache.blockReads, 0u);
    // The whole record is long enough.
    EXPECT_EQ(findRecord(t.table, t.cache, {.from = 0, .to = 1, .text = "BCDE", .field = 0}, never).status,
              SearchStatus::found);
}

TEST(FindRecord, EmptyAndOneRecordTables) {
    OpenTable empty(twoFields, {});
    Interrupt never;
    // On an empty table, from 0 to 0, nothing is examined, and the miss maps to noSuchKey.
    SearchOutcome outcome = findRecord(empty.table, empty.cache, {.from = 0, .to = 0, .text = "A", .field = 0}, never);
    EXPECT_EQ(outcome.status, SearchStatus::notFound);
    EXPECT_EQ(searchErrorCode(outcome), Error::noSuchKey);

    OpenTable one(twoFields, {" abcdef"});
    EXPECT_FALSE(walkCanStart(-1, one.table.header.recordCount));
    // From the only record's own place (search next on it) nothing follows.
    EXPECT_EQ(findRecord(one.table, one.cache, {.from = 1, .to = 1, .text = "A", .field = 0}, never).status,
              SearchStatus::notFound);
    // Starting at index 0 examines the only record, which begins with A.
    EXPECT_EQ(findRecord(one.table, one.cache, {.from = 0, .to = 1, .text = "A", .field = 0}, never).status,
              SearchStatus::found);
}

TEST(FindRecord, BeyondThe32767thRecord) {
    // Record 39999 holds KEY, which overwrites its last two digits.
    OpenTable t(numberField, numberedRecords(40000, {39999}));
    Interrupt never;
    SearchOutcome outcome = findRecord(t.table, t.cache, {.from = 0, .to = 40000, .text = "key", .field = 0}, never);
    EXPECT_EQ(outcome.status, SearchStatus::found);
    EXPECT_EQ(outcome.index, 39999u);
    // Starting at index 32768 on field 1, the first text holding R3999 is record 39990. Record
    // 39999 reads R399KEY, and record 3999 lies before the start.
    outcome = findRecord(t.table, t.cache, {.from = 32768, .to = 40000, .text = "R3999", .field = 1}, never);
    EXPECT_EQ(outcome.index, 39990u);
}

TEST(FindRecord, ReadErrorOfARecordTheFileLacks) {
    // The header promises 20 records while the file holds 10, so reading index 10 fails.
    OpenTable t(numberField, numberedRecords(10, {}), {.promised = 20});
    Interrupt never;
    const SearchOutcome outcome = findRecord(t.table, t.cache, {.from = 0, .to = 20, .text = "key", .field = 0}, never);
    EXPECT_EQ(outcome.status, SearchStatus::readFailed);
    // The outcome's index names the record that could not be read.
    EXPECT_EQ(outcome.index, 10u);
    EXPECT_EQ(searchErrorCode(outcome), Error::tableRead);
}

TEST(FindRecord, InterruptAnsweredNoGoesOnAndYesStops) {
    OpenTable t(numberField, numberedRecords(1000, {900}));
    // An interrupt answering no lets the walk go on to record 900 while counting each question.
    CountingInterrupt no(false);
    SearchOutcome outcome =
        findRecord(t.table, t.cache, {.from = 0, .to = 1000, .text = "key", .field = 0}, no.interrupt);
    EXPECT_EQ(outcome.status, SearchStatus::found);
    EXPECT_EQ(outcome.index, 900u);
    EXPECT_GE(no.asked, 6);  // at least once for every block after the first

    CountingInterrupt yes(true);
    // Answering yes at the first question stops the walk there, so the outcome's index lies
    // between the start and the match.
    outcome = findRecord(t.table, t.cache, {.from = 0, .to = 1000, .text = "key", .field = 0}, yes.interrupt);
    EXPECT_EQ(outcome.status, SearchStatus::stopped);
    EXPECT_EQ(yes.asked, 1);
    EXPECT_GT(outcome.index, 0u);
    EXPECT_LT(outcome.index, 900u);
    // A stop is not an error, so searchErrorCode gives the empty code.
    EXPECT_EQ(searchErrorCode(outcome), ErrorCode{});
}

TEST(Interrupt, AsksOnlyAfterItsInterval) {
    int asked = 0;
    // The callback is asked only after an hour has passed, so a thousand quick checks never reach
    // it; a default Interrupt never stops.
    Interrupt slow([&] { return ++asked > 100; }, std::chrono::hours(1));
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(slow.check());
    EXPECT_EQ(asked, 0);
    Interrupt silent;
    EXPECT_FALSE(silent.check());
}

TEST(FindRecord, MatchesTheTextBinaryFieldsShow) {
    // An integer field: 1234 is stored as the bytes D2 04 00 00 and shown as "1234".
    const std::vector<tabletest::FieldSpec> fields = {{"ID", 'I', 4}, {"NAME", 'C', 3}};
    // The string constructors with an explicit length keep the zero bytes of the stored integer.
    const std::string stored1 = std::string(" \x01\0\0\0", 5) + "one";
    const std::string stored2 = std::string(" \xD2\x04\0\0", 5) + "two";
    OpenTable t(fields, {stored1, stored2});
    Interrupt never;
    // Field 1 is the integer field, and the search compares the key against its shown text.
    SearchOutcome outcome = findRecord(t.table, t.cache, {.from = 0, .to = 2, .text = "1234", .field = 1}, never);
    EXPECT_EQ(outcome.status, SearchStatus::found);
    EXPECT_EQ(outcome.index, 1u);
    outcome = findRecord(t.table, t.cache, {.from = 0, .to = 2, .text = std::string("\xD2\x04", 2), .field = 0}, never);
    EXPECT_EQ(outcome.status, SearchStatus::notFound);  // the stored bytes are not what is shown
}
