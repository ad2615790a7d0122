// Key sequences run on the browse editor over a copy of a fixture table, on a
// headless console: the moves, the record form (Enter), appends (Alt-A),
// deletion marks (Ctrl-U) and the block commands (F4, F5, Ctrl-K and a
// letter), each key dispatched to its command as the command loop does. The
// first byte chooses the table, every further byte one key of a fixed list.
//
// Nothing may crash. After every run the table still opens, holds every record
// it held and each appended one, and every record that no command could have
// written is byte for byte as before: a deletion mark may change only the
// flag byte of the records it was given, the form only the records it showed,
// a block copy only the records it was copied over.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "browse/blocks.h"
#include "browse/browse_view.h"
#include "browse/record_form.h"
#include "browse/session.h"
#include "browse/table_window.h"
#include "browse/table_windows.h"
#include "screen/headless_console.h"
#include "screen/key_codes.h"
#include "screen/screen.h"
#include "table/clock.h"
#include "table/table_file.h"
#include "ui/stacked_window.h"

namespace {

const FixedClock fuzzClock({2024, 5, 6});

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

// The keys a byte stands for (byte modulo the count).
constexpr KeyCode kKeys[] = {
    Key::Up,        Key::Down,      Key::Left,      Key::Right,      Key::PgUp,      Key::PgDn,
    Key::CtrlPgUp,  Key::CtrlPgDn,  Key::Home,      Key::End,        Key::Enter,     Key::Esc,
    Key::F10,       altKey('A'),    ctrlKey('U'),   Key::F4,         Key::F5,        ctrlKey('K'),
    Key::CtrlJ,     Key::Del,       Key::Backspace, Key::Ins,        Key::Tab,       Key::CtrlLeft,
    Key::CtrlRight, ctrlKey('T'),   Key::F1,        keyForChar('0'), keyForChar('1'), keyForChar('2'),
    keyForChar('5'), keyForChar('9'), keyForChar('A'), keyForChar('B'), keyForChar('C'), keyForChar('D'),
    keyForChar('H'), keyForChar('K'), keyForChar('R'), keyForChar('T'), keyForChar('f'), keyForChar('x'),
    keyForChar(' '), keyForChar('-'), keyForChar('.'),
};
constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];
// Keys beyond these are not read: a run stays short.
constexpr std::size_t kMostKeys = 400;
// Esc answered to a dialog still open when the keys ran out; a dialog that
// needs more does not close on Esc.
constexpr int kMostEscapes = 200;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tables a run may start from: fixtures written by other programs, and
// one of them repeated to 320 records, so that pages and cache blocks turn.
std::vector<std::string> loadTables() {
    const std::string dir = TABULON_FIXTURES_DIR;
    std::vector<std::string> tables;
    for (const char* name : {"PEOPLE.DBF", "CITIES.DBF", "NOTES.DBF"}) {
        tables.push_back(readFile(dir + "/" + name));
        check(tables.back().size() > 32, "a fixture table is missing");
    }
    const std::string& people = tables[0];
    const std::size_t headerLength = static_cast<unsigned char>(people[8]) | static_cast<unsigned char>(people[9]) << 8;
    const std::size_t recordLength =
        static_cast<unsigned char>(people[10]) | static_cast<unsigned char>(people[11]) << 8;
    const std::size_t count = static_cast<unsigned char>(people[4]);
    std::string longer = people.substr(0, headerLength);
    const std::string records = people.substr(headerLength, count * recordLength);
    for (int i = 0; i < 40; ++i) longer += records;
    longer += '\x1A';
    const std::uint32_t longerCount = static_cast<std::uint32_t>(count * 40);
    for (int i = 0; i < 4; ++i) longer[4 + static_cast<std::size_t>(i)] = static_cast<char>(longerCount >> (8 * i));
    tables.push_back(longer);
    return tables;
}

const std::vector<std::string>& tables() {
    static const std::vector<std::string> loaded = loadTables();
    return loaded;
}

// A file in memory holding a copy of the table; its name is what openTable takes.
class MemoryFile {
public:
    explicit MemoryFile(const std::string& bytes) {
        fd_ = memfd_create("table", MFD_CLOEXEC);
        check(fd_ >= 0, "memfd_create");
        check(::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "writing the copy");
        name_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    const std::string& name() const { return name_; }

private:
    int fd_ = -1;
    std::string name_;
};

// A headless console that answers Esc once the keys ran out inside a dialog,
// and lets the run watch every key wait.
class FuzzConsole : public HeadlessConsole {
public:
    KeyCode readKey() override {
        if (watching != nullptr) watching(*this, context);
        if (keysLeft() == 0) {
            check(++escapes <= kMostEscapes, "a dialog does not close on Esc");
            return Key::Esc;
        }
        return HeadlessConsole::readKey();
    }
    void (*watching)(FuzzConsole&, void*) = nullptr;
    void* context = nullptr;
    int escapes = 0;
};

// What a run may have changed in each of the table's records.
enum class Change : std::uint8_t { none, flag, any };

struct Allowed {
    std::vector<Change> records;
    void mark(std::int64_t i, Change change) {
        if (i < 0 || i >= static_cast<std::int64_t>(records.size())) return;
        Change& c = records[static_cast<std::size_t>(i)];
        if (change > c) c = change;
    }
};

// While the form is open: the record it shows is the number on the status row.
void noteFormRecord(FuzzConsole& console, void* context) {
    const std::string shown = console.text(4, 14, 10);
    const long number = std::strtol(shown.c_str(), nullptr, 10);
    if (number > 0) static_cast<Allowed*>(context)->mark(number - 1, Change::any);
}

// Runs the command of a key as the command loop does; false for F10 (quit).
bool dispatch(Session& session, FuzzConsole& console, KeyCode key, Allowed& allowed) {
    const std::int64_t current = session.currentRecordIndex();
    const TableWindow& window = session.currentTableWindow();
    switch (key) {
        case Key::Up: cursorUp(session); break;
        case Key::Down: cursorDown(session); break;
        case Key::Left: fieldLeft(session); break;
        case Key::Right: fieldRight(session); break;
        case Key::PgUp: pageUp(session); break;
        case Key::PgDn: pageDown(session); break;
        case Key::CtrlPgUp: fileTop(session); break;
        case Key::CtrlPgDn: fileBottom(session); break;
        case Key::Home: windowTop(session); break;
        case Key::End: windowBottom(session); break;
        case Key::CtrlJ: gotoRecord(session); break;
        case Key::F4: markBlockBegin(session); break;
        case Key::F5: markBlockEnd(session); break;
        case Key::F10: return false;
        case Key::Enter:
            allowed.mark(current, Change::any);
            console.watching = noteFormRecord;
            console.context = &allowed;
            editCurrentRecord(session);
            console.watching = nullptr;
            break;
        default:
            if (key == altKey('A')) {
                appendRecords(session);
            } else if (key == ctrlKey('U')) {
                allowed.mark(current, Change::flag);
                toggleRecordDeletion(session);
            } else if (key == ctrlKey('K') && console.keysLeft() > 0) {
                const char letter = static_cast<char>(console.readKey() & 0xFF);
                const bool usable = blockUsable(window);
                const std::int64_t begin = window.blockBegin;
                const std::int64_t end = window.blockEnd;
                switch (letter) {
                    case 'B': markBlockBegin(session); break;
                    case 'K': markBlockEnd(session); break;
                    case 'A': markAllRecords(session); break;
                    case 'H': toggleBlockShown(session); break;
                    case 'D':
                    case 'R':
                        if (usable) {
                            for (std::int64_t i = begin; i <= end; ++i) allowed.mark(i, Change::flag);
                        }
                        letter == 'D' ? deleteBlock(session) : recallBlock(session);
                        break;
                    case 'C':
                        if (usable) {
                            for (std::int64_t i = current; i <= current + (end - begin); ++i) allowed.mark(i, Change::any);
                        }
                        copyBlockCommand(session);
                        break;
                    default: break;
                }
            }
            break;
    }
    if (session.currentTableWindow().window != nullptr) showStatus(session);
    return true;
}

std::string recordBytes(const TableFile& table) { return std::string(table.record.begin(), table.record.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string& original = tables()[data[0] % tables().size()];
    MemoryFile file(original);

    // The records as they are before the run.
    TableFile before;
    before.fileName = file.name();
    check(openTable(before) == TableStatus::ok, "the fixture does not open");
    const std::uint32_t count = before.header.recordCount;
    std::vector<std::string> records;
    for (std::uint32_t n = 1; n <= count; ++n) {
        check(readRecord(before, n) == TableStatus::ok, "a fixture record does not read");
        records.push_back(recordBytes(before));
    }
    check(closeTable(before, fuzzClock) == TableStatus::ok, "closing the fixture read before the run");

    FuzzConsole console;
    for (std::size_t i = 1; i < size && i <= kMostKeys; ++i) console.addKey(kKeys[data[i] % kKeyCount]);
    Session session(console);
    session.clockDoor = &fuzzClock;
    TableWindow& window = session.tableWindows[0];
    window.table.fileName = file.name();
    check(openTable(window.table) == TableStatus::ok, "the copy does not open");
    window.window = createTableWindowFrame(session);
    check(window.window != nullptr, "no table window");
    check(setUpWindow(session, 0) == 0, "the window cannot be set up");
    showWindow(session, window.window, false);
    drawWindowRows(session);
    showStatus(session);
    showFileName(session);

    Allowed allowed;
    allowed.records.assign(count, Change::none);
    while (console.keysLeft() > 0) {
        if (!dispatch(session, console, console.readKey(), allowed)) break;
    }
    const std::uint32_t countAfter = session.tableWindows[0].table.header.recordCount;
    closeAllWindows(session);
    check(!session.closeFailed, "the table did not close cleanly");

    TableFile after;
    after.fileName = file.name();
    check(openTable(after) == TableStatus::ok, "the table no longer opens");
    check(after.header.recordCount == countAfter, "the header's count is not the count the run left");
    check(after.header.recordCount >= count, "records were lost");
    for (std::uint32_t n = 1; n <= after.header.recordCount; ++n) {
        check(readRecord(after, n) == TableStatus::ok, "a record no longer reads");
        if (n > count) continue;
        const std::string now = recordBytes(after);
        const std::string& then = records[n - 1];
        switch (allowed.records[n - 1]) {
            case Change::none: check(now == then, "a record no command wrote has changed"); break;
            case Change::flag:
                check(now.substr(1) == then.substr(1), "a deletion mark changed more than the flag");
                check(now[0] == then[0] || now[0] == ' ' || now[0] == '*', "a deletion flag of another byte");
                break;
            case Change::any: break;
        }
    }
    check(closeTable(after, fuzzClock) == TableStatus::ok, "closing the table read after the run");
    return 0;
}
