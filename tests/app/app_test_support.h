// Helpers for the application tests: scratch folders, whole files, a scripted
// environment, and a headless console that keeps a copy of the screen each time
// the program waits for a key or runs a program.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/config_file.h"
#include "screen/headless_console.h"
#include "screen/screen.h"

namespace apptest {

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tabulon-app-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) != nullptr) path_ = name.data();
    }
    ~TempDir() {
        std::error_code error;
        if (!path_.empty()) std::filesystem::remove_all(path_, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string schemeBytes(const ColorScheme& scheme) {
    const auto bytes = scheme.toBytes();
    return std::string(bytes.begin(), bytes.end());
}

// An environment holding just the given variables.
inline EnvironmentLookup environmentOf(std::map<std::string, std::string> variables) {
    return [variables](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

// The screen as it was at one moment.
struct Snapshot {
    TextScreen screen;

    std::string text(int row, int column, int n) const {
        std::string result;
        for (int i = 0; i < n && column + i < TextScreen::columns; ++i) {
            result += static_cast<char>(screen.character(row, column + i));
        }
        return result;
    }
    std::string row(int r) const { return text(r, 0, 80); }
    std::uint8_t attribute(int row, int column) const { return screen.attribute(row, column); }
    std::uint8_t character(int row, int column) const { return screen.character(row, column); }
    // True when the whole screen holds text somewhere.
    bool contains(const std::string& text) const {
        for (int r = 0; r < TextScreen::rows; ++r) {
            if (row(r).find(text) != std::string::npos) return true;
        }
        return false;
    }
    // Row and column of the first place text stands, {-1, -1} when nowhere.
    std::pair<int, int> find(const std::string& text) const {
        for (int r = 0; r < TextScreen::rows; ++r) {
            const std::size_t at = row(r).find(text);
            if (at != std::string::npos) return {r, static_cast<int>(at)};
        }
        return {-1, -1};
    }
};

// Keeps the screen every time a key is read and every time a program runs.
class RecordingConsole : public HeadlessConsole {
public:
    using HeadlessConsole::HeadlessConsole;

    KeyCode readKey() override {
        snapshots.push_back(Snapshot{videoMemory()});
        return HeadlessConsole::readKey();
    }
    int runProgram(const char* path) override {
        programScreens.push_back(Snapshot{videoMemory()});
        return HeadlessConsole::runProgram(path);
    }

    std::vector<Snapshot> snapshots;
    std::vector<Snapshot> programScreens;
};

// The first snapshot holding the text; nullptr when none does.
inline const Snapshot* firstShowing(const std::vector<Snapshot>& snapshots, const std::string& text) {
    for (const Snapshot& s : snapshots) {
        if (s.contains(text)) return &s;
    }
    return nullptr;
}

}  // namespace apptest
