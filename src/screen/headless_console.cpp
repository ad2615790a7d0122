/*
 * Implements the test console: keys come from a queue filled by parsing the key notation, and
 * reading past its end throws with a screen dump instead of hanging. Tones, delays, presents and
 * started programs go into public fields for tests to inspect. Screen reads go through videoMemory
 * and give each cell's character as a CP437 byte, or as UTF-8 for dump.
 */
#include "screen/headless_console.h"

#include "screen/cp437.h"
#include "screen/unicode.h"

namespace {

// unicodeToCp437 gives a negative number for a character the code page lacks, which is shown as
// '?'.
char cp437Byte(char32_t character) {
    const int byte = unicodeToCp437(character);
    return static_cast<char>(byte < 0 ? '?' : byte);
}

}  // namespace

HeadlessConsole::HeadlessConsole(std::string_view keys, int videoMode) : mode_(videoMode) { addKeys(keys); }

void HeadlessConsole::addKeys(std::string_view keys) {
    std::string error;
    const std::vector<KeyCode> parsed = parseKeys(keys, &error);
    // Throws before inserting, so a script with a bad name adds none of its keys.
    if (!error.empty()) throw std::invalid_argument(error);
    keys_.insert(keys_.end(), parsed.begin(), parsed.end());
}

void HeadlessConsole::present(const TextScreen&) { ++presents; }

KeyCode HeadlessConsole::readKey() {
    if (keys_.empty()) {
        // The message carries the whole screen, and the exception carries keyWait, so a failing
        // test shows where the keys ran out.
        throw KeyScriptExhausted("waiting for a key, but the script is empty; screen:\n" + dump(), keyWait());
    }
    const KeyCode key = keys_.front();
    keys_.pop_front();
    return key;
}

int HeadlessConsole::runProgram(const char* path) {
    programsRun.emplace_back(path);
    return programResult;
}

// Zero means no key is waiting; the key stays queued for readKey.
KeyCode HeadlessConsole::peekKey() { return keys_.empty() ? 0 : keys_.front(); }

void HeadlessConsole::tone(int hertz, int milliseconds) { tones.emplace_back(hertz, milliseconds); }

void HeadlessConsole::delay(int milliseconds) {
    // A delay also counts as a present.
    ++presents;
    delays.push_back(milliseconds);
}

std::string HeadlessConsole::text(int row, int column, int n) const {
    std::string result;
    const TextScreen& screen = videoMemory();
    // Stops at the last column, so a run past the row's end is cut short rather than wrapped.
    for (int i = 0; i < n && column + i < TextScreen::columns; ++i) result += cp437Byte(screen.character(row, column + i));
    return result;
}

std::string HeadlessConsole::utf8Text(int row, int column, int n) const {
    std::string result;
    const TextScreen& screen = videoMemory();
    for (int i = 0; i < n && column + i < TextScreen::columns; ++i) appendUtf8(result, screen.character(row, column + i));
    return result;
}

std::uint8_t HeadlessConsole::attribute(int row, int column) const { return videoMemory().attribute(row, column); }

std::uint8_t HeadlessConsole::character(int row, int column) const {
    return static_cast<std::uint8_t>(cp437Byte(videoMemory().character(row, column)));
}

std::string HeadlessConsole::dump() const {
    std::string result;
    for (int r = 0; r < TextScreen::rows; ++r) result += utf8Text(r, 0, TextScreen::columns) + "\n";
    const TextScreen& screen = videoMemory();
    result += "cursor " + std::to_string(screen.cursorRow) + "," + std::to_string(screen.cursorColumn) + "\n";
    return result;
}
