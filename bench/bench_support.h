// Scratch tables for the benchmarks: a folder removed when the run ends, and
// a large table written record by record in 1 MB chunks. Any failure ends the
// run, since no figure would mean anything without the table.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace benchsupport {

// A fresh folder under the system's temporary folder, named from prefix and
// removed with its contents.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path_ = name.data();
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct BenchField {
    const char* name;
    char type;
    int length;
    int decimals = 0;
};

// Writes record n (from 1), deletion flag first, into the buffer of size
// bytes; its first record-length bytes are taken.
using RecordWriter = std::function<void(std::uint32_t n, char* record, std::size_t size)>;

// A table of version 3, last updated 2024-01-01, with the fields and the
// given number of records, each as writeRecord makes it, and the end-of-file
// mark.
inline void writeGeneratedTable(const std::string& path, const std::vector<BenchField>& fields,
                                std::uint32_t records, const RecordWriter& writeRecord) {
    int recordLength = 1;
    std::string header(32, '\0');
    for (const BenchField& field : fields) {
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
        header[4 + static_cast<std::size_t>(i)] = static_cast<char>((records >> (8 * i)) & 0xFF);
    }
    const unsigned headerLength = static_cast<unsigned>(32 * fields.size() + 33);
    header[8] = static_cast<char>(headerLength & 0xFF);
    header[9] = static_cast<char>(headerLength >> 8);
    header[10] = static_cast<char>(recordLength & 0xFF);
    header[11] = static_cast<char>(recordLength >> 8);

    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fwrite(header.data(), 1, header.size(), out);
    std::string chunk;
    char record[256];
    for (std::uint32_t n = 1; n <= records; ++n) {
        writeRecord(n, record, sizeof record);
        chunk.append(record, static_cast<std::size_t>(recordLength));
        if (chunk.size() >= (1u << 20)) {
            std::fwrite(chunk.data(), 1, chunk.size(), out);
            chunk.clear();
        }
    }
    chunk += '\x1A';
    std::fwrite(chunk.data(), 1, chunk.size(), out);
    if (std::fclose(out) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

}  // namespace benchsupport
