#include "files/sort_engine.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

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

// The smallest area allocation tried when a larger one fails.
constexpr std::size_t smallestWorkArea = 10240;
// Bytes of the final merge's descriptor of one run, counted against the area.
constexpr std::uint64_t runDescriptorBytes = 8;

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
        if (key.byValue) {
            const double x = decimalValue(std::string_view(a + key.offset - 1, key.length));
            const double y = decimalValue(std::string_view(b + key.offset - 1, key.length));
            if (x != y) return x < y ? -1 : 1;
            continue;
        }
        int result = compareKey(reinterpret_cast<const unsigned char*>(a) + key.offset - 1,
                                reinterpret_cast<const unsigned char*>(b) + key.offset - 1, key.length);
        if (result != 0) {
            return result;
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

// Where a run of the final merge stands.
struct RunCursor {
    std::uint64_t current = 0;   // place of its current record in its buffer
    std::uint64_t inBuffer = 0;  // its records in the buffer, the current one included
    std::uint64_t onDisk = 0;    // its records not read yet
    std::uint64_t read = 0;      // its records read so far
};

// A record of the in-memory run while it is sorted.
struct SortEntry {
    std::uint64_t prefix;  // keyPrefix of the record
    std::uint32_t place;
};

// Key prefixes are kept when their 16 bytes a record take at most this part
// of the work area (records of 28 bytes or more).
constexpr std::uint64_t prefixShareOfArea = 2;

struct SortState::Engine {
    enum class Phase { adding, fromMemory, merging, done };

    SortStatistics& statistics;
    Phase phase = Phase::done;
    std::uint64_t recordLength = 0;
    std::vector<SortKey> keys;
    std::string directory;

    // The work area: the reference table (c entries) at its start, the c
    // record places after it; during the merge, the run buffers.
    std::unique_ptr<std::uint32_t[]> area;
    std::uint64_t areaBytes = 0;
    std::uint32_t capacity = 0;  // c
    std::uint32_t inMemory = 0;  // records of the in-memory run
    std::vector<char> spare;     // one record, for putting a run in order in place
    // c entries beside the area, or none when they would take too much room.
    std::unique_ptr<SortEntry[]> entries;

    std::uint64_t total = 0;
    std::uint64_t runs = 0;  // runs in the input work file
    std::uint64_t runLength = 0;
    FileHandle input;  // the first work file, then whichever holds the runs
    FileHandle other;  // the second work file, for merge passes

    std::uint32_t nextInMemory = 0;
    std::uint64_t bufferRecords = 0;  // b
    std::vector<RunCursor> cursors;
    std::vector<std::uint32_t> heap;  // runs with records left, lowest current record on top

    explicit Engine(SortStatistics& stats) : statistics(stats) {}

    char* bytes() { return reinterpret_cast<char*>(area.get()); }
    char* place(std::uint32_t i) { return bytes() + std::uint64_t{capacity} * 4 + i * recordLength; }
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
        entries.reset();
        spare = {};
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

    // Orders the reference table of the in-memory run; equal keys keep the
    // order of arrival, which is the order of the places.
    void sortRun() {
        std::uint32_t* refs = area.get();
        if (entries == nullptr) {
            std::sort(refs, refs + inMemory, [this](std::uint32_t x, std::uint32_t y) {
                int result = compare(place(x), place(y));
                return result < 0 || (result == 0 && x < y);
            });
            return;
        }
        // Most comparisons are decided by the key prefixes, held together,
        // without a look at the records scattered over the area.
        for (std::uint32_t i = 0; i < inMemory; ++i) {
            entries[i] = SortEntry{keyPrefix(place(i)), i};
        }
        std::sort(entries.get(), entries.get() + inMemory, [this](const SortEntry& x, const SortEntry& y) {
            if (x.prefix != y.prefix) {
                return x.prefix < y.prefix;
            }
            int result = compare(place(x.place), place(y.place));
            return result < 0 || (result == 0 && x.place < y.place);
        });
        for (std::uint32_t i = 0; i < inMemory; ++i) {
            refs[i] = entries[i].place;
        }
    }

    // The first 8 bytes of the first key as compareByKeys sees them (letters
    // folded, nothing after a NUL), most significant first: records whose
    // prefixes differ compare as their prefixes do.
    std::uint64_t keyPrefix(const char* record) const {
        if (keys.empty() || keys.front().byValue) {
            return 0;  // numbers compare whole
        }
        const SortKey& key = keys.front();
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(record) + key.offset - 1;
        std::uint64_t prefix = 0;
        std::uint32_t i = 0;
        for (; i < 8 && i < key.length && bytes[i] != 0; ++i) {
            prefix = (prefix << 8) | foldTable[bytes[i]];
        }
        return i == 0 ? 0 : prefix << (8 * (8 - i));
    }

    // Puts the records of the sorted in-memory run into their order in place,
    // cycle by cycle, so that the run goes out in one write.
    void orderPlaces() {
        std::uint32_t* refs = area.get();
        for (std::uint32_t p = 0; p < inMemory; ++p) {
            if (refs[p] == p) {
                continue;
            }
            std::memcpy(spare.data(), place(p), recordLength);
            std::uint32_t q = p;
            for (;;) {
                std::uint32_t from = refs[q];
                refs[q] = q;
                if (from == p) {
                    std::memcpy(place(q), spare.data(), recordLength);
                    break;
                }
                std::memcpy(place(q), place(from), recordLength);
                q = from;
            }
        }
    }

    // Writes the sorted in-memory run as the next run of the first work file.
    bool writeRun() {
        if (!openFile(input)) {
            return false;
        }
        orderPlaces();
        if (!writeAt(input.get(), place(0), std::uint64_t{inMemory} * recordLength, runOffset(runs, 0))) {
            return false;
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
            std::memcpy(outBuffer + outCount * recordLength, run.buffer + run.position * recordLength, recordLength);
            ++run.position;
            --run.inBuffer;
            return ++outCount < capacityEach || flush();
        };
        for (std::uint64_t r = 0; r < runs; r += 2) {
            PassInput first{bytes(), runOffset(r, 0), runRecords(r), 0, 0};
            PassInput second{bytes() + capacityEach * recordLength, 0, 0, 0, 0};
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
                bool takeFirst = firstLeft && (!secondLeft || compare(first.buffer + first.position * recordLength,
                                                                      second.buffer + second.position * recordLength) <= 0);
                if (!put(takeFirst ? first : second)) {
                    return false;
                }
            }
        }
        return flush();
    }

    // True when run x's current record comes after run y's: a later run
    // comes after an earlier one with an equal record (stability).
    bool after(std::uint32_t x, std::uint32_t y) {
        int result = compare(currentRecord(x), currentRecord(y));
        return result > 0 || (result == 0 && x > y);
    }

    char* currentRecord(std::uint32_t r) { return runBuffer(r) + cursors[r].current * recordLength; }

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
                heap.push_back(static_cast<std::uint32_t>(r));
            }
        }
        std::make_heap(heap.begin(), heap.end(), [this](std::uint32_t x, std::uint32_t y) { return after(x, y); });
        statistics.mergeRuns = runs;
        statistics.bufferRecords = bufferRecords;
        return 0;
    }

    // The lowest current record, its run moved on. Returns 0, or 1 when a
    // refill cannot be read.
    int nextMerged(const char*& record) {
        auto later = [this](std::uint32_t x, std::uint32_t y) { return after(x, y); };
        std::pop_heap(heap.begin(), heap.end(), later);
        std::uint32_t r = heap.back();
        heap.pop_back();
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
            heap.push_back(r);
            std::push_heap(heap.begin(), heap.end(), later);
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
        engine->spare.resize(recordLength);
        // Room for 4 records with their references keeps every step working:
        // runs of 4 or more, and two runs whose buffers hold 2 records each.
        const std::size_t minimum = 4 * (std::size_t{recordLength} + runDescriptorBytes);
        std::size_t size = std::max(workAreaBytes, minimum);
        const std::size_t floor = std::max(smallestWorkArea, minimum);
        for (;;) {
            engine->area.reset(new (std::nothrow) std::uint32_t[(size + 3) / 4]);
            if (engine->area != nullptr) {
                break;
            }
            if (size <= floor) {
                return -1;
            }
            size = std::max(size / 2, floor);
        }
        engine->areaBytes = size;
        engine->capacity = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(size / (std::uint64_t{recordLength} + 4), UINT32_MAX));
        engine->runLength = engine->capacity;
        if (std::uint64_t{engine->capacity} * sizeof(SortEntry) <= size / prefixShareOfArea) {
            // Without them the sort is slower, not wrong.
            engine->entries.reset(new (std::nothrow) SortEntry[engine->capacity]);
        }
        engine->phase = SortState::Engine::Phase::adding;
        sort.statistics_.runCapacity = engine->capacity;
        sort.engine_ = std::move(engine);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

int addRecord(SortState& sort, const char* record) {
    SortState::Engine* engine = sort.engine_.get();
    if (engine == nullptr || engine->phase != SortState::Engine::Phase::adding) {
        return -1;
    }
    if (engine->inMemory == engine->capacity) {
        engine->sortRun();
        if (!engine->writeRun()) {
            engine->release();
            return 1;
        }
    }
    std::memcpy(engine->place(engine->inMemory), record, engine->recordLength);
    engine->area[engine->inMemory] = engine->inMemory;
    ++engine->inMemory;
    ++engine->total;
    ++sort.statistics_.records;
    return 0;
}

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
            record = engine->place(engine->area[engine->nextInMemory++]);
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

namespace {

// The progress is told of every this many records, and of the last.
constexpr std::uint64_t progressStep = 4096;

void tell(const RecordProgress& told, std::uint64_t records, bool always) {
    if (told && (always || records % progressStep == 0)) told(records);
}

// Reads records blockBegin to blockEnd (indexes from 0) into the sort and
// finishes its runs, telling `read` how many were read. 0, or the error code
// of the sort command.
int sortBlock(SortState& sort, TableFile& source, RecordCache& cache, std::uint32_t blockBegin, std::uint32_t blockEnd,
              const RecordProgress& read) {
    std::vector<char> buffer;
    for (std::uint64_t index = blockBegin; index <= blockEnd; ++index) {
        // Index 0xFFFFFFFF has no record number: 0 is refused as out of range.
        std::uint32_t n = index < UINT32_MAX ? static_cast<std::uint32_t>(index + 1) : 0;
        const char* moved = nullptr;
        int status = fetchSortedRecord(source, cache, n, buffer, moved);
        if (status != TableStatus::ok) {
            return errorNumber(tableErrorCode(status, false));
        }
        if (addRecord(sort, moved) != 0) {
            return errorNumber(Error::workingFileOpen);
        }
        tell(read, index - blockBegin + 1, index == blockEnd);
    }
    int finished = finishRecords(sort);
    if (finished != 0) {
        return finished < 0 ? errorNumber(Error::noMemory) : errorNumber(Error::workingFileOpen);
    }
    return 0;
}

// Appends the sorted records to the new table a batch at a time (one write
// per batch), their memos copied from the source's memo file into the new one
// with their references rewritten, telling `progress` how many were written.
// 0, or the error code of the sort command.
int writeSortedRecords(SortState& sort, const TableFile& source, TableFile& created, NewMemoFile& memo,
                       const RecordProgress& progress) {
    const std::size_t length = created.record.size();
    const std::uint32_t batchRecords = static_cast<std::uint32_t>(std::max<std::size_t>(1, (1u << 20) / length));
    std::vector<char> batch;
    std::uint32_t batched = 0;
    try {
        batch.resize(batchRecords * length);
    } catch (const std::bad_alloc&) {
        return errorNumber(Error::noMemory);
    }
    const auto flush = [&] {
        const bool ok = batched == 0 || appendRecords(created, batch.data(), batched) == TableStatus::ok;
        batched = 0;
        return ok;
    };
    std::uint64_t written = 0;
    for (;;) {
        const char* record = nullptr;
        if (nextSortedRecord(sort, record) != 0) {
            return errorNumber(Error::workingFileOpen);
        }
        if (record == nullptr) {
            break;
        }
        tell(progress, ++written, false);
        char* placed = batch.data() + static_cast<std::size_t>(batched) * length;
        std::memcpy(placed, storedPartOf(source, record), length);
        if (const int code = copyRecordMemos(source, memo, placed); code != 0) return code;
        if (++batched == batchRecords && !flush()) {
            return errorNumber(Error::tableWrite);
        }
    }
    if (!flush()) return errorNumber(Error::tableWrite);
    tell(progress, written, true);
    return 0;
}

}  // namespace

int sortBlockIntoTable(TableFile& source, RecordCache& cache, std::uint32_t blockBegin, std::uint32_t blockEnd,
                       const std::vector<SortKey>& keys, const std::string& newName, std::size_t workAreaBytes,
                       const Clock& clock, SortStatistics* statistics, NewTablePlacement placement,
                       const SortProgress& progress) {
    SortState sort;
    auto done = [&](int code) {
        if (statistics != nullptr) {
            *statistics = sort.statistics();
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
    int code = createNewTable(source, created, newName);
    if (code != 0) {
        return done(code);
    }
    NewMemoFile memo;
    code = startNewMemoFile(source, created, memo);
    if (code == 0 && beginSort(sort, static_cast<std::uint16_t>(movedLength), keys, workAreaBytes,
                               directoryForNewFile(newName)) != 0) {
        code = errorNumber(Error::noMemory);
    }
    if (code == 0) code = sortBlock(sort, source, cache, blockBegin, blockEnd, progress.read);
    if (code != 0) {
        discardNewTable(created);
        return done(code);
    }
    // Written in bulk: the record count goes into the header once, when the
    // table is closed, not after every record.
    created.deferCount = true;
    if (const int written = writeSortedRecords(sort, source, created, memo, progress.written); written != 0) {
        discardNewTable(created);
        return done(written);
    }
    return done(commitNewTableWithMemo(created, memo, clock, placement));
}
