#include "app/key_script.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "browse/session.h"
#include "browse/table_windows.h"
#include "screen/cp437.h"
#include "screen/unicode.h"
#include "table/file_io.h"
#include "ui/messages.h"

namespace {

// Decodes the UTF-8 character at `at`: its code point and length, or length 0
// when the bytes there are no well-formed character.
std::size_t decodeUtf8(std::string_view text, std::size_t at, char32_t& character) {
    const unsigned char first = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2, value = first & 0x1F, smallest = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, value = first & 0x0F, smallest = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4, value = first & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        value = value << 6 | (next & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    character = value;
    return length;
}

}  // namespace

TextScreen ScriptConsole::blankScreen() {
    TextScreen screen;
    screen.blank();
    return screen;
}

void ScriptConsole::present(const TextScreen& screen) {
    HeadlessConsole::present(screen);
    shown_ = screen;
}

void ScriptConsole::endIfAsked() {
    if (termination_ != nullptr && *termination_ != 0) runTerminationHandler();
}

KeyCode ScriptConsole::readKey() {
    endIfAsked();
    polled_ = false;
    waiting_ = false;
    return HeadlessConsole::readKey();
}

KeyCode ScriptConsole::peekKey() {
    endIfAsked();
    if (!waiting_) {
        polled_ = true;
        return 0;
    }
    if (keysLeft() == 0) throw KeyScriptExhausted("waiting for a key, but the script is empty", keyWait());
    return HeadlessConsole::peekKey();
}

void ScriptConsole::delay(int milliseconds) {
    HeadlessConsole::delay(milliseconds);
    shown_ = videoMemory();
    // A pause after a look at the keyboard is a wait for a key; the pauses
    // of an animation before anything looks are not.
    if (polled_) waiting_ = true;
}

int ScriptConsole::runProgram(const char* path) {
    HeadlessConsole::runProgram(path);
    return -1;
}

bool parseKeyScript(std::string_view script, std::vector<KeyCode>& keys, std::string& error) {
    // Line ends go; characters beyond ASCII stay UTF-8, which the notation
    // reads as the keys a UTF-8 terminal gives for them.
    std::string notation;
    notation.reserve(script.size());
    std::size_t at = 0;
    while (at < script.size()) {
        const unsigned char c = static_cast<unsigned char>(script[at]);
        if (c == '\n' || c == '\r') {
            ++at;
            continue;
        }
        if (c < 0x80) {
            notation += static_cast<char>(c);
            ++at;
            continue;
        }
        char32_t character = 0;
        const std::size_t length = decodeUtf8(script, at, character);
        if (length == 0) {
            error = "the key script is not UTF-8 text";
            return false;
        }
        notation += script.substr(at, length);
        at += length;
    }
    error.clear();
    keys = parseKeys(notation, &error);
    return error.empty();
}

bool readKeyScriptFile(const std::string& path, std::istream& input, std::string& text, std::string& error) {
    const std::string tooLong = " is longer than 16 MiB";
    if (path == "-") {
        // A pipe may never end: one byte more than the limit is enough to know.
        text.clear();
        std::array<char, 65536> chunk{};
        while (text.size() <= keyScriptLimit && input.read(chunk.data(), chunk.size()).gcount() > 0) {
            text.append(chunk.data(), static_cast<std::size_t>(input.gcount()));
        }
        if (input.bad()) {
            error = "cannot read the keys from standard input";
            return false;
        }
        if (text.size() > keyScriptLimit) {
            error = "the key script on standard input" + tooLong;
            return false;
        }
        return true;
    }
    // Opened without waiting (a FIFO would block the open), then looked at:
    // only a regular file is read, so a directory or a device such as
    // /dev/zero is refused before anything is read from it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = "cannot read the key file " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        error = "the key file " + path + " is not a regular file";
        return false;
    }
    if (static_cast<std::uint64_t>(status.st_size) > keyScriptLimit) {
        ::close(fd);
        error = "the key file " + path + tooLong;
        return false;
    }
    // The file may grow while it is read: never more than the limit and one.
    text.clear();
    std::array<char, 65536> chunk{};
    for (;;) {
        const long long got = readAt(fd, chunk.data(), chunk.size(), text.size());
        if (got < 0) {
            const int readError = errno;
            ::close(fd);
            text.clear();
            error = "cannot read the key file " + path + ": " + std::strerror(readError);
            return false;
        }
        text.append(chunk.data(), static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < chunk.size() || text.size() > keyScriptLimit) break;
    }
    ::close(fd);
    if (text.size() > keyScriptLimit) {
        error = "the key file " + path + tooLong;
        return false;
    }
    return true;
}

ExitStatus runScriptedStartup(Session& session, const std::vector<std::string>& arguments,
                              const StartupEnvironment& environment) {
    ExitStatus status = ExitStatus::normal;
    try {
        status = runStartup(session, arguments, environment);
    } catch (const KeyScriptExhausted& ended) {
        // The keys ran out while the program waited for another one.
        closeTablesThenWindows(session);
        if (ended.wait.empty()) {
            // In the editor, or at a box that any key closes: the status
            // start-up or the command loop keeps for where it stood.
            status = session.endStatus();
        } else {
            // A question or a prompt was left open: what the script meant to
            // do there was not done.
            std::fprintf(stderr, "tabulon: the keys ran out at: %s\n", ended.wait.c_str());
            status = session.closeFailed ? ExitStatus::closeFailed : ExitStatus::keysRanOut;
        }
    }
    reportFailedClose(session);
    return status;
}

void reportFailedClose(const Session& session) {
    if (session.closeFailed) std::fprintf(stderr, "tabulon: %s\n", errorMessageText(Error::tableWrite));
}

std::string screenText(const TextScreen& screen) {
    std::string text;
    for (int row = 0; row < TextScreen::rows; ++row) {
        std::u32string line;
        for (int column = 0; column < TextScreen::columns; ++column) {
            const char32_t character = screen.character(row, column);
            // 0x00 shows as a blank too.
            line += character == 0 ? U' ' : shownCharacter(character);
        }
        const std::size_t end = line.find_last_not_of(U' ');
        line.resize(end == std::u32string::npos ? 0 : end + 1);
        text += encodeUtf8(line);
        text += '\n';
    }
    return text;
}
