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

#include "../support/screen_checks.h"
#include "../support/temp_dir.h"
#include "app/config_file.h"
#include "screen/headless_console.h"
#include "screen/screen.h"

namespace apptest {

using testfiles::readBytes;
using testfiles::TempDir;
using testfiles::writeBytes;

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

using screentest::Snapshot;

// Keeps the screen every time a key is read (seen) and every time a program
// runs (programScreens).
using RecordingConsole = screentest::WatchingConsoleOf<Snapshot>;

// The first snapshot holding the text; nullptr when none does.
inline const Snapshot* firstShowing(const std::vector<Snapshot>& snapshots, const std::string& text) {
    for (const Snapshot& s : snapshots) {
        if (s.contains(text)) return &s;
    }
    return nullptr;
}

}  // namespace apptest
