// Table file throughput: a full scan through the record cache against a plain
// sequential read of the same file, random record fetches, and appends.
// The table (1,000,000 records of 100 bytes) is generated once per run in a
// scratch folder, and removed when the run ends.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "table/record_cache.h"
#include "table/table_file.h"

namespace {

constexpr std::uint32_t benchRecords = 1000000;

struct BenchField {
    const char* name;
    char type;
    int length;
    int decimals;
};

// 1 + 30 + 20 + 15 + 8 + 12 + 8 + 1 + 5 = 100 bytes a record.
const BenchField benchFields[] = {
    {"NAME", 'C', 30, 0}, {"CITY", 'C', 20, 0}, {"DEPT", 'C', 15, 0}, {"QTY", 'N', 8, 0}, {"PRICE", 'N', 12, 2},
    {"SOLD", 'D', 8, 0},  {"PAID", 'L', 1, 0},  {"NOTE", 'C', 5, 0},
};

void put16(std::string& bytes, std::size_t at, unsigned value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

class BenchTable {
public:
    BenchTable() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tabulon-bench-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        dir_ = name.data();
        path_ = dir_ + "/BENCH.DBF";
        write();
    }
    ~BenchTable() {
        std::error_code error;
        std::filesystem::remove_all(dir_, error);
    }

    const std::string& path() const { return path_; }
    const std::string& dir() const { return dir_; }
    std::uint64_t fileBytes() const { return std::filesystem::file_size(path_); }

private:
    void write() {
        std::size_t fieldCount = sizeof benchFields / sizeof benchFields[0];
        int recordLength = 1;
        std::string header(32, '\0');
        for (const BenchField& field : benchFields) {
            std::string descriptor(32, '\0');
            descriptor.replace(0, std::strlen(field.name), field.name);
            descriptor[11] = field.type;
            descriptor[16] = static_cast<char>(field.length);
            descriptor[17] = static_cast<char>(field.decimals);
            header += descriptor;
            recordLength += field.length;
        }
        header += '\x0D';
        header[0] = 0x03;
        header[1] = 124;
        header[2] = 1;
        header[3] = 1;
        for (int i = 0; i < 4; ++i) {
            header[4 + static_cast<std::size_t>(i)] = static_cast<char>((benchRecords >> (8 * i)) & 0xFF);
        }
        put16(header, 8, static_cast<unsigned>(32 * fieldCount + 33));
        put16(header, 10, static_cast<unsigned>(recordLength));

        std::FILE* out = std::fopen(path_.c_str(), "wb");
        if (out == nullptr) {
            std::perror(path_.c_str());
            std::exit(1);
        }
        std::fwrite(header.data(), 1, header.size(), out);
        std::string chunk;
        char record[128];
        for (std::uint32_t n = 1; n <= benchRecords; ++n) {
            std::snprintf(record, sizeof record, " %-30.30s%-20.20s%-15.15s%8u%12.2f%04u%02u%02u%c%-5.5s",
                          ("Customer " + std::to_string(n % 9973)).c_str(), n % 3 ? "Springfield" : "Riverton",
                          n % 5 ? "Sales" : "Support", n % 100000, n * 0.37, 1990 + n % 30, 1 + n % 12,
                          1 + n % 28, n % 2 ? 'T' : 'F', "note");
            chunk.append(record, static_cast<std::size_t>(recordLength));
            if (chunk.size() >= (1u << 20)) {
                std::fwrite(chunk.data(), 1, chunk.size(), out);
                chunk.clear();
            }
        }
        chunk += '\x1A';
        std::fwrite(chunk.data(), 1, chunk.size(), out);
        if (std::fclose(out) != 0) {
            std::perror(path_.c_str());
            std::exit(1);
        }
    }

    std::string dir_;
    std::string path_;
};

const BenchTable& benchTable() {
    static BenchTable table;
    return table;
}

struct OpenBench {
    TableFile table;
    RecordCache cache;
    OpenBench() {
        table.fileName = benchTable().path();
        if (openTable(table) != TableStatus::ok || setUpRecordCache(cache, table) != TableStatus::ok) {
            std::fprintf(stderr, "cannot open %s\n", table.fileName.c_str());
            std::exit(1);
        }
    }
    ~OpenBench() { closeTable(table); }
};

// Reads the whole file with fread in blocks of 1 MB; returns the bytes read.
std::uint64_t plainRead(const std::string& path) {
    static std::vector<char> block(1u << 20);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        return 0;
    }
    std::uint64_t total = 0;
    std::size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), in)) > 0) {
        benchmark::DoNotOptimize(block.data());
        total += got;
    }
    std::fclose(in);
    return total;
}

// Fetches every record in order; returns the bytes of records delivered.
std::uint64_t fetchScan(OpenBench& open) {
    std::uint32_t count = open.table.header.recordCount;
    for (std::uint32_t n = 1; n <= count; ++n) {
        if (fetchRecord(open.table, open.cache, n) != TableStatus::ok) {
            std::fprintf(stderr, "fetchRecord %u failed\n", n);
            std::exit(1);
        }
        benchmark::DoNotOptimize(open.table.record.data());
    }
    return static_cast<std::uint64_t>(count) * open.table.header.recordLength;
}

void BM_PlainSequentialRead(benchmark::State& state) {
    const std::string& path = benchTable().path();
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        bytes += plainRead(path);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FetchRecordScan(benchmark::State& state) {
    OpenBench open;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        bytes += fetchScan(open);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * benchRecords);
}
BENCHMARK(BM_FetchRecordScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both reads in turn in every iteration, so that one run reports their ratio.
void BM_ScanAgainstPlainRead(benchmark::State& state) {
    OpenBench open;
    using Clock = std::chrono::steady_clock;
    double scanSeconds = 0, plainSeconds = 0;
    std::uint64_t scanBytes = 0, plainBytes = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        scanBytes += fetchScan(open);
        Clock::time_point middle = Clock::now();
        plainBytes += plainRead(benchTable().path());
        Clock::time_point end = Clock::now();
        scanSeconds += std::chrono::duration<double>(middle - start).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
    }
    double scanRate = static_cast<double>(scanBytes) / scanSeconds / 1e6;
    double plainRate = static_cast<double>(plainBytes) / plainSeconds / 1e6;
    state.counters["scan_MB/s"] = scanRate;
    state.counters["plain_MB/s"] = plainRate;
    state.counters["plain/scan"] = plainRate / scanRate;  // goal: at most 2
}
BENCHMARK(BM_ScanAgainstPlainRead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_FetchRecordRandom(benchmark::State& state) {
    OpenBench open;
    std::uint32_t seed = 12345;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        std::uint32_t n = 1 + (seed >> 4) % benchRecords;
        if (fetchRecord(open.table, open.cache, n) != TableStatus::ok) {
            state.SkipWithError("fetchRecord failed");
            break;
        }
        benchmark::DoNotOptimize(open.table.record.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FetchRecordRandom)->UseRealTime();

void BM_ReadRecordRandom(benchmark::State& state) {
    OpenBench open;
    std::uint32_t seed = 12345;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        std::uint32_t n = 1 + (seed >> 4) % benchRecords;
        if (readRecord(open.table, n) != TableStatus::ok) {
            state.SkipWithError("readRecord failed");
            break;
        }
        benchmark::DoNotOptimize(open.table.record.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ReadRecordRandom)->UseRealTime();

// Appending, as sorting and copying do: 100,000 records into a new table.
void BM_AppendRecord(benchmark::State& state) {
    OpenBench open;
    constexpr std::uint32_t appended = 100000;
    for (auto _ : state) {
        TableFile created;
        created.fileName = benchTable().dir() + "/APPEND.DBF";
        if (createTable(open.table, created) != TableStatus::ok) {
            state.SkipWithError("createTable failed");
            break;
        }
        for (std::uint32_t n = 1; n <= appended; ++n) {
            fetchRecord(open.table, open.cache, n);
            std::memcpy(created.record.data(), open.table.record.data(), created.record.size());
            if (appendRecord(created) != TableStatus::ok) {
                state.SkipWithError("appendRecord failed");
                break;
            }
        }
        closeTable(created);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * appended);
}
BENCHMARK(BM_AppendRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
