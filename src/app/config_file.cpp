/*
 * Finds, reads and writes the colour configuration file and puts a loaded scheme on the screen.
 * The path comes from the environment. A read lays the file's bytes over the current scheme, and a
 * write builds the new file aside and then puts it in place. The two commands turn cannotOpen into
 * an error in the fixed attribute 0x07 and incomplete into one in the scheme's "Error Message"
 * colour. Loading recolours the screen bands and then the table windows, and only after a full
 * read.
 */
#include "app/config_file.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "browse/browse_view.h"
#include "browse/session.h"
#include "browse/table_window.h"
#include "screen/screen.h"
#include "table/file_io.h"
#include "table/new_file.h"
#include "ui/messages.h"
#include "ui/popup_window.h"
#include "ui/stacked_window.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

std::string configurationPathFor(const EnvironmentLookup& environment) {
    // Relative values of XDG_CONFIG_HOME are to be ignored, as the base
    // directory convention asks.
    if (const auto xdg = environment("XDG_CONFIG_HOME"); xdg && !xdg->empty() && xdg->front() == '/') {
        return (fs::path(*xdg) / "tabulon" / "TABULON.CFG").string();
    }
    // With XDG_CONFIG_HOME unset, relative or empty, HOME="/home/u" gives
    // "/home/u/.config/tabulon/TABULON.CFG".
    if (const auto home = environment("HOME"); home && !home->empty()) {
        return (fs::path(*home) / ".config" / "tabulon" / "TABULON.CFG").string();
    }
    // The empty path makes configurationExists false and both readConfiguration and
    // writeConfiguration return cannotOpen.
    return {};
}

bool configurationExists(const std::string& path) {
    if (path.empty()) return false;
    // The error_code overload makes a failed status check return false instead of throwing.
    std::error_code error;
    return fs::exists(fs::path(path), error);
}

ConfigStatus readConfiguration(const std::string& path, ColorScheme& scheme) {
    if (path.empty()) return ConfigStatus::cannotOpen;
    std::error_code error;
    if (fs::is_directory(fs::path(path), error)) return ConfigStatus::cannotOpen;  // opens, but reads nothing
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) return ConfigStatus::cannotOpen;
    // Bytes the file does not hold keep the scheme's values.
    std::array<std::uint8_t, ColorScheme::byteCount> bytes = scheme.toBytes();
    // Reads at most byteCount bytes; gcount reports how many actually arrived.
    file.read(reinterpret_cast<char*>(bytes.data()), ColorScheme::byteCount);
    const std::streamsize got = file.gcount();
    // With a 20-byte file, the scheme takes those 20 bytes, keeps its own last 12, and the result
    // is incomplete. With an empty file, got is 0 and the scheme is left exactly as it was.
    if (got > 0) scheme = ColorScheme::fromBytes(bytes.data());
    return got == ColorScheme::byteCount ? ConfigStatus::ok : ConfigStatus::incomplete;
}

ConfigStatus writeConfiguration(const std::string& path, const ColorScheme& scheme) {
    if (path.empty()) return ConfigStatus::cannotOpen;
    // A bare file name has an empty parent, so no folder is created.
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) return ConfigStatus::cannotOpen;
    }
    // Built aside and put in place whole: a kill or a full disk leaves the
    // old colours, never a short file that the next start refuses.
    NewFile file;
    if (!file.create(path)) return ConfigStatus::cannotOpen;
    const std::array<std::uint8_t, ColorScheme::byteCount> bytes = scheme.toBytes();
    // A short write returns before commit, so nothing is put in place.
    if (writeAll(file.fd(), bytes.data(), bytes.size()) != bytes.size()) return ConfigStatus::incomplete;
    return file.commit(Placement::replace) ? ConfigStatus::ok : ConfigStatus::incomplete;
}

void recolourScreenBands(Ui& ui) {
    const ColorScheme& colors = ui.colors;
    // Order matters: the text rectangle lies inside the frame's rows 0-3, so the frame is filled
    // first and the text then overwrites rows 1-2, columns 1-78.
    fillAttributes(ui, attr(colors.logoFrame), 0, 0, 3, 79);
    fillAttributes(ui, attr(colors.logoText), 1, 1, 2, 78);
    fillAttributes(ui, attr(colors.headerLine), 4, 0, 4, 79);
    fillAttributes(ui, attr(colors.footerLine), 24, 0, 24, 79);
    fillAttributes(ui, attr(colors.helpLine), 23, 0, 23, 79);
}

void recolourTableWindows(Session& session) {
    TableWindow& current = session.currentTableWindow();
    if (current.window == nullptr) return;  // no window yet: nothing on the screen to change
    const std::uint8_t text = attr(session.colors.normalText);
    const std::uint8_t frame = attr(session.colors.promptFrame);
    const std::uint8_t highlight = attr(session.colors.currentLine);
    // lastWindow is inclusive; slots whose window is null are skipped.
    for (int slot = 0; slot <= session.lastWindow; ++slot) {
        if (StackedWindow* window = session.tableWindows[static_cast<std::size_t>(slot)].window) {
            window->style.textAttr = text;
            window->style.frameAttr = frame;
            window->style.highlightAttr = highlight;
        }
    }
    // The others show their new colours when they become current.
    setWindowColours(session, current.window, text, frame, highlight);
    recolourWindowRows(session);
}

void loadConfiguration(Session& session) {
    const ConfigStatus status = readConfiguration(session.configurationPath, session.colors);
    // The scheme is still unchanged here, so a fixed attribute is used rather than one of its
    // roles.
    if (status == ConfigStatus::cannotOpen) {
        showError(session, Error::configFile, 0x07);
        return;
    }
    // A short read has already changed session.colors, but the screen is not recoloured, so it
    // keeps the old colours until something repaints it.
    if (status == ConfigStatus::incomplete) {
        showError(session, Error::configFile, session.colors.errorMessage);
        return;
    }
    recolourScreenBands(session);
    recolourTableWindows(session);
}

void saveConfiguration(Session& session) {
    // Success shows nothing and leaves the screen as it is.
    const ConfigStatus status = writeConfiguration(session.configurationPath, session.colors);
    if (status == ConfigStatus::cannotOpen) {
        showError(session, Error::configFile, 0x07);
    } else if (status == ConfigStatus::incomplete) {
        showError(session, Error::configFile, session.colors.errorMessage);
    }
}
